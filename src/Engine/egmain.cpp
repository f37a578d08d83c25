/*
 * Runs the story day by day and turns an event into steps the client takes one at a time. New or
 * Load sets up the calendar, the scheduler and the volatile records. DateAdvance moves to the next
 * day and marks an event there as pending; ExecuteEvent lays its commands out in mySteps;
 * EventAdvance moves myCursor along them, then on to dialogue entries, cleanup commands and the
 * end of the event. The engine state tells the client what is due, and a cursor at the end of
 * mySteps means that no step is waiting.
 */
#include "Engine/egmain.h"

#include <algorithm>

#include "Engine/egcalendar.h"
#include "Engine/egscheduler.h"
#include "Engine/egvolatiles.h"
#include "Utilities/assertion.h"

namespace {

// Row: type of the event already on the day; column: type of the event being placed.
// 1: the existing event goes back to its list; 2: the new one goes back; 3: try the next day;
// 4: the new one takes the day and the displaced one is scheduled again from the next day;
// 0: the story data should never bring these together.
constexpr int kPolicyTypes = 7;
// Indexed [existing][new]. An existing type 3 met by a new type 1 gives 4, so the new event takes
// the day; the other way round gives 2, and the new event goes back.
constexpr int collisionPolicyTable[kPolicyTypes][kPolicyTypes] = {
    {0, 0, 0, 0, 0, 0, 0}, {0, 3, 3, 2, 4, 0, 2}, {0, 3, 3, 2, 4, 0, 2}, {0, 4, 4, 2, 4, 0, 2},
    {0, 3, 3, 2, 0, 0, 2}, {0, 3, 3, 2, 0, 0, 2}, {0, 1, 1, 1, 0, 0, 1},
};

constexpr int32_t kMaxDateOffset = 1000000;

// A procedure whose first command calls a procedure again forever is a story-data fault.
constexpr int kMaxProcedureExpansions = 1000;

}  // namespace

EgMain::EgMain()
    : myEngineState(EG_STATE_IDLE),
      myCurrentEvent(nullptr),
      myFirstStep{},
      myCurrentDialogue(nullptr),
      myCleanup(false)
{
    myFirstStep.opcode = SERDES_OP_STEP;
    // myCursor is declared before mySteps, so it is set in the body, when the list exists; an
    // initializer would ask an unconstructed list for its end.
    myCursor = mySteps.end();
}

EgMain::~EgMain()
{
    delete myScheduler;  // normally already freed by Deinit
    myScheduler = nullptr;
}

// Drops the running event without notifications, and with it end flags not yet delivered.
void EgMain::ResetStateMachine()
{
    myEngineState = EG_STATE_IDLE;
    myCurrentEvent = nullptr;
    myCurrentDialogue = nullptr;
    myCurrentDialogueEntryList.clear();
    mySteps.clear();
    myCursor = mySteps.end();
    myCleanup = false;
    myEndGame = 0;
    myEndCycle = 0;
}

int EgMain::Init(const char* nonVolatilesPath, uint32_t nonVolatilesCrc, const char* globalsPath,
                 uint32_t globalsCrc, const char* globalsFilePath, EgDate start, EgDate end)
{
    return EgSerdes::Init(nonVolatilesPath, nonVolatilesCrc, globalsPath, globalsCrc,
                          globalsFilePath, start, end);
}

void EgMain::Deinit()
{
    ResetStateMachine();
    delete myScheduler;
    myScheduler = nullptr;
    myInitialVolatiles.Purge();
    EgSerdes::Deinit();
}

