/*
 * Sets up OpenGL for 3D or 2D drawing and converts between screen positions and the 3D model
 * space. The ScreenTo3D functions build on ScreenTo3DZ, which turns a depth into a z inside the
 * frustum; ProjectToScreen goes the other way, into pixels. They repeat the frustum's numbers by
 * hand, so a change to its planes or half sizes must be made in them too.
 */
#include "Main/projection.h"

#include "Main/config.h"

const GLfloat lightPosition[4] = {-1.0f, 0.75f, -1.0f, 1.0f};
const GLfloat lightAmbient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
const GLfloat lightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};

namespace {
// The frustum's half width and half height at the near plane, and its planes.
const float theHalfWidth = 1.0f;
const float theHalfHeight = 0.75f;
const float theNear = 1.0f;
const float theFar = 40.0f;
}  // namespace

void Switch3D(bool lit)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-theHalfWidth, theHalfWidth, -theHalfHeight, theHalfHeight, theNear, theFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (lit)
    {
        glEnable(GL_LIGHTING);
    }
    else
    {
        glDisable(GL_LIGHTING);
    }
}

bool ProjectToScreen(float x, float y, float z, float width, float height, float* screenX,
                     float* screenY)
{
    // This also keeps the division by -z below away from zero; the outputs stay unwritten on
    // false.
    if (z > -theNear)
        return false;
    *screenX = (x * theNear / (-z * theHalfWidth) + 1.0f) * 0.5f * width;
    *screenY = (1.0f - y * theNear / (-z * theHalfHeight)) * 0.5f * height;
    return true;
}

void Switch2D()
{
    RenaiConfig* config = RenaiConfig::GetSingleton();
    const double width = config->GetInt("ScreenWidth");
    const double height = config->GetInt("ScreenHeight");
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
}

float ScreenTo3DZ(float d)
{
    // Depths 1, 0 and -1 give z -1, -20.5 and -40, so the ends lie on the near and far planes.
    return 19.5f * d - 20.5f;
}

float ScreenTo3DX(float x, float d)
{
    return (x - 0.5f) * -2.0f * ScreenTo3DZ(d);
}

float ScreenTo3DY(float y, float d)
{
    // Bottom edge at the near plane: y 1, d 1 gives 0.5 * 0.75 * 2 * -1 = -0.75, the frustum's
    // lower half height.
    return (y - 0.5f) * 0.75f * 2.0f * ScreenTo3DZ(d);
}

float ScreenTo3DWidth(float w, float d)
{
    return -ScreenTo3DZ(d) * w * 2.0f;
}

float ScreenTo3DHeight(float h, float d)
{
    return -ScreenTo3DZ(d) * h * 1.5f;
}
