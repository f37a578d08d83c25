/*
 * Runs movers that end by their own state and not by a count of ticks: a group is done when its
 * list of children is empty, a delayed call once its init step has run. The group ticks its
 * children front to back, finishing and deleting those that are done. Its queries about windows,
 * hiding and marked changes combine the children's answers with its own, so the manager can handle
 * the group as one mover.
 */
#include "Main/widgetmovermeta.h"

#include <algorithm>

RenaiWidgetMoverMeta::RenaiWidgetMoverMeta(CEGUI::Window* window, int delay, bool lockEngine)
    : RenaiWidgetMover(window, 2, delay, lockEngine)
{
    DisableTickCount();
}

int RenaiWidgetMoverMeta::NumTicksUntilDone()
{
    return 0;
}

RenaiWidgetMoverComposite::RenaiWidgetMoverComposite(int delay, bool lockEngine)
    : RenaiWidgetMoverMeta(nullptr, delay, lockEngine)
{}

RenaiWidgetMoverComposite::~RenaiWidgetMoverComposite()
{
    // Children end with their end callbacks, front to back, before the composite's own.
    std::vector<RenaiWidgetMover*> children;
    // Emptied before the deletes, so an end callback that asks this composite about its windows
    // meets no child that is already freed.
    children.swap(myMovers);
    for (RenaiWidgetMover* child : children)
        delete child;
}

void RenaiWidgetMoverComposite::AddMover(RenaiWidgetMover* mover)
{
    myMovers.push_back(mover);
}

void RenaiWidgetMoverComposite::CollectWindows(std::vector<CEGUI::Window*>& windows) const
{
    RenaiWidgetMover::CollectWindows(windows);
    for (const RenaiWidgetMover* child : myMovers)
        child->CollectWindows(windows);
}

bool RenaiWidgetMoverComposite::Hides(const CEGUI::Window* window) const
{
    return RenaiWidgetMover::Hides(window) ||
           std::any_of(myMovers.begin(), myMovers.end(),
                       [window](const RenaiWidgetMover* child) { return child->Hides(window); });
}

void RenaiWidgetMoverComposite::ClearCallbacks()
{
    RenaiWidgetMover::ClearCallbacks();
    for (RenaiWidgetMover* child : myMovers)
        child->ClearCallbacks();
}

int RenaiWidgetMoverComposite::NumTicksUntilDone()
{
    int longest = 0;
    // The children run side by side, so the slowest counts, its own delay included: one with delay
    // 5 and 10 ticks beside one with delay 0 and 12 ticks gives 15.
    for (RenaiWidgetMover* child : myMovers)
        longest = std::max(longest, child->GetDelay() + child->NumTicksUntilDone());
    return longest;
}

bool RenaiWidgetMoverComposite::IsDone()
{
    return myMovers.empty();
}

void RenaiWidgetMoverComposite::OnInit()
{}

void RenaiWidgetMoverComposite::OnTick()
{
    for (size_t i = 0; i < myMovers.size();)
    {
        RenaiWidgetMover* child = myMovers[i];
        if (child->IsDone())
        {
            // Taken out before OnDone, so its callback no longer finds it in the list. The index
            // stays put because the next child has moved into this slot and is handled in the same
            // pass.
            myMovers.erase(myMovers.begin() + static_cast<std::ptrdiff_t>(i));
            child->OnDone();
            delete child;
        }
        else
        {
            child->MsgTick();
            ++i;
        }
    }
}

RenaiWidgetMoverTrigger::RenaiWidgetMoverTrigger(CEGUI::Window* window, TriggerFunction fn,
                                                 void* data, int delay)
    : RenaiWidgetMoverMeta(window, delay, false), myFunction(fn), myData(data), myDone(false)
{}

bool RenaiWidgetMoverTrigger::IsDone()
{
    return myDone;
}

void RenaiWidgetMoverTrigger::OnInit()
{
    if (!myDone && myFunction)
        myFunction(myWindow, myData);
    // Set even without a function; the manager then finds the trigger done on its next tick and
    // deletes it.
    myDone = true;
}

void RenaiWidgetMoverTrigger::OnTick()
{
    myDone = true;
}

bool RenaiWidgetMoverComposite::StepsMarkTheirChanges() const
{
    // The children's own callbacks run inside its steps.
    return std::all_of(myMovers.begin(), myMovers.end(), [](const RenaiWidgetMover* child) {
        return child->MarksItsChanges() && child->CallbacksMarkTheirChanges();
    });
}

bool RenaiWidgetMoverTrigger::StepsMarkTheirChanges() const
{
    // The function may change anything, so the steps count as marked only when there is none to
    // call.
    return myFunction == nullptr;
}
