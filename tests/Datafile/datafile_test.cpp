#include "Datafile/datafile.h"
#include "dftestenv.h"
#include "../privatefolder.h"
#include "../threadname.h"

#include "Datafile/mediasystem.h"
#include "Utilities/workers.h"

#include <allegro.h>
#include <allegro/platform/aintunix.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

void PutBigEndian32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A scratch folder holding only the named media folders.
class MediaFolders
{
public:
    explicit MediaFolders(std::initializer_list<const char*> folders)
    {
        myRoot = RenaiTestScratchRoot() / ("df-folders-" + std::to_string(::getpid()));
        fs::remove_all(myRoot);
        fs::create_directories(myRoot / "datafiles/media");
        for (const char* folder : folders)
            fs::create_directory(myRoot / "datafiles/media" / folder);
    }
    ~MediaFolders() { fs::remove_all(myRoot); }
    const fs::path& Root() const { return myRoot; }

private:
    fs::path myRoot;
};

struct FolderCase
{
    int resolution;
    std::vector<const char*> present;
    const char* expected;
    float bitmapScale;
    float paperdollScale;
};

TEST(DfInitTest, ChoosesTheFirstExistingFolderOfTheResolutionsRow)
{
    const FolderCase cases[] = {
        {1, {"high", "med", "low"}, "datafiles/media/high", 1.0f, 1.0f},
        {1, {"low"}, "datafiles/media/low", 0.625f, 1.6f},
        {1, {"med", "low"}, "datafiles/media/med", 0.78125f, 1.28f},
        {2, {"high"}, "datafiles/media/high", 1.0f, 0.78125f},
        {2, {"high", "low"}, "datafiles/media/high", 1.0f, 0.78125f},
        {2, {"low"}, "datafiles/media/low", 0.625f, 1.25f},
        {3, {"med", "high"}, "datafiles/media/med", 0.78125f, 0.8f},
        {3, {"high"}, "datafiles/media/high", 1.0f, 0.625f},
    };
    for (const FolderCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "resolution " << c.resolution << ", first present " << c.present[0]);
        MediaFolders folders{};
        for (const char* folder : c.present)
            fs::create_directory(folders.Root() / "datafiles/media" / folder);
        ScopedCwd cwd(folders.Root());
        ASSERT_EQ(DfInit(nullptr, c.resolution), 0);
        EXPECT_STREQ(DfGetMediaFolder(), c.expected);
        EXPECT_FLOAT_EQ(DfGetBitmapScaleX(), c.bitmapScale);
        EXPECT_FLOAT_EQ(DfGetBitmapScaleY(), c.bitmapScale);
        EXPECT_FLOAT_EQ(DfPaperdollGetScaleX(), c.paperdollScale);
        EXPECT_FLOAT_EQ(DfPaperdollGetScaleY(), c.paperdollScale);
        DfCleanup();
    }
}

TEST(DfInitTest, InvalidResolutionOrNoFolderFailsAndKeepsThePrefix)
{
    MediaFolders folders{"low"};
    ScopedCwd cwd(folders.Root());
    ASSERT_EQ(DfInit(nullptr, 1), 0);
    DfCleanup();
    for (int resolution : {0, 4, -1})
        EXPECT_EQ(DfInit(nullptr, resolution), -1) << resolution;
    EXPECT_STREQ(DfGetMediaFolder(), "datafiles/media/low");
    EXPECT_FLOAT_EQ(DfGetBitmapScaleX(), 0.625f);

    fs::remove(folders.Root() / "datafiles/media/low");
    EXPECT_EQ(DfInit(nullptr, 1), -1);
    // A failed start leaves nothing running: the next start works.
    fs::create_directory(folders.Root() / "datafiles/media/med");
    ASSERT_EQ(DfInit(nullptr, 3), 0);
    EXPECT_STREQ(DfGetMediaFolder(), "datafiles/media/med");
    DfCleanup();
}

int OpenSockets()
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
    {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.string().rfind("socket:", 0) == 0)
            ++count;
    }
    return count;
}

