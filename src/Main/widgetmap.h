// The town map of the game screen: the town's picture with its places, a list of the places the
// story has unlocked, a walking avatar and a card for the chosen place. The player walks the
// avatar by clicking the map or the list; the story picks a place through it (selection) or walks
// the avatar between two places (a date walk). Owned by the game screen; the windows come from
// its layout (the map adds the list's entries). Places are hit through a mask picture in which
// each place is painted in its own colour.
#pragma once

#include "Main/busyhold.h"
#include "Main/widgetmodal.h"
#include "Main/storyids.h"
#include "Main/widgetpopupframe.h"

#include <CEGUI/Event.h>
#include <CEGUI/Vector.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t RENAI_SELECTED_LOCATION_VARIABLE = story::kSelectedLocation;

class RenaiWidgetMoverComposite;

class RenaiWidgetMap : public RenaiWidgetModal
{
public:
    static constexpr int thePlaceCount = 12;
    static constexpr int theExtraPlace = 52;  // a place window past the twelve

    explicit RenaiWidgetMap(CEGUI::Window* root);
    ~RenaiWidgetMap() override;

    void Show(CloseCallback closeCallback, void* data);
    void Hide();
    bool IsVisible() const { return myFrame.IsVisible(); }
    void SetSelection(bool selection) { mySelection = selection; }
    bool IsSelection() const { return mySelection; }
    // The story's walk from one place to another; the map opens and closes by itself.
    void DateWalk(int to, int from);
    void Notify(const CEGUI::EventArgs& args);
    void Tick();
    void SetThumbnailSource(RenaiWidgetPopupFrame::ThumbnailSource source)
    {
        myFrame.SetThumbnailSource(std::move(source));
    }

    // Direction codes: 0 idle, 1 north, 2 northeast, 3 east, ... 8 northwest (clockwise); the
    // angle is atan2 of a move with y growing downwards.
    static int DirectionOf(float angle);
    // Walks the avatar to a place (ids 1..12); from is the place it starts at (0: where it is).
    void Walk(int to, int from, bool dateWalk);

    // Read by tests.
    RenaiWidgetPopupFrame& GetFrame() { return myFrame; }
    // The place under a screen point (pixels): 0 for none.
    int GetMaskID(const CEGUI::Vector2f& point) const;
    CEGUI::Window* GetPlace(int id) const;
    CEGUI::Window* GetEntry(int id) const;
    CEGUI::Window* GetAvatar() const { return myAvatarWindow; }
    int GetDirection() const { return myDirection; }
    bool IsWalking() const { return myWalkMover != nullptr; }
    bool HasMask() const { return !myMask.empty(); }

    struct Place;

private:
    void LoadMask();
    void CreateLocationInfo(CEGUI::Window* place, int index);
    void UpdateLocation();
    bool HasSelectablePlace() const;
    void LocationClick(CEGUI::Window* window);
    void LocationEnters(int id);
    void LocationLeaves(int id);
    void Fade(CEGUI::Window* place, float alpha, int speed);
    void SetPopup(int id);
    void SetTownPopup();
    CEGUI::Vector2f PlaceCentre(int id) const;
    void ShowAvatarFrame();
    bool IsEntry(const CEGUI::Window* window) const;
    bool IsPlace(const CEGUI::Window* window) const;
    // The place id (1..12, or the extra one) of a place window or list entry; 0 for another.
    int IdOf(const CEGUI::Window* window) const;
    bool CanTogglePopup() const;
    void TogglePopup();

    static void AvatarMoveDone(void* map, void* extra);
    static void DateWalkStartWindowCallback(void* map, void* extra);
    static void DateWalkEndWindowCallback(void* map, void* extra);

    bool HandleKey(const CEGUI::EventArgs& args);
    bool HandleMouseMove(const CEGUI::EventArgs& args);
    bool HandleMouseClick(const CEGUI::EventArgs& args);
    bool HandleMouseEnters(const CEGUI::EventArgs& args);
    bool HandleMouseLeaves(const CEGUI::EventArgs& args);
    bool HandleListClick(const CEGUI::EventArgs& args);
    bool HandleListEnters(const CEGUI::EventArgs& args);
    bool HandleListLeaves(const CEGUI::EventArgs& args);
    bool HandleListChanged(const CEGUI::EventArgs& args);

    RenaiWidgetPopupFrame myFrame;
    CEGUI::Window* myMapWindow;                  // the body, in the layout
    CEGUI::Window* myLocale;                     // in the layout: the places' highlight windows
    CEGUI::Window* myList;                       // in the layout
    CEGUI::Window* myAvatarWindow;               // in the layout
    CEGUI::Window* myLocation;                   // in the layout
    CEGUI::Window* mySnapshot;                   // in the layout
    CEGUI::Window* myDescription;                // in the layout
    std::vector<CEGUI::Window*> myPlaces;        // children of myLocale, in place order
    std::vector<CEGUI::Window*> myEntries;       // children of myList, in the same order
    std::vector<int> myIds;                      // their place ids, in the same order
    std::vector<CEGUI::Window*> myShownEntries;  // the listed entries, top first: the keys' column
    int myHighlighted = 0;                       // the place lit under the mouse
    int myWalkFrom = 0;                          // where the next walk starts
    int myPicked = 0;                            // the place picked last
    std::vector<uint8_t> myMask;                 // place id per pixel (0: none), top row first
    int myMaskWidth = 0;
    int myMaskHeight = 0;
    bool mySelection = false;
    int myDateWalkFrom = 0;
    int myDateWalkTo = 0;
    int myDirection = 0;
    bool myHideAvatarOnArrival = false;
    bool myDateWalk = false;
    unsigned myTicks = 0;
    unsigned myAnimationFrame = 0;
    float myAvatarWidth = 0;
    float myAvatarHeight = 0;
    RenaiWidgetMoverComposite* myWalkMover = nullptr;  // owned by the mover manager
    RenaiBusyHold mySelectionHold;                     // the script waits for the pick
};
