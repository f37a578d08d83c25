/*
 * Runs the gallery, where the player browses pictures, music, movies and texts by category and
 * sees on a home summary how much is unlocked. Pressing a category slides its list open, pressing
 * a row views that entry, and pressing the open category again closes it and returns to the home
 * view. A small fixed set of row windows is refilled from id vectors as the list scrolls, while
 * the unlocked and seen marks stay in the engine's records. While a category opens or closes,
 * myCategoryMover is set and presses on entries and rows are ignored. Show loads the home
 * background before crossfading to it, and Hide empties the cache again.
 */
#include "Main/screenomake.h"

#include "Datafile/lod.h"
#include "Main/audiomanager.h"
#include "Main/client.h"
#include "Main/engine.h"
#include "Main/keys.h"
#include "Main/logger.h"
#include "Main/movie.h"
#include "Main/skinmanager.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>

#include <cmath>
#include <cstdio>

namespace {
constexpr const char* theHomeBackground = "BACKGROUNDCLASSROOMSCREEN_PNG";
constexpr const char* theEntryFont = "Fontin-Regular-45";
constexpr const char* theListFont = "Fontin-Regular-18";
constexpr const char* theHighlight = "mapbg/highlite";
constexpr const char* theNoHighlight = "tavoni/Null";
// Light, like the entries: the rows stand on the screen's picture. Their hover and selection tints
// are dark enough that the light text reads on them too.
const char* const theRowLook[][2] = {{"NormalTextColour", "FFFFFFFF"},
                                     {"HoverColour", "808C3A50"},
                                     {"SelectedNormalColour", "A07A2E44"},
                                     {"SelectedHoverColour", "FF9C4058"}};
constexpr int theHomeFadeTicks = 30;
constexpr int theSlideTicks = 22;
// Shorter than the slide, so closing rows reach their lowered alpha while they are still moving.
constexpr int theRowFadeOutTicks = 14;
constexpr float theRowCollapsedAlpha = 0.3f;
constexpr float theEdgeMargin = 0.01f;
constexpr unsigned long theRowGroup = 69;
constexpr int theRightButton = 1;

struct CategoryEntry
{
    const char* name;  // stable window name, for scripted input
    const char* text;
};
// A row's index here becomes the entry's window ID and child index, and is handed on as the
// category number, so the order must agree with the CATEGORY_ constants.
const CategoryEntry theEntries[] = {{"art", "Art"},
                                    {"music", "Music"},
                                    {"video", "Video"},
                                    {"culture", "Culture"},
                                    {"exit", "Exit"}};
constexpr int theNumEntries = 5;
// One less than the entries, since "exit" has no records. The summary arrays use this number as
// the index of their extra slot, the total.
constexpr int theNumCategories = 4;
// Joined to "progress" and "new" to find the summary's windows in the layout, as in "progressArt"
// or "newTotal"; the last name belongs to the total slot.
const char* const theSummaryNames[] = {"Art", "Music", "Video", "Culture", "Total"};

CEGUI::String SkinType(const char* widget)
{
    return CEGUI::String(RenaiSkinManager::GetSingleton()->mySkinName) + widget;
}

float LineSpacing(const char* font)
{
    return CEGUI::FontManager::getSingleton().get(font).getLineSpacing();
}

// A slide along one axis at the window's current other coordinate, with the seasonal trail.
RenaiWidgetMover* Slide(CEGUI::Window* window, float x, float y)
{
    return new RenaiWidgetMoverLinearCorner(window, x, y, theSlideTicks, 0, true, true, nullptr,
                                            true);
}

// A look without the property is left as it is, so a skin need not offer a highlight.
void SetHighlight(CEGUI::Window* entry, bool on)
{
    if (entry->isPropertyPresent("Highlite"))
        entry->setProperty("Highlite", on ? theHighlight : theNoHighlight);
}

// An entry highlighted or a row with its hover look.
bool IsLit(const CEGUI::Window* window)
{
    if (window == nullptr)
        return false;
    if (window->isPropertyPresent("Highlite"))
        return window->getProperty("Highlite") == theHighlight;
    return isButtonHovering(window);
}

CEGUI::GUIContext& Context()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}
}  // namespace

RenaiScreenOmake::RenaiScreenOmake() : RenaiScreen("layouts/omake.layout", "")
{
    mySidePanel = findWindow(myWindow, "category");
    myDisplay = findWindow(myWindow, "display");
    mySummary = findWindow(myWindow, "summary");
    RENAI_ASSERT(mySidePanel);
    RENAI_ASSERT(myDisplay);
    RENAI_ASSERT(mySummary);
    mySidePanel->setAlwaysOnTop(true);

    // The order matters: CreateList measures itself under the first entry that CreateCategory
    // makes, and both need the side panel found above.
    CreateHelper();
    CreateCategory();
    CreateList();
    InitVectors();

    // Only direct children of the two containers take part in the keyboard walk. The open list is
    // itself a child of an entry, so neither it nor the rows' badges can get the focus.
    RenaiWidgetFrame::FocusOrder order;
    order.takesPart = [this](const CEGUI::Window* w) {
        return w != nullptr && (w->getParent() == myCategories || w->getParent() == myList);
    };
    order.move = [this](CEGUI::Window* from, unsigned key) -> CEGUI::Window* {
        // Nothing moves while a category opens or closes.
        if (myCategoryMover != nullptr)
            return nullptr;
        if (key == RENAI_KEY_DOWN || key == RENAI_KEY_TAB)
            return KeyStep(from, 1);
        if (key == RENAI_KEY_UP)
            return KeyStep(from, -1);
        return nullptr;
    };
    order.press = [this](CEGUI::Window* window) { PressByKey(window); };
    order.tabWalks = true;
    // The rows' hover look; the entries light themselves on the mouse's enter.
    order.look = [this](CEGUI::Window* window, bool on) {
        if (window != nullptr && window->getParent() == myList)
            setButtonHover(window, on);
    };
    myFrame.SetFocusOrder(std::move(order));
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiScreenOmake initialized.");
}

