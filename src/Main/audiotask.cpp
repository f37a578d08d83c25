/*
 * Implements the tasks the manager ticks, from start to finish. Stream tasks allocate and start
 * their audio in the constructor, report their end through myDone, and stop and free the audio in
 * the destructor. Setting myDone does not destroy a task; whoever holds the list checks IsDone and
 * removes it. Busy holds make the script wait for a fading loop or a held one-shot.
 */
#include "Main/audiotask.h"

#include "Utilities/assertion.h"

#include <cstdio>

RenaiAudioTask::RenaiAudioTask(int type, const char* resourceName) : myType(type), myDone(false)
{
    RENAI_ASSERT(resourceName);
    // Names longer than 79 characters are cut to fit and still terminated.
    std::snprintf(myResource, sizeof(myResource), "%s", resourceName);
}

RenaiAudioTask::~RenaiAudioTask() = default;

int RenaiAudioTask::GetType()
{
    return myType;
}

bool RenaiAudioTask::IsDone()
{
    return myDone;
}

void RenaiAudioTask::Stop(bool)
{
    myDone = true;
}

const char* RenaiAudioTask::GetResource()
{
    return myResource;
}

RenaiAudioTaskLoop::RenaiAudioTaskLoop(int type, const char* resourceName, unsigned char volume)
    : RenaiAudioTask(type, resourceName),
      myAudio(DfAudioAlloc(resourceName)),
      myFading(false),
      myVolume(volume),
      myFadeCounter(0)
{
    RENAI_ASSERT(myAudio);
    DfAudioStart(myAudio, volume);
}

RenaiAudioTaskLoop::~RenaiAudioTaskLoop()
{
    DfAudioStop(myAudio);
    DfAudioFree(myAudio);
}

void RenaiAudioTaskLoop::Tick()
{
    if (myDone)
        return;
    const int result = DfAudioAdvance(myAudio, 1);
    // A result of -2 rewinds the stream, which makes it loop; -1 finishes the task, and the hold
    // is released so a script waiting for the fade goes on.
    if (result == -2)
        DfAudioReset(myAudio);
    else if (result == -1)
    {
        myDone = true;
        myFadeHold.Release();
        return;
    }
    if (!myFading)
        return;
    // Scales from the base volume each time, so rounding does not add up: from 150 the first fade
    // tick sets 150 * 74 / 75 = 148. The 75th sets 0, and the tick after it stops the stream.
    if (myFadeCounter > 0)
    {
        --myFadeCounter;
        DfAudioSetVolume(myAudio, static_cast<int>(static_cast<float>(myVolume) *
                                                   static_cast<float>(myFadeCounter) /
                                                   static_cast<float>(theFadeTicks)));
        return;
    }
    DfAudioStop(myAudio);
    myDone = true;
    myFadeHold.Release();
}

// During a fade this changes the base volume, and the next Tick scales from it again.
void RenaiAudioTaskLoop::SetVolume(unsigned char volume)
{
    myVolume = volume;
    DfAudioSetVolume(myAudio, volume);
}

void RenaiAudioTaskLoop::Stop(bool immediate)
{
    if (immediate)
    {
        myVolume = 0;
        DfAudioStop(myAudio);
        myDone = true;
        myFadeHold.Release();
        return;
    }
    // A second Stop must not restart a running fade or take a hold for a finished loop.
    if (myFading || myDone)
        return;
    myFading = true;
    myFadeCounter = theFadeTicks;
    myFadeHold.Hold();
}

RenaiAudioTaskOneShot::RenaiAudioTaskOneShot(int type, const char* resourceName,
                                             unsigned char volume, bool holdBusy)
    : RenaiAudioTask(type, resourceName), myAudio(DfAudioAlloc(resourceName)), myBusy(holdBusy)
{
    RENAI_ASSERT(myAudio);
    DfAudioStart(myAudio, volume);
}

RenaiAudioTaskOneShot::~RenaiAudioTaskOneShot()
{
    myBusy.Release();
    DfAudioStop(myAudio);
    DfAudioFree(myAudio);
}

void RenaiAudioTaskOneShot::Tick()
{
    // Without sound the stream never ends, and a script waiting for it would wait for ever.
    if (DfIsAudioDisabled() || DfAudioAdvance(myAudio, 0) != 0)
        myDone = true;
}

void RenaiAudioTaskOneShot::SetVolume(unsigned char volume)
{
    DfAudioSetVolume(myAudio, volume);
}

// The task is done as soon as it is built: the sample plays on without it, so the next manager
// tick may drop it.
RenaiAudioTaskOneShotWav::RenaiAudioTaskOneShotWav(int type, const char* resourceName,
                                                   unsigned char volume)
    : RenaiAudioTask(type, resourceName), mySample(DfFindSample(resourceName))
{
    RENAI_ASSERT(mySample);
    DfSamplePlay(mySample, volume);
    myDone = true;
}

void RenaiAudioTaskOneShotWav::Tick()
{}

void RenaiAudioTaskOneShotWav::SetVolume(unsigned char volume)
{
    DfSampleSetVolume(mySample, volume);
}

// Silences the outside object through the derived class's SetVolume, with no fade in either case.
void RenaiAudioTaskDummy::Stop(bool)
{
    SetVolume(0);
    myDone = true;
}
