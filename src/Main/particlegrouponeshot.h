// A group that ends by itself once its tick count reaches its lifespan; it may hold the story
// engine busy for its whole life. The particle manager deletes it when done.
#pragma once

#include "Main/busyhold.h"
#include "Main/particlegroup.h"

class RenaiParticleGroupOneShot : public RenaiParticleGroup
{
public:
    ~RenaiParticleGroupOneShot() override = default;

    using RenaiParticleGroup::Init;
    virtual int Init(int maxParticles, RenaiModel* model, bool lit, bool spin, int lifespan,
                     bool lockEngine);
    bool Done() override;

protected:
    // Held from Init until the lifespan is reached; a group deleted early (a run's clean-up)
    // releases it too.
    RenaiBusyHold myBusy;
};
