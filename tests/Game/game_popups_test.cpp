// The calendar, the town map and the phone book on the game screen, opened from the button panel
// of a game continued from a save made here: three contacts and three places unlocked.
#include "gametest.h"

#include "headlessgame.h"
#include "storyids.h"

#include "Main/engine.h"
#include "Main/savefile.h"

using namespace story;

namespace {

constexpr int kPark = 6, kHome = 8, kSchool = 9;

class PopupsGameTest : public GameTest
{
protected:
    // The sample story's new game with Yui, Alice and Aya in the phone book and the park, home
    // and school on the map, saved into slot 1 of the game's folder. The headless game runs once
    // per process; its variables are put back after saving.
    void MakeSave()
    {
        static const bool started = StartHeadlessGame();
        ASSERT_TRUE(started);
        RenaiEngine* engine = RenaiEngine::GetSingleton();
        std::vector<std::pair<uint32_t, int16_t>> saved;
        auto set = [&](uint32_t id, int16_t value) {
            SerdesVariable* variable = engine->GetVariable(id);
            ASSERT_NE(variable, nullptr) << std::hex << id;
            saved.emplace_back(id, variable->value);
            variable->value = value;
        };
        for (int i = 0; i < 3; ++i)
            set(kPhoneBook[i].unlock, static_cast<int16_t>(i + 1));
        for (int place = 1; place <= 12; ++place)
            set(kMapUnlocks[place - 1], place == kPark || place == kHome || place == kSchool);
        set(kNewGame, 0);
        const int result = engine->SaveSlot(1, "popups", false);
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            engine->GetVariable(it->first)->value = it->second;
        ASSERT_EQ(result, 0);
        const std::string from = SaveSlotPath(engine->GetAppDataPath(), 1);
        const std::string folder = myFolder + "/data/BrenmoorQuennary";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(from, SaveSlotPath(folder.c_str(), 1));
        std::filesystem::remove(from);
    }

