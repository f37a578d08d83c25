// Drawing a frame only inside one area of the window. The toolkit's renderer sets a scissor box
// of its own for every batch and turns the test on and off; while a clip is set, every box asked
// for is cut to the clip and turning the test off keeps the clip.
#pragma once

// The area in pixels from the window's top left; windowHeight turns it into GL's rows.
void RenaiSetFrameClip(int x, int y, int w, int h, int windowHeight);
void RenaiClearFrameClip();
