/*
 * Lets program code draw with raw OpenGL at a window's place in the toolkit's rendering. A
 * window's drawSelf queues one geometry buffer whose render effect points back into the same
 * object, so a callback set later is picked up without queueing again. When the renderer reaches
 * the buffer, the effect records the server state, pushes client state and matrices, runs the
 * callback and undoes everything in reverse. The buffer is made on the first queueing and needs
 * the toolkit's System to be running.
 */
#include "Toolkit/customdraw.h"

#include "Toolkit/framechange.h"
#include "Toolkit/frameclip.h"

#include <CEGUI/RendererModules/OpenGL/GL.h>
#include <CEGUI/GeometryBuffer.h>
#include <CEGUI/RenderingSurface.h>
#include <CEGUI/RenderingContext.h>
#include <CEGUI/System.h>

#include <iterator>

const CEGUI::String RenaiCustomDrawWindow::WidgetTypeName("RenaiCustomDrawWindow");

namespace {

// The capabilities a custom draw may switch.
constexpr GLenum theSavedCapabilities[] = {
    GL_LIGHTING,   GL_LIGHT0,     GL_COLOR_MATERIAL, GL_NORMALIZE, GL_TEXTURE_2D,  GL_BLEND,
    GL_ALPHA_TEST, GL_DEPTH_TEST, GL_CULL_FACE,      GL_FOG,       GL_SCISSOR_TEST};
// Sizes the saved flags and bounds both loops, so a capability added to the list is saved and
// restored without other changes.
constexpr std::size_t theCapabilityCount = std::size(theSavedCapabilities);

// The server state a custom draw may change, read before it and put back after. A push of every
// attribute group would do the same, but the software renderer keeps a whole context's worth of
// saved state (2.5 MiB) for each level of the attribute stack, and the toolkit's frame already
// holds the first level.
class SavedDrawState
{
public:
    SavedDrawState()
    {
        for (std::size_t i = 0; i < theCapabilityCount; ++i)
            myEnabled[i] = glIsEnabled(theSavedCapabilities[i]);
        glGetFloatv(GL_CURRENT_COLOR, myColour);
        glGetFloatv(GL_CURRENT_NORMAL, myNormal);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, myTexCoord);
        // Front and back are read apart, since a draw may give them different materials.
        for (int face = 0; face < 2; ++face)
        {
            glGetMaterialfv(theFaces[face], GL_AMBIENT, myAmbient[face]);
            glGetMaterialfv(theFaces[face], GL_DIFFUSE, myDiffuse[face]);
        }
        glGetIntegerv(GL_BLEND_SRC_RGB, &myBlend[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &myBlend[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &myBlend[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &myBlend[3]);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &myTexture);
        glGetIntegerv(GL_SCISSOR_BOX, myScissor);
        glGetIntegerv(GL_SHADE_MODEL, &myShadeModel);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &myTexEnvMode);
        glGetIntegerv(GL_MATRIX_MODE, &myMatrixMode);
    }

    void Restore() const
    {
        // The colour first: with colour tracking on it also sets the material, which follows.
        glColor4fv(myColour);
        // Also ahead of the materials: enabling GL_COLOR_MATERIAL at once copies the current
        // colour into the tracked material, so the old colour must already be back.
        for (std::size_t i = 0; i < theCapabilityCount; ++i)
        {
            if (myEnabled[i])
                glEnable(theSavedCapabilities[i]);
            else
                glDisable(theSavedCapabilities[i]);
        }
        for (int face = 0; face < 2; ++face)
        {
            glMaterialfv(theFaces[face], GL_AMBIENT, myAmbient[face]);
            glMaterialfv(theFaces[face], GL_DIFFUSE, myDiffuse[face]);
        }
        glNormal3fv(myNormal);
        glTexCoord4fv(myTexCoord);
        // A function pointer that is null where the driver lacks separate blending; the RGB
        // factors then serve for alpha too.
        if (glBlendFuncSeparate != nullptr)
            glBlendFuncSeparate(static_cast<GLenum>(myBlend[0]), static_cast<GLenum>(myBlend[1]),
                                static_cast<GLenum>(myBlend[2]), static_cast<GLenum>(myBlend[3]));
        else
            glBlendFunc(static_cast<GLenum>(myBlend[0]), static_cast<GLenum>(myBlend[1]));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(myTexture));
        glScissor(myScissor[0], myScissor[1], myScissor[2], myScissor[3]);
        glShadeModel(static_cast<GLenum>(myShadeModel));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, myTexEnvMode);
        glMatrixMode(static_cast<GLenum>(myMatrixMode));
    }

private:
    static constexpr GLenum theFaces[2] = {GL_FRONT, GL_BACK};
    GLboolean myEnabled[theCapabilityCount] = {};
    GLfloat myColour[4] = {};
    GLfloat myNormal[3] = {};
    GLfloat myTexCoord[4] = {};
    GLfloat myAmbient[2][4] = {};
    GLfloat myDiffuse[2][4] = {};
    // Source RGB, destination RGB, source alpha, destination alpha.
    GLint myBlend[4] = {};
    GLint myTexture = 0;
    GLint myScissor[4] = {};
    GLint myShadeModel = 0;
    GLint myTexEnvMode = 0;
    GLint myMatrixMode = 0;
};

}  // namespace

void RenaiCustomDrawEffect::performPreRenderFunctions(int)
{
    // A window with no callback set still queues its buffer; it leaves here before any state is
    // read.
    if (!myCallback)
    {
        return;
    }
    // Built before the glMatrixMode calls below, or it would record their mode instead of the
    // toolkit's.
    const SavedDrawState saved;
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
    // Read after the callback, so a callback that clears the flag already affects this draw.
    if (myCounted)
        RenaiCountCustomDraw();
    // The callback may leave any matrix mode, so each stack is selected before its pop; it must
    // leave both stacks as deep as it found them.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    // Last, because the pops above change the matrix mode that this puts back.
    saved.Restore();
}

RenaiCustomDraw::~RenaiCustomDraw()
{
    // Null if nothing was ever queued. Once the System is gone there is no renderer to hand the
    // buffer back to.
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
        // The buffer keeps this address, so the object has to stay where it is while the buffer
        // exists.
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
    // Has the window redrawn, so the change shows. A null callback turns the custom draw off.
    invalidate();
}

void RenaiCustomDrawWindow::drawSelf(const CEGUI::RenderingContext& ctx)
{
    // The base goes first, so the window's own imagery lies beneath the custom draw.
    CEGUI::Window::drawSelf(ctx);
    myCustomDraw.Queue(ctx);
}
