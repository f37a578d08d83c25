/*
 * Lets a CEGUI window draw with raw OpenGL calls and tells the renderer which part of the screen a
 * change affects. Setters and window events store state and call MarkChanged, which marks the
 * widget's area, or the whole frame when the area is unknown. Drawing runs from drawSelf through a
 * queued callback to CustomDraw, which notes the area and the frame number and then calls
 * DrawOpenGL. MarkMovedDrawings later compares those notes with the present areas, so it has to
 * run before BeginFrame raises the shared frame number. The free functions at the end deal with
 * child alpha, printed size checks and texture names.
 */
#include "Main/widgetopengl.h"

#include <CEGUI/GeometryBuffer.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/Renderer.h>
#include <CEGUI/System.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "Main/config.h"
#include "Main/projection.h"
#include "Toolkit/framechange.h"
#include "Toolkit/texture.h"
#include "Utilities/assertion.h"

namespace {
// Every widget alive, and the number of the frame drawn last.
std::vector<RenaiWidgetOpenGL*> theWidgets;
// A widget whose myDrawnFrame equals this number was drawn in the current frame with a known area.
int theFrame = 0;
}  // namespace

RenaiWidgetOpenGL::RenaiWidgetOpenGL(const CEGUI::String& type, const CEGUI::String& name)
    : CEGUI::Window(type, name)
{
    myCustomDraw.Set(&RenaiWidgetOpenGL::CustomDraw, this);
    theWidgets.push_back(this);
}

RenaiWidgetOpenGL::~RenaiWidgetOpenGL()
{
    // The constructor enters every widget, so the search finds it. An entry left behind would have
    // MarkMovedDrawings follow a dead pointer.
    theWidgets.erase(std::find(theWidgets.begin(), theWidgets.end(), this));
    // Widgets held by value go without the window manager, which would have announced it: the
    // movers on them must still learn that the window is going.
    if (!d_destructionStarted)
    {
        CEGUI::WindowEventArgs args(this);
        // The derived parts are already destroyed at this point, so the call reaches no override
        // in a derived class.
        onDestructionStarted(args);
    }
}

float RenaiWidgetOpenGL::GetRed()
{
    return myRed;
}
void RenaiWidgetOpenGL::SetRed(float red)
{
    // The colour is read at draw time, so a new value shows only after a redraw; that is why the
    // setters mark the frame.
    myRed = red;
    MarkChanged();
}
float RenaiWidgetOpenGL::GetGreen()
{
    return myGreen;
}
void RenaiWidgetOpenGL::SetGreen(float green)
{
    myGreen = green;
    MarkChanged();
}
float RenaiWidgetOpenGL::GetBlue()
{
    return myBlue;
}
void RenaiWidgetOpenGL::SetBlue(float blue)
{
    myBlue = blue;
    MarkChanged();
}
float RenaiWidgetOpenGL::GetAlpha()
{
    // CEGUI's own alpha is the one that counts; myAlpha is a copy taken in onAlphaChanged.
    return getAlpha();
}
void RenaiWidgetOpenGL::SetAlpha(float alpha)
{
    // No mark is needed here, since CEGUI answers with onAlphaChanged, which makes it.
    setAlpha(alpha);
}

void RenaiWidgetOpenGL::SetColor(float red, float green, float blue, float alpha)
{
    SetRed(red);
    SetGreen(green);
    SetBlue(blue);
    SetAlpha(alpha);
}

float RenaiWidgetOpenGL::GetZ()
{
    return myZ;
}
void RenaiWidgetOpenGL::SetZ(float z)
{
    myZ = z;
    MarkChanged();
}
float RenaiWidgetOpenGL::GetRotationAngle()
{
    return myRotationAngle;
}
void RenaiWidgetOpenGL::SetRotationAngle(float degrees)
{
    // Used together with the axis vector, and ignored while fixed axes are on.
    myRotationAngle = degrees;
    MarkChanged();
}

