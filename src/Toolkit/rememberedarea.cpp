/*
 * Keeps a snapshot of windows' areas and pixel sizes, taken for a whole window tree at once, and
 * answers later questions from it whatever has moved since. Entries are keyed by the window's
 * address and dropped when it is destroyed. Positions and relative sizes combine the remembered
 * area with the parent's current pixel size, so they still change when the parent is resized. The
 * map has no lock, so calls must not overlap across threads.
 */
#include "Toolkit/rememberedarea.h"

#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

#include <cmath>
#include <unordered_map>

namespace {

struct Remembered
{
    CEGUI::URect area;
    CEGUI::Sizef pixelSize;
};

std::unordered_map<const CEGUI::Window*, Remembered>& theAreas()
{
    static std::unordered_map<const CEGUI::Window*, Remembered> areas;
    return areas;
}

// One subscription to the window manager drops the entries of destroyed windows, rather than one
// event and subscription on each of hundreds of windows. A toolkit started again has a new
// window manager, and the old one's going ended the subscription.
void WatchDestroyedWindows()
{
    static CEGUI::Event::Connection connection;
    if (connection.isValid() && connection->connected())
        return;
    connection = CEGUI::WindowManager::getSingleton().subscribeEvent(
        CEGUI::WindowManager::EventWindowDestroyed, [](const CEGUI::EventArgs& args) {
            // A later window may be given the same address and would otherwise inherit this entry.
            theAreas().erase(static_cast<const CEGUI::WindowEventArgs&>(args).window);
            return false;
        });
}

const Remembered* Find(const CEGUI::Window* window)
{
    const auto it = theAreas().find(window);
    return it == theAreas().end() ? nullptr : &it->second;
}

// Not remembered: the current area stands in, so callers get sensible values.
CEGUI::URect AreaOf(const CEGUI::Window* window)
{
    const Remembered* entry = Find(window);
    return entry ? entry->area : window->getArea();
}

// Scale 0.25 and offset 20 in a parent 200 wide give 20 / 200 + 0.25 = 0.35. A parent of no size
// gives 0 rather than a division by zero.
float Relative(const CEGUI::UDim& dim, float parent)
{
    return parent == 0.0f ? 0.0f : dim.d_offset / parent + dim.d_scale;
}

// Only the scaled part is rounded to a whole pixel; the offset is added as it is. Scale 0.5 and
// offset 3 in a parent 101 wide give floor(50.5 + 0.5) + 3 = 54.
float Absolute(const CEGUI::UDim& dim, float parent)
{
    return std::floor(parent * dim.d_scale + 0.5f) + dim.d_offset;
}

// Edges at scale 0.25, offset 10 and scale 0.75, offset 30 in a parent 200 wide give 0.5 + 20 /
// 200 = 0.6.
float RelativeSpan(const CEGUI::UDim& min, const CEGUI::UDim& max, float parent)
{
    return parent == 0.0f ? 0.0f
                          : (max.d_scale - min.d_scale) + (max.d_offset - min.d_offset) / parent;
}

}  // namespace

// Calling it again overwrites the earlier entries with the present state. A child added afterwards
// has no entry until the next call.
void rememberArea(CEGUI::Window* window)
{
    if (!window)
    {
        return;
    }
    WatchDestroyedWindows();
    Remembered& entry = theAreas()[window];
    entry.area = window->getArea();
    entry.pixelSize = window->getPixelSize();
    for (size_t i = 0; i < window->getChildCount(); ++i)
    {
        rememberArea(window->getChildAtIdx(i));
    }
}

bool isAreaRemembered(const CEGUI::Window* window)
{
    return Find(window) != nullptr;
}

float getRememberedRelativeXPosition(const CEGUI::Window* window)
{
    return Relative(AreaOf(window).d_min.d_x, window->getParentPixelSize().d_width);
}

float getRememberedRelativeYPosition(const CEGUI::Window* window)
{
    return Relative(AreaOf(window).d_min.d_y, window->getParentPixelSize().d_height);
}

float getRememberedAbsoluteXPosition(const CEGUI::Window* window)
{
    return Absolute(AreaOf(window).d_min.d_x, window->getParentPixelSize().d_width);
}

float getRememberedAbsoluteYPosition(const CEGUI::Window* window)
{
    return Absolute(AreaOf(window).d_min.d_y, window->getParentPixelSize().d_height);
}

float getRememberedRelativeWidth(const CEGUI::Window* window)
{
    const CEGUI::URect area = AreaOf(window);
    return RelativeSpan(area.d_min.d_x, area.d_max.d_x, window->getParentPixelSize().d_width);
}

float getRememberedRelativeHeight(const CEGUI::Window* window)
{
    const CEGUI::URect area = AreaOf(window);
    return RelativeSpan(area.d_min.d_y, area.d_max.d_y, window->getParentPixelSize().d_height);
}

CEGUI::Vector2f getRememberedRelativePosition(const CEGUI::Window* window)
{
    return CEGUI::Vector2f(getRememberedRelativeXPosition(window),
                           getRememberedRelativeYPosition(window));
}

CEGUI::Vector2f getRememberedAbsolutePosition(const CEGUI::Window* window)
{
    return CEGUI::Vector2f(getRememberedAbsoluteXPosition(window),
                           getRememberedAbsoluteYPosition(window));
}

CEGUI::Sizef getRememberedRelativeSize(const CEGUI::Window* window)
{
    return CEGUI::Sizef(getRememberedRelativeWidth(window), getRememberedRelativeHeight(window));
}

// The size in pixels as it was stored, independent of the parent's present size, unlike the
// relative size above.
CEGUI::Sizef getRememberedPixelSize(const CEGUI::Window* window)
{
    const Remembered* entry = Find(window);
    return entry ? entry->pixelSize : window->getPixelSize();
}

CEGUI::URect getRememberedArea(const CEGUI::Window* window)
{
    return AreaOf(window);
}

// How far the window has grown on each axis since it was remembered: from 200 x 100 to 300 x 100
// gives 1.5 and 1. Unlike the getters above it accepts null, which, like a window without an entry
// or an axis remembered as zero, gives 1.
CEGUI::Vector2f TextScale(const CEGUI::Window* window)
{
    const Remembered* entry = window ? Find(window) : nullptr;
    if (!entry)
    {
        return CEGUI::Vector2f(1.0f, 1.0f);
    }
    const CEGUI::Sizef now = window->getPixelSize();
    const float x = entry->pixelSize.d_width > 0.0f ? now.d_width / entry->pixelSize.d_width : 1.0f;
    const float y =
        entry->pixelSize.d_height > 0.0f ? now.d_height / entry->pixelSize.d_height : 1.0f;
    return CEGUI::Vector2f(x, y);
}
