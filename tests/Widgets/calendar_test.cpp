// The calendar on the real skin, layout and sample story: opening on tomorrow's month, the grid,
// what a day shows, selection, paging and the keys.
#include "widgetfixture.h"

#include "storyids.h"

#include "Engine/egcalendar.h"
#include "Main/engine.h"
#include "Main/widgetcalendar.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <memory>

using namespace story;

namespace {

constexpr uint32_t kDateEvent = StoryId("event.date");  // Yui's; hidden until var.datevisible
constexpr uint32_t kDateVisible = StoryId("var.datevisible");
constexpr uint32_t kStudyEvent = StoryId("event.activity.study");
constexpr uint32_t kExamEvent = StoryId("event.exam");  // no owner
constexpr uint32_t kRainEndsEvent = StoryId("event.rainends");
constexpr int kZoom = 22;
constexpr int kSettle = kZoom + 4;  // a mover's steps, its end and its composite's

EgCalendar* Calendar()
{
    return RenaiEngine::GetSingleton()->GetCalendar();
}

class CalendarTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        myLayout = LoadMainWindowLayout();
        myThumb = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "Calendar");
        setRelativeArea(myThumb, 0.8f, 0.1f, 0.1f, 0.1f);
        Root()->addChild(myThumb);
        mySavedDate = Calendar()->GetCurrentDate();
        myCalendar = std::make_unique<RenaiWidgetCalendar>(myLayout);
        myCalendar->SetThumbnailSource([this] { return myThumb; });
    }
    void TearDown() override
    {
        myCalendar.reset();
        for (EgDate day : myAdded)
            Calendar()->AddEventId(day, 0);
        Calendar()->SetCurrentDate(mySavedDate);
        SetVariable(kDateVisible, 0);
        SetVariable(kSelectedDate, 0);
        WidgetTest::TearDown();
    }

    void Today(EgDate date) { Calendar()->SetCurrentDate(date); }
    void Put(EgDate date, uint32_t event)
    {
        ASSERT_EQ(Calendar()->AddEventId(date, event), 0);
        myAdded.push_back(date);
    }
    void Open(bool selection = false)
    {
        myCalendar->SetSelection(selection);
        myCalendar->Show(nullptr, nullptr);
        TickMovers(kSettle);
    }
    void Key(unsigned scanCode) { SendKey(*myCalendar, scanCode); }
    // The window the keyboard is on.
    CEGUI::Window* Current() const { return myCalendar->GetFrame().GetKeyWindow(); }
    // Hovers a window with the mouse, as the keyboard starts from it.
    void HoverWithMouse(CEGUI::Window* window)
    {
        myCalendar->GetFrame().SetKeyWindow(nullptr);
        RenaiWidgetPopupFrame::HoverMove(nullptr, window);
    }
    std::string Text(const char* path) const
    {
        return ToStd(findWindow(myCalendar->GetFrame().GetFrame(), path)->getText());
    }
    static std::string User(const CEGUI::Window* window, const char* key)
    {
        return ToStd(window->getUserString(key));
    }
    static CEGUI::Window* StickerOf(const CEGUI::Window* day) { return day->getChildAtIdx(0); }
    float Column(int day) const
    {
        return myCalendar->GetDayButton(day)->getPosition().d_x.d_scale / 0.142f;
    }

    CEGUI::Window* myLayout = nullptr;
    CEGUI::Window* myThumb = nullptr;
    std::unique_ptr<RenaiWidgetCalendar> myCalendar;
    EgDate mySavedDate;
    std::vector<EgDate> myAdded;
};

TEST_F(CalendarTest, OpensOnTomorrowsMonthAndPagesOnlyWithinTheCalendar)
{
    struct Case
    {
        EgDate today;
        int year, month, day;
        bool prev, next;
    };
    const Case cases[] = {
        {EgDate(1, 5, 10), 1, 5, 11, false, true},  // the first month: no way back
        {EgDate(1, 5, 31), 1, 6, 1, true, true},    {EgDate(1, 12, 31), 2, 1, 1, true, true},
        {EgDate(3, 11, 30), 3, 12, 1, true, false},  // the last month
        {EgDate(3, 12, 31), 4, 1, 1, true, false},   // past the end: "???" days, no fault
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.today.GetScalar());
        Today(c.today);
        Open();
        EXPECT_TRUE(myCalendar->IsVisible());
        EXPECT_EQ(myCalendar->GetShownYear(), c.year);
        EXPECT_EQ(myCalendar->GetShownMonth(), c.month);
        EXPECT_EQ(myCalendar->GetSelectedDay(), c.day);
        EXPECT_TRUE(
            static_cast<CEGUI::RadioButton*>(myCalendar->GetDayButton(c.day))->isSelected());
        EXPECT_EQ(!myCalendar->GetPrev()->isDisabled(), c.prev);
        EXPECT_EQ(!myCalendar->GetNext()->isDisabled(), c.next);
        EXPECT_EQ(Text("calendar/month"), EgDate::theMonthNames[c.month]);
        EXPECT_EQ(User(myCalendar->GetDayButton(5), "event"), "???");
        myCalendar->Hide();
        TickMovers(kSettle);
        EXPECT_FALSE(myCalendar->IsVisible());
    }
    EXPECT_EQ(Text("calendar/year"), "4th year");
}

