/*
 * Plays small Ogg clips out of the data-file cache and checks what a stream shows, sounds like and
 * returns at chosen moments. A hand-set clock stands in for real time, so each expected frame
 * follows from arithmetic: frame k is due at k / 25 s and the 0.4 s clips hold ten frames. The
 * fixture loads the clips and installs the clock; tests then go through the handle functions or
 * build an OggStream directly on the raw bytes. Advance drives everything: 0 means playing, -2
 * ended, -1 broken. Tests that need a voice skip themselves without a sound driver, and that
 * silent case runs in a child process of its own.
 */
#include "Datafile/lod.h"
#include "Datafile/oggstream.h"
#include "Datafile/stream.h"
#include "clippalette.h"
#include "dftestenv.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Time stands still until a test assigns `now`, so two Advance calls in a row see the same
// instant.
class ManualClock : public DfClock
{
public:
    double Seconds() const override { return now; }
    double now = 0.0;
};

constexpr const char* kStreams[] = {"CLIP_OGV",      "SILENT_OGV",  "TONE_OGG",
                                    "TRUNCATED_OGV", "CORRUPT_OGV", "GARBAGE_OGV"};

// A copy of the named stream whose first header packet starting with `magic` gets `patch` applied;
// the page checksum is set again so the change passes the page checks and reaches the decoders.
template <class Patch>
std::vector<std::uint8_t> PatchedHeader(const char* name, const std::string& magic, Patch patch)
{
    std::size_t size = 0;
    const DfRawData raw = DfFindRawData(name, &size);
    std::vector<std::uint8_t> bytes(raw, raw + size);
    const std::vector<std::uint8_t> key(magic.begin(), magic.end());
    // The patch gets a pointer to the first byte of the magic, so its offsets count from the start
    // of the header packet, type byte included.
    const auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
    EXPECT_NE(at, bytes.end()) << name;
    // EXPECT_NE records the failure but does not stop the function; returning here keeps `&*at`
    // from dereferencing end().
    if (at == bytes.end())
        return bytes;
    patch(&*at);
    // The header packet lies on the first page; its checksum is CRC-32 (0x04c11db7, not reflected)
    // over the page with the checksum field zeroed.
    std::size_t pageSize = 27 + bytes[26];
    // An Ogg page is a 27-byte header whose byte 26 counts the segments, then one length byte per
    // segment, then the data. One segment of 42 bytes gives 27 + 1 + 42 = 70.
    for (std::size_t i = 27; i < 27u + bytes[26]; ++i)
        pageSize += bytes[i];
    // Bytes 22 to 25 hold the checksum. They must be zero before the sum starts, or the old value
    // would be summed in and the page rejected.
    std::fill_n(bytes.begin() + 22, 4, 0);
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < pageSize; ++i)
    {
        // The unreflected CRC takes the highest bit first, so each byte enters at the top of the
        // register.
        crc ^= static_cast<std::uint32_t>(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    // Ogg stores the checksum lowest byte first: 0x11223344 becomes 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return bytes;
}

// Writes the low `bytes` bytes of the value, highest first, as Theora headers want them: 2048 in
// two bytes is 08 00, 32768 in three is 00 80 00.
void PutBigEndian(std::uint8_t* at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

class DfStreamTest : public DfLoadedTest
{
protected:
    void SetUp() override
    {
        // The base goes first: the clips can be loaded only once the data-file layer is started.
        DfLoadedTest::SetUp();
        DfSetStreamClock(&myClock);
        for (const char* name : kStreams)
            ASSERT_EQ(DfLodLoad(name), 0) << name;
    }
    void TearDown() override
    {
        // Takes the clock back while it still exists, since myClock dies with the fixture.
        DfSetStreamClock(nullptr);
        DfLoadedTest::TearDown();
    }

    // Pixel (x, y) of the frame as {r, g, b, a}.
    static std::vector<int> Pixel(DfVideo video, int x, int y)
    {
        DfBitmap frame = DfVideoGetBitmap(video);
        // Rows are packed without padding, four bytes a pixel: (20, 14) in a 40-wide frame is at 4
        // * (14 * 40 + 20) = 2320. Nothing checks x and y, so they must lie inside the frame.
        const std::uint8_t* p = DfBitmapGetData(frame) + 4 * (y * DfBitmapGetWidth(frame) + x);
        return {p[0], p[1], p[2], p[3]};
    }
    static void ExpectColour(const std::vector<int>& pixel, const std::uint8_t (&rgb)[3])
    {
        // Lossy coding and the conversion to RGB shift colours slightly, hence the tolerance of
        // 10; alpha is not coded and must be exact.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], rgb[c], 10) << "channel " << c;
        EXPECT_EQ(pixel[3], 255);
    }
    static void ExpectFrame(DfVideo video, int k)
    {
        SCOPED_TRACE(::testing::Message() << "frame " << k);
        static const std::uint8_t white[3] = {255, 255, 255};
        // The marker sits at the picture's corner, 8 pixels into the coded frame each way.
        ExpectColour(Pixel(video, 2, 2), white);
        // These points lie right of the marker, below it, near the middle and at the last pixel of
        // the 40 x 24 picture, so a wrong crop offset shows up as a wrong colour.
        ExpectColour(Pixel(video, 10, 2), kClipColours[k]);
        ExpectColour(Pixel(video, 2, 10), kClipColours[k]);
        ExpectColour(Pixel(video, 20, 14), kClipColours[k]);
        ExpectColour(Pixel(video, 39, 23), kClipColours[k]);
    }

    ManualClock myClock;
};

TEST_F(DfStreamTest, ClipShowsFrameKAtKOver25AndEnds)
{
    DfVideo video = DfVideoAlloc("CLIP_OGV");
    EXPECT_EQ(DfVideoGetWidth(video), 40);
    EXPECT_EQ(DfVideoGetHeight(video), 24);
    EXPECT_DOUBLE_EQ(DfVideoGetLength(video), 0.4);
    EXPECT_EQ(DfBitmapGetDepth(DfVideoGetBitmap(video)), 4);
    for (int k = 0; k < 10; ++k)
    {
        myClock.now = k / 25.0;
        ASSERT_EQ(DfVideoAdvance(video, 0), 0) << k;
        ASSERT_GT(DfVideoIsFrameUpdated(video), 0) << k;
        ExpectFrame(video, k);
    }
    // Frame 9 has been up since 0.36 s and stays until 0.4 s, so the stream is still playing but
    // has nothing new to show.
    myClock.now = 0.399;
    EXPECT_EQ(DfVideoAdvance(video, 0), 0);
    EXPECT_EQ(DfVideoIsFrameUpdated(video), 0);
    // The end comes exactly at the length, not after it, and asking again gives the same answer.
    myClock.now = 0.4;
    EXPECT_EQ(DfVideoAdvance(video, 0), -2);
    EXPECT_EQ(DfVideoAdvance(video, 0), -2);

    // With loop the clip restarts at once and shows its first frame again.
    myClock.now = 0.5;
    EXPECT_EQ(DfVideoAdvance(video, 1), 0);
    EXPECT_GT(DfVideoIsFrameUpdated(video), 0);
    ExpectFrame(video, 0);
    // The restart counts from the clock at the looping call, 0.5 s, not from the old end at 0.4 s,
    // so frame 3 is due at 0.62 s.
    myClock.now = 0.5 + 3 / 25.0;
    EXPECT_EQ(DfVideoAdvance(video, 1), 0);
    ExpectFrame(video, 3);
    DfVideoFree(video);
}

TEST_F(DfStreamTest, LateFramesAreDroppedAndTheLastDueOneShown)
{
    DfVideo video = DfVideoAlloc("SILENT_OGV");
    ASSERT_EQ(DfVideoAdvance(video, 0), 0);
    // Frame 5 is due at 0.20 s and frame 6 at 0.24 s; the extra 0.01 keeps the check off the
    // boundary. Frames 1 to 4 are passed over in this one call.
    myClock.now = 0.2 + 0.01;
    ASSERT_EQ(DfVideoAdvance(video, 0), 0);
    EXPECT_GT(DfVideoIsFrameUpdated(video), 0);
    ExpectFrame(video, 5);
    ASSERT_EQ(DfVideoAdvance(video, 0), 0);
    EXPECT_EQ(DfVideoIsFrameUpdated(video), 0);
    DfVideoFree(video);
}

TEST_F(DfStreamTest, RateTwoReachesTheEndInHalfTheTime)
{
    DfVideo video = DfVideoAlloc("SILENT_OGV");
    DfVideoSetRate(video, 2.0);
    ASSERT_EQ(DfVideoAdvance(video, 0), 0);
    // Play time is clock time multiplied by the rate: 0.1 s gives 0.2 s and frame 5, 0.19 s gives
    // 0.38 s, and 0.2 s reaches the end at 0.4 s.
    myClock.now = 0.1;
    ASSERT_EQ(DfVideoAdvance(video, 0), 0);
    ExpectFrame(video, 5);
    myClock.now = 0.19;
    EXPECT_EQ(DfVideoAdvance(video, 0), 0);
    myClock.now = 0.2;
    EXPECT_EQ(DfVideoAdvance(video, 0), -2);
    DfVideoFree(video);
}

TEST_F(DfStreamTest, LengthByName)
{
    EXPECT_DOUBLE_EQ(DfVideoGetLength("CLIP_OGV"), 0.4);
    EXPECT_DOUBLE_EQ(DfVideoGetLength("SILENT_OGV"), 0.4);
    EXPECT_DOUBLE_EQ(DfVideoGetLength("TONE_OGG"), 0.4);
    EXPECT_DOUBLE_EQ(DfVideoGetLength("GARBAGE_OGV"), 0.0);
}

TEST_F(DfStreamTest, BrokenStreamsReportErrorsAndNeverEnd)
{
    for (const char* name : {"TRUNCATED_OGV", "CORRUPT_OGV", "GARBAGE_OGV"})
    {
        SCOPED_TRACE(name);
        myClock.now = 0.0;
        DfVideo video = DfVideoAlloc(name);
        int result = 0;
        // Runs to 0.6 s, past the clips' normal 0.4 s, and stops at the first nonzero result. A
        // stream that took its damage for an ordinary end would loop on or give -2, and fail the
        // check for -1.
        for (int tick = 0; tick <= 30 && result == 0; ++tick)
        {
            myClock.now = tick * 0.02;
            result = DfVideoAdvance(video, 1);
        }
        EXPECT_EQ(result, -1);
        // The error sticks: a later call does not revive the stream.
        EXPECT_EQ(DfVideoAdvance(video, 1), -1);
        DfVideoFree(video);
    }
    // Even a stream with no readable header gets a handle, and its getters answer with null or 0.
    DfVideo garbage = DfVideoAlloc("GARBAGE_OGV");
    EXPECT_EQ(DfVideoGetBitmap(garbage), nullptr);
    EXPECT_EQ(DfVideoGetWidth(garbage), 0);
    EXPECT_EQ(DfVideoGetVolume(garbage), 0);
    DfVideoFree(garbage);
}

TEST_F(DfStreamTest, AudioStreamPlaysWithAVolume)
{
    if (DfIsAudioDisabled())
        GTEST_SKIP() << "no sound driver here";
    DfAudio audio = DfAudioAlloc("TONE_OGG");
    // The video getters accept an audio handle too; without a picture they give null and 0.
    EXPECT_EQ(DfVideoGetBitmap(audio), nullptr);
    EXPECT_EQ(DfVideoGetWidth(audio), 0);
    EXPECT_DOUBLE_EQ(DfAudioGetLength(audio), 0.4);
    EXPECT_DOUBLE_EQ(DfAudioGetLength("TONE_OGG"), 0.4);
    EXPECT_EQ(DfAudioStart(audio, 200), 0);
    EXPECT_EQ(DfAudioGetVolume(audio), 200);
    EXPECT_EQ(DfAudioSetVolume(audio, 90), 0);
    EXPECT_EQ(DfAudioGetVolume(audio), 90);
    // The last tick is at 0.38 s, just short of the end.
    for (int tick = 0; tick < 20; ++tick)
    {
        myClock.now = tick * 0.02;
        ASSERT_EQ(DfAudioAdvance(audio, 0), 0) << tick;
    }
    myClock.now = 0.4;
    EXPECT_EQ(DfAudioAdvance(audio, 0), -2);
    EXPECT_EQ(DfAudioReset(audio), 0);
    EXPECT_EQ(DfAudioAdvance(audio, 0), 0);  // the clock starts again here
    // Play restarted at 0.4 s on the clock, so this is 0.39 s into the tone.
    myClock.now = 0.79;
    EXPECT_EQ(DfAudioAdvance(audio, 0), 0);
    EXPECT_EQ(DfAudioStop(audio), 0);
    EXPECT_EQ(DfAudioGetVolume(audio), 0);
    DfAudioFree(audio);

    DfAudioSetGlobalVolume(77);
    EXPECT_EQ(DfAudioGetGlobalVolume(), 77);
}

TEST_F(DfStreamTest, DecodedToneReachesTheVoiceAtTheRate)
{
    if (DfIsAudioDisabled())
        GTEST_SKIP() << "no sound driver here";
    std::size_t size = 0;
    DfRawData bytes = DfFindRawData("TONE_OGG", &size);
    // Built directly rather than through a handle, to reach the Allegro voice and its buffer. The
    // third argument asks for sound.
    OggStream stream(bytes, size, true, myClock);
    const AUDIOSTREAM* output = stream.AudioOutput();
    ASSERT_NE(output, nullptr);
    stream.SetRate(2.0);
    // The tone is 22050 Hz, so twice the rate makes 44100.
    EXPECT_EQ(voice_get_frequency(output->voice), 44100);
    ASSERT_EQ(stream.Advance(false), 0);
    EXPECT_GE(voice_get_position(output->voice), 0);  // playing
    // The tone has an amplitude of a quarter of full scale around the unsigned midpoint.
    const auto* samples = static_cast<const std::uint16_t*>(output->samp->data);
    // A quarter of full scale is 8192 either side of 0x8000; asking for 6000 leaves room for
    // coding loss, while silence or signed samples read as unsigned would not pass as this tone.
    const auto [low, high] = std::minmax_element(samples, samples + output->samp->len);
    EXPECT_LT(*low, 0x8000 - 6000);
    EXPECT_GT(*high, 0x8000 + 6000);
}

TEST_F(DfStreamTest, HeadersBeyondWhatAllegroCanHoldAreRefused)
{
    // A 32768 x 32768 picture: its 32-bit frame does not fit Allegro's int-sized bitmaps.
    const std::vector<std::uint8_t> huge =
        PatchedHeader("SILENT_OGV", "\x80theora", [](std::uint8_t* h) {
            // 2048 macroblocks of 16 pixels make 32768, and 32768 * 32768 * 4 bytes is 2^32, more
            // than an int can count.
            PutBigEndian(h + 10, 2048, 2);  // frame width and height in macroblocks
            PutBigEndian(h + 12, 2048, 2);
            PutBigEndian(h + 14, 32768, 3);  // picture width and height
            PutBigEndian(h + 17, 32768, 3);
            // The picture now fills the whole coded frame, so any offset would push it outside and
            // make the header invalid for another reason.
            h[20] = h[21] = 0;  // picture offsets
        });
    OggStream video(huge.data(), huge.size(), false, myClock);
    EXPECT_TRUE(video.IsBroken());
    EXPECT_EQ(video.Advance(false), -1);

    // A Vorbis rate above what an Allegro voice can play (frequencies below 2^19 Hz).
    const std::vector<std::uint8_t> fast =
        PatchedHeader("TONE_OGG", "\x01vorbis", [](std::uint8_t* h) {
            // 524288 is 2^19, the first frequency out of range.
            h[12] = 0x00, h[13] = 0x00, h[14] = 0x08, h[15] = 0x00;  // 524288 Hz, little-endian
        });
    OggStream audio(fast.data(), fast.size(), !DfIsAudioDisabled(), myClock);
    // The rate matters only when a voice is wanted; without sound the same header is accepted.
    EXPECT_EQ(audio.IsBroken(), !DfIsAudioDisabled());
    if (!DfIsAudioDisabled())
    {
        EXPECT_EQ(audio.Advance(false), -1);
    }
}

TEST_F(DfStreamTest, VoiceFrequencyStaysWithinAllegrosRange)
{
    if (DfIsAudioDisabled())
        GTEST_SKIP() << "no sound driver here";
    std::size_t size = 0;
    DfRawData bytes = DfFindRawData("TONE_OGG", &size);
    OggStream stream(bytes, size, true, myClock);
    ASSERT_NE(stream.AudioOutput(), nullptr);
    stream.SetRate(30.0);  // 22050 Hz x 30 would be 661500 Hz
    const int frequency = voice_get_frequency(stream.AudioOutput()->voice);
    // The frequency must be limited, yet still raised: falling back to the normal 22050 would fail
    // here.
    EXPECT_GT(frequency, 22050);
    EXPECT_LT(frequency, 1 << 19);
    // The last tick reaches 0.008 * 30 = 0.24 s of play time, so the tone does not end during the
    // loop.
    for (int tick = 0; tick < 5; ++tick)
    {
        myClock.now = tick * 0.002;  // 0.06 s of play time per tick at that rate
        ASSERT_EQ(stream.Advance(false), 0) << tick;
        rest(20);  // let the mixer play at that frequency
    }
}

TEST_F(DfStreamTest, VideoVoiceExistsOnlyWithAnAudioTrack)
{
    if (DfIsAudioDisabled())
        GTEST_SKIP() << "no sound driver here";
    DfVideo clip = DfVideoAlloc("CLIP_OGV");
    EXPECT_EQ(DfVideoStart(clip, 123), 0);
    EXPECT_EQ(DfVideoGetVolume(clip), 123);
    DfVideo silent = DfVideoAlloc("SILENT_OGV");
    // Starting a clip without an audio track succeeds, but there is no voice: its volume reads 0
    // and setting it fails.
    EXPECT_EQ(DfVideoStart(silent, 123), 0);
    EXPECT_EQ(DfVideoGetVolume(silent), 0);
    EXPECT_EQ(DfVideoSetVolume(silent, 10), -1);
    for (int tick = 0; tick < 20; ++tick)
    {
        myClock.now = tick * 0.02;
        ASSERT_EQ(DfVideoAdvance(clip, 0), 0);
        ASSERT_EQ(DfVideoAdvance(silent, 0), 0);
    }
    // The last tick, 0.38 s, falls within frame 9, due at 0.36 s.
    ExpectFrame(clip, 9);
    DfVideoFree(silent);
    DfVideoFree(clip);
}

TEST(DfSilentStreamTest, WithoutSoundAudioIsTheSentinelAndVideoStillPlays)
{
    // The statement runs in a child process, so the changed environment and the soundless Allegro
    // setup do not reach the other tests. The driver setting must precede DfInit, which starts
    // Allegro. The outcome travels back as the exit code.
    EXPECT_EXIT(
        {
            UseNoSoundDriver();
            ScopedCwd cwd(DF_FIXTURE_DIR);
            DfSetPassword(DF_TEST_PASSWORD);
            ManualClock clock;
            DfSetStreamClock(&clock);
            bool ok = DfInit(nullptr, 1) == 0 && DfIsAudioDisabled() &&
                      DfLoadMain(nullptr, nullptr) == 0 && DfLodLoad("CLIP_OGV") == 0;
            if (ok)
            {
                // The name matches no stream, yet the fixed handle comes back and the audio calls
                // take it: most report success, while setting the volume gives -1.
                DfAudio audio = DfAudioAlloc("NO_SUCH_STREAM");
                ok = reinterpret_cast<std::uintptr_t>(audio) == 0xCAFEBABE &&
                     DfAudioStart(audio, 100) == 0 && DfAudioStop(audio) == 0 &&
                     DfAudioAdvance(audio, 1) == 0 && DfAudioGetVolume(audio) == 0 &&
                     DfAudioSetVolume(audio, 5) == -1 && DfAudioGetLength(audio) == 0.0 &&
                     DfAudioGetLength("NO_SUCH_STREAM") == 0.0 && DfAudioReset(audio) == 0 &&
                     DfAudioGetGlobalVolume() == 0;
                DfAudioSetRate(audio, 2.0);
                DfAudioSetGlobalVolume(10);
                DfAudioFree(audio);

                DfVideo video = DfVideoAlloc("CLIP_OGV");
                // The first Advance starts play at 0.1 s, so the 0.4 s clip ends when the clock
                // reads 0.5.
                clock.now = 0.1;
                ok = ok && DfVideoAdvance(video, 0) == 0 && DfVideoAdvance(video, 0) == 0 &&
                     DfVideoGetVolume(video) == 0 && DfVideoSetVolume(video, 9) == -1 &&
                     DfVideoGetLength(video) == 0.4;
                clock.now = 0.5;
                ok = ok && DfVideoAdvance(video, 0) == -2;
                // The stream goes before the datafiles whose bytes it was made from.
                DfVideoFree(video);
                DfUnloadMain();
            }
            DfCleanup();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
