// Our fonts against the toolkit's own FreeType font, on the OpenGL renderer (Xvfb + Mesa): text
// draws pixel for pixel the same, glyph textures follow the glyphs in use, and a toolkit restart
// leaves no page behind. Frames are drawn into a framebuffer object the size of the game's window.
#include "Toolkit/font.h"
#include "Toolkit/framerenderer.h"
#include "Toolkit/toolkit.h"
#include "glsurface.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/OpenGL/GLRenderer.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int theWidth = 1024;
constexpr int theHeight = 768;

// A line with descenders, Latin-1 accents, characters of another glyph page (dash, ellipsis)
// and one the skin's cut fonts lack (Cyrillic Ya).
const CEGUI::String theLine = CEGUI::String(
    "Quick jagt Fj\xc3\xb6rd, \xc3\x84\xc3\x89\xc3\x9f"
    "\xe2\x80\x94\xe2\x80\xa6 \xd0\xaf 0123?");

struct GlTextures
{
    size_t bytes = 0;
    int largest = 0;
};

// Every 2D texture GL holds now, each at the size of the format it is stored in.
GlTextures LiveTextures()
{
    GlTextures live;
    for (GLuint name = 1; name < 4096; ++name)
    {
        if (!glIsTexture(name))
            continue;
        GLint width = 0;
        GLint height = 0;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        GLint bits = 0;
        for (GLenum channel :
             {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
              GL_TEXTURE_ALPHA_SIZE, GL_TEXTURE_LUMINANCE_SIZE, GL_TEXTURE_INTENSITY_SIZE})
        {
            GLint size = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, channel, &size);
            bits += size;
        }
        live.bytes += static_cast<size_t>(width) * height * bits / 8;
        live.largest = std::max({live.largest, width, height});
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return live;
}

class FontTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(myGL.Open("font test", theWidth, theHeight));
        // The renderer loads the GL entry points the framebuffer needs.
        myRenderer = &RenaiFrameRenderer::Create(CEGUI::Sizef(theWidth, theHeight));
        ASSERT_NO_FATAL_FAILURE(myTarget.Create(theWidth, theHeight));
        myPreviousFolder = std::filesystem::current_path();
        std::filesystem::current_path(BQ_BINARY_DIR "/content");
        myLog = (std::filesystem::temp_directory_path() /
                 ("bq-font-" + std::to_string(getpid()) + ".log"))
                    .string();
        myProvider = new CEGUI::DefaultResourceProvider;
        RenaiToolkitStart(*myRenderer, myProvider, myLog);
        myNoFonts = LiveTextures();
    }

    static void TearDownTestSuite()
    {
        if (myRenderer)
        {
            RenaiToolkitStop();
            delete myProvider;
            CEGUI::OpenGLRenderer::destroy(*myRenderer);
            std::filesystem::current_path(myPreviousFolder);
            std::remove(myLog.c_str());
        }
        myTarget.Delete();
        myGL.Close();
    }

    void SetUp() override { ASSERT_NE(myRenderer, nullptr); }
    void TearDown() override { CEGUI::FontManager::getSingleton().destroyAll(); }

    static CEGUI::Font& SkinFont(const std::string& name)
    {
        return RenaiCreateFont("./datafiles/tavoni/fonts/" + name + ".font");
    }

    // The toolkit's own font with the parameters of ours.
    static std::unique_ptr<CEGUI::FreeTypeFont> Reference(const CEGUI::FreeTypeFont& font)
    {
        return std::make_unique<CEGUI::FreeTypeFont>(
            font.getName() + "/reference", font.getPointSize(), font.isAntiAliased(),
            font.getFileName(), "", font.getAutoScaled(), font.getNativeResolution());
    }

    // A frame with the text drawn in white at a position off the pixel grid, as RGBA bytes. A
    // scaled glyph samples its texels between their centres, and so the empty texels around it.
    static std::vector<uint8_t> Draw(const CEGUI::Font& font, const CEGUI::String& text,
                                     float scale = 1.0f)
    {
        CEGUI::GeometryBuffer& buffer = myRenderer->createGeometryBuffer();
        buffer.setClippingRegion(CEGUI::Rectf(0, 0, theWidth, theHeight));
        font.drawText(buffer, text, CEGUI::Vector2f(10.25f, 20.5f), nullptr,
                      CEGUI::ColourRect(CEGUI::Colour(1, 1, 1, 1)), 0.0f, scale, scale);
        glBindFramebuffer(GL_FRAMEBUFFER, myTarget.framebuffer);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        myRenderer->beginRendering();
        myRenderer->getDefaultRenderTarget().activate();
        buffer.draw();
        myRenderer->getDefaultRenderTarget().deactivate();
        myRenderer->endRendering();
        myRenderer->destroyGeometryBuffer(buffer);
        std::vector<uint8_t> pixels(static_cast<size_t>(theWidth) * theHeight * 4);
        glReadPixels(0, 0, theWidth, theHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static size_t LitPixels(const std::vector<uint8_t>& frame)
    {
        size_t lit = 0;
        for (size_t i = 0; i < frame.size(); i += 4)
            lit += frame[i] != 0 ? 1 : 0;
        return lit;
    }

    // Draws the text with the font and with the toolkit's own for it: at the text's own size
    // the frames match byte for byte. Scaled, a pixel samples its glyph between texels, and the
    // GPU rounds that place relative to where the glyph lies in its texture: a step or two of
    // 255 on a few pixels, where a wrong glyph or a missing empty texel around one differs by
    // dozens.
    static void ExpectDrawnAsTheToolkitsOwn(const CEGUI::FreeTypeFont& font,
                                            const CEGUI::String& text)
    {
        const std::unique_ptr<CEGUI::FreeTypeFont> reference = Reference(font);
        for (const float scale : {1.0f, 0.8f, 1.3f})
        {
            SCOPED_TRACE(scale);
            const std::vector<uint8_t> ours = Draw(font, text, scale);
            const std::vector<uint8_t> theirs = Draw(*reference, text, scale);
            EXPECT_GT(LitPixels(ours), 500u);
            int largest = 0;
            for (size_t i = 0; i < ours.size(); ++i)
                largest = std::max(largest, std::abs(ours[i] - theirs[i]));
            EXPECT_LE(largest, scale == 1.0f ? 0 : 2);
        }
        EXPECT_EQ(font.getTextExtent(text), reference->getTextExtent(text));
        EXPECT_EQ(font.getLineSpacing(), reference->getLineSpacing());
        EXPECT_EQ(font.getBaseline(), reference->getBaseline());
    }

    static inline TestGLWindow myGL;
    static inline TestFramebuffer myTarget;
    static inline CEGUI::OpenGLRenderer* myRenderer = nullptr;
    static inline CEGUI::ResourceProvider* myProvider = nullptr;
    static inline std::string myLog;
    static inline std::filesystem::path myPreviousFolder;
    static inline GlTextures myNoFonts;
};

TEST_F(FontTest, TextDrawsAsWithTheToolkitsOwnFontPixelForPixelAtItsOwnSize)
{
    for (const char* name : {"Fontin-Regular-12", "Fontin-Regular-20", "Fontin-Regular-45",
                             "Fontin-Italic-14", "DejaVuSans-Bold-16", "Fontin-Bold-8"})
    {
        SCOPED_TRACE(name);
        auto& font = dynamic_cast<RenaiFont&>(SkinFont(name));
        EXPECT_EQ(font.getGlyphData(0x042F), nullptr);  // the cut font lacks it: skipped
        ExpectDrawnAsTheToolkitsOwn(font, theLine);
    }
    SCOPED_TRACE("not anti-aliased");
    const RenaiFont mono("mono", 16, false, "datafiles/tavoni/fonts/DejaVuSans.ttf", "",
                         CEGUI::ASM_Vertical, CEGUI::Sizef(1024, 768));
    ExpectDrawnAsTheToolkitsOwn(mono, theLine);
}

TEST_F(FontTest, GlyphTexturesFollowTheGlyphsInUse)
{
    // A title word in the largest font, then the same in smaller ones.
    for (const char* name : {"Fontin-Regular-45", "Fontin-Regular-42", "Fontin-Regular-20",
                             "Fontin-Regular-12", "DejaVuSans-Regular-12"})
        EXPECT_GT(LitPixels(Draw(SkinFont(name), "Brenmoor")), 50u) << name;
    // One page, its glyphs white: two bytes a texel hold them.
    const GlTextures used = LiveTextures();
    EXPECT_LE(used.largest, 512);
    EXPECT_LE(used.bytes - myNoFonts.bytes, 512u * 512u * 2u);
}

TEST_F(FontTest, SkinFontsAreOursByNameOnceEach)
{
    CEGUI::Font& created = SkinFont("Fontin-Regular-20");
    CEGUI::Font& named = CEGUI::FontManager::getSingleton().get("Fontin-Regular-20");
    EXPECT_EQ(&named, &created);
    EXPECT_NE(dynamic_cast<RenaiFont*>(&named), nullptr);
    EXPECT_EQ(&SkinFont("Fontin-Regular-20"), &created);  // an existing font is returned
    EXPECT_EQ(created.getAutoScaled(), CEGUI::ASM_Vertical);
    EXPECT_EQ(created.getNativeResolution(), CEGUI::Sizef(1024, 768));
    EXPECT_EQ(dynamic_cast<RenaiFont&>(created).getPointSize(), 20.0f);

    // A file of another version is refused as the toolkit refuses it, and nothing is added.
    const std::string old = myLog + ".font";
    std::ofstream(old) << "<?xml version=\"1.0\" ?><Font version=\"2\" name=\"Old\" "
                          "filename=\"datafiles/tavoni/fonts/DejaVuSans.ttf\" type=\"FreeType\" "
                          "size=\"12\"/>";
    EXPECT_THROW(RenaiCreateFont(old), CEGUI::InvalidRequestException);
    std::remove(old.c_str());
    EXPECT_FALSE(CEGUI::FontManager::getSingleton().isDefined("Old"));
}

TEST_F(FontTest, AFullPageOpensANewOneAndARestartLeavesNoPageBehind)
{
    // Glyphs big enough that a page holds only a few.
    const std::string file = myLog + ".font";
    std::ofstream(file) << "<?xml version=\"1.0\" ?><Font version=\"3\" name=\"Big\" "
                           "filename=\"datafiles/tavoni/fonts/DejaVuSerif.ttf\" "
                           "type=\"FreeType\" size=\"120\"/>";
    const CEGUI::String letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run == 0 ? "first start" : "after a restart");
        auto& font = dynamic_cast<RenaiFont&>(RenaiCreateFont(file));
        size_t opening = 0;
        while (opening < letters.size() && RenaiGlyphAtlas::Pages().size() < 2)
            font.getGlyphData(letters[opening++]);
        ASSERT_EQ(RenaiGlyphAtlas::Pages().size(), 2u);
        ASSERT_GT(opening, 2u);
        // The glyph that opened the second page between two from the first.
        ExpectDrawnAsTheToolkitsOwn(font, letters.substr(opening - 3, 3));

        RenaiToolkitStop();
        EXPECT_TRUE(RenaiGlyphAtlas::Pages().empty());
        EXPECT_EQ(LiveTextures().bytes, myNoFonts.bytes);
        RenaiToolkitStart(*myRenderer, myProvider, myLog);
    }
    std::remove(file.c_str());
}

}  // namespace
