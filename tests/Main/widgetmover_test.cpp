/*
 * Tests the movers that animate windows over ticks, from the easing curves up to real windows. The
 * curves are checked as plain functions of tick and duration. Then Probe, a mover that logs the
 * hooks the base class calls, shows how the manager starts, steps, replaces and deletes movers,
 * and last, window movers run on the Null toolkit. A mover handed to the manager belongs to it,
 * and one built with the lock flag keeps the engine busy until it is gone. Manager and engine are
 * shared by the whole program, so the fixtures clear the manager after each test.
 */
#include "Main/engine.h"
#include "Main/widgetmover.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "toolkitfixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Mover = RenaiWidgetMover;

struct Curve
{
    const char* name;
    Mover::EasingFunction fn;
    float minimum;  // the lowest and highest values between the ends
    float maximum;
};

// Start and end bounces mirror each other: the curve that dips to -0.160 near its start has a
// partner that overshoots to 1.160 near its end. The elastic ones have no partner here.
const Curve theCurves[] = {
    {"Linear", Mover::EasingFunctionLinear, 0.0f, 1.0f},
    {"InOutQuintic", Mover::EasingFunctionInOutQuintic, 0.0f, 1.0f},
    {"StartBounce", Mover::EasingFunctionInOutQuinticStartBounce, -0.160f, 1.0f},
    {"EndBounce", Mover::EasingFunctionInOutQuinticEndBounce, 0.0f, 1.160f},
    {"StartEndBounce", Mover::EasingFunctionInOutQuinticStartEndBounce, -0.096f, 1.096f},
    {"StartBounceExtreme", Mover::EasingFunctionInOutQuinticStartBounceExtreme, -0.455f, 1.0f},
    {"EndBounceExtreme", Mover::EasingFunctionInOutQuinticEndBounceExtreme, 0.0f, 1.455f},
    {"StartEndBounceExtreme", Mover::EasingFunctionInOutQuinticStartEndBounceExtreme, -0.256f,
     1.256f},
    {"StartBounceGentle", Mover::EasingFunctionInOutQuinticStartBounceGentle, -0.046f, 1.0f},
    {"EndBounceGentle", Mover::EasingFunctionInOutQuinticEndBounceGentle, 0.0f, 1.046f},
    {"StartEndBounceGentle", Mover::EasingFunctionInOutQuinticStartEndBounceGentle, -0.030f,
     1.030f},
    {"EndElasticGentle", Mover::EasingFunctionOutQuinticEndElasticGentle, 0.0f, 1.170f},
    {"EndElasticExtreme", Mover::EasingFunctionOutQuinticEndElasticExtreme, 0.0f, 1.355f},
};

TEST(Easing, EveryCurveRunsFromZeroToOneWithItsStatedExtremes)
{
    const int duration = 20000;
    for (const Curve& c : theCurves)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.fn(0, duration), 0.0f, 1e-6f);
        EXPECT_NEAR(c.fn(duration, duration), 1.0f, 1e-4f);
        float lo = 0.0f, hi = 0.0f;
        for (int t = 0; t <= duration; ++t)
        {
            lo = std::min(lo, c.fn(t, duration));
            hi = std::max(hi, c.fn(t, duration));
        }
        EXPECT_NEAR(lo, c.minimum, 0.001f);
        EXPECT_NEAR(hi, c.maximum, 0.001f);
    }
    // With a duration of 4, tick 1 falls on the low point of the start bounce and tick 3 on the
    // mirrored peak, so even four steps show the full bounce.
    EXPECT_NEAR(Mover::EasingFunctionInOutQuinticStartBounce(1, 4), -0.160f, 0.001f);
    EXPECT_NEAR(Mover::EasingFunctionInOutQuinticEndBounce(3, 4), 1.160f, 0.001f);
}

