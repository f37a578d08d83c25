// A screenshot of part of the X display (kept apart: Xlib's macros clash with the test framework).
#pragma once

#include <cstdint>
#include <vector>

// Pixels as 0x00RRGGBB, row by row; false when the display or the area cannot be read.
bool CaptureScreen(int x, int y, int w, int h, std::vector<uint32_t>* pixels);
