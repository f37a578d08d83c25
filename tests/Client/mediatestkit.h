// The data-file layer over the packed test fixture, with streams on a clock the test moves, and
// the audio manager brought back to known volumes: master 255, every category 200, nothing muted.
#pragma once

#include "Datafile/stream.h"
#include "Main/audiomanager.h"

#include <gtest/gtest.h>

#include <filesystem>

class ManualStreamClock : public DfClock
{
public:
    double Seconds() const override { return myNow; }
    double myNow = 0.0;
};

class MediaTest : public ::testing::Test
{
protected:
    // withSound false: the layer starts with no sound driver.
    void StartMedia(bool withSound);
    void SetUp() override;
    void TearDown() override;

    // One audio manager tick after moving the stream clock on by seconds.
    void Tick(double seconds = 0.02);

    ManualStreamClock myClock;
    RenaiAudioManager* myAudio = nullptr;
    bool myStarted = false;
    std::filesystem::path myPrevious;
};
