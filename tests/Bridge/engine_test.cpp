/*
 * Plays the bridge through its calendar and observers and checks dates, logs, files and states
 * afterwards. Tests on the fixture start a bridge on the small story; those about the calendar set
 * today's date directly, schedule an activity and either tick a TestClient until the period is
 * over or call DateAdvance for a single day. Where the log file is checked, only the growth of a
 * count matters. Tests without the fixture need no story and make a bare bridge of their own.
 */
#include "bridgefixture.h"

#include "Engine/egcalendar.h"
#include "Main/client.h"
#include "Main/logger.h"
#include "Main/particlegroup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The first day on or after the game's start with that weekday.
EgDate FirstWeekday(RenaiEngine& engine, int weekday)
{
    // weekday must be 1 to 7, which is met within six steps; any other number matches no day and
    // the loop would run on.
    EgDate date = RenaiEngine::StartDate();
    while (engine.GetCalendar()->GetDayOfWeek(date) != weekday)
        ++date;
    return date;
}

void SetToday(RenaiEngine& engine, EgDate date)
{
    engine.GetCalendar()->SetCurrentDate(date);
}

int Count(const std::vector<std::string>& log, const std::string& what)
{
    return static_cast<int>(std::count(log.begin(), log.end(), what));
}

}  // namespace

TEST_F(BridgeTest, PeriodEndsOnFridayOrSundayByTheWeekdayChosen)
{
    struct Case
    {
        int weekday;
        int days;
        int endWeekday;
    };
    // Each row is the weekday, the days to the period's end and the weekday it ends on. Friday: 5
    // + 2 = 7, the Sunday. Sunday: 7 + 5 = 12, which is 5 in the next week, so that Friday.
    const Case cases[] = {{1, 4, 5}, {2, 3, 5}, {3, 2, 5}, {4, 1, 5},
                          {5, 2, 7}, {6, 1, 7}, {7, 5, 5}};
    TestEngine& engine = Start();
    TestClient client(engine);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weekday);
        const EgDate today = FirstWeekday(engine, c.weekday);
        SetToday(engine, today);
        // No tick runs between the cases, so from the second on the activity is chosen while the
        // period before is still open; the end must follow the new day all the same.
        EXPECT_EQ(engine.ScheduleActivity(kStudy), 0);
        EXPECT_EQ(engine.GetPeriodEnd(), today + c.days);
        EXPECT_EQ(engine.GetCalendar()->GetDayOfWeek(engine.GetPeriodEnd()), c.endWeekday);
        EXPECT_TRUE(engine.IsInPeriod());
    }
    // Observers of the first period's begin still saw no period running.
    EXPECT_EQ(client.myLog.front(), "periodbegin");
    EXPECT_EQ(RenaiEngine::PeriodLength(0), 0);
    EXPECT_EQ(RenaiEngine::PeriodLength(8), 0);
}

TEST_F(BridgeTest, WednesdayPeriodPlaysTwoDaysThenEndsWithAnAutosave)
{
    TestEngine& engine = Start();
    TestClient client(engine);
    const EgDate wednesday = FirstWeekday(engine, 3);
    SetToday(engine, wednesday);
    engine.ScheduleActivity(kStudy);

    ASSERT_TRUE(client.TickUntilIdle());
    // Wednesday is 3 and 3 + 2 is Friday. Each of the two days brings one date change and one
    // event, and each event rolls at least 1, so the score must be above zero.
    EXPECT_EQ(engine.GetCurrentDate(), wednesday + 2);
    EXPECT_EQ(Count(client.myLog, "date"), 2);
    EXPECT_EQ(Count(client.myLog, "event"), 2);
    EXPECT_EQ(client.myLog.back(), "periodend");
    EXPECT_GT(Variable(engine, kScore), 0);
    // The autosave does not count as saving: changes stay unsaved although slot 0 has just been
    // written.
    EXPECT_TRUE(engine.HasUnsavedChanges());
    ASSERT_TRUE(engine.DoesExistSaveFile(0));
    SfMetaData_t saved;
    ASSERT_EQ(engine.GetSlotMetaDataFromFile(0, &saved), 0);
    EXPECT_STREQ(saved.memo, "*** AUTOSAVE ***");
    EXPECT_EQ(saved.date, (wednesday + 2).GetScalar());

    // Idle: the date stands still until the next activity.
    client.myLog.clear();
    for (int tick = 0; tick < 5; ++tick)
        client.Tick();
    EXPECT_TRUE(client.myLog.empty());
    EXPECT_EQ(engine.GetCurrentDate(), wednesday + 2);
    EXPECT_TRUE(engine.GetIdle());
}

