// Widget tests on the headless game (headlessgame.h), started once for the process: each test
// gets a clean screen root and an idle engine, and ticks the mover manager itself.
#pragma once

#include <gtest/gtest.h>

#include <CEGUI/InputEvent.h>
#include <CEGUI/String.h>

#include <cstdint>
#include <string>

namespace CEGUI {
class Window;
}

class WidgetTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The screen's root, 1024x768: widgets add their windows here.
    static CEGUI::Window* Root();
    // Runs the mover manager n ticks (the widget's own Tick is the caller's).
    static void TickMovers(int n = 1);
    // Left click at the centre of window, through the toolkit's input.
    static void Click(CEGUI::Window* window);
    static void PressKey(int scanCode);
    static bool EngineBusy();
    // The game screen's layout, loaded under the root as the screen loads it.
    static CEGUI::Window* LoadMainWindowLayout();
    // A key-down handed to a widget as the game screen hands it on.
    template <class Widget>
    static void SendKey(Widget& widget, unsigned scanCode)
    {
        CEGUI::KeyEventArgs args(Root());
        args.scancode = static_cast<CEGUI::Key::Scan>(scanCode);
        widget.Notify(args);
    }
    static int16_t Variable(uint32_t id);
    static void SetVariable(uint32_t id, int16_t value);
    // The text of the client's log so far; of the last death test's child, with child.
    static std::string LogText(bool child = false);
    static std::string ScratchFolder();
};

std::string ToStd(const CEGUI::String& text);
