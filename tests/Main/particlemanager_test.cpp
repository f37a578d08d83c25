/*
 * Checks the particle manager's two lists and the long-running groups kept in them: continuous
 * emitters, showers, seasonal showers and pointer trails. The manager is a singleton shared by the
 * whole program, so the fixture counts groups relative to what it found at the start and expects
 * each test to leave none behind. A group is listed first, then initialised, then driven by the
 * manager's ticks. Groups that are done get deleted by the manager, so those on the stack must
 * never become done while listed and are removed before they go out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Main/engine.h"
#include "Main/particlegroupcontinuous.h"
#include "Main/particlegrouponeshot.h"
#include "Main/particlegroupshower.h"
#include "Main/particlegroupshowerseasonal.h"
#include "Main/particlegroupshowerseasonalmanager.h"
#include "Main/particlegrouptrail.h"
#include "Main/particlemanager.h"
#include "Main/projection.h"

namespace {

// Records its draws and its deletion; done on request.
class ProbeGroup : public RenaiParticleGroup
{
public:
    // The log is held by reference and written to even by the destructor, so it has to outlive the
    // group.
    ProbeGroup(std::string name, std::vector<std::string>& log)
        : myName(std::move(name)), myLog(log)
    {}
    ~ProbeGroup() override { myLog.push_back("deleted " + myName); }
    void Draw() override { myLog.push_back("draw " + myName); }
    void Tick() override
    {
        // The base is ticked first because it advances the tick count that the tests read back.
        RenaiParticleGroup::Tick();
        myLog.push_back("tick " + myName);
    }
    bool Done() override { return myDone; }

    bool myDone = false;

private:
    std::string myName;
    std::vector<std::string>& myLog;
};

class ParticleManagerTest : public ::testing::Test
{
protected:
    // Other tests of this program may leave groups behind (the manager is a singleton): trails
    // of finished movers are let die out, and counts are taken relative to the start.
    void SetUp() override
    {
        // Bounded, since a group that never finishes would keep the lists filled; whatever is left
        // goes into the start counts below.
        for (int i = 0; i < 100 && !(Manager()->GetBackgroundGroups().empty() &&
                                     Manager()->GetForegroundGroups().empty());
             ++i)
        {
            Manager()->Tick();
        }
        myBackgroundStart = Manager()->GetBackgroundGroups().size();
        myForegroundStart = Manager()->GetForegroundGroups().size();
    }

    void TearDown() override
    {
        // Every test takes back what it added.
        EXPECT_EQ(Background(), 0u);
        EXPECT_EQ(Foreground(), 0u);
    }

    size_t Background() const
    {
        // The difference is unsigned: a list shorter than at the start would give a huge number
        // instead of a negative one.
        return Manager()->GetBackgroundGroups().size() - myBackgroundStart;
    }
    size_t Foreground() const
    {
        return Manager()->GetForegroundGroups().size() - myForegroundStart;
    }

    size_t myBackgroundStart = 0;
    size_t myForegroundStart = 0;

    static RenaiParticleManager* Manager() { return RenaiParticleManager::GetSingleton(); }

    // Emission count of a group after some ticks.
    static size_t Count(const RenaiParticleGroup& g)
    {
        // A group has no kit group before Init, which counts as no particles.
        return g.GetKitGroup() ? g.GetKitGroup()->Size() : 0;
    }
};

}  // namespace

TEST_F(ParticleManagerTest, DrawsEachListInOrderAndDeletesDoneGroups)
{
    std::vector<std::string> log;
    auto* back1 = new ProbeGroup("back1", log);
    auto* back2 = new ProbeGroup("back2", log);
    auto* front = new ProbeGroup("front", log);
    Manager()->AddGroupToBackground(back1);
    Manager()->AddGroupToForeground(front);
    // Added after the foreground group on purpose: the drawing order must come from each list, not
    // from the overall order of adding.
    Manager()->AddGroupToBackground(back2);

    Manager()->RenderBackground();
    Manager()->RenderForeground();
    EXPECT_EQ(log, (std::vector<std::string>{"draw back1", "draw back2", "draw front"}));

    log.clear();
    // The count runs on across tests, so only its increase can be checked.
    const int ticks = Manager()->GetGlobalTickCount();
    back1->myDone = true;
    Manager()->Tick();
    // Done is asked before Tick, so the finished group is deleted without a last tick, and the
    // background list is handled before the foreground one.
    EXPECT_EQ(log, (std::vector<std::string>{"deleted back1", "tick back2", "tick front"}));
    EXPECT_EQ(Manager()->GetGlobalTickCount(), ticks + 1);
    EXPECT_EQ(Background(), 1u);

    // Removing hands the group back without deleting it.
    log.clear();
    Manager()->RemoveGroupFromBackground(back2);
    Manager()->RemoveGroupFromForeground(front);
    Manager()->Tick();
    EXPECT_TRUE(log.empty());
    // The groups belong to the test again. The log is still in scope and takes their last entries.
    delete back2;
    delete front;
}

TEST_F(ParticleManagerTest, AGroupAddedTwiceIsTickedTwiceAndOneRemoveTakesBothEntries)
{
    std::vector<std::string> log;
    ProbeGroup twice("twice", log);
    Manager()->AddGroupToForeground(&twice);
    Manager()->AddGroupToForeground(&twice);
    Manager()->Tick();
    // One manager tick reaches the group once per list entry, so two entries give a count of 2.
    EXPECT_EQ(twice.GetTickCount(), 2u);
    Manager()->RemoveGroupFromForeground(&twice);
    EXPECT_EQ(Foreground(), 0u);
    // It may come back to the list it was in, never to the other one.
    Manager()->AddGroupToForeground(&twice);
    Manager()->RemoveGroupFromForeground(&twice);
    // The group remembers its list even after removal. The death test runs in a child process, so
    // nothing is added to this process's lists and the counts in TearDown still hold.
    EXPECT_DEATH(Manager()->AddGroupToBackground(&twice), "failed assertion");
}

TEST_F(ParticleManagerTest, InitBeforeAddingIsAFault)
{
    std::vector<std::string> log;
    ProbeGroup loose("loose", log);
    // Init relies on the group having been put into a list; the assertion ends the child process,
    // not the test program.
    EXPECT_DEATH(loose.Init(10, nullptr, false, false, 0), "failed assertion");
}

TEST_F(ParticleManagerTest, LifespanAgesParticlesOutAndZeroKeepsThem)
{
    RenaiParticleGroupContinuous aged, kept;
    Manager()->AddGroupToBackground(&aged);
    Manager()->AddGroupToBackground(&kept);
    // With a spawn rate of 0 the groups emit nothing themselves, so the ten particles sourced
    // below are the only ones.
    aged.Init(100, 0.0f, nullptr, false, false, 30);
    kept.Init(100, 0.0f, nullptr, false, false, 0);
    for (RenaiParticleGroup* g :
         {static_cast<RenaiParticleGroup*>(&aged), static_cast<RenaiParticleGroup*>(&kept)})
    {
        g->GetKitGroup()->Source(10.0f, rpart::PointDomain({0, 0, 0}));
    }
    for (int i = 0; i < 29; ++i)
    {
        // Moving the kit group ages its particles by one. After 29 rounds they are one short of
        // the lifespan of 30; the 30th round brings them to it and the tick removes them. A
        // lifespan of 0 turns this off.
        aged.GetKitGroup()->Move(false);
        kept.GetKitGroup()->Move(false);
        Manager()->Tick();
    }
    EXPECT_EQ(Count(aged), 10u);
    aged.GetKitGroup()->Move(false);
    kept.GetKitGroup()->Move(false);
    Manager()->Tick();
    EXPECT_EQ(Count(aged), 0u);
    EXPECT_EQ(Count(kept), 10u);
    // An empty emitter is not done, as it could emit again; otherwise the manager would try to
    // delete this stack object.
    EXPECT_FALSE(aged.Done());
    Manager()->RemoveGroupFromBackground(&aged);
    Manager()->RemoveGroupFromBackground(&kept);
}

TEST_F(ParticleManagerTest, ShowerEmitsAlongTheTopEdgeAtItsRate)
{
    RenaiParticleGroupShower shower;
    Manager()->AddGroupToForeground(&shower);
    shower.Init(500, 0.06f, 0.8f, -0.2f, nullptr, true, true, 0);
    for (int i = 0; i < 100; ++i)
    {
        Manager()->Tick();
    }
    // Fractions of a particle add up from tick to tick: 100 ticks at 0.06 give 6.
    ASSERT_EQ(Count(shower), 6u);

    // Fresh particles sit in the strip above the screen between the two depths.
    shower.SetSpawnPerTick(50.0f);
    Manager()->Tick();
    const rpart::Group* g = shower.GetKitGroup();
    const rpart::Particle* p = g->Data();
    size_t fresh = 0;
    for (size_t i = 0; i < g->Size(); ++i)
    {
        // Only particles from the last tick have age 1; the six from before have moved on and are
        // skipped.
        if (p[i].age != 1.0f)
        {
            continue;
        }
        ++fresh;
        // The depths -0.2 and 0.8 lie at z = -24.4 and -4.9, so the smaller depth value gives the
        // lower bound.
        EXPECT_GE(p[i].pos.z, ScreenTo3DZ(-0.2f) - 0.01f);
        EXPECT_LE(p[i].pos.z, ScreenTo3DZ(0.8f) + 0.01f);
        // Within the top strip: above the middle and not beyond 1.5 screens to the right.
        EXPECT_GT(p[i].pos.y, 0.0f);
        EXPECT_LE(p[i].pos.x, ScreenTo3DX(1.5f, -0.2f) + 0.1f);
        // Both x bounds are taken at the far depth, where the view is widest (-24.4 to 48.8 here),
        // so they hold for particles at nearer depths as well.
        EXPECT_GE(p[i].pos.x, ScreenTo3DX(0.0f, -0.2f) - 0.1f);
        // The default spin lies between radius 1.6 and 8.
        EXPECT_GE(p[i].rvel.Length(), 1.59f);
        EXPECT_LE(p[i].rvel.Length(), 8.01f);
        EXPECT_LE(p[i].vel.Length(), 0.08f + 1e-6f);
    }
    EXPECT_EQ(fresh, 50u);

    shower.SetRotVelocityDomain(new rpart::PointDomain({0, 0, 3}));
    shower.SetSpawnPerTick(1.0f);
    Manager()->Tick();
    // New particles are appended, so the last entry is the one emitted by the tick above with the
    // replaced spin.
    EXPECT_EQ(g->Data()[g->Size() - 1].rvel, rpart::Vec3(0, 0, 3));
    Manager()->RemoveGroupFromForeground(&shower);
}

TEST_F(ParticleManagerTest, ShowerParticlesFallOutBelowTheScreenAndTheWindSwings)
{
    RenaiParticleGroupShower shower;
    Manager()->AddGroupToBackground(&shower);
    shower.Init(20, 1.0f, 1.0f, 1.0f, nullptr, false, false, 0);
    // The starting values lie on the opposite sides, so that the first wind read can replace them.
    float minWind = 0.0f, maxWind = -1.0f;
    bool flipped = false;
    for (int i = 0; i < 5000; ++i)
    {
        Manager()->Tick();
        minWind = std::min(minWind, shower.GetWind());
        maxWind = std::max(maxWind, shower.GetWind());
        flipped = flipped || shower.GetWindTarget() == RenaiParticleGroupShower::theWindGentle;
        // Capacity holds throughout.
        ASSERT_LE(Count(shower), 20u);
    }
    EXPECT_TRUE(flipped);
    // The wind changes by one step at a time and may pass its target by up to one step before
    // turning, hence the slack at both ends.
    EXPECT_GE(minWind,
              RenaiParticleGroupShower::theWindStrong - RenaiParticleGroupShower::theWindStep);
    EXPECT_LE(maxWind,
              RenaiParticleGroupShower::theWindGentle + RenaiParticleGroupShower::theWindStep);
    EXPECT_LT(minWind,
              RenaiParticleGroupShower::theWindGentle - 10 * RenaiParticleGroupShower::theWindStep);
    // Nothing stays below the floor plane at the bottom of the screen.
    const rpart::Group* g = shower.GetKitGroup();
    for (size_t i = 0; i < g->Size(); ++i)
    {
        // The floor is the screen's bottom edge at the farthest depth, y = -30, and it is the same
        // for particles at every depth.
        EXPECT_GE(g->Data()[i].pos.y, ScreenTo3DY(1.0f, -1.0f) - 0.1f);
    }
    // Particles were sunk (not only capped): the group keeps emitting.
    EXPECT_GT(Count(shower), 0u);
    Manager()->RemoveGroupFromBackground(&shower);
}

TEST_F(ParticleManagerTest, SeasonalShowerEmitsNothingUntilItHasADate)
{
    RenaiParticleGroupShowerSeasonal spring;
    Manager()->AddGroupToBackground(&spring);
    spring.Init(0.3f, -0.2f, nullptr, RenaiParticleGroup::theSpringEquinox, true, true, 0);
    EXPECT_EQ(spring.GetKitGroup()->Capacity(), 100u);
    // Without a date the rate is 0, so even 1000 ticks give nothing; at the peak rate they would
    // give 8.
    for (int i = 0; i < 1000; ++i)
    {
        Manager()->Tick();
    }
    EXPECT_EQ(Count(spring), 0u);
    spring.SetDate(EgDate(3, 3, 21));
    EXPECT_FLOAT_EQ(spring.GetSpawnPerTick(), 0.008f);
    for (int i = 0; i < 250; ++i)
    {
        Manager()->Tick();
    }
    // The date is the spring day itself, so the rate is at its peak: 250 ticks at 0.008 give 2
    // particles.
    EXPECT_EQ(Count(spring), 2u);
    Manager()->RemoveGroupFromBackground(&spring);
}

TEST_F(ParticleManagerTest, SeasonalManagerListsItsSixShowersOnlyWhileActive)
{
    auto manager = std::make_unique<RenaiParticleGroupShowerSeasonalManager>();
    manager->Activate();
    EXPECT_EQ(Background(), 3u);
    EXPECT_EQ(Foreground(), 3u);
    // Groups left by other tests come first in the list, so the manager's own begin at the start
    // count.
    EXPECT_EQ(*std::next(Manager()->GetBackgroundGroups().begin(), myBackgroundStart),
              &manager->GetSpringBackground());
    const rpart::Group* kit = manager->GetSummerForeground().GetKitGroup();
    ASSERT_NE(kit, nullptr);

    manager->SetDate(EgDate(1, 6, 22));
    // One day after the summer date leaves 89 of 90 parts of the peak. Spring and autumn are both
    // 93 days away, beyond the 90 days in which a season emits.
    EXPECT_FLOAT_EQ(manager->GetSummerBackground().GetSpawnPerTick(), 0.008f * 89.0f / 90.0f);
    EXPECT_FLOAT_EQ(manager->GetSummerForeground().GetSpawnPerTick(), 0.008f * 89.0f / 90.0f);
    EXPECT_EQ(manager->GetSpringForeground().GetSpawnPerTick(), 0.0f);
    EXPECT_EQ(manager->GetAutumnBackground().GetSpawnPerTick(), 0.0f);

    // A second activation lists each shower twice but initialises nothing again.
    manager->Activate();
    EXPECT_EQ(Background(), 6u);
    // The same kit group pointer shows that Init did not run again and that existing particles
    // were kept.
    EXPECT_EQ(manager->GetSummerForeground().GetKitGroup(), kit);
    const unsigned before = manager->GetSpringBackground().GetTickCount();
    Manager()->Tick();
    EXPECT_EQ(manager->GetSpringBackground().GetTickCount(), before + 2);

    manager->Deactivate();
    // Each shower was listed twice, and one deactivation has to take out both entries.
    EXPECT_EQ(Background(), 0u);
    EXPECT_EQ(Foreground(), 0u);
    // The showers go away with their manager, so this must come after Deactivate, when no list
    // points to them any more.
    manager.reset();
}

TEST_F(ParticleManagerTest, TrailEmitsAlongThePointerPath)
{
    RenaiParticleGroupTrail trail;
    Manager()->AddGroupToForeground(&trail);
    trail.Init(500, nullptr, false, true, 30);

    trail.SourceMove(0.0f, 0.5f);  // only records
    EXPECT_EQ(Count(trail), 0u);
    trail.SourceMove(0.0f, 0.5f);  // no distance
    EXPECT_EQ(Count(trail), 0u);
    trail.SourceMove(1.0f, 0.5f);  // a sweep across the screen
    // The number follows from the distance, 100 particles for a full screen width, and not from
    // the number of calls.
    EXPECT_EQ(Count(trail), 100u);
    const rpart::Group* g = trail.GetKitGroup();
    for (size_t i = 0; i < g->Size(); ++i)
    {
        // Screen height 0.5 is the middle, which maps to y = 0 at any depth.
        EXPECT_NEAR(g->Data()[i].pos.y, 0.0f, 1e-4f);
        EXPECT_NEAR(g->Data()[i].pos.z, ScreenTo3DZ(0.0f), 1e-4f);
    }

    // Vertical distance counts three quarters (the aspect): 0.4 down emits 30.
    trail.SourceMove(1.0f, 0.9f);
    EXPECT_EQ(Count(trail), 130u);

    // Resetting forgets the last point, so the next move only records again and no particles are
    // drawn along the jump.
    trail.SourceReset();
    trail.SourceMove(0.2f, 0.2f);
    EXPECT_EQ(Count(trail), 130u);

    for (int i = 0; i < 30; ++i)
    {
        Manager()->Tick();
    }
    EXPECT_EQ(Count(trail), 0u);
    Manager()->RemoveGroupFromForeground(&trail);
}

TEST_F(ParticleManagerTest, ClearDeletesEveryListedGroupOnceAndReleasesItsHold)
{
    std::vector<std::string> log;
    auto* behind = new ProbeGroup("behind", log);
    auto* twice = new ProbeGroup("twice", log);
    Manager()->AddGroupToBackground(behind);
    Manager()->AddGroupToForeground(twice);
    Manager()->AddGroupToForeground(twice);
    auto* burst = new RenaiParticleGroupOneShot;
    Manager()->AddGroupToForeground(burst);
    // The lifespan of 100 ticks is far from over, so it is Clear that has to end the hold on the
    // engine.
    burst->Init(5, nullptr, false, false, 100, true);
    ASSERT_TRUE(RenaiEngine::GetSingleton()->IsBusy());

    Manager()->Clear();
    EXPECT_TRUE(Manager()->GetBackgroundGroups().empty());
    EXPECT_TRUE(Manager()->GetForegroundGroups().empty());
    EXPECT_EQ(std::count(log.begin(), log.end(), "deleted behind"), 1);
    // Listed twice but deleted once; a second delete would hit freed memory.
    EXPECT_EQ(std::count(log.begin(), log.end(), "deleted twice"), 1);
    EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
    // Clear also took out groups counted at the start, so the start counts go to 0; otherwise the
    // unsigned differences in TearDown could wrap round.
    myBackgroundStart = myForegroundStart = 0;
}

TEST(ParticleManagerTeardown, GroupsOutlivingTheManagerAreDestroyedSafely)
{
    // Runs in a child process, because destroying the singleton here would take it away from the
    // other tests. The shower is deleted after its manager, so its destructor must cope with the
    // manager being gone; a crash there would miss exit code 0.
    EXPECT_EXIT(
        {
            auto* shower = new RenaiParticleGroupShower;
            RenaiParticleManager::GetSingleton()->AddGroupToBackground(shower);
            shower->Init(10, 1.0f, 1.0f, 0.0f, nullptr, false, false, 0);
            RenaiParticleManager::destroy_instance();
            delete shower;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
