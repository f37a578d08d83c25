/*
 * Runs the game on screen: it answers engine notifications and script commands by driving widgets,
 * tokens, background, portraits and showers. Tick gives the widgets their turn, then the engine,
 * then lets a waiting script go on once nothing holds it busy. A day's result passes from
 * ActivityResult, which lands a token, through EventBegin and EventEnd, which fade tokens out and
 * in, to PeriodEndCallback, which clears them away. myResultDelay makes the steps after a landing
 * wait for it, and a day token's enabled flag marks a day that has a result.
 */
#include "Main/screenmainwindow.h"

#include "Datafile/datafile.h"
#include "Datafile/lod.h"
#include "Engine/egcalendar.h"
#include "Main/audiomanager.h"
#include "Main/clientrandom.h"
#include "Main/engine.h"
#include "Main/image.h"
#include "Main/keys.h"
#include "Main/logger.h"
#include "Main/models.h"
#include "Main/paperdollmanager.h"
#include "Main/particlegroupshower.h"
#include "Main/particlemanager.h"
#include "Main/skinmanager.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoveropengl.h"
#include "Particles/domain.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"
#include "Utilities/memoryusage.h"

#include <CEGUI/CEGUI.h>
#include <GL/gl.h>

#include <cmath>
#include <iterator>
#include <type_traits>
#include <cstdint>
#include <cstdlib>

namespace {

// LoadRoom recognises a room by these two names alone; a background under another name gets no
// souvenirs.
constexpr const char* kRoomDay = "BACKGROUNDROOM_PNG";
constexpr const char* kRoomNight = "BACKGROUNDROOMNIGHT_PNG";
// Counted in drawn frames, not in ticks: CameraShake takes one off each time the background is
// drawn.
constexpr int kShakeFrames = 100;
constexpr int kPopupFadeTicks = 30;
constexpr int kOkGrowTicks = 10;
constexpr float kOkGrowFactor = 1.2f;
// Sizes are fractions of the parent. Width is three quarters of height for both kinds of token,
// which makes them square on a 4:3 area: 0.07 of 800 and 0.0933 of 600 are both 56 pixels.
constexpr float kDayTokenWidth = 0.07f;
constexpr float kDayTokenHeight = 0.093333334f;
constexpr float kEventTokenWidth = 0.1f;
constexpr float kEventTokenHeight = 0.13333334f;
constexpr float kTokenZ = -0.1f;
constexpr float kStripY = 0.2f;

// One keepsake in the room: it appears once its story variable is not 0, with a separate picture
// for the day and the night room.
struct Souvenir
{
    uint32_t variable;
    int x, y;  // in the high-resolution room
    const char* day;
    const char* night;
};

// Indices into this table are not indices into kEndingFirst, which has no entry here for 3: the
// fourth row belongs to kEndingFirst[4]. mySouvenirsEarned stores positions in this table.
const Souvenir theSouvenirs[] = {
    {story::kEndingFirst[0], 516, 366, "ROOMSOUVENIRALICE_PNG", "ROOMNIGHTSOUVENIRALICE_PNG"},
    {story::kEndingFirst[1], 394, 438, "ROOMSOUVENIRAYA_PNG", "ROOMNIGHTSOUVENIRAYA_PNG"},
    {story::kEndingFirst[2], 656, 607, "ROOMSOUVENIRHIROSHI_PNG", "ROOMNIGHTSOUVENIRHIROSHI_PNG"},
    {story::kEndingFirst[4], 182, 540, "ROOMSOUVENIRKAZUKI_PNG", "ROOMNIGHTSOUVENIRKAZUKI_PNG"},
    {story::kEndingFirst[5], 226, 330, "ROOMSOUVENIRKIKU_PNG", "ROOMNIGHTSOUVENIRKIKU_PNG"},
    {story::kEndingFirst[6], 148, 418, "ROOMSOUVENIRNAOKO_PNG", "ROOMNIGHTSOUVENIRNAOKO_PNG"},
    {story::kEndingFirst[7], 676, 518, "ROOMSOUVENIRRENA_PNG", "ROOMNIGHTSOUVENIRRENA_PNG"},
    {story::kEndingFirst[8], 764, 384, "ROOMSOUVENIRSUZU_PNG", "ROOMNIGHTSOUVENIRSUZU_PNG"},
    {story::kEndingFirst[9], 604, 312, "ROOMSOUVENIRYUI_PNG", "ROOMNIGHTSOUVENIRYUI_PNG"},
};

// The result kinds, by the value of the day's result variable.
const char* const theResultKinds[9] = {"Event", "Date", "Exam", "Rest", "Sick",
                                       "XX",    "X",    "O",    "OO"};

// Window names of the day labels in the order of the calendar's weekday numbers less one, so index
// 0 is weekday 1. theDayX follows the same order.
const char* const theDayLabels[7] = {"monday", "tuesday",  "wednesday", "thursday",
                                     "friday", "saturday", "sunday"};
// Where each weekday's token lands; Saturday and Sunday share the places of Tuesday and Thursday.
const float theDayX[7] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.4f, 0.6f};

// What a button added by the script needs. The callback and the event field belong together: with
// an event, the callback receives the event's id as its data, else it receives the screen, and
// each callback casts its data accordingly.
struct SystemButton
{
    const char* name;
    const char* imageset;
    const char* tooltip;
    int order;
    RenaiWidgetButtonPanel::ButtonCallback callback;
    uint32_t event;  // the data for ButtonEvent; 0 for the screen's own buttons
    uint32_t counterVariable;
};

// The script picks a row by its index, so rows must not be moved; the place on the panel comes
// from the order number instead. Index 0, System, has order 6, while index 4, Angel, has order 1.
const SystemButton theSystemButtons[6] = {
    {"System", "system", "View system options.", 6, &RenaiScreenMainWindow::ButtonSystem, 0, 0},
    {"Map", "map", "View the map.", 4, &RenaiScreenMainWindow::ButtonMap, 0, 0},
    {"Calendar", "calendar", "View the calendar.", 3, &RenaiScreenMainWindow::ButtonCalendar, 0, 0},
    {"Phone", "phone", "Open the phone book.", 2, &RenaiScreenMainWindow::ButtonPhone, 0, 0},
    {"Angel", "angel", "Speak to the angel.", 1, &RenaiScreenMainWindow::ButtonEvent,
     RENAI_ANGEL_EVENT, 0},
    {"CharSheet", "charsheet", "View/modify character information.", 5,
     &RenaiScreenMainWindow::ButtonEvent, RENAI_CHAR_SHEET_EVENT, RENAI_FREE_STAT_POINTS_VARIABLE},
};

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

RenaiLogger* Log()
{
    return RenaiLogger::GetSingleton();
}

// Carries an id through a callback's void pointer by value. The result points at nothing and must
// never be dereferenced; DataId turns it back into the same 32 bits.
void* IdData(uint32_t id)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}

uint32_t DataId(void* data)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
}

// For ids that the story data must contain: an unknown id is an error and fails the assertion, so
// callers do not test for null. KnownEvent does the same for events.
SerdesActivity* KnownActivity(uint32_t id)
{
    SerdesActivity* activity = Engine()->GetActivity(id);
    RENAI_ASSERT(activity && "activity");
    return activity;
}

SerdesEvent* KnownEvent(uint32_t id)
{
    SerdesEvent* event = Engine()->GetEvent(id);
    RENAI_ASSERT(event && "event");
    return event;
}

