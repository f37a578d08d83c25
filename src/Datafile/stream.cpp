/*
 * Offers the streams as plain functions on handles, each handle being a pointer to an OggStream.
 * Open finds the bytes by name and builds the stream, and the other video calls forward to it.
 * Audio calls reuse the video ones, but while sound is disabled they return fixed values and leave
 * the handle alone. That test is made at each call, so its answer must not change between
 * DfAudioAlloc and DfAudioFree.
 */
#include "Datafile/stream.h"

#include "Datafile/dfinternal.h"
#include "Datafile/oggstream.h"
#include "Utilities/assertion.h"

#include <atomic>
#include <cstdint>

namespace {

std::atomic<const DfClock*> theStreamClock{nullptr};

// What DfAudioAlloc hands out while there is no sound.
DfAudio SilentAudio()
{
    // Not a real object: it is only non-null, so that it passes checks such as the assertion in
    // DfAudioSetRate.
    return reinterpret_cast<DfAudio>(static_cast<std::uintptr_t>(0xCAFEBABE));
}

DfVideo Open(const char* name, bool decodeAudio)
{
    std::size_t size = 0;
    DfRawData bytes = DfFindRawData(name, &size);
    const DfClock* clock = theStreamClock.load();
    // A stream is returned even when broken; the caller still has to free it, and advancing it
    // gives -1.
    auto* stream = new OggStream(bytes, size, decodeAudio, clock ? *clock : DfMonotonicClock());
    if (stream->IsBroken())
        DfLog(1, "The stream \"%s\" cannot be read.", name);
    return stream;
}

OggStream& Checked(DfVideo video)
{
    RENAI_ASSERT(video);
    return *video;
}

}  // namespace

// Null brings back the monotonic clock. Streams already open keep a reference to theirs, so a
// clock must outlive them.
void DfSetStreamClock(const DfClock* clock)
{
    theStreamClock.store(clock);
}

DfVideo DfVideoAlloc(const char* name)
{
    return Open(name, !DfIsAudioDisabled());
}

void DfVideoFree(DfVideo video)
{
    delete &Checked(video);
}

// Only sets the volume; play time starts with the first advance.
int DfVideoStart(DfVideo video, int volume)
{
    Checked(video).SetVolume(volume);
    return 0;
}

int DfVideoStop(DfVideo video)
{
    // Mutes without pausing: play time runs on.
    Checked(video).SetVolume(0);
    return 0;
}

int DfVideoAdvance(DfVideo video, int loop)
{
    return Checked(video).Advance(loop != 0);
}
int DfVideoIsFrameUpdated(DfVideo video)
{
    return Checked(video).IsFrameUpdated() ? 1 : 0;
}
DfBitmap DfVideoGetBitmap(DfVideo video)
{
    return reinterpret_cast<DfBitmap>(Checked(video).Frame());
}
int DfVideoGetWidth(DfVideo video)
{
    return Checked(video).Width();
}
int DfVideoGetHeight(DfVideo video)
{
    return Checked(video).Height();
}
double DfVideoGetLength(DfVideo video)
{
    return Checked(video).Length();
}

double DfVideoGetLength(const char* name)
{
    // Opened without sound, so no voice is taken; unreadable data gives 0.0.
    DfVideo video = Open(name, false);
    const double length = video->Length();
    delete video;
    return length;
}

int DfVideoGetVolume(DfVideo video)
{
    return Checked(video).Volume();
}
int DfVideoSetVolume(DfVideo video, int volume)
{
    return Checked(video).SetVolume(volume);
}
void DfVideoSetRate(DfVideo video, double rate)
{
    Checked(video).SetRate(rate);
}

DfAudio DfAudioAlloc(const char* name)
{
    return DfIsAudioDisabled() ? SilentAudio() : DfVideoAlloc(name);
}

void DfAudioFree(DfAudio audio)
{
    if (!DfIsAudioDisabled())
        DfVideoFree(audio);
}

int DfAudioStart(DfAudio audio, int volume)
{
    return DfIsAudioDisabled() ? 0 : DfVideoStart(audio, volume);
}
int DfAudioStop(DfAudio audio)
{
    return DfIsAudioDisabled() ? 0 : DfVideoStop(audio);
}
int DfAudioAdvance(DfAudio audio, int loop)
{
    return DfIsAudioDisabled() ? 0 : DfVideoAdvance(audio, loop);
}
int DfAudioGetVolume(DfAudio audio)
{
    return DfIsAudioDisabled() ? 0 : DfVideoGetVolume(audio);
}
int DfAudioSetVolume(DfAudio audio, int volume)
{
    return DfIsAudioDisabled() ? -1 : DfVideoSetVolume(audio, volume);
}

void DfAudioSetRate(DfAudio audio, double rate)
{
    RENAI_ASSERT(audio);
    if (!DfIsAudioDisabled())
        DfVideoSetRate(audio, rate);
}

double DfAudioGetLength(DfAudio audio)
{
    return DfIsAudioDisabled() ? 0.0 : DfVideoGetLength(audio);
}
double DfAudioGetLength(const char* name)
{
    return DfIsAudioDisabled() ? 0.0 : DfVideoGetLength(name);
}
int DfAudioReset(DfAudio audio)
{
    return DfIsAudioDisabled() ? 0 : Checked(audio).Reset();
}

int DfAudioGetGlobalVolume()
{
    if (DfIsAudioDisabled())
        return 0;
    int digital = 0, midi = 0;
    get_volume(&digital, &midi);
    return digital;
}

void DfAudioSetGlobalVolume(int volume)
{
    // For Allegro, -1 leaves the MIDI volume as it is.
    if (!DfIsAudioDisabled())
        set_volume(volume, -1);
}
