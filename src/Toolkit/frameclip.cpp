/*
 * Keeps one clip box for the whole process, turned from the window's top-down pixels into GL's
 * bottom-up rows, and applies it as GL's scissor. Setting and clearing it change GL state at once,
 * so they need the GL context current; the queries read only the stored values.
 */
#include "Toolkit/frameclip.h"

#include <GL/gl.h>

namespace {
bool theClipped = false;
int theClip[4];  // left, bottom, right, top in GL's window coordinates
int theWindowHeight = 0;

void ScissorToClip()
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(theClip[0], theClip[1], theClip[2] - theClip[0], theClip[3] - theClip[1]);
}
}  // namespace

void RenaiSetFrameClip(int x, int y, int w, int h, int windowHeight)
{
    theClip[0] = x;
    // In a window 600 high, y 100 and h 50 give bottom 450 and, below, top 500.
    theClip[1] = windowHeight - y - h;
    theClip[2] = x + w;
    theClip[3] = windowHeight - y;
    theClipped = true;
    theWindowHeight = windowHeight;
    ScissorToClip();
}

void RenaiClearFrameClip()
{
    theClipped = false;
    glDisable(GL_SCISSOR_TEST);
}

bool RenaiHasFrameClip()
{
    return theClipped;
}

bool RenaiFrameClipBox(int box[4])
{
    if (!theClipped)
        return false;
    for (int i = 0; i < 4; ++i)
        box[i] = theClip[i];
    return true;
}

void RenaiScissorToFrameClip()
{
    if (theClipped)
        ScissorToClip();
    else
        glDisable(GL_SCISSOR_TEST);
}

bool RenaiFrameClipMeets(const RenaiFrameArea& area)
{
    if (!theClipped)
        return true;
    // Compared in GL's rows, where bottom is the smaller number. An area that only touches the
    // clip's edge does not meet it.
    const float bottom = static_cast<float>(theWindowHeight) - area.bottom;
    const float top = static_cast<float>(theWindowHeight) - area.top;
    return area.left < static_cast<float>(theClip[2]) &&
           area.right > static_cast<float>(theClip[0]) && bottom < static_cast<float>(theClip[3]) &&
           top > static_cast<float>(theClip[1]);
}
