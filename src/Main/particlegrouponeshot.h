// A group that ends by itself once its tick count reaches its lifespan; it may hold the story
// engine busy for its whole life. The particle manager deletes it when done.
#pragma once

#include "Main/particlegroup.h"

class RenaiParticleGroupOneShot : public RenaiParticleGroup
{
public:
    ~RenaiParticleGroupOneShot() override;

    using RenaiParticleGroup::Init;
    virtual int Init(int maxParticles, RenaiModel* model, bool lit, bool spin, int lifespan,
                     bool lockEngine);
    bool Done() override;

protected:
    // Lowers the engine's busy counter if this group raised it (once).
    void ReleaseEngine();

    bool myLockEngine = false;
};
