// Base of the character-creation panels. Each panel is one layout that slides into the main
// window, waits for the player and slides out again. The story drives every step through custom
// command 9 (target: the panel's id, then an operation) and reads what the player did from the
// pressed variables. While a panel waits it holds one busy count, so the script stops there.
//
// Keyboard navigation follows the Tab order each layout declares in window IDs: the root window's
// ID is the number n of positions, its direct children 0 to n-1 take part in Tab order, other
// children carry any other ID; a root ID of 0 switches the keys off. The panel writes no IDs.
// A panel whose controls lie deeper (a stat's buttons, the quirk chart) adds them as a grid of
// stops, one more position of the Tab order after the children.
#pragma once

#include "Engine/egobservers.h"
#include "Main/busyhold.h"
#include "Main/observerregistration.h"
#include "Main/widgetframe.h"

#include <CEGUI/Event.h>
#include <CEGUI/String.h>
#include <CEGUI/Window.h>

#include <cstdint>
#include <vector>

namespace CEGUI {
class EventArgs;
class Window;
}  // namespace CEGUI
struct SerdesVariable;

class RenaiWidgetModalPanel : public EgObserverCustom
{
public:
    static const int theSlideTicks = 30;

    RenaiWidgetModalPanel(const CEGUI::String& layoutFile, int panelId);
    // Destroys the layout's windows: their subscriptions point here.
    virtual ~RenaiWidgetModalPanel();
    RenaiWidgetModalPanel(const RenaiWidgetModalPanel&) = delete;
    RenaiWidgetModalPanel& operator=(const RenaiWidgetModalPanel&) = delete;

    void CmdCustom(int code, int target, int op) override;

    void SlideInFromLeft();
    void SlideInFromRight();
    void SlideOutToLeft();
    void SlideOutToRight();

    virtual void OnShow() {}
    virtual void OnHide() {}
    // Takes input: holds the script (once) and clears the pressed variables.
    virtual void Enable();
    // Stops taking input; the script stays held if it was.
    virtual void Disable();
    // Every derived Init and Commit calls these first.
    virtual void Init();
    virtual void Commit();
    virtual bool HandleEditCaptureLost(const CEGUI::EventArgs& args);
    virtual bool HandleBack(const CEGUI::EventArgs& args);
    virtual bool HandleNext(const CEGUI::EventArgs& args);
    virtual bool HandleDone(const CEGUI::EventArgs& args);
    virtual int GetPointsRemaining();
    virtual void SetPointsRemaining(int points);

    void WaitInput();
    void GotInput();
    void Reset() { GotInput(); }
    void SetReadOnly(bool readOnly) { myReadOnly = readOnly; }
    bool IsReadOnly() const { return myReadOnly; }
    bool IsWaitingForInput() const { return myWaiting.IsHeld(); }
    CEGUI::Window* GetWindow() const { return myWindow; }
    int GetPanelId() const { return myPanelId; }
    CEGUI::Window* GetHoveredChild() const { return myFrame.GetKeyWindow(); }

    void SetButtons(bool back, bool next, bool choose, bool done);
    void SetupNavButtonsViaHdc();

    // A key event the main window received while this panel is shown: handled as if the panel
    // had the keyboard.
    void Notify(const CEGUI::EventArgs& args);

    bool HandleKey(const CEGUI::EventArgs& args);
    bool HandleEnter(const CEGUI::EventArgs& args);
    bool HandleLeave(const CEGUI::EventArgs& args);
    // The next or previous child in Tab order that is shown and enabled, wrapping; none when a
    // position has no child.
    CEGUI::Window* GetNextActiveChild(CEGUI::Window* current, int step) const;
    CEGUI::Window* GetPrevActiveChild(CEGUI::Window* current, int step) const;

protected:
    // The windows deeper in the layout that the keys reach as well, in rows: together one stop of
    // the Tab order, after the children with IDs. Within it Left and Right walk the stops in
    // reading order and Up and Down go a row up or down; past its first or last stop, and by
    // Tab, the keys go on through the panel's order. Hidden or disabled stops are passed over; a
    // slider takes Left and Right itself. A stop that is no push button is lit by a tint.
    void SetKeyGrid(std::vector<std::vector<CEGUI::Window*>> rows);
    bool IsGridStop(const CEGUI::Window* window) const;
    // The window at path below the root; fatal, naming the path, when the layout lacks it.
    CEGUI::Window* Child(const char* path) const;
    // The mute key is dead while one of the panel's edit boxes has the keyboard. Raised and
    // lowered once per panel, however the activation events pair up.
    void BlockToggleMute(bool block);
    // Subscribes a handler of this panel; every such subscription ends before the panel's windows
    // are destroyed, so no event of their destruction reaches a panel half torn down.
    template <typename T>
    void Subscribe(CEGUI::Window* window, const CEGUI::String& event,
                   bool (T::*handler)(const CEGUI::EventArgs&));
    // The engine variable by id; fatal, naming it, when the story lacks it.
    static SerdesVariable* Variable(uint32_t id, const char* name);

private:
    void SlideIn(float x, float centre);
    void SlideOut(float x);
    bool Pressed(const CEGUI::EventArgs& args, uint32_t variable);
    void StopInput();
    CEGUI::Window* DirectChildById(unsigned id) const;
    bool IsDirectChild(const CEGUI::Window* window) const;
    static bool TakesTab(const CEGUI::Window* child);
    CEGUI::Window* MoveKeys(CEGUI::Window* from, unsigned key) const;
    // The next or previous stop of the order of children and grid; from none, the first child
    // forward and the grid back.
    CEGUI::Window* StepOrder(CEGUI::Window* from, bool forward) const;
    // The grid's first or last stop that takes keys.
    CEGUI::Window* GridEnd(bool forward) const;
    CEGUI::Window* MoveInGrid(CEGUI::Window* from, unsigned key) const;
    void LightGridStop(CEGUI::Window* stop, bool on);
    bool StepSlider(CEGUI::Window* current, unsigned key);

    CEGUI::Window* myWindow = nullptr;  // owned; destroyed in the destructor
    int myPanelId;
    bool myReadOnly = false;
    bool myMuteBlocked = false;
    RenaiWidgetFrame myFrame;  // ends every subscription before the windows are destroyed
    RenaiBusyHold myWaiting;   // held while waiting for the player
    RenaiObserverRegistration<EgObserverCustom> myCustomObserver;
    std::vector<std::vector<CEGUI::Window*>> myKeyGrid;  // windows of the layout
    CEGUI::Window* myKeyHighlight = nullptr;             // made with the grid; a child of myWindow
    bool myBackTab = false;                              // the key being handled is Shift-Tab
};

template <typename T>
void RenaiWidgetModalPanel::Subscribe(CEGUI::Window* window, const CEGUI::String& event,
                                      bool (T::*handler)(const CEGUI::EventArgs&))
{
    myFrame.Connect(window, event, CEGUI::Event::Subscriber(handler, static_cast<T*>(this)));
}
