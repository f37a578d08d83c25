/*
 * Runs the settings panel built from settings.layout. Showing the window fires its shown event,
 * which loads the stored values into the controls and then takes a snapshot of them. Sound changes
 * reach the audio manager as the controls move, while the display, the scroll speed and the auto
 * click wait in the controls until Save writes them to the configuration. Restore and Cancel put
 * the snapshot back, and Cancel also hides the panel. The keys walk one fixed list of stops and
 * act through the same events and handlers as the mouse, so both ways change the same state.
 */
#include "Main/widgetsettings.h"

#include "Datafile/lod.h"
#include "Main/audiomanager.h"
#include "Main/client.h"
#include "Main/clientrandom.h"
#include "Main/config.h"
#include "Main/keys.h"
#include "Main/logger.h"
#include "Main/skinmanager.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

// One length for both the panel's fade out and the fade in of the window behind it, so that the
// two run side by side in Hide.
constexpr int theFadeTicks = 22;
const char* const theSfxSample = "UIAUDIO_BUTTONMOUSEOVER_WAV";
// Each name is the key of a cache entry to load and free, the key in myVoiceSamples, and the name
// the audio manager plays.
const char* const theVoiceSamples[11] = {
    "VOICEALICEDATEGREETING0_OGG",   "VOICEANGELDATEGREETING0_OGG",  "VOICEAYADATEGREETING0_OGG",
    "VOICEHIROSHIDATEGREETING2_OGG", "VOICEKASUMIDATEGREETING0_OGG", "VOICEKAZUKIDATEGREETING0_OGG",
    "VOICEKIKUDATEGREETING2_OGG",    "VOICENAOKODATEGREETING0_OGG",  "VOICERENADATEGREETING1_OGG",
    "VOICESUZUDATEGREETING0_OGG",    "VOICEYUIINTROOH_OGG"};

// One row per choice of a radio group: the control and the configuration value it stands for.
struct Choice
{
    // Name of the radio button in the layout; a name missing there is fatal at the first lookup.
    const char* radio;
    int value;
    int height;  // resolutions only
};
// The first row is the fallback of LoadSetting for an unlisted width, so 1024x768 has to stay in
// front.
const Choice theResolutions[3] = {
    {"1024x768", 1024, 768}, {"800x600", 800, 600}, {"640x480", 640, 480}};
// SaveSetting turns the value into the FullScreen flag: anything but zero is full screen.
const Choice theModes[2] = {{"fullscreen", 1, 0}, {"windowed", 0, 0}};
// The second row, medium, is the fallback of LoadSetting, so the order matters here too. The value
// is what TextBoxScrollSpeed stores.
const Choice theSpeeds[4] = {
    {"scrollspeedslow", 0, 0},
    {"scrollspeedmedium", 1, 0},
    {"scrollspeedfast", 2, 0},
    {"scrollspeedinstant", 3, 0},
};

// A volume row: slider, its mute checkbox (none for master), and the audio manager's calls.
struct VolumeRow
{
    const char* slider;
    // Null marks a row without a mute. Code that loops over the rows tests this before it uses
    // setMute or getMute, which are null in the same row.
    const char* checkbox;
    // Pointers to members let one loop or helper serve all the categories; they are called on the
    // audio manager as (audio->*row.setVolume)(value).
    void (RenaiAudioManager::*setVolume)(unsigned char);
    unsigned char (RenaiAudioManager::*getVolume)() const;
    void (RenaiAudioManager::*setMute)(bool);
    bool (RenaiAudioManager::*getMute)() const;
};
// The order is fixed: the sound handlers pick rows 0, 1 and 2 by index, and myBackup.volumes uses
// the same indices for saving and restoring.
const VolumeRow theVolumes[4] = {
    {"soundbgm", "soundbgmcheckbox", &RenaiAudioManager::SetVolumeBGM,
     &RenaiAudioManager::GetVolumeBGM, &RenaiAudioManager::SetVolumeBGMMute,
     &RenaiAudioManager::GetVolumeBGMMute},
    {"soundsfx", "soundsfxcheckbox", &RenaiAudioManager::SetVolumeSFX,
     &RenaiAudioManager::GetVolumeSFX, &RenaiAudioManager::SetVolumeSFXMute,
     &RenaiAudioManager::GetVolumeSFXMute},
    {"soundvoice", "soundvoicecheckbox", &RenaiAudioManager::SetVolumeVoice,
     &RenaiAudioManager::GetVolumeVoice, &RenaiAudioManager::SetVolumeVoiceMute,
     &RenaiAudioManager::GetVolumeVoiceMute},
    {"soundmaster", nullptr, &RenaiAudioManager::SetVolumeMaster,
     &RenaiAudioManager::GetVolumeMaster, nullptr, nullptr},
};

// The key order: each radio group by its label, then the checkboxes, sliders and buttons, read
// down the panel's columns.
const char* const theKeyStops[] = {"labelresolution",  "labelmode",        "labelscrollspeed",
                                   "autoclickmode",    "soundbgmcheckbox", "soundbgm",
                                   "soundsfxcheckbox", "soundsfx",         "soundvoicecheckbox",
                                   "soundvoice",       "soundmaster",      "soundmuteonlostfocus",
                                   "settingrestore",   "settingcancel",    "settingsave"};

