/*
 * Drops particles from the top of the screen and lets a changing wind carry them. Each tick first
 * moves the wind a small step toward its target, then sets the start values for new particles,
 * emits them, removes those below the floor and moves the rest. The spawn rate comes from the
 * continuous base, and the two depths given to Init bound where particles start.
 */
#include "Main/particlegroupshower.h"

#include "Main/projection.h"

const float RenaiParticleGroupShower::theWindGentle = -0.0008f;
const float RenaiParticleGroupShower::theWindStrong = -0.01f;
const float RenaiParticleGroupShower::theWindStep = 1.6e-5f;

RenaiParticleGroupShower::RenaiParticleGroupShower() : myWindRandom(150)
{}

RenaiParticleGroupShower::~RenaiParticleGroupShower() = default;

int RenaiParticleGroupShower::Init(int maxParticles, float spawnPerTick, float nearDepth,
                                   float farDepth, RenaiModel* model, bool lit, bool spin,
                                   unsigned long lifespan)
{
    myNearDepth = nearDepth;
    myFarDepth = farDepth;
    return RenaiParticleGroupContinuous::Init(maxParticles, spawnPerTick, model, lit, spin,
                                              lifespan);
}

void RenaiParticleGroupShower::SetRotVelocityDomain(rpart::Domain* domain)
{
    // The domain held before is deleted here, so callers must not keep using it.
    myRotVelocityDomain.reset(domain);
}

void RenaiParticleGroupShower::Tick()
{
    RenaiParticleGroupContinuous::Tick();

    // The target flips about once in 150 ticks on average, even while there is no kit group.
    if (myWindRandom.Next() % 150 == 0)
    {
        myWindTarget = myWindTarget == theWindGentle ? theWindStrong : theWindGentle;
    }
    if (myWind != myWindTarget)
    {
        // A full swing covers 0.0092 in steps of 0.000016, so it takes about 575 ticks.
        myWind += myWindTarget > myWind ? theWindStep : -theWindStep;
    }

    rpart::Group* group = GetKitGroup();
    if (group == nullptr)
    {
        return;
    }
    group->SetVelocity(rpart::SphereDomain({0, 0, 0}, 0.002f, 0.0f));
    if (myRotVelocityDomain)
    {
        group->SetRotVelocity(*myRotVelocityDomain);
    }
    else
    {
        group->SetRotVelocity(rpart::SphereDomain({0, 0, 0}, 8.0f, 1.6f));
    }
    group->SetUp({0, 1, 0});

    // Two triangles along the top edge between the depths, reaching half a screen beyond the
    // right edge for the leftward wind.
    auto top = [](float x, float d) {
        return rpart::Vec3(ScreenTo3DX(x, d), ScreenTo3DY(0.0f, d), ScreenTo3DZ(d));
    };
    const float n = myNearDepth;
    const float f = myFarDepth;
    rpart::UnionDomain source;
    source.Add(rpart::TriangleDomain(top(0.0f, f), top(1.5f, f), top(0.0f, n)));
    source.Add(rpart::TriangleDomain(top(0.0f, n), top(1.5f, n), top(0.0f, f)));
    group->Source(mySpawnPerTick, source);

    // Below the bottom edge of the screen at the far depth.
    const rpart::Vec3 floor(ScreenTo3DX(0.0f, -1.0f), ScreenTo3DY(1.0f, -1.0f), ScreenTo3DZ(-1.0f));
    // The plane's normal points up, so false removes what is below it.
    group->Sink(false, rpart::PlaneDomain(floor, {0, 1, 0}));
    group->Gravity({myWind, theGravity, 0});
    group->Move(true);
    group->SpeedLimit(0.0f, 0.08f);
}
