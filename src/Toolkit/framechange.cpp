#include "Toolkit/framechange.h"

#include <CEGUI/Element.h>
#include <CEGUI/GlobalEventSet.h>
#include <CEGUI/Window.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

namespace {
// Movie frames and pictures can be loaded off the main thread.
std::mutex theDamageLock;
RenaiFrameDamage theDamage{true, {}};
int theCustomDraws = 0;
// Areas of the custom draws that mark their own changes: of the frame drawing and the last one.
std::vector<RenaiFrameArea> theNotedAreas;
std::vector<RenaiFrameArea> theLastNotedAreas;

// Whether anything under the window draws outside its parent's area.
bool ReachesOutside(const CEGUI::Window& window)
{
    if (!window.isClippedByParent())
        return true;
    for (size_t i = 0; i < window.getChildCount(); ++i)
    {
        if (ReachesOutside(*window.getChildAtIdx(i)))
            return true;
    }
    return false;
}

void MarkArea(const CEGUI::Rectf& area)
{
    std::lock_guard<std::mutex> hold(theDamageLock);
    theDamage.toolkitMarked = true;
    if (!theDamage.whole)
        theDamage.Add({area.left(), area.top(), area.right(), area.bottom()});
}

// Windows under that one that are not clipped by their parents draw in areas of their own.
void CoversUnclippedUnder(const CEGUI::Window& window, std::vector<CEGUI::Rectf>* covers)
{
    for (size_t i = 0; i < window.getChildCount(); ++i)
    {
        const CEGUI::Window& child = *window.getChildAtIdx(i);
        if (!child.isClippedByParent())
            covers->push_back(child.getOuterRectClipper());
        CoversUnclippedUnder(child, covers);
    }
}

// What the window and everything under it can cover: its clipped area, and those of windows
// under it that reach outside it.
std::vector<CEGUI::Rectf> CoversOf(const CEGUI::Window& window)
{
    std::vector<CEGUI::Rectf> covers{window.getOuterRectClipper()};
    CoversUnclippedUnder(window, &covers);
    return covers;
}

void MarkWindow(const CEGUI::Window* window)
{
    if (window == nullptr)
    {
        RenaiMarkFrameChanged();
        return;
    }
    for (const CEGUI::Rectf& area : CoversOf(*window))
        MarkArea(area);
}

// Where a window and the windows under it lie, unclipped: a window sliding inside its clip can
// cover the same areas in another place.
void PlacesUnder(const CEGUI::Window& window, std::vector<CEGUI::Rectf>* places)
{
    places->push_back(window.getUnclippedOuterRect().get());
    for (size_t i = 0; i < window.getChildCount(); ++i)
        PlacesUnder(*window.getChildAtIdx(i), places);
}

// Windows whose places are compared at every frame (see RenaiWatchWindowPlace), in the order
// they were first watched: how many asked, and what each covered and where it lay when last
// compared.
struct WatchedPlace
{
    const CEGUI::Window* window = nullptr;
    int watchers = 0;
    std::vector<CEGUI::Rectf> covers;
    std::vector<CEGUI::Rectf> places;
    CEGUI::Event::Connection destruction;
};
std::vector<WatchedPlace> theWatchedPlaces;

std::vector<WatchedPlace>::iterator FindWatched(const CEGUI::Window* window)
{
    return std::find_if(theWatchedPlaces.begin(), theWatchedPlaces.end(),
                        [window](const WatchedPlace& w) { return w.window == window; });
}

// Whether the window or one it lies under is watched.
bool IsWatched(const CEGUI::Window* window)
{
    for (; window != nullptr; window = window->getParent())
    {
        if (FindWatched(window) != theWatchedPlaces.end())
            return true;
    }
    return false;
}

// Where a watched window lies or covers otherwise than at the last comparison, what it covered
// and what it covers are marked.
void ComparePlace(WatchedPlace* watched)
{
    std::vector<CEGUI::Rectf> places;
    PlacesUnder(*watched->window, &places);
    std::vector<CEGUI::Rectf> covers = CoversOf(*watched->window);
    if (places == watched->places && covers == watched->covers)
        return;
    for (const std::vector<CEGUI::Rectf>* areas : {&watched->covers, &covers})
    {
        for (const CEGUI::Rectf& area : *areas)
            MarkArea(area);
    }
    watched->covers = std::move(covers);
    watched->places = std::move(places);
}

// A window that moved or changed size: both its places lie in its parent's area. A watched window
// and what reaches outside under one are compared when the frame's changes are taken.
void MarkParentOf(const CEGUI::Window* window)
{
    if (window != nullptr && IsWatched(window))
    {
        if (FindWatched(window) == theWatchedPlaces.end() && window->isClippedByParent())
            MarkArea(window->getParent()->getOuterRectClipper());
        return;
    }
    if (window == nullptr || window->getParent() == nullptr || ReachesOutside(*window))
    {
        RenaiMarkFrameChanged();
        return;
    }
    MarkArea(window->getParent()->getOuterRectClipper());
}

const CEGUI::Window* EventWindow(const CEGUI::EventArgs& args)
{
    if (const auto* window = dynamic_cast<const CEGUI::WindowEventArgs*>(&args))
        return window->window;
    if (const auto* element = dynamic_cast<const CEGUI::ElementEventArgs*>(&args))
        return dynamic_cast<const CEGUI::Window*>(element->element);
    return nullptr;
}

bool OnWindowChange(const CEGUI::EventArgs& args)
{
    MarkWindow(EventWindow(args));
    return false;
}

bool OnPlaceChange(const CEGUI::EventArgs& args)
{
    MarkParentOf(EventWindow(args));
    return false;
}

bool OnWholeChange(const CEGUI::EventArgs&)
{
    RenaiMarkFrameChanged();
    return false;
}

// Where a window taken out of its parent drew is not known any more, unless it was hidden and drew
// nothing: hiding it marked where it was.
bool OnChildRemoved(const CEGUI::EventArgs& args)
{
    const CEGUI::Window* child = EventWindow(args);
    if (child == nullptr || child->isVisible())
        RenaiMarkFrameChanged();
    return false;
}

bool OnWatchedDestruction(const CEGUI::EventArgs& args)
{
    // Not disconnected: the window's event is walking its subscribers, and the subscription goes
    // with the window.
    const auto found = FindWatched(EventWindow(args));
    if (found != theWatchedPlaces.end())
        theWatchedPlaces.erase(found);
    return false;
}

// Pixels around each area: a filtered or rounded edge reaches into the next one.
const int theMargin = 2;
// More rectangles cost a pass of the whole scene each.
const size_t theMostRects = 16;
// A pass of the scene costs about as much as this many pixels drawn (under Mesa's llvmpipe, 0.2 to
// 0.3 ms against some 20 ns a pixel): the rectangles are drawn while their pixels and their passes
// cost less than one pass over the whole window. A share of the window alone would send three
// doll pictures changing at once, each a rectangle of its own, to one pass drawing all of it.
const long long thePassPixels = 15000;
// A copy to the window costs the display a request and a wake-up, as much as thousands of pixels
// copied: under Xvfb the idle menu's falling petals cost it least with joins that add up to about
// this many pixels each, less than with each area or each rectangle drawn copied by itself.
const long long theCopyPixels = 6000;

long long Size(const RenaiFrameRect& r)
{
    return static_cast<long long>(r.w) * r.h;
}

RenaiFrameRect Join(const RenaiFrameRect& a, const RenaiFrameRect& b)
{
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.w, b.x + b.w);
    const int bottom = std::max(a.y + a.h, b.y + b.h);
    return {left, top, right - left, bottom - top};
}

