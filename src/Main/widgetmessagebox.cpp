/*
 * Types a text out in a panel, then waits for an answer and reports it through one of two
 * callbacks. SetText takes a hold and starts the typing, Tick advances it, and CompleteText ends
 * it and shows the idle window. A click on the panel counts as an answer while that idle window
 * shows; ShowOptions keeps it hidden, so a question is answered through its option windows
 * instead. Keys are turned into mouse events on the same windows, so both kinds of input end in
 * the same handlers.
 */
#include "Main/widgetmessagebox.h"

#include "Main/audiomanager.h"
#include "Main/config.h"
#include "Main/logger.h"
#include "Main/paperdollmanager.h"
#include "Main/storyids.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Main/widgettextbox.h"
#include "Toolkit/framechange.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>

using namespace textbox;

namespace {

RenaiWidgetMoverManager* Movers()
{
    return RenaiWidgetMoverManager::GetSingleton();
}

void StopVoice()
{
    RenaiPaperDollManager::GetSingleton()->StopMouth();
    RenaiAudioManager::GetSingleton()->KillVoiceSample();
}

// Return goes through the mouse-button-up event, so the click handlers need no separate path for
// keys.
void SendClick(CEGUI::Window* target)
{
    fireMouse(target, CEGUI::Window::EventMouseButtonUp, CEGUI::LeftButton);
}

}  // namespace

RenaiWidgetMessageBox::RenaiWidgetMessageBox()
{
    CEGUI::Window* window = loadLayout();
    myFrame.SetWindow(window);
    myFrame.Connect(window, CEGUI::Window::EventMouseButtonUp, &RenaiWidgetMessageBox::HandleClick,
                    this);

    myPanel = myFrame.Find("textbox");
    myConsole = findWindow(myPanel, "console");
    myIdle = findWindow(myPanel, "idle");
    RENAI_ASSERT(myConsole && myIdle);
    myOptions = findWindow(myConsole, "option");
    myAvatar = findWindow(myConsole, "avatar");
    RENAI_ASSERT(myOptions && myAvatar);

    myOptionSpacing = 0.5f * lineSpacing(myOptions);
    // By reference, so each created window is stored in the member array.
    for (CEGUI::Window*& option : myOptionWindows)
    {
        option = createOption(myOptions);
        // The icon needs its own subscriptions because it hangs outside the option; OptionIndex
        // maps either window back to the same option.
        for (CEGUI::Window* target : {option, option->getChild("icon")})
        {
            myFrame.Connect(target, CEGUI::Window::EventMouseButtonUp,
                            &RenaiWidgetMessageBox::HandleOptionClick, this);
            myFrame.Connect(target, CEGUI::Window::EventMouseEntersSurface,
                            &RenaiWidgetMessageBox::HandleOptionEnters, this);
            myFrame.Connect(target, CEGUI::Window::EventMouseLeavesSurface,
                            &RenaiWidgetMessageBox::HandleOptionLeaves, this);
        }
        // Placing an option hangs on this event: SetOptionText only sets the text, and the handler
        // finds the room for it.
        myFrame.Connect(option, CEGUI::Window::EventTextChanged,
                        &RenaiWidgetMessageBox::HandleOptionTextChanged, this);
    }
    // The options' icons hang outside them: their places are compared at each frame rather than
    // the whole window drawn whenever an option is placed.
    RenaiWatchWindowPlace(myOptions);

    // Measured once, at the size the layout was loaded with. The console's height is kept in
    // pixels and the panel's as a fraction of its parent; Show and Reset go back to these.
    myConsoleHeight = myConsole->getPixelSize().d_height;
    myPanelHeight = getRelativeHeight(myPanel);
    // A scale of 0 with a pixel offset keeps the console's top and the idle window's height fixed
    // when the panel changes size.
    myConsole->setYPosition(CEGUI::UDim(0, localPixelY(myConsole)));
    myIdle->setHeight(CEGUI::UDim(0, myIdle->getPixelSize().d_height));
    myBorder.Fix(myPanel);

    myFrame.Connect(myPanel, CEGUI::Window::EventMouseButtonUp, &RenaiWidgetMessageBox::HandleClick,
                    this);
    myFrame.Connect(myPanel, CEGUI::Element::EventSized, &RenaiWidgetMessageBox::HandlePanelSized,
                    this);
    myFrame.Connect(window, CEGUI::Window::EventKeyDown, &RenaiWidgetMessageBox::HandleKeyDown,
                    this);
    myFrame.Connect(myPanel, CEGUI::Window::EventKeyDown, &RenaiWidgetMessageBox::HandleKeyDown,
                    this);

    // Up and Down alternate between the first two options; Return clicks the one hovered.
    RenaiWidgetFrame::FocusOrder order;
    order.takesPart = [this](const CEGUI::Window* w) { return IsOption(w); };
    // With no option lit, Up starts at option 1 and Down at option 0. From an option past the
    // second, both keys go to option 0.
    order.move = [this](CEGUI::Window* from, unsigned key) -> CEGUI::Window* {
        if (key == RENAI_KEY_UP)
            return IsOption(from) && from != myOptionWindows[0] ? myOptionWindows[0]
                                                                : myOptionWindows[1];
        if (key == RENAI_KEY_DOWN)
            return from == myOptionWindows[0] ? myOptionWindows[1] : myOptionWindows[0];
        return nullptr;
    };
    order.press = [this](CEGUI::Window* w) {
        // A hidden window cannot be clicked, so the press falls to the panel. A window that is
        // still moving takes no press at all.
        CEGUI::Window* target = w->isEffectiveVisible() ? w : myPanel;
        if (!Movers()->IsMoving(target))
            SendClick(target);
    };
    // Lets the icon stand for its option; a window that is neither is passed back unchanged.
    order.partOf = [this](CEGUI::Window* w) {
        const int index = OptionIndex(w);
        return index >= 0 ? myOptionWindows[index] : w;
    };
    myFrame.SetFocusOrder(std::move(order));

    // Missing settings fall back to level 0 and false. Both are written back, so
    // ApplyStoredSettings can read them later without asking whether they exist.
    RenaiConfig* config = RenaiConfig::GetSingleton();
    SetScrollSpeed(config->DoesIntExist("TextBoxScrollSpeed") ? config->GetInt("TextBoxScrollSpeed")
                                                              : 0);
    config->SetBool("TextBoxScrollAuto", config->DoesBoolExist("TextBoxScrollAuto") &&
                                             config->GetBool("TextBoxScrollAuto"));
    // The geometry that follows the panel's size, for the size it was loaded with.
    HandlePanelSized(CEGUI::WindowEventArgs(myPanel));
    window->hide();
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiWidgetMessageBox initialized.");
}

