/*
 * Draws a textured sector of a disk inside a toolkit window using OpenGL. The setters store the
 * angles and the texture and mark the widget as changed; DrawOpenGL then sets up the 3D view,
 * takes the radius from the window's size and passes everything to RenaiDrawPartialDisk. That
 * function needs no widget: it computes the points, fills one vertex array and draws the centre as
 * a fan and each outer ring as a strip.
 */
#include "Main/widgetpartialdisk.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Main/config.h"
#include "Main/projection.h"
#include "Toolkit/framechange.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

const CEGUI::String RenaiWidgetPartialDisk::WidgetTypeName("TavoniPartialDisk");

RenaiWidgetPartialDisk::RenaiWidgetPartialDisk(long slices, long loops, const CEGUI::String& name)
    : RenaiWidgetPartialDisk(WidgetTypeName, name, slices, loops)
{}

RenaiWidgetPartialDisk::RenaiWidgetPartialDisk(const CEGUI::String& type, const CEGUI::String& name)
    : RenaiWidgetPartialDisk(type, name, 32, 1)
{}

RenaiWidgetPartialDisk::RenaiWidgetPartialDisk(const CEGUI::String& type, const CEGUI::String& name,
                                               long slices, long loops)
    : RenaiWidgetOpenGL(type, name), mySlices(slices), myLoops(loops)
{
    // Goes with the MarkChanged calls in the setters: a new setter that alters the picture needs
    // one too.
    myMarksChanges = true;
}

RenaiWidgetPartialDisk::~RenaiWidgetPartialDisk() = default;

void RenaiWidgetPartialDisk::SetStart(float degrees)
{
    myStart = degrees;
    MarkChanged();
}
float RenaiWidgetPartialDisk::GetStart()
{
    return myStart;
}
void RenaiWidgetPartialDisk::SetSweep(float degrees)
{
    mySweep = degrees;
    MarkChanged();
}
float RenaiWidgetPartialDisk::GetSweep()
{
    return mySweep;
}

void RenaiWidgetPartialDisk::setImage(const CEGUI::Image* image)
{
    myTexture = ImageTextureName(image);
    MarkChanged();
}

void RenaiWidgetPartialDisk::setImage(const CEGUI::String& imageset, const CEGUI::String& image)
{
    myTexture = ImageTextureName(imageset, image);
    MarkChanged();
}

float RenaiWidgetPartialDisk::GetRadius()
{
    RenaiConfig* config = RenaiConfig::GetSingleton();
    const CEGUI::Sizef size = getPixelSize();
    // The side that is smaller relative to the parent decides, so the width is used when the
    // relative height is larger. A window 200 pixels wide on an 800 pixel screen gives 200 * 0.5 *
    // 0.707 / 800, about 0.088 of the screen, before conversion to model units.
    if (getRelativeHeight(this) > getRelativeWidth(this))
    {
        return ScreenTo3DWidth(
            size.d_width * 0.5f * 0.707f / static_cast<float>(config->GetInt("ScreenWidth")), myZ);
    }
    return ScreenTo3DHeight(
        size.d_height * 0.5f * 0.707f / static_cast<float>(config->GetInt("ScreenHeight")), myZ);
}

bool RenaiWidgetPartialDisk::DrawnArea(RenaiFrameArea* area)
{
    // Covers the full disk whatever the sweep, so the area does not depend on the angles.
    return AreaAroundCentre(std::fabs(GetRadius()), area);
}

void RenaiWidgetPartialDisk::DrawOpenGL()
{
    if (!isEffectiveVisible())
    {
        return;
    }
    Switch3D(true);
    // The transforms start from the identity, so the previous matrix is saved here and restored
    // before the switch back to 2D.
    glPushMatrix();
    glLoadIdentity();
    ApplyOpenGLTransforms();
    // The radius is scaled once more by the widget's scale transform.
    const float radius = GetRadius();
    glBindTexture(GL_TEXTURE_2D, myTexture);
    RenaiDrawPartialDisk(radius, mySlices, myLoops, myStart, mySweep);
    // Colour is not part of the matrix stack, so popping would not undo a tint; white keeps it
    // from reaching later drawing.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glPopMatrix();
    Switch2D();
}

