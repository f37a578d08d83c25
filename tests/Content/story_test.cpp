// The sample story data as the engine's stores read it: the generated CRCs match, every id the
// client compiles in is defined, the scripts refer only to records that exist, and every
// resource they name is in the datafiles.
#include "storycrc.h"
#include "storyids.h"
#include "storybuilder.h"
#include "storywalk.h"

#include "Datafile/datafile.h"
#include "Datafile/lod.h"
#include "Engine/egglobals.h"
#include "Engine/egnonvolatiles.h"
#include "Engine/egvolatiles.h"
#include "SerDes/serdes.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace story;

namespace {

const fs::path kMedia = fs::path(BQ_CONTENT_DIR) / "datafiles/media";

std::string MediaPath(const char* file)
{
    return (kMedia / file).string();
}

class StoryDataTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(
            theNonVolatiles.Init(MediaPath("datanv.ven").c_str(), BQ_STORY_CRC_NONVOLATILES, true),
            0);
        ASSERT_EQ(theVolatiles.Init(MediaPath("datav.ven").c_str(), BQ_STORY_CRC_VOLATILES, true),
                  0);
        ASSERT_EQ(theGlobals.Init(MediaPath("datag.ven").c_str(), BQ_STORY_CRC_GLOBALS, true), 0);
        for (auto& [id, event] : theNonVolatiles.GetEventMap())
            WalkEvent(*event, theRefs);
        for (auto& [id, activity] : theNonVolatiles.GetActivityMap())
        {
            const std::string where = "activity " + std::to_string(id);
            WalkExp(activity->available, where, theRefs);
            WalkExp(activity->displayExp, where, theRefs);
        }
        for (auto& [id, omake] : theGlobals.GetOmakeMap())
            WalkCmds(omake->cmds, "extras item " + std::to_string(id), nullptr, theRefs);
        WalkProceduresAndFunctions();
    }
    // The store offers no walk of its procedures and functions: read them from the file.
    static void WalkProceduresAndFunctions()
    {
        SerdesContext* ctx = SerdesCreateContextForRead(MediaPath("datanv.ven").c_str(), 0);
        ASSERT_NE(ctx, nullptr);
        void* record = nullptr;
        // The stores have read this file with its CRC, so it reads to its end.
        for (int tag; (tag = SerdesReadNextObject(ctx, &record)) > 0;)
        {
            if (tag == SERDES_TAG_PROCEDURE)
            {
                const auto* procedure = static_cast<SerdesProcedure*>(record);
                const std::string where = "procedure " + std::to_string(procedure->id);
                WalkCmds(procedure->cmds, where, nullptr, theRefs);
                theProcedureCacheUse.emplace_back(where, CacheUse{});
                WalkCacheUse(procedure->cmds, theProcedureCacheUse.back().second);
            }
            else if (tag == SERDES_TAG_FUNCTION)
            {
                const auto* function = static_cast<SerdesFunction*>(record);
                WalkExp(function->exp, "function " + std::to_string(function->id), theRefs);
            }
            SerdesFreeObject(static_cast<uint32_t>(tag), record);
        }
        SerdesDestroyContext(ctx);
    }
    static void TearDownTestSuite()
    {
        theNonVolatiles.Purge();
        theVolatiles.Purge();
        theGlobals.Purge();
    }

    static bool HasVariable(uint32_t id) { return theVolatiles.GetVariable(id) != nullptr; }

    static EgNonVolatiles theNonVolatiles;
    static EgVolatiles theVolatiles;
    static EgGlobals theGlobals;
    static StoryReferences theRefs;
    static std::vector<std::pair<std::string, CacheUse>> theProcedureCacheUse;
};
EgNonVolatiles StoryDataTest::theNonVolatiles;
EgVolatiles StoryDataTest::theVolatiles;
EgGlobals StoryDataTest::theGlobals;
StoryReferences StoryDataTest::theRefs;
std::vector<std::pair<std::string, CacheUse>> StoryDataTest::theProcedureCacheUse;

