/*
 * Checks that busy holds, observer registrations and window movers undo their effect on the engine
 * and the mover manager exactly once, whether by an explicit call, a move or destruction. Both
 * singletons keep their state from one test to the next, so the tests release what they took and
 * let their movers end before they return. IsBusy tells only whether something is held, not how
 * often, so several tests keep a second hold and release it later to bring a missing or surplus
 * release to light. Widget combines all three kinds of resource, and the HoldsTest cases destroy
 * windows and observers while these are in use.
 */
#include "Main/busyhold.h"
#include "Main/engine.h"
#include "Main/observerregistration.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "toolkitfixture.h"

#include <utility>

namespace {

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

RenaiWidgetMoverManager* Movers()
{
    return RenaiWidgetMoverManager::GetSingleton();
}

// The counter goes 1 (outer), 2 (hold), 1 (outer released), 0 (hold released), 1 (held again) and
// 0 when the inner scope ends.
TEST(BusyHold, HoldsOnceReleasesOnceAndOnDestruction)
{
    ASSERT_FALSE(Engine()->IsBusy());
    RenaiBusyHold outer(true);
    {
        RenaiBusyHold hold;
        EXPECT_FALSE(hold.IsHeld());
        hold.Hold();
        hold.Hold();  // no second count
        EXPECT_TRUE(hold.IsHeld());
        // With outer gone, only hold's count is left. Had the second Hold counted too, the engine
        // would still be busy after the single Release below.
        outer.Release();
        EXPECT_TRUE(Engine()->IsBusy());
        hold.Release();
        EXPECT_FALSE(Engine()->IsBusy());
        hold.Release();  // no second release: the counter would go below zero
        EXPECT_FALSE(Engine()->IsBusy());
        hold.Hold();
        EXPECT_TRUE(Engine()->IsBusy());
    }
    EXPECT_FALSE(Engine()->IsBusy());
}

TEST(BusyHold, MovingHandsTheOneCountOver)
{
    RenaiBusyHold first(true);
    RenaiBusyHold second(std::move(first));
    EXPECT_FALSE(first.IsHeld());
    EXPECT_TRUE(second.IsHeld());
    // The moved-from hold owns no count, so this must leave the counter at 1; a release here would
    // take away the count second now owns.
    first.Release();
    EXPECT_TRUE(Engine()->IsBusy());

    // The counter is 2 here and 1 after the assignment. The check right after it cannot tell 1
    // from 2; the one after third.Release() can, as a leaked count would keep the engine busy.
    RenaiBusyHold third(true);
    third = std::move(second);  // third's own count is released, second's taken over
    EXPECT_TRUE(Engine()->IsBusy());
    third.Release();
    EXPECT_FALSE(Engine()->IsBusy());
}

TEST(BusyHold, AHoldKeptAcrossARunsCleanUpReleasesNothingOfTheNextRun)
{
    RenaiBusyHold stale(true);
    Engine()->ResetRunState();  // zeroes the counter
    EXPECT_FALSE(Engine()->IsBusy());
    RenaiBusyHold current(true);
    stale.Release();
    EXPECT_TRUE(Engine()->IsBusy());  // current's count is untouched
    // Held again in the new run, the stale hold takes a count of its own.
    stale.Hold();
    // Had stale's second Hold been taken for one already in place, this release would bring the
    // counter to 0 and the next check would fail.
    current.Release();
    EXPECT_TRUE(Engine()->IsBusy());
    stale.Release();
    EXPECT_FALSE(Engine()->IsBusy());
}

// What a widget looks like: it holds the script, observes the engine and animates its window.
class Widget : public RenaiObserverEngineExtras, public RenaiObserverGui, public EgObserverEvent
{
public:
    explicit Widget(CEGUI::Window* parent)
    {
        myWindow = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "widget");
        parent->addChild(myWindow);
        CEGUI::Window* child =
            CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "child");
        myWindow->addChild(child);
        myBusy.Hold();
        Movers()->Add(new RenaiWidgetMoverFader(myWindow, 0.0f, 100, 0, true), myWindow, true);
        // A composite whose only window is a child's.
        auto* composite = new RenaiWidgetMoverComposite(0, true);
        // The composite is added with a null window, so the manager can learn only from this inner
        // fader that it depends on child.
        composite->AddMover(new RenaiWidgetMoverFader(child, 0.0f, 100, 0, false));
        Movers()->Add(composite, nullptr, false);
    }
    // The body runs before the members are destroyed, so the window goes while the hold and the
    // registrations are still in force; destroying it takes its child along.
    virtual ~Widget() { CEGUI::WindowManager::getSingleton().destroyWindow(myWindow); }

    void GameBegin() override { ++myCalls; }
    void GameEnd() override {}
    void GameSessionBegin() override {}
    void GameSessionEnd() override {}
    void PeriodBegin() override {}
    void PeriodEnd() override {}
    void DateHasAdvanced() override {}
    void HaveEvent() override {}
    void HaveCmdBlock() override {}
    void HaveDialogue() override {}
    void ActivityResult() override { ++myCalls; }
    void EventBegin(uint32_t) override { ++myCalls; }
    void EventPreCleanup(uint32_t) override {}
    void EventEnd(uint32_t) override {}
    void CmdScheduleEvent(uint32_t, EgDate) override {}
    void CmdUnscheduleEvent(uint32_t) override {}
    void CmdSwitchEvent(SerdesCharacter*, uint32_t) override {}
    void CmdReviveEvent(uint32_t) override {}
    void CmdCancelEvent(uint32_t) override {}

    // Raised by one for each of the three notifications the test sends, hence the 3 it expects;
    // the other overrides do nothing.
    int myCalls = 0;