// Reads the low 16 bits as a signed number, so a stored 0xFFFF comes out as -1. EventEnd counts on
// this when it tests for a negative kind.
int ResultKind()
{
    SerdesVariable* variable = Engine()->GetVariable(RENAI_ACTIVITY_RESULT_VARIABLE);
    RENAI_ASSERT(variable && "variable");
    return static_cast<int16_t>(variable->value);
}

void AddMover(RenaiWidgetMover* mover)
{
    RenaiWidgetMoverManager::GetSingleton()->Add(mover, nullptr, true);
}

// A fade of one window on its own, added without tag.
RenaiWidgetMoverFader* Fade(CEGUI::Window* window, float alpha, int ticks, int delay, bool lock)
{
    // The fader is returned after it has been added, so that callers can still attach their begin
    // and end callbacks to it.
    auto* fader = new RenaiWidgetMoverFader(window, alpha, ticks, delay, lock);
    AddMover(fader);
    return fader;
}

// Turns a centre into the corner that CEGUI places by. The event token, 0.1 by 0.1333 in size and
// centred on 0.5, 1.1, gets its corner at 0.45, 1.0333, just below the lower edge of the screen.
void PlaceCentre(CEGUI::Window* window, float x, float y)
{
    setRelativePosition(window, x - getRelativeWidth(window) / 2.0f,
                        y - getRelativeHeight(window) / 2.0f);
}

// Tokens show the one image of a result imageset; the name stays on the token for whoever
// asks what it shows.
void SetTokenImage(RenaiWidgetActivityToken& token, const std::string& imageset)
{
    token.setImage(imageset, "activity");
    token.setUserString("ResultImageset", imageset);
}

// Numbers the names 0 to 6 and starts over, so that a screen made again gives its seven day tokens
// the same names as before.
std::string NextTokenName()
{
    static int theNext = 0;
    return "ActivityToken" + std::to_string(theNext++ % 7);
}

std::string ResultTexturePath(const char* kind)
{
    return "./datafiles/" + RenaiSkinManager::GetSingleton()->mySkinName + "/imagesets/results" +
           kind + ".tga";
}

}  // namespace

RenaiScreenMainWindow::ActivityData::ActivityData() : token(NextTokenName())
{}

RenaiScreenMainWindow::RenaiScreenMainWindow()
    : RenaiScreen("layouts/mainWindow.layout", ""),
      myFrontDecals(SERDES_ORI_FRONT),
      myBackDecals(SERDES_ORI_BACK),
      myStatBox(myWindow),
      myTextBox(),
      myWaitBox(true),
      myMap(myWindow),
      myCalendar(myWindow),
      myPhoneBook(myWindow),
      myButtonPanel(myWindow),
      myMoviePlayer(true),
      myCharGenOverview(&myCharGenName, &myCharGenBirthday, &myCharGenBlood, &myCharGenStats,
                        &myCharGenQuirks),
      myEventToken("EventToken")
{
    // Wraps a member widget so that the loops below can treat all of them alike. The wrapper takes
    // the widget by reference and the screen still owns it; the roles decide which loops reach it.
    const auto hold = [this](auto& widget, unsigned roles) {
        using Widget = std::remove_reference_t<decltype(widget)>;
        myWidgets.push_back({std::make_unique<RenaiWidgetOf<Widget>>(widget), roles});
    };
    // The order matters for the keys: HandleKey offers a key to these widgets from top to bottom
    // until one takes it, so the text box comes before the button panel and both before the
    // pop-ups.
    hold(myMoviePlayer, kTicks);
    hold(myTextBox, kTicks | kTakesKeys);
    hold(myWaitBox, kTicks);
    hold(myStatBox, kTicks);
    hold(myButtonPanel, kTicks | kTakesKeys);
    hold(myPhoneBook, kTicks | kTakesKeys | kHidesTogether | kPopUp);
    hold(myCalendar, kTicks | kTakesKeys | kHidesTogether | kPopUp);
    hold(myMap, kTicks | kTakesKeys | kHidesTogether | kPopUp);
    hold(mySystem, kTicks | kTakesKeys | kHidesTogether | kPopUp);
    // The settings panel hides with the others but is no pop-up here: the keys reach it through
    // PassKey, and the right button does not count it among the windows it closes.
    hold(mySettings, kHidesTogether);

    myExtrasObserver.Register(this);
    myFlowObserver.Register(this);
    myEventObserver.Register(this);
    myBackgroundObserver.Register(this);
    myPaperdollObserver.Register(this);
    myMiscellaneousObserver.Register(this);
    myCustomObserver.Register(this);
    myWidgetObserver.Register(this);
    myActivityObserver.Register(this);
    myGuiObserver.Register(this);

    myMessageBox = findWindow(Root(), "messagebox");
    RENAI_ASSERT(myMessageBox);
    // HandleButton does not look at which key it was, so a key press that reaches the message box
    // confirms it just as a click on the button does.
    myMessageBox->subscribeEvent(
        CEGUI::Window::EventKeyDown,
        CEGUI::Event::Subscriber(&RenaiScreenMainWindow::HandleButton, this));
    myMessageOk = findWindow(myMessageBox, "messageok");
    RENAI_ASSERT(myMessageOk);
    myMessageOk->subscribeEvent(
        CEGUI::Window::EventMouseButtonUp,
        CEGUI::Event::Subscriber(&RenaiScreenMainWindow::HandleButton, this));
    myMessageOk->subscribeEvent(
        CEGUI::Window::EventMouseEntersSurface,
        CEGUI::Event::Subscriber(&RenaiScreenMainWindow::HandleOkEnter, this));
    myMessageOk->subscribeEvent(
        CEGUI::Window::EventMouseLeavesSurface,
        CEGUI::Event::Subscriber(&RenaiScreenMainWindow::HandleOkLeave, this));
    // The resting size, from which HandleOkEnter and HandleOkLeave work out their targets.
    rememberArea(myMessageOk);

    myResultWindow = findWindow(Root(), "result");
    RENAI_ASSERT(myResultWindow);
    myResultWindow->setEnabled(false);
    CreateResultIcon();

    myMoviePlayer.SetWindow(findWindow(Root(), "movieFrame/image"));

    Root()->addChild(myTextBox.GetWindow());
    myWaitBox.SetParent(Root());
    for (RenaiWidgetModalPanel* panel : CharGenPanels())
        Root()->addChild(panel->GetWindow());
    Root()->addChild(mySettings.GetWindow());
    mySystem.SetMainWindow(Root());
    mySystem.SetSettingsWindow(mySettings.GetWindow());
    // A function and not a pointer, because the script adds and removes these buttons during the
    // game: the button is looked up when it is needed.
    mySystem.SetThumbnailSource([this] { return myButtonPanel.GetButton("System"); });
    // The pop-ups zoom out of their panel buttons, found through the panel: a story activity
    // could carry the same name.
    myCalendar.SetThumbnailSource([this] { return myButtonPanel.GetButton("Calendar"); });
    myMap.SetThumbnailSource([this] { return myButtonPanel.GetButton("Map"); });
    myPhoneBook.SetThumbnailSource([this] { return myButtonPanel.GetButton("Phone"); });

    Root()->subscribeEvent(CEGUI::Window::EventKeyDown,
                           CEGUI::Event::Subscriber(&RenaiScreenMainWindow::HandleKey, this));
    Root()->setVisible(false);

    // The back layer sits on the border window but is painted by DrawBackground, under the
    // portraits; the front layer sits on the root.
    myBackDecals.SetWindow(findWindow(Root(), "border"));
    myBackDecals.SetDrawsItsDecals(true);
    myFrontDecals.SetWindow(Root());
    Log()->Write(RENAI_LOG_INFO, "RenaiScreenMainWindow initialized.");
}

