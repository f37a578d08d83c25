/*
 * Draws a window's look imagery and then its text, laying the text out only when a result is
 * needed. A change of frame, horizontal formatting, text, font or layout just clears myFormatValid
 * and asks for a redraw. Later, render and the two extent getters go through UpdateFormatting,
 * which makes a formatter if there is none and formats the text into the current text area. News
 * of a changed text comes by a direct call from RenaiTextWindow, or through an event subscribed to
 * in onAttach for other window classes.
 */
#include "Toolkit/statictext.h"

#include "Toolkit/toolkit.h"

#include <CEGUI/CentredRenderedString.h>
#include <CEGUI/CoordConverter.h>
#include <CEGUI/JustifiedRenderedString.h>
#include <CEGUI/LeftAlignedRenderedString.h>
#include <CEGUI/RenderedStringWordWrapper.h>
#include <CEGUI/RightAlignedRenderedString.h>
#include <CEGUI/TplWindowRendererProperty.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowRendererManager.h>
#include <CEGUI/falagard/WidgetLookFeel.h>
#include <CEGUI/falagard/XMLEnumHelper.h>

const CEGUI::String RenaiStaticText::TypeName("Renai/StaticText");
const CEGUI::String RenaiTextWindow::WidgetTypeName("RenaiTextWindow");

namespace {

// Each formatting has a formatter class of its own, and a value without a case gets the
// left-aligned one. The formatter keeps a pointer to text, not a copy, so text must outlive it.
std::unique_ptr<CEGUI::FormattedRenderedString> MakeFormatter(
    CEGUI::HorizontalTextFormatting formatting, const CEGUI::RenderedString& text)
{
    using namespace CEGUI;
    switch (formatting)
    {
    case HTF_RIGHT_ALIGNED:
        return std::make_unique<RightAlignedRenderedString>(text);
    case HTF_CENTRE_ALIGNED:
        return std::make_unique<CentredRenderedString>(text);
    case HTF_JUSTIFIED:
        return std::make_unique<JustifiedRenderedString>(text);
    // The wrapping kinds break the text to the width given to format and leave the alignment of
    // the resulting lines to the inner class.
    case HTF_WORDWRAP_LEFT_ALIGNED:
        return std::make_unique<RenderedStringWordWrapper<LeftAlignedRenderedString>>(text);
    case HTF_WORDWRAP_RIGHT_ALIGNED:
        return std::make_unique<RenderedStringWordWrapper<RightAlignedRenderedString>>(text);
    case HTF_WORDWRAP_CENTRE_ALIGNED:
        return std::make_unique<RenderedStringWordWrapper<CentredRenderedString>>(text);
    case HTF_WORDWRAP_JUSTIFIED:
        return std::make_unique<RenderedStringWordWrapper<JustifiedRenderedString>>(text);
    case HTF_LEFT_ALIGNED:
    default:
        return std::make_unique<LeftAlignedRenderedString>(text);
    }
}

}  // namespace

RenaiStaticText::RenaiStaticText(const CEGUI::String& type) : CEGUI::WindowRenderer(type)
{
    // The same property names, kinds and defaults the toolkit's own static text has, so
    // layouts and code set either alike. Its read-only extents are no properties here: every
    // window keeps its own table of properties, and nothing reads them by name.
    CEGUI_DEFINE_WINDOW_RENDERER_PROPERTY(
        RenaiStaticText, bool, "FrameEnabled", "Whether the look's frame is drawn.",
        &RenaiStaticText::setFrameEnabled, &RenaiStaticText::isFrameEnabled, true);
    CEGUI_DEFINE_WINDOW_RENDERER_PROPERTY(
        RenaiStaticText, bool, "BackgroundEnabled", "Whether the look's background is drawn.",
        &RenaiStaticText::setBackgroundEnabled, &RenaiStaticText::isBackgroundEnabled, true);
    CEGUI_DEFINE_WINDOW_RENDERER_PROPERTY(
        RenaiStaticText, CEGUI::ColourRect, "TextColours", "Colours of the text's corners.",
        &RenaiStaticText::setTextColours, &RenaiStaticText::getTextColours,
        CEGUI::ColourRect(0xFFFFFFFF));
    CEGUI_DEFINE_WINDOW_RENDERER_PROPERTY(
        RenaiStaticText, CEGUI::HorizontalTextFormatting, "HorzFormatting",
        "Horizontal formatting of the text.", &RenaiStaticText::setHorizontalFormatting,
        &RenaiStaticText::getHorizontalFormatting, CEGUI::HTF_LEFT_ALIGNED);
    CEGUI_DEFINE_WINDOW_RENDERER_PROPERTY(
        RenaiStaticText, CEGUI::VerticalTextFormatting, "VertFormatting",
        "Vertical formatting of the text.", &RenaiStaticText::setVerticalFormatting,
        &RenaiStaticText::getVerticalFormatting, CEGUI::VTF_CENTRE_ALIGNED);
}