void RenaiWidgetOpenGL::SetRotationAxisVector(float x, float y, float z)
{
    // A vector of three zeros switches this rotation off, whatever the angle.
    myRotationAxisX = x;
    myRotationAxisY = y;
    myRotationAxisZ = z;
    MarkChanged();
}

float RenaiWidgetOpenGL::GetRotationAngleX()
{
    return myRotationAngleX;
}
void RenaiWidgetOpenGL::SetRotationAngleX(float degrees)
{
    // The separate X, Y and Z angles take effect only while fixed axes are on.
    myRotationAngleX = degrees;
    MarkChanged();
}
float RenaiWidgetOpenGL::GetRotationAngleY()
{
    return myRotationAngleY;
}
void RenaiWidgetOpenGL::SetRotationAngleY(float degrees)
{
    myRotationAngleY = degrees;
    MarkChanged();
}
float RenaiWidgetOpenGL::GetRotationAngleZ()
{
    return myRotationAngleZ;
}
void RenaiWidgetOpenGL::SetRotationAngleZ(float degrees)
{
    myRotationAngleZ = degrees;
    MarkChanged();
}

void RenaiWidgetOpenGL::SetScale(float x, float y, float z)
{
    SetScaleX(x);
    SetScaleY(y);
    SetScaleZ(z);
}

void RenaiWidgetOpenGL::SetScaleX(float x)
{
    myScaleX = x;
    MarkChanged();
}
void RenaiWidgetOpenGL::SetScaleY(float y)
{
    myScaleY = y;
    MarkChanged();
}
void RenaiWidgetOpenGL::SetScaleZ(float z)
{
    myScaleZ = z;
    MarkChanged();
}
void RenaiWidgetOpenGL::SetUseFixedAxes(bool use)
{
    myUseFixedAxes = use;
    MarkChanged();
}

void RenaiWidgetOpenGL::ApplyFixedAxisRotations()
{
    // OpenGL applies the last call to the vertices first, so the model turns about X, then Y, then
    // Z. The order matters: with X and Z at 90, the point (0, 1, 0) goes to (0, 0, 1), while
    // turning about Z first would send it to (-1, 0, 0).
    glRotatef(myRotationAngleZ, 0.0f, 0.0f, 1.0f);
    glRotatef(myRotationAngleY, 0.0f, 1.0f, 0.0f);
    glRotatef(myRotationAngleX, 1.0f, 0.0f, 0.0f);
}

void RenaiWidgetOpenGL::ApplyOpenGLTransformTranslate()
{
    // The centre at depth 0 for x and y whatever the depth: a widget at another depth is drawn
    // displaced toward or away from the screen centre by perspective.
    RenaiConfig* config = RenaiConfig::GetSingleton();
    const CEGUI::Rectf area = getUnclippedOuterRect().get();
    // Centre as a fraction of the screen: left 200 and width 100 on a screen 1000 wide give 0.25.
    // The unclipped area is used, since clipping by a parent would shift the centre.
    const float cx =
        (area.left() + area.getWidth() / 2.0f) / static_cast<float>(config->GetInt("ScreenWidth"));
    const float cy =
        (area.top() + area.getHeight() / 2.0f) / static_cast<float>(config->GetInt("ScreenHeight"));
    glTranslatef(ScreenTo3DX(cx, 0.0f), ScreenTo3DY(cy, 0.0f), ScreenTo3DZ(myZ));
}

void RenaiWidgetOpenGL::ApplyOpenGLTransformRotate()
{
    if (myUseFixedAxes)
    {
        ApplyFixedAxisRotations();
    }
    else if (myRotationAxisX != 0.0f || myRotationAxisY != 0.0f || myRotationAxisZ != 0.0f)
    {
        // Reached only with a non-zero axis, because a zero vector gives glRotatef no direction to
        // turn about.
        glRotatef(myRotationAngle, myRotationAxisX, myRotationAxisY, myRotationAxisZ);
    }
}

