// The game screen on the sample content: the real skin on the toolkit's Null renderer, the real
// datafiles and the sample story's data. A new game is started for each test; the story records
// are changed in memory where a case needs an event or a value the story lacks.
#include "Datafile/datafile.h"
#include "Datafile/lod.h"
#include "Engine/egcalendar.h"
#include "Main/audiomanager.h"
#include "Main/client.h"
#include "Main/engine.h"
#include "Main/image.h"
#include "Main/keys.h"
#include "Main/observerregistration.h"
#include "Main/paperdollmanager.h"
#include "Main/particlemanager.h"
#include "Main/resourceprovider.h"
#include "Main/screenfader.h"
#include "Main/screenmainwindow.h"
#include "Main/screenmanager.h"
#include "Main/skinmanager.h"
#include "Main/widgetframe.h"
#include "Main/storyids.h"
#include "Main/widgetpaperdoll.h"
#include "Main/widgetmovermanager.h"
#include "Platform/platform.h"
#include "Toolkit/toolkit.h"
#include "Toolkit/windowhelpers.h"
#include "screensenv.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Null/Renderer.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Story variable a test sets to 1 to make the screen draw Alice's souvenir into the day and night
// rooms.
constexpr uint32_t kAliceSouvenir = 0x518e5b90;
// Story variable holding the kind of the latest result. ActivityResult picks the token's picture
// and sound from it, and EventEnd reads it to decide whether to report a result at all.
constexpr uint32_t kResultVariable = 0xc18b025c;

// Records what the engine tells every observer registered after the screen.
class Recorder : public RenaiObserverEngineExtras, public EgObserverCustom, public RenaiObserverGui
{
public:
    // The order of entries matters here: the new-game test expects GameBegin at the front of the
    // list and GameSessionBegin at the back.
    void GameBegin() override { myCalls.push_back("GameBegin"); }
    void GameEnd() override {}
    void GameSessionBegin() override { myCalls.push_back("GameSessionBegin"); }
    void GameSessionEnd() override {}
    void PeriodBegin() override {}
    void PeriodEnd() override {}
    void DateHasAdvanced() override {}
    void HaveEvent() override {}
    void HaveCmdBlock() override {}
    void HaveDialogue() override {}
    void CmdCustom(int code, int a, int b) override
    {
        // Written as text so that a test can look a command up with std::find: CmdCustom(1, 1, 0)
        // is stored as "Custom 1 1 0".
        myCalls.push_back("Custom " + std::to_string(code) + " " + std::to_string(a) + " " +
                          std::to_string(b));
    }
    void ActivityResult() override { myCalls.push_back("ActivityResult"); }

    std::vector<std::string> myCalls;
    // The registrations stand below myCalls on purpose. Members are built in the order of
    // declaration and destroyed in reverse, so the vector exists before the first registration is
    // made and outlives the last one.
    RenaiObserverRegistration<RenaiObserverEngineExtras> myExtras{this};
    RenaiObserverRegistration<EgObserverCustom> myCustom{this};
    RenaiObserverRegistration<RenaiObserverGui> myGui{this};
};

// The screen goes while the toolkit and the managers it uses are still there.
class ScreensEnvironment : public ::testing::Environment
{
public:
    // Both null checks are needed: if the environment failed to start, there may be no manager or
    // no registered screen, and the teardown still runs.
    void TearDown() override
    {
        RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
        if (screens != nullptr && screens->Get("MainWindow") != nullptr)
            screens->UnregisterScreen("MainWindow");
    }
};
// The initializer runs before main, so the environment is registered before the tests are run.
// GoogleTest takes ownership of the object and deletes it; nothing here may do so.
const auto* const theEnvironment = ::testing::AddGlobalTestEnvironment(new ScreensEnvironment);

class MainWindowTest : public ::testing::Test
{
protected:
    // The screen is registered once and shared by the tests of this suite, which is why TearDown
    // has to bring it back to rest after each one. The lookup before registering keeps a second
    // run of this function from registering the name twice.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartScreensEnvironment());
        if (RenaiScreenManager::GetSingleton()->Get("MainWindow") != nullptr)
            return;
        RenaiScreenManager::GetSingleton()->RegisterScreen("MainWindow", 3);
    }

    void SetUp() override
    {
        // The reload comes before each test because tests change story variables, the date and
        // event results in memory.
        ASSERT_EQ(Engine()->LoadDefaultVolatiles(), 0);
        // The cast is unchecked: it relies on the name "MainWindow" being registered with this
        // class. A missing screen stays null through the cast and is caught below.
        myScreen = static_cast<RenaiScreenMainWindow*>(
            RenaiScreenManager::GetSingleton()->Get("MainWindow"));
        ASSERT_NE(myScreen, nullptr);
    }

    // The order matters. The current event is ended first, since that may start new movement; then
    // pop-ups and pauses give up their holds on the script, and the movers run once more. Only
    // after that can the busy check at the end tell a leaked hold from work still in progress.
    void TearDown() override
    {
        // Leave nothing running into the next test; an event begun and not ended would stay the
        // screen's current one.
        if (myScreen->GetEventId() != 0)
            myScreen->EventEnd(myScreen->GetEventId());
        // The bound of 400 ticks turns a mover that does not finish into a failed check instead of
        // a hanging run.
        for (int i = 0; i < 400 && !RenaiWidgetMoverManager::GetSingleton()->IsEmpty(); ++i)
            TickMovers(1);
        // An enabled OK button means a pop-up is still waiting. Pressing it only starts the
        // fade-out; the script is let go when the fade ends, in the loop of ticks further down.
        if (myScreen->GetMessageOk()->isEffectiveDisabled() == false)
            myScreen->HandleButton(CEGUI::EventArgs());
        // The click ends an untimed or skippable pause. A timed pause that ignores clicks has to
        // be counted down by the ticks that follow, until its count falls below 0.
        myScreen->HandleMouseDown(0);
        while (myScreen->GetPauseCount() >= 0)
            myScreen->Tick();
        for (int i = 0;
             i < 200 && (Engine()->IsBusy() || !RenaiWidgetMoverManager::GetSingleton()->IsEmpty());
             ++i)
            TickMovers(1);
        // Code 11 with 0 ends the extra shower, which is a particle group of its own and would
        // otherwise still be listed when the next test counts the groups.
        myScreen->CmdCustom(11, 0, 0);
        myScreen->GetTextBox().Clear();
        // Tests that work without showing the screen skip this, so Hide is not called on a screen
        // that was not shown.
        if (myShown)
        {
            myScreen->Hide();
            myScreen->GetShowers().Deactivate();
        }
        // Holds on the script must balance. One left over fails the test that took it, not a later
        // one that happens to wait for the script.
        EXPECT_FALSE(Engine()->IsBusy());
    }

    static RenaiEngine* Engine() { return RenaiEngine::GetSingleton(); }

    // Tests show the screen through this helper so that TearDown knows it has to hide it again.
    void Show()
    {
        myScreen->Show();
        myShown = true;
    }

    // A tick of the movers and the sounds only: the engine and the screen stand still.
    static void TickMovers(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            RenaiWidgetMoverManager::GetSingleton()->Tick();
            RenaiAudioManager::GetSingleton()->Tick();
        }
    }

    // Ticks of the movers until the script is free again (at most limit).
    static int TicksUntilFree(int limit = 1000)
    {
        // The count is the measurement: tests compare it with the length of an animation. If the
        // script is not let go, the result equals the limit, so a range check fails instead of
        // looping on. A script already free gives 0.
        int ticks = 0;
        while (Engine()->IsBusy() && ticks < limit)
        {
            TickMovers(1);
            ++ticks;
        }
        return ticks;
    }

    // The value is narrowed to 16 bits, so it has to lie within -32768 to 32767. An unknown id
    // fails the test before the pointer is used.
    static void SetVariable(uint32_t id, int value)
    {
        SerdesVariable* variable = Engine()->GetVariable(id);
        ASSERT_NE(variable, nullptr);
        variable->value = static_cast<int16_t>(value);
    }

    // An event of the story with its type and exam flag set for the case.
    static SerdesEvent* AnEvent(int type, int exam)
    {
        // The same event record is altered on each call, so an earlier pointer sees the newest
        // type and flag as well. Tests that give it another type put it back with AnEvent(0, 0)
        // where later code relies on a plain event.
        SerdesEvent* event = Engine()->GetEvent(RENAI_ANGEL_EVENT);
        event->scalars.type = static_cast<uint8_t>(type);
        event->scalars.exam = static_cast<uint8_t>(exam);
        return event;
    }

    // The date moved to the weekday given (1 Monday .. 7 Sunday).
    static void GoToWeekday(int weekday)
    {
        // The search goes forward only: from a Wednesday (3), asking for Monday (1) moves the date
        // on by five days, and asking for Wednesday leaves it as it is. A number outside 1 to 7
        // would match no day and the loop would not end.
        EgCalendar* calendar = Engine()->GetCalendar();
        EgDate date = calendar->GetCurrentDate();
        while (calendar->GetDayOfWeek(date) != weekday)
            date = date + 1;
        calendar->SetCurrentDate(date);
    }

    RenaiScreenMainWindow* myScreen = nullptr;
    bool myShown = false;
};

