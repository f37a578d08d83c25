#include "Main/savefile.h"

#include "Engine/egserdes.h"
#include "Main/storyids.h"
#include "SerDes/serdes.h"
#include "Utilities/assertion.h"
#include "Utilities/crc32.h"
#include "Utilities/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr uint32_t kPlayerId = story::kPlayer;
constexpr uint32_t kCycleVariable = story::kCycle;
constexpr uint32_t kBirthdayVariable = story::kBirthday;
constexpr uint32_t kBloodTypeVariable = story::kBloodType;

struct BitVariable
{
    uint32_t bit;
    uint32_t variable;
};

constexpr BitVariable kQuirks[] = {
    {0x001, story::kQuirkAttentive},  {0x002, story::kQuirkFocused},
    {0x008, story::kQuirkLucky},      {0x010, story::kQuirkCharmed},
    {0x020, story::kQuirkDetermined}, {0x040, story::kQuirkAmbitious},
    {0x080, story::kQuirkForgetful},  {0x100, story::kQuirkEncyclopaedic},
};

struct EndingBits
{
    uint32_t bit;
    uint32_t first;
    uint32_t second;
};

constexpr EndingBits kEndings[] = {
    {0x001, story::kEndingFirst[0], story::kEndingSecond[0]},  // Alice
    {0x004, story::kEndingFirst[1], story::kEndingSecond[1]},  // Aya
    {0x008, story::kEndingFirst[2], story::kEndingSecond[2]},  // Hiroshi
    {0x010, story::kEndingFirst[3], story::kEndingSecond[3]},  // Kasumi
    {0x020, story::kEndingFirst[4], story::kEndingSecond[4]},  // Kazuki
    {0x040, story::kEndingFirst[5], story::kEndingSecond[5]},  // Kiku
    {0x080, story::kEndingFirst[6], story::kEndingSecond[6]},  // Naoko
    {0x100, story::kEndingFirst[7], story::kEndingSecond[7]},  // Rena
    {0x200, story::kEndingFirst[8], story::kEndingSecond[8]},  // Suzu
    {0x400, story::kEndingFirst[9], story::kEndingSecond[9]},  // Yui
};

thread_local std::string theLastFailure;
thread_local std::string theLastKept;
thread_local std::string theLastBackupMissed;

bool Fail(const std::string& path, const std::string& why)
{
    theLastFailure = path + ": " + why;
    return false;
}

// The error of the call that just failed; calls that set no error still name something.
std::string ErrorText(int error, const char* otherwise)
{
    return error != 0 ? std::strerror(error) : otherwise;
}

// A record of this game's save format. Another build's cipher key reads as a wrong magic.
bool IsKnownRecord(const SfMetaData_t& record, const char* path)
{
    if (record.magic != SaveFileMagic)
        return Fail(path, "not a save of this game (or written by another build)");
    if (record.version != SaveFileVersion)
        return Fail(path, "save version " + std::to_string(record.version) +
                              " is not the version this build reads (" +
                              std::to_string(SaveFileVersion) + ")");
    return true;
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads exactly size bytes into buffer and adds them to the register.
bool AccumulateExactly(std::FILE* file, uint32_t* reg, void* buffer, size_t size)
{
    if (std::fread(buffer, 1, size, file) != size)
        return false;
    Crc32Accumulate(reg, buffer, size);
    return true;
}

bool IsSet(EgSerdes& engine, uint32_t id)
{
    SerdesVariable* variable = engine.GetVariable(id);
    RENAI_ASSERT(variable != nullptr && "false");
    return variable->value != 0;
}

// Copies the file at path to target through target's temporary file, so that target only ever
// names a whole copy. A failure names the file and the error of the call that failed (a full
// disk is the write's "No space left on device"); the temporary file is removed.
bool CopyWhole(const std::string& path, const std::string& target)
{
    const std::string temporary = target + ".tmp";
    const int in = RegularFileOpen(path.c_str(), O_RDONLY);
    if (in < 0)
        return Fail(path, ErrorText(errno, "cannot be opened"));
    const int out = RegularFileCreate(temporary.c_str(), 0644);
    if (out < 0)
    {
        const int error = errno;
        close(in);
        return Fail(temporary, ErrorText(error, "cannot be created"));
    }
    std::string failed;  // the file whose call failed
    int error = 0;
    char buffer[1 << 16];
    for (;;)
    {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            if (got < 0)
            {
                error = errno;
                failed = path;
            }
            break;
        }
        for (ssize_t done = 0; done < got && failed.empty();)
        {
            const ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
            {
                error = put < 0 ? errno : EIO;
                failed = temporary;
            }
            else
                done += put;
        }
        if (!failed.empty())
            break;
    }
    close(in);
    if (failed.empty() && fsync(out) != 0)
    {
        error = errno;
        failed = temporary;
    }
    if (close(out) != 0 && failed.empty())
    {
        error = errno;
        failed = temporary;
    }
    if (failed.empty() && std::rename(temporary.c_str(), target.c_str()) != 0)
    {
        error = errno;
        failed = target;
    }
    if (failed.empty())
        return true;
    std::remove(temporary.c_str());
    return Fail(failed, ErrorText(error, failed == target ? "cannot be renamed into place"
                                                          : "the copy could not be written"));
}