template <typename Args>
void RenaiScreenOmake::Subscribe(CEGUI::Window* window, const CEGUI::String& event,
                                 bool (RenaiScreenOmake::*handler)(const Args&))
{
    myFrame.Connect(window, event, CEGUI::Event::Subscriber(handler, this));
}

RenaiScreenOmake::~RenaiScreenOmake()
{
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiScreenOmake deinitialized.");
}

void RenaiScreenOmake::CreateHelper()
{
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    // The player shows and hides the parent of its picture: a full-screen frame of its own
    // keeps it from hiding the whole screen.
    myMovieFrame = windows.createWindow("DefaultWindow", "movie");
    myWindow->addChild(myMovieFrame);
    setRelativeArea(myMovieFrame, 0.0f, 0.0f, 1.0f, 1.0f);
    myMovieFrame->setVisible(false);
    myMovie = windows.createWindow(SkinType("/StaticImage"), "picture");
    myMovieFrame->addChild(myMovie);
    setRelativeArea(myMovie, 0.0f, 0.0f, 1.0f, 1.0f);
    myMoviePlayer.SetWindow(myMovie);
    myMoviePlayer.Maximize();
    myMoviePlayer.SetRetainMouse(true);

    // Two texts, so that one note can slide in while a copy of the previous one slides out;
    // SlideCulture moves them.
    const char* const names[] = {"detail", "clone"};
    CEGUI::Window** texts[] = {&myDetail, &myDetailClone};
    for (int i = 0; i < 2; ++i)
    {
        CEGUI::Window* text = windows.createWindow(SkinType("/StaticText"), names[i]);
        myDisplay->addChild(text);
        setRelativeArea(text, i == 0 ? 0.01f : 0.0f, 0.0f, 0.98f, 1.0f);
        text->setFont(theListFont);
        text->setProperty("VertFormatting", "TopAligned");
        text->setProperty("HorzFormatting", "WordWrapLeftAligned");
        *texts[i] = text;
    }

    myScrollbar = static_cast<CEGUI::Scrollbar*>(
        windows.createWindow(SkinType("/VerticalScrollbar"), "scrollbar"));
    mySidePanel->addChild(myScrollbar);
    // Starts at the panel's right edge and sticks out by a tenth of its width, which is why
    // clipping by the parent is turned off below. HandleMouseDown allows for this extra width when
    // it places the panel.
    setRelativeArea(myScrollbar, 1.0f, 0.0f, 0.1f, 1.0f);
    myScrollbar->setAlwaysOnTop(true);
    myScrollbar->setClippedByParent(false);
    // Nothing to scroll while no category is open; OpenCategory sets the real size and
    // CloseCategory goes back to zero.
    myScrollbar->setDocumentSize(0.0f);
    Subscribe(myScrollbar, CEGUI::Scrollbar::EventScrollPositionChanged,
              &RenaiScreenOmake::HandleScroll);
}

void RenaiScreenOmake::CreateCategory()
{
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    myCategories = windows.createWindow("DefaultWindow", "entries");
    mySidePanel->addChild(myCategories);
    setRelativeArea(myCategories, 0.0f, 0.0f, 1.0f, 1.0f);
    const float lineHeight = LineSpacing(theEntryFont);
    for (int id = 0; id < theNumEntries; ++id)
    {
        CEGUI::Window* entry = windows.createWindow(SkinType("/StaticText"), theEntries[id].name);
        myCategories->addChild(entry);
        // The ID equals the child index, and other methods use the two interchangeably. The
        // entries must therefore stay the only children of this container, in this order.
        entry->setID(id);
        entry->setFont(theEntryFont);
        // Light: the entries stand on the screen's picture, not on parchment.
        entry->setProperty("TextColours", "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF");
        entry->setProperty("HorzFormatting", "CentreAligned");
        entry->setText(theEntries[id].text);
        entry->setSize(CEGUI::USize(CEGUI::UDim(1.0f, 0.0f), CEGUI::UDim(0.0f, lineHeight)));
        // Stacks the entries without gaps: if one is 0.15 of the panel high, the entry with ID 2
        // starts at 0.30. Collapse computes the same places.
        setRelativeYPosition(entry, static_cast<float>(id) * getRelativeHeight(entry));
        Subscribe(entry, CEGUI::Window::EventMouseButtonDown, &RenaiScreenOmake::HandleCategory);
        Subscribe(entry, CEGUI::Window::EventMouseEntersSurface,
                  &RenaiScreenOmake::HandleCategoryEnters);
        Subscribe(entry, CEGUI::Window::EventMouseLeavesSurface,
                  &RenaiScreenOmake::HandleCategoryLeaves);
    }
}