void RenaiWidgetOpenGL::ApplyOpenGLTransformScale()
{
    // The negative y scale turns the model upside down, so texture (0, 0) lands top-left.
    RenaiConfig* config = RenaiConfig::GetSingleton();
    const CEGUI::Sizef size = getPixelSize();
    const float w = size.d_width / static_cast<float>(config->GetInt("ScreenWidth"));
    const float h = size.d_height / static_cast<float>(config->GetInt("ScreenHeight"));
    // Half the window's size is used because the model is taken to reach from -1 to 1, so at scale
    // 1 it fills the window. Depth has no window size to follow and takes myScaleZ alone.
    glScalef(ScreenTo3DWidth(0.5f * w, 0.0f) * myScaleX,
             -ScreenTo3DHeight(0.5f * h, 0.0f) * myScaleY, myScaleZ);
}

void RenaiWidgetOpenGL::ApplyOpenGLTransforms()
{
    // The effective alpha includes that of the parents, so the drawing fades along with them.
    glColor4f(myRed, myGreen, myBlue, getEffectiveAlpha());
    // Lit drawing takes its material from this colour. Tracking switched on again picks it up
    // even when an earlier draw's colour left the material behind it.
    if (glIsEnabled(GL_COLOR_MATERIAL))
    {
        glDisable(GL_COLOR_MATERIAL);
        glEnable(GL_COLOR_MATERIAL);
    }
    // Vertices meet these in reverse: scaled, then turned, then moved. The widget thus turns about
    // its own centre; translating last in the code would swing it around the screen's. The current
    // matrix is multiplied and not saved here, so the caller has to restore it.
    ApplyOpenGLTransformTranslate();
    ApplyOpenGLTransformRotate();
    ApplyOpenGLTransformScale();
}

void RenaiWidgetOpenGL::onAlphaChanged(CEGUI::WindowEventArgs& e)
{
    // The base handler also passes the change on to children that inherit alpha, so a widget gets
    // here when its parent fades.
    CEGUI::Window::onAlphaChanged(e);
    myAlpha = getAlpha();
    MarkChanged();
}

void RenaiWidgetOpenGL::onShown(CEGUI::WindowEventArgs& e)
{
    CEGUI::Window::onShown(e);
    MarkChanged();
}

void RenaiWidgetOpenGL::onHidden(CEGUI::WindowEventArgs& e)
{
    CEGUI::Window::onHidden(e);
    MarkChanged();
}

void RenaiWidgetOpenGL::onMoved(CEGUI::ElementEventArgs& e)
{
    CEGUI::Window::onMoved(e);
    // Marks the new place. The old one is found by MarkMovedDrawings from the area noted at the
    // last draw.
    MarkChanged();
}

void RenaiWidgetOpenGL::onSized(CEGUI::ElementEventArgs& e)
{
    CEGUI::Window::onSized(e);
    MarkChanged();
}

bool RenaiWidgetOpenGL::DrawnArea(RenaiFrameArea*)
{
    // False means the area is unknown and leaves the argument untouched; MarkChanged then falls
    // back to the whole frame.
    return false;
}

