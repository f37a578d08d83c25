/*
 * Checks movie playback against a CEGUI system with a null renderer and a stream clock moved by
 * hand, so a movie's length becomes an exact number of 0.02 s ticks. One pair of tests builds
 * movies directly and looks at their texture, image name and volume. The rest go through the
 * player widget, which holds the engine and moves or hides the frame window around the display.
 * Window, engine, mouse and audio task list are shared state, so the tests check that a finished
 * movie gives back what it took. The fixture must have its GL context and media layer before a
 * movie is made.
 */
#include "clientenv.h"
#include "mediatestkit.h"

#include "Main/client.h"
#include "Main/engine.h"
#include "Main/graphicscaps.h"
#include "Main/movie.h"
#include "Main/observers.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovieplayer.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Null/Renderer.h>

#include <cmath>

namespace {
// Counts the activity results the bridge reports.
class ResultCounter : public RenaiObserverGui
{
public:
    // Registration lasts as long as the object, so a counter declared before the player also hears
    // what the player reports while it is being destroyed.
    ResultCounter() { RenaiEngine::GetSingleton()->RegisterObserverGui(this); }
    ~ResultCounter() { RenaiEngine::GetSingleton()->DeregisterObserverGui(this); }
    void ActivityResult() override { ++myCount; }
    int myCount = 0;
};

// True while something holds the engine. The tests read it to see whether a player has taken or
// released its hold.
bool Busy()
{
    return RenaiEngine::GetSingleton()->IsBusy();
}

// A frame window at (0.3, 0.4) sized 0.2 x 0.25 holding a static-image display.
class MovieTest : public MediaTest
{
protected:
    static void SetUpTestSuite()
    {
        if (CEGUI::System::getSingletonPtr() == nullptr)
        {
            // CEGUI's system is a singleton that this suite leaves alive, so it is created only if
            // nothing has made it yet.
            CEGUI::System::create(CEGUI::NullRenderer::create(), nullptr, nullptr, nullptr, nullptr,
                                  "", ClientTestFolder() + "/CEGUI.log");
            CEGUI::System::getSingleton().notifyDisplaySizeChanged(CEGUI::Sizef(1024, 768));
        }
        auto& factories = CEGUI::WindowFactoryManager::getSingleton();
        // The mapping is registered last, so finding it means the scheme and the look are in place
        // too. A repeated run in the same process then skips all three.
        if (factories.isFalagardMappedType("movietest/StaticImage"))
            return;
        CEGUI::SchemeManager::getSingleton().createFromString(
            "<GUIScheme version=\"5\" name=\"movietest\">"
            "<WindowRendererSet filename=\"CEGUICoreWindowRendererSet\"/></GUIScheme>");
        // The look is empty because a Falagard mapping has to name one. What the tests need is the
        // "Image" property, which comes from the Core/StaticImage renderer.
        CEGUI::WidgetLookManager::getSingleton().parseLookNFeelSpecificationFromString(
            "<Falagard version=\"7\"><WidgetLook name=\"movietest/StaticImage\"/></Falagard>");
        factories.addFalagardWindowMapping("movietest/StaticImage", "DefaultWindow",
                                           "movietest/StaticImage", "Core/StaticImage");
    }

    void SetUp() override
    {
        // A movie asks the graphics capabilities, made once for the program by the first to ask:
        // with the shared context current, as the game makes them after its window's.
        ASSERT_TRUE(ClientTestContext());
        MediaTest::SetUp();
        StartMedia(true);
        CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
        myRoot = windows.createWindow("DefaultWindow", "movieRoot");
        myRoot->setArea(CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(1, 0),
                                     CEGUI::UDim(1, 0)));
        myFrame = windows.createWindow("DefaultWindow", "frame");
        myRoot->addChild(myFrame);
        // The tests compare against these fractions later: Minimize must bring back x 0.3 and
        // width 0.2, and the slide positions are worked out from the width.
        setRelativeArea(myFrame, 0.3f, 0.4f, 0.2f, 0.25f);
        myDisplay = windows.createWindow("movietest/StaticImage", "display");
        myFrame->addChild(myDisplay);
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(myRoot);
        // Starts from an enabled mouse, so a disabled one seen later is the player's doing.
        RenaiClient::GetSingleton()->MouseEnable();
    }

