#include "bridgefixture.h"

#include "Engine/egcalendar.h"
#include "Main/logger.h"
#include "Settings/folders.h"
#include "Utilities/regularfile.h"
#include "Utilities/rng.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

void SetToday(RenaiEngine& engine, EgDate date)
{
    engine.GetCalendar()->SetCurrentDate(date);
}

std::vector<std::string> theFileReports;

void RecordFileReport(const char* message)
{
    theFileReports.push_back(message);
}

// Reports of files that are not files go to the test; a blocking open ends the test.
class NotAFileTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        theFileReports.clear();
        // The logger takes the reports when it starts: it starts first, and gets them back after.
        RenaiLogger::GetSingleton();
        myLoggersHandler = RegularFileSetWarningHandler(RecordFileReport);
        alarm(60);
    }
    void TearDown() override
    {
        alarm(0);
        RegularFileSetWarningHandler(myLoggersHandler);
        BridgeTest::TearDown();
    }

    static int Reports(const std::string& path)
    {
        return static_cast<int>(std::count(theFileReports.begin(), theFileReports.end(),
                                           path + " is not a regular file; it cannot be used."));
    }

    RegularFileWarningHandler myLoggersHandler = nullptr;
};

}  // namespace

TEST_F(BridgeTest, RecordIsFilledFromTheRunningGame)
{
    TestEngine& engine = Start();
    engine.GetVariable(kAttentive)->value = 1;
    engine.GetVariable(kEncyclopaedic)->value = -2;
    engine.GetVariable(kEndingFirst[0])->value = 1;   // Alice
    engine.GetVariable(kEndingFirst[9])->value = 1;   // Yui
    engine.GetVariable(kEndingSecond[3])->value = 1;  // Kasumi
    engine.GetCharacter(kPlayer)->stats.physical = 77;
    SetToday(engine, EgDate(1, 6, 3));
    engine.ScheduleActivity(kStudy);

    const std::string memo(600, 'm');
    ASSERT_EQ(engine.SaveSlot(4, memo.c_str(), false), 0);
    SfMetaData_t record;
    ASSERT_EQ(engine.GetSlotMetaDataFromFile(4, &record), 0);
    EXPECT_EQ(record.magic, SaveFileMagic);
    EXPECT_EQ(record.version, 2);
    EXPECT_EQ(std::string(record.memo), memo.substr(0, 511));
    EXPECT_EQ(record.cycle, 3);
    EXPECT_EQ(record.date, EgDate(1, 6, 3).GetScalar());
    EXPECT_EQ(record.periodEnd, engine.GetPeriodEnd().GetScalar());
    EXPECT_EQ(record.stats.physical, 77);
    EXPECT_STREQ(record.firstName, "Taro");
    EXPECT_STREQ(record.lastName, "Yamada");
    EXPECT_EQ(record.quirks, 0x101u);
    EXPECT_EQ(record.birthday, 123);
    EXPECT_EQ(record.bloodType, 2);
    EXPECT_EQ(record.randSeed, Rng32GetSeed());
    EXPECT_EQ(record.endingBits1, 0x401u);
    EXPECT_EQ(record.endingBits2, 0x010u);
    EXPECT_STREQ(record.build, "Demo v1.0.4");
}

TEST_F(BridgeTest, FileTooShortForItsHeaderIsNoSave)
{
    TestEngine& engine = Start();
    ASSERT_EQ(engine.SaveSlot(1, "one", false), 0);
    std::vector<uint8_t> bytes = ReadBytes(SlotFile(1));
    ASSERT_GT(bytes.size(), 3980u);
    EXPECT_TRUE(engine.DoesExistSaveFile(1));
    long time = 0;
    EXPECT_EQ(engine.GetSaveFileTime(1, &time), 0);
    EXPECT_GT(time, 0);

    bytes.resize(3979);
    WriteBytes(SlotFile(1), bytes);
    SfMetaData_t record;
    EXPECT_FALSE(engine.DoesExistSaveFile(1));
    EXPECT_EQ(engine.GetSlotMetaDataFromFile(1, &record), -1);
    EXPECT_EQ(engine.GetSaveFileTime(1, &time), -1);
    EXPECT_EQ(engine.LoadSlot(1), -1);
    EXPECT_FALSE(engine.DoesExistSaveFile(1, 50));

    ASSERT_EQ(engine.SaveSlot(50, "fifty", false), 0);
    EXPECT_TRUE(engine.DoesExistSaveFile(1, 50));
    EXPECT_FALSE(engine.DoesExistSaveFile(1, 49));
}

