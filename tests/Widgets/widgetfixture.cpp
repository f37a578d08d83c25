/*
 * Runs one headless game for the whole test process and wraps each test in a root window of its
 * own. The global environment starts the game before the first suite and records the pointer
 * position that each SetUp then restores. SetUp builds the root and TearDown destroys it, and both
 * check that the engine's busy count is back to zero. In between, the helpers inject input, tick
 * movers and read engine state through the singletons.
 */
#include "widgetfixture.h"

#include "headlessgame.h"

#include "../freshclicks.h"

#include "Main/engine.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"

#include <CEGUI/CEGUI.h>

#include <fstream>
#include <sstream>

namespace {
CEGUI::Window* theRoot = nullptr;
CEGUI::Vector2f theStartPointer;  // where the started game has the pointer

CEGUI::GUIContext& Context()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

// Singletons live once per process: one start for every suite.
class HeadlessEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(StartHeadlessGame());
        theStartPointer = Context().getMouseCursor().getPosition();
    }
    void TearDown() override { StopHeadlessGame(); }
};
::testing::Environment* const theEnvironment =
    ::testing::AddGlobalTestEnvironment(new HeadlessEnvironment);
}  // namespace

std::string ToStd(const CEGUI::String& text)
{
    return std::string(text.c_str());
}

void WidgetTest::SetUp()
{
    // Every test starts from the same pointer and with no click to follow: what the last one
    // left would make a first move no move, or a first click a double click.
    Context().getMouseCursor().setPosition(theStartPointer);
    // Runs before the new root is set, so these presses cannot land on the test's own windows.
    RenaiForgetClicks();
    theRoot = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "root");
    Context().setRootWindow(theRoot);
    // The Null renderer leaves the cursor unconstrained, which loses injected positions.
    const CEGUI::Rectf screen(0, 0, 1024, 768);
    Context().getMouseCursor().setConstraintArea(&screen);
    Context().getMouseCursor().show();
    ASSERT_FALSE(EngineBusy());
}

void WidgetTest::TearDown()
{
    // Movers go first, while the windows under the root still exist.
    RenaiWidgetMoverManager::GetSingleton()->Clear();
    // The context must let go of the root before it is destroyed. destroyWindow only moves windows
    // to the dead pool, and cleanDeadPool then frees them.
    Context().setRootWindow(nullptr);
    CEGUI::WindowManager::getSingleton().destroyWindow(theRoot);
    CEGUI::WindowManager::getSingleton().cleanDeadPool();
    theRoot = nullptr;
    // A derived TearDown has to release its widgets before calling this one, as a load still
    // counted fails here.
    EXPECT_FALSE(EngineBusy()) << "a busy count outlived its widget";
}

CEGUI::Window* WidgetTest::Root()
{
    return theRoot;
}

void WidgetTest::TickMovers(int n)
{
    for (int i = 0; i < n; ++i)
        RenaiWidgetMoverManager::GetSingleton()->Tick();
}

void WidgetTest::Click(CEGUI::Window* window)
{
    // The centre is in screen pixels: left 100 and width 50 give x 125. The press goes to
    // whichever window is topmost there.
    const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
    RenaiWidgetFrame::MovePointer(area.left() + area.getWidth() / 2,
                                  area.top() + area.getHeight() / 2);
    Context().injectMouseButtonDown(CEGUI::LeftButton);
    Context().injectMouseButtonUp(CEGUI::LeftButton);
}

void WidgetTest::PressKey(int scanCode)
{
    Context().injectKeyDown(static_cast<CEGUI::Key::Scan>(scanCode));
    Context().injectKeyUp(static_cast<CEGUI::Key::Scan>(scanCode));
}

CEGUI::Window* WidgetTest::LoadMainWindowLayout()
{
    CEGUI::Window* layout = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(
        "./datafiles/tavoni/layouts/mainWindow.layout");
    // As a child of the root, the layout is destroyed with it in TearDown.
    theRoot->addChild(layout);
    return layout;
}

bool WidgetTest::EngineBusy()
{
    return RenaiEngine::GetSingleton()->IsBusy();
}

int16_t WidgetTest::Variable(uint32_t id)
{
    return RenaiEngine::GetSingleton()->GetVariable(id)->value;
}

void WidgetTest::SetVariable(uint32_t id, int16_t value)
{
    // Nothing in TearDown resets this, so the value carries over into later tests.
    RenaiEngine::GetSingleton()->GetVariable(id)->value = value;
}

std::string WidgetTest::LogText(bool child)
{
    // The file is read anew on each call, and one that cannot be opened gives an empty string.
    std::ifstream in(HeadlessScratchFolder() + (child ? "/child" : "") +
                     "/data/BrenmoorQuennary/log.txt");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WidgetTest::ScratchFolder()
{
    return HeadlessScratchFolder();
}
