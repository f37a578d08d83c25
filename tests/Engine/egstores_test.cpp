/*
 * Exercises the record stores on real files: non-volatile story data, volatile characters and
 * variables, and globals with their unlockable items. The tests build files with StoryBuilder,
 * load them through Init or Read, and check lookups, return codes and what is written back. A
 * wrong checksum gives -2, while a missing file or a record of a foreign kind gives -1. The later
 * tests follow MergeGlobalsFile, which joins the player's file with the story data and writes the
 * result back, through missing, cut, garbage and unwritable files.
 */
#include "Engine/egglobals.h"
#include "Engine/egnonvolatiles.h"
#include "Engine/egvolatiles.h"
#include "SerDes/serdes.h"
#include "storybuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Binary mode keeps the bytes as they are on disk, so two files can be compared exactly. A file
// that can't be opened gives an empty string, not an error.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A size above the present one would pad the file with zeros instead of cutting it, and a missing
// file makes resize_file throw.
void Truncate(const std::string& path, size_t keep)
{
    std::filesystem::resize_file(path, keep);
}

// A small story-data file of the non-volatile kind.
uint32_t WriteNonVolatiles(const std::string& path)
{
    StoryBuilder story;
    story.AddEvent(0x10, SERDES_EVENT_TYPE_AUTO, 0, "first");
    story.AddEvent(0x11, SERDES_EVENT_TYPE_RANDOM, 0, "second");
    story.AddEvent(0x10, SERDES_EVENT_TYPE_AUTO, 0, "first again");  // replaces the first
    story.AddProcedure(0x20);
    story.AddFunction(0x30);
    story.AddLocation(0x40, "park", "park_bg");
    // Arc 0x52 goes into the file before 0x51, and both list event 0x11 on entry. A lookup in file
    // order would therefore find 0x52, while one by ascending id finds 0x51.
    SerdesArc* late = story.AddArc(0x52, SERDES_ARC_TYPE_AUTO);
    AddId(&late->enterEvents, 0x11);
    SerdesArc* early = story.AddArc(0x51, SERDES_ARC_TYPE_RANDOM);
    AddId(&early->enterEvents, 0x11);
    AddId(&early->memberEvents, 0x10);
    story.AddActivity(0x60, 0x10, 0x70, 3, "study");
    uint32_t crc = 0;
    EXPECT_EQ(story.Write(path, true, &crc), 0);
    return crc;
}

}  // namespace

TEST(EgNonVolatiles, ReadsAndVerifiesTheStory)
{
    const std::string path = StoryTempPath("datanv.ven");
    const uint32_t crc = WriteNonVolatiles(path);

    EgNonVolatiles store;
    ASSERT_EQ(store.Init(path.c_str(), crc, true), 0);
    ASSERT_NE(store.GetEvent(0x10), nullptr);
    EXPECT_STREQ(store.GetEvent(0x10)->name, "first again");
    // Three events were written, but two of them share id 0x10, so two remain.
    EXPECT_EQ(store.GetEventMap().size(), 2u);
    EXPECT_NE(store.GetProcedure(0x20), nullptr);
    EXPECT_NE(store.GetFunction(0x30), nullptr);
    EXPECT_NE(store.GetLocation(0x40), nullptr);
    EXPECT_EQ(store.GetActivityMap().size(), 1u);
    EXPECT_EQ(store.GetActivity(0x61), nullptr);
    EXPECT_EQ(store.FindEventArcEnter(0x11), store.GetArc(0x51));  // lowest id first
    EXPECT_EQ(store.FindEventArcMembers(0x10), store.GetArc(0x51));
    EXPECT_EQ(store.FindEventArcExit(0x11), nullptr);

    const struct
    {
        const char* name;
        std::string path;
        uint32_t crc;
        bool verify;
        int expected;
    } cases[] = {
        {"wrong crc", path, crc ^ 1, true, -2},
        {"wrong crc unverified", path, crc ^ 1, false, 0},
        {"missing file", StoryTempPath("missing.ven"), crc, true, -1},
    };
    // The same store serves all cases, so Init also has to work on a store that is already filled.
    for (const auto& c : cases)
        EXPECT_EQ(store.Init(c.path.c_str(), c.crc, c.verify), c.expected) << c.name;

    // Cut inside an object or inside the epilogue's tag: never 0. (The raw word after the tag
    // is not compared; the register covers every byte before it.)
    const uintmax_t size = std::filesystem::file_size(path);
    for (uintmax_t keep : {size - 5, size - 8, size - 9, uintmax_t{3}})
    {
        // Each cut starts from a fresh copy, so the lengths don't build on each other and the
        // whole file stays intact.
        std::filesystem::copy_file(path, path + ".cut",
                                   std::filesystem::copy_options::overwrite_existing);
        Truncate(path + ".cut", keep);
        EXPECT_NE(store.Init((path + ".cut").c_str(), crc, true), 0) << keep;
    }
}

