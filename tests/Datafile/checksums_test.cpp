// The datafile list: a datafile that does not match its entry is refused before it is read.
#include "Datafile/datafile.h"
#include "Datafile/dfinternal.h"
#include "dftestenv.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Logged
{
    int level;
    std::string text;
};
std::vector<Logged> theLogged;

void Record(int level, const char* text)
{
    theLogged.push_back({level, text});
}

class DfChecksumsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::remove_all(myRoot);
        fs::create_directories(myRoot / "datafiles/media");
        theLogged.clear();
        DfSetLogFunction(&Record);
    }
    void TearDown() override
    {
        DfSetLogFunction(nullptr);
        DfLoadChecksums(nullptr);
        fs::remove_all(myRoot);
    }

    void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(myRoot / path, std::ios::binary) << bytes;
    }

    const fs::path myRoot =
        fs::temp_directory_path() / ("df-checksums-" + std::to_string(getpid()));
};

// CRC-32 of "hello world" is 0d4a1185.
TEST_F(DfChecksumsTest, OnlyAFileMatchingItsEntryPasses)
{
    const char* const file = "datafiles/media/a.dat";
    const struct
    {
        const char* name;
        const char* bytes;  // null: no file
        const char* list;
        bool passes;
    } cases[] = {
        {"matching", "hello world", "0d4a1185 11 datafiles/media/a.dat\n", true},
        {"upper-case CRC", "hello world", "0D4A1185 11 datafiles/media/a.dat\n", true},
        {"cut", "hello", "0d4a1185 11 datafiles/media/a.dat\n", false},
        {"grown", "hello world!", "0d4a1185 11 datafiles/media/a.dat\n", false},
        {"a byte changed", "hello worle", "0d4a1185 11 datafiles/media/a.dat\n", false},
        {"missing", nullptr, "0d4a1185 11 datafiles/media/a.dat\n", false},
        {"not listed", "hello world", "0d4a1185 11 datafiles/media/b.dat\n", false},
    };
    ScopedCwd cwd(myRoot);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.bytes != nullptr)
            Write(file, c.bytes);
        Write("list.txt", c.list);
        ASSERT_EQ(DfLoadChecksums("list.txt"), 0);
        theLogged.clear();
        EXPECT_EQ(DfCheckDatafile(file, DfCheckKind::Needed), c.passes);
        // Checked once: the second ask neither reads nor logs again.
        EXPECT_EQ(DfCheckDatafile(file, DfCheckKind::Needed), c.passes);
        ASSERT_EQ(theLogged.size(), c.passes ? 0u : 1u);
        if (!c.passes)
        {
            EXPECT_EQ(theLogged[0].level, 0);
            EXPECT_NE(theLogged[0].text.find(file), std::string::npos) << theLogged[0].text;
        }
    }

    // A cache file that fails is a warning, and lookups can name it later.
    Write(file, "hello");
    ASSERT_EQ(DfLoadChecksums("list.txt"), 0);
    EXPECT_EQ(DfFailedCacheFiles(), "");
    theLogged.clear();
    EXPECT_FALSE(DfCheckDatafile("datafiles/media/b.dat", DfCheckKind::Cache));
    ASSERT_EQ(theLogged.size(), 1u);
    EXPECT_EQ(theLogged[0].level, 1);
    EXPECT_NE(DfFailedCacheFiles().find("datafiles/media/b.dat"), std::string::npos);

    // Without a list nothing is checked.
    ASSERT_EQ(DfLoadChecksums(nullptr), 0);
    EXPECT_TRUE(DfCheckDatafile("datafiles/media/none.dat", DfCheckKind::Needed));
}

TEST_F(DfChecksumsTest, AMalformedOrMissingListIsRefused)
{
    ScopedCwd cwd(myRoot);
    for (const char* list :
         {"", "0d4a1185 11\n", "0d4a118 11 a.dat\n", "0d4a118g 11 a.dat\n", "0d4a1185 -11 a.dat\n",
          "0d4a1185 11 a.dat more\n", "0d4a1185 99999999999999999999 a.dat\n"})
    {
        Write("list.txt", list);
        EXPECT_EQ(DfLoadChecksums("list.txt"), -1) << list;
    }
    EXPECT_EQ(DfLoadChecksums("absent.txt"), -1);
}

// Something other than a file in the list's place is refused unopened (a FIFO would block the
// start for good); a line is read only up to a bound; a path listed twice makes the list
// contradict itself. Each refusal but the first names the list and what is wrong.
TEST_F(DfChecksumsTest, AFifoAnOverlongLineOrAPathListedTwiceIsRefused)
{
    ScopedCwd cwd(myRoot);
    ASSERT_EQ(mkfifo("fifo.txt", 0600), 0);
    alarm(20);  // a blocking open would otherwise hang the test for good
    EXPECT_EQ(DfLoadChecksums("fifo.txt"), -1);
    alarm(0);

    const std::string entry = "0d4a1185 11 datafiles/media/a.dat\n";
    // Well formed, with a path that makes the line 8 KiB long or a byte longer.
    const auto padded = [](std::size_t length) {
        const std::string head = "0d4a1185 11 ";
        return head + std::string(length - head.size(), 'p') + "\n";
    };
    const struct
    {
        const char* name;
        std::string list;
        bool accepted;
        const char* named;  // in the warning of a refused list
    } cases[] = {
        {"a line of the bound", entry + padded(8192), true, nullptr},
        {"a line beyond the bound", entry + padded(8193), false, "longer than 8192 bytes (line 2)"},
        {"a line of 1 MiB", entry + std::string(1 << 20, 'x'), false, "line 2"},
        {"a path twice", entry + "0d4a1185 11 datafiles/media/b.dat\n" + entry, false,
         "names datafiles/media/a.dat a second time (line 3)"},
        {"a path twice, the same entry", entry + entry, false, "datafiles/media/a.dat"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write("list.txt", c.list);
        theLogged.clear();
        EXPECT_EQ(DfLoadChecksums("list.txt"), c.accepted ? 0 : -1);
        if (c.accepted)
        {
            EXPECT_TRUE(theLogged.empty());
            continue;
        }
        ASSERT_EQ(theLogged.size(), 1u);
        EXPECT_EQ(theLogged[0].level, 1);
        EXPECT_NE(theLogged[0].text.find("list.txt"), std::string::npos) << theLogged[0].text;
        EXPECT_NE(theLogged[0].text.find(c.named), std::string::npos) << theLogged[0].text;
    }
}

}  // namespace
