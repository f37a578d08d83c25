// The extras gallery on the sample content: locked entries, the culture notes' slides, the input
// ignored while a category opens or closes, the highlight after closing, and a list long enough
// to scroll (a story-builder fixture in place of the sample's records).
#include "Datafile/lod.h"
#include "Main/audiomanager.h"
#include "Main/engine.h"
#include "Main/screenmanager.h"
#include "Main/screenomake.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Toolkit/windowhelpers.h"
#include "../freshclicks.h"
#include "screensenv.h"
#include "storybuilder.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
using Omake = RenaiScreenOmake;

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

CEGUI::GUIContext& Gui()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

RenaiAudioManager* Audio()
{
    return RenaiAudioManager::GetSingleton();
}

std::string OmakeFile()
{
    return ScreensDataFolder() + "/omake.sav";
}

CEGUI::Vector2f Centre(const CEGUI::Window* window)
{
    const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
    return CEGUI::Vector2f((area.left() + area.right()) / 2, (area.top() + area.bottom()) / 2);
}

void Settle(Omake* screen, int limit = 400)
{
    SettleGame(screen, limit);
}

void TickMovers(int n)
{
    for (int i = 0; i < n; ++i)
        RenaiWidgetMoverManager::GetSingleton()->Tick();
}

class OmakeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartScreensEnvironment());
        ScreenFor("Omake");
    }

    void SetUp() override
    {
        RenaiForgetClicks();
        // The last test's pointer lit nothing here: it rests off the side panel.
        RenaiWidgetFrame::MovePointer(0, 0);
        ASSERT_EQ(Engine()->LoadDefaultVolatiles(), 0);
        Audio()->KillAudioLoop();
        myScreen = static_cast<Omake*>(ScreenFor("Omake"));
        ASSERT_NE(myScreen, nullptr);
        RenaiScreenManager::GetSingleton()->ShowScreen("Omake", false);
        Settle(myScreen);
    }

    void TearDown() override
    {
        Settle(myScreen);
        if (myScreen->GetList()->isVisible())
            myScreen->PressCategory(static_cast<int>(myScreen->GetList()->getID()));
        Settle(myScreen);
        // A movie took the side panel away.
        if (!myScreen->GetSidePanel()->isVisible())
            myScreen->HandleMouseDown(1);
        Settle(myScreen);
        myScreen->Hide();
        Audio()->KillAudioLoop();
        Settle(myScreen);
        EXPECT_FALSE(Engine()->IsBusy());
    }

    // Sets the lock of each entry of a category in list order: true unlocked, false locked.
    void SetUnlocked(int category, const std::vector<bool>& unlocked)
    {
        const std::vector<uint32_t>& ids = myScreen->GetIds(category);
        ASSERT_GE(ids.size(), unlocked.size());
        for (size_t i = 0; i < unlocked.size(); ++i)
        {
            SerdesOmake* omake = Engine()->GetOmake(ids[i]);
            omake->counter = unlocked[i] ? 0 : 1;
            omake->seen = 0;
        }
    }

    SerdesOmake* Record(int category, int index) const
    {
        return Engine()->GetOmake(myScreen->GetIds(category).at(static_cast<size_t>(index)));
    }

    CEGUI::Window* Row(int index) const
    {
        for (CEGUI::Window* row : myScreen->GetRows())
            if (static_cast<int>(row->getID()) == index && row->isVisible())
                return row;
        return nullptr;
    }

    // A key pressed and released, as the client hands it to the screens.
    static void Key(int code)
    {
        RenaiScreenManager::GetSingleton()->HandleKeyDown(code);
        RenaiScreenManager::GetSingleton()->HandleKeyUp(code);
    }

    void Open(int category)
    {
        myScreen->PressCategory(category);
        Settle(myScreen);
        ASSERT_TRUE(myScreen->GetList()->isVisible());
    }

    Omake* myScreen = nullptr;
    SavedOmakeStates mySaved;
};

