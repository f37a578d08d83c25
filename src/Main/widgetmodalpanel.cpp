/*
 * Loads a panel from a layout file, slides it in and out on the script's commands, and moves the
 * keys among its children. CmdCustom picks out the commands meant for this panel. Enable takes a
 * hold that makes the script wait; Back, Next or Done then sets its engine variable, releases the
 * hold and disables the window. Keys enter at HandleKey and pass through myFrame to MoveKeys,
 * which walks the children by window ID. If SetKeyGrid has supplied rows of stops, the grid takes
 * one extra place in that walk and has its own arrow movement.
 */
#include "Main/widgetmodalpanel.h"

#include "Main/audiomanager.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/skinmanager.h"
#include "Main/storyids.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr float theTop = 0.03f;
constexpr float theGrowFactor = 1.2f;
constexpr int theGrowTicks = 10;
// SetButtons pairs these with its flags by index, so the order must stay back, next, choose, done.
constexpr const char* theNavButtons[] = {"buttonBack", "buttonNext", "buttonChoose", "buttonDone"};

RenaiLogger* Log()
{
    return RenaiLogger::GetSingleton();
}

// The toolkit's getChild throws on an unknown name, so the name is tested first. Null means that
// the layout lacks this optional button.
CEGUI::Window* DirectChild(CEGUI::Window* root, const char* name)
{
    return root->isChild(name) ? root->getChild(name) : nullptr;
}

bool GridStopTakesKeys(const CEGUI::Window* stop)
{
    return !stop->isEffectiveDisabled() && takesKeys(stop);
}

}  // namespace

RenaiWidgetModalPanel::RenaiWidgetModalPanel(const CEGUI::String& layoutFile, int panelId)
    : myPanelId(panelId)
{
    // 0.8 window names are local to their parent, so the layout needs no unique prefix: children
    // are found by path from the root.
    const CEGUI::String path =
        "./datafiles/" + RenaiSkinManager::GetSingleton()->mySkinName + "/layouts/" + layoutFile;
    try
    {
        myWindow = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(path, "");
    }
    catch (const CEGUI::Exception& e)
    {
        RenaiLogger::GetSingleton()->Quit("Could not load %s: %s", path.c_str(),
                                          e.getMessage().c_str());
    }
    RENAI_ASSERT(myWindow);
    myFrame.SetWindow(myWindow);
    // Tab, Down and Right walk the IDs forward, Shift-Tab (passed on as Up), Up and Left back;
    // Return clicks the hovered child (its mouse-button-up, and a push button's clicked event,
    // which the panels' buttons answer).
    RenaiWidgetFrame::FocusOrder order;
    // A grid stop may lie deeper in the tree, so being a direct child is not the only way to take
    // part.
    order.takesPart = [this](const CEGUI::Window* w) { return IsDirectChild(w) || IsGridStop(w); };
    order.move = [this](CEGUI::Window* from, unsigned key) { return MoveKeys(from, key); };
    order.look = [this](CEGUI::Window* w, bool on) { LightGridStop(w, on); };
    order.press = [](CEGUI::Window* child) { pressAsClick(child); };
    order.tabWalks = true;
    myFrame.SetFocusOrder(std::move(order));

    for (const char* name : theNavButtons)
    {
        if (CEGUI::Window* button = DirectChild(myWindow, name))
        {
            Subscribe(button, CEGUI::Window::EventMouseEntersSurface,
                      &RenaiWidgetModalPanel::HandleEnter);
            Subscribe(button, CEGUI::Window::EventMouseLeavesSurface,
                      &RenaiWidgetModalPanel::HandleLeave);
            // Recorded before any hover has grown the button, while its area is still the layout's
            // own.
            rememberArea(button);
        }
    }
    Subscribe(myWindow, CEGUI::Window::EventKeyDown, &RenaiWidgetModalPanel::HandleKey);
    // Showing and enabling are separate later steps: the slide in shows the window, and only
    // Enable makes it take input.
    myWindow->setVisible(false);
    myWindow->setEnabled(false);
    // Registered last, so a command cannot reach a panel whose window is not ready.
    myCustomObserver.Register(this);
}

