/*
 * Tests the game's additions to the toolkit against the real skin and fonts: window types, images,
 * text with colour escapes, text that scales with its window, remembered areas, window lookup,
 * UTF-8 decoding and texture errors. Most tests load the scheme, make windows under the fixture's
 * root and compare what the helpers return with sizes worked out by hand or measured by the font.
 * Where the drawing itself matters, a window's parser turns the text into a rendered string, which
 * is drawn into a buffer that just records vertices. A remembered area is the reference for
 * scaling, so those tests call rememberArea before they resize.
 */
#include "toolkitfixture.h"

#include "Toolkit/customdraw.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/statictext.h"
#include "Toolkit/textparser.h"
#include "Toolkit/windowhelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Records the vertices text is drawn with.
class CaptureBuffer : public CEGUI::GeometryBuffer
{
public:
    // In the order they were appended, which the colour test relies on to find the runs of a text.
    std::vector<CEGUI::Vertex> myVertices;

    // The drawing state is ignored here and below, so vertices are kept as they were handed over,
    // before translation, rotation or clipping.
    void draw() const override {}
    void setTranslation(const CEGUI::Vector3f&) override {}
    void setRotation(const CEGUI::Quaternion&) override {}
    void setPivot(const CEGUI::Vector3f&) override {}
    void setClippingRegion(const CEGUI::Rectf&) override {}
    void appendVertex(const CEGUI::Vertex& vertex) override { myVertices.push_back(vertex); }
    void appendGeometry(const CEGUI::Vertex* const vertices, CEGUI::uint count) override
    {
        myVertices.insert(myVertices.end(), vertices, vertices + count);
    }
    void setActiveTexture(CEGUI::Texture*) override {}
    void reset() override { myVertices.clear(); }
    CEGUI::Texture* getActiveTexture() const override { return nullptr; }
    CEGUI::uint getVertexCount() const override
    {
        return static_cast<CEGUI::uint>(myVertices.size());
    }
    CEGUI::uint getBatchCount() const override { return 1; }
    void setRenderEffect(CEGUI::RenderEffect*) override {}
    CEGUI::RenderEffect* getRenderEffect() override { return nullptr; }
    void setClippingActive(const bool) override {}
    bool isClippingActive() const override { return false; }

    CEGUI::Sizef Extent() const
    {
        // The limits start at the opposite extremes so that the first vertex replaces all four. At
        // least one vertex is needed for a meaningful size.
        float minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX;
        for (const CEGUI::Vertex& v : myVertices)
        {
            minX = std::min(minX, v.position.d_x);
            maxX = std::max(maxX, v.position.d_x);
            minY = std::min(minY, v.position.d_y);
            maxY = std::max(maxY, v.position.d_y);
        }
        return CEGUI::Sizef(maxX - minX, maxY - minY);
    }
};

// A window and every window under it, the parts its look made included.
std::vector<CEGUI::Window*> Descendants(CEGUI::Window* window)
{
    std::vector<CEGUI::Window*> found{window};
    // The list grows while it is walked, so each window found has its own children added in turn.
    // Indexes are used because push_back may move the elements and would leave iterators dangling.
    for (size_t i = 0; i < found.size(); ++i)
    {
        for (size_t child = 0; child < found[i]->getChildCount(); ++child)
            found.push_back(found[i]->getChildAtIdx(child));
    }
    return found;
}

// Draws a window's text (as its parser makes it) into a capture buffer.
CaptureBuffer DrawText(const CEGUI::Window* window, const CEGUI::String& text,
                       const CEGUI::ColourRect& colours)
{
    CaptureBuffer buffer;
    CEGUI::RenderedString rendered =
        window->getRenderedStringParser().parse(text, window->getFont(), nullptr);
    for (size_t line = 0; line < rendered.getLineCount(); ++line)
    {
        // Each line is drawn at the origin, so the lines of a longer text lie on top of each other
        // and Extent() gives the size of the largest line, not of the whole block. There is no
        // clipping and no extra space between words.
        rendered.draw(window, line, buffer, CEGUI::Vector2f(0, 0), &colours, nullptr, 0.0f);
    }
    return buffer;
}

