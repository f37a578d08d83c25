/*
 * Runs a chart of four rows with three quirk levels each, where higher levels are bought and sold
 * for points with plus and minus buttons. CreateQuirks builds the windows once, Init sets their
 * state from the story variables, and HandlePlusMinusQuirk changes it. The held levels are in
 * myHeld, but whether a level is open and whether a button means buy or sell is kept in the
 * window's current image, which Show sets and Shows compares. After each change of points
 * UpdateQuirks decides which buttons are visible. Commit writes the held levels back to the story.
 */
#include "Main/widgetchargenquirks.h"

#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/skinmanager.h"
#include "Main/storyids.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Quirk
{
    // Serves as shown text, as window name and as the ending of three image names, such as
    // QuirksGreenLazy, so a new spelling needs matching images.
    const char* trait;
    int cost;
    const char* effect;
    uint32_t variable;  // 0 for level 0, which is always held
};

// By id: row id / 3, level id % 3.
const Quirk theQuirks[RenaiWidgetCharGenQuirks::theQuirkCount] = {
    {"Lazy", 0, "You are extremely lazy and don't get much done.", 0},
    {"Determined", 10, "You are determined to get things done.", story::kQuirkDetermined},
    {"Ambitious", 12, "You have a passion for getting things done.", story::kQuirkAmbitious},
    {"Jinxed", 0, "You are inherently cursed.", 0},
    {"Lucky", 12, "You tend to be a bit more lucky than others.", story::kQuirkLucky},
    {"Charmed", 15, "You are clearly smiled upon by some supreme force.", story::kQuirkCharmed},
    {"Scatterbrained", 0, "You can never seem to keep your mind in one place.", 0},
    {"Attentive", 8, "You tend to pay more attention than others.", story::kQuirkAttentive},
    {"Focused", 12, "Nothing can ever distract you.", story::kQuirkFocused},
    {"Amnesic", 0, "You never seem to remember anything.", 0},
    {"Forgetful", 12, "Your memory could be a bit better at this point.", story::kQuirkForgetful},
    {"Encyclopaedic", 20, "People count on you for your excellent memory.",
     story::kQuirkEncyclopaedic},
};

// Four rows of five cells: the levels stand in columns 0, 2 and 4, the arrows in columns 1 and 3.
constexpr int theRows = 4;
constexpr int theColumns = 5;
// A fraction of the chart's width. Columns start 0.2 apart, which leaves 0.01 free on either side
// of a cell.
constexpr float theCellWidth = 0.19f;
constexpr float theSmall = 0.8f;
// Arrow IDs start above the quirks' 0 to 11, so GetCell can find both kinds by ID in the same
// chart.
constexpr unsigned theFirstArrowId = 13;
constexpr const char* theImageset = "quirks/";

// Images by the window's user string ("active", "deactive", ...).
void Show(CEGUI::Window* window, const char* key)
{
    // The window must carry a user string under this key; CreateQuirks gives quirks and buttons
    // their own sets.
    window->setProperty("Image", theImageset + window->getUserString(key));
}

// Tells a window's state by comparing image names, so two keys of one window must not name the
// same image.
bool Shows(const CEGUI::Window* window, const char* key)
{
    return window->getProperty("Image") == theImageset + window->getUserString(key);
}

std::string Decimal(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    return text;
}

// Makes an image window in the current skin. It has no parent yet; the caller attaches it.
CEGUI::Window* NewImage(const char* image, const CEGUI::String& name = "")
{
    CEGUI::Window* window = CEGUI::WindowManager::getSingleton().createWindow(
        RenaiSkinManager::GetSingleton()->mySkinName + "/StaticImage", name);
    window->setProperty("Image", CEGUI::String(theImageset) + image);
    return window;
}

CEGUI::Window* Target(const CEGUI::EventArgs& args)
{
    return static_cast<const CEGUI::WindowEventArgs&>(args).window;
}

}  // namespace

