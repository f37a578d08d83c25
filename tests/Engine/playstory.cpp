/*
 * Writes events and the procedure into one builder and characters and variables into the other,
 * tied together by numeric ids. Expressions are postfix lists, operands first and operator last,
 * so the order of the Exp calls is the formula. The shared count links the parts: plot events, the
 * procedure and the cleanup of Amy's events raise it, and it in turn opens the second answer to
 * Amy's question.
 */
#include "playstory.h"

#include "Engine/egserdes.h"

namespace playstory {
namespace {

constexpr uint32_t kProcedure = 0x800;
// Both the inclusive end of the plot loop and the event that Ben's second one waits for, so
// changing it moves the two together.
constexpr uint32_t kLastPlot = 0x2004;

// Random events also list their character as an actor. The condition is already filled with a
// constant 1, so a caller that wants another one must empty the list first.
SerdesEvent* Event(StoryBuilder& story, uint32_t id, uint8_t type, uint32_t character)
{
    SerdesEvent* event = story.AddEvent(id, type, character, "event");
    ExpNum(&event->dateOffset, 0);
    ExpNum(&event->condition, 1);
    ExpNum(&event->dateAcceptable, 1);
    if (type == SERDES_EVENT_TYPE_RANDOM)
    {
        AddId(&event->actors, character);
    }
    return event;
}

// count := count + 1
void CountUp(SerdesList* cmds)
{
    SerdesListNodeCmd_t* cmd = Cmd(cmds, SERDES_OP_SET_VARIABLE);
    cmd->id = kCount;
    // With count at 3 this pushes 3, then 1, and op 4 adds them, so 4 is stored.
    ExpId(&cmd->exp[0], 25, kCount);
    ExpNum(&cmd->exp[0], 1);
    ExpOp(&cmd->exp[0], 4);
}

void Revive(SerdesList* cmds, uint32_t eventId)
{
    Cmd(cmds, SERDES_OP_REVIVE_EVENT)->id = eventId;
}

SerdesCharacter* Character(StoryBuilder& story, uint32_t id, uint8_t hasMet, int16_t frequency)
{
    SerdesCharacter* character = story.AddCharacter(id, "First", "Last");
    character->stats.hasMet = hasMet;
    character->stats.frequency = frequency;
    character->stats.fitness.level = 5;
    return character;
}

}  // namespace

void Build(StoryBuilder& nonVolatiles, StoryBuilder& volatiles, int16_t amyFrequency)
{
    Character(volatiles, EG_PLAYER_ID, 0, 0);
    Character(volatiles, kAmy, 1, amyFrequency);
    Character(volatiles, kBen, 1, 6000);
    Character(volatiles, kCid, 0, 10000);
    // Both start at 0. The dialogue entries store 1 or 2, so a last choice of 0 means that no
    // answer has been given yet.
    volatiles.AddVariable(kCount, 0);
    volatiles.AddVariable(kLastChoice, 0);

    SerdesProcedure* procedure = nonVolatiles.AddProcedure(kProcedure);
    CmdSay(&procedure->cmds, kBen, "Ben", "from the procedure");
    CountUp(&procedure->cmds);

    SerdesEvent* opening = Event(nonVolatiles, kOpening, 1, EG_PLAYER_ID);
    Cmd(&opening->cmds, SERDES_OP_REBUILD_EVENT_LISTS);
    CmdSay(&opening->cmds, kAmy, "Amy", "welcome");

    for (uint32_t id = 0x2000; id <= kLastPlot; ++id)
    {
        SerdesEvent* plot = Event(nonVolatiles, id, SERDES_EVENT_TYPE_AUTO, EG_PLAYER_ID);
        CmdSay(&plot->cmds, kAmy, "Amy", "plot");
        CountUp(&plot->cmds);
        if (id == 0x2002)
        {
            SerdesListNodeCmd_t* schedule =
                Cmd(&plot->cmds, SERDES_OP_SCHEDULE_EVENT);  // the follow-up in two days
            schedule->id = kFollowUp;
            // Op 33 supplies the date to count from, and op 4 adds the 2 days to it.
            ExpOp(&schedule->exp[0], 33);
            ExpNum(&schedule->exp[0], 2);
            ExpOp(&schedule->exp[0], 4);
        }
    }
    CmdSay(&Event(nonVolatiles, kFollowUp, 1, EG_PLAYER_ID)->cmds, kAmy, "Amy", "follow-up");

    for (uint32_t id = 0x3000; id <= 0x3002; ++id)
    {
        SerdesEvent* event = Event(nonVolatiles, id, SERDES_EVENT_TYPE_RANDOM, kAmy);
        CmdSay(&event->cmds, kAmy, "Amy", "hello");
        CmdGoto(&event->cmds, 1);
        SerdesListNodeDialogue_t* question = AddDialogue(&event->dialogues, 1, true);
        SerdesListNodeDialogueEntry_t* first = AddEntry(question, "first");
        ExpNum(&first->condition, 1);
        CmdSetVariable(&first->cmds, kLastChoice, 1);
        CmdGoto(&first->cmds, 3);
        SerdesListNodeDialogueEntry_t* second = AddEntry(question, "second");
        // At count 3 just the first entry is offered; at 4 both are, and a chooser can reach
        // dialogue 2 instead of 3.
        ExpId(&second->condition, 25, kCount);  // offered once count > 3
        ExpNum(&second->condition, 3);
        ExpOp(&second->condition, 16);
        CmdSetVariable(&second->cmds, kLastChoice, 2);
        CmdGoto(&second->cmds, 2);
        CmdSay(&AddDialogue(&event->dialogues, 2, true)->cmds, kAmy, "Amy", "second it is");
        CmdSay(&AddDialogue(&event->dialogues, 3, true)->cmds, kAmy, "Amy", "first it is");
        // The event names itself, so it can be picked again later instead of being used up after
        // one run.
        Revive(&event->cleanupCmds, id);
        CountUp(&event->cleanupCmds);
    }

    for (uint32_t id = 0x4000; id <= 0x4001; ++id)
    {
        SerdesEvent* event = Event(nonVolatiles, id, SERDES_EVENT_TYPE_RANDOM, kBen);
        SerdesListNodeCmd_t* branch = Cmd(&event->cmds, SERDES_OP_IF);
        ExpNum(&branch->exp[0], 1);
        CmdCallProcedure(&branch->cmds[0], kProcedure);
    }
    // Ben's second event waits until the last plot event has been picked.
    SerdesEvent* late = static_cast<SerdesEvent*>(nonVolatiles.Objects().back().second);
    // Removes the constant 1 set by Event(), as new items would be appended behind it. The last
    // object is event 0x4001 because nothing was added since the loop, so this must stay ahead of
    // Cid's event.
    SerdesListRemoveAllNodes(&late->condition);
    ExpId(&late->condition, 31, kLastPlot);
    ExpOp(&late->condition, 19);

    // Cid has a high frequency but hasMet 0, so this text in a run's output means an unmet
    // character's event was picked.
    CmdSay(&Event(nonVolatiles, 0x5000, SERDES_EVENT_TYPE_RANDOM, kCid)->cmds, kCid, "Cid",
           "never");
}

}  // namespace playstory
