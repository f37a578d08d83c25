// Screens on the toolkit's Null renderer: a small skin "test" written into a scratch folder (a
// plain layout and the quit box), the working directory moved there for each test, and a screen
// that records what reaches it.
#pragma once

#include "Main/screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class RecordingScreen : public RenaiScreen
{
public:
    explicit RecordingScreen(std::vector<std::string>* calls)
        : RenaiScreen("layouts/plain.layout", ""), myCalls(calls)
    {}

    void HandleKeyDown(int scanCode) override { Record("KeyDown " + std::to_string(scanCode)); }
    void HandleKeyUp(int scanCode) override { Record("KeyUp " + std::to_string(scanCode)); }
    void HandleMouseDown(int button) override { Record("MouseDown " + std::to_string(button)); }
    void HandleMouseUp(int button) override { Record("MouseUp " + std::to_string(button)); }
    void OnMouseMove(float x, float y) override
    {
        Record("MouseMove " + std::to_string(static_cast<int>(x * 1000)) + " " +
               std::to_string(static_cast<int>(y * 1000)));
    }
    void Tick() override
    {
        Record("Tick");
        RenaiScreen::Tick();
    }

    bool IsFadeOutDone() const { return myFadeOutDone; }

private:
    void Record(const std::string& call)
    {
        if (myCalls != nullptr)
            myCalls->push_back(call);
    }
    std::vector<std::string>* myCalls;
};

class ScreenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Ticks the fader until it is idle again.
    static void FinishFades();

    std::filesystem::path myPrevious;
    std::vector<std::string> myCalls;
};
