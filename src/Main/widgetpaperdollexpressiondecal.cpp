/*
 * Loads a small picture and draws it at a place that scales and mirrors with the doll. SetImage
 * has to come before DrawDecal, which uses the sizes it stores.
 */
#include "Main/widgetpaperdollexpressiondecal.h"

#include "Datafile/datafile.h"
#include "Main/widgetimageflipbook.h"
#include "Main/widgetpaperdollexpressionframe.h"

void RenaiWidgetPaperDollExpressionDecal::SetImage(std::uint32_t characterId, int outfit,
                                                   const char* name)
{
    RenaiLoadPaperDollPicture(*this, characterId, outfit, name);
    myPixelWidth = myWidth;
    myPixelHeight = myHeight;
    myRelativeWidth = GetRelativeWidth();
    myRelativeHeight = GetRelativeHeight();
}

void RenaiWidgetPaperDollExpressionDecal::SetPosition(float x, float y)
{
    myX = x;
    myY = y;
}

void RenaiWidgetPaperDollExpressionDecal::DrawDecal(float centre, float top, float scaleX,
                                                    float scaleY)
{
    // A negative scaleX mirrors both offset and width: with centre 0.5, myX 0.1 and width 0.05,
    // scale 1 covers 0.6 to 0.65 and scale -1 runs from 0.4 back to 0.35.
    const float left = centre + scaleX * myX;
    const float decalTop = 1.0f - scaleY * myY;
    const float w = scaleX * myRelativeWidth;
    const float h = scaleY * myRelativeHeight;
    const float* alpha = GetAlphaPtr();
    if (alpha != nullptr && *alpha != 1.0f)
        RenaiDrawBackgroundUnder(left, decalTop, w, h);
    Draw(left, decalTop, w, h, 0, 0, static_cast<float>(myPixelWidth),
         static_cast<float>(myPixelHeight));
}
