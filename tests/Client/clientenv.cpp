/*
 * Gives the test process a scratch folder and, on request, a window with an OpenGL context. The
 * environment's SetUp calls ClientTestFolder before the first test, and the folder's static
 * initialiser points the XDG variables into it; ClientTestContext calls it too, before it asks for
 * the configuration. BQ_CLIENT_TEST_PARENT passes the folder on to death test children and marks
 * the process that owns it.
 */
#include "clientenv.h"

#include "Main/config.h"
#include "Main/destructionmanager.h"
#include "Platform/platform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {
class ClientTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ClientTestFolder(); }
    void TearDown() override
    {
        // In the owning process the variable and the folder are equal. A child's folder is the
        // variable's value plus /child, so the child returns without deleting, and its log stays
        // there for the parent to read.
        if (std::getenv("BQ_CLIENT_TEST_PARENT") != ClientTestFolder())
            return;
        // The singletons go first, as at the game's end: the logger's last line goes into the
        // folder.
        DestructionManager::GetSingleton()->destroy_objects();
        std::error_code ignored;
        std::filesystem::remove_all(ClientTestFolder(), ignored);
    }
};

// Runs during static initialisation, so the environment is registered before the tests start;
// GoogleTest owns and deletes the object.
const auto* const theEnvironment = ::testing::AddGlobalTestEnvironment(new ClientTestEnvironment);
}  // namespace

const std::string& ClientTestFolder()
{
    static const std::string folder = [] {
        // A death test's child is this program run again: it works in a folder inside its parent's.
        std::string pattern;
        if (const char* parent = std::getenv("BQ_CLIENT_TEST_PARENT"))
        {
            pattern = std::string(parent) + "/child";
            std::filesystem::create_directories(pattern);
        }
        else
        {
            pattern = (std::filesystem::temp_directory_path() / "bq-client.XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr)
                std::abort();
            setenv("BQ_CLIENT_TEST_PARENT", pattern.c_str(), 1);
        }
        setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
        return pattern;
    }();
    return folder;
}

bool ClientTestContext()
{
    // A failed set-up is remembered and not tried again, while PlatMakeCurrent runs at each call
    // once the set-up has succeeded.
    static const bool created = [] {
        ClientTestFolder();
        RenaiConfig* config = RenaiConfig::GetSingleton();
        return PlatInit() &&
               PlatCreateWindows("client test", config->GetInt("ScreenWidth"),
                                 config->GetInt("ScreenHeight"), nullptr) &&
               PlatCreateContext(config->GetInt("ScreenWidth"), config->GetInt("ScreenHeight"),
                                 false)
                   .created;
    }();
    return created && PlatMakeCurrent();
}

void ClientTestDrawInPixels()
{
    glViewport(0, 0, 1024, 768);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1024, 768, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
}

// A log that does not exist yet gives an empty list.
std::vector<std::string> ClientTestLog(bool child)
{
    std::vector<std::string> lines;
    std::ifstream in(ClientTestFolder() + (child ? "/child" : "") +
                     "/data/BrenmoorQuennary/log.txt");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int ClientTestLogCount(const std::string& line)
{
    const std::vector<std::string> lines = ClientTestLog();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}
