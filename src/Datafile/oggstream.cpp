/*
 * Plays an Ogg buffer against a clock: Theora pictures go to a 32-bit bitmap, Vorbis sound to an
 * Allegro audio stream. PageReader cuts checked pages out of the caller's memory, OggTracks routes
 * them by serial number and owns the decoders, and OggStream pulls packets from there. Both tracks
 * share one page position, so whichever runs short of packets also queues pages for the other.
 * ReadHeaders must succeed before anything is decoded. Advance then does the work: due pictures,
 * sound, and at the end a restart, which builds a new OggTracks.
 */
#include "Datafile/oggstream.h"

#include "Datafile/dfinternal.h"
#include "Datafile/stream.h"

#include <dlfcn.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// Ogg's page checksum: CRC-32, polynomial 0x04c11db7, not reflected, initial value 0.
const std::array<std::uint32_t, 256>& OggCrcTable()
{
    // Entry i is what remains of byte i after eight shifts. For i = 1 the bit starts at position
    // 24 and reaches bit 31 after seven shifts; the eighth drops it and leaves the polynomial
    // itself, 0x04c11db7.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

// Carries on from a checksum already computed, so several pieces can be summed by chaining calls
// in order, as PageReader::Next does.
std::uint32_t OggCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count)
{
    const auto& table = OggCrcTable();
    for (std::size_t i = 0; i < count; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

// Reads whole, checksummed pages straight out of the caller's buffer.
class PageReader
{
public:
    enum Result
    {
        kPage,
        kEnd,
        kError
    };

    PageReader(const std::uint8_t* data, std::size_t size) : myData(data), mySize(size) {}

    // Moves past a page only after every check has passed, so a failed call leaves the position
    // alone and the next one fails again. A cut-off last page is an error; kEnd needs the buffer
    // to stop exactly on a page boundary. The page points into the buffer, which must outlive it.
    Result Next(ogg_page& page)
    {
        if (myPos == mySize)
            return kEnd;
        const std::size_t left = mySize - myPos;
        const std::uint8_t* p = myData + myPos;
        // The fixed part of a header is 27 bytes; testing the size first keeps the reads of p[4],
        // the format version, and p[26] inside the buffer.
        if (left < 27 || std::memcmp(p, "OggS", 4) != 0 || p[4] != 0)
            return kError;
        // Byte 26 counts the segment sizes that follow, and their sum is the body length. With
        // p[26] = 2 and sizes 255 and 10, the header takes 29 bytes, the body 265 and the page
        // 294.
        const std::size_t headerLength = 27 + p[26];
        if (left < headerLength)
            return kError;
        std::size_t bodyLength = 0;
        for (std::size_t i = 27; i < headerLength; ++i)
            bodyLength += p[i];
        if (left < headerLength + bodyLength)
            return kError;
        static const std::uint8_t zeros[4] = {};
        // The checksum is defined with its own field, bytes 22 to 25, taken as zero. The buffer is
        // const, so four zeros are fed in its place.
        std::uint32_t crc = OggCrc(0, p, 22);
        crc = OggCrc(crc, zeros, 4);
        crc = OggCrc(crc, p + 26, headerLength - 26 + bodyLength);
        // Little-endian. The top byte is made unsigned before the shift, since 128 or more shifted
        // by 24 does not fit an int.
        const std::uint32_t stored =
            p[22] | p[23] << 8 | p[24] << 16 | static_cast<std::uint32_t>(p[25]) << 24;
        if (crc != stored)
            return kError;
        // libogg only reads pages; the casts drop const for its C interface.
        page.header = const_cast<unsigned char*>(p);
        page.header_len = static_cast<long>(headerLength);
        page.body = const_cast<unsigned char*>(p + headerLength);
        page.body_len = static_cast<long>(bodyLength);
        myPos += headerLength + bodyLength;
        return kPage;
    }

private:
    const std::uint8_t* myData;
    std::size_t mySize;
    std::size_t myPos = 0;
};

struct PixelFormat
{
    // Right shifts that turn a luma column and row into those of the chroma sample: {1, 1} takes
    // column 5, row 3 to column 2, row 1.
    int xShift, yShift;
};

// Allegro sizes bitmaps in int bytes and keeps voice frequencies in 20.12 fixed point in an int:
// larger pictures or rates overflow inside it.
constexpr std::uint64_t kMaxFrameBytes = INT_MAX;
// 524287 * 4096 is 2147479552 and still fits an int; 524288 * 4096 is 2^31 and does not.
constexpr long kMaxVoiceFrequency = (1L << 19) - 1;

// The Theora decoder's entry points. The library is opened on the first video track rather than
// linked: it drags a drawing library and its fonts into every process, and most runs show no movie.
struct TheoraLibrary
{
    // decltype names the functions without calling them, so the types follow the Theora header
    // while no link dependency arises.
    decltype(&th_info_init) infoInit;
    decltype(&th_comment_init) commentInit;
    decltype(&th_decode_headerin) decodeHeaderIn;
    decltype(&th_decode_alloc) decodeAlloc;
    decltype(&th_decode_packetin) decodePacketIn;
    decltype(&th_decode_ycbcr_out) decodeYcbcrOut;
    decltype(&th_granule_frame) granuleFrame;
    decltype(&th_granule_time) granuleTime;
    decltype(&th_decode_free) decodeFree;
    decltype(&th_setup_free) setupFree;
    decltype(&th_comment_clear) commentClear;
    decltype(&th_info_clear) infoClear;
};

std::atomic<const char*> theTheoraFile{"libtheoradec.so.1"};

const TheoraLibrary* OpenTheoraLibrary()
{
    const char* file = theTheoraFile.load();
    // RTLD_NOW makes unresolved symbols fail here, where it can be reported, and not in the middle
    // of a movie.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        DfLog(1, "The video decoder library cannot be loaded (%s): movies cannot be played.",
              dlerror());
        return nullptr;
    }
    static TheoraLibrary library;
    const char* missing = nullptr;
    // Casts the symbol to the type of the field it is given, and keeps the first missing name for
    // the log.
    auto resolve = [&](auto& entry, const char* name) {
        void* symbol = dlsym(handle, name);
        if (!symbol && !missing)
            missing = name;
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(symbol);
    };
    resolve(library.infoInit, "th_info_init");
    resolve(library.commentInit, "th_comment_init");
    resolve(library.decodeHeaderIn, "th_decode_headerin");
    resolve(library.decodeAlloc, "th_decode_alloc");
    resolve(library.decodePacketIn, "th_decode_packetin");
    resolve(library.decodeYcbcrOut, "th_decode_ycbcr_out");
    resolve(library.granuleFrame, "th_granule_frame");
    resolve(library.granuleTime, "th_granule_time");
    resolve(library.decodeFree, "th_decode_free");
    resolve(library.setupFree, "th_setup_free");
    resolve(library.commentClear, "th_comment_clear");
    resolve(library.infoClear, "th_info_clear");
    if (missing)
    {
        DfLog(1, "The video decoder library %s has no %s: movies cannot be played.", file, missing);
        dlclose(handle);
        return nullptr;
    }
    // The handle is left open on purpose: the pointers in library lead into the loaded code.
    return &library;
}

