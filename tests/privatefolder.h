// A folder of the test process's own, with XDG_DATA_HOME and XDG_CONFIG_HOME pointing into it. A
// re-executed death-test child finds its parent's folder through the variable named inherit and
// uses it too; only the process that made the folder owns it and removes it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

struct RenaiPrivateFolder
{
    std::string root;  // empty when no folder could be made
    bool owner = false;
};

// prefix names the new folder under the temporary directory.
inline RenaiPrivateFolder RenaiEnterPrivateFolder(const char* inherit, const char* prefix)
{
    RenaiPrivateFolder folder;
    const char* inherited = std::getenv(inherit);
    if (inherited != nullptr && std::filesystem::is_directory(inherited))
    {
        folder.root = inherited;
    }
    else
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            return folder;
        folder.root = pattern;
        folder.owner = true;
        setenv(inherit, folder.root.c_str(), 1);
    }
    setenv("XDG_DATA_HOME", (folder.root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder.root + "/config").c_str(), 1);
    return folder;
}

// The variable that names a test program's own folder, made by its main.
inline constexpr const char* kRenaiTestFolderVariable = "BQ_TEST_PRIVATE_HOME";

// Where a test makes a scratch folder: inside its program's own folder, which the program removes
// at its end with whatever a death test's child (which dies without cleaning up) left there; the
// temporary directory outside a test program.
inline std::filesystem::path RenaiTestScratchRoot()
{
    const char* root = std::getenv(kRenaiTestFolderVariable);
    if (root != nullptr && std::filesystem::is_directory(root))
        return root;
    return std::filesystem::temp_directory_path();
}
