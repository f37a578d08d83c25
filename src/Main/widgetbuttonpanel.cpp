/*
 * Keeps two lists of buttons, one for each half of the screen, and sets them out as grids that
 * slide in and out at the sides. Adding, removing and cascading change the lists or flags first;
 * GetFinalPosition then derives a button's place from its list index and myCascadedIn, and movers
 * carry it there. A button's ButtonData links its window, the movers' callbacks and the event
 * handlers, and lives until DestroyButton. Return clicks through the same handler as the pointer,
 * and Tick animates the button in myHovered. A trigger set behind the last slide ends a cascade.
 */
#include "Main/widgetbuttonpanel.h"

#include "Main/audiomanager.h"
#include "Main/engine.h"
#include "Main/keys.h"
#include "Main/logger.h"
#include "Main/screenfader.h"
#include "Main/skinmanager.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The grid fills downwards: index 7 stands in column 1, row 2, since 7 / 5 = 1 and 7 % 5 = 2.
constexpr int kColumn = 5;
// The centre of column 0, measured from the screen's outer edge. This and the lengths down to
// kHoverHeight are fractions of a side, which is half the main window wide.
constexpr float kEdgeX = 0.122f;
constexpr float kColumnStep = 0.19f;
constexpr float kOutShift = 0.75f;
constexpr float kTopY = 0.425f;
constexpr float kRowStep = 0.1235f;
// The hover size is larger than the steps of 0.19 and 0.1235, so a hovered button overlaps its
// neighbours and HandleEnter has to bring it to the front.
constexpr float kHoverWidth = 0.2f;
constexpr float kHoverHeight = 0.13333334f;
constexpr int kSlideTicks = 15;
constexpr int kGrowTicks = 30;
// As long as a slide, so a new button starts to grow when the others have made room for it.
constexpr int kGrowDelay = 15;
constexpr int kHoverTicks = 10;
constexpr int kFadeTicks = 7;
constexpr float kDisabledAlpha = 0.65f;
constexpr float kDisabledButtonAlpha = 0.5f;
// One picture every 5 ticks makes a full round of the 8 frames last 40 ticks.
constexpr unsigned int kFrameTicks = 5;
constexpr int kFrames = 8;

const char* const kSuppress = "Suppress Animation";
const char* const kUnsuppress = "Unsuppress Animation";

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

RenaiWidgetMoverManager* Movers()
{
    return RenaiWidgetMoverManager::GetSingleton();
}

CEGUI::GUIContext& Context()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

std::string Skin(const char* type)
{
    return RenaiSkinManager::GetSingleton()->mySkinName + type;
}

// A toolkit exception becomes null, so the caller decides what a window that cannot be made means:
// AddButton answers with Fatal or an assertion.
CEGUI::Window* Create(const char* type, const std::string& name)
{
    try
    {
        return CEGUI::WindowManager::getSingleton().createWindow(Skin(type), name);
    }
    catch (const CEGUI::Exception&)
    {
        return nullptr;
    }
}

// x and y are the centre while the toolkit stores the top-left corner, so the size must be set
// before this call: a width of 0.2 centred at 0.312 starts at 0.212.
void PlaceCentre(CEGUI::Window* window, float x, float y)
{
    setRelativePosition(window, x - getRelativeWidth(window) / 2.0f,
                        y - getRelativeHeight(window) / 2.0f);
}

// Evaluates the activity's expression for the player at the current date. The result starts at
// 0.0, which stands if the evaluation writes nothing.
double DisplayValue(SerdesActivity* activity)
{
    RenaiEngine* engine = Engine();
    double value = 0.0;
    engine->EvaluateExp(engine->GetCharacter(EG_PLAYER_ID), engine->GetCurrentDate(),
                        &activity->displayExp, &value);
    return value;
}

std::string Decimal(long value)
{
    // The longest 64-bit value takes 20 characters with its sign, plus the closing zero.
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

// The keyboard highlight shows as the pointer's hover does.
void SetHovering(CEGUI::Window* window, bool hovering)
{
    if (auto* button = dynamic_cast<RenaiPushButton*>(window))
        button->setHovering(hovering);
}

}  // namespace

// One button's record, allocated by AddButton and deleted by DestroyButton. Movers hold raw
// pointers to it as callback data, so they must be gone before it is.
struct RenaiWidgetButtonPanel::ButtonData
{
    int myOrder;
    RenaiWidgetButtonPanel* myPanel;
    CEGUI::Window* myButton;
    CEGUI::Window* mySide;
    ButtonList* myList;
    ButtonCallback myCallback;
    void* myCallbackData;
    // The size change now running, null when there is none. Grow and RemoveButton take the old
    // mover away before they start another.
    RenaiWidgetMover* myGrowMover;
    // Set by RemoveButton and not cleared again: from then on Grow refuses the button, and
    // DestroyButton is what ends it.
    RenaiWidgetMover* myRemoveMover;
    // 0 means no variable. The counter can exist all the same, for an activity whose display is 1.
    unsigned long myCounterVariable;
    CEGUI::Window* myCounter;
    // May be null for a button on the right side; AddButton asserts it for the left.
    SerdesActivity* myActivity;
    CEGUI::Window* myProgressBar;
    SerdesVariable* myCheckVariable;  // the suppress-animation check box's; null without one
    CEGUI::String myImageset;
};

