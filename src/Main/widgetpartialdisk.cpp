#include "Main/widgetpartialdisk.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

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
    myQuadric = gluNewQuadric();
    RENAI_ASSERT(myQuadric);
    gluQuadricNormals(myQuadric, GLU_SMOOTH);
    gluQuadricTexture(myQuadric, GL_TRUE);
    myMarksChanges = true;
}

RenaiWidgetPartialDisk::~RenaiWidgetPartialDisk()
{
    gluDeleteQuadric(myQuadric);
    myQuadric = nullptr;
}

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
    return AreaAroundCentre(std::fabs(GetRadius()), area);
}

void RenaiWidgetPartialDisk::DrawOpenGL()
{
    if (!isEffectiveVisible())
    {
        return;
    }
    Switch3D(true);
    glPushMatrix();
    glLoadIdentity();
    ApplyOpenGLTransforms();
    // The radius is scaled once more by the widget's scale transform.
    const float radius = GetRadius();
    glBindTexture(GL_TEXTURE_2D, myTexture);
    gluPartialDisk(myQuadric, 0.0, radius, static_cast<GLint>(mySlices),
                   static_cast<GLint>(myLoops), myStart, mySweep);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glPopMatrix();
    Switch2D();
}
