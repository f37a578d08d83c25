// Pixel tests on the OpenGL renderer (Xvfb + Mesa): custom draws in window order, texture
// read-back, power-of-two textures and frames drawn by area. The GL context comes from SDL2 directly; frames are drawn
// into a framebuffer object, so other windows on the shared display cannot hide pixels.
#include "glsurface.h"
#include "Toolkit/customdraw.h"
#include "Toolkit/frameclip.h"
#include "Toolkit/framerenderer.h"
#include "Toolkit/texture.h"
#include "Toolkit/toolkit.h"

#include <CEGUI/RendererModules/OpenGL/GLRenderer.h>
#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int theSize = 128;

struct Square
{
    float red, green, blue;
    CEGUI::Window* window = nullptr;
    int draws = 0;
};

// Fills the window's pixel rectangle with its colour, in whatever GL state the toolkit left.
void DrawSquare(void* data)
{
    auto* square = static_cast<Square*>(data);
    ++square->draws;
    const CEGUI::Rectf r = square->window->getUnclippedOuterRect().get();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, theSize, theSize, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor3f(square->red, square->green, square->blue);
    glRectf(r.left(), r.top(), r.right(), r.bottom());
}

// One window, context and renderer for the whole suite: creating and dropping GL contexts over
// and over on the shared display is not what the game does, and each test only needs a fresh
// root window.
class RenderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(myGL.Open("render test", theSize, theSize));
        myLog = (std::filesystem::temp_directory_path() /
                 ("bq-render-" + std::to_string(getpid()) + ".log"))
                    .string();
        myRenderer = &RenaiFrameRenderer::Create(CEGUI::Sizef(theSize, theSize));
        ASSERT_NO_FATAL_FAILURE(myTarget.Create(theSize, theSize));
        myProvider = new CEGUI::DefaultResourceProvider;
        RenaiToolkitStart(*myRenderer, myProvider, myLog.c_str());
    }

    static void TearDownTestSuite()
    {
        if (myRenderer)
        {
            RenaiToolkitStop();
            delete myProvider;
            CEGUI::OpenGLRenderer::destroy(*myRenderer);
            myTarget.Delete();
            std::remove(myLog.c_str());
        }
        myGL.Close();
    }

    void SetUp() override
    {
        ASSERT_NE(myRenderer, nullptr);
        myRoot = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "root");
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(myRoot);
    }

    void TearDown() override
    {
        if (myRoot)
        {
            CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
            CEGUI::WindowManager::getSingleton().destroyWindow(myRoot);
            CEGUI::WindowManager::getSingleton().cleanDeadPool();
        }
    }

    RenaiCustomDrawWindow* AddSquare(Square& square, const char* name, float x, float y)
    {
        auto* window = static_cast<RenaiCustomDrawWindow*>(
            CEGUI::WindowManager::getSingleton().createWindow("RenaiCustomDrawWindow", name));
        window->setArea(CEGUI::UDim(0, x), CEGUI::UDim(0, y), CEGUI::UDim(0, 64),
                        CEGUI::UDim(0, 64));
        square.window = window;
        window->setCustomDraw(DrawSquare, &square);
        myRoot->addChild(window);
        return window;
    }

    static void Frame()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, myTarget.framebuffer);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        CEGUI::System::getSingleton().renderAllGUIContexts();
    }

    // Pixel at (x, y) from the top-left, as RGB bytes.
    static std::array<int, 3> Pixel(int x, int y)
    {
        unsigned char rgba[4] = {};
        glReadPixels(x, theSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    static inline TestGLWindow myGL;
    static inline TestFramebuffer myTarget;
    static inline CEGUI::OpenGLRenderer* myRenderer = nullptr;
    static inline CEGUI::ResourceProvider* myProvider = nullptr;
    static inline std::string myLog;
    CEGUI::Window* myRoot = nullptr;
};

TEST_F(RenderTest, CustomDrawsFollowWindowOrderOnEveryFrame)
{
    Square red{1, 0, 0}, blue{0, 0, 1};
    RenaiCustomDrawWindow* first = AddSquare(red, "red", 10, 10);
    AddSquare(blue, "blue", 40, 40);

    Frame();
    EXPECT_EQ(Pixel(20, 20), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Pixel(60, 60), (std::array<int, 3>{0, 0, 255}));  // overlap: the later window on top
    EXPECT_EQ(Pixel(100, 100), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(Pixel(5, 120), (std::array<int, 3>{0, 0, 0}));

    first->moveToFront();
    Frame();
    EXPECT_EQ(Pixel(60, 60), (std::array<int, 3>{255, 0, 0}));

    // Nothing changes: the toolkit redraws its cached queue, and the draws still run each frame.
    const int before = red.draws;
    for (int i = 0; i < 3; ++i)
    {
        Frame();
    }
    EXPECT_EQ(red.draws, before + 3);
    EXPECT_EQ(blue.draws, before + 3);
    EXPECT_EQ(Pixel(60, 60), (std::array<int, 3>{255, 0, 0}));
}

// The state a custom draw sees, as far as a draw of ours can change it.
struct SeenState
{
    std::vector<GLboolean> enabled;
    std::vector<GLfloat> floats;
    std::vector<GLint> ints;
    bool operator==(const SeenState& other) const
    {
        return enabled == other.enabled && floats == other.floats && ints == other.ints;
    }
};

void RecordState(void* data)
{
    auto* seen = static_cast<SeenState*>(data);
    *seen = {};
    for (GLenum capability :
         {GL_LIGHTING, GL_LIGHT0, GL_COLOR_MATERIAL, GL_NORMALIZE, GL_TEXTURE_2D, GL_BLEND,
          GL_ALPHA_TEST, GL_DEPTH_TEST, GL_CULL_FACE, GL_FOG, GL_SCISSOR_TEST})
        seen->enabled.push_back(glIsEnabled(capability));
    auto floats = [&](GLenum name, int count) {
        std::vector<GLfloat> values(16);
        glGetFloatv(name, values.data());
        seen->floats.insert(seen->floats.end(), values.begin(), values.begin() + count);
    };
    floats(GL_CURRENT_COLOR, 4);
    floats(GL_CURRENT_NORMAL, 3);
    floats(GL_CURRENT_TEXTURE_COORDS, 4);
    for (GLenum face : {GL_FRONT, GL_BACK})
        for (GLenum property : {GL_AMBIENT, GL_DIFFUSE})
        {
            GLfloat material[4] = {};
            glGetMaterialfv(face, property, material);
            seen->floats.insert(seen->floats.end(), material, material + 4);
        }
    for (GLenum name : {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA,
                        GL_TEXTURE_BINDING_2D, GL_SHADE_MODEL, GL_MATRIX_MODE})
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        seen->ints.push_back(value);
    }
    GLint scissor[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    seen->ints.insert(seen->ints.end(), scissor, scissor + 4);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    seen->ints.push_back(mode);
}

// Changes everything the game's own draws change, and leaves it changed.
void ChangeState(void*)
{
    static GLuint texture = 0;
    if (texture == 0)
        glGenTextures(1, &texture);
    glEnable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColor4f(0.25f, 0.5f, 0.75f, 0.5f);
    glNormal3f(0.0f, 1.0f, 0.0f);
    glTexCoord2f(0.5f, 0.5f);
    const GLfloat material[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material);
    glBindTexture(GL_TEXTURE_2D, texture);
    glScissor(1, 2, 3, 4);
    glShadeModel(GL_FLAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_PROJECTION);
}

TEST_F(RenderTest, ACustomDrawFindsTheStateAsTheOneBeforeItLeftIt)
{
    SeenState alone;
    auto* recorder = static_cast<RenaiCustomDrawWindow*>(
        CEGUI::WindowManager::getSingleton().createWindow("RenaiCustomDrawWindow", "recorder"));
    recorder->setArea(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(1, 0), CEGUI::UDim(1, 0));
    recorder->setCustomDraw(RecordState, &alone);
    myRoot->addChild(recorder);
    Frame();
    ASSERT_FALSE(alone.enabled.empty());

    // The same frame with a draw before it that changes all it can.
    auto* changer = static_cast<RenaiCustomDrawWindow*>(
        CEGUI::WindowManager::getSingleton().createWindow("RenaiCustomDrawWindow", "changer"));
    changer->setArea(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(1, 0), CEGUI::UDim(1, 0));
    changer->setCustomDraw(ChangeState, nullptr);
    myRoot->addChild(changer);
    changer->moveToBack();
    SeenState after;
    recorder->setCustomDraw(RecordState, &after);
    Frame();
    EXPECT_TRUE(after == alone);
    EXPECT_EQ(after.floats, alone.floats);
    EXPECT_EQ(after.ints, alone.ints);
}

TEST_F(RenderTest, TexturesReadBackAsRgbaTopRowFirst)
{
    // 2 x 2, 24 bits, bottom row first: bottom = blue, white; top = red, green.
    const unsigned char tga[] = {0, 0,  2, 0,   0, 0, 0,   0,   0,   0, 0, 0,   2, 0,   2,
                                 0, 24, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0};
    const std::string path = myLog + ".tga";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tga), sizeof tga);
    CEGUI::Texture& texture = myRenderer->createTexture("picture", path, "");
    std::remove(path.c_str());

    RenaiTextureBuffer pixels(texture);
    ASSERT_EQ(pixels.getWidth(), 2u);
    const std::vector<uint8_t> expected = {255, 0, 0,   255, 0,   255, 0,   255,
                                           0,   0, 255, 255, 255, 255, 255, 255};
    const std::vector<uint8_t>& first = pixels.getBuffer();
    EXPECT_EQ(first, expected);

    // Once grabbed the buffer is kept: a later change to the texture is not read again.
    const uint8_t black[16] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    texture.blitFromMemory(black, CEGUI::Rectf(0, 0, 2, 2));
    const std::vector<uint8_t>& second = pixels.getBuffer();
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(second, expected);
    EXPECT_EQ(RenaiTextureBuffer(texture).getBuffer()[0], 0);
}