// A locked entry changes nothing, whatever plays: no music stops, no movie ends, no file is
// written.
TEST_F(OmakeTest, ALockedEntryShowsQuestionMarksAndPressingItChangesNothing)
{
    for (int category : {Omake::CATEGORY_MUSIC, Omake::CATEGORY_VIDEO})
    {
        SCOPED_TRACE(category);
        SetUnlocked(category, {true, false});
        Open(category);
        CEGUI::Window* locked = Row(1);
        ASSERT_NE(locked, nullptr);
        EXPECT_EQ(locked->getText(), "???");
        EXPECT_FALSE(findWindow(locked, "newBadge")->isVisible());
        EXPECT_TRUE(findWindow(Row(0), "newBadge")->isVisible());

        myScreen->PressRow(0);
        const std::string playing = Record(category, 0)->resource;
        Settle(myScreen, 40);
        if (category == Omake::CATEGORY_MUSIC)
            ASSERT_STREQ(Audio()->GetCurrentMusic(), playing.c_str());
        else
            ASSERT_EQ(myScreen->GetMovieName(), playing);
        const size_t tasks = Audio()->GetTaskCount();
        const bool busy = Engine()->IsBusy();
        std::filesystem::remove(OmakeFile());

        myScreen->PressRow(1);
        if (category == Omake::CATEGORY_MUSIC)
            EXPECT_STREQ(Audio()->GetCurrentMusic(), playing.c_str());
        else
            EXPECT_EQ(myScreen->GetMovieName(), playing);
        EXPECT_EQ(Audio()->GetTaskCount(), tasks);
        EXPECT_EQ(Engine()->IsBusy(), busy) << "no fade-out began";
        EXPECT_EQ(Record(category, 1)->seen, 0);
        EXPECT_FALSE(std::filesystem::exists(OmakeFile())) << "nothing written";

        myScreen->PressCategory(category);
        Settle(myScreen);
    }
}

TEST_F(OmakeTest, CultureNotesSlideByTheirOrderAndTheSameNoteTwiceSlidesNothing)
{
    SetUnlocked(Omake::CATEGORY_CULTURE, {true, true});
    Open(Omake::CATEGORY_CULTURE);
    CEGUI::Window* detail = myScreen->GetDetail();
    CEGUI::Window* clone = myScreen->GetDetailClone();
    const float width = getRelativeWidth(detail);
    RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    const struct
    {
        int press;
        bool slides;
        float detailFrom;  // where the new note starts
        float cloneTo;     // where the old one goes
    } steps[] = {
        {0, true, -width, 1.0f},  // the first after opening: in from the left
        {0, false, 0.0f, 1.0f},   // the same again: nothing moves
        {1, true, 1.0f, -width},  // further down: leftwards
        {0, true, -width, 1.0f},  // back up: rightwards
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.press);
        const CEGUI::String before = detail->getText();
        myScreen->PressRow(step.press);
        EXPECT_EQ(!movers->IsEmpty(), step.slides);
        EXPECT_NEAR(getRelativeXPosition(detail), step.detailFrom, 1e-4);
        if (step.slides)
        {
            EXPECT_EQ(clone->getText(), before) << "the old note leaves";
            EXPECT_EQ(detail->getText(), Record(Omake::CATEGORY_CULTURE, step.press)->resource);
        }
        Settle(myScreen);
        EXPECT_NEAR(getRelativeXPosition(detail), 0.0f, 1e-4);
        EXPECT_NEAR(getRelativeXPosition(clone), step.cloneTo, 1e-4);
    }
}

