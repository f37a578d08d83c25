/*
 * Checks how the base folder is chosen from an XDG variable and $HOME, first as a table of inputs
 * and results, then with real folders made under a scratch root. The second test changes the
 * process environment step by step, so its blocks depend on their order.
 */
#include "Settings/folders.h"
#include "../Main/scratchfolder.h"

#include <filesystem>

namespace {

TEST(FoldersTest, BaseFolderFollowsTheXdgRules)
{
    struct Case
    {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // An XDG value counts only when it is absolute. Unset, empty and relative ones fall back to
    // home plus the suffix: "relative/data" with "/home/p" gives "/home/p/.local/share". Without
    // an absolute home either, the result is empty.
    const Case cases[] = {
        {"/srv/data", "/home/p", "/srv/data"},
        {nullptr, "/home/p", "/home/p/.local/share"},
        {"", "/home/p", "/home/p/.local/share"},
        {"relative/data", "/home/p", "/home/p/.local/share"},
        {"relative/data", nullptr, ""},
        {nullptr, "relative-home", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsResolveBaseFolder(c.xdg, c.home, ".local/share"), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

using FoldersScratchTest = ScratchFolderTest;

TEST_F(FoldersScratchTest, FoldersAreCreatedPrivateUnderTheRightBase)
{
    namespace fs = std::filesystem;
    // The mask leaves only the rwx bits, so a set-gid bit taken over from the parent does not
    // matter.
    const auto mode = [](const std::string& path) {
        return fs::status(path).permissions() & fs::perms::all;
    };

    EXPECT_EQ(SettingsAppDataFolder(), AppDataFolder());
    EXPECT_EQ(SettingsConfigFolder(), ConfigFolder());
    EXPECT_EQ(mode(myRoot + "/data"), fs::perms::owner_all) << "missing parents are private too";
    EXPECT_EQ(mode(AppDataFolder()), fs::perms::owner_all);
    EXPECT_EQ(mode(ConfigFolder()), fs::perms::owner_all);

    // A relative XDG variable is ignored in favour of $HOME.
    const char* home = std::getenv("HOME");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string savedHome = home != nullptr ? home : "";
    setenv("HOME", (myRoot + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", "relative", 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsAppDataFolder(), myRoot + "/home/.local/share/BrenmoorQuennary");
    EXPECT_EQ(SettingsConfigFolder(), myRoot + "/home/.config/BrenmoorQuennary");
    EXPECT_TRUE(fs::is_directory(myRoot + "/home/.local/share/BrenmoorQuennary"));
    EXPECT_FALSE(fs::exists("relative"));

    // A plain file in the way: no folder, and no pretence that there is one.
    setenv("XDG_DATA_HOME", (myRoot + "/blocked").c_str(), 1);
    std::ofstream(myRoot + "/blocked") << "x";
    EXPECT_EQ(SettingsAppDataFolder(), "");
    setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