    // Undoes SetUp from the windows inwards. Movers go first, while the windows they move still
    // exist, and the root is detached from the GUI context before it is destroyed. The media layer
    // is closed last.
    void TearDown() override
    {
        RenaiWidgetMoverManager::GetSingleton()->Clear();
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
        CEGUI::WindowManager::getSingleton().destroyWindow(myRoot);
        // destroyWindow only puts windows in CEGUI's dead pool. Emptying it here frees them before
        // the next test creates windows with the same names.
        CEGUI::WindowManager::getSingleton().cleanDeadPool();
        MediaTest::TearDown();
    }

    // One client tick as the game screen runs it: its player, then the movers.
    void TickAll(RenaiWidgetMoviePlayer& player)
    {
        // The clock moves before the player ticks, so the player sees the stream time of this
        // tick. At 0.02 s a tick, 50 ticks make one second.
        myClock.myNow += 0.02;
        player.Tick();
        myAudio->Tick();
        RenaiWidgetMoverManager::GetSingleton()->Tick();
    }

    CEGUI::Window* myRoot = nullptr;
    CEGUI::Window* myFrame = nullptr;
    CEGUI::Window* myDisplay = nullptr;
};

// Overrides the capability flag for one scope and puts the old value back. Nested uses unwind in
// reverse: the inner one below restores false, then the outer one restores the value from before
// the test.
class NpotSetting
{
public:
    explicit NpotSetting(bool npot) : mySaved(RenaiGraphicsCaps::GetSingleton()->myNpotTextures)
    {
        RenaiGraphicsCaps::GetSingleton()->myNpotTextures = npot;
    }
    ~NpotSetting() { RenaiGraphicsCaps::GetSingleton()->myNpotTextures = mySaved; }

private:
    bool mySaved;
};
}  // namespace

TEST_F(MovieTest, FrameGoesIntoAPowerOfTwoTextureBehindAUniqueImage)
{
    CEGUI::String firstName;
    {
        NpotSetting npot(false);
        RenaiMovie movie("BIG_OGV", myDisplay);
        // 512 is the smallest power of two that holds the 320 x 240 picture. The image still
        // covers just 320 x 240 of it, and staging takes 512 * 512 pixels of 4 bytes.
        EXPECT_EQ(movie.GetTextureSize(), 512);
        EXPECT_EQ(movie.GetStagingSize(), 512u * 512u * 4u);
        EXPECT_EQ(movie.GetTexture()->getSize(), CEGUI::Sizef(512, 512));
        const CEGUI::Image& image = CEGUI::ImageManager::getSingleton().get(movie.GetImageName());
        EXPECT_EQ(image.getRenderedSize(), CEGUI::Sizef(320, 240));
        EXPECT_EQ(myDisplay->getProperty("Image"), movie.GetImageName());
        firstName = movie.GetImageName();
        // The name is ten lower-case letters, one separating character, and the same ten letters
        // again: 10 + 1 + 10 = 21.
        ASSERT_EQ(firstName.length(), 21u);
        for (size_t i = 0; i < 10; ++i)
        {
            EXPECT_TRUE(firstName[i] >= 'a' && firstName[i] <= 'z') << firstName;
            EXPECT_EQ(firstName[i], firstName[i + 11]);
        }
        EXPECT_EQ(myAudio->FindAudioTaskByResource("BIG_OGV"), &movie) << "listed as music";
        EXPECT_EQ(movie.GetType(), RenaiAudioTask::TYPE_BGM);

        NpotSetting withNpot(true);
        // The first movie is still alive here and plays the same resource, so the image name
        // cannot be derived from the resource alone.
        RenaiMovie second("BIG_OGV", myDisplay);
        EXPECT_EQ(second.GetStagingSize(), 0u);
        EXPECT_EQ(second.GetTextureSize(), 320);
        EXPECT_NE(second.GetImageName(), firstName);
        EXPECT_EQ(myDisplay->getProperty("Image"), second.GetImageName());
    }
    // Both movies are gone by now, the second destroyed first.
    EXPECT_FALSE(CEGUI::ImageManager::getSingleton().isDefined(firstName));
    EXPECT_EQ(myDisplay->getProperty("Image"), "") << "the window does not keep a dead image";
    EXPECT_EQ(myAudio->GetTaskCount(), 0u);
}