// Each autosave is logged; a slot that cannot be written (a folder in its place) is a warning,
// the period still ends and the folder is left as it was.
TEST_F(BridgeTest, AutosavesAreLoggedAndOneThatCannotBeWrittenIsAWarning)
{
    // Counts whole lines equal to entry. The log is shared through the singleton and may hold such
    // lines from before, so the test compares with the counts taken first.
    const auto entries = [](const std::string& entry) {
        std::ifstream log(RenaiLogger::GetSingleton()->GetLogFilePath());
        int count = 0;
        for (std::string line; std::getline(log, line);)
            count += line == entry ? 1 : 0;
        return count;
    };
    // The warning names the error of the rename over the folder.
    const std::string warning =
        "WARNING: Could not autosave slot 0: " + SlotFile(0) + ": Is a directory.";
    const int saved = entries("LOG: Autosaved slot 0.");
    const int failed = entries(warning);
    TestEngine& engine = Start();
    TestClient client(engine);
    SetToday(engine, FirstWeekday(engine, 3));
    engine.ScheduleActivity(kStudy);
    ASSERT_TRUE(client.TickUntilIdle());
    EXPECT_EQ(entries("LOG: Autosaved slot 0."), saved + 1);

    ASSERT_TRUE(std::filesystem::remove(SlotFile(0)));
    std::filesystem::create_directory(SlotFile(0));
    // The file inside shows afterwards that the folder was neither removed nor replaced.
    std::ofstream(SlotFile(0) + "/keep") << "kept";
    client.myLog.clear();
    // A week on is again a Wednesday, past the Friday on which the first period ended.
    SetToday(engine, FirstWeekday(engine, 3) + 7);
    engine.ScheduleActivity(kStudy);
    ASSERT_TRUE(client.TickUntilIdle());
    EXPECT_EQ(client.myLog.back(), "periodend");
    EXPECT_FALSE(engine.IsInPeriod());
    EXPECT_EQ(entries(warning), failed + 1);
    EXPECT_EQ(entries("LOG: Autosaved slot 0."), saved + 1);
    EXPECT_TRUE(std::filesystem::exists(SlotFile(0) + "/keep"));
}

TEST_F(BridgeTest, PeriodChosenNearTheCalendarsEndEndsOnItsLastDay)
{
    TestEngine& engine = Start();
    TestClient client(engine);
    const EgDate last = RenaiEngine::EndDate();
    // Without a limit both periods would end after the last day, and no day after it is played.
    for (const EgDate& today : {last - 1, last})
    {
        SCOPED_TRACE(today.GetScalar());
        SetToday(engine, today);
        engine.ScheduleActivity(kStudy);
        EXPECT_LE(engine.GetPeriodEnd(), last);
        ASSERT_TRUE(client.TickUntilIdle());
        EXPECT_EQ(client.myLog.back(), "periodend");
        // From last - 1 the sum is last + 1, from last it is last + 2; min brings both back to
        // last.
        EXPECT_EQ(engine.GetCurrentDate(), std::min(today + 2, last));
    }
    SfMetaData_t saved;
    ASSERT_EQ(engine.GetSlotMetaDataFromFile(0, &saved), 0);
    EXPECT_EQ(saved.date, last.GetScalar());
}

TEST_F(BridgeTest, EndOfCycleSetsNewGameAndEndsThePeriodWithoutAutosave)
{
    TestEngine& engine = Start();
    TestClient client(engine);
    const EgDate monday = FirstWeekday(engine, 1);
    SetToday(engine, monday);
    engine.ScheduleActivity(kEndCycleActivity);

    ASSERT_TRUE(client.TickUntilIdle());
    EXPECT_EQ(Variable(engine, RENAI_NEW_GAME_VARIABLE), 1);
    // Chosen on a Monday, the period would run four days; the end-of-cycle command in Tuesday's
    // event cuts it short after one date change and sets its end back to the start date.
    EXPECT_EQ(engine.GetPeriodEnd(), RenaiEngine::StartDate());
    EXPECT_EQ(Count(client.myLog, "date"), 1);
    EXPECT_EQ(client.myLog.back(), "periodend");
    EXPECT_FALSE(std::filesystem::exists(SlotFile(0)));
}