TEST_F(BridgeTest, DamagedBodyPassesTheHeaderCheckButLoadsNothing)
{
    TestEngine& engine = Start();
    SetToday(engine, EgDate(1, 7, 1));
    engine.ScheduleActivity(kStudy);
    ASSERT_EQ(engine.SaveSlot(2, "two", false), 0);
    std::vector<uint8_t> bytes = ReadBytes(SlotFile(2));
    bytes[3990] ^= 0x01;
    WriteBytes(SlotFile(2), bytes);

    // The running game moved on since the save.
    SetToday(engine, EgDate(1, 8, 10));
    engine.ScheduleActivity(kStudy);
    engine.GetVariable(kScore)->value = 42;
    const EgDate periodEnd = engine.GetPeriodEnd();
    Rng32SetSeed(12345);

    EXPECT_TRUE(engine.DoesExistSaveFile(2));
    EXPECT_EQ(engine.CheckCrc32(SlotFile(2).c_str(), true), -1);
    EXPECT_EQ(engine.LoadSlot(2), -1);
    EXPECT_EQ(engine.GetCurrentDate(), EgDate(1, 8, 10));
    EXPECT_EQ(engine.GetPeriodEnd(), periodEnd);
    EXPECT_EQ(Variable(engine, kScore), 42);
    EXPECT_EQ(Rng32GetSeed(), 12345u);

    // A body cut short fails the load itself, and it too changes nothing.
    bytes.resize(4000);
    WriteBytes(SlotFile(2), bytes);
    SfMetaData_t record;
    EXPECT_EQ(engine.Load(SlotFile(2).c_str(), &record), -1);
    EXPECT_EQ(engine.GetCurrentDate(), EgDate(1, 8, 10));
    EXPECT_EQ(engine.GetPeriodEnd(), periodEnd);
    EXPECT_EQ(Rng32GetSeed(), 12345u);
}

TEST_F(BridgeTest, AutosaveKeepsThePreviousOneAsBackup)
{
    TestEngine& engine = Start();
    const std::string backup = SlotFile(0) + ".backup";
    std::vector<std::vector<uint8_t>> saves;
    for (int i = 0; i < 3; ++i)
    {
        SetToday(engine, EgDate(1, 6, 1 + i));
        engine.AutoSave();
        saves.push_back(ReadBytes(SlotFile(0)));
        if (i == 1)
        {
            EXPECT_EQ(ReadBytes(backup), saves[0]);
        }
    }
    EXPECT_NE(saves[1], saves[2]);
    EXPECT_EQ(ReadBytes(backup), saves[1]);
    SfMetaData_t record;
    ASSERT_EQ(engine.GetSlotMetaDataFromFile(0, &record), 0);
    EXPECT_EQ(record.date, EgDate(1, 6, 3).GetScalar());
}

TEST_F(NotAFileTest, FailedSaveKeepsTheSlotAndItsBackup)
{
    TestEngine& engine = Start();
    ASSERT_EQ(engine.SaveSlot(3, "kept", false), 0);
    engine.AutoSave();
    SetToday(engine, EgDate(1, 6, 9));
    engine.AutoSave();
    const std::vector<uint8_t> slot3 = ReadBytes(SlotFile(3));
    const std::vector<uint8_t> slot0 = ReadBytes(SlotFile(0));
    const std::vector<uint8_t> backup = ReadBytes(SlotFile(0) + ".backup");
    SetToday(engine, EgDate(1, 6, 20));

    // A folder with files in it where the save writes its temporary file or the backup's copy:
    // the save fails, named once however often it is tried, and nothing kept is touched.
    const std::string leftovers[] = {SlotFile(3) + ".tmp", SlotFile(0) + ".tmp",
                                     SlotFile(0) + ".backup.tmp"};
    for (const std::string& leftover : leftovers)
    {
        SCOPED_TRACE(leftover);
        std::filesystem::create_directories(leftover + "/inside");
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (leftover == leftovers[0])
                EXPECT_EQ(engine.SaveSlot(3, "lost", false), -1);
            else
                engine.AutoSave();
        }
        EXPECT_EQ(Reports(leftover), 1);
        EXPECT_EQ(ReadBytes(SlotFile(3)), slot3);
        EXPECT_EQ(ReadBytes(SlotFile(0)), slot0);
        std::filesystem::remove_all(leftover);
        EXPECT_EQ(ReadBytes(SlotFile(0) + ".backup"), backup);
    }
    EXPECT_EQ(theFileReports.size(), 3u);
}

