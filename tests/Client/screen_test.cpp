#include "clientenv.h"
#include "screentestkit.h"

#include "Datafile/datafile.h"
#include "Main/buttonanimationmanager.h"
#include "Main/client.h"
#include "Main/engine.h"
#include "Main/image.h"
#include "Main/screenfader.h"
#include "Main/screenmanager.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoveropengl.h"
#include "Main/widgetmoverwindow.h"
#include "Main/widgetpartialdisk.h"
#include "Platform/platclock.h"
#include "Platform/platevent.h"
#include "Toolkit/framechange.h"

#include <CEGUI/BasicImage.h>
#include <CEGUI/CEGUI.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using ScreenManagerTest = ScreenTest;

TEST_F(ScreenManagerTest, RegisteringANameTwiceKeepsTheFirstScreen)
{
    RenaiScreenManager* manager = RenaiScreenManager::GetSingleton();
    auto* first = new RecordingScreen(nullptr);
    manager->AddScreen("File", first);
    const int warnings = ClientTestLogCount("WARNING: Attempted to register same screen twice.");
    manager->AddScreen("File", new RecordingScreen(nullptr));
    EXPECT_EQ(manager->Get("File"), first);
    EXPECT_EQ(ClientTestLogCount("WARNING: Attempted to register same screen twice."),
              warnings + 1);
}

TEST_F(ScreenManagerTest, NoneIsNeverAScreen)
{
    RenaiScreenManager* manager = RenaiScreenManager::GetSingleton();
    manager->AddScreen("none", new RecordingScreen(&myCalls));
    EXPECT_EQ(manager->Get("none"), nullptr);
    manager->ShowScreen("none", false);
    manager->Tick();
    EXPECT_TRUE(myCalls.empty());
    manager->UnregisterScreen("none");
}

TEST_F(ScreenManagerTest, ShowingAnUnknownNameHidesTheCurrentScreenAndForwardsNothing)
{
    RenaiScreenManager* manager = RenaiScreenManager::GetSingleton();
    auto* a = new RecordingScreen(&myCalls);
    manager->AddScreen("A", a);
    manager->ShowScreen("A", false);
    EXPECT_TRUE(a->GetWindow()->isVisible());
    EXPECT_EQ(CEGUI::System::getSingleton().getDefaultGUIContext().getRootWindow(), a->GetWindow());
    FinishFades();

    manager->ShowScreen("Missing", false);
    EXPECT_FALSE(a->GetWindow()->isVisible());
    EXPECT_EQ(manager->GetCurrentScreen(), "Missing");
    myCalls.clear();
    manager->Tick();
    manager->HandleKeyDown(28);
    EXPECT_TRUE(myCalls.empty());

    // Once the name exists the current screen can change again.
    manager->AddScreen("Missing", new RecordingScreen(nullptr));
    manager->ShowScreen("A", false);
    EXPECT_EQ(manager->GetCurrentScreen(), "A");
    manager->UnregisterScreen("Missing");
    manager->UnregisterScreen("A");
    EXPECT_EQ(manager->GetCurrentScreen(), "none");
}

TEST_F(ScreenManagerTest, NextScreenSwitchesOnTheNextIdleTick)
{
    RenaiScreenManager* manager = RenaiScreenManager::GetSingleton();
    auto* a = new RecordingScreen(nullptr);
    auto* b = new RecordingScreen(nullptr);
    manager->AddScreen("A", a);
    manager->AddScreen("File", b);
    manager->ShowScreen("A", false);
    FinishFades();
    a->SetMode(3);

    // Engine busy (a line still being typed): the switch waits on the black screen.
    RenaiEngine::GetSingleton()->SetBusy(nullptr);
    a->NextScreen("File", 2, false, true);
    manager->Tick();
    EXPECT_EQ(manager->GetCurrentScreen(), "A");
    RenaiEngine::GetSingleton()->UnsetBusy(nullptr);

    manager->Tick();
    EXPECT_EQ(manager->GetCurrentScreen(), "File");
    EXPECT_EQ(b->GetMode(), 2);
    EXPECT_EQ(a->GetMode(), 0) << "the screen that was left has mode 0 again";
    EXPECT_FALSE(a->GetWindow()->isVisible());
    EXPECT_EQ(RenaiScreenFader::GetSingleton()->GetState(), RenaiScreenFader::STATE_FADING_IN);
    EXPECT_EQ(RenaiScreenFader::GetSingleton()->GetLevel(), 0.0f) << "the new screen fades in";
}