RenaiWidgetMessageBox::~RenaiWidgetMessageBox()
{
    // The windows may outlive the box: nothing of theirs may call it any more.
    myFrame.DisconnectAll();
    RenaiUnwatchWindowPlace(myOptions);
    // Hide leaves a mover under the panel's tag with this box as its callback data. It has to go
    // here, or its end would call MoverDone on a destroyed box.
    if (RenaiWidgetMoverManager* movers = Movers())
    {
        for (CEGUI::Window* window : {GetWindow(), myPanel, myOptions})
            movers->RemoveByTag(window);
        for (CEGUI::Window* window : myOptionWindows)
            movers->RemoveByTag(window);
    }
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiWidgetMessageBox deinitialized.");
}

// ---------------------------------------------------------------------------------------------
// Showing and hiding

void RenaiWidgetMessageBox::ApplyStoredSettings()
{
    RenaiConfig* config = RenaiConfig::GetSingleton();
    SetScrollSpeed(config->GetInt("TextBoxScrollSpeed"));
    config->SetBool("TextBoxScrollAuto", config->GetBool("TextBoxScrollAuto"));
}

// The level is checked before it indexes the speed table, and the checked value is what goes back
// into the configuration.
void RenaiWidgetMessageBox::SetScrollSpeed(int level)
{
    level = checkedSpeedLevel(level);
    myScrollSpeed = kSpeeds[level].speed;
    RenaiConfig::GetSingleton()->SetInt("TextBoxScrollSpeed", level);
}

// Settings are read again on each call, even when the panel is already up and no new fade is
// started.
void RenaiWidgetMessageBox::Show()
{
    ApplyStoredSettings();
    if (myPanel->isEffectiveVisible())
        return;
    setRelativeHeight(myPanel, myPanelHeight);
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    composite->AddMover(new RenaiWidgetMoverFader(myPanel, 1.0f, kFadeTicks, 0, false));
    // The root was hidden by the constructor or by MoverDone, so it must be shown as the fade
    // begins. The panel is activated only at the end of the fade.
    composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, GetWindow(), nullptr);
    composite->RegisterEndCallback(&RenaiWidgetMover::ActivateWindow, myPanel, nullptr);
    Movers()->Add(composite, myPanel, true);
    GetWindow()->setEnabled(true);
}

