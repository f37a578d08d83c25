// The extras gallery: what the player has unlocked over all play-throughs, in four categories
// (art as the screen background, music as a loop, movies full screen, culture notes as text).
// A side panel on the right holds the categories; an open category shows its entries as a
// scrolling list below its own entry. A summary ("home") counts the unlocked and unseen entries.
// The keys do what the mouse does: Up, Down and Tab (Shift-Tab back) light the entries, or the
// open category's entry and its list; Return presses the lit one; Space, as the right button,
// takes the side panel away (a movie) and brings it back.
#pragma once

#include "Main/screen.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovieplayer.h"

#include <CEGUI/Event.h>
#include <CEGUI/String.h>

#include <cstdint>
#include <map>
#include <vector>

namespace CEGUI {
class EventArgs;
class Scrollbar;
class Window;
}  // namespace CEGUI
class RenaiWidgetMover;

class RenaiScreenOmake : public RenaiScreen
{
public:
    // Entry IDs of the side panel; the gallery records number their categories from 1.
    enum Category
    {
        CATEGORY_ART = 0,
        CATEGORY_MUSIC = 1,
        CATEGORY_VIDEO = 2,
        CATEGORY_CULTURE = 3,
        CATEGORY_EXIT = 4
    };

    RenaiScreenOmake();
    ~RenaiScreenOmake() override;

    void Show() override;
    void Hide() override;
    void DrawBackground() override;
    void FadeInComplete() override;
    void FadeOutComplete() override;
    void HandleKeyDown(int scanCode) override;
    void HandleKeyUp(int scanCode) override;
    void HandleMouseDown(int button) override;
    void Tick() override;

    // Pressing a category entry (0 Art .. 4 Exit) or a visible list row, as a left click would.
    void PressCategory(int entry);
    void PressRow(int row);
    // The entry or list row the keys have lit, or null.
    CEGUI::Window* GetKeyWindow() const { return myFrame.GetKeyWindow(); }

    CEGUI::Window* GetSidePanel() const { return mySidePanel; }
    CEGUI::Window* GetCategories() const { return myCategories; }
    CEGUI::Window* GetList() const { return myList; }
    CEGUI::Scrollbar* GetScrollbar() const { return myScrollbar; }
    CEGUI::Window* GetDisplay() const { return myDisplay; }
    CEGUI::Window* GetDetail() const { return myDetail; }
    CEGUI::Window* GetDetailClone() const { return myDetailClone; }
    CEGUI::Window* GetSummary() const { return mySummary; }
    const CEGUI::String& GetMovieName() const { return myMovieName; }
    bool IsAtHome() const { return myAtHome; }
    bool IsCategoryMoving() const { return myCategoryMover != nullptr; }
    const std::vector<uint32_t>& GetIds(int category) const;
    std::vector<CEGUI::Window*> GetRows() const;

private:
    void CreateHelper();
    void CreateCategory();
    void CreateList();
    void InitVectors();
    void UpdateHome();
    void RestoreHome();
    void LeaveHome();
    bool HandleCategory(const CEGUI::EventArgs& args);
    bool HandleCategoryEnters(const CEGUI::EventArgs& args);
    bool HandleCategoryLeaves(const CEGUI::EventArgs& args);
    void Expand(CEGUI::Window* container, CEGUI::Window* list, int index);
    void Collapse(CEGUI::Window* container, CEGUI::Window* list);
    static void DoneMovingCategory(void* screen, void* extra);
    static void DetachChild(void* screen, void* list);

    void UpdateOmake(int category, int first);
    void SetRow(int category, CEGUI::Window* row, int index);
    bool HandleScroll(const CEGUI::EventArgs& args);
    bool HandleWheel(const CEGUI::EventArgs& args);
    bool HandleList(const CEGUI::EventArgs& args);
    void View(int category, int index);
    // The entry's first view: its new mark goes and the extras file records it.
    void MarkSeen(int category, int index);
    void EjectMovie();
    // Hidden, or sliding out of the screen.
    bool SidePanelAway() const;
    void SlideCulture(const CEGUI::String& text);
    CEGUI::Window* FindRow(int index) const;

    void OpenCategory(int entry);
    // The keys' walk: the five entries, or with a category open its entry and then its list by
    // entry, the list scrolling to the one reached.
    CEGUI::Window* KeyStep(CEGUI::Window* from, int step);
    CEGUI::Window* ScrollToEntry(int index);
    void PressByKey(CEGUI::Window* window);
    // Subscribes a handler of this screen in the frame, which disconnects it before the base
    // destroys the windows (they fire events at their destruction).
    template <typename Args>
    void Subscribe(CEGUI::Window* window, const CEGUI::String& event,
                   bool (RenaiScreenOmake::*handler)(const Args&));

    RenaiWidgetFrame myFrame;
    void CloseCategory();

    std::vector<uint32_t> myArtIds;
    std::vector<uint32_t> myMusicIds;
    std::vector<uint32_t> myVideoIds;
    std::vector<uint32_t> myCultureIds;
    bool mySameEntryToggle = false;
    int32_t myPreviousEntry = 0;
    int32_t myCurrentEntry = 0;
    uint32_t myNumEntries = 0;
    float myListHeightInRows = 0.0f;  // the open list's height in rows of its font
    CEGUI::Window* mySidePanel = nullptr;
    CEGUI::Window* myCategories = nullptr;
    CEGUI::Window* myList = nullptr;
    // By list row: the resource of the entry it shows; empty while the entry is locked.
    std::map<const CEGUI::Window*, CEGUI::String> myRowDetails;
    CEGUI::Scrollbar* myScrollbar = nullptr;
    CEGUI::Window* myDisplay = nullptr;
    CEGUI::Window* myMovieFrame = nullptr;
    CEGUI::Window* myMovie = nullptr;
    CEGUI::Window* myDetail = nullptr;
    CEGUI::Window* myDetailClone = nullptr;
    CEGUI::String myMovieName;
    RenaiWidgetMoviePlayer myMoviePlayer{false};
    int myUnseenMovie = -1;  // the playing movie's entry until its first picture shows
    CEGUI::Window* mySummary = nullptr;
    bool myAtHome = false;
    RenaiWidgetMover* myCategoryMover = nullptr;  // owned by the mover manager
};