bool RenaiWidgetOpenGL::AreaAroundCentre(float reach, RenaiFrameArea* area)
{
    // As ApplyOpenGLTransforms places it: scaled into the window's size and the widget's scale
    // (the longer half-axis bounds it both ways, however turned), its centre moved to the
    // window's centre at depth 0 across and down, and to its own depth.
    RenaiConfig* config = RenaiConfig::GetSingleton();
    const float screenW = static_cast<float>(config->GetInt("ScreenWidth"));
    const float screenH = static_cast<float>(config->GetInt("ScreenHeight"));
    const CEGUI::Rectf rect = getUnclippedOuterRect().get();
    // Turns the reach from model units into 3D units, using the larger of the two scales. The
    // absolute values keep a negative scale from giving an inverted area.
    const float scaled =
        reach *
        std::max(std::fabs(ScreenTo3DWidth(0.5f * rect.getWidth() / screenW, 0.0f) * myScaleX),
                 std::fabs(ScreenTo3DHeight(0.5f * rect.getHeight() / screenH, 0.0f) * myScaleY));
    const float cx = rect.left() + rect.getWidth() / 2.0f;
    const float cy = rect.top() + rect.getHeight() / 2.0f;
    // True when any turn stays in the screen's plane: no X or Y angle with fixed axes, otherwise
    // an axis without X or Y part.
    const bool turnedAboutZ = myUseFixedAxes ? myRotationAngleX == 0.0f && myRotationAngleY == 0.0f
                                             : myRotationAxisX == 0.0f && myRotationAxisY == 0.0f;
    if (myZ == 0.0f && turnedAboutZ)
    {
        // Converts 3D units to pixels: if the screen is 4 units and 1000 pixels wide, a reach of
        // 0.5 becomes 125 pixels to either side.
        const float reachX = scaled * screenW / ScreenTo3DWidth(1.0f, 0.0f);
        const float reachY = scaled * screenH / ScreenTo3DHeight(1.0f, 0.0f);
        *area = {cx - reachX, cy - reachY, cx + reachX, cy + reachY};
        return true;
    }
    // Turned out of the screen's plane or at another depth: perspective bounds a box by its
    // corners.
    const float x = ScreenTo3DX(cx / screenW, 0.0f);
    const float y = ScreenTo3DY(cy / screenH, 0.0f);
    const float z = ScreenTo3DZ(myZ);
    const float far = std::numeric_limits<float>::max();
    *area = {far, far, -far, -far};
    // The three bits of the index choose the signs, so corner 5 (binary 101) is right in x, low in
    // y and far along positive z. The inverted start values make the first corner replace all four
    // sides.
    for (int corner = 0; corner < 8; ++corner)
    {
        float sx = 0.0f;
        float sy = 0.0f;
        // One corner that cannot be projected makes the area unknown. It may be partly filled by
        // then, so the caller must not use it after false.
        if (!ProjectToScreen(x + ((corner & 1) ? scaled : -scaled),
                             y + ((corner & 2) ? scaled : -scaled),
                             z + ((corner & 4) ? scaled : -scaled), screenW, screenH, &sx, &sy))
            return false;
        *area = {std::min(area->left, sx), std::min(area->top, sy), std::max(area->right, sx),
                 std::max(area->bottom, sy)};
    }
    return true;
}

void RenaiWidgetOpenGL::MarkChanged()
{
    if (!myMarksChanges)
        return;
    RenaiFrameArea area{};
    if (DrawnArea(&area))
        RenaiMarkFrameChanged(area);
    else
        RenaiMarkFrameChanged();
}

void RenaiWidgetOpenGL::MarkMovedDrawings()
{
    // Finds widgets whose place on screen changed since they were drawn, with or without a setter
    // call. One moved from left 10 to left 20 gets both areas marked, the old to be cleared and
    // the new to be drawn; a hidden one gets just the old.
    for (RenaiWidgetOpenGL* widget : theWidgets)
    {
        // Without a draw in the current frame, the noted area is stale or was never set.
        if (!widget->myMarksChanges || widget->myDrawnFrame != theFrame)
            continue;
        RenaiFrameArea now{};
        const bool shows = widget->isEffectiveVisible() && widget->DrawnArea(&now);
        if (shows && now == widget->myDrawnArea)
            continue;
        RenaiMarkFrameChanged(widget->myDrawnArea);
        if (shows)
            RenaiMarkFrameChanged(now);
    }
}

void RenaiWidgetOpenGL::BeginFrame()
{
    // Outdates the notes of all widgets at once, without visiting them.
    ++theFrame;
}

void RenaiWidgetOpenGL::drawSelf(const CEGUI::RenderingContext& ctx)
{
    CEGUI::Window::drawSelf(ctx);
    // Queued after the base class has drawn, so the OpenGL content follows the window's own
    // imagery. DrawOpenGL runs later, when the callback comes.
    myCustomDraw.Queue(ctx);
}

void RenaiWidgetOpenGL::DrawOpenGL()
{}