TEST_F(OmakeTest, InputIsIgnoredWhileACategoryOpensOrCloses)
{
    SetUnlocked(Omake::CATEGORY_ART, {true, true, true});
    CEGUI::Window* list = myScreen->GetList();
    myScreen->PressCategory(Omake::CATEGORY_ART);
    ASSERT_TRUE(myScreen->IsCategoryMoving());
    TickMovers(5);
    myScreen->PressCategory(Omake::CATEGORY_MUSIC);
    myScreen->PressRow(0);
    EXPECT_EQ(list->getParent(), myScreen->GetCategories()->getChildAtIdx(Omake::CATEGORY_ART));
    EXPECT_EQ(Record(Omake::CATEGORY_ART, 0)->seen, 0) << "no entry viewed while opening";
    EXPECT_TRUE(myScreen->IsAtHome());
    Settle(myScreen);
    EXPECT_FALSE(myScreen->IsCategoryMoving());

    // A press on the list below its last entry does nothing.
    CEGUI::Window* last = Row(2);
    ASSERT_NE(last, nullptr);
    const CEGUI::Rectf rows = list->getUnclippedOuterRect().get();
    const CEGUI::Vector2f below(Centre(last).d_x,
                                last->getUnclippedOuterRect().get().bottom() + 20);
    ASSERT_LT(below.d_y, rows.bottom());
    RenaiWidgetFrame::MovePointer(below.d_x, below.d_y);
    Gui().injectMouseButtonDown(CEGUI::LeftButton);
    Gui().injectMouseButtonUp(CEGUI::LeftButton);
    EXPECT_FALSE(myScreen->IsCategoryMoving());
    EXPECT_TRUE(list->isVisible());
    // Nor does the right button on the category's own entry.
    const CEGUI::Vector2f art = Centre(myScreen->GetCategories()->getChildAtIdx(0));
    RenaiWidgetFrame::MovePointer(art.d_x, art.d_y);
    Gui().injectMouseButtonDown(CEGUI::RightButton);
    Gui().injectMouseButtonUp(CEGUI::RightButton);
    EXPECT_FALSE(myScreen->IsCategoryMoving());

    myScreen->PressCategory(Omake::CATEGORY_ART);
    ASSERT_TRUE(myScreen->IsCategoryMoving());
    TickMovers(5);
    myScreen->PressRow(1);
    myScreen->PressCategory(Omake::CATEGORY_ART);
    EXPECT_EQ(Record(Omake::CATEGORY_ART, 1)->seen, 0) << "no entry viewed while closing";
    Settle(myScreen);
    EXPECT_FALSE(list->isVisible()) << "closed once, not opened again";
}