// Reads the volatile file twice: once into the records the game changes, once into
// myInitialVolatiles, where a later Load starts from. A non-zero read result returns before this
// method resets the state machine or replaces the calendar and scheduler.
int EgMain::New(const char* volatilesPath, uint32_t volatilesCrc, EgDate start, EgDate end)
{
    EgSerdes::New();
    int result = InitVolatiles(volatilesPath, volatilesCrc, true);
    if (result == 0)
    {
        result = myInitialVolatiles.Init(volatilesPath, volatilesCrc, true);
    }
    if (result != 0)
    {
        return result;
    }
    ResetStateMachine();
    delete myCalendar;
    myCalendar = new EgCalendar();
    if (myCalendar->Init(this, start, end) != 0)
    {
        delete myCalendar;
        myCalendar = nullptr;
        return -1;
    }
    delete myScheduler;
    myScheduler = new EgScheduler();
    if (myScheduler->Init(this) != 0)
    {
        delete myScheduler;
        myScheduler = nullptr;
        return -1;
    }
    return 0;
}

int EgMain::Save(SerdesContext* ctx)
{
    if (myCalendar == nullptr || myScheduler == nullptr)
    {
        return -1;
    }
    // Calendar, scheduler, then the base class's part: Load reads the stream in the same order, so
    // a change here has to be made there as well.
    if (myCalendar->Save(ctx) != 0 || myScheduler->Save(ctx) != 0)
    {
        return -1;
    }
    return EgSerdes::Save(ctx);
}

int EgMain::Load(SerdesContext* ctx)
{
    // A null accept becomes an empty std::function, which tests false, so no date is refused on
    // its account.
    return Load(ctx, nullptr);
}

// Reads into new objects and swaps them in only when all have been read, so a failed load leaves
// the current calendar, scheduler and records in place. A calendar must already exist, because the
// allowed date range comes from it and not from the save.
int EgMain::Load(SerdesContext* ctx, const std::function<bool(EgDate savedToday)>& accept)
{
    if (myCalendar == nullptr)
    {
        return -1;
    }
    EgDate start = myCalendar->GetStartDate();
    EgDate end = myCalendar->GetEndDate();

    auto* calendar = new EgCalendar();
    auto* scheduler = new EgScheduler();
    auto* volatiles = new EgVolatiles();
    int result = calendar->Init(this, start, end);
    if (result == 0)
    {
        result = calendar->Load(ctx);
    }
    if (result == 0)
    {
        // The date is checked before Normalize and before the scheduler is read. With a calendar
        // from day 10 to day 40, a saved day 41 gives -1 without accept being asked.
        EgDate today = calendar->GetCurrentDate();
        result = (today < start || today > end || (accept && !accept(today)))
                     ? -1
                     : calendar->Normalize();
    }
    if (result == 0)
    {
        result = scheduler->Load(this, ctx);
    }
    if (result == 0)
    {
        result = scheduler->Normalize();
    }
    if (result == 0)
    {
        result = volatiles->Read(ctx);
    }
    if (result != 0)
    {
        delete volatiles;
        delete scheduler;
        delete calendar;
        return result;
    }
    ResetStateMachine();
    delete myScheduler;
    myScheduler = scheduler;
    delete myCalendar;
    myCalendar = calendar;
    // What the save lacks starts as in a new game, not as the game that ran before the load.
    myVolatiles.ResetTo(myInitialVolatiles);
    myLastLoadReport = myVolatiles.Merge(*volatiles);
    delete volatiles;
    return 0;
}

SerdesEvent* EgMain::GetCurrentEvent()
{
    return myCurrentEvent;
}

EgEngineState EgMain::GetEngineState()
{
    return myEngineState;
}

void EgMain::SetEngineState(EgEngineState state)
{
    myEngineState = state;
}

void EgMain::SetCurrentEvent(SerdesEvent* event)
{
    myCurrentEvent = event;
}

SerdesListNodeDialogue_t* EgMain::GetCurrentDialogue()
{
    return myCurrentDialogue;
}

void EgMain::SetCurrentDialogue(SerdesListNodeDialogue_t* dialogue)
{
    myCurrentDialogue = dialogue;
}

EgMain::EntryList& EgMain::GetCurrentDialogueEntryList()
{
    return myCurrentDialogueEntryList;
}

SerdesListNodeCmd_t* EgMain::GetCurrentCmd()
{
    return myCursor == mySteps.end() ? nullptr : *myCursor;
}

