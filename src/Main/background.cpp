/*
 * Holds the current picture and, during a crossfade, the incoming one. CrossfadeImage loads the
 * new picture and sets a countdown, Tick counts it down, and Draw derives the new picture's
 * opacity from it. When it runs out, the incoming picture becomes the current one and the busy
 * hold is released.
 */
#include "Main/background.h"

#include "Main/image.h"
#include "Toolkit/framechange.h"

namespace {
// Quintic ease-in-out of t in 0..1.
float EaseInOutQuintic(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}
}  // namespace

RenaiBackground::~RenaiBackground()
{
    delete myNextImage;
    delete myImage;
}

bool RenaiBackground::LoadImage(const std::string& name)
{
    RenaiMarkFrameChanged();
    // The picture goes into the image already there, which keeps its texture when the sizes
    // match; otherwise as a new image would be.
    if (myImage == nullptr)
        myImage = new RenaiImage();
    // A reused image may carry opacity or visibility settings from earlier, so they are reset
    // before loading.
    myImage->SetAlpha(1.0f);
    myImage->SetAlphaPtr(nullptr);
    myImage->Show();
    return myImage->LoadImageFromResource(name.c_str()) == 1;
}

void RenaiBackground::UnloadImage()
{
    RenaiMarkFrameChanged();
    delete myImage;
    myImage = nullptr;
}

// Moves ownership of the incoming picture to myImage. Callers must have one pending, and they set
// its alpha to 1 afterwards, as Draw may have left it partly transparent.
void RenaiBackground::CompleteCrossfade()
{
    RenaiMarkFrameChanged();
    delete myImage;
    myImage = myNextImage;
    myNextImage = nullptr;
    myDelay = 0;
    myDuration = 0;
    myBusy.Release();
}

bool RenaiBackground::CrossfadeImage(const std::string& name, int delay, int duration)
{
    if (myNextImage != nullptr)
    {
        CompleteCrossfade();
        myImage->SetAlpha(1.0f);
    }
    myDelay = delay;
    myDuration = duration;
    // With delay 10 and duration 20 it starts at 30; the new picture first shows at 19.
    myCountdown = delay + duration;
    myNextImage = new RenaiImage();
    myNextImage->LoadImageFromResource(name.c_str());
    myBusy.Hold();
    return true;
}

void RenaiBackground::Tick()
{
    if (myNextImage == nullptr)
        return;
    if (--myCountdown > 0)
        return;
    CompleteCrossfade();
    myImage->SetAlpha(1.0f);
}

bool RenaiBackground::IsOpaque() const
{
    return myImage != nullptr && myImage->IsDrawnOpaque();
}

void RenaiBackground::Draw(float x, float y, float w, float h, float srcLeft, float srcTop,
                           float srcRight, float srcBottom)
{
    RenaiNotifyDrawObserver({this, true, x, y, w, h, srcLeft, srcTop, srcRight, srcBottom,
                             myImage != nullptr ? myImage->GetAlpha() : 1.0f});
    if (myImage != nullptr)
        myImage->Draw(x, y, w, h, srcLeft, srcTop, srcRight, srcBottom);
    if (myNextImage != nullptr && myCountdown < myDuration)
    {
        // Runs from nearly 1 down towards 0, hence the inversion below: 10 of 20 ticks left gives
        // t = 0.5 and alpha 0.5. A duration of 0 never gets here, because Tick completes the fade
        // before the countdown can be seen below 0.
        const float t = static_cast<float>(myCountdown) / static_cast<float>(myDuration);
        myNextImage->SetAlpha(1.0f - EaseInOutQuintic(t));
        myNextImage->Draw(x, y, w, h, srcLeft, srcTop, srcRight, srcBottom);
    }
}
