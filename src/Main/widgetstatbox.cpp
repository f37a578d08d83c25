/*
 * Shows the player's six skills, two energy bars and the date in sliding panels, with a chibi head
 * that mirrors fatigue and sickness. The constructor adds parts to the layout's windows; after
 * that, show and hide commands come in through CmdCustom and new dates through DateChanged.
 * Showing slides the panels in, and the end of the stat panel's slide starts the bars moving from
 * the values last shown to the current ones. Movers given to the shared manager do the motion over
 * later ticks and keep pointers to this object and its windows, so the destructor has to remove
 * them.
 */
#include "Main/widgetstatbox.h"

#include "Engine/egcalendar.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/skinmanager.h"
#include "Main/storyids.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverprogressbar.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kSlideTicks = 18;
constexpr int kSlideDelay = 5;
// Relative height at which the date and fatigue panels come to rest after sliding in; the stat
// panel returns to its own layout height instead.
constexpr float kLowerTop = 0.23f;
constexpr int kPageTicks = 30;
constexpr int kDateFadeTicks = 18;
constexpr int kPeriodMoveTicks = 20;
constexpr uint32_t kHeadTicks = 24;
constexpr unsigned kFloatingId = 2;
constexpr unsigned kCircleId = 3;
// These two, like the skill ids below, are both window IDs and the selectors ShowChanges reads the
// player's stats with, so they can't be renumbered for the windows alone.
constexpr unsigned kPhysicalId = 13;
constexpr unsigned kMentalId = 14;

// Ties a bar's window name in the stat panel to its id and to the glow image Decorate lays over
// its label.
struct Skill
{
    const char* name;
    unsigned id;
    const char* glow;
};
const Skill theSkills[6] = {
    {"literature", 25, "literatureglow"}, {"sciencemath", 26, "sciencemathglow"},
    {"artmusic", 27, "artmusicglow"},     {"fashion", 28, "fashionglow"},
    {"sports", 29, "sportsglow"},         {"popularity", 30, "popularityglow"},
};
// Skills animate in this order; each bar's id is also the player's stat selector.
const unsigned theSkillOrder[6] = {25, 27, 29, 26, 28, 30};

// Monday is at index 0 while the calendar's weekdays count from 1, so FillDate subtracts one.
const char* const theWeekdays[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                    "Friday", "Saturday", "Sunday"};

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

// Stat-box movers carry the box as their tag, so they go with it.
void AddMover(RenaiWidgetMover* mover, void* box)
{
    RenaiWidgetMoverManager::GetSingleton()->Add(mover, box, false);
}

// Index into the values last shown: skills 25..30 first, then the two energy bars.
int ShownIndex(unsigned id)
{
    // Skills 25 to 30 map to 0 to 5, physical (13) to 6 and mental (14) to 7. This relies on both
    // energy ids being below 25 and adjacent.
    return id >= 25 ? static_cast<int>(id) - 25 : static_cast<int>(id - kPhysicalId) + 6;
}