EgDate EgMain::GetCurrentDate()
{
    return myCalendar->GetCurrentDate();
}

SerdesEvent* EgMain::GetEventOnDate(EgDate date)
{
    uint32_t eventId = myCalendar->GetDateEventId(date);
    return eventId == SERDES_INVALID_ID ? nullptr : GetEvent(eventId);
}

SerdesListNodeDialogue_t* EgMain::GetDialogueById(SerdesEvent* event, int dialogueId)
{
    for (SerdesListNode* node = event->dialogues.head; node != nullptr; node = node->next)
    {
        if (node->dialogue.dialogueId == dialogueId)
        {
            return &node->dialogue;
        }
    }
    return nullptr;
}

int EgMain::GetCollisionPolicy(SerdesEvent* existing, SerdesEvent* candidate)
{
    int row = existing->scalars.type;
    int column = candidate->scalars.type;
    if (row >= kPolicyTypes || column >= kPolicyTypes)
    {
        return 0;
    }
    return collisionPolicyTable[row][column];
}

// Tries day after day, starting at date plus the event's offset. 0 also covers a type-0 event and
// one handed back to the scheduler; -1 means an unknown character or event, or a calendar that
// would not take the event.
int EgMain::ScheduleEvent(uint32_t characterId, EgDate date, uint32_t eventId)
{
    SerdesCharacter* character = GetCharacter(characterId);
    SerdesEvent* candidate = GetEvent(eventId);
    if (character == nullptr || candidate == nullptr)
    {
        return -1;
    }
    // Type-0 events never go onto the calendar.
    if (candidate->scalars.type == 0)
    {
        return 0;
    }
    double offset = 0.0;
    RENAI_ASSERT(EvaluateExp(character, date, &candidate->dateOffset, &offset) == 0);
    // Any offset beyond this reach lands outside every calendar, like the offset itself.
    const int32_t days = std::clamp(EgRoundToInt(offset), -kMaxDateOffset, kMaxDateOffset);
    date = date + days;

    const EgDate start = myCalendar->GetStartDate();
    const EgDate end = myCalendar->GetEndDate();
    // Days before the calendar's start have no slot: the search begins at the start.
    if (date < start)
    {
        date = start;
    }
    SerdesEvent* placed = nullptr;
    while (date <= end)
    {
        SerdesEvent* existing = GetEventOnDate(date);
        double acceptable = 0.0;
        // Asked anew for each day tried, and for whichever event is the candidate by then; a value
        // that rounds to 0 passes over the day even when it is free.
        RENAI_ASSERT(EvaluateExp(character, date, &candidate->dateAcceptable, &acceptable) == 0);
        if (EgRoundToInt(acceptable) == 0)
        {
            date = date + 1;
            continue;
        }
        if (existing == nullptr)
        {
            placed = candidate;
            break;
        }
        int policy = GetCollisionPolicy(existing, candidate);
        if (policy == 1)
        {
            myScheduler->PutAnEvent(existing);
            placed = candidate;
            break;
        }
        if (policy == 2)
        {
            myScheduler->PutAnEvent(candidate);
            break;
        }
        if (policy == 3)
        {
            date = date + 1;
            continue;
        }
        if (policy == 4)
        {
            // The displaced event may displace another in turn. A new type 4 takes a day from a
            // type 1; if the next day holds a type 3, the type 1 takes that day and the type 3
            // moves on. The displaced event's own offset is not applied again.
            RENAI_ASSERT(myCalendar->AddEventId(date, candidate->id) == 0);
            date = date + 1;
            candidate = existing;
            continue;
        }
        RENAI_ASSERT(0);
    }
    // The breaks above leave date within the calendar, so this means that the days ran out. The
    // candidate may by now be a displaced event rather than the one passed in.
    if (date > end)
    {
        myScheduler->PutAnEvent(candidate);
    }
    else if (placed != nullptr && myCalendar->AddEventId(date, placed->id) != 0)
    {
        return -1;
    }
    return 0;
}