// Keeps the file at path as backup, replacing an older backup only once the copy is complete.
// Something that is not a file at path has nothing to keep. Whatever else stands at the backup's
// name gives way to the copy; a folder with something in it does not, and the save goes on
// without a backup, which is noted for the caller.
bool KeepBackup(const std::string& path, const std::string& backup)
{
    if (RegularFileIsOther(path.c_str()))
        return true;
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return !error || Fail(path, error.message());
    if (RegularFileIsOther(backup.c_str()))
    {
        RegularFileReport(backup.c_str());
        if (!RegularFileClearName(backup.c_str()))
        {
            theLastBackupMissed = backup + ": " + ErrorText(errno, "cannot be replaced");
            return true;
        }
    }
    return CopyWhole(path, backup);
}

// Copies the file at path to the first free name of "<path>.kept", "<path>.kept2", ... so that a
// file this build cannot read, perhaps another version's save, outlives its replacement. A copy
// cut short (a kill, a full disk) is left under its temporary name, which the next try replaces.
bool KeepAside(const std::string& path)
{
    const std::string side = RegularFileFreeSeriesName(SaveKeptPath(path, 1));
    if (side.empty())
        return Fail(path, "no save of this build, and every name to keep it under is taken");
    if (!CopyWhole(path, side))
        return false;
    theLastKept = side;
    return true;
}

}  // namespace

std::string SaveSlotPath(const char* folder, int slot)
{
    return std::string(folder ? folder : "") + "/" + std::to_string(slot) + ".sav";
}

std::string SaveBackupPath(const std::string& slotPath)
{
    return slotPath + ".backup";
}

std::string SaveKeptPath(const std::string& slotPath, int n)
{
    return RegularFileSeriesName(slotPath + ".kept", n);
}

void SaveFileCopyString(char (&field)[SF_STRING_SIZE], const char* text)
{
    std::memset(field, 0, sizeof field);
    if (text)
        std::strncpy(field, text, sizeof field - 1);
}

const std::string& SaveFileLastFailure()
{
    return theLastFailure;
}

const std::string& SaveFileLastKept()
{
    return theLastKept;
}

const std::string& SaveFileLastBackupMissed()
{
    return theLastBackupMissed;
}

bool SaveFileIsTaken(const char* path)
{
    std::error_code error;
    return path && std::filesystem::is_regular_file(path, error);
}

int SaveFileCheckCrc32(const char* path, bool wholeFile)
{
    if (!path)
        return -1;
    File file(RegularFileFopen(path, "rb"));
    if (!file)
        return -1;
    uint32_t reg;
    Crc32Reset(&reg);
    uint8_t buffer[SAVE_FILE_HEADER_SIZE];
    if (!AccumulateExactly(file.get(), &reg, buffer, SAVE_FILE_HEADER_SIZE) ||
        !AccumulateExactly(file.get(), &reg, buffer, 4) || Crc32Result(&reg) != 0)
        return -1;
    if (!wholeFile)
        return 0;
    Crc32Reset(&reg);
    size_t got;
    while ((got = std::fread(buffer, 1, 512, file.get())) > 0)
        Crc32Accumulate(&reg, buffer, got);
    if (std::ferror(file.get()))
        return -1;
    return Crc32Result(&reg) == 0 ? 0 : -1;
}

int SaveFileWrite(const char* path, const SfMetaData_t& meta, const SaveFileBody& body,
                  bool keepBackup)
{
    theLastKept.clear();
    theLastBackupMissed.clear();
    if (!path)
        return -1;
    // Only an existing file that is no save of this build is kept aside; a save of this build
    // is replaced (the slot 0 file becoming the backup).
    const bool keepAside = SaveFileIsTaken(path) && !SaveFileExists(path);
    theLastFailure.clear();
    // A FIFO in the slot's place is replaced by the save, a directory stops it: either is named.
    if (RegularFileIsOther(path))
        RegularFileReport(path);
    const std::string temporary = std::string(path) + ".tmp";
    errno = 0;
    SerdesContext* ctx = SerdesCreateContextForReplace(path, true);
    if (!ctx)
    {
        Fail(temporary, ErrorText(errno, "cannot be created"));
        return -1;
    }
    auto bytes = std::make_unique<uint8_t[]>(SAVE_FILE_HEADER_SIZE);
    SfMetaDataToBytes(&meta, bytes.get());
    bool ok = SerdesWriteMetaDataChunk(ctx, SAVE_FILE_HEADER_SIZE, bytes.get()) == 0;
    if (ok)
    {
        const uint32_t crc = SerdesGetCrc32ValueFromContext(ctx);
        const uint8_t word[4] = {uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16),
                                 uint8_t(crc >> 24)};
        ok = SerdesWriteRaw(ctx, word, 1, 4) == 4;
    }
    if (ok)
    {
        SerdesCrc32Reset(ctx);
        ok = body(ctx) == 0;
    }
    uint32_t epilogue;
    ok = ok && SerdesWriteEpilogue(ctx, &epilogue) == 0;
    if (!ok)
        Fail(temporary, ErrorText(errno, "the game could not be written"));
    if (keepAside)
        ok = ok && KeepAside(path);
    else
        ok = ok && (!keepBackup || KeepBackup(path, SaveBackupPath(path)));
    errno = 0;
    // The data may only fail to reach the disk here (a full disk), or the rename may fail.
    if (SerdesFinishReplace(ctx, ok) == 0 && ok)
        return 0;
    if (ok)
        Fail(path, ErrorText(errno, "cannot be replaced"));
    if (!theLastKept.empty())
    {
        std::error_code error;
        std::filesystem::remove(theLastKept, error);
        theLastKept.clear();
    }
    return -1;
}