TEST_F(BridgeTest, DateAdvanceRunsTheCalendarProceduresInOrder)
{
    struct Case
    {
        EgDate from;
        std::vector<int> before;  // codes before the weekday's
    };
    // The first row crosses into 1 January of year 2, the second into 1 February, the third only
    // into 6 May. The weekday's code comes last, for example 13 when the new day is a Wednesday.
    const Case cases[] = {
        {EgDate(1, 12, 31), {kDailyCode, kMonthStartCode, kYearStartCode}},
        {EgDate(2, 1, 31), {kDailyCode, kMonthStartCode}},
        {EgDate(1, 5, 5), {kDailyCode}},
    };
    TestEngine& engine = Start();
    TestClient client(engine);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from.GetScalar());
        SetToday(engine, c.from);
        engine.ScheduleActivity(kRest);
        // Cleared after scheduling, so that the list holds just what DateAdvance reports.
        client.myProcedures.clear();
        const int16_t days = Variable(engine, kDaysPlayed);
        ASSERT_EQ(engine.DateAdvance(), 0);
        std::vector<int> expected = c.before;
        expected.push_back(kWeekdayCodeBase + engine.GetCalendar()->GetDayOfWeek(c.from + 1));
        EXPECT_EQ(client.myProcedures, expected);
        EXPECT_EQ(Variable(engine, kDaysPlayed), days + 1);
        EXPECT_EQ(engine.GetCurrentDate(), c.from + 1);
    }
}

TEST_F(BridgeTest, ActivityEventOrItsReplacementIsScheduledForTomorrow)
{
    struct Case
    {
        uint32_t activity;
        uint32_t replacement;  // set on kRest
        uint32_t event;
    };
    const Case cases[] = {
        {kRest, 0, kRestEvent},        // button variable 0, no replacement: its own event
        {kRest, kStudy, kStudyEvent},  // button variable 0: the replacement's event
        {kStudy, 0, kStudyEvent},      // button variable 1: its own event
    };
    TestEngine& engine = Start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.activity);
        // Set in every round, also back to 0, because the record belongs to the one bridge and
        // keeps the value of the round before.
        engine.GetActivity(kRest)->replacementActivity = c.replacement;
        SetToday(engine, FirstWeekday(engine, 1) + 7);
        // All rounds use the same Monday, so an event left on its Tuesday could be mistaken for
        // the new one.
        engine.GetCalendar()->ClearCalendar(RenaiEngine::StartDate(), RenaiEngine::EndDate());
        engine.ScheduleActivity(c.activity);
        ASSERT_EQ(engine.DateAdvance(), 0);
        SerdesEvent* today = engine.GetEventOnDate(engine.GetCurrentDate());
        ASSERT_NE(today, nullptr);
        EXPECT_EQ(today->id, c.event);
        EXPECT_EQ(engine.GetEngineState(), EG_STATE_EVENT_PENDING);
        // No client is there to execute the event, so the pending state is put back by hand for
        // the next round.
        engine.SetEngineState(EG_STATE_IDLE);
    }
}

TEST_F(BridgeTest, GlobalSetByTheScriptIsWrittenToTheExtrasFileAtOnce)
{
    TestEngine& engine = Start();
    engine.GetGlobal(kSomeGlobal)->value = 7;
    engine.NotifyCmdSetGlobal(kSomeGlobal, 0, 7);
    ASSERT_TRUE(std::filesystem::exists(AppData() + "/omake.sav"));
    TestEngine& next = StartAnother();
    // The story file gives this global 0, so 7 must have come from the extras file. The first
    // bridge is still running, so the write did not wait for its Deinit.
    EXPECT_EQ(next.GetGlobal(kSomeGlobal)->value, 7);
}

TEST(BridgeBusyTest, CounterHoldsUntilEveryHolderReleased)
{
    TestEngine engine;
    EXPECT_FALSE(engine.IsBusy());
    engine.SetBusy(nullptr);
    engine.SetBusy(nullptr);
    engine.UnsetBusy(nullptr);
    EXPECT_TRUE(engine.IsBusy());
    engine.UnsetBusy(nullptr);
    EXPECT_FALSE(engine.IsBusy());
    // The death test runs in a child process; the counter of this process stays at zero.
    EXPECT_DEATH(engine.UnsetBusy(nullptr), "myBusyCounter >= 0");
}

