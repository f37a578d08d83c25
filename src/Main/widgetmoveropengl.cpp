/*
 * Steps the colour, depth, rotation and sweep of OpenGL-drawn widgets toward values given at
 * construction. OnInit reads the widget's present state as the start, and OnTick computes the new
 * state from that start and myValue. Nothing is added up from tick to tick, so rounding errors do
 * not accumulate, but OnInit has to run first, as the start members hold 0 until then. The base
 * class keeps a plain window pointer, which each step casts back to the widget type its
 * constructor took.
 */
#include "Main/widgetmoveropengl.h"

#include <cmath>

#include "Main/projection.h"
#include "Main/widgetopengl.h"
#include "Main/widgetpartialdisk.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

namespace {

// The mover's window as the OpenGL widget it was given as.
RenaiWidgetOpenGL* OpenGLWidget(CEGUI::Window* window)
{
    // The cast is not checked at run time. It holds because the constructors accept only the
    // OpenGL widget type; the assertion catches null alone.
    auto* widget = static_cast<RenaiWidgetOpenGL*>(window);
    RENAI_ASSERT(widget);
    return widget;
}

float Lerp(float from, float to, float value)
{
    // A value of 0 gives from and 1 gives to; from 0.2 to 0.8 at 0.5 gives 0.5. The value is not
    // clamped, so one outside 0..1 goes past the ends.
    return from + (to - from) * value;
}

// The angle after value of the turns, kept within one turn (the sign follows the dividend).
float TurnedAngle(float start, float turns, float value)
{
    // Start 350 with one turn at value 0.5 is 530, which becomes 170. Start 10 with minus one turn
    // at 0.5 is -170 and stays negative. Whole turns end at the start angle again: 30 plus two
    // turns is 750, which becomes 30.
    return std::fmod(360.0f * turns * value + start, 360.0f);
}

}  // namespace

RenaiWidgetMoverOpenGLColor::RenaiWidgetMoverOpenGLColor(RenaiWidgetOpenGL* widget, float red,
                                                         float green, float blue, int tickDuration,
                                                         int delay, bool lockEngine)
    : RenaiWidgetMover(widget, tickDuration, delay, lockEngine),
      myStartRed(0.0f),
      myStartGreen(0.0f),
      myStartBlue(0.0f),
      myTargetRed(red),
      myTargetGreen(green),
      myTargetBlue(blue)
{
    RENAI_ASSERT(widget);
}

void RenaiWidgetMoverOpenGLColor::OnInit()
{
    RenaiWidgetOpenGL* widget = OpenGLWidget(myWindow);
    // Read here and not in the constructor, so the change begins from the colour the widget has
    // when the mover starts, even if another mover altered it in between.
    myStartRed = widget->GetRed();
    myStartGreen = widget->GetGreen();
    myStartBlue = widget->GetBlue();
}

void RenaiWidgetMoverOpenGLColor::OnTick()
{
    RenaiWidgetOpenGL* widget = OpenGLWidget(myWindow);
    widget->SetRed(Lerp(myStartRed, myTargetRed, myValue));
    widget->SetGreen(Lerp(myStartGreen, myTargetGreen, myValue));
    widget->SetBlue(Lerp(myStartBlue, myTargetBlue, myValue));
}

RenaiWidgetMoverOpenGLLinear::RenaiWidgetMoverOpenGLLinear(RenaiWidgetOpenGL* widget, float x,
                                                           float y, float z, int tickDuration,
                                                           int delay, bool lockEngine,
                                                           bool particles, RenaiModel* model,
                                                           bool seasonal)
    : RenaiWidgetMoverLinear(widget, x, y, tickDuration, delay, lockEngine, particles, model,
                             seasonal),
      myStartZ(0.0f),
      myTargetZ(z)
{}

bool RenaiWidgetMoverOpenGLColor::StepsMarkTheirChanges() const
{
    // Whether a colour change is marked depends on the widget, so the answer is passed on from it.
    return OpenGLWidget(myWindow)->MarksChanges();
}

void RenaiWidgetMoverOpenGLLinear::OnInit()
{
    // The base class records the start of the slide; without this call only the depth would have a
    // valid start.
    RenaiWidgetMoverLinear::OnInit();
    myStartZ = OpenGLWidget(myWindow)->GetZ();
}

void RenaiWidgetMoverOpenGLLinear::OnTick()
{
    // The depth is written first, so the widget already has this tick's depth when the base class
    // moves it.
    OpenGLWidget(myWindow)->SetZ(Lerp(myStartZ, myTargetZ, myValue));
    RenaiWidgetMoverLinear::OnTick();
}

RenaiWidgetMoverOpenGLSpinner::RenaiWidgetMoverOpenGLSpinner(RenaiWidgetOpenGL* widget,
                                                             int tickDuration, float turns, float x,
                                                             float y, float z, int delay,
                                                             bool lockEngine)
    : RenaiWidgetMover(widget, tickDuration, delay, lockEngine),
      myStartAngle(0.0f),
      myTurns(turns),
      myPointX(x),
      myPointY(y),
      myPointZ(z)
{
    RENAI_ASSERT(widget);
    // Replaces the base class's easing: the turn starts slowly, is fastest in the middle and slows
    // down again before its end.
    SetEasingFunction(EasingFunctionInOutQuintic);
}

