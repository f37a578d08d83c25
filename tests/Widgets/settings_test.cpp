// The settings panel on the real skin and configuration: live sound, Restore and Cancel, Save
// and Restart, closing with the opener's window, and the sample sounds.
#include "widgetfixture.h"

#include "Datafile/lod.h"
#include "Main/audiomanager.h"
#include "Main/client.h"
#include "Main/config.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetsettings.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kVoices[11] = {
    "VOICEALICEDATEGREETING0_OGG",   "VOICEANGELDATEGREETING0_OGG",  "VOICEAYADATEGREETING0_OGG",
    "VOICEHIROSHIDATEGREETING2_OGG", "VOICEKASUMIDATEGREETING0_OGG", "VOICEKAZUKIDATEGREETING0_OGG",
    "VOICEKIKUDATEGREETING2_OGG",    "VOICENAOKODATEGREETING0_OGG",  "VOICERENADATEGREETING1_OGG",
    "VOICESUZUDATEGREETING0_OGG",    "VOICEYUIINTROOH_OGG"};

RenaiConfig* Config()
{
    return RenaiConfig::GetSingleton();
}
RenaiAudioManager* Audio()
{
    return RenaiAudioManager::GetSingleton();
}

class SettingsTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Config()->SetInt("ScreenWidth", 1024);
        Config()->SetInt("ScreenHeight", 768);
        Config()->SetBool("FullScreen", false);
        Config()->SetInt("TextBoxScrollSpeed", 1);
        Config()->SetBool("TextBoxScrollAuto", false);
        Config()->SetInt("AudioBgMusicVolume", 200);
        Config()->SetBool("AudioBgMusicMuted", false);
        Config()->SetBool("AudioVoiceMuted", false);
        Config()->SetBool("AudioSoundFXMuted", false);
        myPanel = std::make_unique<RenaiWidgetSettings>();
        Root()->addChild(myPanel->GetWindow());
    }

    void TearDown() override
    {
        myPanel.reset();
        Audio()->KillAudioType(1);
        Audio()->KillAudioType(2);
        RenaiClient::GetSingleton()->VolumeShortcutEnable();
        WidgetTest::TearDown();
    }

    CEGUI::Window* Control(const char* name) const
    {
        CEGUI::Window* window = findWindow(myPanel->GetWindow(), name);
        EXPECT_NE(window, nullptr) << name;
        return window;
    }
    CEGUI::Slider* Slider(const char* name) const
    {
        return static_cast<CEGUI::Slider*>(Control(name));
    }
    CEGUI::ToggleButton* Checkbox(const char* name) const
    {
        return static_cast<CEGUI::ToggleButton*>(Control(name));
    }
    void Select(const char* radio) const
    {
        static_cast<CEGUI::RadioButton*>(Control(radio))->setSelected(true);
    }
    bool Selected(const char* radio) const
    {
        return static_cast<CEGUI::RadioButton*>(Control(radio))->isSelected();
    }
    std::string SaveText() const { return ToStd(Control("settingsave")->getText()); }
    void Release(const char* slider) const
    {
        CEGUI::WindowEventArgs args(Control(slider));
        Control(slider)->fireEvent(CEGUI::Slider::EventThumbTrackEnded, args);
    }

    // The stored settings, as the store writes them.
    std::string StoredSettings() const
    {
        std::string text;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(ScratchFolder() + "/config"))
        {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path());
            std::ostringstream bytes;
            bytes << in.rdbuf();
            text += entry.path().string() + "\n" + bytes.str();
        }
        return text;
    }

    // Mover ticks until the panel is hidden: a 22-tick fade, plus the first ticks the composite
    // and its fader take to start.
    int TicksUntilClosed() const
    {
        int ticks = 0;
        while (myPanel->GetWindow()->isVisible() && ticks < 100)
        {
            TickMovers(1);
            ++ticks;
        }
        return ticks;
    }

    std::unique_ptr<RenaiWidgetSettings> myPanel;
};

