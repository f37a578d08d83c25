/*
 * Turns named doll pictures into drawable frames placed by fractions of the screen. A name goes
 * through RenaiFindPaperDollPicture, which tells the observer and then searches the character's
 * data file, and the packed result is loaded into the frame. SetImage fixes the size and top edge,
 * SetOffset derives the left edge from that size, and DrawFrame uses all of them, so they are
 * called in that order. A composite holds no picture or position and passes its calls on to its
 * two singles.
 */
#include "Main/widgetpaperdollexpressionframe.h"

#include "Datafile/datafile.h"
#include "Main/config.h"
#include "Main/paperdollmanager.h"

#include <cmath>

namespace {
RenaiPaperDollNameObserver theNameObserver = nullptr;

// A fraction of the screen moved onto the nearest pixel's edge: a picture drawn there at its own
// size shows its pixels as they are, not blurred across two.
float OnWholePixel(float fraction, const char* side)
{
    const float pixels = static_cast<float>(RenaiConfig::GetSingleton()->GetInt(side));
    // With a side of 600 pixels, 0.3337 is 200.2 pixels and becomes 200 / 600. A side of 0 or less
    // would divide by zero or be meaningless, so the fraction is returned unchanged.
    return pixels > 0.0f ? std::round(fraction * pixels) / pixels : fraction;
}
}  // namespace

void RenaiSetPaperDollNameObserver(RenaiPaperDollNameObserver observer)
{
    theNameObserver = observer;
}

DfPackedPicture RenaiFindPaperDollPicture(std::uint32_t characterId, int outfit, const char* name)
{
    // Called before the lookup, so a name is reported whether or not a picture is found for it.
    if (theNameObserver != nullptr)
        theNameObserver(name);
    return DfFindPaperdollPicture(
        RenaiPaperDollManager::GetPaperdollDatafileIndexFromId(characterId), outfit, name);
}

void RenaiLoadPaperDollPicture(RenaiImage& image, std::uint32_t characterId, int outfit,
                               const char* name)
{
    // A doll has many frames and shows few at a time: they stay packed and become textures
    // when drawn.
    image.LoadImagePacked(RenaiFindPaperDollPicture(characterId, outfit, name));
}

void RenaiWidgetPaperDollExpressionFrameSingle::SetImage(std::uint32_t characterId, int outfit,
                                                         const char* name)
{
    RenaiLoadPaperDollPicture(*this, characterId, outfit, name);
    myLoaded = true;
    // Read after loading, because the size comes from the new picture. myLeft is not updated here,
    // so a new picture of another width needs SetOffset again.
    myRelativeWidth = GetRelativeWidth();
    myRelativeHeight = GetRelativeHeight();
    myTop = OnWholePixel(1.0f - myRelativeHeight, "ScreenHeight");
}

void RenaiWidgetPaperDollExpressionFrameSingle::SetOffset(int position)
{
    // Position 50 with a picture 0.4 wide gives 0.5 - 0.2 = 0.3 as the left edge.
    myLeft =
        OnWholePixel(static_cast<float>(position) / 100.0f - 0.5f * myRelativeWidth, "ScreenWidth");
}

void RenaiWidgetPaperDollExpressionFrameSingle::DrawFrame(float scaleX, float scaleY)
{
    // Keeps the centre line fixed at any horizontal scale. With left 0.3, width 0.4 and scaleX -1,
    // x is 0.7 and the drawn width -0.4, so the picture runs back from 0.7 to 0.3.
    const float x = myLeft + (myRelativeWidth - scaleX * myRelativeWidth) * 0.5f;
    Draw(x, myTop, scaleX * myRelativeWidth, scaleY * myRelativeHeight, 0, 0, 0, 0);
}

void RenaiWidgetPaperDollExpressionFrameComposite::SetImages(
    RenaiWidgetPaperDollExpressionFrameSingle* first,
    RenaiWidgetPaperDollExpressionFrameSingle* second)
{
    myFirst = first;
    mySecond = second;
}

void RenaiWidgetPaperDollExpressionFrameComposite::SetAlphaPtr(float* alpha)
{
    // Neither pointer is tested here or in the other forwarding methods, so SetImages must come
    // before them.
    myFirst->SetAlphaPtr(alpha);
    mySecond->SetAlphaPtr(alpha);
}

void RenaiWidgetPaperDollExpressionFrameComposite::SetOffset(int position)
{
    myFirst->SetOffset(position);
    mySecond->SetOffset(position);
}

void RenaiWidgetPaperDollExpressionFrameComposite::DrawFrame(float scaleX, float scaleY)
{
    // The order matters: the second picture covers the first.
    myFirst->DrawFrame(scaleX, scaleY);
    mySecond->DrawFrame(scaleX, scaleY);
}

void RenaiWidgetPaperDollExpressionFrameComposite::UnpackFrameAhead()
{
    myFirst->UnpackFrameAhead();
    mySecond->UnpackFrameAhead();
}
