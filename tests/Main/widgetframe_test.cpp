// The widget frame on the Null toolkit: its subscriptions end with it, and the keys drive the hover
// along a declared focus order the way the menus and panels rely on.
#include "Main/widgetframe.h"

#include "Main/widgetmovermanager.h"
#include "Main/widgetmoverwindow.h"
#include "toolkitfixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class WidgetFrameTest : public NullToolkitTest
{
protected:
    void SetUp() override
    {
        NullToolkitTest::SetUp();
        myColumn = Create("DefaultWindow", "column");
        for (const char* name : {"a", "b", "c"})
        {
            CEGUI::Window* item = Create("DefaultWindow", name, myColumn);
            myItems.push_back(item);
            myFrame.Connect(item, CEGUI::Window::EventMouseEntersSurface, &WidgetFrameTest::Entered,
                            this);
            myFrame.Connect(item, CEGUI::Window::EventMouseLeavesSurface, &WidgetFrameTest::Left,
                            this);
        }
        myOutside = Create("DefaultWindow", "outside");
    }

    // A column that wraps: Up and Down step through the items, Return records the press.
    RenaiWidgetFrame::FocusOrder Column(bool tabWalks)
    {
        RenaiWidgetFrame::FocusOrder order;
        order.takesPart = [this](const CEGUI::Window* w) { return w->getParent() == myColumn; };
        order.move = [this](CEGUI::Window* from, unsigned key) -> CEGUI::Window* {
            int index = -1;
            for (size_t i = 0; i < myItems.size(); ++i)
                index = myItems[i] == from ? static_cast<int>(i) : index;
            const int n = static_cast<int>(myItems.size());
            if (key == RENAI_KEY_DOWN || key == RENAI_KEY_TAB)
                return myItems[static_cast<size_t>((index + 1) % n)];
            if (key == RENAI_KEY_UP)
                return myItems[static_cast<size_t>(index <= 0 ? n - 1 : index - 1)];
            return nullptr;
        };
        order.press = [this](CEGUI::Window* w) { myEvents.push_back("press " + Name(w)); };
        order.tabWalks = tabWalks;
        return order;
    }

    static std::string Name(const CEGUI::Window* w) { return w->getName().c_str(); }
    bool Entered(const CEGUI::EventArgs& args)
    {
        myEvents.push_back("enter " +
                           Name(static_cast<const CEGUI::WindowEventArgs&>(args).window));
        return true;
    }
    bool Left(const CEGUI::EventArgs& args)
    {
        myEvents.push_back("leave " +
                           Name(static_cast<const CEGUI::WindowEventArgs&>(args).window));
        return true;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> events;
        events.swap(myEvents);
        return events;
    }

    RenaiWidgetFrame myFrame;
    CEGUI::Window* myColumn = nullptr;
    CEGUI::Window* myOutside = nullptr;
    std::vector<CEGUI::Window*> myItems;
    std::vector<std::string> myEvents;
};

using Events = std::vector<std::string>;

TEST_F(WidgetFrameTest, SubscriptionsEndWithTheFrame)
{
    int heard = 0;
    CEGUI::Window* window = Create("DefaultWindow", "watched");
    {
        RenaiWidgetFrame frame(window);
        frame.Connect(window, CEGUI::Window::EventMouseMove,
                      CEGUI::Event::Subscriber([&heard](const CEGUI::EventArgs&) {
                          ++heard;
                          return true;
                      }));
        fireMouseEvent(window, CEGUI::Window::EventMouseMove);
    }
    fireMouseEvent(window, CEGUI::Window::EventMouseMove);
    EXPECT_EQ(heard, 1);
}

TEST_F(WidgetFrameTest, FindLooksBelowTheFramesWindow)
{
    RenaiWidgetFrame frame(myColumn);
    EXPECT_EQ(frame.Find("b"), myItems[1]);
}

TEST_F(WidgetFrameTest, ArrowsMoveTheHoverReturnPressesAndOtherKeysEndKeyboardMode)
{
    myFrame.SetFocusOrder(Column(false));
    showMouseCursor(true);

    // From outside the order Down takes the first item; the cursor hides.
    myFrame.HandleKey(RENAI_KEY_DOWN, myOutside);
    EXPECT_EQ(Take(), (Events{"enter a"}));
    EXPECT_EQ(myFrame.GetKeyWindow(), myItems[0]);
    EXPECT_FALSE(isMouseCursorVisible());

    myFrame.HandleKey(RENAI_KEY_UP, myItems[0]);  // wraps to the last
    EXPECT_EQ(Take(), (Events{"leave a", "enter c"}));
    myFrame.HandleKey(RENAI_KEY_ENTER, myItems[2]);
    EXPECT_EQ(Take(), (Events{"press c"}));
    // An arrow without a move keeps keyboard mode where it is.
    myFrame.HandleKey(RENAI_KEY_LEFT, myItems[2]);
    EXPECT_EQ(Take(), Events{});
    EXPECT_EQ(myFrame.GetKeyWindow(), myItems[2]);
    // So does Escape, whose release opens the quit box over the keys' place.
    myFrame.HandleKey(RENAI_KEY_ESCAPE, myOutside);
    EXPECT_EQ(Take(), Events{});
    EXPECT_EQ(myFrame.GetKeyWindow(), myItems[2]);

    // While the keys lead, Return presses what they lit, wherever the activation is.
    myFrame.HandleKey(RENAI_KEY_RETURN, myOutside);
    EXPECT_EQ(Take(), (Events{"press c"}));
    // Tab does not walk this order and ends the mode; then Return outside the order presses
    // nothing.
    myFrame.HandleKey(RENAI_KEY_TAB, myItems[2]);
    EXPECT_EQ(Take(), Events{});
    EXPECT_EQ(myFrame.GetKeyWindow(), nullptr);
    myFrame.HandleKey(RENAI_KEY_RETURN, myOutside);
    EXPECT_EQ(Take(), Events{});
}

