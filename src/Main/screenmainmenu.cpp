/*
 * Runs the title menu: it lays out the buttons, wires them to mouse, sound and keyboard, and leads
 * on to the other screens. The constructor builds what lasts; Show refreshes what depends on the
 * saves, the gallery and the settings panel, so state that can change between visits belongs
 * there. FadeIn starts the music and the petals, FadeOutComplete ends the petals, and Hide drops
 * the title picture. HandleContinue and the state of the continue button rest on the same scan of
 * the save slots, sorted newest first.
 */
#include "Main/screenmainmenu.h"

#include "Datafile/lod.h"
#include "Main/audiomanager.h"
#include "Main/client.h"
#include "Main/config.h"
#include "Main/engine.h"
#include "Main/keys.h"
#include "Main/logger.h"
#include "Main/models.h"
#include "Main/particlegroupshower.h"
#include "Main/particlemanager.h"
#include "Main/screenfile.h"
#include "Main/screenmanager.h"
#include "Main/skinmanager.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Main/widgetsettings.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cstdio>

namespace {
// Both ends belong to the range. RenaiScreenFile::LAST_SLOT is 50 as well; if the two drift apart,
// Continue could load a save that the file screen does not list.
constexpr int theFirstSlot = 0;
constexpr int theLastSlot = 50;
constexpr int theSettingsFadeTicks = 22;
// In heights of the button container, which is also the height of one button, so the buttons stand
// 1.2 heights apart.
constexpr float theButtonGap = 0.2f;
constexpr const char* theTitlePicture = "MAINMENU_PNG";
RenaiLogger* Log()
{
    return RenaiLogger::GetSingleton();
}

RenaiAudioManager* Audio()
{
    return RenaiAudioManager::GetSingleton();
}

CEGUI::GUIContext& Gui()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

// Looks up a window the menu cannot do without; a missing one is reported as fatal here, so
// callers use the result without a null test.
CEGUI::Window* Child(CEGUI::Window* parent, const char* name)
{
    CEGUI::Window* window = findWindow(parent, name);
    if (window == nullptr)
        Log()->Fatal("Main menu layout lacks the window %s.", name);
    return window;
}

}  // namespace

