// The stream player: demultiplexes an Ogg buffer (not copied, not owned) into one Theora and one
// Vorbis track, decodes video up to the play time given by a clock, converting only the last due
// frame to 32-bit RGBA (BT.601, picture offsets honoured), and feeds decoded audio to an Allegro
// audio stream when audio is wanted. Time never comes from audio progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct BITMAP;
struct AUDIOSTREAM;
class DfClock;
struct OggTracks;

// The default clock of streams: CLOCK_MONOTONIC.
const DfClock& DfMonotonicClock();

class OggStream
{
public:
    // decodeAudio: play the Vorbis track through Allegro (needs a sound driver); otherwise it is
    // never decoded. A buffer that cannot be read gives a broken stream (Advance returns -1).
    OggStream(const std::uint8_t* data, std::size_t size, bool decodeAudio, const DfClock& clock);
    ~OggStream();
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    bool IsBroken() const { return myBroken; }
    int Advance(bool loop);
    bool IsFrameUpdated() const { return myFrameUpdated; }
    BITMAP* Frame() const { return myFrame; }
    int Width() const { return myWidth; }
    int Height() const { return myHeight; }
    double Length() const { return myLength; }
    bool HasVoice() const { return myAudio != nullptr; }
    const AUDIOSTREAM* AudioOutput() const { return myAudio; }
    int Volume() const { return myAudio ? myVolume : 0; }
    int SetVolume(int volume);
    void SetRate(double rate);
    // Back to the start; the clock restarts at the next advance. -1 when the data cannot be read.
    int Reset();

private:
    double PlayTime() const;
    int DecodeVideoUntil(double time);
    void ConvertFrame();
    void PumpAudio();
    bool DecodeAudioBlock();
    void OpenAudioOutput();

    const std::uint8_t* myData;
    std::size_t mySize;
    bool myDecodeAudio;
    const DfClock& myClock;

    std::unique_ptr<OggTracks> myTracks;
    bool myBroken = false;
    bool myFrameUpdated = false;
    bool myVideoEnded = false;
    std::int64_t myNextFrame = 0;
    double myLength = 0.0;
    int myWidth = 0;
    int myHeight = 0;
    BITMAP* myFrame = nullptr;  // owned

    bool myStarted = false;
    double myStartSeconds = 0.0;  // clock reading at the last (re)start or rate change
    double myPlayedBefore = 0.0;  // play time up to myStartSeconds
    double myRate = 1.0;

    AUDIOSTREAM* myAudio = nullptr;  // owned
    int myAudioFrames = 0;           // frames per Allegro buffer
    int myChannels = 0;
    int myAudioRate = 0;
    int myVolume = 255;
    std::vector<std::uint16_t> myPcm;  // decoded, not yet queued; unsigned as Allegro wants
    std::size_t myPcmRead = 0;
};