RenaiWidgetModalPanel::~RenaiWidgetModalPanel()
{
    // The handlers are cut off before the window is destroyed, so events fired on the way down
    // cannot call into this object.
    myFrame.DisconnectAll();
    BlockToggleMute(false);
    CEGUI::WindowManager::getSingleton().destroyWindow(myWindow);
}

void RenaiWidgetModalPanel::CmdCustom(int code, int target, int op)
{
    // Commands for other panels arrive here too; both the code and the panel's own ID must match.
    if (code != story::custom::kPanel || target != myPanelId)
        return;
    switch (op)
    {
    case story::custom::kSlideInLeft:
        SlideInFromLeft();
        break;
    case story::custom::kSlideInRight:
        SlideInFromRight();
        break;
    case story::custom::kSlideOutLeft:
        SlideOutToLeft();
        break;
    case story::custom::kSlideOutRight:
        SlideOutToRight();
        break;
    case story::custom::kEnable:
        Enable();
        break;
    case story::custom::kDisable:
        Disable();
        break;
    case story::custom::kInit:
        Init();
        break;
    case story::custom::kCommit:
        Commit();
        break;
    default:
        RENAI_ASSERT(false);
    }
}

// x is the left edge to start from and centre the middle of the resting place. With a width of
// 0.4, coming from the left starts at -0.4 and ends at 0.25 - 0.2 = 0.05; from the right it starts
// at 1.0 and ends at 0.55.
void RenaiWidgetModalPanel::SlideIn(float x, float centre)
{
    const float width = getRelativeWidth(myWindow);
    setRelativePosition(myWindow, x, theTop);
    // Read on each slide in, before the window is shown, so the buttons match the script's current
    // variables as the panel appears.
    SetupNavButtonsViaHdc();
    auto* slide = new RenaiWidgetMoverLinearCorner(myWindow, centre - width / 2, theTop,
                                                   theSlideTicks, 0, true, true, nullptr, true);
    slide->SetEasingFunction(&RenaiWidgetMover::EasingFunctionInOutQuinticEndBounceGentle);
    slide->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myWindow, nullptr);
    RenaiWidgetMoverManager::GetSingleton()->Add(slide, nullptr, false);
    // Called once the slide is handed over, not when it has finished.
    OnShow();
}

// Leaves the window enabled and any hold in place; those belong to StopInput and GotInput. The
// window is hidden at the end of the slide, while OnHide runs at its start.
void RenaiWidgetModalPanel::SlideOut(float x)
{
    BlockToggleMute(false);
    auto* slide = new RenaiWidgetMoverLinearCorner(myWindow, x, theTop, theSlideTicks, 0, true,
                                                   true, nullptr, true);
    slide->SetEasingFunction(&RenaiWidgetMover::EasingFunctionInOutQuintic);
    slide->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myWindow, nullptr);
    RenaiWidgetMoverManager::GetSingleton()->Add(slide, nullptr, false);
    OnHide();
}

void RenaiWidgetModalPanel::SlideInFromLeft()
{
    SlideIn(-getRelativeWidth(myWindow), 0.25f);
}

void RenaiWidgetModalPanel::SlideInFromRight()
{
    SlideIn(1.0f, 0.75f);
}

void RenaiWidgetModalPanel::SlideOutToLeft()
{
    SlideOut(-getRelativeWidth(myWindow));
}

void RenaiWidgetModalPanel::SlideOutToRight()
{
    SlideOut(1.0f);
}

// Callers use the result without testing it, so a missing variable has to end in Fatal here; name
// serves only for that message.
SerdesVariable* RenaiWidgetModalPanel::Variable(uint32_t id, const char* name)
{
    SerdesVariable* variable = RenaiEngine::GetSingleton()->GetVariable(id);
    if (variable == nullptr)
        Log()->Fatal("failed assertion `%s'", name);
    return variable;
}