// The entries slide back under a cursor that stays where the open category's entry was: the
// highlight follows the entry now under it.
TEST_F(OmakeTest, AfterClosingTheEntryUnderTheStillCursorIsHighlighted)
{
    CEGUI::Window* entries = myScreen->GetCategories();
    CEGUI::Window* music = entries->getChildAtIdx(Omake::CATEGORY_MUSIC);
    Open(Omake::CATEGORY_MUSIC);
    EXPECT_EQ(music->getProperty("Highlite"), "mapbg/highlite");
    const CEGUI::Vector2f top = Centre(music);
    RenaiWidgetFrame::MovePointer(top.d_x, top.d_y);
    Gui().injectMouseButtonDown(CEGUI::LeftButton);
    Gui().injectMouseButtonUp(CEGUI::LeftButton);
    ASSERT_TRUE(myScreen->IsCategoryMoving());
    Settle(myScreen);
    EXPECT_NEAR(Centre(entries->getChildAtIdx(Omake::CATEGORY_ART)).d_y, top.d_y, 1.0f)
        << "the first entry came back under the cursor";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(entries->getChildAtIdx(static_cast<size_t>(i))->getProperty("Highlite"),
                  i == Omake::CATEGORY_ART ? "mapbg/highlite" : "tavoni/Null")
            << i;
    // The pointer moves off: that light goes with it.
    RenaiWidgetFrame::MovePointer(1, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(entries->getChildAtIdx(static_cast<size_t>(i))->getProperty("Highlite"),
                  "tavoni/Null")
            << i;
}

TEST_F(OmakeTest, TheHomeSummaryCountsUnlockedAndNewEntriesPerCategoryAndInAll)
{
    const char* const names[] = {"Art", "Music", "Video", "Culture", "Total"};
    const auto text = [&](const std::string& name) {
        return std::string(findWindow(myScreen->GetSummary(), name)->getText().c_str());
    };
    // open: how many of each category's first entries are unlocked; the first of them is seen
    // when more than one is.
    for (const bool anyOpen : {false, true})
    {
        SCOPED_TRACE(anyOpen ? "some unlocked" : "all locked");
        int total[5] = {}, unlocked[5] = {}, fresh[5] = {};
        for (int category = 0; category < 4; ++category)
        {
            const std::vector<uint32_t>& ids = myScreen->GetIds(category);
            const int open =
                anyOpen ? std::min<int>(category + 1, static_cast<int>(ids.size())) : 0;
            for (int i = 0; i < static_cast<int>(ids.size()); ++i)
            {
                SerdesOmake* omake = Engine()->GetOmake(ids[static_cast<size_t>(i)]);
                omake->counter = i < open ? 0 : 1;
                omake->seen = i == 0 && open > 1 ? 1 : 0;
            }
            for (int slot : {category, 4})
            {
                total[slot] += static_cast<int>(ids.size());
                unlocked[slot] += open;
                fresh[slot] += open > 1 ? open - 1 : open;
            }
        }
        // The counts are taken when the screen shows.
        myScreen->Hide();
        RenaiScreenManager::GetSingleton()->ShowScreen("Omake", false);
        Settle(myScreen);
        for (int i = 0; i < 5; ++i)
        {
            const std::string name = names[i];
            auto* bar = dynamic_cast<CEGUI::ProgressBar*>(
                findWindow(myScreen->GetSummary(), "progress" + name));
            ASSERT_NE(bar, nullptr) << name;
            EXPECT_EQ(bar->getChildAtIdx(0)->getText(),
                      std::to_string(unlocked[i]) + "/" + std::to_string(total[i]))
                << name;
            EXPECT_NEAR(bar->getProgress(),
                        total[i] > 0 ? static_cast<float>(unlocked[i]) / total[i] : 0.0f, 1e-6)
                << name;
            EXPECT_EQ(text("new" + name), std::to_string(fresh[i])) << name;
        }
        if (!anyOpen)
            continue;
        // A first view lowers the category's and the total new count at once.
        Open(Omake::CATEGORY_MUSIC);
        myScreen->PressRow(1);
        EXPECT_EQ(text("newMusic"), std::to_string(fresh[1] - 1));
        EXPECT_EQ(text("newTotal"), std::to_string(fresh[4] - 1));
        EXPECT_EQ(text("newArt"), std::to_string(fresh[0]));
    }
}

TEST_F(OmakeTest, RightClickAndSpaceToggleTheSidePanel)
{
    CEGUI::Window* panel = myScreen->GetSidePanel();
    const float shown = getRelativeXPosition(panel);
    ASSERT_TRUE(panel->isVisible());
    struct Step
    {
        bool key;  // Space, else the right button
        bool visible;
    };
    for (const Step step : {Step{false, false}, Step{false, true}, Step{true, false},
                            Step{true, true}, Step{false, false}, Step{true, true}})
    {
        SCOPED_TRACE(std::string(step.key ? "Space" : "right click") + " to " +
                     (step.visible ? "shown" : "hidden"));
        myScreen->HandleMouseDown(0);  // the left button does nothing
        if (step.key)
            myScreen->HandleKeyUp(CEGUI::Key::Space);
        else
            myScreen->HandleMouseDown(1);
        Settle(myScreen);
        EXPECT_EQ(panel->isVisible(), step.visible);
        EXPECT_NEAR(getRelativeXPosition(panel), step.visible ? shown : 1.0f, 1e-4);
    }
}

TEST_F(OmakeTest, TheSameTrackThreeTimesPlaysStopsAndPlaysAndClosingMusicStopsIt)
{
    SetUnlocked(Omake::CATEGORY_MUSIC, {true, true});
    Open(Omake::CATEGORY_MUSIC);
    const std::string first = Record(Omake::CATEGORY_MUSIC, 0)->resource;
    const std::string second = Record(Omake::CATEGORY_MUSIC, 1)->resource;
    ASSERT_NE(first, second);
    const struct
    {
        int row;
        const std::string& playing;  // empty: silence
    } steps[] = {{0, first}, {0, ""}, {0, first}, {1, second}, {1, ""}, {0, first}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.row);
        myScreen->PressRow(step.row);
        Settle(myScreen, 120);  // a stopped loop fades out over 75 ticks
        EXPECT_EQ(std::string(Audio()->GetCurrentMusic()), step.playing);
        EXPECT_EQ(Audio()->GetTaskCount(), step.playing.empty() ? 0u : 1u);
    }
    myScreen->PressCategory(Omake::CATEGORY_MUSIC);
    Settle(myScreen, 120);
    EXPECT_STREQ(Audio()->GetCurrentMusic(), "");
    EXPECT_EQ(Audio()->GetTaskCount(), 0u);
}

