/*
 * Runs one-shot particle groups in the particle manager's lists and checks that they keep the
 * engine busy while they live. Each test lists its group before Init, then lets it end by
 * lifespan, by reaching its target or by an early delete. A group that ends by itself is deleted
 * by the manager, so its pointer must not be followed afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Main/engine.h"
#include "Main/particlegroupburst.h"
#include "Main/particlegroupburstattract.h"
#include "Main/particlemanager.h"
#include "Main/projection.h"

namespace {

RenaiParticleManager* Manager()
{
    return RenaiParticleManager::GetSingleton();
}

bool Listed(RenaiParticleGroup* group)
{
    const auto& groups = Manager()->GetForegroundGroups();
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Ticks until the group leaves the list (deleted as done); the number of ticks, or -1.
int TicksUntilDeleted(RenaiParticleGroup* group, int limit)
{
    for (int i = 1; i <= limit; ++i)
    {
        Manager()->Tick();
        // The manager may just have deleted the group, so its address is only compared with the
        // entries, never followed.
        if (!Listed(group))
        {
            return i;
        }
    }
    return -1;
}

}  // namespace

TEST(ParticleBurst, EmitsAllAtOnceHoldsTheEngineAndEndsAtItsLifespan)
{
    auto* burst = new RenaiParticleGroupBurst;
    Manager()->AddGroupToForeground(burst);
    ASSERT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
    burst->Init(0.25f, 0.75f, 40, nullptr, false, false, 30, true);
    EXPECT_TRUE(RenaiEngine::GetSingleton()->IsBusy());
    const rpart::Group* kit = burst->GetKitGroup();
    ASSERT_EQ(kit->Size(), 40u);
    // At depth 0 this is (-10.25, -7.6875, -20.5). No tick has run yet, so the distances are those
    // of the emission itself.
    const rpart::Vec3 centre(ScreenTo3DX(0.25f, 0), ScreenTo3DY(0.75f, 0), ScreenTo3DZ(0));
    for (size_t i = 0; i < kit->Size(); ++i)
    {
        const float d = (kit->Data()[i].pos - centre).Length();
        EXPECT_GE(d, 0.01f - 1e-5f);
        EXPECT_LE(d, 0.05f + 1e-5f);
    }
    // This is the first tick; with the 30 counted below, deletion falls on the 31st.
    Manager()->Tick();
    EXPECT_LT(kit->Data()[0].vel.y, 0.0f);  // falling
    // Done on the tick after its 30th: deleted then, and the engine is free again.
    EXPECT_EQ(TicksUntilDeleted(burst, 100), 30);
    EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
}

TEST(ParticleBurst, AttractedSwarmDiesInItsTargetAndFreesTheEngine)
{
    auto* swarm = new RenaiParticleGroupBurstAttract;
    Manager()->AddGroupToForeground(swarm);
    swarm->Init(0.1f, 0.1f, 0.1f, 0.1f, 0.7f, 0.6f, 0.2f, 0.2f, 50, nullptr, false, true, true);
    EXPECT_TRUE(RenaiEngine::GetSingleton()->IsBusy());
    ASSERT_EQ(swarm->GetKitGroup()->Size(), 50u);
    const rpart::Particle& first = swarm->GetKitGroup()->Data()[0];
    EXPECT_EQ(first.rvel.x, 0.0f);
    EXPECT_LE(std::abs(first.rvel.z), 14.0f);
    // The boxes lie more than 20 units apart and the speed is limited to 0.4 per tick.
    const int ticks = TicksUntilDeleted(swarm, 5000);
    // 20 units at 0.4 per tick take 50 ticks. A swarm still listed at the limit gives -1 and fails
    // here too.
    EXPECT_GT(ticks, 50);
    EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
}

TEST(ParticleBurst, AGroupDeletedEarlyReleasesTheEngine)
{
    auto* burst = new RenaiParticleGroupBurst;
    Manager()->AddGroupToBackground(burst);
    burst->Init(0.5f, 0.5f, 5, nullptr, false, false, 100, true);
    EXPECT_TRUE(RenaiEngine::GetSingleton()->IsBusy());
    // Removing does not delete, so it is the group's destructor that has to free the engine.
    Manager()->RemoveGroupFromBackground(burst);
    delete burst;
    EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
}
