// The opening screen and the title screen on the sample content: the switch from the opening to
// the menu, the gallery badge, the keyboard and the pointer, and the sounds of a hover.
#include "Datafile/datafile.h"
#include "Datafile/lod.h"
#include "Main/audiomanager.h"
#include "Engine/egcalendar.h"
#include "Main/engine.h"
#include "Main/image.h"
#include "Main/background.h"
#include "Main/logger.h"
#include "Main/savefile.h"
#include "Main/screenfader.h"
#include "Main/screenmainmenu.h"
#include "Main/screenmanager.h"
#include "Main/screensplashmovie.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"
#include "screensenv.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {
// Drives the real opening and title screens through the engine's singletons and checks what they
// show, play, cache and write. The fixture loads default game state and stops the audio before
// each test, then settles the game and requires it not to be busy afterwards. Time passes only
// when a test asks for it: GameTick advances the game, while the movers' own Tick advances just
// the size changes. Since the singletons outlive a test, a screen, sound or lock state left behind
// can reach the next one.
const char* const theOpening = "OPENINGSUB_OGV";

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

CEGUI::GUIContext& Gui()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

// The centre of a window in screen pixels.
CEGUI::Vector2f Centre(const CEGUI::Window* window)
{
    // The unclipped rectangle keeps the centre true even if a parent cuts part of the window off.
    // Edges at 100 and 300 give 200.
    const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
    return CEGUI::Vector2f((area.left() + area.right()) / 2, (area.top() + area.bottom()) / 2);
}

class MenuTest : public ::testing::Test
{
protected:
    // Runs once before the first test, so the environment is up and both screens have been
    // requested before any SetUp.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartScreensEnvironment());
        ScreenFor("SplashMovie");
        ScreenFor("MainMenu");
    }

    void SetUp() override
    {
        // The defaults come first, so the menu fetched below belongs to a game in a known state,
        // whatever the last test loaded or saved.
        ASSERT_EQ(Engine()->LoadDefaultVolatiles(), 0);
        Audio()->KillAudioLoop();
        myMenu = static_cast<RenaiScreenMainMenu*>(ScreenFor("MainMenu"));
        ASSERT_NE(myMenu, nullptr);
    }

    void TearDown() override
    {
        // Audio is stopped before settling, and only then is the engine checked: a test that
        // leaves something running that never settles fails here rather than disturbing the next
        // one.
        Audio()->KillAudioLoop();
        SettleGame();
        EXPECT_FALSE(Engine()->IsBusy());
    }

    static RenaiAudioManager* Audio() { return RenaiAudioManager::GetSingleton(); }

    CEGUI::Window* Button(const char* name) const
    {
        return findWindow(myMenu->GetButtonContainer(), name);
    }

    // Every gallery entry locked and unseen.
    static void LockAllOmake()
    {
        for (uint32_t id : Engine()->GetOmakeWellOrderedList())
        {
            SerdesOmake* omake = Engine()->GetOmake(id);
            // A counter of 0 means unlocked and anything set here as 1 means locked. With seen
            // also cleared, a test makes an entry new just by setting its counter to 0.
            omake->counter = 1;
            omake->seen = 0;
        }
    }

    RenaiScreenMainMenu* myMenu = nullptr;
    // As a fixture member it is built before SetUp and destroyed after TearDown, so it spans every
    // change a test makes to the engine's extras records.
    SavedOmakeStates mySavedOmake;
};

