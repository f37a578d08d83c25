/*
 * Checks how text with colour escapes is split into runs, stripped and protected, and how texture
 * sizes are rounded up. The split tests go through ExpectRuns, which turns the toolkit's runs into
 * plain structs and compares them one by one.
 */
#include "Toolkit/colourescape.h"
#include "Toolkit/texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ColourEscapeTest, Hex2DecReadsTwoDigits)
{
    // A character that is no hex digit counts as 0 in its place: "1G" is 1 * 16 + 0 = 16. A
    // missing second digit does too, so "A" is 160, and anything after two digits is ignored.
    const std::vector<std::pair<const char*, int>> cases = {
        {"fF", 255}, {"G1", 1},    {"1G", 16}, {"00", 0},  {"a0", 160},
        {"9Z", 144}, {"FFx", 255}, {"", 0},    {"A", 160},
    };
    for (const auto& [text, value] : cases)
    {
        EXPECT_EQ(hex2dec(text), value) << text;
    }
}

// Holds std::string text so that expected runs can be written as brace lists; the colour may be
// left out when own is false.
struct Run
{
    std::string text;
    bool own = false;
    float red = 0, green = 0, blue = 0;
};

std::vector<Run> Runs(const CEGUI::String& line)
{
    std::vector<Run> runs;
    for (const ColourRun& run : SplitColourEscapes(line))
    {
        runs.push_back({run.text.c_str(), run.ownColour, run.red, run.green, run.blue});
    }
    return runs;
}

void ExpectRuns(const char* line, const std::vector<Run>& expected)
{
    SCOPED_TRACE(line);
    const std::vector<Run> runs = Runs(line);
    // Must stop the helper on a mismatch, since the loop indexes both vectors with one counter.
    ASSERT_EQ(runs.size(), expected.size());
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        EXPECT_EQ(runs[i].text, expected[i].text);
        EXPECT_EQ(runs[i].own, expected[i].own);
        // A run without its own colour has no expected colour, so its channels aren't compared.
        if (expected[i].own)
        {
            EXPECT_FLOAT_EQ(runs[i].red, expected[i].red);
            EXPECT_FLOAT_EQ(runs[i].green, expected[i].green);
            EXPECT_FLOAT_EQ(runs[i].blue, expected[i].blue);
        }
    }
}

TEST(ColourEscapeTest, SplitsLinesIntoColouredRuns)
{
    ExpectRuns("Hi \\CFF0000red\\c ok", {{"Hi ", false}, {"red", true, 1, 0, 0}, {" ok", false}});
    ExpectRuns("plain", {{"plain", false}});
    ExpectRuns("\\C00FF00x", {{"x", true, 0, 1, 0}});
    ExpectRuns("\\C0000FFab\\c", {{"ab\\c", true, 0, 0, 1}});
    // ZZ reads as 0 and 80 as 128, so green is 128 / 255 and the escape still counts.
    ExpectRuns("\\CZZ8000x", {{"x", true, 0, 128 / 255.0f, 0}});
}

TEST(ColourEscapeTest, EscapesWithoutAFollowingCharacterAreText)
{
    ExpectRuns("line\\c", {{"line\\c", false}});
    ExpectRuns("\\C00FF00", {{"\\C00FF00", false}});
    // Only five digits follow the C, so there is no complete colour.
    ExpectRuns("a\\C00FF0", {{"a\\C00FF0", false}});
    // The next escape is only looked for once past the current one: one right behind another
    // is drawn as text in the first one's colour.
    ExpectRuns("\\CFF0000\\C00FF00x", {{"\\C00FF00x", true, 1, 0, 0}});
}

TEST(ColourEscapeTest, StripKeepsOnlyVisibleText)
{
    EXPECT_EQ(StripColourEscapes("Hi \\CFF0000red\\c ok"), CEGUI::String("Hi red ok"));
    EXPECT_EQ(StripColourEscapes("end\\c"), CEGUI::String("end\\c"));
}

// A player's name put into a line as literal text: nothing in it starts an escape, nor does a
// backslash at its end join the line's next letter; it shows, and is measured, as typed.
TEST(ColourEscapeTest, LiteralTextIsNeverReadAsAnEscape)
{
    const char* const names[] = {"\\C00FF00Kai\\c!",      "Kai\\", "\\C12", "\\", "Ann\\l\\p",
                                 "[colour='FFFF0000']Kai"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        // The "c!" behind the name is the trap: after "Kai\" it would complete a \c escape if the
        // name's backslash weren't kept literal.
        const CEGUI::String line = "\\CFF0000Hi \\c" + LiteralText(name) + "c!";
        // The leading :: is needed because the test class inherits a member function called Run
        // from gtest, which hides the struct here.
        const std::vector<::Run> runs = Runs(line);
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].text, "Hi ");
        EXPECT_TRUE(runs[0].own);
        EXPECT_EQ(runs[1].text, std::string(name) + "c!");
        EXPECT_FALSE(runs[1].own);
        EXPECT_EQ(StripColourEscapes(line), CEGUI::String("Hi ") + name + "c!");
    }
}

TEST(TextureSizeTest, SizesBecomePowersOfTwo)
{
    // Exact powers stay as they are, and a fraction above one goes to the next: 512.5 gives 1024.
    // Zero and negative sizes give 2, although 1 gives 1.
    const std::vector<std::pair<float, unsigned>> cases = {
        {600.0f, 1024}, {512.0f, 512}, {0.0f, 2}, {1.0f, 1}, {3.0f, 4}, {512.5f, 1024}, {-4.0f, 2},
    };
    for (const auto& [size, expected] : cases)
    {
        EXPECT_EQ(NextPowerOfTwo(size), expected) << size;
    }
}

}  // namespace