// The first load puts event 0x10 and location 0x40 into the store, and the second file has an
// event ahead of the character that doesn't belong there. An empty store afterwards shows that
// both the old records and those read before the failure are dropped.
TEST(EgNonVolatiles, ForeignKindEmptiesTheStore)
{
    const std::string good = StoryTempPath("good.ven");
    const uint32_t crc = WriteNonVolatiles(good);
    EgNonVolatiles store;
    ASSERT_EQ(store.Init(good.c_str(), crc, true), 0);

    StoryBuilder story;
    story.AddEvent(0x10, SERDES_EVENT_TYPE_AUTO, 0, "event");
    story.AddCharacter(0x80, "A", "B");
    story.AddEvent(0x12, SERDES_EVENT_TYPE_AUTO, 0, "after");
    const std::string path = StoryTempPath("foreign.ven");
    uint32_t foreignCrc = 0;
    ASSERT_EQ(story.Write(path, true, &foreignCrc), 0);
    // The checksum is the right one for this file, so the failure comes from its contents; a
    // failed verification would give -2.
    EXPECT_EQ(store.Init(path.c_str(), foreignCrc, true), -1);
    EXPECT_TRUE(store.GetEventMap().empty());
    EXPECT_EQ(store.GetLocation(0x40), nullptr);
}

TEST(EgVolatiles, ReadWriteAndKinds)
{
    StoryBuilder story;
    // The ids go in as 0x2, 0x9, 0x1, 0x3 with the kinds mixed, so the sorted order checked
    // further down can't simply be the order of the input file.
    story.AddVariable(0x2, 7);
    story.AddCharacter(0x9, "Zed", "Last");
    story.AddVariable(0x1, -4);
    story.AddCharacter(0x3, "Amy", "First")->stats.popularity = 42;
    const std::string path = StoryTempPath("datav.ven");
    uint32_t crc = 0;
    ASSERT_EQ(story.Write(path, true, &crc), 0);

    EgVolatiles store;
    EXPECT_EQ(store.Init(path.c_str(), crc ^ 1, true), -2);
    ASSERT_EQ(store.Init(path.c_str(), crc, true), 0);
    EXPECT_EQ(store.GetVariable(0x1)->value, -4);
    EXPECT_EQ(store.GetCharacter(0x3)->stats.popularity, 42);
    EXPECT_EQ(store.GetCharacterMap().size(), 2u);
    EXPECT_EQ(store.GetVariable(0x5), nullptr);

    // Write: characters ascending, then variables ascending.
    const std::string out = StoryTempPath("volatiles.out");
    SerdesContext* ctx = SerdesCreateContextForWrite(out.c_str(), 0);
    ASSERT_EQ(store.Write(ctx), 0);
    // The context is closed before the file is read back, so the test looks at the finished
    // output.
    ASSERT_EQ(SerdesDestroyContext(ctx), 0);
    StoryReadResult read = StoryReadFile(out, false);
    ASSERT_EQ(read.objects.size(), 4u);
    const std::pair<uint32_t, uint32_t> order[] = {{SERDES_TAG_CHARACTER, 0x3},
                                                   {SERDES_TAG_CHARACTER, 0x9},
                                                   {SERDES_TAG_VARIABLE, 0x1},
                                                   {SERDES_TAG_VARIABLE, 0x2}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(read.objects[i].first, order[i].first);
        // The cast fits both kinds only as long as each record begins with its 32-bit id.
        EXPECT_EQ(*static_cast<uint32_t*>(read.objects[i].second), order[i].second);  // id first
    }
    // The objects that were read belong to the test, which has to release them.
    StoryFreeObjects(read.objects);

    // A file holding a location fails (what came before stays).
    StoryBuilder bad;
    bad.AddVariable(0x1, 1);
    bad.AddLocation(0x40, "park", "bg");
    const std::string badPath = StoryTempPath("bad-datav.ven");
    ASSERT_EQ(bad.Write(badPath, true, &crc), 0);
    // Writing the bad file also replaced crc, so verification passes and -1 is due to the
    // location. Unlike EgNonVolatiles, this store isn't emptied on such a failure.
    EXPECT_EQ(store.Init(badPath.c_str(), crc, true), -1);
    EXPECT_NE(store.GetVariable(0x1), nullptr);
}

