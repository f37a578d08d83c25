// The player's state at the top of the game screen: six skill bars with their levels, the
// physical and mental energy bars with a chibi head that tires with them (or wears an ice pack
// while the player is sick), and the date panel, which shows the day after the date it is given.
//
// It decorates the windows below "statboxFrame" of the game screen's layout: "stat" (the six
// skill bars, each with a "label" child), "fatigue" (the two energy bars first) and "date" (the
// texts "month", "weekday", "day" and "year"). After each change of the player's stats
// ShowChanges animates the bars one after another from the values last shown; the energy bars
// run together after the skills.
//
// During a period of activities (SetPeriod) the date panel stands aside and turns a page per day
// (SetDate); outside it follows the engine's date. Main thread only.
#pragma once

#include "Engine/egdate.h"
#include "Engine/egobservers.h"
#include "Main/observerregistration.h"
#include "Main/observers.h"

#include <cstdint>

namespace CEGUI {
class Window;
}

class RenaiWidgetStatBox : public EgObserverCalendar,
                           public EgObserverCustom,
                           public RenaiObserverEngineExtras
{
public:
    // The screen's root window, which holds "statboxFrame".
    explicit RenaiWidgetStatBox(CEGUI::Window* mainWindow);
    virtual ~RenaiWidgetStatBox();
    RenaiWidgetStatBox(const RenaiWidgetStatBox&) = delete;
    RenaiWidgetStatBox& operator=(const RenaiWidgetStatBox&) = delete;

    void Show();
    void Hide();
    bool IsVisible() const { return myVisible; }
    void SlideIn(bool instant);
    void SlideOut(bool instant);
    // The bars to the player's current values: at once, or animated from the values last shown.
    void ShowChanges(bool instant);
    void SetPeriod(bool on) { myPeriod = on; }
    // The page turn to the day after date.
    void SetDate(EgDate date);
    void ShowDate();
    void HideDate();
    void Tick();

    CEGUI::Window* GetFrame() const { return myFrameWindow; }
    CEGUI::Window* GetStatPanel() const { return myStatPanel; }
    CEGUI::Window* GetFatiguePanel() const { return myFatiguePanel; }
    CEGUI::Window* GetDatePanel() const { return myDatePanel; }
    CEGUI::Window* GetDateClone() const { return myDateClone; }
    CEGUI::Window* GetSickness() const { return mySickness; }

    void CmdSetDate(EgDate) override {}
    void DateChanged(EgDate date) override;
    void CmdClearCalendar(EgDate, EgDate) override {}
    void CmdTagCalendar(EgDate, EgDate, short) override {}
    void CmdSetupEventLists() override {}
    void CmdCustom(int code, int op, int) override;
    void GameBegin() override {}
    void GameEnd() override {}
    void GameSessionBegin() override {}
    void GameSessionEnd() override {}
    void PeriodBegin() override;
    void PeriodEnd() override;
    void DateHasAdvanced() override {}
    void HaveEvent() override {}
    void HaveCmdBlock() override {}
    void HaveDialogue() override {}

private:
    void Decorate(CEGUI::Window* bar);
    void BuildHead();
    void BuildDateClone();
    void ShowChangesStat(unsigned id, int from, int to, bool instant);
    void ShowChangesEnergy(unsigned id, int from, int to, bool instant);
    EgDate ShownDay(EgDate date) const;
    void FillDate(EgDate shown);
    void Slide(CEGUI::Window* window, float y, int delay, bool in);
    static void SlideInDone(void* statBox, void*);

    CEGUI::Window* myFrameWindow;   // in the layout
    CEGUI::Window* myStatPanel;     // in the layout
    CEGUI::Window* myDatePanel;     // in the layout
    CEGUI::Window* myFatiguePanel;  // in the layout
    CEGUI::Window* mySickness = nullptr;
    CEGUI::Window* myHead = nullptr;
    CEGUI::Window* myDateClone = nullptr;
    uint32_t myBlinkCount = 0;
    float myStatRestY = 0.0f;
    bool myVisible = false;
    bool myPeriod = false;
    uint32_t myTickCount = 0;
    // The values last shown on the bars 25..30, 13 and 14.
    int32_t myShown[8] = {};
    int32_t myChainDelay = 0;

    RenaiObserverRegistration<EgObserverCalendar> myCalendarObserver;
    RenaiObserverRegistration<EgObserverCustom> myCustomObserver;
    RenaiObserverRegistration<RenaiObserverEngineExtras> myExtrasObserver;
};
