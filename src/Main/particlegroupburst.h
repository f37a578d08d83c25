// A one-shot burst: all particles emitted at once around a screen point, pushed out by a weak
// explosion and falling under gravity until the lifespan ends. No screen of the game creates one.
#pragma once

#include "Main/particlegrouponeshot.h"
#include "Particles/vec3.h"

class RenaiParticleGroupBurst : public RenaiParticleGroupOneShot
{
public:
    using RenaiParticleGroupOneShot::Init;
    // (x, y) screen-relative, at depth 0.
    virtual int Init(float x, float y, int count, RenaiModel* model, bool lit, bool spin,
                     int lifespan, bool lockEngine);
    void Tick() override;

private:
    rpart::Vec3 myCentre;  // model space
};