// Whatever stands at the backup's name never stops the autosave: a FIFO or an empty folder gives
// way to the backup, and a folder with something in it stays as it was while the autosave is
// written without a backup, which the log says. Each autosave loads.
TEST_F(NotAFileTest, WhateverStandsAtTheBackupsNameNeverStopsTheAutosave)
{
    TestEngine& engine = Start();
    const std::string backup = SlotFile(0) + ".backup";
    const std::string log = SettingsAppDataFolder() + "/log.txt";
    const std::string missed =
        "WARNING: The save before this one in slot 0 could not be kept "
        "as its backup: " +
        backup + ": Is a directory.";
    const auto logged = [&] {
        std::ifstream in(log);
        int count = 0;
        for (std::string line; std::getline(in, line);)
            count += line == missed ? 1 : 0;
        return count;
    };
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        bool givesWay;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(backup.c_str(), 0600), 0); }, true},
        {"an empty folder", [&] { std::filesystem::create_directory(backup); }, true},
        {"a folder with something in it",
         [&] {
             std::filesystem::create_directory(backup);
             WriteBytes(backup + "/inside", {'k', 'e', 'p', 't'});
         },
         false},
    };
    engine.AutoSave();
    int day = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(backup);
        c.arrange();
        const std::vector<uint8_t> before = ReadBytes(SlotFile(0));
        const int missedBefore = logged();
        const EgDate date(1, 6, ++day);
        SetToday(engine, date);
        engine.AutoSave();
        EXPECT_NE(ReadBytes(SlotFile(0)), before) << "the autosave was written";
        if (c.givesWay)
        {
            ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(backup)));
            EXPECT_EQ(ReadBytes(backup), before);
        }
        else
        {
            EXPECT_EQ(ReadBytes(backup + "/inside"), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
            EXPECT_EQ(logged(), missedBefore + 1);
        }
        SetToday(engine, EgDate(1, 6, 28));
        ASSERT_EQ(engine.LoadSlot(0), 0) << engine.GetLastSlotFailure();
        EXPECT_EQ(engine.GetCurrentDate(), date);
    }
    EXPECT_EQ(Reports(backup), 1) << "named once";
}

// Whatever stands at the temporary name of a save, of the backup's copy or of a kept copy (a
// link to a file elsewhere or to nowhere, a folder, a FIFO, a copy cut short) neither receives
// the data nor stops the save: the file is written in its own place and nothing outside changes.
TEST_F(BridgeTest, WhateverStandsAtATemporaryNameGivesWayToTheSave)
{
    TestEngine& engine = Start();
    engine.AutoSave();
    ASSERT_EQ(engine.SaveSlot(2, "other", false), 0);
    std::vector<uint8_t> foreign = ReadBytes(SlotFile(2));
    foreign[40] ^= 0x01;  // the record no longer reads: a save into slot 2 keeps a copy
    const std::string outside = std::filesystem::path(AppData()).parent_path() / "outside";
    const std::string nowhere = std::filesystem::path(AppData()).parent_path() / "nowhere";
    const std::vector<uint8_t> outsideBytes = {'k', 'e', 'p', 't'};

    struct Saved
    {
        const char* what;
        std::string file;  // written through its temporary file, file + ".tmp"
        std::function<int()> save;
        std::function<bool()> written;  // the file holds what it should
    };
    std::vector<uint8_t> slot0;
    const Saved saves[] = {
        {"a save", SlotFile(3), [&] { return engine.SaveSlot(3, "mine", false); },
         [&] { return engine.DoesExistSaveFile(3); }},
        {"a backup", SlotFile(0) + ".backup",
         [&] {
             slot0 = ReadBytes(SlotFile(0));
             return engine.SaveSlot(0, "auto", true);
         },
         [&] { return ReadBytes(SlotFile(0) + ".backup") == slot0; }},
        {"a kept copy", SlotFile(2) + ".kept",
         [&] {
             WriteBytes(SlotFile(2), foreign);
             return engine.SaveSlot(2, "mine", false);
         },
         [&] { return ReadBytes(SlotFile(2) + ".kept") == foreign; }},
    };
    struct Leftover
    {
        const char* what;
        std::function<void(const std::string&)> arrange;
    };
    const Leftover leftovers[] = {
        {"a link to a file elsewhere",
         [&](const std::string& at) { std::filesystem::create_symlink(outside, at); }},
        {"a link to nowhere",
         [&](const std::string& at) { std::filesystem::create_symlink(nowhere, at); }},
        {"a folder", [](const std::string& at) { std::filesystem::create_directory(at); }},
        {"a FIFO", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
        {"a copy cut short",
         [](const std::string& at) {
             WriteBytes(at, {1, 2, 3});
         }},
    };
    for (const Saved& saved : saves)
    {
        for (const Leftover& leftover : leftovers)
        {
            SCOPED_TRACE(std::string(saved.what) + ", " + leftover.what);
            WriteBytes(outside, outsideBytes);
            const std::string temporary = saved.file + ".tmp";
            leftover.arrange(temporary);
            EXPECT_EQ(saved.save(), 0) << engine.GetLastSlotFailure();
            struct stat info = {};
            EXPECT_EQ(lstat(saved.file.c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_TRUE(saved.written());
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temporary)));
            EXPECT_EQ(ReadBytes(outside), outsideBytes);
            EXPECT_FALSE(std::filesystem::exists(nowhere));
            // Each case starts alike, whatever the last one left.
            for (const std::string& left : {temporary, nowhere})
                std::filesystem::remove(left);
            if (saved.file == SlotFile(2) + ".kept")
                std::filesystem::remove(saved.file);  // the next copy takes the same name
        }
    }
}