int SaveFileRead(const char* path, SfMetaData_t* meta, const SaveFileBody& body,
                 const std::function<bool(const SfMetaData_t&)>& accept)
{
    theLastFailure.clear();
    if (!path || !meta)
        return -1;
    errno = 0;
    SerdesContext* ctx = SerdesCreateContextForRead(path, false);
    if (!ctx)
    {
        Fail(path, ErrorText(errno, "cannot be opened"));
        return -1;
    }
    auto bytes = std::make_unique<uint8_t[]>(SAVE_FILE_HEADER_SIZE);
    auto record = std::make_unique<SfMetaData_t>();
    uint8_t word[4];
    bool ok = SerdesReadMetaDataChunk(ctx, SAVE_FILE_HEADER_SIZE, bytes.get()) == 0 &&
              SerdesReadRaw(ctx, word, 1, 4) == 4;
    if (!ok)
        Fail(path, "too short for a save header");
    if (ok)
    {
        SfMetaDataFromBytes(record.get(), bytes.get());
        ok = IsKnownRecord(*record, path);
    }
    if (ok && accept && !accept(*record))
        ok = Fail(path, "its record does not fit the story");
    if (ok && body(ctx) != 0)
        ok = Fail(path, "the game in it does not read");
    SerdesDestroyContext(ctx);
    if (!ok)
        return -1;
    *meta = *record;
    return 0;
}

int SaveFileReadMetaData(const char* path, SfMetaData_t* out)
{
    theLastFailure.clear();
    if (!out || !path)
        return -1;
    errno = 0;
    if (SaveFileCheckCrc32(path, false) != 0)
    {
        Fail(path, ErrorText(errno, "no save header, or its checksum does not match"));
        return -1;
    }
    auto record = std::make_unique<SfMetaData_t>();
    if (SfLoad(record.get(), path) != 0 || !IsKnownRecord(*record, path))
    {
        if (theLastFailure.empty())
            Fail(path, "the header does not read");
        return -1;
    }
    *out = *record;
    return 0;
}

bool SaveFileExists(const char* path)
{
    auto record = std::make_unique<SfMetaData_t>();
    return SaveFileReadMetaData(path, record.get()) == 0;
}

int SaveFileTime(const char* path, long* time)
{
    if (!time || !SaveFileExists(path))
        return -1;
    struct stat info;
    if (stat(path, &info) != 0)
        return -1;
    *time = static_cast<long>(info.st_mtime);
    return 0;
}

int SaveFileFillMetaData(EgSerdes& engine, EgDate currentDate, EgDate periodEnd, SfMetaData_t* out)
{
    RENAI_ASSERT(out != nullptr && "metaData");
    SerdesCharacter* player = engine.GetCharacter(kPlayerId);
    SerdesVariable* cycle = engine.GetVariable(kCycleVariable);
    SerdesVariable* birthday = engine.GetVariable(kBirthdayVariable);
    SerdesVariable* bloodType = engine.GetVariable(kBloodTypeVariable);
    if (!player || !cycle || !birthday || !bloodType)
        return -1;

    std::memset(out, 0, sizeof *out);
    out->magic = SaveFileMagic;
    out->version = SaveFileVersion;
    out->cycle = cycle->value;
    out->date = currentDate.GetScalar();
    out->periodEnd = periodEnd.GetScalar();
    out->stats = player->stats;
    SaveFileCopyString(out->lastName, player->lastName);
    SaveFileCopyString(out->firstName, player->firstName);
    for (const BitVariable& quirk : kQuirks)
        if (IsSet(engine, quirk.variable))
            out->quirks |= quirk.bit;
    out->birthday = birthday->value;
    out->bloodType = bloodType->value;
    for (const EndingBits& ending : kEndings)
    {
        if (IsSet(engine, ending.first))
            out->endingBits1 |= ending.bit;
        if (IsSet(engine, ending.second))
            out->endingBits2 |= ending.bit;
    }
    out->plotArc = engine.GetAutoArc();
    out->randomArc = engine.GetRandomArc();
    SaveFileCopyString(out->build, SAVE_BUILD_LABEL);
    return 0;
}
