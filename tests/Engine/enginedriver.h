// Steps an engine the way the client's bridge and game screen do, one tick at a time: advance
// the date when idle, execute the day's event, execute the step at the cursor, advance when
// the step is done, and answer dialogues with a chooser. It also stands in for the bridge's
// observer glue (scheduling for the player, going to a dialogue).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Engine/egmain.h"
#include "Engine/egobservers.h"

class EngineDriver : public EgObserverEvent, public EgObserverFlowControl
{
public:
    // Picks the index of an offered entry; the default takes the first.
    using Chooser = std::function<size_t(const EgMain::EntryList&)>;

    EngineDriver(EgMain& engine, uint32_t playerId);
    virtual ~EngineDriver();

    // One tick; false once the engine is idle and the date cannot advance any more.
    bool Tick();
    // Ticks until `days` more days have been played and the last one's event is over, or the
    // calendar ends; false when the engine got stuck (no progress within a bound of ticks).
    bool PlayDays(int days);

    void SetChooser(Chooser chooser) { myChooser = std::move(chooser); }

    // What happened, in order: "begin 0x..", "cleanup 0x..", "end 0x..", "choose N",
    // "endcycle", "endgame".
    const std::vector<std::string>& Log() const { return myLog; }
    void ClearLog() { myLog.clear(); }

    void EventBegin(uint32_t eventId) override;
    void EventPreCleanup(uint32_t eventId) override;
    void EventEnd(uint32_t eventId) override;
    void CmdScheduleEvent(uint32_t eventId, EgDate date) override;
    void CmdUnscheduleEvent(uint32_t) override {}
    void CmdSwitchEvent(SerdesCharacter*, uint32_t) override {}
    void CmdReviveEvent(uint32_t) override {}
    void CmdCancelEvent(uint32_t) override {}
    void CmdGoto(SerdesCharacter* character, int dialogueId) override;
    void CmdEndGame() override;
    void CmdEndCycle() override;

private:
    void Record(const char* what, uint32_t id);

    EgMain& myEngine;
    uint32_t myPlayerId;
    bool myCmdBlockPending = false;
    Chooser myChooser;
    std::vector<std::string> myLog;
};