// Records what the base class does to it, in order.
class Probe : public RenaiWidgetMover
{
public:
    Probe(std::vector<std::string>& log, int duration, int delay, bool lock)
        : RenaiWidgetMover(nullptr, duration, delay, lock), myLog(log)
    {}
    ~Probe() override { myLog.push_back("deleted"); }
    void OnInit() override { myLog.push_back("init"); }
    void OnTick() override { myLog.push_back("tick " + std::to_string(myValue)); }
    void OnDone() override { myLog.push_back("done"); }

    // A reference to which even the destructor writes, so the log has to outlive the mover.
    std::vector<std::string>& myLog;
};

// Callbacks take two untyped pointers, here the log and the text. The tests cast const away from
// their literals to fit this signature, and the text is only read.
void Note(void* log, void* text)
{
    static_cast<std::vector<std::string>*>(log)->push_back(static_cast<const char*>(text));
}

class MoverManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Has to run before myLog is destroyed, since deleting a leftover Probe writes to it. It
        // also keeps movers out of the next test, as the manager is shared.
        Manager()->Clear();
        EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
    }
    static RenaiWidgetMoverManager* Manager()
    {
        return RenaiWidgetMoverManager::get_instance().get();
    }
    static bool Busy() { return RenaiEngine::get_instance()->IsBusy(); }

    std::vector<std::string> myLog;
};

TEST_F(MoverManagerTest, DurationOneStepsAtZeroAndOneThenFinishesOnTheThirdTick)
{
    auto* p = new Probe(myLog, 1, 0, true);
    p->RegisterBeginCallback(Note, &myLog, const_cast<char*>("begin"));
    p->RegisterEndCallback(Note, &myLog, const_cast<char*>("end"));
    EXPECT_TRUE(Busy());  // held from construction
    // From here the manager owns p and will delete it, so p must not be used after the tick that
    // finishes it.
    Manager()->Add(p, nullptr, true);

    Manager()->Tick();
    EXPECT_EQ(myLog, (std::vector<std::string>{"begin", "init", "tick 0.000000"}));
    Manager()->Tick();
    EXPECT_EQ(myLog.back(), "tick 1.000000");
    EXPECT_FALSE(Manager()->IsEmpty());
    // The step at value 1 only completes the movement. This further tick calls OnDone, deletes the
    // mover and then runs the end callback, which therefore cannot use the mover any more.
    Manager()->Tick();
    EXPECT_EQ(myLog, (std::vector<std::string>{"begin", "init", "tick 0.000000", "tick 1.000000",
                                               "done", "deleted", "end"}));
    EXPECT_TRUE(Manager()->IsEmpty());
    EXPECT_FALSE(Busy());
}

TEST_F(MoverManagerTest, DelayCountsDownBeforeBeginAndNumTicksUntilDoneCountsIt)
{
    auto* p = new Probe(myLog, 3, 5, false);
    EXPECT_EQ(p->NumTicksUntilDone(), 4);
    Manager()->Add(p, nullptr, true);
    // The delay of 5 uses up five ticks without a hook being called; the sixth tick is the first
    // step.
    for (int i = 0; i < 5; ++i)
        Manager()->Tick();
    EXPECT_TRUE(myLog.empty());
    Manager()->Tick();
    EXPECT_EQ(myLog.front(), "init");
}

TEST_F(MoverManagerTest, ReplacingByTagRemovesTheOldMoverWithSurpriseNotEnd)
{
    int tag;
    auto* old = new Probe(myLog, 10, 0, true);
    old->RegisterEndCallback(Note, &myLog, const_cast<char*>("old end"));
    old->RegisterSurpriseRemovalCallback(Note, &myLog, const_cast<char*>("old surprise"));
    Manager()->Add(old, &tag, true);
    Manager()->Tick();
    EXPECT_TRUE(Manager()->IsMoving(&tag));

    myLog.clear();
    auto* fresh = new Probe(myLog, 10, 0, true);
    Manager()->Add(fresh, &tag, true);
    // The surprise callback runs while the old mover still exists, unlike the end callback, which
    // runs after the deletion.
    EXPECT_EQ(myLog, (std::vector<std::string>{"old surprise", "deleted"}));
    EXPECT_TRUE(Busy());  // the new mover's hold only
    EXPECT_TRUE(Manager()->IsMoving(&tag));

    // replace = false keeps both; RemoveByTag ends both
    Manager()->Add(new Probe(myLog, 10, 0, true), &tag, false);
    myLog.clear();
    Manager()->RemoveByTag(&tag);
    EXPECT_EQ(std::count(myLog.begin(), myLog.end(), "deleted"), 2);
    EXPECT_FALSE(Manager()->IsMoving(&tag));
    EXPECT_FALSE(Busy());
}

