// The placeholder media of the content folder, read through the data-file layer: every resource
// the client asks for by name is there with the kind it needs, and packing is reproducible.
#include "Datafile/datafile.h"
#include "Datafile/lod.h"
#include "Main/paperdolltable.h"
#include "buildsettings.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Moves the process into a folder for the object's lifetime. The previous path is taken before the
// change, and if the change throws, no destructor runs and there is nothing to restore.
class ScopedCwd
{
public:
    explicit ScopedCwd(const fs::path& dir) : myPrevious(fs::current_path())
    {
        fs::current_path(dir);
    }
    ~ScopedCwd() { fs::current_path(myPrevious); }

private:
    fs::path myPrevious;
};

// CollectName is a plain callback, so the names of the main datafile's objects go into this
// global. It is filled once, while the suite loads, and lets the tests tell main objects from
// cached ones.
std::set<std::string>* theMainNames = nullptr;

void CollectName(DfObject* object, void*)
{
    const char* name = get_datafile_property(reinterpret_cast<DATAFILE*>(object), DAT_NAME);
    // The set keeps its own copy of the name, so it does not depend on the datafile's memory.
    theMainNames->insert(name);
}

class ContentMediaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The working directory changes first, because content is reached by relative paths such
        // as datafiles/media/high.
        theCwd = new ScopedCwd(BQ_CONTENT_DIR);
        theMainNames = new std::set<std::string>;
        ASSERT_EQ(DfInit(nullptr, 1), 0);
        ASSERT_EQ(DfLoadMain(CollectName, nullptr), 0);
    }
    static void TearDownTestSuite()
    {
        // The data is unloaded before the cleanup, and the content folder is left last, when
        // nothing needs a relative path any more.
        DfUnloadMain();
        DfCleanup();
        delete theMainNames;
        delete theCwd;
    }

    // The object from the main datafile or, failing that, loaded into the cache; null when
    // neither has it.
    static DATAFILE* Find(const std::string& name)
    {
        // DfLodLoad returns 0 on success and is tried only when DfHasObject does not know the
        // name.
        if (!DfHasObject(name.c_str()) && DfLodLoad(name.c_str()) != 0)
            return nullptr;
        return reinterpret_cast<DATAFILE*>(DfFindObject(name.c_str()));
    }

    // Held by pointer, so that the folder changes in SetUpTestSuite and not during static
    // initialisation.
    static ScopedCwd* theCwd;
};
ScopedCwd* ContentMediaTest::theCwd = nullptr;

// What an entry must turn out to be. Picture asks for a bitmap of at least 2 x 2 pixels, Rgba also
// for 32 bits, and Room also for exactly 1024 x 768. Sample needs sound data, and the last two
// need an Ogg stream of that codec.
enum class Kind
{
    Rgba,
    Picture,
    Room,
    Sample,
    Vorbis,
    Theora
};

struct Required
{
    const char* name;
    Kind kind;
};

