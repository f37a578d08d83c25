// A shower of the main game window whose strength follows the game date: strongest on its
// season's day and fading out linearly over 90 days on either side.
#pragma once

#include "Engine/egdate.h"
#include "Main/particlegroupshower.h"

class RenaiParticleGroupShowerSeasonal : public RenaiParticleGroupShower
{
public:
    using RenaiParticleGroupShower::Init;
    // 100 particles and no emission until SetDate.
    virtual int Init(float nearDepth, float farDepth, RenaiModel* model, EgDate seasonDate,
                     bool lit, bool spin, unsigned long lifespan);
    // Recomputes the spawn rate for the current game date.
    virtual void SetDate(EgDate date);

    // Particles per tick of a shower of that season on that date: 0.008 on the day, 0 from 90
    // days away (distances are taken around a 365-day year).
    static float SpawnRateFor(const EgDate& seasonDate, const EgDate& date);

    static const int theMaxParticles = 100;
    static const float thePeakSpawnPerTick;

protected:
    EgDate mySeasonDate;
};