std::string Decimal(long value)
{
    // Room for a 64-bit long: at most 19 digits, a sign and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

CEGUI::Window* Create(const char* type, const std::string& name, CEGUI::Window* parent)
{
    CEGUI::Window* window = CEGUI::WindowManager::getSingleton().createWindow(
        RenaiSkinManager::GetSingleton()->mySkinName + type, name);
    // Parts are placed partly outside their parent, such as the circle left of a skill bar, and
    // would be cut off at its edge if clipped.
    window->setClippedByParent(false);
    window->setProperty("FrameEnabled", "false");
    // Purely decorative: the mouse reaches whatever lies beneath.
    window->setMousePassThroughEnabled(true);
    parent->addChild(window);
    return window;
}

CEGUI::Window* Image(const std::string& name, CEGUI::Window* parent, const char* image)
{
    CEGUI::Window* window = Create("/StaticImage", name, parent);
    window->setProperty("Image", std::string("statbox/") + image);
    window->setProperty("BackgroundEnabled", "false");
    return window;
}

CEGUI::Window* Text(const std::string& name, CEGUI::Window* parent, const char* font)
{
    CEGUI::Window* window = Create("/StaticText", name, parent);
    window->setProperty("BackgroundEnabled", "false");
    window->setFont(font);
    window->setProperty("HorzFormatting", "CentreAligned");
    window->setProperty("VertFormatting", "CentreAligned");
    return window;
}

CEGUI::Window* Child(CEGUI::Window* parent, unsigned id, const char* invariant)
{
    // Checked first so that a missing child is reported by the caller's name for it; getChild
    // would throw an exception without that name.
    if (!parent->isChild(id))
        RenaiAssertFailed(__FILE__, __LINE__, invariant);
    return parent->getChild(id);
}

// The first child with that ID below window's child of that name.
CEGUI::Window* Glow(CEGUI::Window* bar, const char* part)
{
    // Decorate gives the glow no ID, so it keeps CEGUI's default of 0, which is what the lookup
    // below uses. Another child with ID 0 added before it would be found instead.
    CEGUI::Window* window = bar->getChild(part);
    return Child(window, 0, "glow");
}

// Fades glow in over the first fifth of `length` and out over `out` ticks after waiting `wait`.
void Flash(CEGUI::Window* glow, int delay, int in, int out, int wait, void* box)
{
    // The delay sits on the composite, so callers can pass the bar mover's own delay and have the
    // flash wait for that bar's turn.
    auto* flash = new RenaiWidgetMoverComposite(delay, false);
    flash->AddMover(new RenaiWidgetMoverFader(glow, 1.0f, in, 0, false));
    flash->AddMover(new RenaiWidgetMoverFader(glow, 0.0f, out, wait, false));
    AddMover(flash, box);
}

}  // namespace

// Needs a "statboxFrame" window below mainWindow, with the panels "stat", "fatigue" and "date" and
// the named bars inside them. The order matters: the bars get their IDs before Decorate reads
// them, and rest positions are recorded before a slide can change them.
RenaiWidgetStatBox::RenaiWidgetStatBox(CEGUI::Window* mainWindow)
{
    RENAI_ASSERT(mainWindow && "mainWindow");
    myFrameWindow = findWindow(mainWindow, "statboxFrame");
    RENAI_ASSERT(myFrameWindow && "statboxFrame");
    myStatPanel = myFrameWindow->getChild("stat");
    myFatiguePanel = myFrameWindow->getChild("fatigue");
    myDatePanel = myFrameWindow->getChild("date");
    for (const Skill& skill : theSkills)
        myStatPanel->getChild(skill.name)->setID(skill.id);
    myFatiguePanel->getChild("physical")->setID(kPhysicalId);
    myFatiguePanel->getChild("mental")->setID(kMentalId);

    // PeriodBegin and PeriodEnd work from this remembered layout position, wherever the panel has
    // been moved to since.
    rememberArea(myDatePanel);

    // Three columns of skill bars.
    for (size_t i = 0; i < myStatPanel->getChildCount(); ++i)
    {
        // Child order decides the place, filling rows from the left: the fifth bar (i = 4) gets
        // column 1, row 1. The gaps are 0.11 across and 0.18 down, added to the bar's own size.
        CEGUI::Window* bar = myStatPanel->getChildAtIdx(i);
        const float column = static_cast<float>(i % 3);
        const float row = static_cast<float>(i / 3);
        setRelativePosition(bar, column * (getRelativeWidth(bar) + 0.11f) + 0.16f,
                            row * (getRelativeHeight(bar) + 0.18f) + 0.4f);
    }
    for (CEGUI::Window* panel : {myStatPanel, myFatiguePanel})
    {
        const size_t bars = panel->getChildCount();
        for (size_t i = 0; i < bars; ++i)
            Decorate(panel->getChildAtIdx(i));
    }
    // Only after the loop above: the head becomes a child of the fatigue panel, and Decorate would
    // treat it as another bar.
    BuildHead();
    BuildDateClone();
    myStatRestY = getRelativeYPosition(myStatPanel);

    // Registered last, so that a notification finds every panel and part in place.
    myCalendarObserver.Register(this);
    myCustomObserver.Register(this);
    myExtrasObserver.Register(this);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiWidgetStatBox initialized.");
}

