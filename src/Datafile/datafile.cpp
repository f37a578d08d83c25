#include "Datafile/datafile.h"

#include "Datafile/dfinternal.h"
#include "Datafile/lod.h"
#include "Datafile/mediasystem.h"
#include "Utilities/assertion.h"
#include "Utilities/workers.h"
#include "buildsettings.h"

#include <allegro/internal/aintern.h>
#include <loadpng.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr const char* kMainDatafile = "datafiles/media/tavoni.dat";
// Pictures of the main datafile read only while they become a background (see LeaveOnDisk).
constexpr const char* kReadWhenShown[] = {"MAINMENU_PNG"};
constexpr int kPngType = DAT_ID('P', 'N', 'G', ' ');
// A doll picture packed by the layer; never a type read from a file (see PackPicture).
constexpr int kPackedType = DAT_ID('B', 'Q', 'P', 'K');
// A main datafile picture left on disk at load; never a type read from a file (see LeaveOnDisk).
constexpr int kOnDiskType = DAT_ID('B', 'Q', 'O', 'D');
constexpr int kVirtualVoices = 256;  // Allegro's number of virtual voices

struct DfFolderChoice
{
    const char* folder;
    float bitmapScale;
    float paperdollScale;
};

// Per wanted resolution (1 = 1024x768, 2 = 800x600, 3 = 640x480), the folders in the order tried.
const DfFolderChoice theFolderTable[3][3] = {
    {{"high", 1.0f, 1.0f}, {"med", 0.78125f, 1.28f}, {"low", 0.625f, 1.6f}},
    {{"med", 0.78125f, 1.0f}, {"high", 1.0f, 0.78125f}, {"low", 0.625f, 1.25f}},
    {{"low", 0.625f, 1.0f}, {"med", 0.78125f, 0.8f}, {"high", 1.0f, 0.625f}},
};

int theResolution = 0;
char theMediaFilenamePrefix[1024] = "";
float theBitmapScaleX = 1.0f;
float theBitmapScaleY = 1.0f;
float thePaperdollScaleX = 1.0f;
float thePaperdollScaleY = 1.0f;
int theDisableAudio = -1;
bool theLibraryStarted = false;
bool theTimerInstalled = false;
bool theSoundInstalled = false;

// Written by the load thread while the main thread waits; read by lookups afterwards.
std::atomic<DATAFILE*> theDataFile{nullptr};
DATAFILE* theDataFileCharacters[DF_CHARACTER_SLOTS][DF_OUTFIT_SLOTS] = {};
// The path each slot was last loaded from.
std::string theDataFileCharacterPaths[DF_CHARACTER_SLOTS][DF_OUTFIT_SLOTS];

// Guarded by DfLoadMutex().
std::string thePassword = BQ_DATAFILE_PASSWORD;
DfLoadCallback theLoadCallback = nullptr;
void* theLoadUser = nullptr;

std::atomic<DfLogFunction> theLogFunction{nullptr};

// The title picture is a texture once shown and the game never reads its pixels again; kept in
// the main datafile it would take 2.4 MB for the whole session. Such a picture is dropped as the
// datafile is read and read again through the cache (DfLodLoad) when it is needed.
void LeaveOnDisk(DATAFILE* object)
{
    if (object->type == kOnDiskType)
    {
        object->type = DAT_DATA;
        return;
    }
    if (!DfIsBitmapObject(object) || !DfIsReadWhenShown(get_datafile_property(object, DAT_NAME)))
        return;
    destroy_bitmap(static_cast<BITMAP*>(object->dat));
    object->dat = nullptr;
    object->type = kOnDiskType;
    object->size = 0;
}

void DfLoadTrampoline(DATAFILE* object)
{
    LeaveOnDisk(object);
    if (theLoadCallback)
        theLoadCallback(DfFromDatafile(object), theLoadUser);
}

// The packed form of a doll picture: this header, then the packed bytes (DfPackPixels). One block of Allegro's
// allocator, which frees it with the datafile as it frees data of a type it does not know.
struct PackedBlock
{
    int width;
    int height;
    int depth;
    std::size_t size;
    std::uint8_t bytes[1];
};

