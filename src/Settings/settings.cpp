/*
 * Holds the settings file in memory as an ordered list of lines, with a map from key to position,
 * and rewrites the whole file when a value changes. SettingsInit has to succeed first; until then
 * the getters and setters return -1. Load sorts each line into an entry or kept text, so comments
 * and malformed lines come out in their old places when Save runs. Getters look values up through
 * Find, setters go through Store and then Save. The public functions take theMutex before they
 * touch this shared state, and the helpers rely on it being held, so a helper must not lock it
 * again.
 */
#include "Settings/settings.h"

#include "Settings/folders.h"
#include "Utilities/regularfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

using Value = std::variant<std::int32_t, std::string>;

// One line of the file: a parsed entry, or text kept as it was read.
struct Line
{
    std::string key;  // empty for kept text
    Value value;
    std::string text;
};

std::mutex theMutex;
char* gblCompanyStr = nullptr;
char* gblProductStr = nullptr;
char* gblVersionStr = nullptr;
bool theLoaded = false;
bool theWritable = true;           // false when an existing file could not be read
std::string theUnwritableReason;   // why the file is not written, when not writable
bool theWriteFailureSaid = false;  // until a write succeeds again, a failed one is not said
bool theFileCurrent = false;       // the file holds every value as read or last written
std::string theFilePath;
std::vector<Line> theLines;
// Positions stay good because lines are only appended or changed in place, and are cleared
// together with this map.
std::map<std::string, std::size_t> theIndex;  // key -> position in theLines
SettingsWarningHandler theWarningHandler = nullptr;

// Runs with theMutex held, so a handler that calls back into the settings functions would
// deadlock.
void Warn(const std::string& message)
{
    if (theWarningHandler != nullptr)
        theWarningHandler(message.c_str());
    else
        std::fprintf(stderr, "settings: %s\n", message.c_str());
}

