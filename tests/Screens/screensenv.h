// The screens' common ground, started once per process: the toolkit on its Null renderer at
// 1024x768 with the real skin, the content's main data file, and the engine on the sample story
// with its application-data folder in a scratch folder.
#pragma once

#include <string>

// False on failure; a second call does nothing and returns true.
bool StartScreensEnvironment();
// The engine's application-data folder (where the saves go).
const std::string& ScreensDataFolder();