bool StartPacking(z_stream& stream)
{
    stream = {};
    // The fastest level: the game unpacks a picture whenever it comes back on screen.
    return deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

// The packed form of a picture of 3 or 4 bytes a pixel; null for another depth or without memory.
// The block grows as the packed bytes need it: pictures pack to a small part of their pixels, and
// a block of DfPackBound bytes for each picture being packed would take more than the picture.
PackedBlock* PackBitmap(BITMAP* bitmap)
{
    const int depth = bitmap_color_depth(bitmap) / 8;
    if ((depth != 3 && depth != 4) || bitmap->w < 1 || bitmap->h < 1)
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(bitmap->w) * bitmap->h * depth;
    z_stream stream;
    if (!StartPacking(stream))
        return nullptr;
    stream.next_in = bitmap->line[0];
    stream.avail_in = static_cast<uInt>(bytes);
    std::size_t capacity = bytes / 16 + 1024;
    auto* block = static_cast<PackedBlock*>(_AL_MALLOC(offsetof(PackedBlock, bytes) + capacity));
    int result = Z_OK;
    while (block != nullptr)
    {
        stream.next_out = block->bytes + stream.total_out;
        stream.avail_out = static_cast<uInt>(capacity - stream.total_out);
        result = deflate(&stream, Z_FINISH);
        if (result != Z_OK && result != Z_BUF_ERROR)
            break;
        capacity *= 2;
        void* larger = _AL_REALLOC(block, offsetof(PackedBlock, bytes) + capacity);
        if (larger == nullptr)
            _AL_FREE(block);
        block = static_cast<PackedBlock*>(larger);
    }
    const std::size_t size = stream.total_out;
    deflateEnd(&stream);
    if (block == nullptr || result != Z_STREAM_END)
    {
        _AL_FREE(block);
        return nullptr;
    }
    if (void* smaller = _AL_REALLOC(block, offsetof(PackedBlock, bytes) + size))
        block = static_cast<PackedBlock*>(smaller);
    block->width = bitmap->w;
    block->height = bitmap->h;
    block->depth = depth;
    block->size = size;
    return block;
}

void MakePacked(DATAFILE* object, PackedBlock* block)
{
    object->dat = block;
    object->type = kPackedType;
    object->size = static_cast<long>(offsetof(PackedBlock, bytes) + block->size);
}

// Called for each object as a doll datafile is read: packs a decoded picture. An object of the
// packed type in the file itself becomes plain data: only blocks made here are read as packed.
// Pictures stored as PNG are still their file bytes here (see PngJob).
void PackPicture(DATAFILE* object)
{
    if (object->type == kPackedType)
    {
        object->type = DAT_DATA;
        return;
    }
    if (object->type != DAT_BITMAP || object->dat == nullptr)
        return;
    BITMAP* bitmap = static_cast<BITMAP*>(object->dat);
    if (PackedBlock* block = PackBitmap(bitmap))
    {
        destroy_bitmap(bitmap);
        MakePacked(object, block);
    }
}

// A doll picture stored as PNG: decoding and packing it take most of a doll's load, so the file
// reader keeps its file bytes and helper threads decode and pack them while it reads on. The
// object holds the job until the file is read, then what the job made.
struct PngJob
{
    std::vector<std::uint8_t> file;  // emptied once decoded
    PackedBlock* block = nullptr;    // owned until handed to the object
    BITMAP* bitmap = nullptr;        // the same, for a picture that could not be packed

    ~PngJob()
    {
        _AL_FREE(block);
        if (bitmap)
            destroy_bitmap(bitmap);
    }

    void Run()
    {
        BITMAP* decoded = load_memory_png(file.data(), static_cast<int>(file.size()), nullptr);
        std::vector<std::uint8_t>().swap(file);
        if (decoded == nullptr)
            return;
        block = PackBitmap(decoded);
        if (block)
            destroy_bitmap(decoded);
        else
            bitmap = decoded;
    }
};

// The helper threads of one doll load, and its PNG jobs (owned). The reader hands each job on;
// with too many waiting it runs one itself, so at most one decoded picture a thread is in memory
// and the file bytes waiting stay few. Decoding on several threads at once is safe: loadpng only
// reads Allegro's colour settings, and a memory bitmap is two blocks of the C allocator. The
// helpers start with the first picture to decode: a doll of kept pictures needs none.
class PngJobs
{
public:
    PngJobs() = default;
    ~PngJobs() { Finish(); }

    PngJobs(const PngJobs&) = delete;
    PngJobs& operator=(const PngJobs&) = delete;

    PngJob* Add(std::vector<std::uint8_t> file)
    {
        if (!myHelpersAsked)
            StartHelpers();
        auto job = std::make_unique<PngJob>();
        job->file = std::move(file);
        PngJob* added = job.get();
        PngJob* runHere = nullptr;
        {
            std::lock_guard<std::mutex> lock(myMutex);
            myJobs.push_back(std::move(job));
            myWaiting.push_back(added);
            if (myThreads.empty() || myWaiting.size() > 2 * myThreads.size())
            {
                runHere = myWaiting.front();
                myWaiting.pop_front();
            }
        }
        myWork.notify_one();
        if (runHere)
            runHere->Run();
        return added;
    }

    // A picture kept as it is: a job done already, whose block the object takes at the end.
    PngJob* AddDone(PackedBlock* block)
    {
        auto job = std::make_unique<PngJob>();
        job->block = block;
        PngJob* added = job.get();
        std::lock_guard<std::mutex> lock(myMutex);
        myJobs.push_back(std::move(job));
        return added;
    }

    // Runs what is still waiting and waits for the helpers; every job is done afterwards.
    void Finish()
    {
        {
            std::lock_guard<std::mutex> lock(myMutex);
            myStop = true;
        }
        myWork.notify_all();
        while (PngJob* job = Next(false))
            job->Run();
        for (std::thread& thread : myThreads)
            thread.join();
        myThreads.clear();
    }

private:
    static constexpr unsigned kMostHelpers = 5;

    // Reader's thread, before the first job is handed on.
    void StartHelpers()
    {
        myHelpersAsked = true;
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned helpers = cores > 1 ? std::min(cores - 1, kMostHelpers) : 0;
        // Fewer helpers, or none, when the system gives no more: the reader runs what they do
        // not.
        while (myThreads.size() < helpers)
        {
            std::thread helper;
            if (!WorkerThreadStart(helper, "doll-decode", [this] { Work(); }))
                break;
            myThreads.push_back(std::move(helper));
        }
    }

    // The next waiting job; with wait, blocks until one comes or the reader is done (null).
    PngJob* Next(bool wait)
    {
        std::unique_lock<std::mutex> lock(myMutex);
        if (wait)
            myWork.wait(lock, [this] { return myStop || !myWaiting.empty(); });
        if (myWaiting.empty())
            return nullptr;
        PngJob* job = myWaiting.front();
        myWaiting.pop_front();
        return job;
    }

    void Work()
    {
        while (PngJob* job = Next(true))
            job->Run();
    }

    std::mutex myMutex;
    std::condition_variable myWork;
    std::vector<std::unique_ptr<PngJob>> myJobs;  // guarded by myMutex while the threads run
    std::deque<PngJob*> myWaiting;                // guarded by myMutex
    bool myStop = false;                          // guarded by myMutex
    std::vector<std::thread> myThreads;           // the reader's
    bool myHelpersAsked = false;                  // the reader's
};

// The jobs of the doll load running on this thread, if any: only there is a PNG object read as
// its file bytes.
thread_local PngJobs* theDollJobs = nullptr;

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Pictures wider or taller are decoded and packed as before.
constexpr std::uint32_t kMostPngSide = 16384;

bool IsPng(const std::uint8_t* bytes, std::size_t size)
{
    return size >= sizeof kPngSignature &&
           std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
}

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Whether loadpng would hand over an 8-bit RGBA PNG's pixels as they are stored: it corrects
// gamma for a screen gamma other than the 2.2 the file is taken to be made for.
bool LoadpngKeepsGamma()
{
    if (_png_screen_gamma == 0.0)
        return true;
    if (_png_screen_gamma == -1.0)
        return std::getenv("SCREEN_GAMMA") == nullptr;  // loadpng's default: 2.2
    return std::fabs(_png_screen_gamma - 2.2) < 1e-6;
}

// Whether a doll picture's PNG file is kept packed as it is, to be decoded only when the picture
// is unpacked (DfUnpackPixels): an 8-bit RGBA picture, not interlaced, without the chunks loadpng
// or the unpacking would change its pixels for, every chunk whole and summed right up to the end,
// so that a picture cut short or damaged still fails the load. Any other PNG is decoded and
// packed (PngJob).
bool KeepsPngAsItIs(const std::uint8_t* bytes, std::size_t size, int* width, int* height)
{
    if (!IsPng(bytes, size) || !LoadpngKeepsGamma())
        return false;
    std::size_t at = sizeof kPngSignature;
    bool header = false;
    bool data = false;
    while (size - at >= 12)
    {
        const std::uint32_t length = BigEndian32(bytes + at);
        if (length > size - at - 12)
            return false;
        const std::uint8_t* type = bytes + at + 4;
        const std::uint8_t* body = type + 4;
        if (crc32(crc32(0, nullptr, 0), type, length + 4) != BigEndian32(body + length))
            return false;
        at += 12 + static_cast<std::size_t>(length);
        const std::string_view name(reinterpret_cast<const char*>(type), 4);
        if (!header)
        {
            // 8 bits, RGBA, deflate, adaptive filters, not interlaced.
            if (name != "IHDR" || length != 13 || body[8] != 8 || body[9] != 6 || body[10] != 0 ||
                body[11] != 0 || body[12] != 0)
                return false;
            const std::uint32_t w = BigEndian32(body);
            const std::uint32_t h = BigEndian32(body + 4);
            if (w < 1 || h < 1 || w > kMostPngSide || h > kMostPngSide)
                return false;
            *width = static_cast<int>(w);
            *height = static_cast<int>(h);
            header = true;
        }
        else if (name == "IDAT")
            data = true;
        else if (name == "IEND")
            return data;
        // Colour and transparency information, and chunks a reader must understand.
        else if (name == "gAMA" || name == "sRGB" || name == "iCCP" || name == "cHRM" ||
                 name == "sBIT" || name == "tRNS" || (type[0] & 0x20) == 0)
            return false;
    }
    return false;
}

// A kept PNG's packed block: its file bytes.
PackedBlock* KeepPng(const std::vector<std::uint8_t>& file, int width, int height)
{
    auto* block = static_cast<PackedBlock*>(_AL_MALLOC(offsetof(PackedBlock, bytes) + file.size()));
    if (block == nullptr)
        return nullptr;
    block->width = width;
    block->height = height;
    block->depth = 4;
    block->size = file.size();
    std::memcpy(block->bytes, file.data(), file.size());
    return block;
}

// libpng reads a PNG in memory through this.
struct PngSource
{
    const std::uint8_t* next;
    std::size_t left;
};

void ReadPngBytes(png_structp png, png_bytep out, std::size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->left)
        png_error(png, "cut short");
    std::memcpy(out, source->next, count);
    source->next += count;
    source->left -= count;
}