RenaiAudioManager* Audio()
{
    return RenaiAudioManager::GetSingleton();
}

RenaiConfig* Config()
{
    return RenaiConfig::GetSingleton();
}

// Limits the slider's value before the cast, because converting a float outside 0 to 255 to an
// unsigned char is undefined. So -3 gives 0, 127.9 gives 127 and 300 gives 255.
unsigned char Volume(const CEGUI::Slider* slider)
{
    const float value = slider->getCurrentValue();
    return static_cast<unsigned char>(value < 0.0f ? 0 : value > 255.0f ? 255 : value);
}

}  // namespace

// Builds the window hidden and wires it up once; the values come in later, at each opening. The
// controls are looked up by name, so a layout lacking one of them stops here and not in the middle
// of use.
RenaiWidgetSettings::RenaiWidgetSettings()
{
    myWindow = RenaiLoadSkinLayout("settings.layout");
    myWindow->setVisible(false);
    myWindow->setAlpha(0.0f);
    rememberArea(myWindow);

    using CEGUI::Event;
    using Self = RenaiWidgetSettings;
    // The buttons' hover events are bound to this pointer, so the audio manager has to outlive
    // those subscriptions.
    RenaiAudioManager* audio = Audio();
    myWindow->subscribeEvent(CEGUI::Window::EventShown,
                             Event::Subscriber(&Self::HandleShown, this));
    const struct
    {
        const char* name;
        bool (Self::*handler)(const CEGUI::EventArgs&);
    } buttons[] = {{"settingrestore", &Self::HandleRestoreSetting},
                   {"settingsave", &Self::HandleSaveSetting},
                   {"settingcancel", &Self::HandleCancelSetting}};
    for (const auto& button : buttons)
    {
        CEGUI::Window* window = Control(button.name);
        window->subscribeEvent(CEGUI::Window::EventMouseClick,
                               Event::Subscriber(button.handler, this));
        window->subscribeEvent(CEGUI::Window::EventMouseEntersSurface,
                               Event::Subscriber(&RenaiAudioManager::HandleButtonMouseOver, audio));
    }
    // The radios whose change needs a restart. The scroll speeds are left out, since a new speed
    // does not alter the display. A switch fires for the radio going off and the one going on;
    // UpdateRestart works from the whole state, so the last event settles it.
    for (const char* name : {"640x480", "800x600", "1024x768", "windowed", "fullscreen"})
        Radio(name)->subscribeEvent(CEGUI::RadioButton::EventSelectStateChanged,
                                    Event::Subscriber(&Self::UpdateRestart, this));

    // Both events also fire when code changes a value, so LoadSetting and ResetSetting pass
    // through the same handlers as the user. Setting a value that is already there fires nothing.
    const CEGUI::String changed = CEGUI::Slider::EventValueChanged;
    const CEGUI::String checked = CEGUI::ToggleButton::EventSelectStateChanged;
    Slider("soundbgm")
        ->subscribeEvent(changed, Event::Subscriber(&Self::HandleSoundSettingBGM, this));
    Checkbox("soundbgmcheckbox")
        ->subscribeEvent(checked, Event::Subscriber(&Self::HandleSoundSettingBGMMute, this));
    Slider("soundsfx")
        ->subscribeEvent(changed, Event::Subscriber(&Self::HandleSoundSettingSFX, this));
    // The sample plays at the end of a thumb drag or when the button is released over the slider.
    // Tying it to the value change instead would start a sound at each step of a drag.
    for (const CEGUI::String& released :
         {CEGUI::Slider::EventThumbTrackEnded, CEGUI::Window::EventMouseButtonUp})
        Slider("soundsfx")->subscribeEvent(released, Event::Subscriber(&Self::PlaySFXSample, this));
    Checkbox("soundsfxcheckbox")
        ->subscribeEvent(checked, Event::Subscriber(&Self::HandleSoundSettingSFXMute, this));
    Slider("soundvoice")
        ->subscribeEvent(changed, Event::Subscriber(&Self::HandleSoundSettingVoice, this));
    for (const CEGUI::String& released :
         {CEGUI::Slider::EventThumbTrackEnded, CEGUI::Window::EventMouseButtonUp})
        Slider("soundvoice")
            ->subscribeEvent(released, Event::Subscriber(&Self::PlayVoiceSample, this));
    Checkbox("soundvoicecheckbox")
        ->subscribeEvent(checked, Event::Subscriber(&Self::HandleSoundSettingVoiceMute, this));
    Slider("soundmaster")
        ->subscribeEvent(changed, Event::Subscriber(&Self::HandleSoundSettingMaster, this));
    Checkbox("soundmuteonlostfocus")
        ->subscribeEvent(checked,
                         Event::Subscriber(&Self::HandleSoundSettingMuteOnLostFocus, this));

    // The map is filled with all the names up front, so PlayVoiceSample can draw from it; false
    // means the panel holds no cache entry for that voice.
    for (const char* name : theVoiceSamples)
        myVoiceSamples[name] = false;

    // The keys: the tint lies behind the controls and never takes the mouse.
    myHighlight = createKeyHighlight(myWindow);
    myHighlight->moveToBack();
    // The stops are kept as plain pointers to children of myWindow, valid as long as that window
    // lives. Their order here is the order Walk follows.
    for (const char* name : theKeyStops)
        myStops.push_back(Control(name));
    myFrame.SetWindow(myWindow);
    myFrame.Connect(myWindow, CEGUI::Window::EventKeyDown, &Self::HandleKey, this);
    myFrame.Connect(myWindow, CEGUI::Window::EventKeyUp, &Self::HandleKeyUp, this);
    myFrame.Connect(myWindow, CEGUI::Window::EventActivated, &Self::HandleActivated, this);
    // The rules myFrame follows for this panel: which windows are stops, where a key leads from
    // one of them, and how a stop is pressed and lit. A null from move means the key leads
    // nowhere.
    RenaiWidgetFrame::FocusOrder order;
    order.takesPart = [this](const CEGUI::Window* w) {
        return std::find(myStops.begin(), myStops.end(), w) != myStops.end();
    };
    order.move = [this](CEGUI::Window* from, unsigned key) -> CEGUI::Window* {
        switch (key)
        {
        // Tab with Shift does not come here as Tab: HandleKey has turned it into Up before.
        case RENAI_KEY_TAB:
        case RENAI_KEY_DOWN:
            return Walk(from, 1);
        case RENAI_KEY_UP:
            return Walk(from, -1);
        case RENAI_KEY_LEFT:
        case RENAI_KEY_RIGHT:
        {
            // Along the row of buttons; an option changes instead (HandleKey).
            if (dynamic_cast<CEGUI::PushButton*>(from) == nullptr)
                return nullptr;
            // Walk wraps round the whole list, so the result is checked again. Right on
            // settingcancel gives settingsave, but Right on settingsave would give
            // labelresolution, which is no button, and the keys stay where they are.
            CEGUI::Window* next = Walk(from, key == RENAI_KEY_RIGHT ? 1 : -1);
            return dynamic_cast<CEGUI::PushButton*>(next) != nullptr ? next : nullptr;
        }
        default:
            return nullptr;
        }
    };
    order.press = [this](CEGUI::Window* stop) { Press(stop); };
    order.look = [this](CEGUI::Window* stop, bool on) { Light(stop, on); };
    order.tabWalks = true;
    // The pointer gives its own hover.
    order.handBack = [](CEGUI::Window*) {};
    myFrame.SetFocusOrder(std::move(order));
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiWidgetSettings initialized.");
}