TEST_F(SettingsTest, TheMusicSliderIsHeardLiveAndCancelPutsItBackWritingNothing)
{
    myPanel->Show();
    EXPECT_EQ(Audio()->GetVolumeBGM(), 200);
    EXPECT_FLOAT_EQ(Slider("soundbgm")->getCurrentValue(), 200.0f);
    const std::string stored = StoredSettings();
    ASSERT_FALSE(stored.empty());

    Slider("soundbgm")->setCurrentValue(40.0f);
    EXPECT_EQ(Audio()->GetVolumeBGM(), 40);
    Select("fullscreen");
    Click(Control("settingcancel"));
    EXPECT_EQ(Audio()->GetVolumeBGM(), 200);
    EXPECT_FLOAT_EQ(Slider("soundbgm")->getCurrentValue(), 200.0f);
    EXPECT_TRUE(Selected("windowed"));
    EXPECT_EQ(StoredSettings(), stored);
    EXPECT_EQ(Config()->GetInt("AudioBgMusicVolume"), 200);
    // Cancel closes over 22 ticks.
    EXPECT_TRUE(EngineBusy());
    const int ticks = TicksUntilClosed();
    EXPECT_GE(ticks, 22);
    EXPECT_LE(ticks, 25);
    EXPECT_FALSE(EngineBusy());
}

TEST_F(SettingsTest, CancelPutsBackEveryControlAsItWasWhenShown)
{
    Config()->SetBool("AudioVoiceMuted", true);
    Config()->SetBool("TextBoxScrollAuto", true);
    myPanel->Show();
    const char* const sliders[] = {"soundbgm", "soundsfx", "soundvoice", "soundmaster"};
    const char* const checkboxes[] = {"soundbgmcheckbox", "soundsfxcheckbox", "soundvoicecheckbox",
                                      "soundmuteonlostfocus", "autoclickmode"};
    // Each group's radio as shown, and another one to pick before Cancel.
    const char* const radios[][2] = {{"1024x768", "640x480"},
                                     {"windowed", "fullscreen"},
                                     {"scrollspeedmedium", "scrollspeedfast"}};
    float values[4];
    bool checked[5];
    for (size_t i = 0; i < 4; ++i)
        values[i] = Slider(sliders[i])->getCurrentValue();
    for (size_t i = 0; i < 5; ++i)
        checked[i] = Checkbox(checkboxes[i])->isSelected();
    EXPECT_FALSE(checked[2]) << "the voice is muted";
    EXPECT_TRUE(checked[4]);

    for (size_t i = 0; i < 4; ++i)
        Slider(sliders[i])->setCurrentValue(values[i] == 17.0f ? 18.0f : 17.0f);
    for (size_t i = 0; i < 5; ++i)
        Checkbox(checkboxes[i])->setSelected(!checked[i]);
    for (const auto& radio : radios)
    {
        ASSERT_TRUE(Selected(radio[0])) << radio[0];
        Select(radio[1]);
    }
    Click(Control("settingcancel"));

    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(Slider(sliders[i])->getCurrentValue(), values[i]) << sliders[i];
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Checkbox(checkboxes[i])->isSelected(), checked[i]) << checkboxes[i];
    for (const auto& radio : radios)
        EXPECT_TRUE(Selected(radio[0])) << radio[0];
    EXPECT_TRUE(Audio()->GetVolumeVoiceMute());
    EXPECT_FALSE(Audio()->GetVolumeBGMMute());
    TicksUntilClosed();
}

TEST_F(SettingsTest, SaveReadsRestartOnlyWhileTheDisplayDiffersFromTheStoredOne)
{
    myPanel->Show();
    EXPECT_EQ(SaveText(), "Save");
    const struct
    {
        const char* radio;
        const char* text;
    } steps[] = {
        {"800x600", "Restart"}, {"1024x768", "Save"},      {"640x480", "Restart"},
        {"1024x768", "Save"},   {"fullscreen", "Restart"}, {"windowed", "Save"},
    };
    for (const auto& step : steps)
    {
        Select(step.radio);
        EXPECT_EQ(SaveText(), step.text) << step.radio;
        EXPECT_EQ(myPanel->IsRestartEnabled(), std::string(step.text) == "Restart");
    }
    // Restore goes back to the opening display, and the button follows.
    Select("800x600");
    Click(Control("settingrestore"));
    EXPECT_TRUE(Selected("1024x768"));
    EXPECT_EQ(SaveText(), "Save");
    EXPECT_TRUE(myPanel->GetWindow()->isVisible());
}