void RenaiScreenOmake::CreateList()
{
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    myList = windows.createWindow("DefaultWindow", "textlist");
    myList->setFont(theListFont);
    // The list hangs below its entry, outside the entry's own area, and would be cut off entirely
    // if clipped by it.
    myList->setClippedByParent(false);
    myList->setVisible(false);
    Subscribe(myList, CEGUI::Window::EventMouseWheel, &RenaiScreenOmake::HandleWheel);

    // Sized as when a category is open: below an entry moved to the top of the panel.
    CEGUI::Window* first = myCategories->getChildAtIdx(0);
    first->addChild(myList);
    const float h = getRelativeHeight(first);
    myList->setPosition(CEGUI::UVector2(CEGUI::UDim(0.0f, 0.0f), CEGUI::UDim(1.0f, 0.0f)));
    // The height is given in entry heights: an entry taking h = 0.2 of the panel leaves 0.8, which
    // is 0.8 / 0.2 = 4 entry heights, less ten pixels.
    myList->setSize(CEGUI::USize(CEGUI::UDim(1.0f, 0.0f),
                                 CEGUI::UDim(h > 0.0f ? (1.0f - h) / h : 0.0f, -10.0f)));
    const float lineHeight = LineSpacing(theListFont);
    const float listHeight = myList->getPixelSize().d_height;
    myListHeightInRows = lineHeight > 0.0f ? listHeight / lineHeight : 0.0f;
    // One window more than fits, because a list scrolled by a fraction shows part of a row at both
    // ends. A list 12.4 rows high gets 13 + 1 = 14 windows; scrolled by 0.9 it shows rows 0.9 to
    // 13.3, which touch all 14.
    const int rows = static_cast<int>(std::ceil(myListHeightInRows)) + 1;
    for (int i = 0; i < rows; ++i)
    {
        CEGUI::Window* row =
            windows.createWindow(SkinType("/HighLiteButton"), "row" + std::to_string(i));
        myList->addChild(row);
        // A common group lets the toolkit clear the old selection when another row is selected.
        if (auto* radio = dynamic_cast<CEGUI::RadioButton*>(row))
            radio->setGroupID(theRowGroup);
        row->setFont(theListFont);
        for (const auto& [property, colour] : theRowLook)
            row->setProperty(property, colour);
        row->setSize(CEGUI::USize(CEGUI::UDim(1.0f, 0.0f), CEGUI::UDim(0.0f, lineHeight)));
        // Parked one row above the list's top. Expand slides the rows down from here and Collapse
        // brings them back.
        setRelativeYPosition(row, -getRelativeHeight(row));
        // An empty detail marks a row that has nothing to view; View returns at once for it.
        myRowDetails[row] = "";
        Subscribe(row, CEGUI::Window::EventMouseButtonDown, &RenaiScreenOmake::HandleList);
        Subscribe(row, CEGUI::Window::EventMouseWheel, &RenaiScreenOmake::HandleWheel);
        // Must stay the row's first child: SetRow and MarkSeen fetch the badge by index 0.
        CEGUI::Window* badge = windows.createWindow(SkinType("/StaticImage"), "newBadge");
        row->addChild(badge);
        setRelativeArea(badge, 0.0f, 0.0f, 0.2f, 1.0f);
        badge->setProperty("Image", "buttons/NewStarburst");
        // Lets a press on the badge reach the row beneath it.
        badge->setMousePassThroughEnabled(true);
        badge->setVisible(false);
    }
    // It was attached only to be measured; OpenCategory attaches it to the entry being opened.
    first->removeChild(myList);
}

// Sorts the record ids by category once, keeping the engine's order. An id's position in its
// vector is the entry index that rows carry as their window ID, so the vectors must not be
// reordered while a list is open.
void RenaiScreenOmake::InitVectors()
{
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    EgOmakeMap& records = engine->GetOmakeMap();
    for (uint32_t id : engine->GetOmakeWellOrderedList())
    {
        auto found = records.find(id);
        RENAI_ASSERT(found != records.end());
        const SerdesOmake* omake = found->second;
        RENAI_ASSERT(omake);
        // The records count their categories from 1, while the entries' window IDs start at 0.
        switch (omake->category)
        {
        case 1:
            myArtIds.push_back(id);
            break;
        case 2:
            myMusicIds.push_back(id);
            break;
        case 3:
            myVideoIds.push_back(id);
            break;
        case 4:
            myCultureIds.push_back(id);
            break;
        default:
            RENAI_ASSERT(!"omake category");
        }
    }
}

// Expects the category as an entry's window ID, not the 1 to 4 stored in the records. Exit has no
// ids and trips the assertion.
const std::vector<uint32_t>& RenaiScreenOmake::GetIds(int category) const
{
    switch (category)
    {
    case CATEGORY_ART:
        return myArtIds;
    case CATEGORY_MUSIC:
        return myMusicIds;
    case CATEGORY_VIDEO:
        return myVideoIds;
    default:
        RENAI_ASSERT(category == CATEGORY_CULTURE);
        return myCultureIds;
    }
}

std::vector<CEGUI::Window*> RenaiScreenOmake::GetRows() const
{
    std::vector<CEGUI::Window*> rows;
    for (size_t i = 0; i < myList->getChildCount(); ++i)
        rows.push_back(myList->getChildAtIdx(i));
    return rows;
}

void RenaiScreenOmake::UpdateHome()
{
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    int total[theNumCategories + 1] = {};
    int unlocked[theNumCategories + 1] = {};
    int fresh[theNumCategories + 1] = {};
    for (uint32_t id : engine->GetOmakeWellOrderedList())
    {
        const SerdesOmake* omake = engine->GetOmake(id);
        RENAI_ASSERT(omake);
        RENAI_ASSERT(omake->category >= 1 && omake->category <= theNumCategories);
        const int category = omake->category - 1;
        // An entry is unlocked once its counter is down to zero or below; SetRow applies the same
        // test.
        const bool open = omake->counter <= 0;
        // Each record counts twice, for its own category and for the total. Three art records with
        // two unlocked and one of those unseen give a bar at 2/3, the text "2/3" and 1 new.
        for (int slot : {category, theNumCategories})
        {
            ++total[slot];
            unlocked[slot] += open ? 1 : 0;
            fresh[slot] += open && omake->seen == 0 ? 1 : 0;
        }
    }
    for (int i = 0; i <= theNumCategories; ++i)
    {
        char text[32];
        const std::string name = theSummaryNames[i];
        if (CEGUI::Window* bar = findWindow(mySummary, "progress" + name))
        {
            // A category without records shows an empty bar.
            if (auto* progress = dynamic_cast<CEGUI::ProgressBar*>(bar))
                progress->setProgress(total[i] > 0 ? static_cast<float>(unlocked[i]) /
                                                         static_cast<float>(total[i])
                                                   : 0.0f);
            // The bar's first child holds its caption; a bar without children just goes without
            // the figures.
            if (bar->getChildCount() > 0)
            {
                std::snprintf(text, sizeof(text), "%d/%d", unlocked[i], total[i]);
                bar->getChildAtIdx(0)->setText(text);
            }
        }
        if (CEGUI::Window* label = findWindow(mySummary, "new" + name))
        {
            std::snprintf(text, sizeof(text), "%d", fresh[i]);
            label->setText(text);
        }
    }
}