TEST_F(CalendarTest, ZoomsOutOfTheThumbnailAndBackIntoIt)
{
    Today(EgDate(1, 6, 10));
    CEGUI::Window* body = myCalendar->GetFrame().GetBody();
    myCalendar->Show(nullptr, nullptr);
    TickMovers(1);
    EXPECT_TRUE(myCalendar->IsVisible());
    // The thumbnail's centre, in the frame's fractions (the frame covers the screen).
    EXPECT_NEAR(getRelativeXPosition(body) + getRelativeWidth(body) / 2, 0.85f, 0.05f);
    EXPECT_TRUE(EngineBusy());
    TickMovers(kSettle);
    const RenaiRect& area = myCalendar->GetFrame().GetArea();
    EXPECT_NEAR(getRelativeWidth(body), area.width, 1e-4);
    EXPECT_NEAR(getRelativeXPosition(body), area.x, 1e-4);
    EXPECT_FALSE(EngineBusy());

    myCalendar->Hide();
    TickMovers(kSettle);
    EXPECT_FALSE(myCalendar->IsVisible());
    EXPECT_NEAR(getRelativeWidth(body), 0.0f, 1e-4);
    EXPECT_NEAR(getRelativeXPosition(body), 0.85f, 1e-3);
}

TEST_F(CalendarTest, TheGridStartsOnTheRightColumnAndHidesDaysTheMonthLacks)
{
    struct Case
    {
        int year, month, column;  // column of day 1, Sunday 0
        int days;
    };
    // The calendar starts on Sunday 1 May of year 1.
    const Case cases[] = {{1, 5, 0, 31}, {1, 6, 3, 30}, {2, 2, 3, 28}, {1, 7, 5, 31}};
    Today(EgDate(1, 5, 2));
    Open();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.month);
        myCalendar->SetDate(EgDate(c.year, c.month, 1));
        EXPECT_EQ(myCalendar->GetWeekdayOffset(), c.column);
        EXPECT_NEAR(Column(1), c.column, 1e-3);
        EXPECT_NEAR(Column(8), c.column, 1e-3);  // a week later, one row down
        EXPECT_NEAR(myCalendar->GetDayButton(8)->getPosition().d_y.d_scale, 0.162f, 1e-4);
        for (int day = c.days + 1; day <= 31; ++day)
            EXPECT_EQ(myCalendar->GetDayButton(day), nullptr);
        CEGUI::Window* days = findWindow(myLayout, "calendarFrame/calendar/day");
        int shown = 0;
        for (size_t i = 0; i < days->getChildCount(); ++i)
            shown += days->getChildAtIdx(i)->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, c.days);
    }
    // Saturdays, Sundays and tagged days use the no-school look.
    myCalendar->SetDate(EgDate(1, 5, 1));
    EXPECT_EQ(ToStd(myCalendar->GetDayButton(1)->getName()), "daynoschool1");  // Sunday
    EXPECT_EQ(ToStd(myCalendar->GetDayButton(2)->getName()), "day2");
    ASSERT_EQ(Calendar()->TagCalendar(EgDate(1, 5, 3), EgDate(1, 5, 3), 1), 0);
    myCalendar->SetDate(EgDate(1, 5, 1));
    EXPECT_EQ(ToStd(myCalendar->GetDayButton(3)->getName()), "daynoschool3");
    ASSERT_EQ(Calendar()->TagCalendar(EgDate(1, 5, 3), EgDate(1, 5, 3), 0), 0);
}