RenaiStaticText::~RenaiStaticText() = default;

void RenaiStaticText::setFrameEnabled(bool enabled)
{
    if (myFrameEnabled == enabled)
        return;
    myFrameEnabled = enabled;
    // The frame changes the text area.
    InvalidateFormatting();
}

void RenaiStaticText::setBackgroundEnabled(bool enabled)
{
    if (myBackgroundEnabled == enabled)
        return;
    myBackgroundEnabled = enabled;
    // The background plays no part in choosing the text area, so the formatting stays valid and a
    // redraw is enough.
    d_window->invalidate();
}

void RenaiStaticText::setTextColours(const CEGUI::ColourRect& colours)
{
    myTextColours = colours;
    // Colours are applied while drawing, so the text need not be formatted again.
    d_window->invalidate();
}

void RenaiStaticText::setHorizontalFormatting(CEGUI::HorizontalTextFormatting formatting)
{
    if (formatting == myHorzFormatting)
        return;
    myHorzFormatting = formatting;
    // The formatting is fixed by the formatter's class, so clearing the flag alone would keep the
    // old alignment. Dropping the object makes UpdateFormatting build one of the right class.
    myFormatted.reset();
    InvalidateFormatting();
}

void RenaiStaticText::setVerticalFormatting(CEGUI::VerticalTextFormatting formatting)
{
    myVertFormatting = formatting;
    // This only moves the point where render starts the text; the formatted lines themselves do
    // not change.
    d_window->invalidate();
}

float RenaiStaticText::getHorizontalTextExtent() const
{
    // Brings stale formatting up to date and guarantees that myFormatted is not null for the next
    // line. It can run in a const method because the formatter and its flag are mutable.
    UpdateFormatting();
    return myFormatted->getHorizontalExtent(d_window);
}

float RenaiStaticText::getVerticalTextExtent() const
{
    UpdateFormatting();
    return myFormatted->getVerticalExtent(d_window);
}

// Layers are drawn back to front: frame, background, state imagery, then text, so the order of
// these calls decides what covers what.
void RenaiStaticText::render()
{
    const CEGUI::WidgetLookFeel& look = getLookNFeel();
    const bool enabled = !d_window->isEffectiveDisabled();
    if (myFrameEnabled)
        look.getStateImagery(enabled ? "EnabledFrame" : "DisabledFrame").render(*d_window);
    if (myBackgroundEnabled)
    {
        // The background's name depends on both the frame setting and the enabled state, which
        // gives four possible names in the look.
        const char* const name =
            myFrameEnabled
                ? (enabled ? "WithFrameEnabledBackground" : "WithFrameDisabledBackground")
                : (enabled ? "NoFrameEnabledBackground" : "NoFrameDisabledBackground");
        look.getStateImagery(name).render(*d_window);
    }
    look.getStateImagery(enabled ? "Enabled" : "Disabled").render(*d_window);

    UpdateFormatting();
    const CEGUI::Rectf clipper(TextArea());
    // The clipper keeps the full text area while this copy is moved for the vertical formatting,
    // so text taller than the area is cut at its edges.
    CEGUI::Rectf area(clipper);
    const float height = myFormatted->getVerticalExtent(d_window);
    switch (myVertFormatting)
    {
    case CEGUI::VTF_CENTRE_ALIGNED:
        // With an area 100 pixels high and text 40 high, the text starts 30 below the top. The
        // offset is aligned to whole pixels, and it is negative when the text is taller than the
        // area.
        area.d_min.d_y += CEGUI::CoordConverter::alignToPixels((area.getHeight() - height) * 0.5f);
        break;
    case CEGUI::VTF_BOTTOM_ALIGNED:
        // For the same 100 and 40, the text starts 60 below the top, so its last line ends at the
        // area's bottom.
        area.d_min.d_y = area.d_max.d_y - height;
        break;
    default:
        break;
    }
    // A copy is faded by the window's effective alpha; fading myTextColours itself would add up
    // from one frame to the next.
    CEGUI::ColourRect colours(myTextColours);
    colours.modulateAlpha(d_window->getEffectiveAlpha());
    myFormatted->draw(d_window, d_window->getGeometryBuffer(), area.getPosition(), &colours,
                      &clipper);
}