int EgMain::DateAdvance(uint32_t characterId, bool pickEvent)
{
    if (myCalendar == nullptr || myScheduler == nullptr)
    {
        return -1;
    }
    // The game ends on the calendar's last day: there is no day after it to play.
    if (myCalendar->GetCurrentDate() >= myCalendar->GetEndDate())
    {
        return -1;
    }
    myCalendar->SetCurrentDate(myCalendar->GetCurrentDate() + 1);
    EgDate today = myCalendar->GetCurrentDate();
    if (pickEvent)
    {
        SerdesEvent* event = nullptr;
        int result = myScheduler->GetAnEvent(characterId, &myNonVolatiles, GetArc(GetAutoArc()),
                                             GetArc(GetRandomArc()), &event);
        RENAI_ASSERT(result == 0);
        if (event != nullptr)
        {
            ScheduleEvent(characterId, today, event->id);
        }
    }
    // The calendar is asked, not the picked event: the picked one may have gone to a later day,
    // and today may hold an event scheduled earlier.
    if (GetEventOnDate(today) != nullptr)
    {
        myEngineState = EG_STATE_EVENT_PENDING;
    }
    NotifyDateChanged(today);
    return 0;
}

// Starts the event as steps for the client or, when immediate, runs both command lists before
// returning. The immediate way sends no EventEnd and keeps the event current; a failed command
// returns -1 before the cleanup commands.
int EgMain::ExecuteEvent(uint32_t characterId, uint32_t eventId, bool notifyBegin, bool immediate)
{
    SerdesCharacter* character = GetCharacter(characterId);
    SerdesEvent* event = GetEvent(eventId);
    if (character == nullptr || event == nullptr)
    {
        return -1;
    }
    // Arcs entered or left at an event's start change without notifications.
    if (SerdesArc* arc = FindEventArcEnter(eventId))
    {
        MakeArcCurrent(arc);
    }
    if (SerdesArc* arc = FindEventArcExit(eventId))
    {
        EndCurrentArc(arc);
    }
    myCurrentEvent = event;
    myCurrentDialogue = nullptr;
    if (notifyBegin)
    {
        NotifyEventBegin(eventId);
    }
    if (immediate)
    {
        EgDate today = GetCurrentDate();
        if (!SerdesListIsEmpty(&event->cmds) && ExecuteCmds(character, today, &event->cmds) != 0)
        {
            return -1;
        }
        int result = 0;
        if (!SerdesListIsEmpty(&event->cleanupCmds))
        {
            NotifyEventPreCleanup(eventId);
            result = ExecuteCmds(character, today, &event->cleanupCmds);
        }
        DeliverEndFlags();
        return result;
    }
    myCleanup = false;
    if (!SerdesListIsEmpty(&event->cmds))
    {
        return BuildSteps(&event->cmds);
    }
    if (SerdesListIsEmpty(&event->cleanupCmds))
    {
        // Nothing to run: the event is over at once; it stays current until the next one.
        myEngineState = EG_STATE_IDLE;
        NotifyEventEnd(eventId);
        DeliverEndFlags();
        return 0;
    }
    myCleanup = true;
    NotifyEventPreCleanup(eventId);
    return BuildSteps(&event->cleanupCmds);
}

int EgMain::BuildSteps(SerdesList* cmds)
{
    CreateCmdList(cmds->head);
    myCursor = mySteps.begin();
    myEngineState = EG_STATE_CMDS_PENDING;
    return 0;
}

// EventAdvance moves the cursor first and expands afterwards. The placeholder gives it something
// to move off, so a list that opens with a conditional or a procedure call has that command
// expanded too. Callers must set myCursor again, as the clear invalidates it.
int EgMain::CreateCmdList(SerdesListNode* firstNode)
{
    mySteps.clear();
    mySteps.push_back(&myFirstStep);
    return AppendCmdList(firstNode);
}