// libpng's errors end the read (ReadPngRows), quietly: the caller reports the failure.
void QuitPngRead(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp /*png*/, png_const_charp /*message*/)
{}

// Decodes an 8-bit RGBA picture, not interlaced, of exactly pixelsSize bytes straight into
// pixels; false on any fault. libpng's errors jump back here, so no object with a destructor may
// live in this function.
bool ReadPngRows(png_structp png, png_infop info, PngSource* source, std::uint8_t* pixels,
                 std::size_t pixelsSize)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, ReadPngBytes);
    // The chunks' sums are known to be right: they are not summed again. The pixels' own
    // checksum is: data damaged with its chunk's sum written anew would decode to other pixels.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_benign_errors(png, 0);  // a wrong checksum of the pixels among them
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    if (depth != 8 || colour != PNG_COLOR_TYPE_RGBA || interlace != PNG_INTERLACE_NONE ||
        width > kMostPngSide || height > kMostPngSide || row * height != pixelsSize ||
        png_get_rowbytes(png, info) != row)
        return false;
    for (png_uint_32 y = 0; y < height; ++y)
        png_read_row(png, pixels + y * row, nullptr);
    png_read_end(png, nullptr);
    return true;
}

// A kept PNG's pixels, red, green, blue and alpha as loadpng gives them; false on damaged bytes
// or another size. summed: the bytes are a kept picture's, every chunk's sum checked at load, so
// the chunks are not walked again; the pixels' checksum is checked either way.
bool UnpackPng(const std::uint8_t* file, std::size_t size, bool summed, std::uint8_t* pixels,
               std::size_t pixelsSize)
{
    int width = 0;
    int height = 0;
    if (!summed && !KeepsPngAsItIs(file, size, &width, &height))
        return false;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuitPngRead, IgnorePngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    PngSource source = {file + sizeof kPngSignature, size - sizeof kPngSignature};
    png_set_sig_bytes(png, sizeof kPngSignature);
    const bool read = info != nullptr && ReadPngRows(png, info, &source, pixels, pixelsSize);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return read;
}