// Windows held by members are taken out of the root while both still exist, so that the tree does
// not destroy them with itself. The observers are deregistered by hand before the members they
// report to are gone.
RenaiScreenMainWindow::~RenaiScreenMainWindow()
{
    StopExtraShower();
    // The tokens are this screen's own: they leave the window tree before it goes.
    for (ActivityData& day : myActivityData)
    {
        Root()->removeChild(&day.token);
        day.token.destroy();
    }
    Root()->removeChild(&myEventToken);
    myEventToken.destroy();
    Root()->removeChild(myTextBox.GetWindow());
    for (RenaiWidgetModalPanel* panel : CharGenPanels())
        Root()->removeChild(panel->GetWindow());

    myExtrasObserver.Deregister();
    myFlowObserver.Deregister();
    myEventObserver.Deregister();
    myBackgroundObserver.Deregister();
    myPaperdollObserver.Deregister();
    myMiscellaneousObserver.Deregister();
    myCustomObserver.Deregister();
    myWidgetObserver.Deregister();
    myActivityObserver.Deregister();
    myGuiObserver.Deregister();

    myShowers.Deactivate();
    Log()->Write(RENAI_LOG_INFO, "RenaiScreenMainWindow deinitialized.");
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void RenaiScreenMainWindow::Show()
{
    RenaiScreen::Show();
    // The keys reach the screen only through an active window: a game entered by the keys alone
    // takes the arrows at once, as the menu did.
    Root()->activate();
    // Comes before a room can be drawn: LoadRoom paints only the souvenirs listed here. Hide
    // empties the list and frees the pictures, so each show starts anew.
    AddRoomSouvenirs();
    CmdDrawBackground("");
    HideWidgets();
    myTextBox.Hide();
    myTextBox.FadeIn(0);
    myStatBox.SlideOut(true);
    // Set by CmdEndCycle when the screen follows itself: the buttons then survive this one show.
    // The flag is used up here, so the next show resets the panel again.
    if (myKeepButtons)
        myKeepButtons = false;
    else
        myButtonPanel.Reset();
    myButtonPanel.Enable(false);
    myInterfaceToggleAllowed = false;

    RenaiEngine* engine = Engine();
    // A missing variable counts as not a new game. The game's beginning is announced before the
    // session procedures run, so these already see what it changed.
    SerdesVariable* newGame = engine->GetVariable(RENAI_NEW_GAME_VARIABLE);
    if (newGame != nullptr && newGame->value != 0)
        engine->NotifyGameBegin();
    for (uint32_t procedure : story::kSessionBeginProcedures)
    {
        const int retval = engine->DoProcedure(EG_PLAYER_ID, engine->GetCurrentDate(), procedure);
        RENAI_ASSERT(retval == EG_OK);
    }
    // Loaded by way of this class's own SetBackground, so that a room gets its souvenirs painted
    // in.
    if (!myBackgroundName.empty())
        SetBackground(myBackgroundName);
    myStatBox.ShowChanges(true);
    myTextBox.Clear();
    myTextBox.Hide();
    InitMouseTrail();
    // Last, so that listeners find the procedures run, the stat box up to date and the text box
    // cleared.
    engine->NotifyGameSessionBegin();
}

void RenaiScreenMainWindow::Hide()
{
    // Matches the loads in AddRoomSouvenirs one for one, since both pictures of a souvenir were
    // listed there.
    for (const char* name : mySouvenirsLoaded)
        DfLodFree(name);
    mySouvenirsLoaded.clear();
    mySouvenirsEarned.clear();
    RenaiScreen::Hide();
}

void RenaiScreenMainWindow::FadeIn(bool instant)
{
    // An event that is already running keeps the season's showers off; EventEnd switches them on
    // again.
    if (Engine()->GetCurrentEvent() == nullptr)
    {
        myShowers.Activate();
        myShowers.SetDate(Engine()->GetCurrentDate());
    }
    RenaiScreen::FadeIn(instant);
}

void RenaiScreenMainWindow::FadeInComplete()
{
    RenaiScreen::FadeInComplete();
}

void RenaiScreenMainWindow::FadeOutComplete()
{
    RenaiEngine* engine = Engine();
    // The session's end is announced while its data still stand; the closing procedure and the
    // removal of showers and mouse trail follow.
    engine->NotifyGameSessionEnd();
    const int retval =
        engine->DoProcedure(EG_PLAYER_ID, engine->GetCurrentDate(), RENAI_SESSION_END_PROCEDURE);
    RENAI_ASSERT(retval == EG_OK);
    myShowers.Deactivate();
    CleanupMouseTrail();
    RenaiScreen::FadeOutComplete();
}

bool RenaiScreenMainWindow::IsFaded()
{
    // The text box has a fade of its own, which the script drives through the overlay command, so
    // either of the two can darken the screen.
    return RenaiScreen::IsFaded() || myTextBox.IsFaded();
}

void RenaiScreenMainWindow::MarkChanges()
{
    // Portraits breathe and blink now and then; the areas they change are marked.
    RenaiPaperDollManager::GetSingleton()->TakeDrawsChanged();
}

bool RenaiScreenMainWindow::IsStill()
{
    // A shake or a film changes the picture without any window changing, so both rule out a still
    // screen.
    return RenaiScreen::IsStill() && myShakeCount == 0 && !myMoviePlayer.IsPlaying();
}

bool RenaiScreenMainWindow::BackgroundFillsWindow()
{
    // A shaking camera moves the background off an edge.
    return myShakeCount == 0 && RenaiScreen::BackgroundFillsWindow();
}

void RenaiScreenMainWindow::DrawBackground()
{
    RenaiPaperDollManager* dolls = RenaiPaperDollManager::GetSingleton();
    if (myShakeCount > 0)
        CameraShake();
    else
        dolls->CoverUnderPortraits();  // what an opaque portrait hides is not drawn under it
    RenaiScreen::DrawBackground();
    // The back layer of decals lies between the background and the portraits; the portraits
    // stand behind the toolkit's windows, the front layer of decals among them.
    myBackDecals.Draw();
    dolls->Draw();
    // Called on every frame, also during a shake, when no cover was asked for.
    RenaiEndCover();
}

void RenaiScreenMainWindow::DrawForeground()
{
    RenaiScreen::DrawForeground();
}

void RenaiScreenMainWindow::Tick()
{
    RenaiScreen::Tick();
    // Widgets run before the engine, so what they release in this tick is already seen by the busy
    // test below.
    for (const HeldWidget& held : myWidgets)
    {
        if (held.roles & kTicks)
            held.widget->Tick();
    }
    RenaiEngine* engine = Engine();
    engine->Tick();

    // The script asked to go on through HaveCmdBlock and does so once no hold is left. The flag is
    // cleared before the call because EventAdvance may ask again at once; clearing it afterwards
    // would lose that request and the script would stand still.
    if (myCmdBlockPending && engine->GetEngineState() != EG_STATE_IDLE && !engine->IsBusy())
    {
        myCmdBlockPending = false;
        engine->EventAdvance(EG_PLAYER_ID);
    }
    // A pause from a procedure outside an event counts down too: nothing else would end it.
    if (myCmdBlockPending || engine->GetCurrentEvent() == nullptr)
    {
        // A negative count means no timed pause. A pause of 3 counts down over three ticks and
        // ends on the fourth; as the busy test above has run by then, a waiting script goes on in
        // the tick after at the earliest.
        if (myPauseCount >= 0)
        {
            if (myPauseCount == 0)
            {
                EndPause();
                myPauseCount = -1;
            }
            --myPauseCount;
        }
        if (myMessageBox->isVisible())
            myMessageBox->moveToFront();
    }
}

// Loads both pictures of each earned souvenir, because the script may switch between the day and
// the night room at any time during the session.
void RenaiScreenMainWindow::AddRoomSouvenirs()
{
    for (size_t i = 0; i < std::size(theSouvenirs); ++i)
    {
        const Souvenir& souvenir = theSouvenirs[i];
        SerdesVariable* variable = Engine()->GetVariable(souvenir.variable);
        RENAI_ASSERT(variable && "variable");
        if (variable->value == 0)
            continue;
        DfLodLoad(souvenir.day);
        DfLodLoad(souvenir.night);
        mySouvenirsLoaded.push_back(souvenir.day);
        mySouvenirsLoaded.push_back(souvenir.night);
        RENAI_ASSERT(DfFindBitmap(souvenir.day) && DfFindBitmap(souvenir.night));
        mySouvenirsEarned.push_back(i);
    }
}

// Paints the earned souvenirs into the freshly read room bitmap. True means that a room was read
// and the caller has to free it after use; for other names nothing is read and the result is
// false.
bool RenaiScreenMainWindow::LoadRoom(const std::string& name)
{
    const bool night = name == kRoomNight;
    if (!night && name != kRoomDay)
        return false;
    DfLodLoad(name.c_str());
    DfBitmap room = DfFindBitmap(name.c_str());
    RENAI_ASSERT(room);
    for (size_t i : mySouvenirsEarned)
    {
        const Souvenir& souvenir = theSouvenirs[i];
        // The table holds high-resolution positions. At a scale of 0.5 the souvenir at 656, 607
        // lands at 328, 304, since 303.5 is rounded away from zero.
        const int x = static_cast<int>(std::lround(DfGetBitmapScaleX() * souvenir.x));
        const int y = static_cast<int>(std::lround(DfGetBitmapScaleY() * souvenir.y));
        DfBitmap picture = DfFindBitmap(night ? souvenir.night : souvenir.day);
        DfBitmapBlit(room, x, y, picture, 0, 0, DfBitmapGetWidth(picture),
                     DfBitmapGetHeight(picture));
    }
    return true;
}

// The room has to be painted before the base loads it by name, for the base takes the bitmap as it
// stands then. The read made in LoadRoom is freed only afterwards; CrossfadeBackground keeps the
// same order.
void RenaiScreenMainWindow::SetBackground(const std::string& name)
{
    const bool room = LoadRoom(name);
    // A room carries the souvenirs drawn into it; the screen frees its own read below.
    LoadBackground(name, room);
    if (room)
        DfLodFree(name.c_str());
}

void RenaiScreenMainWindow::CrossfadeBackground(const std::string& name, int delay, int duration)
{
    const bool room = LoadRoom(name);
    LoadCrossfade(name, delay, duration, room);
    if (room)
        DfLodFree(name.c_str());
}

void RenaiScreenMainWindow::HideWidgets()
{
    for (const HeldWidget& held : myWidgets)
    {
        if (held.roles & kHidesTogether)
            held.widget->Hide();
    }
}

// True when at least one visible widget has one of the given roles; roles are bits, so several can
// be asked for at once.
bool RenaiScreenMainWindow::IsAnyVisible(unsigned role) const
{
    for (const HeldWidget& held : myWidgets)
    {
        if ((held.roles & role) && held.widget->IsVisible())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The event road

void RenaiScreenMainWindow::HaveEvent()
{
    RenaiEngine* engine = Engine();
    // There must be an event on the current date when this is called; a day without one fails the
    // assertion.
    SerdesEvent* event = engine->GetEventOnDate(engine->GetCurrentDate());
    RENAI_ASSERT(event && "event");
    const int retval = engine->ExecuteEvent(EG_PLAYER_ID, event->id, true, false);
    RENAI_ASSERT(retval == 0);
}

// Only notes the request. Tick carries it out later, when pauses, pop-ups and locking animations
// no longer hold the script.
void RenaiScreenMainWindow::HaveCmdBlock()
{
    myCmdBlockPending = true;
}

void RenaiScreenMainWindow::EventBegin(uint32_t eventId)
{
    Log()->Write(RENAI_LOG_INFO, "Starting Event: 0x%.8x", eventId);
    // Before the event reads its pictures: the last one's leftovers go first.
    RenaiDropSpareTextures();
    ReturnFreeMemorySoon();
    SerdesEvent* event = KnownEvent(eventId);
    // An open phone book stays, and with it the other widgets that hide together.
    if (!myPhoneBook.IsVisible())
        HideWidgets();
    myButtonPanel.EventBegins();
    myButtonPanel.Disable(false);
    // Within a period the stat box and the buttons are hidden already by PeriodBegin; EventEnd has
    // the matching test.
    if (!Engine()->IsInPeriod())
    {
        myStatBox.Hide();
        myButtonPanel.Hide();
    }
    const int type = event->scalars.type;
    // Only events that are not activities set myEventId, which later lets the player hide the
    // interface during a scene. They also stop the showers, which go on behind an activity.
    if (type != SERDES_EVENT_TYPE_ACTIVITY)
    {
        myShowers.Deactivate();
        myEventId = eventId;
    }
    if (type == SERDES_EVENT_TYPE_ACTIVITY || type == 0)
        return;

    myStatBox.HideDate();
    RenaiModels* models = RenaiModels::GetSingleton();
    const char* imageset = "resultsEvent";
    RenaiModel* model = models->myPetal;
    // The look of the token and its particles: type 5 takes the date's picture with hearts, an
    // exam the exam's with paper, and the rest keep the event's with petals.
    if (type == 5)
    {
        imageset = "resultsDate";
        model = models->myHeart;
    }
    else if (event->scalars.exam == 1)
    {
        imageset = "resultsExam";
        model = models->myPaper;
    }
    SetTokenImage(myEventToken, imageset);
    myEventToken.setEnabled(true);
    myEventToken.setVisible(true);
    myEventToken.SetAlpha(0.5f);
    // Starts out of sight below the lower edge, from where the flight carries it up to 0.5, 0.3.
    PlaceCentre(&myEventToken, 0.5f, 1.1f);
    myEventToken.SetZ(kTokenZ);

    // The token waits for a day token still landing; the script waits for the whole flight.
    const int delay = myResultDelay;
    auto* flight = new RenaiWidgetMoverComposite(0, true);
    auto* rise = new RenaiWidgetMoverOpenGLLinear(&myEventToken, 0.5f, 0.3f, 0.0f, 90, delay, true,
                                                  true, model, false);
    rise->SetSpawnPerTick(10.0f);
    rise->SetNumParticles(1000);
    rise->SetParticleLifespan(100);
    rise->SetVelocityDomain(rpart::SphereDomain(rpart::Vec3(0.0f, 0.05f, 0.0f), 0.12f, 0.0f));
    rise->SetEasingFunction(&RenaiWidgetMover::EasingFunctionInOutQuintic);
    flight->AddMover(rise);
    flight->AddMover(new RenaiWidgetMoverFader(&myEventToken, 1.0f, 60, delay, true));
    auto* spin =
        new RenaiWidgetMoverOpenGLSpinner(&myEventToken, 60, 10.0f, 0.5f, 0.3f, 0.0f, delay, true);
    spin->SetEasingFunction(&RenaiWidgetMover::EasingFunctionOutQuinticEndElasticGentle);
    flight->AddMover(spin);
    // Begins 60 ticks into the flight, when the first fade is done, and lasts 120. With no delay
    // the token is at rest after 90 ticks and gone after 180, which is how long the script is
    // held.
    flight->AddMover(new RenaiWidgetMoverFader(&myEventToken, 0.0f, 120, delay + 60, true));
    flight->RegisterEndCallback(&RenaiWidgetMover::HideWindow, &myEventToken, nullptr);
    AddMover(flight);

    // Makes room for the event token by fading out the days that have a result. Their windows are
    // hidden at the end but stay enabled, and by that EventEnd knows which ones to bring back;
    // disabling them here would lose the week's results from view.
    for (ActivityData& day : myActivityData)
    {
        RENAI_ASSERT(day.text);
        if (day.token.isDisabled())
            continue;
        for (CEGUI::Window* window : {static_cast<CEGUI::Window*>(&day.token), day.text})
            Fade(window, 0.0f, 30, delay, false)
                ->RegisterEndCallback(&RenaiWidgetMover::HideWindow, window, nullptr);
    }
}

void RenaiScreenMainWindow::EventEnd(uint32_t eventId)
{
    RenaiEngine* engine = Engine();
    SerdesEvent* event = KnownEvent(eventId);
    // The counterpart of the test in EventBegin: only an event that stopped the showers starts
    // them again, for the date reached by now.
    if (event->scalars.type != SERDES_EVENT_TYPE_ACTIVITY)
    {
        myShowers.Activate();
        myShowers.SetDate(engine->GetCurrentDate());
    }
    myButtonPanel.Enable(false);
    if (!engine->IsInPeriod())
    {
        myStatBox.Show();
        myButtonPanel.Show();
    }
    myButtonPanel.EventEnds();
    if (myTextBox.IsVisible())
        myTextBox.Hide();
    myEventId = 0;
    // The event has freed what it read.
    RenaiDropSpareTextures();
    ReturnFreeMemorySoon();

    // Other kinds are reported when the activity's animation ends or is suppressed.
    const int kind = ResultKind();
    // Kinds 0 to 2 are Event, Date and Exam. For these the tokens hidden in EventBegin come back
    // here and the result is reported at once.
    if (kind < 0 || kind > 2 || event->scalars.type == 0)
        return;
    myStatBox.ShowDate();
    for (ActivityData& day : myActivityData)
    {
        if (day.token.isDisabled())
            continue;
        for (CEGUI::Window* window : {static_cast<CEGUI::Window*>(&day.token), day.text})
            Fade(window, 1.0f, 30, 0, true)
                ->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, window, nullptr);
    }
    engine->NotifyActivityResult();
}

// Shows the result of today's activity: the weekday's token flies to its place on the strip, its
// label fades in and the matching sound plays. Weekday 6 uses entry 5, Saturday, and lands at 0.4.
void RenaiScreenMainWindow::ActivityResult()
{
    RenaiEngine* engine = Engine();
    const EgDate today = engine->GetCurrentDate();
    const int weekday = engine->GetCalendar()->GetDayOfWeek(today);
    RENAI_ASSERT(weekday >= 1 && weekday <= 7);
    ActivityData& day = myActivityData[weekday - 1];
    const float x = theDayX[weekday - 1];
    const int kind = ResultKind();
    RENAI_ASSERT(kind >= 0 && kind <= 8);

    SetTokenImage(day.token, std::string("results") + theResultKinds[kind]);
    // Sample names are all capitals while the kinds are not: "Event" becomes
    // UIAUDIO_ACTIVITYRESULTEVENT_WAV.
    std::string sample = std::string("UIAUDIO_ACTIVITYRESULT") + theResultKinds[kind] + "_WAV";
    for (char& c : sample)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    RenaiAudioManager::GetSingleton()->PlayUISample(sample.c_str());

    // From here until ResetResultIcon the enabled flag marks this day as one with a result.
    day.token.setEnabled(true);
    day.token.setVisible(true);
    day.token.SetAlpha(0.5f);
    day.token.SetZ(kTokenZ);
    // None of the parts locks, so the script runs on while the token lands. Whatever must not
    // overlap with the landing takes myResultDelay as its own delay.
    auto* landing = new RenaiWidgetMoverComposite(0, false);
    landing->AddMover(new RenaiWidgetMoverOpenGLLinear(&day.token, x, kStripY, 0.0f, 20, 0, false,
                                                       true, nullptr, true));
    landing->AddMover(new RenaiWidgetMoverFader(&day.token, 1.0f, 30, 0, false));
    landing->AddMover(
        new RenaiWidgetMoverOpenGLSpinner(&day.token, 20, 5.0f, x, kStripY, 0.0f, 0, false));
    // The length of the whole landing, kept until ActivityTokenMoveEnd sets it back to 0 or
    // DoPeriodEnd uses it up.
    myResultDelay = landing->NumTicksUntilDone();
    landing->RegisterEndCallback(&RenaiScreenMainWindow::ActivityTokenMoveEnd, this, nullptr);
    AddMover(landing);

    day.text->setVisible(true);
    day.text->setAlpha(0.0f);
    auto* label = new RenaiWidgetMoverComposite(0, false);
    label->AddMover(new RenaiWidgetMoverFader(day.text, 1.0f, 20, 0, false));
    AddMover(label);

    myStatBox.SetDate(today);
}

void RenaiScreenMainWindow::ActivityTokenMoveEnd(void* mainWindow, void*)
{
    static_cast<RenaiScreenMainWindow*>(mainWindow)->myResultDelay = 0;
}

// ---------------------------------------------------------------------------------------------
// Periods and the activity buttons

void RenaiScreenMainWindow::PeriodBegin()
{
    myStatBox.SetPeriod(true);
    // Hides the panels and then clears the last period's tokens, so that every day starts without
    // a result. EventBegin and EventEnd leave the panels alone while the period lasts.
    myStatBox.Hide();
    // Back from a period's days the keys start afresh, whatever its scenes activated meanwhile.
    myButtonPanel.ForgetKeys();
    myButtonPanel.Hide();
    HideWidgets();
    ResetResultIcon();
}

void RenaiScreenMainWindow::PeriodEnd()
{
    DoPeriodEnd(true);
}

// Brings the panels back after the last token has landed, through a trigger that waits
// myResultDelay ticks and then calls PeriodEndCallback. With false the period's end procedure is
// skipped, which CmdEndGame and CmdEndCycle use when they break off a period.
void RenaiScreenMainWindow::DoPeriodEnd(bool runProcedure)
{
    // While the last token lands the script waits too: it goes on once the buttons come back.
    myPeriodEndBusy.Hold();
    AddMover(new RenaiWidgetMoverTrigger(nullptr, &RenaiScreenMainWindow::PeriodEndCallback, this,
                                         myResultDelay));
    // Cleared only after the trigger has taken it: the wait is accounted for, and a later event
    // must not wait a second time.
    myResultDelay = 0;
    myStatBox.SetPeriod(false);
    if (runProcedure)
    {
        RenaiEngine* engine = Engine();
        engine->DoProcedure(EG_PLAYER_ID, engine->GetCurrentDate(), RENAI_PERIOD_END_PROCEDURE);
    }
}

void RenaiScreenMainWindow::PeriodEndCallback(CEGUI::Window*, void* mainWindow)
{
    RENAI_ASSERT(mainWindow);
    auto* self = static_cast<RenaiScreenMainWindow*>(mainWindow);
    self->myStatBox.Show();
    self->myButtonPanel.Show();
    // The hold from DoPeriodEnd ends here; the locking movers added below hold the script in its
    // place for as long as tokens are leaving.
    self->myPeriodEndBusy.Release();
    int n = 0;
    for (ActivityData& day : self->myActivityData)
    {
        if (day.token.isDisabled())
            continue;
        // Staggers the tokens: the first starts at once, the second after 3 ticks, the third after
        // 6. Days without a result are skipped and leave no gap.
        const int delay = 3 * n++;
        CEGUI::Window* token = &day.token;
        const float centreX = getRelativeXPosition(token) + getRelativeWidth(token) / 2.0f;
        auto* retreat = new RenaiWidgetMoverComposite(delay, true);
        retreat->AddMover(
            new RenaiWidgetMoverLinear(token, centreX, 0.4f, 20, 0, true, true, nullptr, true));
        // The second half of the way, 20 ticks after the first: the centre ends half a token's
        // height above the upper edge, so the token is wholly out of sight. The horizontal centre
        // stays the same throughout.
        retreat->AddMover(new RenaiWidgetMoverLinear(
            token, centreX, -getRelativeHeight(token) / 2.0f, 20, 20, true, true, nullptr, true));
        retreat->AddMover(new RenaiWidgetMoverFader(token, 0.0f, 20, 20, true));
        AddMover(retreat);

        auto* fall = new RenaiWidgetMoverComposite(delay, true);
        fall->AddMover(new RenaiWidgetMoverLinearCorner(day.text, getRelativeXPosition(day.text),
                                                        6.0f, 30, 0, true, true, nullptr, true));
        fall->AddMover(new RenaiWidgetMoverFader(day.text, 0.0f, 30, 0, true));
        AddMover(fall);
    }
    // The days just played may have changed what each activity requires, so every one is judged
    // anew before the player chooses again.
    for (auto& entry : Engine()->GetActivityMap())
    {
        RENAI_ASSERT(entry.second);
        Engine()->UpdateActivityAvailability(entry.second->id, EG_PLAYER_ID);
    }
}

void RenaiScreenMainWindow::CmdEndGame()
{
    // Ends the period without its procedure, then announces the game's end before the menu is
    // called for.
    DoPeriodEnd(false);
    Engine()->NotifyGameEnd();
    NextScreen("MainMenu", 0, true, true);
}

void RenaiScreenMainWindow::CmdEndCycle()
{
    DoPeriodEnd(false);
    // The screen is left and entered again for the new cycle; this keeps Show from resetting the
    // panel's buttons on the way.
    myKeepButtons = true;
    NextScreen("MainWindow", 0, true, true);
}

// Brings the activity buttons in line with the game's variables: one whose button variable is not
// 0 gets its button, the others lose theirs. This matters after loading, when the panel may still
// show another game's choice.
void RenaiScreenMainWindow::GameSessionBegin()
{
    RenaiEngine* engine = Engine();
    for (auto& entry : engine->GetActivityMap())
    {
        SerdesActivity* activity = entry.second;
        RENAI_ASSERT(activity && "activity");
        SerdesVariable* variable = engine->GetVariable(activity->buttonVariable);
        RENAI_ASSERT(variable && "variable");
        if (variable->value != 0)
            CmdAddActivity(activity->id);
        else
            CmdRemoveActivity(activity->id);
    }
}

void RenaiScreenMainWindow::DateHasAdvanced()
{
    myShowers.SetDate(Engine()->GetCurrentDate());
}

void RenaiScreenMainWindow::CmdAddActivity(uint32_t activityId)
{
    SerdesActivity* activity = KnownActivity(activityId);
    // The activity's name serves as the button's key and as its imageset, so CmdRemoveActivity,
    // CmdEnableActivity and CmdDisableActivity find it by that name. Its availability is worked
    // out afterwards, when there is a button to enable or disable.
    myButtonPanel.AddButton(
        activity->name, &RenaiScreenMainWindow::ButtonActivity, IdData(activityId), activity->name,
        activity->tooltip ? activity->tooltip : "", activity->buttonId, false, activity, 0);
    Engine()->UpdateActivityAvailability(activityId, EG_PLAYER_ID);
}

void RenaiScreenMainWindow::CmdRemoveActivity(uint32_t activityId)
{
    myButtonPanel.RemoveButton(KnownActivity(activityId)->name);
}

void RenaiScreenMainWindow::CmdEnableActivity(uint32_t activityId)
{
    myButtonPanel.EnableButton(KnownActivity(activityId)->name);
}

void RenaiScreenMainWindow::CmdDisableActivity(uint32_t activityId)
{
    myButtonPanel.DisableButton(KnownActivity(activityId)->name);
}

void RenaiScreenMainWindow::ButtonActivity(void* activityId)
{
    // The button's data is the activity's id, packed by IdData in CmdAddActivity. Scheduling has
    // to succeed, so an activity that cannot be scheduled must have its button disabled.
    const int retval = Engine()->ScheduleActivity(DataId(activityId));
    RENAI_ASSERT(retval == 0);
}

// ---------------------------------------------------------------------------------------------
// Result icons

void RenaiScreenMainWindow::CreateResultIcon()
{
    CEGUI::Renderer* renderer = CEGUI::System::getSingleton().getRenderer();
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    for (const char* kind : theResultKinds)
    {
        const std::string name = std::string("results") + kind;
        const std::string image = name + "/activity";
        // Screens made again (a display restart) find the images from the first time.
        if (images.isDefined(image))
            continue;
        // The texture is looked for separately from the image, because creating one under a name
        // that is already taken is an error in CEGUI.
        CEGUI::Texture& texture = renderer->isTextureDefined(name)
                                      ? renderer->getTexture(name)
                                      : renderer->createTexture(name, ResultTexturePath(kind), "");
        auto& basic = static_cast<CEGUI::BasicImage&>(images.create("BasicImage", image));
        basic.setTexture(&texture);
        basic.setArea(CEGUI::Rectf(0.0f, 0.0f, texture.getOriginalDataSize().d_width,
                                   texture.getOriginalDataSize().d_height));
        basic.setOffset(CEGUI::Vector2f(0.0f, 0.0f));
    }
    for (int i = 0; i < 7; ++i)
    {
        myActivityData[i].text = findWindow(myResultWindow, theDayLabels[i]);
        RENAI_ASSERT(myActivityData[i].text);
        // The tokens are members of this object, not windows made by the window manager, so the
        // root must not destroy them as its children.
        myActivityData[i].token.setDestroyedByParent(false);
        Root()->addChild(&myActivityData[i].token);
    }
    myEventToken.setDestroyedByParent(false);
    Root()->addChild(&myEventToken);
    setRelativeSize(&myEventToken, kEventTokenWidth, kEventTokenHeight);
    PlaceCentre(&myEventToken, 0.5f, 1.1f);
    myEventToken.setVisible(false);
    myEventToken.setEnabled(false);
    // Needs the text pointers filled in by the loop above.
    ResetResultIcon();
}

// Sends every day back to the start: token at the centre in its resting size, token and label
// hidden, the label back at the height from which PeriodEndCallback let it fall. Disabling the
// token marks the day as having no result.
void RenaiScreenMainWindow::ResetResultIcon()
{
    for (ActivityData& day : myActivityData)
    {
        setRelativeArea(&day.token, 0.5f, 0.5f, kDayTokenWidth, kDayTokenHeight);
        day.token.setVisible(false);
        day.token.setEnabled(false);
        day.text->setVisible(false);
        setRelativeYPosition(day.text, getRelativeYPosition(myResultWindow));
    }
}

// ---------------------------------------------------------------------------------------------
// Custom commands

void RenaiScreenMainWindow::CmdCustom(int code, int a, int b)
{
    // The meaning of a and b depends on the code; mostly a chooses the action and b is its value.
    // Unknown codes and actions are ignored without an error.
    switch (code)
    {
    case story::custom::kOverlay:
        if (a == 0)
            myTextBox.FadeOut(b);
        else if (a == 1)
            myTextBox.FadeIn(b);
        break;
    case story::custom::kSystemButton:
        if (a == 0 || a == 1)
        {
            // b is an index into theSystemButtons, so a script with a larger number fails here
            // instead of reading past the table.
            RENAI_ASSERT(b >= 0 && b <= 5);
            const SystemButton& button = theSystemButtons[b];
            if (a == 0)
                myButtonPanel.RemoveButton(button.name);
            else
                myButtonPanel.AddButton(button.name, button.callback,
                                        button.event != 0 ? IdData(button.event) : this,
                                        button.imageset, button.tooltip, button.order, true,
                                        nullptr, button.counterVariable);
        }
        break;
    case story::custom::kTextBox:
        if (a == 0)
            myTextBox.Hide();
        else if (a == 1)
            myTextBox.Clear();
        break;
    case story::custom::kShake:
        // Another shake during a running one starts the count over rather than adding to it.
        myShakeCount = kShakeFrames;
        break;
    case story::custom::kButtonPanel:
        if (a == 0)
            myButtonPanel.Hide();
        else if (a == 1)
        {
            // An interface hidden by the player slides back before the panel is shown.
            // ToggleInterface heeds the script's permission, so this works only while toggling is
            // allowed.
            if (myInterfaceHidden)
                ToggleInterface();
            myButtonPanel.Show();
        }
        break;
    case story::custom::kDateWalk:
        // The script gives the arguments the other way round from DateWalk.
        myMap.DateWalk(b, a);
        break;
    case story::custom::kPhone:
        if (a == 0)
            myPhoneBook.Hide();
        else if (a == 1)
            myPhoneBook.Show(nullptr, nullptr);
        else if (a == 2 || a == 3)
            myPhoneBook.Dial(b, a == 2);
        break;
    case story::custom::kInterfaceToggle:
        if (a == 0 || a == 1)
            myInterfaceToggleAllowed = a == 1;
        break;
    case story::custom::kShowers:
        if (a == 0)
            StopExtraShower();
        else if (a == 1)
        {
            // The old shower goes first, so that there is one at most and its memory is not lost
            // when the pointer is replaced.
            StopExtraShower();
            myShower = new RenaiParticleGroupShower();
            RenaiParticleManager::GetSingleton()->AddGroupToBackground(myShower);
            myShower->Init(500, 0.06f, 0.8f, -0.2f, RenaiModels::GetSingleton()->myWisp, false,
                           false, 0);
        }
        break;
    default:
        break;
    }
}

// Takes the group out of the manager before deleting it, so that no drawing reaches a dead group.
// The manager is tested because the destructor also comes here, possibly after it is gone.
void RenaiScreenMainWindow::StopExtraShower()
{
    if (RenaiParticleManager* particles = RenaiParticleManager::GetSingleton())
        particles->RemoveGroupFromBackground(myShower);
    delete myShower;
    myShower = nullptr;
}

// Shifts the scene by up to 29 units sideways and 0.8 of that downwards; with m = 10 it moves 10
// to the left or right and 8 down. Background, back decals and portraits are drawn after it and so
// move together.
void RenaiScreenMainWindow::CameraShake()
{
    const int m = RenaiRandom() % 30;
    const double v = 0.8 * m;
    // Only even counts are displaced, so every second frame is drawn in its proper place and the
    // picture jolts to and fro; of the 100 frames of a shake, 50 are shifted.
    if (myShakeCount % 2 == 0)
    {
        const double s = RenaiRandom() % 2 == 0 ? 1.0 : -1.0;
        // The camera at (s * m, v, 0) looking down -z with y up: a plain move of the scene.
        glTranslated(-s * m, -v, 0.0);
    }
    --myShakeCount;
}

// The panel is disabled while the map is open, and ModalDismiss enables it again, so the callback
// must be passed to Show. The phone, calendar and system buttons work in the same way.
void RenaiScreenMainWindow::ButtonMap(void* screen)
{
    auto* self = static_cast<RenaiScreenMainWindow*>(screen);
    self->myMap.Show(&RenaiScreenMainWindow::ModalDismiss, screen);
    self->myButtonPanel.Disable(false);
}

void RenaiScreenMainWindow::ButtonPhone(void* screen)
{
    auto* self = static_cast<RenaiScreenMainWindow*>(screen);
    self->myPhoneBook.Show(&RenaiScreenMainWindow::ModalDismiss, screen);
    self->myButtonPanel.Disable(false);
}

void RenaiScreenMainWindow::ButtonCalendar(void* screen)
{
    auto* self = static_cast<RenaiScreenMainWindow*>(screen);
    self->myCalendar.Show(&RenaiScreenMainWindow::ModalDismiss, screen);
    self->myButtonPanel.Disable(false);
}

void RenaiScreenMainWindow::ButtonSystem(void* screen)
{
    auto* self = static_cast<RenaiScreenMainWindow*>(screen);
    self->mySystem.Show(&RenaiScreenMainWindow::ModalDismiss, screen);
    self->myButtonPanel.Disable(false);
}

// Here the data is an event's id and not the screen, as theSystemButtons sets out.
void RenaiScreenMainWindow::ButtonEvent(void* eventId)
{
    Engine()->ExecuteEvent(EG_PLAYER_ID, DataId(eventId), true, false);
}

void RenaiScreenMainWindow::ModalDismiss(void* screen)
{
    static_cast<RenaiScreenMainWindow*>(screen)->myButtonPanel.Enable(false);
}

// ---------------------------------------------------------------------------------------------
// Input

void RenaiScreenMainWindow::HandleKeyDown(int key)
{
    // Return goes on from a pause that waits for a click, as the left button does; not while
    // the quit box or the settings panel is over the screen.
    if (isReturnKey(static_cast<unsigned>(key)) && !myQuitBox->isVisible() &&
        !mySettings.IsVisible())
        HandleMouseDown(0);
}

void RenaiScreenMainWindow::HandleKeyUp(int key)
{
    if (key == RENAI_KEY_ESCAPE)
    {
        // The settings panel takes its own Escape: it closes as its Cancel does, and while it
        // fades out no quit box opens under it.
        if (RenaiWidgetSettings::PassKey(mySettings.GetWindow(), CEGUI::Window::EventKeyUp,
                                         static_cast<unsigned>(key)))
            return;
        // Escape closes the quit box if it is open and otherwise opens it, except over a pop-up
        // message or the settings.
        if (myQuitBox->isVisible())
            QuitBoxHide();
        else if (!myMessageBox->isVisible() && !mySettings.IsVisible())
            QuitBoxShow();
    }
    else if (key == RENAI_KEY_SPACE)
        HandleMouseDown(1);
}

// Button 0, also sent by Return, ends a pause; button 1, also sent by the space bar, closes the
// pop-ups or else hides and shows the interface.
void RenaiScreenMainWindow::HandleMouseDown(int button)
{
    if (button == 0)
    {
        if (myWaitForClick)
        {
            myWaitForClick = false;
            myPauseBusy.Release();
        }
        // A timed pause ends early only if the script allowed it. The count is set to -1 so that
        // Tick does not end the same pause again.
        if (myPauseCount >= 0 && myPauseSkippable)
        {
            myPauseCount = -1;
            myPauseSkippable = false;
            myPauseBusy.Release();
        }
        return;
    }
    if (button != 1)
        return;
    const bool busy = Engine()->IsBusy();
    // Closing the pop-ups uses up the press: without the return, the same press would go on to
    // hide the interface.
    if (!busy && myStatBox.IsVisible() && IsAnyVisible(kPopUp))
    {
        HideWidgets();
        myButtonPanel.Activate();
        return;
    }
    // Toggling is possible in two cases: the player is free to act, with nothing busy and the
    // panel enabled, or a scene is running with the panel hidden, and then even while the script
    // is busy. A scene shown with the buttons still visible does not qualify.
    if ((busy || !myButtonPanel.IsEnabled()) && !(myEventId != 0 && !myButtonPanel.IsVisible()))
        return;
    if (myTextBox.IsBusy() || myMessageBox->isVisible())
        return;
    ToggleInterface();
}

// Slides buttons, text box and stat box out or back in. On the way back, buttons and stat box move
// only if they are meant to be visible, for a scene may have hidden them in the meantime.
void RenaiScreenMainWindow::ToggleInterface()
{
    if (!myInterfaceToggleAllowed)
        return;
    if (myInterfaceHidden)
    {
        myInterfaceHidden = false;
        if (myButtonPanel.IsVisible())
            myButtonPanel.CascadeIn();
        myTextBox.SlideIn(1.0f);
        if (myStatBox.IsVisible())
            myStatBox.SlideIn(false);
    }
    else
    {
        myInterfaceHidden = true;
        myButtonPanel.CascadeOut();
        myTextBox.SlideOut(1.0f);
        myStatBox.SlideOut(false);
    }
}

// Offers the key to the settings, then to the first visible character panel, which keeps it
// whether it uses it or not, and last to the held widgets in their order. The result is true even
// when nobody took the key.
bool RenaiScreenMainWindow::HandleKey(const CEGUI::EventArgs& args)
{
    if (RenaiWidgetSettings::PassKey(mySettings.GetWindow(), CEGUI::Window::EventKeyDown,
                                     static_cast<const CEGUI::KeyEventArgs&>(args).scancode))
        return true;
    for (RenaiWidgetModalPanel* panel : CharGenPanels())
    {
        if (panel->GetWindow()->isVisible())
        {
            panel->Notify(args);
            return true;
        }
    }
    // The panel is disabled while one of its pop-ups is open, which then takes the keys.
    for (const HeldWidget& held : myWidgets)
    {
        if ((held.roles & kTakesKeys) && held.widget->HandleKey(args))
            return true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Scene commands, pauses and pop-ups

void RenaiScreenMainWindow::CmdDrawBackground(const char* name)
{
    // An empty name is valid and clears the background, as Show does.
    SetBackground(std::string(name));
}

void RenaiScreenMainWindow::CmdDrawTiledBackground(const char* name)
{
    SetTiledBackground(std::string(name));
}

void RenaiScreenMainWindow::CmdRestoreBackground(bool night)
{
    SetBackground(night ? kRoomNight : kRoomDay);
}

void RenaiScreenMainWindow::CmdCrossfadeBackground(const char* name, int delay, int duration)
{
    // Requires a running event, unlike the plain background commands: its activity decides below
    // whether the fade is shown at all.
    RenaiEngine* engine = Engine();
    SerdesEvent* event = engine->GetCurrentEvent();
    RENAI_ASSERT(event && "event");
    if (event->scalars.type == SERDES_EVENT_TYPE_ACTIVITY)
    {
        // The player suppressed the activity's animation with its check box.
        SerdesActivity* activity = KnownActivity(event->scalars.activity);
        SerdesVariable* check = engine->GetVariable(activity->checkVariable);
        if (check != nullptr && static_cast<int16_t>(check->value) != 0)
            return;
    }
    CrossfadeBackground(std::string(name), delay, duration);
}

// Duration 0 waits for a click without limit, any other value counts ticks. Each branch resets the
// other's state, so at most one kind of pause is active and a single release ends it.
void RenaiScreenMainWindow::CmdPause(int duration, bool skippable)
{
    RENAI_ASSERT(duration >= 0);
    // A pause while one runs replaces it: the script is still held once.
    if (duration == 0)
    {
        myWaitForClick = true;
        myPauseCount = -1;
        myPauseSkippable = false;
    }
    else
    {
        myWaitForClick = false;
        myPauseCount = duration;
        myPauseSkippable = skippable;
    }
    myPauseBusy.Hold();
}

void RenaiScreenMainWindow::EndPause()
{
    myPauseSkippable = false;
    myPauseBusy.Release();
}

void RenaiScreenMainWindow::CmdPopup(const char* text)
{
    // Story text is shown as written: no markup.
    setUserText(findWindow(myMessageBox, "messagetext"), text);
    myMessageBox->moveToFront();
    // Enabled anew for each message, because HandleButton disables it when the last one is
    // confirmed.
    myMessageOk->setEnabled(true);
    auto* fadeIn = new RenaiWidgetMoverComposite(0, true);
    RenaiWidgetFrame::FadeIn(fadeIn, myMessageBox, 1.0f, kPopupFadeTicks, false);
    AddMover(fadeIn);
    // A second pop-up before the first was confirmed replaces its text and keeps the one count.
    myPopupBusy.Hold();
}

bool RenaiScreenMainWindow::HandleButton(const CEGUI::EventArgs&)
{
    // The box stays visible while it fades out, so a second click or key can still arrive; the
    // disabled button marks the message as answered and keeps the hold from being released twice.
    if (myMessageOk->isDisabled())
        return true;
    myMessageOk->setEnabled(false);
    auto* fadeOut = new RenaiWidgetMoverComposite(0, true);
    RenaiWidgetFrame::FadeOut(fadeOut, myMessageBox, 0.0f, kPopupFadeTicks, false);
    AddMover(fadeOut);
    myPopupBusy.Release();
    return true;
}

bool RenaiScreenMainWindow::HandleOkEnter(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    button->moveToFront();
    // The target comes from the remembered size, not the present one, so entering again in the
    // middle of a movement does not add up: a width of 0.1 grows to 0.12 every time.
    auto* grower = new RenaiWidgetMoverGrower(
        button, getRememberedRelativeWidth(button) * kOkGrowFactor,
        getRememberedRelativeHeight(button) * kOkGrowFactor, kOkGrowTicks, 0, true);
    grower->RegisterEndCallback(&RenaiWidgetMover::SetUserDataNull, button, nullptr);
    RenaiWidgetMoverManager::GetSingleton()->Add(grower, button, true);
    return true;
}

bool RenaiScreenMainWindow::HandleOkLeave(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    // Shrinks back to the remembered size from wherever the growing had got to, under the same
    // tag, the button, as in HandleOkEnter.
    auto* grower =
        new RenaiWidgetMoverGrower(button, getRememberedRelativeWidth(button),
                                   getRememberedRelativeHeight(button), kOkGrowTicks, 0, true);
    grower->RegisterEndCallback(&RenaiWidgetMover::SetUserDataNull, button, nullptr);
    RenaiWidgetMoverManager::GetSingleton()->Add(grower, button, true);
    return true;
}

void RenaiScreenMainWindow::CmdShowMap()
{
    // Opened by the script for a choice, so selection is switched on before the map shows. No
    // dismiss callback is passed: the button panel was not disabled for it and must not be enabled
    // by its closing.
    myMap.SetSelection(true);
    myTextBox.Hide();
    myMap.Show(nullptr, nullptr);
}

void RenaiScreenMainWindow::CmdShowCalendar()
{
    // The same steps as in CmdShowMap, with the calendar as the place to choose.
    myCalendar.SetSelection(true);
    myTextBox.Hide();
    myCalendar.Show(nullptr, nullptr);
}