// Observers go first so that no new event starts a mover during the teardown. Movers are then
// removed under both kinds of tag: this object for the bar and date effects, each panel for the
// slides. A stat panel slide left running would call SlideInDone on a destroyed object.
RenaiWidgetStatBox::~RenaiWidgetStatBox()
{
    myCalendarObserver.Deregister();
    myCustomObserver.Deregister();
    myExtrasObserver.Deregister();
    RenaiWidgetMoverManager::GetSingleton()->RemoveByTag(this);
    for (CEGUI::Window* panel : {myStatPanel, myDatePanel, myFatiguePanel})
        RenaiWidgetMoverManager::GetSingleton()->RemoveByTag(panel);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiWidgetStatBox deinitialized.");
}

// Adds the parts a bar's animation uses, choosing the energy or the skill set by the bar's ID,
// which must be set already. Glows start at alpha 0, and Flash later finds them through their
// parent, "digit" or "label".
void RenaiWidgetStatBox::Decorate(CEGUI::Window* bar)
{
    const unsigned id = bar->getID();
    const bool energy = id == kPhysicalId || id == kMentalId;
    CEGUI::Window* floating = Text("floating", bar, "Fontin-Regular-45");
    floating->setID(kFloatingId);
    floating->setAlwaysOnTop(true);
    floating->setVisible(false);
    // On an energy bar the floating text covers the bar itself; on a skill bar it starts at the
    // right edge (x = 1.0) and is twice as tall as the bar.
    if (energy)
        setRelativeArea(floating, 0.0f, 0.0f, 1.0f, 1.0f);
    else
        setRelativeArea(floating, 1.0f, -0.6f, 1.0f, 2.0f);

    if (energy)
    {
        const bool physical = id == kPhysicalId;
        CEGUI::Window* digit = Image("digit", bar, physical ? "fatigueP" : "fatigueM");
        setRelativeArea(digit, -0.45f, getRelativeHeight(bar) + 0.375f, 1.75f, 0.375f);
        CEGUI::Window* glow = Image("clone", digit, physical ? "fatiguePglow" : "fatigueMglow");
        setRelativeArea(glow, 0.0f, 0.0f, 1.0f, 1.0f);
        glow->setAlpha(0.0f);
        return;
    }
    CEGUI::Window* digit = Image("digit", bar, "statcirclebg");
    // The circle straddles the bar's left edge: it runs from x = -0.281 to 0.094, three quarters
    // of its width outside. The number added below has the same area, so the two must be changed
    // together.
    setRelativeArea(digit, -0.75f * 0.375f, -0.4375f, 0.375f, 1.75f);
    CEGUI::Window* circleGlow = Image("clone", digit, "statcirclebgglow");
    setRelativeArea(circleGlow, 0.0f, 0.0f, 1.0f, 1.0f);
    circleGlow->setAlpha(0.0f);
    CEGUI::Window* value = Text("digitvalue", bar, "DejaVuSans-Bold-14");
    value->setID(kCircleId);
    value->setAlwaysOnTop(true);
    setRelativeArea(value, -0.75f * 0.375f, -0.4375f, 0.375f, 1.75f);
    setUserText(value, "0");
    if (bar->isChild("label"))
    {
        CEGUI::Window* label = bar->getChild("label");
        for (const Skill& skill : theSkills)
        {
            if (skill.id != id)
                continue;
            CEGUI::Window* glow = Image("clone", label, skill.glow);
            setRelativeArea(glow, 0.0f, 0.0f, 1.0f, 1.0f);
            glow->setAlpha(0.0f);
        }
        // The circle was added after the label, so the label is raised again to be drawn over it.
        // The number and the floating text are always on top and stay above both.
        label->moveToFront();
    }
}