// The allowed characters leave out '=', '#', blanks and quotes, so a key written by Format is
// found again by ParseLine, which cuts at the first '='.
bool IsValidKey(const char* key)
{
    if (key == nullptr || *key == '\0')
        return false;
    for (const char* c = key; *c != '\0'; ++c)
    {
        const bool ok = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                        (*c >= '0' && *c <= '9') || *c == '_' || *c == '.' || *c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// Takes an unsigned char because UTF-8 bytes, from 0x80 up, would be negative in a signed one and
// so count as less than 0x20.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<std::int32_t> ParseNumber(const std::string& text)
{
    std::size_t pos = (!text.empty() && text[0] == '-') ? 1 : 0;
    // Refuses "" and a lone "-". At most 11 digits reach strtoll, so it cannot overflow and the
    // range test sees the true value: 2147483648 is refused there, -2147483648 passes.
    if (pos == text.size() || text.size() - pos > 11)
        return std::nullopt;
    for (std::size_t i = pos; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    if (number < INT32_MIN || number > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

std::optional<std::string> ParseQuoted(const std::string& text)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::nullopt;
    std::string result;
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
    {
        char c = text[i];
        if (c == '"' || IsControl(static_cast<unsigned char>(c)))
            return std::nullopt;
        if (c == '\\')
        {
            // The closing quote cannot serve as the escaped character: in the four characters "a\"
            // the backslash is at 2, and 2 + 2 >= 4 refuses the text.
            if (i + 2 >= text.size() || (text[i + 1] != '"' && text[i + 1] != '\\'))
                return std::nullopt;
            c = text[++i];
        }
        result += c;
    }
    return result;
}

std::optional<Line> ParseLine(const std::string& text)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    Line line;
    line.key = Trim(text.substr(0, equals));
    if (!IsValidKey(line.key.c_str()))
        return std::nullopt;
    const std::string value = Trim(text.substr(equals + 1));
    if (std::optional<std::int32_t> number = ParseNumber(value))
        line.value = *number;
    else if (std::optional<std::string> quoted = ParseQuoted(value))
        line.value = *quoted;
    else
        return std::nullopt;
    return line;
}

std::string Format(const Line& line)
{
    if (line.key.empty())
        return line.text;
    if (const std::int32_t* number = std::get_if<std::int32_t>(&line.value))
        return line.key + " = " + std::to_string(*number);
    std::string text = line.key + " = \"";
    for (char c : std::get<std::string>(line.value))
    {
        if (c == '"' || c == '\\')
            text += '\\';
        text += c;
    }
    return text + "\"";
}

// The whole file; false with errno set when it cannot be opened or read.
bool ReadWhole(const std::string& path, std::string* content)
{
    const int fd = RegularFileOpen(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // close may change errno, and Load decides by the value that read left.
            const int error = errno;
            close(fd);
            errno = error;
            return got == 0;
        }
        content->append(buffer, static_cast<std::size_t>(got));
    }
}

// Resets everything first, because SettingsInit may be called again. A missing file is normal and
// leaves an empty list that the first Store writes out. A file that exists but cannot be read sets
// theWritable to false, so that Save does not replace it.
void Load()
{
    theLines.clear();
    theIndex.clear();
    theWritable = true;
    theUnwritableReason.clear();
    theWriteFailureSaid = false;
    theFileCurrent = false;
    std::string failure;
    const std::string folder = SettingsConfigFolder(&failure);
    if (folder.empty())
    {
        Warn("No settings folder: " + failure + "; settings will not be kept.");
        theFilePath.clear();
        return;
    }
    theFilePath = folder + "/settings.conf";

    std::string content;
    if (!ReadWhole(theFilePath, &content))
    {
        const int error = errno;
        if (error == EINVAL)
        {
            // Not a file (reported by the opener): nothing to read and nowhere to write.
            theWritable = false;
            // No warning here: theWriteFailureSaid is still false, so the first Save reports this
            // reason.
            theUnwritableReason = "not a regular file";
        }
        else if (access(theFilePath.c_str(), F_OK) == 0)
        {
            // Keep the player's file rather than replace it with what this run knows.
            theWritable = false;
            // The warning below already tells the player, so the next Save stays silent about it.
            theWriteFailureSaid = true;
            Warn("Could not read " + theFilePath + " (" + std::strerror(error) +
                 "); settings will not be saved.");
        }
        return;
    }
    std::istringstream in(content);
    int malformed = 0;
    int firstMalformed = 0;
    int number = 0;
    for (std::string text; std::getline(in, text);)
    {
        ++number;
        const std::string trimmed = Trim(text);
        std::optional<Line> line;
        if (!trimmed.empty() && trimmed[0] != '#')
        {
            line = ParseLine(text);
            // A key given twice: the first one counts, the later line is kept as text.
            if (!line || theIndex.count(line->key) != 0)
            {
                // Sends the line to the kept text below. Given A = 1 and then A = 2, A reads as 1
                // and the second line is still written back.
                line.reset();
                if (malformed++ == 0)
                    firstMalformed = number;
            }
        }
        if (line)
        {
            // Taken before the push, the size is the position the new line is about to get. The
            // key has to be read before the line is moved from.
            theIndex[line->key] = theLines.size();
            theLines.push_back(std::move(*line));
        }
        else
        {
            theLines.push_back(Line{"", Value{}, text});
        }
    }
    // Reached only after a full read. While this is false, Store writes even an unchanged value,
    // as the file may not hold it.
    theFileCurrent = true;
    if (malformed > 0)
        Warn(theFilePath + ": " + std::to_string(malformed) +
             " line(s) not understood (first: line " + std::to_string(firstMalformed) +
             "); kept but ignored.");
}

// Writes the whole file to a temporary file and renames it into place. A failure is said once,
// naming the file and why, until a write succeeds again.
bool Save()
{
    if (theFilePath.empty())
        return false;
    bool ok = theWritable;
    std::string reason = theUnwritableReason;
    if (ok)
    {
        std::string content;
        for (const Line& line : theLines)
            content += Format(line) + "\n";
        // Lies next to the target so that the rename stays within one file system and swaps the
        // file in one step: a reader finds the old content or the new, not half of it.
        const std::string temporary = theFilePath + ".tmp";
        int error = 0;
        const int fd = RegularFileCreate(temporary.c_str(), 0600);
        if (fd < 0)
            error = errno;
        for (std::size_t done = 0; error == 0 && done < content.size();)
        {
            const ssize_t written = write(fd, content.data() + done, content.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            // A return of 0 sets no errno, so EIO is used to end the loop with an error.
            if (written <= 0)
                error = written < 0 ? errno : EIO;
            else
                done += static_cast<std::size_t>(written);
        }
        // The data has to reach the disk before the rename, or a crash could leave the real name
        // on an empty or partial file.
        if (error == 0 && fsync(fd) != 0)
            error = errno;
        if (fd >= 0 && close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0 && std::rename(temporary.c_str(), theFilePath.c_str()) != 0)
            error = errno;
        ok = error == 0;
        if (!ok)
        {
            unlink(temporary.c_str());
            reason = std::strerror(error);
        }
    }
    if (!ok && !theWriteFailureSaid)
        Warn("Could not write " + theFilePath + ": " + reason + ".");
    theWriteFailureSaid = !ok;
    theFileCurrent = ok;
    return ok;
}

// The pointer leads into theLines, so it is good only while theMutex is held and until a line is
// appended or the list is cleared.
const Value* Find(const char* key)
{
    if (!theLoaded || !IsValidKey(key))
        return nullptr;
    const auto it = theIndex.find(key);
    return it == theIndex.end() ? nullptr : &theLines[it->second].value;
}

// Changes memory first and the file second, so after a failed Save the new value can still be
// read. An invalid key, or a call before SettingsInit, changes nothing.
int Store(const char* key, Value value)
{
    if (!theLoaded || !IsValidKey(key))
        return -1;
    const auto it = theIndex.find(key);
    if (it != theIndex.end())
    {
        // The same value again is no change: the file is not written (and synced) anew, which
        // callers setting a value on every show of a window would otherwise do each time.
        if (theFileCurrent && theLines[it->second].value == value)
            return 0;
        theLines[it->second].value = std::move(value);
    }
    else
    {
        theIndex[key] = theLines.size();
        theLines.push_back(Line{key, std::move(value), ""});
    }
    return Save() ? 0 : -1;
}

char* CopyString(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

void FreeStrings()
{
    std::free(gblCompanyStr);
    std::free(gblProductStr);
    std::free(gblVersionStr);
    gblCompanyStr = gblProductStr = gblVersionStr = nullptr;
}

}  // namespace

void SettingsSetWarningHandler(SettingsWarningHandler handler)
{
    std::lock_guard<std::mutex> lock(theMutex);
    theWarningHandler = handler;
}

int SettingsInit(const char* company, const char* product, const char* version)
{
    std::lock_guard<std::mutex> lock(theMutex);
    FreeStrings();
    theLoaded = false;
    if (company == nullptr || product == nullptr || version == nullptr)
        return -1;
    gblCompanyStr = CopyString(company);
    gblProductStr = CopyString(product);
    gblVersionStr = CopyString(version);
    if (gblCompanyStr == nullptr || gblProductStr == nullptr || gblVersionStr == nullptr)
    {
        FreeStrings();
        return -1;
    }
    // Trouble with the file does not make this call fail: the settings then live in memory for the
    // run, and 0 is returned.
    Load();
    theLoaded = true;
    return 0;
}

void SettingsCleanup()
{
    std::lock_guard<std::mutex> lock(theMutex);
    FreeStrings();
    theLoaded = false;
    theLines.clear();
    theIndex.clear();
}

int SettingsGetU32(void*, const char* key, std::uint32_t* out)
{
    std::lock_guard<std::mutex> lock(theMutex);
    const Value* value = Find(key);
    const std::int32_t* number = value != nullptr ? std::get_if<std::int32_t>(value) : nullptr;
    if (number == nullptr || out == nullptr)
        return -1;
    *out = static_cast<std::uint32_t>(*number);
    return 0;
}

// Stored as a signed number: 4294967295 is written as -1, and SettingsGetU32 casts it back to
// 4294967295.
int SettingsSetU32(void*, const char* key, std::uint32_t value)
{
    std::lock_guard<std::mutex> lock(theMutex);
    return Store(key, static_cast<std::int32_t>(value));
}

int SettingsGetString(void*, const char* key, char* out)
{
    std::lock_guard<std::mutex> lock(theMutex);
    const Value* value = Find(key);
    const std::string* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    // The terminator needs a byte too, so 255 bytes is the longest text that fits in 256.
    if (text == nullptr || out == nullptr || text->size() >= SETTINGS_STRING_SIZE)
        return -1;
    std::memcpy(out, text->c_str(), text->size() + 1);
    return 0;
}

int SettingsSetString(void*, const char* key, const char* value)
{
    if (value == nullptr)
        return -1;
    // A newline would split the entry over two lines of the file, and ParseQuoted refuses control
    // characters on the next load.
    for (const char* c = value; *c != '\0'; ++c)
        if (IsControl(static_cast<unsigned char>(*c)))
            return -1;
    std::lock_guard<std::mutex> lock(theMutex);
    return Store(key, std::string(value));
}
