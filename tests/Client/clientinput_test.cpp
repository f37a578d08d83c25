/*
 * Feeds hand-made platform events to the client's HandleEvent and checks what reaches the current
 * screen, the toolkit and the audio manager. The recording screen writes its calls into myCalls,
 * and the platform clock is replaced by theNow, so a test decides how much time has passed when it
 * calls OnTimer. SetUp brings the client to a settled state, with the window shown and focused and
 * no activating click expected, and each test starts from there. TearDown hides the window and
 * gives back the clock and the pointer.
 */
#include "clientenv.h"
#include "screentestkit.h"

#include "Main/audiomanager.h"
#include "Main/client.h"
#include "Main/config.h"
#include "Main/screenfader.h"
#include "Main/screenmanager.h"
#include "Platform/platclock.h"

#include <CEGUI/CEGUI.h>

namespace {
// Milliseconds, 20 to a tick: the set-up adds 1000 for 50 ticks. No test sets it back, so time
// runs on from one test to the next.
int64_t theNow = 5000000;
int64_t FakeClock()
{
    return theNow;
}

PlatEvent Key(PlatEventKind kind, int scanCode, uint32_t modifiers = 0)
{
    PlatEvent e;
    e.kind = kind;
    e.scanCode = scanCode;
    e.modifiers = modifiers;
    return e;
}

PlatEvent Mouse(PlatEventKind kind, int button, int x = 100, int y = 100, uint32_t modifiers = 0)
{
    PlatEvent e;
    e.kind = kind;
    e.button = button;
    e.x = x;
    e.y = y;
    e.modifiers = modifiers;
    return e;
}

PlatEvent Plain(PlatEventKind kind)
{
    PlatEvent e;
    e.kind = kind;
    return e;
}

// A shown main window with a recording screen current and a recording audio manager.
class ClientInputTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        PlatSetClock(&FakeClock);
        myClient = RenaiClient::GetSingleton();
        myAudio = RenaiAudioManager::GetSingleton();
        // Unmuted first, since a muted manager would not take the new master. 100 leaves room for
        // steps of 25 both ways.
        myAudio->Unmute();
        myAudio->SetVolumeMaster(100);
        myAudio->SetMuteOnLostFocus(true);
        myClient->SetTickFunctions({[] {}});
        myClient->SetFrameFunctions([] {}, [] { return false; }, [](float) {});
        myClient->VolumeShortcutEnable();
        // The pointer as the test found it, given back however the test ends: a test that
        // disables the mouse hides the toolkit's cursor for every test after it.
        myMouseWasDisabled = myClient->IsMouseDisabled();
        myCursorWasVisible = Cursor().isVisible();
        myClient->MouseEnable();
        RenaiScreenManager* manager = RenaiScreenManager::GetSingleton();
        manager->AddScreen("A", new RecordingScreen(&myCalls));
        manager->ShowScreen("A", false);
        // A fade still running would hold buttons and keys back from the screen.
        FinishFades();
        // The first number is for the load window, the second for the main window: 1 shows, 2
        // hides and 0 asks for no change. Nothing happens until a timer call carries out the post.
        myClient->PostWindowActions(0, 1);
        myClient->OnTimer();
        ASSERT_TRUE(myClient->IsUpdating());
        myClient->HandleEvent(Plain(PlatEventKind::FocusGained));
        theNow += 1000;  // 50 ticks: no activation click pending
        myClient->OnTimer();
        myClient->HandleEvent(Key(PlatEventKind::KeyUp, 30));  // settles the modifier state
        // Whatever the set-up's own events recorded must go, as the tests compare whole lists.
        myCalls.clear();
    }

    void TearDown() override
    {
        // The hide is only posted here, so a timer call carries it out before the tick and frame
        // functions are taken away.
        myClient->PostWindowActions(0, 2);
        myClient->OnTimer();
        myAudio->Unmute();
        myClient->SetTickFunctions({});
        myClient->SetFrameFunctions(nullptr, nullptr, nullptr);
        if (myMouseWasDisabled)
            myClient->MouseDisable();
        else
            myClient->MouseEnable();
        if (myCursorWasVisible)
            Cursor().show();
        else
            Cursor().hide();
        PlatSetClock(nullptr);
        ScreenTest::TearDown();
    }

    static CEGUI::MouseCursor& Cursor()
    {
        return CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor();
    }

    RenaiClient* myClient = nullptr;
    RenaiAudioManager* myAudio = nullptr;
    bool myMouseWasDisabled = false;
    bool myCursorWasVisible = true;
};
}  // namespace