RenaiWidgetCharGenQuirks::RenaiWidgetCharGenQuirks()
    : RenaiWidgetModalPanel("chargenquirks.layout", thePanelId),
      myPointsAvailable(Child("textPointsAvailable")),
      myQuirkChart(Child("quirkChart")),
      myQuirkLabel(Child("quirkLabel")),
      myQuirkInfo(Child("quirkInfo"))
{
    Child("quirkInfo/image");
    // The captions are saved before SetInfo writes caption and value into the same windows. Read
    // later, they would already contain a quirk's text.
    myTraitCaption = Child("quirkInfo/trait")->getText();
    myCostCaption = Child("quirkInfo/cost")->getText();
    myEffectCaption = Child("quirkInfo/effect")->getText();
    // RowLabel takes a label by its row number without a test, so there must be at least four.
    if (myQuirkLabel->getChildCount() < theRows)
        RenaiLogger::GetSingleton()->Fatal("The quirks panel's layout has no label per row.");
    Subscribe(Child("buttonDone"), CEGUI::PushButton::EventClicked,
              &RenaiWidgetCharGenQuirks::HandleDone);
    Subscribe(Child("buttonBack"), CEGUI::PushButton::EventClicked,
              &RenaiWidgetCharGenQuirks::HandleBack);
    Subscribe(Child("buttonNext"), CEGUI::PushButton::EventClicked,
              &RenaiWidgetCharGenQuirks::HandleNext);
}

// Builds the chart on first use, from Init or GetCell. It is not part of the constructor because
// square cells need the chart's size in pixels.
void RenaiWidgetCharGenQuirks::CreateQuirks()
{
    // The frame is created last, so a frame that exists means that the whole chart does.
    if (myBorder != nullptr)
        return;
    const CEGUI::Sizef chart = myQuirkChart->getPixelSize();
    if (chart.d_width <= 0 || chart.d_height <= 0)
        RenaiLogger::GetSingleton()->Fatal("The quirk chart has no size yet.");
    // Square cells; the rows spread over the chart's height.
    const float height = theCellWidth * chart.d_width / chart.d_height;
    // With a chart of 500 by 400 pixels a cell is 95 pixels wide, so its relative height is
    // 0.2375. Four rows take 0.95, and the gap is 0.05 / 4 = 0.0125. The gap stays positive while
    // the chart is less than about 1.3 times as wide as high.
    const float gap = (1.0f - theRows * height) * 0.25f;
    // The keys reach the quirks and the arrows between them, row by row.
    std::vector<std::vector<CEGUI::Window*>> keyRows;
    for (int row = 0; row < theRows; ++row)
    {
        CEGUI::Window* cells[theColumns];
        for (int column = 0; column < theColumns; ++column)
        {
            // Named for the input scripts that play the panel: quirks by their trait, arrows by
            // their ID.
            const CEGUI::String name =
                column % 2 == 0
                    ? CEGUI::String(theQuirks[row * 3 + column / 2].trait)
                    : CEGUI::String("arrow" + Decimal(static_cast<int>(theFirstArrowId) + 3 * row +
                                                      column / 2));
            // All cells start with the arrow picture; Init later gives the quirk cells their own
            // through SetQuirk.
            CEGUI::Window* cell = NewImage("QuirksArrowNormal", name);
            cells[column] = cell;
            setRelativeArea(cell, column * 0.2f + 0.01f, row * (height + gap), theCellWidth,
                            height);
            if (column % 2 == 1)
            {
                CEGUI::Window* button = NewImage("QuirksPlus", "button");
                // On a button "active" means plus, ready to buy, and "deactive" means minus, ready
                // to sell. On a quirk "active" means held.
                button->setUserString("active", "QuirksPlus");
                button->setUserString("deactive", "QuirksMinus");
                button->setUserString("activeglow", "QuirksPlusGlow");
                button->setUserString("deactiveglow", "QuirksMinusGlow");
                button->setClippedByParent(false);
                setRelativeArea(button, 0.25f, 0.25f, 0.5f, 0.5f);
                Subscribe(button, CEGUI::Window::EventMouseButtonUp,
                          &RenaiWidgetCharGenQuirks::HandlePlusMinusQuirk);
                Subscribe(button, CEGUI::Window::EventMouseEntersSurface,
                          &RenaiWidgetCharGenQuirks::HandlePlusMinusEnters);
                Subscribe(button, CEGUI::Window::EventMouseLeavesSurface,
                          &RenaiWidgetCharGenQuirks::HandlePlusMinusLeaves);
                cell->addChild(button);
            }
            else
            {
                Subscribe(cell, CEGUI::Window::EventMouseButtonUp,
                          &RenaiWidgetCharGenQuirks::HandleQuirkClicked);
            }
            myQuirkChart->addChild(cell);
            // QuirkGrower scales from this remembered size, so it must be taken after the area is
            // set and before anything shrinks the cell.
            rememberArea(cell);
        }
        for (int level = 0; level < 3; ++level)
        {
            const int id = row * 3 + level;
            const Quirk& quirk = theQuirks[id];
            CEGUI::Window* cell = cells[level * 2];
            // GetCell, myHeld and the cost table all go by this ID, which is the index into
            // theQuirks.
            cell->setID(static_cast<unsigned>(id));
            cell->setUserString("trait", quirk.trait);
            cell->setUserString("effect", quirk.effect);
            cell->setUserString("active", CEGUI::String("QuirksGreen") + quirk.trait);
            cell->setUserString("deactive", CEGUI::String("QuirksRed") + quirk.trait);
            cell->setUserString("disabled", CEGUI::String("QuirksGray") + quirk.trait);
        }
        // These match the numbers in the arrows' names: row 2 has 13 + 6 = 19 and 20.
        cells[1]->setID(theFirstArrowId + 3 * row);
        cells[3]->setID(theFirstArrowId + 1 + 3 * row);
        // Each buyable level with the arrow to its left.
        for (int column : {1, 3})
        {
            CEGUI::Window* quirk = cells[column + 1];
            CEGUI::Window* button = cells[column]->getChildAtIdx(0);
            // Quirk and button point at each other, so either leads to the other. Level 0 gets no
            // button and its user data stays null, which SetQuirk tests for.
            quirk->setUserData(button);
            button->setUserData(quirk);
        }
        keyRows.push_back(
            {cells[0], cells[1]->getChildAtIdx(0), cells[2], cells[3]->getChildAtIdx(0), cells[4]});
    }
    SetKeyGrid(std::move(keyRows));
    myBorder = NewImage("normalborder");
    // The frame reaches 0.05 beyond the cell on each side, hence 1.1 in size, and must not be
    // clipped by the cell it sits in.
    setRelativeArea(myBorder, -0.05f, -0.05f, 1.1f, 1.1f);
    myBorder->setClippedByParent(false);
    // A frame only: clicks reach the quirk under it.
    myBorder->setMousePassThroughEnabled(true);
}