TEST_F(ScreenManagerTest, FadedSwitchRunsAfterTheFadeOutAndItsBlackFrame)
{
    RenaiScreenManager* manager = RenaiScreenManager::GetSingleton();
    auto* a = new RecordingScreen(nullptr);
    manager->AddScreen("A", a);
    manager->AddScreen("B", new RecordingScreen(nullptr));
    manager->ShowScreen("A", false);
    FinishFades();

    a->NextScreen("B", 0, true, false);
    RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
    for (int i = 0; i < 42; ++i)
    {
        fader->Tick();
        manager->Tick();
    }
    EXPECT_FALSE(a->IsFadeOutDone()) << "no frame has shown the black picture";
    fader->Draw();
    fader->Tick();
    EXPECT_TRUE(a->IsFadeOutDone());
    manager->Tick();
    EXPECT_EQ(manager->GetCurrentScreen(), "B");
    EXPECT_FALSE(fader->IsFaded()) << "shown without a fade-in: clear at once";
}

TEST_F(ScreenManagerTest, QuitBoxIgnoresRequestsWhileItFades)
{
    RenaiScreenManager* manager = RenaiScreenManager::GetSingleton();
    auto* a = new RecordingScreen(nullptr);
    manager->AddScreen("A", a);
    manager->ShowScreen("A", false);
    FinishFades();
    CEGUI::Window* box = a->GetQuitBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getParent(), a->GetWindow());
    EXPECT_NEAR(box->getPosition().d_x.d_scale, 0.3f, 1e-6f) << "centred";

    RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    a->QuitBoxShow();
    for (int i = 0; i < 12; ++i)
        movers->Tick();
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->getModalState());
    EXPECT_FLOAT_EQ(box->getAlpha(), 1.0f);

    a->QuitBoxHide();
    movers->Tick();
    a->QuitBoxShow();  // while it fades out: nothing
    for (int i = 0; i < 12; ++i)
        movers->Tick();
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->getModalState());
}

TEST_F(ScreenManagerTest, DestroyedScreenIsNotCalledBackByTheFader)
{
    RenaiScreenManager* manager = RenaiScreenManager::GetSingleton();
    manager->AddScreen("A", new RecordingScreen(nullptr));
    manager->ShowScreen("A", false);
    RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
    fader->Tick();
    ASSERT_EQ(fader->GetState(), RenaiScreenFader::STATE_CALLBACK_PENDING);
    manager->UnregisterScreen("A");
    EXPECT_TRUE(fader->IsDone());
    fader->Tick();  // under AddressSanitizer a call into the freed screen would fail here
}