TEST_F(BridgeTest, CleanUpOfARunReleasesHoldsAndThePeriod)
{
    TestEngine& engine = Start();
    engine.ScheduleActivity(kStudy);
    engine.SetBusy(nullptr);
    engine.Deinit();
    EXPECT_FALSE(engine.IsBusy());
    EXPECT_FALSE(engine.IsInPeriod());
    EXPECT_EQ(engine.GetAppDataPath(), nullptr);
}

namespace {

struct Recorder : RenaiObserverEngineExtras, RenaiObserverGui, RenaiObserverFile
{
    void GameBegin() override { ++calls; }
    void GameEnd() override {}
    void GameSessionBegin() override {}
    void GameSessionEnd() override {}
    void PeriodBegin() override {}
    void PeriodEnd() override {}
    void DateHasAdvanced() override {}
    void HaveEvent() override {}
    void HaveCmdBlock() override {}
    void HaveDialogue() override {}
    void ActivityResult() override { ++calls; }
    void SlotSaved(int, bool) override { ++calls; }
    void SlotLoaded(int) override { ++calls; }
    int calls = 0;
};

}  // namespace

TEST(BridgeObserverTest, TwiceRegisteredIsToldTwiceAndRemovedByOneDeregistration)
{
    TestEngine engine;
    Recorder recorder;
    engine.RegisterObserverEngineExtras(&recorder);
    engine.RegisterObserverEngineExtras(&recorder);
    engine.RegisterObserverGui(&recorder);
    engine.RegisterObserverGui(&recorder);
    engine.RegisterObserverFile(&recorder);
    engine.RegisterObserverFile(&recorder);
    engine.NotifyGameBegin();
    engine.NotifyActivityResult();
    engine.NotifySaveSlot(1, false);
    engine.NotifyLoadSlot(1);
    // Four notifications, each delivered twice: 4 x 2 = 8. If one deregistration removed just one
    // entry, the second round would bring the count to 12.
    EXPECT_EQ(recorder.calls, 8);

    engine.DeregisterObserverEngineExtras(&recorder);
    engine.DeregisterObserverGui(&recorder);
    engine.DeregisterObserverFile(&recorder);
    engine.NotifyGameBegin();
    engine.NotifyActivityResult();
    engine.NotifySaveSlot(1, false);
    engine.NotifyLoadSlot(1);
    EXPECT_EQ(recorder.calls, 8);
}

TEST_F(BridgeTest, SeasonalColoursFollowTheGameDate)
{
    TestEngine& engine = Start();
    for (const EgDate& date : {EgDate(1, 7, 15), EgDate(1, 12, 20)})
    {
        SetToday(engine, date);
        const CEGUI::Colour expected = RenaiParticleGroup::SeasonalColorFor(date);
        EXPECT_EQ(RenaiParticleGroup::theSeasonalColor(), expected);
    }
    // Were the two colours equal, the loop would pass even with a colour that did not follow the
    // date.
    EXPECT_NE(RenaiParticleGroup::SeasonalColorFor(EgDate(1, 7, 15)),
              RenaiParticleGroup::SeasonalColorFor(EgDate(1, 12, 20)));
    engine.Deinit();
    EXPECT_EQ(RenaiParticleGroup::theSeasonalColor(), CEGUI::Colour(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(BridgeTest, OpeningMovieIsLockedWhileItsCounterIsAboveZero)
{
    // Must come before Start, which writes the builders to the story files.
    myGlobals.AddOmake(story::kOpeningMovieOmake, 1, 1, "Opening", "MOVIE_OPENING");
    TestEngine& engine = Start();
    SerdesOmake* movie = engine.GetOmake(story::kOpeningMovieOmake);
    ASSERT_NE(movie, nullptr);
    for (int16_t counter : {1, 0, -1, 5})
    {
        movie->counter = counter;
        EXPECT_EQ(RenaiClient::IsOpeningMovieLocked(engine), counter > 0) << counter;
    }
}

TEST_F(BridgeTest, StoryWithoutTheOpeningMovieItemEndsWithAFatalEntry)
{
    auto entries = [] {
        std::ifstream log(RenaiLogger::GetSingleton()->GetLogFilePath());
        int count = 0;
        for (std::string line; std::getline(log, line);)
            count += line == "ERROR: The story data has no opening movie extras item (5dd8c065).";
        return count;
    };
    // Counted around the death test: the child process writes the entry to the same log file,
    // which the parent then reads.
    const int before = entries();
    TestEngine& engine = Start();
    EXPECT_DEATH(RenaiClient::IsOpeningMovieLocked(engine), "failed assertion");
    EXPECT_EQ(entries(), before + 1);
}
