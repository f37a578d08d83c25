/*
 * Builds and drives the pieces of the text box: its layout, the options, the border, the idle
 * image and the line being typed. Fitting, stacking and typing all rest on one measurement, the
 * number of lines a string wraps to at a window's current pixel width, so a window needs its font,
 * parser and width before it is asked. PanelBorder::Fix records what Follow later uses, and
 * TypedLine::Start must run before the Advance calls of a line.
 */
#include "Main/textboxparts.h"

#include "Main/logger.h"
#include "Main/skinmanager.h"
#include "Toolkit/textparser.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace textbox {

namespace {

CEGUI::GUIContext& Context()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

// The flag belongs to a single window, so the whole tree is walked; mouse input a nested part
// leaves unhandled then climbs to its parents.
void EnableMousePropagation(CEGUI::Window* window)
{
    window->setMouseInputPropagationEnabled(true);
    for (size_t i = 0; i < window->getChildCount(); ++i)
        EnableMousePropagation(window->getChildAtIdx(i));
}

}  // namespace

CEGUI::Window* loadLayout()
{
    const std::string file =
        "./datafiles/" + RenaiSkinManager::GetSingleton()->mySkinName + "/layouts/textBox.layout";
    CEGUI::Window* window = nullptr;
    try
    {
        window = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(file, "");
    }
    catch (const CEGUI::Exception& e)
    {
        RenaiLogger::GetSingleton()->Quit("Could not load %s: %s", file.c_str(),
                                          e.getMessage().c_str());
    }
    RENAI_ASSERT(window);
    // Covers only the windows the layout brings; createOption sets the flag on those it adds.
    EnableMousePropagation(window);
    return window;
}

CEGUI::Window* createSkinWindow(const CEGUI::String& type)
{
    return CEGUI::WindowManager::getSingleton().createWindow(
        RenaiSkinManager::GetSingleton()->mySkinName + "/" + type.c_str());
}

// One colour for all four corners: 0xFF007700 gives "tl:FF007700 tr:FF007700 bl:FF007700
// br:FF007700".
CEGUI::String colourText(uint32_t argb)
{
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", argb);
    return CEGUI::String("tl:") + hex + " tr:" + hex + " bl:" + hex + " br:" + hex;
}

void setTextColour(CEGUI::Window* window, uint32_t argb)
{
    window->setProperty("TextColours", colourText(argb));
}

void setImage(CEGUI::Window* window, const CEGUI::String& image)
{
    window->setProperty("Image", image);
}

// The option needs a child named "icon", as createOption gives it; getChild throws without one.
void setOptionLook(CEGUI::Window* option, bool hovered)
{
    setTextColour(option, hovered ? kHoverColour : kNormalColour);
    setImage(option->getChild("icon"), hovered ? "chargen/InfoHover" : "chargen/InfoNormal");
}

CEGUI::String coloured(const CEGUI::String& prefix, const CEGUI::String& text)
{
    // Without a prefix the text gets no colour codes at all.
    if (prefix.empty())
        return text;
    CEGUI::String result = "\\C007700" + prefix;
    if (!text.empty())
        result += "\\c" + text;
    return result;
}

// Lays the text out with the window's own parser and word wrap, without drawing it, and counts the
// lines. No text or no font counts as 0 lines.
int formattedLineCount(const CEGUI::Window* window, const CEGUI::String& text,
                       const CEGUI::Font* font)
{
    if (text.empty() || font == nullptr)
        return 0;
    CEGUI::RenderedString rendered = window->getRenderedStringParser().parse(text, font, nullptr);
    CEGUI::RenderedStringWordWrapper<CEGUI::LeftAlignedRenderedString> wrapper(rendered);
    wrapper.format(window, window->getPixelSize());
    return static_cast<int>(wrapper.getFormattedLineCount());
}

CEGUI::String fitLines(const CEGUI::Window* window, const CEGUI::String& prefix,
                       const CEGUI::String& line, int maxLines)
{
    const CEGUI::Font* font = window->getFont();
    if (formattedLineCount(window, prefix + line, font) <= maxLines)
        return line;
    const CEGUI::String ellipsis = "...";
    size_t fits = 0, tooLong = line.length();
    // Binary search for the longest start that fits with the ellipsis: tooLong never fits, fits is
    // the longest found so far. With 10 characters of which 6 fit, the middles 5, 7 and 6 leave
    // fits at 6. The prefix takes up room in the measurement but is not part of the result.
    while (tooLong - fits > 1)
    {
        const size_t middle = fits + (tooLong - fits) / 2;
        if (formattedLineCount(window, prefix + line.substr(0, middle) + ellipsis, font) <=
            maxLines)
            fits = middle;
        else
            tooLong = middle;
    }
    return line.substr(0, fits) + ellipsis;
}

