/*
 * Drives the story engine from Tick: an idle engine is asked for its next day, and a pending
 * event, command block or dialogue is marked as notified and handed to the observers. Days run
 * only up to myPeriodEnd, which ScheduleActivity sets, the script can cut short and a load
 * restores. SetStoryDataCrcs has to precede Init and LoadDefaultVolatiles, which pass its values
 * on, and Init stores the folder that slot paths are built from. SaveSlot and Load share one
 * record check, so both apply the same rules to period end and arcs. The busy counter has its own
 * mutex; the period state has none.
 */
#include "Main/engine.h"

#include "Engine/egcalendar.h"
#include "Main/logger.h"
#include "Main/particlegroup.h"
#include "Main/savefile.h"
#include "Utilities/assertion.h"
#include "Utilities/rng.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

constexpr const char* kNonVolatilesPath = "datafiles/media/datanv.ven";
constexpr const char* kGlobalsPath = "datafiles/media/datag.ven";
constexpr const char* kVolatilesPath = "datafiles/media/datav.ven";
constexpr const char* kGlobalsFileName = "omake.sav";

// The started engine whose date the seasonal particle colours follow.
RenaiEngine* theDateEngine = nullptr;

// Falls back to the first day of the game while no engine has started or its calendar is absent,
// so the particle code gets a valid date in either case.
EgDate CurrentGameDate()
{
    if (theDateEngine == nullptr || theDateEngine->GetCalendar() == nullptr)
        return RenaiEngine::StartDate();
    return theDateEngine->GetCurrentDate();
}

void ReleaseDateSource(const RenaiEngine* engine)
{
    // Only the engine whose Init succeeded last takes the source away; an engine that has been
    // replaced leaves the newer one's date in place.
    if (theDateEngine == engine)
    {
        RenaiParticleGroup::SetCurrentDateSource(nullptr);
        theDateEngine = nullptr;
    }
}

}  // namespace

RenaiEngine::RenaiEngine()
    : myBusyMutex(nullptr),
      myHasAppDataPath(false),
      myActivityId(0),
      myPeriodEnd(0, 0, 0),
      myIsIdle(true),
      myBusyCounter(0),
      myHasUnsavedChanges(false),
      myInPeriod(false),
      myAutoEventsDisabled(false),
      myBuildString{},
      myNonVolatilesCrc(0),
      myGlobalsCrc(0),
      myVolatilesCrc(0)
{
    RegisterDestructor(5);
    myBusyMutex = MutexCreate();
    RENAI_ASSERT(MutexIsValid(myBusyMutex));
    // The engine observes its own base class, so what the script does comes back through the Cmd
    // and Event overrides further down.
    RegisterObserverVariable(this);
    RegisterObserverFlowControl(this);
    RegisterObserverEvent(this);
}

RenaiEngine::~RenaiEngine()
{
    // The date source goes first, since CurrentGameDate would otherwise call into an engine that
    // is being destroyed.
    ReleaseDateSource(this);
    DeregisterObserverVariable(this);
    DeregisterObserverFlowControl(this);
    DeregisterObserverEvent(this);
    MutexDestroy(myBusyMutex);
}

// The values are only stored here. Init uses the first two and LoadDefaultVolatiles the third;
// before this call all three are zero.
void RenaiEngine::SetStoryDataCrcs(uint32_t nonVolatiles, uint32_t globals, uint32_t volatiles)
{
    myNonVolatilesCrc = nonVolatiles;
    myGlobalsCrc = globals;
    myVolatilesCrc = volatiles;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

int RenaiEngine::Init(const char* appDataPath)
{
    myAppDataPath = appDataPath ? appDataPath : "";
    myHasAppDataPath = true;
    // WriteGlobalsFile builds the same path. If the two differed, extras written in one run would
    // not be found by the next.
    const std::string globalsFile = myAppDataPath + "/" + kGlobalsFileName;
    const int result = EgMain::Init(kNonVolatilesPath, myNonVolatilesCrc, kGlobalsPath,
                                    myGlobalsCrc, globalsFile.c_str(), StartDate(), EndDate());
    // Logged before the result is looked at, so the notice is not lost when the start fails.
    if (!myGlobals.GetMergeNotice().empty())
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING, "%s.",
                                           myGlobals.GetMergeNotice().c_str());
    if (result != 0)
        return result;
    // With the period end on the current day and no period open, DateAdvance returns -1 until
    // ScheduleActivity opens one.
    if (GetCalendar() != nullptr)
        myPeriodEnd = GetCurrentDate();
    // Reached only when the start succeeded, so a failed Init does not make this engine the source
    // of the date.
    theDateEngine = this;
    RenaiParticleGroup::SetCurrentDateSource(&CurrentGameDate);
    return 0;
}

