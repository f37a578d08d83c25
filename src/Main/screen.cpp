/*
 * Runs what the screens have in common: a window loaded from a layout, a quit box inside it, a
 * plain or tiled background, a mouse trail and the change to another screen. NextScreen stores the
 * request and starts the fade-out, whose completion only sets a flag; a later Tick finds the flag
 * and has the screen manager show the target. The one fader is shared by the screens, so each fade
 * registers its screen as callback data and the destructor withdraws it. The quit box is opened
 * and closed through widget movers, and its modal state tells whether it is open.
 */
#include "Main/screen.h"

#include "Datafile/lod.h"

#include "Main/audiomanager.h"
#include "Main/client.h"
#include "Main/clientrandom.h"
#include "Main/config.h"
#include "Main/drawwarmup.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/models.h"
#include "Main/particlegrouptrail.h"
#include "Main/particlemanager.h"
#include "Main/screenfader.h"
#include "Main/screenmanager.h"
#include "Main/skinmanager.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/framechange.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>
#include <GL/gl.h>

#include <cstdlib>

namespace {
constexpr float theFadeSpeed = 0.024f;
// In fractions of the screen's width, so five tiles fill it. At the drift below a tile moves by
// its own width in 0.2 / 0.0016 = 125 ticks.
constexpr double theTileSize = 0.2;
constexpr double theTileDrift = 0.0016;
constexpr int theQuitBoxFadeTicks = 10;
constexpr int theGrowTicks = 10;
constexpr float theGrowFactor = 1.2f;

std::string SkinPath(const std::string& file)
{
    return "./datafiles/" + RenaiSkinManager::GetSingleton()->mySkinName + "/" + file;
}

// A layout of the skin with the prefix in front of its root's name; null when it cannot be read.
CEGUI::Window* LoadLayout(const std::string& file, const std::string& prefix)
{
    try
    {
        CEGUI::Window* root =
            CEGUI::WindowManager::getSingleton().loadLayoutFromFile(SkinPath(file), "");
        if (root != nullptr && !prefix.empty())
            root->setName(prefix + root->getName());
        return root;
    }
    catch (const CEGUI::Exception& e)
    {
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING, "Could not load layout %s: %s",
                                           file.c_str(), e.getMessage().c_str());
        return nullptr;
    }
}

// Width over height of the configured screen, 4/3 for 800 by 600. A height of 0 gives 1.0 instead
// of a division by zero.
double Aspect()
{
    RenaiConfig* config = RenaiConfig::GetSingleton();
    const int height = config->GetInt("ScreenHeight");
    return height != 0 ? static_cast<double>(config->GetInt("ScreenWidth")) / height : 1.0;
}

// Does nothing for null or for a window that is not a RenaiPushButton, as the cast then gives
// null.
void SetHovering(CEGUI::Window* window, bool hovering)
{
    if (auto* button = dynamic_cast<RenaiPushButton*>(window))
        button->setHovering(hovering);
}
}  // namespace