// The game's window and input come from the platform layer: the media library opens no display
// connection of its own (so nothing polls it), and sound works with or without a display.
TEST(DfInitTest, StartsSoundWithoutAConnectionOfItsOwnWithOrWithoutADisplay)
{
    EXPECT_EXIT(
        {
            MediaFolders folders{"high"};
            ScopedCwd cwd(folders.Root());
            const int socketsBefore = OpenSockets();
            bool ok = DfInit(nullptr, 1) == 0 && DfIsMediaSystemRunning() && !DfIsAudioDisabled() &&
                      OpenSockets() == socketsBefore;
            DfCleanup();
            ::unsetenv("DISPLAY");
            ok = ok && DfInit(nullptr, 1) == 0 && !DfIsAudioDisabled();
            DfCleanup();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

std::atomic<int> theBackgroundCalls{0};
std::atomic<int> theSelfRemovingCalls{0};
std::string theBackgroundThreadName;  // written before theSelfRemovingCalls counts

void CountBackgroundCall(int /*threaded*/)
{
    ++theBackgroundCalls;
}

// A driver may unregister itself from its own background call.
void RemoveItself(int /*threaded*/)
{
    theBackgroundThreadName = CurrentThreadName();
    ++theSelfRemovingCalls;
    _unix_bg_man->unregister_func(RemoveItself);
}

bool Eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 500 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

TEST(DfInitTest, BackgroundFunctionsRunUntilDisabledOrUnregistered)
{
    MediaFolders folders{"high"};
    ScopedCwd cwd(folders.Root());
    ASSERT_EQ(DfInit(nullptr, 1), 0);
    ASSERT_TRUE(DfIsMediaSystemRunning());

    ASSERT_EQ(_unix_bg_man->register_func(CountBackgroundCall), 0);
    ASSERT_EQ(_unix_bg_man->register_func(RemoveItself), 0);
    EXPECT_TRUE(Eventually([] { return theBackgroundCalls >= 3; }));
    EXPECT_EQ(theSelfRemovingCalls, 1);
    EXPECT_EQ(theBackgroundThreadName, "sound-mixer");

    // Disabled, no round runs, nor is one still running once disable returns.
    _unix_bg_man->disable_interrupts();
    EXPECT_NE(_unix_bg_man->interrupts_disabled(), 0);
    const int held = theBackgroundCalls;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(theBackgroundCalls, held);
    _unix_bg_man->enable_interrupts();
    EXPECT_TRUE(Eventually([&] { return theBackgroundCalls > held; }));

    EXPECT_EQ(_unix_bg_man->unregister_func(CountBackgroundCall), 0);
    EXPECT_EQ(_unix_bg_man->unregister_func(CountBackgroundCall), -1);
    const int last = theBackgroundCalls;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(theBackgroundCalls, last);
    EXPECT_EQ(theSelfRemovingCalls, 1);
    DfCleanup();
}

void CountObject(DfObject* object, void* user)
{
    ASSERT_NE(object, nullptr);
    ++*static_cast<int*>(user);
}

TEST(DfLoadMainTest, CallsBackOncePerObjectWithTheUserPointer)
{
    ScopedCwd cwd(DF_FIXTURE_DIR);
    DfSetPassword(DF_TEST_PASSWORD);
    ASSERT_EQ(DfInit(nullptr, 1), 0);
    int count = 0;
    ASSERT_EQ(DfLoadMain(CountObject, &count), 0);
    // pic24, pic32, png, beep and its two interface-sound copies, blob, the nested file and the
    // object inside it.
    EXPECT_EQ(count, 9);
    DfUnloadMain();
    DfCleanup();
}

TEST(DfLoadMainTest, WrongPasswordOrMissingFileFails)
{
    ScopedCwd cwd(DF_FIXTURE_DIR);
    ASSERT_EQ(DfInit(nullptr, 1), 0);
    DfSetPassword("not-the-password");
    int count = 0;
    EXPECT_EQ(DfLoadMain(CountObject, &count), -1);
    EXPECT_EQ(DfPaperdollLoad(3, 1), -1);
    DfSetPassword(DF_TEST_PASSWORD);
    EXPECT_EQ(DfPaperdollLoad(3, 2), -1);  // no such file
    DfCleanup();

    MediaFolders empty{"high"};
    ScopedCwd emptyCwd(empty.Root());
    ASSERT_EQ(DfInit(nullptr, 1), 0);
    EXPECT_EQ(DfLoadMain(nullptr, nullptr), -1);
    DfCleanup();
}

using DfBitmapTest = DfLoadedTest;

TEST_F(DfBitmapTest, PixelsAreRedGreenBlueAlphaBytes)
{
    struct
    {
        const char* name;
        int depth;
    } const cases[] = {{"PIC32_TGA", 4}, {"PIC32_PNG", 4}, {"PIC24_BMP", 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DfBitmap bitmap = DfFindBitmap(c.name);
        EXPECT_EQ(DfBitmapGetWidth(bitmap), 4);
        EXPECT_EQ(DfBitmapGetHeight(bitmap), 2);
        ASSERT_EQ(DfBitmapGetDepth(bitmap), c.depth);
        const std::uint8_t* p = DfBitmapGetData(bitmap);
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], 0);
        if (c.depth == 4)
        {
            EXPECT_EQ(p[3], 255);
            // Second pixel: white at half alpha; third: (100, 150, 200) opaque.
            EXPECT_EQ(std::vector<int>(p + 4, p + 12),
                      (std::vector<int>{255, 255, 255, 128, 100, 150, 200, 255}));
        }
        else
        {
            EXPECT_EQ(std::vector<int>(p + 3, p + 9),
                      (std::vector<int>{255, 255, 255, 100, 150, 200}));
        }
    }
}

TEST_F(DfBitmapTest, BlitCopiesARectangleDestinationFirst)
{
    DfBitmap src = DfFindBitmap("PIC32_PNG");
    DfBitmap dst = DfFindBitmap("PIC32_TGA");
    // The top row's last two pixels onto the bottom row's first two.
    DfBitmapBlit(dst, 0, 1, src, 2, 0, 2, 1);
    const std::uint8_t* row1 = DfBitmapGetData(dst) + 4 * 4;
    EXPECT_EQ(std::vector<int>(row1, row1 + 8),
              (std::vector<int>{100, 150, 200, 255, 0, 255, 0, 64}));
    EXPECT_EQ(row1[8], 250);  // untouched
}

TEST_F(DfLoadedTest, RawDataIsTheObjectsBytes)
{
    const std::string blob = Bytes("BLOB_OGG");
    ASSERT_EQ(blob.size(), 768u);
    EXPECT_EQ(static_cast<unsigned char>(blob[0]), 0);
    EXPECT_EQ(static_cast<unsigned char>(blob[767]), 255);
    EXPECT_EQ(Bytes("SUB/INNER_TXT"), "nested raw data\n");
}

TEST_F(DfLoadedTest, PaperdollSlotsUseTheMediaFolder)
{
    // The PNG pictures are decoded on helper threads, or by the reader when none can start.
    for (const bool startsFail : {false, true})
    {
        SCOPED_TRACE(startsFail ? "no helper threads" : "helper threads");
        WorkerThreadSetStartsFail(startsFail);
        EXPECT_EQ(DfPaperdollIsLoaded(3, 1), 0);
        const unsigned starts = WorkerThreadStarts();
        const int loaded = DfPaperdollLoad(3, 1);  // high/0301.dat
        WorkerThreadSetStartsFail(false);
        ASSERT_EQ(loaded, 0);
        EXPECT_EQ(WorkerThreadStarts() > starts,
                  !startsFail && std::thread::hardware_concurrency() > 1);
        EXPECT_EQ(DfPaperdollIsLoaded(3, 1), -1);
        EXPECT_EQ(DfPaperdollIsLoaded(3, 0), 0);
        // The slot keeps its pictures packed; unpacked, each is the picture the file was made from
        // (the main datafile holds the same pictures). An RGBA PNG is kept as its file, which the
        // load need not decode; the others are decoded and packed.
        struct Case
        {
            std::string name;
            const char* source;
            int depth;
            bool keptAsPng;
        };
        std::vector<Case> cases = {{"FACE_TGA", "PIC32_TGA", 4, false},
                                   {"RGB_PNG", "PIC24_BMP", 3, false}};
        for (int i = 1; i <= 12; ++i)
            cases.push_back({"LOOK" + std::to_string(i) + "_PNG", "PIC32_PNG", 4, true});
        for (const auto& [name, source, depth, keptAsPng] : cases)
        {
            SCOPED_TRACE(name);
            const DfPackedPicture face = DfFindPaperdollPicture(3, 1, name.c_str());
            DfBitmap same = DfFindBitmap(source);
            ASSERT_NE(face.bytes, nullptr);
            ASSERT_EQ(face.depth, depth);
            ASSERT_EQ(face.width, DfBitmapGetWidth(same));
            ASSERT_EQ(face.height, DfBitmapGetHeight(same));
            EXPECT_EQ(face.size > 8 && std::memcmp(face.bytes, "\x89PNG\r\n\x1a\n", 8) == 0,
                      keptAsPng);
            std::vector<unsigned char> pixels(static_cast<size_t>(face.width) * face.height *
                                              depth);
            ASSERT_TRUE(DfUnpackPixels(face.bytes, face.size, pixels.data(), pixels.size()));
            EXPECT_FALSE(DfUnpackPixels(face.bytes, face.size, pixels.data(), pixels.size() - 1));
            EXPECT_FALSE(DfUnpackPixels(face.bytes, face.size / 2, pixels.data(), pixels.size()));
            // A byte changed before the end: the PNG's checksums catch it.
            std::vector<std::uint8_t> damaged(face.bytes, face.bytes + face.size);
            damaged[damaged.size() - 17] ^= 0x55;
            if (keptAsPng)
            {
                EXPECT_FALSE(
                    DfUnpackPixels(damaged.data(), damaged.size(), pixels.data(), pixels.size()));
            }
            for (const DfPackedChecks checks : {DfPackedChecks::All, DfPackedChecks::SummedAtLoad})
            {
                std::fill(pixels.begin(), pixels.end(), 0);
                ASSERT_TRUE(
                    DfUnpackPixels(face.bytes, face.size, pixels.data(), pixels.size(), checks));
                EXPECT_EQ(pixels[0], 255);
                EXPECT_EQ(std::memcmp(pixels.data(), DfBitmapGetData(same), pixels.size()), 0);
            }
        }
        DfPaperdollUnload(3, 1);
        EXPECT_EQ(DfPaperdollIsLoaded(3, 1), 0);
    }
    DfPaperdollUnload(3, 1);  // already empty: nothing happens
}

// A kept picture's bytes damaged after the load: unpacking fails or, when only the chunks' sums
// the load checked were hit and those are not checked again, gives the pixels; it never reads or
// writes past the bytes (the sanitizer builds) nor leaks. Damaged data with its chunk's sum
// written anew never unpacks: the pixels' own checksum is checked at every unpacking.
TEST_F(DfLoadedTest, AKeptPictureDamagedAfterTheLoadDoesNotUnpackWhole)
{
    ASSERT_EQ(DfPaperdollLoad(3, 1), 0);
    const DfPackedPicture kept = DfFindPaperdollPicture(3, 1, "LOOK1_PNG");
    ASSERT_EQ(std::memcmp(kept.bytes, "\x89PNG\r\n\x1a\n", 8), 0);
    const std::vector<std::uint8_t> file(kept.bytes, kept.bytes + kept.size);
    DfPaperdollUnload(3, 1);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kept.width) * kept.height * 4);
    const auto unpacks = [&](const std::vector<std::uint8_t>& bytes, DfPackedChecks checks) {
        return DfUnpackPixels(bytes.data(), bytes.size(), pixels.data(), pixels.size(), checks);
    };
    // Offsets past the signature: IHDR's body at 16, the first IDAT's at 41.
    ASSERT_EQ(std::string(file.begin() + 37, file.begin() + 41), "IDAT");
    struct Case
    {
        const char* what;
        std::size_t at;
        std::uint8_t flip;
        bool failsSummed;  // fails even when the sums are not checked again
    } const cases[] = {
        {"width", 16 + 3, 0x01, true},       {"colour type", 16 + 9, 0x04, true},
        {"interlaced", 16 + 12, 0x01, true}, {"zlib header", 41, 0x01, true},
        {"IHDR sum", 29, 0x10, false},       {"pixels' checksum", file.size() - 17, 0x55, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> damaged = file;
        damaged[c.at] ^= c.flip;
        EXPECT_FALSE(unpacks(damaged, DfPackedChecks::All));
        EXPECT_EQ(unpacks(damaged, DfPackedChecks::SummedAtLoad), !c.failsSummed);
    }
    // Every byte flipped and every shorter stream, whichever checks.
    for (std::size_t at = 0; at < file.size(); ++at)
    {
        std::vector<std::uint8_t> damaged = file;
        damaged[at] ^= 0xff;
        EXPECT_FALSE(unpacks(damaged, DfPackedChecks::All)) << "flipped at " << at;
        unpacks(damaged, DfPackedChecks::SummedAtLoad);
        const std::vector<std::uint8_t> cut(file.begin(), file.begin() + at);
        for (const DfPackedChecks checks : {DfPackedChecks::All, DfPackedChecks::SummedAtLoad})
            EXPECT_FALSE(unpacks(cut, checks)) << "cut at " << at;
    }
    // Every byte of the data chunk, its sum written anew.
    const std::uint32_t length = BigEndian32(&file[33]);
    for (std::size_t at = 41; at < 41 + length; ++at)
    {
        std::vector<std::uint8_t> damaged = file;
        damaged[at] ^= 0x01;
        PutBigEndian32(&damaged[41 + length],
                       static_cast<std::uint32_t>(crc32(0, &damaged[37], length + 4)));
        for (const DfPackedChecks checks : {DfPackedChecks::All, DfPackedChecks::SummedAtLoad})
            EXPECT_FALSE(unpacks(damaged, checks)) << "data flipped at " << at;
    }
    EXPECT_TRUE(unpacks(file, DfPackedChecks::SummedAtLoad));
}

// A doll whose picture's data is damaged with its chunk's sum written anew loads (its chunks
// are whole and summed right; the load decodes nothing, so it starts no helper), and the
// picture fails to unpack, however it is checked, where decoding without the pixels' checksum
// gives other pixels. The slot's path and the picture's name come with its bytes, for the
// message that ends the game.
TEST_F(DfLoadedTest, APictureWhoseDataIsDamagedUnderARightChunkSumNeverUnpacks)
{
    const unsigned starts = WorkerThreadStarts();
    ASSERT_EQ(DfPaperdollLoad(5, 1), 0);  // high/0501.dat
    EXPECT_EQ(WorkerThreadStarts(), starts) << "no picture to decode, no helper started";
    const std::string name = "DAMAGED_PNG";
    const DfPackedPicture damaged = DfFindPaperdollPicture(5, 1, name.c_str());
    ASSERT_EQ(damaged.width * damaged.height, 8);
    EXPECT_STREQ(damaged.datafile, "datafiles/media/high/0501.dat");
    EXPECT_EQ(damaged.name, name.c_str());
    std::vector<std::uint8_t> pixels(32);
    for (const DfPackedChecks checks : {DfPackedChecks::All, DfPackedChecks::SummedAtLoad})
        EXPECT_FALSE(
            DfUnpackPixels(damaged.bytes, damaged.size, pixels.data(), pixels.size(), checks));
    DfPaperdollUnload(5, 1);
}

// A picture cut short, or one with a wrong sum of its data chunk, which the load decodes rather
// than keeps: the doll is not loaded.
TEST_F(DfLoadedTest, ADollWithAPictureCutShortOrMissummedIsNotLoaded)
{
    for (const int outfit : {1, 2})  // high/0401.dat, high/0402.dat
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            EXPECT_EQ(DfPaperdollLoad(4, outfit), -1) << outfit;
            EXPECT_EQ(DfPaperdollIsLoaded(4, outfit), 0) << outfit;
        }
    }
    // Loads go on as before: the main datafile's PNG picture read again, a sound doll loaded.
    DfUnloadMain();
    ASSERT_EQ(DfLoadMain(nullptr, nullptr), 0);
    DfBitmap png = DfFindBitmap("PIC32_PNG");
    EXPECT_EQ(DfBitmapGetWidth(png), 4);
    EXPECT_EQ(DfBitmapGetData(png)[0], 255);
    ASSERT_EQ(DfPaperdollLoad(3, 1), 0);
    EXPECT_NE(DfFindPaperdollPicture(3, 1, "LOOK12_PNG").bytes, nullptr);
    DfPaperdollUnload(3, 1);
}