void RenaiWidgetModalPanel::Enable()
{
    myWindow->setEnabled(true);
    // WaitInput asserts that no hold is taken yet, so a second Enable before any answer must skip
    // it.
    if (!myWaiting.IsHeld())
        WaitInput();
    // Presses left from the last time are cleared, so the script does not take an old one for a
    // new answer.
    for (uint32_t id : {story::kBackPressed, story::kNextPressed, story::kDonePressed})
        Variable(id, "variable")->value = 0;
    myWindow->activate();
}

// Does not release the script: the hold ends in GotInput, which Pressed calls separately.
void RenaiWidgetModalPanel::StopInput()
{
    BlockToggleMute(false);
    myWindow->setEnabled(false);
}

void RenaiWidgetModalPanel::Disable()
{
    StopInput();
}

// Changes are made on a temporary copy. With 5 free points, spending 3 leaves the copy at 2 and
// the real variable at 5 until Commit writes the copy back.
void RenaiWidgetModalPanel::Init()
{
    Variable(story::kFreeStatPointsTemp, "freeStatPointsTemp")->value =
        Variable(story::kFreeStatPoints, "freeStatPoints")->value;
}

void RenaiWidgetModalPanel::Commit()
{
    Variable(story::kFreeStatPoints, "freeStatPoints")->value =
        Variable(story::kFreeStatPointsTemp, "freeStatPointsTemp")->value;
}

void RenaiWidgetModalPanel::WaitInput()
{
    // A single hold stands for the whole wait, so calls to WaitInput and GotInput must alternate.
    RENAI_ASSERT(!myWaiting.IsHeld());
    myWaiting.Hold();
}

void RenaiWidgetModalPanel::GotInput()
{
    myWaiting.Release();
}

int RenaiWidgetModalPanel::GetPointsRemaining()
{
    return Variable(story::kFreeStatPointsTemp, "points")->value;
}

// Keeps the low 16 bits and reads them as signed, so 40000 is stored as -25536 and 65535 as -1.
void RenaiWidgetModalPanel::SetPointsRemaining(int points)
{
    Variable(story::kFreeStatPointsTemp, "points")->value =
        static_cast<int16_t>(static_cast<uint16_t>(points & 0xFFFF));
}

void RenaiWidgetModalPanel::SetButtons(bool back, bool next, bool choose, bool done)
{
    const bool shown[] = {back, next, choose, done};
    // A button missing from the layout is skipped, so its flag has no effect.
    for (int i = 0; i < 4; ++i)
        if (CEGUI::Window* button = DirectChild(myWindow, theNavButtons[i]))
            button->setVisible(shown[i]);
}

void RenaiWidgetModalPanel::SetupNavButtonsViaHdc()
{
    const bool back = Variable(story::kShowBack, "showBack")->value != 0;
    const bool next = Variable(story::kShowNext, "showNext")->value != 0;
    const bool choose = Variable(story::kShowChoose, "showChoose")->value != 0;
    const bool done = Variable(story::kShowDone, "showDone")->value != 0;
    const bool readOnly = Variable(story::kReadOnly, "readOnly")->value != 0;
    SetButtons(back, next, choose, done);
    myReadOnly = readOnly;
}

bool RenaiWidgetModalPanel::Pressed(const CEGUI::EventArgs& args, uint32_t variable)
{
    // Set before the hold is released, so the script finds the press recorded when it goes on.
    Variable(variable, "variable")->value = 1;
    GotInput();
    // Runs HandleLeave on the pressed button, so it shrinks back and is deactivated instead of
    // staying grown in the disabled panel.
    fireMouseEvent(static_cast<const CEGUI::WindowEventArgs&>(args).window,
                   CEGUI::Window::EventMouseLeavesSurface);
    StopInput();
    return true;
}

bool RenaiWidgetModalPanel::HandleBack(const CEGUI::EventArgs& args)
{
    return Pressed(args, story::kBackPressed);
}

bool RenaiWidgetModalPanel::HandleNext(const CEGUI::EventArgs& args)
{
    return Pressed(args, story::kNextPressed);
}