// Does nothing while the home view is up, so closing a category that never left it, such as music,
// does not start the crossfade again. The counts are refreshed last, while the summary is fading
// in.
void RenaiScreenOmake::RestoreHome()
{
    if (myAtHome)
        return;
    CrossfadeBackground(theHomeBackground, 0, theHomeFadeTicks);
    myAtHome = true;
    RenaiWidgetMoverManager::GetSingleton()->Add(
        new RenaiWidgetMoverFader(mySummary, 1.0f, theHomeFadeTicks, 0, true), nullptr, false);
    UpdateHome();
}

// Fades out the summary only. The background is left alone: View has already changed it for a
// picture, and a text stands on whatever is there.
void RenaiScreenOmake::LeaveHome()
{
    if (!myAtHome)
        return;
    myAtHome = false;
    RenaiWidgetMoverManager::GetSingleton()->Add(
        new RenaiWidgetMoverFader(mySummary, 0.0f, theHomeFadeTicks, 0, true), nullptr, false);
}

void RenaiScreenOmake::Show()
{
    DfLodLoad(theHomeBackground);
    RenaiClient::GetSingleton()->ResetTicks();
    RestoreHome();
    RenaiScreen::Show();
}

void RenaiScreenOmake::Hide()
{
    myFrame.EndKeyboard();
    // Viewed pictures and music are not freed one by one, so they gather in the cache until the
    // screen hides; only movies are freed earlier, by EjectMovie.
    DfLodFreeAll();
    // Cleared so that RestoreHome does its full work at the next Show instead of returning at
    // once.
    myAtHome = false;
    RenaiScreen::Hide();
}

void RenaiScreenOmake::DrawBackground()
{
    RenaiScreen::DrawBackground();
}

void RenaiScreenOmake::FadeInComplete()
{
    RenaiScreen::FadeInComplete();
}

void RenaiScreenOmake::FadeOutComplete()
{
    RenaiScreen::FadeOutComplete();
}

// Advances the player first and then reacts to its new state: the first picture marks the movie as
// seen, and a movie that has stopped is ejected. The seen test has to come before the eject, which
// clears myUnseenMovie.
void RenaiScreenOmake::Tick()
{
    myMoviePlayer.Tick();
    if (myUnseenMovie >= 0 && myMoviePlayer.GetMovie() != nullptr &&
        myMoviePlayer.GetMovie()->GotFirstFrame())
    {
        MarkSeen(CATEGORY_VIDEO, myUnseenMovie);
        myUnseenMovie = -1;
    }
    if (!myMovieName.empty() && !myMoviePlayer.IsPlaying())
    {
        EjectMovie();
        // HandleMouseDown toggles the panel, so it is called only while the panel is away; a panel
        // the player has already brought back would otherwise slide out again.
        if (SidePanelAway())
            HandleMouseDown(theRightButton);
    }
    RenaiScreen::Tick();
}

// Slides the side panel out or back in, whichever its state calls for. Besides the right button,
// the Space key, the start of a movie and its end all come through here.
void RenaiScreenOmake::HandleMouseDown(int button)
{
    if (button != theRightButton)
        return;
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    const float y = getRelativeYPosition(mySidePanel);
    if (!SidePanelAway())
    {
        composite->AddMover(Slide(mySidePanel, 1.0f, y));
        // Hidden only when the slide ends, so the panel stays visible on its way out.
        composite->RegisterEndCallback(&RenaiWidgetMover::HideWindow, mySidePanel, nullptr);
    }
    else
    {
        const float w = getRelativeWidth(mySidePanel);
        const float s = getRelativeWidth(myScrollbar);
        composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, mySidePanel, nullptr);
        // Leaves room for the scrollbar, whose width is relative to the panel. With a panel 0.3
        // wide and a scrollbar of 0.1, x is 1 - (0.3 * 1.1 + 0.01) = 0.66.
        composite->AddMover(Slide(mySidePanel, 1.0f - (w * (s + 1.0f) + theEdgeMargin), y));
    }
    // Turns back a slide still running, from where it got to.
    RenaiWidgetMoverManager::GetSingleton()->Add(composite, mySidePanel, true);
}

// A panel still sliding out already counts as away, so a second press turns it back at once rather
// than sending it out again.
bool RenaiScreenOmake::SidePanelAway() const
{
    return !mySidePanel->isVisible() ||
           RenaiWidgetMoverManager::GetSingleton()->IsHidingWindow(mySidePanel);
}