TEST_F(ClientInputTest, ButtonsAndKeysWaitForTheFaderButMovesDoNot)
{
    RenaiScreenFader::GetSingleton()->FadeOut(false);
    myClient->HandleEvent(Mouse(PlatEventKind::MouseDown, PlatButtonPrimary));
    myClient->HandleEvent(Mouse(PlatEventKind::MouseUp, PlatButtonPrimary));
    myClient->HandleEvent(Key(PlatEventKind::KeyDown, 28));
    myClient->HandleEvent(Key(PlatEventKind::KeyUp, 28));
    // The screen gets thousandths of the window, not pixels: 512 of 1024 and 384 of 768 both
    // become 500.
    myClient->HandleEvent(Mouse(PlatEventKind::MouseMove, 0, 512, 384));
    EXPECT_EQ(myCalls, std::vector<std::string>{"MouseMove 500 500"});
    FinishFades();

    myCalls.clear();
    myClient->HandleEvent(Mouse(PlatEventKind::MouseDown, PlatButtonPrimary));
    myClient->HandleEvent(Mouse(PlatEventKind::MouseUp, PlatButtonPrimary));
    myClient->HandleEvent(Key(PlatEventKind::KeyDown, 28));
    myClient->HandleEvent(Key(PlatEventKind::KeyUp, 28));
    EXPECT_EQ(myCalls,
              (std::vector<std::string>{"MouseDown 0", "MouseUp 0", "KeyDown 28", "KeyUp 28"}));
}

TEST_F(ClientInputTest, TheCleanUpsHideSurvivesTheNextLoadThreadsFirstPost)
{
    // A run's clean-up posts the hide; the next run's load thread may post the load window's show
    // before the first timer call of that run. Updates must stop all the same: the load thread
    // owns the GL context and builds the screens meanwhile.
    myClient->PostWindowActions(0, 2);
    // The 0 for the main window must not wipe out the hide still waiting from the first post, as
    // one timer call handles both.
    myClient->PostWindowActions(1, 0);
    myClient->OnTimer();
    EXPECT_FALSE(myClient->IsUpdating());
    myClient->HandleEvent(Key(PlatEventKind::KeyDown, 28));
    EXPECT_TRUE(myCalls.empty()) << "no input reaches a screen while loading";

    myClient->PostWindowActions(2, 1);
    myClient->OnTimer();
    EXPECT_TRUE(myClient->IsUpdating());
}

