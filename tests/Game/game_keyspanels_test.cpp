// The settings panel, the gallery and the character sheet played by the keys alone: each opened,
// used and left, and the keys go on from where they were.
#include "gametest.h"

namespace {

// On the title screen of a fresh profile the arrows walk New, Settings, Gallery and Exit.
const char* const theSettingsFromTheTitle =
    "key Down\n"
    "key Down\n"
    "expect-window mainWindow/settingsButton active\n"
    "key Return\n"
    "wait window 100 settings\n"
    "+30 ";

// On the game screen the first Up lights the right side's first button (the angel) and goes
// round from there.
std::string RightButton(int ups, const std::string& button)
{
    std::string script = "+10 ";
    for (int i = 0; i < ups; ++i)
        script += "key Up\n+15 ";
    return script + "expect-window rightPanel/" + button + " hovered\n";
}

}  // namespace

// The settings panel by the keys on the title screen, then in the game from the system menu: the
// text speed is changed and saved, a screen size picked and cancelled by Escape; when it closes
// the button or item that opened it is lit again, and in the game Escape opens no quit box.
TEST_F(GameTest, TheSettingsPanelIsChangedAndClosedByTheKeysOnTheTitleAndInTheGame)
{
    const std::string script =
        Script("settings.txt",
               std::string(theMenuReady) + theSettingsFromTheTitle +
                   // Down to the text speed, Right to Fast; Up and round to Save, Return.
                   "key Down\nkey Down\nkey Down\nkey Right\n"
                   "expect-window settings/keyhighlight visible\n"
                   "key Up\nkey Up\nkey Up\n"
                   "expect-window settings/settingsave hovered\n"
                   "key Return\n"
                   "+40 expect-window settings hidden\n"
                   "expect-window mainWindow/settingsButton hovered\n"
                   "key Down\n"
                   "+15 expect-window mainWindow/omakeButton hovered\n"
                   "expect-window mainWindow/settingsButton unhovered\n"
                   "key Up\n"
                   "+15 key Return\n"
                   "wait window 100 settings\n"
                   // A screen size picked, then Escape: nothing is kept, nothing restarts.
                   "+30 key Down\nkey Left\n"
                   "key Escape\n"
                   "+40 expect-window settings hidden\n"
                   "expect-window mainWindow/settingsButton hovered\n"
                   // In the game: System, Settings, the music's box unticked, Escape.
                   "key Up\n"
                   "+15 expect-window mainWindow/newButton hovered\n"
                   "key Return\n"
                   "wait log 1500 Showing screen: layouts/mainWindow.layout\n"
                   "wait idle 300\n" +
                   RightButton(2, "System") +
                   "key Return\n"
                   "wait window 100 system\n"
                   "+40 key Down\nkey Down\n"
                   "+15 expect-window system/menu/settingsButton hovered\n"
                   "key Return\n"
                   "wait window 100 settings\n"
                   "+30 key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Return\n"
                   "key Escape\n"
                   "+40 expect-window settings hidden\n"
                   "expect-window message hidden\n"
                   "expect-window system/menu/settingsButton hovered\n"
                   // Down goes on from Settings to Save; Up, Up is Resume, which closes the menu.
                   "key Down\n"
                   "+15 expect-window system/menu/saveButton hovered\n"
                   "key Up\nkey Up\n"
                   "+15 expect-window system/menu/resumeButton hovered\n"
                   "key Return\n"
                   "+40 expect-window system hidden\n"
                   "expect-no-log ERROR\n"
                   "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    const std::string settings = ReadText(SettingsPath());
    EXPECT_NE(settings.find("TextBoxScrollSpeed = 2"), std::string::npos) << settings;
    EXPECT_NE(settings.find("ScreenWidth = 1024"), std::string::npos) << settings;
    EXPECT_NE(settings.find("AudioBgMusicMuted = 0"), std::string::npos) << settings;
}

// The gallery by the keys: every category opened, its list reached and closed again; the
// opening theme played and its category closed (the music stops); the opening movie played, the
// side panel brought back by Space and Video closed; Exit back to the title.
TEST_F(GameTest, TheGalleryIsBrowsedAndLeftByTheKeys)
{
    const std::string list = myFolder + "/list.png";
    std::string browse;
    // Art, then Culture: locked entries only ("???"), which Return leaves as they are.
    for (const char* category : {"art", "culture"})
        browse += std::string("expect-window ") + category +
                  " visible\n"
                  "key Return\n"
                  "wait idle 300\n"
                  "expect-window textlist visible\n"
                  "key Down\n"
                  "+5 expect-window row0 hovered\n"
                  "key Return\n"
                  "key Up\n"
                  "+5 expect-window row0 unhovered\n"
                  "key Return\n"
                  "wait idle 300\n";
    const std::string script = Script(
        "gallery.txt", std::string(theMenuReady) +
                           "key Down\nkey Down\nkey Down\n"
                           "+15 expect-window mainWindow/omakeButton hovered\n"
                           "key Return\n"
                           "wait log 1500 Showing screen: layouts/omake.layout\n"
                           "wait idle 300\n"
                           "expect-screen Omake\n"
                           "key Down\n" +
                           browse.substr(0, browse.find("expect-window culture")) +
                           // Music: the theme plays from its row; Return on Music closes the list.
                           "key Down\nkey Return\nwait idle 300\n"
                           "key Down\n"
                           "expect-window row0/newBadge visible\n"
                           "key Return\n"
                           "+5 expect-window row0/newBadge hidden\n"
                           "screenshot " +
                           list +
                           "\n"
                           "key Up\nkey Return\nwait idle 300\n"
                           // Video: the movie takes the side panel away; Space brings it back.
                           "key Down\nkey Return\nwait idle 300\n"
                           "key Down\nkey Return\n"
                           "+40 expect-window category hidden\n"
                           "key Space\n"
                           "wait idle 100\n"
                           "expect-window category visible\n"
                           "key Up\nkey Return\nwait idle 300\n"
                           "key Down\n" +
                           browse.substr(browse.find("expect-window culture")) +
                           "key Tab\n"
                           "key Return\n"
                           "wait log 1500 Showing screen: layouts/entry.layout\n"
                           "wait idle 300\n"
                           "expect-screen MainMenu\n"
                           "expect-window mainWindow/omakeButton/newBadge hidden\n"
                           "expect-no-log ERROR\n"
                           "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    Picture shot;
    ASSERT_TRUE(ReadPng(list, &shot));
    EXPECT_EQ(Count("LOG: Showing screen: layouts/omake.layout"), 1);
}

// The character sheet from its button: the stats panel with only Choose and Done, reached by
// Tab; Done closes it and the keys go on from the CharSheet button.
TEST_F(GameTest, TheCharacterSheetIsOpenedAndLeftByTheKeys)
{
    const std::string sheet = myFolder + "/sheet.png";
    const std::string script =
        Script("sheet.txt", std::string(theMenuReady) + theNewGame + RightButton(3, "CharSheet") +
                                "key Return\n"
                                "wait window 600 chargenstats\n"
                                "+40 key Tab\n"
                                "expect-window chargenstats/buttonChoose active\n"
                                "expect-window chargenstats/buttonBack hidden\n"
                                "expect-window chargenstats/buttonNext hidden\n"
                                "key Tab\n"
                                "expect-window chargenstats/buttonDone active\n"
                                "+12 screenshot " +
                                sheet +
                                "\n"
                                "key Return\n"
                                "+40 wait idle 300\n"
                                "expect-window chargenstats hidden\n"
                                "+40 expect-window rightPanel/CharSheet hovered\n"
                                // The keys go on from it: Up lights the Map above, alone.
                                "key Up\n"
                                "+15 expect-window rightPanel/Map hovered\n"
                                "expect-window rightPanel/CharSheet unhovered\n"
                                "expect-no-log ERROR\n"
                                "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    Picture shot;
    ASSERT_TRUE(ReadPng(sheet, &shot));
}