void RenaiScreenOmake::HandleKeyDown(int scanCode)
{
    RenaiScreen::HandleKeyDown(scanCode);
    // Under the quit box nothing acts; other keys leave the lit window as it is.
    const unsigned key =
        isBackTab(static_cast<unsigned>(scanCode)) ? RENAI_KEY_UP : static_cast<unsigned>(scanCode);
    // A back tab has become Up by now and so walks backwards, while Tab itself steps forwards like
    // Down.
    if (myQuitBox->isVisible() || !(isNavigationKey(key) || key == RENAI_KEY_TAB))
        return;
    // The entries take no activation: the keys' window, else the one the pointer lit.
    CEGUI::Window* current = myFrame.GetKeyWindow();
    if (current == nullptr && IsLit(windowContainingMouse()))
        current = windowContainingMouse();
    myFrame.HandleKey(key, current);
}

// Escape opens and closes the quit box on release. While the box is open the screen manager passes
// on nothing but Escape, so Space cannot move the panel beneath it.
void RenaiScreenOmake::HandleKeyUp(int scanCode)
{
    if (scanCode == RENAI_KEY_ESCAPE)
    {
        if (myQuitBox->isVisible())
            QuitBoxHide();
        else
            QuitBoxShow();
    }
    else if (scanCode == RENAI_KEY_SPACE)
        HandleMouseDown(theRightButton);
}

bool RenaiScreenOmake::HandleCategoryEnters(const CEGUI::EventArgs& args)
{
    SetHighlight(static_cast<const CEGUI::WindowEventArgs&>(args).window, true);
    return true;
}

bool RenaiScreenOmake::HandleCategoryLeaves(const CEGUI::EventArgs& args)
{
    // With a list open the entry stays lit, even as the pointer moves from it onto its own rows.
    // DetachChild puts the lights right once the list has closed.
    if (!myList->isVisible())
        SetHighlight(static_cast<const CEGUI::WindowEventArgs&>(args).window, false);
    return true;
}

bool RenaiScreenOmake::HandleCategory(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    if (myCategoryMover != nullptr || mouse.button != CEGUI::LeftButton)
        return true;
    // A press on the open list's own background.
    if (myCategories->getTargetChildAtPosition(mouse.position) == myList)
        return true;
    PressCategory(static_cast<int>(mouse.window->getID()));
    return true;
}

// Shared by mouse and keys, so the checks stand here as well as in HandleCategory. While a list is
// open any entry closes it, whatever its number.
void RenaiScreenOmake::PressCategory(int entry)
{
    if (myCategoryMover != nullptr || entry < 0 || entry >= theNumEntries)
        return;
    if (myList->isVisible())
        CloseCategory();
    else
        OpenCategory(entry);
}

// Undoes what viewing left behind in the open category, then slides the entries back. Pictures
// need nothing beyond RestoreHome, which puts the home background back.
void RenaiScreenOmake::CloseCategory()
{
    RestoreHome();
    // OpenCategory stored the category as the list's ID.
    switch (myList->getID())
    {
    case CATEGORY_MUSIC:
        RenaiAudioManager::GetSingleton()->StopAudioLoop();
        break;
    case CATEGORY_VIDEO:
        EjectMovie();
        break;
    case CATEGORY_CULTURE:
        myDisplay->setVisible(false);
        break;
    default:
        break;
    }
    myScrollbar->setDocumentSize(0.0f);
    Collapse(myCategories, myList);
}

void RenaiScreenOmake::OpenCategory(int entry)
{
    if (entry == CATEGORY_EXIT)
    {
        NextScreen("MainMenu", 0, true, true);
        return;
    }
    // Both texts are emptied, or the note from the last visit would still be standing there when
    // the display appears.
    if (entry == CATEGORY_CULTURE)
    {
        myDisplay->setVisible(true);
        myDetail->setText("");
        myDetailClone->setText("");
        setRelativePosition(myDetailClone, 0.0f, 0.0f);
    }
    myNumEntries = static_cast<uint32_t>(GetIds(entry).size());
    UpdateOmake(entry, 0);
    mySameEntryToggle = true;
    // No entry has index -1, so the first press on a row always counts as a new entry, never as a
    // repeat.
    myPreviousEntry = -1;
    myCurrentEntry = -1;
    myList->setID(entry);
    // The list's own height plus the row that shows while it scrolls by a fraction: scrolled to
    // the end, the last entry ends at the list's bottom. The row count would leave a part of a
    // row below it whenever the list is not a whole number of rows high.
    myScrollbar->setDocumentSize(static_cast<float>(myNumEntries) + 1.0f);
    // With 30 entries and a list 12.4 rows high, the position can go up to 31 - 13.4 = 17.6, where
    // the last entry covers 11.4 to 12.4, the very end of the list.
    myScrollbar->setPageSize(myListHeightInRows + 1.0f);
    myScrollbar->setScrollPosition(0.0f);
    // As a child of the pressed entry the list travels with it to the top of the panel.
    myCategories->getChildAtIdx(entry)->addChild(myList);
    Expand(myCategories, myList, entry);
}

