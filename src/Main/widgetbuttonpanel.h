// The game screen's buttons: weekly activities on the left half of the screen, system buttons on
// the right. Each side stands in a grid of columns of five that grows from the screen edge
// towards the centre (index i: column i / 5, row i % 5, ordered by the caller's order key). The
// buttons slide in and out in a staggered cascade, grow while the pointer (or the keyboard
// highlight) is on them and run the eight frames "0".."7" of their imageset, and may carry a
// counter, a progress bar or the activity's "suppress animation" check box.
//
// Keys reach the panel through Notify: the arrows move a highlight across both sides, Return
// clicks it, and the next mouse move hands control back to the pointer.
//
// The side windows are children of the screen's "mainWindow" and go with this object. Every
// slide, growth and fade holds the script until it ends. Main thread only.
#pragma once

#include "Main/busyhold.h"
#include "Main/widgetframe.h"

#include <CEGUI/Event.h>
#include <CEGUI/String.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace CEGUI {
class EventArgs;
class Window;
}  // namespace CEGUI
class RenaiWidgetMover;
struct SerdesActivity;

class RenaiWidgetButtonPanel
{
public:
    typedef void (*ButtonCallback)(void* data);

    // Button size in its side window, at rest and while hovered.
    static constexpr float kButtonWidth = 0.18f;
    static constexpr float kButtonHeight = 0.12f;

    explicit RenaiWidgetButtonPanel(CEGUI::Window* mainWindow);
    virtual ~RenaiWidgetButtonPanel();
    RenaiWidgetButtonPanel(const RenaiWidgetButtonPanel&) = delete;
    RenaiWidgetButtonPanel& operator=(const RenaiWidgetButtonPanel&) = delete;

    // A name that exists on either side only logs a warning. Left-side buttons need their
    // activity; a counter variable of 0 means no counter.
    void AddButton(const std::string& name, ButtonCallback callback, void* data,
                   const std::string& imageset, const std::string& tooltip, unsigned int order,
                   bool rightSide, SerdesActivity* activity, unsigned long counterVariable);
    // Shrinks the button away when cascaded in, else removes it at once; no such name: nothing.
    void RemoveButton(const std::string& name);
    void EnableButton(const std::string& name);
    void DisableButton(const std::string& name);
    void Enable(bool instant);
    void Disable(bool instant);
    bool IsDisabled() const;
    bool IsEnabled() const { return !IsDisabled(); }
    void Show();
    void Hide();
    // Nothing lit or active: the keys start afresh when the panel is next used.
    void ForgetKeys();
    // An event a key press on a button starts takes the keys along. Closed by the keys (the
    // cursor hidden), it hands them back to that button, lit, whatever the pointer did meanwhile.
    void EventBegins();
    void EventEnds();
    bool IsVisible() const { return myShown; }
    // The picture only: Show and Hide's state stays as it is.
    void CascadeIn();
    void CascadeOut();
    bool IsCascadedIn() const { return myCascadedIn; }
    void Activate();
    // A key-down for the panel.
    void Notify(const CEGUI::EventArgs& args);
    void Tick();
    // Every button goes at once, with its animations.
    void Reset();

    // The button window of that name on either side; null when there is none.
    CEGUI::Window* GetButton(const std::string& name) const;
    size_t GetButtonCount(bool rightSide) const;
    // The button at index of a side (sorted by order); null outside the side.
    CEGUI::Window* GetButtonAt(bool rightSide, size_t index) const;
    CEGUI::Window* GetSide(bool rightSide) const { return rightSide ? myRightPanel : myLeftPanel; }
    CEGUI::Window* GetSelected() const { return myWidgetFrame.GetKeyWindow(); }
    CEGUI::Window* GetHovered() const { return myHovered; }
    int GetFrame() const { return myFrame; }

    // Where a keyboard move goes from current (null: nothing chosen yet); null for no move.
    CEGUI::Window* GetUpActiveChild(CEGUI::Window* current) const;
    CEGUI::Window* GetDownActiveChild(CEGUI::Window* current) const;
    CEGUI::Window* GetLeftActiveChild(CEGUI::Window* current) const;
    CEGUI::Window* GetRightActiveChild(CEGUI::Window* current) const;

private:
    struct ButtonData;
    typedef std::vector<ButtonData*> ButtonList;

    ButtonList& List(bool rightSide) { return rightSide ? myRightButtons : myLeftButtons; }
    const ButtonList& List(bool rightSide) const
    {
        return rightSide ? myRightButtons : myLeftButtons;
    }
    ButtonData* Data(const CEGUI::Window* button) const;
    bool IsRight(const CEGUI::Window* button) const;
    int GetButtonIndex(bool rightSide, const CEGUI::Window* button) const;
    void GetFinalPosition(CEGUI::Window* button, int index, float* x, float* y, bool* moved) const;
    bool IsInFinalPosition(CEGUI::Window* button) const;
    void Cascade();
    int AutoArrange();
    void ButtonSnap();
    void SwapFrame();
    void RefreshCounter(ButtonData* data);
    void RefreshProgressBar(ButtonData* data);
    void SetImages(CEGUI::Window* button, const CEGUI::String& image, bool all);
    void FadeSides(float alpha, bool instant);
    // Nothing for a button being removed. Only the growth of an added button holds the script;
    // the pointer's hover growth never does.
    void Grow(ButtonData* data, float width, float height, int ticks, int delay,
              float (*easing)(int, int), CEGUI::Window* activateAtEnd, bool hold);
    void DestroyButton(ButtonData* data);

    bool HandleClick(const CEGUI::EventArgs& args);
    bool HandleEnter(const CEGUI::EventArgs& args);
    bool HandleLeave(const CEGUI::EventArgs& args);
    bool HandleChildEnter(const CEGUI::EventArgs& args);
    bool HandleChildLeave(const CEGUI::EventArgs& args);
    bool HandleCheckboxSelectionChange(const CEGUI::EventArgs& args);
    bool HandleKey(const CEGUI::EventArgs& args);

    static void ClearMoverFromButtonDataMoverCallback(void* buttonData, void* window);
    static void ButtonRemoveDoneCallback(void* buttonData, void*);
    static void ReEnablePanelsCallback(CEGUI::Window*, void* panel);
    // Hands the keys back to an ended event's opener (see EventEnds).
    void HandKeysBack();

    CEGUI::Window* myRightPanel;  // owned
    CEGUI::Window* myLeftPanel;   // owned
    ButtonList myRightButtons;    // owned, sorted by order
    ButtonList myLeftButtons;     // owned, sorted by order
    CEGUI::Window* myHovered = nullptr;
    CEGUI::Window* myKeysPressing = nullptr;  // the button Return is clicking, while it does
    CEGUI::Window* myEventOpener = nullptr;   // the button whose key press began the event
    CEGUI::Window* myKeysBack = nullptr;      // an ended event's opener, once the buttons stand
    int myFrame = 0;
    bool myCascadedIn = false;
    bool myShown = false;
    unsigned int myTickCount = 0;
    bool myWasDisabled = false;
    int myPendingReEnables = 0;
    RenaiBusyHold myCascadeBusy;  // held until the last cascade's re-enabling trigger
    RenaiWidgetFrame myWidgetFrame;
};