TEST_F(SettingsTest, SaveWithANewDisplayWritesEverythingAndRestartsWithoutAFade)
{
    myPanel->Show();
    Select("800x600");
    Select("scrollspeedfast");
    Checkbox("autoclickmode")->setSelected(true);
    Slider("soundbgm")->setCurrentValue(77.0f);
    Checkbox("soundsfxcheckbox")->setSelected(false);
    Click(Control("settingsave"));
    EXPECT_EQ(Config()->GetInt("ScreenWidth"), 800);
    EXPECT_EQ(Config()->GetInt("ScreenHeight"), 600);
    EXPECT_FALSE(Config()->GetBool("FullScreen"));
    EXPECT_EQ(Config()->GetInt("AudioBgMusicVolume"), 77);
    EXPECT_TRUE(Config()->GetBool("AudioSoundFXMuted"));
    EXPECT_EQ(Config()->GetInt("TextBoxScrollSpeed"), 2);
    EXPECT_TRUE(Config()->GetBool("TextBoxScrollAuto"));
    EXPECT_TRUE(RenaiClient::GetSingleton()->ShouldRunAgain());
    EXPECT_TRUE(myPanel->GetWindow()->isVisible());
    EXPECT_TRUE(RenaiWidgetMoverManager::GetSingleton()->IsEmpty());
}

TEST_F(SettingsTest, SaveWithTheSameDisplayFadesOutAndTheOpenersWindowBackIn)
{
    CEGUI::Window* menu =
        CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "menu");
    Root()->addChild(menu);
    menu->setVisible(false);
    menu->setAlpha(0.0f);
    myPanel->GetWindow()->setUserData(menu);
    RenaiClient::GetSingleton()->VolumeShortcutDisable();
    myPanel->Show();
    Select("scrollspeedinstant");
    Click(Control("settingsave"));
    EXPECT_EQ(Config()->GetInt("TextBoxScrollSpeed"), 3);
    EXPECT_EQ(Config()->GetInt("ScreenWidth"), 1024);
    EXPECT_TRUE(RenaiClient::GetSingleton()->IsVolumeShortcutEnabled());
    TickMovers(1);
    EXPECT_TRUE(menu->isVisible());
    const int ticks = TicksUntilClosed();
    EXPECT_GE(ticks, 21);
    EXPECT_LE(ticks, 24);
    EXPECT_FLOAT_EQ(menu->getAlpha(), 1.0f);
    EXPECT_FALSE(EngineBusy());

    // Closed already: a further Hide changes nothing.
    RenaiClient::GetSingleton()->VolumeShortcutDisable();
    myPanel->Hide();
    EXPECT_TRUE(RenaiWidgetMoverManager::GetSingleton()->IsEmpty());
    EXPECT_FALSE(RenaiClient::GetSingleton()->IsVolumeShortcutEnabled());
}

TEST_F(SettingsTest, StoredValuesOutsideTheChoicesShowAsTheDefaults)
{
    Config()->SetInt("ScreenWidth", 1000);
    Config()->SetInt("TextBoxScrollSpeed", 7);
    Config()->SetBool("AudioBgMusicMuted", true);
    myPanel->Show();
    EXPECT_TRUE(Selected("1024x768"));
    EXPECT_TRUE(Selected("scrollspeedmedium"));
    EXPECT_FALSE(Checkbox("soundbgmcheckbox")->isSelected());
    EXPECT_TRUE(Slider("soundbgm")->isDisabled());
}

TEST_F(SettingsTest, ReleasedSlidersPlayTheirSamplesAndVoicesGoWhenThePanelCloses)
{
    myPanel->Show();
    Release("soundsfx");
    EXPECT_NE(Audio()->FindAudioTaskByResource("UIAUDIO_BUTTONMOUSEOVER_WAV"), nullptr);

    Release("soundvoice");
    const char* played = nullptr;
    for (const char* voice : kVoices)
    {
        if (myPanel->IsVoiceSampleLoaded(voice))
        {
            EXPECT_EQ(played, nullptr) << "two voices loaded";
            played = voice;
        }
    }
    ASSERT_NE(played, nullptr);
    EXPECT_NE(DfLodFind(played), nullptr);
    EXPECT_NE(Audio()->FindAudioTaskByResource(played), nullptr);

    // An unticked voice box mutes voices, locks the slider and plays nothing.
    Checkbox("soundvoicecheckbox")->setSelected(false);
    EXPECT_TRUE(Audio()->GetVolumeVoiceMute());
    EXPECT_TRUE(Slider("soundvoice")->isDisabled());
    Audio()->KillVoiceSample();
    Release("soundvoice");
    EXPECT_FALSE(Audio()->IsVoiceSamplePlaying());
    Checkbox("soundvoicecheckbox")->setSelected(true);
    EXPECT_FALSE(Audio()->GetVolumeVoiceMute());
    EXPECT_FALSE(Slider("soundvoice")->isDisabled());

    Release("soundvoice");
    ASSERT_TRUE(Audio()->IsVoiceSamplePlaying());
    myPanel->Hide();
    EXPECT_FALSE(Audio()->IsVoiceSamplePlaying());
    for (const char* voice : kVoices)
    {
        EXPECT_FALSE(myPanel->IsVoiceSampleLoaded(voice)) << voice;
        EXPECT_EQ(DfLodFind(voice), nullptr) << voice;
    }
}

