// The screens' common ground, started once per process: the toolkit on its Null renderer at
// 1024x768 with the real skin, the content's main data file, and the engine on the sample story
// with its application-data folder in a scratch folder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class RenaiScreen;

// False on failure; a second call does nothing and returns true.
bool StartScreensEnvironment();
// The engine's application-data folder (where the saves go).
const std::string& ScreensDataFolder();

// The screen registered under that name of the client's screen table, registered on first use.
// Screens registered so go at the end of the program, in the client's clean-up order, while the
// toolkit and the managers they use are still there.
RenaiScreen* ScreenFor(const std::string& name);

// One tick of the managers in the client's order: the current screen, the fader, the sounds, the
// particles and the movers.
void GameTick(int ticks = 1);

// Game ticks until no mover or fade runs and the engine is idle, at most limit; a screen that is not the
// current one is ticked along.
void SettleGame(RenaiScreen* alsoTick = nullptr, int limit = 400);

// The gallery records' lock counters and seen flags as they were at construction, put back at
// destruction.
class SavedOmakeStates
{
public:
    SavedOmakeStates();
    ~SavedOmakeStates();
    SavedOmakeStates(const SavedOmakeStates&) = delete;
    SavedOmakeStates& operator=(const SavedOmakeStates&) = delete;

private:
    std::vector<std::pair<int16_t, uint8_t>> myStates;  // in the well-ordered list's order
};
