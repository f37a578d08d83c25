/*
 * Keeps one list of tasks for everything that sounds and pushes volumes into it. A play or start
 * call computes an effective volume from the category volume, the mutes and the master, builds a
 * task with it and appends it. Setters store a value and then send the recomputed volume to the
 * listed tasks of that category. Tick advances the tasks and drops the finished ones, while the
 * stop and kill calls end them early. Engine commands and widget events are thin callers of these
 * same methods.
 */
#include "Main/audiomanager.h"

#include "Main/config.h"
#include "Main/logger.h"
#include "Utilities/assertion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// On the 0-255 scale: from 255, ten steps down reach 5 and the eleventh reaches 0.
constexpr int theVolumeStep = 25;

// Single precision and truncated, as the volumes have always been computed.
unsigned char Scaled(unsigned char volume, unsigned char master)
{
    // The fraction is cut off, not rounded: volume 200 at master 128 gives about 100.39, so 100.
    // At master 255 the volume comes through unchanged.
    return static_cast<unsigned char>(static_cast<float>(volume) *
                                      (static_cast<float>(master) / 255.0f));
}
}  // namespace

RenaiAudioManager::RenaiAudioManager()
{
    RegisterDestructor(10);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiAudioManager initialized.");
    myEventObserver.Register(this);
    myAudioObserver.Register(this);
    LoadSettings();
    ApplyAllVolumes();
}

// Deregisters the observers first, so no engine command can add a task while the list is emptied.
// The tasks are not stopped here; the destructors of the owned stream tasks stop their streams,
// and dummies are only taken off the list.
RenaiAudioManager::~RenaiAudioManager()
{
    myEventObserver.Deregister();
    myAudioObserver.Deregister();
    while (!myTasks.empty())
        Discard(myTasks.size() - 1);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiAudioManager deinitialized.");
}

// The global mute silences every type, even one without a mute of its own.
bool RenaiAudioManager::IsSilenced(int type) const
{
    switch (type)
    {
    case RenaiAudioTask::TYPE_BGM:
        return myMuted || myVolumeBGMMute;
    case RenaiAudioTask::TYPE_SFX:
        return myMuted || myVolumeSFXMute;
    case RenaiAudioTask::TYPE_VOICE:
        return myMuted || myVolumeVoiceMute;
    default:
        return myMuted;
    }
}

// Muting replaces the volume with 0 before scaling and leaves the stored volumes alone, so
// unmuting needs no saved copy.
unsigned char RenaiAudioManager::Effective(int type, unsigned char volume) const
{
    return Scaled(IsSilenced(type) ? 0 : volume, myVolumeMaster);
}

unsigned char RenaiAudioManager::GetEffectiveVolume(int type) const
{
    switch (type)
    {
    case RenaiAudioTask::TYPE_BGM:
        return Effective(type, myVolumeBGM);
    case RenaiAudioTask::TYPE_SFX:
        return Effective(type, myVolumeSFX);
    case RenaiAudioTask::TYPE_VOICE:
        return Effective(type, myVolumeVoice);
    default:
        return 0;
    }
}

// Stores nothing: it only updates tasks already listed. A setter must therefore also write its
// member, or tasks started later would still use the old volume.
void RenaiAudioManager::SetVolume(int type, unsigned char volume)
{
    const unsigned char effective = Effective(type, volume);
    for (RenaiAudioTask* task : myTasks)
    {
        if (task->GetType() == type)
            task->SetVolume(effective);
    }
}

// The category setters store the raw volume even while muted; the tasks then receive 0, and the
// new value is heard once the mute is lifted.
void RenaiAudioManager::SetVolumeBGM(unsigned char volume)
{
    myVolumeBGM = volume;
    SetVolume(RenaiAudioTask::TYPE_BGM, volume);
}

void RenaiAudioManager::SetVolumeSFX(unsigned char volume)
{
    myVolumeSFX = volume;
    SetVolume(RenaiAudioTask::TYPE_SFX, volume);
}