// Moves the chosen entry to the panel's top, the ones before it just above the panel and the ones
// after it to its bottom edge: opening entry 2 sends 0 and 1 up, 3 and 4 down. The rows slide to
// their places and fade in at the same time.
void RenaiScreenOmake::Expand(CEGUI::Window* container, CEGUI::Window* list, int index)
{
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    for (int i = 0; i < theNumEntries; ++i)
    {
        CEGUI::Window* entry = container->getChildAtIdx(i);
        const float x = getRelativeXPosition(entry);
        const float y = i > index ? 1.0f : i == index ? 0.0f : -getRelativeHeight(entry);
        composite->AddMover(Slide(entry, x, y));
    }
    for (size_t j = 0; j < list->getChildCount(); ++j)
    {
        CEGUI::Window* row = list->getChildAtIdx(j);
        composite->AddMover(
            Slide(row, getRelativeXPosition(row), static_cast<float>(j) * getRelativeHeight(row)));
        composite->AddMover(new RenaiWidgetMoverFader(row, 1.0f, theSlideTicks, 0, true));
    }
    composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, list, nullptr);
    composite->RegisterEndCallback(&RenaiScreenOmake::DoneMovingCategory, this, nullptr);
    // Registered for an early removal too: if only the normal end cleared myCategoryMover, a mover
    // taken out midway would leave it set and block every later press.
    composite->RegisterSurpriseRemovalCallback(&RenaiScreenOmake::DoneMovingCategory, this,
                                               nullptr);
    // Set before the mover is handed over, so a callback that ran during Add would still have the
    // last word and clear it.
    myCategoryMover = composite;
    RenaiWidgetMoverManager::GetSingleton()->Add(composite, nullptr, false);
    // Needed for an entry opened by key, which the pointer has not lit.
    SetHighlight(container->getChildAtIdx(index), true);
}

// The reverse of Expand: entries go back to their stacked places and rows to their parking place
// above the list. The rows only fade part of the way; the list disappears when DetachChild hides
// it at the end.
void RenaiScreenOmake::Collapse(CEGUI::Window* container, CEGUI::Window* list)
{
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    for (int i = 0; i < theNumEntries; ++i)
    {
        CEGUI::Window* entry = container->getChildAtIdx(i);
        composite->AddMover(Slide(entry, getRelativeXPosition(entry),
                                  static_cast<float>(i) * getRelativeHeight(entry)));
    }
    for (size_t j = 0; j < list->getChildCount(); ++j)
    {
        CEGUI::Window* row = list->getChildAtIdx(j);
        composite->AddMover(Slide(row, getRelativeXPosition(row), -getRelativeHeight(row)));
        composite->AddMover(
            new RenaiWidgetMoverFader(row, theRowCollapsedAlpha, theRowFadeOutTicks, 0, true));
    }
    composite->RegisterEndCallback(&RenaiScreenOmake::DetachChild, this, list);
    composite->RegisterSurpriseRemovalCallback(&RenaiScreenOmake::DoneMovingCategory, this,
                                               nullptr);
    myCategoryMover = composite;
    RenaiWidgetMoverManager::GetSingleton()->Add(composite, nullptr, false);
}

void RenaiScreenOmake::DoneMovingCategory(void* screen, void*)
{
    RENAI_ASSERT(screen);
    static_cast<RenaiScreenOmake*>(screen)->myCategoryMover = nullptr;
}

// Ends a collapse: settles which entry is lit, then takes the list off its entry and hides it.
// Several entries can be lit by now, because HandleCategoryLeaves dims none while the list is
// visible, so all five are set anew.
void RenaiScreenOmake::DetachChild(void* screen, void* list)
{
    RENAI_ASSERT(screen);
    auto* self = static_cast<RenaiScreenOmake*>(screen);
    auto* window = static_cast<CEGUI::Window*>(list);
    CEGUI::Window* entry = window->getParent();
    // If the keyboard focus is on an entry, that entry keeps the light; otherwise the pointer
    // decides further down, after the list is gone and no longer lies under it.
    CEGUI::Window* keyed = self->myFrame.GetKeyWindow();
    bool pointerLeads = false;
    if (entry != nullptr && entry->isPropertyPresent("Highlite") && keyed != nullptr &&
        keyed->getParent() == self->myCategories)
    {
        // The keys closed it: their entry stays lit, and only that one.
        for (int i = 0; i < theNumEntries; ++i)
            SetHighlight(self->myCategories->getChildAtIdx(i),
                         i == static_cast<int>(keyed->getID()));
    }
    else if (entry != nullptr && entry->isPropertyPresent("Highlite"))
    {
        for (int i = 0; i < theNumEntries; ++i)
            SetHighlight(self->myCategories->getChildAtIdx(i), false);
        pointerLeads = true;
    }
    if (entry != nullptr)
        entry->removeChild(window);
    window->setVisible(false);
    // Cleared after the list is hidden, so the next accepted press finds it closed and opens a
    // category.
    self->myCategoryMover = nullptr;
    // The entries moved under a still cursor: the toolkit learns which one is under it now (so
    // that the pointer's next move takes its light off), and that one alone is lit.
    if (pointerLeads)
    {
        Context().updateWindowContainingMouse();
        CEGUI::Window* under = windowContainingMouse();
        if (under != nullptr && under->getParent() == self->myCategories)
            SetHighlight(under, true);
    }
}

// Fills the row windows with consecutive entries from "first" on: with first = 7 the topmost
// window shows entry 7 and the next one entry 8.
void RenaiScreenOmake::UpdateOmake(int category, int first)
{
    for (size_t i = 0; i < myList->getChildCount(); ++i)
    {
        CEGUI::Window* row = myList->getChildAtIdx(i);
        // The windows are reused for other entries, so a selection left standing would appear on
        // the wrong one; HandleScroll selects the current entry again afterwards.
        if (auto* radio = dynamic_cast<CEGUI::RadioButton*>(row))
            radio->setSelected(false);
        SetRow(category, row, first + static_cast<int>(i));
    }
}

