// Test helpers: run inside a folder, and a fixture that starts the data-file layer over the
// packed test datafiles (1024x768 art, "high" folder).
#pragma once

#include "Datafile/datafile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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