// Stores pointers, not copies. Conditionals and calls go in unopened and are expanded when the
// cursor reaches them, so a condition sees what earlier commands changed.
int EgMain::AppendCmdList(SerdesListNode* firstNode)
{
    for (SerdesListNode* node = firstNode; node != nullptr; node = node->next)
    {
        mySteps.push_back(&node->cmd);
    }
    return 0;
}

int EgMain::ExpandCmdListConditionals(uint32_t characterId)
{
    SerdesCharacter* character = GetCharacter(characterId);
    while (myCursor != mySteps.end() && (*myCursor)->opcode == SERDES_OP_IF)
    {
        SerdesListNodeCmd_t* branch = *myCursor;
        double value = 0.0;
        RENAI_ASSERT(EvaluateExp(character, GetCurrentDate(), &branch->exp[0], &value) == 0);
        SerdesList& chosen = EgRoundToInt(value) != 0 ? branch->cmds[0] : branch->cmds[1];
        // Inserting into a std::list leaves iterators valid, and inserting before one fixed
        // position keeps the branch in order: IF, C with a branch A, B becomes IF, A, B, C with
        // the cursor on A. An empty branch puts the cursor on C.
        auto insertAt = std::next(myCursor);
        for (SerdesListNode* node = chosen.head; node != nullptr; node = node->next)
        {
            mySteps.insert(insertAt, &node->cmd);
        }
        ++myCursor;
    }
    return 0;
}

int EgMain::ExpandCmdListProcedures(uint32_t characterId)
{
    int expansions = 0;
    while (myCursor != mySteps.end() && (*myCursor)->opcode == SERDES_OP_CALL_PROCEDURE)
    {
        SerdesProcedure* procedure = GetProcedure((*myCursor)->id);
        RENAI_ASSERT(procedure != nullptr);
        RENAI_ASSERT(++expansions <= kMaxProcedureExpansions);
        auto insertAt = std::next(myCursor);
        for (SerdesListNode* node = procedure->cmds.head; node != nullptr; node = node->next)
        {
            mySteps.insert(insertAt, &node->cmd);
        }
        ++myCursor;
    }
    return 0;
}

int EgMain::BeginCleanup()
{
    myCleanup = true;
    NotifyEventPreCleanup(myCurrentEvent->id);
    CreateCmdList(myCurrentEvent->cleanupCmds.head);
    myCursor = mySteps.begin();
    return 0;
}

// The end of an event through its steps or a dialogue; the end flags go out after EventEnd.
int EgMain::EndEvent()
{
    // Notified while the event is still current; the pointers are cleared afterwards, so observers
    // of the end flags find an idle engine.
    NotifyEventEnd(myCurrentEvent->id);
    myCurrentDialogue = nullptr;
    myCurrentEvent = nullptr;
    myEngineState = EG_STATE_IDLE;
    DeliverEndFlags();
    return 0;
}

// Each flag is cleared before its notification, so an observer that ends another event from inside
// the call does not cause a second delivery. When both are set, the cycle's end goes out before
// the game's.
void EgMain::DeliverEndFlags()
{
    if (myEndCycle != 0)
    {
        myEndCycle = 0;
        NotifyCmdEndCycle();
    }
    if (myEndGame != 0)
    {
        myEndGame = 0;
        NotifyCmdEndGame();
    }
}

// Takes one step. With commands A and B and no dialogue or cleanup, the calls after ExecuteEvent
// bring A, then B, then the event's end. Once the steps have run out into dialogue entries it
// returns -1 until new steps are built.
int EgMain::EventAdvance(uint32_t characterId)
{
    if (myCurrentEvent == nullptr || myCursor == mySteps.end())
    {
        return -1;
    }
    ++myCursor;
    if (myCursor != mySteps.end())
    {
        ExpandCmdListConditionals(characterId);
        ExpandCmdListProcedures(characterId);
    }
    // Tested again because expansion can itself use up the list, as when the last step is a
    // conditional whose chosen branch is empty.
    if (myCursor == mySteps.end())
    {
        if (myCurrentDialogue != nullptr && !SerdesListIsEmpty(&myCurrentDialogue->entries))
        {
            UpdateCurrentDialogueEntryList(characterId);
            // A dialogue whose entries are all hidden ends like one without entries.
            if (!myCurrentDialogueEntryList.empty())
            {
                myEngineState = EG_STATE_DIALOGUE_PENDING;
                return 0;
            }
        }
        if (myCleanup || SerdesListIsEmpty(&myCurrentEvent->cleanupCmds))
        {
            return EndEvent();
        }
        BeginCleanup();
    }
    myEngineState = EG_STATE_CMDS_PENDING;
    return 0;
}