TEST_F(ScreenManagerTest, TiledBackgroundDriftsAndWrapsByOneTile)
{
    const std::filesystem::path skin = std::filesystem::current_path();
    std::filesystem::current_path(DF_FIXTURE_DIR);
    DfSetPassword(DF_TEST_PASSWORD);
    ASSERT_EQ(DfInit(nullptr, 1), 0);
    ASSERT_EQ(DfLoadMain(nullptr, nullptr), 0);
    std::filesystem::current_path(skin);
    {
        RecordingScreen screen(nullptr);
        screen.SetTiledBackground("PIC24_BMP");
        const double tileHeight = 0.2 * 1024.0 / 768.0;
        // The offset stays within one tile and equals the drift modulo the tile (on a circle, so
        // a value a hair below the tile counts as the tile's start).
        auto onCircle = [](double value, double expected, double period) {
            const double d = std::fabs(value - std::fmod(expected, period));
            return value >= 0.0 && value < period && std::min(d, period - d) < 1e-6;
        };
        for (int tick = 1; tick <= 400; ++tick)
        {
            screen.Tick();
            const double drift = tick * 0.0016;
            ASSERT_TRUE(onCircle(screen.GetTileOffsetX(), drift, 0.2))
                << tick << " " << screen.GetTileOffsetX();
            ASSERT_TRUE(onCircle(screen.GetTileOffsetY(), drift, tileHeight))
                << tick << " " << screen.GetTileOffsetY();
        }
        // Opaque tiles are drawn without blending once their picture is known to be opaque (a
        // texture), and blending is on again after them.
        static std::vector<bool> blended;
        blended.clear();
        RenaiSetDrawObserver(
            [](const RenaiDrawCall&) { blended.push_back(glIsEnabled(GL_BLEND)); });
        glEnable(GL_BLEND);
        screen.DrawBackground();
        blended.clear();
        screen.DrawBackground();
        RenaiSetDrawObserver(nullptr);
        EXPECT_FALSE(blended.empty());
        EXPECT_EQ(std::count(blended.begin(), blended.end(), true), 0);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_DEATH(screen.CrossfadeBackground("PIC32_TGA", 0, 10),
                     "failed assertion `!myBackgroundIsTiled'");
    }
    DfUnloadMain();
    DfCleanup();
}

namespace {
int64_t theTickClock = 1000000;
int64_t TickClock()
{
    return theTickClock;
}

// Notes, when the screen manager's tick reaches it, what the other managers have done so far.
class SnapshotScreen : public RecordingScreen
{
public:
    explicit SnapshotScreen(std::function<void()> onTick)
        : RecordingScreen(nullptr), myOnTick(std::move(onTick))
    {}
    void Tick() override
    {
        myOnTick();
        RecordingScreen::Tick();
    }

private:
    std::function<void()> myOnTick;
};

// A push button look and a two-frame imageset that steps every tick, for the button animation.
void DefineAnimatedButton()
{
    if (CEGUI::WidgetLookManager::getSingleton().isWidgetLookAvailable("ticktest/Button"))
        return;
    CEGUI::SchemeManager::getSingleton().createFromString(
        "<GUIScheme version=\"5\" name=\"ticktest\">"
        "<WindowRendererSet filename=\"CEGUICoreWindowRendererSet\"/></GUIScheme>");
    CEGUI::WidgetLookManager::getSingleton().parseLookNFeelSpecificationFromString(R"(
<Falagard version="7">
  <WidgetLook name="ticktest/Button">
    <PropertyDefinition name="NormalImage" initialValue="" redrawOnWrite="true" type="Image"/>
    <PropertyDefinition name="HoverImage" initialValue="" redrawOnWrite="true" type="Image"/>
    <PropertyDefinition name="PushedImage" initialValue="" redrawOnWrite="true" type="Image"/>
    <StateImagery name="Normal"/><StateImagery name="Hover"/><StateImagery name="Pushed"/>
    <StateImagery name="PushedOff"/><StateImagery name="Disabled"/>
  </WidgetLook>
</Falagard>)");
    CEGUI::WindowFactoryManager::getSingleton().addFalagardWindowMapping(
        "ticktest/Button", "CEGUI/PushButton", "ticktest/Button", "Core/Button");
    auto& images = CEGUI::ImageManager::getSingleton();
    images.create("BasicImage", "tickanim/1");
    images.create("BasicImage", "tickanim/2");
    images.create("BasicImage", "tickanim/3");
    static_cast<CEGUI::BasicImage&>(images.create("BasicImage", "tickanim/ticksBetween"))
        .setArea(CEGUI::Rectf(0, 0, 1, 1));
}
}  // namespace