// The connections go first, so that no key event reaches this object while it is torn down. The
// samples are freed before the map that tracks them is cleared.
RenaiWidgetSettings::~RenaiWidgetSettings()
{
    myFrame.DisconnectAll();
    FreeVoiceSamples();
    myVoiceSamples.clear();
    // At shutdown the toolkit, or the window with it, may be gone already; destroying the window
    // then would use a dead pointer.
    if (CEGUI::WindowManager::getSingletonPtr() != nullptr &&
        CEGUI::WindowManager::getSingleton().isAlive(myWindow))
        CEGUI::WindowManager::getSingleton().destroyWindow(myWindow);
    if (RenaiLogger* log = RenaiLogger::GetSingleton())
        log->Write(RENAI_LOG_INFO, "RenaiWidgetSettings deinitialized.");
}

// Finds a control below the panel's window. A missing name is a mismatch between layout and code
// and ends in Fatal, so the callers use the result without a null test.
CEGUI::Window* RenaiWidgetSettings::Control(const char* name) const
{
    CEGUI::Window* window = findWindow(myWindow, name);
    if (window == nullptr)
        RenaiLogger::GetSingleton()->Fatal("settings.layout has no window %s.", name);
    return window;
}

// As Control, with the type checked too: a name that exists in the layout but belongs to another
// kind of window trips the assertion.
CEGUI::Slider* RenaiWidgetSettings::Slider(const char* name) const
{
    auto* slider = dynamic_cast<CEGUI::Slider*>(Control(name));
    RENAI_ASSERT(slider && "slider");
    return slider;
}

CEGUI::ToggleButton* RenaiWidgetSettings::Checkbox(const char* name) const
{
    auto* checkbox = dynamic_cast<CEGUI::ToggleButton*>(Control(name));
    RENAI_ASSERT(checkbox && "checkbox");
    return checkbox;
}

CEGUI::RadioButton* RenaiWidgetSettings::Radio(const char* name) const
{
    auto* radio = dynamic_cast<CEGUI::RadioButton*>(Control(name));
    RENAI_ASSERT(radio && "radio");
    return radio;
}

// Becoming visible fires the shown event, and HandleShown then loads the values. The alpha is set
// first because the constructor and the fade out both leave the window transparent.
void RenaiWidgetSettings::Show()
{
    myWindow->setAlpha(1.0f);
    myWindow->setVisible(true);
}

bool RenaiWidgetSettings::IsVisible() const
{
    return myWindow->isVisible();
}

