/*
 * Splits a line into runs of text at its inline colour escapes. SplitColourEscapes walks the line
 * once, drops the characters of each recognised escape and collects the rest in the current run.
 * LiteralText protects text that must not be read as markup: it swaps backslashes for
 * kLiteralBackslash, which the splitter turns back when it copies characters. StripColourEscapes
 * joins the runs, so it agrees with the splitter on what counts as an escape.
 */
#include "Toolkit/colourescape.h"

namespace {

const CEGUI::String::size_type theNone = CEGUI::String::npos;
constexpr CEGUI::String::size_type theColourLength = 8;  // "\C" and six digits
constexpr CEGUI::String::size_type theResetLength = 2;   // "\c"

unsigned HexDigit(CEGUI::utf32 c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    return 0;
}

// "\CFF0000" alone has length 8, less than 0 + 8 + 1, so it stays text; with one "a" behind it, it
// counts.
bool Inside(CEGUI::String::size_type i, CEGUI::String::size_type start,
            CEGUI::String::size_type length, CEGUI::String::size_type lineLength)
{
    // An escape counts only when one more character follows it on the line.
    return start != theNone && lineLength >= start + length + 1 && i >= start && i < start + length;
}

}  // namespace

CEGUI::String LiteralText(const CEGUI::String& text)
{
    CEGUI::String literal = text;
    for (CEGUI::String::size_type i = 0; i < literal.length(); ++i)
    {
        if (literal[i] == '\\')
        {
            literal[i] = kLiteralBackslash;
        }
    }
    return literal;
}

// Missing and non-hex digits count as 0: "80" gives 128, "F" gives 15 * 16 = 240 and "G1" gives 1.
uint8_t hex2dec(const CEGUI::String& text)
{
    const unsigned high = text.length() > 0 ? HexDigit(text[0]) : 0;
    const unsigned low = text.length() > 1 ? HexDigit(text[1]) : 0;
    return static_cast<uint8_t>((high * 16 + low) & 0xff);
}

std::vector<ColourRun> SplitColourEscapes(const CEGUI::String& line)
{
    std::vector<ColourRun> runs;
    const CEGUI::String::size_type length = line.length();
    CEGUI::String::size_type colourPos = line.find("\\C", 0);
    CEGUI::String::size_type resetPos = line.find("\\c", 0);
    ColourRun current;

    // A run without text is not stored, so a line that opens with an escape does not yield an
    // empty first run.
    auto startRun = [&](const ColourRun& next) {
        if (!current.text.empty())
        {
            runs.push_back(current);
        }
        current = next;
        current.text.clear();
    };

    for (CEGUI::String::size_type i = 0; i < length; ++i)
    {
        // The next escape is searched only once i is more than its length past the current one,
        // so an escape right behind another is drawn as text.
        if (colourPos != theNone && i > colourPos + theColourLength)
        {
            colourPos = line.find("\\C", i);
        }
        // Each kind of escape has its own position, so a reset directly behind a colour is still
        // recognised: in "\CFF0000\cab" the "\c" at 8 was found before the loop began.
        if (resetPos != theNone && i > resetPos + theResetLength)
        {
            resetPos = line.find("\\c", i);
        }
        if (Inside(i, colourPos, theColourLength, length))
        {
            // The backslash starts the new run; the seven characters after it are only skipped.
            if (i == colourPos)
            {
                ColourRun next;
                next.ownColour = true;
                next.red = hex2dec(line.substr(i + 2, 2)) / 255.0f;
                next.green = hex2dec(line.substr(i + 4, 2)) / 255.0f;
                next.blue = hex2dec(line.substr(i + 6, 2)) / 255.0f;
                startRun(next);
            }
            continue;
        }
        if (Inside(i, resetPos, theResetLength, length))
        {
            if (i == resetPos)
            {
                startRun(ColourRun());
            }
            continue;
        }
        current.text.push_back(line[i] == kLiteralBackslash ? CEGUI::utf32('\\') : line[i]);
    }
    if (!current.text.empty())
    {
        runs.push_back(current);
    }
    return runs;
}

CEGUI::String StripColourEscapes(const CEGUI::String& line)
{
    CEGUI::String visible;
    for (const ColourRun& run : SplitColourEscapes(line))
    {
        visible += run.text;
    }
    return visible;
}
