// A screen's background picture, crossfading to a new picture over a number of ticks while the
// engine is held busy (one busy count for as long as a crossfade runs).
#pragma once

#include "Main/busyhold.h"

#include <string>

class RenaiImage;

class RenaiBackground
{
public:
    RenaiBackground() = default;
    virtual ~RenaiBackground();
    RenaiBackground(const RenaiBackground&) = delete;
    RenaiBackground& operator=(const RenaiBackground&) = delete;

    // Replaces the current picture with the named bitmap, without a fade.
    bool LoadImage(const std::string& name);
    void UnloadImage();
    // Fades the named bitmap in over the current picture after delay ticks, over duration ticks.
    // A crossfade still running completes at once first.
    bool CrossfadeImage(const std::string& name, int delay, int duration);
    void Draw(float x, float y, float w, float h, float srcLeft = 0, float srcTop = 0,
              float srcRight = 0, float srcBottom = 0);
    void Tick();

    bool IsCrossfading() const { return myNextImage != nullptr; }
    // Whether the current picture shows, at full opacity, and has no pixel that lets through
    // what lies under it.
    bool IsOpaque() const;

    RenaiImage* myImage = nullptr;      // owned; null when none
    RenaiImage* myNextImage = nullptr;  // owned; the incoming picture of a running crossfade

private:
    void CompleteCrossfade();

    int myCountdown = 0;
    int myDelay = 0;
    int myDuration = 0;
    RenaiBusyHold myBusy;  // held while a crossfade runs
};