void RenaiWidgetSettings::Hide()
{
    // The game screen closes the panel whenever it tidies up, shown or not.
    if (!myWindow->isVisible())
        return;
    // The flag is copied and cleared at once, so it counts for this closing alone; the copy
    // decides further down whether the keys go back.
    const bool byKeys = myClosingByKeys;
    myClosingByKeys = false;
    myFrame.EndKeyboard();
    // The samples last for one opening. The next one loads a voice again when it is first drawn.
    FreeVoiceSamples();
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    RenaiWidgetFrame::FadeOut(composite, myWindow, 0.0f, theFadeTicks, true);
    // Closed by the keys, the panel hands them back once the opener's window shows again.
    if (byKeys && myOpener != nullptr)
        composite->AddMover(
            new RenaiWidgetMoverTrigger(nullptr, &RenaiWidgetFrame::HandKeysBack, myOpener, 0));
    // The trigger above already carries the pointer. Forgetting it here keeps a later closing from
    // handing the keys to a window of an earlier opening.
    myOpener = nullptr;
    // A closing panel takes no keys; its next opening takes them anew.
    if (myWindow->isActive())
        myWindow->deactivate();
    RenaiClient::GetSingleton()->VolumeShortcutEnable();
    // The window's user data holds the window to bring back behind the panel; null when there is
    // none, and then the panel just fades.
    auto* back = static_cast<CEGUI::Window*>(myWindow->getUserData());
    RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    if (back != nullptr)
    {
        // Movers still running for that window are dropped first, or an older fade would work
        // against the new one. The composite is added under the same tag below, so it can be
        // replaced in the same way.
        movers->RemoveByTag(back);
        composite->AddMover(new RenaiWidgetMoverFader(back, 1.0f, theFadeTicks, 0, true));
        // The window may be hidden, so it is shown as the composite begins; otherwise its fade in
        // would run unseen.
        composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, back, nullptr);
    }
    movers->Add(composite, back, true);
}

// Frees the entries this panel loaded and marks them as not loaded, so that each successful load
// is matched by one free and a second call does nothing.
void RenaiWidgetSettings::FreeVoiceSamples()
{
    RenaiAudioManager* audio = Audio();
    for (auto& [name, loaded] : myVoiceSamples)
    {
        if (!loaded)
            continue;
        // A sample still playing reads from the cache entry.
        if (audio != nullptr && audio->FindAudioTaskByResource(name.c_str()) != nullptr)
            audio->KillVoiceSample();
        DfLodFree(name.c_str());
        loaded = false;
    }
}

// Looks up with find, so an unknown name answers false and adds no entry for PlayVoiceSample to
// draw later.
bool RenaiWidgetSettings::IsVoiceSampleLoaded(const std::string& name) const
{
    auto it = myVoiceSamples.find(name);
    return it != myVoiceSamples.end() && it->second;
}

// The button's text and the flag change together: the text tells the user what HandleSaveSetting
// will do, and the flag makes it do so.
void RenaiWidgetSettings::EnableRestart()
{
    setUserText(Control("settingsave"), "Restart");
    myRestartEnabled = true;
}

void RenaiWidgetSettings::DisableRestart()
{
    setUserText(Control("settingsave"), "Save");
    myRestartEnabled = false;
}

// ---------------------------------------------------------------------------------------------
// Values in and out

void RenaiWidgetSettings::LoadSetting()
{
    RenaiAudioManager* audio = Audio();
    // The audio manager reads its stored values first, because the sliders and checkboxes below
    // are filled from it and not from the configuration.
    audio->LoadSettings();
    RenaiConfig* config = Config();

    // Any width but the two smaller ones is shown (and run) as 1024x768.
    const int width = config->GetInt("ScreenWidth");
    const Choice* resolution = &theResolutions[0];
    for (const Choice& choice : theResolutions)
        if (choice.value == width)
            resolution = &choice;
    Radio(resolution->radio)->setSelected(true);
    Radio(config->GetBool("FullScreen") ? "fullscreen" : "windowed")->setSelected(true);

    // The checkbox means "sound on", so it shows the opposite of the mute: a muted category is
    // unticked and its slider is disabled.
    for (const VolumeRow& row : theVolumes)
    {
        if (row.checkbox != nullptr)
            Checkbox(row.checkbox)->setSelected(!(audio->*row.getMute)());
        Slider(row.slider)->setCurrentValue(static_cast<float>((audio->*row.getVolume)()));
        // Set here as well as in the checkbox's handler, which does not run when the tick stays as
        // it was.
        if (row.checkbox != nullptr)
            Slider(row.slider)->setEnabled(Checkbox(row.checkbox)->isSelected());
    }
    Checkbox("soundmuteonlostfocus")->setSelected(audio->GetMuteOnLostFocus());

    // A stored speed the panel does not know shows as medium.
    const int speed = config->GetInt("TextBoxScrollSpeed");
    const Choice* speedChoice = &theSpeeds[1];
    for (const Choice& choice : theSpeeds)
        if (choice.value == speed)
            speedChoice = &choice;
    Radio(speedChoice->radio)->setSelected(true);
    Checkbox("autoclickmode")->setSelected(config->GetBool("TextBoxScrollAuto"));
}

