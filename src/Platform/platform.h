// The game's one seam to the operating system: the main window with its OpenGL context, the
// software-drawn load window, display modes, the system cursor and the event loop. Everything
// here runs on the main thread (the thread that called PlatInit) unless a function says otherwise.
// Nothing outside src/Platform/ sees the windowing library behind it.
#pragma once

#include "Platform/platevent.h"

#include <string>

// Starts the video subsystem and text input. False (with a logged error) when there is no display.
bool PlatInit();
// Destroys the context and both windows and stops the video subsystem.
void PlatShutdown();

// Creates the main window (OpenGL capable, hidden, client size w x h) and the load window
// (hidden, drawn in software). Mouse positions are pixels of the client area (no title bar to
// subtract). The pixel format has no depth buffer. The load window's texts use the given
// TrueType font (null: DejaVu Sans from the system); a font that cannot be read leaves the
// load window without texts (a warning).
bool PlatCreateWindows(const char* title, int w, int h, const char* loadWindowFont);
void PlatDestroyWindows();

// Main window.
void PlatSetMainWindowSize(int w, int h);
void PlatGetMainWindowSize(int* w, int* h);  // client area in pixels
void PlatCentreMainWindow();                 // on the main display, then brought to the front
void PlatShowMainWindow(bool show);
bool PlatIsMainWindowVisible();
bool PlatIsMainWindowActive();  // has the keyboard focus
void PlatRaiseMainWindow();     // to the front, and activated

// Load window: a progress bar (0..100) and a major text above a minor text beneath it. Hiding it
// frees its window and font (it has no geometry then); showing it makes them again, with the
// texts and progress it had.
void PlatShowLoadWindow(bool show);
bool PlatIsLoadWindowVisible();
void PlatSetLoadWindowProgress(int value, const char* major, const char* minor);
void PlatGetLoadWindowGeometry(int* x, int* y, int* w, int* h);  // screen position and size

// Display.
void PlatGetDisplaySize(int* w, int* h);  // the main display's current mode
void PlatShowSystemCursor(bool show);

// OpenGL context of the main window. Full screen needs a display mode of exactly w x h (50 Hz
// preferred, else the highest refresh rate); without one the context is made windowed and a
// warning is logged. The switch itself happens when the main window is shown.
struct PlatContextResult
{
    bool created = false;     // a context exists and is current on the calling thread
    bool fullScreen = false;  // full screen was granted
};
PlatContextResult PlatCreateContext(int w, int h, bool fullScreen);
void PlatDestroyContext();
bool PlatHasContext();
// The context is current on one thread at a time: release it before another thread makes it
// current. Both may be called from any thread.
bool PlatMakeCurrent();
bool PlatReleaseCurrent();
void PlatSwapBuffers();
// Whether frames are presented by area instead of swapped: the back buffer then keeps the last
// frame, and a frame need only draw what changed. Set when the context is made.
bool PlatCanPresentAreas();
// Copies that area of the back buffer (pixels from the top left) to the window.
void PlatPresentArea(int x, int y, int w, int h);
int PlatGetDepthBits();  // depth bits of the main window's pixel format

// Event loop. The timer handler runs at once and then every intervalMs; a late call is not
// followed by a burst of catch-up calls. Events are translated (see platevent.h) and given to the
// event handler between timer calls. Returns when PlatQuitLoop is called (from any thread).
using PlatEventHandler = void (*)(const PlatEvent& event, void* data);
using PlatTimerHandler = void (*)(void* data);
void PlatRunLoop(PlatEventHandler onEvent, PlatTimerHandler onTimer, void* data, int intervalMs);
void PlatQuitLoop();