// A screen without its layout or quit box cannot run, so either failure stops the program; a
// missing button in the box only logs a warning.
RenaiScreen::RenaiScreen(std::string layout, std::string prefix) : myLayout(std::move(layout))
{
    RenaiLogger* log = RenaiLogger::GetSingleton();
    log->Write(RENAI_LOG_INFO, "Creating screen: %s", myLayout.c_str());
    myWindow = LoadLayout(myLayout, prefix);
    if (myWindow == nullptr)
        log->Fatal("Could not create screen: %s", myLayout.c_str());

    // The quit box's name is unique among the screens' windows; '/' separates window paths.
    std::string suffix = myLayout;
    for (char& c : suffix)
    {
        if (c == '/')
            c = '_';
    }
    // With a non-negative random number the remainder 0 to 61 gives characters from 'A' (65) to
    // '~' (126), so this cannot bring back a '/' (47).
    for (int i = 0; i < 12; ++i)
        suffix += static_cast<char>('A' + RenaiRandom() % 62);
    log->Write(RENAI_LOG_INFO, "Creating screen's quit box");
    myQuitBox = LoadLayout("layouts/quitbox.layout", "");
    RENAI_ASSERT(myQuitBox);
    myQuitBox->setName(prefix + suffix);
    log->Write(RENAI_LOG_INFO, "Finished creating screen's quit box: %p",
               static_cast<void*>(myQuitBox));

    // As a child of the screen's window the box is destroyed together with it, so the destructor
    // has no separate step for it.
    myWindow->addChild(myQuitBox);
    // Centres by the relative part of the size alone: a width of 0.4 goes to (1 - 0.4) / 2 = 0.3.
    // A pixel offset in the layout's size would not be counted.
    const CEGUI::USize size = myQuitBox->getSize();
    myQuitBox->setPosition(
        CEGUI::UVector2(CEGUI::UDim((1.0f - size.d_width.d_scale) / 2.0f, 0.0f),
                        CEGUI::UDim((1.0f - size.d_height.d_scale) / 2.0f, 0.0f)));

    // The first letter tells the two apart in the loop: 'o' selects the OK pointer and handler,
    // anything else those of Cancel.
    const char* const buttons[] = {"ok", "cancel"};
    for (const char* name : buttons)
    {
        CEGUI::Window* button = findWindow(myQuitBox, name);
        if (button == nullptr)
        {
            log->Write(RENAI_LOG_WARNING, "Quit box has no %s button.", name);
            continue;
        }
        (name[0] == 'o' ? myQuitOk : myQuitCancel) = button;
        rememberArea(button);
        RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
        button->subscribeEvent(CEGUI::Window::EventMouseEntersSurface,
                               CEGUI::Event::Subscriber(&RenaiScreen::HandleEnter, this));
        button->subscribeEvent(CEGUI::Window::EventMouseLeavesSurface,
                               CEGUI::Event::Subscriber(&RenaiScreen::HandleLeave, this));
        button->subscribeEvent(
            CEGUI::Window::EventMouseEntersSurface,
            CEGUI::Event::Subscriber(&RenaiAudioManager::HandleButtonMouseOver, audio));
        // HandleButtonDown is attached to the button's release, the same event that triggers the
        // quit or cancel handler subscribed next.
        button->subscribeEvent(
            CEGUI::Window::EventMouseButtonUp,
            CEGUI::Event::Subscriber(&RenaiAudioManager::HandleButtonDown, audio));
        button->subscribeEvent(
            CEGUI::Window::EventMouseButtonUp,
            CEGUI::Event::Subscriber(
                name[0] == 'o' ? &RenaiScreen::HandleQuitOk : &RenaiScreen::HandleQuitCancel,
                this));
    }
    RenaiWidgetFrame::FocusOrder order;
    order.takesPart = [this](const CEGUI::Window* w) {
        return w != nullptr && (w == myQuitOk || w == myQuitCancel);
    };
    // Left goes to OK, Right to Cancel, and Tab to the other button, or to OK when neither is the
    // start.
    order.move = [this](CEGUI::Window* from, unsigned key) -> CEGUI::Window* {
        CEGUI::Window* next = key == RENAI_KEY_LEFT    ? myQuitOk
                              : key == RENAI_KEY_RIGHT ? myQuitCancel
                              : key == RENAI_KEY_TAB ? (from == myQuitOk ? myQuitCancel : myQuitOk)
                                                     : nullptr;
        // Null means no move, for other keys and for a key that leads to where it already is, such
        // as Left on OK.
        return next != from ? next : nullptr;
    };
    order.tabWalks = true;
    order.press = &RenaiWidgetFrame::PressEnabled;
    myQuitFrame.SetWindow(myQuitBox);
    myQuitFrame.SetFocusOrder(std::move(order));
    myQuitFrame.Connect(myQuitBox, CEGUI::Window::EventKeyDown, &RenaiScreen::HandleQuitKey, this);
    log->Write(RENAI_LOG_INFO, "Finished creating screen: %s", myLayout.c_str());
}

// The mouse trail, the fader and the GUI context each hold a pointer to this screen's things, so
// these ties are cut before the window is destroyed.
RenaiScreen::~RenaiScreen()
{
    CleanupMouseTrail();
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "Destroying screen: %s", myLayout.c_str());
    // The fader may be gone already at shutdown. If it is there, a fade still running would
    // otherwise call back into a deleted screen.
    if (RenaiScreenFader* fader = RenaiScreenFader::GetSingleton())
        fader->ForgetCallbackData(this);
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    // Another screen's window may be the root by now; it must stay.
    if (context.getRootWindow() == myWindow)
        context.setRootWindow(nullptr);
    CEGUI::WindowManager::getSingleton().destroyWindow(myWindow);
}

