// Owns every added mover, ticks them in the order they were added and deletes them when done.
// Movers are exclusive per uniqueness tag when added with replace. A mover goes when the
// destruction of a window it writes to starts, like a surprise removal, so no widget has to
// remove the movers of its windows before destroying them.
#pragma once

#include "Main/singleton.h"

#include <CEGUI/Event.h>

#include <map>
#include <vector>

namespace CEGUI {
class EventArgs;
class Window;
}  // namespace CEGUI

class RenaiWidgetMover;

class RenaiWidgetMoverManager : public RenaiSingleton<RenaiWidgetMoverManager>
{
public:
    ~RenaiWidgetMoverManager();

    void Add(RenaiWidgetMover* mover, void* tag, bool replace);
    void Remove(RenaiWidgetMover* mover);
    void RemoveByTag(void* tag);
    bool IsMoving(void* tag) const;
    bool IsEmpty() const;
    // Whether the movers' changes since the last call were all marked where they show: every
    // mover marks its steps' changes, and none began or ended with a callback that may change
    // anything. Clears what it found.
    bool IsStill();
    void Tick();
    // Deletes every mover without finishing it: no callbacks run, busy holds are released.
    void Clear();
    // Movers that write to the window.
    bool IsMovingWindow(const CEGUI::Window* window) const;
    // A running mover will hide the window or one holding it: the window is going away.
    bool IsHidingWindow(const CEGUI::Window* window) const;

private:
    friend class RenaiSingleton<RenaiWidgetMoverManager>;
    RenaiWidgetMoverManager();

    // Discard is called during a walk only; the mover is deleted when the outermost walk ends.
    void Discard(size_t index);
    // A mover began (started: only its begin callback has run), ended or went.
    void NoteChange(const RenaiWidgetMover* mover, bool started);
    void EndWalk();
    void Compact();
    void WatchWindows(const RenaiWidgetMover* mover);
    bool HandleWindowDestruction(const CEGUI::EventArgs& args);
    // Stops watching windows no mover writes to any more.
    void UnwatchIdleWindows();

    // Movers in the order of Add. While a tick walks the list, removed entries become null
    // and their movers wait in myRemoved, so nothing the walk may still touch is deleted.
    std::vector<RenaiWidgetMover*> myMovers;   // owned
    std::vector<RenaiWidgetMover*> myRemoved;  // owned, deleted after the walk
    int myWalking;
    // One subscription to the destruction of each window a mover writes to.
    std::map<CEGUI::Window*, CEGUI::Event::Connection> myWatchedWindows;
    // A mover began, ended or was removed since IsStill was last asked.
    bool myMoversChanged = false;
};