// The client's own per-tick list, not one a test supplies: the button animation runs before the
// screen, the fader and the movers after it.
TEST_F(ScreenManagerTest, ClientTicksTheRealManagersAroundTheScreen)
{
    DefineAnimatedButton();
    RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
    CEGUI::Window* button = nullptr;
    std::vector<std::string> seen;
    auto* screen = new SnapshotScreen([&] {
        seen.push_back("screen: button " + std::string(button->getProperty("NormalImage").c_str()) +
                       ", fader " + std::to_string(fader->GetLevel()));
    });
    RenaiScreenManager* manager = RenaiScreenManager::GetSingleton();
    manager->AddScreen("A", screen);
    manager->ShowScreen("A", false);
    FinishFades();
    button = CEGUI::WindowManager::getSingleton().createWindow("ticktest/Button", "animated");
    screen->GetWindow()->addChild(button);
    RenaiButtonAnimationManager::GetSingleton()->AddButton(static_cast<CEGUI::PushButton*>(button),
                                                           "tickanim", true, false, true);
    auto* mover = new RenaiWidgetMoverFader(screen->GetWindow(), 1.0f, 10, 0, false);
    mover->RegisterTickCallback(
        [](void* log, void*) {
            auto* fader = RenaiScreenFader::GetSingleton();
            static_cast<std::vector<std::string>*>(log)->push_back(
                "mover: fader " + std::to_string(fader->GetLevel()));
        },
        &seen, nullptr);
    RenaiWidgetMoverManager::GetSingleton()->Add(mover, nullptr, true);
    const float speed = fader->mySpeed;
    fader->mySpeed = 0.5f;
    fader->FadeOut(false);

    RenaiClient* client = RenaiClient::GetSingleton();
    PlatSetClock(&TickClock);
    client->SetTickFunctions({});  // the client's own list
    client->SetFrameFunctions([] {}, [] { return false; }, [](float) {});
    client->ResetTicks();
    client->Update();
    seen.clear();
    theTickClock += 20;  // one tick
    client->Update();
    PlatSetClock(nullptr);
    client->SetFrameFunctions(nullptr, nullptr, nullptr);

    EXPECT_EQ(seen, std::vector<std::string>(
                        {"screen: button tickanim/2, fader 1.000000", "mover: fader 0.500000"}));
    RenaiWidgetMoverManager::GetSingleton()->Clear();
    fader->FadeIn(true);
    FinishFades();
    fader->mySpeed = speed;
}

namespace {
// How many frames in a row the client would draw, up to limit, before it leaves one undrawn.
int FramesUntilRest(RenaiClient* client, int limit = 6)
{
    int drawn = 0;
    while (drawn < limit && client->IsFrameDue())
        ++drawn;
    return drawn;
}

// A screen shown with the toolkit's changes watched.
RecordingScreen* ShowWatchedScreen()
{
    RenaiWatchToolkitChanges();
    auto* screen = new RecordingScreen(nullptr);
    RenaiScreenManager* manager = RenaiScreenManager::GetSingleton();
    manager->AddScreen("A", screen);
    manager->ShowScreen("A", false);
    return screen;
}
}  // namespace

