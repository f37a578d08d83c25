/*
 * Checks how flip-book images choose a frame of a picture strip, tick by tick, and how they draw
 * it. The fixture's tests load a strip from the test datafiles, with a current screen behind it,
 * and then inspect the draw calls caught by an observer or read back a rendered pixel. The
 * automatic and sequenced players are tested without pictures, since MsgTick and GetFrameIndex are
 * enough to follow them. Frame -1 means that nothing is shown.
 */
#include "clientenv.h"
#include "screentestkit.h"

#include "Datafile/datafile.h"
#include "FlipBook/flipbook.h"
#include "Main/paperdollmanager.h"
#include "Main/screenmanager.h"
#include "Main/widgetimageflipbook.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

namespace {
// The observer is a plain function that gets only the call, so the recorded draws live here and
// must be cleared between the cases a test compares.
std::vector<RenaiDrawCall> theDraws;

void RecordDraw(const RenaiDrawCall& call)
{
    theDraws.push_back(call);
}

// The test datafiles' strip STRIP_TGA (100 x 8, three frames) sits in slot (3, 1).
constexpr int kStripIndex = 3;
constexpr int kStripOutfit = 1;

// A current screen "A" with the test datafiles loaded and draws recorded.
class FlipBookImageTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The datafiles are read from the fixture folder, but the screen needs the skin folder
        // that the base class entered, so the directory is switched for loading and put back
        // before AddScreen.
        const std::filesystem::path skin = std::filesystem::current_path();
        std::filesystem::current_path(DF_FIXTURE_DIR);
        DfSetPassword(DF_TEST_PASSWORD);
        ASSERT_EQ(DfInit(nullptr, 1), 0);
        ASSERT_EQ(DfLoadMain(nullptr, nullptr), 0);
        ASSERT_EQ(DfPaperdollLoad(kStripIndex, kStripOutfit), 0);
        std::filesystem::current_path(skin);
        RenaiScreenManager::GetSingleton()->AddScreen("A", new RecordingScreen(nullptr));
        RenaiScreenManager::GetSingleton()->ShowScreen("A", false);
        FinishFades();
        // Draws made while the screen was being shown must not count, so recording starts only
        // after the fades end.
        theDraws.clear();
        RenaiSetDrawObserver(RecordDraw);
    }
    void TearDown() override
    {
        RenaiSetDrawObserver(nullptr);
        // The strip's slot is released before the main datafile, the reverse of the loading order.
        DfPaperdollUnload(kStripIndex, kStripOutfit);
        DfUnloadMain();
        DfCleanup();
        ScreenTest::TearDown();
    }

    static RenaiScreen* Screen() { return RenaiScreenManager::GetSingleton()->Get("A"); }

    static void LoadStrip(RenaiWidgetImageFlipBook& strip)
    {
        // A failed check returns from LoadStrip only, and the strip then stays without a picture.
        ASSERT_EQ(RenaiPaperDollManager::GetPaperdollDatafileIndexFromId(HiroshiCharacterId),
                  kStripIndex);
        strip.SetImage(HiroshiCharacterId, kStripOutfit, "STRIP_TGA", 3);
    }

    // The source rectangles of the image draws recorded so far.
    static std::vector<std::array<float, 4>> Sources()
    {
        std::vector<std::array<float, 4>> sources;
        for (const RenaiDrawCall& call : theDraws)
        {
            // Background redraws are left out here; BackgroundDraws counts those.
            if (!call.background)
                sources.push_back({call.srcLeft, call.srcTop, call.srcRight, call.srcBottom});
        }
        return sources;
    }
    static int BackgroundDraws()
    {
        int count = 0;
        for (const RenaiDrawCall& call : theDraws)
            count += call.background ? 1 : 0;
        return count;
    }
};