// Builds the two sides, then gives myWidgetFrame the rules by which keys choose, press and light
// the buttons.
RenaiWidgetButtonPanel::RenaiWidgetButtonPanel(CEGUI::Window* mainWindow)
{
    RENAI_ASSERT(mainWindow && "mainWindow");
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    myRightPanel = windows.createWindow("DefaultWindow", "rightPanel");
    myLeftPanel = windows.createWindow("DefaultWindow", "leftPanel");
    for (CEGUI::Window* side : {myRightPanel, myLeftPanel})
    {
        myWidgetFrame.Connect(side, CEGUI::Window::EventKeyDown, &RenaiWidgetButtonPanel::HandleKey,
                              this);
        side->setClippedByParent(false);
        // The sides cover the screen, and activating a button raises its side: the pointer beside
        // the buttons belongs to the windows below (the text box takes its clicks there).
        side->setMousePassThroughEnabled(true);
        side->setMouseInputPropagationEnabled(true);
        mainWindow->addChild(side);
    }
    // Each side takes half the width, so a column step of 0.19 is 0.095 of the main window.
    setRelativeArea(myLeftPanel, 0.0f, 0.0f, 0.5f, 1.0f);
    setRelativeArea(myRightPanel, 0.5f, 0.0f, 0.5f, 1.0f);

    RenaiWidgetFrame::FocusOrder order;
    // A key moves from a side's active button only: one still growing under the pointer is not
    // chosen yet.
    order.takesPart = [this](const CEGUI::Window* w) {
        CEGUI::Window* side = w->getParent();
        return (side == myLeftPanel || side == myRightPanel) && side->getActiveChild() == w;
    };
    // Wider than takesPart: a move may land on a button that is not active yet, as long as it
    // stands directly on a side.
    order.receives = [this](const CEGUI::Window* w) {
        return w->getParent() == myLeftPanel || w->getParent() == myRightPanel;
    };
    order.move = [this](CEGUI::Window* from, unsigned key) {
        return key == RENAI_KEY_UP      ? GetUpActiveChild(from)
               : key == RENAI_KEY_LEFT  ? GetLeftActiveChild(from)
               : key == RENAI_KEY_RIGHT ? GetRightActiveChild(from)
                                        : GetDownActiveChild(from);
    };
    // Return clicks whatever has the keys, once the buttons stand still.
    order.pressesAny = true;
    order.press = [this](CEGUI::Window* w) {
        if (myCascadedIn && Movers()->IsEmpty())
        {
            // Set only while the simulated click runs. When the button's callback opens an event,
            // EventBegins is called inside this click and learns here which button the keys came
            // from.
            myKeysPressing = w;
            fireMouseEvent(w, CEGUI::Window::EventMouseButtonUp);
            myKeysPressing = nullptr;
        }
    };
    // The enter and leave handlers also serve the counters, whose hover must not change the
    // button's look; the keys set it themselves.
    order.look = &SetHovering;
    order.leavesAny = true;
    order.handBack = [](CEGUI::Window* under) {
        if (under != nullptr)
            fireMouseEvent(under, CEGUI::Window::EventMouseEntersSurface);
    };
    myWidgetFrame.SetFocusOrder(std::move(order));
}

// The frame's events are cut first, so destroying windows cannot call back into the panel. The
// movers tagged with the panel go before it does, since the cascade's trigger holds this pointer,
// and the sides go last, once they are empty.
RenaiWidgetButtonPanel::~RenaiWidgetButtonPanel()
{
    myWidgetFrame.DisconnectAll();
    Reset();
    Movers()->RemoveByTag(this);
    CEGUI::WindowManager::getSingleton().destroyWindow(myLeftPanel);
    CEGUI::WindowManager::getSingleton().destroyWindow(myRightPanel);
}

// ---------------------------------------------------------------------------------------------
// Buttons