TEST_F(MoverManagerTest, NullTagsNeverMatch)
{
    Manager()->Add(new Probe(myLog, 10, 0, false), nullptr, true);
    // A null tag means untagged: the mover just added with one is neither found nor removed
    // through it.
    EXPECT_FALSE(Manager()->IsMoving(nullptr));
    Manager()->RemoveByTag(nullptr);
    EXPECT_FALSE(Manager()->IsEmpty());
}

// A surprise-removal callback that changes the list while Remove is taking its mover out.
struct Reshuffle
{
    std::vector<std::string>* log;
    void* earlierTag;
};

// Shortens the list before the target and lengthens it after, so a position that Remove looked up
// before the callback no longer leads to the target.
void AddManyAndRemoveEarlier(void* data, void*)
{
    auto* r = static_cast<Reshuffle*>(data);
    RenaiWidgetMoverManager::GetSingleton()->RemoveByTag(r->earlierTag);
    for (int i = 0; i < 8; ++i)
        RenaiWidgetMoverManager::GetSingleton()->Add(new Probe(*r->log, 10, 0, false), nullptr,
                                                     true);
}

TEST_F(MoverManagerTest, RemoveTakesOutItsMoverWhateverItsSurpriseCallbackChanges)
{
    int earlierTag;
    Reshuffle reshuffle{&myLog, &earlierTag};
    auto* earlier = new Probe(myLog, 10, 0, true);
    auto* target = new Probe(myLog, 10, 0, true);
    target->RegisterSurpriseRemovalCallback(AddManyAndRemoveEarlier, &reshuffle, nullptr);
    Manager()->Add(earlier, &earlierTag, true);
    // Added without a tag, so the callback's RemoveByTag cannot reach it and Remove alone takes it
    // out.
    Manager()->Add(target, nullptr, true);

    Manager()->Remove(target);
    // the earlier mover and the target are gone, the eight new ones all remain
    EXPECT_EQ(std::count(myLog.begin(), myLog.end(), "deleted"), 2);
    EXPECT_FALSE(Busy());
    myLog.clear();
    Manager()->Tick();
    EXPECT_EQ(std::count(myLog.begin(), myLog.end(), "init"), 8);
}

// End callbacks that change the manager while it walks.
struct Chain
{
    std::vector<std::string>* log;
    void* victimTag;
};

void AddAnother(void* data, void*)
{
    auto* chain = static_cast<Chain*>(data);
    auto* next = new Probe(*chain->log, 1, 0, false);
    RenaiWidgetMoverManager::GetSingleton()->Add(next, nullptr, true);
}

void RemoveVictim(void* data, void*)
{
    RenaiWidgetMoverManager::GetSingleton()->RemoveByTag(static_cast<Chain*>(data)->victimTag);
}

TEST_F(MoverManagerTest, CallbacksMayAddAndRemoveMoversDuringTheWalk)
{
    int victimTag;
    Chain chain{&myLog, &victimTag};
    auto* first = new Probe(myLog, 1, 0, false);
    first->RegisterEndCallback(RemoveVictim, &chain, nullptr);
    auto* second = new Probe(myLog, 1, 0, false);
    second->RegisterEndCallback(AddAnother, &chain, nullptr);
    // The victim sits after the other two in the list and would run for 50 steps, so the walk of
    // the third tick has to cope with a mover vanishing ahead of it.
    auto* victim = new Probe(myLog, 50, 0, true);
    Manager()->Add(first, nullptr, true);
    Manager()->Add(second, nullptr, true);
    Manager()->Add(victim, &victimTag, true);

    // Duration 1 gives steps at 0 and 1 and the end on the third tick, so both end callbacks run
    // in the same walk.
    for (int i = 0; i < 3; ++i)
        Manager()->Tick();
    // first's end removed the victim (which came later in the list); second's end added a mover
    EXPECT_FALSE(Manager()->IsMoving(&victimTag));
    EXPECT_FALSE(Busy());
    EXPECT_FALSE(Manager()->IsEmpty());
    for (int i = 0; i < 3; ++i)
        Manager()->Tick();
    EXPECT_TRUE(Manager()->IsEmpty());
}