// Null before the first Init and after Deinit. Both calls rewrite the string, so callers should
// not hold on to the pointer across them.
const char* RenaiEngine::GetAppDataPath()
{
    return myHasAppDataPath ? myAppDataPath.c_str() : nullptr;
}

const char* RenaiEngine::NonVolatilesPath()
{
    return kNonVolatilesPath;
}

const char* RenaiEngine::GlobalsPath()
{
    return kGlobalsPath;
}

const char* RenaiEngine::VolatilesPath()
{
    return kVolatilesPath;
}

int RenaiEngine::LoadDefaultVolatiles()
{
    if (New(kVolatilesPath, myVolatilesCrc, StartDate(), EndDate()) != 0)
        return -1;
    // Done after New, so that this seed replaces one set there. The cast keeps the low 32 bits:
    // 4294967297 becomes 1 before Rng32UsableSeed sees it.
    if (myNewGameSeed >= 0)
        Rng32SetSeed(Rng32UsableSeed(static_cast<uint32_t>(myNewGameSeed)));
    // The new game starts with its period already over, so no day passes before the first activity
    // is chosen.
    myPeriodEnd = GetCurrentDate();
    return 0;
}

void RenaiEngine::Deinit()
{
    // Comes before the base class shuts down, so the particle colours cannot ask for a date
    // halfway through it.
    ReleaseDateSource(this);
    EgMain::Deinit();
    myAppDataPath.clear();
    myHasAppDataPath = false;
    ResetRunState();
}

void RenaiEngine::ResetRunState()
{
    // The counter is cleared and the run number raised under one lock, so no other thread sees one
    // change without the other. With two holds open in run 3, the counter drops to 0 and the run
    // becomes 4; a holder that remembers run 3 can tell that its hold is gone. The log is written
    // after the lock is released.
    MutexAcquire(myBusyMutex);
    const int held = myBusyCounter;
    myBusyCounter = 0;
    ++myBusyRun;
    MutexRelease(myBusyMutex);
    if (held != 0)
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING,
                                           "Engine still held busy %d times at clean-up.", held);
    myInPeriod = false;
    myActivityId = 0;
}

// ---------------------------------------------------------------------------------------------
// Ticks and the weekly rhythm

void RenaiEngine::Tick()
{
    // Only the idle state may move the date. myIsIdle becomes true when DateAdvance had no day to
    // play, and ticks in other states leave it as it was.
    if (GetEngineState() == EG_STATE_IDLE)
        myIsIdle = DateAdvance() == -1;
    // The state is read again because the day just played may have left an event pending, which is
    // then announced in this same tick.
    switch (GetEngineState())
    {
    case EG_STATE_EVENT_PENDING:
        // The state changes before the observers are called, here and in the two cases below. The
        // next tick therefore does not announce the same thing twice, and a state set by an
        // observer is not overwritten.
        SetEngineState(EG_STATE_EVENT_NOTIFIED);
        NotifyEvent();
        break;
    case EG_STATE_CMDS_PENDING:
        SetEngineState(EG_STATE_CMDS_NOTIFIED);
        NotifyCmdBlock();
        break;
    case EG_STATE_DIALOGUE_PENDING:
        SetEngineState(EG_STATE_DIALOGUE_NOTIFIED);
        NotifyDialogue();
        break;
    default:
        break;
    }
}

int RenaiEngine::PeriodLength(int weekday)
{
    // Indexed by weekday, with entry 0 as padding. Periods end on Friday or Sunday: Monday + 4 is
    // Friday, Friday + 2 is Sunday, Saturday + 1 is Sunday and Sunday + 5 is the next Friday.
    static constexpr int kDays[8] = {0, 4, 3, 2, 1, 2, 1, 5};
    return weekday >= 1 && weekday <= 7 ? kDays[weekday] : 0;
}

void RenaiEngine::UpdatePeriodEnd()
{
    // Needs a calendar. A length of 0 leaves the old period end as it is.
    const EgDate today = GetCurrentDate();
    const int days = PeriodLength(GetCalendar()->GetDayOfWeek(today));
    // No day after the calendar's last is played: a period reaching past it ends on it.
    if (days != 0)
        myPeriodEnd = std::min(today + days, GetCalendar()->GetEndDate());
}