void RenaiScreen::Show()
{
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "Showing screen: %s", myLayout.c_str());
    CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(myWindow);
    myWindow->setVisible(true);
}

// Only the visibility changes; the window is left as the context's root.
void RenaiScreen::Hide()
{
    myWindow->setVisible(false);
}

void RenaiScreen::DrawBackground()
{
    if (!myBackgroundIsTiled)
    {
        myBackground.Draw(0, 0, 1, 1, 0, 0, 0, 0);
        return;
    }
    // Opaque tiles replace what is under them, blended or not: unblended, the software renderer
    // does not read the frame under every pixel.
    const bool unblended = myTiledBackground.IsDrawnOpaque() && glIsEnabled(GL_BLEND);
    if (unblended)
        glDisable(GL_BLEND);
    // Scaling by the aspect makes tiles square in pixels: at 800 by 600 a tile is 0.2 * 800 = 160
    // wide and 0.2 * 4/3 * 600 = 160 high.
    const double tileHeight = theTileSize * Aspect();
    // Six tiles from index -1 reach from offset - 0.2 to offset + 1.0. Tick keeps the offset from
    // reaching a whole tile, so the full width stays covered at each step of the drift. Down the
    // screen the same count suffices as long as it is at least as wide as high.
    for (int i = -1; i <= 4; ++i)
    {
        for (int j = -1; j <= 4; ++j)
        {
            myTiledBackground.Draw(static_cast<float>(myTileOffsetX + theTileSize * i),
                                   static_cast<float>(myTileOffsetY + j * tileHeight),
                                   static_cast<float>(theTileSize), static_cast<float>(tileHeight));
        }
    }
    // Blending is turned on again only if it was on before; a caller that had it off finds it off.
    if (unblended)
        glEnable(GL_BLEND);
}

void RenaiScreen::DrawForeground()
{}

// A tiled background counts as not filling the window, even when its tiles are opaque.
bool RenaiScreen::BackgroundFillsWindow()
{
    return !myBackgroundIsTiled && myBackground.IsOpaque();
}

void RenaiScreen::MarkChanges()
{}

// Tiles drift with every tick and a crossfade changes the picture, so neither counts as still.
bool RenaiScreen::IsStill()
{
    return !myBackgroundIsTiled && !myBackground.IsCrossfading();
}

void RenaiScreen::FadeIn(bool instant)
{
    RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
    // Set again for each fade, since the fader is shared and may still hold another screen or the
    // fade-out callback.
    fader->SetCompletionCallback(&RenaiScreen::FadeInCompleteCallback, this);
    fader->mySpeed = theFadeSpeed;
    fader->FadeIn(instant);
    // Time spent before the fade, such as on loading, is not caught up with a burst of ticks.
    RenaiClient::GetSingleton()->ResetTicks();
}

void RenaiScreen::FadeInComplete()
{}

void RenaiScreen::FadeOut(bool instant)
{
    RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
    fader->SetCompletionCallback(&RenaiScreen::FadeOutCompleteCallback, this);
    fader->mySpeed = theFadeSpeed;
    fader->FadeOut(instant);
    RenaiClient::GetSingleton()->ResetTicks();
}

// Only notes the end. The switch waits for Tick, so that no screen is replaced from inside the
// fader's callback.
void RenaiScreen::FadeOutComplete()
{
    myFadeOutDone = true;
}

bool RenaiScreen::IsFaded()
{
    return RenaiScreenFader::GetSingleton()->IsFaded();
}

void RenaiScreen::HandleKeyDown(int)
{}
void RenaiScreen::HandleKeyUp(int)
{}
void RenaiScreen::HandleMouseDown(int)
{}
void RenaiScreen::HandleMouseUp(int)
{}

