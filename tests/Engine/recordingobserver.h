// Test helper: one observer of every engine interface that records each call as
// "Name(arg,arg,...)" in order, so tests can assert what the engine told the client.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Engine/egserdes.h"

// Turns engine callbacks into lines of text in a vector that the caller supplies. Because one
// object implements all the interfaces and writes to one vector, the order of calls is kept across
// interfaces, not just within each. A callback hands its arguments to Log, which formats them
// through the Put overloads and appends one string. Nothing is acted on: a schedule or goto
// request is recorded and goes no further. Register the observer before the calls of interest, and
// keep both it and the vector alive until the last callback.
class RecordingObserver : public EgObserverEvent,
                          public EgObserverArc,
                          public EgObserverActivity,
                          public EgObserverCalendar,
                          public EgObserverText,
                          public EgObserverAudio,
                          public EgObserverBackground,
                          public EgObserverPaperdoll,
                          public EgObserverWidget,
                          public EgObserverAnimation,
                          public EgObserverVariable,
                          public EgObserverStat,
                          public EgObserverDebug,
                          public EgObserverResource,
                          public EgObserverCustom,
                          public EgObserverFlowControl,
                          public EgObserverDecal,
                          public EgObserverMiscellaneous
{
public:
    // The pointer is stored unchecked and used on each callback, so it must not be null. The
    // vector may already hold lines; new ones go after them, and the caller can clear it between
    // steps of a test.
    explicit RecordingObserver(std::vector<std::string>* calls) : myCalls(calls) {}
    // Destruction does not deregister anything; that takes a call to DeregisterAll while the
    // observer still exists.
    virtual ~RecordingObserver() = default;

    // Each call converts this to a different base class, so one registration covers one interface.
    // A new interface needs a base, a line here and a line in DeregisterAll; if the line here is
    // forgotten, the code still compiles and the calls are simply absent from the record.
    void RegisterAll(EgSerdes& engine)
    {
        engine.RegisterObserverEvent(this);
        engine.RegisterObserverArc(this);
        engine.RegisterObserverActivity(this);
        engine.RegisterObserverCalendar(this);
        engine.RegisterObserverText(this);
        engine.RegisterObserverAudio(this);
        engine.RegisterObserverBackground(this);
        engine.RegisterObserverPaperdoll(this);
        engine.RegisterObserverWidget(this);
        engine.RegisterObserverAnimation(this);
        engine.RegisterObserverVariable(this);
        engine.RegisterObserverStat(this);
        engine.RegisterObserverDebug(this);
        engine.RegisterObserverResource(this);
        engine.RegisterObserverCustom(this);
        engine.RegisterObserverFlowControl(this);
        engine.RegisterObserverDecal(this);
        engine.RegisterObserverMiscellaneous(this);
    }

    // Mirrors RegisterAll interface by interface, passing the same base pointer that was
    // registered. Call it before the observer goes away if the engine will keep running.
    void DeregisterAll(EgSerdes& engine)
    {
        engine.DeregisterObserverEvent(this);
        engine.DeregisterObserverArc(this);
        engine.DeregisterObserverActivity(this);
        engine.DeregisterObserverCalendar(this);
        engine.DeregisterObserverText(this);
        engine.DeregisterObserverAudio(this);
        engine.DeregisterObserverBackground(this);
        engine.DeregisterObserverPaperdoll(this);
        engine.DeregisterObserverWidget(this);
        engine.DeregisterObserverAnimation(this);
        engine.DeregisterObserverVariable(this);
        engine.DeregisterObserverStat(this);
        engine.DeregisterObserverDebug(this);
        engine.DeregisterObserverResource(this);
        engine.DeregisterObserverCustom(this);
        engine.DeregisterObserverFlowControl(this);
        engine.DeregisterObserverDecal(this);
        engine.DeregisterObserverMiscellaneous(this);
    }

    // Plain ids are written in decimal, although the stories define them in hex: event 0x1000 is
    // recorded as EventBegin(4096).
    void EventBegin(uint32_t eventId) override { Log("EventBegin", eventId); }
    void EventPreCleanup(uint32_t eventId) override { Log("EventPreCleanup", eventId); }
    void EventEnd(uint32_t eventId) override { Log("EventEnd", eventId); }
    // Dates take the EgDate overload of Put, so event 0x6000 on year 1, month 5, day 3 gives
    // CmdScheduleEvent(24576,1-5-3).
    void CmdScheduleEvent(uint32_t eventId, EgDate date) override
    {
        Log("CmdScheduleEvent", eventId, date);
    }
    void CmdUnscheduleEvent(uint32_t eventId) override { Log("CmdUnscheduleEvent", eventId); }
    // The two arguments use different bases: a character pointer shows its id in hex, the event id
    // stays decimal. Character 0x100 and event 0x3000 give CmdSwitchEvent(char:100,12288).
    void CmdSwitchEvent(SerdesCharacter* character, uint32_t eventId) override
    {
        Log("CmdSwitchEvent", character, eventId);
    }
    void CmdReviveEvent(uint32_t eventId) override { Log("CmdReviveEvent", eventId); }
    void CmdCancelEvent(uint32_t eventId) override { Log("CmdCancelEvent", eventId); }
    void CmdEnterArc(uint32_t arcId) override { Log("CmdEnterArc", arcId); }
    void CmdExitArc(uint32_t arcId) override { Log("CmdExitArc", arcId); }
    // Without arguments the parentheses remain, so the expected string is CmdClearRandomArc() and
    // not the bare name.
    void CmdClearRandomArc() override { Log("CmdClearRandomArc"); }
    void CmdClearPlotArc() override { Log("CmdClearPlotArc"); }
    void CmdAddActivity(uint32_t activityId) override { Log("CmdAddActivity", activityId); }
    void CmdRemoveActivity(uint32_t activityId) override { Log("CmdRemoveActivity", activityId); }
    void CmdEnableActivity(uint32_t activityId) override { Log("CmdEnableActivity", activityId); }
    void CmdDisableActivity(uint32_t activityId) override { Log("CmdDisableActivity", activityId); }
    void CmdSetDate(EgDate date) override { Log("CmdSetDate", date); }
    void DateChanged(EgDate date) override { Log("DateChanged", date); }
    void CmdClearCalendar(EgDate first, EgDate last) override
    {
        Log("CmdClearCalendar", first, last);
    }
    void CmdTagCalendar(EgDate first, EgDate last, short tag) override
    {
        Log("CmdTagCalendar", first, last, tag);
    }
    void CmdSetupEventLists() override { Log("CmdSetupEventLists"); }
    // The speaker arrives as an id, not a pointer, so it is decimal here: 0x100 with name Amy,
    // text welcome and a null voice gives CmdSayText(256,Amy,welcome,null). Commas inside the text
    // are not escaped, so compare whole strings instead of splitting them.
    void CmdSayText(uint32_t characterId, const char* name, const char* text,
                    const char* voice) override
    {
        Log("CmdSayText", characterId, name, text, voice);
    }
    void CmdPlaySound(const char* name, int value) override { Log("CmdPlaySound", name, value); }
    void CmdPlaySoundLoop(const char* name, int kind) override
    {
        Log("CmdPlaySoundLoop", name, kind);
    }
    void CmdStopSoundLoop() override { Log("CmdStopSoundLoop"); }
    void CmdDrawTiledBackground(const char* name) override { Log("CmdDrawTiledBackground", name); }
    void CmdDrawBackground(const char* name) override { Log("CmdDrawBackground", name); }
    void CmdCrossfadeBackground(const char* name, int a, int b) override
    {
        Log("CmdCrossfadeBackground", name, a, b);
    }
    // Flags are written as 1 or 0, since the stream is never switched to printing true and false.
    void CmdRestoreBackground(bool flag) override { Log("CmdRestoreBackground", flag); }
    void CmdSetCharacterOutfit(uint32_t characterId, int outfit) override
    {
        Log("CmdSetCharacterOutfit", characterId, outfit);
    }
    void CmdSetCharacterExpression(uint32_t characterId, int expression, bool flag) override
    {
        Log("CmdSetCharacterExpression", characterId, expression, flag);
    }
    void CmdSetCharacterPosition(uint32_t characterId, short position, bool flag) override
    {
        Log("CmdSetCharacterPosition", characterId, position, flag);
    }
    void CmdSetCharacterOrientation(uint32_t characterId, int orientation, bool flag) override
    {
        Log("CmdSetCharacterOrientation", characterId, orientation, flag);
    }
    // Doubles use the stream's default of six significant digits: 1.0 is recorded as 1, and
    // 0.1234567 as 0.123457.
    void CmdSetCharacterAlpha(uint32_t characterId, double alpha, bool flag) override
    {
        Log("CmdSetCharacterAlpha", characterId, alpha, flag);
    }
    void CmdFadeCharacter(uint32_t characterId, bool flag, bool flag2) override
    {
        Log("CmdFadeCharacter", characterId, flag, flag2);
    }
    void CmdPlaceInBackOf(uint32_t characterId, uint32_t otherId) override
    {
        Log("CmdPlaceInBackOf", characterId, otherId);
    }
    void CmdPlaceInFrontOf(uint32_t characterId, uint32_t otherId) override
    {
        Log("CmdPlaceInFrontOf", characterId, otherId);
    }
    void CmdResetPaperdolls() override { Log("CmdResetPaperdolls"); }
    void CmdShowMap() override { Log("CmdShowMap"); }
    void CmdShowCalendar() override { Log("CmdShowCalendar"); }
    void CmdPopup(const char* text) override { Log("CmdPopup", text); }
    void CmdShowAnimation(const char* name) override { Log("CmdShowAnimation", name); }
    void CmdShowCutscene(const char* name) override { Log("CmdShowCutscene", name); }
    // Old and new value are both kept, so a test can check the starting point of a change as well
    // as its result.
    void CmdSetGlobal(uint32_t id, int oldValue, int newValue) override
    {
        Log("CmdSetGlobal", id, oldValue, newValue);
    }
    void CmdTouchOmake(uint32_t id, int oldCounter, int newCounter) override
    {
        Log("CmdTouchOmake", id, oldCounter, newCounter);
    }
    void CmdSetVariable(uint32_t id, int oldValue, int newValue) override
    {
        Log("CmdSetVariable", id, oldValue, newValue);
    }
    void CmdModifyStat(uint32_t characterId, int selector, int oldValue, int newValue) override
    {
        Log("CmdModifyStat", characterId, selector, oldValue, newValue);
    }
    void CmdPrint(const char* text) override { Log("CmdPrint", text); }
    void CmdLoadResource(const char* name) override { Log("CmdLoadResource", name); }
    void CmdFreeResource(const char* name) override { Log("CmdFreeResource", name); }
    void CmdCustom(int a, int b, int c) override { Log("CmdCustom", a, b, c); }
    void CmdGoto(SerdesCharacter* character, int dialogueId) override
    {
        Log("CmdGoto", character, dialogueId);
    }
    void CmdEndGame() override { Log("CmdEndGame"); }
    void CmdEndCycle() override { Log("CmdEndCycle"); }
    // The floats follow the same six-digit rule, so 0.5 stays 0.5 but 1234567 becomes 1.23457e+06.
    // Coordinates that are short in decimal make the simplest expected strings.
    void CmdShowDecal(const char* name, int where, int numTicks, float x, float y) override
    {
        Log("CmdShowDecal", name, where, numTicks, x, y);
    }
    void CmdHideDecal(const char* name, int where, int numTicks) override
    {
        Log("CmdHideDecal", name, where, numTicks);
    }
    void CmdMoveDecal(const char* name, int where, int numTicks, float x, float y) override
    {
        Log("CmdMoveDecal", name, where, numTicks, x, y);
    }
    void CmdPause(int duration, bool flag) override { Log("CmdPause", duration, flag); }

private:
    // Streaming a null char pointer is undefined behaviour, so the word null is written instead. A
    // real string with that text looks the same in the record.
    static void Put(std::ostringstream& out, const char* text) { out << (text ? text : "null"); }
    // Parts are not padded with zeros, so year 1, month 5, day 1 reads 1-5-1.
    static void Put(std::ostringstream& out, const EgDate& date)
    {
        out << date.year << "-" << date.month << "-" << date.day;
    }
    // Reads the id at the time of the call, so the line holds no pointer and stays the same from
    // run to run. A null character reads char:0, just like one whose id is 0. The switch back to
    // decimal is needed because hex stays set on the stream and would also change the numbers that
    // follow.
    static void Put(std::ostringstream& out, SerdesCharacter* character)
    {
        out << "char:" << std::hex << (character ? character->id : 0) << std::dec;
    }
    // Fallback for numbers and flags. For strings, dates and characters the non-template overloads
    // win, as C++ prefers them when the match is equally good. Another pointer type would land
    // here and print its address, which differs between runs, so give it an overload of its own.
    template <class T>
    static void Put(std::ostringstream& out, const T& value)
    {
        out << value;
    }

    // The fold over the comma operator runs the arguments strictly left to right and is empty for
    // a call without any. For the name CmdPause with 30 and true it writes CmdPause( then 30, then
    // a comma and 1, then the closing parenthesis.
    template <class... Args>
    void Log(const char* name, const Args&... args)
    {
        // A fresh stream for each call keeps format settings from carrying over into the next
        // line.
        std::ostringstream out;
        out << name << "(";
        // Holds back the comma before the first argument; the fold clears it once that one is
        // written.
        bool first = true;
        ((out << (first ? "" : ","), Put(out, args), first = false), ...);
        out << ")";
        myCalls->push_back(out.str());
    }

    std::vector<std::string>* myCalls;  // not owned
};