TEST_F(MoverManagerTest, CompositeReportsItsLongestChildAndEndsAfterIt)
{
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    auto* a = new Probe(myLog, 20, 0, false);
    auto* b = new Probe(myLog, 10, 30, false);
    b->RegisterEndCallback(Note, &myLog, const_cast<char*>("b end"));
    composite->AddMover(a);
    composite->AddMover(b);
    composite->RegisterEndCallback(Note, &myLog, const_cast<char*>("composite end"));
    // The slower child sets the total: b has 30 ticks of delay and then 11 steps, for positions 0
    // to 10, which makes 41, against 21 for a.
    EXPECT_EQ(composite->NumTicksUntilDone(), 41);
    Manager()->Add(composite, nullptr, true);

    int ticks = 0;
    while (!Manager()->IsEmpty() && ticks < 100)
    {
        Manager()->Tick();
        ++ticks;
    }
    // 41 steps for b's delay and steps, one tick to delete b, one to delete the composite
    EXPECT_EQ(ticks, 43);
    auto bEnd = std::find(myLog.begin(), myLog.end(), "b end");
    auto cEnd = std::find(myLog.begin(), myLog.end(), "composite end");
    ASSERT_NE(bEnd, myLog.end());
    EXPECT_LT(bEnd, cEnd);
    EXPECT_FALSE(Busy());
}

void Fire(CEGUI::Window*, void* count)
{
    ++*static_cast<int*>(count);
}

TEST_F(MoverManagerTest, TriggerFiresOnceOnTheFirstTickAndIsDeletedOnTheNext)
{
    int fired = 0;
    Manager()->Add(new RenaiWidgetMoverTrigger(nullptr, Fire, &fired, 0), nullptr, true);
    Manager()->Tick();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(Manager()->IsEmpty());
    Manager()->Tick();
    EXPECT_TRUE(Manager()->IsEmpty());
    EXPECT_EQ(fired, 1);
}

// A trigger that adds another like it, a hundred at most.
void Repeat(CEGUI::Window*, void* count)
{
    // The cap keeps a walk that also visits freshly appended movers finite: the count would then
    // read 100 after one tick and the test would fail instead of hanging.
    if (++*static_cast<int*>(count) < 100)
        RenaiWidgetMoverManager::GetSingleton()->Add(
            new RenaiWidgetMoverTrigger(nullptr, Repeat, count, 0), nullptr, true);
}

TEST_F(MoverManagerTest, WhatTheLastMoverAppendsWaitsForTheNextTick)
{
    int fired = 0;
    Manager()->Add(new RenaiWidgetMoverTrigger(nullptr, Repeat, &fired, 0), nullptr, true);
    Manager()->Tick();
    EXPECT_EQ(fired, 1);
    Manager()->Tick();
    EXPECT_EQ(fired, 2);
    Manager()->Clear();

    // appended before the walk reached the old end: reached in the same walk
    int early = 0;
    Manager()->Add(new RenaiWidgetMoverTrigger(nullptr, Repeat, &early, 0), nullptr, true);
    Manager()->Add(new Probe(myLog, 10, 0, false), nullptr, true);
    // The first trigger appends a second one before the walk reaches the Probe, so the second
    // fires in this walk too. It is the last mover by then, so the third, which it appends, waits
    // for another tick and early stops at 2.
    Manager()->Tick();
    EXPECT_EQ(early, 2);
}