// The conversion to unsigned turns a negative ID into a very large one, so a single comparison
// catches both ends. IDs outside the table cost 9000.
int RenaiWidgetCharGenQuirks::GetCost(int id)
{
    const unsigned index = static_cast<unsigned>(id);
    return index < theQuirkCount ? theQuirks[index].cost : 9000;
}

// Searches the chart's direct children. The buttons and the frame sit inside cells and are passed
// over, which matters as they were given no ID and would otherwise be confused with quirk 0. Null
// if the ID is unknown.
CEGUI::Window* RenaiWidgetCharGenQuirks::GetCell(unsigned id)
{
    CreateQuirks();
    for (size_t i = 0; i < myQuirkChart->getChildCount(); ++i)
        if (myQuirkChart->getChildAtIdx(i)->getID() == id)
            return myQuirkChart->getChildAtIdx(i);
    return nullptr;
}

// The button that buys this quirk, or null for level 0. Called with a button it would return the
// quirk, since the link runs both ways.
CEGUI::Window* RenaiWidgetCharGenQuirks::GetButton(CEGUI::Window* quirk)
{
    return static_cast<CEGUI::Window*>(quirk->getUserData());
}

CEGUI::Window* RenaiWidgetCharGenQuirks::RowLabel(int row) const
{
    return myQuirkLabel->getChildAtIdx(static_cast<size_t>(row));
}

