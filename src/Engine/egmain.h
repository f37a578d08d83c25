// The engine the client runs: daily advance, scheduling with the collision policy, and the
// step-by-step execution of events and dialogues. The client (through the bridge) steps the
// state machine; nothing here waits. Step pointers point into story data owned by the stores.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "Engine/egdate.h"
#include "Engine/egserdes.h"
#include "SerDes/serdestypes.h"

enum EgEngineState
{
    EG_STATE_IDLE = 1,
    EG_STATE_EVENT_PENDING = 2,
    EG_STATE_EVENT_NOTIFIED = 3,
    EG_STATE_CMDS_PENDING = 4,
    EG_STATE_CMDS_NOTIFIED = 5,
    EG_STATE_DIALOGUE_PENDING = 6,
    EG_STATE_DIALOGUE_NOTIFIED = 7,
};

class EgMain : public EgSerdes
{
public:
    using StepList = std::list<SerdesListNodeCmd_t*>;
    using EntryList = std::vector<SerdesListNodeDialogueEntry_t*>;

    EgMain();
    ~EgMain() override;

    int Init(const char* nonVolatilesPath, uint32_t nonVolatilesCrc, const char* globalsPath,
             uint32_t globalsCrc, const char* globalsFilePath, EgDate start, EgDate end) override;
    void Deinit() override;
    int Save(SerdesContext* ctx) override;
    int Load(SerdesContext* ctx) override;
    // Load, refused (-1) before anything changes when accept refuses the saved calendar's date.
    virtual int Load(SerdesContext* ctx, const std::function<bool(EgDate savedToday)>& accept);
    SerdesEvent* GetCurrentEvent() override;
    int ExecuteEvent(uint32_t characterId, uint32_t eventId, bool notifyBegin,
                     bool immediate) override;

    // The story's new-game state. It is kept too: a load starts from it.
    virtual int New(const char* volatilesPath, uint32_t volatilesCrc, EgDate start, EgDate end);
    // The records the last successful load did not share with the story.
    const EgMergeReport& GetLastLoadReport() const { return myLastLoadReport; }
    virtual EgEngineState GetEngineState();
    virtual int ExecuteDialogue(SerdesCharacter* character, int dialogueId);
    virtual int ChooseDialogueEntry(uint32_t characterId, SerdesListNodeDialogueEntry_t* entry);
    virtual int ScheduleEvent(uint32_t characterId, EgDate date, uint32_t eventId);
    virtual EgDate GetCurrentDate();
    virtual int DateAdvance(uint32_t characterId, bool pickEvent);
    virtual int EventAdvance(uint32_t characterId);
    virtual int EventFinish(uint32_t characterId);
    virtual SerdesEvent* GetEventOnDate(EgDate date);
    virtual SerdesListNodeDialogue_t* GetCurrentDialogue();
    virtual EntryList& GetCurrentDialogueEntryList();
    virtual void SetEngineState(EgEngineState state);
    virtual void SetCurrentEvent(SerdesEvent* event);
    virtual void SetCurrentDialogue(SerdesListNodeDialogue_t* dialogue);
    virtual SerdesListNodeDialogue_t* GetDialogueById(SerdesEvent* event, int dialogueId);
    virtual int UpdateCurrentDialogueEntryList(uint32_t characterId);
    virtual int CreateCmdList(SerdesListNode* firstNode);
    virtual int AppendCmdList(SerdesListNode* firstNode);
    virtual int ExpandCmdListConditionals(uint32_t characterId);
    virtual int ExpandCmdListProcedures(uint32_t characterId);
    virtual int GetCollisionPolicy(SerdesEvent* existing, SerdesEvent* candidate);
    // The step at the cursor, which the bridge executes; null when the steps are used up.
    virtual SerdesListNodeCmd_t* GetCurrentCmd();

private:
    int BuildSteps(SerdesList* cmds);
    int BeginCleanup();
    int EndEvent();
    void DeliverEndFlags();
    void ResetStateMachine();

    EgEngineState myEngineState;
    SerdesEvent* myCurrentEvent;  // not owned (story data)
    StepList::iterator myCursor;
    SerdesListNodeCmd_t myFirstStep;              // opcode 1, heads every step list
    SerdesListNodeDialogue_t* myCurrentDialogue;  // not owned
    EntryList myCurrentDialogueEntryList;         // not owned
    StepList mySteps;                             // not owned
    bool myCleanup;
    EgVolatiles myInitialVolatiles;  // the new game's records, as the story gives them
    EgMergeReport myLastLoadReport;
};
