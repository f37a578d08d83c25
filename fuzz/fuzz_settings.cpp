// The settings file: the input is settings.conf as text. It is loaded, read, changed and
// written back as the configuration does.
#include "Settings/settings.h"
#include "fuzzfiles.h"

#include <cstdlib>

// Runs arbitrary text through the settings store: the input is written as settings.conf, loaded,
// read by key as number and as string, changed and closed. The initializer first points
// XDG_CONFIG_HOME at the scratch folder and creates the subfolder the file goes into.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("XDG_CONFIG_HOME", FuzzFolder().c_str(), 1);
    std::filesystem::create_directories(FuzzFolder() + "/BrenmoorQuennary");
    SettingsSetWarningHandler([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFolder() + "/BrenmoorQuennary/settings.conf";
    if (!FuzzWriteFile(path, data, size))
        return 0;
    // Damaged text must not make loading fail; a nonzero result counts as a finding.
    if (SettingsInit("Tavoni Studios", "Brenmoor", "Quennary") != 0)
        std::abort();
    static const char* const keys[] = {"ScreenWidth", "FullScreen", "AudioMasterVolume",
                                       "TextBoxScrollSpeed", "ForceOpenglVersion"};
    for (const char* key : keys)
    {
        std::uint32_t number;
        char text[SETTINGS_STRING_SIZE];
        SettingsGetU32(nullptr, key, &number);
        SettingsGetString(nullptr, key, text);
    }
    SettingsSetU32(nullptr, "ScreenWidth", 1024);
    // The quotes and the backslash give the writer characters that clash with quoted text.
    SettingsSetString(nullptr, "PlayerName", "A \"quoted\" \\ name");
    SettingsCleanup();
    return 0;
}
