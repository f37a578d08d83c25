// The settings facility: numbers and strings by key, kept in
// <config folder>/settings.conf and written back whole after every change (a value set again
// unchanged is not written while the file holds it).
// File format: one "Key = 123" or "Key = \"text\"" per line ('\"' and '\\' escaped inside quotes),
// '#' comments and blank lines. Lines that do not parse are kept as they are, ignored for
// reading and reported once per load. Numbers are 32-bit signed; booleans are the numbers 0 and 1.
// Safe to call from several threads.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t SETTINGS_STRING_SIZE = 256;  // caller buffer of SettingsGetString

// Where warnings go (a malformed file, a failed write); by default standard error.
using SettingsWarningHandler = void (*)(const char* message);
void SettingsSetWarningHandler(SettingsWarningHandler handler);

// Copies the three strings that name the application and loads the settings file.
// -1 when any string is null. Earlier copies are freed first.
int SettingsInit(const char* company, const char* product, const char* version);
void SettingsCleanup();

// The context argument is ignored; callers pass null.
// -1 when there is no entry under the key or it is not a number.
int SettingsGetU32(void* context, const char* key, std::uint32_t* out);
// -1 when the key is not a valid name or the file could not be written (the value is kept for
// this run all the same).
int SettingsSetU32(void* context, const char* key, std::uint32_t value);
// out: SETTINGS_STRING_SIZE bytes. -1 when there is no entry, it is not text or it does not fit.
int SettingsGetString(void* context, const char* key, char* out);
// -1 as SettingsSetU32, and for text holding control characters (it is then not stored).
int SettingsSetString(void* context, const char* key, const char* value);
