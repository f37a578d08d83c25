/*
 * Checks the event lists and the scheduler that picks from them: the order of ids, the random
 * draws, the rules that let an event in, and saving and loading. The fixture keeps story records
 * that a test changes before it starts the game; StartWithLists then builds the lists and seeds
 * the generator with 1. From there a test can count draws by reading the seed, where 1 means none
 * and 16807 means one. The save tests write a scheduler, or hand-made words, to a file and load it
 * into a separate scheduler.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <list>
#include <set>
#include <set>
#include <vector>

#include "Engine/egcalendar.h"
#include "enginefixture.h"
#include "recordingobserver.h"

namespace {

using Ids = std::list<uint32_t>;

constexpr uint32_t kAmy = 0x100;  // smaller than the player's id: first in the round robin
constexpr uint32_t kBen = 0x200;

// The fields other than the id stay zero, so the list calls below have nothing but the id to go
// by.
SerdesEvent EventWithId(uint32_t id)
{
    SerdesEvent event{};
    event.id = id;
    return event;
}

TEST(EgEventListTest, RemoveAndPutMoveIdsToTheFrontOfTheOtherPart)
{
    EgEventListAuto list;
    for (uint32_t id : {1u, 2u, 3u})
    {
        list.Add(id);
    }
    SerdesEvent two = EventWithId(2), three = EventWithId(3), nine = EventWithId(9);

    EXPECT_EQ(list.RemoveAnEvent(&two), 0);
    EXPECT_EQ(list.RemoveAnEvent(&three), 0);
    EXPECT_EQ(list.AvailableList(), Ids({1}));
    // 2 was removed first and 3 after it, and each goes to the front, hence 3 before 2.
    EXPECT_EQ(list.DiscardList(), Ids({3, 2}));
    EXPECT_EQ(list.RemoveAnEvent(&two), -1);   // not available any more
    EXPECT_EQ(list.RemoveAnEvent(&nine), -1);  // never listed

    EXPECT_EQ(list.PutAnEvent(&two), 0);
    // 2 comes back ahead of 1, so an event that is put back is the next candidate and does not
    // return to its old place.
    EXPECT_EQ(list.AvailableList(), Ids({2, 1}));
    EXPECT_EQ(list.DiscardList(), Ids({3}));
    EXPECT_EQ(list.PutAnEvent(&two), -1);  // not discarded
    // Find sees an id in either part of the list, while FindAvailable ignores the discarded part,
    // where 3 now is.
    EXPECT_EQ(list.Find(3), 1);
    EXPECT_EQ(list.FindAvailable(3), 0);
}

TEST(EgEventListTest, ShuffleDrawsOneNumberPerIdAfterTheFirst)
{
    struct Case
    {
        Ids before;
        Ids after;
        // The state after a draw is the number drawn, so this value also tells how many draws were
        // made: n ids take n - 1 draws, and an empty list takes none.
        uint32_t seedAfter;  // seed 1: draws 16807, 282475249, 1622650073
    };
    // The id at i is swapped with the one at draw % (i + 1). In the last case i=1 changes nothing,
    // i=2 swaps places 2 and 1 to give 10, 12, 11, 13, and i=3 swaps places 3 and 1 to give 10,
    // 13, 11, 12.
    const Case cases[] = {
        {{}, {}, 1},
        {{7}, {7}, 1},
        // i=1: 16807 % 2 = 1 (stays); i=2: 282475249 % 3 = 1; i=3: 1622650073 % 4 = 1.
        {{10, 11, 12, 13}, {10, 13, 11, 12}, 1622650073u},
    };
    for (const Case& c : cases)
    {
        EgEventListRandom list;
        for (uint32_t id : c.before)
        {
            list.Add(id);
        }
        // Seeded again for each case, or the draws of one case would depend on the cases before
        // it.
        Rng32SetSeed(1);
        list.Shuffle();
        EXPECT_EQ(list.AvailableList(), c.after);
        EXPECT_EQ(Rng32GetSeed(), c.seedAfter);
    }
}

class SchedulerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // Amy has met the player and Ben has not. A draw modulo 10000 is at most 9999, so a
        // frequency of 10000 passes whatever is drawn.
        myAmy = AddCharacter(kAmy, 1, 10000);
        myBen = AddCharacter(kBen, 0, 10000);
        AddCharacter(kPlayer, 0, 0);
    }

    // The character whose list gets the event is also its first actor; a test can add further
    // actors through the returned record.
    SerdesEvent* AddRandomEvent(uint32_t id, uint32_t character)
    {
        SerdesEvent* event = AddEvent(id, SERDES_EVENT_TYPE_RANDOM, character);
        AddId(&event->actors, character);
        return event;
    }

    // Starts the game with its event lists built and the random state back at 1.
    EgMain& StartWithLists()
    {
        EgMain& engine = StartGame();
        engine.GetScheduler()->InitEventLists();
        // Seeding comes last, so that numbers drawn while the lists are built cannot shift the
        // draws a test counts.
        Rng32SetSeed(1);
        return engine;
    }

    SerdesCharacter* myAmy = nullptr;  // the story's records, written at each start
    SerdesCharacter* myBen = nullptr;

    // Finding no event is not an error: the call still returns 0 and the result is null.
    SerdesEvent* Pick(EgMain& engine)
    {
        SerdesEvent* event = nullptr;
        EXPECT_EQ(engine.GetScheduler()->GetAnEvent(kPlayer, nullptr, nullptr, nullptr, &event), 0);
        return event;
    }
};

TEST_F(SchedulerTest, FrequencyIsComparedWithTheDrawModuloTenThousand)
{
    AddRandomEvent(0x31, kAmy);
    for (int16_t frequency : {6808, 6807})
    {
        // The record has to change before the start, since the game runs on what was written then.
        myAmy->stats.frequency = frequency;
        EgMain& engine = StartWithLists();
        SerdesEvent* event = Pick(engine);
        // 16807 % 10000 = 6807: only a frequency above it passes. Ben and the player have not
        // met the player's character, so Amy's draw is the only one.
        EXPECT_EQ(event != nullptr, frequency == 6808) << frequency;
        EXPECT_EQ(Rng32GetSeed(), 16807u);
        engine.Deinit();
    }
}

TEST_F(SchedulerTest, PlotListComesFirstAndRoundRobinStaysOnTheCharacterPicked)
{
    AddEvent(0x21, SERDES_EVENT_TYPE_AUTO);
    AddRandomEvent(0x31, kAmy);
    AddRandomEvent(0x41, kBen);
    EgMain& engine = StartWithLists();
    EgScheduler* scheduler = engine.GetScheduler();

    EXPECT_EQ(Pick(engine), engine.GetEvent(0x21));
    EXPECT_EQ(Rng32GetSeed(), 1u);  // no draw while the plot list answers
    // A picked event is not deleted but moves to the discarded part, from where PutAnEvent can
    // bring it back.
    EXPECT_EQ(scheduler->GetEventListAuto()->DiscardList(), Ids({0x21}));

    // Amy is met: her event comes, and the round robin stays on her.
    SerdesEvent* first = Pick(engine);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 0x31u);
    EXPECT_EQ(scheduler->GetRoundRobinCharacterId(), kAmy);

    // Amy's list is used up and Ben has not met the player: nothing, and the round robin went
    // once around the three lists.
    EXPECT_EQ(Pick(engine), nullptr);
    EXPECT_EQ(scheduler->GetRoundRobinCharacterId(), kAmy);

    // A picked event that is put back is the first candidate again.
    EXPECT_EQ(scheduler->PutAnEvent(first), 0);
    // The plot list is empty by now and the round robin is still on Amy, so the search begins at
    // her list and finds the returned event.
    EXPECT_EQ(Pick(engine), first);
}

TEST_F(SchedulerTest, DateAdvanceWithoutPickingDrawsNothing)
{
    AddRandomEvent(0x31, kAmy);
    EgMain& engine = StartWithLists();
    EgDate before = engine.GetCurrentDate();
    // Without picking, the day passes but no list is asked, so the seed stays 1 and the engine
    // stays idle.
    EXPECT_EQ(engine.DateAdvance(kPlayer, false), 0);
    EXPECT_EQ(engine.GetCurrentDate(), before + 1);
    EXPECT_EQ(Rng32GetSeed(), 1u);
    EXPECT_EQ(engine.GetEngineState(), EG_STATE_IDLE);

    EXPECT_EQ(engine.DateAdvance(kPlayer, true), 0);
    // The event is entered on the new date, so it is looked up after the advance and not on the
    // old date.
    EXPECT_EQ(engine.GetEventOnDate(engine.GetCurrentDate())->id, 0x31u);
    EXPECT_EQ(engine.GetEngineState(), EG_STATE_EVENT_PENDING);
}

TEST_F(SchedulerTest, RoundRobinSurvivesEmptyListsAndKeysWithoutCharacter)
{
    AddRandomEvent(0x31, 0x999);  // its character is not in the story
    EgMain& engine = StartGame();
    EgScheduler* scheduler = engine.GetScheduler();
    // No lists yet (a new game before the script builds them).
    EXPECT_EQ(Pick(engine), nullptr);
    scheduler->InitEventLists();
    // The starting key now belongs to no character record; the search must still come to an end
    // and report no event.
    scheduler->SetRoundRobinCharacterId(0x999);
    EXPECT_EQ(Pick(engine), nullptr);
}

TEST_F(SchedulerTest, NormalizeDropsForeignIdsAndAddsEventsMissingFromTheLists)
{
    AddEvent(0x21, SERDES_EVENT_TYPE_AUTO);
    AddEvent(0x22, SERDES_EVENT_TYPE_AUTO);
    AddEvent(0x23, 1);
    AddRandomEvent(0x31, kAmy);
    EgMain& engine = StartWithLists();
    EgScheduler* scheduler = engine.GetScheduler();
    EgEventList* plot = scheduler->GetEventListAuto();
    // Both kinds of damage are made at once: an event that belongs here is taken out, and two ids
    // that do not belong are put in.
    plot->Remove(0x22);
    plot->Add(0x23);   // wrong type
    plot->Add(0x777);  // no such event
    scheduler->GetEventListRandom(kAmy)->Clear();

    EXPECT_EQ(scheduler->Normalize(), 0);
    // The missing 0x22 is added behind the ids that were kept, while 0x23 and 0x777 are gone.
    EXPECT_EQ(plot->AvailableList(), Ids({0x21, 0x22}));
    EXPECT_EQ(scheduler->GetEventListRandom(kAmy)->AvailableList(), Ids({0x31}));
}

TEST_F(SchedulerTest, ScriptsBuildCancelReviveAndProbeTheLists)
{
    AddEvent(0x21, SERDES_EVENT_TYPE_AUTO);
    EgMain& engine = StartGame();
    std::vector<std::string> calls;
    RecordingObserver observer(&calls);
    observer.RegisterAll(engine);
    SerdesList probe;
    SerdesListInit(&probe);
    // Expression 31 yields 1 while the event is available and 0 when it is cancelled or there are
    // no lists.
    ExpId(&probe, 31, 0x21);

    // Opcode 41 builds the lists, 55 cancels an event and 30 revives it.
    auto run = [&](uint8_t opcode, uint32_t id = 0x21) {
        SerdesListNodeCmd_t cmd{};
        cmd.opcode = opcode;
        cmd.id = id;
        return engine.ExecuteCmd(engine.GetCharacter(kPlayer), engine.GetCurrentDate(), &cmd);
    };
    auto alive = [&] {
        // Starts at -1, so an evaluation that stores nothing cannot pass for 0 or 1.
        double value = -1;
        engine.EvaluateExp(nullptr, engine.GetCurrentDate(), &probe, &value);
        return value;
    };
    EXPECT_EQ(alive(), 0);  // no lists before the script builds them
    EXPECT_EQ(run(41), 0);
    EXPECT_EQ(alive(), 1);
    EXPECT_EQ(run(55), 0);
    EXPECT_EQ(alive(), 0);
    EXPECT_EQ(run(55), 0);  // already out: no notification
    EXPECT_EQ(run(30), 0);
    EXPECT_EQ(alive(), 1);
    // The event is available already, so this succeeds without a second CmdReviveEvent in the log.
    EXPECT_EQ(run(30), 0);
    EXPECT_EQ(run(30, 0x999), -1);
    // 33 is 0x21 in decimal. Each command appears once, although cancel and revive were each run
    // twice on this event.
    EXPECT_EQ(calls, std::vector<std::string>(
                         {"CmdSetupEventLists()", "CmdCancelEvent(33)", "CmdReviveEvent(33)"}));
    // The observer is local while the engine belongs to the fixture and lives on after this body,
    // so it has to be taken out by hand.
    observer.DeregisterAll(engine);
    SerdesListRemoveAllNodes(&probe);
}

// Save bodies are written through a real context and read back from the file.
TEST_F(SchedulerTest, DailyPickHonoursHasMetWaiverActorFrequencyAndTheRandomArc)
{
    constexpr uint32_t kCarl = 0x300;
    constexpr uint32_t kArc = 0x50;
    SerdesCharacter* ben = myBen;
    SerdesCharacter* carl = AddCharacter(kCarl, 1, 0);
    // The plot event needs Ben; Amy's random events need Carl (0x31) or nobody else (0x32).
    SerdesEvent* plot = AddEvent(0x21, SERDES_EVENT_TYPE_AUTO);
    AddId(&plot->actors, kBen);
    AddId(&AddRandomEvent(0x31, kAmy)->actors, kCarl);
    AddRandomEvent(0x32, kAmy);
    // Only 0x31 is a member of the arc, so with the arc set 0x32 is no longer a candidate.
    AddId(&myNonVolatiles.AddArc(kArc, SERDES_ARC_TYPE_RANDOM)->memberEvents, 0x31);

    struct Case
    {
        const char* what;
        uint8_t waive, benMet;
        int16_t benFrequency, carlFrequency;
        uint32_t randomArc;
        // A set, because the order in which Amy's two events come depends on the shuffle and is
        // not what is tested.
        std::set<uint32_t> picked;
    };
    // In the first case Ben is unmet and not waived, which bars 0x21, and Carl's frequency of 0
    // bars 0x31, so 0x32 alone is left. Raising Carl's frequency to 1 lets 0x31 in, and waiving or
    // meeting Ben lets 0x21 in.
    const Case cases[] = {
        {"unmet actor, actor without frequency", 0, 0, 10000, 0, 0, {0x32}},
        {"waiver lets the plot event in", 1, 0, 10000, 0, 0, {0x21, 0x32}},
        {"met actor", 0, 1, 10000, 0, 0, {0x21, 0x32}},
        {"frequency is asked of random events' actors only", 0, 1, 0, 0, 0, {0x21, 0x32}},
        {"every actor with a frequency", 0, 0, 10000, 1, 0, {0x31, 0x32}},
        {"random arc limits the random pick", 0, 0, 10000, 1, kArc, {0x31}},
        {"random arc leaves the plot list alone", 1, 0, 10000, 1, kArc, {0x21, 0x31}},
        {"random arc whose member has an unfit actor", 0, 0, 10000, 0, kArc, {}},
    };
    for (const Case& c : cases)
    {
        plot->scalars.waiveHasMet = c.waive;
        ben->stats.hasMet = c.benMet;
        ben->stats.frequency = c.benFrequency;
        carl->stats.frequency = c.carlFrequency;
        EgMain& engine = StartWithLists();
        // Set on the running engine after the start, unlike the values above, which belong to the
        // story records.
        engine.SetRandomArc(c.randomArc);
        std::set<uint32_t> picked;
        // No case expects more than two events and a picked one leaves its list, so four days are
        // enough to see them all; the later days may stay empty.
        for (int day = 0; day < 4; ++day)
        {
            ASSERT_EQ(engine.DateAdvance(kPlayer, true), 0) << c.what;
            if (SerdesEvent* event = engine.GetEventOnDate(engine.GetCurrentDate()))
                picked.insert(event->id);
        }
        EXPECT_EQ(picked, c.picked) << c.what;
        engine.Deinit();
    }
}

class SchedulerSaveTest : public SchedulerTest
{
protected:
    std::string Path(const char* name) { return StoryTempPath(name); }

    // ASSERT needs a function that returns nothing. It leaves only this helper, so the calling
    // test goes on after a failed open.
    template <class Write>
    void WriteFile(const std::string& path, Write write)
    {
        SerdesContext* ctx = SerdesCreateContextForWrite(path.c_str(), 0);
        ASSERT_NE(ctx, nullptr);
        write(ctx);
        SerdesDestroyContext(ctx);
    }

    // Loads into the caller's scheduler, so the engine's own one stays as it was and can be
    // compared with it.
    int LoadFile(EgMain& engine, const std::string& path, EgScheduler* into)
    {
        SerdesContext* ctx = SerdesCreateContextForRead(path.c_str(), 0);
        EXPECT_NE(ctx, nullptr);
        int result = into->Load(&engine, ctx);
        SerdesDestroyContext(ctx);
        return result;
    }
};

// Compares ids in order and not just as sets, because the order decides which event is picked
// next.
void ExpectSameLists(EgScheduler& a, EgScheduler& b)
{
    EXPECT_EQ(a.GetRoundRobinCharacterId(), b.GetRoundRobinCharacterId());
    EXPECT_EQ(a.GetEventListAuto()->AvailableList(), b.GetEventListAuto()->AvailableList());
    EXPECT_EQ(a.GetEventListAuto()->DiscardList(), b.GetEventListAuto()->DiscardList());
    ASSERT_EQ(a.RandomLists().size(), b.RandomLists().size());
    for (const auto& entry : a.RandomLists())
    {
        EgEventListRandom& mine = *a.GetEventListRandom(entry.first);
        EgEventListRandom& other = *b.GetEventListRandom(entry.first);
        EXPECT_EQ(mine.AvailableList(), other.AvailableList());
        EXPECT_EQ(mine.DiscardList(), other.DiscardList());
    }
}

TEST_F(SchedulerSaveTest, SaveThenLoadReproducesEveryListInOrder)
{
    for (uint32_t id = 0x21; id < 0x26; ++id)
    {
        AddEvent(id, SERDES_EVENT_TYPE_AUTO);
    }
    for (uint32_t id = 0x31; id < 0x34; ++id)
    {
        AddRandomEvent(id, kAmy);
    }
    EgMain& engine = StartWithLists();
    EgScheduler* scheduler = engine.GetScheduler();
    // Both picks come from the plot list, which is asked first. With 0x32 discarded below, the
    // plot list and Amy's list each have ids in both parts, so all four parts are tested with
    // content.
    Pick(engine);
    Pick(engine);
    scheduler->RemoveAnEvent(engine.GetEvent(0x32));
    // Moved away from where the picks left it, so that a load which ignores the saved value would
    // show.
    scheduler->SetRoundRobinCharacterId(kBen);

    const std::string path = Path("scheduler.sav");
    WriteFile(path, [&](SerdesContext* ctx) { EXPECT_EQ(scheduler->Save(ctx), 0); });
    EgScheduler loaded;
    ASSERT_EQ(LoadFile(engine, path, &loaded), 0);
    ExpectSameLists(*scheduler, loaded);
}

TEST_F(SchedulerSaveTest, ReservedListJoinsThePlotList)
{
    AddEvent(0x21, SERDES_EVENT_TYPE_AUTO);
    AddEvent(0x22, SERDES_EVENT_TYPE_AUTO);
    EgMain& engine = StartGame();
    const std::string path = Path("reserved.sav");
    WriteFile(path, [](SerdesContext* ctx) {
        // The words are the round robin character, then the available and discarded ids of the
        // plot list and of the reserved list, each run ended by ~0, then the number of random
        // lists. Here 0x21 is available in the plot list, 0x22 in the reserved one, and no random
        // list follows.
        for (uint32_t word : {kAmy, 0x21u, ~0u, ~0u, 0x22u, ~0u, ~0u, 0u})
        {
            SerdesWriteU32(ctx, word);
        }
    });
    EgScheduler loaded;
    ASSERT_EQ(LoadFile(engine, path, &loaded), 0);
    EXPECT_EQ(loaded.GetEventListAuto()->AvailableList(), Ids({0x21, 0x22}));
    EXPECT_EQ(loaded.GetRoundRobinCharacterId(), kAmy);
}

TEST_F(SchedulerSaveTest, MalformedBodiesFailTheLoad)
{
    AddEvent(0x21, SERDES_EVENT_TYPE_AUTO);
    AddRandomEvent(0x31, kAmy);
    EgMain& engine = StartWithLists();
    // Same layout as in the test above. After the count, each random list is a character id and
    // two runs of ids, so the last body promises two lists but ends after Amy's.
    const std::vector<std::vector<uint32_t>> bodies = {
        {kAmy, 0x21, 0, ~0u, ~0u, ~0u, ~0u, 0},         // event id 0 in the plot list
        {kAmy, ~0u, ~0u, ~0u, ~0u, 1, 0, ~0u, ~0u},     // a random list of character 0
        {kAmy, ~0u, ~0u, ~0u, ~0u, 2, kAmy, ~0u, ~0u},  // fewer lists than counted
    };
    int n = 0;
    for (const auto& body : bodies)
    {
        const std::string path = Path(("bad" + std::to_string(n++)).c_str());
        WriteFile(path, [&](SerdesContext* ctx) {
            for (uint32_t word : body)
            {
                SerdesWriteU32(ctx, word);
            }
        });
        EgScheduler loaded;
        // n has been raised already when it is printed, so a failure in the first body is reported
        // as 1.
        EXPECT_EQ(LoadFile(engine, path, &loaded), -1) << n;
    }

    // A good body cut at any byte fails too.
    const std::string full = Path("full.sav");
    WriteFile(full, [&](SerdesContext* ctx) { engine.GetScheduler()->Save(ctx); });
    std::FILE* f = std::fopen(full.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<char> bytes(4096);
    // Shrinks the buffer to the bytes that were read, so that the cuts below end with the file and
    // not with the buffer.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    // Runs from an empty file to one that lacks only its last byte; the whole file is left out
    // because it is valid.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        const std::string path = Path("cut.sav");
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, cut, out);
        std::fclose(out);
        EgScheduler loaded;
        EXPECT_EQ(LoadFile(engine, path, &loaded), -1) << cut;
    }
}

}  // namespace
