// The activity token and the partial disk drawn by the OpenGL renderer of the toolkit (Xvfb with
// Mesa), in the client's OpenGL set-up, into a framebuffer object so that other windows on the
// shared display cannot hide pixels.
#include <gtest/gtest.h>

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/OpenGL/GLRenderer.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Datafile/datafile.h"
#include "Main/decal.h"
#include "Main/decalgroup.h"
#include "Main/projection.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetactivitytoken.h"
#include "Main/widgetpartialdisk.h"
#include "Main/windowtypes.h"
#include "Platform/platform.h"
#include "Toolkit/customdraw.h"
#include "Toolkit/framechange.h"
#include "Toolkit/texture.h"
#include "Toolkit/toolkit.h"
#include "SerDes/serdestypes.h"

namespace {

constexpr int theWidth = 1024;
constexpr int theHeight = 768;

using Rgba = std::array<int, 4>;

// Fills its window's pixel rectangle with blue: a toolkit window drawn after the widgets.
void DrawBlueSquare(void* data)
{
    const CEGUI::Rectf r = static_cast<CEGUI::Window*>(data)->getUnclippedOuterRect().get();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, theWidth, theHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glColor3f(0, 0, 1);
    glRectf(r.left(), r.top(), r.right(), r.bottom());
}

// One context, renderer and toolkit for the suite; each test gets a fresh screen root.
class OpenGLWidgetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY") == nullptr || !PlatInit())
            return;
        if (!PlatCreateWindows("widgets", theWidth, theHeight, nullptr) ||
            !PlatCreateContext(theWidth, theHeight, false).created)
            return;
        theRenderer = &CEGUI::OpenGLRenderer::create(CEGUI::Sizef(theWidth, theHeight),
                                                     CEGUI::OpenGLRenderer::TTT_NONE);
        theToolkitLog = (std::filesystem::temp_directory_path() /
                         ("bq-glwidgets-" + std::to_string(getpid()) + ".log"))
                            .string();
        RenaiToolkitStart(*theRenderer, new CEGUI::DefaultResourceProvider, theToolkitLog.c_str());
        RenaiRegisterWindowTypes();