TEST_F(OmakeTest, AMovieIsEjectedWhenAnotherStartsAndWhenVideoCloses)
{
    SetUnlocked(Omake::CATEGORY_VIDEO, {true, true});
    Open(Omake::CATEGORY_VIDEO);
    const std::string first = Record(Omake::CATEGORY_VIDEO, 0)->resource;
    const std::string second = Record(Omake::CATEGORY_VIDEO, 1)->resource;
    ASSERT_NE(first, second);
    myScreen->PressRow(0);
    GameTick(5);
    ASSERT_EQ(myScreen->GetMovieName(), first);
    ASSERT_NE(DfLodFind(first.c_str()), nullptr);
    myScreen->PressRow(1);
    GameTick(5);
    EXPECT_EQ(myScreen->GetMovieName(), second);
    EXPECT_EQ(DfLodFind(first.c_str()), nullptr) << "the first movie is released";
    EXPECT_NE(DfLodFind(second.c_str()), nullptr);

    myScreen->HandleKeyUp(CEGUI::Key::Space);  // the side panel back, the list in reach
    GameTick(25);
    myScreen->PressCategory(Omake::CATEGORY_VIDEO);
    EXPECT_EQ(myScreen->GetMovieName(), "");
    EXPECT_EQ(DfLodFind(second.c_str()), nullptr);
    Settle(myScreen);
    EXPECT_FALSE(myScreen->GetList()->isVisible());
}

TEST_F(OmakeTest, OnlyTheFirstViewOfAnEntryWritesTheExtrasFile)
{
    SetUnlocked(Omake::CATEGORY_ART, {true, true});
    std::filesystem::remove(OmakeFile());
    Open(Omake::CATEGORY_ART);
    myScreen->PressRow(0);
    EXPECT_EQ(Record(Omake::CATEGORY_ART, 0)->seen, 1);
    ASSERT_TRUE(std::filesystem::exists(OmakeFile()));
    Settle(myScreen);
    std::filesystem::remove(OmakeFile());
    myScreen->PressRow(1);
    myScreen->PressRow(0);  // seen already
    Settle(myScreen);
    ASSERT_TRUE(std::filesystem::exists(OmakeFile())) << "the second entry's first view";
    std::filesystem::remove(OmakeFile());
    myScreen->PressRow(1);
    myScreen->PressRow(0);
    Settle(myScreen);
    EXPECT_FALSE(std::filesystem::exists(OmakeFile()));
}