// Allegro's reader for PNG objects: loadpng's, but for a doll load (see PngJob). No exception may
// leave it (Allegro is C): no memory fails the object, as with loadpng.
void* ReadPngObject(PACKFILE* file, long size)
{
    if (size <= 0)
        return nullptr;
    try
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        if (pack_fread(bytes.data(), size, file) != size)
            return nullptr;
        if (theDollJobs)
        {
            int width = 0;
            int height = 0;
            if (!KeepsPngAsItIs(bytes.data(), bytes.size(), &width, &height))
                return theDollJobs->Add(std::move(bytes));
            PackedBlock* block = KeepPng(bytes, width, height);
            return block ? theDollJobs->AddDone(block) : nullptr;
        }
        return load_memory_png(bytes.data(), static_cast<int>(size), nullptr);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void DestroyPngObject(void* data)
{
    // A job of a doll load that failed on the way belongs to the load's jobs.
    if (data && !theDollJobs)
        destroy_bitmap(static_cast<BITMAP*>(data));
}

// Gives each PNG object of a doll datafile (nested ones too) what its job made; false when a
// picture could not be decoded, which fails the load as it does with loadpng's reader. An object
// whose picture failed is left empty.
bool TakeJobResults(DATAFILE* datafile)
{
    bool whole = true;
    for (DATAFILE* object = datafile; object->type != DAT_END; ++object)
    {
        if (object->type == DAT_FILE)
            whole = TakeJobResults(static_cast<DATAFILE*>(object->dat)) && whole;
        if (object->type != kPngType)
            continue;
        auto* job = static_cast<PngJob*>(object->dat);
        object->dat = nullptr;
        if (job->block)
            MakePacked(object, std::exchange(job->block, nullptr));
        else if (job->bitmap)
            object->dat = std::exchange(job->bitmap, nullptr);
        else
        {
            object->type = DAT_DATA;
            object->size = 0;
            whole = false;
        }
    }
    return whole;
}

DATAFILE* LoadDoll(const char* path)
{
    PngJobs jobs;
    theDollJobs = &jobs;
    DATAFILE* loaded = load_datafile_callback(path, PackPicture);
    jobs.Finish();
    const bool whole = loaded == nullptr || TakeJobResults(loaded);
    theDollJobs = nullptr;
    if (!whole)
    {
        unload_datafile(loaded);
        return nullptr;
    }
    return loaded;
}

}  // namespace