TEST_F(BridgeTest, SaveNamingArcsTheStoryLacksIsNotLoaded)
{
    constexpr uint32_t kPlotArc = 0x400, kRandomArc = 0x401, kNoArc = 0x999;
    myNonVolatiles.AddArc(kPlotArc, SERDES_ARC_TYPE_AUTO);
    myNonVolatiles.AddArc(kRandomArc, SERDES_ARC_TYPE_RANDOM);
    TestEngine& engine = Start();
    struct Case
    {
        uint32_t plotArc;
        uint32_t randomArc;
        bool loads;
    };
    const Case cases[] = {
        {kPlotArc, kRandomArc, true}, {0, 0, true},         {kNoArc, 0, false}, {0, kNoArc, false},
        {kRandomArc, 0, false},       {0, kPlotArc, false},  // an arc of the other kind
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.plotArc) + " " + std::to_string(c.randomArc));
        engine.SetAutoArc(kPlotArc);
        engine.SetRandomArc(0);
        SfMetaData_t record;
        ASSERT_EQ(engine.GetSlotMetaDataFromCurrentGame(&record), 0);
        record.plotArc = c.plotArc;
        record.randomArc = c.randomArc;
        ASSERT_EQ(engine.Save(SlotFile(4).c_str(), &record, false), 0);
        ASSERT_TRUE(engine.DoesExistSaveFile(4));

        EXPECT_EQ(engine.LoadSlot(4), c.loads ? 0 : -1);
        EXPECT_EQ(engine.GetAutoArc(), c.loads ? c.plotArc : kPlotArc);
        EXPECT_EQ(engine.GetRandomArc(), c.loads ? c.randomArc : 0u);
    }
}

TEST_F(BridgeTest, DeleteSlotRemovesItsFile)
{
    TestEngine& engine = Start();
    ASSERT_EQ(engine.SaveSlot(7, "seven", false), 0);
    EXPECT_EQ(engine.DeleteSlot(7), 0);
    EXPECT_FALSE(engine.DoesExistSaveFile(7));
    EXPECT_EQ(engine.DeleteSlot(7), -1);
}

