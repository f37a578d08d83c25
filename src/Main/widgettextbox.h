// The dialogue box, owned by the game screen and registered with the engine: it
// types out said lines with the speaker's avatar, font and name, waits for a click (or clicks by
// itself in auto mode), offers dialogue choices, runs timed choices against a clock, keeps the
// conversation log of the event and the two reading settings, and doubles as the screen's
// black-out overlay. Each said line holds one busy count on the script until it is dismissed.
// The message box of other screens is a class of its own (widgetmessagebox.h) on the same layout.
//
// The layout's windows belong to the toolkit: the owner adds GetWindow() under its own tree and
// destroys them with it. Main thread only.
#pragma once

#include "Engine/egobservers.h"
#include "Main/busyhold.h"
#include "Main/observerregistration.h"
#include "Main/observers.h"
#include "Main/textboxparts.h"
#include "Main/widgetframe.h"

#include <CEGUI/Event.h>
#include <CEGUI/String.h>

#include <cstdint>
#include <string>
#include <vector>

namespace CEGUI {
class EventArgs;
class Window;
}  // namespace CEGUI
class RenaiWidgetMover;
class RenaiWidgetMoverTrigger;
struct SerdesListNodeDialogueEntry_t;

class RenaiWidgetTextBox : public EgObserverEvent,
                           public EgObserverText,
                           public RenaiObserverEngineExtras
{
public:
    RenaiWidgetTextBox();
    virtual ~RenaiWidgetTextBox();
    RenaiWidgetTextBox(const RenaiWidgetTextBox&) = delete;
    RenaiWidgetTextBox& operator=(const RenaiWidgetTextBox&) = delete;

    CEGUI::Window* GetWindow() const { return myWindow; }

    void Show();
    void Hide();
    // The black-out overlay: off or on, at once for 0 ticks.
    void FadeIn(int ticks);
    void FadeOut(int ticks);
    bool IsFaded() const { return myFaded; }
    void SlideIn(float speed);
    void SlideOut(float speed);
    void Clear();
    // Releases everything the box holds and hides it.
    void Reset();
    void Tick();
    bool IsVisible() const;
    // True while the panel is moving.
    bool IsBusy() const;
    // Re-fires a complete key-down event at the panel.
    void Notify(const CEGUI::EventArgs& args);
    bool IsAutoAdvanceMode() const { return myAutoAdvance; }
    bool IsMultipleChoice() const;

    // Reading settings; both store the value in the configuration.
    void SetScrollSpeed(int level);
    void SetAutoAdvanceMode(bool on);
    void AppendStringToLog(const CEGUI::String& entry);
    void SetStringToLog(const CEGUI::String& text);
    const CEGUI::String& GetLogText() const { return myLogText; }

    // Engine observer faces.
    void EventBegin(uint32_t) override {}
    void EventPreCleanup(uint32_t eventId) override;
    void EventEnd(uint32_t eventId) override;
    void CmdScheduleEvent(uint32_t, EgDate) override {}
    void CmdUnscheduleEvent(uint32_t) override {}
    void CmdSwitchEvent(SerdesCharacter*, uint32_t) override {}
    void CmdReviveEvent(uint32_t) override {}
    void CmdCancelEvent(uint32_t) override {}
    void GameBegin() override {}
    void GameEnd() override {}
    void GameSessionBegin() override;
    void GameSessionEnd() override {}
    void PeriodBegin() override {}
    void PeriodEnd() override {}
    void DateHasAdvanced() override {}
    void HaveEvent() override {}
    void HaveCmdBlock() override {}
    void HaveDialogue() override;
    void CmdSayText(uint32_t speakerId, const char* fallbackName, const char* line,
                    const char* voice) override;

    // The player's name form as a speaker addresses the player, put in for "\p", then the
    // player's first name for "\f" and last name for "\l"; each name cut to nameLength
    // characters and "..." when longer.
    static CEGUI::String ExpandPlayerName(const CEGUI::String& text, uint32_t speakerId,
                                          size_t nameLength = CEGUI::String::npos);

    // For the owner and tests: windows of the tree.
    CEGUI::Window* GetPanel() const { return myPanel; }
    CEGUI::Window* GetConsole() const { return myConsole; }
    CEGUI::Window* GetOption(int option) const;
    CEGUI::Window* GetIdle() const { return myIdle; }
    CEGUI::Window* GetAvatar() const { return myAvatar; }
    CEGUI::Window* GetChatBubble() const { return myChatBubble; }
    CEGUI::Window* GetButtonStrip() const { return myButtonStrip; }
    CEGUI::Window* GetLogWindow() const { return myLogWindow; }
    CEGUI::Window* GetPanicTimer() const { return myPanicTimer; }
    int GetPendingLines() const { return static_cast<int>(myPendingLines.size()); }
    float GetCharsLeft() const { return myTyped.charsLeft; }
    float GetScrollSpeed() const { return myScrollSpeed; }
    unsigned GetTimerTicksLeft() const { return myTimerTicksLeft; }
    // The option the current timed choice leaves.
    int GetSurvivor() const { return mySurvivor; }

private:
    typedef bool (RenaiWidgetTextBox::*Handler)(const CEGUI::EventArgs&);

    // Subscribes a handler of this box; every subscription ends with the box.
    void Subscribe(CEGUI::Window* window, const CEGUI::String& event, Handler handler);
    void CreateOption(int id);
    // The text is cut to the lines the options left, keeping one line for each of the `later`
    // options still to come.
    void SetOptionText(int option, const std::string& text, int later = 0);
    void SetOptionData(int option, SerdesListNodeDialogueEntry_t* data);
    void CreateButtonStrip();
    void CreateLog();
    void CreatePanicTimer();
    void ApplyStoredSettings();
    void HoldLine();
    // Releases one busy count of the box's own; with all, every one it holds.
    void ReleaseLines(bool all);
    void StopVoice();
    void SlideWindow(float x, float y, float speed);
    void ResizeWindow();
    void UpdateText();
    void CompleteText(bool arm);
    void ShowLog(bool show);
    void OptionMode();
    void RiseChatBubble();
    void HideChatBubble();
    void FadeOutClock();
    // The strip button's image for its state ("on", "off", or a speed's name).
    void SetStripImage(int strip, const char* state);
    void ScheduleAutoAdvance(CEGUI::Window* window, int ticks);
    void CancelAutoAdvance();
    int VisibleOptionCount() const;
    CEGUI::Window* NextSibling(CEGUI::Window* window, bool forward) const;
    // The first visible option, or the last one.
    CEGUI::Window* FirstVisibleOption(bool first) const;
    CEGUI::Window* DeepestActive() const;
    // The focus order's move and press for the keys.
    CEGUI::Window* KeyMove(CEGUI::Window* from, unsigned key) const;
    void Press(CEGUI::Window* window);
    // Whether the keys may act on the window now: no mover but a hover's growth holds it.
    bool IsSteady(CEGUI::Window* window) const;
    void SendClick(CEGUI::Window* target, int button);
    bool IsOption(const CEGUI::Window* window) const;
    // The option the window is, or the option whose icon it is; -1 for neither.
    int OptionIndex(const CEGUI::Window* window) const;
    int StripIndex(const CEGUI::Window* window) const;
    bool IsStripButton(const CEGUI::Window* window) const;

    bool HandleClick(const CEGUI::EventArgs& args);
    bool HandleKeyDown(const CEGUI::EventArgs& args);
    bool HandlePanelSized(const CEGUI::EventArgs& args);
    bool HandlePanelMoved(const CEGUI::EventArgs& args);
    bool HandlePanelAlpha(const CEGUI::EventArgs& args);
    bool HandleRootShown(const CEGUI::EventArgs& args);
    bool HandleRootAlpha(const CEGUI::EventArgs& args);
    void ShowOverlayImage();
    bool HandleOptionClick(const CEGUI::EventArgs& args);
    bool HandleOptionEnters(const CEGUI::EventArgs& args);
    bool HandleOptionLeaves(const CEGUI::EventArgs& args);
    bool HandleOptionTextChanged(const CEGUI::EventArgs& args);
    bool HandleOptionAlpha(const CEGUI::EventArgs& args);
    bool HandleButtonEnters(const CEGUI::EventArgs& args);
    bool HandleButtonLeaves(const CEGUI::EventArgs& args);
    bool HandleLogClick(const CEGUI::EventArgs& args);
    bool HandleSpeedClick(const CEGUI::EventArgs& args);
    bool HandleAutoClick(const CEGUI::EventArgs& args);

    static void AutoAdvanceCallback(CEGUI::Window* window, void* textBox);
    static void MoverDone(void* textBox, void* extra);
    static void ExpireChoice(void* textBox, void* extra);
    static void BlinkDone(void* option, void* textBox);
    static void ChatBubbleRisen(void* textBox, void* extra);

    int myAttentive = 0;
    int myFocused = 0;
    CEGUI::Window* myWindow = nullptr;  // the layout's root; owned by the toolkit, as are all below
    CEGUI::Window* myPanel = nullptr;
    CEGUI::Window* myOptions = nullptr;
    CEGUI::Window* myButtonStrip = nullptr;
    CEGUI::Window* myLogWindow = nullptr;
    CEGUI::Window* myLogTextArea = nullptr;
    CEGUI::Window* myConsole = nullptr;
    CEGUI::Window* myChatBubble = nullptr;
    CEGUI::Window* myAvatar = nullptr;
    CEGUI::Window* myIdle = nullptr;
    CEGUI::Window* myFirstOptionIcon = nullptr;
    CEGUI::Window* myPanicTimer = nullptr;  // created here
    CEGUI::Window* myOptionWindows[TEXTBOX_MAX_LINE_COUNT] = {};
    SerdesListNodeDialogueEntry_t* myOptionEntries[TEXTBOX_MAX_LINE_COUNT] = {};  // the engine's
    CEGUI::Window* myStripButtons[3] = {};
    CEGUI::Window* myLastStripButton = nullptr;  // where Right takes the keys in the strip
    CEGUI::Window* myLastInPanel = nullptr;      // where Left takes them back, and the focus goes
    int myAutoAdvanceButton = 0;
    CEGUI::String myLogText;
    RenaiWidgetMoverTrigger* myAutoAdvanceMoverTrigger = nullptr;  // owned by the mover manager
    RenaiWidgetMover* myTimedChoice = nullptr;                     // owned by the mover manager
    CEGUI::String mySaidText;             // the current said line before the names are put in
    uint32_t mySaidSpeaker = 0;           // and its speaker
    float myPanelPixels = 0.0f;           // the panel's height once it has the size it takes
    CEGUI::Window* myOverflow = nullptr;  // the first option that did not fit
    int myOptionCount = 0;                // options of the current choice
    int myOptionLines = 0;                // formatted lines the options take
    int mySurvivor = 0;                   // the option a timed choice leaves
    bool myChoiceOpen = false;            // a choice is shown and not yet committed
    float myRestingY = 0.0f;
    float myPanelHeight = 0.0f;
    float myConsoleHeight = 0.0f;
    float myHiddenMargin = 0.036f;
    float myLineHeight = 0.0f;
    float myOptionSpacing = 0.0f;
    uint32_t myTickCount = 0;
    uint32_t myAnimationFrame = 1;  // of the idle mark, or of the clock's face
    uint32_t myTimerTicksLeft = 0;
    uint32_t myTimerTicksTotal = 0;
    bool myFaded = false;
    std::vector<RenaiBusyHold> myPendingLines;  // one per line shown and not yet clicked away
    bool myAutoAdvance = false;
    float myScrollSpeed = 0.25f;
    bool myVoiceSync = false;
    float myVoiceRate = 0.0f;
    textbox::TypedLine myTyped;  // the current line, typing or typed
    textbox::PanelBorder myBorder;
    RenaiWidgetFrame myFrame;  // the subscriptions, and the window the keys hover

    // Last, so no notification arrives once the members above are gone.
    RenaiObserverRegistration<EgObserverEvent> myEventObserver;
    RenaiObserverRegistration<RenaiObserverEngineExtras> myExtrasObserver;
    RenaiObserverRegistration<EgObserverText> myTextObserver;
};
