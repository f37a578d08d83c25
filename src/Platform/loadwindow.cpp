// The load window: a small window drawn in software while the load thread owns the OpenGL
// context. A light panel with the major text, a framed progress bar and the minor text.
#include "Platform/platform.h"

#include "Platform/platinternal.h"
#include "Platform/platlog.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Layout in pixels: the bar covers rows 44 to 63, between the major text's baseline at 30 and the
// minor text's at 90.
constexpr int theWidth = 420;
constexpr int theHeight = 110;
constexpr int theMargin = 16;
constexpr int theBarTop = 44;
constexpr int theBarHeight = 20;
constexpr int theMajorBaseline = 30;
constexpr int theMinorBaseline = 90;
constexpr int theMajorPixels = 15;
constexpr int theMinorPixels = 12;
constexpr const char* theDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Opaque ARGB values in the canvas's own pixel format, so they are written to it without mapping.
constexpr uint32_t theBackground = 0xffececec;
constexpr uint32_t theFrame = 0xff5a5a5a;
constexpr uint32_t theTrough = 0xffffffff;
constexpr uint32_t theFill = 0xff3465a4;
constexpr uint32_t theMajorColour = 0xff141414;
constexpr uint32_t theMinorColour = 0xff3c3c3c;

// The window, its canvas and its font exist while it can be shown: from its creation until it
// is first hidden, and again from each showing to the next hiding.
SDL_Window* theWindow = nullptr;
SDL_Surface* theCanvas = nullptr;  // ARGB8888, blitted onto the window's surface
FT_Library theFreeType = nullptr;
FT_Face theFace = nullptr;
bool theWanted = false;   // made by PlatCreateWindows and not destroyed since
std::string theTitle;     // to build the window again
std::string theFontPath;  // empty: the default font

// May be set while no window exists; the next Draw shows the latest values.
int theValue = 0;
std::string theMajor;
std::string theMinor;

void Fill(int x, int y, int w, int h, uint32_t colour)
{
    SDL_Rect rect{x, y, w, h};
    SDL_FillRect(theCanvas, &rect, colour);
}

uint32_t Blend(uint32_t under, uint32_t over, unsigned coverage)
{
    uint32_t result = 0xff000000;
    for (int shift = 0; shift < 24; shift += 8)
    {
        unsigned a = (under >> shift) & 0xff;
        unsigned b = (over >> shift) & 0xff;
        // Mixes each channel by coverage: 0 keeps under and 255 gives over exactly. For 236 under
        // 20 at coverage 128, (236 * 127 + 20 * 128) / 255 gives 127.
        result |= ((a * (255 - coverage) + b * coverage) / 255) << shift;
    }
    return result;
}