// Takes the snapshot from the controls, not from the configuration, so it has to follow
// LoadSetting; earlier it would record what the previous opening left behind.
void RenaiWidgetSettings::BackupSetting()
{
    for (size_t i = 0; i < std::size(theVolumes); ++i)
        myBackup.volumes[i] =
            static_cast<unsigned>(Slider(theVolumes[i].slider)->getCurrentValue());
    for (const char* name : {"soundbgmcheckbox", "soundsfxcheckbox", "soundvoicecheckbox",
                             "soundmuteonlostfocus", "autoclickmode"})
        myBackup.checked[name] = Checkbox(name)->isSelected();
    // Runs parallel to labels: entry n is the member that receives the selected radio of group n.
    // A new group needs an entry in both.
    CEGUI::RadioButton** radios[] = {&myBackup.resolution, &myBackup.mode, &myBackup.speed};
    const char* labels[] = {"labelresolution", "labelmode", "labelscrollspeed"};
    for (size_t group = 0; group < std::size(labels); ++group)
    {
        CEGUI::Window* window = Control(labels[group]);
        CEGUI::RadioButton* selected = nullptr;
        // The radios are direct children of their label, and the search ends at the first selected
        // one. With none selected the member becomes null, which ResetSetting skips.
        for (size_t i = 0; i < window->getChildCount() && selected == nullptr; ++i)
        {
            auto* radio = dynamic_cast<CEGUI::RadioButton*>(window->getChildAtIdx(i));
            if (radio != nullptr && radio->isSelected())
                selected = radio;
        }
        *radios[group] = selected;
    }
}

// Puts the snapshot back into the controls and the audio manager. The configuration is left alone,
// since nothing but SaveSetting writes to it here.
void RenaiWidgetSettings::ResetSetting()
{
    RenaiAudioManager* audio = Audio();
    for (size_t i = 0; i < std::size(theVolumes); ++i)
    {
        const VolumeRow& row = theVolumes[i];
        CEGUI::Slider* slider = Slider(row.slider);
        // Setting the slider fires its event only when the value differs, so the volume is also
        // passed on directly. With 200 in the snapshot and the slider dragged to 50, both slider
        // and audio manager are back at 200 afterwards.
        slider->setCurrentValue(static_cast<float>(myBackup.volumes[i]));
        (audio->*row.setVolume)(Volume(slider));
        if (row.checkbox == nullptr)
            continue;
        CEGUI::ToggleButton* checkbox = Checkbox(row.checkbox);
        // A changed tick runs the mute handler, which also enables or disables the slider to
        // match.
        checkbox->setSelected(myBackup.checked[row.checkbox]);
        (audio->*row.setMute)(!checkbox->isSelected());
    }
    Checkbox("soundmuteonlostfocus")->setSelected(myBackup.checked["soundmuteonlostfocus"]);
    // Selecting a radio switches off the others of its group. For resolution and mode a change
    // also runs UpdateRestart, so the button's text follows the restored choice.
    for (CEGUI::RadioButton* radio : {myBackup.resolution, myBackup.mode, myBackup.speed})
        if (radio != nullptr)
            radio->setSelected(true);
    Checkbox("autoclickmode")->setSelected(myBackup.checked["autoclickmode"]);
}

void RenaiWidgetSettings::SaveSetting()
{
    RenaiConfig* config = Config();
    // Width and height are written as a pair from the same row. If no radio of the group is
    // selected, the stored size stays.
    for (const Choice& choice : theResolutions)
    {
        if (Radio(choice.radio)->isSelected())
        {
            config->SetInt("ScreenWidth", choice.value);
            config->SetInt("ScreenHeight", choice.height);
        }
    }
    for (const Choice& choice : theModes)
        if (Radio(choice.radio)->isSelected())
            config->SetBool("FullScreen", choice.value != 0);
    // The audio manager has followed the controls all along, so it stores its own current values
    // and nothing is read from the sliders here.
    Audio()->SaveSettings();
    for (const Choice& choice : theSpeeds)
        if (Radio(choice.radio)->isSelected())
            config->SetInt("TextBoxScrollSpeed", choice.value);
    config->SetBool("TextBoxScrollAuto", Checkbox("autoclickmode")->isSelected());
}

// ---------------------------------------------------------------------------------------------
// Handlers

bool RenaiWidgetSettings::HandleShown(const CEGUI::EventArgs&)
{
    // Load before backup: the snapshot is read from the controls this call fills.
    LoadSetting();
    BackupSetting();
    // The panel takes the keys from whatever had them (HandleActivated notes it), to give them
    // back when it closes.
    myFrame.SetKeyWindow(nullptr);
    // The stop used in the last opening is forgotten, so that the keys start afresh and not where
    // they stood before.
    myKeysHad = nullptr;
    myHighlight->setVisible(false);
    // The window is visible by now, and HandleActivated ignores activations of a visible panel.
    // The flag lets this one through, as activate raises the event before it returns.
    myTakingKeys = true;
    myWindow->activate();
    myTakingKeys = false;
    return true;
}

// Saves in both cases; only what follows differs. When a restart is due the panel is not hidden,
// because the client quits and runs again with the stored values.
bool RenaiWidgetSettings::HandleSaveSetting(const CEGUI::EventArgs&)
{
    SaveSetting();
    if (myRestartEnabled)
    {
        // The client rebuilds everything with the new display; the panel goes with it.
        Audio()->LoadSettings();
        RenaiClient* client = RenaiClient::GetSingleton();
        // Noted before Quit, so that the request to run again is in place when the client shuts
        // down.
        client->SetShouldRunAgain();
        client->Quit();
    }
    else
        Hide();
    return true;
}

