/*
 * Ends a group by tick count and ties a busy hold to that span.
 */
#include "Main/particlegrouponeshot.h"

int RenaiParticleGroupOneShot::Init(int maxParticles, RenaiModel* model, bool lit, bool spin,
                                    int lifespan, bool lockEngine)
{
    if (lockEngine)
        myBusy.Hold();
    // A negative lifespan becomes 0; the cast alone would turn it into a huge tick count.
    return RenaiParticleGroup::Init(maxParticles, model, lit, spin,
                                    lifespan > 0 ? static_cast<unsigned long>(lifespan) : 0);
}

bool RenaiParticleGroupOneShot::Done()
{
    if (myTickCount < myLifespan)
    {
        return false;
    }
    myBusy.Release();
    return true;
}
