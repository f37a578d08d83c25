// Drawing states made ready before they are first drawn.
#pragma once

// The software renderer builds a program of its own for each combination of drawing state the
// first time a draw uses it: tens of milliseconds on the drawing thread, once per GL context (and
// again whenever its shader cache is empty), and memory that stays with the context. The
// combinations that pictures and the timed choice's clock draw with are drawn here, by draws that
// leave no pixel, so that no frame pays for them. GL context current; the state comes back as it
// was.

// What the menu draws besides the toolkit: backgrounds, pixel for pixel. While the game loads.
void RenaiWarmUpMenuDrawStates();

// What only the scenes draw: the dolls' pictures, decals and the clock. Not at the start, where
// the menu, which draws none of them, would keep their programs' memory for nothing: once the
// game has loaded (RenaiAllowSceneDrawStates), the menu makes them as it is first left, once it
// has faded to black and before the next screen is shown. Returns whether this call made them.
void RenaiAllowSceneDrawStates();
bool RenaiWarmUpSceneDrawStates();