void RenaiWidgetMessageBox::Hide()
{
    if (!myPanel->isEffectiveVisible())
        return;
    // No pointer will leave an option that the keys lit, so the leave event is sent by hand to
    // deactivate it and take its hover look away.
    if (IsOption(myFrame.GetKeyWindow()))
        fireMouse(myFrame.GetKeyWindow(), CEGUI::Window::EventMouseLeavesSurface, CEGUI::NoButton);
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    composite->AddMover(new RenaiWidgetMoverFader(myPanel, 0.0f, kFadeTicks, 0, false));
    composite->RegisterEndCallback(&RenaiWidgetMessageBox::MoverDone, this, nullptr);
    Movers()->Add(composite, myPanel, true);
}

// Static, with the box passed as data, to fit the movers' plain function callback. The root is
// hidden only when its own alpha and the panel's are both exactly 0; otherwise the focus goes to
// the option last hovered, or to the panel if there was none.
void RenaiWidgetMessageBox::MoverDone(void* messageBox, void*)
{
    auto* box = static_cast<RenaiWidgetMessageBox*>(messageBox);
    CEGUI::Window* window = box->GetWindow();
    if (box->myPanel->getAlpha() == 0.0f && window->getAlpha() == 0.0f)
    {
        window->hide();
        window->deactivate();
        return;
    }
    (box->myLastHovered != nullptr ? box->myLastHovered : box->myPanel)->activate();
}

void RenaiWidgetMessageBox::Reset()
{
    // Needed although ReleaseLines stops the voice too: that method returns early when no text is
    // pending.
    StopVoice();
    ReleaseLines(true);
    Hide();
    CEGUI::Window* window = GetWindow();
    // Turns the loaded pixel height into a share of the panel's height. With a root 600 pixels
    // high, a panel height of 0.25 and a console of 120 pixels, this gives 120 / 150 = 0.8.
    myConsole->setHeight(
        CEGUI::UDim(myConsoleHeight / (myPanelHeight * window->getPixelSize().d_height), 0));
    setRelativeHeight(myPanel, myPanelHeight);
    myIdle->hide();
    // Stops Tick from typing on and HandleClick from completing a text that has been dropped.
    myTyped.charsLeft = 0.0f;
    for (CEGUI::Window* option : myOptionWindows)
    {
        option->hide();
        option->setAlpha(1.0f);
        option->setEnabled(true);
    }
    myOptionCount = 0;
    myOptionLines = 0;
    myConsole->setText("");
    myOverflow = false;
    myAvatar->hide();
    window->setAlpha(0.0f);
}

// A top edge at 1.0 or more lies below the root's bottom edge, so the panel counts as not visible
// there and Tick does not type.
bool RenaiWidgetMessageBox::IsVisible() const
{
    return myPanel->isEffectiveVisible() && getRelativeYPosition(myPanel) < 1.0f;
}

void RenaiWidgetMessageBox::Notify(const CEGUI::EventArgs& args)
{
    myPanel->fireEvent(CEGUI::Window::EventKeyDown, const_cast<CEGUI::EventArgs&>(args),
                       CEGUI::Window::EventNamespace);
}

CEGUI::Window* RenaiWidgetMessageBox::GetOption(int option) const
{
    return option >= 0 && option < TEXTBOX_MAX_LINE_COUNT ? myOptionWindows[option] : nullptr;
}

int RenaiWidgetMessageBox::OptionIndex(const CEGUI::Window* window) const
{
    if (window == nullptr)
        return -1;
    // An icon's parent is its option, so one step up is enough. Other windows, or a null parent,
    // match no entry and give -1.
    if (!IsOption(window))
        window = window->getParent();
    for (int i = 0; i < TEXTBOX_MAX_LINE_COUNT; ++i)
        if (myOptionWindows[i] == window)
            return i;
    return -1;
}

// Goes by the parent alone, so an icon, which is a child of its option, does not count.
bool RenaiWidgetMessageBox::IsOption(const CEGUI::Window* window) const
{
    return window != nullptr && window->getParent() == myOptions;
}