EgDate RenaiEngine::GetPeriodEnd()
{
    return myPeriodEnd;
}

bool RenaiEngine::IsInPeriod()
{
    return myInPeriod;
}

bool RenaiEngine::GetIdle()
{
    return myIsIdle;
}

int RenaiEngine::ScheduleActivity(uint32_t activity)
{
    // The new end is set before PeriodBegin goes out, so observers can already read it from
    // GetPeriodEnd. IsInPeriod still tells them false at that point unless a period was already
    // open.
    UpdatePeriodEnd();
    NotifyPeriodBegin();
    myInPeriod = true;
    // An id of 0 is allowed: the days then pass without an activity event.
    myActivityId = activity;
    return 0;
}

void RenaiEngine::RunProcedure(uint32_t procedure)
{
    // The procedure runs for the player on the calendar's current date, so DateAdvance calls this
    // only after the day has moved. A failing procedure is treated as a broken invariant.
    const int result = DoProcedure(EG_PLAYER_ID, GetCalendar()->GetCurrentDate(), procedure);
    RENAI_ASSERT(result == 0);
}

int RenaiEngine::DateAdvance()
{
    // The date may lie past the period end, as it does once the script has set the end back to the
    // first day.
    if (GetCurrentDate() >= myPeriodEnd)
    {
        if (!myInPeriod)
            return -1;
        // The period is closed before the observers hear of it, so one that calls ScheduleActivity
        // from PeriodEnd does not have its new period wiped here.
        myActivityId = 0;
        myInPeriod = false;
        NotifyPeriodEnd();
        // The first day marks a game or cycle ended by the script, and no autosave is made for
        // that.
        if (myPeriodEnd != StartDate())
            AutoSave();
        return -1;
    }

    if (myActivityId != 0)
    {
        SerdesActivity* activity = GetActivity(myActivityId);
        RENAI_ASSERT(activity && "activity");
        SerdesVariable* variable = GetVariable(activity->buttonVariable);
        RENAI_ASSERT(variable && "variable");
        // When the activity's button variable is 0, its replacement is played instead. The
        // replacement's own variable is not looked at, so there is one step at most and no chain.
        if (variable->value == 0 && activity->replacementActivity != 0)
        {
            activity = GetActivity(activity->replacementActivity);
            RENAI_ASSERT(activity && "activity");
        }
        // The activity's event is put on tomorrow before the date moves, so it is in place when
        // that day begins. If it cannot be scheduled, the date stays where it is.
        const EgDate tomorrow = GetCurrentDate() + 1;
        if (ScheduleEvent(EG_PLAYER_ID, tomorrow, activity->event) != 0)
            return -1;
        NotifyCmdScheduleEvent(activity->event, tomorrow);
    }

    if (EgMain::DateAdvance(EG_PLAYER_ID, !myAutoEventsDisabled) != 0)
        return -1;

    // Read after the date has moved. On a 1 January that is a Monday the daily, month, year and
    // Monday procedures run, in that order.
    const EgDate today = GetCalendar()->GetCurrentDate();
    RunProcedure(RENAI_DAILY_PROCEDURE);
    if (today.day == 1)
        RunProcedure(RENAI_MONTH_START_PROCEDURE);
    if (today.day == 1 && today.month == 1)
        RunProcedure(RENAI_YEAR_START_PROCEDURE);
    const int weekday = GetCalendar()->GetDayOfWeek(today);
    RENAI_ASSERT(weekday >= 1 && weekday <= 7);
    // Weekdays count from 1 and the table from 0, so Sunday, 7, takes entry 6.
    RunProcedure(RENAI_WEEKDAY_PROCEDURES[weekday - 1]);

    // Sent last, so observers see what the day's procedures have changed.
    NotifyDateHasAdvanced();
    return 0;
}

int RenaiEngine::ScheduleEvent(uint32_t characterId, EgDate date, uint32_t eventId)
{
    // Logged before the attempt, so the line appears even when the event is refused.
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "Trying to schedule event 0X%.8x", eventId);
    return EgMain::ScheduleEvent(characterId, date, eventId);
}

void RenaiEngine::DisableAutoEvents()
{
    myAutoEventsDisabled = true;
}