        GLuint colour = 0;
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, theWidth, theHeight);
        glGenFramebuffers(1, &theFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, theFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return;

        // The client's OpenGL set-up.
        glViewport(0, 0, theWidth, theHeight);
        glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
        glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
        glEnable(GL_LIGHT0);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_NORMALIZE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        Switch2D();

        // A 2 x 2 picture: red top-left, green elsewhere (rows top first).
        CEGUI::Texture& texture = theRenderer->createTexture("tokens", CEGUI::Sizef(2, 2));
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
        texture.blitFromMemory(texels, CEGUI::Rectf(0, 0, 2, 2));
        auto& image = static_cast<CEGUI::BasicImage&>(
            CEGUI::ImageManager::getSingleton().create("BasicImage", "tokens/texture"));
        image.setTexture(&texture);
        image.setArea(CEGUI::Rectf(0, 0, 2, 2));
        theTexture = OpenGLTextureName(texture);
        theReady = theTexture != 0;
    }

    static void TearDownTestSuite()
    {
        if (theRenderer != nullptr)
        {
            CEGUI::ResourceProvider* provider = CEGUI::System::getSingleton().getResourceProvider();
            RenaiToolkitStop();
            delete provider;
            CEGUI::OpenGLRenderer::destroy(*theRenderer);
            std::filesystem::remove(theToolkitLog);
        }
        PlatShutdown();
    }

    void SetUp() override
    {
        if (!theReady)
            GTEST_SKIP() << "needs an X display with OpenGL";
        myRoot = Manager().createWindow("DefaultWindow", "screen");
        myRoot->setArea(CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(0, theWidth),
                                     CEGUI::UDim(0, theHeight)));
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(myRoot);
    }

    void TearDown() override
    {
        if (myRoot == nullptr)
            return;
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
        Manager().destroyWindow(myRoot);
        Manager().cleanDeadPool();
    }

    static CEGUI::WindowManager& Manager() { return CEGUI::WindowManager::getSingleton(); }

    // A window of the given type, placed in screen fractions (left, top, width, height).
    template <typename T = CEGUI::Window>
    T* Add(const char* type, const char* name, float x, float y, float w, float h,
           CEGUI::Window* parent = nullptr)
    {
        CEGUI::Window* window = Manager().createWindow(type, name);
        window->setArea(CEGUI::URect(CEGUI::UDim(x, 0), CEGUI::UDim(y, 0), CEGUI::UDim(x + w, 0),
                                     CEGUI::UDim(y + h, 0)));
        (parent ? parent : myRoot)->addChild(window);
        return static_cast<T*>(window);
    }

    // Renders one frame over black.
    static void Frame()
    {
        RenaiWidgetOpenGL::BeginFrame();
        glBindFramebuffer(GL_FRAMEBUFFER, theFramebuffer);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        CEGUI::System::getSingleton().renderAllGUIContexts();
        glFinish();
    }

    // The one area the change marks; a frame drawn after it counts no custom draw as changing.
    static void MarkedByChange(const std::function<void()>& change, RenaiFrameArea* area)
    {
        RenaiTakeFrameDamage();
        change();
        const RenaiFrameDamage damage = RenaiTakeFrameDamage();
        ASSERT_FALSE(damage.whole);
        ASSERT_EQ(damage.areas.size(), 1u);
        *area = damage.areas[0];
        RenaiTakeCustomDrawCount();
        Frame();
        EXPECT_EQ(RenaiTakeCustomDrawCount(), 0);
    }

    // The pixel at (x, y) from the top-left.
    static Rgba Pixel(int x, int y)
    {
        unsigned char rgba[4] = {};
        glReadPixels(x, theHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    static bool Black(const Rgba& p) { return p[0] + p[1] + p[2] == 0; }

    // The pixels the last frame lit (not black), those of them more than a pixel outside the
    // area, and the box around them, in pixels from the top-left.
    struct LitPixels
    {
        int count = 0;
        int outside = 0;
        float left = theWidth, right = 0.0f, top = theHeight, bottom = 0.0f;
    };
    static LitPixels LitAgainst(const RenaiFrameArea& area)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(theWidth) * theHeight * 4);
        glReadPixels(0, 0, theWidth, theHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        LitPixels lit;
        for (int row = 0; row < theHeight; ++row)
        {
            for (int x = 0; x < theWidth; ++x)
            {
                const unsigned char* p = &pixels[(static_cast<size_t>(row) * theWidth + x) * 4];
                if (p[0] + p[1] + p[2] == 0)
                    continue;
                const float y = static_cast<float>(theHeight - 1 - row);
                ++lit.count;
                lit.left = std::min(lit.left, static_cast<float>(x));
                lit.right = std::max(lit.right, x + 1.0f);
                lit.top = std::min(lit.top, y);
                lit.bottom = std::max(lit.bottom, y + 1.0f);
                if (x < area.left - 1 || x + 1 > area.right + 1 || y < area.top - 1 ||
                    y + 1 > area.bottom + 1)
                    ++lit.outside;
            }
        }
        return lit;
    }
    // Drawn grey or white: the disk faces away after the widget's flip, so only the ambient
    // light reaches it.
    static bool Lit(const Rgba& p) { return p[0] > 150 && p[0] == p[1] && p[1] == p[2]; }
    // Each channel within 3 of the wanted one (texture filtering between texel centres).
    static ::testing::AssertionResult Near(const Rgba& got, const Rgba& want)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (std::abs(got[i] - want[i]) > 3)
            {
                return ::testing::AssertionFailure()
                       << "got " << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3];
            }
        }
        return ::testing::AssertionSuccess();
    }

    static inline bool theReady = false;
    static inline GLuint theFramebuffer = 0;
    static inline GLuint theTexture = 0;
    static inline CEGUI::OpenGLRenderer* theRenderer = nullptr;
    static inline std::string theToolkitLog;
    CEGUI::Window* myRoot = nullptr;
};

}  // namespace

