// The one perspective projection shared by particles, tokens, disks and decals, and the mapping
// of screen-relative coordinates (0..1 across and down) at a screen depth (1 near, 0 the plane
// that keeps on-screen sizes, -1 far) into its model space.
#pragma once

#include <GL/gl.h>

extern const GLfloat lightPosition[4];
extern const GLfloat lightAmbient[4];
extern const GLfloat lightDiffuse[4];

// Projection := the 4:3 frustum, model-view := identity; lighting on when lit.
void Switch3D(bool lit);
// Where a point in that projection lands on a screen of that size, in pixels from the top left;
// false for a point nearer than the near plane.
bool ProjectToScreen(float x, float y, float z, float width, float height, float* screenX,
                     float* screenY);
// Projection := pixels of the configured screen size, y down; model-view := identity; unlit.
void Switch2D();

float ScreenTo3DZ(float d);
float ScreenTo3DX(float x, float d);
float ScreenTo3DY(float y, float d);
float ScreenTo3DWidth(float w, float d);
float ScreenTo3DHeight(float h, float d);