void RenaiEngine::EnableAutoEvents()
{
    myAutoEventsDisabled = false;
}

// ---------------------------------------------------------------------------------------------
// Engine observer faces

void RenaiEngine::CmdSetGlobal(uint32_t, int, int)
{
    // The globals live outside the save slots, so they are written at each change rather than with
    // a save.
    WriteGlobalsFile();
}

void RenaiEngine::CmdTouchOmake(uint32_t, int, int)
{
    WriteGlobalsFile();
}

void RenaiEngine::CmdSetVariable(uint32_t, int, int)
{}

void RenaiEngine::CmdGoto(SerdesCharacter* character, int dialogueId)
{
    ExecuteDialogue(character, dialogueId);
}

void RenaiEngine::CmdEndGame()
{
    // No game date is earlier than the first day, so the next DateAdvance finds the period over
    // and skips the autosave.
    myPeriodEnd = StartDate();
}

void RenaiEngine::CmdEndCycle()
{
    // Sets the new-game variable on top of what CmdEndGame does. A story without that variable is
    // a broken invariant.
    SerdesVariable* variable = GetVariable(RENAI_NEW_GAME_VARIABLE);
    RENAI_ASSERT(variable && "variable");
    variable->value = 1;
    myPeriodEnd = StartDate();
}

void RenaiEngine::EventBegin(uint32_t)
{
    // The start of an event counts as a change, whether or not its commands alter anything.
    myHasUnsavedChanges = true;
}

void RenaiEngine::EventPreCleanup(uint32_t)
{}

void RenaiEngine::EventEnd(uint32_t)
{}

void RenaiEngine::CmdScheduleEvent(uint32_t eventId, EgDate date)
{
    ScheduleEvent(EG_PLAYER_ID, date, eventId);
}

void RenaiEngine::CmdUnscheduleEvent(uint32_t)
{}

void RenaiEngine::CmdSwitchEvent(SerdesCharacter*, uint32_t)
{}

void RenaiEngine::CmdReviveEvent(uint32_t)
{}

void RenaiEngine::CmdCancelEvent(uint32_t)
{}

// ---------------------------------------------------------------------------------------------
// Busy counter

void RenaiEngine::SetBusy(void*)
{
    MutexAcquire(myBusyMutex);
    ++myBusyCounter;
    MutexRelease(myBusyMutex);
}

void RenaiEngine::UnsetBusy(void*)
{
    // Each call must match one SetBusy of the same run. After ResetRunState a late release would
    // take the counter from 0 to -1 and fail the assertion, so holders compare GetBusyRun first.
    MutexAcquire(myBusyMutex);
    --myBusyCounter;
    RENAI_ASSERT(myBusyCounter >= 0);
    MutexRelease(myBusyMutex);
}

uint32_t RenaiEngine::GetBusyRun() const
{
    MutexAcquire(myBusyMutex);
    const uint32_t run = myBusyRun;
    MutexRelease(myBusyMutex);
    return run;
}

bool RenaiEngine::IsBusy() const
{
    MutexAcquire(myBusyMutex);
    const bool busy = myBusyCounter > 0;
    MutexRelease(myBusyMutex);
    return busy;
}

// ---------------------------------------------------------------------------------------------
// Save slots

std::string RenaiEngine::SlotPath(int slot) const
{
    return SaveSlotPath(myAppDataPath.c_str(), slot);
}

int RenaiEngine::GetSlotMetaDataFromCurrentGame(SfMetaData_t* metaData)
{
    RENAI_ASSERT(metaData && "metaData");
    if (GetCalendar() == nullptr)
        return -1;
    return SaveFileFillMetaData(*this, GetCurrentDate(), myPeriodEnd, metaData);
}

int RenaiEngine::GetSlotMetaDataFromFile(int slot, SfMetaData_t* metaData)
{
    const std::string path = SlotPath(slot);
    if (SaveFileReadMetaData(path.c_str(), metaData) == 0)
        return 0;
    // The list shows such a file as no save; the log says once what is wrong with it.
    std::error_code error;
    // An empty slot is not reported, and the error code keeps the file test from throwing. The set
    // is keyed by the failure text, so the same file is logged again only when its reason changes.
    if (std::filesystem::is_regular_file(path, error) &&
        myReportedSlotFailures.insert(SaveFileLastFailure()).second)
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING, "Unreadable save: %s.",
                                           SaveFileLastFailure().c_str());
    return -1;
}