TEST_F(WidgetFrameTest, TabWalksAnOrderThatAsksForItAndActivatesTheWindow)
{
    myFrame.SetFocusOrder(Column(true));
    myFrame.HandleKey(RENAI_KEY_TAB, myItems[1]);
    EXPECT_EQ(Take(), (Events{"leave b", "enter c"}));
    EXPECT_TRUE(myItems[2]->isActive());
}

TEST_F(WidgetFrameTest, AMouseMoveHandsTheHoverBackOnceAndShowsTheCursor)
{
    myFrame.SetFocusOrder(Column(false));
    myFrame.HandleKey(RENAI_KEY_DOWN, myItems[0]);
    Take();
    myFrame.HandleMouseMove();
    // The key window loses its hover; nothing of the column is under the mouse here.
    EXPECT_EQ(Take(), (Events{"leave b"}));
    EXPECT_EQ(myFrame.GetKeyWindow(), nullptr);
    EXPECT_TRUE(isMouseCursorVisible());
    myFrame.HandleMouseMove();
    EXPECT_EQ(Take(), Events{});

    // Ending keyboard mode on a window outside the order fires nothing.
    myFrame.SetKeyWindow(myOutside);
    myFrame.EndKeyboard();
    EXPECT_EQ(Take(), Events{});
    EXPECT_EQ(myFrame.GetKeyWindow(), nullptr);
}

// The pop-ups' protocol: Return presses whatever has the keys, a move clicks the window it
// reaches, and a mouse move hands the keys back the widget's way.
TEST_F(WidgetFrameTest, OptionsPressAnyWindowClickWhereAMoveArrivesAndHandBackTheWidgetsWay)
{
    RenaiWidgetFrame::FocusOrder order = Column(false);
    order.pressesAny = true;
    order.moveClicks = true;
    order.handBack = [this](CEGUI::Window*) { myEvents.push_back("hand back"); };
    myFrame.SetFocusOrder(std::move(order));
    for (CEGUI::Window* item : myItems)
    {
        myFrame.Connect(
            item, CEGUI::Window::EventMouseButtonUp,
            CEGUI::Event::Subscriber([this](const CEGUI::EventArgs& args) {
                myEvents.push_back("click " +
                                   Name(static_cast<const CEGUI::WindowEventArgs&>(args).window));
                return true;
            }));
    }

    myFrame.HandleKey(RENAI_KEY_RETURN, myOutside);
    EXPECT_EQ(Take(), (Events{"press outside"}));
    myFrame.HandleKey(RENAI_KEY_DOWN, myItems[0]);
    EXPECT_EQ(Take(), (Events{"leave a", "click b"}));
    EXPECT_EQ(myFrame.GetKeyWindow(), myItems[1]);
    EXPECT_FALSE(isMouseCursorVisible());
    myFrame.HandleMouseMove();
    EXPECT_EQ(Take(), (Events{"leave b", "hand back"}));
    EXPECT_TRUE(isMouseCursorVisible());
    // Out of keyboard mode a move hands nothing back.
    myFrame.HandleMouseMove();
    EXPECT_EQ(Take(), Events{});
}

