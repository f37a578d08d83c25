#include "Toolkit/customdraw.h"

#include "Toolkit/framechange.h"
#include "Toolkit/frameclip.h"

#include <CEGUI/RendererModules/OpenGL/GL.h>
#include <CEGUI/GeometryBuffer.h>
#include <CEGUI/RenderingSurface.h>
#include <CEGUI/RenderingContext.h>
#include <CEGUI/System.h>

const CEGUI::String RenaiCustomDrawWindow::WidgetTypeName("RenaiCustomDrawWindow");

void RenaiCustomDrawEffect::performPreRenderFunctions(int)
{
    if (!myCallback)
    {
        return;
    }
    RenaiCountCustomDraw();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Not the window's clip: a frame drawn by areas keeps its own.
    RenaiScissorToFrameClip();
    // The toolkit leaves its vertex arrays on; a draw of ours starts from none.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    myCallback(myUserData);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}

RenaiCustomDraw::~RenaiCustomDraw()
{
    if (myBuffer && CEGUI::System::getSingletonPtr())
    {
        CEGUI::System::getSingleton().getRenderer()->destroyGeometryBuffer(*myBuffer);
    }
}

void RenaiCustomDraw::Set(RenaiCustomDrawCallback callback, void* userData)
{
    myEffect.myCallback = callback;
    myEffect.myUserData = userData;
}

void RenaiCustomDraw::Queue(const CEGUI::RenderingContext& ctx)
{
    if (!myBuffer)
    {
        myBuffer = &CEGUI::System::getSingleton().getRenderer()->createGeometryBuffer();
        myBuffer->setRenderEffect(&myEffect);
    }
    ctx.surface->addGeometryBuffer(ctx.queue, *myBuffer);
}

RenaiCustomDrawWindow::RenaiCustomDrawWindow(const CEGUI::String& type, const CEGUI::String& name)
    : CEGUI::Window(type, name)
{}

void RenaiCustomDrawWindow::setCustomDraw(RenaiCustomDrawCallback callback, void* userData)
{
    myCustomDraw.Set(callback, userData);
    invalidate();
}

void RenaiCustomDrawWindow::drawSelf(const CEGUI::RenderingContext& ctx)
{
    CEGUI::Window::drawSelf(ctx);
    myCustomDraw.Queue(ctx);
}