RenaiScreenMainMenu::RenaiScreenMainMenu()
    : RenaiScreen("layouts/entry.layout", ""), myFrame(myWindow)
{
    using Subscriber = CEGUI::Event::Subscriber;
    myFrame.Connect(myWindow, CEGUI::Window::EventKeyDown, &RenaiScreenMainMenu::HandleKey, this);

    myButtonContainer = Child(myWindow, "mainWindow");
    const CEGUI::Font* font = myButtonContainer->getFont();
    for (size_t i = 0; i < myButtonContainer->getChildCount(); ++i)
    {
        CEGUI::Window* button = myButtonContainer->getChildAtIdx(i);
        // This first order is the layout's own; Show replaces it with the usable buttons before
        // the screen is seen.
        myKeyOrder.push_back(button);
        button->setFont(font);
        // Each button is as large as the container, so those after the first lie outside it and
        // would be cut away if clipped: the third button (i = 2) starts at 2 * (1.0 + 0.2) = 2.4
        // container heights.
        button->setClippedByParent(false);
        setRelativeSize(button, 1.0f, 1.0f);
        setRelativeYPosition(button,
                             static_cast<float>(i) * (getRelativeHeight(button) + theButtonGap));
        // Remembered only after size and place are set, so that the stored area is the button's
        // resting one and not the layout's.
        rememberArea(button);
        button->subscribeEvent(
            CEGUI::Window::EventMouseEntersSurface,
            Subscriber(&RenaiScreen::HandleEnter, static_cast<RenaiScreen*>(this)));
        button->subscribeEvent(
            CEGUI::Window::EventMouseLeavesSurface,
            Subscriber(&RenaiScreen::HandleLeave, static_cast<RenaiScreen*>(this)));
        button->subscribeEvent(CEGUI::Window::EventMouseEntersSurface,
                               Subscriber(&RenaiAudioManager::HandleTitleButtonMouseOver, Audio()));
        button->subscribeEvent(CEGUI::Window::EventMouseButtonUp,
                               Subscriber(&RenaiAudioManager::HandleTitleButtonDown, Audio()));
    }

    // Pairs each button's member with its window name and click handler. The loop below fills the
    // members, so nothing before it may use them.
    const struct
    {
        CEGUI::Window** member;
        const char* name;
        bool (RenaiScreenMainMenu::*handler)(const CEGUI::EventArgs&);
    } buttons[] = {
        {&myNewButton, "newButton", &RenaiScreenMainMenu::HandleNew},
        {&myContinueButton, "continueButton", &RenaiScreenMainMenu::HandleContinue},
        {&myLoadButton, "loadButton", &RenaiScreenMainMenu::HandleLoad},
        {&mySettingsButton, "settingsButton", &RenaiScreenMainMenu::HandleSettings},
        {&myOmakeButton, "omakeButton", &RenaiScreenMainMenu::HandleOmake},
        {&myExitButton, "exitButton", &RenaiScreenMainMenu::HandleQuit},
    };
    for (const auto& entry : buttons)
    {
        *entry.member = Child(myButtonContainer, entry.name);
        (*entry.member)
            ->subscribeEvent(CEGUI::Window::EventMouseButtonUp, Subscriber(entry.handler, this));
    }

    RenaiWidgetFrame::FocusOrder order;
    order.takesPart = [this](const CEGUI::Window* w) { return BelongsToContainer(w); };
    // The move function gets the address of myKeyOrder, not a copy: Show can refill the vector and
    // the arrows follow. Filling some other vector would change nothing for them.
    order.move = RenaiWidgetFrame::ColumnMove(&myKeyOrder);
    order.press = &RenaiWidgetFrame::PressEnabled;
    myFrame.SetFocusOrder(std::move(order));

    // The badge covers part of the gallery button and would take its hover away.
    myNewBadge = Child(myOmakeButton, "newBadge");
    myNewBadge->subscribeEvent(CEGUI::Window::EventMouseEntersSurface,
                               Subscriber(&RenaiScreenMainMenu::HandleBadgeEnter, this));
    myNewBadge->subscribeEvent(CEGUI::Window::EventMouseLeavesSurface,
                               Subscriber(&RenaiScreenMainMenu::HandleBadgeLeave, this));
    myNewBadge->subscribeEvent(CEGUI::Window::EventMouseButtonUp,
                               Subscriber(&RenaiScreenMainMenu::HandleOmake, this));

    RenaiConfig* config = RenaiConfig::GetSingleton();
    // A missing KioskMode counts as off; it is looked for first so that GetBool is asked only for
    // a value that exists. The buttons disabled here also drop out of the key order in Show.
    if (config->DoesBoolExist("KioskMode") && config->GetBool("KioskMode"))
    {
        mySettingsButton->setEnabled(false);
        myOmakeButton->setEnabled(false);
        myExitButton->setEnabled(false);
    }

    CEGUI::Window* version = CEGUI::WindowManager::getSingleton().createWindow(
        RenaiSkinManager::GetSingleton()->mySkinName + "/StaticText", "version");
    version->setEnabled(false);
    version->setProperty("TextColours", "tl:FF660000 tr:FF660000 bl:FF660000 br:FF660000");
    version->setText("Demo v1.0.4");
    version->setProperty("HorzFormatting", "RightAligned");
    version->setProperty("VertFormatting", "CentreAligned");
    version->setHorizontalAlignment(CEGUI::HA_CENTRE);
    version->setVerticalAlignment(CEGUI::VA_BOTTOM);
    // Centred at 0.98 of the width, the label leaves 0.01 free on either side, which keeps its
    // right-aligned text off the window's edge.
    setRelativeSize(version, 0.98f, 0.05f);
    myWindow->addChild(version);

    Log()->Write(RENAI_LOG_INFO, "RenaiScreenMainMenu initialized.");
}

RenaiScreenMainMenu::~RenaiScreenMainMenu()
{
    DeleteShower();
    // The settings window belongs to its panel, not to this screen's tree; the panel may have
    // gone first (the game screen is destroyed before this one).
    if (mySettingsWindow != nullptr &&
        CEGUI::WindowManager::getSingleton().isAlive(mySettingsWindow) &&
        mySettingsWindow->getParent() == myWindow)
        myWindow->removeChild(mySettingsWindow);
    // The audio manager may already be gone when the screens are destroyed, hence the test that
    // the other methods do without.
    if (RenaiAudioManager* audio = Audio())
        audio->KillAudioLoop();
    Log()->Write(RENAI_LOG_INFO, "RenaiScreenMainMenu deinitialized.");
}