bool RenaiWidgetModalPanel::HandleDone(const CEGUI::EventArgs& args)
{
    return Pressed(args, story::kDonePressed);
}

bool RenaiWidgetModalPanel::HandleEditCaptureLost(const CEGUI::EventArgs& args)
{
    // An empty selection removes the marking once the box loses the input; windows other than edit
    // boxes are ignored.
    if (auto* edit =
            dynamic_cast<CEGUI::Editbox*>(static_cast<const CEGUI::WindowEventArgs&>(args).window))
        edit->setSelection(0, 0);
    return true;
}

// fireEvent needs arguments it can change, so the key's fields go into a fresh copy, whose handled
// count starts at zero whatever the caller's was.
void RenaiWidgetModalPanel::Notify(const CEGUI::EventArgs& args)
{
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    CEGUI::KeyEventArgs copy(key.window);
    copy.scancode = key.scancode;
    copy.codepoint = key.codepoint;
    copy.sysKeys = key.sysKeys;
    myWindow->fireEvent(CEGUI::Window::EventKeyDown, copy, CEGUI::Window::EventNamespace);
}

bool RenaiWidgetModalPanel::IsDirectChild(const CEGUI::Window* window) const
{
    return window != nullptr && window->getParent() == myWindow;
}

// The first match wins, so the IDs used for the key order must be unique among the children.
CEGUI::Window* RenaiWidgetModalPanel::DirectChildById(unsigned id) const
{
    for (size_t i = 0; i < myWindow->getChildCount(); ++i)
        if (myWindow->getChildAtIdx(i)->getID() == id)
            return myWindow->getChildAtIdx(i);
    return nullptr;
}

bool RenaiWidgetModalPanel::HandleKey(const CEGUI::EventArgs& args)
{
    // The root's own ID holds the number of children in the key order, and 0 means there is none.
    // A disabled panel swallows its keys.
    if (myWindow->getID() == 0 || myWindow->isDisabled())
        return true;
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    // The root can be returned as its own active child. That is no stop, so the window under the
    // pointer is used instead.
    CEGUI::Window* active = myWindow->getActiveChild();
    // The keys' stop though what came in between (the script's answer to an info button) took
    // the activation away: a slider they lit steps by Left and Right.
    CEGUI::Window* current = myFrame.KeysFrom(
        active != nullptr && active != myWindow ? active : windowContainingMouse());
    const unsigned scan = key.scancode;
    // The pointer led: the hover look it gave a button goes with the keys' first move, one thing
    // lit at a time; the keys still go on from that button.
    if ((isNavigationKey(scan) || scan == RENAI_KEY_TAB) && myFrame.GetKeyWindow() == nullptr)
        dropPointerHover(myWindow);
    // Left and Right belong to a name box's caret.
    if ((scan == RENAI_KEY_LEFT || scan == RENAI_KEY_RIGHT) &&
        dynamic_cast<CEGUI::Editbox*>(current) != nullptr)
        return true;
    // A slider in the grid uses up Left and Right before the walk sees them; elsewhere they move
    // the keys on.
    if (StepSlider(current, key.scancode))
        return true;
    // Shift-Tab travels as Up. The flag tells MoveInGrid that this Up should leave the grid rather
    // than go up a row, and it is valid only during the call.
    myBackTab = isBackTab(key.scancode);
    myFrame.HandleKey(myBackTab ? RENAI_KEY_UP : static_cast<unsigned>(key.scancode), current);
    myBackTab = false;
    // The window the keys reached has them at once, so a quick next key goes on from it.
    CEGUI::Window* reached = myFrame.GetKeyWindow();
    // Skipped when the keys stayed where they were or ended on a window outside the order.
    if (reached != nullptr && reached != current && (IsDirectChild(reached) || IsGridStop(reached)))
        reached->activate();
    return true;
}

// Looks at the child's own visible and disabled settings, not at what it inherits from the panel.
bool RenaiWidgetModalPanel::TakesTab(const CEGUI::Window* child)
{
    return child->isVisible() && !child->isDisabled();
}

