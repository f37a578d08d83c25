// The splash, the opening movie, the title menu, its settings and the gallery.
#include "gametest.h"

TEST_F(GameTest, MenuWithoutSavesHoverArrowsAndExit)
{
    const std::string hover = myFolder + "/hover.png";
    const std::string script =
        Script("menu.txt", std::string(theMenuReady) +
                               "expect-window mainWindow/continueButton disabled\n"
                               "expect-window mainWindow/loadButton disabled\n"
                               "expect-window mainWindow/settingsButton enabled\n"
                               "expect-window version visible\n"
                               "+15 move mainWindow/newButton\n"
                               "+15 screenshot " +
                               hover +
                               "\n"
                               "expect-window mainWindow/newButton active\n"
                               // Off the buttons, then the arrows: continue and load are skipped.
                               "move 100 700\n"
                               "+12 key Down\n"
                               "expect-window mainWindow/newButton active\n"
                               "+12 key Down\n"
                               "expect-window mainWindow/settingsButton active\n"
                               "+12 key Up\n"
                               "+12 key Up\n"
                               "expect-window mainWindow/exitButton active\n"
                               // The mouse takes over from the keyboard.
                               "+12 move mainWindow/omakeButton\n"
                               "+12 expect-window mainWindow/omakeButton active\n"
                               "click mainWindow/exitButton\n"
                               "+100 expect-screen Nowhere\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    EXPECT_EQ(Count("LOG: RenaiScreenMainMenu initialized."), 1);
    EXPECT_EQ(Log().back(), "LOG: RenaiLogger deinitialized.");
    // No worker thread outlives the toolkit.
    const std::vector<std::string> log = Log();
    const auto joined = std::find(log.begin(), log.end(), "LOG: Worker threads joined.");
    const auto stopping = std::find(log.begin(), log.end(), "LOG: Stopping CEGUI.");
    ASSERT_NE(stopping, log.end());
    EXPECT_LT(joined, stopping);

    // The grown button is drawn wider than the others: its highlight reaches further left.
    Picture picture;
    ASSERT_TRUE(ReadPng(hover, &picture));
    const auto pixel = [&](unsigned x, unsigned y) {
        const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
        return std::vector<unsigned char>(picture.rgb.begin() + at, picture.rgb.begin() + at + 3);
    };
    // Row of the new button (top) and of the exit button (bottom), just left of their normal edge.
    EXPECT_NE(pixel(378, 330), pixel(378, 605));
}

TEST_F(GameTest, MenuDownAndReturnStartANewGame)
{
    const std::string script =
        Script("new.txt", std::string(theMenuReady) +
                              "key Down\n"
                              "expect-window mainWindow/newButton active\n"
                              "key Return\n"
                              "wait log 300 Showing screen: layouts/mainWindow.layout\n"
                              "expect-screen MainWindow\n"
                              "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
}

// A new game played to its first school day, which shows a decal on each layer, moves both and
// hides them: the pictures appear on the classroom, follow the moves and are gone after the
// hides, while the scene goes on line by line.

TEST_F(GameTest, MenuSettingsOpenCloseAndRestartAtANewSize)
{
    const std::string shot = myFolder + "/800.png";
    const std::string script = Script(
        "settings.txt", std::string(theMenuReady) +
                            "+15 click mainWindow/settingsButton\n"
                            "+40 expect-window settings visible\n"
                            "expect-window mainWindow hidden\n"
                            "expect-window settings/display/labelresolution/1024x768 visible\n"
                            "click settings/settingcancel\n"
                            "+40 expect-window settings hidden\n"
                            "expect-window mainWindow/newButton visible\n"
                            "+15 click mainWindow/settingsButton\n"
                            "+40 click settings/display/labelresolution/800x600\n"
                            "+5 click settings/settingsave\n"
                            // The game rebuilds itself at the new size.
                            "wait log 1500 Showing screen: layouts/entry.layout\n"
                            "wait idle 200\n"
                            "screenshot " +
                            shot +
                            "\n"
                            "+5 quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    EXPECT_EQ(Count("LOG: Client initializing."), 2);
    const std::string settings = ReadText(SettingsPath());
    EXPECT_NE(settings.find("ScreenWidth = 800\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("ScreenHeight = 600\n"), std::string::npos) << settings;
    Picture picture;
    ASSERT_TRUE(ReadPng(shot, &picture));
    EXPECT_EQ(picture.width, 800u);
    EXPECT_EQ(picture.height, 600u);
    for (const std::string& line : Log())
        EXPECT_EQ(line.rfind("ERROR", 0), std::string::npos) << line;
}

TEST_F(GameTest, FirstStartPlaysTheOpeningThenTheMenuAndLaterStartsSkipIt)
{
    const std::string frame = myFolder + "/opening.png";
    const std::string first = Script("first.txt",
                                     "wait log 300 Showing screen: layouts/splashMovie.layout\n"
                                     "expect-screen SplashMovie\n"
                                     "+20 screenshot " +
                                         frame +
                                         "\n"
                                         "wait log 1500 Showing screen: layouts/entry.layout\n"
                                         // Straight on, without a fade of its own.
                                         "wait idle 15\n"
                                         // The opening's entries are unlocked and not seen yet.
                                         "expect-window mainWindow/omakeButton/newBadge visible\n"
                                         "quit\n");
    ASSERT_EQ(RunGame({"--test-input", first}), 0) << Stderr();
    EXPECT_EQ(Count("LOG: Showing screen: layouts/entry.layout"), 1);
    EXPECT_TRUE(std::filesystem::exists(myFolder + "/data/BrenmoorQuennary/omake.sav"));
    Picture picture;
    ASSERT_TRUE(ReadPng(frame, &picture));
    EXPECT_FALSE(std::all_of(picture.rgb.begin(), picture.rgb.end(), [&](unsigned char c) {
        return c == picture.rgb[0];
    })) << "a frame of the movie shows";

    const std::string later = Script("later.txt",
                                     "wait log 300 Showing screen: layouts/entry.layout\n"
                                     "expect-window mainWindow/omakeButton/newBadge visible\n"
                                     "quit\n");
    ASSERT_EQ(RunGame({"--test-input", later}), 0) << Stderr();
    EXPECT_EQ(Count("LOG: Showing screen: layouts/splashMovie.layout"), 0);
}

TEST_F(GameTest, ResourcesWithoutTheOpeningMovieReachTheMenu)
{
    // The sample content, with every file but the cache file holding the movies.
    const std::filesystem::path content = BQ_CONTENT;
    const std::filesystem::path resources = myFolder + "/resources";
    std::filesystem::create_directories(resources / "datafiles/media");
    std::filesystem::create_directory_symlink(content / "doc", resources / "doc");
    for (const auto& entry : std::filesystem::directory_iterator(content / "datafiles"))
    {
        if (entry.path().filename() != "media")
            std::filesystem::create_symlink(entry.path(),
                                            resources / "datafiles" / entry.path().filename());
    }
    for (const auto& entry : std::filesystem::directory_iterator(content / "datafiles/media"))
    {
        if (entry.path().filename() != "lod2.dat")
            std::filesystem::create_symlink(
                entry.path(), resources / "datafiles/media" / entry.path().filename());
    }
    const std::string script = Script("nomovie.txt",
                                      "wait log 300 Could not load movie resource.\n"
                                      "wait log 300 Showing screen: layouts/entry.layout\n"
                                      "wait idle 100\n"
                                      "expect-screen MainMenu\n"
                                      "quit\n");
    EXPECT_EQ(Wait(Start({"--test-input", script}, resources.string())), 0) << Stderr();
    EXPECT_EQ(Count("WARNING: Could not load movie resource."), 1);
}

TEST_F(GameTest, NewDuringAHoverGrowWaitsForTheGrowAndTheMusicFade)
{
    // A fade-out alone takes 42 ticks; the title music's 75-tick fade holds the switch longer.
    const std::string script = Script("grow.txt", std::string(theMenuReady) +
                                                      "+15 move mainWindow/newButton\n"
                                                      "+2 click mainWindow/newButton\n"
                                                      "+60 expect-screen MainMenu\n"
                                                      "wait log 300 Showing screen: "
                                                      "layouts/mainWindow.layout\n"
                                                      "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
}

// The gallery from the menu: after the opening movie's two unlocks, the opening theme plays and
// the opening runs full screen with the side panel away until it ends; both are then seen, also
// for the next start, which reads them back from omake.sav.
TEST_F(GameTest, GalleryPlaysTheUnlockedThemeAndMovieAndMarksThemSeen)
{
    const std::string home = myFolder + "/home.png";
    const std::string list = myFolder + "/list.png";
    const std::string movie = myFolder + "/movie.png";
    const std::string script = Script("gallery.txt",
                                      "wait log 3000 Showing screen: layouts/entry.layout\n"
                                      "wait idle 600\n"
                                      "focus\n"
                                      "expect-window mainWindow/omakeButton/newBadge visible\n"
                                      "+15 move mainWindow/omakeButton\n"
                                      "+12 click mainWindow/omakeButton\n"
                                      "wait log 1500 Showing screen: layouts/omake.layout\n"
                                      "wait idle 300\n"
                                      "expect-screen Omake\n"
                                      "expect-window summary visible\n"
                                      "screenshot " +
                                          home +
                                          "\n"
                                          "click music\n"
                                          "wait idle 300\n"
                                          "expect-window textlist visible\n"
                                          "expect-window row0/newBadge visible\n"
                                          "click row0\n"
                                          "+5 expect-window row0/newBadge hidden\n"
                                          "move 10 10\n"
                                          "+10 screenshot " +
                                          list +
                                          "\n"
                                          "click music\n"
                                          "wait idle 300\n"
                                          "click video\n"
                                          "wait idle 300\n"
                                          "click row0\n"
                                          "+40 expect-window category hidden\n"
                                          "screenshot " +
                                          movie +
                                          "\n"
                                          "wait idle 1500\n"
                                          "expect-window category visible\n"
                                          "click video\n"
                                          "wait idle 300\n"
                                          "click exit\n"
                                          "wait log 1500 Showing screen: layouts/entry.layout\n"
                                          "wait idle 300\n"
                                          "expect-screen MainMenu\n"
                                          "expect-window mainWindow/omakeButton/newBadge hidden\n"
                                          "expect-no-log ERROR:\n"
                                          "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    Picture homeShot, listShot, movieShot;
    ASSERT_TRUE(ReadPng(home, &homeShot));
    ASSERT_TRUE(ReadPng(list, &listShot));
    ASSERT_TRUE(ReadPng(movie, &movieShot));
    EXPECT_NE(homeShot.rgb, listShot.rgb) << "the open list shows";
    EXPECT_NE(homeShot.rgb, movieShot.rgb) << "the movie covers the gallery";
    // The list's rows under the opened Music: the chosen theme on its selection tint and the
    // locked ones on the screen's picture read.
    const auto any = [](const unsigned char*) { return true; };
    EXPECT_GT(PixelsReadingAt(listShot, 770, 110, 990, 135, 4.5, any), 200) << "the chosen row";
    EXPECT_GT(PixelsReadingAt(listShot, 770, 138, 990, 192, 4.5, any), 40) << "the locked rows";
    EXPECT_EQ(Log().back(), "LOG: RenaiLogger deinitialized.");

    // Read back at the next start: nothing new is left to show on the menu.
    const std::string again = Script("again.txt",
                                     "wait log 3000 Showing screen: layouts/entry.layout\n"
                                     "wait idle 600\n"
                                     "expect-window mainWindow/omakeButton/newBadge hidden\n"
                                     "quit\n");
    ASSERT_EQ(RunGame({"--test-input", again}), 0) << Stderr();
}

// The file screen end to end: a new game saves into slot 2 with a typed memo from the system
// menu's Save; the next start loads from the menu, where the newest save is preselected, Details
// opens the overview, a corrupted slot's load shows its message until clicked and Return goes
// back to the menu, whose Continue then loads the save.

TEST_F(GameTest, WithoutASoundDriverTheOpeningPlaysAndTheMenuFollows)
{
    // Allegro reads its settings from the folder named by ALLEGRO.
    std::ofstream(myFolder + "/allegro.cfg") << "[sound]\ndigi_card = 0\n";
    const std::string frame = myFolder + "/opening.png";
    const std::string script = Script("silent.txt",
                                      "wait log 300 Showing screen: layouts/splashMovie.layout\n"
                                      "@25 screenshot " +
                                          frame +
                                          "\n"
                                          "expect-screen SplashMovie\n"
                                          "wait log 1500 Showing screen: layouts/entry.layout\n"
                                          "wait idle 200\n"
                                          "expect-screen MainMenu\n"
                                          "expect-no-log ERROR:\n"
                                          "quit\n");
    setenv("ALLEGRO", myFolder.c_str(), 1);
    const int status = RunGame({"--test-input", script});
    unsetenv("ALLEGRO");
    ASSERT_EQ(status, 0) << Stderr();
    EXPECT_EQ(Count("WARNING: Only the null sound driver is available: running without sound.") +
                  Count("WARNING: No sound driver: running without sound."),
              1);
    EXPECT_EQ(Log().back(), "LOG: RenaiLogger deinitialized.");
    Picture picture;
    ASSERT_TRUE(ReadPng(frame, &picture));
    EXPECT_FALSE(std::all_of(picture.rgb.begin(), picture.rgb.end(), [&](unsigned char c) {
        return c == picture.rgb[0];
    })) << "a frame of the movie shows";
}

// The quit box over the gallery's music list: its backdrop hides the rows under it, and its
// question stands out from the backdrop.
TEST_F(GameTest, TheQuitBoxIsReadableOverTheGallery)
{
    const std::string before = myFolder + "/before.png", after = myFolder + "/after.png";
    const std::string script = Script("quitbox.txt", std::string(theMenuReady) +
                                                         "+15 move mainWindow/omakeButton\n"
                                                         "+12 click mainWindow/omakeButton\n"
                                                         "wait log 1500 Showing screen: "
                                                         "layouts/omake.layout\n"
                                                         "wait idle 300\n"
                                                         "click music\n"
                                                         "wait idle 300\n"
                                                         "move 10 10\n"
                                                         "+10 screenshot " +
                                                         before +
                                                         "\nkey Escape\n"
                                                         "+40 expect-window message visible\n"
                                                         "screenshot " +
                                                         after +
                                                         "\nkey Escape\n"
                                                         "+30 expect-no-log ERROR\n"
                                                         "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    Picture shot;
    ASSERT_TRUE(ReadPng(after, &shot));
    // The box is 410 x 192 in the middle, from (307, 288). Left of its question and buttons, over
    // the rows' bars, one backdrop colour.
    const std::vector<unsigned char> backdrop = PixelAt(shot, 330, 300);
    int others = 0;
    for (unsigned y = 296; y < 470; ++y)
        for (unsigned x = 315; x < 345; ++x)
            others += PixelAt(shot, x, y) == backdrop ? 0 : 1;
    EXPECT_EQ(others, 0);
    // The question's darkest pixel against the backdrop.
    const auto light = [](const std::vector<unsigned char>& rgb) {
        return rgb[0] + rgb[1] + rgb[2];
    };
    int darkest = light(backdrop);
    for (unsigned y = 325; y < 360; ++y)
        for (unsigned x = 360; x < 665; ++x)
            darkest = std::min(darkest, light(PixelAt(shot, x, y)));
    EXPECT_GT(light(backdrop) - darkest, 300);
}
