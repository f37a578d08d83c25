// Root of the main window's pop-up widgets. Whoever opens a pop-up passes a callback that runs
// once when the pop-up closes, so the opener can restore its own state (the main window
// re-enables its button panel). Owns nothing.
#pragma once

class RenaiWidgetModal
{
public:
    using CloseCallback = void (*)(void* data);

    RenaiWidgetModal() = default;
    // Does not run a pending callback: the opener is going away too.
    virtual ~RenaiWidgetModal() = default;

    RenaiWidgetModal(const RenaiWidgetModal&) = delete;
    RenaiWidgetModal& operator=(const RenaiWidgetModal&) = delete;

    // Stores the callback, dropping any pending one unrun. A derived Show calls this first.
    void Show(CloseCallback closeCallback, void* data);
    // Runs the pending callback once, then forgets it (the data pointer stays). A derived Hide
    // calls this after starting its closing animation, and only when it was visible.
    void Hide();

    bool IsClosePending() const { return myCloseCallback != nullptr; }

private:
    CloseCallback myCloseCallback = nullptr;
    void* myCloseData = nullptr;
};
