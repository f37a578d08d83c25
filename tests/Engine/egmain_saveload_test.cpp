/*
 * Plays a small story through the engine, saves it to a file and loads the bytes back, into a
 * fresh game or one already running. Saves serve as the measure of equality: two games count as
 * the same when their saved bytes match. Play answers choices from a counter that lives in the
 * fixture, so runs meant to match must start from the same count. The random seed travels outside
 * the engine's load and has to be carried over by hand.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/egcalendar.h"
#include "enginedriver.h"
#include "enginefixture.h"
#include "playstory.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives an empty vector, not an error.
Bytes ReadBytes(const std::string& path)
{
    Bytes bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb"))
    {
        unsigned char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        {
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        std::fclose(f);
    }
    return bytes;
}

// Writes only the first size bytes, which lets a test cut a save short; size must not exceed
// bytes.size(). The ASSERT leaves this helper alone, and the caller carries on after it.
void WriteBytes(const std::string& path, const Bytes& bytes, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, size, f);
    std::fclose(f);
}

// The story records are built once per test, before any game starts. One test may start several
// games from them.
class PlayTest : public EngineTest
{
protected:
    void SetUp() override { playstory::Build(myNonVolatiles, myVolatiles); }

    // A started game with the opening event on the first day to be played.
    EgMain& Begin(EgDate end = EgDate(3, 12, 31))
    {
        EgMain& engine = StartGame(EgDate(1, 5, 1), end);
        // PlayDays moves to the next day before playing it, so the opening sits on 2 May when the
        // game starts on 1 May.
        engine.GetCalendar()->AddEventId(engine.GetCurrentDate() + 1, playstory::kOpening);
        return engine;
    }

    // Plays with a chooser that takes the entries in turn.
    void Play(EgMain& engine, int days)
    {
        EngineDriver driver(engine, kPlayer);
        // The modulo keeps the index inside the offered entries and needs at least one of them.
        // The counter belongs to the fixture, so a second Play goes on where the first stopped.
        driver.SetChooser(
            [this](const EgMain::EntryList& entries) { return myChoices++ % entries.size(); });
        ASSERT_TRUE(driver.PlayDays(days));
        // Ending idle means that a following Save is taken between events, not in the middle of
        // one.
        ASSERT_EQ(engine.GetEngineState(), EG_STATE_IDLE);
    }

    // The order is fixed: body, epilogue, then closing the context, and only then reading the
    // file, so that everything written has reached it. The result is a copy in memory, which a
    // later save under the same name does not change.
    Bytes Save(EgMain& engine, const char* name = "game.sav")
    {
        const std::string path = StoryTempPath(name);
        SerdesContext* ctx = SerdesCreateContextForWrite(path.c_str(), 1);
        EXPECT_NE(ctx, nullptr);
        EXPECT_EQ(engine.Save(ctx), 0);
        uint32_t crc = 0;
        EXPECT_EQ(SerdesWriteEpilogue(ctx, &crc), 0);
        EXPECT_EQ(SerdesDestroyContext(ctx), 0);
        return ReadBytes(path);
    }

    int Load(EgMain& engine, const Bytes& bytes, size_t size)
    {
        const std::string path = StoryTempPath("load.sav");
        WriteBytes(path, bytes, size);
        SerdesContext* ctx = SerdesCreateContextForRead(path.c_str(), 0);
        EXPECT_NE(ctx, nullptr);
        // The result goes back unchecked because several tests expect -1. The context is destroyed
        // on either outcome.
        int result = engine.Load(ctx);
        SerdesDestroyContext(ctx);
        return result;
    }

    // Choices made so far in this test. Reset it to 0 before a run that must repeat an earlier
    // one, and leave it alone when resuming a game.
    size_t myChoices = 0;
};

TEST_F(PlayTest, DriverPlaysSeveralWeeksOfTheStory)
{
    EgMain& engine = Begin();
    EngineDriver driver(engine, kPlayer);
    size_t choices = 0;
    driver.SetChooser([&](const EgMain::EntryList& entries) { return choices++ % entries.size(); });
    ASSERT_TRUE(driver.PlayDays(28));
    // 1 May plus 28 days.
    EXPECT_EQ(engine.GetCurrentDate(), EgDate(1, 5, 29));

    std::vector<uint32_t> begun;
    int open = 0;
    for (const std::string& line : driver.Log())
    {
        unsigned id = 0;
        // sscanf gives 1 only if the literal text matched and an id was read, so log lines of
        // other kinds fall through both branches.
        if (std::sscanf(line.c_str(), "begin 0x%x", &id) == 1)
        {
            begun.push_back(id);
            ++open;
        }
        else if (std::sscanf(line.c_str(), "end 0x%x", &id) == 1)
        {
            EXPECT_EQ(id, begun.back());
            --open;
        }
        EXPECT_GE(open, 0);
        // With the lower bound above, this says that events never nest: each one ends before
        // another begins.
        EXPECT_LE(open, 1);
    }
    // The opening, then the five plot events in shuffled order with the follow-up two days after
    // the third; then random events of the two met characters on most days.
    ASSERT_GE(begun.size(), 15u);
    EXPECT_EQ(begun[0], playstory::kOpening);
    std::vector<uint32_t> plots;
    for (uint32_t id : begun)
    {
        // The five plot events have consecutive ids. A repeated one would push the count past 5.
        if (id >= 0x2000 && id <= 0x2004)
        {
            plots.push_back(id);
        }
    }
    EXPECT_EQ(plots.size(), 5u);
    EXPECT_NE(std::find(begun.begin(), begun.end(), playstory::kFollowUp), begun.end());
    EXPECT_EQ(std::find(begun.begin(), begun.end(), 0x5000u), begun.end());  // Cid never met
    // Ben's second event needs the last plot event picked first.
    auto late = std::find(begun.begin(), begun.end(), 0x4001u);
    auto lastPlot = std::find(begun.begin(), begun.end(), 0x2004u);
    ASSERT_NE(late, begun.end()) << ::testing::PrintToString(begun);
    // The iterators compare log positions. Were the last plot event missing, lastPlot would be
    // end(), which no found position exceeds, so this check would fail as well.
    EXPECT_GT(late, lastPlot);
    EXPECT_GT(choices, 5u);
    EXPECT_EQ(engine.GetVariable(playstory::kLastChoice)->value != 0, true);
    EXPECT_EQ(engine.GetEngineState(), EG_STATE_IDLE);
}

// Calendar body of a game from 1 May y1 to 31 Dec y3: current date, 975 days of
// {scalar, event id, tag}, terminator.
constexpr size_t kCalendarBodySize = 4 + 975 * 10 + 4;

TEST_F(PlayTest, SaveThenLoadIntoAFreshGameGivesTheSameGame)
{
    EgMain& played = Begin();
    Play(played, 40);
    // A count still at zero would make the later comparison pass even if the load carried nothing
    // over.
    ASSERT_NE(played.GetVariable(playstory::kCount)->value, 0);
    const Bytes saved = Save(played);

    EgMain& fresh = StartGame();
    // Both pointers are taken before the load, so that the checks can tell records updated in
    // place from records replaced.
    SerdesCharacter* amy = fresh.GetCharacter(playstory::kAmy);
    SerdesVariable* count = fresh.GetVariable(playstory::kCount);
    ASSERT_EQ(Load(fresh, saved, saved.size()), 0);

    // Records the client held keep their address and carry the saved values.
    EXPECT_EQ(fresh.GetCharacter(playstory::kAmy), amy);
    EXPECT_EQ(fresh.GetVariable(playstory::kCount), count);
    EXPECT_EQ(count->value, played.GetVariable(playstory::kCount)->value);
    EXPECT_EQ(fresh.GetCurrentDate(), played.GetCurrentDate());
    EXPECT_EQ(fresh.GetScheduler()->GetRoundRobinCharacterId(),
              played.GetScheduler()->GetRoundRobinCharacterId());
    // Calendar, lists, characters and variables: the whole save body.
    EXPECT_EQ(Save(fresh, "again.sav"), saved);
}

TEST_F(PlayTest, FailedLoadLeavesTheRunningGameUntouched)
{
    EgMain& source = Begin();
    Play(source, 20);
    const Bytes saved = Save(source);

    // A game that runs a year beyond: its calendar names days the target lacks.
    EgMain& longer = StartGame(EgDate(1, 5, 1), EgDate(4, 12, 31));
    const Bytes longerSave = Save(longer, "longer.sav");

    // The target has the shorter default range, which ends in year 3, so the save of the longer
    // game does not fit it.
    EgMain& running = Begin();
    Play(running, 7);
    SerdesCharacter* amy = running.GetCharacter(playstory::kAmy);
    const Bytes before = Save(running, "before.sav");

    struct Case
    {
        const char* what;
        const Bytes* bytes;
        size_t size;
    };
    // The cuts fall at different depths: 9768 bytes keep the calendar and 10 bytes of what
    // follows; 9758 stop exactly at the calendar's end; 100 bytes hold the current date, nine
    // whole days and 6 bytes of the tenth.
    const Case cases[] = {
        {"cut inside the scheduler body", &saved, kCalendarBodySize + 10},
        {"cut right after the calendar", &saved, kCalendarBodySize},
        {"cut inside the calendar", &saved, 100},
        {"days outside the range", &longerSave, longerSave.size()},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Load(running, *c.bytes, c.size), -1) << c.what;
        // Matching bytes show that nothing saved has changed. The cases share one running game, so
        // this also gives the next case the same starting point.
        EXPECT_EQ(Save(running, "after.sav"), before) << c.what;
        EXPECT_EQ(running.GetCharacter(playstory::kAmy), amy);
    }
}

TEST_F(PlayTest, SavedCurrentDateOutsideTheCalendarFailsTheLoad)
{
    EgMain& engine = Begin();
    Bytes saved = Save(engine);
    // The first calendar word is the current date; make it a day before the start.
    const std::string path = StoryTempPath("date.sav");
    // Writing the date through the same writer gives it the byte order of a real save, with no
    // need to assemble it by hand.
    SerdesContext* ctx = SerdesCreateContextForWrite(path.c_str(), 0);
    ASSERT_NE(ctx, nullptr);
    SerdesWriteU32(ctx, EgDate(0, 12, 31).GetScalar());
    SerdesDestroyContext(ctx);
    // Read only after the context is destroyed, when the word is in the file.
    Bytes word = ReadBytes(path);
    std::memcpy(saved.data(), word.data(), 4);
    EXPECT_EQ(Load(engine, saved, saved.size()), -1);
}

TEST_F(PlayTest, SameSeedAndChoicesGiveTheSameGameAcrossASaveAndLoad)
{
    EgMain& first = Begin();
    Play(first, 30);
    const Bytes straight = Save(first, "straight.sav");
    first.Deinit();

    // The second run must give the same answers as the first, so its choices are counted from 0
    // again.
    myChoices = 0;
    EgMain& second = Begin();
    Play(second, 30);
    // Establishes that a plain replay is repeatable. Without that, a difference after the resume
    // below could not be blamed on saving or loading.
    EXPECT_EQ(Save(second, "second.sav"), straight);
    second.Deinit();

    myChoices = 0;
    EgMain& before = Begin();
    Play(before, 15);
    const Bytes midway = Save(before, "midway.sav");
    // Taken before the next game starts, since starting one may draw from the same generator.
    const uint32_t seed = Rng32GetSeed();
    before.Deinit();

    EgMain& after = StartGame();
    ASSERT_EQ(Load(after, midway, midway.size()), 0);
    Rng32SetSeed(seed);  // the bridge restores it from the save's metadata
    // The choice counter is not reset here: these 15 days continue the 15 played before the save,
    // and together they must equal the 30 played straight through.
    Play(after, 15);
    EXPECT_EQ(Save(after, "resumed.sav"), straight);
}

TEST_F(PlayTest, NewResetsTheStateMachineAndPendingEndFlags)
{
    EgMain& engine = Begin();
    ASSERT_EQ(engine.ExecuteEvent(kPlayer, playstory::kOpening, false, false), 0);
    // Run directly rather than from the event's script. It leaves an end-game flag waiting for the
    // event's end, while the event itself stays open.
    SerdesListNodeCmd_t endGame{};
    endGame.opcode = SERDES_OP_END_GAME;
    ASSERT_EQ(engine.ExecuteCmd(engine.GetCharacter(kPlayer), engine.GetCurrentDate(), &endGame),
              0);
    ASSERT_EQ(engine.GetEngineState(), EG_STATE_CMDS_PENDING);

    // Restarts the same engine object with an event still in progress.
    ASSERT_EQ(NewGame(engine), 0);
    EXPECT_EQ(engine.GetEngineState(), EG_STATE_IDLE);
    EXPECT_EQ(engine.GetCurrentEvent(), nullptr);
    EXPECT_EQ(engine.GetCurrentCmd(), nullptr);
    EXPECT_EQ(engine.EventAdvance(kPlayer), -1);

    // The next event's end carries no end-game flag from the abandoned game.
    engine.GetCalendar()->AddEventId(engine.GetCurrentDate() + 1, playstory::kOpening);
    EngineDriver driver(engine, kPlayer);
    ASSERT_TRUE(driver.PlayDays(1));
    // End flags are logged after the event's end line, so a surviving flag would make "endgame"
    // the last entry.
    EXPECT_EQ(driver.Log().back(), "end 0x1000");
}

}  // namespace