TEST_F(ToolkitTest, SchemeMapsEveryWindowTypeAndAllFontsResolve)
{
    LoadScheme();
    // Fonts first, as the game loads them: windows without a font take the first one.
    const char* const fonts[] = {
        "Fontin-Regular-10",     "Fontin-Regular-12",       "Fontin-Regular-14",
        "Fontin-Regular-16",     "Fontin-Regular-18",       "Fontin-Regular-20",
        "Fontin-Regular-42",     "Fontin-Regular-45",       "Fontin-SmallCaps-10",
        "Fontin-SmallCaps-12",   "Fontin-SmallCaps-14",     "Fontin-SmallCaps-16",
        "Fontin-SmallCaps-20",   "Fontin-Bold-8",           "Fontin-Bold-16",
        "Fontin-Italic-12",      "Fontin-Italic-14",        "Delicious-Heavy-16",
        "Delicious-Heavy-18",    "Delicious-Heavy-28",      "DejaVuSans-Regular-12",
        "DejaVuSans-Regular-14", "DejaVuSans-Regular-16",   "DejaVuSans-Bold-14",
        "DejaVuSans-Bold-16",    "DejaVuSans-BoldItalic-16"};
    // Catches a name dropped from or added to the list by mistake.
    ASSERT_EQ(std::size(fonts), 26u);
    for (const char* name : fonts)
    {
        SCOPED_TRACE(name);
        CEGUI::Font* font = nullptr;
        // Stops the test on failure, because the checks below use the pointer.
        ASSERT_NO_THROW(font = &LoadFont(name));
        EXPECT_EQ(font->getName(), CEGUI::String(name));
        EXPECT_GT(font->getTextExtent("Brenmoor"), 0.0f);
    }
    const char* const types[] = {"tavoni/StaticText",
                                 "tavoni/StaticImage",
                                 "tavoni/Button",
                                 "tavoni/ActivityButton",
                                 "tavoni/CheckboxActivitySuppressAnimation",
                                 "tavoni/ProgressBar",
                                 "tavoni/FrameWindow",
                                 "tavoni/MultiLineEditbox",
                                 "tavoni/Editbox",
                                 "tavoni/VerticalScrollbar",
                                 "tavoni/CalendarButton",
                                 "tavoni/CalendarButtonNoSchool",
                                 "tavoni/HighLiteButton",
                                 "tavoni/FileSlot",
                                 "tavoni/Tooltip",
                                 "tavoni/ScrolledStaticText",
                                 "tavoni/Combobox",
                                 "tavoni/ComboDropList",
                                 "tavoni/Slider",
                                 "tavoni/RadioButton",
                                 "tavoni/Checkbox",
                                 "DefaultWindow",
                                 "RenaiCustomDrawWindow"};
    // Numbers the windows w0, w1 and so on, since siblings may not share a name.
    int n = 0;
    for (const char* type : types)
    {
        SCOPED_TRACE(type);
        CEGUI::Window* window = nullptr;
        ASSERT_NO_THROW(window = Create(type, ("w" + std::to_string(n++)).c_str()));
        EXPECT_EQ(window->getType(), CEGUI::String(type));
        // Properties nothing names are not kept per window; those the layouts set are. Those the
        // toolkit bans on a look's parts go once a window is placed, from its parts too.
        EXPECT_FALSE(window->isPropertyPresent("Rotation"));
        EXPECT_TRUE(window->isPropertyPresent("Alpha"));
        for (CEGUI::Window* placed : Descendants(window))
        {
            EXPECT_FALSE(placed->isPropertyPresent("Size")) << placed->getNamePath();
            EXPECT_FALSE(placed->isPropertyPresent("AutoWindow")) << placed->getNamePath();
            EXPECT_TRUE(placed->isPropertyPresent("Area")) << placed->getNamePath();
        }
    }
    // The hover-settable buttons are our classes.
    EXPECT_NE(dynamic_cast<RenaiPushButton*>(Create("tavoni/Button", "b")), nullptr);
    EXPECT_NE(dynamic_cast<RenaiRadioButton*>(Create("tavoni/HighLiteButton", "h")), nullptr);
    EXPECT_EQ(Create("tavoni/CalendarButton", "day")->getChildAtIdx(0)->getType(),
              CEGUI::String("tavoni/StaticImage"));
    EXPECT_NO_THROW(Create("tavoni/ProgressBar", "bar")->setProperty("ProgressColor", "FF00FF00"));

    // Every look has the imagery its renderer asks for, in each state it can be in.
    for (size_t i = 0; i < myRoot_->getChildCount(); ++i)
    {
        // Gives each window a real area and some text, so that its look has something to lay out
        // when it is rendered.
        CEGUI::Window* window = myRoot_->getChildAtIdx(i);
        window->setArea(CEGUI::UDim(0, 10), CEGUI::UDim(0, 10), CEGUI::UDim(0, 120),
                        CEGUI::UDim(0, 60));
        window->setText("Text");
    }
    myRoot_->setSize(CEGUI::USize(CEGUI::UDim(1, 0), CEGUI::UDim(1, 0)));
    // Marks the context dirty first, because a clean one would reuse what it drew before and the
    // looks would not be asked for their imagery again.
    const auto render = [] {
        CEGUI::System::getSingleton().getDefaultGUIContext().markAsDirty();
        CEGUI::System::getSingleton().renderAllGUIContexts();
    };
    // The first of three passes: windows as created, then selected, hovered and with optional
    // parts on, then disabled. Imagery missing from a look makes the toolkit throw while
    // rendering.
    ASSERT_NO_THROW(render());
    for (size_t i = 0; i < myRoot_->getChildCount(); ++i)
    {
        CEGUI::Window* window = myRoot_->getChildAtIdx(i);
        if (auto* toggle = dynamic_cast<CEGUI::ToggleButton*>(window))
        {
            toggle->setSelected(true);
        }
        // Just some of the looks have these parts, and setting an unknown property would throw.
        for (const char* part : {"FrameEnabled", "BackgroundEnabled", "TitlebarEnabled"})
        {
            if (window->isPropertyPresent(part))
            {
                window->setProperty(part, "true");
            }
        }
        if (auto* button = dynamic_cast<RenaiPushButton*>(window))
        {
            button->setHovering(true);
        }
        if (auto* button = dynamic_cast<RenaiRadioButton*>(window))
        {
            button->setHovering(true);
        }
    }
    ASSERT_NO_THROW(render());
    // Disabling the root disables the windows under it, which keep the selection and hovering set
    // above.
    myRoot_->setDisabled(true);
    ASSERT_NO_THROW(render());
}