private:
    CEGUI::Window* myWindow;
    RenaiBusyHold myBusy;
    // The registrations are made after the observer bases and destroyed before them, so the engine
    // never keeps a pointer to a base that is already gone.
    RenaiObserverRegistration<RenaiObserverEngineExtras> myExtras{this};
    RenaiObserverRegistration<RenaiObserverGui> myGui{this};
    RenaiObserverRegistration<EgObserverEvent> myEvents{this};
};

class HoldsTest : public NullToolkitTest
{};

TEST_F(HoldsTest, AWidgetDestroyedMidAnimationLeavesNoHoldObserverOrMoverBehind)
{
    // After the widget's deletion the counter must be 1 again: one release too many would fail the
    // IsBusy check there, and a missing one would fail the check after outer.Release().
    RenaiBusyHold outer(true);  // the counter starts at one
    auto* widget = new Widget(myRoot);
    Engine()->NotifyGameBegin();
    Engine()->NotifyActivityResult();
    Engine()->NotifyEventBegin(1);
    EXPECT_EQ(widget->myCalls, 3);
    // One tick leaves the fades unfinished, so the deletion below meets running movers.
    Movers()->Tick();
    EXPECT_FALSE(Movers()->IsEmpty());

    delete widget;
    EXPECT_TRUE(Movers()->IsEmpty());
    // Would read freed memory (ASan) if a registration were left behind.
    Engine()->NotifyGameBegin();
    Engine()->NotifyActivityResult();
    Engine()->NotifyEventBegin(1);
    Movers()->Tick();
    EXPECT_TRUE(Engine()->IsBusy());
    outer.Release();
    EXPECT_FALSE(Engine()->IsBusy());
}

// The first argument is the pointer given at registration and must point to an int, since the cast
// cannot check it.
void Count(void* counter, void*)
{
    ++*static_cast<int*>(counter);
}

TEST_F(HoldsTest, ADestroyedWindowsMoversEndAsSurpriseRemovalsOthersRunOn)
{
    CEGUI::Window* doomed = Create("DefaultWindow", "doomed");
    CEGUI::Window* kept = Create("DefaultWindow", "kept");
    int surprises = 0, ends = 0;
    auto* onDoomed = new RenaiWidgetMoverFader(doomed, 0.0f, 10, 0, false);
    onDoomed->RegisterSurpriseRemovalCallback(Count, &surprises, nullptr);
    onDoomed->RegisterEndCallback(Count, &ends, nullptr);
    Movers()->Add(onDoomed, nullptr, false);
    auto* onKept = new RenaiWidgetMoverFader(kept, 0.0f, 10, 0, false);
    Movers()->Add(onKept, nullptr, false);

    // No tick comes between this and the checks, so the mover has to be removed within the
    // destruction itself, by the surprise callback and not the end callback.
    CEGUI::WindowManager::getSingleton().destroyWindow(doomed);
    EXPECT_EQ(surprises, 1);
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(Movers()->IsMovingWindow(doomed));
    EXPECT_TRUE(Movers()->IsMovingWindow(kept));
    // Two ticks more than the 10 given to the fader, enough for it to finish and be dropped.
    for (int i = 0; i < 12; ++i)
        Movers()->Tick();
    EXPECT_TRUE(Movers()->IsEmpty());
    EXPECT_FLOAT_EQ(kept->getAlpha(), 0.0f);
    // The manager no longer watches the finished window: destroying it removes nothing.
    CEGUI::WindowManager::getSingleton().destroyWindow(kept);
    EXPECT_TRUE(Movers()->IsEmpty());
}

TEST_F(HoldsTest, ARegistrationMovesAndDeregistersOnce)
{
    struct Gui : RenaiObserverGui
    {
        void ActivityResult() override { ++calls; }
        int calls = 0;
    } gui;
    // gui is declared before both registrations and so outlives them, as they hold a pointer to
    // it.
    RenaiObserverRegistration<RenaiObserverGui> first(&gui);
    RenaiObserverRegistration<RenaiObserverGui> second(std::move(first));
    EXPECT_FALSE(first.IsRegistered());
    Engine()->NotifyActivityResult();
    EXPECT_EQ(gui.calls, 1);  // registered once, not twice
    second.Deregister();
    Engine()->NotifyActivityResult();
    EXPECT_EQ(gui.calls, 1);
}

}  // namespace