void RenaiWidgetMoverOpenGLSpinner::OnInit()
{
    RenaiWidgetOpenGL* widget = OpenGLWidget(myWindow);
    // The widget's place is its top-left corner at its own depth; the point's y is negated.
    const float wz = widget->GetZ();
    // Each end of the axis is converted at its own depth, because the conversion from screen to 3D
    // coordinates depends on it. Using one depth for both would tilt the axis.
    const float bx = ScreenTo3DX(getRelativeXPosition(widget), wz);
    const float by = ScreenTo3DY(getRelativeYPosition(widget), wz);
    const float bz = ScreenTo3DZ(wz);
    const float px = ScreenTo3DX(myPointX, myPointZ);
    const float py = ScreenTo3DY(-myPointY, myPointZ);
    const float pz = ScreenTo3DZ(myPointZ);
    // The axis is the difference of the two points, from the widget toward the given point. It is
    // set once here, so a widget that moves during the spin keeps the axis of its starting place.
    widget->SetRotationAxisVector(px - bx, py - by, pz - bz);
    myStartAngle = widget->GetRotationAngle();
}

bool RenaiWidgetMoverOpenGLSpinner::StepsMarkTheirChanges() const
{
    return OpenGLWidget(myWindow)->MarksChanges();
}

void RenaiWidgetMoverOpenGLSpinner::OnTick()
{
    OpenGLWidget(myWindow)->SetRotationAngle(TurnedAngle(myStartAngle, myTurns, myValue));
}

RenaiWidgetMoverOpenGLFixedAxisSpinner::RenaiWidgetMoverOpenGLFixedAxisSpinner(
    RenaiWidgetOpenGL* widget, int tickDuration, float turnsX, float turnsY, float turnsZ,
    int delay, bool lockEngine)
    : RenaiWidgetMover(widget, tickDuration, delay, lockEngine),
      myStartAngleX(0.0f),
      myStartAngleY(0.0f),
      myStartAngleZ(0.0f),
      myTurnsX(turnsX),
      myTurnsY(turnsY),
      myTurnsZ(turnsZ)
{
    RENAI_ASSERT(widget);
    SetEasingFunction(EasingFunctionInOutQuintic);
}

void RenaiWidgetMoverOpenGLFixedAxisSpinner::OnInit()
{
    RenaiWidgetOpenGL* widget = OpenGLWidget(myWindow);
    // Each axis keeps its own start, so a widget that is already tilted turns on from there
    // without a jump.
    myStartAngleX = widget->GetRotationAngleX();
    myStartAngleY = widget->GetRotationAngleY();
    myStartAngleZ = widget->GetRotationAngleZ();
}

bool RenaiWidgetMoverOpenGLFixedAxisSpinner::StepsMarkTheirChanges() const
{
    return OpenGLWidget(myWindow)->MarksChanges();
}

void RenaiWidgetMoverOpenGLFixedAxisSpinner::OnTick()
{
    RenaiWidgetOpenGL* widget = OpenGLWidget(myWindow);
    // An axis with 0 turns is written too, and keeps its start angle within one turn: 400 becomes
    // 40.
    widget->SetRotationAngleX(TurnedAngle(myStartAngleX, myTurnsX, myValue));
    widget->SetRotationAngleY(TurnedAngle(myStartAngleY, myTurnsY, myValue));
    widget->SetRotationAngleZ(TurnedAngle(myStartAngleZ, myTurnsZ, myValue));
}

RenaiWidgetMoverOpenGLPartialDisk::RenaiWidgetMoverOpenGLPartialDisk(RenaiWidgetPartialDisk* widget,
                                                                     float sweep, int tickDuration,
                                                                     int delay, bool lockEngine)
    : RenaiWidgetMover(widget, tickDuration, delay, lockEngine),
      myStartSweep(0.0f),
      myTargetSweep(sweep)
{
    RENAI_ASSERT(widget);
}

void RenaiWidgetMoverOpenGLPartialDisk::OnInit()
{
    // Cast straight to the disk type, which the constructor guarantees, because the sweep belongs
    // to that type.
    myStartSweep = static_cast<RenaiWidgetPartialDisk*>(myWindow)->GetSweep();
}

void RenaiWidgetMoverOpenGLPartialDisk::OnTick()
{
    static_cast<RenaiWidgetPartialDisk*>(myWindow)->SetSweep(
        Lerp(myStartSweep, myTargetSweep, myValue));
}

bool RenaiWidgetMoverOpenGLPartialDisk::StepsMarkTheirChanges() const
{
    // Unlike the colour and spinner movers, this one does not ask the widget: sweep steps count as
    // marked in every case.
    return true;
}