int RenaiEngine::SaveSlot(int slot, const char* memo, bool autosave)
{
    // Nothing is written until the record is complete and checked. Each failing path sets
    // myLastSlotFailure, which AutoSave logs, and observers are told only of a slot that was
    // written.
    auto record = std::make_unique<SfMetaData_t>();
    if (GetSlotMetaDataFromCurrentGame(record.get()) != 0)
    {
        myLastSlotFailure = "the running game lacks what a save holds";
        return -1;
    }
    SaveFileCopyString(record->memo, memo);
    // A save its own load would refuse is not written: the player is told it failed.
    const std::string problem = RecordProblem(*record);
    if (!problem.empty())
    {
        myLastSlotFailure = SlotPath(slot) + ": not written, as " + problem;
        return -1;
    }
    if (Save(SlotPath(slot).c_str(), record.get(), autosave) != 0)
    {
        myLastSlotFailure = SaveFileLastFailure();
        return -1;
    }
    if (!SaveFileLastKept().empty())
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING,
                                           "%s is no save this build reads; it is kept as %s.",
                                           SlotPath(slot).c_str(), SaveFileLastKept().c_str());
    if (!SaveFileLastBackupMissed().empty())
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING,
                                           "The save before this one in slot %d could not be "
                                           "kept as its backup: %s.",
                                           slot, SaveFileLastBackupMissed().c_str());
    NotifySaveSlot(slot, autosave);
    return 0;
}

int RenaiEngine::Save(const char* path, SfMetaData_t* metaData, bool keepBackup)
{
    if (metaData == nullptr)
        return -1;
    // The seed is taken at the moment of writing, so a loaded game draws on from where this one
    // stood.
    metaData->randSeed = Rng32GetSeed();
    return SaveFileWrite(
        path, *metaData, [this](SerdesContext* ctx) { return EgMain::Save(ctx); }, keepBackup);
}

void RenaiEngine::AutoSave()
{
    // The game goes on either way; a slot that could not be written is at least named.
    if (SaveSlot(0, SAVE_AUTOSAVE_MEMO, true) == 0)
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "Autosaved slot 0.");
    else
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING, "Could not autosave slot 0: %s.",
                                           myLastSlotFailure.c_str());
}

int RenaiEngine::LoadSlot(int slot)
{
    const std::string path = SlotPath(slot);
    // The whole file is checked before Load touches the running game.
    if (CheckCrc32(path.c_str(), true) != 0)
    {
        myLastSlotFailure = path + ": missing, or its checksums do not match";
        return -1;
    }
    auto record = std::make_unique<SfMetaData_t>();
    if (Load(path.c_str(), record.get()) != 0)
        return -1;
    // Observers hear of the load before the arcs and the build string are set, so they should not
    // rely on those in SlotLoaded.
    NotifyLoadSlot(slot);
    // Both ids have passed RecordProblem, so each is 0 or an arc of the right type.
    SetAutoArc(record->plotArc);
    SetRandomArc(record->randomArc);
    SetBuildString(record->build);
    return 0;
}

int RenaiEngine::Load(const char* path, SfMetaData_t* metaData)
{
    // Both callbacks below leave their reason here. If it is still empty after a failure, the
    // reason comes from the save file code instead.
    std::string problem;
    int32_t headerDate = 0;
    // Has to run before the body is read, because it stores the header date that sameDate compares
    // with.
    const auto accept = [&](const SfMetaData_t& record) {
        headerDate = record.date;
        problem = RecordProblem(record);
        return problem.empty();
    };
    // The period end was checked against the header's date; the game goes on from the body's.
    const auto sameDate = [&](EgDate savedToday) {
        // A header of day 400 with a body of day 401 is refused, and both numbers go into the
        // message.
        if (savedToday == EgDate(headerDate))
            return true;
        problem = "its header is dated day " + std::to_string(headerDate) +
                  " and the game in it day " + std::to_string(savedToday.GetScalar());
        return false;
    };
    const auto load = [&](SerdesContext* ctx) { return EgMain::Load(ctx, sameDate); };
    if (SaveFileRead(path, metaData, load, accept) != 0)
    {
        myLastSlotFailure =
            problem.empty() ? SaveFileLastFailure() : std::string(path) + ": " + problem;
        return -1;
    }
    const EgMergeReport& report = GetLastLoadReport();
    // A save from a different story build still loads; the differences are only logged.
    if (!report.Matched())
        RenaiLogger::GetSingleton()->Write(
            RENAI_LOG_WARNING,
            "%s was saved by another build of the story: %zu characters and %zu variables in it "
            "are unknown here and left out; %zu characters and %zu variables it lacks start as "
            "in a new game.",
            path, report.unknownCharacters, report.unknownVariables, report.missingCharacters,
            report.missingVariables);
    // This and the lines below run only after a successful read, so a refused file changes neither
    // the period end nor the seed.
    myPeriodEnd = metaData->periodEnd;
    // A stored seed that would lock the generator is replaced as a new game's would be.
    Rng32SetSeed(Rng32UsableSeed(metaData->randSeed));
    myHasUnsavedChanges = false;
    return 0;
}