// ---- structure and life cycle ----

TEST_F(MainWindowTest, TheScreenHoldsItsWindowsAndTokens)
{
    CEGUI::Window* root = myScreen->GetWindow();
    EXPECT_EQ(root->getName(), "mainWindow");
    // A disabled OK button is the resting state without a pop-up; TearDown relies on it to decide
    // whether there is one to dismiss.
    EXPECT_TRUE(myScreen->GetMessageOk()->isDisabled());
    EXPECT_FALSE(myScreen->GetMessageBox()->isVisible());
    // Days are asked for by weekday from 1 to 7, while the token windows are named from 0 to 6:
    // Monday's is ActivityToken0 and Sunday's ActivityToken6.
    for (int weekday = 1; weekday <= 7; ++weekday)
    {
        RenaiScreenMainWindow::ActivityData& day = myScreen->GetDay(weekday);
        EXPECT_EQ(day.token.getParent(), root);
        EXPECT_EQ(day.token.getName(), "ActivityToken" + std::to_string(weekday - 1));
        // The token is a member of the day's record, not a window made by CEGUI's window manager.
        // If the root window destroyed it along with its other children, it would be destroyed
        // twice.
        EXPECT_FALSE(day.token.isDestroyedByParent());
        ASSERT_NE(day.text, nullptr);
    }
    EXPECT_EQ(myScreen->GetEventToken().getName(), "EventToken");
    EXPECT_TRUE(CEGUI::ImageManager::getSingleton().isDefined("resultsOO/activity"));
}

TEST_F(MainWindowTest, ANewGameBeginsBeforeTheSessionProceduresAndALoadedOneDoesNot)
{
    // The new game comes first, then the loaded one. Each pass reloads the defaults, since the
    // showing before it has already run procedures that change them.
    for (int newGame : {1, 0})
    {
        SCOPED_TRACE(newGame);
        ASSERT_EQ(Engine()->LoadDefaultVolatiles(), 0);
        SetVariable(RENAI_NEW_GAME_VARIABLE, newGame);
        // Made before Show so that it hears the whole showing, and after the screen has
        // registered, so each call is noted once the screen has dealt with it.
        Recorder recorder;
        Show();
        // An assertion that stops the test, because front() and back() on an empty vector are
        // undefined.
        ASSERT_FALSE(recorder.myCalls.empty());
        if (newGame)
        {
            EXPECT_EQ(recorder.myCalls.front(), "GameBegin");
            // Code 1 with a first value of 1 puts up a system button, and the second value is its
            // number from 0 to 5. Finding number 0 shows that the new game's commands reached the
            // observers.
            EXPECT_NE(std::find(recorder.myCalls.begin(), recorder.myCalls.end(), "Custom 1 1 0"),
                      recorder.myCalls.end());
        }
        else
            EXPECT_EQ(std::count(recorder.myCalls.begin(), recorder.myCalls.end(), "GameBegin"), 0);
        EXPECT_EQ(recorder.myCalls.back(), "GameSessionBegin");
        // The session-begin procedures put up the six system buttons and the activities.
        EXPECT_NE(myScreen->GetButtonPanel().GetButton("Angel"), nullptr);
        EXPECT_NE(myScreen->GetButtonPanel().GetButton("Study"), nullptr);
        // Hidden inside the loop so that the next pass is a fresh showing with a session beginning
        // of its own.
        myScreen->Hide();
    }
}

// The extra button serves as a marker. An ordinary hide and show rebuilds the panel without it;
// after CmdEndCycle the same steps must leave it in place.
TEST_F(MainWindowTest, AShowAfterTheEndOfACycleKeepsTheButtons)
{
    Show();
    myScreen->GetButtonPanel().AddButton("Extra", nullptr, nullptr, "", "", 9, true, nullptr, 0);
    myScreen->Hide();
    Show();
    EXPECT_EQ(myScreen->GetButtonPanel().GetButton("Extra"), nullptr);

    myScreen->GetButtonPanel().AddButton("Extra", nullptr, nullptr, "", "", 9, true, nullptr, 0);
    // Ending a cycle raises the keep flag, which has to survive the Hide and be read by the next
    // Show.
    myScreen->CmdEndCycle();
    EXPECT_TRUE(myScreen->GetKeepButtons());
    myScreen->Hide();
    Show();
    EXPECT_NE(myScreen->GetButtonPanel().GetButton("Extra"), nullptr);
    // The flag is good for one showing. If it stayed up, the next ordinary session would start
    // with stale buttons.
    EXPECT_FALSE(myScreen->GetKeepButtons());
    RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
    // Runs the fader to its end, at most 100 rounds, so that no half-finished fade is carried into
    // the next test.
    for (int i = 0; i < 100 && !fader->IsDone(); ++i)
    {
        fader->Tick();
        fader->Draw();
    }
}

