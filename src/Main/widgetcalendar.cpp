/*
 * Drives the calendar window: it lays out one month of day buttons, lets the user page through
 * months, and fills a popup card for the selected day. SetDate is the hub: opening and paging both
 * go through it, and it stores the month shown, has Refresh rebuild the grid, selects a day and
 * fills the card from what Refresh left in myDayInfo, the button's user strings and the sticker's
 * ID. Clicks and key presses meet in the same mouse-button-up handlers, because the keyboard fires
 * that event itself. In selection mode (mySelection) a click on a free future day writes the date
 * to a story variable and closes the calendar; a hold on the script lasts from Show to Hide.
 */
#include "Main/widgetcalendar.h"

#include "Engine/egcalendar.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/skinmanager.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <string>

namespace {

constexpr float kCellWidth = 0.142f;
constexpr float kCellHeight = 0.162f;
// Shared by both sets of day buttons, so selecting one day deselects the day selected before,
// whichever set it belongs to.
constexpr unsigned kDayGroup = 69;
constexpr const char* kUnknown = "???";
constexpr const char* kUnknownBackground = "BACKGROUNDDUMMYUNKNOWN_PNG";
// The weekday letters' names are the tails of this string, without its "/" (not allowed in a
// window name here).
constexpr const char* kLetters = "SMTWRFSCalendar";
constexpr int kLetterCount = 7;

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

RenaiLogger* Log()
{
    return RenaiLogger::GetSingleton();
}

// Months count from 1; any other month gives 0, which callers then see as a month without days.
// The length depends on the month alone, so leap years make no difference.
int DaysIn(int month)
{
    return (month >= 1 && month <= 12) ? EgDate::theDaysOfMonth[month] : 0;
}

// 1 Monday .. 7 Sunday, from the day number: the calendar's first day is a Sunday, and days
// past the calendar's end have no slot to ask.
int Weekday(EgDate date)
{
    const int32_t days = date.GetScalar() - Engine()->GetCalendar()->GetStartDate().GetScalar();
    // The second modulo keeps dates before the calendar's start in range: one day before it, -1 %
    // 7 is -1, plus 7 is 6, a Saturday.
    const int column = ((days % 7) + 7) % 7;  // 0 Sunday
    return column == 0 ? 7 : column;
}

// Weekends are ruled out by the weekday before the calendar is asked, so a date tag matters on
// Monday to Friday only, where tag 1 means no school.
bool IsSchoolDay(EgDate date)
{
    const int weekday = Weekday(date);
    return weekday != 6 && weekday != 7 && Engine()->GetCalendar()->GetDateTag(date) != 1;
}

// The second argument goes into the fatal message, to tell which use of the variable failed.
SerdesVariable* Variable(uint32_t id, const char* what)
{
    SerdesVariable* variable = Engine()->GetVariable(id);
    if (variable == nullptr)
        Log()->Fatal("Story data lacks the variable 0x%08x (%s).", id, what);
    return variable;
}

// The event the calendar shows on a day, or null: hidden by its visibility variable until the
// day has passed.
SerdesEvent* ShownEvent(EgDate date, bool past)
{
    // An event ID of 0 stands for a day without an event.
    const uint32_t id = Engine()->GetCalendar()->GetDateEventId(date);
    SerdesEvent* event = id != 0 ? Engine()->GetEvent(id) : nullptr;
    if (event == nullptr)
        return nullptr;
    const uint32_t visible = event->scalars.visibleVariable;
    // A visibility ID of 0 means the event has no condition. The variable is looked up before the
    // past flag is tested, so a missing one is reported for past days too.
    if (visible != 0 && Variable(visible, "an event's visibility")->value == 0 && !past)
        return nullptr;
    return event;
}

// Tries the image, then the fallback in the same imageset when one is given. The name is checked
// again after the switch, so a name the image manager does not define never reaches the property.
void SetImage(CEGUI::Window* window, const char* property, const std::string& imageset,
              const std::string& image, const char* fallback)
{
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    std::string name = imageset + "/" + image;
    if (!images.isDefined(name) && fallback != nullptr)
        name = imageset + "/" + fallback;
    window->setProperty(property, images.isDefined(name) ? name : "");
}

// Relies on the day button's look creating the sticker as its first child; a look with another
// child in front would break this lookup.
CEGUI::Window* Sticker(const CEGUI::Window* button)
{
    return button->getChildAtIdx(0);
}

}  // namespace

