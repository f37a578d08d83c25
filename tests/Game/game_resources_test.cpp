// The game on a damaged copy of the sample content: one file cut to half its size or missing.
// Where the game cannot go on it ends with status 1 and an error line naming the file, before the
// file reaches a reader that would crash on it; a file it can do without is named in a warning.
#include "gametest.h"

namespace {

enum class Damage
{
    Cut,
    Missing,
};

// Lines appear at once and voices stay quiet, so the first week reaches the angel quickly.
const char* const theQuickSettings = "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";

// Through the menu's New to the angel's name panel: the angel's doll shows first.
std::string ToTheNamePanel()
{
    const std::string nextLine = "+10 wait window 900 textboxroot/textbox/idle\nclick 512 690\n";
    return std::string(theMenuReady) + theNewGame + "+5 click Rest\n" +
           "wait log 600 Starting Event: 0xe033e2ef\n" + nextLine + nextLine +
           PanelShown("chargenname") + "quit\n";
}

class DamagedResourcesTest : public GameTest
{
protected:
    // A copy of the sample content with the one file damaged; returns its folder.
    std::string DamagedCopy(const std::string& file, Damage damage)
    {
        const std::filesystem::path resources = myFolder + "/resources";
        std::filesystem::remove_all(resources);
        std::filesystem::copy(BQ_CONTENT, resources, std::filesystem::copy_options::recursive);
        const std::filesystem::path target = resources / file;
        EXPECT_TRUE(std::filesystem::is_regular_file(target)) << target;
        if (damage == Damage::Missing)
            std::filesystem::remove(target);
        else
            std::filesystem::resize_file(target, std::filesystem::file_size(target) / 2);
        return resources.string();
    }

    // A fresh profile, so that each case starts as a new player does.
    void FreshProfile()
    {
        std::filesystem::remove_all(myFolder + "/data");
        std::filesystem::remove_all(myFolder + "/config");
        std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
        std::ofstream(SettingsPath()) << theQuickSettings;
    }
};

TEST_F(DamagedResourcesTest, EachEndsWithAnErrorNamingTheFileOrGoesOnWithoutAMovie)
{
    const std::string start = std::string(theMenuReady) + "quit\n";
    const std::string namePanel = ToTheNamePanel();
    const struct
    {
        const char* file;
        Damage damage;
        const std::string& script;
        int status;
        const char* named;  // in the error line, or with status 0 in a warning
    } cases[] = {
        {"datafiles/media/tavoni.dat", Damage::Cut, start, 1, "datafiles/media/tavoni.dat"},
        {"datafiles/media/tavoni.dat", Damage::Missing, start, 1, "datafiles/media/tavoni.dat"},
        {"datafiles/checksums.txt", Damage::Missing, start, 1, "datafiles/checksums.txt"},
        {"datafiles/media/datanv.ven", Damage::Cut, start, 1, "datafiles/media/datanv.ven"},
        {"datafiles/media/datag.ven", Damage::Missing, start, 1, "datafiles/media/datag.ven"},
        {"datafiles/media/datav.ven", Damage::Cut, start, 1, "datafiles/media/datav.ven"},
        {"datafiles/media/datav.ven", Damage::Missing, start, 1, "datafiles/media/datav.ven"},
        // The cache file of the movies: the game goes on without the opening movie.
        {"datafiles/media/lod2.dat", Damage::Cut, start, 0, "datafiles/media/lod2.dat"},
        {"datafiles/media/lod0.dat", Damage::Missing, namePanel, 1, "datafiles/media/lod0.dat"},
        {"datafiles/media/high/0100.dat", Damage::Cut, namePanel, 1,
         "datafiles/media/high/0100.dat"},
        {"datafiles/tavoni/layouts/chargenname.layout", Damage::Missing, namePanel, 1,
         "datafiles/tavoni/layouts/chargenname.layout"},
        {"datafiles/tavoni/layouts/chargenname.layout", Damage::Cut, namePanel, 1,
         "datafiles/tavoni/layouts/chargenname.layout"},
    };
    for (const auto& c : cases)
    {
        const std::string what =
            std::string(c.file) + (c.damage == Damage::Cut ? " cut" : " missing");
        SCOPED_TRACE(what);
        FreshProfile();
        const std::string resources = DamagedCopy(c.file, c.damage);
        const std::string script = Script("script.txt", c.script);
        const int status = Wait(Start({"--test-input", script}, resources), 180);
        EXPECT_EQ(status, c.status) << Stderr() << ReadText(LogPath());
        if (status != c.status)
            continue;
        EXPECT_EQ(Stderr().find("Sanitizer"), std::string::npos) << Stderr();
        EXPECT_EQ(Stderr().find("failed assertion"), std::string::npos) << Stderr();
        const std::vector<std::string> lines = Log();
        const auto errors = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("ERROR: ", 0) == 0;
        });
        if (c.status == 0)
        {
            EXPECT_EQ(errors, 0);
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) {
                                        return line.rfind("WARNING: ", 0) == 0 &&
                                               line.find(c.named) != std::string::npos;
                                    }),
                      1);
            EXPECT_EQ(Count("WARNING: Could not load movie resource."), 1);
            continue;
        }
        // The error is the last line: nothing ran on after it.
        EXPECT_EQ(errors, 1);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("ERROR: ", 0), 0u) << lines.back();
        EXPECT_NE(lines.back().find(c.named), std::string::npos) << lines.back();
        EXPECT_NE(Stderr().find(c.named), std::string::npos) << Stderr();
    }
}

}  // namespace
