// Writes the current OpenGL back buffer (w x h from the bottom-left corner) as an RGB PNG file.
#pragma once

bool RenaiWriteScreenshot(const char* path, int w, int h);
