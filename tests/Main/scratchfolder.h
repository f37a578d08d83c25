// A private scratch folder per test, with XDG_DATA_HOME and XDG_CONFIG_HOME pointing into it, so
// the log, saves and settings of a test never meet those of another test or the real HOME.
// Singletons live once per process, so tests of their life cycle run their scenario in a child
// (EXPECT_EXIT); the child is a re-executed copy of the test that inherits the parent's folder
// through BQ_TEST_SCRATCH, and the parent reads what the child wrote.
#pragma once

#include "../privatefolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

class ScratchFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        {
            const char* value = std::getenv(name);
            myPrevious.emplace_back(name, value != nullptr ? value : "");
        }
        const RenaiPrivateFolder folder = RenaiEnterPrivateFolder("BQ_TEST_SCRATCH", "bq-scratch");
        ASSERT_FALSE(folder.root.empty());
        myRoot = folder.root;
        myOwner = folder.owner;
    }

    void TearDown() override
    {
        // What the test's singletons write after it goes to the process's folders, not into a
        // removed scratch folder made anew.
        for (const auto& [name, value] : myPrevious)
            setenv(name.c_str(), value.c_str(), 1);
        if (!myOwner)
            return;
        unsetenv("BQ_TEST_SCRATCH");
        std::error_code ignored;
        std::filesystem::remove_all(myRoot, ignored);
    }

    std::string AppDataFolder() const { return myRoot + "/data/BrenmoorQuennary"; }
    std::string ConfigFolder() const { return myRoot + "/config/BrenmoorQuennary"; }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::vector<std::string> ReadLines(const std::string& path)
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::vector<std::string> LogLines() const { return ReadLines(AppDataFolder() + "/log.txt"); }

    std::string myRoot;
    bool myOwner = false;
    std::vector<std::pair<std::string, std::string>> myPrevious;  // XDG variables before SetUp
};
