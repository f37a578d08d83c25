// Relative metrics: positions and sizes as fractions of the parent's pixel size, whatever mix of
// scale and offset the window's area holds. Setting one writes a pure scale.
#pragma once

#include <CEGUI/Window.h>

namespace RenaiMetrics {

inline CEGUI::Sizef ParentSize(const CEGUI::Window* w)
{
    const CEGUI::Window* parent = w->getParent();
    return parent ? parent->getPixelSize() : w->getParentPixelSize();
}

inline float Fraction(const CEGUI::UDim& d, float parent)
{
    return parent != 0.0f ? d.d_scale + d.d_offset / parent : 0.0f;
}

inline float X(const CEGUI::Window* w) { return Fraction(w->getXPosition(), ParentSize(w).d_width); }
inline float Y(const CEGUI::Window* w) { return Fraction(w->getYPosition(), ParentSize(w).d_height); }
inline float Width(const CEGUI::Window* w) { return Fraction(w->getWidth(), ParentSize(w).d_width); }
inline float Height(const CEGUI::Window* w) { return Fraction(w->getHeight(), ParentSize(w).d_height); }

inline void SetX(CEGUI::Window* w, float v) { w->setXPosition(CEGUI::UDim(v, 0.0f)); }
inline void SetY(CEGUI::Window* w, float v) { w->setYPosition(CEGUI::UDim(v, 0.0f)); }
inline void SetWidth(CEGUI::Window* w, float v) { w->setWidth(CEGUI::UDim(v, 0.0f)); }
inline void SetHeight(CEGUI::Window* w, float v) { w->setHeight(CEGUI::UDim(v, 0.0f)); }

}
