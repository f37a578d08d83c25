/*
 * Compares the renderer behind tavoni/StaticText with the toolkit's own scrolling static text and
 * with sizes measured straight from the font. The fixture loads the scheme and two fonts, and
 * Text() gives windows of either kind the same place and font, so that a difference comes from the
 * type of window. The tests then change text, font, width or properties and read the result back
 * as an extent or as drawn vertices. Reading vertices calls the window's renderer directly and
 * needs the Null renderer to be the one in use.
 */
#include "toolkitfixture.h"

#include "Toolkit/statictext.h"

#include <CEGUI/RendererModules/Null/GeometryBuffer.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The vertices a window's renderer draws, read back from the Null renderer's buffer.
struct VertexPeek : CEGUI::NullGeometryBuffer
{
    // Empties the buffer first, so that a second call on the same window returns one drawing and
    // not two. The result is a copy and stays valid when the window draws again.
    static std::vector<CEGUI::Vertex> Drawn(CEGUI::Window* window)
    {
        CEGUI::GeometryBuffer& buffer = window->getGeometryBuffer();
        buffer.reset();
        window->getWindowRenderer()->render();
        // The list is protected in the base class, so it is named through the derived one. The
        // member pointer still has the base class's type, which lets it apply to a buffer that is
        // not a VertexPeek.
        const auto& vertices =
            static_cast<CEGUI::NullGeometryBuffer&>(buffer).*(&VertexPeek::d_vertices);
        return {vertices.begin(), vertices.end()};
    }
};

// The formatted text's size, from our renderer (which has no extent properties) or, for the
// toolkit's own scrolling text, from its properties.
float HorzExtent(const CEGUI::Window* window)
{
    if (const auto* ours = dynamic_cast<const RenaiStaticText*>(window->getWindowRenderer()))
        return ours->getHorizontalTextExtent();
    return window->getProperty<float>("HorzExtent");
}

float VertExtent(const CEGUI::Window* window)
{
    if (const auto* ours = dynamic_cast<const RenaiStaticText*>(window->getWindowRenderer()))
        return ours->getVerticalTextExtent();
    return window->getProperty<float>("VertExtent");
}

// Compares without tolerance and in drawing order, so the same glyphs drawn in another order count
// as different. The size check comes first because the loop indexes both lists by the length of a.
bool SameDrawing(const std::vector<CEGUI::Vertex>& a, const std::vector<CEGUI::Vertex>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].position != b[i].position || a[i].tex_coords != b[i].tex_coords ||
            a[i].colour_val.getARGB() != b[i].colour_val.getARGB())
            return false;
    }
    return true;
}

// The first paragraph is too long for one line of the 240-pixel test window and the newline starts
// another, which gives the three lines or more that the extents test expects. The colour escape
// puts a change of colour inside wrapped text.
constexpr const char* theLongText =
    "The swings are so relaxing. Just be careful of the \\CFF0000screaming\\c kids in the park "
    "today.\nA second paragraph.";

class StaticTextTest : public ToolkitTest
{
protected:
    // The base class starts the toolkit, so it comes before the scheme and the fonts. The second
    // font is loaded here because tests switch to it by name.
    void SetUp() override
    {
        ToolkitTest::SetUp();
        LoadScheme();
        myFont = &LoadFont("DejaVuSans-Regular-16");
        LoadFont("Fontin-Regular-20");
    }

    // A text of the given type at a fixed place, as the layouts make them.
    CEGUI::Window* Text(const char* type, const char* name)
    {
        CEGUI::Window* text = Create(type, name);
        // The edges are left, top, right and bottom, so the window is 240 wide (280 - 40) and 120
        // high (150 - 30). The width limits in the extents test follow from this.
        text->setArea(CEGUI::URect(CEGUI::UDim(0, 40), CEGUI::UDim(0, 30), CEGUI::UDim(0, 280),
                                   CEGUI::UDim(0, 150)));
        text->setFont(myFont);
        return text;
    }

    // Points at the font that LoadFont returned; it is not owned here.
    CEGUI::Font* myFont = nullptr;
};

TEST_F(StaticTextTest, IsOneWindowWhileTheScrolledKindKeepsItsScrollbars)
{
    CEGUI::Window* text = Text("tavoni/StaticText", "text");
    EXPECT_EQ(text->getWindowRendererName(), RenaiStaticText::TypeName);
    EXPECT_EQ(text->getChildCount(), 0u);

    CEGUI::Window* log = Text("tavoni/ScrolledStaticText", "log");
    EXPECT_EQ(log->getWindowRendererName(), CEGUI::String("Core/StaticText"));
    ASSERT_EQ(log->getChildCount(), 2u);
    log->setProperty("HorzFormatting", "WordWrapLeftAligned");
    log->setProperty("VertScrollbar", "true");
    // Twelve newlines make thirteen lines, so the height must pass twelve line spacings, and the
    // text is tall enough for the vertical scrollbar to show.
    log->setText(std::string(40, 'x') + std::string(12, '\n') + "end");
    EXPECT_GT(VertExtent(log), 12 * myFont->getLineSpacing());
    EXPECT_TRUE(log->getChild("__auto_vscrollbar__")->isVisible());
}

