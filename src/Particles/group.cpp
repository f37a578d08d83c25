/*
 * Keeps a bounded array of particles and applies one action to it per call. Source appends
 * particles, KillOld and Sink remove them, and Gravity, SpeedLimit, Explosion and OrbitPoint
 * change only velocities, which reach the positions at the next Move. Source draws from the
 * group's own generator, so the order of calls decides which particles a seed gives.
 */
#include "Particles/group.h"

#include <algorithm>
#include <cmath>

namespace rpart {

namespace {

// Rates arrive as floats (0.06f is slightly below 0.06): a tiny slack keeps the carried sum from
// missing a whole particle by a rounding error.
constexpr double theCarrySlack = 1e-5;

}  // namespace

Group::Group(size_t capacity, uint32_t seed)
    : myCapacity(capacity),
      myRng(seed),
      myVelocity(std::make_unique<PointDomain>(Vec3{})),
      myRotVelocity(std::make_unique<PointDomain>(Vec3{}))
{
    // Source stops at the capacity, so this one allocation serves every later push_back.
    myParticles.reserve(capacity);
}

template <typename Pred>
void Group::RemoveIf(Pred pred)
{
    // remove_if moves the survivors forward in their old order; erase then drops the leftover
    // tail.
    myParticles.erase(std::remove_if(myParticles.begin(), myParticles.end(), pred),
                      myParticles.end());
}

void Group::Source(float rate, const Domain& positions)
{
    // Written as a negation so that NaN, which fails every comparison, is turned away too.
    if (!(rate > 0.0f) || !std::isfinite(rate))
    {
        return;
    }
    const double total = myCarry + static_cast<double>(rate);
    const double whole = std::floor(total + theCarrySlack);
    // At a rate of 0.4 the totals run 0.4, 0.8, 1.2: the third call emits one and carries 0.2.
    // When the slack rounds a total up, the difference is slightly negative, hence the clamp.
    myCarry = std::max(0.0, total - whole);
    const size_t room = myCapacity - myParticles.size();
    // Compared as doubles first, since casting a value too large for size_t is undefined.
    size_t count = whole >= static_cast<double>(room) ? room : static_cast<size_t>(whole);
    if (whole > static_cast<double>(room))
    {
        myCarry = 0.0;
    }
    for (; count > 0; --count)
    {
        Particle p;
        p.pos = positions.Generate(myRng);
        p.vel = myVelocity->Generate(myRng);
        p.rvel = myRotVelocity->Generate(myRng);
        p.up = myUp;
        myParticles.push_back(p);
    }
}

void Group::Gravity(const Vec3& acceleration)
{
    for (auto& p : myParticles)
    {
        p.vel += acceleration;
    }
}

void Group::Move(bool rotations)
{
    for (auto& p : myParticles)
    {
        p.pos += p.vel;
        if (rotations)
        {
            p.rot += p.rvel;
        }
        p.age += 1.0f;
    }
}

void Group::KillOld(float ageLimit)
{
    RemoveIf([ageLimit](const Particle& p) { return p.age >= ageLimit; });
}

void Group::Sink(bool killInside, const Domain& d)
{
    RemoveIf([&](const Particle& p) { return d.Within(p.pos) == killInside; });
}

void Group::SpeedLimit(float minSpeed, float maxSpeed)
{
    for (auto& p : myParticles)
    {
        const float speed = p.vel.Length();
        if (speed > maxSpeed)
        {
            p.vel = p.vel * (maxSpeed / speed);
        }
        else if (speed < minSpeed && speed > 0.0f)
        {
            p.vel = p.vel * (minSpeed / speed);
        }
    }
}

void Group::Explosion(const Vec3& centre, float radius, float magnitude, float stdev, float epsilon)
{
    const float twoVariance = 2.0f * stdev * stdev;
    for (auto& p : myParticles)
    {
        const Vec3 dir = p.pos - centre;
        const float dist = dir.Length();
        // At the centre there is no direction to push in, and a zero deviation would divide by
        // zero.
        if (dist <= 0.0f || twoVariance <= 0.0f)
        {
            continue;
        }
        const float wave = (dist - radius) * (dist - radius);
        const float push = magnitude * std::exp(-wave / twoVariance) / (dist * dist + epsilon);
        p.vel += dir * (push / dist);
    }
}

void Group::TargetColor(float r, float g, float b, float a, float rate)
{
    for (auto& p : myParticles)
    {
        p.r += (r - p.r) * rate;
        p.g += (g - p.g) * rate;
        p.b += (b - p.b) * rate;
        p.a += (a - p.a) * rate;
    }
}

void Group::OrbitPoint(const Vec3& centre, float magnitude, float epsilon, float maxRadius)
{
    for (auto& p : myParticles)
    {
        const Vec3 dir = centre - p.pos;
        const float dist = dir.Length();
        if (dist <= 0.0f || dist > maxRadius)
        {
            continue;
        }
        // The extra factor dist turns dir into a unit vector.
        p.vel += dir * (magnitude / ((dist * dist + epsilon) * dist));
    }
}

}  // namespace rpart
