// Drawing states made ready while the game loads.
#pragma once

// The software renderer builds a program of its own for each combination of drawing state the
// first time a draw uses it: tens of milliseconds on the drawing thread, once per run (and again
// whenever its shader cache is empty). The combinations that pictures (dolls, decals,
// backgrounds) and the timed choice's clock draw with are drawn once here, by draws that leave no
// pixel, so that no frame of a scene pays for them. GL context current; the state comes back as
// it was.
void RenaiWarmUpDrawStates();