// Both walks pass over every hidden or disabled child, however many stand together: a panel
// with Back and Next hidden (the character sheet) still reaches Done.
CEGUI::Window* RenaiWidgetModalPanel::GetNextActiveChild(CEGUI::Window* current, int step) const
{
    const unsigned count = myWindow->getID();
    if (count == 0)
        return nullptr;
    // IDs wrap round: with a count of 4, one step from ID 3 gives 0. With no current child the
    // walk starts at 0.
    unsigned candidate =
        current != nullptr ? (current->getID() + static_cast<unsigned>(step)) % count : 0;
    for (unsigned tried = 0; tried < count; ++tried)
    {
        CEGUI::Window* child = DirectChildById(candidate);
        // A gap in the IDs ends the walk with null, so the keys do not move; hidden and disabled
        // children are stepped over.
        if (child == nullptr || TakesTab(child))
            return child;
        candidate = (candidate + 1) % count;
    }
    return nullptr;
}

CEGUI::Window* RenaiWidgetModalPanel::GetPrevActiveChild(CEGUI::Window* current, int step) const
{
    const unsigned count = myWindow->getID();
    if (count == 0)
        return nullptr;
    // From none, or from a child outside the order, the walk starts at the last position.
    const long long id = current != nullptr && current->getID() < count
                             ? static_cast<long long>(current->getID()) - step
                             : static_cast<long long>(count) - 1;
    // Signed arithmetic with a second modulo brings a negative position back into range: with a
    // count of 4, one step back from ID 0 gives -1, then 3.
    unsigned candidate = static_cast<unsigned>(((id % count) + count) % count);
    for (unsigned tried = 0; tried < count; ++tried)
    {
        CEGUI::Window* child = DirectChildById(candidate);
        if (child == nullptr || TakesTab(child))
            return child;
        // Adding count before taking 1 keeps the unsigned value from wrapping below zero.
        candidate = (candidate + count - 1) % count;
    }
    return nullptr;
}

void RenaiWidgetModalPanel::SetKeyGrid(std::vector<std::vector<CEGUI::Window*>> rows)
{
    // The grid keeps plain pointers, so the stops must exist for as long as it is in use. A new
    // grid replaces the old one, while the highlight is made once and kept.
    myKeyGrid = std::move(rows);
    if (myKeyHighlight == nullptr)
    {
        // Over the stops, which come to the front as the keys activate them.
        myKeyHighlight = createKeyHighlight(myWindow);
        myKeyHighlight->setAlwaysOnTop(true);
    }
}

bool RenaiWidgetModalPanel::IsGridStop(const CEGUI::Window* window) const
{
    if (window == nullptr)
        return false;
    for (const std::vector<CEGUI::Window*>& row : myKeyGrid)
        if (std::find(row.begin(), row.end(), window) != row.end())
            return true;
    return false;
}

CEGUI::Window* RenaiWidgetModalPanel::MoveKeys(CEGUI::Window* from, unsigned key) const
{
    if (IsGridStop(from))
        return MoveInGrid(from, key);
    switch (key)
    {
    case RENAI_KEY_TAB:
    case RENAI_KEY_DOWN:
    case RENAI_KEY_RIGHT:
        // Without a grid the plain walk by ID is enough; with one, StepOrder fits the grid in
        // after the last ID.
        return myKeyGrid.empty() ? GetNextActiveChild(from, 1) : StepOrder(from, true);
    case RENAI_KEY_UP:
    case RENAI_KEY_LEFT:
        return myKeyGrid.empty() ? GetPrevActiveChild(from, 1) : StepOrder(from, false);
    default:
        return nullptr;
    }
}

