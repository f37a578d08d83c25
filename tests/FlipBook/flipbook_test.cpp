#include "FlipBook/flipbook.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {
using Entries = std::vector<std::pair<int, int>>;

// The draws text generation sees, in order; each is reduced with % 2 + 1 by the generator.
std::vector<int> theDraws;
std::size_t theDrawIndex = 0;

int FixedRand()
{
    const int draw = theDraws.empty() ? 0 : theDraws[theDrawIndex % theDraws.size()];
    ++theDrawIndex;
    return draw;
}

// Walks the book from its cursor to the end, then rewinds it.
Entries Walk(FlipBook& book)
{
    Entries entries;
    std::uint16_t frame = 0, duration = 0;
    while (book.GetCurrentFrame(&frame, &duration) == 0)
    {
        entries.emplace_back(frame, duration);
        book.Advance();
    }
    book.Reset();
    return entries;
}

class FlipBookTest : public ::testing::Test
{
protected:
    void SetUp() override { FlipBook::SetRandFunction(FixedRand); }
    void TearDown() override { FlipBook::SetRandFunction(nullptr); }

    // Draw values 0 and 1 make the generator close to frame 1 and 2.
    static Entries FromText(const char* text, std::vector<int> draws = {0}, int rate = 50)
    {
        theDraws = std::move(draws);
        theDrawIndex = 0;
        FlipBook book;
        book.GenerateFromText(text, rate);
        return Walk(book);
    }

    std::string Path(const char* name) const
    {
        return (std::filesystem::temp_directory_path() /
                (std::string("flipbook-") + std::to_string(::getpid()) + "-" + name))
            .string();
    }
};

