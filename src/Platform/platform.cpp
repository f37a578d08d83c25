// Main window, OpenGL context, display modes and cursor on SDL2.
#include "Platform/platform.h"

#include "Platform/platinternal.h"
#include "Platform/platlog.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

SDL_Window* theMainWindow = nullptr;
SDL_GLContext theContext = nullptr;
int theDepthBits = 0;
bool theInitialized = false;
using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);
CopySubBuffer theCopySubBuffer = nullptr;  // set while areas can be presented

// Areas of a frame are presented only where every pixel drawn costs CPU time: on Mesa's software
// renderers, in a window, with the copy of part of the back buffer to the window. There the back
// buffer keeps the last frame, since it is copied out and never swapped.
CopySubBuffer FindCopySubBuffer()
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    Display* display = glXGetCurrentDisplay();
    if (renderer == nullptr || display == nullptr)
        return nullptr;
    const bool software = std::strstr(renderer, "llvmpipe") != nullptr ||
                          std::strstr(renderer, "softpipe") != nullptr ||
                          std::strstr(renderer, "Software Rasterizer") != nullptr;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (!software || extensions == nullptr ||
        std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr)
        return nullptr;
    return reinterpret_cast<CopySubBuffer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

// Xlib's own handler calls exit(), from whichever thread noticed, while the others still run:
// the static destructors then race them. Everything the player keeps is already on disk.
int DisplayLost(Display* display)
{
    // Why it went tells a server that went away from a connection that broke.
    const int error = errno;
    PlatLog(PlatLogInfo, "The display connection failed: %s, after %lu requests.",
            std::strerror(error), display != nullptr ? LastKnownRequestProcessed(display) : 0UL);
    PlatLog(PlatLogWarning, "Lost the connection to the display; quitting.");
    _exit(1);
}

// An exact w x h mode of the display: 50 Hz when there is one, else the highest refresh rate.
bool FindDisplayMode(int display, int w, int h, SDL_DisplayMode* found)
{
    bool any = false;
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w != w || mode.h != h)
            continue;
        const bool better = !any || (mode.refresh_rate == 50 && found->refresh_rate != 50) ||
                            (found->refresh_rate != 50 && mode.refresh_rate > found->refresh_rate);
        if (better)
            *found = mode;
        any = true;
    }
    return any;
}

}  // namespace

SDL_Window* PlatInternalMainWindow()
{
    return theMainWindow;
}

bool PlatInit()
{
    if (theInitialized)
        return true;
    // Mesa's software renderer wakes a drawing thread per core for every frame; the game's
    // frames are small enough for the thread that draws them, and idle costs far less so. A
    // value the user set is kept.
    setenv("LP_NUM_THREADS", "0", 0);
    // Nor does it build a program of its own for each layout of vertices the game draws (40-60 ms
    // at the first draw, as the game screen first fades in, and about a megabyte kept at the
    // menu): the game draws few vertices, which its interpreter handles for about a fifth more of
    // the frames' drawing time.
    setenv("DRAW_USE_LLVM", "0", 0);
    // The load window must stay a plain software surface, never a second GL context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        PlatLog(PlatLogWarning, "Could not start the video subsystem: %s", SDL_GetError());
        return false;
    }
    XSetIOErrorHandler(&DisplayLost);
    SDL_StartTextInput();
    theInitialized = true;
    return true;
}

void PlatShutdown()
{
    if (!theInitialized)
        return;
    PlatDestroyWindows();
    SDL_Quit();
    theInitialized = false;
}

bool PlatCreateWindows(const char* title, int w, int h, const char* loadWindowFont)
{
    if (!theInitialized || theMainWindow)
        return false;
    // No depth buffer: nothing is drawn with the depth test (particles and models are blended in
    // drawing order), and the software renderer would keep one zero-filled, 3 MiB at 1024x768.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    theMainWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!theMainWindow)
    {
        PlatLog(PlatLogWarning, "Could not create the main window: %s", SDL_GetError());
        return false;
    }
    if (!PlatInternalCreateLoadWindow(title, loadWindowFont))
    {
        SDL_DestroyWindow(theMainWindow);
        theMainWindow = nullptr;
        return false;
    }
    return true;
}

void PlatDestroyWindows()
{
    PlatDestroyContext();
    PlatInternalDestroyLoadWindow();
    if (theMainWindow)
        SDL_DestroyWindow(theMainWindow);
    theMainWindow = nullptr;
    theDepthBits = 0;
}

void PlatSetMainWindowSize(int w, int h)
{
    if (theMainWindow)
        SDL_SetWindowSize(theMainWindow, w, h);
}

void PlatGetMainWindowSize(int* w, int* h)
{
    int ww = 0, wh = 0;
    if (theMainWindow)
        SDL_GetWindowSize(theMainWindow, &ww, &wh);
    if (w)
        *w = ww;
    if (h)
        *h = wh;
}

