// The game's widgets without a display: the toolkit on its Null renderer at 1024x768 with the
// real skin (scheme, imagesets, every font) from the content folder, the main data file, the
// configuration and the log in a scratch folder, the story engine started on the sample story with a new game, and the
// mover manager. For tests and benchmarks; once per process.
#pragma once

#include <string>

// Makes a scratch folder, moves into the content folder and starts everything; false on failure.
bool StartHeadlessGame();
void StopHeadlessGame();
const std::string& HeadlessScratchFolder();