bool RenaiWidgetCharGenQuirks::IsObtained(int id)
{
    CEGUI::Window* cell = GetCell(static_cast<unsigned>(id));
    // Arrows are cells too, so finding one does not prove that the ID is a quirk's; the range test
    // must come before the array access.
    return cell != nullptr && static_cast<unsigned>(id) < theQuirkCount && myHeld[id];
}

void RenaiWidgetCharGenQuirks::QuirkGrower(CEGUI::Window* quirk, float scale)
{
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    // Scaling from the remembered size instead of the current one keeps repeated calls from adding
    // up: 0.8 applied twice is still 0.8, not 0.64.
    composite->AddMover(new RenaiWidgetMoverGrower(quirk, getRememberedRelativeWidth(quirk) * scale,
                                                   getRememberedRelativeHeight(quirk) * scale,
                                                   theGrowTicks, 0, true));
    RenaiWidgetMoverManager::GetSingleton()->Add(composite, quirk, true);
}

// Sets held state, size, image and button of one quirk. A label is passed for the row's highest
// held level, whose trait it then shows; available means that the player may change this level
// now.
void RenaiWidgetCharGenQuirks::SetQuirk(CEGUI::Window* quirk, bool obtained, bool available,
                                        CEGUI::Window* label)
{
    // The row's highest held quirk at full size, all others smaller.
    QuirkGrower(quirk, obtained && (available || label != nullptr) ? 1.0f : theSmall);
    if (label != nullptr)
        label->setText(quirk->getUserString("trait"));
    myHeld[quirk->getID()] = obtained;
    Show(quirk, obtained ? "active" : available ? "deactive" : "disabled");
    CEGUI::Window* button = GetButton(quirk);
    if (button == nullptr)
        return;
    // A level that cannot be changed, or costs more than the points left, gets no button. If it is
    // not held either, it turns gray, even if "deactive" was shown a moment before.
    if (available && GetCost(static_cast<int>(quirk->getID())) <= GetPointsRemaining())
    {
        button->setVisible(true);
        Show(button, obtained ? "deactive" : "active");
    }
    else
    {
        button->setVisible(false);
        if (!obtained)
            Show(quirk, "disabled");
    }
}

void RenaiWidgetCharGenQuirks::UpdateQuirks()
{
    const int points = GetPointsRemaining();
    // The eight levels that have a button. IDs 0, 3, 6 and 9 are the free first levels.
    for (unsigned id : {1u, 2u, 4u, 5u, 7u, 8u, 10u, 11u})
    {
        CEGUI::Window* quirk = GetCell(id);
        CEGUI::Window* button = GetButton(quirk);
        // A locked quirk's button stays hidden, a quirk out of reach stays gray.
        if (myLocked[id] || Shows(quirk, "disabled"))
            continue;
        // A minus, or a plus under the mouse, stays.
        button->setVisible(!(points < GetCost(static_cast<int>(id)) && Shows(button, "active")));
    }
    myPointsAvailable->setText("Points left: " + Decimal(points));
}