TEST_F(CalendarTest, ADayShowsItsEventPlaceAndSticker)
{
    Today(EgDate(1, 6, 10));
    Put(EgDate(1, 6, 5), kDateEvent);   // past: its real place
    Put(EgDate(1, 6, 20), kDateEvent);  // future: the preview place, once visible
    Put(EgDate(1, 6, 21), kStudyEvent);
    Put(EgDate(1, 6, 22), kExamEvent);
    Open();
    struct Case
    {
        int day;
        const char* event;
        const char* place;
        int sticker;
        const char* image;
    };
    const auto check = [this](const Case& c) {
        SCOPED_TRACE(c.day);
        CEGUI::Window* day = myCalendar->GetDayButton(c.day);
        EXPECT_EQ(User(day, "event"), c.event);
        EXPECT_EQ(User(day, "place"), c.place);
        CEGUI::Window* sticker = StickerOf(day);
        EXPECT_EQ(static_cast<int>(sticker->getID()), c.sticker);
        EXPECT_EQ(sticker->isVisible(), c.sticker != 0);
        if (c.sticker != 0)
        {
            EXPECT_EQ(ToStd(sticker->getProperty("Image")), c.image);
        }
    };
    const Case hidden[] = {
        {5, "Library date with Yui", "School", 2, "calendarbg/Yui"},
        {20, "???", "???", 0, ""},
        {21, "Study", "School", 3, "Study/0"},
        {22, "End-of-term exams", "School", 4, "calendarbg/special"},
    };
    for (const Case& c : hidden)
        check(c);
    EXPECT_EQ(ToStd(myCalendar->GetDayButton(5)->getProperty("thumbnail")),
              "bgthumbs/BACKGROUNDSCHOOLGROUNDSGENERIC_PNG");

    SetVariable(kDateVisible, 1);
    myCalendar->SetDate(EgDate(1, 6, 20));
    check({20, "Library date with Yui", "Theatre", 2, "calendarbg/Yui"});
    // The card of the selected day.
    EXPECT_EQ(Text("popup/date"), "June 20th");
    EXPECT_EQ(Text("popup/place"), "Theatre");
    EXPECT_EQ(ToStd(findWindow(myLayout, "calendarFrame/popup/snapshot")->getProperty("Image")),
              "bgthumbs/BACKGROUNDTOWNMOVIETHEATERENTRANCE_PNG");
    EXPECT_TRUE(findWindow(myLayout, "calendarFrame/popup/snapshot/sticker")->isVisible());
}

TEST_F(CalendarTest, SelectionOffersFreeFutureDaysAndWritesThePick)
{
    Today(EgDate(1, 6, 10));
    Put(EgDate(1, 6, 12), kExamEvent);
    Open(true);
    EXPECT_TRUE(EngineBusy());
    EXPECT_FALSE(myCalendar->GetFrame().GetBar()->isVisible());
    struct Case
    {
        int day;
        bool enabled;
    };
    for (const Case& c :
         {Case{9, false}, Case{10, false}, Case{11, true}, Case{12, false}, Case{13, true}})
        EXPECT_EQ(!myCalendar->GetDayButton(c.day)->isDisabled(), c.enabled) << c.day;

    // Return on a disabled day picks nothing.
    HoverWithMouse(myCalendar->GetDayButton(11));
    Key(RENAI_KEY_RIGHT);
    ASSERT_EQ(Current(), myCalendar->GetDayButton(12));
    Key(RENAI_KEY_RETURN);
    EXPECT_EQ(Variable(kSelectedDate), 0);
    EXPECT_TRUE(myCalendar->IsSelection());

    Click(myCalendar->GetDayButton(11));
    EXPECT_EQ(Variable(kSelectedDate), SerdesDateToScalar(1, 6, 11));
    EXPECT_FALSE(myCalendar->IsSelection());
    // The script waits for the zoom-out.
    TickMovers(kZoom - 1);
    EXPECT_TRUE(EngineBusy());
    TickMovers(kSettle);
    EXPECT_FALSE(EngineBusy());
    EXPECT_FALSE(myCalendar->IsVisible());
}

// By the keys alone: tomorrow, preselected, is picked by Return as by a click, whether the keys
// start on it or come back to it.
TEST_F(CalendarTest, SelectionTakesTomorrowByReturn)
{
    for (bool roundTrip : {false, true})
    {
        SCOPED_TRACE(roundTrip ? "Right, Left, Return" : "Return");
        SetVariable(kSelectedDate, 0);
        Today(EgDate(1, 6, 10));
        Open(true);
        HoverWithMouse(myCalendar->GetDayButton(11));
        if (roundTrip)
        {
            Key(RENAI_KEY_RIGHT);
            Key(RENAI_KEY_LEFT);
            ASSERT_EQ(Current(), myCalendar->GetDayButton(11));
        }
        Key(RENAI_KEY_RETURN);
        EXPECT_EQ(Variable(kSelectedDate), SerdesDateToScalar(1, 6, 11));
        EXPECT_FALSE(myCalendar->IsSelection());
        TickMovers(kSettle);
        EXPECT_FALSE(EngineBusy());
        EXPECT_FALSE(myCalendar->IsVisible());
    }
}

