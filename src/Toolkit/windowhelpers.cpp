/*
 * Finds windows by path, converts window geometry between the toolkit's scale-plus-offset form and
 * plain fractions of the parent, and puts outside text on screen unaltered. The getters fold a
 * pixel offset into the fraction through one shared helper, while the setters write an offset of
 * zero. For text from a save, stringFromUtf8 turns raw bytes into a toolkit string and setUserText
 * then displays a string without interpreting it; neither calls the other.
 */
#include "Toolkit/windowhelpers.h"

#include <CEGUI/Window.h>

#include "Toolkit/textparser.h"

const CEGUI::String RenaiPushButton::WidgetTypeName("RenaiPushButton");
const CEGUI::String RenaiRadioButton::WidgetTypeName("RenaiRadioButton");
const CEGUI::String RenaiToggleButton::WidgetTypeName("RenaiToggleButton");

CEGUI::Window* findWindow(CEGUI::Window* root, const CEGUI::String& path)
{
    if (!root || path.empty())
    {
        return nullptr;
    }
    // The exact path wins over the search. getChild throws on a name it cannot find, so isChild is
    // asked first.
    if (root->isChild(path))
    {
        return root->getChild(path);
    }
    // For "a/b/c" the search below root is for "a" and then "b/c" is resolved from it; without a
    // slash the whole path is the name searched. Only the one match the search returns is tried,
    // so a second "a" that does hold "b/c" is not found.
    const CEGUI::String::size_type slash = path.find('/');
    CEGUI::Window* first = root->getChildRecursive(path.substr(0, slash));
    if (!first || slash == CEGUI::String::npos)
    {
        return first;
    }
    const CEGUI::String rest = path.substr(slash + 1);
    return first->isChild(rest) ? first->getChild(rest) : nullptr;
}

namespace {

// An offset of 20 with scale 0.25 in a parent 200 wide gives 0.1 + 0.25 = 0.35. The zero test
// keeps the division from yielding infinity or NaN.
float Relative(const CEGUI::UDim& dim, float parent)
{
    return parent == 0.0f ? 0.0f : dim.d_offset / parent + dim.d_scale;
}

}  // namespace

float getRelativeXPosition(const CEGUI::Window* window)
{
    return Relative(window->getXPosition(), window->getParentPixelSize().d_width);
}

float getRelativeYPosition(const CEGUI::Window* window)
{
    return Relative(window->getYPosition(), window->getParentPixelSize().d_height);
}

float getRelativeWidth(const CEGUI::Window* window)
{
    return Relative(window->getWidth(), window->getParentPixelSize().d_width);
}

float getRelativeHeight(const CEGUI::Window* window)
{
    return Relative(window->getHeight(), window->getParentPixelSize().d_height);
}

void setRelativePosition(CEGUI::Window* window, float x, float y)
{
    // Replaces both parts of each coordinate, so a pixel offset set by a layout is lost.
    window->setPosition(CEGUI::UVector2(CEGUI::UDim(x, 0), CEGUI::UDim(y, 0)));
}

void setRelativeSize(CEGUI::Window* window, float width, float height)
{
    window->setSize(CEGUI::USize(CEGUI::UDim(width, 0), CEGUI::UDim(height, 0)));
}

void setRelativeArea(CEGUI::Window* window, float x, float y, float width, float height)
{
    window->setArea(CEGUI::UDim(x, 0), CEGUI::UDim(y, 0), CEGUI::UDim(width, 0),
                    CEGUI::UDim(height, 0));
}

void setRelativeXPosition(CEGUI::Window* window, float x)
{
    window->setXPosition(CEGUI::UDim(x, 0));
}

void setRelativeYPosition(CEGUI::Window* window, float y)
{
    window->setYPosition(CEGUI::UDim(y, 0));
}

void setRelativeWidth(CEGUI::Window* window, float width)
{
    window->setWidth(CEGUI::UDim(width, 0));
}

void setRelativeHeight(CEGUI::Window* window, float height)
{
    window->setHeight(CEGUI::UDim(height, 0));
}

void moveToBackKeepingKeys(CEGUI::Window* window)
{
    CEGUI::Window* root = window;
    while (root->getParent() != nullptr)
        root = root->getParent();
    // Read before the move, which clears it. A root that was not active is left that way.
    const bool active = root->isActive();
    window->moveToBack();
    if (active)
        root->activate();
}

void setUserText(CEGUI::Window* window, const CEGUI::String& text)
{
    // The window keeps a pointer to the parser, so it must outlive this call; one instance serves
    // every window. It stays set on the window, so later plain setText calls there are verbatim
    // too.
    static RenaiTextParser theVerbatimParser(false);
    window->setCustomRenderedStringParser(&theVerbatimParser);
    window->setTextParsingEnabled(true);  // with parsing off the toolkit would skip our parser
    window->setText(text);
}

namespace {

// The well-formed UTF-8 sequences by lead byte: continuation bytes to follow and the range of
// the first of them, which rules out overlong forms, surrogates and code points past U+10FFFF.
struct Utf8Lead
{
    unsigned char first, last;
    int more;
    unsigned char low, high;
};
// Leads 80 to C1 and F5 to FF match no row. ED stops at 9F because ED A0 80 would be U+D800, the
// first surrogate.
constexpr Utf8Lead theUtf8Leads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

}  // namespace

CEGUI::String stringFromUtf8(const char* text)
{
    CEGUI::String out;
    if (!text)
        return out;
    const auto* at = reinterpret_cast<const unsigned char*>(text);
    while (*at != 0)
    {
        // The lead is consumed before it is judged, so each pass advances even on a stray byte.
        const unsigned char lead = *at++;
        if (lead < 0x80)
        {
            out += static_cast<CEGUI::utf32>(lead);
            continue;
        }
        const Utf8Lead* form = nullptr;
        for (const Utf8Lead& candidate : theUtf8Leads)
            if (lead >= candidate.first && lead <= candidate.last)
                form = &candidate;
        bool whole = form != nullptr;
        // The mask keeps the lead's payload bits: 1F, 0F or 07 for one, two or three bytes to
        // follow. E2 82 AC starts as 2, becomes 82 and ends as 20AC.
        CEGUI::utf32 code = whole ? lead & (0x3F >> form->more) : 0;
        unsigned char low = whole ? form->low : 0, high = whole ? form->high : 0;
        for (int i = 0; whole && i < form->more; ++i)
        {
            // The terminator is below every continuation byte, so it ends a cut sequence.
            whole = *at >= low && *at <= high;
            // Only a fitting byte is consumed; one that does not fit is read again as the next
            // lead, so C3 41 gives U+FFFD and then "A".
            if (whole)
                code = (code << 6) | (*at++ & 0x3F);
            // The narrowed range holds for the first continuation byte only.
            low = 0x80;
            high = 0xBF;
        }
        // One replacement for the lead and the continuation bytes that fitted it.
        out += whole ? code : CEGUI::utf32(0xFFFD);
    }
    return out;
}