TEST_F(FlipBookImageTest, FramesCutTheStripIntoColumns)
{
    RenaiWidgetImageFlipBook strip;
    strip.SetFrameIndex(2);
    LoadStrip(strip);
    EXPECT_EQ(strip.GetFrameIndex(), 2) << "loading keeps the frame shown";
    EXPECT_EQ(strip.myWidth, 100);
    EXPECT_FLOAT_EQ(strip.GetFrameWidth(), strip.GetRelativeWidth() / 3.0f);
    EXPECT_FLOAT_EQ(strip.GetFrameHeight(), strip.GetRelativeHeight());

    // Frame -1 draws nothing, so four calls give three rectangles. Starts at 0, 33.3 and 66.7
    // round to 0, 33 and 67. Right edges are inclusive, one pixel before the next start, which
    // makes the columns 33, 34 and 33 pixels wide.
    for (int frame = -1; frame < 3; ++frame)
    {
        strip.SetFrameIndex(frame);
        strip.DrawFrame(0.25f, 0.5f, -1.0f, 2.0f);
    }
    EXPECT_EQ(Sources(),
              (std::vector<std::array<float, 4>>{{0, 0, 32, 7}, {33, 0, 66, 7}, {67, 0, 99, 7}}));
    ASSERT_FALSE(theDraws.empty());
    // A scale of -1 gives a negative width, which mirrors the frame, and a scale of 2 doubles the
    // height.
    EXPECT_FLOAT_EQ(theDraws[0].w, -strip.GetFrameWidth());
    EXPECT_FLOAT_EQ(theDraws[0].h, 2.0f * strip.GetFrameHeight());
    EXPECT_EQ(BackgroundDraws(), 0);

    theDraws.clear();
    strip.Hide();
    strip.DrawFrame(0.25f, 0.5f, 1.0f, 1.0f);
    EXPECT_TRUE(theDraws.empty());
}

TEST_F(FlipBookImageTest, TranslucentFramesRedrawTheBackgroundBeneath)
{
    Screen()->SetBackground("PIC24_BMP");  // 4 x 2 pixels
    RenaiWidgetImageFlipBook strip;
    LoadStrip(strip);
    float shared = 1.0f;
    struct Case
    {
        float* pointer;
        float value;
        int frame;
        int backgrounds;
    };
    // A redraw needs an alpha below 1 that comes through the pointer. Even 0 asks for one, but
    // frame -1 does not, since no frame is drawn over the background.
    const Case cases[] = {
        {nullptr, 1.0f, 0, 0}, {&shared, 1.0f, 0, 0},  {&shared, 0.5f, 0, 1},
        {&shared, 0.0f, 1, 1}, {&shared, 0.5f, -1, 0},
    };
    for (const Case& c : cases)
    {
        theDraws.clear();
        strip.SetAlpha(0.5f);  // the image's own alpha never asks for a redraw
        strip.SetAlphaPtr(c.pointer);
        shared = c.value;
        strip.SetFrameIndex(c.frame);
        strip.DrawFrame(0.25f, 0.5f, 1.0f, 1.0f);
        EXPECT_EQ(BackgroundDraws(), c.backgrounds) << c.value << " frame " << c.frame;
        if (c.backgrounds == 1)
        {
            // The background comes first, its pixel rectangle from the frame's screen rectangle.
            const RenaiDrawCall& back = theDraws.front();
            EXPECT_TRUE(back.background);
            // The draw position (0.25, 0.5) on a 4 x 2 picture gives left 0.25 * 4 = 1 and top 0.5
            // * 2 = 1.
            EXPECT_EQ(back.srcLeft, 1.0f);
            EXPECT_EQ(back.srcTop, 1.0f);
            EXPECT_EQ(back.srcRight, 1.0f + std::lroundf(4.0f * strip.GetFrameWidth()));
            EXPECT_EQ(back.srcBottom, 1.0f + std::lroundf(2.0f * strip.GetFrameHeight()));
            // The shared alpha replaces the image's own: multiplying the two would give 0.25 for a
            // shared 0.5.
            EXPECT_EQ(theDraws.back().alpha, c.value);
        }
    }

    // A background without a picture counts as 0 x 0.
    Screen()->GetBackground()->UnloadImage();
    theDraws.clear();
    shared = 0.5f;
    strip.SetFrameIndex(0);
    strip.DrawFrame(0.25f, 0.5f, 1.0f, 1.0f);
    // The redraw is still issued, but its rectangle shrinks to nothing, because 0.25 * 0 = 0.
    ASSERT_EQ(BackgroundDraws(), 1);
    EXPECT_EQ(theDraws.front().srcRight, 0.0f);
}