using DfDeathTest = DfLoadedTest;

TEST_F(DfDeathTest, BrokenInvariantsAreFatal)
{
    EXPECT_DEATH(DfFindObject("NO_SUCH_OBJECT"),
                 "Datafile/datafile.cpp:[0-9]+: failed assertion `cached'");
    EXPECT_DEATH(DfFindBitmap(nullptr), "failed assertion `name'");
    EXPECT_DEATH(DfFindBitmap("BLOB_OGG"), "failed assertion");
    EXPECT_DEATH(DfFindRawData("PIC32_TGA", nullptr), "failed assertion");
    EXPECT_DEATH(DfPaperdollLoad(64, 0), "failed assertion");
    EXPECT_DEATH(DfPaperdollIsLoaded(0, 3), "failed assertion");
    EXPECT_DEATH(DfFindPaperdollPicture(3, 1, "FACE_TGA"), "failed assertion `slot'");
    EXPECT_DEATH(DfBitmapGetWidth(nullptr), "failed assertion `bitmap'");
}

class DfSampleTest : public DfLoadedTest
{
protected:
    void SetUp() override
    {
        DfLoadedTest::SetUp();
        mySample = DfFindSample("BEEP_WAV");
    }
    // The voices playing the sample.
    std::vector<int> Voices() const
    {
        std::vector<int> voices;
        for (int voice = 0; voice < 256; ++voice)
            if (voice_check(voice) == reinterpret_cast<SAMPLE*>(mySample))
                voices.push_back(voice);
        return voices;
    }
    std::vector<int> VoiceVolumes() const
    {
        std::vector<int> volumes;
        for (int voice : Voices())
            volumes.push_back(voice_get_volume(voice));
        return volumes;
    }
    DfSample mySample = nullptr;
};