// Returns to the values the panel opened with, not to factory defaults, and leaves it open. The
// snapshot is kept, so it can be restored again.
bool RenaiWidgetSettings::HandleRestoreSetting(const CEGUI::EventArgs&)
{
    ResetSetting();
    return true;
}

// The values go back before the panel closes, so sound changes the user only tried out do not stay
// in the audio manager. Escape comes through here too.
bool RenaiWidgetSettings::HandleCancelSetting(const CEGUI::EventArgs&)
{
    ResetSetting();
    Hide();
    return true;
}

// Decides anew from the radios and the stored display, without regard to the text shown before.
// With 1024 stored, choosing 800x600 turns Save into Restart, and choosing 1024x768 again turns it
// back if the mode also matches.
bool RenaiWidgetSettings::UpdateRestart(const CEGUI::EventArgs&)
{
    DisableRestart();
    RenaiConfig* config = Config();
    const int width = config->GetInt("ScreenWidth");
    bool differs = false;
    for (const Choice& choice : theResolutions)
        if (Radio(choice.radio)->isSelected() && choice.value != width)
            differs = true;
    // The mode is checked both ways, for it differs when full screen is chosen over a stored
    // window and the reverse.
    const bool fullScreen = config->GetBool("FullScreen");
    if (Radio("fullscreen")->isSelected() && !fullScreen)
        differs = true;
    if (Radio("windowed")->isSelected() && fullScreen)
        differs = true;
    if (differs)
        EnableRestart();
    return true;
}

namespace {

// A volume slider or its checkbox changed: the category's volume and mute follow, and the
// slider works only while its checkbox is ticked.
void ApplyVolumeRow(const VolumeRow& row, CEGUI::Slider* slider, CEGUI::ToggleButton* checkbox,
                    bool volumeChanged)
{
    RenaiAudioManager* audio = Audio();
    if (volumeChanged)
        (audio->*row.setVolume)(Volume(slider));
    else
        (audio->*row.setMute)(!checkbox->isSelected());
    slider->setEnabled(checkbox->isSelected());
}

}  // namespace

// This handler and the two after it differ in the row they use; the true tells ApplyVolumeRow that
// the slider moved, so it sets the volume and leaves the mute alone.
bool RenaiWidgetSettings::HandleSoundSettingBGM(const CEGUI::EventArgs&)
{
    const VolumeRow& row = theVolumes[0];
    ApplyVolumeRow(row, Slider(row.slider), Checkbox(row.checkbox), true);
    return true;
}

bool RenaiWidgetSettings::HandleSoundSettingSFX(const CEGUI::EventArgs&)
{
    const VolumeRow& row = theVolumes[1];
    ApplyVolumeRow(row, Slider(row.slider), Checkbox(row.checkbox), true);
    return true;
}

bool RenaiWidgetSettings::HandleSoundSettingVoice(const CEGUI::EventArgs&)
{
    const VolumeRow& row = theVolumes[2];
    ApplyVolumeRow(row, Slider(row.slider), Checkbox(row.checkbox), true);
    return true;
}

// The master row has no checkbox, so it cannot go through ApplyVolumeRow, which reads one.
bool RenaiWidgetSettings::HandleSoundSettingMaster(const CEGUI::EventArgs&)
{
    Audio()->SetVolumeMaster(Volume(Slider("soundmaster")));
    return true;
}

// The three mute handlers pass false: the tick changed, so the mute is set, the volume stays and
// the slider is enabled or disabled.
bool RenaiWidgetSettings::HandleSoundSettingBGMMute(const CEGUI::EventArgs&)
{
    const VolumeRow& row = theVolumes[0];
    ApplyVolumeRow(row, Slider(row.slider), Checkbox(row.checkbox), false);
    return true;
}

bool RenaiWidgetSettings::HandleSoundSettingSFXMute(const CEGUI::EventArgs&)
{
    const VolumeRow& row = theVolumes[1];
    ApplyVolumeRow(row, Slider(row.slider), Checkbox(row.checkbox), false);
    return true;
}

bool RenaiWidgetSettings::HandleSoundSettingVoiceMute(const CEGUI::EventArgs&)
{
    const VolumeRow& row = theVolumes[2];
    ApplyVolumeRow(row, Slider(row.slider), Checkbox(row.checkbox), false);
    return true;
}

bool RenaiWidgetSettings::HandleSoundSettingMuteOnLostFocus(const CEGUI::EventArgs&)
{
    Audio()->SetMuteOnLostFocus(Checkbox("soundmuteonlostfocus")->isSelected());
    return true;
}

// Silent while effects are switched off; the keys can fire the release event as well as the mouse.
bool RenaiWidgetSettings::PlaySFXSample(const CEGUI::EventArgs&)
{
    if (Checkbox("soundsfxcheckbox")->isSelected())
        Audio()->PlayUISample(theSfxSample);
    return true;
}

