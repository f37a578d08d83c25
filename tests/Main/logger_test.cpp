#include "Main/logger.h"
#include "scratchfolder.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

class LoggerTest : public ScratchFolderTest
{
protected:
    // Runs the scenario in a child (the logger is made there) whose standard error goes to a
    // file; returns what the child said there.
    std::string SaidOnStandardError(const std::function<void()>& scenario)
    {
        const std::string errors = myRoot + "/stderr.txt";
        EXPECT_EXIT(
            {
                if (std::freopen(errors.c_str(), "w", stderr) == nullptr)
                    std::exit(2);
                scenario();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        return ReadFile(errors);
    }
};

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

// With the application-data folder unusable (its parent a plain file) every line is lost, and
// that is said on standard error once.
TEST_F(LoggerTest, ALogWithoutAFolderSaysOnceThatItsLinesAreLost)
{
    {
        std::ofstream blocker(myRoot + "/data");
    }
    const std::string said = SaidOnStandardError([] {
        RenaiLogger* logger = RenaiLogger::GetSingleton();
        logger->Write(RENAI_LOG_INFO, "nowhere to go");
        logger->Write(RENAI_LOG_INFO, "nor here");
    });
    EXPECT_EQ(said, "brenmoor: Cannot write the log: there is no application-data folder.\n");
}

// A log that cannot be written (a directory standing at its name): the lines are lost, and that
// is said on standard error once, with the reason, however many lines follow; once a line is
// written again, the next loss is said again.
TEST_F(LoggerTest, ALostLineIsSaidOnceUntilALineIsWrittenAgain)
{
    const std::string log = AppDataFolder() + "/log.txt";
    const std::string said = SaidOnStandardError([&log] {
        RenaiLogger* logger = RenaiLogger::GetSingleton();
        std::filesystem::remove(log);
        std::filesystem::create_directory(log);
        logger->Write(RENAI_LOG_WARNING, "Could not save slot 1: %s.", "no space");
        logger->Write(RENAI_LOG_INFO, "and more");
        std::filesystem::remove(log);
        logger->Write(RENAI_LOG_INFO, "room again");
        std::filesystem::remove(log);
        std::filesystem::create_directory(log);
        logger->Write(RENAI_LOG_INFO, "blocked again");
        logger->Write(RENAI_LOG_INFO, "and more");
        std::filesystem::remove(log);
    });
    const std::string loss = "brenmoor: Cannot write the log " + log + ": Is a directory.\n";
    EXPECT_EQ(said, loss + loss);
}

// Put at the log's name while the game runs, a second name of a file elsewhere (a hard link) or a
// FIFO that something holds open: no line reaches them, and the loss is said once with why.
TEST_F(LoggerTest, AHardLinkOrAFifoPutAtTheLogsNameGetsNoLines)
{
    const std::string outside = myRoot + "/outside.txt";
    const std::string log = AppDataFolder() + "/log.txt";
    const struct
    {
        const char* what;
        bool fifo;
        const char* reason;
    } cases[] = {
        {"a hard link", false, "it is also a file elsewhere (a hard link)"},
        {"a FIFO held open", true, "not a regular file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::ofstream(outside) << "keep me\n";
        const std::string said = SaidOnStandardError([&] {
            RenaiLogger* logger = RenaiLogger::GetSingleton();
            std::filesystem::remove(log);
            int reader = -1;
            if (c.fifo)
            {
                if (mkfifo(log.c_str(), 0600) != 0)
                    std::exit(3);
                reader = open(log.c_str(), O_RDWR | O_NONBLOCK);
            }
            else
            {
                std::filesystem::create_hard_link(outside, log);
            }
            logger->Write(RENAI_LOG_WARNING, "not for them");
            logger->Write(RENAI_LOG_INFO, "nor this");
            if (reader >= 0)
            {
                char got[64];
                if (read(reader, got, sizeof got) > 0)
                    std::exit(4);
                close(reader);
            }
            std::filesystem::remove(log);
        });
        EXPECT_EQ(said, "brenmoor: Cannot write the log " + log + ": " + c.reason + ".\n");
        EXPECT_EQ(ReadFile(outside), "keep me\n");
    }
}

// A link at the log's name, to a file elsewhere or to nowhere, is neither followed at the start
// nor when a line is added: the file elsewhere keeps what it had and the log is a file of its own.
TEST_F(LoggerTest, ALinkAtTheLogsNameIsNotFollowed)
{
    const std::string outside = myRoot + "/outside.txt";
    const std::string log = AppDataFolder() + "/log.txt";
    for (const bool dangling : {false, true})
    {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file elsewhere");
        std::filesystem::create_directories(AppDataFolder());
        std::filesystem::remove(outside);
        std::filesystem::remove(log);
        if (!dangling)
        {
            std::FILE* file = std::fopen(outside.c_str(), "w");
            ASSERT_NE(file, nullptr);
            std::fputs("keep me\n", file);
            std::fclose(file);
        }
        std::filesystem::create_symlink(outside, log);
        EXPECT_EXIT(
            {
                RenaiLogger* logger = RenaiLogger::GetSingleton();
                logger->Write(RENAI_LOG_INFO, "first");
                // Laid again while the game runs: the next line does not go through it either.
                std::filesystem::remove(log);
                std::filesystem::create_symlink(outside, log);
                logger->Write(RENAI_LOG_INFO, "second");
                std::filesystem::remove(log);
                logger->Write(RENAI_LOG_INFO, "third");
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_FALSE(std::filesystem::is_symlink(log));
        EXPECT_NE(ReadFile(log).find("LOG: third\n"), std::string::npos);
        if (dangling)
            EXPECT_FALSE(std::filesystem::exists(outside));
        else
            EXPECT_EQ(ReadFile(outside), "keep me\n");
    }
}

}  // namespace
