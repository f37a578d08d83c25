// Movers that animate ordinary windows: fade, grow about the centre, slide (optionally with a
// particle trail), blink. Positions and sizes are fractions of the parent's size.
#pragma once

#include "Main/widgetmover.h"
#include "Particles/domain.h"

#include <memory>

class RenaiModel;
class RenaiParticleGroupWidgetMove;

class RenaiWidgetMoverFader : public RenaiWidgetMover
{
public:
    RenaiWidgetMoverFader(CEGUI::Window* window, float alpha, int tickDuration, int delay,
                          bool lockEngine);
    void OnInit() override;
    void OnTick() override;

protected:
    bool StepsMarkTheirChanges() const override;

private:
    float myStartAlpha;
    float myTargetAlpha;
};

class RenaiWidgetMoverGrower : public RenaiWidgetMover
{
public:
    RenaiWidgetMoverGrower(CEGUI::Window* window, float width, float height, int tickDuration,
                           int delay, bool lockEngine);
    void OnInit() override;
    void OnTick() override;

protected:
    bool StepsMarkTheirChanges() const override;

private:
    float myStartWidth;
    float myStartHeight;
    float myTargetWidth;
    float myTargetHeight;
};

class RenaiWidgetMoverLinear : public RenaiWidgetMover
{
public:
    RenaiWidgetMoverLinear(CEGUI::Window* window, float x, float y, int tickDuration, int delay,
                           bool lockEngine, bool particles, RenaiModel* model, bool seasonal);
    ~RenaiWidgetMoverLinear() override;

    void OnInit() override;
    void OnTick() override;
    void OnDone() override;

    // Take effect only before the first step, when the trail group is configured.
    virtual void SetNumParticles(int count);
    virtual void SetSpawnPerTick(float rate);
    virtual void SetParticleLifespan(unsigned long ticks);
    virtual void SetVelocityDomain(const rpart::Domain& domain);

    bool HasParticles() const { return myParticles; }

protected:
    bool StepsMarkTheirChanges() const override;
    void StartTrail();
    void StopTrail();

    RenaiParticleGroupWidgetMove* myParticleGroup;  // owned by the particle manager
    bool myParticles;
    float myStartX;
    float myStartY;
    float myTargetX;
    float myTargetY;
    RenaiModel* myModel;  // not owned
    bool mySeasonal;
    int myNumParticles;
    float mySpawnPerTick;
    unsigned long myParticleLifespan;
    std::unique_ptr<rpart::Domain>
        myVelocityDomain;  // owned copy; overrides the trail's velocities
};

class RenaiWidgetMoverLinearCorner : public RenaiWidgetMoverLinear
{
public:
    RenaiWidgetMoverLinearCorner(CEGUI::Window* window, float x, float y, int tickDuration,
                                 int delay, bool lockEngine, bool particles, RenaiModel* model,
                                 bool seasonal);
};

class RenaiWidgetMoverBlinker : public RenaiWidgetMover
{
public:
    RenaiWidgetMoverBlinker(CEGUI::Window* window, int blinks, int tickDuration, int delay,
                            bool lockEngine);
    void OnInit() override;
    void OnTick() override;
    void OnDone() override;

protected:
    bool StepsMarkTheirChanges() const override;

private:
    int myBlinkPeriod;  // the number of blinks until the first step, then the period in ticks
};
