// The system menu and the file screen: saving in the game, loading from the menu.
#include "gametest.h"

TEST_F(GameTest, SystemMenuArrowsToSaveAndReturnShowTheFileScreen)
{
    const std::string script =
        NewGameAfterTheOpening() +
        "click System\n"
        "+30 expect-window system visible\n"
        // Off the menu, which opened under the pointer: the keys start from no item.
        "move 100 700\n"
        "+5 key Down\n"
        "expect-window system/menu/resumeButton active\n"
        "key Down\n"
        "key Down\n"
        "expect-window system/menu/saveButton active\n"
        "key Return\n"
        "wait log 1500 Showing screen: layouts/file.layout\n"
        "expect-screen File\n"
        "expect-no-log ERROR:\n"
        "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("system.txt", script)}), 0) << Stderr();
}

TEST_F(GameTest, FileScreenSavesFromTheGameAndLoadsFromTheMenu)
{
    const std::string save = NewGameAfterTheOpening() + FileScreen("saveButton") +
                             "expect-window file/fileselect enabled\n"
                             "expect-window file/filedetails disabled\n"
                             "key Down\n"
                             "key Tab\n"
                             "text My memo\n"
                             "key Return\n"
                             "wait log 100 Saved slot 2.\n"
                             "wait log 1500 Showing screen: layouts/mainWindow.layout\n"
                             "expect-no-log ERROR:\n"
                             "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("save.txt", save)}), 0) << Stderr();
    const std::string data = myFolder + "/data/BrenmoorQuennary";
    ASSERT_TRUE(std::filesystem::exists(data + "/2.sav"));

    // The file screen from the title by the keys alone, twice. Return takes the greeting, Right
    // lights Return and Return goes back to the title, whose keys start afresh: Down lights New
    // Game alone. The second visit's first Right lights Return as the first one's did.
    const std::string visit =
        "key Return\n"
        "wait log 1500 Showing screen: layouts/file.layout\n"
        "wait window 1500 textboxroot/textbox/idle\n"
        "+15 key Return\n"
        "wait idle 300\n"
        "key Right\n"
        "+15 expect-window file/filereturn hovered\n"
        "expect-window file/filedetails unhovered\n";
    const std::string keys = std::string(theMenuReady) +
                             "move 100 700\n"
                             "+12 key Down\nkey Down\nkey Down\n"
                             "+15 expect-window mainWindow/loadButton hovered\n" +
                             visit +
                             "key Right\n"
                             "+15 expect-window file/filedetails hovered\n"
                             "key Left\n"
                             "+15 key Return\n"
                             "wait log 1500 Showing screen: layouts/entry.layout\n"
                             "wait idle 300\n"
                             "key Down\n"
                             "+15 expect-window mainWindow/newButton hovered\n"
                             "expect-window mainWindow/loadButton unhovered\n"
                             "key Down\nkey Down\n"
                             "+15 expect-window mainWindow/loadButton hovered\n" +
                             visit + "expect-no-log ERROR:\nquit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("keys.txt", keys)}), 0) << Stderr();

    // Slot 5: an older copy whose header checks and whose game data does not.
    std::filesystem::copy_file(data + "/2.sav", data + "/5.sav");
    {
        std::fstream file(data + "/5.sav", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(5000);
        file.put('\x5a');
        file.put('\xa5');
    }
    std::filesystem::last_write_time(
        data + "/5.sav",
        std::filesystem::last_write_time(data + "/2.sav") - std::chrono::seconds(100));
    const std::string load =
        "wait log 1500 Showing screen: layouts/entry.layout\n"
        "wait idle 200\n"
        "focus\n"
        // On a busy machine a click soon after the focus can still count as its activation click.
        "+15 move mainWindow/loadButton\n"
        "+15 click mainWindow/loadButton\n"
        "wait log 1500 Showing screen: layouts/file.layout\n"
        "wait window 100 file\n"
        "+60 click 512 400\n"
        "+30 click 512 400\n"
        "wait idle 300\n"
        "expect-window file/fileselect enabled\n"
        "expect-window file/filedetails enabled\n"
        "expect-window file/memo hidden\n"
        "click file/filedetails\n"
        "wait idle 100\n"
        "expect-window overview visible\n"
        "expect-window file hidden\n"
        "click overview/overviewclose\n"
        "wait idle 100\n"
        "expect-window file visible\n"
        // From slot 2 down to slot 5, then Select.
        "key Down\n"
        "key Down\n"
        "key Down\n"
        "key Return\n"
        "wait log 100 Could not load slot 5: " +
        data + "/5.sav: missing, or its checksums do not match.\n" +
        "+120 expect-window textboxroot visible\n"
        "expect-screen File\n"
        "click 512 400\n"
        "+30 click 512 400\n"
        "wait idle 100\n"
        "expect-window textboxroot hidden\n"
        "click file/filereturn\n"
        "wait log 1500 Showing screen: layouts/entry.layout\n"
        "wait idle 200\n"
        "click mainWindow/continueButton\n"
        "wait log 1500 Showing screen: layouts/mainWindow.layout\n"
        "expect-no-log ERROR:\n"
        "expect-no-log Could not load the save\n"
        "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("load.txt", load)}), 0) << Stderr();

    // The broken copy is now the only save: Continue by the keys says why and stays on the menu.
    // (With a save that loads beside it, Continue takes that one: the saves tests cover it.)
    for (const auto& entry : std::filesystem::directory_iterator(data))
    {
        if (entry.path().extension() == ".sav" && entry.path().filename() != "5.sav")
            std::filesystem::remove(entry.path());
    }
    const auto stamp = [&] {
        std::error_code none;
        return std::filesystem::last_write_time(data + "/0.sav", none);
    };
    const auto autosave = stamp();
    const std::string broken = std::string(theMenuReady) +
                               "expect-window mainWindow/continueButton enabled\n"
                               "move 100 700\n"
                               "+12 key Down\n"
                               "+12 key Down\n"
                               "expect-window mainWindow/continueButton active\n"
                               "key Return\n"
                               "wait log 100 Could not load the save in slot 5:\n"
                               "+100 expect-screen MainMenu\n"
                               "expect-no-log Showing screen: layouts/mainWindow.layout\n"
                               // The menu still answers: Continue again, the same warning.
                               "key Return\n"
                               "+30 expect-screen MainMenu\n"
                               "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("broken.txt", broken)}), 0) << Stderr();
    const std::vector<std::string> lines = Log();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.rfind("WARNING: Could not load the save in slot 5: ",
                                                  0) == 0;
                            }),
              2);
    EXPECT_EQ(stamp(), autosave) << "no autosave written";
}

// With no sound card the opening still plays, silently, and the menu follows.
