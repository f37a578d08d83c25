// Whether the next frame can differ from the last one drawn. The client leaves a frame that would
// repeat the window's picture undrawn; whatever changes the picture without the toolkit's windows
// knowing (pictures drawn outside them, texture contents, custom draws) reports it here.
#pragma once

// Something on screen changed: the next frame is drawn.
void RenaiMarkFrameChanged();
// Whether anything changed since the last call; clears the mark.
bool RenaiTakeFrameChanged();

// Custom draws run since the last call; clears the count.
void RenaiCountCustomDraw();
int RenaiTakeCustomDrawCount();

// Marks a change whenever any toolkit window is invalidated, moved, sized, rotated, shown,
// hidden, added or removed. Called once per toolkit system, on the thread that changes its
// windows.
void RenaiWatchToolkitChanges();