TEST_F(MainWindowTest, AnEarnedSouvenirIsDrawnIntoBothRoomsOncePerSession)
{
    SetVariable(kAliceSouvenir, 1);
    // The souvenir's place is given in unscaled picture coordinates and has to be scaled and
    // rounded like the loaded bitmaps. At a scale of 0.5, the point 516, 366 becomes 258, 183.
    const int x = static_cast<int>(std::lround(DfGetBitmapScaleX() * 516));
    const int y = static_cast<int>(std::lround(DfGetBitmapScaleY() * 366));
    const char* rooms[2] = {"BACKGROUNDROOM_PNG", "BACKGROUNDROOMNIGHT_PNG"};
    // The screen reads a room only while it becomes the background; held here, the cache keeps
    // the picture it drew the souvenirs into.
    for (const char* room : rooms)
        ASSERT_EQ(DfLodLoad(room), 0) << room;
    std::vector<uint8_t> first[2];
    // The second session finds the rooms still cached with the souvenir in them. Comparing its
    // pixels with those of the first shows that nothing was drawn over them again.
    for (int session = 0; session < 2; ++session)
    {
        Show();
        const char* souvenirs[2] = {"ROOMSOUVENIRALICE_PNG", "ROOMNIGHTSOUVENIRALICE_PNG"};
        for (int i = 0; i < 2; ++i)
        {
            // Restoring the background makes the screen read the room and draw the souvenir into
            // it: index 0 is the day room, index 1 the night room.
            myScreen->CmdRestoreBackground(i == 1);
            DfBitmap room = DfFindBitmap(rooms[i]);
            DfBitmap souvenir = DfFindBitmap(souvenirs[i]);
            ASSERT_TRUE(room && souvenir);
            const int depth = DfBitmapGetDepth(room);
            ASSERT_EQ(depth, DfBitmapGetDepth(souvenir));
            // The rows lie one after another, so the pixel's offset is (y * width + x) * depth,
            // with depth used as bytes per pixel. The cast to size_t makes the product wide before
            // it grows.
            const uint8_t* roomPixel =
                DfBitmapGetData(room) +
                (static_cast<size_t>(y) * DfBitmapGetWidth(room) + x) * depth;
            // The souvenir's top-left pixel sits at the point, its last one at the far corner.
            EXPECT_EQ(std::memcmp(roomPixel, DfBitmapGetData(souvenir), depth), 0);
            // Checking the far corner as well shows the souvenir was drawn whole and unscaled. Its
            // last pixel has index w * h - 1: for one 4 wide and 3 high, that is 11, which lands
            // in the room at x + 3, y + 2.
            const int w = DfBitmapGetWidth(souvenir), h = DfBitmapGetHeight(souvenir);
            const uint8_t* corner =
                DfBitmapGetData(room) +
                (static_cast<size_t>(y + h - 1) * DfBitmapGetWidth(room) + x + w - 1) * depth;
            EXPECT_EQ(
                std::memcmp(corner,
                            DfBitmapGetData(souvenir) + (static_cast<size_t>(w) * h - 1) * depth,
                            depth),
                0);
            // A full copy is kept because the bitmap belongs to the cache, and its pixels may be
            // changed by the next session.
            std::vector<uint8_t> pixels(
                DfBitmapGetData(room),
                DfBitmapGetData(room) + DfBitmapGetWidth(room) * DfBitmapGetHeight(room) * depth);
            if (session == 0)
                first[i] = pixels;
            else
                EXPECT_EQ(pixels, first[i]) << rooms[i];
        }
        myScreen->Hide();
        // Cleared by hand because the test hid the screen itself; if an assertion ended the test
        // now, TearDown must not hide it again.
        myShown = false;
        // The pictures leave the cache with the screen; the next showing loads them again.
        for (const char* name : souvenirs)
            EXPECT_EQ(DfLodFind(name), nullptr) << name << " after showing " << session + 1;
    }
    // Gives back the two loads made at the top of the test, which kept the rooms cached across
    // both sessions.
    for (const char* room : rooms)
        DfLodFree(room);
    // A night restore shows the night room.
    Show();
    myScreen->CmdRestoreBackground(true);
    EXPECT_EQ(myScreen->GetBackgroundName(), "BACKGROUNDROOMNIGHT_PNG");
    myScreen->CmdRestoreBackground(false);
    EXPECT_EQ(myScreen->GetBackgroundName(), "BACKGROUNDROOM_PNG");
}

TEST_F(MainWindowTest, ARoomIsInMemoryOnlyWhileItBecomesTheBackground)
{
    SetVariable(kAliceSouvenir, 1);
    Show();
    const char* rooms[2] = {"BACKGROUNDROOM_PNG", "BACKGROUNDROOMNIGHT_PNG"};
    // Looks for either room, so a former background left behind counts as a failure just like the
    // new one.
    const auto inMemory = [&] {
        return DfLodFind(rooms[0]) != nullptr || DfLodFind(rooms[1]) != nullptr;
    };
    EXPECT_FALSE(inMemory()) << "after showing";
    // Each way a room becomes the background: a restore, by name, a crossfade by name.
    for (int way = 0; way < 3; ++way)
    {
        for (int i = 0; i < 2; ++i)
        {
            if (way == 0)
                myScreen->CmdRestoreBackground(i == 1);
            else if (way == 1)
                myScreen->CmdDrawBackground(rooms[i]);
            else
                myScreen->CrossfadeBackground(rooms[i], 0, 10);
            RenaiBackground* background = myScreen->GetBackground();
            // A crossfade puts the incoming picture into myNextImage until the fade is over, while
            // the other two ways set myImage at once. Looking in the wrong one would test the old
            // background.
            const RenaiImage* shown = way == 2 ? background->myNextImage : background->myImage;
            ASSERT_NE(shown, nullptr) << rooms[i] << " way " << way;
            EXPECT_EQ(myScreen->GetBackgroundName(), rooms[i]);
            // The image keeps its own size, so it can still be asked for after the bitmap it was
            // made from has left memory.
            EXPECT_GE(shown->myWidth, 2);
            EXPECT_FALSE(inMemory()) << rooms[i] << " way " << way;
            SettleGame(myScreen);
        }
    }
}

// An event's picture, read ahead by the wait box, leaves memory once it is a texture; shown again
// before the event frees it, it is read again.
TEST_F(MainWindowTest, APreloadedPictureLeavesMemoryOnceItIsTheBackground)
{
    Show();
    const char* picture = "BACKGROUNDCLASSROOM_PNG";
    // Plays the part of the wait box. This load is counted and given back by the DfLodFree at the
    // end of the test.
    ASSERT_EQ(DfLodLoad(picture), 0);
    // Two states are told apart here: DfLodHas says the picture is still counted in the cache,
    // DfLodHoldsPixels says its pixel data is there too. Making the texture drops the pixels but
    // leaves the count alone.
    ASSERT_TRUE(DfLodHoldsPixels(picture));
    for (int way = 0; way < 2; ++way)
    {
        if (way == 0)
            myScreen->CmdDrawBackground(picture);
        else
            myScreen->CrossfadeBackground(picture, 0, 10);
        RenaiBackground* background = myScreen->GetBackground();
        const RenaiImage* shown = way == 1 ? background->myNextImage : background->myImage;
        ASSERT_NE(shown, nullptr) << way;
        EXPECT_TRUE(shown->IsUploaded()) << way;
        EXPECT_FALSE(DfLodHoldsPixels(picture)) << way;
        // Wanted again: read back whole.
        EXPECT_EQ(shown->myWidth, DfBitmapGetWidth(DfFindBitmap(picture))) << way;
        EXPECT_TRUE(DfLodHoldsPixels(picture)) << way;
        SettleGame(myScreen);
    }
    // Drawn once more because the last pass read the pixels back. Now the picture is counted but
    // without pixels, and the single DfLodFree has to clear the entry.
    myScreen->CmdDrawBackground(picture);
    EXPECT_FALSE(DfLodHoldsPixels(picture));
    EXPECT_TRUE(DfLodHas(picture)) << "the wait box's load is still counted";
    DfLodFree(picture);
    EXPECT_FALSE(DfLodHas(picture));
}

// ---- the event road and the week strip ----