void DrawText(const std::string& text, int baseline, int pixels, uint32_t colour)
{
    // Without a font the texts are left out, while the panel and the bar are still drawn.
    if (!theFace || text.empty() || FT_Set_Pixel_Sizes(theFace, 0, pixels) != 0)
        return;
    auto* rows = static_cast<uint8_t*>(theCanvas->pixels);
    int penX = theMargin;
    size_t pos = 0;
    while (pos < text.size() && penX < theWidth - theMargin)
    {
        uint32_t cp = 0;
        // The decoder consumes at least one byte even when it fails, so the loop ends; a bad byte
        // is drawn as the replacement character.
        if (!PlatInternalDecodeUtf8(text.data(), text.size(), &pos, &cp))
            cp = 0xfffd;
        if (FT_Load_Char(theFace, cp, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = theFace->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        // The copy below reads one coverage byte per pixel, so a glyph in another format is
        // skipped, though the pen still advances.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        {
            for (unsigned row = 0; row < bitmap.rows; ++row)
            {
                // bitmap_top counts upward from the baseline: with baseline 30 and top 11, the
                // first row lands on y 19.
                int y = baseline - glyph->bitmap_top + static_cast<int>(row);
                if (y < 0 || y >= theHeight)
                    continue;
                // The pitch is in bytes, so the row is found through the byte pointer before the
                // cast to pixels.
                auto* line = reinterpret_cast<uint32_t*>(rows + y * theCanvas->pitch);
                for (unsigned col = 0; col < bitmap.width; ++col)
                {
                    int x = penX + glyph->bitmap_left + static_cast<int>(col);
                    unsigned coverage = bitmap.buffer[row * bitmap.pitch + col];
                    // The last glyph may start just before the margin and run past it, so pixels
                    // are cut off at x 412, half a margin from the edge.
                    if (x >= 0 && x < theWidth - theMargin / 2 && coverage)
                        line[x] = Blend(line[x], colour, coverage);
                }
            }
        }
        // The advance is in 64ths of a pixel: 576 moves the pen by 9.
        penX += static_cast<int>(glyph->advance.x >> 6);
    }
}

void Draw()
{
    if (!theWindow || !theCanvas)
        return;
    SDL_FillRect(theCanvas, nullptr, theBackground);
    // DrawText writes pixels directly and needs the lock; it is released before the fills and the
    // blit, since SDL must not blit a locked surface.
    SDL_LockSurface(theCanvas);
    DrawText(theMajor, theMajorBaseline, theMajorPixels, theMajorColour);
    DrawText(theMinor, theMinorBaseline, theMinorPixels, theMinorColour);
    SDL_UnlockSurface(theCanvas);

    const int barWidth = theWidth - 2 * theMargin;
    Fill(theMargin, theBarTop, barWidth, theBarHeight, theFrame);
    // Inset by one pixel on each side, which leaves the fill beneath showing as the frame.
    Fill(theMargin + 1, theBarTop + 1, barWidth - 2, theBarHeight - 2, theTrough);
    // Multiplied before dividing, to keep the integer precision: the inner width is 386, so a
    // value of 50 fills 193 pixels.
    const int filled = (barWidth - 2) * std::clamp(theValue, 0, 100) / 100;
    Fill(theMargin + 1, theBarTop + 1, filled, theBarHeight - 2, theFill);

    // Fetched anew for each drawing, as SDL owns this surface and may replace it.
    SDL_Surface* surface = SDL_GetWindowSurface(theWindow);
    if (!surface)
        return;
    SDL_BlitSurface(theCanvas, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(theWindow);
}

// Frees the window, its canvas and its font; the texts and the progress stay.
void Release()
{
    // The face goes before its library, because closing the library frees the faces it still
    // holds. Each handle is tested and then cleared, so this also works after a partial build or
    // when called twice.
    if (theFace)
        FT_Done_Face(theFace);
    if (theFreeType)
        FT_Done_FreeType(theFreeType);
    theFace = nullptr;
    theFreeType = nullptr;
    if (theCanvas)
        SDL_FreeSurface(theCanvas);
    theCanvas = nullptr;
    if (theWindow)
        SDL_DestroyWindow(theWindow);
    theWindow = nullptr;
}

// Makes the window hidden, with its canvas and font. Only a missing window or canvas is a failure,
// and then whatever was made is released; a missing font costs just the texts.
bool Build()
{
    theWindow = SDL_CreateWindow(theTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 theWidth, theHeight, SDL_WINDOW_HIDDEN);
    theCanvas =
        SDL_CreateRGBSurfaceWithFormat(0, theWidth, theHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!theWindow || !theCanvas)
    {
        PlatLog(PlatLogWarning, "Could not create the load window: %s", SDL_GetError());
        Release();
        return false;
    }
    const char* path = theFontPath.empty() ? theDefaultFont : theFontPath.c_str();
    if (FT_Init_FreeType(&theFreeType) != 0 || FT_New_Face(theFreeType, path, 0, &theFace) != 0)
    {
        PlatLog(PlatLogWarning, "Could not load the load window's font %s.", path);
        theFace = nullptr;
    }
    return true;
}

}  // namespace

bool PlatInternalCreateLoadWindow(const char* title, const char* fontPath)
{
    theTitle = title ? title : "";
    theFontPath = fontPath ? fontPath : "";
    // After a failed build this stays false, so later requests to show the window do not try
    // again.
    theWanted = Build();
    return theWanted;
}

void PlatInternalDestroyLoadWindow()
{
    // Unlike hiding, this also forgets the title, font path and progress, and showing does nothing
    // until the window is created again.
    Release();
    theWanted = false;
    theTitle.clear();
    theFontPath.clear();
    theValue = 0;
    theMajor.clear();
    theMinor.clear();
}

void PlatInternalRedrawLoadWindow()
{
    if (PlatIsLoadWindowVisible())
        Draw();
}

SDL_Window* PlatInternalLoadWindow()
{
    return theWindow;
}

// A hidden load window gives its memory back (its canvas, the window's own surface and the font,
// about 0.6 MiB), as the game shows it only while it loads.
void PlatShowLoadWindow(bool show)
{
    if (show)
    {
        // After a hide the window is gone and is rebuilt from the saved title and font path.
        if (!theWindow && (!theWanted || !Build()))
            return;
        SDL_ShowWindow(theWindow);
        Draw();
    }
    else
    {
        Release();
    }
}

bool PlatIsLoadWindowVisible()
{
    return theWindow && (SDL_GetWindowFlags(theWindow) & SDL_WINDOW_SHOWN);
}

void PlatSetLoadWindowProgress(int value, const char* major, const char* minor)
{
    value = std::clamp(value, 0, 100);
    const std::string majorText = major ? major : "";
    const std::string minorText = minor ? minor : "";
    // Compared after clamping, so 150 following 100 with the same texts causes no redraw.
    if (value == theValue && majorText == theMajor && minorText == theMinor)
        return;
    theValue = value;
    theMajor = majorText;
    theMinor = minorText;
    PlatInternalRedrawLoadWindow();
}

void PlatGetLoadWindowGeometry(int* x, int* y, int* w, int* h)
{
    // Without a window all four results are 0; a null pointer skips that result.
    int px = 0, py = 0, pw = 0, ph = 0;
    if (theWindow)
    {
        SDL_GetWindowPosition(theWindow, &px, &py);
        SDL_GetWindowSize(theWindow, &pw, &ph);
    }
    if (x)
        *x = px;
    if (y)
        *y = py;
    if (w)
        *w = pw;
    if (h)
        *h = ph;
}
