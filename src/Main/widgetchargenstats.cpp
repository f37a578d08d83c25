/*
 * Lets the player trade free points for stat values, and keeps the player's stat block and the
 * panel's windows in step. While the panel is up, the windows hold the working state: a value is
 * the text of its row's point window, a position is its slider's value. Init copies the stat block
 * into them and Commit copies them back. The constructor stamps a stat id on a row's windows, so
 * an event leads to its row and to the table of block positions. A plus or minus click changes the
 * value, then the points, then calls UpdatePlusMinus, which switches off steps that can't be
 * taken; the click handlers rely on that and check nothing.
 */
#include "Main/widgetchargenstats.h"

#include "Main/clientrandom.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/storyids.h"
#include "SerDes/serdestypes.h"

#include <CEGUI/CEGUI.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Ties a layout row's name to its stat's id and its places in the stat block. The ids are 1, 4, 7
// and 10, so rows are looked up by id and not by index.
struct StatRow
{
    const char* name;
    int id;
    int value;  // 1-based 16-bit word positions in the stat block
    int lowPair;
    int highPair;
    uint32_t info;
    const char* infoName;
};

// In the order Commit writes them.
const StatRow theStatRows[4] = {
    {"fitness", 1, 1, 4, 5, story::kFitnessInfo, "FitnessInfoVariable"},
    {"intelligence", 4, 6, 9, 10, story::kIntelligenceInfo, "IntelligenceInfoVariable"},
    {"creativity", 7, 11, 14, 15, story::kCreativityInfo, "CreativityInfoVariable"},
    {"charm", 10, 16, 19, 20, story::kCharmInfo, "CharmInfoVariable"},
};

// The slider pair's middle: position s is stored as (middle - s, middle + s).
constexpr int theSliderMiddle = 5;
// Positions run from -2 to 2, and the pair Commit stores adds up to 10: position -1 becomes low 6
// and high 4. Init needs just the high word, since 4 - 5 gives -1 again.
constexpr int theSliderReach = 2;

// Null for an id outside the table, such as the 0 that the constructor gives to a child it doesn't
// recognise. Init uses the result unchecked because it passes the four known ids.
const StatRow* StatRowById(int id)
{
    for (const StatRow& row : theStatRows)
        if (row.id == id)
            return &row;
    return nullptr;
}

RenaiLogger* Log()
{
    return RenaiLogger::GetSingleton();
}

// Callers use the result without a check; a story without the player character ends in the fatal
// log call here.
SerdesCharacter* Player()
{
    SerdesCharacter* character = RenaiEngine::GetSingleton()->GetCharacter(story::kPlayer);
    if (character == nullptr)
        Log()->Fatal("failed assertion `character'");
    return character;
}

int16_t Word(const SerdesCharacter* player, int position)
{
    int16_t value = 0;
    SerdesStatWordGet(&player->stats, position, &value);
    return value;
}

// Asks isChild first because the toolkit's getChild throws when the name is missing.
CEGUI::Window* ChildOrNull(CEGUI::Window* parent, const char* name)
{
    return parent->isChild(name) ? parent->getChild(name) : nullptr;
}

// The longest 64-bit number takes 20 characters with its sign, so 24 leaves room for the
// terminator.
std::string Decimal(long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    return text;
}

}  // namespace