void RenaiWidgetButtonPanel::AddButton(const std::string& name, ButtonCallback callback, void* data,
                                       const std::string& imageset, const std::string& tooltip,
                                       unsigned int order, bool rightSide, SerdesActivity* activity,
                                       unsigned long counterVariable)
{
    RenaiLogger* log = RenaiLogger::GetSingleton();
    // GetButton looks a name up on both sides, so a name may be used once across the two. A repeat
    // is logged and otherwise ignored, and the existing button stays as it is.
    if (myLeftPanel->isChild(name))
    {
        log->Write(RENAI_LOG_WARNING, "Button already exists (left side).");
        return;
    }
    if (myRightPanel->isChild(name))
    {
        log->Write(RENAI_LOG_WARNING, "Button already exists (right side).");
        return;
    }
    CEGUI::Window* button = Create("/ActivityButton", name);
    if (button == nullptr)
        log->Fatal("Could not create button.");
    RenaiEngine* engine = Engine();

    SerdesVariable* checkVariable = nullptr;
    if (!rightSide)
    {
        RENAI_ASSERT(activity && "activity");
        // Only left buttons get a check box, and only when the activity's variable exists;
        // otherwise checkVariable stays null and Tab finds nothing to tick.
        if (SerdesVariable* check = engine->GetVariable(activity->checkVariable))
        {
            checkVariable = check;
            // HandleKey finds the box by this name, the button's own plus "checkbox", so the two
            // places must change together.
            CEGUI::Window* box = Create("/CheckboxActivitySuppressAnimation", name + "checkbox");
            if (box == nullptr)
                log->Fatal("Could not create checkbox for button.");
            setRelativeArea(box, 0.05f, 0.05f, 0.25f, 0.25f);
            const bool ticked = check->value != 0;
            box->setTooltipText(ticked ? kUnsuppress : kSuppress);
            // Selected before the handler is subscribed: a change event now would reach
            // HandleCheckboxSelectionChange while the box has no parent and the button is not in a
            // list, and its assertion would fail.
            static_cast<CEGUI::ToggleButton*>(box)->setSelected(ticked);
            box->subscribeEvent(CEGUI::ToggleButton::EventSelectStateChanged,
                                CEGUI::Event::Subscriber(
                                    &RenaiWidgetButtonPanel::HandleCheckboxSelectionChange, this));
            button->addChild(box);
        }
    }

    CEGUI::Window* counter = nullptr;
    auto makeCounter = [&] {
        counter = Create("/StaticText", name + "counter");
        RENAI_ASSERT(counter && "counter");
        setRelativeArea(counter, 0.5f, 0.55f, 0.5f, 0.35f);
        counter->setFont("Fontin-Regular-20");
        counter->setProperty("HorzFormatting", "CentreAligned");
        counter->setProperty("VertFormatting", "BottomAligned");
        counter->setProperty("FrameEnabled", "false");
        counter->setProperty("BackgroundEnabled", "false");
        counter->setProperty("TextColours", "tl:FFE5E5E5 tr:FFE5E5E5 bl:FFE5E5E5 br:FFE5E5E5");
        // A click on the number travels up to the button and its HandleClick. Enter and leave are
        // passed on by the two child handlers instead.
        counter->setMouseInputPropagationEnabled(true);
        counter->subscribeEvent(
            CEGUI::Window::EventMouseEntersSurface,
            CEGUI::Event::Subscriber(&RenaiWidgetButtonPanel::HandleChildEnter, this));
        counter->subscribeEvent(
            CEGUI::Window::EventMouseLeavesSurface,
            CEGUI::Event::Subscriber(&RenaiWidgetButtonPanel::HandleChildLeave, this));
        button->addChild(counter);
    };
    // A variable's counter is hidden at zero, here and in RefreshCounter. An id without a variable
    // fails the assertion.
    if (counterVariable != 0)
    {
        SerdesVariable* variable = engine->GetVariable(static_cast<uint32_t>(counterVariable));
        RENAI_ASSERT(variable && "variable");
        makeCounter();
        setUserText(counter, Decimal(variable->value));
        counter->setVisible(variable->value != 0);
    }

    CEGUI::Window* progressBar = nullptr;
    if (activity != nullptr)
    {
        // Kind 0 adds nothing, 1 shows a rounded number and 2 a progress bar; any other is Fatal.
        // Kind 1 reuses a counter already made for a variable, and its number then replaces the
        // variable's.
        switch (activity->display)
        {
        case 0:
            break;
        case 1:
            if (counter == nullptr)
                makeCounter();
            setUserText(counter, Decimal(std::lround(DisplayValue(activity))));
            counter->setVisible(true);
            break;
        case 2:
            progressBar = Create("/ProgressBar", name + "progressbar");
            RENAI_ASSERT(progressBar && "progressBar");
            setRelativeArea(progressBar, 0.1f, 0.75f, 0.8f, 0.15f);
            progressBar->setAlpha(0.8f);
            progressBar->setMouseInputPropagationEnabled(true);
            progressBar->subscribeEvent(
                CEGUI::Window::EventMouseEntersSurface,
                CEGUI::Event::Subscriber(&RenaiWidgetButtonPanel::HandleChildEnter, this));
            progressBar->subscribeEvent(
                CEGUI::Window::EventMouseLeavesSurface,
                CEGUI::Event::Subscriber(&RenaiWidgetButtonPanel::HandleChildLeave, this));
            button->addChild(progressBar);
            break;
        default:
            RenaiLogger::GetSingleton()->Fatal("Activity %s has no display of kind %d.",
                                               name.c_str(), activity->display);
        }
    }

    // Puts the present buttons at their places while the lists still have the old order, so the
    // slides AutoArrange starts further down begin from the grid.
    ButtonSnap();
    ButtonList& list = List(rightSide);
    CEGUI::Window* side = GetSide(rightSide);
    // The fields are filled by position, in the order ButtonData declares them. A new field needs
    // its value in the same slot here.
    auto* buttonData = new ButtonData{static_cast<int>(order),
                                      this,
                                      button,
                                      side,
                                      &list,
                                      callback,
                                      data,
                                      nullptr,
                                      nullptr,
                                      counterVariable,
                                      counter,
                                      activity,
                                      progressBar,
                                      checkVariable,
                                      imageset};
    if (progressBar != nullptr)
        RefreshProgressBar(buttonData);

    button->setID(order);
    button->setTooltipText(tooltip);
    SetImages(button, imageset + "/0", true);
    // On screen the button starts with no size and Grow opens it at the end. Cascaded out it takes
    // its full size at once, as it waits beyond the edge for the next cascade.
    if (myCascadedIn)
        setRelativeSize(button, 0.0f, 0.0f);
    else
        setRelativeSize(button, kButtonWidth, kButtonHeight);
    // Moves over a button also tell the panel that the pointer is back.
    button->setMouseInputPropagationEnabled(true);
    button->subscribeEvent(CEGUI::Window::EventMouseButtonUp,
                           CEGUI::Event::Subscriber(&RenaiWidgetButtonPanel::HandleClick, this));
    button->subscribeEvent(CEGUI::Window::EventMouseEntersSurface,
                           CEGUI::Event::Subscriber(&RenaiWidgetButtonPanel::HandleEnter, this));
    button->subscribeEvent(CEGUI::Window::EventMouseLeavesSurface,
                           CEGUI::Event::Subscriber(&RenaiWidgetButtonPanel::HandleLeave, this));
    if (RenaiAudioManager* audio = RenaiAudioManager::GetSingleton())
        button->subscribeEvent(
            CEGUI::Window::EventMouseEntersSurface,
            CEGUI::Event::Subscriber(&RenaiAudioManager::HandleActivityMouseOver, audio));

    // Needed before its place is worked out: GetFinalPosition reads the button's parent, and
    // GetButtonIndex asserts that the button is in the list.
    side->addChild(button);
    list.push_back(buttonData);
    // The sorted position is the grid index. std::sort may put equal orders in either sequence, so
    // buttons whose sequence matters need different orders.
    std::sort(list.begin(), list.end(),
              [](const ButtonData* a, const ButtonData* b) { return a->myOrder < b->myOrder; });
    float x = 0.0f;
    float y = 0.0f;
    GetFinalPosition(button, GetButtonIndex(rightSide, button), &x, &y, nullptr);
    PlaceCentre(button, x, y);
    // Buttons sorted behind the new one have moved up an index and slide on, for example from
    // index 4 at the foot of column 0 to index 5 at the top of column 1.
    AutoArrange();

    if (myCascadedIn)
        Grow(buttonData, kButtonWidth, kButtonHeight, kGrowTicks, kGrowDelay,
             &RenaiWidgetMover::EasingFunctionOutQuinticEndElasticExtreme, nullptr, true);
}

// An unknown name is ignored. Cascaded in, the button shrinks for 30 ticks and its end callback
// destroys it, so until then it stays in its list and GetButton still finds it. Cascaded out, it
// is destroyed before this returns.
void RenaiWidgetButtonPanel::RemoveButton(const std::string& name)
{
    CEGUI::Window* button = GetButton(name);
    if (button == nullptr)
        return;
    ButtonSnap();
    ButtonData* data = Data(button);
    RENAI_ASSERT(data && "buttonData");
    // Tick must not go on animating a button that is on its way out.
    if (myHovered == button)
        myHovered = nullptr;
    // The keys may sit on the button or on its counter, bar or check box.
    if (CEGUI::Window* key = myWidgetFrame.GetKeyWindow();
        key == button || (key != nullptr && key->isAncestor(button)))
        myWidgetFrame.SetKeyWindow(nullptr);
    if (!myCascadedIn)
    {
        ButtonRemoveDoneCallback(data, nullptr);
        return;
    }
    // Taken away before the shrink is stored, because the old mover's callbacks set myGrowMover to
    // null and would wipe out the new pointer.
    if (data->myGrowMover != nullptr)
        Movers()->Remove(data->myGrowMover);
    auto* shrink = new RenaiWidgetMoverGrower(button, 0.0f, 0.0f, kGrowTicks, 0, true);
    // Only the regular end leads to the destruction. No callback is registered for an early
    // removal, which DestroyButton itself causes through RemoveByTag.
    shrink->RegisterEndCallback(&RenaiWidgetButtonPanel::ButtonRemoveDoneCallback, data, nullptr);
    data->myGrowMover = shrink;
    data->myRemoveMover = shrink;
    Movers()->Add(shrink, button, false);
}