// Carries out a finished fade-out, then moves the background. While the engine is busy the flag
// stays set, so the switch is tried again at the next tick.
void RenaiScreen::Tick()
{
    // Leaving the menu, the screen stands black between the fades: the scenes' drawing states
    // are made then, once, in a tick of their own (a pass of a tenth of a second or more), and
    // the next screen is shown in a later one. The time they took is not caught up.
    if (myFadeOutDone && myNextScreen != "MainMenu" && RenaiWarmUpSceneDrawStates())
        RenaiClient::GetSingleton()->ResetTicks();
    else if (myFadeOutDone && !RenaiEngine::GetSingleton()->IsBusy())
    {
        myFadeOutDone = false;
        // The request is copied out and the members are reset before ShowScreen runs, so a new
        // request made on this screen during that call is not wiped afterwards.
        const std::string name = myNextScreen;
        const int mode = myNextMode;
        const bool fadeIn = myNextFadeIn;
        myMode = 0;
        myNextScreen.clear();
        myNextMode = 0;
        myNextFadeIn = true;
        RenaiScreenManager* manager = RenaiScreenManager::GetSingleton();
        RenaiScreen* nextScreen = manager->Get(name);
        RENAI_ASSERT(nextScreen);
        // The mode is set before the screen is shown, so the target can already read it while it
        // is being shown.
        nextScreen->SetMode(mode);
        manager->ShowScreen(name, fadeIn);
    }
    myBackground.Tick();
    if (myBackgroundIsTiled)
    {
        const double tileHeight = theTileSize * Aspect();
        myTileOffsetX += theTileDrift;
        myTileOffsetY += theTileDrift;
        // Subtracting a whole tile instead of setting 0 keeps the remainder, and since the pattern
        // repeats after one tile the jump is not visible. The vertical offset wraps at the tile's
        // height, which differs from its width in these units.
        if (myTileOffsetX >= theTileSize)
            myTileOffsetX -= theTileSize;
        if (myTileOffsetY >= tileHeight)
            myTileOffsetY -= tileHeight;
    }
}

CEGUI::Window* RenaiScreen::GetWindow()
{
    return myWindow;
}
void RenaiScreen::SetMode(int mode)
{
    myMode = mode;
}
int RenaiScreen::GetMode()
{
    return myMode;
}

// Both ways end in FadeOutComplete, so even without a fade the switch happens in Tick and not in
// this call. A second call before then replaces the stored target.
void RenaiScreen::NextScreen(const std::string& name, int mode, bool fade, bool fadeIn)
{
    myNextScreen = name;
    myNextMode = mode;
    myNextFadeIn = fadeIn;
    RenaiAudioManager::GetSingleton()->StopAudioLoop();
    if (fade)
        FadeOut(false);
    else
        FadeOutComplete();
}

// An earlier trail is removed first, so calling this again neither leaks it nor leaves it in the
// foreground list.
int RenaiScreen::InitMouseTrail()
{
    CleanupMouseTrail();
    myMouseTrail = new RenaiParticleGroupTrail();
    // The manager ticks and draws the group from here on, but this screen remains its owner and
    // has to take it out before a Clear of the manager, which deletes the groups still listed.
    RenaiParticleManager::GetSingleton()->AddGroupToForeground(myMouseTrail);
    myMouseTrail->Init(500, RenaiModels::GetSingleton()->mySparkle, false, true, 30);
    return 0;
}

void RenaiScreen::ResetMouseTrail()
{
    if (myMouseTrail != nullptr)
        myMouseTrail->SourceReset();
}

// May be called repeatedly: the pointer is null after the first call. The destructor and
// InitMouseTrail both rely on that.
void RenaiScreen::CleanupMouseTrail()
{
    if (myMouseTrail == nullptr)
        return;
    // Taken off the list before the delete, or the manager would go on ticking a freed group. At
    // shutdown the manager may no longer exist, and then there is no list to leave.
    if (RenaiParticleManager* particles = RenaiParticleManager::GetSingleton())
        particles->RemoveGroupFromForeground(myMouseTrail);
    delete myMouseTrail;
    myMouseTrail = nullptr;
}

void RenaiScreen::OnMouseMove(float x, float y)
{
    if (myMouseTrail != nullptr)
        myMouseTrail->SourceMove(x, y);
}