// ---------------------------------------------------------------------------------------------
// The text and its answer

void RenaiWidgetMessageBox::SetClickCallback(void* data, Callback fn)
{
    myClickData = data;
    myClickCallback = fn;
}

void RenaiWidgetMessageBox::SetButtonCallback(void* data, Callback fn)
{
    myButtonData = data;
    myButtonCallback = fn;
}

void RenaiWidgetMessageBox::SetText(const std::string& text)
{
    StopVoice();
    // Cleared before the new question's options are given their texts, since their placing starts
    // from this count and this flag.
    myOptionLines = 0;
    myOverflow = false;
    myTyped.prefix.clear();
    myTyped.line = stringFromUtf8(text.c_str());
    myTyped.Start();
    // Constructs a hold that is already taken. It stays until ReleaseLines removes it, so each
    // call adds one more.
    myPendingLines.emplace_back(true);
    // An empty text leaves nothing to type, and Tick only finishes a text with characters left.
    // Without this the idle window would stay hidden and no click could answer.
    if (myTyped.charsLeft == 0.0f)
        CompleteText();
}

void RenaiWidgetMessageBox::ShowOptions(int count)
{
    // Options come back one at a time as SetOptionText is called. A count of 0 or less stops here
    // and leaves the typing running.
    for (CEGUI::Window* option : myOptionWindows)
        option->hide();
    if (count <= 0)
        return;
    // Ends the typing without CompleteText, which would show the idle window and let a click on
    // the panel answer the question as if it were a notice.
    myTyped.charsLeft = 0.0f;
    myOptionCount = count;
    myConsole->setText(myTyped.line);
    StopVoice();
    myIdle->hide();
}

void RenaiWidgetMessageBox::SetOptionText(int option, const std::string& text)
{
    CEGUI::Window* window = GetOption(option);
    if (window == nullptr)
        RenaiLogger::GetSingleton()->Fatal("Invalid option to set text of.");
    window->setText(
        RenaiWidgetTextBox::ExpandPlayerName(stringFromUtf8(text.c_str()), story::kPlayer));
    window->show();
    // The keys lead: the first option takes their hover, which the pointer takes back.
    if (option == 0 && !isMouseCursorVisible())
    {
        // This runs HandleOptionEnters, which activates the option. Recording it as the key window
        // makes the next key start from it and lets Hide find it to send the leave event.
        fireMouse(window, CEGUI::Window::EventMouseEntersSurface, CEGUI::NoButton);
        myFrame.SetKeyWindow(window);
    }
}

void RenaiWidgetMessageBox::SetOptionData(int option, void* data)
{
    if (GetOption(option) == nullptr)
        RenaiLogger::GetSingleton()->Fatal("Invalid option to set data of.");
    // The pointer is kept until it is overwritten: neither SetText nor Reset clears it, so a new
    // question must set the data of each option it shows.
    myOptionData[option] = data;
}

// With all set, every hold goes, as for a notice; otherwise only the newest one does, as for a
// chosen option. An empty list is accepted.
void RenaiWidgetMessageBox::ReleaseLines(bool all)
{
    if (myPendingLines.empty())
        return;
    StopVoice();
    if (all)
        myPendingLines.clear();
    else
        myPendingLines.pop_back();
}

void RenaiWidgetMessageBox::CompleteText()
{
    myTyped.charsLeft = 0.0f;
    myIdle->show();
    myConsole->setText(myTyped.line);
}

