#include "Datafile/lod.h"
#include "dftestenv.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

using DfLodTest = DfLoadedTest;

TEST_F(DfLodTest, SearchesTheCacheFilesInOrder)
{
    struct
    {
        const char* name;
        const char* bytes;  // null: in no cache file
    } const cases[] = {
        {"SHARED_BIN", "lod0"},  // in lod0.dat and high/lod.dat
        {"ONLY1A_BIN", "lod1a"},      {"ONLY2_BIN", "lod2"},
        {"ONLYHIGH_BIN", "onlyhigh"},  // the media folder's lod.dat
        {"NOWHERE_BIN", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!c.bytes)
        {
            EXPECT_EQ(DfLodLoad(c.name), -1);
            EXPECT_EQ(DfLodFind(c.name), nullptr);
            continue;
        }
        ASSERT_EQ(DfLodLoad(c.name), 0);
        EXPECT_EQ(DfFindObject(c.name), DfLodFind(c.name));
        EXPECT_EQ(Bytes(c.name), c.bytes);
    }
}

TEST_F(DfLodTest, MainDatafileWinsOverTheCache)
{
    ASSERT_EQ(DfLodLoad("BLOB_OGG"), 0);
    ASSERT_NE(DfLodFind("BLOB_OGG"), nullptr);
    EXPECT_EQ(Bytes("BLOB_OGG").size(), 768u);
}

TEST_F(DfLodTest, ReferenceCountsKeepEntriesUntilTheLastFree)
{
    ASSERT_EQ(DfLodLoad("ONLY2_BIN"), 0);
    ASSERT_EQ(DfLodLoad("ONLY2_BIN"), 0);
    DfObject* first = DfLodFind("ONLY2_BIN");
    DfLodRefInc("ONLY2_BIN");
    DfLodFree("ONLY2_BIN");
    DfLodFree("ONLY2_BIN");
    EXPECT_EQ(DfLodFind("ONLY2_BIN"), first);  // still the same copy, not read again
    DfLodFree("ONLY2_BIN");
    EXPECT_EQ(DfLodFind("ONLY2_BIN"), nullptr);
    DfLodFree("ONLY2_BIN");  // not an entry: ignored
    DfLodFree("NOWHERE_BIN");
    EXPECT_DEATH(DfLodRefInc("NOWHERE_BIN"),
                 "failed assertion `theLodMap.find\\(name\\) != theLodMap.end\\(\\)'");
}