TEST_F(MoverManagerTest, ClearDiscardsMoversWithoutTheirCallbacksAndReleasesTheirHolds)
{
    auto* p = new Probe(myLog, 10, 0, true);
    p->RegisterEndCallback(Note, &myLog, const_cast<char*>("end"));
    Manager()->Add(p, nullptr, true);
    Manager()->Clear();
    EXPECT_EQ(myLog, std::vector<std::string>{"deleted"});
    EXPECT_FALSE(Busy());

    // a composite's children are discarded the same way
    myLog.clear();
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    auto* child = new Probe(myLog, 10, 0, true);
    child->RegisterEndCallback(Note, &myLog, const_cast<char*>("child end"));
    composite->AddMover(child);
    Manager()->Add(composite, nullptr, true);
    Manager()->Tick();
    Manager()->Clear();
    EXPECT_EQ(myLog, (std::vector<std::string>{"init", "tick 0.000000", "deleted"}));
    EXPECT_FALSE(Busy());
}

TEST(MoverDeathTest, ZeroDurationAndNegativeBusyCountAreFatal)
{
    std::vector<std::string> log;
    // EXPECT_DEATH runs its statement in a child process, so the abort does not end the test
    // program.
    EXPECT_DEATH(Probe(log, 0, 0, false), "failed assertion `tickDuration > 0'");
    // Nothing is busy at this point, so a single release takes the counter from 0 to -1.
    EXPECT_DEATH(RenaiEngine::get_instance()->UnsetBusy(nullptr),
                 "failed assertion `myBusyCounter >= 0'");
}

// Window movers, on real toolkit windows.
class WindowMoverTest : public NullToolkitTest
{
protected:
    void TearDown() override
    {
        // Movers point at windows, so they have to go before the base class destroys the root and
        // its children.
        RenaiWidgetMoverManager::get_instance()->Clear();
        NullToolkitTest::TearDown();
    }
    static void RunToEnd()
    {
        for (int i = 0; i < 1000 && !RenaiWidgetMoverManager::GetSingleton()->IsEmpty(); ++i)
            RenaiWidgetMoverManager::GetSingleton()->Tick();
    }
};

TEST_F(WindowMoverTest, GrowerKeepsTheCentreOnEveryStep)
{
    CEGUI::Window* w = Create("DefaultWindow", "grown");
    w->setArea(CEGUI::URect(CEGUI::UDim(0.3f, 0), CEGUI::UDim(0.4f, 0), CEGUI::UDim(0.5f, 0),
                            CEGUI::UDim(0.5f, 0)));
    auto centre = [w] {
        return CEGUI::Vector2f(w->getXPosition().d_scale + w->getWidth().d_scale / 2,
                               w->getYPosition().d_scale + w->getHeight().d_scale / 2);
    };
    const CEGUI::Vector2f start = centre();
    RenaiWidgetMoverManager::get_instance()->Add(
        new RenaiWidgetMoverGrower(w, 0.4f, 0.2f, 10, 0, false), w, true);
    // A duration of 10 takes 11 steps, for positions 0 to 10, and one more tick for the removal,
    // 12 in all, so the centre is checked on each step and once after.
    for (int i = 0; i < 12; ++i)
    {
        RenaiWidgetMoverManager::GetSingleton()->Tick();
        EXPECT_NEAR(centre().d_x, start.d_x, 1e-5f);
        EXPECT_NEAR(centre().d_y, start.d_y, 1e-5f);
    }
    EXPECT_NEAR(w->getPixelSize().d_width, 400.0f, 0.01f);
    EXPECT_NEAR(w->getPixelSize().d_height, 100.0f, 0.01f);
}