// Opened once per process and kept; null when it cannot be, which is logged once.
const TheoraLibrary* Theora()
{
    static const TheoraLibrary* const library = OpenTheoraLibrary();
    return library;
}

// A Theora track starts with its identification header: 0x80 then "theora".
bool IsTheoraIdHeader(const ogg_packet& packet)
{
    // Needs no decoder library, so a buffer without a Theora track never causes it to be loaded.
    return packet.bytes >= 7 && std::memcmp(packet.packet, "\x80theora", 7) == 0;
}

}  // namespace

// Takes effect only before the first Theora track is met, because Theora() keeps its first result,
// even a failure. Just the pointer is stored, so the string must still be alive then.
void DfSetVideoDecoderFile(const char* file)
{
    theTheoraFile.store(file);
}

// The demultiplexer and decoders of one pass over the buffer; rebuilt on every restart.
struct OggTracks
{
    explicit OggTracks(const std::uint8_t* data, std::size_t size) : pages(data, size)
    {
        vorbis_info_init(&vorbisInfo);
        vorbis_comment_init(&vorbisComment);
    }
    ~OggTracks()
    {
        // The counters and flags tell which parts were set up, so this also works after
        // ReadHeaders gave up halfway. The decoder state goes before the info structures it was
        // made from.
        if (th)
        {
            if (theora)
                th->decodeFree(theora);
            th->setupFree(theoraSetup);
            th->commentClear(&theoraComment);
            th->infoClear(&theoraInfo);
        }
        if (vorbisReady)
        {
            vorbis_block_clear(&vorbisBlock);
            vorbis_dsp_clear(&vorbisDsp);
        }
        if (theoraHeaders)
            ogg_stream_clear(&theoraStream);
        if (vorbisHeaders)
            ogg_stream_clear(&vorbisStream);
        vorbis_comment_clear(&vorbisComment);
        vorbis_info_clear(&vorbisInfo);
    }
    // vorbisDsp keeps a pointer to vorbisInfo, so a copied object would refer to the old one.
    OggTracks(const OggTracks&) = delete;
    OggTracks& operator=(const OggTracks&) = delete;