TEST_F(OpenGLWidgetTest, TokenShowsItsWholeTextureOverItsWindowOnEveryFrame)
{
    // Pixels 256..512 across and 192..384 down.
    auto* token =
        Add<RenaiWidgetActivityToken>("TavoniActivityToken", "token", 0.25f, 0.25f, 0.25f, 0.25f);
    token->setImage("tokens", "texture");
    EXPECT_EQ(token->GetTexture(), theTexture);

    // Nothing else changes between the frames: the token is drawn on each.
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        Frame();
        // Lit white, modulated by the texture: its top-left texel lands on the top-left quarter.
        EXPECT_TRUE(Near(Pixel(256 + 64, 192 + 48), Rgba{255, 0, 0, 255}));
        EXPECT_TRUE(Near(Pixel(512 - 64, 192 + 48), Rgba{0, 255, 0, 255}));
        EXPECT_TRUE(Near(Pixel(512 - 64, 384 - 48), Rgba{0, 255, 0, 255}));
        EXPECT_TRUE(Black(Pixel(250, 288)));
        EXPECT_TRUE(Black(Pixel(384, 390)));
    }

    // An image the toolkit does not know leaves the token untextured: lit white.
    token->setImage("nothing", "texture");
    EXPECT_EQ(token->GetTexture(), 0u);
    Frame();
    EXPECT_EQ(Pixel(384, 288), (Rgba{255, 255, 255, 255}));
}

TEST_F(OpenGLWidgetTest, TokenFollowsTheVisibilityAndAlphaOfItsAncestors)
{
    CEGUI::Window* panel = Add("DefaultWindow", "panel", 0.0f, 0.0f, 1.0f, 1.0f);
    Add<RenaiWidgetActivityToken>("TavoniActivityToken", "token", 0.25f, 0.25f, 0.25f, 0.25f,
                                  panel);
    Frame();
    EXPECT_EQ(Pixel(384, 288)[0], 255);

    panel->setVisible(false);
    Frame();
    EXPECT_TRUE(Black(Pixel(384, 288)));

    panel->setVisible(true);
    panel->setAlpha(0.5f);
    Frame();
    const Rgba half = Pixel(384, 288);
    EXPECT_NEAR(half[0], 128, 2);
    EXPECT_NEAR(half[1], 128, 2);
}

TEST_F(OpenGLWidgetTest, DiskSweepsFromNothingToAFullDisk)
{
    // Pixels 256..512 across and 192..384 down; the disk's radius is scaled twice, so the full
    // disk reaches about 348 pixels across and 261 down from the centre (384, 288).
    auto* disk =
        Add<RenaiWidgetPartialDisk>("TavoniPartialDisk", "disk", 0.25f, 0.25f, 0.25f, 0.25f);
    Frame();
    EXPECT_TRUE(Black(Pixel(384, 288)));
    EXPECT_TRUE(Black(Pixel(384 + 100, 288 + 100)));

    disk->SetSweep(360.0f);
    Frame();
    for (const auto& [x, y] : {std::pair{384, 288},
                               {384 + 330, 288},
                               {384 - 330, 288},
                               {384, 288 + 245},
                               {384, 288 - 245}})
    {
        EXPECT_TRUE(Lit(Pixel(x, y))) << x << ", " << y;
    }
    EXPECT_TRUE(Black(Pixel(384 + 360, 288)));
    EXPECT_TRUE(Black(Pixel(384, 288 + 275)));

    // Half a turn from the top: one side only.
    disk->SetSweep(180.0f);
    Frame();
    EXPECT_NE(Black(Pixel(384 + 100, 288)), Black(Pixel(384 - 100, 288)));

    // Textured with the image's whole texture.
    disk->SetSweep(360.0f);
    disk->setImage(&CEGUI::ImageManager::getSingleton().get("tokens/texture"));
    EXPECT_EQ(disk->GetTexture(), theTexture);
    Frame();
    const Rgba centre = Pixel(384, 288);
    EXPECT_LT(centre[2], 10);
    EXPECT_GT(centre[0], 20);  // a quarter of the red texel, the rest green
    EXPECT_GT(centre[1], 3 * centre[0] - 10);
}

