#include "Main/particlegrouponeshot.h"

#include "Main/engine.h"

RenaiParticleGroupOneShot::~RenaiParticleGroupOneShot()
{
    // A group deleted before its end (a run's clean-up) must not leave the script held.
    ReleaseEngine();
}

int RenaiParticleGroupOneShot::Init(int maxParticles, RenaiModel* model, bool lit, bool spin,
                                    int lifespan, bool lockEngine)
{
    myLockEngine = lockEngine;
    if (myLockEngine)
    {
        RenaiEngine::GetSingleton()->SetBusy(nullptr);
    }
    return RenaiParticleGroup::Init(maxParticles, model, lit, spin,
                                    lifespan > 0 ? static_cast<unsigned long>(lifespan) : 0);
}

bool RenaiParticleGroupOneShot::Done()
{
    if (myTickCount < myLifespan)
    {
        return false;
    }
    ReleaseEngine();
    return true;
}

void RenaiParticleGroupOneShot::ReleaseEngine()
{
    if (myLockEngine)
    {
        myLockEngine = false;
        if (RenaiEngine* engine = RenaiEngine::GetSingleton())
        {
            engine->UnsetBusy(nullptr);
        }
    }
}
