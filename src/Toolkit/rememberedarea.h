// Remembered window areas: a window remembers its layout area and pixel size once its layout is
// loaded; its text then scales with the window's size against the remembered one, and movers
// return it to the remembered area. Kept in a side table keyed by window; an entry goes when its
// window is destroyed.
#pragma once

#include <CEGUI/Size.h>
#include <CEGUI/UDim.h>
#include <CEGUI/Rect.h>
#include <CEGUI/Vector.h>

namespace CEGUI {
class Window;
}

// Remembers the area and pixel size of window and of all its descendants (child-list order).
void rememberArea(CEGUI::Window* window);
bool isAreaRemembered(const CEGUI::Window* window);

// Each evaluated on the remembered area against the current parent's pixel size. The relative
// values are 0 when the parent's size along that axis is 0.
float getRememberedRelativeXPosition(const CEGUI::Window* window);
float getRememberedRelativeYPosition(const CEGUI::Window* window);
float getRememberedAbsoluteXPosition(const CEGUI::Window* window);
float getRememberedAbsoluteYPosition(const CEGUI::Window* window);
float getRememberedRelativeWidth(const CEGUI::Window* window);
float getRememberedRelativeHeight(const CEGUI::Window* window);
CEGUI::Vector2f getRememberedRelativePosition(const CEGUI::Window* window);
CEGUI::Vector2f getRememberedAbsolutePosition(const CEGUI::Window* window);
CEGUI::Sizef getRememberedRelativeSize(const CEGUI::Window* window);
CEGUI::Sizef getRememberedPixelSize(const CEGUI::Window* window);
CEGUI::URect getRememberedArea(const CEGUI::Window* window);

// Text scale of a window: its pixel size over its remembered pixel size per axis; 1 when the
// area is not remembered (or the remembered size along that axis is 0), and for no window.
CEGUI::Vector2f TextScale(const CEGUI::Window* window);