void RenaiWidgetButtonPanel::ButtonRemoveDoneCallback(void* buttonData, void*)
{
    auto* data = static_cast<ButtonData*>(buttonData);
    RENAI_ASSERT(data && "buttonData");
    RENAI_ASSERT(data->myButton && "button");
    RENAI_ASSERT(data->mySide && "panel");
    RENAI_ASSERT(data->myList && "buttonDataList");
    RENAI_ASSERT(data->myPanel && "widgetButtonPanel");
    RENAI_ASSERT(data->mySide->isChild(data->myButton) && "panel->isChild(button)");
    // Read before DestroyButton, which deletes data. AutoArrange then closes the gap the button
    // left in the grid.
    RenaiWidgetButtonPanel* panel = data->myPanel;
    panel->DestroyButton(data);
    panel->AutoArrange();
}

// Takes a button out without animation, whatever is running on it; both RemoveButton and Reset end
// here. The steps depend on their order: movers, list entry and events go while data and window
// still exist.
void RenaiWidgetButtonPanel::DestroyButton(ButtonData* data)
{
    CEGUI::Window* button = data->myButton;
    // The movers first: their callbacks still reach the data.
    Movers()->RemoveByTag(button);
    ButtonList& list = *data->myList;
    list.erase(std::remove(list.begin(), list.end(), data), list.end());
    // Its destruction fires mouse-leaves, which must not reach the panel any more.
    button->removeAllEvents();
    for (size_t i = 0; i < button->getChildCount(); ++i)
        button->getChildAtIdx(i)->removeAllEvents();
    data->mySide->removeChild(button);
    // The window outlives its data until destroyWindow below, so the comparisons in between may
    // still use the button pointer and ask for its descendants.
    delete data;
    if (myHovered == button)
        myHovered = nullptr;
    // The keys may sit on the button or on its counter, bar or check box.
    if (CEGUI::Window* key = myWidgetFrame.GetKeyWindow();
        key == button || (key != nullptr && key->isAncestor(button)))
        myWidgetFrame.SetKeyWindow(nullptr);
    CEGUI::WindowManager::getSingleton().destroyWindow(button);
}

// Switches this one button. The sides have their own state, so an enabled button on a disabled
// side still takes no clicks. Unlike in RemoveButton, the name must exist.
void RenaiWidgetButtonPanel::EnableButton(const std::string& name)
{
    CEGUI::Window* button = GetButton(name);
    RENAI_ASSERT(button && "button");
    button->setAlpha(1.0f);
    button->setEnabled(true);
}

void RenaiWidgetButtonPanel::DisableButton(const std::string& name)
{
    CEGUI::Window* button = GetButton(name);
    RENAI_ASSERT(button && "button");
    // By default the toolkit multiplies a window's alpha with its parent's, so on a disabled side
    // such a button shows at 0.5 * 0.65 = 0.325.
    button->setAlpha(kDisabledButtonAlpha);
    button->setEnabled(false);
}

// Empties both sides without animation and drops the pointers to buttons that the hover, event and
// key handling kept. myShown and myCascadedIn stay as they are, so buttons added next follow the
// panel's current state.
void RenaiWidgetButtonPanel::Reset()
{
    for (bool right : {false, true})
    {
        // Copied: destroying a button takes it out of the list.
        const ButtonList buttons = List(right);
        for (ButtonData* data : buttons)
            DestroyButton(data);
    }
    myWidgetFrame.SetKeyWindow(nullptr);
    myHovered = nullptr;
    myEventOpener = myKeysBack = nullptr;
    myTickCount = 0;
    myFrame = 0;
}

CEGUI::Window* RenaiWidgetButtonPanel::GetButton(const std::string& name) const
{
    for (CEGUI::Window* side : {myLeftPanel, myRightPanel})
    {
        // Asked first because getChild throws for a name it does not find.
        if (side->isChild(name))
            return side->getChild(name);
    }
    return nullptr;
}

size_t RenaiWidgetButtonPanel::GetButtonCount(bool rightSide) const
{
    return List(rightSide).size();
}

// An index past the end gives null. The arrow-key methods count on this when a row or column is
// not filled.
CEGUI::Window* RenaiWidgetButtonPanel::GetButtonAt(bool rightSide, size_t index) const
{
    const ButtonList& list = List(rightSide);
    return index < list.size() ? list[index]->myButton : nullptr;
}

// Searches both lists by window pointer. A counter, bar or check box is in neither and gives null,
// so the handlers pass its parent.
RenaiWidgetButtonPanel::ButtonData* RenaiWidgetButtonPanel::Data(const CEGUI::Window* button) const
{
    for (const ButtonList* list : {&myLeftButtons, &myRightButtons})
    {
        for (ButtonData* data : *list)
        {
            if (data->myButton == button)
                return data;
        }
    }
    return nullptr;
}

bool RenaiWidgetButtonPanel::IsRight(const CEGUI::Window* button) const
{
    return button->getParent() == myRightPanel;
}

// The index decides the grid place, so it must be asked for the side the button stands on; on the
// other side the assertion fails.
int RenaiWidgetButtonPanel::GetButtonIndex(bool rightSide, const CEGUI::Window* button) const
{
    const ButtonList& list = List(rightSide);
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i]->myButton == button)
            return static_cast<int>(i);
    }
    RENAI_ASSERT(!"button index");
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The grid and the cascade

void RenaiWidgetButtonPanel::GetFinalPosition(CEGUI::Window* button, int index, float* x, float* y,
                                              bool* moved) const
{
    RENAI_ASSERT(x && "x");
    RENAI_ASSERT(y && "y");
    // Index 7 on the left side: column 1 and row 2 give x = 0.122 + 0.19 = 0.312 and y = 0.425 + 2
    // * 0.1235 = 0.672. The right side mirrors x to 0.688. Cascaded out, the two become -0.438 and
    // 1.438, with y unchanged.
    const float column = static_cast<float>(index / kColumn);
    const float row = static_cast<float>(index % kColumn);
    const CEGUI::Window* side = button->getParent();
    if (side == myLeftPanel)
        *x = kEdgeX + kColumnStep * column - (myCascadedIn ? 0.0f : kOutShift);
    else if (side == myRightPanel)
        *x = 1.0f - kEdgeX - kColumnStep * column + (myCascadedIn ? 0.0f : kOutShift);
    else
        RENAI_ASSERT(!"button on neither side");
    *y = kTopY + kRowStep * row;
    // Compares centres, so the button's present size does not matter, and allows 1e-4 for rounding
    // in the sums.
    if (moved != nullptr)
    {
        const float cx = getRelativeXPosition(button) + getRelativeWidth(button) / 2.0f;
        const float cy = getRelativeYPosition(button) + getRelativeHeight(button) / 2.0f;
        *moved = std::fabs(cx - *x) > 1e-4f || std::fabs(cy - *y) > 1e-4f;
    }
}