void RenaiScreenOmake::SetRow(int category, CEGUI::Window* row, int index)
{
    const std::vector<uint32_t>& ids = GetIds(category);
    // Set even for an index past the end, so FindRow can return a hidden row; View, MarkSeen and
    // HandleScroll test for visibility because of this.
    row->setID(static_cast<CEGUI::uint>(index));
    if (index < 0 || static_cast<size_t>(index) >= ids.size())
    {
        row->setVisible(false);
        return;
    }
    CEGUI::Window* badge = row->getChildCount() > 0 ? row->getChildAtIdx(0) : nullptr;
    RENAI_ASSERT(badge);  // newBadge
    const SerdesOmake* omake = RenaiEngine::GetSingleton()->GetOmake(ids[index]);
    RENAI_ASSERT(omake);
    row->setVisible(true);
    if (omake->counter <= 0)
    {
        // The cast makes the toolkit decode the title as UTF-8; from a plain char pointer it would
        // take each byte as a character.
        setUserText(row, CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(omake->title)));
        // For pictures, music and movies this is the name of the resource to load; for culture it
        // is the text itself, which View shows directly.
        myRowDetails[row] = CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(omake->resource));
        badge->setVisible(omake->seen == 0);
    }
    else
    {
        row->setText("???");
        myRowDetails[row] = "";
        badge->setVisible(false);
    }
}

// Positions are counted in rows. At 7.4 the windows are refilled from entry 7 and all moved up by
// 0.4 of a row, so a few windows serve a list of any length.
bool RenaiScreenOmake::HandleScroll(const CEGUI::EventArgs&)
{
    // OpenCategory resets the position before the list is shown; the rows have to stay parked
    // above the list then, as Expand slides them in from there.
    if (!myList->isVisible())
        return true;
    const float position = myScrollbar->getScrollPosition();
    const float whole = std::floor(position);
    const float fraction = position - whole;
    for (size_t i = 0; i < myList->getChildCount(); ++i)
    {
        CEGUI::Window* row = myList->getChildAtIdx(i);
        setRelativeYPosition(row, (static_cast<float>(i) - fraction) * getRelativeHeight(row));
    }
    UpdateOmake(static_cast<int>(myList->getID()), static_cast<int>(whole));
    // UpdateOmake has just cleared every selection. If the current entry has scrolled out of view,
    // no row is selected until it returns. Selecting here does not view the entry again, since
    // viewing hangs on the mouse press.
    if (CEGUI::Window* current = FindRow(myCurrentEntry);
        current != nullptr && current->isVisible())
    {
        if (auto* radio = dynamic_cast<CEGUI::RadioButton*>(current))
            radio->setSelected(true);
    }
    return true;
}

bool RenaiScreenOmake::HandleWheel(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    const float step = myScrollbar->getStepSize();
    const float position = myScrollbar->getScrollPosition();
    // The scrollbar keeps its position within its document and announces the change.
    myScrollbar->setScrollPosition(mouse.wheelChange <= 0.0f ? position + step : position - step);
    return true;
}

bool RenaiScreenOmake::HandleList(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    if (mouse.button != CEGUI::LeftButton)
        return false;
    PressRow(static_cast<int>(mouse.window->getID()));
    return false;
}

// Notes the press and then views the entry. View reads the previous and current entry as well as
// the toggle, so all three must be set before it is called.
void RenaiScreenOmake::PressRow(int row)
{
    if (myCategoryMover != nullptr || !myList->isVisible())
        return;
    myPreviousEntry = myCurrentEntry;
    myCurrentEntry = row;
    // Turns over with each repeated press on one entry and restarts at false for another: pressing
    // 3, 3, 3 gives false, true, false, so a piece of music plays, stops and plays again.
    mySameEntryToggle = myPreviousEntry == myCurrentEntry ? !mySameEntryToggle : false;
    View(static_cast<int>(myList->getID()), row);
}

CEGUI::Window* RenaiScreenOmake::FindRow(int index) const
{
    for (size_t i = 0; i < myList->getChildCount(); ++i)
    {
        CEGUI::Window* row = myList->getChildAtIdx(i);
        if (static_cast<int>(row->getID()) == index)
            return row;
    }
    return nullptr;
}

// Shows, plays or slides in the entry of a visible row, then marks it as seen and leaves the home
// view. Music and movies depart from that ending, as noted at their cases.
void RenaiScreenOmake::View(int category, int index)
{
    CEGUI::Window* row = FindRow(index);
    if (row == nullptr || !row->isVisible())
        return;
    // A locked entry does nothing at all: checked before music stops or a movie ejects.
    const CEGUI::String detail = myRowDetails[row];
    if (detail.empty())
        return;
    const std::string name = detail.c_str();
    switch (category)
    {
    case CATEGORY_ART:
        DfLodLoad(name.c_str());
        RenaiClient::GetSingleton()->ResetTicks();
        CrossfadeBackground(name, 0, theHomeFadeTicks);
        break;
    case CATEGORY_MUSIC:
        // Stopped whichever entry was pressed; for a repeated press on the playing one that is all
        // there is to do, and it was marked as seen when it first played.
        RenaiAudioManager::GetSingleton()->StopAudioLoop();
        if (mySameEntryToggle)
            return;
        DfLodLoad(name.c_str());
        RenaiAudioManager::GetSingleton()->StartMusicLoop(name.c_str());
        break;
    case CATEGORY_VIDEO:
        // There is one player and one movie name, so the previous movie must go before the next is
        // loaded.
        EjectMovie();
        // A movie left out with its cache file is not played, and so not seen.
        if (DfLodLoad(name.c_str()) != 0)
        {
            RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING,
                                               "Could not load movie resource %s.", name.c_str());
            return;
        }
        myMovieName = detail;
        myMoviePlayer.Play(name.c_str());
        // Seen once its first picture shows: a movie the decoder cannot read is not.
        myUnseenMovie = index;
        HandleMouseDown(theRightButton);
        // Done here because this case returns before the common ending: marking as seen waits for
        // Tick to find the first picture.
        LeaveHome();
        return;
    default:
        // The note is already on display; sliding it again would only replace it with itself.
        if (myPreviousEntry == myCurrentEntry)
            return;
        SlideCulture(detail);
        break;
    }

    MarkSeen(category, index);
    // Music plays with the home summary still in view.
    if (category != CATEGORY_MUSIC)
        LeaveHome();
}

