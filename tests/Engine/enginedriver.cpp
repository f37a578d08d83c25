/*
 * Stands in for the game around the engine: it registers as an observer, answers the engine's
 * pending states and logs what it is told. Each Tick advances the date if the engine is idle, then
 * runs the pending event, command or dialogue choice. Callbacks pass schedule and goto requests
 * straight back to the engine, and the log shows in which order things happened.
 */
#include "enginedriver.h"

#include <cstdio>

#include "Engine/egcalendar.h"

// The engine must outlive the driver, whose destructor still calls it. The default chooser takes
// the first dialogue entry.
EngineDriver::EngineDriver(EgMain& engine, uint32_t playerId)
    : myEngine(engine), myPlayerId(playerId), myChooser([](const EgMain::EntryList&) { return 0; })
{
    myEngine.RegisterObserverEvent(this);
    myEngine.RegisterObserverFlowControl(this);
}

EngineDriver::~EngineDriver()
{
    myEngine.DeregisterObserverEvent(this);
    myEngine.DeregisterObserverFlowControl(this);
}

bool EngineDriver::Tick()
{
    if (myEngine.GetEngineState() == EG_STATE_IDLE && myEngine.DateAdvance(myPlayerId, true) != 0)
    {
        return false;
    }
    // The state is read again here, so an event raised by the date change is handled in the same
    // tick.
    switch (myEngine.GetEngineState())
    {
    case EG_STATE_EVENT_PENDING:
    {
        // The state is marked before acting, because setting it afterwards would overwrite a state
        // that the action itself brought about.
        myEngine.SetEngineState(EG_STATE_EVENT_NOTIFIED);
        SerdesEvent* today = myEngine.GetEventOnDate(myEngine.GetCurrentDate());
        myEngine.ExecuteEvent(myPlayerId, today->id, true, false);
        break;
    }
    case EG_STATE_CMDS_PENDING:
    {
        myEngine.SetEngineState(EG_STATE_CMDS_NOTIFIED);
        SerdesEvent* event = myEngine.GetCurrentEvent();
        myEngine.ExecuteCmd(myEngine.GetCharacter(myPlayerId), myEngine.GetCurrentDate(),
                            myEngine.GetCurrentCmd());
        // Only if the same event is still current does it need to be moved on.
        if (myEngine.GetCurrentEvent() == event)
        {
            myCmdBlockPending = true;
        }
        break;
    }
    case EG_STATE_DIALOGUE_PENDING:
    {
        myEngine.SetEngineState(EG_STATE_DIALOGUE_NOTIFIED);
        EgMain::EntryList entries = myEngine.GetCurrentDialogueEntryList();
        if (!entries.empty())
        {
            size_t choice = myChooser(entries);
            Record("choose", static_cast<uint32_t>(choice));
            myEngine.ChooseDialogueEntry(myPlayerId, entries.at(choice));
        }
        break;
    }
    default:
        break;
    }
    // The flag is kept while the engine is idle, so the advance can wait for a later tick.
    if (myCmdBlockPending && myEngine.GetEngineState() != EG_STATE_IDLE)
    {
        myCmdBlockPending = false;
        myEngine.EventAdvance(myPlayerId);
    }
    return true;
}

// Returns only once the target date is reached and the engine is idle, so that day's events are
// played out too. The cap, 4000 ticks for 3 days, turns an engine that never settles into false
// instead of an endless loop.
bool EngineDriver::PlayDays(int days)
{
    const int32_t last = myEngine.GetCurrentDate().GetScalar() + days;
    for (int ticks = 0; ticks < 1000 * (days + 1); ++ticks)
    {
        if (myEngine.GetCurrentDate().GetScalar() >= last &&
            myEngine.GetEngineState() == EG_STATE_IDLE)
        {
            return true;
        }
        if (!Tick())
        {
            return true;  // the calendar is over
        }
    }
    return false;
}

void EngineDriver::Record(const char* what, uint32_t id)
{
    char line[64];
    std::snprintf(line, sizeof line, "%s 0x%x", what, static_cast<unsigned>(id));
    myLog.emplace_back(line);
}

void EngineDriver::EventBegin(uint32_t eventId)
{
    Record("begin", eventId);
}

void EngineDriver::EventPreCleanup(uint32_t eventId)
{
    Record("cleanup", eventId);
}

void EngineDriver::EventEnd(uint32_t eventId)
{
    Record("end", eventId);
}

void EngineDriver::CmdScheduleEvent(uint32_t eventId, EgDate date)
{
    myEngine.ScheduleEvent(myPlayerId, date, eventId);
}

void EngineDriver::CmdGoto(SerdesCharacter* character, int dialogueId)
{
    myEngine.ExecuteDialogue(character, dialogueId);
}

void EngineDriver::CmdEndGame()
{
    myLog.emplace_back("endgame");
}

void EngineDriver::CmdEndCycle()
{
    myLog.emplace_back("endcycle");
}