bool RenaiWidgetButtonPanel::IsInFinalPosition(CEGUI::Window* button) const
{
    float x = 0.0f;
    float y = 0.0f;
    bool moved = false;
    GetFinalPosition(button, GetButtonIndex(IsRight(button), button), &x, &y, &moved);
    return !moved;
}

void RenaiWidgetButtonPanel::CascadeIn()
{
    if (myCascadedIn)
        return;
    RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
    if (fader == nullptr || !fader->IsFaded())
        RenaiAudioManager::GetSingleton()->PlayUISample("UIAUDIO_ACTIVITYBUTTONSSLIDEIN_WAV");
    // Turned before Cascade, because the target places, the delays and the easing all read it.
    myCascadedIn = true;
    Cascade();
}

void RenaiWidgetButtonPanel::CascadeOut()
{
    if (!myCascadedIn)
        return;
    RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
    if (fader == nullptr || !fader->IsFaded())
        RenaiAudioManager::GetSingleton()->PlayUISample("UIAUDIO_ACTIVITYBUTTONSSLIDEOUT_WAV");
    myCascadedIn = false;
    Cascade();
}

// A second Show in a row does nothing. myShown is separate from myCascadedIn, which the two
// cascade methods change by themselves.
void RenaiWidgetButtonPanel::Show()
{
    if (myShown)
        return;
    myShown = true;
    CascadeIn();
}

void RenaiWidgetButtonPanel::Hide()
{
    if (!myShown)
        return;
    myShown = false;
    CascadeOut();
}

// Deactivates the buttons as well as ending the frame's keyboard use, since HandleKey would
// otherwise take the button that is still active as its starting point.
void RenaiWidgetButtonPanel::ForgetKeys()
{
    for (CEGUI::Window* side : {myLeftPanel, myRightPanel})
    {
        CEGUI::Window* active = side->getActiveChild();
        if (active != nullptr && active != side)
            active->deactivate();
    }
    myWidgetFrame.EndKeyboard();
}

// Remembers a button only when Return started the event. A click with the pointer leaves
// myKeysPressing null, and no opener is noted.
void RenaiWidgetButtonPanel::EventBegins()
{
    if (myKeysPressing != nullptr)
        myEventOpener = myKeysPressing;
}

// Passes the opener on to myKeysBack. While a cascade is pending the buttons cannot take keys yet,
// so HandKeysBack waits for ReEnablePanelsCallback.
void RenaiWidgetButtonPanel::EventEnds()
{
    myKeysBack = myEventOpener;
    myEventOpener = nullptr;
    if (myPendingReEnables == 0)
        HandKeysBack();
}

void RenaiWidgetButtonPanel::HandKeysBack()
{
    CEGUI::Window* opener = myKeysBack;
    // Cleared before the tests, so an opener is offered the keys once at most, even when the
    // pointer leads by then.
    myKeysBack = nullptr;
    // Only where the pointer took the keys and the keys closed the event (they hide the cursor):
    // else they are still on the button, or the pointer leads.
    if (opener != nullptr && myWidgetFrame.GetKeyWindow() == nullptr && !isMouseCursorVisible())
        RenaiWidgetFrame::HandKeysBack(nullptr, opener);
}

// Starts a slide for each button that is not at the place myCascadedIn asks for, staggered by row
// and column, then sets a trigger behind the last one. myWasDisabled tells the trigger's callback
// whether enabling is its business.
void RenaiWidgetButtonPanel::Cascade()
{
    myWasDisabled = IsDisabled();
    // Coming in, the sides are dimmed at once and fade up when they stand. Going out, they fade
    // down while sliding and are set back at once when out of sight; the callback passes the
    // opposite flag to Enable.
    if (!myWasDisabled)
        Disable(myCascadedIn);
    int end = 0;
    for (bool right : {true, false})
    {
        const ButtonList& list = List(right);
        const int cols = static_cast<int>(list.size()) / kColumn;
        for (size_t i = 0; i < list.size(); ++i)
        {
            ButtonData* data = list[i];
            RENAI_ASSERT(data && "buttonData");
            CEGUI::Window* button = data->myButton;
            RENAI_ASSERT(button && "button");
            float x = 0.0f;
            float y = 0.0f;
            bool moved = false;
            GetFinalPosition(button, static_cast<int>(i), &x, &y, &moved);
            if (moved)
            {
                const int c = static_cast<int>(i) / kColumn;
                const int r = static_cast<int>(i) % kColumn;
                // With 7 buttons cols is 1. Coming in, index 5 (c 1, r 0) starts at tick 0 and
                // index 0 at tick 2, so the inner column leads. Going out, index 0 starts at 0 and
                // index 6 (c 1, r 1) at 4, so the outer one leads.
                const int delay = myCascadedIn ? 2 * (r + cols - c) : 2 * (c + r);
                auto* slide = new RenaiWidgetMoverLinear(button, x, y, kSlideTicks, delay, true,
                                                         true, nullptr, true);
                slide->SetEasingFunction(
                    myCascadedIn ? &RenaiWidgetMover::EasingFunctionOutQuinticEndElasticGentle
                                 : &RenaiWidgetMover::EasingFunctionInOutQuinticStartBounceGentle);
                Movers()->Add(slide, button, false);
                // The last of those 7 to come in is index 4, with a delay of 2 * (4 + 1) = 10. If
                // no slide on the other side ends later, end is 25 and the trigger gets 26. With
                // nothing to move end stays 0, and the trigger is still set.
                end = std::max(end, delay + kSlideTicks);
                if (right)
                {
                    myLeftPanel->deactivate();
                    myRightPanel->deactivate();
                }
            }
            // The values may have changed since the last cascade, so numbers and bars are read
            // afresh, whether or not the button moves.
            RefreshCounter(data);
            if (data->myProgressBar != nullptr)
                RefreshProgressBar(data);
        }
    }
    // The script waits for the panel's enabling too: between the last slide and the trigger the
    // panel is still disabled, and a click then would be lost.
    ++myPendingReEnables;
    myCascadeBusy.Hold();
    Movers()->Add(new RenaiWidgetMoverTrigger(
                      nullptr, &RenaiWidgetButtonPanel::ReEnablePanelsCallback, this, end + 1),
                  this, false);
}

