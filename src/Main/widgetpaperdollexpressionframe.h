// The drawable frames of a paper doll: a single full-body picture (an in-between), and a composite
// of two singles drawn over each other (the step between two pictures of a transition). Positions
// are fractions of the screen; a doll's position is the percent of the screen width its centre
// line stands at. Frames draw with the doll's alpha through their alpha pointer.
#pragma once

#include "Main/image.h"

#include <cstdint>

class RenaiWidgetPaperDollExpressionFrame : public RenaiImage
{
public:
    virtual void SetOffset(int position) {}
    virtual void DrawFrame(float scaleX, float scaleY) = 0;
    virtual bool IsLoaded() const { return myLoaded; }
    virtual void MsgTick() {}
    // Its pictures that are not textures are unpacked on the unpacking thread: it shows soon.
    virtual void UnpackFrameAhead() {}

protected:
    bool myLoaded = false;
};

class RenaiWidgetPaperDollExpressionFrameSingle : public RenaiWidgetPaperDollExpressionFrame
{
public:
    void SetOffset(int position) override;
    // scaleX -1 mirrors the picture about the doll's centre line; the top edge stays put.
    void DrawFrame(float scaleX, float scaleY) override;
    void UnpackFrameAhead() override { UnpackAhead(); }
    // The picture stands on the bottom edge of the screen.
    virtual void SetImage(std::uint32_t characterId, int outfit, const char* name);

    float GetLeft() const { return myLeft; }
    float GetTop() const { return myTop; }
    float GetWidth() const { return myRelativeWidth; }
    float GetHeight() const { return myRelativeHeight; }

protected:
    float myLeft = 0.0f;
    float myTop = 0.0f;
    float myRelativeWidth = 0.0f;
    float myRelativeHeight = 0.0f;
};

// Owns neither single.
class RenaiWidgetPaperDollExpressionFrameComposite : public RenaiWidgetPaperDollExpressionFrame
{
public:
    RenaiWidgetPaperDollExpressionFrameComposite() { myLoaded = true; }

    void SetAlphaPtr(float* alpha) override;
    void SetOffset(int position) override;
    void DrawFrame(float scaleX, float scaleY) override;
    void UnpackFrameAhead() override;
    virtual void SetImages(RenaiWidgetPaperDollExpressionFrameSingle* first,
                           RenaiWidgetPaperDollExpressionFrameSingle* second);

private:
    RenaiWidgetPaperDollExpressionFrameSingle* myFirst = nullptr;   // drawn under
    RenaiWidgetPaperDollExpressionFrameSingle* mySecond = nullptr;  // drawn over
};

// The doll pictures by name from the character's loaded data file for the outfit; every doll
// picture is found here, so tests can follow the names asked for.
struct DfPackedPicture;
DfPackedPicture RenaiFindPaperDollPicture(std::uint32_t characterId, int outfit, const char* name);
// Loads that picture into the image.
void RenaiLoadPaperDollPicture(RenaiImage& image, std::uint32_t characterId, int outfit,
                               const char* name);
using RenaiPaperDollNameObserver = void (*)(const char* name);
// Null: none (the default).
void RenaiSetPaperDollNameObserver(RenaiPaperDollNameObserver observer);
