// The root class of the story engine: it owns the calendar, the scheduler and the three
// stores, evaluates expressions, executes commands and notifies the observers. EgMain derives
// from it and adds the state machine, events and save/load. Every operation is virtual except
// the observer registration functions and the notifiers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/egcalendar.h"
#include "Engine/egdate.h"
#include "Engine/egglobals.h"
#include "Engine/egnonvolatiles.h"
#include "Engine/egobservers.h"
#include "Engine/egvolatiles.h"
#include "SerDes/serdestypes.h"

// Only pointers to these two types appear below, so a forward declaration is enough. Code that
// calls through such a pointer or deletes it has to include the full definition first.
class EgScheduler;
struct SerdesContext;

// EgVolatiles::Init returns these same three numbers as plain literals (0, -1 and -2). A change of
// value here has to be made there too, or its results no longer match these names.
constexpr int EG_OK = 0;
constexpr int EG_FAIL = -1;
constexpr int EG_CRC_MISMATCH = -2;

// The player character.
constexpr uint32_t EG_PLAYER_ID = 0xcf3ff705;

// Rounds to the nearest integer, halves away from zero; NaN gives 0 and values beyond the
// 64-bit range saturate. Narrow fields keep the low bits of the result.
int64_t EgRound(double value);
// EgRound saturated to the int range.
int EgRoundToInt(double value);

// An abstract base, because GetCurrentEvent and ExecuteEvent have no body here. It cannot be
// copied either: the EgVolatiles member deletes its copy operations, and that also keeps the two
// owned raw pointers from being shared by two engines.
class EgSerdes
{
public:
    // The pointers, the arc ids, the two end flags and the call depth have no initialisers in the
    // class, so the constructor has to set them. While it runs the derived part does not exist
    // yet, and a virtual call from it reaches the version of this class, not an override.
    EgSerdes();
    // Virtual, so deleting a derived engine through an EgSerdes pointer runs the derived
    // destructor first. By the time this body runs, overrides are out of reach again.
    virtual ~EgSerdes();

    // Takes a path and an expected CRC for the non-volatile and the global store, but none for the
    // volatile one, which has InitVolatiles for that.
    virtual int Init(const char* nonVolatilesPath, uint32_t nonVolatilesCrc,
                     const char* globalsPath, uint32_t globalsCrc, const char* globalsFilePath,
                     EgDate start, EgDate end);
    virtual int InitNonVolatiles(const char* path, uint32_t crc, bool verify);
    // The parameters match EgVolatiles::Init, where crc counts only when verify is set. That
    // function purges the store before reading, so a record pointer taken earlier does not survive
    // such a load, even one that fails halfway.
    virtual int InitVolatiles(const char* path, uint32_t crc, bool verify);
    virtual int InitGlobals(const char* path, uint32_t crc, bool verify);
    virtual void Deinit();
    virtual void DeinitNonVolatiles();
    virtual void DeinitVolatiles();
    virtual void DeinitGlobals();

    virtual EgCalendar* GetCalendar();
    virtual EgScheduler* GetScheduler();
    // A missing global or extras item is a story-data fault and stops the program.
    virtual SerdesGlobal* GetGlobal(uint32_t id);
    virtual SerdesOmake* GetOmake(uint32_t id);
    // The lookup of the volatile store, EgVolatiles::GetVariable, gives null for an unknown id,
    // and the one for characters does the same. Check the result before using it.
    virtual SerdesVariable* GetVariable(uint32_t id);
    virtual SerdesLocation* GetLocation(uint32_t id);
    virtual SerdesCharacter* GetCharacter(uint32_t id);
    virtual SerdesEvent* GetEvent(uint32_t id);
    virtual SerdesProcedure* GetProcedure(uint32_t id);
    virtual SerdesFunction* GetFunction(uint32_t id);
    virtual SerdesArc* GetArc(uint32_t id);
    virtual SerdesArc* FindEventArcEnter(uint32_t eventId);
    virtual SerdesArc* FindEventArcExit(uint32_t eventId);
    virtual SerdesActivity* GetActivity(uint32_t id);
    // Offered activities are enabled or disabled by their availability tomorrow.
    virtual int UpdateActivityAvailability(uint32_t activityId, uint32_t characterId);
    // The current arcs are handled as ids. To reach the record, pass the id to GetArc.
    virtual uint32_t GetAutoArc();
    virtual void SetAutoArc(uint32_t id);
    virtual uint32_t GetRandomArc();
    virtual void SetRandomArc(uint32_t id);
    // These accessors return references, not copies, so a change made through one is a change to
    // the container itself. The character map of the volatile store owns its records: erasing an
    // entry does not free the record, which is why EgVolatiles::Merge calls SerdesFreeCharacter
    // before it erases.
    virtual EgOmakeMap& GetOmakeMap();
    virtual EgOmakeList& GetOmakeWellOrderedList();
    virtual EgCharacterMap& GetCharacterMap();
    virtual EgEventMap& GetEventMap();
    virtual EgActivityMap& GetActivityMap();