std::size_t DfPackBound(std::size_t size)
{
    // A raw stream has neither the zlib header nor the checksum that compressBound counts.
    return compressBound(static_cast<uLong>(size));
}

std::size_t DfPackPixels(const std::uint8_t* pixels, std::size_t size, std::uint8_t* packed)
{
    z_stream stream;
    if (!StartPacking(stream))
        return 0;
    stream.next_in = const_cast<Bytef*>(pixels);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = packed;
    stream.avail_out = static_cast<uInt>(DfPackBound(size));
    const int result = deflate(&stream, Z_FINISH);
    const std::size_t written = stream.total_out;
    deflateEnd(&stream);
    return result == Z_STREAM_END ? written : 0;
}

bool DfUnpackPixels(const std::uint8_t* packed, std::size_t size, std::uint8_t* pixels,
                    std::size_t pixelsSize, DfPackedChecks checks)
{
    // A raw deflate stream never begins with the PNG signature: its first block would be a
    // stored one whose length and inverted length disagree.
    if (IsPng(packed, size))
        return UnpackPng(packed, size, checks == DfPackedChecks::SummedAtLoad, pixels, pixelsSize);
    z_stream stream = {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(packed);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = pixels;
    stream.avail_out = static_cast<uInt>(pixelsSize);
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.total_out == pixelsSize;
    inflateEnd(&stream);
    return whole;
}

namespace {

void DfShutdownLibrary()
{
    if (theSoundInstalled)
        remove_sound();
    if (theTimerInstalled)
        remove_timer();
    if (theLibraryStarted)
        allegro_exit();
    theSoundInstalled = theTimerInstalled = theLibraryStarted = false;
    theDisableAudio = -1;
}

void DfUnloadPaperdolls()
{
    for (auto& character : theDataFileCharacters)
        for (DATAFILE*& slot : character)
        {
            if (slot)
                unload_datafile(slot);
            slot = nullptr;
        }
}

bool IsDirectory(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Sounds with Allegro's null driver never finish; that driver counts as no sound at all.
void DfStartSound()
{
    theDisableAudio = -1;
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) != 0)
    {
        DfLog(1, "No sound driver: running without sound.");
        return;
    }
    if (!digi_driver || digi_driver->id == DIGI_NONE)
    {
        remove_sound();
        DfLog(1, "Only the null sound driver is available: running without sound.");
        return;
    }
    theSoundInstalled = true;
    theDisableAudio = 0;
}

DATAFILE* DfCheckedSlot(int character, int outfit)
{
    RENAI_ASSERT(character >= 0 && character < DF_CHARACTER_SLOTS);
    RENAI_ASSERT(outfit >= 0 && outfit < DF_OUTFIT_SLOTS);
    return theDataFileCharacters[character][outfit];
}

bool IsDecodedType(int type)
{
    switch (type)
    {
    case DAT_BITMAP:
    case kPngType:
    case DAT_SAMPLE:
    case DAT_FILE:
    case DAT_FONT:
    case DAT_MIDI:
    case DAT_PALETTE:
    case DAT_RLE_SPRITE:
    case DAT_C_SPRITE:
    case DAT_XC_SPRITE:
    case DAT_PATCH:
        return true;
    default:
        return false;
    }
}

bool IsSoundOn()
{
    return theDisableAudio == 0;
}

void DfSetVoicesOfSample(DfSample sample, int volume, int playmode)
{
    RENAI_ASSERT(sample);
    if (!IsSoundOn())
        return;
    const SAMPLE* target = reinterpret_cast<SAMPLE*>(sample);
    for (int voice = 0; voice < kVirtualVoices; ++voice)
        if (voice_check(voice) == target)
        {
            voice_set_volume(voice, volume);
            voice_set_playmode(voice, playmode);
        }
}

}  // namespace

