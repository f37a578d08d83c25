// The headless game (tests/Widgets/headlessgame.h) for benchmarks: started by the first benchmark
// that asks, stopped with its scratch folder once every benchmark has run.
#pragma once

// Starts the game on the first call; whether it started.
bool StartHeadlessBench();