TEST_F(CalendarTest, HidingDuringSelectionPicksNothingAndLetsTheScriptGo)
{
    Today(EgDate(1, 6, 10));
    Open(true);
    ASSERT_TRUE(EngineBusy());
    myCalendar->Hide();
    TickMovers(kSettle);
    EXPECT_FALSE(EngineBusy());
    EXPECT_EQ(Variable(kSelectedDate), 0);
    EXPECT_FALSE(myCalendar->IsSelection());

    // On the calendar's last day no day can be picked at all.
    Today(Calendar()->GetEndDate());
    myCalendar->SetSelection(true);
    myCalendar->Show(nullptr, nullptr);
    TickMovers(kSettle);
    EXPECT_FALSE(EngineBusy());
    EXPECT_FALSE(myCalendar->IsVisible());
    EXPECT_NE(LogText().find("no day can be picked"), std::string::npos);
}

TEST_F(CalendarTest, PagingKeepsTheDayWithinTheMonthAndStopsAtTheEnds)
{
    Today(EgDate(1, 5, 30));
    Open();
    EXPECT_EQ(myCalendar->GetSelectedDay(), 31);
    Click(myCalendar->GetNext());
    EXPECT_EQ(myCalendar->GetShownMonth(), 6);
    EXPECT_EQ(myCalendar->GetSelectedDay(), 30);
    Click(myCalendar->GetPrev());
    EXPECT_EQ(myCalendar->GetShownMonth(), 5);
    EXPECT_TRUE(myCalendar->GetPrev()->isDisabled());

    // The wheel pages too.
    CEGUI::GUIContext& gui = CEGUI::System::getSingleton().getDefaultGUIContext();
    gui.injectMouseWheelChange(1);
    EXPECT_EQ(myCalendar->GetShownMonth(), 6);
    gui.injectMouseWheelChange(-1);
    EXPECT_EQ(myCalendar->GetShownMonth(), 5);

    // From the end month, Next changes nothing and leaves only Prev enabled.
    myCalendar->SetDate(EgDate(3, 12, 5));
    fireMouseEvent(myCalendar->GetNext(), CEGUI::Window::EventMouseButtonUp);
    EXPECT_EQ(myCalendar->GetShownMonth(), 12);
    EXPECT_FALSE(myCalendar->GetPrev()->isDisabled());
    EXPECT_TRUE(myCalendar->GetNext()->isDisabled());
}

TEST_F(CalendarTest, UpFromTheFirstWeekLandsOnAPagingButtonByColumnAndDownReturns)
{
    // June of year 1 starts on a Wednesday: days 1-4 are Wednesday to Saturday, 5-7 Sunday to
    // Tuesday of the second week; July starts on a Friday, so its 3rd to 5th are Sunday to Tuesday.
    Today(EgDate(1, 6, 30));
    Open();  // July: Prev and Next enabled
    // The keyboard is used with the mouse away from the calendar.
    RenaiWidgetFrame::MovePointer(5, 5);
    struct Case
    {
        int day;
        bool prevEnabled;
        bool nextEnabled;
        const char* target;
    };
    const Case cases[] = {
        {1, true, true, "next"},   // Friday
        {2, true, true, "next"},   // Saturday
        {3, true, true, "prev"},   // Sunday
        {5, true, true, "prev"},   // Tuesday
        {3, false, true, "next"},  // falls back to the other
        {1, true, false, "prev"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.day);
        myCalendar->SetDate(EgDate(1, 7, 1));
        myCalendar->GetPrev()->setEnabled(c.prevEnabled);
        myCalendar->GetNext()->setEnabled(c.nextEnabled);
        HoverWithMouse(myCalendar->GetDayButton(c.day));
        Key(RENAI_KEY_UP);
        ASSERT_NE(Current(), nullptr);
        EXPECT_EQ(ToStd(Current()->getName()), c.target);
        EXPECT_FALSE(isMouseCursorVisible());
        Key(RENAI_KEY_DOWN);
        EXPECT_EQ(Current(), myCalendar->GetDayButton(c.day));
        RenaiWidgetPopupFrame::HoverMove(Current(), nullptr);
    }
    // Within the grid the arrows step by a day and by a week.
    HoverWithMouse(myCalendar->GetDayButton(10));
    Key(RENAI_KEY_RIGHT);
    EXPECT_EQ(Current(), myCalendar->GetDayButton(11));
    Key(RENAI_KEY_DOWN);
    EXPECT_EQ(Current(), myCalendar->GetDayButton(18));
    Key(RENAI_KEY_LEFT);
    EXPECT_EQ(Current(), myCalendar->GetDayButton(17));
    // Return selects the day; Return again on the selected day opens its card.
    Key(RENAI_KEY_RETURN);
    EXPECT_EQ(myCalendar->GetSelectedDay(), 17);
    EXPECT_FALSE(myCalendar->GetFrame().IsPopupOpen());
    Key(RENAI_KEY_RETURN);
    TickMovers(kSettle);
    EXPECT_TRUE(myCalendar->GetFrame().IsPopupOpen());
    EXPECT_FALSE(EngineBusy());
    // A mouse move over the grid brings the cursor back and ends keyboard mode.
    const CEGUI::Rectf day = myCalendar->GetDayButton(3)->getUnclippedOuterRect().get();
    RenaiWidgetFrame::MovePointer(day.left() + day.getWidth() / 2, day.top() + day.getHeight() / 2);
    EXPECT_TRUE(isMouseCursorVisible());
    EXPECT_EQ(Current(), nullptr);
}