TEST_F(MenuTest, TheOpeningGoesToTheMenuWithoutAFadeOnAStreamErrorAndFreesItsMovie)
{
    RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
    auto* splash = static_cast<RenaiScreenSplashMovie*>(ScreenFor("SplashMovie"));
    // The broken pass goes first on purpose: the sound pass then also shows that the overwritten
    // bytes were dropped and the movie was loaded afresh.
    for (bool broken : {true, false})
    {
        SCOPED_TRACE(broken ? "broken stream" : "sound stream");
        screens->ShowScreen("SplashMovie", false);
        ASSERT_NE(DfLodFind(theOpening), nullptr);
        if (broken)
        {
            // The cached bytes of the movie, overwritten before its first update.
            size_t size = 0;
            // The cast gives write access to the cached bytes themselves, so the player meets the
            // damage. An Ogg stream starts with the letters OggS, so a run of x's cannot be read
            // as one.
            auto* bytes = const_cast<uint8_t*>(DfFindRawData(theOpening, &size));
            ASSERT_GT(size, 0u);
            std::memset(bytes, 'x', size);
        }
        GameTick();
        // Comparing with the flag lets one set of checks serve both passes: when broken, the first
        // tick ends the screen and frees movie and data; when sound, all three must still be in
        // place.
        EXPECT_EQ(splash->IsDone(), broken);
        EXPECT_EQ(splash->GetMovie() == nullptr, broken);
        EXPECT_EQ(DfLodFind(theOpening) == nullptr, broken) << "the cached movie is freed";
        // The first tick only marks the opening as done; the change of screen is looked for after
        // this second one.
        GameTick();
        if (broken)
        {
            EXPECT_EQ(screens->GetCurrentScreen(), "MainMenu");
            EXPECT_FALSE(RenaiScreenFader::GetSingleton()->IsFaded()) << "shown without a fade";
            EXPECT_STREQ(Audio()->GetCurrentMusic(), "BGAUDIO_TITLE_OGG");
        }
        else
        {
            EXPECT_EQ(screens->GetCurrentScreen(), "SplashMovie") << "still playing";
            // Left early: the movie and its cached data go with the screen.
            screens->ShowScreen("MainMenu", false);
            EXPECT_EQ(splash->GetMovie(), nullptr);
            EXPECT_EQ(DfLodFind(theOpening), nullptr);
        }
        // Both branches end with the menu as the screen shown, so one call puts it away for the
        // next pass.
        myMenu->Hide();
    }
}

TEST_F(MenuTest, TheOpeningUnlocksBothEntriesAndWritesThemBeforeTheMovieStarts)
{
    const uint32_t opening[] = {0x5dd8c065, 0x02268d08};
    const std::string file = ScreensDataFolder() + "/omake.sav";
    // Reads the file afresh at each call, in binary so that no bytes are translated. A missing
    // file gives an empty string, hence the check on the locked copy below.
    const auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Puts a fully locked state on disk as the baseline. Had the two entries been unlocked there
    // already, the opening's write could leave the file unchanged and the comparison would prove
    // nothing.
    LockAllOmake();
    ASSERT_EQ(Engine()->WriteGlobalsFile(), 0);
    const std::string locked = bytes();
    ASSERT_FALSE(locked.empty());

    auto* splash = static_cast<RenaiScreenSplashMovie*>(ScreenFor("SplashMovie"));
    RenaiScreenManager::GetSingleton()->ShowScreen("SplashMovie", false);
    ASSERT_EQ(splash->GetMovie(), nullptr) << "the movie starts on the first tick";
    for (uint32_t id : opening)
        EXPECT_EQ(Engine()->GetOmake(id)->counter, 0) << std::hex << id;
    // Taken before the first tick and before the test's own write below; read any later, it would
    // be compared with itself.
    const std::string written = bytes();
    EXPECT_NE(written, locked);
    // The file holds the state in memory, both entries unlocked.
    ASSERT_EQ(Engine()->WriteGlobalsFile(), 0);
    // Relies on the same state giving the same bytes each time it is written.
    EXPECT_EQ(bytes(), written);
    GameTick();
    EXPECT_NE(splash->GetMovie(), nullptr);
    RenaiScreenManager::GetSingleton()->ShowScreen("MainMenu", false);
    myMenu->Hide();
}

TEST_F(MenuTest, TheBadgeShowsAnUnlockedUnseenEntryUntilTheShowAfterItIsSeen)
{
    const EgOmakeList& ids = Engine()->GetOmakeWellOrderedList();
    // Two entries at least, so that first and last are different records.
    ASSERT_GE(ids.size(), 2u);
    CEGUI::Window* badge = findWindow(Button("omakeButton"), "newBadge");
    ASSERT_NE(badge, nullptr);
    SerdesOmake* first = Engine()->GetOmake(ids.front());
    SerdesOmake* last = Engine()->GetOmake(ids.back());

    LockAllOmake();
    myMenu->Show();
    EXPECT_FALSE(badge->isVisible()) << "everything locked";

    // Unlocking the last entry makes the menu look through the whole list; a check that stopped at
    // the first would miss it.
    last->counter = 0;
    myMenu->Show();
    EXPECT_TRUE(badge->isVisible()) << "the last entry is new";

    last->seen = 1;
    EXPECT_TRUE(badge->isVisible()) << "until the next show";
    myMenu->Show();
    EXPECT_FALSE(badge->isVisible()) << "seen";

    // Now the last entry is unlocked but seen and the others are locked, so none is both unlocked
    // and unseen.
    first->seen = 1;
    first->counter = 1;
    myMenu->Show();
    EXPECT_FALSE(badge->isVisible()) << "a locked entry is never new, seen or not";
    myMenu->Hide();
}

