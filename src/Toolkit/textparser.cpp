/*
 * Turns window text into components that know their own colour and follow the window's text scale.
 * The parser cuts the input at line feeds, then into colour runs when escapes are on, and appends
 * one component per run. Measuring, wrapping and drawing each ask TextScale for the window's
 * current scale, so they have to use it alike or text would be wrapped at one width and drawn at
 * another.
 */
#include "Toolkit/textparser.h"

#include <CEGUI/Exceptions.h>
#include <CEGUI/Font.h>
#include <CEGUI/RenderedString.h>
#include <CEGUI/TextUtils.h>

#include <algorithm>

#include "Toolkit/rememberedarea.h"

RenaiTextComponent::RenaiTextComponent(const ColourRun& run, const CEGUI::Font* font)
    : CEGUI::RenderedStringTextComponent(run.text, font),
      myOwnColour(run.ownColour),
      myRed(run.red),
      myGreen(run.green),
      myBlue(run.blue)
{}

CEGUI::ColourRect RenaiTextComponent::FinalColours(const CEGUI::ColourRect* mod_colours) const
{
    CEGUI::ColourRect given(d_colours);
    if (mod_colours)
    {
        given *= *mod_colours;
    }
    if (!myOwnColour)
    {
        return given;
    }
    // A run with its own colour ignores the given red, green and blue but keeps the fade, taken as
    // the mean of the two top corners: alphas of 1.0 and 0.5 give 0.75. The result is one colour
    // for all four corners.
    const float alpha = (given.d_top_left.getAlpha() + given.d_top_right.getAlpha()) / 2.0f;
    return CEGUI::ColourRect(CEGUI::Colour(myRed, myGreen, myBlue, alpha));
}

void RenaiTextComponent::draw(const CEGUI::Window* ref_wnd, CEGUI::GeometryBuffer& buffer,
                              const CEGUI::Vector2f& position, const CEGUI::ColourRect* mod_colours,
                              const CEGUI::Rectf* clip_rect, float vertical_space,
                              float space_extra) const
{
    const CEGUI::Font* font = getEffectiveFont(ref_wnd);
    if (!font)
    {
        return;
    }
    const CEGUI::Vector2f scale = TextScale(ref_wnd);
    CEGUI::Vector2f pos(position);
    float yScale = scale.d_y;
    switch (d_verticalFormatting)
    {
    case CEGUI::VF_BOTTOM_ALIGNED:
        pos.d_y += vertical_space - getPixelSize(ref_wnd).d_height;
        break;
    case CEGUI::VF_CENTRE_ALIGNED:
        pos.d_y += (vertical_space - getPixelSize(ref_wnd).d_height) / 2.0f;
        break;
    case CEGUI::VF_STRETCHED:
    {
        // Stretching replaces the window's vertical scale: the unscaled font height is used, so a
        // 20 pixel font in a 40 pixel line is drawn at 2. A font height of 0 falls back to 1 to
        // avoid dividing by it.
        const float height = font->getFontHeight();
        yScale = height > 0.0f ? vertical_space / height : 1.0f;
        break;
    }
    default:
        break;
    }
    // The size above counts the padding on all sides, so the text itself starts inside its left
    // and top part.
    pos += d_padding.getPosition();
    font->drawText(buffer, d_text, pos, clip_rect, FinalColours(mod_colours), space_extra,
                   scale.d_x, yScale);
}

CEGUI::Sizef RenaiTextComponent::getPixelSize(const CEGUI::Window* ref_wnd) const
{
    CEGUI::Sizef size(d_padding.d_min.d_x + d_padding.d_max.d_x,
                      d_padding.d_min.d_y + d_padding.d_max.d_y);
    // Without a font the component still takes up its padding.
    if (const CEGUI::Font* font = getEffectiveFont(ref_wnd))
    {
        const CEGUI::Vector2f scale = TextScale(ref_wnd);
        size.d_width += font->getTextExtent(d_text, scale.d_x);
        size.d_height += font->getFontHeight(scale.d_y);
    }
    return size;
}