    // Not virtual, unlike Save and Load beside it. A derived class that declares its own New only
    // hides this one, and a call through an EgSerdes pointer still lands here.
    int New();
    virtual int Save(SerdesContext* ctx);
    virtual int Load(SerdesContext* ctx);
    virtual int Delete(const char* path);
    virtual int WriteGlobalsFile(const char* path);

    // The computed number travels through out, which leaves the int return free for the status.
    virtual int DoFunction(uint32_t characterId, EgDate date, uint32_t functionId, double* out);
    virtual int DoProcedure(uint32_t characterId, EgDate date, uint32_t procedureId);
    // Evaluates a postfix expression list; faults of the story data stop the program.
    virtual int EvaluateExp(SerdesCharacter* character, EgDate date, SerdesList* expression,
                            double* out);
    // Runs a single command. Unlike DoFunction and DoProcedure, which take a character id, the
    // command functions take the character record itself, so the caller does the lookup.
    virtual int ExecuteCmd(SerdesCharacter* character, EgDate date, SerdesListNodeCmd_t* cmd);
    // Stops at the first failing command and returns -1.
    virtual int ExecuteCmds(SerdesCharacter* character, EgDate date, SerdesList* cmds);
    // Pure virtual, so that code written against this class can ask for the current event or run
    // one while the derived class supplies the state machine behind it.
    virtual SerdesEvent* GetCurrentEvent() = 0;
    virtual int ExecuteEvent(uint32_t characterId, uint32_t eventId, bool notifyBegin,
                             bool immediate) = 0;
    // Gives access to the one stack of this object, not a copy, so pushing or popping through the
    // reference affects an evaluation in progress.
    virtual std::vector<double>& GetEvaluationStack();
    virtual double AssignRangeBounded(double value, double min, double max);
    virtual void TouchOmake(SerdesCharacter* character, EgDate date, SerdesOmake* item);
    virtual void TouchOmakeResource(SerdesCharacter* character, EgDate date, const char* name);
    virtual int EnterArc(SerdesCharacter* character, EgDate date, SerdesArc* arc);
    virtual int ExitArc(SerdesCharacter* character, EgDate date, SerdesArc* arc);
    // Adding and enabling are separate steps, each with its own opposite and its own notifier
    // below.
    virtual void AddActivity(SerdesActivity* activity);
    virtual void RemoveActivity(SerdesActivity* activity);
    virtual void EnableActivity(SerdesActivity* activity);
    virtual void DisableActivity(SerdesActivity* activity);

    // There is one list for each observer interface. An object that implements two of them needs
    // two registrations, and two deregistrations before it is destroyed, since the engine is only
    // given a plain pointer. The functions are not virtual, so a derived class cannot redirect
    // them.
    void RegisterObserverEvent(EgObserverEvent* observer);
    void DeregisterObserverEvent(EgObserverEvent* observer);
    void RegisterObserverArc(EgObserverArc* observer);
    void DeregisterObserverArc(EgObserverArc* observer);
    void RegisterObserverActivity(EgObserverActivity* observer);
    void DeregisterObserverActivity(EgObserverActivity* observer);
    void RegisterObserverCalendar(EgObserverCalendar* observer);
    void DeregisterObserverCalendar(EgObserverCalendar* observer);
    void RegisterObserverText(EgObserverText* observer);
    void DeregisterObserverText(EgObserverText* observer);
    void RegisterObserverAudio(EgObserverAudio* observer);
    void DeregisterObserverAudio(EgObserverAudio* observer);
    void RegisterObserverBackground(EgObserverBackground* observer);
    void DeregisterObserverBackground(EgObserverBackground* observer);
    void RegisterObserverPaperdoll(EgObserverPaperdoll* observer);
    void DeregisterObserverPaperdoll(EgObserverPaperdoll* observer);
    void RegisterObserverWidget(EgObserverWidget* observer);
    void DeregisterObserverWidget(EgObserverWidget* observer);
    void RegisterObserverAnimation(EgObserverAnimation* observer);
    void DeregisterObserverAnimation(EgObserverAnimation* observer);
    void RegisterObserverVariable(EgObserverVariable* observer);
    void DeregisterObserverVariable(EgObserverVariable* observer);
    void RegisterObserverStat(EgObserverStat* observer);
    void DeregisterObserverStat(EgObserverStat* observer);
    void RegisterObserverDebug(EgObserverDebug* observer);
    void DeregisterObserverDebug(EgObserverDebug* observer);
    void RegisterObserverResource(EgObserverResource* observer);
    void DeregisterObserverResource(EgObserverResource* observer);
    void RegisterObserverCustom(EgObserverCustom* observer);
    void DeregisterObserverCustom(EgObserverCustom* observer);
    void RegisterObserverFlowControl(EgObserverFlowControl* observer);
    void DeregisterObserverFlowControl(EgObserverFlowControl* observer);
    void RegisterObserverDecal(EgObserverDecal* observer);
    void DeregisterObserverDecal(EgObserverDecal* observer);
    void RegisterObserverMiscellaneous(EgObserverMiscellaneous* observer);
    void DeregisterObserverMiscellaneous(EgObserverMiscellaneous* observer);

