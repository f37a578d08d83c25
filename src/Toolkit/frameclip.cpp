#include "Toolkit/frameclip.h"

#include <GL/gl.h>
#include <dlfcn.h>

#include <algorithm>

namespace {
using ScissorFunction = void (*)(GLint, GLint, GLsizei, GLsizei);
using CapabilityFunction = void (*)(GLenum);
using DrawFunction = void (*)(GLenum, GLint, GLsizei);

bool theClipped = false;
GLint theClip[4];  // left, bottom, right, top in GL's window coordinates
int theWindowHeight = 0;

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

ScissorFunction RealScissor()
{
    static const ScissorFunction real = Next<ScissorFunction>("glScissor");
    return real;
}

CapabilityFunction RealDisable()
{
    static const CapabilityFunction real = Next<CapabilityFunction>("glDisable");
    return real;
}

DrawFunction RealDrawArrays()
{
    static const DrawFunction real = Next<DrawFunction>("glDrawArrays");
    return real;
}

void ScissorToClip(GLint x, GLint y, GLsizei w, GLsizei h)
{
    const GLint left = std::max(x, theClip[0]);
    const GLint bottom = std::max(y, theClip[1]);
    const GLint right = std::max(left, std::min(x + w, theClip[2]));
    const GLint top = std::max(bottom, std::min(y + h, theClip[3]));
    RealScissor()(left, bottom, right - left, top - bottom);
}
}  // namespace

// The game's own definitions of these GL entry points come first for every library that
// draws, the toolkit's renderer among them; they pass on to GL's.
extern "C" void glScissor(GLint x, GLint y, GLsizei w, GLsizei h)
{
    if (theClipped)
        ScissorToClip(x, y, w, h);
    else
        RealScissor()(x, y, w, h);
}

extern "C" void glDisable(GLenum capability)
{
    if (theClipped && capability == GL_SCISSOR_TEST)
    {
        RealScissor()(theClip[0], theClip[1], theClip[2] - theClip[0], theClip[3] - theClip[1]);
        return;
    }
    RealDisable()(capability);
}

// The box is asked of GL itself: a restored attribute stack sets it without a call of ours.
extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    if (theClipped && glIsEnabled(GL_SCISSOR_TEST))
    {
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        if (box[2] <= 0 || box[3] <= 0)
            return;
    }
    RealDrawArrays()(mode, first, count);
}

void RenaiSetFrameClip(int x, int y, int w, int h, int windowHeight)
{
    theClip[0] = x;
    theClip[1] = windowHeight - y - h;
    theClip[2] = x + w;
    theClip[3] = windowHeight - y;
    theClipped = true;
    theWindowHeight = windowHeight;
    glEnable(GL_SCISSOR_TEST);
    RealScissor()(theClip[0], theClip[1], w, h);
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

bool RenaiFrameClipMeets(const RenaiFrameArea& area)
{
    if (!theClipped)
        return true;
    const float bottom = static_cast<float>(theWindowHeight) - area.bottom;
    const float top = static_cast<float>(theWindowHeight) - area.top;
    return area.left < static_cast<float>(theClip[2]) &&
           area.right > static_cast<float>(theClip[0]) && bottom < static_cast<float>(theClip[3]) &&
           top > static_cast<float>(theClip[1]);
}
