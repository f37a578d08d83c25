/*
 * Emits a swarm once from a source box and draws it into a target box. Init converts both boxes to
 * model space and emits; each tick pulls the particles toward the target's centre and removes
 * those that have arrived. The end depends on the particle count, not on time.
 */
#include "Main/particlegroupburstattract.h"

#include "Main/projection.h"

namespace {

// The screen box (x, y, w, h) as a model-space box from depth -0.1 to 0.1.
void BoxCorners(float x, float y, float w, float h, rpart::Vec3& a, rpart::Vec3& b)
{
    a = {ScreenTo3DX(x, -0.1f), ScreenTo3DY(y, -0.1f), ScreenTo3DZ(-0.1f)};
    b = {ScreenTo3DX(x + w, 0.1f), ScreenTo3DY(y + h, 0.1f), ScreenTo3DZ(0.1f)};
}

}  // namespace

int RenaiParticleGroupBurstAttract::Init(float x, float y, float w, float h, float tx, float ty,
                                         float tw, float th, int count, RenaiModel* model, bool lit,
                                         bool spin, bool lockEngine)
{
    rpart::Vec3 source0, source1;
    BoxCorners(x, y, w, h, source0, source1);
    BoxCorners(tx, ty, tw, th, myTargetCorner0, myTargetCorner1);
    myTargetCentre = {ScreenTo3DX(tx + tw / 2, 0.0f), ScreenTo3DY(ty + th / 2, 0.0f),
                      ScreenTo3DZ(0.0f)};
    // Lifespan 0 keeps particles from ageing out on the way. It is also why Done is overridden:
    // the base's tick comparison, 0 < 0, would end the group at once.
    const int result = RenaiParticleGroupOneShot::Init(count, model, lit, spin, 0, lockEngine);
    if (result == 0)
    {
        rpart::Group* group = GetKitGroup();
        group->SetVelocity(rpart::SphereDomain({0, 0, 0}, 0.04f, 0.0f));
        group->SetRotVelocity(rpart::LineDomain({0, 0, -14}, {0, 0, 14}));
        group->Source(static_cast<float>(count), rpart::BoxDomain(source0, source1));
    }
    return result;
}

void RenaiParticleGroupBurstAttract::Tick()
{
    if (rpart::Group* group = GetKitGroup())
    {
        group->OrbitPoint(myTargetCentre, 0.4f, 0.001f, 1e16f);
        group->SpeedLimit(0.0f, 0.4f);
        group->Move(false);
        group->Sink(true, rpart::BoxDomain(myTargetCorner0, myTargetCorner1));
    }
    RenaiParticleGroupOneShot::Tick();
}

bool RenaiParticleGroupBurstAttract::Done()
{
    const rpart::Group* group = GetKitGroup();
    if (group != nullptr && group->Size() != 0)
    {
        return false;
    }
    // Reached with no kit group as well, so an effect with nothing to show does not keep the
    // engine busy.
    myBusy.Release();
    return true;
}