TEST_F(MovieTest, MovieSoundFollowsTheMusicVolume)
{
    if (DfIsAudioDisabled())
        GTEST_SKIP() << "no sound driver here";
    myAudio->SetVolumeMaster(128);
    RenaiAudioTask* music = myAudio->StartMusicLoop("TONE_OGG");
    RenaiMovie movie("CLIP_OGV", myDisplay);
    // Master 128 is about half of 255, so the category's 200 comes out near 100, for the movie as
    // for the music loop.
    EXPECT_EQ(movie.GetStreamVolume(), 100);
    EXPECT_EQ(static_cast<RenaiAudioTaskLoop*>(music)->GetStreamVolume(), 100);
    myAudio->SetVolumeBGMMute(true);
    EXPECT_EQ(movie.GetStreamVolume(), 0);
    myAudio->SetVolumeBGMMute(false);
    EXPECT_EQ(movie.GetStreamVolume(), 100);

    // The movie is a local object, so the manager may silence it but must not delete it.
    myAudio->KillAudioLoop();
    EXPECT_EQ(movie.GetStreamVolume(), 0) << "silenced, and left to its owner";
    EXPECT_TRUE(movie.Update());
}

TEST_F(MovieTest, CutsceneHoldsScriptAndMouseUntilItEnds)
{
    RenaiWidgetMoviePlayer player(false);
    player.SetWindow(myDisplay);
    player.CmdShowCutscene("CLIP_OGV");
    EXPECT_TRUE(Busy());
    EXPECT_TRUE(RenaiClient::GetSingleton()->IsMouseDisabled());
    EXPECT_FLOAT_EQ(getRelativeWidth(myFrame), 1.0f);
    EXPECT_FLOAT_EQ(getRelativeXPosition(myFrame), 0.0f);
    int ticks = 0;
    // The limit of 100 makes a movie that does not end fail the test instead of hanging it.
    while (player.IsPlaying() && ticks < 100)
    {
        TickAll(player);
        ++ticks;
        if (ticks == 1)
        {
            EXPECT_TRUE(myFrame->isVisible()) << "shown with its first frame";
        }
    }
    EXPECT_NEAR(ticks, 20, 2) << "a 0.4 s movie";
    EXPECT_FALSE(myFrame->isVisible());
    EXPECT_FALSE(Busy());
    EXPECT_FALSE(RenaiClient::GetSingleton()->IsMouseDisabled());
    EXPECT_EQ(myAudio->GetTaskCount(), 0u);

    // The cutscene stretched the frame over the full width. Minimize has to return to the area
    // from before that.
    player.Minimize();
    EXPECT_FLOAT_EQ(getRelativeWidth(myFrame), 0.2f);
    EXPECT_FLOAT_EQ(getRelativeXPosition(myFrame), 0.3f);
}

TEST_F(MovieTest, ACutsceneWithoutAWindowIsAFaultReportedNotACrash)
{
    RenaiWidgetMoviePlayer player(false);
    // A death test runs its statement in a child process, so this process keeps no hold from it
    // and TearDown finds the engine as it was.
    EXPECT_DEATH(player.CmdShowCutscene("CLIP_OGV"), "failed assertion");
}

TEST_F(MovieTest, PlayDuringACutsceneKeepsOneHoldAndOneMovie)
{
    RenaiWidgetMoviePlayer player(false);
    player.SetWindow(myDisplay);
    player.SetRetainMouse(true);
    player.CmdShowCutscene("CLIP_OGV");
    TickAll(player);
    player.CmdShowCutscene("SILENT_OGV");
    EXPECT_EQ(myAudio->GetTaskCount(), 1u) << "the first movie is gone";
    EXPECT_FALSE(RenaiClient::GetSingleton()->IsMouseDisabled()) << "retained";
    // A single Eject must free the engine. Had the second cutscene added a hold of its own, Busy
    // would still be true afterwards.
    player.Eject();
    EXPECT_FALSE(Busy()) << "one hold for both movies";
    EXPECT_EQ(myAudio->GetTaskCount(), 0u);
}

TEST_F(MovieTest, BrokenStreamEndsACutsceneAtOnce)
{
    RenaiWidgetMoviePlayer player(false);
    player.SetWindow(myDisplay);
    // The hold is taken by the command itself, before the stream is known to be broken, so the
    // first tick has to release it.
    player.CmdShowCutscene("GARBAGE_OGV");
    EXPECT_TRUE(Busy());
    TickAll(player);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(myFrame->isVisible());
    EXPECT_FALSE(Busy());
    EXPECT_FALSE(RenaiClient::GetSingleton()->IsMouseDisabled());
}