// Merge acts on ids that both stores hold: the target's record takes the saved values, and the id
// disappears from the source. Variable 0x2 is only in the target and keeps its 2; variable 0x5 is
// only in the source, so it isn't added and stays where it was.
TEST(EgVolatiles, MergeCopiesSavedValuesIntoExistingRecords)
{
    StoryBuilder running;
    running.AddCharacter(0x3, "Amy", "Old")->stats.physical = 100;
    running.AddVariable(0x1, 1);
    running.AddVariable(0x2, 2);
    StoryBuilder saved;
    saved.AddCharacter(0x3, "Amy", "New")->stats.physical = 900;
    saved.AddVariable(0x1, 11);
    saved.AddVariable(0x5, 55);  // unknown to the running game
    const std::string a = StoryTempPath("running.ven");
    const std::string b = StoryTempPath("saved.ven");
    ASSERT_EQ(running.Write(a, false), 0);
    ASSERT_EQ(saved.Write(b, false), 0);

    EgVolatiles store;
    EgVolatiles other;
    ASSERT_EQ(store.Init(a.c_str(), 0, false), 0);
    ASSERT_EQ(other.Init(b.c_str(), 0, false), 0);
    // Taken before the merge to show that records are updated in place: a pointer obtained earlier
    // must stay valid and see the new values.
    SerdesCharacter* amy = store.GetCharacter(0x3);
    SerdesVariable* one = store.GetVariable(0x1);
    store.Merge(other);

    EXPECT_EQ(store.GetCharacter(0x3), amy);  // same record, saved values
    EXPECT_STREQ(amy->lastName, "New");
    EXPECT_EQ(amy->stats.physical, 900);
    EXPECT_EQ(store.GetVariable(0x1), one);
    EXPECT_EQ(one->value, 11);
    EXPECT_EQ(store.GetVariable(0x2)->value, 2);
    EXPECT_EQ(store.GetVariable(0x5), nullptr);
    EXPECT_EQ(other.GetCharacter(0x3), nullptr);  // taken over
    EXPECT_EQ(other.GetVariable(0x1), nullptr);
    EXPECT_EQ(other.GetVariable(0x5)->value, 55);  // stays with the other store
}