TEST_F(ToolkitTest, SkinImagesTheGameNames)
{
    LoadScheme();
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    for (const char* name :
         {"tavoni/MouseArrow", "tavoni/Null", "statbox/Player5", "statbox/15", "mapbg/northwest3",
          "calendarbg/Renaa", "phonebookrena/4", "bgthumbs/BACKGROUNDDUMMYUNKNOWN_PNG",
          "sunsigns/aquarius", "system/7", "textbox/speedInstant"})
    {
        EXPECT_TRUE(images.isDefined(name)) << name;
    }
    // Every imageset of the skin's table is loaded by the scheme.
    std::set<std::string> loaded;
    // Image names have the form imageset/image, so cutting at the slash leaves the imageset:
    // statbox/Player5 gives statbox. The set folds the many images of one imageset into one entry.
    for (auto it = images.getIterator(); !it.isAtEnd(); ++it)
    {
        const std::string name = it.getCurrentKey().c_str();
        loaded.insert(name.substr(0, name.find('/')));
    }
    std::ifstream table(BQ_SOURCE_DIR "/data/skin/tavoni-imagesets.txt");
    int imagesets = 0;
    // Reads the first word of a line and, if it is imageset, the name after it. Other kinds of
    // line are passed over.
    for (std::string kind, name; table >> kind;)
    {
        if (kind == "imageset" && table >> name)
        {
            ++imagesets;
            EXPECT_EQ(loaded.count(name), 1u) << name;
        }
        // Drops the rest of the line, so that the next read starts at a first word; kind merely
        // serves as a place to put it.
        std::getline(table, kind);
    }
    // Without this a table that is missing or empty would pass, since the loop would have nothing
    // to check.
    EXPECT_GT(imagesets, 20);

    // The button animation reads its step delay from the width of this image.
    EXPECT_EQ(images.get("circle/ticksBetween").getRenderedSize().d_width, 3.0f);
    EXPECT_NO_THROW(Context().getMouseCursor().setDefaultImage("tavoni/MouseArrow"));
    EXPECT_NO_THROW(Context().setDefaultTooltipType("tavoni/Tooltip"));
}