// Save in the middle of the game, load it in a fresh process and play on: both games go the
// same way, dice included.
TEST_F(BridgeTest, LoadedGamePlaysOnLikeTheSavedOne)
{
    // In the folder of this run of the program, which the re-executed child shares: another run
    // at the same time has its own.
    const char* home = std::getenv("BQ_TEST_PRIVATE_HOME");
    ASSERT_NE(home, nullptr);
    const std::string exchange = std::string(home) + "/fresh-process";
    std::filesystem::remove_all(exchange);
    std::filesystem::create_directories(exchange);

    // The first game runs in a process of its own and leaves its save and its outcome.
    EXPECT_EXIT(
        {
            TestEngine& first = Start();
            TestClient client(first);
            SetToday(first, EgDate(1, 5, 10));
            first.ScheduleActivity(kStudy);
            bool ok = client.TickUntilIdle() && first.SaveSlot(1, "middle", false) == 0;
            first.ScheduleActivity(kStudy);
            ok = ok && client.TickUntilIdle();
            std::filesystem::copy_file(SlotFile(1), exchange + "/1.sav");
            std::ofstream out(exchange + "/outcome.txt");
            out << Variable(first, kScore) << ' ' << Variable(first, kDaysPlayed) << ' '
                << first.GetCurrentDate().GetScalar() << ' ' << Rng32GetSeed() << '\n';
            out.close();
            std::exit(ok && out ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    int score = 0, days = 0, date = 0;
    uint32_t seed = 0;
    std::ifstream outcome(exchange + "/outcome.txt");
    ASSERT_TRUE(outcome >> score >> days >> date >> seed);
    EXPECT_GT(score, 0);

    TestEngine& second = Start();
    TestClient client(second);
    second.GetCharacter(kPlayer)->stats.physical = 5;  // differs from the save until the load
    std::filesystem::copy_file(exchange + "/1.sav", SlotFile(1));
    ASSERT_EQ(second.LoadSlot(1), 0);
    EXPECT_FALSE(second.HasUnsavedChanges());
    EXPECT_STREQ(second.GetBuildString(), "Demo v1.0.4");
    EXPECT_EQ(second.GetCharacter(kPlayer)->stats.physical, 0);
    second.ScheduleActivity(kStudy);
    ASSERT_TRUE(client.TickUntilIdle());
    EXPECT_EQ(Variable(second, kScore), score);
    EXPECT_EQ(Variable(second, kDaysPlayed), days);
    EXPECT_EQ(second.GetCurrentDate().GetScalar(), date);
    EXPECT_EQ(Rng32GetSeed(), seed);
    EXPECT_TRUE(second.HasUnsavedChanges());
}

TEST_F(NotAFileTest, FifoOrFolderInASlotsPlaceIsNoSave)
{
    TestEngine& engine = Start();
    ASSERT_EQ(mkfifo(SlotFile(1).c_str(), 0600), 0);
    std::filesystem::create_directory(SlotFile(2));
    SetToday(engine, EgDate(1, 6, 3));
    const EgDate periodEnd = engine.GetPeriodEnd();

    for (int round = 0; round < 2; ++round)
    {
        EXPECT_FALSE(engine.DoesExistSaveFile(1, 50));
        for (int slot : {1, 2})
        {
            SCOPED_TRACE(slot);
            const std::string path = SlotFile(slot);
            SfMetaData_t record;
            long time = 0;
            EXPECT_EQ(engine.GetSlotMetaDataFromFile(slot, &record), -1);
            EXPECT_EQ(engine.GetSaveFileTime(slot, &time), -1);
            EXPECT_EQ(engine.CheckCrc32(path.c_str(), true), -1);
            EXPECT_EQ(engine.LoadSlot(slot), -1);
            EXPECT_EQ(engine.Load(path.c_str(), &record), -1);
            EXPECT_EQ(Reports(path), 1);
        }
    }
    EXPECT_EQ(engine.GetCurrentDate(), EgDate(1, 6, 3));
    EXPECT_EQ(engine.GetPeriodEnd(), periodEnd);

    // Saving replaces the FIFO with a save; the folder stays and the save fails.
    EXPECT_EQ(engine.SaveSlot(1, "one", false), 0);
    EXPECT_TRUE(engine.DoesExistSaveFile(1));
    EXPECT_EQ(engine.LoadSlot(1), 0);
    EXPECT_EQ(engine.SaveSlot(2, "two", false), -1);
    EXPECT_TRUE(std::filesystem::is_directory(SlotFile(2)));
    EXPECT_EQ(Reports(SlotFile(2)), 1);
}

TEST_F(BridgeTest, SavedPeriodEndMustBeOneThePeriodTableCouldGive)
{
    TestEngine& engine = Start();
    const EgDate first = engine.GetCalendar()->GetStartDate();
    const EgDate last = engine.GetCalendar()->GetEndDate();
    struct Case
    {
        EgDate date;
        EgDate periodEnd;
        bool loads;
    };
    std::vector<Case> cases = {
        {EgDate(1, 5, 6), last, false},             // months with no activity chosen
        {EgDate(1, 5, 6), EgDate(1, 5, 5), false},  // before the date
        {EgDate(1, 5, 6), first, true},             // the script ended the period
        {EgDate(3, 12, 30), last, true},            // a period cut at the calendar's end
        {EgDate(3, 12, 30), last + 1, false},       // past the calendar
        {last, last, true},
        {first, first, true},
    };
    // Every weekday: the end of a period begun that day, and one day more.
    for (int day = 7; day < 14; ++day)
    {
        const EgDate date(1, 6, day);
        const EgDate end =
            date + RenaiEngine::PeriodLength(engine.GetCalendar()->GetDayOfWeek(date));
        cases.push_back({date, date, true});
        cases.push_back({date, end, true});
        cases.push_back({date, end + 1, false});
    }

    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.date.GetScalar()) + " " +
                     std::to_string(c.periodEnd.GetScalar()));
        SetToday(engine, c.date);
        SfMetaData_t record;
        ASSERT_EQ(engine.GetSlotMetaDataFromCurrentGame(&record), 0);
        record.periodEnd = c.periodEnd.GetScalar();
        ASSERT_EQ(engine.Save(SlotFile(5).c_str(), &record, false), 0);

        // The running game is elsewhere; a refused load leaves it there.
        SetToday(engine, EgDate(2, 3, 3));
        engine.ScheduleActivity(kStudy);
        const EgDate runningEnd = engine.GetPeriodEnd();
        Rng32SetSeed(777);
        EXPECT_EQ(engine.LoadSlot(5), c.loads ? 0 : -1);
        EXPECT_EQ(engine.GetCurrentDate(), c.loads ? c.date : EgDate(2, 3, 3));
        EXPECT_EQ(engine.GetPeriodEnd(), c.loads ? c.periodEnd : runningEnd);
        if (!c.loads)
        {
            EXPECT_EQ(Rng32GetSeed(), 777u);
        }
    }
}

TEST_F(BridgeTest, ALoadedSeedThatWouldLockTheGeneratorBecomesOne)
{
    TestEngine& engine = Start();
    for (uint32_t stored : {0u, 2147483647u, 4294967294u, 77u})
    {
        Rng32SetSeed(stored);
        ASSERT_EQ(engine.SaveSlot(3, "seed", false), 0);
        Rng32SetSeed(5);
        ASSERT_EQ(engine.LoadSlot(3), 0);
        EXPECT_EQ(Rng32GetSeed(), stored == 77u ? 77u : 1u) << stored;
        Rng32();  // and it moves
        EXPECT_NE(Rng32GetSeed(), stored == 77u ? 77u : 1u) << stored;
    }
}