TEST_F(ClientInputTest, ButtonMapping)
{
    const struct
    {
        int button;
        // A primary click with Control and Command held counts as a secondary one, button 1.
        uint32_t modifiers;
        // Null means that neither the press nor the release may reach the screen.
        const char* down;
    } cases[] = {
        {PlatButtonPrimary, 0, "MouseDown 0"},
        {PlatButtonPrimary, PlatModControl | PlatModCommand, "MouseDown 1"},
        {PlatButtonSecondary, 0, "MouseDown 1"},
        {PlatButtonOther, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        myCalls.clear();
        myClient->HandleEvent(Mouse(PlatEventKind::MouseDown, c.button, 100, 100, c.modifiers));
        myClient->HandleEvent(Mouse(PlatEventKind::MouseUp, c.button, 100, 100, c.modifiers));
        if (c.down == nullptr)
            EXPECT_TRUE(myCalls.empty());
        else
            EXPECT_EQ(myCalls.front(), c.down);
    }
    myCalls.clear();
    myClient->MouseDisable();
    myClient->HandleEvent(Mouse(PlatEventKind::MouseDown, PlatButtonPrimary));
    myClient->HandleEvent(Mouse(PlatEventKind::MouseMove, 0, 10, 10));
    EXPECT_TRUE(myCalls.empty()) << "a disabled mouse reaches nobody";
}

TEST_F(ClientInputTest, TheClickThatActivatesTheWindowDoesNotCount)
{
    myClient->HandleEvent(Plain(PlatEventKind::FocusLost));
    myClient->HandleEvent(Plain(PlatEventKind::FocusGained));
    theNow += 200;  // 10 ticks
    myClient->OnTimer();
    myClient->HandleEvent(Mouse(PlatEventKind::MouseDown, PlatButtonPrimary));
    myClient->HandleEvent(Mouse(PlatEventKind::MouseUp, PlatButtonPrimary));
    EXPECT_TRUE(myCalls.empty());
    // The activating click uses up the exception: its press and release are swallowed once, and
    // the next click counts though no more time has passed.
    myClient->HandleEvent(Mouse(PlatEventKind::MouseDown, PlatButtonPrimary));
    myClient->HandleEvent(Mouse(PlatEventKind::MouseUp, PlatButtonPrimary));
    EXPECT_EQ(myCalls, (std::vector<std::string>{"MouseDown 0", "MouseUp 0"}));

    // Focus regained by the keyboard: the first click long after it counts; only the stray
    // release of the activating click is dropped.
    myCalls.clear();
    myClient->HandleEvent(Plain(PlatEventKind::FocusGained));
    // One tick beyond the case above: a click 10 ticks after the focus is taken as the activating
    // one, at 11 it is not.
    theNow += 220;  // 11 ticks
    myClient->OnTimer();
    myClient->HandleEvent(Mouse(PlatEventKind::MouseDown, PlatButtonPrimary));
    myClient->HandleEvent(Mouse(PlatEventKind::MouseUp, PlatButtonPrimary));
    EXPECT_EQ(myCalls, (std::vector<std::string>{"MouseDown 0", "MouseUp 0"}));
}

TEST_F(ClientInputTest, MuteAndVolumeShortcuts)
{
    RenaiConfig* config = RenaiConfig::GetSingleton();
    myClient->HandleEvent(Key(PlatEventKind::KeyDown, 12));  // minus
    EXPECT_EQ(myAudio->GetVolumeMaster(), 75);
    EXPECT_EQ(config->GetInt("AudioMasterVolume"), 75) << "stored at once";
    // From 75, two steps of 25 by two different keys give 125.
    myClient->HandleEvent(Key(PlatEventKind::KeyDown, 176));  // volume up
    myClient->HandleEvent(Key(PlatEventKind::KeyDown, 13));   // equals
    EXPECT_EQ(myAudio->GetVolumeMaster(), 125);
    EXPECT_EQ(config->GetInt("AudioMasterVolume"), 125);

    myClient->HandleEvent(Key(PlatEventKind::KeyDown, 50));  // M
    EXPECT_TRUE(myAudio->IsMuted());
    myClient->VolumeShortcutDisable();
    // This toggle unmutes, so the minus key after it meets unmuted audio: the volume stays at 125
    // because the shortcuts are off, not because of the mute.
    myClient->HandleEvent(Key(PlatEventKind::KeyDown, 50));
    myClient->HandleEvent(Key(PlatEventKind::KeyDown, 12));
    EXPECT_FALSE(myAudio->IsMuted()) << "M toggles even without the shortcuts";
    EXPECT_EQ(myAudio->GetVolumeMaster(), 125);
}

TEST_F(ClientInputTest, FocusLossMutesAndOnlyAnAudioMutedBySoIsRestored)
{
    myClient->HandleEvent(Plain(PlatEventKind::FocusLost));
    EXPECT_TRUE(myAudio->IsMuted());
    myClient->HandleEvent(Plain(PlatEventKind::FocusGained));
    EXPECT_FALSE(myAudio->IsMuted());

    // Muted before the focus goes, so the client must remember that this mute is not its own and
    // leave it on.
    myAudio->Mute();  // the player muted it
    myClient->HandleEvent(Plain(PlatEventKind::FocusLost));
    myClient->HandleEvent(Plain(PlatEventKind::FocusGained));
    EXPECT_TRUE(myAudio->IsMuted());

    myAudio->Unmute();
    myAudio->SetMuteOnLostFocus(false);
    myClient->HandleEvent(Plain(PlatEventKind::FocusLost));
    EXPECT_FALSE(myAudio->IsMuted());
}

TEST_F(ClientInputTest, CommandKeyBecomesLeftControlAroundTheNextKey)
{
    CEGUI::GUIContext& gui = CEGUI::System::getSingleton().getDefaultGUIContext();
    // Only the toolkit hears of the added LeftControl press; the screen's list shows just key 46.
    myClient->HandleEvent(Key(PlatEventKind::KeyDown, 46, PlatModCommand | PlatModControl));  // C
    EXPECT_TRUE(gui.getSystemKeys().get() & CEGUI::Control)
        << "the toolkit sees LeftControl down first";
    EXPECT_EQ(myCalls, std::vector<std::string>{"KeyDown 46"});
    // The release comes without modifiers, so LeftControl (29) is let go first, and this time the
    // screen sees it, ahead of the key's own release.
    myClient->HandleEvent(Key(PlatEventKind::KeyUp, 46, 0));
    EXPECT_FALSE(gui.getSystemKeys().get() & CEGUI::Control);
    EXPECT_EQ(myCalls, (std::vector<std::string>{"KeyDown 46", "KeyUp 29", "KeyUp 46"}));
}