    bool ReadHeaders(bool decodeAudio);
    // Opens the decoder library and readies the Theora state; false when it cannot be opened.
    bool StartTheora();
    // Routes the next page to its track; false at the end of the data or on an error.
    bool FeedPage();
    // True only once the decoder is allocated, not as soon as a track is found.
    bool HasVideo() const { return theora != nullptr; }
    // Says that the headers are complete, whether or not the sound is to be decoded; ScanLength
    // relies on this to count silent tracks.
    bool HasAudio() const { return vorbisHeaders == 3; }

    PageReader pages;
    bool error = false;
    bool end = false;
    // Whether Vorbis pages are still queued once the headers are complete; cleared when there is
    // no voice to play them.
    bool feedAudio = false;

    const TheoraLibrary* th = nullptr;  // set at the first Theora track; not owned
    // Header packets accepted so far: 0 means no such track, 3 means complete. Nonzero also means
    // that theoraStream is initialised and must be cleared. vorbisHeaders works the same way.
    int theoraHeaders = 0;
    ogg_stream_state theoraStream{};
    th_info theoraInfo{};
    th_comment theoraComment{};
    th_setup_info* theoraSetup = nullptr;
    th_dec_ctx* theora = nullptr;

    int vorbisHeaders = 0;
    ogg_stream_state vorbisStream{};
    vorbis_info vorbisInfo;
    vorbis_comment vorbisComment;
    vorbis_dsp_state vorbisDsp{};
    vorbis_block vorbisBlock{};
    bool vorbisReady = false;
};

bool OggTracks::FeedPage()
{
    ogg_page page;
    switch (pages.Next(page))
    {
    case PageReader::kEnd:
        end = true;
        return false;
    case PageReader::kError:
        error = true;
        return false;
    case PageReader::kPage:
        break;
    }
    // A page of another track is dropped and still counts as success, so callers simply ask for a
    // packet again. Sound pages are needed for the headers even with feedAudio off; later they are
    // dropped, as nobody would take them out and they would pile up.
    const int serial = ogg_page_serialno(&page);
    if (theoraHeaders && serial == theoraStream.serialno)
        ogg_stream_pagein(&theoraStream, &page);
    else if (vorbisHeaders && serial == vorbisStream.serialno && (feedAudio || vorbisHeaders < 3))
        ogg_stream_pagein(&vorbisStream, &page);
    return true;
}

