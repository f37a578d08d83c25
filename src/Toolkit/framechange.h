// What the next frame must draw again. The client leaves a frame that would repeat the window's
// picture undrawn, and where it can, draws only the areas that changed; whatever changes the
// picture without the toolkit's windows knowing (pictures drawn outside them, texture contents,
// custom draws) reports it here.
#pragma once

#include <vector>

namespace CEGUI {
class Window;
}

// An area of the window in pixels, from its top left; right and bottom are exclusive.
struct RenaiFrameArea
{
    float left, top, right, bottom;

    bool operator==(const RenaiFrameArea& other) const
    {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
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

// The areas of that damage in a window of that size: each rounded out with a margin for filtered
// edges and cut to the window; those outside it give none.
void RenaiFrameAreaRects(const RenaiFrameDamage& damage, int width, int height,
                         std::vector<RenaiFrameRect>* rects);

// The rectangles a frame with that damage draws in a window of that size: its areas' rectangles,
// overlapping ones joined, and the nearest joined until few are left. False when the whole window
// is to be drawn: the damage says so, or the rectangles' pixels and passes would cost more than
// one pass over all of it.
bool RenaiPlanFrame(const RenaiFrameDamage& damage, int width, int height,
                    std::vector<RenaiFrameRect>* rects);

// The copies that present those rectangles: every copy is a request of its own, which costs the
// display as much as thousands of pixels, so overlapping ones are joined, then the nearest pair
// while their join adds fewer pixels than a copy costs. Rectangles far apart (petals spread over
// the window) are copied each by itself.
void RenaiPlanFrameCopies(const std::vector<RenaiFrameRect>& rects,
                          std::vector<RenaiFrameRect>* copies);

// Something on screen changed where it cannot say: the whole next frame is drawn. Any thread.
void RenaiMarkFrameChanged();
// Something changed inside that area. Any thread.
void RenaiMarkFrameChanged(const RenaiFrameArea& area);
// The changes marked since the last call; clears them. On the toolkit's thread: the watched
// windows' places are compared first.
RenaiFrameDamage RenaiTakeFrameDamage();

// A window about to move or change size (under a mover): where it and the windows under it can
// cover is compared whenever the changes are taken, and the old and new areas are marked where
// they differ. Its moves and those of windows under it mark nothing themselves: unwatched, a move
// marks the parent's area, or the whole window when something under it reaches outside that.
// Watches are counted; the last unwatch compares once more, and a destroyed window is forgotten.
// Toolkit thread only.
void RenaiWatchWindowPlace(CEGUI::Window* window);
void RenaiUnwatchWindowPlace(const CEGUI::Window* window);

// Custom draws run since the last call; clears the count.
void RenaiCountCustomDraw();
int RenaiTakeCustomDrawCount();

// A custom draw that marks its own changes notes the area it drew, on each pass of a frame: what
// appears, goes or moves without its marks (a window above it hidden or moved) is found when the
// frame ends.
void RenaiNoteCustomDrawArea(const RenaiFrameArea& area);
// Ends a drawn frame: where the areas noted differ from the last frame's, both are marked.
void RenaiEndCustomDrawFrame();

// Marks the area of any toolkit window that is invalidated, moved, sized, shown, hidden, added or
// removed (the whole window where the change can reach beyond it). Called once per toolkit
// system, on the thread that changes its windows.
void RenaiWatchToolkitChanges();