namespace {

// The globals story data: two globals and three items, one of them listed twice.
uint32_t WriteGlobals(const std::string& path)
{
    StoryBuilder story;
    story.AddGlobal(0x2, 20);
    story.AddOmake(0x30, 1, 5, "third", "C_PNG");
    story.AddOmake(0x10, 1, 5, "first", "");
    story.AddGlobal(0x1, 10);
    story.AddOmake(0x20, 2, 5, "second", "B_OGG");
    story.AddOmake(0x30, 1, 5, "third again", "D_PNG");
    uint32_t crc = 0;
    EXPECT_EQ(story.Write(path, true, &crc), 0);
    return crc;
}

}  // namespace

TEST(EgGlobals, ReadKeepsFileOrderAndResources)
{
    const std::string path = StoryTempPath("datag.ven");
    const uint32_t crc = WriteGlobals(path);
    EgGlobals store;
    EXPECT_EQ(store.Init(path.c_str(), crc ^ 1, true), -2);
    ASSERT_EQ(store.Init(path.c_str(), crc, true), 0);
    EXPECT_EQ(store.GetGlobal(0x1)->value, 10);
    EXPECT_STREQ(store.GetOmake(0x30)->title, "third again");
    // Item 0x30 was written first and again last. The later record supplies the title and
    // resource, but the item keeps its first place in the list, which gives 0x30, 0x10, 0x20
    // without a duplicate.
    EXPECT_EQ(store.GetOmakeWellOrderedList(), (EgOmakeList{0x30, 0x10, 0x20}));
    EXPECT_EQ(store.GetOmakeMap().size(), 3u);
    EXPECT_EQ(store.GetOmakeFromResource("D_PNG"), store.GetOmake(0x30));
    EXPECT_EQ(store.GetOmakeFromResource("C_PNG"), nullptr);  // replaced with its item
    EXPECT_EQ(store.GetOmakeFromResource("B_OGG"), store.GetOmake(0x20));
    EXPECT_EQ(store.GetOmakeFromResource(""), nullptr);
    // The store still holds the records of the earlier load, and an Init that fails on a missing
    // file must not leave them behind.
    EXPECT_EQ(store.Init(StoryTempPath("none.ven").c_str(), crc, true), -1);
    EXPECT_TRUE(store.GetOmakeMap().empty());
}

TEST(EgGlobals, WriteThenReadGivesTheSameRecordsInAscendingOrder)
{
    const std::string path = StoryTempPath("datag2.ven");
    const uint32_t crc = WriteGlobals(path);
    EgGlobals store;
    ASSERT_EQ(store.Init(path.c_str(), crc, true), 0);
    store.GetOmake(0x20)->seen = 1;
    const std::string omake = StoryTempPath("omake-roundtrip.sav");
    ASSERT_EQ(store.Write(omake.c_str()), 0);
    // Write works through a temporary file next to the target, and none may remain after a
    // success.
    EXPECT_FALSE(std::filesystem::exists(omake + ".tmp"));

    EgGlobals back;
    ASSERT_EQ(back.Read(omake.c_str(), 0, false), 0);
    // The story's order 0x30, 0x10, 0x20 doesn't survive a write, because items are written by
    // ascending id. Whoever needs the story's order has to take it from the story data and not
    // from this file.
    EXPECT_EQ(back.GetOmakeWellOrderedList(), (EgOmakeList{0x10, 0x20, 0x30}));
    EXPECT_EQ(back.GetGlobal(0x2)->value, 20);
    EXPECT_EQ(back.GetOmake(0x20)->seen, 1);
    EXPECT_STREQ(back.GetOmake(0x30)->resource, "D_PNG");
    // The same bytes again: nothing was lost or reordered on the way.
    const std::string again = StoryTempPath("omake-again.sav");
    ASSERT_EQ(back.Write(again.c_str()), 0);
    EXPECT_EQ(FileText(again), FileText(omake));
}