// Builds the head from a left and a right half, whose IDs 0 and 1 match the index of the energy
// bar each one reflects in Tick. The ice pack lies over both and stays hidden until Tick finds the
// player sick.
void RenaiWidgetStatBox::BuildHead()
{
    myHead = Image("chibihead", myFatiguePanel, "chibihead");
    setRelativeArea(myHead, 0.22f, 0.4f, 0.62f, 0.35f);
    for (unsigned n = 0; n < 2; ++n)
    {
        CEGUI::Window* half = Image(Decimal(n), myHead, "0");
        setRelativeArea(half, 0.5f * static_cast<float>(n), 0.0f, 0.5f, 1.0f);
        half->setID(n);
    }
    mySickness = Image("sickness", myHead, "icepack0");
    // Centred across the head (0.26 + 0.48 / 2 = 0.5), with a third of its height above the head's
    // top edge.
    setRelativeArea(mySickness, 0.26f, -0.573f / 3.0f, 0.48f, 0.573f);
    // Keeps the ice pack from sharing the default ID 0 with the left half, which Tick looks up by
    // that ID.
    mySickness->setID(0xFFFFFFFFu);
    mySickness->setVisible(false);
}

// Makes the copy of the date panel that SetDate uses as the old page while the real panel already
// shows the new date. It is a sibling of the panel, so positions and sizes carry over unchanged.
// The texts are not copied here; SetDate does that before each page turn.
void RenaiWidgetStatBox::BuildDateClone()
{
    myDateClone = Create("/StaticImage", myDatePanel->getName().c_str() + std::string("clone"),
                         myFrameWindow);
    myDateClone->setArea(myDatePanel->getArea());
    myDateClone->setProperty("Image", myDatePanel->getProperty("Image"));
    myDateClone->setProperty("BackgroundEnabled", myDatePanel->getProperty("BackgroundEnabled"));
    myDateClone->setVisible(false);
    for (size_t i = 0; i < myDatePanel->getChildCount(); ++i)
    {
        CEGUI::Window* page = myDatePanel->getChildAtIdx(i);
        // Same name as the original page, since SetDate pairs the two by name.
        CEGUI::Window* text = Create("/StaticText", page->getName().c_str(), myDateClone);
        text->setArea(page->getArea());
        text->setFont(page->getFont());
        text->setProperty("TextColours", page->getProperty("TextColours"));
        text->setProperty("HorzFormatting", page->getProperty("HorzFormatting"));
        text->setProperty("BackgroundEnabled", "false");
        text->setVisible(page->isVisible());
    }
    rememberArea(myDateClone);
}

// ---------------------------------------------------------------------------------------------
// Showing and sliding

void RenaiWidgetStatBox::Show()
{
    myVisible = true;
    // Brings the date up to date before the panel comes into view; during a period DateChanged
    // leaves it alone.
    DateChanged(Engine()->GetCurrentDate());
    SlideIn(false);
}

void RenaiWidgetStatBox::Hide()
{
    myVisible = false;
    SlideOut(false);
}

void RenaiWidgetStatBox::CmdCustom(int code, int op, int)
{
    // Op 0 hides and op 1 shows; other ops, and commands with another code, are ignored.
    if (code != story::custom::kStatBox)
        return;
    if (op == 0)
        Hide();
    else if (op == 1)
        Show();
}