// The gallery by the keys alone: Up, Down and Tab light the entries round (Shift-Tab back);
// Return opens a category, Down reaches its list and Return views an entry; each kind is left as
// the mouse leaves it (Space brings the side panel back over a movie), and Return on the open
// entry closes it, which stays lit, alone. Under the quit box no key acts.
TEST_F(OmakeTest, TheKeysBrowseEveryCategoryViewAnEntryAndCloseItAgain)
{
    CEGUI::Window* entries = myScreen->GetCategories();
    const auto lit = [&]() -> int {
        CEGUI::Window* window = myScreen->GetKeyWindow();
        return window != nullptr && window->getParent() == entries
                   ? static_cast<int>(window->getID())
                   : -1;
    };
    const auto highlighted = [&](int entry) {
        return entries->getChildAtIdx(static_cast<size_t>(entry))->getProperty("Highlite") ==
               "mapbg/highlite";
    };
    Key(CEGUI::Key::ArrowDown);
    EXPECT_EQ(lit(), Omake::CATEGORY_ART);
    EXPECT_TRUE(highlighted(Omake::CATEGORY_ART));
    for (int expected : {1, 2, 3, 4, 0})
    {
        Key(CEGUI::Key::Tab);
        EXPECT_EQ(lit(), expected);
    }
    Key(CEGUI::Key::ArrowUp);
    EXPECT_EQ(lit(), Omake::CATEGORY_EXIT);
    Gui().injectKeyDown(CEGUI::Key::LeftShift);
    Key(CEGUI::Key::Tab);
    Gui().injectKeyUp(CEGUI::Key::LeftShift);
    EXPECT_EQ(lit(), Omake::CATEGORY_CULTURE);
    EXPECT_FALSE(highlighted(Omake::CATEGORY_EXIT));

    myScreen->QuitBoxShow();
    Settle(myScreen);
    const int before = lit();
    Key(CEGUI::Key::ArrowDown);
    Key(CEGUI::Key::Return);
    EXPECT_EQ(lit(), before) << "nothing acts under the quit box";
    EXPECT_FALSE(myScreen->GetList()->isVisible());
    myScreen->QuitBoxHide();
    Settle(myScreen);

    for (int category : {Omake::CATEGORY_ART, Omake::CATEGORY_MUSIC, Omake::CATEGORY_VIDEO,
                         Omake::CATEGORY_CULTURE})
    {
        SCOPED_TRACE(category);
        SetUnlocked(category, {true, true});
        while (lit() != category)
            Key(CEGUI::Key::ArrowUp);
        Key(CEGUI::Key::Return);
        Settle(myScreen);
        ASSERT_TRUE(myScreen->GetList()->isVisible());
        Key(CEGUI::Key::ArrowDown);
        CEGUI::Window* row = myScreen->GetKeyWindow();
        ASSERT_EQ(row, Row(0));
        EXPECT_TRUE(isButtonHovering(row));
        Key(CEGUI::Key::Return);
        GameTick(5);
        EXPECT_EQ(Record(category, 0)->seen, 1) << "viewed";
        if (category == Omake::CATEGORY_MUSIC)
        {
            EXPECT_STREQ(Audio()->GetCurrentMusic(), Record(category, 0)->resource);
        }
        if (category == Omake::CATEGORY_VIDEO)
        {
            EXPECT_EQ(myScreen->GetMovieName(), Record(category, 0)->resource);
            GameTick(25);
            ASSERT_FALSE(myScreen->GetSidePanel()->isVisible());
            Key(CEGUI::Key::ArrowUp);  // the side panel is away: nothing to light
            EXPECT_EQ(myScreen->GetKeyWindow(), row);
            Key(CEGUI::Key::Space);
            Settle(myScreen, 40);
            ASSERT_TRUE(myScreen->GetSidePanel()->isVisible());
        }
        // Up to the open entry, Return: the category closes, its entry stays lit.
        Key(CEGUI::Key::ArrowUp);
        EXPECT_EQ(lit(), category);
        EXPECT_FALSE(isButtonHovering(row));
        Key(CEGUI::Key::Return);
        Settle(myScreen, 120);
        EXPECT_FALSE(myScreen->GetList()->isVisible());
        EXPECT_TRUE(myScreen->IsAtHome());
        EXPECT_EQ(myScreen->GetMovieName(), "");
        EXPECT_STREQ(Audio()->GetCurrentMusic(), "");
        EXPECT_FALSE(myScreen->GetDisplay()->isVisible());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(highlighted(i), i == category) << i;
    }
}