// The disk marks the area it draws in when it changes, and its draws do not make every frame a
// whole one: all it draws lies in that area, as the timed choice turns it and scaled. At another
// depth it cannot say, and counts as changing on every frame.
// The clock's disk from vertex arrays covers the pixels, with the texture's colours, that GLU's
// disk covers: sectors either way round the circle, several rings, sweeps past a whole turn,
// and the sizes GLU draws nothing for.
TEST_F(OpenGLWidgetTest, DiskFromArraysDrawsWhatGluDraws)
{
    struct Case
    {
        float radius;
        long slices, loops;
        float start, sweep;
    };
    const Case cases[] = {{200.0f, 32, 1, 0.0f, 90.0f},   {200.0f, 32, 1, 360.0f, 360.0f},
                          {150.0f, 7, 3, 45.0f, -120.0f}, {250.0f, 12, 2, 10.0f, 400.0f},
                          {200.0f, 32, 1, 30.0f, 0.0f},   {200.0f, 1, 1, 0.0f, 90.0f},
                          {200.0f, 32, 0, 0.0f, 90.0f},   {-200.0f, 32, 1, 0.0f, 90.0f}};
    const auto draw = [](const std::function<void()>& disk) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glPushAttrib(GL_ENABLE_BIT);
        Switch2D();
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, theTexture);
        glColor4f(1, 1, 1, 1);
        glTranslatef(theWidth / 2.0f, theHeight / 2.0f, 0.0f);
        disk();
        glPopAttrib();
        std::vector<unsigned char> pixels(static_cast<size_t>(theWidth) * theHeight * 4);
        glReadPixels(0, 0, theWidth, theHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    GLUquadric* quadric = gluNewQuadric();
    ASSERT_NE(quadric, nullptr);
    gluQuadricNormals(quadric, GLU_SMOOTH);
    gluQuadricTexture(quadric, GL_TRUE);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "radius " << c.radius << ", " << c.slices << " slices, " << c.loops
                     << " loops, from " << c.start << " by " << c.sweep);
        const auto expected = draw([&] {
            gluPartialDisk(quadric, 0.0, c.radius, static_cast<GLint>(c.slices),
                           static_cast<GLint>(c.loops), c.start, c.sweep);
        });
        const auto actual =
            draw([&] { RenaiDrawPartialDisk(c.radius, c.slices, c.loops, c.start, c.sweep); });
        int lit = 0;
        int differing = 0;
        for (size_t i = 0; i < expected.size(); i += 4)
        {
            lit += expected[i] + expected[i + 1] + expected[i + 2] > 0 ? 1 : 0;
            differing += std::equal(&expected[i], &expected[i + 3], &actual[i]) ? 0 : 1;
        }
        // Rounding of the rim's corners may move a pixel here and there, no more.
        EXPECT_LE(differing, lit / 200) << lit << " pixels lit by GLU";
    }
    gluDeleteQuadric(quadric);
}

