// What the client and the screens ask of the audio manager: mute and volume shortcuts, the focus
// rules, the user-interface sounds and the audio loop a screen switch stops. The audio manager
// installs its implementation with RenaiClient::SetAudio; until then every request does nothing.
#pragma once

class RenaiAudioHooks
{
public:
    virtual ~RenaiAudioHooks() = default;

    virtual void Tick() {}
    virtual void ToggleMute() {}
    virtual void Mute() {}
    virtual void Unmute() {}
    virtual bool IsMuted() { return false; }
    virtual bool GetMuteOnLostFocus() { return false; }
    virtual void VolumeDecMaster() {}
    virtual void VolumeIncMaster() {}
    virtual void SaveSettings() {}
    virtual void StopAudioLoop() {}
    virtual void HandleButtonMouseOver() {}
    virtual void HandleButtonDown() {}
};
