/*
 * Turns mouse, keyboard and story requests into a picked place or a walk of the avatar. The
 * constructor gives each place window of the layout a list entry and an id, kept in three parallel
 * vectors through which windows and ids are looked up. A click on the map goes through the mask to
 * an id, a click on the list through its entry; both end in LocationClick, which either writes the
 * story's variable and closes the map or fills the card and starts Walk. Fades and walks run as
 * movers in the shared manager, whose end callbacks carry a date walk on to its closing.
 */
#include "Main/widgetmap.h"

#include "Main/audiomanager.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/models.h"
#include "Main/skinmanager.h"
#include "Main/storyids.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/targa.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <cmath>
#include <fstream>
#include <iterator>

struct RenaiWidgetMap::Place
{
    const char* name;
    // Image name without its set; SetPopup puts "bgthumbs/" in front of it.
    const char* thumbnail;
    const char* detail;
    uint8_t red, green, blue;  // the place's colour in the mask
    bool offered;              // may be picked when the story asks for a place
};

namespace {

using Place = RenaiWidgetMap::Place;
// Places 1..12, then the one every further place window stands for.
const Place kPlaces[] = {
    {"Amusement Park", "BACKGROUNDTOWNAMUSEMENTPARKENTRANCE_PNG",
     "The cotton candy is the best here!", 0x39, 0xB5, 0x4A, true},
    {"Arcade", "BACKGROUNDTOWNARCADEENTRANCE_PNG", "Dance and shoot your way into someone's heart.",
     0xEC, 0x00, 0x8C, false},
    {"Beach", "BACKGROUNDTOWNBEACH_PNG", "Its soothing waves are the best place to escape to.",
     0xF9, 0xAD, 0x81, true},
    {"Karaoke", "BACKGROUNDTOWNKARAOKEENTRANCE_PNG",
     "Do you dare compete in a singing competition?", 0x00, 0x58, 0x26, true},
    {"Mountain Resort", "BACKGROUNDMOUNTAINRESORTENTRANCE_PNG",
     "Clean up your mess when you're done at this resort.", 0xED, 0x1C, 0x24, false},
    {"Park", "BACKGROUNDPARKENTRANCE_PNG",
     "The swings are so relaxing.  Just be careful of the screaming kids.", 0x00, 0xAE, 0xEF, true},
    {"Ranch", "BACKGROUNDFOREST_PNG",
     "Ride your way around this ranch, and you'll ride straight into their heart.", 0x87, 0x81,
     0xBD, false},
    {"Home", "BACKGROUNDTOWNRESIDENTIALSTREET_PNG",
     "Unless you're an otaku, keep the manga off the floor.", 0x4C, 0x57, 0x3C, false},
    {"School", "BACKGROUNDSCHOOLGROUNDSGENERIC_PNG", "Good luck surviving these hallways.", 0x00,
     0x54, 0xA6, false},
    {"Shopping Mall", "BACKGROUNDTOWNSHOPPINGDISTRICTSTREET_PNG",
     "Want pocky?  Want manga?  Get 'em here.", 0xF2, 0x65, 0x22, true},
    {"Shrine", "BACKGROUNDSHRINE_PNG", "If all else fails, you can pray your way into their heart.",
     0xFF, 0xF2, 0x00, false},
    {"Theatre", "BACKGROUNDTOWNMOVIETHEATERENTRANCE_PNG",
     "Share a popcorn with that lucky someone here.", 0x9E, 0x00, 0x5D, true},
};
// Its black is never compared with the mask, since LoadMask tries the rows of kPlaces alone.
const Place kExtraPlace = {"Neuralyzer",
                           "BACKGROUNDTANUKIWORLDGLOOMY_PNG",
                           "The flash of light you did not see did not erase your memories.",
                           0,
                           0,
                           0,
                           false};
// Both tables are read at id - 1, so they need one row per place id. The unlock variables must
// also stand in the order of kPlaces, which the length check cannot tell.
static_assert(std::size(kPlaces) == RenaiWidgetMap::thePlaceCount);
static_assert(std::size(story::kMapUnlocks) == RenaiWidgetMap::thePlaceCount);

constexpr const char* kMaskPath = "./datafiles/tavoni/imagesets/mapmask.tga";
constexpr const char* kHoverSample = "UIAUDIO_BUTTONMOUSEOVER_WAV";
// Indexed by the codes of DirectionOf, with idle at 0. The words are also parts of the avatar's
// image names, so they cannot be changed without the images.
constexpr const char* kDirections[] = {"idle",  "north",     "northeast", "east",     "southeast",
                                       "south", "southwest", "west",      "northwest"};
constexpr float kStep = 0.2f;  // map fractions per walking step
constexpr int kFadeTicks = 22;
constexpr int kArrivalDelay = 22;

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

RenaiLogger* Log()
{
    return RenaiLogger::GetSingleton();
}

RenaiWidgetMoverManager* Movers()
{
    return RenaiWidgetMoverManager::GetSingleton();
}

// Takes ids 1..12 and does not check them: 0 would read in front of the table. UpdateLocation
// tests the range before calling, and HasSelectablePlace loops within it.
bool Unlocked(int id)
{
    const uint32_t variable = story::kMapUnlocks[id - 1];
    SerdesVariable* unlock = Engine()->GetVariable(variable);
    if (unlock == nullptr)
        Log()->Fatal("Story data lacks the unlock variable 0x%08x of map place %d.", variable, id);
    return unlock->value != 0;
}

CEGUI::GUIContext& Gui()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

const Place& Info(int id)
{
    return id >= 1 && id <= RenaiWidgetMap::thePlaceCount ? kPlaces[id - 1] : kExtraPlace;
}

}  // namespace