TEST_F(CalendarTest, DetailAndCloseActOnlyWhileOpen)
{
    int closes = 0;
    Today(EgDate(1, 6, 10));
    myCalendar->Show([](void* data) { ++*static_cast<int*>(data); }, &closes);
    TickMovers(kSettle);
    CEGUI::Window* detail = myCalendar->GetFrame().GetDetailButton();
    CEGUI::Window* close = myCalendar->GetFrame().GetCloseButton();
    EXPECT_TRUE(myCalendar->GetFrame().GetBar()->isVisible());
    Click(detail);
    TickMovers(kSettle);
    EXPECT_TRUE(myCalendar->GetFrame().IsPopupOpen());
    Click(detail);
    TickMovers(kSettle);
    EXPECT_FALSE(myCalendar->GetFrame().IsPopupOpen());
    Click(close);
    TickMovers(kSettle);
    EXPECT_FALSE(myCalendar->IsVisible());
    EXPECT_EQ(closes, 1);
    fireMouseEvent(close, CEGUI::Window::EventMouseButtonUp);
    EXPECT_EQ(closes, 1);
}

// The frame lets the mouse through: after the keys, a move over the calendar's background or
// its card, away from any button, still shows the cursor and ends keyboard mode.
TEST_F(CalendarTest, AfterTheKeysAMoveOverTheBackgroundOrTheCardShowsTheCursor)
{
    Today(EgDate(1, 6, 10));
    Open();
    Click(myCalendar->GetFrame().GetDetailButton());
    TickMovers(kSettle);
    ASSERT_TRUE(myCalendar->GetFrame().IsPopupOpen());
    for (const char* path : {"calendar", "popup/date"})
    {
        SCOPED_TRACE(path);
        RenaiWidgetFrame::MovePointer(5, 5);
        Key(RENAI_KEY_RIGHT);
        ASSERT_NE(Current(), nullptr);
        ASSERT_FALSE(isMouseCursorVisible());
        const CEGUI::Rectf area =
            findWindow(myCalendar->GetFrame().GetFrame(), path)->getUnclippedOuterRect().get();
        RenaiWidgetFrame::MovePointer(area.left() + 3, area.top() + 3);
        EXPECT_TRUE(isMouseCursorVisible());
        EXPECT_EQ(Current(), nullptr);
    }
}

// Only the client's pointer event ends keyboard mode: a move the toolkit reports at a window under
// a pointer that did not act (a box that covered it went away) leaves the keys' day lit.
TEST_F(CalendarTest, OnlyThePointersOwnMoveEndsKeyboardMode)
{
    Today(EgDate(1, 6, 10));
    Open();
    RenaiWidgetFrame::MovePointer(5, 5);
    Key(RENAI_KEY_RIGHT);
    CEGUI::Window* lit = Current();
    ASSERT_NE(lit, nullptr);
    for (CEGUI::Window* window : {myCalendar->GetDayButton(3), myCalendar->GetFrame().GetBody(),
                                  myCalendar->GetFrame().GetFrame()})
        fireMouseEvent(window, CEGUI::Window::EventMouseMove);
    EXPECT_EQ(Current(), lit);
    EXPECT_TRUE(isButtonHovering(lit));
    EXPECT_FALSE(isMouseCursorVisible());
    RenaiWidgetFrame::MovePointer(6, 6);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_FALSE(isButtonHovering(lit));
    EXPECT_TRUE(isMouseCursorVisible());
}

}  // namespace