DfLock::DfLock(Mutex mutex) : myMutex(mutex)
{
    const int acquired = MutexAcquire(myMutex);
    RENAI_ASSERT(acquired == 0);
}

DfLock::~DfLock()
{
    MutexRelease(myMutex);
}

Mutex DfMakeProcessMutex()
{
    Mutex mutex = MutexCreate();
    RENAI_ASSERT(MutexIsValid(mutex));
    return mutex;
}

Mutex DfLoadMutex()
{
    static const Mutex theLoadMutex = DfMakeProcessMutex();
    return theLoadMutex;
}

DfPasswordScope::DfPasswordScope()
{
    packfile_password(thePassword.c_str());
}
DfPasswordScope::~DfPasswordScope()
{
    packfile_password(nullptr);
}

void DfLog(int level, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (DfLogFunction function = theLogFunction.load())
        function(level, text);
    else
        std::fprintf(stderr, "%s%s\n",
                     level == 0   ? "ERROR: "
                     : level == 1 ? "WARNING: "
                                  : "LOG: ",
                     text);
}

bool DfIsReadWhenShown(const char* name)
{
    for (const char* shown : kReadWhenShown)
        if (name != nullptr && std::strcmp(name, shown) == 0)
            return true;
    return false;
}

DATAFILE* DfReadFromMain(const char* name)
{
    if (!DfCheckDatafile(kMainDatafile, DfCheckKind::Needed))
        return nullptr;
    return load_datafile_object(kMainDatafile, name);
}

bool DfIsBitmapObject(const DATAFILE* object)
{
    return object && (object->type == DAT_BITMAP || object->type == kPngType);
}

void DfRegisterTraceHandler(DfTraceHandler handler)
{
    register_trace_handler(handler);
}

void DfSetLogFunction(DfLogFunction function)
{
    theLogFunction.store(function);
}

void DfSetPassword(const char* password)
{
    RENAI_ASSERT(password);
    DfLock lock(DfLoadMutex());
    thePassword = password;
}

int DfInit(void* /*context*/, int resolution)
{
    if (resolution < 1 || resolution > 3)
        return -1;
    RENAI_ASSERT(!theLibraryStarted);

    // The media system and its timer each start a thread; where the system gives no more
    // threads (a limit on the user's processes) the library runs on the none driver instead.
    // Datafiles, bitmaps and samples still work there; its timer would crash.
    bool headless = DfInstallMediaSystem() != 0;
    if (!headless && install_timer() != 0)
    {
        allegro_exit();
        headless = true;
    }
    if (headless)
    {
        if (DfInstallNoneSystem() != 0)
            return -1;
        DfLog(1, "The media library could not start its sound and timer: running without them.");
    }
    theLibraryStarted = true;
    theTimerInstalled = !headless;

    if (loadpng_init() != 0)
    {
        DfShutdownLibrary();
        return -1;
    }
    register_datafile_object(kPngType, ReadPngObject, DestroyPngObject);

    if (headless)
        theDisableAudio = -1;
    else
        DfStartSound();

    set_color_conversion(COLORCONV_NONE);
    // Loaded pictures keep their bytes as red, green, blue (alpha): no graphics mode is ever set.
    _rgb_r_shift_32 = 0;
    _rgb_g_shift_32 = 8;
    _rgb_b_shift_32 = 16;
    _rgb_a_shift_32 = 24;
    _rgb_r_shift_24 = 0;
    _rgb_g_shift_24 = 8;
    _rgb_b_shift_24 = 16;

    for (const DfFolderChoice& choice : theFolderTable[resolution - 1])
    {
        char candidate[sizeof theMediaFilenamePrefix];
        std::snprintf(candidate, sizeof candidate, "datafiles/media/%s", choice.folder);
        if (!IsDirectory(candidate))
            continue;
        std::snprintf(theMediaFilenamePrefix, sizeof theMediaFilenamePrefix, "%s", candidate);
        theResolution = resolution;
        theBitmapScaleX = theBitmapScaleY = choice.bitmapScale;
        thePaperdollScaleX = thePaperdollScaleY = choice.paperdollScale;
        return 0;
    }
    DfLog(1, "No media folder found for resolution %d.", resolution);
    DfShutdownLibrary();
    return -1;
}

