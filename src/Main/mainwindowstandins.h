// Plain stand-ins for the members of the game screen whose own widgets are not built yet. Each
// holds only what the game screen calls, under the name of the widget that replaces it; the
// replacing widget takes its class out of this file.
// `myTrace` records the calls that leave nothing else to observe.
#pragma once

#include "Engine/egobservers.h"
#include "Main/busyhold.h"
#include "Main/observerregistration.h"
#include "Main/observers.h"

#include <string>
#include <vector>

namespace CEGUI {
class EventArgs;
class Window;
}  // namespace CEGUI
struct SerdesActivity;
struct SerdesListNodeDialogueEntry_t;

// Common part of the window-backed stand-ins: a plain window of their own (owned until a parent
// adopts it; destroyed with this object either way).
class RenaiStandInWidget
{
public:
    RenaiStandInWidget(const char* name, float x, float y, float w, float h);
    virtual ~RenaiStandInWidget();
    RenaiStandInWidget(const RenaiStandInWidget&) = delete;
    RenaiStandInWidget& operator=(const RenaiStandInWidget&) = delete;

    CEGUI::Window* GetWindow() const { return myWindow; }
    virtual void Show();
    virtual void Hide();
    virtual bool IsVisible() const;
    virtual void Tick() {}
    // A key event for this widget: re-fired at its window.
    virtual void Notify(const CEGUI::EventArgs& args);

    std::vector<std::string> myTrace;

protected:
    CEGUI::Window* myWindow;  // owned
};

// Common part of the pop-up stand-ins: a
// window with a close button. The close callback runs once per Show when the window closes. In
// selection mode the script waits until the window is closed, and nothing is picked.
class RenaiStandInPopup : public RenaiStandInWidget
{
public:
    typedef void (*CloseCallback)(void* data);

    RenaiStandInPopup(const char* name, const char* title);
    void Show(CloseCallback callback, void* data);
    void Hide() override;
    void SetSelection(bool selection);

private:
    using RenaiStandInWidget::Show;
    bool HandleClose(const CEGUI::EventArgs& args);

    CloseCallback myCallback = nullptr;
    void* myCallbackData = nullptr;
    bool mySelection = false;
    RenaiBusyHold myBusy;  // a selection the script waits for
};