bool Overlap(const RenaiFrameRect& a, const RenaiFrameRect& b)
{
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

// Joins the first pair the test accepts; false when there is none.
template <typename Accept>
bool JoinPair(std::vector<RenaiFrameRect>& rects, Accept accept)
{
    for (size_t i = 0; i < rects.size(); ++i)
    {
        for (size_t j = i + 1; j < rects.size(); ++j)
        {
            if (accept(rects[i], rects[j]))
            {
                rects[i] = Join(rects[i], rects[j]);
                rects.erase(rects.begin() + static_cast<long>(j));
                return true;
            }
        }
    }
    return false;
}

// The pixels joining the two adds to theirs.
long long Extra(const RenaiFrameRect& a, const RenaiFrameRect& b)
{
    return Size(Join(a, b)) - Size(a) - Size(b);
}

// Joins overlapping rectangles, then the nearest (the pair whose joined rectangle adds the
// fewest pixels) until at most that many are left or the nearest would add more than that many
// pixels.
void JoinNearest(std::vector<RenaiFrameRect>& rects, size_t most, long long mostExtra = -1)
{
    while (JoinPair(rects, Overlap))
    {}
    while (rects.size() > most)
    {
        long long best = -1;
        for (size_t i = 0; i < rects.size(); ++i)
        {
            for (size_t j = i + 1; j < rects.size(); ++j)
            {
                const long long extra = Extra(rects[i], rects[j]);
                if (best < 0 || extra < best)
                    best = extra;
            }
        }
        if (mostExtra >= 0 && best > mostExtra)
            return;
        JoinPair(rects, [best](const RenaiFrameRect& a, const RenaiFrameRect& b) {
            return Extra(a, b) == best;
        });
        while (JoinPair(rects, Overlap))
        {}
    }
}
}  // namespace