TEST_F(MainWindowTest, EventBeginByType)
{
    // One way an event can begin: its type and exam flag, then whether the event token flies,
    // which picture it carries and whether the showers go on.
    struct Case
    {
        int type, exam;
        bool token;
        const char* imageset;
        bool showersKept;
    };
    // An activity leaves the showers running and is not taken as the current event. Type 0 is
    // taken as current but flies no token. Types 1 and 5 fly one, and within type 1 the exam flag
    // alone changes the picture.
    const Case cases[] = {
        {SERDES_EVENT_TYPE_ACTIVITY, 0, false, "", true},
        {0, 0, false, "", false},
        {1, 0, true, "resultsEvent", false},
        {1, 1, true, "resultsExam", false},
        {5, 0, true, "resultsDate", false},
    };
    Show();
    for (const Case& c : cases)
    {
        // Type and flag are folded into one number for the failure message: type 1 with the exam
        // flag reads 11, type 5 without it reads 50.
        SCOPED_TRACE(c.type * 10 + c.exam);
        SerdesEvent* event = AnEvent(c.type, c.exam);
        // The showers are switched on and the token hidden before each case, so that what is seen
        // afterwards was done by EventBegin and not left by the case before.
        myScreen->GetShowers().Activate();
        myScreen->GetEventToken().setVisible(false);
        myScreen->EventBegin(event->id);
        EXPECT_EQ(myScreen->GetEventToken().isVisible(), c.token);
        if (c.token)
        {
            EXPECT_EQ(myScreen->GetEventToken().getUserString("ResultImageset"), c.imageset);
            // The script waits for the whole flight: rise, spin and fade out.
            const int flight = TicksUntilFree();
            EXPECT_GE(flight, 180);
            EXPECT_LE(flight, 183);
            EXPECT_FALSE(myScreen->GetEventToken().isVisible());
        }
        EXPECT_EQ(myScreen->GetEventId(), c.showersKept ? 0u : event->id);
        const auto& groups = RenaiParticleManager::GetSingleton()->GetBackgroundGroups();
        // The manager's list holds pointers, so the group is found by its address. Being listed is
        // what tells whether the showers are running.
        const bool listed =
            std::find(groups.begin(), groups.end(),
                      &myScreen->GetShowers().GetSpringBackground()) != groups.end();
        EXPECT_EQ(listed, c.showersKept);
        myScreen->GetShowers().Deactivate();
        myScreen->EventEnd(event->id);
        EXPECT_EQ(myScreen->GetEventId(), 0u);
        // Switched off again after EventEnd, so that the next case starts from showers it has
        // turned on itself.
        myScreen->GetShowers().Deactivate();
        // Ending an event may land a day token on the week strip. Sixty ticks let that finish
        // before the next case begins its own movement.
        TickMovers(60);
    }
    // The loop left the record as a type 5 event; it is put back to a plain one.
    AnEvent(0, 0);
}

TEST_F(MainWindowTest, EventEndReportsTheResultOnlyForEventDateAndExamKinds)
{
    Show();
    Recorder recorder;
    for (int kind = 0; kind <= 8; ++kind)
    {
        SCOPED_TRACE(kind);
        SetVariable(kResultVariable, kind);
        SerdesEvent* event = AnEvent(1, 0);
        // Cleared just before EventEnd so that only the calls of this kind are counted.
        recorder.myCalls.clear();
        myScreen->EventEnd(event->id);
        // Kinds 0, 1 and 2 are reported by the event's end; 3 to 8 must pass without a report.
        const bool reported = kind <= 2;
        EXPECT_EQ(std::count(recorder.myCalls.begin(), recorder.myCalls.end(), "ActivityResult"),
                  reported ? 1 : 0);
        myScreen->GetShowers().Deactivate();
        TickMovers(60);
    }
    // A type-0 event never brings the strip back.
    SetVariable(kResultVariable, 0);
    recorder.myCalls.clear();
    myScreen->EventEnd(AnEvent(0, 0)->id);
    EXPECT_TRUE(recorder.myCalls.empty());
    myScreen->GetShowers().Deactivate();
}

TEST_F(MainWindowTest, ADayTokenLandsAtItsWeekdayWithTheKindsPictureAndSound)
{
    // The expected landing place and look: x is the centre of the day's column as a fraction of
    // the width, and the kind of result selects both picture and sound.
    struct Case
    {
        int weekday, kind;
        float x;
        const char* imageset;
        const char* sample;
    };
    const Case cases[] = {
        {6, 7, 0.4f, "resultsO", "UIAUDIO_ACTIVITYRESULTO_WAV"},
        {7, 5, 0.6f, "resultsXX", "UIAUDIO_ACTIVITYRESULTXX_WAV"},
        {1, 0, 0.3f, "resultsEvent", "UIAUDIO_ACTIVITYRESULTEVENT_WAV"},
    };
    Show();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weekday);
        GoToWeekday(c.weekday);
        SetVariable(kResultVariable, c.kind);
        RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
        // The assertion that follows makes sure the sample is not already playing; otherwise
        // finding it after ActivityResult would prove nothing.
        audio->Tick();
        ASSERT_EQ(audio->FindAudioTaskByResource(c.sample), nullptr);
        myScreen->ActivityResult();
        RenaiWidgetActivityToken& token = myScreen->GetDay(c.weekday).token;
        EXPECT_EQ(token.getUserString("ResultImageset"), c.imageset);
        EXPECT_NE(audio->FindAudioTaskByResource(c.sample), nullptr);
        // The delay counts the ticks until the token has landed. Forty ticks are enough to bring
        // it to 0.
        EXPECT_GT(myScreen->GetResultDelay(), 0);
        TickMovers(40);
        EXPECT_EQ(myScreen->GetResultDelay(), 0);
        // Positions are those of the left and top edges, so half the size is added to get the
        // centre. A token 0.1 wide that is centred on 0.4 has its left edge at 0.35.
        EXPECT_NEAR(getRelativeXPosition(&token) + getRelativeWidth(&token) / 2, c.x, 1e-4);
        EXPECT_NEAR(getRelativeYPosition(&token) + getRelativeHeight(&token) / 2, 0.2, 1e-4);
        EXPECT_TRUE(myScreen->GetDay(c.weekday).text->isVisible());
    }
}

TEST_F(MainWindowTest, AStoryEventBegunWhileATokenLandsWaitsForIt)
{
    Show();
    SetVariable(kResultVariable, 3);
    myScreen->ActivityResult();
    // Read before EventBegin, since this is the landing time the event is expected to add to its
    // own flight.
    const int delay = myScreen->GetResultDelay();
    ASSERT_GT(delay, 0);
    myScreen->EventBegin(AnEvent(1, 0)->id);
    const int withLanding = TicksUntilFree();
    myScreen->GetShowers().Deactivate();
    TickMovers(60);
    myScreen->EventBegin(AnEvent(1, 0)->id);
    // The second, undisturbed flight is measured inside this check. If the landing took 30 ticks
    // and the flight 180, the first wait must have been exactly 210.
    EXPECT_EQ(withLanding, delay + TicksUntilFree());
    myScreen->GetShowers().Deactivate();
    AnEvent(0, 0);
}

TEST_F(MainWindowTest, APeriodEndingWhileATokenLandsDelaysTheRetreat)
{
    Show();
    myScreen->PeriodBegin();
    // The beginning of a period takes the stat box away; its return is how the test sees the
    // retreat begin.
    EXPECT_FALSE(myScreen->GetStatBox().IsVisible());
    SetVariable(kResultVariable, 3);
    myScreen->ActivityResult();
    // DoPeriodEnd takes the remaining delay over and sets it to 0, so it has to be saved first.
    const int delay = myScreen->GetResultDelay();
    myScreen->DoPeriodEnd(false);
    EXPECT_EQ(myScreen->GetResultDelay(), 0);
    // After exactly the landing time the stat box must still be away. Two ticks later it is back,
    // which pins the start of the retreat to the landing.
    TickMovers(delay);
    EXPECT_FALSE(myScreen->GetStatBox().IsVisible());
    EXPECT_TRUE(Engine()->IsBusy()) << "the script waits for the buttons' return";
    TickMovers(2);
    EXPECT_TRUE(myScreen->GetStatBox().IsVisible());
    EXPECT_TRUE(myScreen->GetButtonPanel().IsVisible());
    // The token and the label retire while the script waits.
    EXPECT_TRUE(Engine()->IsBusy());
    TickMovers(60);
    EXPECT_FALSE(Engine()->IsBusy());
    // ActivityResult lands the token on the current date's weekday, so the same day is looked up
    // here.
    RenaiScreenMainWindow::ActivityData& day =
        myScreen->GetDay(Engine()->GetCalendar()->GetDayOfWeek(Engine()->GetCurrentDate()));
    // Retired windows are parked out of sight: positions are fractions of the parent's size, so
    // the label at 6.0 lies far below it and a token under 0 starts above its top edge.
    EXPECT_NEAR(getRelativeYPosition(day.text), 6.0, 1e-4);
    EXPECT_LT(getRelativeYPosition(&day.token), 0.0f);
}