// ---- the keys ----

std::string Name(const CEGUI::Window* window)
{
    return window != nullptr ? ToStd(window->getName()) : "(none)";
}

// Down and Tab walk every group, option and button down the columns and round; Up and Shift-Tab
// walk back; a slider whose sound is off is passed over. The tint lies behind the lit control.
TEST_F(SettingsTest, TheKeysWalkEveryOptionAndButtonBothWays)
{
    myPanel->Show();
    const std::vector<std::string> walk = {
        "labelresolution",    "labelmode",     "labelscrollspeed", "autoclickmode",
        "soundbgmcheckbox",   "soundbgm",      "soundsfxcheckbox", "soundsfx",
        "soundvoicecheckbox", "soundvoice",    "soundmaster",      "soundmuteonlostfocus",
        "settingrestore",     "settingcancel", "settingsave"};
    CEGUI::GUIContext& gui = CEGUI::System::getSingleton().getDefaultGUIContext();
    for (size_t i = 0; i <= walk.size(); ++i)
    {
        PressKey(i % 2 == 0 ? CEGUI::Key::ArrowDown : CEGUI::Key::Tab);
        ASSERT_EQ(Name(myPanel->GetKeyWindow()), walk[i % walk.size()]) << i;
        const CEGUI::Rectf lit = myPanel->GetKeyWindow()->getUnclippedOuterRect().get();
        const CEGUI::Rectf tint = myPanel->GetKeyHighlight()->getUnclippedOuterRect().get();
        EXPECT_TRUE(myPanel->GetKeyHighlight()->isEffectiveVisible());
        EXPECT_TRUE(tint.left() < lit.left() && tint.top() < lit.top() &&
                    tint.right() > lit.right() && tint.bottom() > lit.bottom())
            << walk[i % walk.size()];
    }
    EXPECT_FALSE(isMouseCursorVisible()) << "the keys hide the cursor";
    // Back from the first stop: round to Save, the button's own hover look with it.
    PressKey(CEGUI::Key::ArrowUp);
    EXPECT_EQ(Name(myPanel->GetKeyWindow()), "settingsave");
    EXPECT_TRUE(isButtonHovering(Control("settingsave")));
    gui.injectKeyDown(CEGUI::Key::LeftShift);
    PressKey(CEGUI::Key::Tab);
    gui.injectKeyUp(CEGUI::Key::LeftShift);
    EXPECT_EQ(Name(myPanel->GetKeyWindow()), "settingcancel");
    EXPECT_FALSE(isButtonHovering(Control("settingsave")));
    EXPECT_TRUE(isButtonHovering(Control("settingcancel")));

    // The music off: its slider takes no keys.
    Checkbox("soundbgmcheckbox")->setSelected(false);
    for (int i = 0; i < 7; ++i)
        PressKey(CEGUI::Key::ArrowUp);
    EXPECT_EQ(Name(myPanel->GetKeyWindow()), "soundsfxcheckbox");
    PressKey(CEGUI::Key::ArrowUp);
    EXPECT_EQ(Name(myPanel->GetKeyWindow()), "soundbgmcheckbox");

    // A move of the pointer ends keyboard mode: no tint, no lit button.
    RenaiWidgetFrame::MovePointer(1, 1);
    EXPECT_FALSE(myPanel->GetKeyHighlight()->isVisible());
    EXPECT_EQ(myPanel->GetKeyWindow(), nullptr);
    EXPECT_TRUE(isMouseCursorVisible());
}

