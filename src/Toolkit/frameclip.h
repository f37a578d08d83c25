// Drawing a frame only inside one area of the window. The toolkit's renderer sets a scissor box
// of its own for every batch and turns the test on and off; while a clip is set, every box asked
// for is cut to the clip and turning the test off keeps the clip. A draw whose box is cut to
// nothing is not made at all: the toolkit's windows outside the clip cost nothing.
#pragma once

#include "Toolkit/framechange.h"

// The area in pixels from the window's top left; windowHeight turns it into GL's rows.
void RenaiSetFrameClip(int x, int y, int w, int h, int windowHeight);
void RenaiClearFrameClip();
bool RenaiHasFrameClip();
// Whether anything drawn in that area (pixels from the window's top left) can show: it meets the
// clip, or no clip is set.
bool RenaiFrameClipMeets(const RenaiFrameArea& area);