// Called by the trigger of each cascade. A second cascade can start before the first one's trigger
// has fired, so only the call that brings the count to 0 releases the script and hands back the
// keys.
void RenaiWidgetButtonPanel::ReEnablePanelsCallback(CEGUI::Window*, void* panel)
{
    RENAI_ASSERT(panel && "buttonPanel");
    auto* self = static_cast<RenaiWidgetButtonPanel*>(panel);
    if (!self->myWasDisabled)
        self->Enable(!self->myCascadedIn);
    // The fade just started holds the script itself.
    if (--self->myPendingReEnables == 0)
    {
        self->myCascadeBusy.Release();
        // The buttons stand still and take keys again.
        self->HandKeysBack();
    }
}

// Slides buttons that are off their grid place to it, all at once and without disabling the sides.
// Returns the number of slides started, 0 when the grid is already in order.
int RenaiWidgetButtonPanel::AutoArrange()
{
    int started = 0;
    for (bool right : {true, false})
    {
        const ButtonList& list = List(right);
        for (size_t i = 0; i < list.size(); ++i)
        {
            ButtonData* data = list[i];
            // A shrinking left button stays where it is but keeps its index, so the buttons behind
            // it close up only when ButtonRemoveDoneCallback arranges again.
            if (!right && data->myRemoveMover != nullptr)
                continue;
            float x = 0.0f;
            float y = 0.0f;
            bool moved = false;
            GetFinalPosition(data->myButton, static_cast<int>(i), &x, &y, &moved);
            if (!moved)
                continue;
            Movers()->Add(new RenaiWidgetMoverLinear(data->myButton, x, y, kSlideTicks, 0, true,
                                                     true, nullptr, true),
                          data->myButton, false);
            ++started;
        }
    }
    return started;
}

// Puts the buttons at their places with no slide. Each is centred by the size it has now, which
// may be that of a button half grown.
void RenaiWidgetButtonPanel::ButtonSnap()
{
    for (bool right : {true, false})
    {
        const ButtonList& list = List(right);
        for (size_t i = 0; i < list.size(); ++i)
        {
            float x = 0.0f;
            float y = 0.0f;
            GetFinalPosition(list[i]->myButton, static_cast<int>(i), &x, &y, nullptr);
            PlaceCentre(list[i]->myButton, x, y);
        }
    }
}

void RenaiWidgetButtonPanel::RefreshCounter(ButtonData* data)
{
    if (data->myCounter == nullptr)
        return;
    // An activity of kind 1 goes before the variable: its number is shown even at 0, while a
    // variable's counter is hidden at 0.
    if (data->myActivity != nullptr && data->myActivity->display == 1)
    {
        setUserText(data->myCounter, Decimal(std::lround(DisplayValue(data->myActivity))));
        return;
    }
    SerdesVariable* variable =
        Engine()->GetVariable(static_cast<uint32_t>(data->myCounterVariable));
    RENAI_ASSERT(variable && "variable");
    setUserText(data->myCounter, Decimal(variable->value));
    data->myCounter->setVisible(variable->value != 0);
}

void RenaiWidgetButtonPanel::RefreshProgressBar(ButtonData* data)
{
    RENAI_ASSERT(data->myActivity && "buttonData->myActivity");
    const double value = DisplayValue(data->myActivity);
    auto* bar = static_cast<CEGUI::ProgressBar*>(data->myProgressBar);
    // The value is a percentage: 45 gives a progress of 0.45 in red, and from 100 upwards the bar
    // is green.
    bar->setProgress(static_cast<float>(value / 100.0));
    bar->setProperty("ProgressColor", value < 100.0 ? "FFFF0000" : "FF00FF00");
    bar->invalidate();
}

// ---------------------------------------------------------------------------------------------
// Enabling, hover and clicks

void RenaiWidgetButtonPanel::FadeSides(float alpha, bool instant)
{
    for (CEGUI::Window* side : {myRightPanel, myLeftPanel})
    {
        if (instant)
            side->setAlpha(alpha);
        else
            Movers()->Add(new RenaiWidgetMoverFader(side, alpha, kFadeTicks, 0, true), this, false);
    }
    // Switching the sides changes which window takes the pointer although the pointer has not
    // moved, so the toolkit is asked to look again.
    Context().updateWindowContainingMouse();
}

// The sides take input again at once; without instant, only their look needs the 7 ticks of the
// fade.
void RenaiWidgetButtonPanel::Enable(bool instant)
{
    myRightPanel->setEnabled(true);
    myLeftPanel->setEnabled(true);
    FadeSides(1.0f, instant);
}

void RenaiWidgetButtonPanel::Disable(bool instant)
{
    myRightPanel->setEnabled(false);
    myLeftPanel->setEnabled(false);
    FadeSides(kDisabledAlpha, instant);
}

// Enable and Disable switch both sides together, so one answers for the two. This is the side's
// own flag and does not tell of a disabled parent.
bool RenaiWidgetButtonPanel::IsDisabled() const
{
    return myLeftPanel->isDisabled();
}

void RenaiWidgetButtonPanel::Activate()
{
    myRightPanel->activate();
    myLeftPanel->activate();
}

// Replaces the size change running on a button with a new one. When that reaches its end,
// activateAtEnd is activated if given; a hovered button thus becomes active, and a start for the
// arrow keys, only once it has grown.
void RenaiWidgetButtonPanel::Grow(ButtonData* data, float width, float height, int ticks, int delay,
                                  float (*easing)(int, int), CEGUI::Window* activateAtEnd,
                                  bool hold)
{
    // The removal's shrink must run to its end, which removes the button.
    if (data->myRemoveMover != nullptr)
        return;
    if (data->myGrowMover != nullptr)
        Movers()->Remove(data->myGrowMover);
    auto* grower = new RenaiWidgetMoverGrower(data->myButton, width, height, ticks, delay, hold);
    grower->SetEasingFunction(easing);
    grower->RegisterEndCallback(&RenaiWidgetButtonPanel::ClearMoverFromButtonDataMoverCallback,
                                data, activateAtEnd);
    // An early removal clears the pointer too but passes null for the window, so a button the
    // pointer left before it had grown is not activated.
    grower->RegisterSurpriseRemovalCallback(
        &RenaiWidgetButtonPanel::ClearMoverFromButtonDataMoverCallback, data, nullptr);
    data->myGrowMover = grower;
    Movers()->Add(grower, data->myButton, false);
}

