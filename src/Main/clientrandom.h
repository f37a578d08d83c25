// The client's one source of chance: the names, birthdays, blood types and stats the panels draw,
// the text box's shuffles, the waiting box's prefixes, the camera's shake, the portraits' blinks.
// Apart from the engine's generator, so the client's draws never move the story's. Seeded once at
// start and the seed logged: a run with the same seed and the same input replays exactly.
#pragma once

#include <cstdint>

void RenaiRandomSeed(uint32_t seed);
// 0 .. 2147483645, as std::rand would give.
int RenaiRandom();
