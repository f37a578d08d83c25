// The sparkles behind a sliding window: emitted from the window's area at depth 0 while its
// mover runs, then left to fall and fade. Owned by the particle manager, which deletes it once it
// is stopped and its last particle has died.
#pragma once

#include <memory>

#include "Main/particlegroupcontinuous.h"
#include "Particles/domain.h"

class RenaiWidgetMover;

class RenaiParticleGroupWidgetMove : public RenaiParticleGroupContinuous
{
public:
    explicit RenaiParticleGroupWidgetMove(bool seasonal = false);
    ~RenaiParticleGroupWidgetMove() override;

    using RenaiParticleGroupContinuous::Init;
    virtual int Init(int maxParticles, float spawnPerTick, float nearDepth, float farDepth,
                     RenaiWidgetMover* mover, RenaiModel* model, bool lit, bool spin,
                     unsigned long lifespan);
    // No new particles from now on; the mover is about to finish or go.
    virtual void Stop();
    // Stores a copy of the domain.
    virtual void SetVelocityDomain(const rpart::Domain& domain);

    void Draw() override;
    void Tick() override;
    bool Done() override;

    bool IsStopped() const { return myStopped; }

private:
    bool mySeasonal;
    float myNearDepth = 1.0f;  // kept from Init; emission is always at depth 0
    float myFarDepth = -1.0f;
    RenaiWidgetMover* myMover = nullptr;  // not owned
    bool myStopped = true;
    std::unique_ptr<rpart::Domain> myVelocityDomain;  // owned
};
