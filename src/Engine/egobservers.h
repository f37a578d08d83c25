// The interfaces through which the story engine drives the client: one per kind of script
// command. Client objects implement the ones they need and register with the engine; the
// engine calls every registered observer of an interface, in registration order. The
// interfaces do not own anything and are never deleted through (protected destructors).
// Strings passed to observers belong to the engine and are valid only during the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/egdate.h"

struct SerdesCharacter;

// The methods are pure, so a client class must define all of them, if only with empty bodies,
// before it can be created. For an event run in steps the engine sends EventBegin if the caller
// asked for it, EventPreCleanup if there are cleanup commands to run, then EventEnd.
class EgObserverEvent
{
public:
    virtual void EventBegin(uint32_t eventId) = 0;
    virtual void EventPreCleanup(uint32_t eventId) = 0;
    // An event run with immediate set does not bring this call.
    virtual void EventEnd(uint32_t eventId) = 0;
    virtual void CmdScheduleEvent(uint32_t eventId, EgDate date) = 0;
    virtual void CmdUnscheduleEvent(uint32_t eventId) = 0;
    virtual void CmdSwitchEvent(SerdesCharacter* character, uint32_t eventId) = 0;
    virtual void CmdReviveEvent(uint32_t eventId) = 0;
    virtual void CmdCancelEvent(uint32_t eventId) = 0;

protected:
    ~EgObserverEvent() = default;
};

class EgObserverArc
{
public:
    virtual void CmdEnterArc(uint32_t arcId) = 0;
    virtual void CmdExitArc(uint32_t arcId) = 0;
    virtual void CmdClearRandomArc() = 0;
    virtual void CmdClearPlotArc() = 0;

protected:
    ~EgObserverArc() = default;
};

class EgObserverActivity
{
public:
    virtual void CmdAddActivity(uint32_t activityId) = 0;
    virtual void CmdRemoveActivity(uint32_t activityId) = 0;
    virtual void CmdEnableActivity(uint32_t activityId) = 0;
    virtual void CmdDisableActivity(uint32_t activityId) = 0;

protected:
    ~EgObserverActivity() = default;
};

class EgObserverCalendar
{
public:
    virtual void CmdSetDate(EgDate date) = 0;
    // Sent by a daily advance after the new date is set and, when that day holds an event, after
    // the engine state has become pending.
    virtual void DateChanged(EgDate date) = 0;
    virtual void CmdClearCalendar(EgDate first, EgDate last) = 0;
    virtual void CmdTagCalendar(EgDate first, EgDate last, short tag) = 0;
    virtual void CmdSetupEventLists() = 0;

protected:
    ~EgObserverCalendar() = default;
};

class EgObserverText
{
public:
    virtual void CmdSayText(uint32_t characterId, const char* name, const char* text,
                            const char* voice) = 0;

protected:
    ~EgObserverText() = default;
};

class EgObserverAudio
{
public:
    virtual void CmdPlaySound(const char* name, int value) = 0;
    virtual void CmdPlaySoundLoop(const char* name, int kind) = 0;
    virtual void CmdStopSoundLoop() = 0;

protected:
    ~EgObserverAudio() = default;
};

class EgObserverBackground
{
public:
    virtual void CmdDrawTiledBackground(const char* name) = 0;
    virtual void CmdDrawBackground(const char* name) = 0;
    virtual void CmdCrossfadeBackground(const char* name, int a, int b) = 0;
    virtual void CmdRestoreBackground(bool flag) = 0;

protected:
    ~EgObserverBackground() = default;
};

class EgObserverPaperdoll
{
public:
    virtual void CmdSetCharacterOutfit(uint32_t characterId, int outfit) = 0;
    virtual void CmdSetCharacterExpression(uint32_t characterId, int expression, bool flag) = 0;
    virtual void CmdSetCharacterPosition(uint32_t characterId, short position, bool flag) = 0;
    virtual void CmdSetCharacterOrientation(uint32_t characterId, int orientation, bool flag) = 0;
    virtual void CmdSetCharacterAlpha(uint32_t characterId, double alpha, bool flag) = 0;
    virtual void CmdFadeCharacter(uint32_t characterId, bool flag, bool flag2) = 0;
    virtual void CmdPlaceInBackOf(uint32_t characterId, uint32_t otherId) = 0;
    virtual void CmdPlaceInFrontOf(uint32_t characterId, uint32_t otherId) = 0;
    virtual void CmdResetPaperdolls() = 0;

protected:
    ~EgObserverPaperdoll() = default;
};

