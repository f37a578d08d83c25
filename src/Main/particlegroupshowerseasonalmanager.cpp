/*
 * Runs the falling showers of the main screen as background and foreground pairs, one pair per
 * season. Activate lists them with the particle manager and sets them up on first use, SetDate
 * sets their strength, and Deactivate takes them off again. The showers are members here while the
 * particle manager keeps plain pointers, so they must be off its lists before this object is
 * destroyed and before the manager's Clear, which deletes whatever is listed.
 */
#include "Main/particlegroupshowerseasonalmanager.h"

#include "Main/logger.h"
#include "Main/models.h"
#include "Main/particlemanager.h"

RenaiParticleGroupShowerSeasonalManager::RenaiParticleGroupShowerSeasonalManager() = default;

RenaiParticleGroupShowerSeasonalManager::~RenaiParticleGroupShowerSeasonalManager() = default;

void RenaiParticleGroupShowerSeasonalManager::Activate()
{
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "Activating main screen shower.");
    RenaiParticleManager* manager = RenaiParticleManager::GetSingleton();
    for (int season = 0; season < 3; ++season)
    {
        manager->AddGroupToBackground(Backgrounds()[season]);
        manager->AddGroupToForeground(Foregrounds()[season]);
    }
    // Must follow the adding above, which gives each shower the context its kit group is created
    // in.
    InitializeParticleGroups();
}

void RenaiParticleGroupShowerSeasonalManager::InitializeParticleGroups()
{
    // Deactivate leaves the kit groups alone, so a later Activate goes on with them instead of
    // creating them again.
    if (myInitialised)
    {
        return;
    }
    RenaiModels* models = RenaiModels::GetSingleton();
    struct Pair
    {
        RenaiParticleGroupShowerSeasonal* background;
        RenaiParticleGroupShowerSeasonal* foreground;
        RenaiModel* model;
        EgDate season;
        bool lit;
    };
    const Pair pairs[] = {
        {&mySpringBackground, &mySpringForeground, models->myPetal,
         RenaiParticleGroup::theSpringEquinox, true},
        {&mySummerBackground, &mySummerForeground, models->myGreenLeaf,
         RenaiParticleGroup::theSummerSolstice, true},
        {&myAutumnBackground, &myAutumnForeground, models->myLeaf,
         RenaiParticleGroup::theAutumnEquinox, false},
    };
    for (const Pair& p : pairs)
    {
        // The two depth ranges meet at 0.3. Lifespan 0 means the particles do not age out but last
        // until they fall below the shower's floor.
        p.background->Init(0.3f, -0.2f, p.model, p.season, p.lit, true, 0);
        p.foreground->Init(0.8f, 0.3f, p.model, p.season, p.lit, true, 0);
    }
    myInitialised = true;
}

void RenaiParticleGroupShowerSeasonalManager::Deactivate()
{
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "Deactivating main screen shower.");
    RenaiParticleManager* manager = RenaiParticleManager::GetSingleton();
    for (int season = 0; season < 3; ++season)
    {
        manager->RemoveGroupFromBackground(Backgrounds()[season]);
        manager->RemoveGroupFromForeground(Foregrounds()[season]);
    }
}

void RenaiParticleGroupShowerSeasonalManager::SetDate(EgDate date)
{
    for (int season = 0; season < 3; ++season)
    {
        Backgrounds()[season]->SetDate(date);
        Foregrounds()[season]->SetDate(date);
    }
}

std::array<RenaiParticleGroupShowerSeasonal*, 3>
RenaiParticleGroupShowerSeasonalManager::Backgrounds()
{
    return {&mySpringBackground, &mySummerBackground, &myAutumnBackground};
}

std::array<RenaiParticleGroupShowerSeasonal*, 3>
RenaiParticleGroupShowerSeasonalManager::Foregrounds()
{
    return {&mySpringForeground, &mySummerForeground, &myAutumnForeground};
}
