// A benchmark's scratch folder, removed with everything in it when the process ends.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

struct ScratchFolder
{
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};
