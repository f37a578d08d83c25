#include <gtest/gtest.h>

#include "privatefolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// The folder this process made, removed at exit after the singletons that may still write into it
// (the handler is registered before any of them is made).
RenaiPrivateFolder thePrivateFolder;

void RemovePrivateFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(thePrivateFolder.root, ignored);
}

}  // namespace

int main(int argc, char** argv)
{
    // ctest runs test programs side by side in one HOME: each gets its own data and settings
    // folders, so no program truncates or reads another's log, saves or settings.
    thePrivateFolder = RenaiEnterPrivateFolder(kRenaiTestFolderVariable, "bq-test");
    if (thePrivateFolder.owner)
        std::atexit(RemovePrivateFolder);
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; "threadsafe" re-executes the binary so the child starts clean.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
