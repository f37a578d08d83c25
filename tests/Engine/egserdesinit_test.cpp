/*
 * Runs the engine's start-up on story files that the fixture writes into a folder of its own.
 * SetUp builds a non-volatile and a globals file and keeps their checksums; Init hands both to the
 * engine along with the path of a player's globals file. The tests cover a start without that
 * file, a start that takes over earlier unlocks, and starts on wrong or missing story data.
 */
#include "Engine/egcalendar.h"
#include "Engine/egserdes.h"
#include "scripttestsupport.h"
#include "storybuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr uint32_t kOpeningMovie = 0x5dd8c065;

class EngineInitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The running test's name gives the folder, so tests of this fixture don't overwrite each
        // other's files.
        folder = StoryTempPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        nvPath = folder + "/datanv.ven";
        gPath = folder + "/datag.ven";
        omake = folder + "/omake.sav";

        StoryBuilder nv;
        nv.AddEvent(0x10, SERDES_EVENT_TYPE_AUTO, EG_PLAYER_ID, "intro");
        nv.AddLocation(0x40, "park", "park_bg");
        ASSERT_EQ(nv.Write(nvPath, true, &nvCrc), 0);
        StoryBuilder g;
        g.AddGlobal(0x1, 0);
        g.AddOmake(kOpeningMovie, 1, 1, "Opening", "OPENING_OGG");
        g.AddOmake(0x20, 1, 3, "Picture", "PIC_PNG");
        ASSERT_EQ(g.Write(gPath, true, &gCrc), 0);
    }

    // The checksums are parameters so that a test can pass a wrong one. The paths come from the
    // members, which a test may change before the call.
    int Init(uint32_t nv, uint32_t g, const char* omakePath)
    {
        return engine.Init(nvPath.c_str(), nv, gPath.c_str(), g, omakePath, EgDate(1, 5, 1),
                           EgDate(3, 12, 31));
    }

    std::string folder, nvPath, gPath, omake;
    uint32_t nvCrc = 0, gCrc = 0;
    ScriptTestEngine engine;
};

}  // namespace

TEST_F(EngineInitTest, ReadsTheStoryAndCreatesAMissingGlobalsFile)
{
    ASSERT_EQ(Init(nvCrc, gCrc, omake.c_str()), EG_OK);
    ASSERT_NE(engine.GetCalendar(), nullptr);
    EXPECT_EQ(engine.GetCalendar()->GetCurrentDate(), EgDate(1, 5, 1));
    EXPECT_NE(engine.GetEvent(0x10), nullptr);
    EXPECT_NE(engine.GetLocation(0x40), nullptr);
    EXPECT_EQ(engine.GetOmake(kOpeningMovie)->counter, 1);
    EXPECT_EQ(engine.GetOmakeWellOrderedList().size(), 2u);

    EgGlobals written;
    ASSERT_EQ(written.Read(omake.c_str(), 0, false), 0);
    EXPECT_EQ(written.GetOmakeMap().size(), 2u);

    engine.Deinit();
    EXPECT_EQ(engine.GetCalendar(), nullptr);
}

TEST_F(EngineInitTest, UnlocksFromAnEarlierGameStayUnlocked)
{
    // The player's file has counter 0 for the movie where the story has 1, and lacks item 0x20.
    // After Init the movie stands at 0, 0x20 keeps the story's 3, and the global takes the file's
    // 4 over the story's 0.
    StoryBuilder previous;
    previous.AddOmake(kOpeningMovie, 1, 0, "Opening", "OPENING_OGG")->seen = 1;
    previous.AddGlobal(0x1, 4);
    ASSERT_EQ(previous.Write(omake, false), 0);

    ASSERT_EQ(Init(nvCrc, gCrc, omake.c_str()), EG_OK);
    EXPECT_EQ(engine.GetOmake(kOpeningMovie)->counter, 0);
    EXPECT_EQ(engine.GetOmake(kOpeningMovie)->seen, 1);
    EXPECT_EQ(engine.GetOmake(0x20)->counter, 3);
    EXPECT_EQ(engine.GetGlobal(0x1)->value, 4);

    // What the engine writes later keeps the unlock too.
    engine.GetOmake(0x20)->counter = 2;
    ASSERT_EQ(engine.WriteGlobalsFile(omake.c_str()), EG_OK);
    EgGlobals written;
    ASSERT_EQ(written.Read(omake.c_str(), 0, false), 0);
    EXPECT_EQ(written.GetOmake(kOpeningMovie)->counter, 0);
    EXPECT_EQ(written.GetOmake(0x20)->counter, 2);
    engine.Deinit();
}

TEST_F(EngineInitTest, StoryDataFailuresAreReported)
{
    const struct
    {
        const char* name;
        std::string nv, g;
        bool nvCrcWrong, gCrcWrong;
        int expected;
    } cases[] = {
        {"non-volatile crc", nvPath, gPath, true, false, EG_CRC_MISMATCH},
        {"globals crc", nvPath, gPath, false, true, EG_CRC_MISMATCH},
        {"non-volatile missing", folder + "/none.ven", gPath, false, false, EG_FAIL},
        {"globals missing", nvPath, folder + "/none.ven", false, false, EG_FAIL},
        {"globals file in place of the story", gPath, gPath, false, false, EG_FAIL},
    };
    for (const auto& c : cases)
    {
        // The table holds its own copies of the paths, so overwriting the members doesn't disturb
        // the cases still to come.
        nvPath = c.nv;
        gPath = c.g;
        // Flipping the lowest bit gives a checksum that is bound to differ from the right one.
        EXPECT_EQ(Init(c.nvCrcWrong ? nvCrc ^ 1 : nvCrc, c.gCrcWrong ? gCrc ^ 1 : gCrc, nullptr),
                  c.expected)
            << c.name;
        engine.Deinit();
    }
    // Init got a null path in each case, so no player's file may have appeared.
    EXPECT_FALSE(std::filesystem::exists(omake));
}
