/*
 * Exercises the particle kit on the CPU alone, with no drawing. A group takes its particles from
 * Source, which picks positions from a domain, and then changes or removes them through actions
 * such as Move, Gravity and KillOld. Settings such as the velocity apply to particles emitted
 * afterwards, so they come before Source. A context hands out groups by handle and seeds their
 * random numbers. Most expected values are small sums that can be followed by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Particles/context.h"
#include "Particles/domain.h"
#include "Particles/group.h"

using namespace rpart;

namespace {

// Nothing is moved or killed, so the final size is the total emitted, as long as it stays under
// the capacity.
size_t EmitOver(float rate, int steps, size_t capacity = 1000)
{
    Group g(capacity);
    const PointDomain origin({0, 0, 0});
    for (int i = 0; i < steps; ++i)
    {
        g.Source(rate, origin);
    }
    return g.Size();
}

}  // namespace

TEST(ParticleKitSource, FractionalRatesCarryTheirRemainder)
{
    struct Case
    {
        float rate;
        int steps;
        size_t expected;
    };
    // At 0.06 a step, 16 steps add up to 0.96 and emit nothing, while 17 reach 1.02 and emit one.
    // At 0.008 the 125th step is the one that reaches a whole particle, so rounding in the running
    // sum must not delay it. Zero, negative and NaN rates emit nothing.
    const Case cases[] = {
        {0.06f, 100, 6},  {0.06f, 16, 0},     {0.06f, 17, 1}, {0.008f, 125, 1},
        {0.008f, 124, 0}, {0.008f, 1250, 10}, {0.5f, 3, 1},   {2.25f, 4, 9},
        {0.0f, 100, 0},   {-1.0f, 100, 0},    {NAN, 10, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(EmitOver(c.rate, c.steps), c.expected)
            << "rate " << c.rate << " steps " << c.steps;
    }
}

TEST(ParticleKitSource, CapacityCapsEmissionAndFreedRoomIsRefilled)
{
    Group g(10);
    const PointDomain origin({0, 0, 0});
    g.Source(25.0f, origin);
    EXPECT_EQ(g.Size(), 10u);
    g.Source(3.0f, origin);
    EXPECT_EQ(g.Size(), 10u);

    // One move ages the particles to 1, which is old enough for KillOld(1.0f) to empty the group.
    g.Move(false);
    g.KillOld(1.0f);
    ASSERT_EQ(g.Size(), 0u);
    // The carry was dropped while full: a fractional rate starts again from nothing.
    g.Source(0.5f, origin);
    EXPECT_EQ(g.Size(), 0u);
    g.Source(0.5f, origin);
    EXPECT_EQ(g.Size(), 1u);
}

TEST(ParticleKitSource, NewParticlesTakeTheSourceState)
{
    Group g(10);
    // Each setting is a domain of a single point, so the random draw has only one outcome and the
    // checks can ask for exact equality.
    g.SetVelocity(PointDomain({1, 2, 3}));
    g.SetRotVelocity(PointDomain({0, 0, 5}));
    g.SetUp({0, 0, 1});
    g.Source(1.0f, PointDomain({7, 8, 9}));
    ASSERT_EQ(g.Size(), 1u);
    const Particle& p = g.Data()[0];
    EXPECT_EQ(p.pos, Vec3(7, 8, 9));
    EXPECT_EQ(p.vel, Vec3(1, 2, 3));
    EXPECT_EQ(p.rvel, Vec3(0, 0, 5));
    EXPECT_EQ(p.up, Vec3(0, 0, 1));
    EXPECT_EQ(p.age, 0.0f);
}

TEST(ParticleKitActions, KillOldRemovesExactlyTheParticlesOfThatAgeOrMore)
{
    Group g(100);
    const PointDomain origin({0, 0, 0});
    // One particle per step: after 40 moves the ages run from 40 down to 1.
    for (int i = 0; i < 40; ++i)
    {
        g.Source(1.0f, origin);
        g.Move(false);
    }
    ASSERT_EQ(g.Size(), 40u);
    g.KillOld(30.0f);
    // Ages 30 to 40 are 11 particles, which leaves 29 of the 40. Had age 30 itself survived, there
    // would be 30.
    EXPECT_EQ(g.Size(), 29u);
    for (size_t i = 0; i < g.Size(); ++i)
    {
        EXPECT_LT(g.Data()[i].age, 30.0f);
    }
}

TEST(ParticleKitActions, GravityAndMoveFollowABallisticPath)
{
    Group g(1);
    g.SetVelocity(PointDomain({0.5f, 1.0f, 0}));
    g.SetRotVelocity(PointDomain({0, 0, 2}));
    g.Source(1.0f, PointDomain({0, 0, 0}));
    for (int i = 0; i < 4; ++i)
    {
        // Gravity comes before the move, so the first step already rises by only 0.75. In the
        // other order the height would end at 1 + 0.75 + 0.5 + 0.25 = 2.5.
        g.Gravity({0, -0.25f, 0});
        g.Move(true);
    }
    const Particle& p = g.Data()[0];
    // y: 0.75 + 0.5 + 0.25 + 0 = 1.5; x: 4 x 0.5.
    EXPECT_FLOAT_EQ(p.pos.x, 2.0f);
    EXPECT_FLOAT_EQ(p.pos.y, 1.5f);
    EXPECT_FLOAT_EQ(p.vel.y, 0.0f);
    EXPECT_FLOAT_EQ(p.rot.z, 8.0f);
    EXPECT_EQ(p.age, 4.0f);

    // The flag decides whether the move also turns the particles: four moves with it reached 4 x 2
    // = 8, and one without it leaves that alone.
    g.Move(false);
    EXPECT_FLOAT_EQ(g.Data()[0].rot.z, 8.0f);
}

TEST(ParticleKitActions, SinkKillsInsideOrOutside)
{
    auto fill = [](Group& g) {
        for (float y : {-2.0f, -0.5f, 0.0f, 0.5f, 2.0f})
        {
            g.Source(1.0f, PointDomain({0, y, 0}));
        }
    };
    const PlaneDomain above({0, 0, 0}, {0, 1, 0});
    Group outside(10);
    fill(outside);
    // With false, particles that are not within the domain die. A point on the plane counts as
    // within, so y = 0 survives beside 0.5 and 2.
    outside.Sink(false, above);
    EXPECT_EQ(outside.Size(), 3u);
    for (size_t i = 0; i < outside.Size(); ++i)
    {
        EXPECT_GE(outside.Data()[i].pos.y, 0.0f);
    }

    Group inside(10);
    fill(inside);
    // The corners are given high first, and the box must still hold -0.5, 0 and 0.5. Those three
    // die and the two at -2 and 2 remain.
    inside.Sink(true, BoxDomain({1, 1, 1}, {-1, -1, -1}));
    EXPECT_EQ(inside.Size(), 2u);
}

TEST(ParticleKitActions, SpeedLimitClampsBothWaysAndLeavesRestingParticles)
{
    Group g(3);
    for (const Vec3& v : {Vec3(3, 4, 0), Vec3(0, 0.01f, 0), Vec3(0, 0, 0)})
    {
        g.SetVelocity(PointDomain(v));
        g.Source(1.0f, PointDomain({0, 0, 0}));
    }
    // The first velocity has length 5 and is scaled to 1, so x becomes 3 / 5 = 0.6. The second is
    // raised from 0.01 to 0.1. The third has no direction to scale along and stays at zero.
    g.SpeedLimit(0.1f, 1.0f);
    EXPECT_FLOAT_EQ(g.Data()[0].vel.Length(), 1.0f);
    EXPECT_FLOAT_EQ(g.Data()[0].vel.x, 0.6f);
    EXPECT_FLOAT_EQ(g.Data()[1].vel.Length(), 0.1f);
    EXPECT_EQ(g.Data()[2].vel, Vec3(0, 0, 0));
}

TEST(ParticleKitActions, ExplosionPushesOutOrbitPullsInTargetColorBlends)
{
    Group g(1);
    g.Source(1.0f, PointDomain({1, 0, 0}));
    g.Explosion({0, 0, 0}, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_GT(g.Data()[0].vel.x, 0.0f);

    Group h(2);
    h.Source(1.0f, PointDomain({0, 2, 0}));
    h.Source(1.0f, PointDomain({0, 20, 0}));
    // With a maximum radius of 10, the particle at distance 2 is pulled down towards the centre
    // and the one at 20 is left alone.
    h.OrbitPoint({0, 0, 0}, 0.4f, 0.001f, 10.0f);
    EXPECT_LT(h.Data()[0].vel.y, 0.0f);
    EXPECT_EQ(h.Data()[1].vel.y, 0.0f);  // beyond the maximum radius

    // Goes half of the way from the starting 1 to the target: red 1 to 0.5, alpha 1 + (0.2 - 1) *
    // 0.5 = 0.6.
    h.TargetColor(0, 0, 0, 0.2f, 0.5f);
    EXPECT_FLOAT_EQ(h.Data()[0].r, 0.5f);
    EXPECT_FLOAT_EQ(h.Data()[0].a, 0.6f);
}

TEST(ParticleKitDomains, GeneratedPointsLieWithin)
{
    UnionDomain strip;
    strip.Add(TriangleDomain({0, 0, 0}, {3, 0, 0}, {0, 0, 1}));
    strip.Add(TriangleDomain({0, 0, 1}, {3, 0, 1}, {0, 0, 0}));
    struct Case
    {
        std::string name;
        std::function<std::unique_ptr<Domain>()> make;
    };
    const Case cases[] = {
        {"point", [] { return std::make_unique<PointDomain>(Vec3(1, 2, 3)); }},
        {"sphere", [] { return std::make_unique<SphereDomain>(Vec3(1, 0, 0), 8.0f, 1.6f); }},
        {"ball", [] { return std::make_unique<SphereDomain>(Vec3(0, 0.04f, 0), 0.08f); }},
        {"line", [] { return std::make_unique<LineDomain>(Vec3(-1, 0, -20), Vec3(2, 1, -20)); }},
        {"box", [] { return std::make_unique<BoxDomain>(Vec3(1, 1, 1), Vec3(-1, 0, 2)); }},
        {"triangle",
         [] {
             return std::make_unique<TriangleDomain>(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0));
         }},
        {"rectangle",
         [] {
             return std::make_unique<RectangleDomain>(Vec3(-20, 15, -20), Vec3(41, 0, 0),
                                                      Vec3(0, -3, 0));
         }},
        {"union", [&] { return strip.Clone(); }},
    };
    // The fixed seed makes a failing sample come up again at the same index.
    Rng rng(42);
    for (const auto& c : cases)
    {
        const auto d = c.make();
        for (int i = 0; i < 1000; ++i)
        {
            const Vec3 p = d->Generate(rng);
            // Points on a line or a triangle are rounded as they are generated, so Within has to
            // allow a little slack for them.
            ASSERT_TRUE(d->Within(p))
                << c.name << " sample " << i << " (" << p.x << ", " << p.y << ", " << p.z << ")";
        }
    }
}

TEST(ParticleKitDomains, WithinRejectsPointsOutside)
{
    // The shell lies between radius 1.6 and 8, so distance 1 is too near and distance 9 too far.
    EXPECT_FALSE(SphereDomain({0, 0, 0}, 8.0f, 1.6f).Within({1, 0, 0}));  // in the hollow
    EXPECT_FALSE(SphereDomain({0, 0, 0}, 8.0f, 1.6f).Within({9, 0, 0}));
    EXPECT_FALSE(LineDomain({0, 0, 0}, {1, 0, 0}).Within({0.5f, 0.1f, 0}));
    EXPECT_FALSE(LineDomain({0, 0, 0}, {1, 0, 0}).Within({1.5f, 0, 0}));
    // Each coordinate fits by itself, but 0.8 + 0.8 is more than 1, which puts the point past the
    // slanted edge.
    EXPECT_FALSE(TriangleDomain({0, 0, 0}, {1, 0, 0}, {0, 1, 0}).Within({0.8f, 0.8f, 0}));
    EXPECT_FALSE(TriangleDomain({0, 0, 0}, {1, 0, 0}, {0, 1, 0}).Within({0.1f, 0.1f, 0.5f}));
    EXPECT_FALSE(RectangleDomain({0, 0, 0}, {1, 0, 0}, {0, 1, 0}).Within({1.2f, 0.5f, 0}));
    EXPECT_FALSE(BoxDomain({0, 0, 0}, {1, 1, 1}).Within({0.5f, 1.5f, 0.5f}));
    EXPECT_FALSE(UnionDomain().Within({0, 0, 0}));
}

TEST(ParticleKitDomains, UnionSamplesInProportionToSize)
{
    // A triangle three times the area of the other gets about three quarters of the points.
    UnionDomain u;
    u.Add(TriangleDomain({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    u.Add(TriangleDomain({10, 0, 0}, {13, 0, 0}, {10, 1, 0}));
    Rng rng(7);
    int big = 0;
    for (int i = 0; i < 4000; ++i)
    {
        big += u.Generate(rng).x >= 10.0f ? 1 : 0;
    }
    // The areas are 0.5 and 1.5, so about 3000 of the 4000 points should fall at x of 10 or more.
    // The tolerance allows 120 either way.
    EXPECT_NEAR(big / 4000.0, 0.75, 0.03);
}

TEST(ParticleKitDomains, CloneIsIndependentOfItsSource)
{
    auto u = std::make_unique<UnionDomain>();
    u->Add(PointDomain({1, 1, 1}));
    const auto copy = u->Clone();
    // The source gains a second point and is then destroyed. A copy that shared its parts would
    // give (5, 5, 5) at times or read freed memory.
    u->Add(PointDomain({5, 5, 5}));
    u.reset();
    Rng rng(3);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(copy->Generate(rng), Vec3(1, 1, 1));
    }
}

TEST(ParticleKitContext, GroupsAreIndependentAndSeededReproducibly)
{
    Context a(5), b(5);
    const int ha = a.GenGroup(100), hb = b.GenGroup(100);
    const int second = a.GenGroup(3);
    EXPECT_NE(ha, second);
    EXPECT_EQ(a.GroupCount(), 2u);
    const SphereDomain ball({0, 0, 0}, 1.0f);
    a.Get(ha)->Source(50.0f, ball);
    b.Get(hb)->Source(50.0f, ball);
    for (size_t i = 0; i < 50; ++i)
    {
        // Equal seeds must give equal positions, although the first context has made a second
        // group in the meantime.
        EXPECT_EQ(a.Get(ha)->Data()[i].pos, b.Get(hb)->Data()[i].pos);
    }
    EXPECT_EQ(a.Get(second)->Size(), 0u);
    a.DeleteGroup(ha);
    EXPECT_EQ(a.Get(ha), nullptr);
    EXPECT_EQ(a.GroupCount(), 1u);
    // A deleted group's handle is not given out again, so an old handle finds null instead of some
    // newer group.
    EXPECT_EQ(a.GenGroup(1), second + 1);
}