// After the pointer rested on a button, a checkbox or a choice, the keys' first move takes its
// hover off and goes on from the control the keys lit last: one thing lit at a time.
TEST_F(SettingsTest, AfterThePointerTheKeysGoOnFromTheirControlAndTakeThePointersHoverOff)
{
    myPanel->Show();
    PressKey(CEGUI::Key::ArrowDown);
    PressKey(CEGUI::Key::ArrowDown);
    ASSERT_EQ(Name(myPanel->GetKeyWindow()), "labelmode");
    const struct
    {
        const char* under;  // where the pointer rests
        CEGUI::Key::Scan key;
        const char* lit;  // the keys' control after the key
    } steps[] = {
        {"settingsave", CEGUI::Key::ArrowDown, "labelscrollspeed"},
        {"soundsfxcheckbox", CEGUI::Key::Tab, "autoclickmode"},
        {"640x480", CEGUI::Key::ArrowUp, "labelscrollspeed"},
        {"settingcancel", CEGUI::Key::ArrowLeft, "labelscrollspeed"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.under);
        CEGUI::Window* under = Control(step.under);
        const CEGUI::Rectf area = under->getUnclippedOuterRect().get();
        RenaiWidgetFrame::MovePointer(area.left() + area.getWidth() / 2,
                                      area.top() + area.getHeight() / 2);
        ASSERT_TRUE(isButtonHovering(under)) << "the pointer's hover";
        ASSERT_FALSE(myPanel->GetKeyHighlight()->isVisible());
        PressKey(step.key);
        EXPECT_EQ(Name(myPanel->GetKeyWindow()), step.lit);
        EXPECT_FALSE(isButtonHovering(under)) << "two lit";
        EXPECT_TRUE(myPanel->GetKeyHighlight()->isVisible());
    }
    EXPECT_TRUE(Selected("scrollspeedslow")) << "Left changed the speed the keys had";
}

// Left and Right change the lit option by one choice and stop at a group's ends, Return goes
// round; a checkbox flips; a slider moves by its click step, heard at once; on the buttons Left and
// Right walk the row and Return presses.
TEST_F(SettingsTest, LeftRightAndReturnChangeTheLitOptionAndReturnPressesTheLitButton)
{
    myPanel->Show();
    PressKey(CEGUI::Key::ArrowDown);  // the screen size: 1024x768, the last
    PressKey(CEGUI::Key::ArrowRight);
    EXPECT_TRUE(Selected("1024x768")) << "the end of the group";
    PressKey(CEGUI::Key::ArrowLeft);
    EXPECT_TRUE(Selected("800x600"));
    EXPECT_EQ(SaveText(), "Restart");
    PressKey(CEGUI::Key::ArrowRight);
    EXPECT_EQ(SaveText(), "Save");
    PressKey(CEGUI::Key::Return);
    EXPECT_TRUE(Selected("640x480")) << "Return goes round";

    PressKey(CEGUI::Key::ArrowDown);
    PressKey(CEGUI::Key::ArrowDown);
    PressKey(CEGUI::Key::ArrowDown);  // automatic clicking
    ASSERT_EQ(Name(myPanel->GetKeyWindow()), "autoclickmode");
    PressKey(CEGUI::Key::ArrowRight);
    EXPECT_TRUE(Checkbox("autoclickmode")->isSelected());
    PressKey(CEGUI::Key::Return);
    EXPECT_FALSE(Checkbox("autoclickmode")->isSelected());

    PressKey(CEGUI::Key::ArrowDown);
    PressKey(CEGUI::Key::ArrowDown);  // the music's slider, at 200
    ASSERT_EQ(Name(myPanel->GetKeyWindow()), "soundbgm");
    PressKey(CEGUI::Key::ArrowLeft);
    const float step = Slider("soundbgm")->getClickStep();
    EXPECT_FLOAT_EQ(Slider("soundbgm")->getCurrentValue(), 200.0f - step);
    EXPECT_EQ(Audio()->GetVolumeBGM(), static_cast<int>(200.0f - step));
    for (int i = 0; i < 8; ++i)
        PressKey(CEGUI::Key::ArrowRight);
    EXPECT_FLOAT_EQ(Slider("soundbgm")->getCurrentValue(), 255.0f);
    PressKey(CEGUI::Key::ArrowDown);
    PressKey(CEGUI::Key::ArrowDown);  // the sound effects: heard at the new volume
    PressKey(CEGUI::Key::ArrowLeft);
    EXPECT_NE(Audio()->FindAudioTaskByResource("UIAUDIO_BUTTONMOUSEOVER_WAV"), nullptr);

    // Up and round to the buttons: Save, Left to Cancel and Restore, no further; Return on
    // Restore.
    for (int i = 0; i < 8; ++i)
        PressKey(CEGUI::Key::ArrowUp);
    ASSERT_EQ(Name(myPanel->GetKeyWindow()), "settingsave");
    for (int i = 0; i < 3; ++i)
        PressKey(CEGUI::Key::ArrowLeft);
    ASSERT_EQ(Name(myPanel->GetKeyWindow()), "settingrestore");
    PressKey(CEGUI::Key::Return);
    EXPECT_TRUE(Selected("1024x768"));
    EXPECT_FLOAT_EQ(Slider("soundbgm")->getCurrentValue(), 200.0f);
    EXPECT_TRUE(myPanel->IsVisible()) << "Restore leaves it open";
    PressKey(CEGUI::Key::ArrowRight);
    PressKey(CEGUI::Key::ArrowRight);
    ASSERT_EQ(Name(myPanel->GetKeyWindow()), "settingsave");
    PressKey(CEGUI::Key::ArrowDown);  // round to the screen size
    PressKey(CEGUI::Key::ArrowLeft);
    PressKey(CEGUI::Key::ArrowUp);
    PressKey(CEGUI::Key::Return);  // Save
    EXPECT_EQ(Config()->GetInt("ScreenWidth"), 800);
    EXPECT_EQ(Config()->GetInt("AudioBgMusicVolume"), 200);
    EXPECT_TRUE(RenaiClient::GetSingleton()->ShouldRunAgain()) << "a new screen size restarts";
}