bool OggTracks::StartTheora()
{
    // A set th also means that theoraInfo and theoraComment are initialised, which the destructor
    // depends on.
    if (th)
        return true;
    th = Theora();
    if (!th)
        return false;
    th->infoInit(&theoraInfo);
    th->commentInit(&theoraComment);
    return true;
}

// Works in three steps: pick the tracks from the opening pages, collect three headers for each,
// then check the formats and create the decoders. Only the first usable track of each kind is
// taken.
bool OggTracks::ReadHeaders(bool decodeAudio)
{
    feedAudio = decodeAudio;
    // The first page of every track comes first; its first packet says what the track is.
    ogg_page page;
    PageReader::Result result;
    while ((result = pages.Next(page)) == PageReader::kPage && ogg_page_bos(&page))
    {
        ogg_stream_state candidate;
        ogg_stream_init(&candidate, ogg_page_serialno(&page));
        ogg_stream_pagein(&candidate, &page);
        ogg_packet packet;
        if (ogg_stream_packetout(&candidate, &packet) == 1)
        {
            if (!theoraHeaders && IsTheoraIdHeader(packet))
            {
                // Without the decoder library the whole buffer is refused, even if it has a sound
                // track too.
                if (!StartTheora())
                {
                    ogg_stream_clear(&candidate);
                    return false;
                }
                if (th->decodeHeaderIn(&theoraInfo, &theoraComment, &theoraSetup, &packet) > 0)
                {
                    // The plain copy hands the stream's buffers over to the member, so candidate
                    // must not be cleared; continue skips the ogg_stream_clear below.
                    theoraStream = candidate;
                    theoraHeaders = 1;
                    continue;
                }
            }
            if (!vorbisHeaders &&
                vorbis_synthesis_headerin(&vorbisInfo, &vorbisComment, &packet) == 0)
            {
                vorbisStream = candidate;
                vorbisHeaders = 1;
                continue;
            }
        }
        ogg_stream_clear(&candidate);
    }
    if (result != PageReader::kPage || (!theoraHeaders && !vorbisHeaders))
        return false;
    // The loop above has already taken this page from the reader, so it is routed by hand; losing
    // it would lose header packets.
    const int serial = ogg_page_serialno(&page);
    if (theoraHeaders && serial == theoraStream.serialno)
        ogg_stream_pagein(&theoraStream, &page);
    else if (vorbisHeaders && serial == vorbisStream.serialno)
        ogg_stream_pagein(&vorbisStream, &page);

    // Each turn uses up the queued packets before another page is fed. Both tracks are served in
    // turn because their header pages may be interleaved. Packets after the third header stay
    // queued for playback.
    for (;;)
    {
        ogg_packet packet;
        while (theoraHeaders && theoraHeaders < 3)
        {
            const int got = ogg_stream_packetout(&theoraStream, &packet);
            if (got == 0)
                break;
            // A negative result from libogg means a gap in the data, and headers cannot be decoded
            // with one missing.
            if (got < 0 ||
                th->decodeHeaderIn(&theoraInfo, &theoraComment, &theoraSetup, &packet) <= 0)
                return false;
            ++theoraHeaders;
        }
        while (vorbisHeaders && vorbisHeaders < 3)
        {
            const int got = ogg_stream_packetout(&vorbisStream, &packet);
            if (got == 0)
                break;
            if (got < 0 || vorbis_synthesis_headerin(&vorbisInfo, &vorbisComment, &packet) != 0)
                return false;
            ++vorbisHeaders;
        }
        if ((!theoraHeaders || theoraHeaders == 3) && (!vorbisHeaders || vorbisHeaders == 3))
            break;
        if (!FeedPage())
            return false;
    }

    if (theoraHeaders)
    {
        // Later code counts on these limits. DecodeVideoUntil divides by the numerator, and a zero
        // denominator would make every frame due at once. ConvertFrame reads the planes at the
        // picture offset, so the picture must lie inside the frame, and it knows no reserved pixel
        // format.
        const bool sane =
            theoraInfo.fps_numerator > 0 && theoraInfo.fps_denominator > 0 &&
            theoraInfo.pic_width > 0 && theoraInfo.pic_height > 0 &&
            theoraInfo.pixel_fmt != TH_PF_RSVD &&
            theoraInfo.pic_x + theoraInfo.pic_width <= theoraInfo.frame_width &&
            theoraInfo.pic_y + theoraInfo.pic_height <= theoraInfo.frame_height &&
            std::uint64_t{theoraInfo.frame_width} * theoraInfo.frame_height * 4 <= kMaxFrameBytes;
        theora = sane ? th->decodeAlloc(&theoraInfo, theoraSetup) : nullptr;
        if (!theora)
            return false;
    }
    if (vorbisHeaders && decodeAudio)
    {
        if (vorbisInfo.channels < 1 || vorbisInfo.rate < 1 ||
            vorbisInfo.rate > kMaxVoiceFrequency ||
            vorbis_synthesis_init(&vorbisDsp, &vorbisInfo) != 0)
            return false;
        vorbis_block_init(&vorbisDsp, &vorbisBlock);
        vorbisReady = true;
    }
    return true;
}

