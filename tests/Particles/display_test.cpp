// Particle models, particle drawing and OpenGL widgets in a real OpenGL context (Xvfb with Mesa)
// with the toolkit on its OpenGL renderer, over a datafile of particle pictures packed at build
// time. Frames are drawn into a framebuffer object, so other windows on the display cannot hide
// pixels.
#include <gtest/gtest.h>

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/OpenGL/GLRenderer.h>
#include <GL/gl.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Datafile/datafile.h"
#include "buildsettings.h"
#include "Main/graphicscaps.h"
#include "Main/models.h"
#include "Main/particlegroupcontinuous.h"
#include "Main/particlegroupshower.h"
#include "Main/particlemanager.h"
#include "Main/projection.h"
#include "Main/particlegroupwidgetmove.h"
#include "Main/screenfader.h"
#include "Main/widgetmoverwindow.h"
#include "Main/widgetopengl.h"
#include "Platform/platform.h"
#include "Toolkit/toolkit.h"

namespace {

// The window, the framebuffer, the toolkit and the pixel arithmetic share this size. Some tests
// also spell out 1024 and 768 or coordinates worked from them, so a change here has to be carried
// through those too.
constexpr int theWidth = 1024;
constexpr int theHeight = 768;

class ParticleDisplayTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite. An early return leaves theReady false and theRenderer null,
    // so the tests skip and the teardown passes over the toolkit. Past those returns a failure
    // only lowers theReady and the rest is still set up.
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY") == nullptr || !PlatInit())
        {
            return;
        }
        if (!PlatCreateWindows("particles", theWidth, theHeight, nullptr) ||
            !PlatCreateContext(theWidth, theHeight, false).created)
        {
            return;
        }
        {
            // The working directory belongs to the whole process, so it is changed just around the
            // call and then put back.
            const auto previous = std::filesystem::current_path();
            std::filesystem::current_path(PARTICLES_FIXTURE_DIR);
            theReady = DfInit(nullptr, 1) == 0;
            std::filesystem::current_path(previous);
        }
        theReady = theReady && LoadMain(PARTICLES_FIXTURE_DIR, PARTICLES_TEST_PASSWORD);

        theRenderer = &CEGUI::OpenGLRenderer::create(CEGUI::Sizef(theWidth, theHeight),
                                                     CEGUI::OpenGLRenderer::TTT_NONE);
        // The process id keeps test processes that run side by side from writing to one log.
        theToolkitLog = (std::filesystem::temp_directory_path() /
                         ("bq-particles-" + std::to_string(getpid()) + ".log"))
                            .string();
        // The resource provider is made here with new. The teardown fetches the pointer back from
        // the toolkit and deletes it.
        RenaiToolkitStart(*theRenderer, new CEGUI::DefaultResourceProvider, theToolkitLog.c_str());

