// What the next frame must draw again. The client leaves a frame that would repeat the window's
// picture undrawn, and where it can, draws only the areas that changed; whatever changes the
// picture without the toolkit's windows knowing (pictures drawn outside them, texture contents,
// custom draws) reports it here.
#pragma once

#include <vector>

// An area of the window in pixels, from its top left; right and bottom are exclusive.
struct RenaiFrameArea
{
    float left, top, right, bottom;
};

// The changes since the last frame: the whole window, or the areas listed.
struct RenaiFrameDamage
{
    bool whole = false;
    std::vector<RenaiFrameArea> areas;
    // The toolkit's windows reported changes, even where nothing of them shows (off the window,
    // or clipped away): the toolkit's wish to redraw is answered by the areas.
    bool toolkitMarked = false;

    bool IsEmpty() const { return !whole && areas.empty(); }
    void AddWhole() { whole = true; }
    void Add(const RenaiFrameArea& area);
};

// A rectangle of whole pixels from the window's top left.
struct RenaiFrameRect
{
    int x, y, w, h;
};

// The rectangles a frame with that damage draws in a window of that size: each area rounded out
// with a margin for filtered edges and cut to the window, overlapping ones joined, and the nearest
// joined until few are left. False when the whole window is to be drawn: the damage says so, or
// the rectangles would cover most of it.
bool RenaiPlanFrame(const RenaiFrameDamage& damage, int width, int height,
                    std::vector<RenaiFrameRect>* rects);

// The smallest rectangle holding all of them; empty (0 by 0) for none.
RenaiFrameRect RenaiFrameBounds(const std::vector<RenaiFrameRect>& rects);

// The copies to a window of that size that present those rectangles: the box around them where it
// holds little else (every copy is a request of its own to the display) and is smaller than a
// frame drawn whole, else a few boxes, each around rectangles near each other, so that changes
// spread over the window do not send all of it.
void RenaiPlanFrameCopies(const std::vector<RenaiFrameRect>& rects, int width, int height,
                          std::vector<RenaiFrameRect>* copies);

// Something on screen changed where it cannot say: the whole next frame is drawn. Any thread.
void RenaiMarkFrameChanged();
// Something changed inside that area. Any thread.
void RenaiMarkFrameChanged(const RenaiFrameArea& area);
// The changes marked since the last call; clears them.
RenaiFrameDamage RenaiTakeFrameDamage();

// Custom draws run since the last call; clears the count.
void RenaiCountCustomDraw();
int RenaiTakeCustomDrawCount();

// Marks the area of any toolkit window that is invalidated, moved, sized, shown, hidden, added or
// removed (the whole window where the change can reach beyond it). Called once per toolkit
// system, on the thread that changes its windows.
void RenaiWatchToolkitChanges();