// Serves the regular end and the early removal of a grow mover. The pointer must be cleared in
// both cases, or the next Grow would try to remove a mover that is gone.
void RenaiWidgetButtonPanel::ClearMoverFromButtonDataMoverCallback(void* buttonData, void* window)
{
    auto* data = static_cast<ButtonData*>(buttonData);
    RENAI_ASSERT(data && "buttonData");
    data->myGrowMover = nullptr;
    if (window != nullptr)
        static_cast<CEGUI::Window*>(window)->activate();
}

bool RenaiWidgetButtonPanel::HandleEnter(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    myHovered = button;
    if (CEGUI::Tooltip* tooltip = Context().getDefaultTooltipObject())
        tooltip->setAlpha(0.0f);
    button->moveToFront();
    ButtonData* data = Data(button);
    RENAI_ASSERT(data && "buttonData");
    Grow(data, kHoverWidth, kHoverHeight, kHoverTicks, 0,
         &RenaiWidgetMover::EasingFunctionInOutQuinticEndBounceExtreme, button, false);
    // Moving the button to the front raises its side with it, so both sides are sent back behind
    // the main window's other children.
    moveToBackKeepingKeys(myLeftPanel);
    moveToBackKeepingKeys(myRightPanel);
    return true;
}

bool RenaiWidgetButtonPanel::HandleLeave(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    // Kept rather than cleared: Tick goes on swapping pictures after the pointer has left, until
    // the button is back at frame 0.
    myHovered = button;
    ButtonData* data = Data(button);
    RENAI_ASSERT(data && "buttonData");
    Grow(data, kButtonWidth, kButtonHeight, kHoverTicks, 0,
         &RenaiWidgetMover::EasingFunctionInOutQuinticEndBounce, nullptr, false);
    // A highlight given by the keys ends here too.
    SetHovering(button, false);
    // With this the button no longer passes takesPart, so an arrow key does not start from it.
    button->deactivate();
    return true;
}

// A counter or progress bar stands on its button.
bool RenaiWidgetButtonPanel::HandleChildEnter(const CEGUI::EventArgs& args)
{
    // The event names the counter or bar itself, which Data would not find, so the button is put
    // into fresh arguments.
    CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window->getParent();
    return HandleEnter(CEGUI::WindowEventArgs(button));
}

bool RenaiWidgetButtonPanel::HandleChildLeave(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window->getParent();
    return HandleLeave(CEGUI::WindowEventArgs(button));
}

bool RenaiWidgetButtonPanel::HandleClick(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    // Left unhandled, so the toolkit can pass a right click on to the parent windows.
    if (mouse.button == CEGUI::RightButton)
        return false;
    if (!myLeftPanel->isVisible() || !myRightPanel->isVisible())
        return true;
    ButtonData* data = Data(mouse.window);
    RENAI_ASSERT(data && "buttonData");
    moveToBackKeepingKeys(myLeftPanel);
    moveToBackKeepingKeys(myRightPanel);
    // The button to shrink is the one last hovered. It need not be the one clicked, as Return can
    // press another while the pointer's button is still large; with none hovered, the clicked one
    // is taken.
    ButtonData* hovered = myHovered != nullptr ? Data(myHovered) : data;
    RENAI_ASSERT(hovered && "buttonData");
    Grow(hovered, kButtonWidth, kButtonHeight, kHoverTicks, 0,
         &RenaiWidgetMover::EasingFunctionInOutQuinticEndBounceExtreme, nullptr, false);
    RENAI_ASSERT(data->myCallback && "buttonData->myCallback");
    data->myCallback(data->myCallbackData);
    if (RenaiAudioManager* audio = RenaiAudioManager::GetSingleton())
        audio->HandleActivityButtonDown(args);
    return true;
}

// Runs for a click on the box and for Tab alike, as setSelected fires the same event. The variable
// becomes 1 when ticked and 0 when not, and the tooltip then names the opposite action.
bool RenaiWidgetButtonPanel::HandleCheckboxSelectionChange(const CEGUI::EventArgs& args)
{
    auto* box =
        static_cast<CEGUI::ToggleButton*>(static_cast<const CEGUI::WindowEventArgs&>(args).window);
    const ButtonData* data = Data(box->getParent());
    SerdesVariable* variable = data != nullptr ? data->myCheckVariable : nullptr;
    RENAI_ASSERT(variable && "suppressAnimationVariable");
    const bool ticked = box->isSelected();
    variable->value = ticked ? 1 : 0;
    box->setTooltipText(ticked ? kUnsuppress : kSuppress);
    return true;
}

void RenaiWidgetButtonPanel::Tick()
{
    if (myHovered == nullptr)
        return;
    ++myTickCount;
    auto* button = dynamic_cast<CEGUI::ButtonBase*>(myHovered);
    // A button held down counts as hovered, so its animation does not stop during a press.
    const bool hovering = button != nullptr && (button->isHovering() || button->isPushed());
    // Swaps on every fifth counted tick while the button is hovered and the sides are enabled.
    // Afterwards a started round is finished: from frame 3 it takes five more swaps (4, 5, 6, 7,
    // 0) before the button rests.
    if (((!IsDisabled() && hovering) || myFrame != 0) && myTickCount % kFrameTicks == 0)
        SwapFrame();
}

// Needs myHovered set, which Tick has checked. After frame 7 comes (7 + 1) % 8 = 0, the picture
// the button was made with.
void RenaiWidgetButtonPanel::SwapFrame()
{
    myFrame = (myFrame + 1) % kFrames;
    const ButtonData* data = Data(myHovered);
    RENAI_ASSERT(data && "buttonData");
    SetImages(myHovered, data->myImageset + "/" + Decimal(myFrame), false);
}

void RenaiWidgetButtonPanel::SetImages(CEGUI::Window* button, const CEGUI::String& image, bool all)
{
    // An image the skin lacks leaves the button blank rather than failing.
    const CEGUI::String name = CEGUI::ImageManager::getSingleton().isDefined(image) ? image : "";
    // Set for a new button only. Its resting and disabled pictures stay at frame 0, while
    // SwapFrame changes just the two seen under the pointer.
    if (all)
    {
        button->setProperty("NormalImage", name);
        button->setProperty("DisabledImage", name);
    }
    button->setProperty("HoverImage", name);
    button->setProperty("PushedImage", name);
}

// ---------------------------------------------------------------------------------------------
// Keys

