/*
 * Draws one textured square with OpenGL at the window's place. Either setImage only stores a
 * texture name and calls MarkChanged; DrawOpenGL later binds that name and sends the three static
 * arrays as one strip of four vertices. A draw switches to the 3D projection and back to 2D at its
 * end, so no return may be added between the two.
 */
#include "Main/widgetactivitytoken.h"

#include <GL/gl.h>

#include "Main/projection.h"

const CEGUI::String RenaiWidgetActivityToken::WidgetTypeName("TavoniActivityToken");

// A triangle strip over (-1, -1)..(1, 1); the widget's flipped y scale puts texture (0, 0) at
// the window's top-left corner.
const float RenaiWidgetActivityToken::theVertexArray[4 * 3] = {
    -1.0f, -1.0f, 0.0f, -1.0f, 1.0f, 0.0f, 1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.0f,
};
const float RenaiWidgetActivityToken::theTexCoordArray[4 * 2] = {
    0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f,
};
// All four normals are (0, 0, 1), the way the flat square faces.
const float RenaiWidgetActivityToken::theNormalArray[4 * 3] = {
    0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f,
};

RenaiWidgetActivityToken::RenaiWidgetActivityToken(const CEGUI::String& name)
    : RenaiWidgetActivityToken(WidgetTypeName, name)
{}

RenaiWidgetActivityToken::RenaiWidgetActivityToken(const CEGUI::String& type,
                                                   const CEGUI::String& name)
    : RenaiWidgetOpenGL(type, name)
{
    myMarksChanges = true;
}

void RenaiWidgetActivityToken::setImage(const CEGUI::Image* image)
{
    myTexture = ImageTextureName(image);
    MarkChanged();
}

void RenaiWidgetActivityToken::setImage(const CEGUI::String& imageset, const CEGUI::String& image)
{
    myTexture = ImageTextureName(imageset, image);
    MarkChanged();
}

// 1.415 is the root, 1.41421, rounded up.
bool RenaiWidgetActivityToken::DrawnArea(RenaiFrameArea* area)
{
    // The square's corners lie a square root of two from its centre.
    return AreaAroundCentre(1.415f, area);
}

void RenaiWidgetActivityToken::DrawOpenGL()
{
    // Leaves before Switch3D and glPushMatrix, so nothing has to be undone.
    if (!isEffectiveVisible())
    {
        return;
    }
    Switch3D(true);
    glPushMatrix();
    glLoadIdentity();
    ApplyOpenGLTransforms();
    glBindTexture(GL_TEXTURE_2D, myTexture);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, theVertexArray);
    glTexCoordPointer(2, GL_FLOAT, 0, theTexCoordArray);
    glNormalPointer(GL_FLOAT, 0, theNormalArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    // The current colour outlives glPopMatrix, so it is set back to opaque white by hand.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glPopMatrix();
    Switch2D();
}
