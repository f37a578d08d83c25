#include "Main/decal.h"

#include "Main/config.h"
#include "Main/projection.h"
#include "Toolkit/framechange.h"
#include "Utilities/assertion.h"

#include <GL/gl.h>

const CEGUI::String RenaiDecal::WidgetTypeName("decal");

namespace {
CEGUI::String UniqueWindowName(const std::string& resourceName)
{
    static unsigned theCount = 0;
    return CEGUI::String(resourceName + "#" + std::to_string(++theCount));
}
}  // namespace

RenaiDecal::RenaiDecal(const std::string& resourceName)
    : RenaiWidgetOpenGL(WidgetTypeName, UniqueWindowName(resourceName)),
      myResourceName(resourceName)
{
    LoadPicture();
}

RenaiDecal::RenaiDecal(const CEGUI::String& type, const CEGUI::String& name)
    : RenaiWidgetOpenGL(type, name), myResourceName(name.c_str())
{
    LoadPicture();
}

void RenaiDecal::LoadPicture()
{
    const int retval = myImage.LoadImageFromResource(myResourceName.c_str());
    RENAI_ASSERT(retval);
    // In pixels of the screen rather than fractions of the parent: a decal on a layer smaller
    // than the screen keeps the size it has on the full-screen layer.
    RenaiConfig* config = RenaiConfig::GetSingleton();
    setSize(CEGUI::USize(CEGUI::UDim(0, myImage.GetRelativeWidth() *
                                            static_cast<float>(config->GetInt("ScreenWidth"))),
                         CEGUI::UDim(0, myImage.GetRelativeHeight() *
                                            static_cast<float>(config->GetInt("ScreenHeight")))));
    myImage.SetAlphaPtr(&myAlpha);
    // A picture over the screen: clicks reach what lies under it.
    setMousePassThroughEnabled(true);
    // Its place, size, opacity and showing are the window's, which the toolkit marks: frames
    // with it are drawn by the areas that change.
    myMarksChanges = true;
}

bool RenaiDecal::DrawnArea(RenaiFrameArea* area)
{
    const CEGUI::Rectf rect = getUnclippedOuterRect().get();
    *area = {rect.left(), rect.top(), rect.right(), rect.bottom()};
    return true;
}

std::string RenaiDecal::GetImageResource() const
{
    return myResourceName;
}

void RenaiDecal::drawSelf(const CEGUI::RenderingContext& ctx)
{
    if (myDrawnByOwner)
        CEGUI::Window::drawSelf(ctx);
    else
        RenaiWidgetOpenGL::drawSelf(ctx);
}

void RenaiDecal::DrawOpenGL()
{
    if (!isEffectiveVisible())
        return;
    RenaiConfig* config = RenaiConfig::GetSingleton();
    const float screenWidth = static_cast<float>(config->GetInt("ScreenWidth"));
    const float screenHeight = static_cast<float>(config->GetInt("ScreenHeight"));
    const CEGUI::Rectf area = getUnclippedOuterRect().get();
    Switch2D();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(area.left(), area.top(), 0.0f);
    myImage.Draw(0.0f, 0.0f, area.getWidth() / screenWidth, area.getHeight() / screenHeight);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glPopMatrix();
}