void RenaiWidgetButtonPanel::Notify(const CEGUI::EventArgs& args)
{
    // HandleKey is subscribed on both sides and looks at both for itself, so the key is fired at
    // the left one alone; fired at both, it would count twice.
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    CEGUI::KeyEventArgs copy(myLeftPanel);
    copy.scancode = key.scancode;
    copy.sysKeys = key.sysKeys;
    copy.codepoint = key.codepoint;
    myLeftPanel->fireEvent(CEGUI::Window::EventKeyDown, copy, CEGUI::Window::EventNamespace);
}

bool RenaiWidgetButtonPanel::HandleKey(const CEGUI::EventArgs& args)
{
    // The toolkit answers the window itself when none of its children is active.
    CEGUI::Window* current = nullptr;
    // The left side is asked first, so its active button wins when both sides have one.
    for (CEGUI::Window* side : {myLeftPanel, myRightPanel})
    {
        CEGUI::Window* active = side->getActiveChild();
        if (active != nullptr && active != side)
        {
            current = active;
            break;
        }
    }
    // Kept: a button takes part only while active, and Return's click left the pressed one
    // inactive.
    CEGUI::Window* keyed = myWidgetFrame.GetKeyWindow();
    if (current == nullptr && keyed != nullptr &&
        (keyed->getParent() == myLeftPanel || keyed->getParent() == myRightPanel) &&
        takesKeys(keyed))
    {
        keyed->activate();
        current = keyed;
    }
    const unsigned key = static_cast<const CEGUI::KeyEventArgs&>(args).scancode;
    // Tab ticks or unticks the check box of the activity the keys have lit, as a click on the
    // box does; the activity stays lit.
    if (key == RENAI_KEY_TAB && current != nullptr && current == myWidgetFrame.GetKeyWindow())
    {
        const ButtonData* data = Data(current);
        if (data != nullptr && data->myCheckVariable != nullptr && myCascadedIn && !IsDisabled())
        {
            auto* box = static_cast<CEGUI::ToggleButton*>(
                current->getChild(current->getName() + "checkbox"));
            if (!box->isEffectiveDisabled() && takesKeys(box))
                box->setSelected(!box->isSelected());
        }
        // Tab ends here even when the lit button has no check box or the panel is disabled, and
        // does not reach the frame's own key handling.
        return true;
    }
    // Without an active button the key starts from the window under the pointer; takesPart and
    // receives then decide whether that is one of the buttons.
    myWidgetFrame.HandleKey(key, current != nullptr ? current : windowContainingMouse());
    return true;
}

// Goes back through the side's whole list, not just the column: from index 5, the top of column 1,
// to 4, the foot of column 0, and from 0 to the last button. Without a start it gives the right
// side's first button.
CEGUI::Window* RenaiWidgetButtonPanel::GetUpActiveChild(CEGUI::Window* current) const
{
    if (current == nullptr)
        return GetButtonAt(true, 0);
    const bool right = IsRight(current);
    const int i = GetButtonIndex(right, current);
    const int n = static_cast<int>(GetButtonCount(right));
    return GetButtonAt(right, static_cast<size_t>(i == 0 ? n - 1 : i - 1));
}

// Goes forward through the side's list: with 7 buttons from 4 to 5, the top of the next column,
// and from 6 round to 0. Without a start it gives the left side's first button, or null if that
// side is empty.
CEGUI::Window* RenaiWidgetButtonPanel::GetDownActiveChild(CEGUI::Window* current) const
{
    if (current == nullptr)
        return GetButtonAt(false, 0);
    const bool right = IsRight(current);
    const int i = GetButtonIndex(right, current);
    const int n = static_cast<int>(GetButtonCount(right));
    return GetButtonAt(right, static_cast<size_t>(i + 1 >= n ? 0 : i + 1));
}

namespace {

// Towards the centre from the innermost column of one side, onto the other side: the same row
// of that side's innermost column when it holds the row, else its edge column.
size_t AcrossIndex(int row, size_t otherCount)
{
    // With 8 buttons the innermost column holds 5 to 7, and its last row is (8 - 1) % 5 = 2: row 1
    // leads to 1 + 5 * 1 = 6, row 4 to index 4. With 5 buttons or fewer the row itself is returned
    // and may lie past the end, for which GetButtonAt gives null.
    const int n = static_cast<int>(otherCount);
    if (n > kColumn && row <= (n - 1) % kColumn)
        return static_cast<size_t>(row + kColumn * ((n - 1) / kColumn));
    return static_cast<size_t>(row);
}

}  // namespace

// On the left side this moves outwards, on the right side towards the centre. One column is five
// indices, so a step within a side adds or takes away kColumn and keeps the row.
CEGUI::Window* RenaiWidgetButtonPanel::GetLeftActiveChild(CEGUI::Window* current) const
{
    if (current == nullptr)
        return GetButtonAt(false, 0);
    const bool right = IsRight(current);
    const int i = GetButtonIndex(right, current);
    const int r = i % kColumn;
    if (!right)
    {
        // From the left side's edge column the move goes round the screen to the same row of the
        // right side's edge column, or gives null if that column is too short.
        if (i < kColumn)
            return GetButtonAt(true, static_cast<size_t>(r));
        return GetButtonAt(false, static_cast<size_t>(i - kColumn));
    }
    // With 8 buttons on the right, index 2 moves in to 7. Index 4 would need 9, which does not
    // exist, so it crosses to the left side at once instead of stopping at a shorter column.
    if (CEGUI::Window* inner = GetButtonAt(true, static_cast<size_t>(i + kColumn)))
        return inner;
    return GetButtonAt(false, AcrossIndex(r, GetButtonCount(false)));
}

// The mirror image of GetLeftActiveChild with the sides swapped; a change to the moves in one is
// needed in the other too.
CEGUI::Window* RenaiWidgetButtonPanel::GetRightActiveChild(CEGUI::Window* current) const
{
    if (current == nullptr)
        return GetButtonAt(true, 0);
    const bool right = IsRight(current);
    const int i = GetButtonIndex(right, current);
    const int r = i % kColumn;
    if (right)
    {
        if (i < kColumn)
            return GetButtonAt(false, static_cast<size_t>(r));
        return GetButtonAt(true, static_cast<size_t>(i - kColumn));
    }
    // From index 3 of 8 on the left, index 8 does not exist, so the move crosses over. With 10
    // buttons on the right, AcrossIndex gives 3 + 5 = 8, the same row of the inner column there.
    if (CEGUI::Window* inner = GetButtonAt(false, static_cast<size_t>(i + kColumn)))
        return inner;
    return GetButtonAt(true, AcrossIndex(r, GetButtonCount(true)));
}