void RenaiWidgetStatBox::Slide(CEGUI::Window* window, float y, int delay, bool in)
{
    // Moves only vertically: the target x is the window's current one.
    auto* slide = new RenaiWidgetMoverLinearCorner(window, getRelativeXPosition(window), y,
                                                   kSlideTicks, delay, false, true, nullptr, false);
    if (in)
    {
        slide->SetEasingFunction(&RenaiWidgetMover::EasingFunctionOutQuinticEndElasticGentle);
        // A window that slid out was hidden at the end, so it must be made visible again as the
        // slide begins.
        slide->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, window, nullptr);
        // Only the stat panel carries this callback, so one slide-in of the three panels starts
        // the bar animations once, when the skill bars have arrived.
        if (window == myStatPanel)
            slide->RegisterEndCallback(&RenaiWidgetStatBox::SlideInDone, this, nullptr);
    }
    else
    {
        slide->SetEasingFunction(&RenaiWidgetMover::EasingFunctionInOutQuinticStartBounceGentle);
        slide->RegisterEndCallback(&RenaiWidgetMover::HideWindow, window, nullptr);
    }
    // Tagged by its panel: a later slide replaces one still running, so a show that follows a
    // hide within the slide ends shown (and the other way round).
    RenaiWidgetMoverManager::GetSingleton()->Add(slide, window, true);
}

void RenaiWidgetStatBox::SlideInDone(void* statBox, void*)
{
    RENAI_ASSERT(statBox && "statBox");
    static_cast<RenaiWidgetStatBox*>(statBox)->ShowChanges(false);
}

void RenaiWidgetStatBox::SlideOut(bool instant)
{
    // The stat panel's own height above its rest position; the other two panels go to the same y.
    // The stat panel leaves a few ticks after them, the reverse of SlideIn, where it leads.
    const float top = myStatRestY - getRelativeHeight(myStatPanel);
    for (CEGUI::Window* panel : {myStatPanel, myDatePanel, myFatiguePanel})
    {
        // During a period the date panel stays on screen when the rest of the box goes.
        if (panel == myDatePanel && myPeriod)
            continue;
        if (instant)
            setRelativeYPosition(panel, top);
        else
            Slide(panel, top, panel == myStatPanel ? kSlideDelay : 0, false);
    }
}

