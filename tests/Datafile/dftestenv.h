// Test helpers: run inside a folder, and a fixture that starts the data-file layer over the
// packed test datafiles (1024x768 art, "high" folder).
#pragma once

#include "Datafile/datafile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class ScopedCwd
{
public:
    explicit ScopedCwd(const std::filesystem::path& dir)
        : myPrevious(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~ScopedCwd() { std::filesystem::current_path(myPrevious); }

private:
    std::filesystem::path myPrevious;
};

// Allegro reads its settings from the folder named by ALLEGRO: these name no sound driver.
inline void UseNoSoundDriver()
{
    const std::string folder = std::string(DF_FIXTURE_DIR) + "-nosound";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/allegro.cfg") << "[sound]\ndigi_card = 0\n";
    ::setenv("ALLEGRO", folder.c_str(), 1);
}

class DfLoadedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DfSetPassword(DF_TEST_PASSWORD);
        ASSERT_EQ(DfInit(nullptr, 1), 0);
        ASSERT_EQ(DfLoadMain(nullptr, nullptr), 0);
    }
    void TearDown() override
    {
        DfUnloadMain();
        DfCleanup();
    }

    static std::string Bytes(const char* name)
    {
        std::size_t size = 0;
        const auto* data = reinterpret_cast<const char*>(DfFindRawData(name, &size));
        return std::string(data, size);
    }

    ScopedCwd myCwd{DF_FIXTURE_DIR};
};