TEST_F(OpenGLWidgetTest, DiskMarksTheAreaItDrawsIn)
{
    struct Case
    {
        const char* what;
        float x, y, w, h;
        float scaleX, scaleY, turn;
    };
    const Case cases[] = {
        {"square", 0.25f, 0.25f, 0.25f, 0.25f, 1.0f, 1.0f, 0.0f},
        {"the timed choice's", 0.45f, 0.6f, 0.06f, 0.08f, 1.0f, 1.0f, 180.0f},
        {"wide and scaled", 0.3f, 0.3f, 0.2f, 0.1f, 1.2f, 0.6f, 30.0f},
        {"tall", 0.6f, 0.1f, 0.1f, 0.4f, 1.0f, 1.0f, 90.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* disk = Add<RenaiWidgetPartialDisk>("TavoniPartialDisk", "disk", c.x, c.y, c.w, c.h);
        disk->SetRotationAxisVector(0.0f, 0.0f, 1.0f);
        disk->SetRotationAngle(c.turn);
        disk->SetScale(c.scaleX, c.scaleY, 1.0f);
        RenaiFrameArea area{};
        ASSERT_NO_FATAL_FAILURE(MarkedByChange([disk] { disk->SetSweep(360.0f); }, &area));

        const LitPixels lit = LitAgainst(area);
        const float left = lit.left, right = lit.right, top = lit.top, bottom = lit.bottom;
        const int outside = lit.outside;
        EXPECT_GT(lit.count, 100);
        EXPECT_EQ(outside, 0) << "drawn " << left << ", " << top << " to " << right << ", "
                              << bottom << "; marked " << area.left << ", " << area.top << " to "
                              << area.right << ", " << area.bottom;
        // Not much more than it draws: the longer half-axis bounds a turned ellipse both ways.
        EXPECT_GT(std::max(right - left, bottom - top),
                  0.75f * std::max(area.right - area.left, area.bottom - area.top));

        if (&c == &cases[0])
        {
            // Nearer the eye, it is bounded in perspective; nearer than its near plane, it
            // cannot say, and its draws count as changes.
            disk->SetZ(0.25f);
            const RenaiFrameDamage nearer = RenaiTakeFrameDamage();
            ASSERT_FALSE(nearer.whole);
            ASSERT_EQ(nearer.areas.size(), 1u);
            Frame();
            EXPECT_EQ(RenaiTakeCustomDrawCount(), 0);
            const LitPixels litNearer = LitAgainst(nearer.areas[0]);
            EXPECT_GT(litNearer.count, 100);
            EXPECT_EQ(litNearer.outside, 0);
            disk->SetZ(0.99f);
            EXPECT_TRUE(RenaiTakeFrameDamage().whole);
            Frame();
            EXPECT_GT(RenaiTakeCustomDrawCount(), 0);
        }
        Manager().destroyWindow(disk);
        Manager().cleanDeadPool();
    }
}

// The token marks the area it draws in when it turns, moves in depth or its picture changes, and
// its draws do not make every frame a whole one: everything it draws lies in that area, however
// turned, tilted out of the screen (as it spins in flight), scaled or deep.
TEST_F(OpenGLWidgetTest, TokenMarksTheAreaItDrawsIn)
{
    auto* token =
        Add<RenaiWidgetActivityToken>("TavoniActivityToken", "token", 0.3f, 0.2f, 0.2f, 0.3f);
    token->setImage("tokens", "texture");
    struct Pose
    {
        float axisX, axisY, axisZ, angle, scaleX, z;
    };
    const Pose poses[] = {
        {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f},   {0.0f, 0.0f, 1.0f, 30.0f, 1.0f, 0.0f},
        {0.0f, 0.0f, 1.0f, 90.0f, 1.3f, 0.0f},  {0.0f, 0.0f, 1.0f, 135.0f, 1.0f, 0.0f},
        {1.0f, 0.0f, 0.0f, 20.0f, 1.0f, 0.0f},  {0.3f, 0.5f, 0.8f, 200.0f, 1.0f, -0.1f},
        {0.0f, 1.0f, 0.0f, 60.0f, 1.3f, -0.1f}, {0.0f, 0.0f, 1.0f, 10.0f, 1.0f, 0.3f},
    };
    for (const Pose& pose : poses)
    {
        SCOPED_TRACE(testing::Message() << pose.angle << " about " << pose.axisX << ","
                                        << pose.axisY << "," << pose.axisZ << " at " << pose.z);
        token->SetRotationAxisVector(pose.axisX, pose.axisY, pose.axisZ);
        token->SetScale(pose.scaleX, 1.0f, 1.0f);
        token->SetZ(pose.z);
        RenaiFrameArea area{};
        ASSERT_NO_FATAL_FAILURE(
            MarkedByChange([&] { token->SetRotationAngle(pose.angle); }, &area));
        const LitPixels lit = LitAgainst(area);
        EXPECT_GT(lit.count, 1000);
        EXPECT_EQ(lit.outside, 0);
    }
    // Reaching nearer than the eye's near plane it cannot say.
    token->SetZ(0.99f);
    EXPECT_TRUE(RenaiTakeFrameDamage().whole);
}

// A token is not told when a window it lies under moves or hides: before the next frame's changes
// are taken, where it drew in the last frame and where it draws now are marked.
TEST_F(OpenGLWidgetTest, ATokenMarksWhereItDrewWhenAWindowAboveItMovesOrHides)
{
    CEGUI::Window* panel = Add("DefaultWindow", "panel", 0.2f, 0.2f, 0.4f, 0.4f);
    auto* token = Add<RenaiWidgetActivityToken>("TavoniActivityToken", "token", 0.25f, 0.25f, 0.5f,
                                                0.5f, panel);
    token->setImage("tokens", "texture");
    token->SetRotationAngle(45.0f);
    const RenaiFrameArea screen{0.0f, 0.0f, static_cast<float>(theWidth),
                                static_cast<float>(theHeight)};
    const auto held = [](const RenaiFrameDamage& damage, const LitPixels& lit) {
        for (const RenaiFrameArea& a : damage.areas)
        {
            if (a.left <= lit.left + 1 && a.top <= lit.top + 1 && a.right >= lit.right - 1 &&
                a.bottom >= lit.bottom - 1)
                return true;
        }
        return false;
    };
    Frame();
    const LitPixels before = LitAgainst(screen);
    ASSERT_GT(before.count, 1000);
    RenaiTakeFrameDamage();
    RenaiWidgetOpenGL::MarkMovedDrawings();
    EXPECT_TRUE(RenaiTakeFrameDamage().IsEmpty()) << "nothing moved";

    panel->setPosition(CEGUI::UVector2(cegui_reldim(0.35f), cegui_reldim(0.2f)));
    RenaiTakeFrameDamage();
    RenaiWidgetOpenGL::MarkMovedDrawings();
    RenaiFrameDamage damage = RenaiTakeFrameDamage();
    ASSERT_FALSE(damage.whole);
    EXPECT_TRUE(held(damage, before)) << "where it drew";
    Frame();
    const LitPixels after = LitAgainst(screen);
    EXPECT_GT(after.left, before.left + 100);
    EXPECT_TRUE(held(damage, after)) << "where it draws";

    panel->hide();
    RenaiTakeFrameDamage();
    RenaiWidgetOpenGL::MarkMovedDrawings();
    damage = RenaiTakeFrameDamage();
    EXPECT_TRUE(held(damage, after)) << "hidden with the panel";
    Frame();
    RenaiWidgetOpenGL::MarkMovedDrawings();
    EXPECT_TRUE(RenaiTakeFrameDamage().IsEmpty()) << "not drawn in the last frame";
}

TEST_F(OpenGLWidgetTest, LaterSiblingsCoverTheWidgetsInWindowOrder)
{
    auto* token =
        Add<RenaiWidgetActivityToken>("TavoniActivityToken", "token", 0.25f, 0.25f, 0.25f, 0.25f);
    auto* disk =
        Add<RenaiWidgetPartialDisk>("TavoniPartialDisk", "disk", 0.5f, 0.5f, 0.125f, 0.125f);
    disk->SetSweep(360.0f);
    auto* cover =
        Add<RenaiCustomDrawWindow>("RenaiCustomDrawWindow", "cover", 0.375f, 0.375f, 0.25f, 0.25f);
    cover->setCustomDraw(DrawBlueSquare, cover);

    Frame();
    EXPECT_EQ(Pixel(300, 220), (Rgba{255, 255, 255, 255}));  // the token alone
    EXPECT_EQ(Pixel(500, 380), (Rgba{0, 0, 255, 255}));      // the token under the cover
    EXPECT_EQ(Pixel(576, 432), (Rgba{0, 0, 255, 255}));      // the disk's centre under it

    token->moveToFront();
    Frame();
    EXPECT_EQ(Pixel(500, 380), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(576, 432), (Rgba{0, 0, 255, 255}));
    disk->moveToFront();
    Frame();
    EXPECT_TRUE(Lit(Pixel(576, 432)));
}

// Screen decals from the sample content's main data file, shown through their groups.
class DecalDrawTest : public OpenGLWidgetTest
{
protected:
    void SetUp() override
    {
        OpenGLWidgetTest::SetUp();
        if (IsSkipped())
            return;
        myPrevious = std::filesystem::current_path();
        std::filesystem::current_path(BQ_BINARY_DIR "/content");
        ASSERT_EQ(DfInit(nullptr, 1), 0);
        ASSERT_EQ(DfLoadMain(nullptr, nullptr), 0);
        myLoaded = true;
    }

    void TearDown() override
    {
        RenaiWidgetMoverManager::GetSingleton()->Clear();
        myFront.reset();
        myBack.reset();
        if (myLoaded)
        {
            DfUnloadMain();
            DfCleanup();
            std::filesystem::current_path(myPrevious);
        }
        OpenGLWidgetTest::TearDown();
    }

    // Ticks until the groups' animations are over.
    static void Settle()
    {
        for (int i = 0; i < 10; ++i)
            RenaiWidgetMoverManager::GetSingleton()->Tick();
    }

    // The box around the pixels that are not black inside the area (left, top, right, bottom).
    static std::array<int, 4> DrawnBox(int left, int top, int right, int bottom)
    {
        std::vector<unsigned char> rgba(static_cast<size_t>(theWidth) * theHeight * 4);
        glReadPixels(0, 0, theWidth, theHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::array<int, 4> box = {theWidth, theHeight, -1, -1};
        for (int y = top; y < bottom; ++y)
        {
            for (int x = left; x < right; ++x)
            {
                const unsigned char* p =
                    &rgba[(static_cast<size_t>(theHeight - 1 - y) * theWidth + x) * 4];
                if (p[0] + p[1] + p[2] == 0)
                    continue;
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                       std::max(box[3], y + 1)};
            }
        }
        return box;
    }

    std::unique_ptr<RenaiDecalGroup> myFront;
    std::unique_ptr<RenaiDecalGroup> myBack;
    std::filesystem::path myPrevious;
    bool myLoaded = false;
};

TEST_F(DecalDrawTest, EachLayerDrawsItsDecalAtItsPlaceAtThePicturesSize)
{
    // The back layer covers the lower right quarter of the screen only.
    CEGUI::Window* border = Add("DefaultWindow", "border", 0.5f, 0.5f, 0.5f, 0.5f);
    myFront = std::make_unique<RenaiDecalGroup>(SERDES_ORI_FRONT);
    myFront->SetWindow(myRoot);
    myBack = std::make_unique<RenaiDecalGroup>(SERDES_ORI_BACK);
    myBack->SetWindow(border);
    myFront->CmdShowDecal("STARDECAL_TGA", SERDES_ORI_FRONT, 1, 0.25f, 0.25f);
    myBack->CmdShowDecal("STARDECAL_TGA", SERDES_ORI_BACK, 1, 0.5f, 0.5f);
    Settle();
    const CEGUI::Sizef size = myFront->Find("STARDECAL_TGA")->getPixelSize();
    ASSERT_GT(size.d_width, 8.0f);
    EXPECT_EQ(myBack->Find("STARDECAL_TGA")->getPixelSize(), size);
    Frame();

    const int w = static_cast<int>(size.d_width);
    const int h = static_cast<int>(size.d_height);
    const std::array<int, 4> front = DrawnBox(0, 0, theWidth / 2, theHeight / 2);
    const std::array<int, 4> back = DrawnBox(theWidth / 2, theHeight / 2, theWidth, theHeight);
    // The picture's outermost pixels may be black: its edges within one pixel.
    const std::array<int, 4> frontWant = {256 - w / 2, 192 - h / 2, 256 + w / 2, 192 + h / 2};
    const std::array<int, 4> backWant = {768 - w / 2, 576 - h / 2, 768 + w / 2, 576 + h / 2};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(front[i], frontWant[i], 1) << "front edge " << i;
        EXPECT_NEAR(back[i], backWant[i], 1) << "back edge " << i;
    }

    // Half transparent over black: half as bright.
    const Rgba opaque = Pixel(256 - w / 2 + 3, 192 - h / 2 + 3);
    myFront->Find("STARDECAL_TGA")->setAlpha(0.5f);
    Frame();
    const Rgba blended = Pixel(256 - w / 2 + 3, 192 - h / 2 + 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(blended[i], opaque[i] / 2, 2) << i;
    EXPECT_EQ(Pixel(768 - w / 2 + 3, 576 - h / 2 + 3), opaque) << "the other layer stays opaque";

    // Hidden windows draw nothing.
    border->hide();
    Frame();
    EXPECT_EQ(DrawnBox(theWidth / 2, theHeight / 2, theWidth, theHeight)[2], -1);
}

// A group that draws its own decals: the toolkit's frame leaves them out, its Draw puts them in,
// at the same place and in the same colours as a decal the toolkit draws; a hidden layer draws
// nothing either way.
TEST_F(DecalDrawTest, AGroupThatDrawsItsDecalsLeavesThemOutOfTheToolkitsFrame)
{
    CEGUI::Window* border = Add("DefaultWindow", "border", 0.5f, 0.5f, 0.5f, 0.5f);
    myFront = std::make_unique<RenaiDecalGroup>(SERDES_ORI_FRONT);
    myFront->SetWindow(myRoot);
    myBack = std::make_unique<RenaiDecalGroup>(SERDES_ORI_BACK);
    myBack->SetWindow(border);
    myBack->SetDrawsItsDecals(true);
    myFront->CmdShowDecal("STARDECAL_TGA", SERDES_ORI_FRONT, 1, 0.25f, 0.25f);
    myBack->CmdShowDecal("STARDECAL_TGA", SERDES_ORI_BACK, 1, 0.5f, 0.5f);
    Settle();
    Frame();
    const Rgba front = Pixel(256 - 10, 192 - 10);
    EXPECT_FALSE(Black(front));
    EXPECT_EQ(DrawnBox(theWidth / 2, theHeight / 2, theWidth, theHeight)[2], -1);

    myBack->Draw();
    glFinish();
    EXPECT_EQ(Pixel(768 - 10, 576 - 10), front);
    border->hide();
    Frame();
    myBack->Draw();
    glFinish();
    EXPECT_EQ(DrawnBox(theWidth / 2, theHeight / 2, theWidth, theHeight)[2], -1);
}
