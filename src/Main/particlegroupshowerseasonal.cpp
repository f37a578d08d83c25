/*
 * Turns the distance in days between the game date and a season's day into a shower's spawn rate.
 */
#include "Main/particlegroupshowerseasonal.h"

#include <cstdlib>

const float RenaiParticleGroupShowerSeasonal::thePeakSpawnPerTick = 0.008f;

int RenaiParticleGroupShowerSeasonal::Init(float nearDepth, float farDepth, RenaiModel* model,
                                           EgDate seasonDate, bool lit, bool spin,
                                           unsigned long lifespan)
{
    mySeasonDate = seasonDate;
    return RenaiParticleGroupShower::Init(theMaxParticles, 0.0f, nearDepth, farDepth, model, lit,
                                          spin, lifespan);
}

void RenaiParticleGroupShowerSeasonal::SetDate(EgDate date)
{
    SetSpawnPerTick(SpawnRateFor(mySeasonDate, date));
}

float RenaiParticleGroupShowerSeasonal::SpawnRateFor(const EgDate& seasonDate, const EgDate& date)
{
    // Normalised through the scalar, so only a real month and day are compared.
    const EgDate day(date.GetScalar());
    const int season = seasonDate.GetScalar();
    int distance = -1;
    // Trying the day in three successive years finds the short way round New Year: the smallest of
    // the three distances wins.
    for (int year = 0; year <= 2; ++year)
    {
        const int d = std::abs(EgDate(year, day.month, day.day).GetScalar() - season);
        if (distance < 0 || d < distance)
        {
            distance = d;
        }
    }
    if (distance >= 90)
    {
        return 0.0f;
    }
    // Linear fade: 0 days gives the full 0.008, 45 days 0.004; from 90 on, the early return avoids
    // a negative rate.
    return (static_cast<float>(distance) / -90.0f + 1.0f) * thePeakSpawnPerTick;
}
