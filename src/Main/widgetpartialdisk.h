// A textured disk sector drawn at the window's place in the 3D projection, whose sweep can
// shrink like a clock: the timer of timed choices. Its texture belongs to the toolkit. Owners holding one by value set setDestroyedByParent(false) and detach it before
// it goes.
#pragma once

#include "Main/widgetopengl.h"

class RenaiWidgetPartialDisk : public RenaiWidgetOpenGL
{
public:
    static const CEGUI::String WidgetTypeName;

    // Sibling names must be unique: give each disk of one parent its own name.
    RenaiWidgetPartialDisk(long slices, long loops, const CEGUI::String& name = "PartialDisk");
    // For the window factory: 32 slices in one loop, as the timed-choice clock has.
    RenaiWidgetPartialDisk(const CEGUI::String& type, const CEGUI::String& name);
    ~RenaiWidgetPartialDisk() override;

    // Angles in degrees, clockwise from the top.
    virtual void SetStart(float degrees);
    virtual float GetStart();
    virtual void SetSweep(float degrees);
    virtual float GetSweep();
    // The image's whole texture; an image the toolkit does not know leaves no texture.
    virtual void setImage(const CEGUI::Image* image);
    virtual void setImage(const CEGUI::String& imageset, const CEGUI::String& image);

    unsigned GetTexture() const { return myTexture; }
    // The outer radius in model units before the widget's scale: 0.707 of half the window's
    // side that is smaller relative to its parent, at the widget's depth.
    float GetRadius();

protected:
    void DrawOpenGL() override;
    // Flat at depth 0, turned only about the axis through the screen: the disk's square.
    bool DrawnArea(RenaiFrameArea* area) override;

private:
    RenaiWidgetPartialDisk(const CEGUI::String& type, const CEGUI::String& name, long slices,
                           long loops);

    unsigned myTexture = 0;  // OpenGL name, not owned; 0 draws untextured
    long mySlices;
    long myLoops;
    float myStart = 0.0f;
    float mySweep = 0.0f;
};

// A disk sector of RADIUS (model units) at the origin, facing +z, as GLU draws one with smooth
// normals and texture coordinates: SLICES sectors, LOOPS rings, angles in degrees clockwise from
// +y. From vertex arrays, so the renderer gets the same vertex layout whatever immediate-mode
// calls came before: its program for the disk is then the one made while the game loads.
// Leaves the vertex and texture coordinate arrays off.
void RenaiDrawPartialDisk(float radius, long slices, long loops, float startDegrees,
                          float sweepDegrees);
