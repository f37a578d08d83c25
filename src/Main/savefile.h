// Save files of the player's games: one file per numbered slot in the application-data folder.
// A file is the metadata record (one enciphered chunk), the CRC register after it (4 raw bytes),
// then the engine's object stream with the register restarted and the epilogue. Every function
// returns 0 for success and -1 for failure unless stated, and logs nothing: the callers log,
// with SaveFileLastFailure saying why.
#pragma once

#include "Engine/egdate.h"
#include "SaveFileMetaData/sfmetadata.h"

#include <cstdint>
#include <functional>
#include <string>

class EgSerdes;
struct SerdesContext;

constexpr size_t SAVE_FILE_HEADER_SIZE = SF_METADATA_SIZE;
// Memo of the autosave (slot 0).
constexpr const char* SAVE_AUTOSAVE_MEMO = "*** AUTOSAVE ***";
constexpr const char* SAVE_BUILD_LABEL = "Demo v1.0.4";

// "<folder>/<slot>.sav"
std::string SaveSlotPath(const char* folder, int slot);
// The autosave backup: the slot file's name followed by ".backup".
std::string SaveBackupPath(const std::string& slotPath);

// The n-th name (from 1) a file this build cannot read is kept under before its slot is
// written: "<slot file>.kept", "<slot file>.kept2", ...
std::string SaveKeptPath(const std::string& slotPath, int n);

// Why this thread's last SaveFileWrite, SaveFileRead or SaveFileReadMetaData failed: the file and
// the reason ("/.../2.sav.tmp: No space left on device"); empty after a success.
const std::string& SaveFileLastFailure();

// Where this thread's last successful SaveFileWrite kept the file it replaced because it was no
// save this build reads; empty when it kept none.
const std::string& SaveFileLastKept();

// Why this thread's last successful SaveFileWrite with keepBackup kept no backup of the file it
// replaced (a folder with something in it at the backup's name); empty when it kept one or had
// none to keep.
const std::string& SaveFileLastBackupMissed();

// A file is at path, whether or not it reads as a save: its slot is not free.
bool SaveFileIsTaken(const char* path);

// Verifies the header (record and its CRC word) and, with wholeFile, the rest of the file up to
// and including the epilogue word. A file too short for the header fails.
int SaveFileCheckCrc32(const char* path, bool wholeFile);

// The engine's part of a save file: writes or reads the object stream through the context.
using SaveFileBody = std::function<int(SerdesContext*)>;

// Writes meta and body into path through a temporary file that replaces path only when the whole
// file was written. With keepBackup the file path held before is kept as the backup (an existing
// backup is replaced); when path did not exist, the backup is left as it is. A file at path that
// is no save of this build is not replaced unkept: it is copied to a free SaveKeptPath name (and
// the backup left as it is). On failure path and its backup stay as they were.
int SaveFileWrite(const char* path, const SfMetaData_t& meta, const SaveFileBody& body,
                  bool keepBackup);

// Reads the record into *meta (magic and version must match) and hands the stream to body. accept, when
// given, sees the record first and can refuse it before body reads anything. *meta is written
// only when the whole read succeeded.
int SaveFileRead(const char* path, SfMetaData_t* meta, const SaveFileBody& body,
                 const std::function<bool(const SfMetaData_t&)>& accept = nullptr);

// The record of a file whose header checks and whose magic and version are this build's, without
// loading the game.
int SaveFileReadMetaData(const char* path, SfMetaData_t* out);

// The file exists and its record reads (SaveFileReadMetaData).
bool SaveFileExists(const char* path);

// Modification time of a file whose header checks, in seconds since the epoch.
int SaveFileTime(const char* path, long* time);

// Fills the record from the running game (memo empty, seed 0: the writer of the file sets it).
// -1 when the player, the cycle, birthday or blood-type variable does not exist; a missing quirk
// or ending variable is a broken story and stops the program.
int SaveFileFillMetaData(EgSerdes& engine, EgDate currentDate, EgDate periodEnd, SfMetaData_t* out);

// Copies at most SF_STRING_SIZE - 1 characters and always terminates; null copies "".
void SaveFileCopyString(char (&field)[SF_STRING_SIZE], const char* text);