bool RenaiWidgetSettings::PlayVoiceSample(const CEGUI::EventArgs&)
{
    if (!Checkbox("soundvoicecheckbox")->isSelected())
        return true;
    auto sample = myVoiceSamples.begin();
    // The remainder picks how many entries to step on from the first: with the 11 voices, a draw
    // of 25 gives 25 % 11 = 3, the fourth entry of the map.
    std::advance(sample, RenaiRandom() % static_cast<int>(myVoiceSamples.size()));
    if (!sample->second)
    {
        // Only a voice the cache could load is played: the audio manager needs the object.
        if (DfLodLoad(sample->first.c_str()) != 0)
        {
            RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING, "Could not load the voice %s.",
                                               sample->first.c_str());
            return true;
        }
        // Marked only after the load succeeded. A failed voice stays unmarked, so it is tried
        // again at its next draw and is not freed.
        sample->second = true;
    }
    Audio()->PlayVoiceSample(sample->first.c_str());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Keys

bool RenaiWidgetSettings::IsClosing() const
{
    // Without a mover manager no fade can be running, so the panel counts as not closing.
    const RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    return movers != nullptr && movers->IsHidingWindow(myWindow);
}

// Climbs from a window to the nearest one that is a stop, so a radio button gives the label of its
// group. The search ends below the panel's window; null means the window lies in no stop.
CEGUI::Window* RenaiWidgetSettings::StopOf(CEGUI::Window* window) const
{
    for (; window != nullptr && window != myWindow; window = window->getParent())
        if (std::find(myStops.begin(), myStops.end(), window) != myStops.end())
            return window;
    return nullptr;
}

// Where the keys go on from, in order of preference: the stop lit now, the stop lit last if it can
// still be used, then the stop around the active child. Null lets Walk begin at an end of the
// list.
CEGUI::Window* RenaiWidgetSettings::CurrentStop() const
{
    if (CEGUI::Window* lit = myFrame.GetKeyWindow())
        return lit;
    if (myKeysHad != nullptr && myKeysHad->isEffectiveVisible() &&
        !myKeysHad->isEffectiveDisabled())
        return myKeysHad;
    return StopOf(myWindow->getActiveChild());
}

// Gives the next usable stop in the direction of step, which is 1 or -1, going round at the ends.
// The last try is from itself, so a lone usable stop is returned again; null means none can be
// used.
CEGUI::Window* RenaiWidgetSettings::Walk(CEGUI::Window* from, int step) const
{
    const int count = static_cast<int>(myStops.size());
    const auto found = std::find(myStops.begin(), myStops.end(), from);
    const int at = found == myStops.end() ? -1 : static_cast<int>(found - myStops.begin());
    // From none, forward starts at the first stop and back at the last; a disabled slider (its
    // sound is off) is passed over.
    for (int i = 1; i <= count; ++i)
    {
        // The added count keeps the index from going negative. With 15 stops, back from 0 gives
        // (-1 % 15 + 15) % 15 = 14, and forward from 14 gives 0. From none, the first try is 0
        // going forward or 14 going back.
        const int index =
            at < 0 ? (step > 0 ? i - 1 : count - i) : ((at + step * i) % count + count) % count;
        CEGUI::Window* stop = myStops[static_cast<size_t>(index)];
        if (stop->isEffectiveVisible() && !stop->isEffectiveDisabled())
            return stop;
    }
    return nullptr;
}

// Changes an option by its kind: a slider moves a step, a checkbox flips, and a group label passes
// its selection on. The arrows come with wrap off and stop at the ends; Press wraps, so that one
// key can reach each choice.
void RenaiWidgetSettings::Change(CEGUI::Window* option, int step, bool wrap)
{
    if (option->isEffectiveDisabled())
        return;
    if (auto* slider = dynamic_cast<CEGUI::Slider*>(option))
    {
        stepSlider(slider, step);
        // As the mouse releasing the slider: the sound or a voice plays at the new volume.
        fireMouseEvent(slider, CEGUI::Window::EventMouseButtonUp);
        return;
    }
    if (auto* checkbox = dynamic_cast<CEGUI::ToggleButton*>(option))
    {
        // A checkbox has two states, so Left and Right both flip it and step plays no part.
        checkbox->setSelected(!checkbox->isSelected());
        return;
    }
    std::vector<CEGUI::RadioButton*> radios;
    int selected = -1;
    for (size_t i = 0; i < option->getChildCount(); ++i)
    {
        if (auto* radio = dynamic_cast<CEGUI::RadioButton*>(option->getChildAtIdx(i)))
        {
            // Taken before the radio is added, so the size is its index among the radios alone;
            // other children of the label do not count.
            if (radio->isSelected())
                selected = static_cast<int>(radios.size());
            radios.push_back(radio);
        }
    }
    if (radios.empty())
        return;
    const int count = static_cast<int>(radios.size());
    // With three radios and the last selected, a step of 1 gives 3: wrapped it becomes 0, clamped
    // it stays 2 and nothing changes. With none selected the first is taken, whatever the step.
    int next = selected + step;
    if (selected < 0)
        next = 0;
    else if (wrap)
        next = (next % count + count) % count;
    else
        next = std::clamp(next, 0, count - 1);
    radios[static_cast<size_t>(next)]->setSelected(true);
}