void RenaiScreenOmake::MarkSeen(int category, int index)
{
    // The row may have scrolled away meanwhile; it shows the mark when it comes back.
    if (CEGUI::Window* row = FindRow(index); row != nullptr && row->isVisible())
    {
        CEGUI::Window* badge = row->getChildCount() > 0 ? row->getChildAtIdx(0) : nullptr;
        RENAI_ASSERT(badge);  // newBadge
        badge->setVisible(false);
    }
    const std::vector<uint32_t>& ids = GetIds(category);
    RENAI_ASSERT(static_cast<size_t>(index) < ids.size());
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    SerdesOmake* omake = engine->GetOmake(ids[index]);
    RENAI_ASSERT(omake);
    // Only the first viewing changes anything, so looking at an entry again does not write the
    // globals file.
    if (omake->seen == 0)
    {
        omake->seen = 1;
        UpdateHome();
        engine->WriteGlobalsFile();
    }
}

// Can be called with no movie loaded: it then only drops a pending seen mark. The player lets go
// of the movie before its cached data is freed, and the name is cleared last because the free
// needs it.
void RenaiScreenOmake::EjectMovie()
{
    myUnseenMovie = -1;
    if (myMovieName.empty())
        return;
    myMoviePlayer.Eject();
    DfLodFree(myMovieName.c_str());
    myMovieName.clear();
}

// The clone takes over the old note's text and position, so the exchange is not noticeable, and
// the real text window is free to bring in the new note from the side.
void RenaiScreenOmake::SlideCulture(const CEGUI::String& text)
{
    setUserText(myDetailClone, myDetail->getText());
    myDetailClone->setPosition(myDetail->getPosition());
    setUserText(myDetail, text);
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    const float width = getRelativeWidth(myDetail);
    const float cloneY = getRelativeYPosition(myDetailClone);
    const float detailY = getRelativeYPosition(myDetail);
    // Unsigned, so the first note after opening (no previous entry) counts as moving up.
    const bool up = static_cast<uint32_t>(myCurrentEntry) < static_cast<uint32_t>(myPreviousEntry);
    // Going from note 2 to note 5 is not "up": the old note leaves to the left and the new one
    // comes from the right edge. Going back reverses both. With no previous entry, -1 becomes the
    // largest unsigned value, so any index is below it.
    composite->AddMover(Slide(myDetailClone, up ? 1.0f : -width, cloneY));
    setRelativeXPosition(myDetail, up ? -width : 1.0f);
    composite->AddMover(Slide(myDetail, 0.0f, detailY));
    RenaiWidgetMoverManager::GetSingleton()->Add(composite, nullptr, false);
}

// ---------------------------------------------------------------------------------------------
// Keys

CEGUI::Window* RenaiScreenOmake::KeyStep(CEGUI::Window* from, int step)
{
    // Finds the window that one step of the keys leads to: among the five entries while no list is
    // open, otherwise among the open entry and its whole list, scrolling as needed.
    if (!myList->isVisible())
    {
        // The five entries, round.
        const int at = from != nullptr && from->getParent() == myCategories
                           ? static_cast<int>(from->getID())
                           : (step > 0 ? -1 : theNumEntries);
        // The added theNumEntries keeps the remainder from being negative: up from entry 0 gives
        // -1 and so 4, down from 4 gives 5 and so 0. Without a starting entry, down begins at 0
        // and up at 4.
        return myCategories->getChildAtIdx(
            static_cast<size_t>(((at + step) % theNumEntries + theNumEntries) % theNumEntries));
    }
    // The open entry stands before the list's first entry; the walk goes round through both.
    CEGUI::Window* open = myList->getParent();
    const int count = static_cast<int>(myNumEntries);
    int at = -1;  // the open entry
    // A start that is neither a row nor the open entry, null included, leads to the open entry
    // going down and to the last row going up.
    if (from != nullptr && from->getParent() == myList)
        at = static_cast<int>(from->getID());
    else if (from != open)
        return step > 0 ? open : count > 0 ? ScrollToEntry(count - 1) : open;
    // With 8 entries, down from 7 gives 8 and wraps to the open entry at -1; up from the open
    // entry gives -2 and wraps to 7. In an empty list both directions stay on the open entry.
    int next = at + step;
    if (next < -1)
        next = count - 1;
    else if (next >= count)
        next = -1;
    return next < 0 ? open : ScrollToEntry(next);
}

CEGUI::Window* RenaiScreenOmake::ScrollToEntry(int index)
{
    // Scrolled so that the whole row shows: at the top going up, at the bottom going down.
    const float position = myScrollbar->getScrollPosition();
    const float first = static_cast<float>(index);
    // In a list 12.4 rows high at position 0, entry 12 ends at 13 and is cut off; the position
    // becomes 13 - 12.4 = 0.6 and the row ends exactly at the bottom.
    if (first < position)
        myScrollbar->setScrollPosition(first);
    else if (first + 1.0f > position + myListHeightInRows)
        myScrollbar->setScrollPosition(first + 1.0f - myListHeightInRows);
    // Looked up only now, because a changed position has made HandleScroll refill the rows, and
    // the window that carries this index may be a different one than before.
    return FindRow(index);
}

// The keys end in the same two methods as the mouse, so the block on presses during a slide holds
// for both.
void RenaiScreenOmake::PressByKey(CEGUI::Window* window)
{
    if (window->getParent() == myCategories)
        PressCategory(static_cast<int>(window->getID()));
    else
        PressRow(static_cast<int>(window->getID()));
}
