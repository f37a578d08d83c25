/*
 * Checks the particle trail that a widget mover leaves behind its window. A mover with particles
 * turned on puts a trail group into the foreground list; the group emits from the window's area on
 * each tick until the mover ends or is removed, then stays listed until its last particle is gone
 * and the manager deletes it. Movers and particles have separate singleton managers, which the
 * tests tick together while a mover runs and apart once only the particles matter. A trail pointer
 * may be followed only while the group is still listed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Main/config.h"
#include "Main/particlegroupwidgetmove.h"
#include "Main/particlemanager.h"
#include "Main/projection.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmoverwindow.h"
#include "toolkitfixture.h"

namespace {

class WidgetMoveTrailTest : public NullToolkitTest
{
protected:
    void SetUp() override
    {
        // The toolkit has to be up before the loop. The cap of 100 ticks keeps a group that never
        // finishes from hanging the test.
        NullToolkitTest::SetUp();
        // Trails of finished movers left by other tests die out first.
        for (int i = 0; i < 100 && !Particles()->GetForegroundGroups().empty(); ++i)
        {
            Particles()->Tick();
        }
    }

    void TearDown() override
    {
        // Movers hold pointers to the fixture's windows, so they are dropped before the toolkit is
        // taken down.
        RenaiWidgetMoverManager::GetSingleton()->Clear();
        NullToolkitTest::TearDown();
    }

    static RenaiParticleManager* Particles() { return RenaiParticleManager::GetSingleton(); }

    // The trail group the mover added last to the foreground list.
    static RenaiParticleGroupWidgetMove* LastTrail()
    {
        // Gives null both for an empty list and for a last group of another type, so the callers'
        // ASSERT_NE catches either case.
        const auto& groups = Particles()->GetForegroundGroups();
        return groups.empty() ? nullptr
                              : dynamic_cast<RenaiParticleGroupWidgetMove*>(groups.back());
    }

    static bool Listed(RenaiParticleGroup* group)
    {
        const auto& groups = Particles()->GetForegroundGroups();
        return std::find(groups.begin(), groups.end(), group) != groups.end();
    }

    static void TickBoth()
    {
        // Movers go first: a trail that a mover lists in this round then gets its first particle
        // tick in the same round, which is why one call is enough for a trail to hold particles.
        RenaiWidgetMoverManager::GetSingleton()->Tick();
        Particles()->Tick();
    }
};

}  // namespace

TEST_F(WidgetMoveTrailTest, TrailEmitsFromTheWindowAndDiesOutAfterAnEarlyRemoval)
{
    // The root fills the configured screen, so the window's screen fractions are its own.
    RenaiConfig* config = RenaiConfig::GetSingleton();
    myRoot->setArea(CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0),
                                 CEGUI::UDim(0, config->GetInt("ScreenWidth")),
                                 CEGUI::UDim(0, config->GetInt("ScreenHeight"))));
    CEGUI::Window* w = Create("DefaultWindow", "slider");
    // Edges left, top, right, bottom: 0.3 x 0.5 of the screen at (0.2, 0.4).
    w->setArea(CEGUI::URect(CEGUI::UDim(0.2f, 0), CEGUI::UDim(0.4f, 0), CEGUI::UDim(0.5f, 0),
                            CEGUI::UDim(0.9f, 0)));

    // The target differs from the start only in y, 0.40 to 0.45 over 400 ticks. Even at a constant
    // speed ten ticks would cover 0.00125 of the screen, about 0.04 units at depth 0, well inside
    // the 0.2 slack used below.
    auto* mover = new RenaiWidgetMoverLinear(w, 0.2f, 0.45f, 400, 0, false, true, nullptr, false);
    mover->SetSpawnPerTick(2.0f);
    RenaiWidgetMoverManager::GetSingleton()->Add(mover, w, true);
    TickBoth();
    RenaiParticleGroupWidgetMove* trail = LastTrail();
    ASSERT_NE(trail, nullptr);
    EXPECT_FALSE(trail->IsStopped());
    EXPECT_EQ(trail->GetKitGroup()->Capacity(), 500u);
    for (int i = 0; i < 9; ++i)
    {
        TickBoth();
    }
    // Two per tick from the first step on.
    const rpart::Group* kit = trail->GetKitGroup();
    ASSERT_EQ(kit->Size(), 20u);
    // The window barely moved (eased start): fresh particles come from its area at depth 0.
    for (size_t i = 0; i < kit->Size(); ++i)
    {
        const rpart::Particle& p = kit->Data()[i];
        // An age of 1 marks the particles emitted in the last round; older ones have drifted away
        // from the window and prove nothing about its area.
        if (p.age == 1.0f)
        {
            EXPECT_GE(p.pos.x, ScreenTo3DX(0.2f, 0.0f) - 0.2f);
            EXPECT_LE(p.pos.x, ScreenTo3DX(0.5f, 0.0f) + 0.2f);
            // Screen y grows downwards and 3D y upwards, so the window's top edge gives the upper
            // bound: about 3.08 for 0.4 and -12.3 for 0.9.
            EXPECT_LE(p.pos.y, ScreenTo3DY(0.4f, 0.0f) + 0.2f);
            EXPECT_GE(p.pos.y, ScreenTo3DY(0.9f, 0.0f) - 0.2f);
            EXPECT_NEAR(p.pos.z, ScreenTo3DZ(0.0f), 0.2f);
        }
    }

    // Removed long before its end: emission stops at once, the particles live out their 50 ticks.
    RenaiWidgetMoverManager::GetSingleton()->RemoveByTag(w);
    EXPECT_TRUE(trail->IsStopped());
    // Kept by value, because the kit group cannot be asked any more once the trail has been
    // deleted.
    const size_t left = kit->Size();
    int ticks = 0;
    while (Listed(trail) && ticks < 200)
    {
        Particles()->Tick();
        ++ticks;
        // The tick just done may have deleted the trail, so it is looked up again before its
        // particles are counted.
        if (Listed(trail))
        {
            ASSERT_LE(trail->GetKitGroup()->Size(), left);
        }
    }
    EXPECT_FALSE(Listed(trail));
    // The youngest particle was 0 ticks old at removal: it ages out after 50 more, and the group
    // is deleted on the tick after.
    EXPECT_EQ(ticks, 51);
}

TEST_F(WidgetMoveTrailTest, FinishedMoverStopsItsTrailAndAMoverWithoutParticlesHasNone)
{
    CEGUI::Window* w = Create("DefaultWindow", "short");
    w->setArea(CEGUI::URect(CEGUI::UDim(0.1f, 0), CEGUI::UDim(0.1f, 0), CEGUI::UDim(0.1f, 0),
                            CEGUI::UDim(0.1f, 0)));
    const size_t before = Particles()->GetForegroundGroups().size();
    RenaiWidgetMoverManager::GetSingleton()->Add(
        new RenaiWidgetMoverLinear(w, 0.5f, 0.5f, 5, 0, false, true, nullptr, true), w, true);
    TickBoth();
    RenaiParticleGroupWidgetMove* trail = LastTrail();
    ASSERT_NE(trail, nullptr);
    // Eleven rounds in all outlast the mover's 5 ticks, while its particles still live and keep
    // the trail listed, so IsStopped can be asked.
    for (int i = 0; i < 10; ++i)
    {
        TickBoth();
    }
    EXPECT_TRUE(trail->IsStopped());
    // 60 ticks leave room for the particles' 50 and for the deleting tick after them.
    for (int i = 0; i < 60 && Listed(trail); ++i)
    {
        Particles()->Tick();
    }
    EXPECT_FALSE(Listed(trail));

    RenaiWidgetMoverManager::GetSingleton()->Add(
        new RenaiWidgetMoverLinear(w, 0.1f, 0.1f, 5, 0, false, false, nullptr, false), w, true);
    TickBoth();
    // The first trail is gone by now, so a count equal to the start means that the second mover
    // listed no group.
    EXPECT_EQ(Particles()->GetForegroundGroups().size(), before);
}

TEST_F(WidgetMoveTrailTest, MoverVelocityDomainReachesItsTrail)
{
    CEGUI::Window* w = Create("DefaultWindow", "tossed");
    w->setArea(CEGUI::URect(CEGUI::UDim(0.1f, 0), CEGUI::UDim(0.1f, 0), CEGUI::UDim(0.1f, 0),
                            CEGUI::UDim(0.1f, 0)));
    auto* mover = new RenaiWidgetMoverLinear(w, 0.5f, 0.5f, 20, 0, false, true, nullptr, false);
    mover->SetSpawnPerTick(1.0f);
    mover->SetVelocityDomain(rpart::PointDomain({0.5f, 0, 0}));
    RenaiWidgetMoverManager::GetSingleton()->Add(mover, w, true);
    TickBoth();
    RenaiParticleGroupWidgetMove* trail = LastTrail();
    ASSERT_NE(trail, nullptr);
    ASSERT_EQ(trail->GetKitGroup()->Size(), 1u);
    // Only x is compared, since gravity changes y within the same tick.
    EXPECT_FLOAT_EQ(trail->GetKitGroup()->Data()[0].vel.x, 0.5f);
}

TEST_F(WidgetMoveTrailTest, VelocityDomainIsCopied)
{
    RenaiParticleGroupWidgetMove group;
    // The group must be listed before Init. It lives on the stack, so it is ticked directly and
    // taken off the list at the end; the manager would otherwise try to delete it once it was
    // done.
    Particles()->AddGroupToBackground(&group);
    CEGUI::Window* w = Create("DefaultWindow", "still");
    w->setArea(CEGUI::URect(CEGUI::UDim(0.1f, 0), CEGUI::UDim(0.1f, 0), CEGUI::UDim(0.1f, 0),
                            CEGUI::UDim(0.1f, 0)));
    RenaiWidgetMoverLinear mover(w, 0.1f, 0.1f, 5, 0, false, false, nullptr, false);
    group.Init(10, 1.0f, 1.0f, -1.0f, &mover, nullptr, false, true, 0);
    {
        // The domain is destroyed with this inner block, so the tick below can only use a copy
        // kept by the group.
        const rpart::PointDomain up({0, 1, 0});
        group.SetVelocityDomain(up);
    }
    group.Tick();
    ASSERT_EQ(group.GetKitGroup()->Size(), 1u);
    // Emitted with (0, 1, 0), then gravity before the move.
    EXPECT_FLOAT_EQ(group.GetKitGroup()->Data()[0].vel.y, 1.0f + RenaiParticleGroup::theGravity);
    group.Stop();
    // Stopping alone does not finish a group: its one particle is still alive.
    EXPECT_FALSE(group.Done());
    Particles()->RemoveGroupFromBackground(&group);
}
