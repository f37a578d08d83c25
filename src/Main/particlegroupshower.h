// Petals, leaves or wisps falling from the top edge of the screen between two depths, drifting
// left in a wind that swings between a gentle and a strong pull.
#pragma once

#include <memory>

#include "Main/particlegroupcontinuous.h"
#include "Particles/domain.h"
#include "Particles/rng.h"

class RenaiParticleGroupShower : public RenaiParticleGroupContinuous
{
public:
    RenaiParticleGroupShower();
    ~RenaiParticleGroupShower() override;

    using RenaiParticleGroupContinuous::Init;
    virtual int Init(int maxParticles, float spawnPerTick, float nearDepth, float farDepth,
                     RenaiModel* model, bool lit, bool spin, unsigned long lifespan);
    // Takes ownership of the domain (no copy); null restores the default.
    virtual void SetRotVelocityDomain(rpart::Domain* domain);

    void Tick() override;
    bool Done() override { return false; }

    float GetWind() const { return myWind; }
    float GetWindTarget() const { return myWindTarget; }

    static const float theWindGentle;
    static const float theWindStrong;
    static const float theWindStep;

protected:
    std::unique_ptr<rpart::Domain> myRotVelocityDomain;  // owned, or null
    float myNearDepth = 1.0f;
    float myFarDepth = -1.0f;
    float myWindTarget = theWindStrong;
    float myWind = theWindGentle;

private:
    rpart::Rng myWindRandom;  // the wind's gusts; seeded, so runs replay
};