// A frame that would repeat the window's picture is left undrawn; each kind of change brings
// frames back, and the first frame after the scene comes to rest is still drawn.
TEST_F(ScreenManagerTest, AStillSceneIsNotDrawnAgainUntilSomethingChanges)
{
    RecordingScreen* screen = ShowWatchedScreen();
    FinishFades();
    RenaiClient* client = RenaiClient::GetSingleton();
    RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    movers->Clear();

    EXPECT_GE(FramesUntilRest(client), 1);
    EXPECT_EQ(FramesUntilRest(client), 0) << "a still scene is drawn again";

    struct Change
    {
        const char* what;
        std::function<void()> make;
        bool whole;  // drawn whole rather than by the areas it marks
    };
    CEGUI::Window* window = screen->GetWindow();
    // The toolkit's request for a redraw ends with the frame drawn. The check refers to this
    // test's variable: the game's own come back however the test ends.
    bool redraw = false;
    client->SetFrameFunctions([] {}, [&redraw] { return std::exchange(redraw, false); },
                              [](float) {});
    const struct GameFrameFunctionsBack
    {
        ~GameFrameFunctionsBack()
        {
            RenaiClient::GetSingleton()->SetFrameFunctions(nullptr, nullptr, nullptr);
        }
    } back;
    const Change changes[] = {
        {"the toolkit asks for a redraw", [&redraw] { redraw = true; }, true},
        {"a window moves",
         // The screen's own window: its parent's area is all of the window.
         [&] { window->setPosition(CEGUI::UVector2(cegui_absdim(3), cegui_absdim(4))); }, true},
        {"a window's text changes", [&] { window->setText("changed"); }, false},
        {"a window hides", [&] { window->hide(); }, false},
        {"a window shows", [&] { window->show(); }, false},
        {"a texture's contents change", [] { RenaiMarkFrameChanged(); }, true},
        {"the cursor moves",
         [] {
             // The Null renderer's own area would hold the cursor at one place.
             CEGUI::MouseCursor& cursor =
                 CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor();
             const CEGUI::Rectf area(0, 0, 1024, 768);
             cursor.setConstraintArea(&area);
             cursor.setPosition(CEGUI::Vector2f(40, 50));
         },
         false},
        {"the cursor hides",
         [] { CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor().hide(); },
         false},
        {"the cursor shows",
         [] { CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor().show(); },
         false},
        {"the window is exposed",
         [client] {
             PlatEvent exposed;
             exposed.kind = PlatEventKind::Exposed;
             client->HandleEvent(exposed);
         },
         true},
    };
    for (const Change& change : changes)
    {
        change.make();
        ASSERT_TRUE(client->IsFrameDue()) << change.what;
        EXPECT_EQ(client->GetFrameDamage().whole, change.whole) << change.what;
        EXPECT_EQ(FramesUntilRest(client), 0) << change.what;
    }

    // The toolkit's redraw for a window off the screen (the stat box slid away during an event,
    // its head still blinking) draws nothing: the window's changes marked no area that shows.
    CEGUI::Window* away = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow");
    away->setArea(
        CEGUI::URect(cegui_absdim(2000), cegui_absdim(10), cegui_absdim(2100), cegui_absdim(60)));
    window->addChild(away);
    FramesUntilRest(client);
    for (int blink = 0; blink < 3; ++blink)
    {
        away->setVisible(blink % 2 == 0);
        away->setText(blink % 2 == 0 ? "open" : "shut");
        // The toolkit asks again at every check until it has drawn.
        for (int check = 0; check < 2; ++check)
        {
            redraw = true;
            EXPECT_FALSE(client->IsFrameDue()) << "blink " << blink << ", check " << check;
        }
    }
    CEGUI::WindowManager::getSingleton().destroyWindow(away);
    FramesUntilRest(client);

    client->SetFrameFunctions(nullptr, nullptr, nullptr);

    // A frame with a custom draw in it is followed by another, and one more once none runs.
    RenaiCountCustomDraw();
    EXPECT_TRUE(client->IsFrameDue());
    RenaiCountCustomDraw();
    EXPECT_TRUE(client->IsFrameDue());
    EXPECT_EQ(FramesUntilRest(client), 1) << "the frame after the custom draws ended";

    // A running mover that cannot say where it changes (a step of its own through a tick
    // callback) keeps frames coming; the one after its last step is drawn too.
    auto* grower = new RenaiWidgetMoverGrower(window, 0.5f, 0.5f, 3, 0, false);
    grower->RegisterTickCallback([](void*, void*) {}, nullptr, nullptr);
    movers->Add(grower, nullptr, true);
    EXPECT_EQ(FramesUntilRest(client, 3), 3);
    for (int i = 0; i < 10 && !movers->IsEmpty(); ++i)
        movers->Tick();
    ASSERT_TRUE(movers->IsEmpty());
    EXPECT_EQ(FramesUntilRest(client), 1);

    // So does a fade.
    RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
    fader->FadeOut(false);
    EXPECT_EQ(FramesUntilRest(client, 3), 3);
    fader->FadeIn(true);
    FinishFades();
    EXPECT_EQ(FramesUntilRest(client), 1);

    // A screenshot is taken of a still scene too.
    ASSERT_EQ(FramesUntilRest(client), 0);
    const std::string shot = ClientTestFolder() + "/still.png";
    std::filesystem::remove(shot);
    client->RequestScreenshot(shot);
    client->RenderScene();
    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_FALSE(client->IsScreenshotPending());
}