    Picture Shot(const std::string& name) const
    {
        Picture picture;
        EXPECT_TRUE(ReadPng(myFolder + "/" + name + ".png", &picture)) << name;
        return picture;
    }
};

// Script lines that continue the save from the menu and wait on the game screen. Hover and
// Return, not a click: a click too soon after the focus (a busy machine may run the ticks
// between them in a burst) is dropped as the one that activated the window.
const char* const theContinued =
    "+2 move mainWindow/continueButton\n"
    "expect-window mainWindow/continueButton active\n"
    "key Return\n"
    "wait log 600 Showing screen: layouts/mainWindow.layout\n"
    "wait idle 600\n"
    "expect-screen MainWindow\n";

// The Calendar button opens the calendar, which settles.
const char* const theCalendarOpen =
    "+10 click Calendar\n"
    "wait log 100 Calendar shown.\n"
    "wait idle 100\n";

// The Calendar button zooms the calendar open, Next and the keys page and move, Close zooms it
// back.
TEST_F(PopupsGameTest, CalendarPagesMovesAndCloses)
{
    MakeSave();
    if (HasFatalFailure())
        return;
    const std::string shot = "+2 screenshot " + myFolder + "/";
    const std::string script =
        std::string(theMenuReady) + theContinued +
        // The saved day is in May; Next shows June, whose first is a Wednesday.
        "+10 click Calendar\n"
        "wait log 100 Calendar shown.\n"
        "wait idle 100\n"
        "expect-window calendarFrame visible\n" +
        shot + "calendar.png\n" +
        "click calendarFrame/calendar/next\n"
        "wait idle 100\n" +
        shot + "next.png\n" +
        "key Left\n"
        "expect-window calendarFrame/calendar/prev active\n"
        "+2 key Down\n"
        "expect-window calendarFrame/calendar/day/day1 active\n"
        "+2 key Right\n"
        "expect-window calendarFrame/calendar/day/day2 active\n"
        "+5 click calendarFrame/buttonbar/close\n"
        "wait log 100 Calendar hidden.\n"
        "wait idle 100\n"
        "expect-window calendarFrame hidden\n"
        "expect-no-log ERROR:\n"
        "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("calendar.txt", script)}), 0) << Stderr();
    // Next turned the page: the month's name and its grid (the calendar spans x 276-737,
    // y 77-630).
    EXPECT_GT(DifferingPixels(Shot("calendar"), Shot("next"), 276, 77, 737, 630), 2000);
}

// The Map button: a click on the school walks the avatar there, Detail shows its card; a right
// click closes the map and the panel works again.
TEST_F(PopupsGameTest, MapWalksToTheSchoolShowsItsCardAndClosesOnARightClick)
{
    MakeSave();
    if (HasFatalFailure())
        return;
    const std::string shot = "+2 screenshot " + myFolder + "/";
    const std::string script =
        std::string(theMenuReady) + theContinued +
        "+10 click Map\n"
        "wait log 100 Map shown.\n"
        "wait idle 100\n"
        "expect-window mapFrame/map/list/School visible\n"
        "expect-window mapFrame/map/list/Beach hidden\n" +
        shot + "map.png\n" +
        "move mapFrame/map/locale/school\n"
        "wait idle 100\n"
        "+2 click mapFrame/map/locale/school\n"
        "wait idle 300\n"
        // The bar's hover growth runs without holding the story, and the map takes no Detail
        // while any mover runs: the click waits for the growth.
        "move mapFrame/buttonbar/detail\n"
        "wait idle 100\n"
        "+15 screenshot " +
        myFolder + "/walked.png\n" +
        "click mapFrame/buttonbar/detail\n"
        "wait idle 100\n"
        "expect-window mapFrame/popup visible\n" +
        shot + "card.png\n" +
        "+5 click 20 20 right\n"
        "wait log 100 Map hidden.\n"
        "wait idle 100\n"
        "expect-window mapFrame hidden\n"
        "+10 click Calendar\n"
        "wait log 100 Calendar shown.\n"
        "expect-no-log ERROR:\n"
        "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("map.txt", script)}), 0) << Stderr();
    // The avatar stands on the school (x 223-315, y 463-624), where nothing stood before, and the
    // school's highlight went with the mouse.
    const Picture walked = Shot("walked");
    EXPECT_GT(DifferingPixels(Shot("map"), walked, 223, 463, 315, 624), 1000);
    EXPECT_EQ(PixelAt(walked, 228, 470), PixelAt(Shot("map"), 228, 470));
    // The card slid in at the right (x 830-1000, y 140-520).
    EXPECT_GT(DifferingPixels(walked, Shot("card"), 830, 140, 1000, 520), 5000);
}

// The right click that closes the calendar comes as the pointer leaves the Calendar button: the
// button's shrink runs, and the click is not dropped for it.
TEST_F(PopupsGameTest, ARightClickJustOffItsButtonClosesTheCalendar)
{
    MakeSave();
    if (HasFatalFailure())
        return;
    const std::string script = std::string(theMenuReady) + theContinued + theCalendarOpen +
                               "click 20 20 right\n"
                               "wait log 100 Calendar hidden.\n"
                               "wait idle 100\n"
                               "expect-window calendarFrame hidden\n"
                               "expect-no-log ERROR:\n"
                               "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("right.txt", script)}), 0) << Stderr();
}

// The calendar driven by the keys and closed by a right click where the pointer rests: the
// click is the pointer's, so the Calendar button is not left lit with the keys, and the next Up
// counts from no button (the right side's first, the Angel) rather than from Calendar.
TEST_F(PopupsGameTest, ARightClickClosingTheCalendarInKeyboardModeLeavesNothingLitByTheKeys)
{
    MakeSave();
    if (HasFatalFailure())
        return;
    const std::string script = std::string(theMenuReady) + theContinued + theCalendarOpen +
                               "move 20 20\n"
                               "+5 key Right\n"
                               "+15 click 20 20 right\n"
                               "wait log 100 Calendar hidden.\n"
                               "wait idle 100\n"
                               "+15 expect-window rightPanel/Calendar unhovered\n"
                               "key Up\n"
                               "+15 expect-window rightPanel/Angel hovered\n"
                               "expect-window rightPanel/Calendar unhovered\n"
                               "expect-window rightPanel/Phone unhovered\n"
                               "expect-no-log ERROR:\n"
                               "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("rightkeys.txt", script)}), 0) << Stderr();
}

// The keys on day 19 with the pointer resting on day 20; Escape shows the quit box. Under it
// Space (the right click's key) and a right click leave the calendar open; Right lights Cancel
// and Return presses it: the keys keep their place, one day is lit (19) and Left goes from there.
TEST_F(PopupsGameTest, TheQuitBoxOverTheCalendarKeepsTheKeysPlaceAndNothingUnderItActs)
{
    MakeSave();
    if (HasFatalFailure())
        return;
    const auto lit = [](int on, int off) {
        const std::string day = "expect-window calendarFrame/calendar/day/day";
        return day + std::to_string(on) + " hovered\n" + day + std::to_string(off) + " unhovered\n";
    };
    const char* const calendarStaysOpen =
        "+30 expect-window calendarFrame visible\n"
        "expect-no-log Calendar hidden.\n"
        "expect-window rightPanel/Calendar unhovered\n"
        "expect-window message visible\n";
    const std::string script = std::string(theMenuReady) + theContinued + theCalendarOpen +
                               "move calendarFrame/calendar/day/day20\n"
                               "+15 key Left\n"
                               "+15 " +
                               lit(19, 20) +
                               "key Escape\n"
                               "+20 expect-window message visible\n"
                               "key Space\n" +
                               calendarStaysOpen +
                               "key Right\n"
                               "+15 expect-window cancel hovered\n"
                               "expect-window ok unhovered\n"
                               "key Tab\n"
                               "+15 expect-window ok hovered\n"
                               "expect-window cancel unhovered\n"
                               "key Right\n"
                               "+15 key Return\n"
                               "+20 wait idle 100\n"
                               "expect-window message hidden\n"
                               "+10 " +
                               lit(19, 20) +
                               "key Left\n"
                               "+15 " +
                               lit(18, 19) +
                               // The pointer's own right click under the box acts on nothing
                               // either.
                               "key Escape\n"
                               "+20 click 20 20 right\n" +
                               calendarStaysOpen +
                               "key Escape\n"
                               "+20 wait idle 100\n"
                               "expect-window message hidden\n"
                               "expect-window calendarFrame visible\n"
                               "expect-no-log ERROR:\n"
                               "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("quitbox.txt", script)}), 0) << Stderr();
}

// Space, the right click's key and the keys' only way to close a pop-up, hands the keys back to
// the button the pop-up came from: at once after opening (the calendar), after a move inside (the
// phone book, the map), again when Return on that button opens it a second time, when the
// pointer opened it and the keys moved in it, and when the pointer moved in it between the keys.
// The next arrow goes on from that button.
TEST_F(PopupsGameTest, SpaceClosingAPopUpHandsTheKeysBackToItsButton)
{
    MakeSave();
    if (HasFatalFailure())
        return;
    const auto closedBySpace = [](const std::string& button, const std::string& log) {
        return "wait idle 100\n"
               "key Space\n"
               "wait log 100 " +
               log +
               " hidden.\n"
               "wait idle 100\n"
               "+15 expect-window rightPanel/" +
               button + " hovered\n";
    };
    // Return on the button the keys were handed back to opens the pop-up again.
    const auto again = [&closedBySpace](const std::string& button, const std::string& log) {
        return "key Return\n"
               "wait log 100 " +
               log + " shown.\n" + closedBySpace(button, log);
    };
    const std::string script = std::string(theMenuReady) + theContinued +
                               "+10 key Right\n"
                               "+15 key Down\n"
                               "+15 key Down\n"
                               "+15 expect-window rightPanel/Calendar hovered\n"
                               "key Return\n"
                               "wait log 100 Calendar shown.\n"
                               "wait idle 100\n" +
                               closedBySpace("Calendar", "Calendar") +
                               again("Calendar", "Calendar") +
                               "key Up\n"
                               "+15 expect-window rightPanel/Phone hovered\n"
                               "expect-window rightPanel/Calendar unhovered\n"
                               "key Return\n"
                               "wait log 100 Phonebook shown.\n"
                               "wait idle 100\n"
                               "key Down\n"
                               "+15 " +
                               closedBySpace("Phone", "Phonebook") + again("Phone", "Phonebook") +
                               "key Down\n"
                               "+15 key Down\n"
                               "+15 expect-window rightPanel/Map hovered\n"
                               "key Return\n"
                               "wait log 100 Map shown.\n"
                               "wait idle 100\n"
                               "key Down\n"
                               "+15 " +
                               closedBySpace("Map", "Map") + again("Map", "Map") +
                               "expect-window rightPanel/Phone unhovered\n"
                               "expect-window rightPanel/Calendar unhovered\n"
                               // Opened by the pointer, which takes the keys from the panel, and
                               // left by them.
                               "+10 click Calendar\n"
                               "wait log 100 Calendar shown.\n"
                               "wait idle 100\n"
                               "key Right\n"
                               "+15 " +
                               closedBySpace("Calendar", "Calendar") +
                               "key Up\n"
                               "+15 expect-window rightPanel/Phone hovered\n"
                               "expect-window rightPanel/Map unhovered\n"
                               // Opened by the keys, the pointer moved in it (which takes the
                               // button's light), then the keys again.
                               "key Down\n"
                               "+15 key Return\n"
                               "wait log 100 Calendar shown.\n"
                               "wait idle 100\n"
                               "move 300 300\n"
                               "+15 expect-window rightPanel/Calendar unhovered\n"
                               "key Right\n"
                               "+15 " +
                               closedBySpace("Calendar", "Calendar") +
                               "expect-no-log ERROR:\n"
                               "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("space.txt", script)}), 0) << Stderr();
}

// The Phone button shows the three contacts; Yui, Call: the ringing, "Connected to:" and her
// call event's first line.
TEST_F(PopupsGameTest, PhoneBookCallsYuiIntoHerCallEvent)
{
    MakeSave();
    if (HasFatalFailure())
        return;
    const std::string shot = "+2 screenshot " + myFolder + "/";
    const std::string script = std::string(theMenuReady) + theContinued +
                               "+10 click Phone\n"
                               "wait log 100 Phonebook shown.\n"
                               "wait idle 100\n"
                               "expect-window phonebookFrame/phonebook/phonebookaya visible\n"
                               "expect-window phonebookFrame/phonebook/phonebooksuzu hidden\n"
                               "click phonebookFrame/phonebook/phonebookyui\n"
                               "wait idle 100\n"
                               "click phonebookFrame/popup/info/call\n"
                               // The ringing lasts 122 ticks.
                               "+100 screenshot " +
                               myFolder + "/ringing.png\n" + "expect-no-log Starting Event\n" +
                               "wait log 100 Starting Event: 0x623f6fb7\n" + shot +
                               "connected.png\n" + theLineShown + "screenshot " + myFolder +
                               "/line.png\n" + "expect-no-log ERROR:\n" + "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("phone.txt", script)}), 0) << Stderr();
    // "Connected to:" in place of the dialling dots (x 700-890, y 290-330).
    EXPECT_GT(DifferingPixels(Shot("ringing"), Shot("connected"), 700, 290, 890, 330), 100);
    // Her line is typed into the text box (x 130-860, y 600-740).
    EXPECT_GT(DifferingPixels(Shot("connected"), Shot("line"), 130, 600, 860, 740), 1000);
}

}  // namespace