RenaiWidgetCharGenStats::RenaiWidgetCharGenStats()
    : RenaiWidgetModalPanel("chargenstats.layout", thePanelId),
      myStatsWindow(Child("stats")),
      myPointsWindow(Child("pointsremaining"))
{
    // The keys reach each stat's buttons in a row, its slider in the row below.
    std::vector<std::vector<CEGUI::Window*>> keyRows;
    // Rows follow the order of the layout's children, not that of the table, and so do the key
    // rows built from them.
    for (size_t i = 0; i < myStatsWindow->getChildCount(); ++i)
    {
        CEGUI::Window* window = myStatsWindow->getChildAtIdx(i);
        const std::string name = window->getName().c_str();
        const StatRow* stat = nullptr;
        for (const StatRow& candidate : theStatRows)
            if (name == candidate.name)
                stat = &candidate;
        const unsigned id = stat != nullptr ? static_cast<unsigned>(stat->id) : 0;
        window->setID(id);
        const std::string path = "stats/" + name + "/";
        CEGUI::Window* label = Child((path + "label").c_str());
        // The caption is taken while the label still reads as the layout has it. SetStat builds
        // the label from this copy each time; building it from the label's own text would pile one
        // cost onto another.
        Row row{static_cast<int>(id),
                window,
                Child((path + "point").c_str()),
                label,
                Child((path + "plus").c_str()),
                Child((path + "minus").c_str()),
                ChildOrNull(window, "slider"),
                label->getText()};
        CEGUI::Window* info = Child((path + "info").c_str());
        Subscribe(info, CEGUI::PushButton::EventClicked,
                  &RenaiWidgetCharGenStats::HandleInfoButton);
        Subscribe(row.plus, CEGUI::PushButton::EventClicked,
                  &RenaiWidgetCharGenStats::HandleStatIncrease);
        Subscribe(row.minus, CEGUI::PushButton::EventClicked,
                  &RenaiWidgetCharGenStats::HandleStatDecrease);
        // Events carry the part that was used, not the row around it, so the parts need the row's
        // ID for RowOf to read.
        for (CEGUI::Window* part : {info, row.plus, row.minus})
            part->setID(id);
        if (row.slider != nullptr)
        {
            Subscribe(row.slider, CEGUI::Slider::EventThumbTrackEnded,
                      &RenaiWidgetCharGenStats::HandleSlider);
            row.slider->setID(id);
        }
        keyRows.push_back({row.minus, row.plus, info});
        if (row.slider != nullptr)
            keyRows.push_back({row.slider});
        myRows.push_back(row);
    }
    SetKeyGrid(std::move(keyRows));
    Subscribe(Child("buttonBack"), CEGUI::PushButton::EventClicked,
              &RenaiWidgetCharGenStats::HandleBack);
    Subscribe(Child("buttonNext"), CEGUI::PushButton::EventClicked,
              &RenaiWidgetCharGenStats::HandleNext);
    Subscribe(Child("buttonDone"), CEGUI::PushButton::EventClicked,
              &RenaiWidgetCharGenStats::HandleDone);
    Subscribe(Child("buttonChoose"), CEGUI::PushButton::EventClicked,
              &RenaiWidgetCharGenStats::HandleGenerate);
}

// The first two raises cost 2, later ones twice the current value: going from 0 to 9 takes
// 2+2+4+6+8+10+12+14+16 = 74 points. At 9 no raise is left, and theNoStep is then too dear for the
// plus to be enabled.
int RenaiWidgetCharGenStats::GetCost(int value)
{
    if (value == 0 || value == 1)
        return 2;
    if (value >= 2 && value <= 8)
        return 2 * value;
    return theNoStep;
}

// Gives back what the raise to this value cost, so a plus followed by a minus leaves the points
// unchanged: 4 to 5 costs 8, and lowering from 5 refunds GetCost(4), again 8.
int RenaiWidgetCharGenStats::GetRefund(int value)
{
    return value >= 1 && value <= 9 ? GetCost(value - 1) : theNoStep;
}

const RenaiWidgetCharGenStats::Row* RenaiWidgetCharGenStats::FindRow(int rowId) const
{
    for (const Row& row : myRows)
        if (row.id == rowId)
            return &row;
    return nullptr;
}

CEGUI::Window* RenaiWidgetCharGenStats::GetRowChild(int rowId, const char* name) const
{
    const Row* row = FindRow(rowId);
    return row != nullptr ? ChildOrNull(row->window, name) : nullptr;
}

int RenaiWidgetCharGenStats::RowOf(const CEGUI::EventArgs& args) const
{
    return static_cast<int>(static_cast<const CEGUI::WindowEventArgs&>(args).window->getID());
}