TEST_F(DfLodTest, SepiaIsASeparateTintedEntry)
{
    ASSERT_EQ(DfLodLoad("PIC32_TGA"), 0);  // lod0's copy; the main file has its own
    EXPECT_EQ(DfLodFind("SEPIA:PIC32_TGA"), nullptr);
    ASSERT_EQ(DfLodLoad("SEPIA:PIC32_TGA"), 0);
    DfLodFree("PIC32_TGA");
    EXPECT_EQ(DfLodFind("PIC32_TGA"), nullptr);

    DfBitmap sepia = DfFindBitmap("SEPIA:PIC32_TGA");
    ASSERT_EQ(DfBitmapGetDepth(sepia), 4);
    const std::uint8_t* p = DfBitmapGetData(sepia);
    struct
    {
        int pixel;
        std::vector<int> rgba;
    } const cases[] = {
        {0, {30, 26, 20, 255}}, {1, {103, 92, 71, 128}}, {2, {57, 51, 40, 255}},
        {3, {58, 52, 40, 64}},  {5, {0, 0, 0, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::vector<int>(p + 4 * c.pixel, p + 4 * c.pixel + 4), c.rgba)
            << "pixel " << c.pixel;
    // The main file's picture is untouched.
    EXPECT_EQ(DfBitmapGetData(DfFindBitmap("PIC32_TGA"))[1], 0);
}

// A picture made a texture gives its pixels back and stays counted; wanted again before its
// last free, it is read (and tinted) again.
TEST_F(DfLodTest, AReleasedPictureIsReadAgainWhenWanted)
{
    const char* name = "SEPIA:PIC32_TGA";
    ASSERT_EQ(DfLodLoad(name), 0);
    ASSERT_EQ(DfLodLoad(name), 0);
    const DfBitmap before = DfFindBitmap(name);
    const std::vector<std::uint8_t> pixels(DfBitmapGetData(before),
                                           DfBitmapGetData(before) + 4 * 6);
    DfLodRelease(name);
    EXPECT_FALSE(DfLodHoldsPixels(name));
    EXPECT_TRUE(DfLodHas(name));
    EXPECT_TRUE(DfHasObject(name));
    EXPECT_FALSE(DfLodHoldsPixels(name)) << "asking whether it is there reads nothing";
    DfLodRelease(name);  // already released: nothing to do

    const DfBitmap again = DfFindBitmap(name);
    EXPECT_TRUE(DfLodHoldsPixels(name));
    EXPECT_EQ(std::vector<std::uint8_t>(DfBitmapGetData(again), DfBitmapGetData(again) + 4 * 6),
              pixels);
    DfLodRelease(name);
    DfLodFree(name);
    EXPECT_TRUE(DfLodHas(name)) << "one load is still counted";
    DfLodFree(name);
    EXPECT_FALSE(DfLodHas(name));
    EXPECT_EQ(DfLodFind(name), nullptr);

    // Anything but a picture keeps its bytes; a name that is no entry is ignored.
    ASSERT_EQ(DfLodLoad("ONLY2_BIN"), 0);
    DfLodRelease("ONLY2_BIN");
    EXPECT_TRUE(DfLodHoldsPixels("ONLY2_BIN"));
    EXPECT_EQ(Bytes("ONLY2_BIN"), "lod2");
    DfLodRelease("NOWHERE_BIN");
    EXPECT_FALSE(DfLodHas("NOWHERE_BIN"));

    // A released entry is emptied with the rest.
    ASSERT_EQ(DfLodLoad(name), 0);
    DfLodRelease(name);
    DfUnloadMain();
    EXPECT_FALSE(DfLodHas(name));
}

TEST_F(DfLodTest, SepiaOfANon32BitPictureIsRefused)
{
    EXPECT_EQ(DfLodLoad("SEPIA:PIC24_BMP"), -1);
    EXPECT_EQ(DfLodLoad("SEPIA:ONLY2_BIN"), -1);
    EXPECT_EQ(DfLodFind("SEPIA:PIC24_BMP"), nullptr);
    EXPECT_EQ(DfLodLoad("PIC24_BMP"), 0);
}

TEST_F(DfLodTest, SamplesComeFromTheCacheToo)
{
    ASSERT_EQ(DfLodLoad("VOICE_WAV"), 0);
    EXPECT_DOUBLE_EQ(DfSampleGetLength(DfFindSample("VOICE_WAV")), 0.1);
}

TEST_F(DfLodTest, FreeAllEmptiesTheCache)
{
    ASSERT_EQ(DfLodLoad("ONLY1A_BIN"), 0);
    ASSERT_EQ(DfLodLoad("SEPIA:PIC32_TGA"), 0);
    DfUnloadMain();
    EXPECT_EQ(DfLodFind("ONLY1A_BIN"), nullptr);
    EXPECT_EQ(DfLodFind("SEPIA:PIC32_TGA"), nullptr);
}

// Allegro writes its error variable on the thread that loads, once for every object it skips;
// the thread that started it keeps its errno (a system call's result checked there, such as the
// display connection's read, must not see a loader's 0).
TEST_F(DfLodTest, ALoadOnAnotherThreadLeavesTheStartingThreadsErrno)
{
    errno = EAGAIN;
    std::thread([] {
        EXPECT_EQ(DfLodLoad("ONLY2_BIN"), 0);
        DfLodFree("ONLY2_BIN");
    }).join();
    EXPECT_EQ(errno, EAGAIN);
}

// Eight loader threads load and free while the main thread looks the same names up.
TEST_F(DfLodTest, ConcurrentLoadsFreesAndLookups)
{
    const std::vector<std::string> names = {"SHARED_BIN",   "ONLY1A_BIN", "ONLY2_BIN",
                                            "ONLYHIGH_BIN", "PIC32_TGA",  "SEPIA:PIC32_TGA",
                                            "VOICE_WAV"};
    std::atomic<bool> failed{false};
    std::atomic<int> running{8};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 8; ++t)
        loaders.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
            {
                const std::string& name = names[(t + round) % names.size()];
                if (DfLodLoad(name.c_str()) != 0)
                    failed = true;
                if (name == "SEPIA:PIC32_TGA" &&
                    DfBitmapGetData(DfFindBitmap(name.c_str()))[1] != 26)
                    failed = true;  // tinted exactly once, never twice
                DfLodFree(name.c_str());
            }
            --running;
        });
    int lookups = 0;
    while (running > 0)
    {
        for (const std::string& name : names)
            if (DfObject* object = DfLodFind(name.c_str()))
                lookups += object != nullptr;
        EXPECT_EQ(Bytes("BLOB_OGG").size(), 768u);
    }
    for (std::thread& loader : loaders)
        loader.join();
    EXPECT_FALSE(failed);
    for (const std::string& name : names)
        EXPECT_EQ(DfLodFind(name.c_str()), nullptr) << name;
}

}  // namespace