bool RenaiWidgetCharGenQuirks::HandlePlusMinusQuirk(const CEGUI::EventArgs& args)
{
    // While any mover is still running the click is swallowed, so a second purchase or sale cannot
    // start during the growing and shrinking.
    if (!RenaiWidgetMoverManager::GetSingleton()->IsEmpty())
        return true;
    CEGUI::Window* button = Target(args);
    auto* quirk = static_cast<CEGUI::Window*>(button->getUserData());
    if (quirk == nullptr)
        return true;
    const unsigned id = quirk->getID();
    // Buttons belong to levels 1 and 2 alone, so id - 1 is in the same row. Only level 1 has a
    // level above it.
    CEGUI::Window* previous = GetCell(id - 1);
    CEGUI::Window* next = id % 3 == 1 ? GetCell(id + 1) : nullptr;
    CEGUI::Window* label = RowLabel(static_cast<int>(id / 3));
    int points = GetPointsRemaining();
    // A purchase needs the glowing plus that HandlePlusMinusEnters sets. The price is not tested
    // again here; SetQuirk and UpdateQuirks hide a plus that costs too much.
    if (Shows(button, "activeglow"))
    {
        QuirkGrower(quirk, 1.0f);
        QuirkGrower(previous, theSmall);
        label->setText(quirk->getUserString("trait"));
        myHeld[id] = true;
        Show(quirk, "active");
        // The mouse is still over the button, so it turns straight into the glowing minus, and
        // another click sells the quirk again.
        Show(button, "deactiveglow");
        if (next != nullptr)
        {
            // Buying level 1 opens level 2. Buying Lucky with 20 points leaves 8, and as Charmed
            // costs 15, the plus made visible here is hidden again by UpdateQuirks below.
            Show(next, "deactive");
            Show(GetButton(next), "active");
            GetButton(next)->setVisible(true);
        }
        points -= GetCost(static_cast<int>(id));
        SetPointsRemaining(points);
    }
    else if (Shows(button, "deactiveglow"))
    {
        QuirkGrower(quirk, theSmall);
        QuirkGrower(previous, 1.0f);
        // The row falls back to the level below, which was held all along, so label and full size
        // return to it.
        label->setText(previous->getUserString("trait"));
        myHeld[id] = false;
        Show(quirk, "deactive");
        Show(button, "activeglow");
        if (next != nullptr)
        {
            // Selling a level sells the one above it.
            QuirkGrower(next, theSmall);
            // The refund must be counted before the flag is cleared. Selling Determined while
            // Ambitious is held returns 12 + 10 = 22 points.
            if (myHeld[id + 1])
                points += GetCost(static_cast<int>(id + 1));
            myHeld[id + 1] = false;
            // The disabled image also makes UpdateQuirks skip this level, so its button stays
            // hidden until level 1 is bought again.
            Show(next, "disabled");
            GetButton(next)->setVisible(false);
        }
        points += GetCost(static_cast<int>(id));
        SetPointsRemaining(points);
    }
    // Comes after SetPointsRemaining, because it reads the new total for the buttons and the
    // points text.
    UpdateQuirks();
    return true;
}

// Swaps plus or minus for its glowing form without changing its meaning. The glow is also what
// HandlePlusMinusQuirk looks for, so it is part of the state and not just decoration.
bool RenaiWidgetCharGenQuirks::HandlePlusMinusEnters(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = Target(args);
    if (Shows(button, "active"))
        Show(button, "activeglow");
    else if (Shows(button, "deactive"))
        Show(button, "deactiveglow");
    return true;
}

bool RenaiWidgetCharGenQuirks::HandlePlusMinusLeaves(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = Target(args);
    if (Shows(button, "activeglow"))
        Show(button, "active");
    else if (Shows(button, "deactiveglow"))
        Show(button, "deactive");
    return true;
}

bool RenaiWidgetCharGenQuirks::HandleQuirkClicked(const CEGUI::EventArgs& args)
{
    CEGUI::Window* cell = Target(args);
    if (cell->getID() < theQuirkCount)
    {
        // Adding the frame to another cell takes it out of the one it was in, so a single frame
        // marks the selected quirk.
        cell->addChild(myBorder);
        SetInfo(cell);
    }
    return true;
}

// Shows a quirk's details, with the picture of the held state whether or not it is held. Null
// selects quirk 0 and moves the frame there; for other quirks the caller moves it.
void RenaiWidgetCharGenQuirks::SetInfo(CEGUI::Window* quirk)
{
    if (quirk == nullptr)
    {
        quirk = GetCell(0);
        quirk->addChild(myBorder);
    }
    CEGUI::Window* image = Child("quirkInfo/image");
    image->setProperty("Image", theImageset + quirk->getUserString("active"));
    CEGUI::Window* trait = Child("quirkInfo/trait");
    trait->setText(myTraitCaption + quirk->getUserString("trait"));
    Child("quirkInfo/cost")
        ->setText(myCostCaption + Decimal(GetCost(static_cast<int>(quirk->getID()))));
    Child("quirkInfo/effect")->setText(myEffectCaption + quirk->getUserString("effect"));
}

