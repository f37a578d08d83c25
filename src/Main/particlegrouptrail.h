// The sparkles that follow the mouse pointer: emission along the line from the previous pointer
// position, tinted with the seasonal colour and faded over the lifespan.
#pragma once

#include "Main/particlegroup.h"

class RenaiParticleGroupTrail : public RenaiParticleGroup
{
public:
    // Screen-relative pointer position; the first move after a reset only records the point.
    virtual void SourceMove(float x, float y);
    virtual void SourceReset();

    void Draw() override;
    void Tick() override;
    bool Done() override { return false; }

private:
    float myPreviousX = -1.0f;
    float myPreviousY = -1.0f;
};
