// What the game screen asks of each widget it holds, as one interface, so that its tick, hide,
// mouse and key routing are loops over one ordered array. RenaiWidgetOf adapts a widget as it is:
// the pop-ups' own Show takes a close callback (none here), and a widget without keys, without a
// visible state or without a Show of its own (the movie player plays instead) answers no or does
// nothing.
#pragma once

namespace CEGUI {
class EventArgs;
}  // namespace CEGUI

class RenaiWidget
{
public:
    virtual ~RenaiWidget() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    virtual void Tick() = 0;
    // A key for the widget; false when it takes no keys now (hidden, or disabled).
    virtual bool HandleKey(const CEGUI::EventArgs& args) = 0;
};

template <class T>
class RenaiWidgetOf final : public RenaiWidget
{
public:
    explicit RenaiWidgetOf(T& widget) : myWidget(widget) {}

    void Show() override
    {
        if constexpr (requires(T & w) { w.Show(); })
            myWidget.Show();
        else if constexpr (requires(T & w) { w.Show(nullptr, nullptr); })
            myWidget.Show(nullptr, nullptr);
    }
    void Hide() override { myWidget.Hide(); }
    bool IsVisible() const override
    {
        if constexpr (requires(const T& w) { w.IsVisible(); })
            return myWidget.IsVisible();
        else
            return false;
    }
    void Tick() override
    {
        if constexpr (requires(T & w) { w.Tick(); })
            myWidget.Tick();
    }
    bool HandleKey(const CEGUI::EventArgs& args) override
    {
        if constexpr (requires(T & w) { w.Notify(args); })
        {
            if (!IsVisible())
                return false;
            if constexpr (requires(const T& w) { w.IsEnabled(); })
            {
                // A disabled panel leaves the keys to the pop-up it opened.
                if (!myWidget.IsEnabled())
                    return false;
            }
            myWidget.Notify(args);
            return true;
        }
        else
        {
            return false;
        }
    }

private:
    T& myWidget;  // not owned: a member of the game screen
};