TEST_F(ToolkitTest, EscapedTextDrawsRunsInTheirColours)
{
    LoadScheme();
    CEGUI::Font& font = LoadFont("DejaVuSans-Regular-16");
    CEGUI::Window* text = Create("tavoni/StaticText", "text");
    text->setFont(&font);
    // The top corners get alpha 0.5 and the bottom ones 1.0, which shows where the alpha of an
    // escaped run comes from.
    const CEGUI::Colour given(0.1f, 0.2f, 0.3f, 0.5f);
    const CEGUI::ColourRect givenColours(given, given, CEGUI::Colour(0.1f, 0.2f, 0.3f, 1.0f),
                                         CEGUI::Colour(0.1f, 0.2f, 0.3f, 1.0f));

    const CaptureBuffer drawn = DrawText(text, "Hi \\CFF0000red\\c ok", givenColours);
    ASSERT_FALSE(drawn.myVertices.empty());
    // Colours in drawing order, runs of equal colour merged.
    std::vector<CEGUI::argb_t> order;
    for (const CEGUI::Vertex& v : drawn.myVertices)
    {
        const CEGUI::argb_t c = v.colour_val.getARGB();
        if (order.empty() || order.back() != c)
        {
            order.push_back(c);
        }
    }
    // The escape replaces red, green and blue but takes its alpha from the given colours: (0.5 +
    // 0.5) / 2 = 0.5. The bottom alpha of 1.0 plays no part.
    const CEGUI::argb_t red = CEGUI::Colour(1, 0, 0, 0.5f).getARGB();  // alpha: mean of the top two
    // Text before the run, the run itself and text after it. There may be more entries, because
    // the outer text shades from alpha 0.5 to 1.0 and so has more than one colour.
    ASSERT_GE(order.size(), 3u);
    EXPECT_NE(std::find(order.begin(), order.end(), red), order.end());
    // The first and last vertices are not red, so the escape starts where it is written and the \c
    // ends it.
    EXPECT_NE(order.front(), red);
    EXPECT_NE(order.back(), red);
    const std::size_t reds =
        std::count_if(drawn.myVertices.begin(), drawn.myVertices.end(),
                      [&](const CEGUI::Vertex& v) { return v.colour_val.getARGB() == red; });
    EXPECT_EQ(reds, 3u * 6u);  // three glyphs of two triangles

    // Escape characters are not measured.
    const CEGUI::RenderedString escaped =
        text->getRenderedStringParser().parse("Hi \\CFF0000red\\c ok", &font, nullptr);
    const CEGUI::RenderedString visible =
        text->getRenderedStringParser().parse("Hi red ok", &font, nullptr);
    // A pixel of tolerance, as one string is measured in three pieces and the other in one.
    EXPECT_NEAR(escaped.getPixelSize(text, 0).d_width, visible.getPixelSize(text, 0).d_width, 1.0f);
    // RenaiTextExtent works on the raw text and must skip the same escapes that the parser does.
    EXPECT_FLOAT_EQ(RenaiTextExtent(font, "Hi \\CFF0000red\\c ok"),
                    font.getTextExtent("Hi red ok"));
    // A short escape at the line's end is drawn and measured as text.
    EXPECT_FLOAT_EQ(RenaiTextExtent(font, "ok\\c"), font.getTextExtent("ok\\c"));
}

