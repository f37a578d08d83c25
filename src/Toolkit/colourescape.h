// Inline colour escapes in a line of text: "\C" followed by six hexadecimal digits switches the
// colour, "\c" switches back to the given colours. Escape characters are neither drawn nor
// measured. An escape is only recognised when at least one more character follows it on the
// line; otherwise its characters are ordinary text.
#pragma once

#include <CEGUI/String.h>

#include <cstdint>
#include <vector>

struct ColourRun
{
    CEGUI::String text;
    bool ownColour = false;  // false: drawn in the given colours
    float red = 0.0f;        // 0..1, when ownColour
    float green = 0.0f;
    float blue = 0.0f;
};

// A backslash that is only text. Names the player typed go into lines with their backslashes as
// this character (one of the private use area), so no escape can start inside a name, nor run from
// a name into the line's own text; it is drawn and measured as a backslash.
constexpr CEGUI::utf32 kLiteralBackslash = 0xE05C;

// The text with each backslash made literal.
CEGUI::String LiteralText(const CEGUI::String& text);

// The first two characters of text read as a hexadecimal byte; any other character counts as 0.
uint8_t hex2dec(const CEGUI::String& text);

// Splits one line (no line breaks) into runs of visible text with their colour; a literal
// backslash is a backslash there.
std::vector<ColourRun> SplitColourEscapes(const CEGUI::String& line);

// The line without its escape characters.
CEGUI::String StripColourEscapes(const CEGUI::String& line);