// A name added here must be in the main datafile or loadable into the cache; the first one that is
// not stops the test at its null check.
const Required kRequired[] = {
    {"PETAL_PNG", Kind::Rgba},
    {"WISP_PNG", Kind::Rgba},
    {"GREENLEAF_PNG", Kind::Rgba},
    {"LEAF_PNG", Kind::Rgba},
    {"SNOWFLAKE_PNG", Kind::Rgba},
    {"HEART_PNG", Kind::Rgba},
    {"PAPER_PNG", Kind::Rgba},
    {"SPARKLE_PNG", Kind::Rgba},
    {"MOJA_PNG", Kind::Rgba},
    {"DUSTCLOUD_PNG", Kind::Rgba},
    {"MAINMENU_PNG", Kind::Picture},
    {"LOADBACKGROUNDTILE_PNG", Kind::Picture},
    {"SAVEBACKGROUNDTILE_PNG", Kind::Picture},
    {"BACKGROUNDCLASSROOMSCREEN_PNG", Kind::Picture},
    {"BACKGROUNDROOM_PNG", Kind::Room},
    {"BACKGROUNDROOMNIGHT_PNG", Kind::Room},
    {"BACKGROUNDDUMMYUNKNOWN_PNG", Kind::Picture},
    {"BACKGROUNDTANUKIWORLDGLOOMY_PNG", Kind::Picture},
    {"HEARTSDECAL_TGA", Kind::Rgba},
    {"UIAUDIO_ACTIVITYRESULTEVENT_WAV", Kind::Sample},
    {"UIAUDIO_ACTIVITYRESULTDATE_WAV", Kind::Sample},
    {"UIAUDIO_ACTIVITYRESULTEXAM_WAV", Kind::Sample},
    {"UIAUDIO_ACTIVITYRESULTREST_WAV", Kind::Sample},
    {"UIAUDIO_ACTIVITYRESULTSICK_WAV", Kind::Sample},
    {"UIAUDIO_ACTIVITYRESULTXX_WAV", Kind::Sample},
    {"UIAUDIO_ACTIVITYRESULTX_WAV", Kind::Sample},
    {"UIAUDIO_ACTIVITYRESULTO_WAV", Kind::Sample},
    {"UIAUDIO_ACTIVITYRESULTOO_WAV", Kind::Sample},
    {"UIAUDIO_BUTTONMOUSEOVER_WAV", Kind::Sample},
    {"UIAUDIO_BUTTONDOWN_WAV", Kind::Sample},
    {"UIAUDIO_TITLEBUTTONMOUSEOVER_WAV", Kind::Sample},
    {"UIAUDIO_TITLEBUTTONDOWN_WAV", Kind::Sample},
    {"UIAUDIO_ACTIVITYBUTTONSSLIDEIN_WAV", Kind::Sample},
    {"UIAUDIO_ACTIVITYBUTTONSSLIDEOUT_WAV", Kind::Sample},
    {"UIAUDIO_ACTIVITYMOUSEOVER_WAV", Kind::Sample},
    {"UIAUDIO_ACTIVITYBUTTONDOWN_WAV", Kind::Sample},
    {"UIAUDIO_TEXTCHOICEDOWN_WAV", Kind::Sample},
    {"UIAUDIO_PHONEINCOMINGRING_WAV", Kind::Sample},
    {"UIAUDIO_PHONEOUTGOINGRING_WAV", Kind::Sample},
    {"BGAUDIO_TITLE_OGG", Kind::Vorbis},
    {"BGAUDIO_CHARGEN_OGG", Kind::Vorbis},
    {"OPENINGSUB_OGV", Kind::Theora},
};

// The voices the settings panel plays, which the paper dolls lip-sync.
const char* const kSettingsVoices[] = {
    "VOICEALICEDATEGREETING0_OGG",   "VOICEANGELDATEGREETING0_OGG",  "VOICEAYADATEGREETING0_OGG",
    "VOICEHIROSHIDATEGREETING2_OGG", "VOICEKASUMIDATEGREETING0_OGG", "VOICEKAZUKIDATEGREETING0_OGG",
    "VOICEKIKUDATEGREETING2_OGG",    "VOICENAOKODATEGREETING0_OGG",  "VOICERENADATEGREETING1_OGG",
    "VOICESUZUDATEGREETING0_OGG",    "VOICEYUIINTROOH_OGG",
};

// Nine owners with two prefixes make 18 names, for example ROOMNIGHTSOUVENIRAYA_PNG.
const char* const kSouvenirOwners[] = {"ALICE", "AYA",  "HIROSHI", "KAZUKI", "KIKU",
                                       "NAOKO", "RENA", "SUZU",    "YUI"};

// An empty generator path means a build without streams, and checks of Vorbis and Theora objects
// are then passed over.
bool HasStreams()
{
    return std::strlen(BQ_MKOGG_PATH) > 0;
}

// Pictures are grabbed as bitmaps (Targa) or as PNG objects that loadpng decodes into bitmaps.
bool IsPicture(const DATAFILE* object)
{
    // Callers cast dat to BITMAP only after this holds, since dat is untyped.
    return object->type == DAT_BITMAP || object->type == DAT_ID('P', 'N', 'G', ' ');
}

// True when the raw object holds an Ogg stream whose first packet is of that codec.
bool IsOgg(const DATAFILE* object, const char* codec)
{
    const auto* bytes = static_cast<const char*>(object->dat);
    // The size check comes first, so that memcmp does not read past a short object. In a page with
    // one segment the header takes 28 bytes and a type byte follows, so a six-letter codec name
    // fills bytes 29 to 34, within the 40 required.
    if (object->size < 40 || std::memcmp(bytes, "OggS", 4) != 0)
        return false;
    // The length is given because the header can hold zero bytes, at which a C string would stop.
    // Looking at 200 bytes at most keeps a match deep in the payload from counting.
    const std::string head(bytes,
                           static_cast<std::size_t>(object->size < 200 ? object->size : 200));
    return head.find(codec) != std::string::npos;
}