// Switches the current event to another of its dialogues. Commands of that dialogue replace
// whatever steps were left, and its entries come up when EventAdvance has used them up.
int EgMain::ExecuteDialogue(SerdesCharacter* character, int dialogueId)
{
    if (character == nullptr || myCurrentEvent == nullptr)
    {
        return -1;
    }
    SerdesListNodeDialogue_t* dialogue = GetDialogueById(myCurrentEvent, dialogueId);
    RENAI_ASSERT(dialogue);
    myCurrentDialogue = dialogue;
    if (SerdesListIsEmpty(&dialogue->cmds))
    {
        if (!SerdesListIsEmpty(&dialogue->entries))
        {
            UpdateCurrentDialogueEntryList(character->id);
            if (!myCurrentDialogueEntryList.empty())
            {
                myEngineState = EG_STATE_DIALOGUE_PENDING;
                return 0;
            }
        }
        if (myCleanup || SerdesListIsEmpty(&myCurrentEvent->cleanupCmds))
        {
            myEngineState = EG_STATE_IDLE;
            return EndEvent();
        }
        BeginCleanup();
    }
    else
    {
        CreateCmdList(dialogue->cmds.head);
        myCursor = mySteps.begin();
    }
    myEngineState = EG_STATE_CMDS_PENDING;
    return 0;
}

// Keeps, in story order, the entries whose condition rounds to non-zero today. A current dialogue
// must have at least one entry; with no current dialogue the list is simply emptied.
int EgMain::UpdateCurrentDialogueEntryList(uint32_t characterId)
{
    myCurrentDialogueEntryList.clear();
    if (myCurrentDialogue == nullptr)
    {
        return 0;
    }
    SerdesListNode* node = myCurrentDialogue->entries.head;
    RENAI_ASSERT(node);
    SerdesCharacter* character = GetCharacter(characterId);
    EgDate today = GetCurrentDate();
    for (; node != nullptr; node = node->next)
    {
        double value = 0.0;
        int retval = EvaluateExp(character, today, &node->entry.condition, &value);
        RENAI_ASSERT(retval == EG_OK);
        if (EgRoundToInt(value) != 0)
        {
            myCurrentDialogueEntryList.push_back(&node->entry);
        }
    }
    return 0;
}

int EgMain::ChooseDialogueEntry(uint32_t characterId, SerdesListNodeDialogueEntry_t* entry)
{
    SerdesCharacter* character = GetCharacter(characterId);
    if (character == nullptr || entry == nullptr)
    {
        return -1;
    }
    int retval = ExecuteCmds(character, GetCurrentDate(), &entry->cmds);
    RENAI_ASSERT(retval == EG_OK);
    return 0;
}

int EgMain::EventFinish(uint32_t characterId)
{
    if (myCurrentEvent == nullptr)
    {
        return 0;
    }
    // Clearing the dialogue first empties the entry list below and keeps EventAdvance from
    // offering the entries again when the cleanup steps run out.
    myCurrentDialogue = nullptr;
    UpdateCurrentDialogueEntryList(characterId);
    if (myCleanup || SerdesListIsEmpty(&myCurrentEvent->cleanupCmds))
    {
        return EndEvent();
    }
    BeginCleanup();
    myEngineState = EG_STATE_CMDS_PENDING;
    return 0;
}