// The pointer, then the arrows, over the categories and over an open list: the first arrow after
// the pointer lit an entry or a row goes on from it and takes its light off, so one thing is lit,
// whatever the keys lit before; Return then opens the category the keys reached.
TEST_F(OmakeTest, AfterThePointerTheArrowsGoOnFromWhatItLitAndOneThingIsLit)
{
    CEGUI::Window* entries = myScreen->GetCategories();
    const auto pointTo = [](const CEGUI::Window* window) {
        const CEGUI::Vector2f at = Centre(window);
        RenaiWidgetFrame::MovePointer(at.d_x, at.d_y);
    };
    // The lit entries and rows by name.
    const auto lit = [&] {
        std::string names;
        for (size_t i = 0; i < entries->getChildCount(); ++i)
        {
            CEGUI::Window* entry = entries->getChildAtIdx(i);
            if (entry->isPropertyPresent("Highlite") &&
                entry->getProperty("Highlite") == "mapbg/highlite")
                names += std::string(entry->getName().c_str()) + " ";
        }
        for (CEGUI::Window* row : myScreen->GetRows())
            names += isButtonHovering(row) ? std::string(row->getName().c_str()) + " " : "";
        return names;
    };
    const auto entry = [&](int id) { return entries->getChildAtIdx(static_cast<size_t>(id)); };
    const std::string names[] = {"art ", "music ", "video ", "culture ", "exit "};
    const struct
    {
        int keysDown;  // Down presses from nothing lit before the pointer moves
        int pointer;   // the entry the pointer moves onto
        CEGUI::Key::Scan key;
        int lit;
    } cases[] = {
        {0, Omake::CATEGORY_MUSIC, CEGUI::Key::ArrowDown, Omake::CATEGORY_VIDEO},
        {4, Omake::CATEGORY_MUSIC, CEGUI::Key::ArrowDown, Omake::CATEGORY_VIDEO},
        {1, Omake::CATEGORY_VIDEO, CEGUI::Key::ArrowUp, Omake::CATEGORY_MUSIC},
        {5, Omake::CATEGORY_ART, CEGUI::Key::Tab, Omake::CATEGORY_MUSIC},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keysDown);
        RenaiWidgetFrame::MovePointer(1, 1);  // off the side panel: nothing lit
        ASSERT_EQ(lit(), "");
        for (int i = 0; i < c.keysDown; ++i)
            Key(CEGUI::Key::ArrowDown);
        pointTo(entry(c.pointer));
        ASSERT_EQ(lit(), names[c.pointer]);
        Key(c.key);
        EXPECT_EQ(lit(), names[c.lit]);
        EXPECT_EQ(myScreen->GetKeyWindow(), entry(c.lit));
    }
    // Down, Down, Return after the pointer lit Music: Culture opens, alone lit.
    RenaiWidgetFrame::MovePointer(1, 1);
    pointTo(entry(Omake::CATEGORY_MUSIC));
    Key(CEGUI::Key::ArrowDown);
    Key(CEGUI::Key::ArrowDown);
    Key(CEGUI::Key::Return);
    Settle(myScreen);
    ASSERT_TRUE(myScreen->GetList()->isVisible());
    EXPECT_EQ(myScreen->GetList()->getID(), static_cast<CEGUI::uint>(Omake::CATEGORY_CULTURE));
    EXPECT_EQ(lit(), "culture ");

    // In the open list, the keys on its entry: the pointer onto the second row, Up lights the
    // first alone.
    ASSERT_NE(Row(1), nullptr);
    pointTo(Row(1));
    ASSERT_EQ(lit(), std::string("culture ") + Row(1)->getName().c_str() + " ");
    Key(CEGUI::Key::ArrowUp);
    EXPECT_EQ(myScreen->GetKeyWindow(), Row(0));
    EXPECT_EQ(lit(), std::string("culture ") + Row(0)->getName().c_str() + " ");
}