TEST_F(MovieTest, AnimationSlidesInDriftsShowsTheResultAndSlidesOut)
{
    ResultCounter results;
    RenaiWidgetMoviePlayer player(false);
    player.SetWindow(myDisplay);
    player.Minimize();
    player.Play("ANIM_OGV");  // 4 s: 200 ticks
    TickAll(player);          // tick 0: the first frame shows and the slide starts
    ASSERT_TRUE(myFrame->isVisible());
    EXPECT_NEAR(getRelativeXPosition(myFrame), 1.0f, 1e-4) << "just off the right edge";
    // The x that centres a frame 0.2 wide: 0.5 - 0.1 = 0.4. The drift runs from 0.41 to 0.39
    // around it.
    const float middle = 0.5f - 0.2f / 2.0f;
    int resultTick = -1;
    int endTick = -1;
    for (int tick = 1; tick <= 210 && endTick < 0; ++tick)
    {
        TickAll(player);
        if (tick == 8)
        {
            // Eight ticks of sliding bring the frame from 1.0 to 0.41.
            EXPECT_NEAR(getRelativeXPosition(myFrame), middle + 0.01f, 1e-4);
        }
        if (tick == 192)
        {
            // The drift covers 0.02 in 184 ticks, from tick 8 to tick 192. The slide out then
            // takes the last 8 of the 200 ticks.
            EXPECT_NEAR(getRelativeXPosition(myFrame), middle - 0.01f, 1e-4);
        }
        if (tick == 200)
        {
            // Minus its own width, so the right edge of the frame lies on the left edge of the
            // screen.
            EXPECT_NEAR(getRelativeXPosition(myFrame), -0.2f, 1e-4) << "slid out";
        }
        if (resultTick < 0 && results.myCount == 1)
            resultTick = tick;
        if (endTick < 0 && !Busy())
            endTick = tick;
    }
    // The result is reported as the slide out begins, 200 - 8 = 192, and not when the movie ends.
    EXPECT_EQ(resultTick, 192);
    // A mover ends on the tick after its last step, its composite on the tick after that.
    EXPECT_EQ(endTick, 202);
    EXPECT_EQ(results.myCount, 1);
    EXPECT_FALSE(myFrame->isVisible());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.GetMovie(), nullptr);
    EXPECT_NEAR(getRelativeXPosition(myFrame), -0.2f, 1e-4);
    EXPECT_FALSE(RenaiClient::GetSingleton()->IsMouseDisabled()) << "animations leave the mouse";
}

TEST_F(MovieTest, ShortOrBrokenAnimationsStillEndAndReleaseOnce)
{
    struct Case
    {
        const char* movie;
        int maxTicks;
    };
    // A broken stream must still report its result once and free the engine, or a script waiting
    // on either would hang. It gets 2 ticks for that.
    for (const Case& c : {Case{"SHORT_OGV", 40}, Case{"GARBAGE_OGV", 2}})
    {
        ResultCounter results;
        RenaiWidgetMoviePlayer player(false);
        player.SetWindow(myDisplay);
        player.Minimize();
        player.Play(c.movie);
        int ticks = 0;
        while (Busy() && ticks < 300)
        {
            TickAll(player);
            ++ticks;
        }
        EXPECT_LE(ticks, c.maxTicks) << c.movie;
        EXPECT_EQ(results.myCount, 1) << c.movie;
        EXPECT_FALSE(myFrame->isVisible()) << c.movie;
        EXPECT_FALSE(player.IsPlaying()) << c.movie;
    }
}

TEST_F(MovieTest, PlayDuringAnAnimationCancelsItsSlide)
{
    ResultCounter results;
    RenaiWidgetMoviePlayer player(false);
    player.SetWindow(myDisplay);
    player.Minimize();
    player.Play("ANIM_OGV");
    // Twenty ticks are past the 8 of the slide in, so the first animation is replaced in mid-drift
    // with about 180 ticks to go.
    for (int i = 0; i < 20; ++i)
        TickAll(player);
    player.Play("SHORT_OGV");
    int ticks = 0;
    while (Busy() && ticks < 300)
    {
        TickAll(player);
        ++ticks;
    }
    // Had the old slide gone on, the engine would stay held for those remaining ticks, far beyond
    // 40. The single result shows that the replaced animation reports none.
    EXPECT_LT(ticks, 40) << "the new movie's slide, not the old one's";
    EXPECT_EQ(results.myCount, 1);
    EXPECT_EQ(myAudio->GetTaskCount(), 0u);
}