void RenaiDrawPartialDisk(float radius, long slices, long loops, float startDegrees,
                          float sweepDegrees)
{
    // Written as a negated comparison so that a radius that is not a number is rejected too.
    if (slices < 2 || loops < 1 || !(radius > 0.0f))
        return;
    slices = std::min(slices, 239L);
    float sweep = std::clamp(sweepDegrees, -360.0f, 360.0f);
    float start = startDegrees;
    // Turns a negative sweep into the same sector with a positive one: start 0 and sweep -90
    // become start -90 and sweep 90.
    if (sweep < 0.0f)
    {
        start += sweep;
        sweep = -sweep;
    }
    const double pi = 3.14159265358979323846;
    const auto count = static_cast<size_t>(slices) + 1;
    std::vector<float> sines(count);
    std::vector<float> cosines(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Sine gives x and cosine gives y, so angle 0 points up and angles grow clockwise. From
        // start 0 with sweep 90 and 32 slices, point 32 lies at 90 degrees, on the +x side.
        const double angle = start / 180.0 * pi + pi * sweep / 180.0 * static_cast<double>(i) /
                                                      static_cast<double>(slices);
        sines[i] = static_cast<float>(std::sin(angle));
        cosines[i] = static_cast<float>(std::cos(angle));
    }
    // Rounding can make the sine and cosine at 360 degrees differ slightly from those at the
    // start, so the first point is copied to close the circle without a gap.
    if (sweep == 360.0f)
    {
        sines.back() = sines.front();
        cosines.back() = cosines.front();
    }
    // Position and texture coordinate of each vertex, interleaved.
    std::vector<GLfloat> vertices;
    const auto add = [&](float r, size_t i) {
        // Maps the disk onto the texture's inscribed circle: t is 0.5 at the rim, so the topmost
        // point gets (0.5, 1) and the centre (0.5, 0.5).
        const float t = r / radius / 2.0f;
        vertices.insert(vertices.end(), {r * sines[i], r * cosines[i], 0.0f, t * sines[i] + 0.5f,
                                         t * cosines[i] + 0.5f});
    };
    const float step = radius / static_cast<float>(loops);
    // The centre's loop is a fan, the others strips, from the rim inward.
    vertices.insert(vertices.end(), {0.0f, 0.0f, 0.0f, 0.5f, 0.5f});
    // Runs from the last angle back to the first, which makes the fan's triangles counterclockwise
    // as seen from +z.
    for (size_t i = count; i-- > 0;)
        add(step, i);
    const GLsizei fan = static_cast<GLsizei>(count) + 1;
    // With radius 1 and four loops, the step is 0.25: the fan fills up to 0.25 and the strips
    // cover 0.75 to 1, 0.5 to 0.75 and 0.25 to 0.5. One loop needs no strip.
    for (long loop = 0; loop < loops - 1; ++loop)
    {
        const float inner = radius - step * static_cast<float>(loop + 1);
        const float outer = radius - step * static_cast<float>(loop);
        for (size_t i = 0; i < count; ++i)
        {
            add(inner, i);
            add(outer, i);
        }
    }
    constexpr GLsizei stride = 5 * sizeof(GLfloat);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The pointers are taken after the last insertion, since growing the vector could move its
    // data. Each vertex has three position floats followed by two texture floats.
    glVertexPointer(3, GL_FLOAT, stride, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, stride, vertices.data() + 3);
    glDrawArrays(GL_TRIANGLE_FAN, 0, fan);
    const auto strip = static_cast<GLsizei>(2 * count);
    // For 32 slices the fan takes 34 vertices and each strip 66, so the strips begin at 34, 100,
    // 166 and so on.
    for (long loop = 0; loop < loops - 1; ++loop)
        glDrawArrays(GL_TRIANGLE_STRIP, fan + static_cast<GLsizei>(loop) * strip, strip);
    // The arrays point into a local vector that is freed on return, so they must not stay enabled
    // for later draws.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