// The smaller counter wins, compared as signed numbers, so -1 beats 2. The seen flag and the
// global's value come from the file whatever the store held: in the second case the store keeps
// counter 5 against 7, yet its seen flag drops from 1 to 0.
TEST(EgGlobals, MergeTakesTheSmallerCounterAndTheFilesSeenFlag)
{
    const struct
    {
        int16_t store;
        int16_t file;
        uint8_t storeSeen;
        uint8_t fileSeen;
        int16_t counter;
    } cases[] = {
        {5, 3, 0, 1, 3},
        {5, 7, 1, 0, 5},
        {0, 4, 1, 1, 0},  // unlocked stays unlocked
        {2, -1, 0, 0, -1},
    };
    for (const auto& c : cases)
    {
        StoryBuilder mine;
        mine.AddOmake(0x10, 1, c.store, "t", "")->seen = c.storeSeen;
        mine.AddGlobal(0x1, 1);
        StoryBuilder file;
        file.AddOmake(0x10, 1, c.file, "t", "")->seen = c.fileSeen;
        file.AddOmake(0x99, 1, 0, "only in file", "");
        file.AddGlobal(0x1, 9);
        const std::string a = StoryTempPath("merge-a.sav");
        const std::string b = StoryTempPath("merge-b.sav");
        ASSERT_EQ(mine.Write(a, false), 0);
        ASSERT_EQ(file.Write(b, false), 0);
        EgGlobals store;
        EgGlobals other;
        ASSERT_EQ(store.Read(a.c_str(), 0, false), 0);
        ASSERT_EQ(other.Read(b.c_str(), 0, false), 0);
        store.Merge(other);
        EXPECT_EQ(store.GetOmake(0x10)->counter, c.counter);
        EXPECT_EQ(store.GetOmake(0x10)->seen, c.fileSeen);
        EXPECT_EQ(store.GetGlobal(0x1)->value, 9);
        // An item known only to the file must not be added. The map is asked directly because
        // GetOmake stops the program on an unknown id.
        EXPECT_EQ(store.GetOmakeMap().count(0x99), 0u);
    }
}

// GetEvent or GetVariable return null for an unknown id, but these two getters end the program, so
// callers must know that the id exists. The patterns are regular expressions matched against the
// text of the failed condition, so that text and the patterns have to change together.
TEST(EgGlobalsDeathTest, MissingIdsStopTheProgram)
{
    EgGlobals store;
    EXPECT_DEATH(store.GetGlobal(0x1234), "myGlobalMap.find\\(id\\) != myGlobalMap.end\\(\\)");
    EXPECT_DEATH(store.GetOmake(0x1234), "myOmakeMap.find\\(id\\) != myOmakeMap.end\\(\\)");
}

// Gives each test a store loaded from the story data, in which items 0x10, 0x20 and 0x30 all have
// counter 5 and globals 0x1 and 0x2 hold 10 and 20. SetUp only names the player's file; a test
// that needs one writes it.
class GlobalsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = StoryTempPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        omake = folder + "/omake.sav";
        const std::string datag = folder + "/datag.ven";
        const uint32_t crc = WriteGlobals(datag);
        ASSERT_EQ(store.Init(datag.c_str(), crc, true), 0);
    }

    // An omake.sav in which the player unlocked item 0x20 and saw it.
    void WritePlayersFile()
    {
        // Item 0x30 isn't written here, so after a merge it must still have the story's counter.
        StoryBuilder file;
        file.AddGlobal(0x1, 77);
        file.AddOmake(0x10, 1, 4, "first", "");
        file.AddOmake(0x20, 2, 0, "second", "B_OGG")->seen = 1;
        ASSERT_EQ(file.Write(omake, false), 0);
    }

    std::string folder;
    std::string omake;
    EgGlobals store;
};