TEST_F(RenderTest, SizedTexturesArePowersOfTwo)
{
    EXPECT_EQ(createTexture(*myRenderer, "movie", 600.0f).getSize(), CEGUI::Sizef(1024, 1024));
    EXPECT_EQ(createTexture(*myRenderer, "exact", 512.0f).getSize(), CEGUI::Sizef(512, 512));
}

}  // namespace

using Rgb = std::array<int, 3>;
constexpr Rgb theRed{255, 0, 0};
constexpr Rgb theBlack{0, 0, 0};

// One buffer of the toolkit's with a red quad over the whole window, drawn as the toolkit draws
// its queue; under a frame clip of 32, 32, 48 x 48 when framed.
TEST_F(RenderTest, AFrameDrawnByAreaKeepsTheToolkitsBuffersInsideIt)
{
    CEGUI::Texture& white = myRenderer->createTexture("white", CEGUI::Sizef(1, 1));
    const uint32_t texel = 0xffffffff;
    white.loadFromMemory(&texel, CEGUI::Sizef(1, 1), CEGUI::Texture::PF_RGBA);
    const auto draw = [&](bool clipped, const CEGUI::Rectf& clip, bool framed) {
        CEGUI::GeometryBuffer& buffer = myRenderer->createGeometryBuffer();
        buffer.setActiveTexture(&white);
        buffer.setClippingRegion(clip);
        buffer.setClippingActive(clipped);
        const CEGUI::Colour red(1, 0, 0, 1);
        const float corners[6][2] = {{0, 0}, {theSize, 0},       {theSize, theSize},
                                     {0, 0}, {theSize, theSize}, {0, theSize}};
        CEGUI::Vertex quad[6];
        for (int i = 0; i < 6; ++i)
        {
            quad[i].position = CEGUI::Vector3f(corners[i][0], corners[i][1], 0);
            quad[i].tex_coords = CEGUI::Vector2f(0, 0);
            quad[i].colour_val = red;
        }
        buffer.appendGeometry(quad, 6);
        glBindFramebuffer(GL_FRAMEBUFFER, myTarget.framebuffer);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (framed)
            RenaiSetFrameClip(32, 32, 48, 48, theSize);
        myRenderer->beginRendering();
        myRenderer->getDefaultRenderTarget().activate();
        buffer.draw();
        myRenderer->getDefaultRenderTarget().deactivate();
        myRenderer->endRendering();
        if (framed)
            RenaiClearFrameClip();
        myRenderer->destroyGeometryBuffer(buffer);
    };
    const CEGUI::Rectf window(0, 0, theSize, theSize);
    struct Case
    {
        const char* what;
        bool clipped;
        CEGUI::Rectf clip;
        std::vector<std::pair<CEGUI::Vector2f, Rgb>> pixels;
    };
    const Case cases[] = {
        {"clipped to the window: cut to the frame",
         true,
         window,
         {{{32, 32}, theRed},
          {{79, 79}, theRed},
          {{31, 50}, theBlack},
          {{80, 50}, theBlack},
          {{50, 31}, theBlack},
          {{50, 80}, theBlack}}},
        {"not clipped: inside the frame all the same",
         false,
         window,
         {{{32, 32}, theRed}, {{79, 79}, theRed}, {{10, 10}, theBlack}, {{100, 100}, theBlack}}},
        {"partly inside: what both clips share",
         true,
         CEGUI::Rectf(0, 0, 56, 56),
         {{{32, 32}, theRed}, {{55, 55}, theRed}, {{20, 20}, theBlack}, {{60, 60}, theBlack}}},
        {"outside the frame: nothing",
         true,
         CEGUI::Rectf(90, 90, theSize, theSize),
         {{{100, 100}, theBlack}, {{50, 50}, theBlack}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        draw(c.clipped, c.clip, true);
        for (const auto& [at, colour] : c.pixels)
            EXPECT_EQ(Pixel(static_cast<int>(at.d_x), static_cast<int>(at.d_y)), colour)
                << at.d_x << ", " << at.d_y;
    }
    // A whole frame draws as the toolkit's own renderer.
    draw(true, CEGUI::Rectf(0, 0, 56, 56), false);
    EXPECT_EQ(Pixel(0, 0), theRed);
    EXPECT_EQ(Pixel(55, 55), theRed);
    EXPECT_EQ(Pixel(56, 56), theBlack);
    myRenderer->destroyTexture(white);
}

TEST_F(RenderTest, ACustomDrawInAFrameDrawnByAreaStaysInsideIt)
{
    Square red{1, 0, 0};
    AddSquare(red, "red", 10, 10);
    Frame();
    glClear(GL_COLOR_BUFFER_BIT);
    RenaiSetFrameClip(32, 32, 48, 48, theSize);
    CEGUI::System::getSingleton().renderAllGUIContexts();
    RenaiClearFrameClip();
    EXPECT_EQ(Pixel(40, 40), theRed);
    EXPECT_EQ(Pixel(73, 73), theRed);
    EXPECT_EQ(Pixel(20, 20), theBlack);  // the square's, outside the frame
}

// A buffer of two batches (two textures): a quad at 0..16 and one at 70..100 across, both at
// 40..60 down, drawn under a frame clip of 32, 32, 48 x 48; counts the triangles GL was given.
TEST_F(RenderTest, AFrameDrawnByAreaGivesGLOnlyTheBatchesThatReachIt)
{
    ASSERT_TRUE(GLEW_VERSION_3_0) << "counting the triangles drawn needs GL 3.0's query";
    CEGUI::Texture& white = myRenderer->createTexture("white", CEGUI::Sizef(1, 1));
    CEGUI::Texture& grey = myRenderer->createTexture("grey", CEGUI::Sizef(1, 1));
    const uint32_t whiteTexel = 0xffffffff;
    const uint32_t greyTexel = 0xff808080;
    white.loadFromMemory(&whiteTexel, CEGUI::Sizef(1, 1), CEGUI::Texture::PF_RGBA);
    grey.loadFromMemory(&greyTexel, CEGUI::Sizef(1, 1), CEGUI::Texture::PF_RGBA);
    const auto quad = [](CEGUI::GeometryBuffer& buffer, float left, float right) {
        const float corners[6][2] = {{left, 40}, {right, 40}, {right, 60},
                                     {left, 40}, {right, 60}, {left, 60}};
        CEGUI::Vertex vertices[6];
        for (int i = 0; i < 6; ++i)
        {
            vertices[i].position = CEGUI::Vector3f(corners[i][0], corners[i][1], 0);
            vertices[i].tex_coords = CEGUI::Vector2f(0, 0);
            vertices[i].colour_val = CEGUI::Colour(1, 0, 0, 1);
        }
        buffer.appendGeometry(vertices, 6);
    };
    const auto drawBuffer = [&](CEGUI::GeometryBuffer& buffer, bool framed) {
        glBindFramebuffer(GL_FRAMEBUFFER, myTarget.framebuffer);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (framed)
            RenaiSetFrameClip(32, 32, 48, 48, theSize);
        GLuint query = 0;
        glGenQueries(1, &query);
        myRenderer->beginRendering();
        myRenderer->getDefaultRenderTarget().activate();
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        buffer.draw();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        myRenderer->getDefaultRenderTarget().deactivate();
        myRenderer->endRendering();
        if (framed)
            RenaiClearFrameClip();
        GLuint triangles = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &triangles);
        glDeleteQueries(1, &query);
        return triangles;
    };
    const auto draw = [&](const CEGUI::Vector3f& translation, const CEGUI::Quaternion& rotation,
                          bool framed) {
        CEGUI::GeometryBuffer& buffer = myRenderer->createGeometryBuffer();
        buffer.setClippingRegion(CEGUI::Rectf(0, 0, theSize, theSize));
        buffer.setActiveTexture(&white);
        quad(buffer, 0, 16);
        buffer.setActiveTexture(&grey);
        quad(buffer, 70, 100);
        buffer.setTranslation(translation);
        buffer.setRotation(rotation);
        const GLuint triangles = drawBuffer(buffer, framed);
        myRenderer->destroyGeometryBuffer(buffer);
        return triangles;
    };
    const Rgb darkRed{128, 0, 0};
    const CEGUI::Quaternion none = CEGUI::Quaternion::IDENTITY;
    // The first quad lies left of the frame: only the second is drawn, and shows.
    EXPECT_EQ(draw(CEGUI::Vector3f(0, 0, 0), none, true), 2u);
    EXPECT_EQ(Pixel(70, 50), darkRed);
    EXPECT_EQ(Pixel(79, 50), darkRed);
    EXPECT_EQ(Pixel(80, 50), theBlack);
    // Moved right by 17, the first quad's right edge reaches into the frame's first column and
    // the second lies right of the frame.
    EXPECT_EQ(draw(CEGUI::Vector3f(17, 0, 0), none, true), 2u);
    EXPECT_EQ(Pixel(32, 50), theRed);
    EXPECT_EQ(Pixel(31, 50), theBlack);
    // Moved down past the frame, neither is drawn.
    EXPECT_EQ(draw(CEGUI::Vector3f(17, 41, 0), none, true), 0u);
    // A turned buffer is drawn whole: its vertices are not where its translation puts them.
    EXPECT_EQ(draw(CEGUI::Vector3f(0, 0, 0), CEGUI::Quaternion::eulerAnglesDegrees(0, 0, 90), true),
              4u);
    // A whole frame gives GL everything.
    EXPECT_EQ(draw(CEGUI::Vector3f(0, 0, 0), none, false), 4u);
    EXPECT_EQ(Pixel(10, 50), theRed);

    // Where a batch lies follows what it holds: grown into the frame it is drawn, and after a
    // reset it is only what was added since.
    CEGUI::GeometryBuffer& buffer = myRenderer->createGeometryBuffer();
    buffer.setClippingRegion(CEGUI::Rectf(0, 0, theSize, theSize));
    buffer.setActiveTexture(&white);
    quad(buffer, 0, 16);
    EXPECT_EQ(drawBuffer(buffer, true), 0u);
    quad(buffer, 70, 100);
    EXPECT_EQ(drawBuffer(buffer, true), 4u);
    buffer.reset();
    buffer.setActiveTexture(&white);
    quad(buffer, 0, 16);
    EXPECT_EQ(drawBuffer(buffer, true), 0u);
    myRenderer->destroyGeometryBuffer(buffer);
    myRenderer->destroyTexture(white);
    myRenderer->destroyTexture(grey);
}