// Reads the value back from the window's text, which is its one store until Commit. An unknown row
// gives 0.
int RenaiWidgetCharGenStats::GetStat(int rowId) const
{
    const Row* row = FindRow(rowId);
    return row != nullptr ? std::atoi(row->point->getText().c_str()) : 0;
}

// Changes the number and its label alone; the caller settles the points and then calls
// UpdatePlusMinus. A value of 5 shows "(Cost: 10)", a value of 9 "(MAX)".
void RenaiWidgetCharGenStats::SetStat(int rowId, int value)
{
    const Row* row = FindRow(rowId);
    if (row == nullptr)
        return;
    row->point->setText(Decimal(value));
    const CEGUI::String& name = row->caption;
    if (value > 8 || value < 0)
        row->label->setText(name + " (MAX)");
    else
        row->label->setText(name + " (Cost: " + Decimal(GetCost(value)) + ")");
}

int RenaiWidgetCharGenStats::GetSlider(int rowId) const
{
    const Row* row = FindRow(rowId);
    if (row == nullptr || row->slider == nullptr)
    {
        Log()->Fatal("Invalid slider.");
    }
    const float value = static_cast<CEGUI::Slider*>(row->slider)->getCurrentValue();
    // Rounding absorbs small float errors: 0.75 gives 100 * 0.75 / 25 = 3, which is position 1.
    const long step = std::lround(100.0f * value / 25.0f);
    if (step < 0 || step > 2 * theSliderReach)
        Log()->Fatal("Invalid value.");
    return static_cast<int>(step) - theSliderReach;
}

void RenaiWidgetCharGenStats::SetSlider(int rowId, int position)
{
    const Row* row = FindRow(rowId);
    if (row == nullptr || row->slider == nullptr)
        Log()->Fatal("Invalid slider.");
    if (position < -theSliderReach || position > theSliderReach)
        Log()->Fatal("Invalid value.");
    static_cast<CEGUI::Slider*>(row->slider)
        ->setCurrentValue(static_cast<float>(position + theSliderReach) * 25.0f / 100.0f);
}

bool RenaiWidgetCharGenStats::HandleSlider(const CEGUI::EventArgs& args)
{
    auto* slider =
        static_cast<CEGUI::Slider*>(static_cast<const CEGUI::WindowEventArgs&>(args).window);
    // Rests on the nearest quarter step; an eighth in between goes up.
    long eighths = std::lround(8.0f * slider->getCurrentValue());
    // 0.3 makes 2 eighths and rests at 0.25; 0.35 makes 3, goes up to 4 and rests at 0.5. From 7
    // the step up ends at 8, so a value within 0 to 1 stays there.
    if (eighths % 2 != 0)
        ++eighths;
    slider->setCurrentValue(static_cast<float>(eighths) / 8.0f);
    return true;
}

bool RenaiWidgetCharGenStats::HandleStatIncrease(const CEGUI::EventArgs& args)
{
    const int row = RowOf(args);
    const int value = GetStat(row);
    // The price depends on the value before the raise, so it is read before SetStat. With value 4
    // and 20 points, the cost is 8 and the row ends at 5 with 12 points left.
    const int cost = GetCost(value);
    SetStat(row, value + 1);
    SetPointsRemaining(GetPointsRemaining() - cost);
    UpdatePlusMinus();
    return true;
}

bool RenaiWidgetCharGenStats::HandleStatDecrease(const CEGUI::EventArgs& args)
{
    const int row = RowOf(args);
    const int value = GetStat(row);
    // Read before SetStat too, since the refund belongs to the value being left.
    const int refund = GetRefund(value);
    SetStat(row, value - 1);
    SetPointsRemaining(GetPointsRemaining() + refund);
    UpdatePlusMinus();
    return true;
}

bool RenaiWidgetCharGenStats::HandleInfoButton(const CEGUI::EventArgs& args)
{
    const StatRow* stat = StatRowById(RowOf(args));
    if (stat == nullptr)
        Log()->Fatal("failed assertion `variable'");
    // The flag stays at 1 until Enable sets the four back to 0.
    Variable(stat->info, stat->infoName)->value = 1;
    GotInput();
    return true;
}