// Once a fade out has left the window black nothing under the black is drawn, and the black
// itself only once; a fade in from black draws its screen under the black from its first frame,
// which makes the screen's drawing states before it shows.
TEST_F(ScreenManagerTest, ABlackWindowDrawsNothingUnderItsBlackAndOnlyOnce)
{
    struct CountingScreen : RecordingScreen
    {
        CountingScreen() : RecordingScreen(nullptr) {}
        void DrawBackground() override
        {
            ++drawn;
            RenaiScreen::DrawBackground();
        }
        int drawn = 0;
    };
    RenaiWatchToolkitChanges();
    auto* screen = new CountingScreen;
    RenaiScreenManager* manager = RenaiScreenManager::GetSingleton();
    manager->AddScreen("A", screen);
    manager->ShowScreen("A", false);
    FinishFades();
    RenaiClient* client = RenaiClient::GetSingleton();
    RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
    // Whatever fails, the next test starts without the black.
    const struct FadeBack
    {
        ~FadeBack()
        {
            RenaiScreenFader::GetSingleton()->FadeIn(true);
            FinishFades();
        }
    } back;

    // As a switch of screens does, the fade waits in black for its callback.
    fader->SetCompletionCallback([](void*) {}, nullptr);
    fader->FadeOut(false);
    fader->Tick();
    client->RenderScene();
    EXPECT_EQ(screen->drawn, 1) << "a frame of the fade draws the screen under it";
    for (int i = 0; i < 200 && fader->GetState() == RenaiScreenFader::STATE_FADING_OUT; ++i)
        fader->Tick();
    ASSERT_EQ(fader->GetLevel(), 0.0f);
    ASSERT_EQ(fader->GetState(), RenaiScreenFader::STATE_CALLBACK_PENDING);
    screen->drawn = 0;
    client->RenderScene();
    EXPECT_EQ(screen->drawn, 0) << "the black frame draws nothing under the black";
    EXPECT_EQ(FramesUntilRest(client), 0) << "the black is drawn again";
    client->RenderScene();
    EXPECT_EQ(screen->drawn, 0);
    // Changes under the black wait for a frame that shows them.
    screen->GetWindow()->setText("changed");
    RenaiMarkFrameChanged();
    EXPECT_FALSE(client->IsFrameDue());

    fader->FadeIn(false);
    ASSERT_EQ(fader->GetLevel(), 0.0f);
    ASSERT_TRUE(client->IsFrameDue());
    EXPECT_TRUE(client->GetFrameDamage().whole);
    client->RenderScene();
    EXPECT_EQ(screen->drawn, 1) << "a fade in draws its screen from its black first frame";
}