TEST_F(ContentMediaTest, EveryResourceTheClientNamesHasItsKind)
{
    for (const Required& required : kRequired)
    {
        SCOPED_TRACE(required.name);
        // Only the streams are skipped; pictures and samples are still checked without a
        // generator.
        if ((required.kind == Kind::Vorbis || required.kind == Kind::Theora) && !HasStreams())
            continue;
        DATAFILE* object = Find(required.name);
        ASSERT_NE(object, nullptr);
        switch (required.kind)
        {
        case Kind::Rgba:
        case Kind::Picture:
        case Kind::Room:
        {
            ASSERT_TRUE(IsPicture(object));
            BITMAP* bitmap = static_cast<BITMAP*>(object->dat);
            EXPECT_GE(bitmap->w, 2);
            EXPECT_GE(bitmap->h, 2);
            // The alpha channel needs 32 bits, so a 24-bit picture would pass as Picture but fail
            // here.
            if (required.kind == Kind::Rgba)
            {
                EXPECT_EQ(bitmap_color_depth(bitmap), 32);
            }
            if (required.kind == Kind::Room)
            {
                EXPECT_EQ(bitmap->w, 1024);
                EXPECT_EQ(bitmap->h, 768);
            }
            break;
        }
        case Kind::Sample:
            ASSERT_EQ(object->type, DAT_SAMPLE);
            // An empty sample has the right type too, so its length is checked as well.
            EXPECT_GT(static_cast<SAMPLE*>(object->dat)->len, 0u);
            break;
        case Kind::Vorbis:
            EXPECT_TRUE(IsOgg(object, "vorbis"));
            break;
        case Kind::Theora:
            EXPECT_TRUE(IsOgg(object, "theora"));
            break;
        }
    }
}

TEST_F(ContentMediaTest, RoomSouvenirsAreSmallCachedPictures)
{
    for (const char* owner : kSouvenirOwners)
    {
        for (const char* prefix : {"ROOMSOUVENIR", "ROOMNIGHTSOUVENIR"})
        {
            const std::string name = std::string(prefix) + owner + "_PNG";
            SCOPED_TRACE(name);
            // The name must be missing from the main datafile, so the Find below has to get it
            // through the cache.
            EXPECT_EQ(theMainNames->count(name), 0u);
            DATAFILE* object = Find(name);
            ASSERT_NE(object, nullptr);
            ASSERT_TRUE(IsPicture(object));
            EXPECT_LE(static_cast<BITMAP*>(object->dat)->w, 32);
        }
    }
}

TEST_F(ContentMediaTest, SettingsVoicesAreCachedWithWholeLipRecords)
{
    if (!HasStreams())
        GTEST_SKIP() << "no stream generator in this build";
    for (const char* voice : kSettingsVoices)
    {
        SCOPED_TRACE(voice);
        EXPECT_EQ(theMainNames->count(voice), 0u);
        DATAFILE* object = Find(voice);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(IsOgg(object, "vorbis"));
        std::string lip = voice;
        // The lip record shares the voice's name apart from the last three letters:
        // VOICEYUIINTROOH_OGG gives VOICEYUIINTROOH_LIP.
        lip.replace(lip.size() - 3, 3, "LIP");
        DATAFILE* lipObject = Find(lip);
        ASSERT_NE(lipObject, nullptr);
        EXPECT_GT(lipObject->size, 0);
        // A remainder would mean a record cut short. A size of 0 would pass this line, hence the
        // check before it.
        EXPECT_EQ(lipObject->size % 4, 0);
    }
}