TEST_F(FlipBookImageTest, TranslucentFrameBlendsWithTheBackgroundOnly)
{
    // 64 x 64, so the frame's rectangle covers whole background pixels.
    auto solid = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < 64 * 64; ++i)
            pixels.insert(pixels.end(), {r, g, b, 255});
        return pixels;
    };
    RenaiBackground* background = Screen()->GetBackground();
    background->myImage = new RenaiImage();
    // The vector returned by solid dies at the end of this statement, so LoadImage must be done
    // with the bytes when it returns.
    background->myImage->LoadImage(solid(0, 0, 255).data(), 64, 64, 4);
    RenaiImage key;
    key.LoadImage(solid(255, 0, 0).data(), 64, 64, 4);
    RenaiWidgetImageFlipBook strip;
    LoadStrip(strip);
    float shared = 0.5f;
    strip.SetAlphaPtr(&shared);
    strip.SetFrameIndex(1);  // green

    ClientTestDrawInPixels();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Drawn back to front: the blue background, the red key picture, then the half-transparent
    // green frame.
    background->Draw(0, 0, 1, 1);
    key.Draw(0.25f, 0.25f, 0.5f, 0.5f);
    strip.DrawFrame(0.5f, 0.5f, 4.0f, 4.0f);

    std::array<std::uint8_t, 4> pixel{};
    // OpenGL counts rows from the bottom, so row 390 from the top is 768 - 1 - 390 = 377. On a
    // 1024 x 768 picture the frame's corner is at (512, 384), just up and left of this pixel.
    glReadPixels(520, 768 - 1 - 390, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    // Half green over blue gives 0.5 * 255 = 127.5 in both channels. Without the background
    // redraw, red would take the place of blue.
    EXPECT_LT(pixel[0], 8) << "the red key picture beneath does not show through";
    EXPECT_NEAR(pixel[1], 128, 3);
    EXPECT_NEAR(pixel[2], 127, 3);
    glDisable(GL_BLEND);
}

TEST(FlipBookAutoTest, PlaysLoopsAndHoldsEachFrame)
{
    struct Case
    {
        bool hideWhenIdle;
        int loops, ticksPerFrame;
        std::vector<int> frames;  // after each tick
    };
    // A frame lasts ticksPerFrame + 1 ticks, so with 0 it changes on each tick, and with 1 the
    // first change comes on the second tick. A player that hides when idle passes through -1 after
    // each loop; the other starts on frame 0 and wraps back to it. A loop count of -1 goes on
    // until Stop.
    const Case cases[] = {
        {true, 2, 0, {0, 1, 2, -1, 0, 1, 2, -1, -1}},
        {true, 1, 1, {-1, 0, 0, 1, 1, 2, 2, -1, -1}},
        {false, 1, 0, {1, 2, 0, 0}},
        {true, -1, 0, {0, 1, 2, -1, 0, 1, 2, -1, 0, 1, 2, -1, 0}},
    };
    for (const Case& c : cases)
    {
        RenaiWidgetImageFlipBookAuto eyes(c.hideWhenIdle);
        eyes.SetNumFrames(3);
        EXPECT_EQ(eyes.GetFrameIndex(), c.hideWhenIdle ? -1 : 0);
        eyes.Play(c.loops, c.ticksPerFrame);
        std::vector<int> frames;
        for (std::size_t i = 0; i < c.frames.size(); ++i)
        {
            eyes.MsgTick();
            frames.push_back(eyes.GetFrameIndex());
        }
        EXPECT_EQ(frames, c.frames) << c.loops << " " << c.ticksPerFrame;
        // Stop must also bring the endless case, last seen on frame 0, back to its idle frame.
        eyes.Stop();
        eyes.MsgTick();
        EXPECT_EQ(eyes.GetFrameIndex(), c.hideWhenIdle ? -1 : 0);
    }
}

// What a mouth shows on each tick until its book is gone, as strip columns (-1: nothing).
std::vector<int> PlayMouth(RenaiWidgetImageFlipBookSequenced& mouth, int ticks)
{
    std::vector<int> columns;
    for (int i = 0; i < ticks; ++i)
    {
        mouth.MsgTick();
        columns.push_back(mouth.GetFrameIndex());
    }
    return columns;
}

// Builds a book on the heap from (frame, duration) pairs and hands it to the caller, who passes it
// on to Play. Values are cut to 16 bits, so they must lie within 0 to 65535.
FlipBook* Book(std::vector<std::pair<int, int>> entries)
{
    auto* book = new FlipBook();
    for (auto [frame, duration] : entries)
        book->AddFrame(static_cast<std::uint16_t>(frame), static_cast<std::uint16_t>(duration));
    book->Reset();
    return book;
}