TEST_F(GlobalsFileTest, MissingFileIsCreatedFromTheStoryData)
{
    ASSERT_EQ(store.MergeGlobalsFile(omake.c_str()), 0);
    EgGlobals back;
    ASSERT_EQ(back.Read(omake.c_str(), 0, false), 0);
    EXPECT_EQ(back.GetOmakeMap().size(), 3u);
    EXPECT_EQ(back.GetGlobal(0x1)->value, 10);
    // An absent file is a normal first start and not damage, so nothing is set aside.
    EXPECT_FALSE(std::filesystem::exists(omake + ".bad"));
}

TEST_F(GlobalsFileTest, PlayersUnlocksAreMergedAndWrittenBack)
{
    WritePlayersFile();
    ASSERT_EQ(store.MergeGlobalsFile(omake.c_str()), 0);
    // The story has 5 for each item, so taking the smaller counter gives 0 for item 0x20 and 4 for
    // 0x10. Item 0x30 isn't in the player's file and is written back with 5.
    EXPECT_EQ(store.GetOmake(0x20)->counter, 0);
    EXPECT_EQ(store.GetOmake(0x20)->seen, 1);
    EXPECT_EQ(store.GetOmake(0x10)->counter, 4);
    EXPECT_EQ(store.GetGlobal(0x1)->value, 77);
    EgGlobals back;
    ASSERT_EQ(back.Read(omake.c_str(), 0, false), 0);
    EXPECT_EQ(back.GetOmake(0x20)->counter, 0);
    EXPECT_EQ(back.GetOmake(0x30)->counter, 5);
}

TEST_F(GlobalsFileTest, DamagedFileKeepsWhatWasReadAndIsSetAside)
{
    WritePlayersFile();
    const std::string original = FileText(omake);
    Truncate(omake, original.size() - 3);  // the last item (0x20) is cut
    const std::string damaged = FileText(omake);
    // Damage doesn't make the call fail. The global and item 0x10, which stand before the cut, are
    // merged, the damaged bytes end up in the .bad file, and a readable file takes their place.
    EXPECT_EQ(store.MergeGlobalsFile(omake.c_str()), 0);
    EXPECT_EQ(store.GetOmake(0x10)->counter, 4);  // read before the damage
    EXPECT_EQ(store.GetGlobal(0x1)->value, 77);
    EXPECT_EQ(FileText(omake + ".bad"), damaged);
    EgGlobals back;
    EXPECT_EQ(back.Read(omake.c_str(), 0, false), 0);

    // Garbage instead of a stream: nothing read, nothing unlocked lost, no crash, and the copy
    // kept before (which may hold unlocks this one lacks) stays beside it.
    std::ofstream(omake, std::ios::binary | std::ios::trunc) << "not a stream at all";
    EXPECT_EQ(store.MergeGlobalsFile(omake.c_str()), 0);
    // The 4 comes from the first merge, which the store still holds; the garbage added nothing and
    // took nothing away.
    EXPECT_EQ(store.GetOmake(0x10)->counter, 4);
    EXPECT_EQ(FileText(omake + ".bad"), damaged);
    EXPECT_EQ(FileText(omake + ".bad2"), "not a stream at all");
}

