// Helpers every screen needs: finding windows by path, relative metrics, buttons whose hover
// state the code sets, and text from players or files shown exactly as written.
#pragma once

#include <CEGUI/String.h>
#include <CEGUI/widgets/PushButton.h>
#include <CEGUI/widgets/RadioButton.h>

namespace CEGUI {
class Window;
}

// The window at path below root ("console/option"); when that path does not exist, the first
// name is searched among all descendants and the rest of the path resolved from there.
// Null when nothing matches.
CEGUI::Window* findWindow(CEGUI::Window* root, const CEGUI::String& path);

// Relative metrics: offset over the parent's pixel size plus scale (0 for a parent of size 0).
float getRelativeXPosition(const CEGUI::Window* window);
float getRelativeYPosition(const CEGUI::Window* window);
float getRelativeWidth(const CEGUI::Window* window);
float getRelativeHeight(const CEGUI::Window* window);
// The setters write pure scale values.
void setRelativePosition(CEGUI::Window* window, float x, float y);
void setRelativeSize(CEGUI::Window* window, float width, float height);
void setRelativeArea(CEGUI::Window* window, float x, float y, float width, float height);
void setRelativeXPosition(CEGUI::Window* window, float x);
void setRelativeYPosition(CEGUI::Window* window, float y);
void setRelativeWidth(CEGUI::Window* window, float width);
void setRelativeHeight(CEGUI::Window* window, float height);

// Moves the window behind its siblings. The toolkit's own move takes the activation from every
// ancestor too, which leaves the screen deaf to keys; an active root stays active here.
void moveToBackKeepingKeys(CEGUI::Window* window);

// Shows text verbatim: neither colour escapes nor the toolkit's markup apply; it still scales
// with the window.
void setUserText(CEGUI::Window* window, const CEGUI::String& text);

// Text from a file (a name or memo from a save) as UTF-8 up to its terminator; null gives "".
// Each malformed sequence (a stray or cut byte, an overlong form, a surrogate, a code point past
// U+10FFFF) becomes one U+FFFD. The toolkit's own conversion trusts its input and reads past
// the terminator after a cut sequence.
CEGUI::String stringFromUtf8(const char* text);

// A toolkit button whose hover look the code sets, as the keys light it or take the pointer's off.
template <class Button>
class RenaiHoverSetter : public Button
{
public:
    using Button::Button;
    void setHovering(bool hovering)
    {
        if (this->d_hovering != hovering)
        {
            this->d_hovering = hovering;
            this->invalidate();
        }
    }
};

class RenaiPushButton : public RenaiHoverSetter<CEGUI::PushButton>
{
public:
    static const CEGUI::String WidgetTypeName;
    using RenaiHoverSetter::RenaiHoverSetter;
};

class RenaiRadioButton : public RenaiHoverSetter<CEGUI::RadioButton>
{
public:
    static const CEGUI::String WidgetTypeName;
    using RenaiHoverSetter::RenaiHoverSetter;
};

class RenaiToggleButton : public RenaiHoverSetter<CEGUI::ToggleButton>
{
public:
    static const CEGUI::String WidgetTypeName;
    using RenaiHoverSetter::RenaiHoverSetter;
};