void RenaiAudioManager::SetVolumeVoice(unsigned char volume)
{
    myVolumeVoice = volume;
    SetVolume(RenaiAudioTask::TYPE_VOICE, volume);
}

// The flag has to change before SetVolume runs, because Effective reads it. The stored volume is
// passed in again only to have it recomputed.
void RenaiAudioManager::SetVolumeBGMMute(bool mute)
{
    myVolumeBGMMute = mute;
    SetVolume(RenaiAudioTask::TYPE_BGM, myVolumeBGM);
}

void RenaiAudioManager::SetVolumeSFXMute(bool mute)
{
    myVolumeSFXMute = mute;
    SetVolume(RenaiAudioTask::TYPE_SFX, myVolumeSFX);
}

void RenaiAudioManager::SetVolumeVoiceMute(bool mute)
{
    myVolumeVoiceMute = mute;
    SetVolume(RenaiAudioTask::TYPE_VOICE, myVolumeVoice);
}

// Needed after any change that affects all categories at once, such as the master volume or the
// global mute.
void RenaiAudioManager::ApplyAllVolumes()
{
    SetVolume(RenaiAudioTask::TYPE_BGM, myVolumeBGM);
    SetVolume(RenaiAudioTask::TYPE_SFX, myVolumeSFX);
    SetVolume(RenaiAudioTask::TYPE_VOICE, myVolumeVoice);
}

// A volume passed in while muted is dropped, not remembered for later. The tasks are refreshed
// either way, which is what Mute and Unmute rely on.
void RenaiAudioManager::SetVolumeMaster(unsigned char volume)
{
    if (!myMuted)
        myVolumeMaster = volume;
    ApplyAllVolumes();
}

void RenaiAudioManager::Mute()
{
    // Must be set before the call below: SetVolumeMaster then skips storing the 0, so the master
    // survives the mute, and the refresh silences the tasks.
    myMuted = true;
    SetVolumeMaster(0);
}

void RenaiAudioManager::Unmute()
{
    // Cleared first so that the refresh computes audible volumes. Storing the master over itself
    // changes nothing; the call is made for its refresh.
    myMuted = false;
    SetVolumeMaster(myVolumeMaster);
}

void RenaiAudioManager::ToggleMute()
{
    // A counter rather than a flag, so several blockers can overlap; toggling works again when
    // each Disable has been matched by an Enable.
    if (myToggleMuteBlocker != 0)
        return;
    if (myMuted)
        Unmute();
    else
        Mute();
}

void RenaiAudioManager::VolumeIncMaster()
{
    // Compared before adding so the result never exceeds 255 and wraps in the unsigned char: 240
    // goes to 255, 200 to 225. While muted the step has no effect on the stored master.
    SetVolumeMaster(myVolumeMaster > 255 - theVolumeStep ? 255 : myVolumeMaster + theVolumeStep);
}

void RenaiAudioManager::VolumeDecMaster()
{
    // The lower end is guarded the same way: 20 goes to 0 instead of below it.
    SetVolumeMaster(myVolumeMaster < theVolumeStep ? 0 : myVolumeMaster - theVolumeStep);
}

// The list owns the task from here on. The returned pointer is only borrowed and dangles once the
// task is discarded.
RenaiAudioTask* RenaiAudioManager::Append(RenaiAudioTask* task)
{
    myTasks.push_back(task);
    return task;
}

void RenaiAudioManager::PlayUISample(const char* name)
{
    PlaySampleWav(name, myVolumeSFX, RenaiAudioTask::TYPE_SFX);
}

// Callers pass the volume before muting and master; Effective is applied here, so passing an
// already scaled value would scale it twice.
void RenaiAudioManager::PlaySampleWav(const char* name, unsigned char volume, int type)
{
    Append(new RenaiAudioTaskOneShotWav(type, name, Effective(type, volume)));
}

