#include "Toolkit/windowhelpers.h"

#include <CEGUI/Window.h>

#include "Toolkit/textparser.h"

const CEGUI::String RenaiPushButton::WidgetTypeName("RenaiPushButton");
const CEGUI::String RenaiRadioButton::WidgetTypeName("RenaiRadioButton");

CEGUI::Window* findWindow(CEGUI::Window* root, const CEGUI::String& path)
{
    if (!root || path.empty())
    {
        return nullptr;
    }
    if (root->isChild(path))
    {
        return root->getChild(path);
    }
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
    const bool active = root->isActive();
    window->moveToBack();
    if (active)
        root->activate();
}

void setUserText(CEGUI::Window* window, const CEGUI::String& text)
{
    static RenaiTextParser theVerbatimParser(false);
    window->setCustomRenderedStringParser(&theVerbatimParser);
    window->setTextParsingEnabled(true);  // with parsing off the toolkit would skip our parser
    window->setText(text);
}

RenaiPushButton::RenaiPushButton(const CEGUI::String& type, const CEGUI::String& name)
    : CEGUI::PushButton(type, name)
{}

void RenaiPushButton::setHovering(bool hovering)
{
    if (d_hovering != hovering)
    {
        d_hovering = hovering;
        invalidate();
    }
}

RenaiRadioButton::RenaiRadioButton(const CEGUI::String& type, const CEGUI::String& name)
    : CEGUI::RadioButton(type, name)
{}

void RenaiRadioButton::setHovering(bool hovering)
{
    if (d_hovering != hovering)
    {
        d_hovering = hovering;
        invalidate();
    }
}