// A timed choice's clock and the fades of its options mark where they change: while they run,
// frames are drawn by those areas. A callback of the mover's own has the frame after it ran drawn
// whole, and a step of its own (through a tick callback) every frame.
TEST_F(ScreenManagerTest, AClockAndFadesThatMarkTheirChangesAreDrawnByArea)
{
    RecordingScreen* screen = ShowWatchedScreen();
    FinishFades();
    RenaiClient* client = RenaiClient::GetSingleton();
    RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    movers->Clear();
    CEGUI::Window* window = screen->GetWindow();
    RenaiWidgetPartialDisk disk(32, 1, "clock");
    disk.setDestroyedByParent(false);
    disk.setArea(
        CEGUI::URect(cegui_absdim(100), cegui_absdim(100), cegui_absdim(164), cegui_absdim(164)));
    window->addChild(&disk);
    CEGUI::Window* option = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow");
    option->setArea(
        CEGUI::URect(cegui_absdim(300), cegui_absdim(500), cegui_absdim(500), cegui_absdim(530)));
    window->addChild(option);

    struct Frames
    {
        int whole = 0;
        int byArea = 0;
        bool firstWhole = false;  // the frame where the mover began
    };
    const auto clock = [&](RenaiWidgetMover::CallbackFunction step,
                           RenaiWidgetMover::CallbackFunction begin,
                           RenaiWidgetMover::CallbackFunction end) {
        auto* choice = new RenaiWidgetMoverComposite(0, false);
        choice->AddMover(new RenaiWidgetMoverTrigger(option, nullptr, nullptr, 40));
        choice->AddMover(new RenaiWidgetMoverFader(option, 0.0f, 10, 5, false));
        auto* sweep = new RenaiWidgetMoverOpenGLPartialDisk(&disk, 0.0f, 30, 0, false);
        if (step != nullptr)
            sweep->RegisterTickCallback(step, nullptr, nullptr);
        choice->AddMover(sweep);
        choice->AddMover(new RenaiWidgetMoverOpenGLColor(&disk, 1.0f, 0.0f, 0.0f, 30, 0, false));
        choice->RegisterBeginCallback(begin, &disk, nullptr);
        choice->RegisterEndCallback(end, &disk, nullptr);
        disk.SetSweep(360.0f);
        disk.SetColor(0.0f, 1.0f, 0.0f, 1.0f);
        movers->Add(choice, option, false);
        FramesUntilRest(client);
        Frames frames;
        for (int tick = 0; tick < 100 && !movers->IsEmpty(); ++tick)
        {
            movers->Tick();
            if (!client->IsFrameDue())
                continue;
            const RenaiFrameDamage& damage = client->GetFrameDamage();
            std::vector<RenaiFrameRect> rects;
            const bool whole = damage.whole || !RenaiPlanFrame(damage, 1024, 768, &rects);
            if (frames.whole + frames.byArea == 0)
                frames.firstWhole = whole;
            ++(whole ? frames.whole : frames.byArea);
        }
        EXPECT_TRUE(movers->IsEmpty());
        FramesUntilRest(client);
        return frames;
    };
    const auto show = [](void* disk, void*) { static_cast<CEGUI::Window*>(disk)->show(); };
    const auto hide = [](void* disk, void*) { static_cast<CEGUI::Window*>(disk)->hide(); };

    // The ready-made callbacks that show and hide a window change only what the toolkit marks.
    const Frames marked =
        clock(nullptr, &RenaiWidgetMover::ShowWindow, &RenaiWidgetMover::HideWindow);
    EXPECT_EQ(marked.whole, 0);
    EXPECT_GE(marked.byArea, 25);
    // A callback of its own may change anything: the frames where the mover began and ended are
    // whole, and the ones after them.
    const Frames begun = clock(nullptr, show, &RenaiWidgetMover::HideWindow);
    EXPECT_TRUE(begun.firstWhole);
    EXPECT_GE(begun.whole, 2);
    EXPECT_LE(begun.byArea, marked.byArea - 2);
    // An end callback of its own has not run when the mover begins: only the end is whole.
    const Frames ended = clock(nullptr, &RenaiWidgetMover::ShowWindow, hide);
    EXPECT_FALSE(ended.firstWhole);
    EXPECT_GE(ended.whole, 1);
    EXPECT_LT(ended.whole, begun.whole);
    // So may a step's: every frame while it runs is whole.
    const Frames stepped = clock(
        [](void*, void*) {
            RenaiMarkFrameChanged(RenaiFrameArea{0, 0, 1, 1});
        },
        &RenaiWidgetMover::ShowWindow, &RenaiWidgetMover::HideWindow);
    EXPECT_GE(stepped.whole, 30);
    EXPECT_LE(stepped.byArea, 1) << "the disk hidden at the end";

    window->removeChild(&disk);
    CEGUI::WindowManager::getSingleton().destroyWindow(option);
}