void RenaiAudioManager::PlaySoundFxSample(const char* name)
{
    PlaySample(name, myVolumeSFX, RenaiAudioTask::TYPE_SFX);
}

void RenaiAudioManager::PlayVoiceSample(const char* name)
{
    PlaySample(name, myVolumeVoice, RenaiAudioTask::TYPE_VOICE);
}

// The last constructor argument makes only effects hold the script busy; a voice plays while the
// script goes on.
void RenaiAudioManager::PlaySample(const char* name, unsigned char volume, int type)
{
    RENAI_ASSERT(type == RenaiAudioTask::TYPE_SFX || type == RenaiAudioTask::TYPE_VOICE);
    Append(new RenaiAudioTaskOneShot(type, name, Effective(type, volume),
                                     type == RenaiAudioTask::TYPE_SFX));
}

RenaiAudioTask* RenaiAudioManager::StartAudioLoop(const char* name, unsigned char volume, int type)
{
    return Append(new RenaiAudioTaskLoop(type, name, Effective(type, volume)));
}

RenaiAudioTask* RenaiAudioManager::StartSoundLoop(const char* name)
{
    return StartAudioLoop(name, myVolumeBGM, RenaiAudioTask::TYPE_BGM);
}

RenaiAudioTask* RenaiAudioManager::StartMusicLoop(const char* name)
{
    return StartMusicLoop(name, myVolumeBGM);
}

RenaiAudioTask* RenaiAudioManager::StartMusicLoop(const char* name, unsigned char volume)
{
    RENAI_ASSERT(name);
    // Asking for the music already playing returns its task without a restart, and the volume
    // argument is then not applied.
    if (std::strcmp(name, myCurrentMusic) == 0)
        return FindAudioTaskByResource(name);
    // Must come before the new loop is appended, since it stops every task in the list, and before
    // the name is recorded, since it clears myCurrentMusic.
    StopAudioLoop();
    RenaiAudioTask* task = StartAudioLoop(name, volume, RenaiAudioTask::TYPE_BGM);
    std::snprintf(myCurrentMusic, sizeof(myCurrentMusic), "%s", name);
    return task;
}

// Later tasks move down one place, so a caller looping by index must go backwards or stay at the
// same index. The dynamic_cast spares dummies, which their owners delete.
void RenaiAudioManager::Discard(size_t index)
{
    RenaiAudioTask* task = myTasks[index];
    myTasks.erase(myTasks.begin() + static_cast<std::ptrdiff_t>(index));
    if (dynamic_cast<RenaiAudioTaskDummy*>(task) == nullptr)
        delete task;
}

void RenaiAudioManager::StopAudioLoop()
{
    for (RenaiAudioTask* task : myTasks)
        task->Stop(false);
    // Loops that are now fading are not done yet; they stay listed so that Tick can carry the fade
    // to its end. Going backwards keeps the remaining indices valid while tasks are erased.
    for (size_t i = myTasks.size(); i-- > 0;)
    {
        if (myTasks[i]->IsDone())
            Discard(i);
    }
    // Forgets the name so that asking for the same music again starts it anew instead of looking
    // for the stopped task.
    myCurrentMusic[0] = '\0';
}

// Ends every task, not just loops, without a fade. Stop comes before Discard because a dummy is
// not deleted and would otherwise go on sounding.
void RenaiAudioManager::KillAudioLoop()
{
    for (RenaiAudioTask* task : myTasks)
        task->Stop(true);
    while (!myTasks.empty())
        Discard(myTasks.size() - 1);
    myCurrentMusic[0] = '\0';
}

void RenaiAudioManager::KillAudioType(int type)
{
    for (size_t i = myTasks.size(); i-- > 0;)
    {
        if (myTasks[i]->GetType() != type)
            continue;
        myTasks[i]->Stop(false);
        Discard(i);
    }
}