CEGUI::Window* RenaiWidgetModalPanel::StepOrder(CEGUI::Window* from, bool forward) const
{
    // Positions 0 to count - 1 are the children with those IDs, count the grid.
    const unsigned count = myWindow->getID();
    // One more position than there are IDs: with a count of 3, positions 0 to 2 are children and 3
    // is the grid.
    const unsigned positions = count + 1;
    // With no known start, the walk begins just outside the order. Going forward, the first step
    // wraps from the grid's position to 0; going back, it wraps from 0 to the grid.
    unsigned at = forward ? count : 0;
    // Tested before the ID, because a grid stop may itself be a direct child with an ID in range.
    if (IsGridStop(from))
        at = count;
    else if (IsDirectChild(from) && from->getID() < count)
        at = from->getID();
    // The last try comes back to the starting position, so the same window can be returned when
    // nothing else takes the keys. Missing IDs are passed over here, unlike in the walks without a
    // grid.
    for (unsigned tried = 0; tried < positions; ++tried)
    {
        at = forward ? (at + 1) % positions : (at + positions - 1) % positions;
        if (at == count)
        {
            // A grid in which no stop can take the keys is passed over like a hidden child.
            if (CEGUI::Window* stop = GridEnd(forward))
                return stop;
        }
        else if (CEGUI::Window* child = DirectChildById(at); child != nullptr && TakesTab(child))
        {
            return child;
        }
    }
    return nullptr;
}

// Going forward enters the grid at its first usable stop in reading order, going back at its last.
CEGUI::Window* RenaiWidgetModalPanel::GridEnd(bool forward) const
{
    std::vector<CEGUI::Window*> stops;
    for (const std::vector<CEGUI::Window*>& row : myKeyGrid)
        stops.insert(stops.end(), row.begin(), row.end());
    if (!forward)
        std::reverse(stops.begin(), stops.end());
    for (CEGUI::Window* stop : stops)
        if (GridStopTakesKeys(stop))
            return stop;
    return nullptr;
}

CEGUI::Window* RenaiWidgetModalPanel::MoveInGrid(CEGUI::Window* from, unsigned key) const
{
    const bool forward = key == RENAI_KEY_TAB || key == RENAI_KEY_DOWN || key == RENAI_KEY_RIGHT;
    // Tab and Shift-Tab treat the whole grid as one position and leave it at once, whatever stop
    // they start from.
    if (key == RENAI_KEY_TAB || myBackTab)
        return StepOrder(from, forward);
    long row = 0;
    long column = 0;
    const long rows = static_cast<long>(myKeyGrid.size());
    // The caller has checked that the stop is in the grid, so a place is found. If it is listed in
    // several rows, the last of them counts.
    for (long r = 0; r < rows; ++r)
    {
        const std::vector<CEGUI::Window*>& stops = myKeyGrid[static_cast<size_t>(r)];
        const auto found = std::find(stops.begin(), stops.end(), from);
        if (found != stops.end())
        {
            row = r;
            column = found - stops.begin();
        }
    }
    const long step = forward ? 1 : -1;
    const auto at = [this](long r, long c) {
        return myKeyGrid[static_cast<size_t>(r)][static_cast<size_t>(c)];
    };
    const auto width = [this](long r) {
        return static_cast<long>(myKeyGrid[static_cast<size_t>(r)].size());
    };
    if (key == RENAI_KEY_LEFT || key == RENAI_KEY_RIGHT)
    {
        // Along the stops in reading order.
        for (long r = row, c = column + step; r >= 0 && r < rows;)
        {
            // Past the end of a row the walk goes on at the near end of the next one: with rows A
            // B and C, Right from B reaches C, and Left from C reaches B. An empty row fails this
            // test again and is passed over.
            if (c < 0 || c >= width(r))
            {
                r += step;
                if (r >= 0 && r < rows)
                    c = forward ? 0 : width(r) - 1;
                continue;
            }
            if (GridStopTakesKeys(at(r, c)))
                return at(r, c);
            c += step;
        }
    }
    else if (key == RENAI_KEY_UP || key == RENAI_KEY_DOWN)
    {
        // The nearest stop to the column in the next row that has one.
        for (long r = row + step; r >= 0 && r < rows; r += step)
        {
            CEGUI::Window* nearest = nullptr;
            long distance = 0;
            for (long c = 0; c < width(r); ++c)
            {
                // Columns are places in the row's list, not pixels on screen. The strict
                // comparison gives a tie to the left: from column 1, with stops at 0 and 2, column
                // 0 is taken.
                const long d = std::labs(c - column);
                if (GridStopTakesKeys(at(r, c)) && (nearest == nullptr || d < distance))
                {
                    nearest = at(r, c);
                    distance = d;
                }
            }
            if (nearest != nullptr)
                return nearest;
        }
    }
    else
    {
        return nullptr;
    }
    // No usable stop is left in that direction, so the keys leave the grid for the order around
    // it.
    return StepOrder(from, forward);
}