        // The renderer has loaded the GL entry points the framebuffer needs.
        GLuint colour = 0;
        // Only a colour buffer is attached, with no depth, so drawing order alone decides what is
        // on top. That fits the depth test being off below.
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, theWidth, theHeight);
        glGenFramebuffers(1, &theFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, theFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        theReady = theReady && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

        // The client's OpenGL set-up.
        glViewport(0, 0, theWidth, theHeight);
        // GL transforms a light position by the modelview matrix in force at this call, so moving
        // the line past a matrix change could move the light.
        glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
        glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
        glEnable(GL_LIGHT0);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        // Lets glColor feed the material, so particle colours and fades still show while lighting
        // is on.
        glEnable(GL_COLOR_MATERIAL);
        // Scaling in the modelview matrix also changes the length of normals. GL brings them back
        // to unit length here, or the lighting would vary with the scale.
        glEnable(GL_NORMALIZE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        Switch2D();
    }

    // The order matters: the models' textures go while the context still exists, the provider
    // pointer is fetched before the toolkit stops and deleted after it, and the log is removed
    // once the toolkit is done with it. This also runs when the set-up gave up early, hence the
    // check on theRenderer.
    static void TearDownTestSuite()
    {
        if (RenaiModels* models = RenaiModels::GetSingleton())
        {
            models->Cleanup();
        }
        DfUnloadMain();
        DfCleanup();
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
        {
            GTEST_SKIP() << "needs an X display with OpenGL and the particle picture datafile";
        }
        // Init runs before each test, whether the one before left the models loaded or called
        // Cleanup, so it has to return 0 in both cases.
        ASSERT_EQ(RenaiModels::GetSingleton()->Init(), 0);
    }

    // Loads (or replaces) the main resource datafile of a resources folder.
    static bool LoadMain(const char* folder, const char* password)
    {
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        // The fixture and the sample content each come with their own password, so it is set again
        // ahead of each load.
        DfSetPassword(password);
        const bool loaded = DfLoadMain(nullptr, nullptr) == 0;
        std::filesystem::current_path(previous);
        return loaded;
    }

    // Returns the bound framebuffer as four bytes a pixel, bottom row first, as GL orders it. The
    // pixel in column x and row y counted from the bottom starts at (y * 1024 + x) * 4.
    static std::vector<uint8_t> Frame()
    {
        glFinish();
        std::vector<uint8_t> pixels(static_cast<size_t>(theWidth * theHeight * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, theWidth, theHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Counts pixels with some red, green or blue. Alpha is left out because ClearFrame sets it to
    // 1, which would make even an empty frame count as lit.
    static int LitPixels(const std::vector<uint8_t>& frame)
    {
        int lit = 0;
        for (size_t i = 0; i < frame.size(); i += 4)
        {
            lit += (frame[i] | frame[i + 1] | frame[i + 2]) != 0 ? 1 : 0;
        }
        return lit;
    }

    static void ClearFrame()
    {
        // Bound again on each clear, so that a frame still lands in the test's own buffer if other
        // drawing has bound another one in between.
        glBindFramebuffer(GL_FRAMEBUFFER, theFramebuffer);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // A toolkit window covering the whole screen; the test destroys it.
    static CEGUI::Window* CreateScreenRoot()
    {
        CEGUI::Window* root =
            CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "screen");
        // The scale parts are 0 and the offsets are pixels, so the root is exactly 1024 x 768 and
        // a child's fraction turns straight into pixels: 0.25 across is 256.
        root->setArea(CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(0, theWidth),
                                   CEGUI::UDim(0, theHeight)));
        return root;
    }

    // Leaves the texture bound, so a caller that needs another one has to bind it afterwards.
    static GLint TexParameter(GLuint texture, GLenum name)
    {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }

    // True only when the datafile set-up and load succeeded and the framebuffer is complete.
    static inline bool theReady = false;
    static inline GLuint theFramebuffer = 0;
    static inline CEGUI::OpenGLRenderer* theRenderer = nullptr;
    static inline std::string theToolkitLog;
};

}  // namespace

TEST_F(ParticleDisplayTest, AllTenModelsLoadTheirOwnPictures)
{
    struct Expected
    {
        int vertices;
        long primitive;
        int width, height;
    };
    // One row for each model index. Index 3 is the odd one out at 5 x 3, so a width and height
    // swapped in loading would show there, which the square pictures cannot reveal.
    const Expected expected[RenaiModels::theModelCount] = {
        {8, GL_TRIANGLE_FAN, 8, 8},   {4, GL_TRIANGLE_STRIP, 8, 8}, {6, GL_TRIANGLE_STRIP, 8, 8},
        {4, GL_TRIANGLE_STRIP, 5, 3}, {4, GL_TRIANGLE_STRIP, 8, 8}, {4, GL_TRIANGLE_STRIP, 8, 8},
        {4, GL_TRIANGLE_STRIP, 8, 8}, {4, GL_TRIANGLE_STRIP, 8, 8}, {4, GL_TRIANGLE_STRIP, 8, 8},
        {4, GL_TRIANGLE_STRIP, 8, 8},
    };
    // The expected filter follows the driver's abilities as the models see them, so the test holds
    // with and without edge clamping.
    const GLint filter =
        RenaiGraphicsCaps::GetSingleton()->myTextureEdgeClamp ? GL_LINEAR : GL_NEAREST;
    RenaiModels* models = RenaiModels::GetSingleton();
    for (int i = 0; i < RenaiModels::theModelCount; ++i)
    {
        SCOPED_TRACE(i);
        const RenaiModel* model = models->GetModel(i);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetVertexCount(), expected[i].vertices);
        EXPECT_EQ(model->GetPrimitive(), expected[i].primitive);
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, model->GetTexture());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        EXPECT_EQ(w, expected[i].width);
        EXPECT_EQ(h, expected[i].height);
        EXPECT_EQ(TexParameter(model->GetTexture(), GL_TEXTURE_MIN_FILTER), filter);
        // Each picture carries its position in its red channel; the last pixel checks the rows.
        std::vector<uint8_t> texels(static_cast<size_t>(w * h * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // The last texel is column w - 1 of row h - 1. For model 3, at 5 x 3, that gives red 20 *
        // 3 + 10 = 70, green 10 * 4 = 40 and blue 10 * 2 = 20, so a wrong picture, a skewed row or
        // a flipped image gives other numbers.
        const uint8_t* last = &texels[texels.size() - 4];
        EXPECT_EQ(last[0], 20 * i + 10);
        EXPECT_EQ(last[1], 10 * (w - 1));
        EXPECT_EQ(last[2], 10 * (h - 1));
        EXPECT_EQ(last[3], 255);
    }
    // Valid indices run from 0 to 9; one past either end gives null rather than a neighbouring
    // entry.
    EXPECT_EQ(models->GetModel(10), nullptr);
    EXPECT_EQ(models->GetModel(-1), nullptr);
    // The folded leaf keeps its table.
    EXPECT_FLOAT_EQ(models->myGreenLeaf->GetPositions()[2], 0.1f);
    // Two floats belong to each vertex, so index 10 is the first texture coordinate of the sixth
    // vertex.
    EXPECT_FLOAT_EQ(models->myPetal->GetTexCoords()[2 * 5], 0.84f);

    // A second Cleanup on already released models must do no harm. The next test's SetUp loads
    // them again.
    models->Cleanup();
    models->Cleanup();
    for (int i = 0; i < RenaiModels::theModelCount; ++i)
    {
        EXPECT_EQ(models->GetModel(i), nullptr);
    }
}

TEST_F(ParticleDisplayTest, AllTenModelsLoadFromTheSampleContent)
{
#ifdef PARTICLES_CONTENT_DIR
    RenaiModels* models = RenaiModels::GetSingleton();
    // The models built from the fixture are dropped first, so that what is checked below can only
    // come from the sample content.
    models->Cleanup();
    ASSERT_TRUE(LoadMain(PARTICLES_CONTENT_DIR, BQ_DATAFILE_PASSWORD));
    // The result is kept and compared at the end, after the fixture datafile is back for the later
    // tests. The loop goes first so that a missing picture is reported with its index.
    const int result = models->Init();
    for (int i = 0; i < RenaiModels::theModelCount; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(models->GetModel(i), nullptr);
        GLint w = 0;
        glBindTexture(GL_TEXTURE_2D, models->GetModel(i)->GetTexture());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        EXPECT_GT(w, 0);
    }
    models->Cleanup();
    ASSERT_TRUE(LoadMain(PARTICLES_FIXTURE_DIR, PARTICLES_TEST_PASSWORD));
    EXPECT_EQ(result, 0);
#else
    GTEST_SKIP() << "the sample content is not part of this build";
#endif
}

TEST_F(ParticleDisplayTest, WithoutEdgeClampingPicturesAreSampledNearest)
{
    RenaiGraphicsCaps* caps = RenaiGraphicsCaps::GetSingleton();
    const bool saved = caps->myTextureEdgeClamp;
    // The flag is read while a model is being built, so the two models differ in nothing else. It
    // is restored before the checks, and a failed one cannot leave it changed for other tests.
    caps->myTextureEdgeClamp = false;
    RenaiModel plain(RenaiModels::theWispVertices, 4, "WISP_PNG", GL_TRIANGLE_STRIP);
    caps->myTextureEdgeClamp = true;
    RenaiModel clamped(RenaiModels::theWispVertices, 4, "WISP_PNG", GL_TRIANGLE_STRIP);
    caps->myTextureEdgeClamp = saved;

    EXPECT_EQ(TexParameter(plain.GetTexture(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(plain.GetTexture(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // Plain GL_CLAMP lets linear filtering mix the border colour into the edges of a picture,
    // which nearest sampling avoids; GL_CLAMP_TO_EDGE has no such trouble and can stay linear.
    EXPECT_EQ(TexParameter(plain.GetTexture(), GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(TexParameter(clamped.GetTexture(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(clamped.GetTexture(), GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
}

TEST_F(ParticleDisplayTest, ADrawnShowerChangesPixelsOfTheFrame)
{
    RenaiParticleManager* manager = RenaiParticleManager::GetSingleton();
    auto* shower = new RenaiParticleGroupShower;
    manager->AddGroupToForeground(shower);
    shower->Init(500, 20.0f, 0.8f, -0.2f, RenaiModels::GetSingleton()->myPetal, true, true, 0);
    for (int i = 0; i < 60; ++i)
    {
        manager->Tick();
    }
    // Without a live particle the pixel counts below would say nothing about drawing.
    ASSERT_GT(shower->GetKitGroup()->Size(), 0u);

    ClearFrame();
    // The shower is in the foreground list only, so the background pass must leave the frame
    // black.
    manager->RenderBackground();
    EXPECT_EQ(LitPixels(Frame()), 0);
    manager->RenderForeground();
    EXPECT_GT(LitPixels(Frame()), 100);

    // Drawing ends in the 2D projection with lighting off.
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // A 2D projection that maps 1024 pixels onto GL's range from -1 to 1 scales x by 2 / 1024.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / theWidth);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    // The test made the group with new and deletes it, so it has to leave the manager's list
    // first, or the next tick would reach a dead object.
    manager->RemoveGroupFromForeground(shower);
    delete shower;
}

// Draws the same particles twice, through the manager and then one by one with GL's matrix calls,
// and compares the frames. No tick may come between the two, since it would move the particles.
TEST_F(ParticleDisplayTest, AGroupDrawsAsItsModelMovedAndTurnedByTheMatricesForEachParticle)
{
    RenaiParticleManager* manager = RenaiParticleManager::GetSingleton();
    RenaiModel* petal = RenaiModels::GetSingleton()->myPetal;
    // Lit and spinning, with a fade: every part of a particle's drawing that the batch takes over.
    for (unsigned long lifespan : {0ul, 90ul})
    {
        SCOPED_TRACE(lifespan);
        auto* shower = new RenaiParticleGroupShower;
        manager->AddGroupToForeground(shower);
        shower->Init(500, 20.0f, 0.8f, -0.2f, petal, true, true, lifespan);
        shower->SetColor(CEGUI::Colour(0.9f, 0.6f, 0.8f, 1.0f));
        for (int i = 0; i < 60; ++i)
            manager->Tick();
        const rpart::Group* group = shower->GetKitGroup();
        ASSERT_GT(group->Size(), 20u);

        // A tint that is neither white nor the group's colour. With lifespan 0 the loop below sets
        // no colour before a draw and white after it, so the first particle takes this tint and
        // the rest are white; the manager's drawing has to come out the same.
        glColor4f(0.5f, 1.0f, 0.5f, 1.0f);
        ClearFrame();
        manager->RenderForeground();
        const std::vector<uint8_t> batched = Frame();

        // The same particles, one draw each under GL's own matrices.
        glColor4f(0.5f, 1.0f, 0.5f, 1.0f);
        ClearFrame();
        Switch3D(true);
        for (size_t i = 0; i < group->Size(); ++i)
        {
            const rpart::Particle& p = group->Data()[i];
            glPushMatrix();
            // The particle's position is used as it stands in front of the eye, so whatever the
            // modelview matrix held is dropped first.
            glLoadIdentity();
            glTranslatef(p.pos.x, p.pos.y, p.pos.z);
            // The length of rvel is the turn in degrees per tick and its direction is the axis: a
            // speed of 2 at tick 60 gives 120 degrees. A zero vector has no axis, so the turn is
            // left out.
            const float speed = p.rvel.Length();
            if (speed > 0.0f)
                glRotatef(static_cast<float>(shower->GetTickCount()) * speed, p.rvel.x, p.rvel.y,
                          p.rvel.z);
            // The fade runs linearly with age: at 45 of 90 the alpha is 0.5. Lifespan 0 means no
            // fade, and the check also avoids dividing by it.
            if (lifespan != 0)
                glColor4f(0.9f, 0.6f, 0.8f, 1.0f - p.age / static_cast<float>(lifespan));
            petal->Draw();
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            glPopMatrix();
        }
        Switch2D();
        const std::vector<uint8_t> single = Frame();

        // The vertices are transformed in another order of operations, so an edge pixel may
        // come out a little otherwise; the drawing is the same.
        int differing = 0;
        // A pixel counts once, however many of its channels are off by more than 8 of 255, hence
        // the break. Bytes widen to int before the subtraction, so a negative difference does not
        // wrap.
        for (size_t i = 0; i < batched.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(batched[i + c] - single[i + c]) > 8)
                {
                    ++differing;
                    break;
                }
        const int lit = LitPixels(single);
        EXPECT_GT(lit, 500);
        // Less than one percent of the lit pixels may differ. The division is in whole numbers:
        // with 750 lit pixels the limit is 7, so at most 6 pass.
        EXPECT_LT(differing, lit / 100);
        manager->RemoveGroupFromForeground(shower);
        delete shower;
    }
}

TEST_F(ParticleDisplayTest, ParticlesFadeOverTheirLifespan)
{
    RenaiParticleManager* manager = RenaiParticleManager::GetSingleton();
    RenaiParticleGroupContinuous group;
    // The manager is handed the address of a local object, so the group must be removed again
    // before the test returns.
    manager->AddGroupToBackground(&group);
    group.Init(10, 0.0f, RenaiModels::GetSingleton()->mySparkle, false, false, 100);
    // One still particle in the middle of the screen at depth 0.
    group.GetKitGroup()->Source(1.0f, rpart::PointDomain({0, 0, ScreenTo3DZ(0.0f)}));

    auto centreRed = [&] {
        ClearFrame();
        manager->RenderBackground();
        const std::vector<uint8_t> frame = Frame();
        // Red is the first byte of the pixel at row 384, column 512, which is byte (384 * 1024 +
        // 512) * 4 = 1574912.
        return static_cast<int>(
            frame[(static_cast<size_t>(theHeight / 2) * theWidth + theWidth / 2) * 4]);
    };
    const int fresh = centreRed();
    for (int i = 0; i < 90; ++i)
    {
        // Moves the particles directly rather than through the manager's tick, so the particle
        // ages by exactly 90 and the group takes no step of its own.
        group.GetKitGroup()->Move(false);
    }
    const int old = centreRed();
    // The sparkle's red is 150: drawn at full alpha, then at a tenth.
    EXPECT_NEAR(fresh, 150, 3);
    // At age 90 of 100 the alpha is 0.1, and blending over black leaves 150 * 0.1 = 15.
    EXPECT_NEAR(old, 15, 3);
    manager->RemoveGroupFromBackground(&group);
}

namespace {

using Matrix = std::array<float, 16>;  // column-major, as GL keeps it

// Gives a * b, in which b acts on a vertex first, the same way a later GL call multiplies from the
// right. The result has to start at zero because the inner loop adds to it.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 4; ++r)
        {
            for (int k = 0; k < 4; ++k)
            {
                m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
            }
        }
    }
    return m;
}

Matrix Translation(float x, float y, float z)
{
    // Each group of four numbers is a column, so the shift sits in elements 12 to 14.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

Matrix Scaling(float x, float y, float z)
{
    return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
}

// The matrix that glRotatef builds, worked out separately for comparison. 90 degrees about z gives
// c = 0 and s = 1, so the first column is (0, 1, 0) and x turns onto y. The axis must not be zero,
// as it is divided by its length.
Matrix Rotation(float degrees, float x, float y, float z)
{
    const float len = std::sqrt(x * x + y * y + z * z);
    x /= len;
    y /= len;
    z /= len;
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a), t = 1 - c;
    return {t * x * x + c,
            t * x * y + s * z,
            t * x * z - s * y,
            0,
            t * x * y - s * z,
            t * y * y + c,
            t * y * z + s * x,
            0,
            t * x * z + s * y,
            t * y * z - s * x,
            t * z * z + c,
            0,
            0,
            0,
            0,
            1};
}

// A widget of the base class, built with new and detached by the test.
struct PlacedWidget
{
    explicit PlacedWidget(CEGUI::Window* parent)
        : myParent(parent), myWidget(new RenaiWidgetOpenGL("DefaultWindow", "gl"))
    {
        // The unique_ptr owns the widget. Without this, destroying the parent would destroy the
        // widget as well, and it would be freed twice.
        myWidget->setDestroyedByParent(false);
        parent->addChild(myWidget.get());
    }
    // Runs before the members are destroyed, so the widget is still alive when it is detached. The
    // parent must outlive this object.
    ~PlacedWidget() { myParent->removeChild(myWidget.get()); }
    CEGUI::Window* myParent;
    std::unique_ptr<RenaiWidgetOpenGL> myWidget;
};

void ExpectModelView(const Matrix& expected)
{
    Matrix got{};
    glGetFloatv(GL_MODELVIEW_MATRIX, got.data());
    // The widget and the helpers reach the matrix by different float operations, so the elements
    // are compared to within 0.001 rather than exactly.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(got[i], expected[i], 1e-3f) << "element " << i;
    }
}

}  // namespace

TEST_F(ParticleDisplayTest, WidgetTransformsPlaceTheSquareOnTheWindow)
{
    CEGUI::Window* root = CreateScreenRoot();
    CEGUI::Window* panel =
        CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "panel");
    root->addChild(panel);
    // Edges left, top, right, bottom: the right half of the screen, a half high.
    panel->setArea(CEGUI::URect(CEGUI::UDim(0.5f, 0), CEGUI::UDim(0.25f, 0), CEGUI::UDim(1.0f, 0),
                                CEGUI::UDim(0.75f, 0)));
    {
        PlacedWidget placed(panel);
        RenaiWidgetOpenGL* w = placed.myWidget.get();
        // A quarter by an eighth of the panel at its centre: whole pixels (the toolkit aligns
        // windows to pixels), from (768, 384) on the screen, 128 x 48.
        w->setArea(CEGUI::URect(CEGUI::UDim(0.5f, 0), CEGUI::UDim(0.5f, 0), CEGUI::UDim(0.75f, 0),
                                CEGUI::UDim(0.625f, 0)));
        w->SetColor(0.2f, 0.4f, 0.6f, 0.8f);
        panel->setAlpha(0.5f);
        w->SetZ(0.5f);
        w->SetScale(2.0f, 1.0f, 3.0f);
        w->SetRotationAngle(30.0f);
        w->SetRotationAxisVector(0.0f, 1.0f, 1.0f);

        // The square is placed by its centre: 768 + 128 / 2 = 832 across and 384 + 48 / 2 = 408
        // down.
        const Matrix place = Translation(ScreenTo3DX(832.0f / 1024, 0),
                                         ScreenTo3DY(408.0f / 768, 0), ScreenTo3DZ(0.5f));
        // The square runs from -1 to 1, so it is scaled by half the window's size: 128 / 1024 =
        // 0.125 wide and 48 / 768 = 0.0625 high, each halved. The minus turns y over, and the
        // factors 2, 1 and 3 come from SetScale.
        const Matrix size = Scaling(ScreenTo3DWidth(0.5f * 0.125f, 0) * 2.0f,
                                    -ScreenTo3DHeight(0.5f * 0.0625f, 0), 3.0f);

        Switch3D(true);
        w->ApplyOpenGLTransforms();
        // Read from the right: the square is sized, then turned, then moved. Turning after the
        // move would swing it away from its window, and sizing after the turn would skew it.
        ExpectModelView(Multiply(Multiply(place, Rotation(30, 0, 1, 1)), size));
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_NEAR(colour[0], 0.2f, 1e-3f);
        EXPECT_NEAR(colour[2], 0.6f, 1e-3f);
        // The widget's own 0.8 times the panel's 0.5.
        EXPECT_NEAR(colour[3], 0.4f, 1e-3f);  // faded with its parent

        // Fixed axes: Z, then Y, then X; the angle about the axis is ignored meanwhile.
        w->SetUseFixedAxes(true);
        // Three different angles, so that swapped axes or another order of turning would change
        // the matrix.
        w->SetRotationAngleX(10.0f);
        w->SetRotationAngleY(20.0f);
        w->SetRotationAngleZ(40.0f);
        Switch3D(false);
        w->ApplyOpenGLTransforms();
        ExpectModelView(Multiply(
            Multiply(Multiply(Multiply(place, Rotation(40, 0, 0, 1)), Rotation(20, 0, 1, 0)),
                     Rotation(10, 1, 0, 0)),
            size));

        // A zero axis turns nothing (and leaves no undefined matrix behind).
        w->SetUseFixedAxes(false);
        w->SetRotationAxisVector(0.0f, 0.0f, 0.0f);
        Switch3D(false);
        w->ApplyOpenGLTransforms();
        // The turn is left out of the expected matrix, since the Rotation helper cannot take an
        // axis of length zero.
        ExpectModelView(Multiply(place, size));
    }
    Switch2D();
    // The widget was detached when its block ended, so only the root and the panel go here. The
    // toolkit keeps destroyed windows in a dead pool until cleanDeadPool frees them.
    CEGUI::WindowManager::getSingleton().destroyWindow(root);
    CEGUI::WindowManager::getSingleton().cleanDeadPool();
}

namespace {

// Draws an untextured red square over its window.
class SquareWidget : public RenaiWidgetOpenGL
{
public:
    SquareWidget() : RenaiWidgetOpenGL("DefaultWindow", "square") {}
    // Lets the test see that the drawing code ran for a frame, which the pixels alone would not
    // prove.
    int myDraws = 0;

protected:
    // The colour is set before ApplyOpenGLTransforms, which passes it to GL along with the matrix.
    // Under that matrix the rectangle from -1 to 1 covers the window exactly, and with texturing
    // and blending off its red comes out as a full 255.
    void DrawOpenGL() override
    {
        ++myDraws;
        Switch3D(false);
        SetRed(1.0f);
        SetGreen(0.0f);
        SetBlue(0.0f);
        ApplyOpenGLTransforms();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glRectf(-1.0f, -1.0f, 1.0f, 1.0f);
    }
};

}  // namespace

TEST_F(ParticleDisplayTest, WidgetDrawsAtItsWindowThroughTheCustomDrawOnEveryFrame)
{
    CEGUI::Window* root = CreateScreenRoot();
    CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(root);
    auto square = std::make_unique<SquareWidget>();
    square->setDestroyedByParent(false);
    root->addChild(square.get());
    // Pixels 256..512 across and 192..384 down.
    square->setArea(CEGUI::URect(CEGUI::UDim(0.25f, 0), CEGUI::UDim(0.25f, 0), CEGUI::UDim(0.5f, 0),
                                 CEGUI::UDim(0.5f, 0)));

    auto frame = [] {
        ClearFrame();
        CEGUI::System::getSingleton().renderAllGUIContexts();
        return Frame();
    };
    // Takes window coordinates, with y counted down from the top, while the frame starts at the
    // bottom row: y = 288 is read from row 767 - 288 = 479.
    auto red = [](const std::vector<uint8_t>& f, int x, int y) {
        return static_cast<int>(f[(static_cast<size_t>(theHeight - 1 - y) * theWidth + x) * 4]);
    };
    std::vector<uint8_t> f = frame();
    // The lit points are the centre and two spots 4 pixels in from opposite corners; the dark ones
    // lie 6 pixels left of the square, 6 below it and far away. A shift or a wrong size of more
    // than a few pixels shows up.
    EXPECT_EQ(red(f, 384, 288), 255);
    EXPECT_EQ(red(f, 260, 196), 255);
    EXPECT_EQ(red(f, 508, 380), 255);
    EXPECT_EQ(red(f, 250, 288), 0);
    EXPECT_EQ(red(f, 384, 390), 0);
    EXPECT_EQ(red(f, 600, 600), 0);

    const int before = square->myDraws;
    frame();
    f = frame();
    // Nothing changed between the frames, yet the custom drawing has to run for each one, since
    // its pixels are gone after every clear.
    EXPECT_EQ(square->myDraws, before + 2);
    EXPECT_EQ(red(f, 384, 288), 255);

    // The widget leaves the root before the root is destroyed, and the GUI context lets go of the
    // root before that too, so neither is left pointing at a dead window.
    root->removeChild(square.get());
    CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
    CEGUI::WindowManager::getSingleton().destroyWindow(root);
    CEGUI::WindowManager::getSingleton().cleanDeadPool();
}

TEST_F(ParticleDisplayTest, WindowTrailsKeepMovingButAreNotDrawnWhileTheScreenIsFaded)
{
    CEGUI::Window* root = CreateScreenRoot();
    CEGUI::Window* card =
        CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "card");
    root->addChild(card);
    card->setArea(CEGUI::URect(CEGUI::UDim(0.4f, 0), CEGUI::UDim(0.4f, 0), CEGUI::UDim(0.6f, 0),
                               CEGUI::UDim(0.6f, 0)));
    {
        // The mover refers to the card and the trail to the mover. The block ends their lives in
        // the reverse order, before the card is destroyed.
        RenaiWidgetMoverLinear mover(card, 0.5f, 0.5f, 100, 0, false, false, nullptr, false);
        RenaiParticleGroupWidgetMove trail;
        RenaiParticleManager* manager = RenaiParticleManager::GetSingleton();
        manager->AddGroupToForeground(&trail);
        trail.Init(100, 10.0f, 0.0f, 0.0f, &mover, RenaiModels::GetSingleton()->mySparkle, false,
                   true, 50);
        for (int i = 0; i < 5; ++i)
        {
            manager->Tick();
        }
        RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
        fader->FadeOut(true);
        ASSERT_TRUE(fader->IsFaded());
        // A copy, since the tick below changes the particle in place.
        const rpart::Vec3 before = trail.GetKitGroup()->Data()[0].pos;
        manager->Tick();
        EXPECT_NE(trail.GetKitGroup()->Data()[0].pos, before);
        ClearFrame();
        manager->RenderForeground();
        EXPECT_EQ(LitPixels(Frame()), 0);

        fader->FadeIn(true);
        // Even an immediate fade in needs one tick of the fader before it stops counting as faded.
        // The particles get no tick here, so the lit pixels below come from the same ones that
        // were hidden above.
        fader->Tick();
        ASSERT_FALSE(fader->IsFaded());
        ClearFrame();
        manager->RenderForeground();
        EXPECT_GT(LitPixels(Frame()), 10);

        trail.Stop();
        manager->RemoveGroupFromForeground(&trail);
    }
    CEGUI::WindowManager::getSingleton().destroyWindow(root);
    CEGUI::WindowManager::getSingleton().cleanDeadPool();
}
