// The game screen ("MainWindow"): owns every widget of a game in play, runs the story's events
// for the player (its Tick is the only place the story engine advances), shows each day's result
// in the week strip and carries out the scene, pause, pop-up and custom commands of the story.
// One stay on this screen is one game session. Owned by the screen manager.
#pragma once

#include "Engine/egobservers.h"
#include "Main/busyhold.h"
#include "Main/decalgroup.h"
#include "Main/observerregistration.h"
#include "Main/observers.h"
#include "Main/particlegroupshowerseasonalmanager.h"
#include "Main/screen.h"
#include "Main/storyids.h"
#include "Main/widget.h"
#include "Main/widgetactivitytoken.h"
#include "Main/widgetbuttonpanel.h"
#include "Main/widgetcalendar.h"
#include "Main/widgetchargenbirthday.h"
#include "Main/widgetchargenblood.h"
#include "Main/widgetchargenname.h"
#include "Main/widgetchargenoverview.h"
#include "Main/widgetchargenquirks.h"
#include "Main/widgetchargenstats.h"
#include "Main/widgetmap.h"
#include "Main/widgetphonebook.h"
#include "Main/widgetstatbox.h"
#include "Main/widgetmovieplayer.h"
#include "Main/widgetsettings.h"
#include "Main/widgetsystem.h"
#include "Main/widgettextbox.h"
#include "Main/widgetwaitbox.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class RenaiParticleGroupShower;

// The story records the game screen names (their ids live in storyids.h).
constexpr uint32_t RENAI_ACTIVITY_RESULT_VARIABLE = story::kActivityResult;
constexpr uint32_t RENAI_SESSION_END_PROCEDURE = story::kSessionEndProcedure;
constexpr uint32_t RENAI_PERIOD_END_PROCEDURE = story::kPeriodEndProcedure;
constexpr uint32_t RENAI_ANGEL_EVENT = story::kAngelEvent;
constexpr uint32_t RENAI_CHAR_SHEET_EVENT = story::kCharSheetEvent;
constexpr uint32_t RENAI_FREE_STAT_POINTS_VARIABLE = story::kFreeStatPoints;

