// The sounds the audio manager keeps in its task list: a looping stream that can fade out, a
// stream played once, a datafile sample played once, and a dummy through which an outside
// object (a movie) follows the volume of its category. The manager owns every task but dummies,
// which belong to whoever created them.
#pragma once

#include "Datafile/datafile.h"
#include "Datafile/stream.h"
#include "Main/busyhold.h"

class RenaiAudioTask
{
public:
    enum Type
    {
        TYPE_BGM = 0,
        TYPE_SFX = 1,
        TYPE_VOICE = 2,
    };

    static constexpr int theResourceSize = 80;

    RenaiAudioTask(int type, const char* resourceName);
    virtual ~RenaiAudioTask();
    RenaiAudioTask(const RenaiAudioTask&) = delete;
    RenaiAudioTask& operator=(const RenaiAudioTask&) = delete;

    virtual void Tick() = 0;
    virtual void SetVolume(unsigned char volume) = 0;
    virtual int GetType();
    virtual bool IsDone();
    // Ends the task; loops fade out unless immediate.
    virtual void Stop(bool immediate);
    virtual const char* GetResource();

protected:
    int myType;
    bool myDone;
    char myResource[theResourceSize];
};

// Music or a sound loop: the stream starts again at its end until stopped.
class RenaiAudioTaskLoop : public RenaiAudioTask
{
public:
    static constexpr int theFadeTicks = 75;

    RenaiAudioTaskLoop(int type, const char* resourceName, unsigned char volume);
    ~RenaiAudioTaskLoop() override;

    void Tick() override;
    void SetVolume(unsigned char volume) override;
    // Not immediate: fades out over 75 ticks and holds the script meanwhile.
    void Stop(bool immediate) override;

    bool IsFading() const { return myFading; }
    int GetStreamVolume() const { return DfAudioGetVolume(myAudio); }

private:
    DfAudio myAudio;  // owned
    bool myFading;
    unsigned char myVolume;  // the fade's base volume
    int myFadeCounter;
    RenaiBusyHold myFadeHold;
};

// A stream played once; a script's sound effect holds the script until it ends.
class RenaiAudioTaskOneShot : public RenaiAudioTask
{
public:
    RenaiAudioTaskOneShot(int type, const char* resourceName, unsigned char volume, bool holdBusy);
    ~RenaiAudioTaskOneShot() override;

    void Tick() override;
    void SetVolume(unsigned char volume) override;

private:
    DfAudio myAudio;  // owned
    RenaiBusyHold myBusy;
};

// A datafile sample: started at once and left to play by itself.
class RenaiAudioTaskOneShotWav : public RenaiAudioTask
{
public:
    RenaiAudioTaskOneShotWav(int type, const char* resourceName, unsigned char volume);

    void Tick() override;
    void SetVolume(unsigned char volume) override;

private:
    DfSample mySample;  // owned by the data-file layer
};

// An outside object in the task list. The manager never deletes one: stopping or killing it
// silences it and takes it off the list; its owner deletes it.
class RenaiAudioTaskDummy : public RenaiAudioTask
{
public:
    using RenaiAudioTask::RenaiAudioTask;

    void Stop(bool immediate) override;
};
