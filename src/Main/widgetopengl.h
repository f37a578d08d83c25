// A toolkit window whose subclasses draw themselves with OpenGL in the shared 3D projection, at
// the place and size of the window, in window order through the custom-draw hook. Holds the
// drawing colour, screen depth, rotation and extra scale; subclasses draw a model in the square
// (-1, -1)..(1, 1) after ApplyOpenGLTransforms.
#pragma once

#include <CEGUI/Window.h>

#include <string>

#include "Toolkit/customdraw.h"
#include "Toolkit/framechange.h"

class RenaiWidgetOpenGL : public CEGUI::Window
{
public:
    RenaiWidgetOpenGL(const CEGUI::String& type, const CEGUI::String& name);
    // Announces the window's destruction also when it was not made by the window manager.
    ~RenaiWidgetOpenGL() override;

    virtual float GetRed();
    virtual void SetRed(float red);
    virtual float GetGreen();
    virtual void SetGreen(float green);
    virtual float GetBlue();
    virtual void SetBlue(float blue);
    // The toolkit window's own alpha.
    virtual float GetAlpha();
    virtual void SetAlpha(float alpha);
    virtual void SetColor(float red, float green, float blue, float alpha);
    virtual float GetZ();
    virtual void SetZ(float z);
    virtual float GetRotationAngle();
    virtual void SetRotationAngle(float degrees);
    virtual void SetRotationAxisVector(float x, float y, float z);
    virtual float GetRotationAngleX();
    virtual void SetRotationAngleX(float degrees);
    virtual float GetRotationAngleY();
    virtual void SetRotationAngleY(float degrees);
    virtual float GetRotationAngleZ();
    virtual void SetRotationAngleZ(float degrees);
    virtual void SetScale(float x, float y, float z);
    virtual void SetScaleX(float x);
    virtual void SetScaleY(float y);
    virtual void SetScaleZ(float z);
    virtual void SetUseFixedAxes(bool use);
    virtual void ApplyFixedAxisRotations();
    virtual void ApplyOpenGLTransformTranslate();
    virtual void ApplyOpenGLTransformRotate();
    virtual void ApplyOpenGLTransformScale();
    virtual void ApplyOpenGLTransforms();
    bool MarksChanges() const { return myMarksChanges; }

    // Called before a frame's changes are taken: a widget that marks its changes and was drawn
    // in the last frame marks where it drew and where it draws now, where they differ (a window
    // it lies under moved or was hidden, which it is not told of).
    static void MarkMovedDrawings();
    // A frame is being drawn.
    static void BeginFrame();

protected:
    void onAlphaChanged(CEGUI::WindowEventArgs& e) override;
    void onShown(CEGUI::WindowEventArgs& e) override;
    void onHidden(CEGUI::WindowEventArgs& e) override;
    // Its drawing follows the window's place and size.
    void onMoved(CEGUI::ElementEventArgs& e) override;
    void onSized(CEGUI::ElementEventArgs& e) override;
    // Queues the OpenGL drawing at this window's place among the toolkit's geometry.
    void drawSelf(const CEGUI::RenderingContext& ctx) override;
    // The window's own OpenGL drawing, run on every frame in window order; nothing here.
    virtual void DrawOpenGL();
    // The pixels its drawing can cover as it stands, where it can say; false where it cannot.
    virtual bool DrawnArea(RenaiFrameArea* area);
    // The pixels of a shape drawn about the window's centre, within that reach of it in model
    // units: while the widget lies flat on the screen (at depth 0, turned about the line of sight
    // only) the square its reach spans, otherwise the bounds of a cube around it in perspective;
    // false where any of it comes nearer than the near plane.
    bool AreaAroundCentre(float reach, RenaiFrameArea* area);
    // A widget that marks its own changes (set by a subclass whose DrawnArea can say) marks its
    // area after each change, and is drawn by areas while nothing changes; the others count as
    // changing on every frame they are drawn.
    void MarkChanged();
    bool myMarksChanges = false;

    float myRed = 1.0f;
    float myGreen = 1.0f;
    float myBlue = 1.0f;
    float myAlpha = 1.0f;  // copy of the window's own alpha
    float myZ = 0.0f;
    float myScaleX = 1.0f;
    float myScaleY = 1.0f;
    float myScaleZ = 1.0f;
    bool myUseFixedAxes = false;
    float myRotationAngle = 0.0f;
    float myRotationAxisX = 0.0f;
    float myRotationAxisY = 0.0f;
    float myRotationAxisZ = 1.0f;
    float myRotationAngleX = 0.0f;
    float myRotationAngleY = 0.0f;
    float myRotationAngleZ = 0.0f;

private:
    static void CustomDraw(void* window);

    RenaiCustomDraw myCustomDraw;
    // Where it drew, and in which frame.
    RenaiFrameArea myDrawnArea{};
    int myDrawnFrame = -1;
};

// Sets alpha on every direct child of window whose window type is type; nothing for null.
void SetChildTypeAlpha(CEGUI::Window* window, const std::string& type, float alpha);
// Layout diagnostics on standard output: the window's pixel size and ratio against a wanted one,
// with the width and the height (as fractions of the parent) that would give it.
void CheckWindowAspect(CEGUI::Window* window, float want);
// Layout diagnostics on standard output: the window's pixel size against a reference size.
void CheckWindowSize(CEGUI::Window* window, float w, float h);
// The OpenGL name of an image's whole texture, when the image manager holds the image and the
// toolkit draws with OpenGL; 0 otherwise.
unsigned ImageTextureName(const CEGUI::Image* image);
unsigned ImageTextureName(const CEGUI::String& imageset, const CEGUI::String& image);
