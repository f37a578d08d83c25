// Particle models and drawing in a real OpenGL context (Xvfb with Mesa), over a datafile of
// particle pictures packed at build time.
#include <gtest/gtest.h>

#include <GL/gl.h>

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
#include "Platform/platform.h"

namespace {

constexpr int theWidth = 1024;
constexpr int theHeight = 768;

class ParticleDisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY") == nullptr || !PlatInit()) {
            return;
        }
        if (!PlatCreateWindows("particles", theWidth, theHeight, nullptr) ||
            !PlatCreateContext(theWidth, theHeight, false).created) {
            return;
        }
        {
            const auto previous = std::filesystem::current_path();
            std::filesystem::current_path(PARTICLES_FIXTURE_DIR);
            theReady = DfInit(nullptr, 1) == 0;
            std::filesystem::current_path(previous);
        }
        theReady = theReady && LoadMain(PARTICLES_FIXTURE_DIR, PARTICLES_TEST_PASSWORD);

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
    }

    static void TearDownTestSuite()
    {
        if (RenaiModels* models = RenaiModels::GetSingleton()) {
            models->Cleanup();
        }
        DfUnloadMain();
        DfCleanup();
        PlatShutdown();
    }

    void SetUp() override
    {
        if (!theReady) {
            GTEST_SKIP() << "needs an X display with OpenGL and the particle picture datafile";
        }
        ASSERT_EQ(RenaiModels::GetSingleton()->Init(), 0);
    }

    // Loads (or replaces) the main resource datafile of a resources folder.
    static bool LoadMain(const char* folder, const char* password)
    {
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        DfSetPassword(password);
        const bool loaded = DfLoadMain(nullptr, nullptr) == 0;
        std::filesystem::current_path(previous);
        return loaded;
    }

    static std::vector<uint8_t> Frame()
    {
        glFinish();
        std::vector<uint8_t> pixels(static_cast<size_t>(theWidth * theHeight * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, theWidth, theHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static int LitPixels(const std::vector<uint8_t>& frame)
    {
        int lit = 0;
        for (size_t i = 0; i < frame.size(); i += 4) {
            lit += (frame[i] | frame[i + 1] | frame[i + 2]) != 0 ? 1 : 0;
        }
        return lit;
    }

    static void ClearFrame()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    static GLint TexParameter(GLuint texture, GLenum name)
    {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }

    static inline bool theReady = false;
};

} // namespace

TEST_F(ParticleDisplayTest, AllTenModelsLoadTheirOwnPictures)
{
    struct Expected { int vertices; long primitive; int width, height; };
    const Expected expected[RenaiModels::theModelCount] = {
        {8, GL_TRIANGLE_FAN, 8, 8},   {4, GL_TRIANGLE_STRIP, 8, 8}, {6, GL_TRIANGLE_STRIP, 8, 8},
        {4, GL_TRIANGLE_STRIP, 5, 3}, {4, GL_TRIANGLE_STRIP, 8, 8}, {4, GL_TRIANGLE_STRIP, 8, 8},
        {4, GL_TRIANGLE_STRIP, 8, 8}, {4, GL_TRIANGLE_STRIP, 8, 8}, {4, GL_TRIANGLE_STRIP, 8, 8},
        {4, GL_TRIANGLE_STRIP, 8, 8},
    };
    const GLint filter = RenaiGraphicsCaps::GetSingleton()->myTextureEdgeClamp ? GL_LINEAR : GL_NEAREST;
    RenaiModels* models = RenaiModels::GetSingleton();
    for (int i = 0; i < RenaiModels::theModelCount; ++i) {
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
        const uint8_t* last = &texels[texels.size() - 4];
        EXPECT_EQ(last[0], 20 * i + 10);
        EXPECT_EQ(last[1], 10 * (w - 1));
        EXPECT_EQ(last[2], 10 * (h - 1));
        EXPECT_EQ(last[3], 255);
    }
    EXPECT_EQ(models->GetModel(10), nullptr);
    EXPECT_EQ(models->GetModel(-1), nullptr);
    // The folded leaf keeps its table.
    EXPECT_FLOAT_EQ(models->myGreenLeaf->GetPositions()[2], 0.1f);
    EXPECT_FLOAT_EQ(models->myPetal->GetTexCoords()[2 * 5], 0.84f);

    models->Cleanup();
    models->Cleanup();
    for (int i = 0; i < RenaiModels::theModelCount; ++i) {
        EXPECT_EQ(models->GetModel(i), nullptr);
    }
}

TEST_F(ParticleDisplayTest, AllTenModelsLoadFromTheSampleContent)
{
#ifdef PARTICLES_CONTENT_DIR
    RenaiModels* models = RenaiModels::GetSingleton();
    models->Cleanup();
    ASSERT_TRUE(LoadMain(PARTICLES_CONTENT_DIR, BQ_DATAFILE_PASSWORD));
    const int result = models->Init();
    for (int i = 0; i < RenaiModels::theModelCount; ++i) {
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
    caps->myTextureEdgeClamp = false;
    RenaiModel plain(RenaiModels::theWispVertices, 4, "WISP_PNG", GL_TRIANGLE_STRIP);
    caps->myTextureEdgeClamp = true;
    RenaiModel clamped(RenaiModels::theWispVertices, 4, "WISP_PNG", GL_TRIANGLE_STRIP);
    caps->myTextureEdgeClamp = saved;

    EXPECT_EQ(TexParameter(plain.GetTexture(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(plain.GetTexture(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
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
    for (int i = 0; i < 60; ++i) {
        manager->Tick();
    }
    ASSERT_GT(shower->GetKitGroup()->Size(), 0u);

    ClearFrame();
    manager->RenderBackground();
    EXPECT_EQ(LitPixels(Frame()), 0);
    manager->RenderForeground();
    EXPECT_GT(LitPixels(Frame()), 100);

    // Drawing ends in the 2D projection with lighting off.
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 2.0f / theWidth);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    manager->RemoveGroupFromForeground(shower);
    delete shower;
}

TEST_F(ParticleDisplayTest, ParticlesFadeOverTheirLifespan)
{
    RenaiParticleManager* manager = RenaiParticleManager::GetSingleton();
    RenaiParticleGroupContinuous group;
    manager->AddGroupToBackground(&group);
    group.Init(10, 0.0f, RenaiModels::GetSingleton()->mySparkle, false, false, 100);
    // One still particle in the middle of the screen at depth 0.
    group.GetKitGroup()->Source(1.0f, rpart::PointDomain({0, 0, ScreenTo3DZ(0.0f)}));

    auto centreRed = [&] {
        ClearFrame();
        manager->RenderBackground();
        const std::vector<uint8_t> frame = Frame();
        return static_cast<int>(frame[(static_cast<size_t>(theHeight / 2) * theWidth + theWidth / 2) * 4]);
    };
    const int fresh = centreRed();
    for (int i = 0; i < 90; ++i) {
        group.GetKitGroup()->Move(false);
    }
    const int old = centreRed();
    // The sparkle's red is 150: drawn at full alpha, then at a tenth.
    EXPECT_NEAR(fresh, 150, 3);
    EXPECT_NEAR(old, 15, 3);
    manager->RemoveGroupFromBackground(&group);
}