// Escape closes the panel as Cancel does; the keys go back to the window that had them when it
// opened, once that window shows again. The mouse's Cancel leaves them where they are.
// Opened again, the panel's first arrow starts where a first opening's does, nothing the last
// opening's keys lit shows, whether the keys or the pointer led as it closed: the keys go on from
// their own control only within one opening.
TEST_F(SettingsTest, ASecondOpeningsFirstArrowStartsWhereAFirstOnesDoes)
{
    for (bool pointerLast : {false, true})
    {
        SCOPED_TRACE(pointerLast);
        RenaiWidgetFrame::MovePointer(1, 1);
        myPanel->Show();
        for (int i = 0; i < 3; ++i)
            PressKey(CEGUI::Key::ArrowDown);
        ASSERT_EQ(Name(myPanel->GetKeyWindow()), "labelscrollspeed");
        if (pointerLast)
        {
            const CEGUI::Rectf save = Control("settingsave")->getUnclippedOuterRect().get();
            RenaiWidgetFrame::MovePointer(save.left() + save.getWidth() / 2,
                                          save.top() + save.getHeight() / 2);
        }
        PressKey(CEGUI::Key::Escape);
        TicksUntilClosed();
        RenaiWidgetFrame::MovePointer(1, 1);
        myPanel->Show();
        EXPECT_FALSE(myPanel->GetKeyHighlight()->isVisible());
        PressKey(CEGUI::Key::ArrowDown);
        EXPECT_EQ(Name(myPanel->GetKeyWindow()), "labelresolution");
        PressKey(CEGUI::Key::Escape);
        TicksUntilClosed();
    }
}

TEST_F(SettingsTest, EscapeCancelsAndHandsTheKeysBackToTheOpener)
{
    CEGUI::Window* opener =
        CEGUI::WindowManager::getSingleton().createWindow("tavoni/Button", "opener");
    Root()->addChild(opener);
    int entered = 0;
    opener->subscribeEvent(CEGUI::Window::EventMouseEntersSurface,
                           CEGUI::Event::Subscriber([&entered](const CEGUI::EventArgs&) {
                               ++entered;
                               return true;
                           }));
    for (bool byKeys : {true, false})
    {
        SCOPED_TRACE(byKeys);
        opener->activate();
        myPanel->Show();
        EXPECT_TRUE(myPanel->GetWindow()->isActive()) << "the panel takes the keys";
        EXPECT_FALSE(opener->isActive());
        Slider("soundbgm")->setCurrentValue(40.0f);
        entered = 0;
        if (byKeys)
        {
            PressKey(CEGUI::Key::ArrowDown);
            PressKey(CEGUI::Key::Escape);
        }
        else
        {
            Click(Control("settingcancel"));
        }
        EXPECT_EQ(Audio()->GetVolumeBGM(), 200);
        EXPECT_FALSE(myPanel->GetKeyHighlight()->isVisible());
        TickMovers(1);
        EXPECT_EQ(entered, byKeys ? 1 : 0);
        EXPECT_EQ(opener->isActive(), byKeys);
        // A second Escape while it fades changes nothing.
        PressKey(CEGUI::Key::Escape);
        TicksUntilClosed();
        EXPECT_FALSE(myPanel->IsVisible());
        EXPECT_FALSE(EngineBusy());
    }
}

}  // namespace