void RenaiScreenMainMenu::Show()
{
    // The story state is reset on each visit, not once at the start: HandleNew loads nothing
    // itself and relies on the defaults read here, even after a game was played.
    if (RenaiEngine::GetSingleton()->LoadDefaultVolatiles() != 0)
        Log()->Quit("Could not read the story data %s.", RenaiEngine::VolatilesPath());
    // The title picture is read only while it becomes the background: a texture from then on.
    DfLodLoad(theTitlePicture);
    SetBackground(theTitlePicture);
    DfLodFree(theTitlePicture);
    myFrame.SetKeyWindow(nullptr);

    if (mySettingsWindow == nullptr)
        mySettingsWindow = FindSettingsWindow();
    // The pointer is kept between visits while the window belongs to another screen, so it is
    // checked with the window manager before it is used. A dead one becomes null, and
    // HandleSettings then does nothing.
    if (mySettingsWindow != nullptr &&
        !CEGUI::WindowManager::getSingleton().isAlive(mySettingsWindow))
        mySettingsWindow = nullptr;
    // A CEGUI window has one parent at a time, so the panel leaves its old one before it joins
    // this screen. Its user data names the container that HandleSettings fades out for it.
    if (mySettingsWindow != nullptr && mySettingsWindow->getParent() != myWindow)
    {
        if (CEGUI::Window* parent = mySettingsWindow->getParent())
            parent->removeChild(mySettingsWindow);
        myWindow->addChild(mySettingsWindow);
        mySettingsWindow->setUserData(myButtonContainer);
    }

    // Continue needs a slot that exists and whose file time can be read; Load asks only whether
    // there is a save file in the range.
    myContinueButton->setEnabled(GetLastModifiedSlot() >= 0);
    myLoadButton->setEnabled(
        RenaiEngine::GetSingleton()->DoesExistSaveFile(theFirstSlot, theLastSlot));

    // New comes first; a button that cannot be used takes no part in keyboard navigation.
    myKeyOrder = {myNewButton};
    for (CEGUI::Window* button :
         {myContinueButton, myLoadButton, mySettingsButton, myOmakeButton, myExitButton})
    {
        if (!button->isDisabled())
            myKeyOrder.push_back(button);
    }

    myNewBadge->setVisible(GetHaveNewOmake());

    RenaiScreen::Show();
    // Activation needs a visible tree, so it follows the base's Show.
    myButtonContainer->activate();
}

void RenaiScreenMainMenu::Hide()
{
    myFrame.EndKeyboard();
    // The picture is uploaded again on the next show; hidden, it would only hold memory.
    SetBackground("");
    RenaiScreen::Hide();
}

void RenaiScreenMainMenu::FadeIn(bool instant)
{
    // Music and petals start with the fade and not in Show, so they run while the screen is still
    // coming up.
    Audio()->StartMusicLoop("BGAUDIO_TITLE_OGG");
    // One shower at a time, however often the screen fades in.
    DeleteShower();
    myShower = new RenaiParticleGroupShower();
    RenaiParticleManager::GetSingleton()->AddGroupToBackground(myShower);
    myShower->Init(500, 0.06f, 0.8f, -0.2f, RenaiModels::GetSingleton()->myPetal, true, true, 0);
    Gui().getMouseCursor().show();
    RenaiScreen::FadeIn(instant);
}

void RenaiScreenMainMenu::FadeOutComplete()
{
    DeleteShower();
    RenaiScreen::FadeOutComplete();
}

// May be called at any time, also twice: without a shower it does nothing. The group leaves the
// manager before it is deleted, so that the manager is not left with a pointer to freed memory.
void RenaiScreenMainMenu::DeleteShower()
{
    if (myShower == nullptr)
        return;
    if (RenaiParticleManager* particles = RenaiParticleManager::GetSingleton())
        particles->RemoveGroupFromBackground(myShower);
    delete myShower;
    myShower = nullptr;
}

// Returns null, with a warning in the log, when the game screen, its window or the panel is not
// there; Show keeps that null and tries again on the next visit.
CEGUI::Window* RenaiScreenMainMenu::FindSettingsWindow()
{
    // The game screen owns the settings panel; its window is found under that screen's root.
    RenaiScreen* game = RenaiScreenManager::GetSingleton()->Get("MainWindow");
    CEGUI::Window* window = game != nullptr && game->GetWindow() != nullptr
                                ? findWindow(game->GetWindow(), "settings")
                                : nullptr;
    if (window == nullptr)
        Log()->Write(RENAI_LOG_WARNING, "The settings panel is not available.");
    return window;
}

bool RenaiScreenMainMenu::BelongsToContainer(const CEGUI::Window* window) const
{
    return window != nullptr && window->getParent() == myButtonContainer;
}

bool RenaiScreenMainMenu::HandleNew(const CEGUI::EventArgs&)
{
    NextScreen("MainWindow", 0, true, true);
    return true;
}

bool RenaiScreenMainMenu::HandleContinue(const CEGUI::EventArgs&)
{
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    // The newest save that loads: one whose header reads but whose game does not is passed
    // over, named. When none loads the menu stays: going on would start from the new-game
    // state, whose first autosave could replace the player's slot 0.
    for (int slot : RenaiSlotsNewestFirst(*engine))
    {
        if (engine->LoadSlot(slot) == 0)
        {
            NextScreen("MainWindow", 0, true, true);
            return true;
        }
        Log()->Write(RENAI_LOG_WARNING, "Could not load the save in slot %d: %s.", slot,
                     engine->GetLastSlotFailure().c_str());
    }
    return true;
}