bool RenaiWidgetCharGenStats::HandleGenerate(const CEGUI::EventArgs&)
{
    // Moves the sliders alone; values and points stay. The order of the ids decides which random
    // number goes to which stat.
    for (int row : {4, 10, 1, 7})
        SetSlider(row, RenaiRandom() % 5 - theSliderReach);
    return true;
}

void RenaiWidgetCharGenStats::UpdatePlusMinus()
{
    const int points = GetPointsRemaining();
    myPointsWindow->setText("Points left: " + Decimal(points));
    for (const Row& row : myRows)
    {
        const int value = std::atoi(row.point->getText().c_str());
        row.plus->setEnabled(GetCost(value) <= points);
        // Never below the value at Init, never more points than at Init.
        row.minus->setEnabled(value != row.valueAtInit &&
                              static_cast<long long>(points) + GetRefund(value) <= myPointsAtInit);
    }
}

void RenaiWidgetCharGenStats::OnShow()
{
    RenaiWidgetModalPanel::OnShow();
    // The quirks panel spends from the same points, so the text and the buttons may be out of date
    // when this panel comes up.
    UpdatePlusMinus();
}

void RenaiWidgetCharGenStats::Init()
{
    RenaiWidgetModalPanel::Init();
    const SerdesCharacter* player = Player();
    // Must be set before UpdatePlusMinus below, as must each row's valueAtInit: both are limits
    // for the minus buttons.
    myPointsAtInit = GetPointsRemaining();
    for (int id : {1, 4, 7, 10})
    {
        const StatRow& stat = *StatRowById(id);
        const int value = Word(player, stat.value);
        SetStat(id, value);
        int position = Word(player, stat.highPair) - theSliderMiddle;
        if (position < -theSliderReach || position > theSliderReach)
        {
            // A save or story value no panel wrote: the middle instead of an abort.
            Log()->Write(RENAI_LOG_WARNING, "Invalid slider pair of %s (%i); using the middle.",
                         stat.name, Word(player, stat.highPair));
            position = 0;
        }
        // Unlike SetStat, which skips a missing row, this is fatal without one, so the layout must
        // have all four stats with sliders.
        SetSlider(id, position);
        for (Row& row : myRows)
            if (row.id == id)
                row.valueAtInit = value;
    }
    UpdatePlusMinus();
    // Disabled sliders keep their positions, and Commit still writes them.
    const bool sliders =
        Variable(story::kStatSlidersEnabled, "StatSlidersEnabledVariable")->value != 0;
    for (const Row& row : myRows)
        if (row.slider != nullptr)
            row.slider->setEnabled(sliders);
}

void RenaiWidgetCharGenStats::Enable()
{
    RenaiWidgetModalPanel::Enable();
    for (uint32_t id :
         {story::kIntelligenceInfo, story::kCharmInfo, story::kFitnessInfo, story::kCreativityInfo})
        Variable(id, "variable")->value = 0;
}

// Takes the values from the windows, so Init must have filled them first. Charm at value 6 and
// position -1 puts 6 in word 16, 6 in word 19 and 4 in word 20.
void RenaiWidgetCharGenStats::Commit()
{
    RenaiWidgetModalPanel::Commit();
    SerdesCharacter* player = Player();
    for (const StatRow& stat : theStatRows)
    {
        const int position = GetSlider(stat.id);
        SerdesStatWordSet(&player->stats, stat.value, static_cast<int16_t>(GetStat(stat.id)));
        SerdesStatWordSet(&player->stats, stat.lowPair,
                          static_cast<int16_t>(theSliderMiddle - position));
        SerdesStatWordSet(&player->stats, stat.highPair,
                          static_cast<int16_t>(theSliderMiddle + position));
    }
}

bool RenaiWidgetCharGenStats::HandleBack(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleBack(args);
}

bool RenaiWidgetCharGenStats::HandleNext(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleNext(args);
}

bool RenaiWidgetCharGenStats::HandleDone(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleDone(args);
}