RenaiWidgetCalendar::RenaiWidgetCalendar(CEGUI::Window* root)
    : myFrame(root, "calendarFrame", "calendar", 0.0f, 0.04f)
{
    CEGUI::Window* frame = myFrame.GetFrame();
    // Notify fires this same event on the frame, so keys forwarded from outside and keys the frame
    // receives itself end in HandleKey.
    Subscribe(frame, CEGUI::Window::EventKeyDown, &RenaiWidgetCalendar::HandleKey);
    RenaiWidgetFrame::FocusOrder order;
    // The keys can rest on day buttons and on the two paging buttons; MoveFrom decides the way
    // between them and Press turns Return into a click.
    order.takesPart = [this](const CEGUI::Window* w) {
        return IsDayButton(w) || IsPagingButton(w);
    };
    order.move = [this](CEGUI::Window* from, unsigned key) { return MoveFrom(from, key); };
    order.press = [this](CEGUI::Window* w) { Press(w); };
    order.pressesAny = true;
    myFrame.SetFocusOrder(std::move(order));

    myCalendarWindow = myFrame.GetBody();
    myDays = myFrame.Find("calendar/day");
    myMonth = myFrame.Find("calendar/month");
    myYear = myFrame.Find("calendar/year");
    myMonth->setEnabled(false);
    myYear->setEnabled(false);
    rememberArea(myMonth);
    rememberArea(myYear);

    mySnapshot = myFrame.Find("popup/snapshot");
    mySticker = myFrame.Find("popup/snapshot/sticker");
    myDate = myFrame.Find("popup/date");
    myEvent = myFrame.Find("popup/event");
    myPlace = myFrame.Find("popup/place");
    for (CEGUI::Window* text : {myDate, myEvent, myPlace})
        rememberArea(text);

    Subscribe(myCalendarWindow, CEGUI::Window::EventMouseWheel,
              &RenaiWidgetCalendar::HandleCalendarWheel);
    myNext = myFrame.Find("calendar/next");
    myPrev = myFrame.Find("calendar/prev");
    for (CEGUI::Window* button : {myNext, myPrev})
    {
        Subscribe(button, CEGUI::Window::EventMouseEntersSurface,
                  &RenaiWidgetCalendar::HandleCalendarEnters);
        Subscribe(button, CEGUI::Window::EventMouseLeavesSurface,
                  &RenaiWidgetCalendar::HandleCalendarLeaves);
        Subscribe(button, CEGUI::Window::EventMouseWheel,
                  &RenaiWidgetCalendar::HandleCalendarWheel);
    }
    // The paging buttons listen to button-up rather than to a click event because MoveFrom and
    // Press fire button-up to work them from the keyboard.
    Subscribe(myNext, CEGUI::Window::EventMouseButtonUp, &RenaiWidgetCalendar::HandleCalendarNext);
    Subscribe(myPrev, CEGUI::Window::EventMouseButtonUp, &RenaiWidgetCalendar::HandleCalendarPrev);

    myFrame.ConnectBar([this] { TogglePopup(); }, [this] { Hide(); });
    rememberArea(myFrame.GetDetailButton());
    rememberArea(myFrame.GetCloseButton());

    CreateWeekdayLetters();
    CreateDayButtons();

    // Comes after the letters and day buttons are created, so they are in the frame when its areas
    // are stored, and before the frame is first minimized.
    myFrame.StoreAreas();
    myFrame.Minimize(false, false);
    Log()->Write(RENAI_LOG_INFO, "RenaiWidgetCalendar initialized.");
}

RenaiWidgetCalendar::~RenaiWidgetCalendar()
{
    Log()->Write(RENAI_LOG_INFO, "RenaiWidgetCalendar deinitialized.");
}

// The handler is bound to this object, so the connection must not outlive it.
void RenaiWidgetCalendar::Subscribe(CEGUI::Window* window, const CEGUI::String& event,
                                    bool (RenaiWidgetCalendar::*handler)(const CEGUI::EventArgs&))
{
    myFrame.Connect(window, event, CEGUI::Event::Subscriber(handler, this));
}