void RenaiPlanFrameCopies(const std::vector<RenaiFrameRect>& rects,
                          std::vector<RenaiFrameRect>* copies)
{
    *copies = rects;
    JoinNearest(*copies, 1, theCopyPixels);
}

void RenaiFrameAreaRects(const RenaiFrameDamage& damage, int width, int height,
                         std::vector<RenaiFrameRect>* rects)
{
    rects->clear();
    for (const RenaiFrameArea& area : damage.areas)
    {
        const int left = std::max(0, static_cast<int>(std::floor(area.left)) - theMargin);
        const int top = std::max(0, static_cast<int>(std::floor(area.top)) - theMargin);
        const int right = std::min(width, static_cast<int>(std::ceil(area.right)) + theMargin);
        const int bottom = std::min(height, static_cast<int>(std::ceil(area.bottom)) + theMargin);
        if (right > left && bottom > top)
            rects->push_back({left, top, right - left, bottom - top});
    }
}

bool RenaiPlanFrame(const RenaiFrameDamage& damage, int width, int height,
                    std::vector<RenaiFrameRect>* rects)
{
    rects->clear();
    if (damage.whole)
        return false;
    RenaiFrameAreaRects(damage, width, height, rects);
    JoinNearest(*rects, theMostRects);
    long long cost = 0;
    for (const RenaiFrameRect& rect : *rects)
        cost += Size(rect);
    if (!rects->empty())
        cost += static_cast<long long>(rects->size() - 1) * thePassPixels;
    return cost < static_cast<long long>(width) * height;
}

void RenaiFrameDamage::Add(const RenaiFrameArea& area)
{
    if (area.right > area.left && area.bottom > area.top)
        areas.push_back(area);
}

void RenaiMarkFrameChanged()
{
    std::lock_guard<std::mutex> hold(theDamageLock);
    theDamage.AddWhole();
}

void RenaiMarkFrameChanged(const RenaiFrameArea& area)
{
    std::lock_guard<std::mutex> hold(theDamageLock);
    if (!theDamage.whole)
        theDamage.Add(area);
}

RenaiFrameDamage RenaiTakeFrameDamage()
{
    for (WatchedPlace& watched : theWatchedPlaces)
        ComparePlace(&watched);
    std::lock_guard<std::mutex> hold(theDamageLock);
    RenaiFrameDamage taken = std::move(theDamage);
    theDamage = RenaiFrameDamage();
    return taken;
}