// A save of another build of the story, with a variable and a character fewer and one of each
// more, loads into the new game's state: what it lacks does not keep the running game's values.
// The records keep their addresses; what the two builds do not share is named once.
TEST_F(BridgeTest, ALoadStartsFromTheNewGameAndNamesWhatTheStoryDoesNotShare)
{
    SerdesVariable* renamed = myVolatiles.AddVariable(0x7A0, 3);
    SerdesCharacter* someone = myVolatiles.AddCharacter(0x1A0, "Kei", "Mori");
    someone->stats.physical = 10;
    TestEngine& older = Start();
    older.GetVariable(0x7A0)->value = 9;
    older.GetVariable(kScore)->value = 70;
    ASSERT_EQ(older.SaveSlot(1, "older build", false), 0);

    // The next build knows both records under other ids.
    renamed->id = 0x7A1;
    someone->id = 0x1A1;
    TestEngine& engine = Start();
    SerdesVariable* variable = engine.GetVariable(0x7A1);
    SerdesCharacter* character = engine.GetCharacter(0x1A1);
    variable->value = 42;
    character->stats.physical = 500;
    std::free(character->firstName);
    character->firstName = SerdesStringDuplicate("Renamed");
    engine.GetVariable(kScore)->value = 5;

    const auto warnings = [] {
        std::ifstream log(RenaiLogger::GetSingleton()->GetLogFilePath());
        int count = 0;
        for (std::string line; std::getline(log, line);)
            count += line.rfind("WARNING: ", 0) == 0 &&
                     line.find("saved by another build of the story") != std::string::npos;
        return count;
    };
    const int before = warnings();
    ASSERT_EQ(engine.LoadSlot(1), 0);
    EXPECT_EQ(Variable(engine, kScore), 70);
    EXPECT_EQ(engine.GetVariable(0x7A1), variable);
    EXPECT_EQ(variable->value, 3);
    EXPECT_EQ(engine.GetCharacter(0x1A1), character);
    EXPECT_EQ(character->stats.physical, 10);
    EXPECT_STREQ(character->firstName, "Kei");
    EXPECT_EQ(engine.GetVariable(0x7A0), nullptr);
    EXPECT_EQ(engine.GetCharacter(0x1A0), nullptr);
    EXPECT_EQ(warnings(), before + 1);
    const EgMergeReport& report = engine.GetLastLoadReport();
    EXPECT_EQ(report.unknownCharacters, 1u);
    EXPECT_EQ(report.unknownVariables, 1u);
    EXPECT_EQ(report.missingCharacters, 1u);
    EXPECT_EQ(report.missingVariables, 1u);

    // A save of the same build says nothing.
    ASSERT_EQ(engine.SaveSlot(2, "this build", false), 0);
    ASSERT_EQ(engine.LoadSlot(2), 0);
    EXPECT_TRUE(engine.GetLastLoadReport().Matched());
    EXPECT_EQ(warnings(), before + 1);
}