// More entries than rows, from a story-builder fixture in place of the sample's records.
TEST(OmakeScrollTest, ALongListScrollsToItsLastEntryHidesRowsPastTheEndAndKeepsTheChoice)
{
    ASSERT_TRUE(StartScreensEnvironment());
    constexpr int theEntries = 60;
    StoryBuilder story;
    EgOmakeMap records;
    EgOmakeList order;
    for (int i = 0; i < theEntries; ++i)
    {
        const std::string title = "Note " + std::to_string(i);
        SerdesOmake* omake = story.AddOmake(0x7e570000u + static_cast<uint32_t>(i), 4, 0,
                                            title.c_str(), ("Text of " + title).c_str());
        omake->seen = 1;  // viewing writes nothing
        records[omake->id] = omake;
        order.push_back(omake->id);
    }
    // The engine holds the fixture's records only while this test runs.
    struct Swap
    {
        EgOmakeMap& records;
        EgOmakeList& order;
        Swap(EgOmakeMap& r, EgOmakeList& o) : records(r), order(o) { Exchange(); }
        ~Swap() { Exchange(); }
        void Exchange()
        {
            std::swap(Engine()->GetOmakeMap(), records);
            std::swap(Engine()->GetOmakeWellOrderedList(), order);
        }
    } swap(records, order);

    auto screen = std::make_unique<Omake>();
    screen->Show();
    Settle(screen.get());
    screen->PressCategory(Omake::CATEGORY_CULTURE);
    Settle(screen.get());
    const std::vector<CEGUI::Window*> rows = screen->GetRows();
    const int count = static_cast<int>(rows.size());
    ASSERT_LT(count, theEntries);
    CEGUI::Scrollbar* scrollbar = screen->GetScrollbar();
    EXPECT_FLOAT_EQ(scrollbar->getDocumentSize(), theEntries + 1.0f);

    const auto rowOf = [&](int entry) -> CEGUI::Window* {
        for (CEGUI::Window* row : rows)
            if (static_cast<int>(row->getID()) == entry && row->isVisible())
                return row;
        return nullptr;
    };
    const auto selected = [&]() {
        int n = 0;
        for (CEGUI::Window* row : rows)
            n += dynamic_cast<CEGUI::RadioButton*>(row)->isSelected() ? 1 : 0;
        return n;
    };

    screen->PressRow(0);
    ASSERT_NE(rowOf(0), nullptr);
    // As the click on it would.
    ASSERT_NE(dynamic_cast<CEGUI::RadioButton*>(rows.front()), nullptr);
    dynamic_cast<CEGUI::RadioButton*>(rowOf(0))->setSelected(true);

    // To the end: the last entry shows whole inside the list, the rows after it hide.
    scrollbar->setScrollPosition(1e6f);
    CEGUI::Window* last = rowOf(theEntries - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getText(), "Note " + std::to_string(theEntries - 1));
    const CEGUI::Rectf list = screen->GetList()->getUnclippedOuterRect().get();
    const CEGUI::Rectf shown = last->getUnclippedOuterRect().get();
    EXPECT_LE(shown.bottom(), list.bottom() + 0.5f) << "the last entry is fully in view";
    EXPECT_GE(shown.top(), list.top());
    int hidden = 0;
    for (CEGUI::Window* row : rows)
    {
        const int entry = static_cast<int>(row->getID());
        EXPECT_EQ(row->isVisible(), entry < theEntries) << entry;
        hidden += row->isVisible() ? 0 : 1;
    }
    EXPECT_GE(hidden, 1);
    EXPECT_EQ(rowOf(0), nullptr);
    EXPECT_EQ(selected(), 0) << "the chosen entry is out of view";

    // Back, by the wheel, to the top: the chosen entry is selected again.
    for (int i = 0; i < theEntries && scrollbar->getScrollPosition() > 0.0f; ++i)
    {
        CEGUI::MouseEventArgs wheel(screen->GetList());
        wheel.wheelChange = 1.0f;
        screen->GetList()->fireEvent(CEGUI::Window::EventMouseWheel, wheel,
                                     CEGUI::Window::EventNamespace);
    }
    EXPECT_FLOAT_EQ(scrollbar->getScrollPosition(), 0.0f);
    ASSERT_NE(rowOf(0), nullptr);
    EXPECT_TRUE(dynamic_cast<CEGUI::RadioButton*>(rowOf(0))->isSelected());
    EXPECT_EQ(selected(), 1);
    EXPECT_NEAR(getRelativeYPosition(rowOf(0)), 0.0f, 1e-5);

    // By the keys: Up from the open entry goes round to the last entry, scrolled whole into view;
    // Down goes back to the entry, then down the list, which scrolls to keep the lit entry whole.
    const auto inView = [&](const CEGUI::Window* row) {
        const CEGUI::Rectf area = row->getUnclippedOuterRect().get();
        return area.top() >= list.top() - 0.5f && area.bottom() <= list.bottom() + 0.5f;
    };
    screen->HandleKeyDown(CEGUI::Key::ArrowDown);
    ASSERT_EQ(screen->GetKeyWindow(), screen->GetList()->getParent()) << "the open entry first";
    screen->HandleKeyDown(CEGUI::Key::ArrowUp);
    ASSERT_NE(screen->GetKeyWindow(), nullptr);
    EXPECT_EQ(screen->GetKeyWindow()->getText(), "Note " + std::to_string(theEntries - 1));
    EXPECT_TRUE(inView(screen->GetKeyWindow()));
    EXPECT_TRUE(isButtonHovering(screen->GetKeyWindow()));
    screen->HandleKeyDown(CEGUI::Key::ArrowDown);
    EXPECT_EQ(screen->GetKeyWindow(), screen->GetList()->getParent());
    for (int entry = 0; entry < count + 3; ++entry)
    {
        screen->HandleKeyDown(CEGUI::Key::ArrowDown);
        CEGUI::Window* row = screen->GetKeyWindow();
        ASSERT_EQ(row, rowOf(entry)) << entry;
        EXPECT_TRUE(inView(row)) << entry;
        int hovering = 0;
        for (CEGUI::Window* each : rows)
            hovering += isButtonHovering(each) ? 1 : 0;
        EXPECT_EQ(hovering, 1) << entry;
    }
    EXPECT_GT(scrollbar->getScrollPosition(), 0.0f);

    screen->PressCategory(Omake::CATEGORY_CULTURE);
    Settle(screen.get());
    screen->Hide();
    Gui().setRootWindow(nullptr);
}
}  // namespace