// ---- custom commands and input ----

TEST_F(MainWindowTest, CustomCommandsReachTheirWidgets)
{
    Show();
    // Code 7 opens the map and sends the avatar walking from the place in the first value to the
    // place in the second.
    myScreen->CmdCustom(7, 3, 8);  // from the beach home
    TickMovers(1);
    RenaiWidgetMap& map = myScreen->GetMap();
    EXPECT_TRUE(map.IsVisible());
    // The avatar sets off from the first value's place towards the second's.
    for (int i = 0; i < 400 && !map.IsWalking(); ++i)
        TickMovers(1);
    ASSERT_TRUE(map.IsWalking());
    CEGUI::Window* avatar = map.GetAvatar();
    const float startX = getRelativeXPosition(avatar), startY = getRelativeYPosition(avatar);
    TickMovers(20);
    const float towardsX =
        getRelativeXPosition(map.GetPlace(8)) - getRelativeXPosition(map.GetPlace(3));
    const float towardsY =
        getRelativeYPosition(map.GetPlace(8)) - getRelativeYPosition(map.GetPlace(3));
    // The dot product of the distance walked and the direction wanted is positive when the avatar
    // moves towards its goal. With the goal 0.4 to the right and a walk of 0.1 that way, it is
    // 0.04; a walk the other way gives -0.04.
    EXPECT_GT((getRelativeXPosition(avatar) - startX) * towardsX +
                  (getRelativeYPosition(avatar) - startY) * towardsY,
              0.0f);
    for (int i = 0; i < 400 && map.IsVisible(); ++i)
        TickMovers(1);
    EXPECT_FALSE(map.IsVisible());
    // Code 8 drives the phone book: a first value of 1, 2 or 3 opens it and 0 closes it. Two calls
    // in a row check that the later one decides the status shown.
    myScreen->CmdCustom(8, 2, 4);
    myScreen->CmdCustom(8, 3, 5);  // Kazuki, outgoing
    TickMovers(1);
    EXPECT_TRUE(myScreen->GetPhoneBook().IsVisible());
    EXPECT_EQ(myScreen->GetPhoneBook().GetStatus(), "Dialing .");
    myScreen->CmdCustom(8, 0, 0);
    TickMovers(30);
    EXPECT_FALSE(myScreen->GetPhoneBook().IsVisible());
    myScreen->CmdCustom(8, 1, 0);
    TickMovers(1);
    EXPECT_TRUE(myScreen->GetPhoneBook().IsVisible());
    myScreen->CmdCustom(8, 0, 0);
    TickMovers(30);
    EXPECT_FALSE(myScreen->GetPhoneBook().IsVisible());
    // Code 0 fades the scene: a first value of 0 fades it out and 1 brings it back, text box
    // included.
    myScreen->CmdCustom(0, 0, 20);
    EXPECT_TRUE(myScreen->IsFaded());
    myScreen->CmdCustom(0, 1, 20);
    EXPECT_FALSE(myScreen->GetTextBox().IsFaded());
    // Code 5 loads the shake counter with 100. It is lowered by drawn frames, and none are drawn
    // here, so the full count can be read.
    myScreen->CmdCustom(5, 0, 0);
    EXPECT_EQ(myScreen->GetShakeCount(), 100);
    // Codes and values the screen does not know change nothing.
    myScreen->CmdCustom(3, 1, 0);
    myScreen->CmdCustom(6, 2, 0);
    myScreen->CmdCustom(42, 1, 1);

    // Code 1 with 0 takes a system button away and with 1 puts it up; number 4 is the angel's. The
    // removal holds the script, so the test waits for it before looking.
    myScreen->CmdCustom(1, 0, 4);
    TicksUntilFree();
    EXPECT_EQ(myScreen->GetButtonPanel().GetButton("Angel"), nullptr);
    myScreen->CmdCustom(1, 1, 4);
    ASSERT_NE(myScreen->GetButtonPanel().GetButton("Angel"), nullptr);
    EXPECT_EQ(myScreen->GetButtonPanel().GetButton("Angel")->getTooltipText(),
              "Speak to the angel.");
}

// The camera shake lasts 100 drawn frames, however many ticks they take, and the scene is not
// still until its last frame is drawn. Every other frame moves the camera by a random step (none
// at all one time in thirty) which the scene is drawn with; once the shake is over it stays put.
TEST_F(MainWindowTest, TheCameraShakeLastsOneHundredDrawnFrames)
{
    // A context of the test's own (Xvfb with Mesa) to read the scene's camera from.
    struct Context
    {
        // The steps depend on one another and stop at the first that fails. The destructor cleans
        // up however the test is left, including by the assertion below.
        bool made = PlatInit() && PlatCreateWindows("shake", 1024, 768, nullptr) &&
                    PlatCreateContext(1024, 768, false).created && PlatMakeCurrent();
        ~Context()
        {
            PlatDestroyContext();
            PlatDestroyWindows();
        }
    } context;
    ASSERT_TRUE(context.made) << "needs an X display with OpenGL";
    // Where a frame drawn from the identity puts the scene's origin: (0, 0) when it stays put.
    const auto drawnOffset = [this] {
        // Starting from the identity, whatever the matrix holds after DrawBackground was put there
        // by the drawing. OpenGL stores matrices by column, so elements 12 and 13 are the shift in
        // x and y.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        myScreen->DrawBackground();
        GLdouble matrix[16] = {};
        glGetDoublev(GL_MODELVIEW_MATRIX, matrix);
        return std::make_pair(matrix[12], matrix[13]);
    };

    Show();
    TicksUntilFree();  // the button panel's cascade
    myScreen->CmdCustom(5, 0, 0);
    // Fifty ticks without a drawn frame must leave the counter at 100, which shows that frames are
    // counted and not ticks.
    TickMovers(50);
    EXPECT_EQ(myScreen->GetShakeCount(), 100);
    int frames = 0, displaced = 0;
    // The bound of 1000 keeps a counter that does not run down from hanging the test; the exact
    // number of frames is checked after the loop.
    for (; frames < 1000 && myScreen->GetShakeCount() > 0; ++frames)
    {
        EXPECT_FALSE(myScreen->IsStill()) << frames;
        const auto [x, y] = drawnOffset();
        EXPECT_LT(std::fabs(x), 30.0) << frames;
        EXPECT_LT(std::fabs(y), 24.0) << frames;
        // Adds 1 for a frame drawn away from the origin on either axis and 0 for one in place.
        displaced += x != 0.0 || y != 0.0;
    }
    EXPECT_EQ(frames, 100);
    // Of fifty moves about 48 should show, since one in thirty is no step at all. The lower bound
    // of 40 leaves room for chance; the upper one of 50 is exact.
    EXPECT_GE(displaced, 40) << "fifty moves, of which one in thirty stays put";
    EXPECT_LE(displaced, 50) << "every other frame";
    EXPECT_EQ(drawnOffset(), std::make_pair(0.0, 0.0));
    EXPECT_EQ(myScreen->GetShakeCount(), 0);
}

TEST_F(MainWindowTest, TheExtraShowerRunsAtMostOnce)
{
    // A reference to the manager's own list, so its size follows each command. The count is
    // compared with the one at the start because other groups may already be there.
    const auto& groups = RenaiParticleManager::GetSingleton()->GetBackgroundGroups();
    const size_t before = groups.size();
    myScreen->CmdCustom(11, 1, 0);
    myScreen->CmdCustom(11, 1, 0);
    // The second command finds a shower running and must not add another, which would leave one
    // group behind when the shower is ended.
    EXPECT_EQ(groups.size(), before + 1);
    EXPECT_NE(std::find(groups.begin(), groups.end(), myScreen->GetExtraShower()), groups.end());
    myScreen->CmdCustom(11, 0, 0);
    EXPECT_EQ(groups.size(), before);
    EXPECT_EQ(myScreen->GetExtraShower(), nullptr);
}

