// The per-user folders of the game, after the XDG base-directory rules:
// application data (log, saves, extras state) in ${XDG_DATA_HOME:-$HOME/.local/share}/BrenmoorQuennary,
// settings in ${XDG_CONFIG_HOME:-$HOME/.config}/BrenmoorQuennary.
#pragma once

#include <string>

inline constexpr const char* SETTINGS_PRODUCT_FOLDER = "BrenmoorQuennary";

// The base folder for an XDG variable: its value when it is an absolute path, otherwise
// home + "/" + fallback. A relative or empty variable is ignored, as the XDG rules ask.
// Returns "" when neither gives an absolute path.
std::string SettingsResolveBaseFolder(const char* xdgValue, const char* home, const char* fallback);

// Creates the product folder under the base folder (and any missing parents) with mode 0700 and
// returns its path, or "" when it cannot be created; failure, when given, then says which folder
// and why (something other than a folder at its name reads "Not a directory"). Computed afresh
// on each call.
std::string SettingsAppDataFolder(std::string* failure = nullptr);
std::string SettingsConfigFolder(std::string* failure = nullptr);