// Each doll data file holds exactly the pictures its doll asks for, and the media folder holds
// one file per character and outfit, no more.
TEST_F(ContentMediaTest, DollDatafilesHoldThePicturesTheirDollsAskFor)
{
    std::set<std::string> expectedFiles;
    // Loads one doll file and compares its object names with the expected set, so a missing
    // picture and a surplus one both fail. A failed ASSERT leaves only this lambda, and the
    // remaining dolls are still checked.
    const auto check = [&](int index, int outfit, const std::set<std::string>& expected) {
        // Two ints take at most 11 characters each, which with .dat and the terminator makes 27.
        // Index 3 and outfit 1 give 0301.dat.
        char file[32];  // room for any two numbers
        std::snprintf(file, sizeof file, "%02d%02d.dat", index, outfit);
        SCOPED_TRACE(file);
        // Noted before loading, so a file missing on disk also shows up in the final comparison.
        expectedFiles.insert(file);
        // Allegro keeps the password globally. It is set for this one load and cleared before the
        // ASSERT, which could return early and leave it on for later reads.
        packfile_password(BQ_DATAFILE_PASSWORD);
        DATAFILE* data = load_datafile(("datafiles/media/high/" + std::string(file)).c_str());
        packfile_password(nullptr);
        ASSERT_NE(data, nullptr);
        std::set<std::string> names;
        // A datafile is an array closed by a DAT_END entry. The names are copied into the set,
        // because unloading frees them.
        for (DATAFILE* object = data; object->type != DAT_END; ++object)
            names.insert(get_datafile_property(object, DAT_NAME));
        unload_datafile(data);
        EXPECT_EQ(names, expected);
    };
    for (const RenaiPortraitTable* table : RenaiPortraitTables())
    {
        const int index = RenaiPortraitDatafileIndex(table->characterId);
        // Outfits count from 0, one per outfit variable, and the number becomes the second half of
        // the file name.
        for (int outfit = 0; outfit < static_cast<int>(table->outfitVariables.size()); ++outfit)
        {
            std::set<std::string> expected;
            for (const RenaiPortraitPicture& picture : RenaiPortraitPictures(*table, outfit))
                expected.insert(picture.name);
            check(index, outfit, expected);
        }
    }
    // The agent is checked with outfit 0 and a fixed pair of names instead of a portrait table.
    check(RenaiPortraitDatafileIndex(AgentCharacterId), 0, {"AGENT_PNG", "AGENTMOUTH_PNG"});

    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator("datafiles/media/high"))
    {
        const std::string name = entry.path().filename().string();
        // Keeps names made of four digits and .dat: in 0301.dat the first non-digit is at position
        // 4. The lod.dat in the same folder has seven characters and is left out.
        if (name.size() == 8 && name.ends_with(".dat") && name.find_first_not_of("0123456789") == 4)
            files.insert(name);
    }
    EXPECT_EQ(files, expectedFiles);
    // The fixed count catches an outfit lost from the tables and the folder together, which the
    // comparison above cannot see.
    EXPECT_EQ(files.size(), 28u);
}

// Returns an empty vector when the file cannot be opened, so two missing files compare equal and
// callers must also check that the content is not empty.
std::vector<char> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Packs the media again twice into scratch folders: both runs and the build's own content
// hold the same bytes.
TEST(ContentMediaPackTest, PackingTwiceGivesTheSameBytes)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path scratch =
        fs::temp_directory_path() / ("bq-content-pack-" + std::to_string(getpid()));
    // A run that stops at the ASSERT below leaves its folder behind, and old output must not mix
    // with the new.
    fs::remove_all(scratch);
    for (const char* run : {"a", "b"})
    {
        // The quotes keep paths with spaces whole. They also keep an empty generator path as an
        // argument of its own, so the ones after it do not shift.
        const std::string command =
            std::string("bash '") + BQ_PACK_MEDIA + "' '" + BQ_MKMEDIA + "' '" + BQ_MKOGG_PATH +
            "' '" + BQ_MEDIA_MANIFEST + "' '" + (scratch / run / "staging").string() + "' '" +
            (scratch / run / "content").string() + "' '" + BQ_PASSWORD_FILE + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const char* const files[] = {"tavoni.dat", "lod0.dat", "lod1a.dat", "lod2.dat", "high/lod.dat"};
    for (const char* file : files)
    {
        SCOPED_TRACE(file);
        if (std::strcmp(file, "lod2.dat") == 0 && !HasStreams())
            continue;  // only streams live there
        const fs::path relative = fs::path("datafiles/media") / file;
        const auto a = ReadAll(scratch / "a/content" / relative);
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, ReadAll(scratch / "b/content" / relative));
        EXPECT_EQ(a, ReadAll(fs::path(BQ_CONTENT_DIR) / relative));
    }
    fs::remove_all(scratch);
}

}  // namespace