TEST_F(MainWindowTest, ShowingThePanelBringsAHiddenInterfaceBackFirst)
{
    Show();
    myScreen->CmdCustom(10, 1, 0);
    myScreen->GetStatBox().Show();
    // Hides the interface: the stat panel slides up past the top edge, which the test sees as a
    // negative y.
    myScreen->ToggleInterface();
    ASSERT_TRUE(myScreen->IsInterfaceHidden());
    CEGUI::Window* stats = myScreen->GetStatBox().GetStatPanel();
    TickMovers(30);
    EXPECT_LT(getRelativeYPosition(stats), 0.0f);
    // Code 6 with 1 shows the button panel. With the interface still hidden, the panel would come
    // back alone and the hidden state would no longer match the screen.
    myScreen->CmdCustom(6, 1, 0);
    EXPECT_FALSE(myScreen->IsInterfaceHidden());
    TickMovers(30);
    EXPECT_GE(getRelativeYPosition(stats), 0.0f);
    EXPECT_TRUE(myScreen->GetButtonPanel().IsVisible());
}

TEST_F(MainWindowTest, RightClickAndSpace)
{
    Show();
    RenaiWidgetButtonPanel& panel = myScreen->GetButtonPanel();
    // The value -1 stands for a right click and 57 is the scan code of the space bar. Both have to
    // behave alike, so the same steps run for each.
    for (int key : {-1, 57})
    {
        SCOPED_TRACE(key);
        auto rightClick = [&] {
            if (key < 0)
                myScreen->HandleMouseDown(1);
            else
                myScreen->HandleKeyUp(key);
        };
        // Nothing holds the script, the map is open: the map closes and the panel comes back.
        myScreen->GetStatBox().Show();
        panel.Show();
        TicksUntilFree();
        // Calls the map button's own handler, which opens the map and disables the panel while it
        // is open.
        RenaiScreenMainWindow::ButtonMap(myScreen);
        TickMovers(30);  // zoomed open; the script is free again
        ASSERT_TRUE(myScreen->GetMap().IsVisible());
        EXPECT_FALSE(panel.IsEnabled());
        TicksUntilFree();  // the panel's fade
        rightClick();
        EXPECT_TRUE(panel.IsEnabled());
        TickMovers(30);
        EXPECT_FALSE(myScreen->GetMap().IsVisible());
        EXPECT_FALSE(myScreen->IsInterfaceHidden());

        // Busy outside a story event: nothing.
        myScreen->CmdCustom(10, 1, 0);
        // A hold taken by hand stands in for a running script. It lasts through the story event
        // below and is given back by UnsetBusy; without that, TearDown would report a busy engine.
        Engine()->SetBusy(nullptr);
        rightClick();
        EXPECT_FALSE(myScreen->IsInterfaceHidden());

        // In a story event with the panel away, toggling is allowed: text box and stat box go.
        myScreen->EventBegin(AnEvent(0, 0)->id);
        panel.Hide();
        rightClick();
        EXPECT_TRUE(myScreen->IsInterfaceHidden());
        // The stat panel has just begun to slide, so the mover manager is asked instead of its
        // position.
        EXPECT_TRUE(RenaiWidgetMoverManager::GetSingleton()->IsMovingWindow(
            myScreen->GetStatBox().GetStatPanel()));
        rightClick();
        EXPECT_FALSE(myScreen->IsInterfaceHidden());
        Engine()->UnsetBusy(nullptr);
        myScreen->EventEnd(AnEvent(0, 0)->id);
        myScreen->GetShowers().Deactivate();
        myScreen->CmdCustom(10, 0, 0);
    }
}

TEST_F(MainWindowTest, EscapeShowsAndHidesTheQuitBoxButNotOverAPopup)
{
    Show();
    CEGUI::Window* quit = myScreen->GetQuitBox();
    // Scan code 1 is Escape. Twelve ticks are given for the quit box to open or close.
    myScreen->HandleKeyUp(1);
    TickMovers(12);
    EXPECT_TRUE(quit->isVisible());
    myScreen->HandleKeyUp(1);
    TickMovers(12);
    EXPECT_FALSE(quit->isVisible());
    // With a pop-up open, Escape must do nothing, or two boxes would compete for the player's
    // answer. TearDown dismisses the pop-up.
    myScreen->CmdPopup("Hello");
    TickMovers(31);
    myScreen->HandleKeyUp(1);
    TickMovers(12);
    EXPECT_FALSE(quit->isVisible());
}