// A save that cannot be written names the error of the write or the rename; the slot keeps
// what it held.
TEST_F(BridgeTest, AFailedSaveSaysWhy)
{
    TestEngine& engine = Start();
    ASSERT_EQ(engine.SaveSlot(1, "kept", false), 0);
    const std::vector<uint8_t> kept = ReadBytes(SlotFile(1));
    struct Case
    {
        const char* what;
        int slot;
        std::function<void()> arrange, restore;
        std::string reason;
    };
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit unlimited = limit;
    const Case cases[] = {
        {"a folder in the slot's place", 2,
         [&] { std::filesystem::create_directories(SlotFile(2) + "/inside"); },
         [&] { std::filesystem::remove_all(SlotFile(2)); }, "Is a directory"},
        {"the folder gone", 1, [&] { std::filesystem::rename(AppData(), AppData() + ".away"); },
         [&] { std::filesystem::rename(AppData() + ".away", AppData()); },
         "No such file or directory"},
        // Files may grow no further, as on a full disk.
        {"no room for the file", 1,
         [&] {
             std::signal(SIGXFSZ, SIG_IGN);
             struct rlimit small = unlimited;
             small.rlim_cur = 2000;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] {
             setrlimit(RLIMIT_FSIZE, &unlimited);
             std::signal(SIGXFSZ, SIG_DFL);
         },
         "File too large"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.arrange();
        const int result = engine.SaveSlot(c.slot, "lost", false);
        c.restore();
        EXPECT_EQ(result, -1);
        const std::string failure = engine.GetLastSlotFailure();
        // The file named is the slot's or its temporary file, whichever failed.
        EXPECT_EQ(failure.rfind(SlotFile(c.slot), 0), 0u) << failure;
        EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
        EXPECT_EQ(ReadBytes(SlotFile(1)), kept);
        EXPECT_FALSE(std::filesystem::exists(SlotFile(c.slot) + ".tmp"));
    }
}

// The load checks the header's date against its period end, and the game goes on from the date of
// the game in the file: a file whose two dates differ is refused, saying so, and the running game
// stays as it was.
TEST_F(BridgeTest, ASaveWhoseHeaderAndGameDisagreeOnTheDateIsNotLoaded)
{
    TestEngine& engine = Start();
    const EgDate first = engine.GetCalendar()->GetStartDate();
    for (const EgDate& body : {first + 89, EgDate(1, 6, 1), first})
    {
        SCOPED_TRACE(body.GetScalar());
        ASSERT_EQ(engine.LoadDefaultVolatiles(), 0);
        SfMetaData_t record;
        ASSERT_EQ(engine.GetSlotMetaDataFromCurrentGame(&record), 0);
        ASSERT_EQ(record.periodEnd, first.GetScalar());
        SetToday(engine, body);
        ASSERT_EQ(engine.Save(SlotFile(1).c_str(), &record, false), 0);
        ASSERT_TRUE(engine.DoesExistSaveFile(1));

        SetToday(engine, EgDate(2, 3, 3));
        engine.ScheduleActivity(kStudy);
        const EgDate runningEnd = engine.GetPeriodEnd();
        const bool agree = body == first;
        EXPECT_EQ(engine.LoadSlot(1), agree ? 0 : -1);
        EXPECT_EQ(engine.GetCurrentDate(), agree ? first : EgDate(2, 3, 3));
        EXPECT_EQ(engine.GetPeriodEnd(), agree ? first : runningEnd);
        if (!agree)
        {
            EXPECT_EQ(engine.GetLastSlotFailure(), SlotFile(1) + ": its header is dated day " +
                                                       std::to_string(first.GetScalar()) +
                                                       " and the game in it day " +
                                                       std::to_string(body.GetScalar()));
        }
    }
}

// What the game writes, its own load takes: a running game its load would refuse is not saved,
// the failure says why and the slot keeps what it held.
TEST_F(BridgeTest, NothingTheGameSavesIsRefusedByItsOwnLoad)
{
    TestEngine& engine = Start();
    const auto day = [&](EgDate date) { return std::to_string(date.GetScalar()); };
    const auto periodEndProblem = [&] {
        return "its period end (day " + day(engine.GetPeriodEnd()) +
               ") is not one a period begun by its date (day " + day(engine.GetCurrentDate()) +
               ") could have";
    };
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        std::function<std::string()> reason;  // null when the save is written
    };
    const Case cases[] = {
        {"a new game", [] {}, nullptr},
        {"a day into a period",
         [&] {
             SetToday(engine, EgDate(1, 6, 7));
             engine.ScheduleActivity(kStudy);
             SetToday(engine, EgDate(1, 6, 8));
         },
         nullptr},
        {"a period ended by the script", [&] { engine.CmdEndGame(); }, nullptr},
        // As after a load of a file whose game had run past its header's period end.
        {"the date past the period's end",
         [&] {
             SetToday(engine, EgDate(1, 6, 7));
             engine.ScheduleActivity(kStudy);
             SetToday(engine, EgDate(1, 7, 29));
         },
         periodEndProblem},
        {"an arc the story lacks", [&] { engine.SetAutoArc(0x999); },
         [] { return std::string("it names an arc the story lacks"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(engine.LoadDefaultVolatiles(), 0);
        engine.SetAutoArc(0);
        ASSERT_EQ(engine.SaveSlot(2, "kept", false), 0);
        const std::vector<uint8_t> kept = ReadBytes(SlotFile(2));
        c.arrange();
        const int saved = engine.SaveSlot(2, "running", false);
        if (!c.reason)
        {
            EXPECT_EQ(saved, 0);
            EXPECT_EQ(engine.LoadSlot(2), 0);
            continue;
        }
        EXPECT_EQ(saved, -1);
        EXPECT_EQ(engine.GetLastSlotFailure(), SlotFile(2) + ": not written, as " + c.reason());
        EXPECT_EQ(ReadBytes(SlotFile(2)), kept);
    }
}

// A file in a slot's place that this build does not read (another version, another build's
// key, a damaged header) may be a game another build reads: a save into the slot keeps a copy of
// it under the first free side name, and an autosave keeps its backup of the last good autosave.
TEST_F(BridgeTest, ASaveKeepsAsideTheFileThisBuildCannotRead)
{
    TestEngine& engine = Start();
    const auto writeForeign = [&](int slot, const std::function<void(SfMetaData_t&)>& edit) {
        SfMetaData_t record;
        ASSERT_EQ(engine.GetSlotMetaDataFromCurrentGame(&record), 0);
        edit(record);
        ASSERT_EQ(engine.Save(SlotFile(slot).c_str(), &record, false), 0);
        ASSERT_FALSE(engine.DoesExistSaveFile(slot));
        ASSERT_TRUE(engine.IsSlotTaken(slot));
    };
    const std::function<void(SfMetaData_t&)> foreign[] = {
        [](SfMetaData_t& r) { r.version = 3; },
        [](SfMetaData_t& r) { r.magic ^= 0x01000100; },
    };
    std::vector<std::vector<uint8_t>> others;
    for (const auto& edit : foreign)
    {
        writeForeign(2, edit);
        others.push_back(ReadBytes(SlotFile(2)));
        ASSERT_EQ(engine.SaveSlot(2, "mine", false), 0);
        EXPECT_TRUE(engine.DoesExistSaveFile(2));
    }
    EXPECT_EQ(ReadBytes(SlotFile(2) + ".kept"), others[0]);
    EXPECT_EQ(ReadBytes(SlotFile(2) + ".kept2"), others[1]);
    // A save of this build is replaced as before; a damaged header is kept too.
    ASSERT_EQ(engine.SaveSlot(2, "again", false), 0);
    EXPECT_FALSE(std::filesystem::exists(SlotFile(2) + ".kept3"));
    std::vector<uint8_t> damaged = ReadBytes(SlotFile(2));
    damaged[100] ^= 0x5a;
    WriteBytes(SlotFile(2), damaged);
    ASSERT_EQ(engine.SaveSlot(2, "mine", false), 0);
    EXPECT_EQ(ReadBytes(SlotFile(2) + ".kept3"), damaged);

    engine.AutoSave();
    engine.AutoSave();
    const std::vector<uint8_t> backup = ReadBytes(SlotFile(0) + ".backup");
    ASSERT_FALSE(backup.empty());
    writeForeign(0, foreign[0]);
    const std::vector<uint8_t> other = ReadBytes(SlotFile(0));
    engine.AutoSave();
    EXPECT_TRUE(engine.DoesExistSaveFile(0));
    EXPECT_EQ(ReadBytes(SlotFile(0) + ".kept"), other);
    EXPECT_EQ(ReadBytes(SlotFile(0) + ".backup"), backup);

    std::ifstream log(RenaiLogger::GetSingleton()->GetLogFilePath());
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("WARNING: " + SlotFile(2) + " is no save this build reads; it is kept as " +
                        SlotFile(2) + ".kept2.\n"),
              std::string::npos);
}

// The copy of a file this build cannot read is written whole or not at all: a copy that cannot
// be finished names the write's own error and leaves nothing under a kept name, and a copy cut
// off by a kill leaves only its temporary file, which the next save replaces with a whole copy.
TEST_F(BridgeTest, AKeptCopyIsWrittenWhole)
{
    TestEngine& engine = Start();
    const std::string kept = SlotFile(2) + ".kept";
    // A foreign file four times the size of a save: a file size limit of two saves lets the save
    // be written and stops the copy in its middle.
    ASSERT_EQ(engine.SaveSlot(2, "other", false), 0);
    std::vector<uint8_t> other = ReadBytes(SlotFile(2));
    const rlim_t limit = 2 * other.size();
    other.resize(4 * other.size(), 0x5a);
    other[40] ^= 0x01;  // the record no longer reads
    const auto arrange = [&] {
        WriteBytes(SlotFile(2), other);
        struct rlimit small;
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
    };
    struct rlimit unlimited;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);

    // As on a full disk: the write fails, and its error is the one given.
    std::signal(SIGXFSZ, SIG_IGN);
    arrange();
    ASSERT_FALSE(engine.DoesExistSaveFile(2));
    EXPECT_EQ(engine.SaveSlot(2, "mine", false), -1);
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(engine.GetLastSlotFailure(), kept + ".tmp: File too large");
    EXPECT_EQ(ReadBytes(SlotFile(2)), other);
    for (const std::string& leftover : {kept, kept + ".tmp", SlotFile(2) + ".tmp"})
        EXPECT_FALSE(std::filesystem::exists(leftover)) << leftover;

    // Killed in the middle of the copy: a child process on the same files, which the limit's
    // signal ends. _exit, so that the child runs none of the test program's exit handlers.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        arrange();
        engine.SaveSlot(2, "mine", false);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_FALSE(std::filesystem::exists(kept));
    ASSERT_EQ(ReadBytes(SlotFile(2)), other);
    ASSERT_EQ(engine.SaveSlot(2, "mine", false), 0);
    EXPECT_TRUE(engine.DoesExistSaveFile(2));
    EXPECT_EQ(ReadBytes(kept), other);
    EXPECT_FALSE(std::filesystem::exists(kept + ".tmp"));
}