bool RenaiScreenMainMenu::HandleLoad(const CEGUI::EventArgs&)
{
    // The number passed along is the file screen's mode, so it has to be a RenaiFileMode value.
    NextScreen("File", RENAI_FILE_LOAD_MENU, true, true);
    return true;
}

bool RenaiScreenMainMenu::HandleOmake(const CEGUI::EventArgs&)
{
    NextScreen("Omake", 0, true, true);
    return true;
}

bool RenaiScreenMainMenu::HandleQuit(const CEGUI::EventArgs&)
{
    RenaiClient::GetSingleton()->Quit();
    return true;
}

bool RenaiScreenMainMenu::HandleSettings(const CEGUI::EventArgs&)
{
    if (mySettingsWindow == nullptr)
        return true;
    // Both fades share one composite and one length, so panel and buttons cross over together. The
    // composite is tagged with the button container.
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    RenaiWidgetFrame::FadeIn(composite, mySettingsWindow, 1.0f, theSettingsFadeTicks, true);
    RenaiWidgetFrame::FadeOut(composite, myButtonContainer, 0.0f, theSettingsFadeTicks, true);
    RenaiWidgetMoverManager::GetSingleton()->Add(composite, myButtonContainer, true);
    RenaiClient::GetSingleton()->VolumeShortcutDisable();
    return true;
}

bool RenaiScreenMainMenu::HandleBadgeEnter(const CEGUI::EventArgs&)
{
    // Passes the hover on as if the mouse had entered the gallery button itself, so the button's
    // own subscriptions for growing and sound run; HandleBadgeLeave undoes it the same way.
    fireMouseEvent(myOmakeButton, CEGUI::Window::EventMouseEntersSurface);
    return true;
}

bool RenaiScreenMainMenu::HandleBadgeLeave(const CEGUI::EventArgs&)
{
    fireMouseEvent(myOmakeButton, CEGUI::Window::EventMouseLeavesSurface);
    return true;
}

// The settings panel is asked first, so that the arrows do not move the menu under it. Otherwise
// navigation starts from the active button or, with none active, from the window under the mouse,
// and the key goes on to the frame.
bool RenaiScreenMainMenu::HandleKey(const CEGUI::EventArgs& args)
{
    const unsigned key = static_cast<const CEGUI::KeyEventArgs&>(args).scancode;
    if (RenaiWidgetSettings::PassKey(mySettingsWindow, CEGUI::Window::EventKeyDown, key))
        return true;
    CEGUI::Window* current = myButtonContainer->getActiveChild();
    if (current == nullptr)
        current = Gui().getWindowContainingMouse();
    myFrame.HandleKey(key, current);
    return true;
}

void RenaiScreenMainMenu::HandleKeyUp(int scanCode)
{
    // Escape closes the settings panel on its release.
    RenaiWidgetSettings::PassKey(mySettingsWindow, CEGUI::Window::EventKeyUp,
                                 static_cast<unsigned>(scanCode));
}

int RenaiScreenMainMenu::GetLastModifiedSlot()
{
    return RenaiLastModifiedSlot(*RenaiEngine::GetSingleton());
}

// Takes the front of the sorted list, or -1 when the list is empty, so it agrees with the slot
// that Continue tries first.
int RenaiLastModifiedSlot(RenaiEngine& engine)
{
    const std::vector<int> slots = RenaiSlotsNewestFirst(engine);
    return slots.empty() ? -1 : slots.front();
}

// Collects time and slot pairs in ascending slot order and sorts them by falling time. The sort
// must be stable, for that alone keeps the lower slot first among equal times: slots 2, 5 and 7
// with times 100, 300 and 300 give 5, 7, 2.
std::vector<int> RenaiSlotsNewestFirst(RenaiEngine& engine)
{
    std::vector<std::pair<long, int>> found;
    for (int slot = theFirstSlot; slot <= theLastSlot; ++slot)
    {
        long time = 0;
        // A slot whose time cannot be read is left out, so it neither enables Continue nor is
        // tried by it.
        if (engine.DoesExistSaveFile(slot) && engine.GetSaveFileTime(slot, &time) == 0)
            found.emplace_back(time, slot);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<int> slots;
    for (const auto& entry : found)
        slots.push_back(entry.second);
    return slots;
}

// Stops at the first gallery entry that is unlocked but not seen; with none, or with an empty
// list, the badge stays hidden.
bool RenaiScreenMainMenu::GetHaveNewOmake()
{
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    for (uint32_t id : engine->GetOmakeWellOrderedList())
    {
        const SerdesOmake* omake = engine->GetOmake(id);
        RENAI_ASSERT(omake);
        // A counter at or below 0 counts as unlocked.
        if (omake->counter <= 0 && omake->seen == 0)
            return true;
    }
    return false;
}