// The letters are children of the calendar window, not of the day grid, so their positions are
// converted from grid shares to shares of that window.
void RenaiWidgetCalendar::CreateWeekdayLetters()
{
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    const std::string type = RenaiSkinManager::GetSingleton()->mySkinName + "/StaticText";
    const float width = getRelativeWidth(myDays);
    const std::string colour = CEGUI::PropertyHelper<CEGUI::ColourRect>::toString(
                                   CEGUI::ColourRect(CEGUI::Colour(0.62f, 0.04f, 0.05f, 1.0f)))
                                   .c_str();
    for (int n = 0; n < kLetterCount; ++n)
    {
        // The tails keep the names distinct even though S occurs twice among the letters: the
        // first is the whole string, the seventh is "SCalendar".
        CEGUI::Window* letter = windows.createWindow(type, kLetters + n);
        letter->setText(CEGUI::String(1, kLetters[n]));
        letter->setEnabled(false);
        letter->setFont("Fontin-Bold-16");
        letter->setProperty("TextColours", colour);
        letter->setProperty("HorzFormatting", "CentreAligned");
        letter->setProperty("VertFormatting", "CentreAligned");
        letter->setProperty("FrameEnabled", "false");
        letter->setProperty("BackgroundEnabled", "false");
        // Lines each letter up with its column, taking the grid to be centred in the window. With
        // a grid width of 0.9 the margin is 0.05 and a column is 0.1278 wide, so the second letter
        // starts at 0.1778.
        setRelativeArea(letter, n * kCellWidth * width + (1.0f - width) * 0.5f, 0.157f,
                        kCellWidth * width, 0.06f);
        myCalendarWindow->addChild(letter);
        rememberArea(letter);
    }
}

