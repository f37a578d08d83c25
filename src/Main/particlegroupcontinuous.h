// A group that emits a steady (possibly fractional) number of particles per tick; never done by
// itself, so its owner removes and deletes it.
#pragma once

#include "Main/particlegroup.h"

class RenaiParticleGroupContinuous : public RenaiParticleGroup
{
public:
    using RenaiParticleGroup::Init;
    virtual int Init(int maxParticles, float spawnPerTick, RenaiModel* model, bool lit, bool spin,
                     unsigned long lifespan);
    virtual void SetSpawnPerTick(float spawnPerTick);
    float GetSpawnPerTick() const { return mySpawnPerTick; }
    bool Done() override { return false; }

protected:
    float mySpawnPerTick = 0.0f;
};
