/*
 * Checks how an OpenGL version and extension string become the fields of the capability record,
 * and how the skin manager is created and torn down. The first two tests call the string parsers
 * directly. The fixture tests run a scenario in an exit test, then judge it by exit code, standard
 * error text or the log lines read back afterwards. In a faked scenario the info source has to be
 * set before the first GetSingleton call, because the record keeps what it read then.
 */
#include "Main/config.h"
#include "Main/graphicscaps.h"
#include "Main/logger.h"
#include "Main/skinmanager.h"
#include "Platform/platform.h"
#include "scratchfolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

TEST(GraphicsCapsParsing, ExtensionsMatchWholeNamesOnly)
{
    const std::string extensions = "GL_ARB_texture_rectangle GL_EXT_texture_edge_clamp";
    struct Case
    {
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"GL_ARB_texture_rectangle", true},
        {"GL_EXT_texture_edge_clamp", true},
        {"GL_ARB_texture_non_power_of_two", false},
        {"GL_ARB_texture_rectangle_X", false},  // longer than an extension
        {"GL_ARB_texture_rect", false},         // only the beginning of one
        {"GL_EXT_texture_edge_clam", false},
        {"texture_rectangle", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenaiGraphicsCaps::HasExtension(extensions, c.name), c.expected)
            << (c.name ? c.name : "null");

    // Here the list holds the longer word. A plain substring search would find the name at
    // position 0 and wrongly accept it.
    EXPECT_FALSE(
        RenaiGraphicsCaps::HasExtension("GL_ARB_texture_rectangle_X", "GL_ARB_texture_rectangle"));
    EXPECT_FALSE(RenaiGraphicsCaps::HasExtension("", "GL_ARB_vertex_shader"));
    // The last name may be followed by a separator instead of the end of the string.
    EXPECT_TRUE(RenaiGraphicsCaps::HasExtension("GL_ARB_vertex_shader ", "GL_ARB_vertex_shader"));
}

TEST(GraphicsCapsParsing, VersionFromTheFirstDigits)
{
    struct Case
    {
        const char* text;
        std::uint16_t expected;
    };
    // The major number goes in the high byte and the minor in the low one, so "4.5
    // (Compatibility..." gives 0x0405 and the later 22.3.6 is ignored. A missing minor digit, or
    // text before the number, gives 0.
    const Case cases[] = {
        {"1.5 Mesa", 0x0105},
        {"2.1", 0x0201},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 0x0405},
        {"1.", 0},
        {"", 0},
        {"Mesa 1.5", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenaiGraphicsCaps::ParseVersion(c.text), c.expected) << c.text;
}

// The singletons live once per process: each scenario runs in a child, which prints what it
// found on standard error for the parent to match.
RenaiGlInfo theFakeInfo;
// Takes no arguments, so scenarios pass their data through the global, which is copied at the time
// of the call.
RenaiGlInfo FakeInfo()
{
    return theFakeInfo;
}

// Prints the version as four hex digits, so 2.0 reads 0200. The fields are read before
// destroy_objects, so the pointer is not used after teardown.
[[noreturn]] void ReportCapsAndExit()
{
    const RenaiGraphicsCaps* caps = RenaiGraphicsCaps::GetSingleton();
    std::fprintf(stderr, "caps version=%04x max=%u npot=%d rect=%d clamp=%d vs=%d fs=%d\n",
                 caps->myVersion, caps->myMaxTextureSize, caps->myNpotTextures,
                 caps->myTextureRectangle, caps->myTextureEdgeClamp, caps->myVertexShader,
                 caps->myFragmentShader);
    DestructionManager::GetSingleton()->destroy_objects();
    DestructionManager::DestroySingleton();
    std::exit(0);
}

// Describes a context to the capability record, creates it and reports.
[[noreturn]] void ReportFakeContext(const char* version, const char* extensions, int maxTextureSize)
{
    theFakeInfo.version = version;
    theFakeInfo.extensions = extensions;
    theFakeInfo.maxTextureSize = maxTextureSize;
    RenaiGraphicsCaps::SetGlInfoSource(&FakeInfo);
    ReportCapsAndExit();
}