TEST_F(MenuTest, TheTitlePictureIsInMemoryOnlyWhileItBecomesTheBackground)
{
    EXPECT_FALSE(DfHasObject("MAINMENU_PNG")) << "the datafile leaves it on disk";
    // The second round shows that the picture can be loaded again after Hide has let it go.
    for (int show = 0; show < 2; ++show)
    {
        SCOPED_TRACE(show);
        myMenu->Show();
        const RenaiImage* picture = myMenu->GetBackground()->myImage;
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->IsUploaded());
        EXPECT_EQ(picture->myWidth, 1024);
        EXPECT_EQ(picture->myHeight, 768);
        EXPECT_FALSE(DfHasObject("MAINMENU_PNG")) << "freed once it is a texture";
        myMenu->Hide();
        EXPECT_EQ(myMenu->GetBackground()->myImage, nullptr);
    }
}

TEST_F(MenuTest, AKeyChoosingAButtonHidesTheCursorAndTheMouseBringsItBack)
{
    RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
    screens->ShowScreen("MainMenu", false);
    RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    CEGUI::MouseCursor& cursor = Gui().getMouseCursor();
    CEGUI::Window* newButton = Button("newButton");
    CEGUI::Window* exitButton = Button("exitButton");

    // Starts from a cursor known to be visible, so its disappearance below is due to the key.
    RenaiWidgetFrame::MovePointer(100, 700);
    EXPECT_TRUE(cursor.isVisible());
    Gui().injectKeyDown(CEGUI::Key::ArrowDown);
    EXPECT_EQ(myMenu->GetSelectedButton(), newButton);
    EXPECT_FALSE(cursor.isVisible()) << "hidden after a key that chose a button";
    Gui().injectKeyDown(CEGUI::Key::A);
    EXPECT_EQ(myMenu->GetSelectedButton(), nullptr);
    EXPECT_FALSE(cursor.isVisible()) << "other keys only clear the choice";

    // Makes a choice again, so that the mouse movement below has one to clear.
    Gui().injectKeyDown(CEGUI::Key::ArrowDown);
    ASSERT_NE(myMenu->GetSelectedButton(), nullptr);
    const CEGUI::Vector2f exitCentre = Centre(exitButton);
    RenaiWidgetFrame::MovePointer(exitCentre.d_x, exitCentre.d_y);
    EXPECT_TRUE(cursor.isVisible()) << "shown on the next mouse movement";
    EXPECT_EQ(myMenu->GetSelectedButton(), nullptr);
    // Fifteen ticks are enough for both the growing and the shrinking button to reach their final
    // size.
    for (int i = 0; i < 15; ++i)
        movers->Tick();
    // The remembered width is the size at rest, so a remembered 0.2 must have become 0.24.
    EXPECT_NEAR(getRelativeWidth(exitButton), 1.2f * getRememberedRelativeWidth(exitButton), 1e-4)
        << "the button under the mouse grows";
    EXPECT_NEAR(getRelativeWidth(newButton), getRememberedRelativeWidth(newButton), 1e-4)
        << "the chosen one shrinks back";

    // A key with nothing to choose leaves the cursor alone.
    RenaiWidgetFrame::MovePointer(100, 700);
    for (int i = 0; i < 15; ++i)
        movers->Tick();
    Gui().injectKeyDown(CEGUI::Key::F);
    EXPECT_TRUE(cursor.isVisible());
    myMenu->Hide();
}