// The button panel's protocol: the keys set the hover look around the leave and the enter, also
// where they are handed back, and ending keyboard mode takes the hover off whatever had the keys,
// in the order or not.
TEST_F(WidgetFrameTest, OptionsSetTheLookAroundAKeyMoveAndEndKeyboardModeOnAnyWindow)
{
    RenaiWidgetFrame::FocusOrder order = Column(false);
    order.look = [this](CEGUI::Window* w, bool hovering) {
        myEvents.push_back((hovering ? "look on " : "look off ") + Name(w));
    };
    order.leavesAny = true;
    myFrame.SetFocusOrder(std::move(order));
    myFrame.Connect(
        myOutside, CEGUI::Window::EventMouseLeavesSurface,
        CEGUI::Event::Subscriber([this](const CEGUI::EventArgs& args) { return Left(args); }));

    myFrame.HandleKey(RENAI_KEY_DOWN, myItems[0]);
    EXPECT_EQ(Take(), (Events{"look off a", "leave a", "enter b", "look on b"}));
    myFrame.HandleMouseMove();
    EXPECT_EQ(Take(), (Events{"look off b", "leave b"}));
    // Keys handed back after the pointer took the look get it again, as a key move gives it.
    RenaiWidgetFrame::HandKeysTo(myItems[1]);
    EXPECT_EQ(Take(), (Events{"enter b", "look on b"}));
    myFrame.HandleMouseMove();
    EXPECT_EQ(Take(), (Events{"look off b", "leave b"}));
    // Return outside the order presses nothing but leaves the keys there.
    myFrame.HandleKey(RENAI_KEY_RETURN, myOutside);
    EXPECT_EQ(Take(), Events{});
    myFrame.EndKeyboard();
    EXPECT_EQ(Take(), (Events{"look off outside", "leave outside"}));
    EXPECT_EQ(myFrame.GetKeyWindow(), nullptr);
}

// Who has the keys. A window hidden, going away (a fade that hides it at its end runs) or under
// another modal window takes none. A key that ends keyboard mode leaves the light where it is
// until the pointer acts, which ends keyboard mode in every frame. Keys handed to a window go to
// the frame it belongs to.
TEST_F(WidgetFrameTest, KeysSkipWindowsGoingAwayAndThePointerTakesOverInEveryFrame)
{
    myFrame.SetFocusOrder(Column(false));
    myItems[1]->hide();
    myFrame.HandleKey(RENAI_KEY_DOWN, myItems[0]);
    EXPECT_EQ(Take(), Events{}) << "hidden";
    myItems[1]->show();
    auto* fade = new RenaiWidgetMoverFader(myItems[1], 0.0f, 10, 0, false);
    fade->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myItems[1], nullptr);
    RenaiWidgetMoverManager::GetSingleton()->Add(fade, myItems[1], true);
    myFrame.HandleKey(RENAI_KEY_DOWN, myItems[0]);
    myFrame.HandleKey(RENAI_KEY_RETURN, myItems[1]);
    EXPECT_EQ(Take(), Events{}) << "fading out";
    RenaiWidgetMoverManager::GetSingleton()->Clear();
    myOutside->setModalState(true);
    myFrame.HandleKey(RENAI_KEY_DOWN, myItems[0]);
    EXPECT_EQ(Take(), Events{}) << "under a modal window";
    myOutside->setModalState(false);

    myFrame.HandleKey(RENAI_KEY_DOWN, myItems[0]);
    myFrame.HandleKey(RENAI_KEY_SPACE, myItems[1]);
    EXPECT_EQ(myFrame.GetKeyWindow(), nullptr);
    EXPECT_EQ(Take(), (Events{"leave a", "enter b"}));
    RenaiWidgetFrame::PointerTakesOver();
    EXPECT_EQ(Take(), (Events{"leave b"}));

    RenaiWidgetFrame::HandKeysTo(myItems[2]);
    EXPECT_EQ(Take(), (Events{"enter c"}));
    EXPECT_EQ(myFrame.GetKeyWindow(), myItems[2]);
    RenaiWidgetFrame::PointerTakesOver();
    EXPECT_EQ(Take(), (Events{"leave c"}));
    EXPECT_EQ(myFrame.GetKeyWindow(), nullptr);
    RenaiWidgetFrame::PointerTakesOver();
    EXPECT_EQ(Take(), Events{});
}

}  // namespace

namespace {

// A column list wraps at both ends; from outside it Down starts at the top and Up goes nowhere.
TEST_F(WidgetFrameTest, AColumnListWrapsAndStartsFromOutsideAtTheTop)
{
    const auto move = RenaiWidgetFrame::ColumnMove(&myItems);
    CEGUI::Window* a = myItems[0];
    CEGUI::Window* b = myItems[1];
    CEGUI::Window* c = myItems[2];
    const struct
    {
        CEGUI::Window* from;
        unsigned key;
        CEGUI::Window* to;
    } cases[] = {
        {nullptr, RENAI_KEY_DOWN, a},   {nullptr, RENAI_KEY_UP, c},
        {a, RENAI_KEY_DOWN, b},         {c, RENAI_KEY_DOWN, a},
        {a, RENAI_KEY_UP, c},           {b, RENAI_KEY_UP, a},
        {myOutside, RENAI_KEY_DOWN, a}, {myOutside, RENAI_KEY_UP, nullptr},
        {b, RENAI_KEY_LEFT, nullptr},
    };
    for (const auto& c0 : cases)
        EXPECT_EQ(move(c0.from, c0.key), c0.to)
            << (c0.from ? Name(c0.from) : "none") << " " << c0.key;
    const std::vector<CEGUI::Window*> empty;
    EXPECT_EQ(RenaiWidgetFrame::ColumnMove(&empty)(nullptr, RENAI_KEY_DOWN), nullptr);
}

}  // namespace