TEST_F(ToolkitTest, TextScalesWithTheWindowAgainstItsRememberedSize)
{
    LoadScheme();
    CEGUI::Font& font = LoadFont("Fontin-Regular-20");
    CEGUI::Window* text = Create("tavoni/StaticText", "text");
    text->setFont(&font);
    text->setSize(CEGUI::USize(CEGUI::UDim(0, 200), CEGUI::UDim(0, 50)));
    const CEGUI::ColourRect white(CEGUI::Colour(1, 1, 1, 1));
    // Nothing is remembered yet, so this is the text at its natural size.
    const CEGUI::Sizef plain = DrawText(text, "Wide text", white).Extent();

    // Has to come before the resize: the size held now, 200 by 50, is what later sizes are divided
    // by. At 240 by 60 both ratios are 1.2.
    rememberArea(text);
    text->setSize(CEGUI::USize(CEGUI::UDim(0, 240), CEGUI::UDim(0, 60)));
    const CEGUI::Sizef grown = DrawText(text, "Wide text", white).Extent();
    EXPECT_NEAR(grown.d_width / plain.d_width, 1.2f, 0.01f);
    EXPECT_NEAR(grown.d_height / plain.d_height, 1.2f, 0.01f);
    EXPECT_NEAR(text->getRenderedString().getPixelSize(text, 0).d_width,
                1.2f * font.getTextExtent(text->getText()), 0.5f);

    // Back at the remembered size the scale is exactly 1, since it is worked out from the present
    // size and does not build up over several resizes.
    text->setSize(CEGUI::USize(CEGUI::UDim(0, 200), CEGUI::UDim(0, 50)));
    EXPECT_EQ(TextScale(text), CEGUI::Vector2f(1.0f, 1.0f));
    EXPECT_NEAR(DrawText(text, "Wide text", white).Extent().d_width, plain.d_width, 0.01f);
}

TEST_F(ToolkitTest, WrappedTextKeepsItsLinesWhenTheWindowGrows)
{
    LoadScheme();
    CEGUI::Font& font = LoadFont("Fontin-Regular-14");
    CEGUI::Window* text = Create("tavoni/StaticText", "text");
    text->setFont(&font);
    text->setProperty("HorzFormatting", "WordWrapLeftAligned");
    text->setSize(CEGUI::USize(CEGUI::UDim(0, 200), CEGUI::UDim(0, 300)));
    text->setText(
        "The swings are so relaxing. Just be careful of the screaming kids in the park today.");
    const auto* renderer = static_cast<const RenaiStaticText*>(text->getWindowRenderer());
    // The height divided by the line spacing is the number of lines. At least three are required,
    // so that wrapping really takes place.
    const float lines = renderer->getVerticalTextExtent() / font.getLineSpacing();
    ASSERT_GE(lines, 3.0f);

    // Wrapping measures at the window's scale: the same words fit each line when both grow.
    rememberArea(text);
    text->setSize(CEGUI::USize(CEGUI::UDim(0, 240), CEGUI::UDim(0, 360)));
    // Lines are now 1.2 spacings high, so dividing by that gives the count again. Had wrapping
    // measured the text unscaled, the wider window would take more words on a line and the count
    // could drop.
    EXPECT_NEAR(renderer->getVerticalTextExtent() / (1.2f * font.getLineSpacing()), lines, 0.01f);
    EXPECT_LE(renderer->getHorizontalTextExtent(), 240.0f);
}

