// The real game started on the sample content under a display of its own, driven by its test
// options and input scripts; what the end-to-end tests share.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

struct Picture
{
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

inline bool ReadPng(const std::string& path, Picture* out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8)
        png_error(png, "unexpected format");
    out->rgb.resize(static_cast<size_t>(out->width) * out->height * 3);
    for (unsigned row = 0; row < out->height; ++row)
        png_read_row(png, &out->rgb[static_cast<size_t>(row) * out->width * 3], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

class GameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bq-game.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        myFolder = pattern;
        StartDisplay();
    }
    void TearDown() override
    {
        if (myXvfb > 0)
        {
            kill(myXvfb, SIGTERM);
            waitpid(myXvfb, nullptr, 0);
        }
        // A failed test leaves its log, settings, saves and screenshots behind.
        if (HasFailure())
        {
            std::fprintf(stderr, "The test's files are kept in %s\n", myFolder.c_str());
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(myFolder, ignored);
    }

    // A whole game's run at most, as the end-to-end tests' limit of 300 s allows.
    static constexpr int theGameSeconds = 240;

    std::string LogPath() const { return myFolder + "/data/BrenmoorQuennary/log.txt"; }
    std::string SettingsPath() const { return myFolder + "/config/BrenmoorQuennary/settings.conf"; }
    std::string Screenshot() const { return myFolder + "/shot.png"; }

    // Starts the game; returns its process id. inChild runs in the game's process just before
    // the game's executable is loaded.
    pid_t Start(std::vector<std::string> args, const std::string& resources = BQ_CONTENT,
                const std::function<void()>& inChild = nullptr)
    {
        args.insert(args.begin(), {BQ_GAME, "--resources", resources});
        const pid_t pid = fork();
        if (pid == 0)
        {
            setenv("XDG_DATA_HOME", (myFolder + "/data").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (myFolder + "/config").c_str(), 1);
            setenv("DISPLAY", myDisplay.c_str(), 1);
            if (std::FILE* err = std::fopen((myFolder + "/stderr.txt").c_str(), "w"))
                dup2(fileno(err), 2);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            if (inChild)
                inChild();
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    // Waits for the game to end by itself; -1 when it had not after the seconds given. The
    // script's own waits end a game that waits in vain; this limit is only for a game that
    // stopped ticking, and stays generous because a busy machine runs the ticks slower.
    int Wait(pid_t pid, int seconds = theGameSeconds)
    {
        for (int i = 0; i < 10 * seconds; ++i)
        {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::vector<std::string> lines = Log();
        std::fprintf(stderr,
                     "The game still ran after %d s and was killed; its last log line: %s\n",
                     seconds, lines.empty() ? "none" : lines.back().c_str());
        return -1;
    }

    int RunGame(std::vector<std::string> args, int seconds = theGameSeconds)
    {
        return Wait(Start(std::move(args)), seconds);
    }

    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        std::ifstream in(LogPath());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    int Count(const std::string& line) const
    {
        const std::vector<std::string> lines = Log();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    // Each of the lines appears, in this order.
    ::testing::AssertionResult InOrder(const std::vector<std::string>& expected) const
    {
        const std::vector<std::string> lines = Log();
        auto at = lines.begin();
        for (const std::string& line : expected)
        {
            at = std::find(at, lines.end(), line);
            if (at == lines.end())
                return ::testing::AssertionFailure() << "missing or out of order: " << line;
            ++at;
        }
        return ::testing::AssertionSuccess();
    }

    std::string Stderr() const { return ReadText(myFolder + "/stderr.txt"); }

    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Writes an input script into the test folder; returns its path.
    std::string Script(const std::string& name, const std::string& text) const
    {
        const std::string path = myFolder + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    // The X server goes away under the running game.
    void StopDisplay()
    {
        kill(myXvfb, SIGKILL);
        waitpid(myXvfb, nullptr, 0);
        myXvfb = -1;
    }

    std::string myFolder;

private:
    // Each test has an X server of its own, so that tests can run side by side. The number is
    // picked at random from a wide range: the lowest free number, which the server would pick
    // itself, is the one a server just shutting down still holds, and a client could reach the
    // dying server. The server writes the number once it listens; it ends at once if the number
    // is taken.
    void StartDisplay()
    {
        unsigned seed =
            static_cast<unsigned>(getpid()) ^
            static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (int attempt = 0; attempt < 20 && myDisplay.empty(); ++attempt)
        {
            const std::string number = std::to_string(200 + rand_r(&seed) % 20000);
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            myXvfb = fork();
            ASSERT_GE(myXvfb, 0);
            if (myXvfb == 0)
            {
                // The read end first: it may be descriptor 3 itself (a test run outside ctest).
                close(fds[0]);
                if (fds[1] != 3)
                {
                    dup2(fds[1], 3);
                    close(fds[1]);
                }
                // The server's own messages stay with the test's files.
                const int log =
                    open((myFolder + "/xvfb.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                dup2(log, 1);
                dup2(log, 2);
                const std::string display = ":" + number;
                execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", "3", "-screen", "0",
                       "1024x768x24", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
                _exit(127);
            }
            close(fds[1]);
            std::string written;
            char c = 0;
            while (read(fds[0], &c, 1) == 1 && c != '\n')
                written += c;
            close(fds[0]);
            if (written == number)
            {
                myDisplay = ":" + number;
                break;
            }
            kill(myXvfb, SIGKILL);
            waitpid(myXvfb, nullptr, 0);
            myXvfb = -1;
        }
        ASSERT_FALSE(myDisplay.empty()) << "Xvfb did not start";
        // Ready when it answers, not when its socket appears: a client that connects too early
        // falls back to another video driver.
        const std::string probe = "xdpyinfo -display " + myDisplay + " >/dev/null 2>&1";
        for (int i = 0; i < 100 && std::system(probe.c_str()) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    pid_t myXvfb = -1;
    std::string myDisplay;
};

// A fresh profile plays the opening movie (about 100 ticks) before the menu.
inline const std::vector<std::string> theShotArgs = {"--test-screenshot-after-ticks", "170",
                                                     "--test-quit-after-ticks", "190"};

// Waits for the title screen and the end of its fade-in, and gives the window the focus.
inline const char* const theMenuReady =
    "wait log 1500 Showing screen: layouts/entry.layout\n"
    "wait idle 200\n"
    "focus\n";

// Script lines from the start to a new game waiting for the player's first choice: the menu's
// New, then clicks through the opening's lines.
inline std::string NewGameAfterTheOpening()
{
    std::string script = std::string(theMenuReady) +
                         "+15 click mainWindow/newButton\n"
                         "wait log 1500 Showing screen: layouts/mainWindow.layout\n";
    for (int i = 0; i < 24; ++i)
        script += "+6 click 512 700\n";
    return script + "wait idle 600\n";
}

// Pixels that differ between two pictures of the same size inside [x0, x1) x [y0, y1).
inline int DifferingPixels(const Picture& a, const Picture& b, unsigned x0, unsigned y0,
                           unsigned x1, unsigned y1)
{
    int count = 0;
    for (unsigned y = y0; y < y1; ++y)
    {
        for (unsigned x = x0; x < x1; ++x)
        {
            const size_t at = (static_cast<size_t>(y) * a.width + x) * 3;
            count +=
                std::equal(a.rgb.begin() + at, a.rgb.begin() + at + 3, b.rgb.begin() + at) ? 0 : 1;
        }
    }
    return count;
}

inline std::vector<unsigned char> PixelAt(const Picture& picture, unsigned x, unsigned y)
{
    const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
    return std::vector<unsigned char>(picture.rgb.begin() + at, picture.rgb.begin() + at + 3);
}

// Relative luminance of an sRGB colour, and the contrast of two colours, as the web's
// accessibility guidelines count them: 1 for the same colour, 21 for black on white.
inline double Luminance(const unsigned char* rgb)
{
    double sum = 0.0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i)
    {
        const double c = rgb[i] / 255.0;
        sum += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
}

inline double Contrast(const unsigned char* a, const unsigned char* b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text's pixels inside [x0, x1) x [y0, y1) against their backdrop, the rectangle's most
// common colour: how many read at the given contrast or more, those that pass the filter only.
template <typename Filter>
int PixelsReadingAt(const Picture& picture, unsigned x0, unsigned y0, unsigned x1, unsigned y1,
                    double ratio, Filter filter)
{
    std::map<std::array<unsigned char, 3>, int> counts;
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x)
        {
            const unsigned char* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
            ++counts[{p[0], p[1], p[2]}];
        }
    if (counts.empty())
        return 0;
    const std::array<unsigned char, 3> backdrop =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    int reading = 0;
    for (const auto& [colour, count] : counts)
        if (filter(colour.data()) && Contrast(colour.data(), backdrop.data()) >= ratio)
            reading += count;
    return reading;
}

// From the title screen into a new game on the game screen, once its fade-in has ended.
inline const char* const theNewGame =
    "key Down\n"
    "key Return\n"
    "wait log 1500 Showing screen: layouts/mainWindow.layout\n"
    "wait idle 300\n"
    "expect-screen MainWindow\n";

// The said line waiting for its click (the idle mark shows), a little after its box settled.
// A line comes after what the story does before it: the event's loads (the loader thread) and
// a sound that holds the story until it ends (the sound thread). Both run in the machine's time,
// which a busy machine stretches over many ticks.
inline const char* const theLineShown =
    "wait window 1500 textboxroot/textbox/idle\n"
    "+15 ";

// A said line waits for its click, which dismisses it: a click on the box's spot, or on the box
// found by its name.
inline const char* const theNextLine =
    "+10 wait window 900 textboxroot/textbox/idle\n"
    "click 512 690\n";
inline const char* const theNextLineByName =
    "+10 wait window 900 textboxroot/textbox/idle\n"
    "click textboxroot/textbox\n";

// The opening's character panels taken as they come: Next on the first five panels and Done on
// the summary, each once it has slid in.
inline const char* const theCharacterPanels =
    "wait window 600 chargenname\n"
    "+40 click chargenname/buttonNext\n"
    "wait window 600 chargenbirthday\n"
    "+40 click chargenbirthday/buttonNext\n"
    "wait window 600 chargenblood\n"
    "+40 click chargenblood/buttonNext\n"
    "wait window 600 chargenstats\n"
    "+40 click chargenstats/buttonNext\n"
    "wait window 600 chargenquirks\n"
    "+40 click chargenquirks/buttonNext\n"
    "wait window 600 chargenoverview\n"
    "+40 click chargenoverview/buttonDone\n";

// On the game screen: the angel's button, her first line read, then her choice "Show me some
// magic!" (the first of four in the kept order), which starts her show of the scene commands.
inline const char* const theAngelsMagic =
    "+10 click rightPanel/Angel\n"
    "wait log 300 Starting Event: 0x93938870\n"
    "wait window 1500 textboxroot/textbox/idle\n"
    "+15 click textboxroot/textbox\n"
    "wait window 1500 textboxroot/textbox/chatbubble\n"
    "+30 click 350 586\n";

// Empties the edit box at path and types text into it.
inline std::string TypeInto(const std::string& path, const std::string& text)
{
    std::string script = "click " + path + "\nkey End\n";
    for (int i = 0; i < 24; ++i)
        script += "key Backspace\n";
    return script + "text " + text + "\n";
}

// Waits for a panel to slide in and settle.
inline std::string PanelShown(const std::string& panel)
{
    return "wait window 600 " + panel + "\n+40 ";
}

// From the title screen, Continue, then the angel called and her question's last answer in the
// kept order, "Who else is in my class?", taken; her reply waits for its click.
inline const char* const theContinuedToTheAngelsReply =
    "+2 move mainWindow/continueButton\n"
    "key Return\n"
    "wait log 600 Showing screen: layouts/mainWindow.layout\n"
    "wait idle 300\n"
    "+10 click Angel\n"
    "wait log 300 Starting Event: 0x93938870\n"
    "+10 wait window 900 textboxroot/textbox/idle\n"
    "click textboxroot/textbox\n"
    "wait window 300 textboxroot/textbox/chatbubble\n"
    "+30 click 350 698\n"
    "+10 wait window 900 textboxroot/textbox/idle\n";

// The file screen from the game's system menu (saveButton or loadButton), through the angel's
// greeting: the first click ends its typing, the second dismisses it.
inline std::string FileScreen(const std::string& button)
{
    return "click rightPanel/System\n"
           "+30 click system/menu/" +
           button +
           "\n"
           "wait log 1500 Showing screen: layouts/file.layout\n"
           "wait window 100 file\n"
           "+60 click 512 400\n"
           "+30 click 512 400\n"
           "wait idle 300\n";
}

// Waits for a panel to settle, then Tab count times and Return on the window reached.
inline std::string TabAndReturn(const std::string& panel, int count, const std::string& button)
{
    std::string script = "wait window 600 " + panel + "\n+40 ";
    for (int i = 0; i < count; ++i)
        script += "key Tab\n";
    return script + "expect-window " + panel + "/" + button + " active\n" + "key Return\n";
}

// Empties the edit box that has the keys.
inline std::string Cleared()
{
    std::string keys = "key End\n";
    for (int i = 0; i < 24; ++i)
        keys += "key Backspace\n";
    return keys;
}

// On the title screen with no button lit (a fresh profile: New, Settings, Gallery, Exit), the
// settings panel by the keys: the text speed moved by the arrow given and saved. The panel
// closes with Settings lit again.
inline std::string TextSpeedSavedByTheKeys(const std::string& arrow)
{
    return "key Down\n"
           "key Down\n"
           "expect-window mainWindow/settingsButton active\n"
           "key Return\n"
           "wait window 100 settings\n"
           "+30 "
           // Down to the text speed, the arrow; Up and round to Save, Return.
           "key Down\nkey Down\nkey Down\nkey " +
           arrow +
           "\n"
           "expect-window settings/keyhighlight visible\n"
           "key Up\nkey Up\nkey Up\n"
           "expect-window settings/settingsave hovered\n"
           "key Return\n"
           "+40 expect-window settings hidden\n"
           "expect-window mainWindow/settingsButton hovered\n";
}

// On the game screen with System lit: the system menu, Settings, the music's box unticked,
// Escape; Settings is lit again and no quit box shows. Return opens it again, Escape closes it;
// Down goes on to Save; Up, Up is Resume, which closes the menu.
inline const char* const theSettingsInTheGame =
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
    "key Return\n"
    "wait window 100 settings\n"
    "+30 key Escape\n"
    "+40 expect-window settings hidden\n"
    "expect-window message hidden\n"
    "expect-window system/menu/settingsButton hovered\n"
    "key Down\n"
    "+15 expect-window system/menu/saveButton hovered\n"
    "key Up\nkey Up\n"
    "+15 expect-window system/menu/resumeButton hovered\n"
    "key Return\n"
    "+40 expect-window system hidden\n";

// From the title screen with no button lit, the gallery by the keys: every category opened, its
// list reached and closed again (Art's twice); the opening theme played and its category closed (the music
// stops); the opening movie played, the side panel brought back by Space and Video closed; Exit
// back to the title. The list of the theme is shot into listShot; onEntering runs once the
// gallery is shown, with nothing lit.
inline std::string GalleryByTheKeys(const std::string& listShot, const std::string& onEntering = "")
{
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
    // Art's list opened again from the category the keys went back to.
    const std::string artAgain =
        "key Return\n"
        "wait idle 300\n"
        "expect-window textlist visible\n"
        "key Down\n"
        "+5 expect-window row0 hovered\n"
        "key Up\n"
        "key Return\n"
        "wait idle 300\n";
    return "key Down\nkey Down\nkey Down\n"
           "+15 expect-window mainWindow/omakeButton hovered\n"
           "key Return\n"
           "wait log 1500 Showing screen: layouts/omake.layout\n"
           "wait idle 300\n"
           "expect-screen Omake\n" +
           onEntering + "key Down\n" + browse.substr(0, browse.find("expect-window culture")) +
           artAgain +
           // Music: the theme plays from its row; Return on Music closes the list.
           "key Down\nkey Return\nwait idle 300\n"
           "key Down\n"
           "expect-window row0/newBadge visible\n"
           "key Return\n"
           "+5 expect-window row0/newBadge hidden\n"
           "screenshot " +
           listShot +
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
           "expect-window mainWindow/omakeButton/newBadge hidden\n";
}

// The character sheet just closed by the keys: they go on from CharSheet, lit; Up lights the Map
// above, alone.
inline const char* const theSheetLeftToItsButton =
    "+40 wait idle 300\n"
    "expect-window chargenstats hidden\n"
    "+40 expect-window rightPanel/CharSheet hovered\n"
    "key Up\n"
    "+15 expect-window rightPanel/Map hovered\n"
    "expect-window rightPanel/CharSheet unhovered\n";

// On the game screen with CharSheet lit: the stats panel with only Choose and Done, reached by
// Tab, shot into shot; Done closes it and the keys go on from CharSheet: Up lights the Map
// above, alone.
inline std::string CharacterSheetByTheKeys(const std::string& shot)
{
    return "key Return\n"
           "wait window 600 chargenstats\n"
           "+40 key Tab\n"
           "expect-window chargenstats/buttonChoose active\n"
           "expect-window chargenstats/buttonBack hidden\n"
           "expect-window chargenstats/buttonNext hidden\n"
           "key Tab\n"
           "expect-window chargenstats/buttonDone active\n"
           "+12 screenshot " +
           shot +
           "\n"
           "key Return\n" +
           theSheetLeftToItsButton;
}
