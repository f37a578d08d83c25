// A one-shot swarm: particles emitted from one screen box are pulled toward the centre of
// another and die inside it; done when none is left. No screen of the game creates one.
#pragma once

#include "Main/particlegrouponeshot.h"
#include "Particles/vec3.h"

class RenaiParticleGroupBurstAttract : public RenaiParticleGroupOneShot
{
public:
    using RenaiParticleGroupOneShot::Init;
    // Source box (x, y, w, h) and target box (tx, ty, tw, th), screen-relative, about depth 0.
    virtual int Init(float x, float y, float w, float h, float tx, float ty, float tw, float th,
                     int count, RenaiModel* model, bool lit, bool spin, bool lockEngine);
    void Tick() override;
    bool Done() override;

private:
    rpart::Vec3 myTargetCorner0;  // model space
    rpart::Vec3 myTargetCorner1;
    rpart::Vec3 myTargetCentre;
};