// A changed byte inside the first record's id still reads as a record, so only the CRC can
// tell: -2. The untouched copy reads with 0.
TEST(StoryCrcTest, ChangedByteGivesCrcMismatch)
{
    const fs::path scratch =
        fs::temp_directory_path() / ("bq-story-crc-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    struct Case
    {
        const char* file;
        uint32_t crc;
        int (*init)(const char*, uint32_t);
    };
    const Case cases[] = {
        {"datanv.ven", BQ_STORY_CRC_NONVOLATILES,
         [](const char* p, uint32_t c) { return EgNonVolatiles().Init(p, c, true); }},
        {"datav.ven", BQ_STORY_CRC_VOLATILES,
         [](const char* p, uint32_t c) { return EgVolatiles().Init(p, c, true); }},
        {"datag.ven", BQ_STORY_CRC_GLOBALS,
         [](const char* p, uint32_t c) { return EgGlobals().Init(p, c, true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        std::ifstream in(kMedia / c.file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 16u);
        const fs::path copy = scratch / c.file;
        auto write = [&] {
            std::ofstream(copy, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
        write();
        EXPECT_EQ(c.init(copy.c_str(), c.crc), 0);
        bytes[4] = static_cast<char>(bytes[4] ^ 0x01);
        write();
        EXPECT_EQ(c.init(copy.c_str(), c.crc), -2);
    }
    fs::remove_all(scratch);
}

std::vector<char> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
}

// The story tool run again writes the same bytes as the build did, and the same header.
TEST(StoryCrcTest, WritingTheStoryAgainGivesTheSameBytes)
{
    const fs::path scratch =
        fs::temp_directory_path() / ("bq-story-again-" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const std::string command = std::string("'") + BQ_MKSTORY + "' '" + scratch.string() + "' '" +
                                (scratch / "storycrc.h").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* file : {"datanv.ven", "datav.ven", "datag.ven"})
    {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadAll(scratch / "datafiles/media" / file), ReadAll(kMedia / file));
    }
    EXPECT_EQ(ReadAll(scratch / "storycrc.h"), ReadAll(BQ_STORY_HEADER));
    fs::remove_all(scratch);
}

TEST_F(StoryDataTest, DefinesEveryIdTheClientRequires)
{
    for (uint32_t id : {kPlayer, kAngel, kYui, kAlice, kAya, kSuzu, kKasumi, kKiku, kKazuki, kNaoko,
                        kHiroshi, kRena, kAgent})
    {
        SerdesCharacter* c = theVolatiles.GetCharacter(id);
        ASSERT_NE(c, nullptr) << std::hex << id;
        // Balance values stay in the range the stat panels accept.
        EXPECT_GE(c->stats.fitness.balance1, 3);
        EXPECT_LE(c->stats.charm.balance2, 7);
    }
    std::vector<uint32_t> variables = {kNewGame,
                                       kCycle,
                                       kBirthday,
                                       kBloodType,
                                       kActivityResult,
                                       kPanicTime,
                                       kSickness,
                                       kSelectedDate,
                                       kSelectedLocation,
                                       kFreeStatPoints,
                                       kFreeStatPointsTemp,
                                       kAngelOutfit1,
                                       kShowBack,
                                       kShowNext,
                                       kShowChoose,
                                       kShowDone,
                                       kReadOnly,
                                       kBackPressed,
                                       kNextPressed,
                                       kDonePressed,
                                       kFitnessInfo,
                                       kIntelligenceInfo,
                                       kCreativityInfo,
                                       kCharmInfo,
                                       kStatSlidersEnabled,
                                       kChangeName,
                                       kChangeBirthday,
                                       kChangeBloodType,
                                       kChangeStats,
                                       kChangeQuirks};
    variables.insert(variables.end(), std::begin(kQuirkVariables), std::end(kQuirkVariables));
    variables.insert(variables.end(), std::begin(kEndingFirst), std::end(kEndingFirst));
    variables.insert(variables.end(), std::begin(kEndingSecond), std::end(kEndingSecond));
    variables.insert(variables.end(), std::begin(kMapUnlocks), std::end(kMapUnlocks));
    for (const PhoneContact& contact : kPhoneBook)
        variables.push_back(contact.unlock);
    for (uint32_t id : variables)
        EXPECT_TRUE(HasVariable(id)) << std::hex << id;
    EXPECT_NE(theVolatiles.GetVariable(kNewGame)->value, 0) << "a fresh store starts a new game";

    std::vector<uint32_t> procedures = {kDailyProcedure,
                                        kMonthStartProcedure,
                                        kYearStartProcedure,
                                        kSessionBeginProcedures[0],
                                        kSessionBeginProcedures[1],
                                        kSessionEndProcedure,
                                        kPeriodEndProcedure};
    procedures.insert(procedures.end(), std::begin(kWeekdayProcedures),
                      std::end(kWeekdayProcedures));
    for (uint32_t id : procedures)
        EXPECT_NE(theNonVolatiles.GetProcedure(id), nullptr) << std::hex << id;
    for (const NameLevel& level : kNameLevels)
        EXPECT_NE(theNonVolatiles.GetFunction(level.function), nullptr)
            << std::hex << level.function;

    std::vector<uint32_t> events = {kAngelEvent, kCharSheetEvent, kIntroEvent};
    for (const PhoneContact& contact : kPhoneBook)
        events.push_back(contact.callEvent);
    for (uint32_t id : events)
        EXPECT_NE(theNonVolatiles.GetEvent(id), nullptr) << std::hex << id;

    // The opening movie's entries, and every gallery category filled.
    auto& omakes = theGlobals.GetOmakeMap();
    ASSERT_TRUE(omakes.count(kOpeningMovieOmake));
    EXPECT_STREQ(omakes[kOpeningMovieOmake]->resource, "OPENINGSUB_OGV");
    EXPECT_GT(omakes[kOpeningMovieOmake]->counter, 0) << "the splash movie unlocks it";
    EXPECT_TRUE(omakes.count(kOpeningThemeOmake));
    std::set<uint16_t> categories;
    for (auto& [id, omake] : omakes)
        categories.insert(omake->category);
    EXPECT_EQ(categories,
              (std::set<uint16_t>{kCategoryArt, kCategoryMusic, kCategoryVideo, kCategoryCulture}));
    EXPECT_EQ(theGlobals.GetOmakeWellOrderedList().size(), omakes.size());
}

// Activities: a button variable that decides whether the button shows, a check variable, an
// activity event of type 6 that names the activity, and all three display kinds.
TEST_F(StoryDataTest, ActivitiesAreComplete)
{
    std::set<uint8_t> displays;
    std::set<uint16_t> orders;
    for (auto& [id, a] : theNonVolatiles.GetActivityMap())
    {
        SCOPED_TRACE(a->name);
        EXPECT_TRUE(HasVariable(a->buttonVariable));
        EXPECT_TRUE(HasVariable(a->checkVariable));
        EXPECT_TRUE(orders.insert(a->buttonId).second) << "button order used twice";
        EXPECT_STRNE(a->name, "");
        EXPECT_STRNE(a->tooltip, "");
        displays.insert(a->display);
        const SerdesEvent* e = theNonVolatiles.GetEvent(a->event);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->scalars.type, SERDES_EVENT_TYPE_ACTIVITY);
        EXPECT_EQ(e->scalars.activity, id);
        if (a->replacementActivity)
        {
            EXPECT_NE(theNonVolatiles.GetActivity(a->replacementActivity), nullptr);
        }
        // The button panel draws the button from the imageset of the activity's name.
        EXPECT_TRUE(fs::exists(fs::path(BQ_CONTENT_DIR) / "datafiles/tavoni/imagesets" /
                               (std::string(a->name) + ".imageset")));
    }
    EXPECT_EQ(displays, (std::set<uint8_t>{0, 1, 2}));
}

// The calendar and the map show a location by its background's thumbnail in the skin.
TEST_F(StoryDataTest, LocationBackgroundsHaveThumbnails)
{
    std::ifstream in(fs::path(BQ_CONTENT_DIR) / "datafiles/tavoni/imagesets/bgthumbs.imageset");
    const std::string imageset((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    ASSERT_FALSE(imageset.empty());
    for (auto& [id, e] : theNonVolatiles.GetEventMap())
        for (uint32_t locationId : {e->scalars.location, e->scalars.previewLocation})
        {
            if (locationId == 0)
                continue;
            const SerdesLocation* location = theNonVolatiles.GetLocation(locationId);
            ASSERT_NE(location, nullptr) << e->name;
            EXPECT_NE(imageset.find(std::string("name=\"") + location->background + "\""),
                      std::string::npos)
                << location->background;
        }
}

// Everything a script, condition or unlock script names exists; nothing the engine would stop
// on (a goto to nowhere, an entry that leaves the player waiting, a bad selector) is in it.
TEST_F(StoryDataTest, ScriptsReferOnlyToRecordsThatExist)
{
    for (const std::string& fault : theRefs.faults)
        ADD_FAILURE() << fault;
    for (uint32_t id : theRefs.characters)
        EXPECT_NE(theVolatiles.GetCharacter(id), nullptr) << "character " << std::hex << id;
    for (uint32_t id : theRefs.variables)
        EXPECT_TRUE(HasVariable(id)) << "variable " << std::hex << id;
    for (uint32_t id : theRefs.procedures)
        EXPECT_NE(theNonVolatiles.GetProcedure(id), nullptr) << "procedure " << std::hex << id;
    for (uint32_t id : theRefs.functions)
        EXPECT_NE(theNonVolatiles.GetFunction(id), nullptr) << "function " << std::hex << id;
    for (uint32_t id : theRefs.arcs)
        EXPECT_NE(theNonVolatiles.GetArc(id), nullptr) << "arc " << std::hex << id;
    for (uint32_t id : theRefs.activities)
        EXPECT_NE(theNonVolatiles.GetActivity(id), nullptr) << "activity " << std::hex << id;
    for (uint32_t id : theRefs.omakes)
        EXPECT_TRUE(theGlobals.GetOmakeMap().count(id)) << "extras item " << std::hex << id;
    for (uint32_t id : theRefs.globals)
        EXPECT_NE(theGlobals.GetGlobal(id), nullptr) << "global " << std::hex << id;
    for (uint32_t id : theRefs.events)
        EXPECT_NE(theNonVolatiles.GetEvent(id), nullptr) << "event " << std::hex << id;
    // Only types whose collisions are all resolvable: the table stops the program when a
    // type 0, 4 or 5 event is placed on a taken day. Those the client runs itself (calls and
    // button events) never reach the calendar.
    for (auto& [id, e] : theNonVolatiles.GetEventMap())
        EXPECT_TRUE(e->scalars.type <= 3 || e->scalars.type == 6 ||
                    (e->scalars.type == 5 && id == kPhoneBook[0].callEvent))
            << std::hex << id;
    // Arcs hold only events of their own list type.
    for (uint32_t arcId : theRefs.arcs)
    {
        const SerdesArc* arc = theNonVolatiles.GetArc(arcId);
        for (const SerdesListNode* n = arc->memberEvents.head; n; n = n->next)
            EXPECT_EQ(theNonVolatiles.GetEvent(n->id)->scalars.type, arc->type);
    }
}

// Every outfit the story puts on has its doll data file; a fixture shows the walk reports one
// that does not, and a character without a portrait.
TEST_F(StoryDataTest, EveryOutfitTheStoryPutsOnHasItsDollDatafile)
{
    // Each character with a portrait table comes on in some outfit.
    std::set<std::string> dressed;
    for (const auto& [file, where] : theRefs.dollDatafiles)
        dressed.insert(file.substr(0, 2));
    EXPECT_EQ(dressed.size(), 11u);
    for (const std::string& missing : MissingDollDatafiles(theRefs, kMedia.string()))
        ADD_FAILURE() << missing;

    SerdesList* cmds = SerdesListAllocate();
    ASSERT_NE(cmds, nullptr);
    const struct
    {
        uint32_t character;
        float outfit;
    } outfits[] = {{kSuzu, 1}, {kSuzu, 2}, {kPlayer, 0}};
    for (const auto& o : outfits)
    {
        SerdesListNodeCmd_t* cmd = Cmd(cmds, SERDES_OP_OUTFIT);
        cmd->id = o.character;
        ExpNum(&cmd->exp[0], o.outfit);
    }
    StoryReferences refs;
    WalkCmds(*cmds, "fixture", nullptr, refs);
    SerdesListFree(cmds);
    EXPECT_EQ(refs.dollDatafiles.size(), 2u);
    EXPECT_EQ(MissingDollDatafiles(refs, kMedia.string()),
              std::vector<std::string>{"fixture opcode 8: no doll data file 0902.dat"});
    ASSERT_EQ(refs.faults.size(), 1u);
    EXPECT_NE(refs.faults[0].find("0xcf3ff705 has no portrait"), std::string::npos);
}

// ---- the reference check: every resource the story names is in the datafiles ----

std::set<std::string>* theMainNames = nullptr;
void CollectName(DfObject* object, void*)
{
    theMainNames->insert(get_datafile_property(reinterpret_cast<DATAFILE*>(object), DAT_NAME));
}

TEST_F(StoryDataTest, EveryResourceTheStoryNamesIsInTheDatafiles)
{
    std::set<std::string> names = theRefs.resources;
    for (auto& [id, omake] : theGlobals.GetOmakeMap())
        if (omake->category != kCategoryCulture)  // a culture entry's "resource" is its note
            names.insert(omake->resource);
    for (auto& [id, e] : theNonVolatiles.GetEventMap())
        for (uint32_t locationId : {e->scalars.location, e->scalars.previewLocation})
            if (const SerdesLocation* location = theNonVolatiles.GetLocation(locationId))
                names.insert(location->background);
    ASSERT_GT(names.size(), 20u);
    // A name no datafile holds must be reported, or the check could pass on anything.
    const std::string absent = "NO_SUCH_RESOURCE_PNG";
    ASSERT_EQ(names.count(absent), 0u);
    names.insert(absent);

    const fs::path previous = fs::current_path();
    fs::current_path(BQ_CONTENT_DIR);
    std::set<std::string> mainNames;
    theMainNames = &mainNames;
    ASSERT_EQ(DfInit(nullptr, 1), 0);
    ASSERT_EQ(DfLoadMain(CollectName, nullptr), 0);
    std::vector<std::string> missing;
    for (const std::string& name : names)
    {
        if (mainNames.count(name))
            continue;
        if (DfLodLoad(name.c_str()) == 0)
            DfLodFree(name.c_str());
        else
            missing.push_back(name);
    }
    DfUnloadMain();
    DfCleanup();
    fs::current_path(previous);
    EXPECT_NE(std::find(missing.begin(), missing.end(), absent), missing.end());
    for (const std::string& name : missing)
        if (name != absent)
            ADD_FAILURE() << "the datafiles lack " << name;
}

// Pictures, voices and movies outside the main datafile live in the cache: each event or
// procedure that shows or plays one loads it first and frees it again.
TEST_F(StoryDataTest, EveryCacheResourceIsLoadedBeforeUseAndFreedAfter)
{
    const fs::path previous = fs::current_path();
    fs::current_path(BQ_CONTENT_DIR);
    std::set<std::string> mainNames;
    theMainNames = &mainNames;
    ASSERT_EQ(DfInit(nullptr, 1), 0);
    ASSERT_EQ(DfLoadMain(CollectName, nullptr), 0);
    DfUnloadMain();
    DfCleanup();
    fs::current_path(previous);
    ASSERT_GT(mainNames.size(), 20u);
    // The game screen holds the player's rooms itself.
    const std::set<std::string> held = {"BACKGROUNDROOM_PNG", "BACKGROUNDROOMNIGHT_PNG"};

    auto check = [&](const std::string& where, const CacheUse& use) {
        for (const std::string& name : use.usedBeforeLoad)
            if (!mainNames.count(name) && !held.count(name))
                ADD_FAILURE() << where << " uses " << name << " before loading it";
        for (const std::string& name : use.used)
            if (!mainNames.count(name) && !held.count(name) && !use.freed.count(name))
                ADD_FAILURE() << where << " never frees " << name;
        for (const std::string& name : use.freed)
            if (!use.loaded.count(name))
                ADD_FAILURE() << where << " frees " << name << " it never loaded";
    };
    int cached = 0;
    for (auto& [id, e] : theNonVolatiles.GetEventMap())
    {
        CacheUse use;
        WalkCacheUse(*e, use);
        cached += static_cast<int>(use.loaded.size());
        check(std::string("event ") + (e->name ? e->name : ""), use);
    }
    for (const auto& [where, use] : theProcedureCacheUse)
        check(where, use);
    EXPECT_GT(cached, 20);
}

}  // namespace