void RenaiWidgetSettings::Press(CEGUI::Window* stop)
{
    if (dynamic_cast<CEGUI::PushButton*>(stop) != nullptr)
    {
        if (stop->isEffectiveDisabled())
            return;
        // The buttons answer the mouse's click.
        myClosingByKeys = true;
        // The event runs the button's handler before it returns, so a Hide called from there still
        // finds the flag set.
        fireMouseEvent(stop, CEGUI::Window::EventMouseClick);
        // Hide has cleared it already if it ran. Restore does not close the panel, and a flag left
        // set would make a later closing by mouse hand the keys back.
        myClosingByKeys = false;
    }
    else if (dynamic_cast<CEGUI::Slider*>(stop) == nullptr)
    {
        Change(stop, 1, true);
    }
}

// Shows or removes the mark of the keys on a stop. A single tint serves all the stops, so the old
// stop has to be put out before the new one is lit; the other way round would hide the new mark.
void RenaiWidgetSettings::Light(CEGUI::Window* stop, bool on)
{
    if (stop == nullptr)
        return;
    if (dynamic_cast<RenaiPushButton*>(stop) != nullptr)
        setButtonHover(stop, on);
    if (!on)
    {
        myHighlight->setVisible(false);
        return;
    }
    // Kept when the light goes off, so that CurrentStop can continue from here after the pointer
    // has led for a while.
    myKeysHad = stop;
    highlightAround(myHighlight, stop);
}

bool RenaiWidgetSettings::HandleKey(const CEGUI::EventArgs& args)
{
    // While the panel shows it keeps every key from the windows under it.
    if (IsClosing())
        return true;
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    const unsigned scan =
        isBackTab(key.scancode) ? RENAI_KEY_UP : static_cast<unsigned>(key.scancode);
    // The remaining keys are swallowed without effect, and they leave the pointer's hover as it
    // is.
    const bool acts = isNavigationKey(scan) || scan == RENAI_KEY_TAB;
    // The pointer led: its hover goes with the keys' first move, one thing lit at a time.
    if (acts && myFrame.GetKeyWindow() == nullptr)
        dropPointerHover(myWindow);
    CEGUI::Window* current = CurrentStop();
    // On an option, Left and Right change its value here and do not reach the focus order. On a
    // button, or with no current stop, they go on to myFrame below.
    if ((scan == RENAI_KEY_LEFT || scan == RENAI_KEY_RIGHT) && current != nullptr &&
        dynamic_cast<CEGUI::PushButton*>(current) == nullptr)
    {
        Change(current, scan == RENAI_KEY_RIGHT ? 1 : -1, false);
        // CurrentStop returns the lit stop whenever there is one, so a difference means that
        // nothing was lit yet. The option is then marked, for the user to see what the key
        // changed.
        if (current != myFrame.GetKeyWindow())
        {
            Light(current, true);
            myFrame.SetKeyWindow(current);
        }
        showMouseCursor(false);
        return true;
    }
    // Escape closes the panel on its release; other keys change nothing here.
    if (acts)
        myFrame.HandleKey(scan, current);
    return true;
}

// Escape is answered once: while the panel fades out, a further release is swallowed without a
// second Cancel.
bool RenaiWidgetSettings::HandleKeyUp(const CEGUI::EventArgs& args)
{
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    if (key.scancode == CEGUI::Key::Escape && !IsClosing())
    {
        // As the panel's own Cancel.
        myClosingByKeys = true;
        // The flag around this call tells Hide that the keys closed the panel, so the opener gets
        // them back.
        HandleCancelSetting(args);
        myClosingByKeys = false;
    }
    return true;
}

bool RenaiWidgetSettings::HandleActivated(const CEGUI::EventArgs& args)
{
    // Only as the panel opens: brought to the front by its opener before it shows, or taking
    // the keys as it shows. Once shown it takes the activation back from whatever took it
    // meanwhile (a menu item the pointer crossed beside it), which is no opener.
    if (myWindow->isVisible() && !myTakingKeys)
        return false;
    // The window that had the keys is still active now, with what it held: the window a frame's
    // keys lit there, else the one the toolkit holds active (which may be a stale one).
    CEGUI::Window* other = static_cast<const CEGUI::ActivationEventArgs&>(args).otherWindow;
    // The more exact answer wins: the window lit by a frame's keys, then the deepest active child,
    // then the window itself. If nothing was active before, the opener is null and Hide hands the
    // keys to no one.
    CEGUI::Window* keys = RenaiWidgetFrame::KeyWindowWithin(other);
    CEGUI::Window* deepest = other != nullptr ? other->getActiveChild() : nullptr;
    myOpener = keys != nullptr ? keys : deepest != nullptr ? deepest : other;
    return false;
}

// Passes a key to the panel from outside, with the event's name telling press from release. False
// means the panel is absent, hidden or closing and did not get the key; true means it was sent,
// whatever the key did.
bool RenaiWidgetSettings::PassKey(CEGUI::Window* settings, const CEGUI::String& event,
                                  unsigned scanCode)
{
    const RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    if (settings == nullptr || !settings->isEffectiveVisible() ||
        (movers != nullptr && movers->IsHidingWindow(settings)))
        return false;
    // The key handlers of the panel read nothing but the scan code, so the character and the
    // modifier keys can stay zero.
    CEGUI::KeyEventArgs key(settings);
    key.scancode = static_cast<CEGUI::Key::Scan>(scanCode);
    key.codepoint = 0;
    key.sysKeys = 0;
    settings->fireEvent(event, key, CEGUI::Window::EventNamespace);
    return true;
}
