// The in-game system menu on the real skin: its items, kiosk mode and saves, the flights out of
// and into the System button, the keyboard and the mouse, and the screens it leaves for (seen by
// a stand-in game screen that records where it is sent).
#include "widgetfixture.h"

#include "../freshclicks.h"

#include "Main/client.h"
#include "Main/config.h"
#include "Main/engine.h"
#include "Main/screen.h"
#include "Main/screenmanager.h"
#include "Main/widgetframe.h"
#include "Main/widgetsettings.h"
#include "Main/widgetsystem.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the game screen: the menu sends it to other screens.
class RecordingScreen : public RenaiScreen
{
public:
    RecordingScreen() : RenaiScreen("layouts/quitbox.layout", "system") {}
    void Show() override {}
    void Hide() override {}
    void FadeIn(bool) override {}
    void NextScreen(const std::string& name, int mode, bool fade, bool fadeIn) override
    {
        myCalls.push_back(name + " " + std::to_string(mode) + (fade ? " fade" : "") +
                          (fadeIn ? " fadein" : ""));
    }
    std::vector<std::string> myCalls;
};

CEGUI::GUIContext& Gui()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

void Closed(void* count)
{
    ++*static_cast<int*>(count);
}

class SystemTest : public WidgetTest
{
protected:
    static void SetUpTestSuite()
    {
        theScreen = new RecordingScreen;
        RenaiScreenManager::GetSingleton()->AddScreen("MainWindow", theScreen);
    }
    static void TearDownTestSuite()
    {
        RenaiScreenManager::GetSingleton()->UnregisterScreen("MainWindow");
        theScreen = nullptr;
    }

    void SetUp() override
    {
        WidgetTest::SetUp();
        theScreen->myCalls.clear();
        myButton = CEGUI::WindowManager::getSingleton().createWindow("tavoni/Button", "System");
        setRelativeArea(myButton, 0.9f, 0.9f, 0.08f, 0.06f);
        Root()->addChild(myButton);
        myButton->subscribeEvent(CEGUI::Window::EventMouseEntersSurface,
                                 CEGUI::Event::Subscriber([this](const CEGUI::EventArgs&) {
                                     ++myButtonEnters;
                                     return true;
                                 }));
        mySettings = std::make_unique<RenaiWidgetSettings>();
        MakeMenu();
    }

    void TearDown() override
    {
        myMenu.reset();
        mySettings.reset();
        RenaiClient::GetSingleton()->VolumeShortcutEnable();
        WidgetTest::TearDown();
    }

    void MakeMenu()
    {
        myMenu.reset();
        myMenu = std::make_unique<RenaiWidgetSystem>();
        myMenu->SetMainWindow(Root());
        myMenu->SetSettingsWindow(mySettings->GetWindow());
        myMenu->SetThumbnailSource([this] { return myButton; });
        // The collapse it starts with.
        TickMovers(5);
    }

    // Opens the menu and lets it fly out; the script waits while it flies.
    void Open()
    {
        myMenu->Show(&Closed, &myClosed);
        TickMovers(1);
        EXPECT_TRUE(EngineBusy());
        TickMovers(30);
        EXPECT_FALSE(EngineBusy());
    }

    void Key(CEGUI::Key::Scan scan)
    {
        CEGUI::KeyEventArgs args(Root());
        args.scancode = scan;
        myMenu->Notify(args);
    }

    CEGUI::Window* Item(const char* name) const { return findWindow(myMenu->GetMenu(), name); }

    static RecordingScreen* theScreen;
    CEGUI::Window* myButton = nullptr;
    int myButtonEnters = 0;
    int myClosed = 0;
    std::unique_ptr<RenaiWidgetSettings> mySettings;
    std::unique_ptr<RenaiWidgetSystem> myMenu;
};
RecordingScreen* SystemTest::theScreen = nullptr;

TEST_F(SystemTest, ItemsAreNumberedInLayoutOrderAndLoadNeedsASave)
{
    const char* order[] = {"resumeButton", "settingsButton", "saveButton", "loadButton",
                           "quitButton"};
    for (unsigned id = 0; id < 5; ++id)
        EXPECT_EQ(Item(order[id])->getID(), id) << order[id];
    EXPECT_FALSE(myMenu->IsVisible());

    Open();
    EXPECT_TRUE(myMenu->IsVisible());
    EXPECT_TRUE(Item("loadButton")->isDisabled());
    EXPECT_FALSE(Item("settingsButton")->isDisabled());
    myMenu->Hide();
    TickMovers(30);
    EXPECT_EQ(myClosed, 1);

    RenaiEngine* engine = RenaiEngine::GetSingleton();
    ASSERT_EQ(engine->SaveSlot(50, "", false), 0);
    Open();
    EXPECT_FALSE(Item("loadButton")->isDisabled());
    myMenu->Hide();
    TickMovers(30);
    ASSERT_EQ(engine->DeleteSlot(50), 0);

    // Kiosk mode takes Settings away for good.
    RenaiConfig::GetSingleton()->SetBool("KioskMode", true);
    MakeMenu();
    RenaiConfig::GetSingleton()->SetBool("KioskMode", false);
    Open();
    EXPECT_TRUE(Item("settingsButton")->isDisabled());
}