// Each day number gets two buttons, one per window type, as school days and free days look
// different. Both exist for the object's whole life; Refresh shows the one that fits the month and
// hides its twin.
void RenaiWidgetCalendar::CreateDayButtons()
{
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    const std::string skin = RenaiSkinManager::GetSingleton()->mySkinName;
    const char* const types[2] = {"/CalendarButton", "/CalendarButtonNoSchool"};
    const char* const names[2] = {"day", "daynoschool"};
    for (int kind = 0; kind < 2; ++kind)
    {
        for (int day = 1; day <= 31; ++day)
        {
            CEGUI::Window* button =
                windows.createWindow(skin + types[kind], names[kind] + std::to_string(day));
            setRelativeSize(button, kCellWidth, kCellHeight);
            button->setAlwaysOnTop(true);
            button->setText(std::to_string(day));
            static_cast<CEGUI::RadioButton*>(button)->setGroupID(kDayGroup);
            // A click on the sticker counts as one on its day.
            Sticker(button)->setMousePassThroughEnabled(true);
            Subscribe(button, CEGUI::Window::EventMouseButtonUp,
                      &RenaiWidgetCalendar::HandleCalendarClick);
            Subscribe(button, CEGUI::Window::EventMouseEntersSurface,
                      &RenaiWidgetCalendar::HandleCalendarEnters);
            Subscribe(button, CEGUI::Window::EventMouseLeavesSurface,
                      &RenaiWidgetCalendar::HandleCalendarLeaves);
            // The parent matters beyond layout: IsDayButton recognizes a day button by its being a
            // child of this window.
            myDays->addChild(button);
            myDayButtons[kind][day - 1] = button;
            rememberArea(myDays);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void RenaiWidgetCalendar::Show(CloseCallback closeCallback, void* data)
{
    // Selection mode is read here and in the Refresh that SetDate runs, so mySelection must be set
    // before this call.
    RenaiWidgetModal::Show(closeCallback, data);
    if (mySelection && !HasSelectableDay())
    {
        // Nothing could end the selection: the script goes on without a pick.
        Log()->Write(RENAI_LOG_WARNING, "Calendar: no day can be picked; nothing selected.");
        mySelection = false;
        // The base class's Hide is enough at this point: the frame has not been maximized and the
        // selection hold not taken, so there is nothing else to undo.
        RenaiWidgetModal::Hide();
        return;
    }
    // Opens on tomorrow, the first day that is not past by GetPastIndex. On the last day of a
    // month this shows the following month.
    SetDate(Engine()->GetCurrentDate() + 1);
    myFrame.AdoptBar();
    if (mySelection)
    {
        // Held until Hide releases it, so the script waits while a day is being picked. The bar is
        // hidden along with its popup and close buttons.
        mySelectionHold.Hold();
        myFrame.GetBar()->hide();
    }
    else
    {
        myFrame.GetBar()->show();
    }
    myFrame.Maximize();
    myFrame.ParkPopup();
    Log()->Write(RENAI_LOG_INFO, "Calendar shown.");
}

void RenaiWidgetCalendar::Hide()
{
    // A second call while closed does nothing, so the hold and the base class are not touched
    // twice.
    if (!IsVisible())
        return;
    // Must run before mySelection is cleared, since it depends on the mode. It also comes before
    // the hold is released, so the zoom-out's own hold takes over without a gap in which the
    // script could run on.
    myFrame.Minimize(true, !mySelection);
    // Closed without a pick: nothing is written and the script goes on.
    mySelection = false;
    mySelectionHold.Release();
    RenaiWidgetModal::Hide();
    Log()->Write(RENAI_LOG_INFO, "Calendar hidden.");
}

// Uses the same rule as Refresh: in selection mode a future day can be picked when it shows no
// event. The end date itself is included; when today is that date or later the loop does not run
// and the result is false.
bool RenaiWidgetCalendar::HasSelectableDay() const
{
    EgCalendar* calendar = Engine()->GetCalendar();
    for (EgDate day = Engine()->GetCurrentDate() + 1; day <= calendar->GetEndDate(); ++day)
    {
        if (ShownEvent(day, false) == nullptr)
            return true;
    }
    return false;
}

void RenaiWidgetCalendar::Notify(const CEGUI::EventArgs& args)
{
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    // fireEvent takes its arguments by non-const reference, hence the copy of the caller's const
    // ones.
    CEGUI::KeyEventArgs copy(key);
    myFrame.GetFrame()->fireEvent(CEGUI::Window::EventKeyDown, copy, CEGUI::Window::EventNamespace);
}

// ---------------------------------------------------------------------------------------------
// The month shown

void RenaiWidgetCalendar::SetDate(EgDate date)
{
    int32_t year = 0, month = 0, day = 0;
    SerdesScalarToDate(date.GetScalar(), &year, &month, &day);
    myShownYear = year;
    myShownMonth = month;
    // Keeps the day inside the month before it is used as an index or a button number.
    day = std::min(day, DaysIn(month));

    const char* const years[] = {"1st year", "2nd year", "3rd year", "4th year"};
    myYear->setText(year >= 1 && year <= 4 ? years[year - 1] : "");
    myMonth->setText(EgDate::theMonthNames[month]);
    // The shown year and month must be set before this call, and DayOrNoSchool and SetPopup must
    // come after it: they depend on which twin is visible and on the day data it fills in.
    Refresh();
    static_cast<CEGUI::RadioButton*>(DayOrNoSchool(day))->setSelected(true);
    mySelectedDay = day;
    SetPopup(day);

    EgCalendar* calendar = Engine()->GetCalendar();
    // Paging back needs a day of the calendar before this month's first. If the calendar starts on
    // the 4th, the 1st is not later than that, so its opening month cannot page back. Paging on
    // compares the month's last day with the end date in the same way.
    const EgDate first(year, month, 1);
    // Months outside the calendar's range only page back into it.
    const bool canPrev = first > calendar->GetStartDate();
    const bool canNext = EgDate(year, month, DaysIn(month)) < calendar->GetEndDate();
    myPrev->setEnabled(canPrev);
    myNext->setEnabled(canNext);
}

// Gives the last day number of the shown month that counts as past, today included. If today is 12
// May, May gives 12, June gives 0 and April gives 31, one more than its length, so that n <= past
// holds for the whole month.
int RenaiWidgetCalendar::GetPastIndex() const
{
    int32_t year = 0, month = 0, day = 0;
    SerdesScalarToDate(Engine()->GetCurrentDate().GetScalar(), &year, &month, &day);
    if (myShownYear != year || myShownMonth != month)
        return (myShownYear > year || (myShownYear == year && myShownMonth > month))
                   ? 0
                   : DaysIn(myShownMonth) + 1;
    return day;
}

int RenaiWidgetCalendar::GetWeekdayOffset() const
{
    // The number of empty cells before the 1st, in a grid that starts on Sunday: Sunday's 7
    // becomes 0, Monday's 1 stays 1.
    return Weekday(EgDate(myShownYear, myShownMonth, 1)) % 7;
}

// Rewrites every day of the shown month from the story data, including properties left from the
// month shown before, since the buttons are reused. It leaves the selected day and the card alone;
// SetDate sees to those.
void RenaiWidgetCalendar::Refresh()
{
    const int days = DaysIn(myShownMonth);
    const int past = GetPastIndex();
    const int offset = GetWeekdayOffset();
    for (int n = 1; n <= days; ++n)
    {
        const EgDate date(myShownYear, myShownMonth, n);
        const bool school = IsSchoolDay(date);
        CEGUI::Window* button = myDayButtons[school ? 0 : 1][n - 1];
        myDayButtons[school ? 1 : 0][n - 1]->hide();
        // Cells count from 0, row by row. With the 1st on a Wednesday the offset is 3, so the 15th
        // is cell 17: column 3, row 2.
        const int cell = n - 1 + offset;
        button->setPosition(CEGUI::UVector2(CEGUI::UDim((cell % 7) * kCellWidth, 2),
                                            CEGUI::UDim((cell / 7) * kCellHeight, 2)));
        Day& info = myDayInfo[n - 1];
        info.date = std::string(EgDate::theMonthNames[myShownMonth]) + " " + EgDate::theDayNames[n];

        const bool isPast = n <= past;
        CEGUI::Window* sticker = Sticker(button);
        SerdesEvent* event = ShownEvent(date, isPast);
        if (event != nullptr)
        {
            // A day still to come shows the preview location if the event has one; once the day is
            // past, or without a preview, it shows the real location.
            const uint32_t locationId =
                (isPast || event->scalars.previewLocation == SERDES_INVALID_ID)
                    ? event->scalars.location
                    : event->scalars.previewLocation;
            if (locationId == SERDES_INVALID_ID)
                Log()->Fatal("Story data: the event 0x%08x has no location.", event->id);
            SerdesLocation* location = Engine()->GetLocation(locationId);
            if (location == nullptr)
                Log()->Fatal("Story data lacks the location 0x%08x of the event 0x%08x.",
                             locationId, event->id);
            // A day with a visible event cannot be picked, so selection mode disables it, future
            // or not. Outside that mode it stays clickable for its card.
            button->setEnabled(!mySelection);
            // SetPopup reads these two strings back from the button, so the card shows what was
            // decided here without another look at the event.
            button->setUserString("event", event->name != nullptr ? event->name : "");
            button->setUserString("place", location->name != nullptr ? location->name : "");
            info.background =
                location->background != nullptr ? location->background : kUnknownBackground;
            info.location = location;
            CreateStamp(button, STICKER_THUMBNAIL, info.background);

            // The sticker is chosen in order: an activity event shows its activity's picture,
            // another event with a character shows that character, and the rest keep the special
            // one.
            int kind = STICKER_SPECIAL;
            std::string picture = "special";
            if (event->scalars.type == SERDES_EVENT_TYPE_ACTIVITY)
            {
                if (event->scalars.activity == SERDES_INVALID_ID)
                    Log()->Fatal("Story data: the activity event 0x%08x names no activity.",
                                 event->id);
                SerdesActivity* activity = Engine()->GetActivity(event->scalars.activity);
                kind = STICKER_ACTIVITY;
                picture = (activity != nullptr && activity->name != nullptr) ? activity->name : "";
            }
            else if (event->scalars.character != SERDES_INVALID_ID)
            {
                SerdesCharacter* owner = Engine()->GetCharacter(event->scalars.character);
                kind = STICKER_OWNER;
                picture = (owner != nullptr && owner->firstName != nullptr) ? owner->firstName
                                                                            : "default";
            }
            // The ID carries the kind over to SetPopup, which draws the same sticker on the card;
            // 0 stands for no sticker.
            sticker->setID(kind);
            info.stickerPicture = picture;
            CreateStamp(sticker, kind, picture);
            // A location with a nonzero flag suppresses the sticker, though its ID and picture are
            // still stored. SetPopup repeats the test because it goes by the ID.
            sticker->setVisible(location->flag == 0);
        }
        else
        {
            button->setUserString("event", kUnknown);
            button->setUserString("place", kUnknown);
            info.background = kUnknownBackground;
            info.stickerPicture.clear();
            info.location = nullptr;
            button->setProperty("thumbnail", "");
            sticker->setID(0);
            sticker->setProperty("Image", "");
            sticker->hide();
            // Without an event only past days are disabled, and only in selection mode. This
            // matches the day > GetPastIndex() test in HandleCalendarClick.
            button->setEnabled(!(mySelection && isPast));
        }
        button->show();
    }
    // Both twins of the numbers beyond the month's end are hidden, such as 31 in a 30-day month,
    // as they may still be visible from a longer one.
    for (int n = days + 1; n <= 31; ++n)
    {
        myDayButtons[0][n - 1]->hide();
        myDayButtons[1][n - 1]->hide();
    }
}

// What bg means depends on the kind: a background's name for thumbnail and snapshot, a character's
// first name for an owner, the imageset itself for an activity. The special kind ignores it, and
// an unlisted kind leaves the window as it was.
void RenaiWidgetCalendar::CreateStamp(CEGUI::Window* window, int kind, const std::string& bg)
{
    switch (kind)
    {
    case STICKER_THUMBNAIL:
        SetImage(window, "thumbnail", "bgthumbs", bg, kUnknownBackground);
        break;
    case STICKER_OWNER:
        SetImage(window, "Image", "calendarbg", bg, "default");
        break;
    case STICKER_ACTIVITY:
        SetImage(window, "Image", bg, "0", nullptr);
        break;
    case STICKER_SPECIAL:
        SetImage(window, "Image", "calendarbg", "special", nullptr);
        break;
    case STICKER_SNAPSHOT:
        SetImage(window, "Image", "bgthumbs", bg, kUnknownBackground);
        break;
    default:
        break;
    }
}

// Expects Refresh to have run for the shown month, and a day from 1 to that month's length.
void RenaiWidgetCalendar::SetPopup(int day)
{
    CEGUI::Window* button = DayOrNoSchool(day);
    const Day& info = myDayInfo[day - 1];
    CreateStamp(mySnapshot, STICKER_SNAPSHOT, info.background);
    // The sticker's kind is its ID: what the day's button shows.
    const int kind = static_cast<int>(Sticker(button)->getID());
    if (kind != 0)
    {
        CreateStamp(mySticker, kind, info.stickerPicture);
        mySticker->show();
    }
    else
    {
        mySticker->hide();
    }
    // Overrides the show above for locations that suppress the sticker, as Refresh does on the day
    // button.
    if (info.location != nullptr && info.location->flag != 0)
        mySticker->hide();
    setUserText(myDate, info.date);
    setUserText(myEvent, button->getUserString("event"));
    setUserText(myPlace, button->getUserString("place"));
}

// Depends on Refresh having hidden one twin. Where both are hidden, past the month's end, it
// returns the no-school one; GetDayButton is the variant that checks the range. The day must be 1
// to 31.
CEGUI::Window* RenaiWidgetCalendar::DayOrNoSchool(int day) const
{
    CEGUI::Window* school = myDayButtons[0][day - 1];
    return school->isVisible() ? school : myDayButtons[1][day - 1];
}

// The null for a day outside the month is what stops the arrow keys at the grid's edges in
// MoveFrom.
CEGUI::Window* RenaiWidgetCalendar::GetDayButton(int day) const
{
    if (day < 1 || day > DaysIn(myShownMonth))
        return nullptr;
    return DayOrNoSchool(day);
}

bool RenaiWidgetCalendar::IsDayButton(const CEGUI::Window* window) const
{
    return window != nullptr && window->getParent() == myDays;
}

// Searches both sets, so either twin gives its day number; 0 means the window is not a day button.
int RenaiWidgetCalendar::DayOf(const CEGUI::Window* button) const
{
    for (int day = 1; day <= 31; ++day)
    {
        if (myDayButtons[0][day - 1] == button || myDayButtons[1][day - 1] == button)
            return day;
    }
    return 0;
}

bool RenaiWidgetCalendar::IsPagingButton(const CEGUI::Window* window) const
{
    return window == myPrev || window == myNext;
}

// ---------------------------------------------------------------------------------------------
// Popup

void RenaiWidgetCalendar::ShowPopup()
{
    // While the engine is busy the request is dropped, not queued; HidePopup does the same, so a
    // toggle during an animation has no effect.
    if (Engine()->IsBusy())
        return;
    myFrame.SlidePopup(true, true, true);
}

void RenaiWidgetCalendar::HidePopup()
{
    if (Engine()->IsBusy())
        return;
    myFrame.SlidePopup(false, false, true);
}

void RenaiWidgetCalendar::TogglePopup()
{
    if (myFrame.IsPopupOpen())
        HidePopup();
    else
        ShowPopup();
}

// ---------------------------------------------------------------------------------------------
// Paging

void RenaiWidgetCalendar::PageNext()
{
    const EgDate last(myShownYear, myShownMonth, DaysIn(myShownMonth));
    if (last < Engine()->GetCalendar()->GetEndDate())
    {
        const int year = myShownMonth == 12 ? myShownYear + 1 : myShownYear;
        const int month = myShownMonth == 12 ? 1 : myShownMonth + 1;
        // SetDate stores the clamped day as the selected one, so it does not grow back: from the
        // 31st into a 30-day month gives the 30th, and the month after that opens on the 30th as
        // well.
        SetDate(EgDate(year, month, std::min(mySelectedDay, DaysIn(month))));
    }
    myPrev->setEnabled(true);
}

void RenaiWidgetCalendar::PagePrev()
{
    const EgDate first(myShownYear, myShownMonth, 1);
    // The range is checked here as well as through the button's enabled state, because the mouse
    // wheel calls this directly.
    if (first > Engine()->GetCalendar()->GetStartDate())
    {
        const int year = myShownMonth == 1 ? myShownYear - 1 : myShownYear;
        const int month = myShownMonth == 1 ? 12 : myShownMonth - 1;
        SetDate(EgDate(year, month, std::min(mySelectedDay, DaysIn(month))));
    }
    myNext->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Keyboard

CEGUI::Window* RenaiWidgetCalendar::MoveFrom(CEGUI::Window* from, unsigned key)
{
    // From outside the grid and its paging buttons the keys start at the selected day.
    const int day = IsDayButton(from) ? DayOf(from) : mySelectedDay;
    switch (key)
    {
    case RENAI_KEY_UP:
        if (IsPagingButton(from))
            return nullptr;
        // A week up is the same column one row higher: from the 15th to the 8th. Days 1 to 7 have
        // no row above with a day in it and go on to the paging buttons.
        if (day > 7)
            return GetDayButton(day - 7);
        {
            // Out of the first week onto the paging button on its side; Down comes back here.
            myDayLeftUpwards = day;
            // Sunday to Tuesday, the three left columns, lead to the previous-month button and the
            // others to the next-month button. If that one is disabled the other is taken.
            const int weekday = Weekday(EgDate(myShownYear, myShownMonth, day));
            const bool early = weekday == 1 || weekday == 2 || weekday == 7;
            CEGUI::Window* first = early ? myPrev : myNext;
            CEGUI::Window* second = early ? myNext : myPrev;
            return first->isDisabled() ? second : first;
        }
    case RENAI_KEY_DOWN:
        if (IsPagingButton(from))
        {
            // Returns to the day the keys came up from, then forgets it; 0 means none is
            // remembered and leads to the 1st. Paging in between keeps the number, so leaving from
            // the 3rd and paging on comes back to the 3rd of the new month.
            const int back = myDayLeftUpwards != 0 ? myDayLeftUpwards : 1;
            myDayLeftUpwards = 0;
            return DayOrNoSchool(std::min(back, 31));
        }
        return GetDayButton(day + 7);
    case RENAI_KEY_LEFT:
        // Left on the previous-month button turns the page and returns null, so the highlight
        // stays and the key can be pressed again. On the next-month button it crosses over, unless
        // the other is disabled. Right mirrors this.
        if (from == myPrev)
            fireMouseEvent(myPrev, CEGUI::Window::EventMouseButtonUp);
        else if (from == myNext)
            return myPrev->isDisabled() ? nullptr : myPrev;
        else
            return GetDayButton(day - 1);
        return nullptr;
    case RENAI_KEY_RIGHT:
        if (from == myNext)
            fireMouseEvent(myNext, CEGUI::Window::EventMouseButtonUp);
        else if (from == myPrev)
            return myNext->isDisabled() ? nullptr : myNext;
        else
            return GetDayButton(day + 1);
        return nullptr;
    default:
        return nullptr;
    }
}

void RenaiWidgetCalendar::Press(CEGUI::Window* window)
{
    // In selection mode there is no card to toggle: Return picks the day, the selected one
    // (tomorrow, preselected) too. Otherwise Return on the selected day toggles its card.
    const bool selectedDay = !mySelection && IsDayButton(window) &&
                             static_cast<CEGUI::RadioButton*>(window)->isSelected();
    // The click count tells HandleCalendarClick what to do: 2 takes its double-click path and
    // toggles the card, 1 selects or picks the day. Paging buttons get 1.
    fireMouseEvent(window, CEGUI::Window::EventMouseButtonUp, selectedDay ? 2 : 1);
}

bool RenaiWidgetCalendar::HandleKey(const CEGUI::EventArgs& args)
{
    const unsigned key = static_cast<const CEGUI::KeyEventArgs&>(args).scancode;
    myFrame.HandleKey(key, myFrame.CurrentKeyWindow(windowContainingMouse()));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool RenaiWidgetCalendar::HandleCalendarClick(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    CEGUI::Window* button = mouse.window;
    // Return on a day that cannot be picked reaches here too; a real click never does.
    if (button->isDisabled())
        return true;
    const int day = DayOf(button);
    // The first click of a double click has already selected the day, so the second needs to do no
    // more than toggle the card.
    if (mouse.clickCount == 2)
    {
        TogglePopup();
        return true;
    }
    // Days with an event are disabled in selection mode and have returned above; this test keeps
    // out today and earlier days.
    if (mySelection && day > GetPastIndex())
    {
        // Written before Hide, which gives up the selection's hold: once the script goes on, the
        // picked date must be there.
        Variable(RENAI_SELECTED_DATE_VARIABLE, "the selected date")->value =
            static_cast<int16_t>(SerdesDateToScalar(myShownYear, myShownMonth, day));
        Hide();  // ends the selection; the zoom-out holds the script until the calendar is closed
    }
    // Set explicitly so that Return, which arrives as a fired event, selects the day just as a
    // click does. After a pick it still runs, on the calendar that is closing.
    static_cast<CEGUI::RadioButton*>(button)->setSelected(true);
    mySelectedDay = day;
    SetPopup(day);
    return true;
}

bool RenaiWidgetCalendar::HandleCalendarEnters(const CEGUI::EventArgs& args)
{
    setButtonHover(static_cast<const CEGUI::WindowEventArgs&>(args).window, true);
    return true;
}

bool RenaiWidgetCalendar::HandleCalendarLeaves(const CEGUI::EventArgs& args)
{
    setButtonHover(static_cast<const CEGUI::WindowEventArgs&>(args).window, false);
    return true;
}

bool RenaiWidgetCalendar::HandleCalendarNext(const CEGUI::EventArgs&)
{
    PageNext();
    return true;
}

bool RenaiWidgetCalendar::HandleCalendarPrev(const CEGUI::EventArgs&)
{
    PagePrev();
    return true;
}

bool RenaiWidgetCalendar::HandleCalendarWheel(const CEGUI::EventArgs& args)
{
    const float change = static_cast<const CEGUI::MouseEventArgs&>(args).wheelChange;
    // A positive wheel change moves to the next month, a negative one to the previous, and zero
    // does nothing.
    if (change > 0)
        PageNext();
    else if (change < 0)
        PagePrev();
    // Paging moves, shows and hides buttons under a pointer that has not moved, so CEGUI is told
    // to work out again which window is beneath it; otherwise the next wheel turn or click could
    // go to a stale one.
    CEGUI::System::getSingleton().getDefaultGUIContext().updateWindowContainingMouse();
    return true;
}
