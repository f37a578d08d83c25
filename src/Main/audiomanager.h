// Everything that sounds goes through here: music, sound effects and voice as tasks ticked with
// the client, a master volume and a volume and mute per category, the global mute (the mute key
// and losing the focus), the interface sounds of the widgets' buttons, and the story engine's
// sound commands. A script's sound effect holds the script until it ends; an event's effects
// and voice end with the event.
#pragma once

#include "Engine/egobservers.h"
#include "Main/audiotask.h"
#include "Main/observerregistration.h"
#include "Main/singleton.h"

#include <map>
#include <string>
#include <vector>

namespace CEGUI {
class EventArgs;
}

class RenaiAudioManager final : public RenaiSingleton<RenaiAudioManager>,
                                public EgObserverEvent,
                                public EgObserverAudio
{
public:
    ~RenaiAudioManager();

    unsigned char GetVolumeMaster() const { return myVolumeMaster; }
    bool IsMuted() const { return myMuted; }
    unsigned char GetVolumeBGM() const { return myVolumeBGM; }
    bool GetVolumeBGMMute() const { return myVolumeBGMMute; }
    unsigned char GetVolumeSFX() const { return myVolumeSFX; }
    bool GetVolumeSFXMute() const { return myVolumeSFXMute; }
    unsigned char GetVolumeVoice() const { return myVolumeVoice; }
    bool GetVolumeVoiceMute() const { return myVolumeVoiceMute; }
    bool GetMuteOnLostFocus() const { return myMuteOnLostFocus; }
    // Stored; written by SaveSettings only.
    void SetMuteOnLostFocus(bool mute) { myMuteOnLostFocus = mute; }
    // Edit boxes holding the input capture block the mute key, so typing its letter types.
    void DisableToggleMute() { ++myToggleMuteBlocker; }
    void EnableToggleMute() { --myToggleMuteBlocker; }

    // What a task of the category plays at: 0 when muted, else the category volume scaled by
    // the master volume.
    unsigned char GetEffectiveVolume(int type) const;
    // Applies volume (before muting and the master) to every task of the category.
    void SetVolume(int type, unsigned char volume);
    void SetVolumeBGM(unsigned char volume);
    void SetVolumeSFX(unsigned char volume);
    void SetVolumeVoice(unsigned char volume);
    void SetVolumeBGMMute(bool mute);
    void SetVolumeSFXMute(bool mute);
    void SetVolumeVoiceMute(bool mute);
    // While muted, everything stays silent and the stored master is kept.
    void SetVolumeMaster(unsigned char volume);
    void Mute();
    void Unmute();
    void ToggleMute();
    void VolumeIncMaster();
    void VolumeDecMaster();

    void PlayUISample(const char* name);
    void PlaySampleWav(const char* name, unsigned char volume, int type);
    // Holds the script until the sound ends.
    void PlaySoundFxSample(const char* name);
    void PlayVoiceSample(const char* name);
    // Effects (type 1) hold the script, voice (type 2) does not; music is never a one-shot.
    void PlaySample(const char* name, unsigned char volume, int type);
    RenaiAudioTask* StartAudioLoop(const char* name, unsigned char volume, int type);
    // A loop in the music category that does not replace the current music.
    RenaiAudioTask* StartSoundLoop(const char* name);
    RenaiAudioTask* StartMusicLoop(const char* name);
    // The music already playing goes on; other music and sound loops fade out.
    RenaiAudioTask* StartMusicLoop(const char* name, unsigned char volume);

    // Loops fade out, everything else ends.
    void StopAudioLoop();
    void KillAudioLoop();
    // For effects and voice only: a loop stopped here would keep its fade's busy count.
    void KillAudioType(int type);
    void KillVoiceSample();
    bool IsVoiceSamplePlaying() const;
    RenaiAudioTask* FindAudioTaskByResource(const char* name) const;
    const char* GetCurrentMusic() const { return myCurrentMusic; }
    size_t GetTaskCount() const { return myTasks.size(); }

    // An outside task joins the list so that its category's volume reaches it; not owned.
    void AddDummy(RenaiAudioTaskDummy* task);
    void RemoveDummy(RenaiAudioTaskDummy* task);

    void Tick();

    void LoadSettings();
    void SaveSettings();

    void EventBegin(uint32_t eventId) override;
    void EventPreCleanup(uint32_t eventId) override;
    void EventEnd(uint32_t eventId) override;
    void CmdScheduleEvent(uint32_t eventId, EgDate date) override;
    void CmdUnscheduleEvent(uint32_t eventId) override;
    void CmdSwitchEvent(SerdesCharacter* character, uint32_t eventId) override;
    void CmdReviveEvent(uint32_t eventId) override;
    void CmdCancelEvent(uint32_t eventId) override;
    void CmdPlaySound(const char* name, int value) override;
    void CmdPlaySoundLoop(const char* name, int kind) override;
    void CmdStopSoundLoop() override;

    // Interface sounds for the widgets' events; they return false so the widget's own
    // handlers still see the event.
    bool HandleTitleButtonMouseOver(const CEGUI::EventArgs& args);
    bool HandleTitleButtonDown(const CEGUI::EventArgs& args);
    bool HandleTextChoiceDown(const CEGUI::EventArgs& args);
    bool HandleStatIncrementDown(const CEGUI::EventArgs& args);
    bool HandleSliderButtonDown(const CEGUI::EventArgs& args);
    bool HandleRedButtonDown(const CEGUI::EventArgs& args);
    bool HandleQuirkButtonDown(const CEGUI::EventArgs& args);
    bool HandlePencilButtonDown(const CEGUI::EventArgs& args);
    bool HandleInfoButtonDown(const CEGUI::EventArgs& args);
    bool HandleButtonMouseOver(const CEGUI::EventArgs& args);
    bool HandleButtonDown(const CEGUI::EventArgs& args);
    bool HandleActivityButtonDown(const CEGUI::EventArgs& args);
    bool HandleActivityMouseOver(const CEGUI::EventArgs& args);

private:
    friend class RenaiSingleton<RenaiAudioManager>;
    RenaiAudioManager();

    RenaiAudioTask* Append(RenaiAudioTask* task);
    bool IsSilenced(int type) const;
    unsigned char Effective(int type, unsigned char volume) const;
    // Takes the task at index out of the list; deletes it unless it is a dummy.
    void Discard(size_t index);
    void ApplyAllVolumes();
    // A volume from the settings, which may have been edited by hand: clamped to 0-255.
    unsigned char StoredVolume(const char* key);

    std::vector<RenaiAudioTask*> myTasks;  // owned, except dummies; in start order
    unsigned char myVolumeMaster = 255;
    unsigned char myVolumeBGM = 0;
    bool myVolumeBGMMute = false;
    unsigned char myVolumeSFX = 0;
    bool myVolumeSFXMute = false;
    unsigned char myVolumeVoice = 0;
    bool myVolumeVoiceMute = false;
    bool myMuted = false;
    int myToggleMuteBlocker = 0;
    bool myMuteOnLostFocus = false;
    char myCurrentMusic[RenaiAudioTask::theResourceSize] = {};
    // Each volume's out-of-range value already named, so a reload does not name it again.
    std::map<std::string, int> myVolumesNamed;

    RenaiObserverRegistration<EgObserverEvent> myEventObserver;
    RenaiObserverRegistration<EgObserverAudio> myAudioObserver;
};
