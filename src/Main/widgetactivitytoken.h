// One lit, textured square drawn at the window's place in the 3D projection: the day-result
// token that flies in and the week strip's tokens. Its texture belongs to the toolkit (the whole
// texture of the image it was given); the token releases nothing of it. Owners holding one by
// value set setDestroyedByParent(false) and detach it before it goes.
#pragma once

#include "Main/widgetopengl.h"

namespace CEGUI {
class Image;
}

class RenaiWidgetActivityToken : public RenaiWidgetOpenGL
{
public:
    static const CEGUI::String WidgetTypeName;

    // Sibling names must be unique: give each token of one parent its own name.
    explicit RenaiWidgetActivityToken(const CEGUI::String& name = "ActivityToken");
    // For the window factory.
    RenaiWidgetActivityToken(const CEGUI::String& type, const CEGUI::String& name);

    // The image's whole texture; an image the toolkit does not know leaves no texture.
    virtual void setImage(const CEGUI::Image* image);
    virtual void setImage(const CEGUI::String& imageset, const CEGUI::String& image);

    unsigned GetTexture() const { return myTexture; }

    static const float theVertexArray[4 * 3];
    static const float theTexCoordArray[4 * 2];
    static const float theNormalArray[4 * 3];

protected:
    void DrawOpenGL() override;
    bool DrawnArea(RenaiFrameArea* area) override;

private:
    unsigned myTexture = 0;  // OpenGL name, not owned; 0 draws untextured
};