    // The notifiers return nothing, so an observer cannot refuse or fail an operation through
    // them. They are not virtual either: a derived class that wants to react registers an observer
    // instead of overriding one.
    void NotifyEventBegin(uint32_t eventId);
    void NotifyEventPreCleanup(uint32_t eventId);
    void NotifyEventEnd(uint32_t eventId);
    void NotifyCmdScheduleEvent(uint32_t eventId, EgDate date);
    void NotifyCmdUnscheduleEvent(uint32_t eventId);
    void NotifyCmdSwitchEvent(SerdesCharacter* character, uint32_t eventId);
    void NotifyCmdReviveEvent(uint32_t eventId);
    void NotifyCmdCancelEvent(uint32_t eventId);
    void NotifyCmdEnterArc(uint32_t arcId);
    void NotifyCmdExitArc(uint32_t arcId);
    void NotifyCmdClearRandomArc();
    void NotifyCmdClearPlotArc();
    void NotifyCmdAddActivity(uint32_t activityId);
    void NotifyCmdRemoveActivity(uint32_t activityId);
    void NotifyCmdEnableActivity(uint32_t activityId);
    void NotifyCmdDisableActivity(uint32_t activityId);
    void NotifyCmdSetDate(EgDate date);
    void NotifyDateChanged(EgDate date);
    void NotifyCmdClearCalendar(EgDate first, EgDate last);
    void NotifyCmdTagCalendar(EgDate first, EgDate last, short tag);
    void NotifyCmdSetupEventLists();
    // The strings are passed as borrowed pointers. An observer that needs one after the call
    // should copy it, because FormatText writes into a buffer its caller provides and such text
    // need not outlive the command.
    void NotifyCmdSayText(uint32_t characterId, const char* name, const char* text,
                          const char* voice);
    void NotifyCmdPlaySound(const char* name, int value);
    void NotifyCmdPlaySoundLoop(const char* name, int kind);
    void NotifyCmdStopSoundLoop();
    void NotifyCmdDrawTiledBackground(const char* name);
    void NotifyCmdDrawBackground(const char* name);
    void NotifyCmdCrossfadeBackground(const char* name, int a, int b);
    void NotifyCmdRestoreBackground(bool flag);
    void NotifyCmdSetCharacterOutfit(uint32_t characterId, int outfit);
    void NotifyCmdSetCharacterExpression(uint32_t characterId, int expression, bool flag);
    void NotifyCmdSetCharacterPosition(uint32_t characterId, short position, bool flag);
    void NotifyCmdSetCharacterOrientation(uint32_t characterId, int orientation, bool flag);
    void NotifyCmdSetCharacterAlpha(uint32_t characterId, double alpha, bool flag);
    void NotifyCmdFadeCharacter(uint32_t characterId, bool flag, bool flag2);
    void NotifyCmdPlaceInBackOf(uint32_t characterId, uint32_t otherId);
    void NotifyCmdPlaceInFrontOf(uint32_t characterId, uint32_t otherId);
    void NotifyCmdResetPaperdolls();
    void NotifyCmdShowMap();
    void NotifyCmdShowCalendar();
    void NotifyCmdPopup(const char* text);
    void NotifyCmdShowAnimation(const char* name);
    void NotifyCmdShowCutscene(const char* name);
    // The old and the new value both come with the call, so an observer can show the change
    // without remembering the previous value: 40 and 45 mean a gain of 5. Both are int, so
    // observers see whole numbers whatever the store holds.
    void NotifyCmdSetGlobal(uint32_t id, int oldValue, int newValue);
    void NotifyCmdTouchOmake(uint32_t id, int oldCounter, int newCounter);
    void NotifyCmdSetVariable(uint32_t id, int oldValue, int newValue);
    void NotifyCmdModifyStat(uint32_t characterId, int selector, int oldValue, int newValue);
    void NotifyCmdPrint(const char* text);
    void NotifyCmdLoadResource(const char* name);
    void NotifyCmdFreeResource(const char* name);
    void NotifyCmdCustom(int a, int b, int c);
    void NotifyCmdGoto(SerdesCharacter* character, int dialogueId);
    void NotifyCmdEndGame();
    void NotifyCmdEndCycle();
    void NotifyCmdShowDecal(const char* name, int where, int numTicks, float x, float y);
    void NotifyCmdHideDecal(const char* name, int where, int numTicks);
    void NotifyCmdMoveDecal(const char* name, int where, int numTicks, float x, float y);
    void NotifyCmdPause(int duration, bool flag);

protected:
    // The arc becomes (or stops being) the current one of its type, without notifications.
    void MakeArcCurrent(SerdesArc* arc);
    void EndCurrentArc(SerdesArc* arc);