// The variable only identifies a row. For kQuirkFocused that is row 2; with Attentive held but not
// Focused, the image shown is Attentive's. A variable that belongs to no quirk leaves the target
// as it is.
void RenaiWidgetCharGenQuirks::SetQuirkOverview(CEGUI::Window* target, unsigned long variable)
{
    int row = -1;
    for (int id = 0; id < theQuirkCount; ++id)
        if (theQuirks[id].variable != 0 && theQuirks[id].variable == variable)
            row = id / 3;
    if (row < 0)
        return;
    // Starts with the free first level and climbs, so the highest held level wins and a row with
    // nothing bought still has a picture.
    int shown = row * 3;
    for (int level = 1; level < 3; ++level)
        if (IsObtained(row * 3 + level))
            shown = row * 3 + level;
    target->setProperty(
        "Image", theImageset + GetCell(static_cast<unsigned>(shown))->getUserString("active"));
}

// Places the window above the label by the label's height, or by half of it when the label is
// hidden. With the label at 0.5 and 0.1 high, the window goes to 0.4 or 0.45.
void RenaiWidgetCharGenQuirks::ShiftLabel(CEGUI::Window* window, CEGUI::Window* label, bool hide)
{
    label->setVisible(!hide);
    const float shift = hide ? getRelativeHeight(label) * 0.5f : getRelativeHeight(label);
    setRelativeYPosition(window, getRelativeYPosition(label) - shift);
}

void RenaiWidgetCharGenQuirks::OnShow()
{
    RenaiWidgetModalPanel::OnShow();
    // Points may have changed since Init, so the buttons and the points text are worked out again
    // on each showing.
    UpdateQuirks();
}

void RenaiWidgetCharGenQuirks::Enable()
{
    RenaiWidgetModalPanel::Enable();
}

void RenaiWidgetCharGenQuirks::Init()
{
    RenaiWidgetModalPanel::Init();
    CreateQuirks();
    for (int row = 0; row < theRows; ++row)
    {
        CEGUI::Window* levels[3];
        for (int level = 0; level < 3; ++level)
            levels[level] = GetCell(static_cast<unsigned>(row * 3 + level));
        const int first = Variable(theQuirks[row * 3 + 1].variable, "variable")->value;
        const int second = Variable(theQuirks[row * 3 + 2].variable, "variable")->value;
        // A quirk the story already grants is locked: its button stays hidden this visit.
        myLocked[row * 3 + 1] = first != 0;
        myLocked[row * 3 + 2] = second != 0;
        CEGUI::Window* label = RowLabel(row);
        // The higher level is tested first and implies the one below. In each of the three cases
        // exactly one level gets the row's label, the highest one held.
        if (second != 0)
        {
            SetQuirk(levels[0], true, false, nullptr);
            SetQuirk(levels[1], true, false, nullptr);
            SetQuirk(levels[2], true, false, label);
        }
        else if (first != 0)
        {
            SetQuirk(levels[0], true, false, nullptr);
            SetQuirk(levels[1], true, false, label);
            // With level 1 granted by the story, level 2 may still be bought, if the points
            // suffice.
            SetQuirk(levels[2], false, true, nullptr);
        }
        else
        {
            SetQuirk(levels[0], true, false, label);
            SetQuirk(levels[1], false, true, nullptr);
            // Level 2 stays gray until level 1 is bought in HandlePlusMinusQuirk.
            SetQuirk(levels[2], false, false, nullptr);
        }
    }
    SetInfo(nullptr);
    // Runs after all rows are set, since it goes by the images and locks they leave behind.
    UpdateQuirks();
}

void RenaiWidgetCharGenQuirks::Commit()
{
    RenaiWidgetModalPanel::Commit();
    // Writes 0 as well as 1, so a level that was sold is cleared in the story. The free first
    // levels have no variable and are skipped.
    for (int id = 0; id < theQuirkCount; ++id)
        if (theQuirks[id].variable != 0)
            Variable(theQuirks[id].variable, "variable")->value = IsObtained(id) ? 1 : 0;
}

bool RenaiWidgetCharGenQuirks::HandleBack(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleBack(args);
}

bool RenaiWidgetCharGenQuirks::HandleNext(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleNext(args);
}

bool RenaiWidgetCharGenQuirks::HandleDone(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleDone(args);
}
