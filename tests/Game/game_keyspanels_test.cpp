// The settings panel, the gallery and the character sheet played by the keys alone: each opened,
// used and left, and the keys go on from where they were.
#include "gametest.h"

namespace {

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
// the button or item that opened it is lit again and holds the keys, however often it opens,
// also after the pointer moved in it, and in the game Escape opens no quit box.
TEST_F(GameTest, TheSettingsPanelIsChangedAndClosedByTheKeysOnTheTitleAndInTheGame)
{
    const std::string script = Script(
        "settings.txt", std::string(theMenuReady) + TextSpeedSavedByTheKeys("Right") +
                            // Opened again at once by Return on the Settings handed the keys.
                            "key Return\n"
                            "wait window 100 settings\n"
                            // A screen size picked, then Escape: nothing is kept, nothing restarts.
                            "+30 key Down\nkey Left\n"
                            "key Escape\n"
                            "+40 expect-window settings hidden\n"
                            "expect-window mainWindow/settingsButton hovered\n"
                            "key Down\n"
                            "+15 expect-window mainWindow/omakeButton hovered\n"
                            "expect-window mainWindow/settingsButton unhovered\n"
                            "expect-window mainWindow/newButton unhovered\n"
                            "key Up\n"
                            "+15 key Return\n"
                            "wait window 100 settings\n"
                            "+30 key Escape\n"
                            "+40 expect-window settings hidden\n"
                            "expect-window mainWindow/settingsButton hovered\n"
                            // In the game: System, Settings, the music's box unticked, Escape.
                            "key Up\n"
                            "+15 expect-window mainWindow/newButton hovered\n"
                            "key Return\n"
                            "wait log 1500 Showing screen: layouts/mainWindow.layout\n"
                            "wait idle 300\n" +
                            RightButton(2, "System") + theSettingsInTheGame +
                            // Again with the pointer: Up, Up, the pointer onto Save, Left, Escape.
                            "+15 expect-window rightPanel/System hovered\n"
                            "key Return\n"
                            "wait window 100 system\n"
                            "+40 key Down\nkey Down\n"
                            "+15 key Return\n"
                            "wait window 100 settings\n"
                            "+30 key Up\nkey Up\n"
                            "move settings/settingsave\n"
                            "+5 key Left\n"
                            "key Escape\n"
                            "+40 expect-window settings hidden\n"
                            "expect-window system/menu/settingsButton hovered\n"
                            "expect-window system/menu/resumeButton unhovered\n"
                            "key Down\n"
                            "+15 expect-window system/menu/saveButton hovered\n"
                            "expect-window system/menu/settingsButton unhovered\n"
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
    const std::string script =
        Script("gallery.txt", std::string(theMenuReady) + GalleryByTheKeys(list) +
                                  "expect-no-log ERROR\n"
                                  "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    Picture shot;
    ASSERT_TRUE(ReadPng(list, &shot));
    EXPECT_EQ(Count("LOG: Showing screen: layouts/omake.layout"), 1);
}

// The gallery's categories by the pointer, then the arrows: the pointer lights Music, Down and
// Down go on from it to Culture, and Return opens Culture.
TEST_F(GameTest, InTheGalleryTheArrowsGoOnFromTheCategoryThePointerLit)
{
    const std::string script =
        Script("pointer.txt", std::string(theMenuReady) +
                                  "key Down\nkey Down\nkey Down\n"
                                  "+15 key Return\n"
                                  "wait log 1500 Showing screen: layouts/omake.layout\n"
                                  "wait idle 300\n"
                                  "key Down\n"
                                  "+5 move music\n"
                                  "+5 key Down\nkey Down\n"
                                  "+5 key Return\n"
                                  "wait idle 300\n"
                                  "expect-window culture/textlist visible\n"
                                  "expect-no-log ERROR\n"
                                  "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
}

// The character sheet from its button: the stats panel with only Choose and Done, reached by
// Tab; Done closes it and the keys go on from the CharSheet button.
TEST_F(GameTest, TheCharacterSheetIsOpenedAndLeftByTheKeys)
{
    const std::string sheet = myFolder + "/sheet.png";
    const std::string script =
        Script("sheet.txt", std::string(theMenuReady) + theNewGame + RightButton(3, "CharSheet") +
                                CharacterSheetByTheKeys(sheet) +
                                "expect-no-log ERROR\n"
                                "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    Picture shot;
    ASSERT_TRUE(ReadPng(sheet, &shot));
}

// The sheet opened by the keys hands them back to its button when the keys close it, also after
// the pointer moved over it: onto Done (pressed by Return), or onto the sheet and Done reached by
// Tab.
TEST_F(GameTest, TheCharacterSheetHandsTheKeysBackAfterThePointerMovedOverIt)
{
    const std::string reopen =
        "key Down\n"
        "+15 expect-window rightPanel/CharSheet hovered\n"
        "key Return\n"
        "wait window 600 chargenstats\n";
    const std::string closed = theSheetLeftToItsButton;
    const std::string script = Script(
        "sheet.txt", std::string(theMenuReady) + theNewGame + RightButton(4, "Map") + reopen +
                         "+40 move chargenstats/buttonDone\n+5 key Return\n" + closed + reopen +
                         "+40 move chargenstats\n+5 key Tab\nkey Tab\n"
                         "expect-window chargenstats/buttonDone active\n"
                         "key Return\n" +
                         closed + "expect-no-log ERROR\nquit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
}
