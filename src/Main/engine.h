// The game's story engine as the client sees it: starts and ends the engine with the game's story
// data, steps its state machine once per tick and turns each state that needs the client into a
// notification, runs the weekly rhythm (periods, date advances with the calendar procedures,
// autosave at a period's end), keeps the save slots and holds the busy counter: everything on
// screen that the script must wait for raises it and lowers it when done; the script advances
// only while it is zero.
#pragma once

#include "Engine/egmain.h"
#include "Main/observers.h"
#include "Main/singleton.h"
#include "Main/storyids.h"
#include "SaveFileMetaData/sfmetadata.h"
#include "Thread/thread.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

constexpr uint32_t RENAI_NEW_GAME_VARIABLE = story::kNewGame;
constexpr uint32_t RENAI_DAILY_PROCEDURE = story::kDailyProcedure;
constexpr uint32_t RENAI_MONTH_START_PROCEDURE = story::kMonthStartProcedure;
constexpr uint32_t RENAI_YEAR_START_PROCEDURE = story::kYearStartProcedure;
// Monday to Sunday.
inline constexpr const uint32_t (&RENAI_WEEKDAY_PROCEDURES)[7] = story::kWeekdayProcedures;

class RenaiEngine : public RenaiSingleton<RenaiEngine>,
                    public EgMain,
                    public EgObserverVariable,
                    public EgObserverFlowControl,
                    public EgObserverEvent
{
public:
    // First and last day of the game. The first day doubles as the marker of an ended game.
    static EgDate StartDate() { return EgDate(1, 5, 1); }
    static EgDate EndDate() { return EgDate(3, 12, 31); }

    ~RenaiEngine() override;

    // Integrity values of the three story-data files, supplied with them.
    void SetStoryDataCrcs(uint32_t nonVolatiles, uint32_t globals, uint32_t volatiles);

    // Starts the engine with the story data under "datafiles/media" and the global extras file
    // in appDataPath. A non-zero result of the engine is returned as it is.
    virtual int Init(const char* appDataPath);
    virtual const char* GetAppDataPath();
    virtual int GetSlotMetaDataFromCurrentGame(SfMetaData_t* metaData);
    virtual int GetSlotMetaDataFromFile(int slot, SfMetaData_t* metaData);
    // A new game.
    virtual int LoadDefaultVolatiles();
    // Test runs only: new games draw the story's chance from this seed instead of the clock, so
    // a run with the same input replays exactly. Below 0: the clock, as in play.
    void SetNewGameSeed(int64_t seed) { myNewGameSeed = seed; }
    // The story data Init reads, and the one a new game starts from (LoadDefaultVolatiles).
    static const char* NonVolatilesPath();
    static const char* GlobalsPath();
    static const char* VolatilesPath();
    virtual int SaveSlot(int slot, const char* memo, bool autosave);
    virtual int LoadSlot(int slot);
    // Why the last SaveSlot or LoadSlot that failed did ("<file>: <reason>"), for the log.
    const std::string& GetLastSlotFailure() const { return myLastSlotFailure; }
    virtual int DeleteSlot(int slot);
    virtual int WriteGlobalsFile();
    virtual bool HasUnsavedChanges();
    virtual int GetSaveFileTime(int slot, long* time);
    virtual bool DoesExistSaveFile(int slot);
    virtual bool DoesExistSaveFile(int first, int last);
    // A file is in the slot's place, a save of this build or not.
    virtual bool IsSlotTaken(int slot);
    virtual void Tick();
    // One day of the weekly rhythm: 0 when a day was played, -1 otherwise.
    virtual int DateAdvance();
    virtual void UpdatePeriodEnd();
    virtual EgDate GetPeriodEnd();
    virtual bool IsInPeriod();
    // Starts a period with the activity the player chose; always 0.
    virtual int ScheduleActivity(uint32_t activity);

    void CmdSetGlobal(uint32_t id, int oldValue, int newValue) override;
    void CmdTouchOmake(uint32_t id, int oldCounter, int newCounter) override;
    void CmdSetVariable(uint32_t id, int oldValue, int newValue) override;
    void CmdGoto(SerdesCharacter* character, int dialogueId) override;
    void CmdEndGame() override;
    void CmdEndCycle() override;
    void EventBegin(uint32_t eventId) override;
    void EventPreCleanup(uint32_t eventId) override;
    void EventEnd(uint32_t eventId) override;
    void CmdScheduleEvent(uint32_t eventId, EgDate date) override;
    void CmdUnscheduleEvent(uint32_t eventId) override;
    void CmdSwitchEvent(SerdesCharacter* character, uint32_t eventId) override;
    void CmdReviveEvent(uint32_t eventId) override;
    void CmdCancelEvent(uint32_t eventId) override;

    virtual bool GetIdle();
    // The pointer argument is ignored; callers pass null.
    virtual void SetBusy(void*);
    // Lowering below zero is a broken invariant.
    virtual void UnsetBusy(void*);
    virtual bool IsBusy() const;
    // Counts the run clean-ups: a busy hold taken before one has nothing left to release.
    uint32_t GetBusyRun() const;
    // One save file with its metadata record; the seed is put into the record.
    virtual int Save(const char* path, SfMetaData_t* metaData, bool keepBackup);
    virtual int Load(const char* path, SfMetaData_t* metaData);
    virtual void AutoSave();
    virtual int CheckCrc32(const char* path, bool wholeFile);
    virtual void DisableAutoEvents();
    virtual void EnableAutoEvents();
    virtual void SetBuildString(const char* build);
    virtual const char* GetBuildString();

    void Deinit() override;
    int ScheduleEvent(uint32_t characterId, EgDate date, uint32_t eventId) override;
    using EgMain::DateAdvance;
    using EgMain::Init;
    using EgMain::Load;
    using EgMain::Save;
    using EgMain::WriteGlobalsFile;

    // After a run's clean-up: no period, no activity and no busy hold survive into the next run.
    void ResetRunState();

    void NotifyGameBegin();
    void NotifyGameEnd();
    void NotifyGameSessionBegin();
    void NotifyGameSessionEnd();
    void NotifyPeriodBegin();
    void NotifyPeriodEnd();
    void NotifyDateHasAdvanced();
    void NotifyEvent();
    void NotifyCmdBlock();
    void NotifyDialogue();
    void NotifyActivityResult();
    void NotifySaveSlot(int slot, bool autosave);
    void NotifyLoadSlot(int slot);

    void RegisterObserverEngineExtras(RenaiObserverEngineExtras* observer);
    void DeregisterObserverEngineExtras(RenaiObserverEngineExtras* observer);
    void RegisterObserverGui(RenaiObserverGui* observer);
    void DeregisterObserverGui(RenaiObserverGui* observer);
    void RegisterObserverFile(RenaiObserverFile* observer);
    void DeregisterObserverFile(RenaiObserverFile* observer);

    // Days from a weekday (1 Monday .. 7 Sunday) to the end of a period chosen on it; 0 for any
    // other value.
    static int PeriodLength(int weekday);

protected:
    friend class RenaiSingleton<RenaiEngine>;
    RenaiEngine();

private:
    std::string SlotPath(int slot) const;
    void RunProcedure(uint32_t procedure);
    // 0, or the id of an arc of that type.
    bool IsArcOfType(uint32_t id, uint8_t type);
    bool IsSavedPeriodEndValid(int32_t date, int32_t periodEnd);
    // Why a load would refuse this record before reading the game in it; empty when it would not.
    std::string RecordProblem(const SfMetaData_t& record);

    Mutex myBusyMutex;  // guards myBusyCounter
    std::string myAppDataPath;
    bool myHasAppDataPath;
    uint32_t myActivityId;
    EgDate myPeriodEnd;
    int64_t myNewGameSeed = -1;
    bool myIsIdle;
    int myBusyCounter;
    uint32_t myBusyRun = 0;  // guarded by myBusyMutex
    bool myHasUnsavedChanges;
    EgObserverList<RenaiObserverEngineExtras> myObserversEngineExtras;
    EgObserverList<RenaiObserverGui> myObserversGui;
    EgObserverList<RenaiObserverFile> myObserversFile;
    bool myInPeriod;
    bool myAutoEventsDisabled;
    char myBuildString[SF_STRING_SIZE];
    std::string myLastSlotFailure;
    std::set<std::string> myReportedSlotFailures;  // unreadable slot files already logged
    uint32_t myNonVolatilesCrc;
    uint32_t myGlobalsCrc;
    uint32_t myVolatilesCrc;
};