TEST(FlipBookSequencedTest, PlaysEntriesThroughTheHideFrame)
{
    RenaiWidgetImageFlipBookSequenced mouth;
    mouth.SetNumFrames(3);
    mouth.SetHideIsFrameNumber(0);
    EXPECT_EQ(mouth.GetFrameIndex(), -1);
    // Book frames above the hide number move down one column, so 1 and 2 show columns 0 and 1,
    // while 0 shows nothing. The first entry lasts one tick more than its duration, later ones
    // just their duration: 3 + 1 + 3 ticks, and the eighth ends the play.
    mouth.Play(Book({{0, 2}, {1, 1}, {2, 3}}));
    EXPECT_FALSE(mouth.IsDone());
    EXPECT_EQ(PlayMouth(mouth, 8), (std::vector<int>{-1, -1, -1, 0, 1, 1, 1, -1}));
    EXPECT_TRUE(mouth.IsDone());

    mouth.SetHideIsFrameNumber(3);
    // With 3 as the hide number, frames 0 to 2 keep their columns. After the last entry the mouth
    // rests on book frame 0, which is column 0 here but was hidden in the play above.
    mouth.Play(Book({{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(PlayMouth(mouth, 6), (std::vector<int>{0, 0, 1, 2, -1, 0}));

    mouth.SetHideIsFrameNumber(-1);
    // An empty book is not done at once: it takes one tick to end the play.
    mouth.Play(new FlipBook());
    EXPECT_FALSE(mouth.IsDone());
    mouth.MsgTick();
    EXPECT_TRUE(mouth.IsDone());
    EXPECT_EQ(mouth.GetFrameIndex(), 0);

    // Stop ends a play at once; a second Play replaces (and frees) the first book.
    mouth.Play(Book({{2, 5}}));
    mouth.Play(Book({{1, 5}}));
    mouth.MsgTick();
    EXPECT_EQ(mouth.GetFrameIndex(), 1);
    mouth.Stop();
    EXPECT_TRUE(mouth.IsDone());
    EXPECT_EQ(mouth.GetFrameIndex(), 0);
}

TEST(FlipBookSequencedTest, TransferFinishesTheEntryOnTheOtherMouth)
{
    RenaiWidgetImageFlipBookSequenced from, to;
    from.Play(Book({{1, 3}, {2, 2}}));
    from.MsgTick();
    from.MsgTick();  // two of entry (1, 3)'s four ticks shown
    to.SetFrameIndex(0);
    to.Play(Book({{3, 9}}));  // freed by the transfer
    from.TransferTo(&to);
    EXPECT_TRUE(from.IsDone());
    EXPECT_EQ(from.GetFrameIndex(), 1) << "the shown frame stays";
    EXPECT_EQ(to.GetFrameIndex(), 0);
    // Two ticks remain of entry (1, 3), then come two of (2, 2), and the fifth tick ends the play
    // on frame 0.
    EXPECT_EQ(PlayMouth(to, 5), (std::vector<int>{1, 1, 2, 2, 0}));
    EXPECT_TRUE(to.IsDone());
}

TEST(PaperDollIndexTest, TwelveCharactersNumberedInOrder)
{
    const std::uint32_t ids[] = {AliceCharacterId,   AngelCharacterId,  AyaCharacterId,
                                 HiroshiCharacterId, KasumiCharacterId, KazukiCharacterId,
                                 KikuCharacterId,    NaokoCharacterId,  RenaCharacterId,
                                 SuzuCharacterId,    YuiCharacterId,    AgentCharacterId};
    // The index is the position in this list, and LoadStrip relies on Hiroshi being 3.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(RenaiPaperDollManager::GetPaperdollDatafileIndexFromId(ids[i]), i);
    // The literal ids tie the first and last index to fixed numbers, so changing a constant
    // together with the lookup still fails. An id the lookup does not know, 0 included, gives -1.
    EXPECT_EQ(RenaiPaperDollManager::GetPaperdollDatafileIndexFromId(0xf98fa6ff), 0);
    EXPECT_EQ(RenaiPaperDollManager::GetPaperdollDatafileIndexFromId(0x7ba7d70b), 11);
    EXPECT_EQ(RenaiPaperDollManager::GetPaperdollDatafileIndexFromId(0xcf3ff705), -1);
    EXPECT_EQ(RenaiPaperDollManager::GetPaperdollDatafileIndexFromId(0), -1);
}
}  // namespace