TEST_F(WindowMoverTest, LinearMovesTheCentreAndCornerTheTopLeft)
{
    CEGUI::Window* a = Create("DefaultWindow", "a");
    CEGUI::Window* b = Create("DefaultWindow", "b");
    for (CEGUI::Window* w : {a, b})
        w->setArea(CEGUI::URect(CEGUI::UDim(0.0f, 0), CEGUI::UDim(0.0f, 0), CEGUI::UDim(0.2f, 0),
                                CEGUI::UDim(0.1f, 0)));
    RenaiWidgetMoverManager::get_instance()->Add(
        new RenaiWidgetMoverLinear(a, 0.5f, 0.5f, 8, 0, true, true, nullptr, false), a, true);
    RenaiWidgetMoverManager::get_instance()->Add(
        new RenaiWidgetMoverLinearCorner(b, 0.5f, 0.5f, 8, 0, false, false, nullptr, false), b,
        true);
    EXPECT_TRUE(RenaiEngine::GetSingleton()->IsBusy());
    RunToEnd();
    EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
    // The target (0.5, 0.5) is a centre for a, whose size is 0.2 by 0.1, so its top left ends at
    // 0.5 - 0.1 = 0.4 and 0.5 - 0.05 = 0.45. For b the target is the top left itself.
    EXPECT_NEAR(a->getXPosition().d_scale, 0.4f, 1e-5f);
    EXPECT_NEAR(a->getYPosition().d_scale, 0.45f, 1e-5f);
    EXPECT_NEAR(b->getXPosition().d_scale, 0.5f, 1e-5f);
    EXPECT_NEAR(b->getYPosition().d_scale, 0.5f, 1e-5f);
}

TEST_F(WindowMoverTest, FaderReachesItsAlphaOverTheFullDuration)
{
    CEGUI::Window* w = Create("DefaultWindow", "faded");
    w->setAlpha(0.2f);
    RenaiWidgetMoverManager::get_instance()->Add(new RenaiWidgetMoverFader(w, 1.0f, 4, 0, false), w,
                                                 true);
    RenaiWidgetMoverManager::GetSingleton()->Tick();
    // The first tick applies position 0 and leaves the alpha at 0.2. The next is a quarter of the
    // way: 0.2 + 0.8 / 4 = 0.4.
    EXPECT_FLOAT_EQ(w->getAlpha(), 0.2f);
    RenaiWidgetMoverManager::GetSingleton()->Tick();
    EXPECT_FLOAT_EQ(w->getAlpha(), 0.4f);
    RunToEnd();
    EXPECT_FLOAT_EQ(w->getAlpha(), 1.0f);
}

TEST_F(WindowMoverTest, BlinkerFlipsSevenTimesAndEndsHiddenWhateverTheStart)
{
    for (bool visibleAtStart : {true, false})
    {
        CEGUI::Window* w = Create("DefaultWindow", visibleAtStart ? "shown" : "hidden");
        w->setVisible(visibleAtStart);
        RenaiWidgetMoverManager::get_instance()->Add(
            new RenaiWidgetMoverBlinker(w, 3, 70, 0, false), w, true);
        int flips = 0;
        bool last = visibleAtStart;
        for (int i = 0; i < 100 && !RenaiWidgetMoverManager::GetSingleton()->IsEmpty(); ++i)
        {
            RenaiWidgetMoverManager::GetSingleton()->Tick();
            // A change on the tick that empties the manager is not counted. Starting visible,
            // seven flips already end hidden; starting hidden, they end visible and that last tick
            // hides the window.
            if (w->isVisible() != last && !RenaiWidgetMoverManager::GetSingleton()->IsEmpty())
            {
                ++flips;
                last = w->isVisible();
            }
        }
        // Three blinks make 2 * 3 + 1 = 7 flips.
        EXPECT_EQ(flips, 7);
        EXPECT_FALSE(w->isVisible());
    }
    // a duration shorter than the blinks ask for still works, one flip per tick
    CEGUI::Window* w = Create("DefaultWindow", "short");
    // Five blinks in a duration of 3 leave less than one tick per flip, so the hidden end state
    // must not depend on all the flips having happened.
    RenaiWidgetMoverManager::get_instance()->Add(new RenaiWidgetMoverBlinker(w, 5, 3, 0, false), w,
                                                 true);
    RunToEnd();
    EXPECT_FALSE(w->isVisible());
}

}  // namespace
