// Drawing a frame only inside one area of the window. The client sets the clip around a pass of
// the scene: its own draws go through GL's scissor, set here; the toolkit's go through the frame
// renderer (framerenderer.h), which cuts each of its buffers to the clip and leaves out those cut
// to nothing.
#pragma once

#include "Toolkit/framechange.h"

// The area in pixels from the window's top left; windowHeight turns it into GL's rows.
void RenaiSetFrameClip(int x, int y, int w, int h, int windowHeight);
void RenaiClearFrameClip();
bool RenaiHasFrameClip();
// The clip as GL's scissor box: left, bottom, right and top in GL's window coordinates. False
// when no clip is set.
bool RenaiFrameClipBox(int box[4]);
// For a draw of ours among the toolkit's, which may have left any scissor: the scissor is the
// clip while one is set, and off otherwise.
void RenaiScissorToFrameClip();
// Whether anything drawn in that area (pixels from the window's top left) can show: it meets the
// clip, or no clip is set.
bool RenaiFrameClipMeets(const RenaiFrameArea& area);