TEST_F(SystemTest, TheMenuFliesOutOfTheSystemButtonAndBackIntoIt)
{
    myMenu->Show(&Closed, &myClosed);
    // It starts as a point at the button's centre.
    CEGUI::Window* window = myMenu->GetWindow();
    EXPECT_FLOAT_EQ(getRelativeWidth(window), 0.0f);
    EXPECT_NEAR(getRelativeXPosition(window), 0.94f, 1e-3f);
    EXPECT_NEAR(getRelativeYPosition(window), 0.93f, 1e-3f);
    TickMovers(30);
    EXPECT_NEAR(getRelativeXPosition(window), 0.7f, 1e-3f);
    EXPECT_NEAR(getRelativeYPosition(window), 0.3f, 1e-3f);
    EXPECT_NEAR(getRelativeWidth(window), 0.24f, 1e-3f);
    EXPECT_TRUE(myMenu->GetMenu()->isActive());

    myMenu->Hide();
    EXPECT_EQ(myClosed, 1);
    myMenu->Hide();
    EXPECT_EQ(myClosed, 1) << "closing twice runs the callback once";
    EXPECT_TRUE(EngineBusy());
    TickMovers(30);
    EXPECT_FALSE(myMenu->IsVisible());
    EXPECT_NEAR(getRelativeXPosition(window), 0.94f, 1e-3f);
    EXPECT_FALSE(EngineBusy());
}

TEST_F(SystemTest, ArrowsWrapAndReturnOnResumeHandsTheFocusBackToTheSystemButton)
{
    Open();
    Key(CEGUI::Key::ArrowDown);
    EXPECT_TRUE(Item("resumeButton")->isActive());
    EXPECT_FALSE(Gui().getMouseCursor().isVisible());
    Key(CEGUI::Key::ArrowUp);
    EXPECT_TRUE(Item("quitButton")->isActive());
    EXPECT_FALSE(Item("resumeButton")->isActive());
    Key(CEGUI::Key::ArrowDown);
    EXPECT_TRUE(Item("resumeButton")->isActive());

    Key(CEGUI::Key::Return);
    EXPECT_EQ(myClosed, 1);
    EXPECT_EQ(myButtonEnters, 1);
    TickMovers(30);
    EXPECT_FALSE(myMenu->IsVisible());
    EXPECT_TRUE(myButton->isActive());
    EXPECT_TRUE(theScreen->myCalls.empty());
}

TEST_F(SystemTest, ReturnOnAnItemRunsItAndNeverADisabledOne)
{
    const struct
    {
        int downs;
        const char* call;
    } cases[] = {{3, "File 2 fade fadein"}, {5, "MainMenu 0 fade fadein"}};
    for (const auto& c : cases)
    {
        theScreen->myCalls.clear();
        Open();
        for (int i = 0; i < c.downs; ++i)
            Key(CEGUI::Key::ArrowDown);
        Key(CEGUI::Key::NumpadEnter);
        EXPECT_EQ(theScreen->myCalls, std::vector<std::string>{c.call});
        TickMovers(30);
        EXPECT_FALSE(myMenu->IsVisible()) << c.call;
        EXPECT_EQ(myButtonEnters, 0) << "only Resume hands the focus back";
    }

    // Load without a save: Return does nothing.
    theScreen->myCalls.clear();
    Open();
    for (int i = 0; i < 4; ++i)
        Key(CEGUI::Key::ArrowDown);
    ASSERT_TRUE(Item("loadButton")->isActive());
    Key(CEGUI::Key::Return);
    EXPECT_TRUE(theScreen->myCalls.empty());
    EXPECT_TRUE(myMenu->IsVisible());
}