bool RenaiStaticText::handleFontRenderSizeChange(const CEGUI::Font* const font)
{
    const bool handled = CEGUI::WindowRenderer::handleFontRenderSizeChange(font);
    // Another font's change cannot affect this text, so only the base class's answer is passed on.
    if (d_window->getFont() != font)
        return handled;
    InvalidateFormatting();
    return true;
}

void RenaiStaticText::performChildWindowLayout()
{
    // The text area is worked out from the window's pixel rectangle, so text wrapped or aligned to
    // the old size is stale after a layout.
    InvalidateFormatting();
}

void RenaiStaticText::TextChanged()
{
    InvalidateFormatting();
}

void RenaiStaticText::onAttach()
{
    CEGUI::WindowRenderer::onAttach();
    // A RenaiTextWindow calls TextChanged itself, so subscribing here as well would report each
    // change twice.
    if (dynamic_cast<RenaiTextWindow*>(d_window) == nullptr)
    {
        myConnections.push_back(d_window->subscribeEvent(
            CEGUI::Window::EventTextChanged,
            CEGUI::Event::Subscriber(&RenaiStaticText::HandleTextChange, this)));
    }
    // Formatting left from an earlier window must not be taken as valid for this one.
    InvalidateFormatting();
}

void RenaiStaticText::onDetach()
{
    // The subscriber is bound to this object, so it has to be cut off before the renderer leaves
    // the window; otherwise the window's event could still call it. The list is then emptied for a
    // later onAttach.
    for (CEGUI::Event::Connection& connection : myConnections)
        connection->disconnect();
    myConnections.clear();
    CEGUI::WindowRenderer::onDetach();
}

CEGUI::Rectf RenaiStaticText::TextArea() const
{
    const CEGUI::WidgetLookFeel& look = getLookNFeel();
    const CEGUI::String framed = "WithFrameTextRenderArea";
    const CEGUI::String name = myFrameEnabled ? framed : "NoFrameTextRenderArea";
    // A look without NoFrameTextRenderArea still works with the frame off, because the framed area
    // takes its place.
    const CEGUI::NamedArea& area = look.getNamedArea(look.isNamedAreaDefined(name) ? name : framed);
    return area.getArea().getPixelRect(*d_window);
}

void RenaiStaticText::UpdateFormatting() const
{
    // Both conditions count: the flag covers changed text, size or font, and the pointer covers a
    // formatter not made yet or dropped by setHorizontalFormatting.
    if (myFormatValid && myFormatted)
        return;
    // Touching the window's rendered string parses it again after a change of text.
    const CEGUI::RenderedString& text = d_window->getRenderedString();
    if (!myFormatted)
        myFormatted = MakeFormatter(myHorzFormatting, text);
    // Wrapping and alignment depend on the area's size, so it is fetched afresh for each new
    // formatting.
    myFormatted->format(d_window, TextArea().getSize());
    myFormatValid = true;
}

void RenaiStaticText::InvalidateFormatting()
{
    myFormatValid = false;
    d_window->invalidate();
}

bool RenaiStaticText::HandleTextChange(const CEGUI::EventArgs&)
{
    TextChanged();
    return true;
}

RenaiTextWindow::RenaiTextWindow(const CEGUI::String& type, const CEGUI::String& name)
    : CEGUI::DefaultWindow(type, name)
{}

void RenaiTextWindow::onTextChanged(CEGUI::WindowEventArgs& e)
{
    // The formatting is marked stale before the base class fires the text event, so a subscriber
    // asking for the text's extent gets that of the new text. The cast gives null for a window
    // with no renderer or another kind, which is then skipped.
    if (auto* renderer = dynamic_cast<RenaiStaticText*>(getWindowRenderer()))
        renderer->TextChanged();
    CEGUI::DefaultWindow::onTextChanged(e);
}

void RenaiRegisterStaticText()
{
    CEGUI::WindowRendererManager& renderers = CEGUI::WindowRendererManager::getSingleton();
    // The check keeps a repeated call from adding the same renderer type twice.
    if (!renderers.isFactoryPresent(RenaiStaticText::TypeName))
        CEGUI::WindowRendererManager::addWindowRendererType<RenaiStaticText>();
    RenaiRegisterWindowType<RenaiTextWindow>();
}
