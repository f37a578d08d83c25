// A picture the story puts on the game screen by resource name: a toolkit window that carries
// the place and the alpha, drawn with OpenGL at the picture's own on-screen size whatever the
// parent it sits in. Made and owned by its decal group.
#pragma once

#include "Main/image.h"
#include "Main/widgetopengl.h"

#include <string>

class RenaiDecal : public RenaiWidgetOpenGL
{
public:
    static const CEGUI::String WidgetTypeName;

    // Loads the picture (fatal when it does not load). The window gets a name of its own, so
    // the same picture may be shown twice under one parent.
    explicit RenaiDecal(const std::string& resourceName);
    // For the window factory: the window name is the resource name.
    RenaiDecal(const CEGUI::String& type, const CEGUI::String& name);

    virtual std::string GetImageResource() const;

    // A decal drawn by its owner is left out of the toolkit's drawing; the owner draws it with
    // Draw where it belongs among the other pictures.
    void SetDrawnByOwner(bool drawnByOwner) { myDrawnByOwner = drawnByOwner; }
    void Draw() { DrawOpenGL(); }

protected:
    void drawSelf(const CEGUI::RenderingContext& ctx) override;
    void DrawOpenGL() override;
    // Its picture fills the window's own area, unclipped.
    bool DrawnArea(RenaiFrameArea* area) override;

private:
    void LoadPicture();

    std::string myResourceName;
    RenaiImage myImage;
    bool myDrawnByOwner = false;
};
