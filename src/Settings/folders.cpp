/*
 * Works out where the program keeps its data and its settings, and creates that folder on demand.
 * Both public folder functions go through ProductFolder, which takes a base from the environment
 * or the home folder, adds SETTINGS_PRODUCT_FOLDER and has MakeFolders build the path. An empty
 * string means failure, and errno carries the cause from MakeFolders into the message.
 */
#include "Settings/folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// False as well for an unset variable (null) and for an empty one.
bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// $HOME when it is absolute, else the home folder of the user's account entry.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    // A return of 0 with a null result means there is no such user. pw_dir points into buffer, so
    // it is copied into the returned string before buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
        result != nullptr && IsAbsolute(result->pw_dir))
        return result->pw_dir;
    return "";
}

// mkdir -p with mode 0700 for every folder it creates. False with errno set when path is not a
// folder at the end: ENOTDIR where something else stands at its name.
bool MakeFolders(const std::string& path)
{
    // Starts at 1 to skip the root slash: "/a/b" makes "/a" at 2 and "/a/b" at 4.
    for (std::size_t pos = 1; pos <= path.size(); ++pos)
    {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string prefix = path.substr(0, pos);
        // EEXIST may also mean a plain file, which is why stat decides at the end.
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info
    {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
        return true;
    errno = ENOTDIR;
    return false;
}

std::string ProductFolder(const char* variable, const char* fallback, std::string* failure)
{
    const std::string home = HomeFolder();
    const std::string base = SettingsResolveBaseFolder(
        std::getenv(variable), home.empty() ? nullptr : home.c_str(), fallback);
    if (base.empty())
    {
        if (failure)
            *failure = std::string("no absolute ") + variable + " and no home folder";
        return "";
    }
    std::string folder = base;
    // "/data//" becomes "/data", while "/" alone is kept as the root.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder != "/")
        folder += '/';
    folder += SETTINGS_PRODUCT_FOLDER;
    if (MakeFolders(folder))
        return folder;
    if (failure)
        *failure = folder + " cannot be made (" + std::strerror(errno) + ")";
    return "";
}

}  // namespace

std::string SettingsResolveBaseFolder(const char* xdgValue, const char* home, const char* fallback)
{
    if (IsAbsolute(xdgValue))
        return xdgValue;
    if (!IsAbsolute(home))
        return "";
    return std::string(home) + "/" + fallback;
}

std::string SettingsAppDataFolder(std::string* failure)
{
    return ProductFolder("XDG_DATA_HOME", ".local/share", failure);
}

std::string SettingsConfigFolder(std::string* failure)
{
    return ProductFolder("XDG_CONFIG_HOME", ".config", failure);
}