void PlatCentreMainWindow()
{
    if (!theMainWindow)
        return;
    int dw = 0, dh = 0, w = 0, h = 0;
    PlatGetDisplaySize(&dw, &dh);
    SDL_GetWindowSize(theMainWindow, &w, &h);
    SDL_SetWindowPosition(theMainWindow, (dw - w) / 2, (dh - h) / 2);
    SDL_RaiseWindow(theMainWindow);
}

void PlatShowMainWindow(bool show)
{
    if (!theMainWindow)
        return;
    if (show)
        SDL_ShowWindow(theMainWindow);
    else
        SDL_HideWindow(theMainWindow);
}

bool PlatIsMainWindowVisible()
{
    return theMainWindow && (SDL_GetWindowFlags(theMainWindow) & SDL_WINDOW_SHOWN);
}

bool PlatIsMainWindowActive()
{
    return theMainWindow && (SDL_GetWindowFlags(theMainWindow) & SDL_WINDOW_INPUT_FOCUS);
}

void PlatRaiseMainWindow()
{
    if (theMainWindow)
        SDL_RaiseWindow(theMainWindow);
}

void PlatGetDisplaySize(int* w, int* h)
{
    SDL_DisplayMode mode{};
    const int display = theMainWindow ? SDL_GetWindowDisplayIndex(theMainWindow) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0)
        mode = SDL_DisplayMode{};
    if (w)
        *w = mode.w;
    if (h)
        *h = mode.h;
}

void PlatShowSystemCursor(bool show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

PlatContextResult PlatCreateContext(int w, int h, bool fullScreen)
{
    PlatContextResult result;
    if (!theMainWindow || theContext)
        return result;

    SDL_SetWindowFullscreen(theMainWindow, 0);
    SDL_SetWindowSize(theMainWindow, w, h);
    if (fullScreen)
    {
        const int display = SDL_GetWindowDisplayIndex(theMainWindow);
        SDL_DisplayMode mode;
        if (FindDisplayMode(display < 0 ? 0 : display, w, h, &mode) &&
            SDL_SetWindowDisplayMode(theMainWindow, &mode) == 0 &&
            SDL_SetWindowFullscreen(theMainWindow, SDL_WINDOW_FULLSCREEN) == 0)
        {
            result.fullScreen = true;
        }
        else
        {
            PlatLog(PlatLogWarning, "No %dx%d display mode for full screen; running in a window.",
                    w, h);
            SDL_SetWindowFullscreen(theMainWindow, 0);
        }
    }

    theContext = SDL_GL_CreateContext(theMainWindow);
    if (!theContext)
    {
        PlatLog(PlatLogWarning, "Could not create an OpenGL context: %s", SDL_GetError());
        return result;
    }
    if (SDL_GL_MakeCurrent(theMainWindow, theContext) != 0)
    {
        PlatLog(PlatLogWarning, "Could not make the OpenGL context current: %s", SDL_GetError());
        SDL_GL_DeleteContext(theContext);
        theContext = nullptr;
        return result;
    }
    int depth = 0;
    if (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth) == 0)
        theDepthBits = depth;
    if (result.fullScreen)
        SDL_GL_SetSwapInterval(1);
    else
        theCopySubBuffer = FindCopySubBuffer();
    result.created = true;
    return result;
}

void PlatDestroyContext()
{
    theCopySubBuffer = nullptr;
    if (!theContext)
        return;
    SDL_GL_MakeCurrent(theMainWindow, theContext);
    SDL_GL_MakeCurrent(theMainWindow, nullptr);
    SDL_GL_DeleteContext(theContext);
    theContext = nullptr;
}

bool PlatHasContext()
{
    return theContext != nullptr;
}

bool PlatMakeCurrent()
{
    if (!theContext)
        return false;
    if (SDL_GL_MakeCurrent(theMainWindow, theContext) != 0)
    {
        PlatLog(PlatLogWarning, "Could not make the OpenGL context current: %s", SDL_GetError());
        return false;
    }
    return true;
}

bool PlatReleaseCurrent()
{
    if (SDL_GL_MakeCurrent(theMainWindow, nullptr) != 0)
    {
        PlatLog(PlatLogWarning, "Could not release the OpenGL context: %s", SDL_GetError());
        return false;
    }
    return true;
}

void PlatSwapBuffers()
{
    if (theMainWindow && theContext)
        SDL_GL_SwapWindow(theMainWindow);
}

bool PlatCanPresentAreas()
{
    return theCopySubBuffer != nullptr;
}

void PlatPresentArea(int x, int y, int w, int h)
{
    if (theCopySubBuffer == nullptr || w <= 0 || h <= 0)
        return;
    int windowHeight = 0;
    SDL_GL_GetDrawableSize(theMainWindow, nullptr, &windowHeight);
    theCopySubBuffer(glXGetCurrentDisplay(), glXGetCurrentDrawable(), x, windowHeight - y - h, w,
                     h);
}

int PlatGetDepthBits()
{
    return theDepthBits;
}
