#include "Main/widgetmovermanager.h"

#include "Main/logger.h"
#include "Main/widgetmover.h"
#include "Toolkit/framechange.h"

#include <CEGUI/Window.h>

#include <algorithm>

namespace {
bool WritesTo(const RenaiWidgetMover* mover, const CEGUI::Window* window)
{
    std::vector<CEGUI::Window*> windows;
    mover->CollectWindows(windows);
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}
}  // namespace

RenaiWidgetMoverManager::RenaiWidgetMoverManager() : myWalking(0)
{
    RegisterDestructor(9);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiWidgetMoverManager initialized.");
}

RenaiWidgetMoverManager::~RenaiWidgetMoverManager()
{
    Clear();
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiWidgetMoverManager deinitialized.");
}

void RenaiWidgetMoverManager::Add(RenaiWidgetMover* mover, void* tag, bool replace)
{
    mover->SetUniquenessTag(tag);
    if (tag && replace)
        RemoveByTag(tag);
    myMovers.push_back(mover);
    WatchWindows(mover);
}

void RenaiWidgetMoverManager::WatchWindows(const RenaiWidgetMover* mover)
{
    std::vector<CEGUI::Window*> windows;
    mover->CollectWindows(windows);
    for (CEGUI::Window* window : windows)
    {
        if (myWatchedWindows.count(window) != 0)
            continue;
        RenaiWatchWindowPlace(window);
        myWatchedWindows[window] = window->subscribeEvent(
            CEGUI::Window::EventDestructionStarted,
            CEGUI::Event::Subscriber(&RenaiWidgetMoverManager::HandleWindowDestruction, this));
    }
}

bool RenaiWidgetMoverManager::HandleWindowDestruction(const CEGUI::EventArgs& args)
{
    CEGUI::Window* window = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    // Not disconnected here, nor its place unwatched (which disconnects too): the window's event
    // is walking its subscribers right now, and the subscriptions go with the window; the
    // toolkit's own forgets its place.
    myWatchedWindows.erase(window);
    // A walk of its own, like RemoveByTag.
    ++myWalking;
    for (size_t i = 0; i < myMovers.size(); ++i)
    {
        RenaiWidgetMover* mover = myMovers[i];
        if (mover && WritesTo(mover, window))
        {
            mover->PrepareSurpriseRemoval();
            if (myMovers[i] == mover)
                Discard(i);
        }
    }
    EndWalk();
    return true;
}

bool RenaiWidgetMoverManager::IsMovingWindow(const CEGUI::Window* window) const
{
    return std::any_of(myMovers.begin(), myMovers.end(),
                       [window](RenaiWidgetMover* m) { return m && WritesTo(m, window); });
}

bool RenaiWidgetMoverManager::IsHidingWindow(const CEGUI::Window* window) const
{
    for (const CEGUI::Window* w = window; w != nullptr; w = w->getParent())
        if (std::any_of(myMovers.begin(), myMovers.end(),
                        [w](const RenaiWidgetMover* m) { return m && m->Hides(w); }))
            return true;
    return false;
}

void RenaiWidgetMoverManager::UnwatchIdleWindows()
{
    if (myWatchedWindows.empty())
        return;
    std::vector<CEGUI::Window*> used;
    for (const RenaiWidgetMover* mover : myMovers)
        if (mover)
            mover->CollectWindows(used);
    std::sort(used.begin(), used.end());
    for (auto it = myWatchedWindows.begin(); it != myWatchedWindows.end();)
    {
        if (std::binary_search(used.begin(), used.end(), it->first))
        {
            ++it;
            continue;
        }
        it->second->disconnect();
        RenaiUnwatchWindowPlace(it->first);
        it = myWatchedWindows.erase(it);
    }
}

void RenaiWidgetMoverManager::Remove(RenaiWidgetMover* mover)
{
    auto it = mover ? std::find(myMovers.begin(), myMovers.end(), mover) : myMovers.end();
    if (it == myMovers.end())
    {
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING,
                                           "Removing a mover the manager does not hold.");
        return;
    }
    // Walked like RemoveByTag: the surprise-removal callback may add or remove movers, so the
    // list is not compacted and the index stays valid until the mover is taken out.
    const size_t index = static_cast<size_t>(it - myMovers.begin());
    ++myWalking;
    mover->PrepareSurpriseRemoval();
    if (myMovers[index] == mover)
        Discard(index);
    EndWalk();
}

