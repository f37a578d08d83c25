// An extra picture on a key frame (a blush, a sweat drop, a frown mark), placed from the doll's
// centre line and mirrored with the doll.
#pragma once

#include "Main/image.h"

#include <cstdint>

class RenaiWidgetPaperDollExpressionDecal : public RenaiImage
{
public:
    virtual void SetImage(std::uint32_t characterId, int outfit, const char* name);
    // x from the doll's centre line to the decal's left edge, y from the bottom of the screen up
    // to its top edge.
    virtual void SetPosition(float x, float y);
    // top is not used: the decal is placed from the bottom of the screen.
    virtual void DrawDecal(float centre, float top, float scaleX, float scaleY);

private:
    float myX = 0.0f;
    float myY = 0.0f;
    int myPixelWidth = 0;
    int myPixelHeight = 0;
    float myRelativeWidth = 0.0f;
    float myRelativeHeight = 0.0f;
};