// Every property the layouts and the game set, read back as written.
TEST_F(StaticTextTest, PropertiesReadBackAsWritten)
{
    CEGUI::Window* text = Text("tavoni/StaticText", "text");
    // The look's own starting values and the toolkit's defaults.
    EXPECT_EQ(text->getProperty("FrameEnabled"), "false");
    EXPECT_EQ(text->getProperty("BackgroundEnabled"), "false");
    EXPECT_EQ(text->getProperty("HorzFormatting"), "LeftAligned");
    EXPECT_EQ(text->getProperty("VertFormatting"), "CentreAligned");
    EXPECT_EQ(text->getProperty("TextColours"), "tl:FF2B1D12 tr:FF2B1D12 bl:FF2B1D12 br:FF2B1D12");

    // Apart from the first TextColours entry, every value differs from the one in force before it,
    // so a setter that did nothing would fail. HorzFormatting, for example, starts as LeftAligned,
    // goes to RightAligned first and comes back to LeftAligned last.
    const struct
    {
        const char* name;
        std::vector<const char*> values;
    } cases[] = {
        {"FrameEnabled", {"true", "false"}},
        {"BackgroundEnabled", {"true", "false"}},
        {"TextColours",
         {"tl:FF2B1D12 tr:FF2B1D12 bl:FF2B1D12 br:FF2B1D12",
          "tl:80000000 tr:80FF0000 bl:8000FF00 br:800000FF"}},
        {"HorzFormatting",
         {"RightAligned", "CentreAligned", "Justified", "WordWrapLeftAligned",
          "WordWrapRightAligned", "WordWrapCentreAligned", "WordWrapJustified", "LeftAligned"}},
        {"VertFormatting", {"TopAligned", "BottomAligned", "CentreAligned"}},
    };
    for (const auto& c : cases)
    {
        for (const char* value : c.values)
        {
            SCOPED_TRACE(std::string(c.name) + " = " + value);
            text->setProperty(c.name, value);
            EXPECT_EQ(text->getProperty(c.name), value);
        }
    }
    // These belong to the scrolling kind, which is why HorzExtent and VertExtent ask our renderer
    // directly.
    EXPECT_FALSE(text->isPropertyPresent("VertScrollbar"));
    EXPECT_FALSE(text->isPropertyPresent("HorzExtent"));
}

TEST_F(StaticTextTest, ExtentsFollowTextFontWidthAndFrame)
{
    CEGUI::Window* text = Text("tavoni/StaticText", "text");
    EXPECT_FLOAT_EQ(HorzExtent(text), 0.0f);
    text->setText("Brenmoor");
    // One unwrapped line is as wide as the font measures it and one line spacing high.
    EXPECT_FLOAT_EQ(HorzExtent(text), myFont->getTextExtent("Brenmoor"));
    EXPECT_FLOAT_EQ(VertExtent(text), myFont->getLineSpacing());

    // The text is not set again here, so the new width shows that a font change alone leads to a
    // new measurement.
    text->setFont("Fontin-Regular-20");
    EXPECT_FLOAT_EQ(
        HorzExtent(text),
        CEGUI::FontManager::getSingleton().get("Fontin-Regular-20").getTextExtent("Brenmoor"));

    text->setFont(myFont);
    text->setProperty("HorzFormatting", "WordWrapLeftAligned");
    text->setText(theLongText);
    const float wide = VertExtent(text);
    EXPECT_GE(wide, 3 * myFont->getLineSpacing());
    // Wrapped lines must fit the window's width of 240 pixels while the frame is off.
    EXPECT_LE(HorzExtent(text), 240.0f);

    // Narrower window, more lines; the frame narrows the text area by its border.
    text->setWidth(CEGUI::UDim(0, 160));
    const float narrow = VertExtent(text);
    EXPECT_GT(narrow, wide);
    // Going back to the first width must give the first height again: wrapping depends on the
    // present width and not on the lines made for 160 pixels.
    text->setWidth(CEGUI::UDim(0, 240));
    EXPECT_FLOAT_EQ(VertExtent(text), wide);
    text->setProperty("FrameEnabled", "true");
    // 232 is the window's 240 pixels less 8 for the border.
    EXPECT_LE(HorzExtent(text), 232.0f);
}