void RenaiWidgetMoverManager::RemoveByTag(void* tag)
{
    if (!tag)
        return;
    // A walk of its own: a surprise-removal callback may add or remove movers.
    ++myWalking;
    for (size_t i = 0; i < myMovers.size(); ++i)
    {
        RenaiWidgetMover* mover = myMovers[i];
        if (mover && mover->GetUniquenessTag() == tag)
        {
            mover->PrepareSurpriseRemoval();
            if (myMovers[i] == mover)
                Discard(i);
        }
    }
    EndWalk();
}

bool RenaiWidgetMoverManager::IsMoving(void* tag) const
{
    if (!tag)
        return false;
    return std::any_of(myMovers.begin(), myMovers.end(),
                       [tag](RenaiWidgetMover* m) { return m && m->GetUniquenessTag() == tag; });
}

bool RenaiWidgetMoverManager::IsEmpty() const
{
    return std::none_of(myMovers.begin(), myMovers.end(),
                        [](RenaiWidgetMover* m) { return m != nullptr; });
}

bool RenaiWidgetMoverManager::IsStill()
{
    const bool still =
        !myMoversChanged && std::all_of(myMovers.begin(), myMovers.end(), [](RenaiWidgetMover* m) {
            return m == nullptr || m->MarksItsChanges();
        });
    myMoversChanged = false;
    return still;
}

void RenaiWidgetMoverManager::Tick()
{
    ++myWalking;
    // The successor is known before a mover acts: what is appended before the walk reaches the
    // old end is reached in this walk, what the last mover appends waits for the next tick.
    for (size_t i = 0; i < myMovers.size(); ++i)
    {
        RenaiWidgetMover* mover = myMovers[i];
        if (!mover)
            continue;
        const bool last =
            std::none_of(myMovers.begin() + static_cast<std::ptrdiff_t>(i) + 1, myMovers.end(),
                         [](RenaiWidgetMover* m) { return m != nullptr; });
        if (mover->IsDone())
        {
            NoteChange(mover, false);
            myMovers[i] = nullptr;
            mover->OnDone();
            delete mover;
        }
        else
        {
            const bool started = mover->HasStarted();
            mover->MsgTick();
            if (!started && mover->HasStarted())
                NoteChange(mover, true);
        }
        if (last)
            break;
    }
    EndWalk();
}

void RenaiWidgetMoverManager::Clear()
{
    ++myWalking;
    for (size_t i = 0; i < myMovers.size(); ++i)
    {
        if (RenaiWidgetMover* mover = myMovers[i])
        {
            mover->ClearCallbacks();
            Discard(i);
        }
    }
    EndWalk();
}

void RenaiWidgetMoverManager::NoteChange(const RenaiWidgetMover* mover, bool started)
{
    // One that does not mark its changes keeps the scene from being still anyway, and the
    // frame after it went is drawn whole. A start has run the begin callback only.
    const bool callbacksMark =
        started ? mover->BeginCallbackMarksItsChanges() : mover->CallbacksMarkTheirChanges();
    myMoversChanged = myMoversChanged || (mover->MarksItsChanges() && !callbacksMark);
}

void RenaiWidgetMoverManager::Discard(size_t index)
{
    NoteChange(myMovers[index], false);
    myRemoved.push_back(myMovers[index]);
    myMovers[index] = nullptr;
}

void RenaiWidgetMoverManager::EndWalk()
{
    --myWalking;
    if (myWalking == 0)
        Compact();
}

void RenaiWidgetMoverManager::Compact()
{
    myMovers.erase(std::remove(myMovers.begin(), myMovers.end(), nullptr), myMovers.end());
    // Deleting may run end callbacks that remove more movers; take the batch first.
    while (!myRemoved.empty())
    {
        std::vector<RenaiWidgetMover*> batch;
        batch.swap(myRemoved);
        for (RenaiWidgetMover* mover : batch)
            delete mover;
        myMovers.erase(std::remove(myMovers.begin(), myMovers.end(), nullptr), myMovers.end());
    }
    if (myWalking == 0)
        UnwatchIdleWindows();
}