TEST_F(ToolkitTest, RememberedGettersUseTheRememberedArea)
{
    CEGUI::Window* parent = Create("DefaultWindow", "parent");
    // A parent of 200 by 100 makes the child's edges 0.25 * 200 + 10 = 60, 0.1 * 100 - 5 = 5, 0.75
    // * 200 + 30 = 180 and 0.6 * 100 + 15 = 75, so the child is 120 by 70 pixels.
    parent->setSize(CEGUI::USize(CEGUI::UDim(0, 200), CEGUI::UDim(0, 100)));
    CEGUI::Window* child = Create("DefaultWindow", "child", parent);
    CEGUI::Window* grandchild = Create("DefaultWindow", "grandchild", child);
    child->setArea(CEGUI::URect(CEGUI::UDim(0.25f, 10), CEGUI::UDim(0.1f, -5),
                                CEGUI::UDim(0.75f, 30), CEGUI::UDim(0.6f, 15)));
    EXPECT_FALSE(isAreaRemembered(child));
    // Remembers the parent and the windows below it, the grandchild included.
    rememberArea(parent);
    EXPECT_TRUE(isAreaRemembered(child));
    EXPECT_TRUE(isAreaRemembered(grandchild));

    // Changes the live area, so a getter that read the window and not the remembered copy would
    // return 0 for the positions and 1 for the sizes.
    child->setArea(
        CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(1, 0), CEGUI::UDim(1, 0)));
    // The pixel part is turned into a fraction of the parent and added to the scale: 10 / 200 +
    // 0.25 = 0.3.
    EXPECT_FLOAT_EQ(getRememberedRelativeXPosition(child), 10.0f / 200 + 0.25f);
    EXPECT_FLOAT_EQ(getRememberedRelativeYPosition(child), -5.0f / 100 + 0.1f);
    EXPECT_FLOAT_EQ(getRememberedAbsoluteXPosition(child), 60.0f);
    EXPECT_FLOAT_EQ(getRememberedAbsoluteYPosition(child), 5.0f);
    EXPECT_FLOAT_EQ(getRememberedRelativeWidth(child), 0.5f + 20.0f / 200);
    EXPECT_FLOAT_EQ(getRememberedRelativeHeight(child), 0.5f + 20.0f / 100);
    EXPECT_EQ(getRememberedPixelSize(child), CEGUI::Sizef(120, 70));

    // A later rememberArea overwrites the copy; a parent of size 0 gives relative 0.
    rememberArea(child);
    // The copy now holds the full-size area set above, so the width is the whole parent.
    EXPECT_FLOAT_EQ(getRememberedRelativeWidth(child), 1.0f);
    // The remembered areas stay as they are, yet the results become 0, so the fraction is taken
    // against the parent's present size, and a size of 0 is handled without dividing by it.
    parent->setSize(CEGUI::USize(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0)));
    EXPECT_EQ(getRememberedRelativeWidth(child), 0.0f);
    EXPECT_EQ(getRememberedRelativeXPosition(child), 0.0f);

    // Destroying a remembered window drops its entry; a new window starts unremembered.
    CEGUI::WindowManager::getSingleton().destroyWindow(parent);
    // Destroyed windows wait in a pool until this frees them. A new window may then get the
    // address of an old one, and an entry left behind would make it look remembered.
    CEGUI::WindowManager::getSingleton().cleanDeadPool();
    EXPECT_FALSE(isAreaRemembered(Create("DefaultWindow", "fresh")));

    // The same in a toolkit started again, and a remembered window keeps no event of its own.
    TearDown();
    // Starts the toolkit again, which also leaves the fixture in the state its own final TearDown
    // expects. Windows made before this point are gone.
    SetUp();
    CEGUI::Window* again = Create("DefaultWindow", "again");
    rememberArea(again);
    EXPECT_TRUE(isAreaRemembered(again));
    // The entry must go when the window does, and this shows that no subscription on the window is
    // needed for that.
    EXPECT_FALSE(again->isEventPresent(CEGUI::Window::EventDestructionStarted));
    CEGUI::WindowManager::getSingleton().destroyWindow(again);
    CEGUI::WindowManager::getSingleton().cleanDeadPool();
    EXPECT_FALSE(isAreaRemembered(again));
}