void RenaiAudioManager::KillVoiceSample()
{
    KillAudioType(RenaiAudioTask::TYPE_VOICE);
}

// Tells whether a voice task is listed, so a voice that has ended still counts until Tick drops
// it.
bool RenaiAudioManager::IsVoiceSamplePlaying() const
{
    for (RenaiAudioTask* task : myTasks)
    {
        if (task->GetType() == RenaiAudioTask::TYPE_VOICE)
            return true;
    }
    return false;
}

// Returns the first match in start order, so the oldest task wins when several play the same
// resource. The result is null when none does.
RenaiAudioTask* RenaiAudioManager::FindAudioTaskByResource(const char* name) const
{
    for (RenaiAudioTask* task : myTasks)
    {
        if (std::strcmp(task->GetResource(), name) == 0)
            return task;
    }
    return nullptr;
}

void RenaiAudioManager::AddDummy(RenaiAudioTaskDummy* task)
{
    myTasks.push_back(task);
}

// Takes the dummy off the list without deleting it. Finding nothing is normal, since a stopped
// dummy may already have been dropped by Tick or a stop call.
void RenaiAudioManager::RemoveDummy(RenaiAudioTaskDummy* task)
{
    for (size_t i = 0; i < myTasks.size(); ++i)
    {
        if (myTasks[i] == task)
        {
            myTasks.erase(myTasks.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void RenaiAudioManager::Tick()
{
    for (size_t i = 0; i < myTasks.size();)
    {
        RenaiAudioTask* task = myTasks[i];
        task->Tick();
        // After a Discard the next task sits at the same index, so i only advances when the task
        // stays.
        if (task->IsDone())
            Discard(i);
        else
            ++i;
    }
}

// Warns once per bad value: 300 is used as 255 and logged, a reload with 300 stays quiet, and a
// change to 400 is logged again. A value in range erases the entry, so a later 300 would be logged
// anew.
unsigned char RenaiAudioManager::StoredVolume(const char* key)
{
    const int stored = RenaiConfig::GetSingleton()->GetInt(key);
    const int volume = std::clamp(stored, 0, 255);
    if (volume == stored)
        myVolumesNamed.erase(key);
    else if (const auto [named, fresh] = myVolumesNamed.try_emplace(key, stored);
             fresh || named->second != stored)
    {
        named->second = stored;
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING,
                                           "Setting %s = %d is outside 0-255; %d is used.", key,
                                           stored, volume);
    }
    return static_cast<unsigned char>(volume);
}

// Only fills the members; tasks already playing keep their volume until ApplyAllVolumes or a
// setter runs. The global mute is not a setting and is left as it is.
void RenaiAudioManager::LoadSettings()
{
    RenaiConfig* config = RenaiConfig::GetSingleton();
    myVolumeMaster = StoredVolume("AudioMasterVolume");
    myVolumeBGM = StoredVolume("AudioBgMusicVolume");
    myVolumeBGMMute = config->GetBool("AudioBgMusicMuted");
    myVolumeSFX = StoredVolume("AudioSoundFXVolume");
    myVolumeSFXMute = config->GetBool("AudioSoundFXMuted");
    myVolumeVoice = StoredVolume("AudioVoiceVolume");
    myVolumeVoiceMute = config->GetBool("AudioVoiceMuted");
    myMuteOnLostFocus = config->GetBool("MuteOnLostFocus");
}

// Saving while globally muted still writes the real master volume, because Mute never overwrites
// it.
void RenaiAudioManager::SaveSettings()
{
    RenaiConfig* config = RenaiConfig::GetSingleton();
    config->SetInt("AudioMasterVolume", myVolumeMaster);
    config->SetInt("AudioBgMusicVolume", myVolumeBGM);
    config->SetBool("AudioBgMusicMuted", myVolumeBGMMute);
    config->SetInt("AudioSoundFXVolume", myVolumeSFX);
    config->SetBool("AudioSoundFXMuted", myVolumeSFXMute);
    config->SetInt("AudioVoiceVolume", myVolumeVoice);
    config->SetBool("AudioVoiceMuted", myVolumeVoiceMute);
    config->SetBool("MuteOnLostFocus", myMuteOnLostFocus);
}

void RenaiAudioManager::EventBegin(uint32_t)
{}

// Music and sound loops in the BGM category are left playing across the end of an event.
void RenaiAudioManager::EventPreCleanup(uint32_t)
{
    KillAudioType(RenaiAudioTask::TYPE_SFX);
    KillAudioType(RenaiAudioTask::TYPE_VOICE);
}

void RenaiAudioManager::EventEnd(uint32_t)
{}
void RenaiAudioManager::CmdScheduleEvent(uint32_t, EgDate)
{}
void RenaiAudioManager::CmdUnscheduleEvent(uint32_t)
{}
void RenaiAudioManager::CmdSwitchEvent(SerdesCharacter*, uint32_t)
{}
void RenaiAudioManager::CmdReviveEvent(uint32_t)
{}
void RenaiAudioManager::CmdCancelEvent(uint32_t)
{}

void RenaiAudioManager::CmdPlaySound(const char* name, int)
{
    PlaySoundFxSample(name);
}

// Kind 1 replaces the current music; kind 0 adds a loop beside it that is not recorded as the
// current music.
void RenaiAudioManager::CmdPlaySoundLoop(const char* name, int kind)
{
    RENAI_ASSERT(kind == 0 || kind == 1);
    if (kind == 1)
        StartMusicLoop(name);
    else
        StartSoundLoop(name);
}

void RenaiAudioManager::CmdStopSoundLoop()
{
    StopAudioLoop();
}

// One row per interface sound.
#define RENAI_UI_SOUND(Handler, Sample)                      \
    bool RenaiAudioManager::Handler(const CEGUI::EventArgs&) \
    {                                                        \
        PlayUISample(Sample);                                \
        return false;                                        \
    }

// Each row defines one handler, which must also be declared in the class. They play at the effects
// volume and so follow its mute.
RENAI_UI_SOUND(HandleTitleButtonMouseOver, "UIAUDIO_TITLEBUTTONMOUSEOVER_WAV")
RENAI_UI_SOUND(HandleTitleButtonDown, "UIAUDIO_TITLEBUTTONDOWN_WAV")
RENAI_UI_SOUND(HandleTextChoiceDown, "UIAUDIO_TEXTCHOICEDOWN_WAV")
RENAI_UI_SOUND(HandleStatIncrementDown, "UIAUDIO_STATINCREMENTDOWN_WAV")
RENAI_UI_SOUND(HandleSliderButtonDown, "UIAUDIO_SLIDERBUTTONDOWN_WAV")
RENAI_UI_SOUND(HandleRedButtonDown, "UIAUDIO_REDBUTTONDOWN_WAV")
RENAI_UI_SOUND(HandleQuirkButtonDown, "UIAUDIO_QUIRKBUTTONDOWN_WAV")
RENAI_UI_SOUND(HandlePencilButtonDown, "UIAUDIO_PENCILBUTTONDOWN_WAV")
RENAI_UI_SOUND(HandleInfoButtonDown, "UIAUDIO_INFOBUTTONDOWN_WAV")
RENAI_UI_SOUND(HandleButtonMouseOver, "UIAUDIO_BUTTONMOUSEOVER_WAV")
RENAI_UI_SOUND(HandleButtonDown, "UIAUDIO_BUTTONDOWN_WAV")
RENAI_UI_SOUND(HandleActivityButtonDown, "UIAUDIO_ACTIVITYBUTTONDOWN_WAV")
RENAI_UI_SOUND(HandleActivityMouseOver, "UIAUDIO_ACTIVITYMOUSEOVER_WAV")

#undef RENAI_UI_SOUND
