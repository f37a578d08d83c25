// Shared state of the platform layer's units; not for use outside src/Platform/ (tests of the
// layer aside).
#pragma once

#include "Platform/platevent.h"

#include <SDL.h>

SDL_Window* PlatInternalMainWindow();
SDL_Window* PlatInternalLoadWindow();

// Load window drawing (loadwindow.cpp).
bool PlatInternalCreateLoadWindow(const char* title, const char* fontPath);
void PlatInternalDestroyLoadWindow();
void PlatInternalRedrawLoadWindow();

// Translates one event of the windowing library; false when the client has no use for it.
bool PlatTranslateEvent(const SDL_Event& event, PlatEvent* out);