TEST_F(ToolkitTest, WindowHelpers)
{
    LoadScheme();
    CEGUI::Window* panel = Create("DefaultWindow", "textbox");
    CEGUI::Window* console = Create("DefaultWindow", "console", panel);
    CEGUI::Window* option = Create("DefaultWindow", "option", console);
    // A window is found by its full path, by the tail of a path that starts at a deeper window, or
    // by its bare name.
    EXPECT_EQ(findWindow(myRoot_, "textbox/console/option"), option);
    EXPECT_EQ(findWindow(myRoot_, "console/option"), option);
    EXPECT_EQ(findWindow(myRoot_, "option"), option);
    // A path whose last part does not exist gives null, and not the last window that did match.
    EXPECT_EQ(findWindow(myRoot_, "console/missing"), nullptr);
    EXPECT_EQ(findWindow(myRoot_, "missing"), nullptr);
    EXPECT_EQ(findWindow(nullptr, "console"), nullptr);

    panel->setSize(CEGUI::USize(CEGUI::UDim(0, 400), CEGUI::UDim(0, 200)));
    // In a parent of 400 by 200 the fractions 0.5 and 0.25 give 200 by 50 pixels.
    setRelativeArea(console, 0.1f, 0.2f, 0.5f, 0.25f);
    EXPECT_EQ(console->getPixelSize(), CEGUI::Sizef(200, 50));
    // The getters count the pixel part as well: 0.1 + 20 / 400 = 0.15.
    console->setXPosition(CEGUI::UDim(0.1f, 20));
    EXPECT_FLOAT_EQ(getRelativeXPosition(console), 0.15f);
    EXPECT_FLOAT_EQ(getRelativeWidth(console), 0.5f);
    setRelativeHeight(console, 0.5f);
    EXPECT_FLOAT_EQ(getRelativeHeight(console), 0.5f);
    // With a parent of width 0 the result is 0, as with the remembered getters.
    panel->setSize(CEGUI::USize(CEGUI::UDim(0, 0), CEGUI::UDim(0, 200)));
    EXPECT_EQ(getRelativeXPosition(console), 0.0f);

    // The cast is unchecked; the scheme test confirms that these types create our classes.
    auto* button = static_cast<RenaiPushButton*>(Create("tavoni/Button", "button"));
    // Hovering is set from code here, with no mouse event involved.
    button->setHovering(true);
    EXPECT_TRUE(button->isHovering());
    button->setHovering(false);
    EXPECT_FALSE(button->isHovering());
    auto* entry = static_cast<RenaiRadioButton*>(Create("tavoni/HighLiteButton", "entry"));
    entry->setHovering(true);
    EXPECT_TRUE(entry->isHovering());
}

TEST_F(ToolkitTest, PlayerTextIsShownAsWritten)
{
    LoadScheme();
    CEGUI::Font& font = LoadFont("DejaVuSans-Regular-16");
    CEGUI::Window* name = Create("tavoni/StaticText", "name");
    name->setFont(&font);
    // The default parser knows only our escapes: the toolkit's markup stays text.
    const CEGUI::String markup = "[colour='FFFF0000']Rena";
    // If the markup were understood, just the name after the bracket would be measured and the
    // width would fall well short.
    name->setText(markup);
    EXPECT_NEAR(name->getRenderedString().getPixelSize(name, 0).d_width, font.getTextExtent(markup),
                0.5f);

    const CEGUI::String typed = "Ann\\CFF0000ie";
    // Given through setText this would turn the last two letters red and hide the escape. Here the
    // escape must stay visible, so the width is that of every character typed, while getText still
    // returns the text unchanged.
    setUserText(name, typed);
    EXPECT_EQ(name->getText(), typed);
    EXPECT_NEAR(name->getRenderedString().getPixelSize(name, 0).d_width, font.getTextExtent(typed),
                0.5f);
}

