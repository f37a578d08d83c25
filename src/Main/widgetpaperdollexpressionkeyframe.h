// A complete expression of a paper doll: the body picture with its decals (owned), blinking eyes
// and a lip-sync mouth (flip-book images). The mouth's visibility is the "mouth moving" state.
#pragma once

#include "Main/widgetimageflipbook.h"
#include "Main/widgetpaperdollexpressionframe.h"

#include <cstdint>
#include <list>

class FlipBook;
class RenaiWidgetPaperDollExpressionDecal;

class RenaiWidgetPaperDollExpressionKeyFrame : public RenaiWidgetPaperDollExpressionFrameSingle
{
public:
    // The blink countdown's random draws; tests fix them. Null restores the client's random source.
    using RandFunction = int (*)();
    static void SetRandFunction(RandFunction function);

    RenaiWidgetPaperDollExpressionKeyFrame() = default;
    ~RenaiWidgetPaperDollExpressionKeyFrame() override;

    void SetAlphaPtr(float* alpha) override;
    void DrawFrame(float scaleX, float scaleY) override;
    void MsgTick() override;
    void UnpackFrameAhead() override;

    // Offsets: x from the doll's centre line to the overlay's left edge, y from the bottom of the
    // screen up to its top edge.
    virtual void SetEyes(std::uint32_t characterId, int outfit, const char* name, int frames,
                         float x, float y, int minSeconds, int maxSeconds);
    // hiddenFrame: the lip-sync frame the key picture itself shows.
    virtual void SetMouth(std::uint32_t characterId, int outfit, const char* name, int frames,
                          float x, float y, int hiddenFrame);
    virtual void AddDecal(std::uint32_t characterId, int outfit, const char* name, float x,
                          float y);
    // Takes ownership of the book.
    virtual void MoveMouth(FlipBook* book);
    virtual bool IsMouthMoving() const;
    virtual void StopMouth();
    virtual void StopEyes();
    // The running book, the ticks of its entry and the moving state go to the other key frame.
    virtual void TransferMouthTo(RenaiWidgetPaperDollExpressionKeyFrame* other);
    virtual void ResetBlinkInterval();

    bool HasEyes() const { return myHasEyes; }
    bool HasMouth() const { return myHasMouth; }
    int GetBlinkCountdown() const { return myBlinkCountdown; }
    const RenaiWidgetImageFlipBookAuto& GetEyes() const { return myEyes; }
    const RenaiWidgetImageFlipBookSequenced& GetMouth() const { return myMouth; }
    std::size_t GetNumDecals() const { return myDecals.size(); }

private:
    std::list<RenaiWidgetPaperDollExpressionDecal*> myDecals;  // owned, drawn in order
    RenaiWidgetImageFlipBookAuto myEyes{true};
    float myEyesX = 0.0f;
    float myEyesY = 0.0f;
    int myBlinkMinimum = 0;  // ticks
    int myBlinkMaximum = 0;
    int myBlinkCountdown = 0;
    bool myHasEyes = false;
    RenaiWidgetImageFlipBookSequenced myMouth;
    float myMouthX = 0.0f;
    float myMouthY = 0.0f;
    bool myHasMouth = false;
};