int DfLoadMain(DfLoadCallback callback, void* user)
{
    DATAFILE* loaded = nullptr;
    {
        DfLock lock(DfLoadMutex());
        theLoadCallback = callback;
        theLoadUser = user;
        DfPasswordScope password;
        if (DfCheckDatafile(kMainDatafile, DfCheckKind::Needed))
            loaded = load_datafile_callback(kMainDatafile, DfLoadTrampoline);
        theLoadCallback = nullptr;
        theLoadUser = nullptr;
    }
    if (!loaded)
    {
        DfLog(1, "Could not load the main resource datafile \"%s\".", kMainDatafile);
        return -1;
    }
    if (DATAFILE* previous = theDataFile.exchange(loaded))
        unload_datafile(previous);
    DfUnloadPaperdolls();
    return 0;
}

void DfUnloadMain()
{
    DfUnloadPaperdolls();
    if (DATAFILE* previous = theDataFile.exchange(nullptr))
        unload_datafile(previous);
    DfLodFreeAll();
}

void DfCleanup()
{
    DfShutdownLibrary();
}

const char* DfGetMediaFolder()
{
    return theMediaFilenamePrefix;
}
bool DfIsAudioDisabled()
{
    return theDisableAudio != 0;
}
float DfGetBitmapScaleX()
{
    return theBitmapScaleX;
}
float DfGetBitmapScaleY()
{
    return theBitmapScaleY;
}
float DfPaperdollGetScaleX()
{
    return thePaperdollScaleX;
}
float DfPaperdollGetScaleY()
{
    return thePaperdollScaleY;
}

int DfPaperdollLoad(int character, int outfit)
{
    RENAI_ASSERT(!DfCheckedSlot(character, outfit));
    char path[sizeof theMediaFilenamePrefix + 16];
    std::snprintf(path, sizeof path, "%s/%.2d%.2d.dat", theMediaFilenamePrefix, character, outfit);
    DATAFILE* loaded = nullptr;
    {
        DfLock lock(DfLoadMutex());
        DfPasswordScope password;
        if (DfCheckDatafile(path, DfCheckKind::Needed))
            loaded = LoadDoll(path);
    }
    if (!loaded)
    {
        DfLog(1, "Could not load the paper-doll datafile \"%s\".", path);
        return -1;
    }
    theDataFileCharacters[character][outfit] = loaded;
    theDataFileCharacterPaths[character][outfit] = path;
    return 0;
}

void DfPaperdollUnload(int character, int outfit)
{
    if (DATAFILE* slot = DfCheckedSlot(character, outfit))
        unload_datafile(slot);
    theDataFileCharacters[character][outfit] = nullptr;
}

int DfPaperdollIsLoaded(int character, int outfit)
{
    return DfCheckedSlot(character, outfit) ? -1 : 0;
}

DfPackedPicture DfFindPaperdollPicture(int character, int outfit, const char* name)
{
    DATAFILE* slot = DfCheckedSlot(character, outfit);
    RENAI_ASSERT(slot);
    RENAI_ASSERT(name);
    DATAFILE* object = find_datafile_object(slot, name);
    RENAI_ASSERT(object && (object->type == kPackedType || DfIsBitmapObject(object)));
    DfPackedPicture picture;
    picture.datafile = theDataFileCharacterPaths[character][outfit].c_str();
    picture.name = name;
    if (object->type != kPackedType)
    {
        // Left unpacked at load: a depth the game does not draw, or no memory to pack it.
        BITMAP* bitmap = static_cast<BITMAP*>(object->dat);
        picture.width = bitmap->w;
        picture.height = bitmap->h;
        picture.depth = bitmap_color_depth(bitmap) / 8;
        return picture;
    }
    const auto* block = static_cast<const PackedBlock*>(object->dat);
    picture.width = block->width;
    picture.height = block->height;
    picture.depth = block->depth;
    picture.bytes = block->bytes;
    picture.size = block->size;
    return picture;
}