void RenaiWidgetMessageBox::Tick()
{
    if (IsVisible() && myTyped.charsLeft > 0.0f)
    {
        // Advance returns false when the text has run out, which is the moment to put up the whole
        // line and the idle window.
        if (!myTyped.Advance(myConsole, myScrollSpeed))
            CompleteText();
    }
    else if (myIdle->isVisible() && myTickCount % 5 == 0)
    {
        // Runs on every fifth tick, at counts 0, 5, 10 and so on; the counter also runs on while
        // text is being typed.
        animateIdle(myIdle, myIdleFrame);
    }
    ++myTickCount;
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

bool RenaiWidgetMessageBox::HandleClick(const CEGUI::EventArgs& args)
{
    if (static_cast<const CEGUI::MouseEventArgs&>(args).button != CEGUI::LeftButton)
        return true;
    // While text is still being typed a click only completes it, so the answer takes another
    // click.
    if (myTyped.charsLeft > 0.0f)
    {
        CompleteText();
    }
    else if (!myPanel->isEffectiveDisabled() && myIdle->isEffectiveVisible())
    {
        // Both steps come before the callback. The hidden idle window keeps a further click from
        // answering again, and a callback that calls SetText keeps its new hold, which a later
        // release of all lines would drop.
        myIdle->hide();
        ReleaseLines(true);
        if (myClickCallback != nullptr)
            myClickCallback(myClickData, nullptr);
    }
    return true;
}

bool RenaiWidgetMessageBox::HandleOptionClick(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    if (mouse.button != CEGUI::LeftButton)
        return true;
    // Cannot be -1 here, because this handler is connected to options and their icons only.
    const int index = OptionIndex(mouse.window);
    // The callback runs while the question's hold is still in place. One that calls Reset empties
    // the list, which the release below accepts.
    if (myButtonCallback != nullptr)
        myButtonCallback(myButtonData, myOptionData[index]);
    ReleaseLines(false);
    return true;
}

bool RenaiWidgetMessageBox::HandleOptionEnters(const CEGUI::EventArgs& args)
{
    CEGUI::Window* option = myOptionWindows[OptionIndex(eventWindow(args))];
    option->activate();
    // With a single option the look stays as it is; only the activation changes.
    if (myOptionCount >= 2)
        setOptionLook(option, true);
    // Kept when the pointer leaves, so MoverDone can still hand the focus back to this option.
    myLastHovered = option;
    return true;
}

bool RenaiWidgetMessageBox::HandleOptionLeaves(const CEGUI::EventArgs& args)
{
    CEGUI::Window* option = myOptionWindows[OptionIndex(eventWindow(args))];
    option->deactivate();
    if (myOptionCount >= 2)
        setOptionLook(option, false);
    return true;
}

bool RenaiWidgetMessageBox::HandleOptionTextChanged(const CEGUI::EventArgs& args)
{
    const int index = OptionIndex(eventWindow(args));
    // Once an option has not fitted, placeOption is not tried again until SetText or Reset clears
    // the flag.
    if (myOverflow || !placeOption(myOptionWindows, index, myConsole, myOptionLines,
                                   TEXTBOX_MAX_LINE_COUNT, myLineHeight, myOptionSpacing))
    {
        myOptionWindows[index]->hide();
        myOverflow = true;
    }
    return true;
}

bool RenaiWidgetMessageBox::HandleKeyDown(const CEGUI::EventArgs& args)
{
    const unsigned key = static_cast<const CEGUI::KeyEventArgs&>(args).scancode;
    // The root itself is returned when it is active without an active child, which means no window
    // in it has the keys.
    CEGUI::Window* current = GetWindow()->getActiveChild();
    if (current == GetWindow())
        current = nullptr;
    // The option the keys lit though it could not be made active (lit while the box was hidden).
    current = myFrame.KeysFrom(current != nullptr ? current : windowContainingMouse());
    // Return away from the options clicks the window that has the keys, so a notice is answered.
    if (isReturnKey(key) && !myFrame.TakesPart(current))
    {
        // The options' container is passed over in favour of the panel, whose click handler is the
        // one that completes or answers a text.
        CEGUI::Window* target =
            current != nullptr && current->isEffectiveVisible() && current != myOptions ? current
                                                                                        : myPanel;
        if (!Movers()->IsMoving(target) && takesKeys(target))
            SendClick(target);
    }
    myFrame.HandleKey(key, current);
    return true;
}

bool RenaiWidgetMessageBox::HandlePanelSized(const CEGUI::EventArgs&)
{
    // One line as a share of the console's height: 20 pixels in a console of 160 give 0.125. A
    // console with no height would divide by zero, so the last value is kept.
    const float consolePixels = myConsole->getPixelSize().d_height;
    if (consolePixels > 0.0f)
        myLineHeight = lineSpacing(myOptions) / consolePixels;
    // The top edge that leaves kBottomGap below the panel. It is applied only while the panel is
    // on screen, so one parked at 1.0 or lower is not pulled up by a change of size.
    const float restingY = 1.0f - (getRelativeHeight(myPanel) + kBottomGap);
    if (getRelativeYPosition(myPanel) < 1.0f)
        setRelativeYPosition(myPanel, restingY);
    myBorder.Follow(myPanel, myConsole, myIdle);
    return true;
}