// Movers that slide, grow or blink a window change only what the toolkit marks (the window shown
// or hidden, and where a window they move was and is, even with a window under it reaching
// outside its parent): while they run, frames are drawn by areas that hold both places.
TEST_F(ScreenManagerTest, WindowsSlidGrownAndBlinkedAreDrawnByArea)
{
    RecordingScreen* screen = ShowWatchedScreen();
    FinishFades();
    RenaiClient* client = RenaiClient::GetSingleton();
    RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    movers->Clear();
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    CEGUI::Window* box = windows.createWindow("DefaultWindow");
    box->setArea(
        CEGUI::URect(cegui_absdim(100), cegui_absdim(400), cegui_absdim(500), cegui_absdim(600)));
    screen->GetWindow()->addChild(box);
    CEGUI::Window* option = windows.createWindow("DefaultWindow");
    box->addChild(option);
    // A label to the left of the option, outside the box.
    CEGUI::Window* label = windows.createWindow("DefaultWindow");
    label->setClippedByParent(false);
    label->setArea(
        CEGUI::URect(cegui_absdim(-60), cegui_absdim(0), cegui_absdim(-10), cegui_absdim(20)));
    option->addChild(label);
    struct Case
    {
        const char* what;
        std::function<RenaiWidgetMover*()> make;
    };
    const Case cases[] = {
        {"a slide",
         [option] {
             return new RenaiWidgetMoverLinear(option, 0.7f, 0.5f, 20, 0, false, false, nullptr,
                                               false);
         }},
        {"a slide to a corner",
         [option] {
             return new RenaiWidgetMoverLinearCorner(option, 0.6f, 0.5f, 20, 0, false, false,
                                                     nullptr, false);
         }},
        {"a growth",
         [option] { return new RenaiWidgetMoverGrower(option, 0.5f, 0.6f, 20, 0, false); }},
        {"blinks", [option] { return new RenaiWidgetMoverBlinker(option, 3, 20, 0, false); }},
    };
    for (const Case& c : cases)
    {
        option->setArea(CEGUI::URect(cegui_reldim(0.1f), cegui_reldim(0.1f), cegui_reldim(0.3f),
                                     cegui_reldim(0.3f)));
        option->show();
        FramesUntilRest(client);
        movers->Add(c.make(), nullptr, false);
        int byArea = 0;
        int drawn = 0;
        for (int tick = 0; tick < 40 && !movers->IsEmpty(); ++tick)
        {
            const CEGUI::Rectf before = option->getOuterRectClipper();
            const CEGUI::Rectf labelBefore = label->getOuterRectClipper();
            const bool shown = option->isVisible();
            movers->Tick();
            if (!client->IsFrameDue())
                continue;
            ++drawn;
            const RenaiFrameDamage& damage = client->GetFrameDamage();
            std::vector<RenaiFrameRect> rects;
            if (damage.whole || !RenaiPlanFrame(damage, 1024, 768, &rects))
                continue;
            ++byArea;
            // Where the window was and where it is lie inside the rectangles drawn.
            for (const CEGUI::Rectf& place :
                 {before, option->getOuterRectClipper(), labelBefore, label->getOuterRectClipper()})
            {
                if (!shown && !option->isVisible())
                    continue;
                bool held = false;
                for (const RenaiFrameRect& r : rects)
                    held = held || (r.x <= place.left() && r.y <= place.top() &&
                                    r.x + r.w >= place.right() && r.y + r.h >= place.bottom());
                EXPECT_TRUE(held) << c.what << ", tick " << tick;
            }
        }
        EXPECT_TRUE(movers->IsEmpty()) << c.what;
        EXPECT_GE(drawn, 5) << c.what;
        EXPECT_EQ(byArea, drawn) << c.what;
    }
    windows.destroyWindow(box);
    FramesUntilRest(client);
}
