// Movers of the OpenGL-drawn windows: drawing colour, depth with the slide, rotation about an
// axis or the fixed axes, and the sweep of a partial disk. They change the widget only through
// its virtual setters, so subclasses see every change.
#pragma once

#include "Main/widgetmoverwindow.h"

class RenaiWidgetOpenGL;
class RenaiWidgetPartialDisk;

// Drawing colour to a target; the alpha is left alone.
class RenaiWidgetMoverOpenGLColor : public RenaiWidgetMover
{
public:
    RenaiWidgetMoverOpenGLColor(RenaiWidgetOpenGL* widget, float red, float green, float blue,
                                int tickDuration, int delay, bool lockEngine);
    void OnInit() override;
    void OnTick() override;

protected:
    bool StepsMarkTheirChanges() const override;

private:
    float myStartRed;
    float myStartGreen;
    float myStartBlue;
    float myTargetRed;
    float myTargetGreen;
    float myTargetBlue;
};

// A slide of the window's centre (with the optional trail, always emitted at depth 0) and of
// the widget's depth.
class RenaiWidgetMoverOpenGLLinear : public RenaiWidgetMoverLinear
{
public:
    RenaiWidgetMoverOpenGLLinear(RenaiWidgetOpenGL* widget, float x, float y, float z,
                                 int tickDuration, int delay, bool lockEngine, bool particles,
                                 RenaiModel* model, bool seasonal);
    void OnInit() override;
    void OnTick() override;

private:
    float myStartZ;
    float myTargetZ;
};

// Full turns about the axis from the widget toward a point given in screen fractions and depth.
class RenaiWidgetMoverOpenGLSpinner : public RenaiWidgetMover
{
public:
    RenaiWidgetMoverOpenGLSpinner(RenaiWidgetOpenGL* widget, int tickDuration, float turns, float x,
                                  float y, float z, int delay, bool lockEngine);
    void OnInit() override;
    void OnTick() override;

protected:
    bool StepsMarkTheirChanges() const override;

private:
    float myStartAngle;
    float myTurns;
    float myPointX;
    float myPointY;
    float myPointZ;
};

// Turns about the fixed X, Y and Z axes. The creator switches the widget to fixed axes.
class RenaiWidgetMoverOpenGLFixedAxisSpinner : public RenaiWidgetMover
{
public:
    RenaiWidgetMoverOpenGLFixedAxisSpinner(RenaiWidgetOpenGL* widget, int tickDuration,
                                           float turnsX, float turnsY, float turnsZ, int delay,
                                           bool lockEngine);
    void OnInit() override;
    void OnTick() override;

protected:
    bool StepsMarkTheirChanges() const override;

private:
    float myStartAngleX;
    float myStartAngleY;
    float myStartAngleZ;
    float myTurnsX;
    float myTurnsY;
    float myTurnsZ;
};

// The disk's sweep to a target angle in degrees.
class RenaiWidgetMoverOpenGLPartialDisk : public RenaiWidgetMover
{
public:
    RenaiWidgetMoverOpenGLPartialDisk(RenaiWidgetPartialDisk* widget, float sweep, int tickDuration,
                                      int delay, bool lockEngine);
    void OnInit() override;
    void OnTick() override;

protected:
    bool StepsMarkTheirChanges() const override;

private:
    float myStartSweep;
    float myTargetSweep;
};