// The checks of the record a load makes before it reads the game; the arcs become current after
// it, and entering or leaving an arc the story lacks would stop the game.
std::string RenaiEngine::RecordProblem(const SfMetaData_t& record)
{
    // The first rule that fails gives the reason; an empty string means the record is accepted.
    if (!IsSavedPeriodEndValid(record.date, record.periodEnd))
        return "its period end (day " + std::to_string(record.periodEnd) +
               ") is not one a period begun by its date (day " + std::to_string(record.date) +
               ") could have";
    if (!IsArcOfType(record.plotArc, SERDES_ARC_TYPE_AUTO) ||
        !IsArcOfType(record.randomArc, SERDES_ARC_TYPE_RANDOM))
        return "it names an arc the story lacks";
    return {};
}

// A period end the game could have saved: the calendar's first day (the marker of a period ended
// by the script), or a day of the calendar from the save's date to the end of a period begun on
// that date. A later end would let the days run on with no activity chosen.
bool RenaiEngine::IsSavedPeriodEndValid(int32_t date, int32_t periodEnd)
{
    const EgCalendar* calendar = GetCalendar();
    if (!calendar)
        return false;
    const int32_t first = calendar->GetStartDate().GetScalar();
    const int32_t last = calendar->GetEndDate().GetScalar();
    // Tested before the date, so the marker is accepted whatever date the record bears.
    if (periodEnd == first)
        return true;
    // Only a date inside the calendar goes on to the weekday lookup.
    if (date < first || date > last)
        return false;
    // With a calendar from day 100 to 200 and a save on day 150, a Monday, ends from 150 to 154
    // pass and 155 does not. On day 198, also a Monday in this example, the limit is 200 and not
    // 202.
    const int32_t latest =
        std::min(date + PeriodLength(calendar->GetDayOfWeek(EgDate(date))), last);
    return periodEnd >= date && periodEnd <= latest;
}

bool RenaiEngine::IsArcOfType(uint32_t id, uint8_t type)
{
    // 0 stands for no arc and fits either type. An unknown id or an arc of the other type is
    // refused.
    if (id == 0)
        return true;
    const SerdesArc* arc = GetArc(id);
    return arc != nullptr && arc->type == type;
}

int RenaiEngine::CheckCrc32(const char* path, bool wholeFile)
{
    return SaveFileCheckCrc32(path, wholeFile);
}

int RenaiEngine::DeleteSlot(int slot)
{
    return Delete(SlotPath(slot).c_str());
}

int RenaiEngine::WriteGlobalsFile()
{
    return EgMain::WriteGlobalsFile((myAppDataPath + "/" + kGlobalsFileName).c_str());
}

bool RenaiEngine::HasUnsavedChanges()
{
    return myHasUnsavedChanges;
}

int RenaiEngine::GetSaveFileTime(int slot, long* time)
{
    return SaveFileTime(SlotPath(slot).c_str(), time);
}

// Reads the metadata, so an unreadable file counts as no save here and may be logged, while
// IsSlotTaken goes by the file alone.
bool RenaiEngine::DoesExistSaveFile(int slot)
{
    auto record = std::make_unique<SfMetaData_t>();
    return GetSlotMetaDataFromFile(slot, record.get()) == 0;
}

bool RenaiEngine::IsSlotTaken(int slot)
{
    return SaveFileIsTaken(SlotPath(slot).c_str());
}

bool RenaiEngine::DoesExistSaveFile(int first, int last)
{
    // Both ends are included: 1 and 3 test slots 1, 2 and 3, stopping at the first save found. A
    // range with first above last gives false.
    for (int slot = first; slot <= last; ++slot)
        if (DoesExistSaveFile(slot))
            return true;
    return false;
}