TEST_F(SystemTest, AMouseMoveAfterTheKeysShowsTheCursorAndMovesTheHover)
{
    Open();
    Key(CEGUI::Key::ArrowDown);
    ASSERT_FALSE(Gui().getMouseCursor().isVisible());
    const CEGUI::Rectf save = Item("saveButton")->getUnclippedOuterRect().get();
    RenaiWidgetFrame::MovePointer(save.left() + save.getWidth() / 2,
                                  save.top() + save.getHeight() / 2);
    EXPECT_TRUE(Gui().getMouseCursor().isVisible());
    EXPECT_TRUE(Item("saveButton")->isActive());
    EXPECT_FALSE(Item("resumeButton")->isActive());
}

// Settings opened by the keys, Up, Up in the panel, then Escape: the panel hands the keys back to
// Settings, alone lit, and Down goes on to Save, whatever the pointer did meanwhile; each case
// opens the panel twice.
TEST_F(SystemTest, TheSettingsPanelHandsTheKeysBackToSettingsWhateverThePointerDid)
{
    const auto centre = [](const CEGUI::Window* window) {
        return window->getUnclippedOuterRect().get().getPosition() +
               CEGUI::Vector2f(window->getPixelSize().d_width / 2,
                               window->getPixelSize().d_height / 2);
    };
    CEGUI::Window* panel = mySettings->GetWindow();
    const struct
    {
        const char* what;
        std::function<void()> pointer;
    } cases[] = {
        {"no pointer", [] {}},
        {"the pointer onto the panel's Save, then Left",
         [&] {
             const CEGUI::Vector2f at = centre(findWindow(panel, "settingsave"));
             RenaiWidgetFrame::MovePointer(at.d_x, at.d_y);
             PressKey(CEGUI::Key::ArrowLeft);
         }},
        // The panel takes the activation back from the item the pointer crossed.
        {"the pointer over the menu's Save beside the panel, then a click on the panel",
         [&] {
             const CEGUI::Rectf save = Item("saveButton")->getUnclippedOuterRect().get();
             const float right = panel->getUnclippedOuterRect().get().right();
             ASSERT_LT(right, save.right()) << "the item shows beside the panel";
             RenaiWidgetFrame::MovePointer((right + save.right()) / 2,
                                           save.top() + save.getHeight() / 2);
             ASSERT_TRUE(Item("saveButton")->isActive());
             // Seconds after the last opening's click, not a double click.
             RenaiForgetClicks();
             Click(findWindow(panel, "autoclickmode"));
         }},
    };
    const char* const items[] = {"resumeButton", "settingsButton", "saveButton", "loadButton",
                                 "quitButton"};
    const auto lit = [&] {
        std::string names;
        for (const char* item : items)
            names += isButtonHovering(Item(item)) ? std::string(item) + " " : "";
        return names;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Open();
        Key(CEGUI::Key::ArrowDown);
        Key(CEGUI::Key::ArrowDown);
        for (int opening = 0; opening < 2; ++opening)
        {
            SCOPED_TRACE(opening);
            Key(CEGUI::Key::Return);
            TickMovers(30);
            ASSERT_TRUE(mySettings->IsVisible());
            PressKey(CEGUI::Key::ArrowUp);
            PressKey(CEGUI::Key::ArrowUp);
            c.pointer();
            PressKey(CEGUI::Key::Escape);
            TickMovers(30);
            EXPECT_FALSE(mySettings->IsVisible());
            EXPECT_EQ(lit(), "settingsButton ");
            EXPECT_TRUE(Item("settingsButton")->isActive());
            Key(CEGUI::Key::ArrowDown);
            EXPECT_EQ(lit(), "saveButton ");
            Key(CEGUI::Key::ArrowUp);
        }
        myMenu->Hide();
        TickMovers(30);
    }
}

