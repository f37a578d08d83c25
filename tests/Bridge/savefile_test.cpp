#include "bridgefixture.h"

#include "Engine/egcalendar.h"
#include "Utilities/rng.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void SetToday(RenaiEngine& engine, EgDate date)
{
    engine.GetCalendar()->SetCurrentDate(date);
}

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

TEST_F(BridgeTest, FailedSaveKeepsTheSlotAndItsBackup)
{
    TestEngine& engine = Start();
    ASSERT_EQ(engine.SaveSlot(3, "kept", false), 0);
    engine.AutoSave();
    SetToday(engine, EgDate(1, 6, 9));
    engine.AutoSave();
    const std::vector<uint8_t> slot3 = ReadBytes(SlotFile(3));
    const std::vector<uint8_t> slot0 = ReadBytes(SlotFile(0));
    const std::vector<uint8_t> backup = ReadBytes(SlotFile(0) + ".backup");

    // The temporary file cannot be made: a folder stands in its place.
    std::filesystem::create_directory(SlotFile(3) + ".tmp");
    std::filesystem::create_directory(SlotFile(0) + ".tmp");
    SetToday(engine, EgDate(1, 6, 20));
    EXPECT_EQ(engine.SaveSlot(3, "lost", false), -1);
    engine.AutoSave();
    EXPECT_EQ(ReadBytes(SlotFile(3)), slot3);
    EXPECT_EQ(ReadBytes(SlotFile(0)), slot0);
    EXPECT_EQ(ReadBytes(SlotFile(0) + ".backup"), backup);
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
    const std::string exchange = std::string(BQ_BINARY_DIR) + "/tests/Bridge/fresh-process";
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
