#include "Main/config.h"

#include "Main/logger.h"
#include "Settings/settings.h"

#include <cstdint>

namespace {

constexpr DestructionPhase CONFIG_PHASE = 8;

struct Default
{
    const char* key;
    bool isBool;
    int value;
};

// In the order they are written to an empty store.
const Default theDefaults[] = {
    {"ScreenWidth", false, 1024},
    {"ScreenHeight", false, 768},
    {"ScreenDepth", false, 32},
    {"FullScreen", true, 0},
    {"AudioMasterVolume", false, 255},
    {"AudioBgMusicVolume", false, 128},
    {"AudioBgMusicMuted", true, 0},
    {"AudioSoundFXVolume", false, 128},
    {"AudioSoundFXMuted", true, 0},
    {"AudioVoiceVolume", false, 128},
    {"AudioVoiceMuted", true, 0},
    {"MuteOnLostFocus", true, 1},
    {"TextBoxScrollSpeed", false, 1},
    {"TextBoxScrollAuto", true, 0},
};

void Log(int level, const char* message)
{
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

} // namespace

RenaiConfig::RenaiConfig()
{
    RegisterDestructor(CONFIG_PHASE);
    SettingsSetWarningHandler(LogSettingsWarning);
    if (SettingsInit("Tavoni Studios", "Brenmoor", "Quennary") != 0)
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_ERROR, "Failed initializing settings facility.");
    PopulateDefaults();
    Log(RENAI_LOG_INFO, "RenaiConfig initialized.");
}

RenaiConfig::~RenaiConfig()
{
    SettingsCleanup();
    SettingsSetWarningHandler(nullptr);
    Log(RENAI_LOG_INFO, "RenaiConfig deinitialized.");
}

void RenaiConfig::PopulateDefaults()
{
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
    const auto cached = myIntCache.find(key);
    if (cached != myIntCache.end())
        return cached->second;
    std::uint32_t stored = 0;
    if (!ReadNumber(key, &stored))
    {
        Log(RENAI_LOG_WARNING, "Could not find variable.");
        stored = 0;
    }
    const int value = static_cast<int>(static_cast<std::int32_t>(stored));
    myIntCache[key] = value;
    return value;
}

void RenaiConfig::SetInt(const std::string& key, int value)
{
    std::lock_guard<std::mutex> lock(myMutex);
    if (SettingsSetU32(nullptr, key.c_str(), static_cast<std::uint32_t>(value)) != 0)
        Log(RENAI_LOG_WARNING, "Could not set variable.");
    myIntCache[key] = value;
}

bool RenaiConfig::GetBool(const std::string& key)
{
    std::lock_guard<std::mutex> lock(myMutex);
    const auto cached = myBoolCache.find(key);
    if (cached != myBoolCache.end())
        return cached->second;
    std::uint32_t stored = 0;
    if (!ReadNumber(key, &stored))
    {
        Log(RENAI_LOG_WARNING, "Could not get variable.");
        stored = 0;
    }
    const bool value = stored != 0;
    myBoolCache[key] = value;
    return value;
}

void RenaiConfig::SetBool(const std::string& key, bool value)
{
    std::lock_guard<std::mutex> lock(myMutex);
    if (SettingsSetU32(nullptr, key.c_str(), value ? 1 : 0) != 0)
        Log(RENAI_LOG_WARNING, "Could not set variable.");
    myBoolCache[key] = value;
}

std::string RenaiConfig::GetString(const std::string& key)
{
    std::lock_guard<std::mutex> lock(myMutex);
    const auto cached = myStringCache.find(key);
    if (cached != myStringCache.end())
        return cached->second;
    char buffer[SETTINGS_STRING_SIZE] = {};
    std::string value;
    if (SettingsGetString(nullptr, key.c_str(), buffer) == 0)
        value = buffer;
    else
        Log(RENAI_LOG_WARNING, "Could not get variable.");
    myStringCache[key] = value;
    return value;
}

void RenaiConfig::SetString(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(myMutex);
    if (SettingsSetString(nullptr, key.c_str(), value.c_str()) != 0)
        Log(RENAI_LOG_WARNING, "Could not set variable.");
    myStringCache[key] = value;
}

bool RenaiConfig::DoesIntExist(const std::string& key) const
{
    std::uint32_t ignored = 0;
    return ReadNumber(key, &ignored);
}

bool RenaiConfig::DoesBoolExist(const std::string& key) const
{
    return DoesIntExist(key);
}

bool RenaiConfig::DoesStringExist(const std::string& key) const
{
    char buffer[SETTINGS_STRING_SIZE] = {};
    return SettingsGetString(nullptr, key.c_str(), buffer) == 0;
}