// Text from files decodes as UTF-8; what is malformed becomes U+FFFD, one per broken sequence,
// and nothing after the terminator is read (each case sits at the very end of its own buffer).
TEST(Utf8Text, MalformedSequencesAreReplacedAndTheTerminatorEndsTheText)
{
    const CEGUI::utf32 bad = 0xFFFD;
    struct Case
    {
        std::string bytes;
        std::vector<CEGUI::utf32> expected;
    };
    // The valid row holds two, three and four-byte forms: C3 A9 is U+00E9, E6 BC A2 is U+6F22 and
    // F0 9F 98 80 is U+1F600. A sequence cut after a good start counts as one broken piece, so E6
    // BC gives a single U+FFFD. Bytes that cannot begin or continue a valid sequence are replaced
    // one by one: E0 80 AF gives three, because 80 may not follow E0.
    const Case cases[] = {
        {"Ann", {'A', 'n', 'n'}},
        {"\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80", {0xE9, 0x6F22, 0x1F600}},
        {"Ann\xE6\xBC", {'A', 'n', 'n', bad}},                // cut three-byte sequence
        {"Ann\xF0\x9F", {'A', 'n', 'n', bad}},                // cut four-byte sequence
        {"\xF0\x9F\x98", {bad}},                              // cut just before its last byte
        {"\xBCx", {bad, 'x'}},                                // stray continuation byte
        {"\xE6x\xBC", {bad, 'x', bad}},                       // lead without its continuation
        {"\xC0\xAF\xE0\x80\xAF", {bad, bad, bad, bad, bad}},  // overlong forms
        {"\xED\xA0\x80", {bad, bad, bad}},                    // a surrogate
        {"\xF4\x90\x80\x80\xFF", {bad, bad, bad, bad, bad}},  // past U+10FFFF, 0xFF
        {"\xF4\x8F\xBF\xBF\xEF\xBF\xBD", {0x10FFFF, 0xFFFD}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        // The vector is filled from the exact bytes plus a terminator, so reading on after the
        // terminator would leave the vector's elements.
        std::vector<char> exact(c.bytes.begin(), c.bytes.end());
        exact.push_back('\0');
        const CEGUI::String text = stringFromUtf8(exact.data());
        EXPECT_EQ(std::vector<CEGUI::utf32>(text.begin(), text.end()), c.expected);
    }
    // A null pointer counts as empty text.
    EXPECT_TRUE(stringFromUtf8(nullptr).empty());
}

TEST_F(ToolkitTest, BadTextureFilesFailWithTheLoaderMessage)
{
    // myRoot is a directory path, unlike myRoot_, the root window used by the other tests.
    const std::string path = myRoot + "/broken.tga";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded. Its 37 characters outlast the 18-byte header, but the first one, n, is 110 and as
    // an identification length would reach beyond the end of the file.
    std::ofstream(path, std::ios::binary) << "not a picture at all, but long enough";
    try
    {
        myRenderer->createTexture("broken", path, "");
        // Reached when the load succeeds, which must fail the test.
        FAIL() << "no exception";
    }
    catch (const CEGUI::Exception& e)
    {
        // Looks for the message inside the whole text, so whatever the toolkit puts around it does
        // not matter.
        EXPECT_NE(
            std::string(e.getMessage().c_str())
                .find("OpenGLTexture::loadFromFile - internal Targa loader failed to load image '" +
                      path + "'."),
            std::string::npos)
            << e.getMessage();
    }
}

}  // namespace
