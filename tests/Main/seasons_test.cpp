/*
 * Checks how the calendar drives the seasonal effects: the spawn rate of a seasonal shower and the
 * seasonal colour. The rate falls evenly from its peak on the season's day to zero 90 days away on
 * either side, while the colour is blended between the dates of two neighbouring seasons. Both
 * depend on month and day only. The date source for the current colour is shared static state, so
 * the test that sets it also clears it.
 */
#include <gtest/gtest.h>

#include "Main/particlegroup.h"
#include "Main/particlegroupshowerseasonal.h"

namespace {

using Group = RenaiParticleGroup;

float Rate(const EgDate& season, int month, int day, int year = 1)
{
    return RenaiParticleGroupShowerSeasonal::SpawnRateFor(season, EgDate(year, month, day));
}

// The expected colour lies the fraction f of the way from one colour to the other, channel by
// channel; alpha stays 1 throughout.
void ExpectColor(const CEGUI::Colour& got, const CEGUI::Colour& from, const CEGUI::Colour& to,
                 float f, const char* what)
{
    EXPECT_NEAR(got.getRed(), from.getRed() + (to.getRed() - from.getRed()) * f, 1e-5f) << what;
    EXPECT_NEAR(got.getGreen(), from.getGreen() + (to.getGreen() - from.getGreen()) * f, 1e-5f)
        << what;
    EXPECT_NEAR(got.getBlue(), from.getBlue() + (to.getBlue() - from.getBlue()) * f, 1e-5f) << what;
    EXPECT_FLOAT_EQ(got.getAlpha(), 1.0f) << what;
}

}  // namespace

TEST(SeasonalShower, SpawnRateByDate)
{
    const float peak = 0.008f;
    struct Case
    {
        const char* what;
        EgDate season;
        int month, day, year;
        float expected;
    };
    // The factor is (90 - days) / 90, never below 0. From 10 January to 21 March are 70 days,
    // which leaves 20 / 90. The distance also runs across the year end: 20 December is 91 days
    // before the next 21 March, so it gives 0.
    const Case cases[] = {
        {"spring on its day", Group::theSpringEquinox, 3, 21, 1, peak},
        {"spring a day later", Group::theSpringEquinox, 3, 22, 1, peak * 89.0f / 90.0f},
        {"summer 90 days before", Group::theSummerSolstice, 3, 23, 1, 0.0f},
        {"summer 89 days before", Group::theSummerSolstice, 3, 24, 1, peak * 1.0f / 90.0f},
        {"spring 70 days before, same year", Group::theSpringEquinox, 1, 10, 1,
         peak * 20.0f / 90.0f},
        {"spring 91 days on, next year", Group::theSpringEquinox, 12, 20, 1, 0.0f},
        {"summer on its day", Group::theSummerSolstice, 6, 21, 1, peak},
        {"autumn on its day", Group::theAutumnEquinox, 9, 23, 1, peak},
        {"autumn across the year end", Group::theAutumnEquinox, 12, 21, 1, peak * 1.0f / 90.0f},
        {"only month and day count", Group::theSpringEquinox, 3, 22, 9, peak * 89.0f / 90.0f},
        {"far from every season", Group::theSpringEquinox, 9, 23, 1, 0.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(Rate(c.season, c.month, c.day, c.year), c.expected, 1e-9f) << c.what;
    }
}

TEST(SeasonalColor, InterpolatesBetweenSeasonDates)
{
    struct Case
    {
        const char* what;
        int month, day;
        const CEGUI::Colour* from;
        const CEGUI::Colour* to;
        float f;
    };
    // Here f is the days since the last season date over the days to the next. 5 May is 45 days
    // into the 92 from 21 March to 21 June; 1 January is 10 days into the 89 of winter, which
    // begins on 22 December.
    const Case cases[] = {
        {"21 March", 3, 21, &Group::theColorSpring, &Group::theColorSummer, 0.0f},
        {"5 May", 5, 5, &Group::theColorSpring, &Group::theColorSummer, 45.0f / 92.0f},
        {"21 June", 6, 21, &Group::theColorSummer, &Group::theColorAutumn, 0.0f},
        {"1 August", 8, 1, &Group::theColorSummer, &Group::theColorAutumn, 41.0f / 94.0f},
        {"22 December", 12, 22, &Group::theColorWinter, &Group::theColorSpring, 0.0f},
        {"23 December", 12, 23, &Group::theColorWinter, &Group::theColorSpring, 1.0f / 89.0f},
        {"1 January", 1, 1, &Group::theColorWinter, &Group::theColorSpring, 10.0f / 89.0f},
    };
    for (const auto& c : cases)
    {
        ExpectColor(Group::SeasonalColorFor(EgDate(1, c.month, c.day)), *c.from, *c.to, c.f,
                    c.what);
        // The same day in a distant year must give the same colour.
        ExpectColor(Group::SeasonalColorFor(EgDate(2031, c.month, c.day)), *c.from, *c.to, c.f,
                    c.what);
    }
}

TEST(SeasonalColor, FollowsTheInstalledDateSourceAndSurvivesOddDates)
{
    Group::SetCurrentDateSource([] { return EgDate(4, 5, 5); });
    ExpectColor(Group::theSeasonalColor(), Group::theColorSpring, Group::theColorSummer,
                45.0f / 92.0f, "source");
    // With no source the colour is plain white. Both end colours below are white, so the fraction
    // does not matter.
    Group::SetCurrentDateSource(nullptr);
    ExpectColor(Group::theSeasonalColor(), CEGUI::Colour(1, 1, 1, 1), CEGUI::Colour(1, 1, 1, 1),
                0.0f, "no source");

    // Dates outside the calendar's months still give a colour of some season.
    for (const EgDate& odd : {EgDate(), EgDate(1, 13, 40), EgDate(-5, 0, 0), EgDate(1, 2, 31)})
    {
        const CEGUI::Colour c = Group::SeasonalColorFor(odd);
        // The upper bound also rules out the white used when there is no date source, whose red is
        // 1.
        EXPECT_GE(c.getRed(), 0.4f);
        EXPECT_LE(c.getRed(), 0.94f);
    }
}