// Tries each length from 0 to one byte short of the whole file. A cut that falls exactly between
// two objects looks like a shorter but sound file and leaves no .bad copy, while a cut inside an
// object has to leave one.
TEST_F(GlobalsFileTest, EveryCutKeepsEveryItemThatWasRead)
{
    // Items with scripts, so cuts fall between commands too.
    StoryBuilder file;
    file.AddGlobal(0x1, 77);
    const std::pair<uint32_t, int16_t> unlocked[] = {{0x10, 0}, {0x20, 1}, {0x30, 2}};
    for (const auto& [id, counter] : unlocked)
    {
        SerdesOmake* item = file.AddOmake(id, 1, counter, "item", "");
        for (int i = 0; i < 3; ++i)
            CmdSetGlobal(&item->cmds, 0x2, static_cast<float>(i));
    }
    ASSERT_EQ(file.Write(omake, false), 0);
    const std::string whole = FileText(omake);

    const std::vector<uint64_t> ends = StoryObjectEnds(omake);
    // One global and three items: ends[0] is where the global stops, and ends[i + 1] is where item
    // i stops.
    ASSERT_EQ(ends.size(), 4u);

    const std::string datag = folder + "/datag.ven";
    const uint32_t crc = WriteGlobals(datag);
    for (size_t length = 0; length < whole.size(); ++length)
    {
        SCOPED_TRACE(length);
        // A copy left from the previous length would break the check that none exists, and would
        // also push the next copy to another name.
        std::filesystem::remove(omake + ".bad");
        std::ofstream(omake, std::ios::binary | std::ios::trunc) << whole.substr(0, length);
        // A merge changes the store's counters, so a shared store would carry unlocks from one
        // length into the next.
        EgGlobals merged;
        ASSERT_EQ(merged.Init(datag.c_str(), crc, true), 0);
        ASSERT_EQ(merged.MergeGlobalsFile(omake.c_str()), 0);

        const bool between = length == 0 || std::count(ends.begin(), ends.end(), length) == 1;
        if (between)
            EXPECT_FALSE(std::filesystem::exists(omake + ".bad"));
        else
            EXPECT_EQ(FileText(omake + ".bad"), whole.substr(0, length));
        // At exactly ends[0] bytes the global is complete and its 77 is taken; with one byte less
        // the story's 10 stays.
        EXPECT_EQ(merged.GetGlobal(0x1)->value, length >= ends[0] ? 77 : 10);
        EgGlobals back;
        ASSERT_EQ(back.Read(omake.c_str(), 0, false), 0);
        for (size_t i = 0; i < 3; ++i)
        {
            // The file's counters 0, 1 and 2 are all below the story's 5, so an item that was read
            // completely shows its own counter. An item that was cut is dropped as a whole and
            // stays at 5.
            const int16_t expected = length >= ends[i + 1] ? unlocked[i].second : 5;
            EXPECT_EQ(merged.GetOmake(unlocked[i].first)->counter, expected) << i;
            EXPECT_EQ(back.GetOmake(unlocked[i].first)->counter, expected) << i;
        }
    }
}

TEST_F(GlobalsFileTest, FailedWriteLeavesTheOldFile)
{
    WritePlayersFile();
    const std::string before = FileText(omake);
    // The temporary file cannot be created: a folder with a file in it stands in its place.
    std::filesystem::create_directories(omake + ".tmp/inside");
    // The file has 4 for this item, so the store now differs from it and a write that got through
    // would show in the comparison below.
    store.GetOmake(0x10)->counter = 0;
    EXPECT_EQ(store.Write(omake.c_str()), -1);
    // The merge itself could be done, but its result can't be written back, and that alone makes
    // the call fail.
    EXPECT_EQ(store.MergeGlobalsFile(omake.c_str()), -1);
    EXPECT_EQ(FileText(omake), before);
    // Write doesn't create missing parent folders.
    EXPECT_EQ(store.Write((folder + "/no/such/folder/omake.sav").c_str()), -1);
}

// A link left at the temporary file's name is not written through: the file elsewhere stays as
// it was and omake.sav is written in its own place.
TEST_F(GlobalsFileTest, ALinkAtTheTemporaryNameIsNotFollowed)
{
    const std::string elsewhere = folder + "/elsewhere";
    std::ofstream(elsewhere) << "kept";
    std::filesystem::create_symlink(elsewhere, omake + ".tmp");
    ASSERT_EQ(store.Write(omake.c_str()), 0);
    EXPECT_EQ(FileText(elsewhere), "kept");
    // symlink_status looks at the name itself. A plain status check would follow a link and accept
    // omake.sav even if it were only a link to a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(omake)));
    EgGlobals back;
    EXPECT_EQ(back.Read(omake.c_str(), 0, false), 0);
    EXPECT_EQ(back.GetOmakeMap().size(), store.GetOmakeMap().size());
}
