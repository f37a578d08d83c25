// The settings panel: screen size and display mode, the four volumes with their mutes, mute in
// the background, the text speed and automatic clicking. Sound changes are heard at once while
// the panel is open; only Save writes anything. Restore and Cancel go back to the values shown
// when the panel opened (kept in the controls themselves: a slider's ID, a checkbox's user data,
// the chosen radio button in its label's user data). A changed screen size or display mode
// makes Save read "Restart", which writes and rebuilds the whole client.
//
// The keys work it as the mouse does: Tab and Up/Down walk its option groups, options and
// buttons (Shift-Tab back), Left/Right or Return change the lit option, Return presses the lit
// button and Escape cancels; a panel closed by the keys hands them back to the window that had
// them when it opened. A tint behind the lit control shows where the keys are.
//
// Owned by the game screen. Its window "settings" goes wherever an opener puts it; an opener
// that wants its own window back when the panel closes stores it in the panel window's user
// data. The window is this object's own and is destroyed with it. Main thread only.
#pragma once

#include "Main/widgetframe.h"

#include <CEGUI/String.h>

#include <map>
#include <string>
#include <vector>

namespace CEGUI {
class EventArgs;
class RadioButton;
class Slider;
class ToggleButton;
class Window;
}  // namespace CEGUI

class RenaiWidgetSettings
{
public:
    RenaiWidgetSettings();
    virtual ~RenaiWidgetSettings();
    RenaiWidgetSettings(const RenaiWidgetSettings&) = delete;
    RenaiWidgetSettings& operator=(const RenaiWidgetSettings&) = delete;

    CEGUI::Window* GetWindow() const { return myWindow; }
    // At once, opaque: openers usually fade the window in instead.
    void Show();
    // Fades out (and the opener's window back in); nothing while the panel is not shown.
    void Hide();
    bool IsVisible() const;

    void LoadSetting();
    void SaveSetting();
    void BackupSetting();
    void ResetSetting();
    void EnableRestart();
    void DisableRestart();
    bool IsRestartEnabled() const { return myRestartEnabled; }
    // Whether the panel holds a cache reference to that voice sample.
    bool IsVoiceSampleLoaded(const std::string& name) const;

    bool HandleShown(const CEGUI::EventArgs& args);
    bool HandleSaveSetting(const CEGUI::EventArgs& args);
    bool HandleRestoreSetting(const CEGUI::EventArgs& args);
    bool HandleCancelSetting(const CEGUI::EventArgs& args);
    bool UpdateRestart(const CEGUI::EventArgs& args);
    bool HandleSoundSettingBGM(const CEGUI::EventArgs& args);
    bool HandleSoundSettingSFX(const CEGUI::EventArgs& args);
    bool HandleSoundSettingVoice(const CEGUI::EventArgs& args);
    bool HandleSoundSettingMaster(const CEGUI::EventArgs& args);
    bool HandleSoundSettingBGMMute(const CEGUI::EventArgs& args);
    bool HandleSoundSettingSFXMute(const CEGUI::EventArgs& args);
    bool HandleSoundSettingVoiceMute(const CEGUI::EventArgs& args);
    bool HandleSoundSettingMuteOnLostFocus(const CEGUI::EventArgs& args);
    bool PlaySFXSample(const CEGUI::EventArgs& args);
    bool PlayVoiceSample(const CEGUI::EventArgs& args);
    bool HandleKey(const CEGUI::EventArgs& args);
    bool HandleKeyUp(const CEGUI::EventArgs& args);
    bool HandleActivated(const CEGUI::EventArgs& args);
    // Hands a key (event: the key-down or key-up event) to the panel whose window is settings
    // while it is open and not closing, whichever window has the toolkit's keyboard focus; false
    // when the key stays the caller's. The panel's openers pass their keys on so.
    static bool PassKey(CEGUI::Window* settings, const CEGUI::String& event, unsigned scanCode);

    // The control the keys have lit (a radio group's label for a group), or null.
    CEGUI::Window* GetKeyWindow() const { return myFrame.GetKeyWindow(); }
    // The tint that marks the lit control.
    CEGUI::Window* GetKeyHighlight() const { return myHighlight; }

private:
    CEGUI::Window* Control(const char* name) const;
    CEGUI::Slider* Slider(const char* name) const;
    CEGUI::ToggleButton* Checkbox(const char* name) const;
    CEGUI::RadioButton* Radio(const char* name) const;
    void FreeVoiceSamples();
    bool IsClosing() const;
    // The stop of the key order holding window, or null.
    CEGUI::Window* StopOf(CEGUI::Window* window) const;
    // The lit stop; after the pointer led, the stop the keys lit last; else the one holding the
    // window with the toolkit's keyboard focus.
    CEGUI::Window* CurrentStop() const;
    CEGUI::Window* Walk(CEGUI::Window* from, int step) const;
    // Changes an option by one choice: a group's next or previous radio button (Return wraps
    // round), a checkbox ticked or not, a slider by its click step.
    void Change(CEGUI::Window* option, int step, bool wrap);
    void Press(CEGUI::Window* stop);
    void Light(CEGUI::Window* stop, bool on);

    CEGUI::Window* myWindow = nullptr;  // owned
    bool myRestartEnabled = false;
    std::map<std::string, bool> myVoiceSamples;  // name -> the panel holds a reference
    // The settings as BackupSetting found them; ResetSetting puts them back.
    struct Backup
    {
        unsigned volumes[4] = {};             // by volume row: BGM, SFX, voice, master
        std::map<std::string, bool> checked;  // by check box name
        CEGUI::RadioButton* resolution = nullptr;
        CEGUI::RadioButton* mode = nullptr;
        CEGUI::RadioButton* speed = nullptr;
    } myBackup;
    RenaiWidgetFrame myFrame;  // the keys; its subscriptions end before the window goes
    // Where the keys go, in order: the radio groups' labels, the checkboxes and sliders, the
    // three buttons.
    std::vector<CEGUI::Window*> myStops;
    CEGUI::Window* myHighlight = nullptr;  // a child of the panel's window
    // The stop the keys lit last since the panel showed: they go on from it after the pointer.
    CEGUI::Window* myKeysHad = nullptr;
    // The window that had the keys when the panel opened (not owned; may go meanwhile).
    CEGUI::Window* myOpener = nullptr;
    // The next Hide is the keys' own: it hands them back to the opener.
    bool myClosingByKeys = false;
    // The panel takes the activation as it opens: the window losing it is the opener.
    bool myTakingKeys = false;
};
