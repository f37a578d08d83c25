/*
 * Fires a burst in two stages: Init fixes the centre and emits every particle at once, then each
 * tick pushes them outward, pulls them down and shifts them toward black until the one-shot
 * lifespan ends.
 */
#include "Main/particlegroupburst.h"

#include "Main/projection.h"

int RenaiParticleGroupBurst::Init(float x, float y, int count, RenaiModel* model, bool lit,
                                  bool spin, int lifespan, bool lockEngine)
{
    myCentre = {ScreenTo3DX(x, 0.0f), ScreenTo3DY(y, 0.0f), ScreenTo3DZ(0.0f)};
    const int result =
        RenaiParticleGroupOneShot::Init(count, model, lit, spin, lifespan, lockEngine);
    if (rpart::Group* group = GetKitGroup())
    {
        // The particles start at rest, so their outward motion comes from the explosion in Tick
        // alone.
        group->SetVelocity(rpart::PointDomain({0, 0, 0}));
        group->Source(static_cast<float>(count), rpart::SphereDomain(myCentre, 0.05f, 0.01f));
    }
    return result;
}

void RenaiParticleGroupBurst::Tick()
{
    if (rpart::Group* group = GetKitGroup())
    {
        group->Explosion(myCentre, 0.0f, 1e-7f, 0.05f, 0.001f);
        group->Gravity({0, theGravity, 0});
        group->TargetColor(0, 0, 0, 0.2f, 0.5f);
        group->Move(false);
    }
    RenaiParticleGroupOneShot::Tick();
}