namespace {

// CLOCK_MONOTONIC does not jump when the wall clock is set. Its zero point is arbitrary, so only
// differences between readings mean anything.
class MonotonicClock : public DfClock
{
public:
    double Seconds() const override
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
    }
};

// Frame times are compared with a little slack so that a clock set to exactly k / fps shows frame k.
constexpr double kTimeSlack = 1e-9;

// The last granule position of each track gives the length.
double ScanLength(const std::uint8_t* data, std::size_t size, OggTracks& tracks)
{
    // A reader of its own walks the whole buffer and leaves the position of tracks.pages
    // untouched. It stops at the first bad page and uses what it has found up to there.
    PageReader pages(data, size);
    ogg_page page;
    ogg_int64_t lastVideo = -1, lastAudio = -1;
    while (pages.Next(page) == PageReader::kPage)
    {
        // A negative position marks a page on which no packet ends, so it says nothing about time.
        const ogg_int64_t granule = ogg_page_granulepos(&page);
        if (granule < 0)
            continue;
        const int serial = ogg_page_serialno(&page);
        if (tracks.theoraHeaders && serial == tracks.theoraStream.serialno)
            lastVideo = granule;
        else if (tracks.vorbisHeaders && serial == tracks.vorbisStream.serialno)
            lastAudio = granule;
    }
    double length = 0.0;
    if (tracks.HasVideo() && lastVideo >= 0)
        length = std::max(length, tracks.th->granuleTime(tracks.theora, lastVideo));
    // Vorbis positions count samples: 441000 at 44100 Hz gives 10 seconds. The longer track
    // decides the result.
    if (tracks.HasAudio() && lastAudio >= 0 && tracks.vorbisInfo.rate > 0)
        length = std::max(length, static_cast<double>(lastAudio) / tracks.vorbisInfo.rate);
    return length;
}

