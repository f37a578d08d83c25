// The blending function of two parts comes from the GL library itself.
#define GL_GLEXT_PROTOTYPES
#include "Main/drawwarmup.h"

#include "Main/config.h"
#include "Main/image.h"
#include "Main/logger.h"
#include "Main/projection.h"
#include "Main/widgetpartialdisk.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {
// What the renderer's programs depend on besides the state set around a draw: the texture's
// depth and whether each of its sides is a power of two. Each program stays for the run, so only
// the ways the scenes draw a kind of picture are drawn: faded (its colour times its opacity,
// blended), whole (blended) and pixel for pixel (copied, neither blended nor filtered).
struct PictureKind
{
    int width, height, bytesPerPixel;
    bool faded, whole, copied;
};
constexpr PictureKind theScenePictureKinds[] = {
    {3, 3, 4, true, true, true},   // dolls' pictures
    {4, 4, 4, true, true, false},  // decals
};
constexpr PictureKind theBackgroundKind = {4, 3, 3, false, false, true};  // 1024 by 768

// Armed once the game has loaded, with its GL context; taken by the first warm-up of the scenes.
std::atomic<bool> theSceneStatesAllowed{false};

void DrawPictureStates(const PictureKind& kind, float screenWidth, float screenHeight)
{
    const std::vector<std::uint8_t> pixels(
        static_cast<size_t>(kind.width) * kind.height * kind.bytesPerPixel, 0xff);
    RenaiImage picture;
    if (picture.LoadImage(pixels.data(), kind.width, kind.height, kind.bytesPerPixel) != 1)
        return;
    const float w = static_cast<float>(kind.width) / screenWidth;
    const float h = static_cast<float>(kind.height) / screenHeight;
    glEnable(GL_BLEND);
    if (kind.faded)
    {
        picture.SetAlpha(0.5f);
        picture.Draw(0.0f, 0.0f, 2.0f * w, 2.0f * h);
    }
    picture.SetAlpha(1.0f);
    if (kind.whole)
        picture.Draw(0.0f, 0.0f, 2.0f * w, 2.0f * h);
    if (kind.copied)
        picture.Draw(0.0f, 0.0f, w, h);
}

// The timed choice's clock: a lit, textured disk in the toolkit's blending, drawn as its widget
// draws it.
void DrawDiskState()
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 0xff);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    Switch3D(true);
    glTranslatef(0.0f, 0.0f, -20.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    RenaiDrawPartialDisk(1.0f, 32, 1, 0.0f, 90.0f);
    glDeleteTextures(1, &texture);
}

// Draws under an empty scissor box, the state saved around it, in the state the scenes draw
// their pictures in (textured, no arrays but those a picture's draw turns on, blending by the
// picture's alpha, the texture's colour times the picture's).
template <typename Draws>
void DrawStates(Draws draws)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Programs are made for a draw whatever it covers: an empty scissor box leaves every pixel.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    glEnable(GL_TEXTURE_2D);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    Switch2D();
    RenaiConfig* config = RenaiConfig::GetSingleton();
    draws(static_cast<float>(config->GetInt("ScreenWidth")),
          static_cast<float>(config->GetInt("ScreenHeight")));
    // The pictures' textures went to the spares, where no picture of the game fits them.
    RenaiDropSpareTextures();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    // Its work is done now, not in the next frame's.
    glFinish();
}
}  // namespace

void RenaiWarmUpMenuDrawStates()
{
    DrawStates([](float screenWidth, float screenHeight) {
        DrawPictureStates(theBackgroundKind, screenWidth, screenHeight);
    });
}

void RenaiAllowSceneDrawStates()
{
    theSceneStatesAllowed.store(true);
}

bool RenaiWarmUpSceneDrawStates()
{
    if (!theSceneStatesAllowed.exchange(false))
        return false;
    const auto start = std::chrono::steady_clock::now();
    DrawStates([](float screenWidth, float screenHeight) {
        for (const PictureKind& kind : theScenePictureKinds)
            DrawPictureStates(kind, screenWidth, screenHeight);
        DrawDiskState();
    });
    RenaiLogger::GetSingleton()->Write(
        RENAI_LOG_INFO, "Drawing states made ready in %.0f ms.",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    return true;
}