void RenaiWidgetStatBox::SlideIn(bool instant)
{
    // HideDate fades the panel to alpha 0 and SetDate may start it from there, so without this it
    // could slide in invisible.
    myDatePanel->setAlpha(1.0f);
    struct Move
    {
        CEGUI::Window* panel;
        float top;
        int delay;
    };
    // A date panel still sliding out counts as gone.
    const bool dateAbove = getRelativeYPosition(myDatePanel) < 0.0f ||
                           RenaiWidgetMoverManager::GetSingleton()->IsMoving(myDatePanel);
    const Move moves[3] = {{myStatPanel, myStatRestY, 0},
                           {myDatePanel, kLowerTop, kSlideDelay},
                           {myFatiguePanel, kLowerTop, kSlideDelay}};
    for (const Move& move : moves)
    {
        // A date panel that stayed down is left where it is instead of sliding in again.
        if (move.panel == myDatePanel && !dateAbove)
            continue;
        if (instant)
        {
            setRelativeYPosition(move.panel, move.top);
            move.panel->setVisible(true);
        }
        else
            Slide(move.panel, move.top, move.delay, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Bars

void RenaiWidgetStatBox::ShowChanges(bool instant)
{
    SerdesCharacter* player = Engine()->GetCharacter(EG_PLAYER_ID);
    RENAI_ASSERT(player && "character");
    // Each changed skill adds its duration to this delay, so the skills play one after another.
    // The energy bars come last and don't add to it, so both start together once the skills are
    // done.
    myChainDelay = 0;
    auto apply = [&](unsigned id, bool skill) {
        int32_t value = 0;
        SerdesStatGet(&player->stats, static_cast<int>(id), &value);
        int32_t& shown = myShown[ShownIndex(id)];
        if (skill)
            ShowChangesStat(id, shown, value, instant);
        else
            ShowChangesEnergy(id, shown, value, instant);
        // Recorded at once, not when the animation ends: the next call starts from these values,
        // and one with no change in between animates nothing.
        shown = value;
    };
    for (unsigned id : theSkillOrder)
        apply(id, true);
    apply(kPhysicalId, false);
    apply(kMentalId, false);
}

void RenaiWidgetStatBox::ShowChangesStat(unsigned id, int from, int to, bool instant)
{
    auto* bar = static_cast<CEGUI::ProgressBar*>(Child(myStatPanel, id, "progressBar"));
    if (instant)
    {
        // A skill's hundreds are its level and the rest fills the bar: 347 shows as level 3 with
        // the bar at 0.47.
        bar->setProgress(static_cast<float>(to % 100) / 100.0f);
        char level[16];
        std::snprintf(level, sizeof level, "%i", to / 100);
        Child(bar, kCircleId, "circle")->setText(level);
        return;
    }
    if (from == to)
        return;
    // Changes below 200 scale the speed to last about 10 steps (50 at speed 5). From 200 on the
    // speed stays at 20 and the length grows: 400 takes 20. Both formulas give speed 20 and length
    // 10 at exactly 200.
    const int delta = std::abs(to - from);
    const float speed = delta < 200 ? static_cast<float>(delta) / 10.0f : 20.0f;
    const float length = delta < 200 ? 10.0f : static_cast<float>(delta) / 20.0f;
    auto* mover = new RenaiWidgetMoverStat(bar, from, to, 100, speed, myChainDelay, false);
    mover->SetIncreaseColor(CEGUI::Colour(0.059f, 0.835f, 0.059f, 0.8f),
                            CEGUI::Colour(0.027f, 0.157f, 0.302f, 1.0f));
    mover->SetDecreaseColor(CEGUI::Colour(0.835f, 0.059f, 0.059f, 0.8f),
                            CEGUI::Colour(0.027f, 0.157f, 0.302f, 1.0f));
    // Asked before the mover is handed to the manager; it times the circle's flash and the start
    // of the next skill.
    const int n = mover->NumTicksUntilDone();
    AddMover(mover, this);
    if (bar->isChild("label"))
        Flash(Glow(bar, "label"), myChainDelay, static_cast<int>(0.2f * length),
              static_cast<int>(2.0f * length), static_cast<int>(length), this);
    Flash(Glow(bar, "digit"), myChainDelay, static_cast<int>(0.2f * static_cast<float>(n)), 2 * n,
          static_cast<int>(length), this);
    myChainDelay += n;
}

void RenaiWidgetStatBox::ShowChangesEnergy(unsigned id, int from, int to, bool instant)
{
    auto* bar = static_cast<CEGUI::ProgressBar*>(Child(myFatiguePanel, id, "progressBar"));
    if (instant)
    {
        // Energy runs from 0 to 10000. The modulus is one higher so that a full 10000 gives 1.0
        // instead of wrapping to empty; 7500 gives 0.75.
        bar->setProgress(static_cast<float>(to % 10001) / 10000.0f);
        return;
    }
    if (from == to)
        return;
    // Same idea as for skills on a larger scale: below 1000 the speed is a tenth of the change,
    // above that it stays at 100, so 5000 takes about 50 steps.
    const int delta = std::abs(to - from);
    const float speed = delta < 1000 ? static_cast<float>(delta) / 10.0f : 100.0f;
    auto* mover = new RenaiWidgetMoverEnergy(bar, from, to, 10001, speed, myChainDelay, false);
    const int n = mover->NumTicksUntilDone();
    AddMover(mover, this);
    Flash(Glow(bar, "digit"), myChainDelay, static_cast<int>(0.2f * static_cast<float>(n)), 2 * n,
          n, this);
}

// ---------------------------------------------------------------------------------------------
// The chibi head

void RenaiWidgetStatBox::Tick()
{
    // A missing variable counts as not sick.
    SerdesVariable* sickness = Engine()->GetVariable(story::kSickness);
    const bool sick = sickness != nullptr && static_cast<int16_t>(sickness->value) != 0;
    // The images change once every 24 ticks, starting with the very first, while visibility while
    // sick is enforced on each tick.
    const bool turn = myTickCount % kHeadTicks == 0;
    if (sick)
    {
        mySickness->setVisible(true);
        for (unsigned n = 0; n < 2; ++n)
            myHead->getChild(n)->setVisible(false);
        if (turn)
        {
            mySickness->setProperty(
                "Image", myBlinkCount % 2 == 0 ? "statbox/icepack1" : "statbox/icepack0");
            ++myBlinkCount;
        }
    }
    else
    {
        // The ice pack goes at once on recovery, but the halves come back only at the next turn,
        // up to 23 ticks later.
        mySickness->setVisible(false);
        if (turn)
        {
            for (unsigned n = 0; n < 2; ++n)
            {
                CEGUI::Window* half = myHead->getChild(n);
                half->setVisible(true);
                // Taken by position, so the two energy bars must stay the panel's first children;
                // the head was added after them. The bar's displayed progress is read, not the
                // stat, so the face follows the bar's animation.
                auto* bar = static_cast<CEGUI::ProgressBar*>(myFatiguePanel->getChildAtIdx(n));
                const float fatigue = 1.0f - bar->getProgress();
                // Images go in pairs that alternate from turn to turn, 0 to 7 for the left half
                // and 8 to 15 for the right. With the second bar at 0.5, fatigue is 0.5, so number
                // is 8 + 2 = 10 and images 10 and 11 take turns. Below 0.2 the half is hidden.
                unsigned number = 0;
                if (fatigue < 0.2f)
                    half->setVisible(false);
                else
                    number = 8 * n + (fatigue < 0.4f   ? 0
                                      : fatigue < 0.6f ? 2
                                      : fatigue < 0.8f ? 4
                                                       : 6);
                half->setProperty("Image", "statbox/" + Decimal(number + myBlinkCount % 2));
            }
            ++myBlinkCount;
        }
    }
    ++myTickCount;
}

// ---------------------------------------------------------------------------------------------
// The date panel

EgDate RenaiWidgetStatBox::ShownDay(EgDate date) const
{
    // The panel shows the day after the date it is given. A day past the calendar's end is moved
    // back by the span from start to end, which brings it to just after the start.
    EgDate shown = date + 1;
    EgCalendar* calendar = Engine()->GetCalendar();
    const EgDate end = calendar->GetEndDate();
    if (shown > end)
        shown = shown - (end.GetScalar() - calendar->GetStartDate().GetScalar());
    return shown;
}

void RenaiWidgetStatBox::FillDate(EgDate shown)
{
    // A month outside 1 to 12 uses entry 0 of the name table, so the index stays in range.
    const int month = shown.month >= 1 && shown.month <= 12 ? shown.month : 0;
    setUserText(myDatePanel->getChild("month"), EgDate::theMonthNames[month]);
    // A weekday or year out of range shows as its number.
    const int weekday = static_cast<int>(Engine()->GetCalendar()->GetDayOfWeek(shown));
    setUserText(myDatePanel->getChild("weekday"), weekday >= 1 && weekday <= 7
                                                      ? std::string(theWeekdays[weekday - 1])
                                                      : Decimal(weekday));
    setUserText(myDatePanel->getChild("day"), Decimal(shown.day));
    setUserText(myDatePanel->getChild("year"), shown.year >= 1 && shown.year <= 4
                                                   ? "Year " + Decimal(shown.year)
                                                   : Decimal(shown.year));
    // The ID remembers the day on display; SetDate compares against it.
    myDatePanel->setID(static_cast<unsigned>(shown.day));
}

void RenaiWidgetStatBox::DateChanged(EgDate date)
{
    // During a period new dates from here are ignored; SetDate still changes the panel.
    if (!myPeriod)
        FillDate(ShownDay(date));
}

void RenaiWidgetStatBox::SetDate(EgDate date)
{
    const EgDate shown = ShownDay(date);
    // An earlier page turn may have left the clone moved and enlarged, so it is laid over the
    // panel afresh.
    myDateClone->setPosition(myDatePanel->getPosition());
    myDateClone->setSize(myDatePanel->getSize());
    // An equal day number leaves the page as it is, with no animation.
    if (myDatePanel->getID() == static_cast<unsigned>(shown.day))
        return;
    // The clone must take the old texts before FillDate overwrites them below.
    for (size_t i = 0; i < myDatePanel->getChildCount(); ++i)
    {
        CEGUI::Window* page = myDatePanel->getChildAtIdx(i);
        if (myDateClone->isChild(page->getName()))
            myDateClone->getChild(page->getName())->setText(page->getText());
    }
    myDateClone->setAlpha(1.0f);
    myDateClone->setVisible(true);
    FillDate(shown);

    auto* turn = new RenaiWidgetMoverComposite(0, false);
    // Slid in normally, the date and fatigue panels rest at the same height. If they differ, as
    // after PeriodBegin, the old page flies off and grows while fading; otherwise it fades in
    // place and the new date fades in.
    if (getRelativeYPosition(myDatePanel) != getRelativeYPosition(myFatiguePanel))
    {
        turn->AddMover(new RenaiWidgetMoverLinear(myDateClone, 0.5f, 1.5f, kPageTicks, 0, false,
                                                  true, nullptr, false));
        turn->AddMover(new RenaiWidgetMoverGrower(myDateClone, 0.6f, 2.625f, kPageTicks, 0, false));
    }
    else
    {
        myDatePanel->setAlpha(0.0f);
        turn->AddMover(new RenaiWidgetMoverFader(myDatePanel, 1.0f, kPageTicks, 0, false));
    }
    turn->AddMover(new RenaiWidgetMoverFader(myDateClone, 0.0f, kPageTicks, 0, false));
    turn->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myDateClone, nullptr);
    AddMover(turn, this);
}

void RenaiWidgetStatBox::ShowDate()
{
    auto* fade = new RenaiWidgetMoverComposite(0, true);
    fade->AddMover(new RenaiWidgetMoverFader(myDatePanel, 1.0f, kDateFadeTicks, 0, true));
    // The panel may have been hidden by HideDate, and fading the alpha alone would not make it
    // visible.
    fade->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myDatePanel, nullptr);
    AddMover(fade, this);
}

void RenaiWidgetStatBox::HideDate()
{
    auto* fade = new RenaiWidgetMoverComposite(0, true);
    fade->AddMover(new RenaiWidgetMoverFader(myDatePanel, 0.0f, kDateFadeTicks, 0, true));
    // Hidden only at the end, or the fade would not be seen.
    fade->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myDatePanel, nullptr);
    AddMover(fade, this);
}

void RenaiWidgetStatBox::PeriodBegin()
{
    // Offsets count from the remembered layout position, not the current one, so repeated calls
    // don't push the panel further.
    AddMover(new RenaiWidgetMoverLinearCorner(myDatePanel,
                                              getRememberedRelativeXPosition(myDatePanel) - 0.02f,
                                              getRememberedRelativeYPosition(myDatePanel) + 0.15f,
                                              kPeriodMoveTicks, 0, false, true, nullptr, false),
             this);
}

void RenaiWidgetStatBox::PeriodEnd()
{
    // Returns to the exact remembered position, wherever PeriodBegin's move had got to.
    AddMover(
        new RenaiWidgetMoverLinearCorner(myDatePanel, getRememberedRelativeXPosition(myDatePanel),
                                         getRememberedRelativeYPosition(myDatePanel),
                                         kPeriodMoveTicks, 0, false, true, nullptr, false),
        this);
}
