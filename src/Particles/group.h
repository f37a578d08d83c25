// A particle group of the kit: fixed capacity, a source state for new particles and the actions
// that change every particle. Time step 1, so ages count calls of Move (ticks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Particles/domain.h"
#include "Particles/rng.h"
#include "Particles/vec3.h"

namespace rpart {

struct Particle
{
    Vec3 pos;
    Vec3 vel;
    Vec3 rvel;  // rotational velocity: axis times degrees per tick
    Vec3 rot;   // accumulated rotation (advanced by Move with rotations)
    Vec3 up;
    float age = 0.0f;
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

class Group
{
public:
    explicit Group(size_t capacity, uint32_t seed = 1);
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    // Source state, copied into every particle emitted from now on.
    void SetVelocity(const Domain& d) { myVelocity = d.Clone(); }
    void SetRotVelocity(const Domain& d) { myRotVelocity = d.Clone(); }
    void SetUp(const Vec3& up) { myUp = up; }

    // Emits rate particles per call; the fraction is carried to the next call. Nothing is
    // emitted beyond the capacity (and the carry is dropped while full).
    void Source(float rate, const Domain& positions);
    void Gravity(const Vec3& acceleration);
    void Move(bool rotations);
    void KillOld(float ageLimit);
    void Sink(bool killInside, const Domain& d);
    void SpeedLimit(float minSpeed, float maxSpeed);
    // Radial push from a shock wave of the given radius: each particle gains, away from the
    // centre, magnitude * exp(-(dist - radius)^2 / (2 stdev^2)) / (dist^2 + epsilon).
    void Explosion(const Vec3& centre, float radius, float magnitude, float stdev, float epsilon);
    // Colours move toward the target by rate times the remaining difference.
    void TargetColor(float r, float g, float b, float a, float rate);
    // Pull toward the centre of magnitude / (dist^2 + epsilon) for particles within maxRadius.
    void OrbitPoint(const Vec3& centre, float magnitude, float epsilon, float maxRadius);

    size_t Size() const { return myParticles.size(); }
    size_t Capacity() const { return myCapacity; }
    const Particle* Data() const { return myParticles.data(); }

private:
    template <typename Pred>
    void RemoveIf(Pred pred);

    size_t myCapacity;
    std::vector<Particle> myParticles;
    Rng myRng;
    double myCarry = 0.0;
    std::unique_ptr<Domain> myVelocity;
    std::unique_ptr<Domain> myRotVelocity;
    Vec3 myUp{0.0f, 1.0f, 0.0f};
};

}  // namespace rpart