void RenaiWatchWindowPlace(CEGUI::Window* window)
{
    const auto found = FindWatched(window);
    if (found != theWatchedPlaces.end())
    {
        ++found->watchers;
        return;
    }
    WatchedPlace watched;
    watched.window = window;
    watched.watchers = 1;
    watched.covers = CoversOf(*window);
    PlacesUnder(*window, &watched.places);
    watched.destruction = window->subscribeEvent(CEGUI::Window::EventDestructionStarted,
                                                 CEGUI::Event::Subscriber(&OnWatchedDestruction));
    theWatchedPlaces.push_back(std::move(watched));
}

void RenaiUnwatchWindowPlace(const CEGUI::Window* window)
{
    const auto found = FindWatched(window);
    if (found == theWatchedPlaces.end() || --found->watchers > 0)
        return;
    // Its last change is marked before it is left to its parent's marks.
    ComparePlace(&*found);
    found->destruction->disconnect();
    theWatchedPlaces.erase(found);
}

void RenaiCountCustomDraw()
{
    ++theCustomDraws;
}

int RenaiTakeCustomDrawCount()
{
    const int count = theCustomDraws;
    theCustomDraws = 0;
    return count;
}

void RenaiNoteCustomDrawArea(const RenaiFrameArea& area)
{
    theNotedAreas.push_back(area);
}

void RenaiEndCustomDrawFrame()
{
    // A frame drawn by rectangles runs each draw once a rectangle.
    const auto before = [](const RenaiFrameArea& a, const RenaiFrameArea& b) {
        return std::tie(a.left, a.top, a.right, a.bottom) <
               std::tie(b.left, b.top, b.right, b.bottom);
    };
    std::sort(theNotedAreas.begin(), theNotedAreas.end(), before);
    theNotedAreas.erase(std::unique(theNotedAreas.begin(), theNotedAreas.end()),
                        theNotedAreas.end());
    if (!std::equal(theNotedAreas.begin(), theNotedAreas.end(), theLastNotedAreas.begin(),
                    theLastNotedAreas.end()))
    {
        for (const std::vector<RenaiFrameArea>* areas : {&theLastNotedAreas, &theNotedAreas})
        {
            for (const RenaiFrameArea& area : *areas)
                RenaiMarkFrameChanged(area);
        }
    }
    theLastNotedAreas.swap(theNotedAreas);
    theNotedAreas.clear();
}

void RenaiWatchToolkitChanges()
{
    using Handler = bool (*)(const CEGUI::EventArgs&);
    // A window's events are fired under the namespace of the class that fires them: geometry
    // events under Element's, the rest under Window's. An added or removed child is named by the
    // event, but a removed one is gone from its parent, and a destroyed one from everywhere.
    static const struct
    {
        const CEGUI::String& event;
        Handler handler;
    } events[] = {
        {CEGUI::Window::EventInvalidated, &OnWindowChange},
        {CEGUI::Window::EventShown, &OnWindowChange},
        {CEGUI::Window::EventHidden, &OnWindowChange},
        {CEGUI::Window::EventAlphaChanged, &OnWindowChange},
        {CEGUI::Element::EventZOrderChanged, &OnWindowChange},
        {CEGUI::Element::EventChildAdded, &OnWindowChange},
        {CEGUI::Element::EventMoved, &OnPlaceChange},
        {CEGUI::Element::EventSized, &OnPlaceChange},
        {CEGUI::Element::EventRotated, &OnWholeChange},
        {CEGUI::Element::EventChildRemoved, &OnChildRemoved},
        {CEGUI::Window::EventDestructionStarted, &OnWholeChange},
    };
    CEGUI::GlobalEventSet& global = CEGUI::GlobalEventSet::getSingleton();
    for (const auto& entry : events)
    {
        for (const CEGUI::String& space :
             {CEGUI::Element::EventNamespace, CEGUI::Window::EventNamespace})
            global.subscribeEvent(space + "/" + entry.event,
                                  CEGUI::Event::Subscriber(entry.handler));
    }
    RenaiMarkFrameChanged();
}