RenaiWidgetMap::RenaiWidgetMap(CEGUI::Window* root) : myFrame(root, "mapFrame", "map", 0.0f, 0.01f)
{
    CEGUI::Window* frame = myFrame.GetFrame();
    myFrame.Connect(frame, CEGUI::Window::EventKeyDown, &RenaiWidgetMap::HandleKey, this);
    RenaiWidgetFrame::FocusOrder order;
    order.takesPart = [this](const CEGUI::Window* w) { return IsEntry(w) || IsPlace(w); };
    // The column keeps a pointer to myShownEntries, not a copy, so it follows what UpdateLocation
    // lists at each opening. The vector must therefore stay the same member object for as long as
    // the frame uses this order.
    order.move = [this, column = RenaiWidgetFrame::ColumnMove(&myShownEntries)](
                     CEGUI::Window* from, unsigned key) -> CEGUI::Window* {
        // Left and Right slide the card in and out; Up and Down run over the listed places.
        if (key == RENAI_KEY_LEFT || key == RENAI_KEY_RIGHT)
        {
            // Left acts on a closed card and Right on an open one. With the card open, Right
            // compares true with true and slides it in; Left compares true with false and does
            // nothing.
            if (myFrame.IsPopupOpen() == (key == RENAI_KEY_RIGHT) && CanTogglePopup())
                myFrame.SlidePopup(key == RENAI_KEY_LEFT, false, false);
            return nullptr;
        }
        return column(IsEntry(from) ? from : nullptr, key);
    };
    // A place window has no click handler of its own, so it is clicked directly. An entry gets a
    // made-up mouse release instead and takes the same way through HandleListClick as a real
    // click.
    order.press = [this](CEGUI::Window* w) {
        if (IsPlace(w))
            LocationClick(w);
        else
            fireMouseEvent(w, CEGUI::Window::EventMouseButtonUp);
    };
    // Back from the keys, the place under the mouse lights up as its entry does.
    order.handBack = [this](CEGUI::Window* under) {
        if (IsEntry(under))
            fireMouseEvent(under, CEGUI::Window::EventMouseEntersSurface);
        else if (under == myMapWindow)
        {
            if (const int id = GetMaskID(Gui().getMouseCursor().getPosition()))
                LocationEnters(id);
        }
    };
    myFrame.SetFocusOrder(std::move(order));
    myMapWindow = myFrame.GetBody();
    myList = myFrame.Find("map/list");
    myLocale = myFrame.Find("map/locale");
    myAvatarWindow = myFrame.Find("map/avatar");
    myLocation = myFrame.Find("popup/location");
    mySnapshot = myFrame.Find("popup/snapshot");
    myDescription = myFrame.Find("popup/description");
    rememberArea(myLocation);
    rememberArea(myDescription);
    myFrame.ConnectBar([this] { TogglePopup(); }, [this] { Hide(); });

    // The list lies over the town, so coming onto it counts as leaving the places under it, and
    // their highlights go out.
    myFrame.Connect(myList, CEGUI::Window::EventMouseEntersSurface,
                    &RenaiWidgetMap::HandleMouseLeaves, this);
    rememberArea(myList);
    myFrame.Connect(myMapWindow, CEGUI::Window::EventMouseButtonUp,
                    &RenaiWidgetMap::HandleMouseClick, this);
    myFrame.Connect(myMapWindow, CEGUI::Window::EventMouseMove, &RenaiWidgetMap::HandleMouseMove,
                    this);
    // The highlights and the avatar are pictures only: the map under them takes the mouse, and
    // its area tells when the mouse comes onto the town or leaves it (a jump out of the map may
    // bring no move over a point without a place first).
    myFrame.Connect(myMapWindow, CEGUI::Window::EventMouseEntersArea,
                    &RenaiWidgetMap::HandleMouseEnters, this);
    myFrame.Connect(myMapWindow, CEGUI::Window::EventMouseLeavesArea,
                    &RenaiWidgetMap::HandleMouseLeaves, this);
    myLocale->setMousePassThroughEnabled(true);
    myAvatarWindow->setMousePassThroughEnabled(true);
    // The order of the children in the layout decides the ids: child 0 becomes place 1, child 11
    // place 12, and any further child the extra place. Reordering them in the layout would tie
    // windows to the wrong names and unlock variables. The highlights start at alpha 0 and are
    // faded in on hover.
    for (size_t i = 0; i < myLocale->getChildCount(); ++i)
    {
        CEGUI::Window* place = myLocale->getChildAtIdx(i);
        place->setAlpha(0.0f);
        place->setMousePassThroughEnabled(true);
        CreateLocationInfo(place, static_cast<int>(i));
    }

    myFrame.StoreAreas();
    // The layout's size is the avatar's full size. It has to be read before the first Show, which
    // shrinks the window to a fifth; Walk grows it back to these values.
    myAvatarWidth = getRelativeWidth(myAvatarWindow);
    myAvatarHeight = getRelativeHeight(myAvatarWindow);
    LoadMask();
    myFrame.Minimize(false, false);
    Log()->Write(RENAI_LOG_INFO, "RenaiWidgetMap initialized.");
}

