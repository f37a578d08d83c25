/*
 * Checks file opening that accepts regular files only and never waits on a FIFO, and the making of
 * new files over whatever holds the name. The fixture gives each test an empty folder and routes
 * warnings into theReports, so a test can compare the result, errno and the number of messages.
 * Reports build up within a test, so the order of the attempts matters to the checks on them.
 */
#include "Utilities/regularfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// At file level because the warning handler is a plain function, which cannot capture the fixture.
std::vector<std::string> theReports;

// The text is copied into a string, so the message need not outlive the call.
void Record(const char* message)
{
    theReports.push_back(message);
}

class RegularFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so it needs a writable string, which then holds
        // the folder's real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "bq-file.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        myFolder = pattern;
        theReports.clear();
        RegularFileSetWarningHandler(Record);
        alarm(20);  // a blocking open would otherwise hang the test for good
    }
    void TearDown() override
    {
        // Cancels the pending alarm, whose signal would otherwise end the process during a later
        // test.
        alarm(0);
        RegularFileSetWarningHandler(nullptr);
        // With an error code, remove_all reports a failed cleanup there instead of throwing.
        std::error_code ignored;
        std::filesystem::remove_all(myFolder, ignored);
    }

    std::string myFolder;
};

TEST_F(RegularFileTest, OnlyRegularFilesOpenAndOthersAreReportedOnce)
{
    const std::string file = myFolder + "/file";
    const std::string fifo = myFolder + "/fifo";
    const std::string folder = myFolder + "/folder";
    const std::string link = myFolder + "/link";
    std::ofstream(file) << "text";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    std::filesystem::create_symlink(file, link);

    struct Case
    {
        // A temporary bound here by the braces lives as long as the array, so the string made from
        // "/dev/null" is still valid in the loop.
        const std::string& path;
        int flags;
        bool opens;
    };
    const Case cases[] = {
        {file, O_RDONLY, true},
        {link, O_RDONLY, true},
        {file, O_WRONLY | O_CREAT | O_TRUNC, true},
        {fifo, O_RDONLY, false},
        {fifo, O_WRONLY | O_CREAT | O_TRUNC, false},  // no reader: would wait for one
        {folder, O_RDONLY, false},
        {folder, O_WRONLY | O_CREAT | O_TRUNC, false},
        {"/dev/null", O_RDONLY, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + " " + std::to_string(c.flags));
        // Cleared so that the EINVAL checked below must come from this call.
        errno = 0;
        const int fd = RegularFileOpen(c.path.c_str(), c.flags);
        EXPECT_EQ(fd >= 0, c.opens);
        if (fd >= 0)
        {
            // The caller gets a descriptor that blocks as usual and is not passed on to a program
            // started by exec.
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            close(fd);
        }
        else
        {
            EXPECT_EQ(errno, EINVAL);
        }
        EXPECT_EQ(RegularFileIsOther(c.path.c_str()), !c.opens);
    }
    // Each refused path once, whatever the number of attempts.
    ASSERT_EQ(theReports.size(), 3u);
    // Reports stand in the order of first refusal. The FIFO and the folder are each tried twice
    // and /dev/null once: five refused opens, three messages.
    EXPECT_EQ(theReports[0], fifo + " is not a regular file; it cannot be used.");
    EXPECT_NE(theReports[1].find(folder), std::string::npos);
    EXPECT_NE(theReports[2].find("/dev/null"), std::string::npos);

    // A missing file is no report: errno says what happened.
    const std::string missing = myFolder + "/missing";
    EXPECT_EQ(RegularFileOpen(missing.c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(RegularFileIsOther(missing.c_str()));
    std::FILE* created = RegularFileFopen(missing.c_str(), "wb");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(std::fputs("new", created), 1);
    std::fclose(created);
    std::FILE* read = RegularFileFopen(missing.c_str(), "rb");
    ASSERT_NE(read, nullptr);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, read), 3u);
    std::fclose(read);
    EXPECT_EQ(RegularFileFopen(fifo.c_str(), "rb"), nullptr);
    // The mode r+ gives null even for a regular file, and without a report.
    EXPECT_EQ(RegularFileFopen(file.c_str(), "r+"), nullptr);
    EXPECT_EQ(theReports.size(), 3u);
}

// A file the game alone writes is made new whatever stands at its name: nothing is written
// through a link, and a leftover of a killed run or a stray FIFO or folder does not block it.
TEST_F(RegularFileTest, ANewFileIsMadeWhateverStandsAtItsName)
{
    // The targets of the links below: outside must keep its text, and nowhere must not come into
    // being.
    const std::string outside = myFolder + "/outside";
    const std::string nowhere = myFolder + "/nowhere";
    const std::string path = myFolder + "/name.tmp";
    const auto text = [](const std::string& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct Case
    {
        const char* what;
        // Called inside the loop, once the case before has cleared the name.
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"a file left by a killed run", [&] { std::ofstream(path) << "half a copy"; }},
        {"a link to a file elsewhere", [&] { std::filesystem::create_symlink(outside, path); }},
        {"a link to nowhere", [&] { std::filesystem::create_symlink(nowhere, path); }},
        {"a link to a folder", [&] { std::filesystem::create_directory_symlink(myFolder, path); }},
        {"an empty folder", [&] { std::filesystem::create_directory(path); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Written afresh each round, so damage done in one case cannot show up in the next.
        std::ofstream(outside) << "kept";
        c.arrange();
        // With plain fopen, x fails if the name exists; here what stands there is replaced.
        std::FILE* file = RegularFileFopen(path.c_str(), "wbx");
        ASSERT_NE(file, nullptr) << std::strerror(errno);
        EXPECT_EQ(std::fputs("new", file), 1);
        EXPECT_EQ(std::fclose(file), 0);
        struct stat info;
        // lstat looks at the name itself, where stat would follow a link left in place and see the
        // regular file behind it.
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(text(path), "new");
        EXPECT_EQ(text(outside), "kept");
        EXPECT_FALSE(std::filesystem::exists(nowhere));
        std::filesystem::remove(path);
    }
    EXPECT_TRUE(theReports.empty());

    // A folder with something in it is someone's: it stays whole and the name is refused.
    std::filesystem::create_directories(path + "/inside");
    EXPECT_EQ(RegularFileCreate(path.c_str(), 0600), -1);
    // Creating over a filled folder gives EISDIR, unlike the EINVAL from opening a folder above.
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
    // A second refusal of the same path, to show that it adds no second report.
    EXPECT_EQ(RegularFileCreate(path.c_str(), 0600), -1);
    ASSERT_EQ(theReports.size(), 1u);
    EXPECT_EQ(theReports[0], path + " is not a regular file; it cannot be used.");
}

}  // namespace
