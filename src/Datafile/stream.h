// Video and audio streams of the data-file layer: Ogg Theora movies (with or without a Vorbis
// track) and Ogg Vorbis music and voice, played from a raw object's bytes without copying them.
// Each stream keeps its own play time on a clock (monotonic unless replaced); the client
// advances it once per tick. With sound disabled, audio streams are a sentinel handle.
#pragma once

#include "Datafile/datafile.h"

class OggStream;
using DfVideo = OggStream*;
using DfAudio = OggStream*;

// Seconds on some monotonic time line.
class DfClock
{
public:
    virtual ~DfClock() = default;
    virtual double Seconds() const = 0;
};
// Streams opened afterwards use this clock; null restores the monotonic clock. Not owned.
void DfSetStreamClock(const DfClock* clock);

// A stream whose data cannot be read is logged and gives a handle that reports -1 on every
// advance, with no bitmap, size 0 x 0 and length 0.
DfVideo DfVideoAlloc(const char* name);
void DfVideoFree(DfVideo video);
int DfVideoStart(DfVideo video, int volume);
int DfVideoStop(DfVideo video);
// 0 while playing, -2 at the end (with loop: restarts and returns 0), -1 on an error.
int DfVideoAdvance(DfVideo video, int loop);
int DfVideoIsFrameUpdated(DfVideo video);
// The 32-bit frame (bytes red, green, blue, alpha), owned by the stream; null without video.
DfBitmap DfVideoGetBitmap(DfVideo video);
int DfVideoGetWidth(DfVideo video);
int DfVideoGetHeight(DfVideo video);
double DfVideoGetLength(DfVideo video);
double DfVideoGetLength(const char* name);
int DfVideoGetVolume(DfVideo video);
int DfVideoSetVolume(DfVideo video, int volume);
void DfVideoSetRate(DfVideo video, double rate);

DfAudio DfAudioAlloc(const char* name);
void DfAudioFree(DfAudio audio);
int DfAudioStart(DfAudio audio, int volume);
int DfAudioStop(DfAudio audio);
int DfAudioAdvance(DfAudio audio, int loop);
int DfAudioGetVolume(DfAudio audio);
int DfAudioSetVolume(DfAudio audio, int volume);
void DfAudioSetRate(DfAudio audio, double rate);
double DfAudioGetLength(DfAudio audio);
double DfAudioGetLength(const char* name);
int DfAudioReset(DfAudio audio);
int DfAudioGetGlobalVolume();
void DfAudioSetGlobalVolume(int volume);
