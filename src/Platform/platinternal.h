// Shared state of the platform layer's units; not for use outside src/Platform/ (tests of the
// layer aside).
#pragma once

#include "Platform/platevent.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>

SDL_Window* PlatInternalMainWindow();
SDL_Window* PlatInternalLoadWindow();

// Load window drawing (loadwindow.cpp).
bool PlatInternalCreateLoadWindow(const char* title, const char* fontPath);
void PlatInternalDestroyLoadWindow();
void PlatInternalRedrawLoadWindow();

// Decodes the UTF-8 sequence at text[*pos] and moves *pos past it (past one byte when it is
// malformed, cut short or beyond U+10FFFF, which gives false).
bool PlatInternalDecodeUtf8(const char* text, size_t length, size_t* pos, uint32_t* codePoint);

// Translates one event of the windowing library; false when the client has no use for it.
bool PlatTranslateEvent(const SDL_Event& event, PlatEvent* out);