// Closed by the keys, Return on Resume or Space while they lead, the menu hands them to the System
// button in its panel's frame, lit again, also after the pointer moved over the menu (which took
// the button's light); a Space after the pointer's own move, the cursor showing, hands nothing.
TEST_F(SystemTest, ClosedByTheKeysTheMenuLightsTheSystemButtonAgainWhateverThePointerDid)
{
    // The button's frame, as the game screen's panel: the keys light it with a look of their own.
    RenaiWidgetFrame panel;
    CEGUI::Window* lit = nullptr;
    RenaiWidgetFrame::FocusOrder order;
    order.takesPart = [this](const CEGUI::Window* w) { return w == myButton; };
    order.look = [&lit](CEGUI::Window* w, bool on) { lit = on ? w : nullptr; };
    panel.SetFocusOrder(std::move(order));
    const auto space = [this] {
        Key(CEGUI::Key::Space);
        // The game screen closes its pop-ups on the key's release.
        myMenu->Hide();
    };
    const struct
    {
        const char* what;
        std::function<void()> close;
        bool handsBack;
    } cases[] = {
        {"Up to Resume and Return",
         [this] {
             for (int i = 0; i < 3; ++i)
                 Key(CEGUI::Key::ArrowUp);
             ASSERT_TRUE(isButtonHovering(Item("resumeButton")));
             Key(CEGUI::Key::Return);
         },
         true},
        {"Down and Space",
         [&] {
             Key(CEGUI::Key::ArrowDown);
             space();
         },
         true},
        {"Space", space, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Open();
        Key(CEGUI::Key::ArrowDown);
        const CEGUI::Rectf load = Item("loadButton")->getUnclippedOuterRect().get();
        RenaiWidgetFrame::MovePointer(load.left() + load.getWidth() / 2,
                                      load.top() + load.getHeight() / 2);
        myButtonEnters = 0;
        c.close();
        TickMovers(30);
        EXPECT_FALSE(myMenu->IsVisible());
        EXPECT_EQ(lit, c.handsBack ? myButton : nullptr);
        EXPECT_EQ(panel.GetKeyWindow(), c.handsBack ? myButton : nullptr);
        EXPECT_EQ(myButtonEnters, c.handsBack ? 1 : 0);
        RenaiWidgetFrame::MovePointer(1, 1);
    }
}

// The pointer left over an item, the keys take over, close the menu on Resume and open it again: the
// toolkit's enter at the hidden cursor lights nothing, and Down starts at Resume as on a fresh
// visit; the pointer's own move lights the item under it again.
TEST_F(SystemTest, OpenedAgainByTheKeysTheMenuLightsNothingUnderTheHiddenCursor)
{
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    ASSERT_EQ(engine->SaveSlot(50, "", false), 0);
    const char* const items[] = {"resumeButton", "settingsButton", "saveButton", "loadButton",
                                 "quitButton"};
    const auto lit = [&] {
        std::string names;
        for (const char* item : items)
            names += isButtonHovering(Item(item)) || Item(item)->isActive()
                         ? std::string(item) + " "
                         : "";
        return names;
    };
    Open();
    const CEGUI::Rectf load = Item("loadButton")->getUnclippedOuterRect().get();
    RenaiWidgetFrame::MovePointer(load.left() + load.getWidth() / 2,
                                  load.top() + load.getHeight() / 2);
    ASSERT_EQ(lit(), "loadButton ");
    // The keys take over and close the menu on Resume.
    Key(CEGUI::Key::ArrowDown);
    Key(CEGUI::Key::ArrowDown);
    ASSERT_FALSE(Gui().getMouseCursor().isVisible());
    ASSERT_EQ(lit(), "resumeButton ");
    Key(CEGUI::Key::Return);
    TickMovers(30);
    ASSERT_FALSE(myMenu->IsVisible());

    // The toolkit looks for the window under the cursor as the game's frames ask for it.
    myMenu->Show(&Closed, &myClosed);
    for (int tick = 0; tick < 30; ++tick)
    {
        TickMovers(1);
        windowContainingMouse();
    }
    EXPECT_EQ(lit(), "");
    Key(CEGUI::Key::ArrowDown);
    EXPECT_EQ(lit(), "resumeButton ");

    RenaiWidgetFrame::MovePointer(load.left() + load.getWidth() / 2 + 1,
                                  load.top() + load.getHeight() / 2);
    EXPECT_EQ(lit(), "loadButton ");
    myMenu->Hide();
    TickMovers(30);
    ASSERT_EQ(engine->DeleteSlot(50), 0);
}

TEST_F(SystemTest, SettingsOpensThePanelOverTheOpenMenu)
{
    CEGUI::Window* settings = mySettings->GetWindow();
    settings->setUserData(myButton);
    Open();
    Key(CEGUI::Key::ArrowDown);
    Key(CEGUI::Key::ArrowDown);
    Key(CEGUI::Key::Return);
    EXPECT_FALSE(RenaiClient::GetSingleton()->IsVolumeShortcutEnabled());
    EXPECT_EQ(settings->getParent(), Root());
    EXPECT_EQ(settings->getUserData(), nullptr);
    TickMovers(30);
    EXPECT_TRUE(settings->isEffectiveVisible());
    EXPECT_FLOAT_EQ(settings->getAlpha(), 1.0f);
    EXPECT_TRUE(myMenu->IsVisible());
    EXPECT_EQ(myClosed, 0);

    // Closing it returns to the menu, which never went.
    mySettings->Hide();
    TickMovers(30);
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(myMenu->IsVisible());
    EXPECT_TRUE(RenaiClient::GetSingleton()->IsVolumeShortcutEnabled());
}

}  // namespace
