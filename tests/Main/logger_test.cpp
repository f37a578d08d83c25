#include "Main/logger.h"
#include "scratchfolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using LoggerTest = ScratchFolderTest;

TEST_F(LoggerTest, PrefixesCutAndUnknownLevel)
{
    EXPECT_EXIT(
        {
            RenaiLogger* logger = RenaiLogger::GetSingleton();
            logger->Write(RENAI_LOG_INFO, "count %d of %s", 3, "seven");
            logger->Write(RENAI_LOG_WARNING, "careful");
            logger->Write(RENAI_LOG_INFO, "%s", std::string(2000, 'x').c_str());
            logger->Write(5, "odd level");
            logger->Write(-1, "negative level");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");

    const std::vector<std::string> expected = {
        "LOG: RenaiLogger initialized.",
        "LOG: count 3 of seven",
        "WARNING: careful",
        "LOG: " + std::string(1023, 'x'),
        "WARNING: Unknown logger type.",
        "odd level",
        "WARNING: Unknown logger type.",
        "negative level",
        "LOG: RenaiLogger deinitialized.",
    };
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(LoggerTest, EachRunStartsWithAnEmptyLog)
{
    for (const char* marker : {"first run", "second run"})
    {
        EXPECT_EXIT(
            {
                RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "%s", marker);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
    const std::string log = ReadFile(AppDataFolder() + "/log.txt");
    EXPECT_EQ(log.find("first run"), std::string::npos);
    EXPECT_NE(log.find("LOG: second run\n"), std::string::npos);
}

TEST_F(LoggerTest, ErrorEntryIsWrittenBeforeTheProgramAborts)
{
    EXPECT_DEATH(RenaiLogger::GetSingleton()->Fatal("Engine init failed with error code %d.", -2),
                 "failed assertion `false'");
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ERROR: Engine init failed with error code -2.");
}

TEST_F(LoggerTest, QuitWritesTheErrorSaysItAndExitsWithStatus1FromAnyThread)
{
    EXPECT_EXIT(
        {
            std::thread([] {
                RenaiLogger::GetSingleton()->Quit("Cannot use the datafile %s.", "a.dat");
            }).join();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "brenmoor: Cannot use the datafile a.dat.");
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ERROR: Cannot use the datafile a.dat.");
}

TEST_F(LoggerTest, LinesFromManyThreadsStayWhole)
{
    constexpr int THREADS = 8;
    constexpr int LINES = 500;
    EXPECT_EXIT(
        {
            RenaiLogger* logger = RenaiLogger::GetSingleton();
            std::vector<std::thread> writers;
            for (int t = 0; t < THREADS; ++t)
                writers.emplace_back([logger, t] {
                    for (int i = 0; i < LINES; ++i)
                        logger->Write(RENAI_LOG_INFO, "thread %d line %03d %s", t, i,
                                      std::string(60, 'a' + t).c_str());
                });
            for (std::thread& writer : writers)
                writer.join();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");

    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), THREADS * LINES + 2u);
    std::vector<int> perThread(THREADS, 0);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
    {
        int t = -1, n = -1;
        char tail[128] = {};
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "LOG: thread %d line %d %127s", &t, &n, tail), 3)
            << lines[i];
        ASSERT_TRUE(t >= 0 && t < THREADS) << lines[i];
        EXPECT_EQ(std::string(tail), std::string(60, 'a' + t)) << lines[i];
        ++perThread[t];
    }
    EXPECT_EQ(perThread, std::vector<int>(THREADS, LINES));
}

TEST_F(LoggerTest, UnwritableFolderDropsLinesSilently)
{
    // The application-data folder cannot be made when its parent is a plain file.
    {
        std::ofstream blocker(myRoot + "/data");
    }
    EXPECT_EXIT(
        {
            RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "nowhere to go");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A full disk (the log a link to /dev/full): the lines are lost, and that is said on standard
// error once, with the reason, however many lines follow.
TEST_F(LoggerTest, ALogThatCannotBeWrittenIsSaidOnceOnStandardError)
{
    std::filesystem::create_directories(AppDataFolder());
    // Made once: the death test's child runs this again.
    std::error_code made;
    std::filesystem::create_symlink("/dev/full", AppDataFolder() + "/log.txt", made);
    const std::string errors = myRoot + "/stderr.txt";
    EXPECT_EXIT(
        {
            if (std::freopen(errors.c_str(), "w", stderr) == nullptr)
                std::exit(2);
            RenaiLogger* logger = RenaiLogger::GetSingleton();
            logger->Write(RENAI_LOG_WARNING, "Could not save slot 1: %s.", "no space");
            logger->Write(RENAI_LOG_INFO, "and more");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string said = ReadFile(errors);
    EXPECT_EQ(said, "brenmoor: Cannot write the log " + AppDataFolder() +
                        "/log.txt: No space left on device.\n");
}

}  // namespace