RenaiWidgetMap::~RenaiWidgetMap()
{
    Log()->Write(RENAI_LOG_INFO, "RenaiWidgetMap deinitialized.");
}

// Adds one element to each of myPlaces, myEntries and myIds, which must stay equal in length and
// order because the lookups use one index for all three. Index 4 gives id 5, while index 12 and
// above give theExtraPlace.
void RenaiWidgetMap::CreateLocationInfo(CEGUI::Window* place, int index)
{
    const bool known = index < thePlaceCount;
    const Place& info = known ? kPlaces[index] : kExtraPlace;
    const int id = known ? index + 1 : theExtraPlace;
    CEGUI::Window* entry = CEGUI::WindowManager::getSingleton().createWindow(
        RenaiSkinManager::GetSingleton()->mySkinName + "/HighLiteButton", place->getName());
    // Twelve rows of this height take up 0.98 of the list, so all the places fit without
    // scrolling.
    setRelativeSize(entry, 1.0f, 0.0816667f);
    // Keeps the entry's own alpha from being multiplied by that of the windows above it.
    entry->setInheritsAlpha(false);
    entry->setFont("Fontin-Regular-12");
    myFrame.Connect(entry, CEGUI::Window::EventMouseButtonUp, &RenaiWidgetMap::HandleListClick,
                    this);
    myFrame.Connect(entry, CEGUI::Window::EventMouseEntersSurface,
                    &RenaiWidgetMap::HandleListEnters, this);
    myFrame.Connect(entry, CEGUI::Window::EventMouseLeavesSurface,
                    &RenaiWidgetMap::HandleListLeaves, this);
    myFrame.Connect(entry, CEGUI::ToggleButton::EventSelectStateChanged,
                    &RenaiWidgetMap::HandleListChanged, this);
    entry->setText(info.name);
    entry->setName(info.name);
    myList->addChild(entry);
    myPlaces.push_back(place);
    myEntries.push_back(entry);
    myIds.push_back(id);
}