// The quit box opened over a button the keys lit, the pointer moved onto its Quit (which takes
// the button's light): closed by the keys, Escape or Return on the Cancel they lit, it lights the
// button again and the keys go on from it; a click on Cancel leaves the light to the pointer.
TEST_F(MainWindowTest, TheQuitBoxClosedByTheKeysLightsTheirButtonAgainWhateverThePointerDid)
{
    Show();
    TicksUntilFree();
    CEGUI::GUIContext& gui = CEGUI::System::getSingleton().getDefaultGUIContext();
    RenaiWidgetButtonPanel& panel = myScreen->GetButtonPanel();
    CEGUI::Window* quit = myScreen->GetQuitBox();
    // Moves the pointer to the middle of a named button of the quit box. The rectangle is in
    // screen pixels and is read at the time of the move, once the box has reached its place.
    const auto onto = [quit](const char* name) {
        const CEGUI::Rectf area = findWindow(quit, name)->getUnclippedOuterRect().get();
        RenaiWidgetFrame::MovePointer(area.left() + area.getWidth() / 2,
                                      area.top() + area.getHeight() / 2);
    };
    // A way of closing the box, and whether the light then goes back to the button the keys had
    // lit.
    const struct
    {
        const char* what;
        std::function<void()> close;
        bool handsBack;
    } cases[] = {
        {"Escape", [this] { myScreen->HandleKeyUp(RENAI_KEY_ESCAPE); }, true},
        {"Right and Return",
         [&gui] {
             // The Right arrow lights Cancel and Return presses it, so the box is closed without
             // the pointer.
             gui.injectKeyDown(CEGUI::Key::ArrowRight);
             gui.injectKeyDown(CEGUI::Key::Return);
         },
         true},
        {"a click on Cancel",
         [&] {
             onto("cancel");
             gui.injectMouseButtonDown(CEGUI::LeftButton);
             gui.injectMouseButtonUp(CEGUI::LeftButton);
         },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Parks the pointer in the corner, away from the buttons, so that the light on Study can
        // come only from the arrow key.
        RenaiWidgetFrame::MovePointer(1, 1);
        gui.injectKeyDown(CEGUI::Key::ArrowDown);
        CEGUI::Window* study = panel.GetButton("Study");
        ASSERT_TRUE(isButtonHovering(study));
        myScreen->HandleKeyUp(RENAI_KEY_ESCAPE);
        TickMovers(12);
        ASSERT_TRUE(quit->isVisible());
        onto("ok");
        // The pointer on Quit has taken the light from Study. Without this step, the check after
        // closing would pass even if nothing were handed back.
        ASSERT_FALSE(isButtonHovering(study));
        c.close();
        TickMovers(12);
        EXPECT_FALSE(quit->isVisible());
        EXPECT_EQ(isButtonHovering(study), c.handsBack);
        if (c.handsBack)
        {
            // The next Down must go on from Study to Sports. Had the keys lost their place, Down
            // would light Study again.
            gui.injectKeyDown(CEGUI::Key::ArrowDown);
            EXPECT_EQ(panel.GetSelected(), panel.GetButton("Sports"));
        }
        TickMovers(12);
    }
}

TEST_F(MainWindowTest, KeysGoToTheFirstVisibleWidgetOnly)
{
    Show();
    // The panel takes keys once its cascade has enabled it.
    TicksUntilFree();
    // Made visible and enabled by hand so that two widgets which take keys are on screen at once,
    // the quirks page and the button panel.
    CEGUI::Window* quirks = myScreen->GetCharGenQuirks().GetWindow();
    quirks->setVisible(true);
    quirks->setEnabled(true);
    myScreen->GetButtonPanel().Show();
    CEGUI::KeyEventArgs key(myScreen->GetWindow());
    key.scancode = CEGUI::Key::Tab;
    myScreen->HandleKey(key);
    // The Tab must have been used by the quirks page alone; a selection in the panel would mean
    // the key was passed on as well.
    EXPECT_NE(myScreen->GetCharGenQuirks().GetHoveredChild(), nullptr);
    EXPECT_EQ(myScreen->GetCharGenName().GetHoveredChild(), nullptr);
    EXPECT_EQ(myScreen->GetButtonPanel().GetSelected(), nullptr);
    // With the page gone, the next key has to reach the panel and select its first button.
    quirks->setVisible(false);
    key.scancode = CEGUI::Key::ArrowDown;
    myScreen->HandleKey(key);
    EXPECT_EQ(myScreen->GetButtonPanel().GetSelected(),
              myScreen->GetButtonPanel().GetButtonAt(false, 0));
}

TEST_F(MainWindowTest, AGameEnteredByTheKeysTakesTheArrowsAtOnce)
{
    // The menu's keys leave no window of this screen active.
    myScreen->GetWindow()->deactivate();
    Show();
    TicksUntilFree();
    RenaiWidgetButtonPanel& panel = myScreen->GetButtonPanel();
    ASSERT_TRUE(panel.IsCascadedIn());
    ASSERT_TRUE(panel.IsEnabled());
    // Injected through the GUI context rather than given to HandleKey, because the context
    // delivers keys to the active window. The test passes only if Show has made this screen active
    // again.
    CEGUI::System::getSingleton().getDefaultGUIContext().injectKeyDown(CEGUI::Key::ArrowDown);
    EXPECT_EQ(panel.GetSelected(), panel.GetButton("Study"));
}

TEST_F(MainWindowTest, TheScreenKeepsTheKeysWhenTheTextBoxOrAButtonGoesToTheBack)
{
    Show();
    TicksUntilFree();
    CEGUI::Window* root = myScreen->GetWindow();
    ASSERT_TRUE(root->isActive());
    // The text box slides in behind the rest, the pointer's button raises itself over its side.
    myScreen->GetTextBox().SlideIn(1.0f);
    EXPECT_TRUE(root->isActive()) << "after the text box's slide";
    CEGUI::Window* study = myScreen->GetButtonPanel().GetButton("Study");
    // The enter event is fired by hand with the window's own event namespace, so the pointer need
    // not be moved.
    CEGUI::MouseEventArgs enter(study);
    study->fireEvent(CEGUI::Window::EventMouseEntersSurface, enter, CEGUI::Window::EventNamespace);
    EXPECT_TRUE(root->isActive()) << "after the pointer entered a button";
    myScreen->GetTextBox().Hide();
}

// ---- scene commands, pauses and pop-ups ----

TEST_F(MainWindowTest, UntimedPausesWaitForALeftClickAndSpaceEndsNone)
{
    for (bool skippable : {false, true})
    {
        // A length of 0 means a pause without a time limit. The skippable flag makes no difference
        // then: fifty ticks and the space bar leave it standing, and a left click ends it.
        myScreen->CmdPause(0, skippable);
        EXPECT_TRUE(Engine()->IsBusy());
        for (int i = 0; i < 50; ++i)
            myScreen->Tick();
        myScreen->HandleKeyUp(57);
        EXPECT_TRUE(Engine()->IsBusy());
        myScreen->HandleMouseDown(0);
        EXPECT_FALSE(Engine()->IsBusy());
    }
}

TEST_F(MainWindowTest, TimedPauses)
{
    // Released on the (N + 1)-th counted tick.
    myScreen->CmdPause(5, false);
    // With a length of 5, the script is still held after five ticks and let go on the sixth. The
    // click in each round shows that a pause which cannot be skipped ignores it.
    for (int i = 0; i < 5; ++i)
    {
        myScreen->HandleMouseDown(0);
        myScreen->Tick();
        EXPECT_TRUE(Engine()->IsBusy()) << i;
    }
    myScreen->Tick();
    EXPECT_FALSE(Engine()->IsBusy());
    // The count rests at -2 once a pause has run out; TearDown takes a negative count to mean that
    // no pause is left.
    EXPECT_EQ(myScreen->GetPauseCount(), -2);

    myScreen->CmdPause(300, true);
    myScreen->Tick();
    EXPECT_TRUE(Engine()->IsBusy());
    myScreen->HandleMouseDown(0);
    EXPECT_FALSE(Engine()->IsBusy());

    // A second pause replaces the first and keeps the one hold.
    myScreen->CmdPause(300, false);
    myScreen->CmdPause(2, false);
    // The second pause of 2 ends on the third tick. Had it taken a hold of its own, the script
    // would still be busy from the first.
    for (int i = 0; i < 3; ++i)
        myScreen->Tick();
    EXPECT_FALSE(Engine()->IsBusy());
}

TEST_F(MainWindowTest, PopupsHoldTheScriptUntilOkAndItsFadeOut)
{
    Show();
    myScreen->CmdPopup("First");
    // The second message replaces the first in the same box, and its colour markup stays in the
    // text as given.
    myScreen->CmdPopup("[colour='FFFF0000']Second");
    CEGUI::Window* text = findWindow(myScreen->GetMessageBox(), "messagetext");
    EXPECT_EQ(text->getText(), "[colour='FFFF0000']Second");
    TickMovers(31);
    EXPECT_TRUE(myScreen->GetMessageBox()->isVisible());
    EXPECT_TRUE(Engine()->IsBusy());
    // Pressing OK starts the fade-out but does not free the script yet.
    myScreen->HandleButton(CEGUI::EventArgs());
    EXPECT_TRUE(Engine()->IsBusy());
    TickMovers(10);
    // A click or key during the fade-out does nothing more.
    myScreen->HandleButton(CEGUI::EventArgs());
    // The ten ticks already spent are added to the rest. A second press that restarted the fade
    // would give about 40 instead of 30 to 33.
    const int fadeOut = 10 + TicksUntilFree();
    EXPECT_GE(fadeOut, 30);
    EXPECT_LE(fadeOut, 33);
    EXPECT_FALSE(myScreen->GetMessageBox()->isVisible());
}

TEST_F(MainWindowTest, ASuppressedActivityAnimationLeavesTheBackground)
{
    Show();
    myScreen->CmdDrawBackground("BACKGROUNDROOM_PNG");
    // Any activity will do, provided it has a check variable and an event, and both are asserted
    // before use.
    SerdesActivity* activity = Engine()->GetActivityMap().begin()->second;
    ASSERT_NE(activity->checkVariable, 0u);
    SerdesEvent* event = Engine()->GetEvent(activity->event);
    ASSERT_NE(event, nullptr);
    // Kept to be put back at the end, since the test makes the activity's event the current one by
    // hand.
    SerdesEvent* saved = Engine()->GetCurrentEvent();
    Engine()->SetCurrentEvent(event);
    SetVariable(activity->checkVariable, 1);
    // While the check variable is set, the current activity's animation is suppressed, so this
    // command must leave the day room in place. The same call after clearing the variable has to
    // go through.
    myScreen->CmdCrossfadeBackground("BACKGROUNDROOMNIGHT_PNG", 0, 10);
    EXPECT_EQ(myScreen->GetBackgroundName(), "BACKGROUNDROOM_PNG");
    SetVariable(activity->checkVariable, 0);
    myScreen->CmdCrossfadeBackground("BACKGROUNDROOMNIGHT_PNG", 0, 10);
    EXPECT_EQ(myScreen->GetBackgroundName(), "BACKGROUNDROOMNIGHT_PNG");
    TickMovers(1);
    // The crossfade was given a length of 10; twenty ticks of the background alone let it finish.
    for (int i = 0; i < 20; ++i)
        myScreen->GetBackground()->Tick();
    Engine()->SetCurrentEvent(saved);
}

// A plain function serves as the draw observer and has no state of its own, so the calls are
// gathered here. Tests clear the list before each drawing they want to look at.
std::vector<RenaiDrawCall> theDraws;
void RecordDraw(const RenaiDrawCall& call)
{
    theDraws.push_back(call);
}

TEST_F(MainWindowTest, TheDollsStandOnTheBackground)
{
    Show();
    TicksUntilFree();  // the button panel's cascade
    RenaiSetDrawObserver(RecordDraw);
    myScreen->DrawBackground();
    // The number of calls the bare background needs. It serves as the boundary: whatever comes
    // after that many calls in the next drawing belongs to the dolls.
    const size_t backgroundOnly = theDraws.size();
    ASSERT_GT(backgroundOnly, 0u);
    EXPECT_TRUE(theDraws.front().background);

    RenaiPaperDollManager* dolls = RenaiPaperDollManager::GetSingleton();
    RenaiWidgetPaperDoll* angel = dolls->GetPaperDoll(story::kAngel, 0);
    // Positions are percentages of the screen's width, so 30 puts the doll's centre at 0.3.
    angel->SetPosition(30, true);
    dolls->Tick();
    dolls->Tick();
    EXPECT_FALSE(Engine()->IsBusy());
    theDraws.clear();
    myScreen->DrawBackground();
    // Taken off before the assertions, which may leave the test early and would otherwise keep the
    // observer recording in later tests.
    RenaiSetDrawObserver(nullptr);
    ASSERT_GT(theDraws.size(), backgroundOnly);
    EXPECT_TRUE(theDraws.front().background) << "the background first";
    // The body is centred on the doll's place, after everything of the background.
    const auto centred = std::find_if(
        theDraws.begin() + static_cast<std::ptrdiff_t>(backgroundOnly), theDraws.end(),
        [](const RenaiDrawCall& call) { return std::fabs(call.x + call.w / 2 - 0.3f) < 1e-3f; });
    EXPECT_NE(centred, theDraws.end());
    dolls->Reset();
    theDraws.clear();
}

// Every doll hears every doll command and acts only on those naming its character, and only
// while its outfit's gate variable is not 0; an alpha or a fade stops a moving mouth.
TEST_F(MainWindowTest, DollCommandsActForTheirCharacterWhileItsOutfitGateIsOpen)
{
    RenaiPaperDollManager* dolls = RenaiPaperDollManager::GetSingleton();
    RenaiWidgetPaperDoll* angel = dolls->GetPaperDoll(story::kAngel, 0);
    dolls->Tick();
    // Sends one of each doll command under the given character's id, always to the angel's doll.
    // The Tick lets the doll take them in before it is looked at.
    const auto command = [&](uint32_t id) {
        angel->CmdSetCharacterPosition(id, 40, true);
        angel->CmdSetCharacterExpression(id, 0, true);
        angel->CmdSetCharacterOrientation(id, 2, true);
        angel->CmdSetCharacterAlpha(id, 0.5, true);
        angel->CmdSayText(id, "Angel", "A line long enough to keep the mouth busy.", "");
        dolls->Tick();
    };
    // The values of a doll that has had no command: off the left edge at -50, no expression, not
    // mirrored, fully opaque and with its mouth still.
    const auto unchanged = [&](const char* why) {
        EXPECT_EQ(angel->GetPositionNow(), -50) << why;
        EXPECT_EQ(angel->GetExpression(), -1) << why;
        EXPECT_EQ(angel->GetScaleX(), 1.0f) << why;
        EXPECT_EQ(angel->GetAlphaNow(), 1.0f) << why;
        EXPECT_FALSE(angel->IsMouthMoving()) << why;
    };
    command(story::kYui);
    unchanged("another character's commands");
    // The commands now name the right character, so the shut gate is the only thing left to stop
    // them.
    SetVariable(story::kAngelOutfit1, 0);
    command(story::kAngel);
    angel->CmdFadeCharacter(story::kAngel, false, true);
    unchanged("the outfit's gate shut");

    SetVariable(story::kAngelOutfit1, 1);
    command(story::kAngel);
    EXPECT_EQ(angel->GetPositionNow(), 40);
    EXPECT_EQ(angel->GetExpression(), 0);
    // Orientation 2 mirrors the doll, which shows as a horizontal scale of -1.
    EXPECT_EQ(angel->GetScaleX(), -1.0f);
    EXPECT_EQ(angel->GetAlphaNow(), 0.5f);
    EXPECT_TRUE(angel->IsMouthMoving());
    angel->CmdSetCharacterAlpha(story::kAngel, 1.0, true);
    EXPECT_FALSE(angel->IsMouthMoving()) << "stopped by an alpha";
    // The mouth has to be moving again first, or the check after the fade would pass without
    // testing anything.
    angel->CmdSayText(story::kAngel, "Angel", "Another long line for the mouth to say.", "");
    EXPECT_TRUE(angel->IsMouthMoving());
    angel->CmdFadeCharacter(story::kAngel, false, true);
    EXPECT_FALSE(angel->IsMouthMoving()) << "stopped by a fade";
    EXPECT_EQ(angel->GetAlphaNow(), 0.0f);
    dolls->Tick();
    dolls->Reset();
    EXPECT_FALSE(Engine()->IsBusy());
}

// At an event's end the dolls of characters the player has not met go; a met character's doll
// stays as it was. A doll that went is loaded again, afresh, when the story asks for it.
TEST_F(MainWindowTest, AnEventsEndDropsTheDollsOfUnmetCharactersOnly)
{
    RenaiPaperDollManager* dolls = RenaiPaperDollManager::GetSingleton();
    // Alice is marked as met in memory, while Yui is left as the new game has her, so the two
    // differ only in this.
    Engine()->GetCharacter(story::kAlice)->stats.hasMet = 1;
    RenaiWidgetPaperDoll* alice = dolls->GetPaperDoll(story::kAlice, 0);
    RenaiWidgetPaperDoll* yui = dolls->GetPaperDoll(story::kYui, 0);
    alice->SetPosition(75, true);
    yui->SetPosition(25, true);
    dolls->Tick();
    dolls->EventEnd(0);
    // A reference to the live list: it holds one doll here and two once Yui's has been loaded
    // again.
    const std::list<RenaiWidgetPaperDoll*>& drawn = dolls->GetDrawList();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn.front(), alice);
    EXPECT_EQ(alice->GetPositionNow(), 75);

    // The old pointer must not be used after the event's end, so it is fetched anew. The starting
    // position of -50 instead of 25 shows that this is a fresh doll.
    yui = dolls->GetPaperDoll(story::kYui, 0);
    EXPECT_EQ(yui->GetPositionNow(), -50) << "a new doll";
    EXPECT_EQ(drawn.size(), 2u);
    EXPECT_EQ(dolls->GetPaperDoll(story::kAlice, 0), alice);
    dolls->Tick();
    dolls->Reset();
    EXPECT_FALSE(Engine()->IsBusy());
}

TEST_F(MainWindowTest, ASystemButtonOutsideTheSixIsAStoryDataFault)
{
    // Six is the first number past the valid range of 0 to 5. The command runs in a child process,
    // so its abort does not end the test program, and the pattern has to match the condition
    // printed as it dies.
    EXPECT_DEATH(myScreen->CmdCustom(1, 1, 6), "b >= 0 && b <= 5");
}

}  // namespace