void RenaiScreen::SetTiledBackground(const std::string& name)
{
    RenaiMarkFrameChanged();
    if (myTiledBackground.LoadImageFromResource(name.c_str()) != 1)
        RenaiLogger::GetSingleton()->Fatal("Could not load tiled background image.");
    // Set only after the load, so DrawBackground and Tick do not switch to tiles before there is
    // an image. LoadBackground clears it again.
    myBackgroundIsTiled = true;
}

void RenaiScreen::SetBackground(const std::string& name)
{
    LoadBackground(name, false);
}

void RenaiScreen::CrossfadeBackground(const std::string& name, int delay, int duration)
{
    LoadCrossfade(name, delay, duration, false);
}

// Once the picture is a texture, a copy read ahead for the event only waits for the event's end:
// its pixels go, and a later use reads it again. A screen that drew into its picture keeps it.
void RenaiScreen::LoadBackground(const std::string& name, bool keepPicture)
{
    myBackgroundName = name;
    myBackgroundIsTiled = false;
    // An empty name means no picture: the old one is unloaded and there is nothing to release.
    if (name.empty())
    {
        myBackground.UnloadImage();
        return;
    }
    if (!myBackground.LoadImage(name))
        RenaiLogger::GetSingleton()->Fatal("Could not load background image.");
    if (!keepPicture)
        DfLodRelease(name.c_str());
}

void RenaiScreen::LoadCrossfade(const std::string& name, int delay, int duration, bool keepPicture)
{
    // A crossfade needs a plain picture to start from; on a tiled screen LoadBackground has to
    // come first.
    RENAI_ASSERT(!myBackgroundIsTiled);
    // The name changes at once, not when the crossfade ends, so during the fade it already names
    // the new picture.
    myBackgroundName = name;
    if (!myBackground.CrossfadeImage(name, delay, duration))
        RenaiLogger::GetSingleton()->Fatal("Could not load background image.");
    if (!keepPicture)
        DfLodRelease(name.c_str());
}

RenaiBackground* RenaiScreen::GetBackground()
{
    return &myBackground;
}

// Ignored while the box is still fading, in or out. The windows that had activation and the keys
// are remembered first, because the box takes both over and QuitBoxHide has to give them back.
void RenaiScreen::QuitBoxShow()
{
    RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    if (movers->IsMoving(myQuitBox))
        return;
    // The cursor shows for a mouse player; the keys keep their place under the box until the
    // pointer itself acts.
    showMouseCursor(true);
    // The box takes the keys while it shows; hiding it gives them back to this window.
    CEGUI::Window* active = myWindow->getActiveChild();
    // A window inside the box is not remembered, since handing activation back to it on closing
    // would leave it with the hidden box.
    if (active != nullptr && active != myQuitBox && !active->isAncestor(myQuitBox))
        myActiveBeforeQuitBox = active;
    myKeysBeforeQuitBox = RenaiWidgetFrame::KeyWindowWithin(myWindow);
    myQuitBox->moveToFront();
    // Set before the fade begins, so IsQuitBoxOpen is true, and input goes to the box, from this
    // call on and not only once it is fully visible.
    myQuitBox->setModalState(true);
    auto* fader = new RenaiWidgetMoverFader(myQuitBox, 1.0f, theQuitBoxFadeTicks, 0, false);
    // The window is made visible when the fade begins; without this a box hidden by the last
    // QuitBoxHide would fade in unseen.
    fader->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myQuitBox, nullptr);
    movers->Add(fader, myQuitBox, true);
}

