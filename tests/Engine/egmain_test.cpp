/*
 * Builds tiny stories record by record, starts a game on them and checks how the engine schedules
 * events and steps through them. In stepwise play ExecuteEvent opens an event, EventAdvance moves
 * to the next command, and ExecuteCmd carries out a command that acts, such as a goto or a switch.
 * Other tests put the event on the calendar and let EngineDriver play the day. Results are read
 * from the engine's state, its current command and the driver's log, whose order matters. Records
 * are set up before StartGame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/egcalendar.h"
#include "enginedriver.h"
#include "enginefixture.h"
#include "recordingobserver.h"

namespace {

using Log = std::vector<std::string>;

constexpr uint32_t kAmy = 0x100;
constexpr uint32_t kProcedure = 0x500;

// Builds a line in the form the driver logs: Hex("begin", 0x10) gives "begin 0x10", and a choice
// of the first entry is "choose 0x0".
std::string Hex(const char* what, uint32_t id)
{
    char line[64];
    std::snprintf(line, sizeof line, "%s 0x%x", what, static_cast<unsigned>(id));
    return line;
}

// Every test here starts with two characters, the player and Amy. Tests add their own events, arcs
// and variables on top.
class EgMainTest : public EngineTest
{
protected:
    void SetUp() override
    {
        AddCharacter(kPlayer, 0, 0);
        AddCharacter(kAmy, 1, 0);
    }

    // The text of a say command, or "" for another command.
    static std::string Text(SerdesListNodeCmd_t* cmd)
    {
        // The null test must come first, as there may be no current command. Any other opcode
        // gives "", so a stray step shows up in a list of expected texts.
        return cmd != nullptr && cmd->opcode == SERDES_OP_SAY_TEXT ? cmd->str[1] : "";
    }
};

// ---- scheduling and the collision policy ----

TEST_F(EgMainTest, CollisionPolicyDecidesWhoKeepsTheDay)
{
    struct Case
    {
        uint8_t existingType;
        uint8_t newType;
        bool newOnDay;      // the new event holds the day afterwards
        bool newOnNextDay;  // ... or the day after
        bool existingOnNextDay;
        bool existingBackInList;
    };
    // Each row gives the type on the day, the type arriving, and where both end up. In {3, 2,
    // true, false, true, false} the newcomer gets the day and the random event moves to the day
    // after.
    const Case cases[] = {
        {2, 2, false, true, false, false},  // policy 3: the second plot event tries the next day
        {6, 2, true, false, false, false},  // policy 1: a plot event takes an activity's day
        {6, 3, true, false, false, false},
        {3, 2, true, false, true, false},    // policy 4: a plot event displaces a random one
        {3, 6, false, false, false, false},  // the activity event is dropped
        {3, 1, true, false, true, false},
        {2, 3, false, false, false, false},  // policy 2: the random event goes back to its list
    };
    const uint32_t existingId = 0x10, newId = 0x20;
    // The type 0 is a placeholder; each case sets the real types before it starts its game.
    SerdesEvent* existing = AddEvent(existingId, 0);
    SerdesEvent* incoming = AddEvent(newId, 0);
    for (const Case& c : cases)
    {
        existing->scalars.type = c.existingType;
        incoming->scalars.type = c.newType;
        EgMain& engine = StartGame();
        engine.GetScheduler()->InitEventLists();
        // Both events were picked before: the lists hold them in the discard part.
        for (uint32_t id : {existingId, newId})
        {
            // Taken out first so that IsEventAlive starts at 0. Otherwise a 1 at the end would not
            // show that the engine had put the event back.
            engine.GetScheduler()->RemoveAnEvent(engine.GetEvent(id));
        }
        const EgDate day = engine.GetCurrentDate() + 3;
        EgCalendar* calendar = engine.GetCalendar();
        // Placed straight on the calendar, so the collision policy first comes into play with the
        // ScheduleEvent below.
        calendar->AddEventId(day, existingId);

        EXPECT_EQ(engine.ScheduleEvent(kPlayer, day, newId), 0);
        const std::string what =
            std::to_string(c.existingType) + " <- " + std::to_string(c.newType);
        EXPECT_EQ(calendar->GetDateEventId(day) == newId, c.newOnDay) << what;
        // Together with the check above: exactly one of the two holds the day, and a collision
        // never leaves it empty.
        EXPECT_EQ(calendar->GetDateEventId(day) == existingId, !c.newOnDay) << what;
        EXPECT_EQ(calendar->GetDateEventId(day + 1) == newId, c.newOnNextDay) << what;
        EXPECT_EQ(calendar->GetDateEventId(day + 1) == existingId, c.existingOnNextDay) << what;
        // An event that leaves or never gets the day is available again in its list (types 2, 3).
        if (c.newType == 2 || c.newType == 3)
        {
            // For {2, 3} the newcomer gets neither day, so it must be alive again; for {2, 2} it
            // gets the next day and must not be.
            const bool placed = c.newOnDay || c.newOnNextDay;
            EXPECT_EQ(engine.GetScheduler()->IsEventAlive(newId), placed ? 0 : 1) << what;
        }
        if (c.existingType == 2 || c.existingType == 3)
        {
            // The existing event stays off its list if it kept the day or moved to the next one.
            // For {3, 2} it is displaced but lands a day later, so 0 is expected.
            const bool kept = !c.newOnDay || c.existingOnNextDay;
            EXPECT_EQ(engine.GetScheduler()->IsEventAlive(existingId), kept ? 0 : 1) << what;
        }
        // Ends this game so that the next case starts with an empty calendar and full lists.
        engine.Deinit();
    }
}

TEST_F(EgMainTest, DisplacedEventReturnsToItsListWhenNoLaterDayAccepts)
{
    SerdesEvent* random = AddEvent(0x10, SERDES_EVENT_TYPE_RANDOM, kAmy);
    AddEvent(0x20, 1);
    // The random event accepts only 2 May of year 1 (scalar 365 + 120 + 2).
    SerdesListRemoveAllNodes(&random->dateAcceptable);
    ExpOp(&random->dateAcceptable, 33);
    ExpNum(&random->dateAcceptable, 487);
    ExpOp(&random->dateAcceptable, 12);
    EgMain& engine = StartGame();
    engine.GetScheduler()->InitEventLists();
    engine.GetScheduler()->RemoveAnEvent(engine.GetEvent(0x10));
    const EgDate day(1, 5, 2);
    // Goes through the scheduler this time: 2 May meets the condition, so the event is accepted
    // there.
    ASSERT_EQ(engine.ScheduleEvent(kPlayer, day, 0x10), 0);
    ASSERT_EQ(engine.GetCalendar()->GetDateEventId(day), 0x10u);

    // The arriving plot event takes the day. The random one would move to a later day, but its
    // condition gives 0 on each of them, so it ends up back in its list.
    EXPECT_EQ(engine.ScheduleEvent(kPlayer, day, 0x20), 0);
    EXPECT_EQ(engine.GetCalendar()->GetDateEventId(day), 0x20u);
    EXPECT_EQ(engine.GetScheduler()->IsEventAlive(0x10), 1);
}

TEST_F(EgMainTest, SchedulingOutsideTheCalendarDoesNotCrash)
{
    AddEvent(0x21, SERDES_EVENT_TYPE_AUTO);
    EgMain& engine = StartGame();
    EgCalendar* calendar = engine.GetCalendar();
    engine.GetScheduler()->InitEventLists();
    // Marks the event as picked, so that the check for 1 below can only pass if scheduling returns
    // it.
    engine.GetScheduler()->RemoveAnEvent(engine.GetEvent(0x21));

    // Past the end: nothing is placed and the event goes back to its list.
    EXPECT_EQ(engine.ScheduleEvent(kPlayer, calendar->GetEndDate() + 10, 0x21), 0);
    EXPECT_EQ(engine.GetScheduler()->IsEventAlive(0x21), 1);
    // Before the start: the first acceptable day of the calendar.
    EXPECT_EQ(engine.ScheduleEvent(kPlayer, EgDate(0, 1, 1), 0x21), 0);
    EXPECT_EQ(calendar->GetDateEventId(calendar->GetStartDate()), 0x21u);
    // Missing character or event.
    EXPECT_EQ(engine.ScheduleEvent(0x999, calendar->GetStartDate(), 0x21), -1);
    EXPECT_EQ(engine.ScheduleEvent(kPlayer, calendar->GetStartDate(), 0x999), -1);
}

TEST_F(EgMainTest, DateAdvanceStopsAtTheCalendarsEnd)
{
    // A three-day calendar: two advances lead from 1 May to 3 May, and the third is refused
    // without moving the date.
    EgMain& engine = StartGame(EgDate(1, 5, 1), EgDate(1, 5, 3));
    EXPECT_EQ(engine.DateAdvance(kPlayer, true), 0);
    EXPECT_EQ(engine.DateAdvance(kPlayer, true), 0);
    EXPECT_EQ(engine.DateAdvance(kPlayer, true), -1);
    EXPECT_EQ(engine.GetCurrentDate(), EgDate(1, 5, 3));
}

TEST_F(EgMainTest, EventsEnterAndLeaveArcsAndThePickKeepsToTheArc)
{
    // Event 0x10 enters the arc, 0x11 leaves it and 0x22 belongs to it. 0x21 is an auto event
    // outside the arc, there as the wrong answer for the pick.
    SerdesArc* arc = myNonVolatiles.AddArc(0x900, SERDES_ARC_TYPE_AUTO);
    AddId(&arc->enterEvents, 0x10);
    AddId(&arc->exitEvents, 0x11);
    AddId(&arc->memberEvents, 0x22);
    AddEvent(0x10, 1);
    AddEvent(0x11, 1);
    AddEvent(0x21, SERDES_EVENT_TYPE_AUTO);
    AddEvent(0x22, SERDES_EVENT_TYPE_AUTO);
    EgMain& engine = StartGame();
    engine.GetScheduler()->InitEventLists();
    std::vector<std::string> calls;
    RecordingObserver observer(&calls);
    observer.RegisterAll(engine);

    ASSERT_EQ(engine.ExecuteEvent(kPlayer, 0x10, false, false), 0);
    EXPECT_EQ(engine.GetAutoArc(), 0x900u);
    // Advancing the date fills the new day with an auto event. Inside the arc the choice is
    // limited to its members, so 0x22 must win over 0x21.
    ASSERT_EQ(engine.DateAdvance(kPlayer, true), 0);
    EXPECT_EQ(engine.GetCalendar()->GetDateEventId(engine.GetCurrentDate()), 0x22u);
    ASSERT_EQ(engine.ExecuteEvent(kPlayer, 0x11, false, false), 0);
    EXPECT_EQ(engine.GetAutoArc(), 0u);
    // Arc changes are made without telling the observers: no recorded call may mention one.
    for (const std::string& call : calls)
    {
        EXPECT_EQ(call.find("Arc"), std::string::npos) << call;
    }
    // The observer and its call list are locals, while the engine belongs to the fixture and
    // outlives them, so it must let go of the observer here.
    observer.DeregisterAll(engine);
}

using EgMainDeathTest = EgMainTest;

// An event of type 5 meeting an activity has no collision rule, and the engine stops on an
// assertion instead of choosing a winner.
TEST_F(EgMainDeathTest, CollisionPolicyZeroIsAStoryDataFault)
{
    AddEvent(0x10, SERDES_EVENT_TYPE_ACTIVITY);
    AddEvent(0x20, 5);
    EgMain& engine = StartGame();
    const EgDate day = engine.GetCurrentDate() + 1;
    engine.GetCalendar()->AddEventId(day, 0x10);
    EXPECT_DEATH(engine.ScheduleEvent(kPlayer, day, 0x20), "failed assertion `0'");
}

// ---- events step by step ----

TEST_F(EgMainTest, EventWithOnlyACleanupScriptBeginsWithTheBuiltInStep)
{
    SerdesEvent* event = AddEvent(0x10, 1);
    CmdSay(&event->cleanupCmds, kAmy, "Amy", "bye");
    EgMain& engine = StartGame();
    EngineDriver driver(engine, kPlayer);

    ASSERT_EQ(engine.ExecuteEvent(kPlayer, 0x10, true, false), 0);
    // With no main script the clean-up is announced as soon as the event begins, before any
    // advance.
    EXPECT_EQ(driver.Log(), Log({Hex("begin", 0x10), Hex("cleanup", 0x10)}));
    EXPECT_EQ(engine.GetEngineState(), EG_STATE_CMDS_PENDING);
    ASSERT_NE(engine.GetCurrentCmd(), nullptr);
    EXPECT_EQ(engine.GetCurrentCmd()->opcode, SERDES_OP_STEP);

    // The built-in step takes the first position, so this advance lands on "bye" instead of
    // stepping over it.
    EXPECT_EQ(engine.EventAdvance(kPlayer), 0);
    EXPECT_EQ(Text(engine.GetCurrentCmd()), "bye");
    // Stepping past the last command ends the event and still gives 0. Only the advance after
    // that, with no event left, gives -1.
    EXPECT_EQ(engine.EventAdvance(kPlayer), 0);
    EXPECT_EQ(engine.GetEngineState(), EG_STATE_IDLE);
    EXPECT_EQ(driver.Log().back(), Hex("end", 0x10));
    EXPECT_EQ(engine.EventAdvance(kPlayer), -1);
}

TEST_F(EgMainTest, ConditionalsAndProceduresAreExpandedInPlace)
{
    SerdesProcedure* procedure = myNonVolatiles.AddProcedure(kProcedure);
    CmdSay(&procedure->cmds, kAmy, "Amy", "p1");
    CmdSay(&procedure->cmds, kAmy, "Amy", "p2");
    SerdesEvent* event = AddEvent(0x10, 1);
    CmdSay(&event->cmds, kAmy, "Amy", "a");
    // cmds[0] is the branch for a true condition and cmds[1] the one for a false one. Here cmds[1]
    // is empty, so the whole command must vanish from the steps.
    SerdesListNodeCmd_t* skipped = Cmd(&event->cmds, SERDES_OP_IF);  // if 0 then "never" (no else)
    ExpNum(&skipped->exp[0], 0);
    CmdSay(&skipped->cmds[0], kAmy, "Amy", "never");
    SerdesListNodeCmd_t* taken = Cmd(&event->cmds, SERDES_OP_IF);  // if 1 then "yes" else "no"
    ExpNum(&taken->exp[0], 1);
    CmdSay(&taken->cmds[0], kAmy, "Amy", "yes");
    CmdSay(&taken->cmds[1], kAmy, "Amy", "no");
    CmdCallProcedure(&event->cmds, kProcedure);
    CmdSay(&event->cmds, kAmy, "Amy", "b");
    EgMain& engine = StartGame();

    ASSERT_EQ(engine.ExecuteEvent(kPlayer, 0x10, false, false), 0);
    std::vector<std::string> seen;
    // Both tests are needed: the advance that ends the event also gives 0, and only the state
    // shows that there is no command left to read.
    while (engine.EventAdvance(kPlayer) == 0 && engine.GetEngineState() == EG_STATE_CMDS_PENDING)
    {
        seen.push_back(Text(engine.GetCurrentCmd()));
    }
    // An if or a procedure call showing up as a step of its own would add "" to this list.
    EXPECT_EQ(seen, std::vector<std::string>({"a", "yes", "p1", "p2", "b"}));
    EXPECT_EQ(engine.GetEngineState(), EG_STATE_IDLE);
}

TEST_F(EgMainTest, SwitchEventTakesOverAndIsAnnouncedOnlyWithoutACurrentEvent)
{
    SerdesEvent* first = AddEvent(0x10, 1);
    Cmd(&first->cmds, SERDES_OP_SWITCH_EVENT)->id = 0x11;
    CmdSay(&first->cmds, kAmy, "Amy", "left behind");
    CmdSay(&AddEvent(0x11, 1)->cmds, kAmy, "Amy", "eleven");
    EgMain& engine = StartGame();
    EngineDriver driver(engine, kPlayer);
    SerdesCharacter* player = engine.GetCharacter(kPlayer);
    // Advances until the event ends and collects the text of each step on the way. It advances
    // before it reads, so the step current at the call is not included.
    auto said = [&] {
        std::vector<std::string> texts;
        while (engine.EventAdvance(kPlayer) == 0 &&
               engine.GetEngineState() == EG_STATE_CMDS_PENDING)
            texts.push_back(Text(engine.GetCurrentCmd()));
        return texts;
    };

    // From a running event: the new one replaces its steps and is not announced again.
    ASSERT_EQ(engine.ExecuteEvent(kPlayer, 0x10, true, false), 0);
    // Advancing only brings the switch command to the cursor; the ExecuteCmd below is what carries
    // it out.
    ASSERT_EQ(engine.EventAdvance(kPlayer), 0);
    ASSERT_EQ(engine.GetCurrentCmd()->opcode, SERDES_OP_SWITCH_EVENT);
    ASSERT_EQ(engine.ExecuteCmd(player, engine.GetCurrentDate(), engine.GetCurrentCmd()), EG_OK);
    ASSERT_NE(engine.GetCurrentEvent(), nullptr);
    EXPECT_EQ(engine.GetCurrentEvent()->id, 0x11u);
    EXPECT_EQ(said(), std::vector<std::string>{"eleven"});
    // Event 0x10 gets no end line and 0x11 no begin line. To an observer the switch looks like one
    // event whose id changes.
    EXPECT_EQ(driver.Log(), Log({Hex("begin", 0x10), Hex("end", 0x11)}));

    // With no event running (a script the client runs by id): the new event begins announced.
    driver.ClearLog();
    ASSERT_EQ(engine.GetCurrentEvent(), nullptr);
    // The command stands on its own, outside any script. The braces zero the fields not set here.
    SerdesListNodeCmd_t command{};
    command.opcode = SERDES_OP_SWITCH_EVENT;
    command.id = 0x11;
    ASSERT_EQ(engine.ExecuteCmd(player, engine.GetCurrentDate(), &command), EG_OK);
    EXPECT_EQ(said(), std::vector<std::string>{"eleven"});
    EXPECT_EQ(driver.Log(), Log({Hex("begin", 0x11), Hex("end", 0x11)}));

    // An unknown event and a missing character are both refused.
    command.id = 0x999;
    EXPECT_EQ(engine.ExecuteCmd(player, engine.GetCurrentDate(), &command), EG_FAIL);
    command.id = 0x11;
    EXPECT_EQ(engine.ExecuteCmd(nullptr, engine.GetCurrentDate(), &command), EG_FAIL);
}

TEST_F(EgMainTest, ImmediateEventRunsItsScriptAndCleanUpInOneCall)
{
    constexpr uint32_t kFirst = 0x200, kSecond = 0x201;
    myVolatiles.AddVariable(kFirst, 0);
    myVolatiles.AddVariable(kSecond, 0);
    SerdesEvent* event = AddEvent(0x10, 1);
    CmdSetVariable(&event->cmds, kFirst, 1);
    Cmd(&event->cmds, SERDES_OP_END_CYCLE);
    // second = first + 1: the clean-up sees what the script did.
    SerdesListNodeCmd_t* after = Cmd(&event->cleanupCmds, SERDES_OP_SET_VARIABLE);
    after->id = kSecond;
    // In postfix: the value of kFirst, then 1, then plus. The script has set kFirst to 1, so the
    // result is 2; had the clean-up run first, it would be 1.
    ExpId(&after->exp[0], 25, kFirst);
    ExpNum(&after->exp[0], 1);
    ExpOp(&after->exp[0], 4);
    SerdesEvent* failing = AddEvent(0x11, 1);
    // No variable 0xdead has been added, so this command fails.
    CmdSetVariable(&failing->cmds, 0xdead, 1);
    CmdSetVariable(&failing->cleanupCmds, kSecond, 9);
    EgMain& engine = StartGame();
    EngineDriver driver(engine, kPlayer);

    ASSERT_EQ(engine.ExecuteEvent(kPlayer, 0x10, true, true), 0);
    EXPECT_EQ(engine.GetVariable(kFirst)->value, 1);
    EXPECT_EQ(engine.GetVariable(kSecond)->value, 2);
    // In immediate mode the end-of-cycle flag follows the clean-up, and no end line is logged.
    EXPECT_EQ(driver.Log(), Log({Hex("begin", 0x10), Hex("cleanup", 0x10), "endcycle"}));

    // A failing script stops before its clean-up.
    driver.ClearLog();
    EXPECT_EQ(engine.ExecuteEvent(kPlayer, 0x11, false, true), -1);
    // Still 2 from the first event; the clean-up of the failing one would have made it 9.
    EXPECT_EQ(engine.GetVariable(kSecond)->value, 2);
    EXPECT_TRUE(driver.Log().empty());
}

TEST_F(EgMainTest, EventFinishEndsOrMovesOnToTheCleanUp)
{
    SerdesEvent* plain = AddEvent(0x10, 1);
    CmdSay(&plain->cmds, kAmy, "Amy", "a");
    CmdSay(&plain->cmds, kAmy, "Amy", "b");
    SerdesEvent* tidy = AddEvent(0x11, 1);
    CmdSay(&tidy->cmds, kAmy, "Amy", "a");
    CmdSay(&tidy->cmds, kAmy, "Amy", "b");
    CmdSay(&tidy->cleanupCmds, kAmy, "Amy", "bye");
    EgMain& engine = StartGame();
    EngineDriver driver(engine, kPlayer);

    // Finishing with no event open counts as success and announces nothing.
    EXPECT_EQ(engine.EventFinish(kPlayer), 0);
    EXPECT_TRUE(driver.Log().empty()) << "nothing to finish";

    // With one advance the cursor is on "a", and finishing skips "b". For 0x11 that opens the
    // clean-up, with "bye" still to come. With three advances "a" and "b" are done and "bye" is
    // current, so the finish is already inside the clean-up and ends the event.
    const struct
    {
        uint32_t event;
        int advances;  // steps taken before the finish
        Log log;
        std::string next;  // the step after the finish, "" when the event is over
    } cases[] = {
        {0x10, 1, {Hex("begin", 0x10), Hex("end", 0x10)}, ""},
        {0x11, 1, {Hex("begin", 0x11), Hex("cleanup", 0x11)}, "bye"},
        {0x11, 3, {Hex("begin", 0x11), Hex("cleanup", 0x11), Hex("end", 0x11)}, ""},
    };
    for (const auto& c : cases)
    {
        driver.ClearLog();
        ASSERT_EQ(engine.ExecuteEvent(kPlayer, c.event, true, false), 0);
        for (int i = 0; i < c.advances; ++i)
            ASSERT_EQ(engine.EventAdvance(kPlayer), 0);
        ASSERT_EQ(engine.EventFinish(kPlayer), 0);
        EXPECT_EQ(driver.Log(), c.log) << c.advances;
        if (c.next.empty())
        {
            EXPECT_EQ(engine.GetEngineState(), EG_STATE_IDLE);
            EXPECT_EQ(engine.GetCurrentEvent(), nullptr);
            continue;
        }
        // The finish stops ahead of the first clean-up command, so one more advance is needed to
        // reach it.
        EXPECT_EQ(engine.GetEngineState(), EG_STATE_CMDS_PENDING);
        ASSERT_EQ(engine.EventAdvance(kPlayer), 0);
        EXPECT_EQ(Text(engine.GetCurrentCmd()), c.next);
        ASSERT_EQ(engine.EventAdvance(kPlayer), 0);
        EXPECT_EQ(driver.Log().back(), Hex("end", c.event));
    }
}

class DialogueTest : public EgMainTest
{
protected:
    // Event 0x10 goes to dialogue 1: entries "hidden" (condition 0), "next" (goto 2) and
    // "stay" (no commands). Dialogue 2 says "two" and ends; dialogue 3 has only hidden entries.
    void SetUp() override
    {
        // This override replaces the base version, so it has to call it or the player and Amy
        // would be missing.
        EgMainTest::SetUp();
        myEvent = AddEvent(0x10, 1);
        CmdGoto(&myEvent->cmds, 1);
        SerdesListNodeDialogue_t* one = AddDialogue(&myEvent->dialogues, 1, true);
        ExpNum(&AddEntry(one, "hidden")->condition, 0);
        SerdesListNodeDialogueEntry_t* next = AddEntry(one, "next");
        ExpNum(&next->condition, 1);
        CmdGoto(&next->cmds, 2);
        ExpNum(&AddEntry(one, "stay")->condition, 1);
        SerdesListNodeDialogue_t* two = AddDialogue(&myEvent->dialogues, 2, true);
        CmdSay(&two->cmds, kAmy, "Amy", "two");
        SerdesListNodeDialogue_t* three = AddDialogue(&myEvent->dialogues, 3, true);
        ExpNum(&AddEntry(three, "hidden too")->condition, 0);
    }

    // Kept so that a test can redirect the opening goto or add a clean-up before it starts the
    // game.
    SerdesEvent* myEvent = nullptr;
};

TEST_F(DialogueTest, OfferedEntriesFollowTheirConditionsAndAGotoReachesTheNextDialogue)
{
    EgMain& engine = StartGame();
    EngineDriver driver(engine, kPlayer);
    std::vector<std::string> offered;
    // The index counts offered entries only: "hidden" has been filtered out, so 0 means "next".
    // The texts pile up over all offers, so the exact match below also shows that no second choice
    // was put to the player.
    driver.SetChooser([&](const EgMain::EntryList& entries) {
        for (auto* entry : entries)
        {
            offered.push_back(entry->text);
        }
        return 0;  // "next"
    });
    engine.GetCalendar()->AddEventId(engine.GetCurrentDate() + 1, 0x10);
    ASSERT_TRUE(driver.PlayDays(1));

    EXPECT_EQ(offered, std::vector<std::string>({"next", "stay"}));
    EXPECT_EQ(driver.Log(), Log({Hex("begin", 0x10), Hex("choose", 0), Hex("end", 0x10)}));
    EXPECT_EQ(engine.GetCurrentEvent(), nullptr);
    EXPECT_EQ(engine.GetCurrentDialogue(), nullptr);
}

TEST_F(DialogueTest, DialogueWithEveryEntryHiddenEndsTheEvent)
{
    // The first command is the goto added in SetUp. Pointing it at dialogue 3 reuses the same
    // event for a dialogue that has nothing to offer.
    SerdesListNodeCmd_t* goto3 = &myEvent->cmds.head->cmd;
    goto3->dialogueId = 3;
    EgMain& engine = StartGame();
    EngineDriver driver(engine, kPlayer);
    ASSERT_EQ(engine.ExecuteEvent(kPlayer, 0x10, true, false), 0);
    // Brings the goto to the cursor without running it.
    ASSERT_EQ(engine.EventAdvance(kPlayer), 0);
    // The goto at the cursor runs; its dialogue offers nothing.
    ASSERT_EQ(engine.ExecuteCmd(engine.GetCharacter(kPlayer), engine.GetCurrentDate(),
                                engine.GetCurrentCmd()),
              0);
    EXPECT_EQ(engine.GetEngineState(), EG_STATE_IDLE);
    EXPECT_TRUE(engine.GetCurrentDialogueEntryList().empty());
    EXPECT_EQ(driver.Log().back(), Hex("end", 0x10));
}

TEST_F(DialogueTest, DialogueWithNothingLeftToRunStartsTheCleanUp)
{
    CmdSay(&myEvent->cleanupCmds, kAmy, "Amy", "bye");
    const struct
    {
        uint16_t dialogue;
        Log log;
    } cases[] = {
        // Every entry hidden: the dialogue ends as it begins.
        {3, {Hex("begin", 0x10), Hex("cleanup", 0x10), Hex("end", 0x10)}},
        // "next" leads to a dialogue of steps only; after them nothing is offered.
        {1, {Hex("begin", 0x10), Hex("choose", 0), Hex("cleanup", 0x10), Hex("end", 0x10)}},
    };
    for (const auto& c : cases)
    {
        // Redirects the goto for this case, before the game starts. Each pass also has a new
        // driver, so its log begins empty.
        myEvent->cmds.head->cmd.dialogueId = c.dialogue;
        EgMain& engine = StartGame();
        EngineDriver driver(engine, kPlayer);
        engine.GetCalendar()->AddEventId(engine.GetCurrentDate() + 1, 0x10);
        ASSERT_TRUE(driver.PlayDays(1));
        // The first case must have no "choose" line, since an empty offer never reaches the
        // chooser. In both cases the clean-up comes before the event's end.
        EXPECT_EQ(driver.Log(), c.log) << c.dialogue;
        EXPECT_EQ(engine.GetEngineState(), EG_STATE_IDLE);
    }
}

TEST_F(EgMainTest, EndFlagsAreDeliveredAtTheEndOfAnEventWithoutDialogue)
{
    SerdesEvent* event = AddEvent(0x10, 1);
    Cmd(&event->cmds, SERDES_OP_END_CYCLE);
    Cmd(&event->cmds, SERDES_OP_END_GAME);
    // A step after both end commands: they set flags and do not cut the event short.
    CmdSay(&event->cmds, kAmy, "Amy", "after");
    CmdSay(&AddEvent(0x11, 1)->cmds, kAmy, "Amy", "plain");
    EgMain& engine = StartGame();
    EngineDriver driver(engine, kPlayer);
    engine.GetCalendar()->AddEventId(engine.GetCurrentDate() + 1, 0x10);
    ASSERT_TRUE(driver.PlayDays(1));
    // The flags come after the event's end line, although their commands ran before its last step.
    EXPECT_EQ(driver.Log(), Log({Hex("begin", 0x10), Hex("end", 0x10), "endcycle", "endgame"}));

    // Delivered once: the next event ends without them.
    driver.ClearLog();
    engine.GetCalendar()->AddEventId(engine.GetCurrentDate() + 1, 0x11);
    ASSERT_TRUE(driver.PlayDays(1));
    EXPECT_EQ(driver.Log(), Log({Hex("begin", 0x11), Hex("end", 0x11)}));
}

}  // namespace