// Word wrapping: as the toolkit's own split, measured at the window's text scale.
RenaiTextComponent* RenaiTextComponent::split(const CEGUI::Window* ref_wnd, float split_point,
                                              bool first_component)
{
    // Cuts the text at the last token that fits: the returned component holds the left part and
    // this one keeps the rest. With a split point of 50 and tokens 20, 25 and 25 wide, the first
    // two fit at 45 and the third would reach 70, so it stays here.
    const CEGUI::Font* font = getEffectiveFont(ref_wnd);
    if (!font)
    {
        CEGUI_THROW(CEGUI::InvalidRequestException("unable to split with no font set."));
    }
    const float xScale = TextScale(ref_wnd).d_x;
    CEGUI::String::size_type leftLength = 0;
    float leftExtent = 0.0f;
    while (leftLength < d_text.length())
    {
        const CEGUI::String::size_type tokenLength = getNextTokenLength(d_text, leftLength);
        if (tokenLength == 0)
        {
            break;
        }
        const float tokenExtent =
            font->getTextExtent(d_text.substr(leftLength, tokenLength), xScale);
        if (leftExtent + tokenExtent > split_point)
        {
            if (first_component && leftLength == 0)
            {
                // A first token wider than the whole line is cut inside the word. Taking at least
                // one character makes sure the text gets shorter with each split, so wrapping can
                // end. When the component is not first on its line, the left part stays empty and
                // the word can go to the next line.
                leftLength = std::max<CEGUI::String::size_type>(
                    1, font->getCharAtPixel(d_text.substr(0, tokenLength), split_point, xScale));
            }
            break;
        }
        leftLength += tokenLength;
        leftExtent += tokenExtent;
    }

    // Cloning carries the font, padding and colours over to the left part, so only its text has to
    // be set.
    RenaiTextComponent* left = clone();
    left->d_text = d_text.substr(0, leftLength);
    // Delimiters at the break are dropped so the next line does not begin with a blank. If nothing
    // but delimiters remains, or nothing at all, the rest is kept unchanged from leftLength on.
    CEGUI::String::size_type rightStart =
        d_text.find_first_not_of(CEGUI::TextUtils::DefaultWrapDelimiters, leftLength);
    if (rightStart == CEGUI::String::npos)
    {
        rightStart = leftLength;
    }
    d_text = d_text.substr(rightStart);
    return left;
}

RenaiTextComponent* RenaiTextComponent::clone() const
{
    // Rendered strings copy their components through clone, so this must make the derived type; a
    // base class copy would lose the run's colour and the scaling. The caller owns the new object.
    return new RenaiTextComponent(*this);
}

RenaiTextParser::RenaiTextParser(bool escapes) : myEscapes(escapes)
{}

CEGUI::RenderedString RenaiTextParser::parse(const CEGUI::String& input_string,
                                             const CEGUI::Font* initial_font,
                                             const CEGUI::ColourRect* initial_colours)
{
    CEGUI::RenderedString result;
    CEGUI::String::size_type start = 0;
    while (true)
    {
        // The input "a", line feed, line feed, "b" gives a, break, empty component, break, b.
        const CEGUI::String::size_type end = input_string.find('\n', start);
        const CEGUI::String line = input_string.substr(
            start, end == CEGUI::String::npos ? CEGUI::String::npos : end - start);
        std::vector<ColourRun> runs;
        if (myEscapes)
        {
            runs = SplitColourEscapes(line);
        }
        else if (!line.empty())
        {
            runs.push_back(ColourRun{line});
        }
        // This also covers a line that has characters but yields no runs. An empty last line gets
        // no component, so empty input gives an empty result.
        if (runs.empty() && (end != CEGUI::String::npos || !line.empty()))
        {
            runs.push_back(ColourRun());  // an empty line still takes its height
        }
        for (const ColourRun& run : runs)
        {
            RenaiTextComponent component(run, initial_font);
            if (initial_colours)
            {
                // For a run with its own colour, only the alpha of these colours shows in the end.
                component.setColours(*initial_colours);
            }
            result.appendComponent(component);
        }
        if (end == CEGUI::String::npos)
        {
            break;
        }
        result.appendLineBreak();
        start = end + 1;
    }
    return result;
}

float RenaiTextExtent(const CEGUI::Font& font, const CEGUI::String& line, float xScale)
{
    // There is no window to ask for a scale here, so the caller passes it in.
    return font.getTextExtent(StripColourEscapes(line), xScale);
}