void RenaiEngine::SetBuildString(const char* build)
{
    // Kept in the engine's own array, because LoadSlot passes a string from a record that is freed
    // when it returns.
    SaveFileCopyString(myBuildString, build);
}

const char* RenaiEngine::GetBuildString()
{
    return myBuildString;
}

// ---------------------------------------------------------------------------------------------
// Client notifications

void RenaiEngine::NotifyGameBegin()
{
    myObserversEngineExtras.Notify([](RenaiObserverEngineExtras* o) { o->GameBegin(); });
}

void RenaiEngine::NotifyGameEnd()
{
    myObserversEngineExtras.Notify([](RenaiObserverEngineExtras* o) { o->GameEnd(); });
}

void RenaiEngine::NotifyGameSessionBegin()
{
    myObserversEngineExtras.Notify([](RenaiObserverEngineExtras* o) { o->GameSessionBegin(); });
}

void RenaiEngine::NotifyGameSessionEnd()
{
    myObserversEngineExtras.Notify([](RenaiObserverEngineExtras* o) { o->GameSessionEnd(); });
}

void RenaiEngine::NotifyPeriodBegin()
{
    myObserversEngineExtras.Notify([](RenaiObserverEngineExtras* o) { o->PeriodBegin(); });
}

void RenaiEngine::NotifyPeriodEnd()
{
    myObserversEngineExtras.Notify([](RenaiObserverEngineExtras* o) { o->PeriodEnd(); });
}

void RenaiEngine::NotifyDateHasAdvanced()
{
    myObserversEngineExtras.Notify([](RenaiObserverEngineExtras* o) { o->DateHasAdvanced(); });
}

void RenaiEngine::NotifyEvent()
{
    myObserversEngineExtras.Notify([](RenaiObserverEngineExtras* o) { o->HaveEvent(); });
}

void RenaiEngine::NotifyCmdBlock()
{
    SerdesCharacter* targetCharacter = GetCharacter(EG_PLAYER_ID);
    RENAI_ASSERT(targetCharacter);
    // Remembered so that the command's effect on the current event can be seen afterwards.
    SerdesEvent* event = GetCurrentEvent();
    if (SerdesListNodeCmd_t* cmd = GetCurrentCmd())
        ExecuteCmd(targetCharacter, GetCalendar()->GetCurrentDate(), cmd);
    // If the command ended or switched the event, the block no longer belongs to the current one
    // and observers are not called for it.
    if (GetCurrentEvent() != event)
        return;
    myObserversEngineExtras.Notify([](RenaiObserverEngineExtras* o) { o->HaveCmdBlock(); });
}

void RenaiEngine::NotifyDialogue()
{
    myObserversEngineExtras.Notify([](RenaiObserverEngineExtras* o) { o->HaveDialogue(); });
}

void RenaiEngine::NotifyActivityResult()
{
    // Goes to the GUI list, unlike the notifications above.
    myObserversGui.Notify([](RenaiObserverGui* o) { o->ActivityResult(); });
}

void RenaiEngine::NotifySaveSlot(int slot, bool autosave)
{
    myObserversFile.Notify([=](RenaiObserverFile* o) { o->SlotSaved(slot, autosave); });
}

void RenaiEngine::NotifyLoadSlot(int slot)
{
    myObserversFile.Notify([=](RenaiObserverFile* o) { o->SlotLoaded(slot); });
}

// The three observer lists are separate: an observer receives only the calls of the list it
// registered on.
void RenaiEngine::RegisterObserverEngineExtras(RenaiObserverEngineExtras* observer)
{
    myObserversEngineExtras.Register(observer);
}

void RenaiEngine::DeregisterObserverEngineExtras(RenaiObserverEngineExtras* observer)
{
    myObserversEngineExtras.Deregister(observer);
}

void RenaiEngine::RegisterObserverGui(RenaiObserverGui* observer)
{
    myObserversGui.Register(observer);
}

void RenaiEngine::DeregisterObserverGui(RenaiObserverGui* observer)
{
    myObserversGui.Deregister(observer);
}

void RenaiEngine::RegisterObserverFile(RenaiObserverFile* observer)
{
    myObserversFile.Register(observer);
}

void RenaiEngine::DeregisterObserverFile(RenaiObserverFile* observer)
{
    myObserversFile.Deregister(observer);
}
