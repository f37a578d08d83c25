/*
 * Typed settings are kept in the settings facility, with one in-memory cache per type in front of
 * it. A getter takes the mutex, looks in its cache and asks the store only on a miss; a setter
 * takes the same mutex, writes to the store and then to the cache. Integers and booleans share one
 * stored form, an unsigned 32-bit number, while strings have their own calls. The constructor
 * opens the facility before it fills in absent defaults, and the destructor closes it.
 */
#include "Main/config.h"

#include "Main/logger.h"
#include "Settings/settings.h"

#include <cstdint>

namespace {

// Teardown runs from the highest phase down, so singletons registered above 8 go while the
// configuration still exists.
constexpr DestructionPhase CONFIG_PHASE = 8;

struct Default
{
    const char* key;
    bool isBool;
    int value;
};

// In the order they are written to an empty store.
const Default theDefaults[] = {
    {"ScreenWidth", false, 1024},      {"ScreenHeight", false, 768},
    {"ScreenDepth", false, 32},        {"FullScreen", true, 0},
    {"AudioMasterVolume", false, 255}, {"AudioBgMusicVolume", false, 128},
    {"AudioBgMusicMuted", true, 0},    {"AudioSoundFXVolume", false, 128},
    {"AudioSoundFXMuted", true, 0},    {"AudioVoiceVolume", false, 128},
    {"AudioVoiceMuted", true, 0},      {"MuteOnLostFocus", true, 1},
    {"TextBoxScrollSpeed", false, 1},  {"TextBoxScrollAuto", true, 0},
};

void Log(int level, const char* message)
{
    // Without a logger the message is dropped. It is passed as an argument to "%s", so a percent
    // sign in it is not taken as a format.
    if (RenaiLogger* logger = RenaiLogger::GetSingleton())
        logger->Write(level, "%s", message);
}

void LogSettingsWarning(const char* message)
{
    Log(RENAI_LOG_WARNING, message);
}

bool ReadNumber(const std::string& key, std::uint32_t* out)
{
    return SettingsGetU32(nullptr, key.c_str(), out) == 0;
}

// The cached value, else the stored one; an absent key reads as the type's empty value.
template <class Value, class Reader>
Value CachedRead(std::map<std::string, Value>& cache, const std::string& key, const char* warning,
                 Reader read)
{
    const auto cached = cache.find(key);
    if (cached != cache.end())
        return cached->second;
    Value value{};
    if (!read(value))
    {
        Log(RENAI_LOG_WARNING, warning);
        // The readers assign value even when they fail, so it is reset here.
        value = Value{};
    }
    // A failed read is cached too: the first GetInt of an absent key warns and stores 0, the
    // second returns that 0 silently.
    cache[key] = value;
    return value;
}

// The cache takes the value even when the store refused it. A refusal is said once until a store
// succeeds again: an unwritable settings file refuses every store for the same cause.
template <class Value>
void CachedWrite(std::map<std::string, Value>& cache, const std::string& key, const Value& value,
                 int storeResult, bool& refusalSaid)
{
    // The flag is shared by the three setters. Store results of 1, 1, 0, 1 in a row log on the
    // first and the fourth.
    if (storeResult != 0 && !refusalSaid)
        Log(RENAI_LOG_WARNING, "Could not set variable.");
    refusalSaid = storeResult != 0;
    cache[key] = value;
}

}  // namespace

RenaiConfig::RenaiConfig()
{
    RegisterDestructor(CONFIG_PHASE);
    // Set before the facility starts, so that a warning raised during its start reaches the log.
    SettingsSetWarningHandler(LogSettingsWarning);
    if (SettingsInit("Tavoni Studios", "Brenmoor", "Quennary") != 0)
        RenaiLogger::GetSingleton()->Fatal("Failed initializing settings facility.");
    PopulateDefaults();
    Log(RENAI_LOG_INFO, "RenaiConfig initialized.");
}

RenaiConfig::~RenaiConfig()
{
    // Closed while the handler is still set, for the same reason.
    SettingsCleanup();
    SettingsSetWarningHandler(nullptr);
    Log(RENAI_LOG_INFO, "RenaiConfig deinitialized.");
}

void RenaiConfig::PopulateDefaults()
{
    // The mutex must not be held here: the setters lock it, and a std::mutex cannot be locked
    // twice by one thread. A key already stored keeps its value.
    for (const Default& entry : theDefaults)
    {
        if (entry.isBool && !DoesBoolExist(entry.key))
            SetBool(entry.key, entry.value != 0);
        else if (!entry.isBool && !DoesIntExist(entry.key))
            SetInt(entry.key, entry.value);
    }
}

int RenaiConfig::GetInt(const std::string& key)
{
    std::lock_guard<std::mutex> lock(myMutex);
    return CachedRead(myIntCache, key, "Could not find variable.", [&key](int& value) {
        std::uint32_t stored = 0;
        const bool found = ReadNumber(key, &stored);
        // Undoes the cast in SetInt: -1 is stored as 4294967295 and comes back as -1.
        value = static_cast<std::int32_t>(stored);
        return found;
    });
}

void RenaiConfig::SetInt(const std::string& key, int value)
{
    std::lock_guard<std::mutex> lock(myMutex);
    // The store call is an argument, so it runs before CachedWrite and under the lock.
    CachedWrite(myIntCache, key, value,
                SettingsSetU32(nullptr, key.c_str(), static_cast<std::uint32_t>(value)),
                myRefusalSaid);
}

bool RenaiConfig::GetBool(const std::string& key)
{
    std::lock_guard<std::mutex> lock(myMutex);
    return CachedRead(myBoolCache, key, "Could not get variable.", [&key](bool& value) {
        std::uint32_t stored = 0;
        const bool found = ReadNumber(key, &stored);
        // Any nonzero number reads as true. The boolean cache is separate from the integer one, so
        // a key used as both types can give a stale value through the other getter.
        value = stored != 0;
        return found;
    });
}

void RenaiConfig::SetBool(const std::string& key, bool value)
{
    std::lock_guard<std::mutex> lock(myMutex);
    CachedWrite(myBoolCache, key, value, SettingsSetU32(nullptr, key.c_str(), value ? 1 : 0),
                myRefusalSaid);
}

std::string RenaiConfig::GetString(const std::string& key)
{
    std::lock_guard<std::mutex> lock(myMutex);
    return CachedRead(myStringCache, key, "Could not get variable.", [&key](std::string& value) {
        // Zeroed, so a read that writes nothing yields an empty string.
        char buffer[SETTINGS_STRING_SIZE] = {};
        const bool found = SettingsGetString(nullptr, key.c_str(), buffer) == 0;
        value = buffer;
        return found;
    });
}

void RenaiConfig::SetString(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(myMutex);
    CachedWrite(myStringCache, key, value, SettingsSetString(nullptr, key.c_str(), value.c_str()),
                myRefusalSaid);
}

bool RenaiConfig::DoesIntExist(const std::string& key) const
{
    // No lock, as no cache is touched. After a refused store this can be false while GetInt still
    // returns the cached value.
    std::uint32_t ignored = 0;
    return ReadNumber(key, &ignored);
}

bool RenaiConfig::DoesBoolExist(const std::string& key) const
{
    // Booleans have no stored type of their own, so a key holding an integer counts as existing
    // here as well.
    return DoesIntExist(key);
}

bool RenaiConfig::DoesStringExist(const std::string& key) const
{
    char buffer[SETTINGS_STRING_SIZE] = {};
    return SettingsGetString(nullptr, key.c_str(), buffer) == 0;
}