TEST_F(DfSampleTest, LengthIsFramesOverFrequency)
{
    EXPECT_DOUBLE_EQ(DfSampleGetLength(mySample), 0.1);
}

TEST_F(DfSampleTest, PlaysOnVoicesAndAdjustsEveryVoice)
{
    if (DfIsAudioDisabled())
        GTEST_SKIP() << "no sound driver here";
    set_volume(10, 10);
    DfSamplePlayLoop(mySample, 50);
    DfSamplePlayLoop(mySample, 60);
    int digital = 0, midi = 0;
    get_volume(&digital, &midi);
    EXPECT_EQ(digital, 10);  // looping play keeps the global volume
    ASSERT_EQ(Voices().size(), 2u);
    for (int voice : Voices())
    {
        EXPECT_EQ(voice_get_pan(voice), 128);
        EXPECT_EQ(voice_get_frequency(voice), 22050);  // 1000: the sample's own rate
    }
    const std::vector<int> before = VoiceVolumes();
    ASSERT_NE(before[0], before[1]);
    DfSampleSetVolumeLoop(mySample, 90);
    // Allegro reports volumes through its mixer's scale; both voices now agree.
    const std::vector<int> after = VoiceVolumes();
    EXPECT_EQ(after[0], after[1]);
    EXPECT_GT(after[0], std::max(before[0], before[1]));
    DfSampleStop(mySample);
    EXPECT_TRUE(Voices().empty());

    DfSamplePlay(mySample, 70);
    get_volume(&digital, &midi);
    EXPECT_EQ(digital, 255);
    EXPECT_EQ(midi, 255);
}

TEST(DfSilentTest, SamplesStillLookUpAndPlayingDoesNothing)
{
    EXPECT_EXIT(
        {
            UseNoSoundDriver();
            ScopedCwd cwd(DF_FIXTURE_DIR);
            DfSetPassword(DF_TEST_PASSWORD);
            bool ok =
                DfInit(nullptr, 1) == 0 && DfIsAudioDisabled() && DfLoadMain(nullptr, nullptr) == 0;
            if (ok)
            {
                DfSample sample = DfFindSample("BEEP_WAV");
                DfSamplePlay(sample, 100);
                DfSamplePlayLoop(sample, 100);
                DfSampleSetVolume(sample, 10);
                DfSampleStop(sample);
                ok = DfSampleGetLength(sample) > 0.09;
                DfUnloadMain();
            }
            DfCleanup();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
