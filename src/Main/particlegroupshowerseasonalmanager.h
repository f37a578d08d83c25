// The three pairs of seasonal showers (spring, summer, autumn; each a background and a
// foreground shower) of the main game window, held by value. They are in the particle
// manager's lists exactly between Activate and Deactivate.
#pragma once

#include <array>

#include "Engine/egdate.h"
#include "Main/particlegroupshowerseasonal.h"

class RenaiParticleGroupShowerSeasonalManager
{
public:
    RenaiParticleGroupShowerSeasonalManager();
    virtual ~RenaiParticleGroupShowerSeasonalManager();
    RenaiParticleGroupShowerSeasonalManager(const RenaiParticleGroupShowerSeasonalManager&) =
        delete;
    RenaiParticleGroupShowerSeasonalManager& operator=(
        const RenaiParticleGroupShowerSeasonalManager&) = delete;

    virtual void Activate();
    virtual void Deactivate();
    virtual void SetDate(EgDate date);
    // Initialises the six showers the first time only.
    virtual void InitializeParticleGroups();

    RenaiParticleGroupShowerSeasonal& GetSpringBackground() { return mySpringBackground; }
    RenaiParticleGroupShowerSeasonal& GetSpringForeground() { return mySpringForeground; }
    RenaiParticleGroupShowerSeasonal& GetSummerBackground() { return mySummerBackground; }
    RenaiParticleGroupShowerSeasonal& GetSummerForeground() { return mySummerForeground; }
    RenaiParticleGroupShowerSeasonal& GetAutumnBackground() { return myAutumnBackground; }
    RenaiParticleGroupShowerSeasonal& GetAutumnForeground() { return myAutumnForeground; }

private:
    // Spring, summer, autumn.
    std::array<RenaiParticleGroupShowerSeasonal*, 3> Backgrounds();
    std::array<RenaiParticleGroupShowerSeasonal*, 3> Foregrounds();

    RenaiParticleGroupShowerSeasonal mySpringBackground;
    RenaiParticleGroupShowerSeasonal mySpringForeground;
    RenaiParticleGroupShowerSeasonal mySummerBackground;
    RenaiParticleGroupShowerSeasonal mySummerForeground;
    RenaiParticleGroupShowerSeasonal myAutumnBackground;
    RenaiParticleGroupShowerSeasonal myAutumnForeground;
    bool myInitialised = false;
};