class RenaiScreenMainWindow : public RenaiScreen,
                              public RenaiObserverEngineExtras,
                              public EgObserverFlowControl,
                              public EgObserverEvent,
                              public EgObserverBackground,
                              public EgObserverPaperdoll,
                              public EgObserverMiscellaneous,
                              public EgObserverCustom,
                              public EgObserverWidget,
                              public EgObserverActivity,
                              public RenaiObserverGui
{
public:
    RenaiScreenMainWindow();
    ~RenaiScreenMainWindow() override;

    void Show() override;
    void Hide() override;
    void DrawBackground() override;
    void MarkChanges() override;
    bool IsStill() override;
    bool BackgroundFillsWindow() override;
    void DrawForeground() override;
    void FadeIn(bool instant) override;
    void FadeInComplete() override;
    void FadeOutComplete() override;
    bool IsFaded() override;
    void HandleKeyDown(int key) override;
    void HandleKeyUp(int key) override;
    void HandleMouseDown(int button) override;
    void Tick() override;
    // A room is read into memory only while it becomes the background: once it is a texture
    // its pixels are not needed, and the two rooms would take several MB for the session.
    void SetBackground(const std::string& name) override;
    void CrossfadeBackground(const std::string& name, int delay, int duration) override;

    void CmdGoto(SerdesCharacter*, int) override {}
    void CmdEndGame() override;
    void CmdEndCycle() override;
    void GameBegin() override {}
    void GameEnd() override {}
    void GameSessionBegin() override;
    void GameSessionEnd() override {}
    void PeriodBegin() override;
    void PeriodEnd() override;
    void DateHasAdvanced() override;
    void HaveEvent() override;
    void HaveCmdBlock() override;
    void HaveDialogue() override {}
    void EventBegin(uint32_t eventId) override;
    void EventPreCleanup(uint32_t) override {}
    void EventEnd(uint32_t eventId) override;
    void CmdScheduleEvent(uint32_t, EgDate) override {}
    void CmdUnscheduleEvent(uint32_t) override {}
    void CmdSwitchEvent(SerdesCharacter*, uint32_t) override {}
    void CmdReviveEvent(uint32_t) override {}
    void CmdCancelEvent(uint32_t) override {}
    void CmdRestoreBackground(bool night) override;
    void CmdDrawTiledBackground(const char* name) override;
    void CmdDrawBackground(const char* name) override;
    void CmdCrossfadeBackground(const char* name, int delay, int duration) override;
    // The portraits belong to the paper dolls, which observe these too.
    void CmdSetCharacterOutfit(uint32_t, int) override {}
    void CmdSetCharacterExpression(uint32_t, int, bool) override {}
    void CmdSetCharacterPosition(uint32_t, short, bool) override {}
    void CmdSetCharacterOrientation(uint32_t, int, bool) override {}
    void CmdSetCharacterAlpha(uint32_t, double, bool) override {}
    void CmdFadeCharacter(uint32_t, bool, bool) override {}
    void CmdPlaceInBackOf(uint32_t, uint32_t) override {}
    void CmdPlaceInFrontOf(uint32_t, uint32_t) override {}
    void CmdResetPaperdolls() override {}
    void CmdPause(int duration, bool skippable) override;
    void CmdCustom(int code, int a, int b) override;
    void CmdShowMap() override;
    void CmdShowCalendar() override;
    void CmdPopup(const char* text) override;
    void CmdAddActivity(uint32_t activityId) override;
    void CmdRemoveActivity(uint32_t activityId) override;
    void CmdEnableActivity(uint32_t activityId) override;
    void CmdDisableActivity(uint32_t activityId) override;
    void ActivityResult() override;

    // Loads the pictures of the souvenirs earned so far; the rooms show them from then on.
    void AddRoomSouvenirs();
    // A room (day or night) into the cache with the earned souvenirs drawn in; false for any
    // other name. The caller frees it once it is a texture.
    bool LoadRoom(const std::string& name);
    void HideWidgets();
    void DoPeriodEnd(bool runProcedure);
    void ToggleInterface();
    void CameraShake();
    void CreateResultIcon();
    void ResetResultIcon();

    bool HandleKey(const CEGUI::EventArgs& args);
    bool HandleButton(const CEGUI::EventArgs& args);
    // The message box's OK grows while hovered (apart from the screens' buttons, without a
    // bounce).
    bool HandleOkEnter(const CEGUI::EventArgs& args);
    bool HandleOkLeave(const CEGUI::EventArgs& args);

    static void PeriodEndCallback(CEGUI::Window* window, void* mainWindow);
    static void ActivityTokenMoveEnd(void* mainWindow, void* extra);
    static void ButtonActivity(void* activityId);
    static void ButtonMap(void* screen);
    static void ButtonPhone(void* screen);
    static void ButtonCalendar(void* screen);
    static void ButtonSystem(void* screen);
    static void ButtonEvent(void* eventId);
    static void ModalDismiss(void* screen);

    // One day of the week strip: its result token and its label.
    struct ActivityData
    {
        ActivityData();
        RenaiWidgetActivityToken token;
        CEGUI::Window* text = nullptr;  // in the layout
    };

    // Read by tests and by the widgets that replace the stand-ins.
    RenaiWidgetStatBox& GetStatBox() { return myStatBox; }
    RenaiWidgetTextBox& GetTextBox() { return myTextBox; }
    RenaiWidgetButtonPanel& GetButtonPanel() { return myButtonPanel; }
    RenaiWidgetMap& GetMap() { return myMap; }
    RenaiWidgetCalendar& GetCalendar() { return myCalendar; }
    RenaiWidgetPhoneBook& GetPhoneBook() { return myPhoneBook; }
    RenaiWidgetSystem& GetSystem() { return mySystem; }
    RenaiWidgetWaitBox& GetWaitBox() { return myWaitBox; }
    RenaiWidgetSettings& GetSettings() { return mySettings; }
    RenaiWidgetCharGenQuirks& GetCharGenQuirks() { return myCharGenQuirks; }
    RenaiWidgetCharGenName& GetCharGenName() { return myCharGenName; }
    RenaiWidgetCharGenBlood& GetCharGenBlood() { return myCharGenBlood; }
    RenaiWidgetCharGenStats& GetCharGenStats() { return myCharGenStats; }
    RenaiWidgetCharGenOverview& GetCharGenOverview() { return myCharGenOverview; }
    RenaiParticleGroupShowerSeasonalManager& GetShowers() { return myShowers; }
    RenaiParticleGroupShower* GetExtraShower() const { return myShower; }
    ActivityData& GetDay(int weekday) { return myActivityData[weekday - 1]; }
    RenaiWidgetActivityToken& GetEventToken() { return myEventToken; }
    CEGUI::Window* GetMessageBox() const { return myMessageBox; }
    CEGUI::Window* GetMessageOk() const { return myMessageOk; }
    const std::string& GetBackgroundName() const { return myBackgroundName; }
    int GetResultDelay() const { return myResultDelay; }
    uint32_t GetEventId() const { return myEventId; }
    int GetShakeCount() const { return myShakeCount; }
    int GetPauseCount() const { return myPauseCount; }
    bool IsInterfaceHidden() const { return myInterfaceHidden; }
    bool IsCmdBlockPending() const { return myCmdBlockPending; }
    bool GetKeepButtons() const { return myKeepButtons; }

private:
    void StopExtraShower();
    void EndPause();
    void FadeStrip(float alpha, int delay, bool lockEngine);
    CEGUI::Window* Root() const { return myWindow; }
    // In the order keys go to them: the first one shown takes them.
    std::array<RenaiWidgetModalPanel*, 6> CharGenPanels()
    {
        return {&myCharGenName,   &myCharGenBirthday, &myCharGenBlood,
                &myCharGenQuirks, &myCharGenStats,    &myCharGenOverview};
    }

    bool myInterfaceToggleAllowed = false;
    RenaiDecalGroup myFrontDecals;
    RenaiDecalGroup myBackDecals;
    RenaiWidgetStatBox myStatBox;
    RenaiWidgetTextBox myTextBox;
    RenaiWidgetWaitBox myWaitBox;
    RenaiWidgetMap myMap;
    RenaiWidgetCalendar myCalendar;
    RenaiWidgetPhoneBook myPhoneBook;
    RenaiWidgetButtonPanel myButtonPanel;
    RenaiWidgetSystem mySystem;
    RenaiWidgetSettings mySettings;
    RenaiWidgetMoviePlayer myMoviePlayer;
    RenaiWidgetCharGenName myCharGenName;
    RenaiWidgetCharGenBirthday myCharGenBirthday;
    RenaiWidgetCharGenBlood myCharGenBlood;
    RenaiWidgetCharGenQuirks myCharGenQuirks;
    RenaiWidgetCharGenStats myCharGenStats;
    RenaiWidgetCharGenOverview myCharGenOverview;
    // The widgets above in one order: ticked in it and offered the keys in it (after the
    // character panels); what each takes part in is its roles.
    enum : unsigned
    {
        kTicks = 1,          // ticked with the screen
        kTakesKeys = 2,      // offered the keys while no character panel shows
        kHidesTogether = 4,  // hidden together when the screen closes its pop-ups
        kPopUp = 8           // open over the room: a right click closes it
    };
    struct HeldWidget
    {
        std::unique_ptr<RenaiWidget> widget;
        unsigned roles;
    };
    std::vector<HeldWidget> myWidgets;
    bool IsAnyVisible(unsigned role) const;
    int myResultDelay = 0;
    RenaiParticleGroupShowerSeasonalManager myShowers;
    RenaiParticleGroupShower* myShower = nullptr;  // owned; listed with the particle manager
    int myShakeCount = 0;
    uint32_t myEventId = 0;
    bool myCmdBlockPending = false;
    bool myInterfaceHidden = false;
    CEGUI::Window* myResultWindow = nullptr;  // in the layout
    CEGUI::Window* myMessageBox = nullptr;    // in the layout
    CEGUI::Window* myMessageOk = nullptr;     // in the layout
    int myPauseCount = -1;
    bool myPauseSkippable = false;
    bool myWaitForClick = false;
    bool myKeepButtons = false;
    // The souvenir pictures this showing loaded into the cache; freed when the screen hides.
    std::vector<const char*> mySouvenirsLoaded;
    // The souvenirs earned when the screen was shown, by index.
    std::vector<size_t> mySouvenirsEarned;
    ActivityData myActivityData[7];
    RenaiWidgetActivityToken myEventToken;
    // A pause (timed or untimed) and an open pop-up each hold the script once; a second one of
    // either replaces the first and keeps the one count.
    RenaiBusyHold myPauseBusy;
    RenaiBusyHold myPopupBusy;
    RenaiBusyHold myPeriodEndBusy;  // from a period's end until the panel and stat box return

    // Registered last, in the engine's order; deregistered first, in that same order.
    RenaiObserverRegistration<RenaiObserverEngineExtras> myExtrasObserver;
    RenaiObserverRegistration<EgObserverFlowControl> myFlowObserver;
    RenaiObserverRegistration<EgObserverEvent> myEventObserver;
    RenaiObserverRegistration<EgObserverBackground> myBackgroundObserver;
    RenaiObserverRegistration<EgObserverPaperdoll> myPaperdollObserver;
    RenaiObserverRegistration<EgObserverMiscellaneous> myMiscellaneousObserver;
    RenaiObserverRegistration<EgObserverCustom> myCustomObserver;
    RenaiObserverRegistration<EgObserverWidget> myWidgetObserver;
    RenaiObserverRegistration<EgObserverActivity> myActivityObserver;
    RenaiObserverRegistration<RenaiObserverGui> myGuiObserver;
};