// The skin's texts follow text, font and size changes without an event of their own (there are
// hundreds of them); the renderer on a plain window follows its text through the window's event.
TEST_F(StaticTextTest, FollowsItsTextWithoutEventsOfItsOwn)
{
    CEGUI::Window* text = Text("tavoni/StaticText", "text");
    CEGUI::Window* plain = Create("DefaultWindow", "plain");
    // The renderer goes on before the look, since the toolkit refuses a look on a window that has
    // no renderer.
    plain->setWindowRenderer(RenaiStaticText::TypeName);
    plain->setLookNFeel("tavoni/StaticText");
    plain->setArea(text->getArea());
    plain->setFont(myFont);
    for (CEGUI::Window* window : {text, plain})
    {
        SCOPED_TRACE(window->getName().c_str());
        window->setProperty("HorzFormatting", "WordWrapLeftAligned");
        window->setText("Brenmoor");
        EXPECT_FLOAT_EQ(HorzExtent(window), myFont->getTextExtent("Brenmoor"));
        window->appendText(" Quennary");
        EXPECT_FLOAT_EQ(HorzExtent(window), myFont->getTextExtent("Brenmoor Quennary"));
        // Leaves room for the first word and 8 pixels more, too little for both words, so the text
        // breaks at the space into two lines.
        window->setWidth(CEGUI::UDim(0, myFont->getTextExtent("Brenmoor") + 8));
        EXPECT_FLOAT_EQ(VertExtent(window), 2 * myFont->getLineSpacing());
        // Wide enough for one line again, so the extent can be compared with the whole text
        // measured in the new font.
        window->setWidth(CEGUI::UDim(0, 400));
        window->setFont("Fontin-Regular-20");
        EXPECT_FLOAT_EQ(HorzExtent(window), CEGUI::FontManager::getSingleton()
                                                .get("Fontin-Regular-20")
                                                .getTextExtent("Brenmoor Quennary"));
    }
    // The plain window is left out because its renderer does subscribe to the text event.
    for (const CEGUI::String& event : {CEGUI::Window::EventTextChanged, CEGUI::Element::EventSized,
                                       CEGUI::Window::EventFontChanged})
        EXPECT_FALSE(text->isEventPresent(event)) << event;
}

// Draws exactly what the toolkit's own scrolling static text draws with its scrollbars off:
// frame, background and highlight imagery, text placed in every formatting, colours, alpha.
TEST_F(StaticTextTest, DrawsWhatTheScrollingTextDraws)
{
    CEGUI::Window* ours = Text("tavoni/StaticText", "ours");
    CEGUI::Window* theirs = Text("tavoni/ScrolledStaticText", "theirs");
    // Sets both windows through one call, so that their properties cannot drift apart between
    // cases.
    const auto both = [&](const char* name, const CEGUI::String& value) {
        ours->setProperty(name, value);
        theirs->setProperty(name, value);
    };
    // The top corners differ from the bottom ones, so a renderer that mixed up the rows would give
    // different vertex colours.
    both("TextColours", "tl:FF2B1D12 tr:FF2B1D12 bl:FF808080 br:FF808080");
    // Together the rows use all eight horizontal and all three vertical formattings, with frame
    // and background in each of their four combinations. The last row has nothing to draw.
    const struct
    {
        const char* horz;
        const char* vert;
        const char* frame;
        const char* background;
        const char* text;
    } cases[] = {
        {"LeftAligned", "CentreAligned", "false", "false", "Start"},
        {"CentreAligned", "TopAligned", "false", "true", "Two lines\ncentred"},
        {"RightAligned", "BottomAligned", "true", "true", "Right"},
        {"Justified", "CentreAligned", "true", "false", "Justified words here"},
        {"WordWrapLeftAligned", "TopAligned", "false", "true", theLongText},
        {"WordWrapCentreAligned", "CentreAligned", "true", "true", theLongText},
        {"WordWrapRightAligned", "BottomAligned", "false", "false", theLongText},
        {"WordWrapJustified", "TopAligned", "true", "false", theLongText},
        {"LeftAligned", "CentreAligned", "false", "false", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.horz) + " " + c.vert + " frame " + c.frame + " background " +
                     c.background + ": " + c.text);
        both("HorzFormatting", c.horz);
        both("VertFormatting", c.vert);
        both("FrameEnabled", c.frame);
        both("BackgroundEnabled", c.background);
        ours->setText(c.text);
        theirs->setText(c.text);
        const std::vector<CEGUI::Vertex> drawn = VertexPeek::Drawn(ours);
        // Two empty drawings would compare equal, so this first requires vertices wherever there
        // is text, a frame or a background, and none in the last case.
        EXPECT_EQ(drawn.empty(), *c.text == '\0' && std::string(c.frame) == "false" &&
                                     std::string(c.background) == "false");
        EXPECT_TRUE(SameDrawing(drawn, VertexPeek::Drawn(theirs)));
    }

    // The state and alpha the window draws in, a highlight image, and a resize.
    both("Text", "Faded");
    // Frame and background are still off from the last case, which leaves the text and the
    // highlight to compare.
    both("Highlite", "tavoni/White");
    ours->setAlpha(0.5f);
    theirs->setAlpha(0.5f);
    ours->setEnabled(false);
    theirs->setEnabled(false);
    ours->setWidth(CEGUI::UDim(0, 180));
    theirs->setWidth(CEGUI::UDim(0, 180));
    EXPECT_TRUE(SameDrawing(VertexPeek::Drawn(ours), VertexPeek::Drawn(theirs)));
}

}  // namespace
