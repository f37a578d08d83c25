// What the dialogue box and the message box share: the layout they both load, its panel's
// geometry, the option windows' look and placement, and the typing of a line into the console.
// Main thread only; the windows belong to the toolkit.
#pragma once

#include <CEGUI/String.h>

#include <cstdint>
#include <vector>

namespace CEGUI {
class EventArgs;
class Font;
class Window;
}  // namespace CEGUI

// The most formatted lines a said line may take, and the most options.
constexpr int TEXTBOX_MAX_LINE_COUNT = 12;

namespace textbox {

constexpr int kFadeTicks = 25;
constexpr float kBottomGap = 0.026f;  // below the panel at rest
constexpr uint32_t kNormalColour = 0xFF550000;
constexpr uint32_t kHoverColour = 0xFF880000;

// The layout "textBox" of the skin; a layout that does not load ends the program. Clicks on the
// console, the indicator and the frame reach the panel.
CEGUI::Window* loadLayout();
CEGUI::Window* createSkinWindow(const CEGUI::String& type);

CEGUI::String colourText(uint32_t argb);
void setTextColour(CEGUI::Window* window, uint32_t argb);
void setImage(CEGUI::Window* window, const CEGUI::String& image);
// An option's text colour and info icon, hovered or not.
void setOptionLook(CEGUI::Window* option, bool hovered);
// The prefix in the prefix colour, then the text in the window's own; without a prefix the text
// alone, so no escape is left at the end of a line.
CEGUI::String coloured(const CEGUI::String& prefix, const CEGUI::String& text);

// Lines the text takes word-wrapped left-aligned in the window's width with font.
int formattedLineCount(const CEGUI::Window* window, const CEGUI::String& text,
                       const CEGUI::Font* font);
// The longest start of line that takes at most maxLines after prefix in the window, ending in
// "..." when cut; whole characters only. A player's name of hundreds of bytes can make a line of
// the story far longer than its writer saw.
CEGUI::String fitLines(const CEGUI::Window* window, const CEGUI::String& prefix,
                       const CEGUI::String& line, int maxLines);
// Text from the player or a save (a name, a memo) shown verbatim on one line of window, cut as
// fitLines cuts.
void setOneLineText(CEGUI::Window* window, const CEGUI::String& text);
float lineSpacing(const CEGUI::Window* window);
// Position in pixels within the parent (the toolkit's pixel positions are on the screen).
float localPixelX(const CEGUI::Window* window);
float localPixelY(const CEGUI::Window* window);

// A mouse event at window with the cursor's position and the given button; subscribers only.
void fireMouse(CEGUI::Window* window, const CEGUI::String& event, int button);
CEGUI::Window* eventWindow(const CEGUI::EventArgs& args);

// An option window (hidden) with its info icon, added to container.
CEGUI::Window* createOption(CEGUI::Window* container);
// Sizes options[index] to its text and places it below the option before it, or below the
// console's text; adds its lines to optionLines. False, with nothing changed, when the options
// would take more than maxLines.
bool placeOption(CEGUI::Window* const* options, int index, const CEGUI::Window* console,
                 int& optionLines, int maxLines, float lineHeight, float spacing);

// The panel's frame: its parts keep their pixel sizes, and the bottom ones their distance to the
// panel's bottom as the panel grows.
class PanelBorder
{
public:
    // Takes the panel's frame parts as loaded.
    void Fix(CEGUI::Window* panel);
    // Places the idle mark and the bottom parts for the panel's current size.
    void Follow(CEGUI::Window* panel, CEGUI::Window* console, CEGUI::Window* idle) const;

private:
    struct BottomPart
    {
        CEGUI::Window* part;
        float bottom;  // pixels from the panel's bottom to the part's top
    };
    std::vector<BottomPart> myBottomParts;
};

// Reading speeds in characters per tick, with the name of each level's button image.
struct SpeedLevel
{
    float speed;
    const char* name;
};
extern const SpeedLevel kSpeeds[4];
// The level stored as TextBoxScrollSpeed; one that is not a level is reported and read as 0.
int checkedSpeedLevel(int level);

// The idle mark's next frame of its animation.
void animateIdle(CEGUI::Window* idle, uint32_t& frame);

// A line typed into the console a step at a time. A word about to wrap is typed on the next line
// from its first letter.
struct TypedLine
{
    CEGUI::String prefix;  // the speaker's name prefix
    CEGUI::String line;    // the whole line
    float charsLeft = 0.0f;
    size_t revealed = CEGUI::String::npos;  // characters of the line the console shows
    size_t wordEnd = CEGUI::String::npos;   // end of the word being typed
    int wordLines = 0;                      // lines of the line up to wordEnd

    // Starts typing the whole line.
    void Start();
    // Types `step` more characters into console; false once the line is typed out (the console
    // is then not updated: the caller completes the line).
    bool Advance(CEGUI::Window* console, float step);
};

}  // namespace textbox