void setOneLineText(CEGUI::Window* window, const CEGUI::String& text)
{
    // The verbatim parser first: the text is measured as it will be drawn.
    setUserText(window, text);
    window->setText(fitLines(window, "", text, 1));
}

float lineSpacing(const CEGUI::Window* window)
{
    const CEGUI::Font* font = window->getFont();
    return font != nullptr ? font->getLineSpacing() : 0.0f;
}

// The relative part counts against the parent's width: 0.5 plus 10 pixels in a parent 400 wide
// gives 210.
float localPixelX(const CEGUI::Window* window)
{
    return CEGUI::CoordConverter::asAbsolute(window->getXPosition(),
                                             window->getParentPixelSize().d_width);
}

float localPixelY(const CEGUI::Window* window)
{
    return CEGUI::CoordConverter::asAbsolute(window->getYPosition(),
                                             window->getParentPixelSize().d_height);
}

// Fired straight at the window, so its subscribers run wherever the cursor is; the position passed
// on is still the cursor's real one.
void fireMouse(CEGUI::Window* window, const CEGUI::String& event, int button)
{
    CEGUI::MouseEventArgs args(window);
    args.position = Context().getMouseCursor().getPosition();
    args.button = static_cast<CEGUI::MouseButton>(button);
    args.clickCount = 1;
    window->fireEvent(event, args, CEGUI::Window::EventNamespace);
}

// The cast is unchecked: use it only for events whose arguments derive from WindowEventArgs, as
// mouse events do.
CEGUI::Window* eventWindow(const CEGUI::EventArgs& args)
{
    return static_cast<const CEGUI::WindowEventArgs&>(args).window;
}

CEGUI::Window* createOption(CEGUI::Window* container)
{
    CEGUI::Window* option = createSkinWindow("StaticText");
    option->hide();
    setRelativeWidth(option, 1.0f);
    option->setFont(container->getFont());
    setTextColour(option, kNormalColour);
    option->setProperty("VertFormatting", "TopAligned");
    option->setProperty("HorzFormatting", "WordWrapLeftAligned");
    option->setMouseInputPropagationEnabled(true);

    CEGUI::Window* icon = createSkinWindow("StaticImage");
    icon->setName("icon");
    icon->setProperty("BackgroundEnabled", "false");
    icon->setProperty("FrameEnabled", "false");
    icon->setClippedByParent(false);
    setImage(icon, "chargen/InfoNormal");
    const float size = lineSpacing(container);
    icon->setSize(CEGUI::USize(CEGUI::UDim(0, size), CEGUI::UDim(0, size)));
    // The icon hangs one line height to the left of the option, outside its area, which is why
    // clipping by the parent is off.
    icon->setPosition(CEGUI::UVector2(CEGUI::UDim(0, -size), CEGUI::UDim(0, 0)));
    icon->setMouseInputPropagationEnabled(true);

    option->addChild(icon);
    container->addChild(option);
    return option;
}