TEST_F(FlipBookTest, TextGivesTheSyllableRhythm)
{
    struct Case
    {
        const char* text;
        std::vector<int> draws;
        Entries expected;
    };
    const Case cases[] = {
        {"Good day.",
         {0},
         {{0, 2}, {1, 1}, {2, 1}, {3, 4}, {2, 1}, {1, 1}, {0, 2}, {1, 4}, {2, 4}, {1, 1}}},
        // The first draw closing to 2 fuses the second group's hold, ramp and vowels into one.
        {"Good day.", {1, 0}, {{0, 2}, {1, 1}, {2, 1}, {3, 4}, {2, 1}, {0, 2}, {2, 7}, {1, 1}}},
        {"the cat", {0}, {{0, 8}, {1, 1}, {2, 3}, {1, 1}}},
        {"Hi!", {0}, {{0, 2}, {1, 1}, {2, 3}, {1, 1}}},
        {"Hi!", {1}, {{0, 2}, {1, 1}, {2, 3}}},
        {"I see", {0}, {{0, 1}, {1, 1}, {2, 3}, {1, 1}, {0, 2}, {1, 3}, {2, 4}, {1, 1}}},
        {"\\CFF0000Red\\c ok",
         {0},
         {{0, 2}, {1, 1}, {2, 3}, {1, 1}, {0, 2}, {1, 3}, {2, 1}, {3, 3}, {2, 1}, {1, 1}}},
        // A line cut short inside an escape reads it as plain characters.
        {"Hi\\", {0}, {{0, 2}, {1, 1}, {2, 3}, {1, 1}}},
        {"Hi\\CFF", {0}, {{0, 2}, {1, 1}, {2, 3}, {1, 1}}},
        // y is a vowel: one group of three, no consonant before it.
        {"you", {0}, {{0, 1}, {1, 1}, {2, 1}, {3, 5}, {2, 1}, {1, 1}}},
        // Of two escapes in a row only the first is skipped: "\c" then reads as two consonants.
        {"\\c\\cA", {0}, {{0, 3}, {1, 1}, {2, 3}, {1, 1}}},
        {"", {0}, {}},
        {"the", {0}, {}},
        {"she", {0}, {}},
        {" .,!", {0}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromText(c.text, c.draws), c.expected) << c.text;
}

TEST_F(FlipBookTest, TextTotalsAndSlowRates)
{
    theDraws = {0};
    FlipBook book;
    book.GenerateFromText("Good day.", 50);
    EXPECT_EQ(book.GetNumEntries(), 10u);
    EXPECT_EQ(book.GetDuration(), 21);

    // Below 50 ticks a second the ramp steps last 0 ticks and still exist.
    EXPECT_EQ(FromText("Hi!", {0}, 25), (Entries{{0, 0}, {1, 0}, {2, 0}, {1, 0}}));
    // Punctuation pauses 7 at rate 50 and beats a space's 2; they never add up.
    EXPECT_EQ(FromText("a, . ba", {0}),
              (Entries{{0, 1}, {1, 1}, {2, 3}, {1, 1}, {0, 7}, {1, 6}, {2, 3}, {1, 1}}));
}

TEST_F(FlipBookTest, ScanStepMeasuresTheLeadIn)
{
    int pause = -1, consonants = -1, vowels = -1, open = -1;
    const char* text = "the cat";
    const char* next =
        FlipBook::DistanceToNextOpenFromText(text, 50, &pause, &consonants, &vowels, &open);
    EXPECT_EQ(next, text + 6);
    EXPECT_EQ((std::vector<int>{pause, consonants, vowels, open}), (std::vector<int>{2, 5, 1, 2}));
    // A group that reaches the end returns the end; the next scan from there finds nothing.
    const char* end =
        FlipBook::DistanceToNextOpenFromText("boo", 50, &pause, &consonants, &vowels, &open);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(open, 3);
    EXPECT_EQ(FlipBook::DistanceToNextOpenFromText(end, 50, &pause, &consonants, &vowels, &open),
              nullptr);
    EXPECT_TRUE(FlipBook::IsTrailingE("e"));
    EXPECT_TRUE(FlipBook::IsTrailingE("E\t"));
    EXPECT_FALSE(FlipBook::IsTrailingE("e,"));
}

TEST_F(FlipBookTest, AddFrameMergesNeighboursWithWrap)
{
    FlipBook book;
    std::uint16_t frame = 9, duration = 9;
    EXPECT_EQ(book.GetCurrentFrame(&frame, &duration), -1);
    EXPECT_EQ(frame, 9);
    EXPECT_EQ(book.AddFrame(1, 65535), 0);
    EXPECT_EQ(book.AddFrame(1, 3), 0);
    book.AddFrame(new FlipBookFrame(0, 0));
    book.AddFrame(new FlipBookFrame(0, 5));
    book.Reset();
    EXPECT_EQ(Walk(book), (Entries{{1, 2}, {0, 5}}));
    EXPECT_EQ(book.GetDuration(), 7);
}

TEST_F(FlipBookTest, LipDataIsLittleEndianRecords)
{
    const std::uint8_t lip[] = {1, 0, 3, 0, 1, 0, 2, 0, 0x02, 0x01, 0x10, 0x00};
    FlipBook book;
    book.GenerateFromBuffer(lip, sizeof(lip));
    EXPECT_EQ(Walk(book), (Entries{{1, 5}, {0x102, 16}}));

    FlipBook empty;
    empty.GenerateFromBuffer(lip, 0);
    EXPECT_TRUE(Walk(empty).empty());
}

TEST_F(FlipBookTest, LipDataOfAPartRecordIsFatal)
{
    const std::uint8_t lip[6] = {};
    EXPECT_DEATH(
        {
            FlipBook book;
            book.GenerateFromBuffer(lip, sizeof(lip));
        },
        "failed assertion");
}

TEST_F(FlipBookTest, FilesRoundTripAndDropATrailingPart)
{
    theDraws = {0, 1};
    FlipBook book;
    book.GenerateFromText("\\CFF0000Red\\c ok, you see", 50);
    const std::string path = Path("saved");
    ASSERT_EQ(book.SaveToFile(path.c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(path), book.GetNumEntries() * 4);

    FlipBook loaded;
    ASSERT_EQ(loaded.LoadFromFile(path.c_str()), 0);
    EXPECT_EQ(Walk(loaded), Walk(book));

    // Three stray bytes after the records are not an entry.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    std::fwrite("xyz", 1, 3, file);
    std::fclose(file);
    FlipBook trailing;
    ASSERT_EQ(trailing.LoadFromFile(path.c_str()), 0);
    EXPECT_EQ(Walk(trailing), Walk(book));
    std::filesystem::remove(path);

    FlipBook missing;
    EXPECT_EQ(missing.LoadFromFile(Path("missing").c_str()), -1);
    EXPECT_EQ(book.SaveToFile("/nonexistent-folder/book"), -1);
}
}  // namespace