class GraphicsCapsTest : public ScratchFolderTest
{
protected:
    // Counts whole-line matches; a line that was never logged gives 0.
    size_t Count(const std::string& line) const
    {
        const std::vector<std::string> lines = LogLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

TEST_F(GraphicsCapsTest, FlagsComeFromTheExtensionStringAndAreLoggedOnce)
{
    // The first GetSingleton fixes the 1.5 values. ReportFakeContext then replaces both source
    // data and size, yet the report must still show 0105, 2048 and npot=0.
    EXPECT_EXIT(
        {
            theFakeInfo.version = "1.5 Mesa";
            theFakeInfo.extensions = "GL_ARB_texture_rectangle GL_EXT_texture_edge_clamp";
            theFakeInfo.maxTextureSize = 2048;
            RenaiGraphicsCaps::SetGlInfoSource(&FakeInfo);
            RenaiGraphicsCaps::GetSingleton();
            // A second context later in the process changes nothing.
            ReportFakeContext("3.0", "GL_ARB_texture_non_power_of_two", 8192);
        },
        ::testing::ExitedWithCode(0),
        "caps version=0105 max=2048 npot=0 rect=1 clamp=1 vs=0 fs=0\n");

    const std::vector<std::string> report = {
        "LOG: Max Texture Size:   2048", "LOG: NPOT Textures:      no",
        "LOG: Texture Rectangle:  yes",  "LOG: Texture Edge Clamp: yes",
        "LOG: Vertex Shader:      no",   "LOG: Fragment Shader:    no",
    };
    const std::vector<std::string> lines = LogLines();
    // std::search finds the six lines only as an unbroken run, so another line logged between them
    // fails the test.
    auto first = std::search(lines.begin(), lines.end(), report.begin(), report.end());
    EXPECT_NE(first, lines.end()) << "the six lines, in order";
    for (const std::string& line : report)
        EXPECT_EQ(Count(line), 1u) << line;
}

TEST_F(GraphicsCapsTest, AlternativeNamesCountAndLookalikesDoNot)
{
    struct Case
    {
        const char* extensions;
        const char* expected;
    };
    // The rows cover the EXT and SGIS spellings, then near misses that are too long or cut short,
    // then the ARB spelling of edge clamp by itself.
    const Case cases[] = {
        {"GL_EXT_texture_rectangle GL_SGIS_texture_edge_clamp GL_ARB_vertex_shader "
         "GL_ARB_fragment_shader "
         "GL_ARB_texture_non_power_of_two",
         "npot=1 rect=1 clamp=1 vs=1 fs=1"},
        {"GL_ARB_texture_rectangle_X GL_EXT_texture_edge_clampX GL_ARB_vertex "
         "GL_ARB_fragment_shader2",
         "npot=0 rect=0 clamp=0 vs=0 fs=0"},
        {"GL_ARB_texture_edge_clamp", "npot=0 rect=0 clamp=1 vs=0 fs=0"},
    };
    for (const Case& c : cases)
    {
        // Each pass starts its own child, so every row gets a fresh record. An empty version
        // parses to 0000, and the size of -1 must be reported as 0.
        EXPECT_EXIT(ReportFakeContext("", c.extensions, -1), ::testing::ExitedWithCode(0),
                    std::string("version=0000 max=0 ") + c.expected)
            << c.extensions;
    }
}

TEST_F(GraphicsCapsTest, ForcedVersionWinsOverTheContext)
{
    std::filesystem::create_directories(ConfigFolder());
    // 512 is 0x0200, so the report must say 0200 where the context alone would give 0105. The
    // temporary stream closes at the end of this statement, which puts the setting on disk before
    // the child starts.
    std::ofstream(ConfigFolder() + "/settings.conf") << "ForceOpenglVersion = 512\n";
    EXPECT_EXIT(ReportFakeContext("1.5 Mesa", "", 1024), ::testing::ExitedWithCode(0),
                "caps version=0200 max=1024");
}

TEST_F(GraphicsCapsTest, RealContextIsQueried)
{
    // No fake source is set, so a window and context must exist before the record is created. Exit
    // codes 3, 4 and 5 tell apart a failed setup, a wrong extension answer and too low a version
    // or size. The report follows PlatShutdown because the record's stored fields no longer need
    // the context.
    EXPECT_EXIT(
        {
            if (!PlatInit() || !PlatCreateWindows("caps", 640, 480, nullptr) ||
                !PlatCreateContext(640, 480, false).created)
                std::exit(3);
            const RenaiGraphicsCaps* caps = RenaiGraphicsCaps::GetSingleton();
            if (!caps->QueryExtension("GL_ARB_texture_non_power_of_two") ||
                caps->QueryExtension("GL_ARB_texture_non_power_of_tw"))
                std::exit(4);
            if (caps->myVersion < 0x0200 || caps->myMaxTextureSize < 1024)
                std::exit(5);
            PlatShutdown();
            ReportCapsAndExit();
        },
        ::testing::ExitedWithCode(0), "npot=1 rect=1 clamp=1 vs=1 fs=1");
}

TEST_F(GraphicsCapsTest, SkinManagerHoldsTheNameAndGoesInPhase10)
{
    // Exit code 2 means the name did not start empty, 3 that a second GetSingleton did not see the
    // stored name, and 4 that the pointer was not null after destroy_objects.
    EXPECT_EXIT(
        {
            RenaiGraphicsCaps::SetGlInfoSource(&FakeInfo);
            RenaiGraphicsCaps::GetSingleton();
            RenaiConfig::GetSingleton();
            RenaiSkinManager* skin = RenaiSkinManager::GetSingleton();
            if (!skin->mySkinName.empty())
                std::exit(2);
            skin->mySkinName = "tavoni";
            if (RenaiSkinManager::GetSingleton()->mySkinName != "tavoni")
                std::exit(3);
            DestructionManager::GetSingleton()->destroy_objects();
            std::exit(RenaiSkinManager::GetSingleton() == nullptr ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");

    const std::vector<std::string> lines = LogLines();
    // Gives the index of the first match, or lines.size() when the line is absent.
    auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    // These two stop the test on failure, so the order checks below compare real positions and
    // lines.back() has an element to return.
    ASSERT_EQ(Count("LOG: RenaiSkinManager initialized."), 1u);
    ASSERT_EQ(Count("LOG: RenaiSkinManager deinitialized."), 1u);
    EXPECT_LT(at("LOG: RenaiSkinManager initialized."), at("LOG: RenaiSkinManager deinitialized."));
    EXPECT_LT(at("LOG: RenaiSkinManager deinitialized."), at("LOG: RenaiConfig deinitialized."));
    // The logger has to go last, since the other objects still write their own closing lines
    // through it.
    EXPECT_EQ(lines.back(), "LOG: RenaiLogger deinitialized.");
}

}  // namespace