std::uint8_t Clamp255(int value)
{
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace

const DfClock& DfMonotonicClock()
{
    static const MonotonicClock clock;
    return clock;
}

OggStream::OggStream(const std::uint8_t* data, std::size_t size, bool decodeAudio,
                     const DfClock& clock)
    : myData(data), mySize(size), myDecodeAudio(decodeAudio), myClock(clock)
{
    myTracks = std::make_unique<OggTracks>(myData, mySize);
    if (!data || !myTracks->ReadHeaders(myDecodeAudio))
    {
        myBroken = true;
        return;
    }
    myLength = ScanLength(myData, mySize, *myTracks);
    if (myTracks->HasVideo())
    {
        myWidth = static_cast<int>(myTracks->theoraInfo.pic_width);
        myHeight = static_cast<int>(myTracks->theoraInfo.pic_height);
        myFrame = create_bitmap_ex(32, myWidth, myHeight);
        if (!myFrame)
        {
            myBroken = true;
            myWidth = myHeight = 0;
            return;
        }
        // Gives callers an opaque black picture until the first frame is converted.
        clear_to_color(myFrame, makeacol32(0, 0, 0, 255));
    }
    if (myTracks->vorbisReady)
        OpenAudioOutput();
}

OggStream::~OggStream()
{
    if (myAudio)
        stop_audio_stream(myAudio);
    if (myFrame)
        destroy_bitmap(myFrame);
}

void OggStream::OpenAudioOutput()
{
    myChannels = std::min(myTracks->vorbisInfo.channels, 2);
    myAudioRate = static_cast<int>(myTracks->vorbisInfo.rate);
    // About a fifth of a second per buffer: ticks and short stalls never starve the voice.
    myAudioFrames = std::max(1024, myAudioRate / 5);
    // At 44100 Hz a buffer holds 8820 frames; the floor of 1024 matters below 5120 Hz. Pan 128 is
    // the centre.
    myAudio = play_audio_stream(myAudioFrames, 16, myChannels == 2, myAudioRate, myVolume, 128);
    if (!myAudio)
    {
        DfLog(1, "Could not start an audio stream: the stream plays without sound.");
        // With no voice nothing would take the sound packets out, so FeedPage is told to drop
        // them.
        myTracks->feedAudio = false;
    }
}

double OggStream::PlayTime() const
{
    return myPlayedBefore + (myClock.Seconds() - myStartSeconds) * myRate;
}

int OggStream::SetVolume(int volume)
{
    if (!myAudio)
        return -1;
    myVolume = std::clamp(volume, 0, 255);
    voice_set_volume(myAudio->voice, myVolume);
    return 0;
}

void OggStream::SetRate(double rate)
{
    // Written this way round so that NaN is refused along with zero and negative rates.
    if (!(rate > 0.0))
        return;
    if (myStarted)
    {
        // Play time so far is banked at the old rate before the new one applies. After 10 s at
        // rate 1, another 4 s at rate 2 give 10 + 4 * 2 = 18; without this step the first 10 s
        // would be doubled as well.
        const double now = myClock.Seconds();
        myPlayedBefore += (now - myStartSeconds) * myRate;
        myStartSeconds = now;
    }
    myRate = rate;
    if (myAudio)
    {
        const double frequency =
            std::clamp(myAudioRate * rate, 1.0, static_cast<double>(kMaxVoiceFrequency));
        voice_set_frequency(myAudio->voice, static_cast<int>(std::lround(frequency)));
    }
}

int OggStream::Reset()
{
    // Decoders are not rewound but built anew from the first page. The bitmap, the voice and the
    // rate are kept.
    myTracks = std::make_unique<OggTracks>(myData, mySize);
    myBroken = !myData || !myTracks->ReadHeaders(myDecodeAudio);
    // ConvertFrame writes into myFrame, so a video track without a bitmap, as after a failed
    // allocation, has to stay broken.
    if (!myBroken && myTracks->HasVideo() != (myFrame != nullptr))
        myBroken = true;
    // ReadHeaders has just set feedAudio from myDecodeAudio, so the lack of a voice must be
    // applied again.
    if (!myAudio)
        myTracks->feedAudio = false;
    myStarted = false;
    myPlayedBefore = 0.0;
    myNextFrame = 0;
    myVideoEnded = false;
    myFrameUpdated = false;
    myPcm.clear();
    myPcmRead = 0;
    if (myBroken)
    {
        SetVolume(0);
        return -1;
    }
    return 0;
}

// Returns 0 while playing, -2 when the end is reached without loop, and -1 once broken, which
// lasts until a Reset succeeds. The clock starts at the first call, not at construction.
int OggStream::Advance(bool loop)
{
    myFrameUpdated = false;
    if (myBroken)
        return -1;
    if (!myStarted)
    {
        myStarted = true;
        myStartSeconds = myClock.Seconds();
    }
    // The second pass shows the first frame after a restart. The limit of two keeps a stream of
    // length zero from restarting for ever.
    for (int pass = 0; pass < 2; ++pass)
    {
        const double now = PlayTime();
        if (DecodeVideoUntil(now) != 0)
        {
            myBroken = true;
            return -1;
        }
        if (myAudio)
            PumpAudio();
        // PumpAudio reports nothing, and a bad page looks like the end of the data to it, so the
        // error flag is checked afterwards.
        if (myTracks->error)
        {
            myBroken = true;
            return -1;
        }
        // Sound may outlast the pictures, so the last one stays up until the full length has
        // passed.
        const bool ended = (!myTracks->HasVideo() || myVideoEnded) && now + kTimeSlack >= myLength;
        if (!ended)
            return 0;
        if (!loop)
            return -2;
        // Restart and show the first frame in the same call.
        const double restartAt = myClock.Seconds();
        if (Reset() != 0)
            return -1;
        myStarted = true;
        myStartSeconds = restartAt;
    }
    return 0;
}

int OggStream::DecodeVideoUntil(double time)
{
    OggTracks& t = *myTracks;
    if (!t.HasVideo())
        return 0;
    bool decoded = false;
    // Frame k is due at k * denominator / numerator seconds. At 25 fps and time 0.1, frames 0, 1
    // and 2 (0.08) are decoded, and frame 3 (0.12) waits. Skipping late packets is no option,
    // since later frames build on earlier ones.
    while (!myVideoEnded && static_cast<double>(myNextFrame) * t.theoraInfo.fps_denominator /
                                    t.theoraInfo.fps_numerator <=
                                time + kTimeSlack)
    {
        ogg_packet packet;
        const int got = ogg_stream_packetout(&t.theoraStream, &packet);
        if (got < 0)
            return -1;
        if (got == 0)
        {
            if (!t.FeedPage())
            {
                if (t.error)
                    return -1;
                myVideoEnded = true;
            }
            continue;
        }
        ogg_int64_t granule = -1;
        const int result = t.th->decodePacketIn(t.theora, &packet, &granule);
        if (result < 0)
            return -1;
        // A positive result means the packet only repeats the previous picture, so there is
        // nothing new to convert.
        decoded = decoded || result == 0;
        // The stream's own frame number is preferred to counting, which steps in when the decoder
        // gives no position.
        myNextFrame = granule >= 0 ? t.th->granuleFrame(t.theora, granule) + 1 : myNextFrame + 1;
    }
    // Every due packet is decoded; only the last due picture is converted.
    if (decoded)
        ConvertFrame();
    return 0;
}

void OggStream::ConvertFrame()
{
    const OggTracks& t = *myTracks;
    th_ycbcr_buffer planes;
    if (t.th->decodeYcbcrOut(t.theora, planes) != 0)
        return;
    const PixelFormat format = t.theoraInfo.pixel_fmt == TH_PF_444   ? PixelFormat{0, 0}
                               : t.theoraInfo.pixel_fmt == TH_PF_422 ? PixelFormat{1, 0}
                                                                     : PixelFormat{1, 1};
    const int picX = static_cast<int>(t.theoraInfo.pic_x),
              picY = static_cast<int>(t.theoraInfo.pic_y);
    // BT.601 video range in 8.8 fixed point.
    for (int y = 0; y < myHeight; ++y)
    {
        // The offset is added before the chroma shift: with picY = 3 the first row uses chroma row
        // 1, as in the full frame.
        const int row = picY + y;
        const std::uint8_t* lumaRow =
            planes[0].data + static_cast<std::ptrdiff_t>(row) * planes[0].stride;
        const std::uint8_t* cbRow =
            planes[1].data + static_cast<std::ptrdiff_t>(row >> format.yShift) * planes[1].stride;
        const std::uint8_t* crRow =
            planes[2].data + static_cast<std::ptrdiff_t>(row >> format.yShift) * planes[2].stride;
        std::uint8_t* out = myFrame->line[y];
        for (int x = 0; x < myWidth; ++x, out += 4)
        {
            const int column = picX + x;
            // The 128 rounds the later shift by 8. Y = 81, Cb = 90, Cr = 240 gives c = 19498, d =
            // -38, e = 112: red is 65306 >> 8 = 255, green 2 >> 8 = 0, and blue -110 >> 8 = -1,
            // which Clamp255 lifts to 0.
            const int c = 298 * (lumaRow[column] - 16) + 128;
            const int d = cbRow[column >> format.xShift] - 128;
            const int e = crRow[column >> format.xShift] - 128;
            out[0] = Clamp255((c + 409 * e) >> 8);
            out[1] = Clamp255((c - 100 * d - 208 * e) >> 8);
            out[2] = Clamp255((c + 516 * d) >> 8);
            out[3] = 255;
        }
    }
    myFrameUpdated = true;
}

// Appends one batch of samples to myPcm, feeding packets and pages until the decoder yields some;
// false when the pages run out or are bad.
bool OggStream::DecodeAudioBlock()
{
    OggTracks& t = *myTracks;
    for (;;)
    {
        float** pcm = nullptr;
        const int frames = vorbis_synthesis_pcmout(&t.vorbisDsp, &pcm);
        if (frames > 0)
        {
            for (int i = 0; i < frames; ++i)
                for (int channel = 0; channel < myChannels; ++channel)
                {
                    const float sample = std::clamp(pcm[channel][i], -1.0f, 1.0f);
                    // Moves the signed range to Allegro's unsigned one: -1.0 becomes 1, 0.0
                    // becomes 32768 and 1.0 becomes 65535.
                    myPcm.push_back(
                        static_cast<std::uint16_t>(std::lround(sample * 32767.0f) + 32768));
                }
            // Tells the decoder that the samples are used; otherwise the next call would return
            // them again.
            vorbis_synthesis_read(&t.vorbisDsp, frames);
            return true;
        }
        ogg_packet packet;
        const int got = ogg_stream_packetout(&t.vorbisStream, &packet);
        if (got > 0)
        {
            if (vorbis_synthesis(&t.vorbisBlock, &packet) == 0)
                vorbis_synthesis_blockin(&t.vorbisDsp, &t.vorbisBlock);
        }
        else if (got == 0 && !t.FeedPage())
        {
            return false;
        }
    }
}

void OggStream::PumpAudio()
{
    // Counts single samples, not frames: 8820 stereo frames make 17640.
    const std::size_t wanted = static_cast<std::size_t>(myAudioFrames) * myChannels;
    // Allegro hands out at most one free half of its buffer per call; a few calls catch up.
    for (int buffers = 0; buffers < 4; ++buffers)
    {
        auto* out = static_cast<std::uint16_t*>(get_audio_stream_buffer(myAudio));
        if (!out)
            return;
        while (myPcm.size() - myPcmRead < wanted && myTracks->feedAudio && DecodeAudioBlock())
        {}
        const std::size_t available = std::min(wanted, myPcm.size() - myPcmRead);
        std::copy_n(myPcm.begin() + static_cast<std::ptrdiff_t>(myPcmRead), available, out);
        // 0x8000 is silence in unsigned samples; it fills the rest of the buffer once the sound
        // has run out.
        std::fill(out + available, out + wanted, 0x8000);
        myPcmRead += available;
        // Used samples are cut off only after more than four buffers' worth, so the remainder is
        // not moved on every call.
        if (myPcmRead > wanted * 4)
        {
            myPcm.erase(myPcm.begin(), myPcm.begin() + static_cast<std::ptrdiff_t>(myPcmRead));
            myPcmRead = 0;
        }
        free_audio_stream_buffer(myAudio);
    }
}