void RenaiWidgetModalPanel::LightGridStop(CEGUI::Window* stop, bool on)
{
    if (!IsGridStop(stop))
        return;
    // Push buttons have a hover look of their own; other stops share one highlight. It exists
    // whenever this is reached, because a grid stop implies that SetKeyGrid has run.
    if (dynamic_cast<CEGUI::PushButton*>(stop) != nullptr)
        setButtonHover(stop, on);
    else if (on)
        highlightAround(myKeyHighlight, stop);
    else
        myKeyHighlight->setVisible(false);
}

bool RenaiWidgetModalPanel::StepSlider(CEGUI::Window* current, unsigned key)
{
    auto* slider = dynamic_cast<CEGUI::Slider*>(current);
    // A window that is not a slider gives null, which IsGridStop refuses. A false result lets the
    // key go on to the ordinary walk.
    if ((key != RENAI_KEY_LEFT && key != RENAI_KEY_RIGHT) || !IsGridStop(slider) ||
        !GridStopTakesKeys(slider))
        return false;
    stepSlider(slider, key == RENAI_KEY_RIGHT ? 1 : -1);
    // As the thumb let go after a drag.
    CEGUI::WindowEventArgs args(slider);
    // Setting the value is not enough for handlers that wait for the end of a drag, so that event
    // is sent after each step.
    slider->fireEvent(CEGUI::Slider::EventThumbTrackEnded, args, CEGUI::Slider::EventNamespace);
    CEGUI::Window* lit = myFrame.GetKeyWindow();
    // The slider can be current through activation or the pointer while the keys' light is on
    // another stop, so the light has to be moved here.
    if (lit != slider)
    {
        // The old stop goes dark first: both may share the one highlight, and switching off last
        // would hide it from the slider.
        LightGridStop(lit, false);
        if (lit != nullptr)
            fireMouseEvent(lit, CEGUI::Window::EventMouseLeavesSurface);
        LightGridStop(slider, true);
        myFrame.SetKeyWindow(slider);
        slider->activate();
    }
    showMouseCursor(false);
    return true;
}

bool RenaiWidgetModalPanel::HandleEnter(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    // Grows the button to 1.2 times its size over ten ticks and activates it; HandleLeave is the
    // way back to 1.0.
    RenaiWidgetFrame::Grow(button, theGrowFactor, theGrowTicks, true,
                           &RenaiWidgetMover::ActivateWindow);
    return true;
}

bool RenaiWidgetModalPanel::HandleLeave(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    RenaiWidgetFrame::Grow(button, 1.0f, theGrowTicks, true, &RenaiWidgetMover::DeactivateWindow,
                           true);
    return true;
}

// For windows the panel cannot do without: a missing one is fatal, so callers get no null to test
// for.
CEGUI::Window* RenaiWidgetModalPanel::Child(const char* path) const
{
    CEGUI::Window* window = findWindow(myWindow, path);
    if (window == nullptr)
        Log()->Fatal("Window %s missing from the panel's layout.", path);
    return window;
}

void RenaiWidgetModalPanel::BlockToggleMute(bool block)
{
    // StopInput, SlideOut and the destructor all unblock, often one after another. Ignoring
    // repeats keeps each disabling call to the audio manager matched by a single enabling one.
    if (block == myMuteBlocked)
        return;
    myMuteBlocked = block;
    RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
    if (audio == nullptr)
        return;
    if (block)
        audio->DisableToggleMute();
    else
        audio->EnableToggleMute();
}
