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

// The first two characters of text read as a hexadecimal byte; any other character counts as 0.
uint8_t hex2dec(const CEGUI::String& text);

// Splits one line (no line breaks) into runs of visible text with their colour.
std::vector<ColourRun> SplitColourEscapes(const CEGUI::String& line);

// The line without its escape characters.
CEGUI::String StripColourEscapes(const CEGUI::String& line);
