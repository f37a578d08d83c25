#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// ctest runs test programs side by side in one HOME: each gets its own data and settings folders,
// so no program truncates or reads another's log, saves or settings. A re-executed death-test
// child inherits its parent's folder through BQ_TEST_PRIVATE_HOME; only the parent removes it.
class PrivateFolders
{
public:
    PrivateFolders()
    {
        const char* inherited = std::getenv("BQ_TEST_PRIVATE_HOME");
        if (inherited != nullptr && std::filesystem::is_directory(inherited))
        {
            myRoot = inherited;
        }
        else
        {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "bq-test.XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr)
                return;
            myRoot = pattern;
            myOwner = true;
            setenv("BQ_TEST_PRIVATE_HOME", myRoot.c_str(), 1);
        }
        setenv("XDG_DATA_HOME", (myRoot + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (myRoot + "/config").c_str(), 1);
    }

    ~PrivateFolders()
    {
        if (!myOwner)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(myRoot, ignored);
    }

private:
    std::string myRoot;
    bool myOwner = false;
};

}  // namespace

int main(int argc, char** argv)
{
    const PrivateFolders folders;
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; "threadsafe" re-executes the binary so the child starts clean.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