// Ends the modal state at once and lets the box fade out afterwards, so IsQuitBoxOpen is false
// while it can still be seen. A call during a running fade is ignored.
void RenaiScreen::QuitBoxHide(bool byKeys)
{
    RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    if (movers->IsMoving(myQuitBox))
        return;
    myQuitBox->setModalState(false);
    myQuitFrame.EndKeyboard();
    CEGUI::Window* active = myActiveBeforeQuitBox;
    myActiveBeforeQuitBox = nullptr;
    // The remembered window may have been destroyed while the box was open, so isAlive is asked
    // before the pointer is used. The ancestor test keeps activation within this screen.
    if (active != nullptr && CEGUI::WindowManager::getSingleton().isAlive(active) &&
        (active == myWindow || active->isAncestor(myWindow)))
        active->activate();
    // Closed by the keys after the pointer took them over the box: they go on, lit, where they
    // were.
    CEGUI::Window* keys = myKeysBeforeQuitBox;
    myKeysBeforeQuitBox = nullptr;
    if (byKeys && keys != nullptr && RenaiWidgetFrame::KeyWindowWithin(myWindow) == nullptr &&
        CEGUI::WindowManager::getSingleton().isAlive(keys) && takesKeys(keys))
        RenaiWidgetFrame::HandKeysTo(keys);
    // A hidden box takes no keys: with nothing to hand them to they go to the screen.
    if (myQuitBox->isActive())
        myQuitBox->deactivate();
    // Two end callbacks are needed: HideWindow on the fader and QuitBoxGone on the composite
    // around it. QuitBoxGone looks up the window under the pointer, so the box has to be hidden by
    // then.
    auto* composite = new RenaiWidgetMoverComposite(0, false);
    auto* fader = new RenaiWidgetMoverFader(myQuitBox, 0.0f, theQuitBoxFadeTicks, 0, false);
    fader->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myQuitBox, nullptr);
    composite->AddMover(fader);
    composite->RegisterEndCallback(&RenaiScreen::QuitBoxGone, nullptr, nullptr);
    movers->Add(composite, myQuitBox, true);
}

void RenaiScreen::QuitBoxGone(void*, void*)
{
    // The window under a pointer that rested on the box hears its enter now, not from a move.
    CEGUI::System::getSingleton().getDefaultGUIContext().updateWindowContainingMouse();
    RenaiWidgetFrame::KeysKeepTheirPlace();
}

bool RenaiScreen::IsQuitBoxOpen() const
{
    return myQuitBox != nullptr && myQuitBox->getModalState();
}

bool RenaiScreen::HandleQuitKey(const CEGUI::EventArgs& args)
{
    // With no button active, getActiveChild returns the box itself; that is passed on as null,
    // meaning no starting point for the move.
    CEGUI::Window* active = myQuitBox->getActiveChild();
    myQuitFrame.HandleKey(static_cast<const CEGUI::KeyEventArgs&>(args).scancode,
                          active != myQuitBox ? active : nullptr);
    // Reported as handled whatever the key was, including keys the focus order has no use for.
    return true;
}

bool RenaiScreen::HandleEnter(const CEGUI::EventArgs& args)
{
    CEGUI::Window* window = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    RenaiWidgetFrame::Grow(window, theGrowFactor, theGrowTicks, true,
                           &RenaiWidgetMover::ActivateWindow);
    SetHovering(window, true);
    // HandleQuitKey starts from the active child, so a key pressed after the pointer entered a
    // button moves on from that button.
    window->activate();
    return true;
}

// Undoes HandleEnter step by step: back to scale 1.0 over the same ticks, no hover state, not
// active.
bool RenaiScreen::HandleLeave(const CEGUI::EventArgs& args)
{
    CEGUI::Window* window = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    RenaiWidgetFrame::Grow(window, 1.0f, theGrowTicks, true, &RenaiWidgetMover::DeactivateWindow);
    SetHovering(window, false);
    window->deactivate();
    return true;
}

bool RenaiScreen::HandleQuitOk(const CEGUI::EventArgs&)
{
    RenaiClient::GetSingleton()->Quit();
    return true;
}

// The key window has to be read before the box closes, because QuitBoxHide ends keyboard mode on
// the same frame.
bool RenaiScreen::HandleQuitCancel(const CEGUI::EventArgs&)
{
    // The keys press only the Cancel they lit; a press of the pointer ends keyboard mode first.
    QuitBoxHide(myQuitFrame.GetKeyWindow() != nullptr);
    return true;
}

// The fader takes a plain function and a void pointer. The pointer is the screen that FadeIn
// registered, so the cast back to RenaiScreen is exact, and the destructor makes sure it does not
// outlive the screen.
void RenaiScreen::FadeInCompleteCallback(void* screen)
{
    static_cast<RenaiScreen*>(screen)->FadeInComplete();
}

void RenaiScreen::FadeOutCompleteCallback(void* screen)
{
    static_cast<RenaiScreen*>(screen)->FadeOutComplete();
}
