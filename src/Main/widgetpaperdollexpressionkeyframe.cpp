/*
 * Animates and draws a whole expression: a body picture with decals, eyes and a mouth laid over
 * it. The Set methods load the overlays and mark which exist, and drawing, alpha and unpacking
 * then skip absent eyes or mouth. MsgTick drives both animations, counting down to the next blink
 * and hiding the mouth once its book is done. Mouth visibility doubles as the speaking state, so
 * the methods that start, stop or transfer a book also show or hide the mouth.
 */
#include "Main/widgetpaperdollexpressionkeyframe.h"

#include "Main/clientrandom.h"
#include "Main/widgetpaperdollexpressiondecal.h"

#include <cstdlib>

namespace {
constexpr int kTicksPerSecond = 50;

int DefaultRand()
{
    return RenaiRandom();
}

RenaiWidgetPaperDollExpressionKeyFrame::RandFunction theRand = DefaultRand;
}  // namespace

void RenaiWidgetPaperDollExpressionKeyFrame::SetRandFunction(RandFunction function)
{
    // The function is shared by all key frames. SetEyes draws from it at once, so a replacement
    // must be set before the eyes are loaded to affect their first countdown.
    theRand = function != nullptr ? function : DefaultRand;
}

RenaiWidgetPaperDollExpressionKeyFrame::~RenaiWidgetPaperDollExpressionKeyFrame()
{
    for (RenaiWidgetPaperDollExpressionDecal* decal : myDecals)
        delete decal;
}

void RenaiWidgetPaperDollExpressionKeyFrame::SetEyes(std::uint32_t characterId, int outfit,
                                                     const char* name, int frames, float x, float y,
                                                     int minSeconds, int maxSeconds)
{
    myEyes.SetImage(characterId, outfit, name, frames);
    myEyes.SetFrameIndex(0);
    myEyesX = x;
    myEyesY = y;
    // The table gives seconds and the countdown runs in ticks: 2 to 5 seconds become 100 to 250.
    // Both limits must be stored before ResetBlinkInterval reads them.
    myBlinkMinimum = minSeconds * kTicksPerSecond;
    myBlinkMaximum = maxSeconds * kTicksPerSecond;
    ResetBlinkInterval();
    myHasEyes = true;
}

void RenaiWidgetPaperDollExpressionKeyFrame::SetMouth(std::uint32_t characterId, int outfit,
                                                      const char* name, int frames, float x,
                                                      float y, int hiddenFrame)
{
    myMouth.SetImage(characterId, outfit, name, frames);
    myMouth.SetFrameIndex(0);
    myMouth.SetHideIsFrameNumber(hiddenFrame);
    myMouthX = x;
    myMouthY = y;
    myHasMouth = true;
}

void RenaiWidgetPaperDollExpressionKeyFrame::AddDecal(std::uint32_t characterId, int outfit,
                                                      const char* name, float x, float y)
{
    auto* decal = new RenaiWidgetPaperDollExpressionDecal();
    decal->SetImage(characterId, outfit, name);
    decal->SetPosition(x, y);
    myDecals.push_back(decal);
}

void RenaiWidgetPaperDollExpressionKeyFrame::ResetBlinkInterval()
{
    // Equal limits would make the remainder below divide by zero. They also take no random draw,
    // which leaves the sequence for later draws untouched.
    if (myBlinkMinimum == myBlinkMaximum)
        myBlinkCountdown = myBlinkMinimum;
    else
        myBlinkCountdown = myBlinkMinimum + theRand() % (myBlinkMaximum - myBlinkMinimum);
}

void RenaiWidgetPaperDollExpressionKeyFrame::MsgTick()
{
    if (myHasEyes)
    {
        // The eyes advance before the countdown is tested, so a blink started in this tick takes
        // its first step in the next one.
        myEyes.MsgTick();
        // At or below 0, so a zero interval blinks every tick instead of never.
        if (--myBlinkCountdown <= 0)
        {
            myEyes.Play(1, 1);
            ResetBlinkInterval();
        }
    }
    myMouth.MsgTick();
    // Hiding the finished mouth is what makes IsMouthMoving return false. Without it a spoken line
    // would never count as over.
    if (myMouth.IsDone())
        myMouth.Hide();
}

void RenaiWidgetPaperDollExpressionKeyFrame::MoveMouth(FlipBook* book)
{
    // Playing alone would not mark the mouth as moving, since IsMouthMoving looks at visibility.
    myMouth.Show();
    myMouth.Play(book);
}

bool RenaiWidgetPaperDollExpressionKeyFrame::IsMouthMoving() const
{
    return myMouth.IsVisible();
}

void RenaiWidgetPaperDollExpressionKeyFrame::StopMouth()
{
    myMouth.Stop();
    myMouth.Hide();
}

void RenaiWidgetPaperDollExpressionKeyFrame::StopEyes()
{
    myEyes.Stop();
}

void RenaiWidgetPaperDollExpressionKeyFrame::TransferMouthTo(
    RenaiWidgetPaperDollExpressionKeyFrame* other)
{
    // A transfer to itself would end at the final Hide and silence a mouth that is still speaking.
    if (other == this)
        return;
    // The moving state goes with the book, or the new expression's mouth would stay hidden (and
    // the line count as finished) while the book plays on.
    const bool moving = IsMouthMoving();
    myMouth.TransferTo(&other->myMouth);
    if (moving)
        other->myMouth.Show();
    else
        other->myMouth.Hide();
    myMouth.Hide();
}

void RenaiWidgetPaperDollExpressionKeyFrame::SetAlphaPtr(float* alpha)
{
    // Only overlays present now receive the pointer, so this must be called after the eyes, mouth
    // and decals are set up.
    RenaiImage::SetAlphaPtr(alpha);
    for (RenaiWidgetPaperDollExpressionDecal* decal : myDecals)
        decal->SetAlphaPtr(alpha);
    if (myHasEyes)
        myEyes.SetAlphaPtr(alpha);
    if (myHasMouth)
        myMouth.SetAlphaPtr(alpha);
}

void RenaiWidgetPaperDollExpressionKeyFrame::DrawFrame(float scaleX, float scaleY)
{
    // The body goes first because the overlays are painted on top of it.
    RenaiWidgetPaperDollExpressionFrameSingle::DrawFrame(scaleX, scaleY);
    const float centre = myLeft + 0.5f * myRelativeWidth;
    for (RenaiWidgetPaperDollExpressionDecal* decal : myDecals)
        decal->DrawDecal(centre, myTop, scaleX, scaleY);
    // Mirroring flips the offset about the centre line: with the centre at 0.5 and an x offset of
    // -0.05, scaleX -1 places the eyes at 0.55 instead of 0.45. The y offset counts up from the
    // bottom, so 0.6 becomes 0.4 from the top.
    if (myHasEyes)
        myEyes.DrawFrame(centre + scaleX * myEyesX, 1.0f - scaleY * myEyesY, scaleX, scaleY);
    if (myHasMouth)
        myMouth.DrawFrame(centre + scaleX * myMouthX, 1.0f - scaleY * myMouthY, scaleX, scaleY);
}

void RenaiWidgetPaperDollExpressionKeyFrame::UnpackFrameAhead()
{
    RenaiWidgetPaperDollExpressionFrameSingle::UnpackFrameAhead();
    for (RenaiWidgetPaperDollExpressionDecal* decal : myDecals)
        decal->UnpackAhead();
    if (myHasEyes)
        myEyes.UnpackAhead();
    if (myHasMouth)
        myMouth.UnpackAhead();
}