class EgObserverWidget
{
public:
    virtual void CmdShowMap() = 0;
    virtual void CmdShowCalendar() = 0;
    virtual void CmdPopup(const char* text) = 0;

protected:
    ~EgObserverWidget() = default;
};

class EgObserverAnimation
{
public:
    virtual void CmdShowAnimation(const char* name) = 0;
    virtual void CmdShowCutscene(const char* name) = 0;

protected:
    ~EgObserverAnimation() = default;
};

// Each call carries the value before and the value after, so a change from 3 to 5 can be shown as
// +2 without the observer keeping a copy.
class EgObserverVariable
{
public:
    virtual void CmdSetGlobal(uint32_t id, int oldValue, int newValue) = 0;
    virtual void CmdTouchOmake(uint32_t id, int oldCounter, int newCounter) = 0;
    virtual void CmdSetVariable(uint32_t id, int oldValue, int newValue) = 0;

protected:
    ~EgObserverVariable() = default;
};

class EgObserverStat
{
public:
    virtual void CmdModifyStat(uint32_t characterId, int selector, int oldValue, int newValue) = 0;

protected:
    ~EgObserverStat() = default;
};

class EgObserverDebug
{
public:
    virtual void CmdPrint(const char* text) = 0;

protected:
    ~EgObserverDebug() = default;
};

class EgObserverResource
{
public:
    virtual void CmdLoadResource(const char* name) = 0;
    virtual void CmdFreeResource(const char* name) = 0;

protected:
    ~EgObserverResource() = default;
};

class EgObserverCustom
{
public:
    virtual void CmdCustom(int a, int b, int c) = 0;

protected:
    ~EgObserverCustom() = default;
};

class EgObserverFlowControl
{
public:
    // EgMain::ExecuteDialogue takes the same two arguments and looks the id up among the current
    // event's dialogues.
    virtual void CmdGoto(SerdesCharacter* character, int dialogueId) = 0;
    // This and CmdEndCycle come after EventEnd when an event run in steps ends; if both are due,
    // CmdEndCycle comes first.
    virtual void CmdEndGame() = 0;
    virtual void CmdEndCycle() = 0;

protected:
    ~EgObserverFlowControl() = default;
};

class EgObserverDecal
{
public:
    virtual void CmdShowDecal(const char* name, int where, int numTicks, float x, float y) = 0;
    virtual void CmdHideDecal(const char* name, int where, int numTicks) = 0;
    virtual void CmdMoveDecal(const char* name, int where, int numTicks, float x, float y) = 0;

protected:
    ~EgObserverDecal() = default;
};

class EgObserverMiscellaneous
{
public:
    virtual void CmdPause(int duration, bool flag) = 0;

protected:
    ~EgObserverMiscellaneous() = default;
};

// One interface's observers. The list may change during a walk: observers added during a walk
// are not called in it, observers removed during it are not called after their removal.
template <class Observer>
class EgObserverList
{
public:
    // There is no check for duplicates: an observer registered twice is called twice in a walk.
    // The push may move the vector's storage, which is why Notify goes by index.
    void Register(Observer* observer) { myObservers.push_back(observer); }

    // Removes every occurrence.
    void Deregister(Observer* observer)
    {
        // Slots are nulled, not erased, because erasing would shift the rest during a walk: with
        // A, B, C and A removing itself at index 0, B would move to 0 and the walk would go on to
        // C at index 1, missing B.
        for (Observer*& entry : myObservers)
        {
            if (entry == observer)
            {
                entry = nullptr;
            }
        }
        Compact();
    }

    // Calls may register, deregister or start another walk of the same list. A call has to return
    // normally: the depth is lowered only after the loop, and a raised depth keeps removed entries
    // from being cleared out.
    template <class Call>
    void Notify(Call&& call)
    {
        ++myWalkDepth;
        // Fixed before the first call: with three observers, a fourth registered by one of them
        // waits for the next walk.
        const size_t count = myObservers.size();
        for (size_t i = 0; i < count; ++i)
        {
            if (Observer* observer = myObservers[i])
            {
                call(observer);
            }
        }
        --myWalkDepth;
        Compact();
    }

private:
    // Removed entries stay as null until no walk is running.
    void Compact()
    {
        // Walks can nest. When an inner one ends, the depth drops from 2 to 1 and the nulls stay,
        // because the outer walk still counts on its indexes; at 0 they go, and the order of the
        // others is kept.
        if (myWalkDepth == 0)
        {
            std::erase(myObservers, nullptr);
        }
    }

    // An observer must deregister before it is destroyed, or the next walk would call through a
    // dangling pointer.
    std::vector<Observer*> myObservers;  // not owned
    int myWalkDepth = 0;
};