// The grow of a hover makes no sound of its own: the sound comes once, from the interface sound
// subscribed beside it (the title sound on the menu's buttons, the plain one in the quit box).
TEST_F(MenuTest, AHoverGrowsSilentlyAndTheButtonsSoundPlaysOnce)
{
    myMenu->Show();
    CEGUI::Window* ok = findWindow(myMenu->GetQuitBox(), "ok");
    ASSERT_NE(ok, nullptr);
    const struct
    {
        CEGUI::Window* button;
        const char* sound;
    } cases[] = {
        {Button("loadButton"), "UIAUDIO_TITLEBUTTONMOUSEOVER_WAV"},
        {ok, "UIAUDIO_BUTTONMOUSEOVER_WAV"},
    };
    RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sound);
        Audio()->KillAudioLoop();
        CEGUI::WindowEventArgs args(c.button);
        // Calling the handler directly bypasses the other subscribers of the event, so any audio
        // task counted below could only come from the grow itself.
        myMenu->HandleEnter(args);
        EXPECT_TRUE(movers->IsMovingWindow(c.button));
        EXPECT_TRUE(Engine()->IsBusy()) << "the grow holds the switch of screens";
        myMenu->HandleLeave(args);
        EXPECT_EQ(Audio()->GetTaskCount(), 0u) << "no sound from the grow";

        CEGUI::MouseEventArgs enter(c.button);
        // Firing the real event reaches every subscriber, the grow and the sound together, and
        // exactly one task must result.
        c.button->fireEvent(CEGUI::Window::EventMouseEntersSurface, enter,
                            CEGUI::Window::EventNamespace);
        ASSERT_EQ(Audio()->GetTaskCount(), 1u);
        EXPECT_NE(Audio()->FindAudioTaskByResource(c.sound), nullptr);
        CEGUI::MouseEventArgs leave(c.button);
        c.button->fireEvent(CEGUI::Window::EventMouseLeavesSurface, leave,
                            CEGUI::Window::EventNamespace);
        EXPECT_EQ(Audio()->GetTaskCount(), 1u) << "leaving is silent";
        // Only the movers advance here; the sound's task stays until KillAudioLoop at the top of
        // the next pass.
        for (int i = 0; i < 15; ++i)
            movers->Tick();
    }
    myMenu->Hide();
}
}  // namespace

// Continue loads the newest save that loads: a newer one whose game does not read is passed over
// with its reason in the log, and one written with another build's key is not offered at all.
TEST_F(MenuTest, ContinueLoadsTheNewestSaveThatLoads)
{
    const auto path = [](int slot) { return SaveSlotPath(ScreensDataFolder().c_str(), slot); };
    // Sets a file's time to so many seconds ago, so a larger number means an older save.
    const auto age = [&](int slot, int seconds) {
        std::filesystem::last_write_time(path(slot), std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::seconds(seconds));
    };
    // Saves other tests left behind would be newer.
    for (const auto& entry : std::filesystem::directory_iterator(ScreensDataFolder()))
    {
        // The extension matches the extras file omake.sav as well, so that goes too.
        if (entry.path().extension() == ".sav")
            std::filesystem::remove_all(entry.path());
    }
    // The date tells which save was loaded: day is the good one in slot 0, day + 1 the damaged one
    // in slot 2, and the defaults are checked below to differ from day.
    const EgDate day = Engine()->GetCurrentDate() + 3;
    Engine()->GetCalendar()->SetCurrentDate(day);
    ASSERT_EQ(Engine()->SaveSlot(0, SAVE_AUTOSAVE_MEMO, true), 0);
    Engine()->GetCalendar()->SetCurrentDate(day + 1);
    ASSERT_EQ(Engine()->SaveSlot(2, "damaged", false), 0);
    {
        // Opening for both reading and writing keeps the contents; writing alone would empty the
        // file.
        std::fstream file(path(2), std::ios::in | std::ios::out | std::ios::binary);
        // The damage lies 64 bytes past the header, which stays intact, so slot 2 is still offered
        // and fails only when its game is read.
        file.seekp(SAVE_FILE_HEADER_SIZE + 64);
        file.put('\x5a');
    }
    SfMetaData_t record;
    ASSERT_EQ(Engine()->GetSlotMetaDataFromCurrentGame(&record), 0);
    // Flipping bits with XOR always changes the value, whatever this build's key is.
    record.magic ^= 0x01000100;
    ASSERT_EQ(Engine()->Save(path(1).c_str(), &record, false), 0);
    // Explicit times replace those of saves written moments apart. Newest first the order is slot
    // 1, slot 2, slot 0, so Continue has to get past two files to reach the good one.
    age(0, 300);
    age(2, 100);
    age(1, 10);
    ASSERT_EQ(Engine()->LoadDefaultVolatiles(), 0);
    ASSERT_NE(Engine()->GetCurrentDate(), day);

    EXPECT_TRUE(myMenu->HandleContinue(CEGUI::EventArgs()));
    EXPECT_EQ(Engine()->GetCurrentDate(), day);
    std::ifstream in(RenaiLogger::GetSingleton()->GetLogFilePath());
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("WARNING: Could not load the save in slot 2: " + path(2)),
              std::string::npos);
    // No message for slot 1 shows that it was left out beforehand, not tried and failed.
    EXPECT_EQ(log.str().find("Could not load the save in slot 1"), std::string::npos);

    RenaiScreenFader::GetSingleton()->Reset();
    for (int slot : {0, 1, 2})
        std::filesystem::remove(path(slot));
    // Removing a file that does not exist is no error, so this holds whether or not a backup was
    // made.
    std::filesystem::remove(path(0) + ".backup");
}
