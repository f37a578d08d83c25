#include "Toolkit/frameclip.h"

#include <GL/gl.h>
#include <dlfcn.h>

#include <algorithm>

namespace {
using ScissorFunction = void (*)(GLint, GLint, GLsizei, GLsizei);
using CapabilityFunction = void (*)(GLenum);

bool theClipped = false;
GLint theClip[4];  // left, bottom, right, top in GL's window coordinates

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

void ScissorToClip(GLint x, GLint y, GLsizei w, GLsizei h)
{
    const GLint left = std::max(x, theClip[0]);
    const GLint bottom = std::max(y, theClip[1]);
    const GLint right = std::max(left, std::min(x + w, theClip[2]));
    const GLint top = std::max(bottom, std::min(y + h, theClip[3]));
    RealScissor()(left, bottom, right - left, top - bottom);
}
}  // namespace

// The game's own definitions of these two GL entry points come first for every library that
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

void RenaiSetFrameClip(int x, int y, int w, int h, int windowHeight)
{
    theClip[0] = x;
    theClip[1] = windowHeight - y - h;
    theClip[2] = x + w;
    theClip[3] = windowHeight - y;
    theClipped = true;
    glEnable(GL_SCISSOR_TEST);
    RealScissor()(theClip[0], theClip[1], w, h);
}

void RenaiClearFrameClip()
{
    theClipped = false;
    glDisable(GL_SCISSOR_TEST);
}