    // The stores below are direct members and are destroyed only after the destructor body has
    // finished. They therefore still exist if the calendar and the scheduler are deleted in that
    // body.
    EgCalendar* myCalendar;    // owned
    EgScheduler* myScheduler;  // owned
    EgGlobals myGlobals;
    EgVolatiles myVolatiles;
    EgNonVolatiles myNonVolatiles;
    // Ids instead of record pointers, so neither value dangles when arc records are freed and read
    // again.
    uint32_t myAutoArc;
    uint32_t myRandomArc;
    // One vector serves the whole object. A push may move its storage, so do not keep a pointer or
    // reference to an element across another evaluation.
    std::vector<double> myEvaluationStack;
    // The lists are separate, so a notification for one interface does not have to pass through
    // observers of another.
    EgObserverList<EgObserverEvent> myObserversEvent;
    EgObserverList<EgObserverArc> myObserversArc;
    EgObserverList<EgObserverActivity> myObserversActivity;
    EgObserverList<EgObserverCalendar> myObserversCalendar;
    EgObserverList<EgObserverText> myObserversText;
    EgObserverList<EgObserverAudio> myObserversAudio;
    EgObserverList<EgObserverBackground> myObserversBackground;
    EgObserverList<EgObserverPaperdoll> myObserversPaperdoll;
    EgObserverList<EgObserverWidget> myObserversWidget;
    EgObserverList<EgObserverAnimation> myObserversAnimation;
    EgObserverList<EgObserverVariable> myObserversVariable;
    EgObserverList<EgObserverStat> myObserversStat;
    EgObserverList<EgObserverDebug> myObserversDebug;
    EgObserverList<EgObserverResource> myObserversResource;
    EgObserverList<EgObserverCustom> myObserversCustom;
    EgObserverList<EgObserverFlowControl> myObserversFlowControl;
    EgObserverList<EgObserverDecal> myObserversDecal;
    EgObserverList<EgObserverMiscellaneous> myObserversMiscellaneous;
    uint8_t myEndGame;
    uint8_t myEndCycle;

private:
    // base marks where the operands of the current expression begin on the shared stack. If an
    // outer expression has two operands waiting, a nested one starts at base 2 and must leave
    // those two alone.
    double Pop(size_t base);
    int ModifyStat(SerdesCharacter* character, EgDate date, SerdesListNodeCmd_t* cmd);
    void ApplyExpOp(SerdesCharacter* character, EgDate date, const SerdesListNodeExp_t& node,
                    size_t base);
    // The caller provides the buffer and passes its size, so a different buffer needs its own size
    // passed along.
    int FormatText(SerdesCharacter* character, EgDate date, const SerdesListNodeCmd_t& cmd,
                   char* out, size_t size);

    // Each level that is entered has to be left again on every path, failures included. Otherwise
    // the count creeps up until the bound is hit without any real nesting.
    int myCallDepth;  // nested command lists and expressions, bounded against runaway recursion
};