DfObject* DfFindObject(const char* name)
{
    RENAI_ASSERT(name);
    if (DATAFILE* main = theDataFile.load())
        if (DATAFILE* object = find_datafile_object(main, name);
            object && object->type != kOnDiskType)
            return DfFromDatafile(object);
    DfObject* cached = DfLodFind(name);
    if (cached == nullptr)
    {
        // Most often a cache file that failed its check: the message names it.
        const std::string failed = DfFailedCacheFiles();
        DfLog(0, "The resource \"%s\" is not loaded%s%s.", name,
              failed.empty() ? "" : "; cache datafiles left out: ", failed.c_str());
    }
    RENAI_ASSERT(cached);
    return cached;
}

bool DfHasObject(const char* name)
{
    if (name == nullptr)
        return false;
    if (DATAFILE* main = theDataFile.load())
        if (DATAFILE* object = find_datafile_object(main, name);
            object && object->type != kOnDiskType)
            return true;
    return DfLodHas(name);
}

DfBitmap DfFindBitmap(const char* name)
{
    DATAFILE* object = DfToDatafile(DfFindObject(name));
    RENAI_ASSERT(DfIsBitmapObject(object));
    return reinterpret_cast<DfBitmap>(object->dat);
}

static BITMAP* AsBitmap(DfBitmap bitmap)
{
    RENAI_ASSERT(bitmap);
    return reinterpret_cast<BITMAP*>(bitmap);
}

int DfBitmapGetWidth(DfBitmap bitmap)
{
    return AsBitmap(bitmap)->w;
}
int DfBitmapGetHeight(DfBitmap bitmap)
{
    return AsBitmap(bitmap)->h;
}

int DfBitmapGetDepth(DfBitmap bitmap)
{
    const int bytes = bitmap_color_depth(AsBitmap(bitmap)) / 8;
    return bytes < 1 ? 1 : bytes;
}

std::uint8_t* DfBitmapGetData(DfBitmap bitmap)
{
    return AsBitmap(bitmap)->line[0];
}

void DfBitmapBlit(DfBitmap dst, int dx, int dy, DfBitmap src, int sx, int sy, int w, int h)
{
    blit(AsBitmap(src), AsBitmap(dst), sx, sy, dx, dy, w, h);
}

DfSample DfFindSample(const char* name)
{
    DATAFILE* object = DfToDatafile(DfFindObject(name));
    RENAI_ASSERT(object->type == DAT_SAMPLE);
    return reinterpret_cast<DfSample>(object->dat);
}

void DfSamplePlay(DfSample sample, int volume)
{
    RENAI_ASSERT(sample);
    if (!IsSoundOn())
        return;
    set_volume(255, 255);
    play_sample(reinterpret_cast<SAMPLE*>(sample), volume, 128, 1000, 0);
}

void DfSamplePlayLoop(DfSample sample, int volume)
{
    RENAI_ASSERT(sample);
    if (IsSoundOn())
        play_sample(reinterpret_cast<SAMPLE*>(sample), volume, 128, 1000, 1);
}

void DfSampleStop(DfSample sample)
{
    RENAI_ASSERT(sample);
    if (IsSoundOn())
        stop_sample(reinterpret_cast<SAMPLE*>(sample));
}

// Every voice of the sample, not only the first one as Allegro's adjust_sample does.
void DfSampleSetVolume(DfSample sample, int volume)
{
    DfSetVoicesOfSample(sample, volume, PLAYMODE_PLAY);
}
void DfSampleSetVolumeLoop(DfSample sample, int volume)
{
    DfSetVoicesOfSample(sample, volume, PLAYMODE_LOOP);
}

double DfSampleGetLength(DfSample sample)
{
    RENAI_ASSERT(sample);
    const SAMPLE* s = reinterpret_cast<SAMPLE*>(sample);
    return s->freq > 0 ? static_cast<double>(s->len) / s->freq : 0.0;
}

DfRawData DfFindRawData(const char* name, std::size_t* sizeOut)
{
    DATAFILE* object = DfToDatafile(DfFindObject(name));
    // Decoded objects (pictures, samples, nested files) have no byte image of their own size.
    RENAI_ASSERT(!IsDecodedType(object->type));
    if (sizeOut)
        *sizeOut = static_cast<std::size_t>(object->size);
    return static_cast<DfRawData>(object->dat);
}
