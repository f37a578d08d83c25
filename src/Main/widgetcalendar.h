// The month calendar the game screen opens over the play screen: a grid of one month's days with
// a sticker on each day whose event is known, month paging, and a detail card for the chosen day.
// In selection mode (opened by the story) the player must pick a future free day, whose date
// scalar goes into an engine variable before the script continues. Owned by the game screen;
// the windows come from its layout (the calendar adds the weekday letters and the day buttons).
#pragma once

#include "Engine/egdate.h"
#include "Main/busyhold.h"
#include "Main/widgetmodal.h"
#include "Main/storyids.h"
#include "Main/widgetpopupframe.h"

#include <CEGUI/Event.h>

#include <cstdint>
#include <string>
#include <vector>

struct SerdesLocation;

constexpr uint32_t RENAI_SELECTED_DATE_VARIABLE = story::kSelectedDate;

class RenaiWidgetCalendar : private RenaiWidgetModal
{
public:
    using RenaiWidgetModal::CloseCallback;

    // root: the game screen's root, its layout loaded.
    explicit RenaiWidgetCalendar(CEGUI::Window* root);
    ~RenaiWidgetCalendar() override;

    void Show(CloseCallback closeCallback, void* data);
    void Hide();
    bool IsVisible() const { return myFrame.IsVisible(); }
    void SetSelection(bool selection) { mySelection = selection; }
    bool IsSelection() const { return mySelection; }
    // A key-down for the calendar: handled as if it reached the frame.
    void Notify(const CEGUI::EventArgs& args);
    void Tick() {}
    void SetThumbnailSource(RenaiWidgetPopupFrame::ThumbnailSource source)
    {
        myFrame.SetThumbnailSource(std::move(source));
    }

    // Read by tests.
    RenaiWidgetPopupFrame& GetFrame() { return myFrame; }
    // The button of day 1..31 shown for the displayed month (school or not), or null.
    CEGUI::Window* GetDayButton(int day) const;
    CEGUI::Window* GetPrev() const { return myPrev; }
    CEGUI::Window* GetNext() const { return myNext; }
    int GetShownYear() const { return myShownYear; }
    int GetShownMonth() const { return myShownMonth; }
    int GetSelectedDay() const { return mySelectedDay; }
    // Day N is past-or-today when N is at most this.
    int GetPastIndex() const;
    // The column (0 Sunday .. 6 Saturday) of day 1 of the shown month.
    int GetWeekdayOffset() const;
    void SetDate(EgDate date);

private:
    enum StickerKind
    {
        STICKER_THUMBNAIL = 1,
        STICKER_OWNER = 2,
        STICKER_ACTIVITY = 3,
        STICKER_SPECIAL = 4,
        STICKER_SNAPSHOT = 5
    };

    void Subscribe(CEGUI::Window* window, const CEGUI::String& event,
                   bool (RenaiWidgetCalendar::*handler)(const CEGUI::EventArgs&));
    void CreateWeekdayLetters();
    void CreateDayButtons();
    void Refresh();
    void SetPopup(int day);
    static void CreateStamp(CEGUI::Window* window, int kind, const std::string& bg);
    bool IsDayButton(const CEGUI::Window* window) const;
    // The day (1..31) of a day button, 0 for another window.
    int DayOf(const CEGUI::Window* button) const;
    bool IsPagingButton(const CEGUI::Window* window) const;
    CEGUI::Window* DayOrNoSchool(int day) const;
    // The grid's focus order: where an arrow moves the keys from a day or paging button (from
    // null: the selected day); Left on Prev and Right on Next page instead.
    CEGUI::Window* MoveFrom(CEGUI::Window* from, unsigned key);
    void Press(CEGUI::Window* window);
    bool HasSelectableDay() const;
    void ShowPopup();
    void HidePopup();
    void TogglePopup();
    void PageNext();
    void PagePrev();

    bool HandleKey(const CEGUI::EventArgs& args);
    bool HandleCalendarClick(const CEGUI::EventArgs& args);
    bool HandleCalendarEnters(const CEGUI::EventArgs& args);
    bool HandleCalendarLeaves(const CEGUI::EventArgs& args);
    bool HandleCalendarNext(const CEGUI::EventArgs& args);
    bool HandleCalendarPrev(const CEGUI::EventArgs& args);
    bool HandleCalendarWheel(const CEGUI::EventArgs& args);

    RenaiWidgetPopupFrame myFrame;
    CEGUI::Window* myCalendarWindow;          // the body, in the layout
    CEGUI::Window* myDays;                    // in the layout
    CEGUI::Window* myMonth;                   // in the layout
    CEGUI::Window* myYear;                    // in the layout
    CEGUI::Window* myPrev;                    // in the layout
    CEGUI::Window* myNext;                    // in the layout
    CEGUI::Window* mySnapshot;                // in the layout
    CEGUI::Window* mySticker;                 // in the layout
    CEGUI::Window* myDate;                    // in the layout
    CEGUI::Window* myEvent;                   // in the layout
    CEGUI::Window* myPlace;                   // in the layout
    CEGUI::Window* myDayButtons[2][31] = {};  // [0] school, [1] no school; children of myDays
    // What the shown month's day n shows besides its button's look, at n - 1. The event's and
    // place's names stay in the button's user strings "event" and "place".
    struct Day
    {
        std::string date;
        std::string background;      // the place's picture
        std::string stickerPicture;  // the sticker's picture, by the sticker's kind
        const SerdesLocation* location = nullptr;
    };
    Day myDayInfo[31];
    int myDayLeftUpwards = 0;  // the day the keys left the grid from upwards; 0: none
    bool mySelection = false;
    int mySelectedDay = 1;
    int myShownYear = 1;
    int myShownMonth = 1;
    RenaiBusyHold mySelectionHold;  // the script waits for the pick
};