// Options go in by rising index, since each starts where the previous one ends. One that would
// exceed maxLines returns false and leaves both its placement and optionLines untouched.
bool placeOption(CEGUI::Window* const* options, int index, const CEGUI::Window* console,
                 int& optionLines, int maxLines, float lineHeight, float spacing)
{
    CEGUI::Window* option = options[index];
    const int lines = formattedLineCount(option, option->getText(), option->getFont());
    const int total = lines + optionLines;
    if (total > maxLines)
        return false;
    optionLines = total;
    const CEGUI::UDim height(static_cast<float>(lines) * lineHeight, spacing);
    option->setHeight(height);
    if (index > 0)
    {
        const CEGUI::Window* previous = options[index - 1];
        option->setYPosition(previous->getYPosition() + previous->getHeight());
    }
    else
    {
        // The first option starts below the console's text: 2 lines of 20 pixels in a console 160
        // high give 0.25. Without text or height it starts at the top, with no spacing.
        const float consolePixels = console->getPixelSize().d_height;
        const float top = consolePixels > 0.0f
                              ? static_cast<float>(formattedLineCount(console, console->getText(),
                                                                      console->getFont())) *
                                    lineSpacing(console) / consolePixels
                              : 0.0f;
        option->setYPosition(CEGUI::UDim(top, top != 0.0f ? spacing : 0.0f));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

void PanelBorder::Fix(CEGUI::Window* panel)
{
    CEGUI::Window* border = findWindow(panel, "border");
    if (border == nullptr)
        return;
    // Heights become pixels, so the parts no longer stretch with the panel. The first two children
    // keep their top; for the others the distance to the border's bottom is recorded: a top of
    // 170.5 in a height of 200 gives 29.
    const float borderHeight = border->getPixelSize().d_height;
    for (size_t i = 0; i < border->getChildCount(); ++i)
    {
        CEGUI::Window* part = border->getChildAtIdx(i);
        const float top = localPixelY(part);
        part->setHeight(CEGUI::UDim(0, part->getPixelSize().d_height));
        if (i < 2)
            part->setYPosition(CEGUI::UDim(0, top));
        else
            myBottomParts.push_back({part, std::floor(std::max(0.0f, borderHeight - top))});
    }
}

void PanelBorder::Follow(CEGUI::Window* panel, CEGUI::Window* console, CEGUI::Window* idle) const
{
    const float panelPixels = panel->getPixelSize().d_height;
    if (panelPixels > 0.0f)
    {
        const float consoleTop = localPixelY(console) / panelPixels;
        const float consoleHeight = console->getPixelSize().d_height / panelPixels;
        const float idleHeight = idle->getPixelSize().d_height / panelPixels;
        // Centres the idle image between the console's bottom and the panel's. With a panel of 200
        // pixels, a console from 20 to 140 and an image 20 high this gives 0.8, so 160 to 180.
        setRelativeYPosition(idle, (consoleTop + consoleHeight - idleHeight + 1.0f) * 0.5f);
    }
    for (const BottomPart& bottom : myBottomParts)
    {
        const CEGUI::String& name = bottom.part->getName();
        if (name == "bottomLeft" || name == "bottomRight")
            bottom.part->setYPosition(CEGUI::UDim(0, panelPixels - bottom.bottom));
    }
}

// ---------------------------------------------------------------------------------------------

const SpeedLevel kSpeeds[4] = {
    {0.25f, "slow"}, {0.5f, "med"}, {1.0f, "fast"}, {10000.0f, "instant"}};

// The accepted range matches the indexes of kSpeeds, so the result can index that table.
int checkedSpeedLevel(int level)
{
    if (level >= 0 && level <= 3)
        return level;
    // Stored back as 0 by the caller, so a bad value is reported once.
    RenaiLogger::GetSingleton()->Write(
        RENAI_LOG_WARNING,
        "Setting TextBoxScrollSpeed = %d is not a text speed (0 to 3); using 0 instead.", level);
    return 0;
}

void animateIdle(CEGUI::Window* idle, uint32_t& frame)
{
    // A cycle of 18 calls: values 0 to 6 show images 1 to 7, and 7 to 17 leave image 7 standing.
    frame = (frame + 1) % 18;
    if (frame + 1 > 7)
        return;
    const CEGUI::String current = idle->getProperty("Image");
    const size_t slash = current.find('/');
    const CEGUI::String imageset =
        slash != CEGUI::String::npos ? current.substr(0, slash) : CEGUI::String("idle");
    setImage(idle, imageset + "/" + CEGUI::PropertyHelper<int>::toString(frame + 1));
}

// ---------------------------------------------------------------------------------------------

void TypedLine::Start()
{
    // The line must be set by now. npos stands for "nothing yet", so that a first step revealing 0
    // characters still counts as new.
    charsLeft = static_cast<float>(line.length());
    revealed = CEGUI::String::npos;
    wordEnd = CEGUI::String::npos;
}

bool TypedLine::Advance(CEGUI::Window* console, float step)
{
    charsLeft -= step;
    // The console is left as it was, so showing the complete line falls to the caller.
    if (charsLeft <= 0.0f)
        return false;
    // With 10 characters and a step of 0.5, the first three calls give 0, 1 and 1.
    const size_t k = static_cast<size_t>(static_cast<float>(line.length()) - charsLeft);
    // Nothing new to show: at slow speeds most ticks reveal no character.
    if (k == revealed)
        return true;
    revealed = k;
    CEGUI::String shown = line.substr(0, k);
    const CEGUI::String rest = CEGUI::TextUtils::getNextWord(line, k);
    // A leading space means the shown part ends with a whole word, so no wrap needs foreseeing.
    if (!rest.empty() && rest[0] != ' ')
    {
        const CEGUI::Font* font = console->getFont();
        // The whole word's line count stays the same while the word is typed.
        const size_t end = k + rest.length();
        if (end != wordEnd)
        {
            wordEnd = end;
            wordLines = formattedLineCount(console, prefix + line.substr(0, end), font);
        }
        const int before = formattedLineCount(console, prefix + shown, font);
        const size_t space = shown.rfind(' ');
        // The complete word would wrap but its typed part does not yet, so it would jump down in
        // mid-typing. Spaces as wide as the untyped rest push it to the next line from the start:
        // 45 pixels at 10 per space take 5.
        if (wordLines > before && space != CEGUI::String::npos && font != nullptr)
        {
            const float width = RenaiTextExtent(*font, rest);
            const float spaceWidth = RenaiTextExtent(*font, " ");
            if (spaceWidth > 0.0f)
                shown.insert(space, static_cast<size_t>(std::ceil(width / spaceWidth)), ' ');
        }
    }
    console->setText(coloured(prefix, shown));
    return true;
}

}  // namespace textbox