void RenaiWidgetOpenGL::CustomDraw(void* window)
{
    RENAI_ASSERT(window);
    auto* widget = static_cast<RenaiWidgetOpenGL*>(window);
    RenaiFrameArea area{};
    const bool marked = widget->myMarksChanges && widget->DrawnArea(&area);
    if (marked)
    {
        RenaiNoteCustomDrawArea(area);
        widget->myDrawnArea = area;
        widget->myDrawnFrame = theFrame;
    }
    // Set again at every draw, because a widget may know its area in one frame and not in the
    // next.
    widget->myCustomDraw.SetCounted(!marked);
    widget->DrawOpenGL();
}

void SetChildTypeAlpha(CEGUI::Window* window, const std::string& type, float alpha)
{
    if (window == nullptr)
    {
        return;
    }
    // Looks at direct children only, and the type name must match exactly.
    for (size_t i = 0; i < window->getChildCount(); ++i)
    {
        CEGUI::Window* child = window->getChildAtIdx(i);
        if (child->getType() == CEGUI::String(type))
        {
            child->setAlpha(alpha);
        }
    }
}

namespace {

// Size of the area the window's metrics refer to: its parent's, or its own without a parent.
CEGUI::Sizef MetricsBase(const CEGUI::Window* window)
{
    const CEGUI::Window* parent = window->getParent();
    return parent != nullptr ? parent->getPixelSize() : window->getPixelSize();
}

}  // namespace

void CheckWindowAspect(CEGUI::Window* window, float want)
{
    const CEGUI::Sizef size = window->getPixelSize();
    const CEGUI::Sizef base = MetricsBase(window);
    std::cout << "{" << window->getName() << "} w: " << size.d_width << " h: " << size.d_height
              << " Ratio: " << size.d_width / size.d_height << " Want: " << want << "\n";
    // Prints the relative width, then the relative height, that would give the wanted ratio if the
    // other side stayed. A window of 200 by 100 in a parent of 800 by 600 with want 1.5 prints 100
    // * 1.5 / 800 = 0.1875 and 200 / 1.5 / 600 = 0.222.
    std::cout << "a) width: " << size.d_height * want / base.d_width << "\n";
    std::cout << "b) height: " << size.d_width / want / base.d_height << "\n";
}

void CheckWindowSize(CEGUI::Window* window, float w, float h)
{
    const CEGUI::Sizef size = window->getPixelSize();
    std::cout << window->getName() << ": w=" << w << " h=" << h << "\n";
    // A window 300 pixels wide checked with w 0.25 prints nw 1200, the full width of which 0.25
    // makes 300. Both arguments must be non-zero to give a usable figure.
    std::cout << "nw: " << size.d_width / w << " nh: " << size.d_height / h << "\n";
}

unsigned ImageTextureName(const CEGUI::Image* image)
{
    if (image == nullptr || !CEGUI::ImageManager::getSingleton().isDefined(image->getName()))
    {
        // Zero is never the name of a real OpenGL texture, so callers can test for it.
        return 0;
    }
    // Images keep their texture to themselves; drawing one into a scratch buffer shows it.
    CEGUI::Renderer* renderer = CEGUI::System::getSingleton().getRenderer();
    CEGUI::GeometryBuffer& buffer = renderer->createGeometryBuffer();
    image->render(buffer, CEGUI::Rectf(0, 0, 1, 1), nullptr, CEGUI::ColourRect());
    const CEGUI::Texture* texture = buffer.getActiveTexture();
    // The name has to be read before the buffer that supplied the texture is destroyed.
    const unsigned name = texture != nullptr ? OpenGLTextureName(*texture) : 0;
    renderer->destroyGeometryBuffer(buffer);
    return name;
}

unsigned ImageTextureName(const CEGUI::String& imageset, const CEGUI::String& image)
{
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    const CEGUI::String name = imageset + "/" + image;
    // Asks isDefined first because get throws for an unknown image; CEGUI names images as set,
    // slash, image.
    return images.isDefined(name) ? ImageTextureName(&images.get(name)) : 0;
}