// Builds the lookup table for GetMaskID. If the picture cannot be read, myMask stays empty, which
// GetMaskID takes as no place anywhere.
void RenaiWidgetMap::LoadMask()
{
    std::ifstream in(kMaskPath, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    TargaImage image;
    if (bytes.empty() || !TargaDecode(bytes.data(), bytes.size(), image))
    {
        // The list still works; the map's picture just finds no place.
        Log()->Write(RENAI_LOG_WARNING, "Could not read the map's mask %s.", kMaskPath);
        return;
    }
    myMaskWidth = static_cast<int>(image.width);
    myMaskHeight = static_cast<int>(image.height);
    // Each pixel is kept as the place whose colour it has, a byte where its colour took four.
    static_assert(thePlaceCount <= 255, "a place id must fit a byte");
    myMask.assign(static_cast<size_t>(myMaskWidth) * myMaskHeight, 0);
    for (size_t i = 0; i < myMask.size(); ++i)
    {
        uint8_t rgba[4];
        for (unsigned c = 0; c < 4; ++c)
            rgba[c] = c < image.channels ? image.pixels[i * image.channels + c] : 0xff;
        // Pixels that are not fully opaque belong to no place. A picture without a fourth channel
        // had 0xff filled in above, so all its pixels pass.
        if (rgba[3] != 0xff)
            continue;
        for (int id = 1; id <= thePlaceCount; ++id)
        {
            const Place& place = kPlaces[id - 1];
            // The colour must match exactly: 00 AE EF gives 6, the Park, but a blended pixel at
            // the edge of an area, such as 01 AE EF, stays 0.
            if (rgba[0] == place.red && rgba[1] == place.green && rgba[2] == place.blue)
            {
                myMask[i] = static_cast<uint8_t>(id);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Places

CEGUI::Window* RenaiWidgetMap::GetPlace(int id) const
{
    for (size_t i = 0; i < myIds.size(); ++i)
    {
        if (myIds[i] == id)
            return myPlaces[i];
    }
    return nullptr;
}

CEGUI::Window* RenaiWidgetMap::GetEntry(int id) const
{
    for (size_t i = 0; i < myIds.size(); ++i)
    {
        if (myIds[i] == id)
            return myEntries[i];
    }
    return nullptr;
}

// Accepts the place window and the list entry alike, which lets LocationClick serve both the map
// and the list.
int RenaiWidgetMap::IdOf(const CEGUI::Window* window) const
{
    for (size_t i = 0; i < myIds.size(); ++i)
    {
        if (myPlaces[i] == window || myEntries[i] == window)
            return myIds[i];
    }
    return 0;
}

bool RenaiWidgetMap::IsEntry(const CEGUI::Window* window) const
{
    return window != nullptr && window->getParent() == myList;
}

bool RenaiWidgetMap::IsPlace(const CEGUI::Window* window) const
{
    return window != nullptr && window->getParent() == myLocale;
}

// Lists the unlocked places, in selection mode just those that are also offered, and hides the
// rest on the map as well. It reads mySelection, so that must be set before Show calls this.
void RenaiWidgetMap::UpdateLocation()
{
    int shown = 0;
    myShownEntries.clear();
    for (size_t i = 0; i < myEntries.size(); ++i)
    {
        CEGUI::Window* entry = myEntries[i];
        CEGUI::Window* place = myPlaces[i];
        const int id = myIds[i];
        bool show = false;
        // The extra place has neither an unlock variable nor a row in kPlaces, so it stays hidden
        // and must not reach Unlocked.
        if (id < 1 || id > thePlaceCount)
            Log()->Write(RENAI_LOG_INFO, "Invalid ID.");
        else
            show = (!mySelection || kPlaces[id - 1].offered) && Unlocked(id);
        entry->setVisible(show);
        place->setVisible(show);
        if (show)
        {
            // Rows close up over hidden entries because the offset counts shown ones: with a
            // height of 0.0816667, the third shown entry lies at about 0.163 whatever its id.
            entry->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 0),
                                               CEGUI::UDim(shown * entry->getHeight().d_scale, 0)));
            ++shown;
            myShownEntries.push_back(entry);
        }
    }
    for (CEGUI::Window* entry : myEntries)
    {
        auto* radio = static_cast<CEGUI::RadioButton*>(entry);
        // Clearing the old choice fires HandleListChanged, which stores that place in myWalkFrom.
        if (radio->isSelected())
            radio->setSelected(false);
    }
}

// Asks the same as UpdateLocation does in selection mode, and that the place has a window. Show
// uses it to avoid opening a selection that the player could not answer.
bool RenaiWidgetMap::HasSelectablePlace() const
{
    for (int id = 1; id <= thePlaceCount; ++id)
    {
        if (kPlaces[id - 1].offered && GetPlace(id) != nullptr && Unlocked(id))
            return true;
    }
    return false;
}

int RenaiWidgetMap::GetMaskID(const CEGUI::Vector2f& point) const
{
    // The list covers part of the town, and a point on it must not hit the place beneath.
    if (myMask.empty() || myList->getUnclippedOuterRect().get().isPointInRect(point))
        return 0;
    const CEGUI::Rectf area = myMapWindow->getUnclippedOuterRect().get();
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return 0;
    const float x = (point.d_x - area.left()) / area.getWidth();
    const float y = (point.d_y - area.top()) / area.getHeight();
    // Keeping both fractions below 1 keeps the index inside the mask. The right edge itself would
    // give column myMaskWidth, which is the first pixel of the next row.
    if (x < 0 || x >= 1 || y < 0 || y >= 1)
        return 0;
    // The mask need not have the window's size. With a mask 400 wide and a map 800 pixels wide
    // starting at 100, a point at 500 gives x = 0.5 and so column 200.
    const int id = myMask[static_cast<size_t>(static_cast<int>(myMaskWidth * x) +
                                              static_cast<int>(myMaskHeight * y) * myMaskWidth)];
    if (id == 0)
        return 0;
    CEGUI::Window* window = GetPlace(id);
    // A place that UpdateLocation has hidden cannot be hit, although its colour is still in the
    // mask.
    return window != nullptr && window->isVisible() ? id : 0;
}

// Gives the centre in fractions of the map, the same measure as the avatar's position. With a
// locale at 0.1 and 0.8 wide, a place at 0.5 and 0.1 wide has its centre at 0.1 + 0.8 * 0.55 =
// 0.54.
CEGUI::Vector2f RenaiWidgetMap::PlaceCentre(int id) const
{
    CEGUI::Window* place = GetPlace(id);
    // Without a window the avatar's own centre is given, so Walk finds a distance of zero and does
    // not start.
    if (place == nullptr)
        return {getRelativeXPosition(myAvatarWindow) + getRelativeWidth(myAvatarWindow) / 2,
                getRelativeYPosition(myAvatarWindow) + getRelativeHeight(myAvatarWindow) / 2};
    // The places lie in the locale, itself a part of the map.
    return {getRelativeXPosition(myLocale) +
                getRelativeWidth(myLocale) *
                    (getRelativeXPosition(place) + getRelativeWidth(place) / 2),
            getRelativeYPosition(myLocale) +
                getRelativeHeight(myLocale) *
                    (getRelativeYPosition(place) + getRelativeHeight(place) / 2)};
}

// ---------------------------------------------------------------------------------------------
// Highlight

void RenaiWidgetMap::Fade(CEGUI::Window* place, float alpha, int speed)
{
    if (place == nullptr)
        return;
    auto* fade = new RenaiWidgetMoverComposite(0, true);
    fade->AddMover(new RenaiWidgetMoverFader(place, alpha, kFadeTicks / speed, 0, true));
    Movers()->Add(fade, place, true);
}

void RenaiWidgetMap::LocationEnters(int id)
{
    if (RenaiAudioManager* audio = RenaiAudioManager::GetSingleton())
        audio->PlayUISample(kHoverSample);
    if (CEGUI::Window* entry = GetEntry(id))
    {
        entry->setFont("Fontin-Regular-14");
        setButtonHover(entry, true);
    }
    Fade(GetPlace(id), 1.0f, 1);
}

void RenaiWidgetMap::LocationLeaves(int id)
{
    if (CEGUI::Window* entry = GetEntry(id))
    {
        entry->setFont("Fontin-Regular-12");
        setButtonHover(entry, false);
    }
    Fade(GetPlace(id), 0.0f, 1);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void RenaiWidgetMap::Show(CloseCallback closeCallback, void* data)
{
    RenaiWidgetModal::Show(closeCallback, data);
    // Leaves before the frame or the script's hold is touched, so just the base's Show has to be
    // undone.
    if (mySelection && !HasSelectablePlace())
    {
        Log()->Write(RENAI_LOG_WARNING, "Map: no place can be picked; nothing selected.");
        mySelection = false;
        RenaiWidgetModal::Hide();
        return;
    }
    myFrame.AdoptBar();
    if (mySelection)
    {
        mySelectionHold.Hold();
        myFrame.GetBar()->hide();
    }
    else
    {
        myFrame.GetBar()->show();
    }
    UpdateLocation();
    myAvatarWindow->hide();
    // The avatar waits here, hidden and at a fifth of its size. The first walk after opening
    // starts from this spot unless a date walk names a place to start from.
    setRelativeArea(myAvatarWindow, 0.66f, 0.49f, 0.2f * myAvatarWidth, 0.2f * myAvatarHeight);
    // A date walk starts from the callback of the opening, so DateWalk has to set myDateWalk and
    // both ids before it calls Show.
    if (myDateWalk)
        myFrame.Maximize(&RenaiWidgetMap::DateWalkStartWindowCallback, this);
    else
        myFrame.Maximize();
    SetTownPopup();
    myFrame.ParkPopup();
    myFrame.GetPopup()->hide();
    if (myHighlighted != 0)
    {
        // Set at once instead of faded, so that the map does not open with a highlight left from
        // last time.
        if (CEGUI::Window* place = GetPlace(myHighlighted))
            place->setAlpha(0.0f);
        myHighlighted = 0;
    }
    Log()->Write(RENAI_LOG_INFO, "Map shown.");
}

void RenaiWidgetMap::SetTownPopup()
{
    setUserText(myLocation, "Brenmoor");
    mySnapshot->setProperty("Image", "mapbg/background");
    setUserText(myDescription, "A secluded town.  Its hills haven't been white in over a decade.");
}

void RenaiWidgetMap::Hide()
{
    if (!IsVisible())
        return;
    // Reads mySelection, so it has to come before the flag is cleared below.
    myFrame.Minimize(true, !mySelection);
    if (CEGUI::Window* key = myFrame.GetKeyWindow())
    {
        // Tells the window chosen by the keys that it was left; an entry then goes through
        // HandleListLeaves and loses its large font and its highlight.
        fireMouseEvent(key, CEGUI::Window::EventMouseLeavesSurface);
        myFrame.SetKeyWindow(nullptr);
    }
    if (myHighlighted != 0)
    {
        LocationLeaves(myHighlighted);
        myHighlighted = 0;
    }
    // Closed without a pick: nothing is written and the script goes on.
    mySelection = false;
    mySelectionHold.Release();
    RenaiWidgetModal::Hide();
    Log()->Write(RENAI_LOG_INFO, "Map hidden.");
}

// The frame is disabled so that the player cannot click during the walk. From here the callbacks
// lead on: the opened window starts Walk, AvatarMoveDone adds a short wait, and
// DateWalkEndWindowCallback hides the map and enables the frame again.
void RenaiWidgetMap::DateWalk(int to, int from)
{
    myFrame.GetFrame()->setEnabled(false);
    myDateWalkTo = to;
    myDateWalkFrom = from;
    myDateWalk = true;
    Show(nullptr, nullptr);
    // Has to follow Show, which shows the bar when no selection is on.
    myFrame.GetBar()->hide();
}

void RenaiWidgetMap::DateWalkStartWindowCallback(void* map, void*)
{
    auto* self = static_cast<RenaiWidgetMap*>(map);
    self->Walk(self->myDateWalkTo, self->myDateWalkFrom, true);
}

void RenaiWidgetMap::DateWalkEndWindowCallback(void* map, void*)
{
    auto* self = static_cast<RenaiWidgetMap*>(map);
    self->Hide();
    self->myFrame.GetFrame()->setEnabled(true);
}

// Passes a key on to HandleKey through the frame's own event. The arguments must really be
// KeyEventArgs, as the cast is not checked; they are copied because fireEvent takes them as
// non-const.
void RenaiWidgetMap::Notify(const CEGUI::EventArgs& args)
{
    CEGUI::KeyEventArgs copy(static_cast<const CEGUI::KeyEventArgs&>(args));
    myFrame.GetFrame()->fireEvent(CEGUI::Window::EventKeyDown, copy, CEGUI::Window::EventNamespace);
}

// ---------------------------------------------------------------------------------------------
// Popup

void RenaiWidgetMap::SetPopup(int id)
{
    const Place& info = Info(id);
    setUserText(myLocation, info.name);
    const std::string image = std::string("bgthumbs/") + info.thumbnail;
    // The name is tested first because CEGUI throws when asked for an image that it does not know.
    mySnapshot->setProperty("Image",
                            CEGUI::ImageManager::getSingleton().isDefined(image) ? image : "");
    setUserText(myDescription, info.detail);
}

bool RenaiWidgetMap::CanTogglePopup() const
{
    return IsVisible() && Movers()->IsEmpty();
}

void RenaiWidgetMap::TogglePopup()
{
    if (!CanTogglePopup())
        return;
    myFrame.SlidePopup(!myFrame.IsPopupOpen(), false, false);
}

// ---------------------------------------------------------------------------------------------
// Walking

int RenaiWidgetMap::DirectionOf(float angle)
{
    constexpr float pi = 3.14159265358979f;
    // Sectors of pi/4 centred on east, clockwise (y grows downwards).
    const int codes[] = {7, 8, 1, 2, 3, 4, 5, 6, 7};
    int sector = static_cast<int>(std::floor((angle + pi) / (pi / 4) + 0.5f));
    if (sector < 0)
        sector = 0;
    if (sector > 8)
        sector = 8;
    return codes[sector];
}

// Without dateWalk, from serves just to tell that the avatar already stands at the target; the
// walk then starts wherever the avatar window is. The visible test lets the same place be walked
// to again after the map was reopened.
void RenaiWidgetMap::Walk(int to, int from, bool dateWalk)
{
    if (to == from && myAvatarWindow->isVisible())
        return;
    const float w = getRelativeWidth(myAvatarWindow), h = getRelativeHeight(myAvatarWindow);
    // Moved before the distance is measured, since that is taken from where the avatar stands. A
    // walk under way is not made to jump.
    if (dateWalk && from != 0 && myWalkMover == nullptr)
    {
        const CEGUI::Vector2f start = PlaceCentre(from);
        setRelativePosition(myAvatarWindow, start.d_x - w, start.d_y - h);
    }
    const CEGUI::Vector2f target = PlaceCentre(to);
    const float dx = target.d_x - (getRelativeXPosition(myAvatarWindow) + w / 2);
    const float dy = target.d_y - (getRelativeYPosition(myAvatarWindow) + h / 2);
    // Rounded up to whole steps: a distance of 0.5 is 2.5 steps and becomes 3, which gives 22
    // ticks below and 66 for the whole way. A date walk makes 4.5 of them, so 33 and 99 ticks.
    float steps = std::ceil(std::sqrt(dx * dx + dy * dy) / kStep);
    myDirection = DirectionOf(std::atan2(dy, dx));
    ShowAvatarFrame();
    if (myDateWalk)
        steps *= 1.5f;
    const float ticks = steps * 22.0f / 3.0f;
    // Has to come before the list is disabled, because without a mover no AvatarMoveDone would
    // enable it again.
    if (ticks == 0)
        return;

    myList->setEnabled(false);
    const int grow = static_cast<int>(ticks);
    auto* walk = new RenaiWidgetMoverComposite(0, true);
    // Lasts a third of the way, so the avatar has its full size while it still walks.
    walk->AddMover(
        new RenaiWidgetMoverGrower(myAvatarWindow, myAvatarWidth, myAvatarHeight, grow, 0, true));
    RenaiModels* models = RenaiModels::GetSingleton();
    walk->AddMover(new RenaiWidgetMoverLinear(
        myAvatarWindow, target.d_x, target.d_y, static_cast<int>(3 * ticks), 0, true, true,
        models != nullptr ? models->myDustCloud : nullptr, false));
    // Starts after two thirds of the way and ends together with it: in a date walk of 99 ticks,
    // the avatar shrinks from tick 66 on.
    if (dateWalk)
        walk->AddMover(new RenaiWidgetMoverGrower(myAvatarWindow, 0.3f * myAvatarWidth,
                                                  0.3f * myAvatarHeight, grow,
                                                  static_cast<int>(2 * ticks), true));
    walk->RegisterEndCallback(&RenaiWidgetMap::AvatarMoveDone, this, nullptr);
    Movers()->Add(walk, myAvatarWindow, true);
    // Marks the walk as running until AvatarMoveDone clears it; clicks and the pace of the
    // animation depend on it. The mover manager owns the object, so it must not be deleted here.
    myWalkMover = walk;
    myHideAvatarOnArrival = dateWalk;
    myWalkFrom = myPicked;
    myAvatarWindow->show();
}

void RenaiWidgetMap::AvatarMoveDone(void* map, void*)
{
    auto* self = static_cast<RenaiWidgetMap*>(map);
    self->myDirection = 0;
    if (self->myHideAvatarOnArrival)
        self->myAvatarWindow->hide();
    if (self->myDateWalk)
    {
        // Cleared now so that the next Show opens an ordinary map.
        self->myDateWalk = false;
        // A wait of 22 ticks (a composite without movers would end at once).
        CEGUI::Window* frame = self->myFrame.GetFrame();
        auto* wait = new RenaiWidgetMoverComposite(0, true);
        // Fading the frame to the alpha it already has changes nothing on the screen and serves as
        // a timer.
        wait->AddMover(new RenaiWidgetMoverFader(frame, frame->getAlpha(), kArrivalDelay, 0, true));
        wait->RegisterEndCallback(&RenaiWidgetMap::DateWalkEndWindowCallback, self, nullptr);
        Movers()->Add(wait, nullptr, false);
    }
    self->myList->setEnabled(true);
    self->myWalkMover = nullptr;
}

// Builds the image name from direction and frame: direction 3 with animation frame 6 gives
// "mapbg/east2". A code out of range falls back to idle.
void RenaiWidgetMap::ShowAvatarFrame()
{
    const int direction = (myDirection >= 0 && myDirection <= 8) ? myDirection : 0;
    myAvatarWindow->setProperty("Image", std::string("mapbg/") + kDirections[direction] +
                                             std::to_string(myAnimationFrame % 4));
}

void RenaiWidgetMap::Tick()
{
    if (myAvatarWindow->isVisible())
    {
        // Four pictures make one round, so a walking avatar repeats after 60 ticks and a standing
        // one after 180.
        const unsigned period = myWalkMover != nullptr ? 15 : 45;
        if (myTicks % period == 0)
        {
            ShowAvatarFrame();
            ++myAnimationFrame;
        }
    }
    ++myTicks;
}

// Shared by map, list and keys. A window that is no place, or the extra one, is ignored.
void RenaiWidgetMap::LocationClick(CEGUI::Window* window)
{
    const int id = IdOf(window);
    if (id < 1 || id > thePlaceCount)
        return;
    if (mySelection)
    {
        SerdesVariable* selected = Engine()->GetVariable(RENAI_SELECTED_LOCATION_VARIABLE);
        if (selected == nullptr)
            Log()->Fatal("Story data lacks the variable 0x%08x (the selected place).",
                         RENAI_SELECTED_LOCATION_VARIABLE);
        // Written before Hide, because Hide releases the hold and the script may then read the
        // value.
        selected->value = static_cast<int16_t>(id);
        Hide();  // ends the selection; the zoom-out holds the script until the map is closed
        return;
    }
    if (!Movers()->IsEmpty() || myWalkMover != nullptr)
        return;
    CEGUI::Window* entry = GetEntry(id);
    if (entry == nullptr)
        return;
    // This fires HandleListChanged at once: the entry selected before is cleared and becomes
    // myWalkFrom, and this one becomes myPicked. It must therefore come before Walk, which uses
    // both.
    static_cast<CEGUI::RadioButton*>(entry)->setSelected(true);
    entry->setFont("Fontin-Regular-14");
    // Keeps the chosen entry in its hover colour after the mouse has left it.
    entry->setProperty("SelectedNormalColour", entry->getProperty("SelectedHoverColour"));
    SetPopup(id);
    Walk(id, myWalkFrom, false);
}

// ---------------------------------------------------------------------------------------------
// Keyboard

bool RenaiWidgetMap::HandleKey(const CEGUI::EventArgs& args)
{
    const unsigned key = static_cast<const CEGUI::KeyEventArgs&>(args).scancode;
    myFrame.HandleKey(key, myFrame.CurrentKeyWindow(windowContainingMouse()));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool RenaiWidgetMap::HandleMouseMove(const CEGUI::EventArgs&)
{
    // A move over the town's picture lights the place under the pointer.
    const int id = GetMaskID(Gui().getMouseCursor().getPosition());
    // Acts just when the place changes, so the sound and the fade do not start again with each
    // move inside one place.
    if (id != myHighlighted)
    {
        if (myHighlighted != 0)
            LocationLeaves(myHighlighted);
        if (id != 0)
            LocationEnters(id);
        myHighlighted = id;
    }
    return true;
}

bool RenaiWidgetMap::HandleMouseClick(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    if (mouse.button != CEGUI::LeftButton)
        return true;
    if (mouse.clickCount == 2)
    {
        TogglePopup();
        return true;
    }
    const int id = GetMaskID(mouse.position);
    if (id != 0)
        LocationClick(GetPlace(id));
    return true;
}

// Does not compare with myHighlighted, because HandleMouseLeaves darkens the places without
// resetting it; a comparison would leave the same place dark when the mouse comes back.
bool RenaiWidgetMap::HandleMouseEnters(const CEGUI::EventArgs&)
{
    const int id = GetMaskID(Gui().getMouseCursor().getPosition());
    if (id != 0)
    {
        LocationEnters(id);
        myHighlighted = id;
    }
    return true;
}

bool RenaiWidgetMap::HandleMouseLeaves(const CEGUI::EventArgs&)
{
    for (CEGUI::Window* place : myPlaces)
    {
        // Goes by what is visibly lit and not by myHighlighted, so it also puts out places that
        // were lit from the list or by the keys.
        if (place->getAlpha() != 0.0f)
            LocationLeaves(IdOf(place));
    }
    return true;
}

bool RenaiWidgetMap::HandleListClick(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    if (mouse.button != CEGUI::LeftButton)
        return true;
    if (mouse.clickCount == 2)
        TogglePopup();
    else
        LocationClick(mouse.window);
    return true;
}

bool RenaiWidgetMap::HandleListEnters(const CEGUI::EventArgs& args)
{
    CEGUI::Window* entry = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    if (RenaiAudioManager* audio = RenaiAudioManager::GetSingleton())
        audio->PlayUISample(kHoverSample);
    setButtonHover(entry, true);
    entry->setFont("Fontin-Regular-14");
    Fade(GetPlace(IdOf(entry)), 1.0f, 3);
    return true;
}

bool RenaiWidgetMap::HandleListLeaves(const CEGUI::EventArgs& args)
{
    CEGUI::Window* entry = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    setButtonHover(entry, false);
    entry->setFont("Fontin-Regular-12");
    Fade(GetPlace(IdOf(entry)), 0.0f, 3);
    return true;
}

// Follows the radio buttons: the entry that loses the selection is where the avatar stands, the
// one that gains it is where it goes. It also runs when UpdateLocation clears the selection.
bool RenaiWidgetMap::HandleListChanged(const CEGUI::EventArgs& args)
{
    CEGUI::Window* entry = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    if (static_cast<CEGUI::RadioButton*>(entry)->isSelected())
        myPicked = IdOf(entry);
    else
        myWalkFrom = IdOf(entry);
    return true;
}
