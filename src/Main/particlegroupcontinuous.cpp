/*
 * Keeps the emission rate for subclasses, whose own ticks pass it to the kit; this code emits
 * nothing itself.
 */
#include "Main/particlegroupcontinuous.h"

int RenaiParticleGroupContinuous::Init(int maxParticles, float spawnPerTick, RenaiModel* model,
                                       bool lit, bool spin, unsigned long lifespan)
{
    SetSpawnPerTick(spawnPerTick);
    return RenaiParticleGroup::Init(maxParticles, model, lit, spin, lifespan);
}

void RenaiParticleGroupContinuous::SetSpawnPerTick(float spawnPerTick)
{
    mySpawnPerTick = spawnPerTick;
}
