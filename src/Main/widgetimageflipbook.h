// Flip-book images: one frame at a time of a horizontal strip of equally wide frames from a
// character's paper-doll data file. The auto kind loops by itself (the eyes' blink); the
// sequenced kind plays a mouth flip book entry by entry (a spoken line). Ticked and drawn by their
// key frame inside the paper-doll pass, so they are plain GL images, not toolkit windows.
#pragma once

#include "Main/image.h"

#include <cstdint>

class FlipBook;

// Draws the current screen's background again under the rectangle (fractions of the screen), so
// a translucent overlay drawn next blends with the background and not with what lay between.
void RenaiDrawBackgroundUnder(float x, float y, float w, float h);

class RenaiWidgetImageFlipBook : public RenaiImage
{
public:
    RenaiWidgetImageFlipBook() = default;

    // Loads the named picture of the character's data file for that outfit (which must be
    // loaded) as a strip of numFrames frames; the frame shown stays as it is.
    virtual void SetImage(std::uint32_t characterId, int outfit, const char* name, int numFrames);
    // Top-left corner at (x, y) in fractions of the screen; scale 1 draws one frame at its size.
    virtual void DrawFrame(float x, float y, float scaleX, float scaleY);
    virtual int GetFrameIndex() const;
    // -1 shows nothing.
    virtual void SetFrameIndex(int index);
    virtual int GetNumFrames() const;
    virtual void SetNumFrames(int n);

    float GetFrameWidth() const { return myFrameWidth; }
    float GetFrameHeight() const { return myFrameHeight; }

private:
    int myNumFrames = 1;
    int myFrameIndex = 0;
    float myFrameWidth = 0.0f;   // one frame, fraction of the screen width
    float myFrameHeight = 0.0f;  // fraction of the screen height
};

class RenaiWidgetImageFlipBookAuto : public RenaiWidgetImageFlipBook
{
public:
    // hideWhenIdle: nothing shown between plays (else frame 0).
    explicit RenaiWidgetImageFlipBookAuto(bool hideWhenIdle);

    // loops < 0 plays until Stop; every frame is held ticksPerFrame + 1 ticks. Only stores them.
    virtual void Play(int loops, int ticksPerFrame);
    virtual void Stop();
    virtual void MsgTick();

private:
    int IdleFrame() const { return myHideWhenIdle ? -1 : 0; }

    bool myHideWhenIdle;
    int myLoops = 0;
    int myTicksPerFrame = 0;
    int myTickCount = 0;
};

// Frames are logical mouth frames; the hide frame is the one the key picture itself shows, so
// it draws nothing and the frames above it sit one column to the left in the strip.
class RenaiWidgetImageFlipBookSequenced : public RenaiWidgetImageFlipBook
{
public:
    RenaiWidgetImageFlipBookSequenced() = default;
    ~RenaiWidgetImageFlipBookSequenced() override;

    void SetFrameIndex(int index) override;
    // -1: every logical frame has a column. Shows logical frame 0.
    virtual void SetHideIsFrameNumber(int n);
    // Takes ownership and starts from the book's cursor.
    virtual void Play(FlipBook* flipBook);
    virtual void Stop();
    // Hands the running book and the ticks of its current entry over; neither shown frame changes.
    virtual void TransferTo(RenaiWidgetImageFlipBookSequenced* other);
    virtual bool IsDone() const;
    virtual void MsgTick();

private:
    FlipBook* myFlipBook = nullptr;  // owned; null when idle
    int myHideFrame = -1;
    int myTickCount = 0;
};
