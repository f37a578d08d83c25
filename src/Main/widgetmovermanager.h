// Owns every added mover, ticks them in the order they were added and deletes them when done.
// Movers are exclusive per uniqueness tag when added with replace.
#pragma once

#include "Main/singleton.h"

#include <vector>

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
    void Tick();
    // Deletes every mover without finishing it: no callbacks run, busy holds are released.
    void Clear();

private:
    friend class RenaiSingleton<RenaiWidgetMoverManager>;
    RenaiWidgetMoverManager();

    // Discard is called during a walk only; the mover is deleted when the outermost walk ends.
    void Discard(size_t index);
    void EndWalk();
    void Compact();

    // Movers in the order of Add. While a tick walks the list, removed entries become null
    // and their movers wait in myRemoved, so nothing the walk may still touch is deleted.
    std::vector<RenaiWidgetMover*> myMovers;   // owned
    std::vector<RenaiWidgetMover*> myRemoved;  // owned, deleted after the walk
    int myWalking;
};
