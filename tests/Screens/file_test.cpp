// The save and load screen on the sample content: the real skin on the toolkit's Null renderer,
// the sample story, the Angel's real doll, and save files written through the engine bridge into
// the scratch application-data folder. The screen fader and the screen's own switch are not
// ticked, so a successful save or load shows as a fade-out that has begun.
#include "Engine/egdate.h"
#include "Main/audiomanager.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/paperdollmanager.h"
#include "Main/savefile.h"
#include "Main/screenfader.h"
#include "Main/screenfile.h"
#include "Main/screenmanager.h"
#include "Main/storyids.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetpaperdoll.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"
#include "../freshclicks.h"
#include "screensenv.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// These go to SetMode as plain numbers, so they have to agree with the screen's own numbering of
// its modes.
constexpr int kLoadMenu = 0;
constexpr int kLoadGame = 1;
constexpr int kSave = 2;
// Indices for GetListButton, in the order the Right key walks the buttons. Tests loop from RETURN
// to SELECT, so the order matters and not just the names.
enum
{
    RETURN,
    DETAILS,
    DELETE,
    SELECT
};

CEGUI::GUIContext& Gui()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

std::string Text(CEGUI::Window* window)
{
    return window->getText().c_str();
}

// Clicks the middle of the window through the real input path, so a window that is covered or out
// of view does not get the click. The containing window is looked up again before the press
// because windows slide and hide under a pointer that stands still. Two calls on the same row in
// quick succession count as a double click.
void Click(CEGUI::Window* window)
{
    const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
    RenaiWidgetFrame::MovePointer(area.left() + area.getWidth() / 2,
                                  area.top() + area.getHeight() / 2);
    Gui().updateWindowContainingMouse();
    Gui().injectMouseButtonDown(CEGUI::LeftButton);
    Gui().injectMouseButtonUp(CEGUI::LeftButton);
}

RenaiWidgetPaperDoll* Angel()
{
    return RenaiPaperDollManager::GetSingleton()->GetPaperDoll(story::kAngel, 0);
}

void Key(CEGUI::Key::Scan key)
{
    Gui().injectKeyDown(key);
    Gui().injectKeyUp(key);
}

// Takes the screen away once after all tests have run, since SetUpTestSuite registers it once and
// the tests share it. The checks cover a run in which the managers or the screen never came up.
class FileScreenEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
        if (screens != nullptr && screens->Get("File") != nullptr)
            screens->UnregisterScreen("File");
    }
};
// Runs during static initialisation, before the tests start. GoogleTest owns the environment from
// here on and deletes it.
const auto* const theEnvironment = ::testing::AddGlobalTestEnvironment(new FileScreenEnvironment);

// Drives one shared screen object through its modes. A test writes its saves first, then opens the
// screen, because the preselected slot depends on the files found at that time. Input goes in as
// clicks and keys, time passes only through Tick, and results are read from the windows, the files
// and the log.
class FileScreenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartScreensEnvironment());
        // The name may already be registered when the suite is set up again, and the screen must
        // not be registered twice.
        if (RenaiScreenManager::GetSingleton()->Get("File") == nullptr)
            RenaiScreenManager::GetSingleton()->RegisterScreen("File", 4);
        // The Null renderer leaves the cursor unconstrained, which loses injected positions.
        const CEGUI::Rectf screen(0, 0, 1024, 768);
        Gui().getMouseCursor().setConstraintArea(&screen);
    }

    // Gives each test an empty save folder and a fresh story. One test also calls this by hand
    // between its cases, so it must work more than once in a test.
    void SetUp() override
    {
        // Without this the last click of one test and the first of the next could pass for a
        // double click.
        RenaiForgetClicks();
        // Matching ".sav" anywhere in the name also catches names such as those ending in ".kept".
        // Some tests put a folder with content where a save belongs, hence remove_all and not
        // remove.
        for (const auto& entry : std::filesystem::directory_iterator(ScreensDataFolder()))
        {
            // The saves and the copies kept beside them.
            if (entry.path().filename().string().find(".sav") != std::string::npos)
                std::filesystem::remove_all(entry.path());
        }
        // Drops what the previous test did to the running game, such as changed variables or an
        // event begun to create unsaved changes.
        ASSERT_EQ(Engine()->LoadDefaultVolatiles(), 0);
        myScreen = static_cast<RenaiScreenFile*>(RenaiScreenManager::GetSingleton()->Get("File"));
        ASSERT_NE(myScreen, nullptr);
    }

    // Leaves the shared screen as if the player had walked out of it. The box is dismissed while
    // the screen still shows, and FadeOutComplete is called by hand because the fader is not
    // ticked. The busy check comes last, so a test that leaves the engine blocked fails itself and
    // not its successor.
    void TearDown() override
    {
        if (myShown)
        {
            DismissBox();
            myScreen->Hide();
            myScreen->FadeOutComplete();
        }
        // Ends a fade-out that a successful save or load began; otherwise Leaving would be true
        // from the start in the next test.
        RenaiScreenFader::GetSingleton()->Reset();
        Tick(120);
        RenaiWidgetMoverManager::GetSingleton()->Clear();
        RenaiPaperDollManager::GetSingleton()->Reset();
        EXPECT_FALSE(Engine()->IsBusy());
    }

    // A save of the running game in the slot, with its record changed by edit.
    static void WriteSave(int slot, const std::function<void(SfMetaData_t&)>& edit = nullptr)
    {
        // The record is filled from the running game and edit runs last, so a test names just the
        // fields it cares about. Even the version and the magic go out as edited, which is how the
        // tests make files this build refuses.
        SfMetaData_t record{};
        ASSERT_EQ(Engine()->GetSlotMetaDataFromCurrentGame(&record), 0);
        SaveFileCopyString(record.memo, "memo");
        if (edit)
            edit(record);
        ASSERT_EQ(Engine()->Save(Path(slot).c_str(), &record, false), 0);
    }

    // Tests use the same path function as the engine bridge's slots, so a file put here by hand
    // appears in the list under that slot.
    static std::string Path(int slot) { return SaveSlotPath(ScreensDataFolder().c_str(), slot); }

    // The header still checks, the rest of the file does not: a load fails.
    static void CorruptBody(int slot)
    {
        // Opening for both reading and writing keeps the file's content; an output stream alone
        // would empty it, and then the header would fail too.
        std::fstream file(Path(slot), std::ios::in | std::ios::out | std::ios::binary);
        // Past the header by 64 bytes, so the two bytes written land in the body.
        file.seekp(SAVE_FILE_HEADER_SIZE + 64);
        file.put('\x5a');
        file.put('\xa5');
    }

    // "(none)" stands for a slot whose record cannot be read, whether the file is absent or of
    // another version.
    static std::string Memo(int slot)
    {
        SfMetaData_t record{};
        return Engine()->GetSlotMetaDataFromFile(slot, &record) == 0 ? record.memo : "(none)";
    }

    // A larger number makes an older file. A slot without this call keeps the time of its writing,
    // so with SetTime(4, 60) a slot 3 written just before is the newer one.
    static void SetTime(int slot, int secondsAgo)
    {
        std::filesystem::last_write_time(Path(slot), std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::seconds(secondsAgo));
    }

    // Shows the screen in the mode, lets the list slide in and dismisses the greeting.
    void Open(int mode)
    {
        // The mode is set before Show, which fills the list and chooses the slot for it.
        // FadeInComplete stands in for the fader, which nobody ticks here.
        myScreen->SetMode(mode);
        myScreen->Show();
        myShown = true;
        myScreen->FadeInComplete();
        Tick(30);
        DismissBox();
    }

    // The same with the greeting answered by Return: the pointer does not move.
    void OpenByTheKeys(int mode)
    {
        myScreen->SetMode(mode);
        myScreen->Show();
        myShown = true;
        myScreen->FadeInComplete();
        // Longer than the wait in Open, because Return is pressed once here, while DismissBox goes
        // on clicking until the box has gone.
        Tick(150);
        EXPECT_TRUE(Box().IsVisible());
        Key(CEGUI::Key::Return);
        Tick(50);
    }

    // Escape as the client delivers it: to the toolkit, then the screen's key-up.
    void Escape()
    {
        Key(CEGUI::Key::Escape);
        myScreen->HandleKeyUp(CEGUI::Key::Escape);
        Tick(15);
    }

    // Fires the wheel event straight at the first row, so it does not matter where the pointer is.
    // Negative changes scroll towards higher slots.
    void Wheel(int notches)
    {
        for (int i = 0; i < notches; ++i)
        {
            CEGUI::MouseEventArgs wheel(Row(0));
            wheel.wheelChange = -1.0f;
            Row(0)->fireEvent(CEGUI::Window::EventMouseWheel, wheel, CEGUI::Window::EventNamespace);
        }
    }

    // Clicks until the box has gone, since one click need not be enough. The limit of 20 keeps a
    // stuck box from hanging the test; the caller's next check fails instead. The closing ticks
    // run even when no box was up, so callers can count on settled windows.
    void DismissBox()
    {
        for (int i = 0; i < 20 && Box().IsVisible(); ++i)
        {
            Click(Box().GetWindow());
            Tick(5);
        }
        Tick(50);
    }

    // The movers, the dolls and the message box; not the fader nor the screen switch.
    void Tick(int n)
    {
        // One round advances everything that moves by a single step, so the counts passed in are
        // steps and not milliseconds.
        for (int i = 0; i < n; ++i)
        {
            RenaiPaperDollManager::GetSingleton()->Tick();
            RenaiWidgetMoverManager::GetSingleton()->Tick();
            RenaiAudioManager::GetSingleton()->Tick();
            myScreen->GetTextBox().Tick();
        }
    }

    RenaiWidgetMessageBox& Box() { return myScreen->GetTextBox(); }
    CEGUI::Window* Button(int index) { return myScreen->GetListButton(index); }
    CEGUI::Window* Row(int index) { return myScreen->GetRow(index); }
    // A row's fields sit in its "data" window, which is hidden as a whole when the slot holds no
    // readable save.
    CEGUI::Window* Field(int row, const char* name)
    {
        return findWindow(Row(row), std::string("data/") + name);
    }
    CEGUI::Window* Overview(const char* name) { return findWindow(myScreen->GetOverview(), name); }
    float Position() { return myScreen->GetScrollbar()->getScrollPosition(); }
    // The position among the rows on screen, not the slot. It is -1 when the selected slot is
    // scrolled out of view, although GetSelectedSlot still names it then.
    int SelectedIndex()
    {
        for (int i = 0; i < RenaiScreenFile::NUM_ROWS; ++i)
        {
            if (Row(i) == myScreen->GetSelectedRow())
                return i;
        }
        return -1;
    }
    // As the fader gets no ticks, a fade-out that has begun stays unfinished, and this remains
    // true until TearDown resets the fader.
    bool Leaving() { return !RenaiScreenFader::GetSingleton()->IsDone(); }
    std::string Message() { return Text(Box().GetConsole()); }

    // Answers the question on screen: option 0 "Yes.", 1 "No.".
    void Answer(int option)
    {
        // Checking the caption first keeps a swapped order of the options from answering the
        // opposite of what the test means.
        ASSERT_EQ(Text(Box().GetOption(option)), option == 0 ? "Yes." : "No.");
        // The event goes straight to the option, so the pointer stays where it is; tests that care
        // about real input use Click or Key instead.
        CEGUI::MouseEventArgs args(Box().GetOption(option));
        args.button = CEGUI::LeftButton;
        args.clickCount = 1;
        Box().GetOption(option)->fireEvent(CEGUI::Window::EventMouseButtonUp, args,
                                           CEGUI::Window::EventNamespace);
        Tick(30);
    }

    // Returns the whole log and not just the current test's part, so the tests search for lines
    // that name their slot, path or value.
    static std::string LogText()
    {
        std::ifstream in(RenaiLogger::GetSingleton()->GetLogFilePath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    RenaiScreenFile* myScreen = nullptr;
    // Tells TearDown whether there is a visit to end. Tests that show the screen without Open have
    // to set it themselves.
    bool myShown = false;
};

// With slots 1 to 7 taken the first free one is 8. Without an autosave row the slot is position +
// row + 1, so 4 + 3 + 1 = 8 puts it in the fourth row.
TEST_F(FileScreenTest, SaveModePreselectsTheFirstFreeSlotAsTheFourthRow)
{
    for (int slot = 1; slot <= 7; ++slot)
        WriteSave(slot);
    WriteSave(0);  // the autosave takes no row when saving
    Open(kSave);
    EXPECT_EQ(myScreen->GetNumSlots(), 50u);
    EXPECT_FLOAT_EQ(Position(), 4.0f);
    EXPECT_EQ(SelectedIndex(), 3);
    EXPECT_EQ(myScreen->GetSelectedSlot(), 8u);
    EXPECT_TRUE(myScreen->GetMemo()->isVisible());
    EXPECT_EQ(Text(findWindow(myScreen->GetFileWindow(), "labelfile")), "Save");
    // An empty slot: Select saves, nothing else applies.
    EXPECT_FALSE(Button(SELECT)->isDisabled());
    EXPECT_TRUE(Button(DETAILS)->isDisabled());
    EXPECT_TRUE(Button(DELETE)->isDisabled());
    // The Angel walked in and is allowed to speak while the screen shows.
    EXPECT_EQ(Angel()->GetPositionNow(), 25);
    // This variable is 1 for as long as the screen shows and back at 0 once it has been left,
    // which another test checks.
    EXPECT_EQ(Engine()->GetVariable(story::kAngelOutfit1)->value, 1);
}

// The case with no free slot to offer: the choice falls on 50, still in the fourth row, as 46 + 3
// + 1 = 50.
TEST_F(FileScreenTest, SaveModeWithEverySlotTakenPreselectsTheLast)
{
    WriteSave(1);
    // Copies of one save are enough here, since the choice when saving depends on which slots are
    // taken and not on their content.
    for (int slot = 2; slot <= 50; ++slot)
        std::filesystem::copy_file(Path(1), Path(slot));
    Open(kSave);
    EXPECT_EQ(myScreen->GetSelectedSlot(), 50u);
    EXPECT_FLOAT_EQ(Position(), 46.0f);
    EXPECT_EQ(SelectedIndex(), 3);
    // Down on the last slot changes nothing.
    Key(CEGUI::Key::ArrowDown);
    EXPECT_EQ(myScreen->GetSelectedSlot(), 50u);
    EXPECT_EQ(SelectedIndex(), 3);
}

TEST_F(FileScreenTest, LoadModePicksTheNewestFileAndTheLowerSlotOnATie)
{
    WriteSave(0);
    WriteSave(3);
    WriteSave(9);
    WriteSave(12);
    SetTime(0, 300);
    SetTime(3, 100);
    SetTime(9, 20);
    SetTime(12, 20);
    // The two SetTime calls each read the clock, so their times differ slightly. Copying the time
    // makes a true tie, which slot 9 has to win.
    std::filesystem::last_write_time(Path(12), std::filesystem::last_write_time(Path(9)));
    Open(kLoadMenu);
    // The autosave row is shown: the list runs from slot 0, and slot 9 is the fourth row.
    EXPECT_EQ(myScreen->GetNumSlots(), 51u);
    EXPECT_EQ(myScreen->GetSelectedSlot(), 9u);
    // With the autosave listed, the slot is simply position + row: 6 + 3 = 9.
    EXPECT_FLOAT_EQ(Position(), 6.0f);
    EXPECT_EQ(SelectedIndex(), 3);
    EXPECT_FALSE(myScreen->GetMemo()->isVisible());
    for (int button : {SELECT, DETAILS, DELETE})
        EXPECT_FALSE(Button(button)->isDisabled());

    // Scrolled to the top: the autosave row shows no number, slot 1's row shows 1.
    myScreen->GetScrollbar()->setScrollPosition(0.0f);
    EXPECT_FALSE(findWindow(Row(0), "number")->isVisible());
    EXPECT_EQ(Row(0)->getID(), 0u);
    EXPECT_EQ(Text(findWindow(Row(1), "number")), "1");
    // The selection waits out of view and comes back with its row.
    EXPECT_EQ(myScreen->GetSelectedRow(), nullptr);
    // The position moved by one from 6, so slot 9 now sits one row higher: 7 + 2 = 9.
    myScreen->GetScrollbar()->setScrollPosition(7.0f);
    EXPECT_EQ(myScreen->GetSelectedSlot(), 9u);
    EXPECT_EQ(SelectedIndex(), 2);
}

TEST_F(FileScreenTest, LoadModeWithoutAReadableSaveLeavesOnlyReturn)
{
    // A file whose header does not check is no save.
    std::ofstream(Path(4)) << "not a save";
    // Slot 4 would be in the fourth row, so Row(3) below is the row of the file that is no save.
    Open(kLoadMenu);
    EXPECT_EQ(myScreen->GetSelectedRow(), nullptr);
    EXPECT_EQ(myScreen->GetSelectedSlot(), RenaiScreenFile::NO_SELECTION);
    EXPECT_EQ(myScreen->GetNumSlots(), 50u);
    for (int button : {SELECT, DETAILS, DELETE})
        EXPECT_TRUE(Button(button)->isDisabled());
    EXPECT_FALSE(Button(RETURN)->isDisabled());
    EXPECT_EQ(Text(Row(3)), "No save data!");
    EXPECT_FALSE(findWindow(Row(3), "data")->isVisible());
    // Keys with nothing selected select nothing.
    Key(CEGUI::Key::ArrowDown);
    Key(CEGUI::Key::ArrowUp);
    EXPECT_EQ(myScreen->GetSelectedRow(), nullptr);
    // With no slot selected, Return has nothing to load: it raises neither a question nor a
    // fade-out.
    Key(CEGUI::Key::Return);
    EXPECT_FALSE(Box().IsVisible());
    EXPECT_FALSE(Leaving());
}

// Slot 1 sets every ending bit of the first field, slot 2 mixes both fields, so the two rows
// together cover the full and the packed row of icons.
TEST_F(FileScreenTest, RowsShowTheRecordsFields)
{
    WriteSave(1, [](SfMetaData_t& r) {
        // The row shows the day after the stored one: April 15 is stored and "Apr 16th" expected.
        // The birthday in the overview is not shifted in this way.
        r.date = SerdesDateToScalar(1, 4, 15);
        r.cycle = 1;
        // Eleven bits are set, but 0x002 has no picture, which leaves the ten icons checked below.
        r.endingBits1 = 0x7FF;
        SaveFileCopyString(r.lastName, "Sato");
        SaveFileCopyString(r.firstName, "Hana");
        SaveFileCopyString(r.memo, "[colour='FFFF0000']x");
    });
    WriteSave(2, [](SfMetaData_t& r) {
        r.date = SerdesDateToScalar(3, 12, 31);
        r.cycle = 40;
        r.endingBits1 = 0x004;   // Aya
        r.endingBits2 = 0x201;   // Alice and Suzu, the second kind
        r.endingBits1 |= 0x002;  // shows nothing
    });
    SetTime(1, 50);
    Open(kLoadMenu);
    EXPECT_EQ(Text(Field(0, "date")), "Apr 16th, 1st year");
    EXPECT_EQ(Text(Field(0, "cycle")), "1st cycle");
    EXPECT_EQ(Text(Field(0, "name")), "Sato Hana");
    // The row's own text carries "No save data!", so it has to be empty when the fields show a
    // save.
    EXPECT_EQ(Text(Row(0)), "");
    // The memo shows as typed: no markup applies to it.
    CEGUI::Window* memo = Field(0, "memo");
    EXPECT_EQ(Text(memo), "[colour='FFFF0000']x");
    // Had the markup been applied, just the "x" would be drawn. A width of more than five of them
    // shows that the brackets are drawn too.
    const float drawn = memo->getRenderedString().getHorizontalExtent(memo);
    EXPECT_GT(drawn, 5.0f * memo->getFont()->getTextExtent("x"));

    CEGUI::Window* icons = Field(0, "ending");
    // The order in which the icons appear, which is not the order of the bits.
    const char* const order[] = {"Alice", "Aya",   "Hiroshi", "Kasumi", "Kazuki",
                                 "Kiku",  "Naoko", "Suzu",    "Rena",   "Yui"};
    for (int k = 0; k < 10; ++k)
    {
        CEGUI::Window* icon = icons->getChildAtIdx(k);
        EXPECT_TRUE(icon->isVisible()) << k;
        EXPECT_EQ(Text(icon), "");
        EXPECT_EQ(std::string(icon->getProperty("Image").c_str()),
                  std::string("calendarbg/") + order[k]);
    }
    // Year 3, December 31 is the game's last day; the next day is shown as the game counts it.
    EXPECT_EQ(Text(Field(1, "cycle")), "40th cycle");
    // The icons close up from the left whichever field they come from: Alice and Suzu of the
    // second field carry the suffix "a", and Aya of the first stands between them.
    CEGUI::Window* second = Field(1, "ending");
    EXPECT_EQ(std::string(second->getChildAtIdx(0)->getProperty("Image").c_str()),
              "calendarbg/Alicea");
    EXPECT_EQ(std::string(second->getChildAtIdx(1)->getProperty("Image").c_str()),
              "calendarbg/Aya");
    EXPECT_EQ(std::string(second->getChildAtIdx(2)->getProperty("Image").c_str()),
              "calendarbg/Suzua");
    // The bit 0x002 takes no place either, so the fourth icon stays hidden.
    EXPECT_FALSE(second->getChildAtIdx(3)->isVisible());
}

// Names and memos in a header are checked as UTF-8: a sequence cut by the field's end, or by the
// terminator, shows as U+FFFD and nothing after the terminator joins the text.
TEST_F(FileScreenTest, RowsShowCutCharactersOfNamesAndMemosAsReplacements)
{
    // 509 letters and two bytes make 511, which with the terminator fills the field. The two bytes
    // begin a four-byte character that has no room to finish.
    const std::string longName = std::string(509, 'b') + "\xF0\x9F";  // 511 bytes, the field's end
    WriteSave(1, [&](SfMetaData_t& r) {
        // Two bytes of a three-byte character, cut by the terminator. The pair is expected to show
        // as a single replacement character, not as one for each byte.
        SaveFileCopyString(r.lastName, "Ann\xE6\xBC");
        SaveFileCopyString(r.firstName, longName.c_str());
        r.quirks = 0x41;  // the byte after the first name's terminator
        SaveFileCopyString(r.memo, "Memo \xC3");
    });
    Open(kLoadMenu);
    ASSERT_EQ(myScreen->GetSelectedSlot(), 1u);
    // U+FFFD written as UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    // The name is far wider than its box: cut with "...".
    const std::string name = Text(Field(0, "name"));
    // rfind with position 0 tests for a prefix: the last name and its replacement, a space, then
    // the first name.
    EXPECT_EQ(name.rfind("Ann" + replacement + " bbbb", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 3), "...");
    EXPECT_EQ(Text(Field(0, "memo")), "Memo " + replacement);
}

// A name or a memo wider than its box, in the list and in the overview, is cut with "..." on
// whole letters and drawn inside the box; one that fits is shown whole.
TEST_F(FileScreenTest, LongNamesAndMemosAreCutWithAnEllipsisInTheListAndTheOverview)
{
    // One row of the widest letters, one with long but ordinary text and one that fits, so both
    // sides of the cut are covered.
    const struct
    {
        const char* last;
        std::string first;
        std::string memo;
    } rows[] = {{"Sato", std::string(120, 'W'), std::string(120, 'M')},
                {"Konstantinopoulou-Vanderbilt", "Alexandrina Maximiliana Josephine",
                 "Before the festival: ask Aya about the summer trip to the mountain resort"},
                {"Sato", "Hana", "Exams"}};
    for (int slot = 1; slot <= 3; ++slot)
    {
        WriteSave(slot, [&](SfMetaData_t& r) {
            SaveFileCopyString(r.lastName, rows[slot - 1].last);
            SaveFileCopyString(r.firstName, rows[slot - 1].first.c_str());
            SaveFileCopyString(r.memo, rows[slot - 1].memo.c_str());
        });
        // 10, 20 and 30 seconds of age put slot 1 first as the preselected one.
        SetTime(slot, 10 * slot);  // the first is the newest
    }
    Open(kLoadGame);
    ASSERT_EQ(myScreen->GetSelectedSlot(), 1u);
    // Checks that the drawn text stays inside its box and that what stands before "..." is an
    // unchanged beginning of the full text. The texts that fit are recognised by their wording, so
    // another short row in the table has to be named here as well.
    const auto expectFits = [](CEGUI::Window* window, const std::string& full) {
        const std::string shown = Text(window);
        EXPECT_LE(window->getRenderedString().getHorizontalExtent(window),
                  window->getPixelSize().d_width)
            << shown;
        if (full == "Sato Hana" || full == "Exams")
        {
            EXPECT_EQ(shown, full);
            return;
        }
        // An ellipsis behind almost nothing would also fit the box, so a minimum length is asked
        // for. The assertion leaves the lambda, not the test.
        ASSERT_GT(shown.size(), 12u) << "the box holds more than a few letters";
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        EXPECT_EQ(full.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << shown;
    };
    for (int slot = 1; slot <= 3; ++slot)
    {
        const std::string full = std::string(rows[slot - 1].last) + " " + rows[slot - 1].first;
        SCOPED_TRACE(full);
        expectFits(Field(slot - 1, "name"), full);
        expectFits(Field(slot - 1, "memo"), rows[slot - 1].memo);
        Click(Row(slot - 1));
        ASSERT_EQ(myScreen->GetSelectedSlot(), static_cast<unsigned>(slot));
        // The handler switches between list and overview, so the second call below brings the list
        // back for the next row's click.
        myScreen->HandleDetails(CEGUI::EventArgs());
        Tick(40);
        expectFits(Overview("name"), full);
        myScreen->HandleDetails(CEGUI::EventArgs());
        Tick(40);
    }
}

// Every caption of the overview shows whole, and the widest value its field can take leaves room
// between the caption and itself: the longest birthday of each month, "AB", three digits and a
// percentage.
TEST_F(FileScreenTest, OverviewCaptionsShowWholeWithRoomBeforeTheirValues)
{
    WriteSave(1);
    Open(kLoadGame);
    myScreen->HandleDetails(CEGUI::EventArgs());
    Tick(40);
    EXPECT_EQ(Text(Overview("captionartmusic")), "Art & music");
    const auto drawn = [](CEGUI::Window* window) {
        return window->getRenderedString().getHorizontalExtent(window);
    };
    CEGUI::Window* overview = myScreen->GetOverview();
    int captions = 0;
    for (size_t i = 0; i < overview->getChildCount(); ++i)
    {
        CEGUI::Window* caption = overview->getChildAtIdx(i);
        const std::string name = caption->getName().c_str();
        // The overview's children are told apart by name: "captionbirthday" labels the window
        // "birthday", which is why the first seven letters are cut off below.
        if (name.rfind("caption", 0) != 0)
            continue;
        ++captions;
        SCOPED_TRACE(name);
        const CEGUI::Rectf box = caption->getUnclippedInnerRect().get();
        EXPECT_LE(drawn(caption), box.getWidth());
        // The width of an "M" in the caption's own font is the least gap allowed between caption
        // and value.
        const float room = caption->getFont()->getTextExtent("M");
        CEGUI::Window* value = Overview(name.substr(7).c_str());
        ASSERT_NE(value, nullptr);
        std::vector<std::string> widest;
        if (name == "captionbirthday")
        {
            // Which month is widest depends on the font, so the last day of all twelve is tried.
            // Both tables are indexed by the month's number, starting from 1.
            for (int month = 1; month <= 12; ++month)
                widest.push_back(std::string(EgDate::theMonthNames[month]) + " " +
                                 RenaiOrdinal(EgDate::theDaysOfMonth[month]));
        }
        else if (name == "captionbloodtype")
            widest.push_back("AB");
        else if (name == "captionphysical" || name == "captionmental")
            widest.push_back("100%");
        else
            widest.push_back("100");
        // The live window is borrowed for measuring, and its text goes back once the candidates
        // have been tried.
        const CEGUI::String kept = value->getText();
        for (const std::string& text : widest)
        {
            value->setText(text);
            // The values are set against the right edge, so the left end of the text is that edge
            // less the drawn width.
            const float valueLeft = value->getUnclippedInnerRect().get().right() - drawn(value);
            EXPECT_LE(drawn(value), value->getPixelSize().d_width) << text;
            EXPECT_GE(valueLeft - (box.left() + drawn(caption)), room) << text;
        }
        value->setText(kept);
    }
    // Guards the loop itself: if the captions were renamed, none would match and every check above
    // would be skipped without a word.
    EXPECT_EQ(captions, 14);
}

// Another version, or a record of another build's cipher key, is unreadable: no save to list,
// and the newest save this build reads is the one preselected.
TEST_F(FileScreenTest, SavesOfAnotherVersionOrKeyShowAsNoSaveData)
{
    // Made older than the unreadable files, so being chosen shows that those are passed over and
    // not merely beaten on time.
    WriteSave(2);
    SetTime(2, 100);
    WriteSave(3, [](SfMetaData_t& r) { r.version = 3; });
    WriteSave(4, [](SfMetaData_t& r) { r.version = 0x7fffffff; });
    // Flips two bits of the magic, enough for the record to count as no save of this game.
    WriteSave(5, [](SfMetaData_t& r) { r.magic ^= 0x01000100; });
    Open(kLoadMenu);
    EXPECT_EQ(myScreen->GetSelectedSlot(), 2u);
    for (int row : {2, 3, 4})
    {
        // No autosave exists, so row 2 holds slot 3 and so on.
        EXPECT_EQ(Row(row)->getID(), static_cast<unsigned>(row + 1));
        EXPECT_EQ(Text(Row(row)), "No save data!") << row;
        EXPECT_FALSE(findWindow(Row(row), "data")->isVisible()) << row;
    }
    // The log says why, once however often the list is filled.
    myScreen->GetScrollbar()->setScrollPosition(1.0f);
    myScreen->GetScrollbar()->setScrollPosition(0.0f);
    const std::string log = LogText();
    const std::string warning = "WARNING: Unreadable save: " + Path(3) +
                                ": save version 3 is not the version this build reads (2).\n";
    EXPECT_NE(log.find(warning), std::string::npos);
    // The first and the last place of the text agree, so it stands in the log once although
    // scrolling has refilled the list.
    EXPECT_EQ(log.find(warning), log.rfind(warning));
    EXPECT_NE(log.find("WARNING: Unreadable save: " + Path(5) + ": not a save of this game"),
              std::string::npos);
}

// A save refused by the disk names the error in the log, not only the slot.
TEST_F(FileScreenTest, AFailedSaveLogsWhy)
{
    // A folder with something in it sits where the file belongs, so the save cannot replace it.
    // The folder must still be there afterwards.
    std::filesystem::create_directories(Path(2) + "/inside");
    Open(kSave);
    // The first free slot is 1, so slot 2 has to be chosen by hand.
    ASSERT_EQ(myScreen->GetSelectedSlot(), 1u);
    Click(Row(1));  // slot 2: "No save data!", so no question first
    ASSERT_EQ(myScreen->GetSelectedSlot(), 2u);
    Click(Button(SELECT));
    Tick(150);
    EXPECT_FALSE(Leaving());
    EXPECT_NE(LogText().find("WARNING: Could not save slot 2: " + Path(2) + ": Is a directory.\n"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(Path(2) + "/inside"));
    // The autosave's slot is refused for its own reason, not the last save's.
    EXPECT_EQ(myScreen->ModifyFileData(0, 1), -1);
    EXPECT_NE(LogText().find("WARNING: Could not save slot 0: it is the autosave's slot.\n"),
              std::string::npos);
}

// A slot showing "No save data!" over a file of another version is asked about before it is
// saved into; "Yes." keeps the other file aside.
TEST_F(FileScreenTest, SavingOverAFileThisBuildCannotReadAsksFirst)
{
    WriteSave(1, [](SfMetaData_t& r) { r.version = 3; });
    std::ifstream in(Path(1), std::ios::binary);
    const std::string other((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Open(kSave);
    Click(Row(0));
    ASSERT_EQ(myScreen->GetSelectedSlot(), 1u);
    ASSERT_EQ(Text(Row(0)), "No save data!");
    // "No." comes first, because "Yes." replaces the file and there would be no foreign save left
    // to ask about.
    for (int answer : {1, 0})
    {
        myScreen->GetMemo()->setText("mine");
        Key(CEGUI::Key::Return);
        Tick(10);
        EXPECT_EQ(Message(), "Are you sure you want to overwrite the selected file?");
        EXPECT_FALSE(Leaving());
        Answer(answer);
        // After "No." the foreign file is still in place and unreadable, hence "(none)"; after
        // "Yes." the new memo can be read.
        EXPECT_EQ(Memo(1), answer == 1 ? "(none)" : "mine");
    }
    EXPECT_TRUE(Leaving());
    std::ifstream kept(Path(1) + ".kept", std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(kept)),
                            std::istreambuf_iterator<char>()) == other)
        << "the other version's file is kept as it was";
}

TEST_F(FileScreenTest, OrdinalsPastTheTablesAreBuilt)
{
    // The last two digits decide before the last one does: 112 ends in 2 but becomes "112th",
    // whereas 123 becomes "123rd". A negative number takes the ending of its absolute value.
    const std::pair<int, const char*> cases[] = {{1, "1st"},     {22, "22nd"},   {31, "31st"},
                                                 {32, "32nd"},   {111, "111th"}, {112, "112th"},
                                                 {123, "123rd"}, {-1, "-1st"}};
    for (const auto& [number, text] : cases)
        EXPECT_EQ(RenaiOrdinal(number), text) << number;
}

TEST_F(FileScreenTest, OverviewShowsTheSaveAndALooseBloodTypeAsAQuestionMark)
{
    WriteSave(0, [](SfMetaData_t& r) { r.bloodType = 3; });
    WriteSave(6, [](SfMetaData_t& r) {
        // These stats are stored in hundredths and shown with the fraction dropped: 7500 gives 75,
        // 9999 gives 99 and not 100, 4321 gives 43 and 99 gives 0. The charm level is shown as
        // stored.
        r.stats.physical = 7500;
        r.stats.mental = 9999;
        r.stats.literature = 4321;
        r.stats.popularity = 99;
        r.stats.charm.level = 17;
        r.birthday = SerdesDateToScalar(0, 4, 16);
        // Outside the known blood types. It has to show as "?" and be logged, while the autosave's
        // 3 shows as "AB".
        r.bloodType = 7;
        r.quirks = 0x040 | 0x008 | 0x100;
        SaveFileCopyString(r.lastName, "Sato");
        SaveFileCopyString(r.firstName, "Hana");
    });
    // Ages the autosave so that slot 6 is the preselected one.
    SetTime(0, 100);
    Open(kLoadGame);
    ASSERT_EQ(myScreen->GetSelectedSlot(), 6u);
    myScreen->HandleDetails(CEGUI::EventArgs());
    Tick(40);
    EXPECT_TRUE(myScreen->GetOverview()->isVisible());
    EXPECT_FALSE(myScreen->GetFileWindow()->isVisible());
    // The Angel followed the overview: (x + 0.75) x 100 at its resting place.
    const float x = getRelativeXPosition(myScreen->GetOverview());
    // At rest the overview's right edge lies on the middle of the screen.
    EXPECT_NEAR(x, 0.5f - getRelativeWidth(myScreen->GetOverview()), 1e-4f);
    // The cast drops the fraction, so the expected position is rounded towards zero just like the
    // doll's.
    EXPECT_EQ(Angel()->GetPositionNow(), static_cast<short>((x + 0.75f) * 100.0f));

    EXPECT_EQ(Text(Overview("filenumber")), "6");
    EXPECT_EQ(Text(Overview("name")), "Sato Hana");
    EXPECT_EQ(Text(Overview("birthday")), "April 16th");
    EXPECT_EQ(Text(Overview("bloodtype")), "?");
    EXPECT_NE(LogText().find("Invalid blood type 7"), std::string::npos);
    EXPECT_EQ(Text(Overview("physical")), "75%");
    EXPECT_EQ(Text(Overview("mental")), "99%");
    EXPECT_EQ(Text(Overview("literature")), "43");
    EXPECT_EQ(Text(Overview("popularity")), "0");
    EXPECT_EQ(Text(Overview("charm")), "17");
    const char* const quirks[] = {"quirks/QuirksGreenAmbitious", "quirks/QuirksGreenLucky",
                                  "quirks/QuirksGreenScatterbrained",
                                  "quirks/QuirksGreenEncyclopaedic"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(
            std::string(
                Overview(("quirk" + std::to_string(i)).c_str())->getProperty("Image").c_str()),
            quirks[i]);

    // Back to the list; the autosave's overview has no number and a known blood type.
    myScreen->HandleDetails(CEGUI::EventArgs());
    Tick(40);
    EXPECT_TRUE(myScreen->GetFileWindow()->isVisible());
    EXPECT_FALSE(myScreen->GetOverview()->isVisible());
    myScreen->GetScrollbar()->setScrollPosition(0.0f);
    Click(Row(0));
    ASSERT_EQ(myScreen->GetSelectedSlot(), 0u);
    myScreen->HandleDetails(CEGUI::EventArgs());
    Tick(40);
    EXPECT_EQ(Text(Overview("filenumber")), "");
    EXPECT_EQ(Text(Overview("bloodtype")), "AB");
}

// Saves twice in one visit, first over a taken slot and then into a free one, to show that just
// the first raises the question.
TEST_F(FileScreenTest, SavingIntoAnEmptySlotAsksNothingAndOverwriteAsksFirst)
{
    WriteSave(1, [](SfMetaData_t& r) { SaveFileCopyString(r.memo, "old"); });
    Open(kSave);
    ASSERT_EQ(myScreen->GetSelectedSlot(), 2u);
    Click(Row(0));  // slot 1, taken
    EXPECT_FALSE(Button(DETAILS)->isDisabled());
    // An unchanged time after "No." shows that the file was not even rewritten with the same
    // content.
    const auto before = std::filesystem::last_write_time(Path(1));
    Click(Button(SELECT));
    Tick(10);
    EXPECT_EQ(Message(), "Are you sure you want to overwrite the selected file?");
    // While the question shows, keys leave the screen alone.
    Key(CEGUI::Key::ArrowDown);
    EXPECT_EQ(myScreen->GetSelectedSlot(), 1u);
    Answer(1);
    EXPECT_EQ(std::filesystem::last_write_time(Path(1)), before);
    EXPECT_FALSE(Leaving());
    // Gives the question time to close and the dimmed list time to come back to full strength.
    Tick(60);
    EXPECT_FALSE(Box().IsVisible());
    EXPECT_FLOAT_EQ(myScreen->GetFileWindow()->getAlpha(), 1.0f);

    Click(Row(1));  // slot 2, empty
    // Typed after the click on the row, so that choosing a slot cannot replace the text before it
    // is saved.
    myScreen->GetMemo()->setText("A new memo");
    Click(Button(SELECT));
    EXPECT_FALSE(Box().IsVisible());
    EXPECT_TRUE(Leaving());
    SfMetaData_t record;
    ASSERT_EQ(Engine()->GetSlotMetaDataFromFile(2, &record), 0);
    EXPECT_STREQ(record.memo, "A new memo");
}

TEST_F(FileScreenTest, ACorruptedSlotsLoadKeepsItsMessageUntilClicked)
{
    WriteSave(5);
    // The header still reads, so the slot is listed and preselected; the damage comes to light
    // when the file is loaded.
    CorruptBody(5);
    Open(kLoadMenu);
    ASSERT_EQ(myScreen->GetSelectedSlot(), 5u);
    Click(Button(SELECT));
    Tick(150);
    EXPECT_EQ(Message(), "Oh no!  This file looks like it's corrupted.");
    EXPECT_FALSE(Leaving());
    // Far more ticks than the message needed to appear: it has to wait for a click and not close
    // by itself.
    Tick(200);
    EXPECT_TRUE(Box().IsVisible());
    DismissBox();
    EXPECT_FALSE(Box().IsVisible());
    EXPECT_FLOAT_EQ(myScreen->GetFileWindow()->getAlpha(), 1.0f);
    // A load that failed must not leave the engine blocked behind the closed message.
    EXPECT_FALSE(Engine()->IsBusy());
}

// Two deletions, one that works from the overview and one that fails from the list, because each
// leaves the screen in a different state.
TEST_F(FileScreenTest, DeletingFromTheOverviewBringsTheListBackAndAFailedDeleteSaysSo)
{
    WriteSave(3);
    WriteSave(4);
    SetTime(4, 60);
    Open(kLoadGame);
    ASSERT_EQ(myScreen->GetSelectedSlot(), 3u);
    myScreen->HandleDetails(CEGUI::EventArgs());
    Tick(40);
    // Button 1 of the overview deletes; button 2, used in the test of a failed load, loads.
    Click(myScreen->GetOverviewButton(1));
    Tick(10);
    EXPECT_EQ(Message(), "Are you sure you wish to delete the selected file?");
    Answer(0);
    Tick(40);
    EXPECT_FALSE(std::filesystem::exists(Path(3)));
    EXPECT_TRUE(myScreen->GetFileWindow()->isVisible());
    EXPECT_FALSE(myScreen->GetOverview()->isVisible());
    // The slot stays in the list as an empty row, and its buttons go dark with it.
    EXPECT_EQ(Text(Row(2)), "No save data!");
    for (int button : {SELECT, DETAILS, DELETE})
        EXPECT_TRUE(Button(button)->isDisabled());

    // Slot 4's file goes behind the screen's back and cannot be removed.
    Click(Row(3));
    ASSERT_EQ(myScreen->GetSelectedSlot(), 4u);
    std::filesystem::remove(Path(4));
    std::filesystem::create_directories(Path(4) + "/blocked");
    Click(Button(DELETE));
    Tick(10);
    Answer(0);
    Tick(150);
    EXPECT_EQ(Message(), "Oh no!  For some reason, I couldn't delete the file.");
    // The file could not be removed, so the row keeps showing the record it was filled with.
    EXPECT_TRUE(findWindow(Row(3), "data")->isVisible());
    EXPECT_TRUE(Box().IsVisible());
}

TEST_F(FileScreenTest, LeftAndRightFollowTheEnabledButtons)
{
    struct Case
    {
        int mode;
        int from;
        CEGUI::Key::Scan key;
        int to;  // -1: the keyboard stays where it was
    };
    // An empty slot is selected: Details and Delete are disabled.
    const Case cases[] = {
        {kLoadGame, RETURN, CEGUI::Key::ArrowRight, -1},
        {kSave, RETURN, CEGUI::Key::ArrowRight, SELECT},
        {kSave, SELECT, CEGUI::Key::ArrowLeft, RETURN},
        {kSave, SELECT, CEGUI::Key::ArrowRight, RETURN},
    };
    WriteSave(1);
    for (const Case& c : cases)
    {
        // The cases reuse the screen, so each one ends by hiding it again.
        Open(c.mode);
        myScreen->GetScrollbar()->setScrollPosition(0.0f);
        // The rows count from slot 1 here, as there is no autosave: row 1 is slot 2 and row 2 is
        // slot 3. Slot 1 is the one that is taken.
        Click(Row(c.mode == kSave ? 1 : 2));  // slot 2 or 3: empty
        Key(CEGUI::Key::Space);               // clears the keyboard
        // A pointer entering a button gives it the keyboard, which puts the walk at the wanted
        // start without pressing keys.
        CEGUI::WindowEventArgs enter(Button(c.from));
        Button(c.from)->fireEvent(CEGUI::Window::EventMouseEntersSurface, enter,
                                  CEGUI::Window::EventNamespace);
        Key(c.key);
        EXPECT_EQ(myScreen->GetKeyboardFocus(), c.to < 0 ? Button(c.from) : Button(c.to))
            << c.mode << " " << c.from;
        DismissBox();
        myScreen->Hide();
        Tick(20);
    }
}

// Visits the screen twice in each mode and compares where the first Right lands. A button still
// lit or focused from the earlier visit would shift the second result.
TEST_F(FileScreenTest, ASecondVisitsFirstArrowStartsWhereAFreshVisitDoes)
{
    WriteSave(1);
    RenaiWidgetFrame::MovePointer(1, 1);  // off the buttons: any hover is the keys'
    // Load: slot 1 selected, every button enabled; save: slot 2, only Return and Select.
    for (int mode : {kLoadGame, kSave})
    {
        // The greeting has to go by key, since a click would move the pointer and the hover would
        // no longer be the keys' alone.
        OpenByTheKeys(mode);
        Key(CEGUI::Key::ArrowRight);
        CEGUI::Window* fresh = myScreen->GetKeyboardFocus();
        ASSERT_NE(fresh, nullptr) << mode;
        myScreen->Hide();
        myScreen->FadeOutComplete();
        Tick(20);

        OpenByTheKeys(mode);
        EXPECT_FALSE(Box().IsVisible()) << mode;
        for (int i = RETURN; i <= SELECT; ++i)
            EXPECT_FALSE(isButtonHovering(Button(i))) << mode << " " << i;
        Key(CEGUI::Key::ArrowRight);
        EXPECT_EQ(myScreen->GetKeyboardFocus(), fresh) << mode;
        myScreen->Hide();
        myScreen->FadeOutComplete();
        Tick(20);
    }
}

TEST_F(FileScreenTest, AMouseMoveHandsTheKeysHoverBackToThePointer)
{
    WriteSave(1);
    Open(kLoadGame);  // slot 1 selected: every button of the list enabled
    // Space clears the keyboard's place, so the first Right lands on Return and the second on
    // Details.
    Key(CEGUI::Key::Space);
    Key(CEGUI::Key::ArrowRight);
    Key(CEGUI::Key::ArrowRight);
    ASSERT_EQ(myScreen->GetKeyboardFocus(), Button(DETAILS));
    EXPECT_FALSE(isButtonHovering(Button(RETURN)));
    EXPECT_TRUE(isButtonHovering(Button(DETAILS)));
    EXPECT_FALSE(isMouseCursorVisible());
    Tick(15);
    const float width = getRememberedRelativeWidth(Button(DETAILS));
    // A hovered button grows to 1.2 times its remembered width, and the ticks let the growth
    // finish.
    EXPECT_NEAR(getRelativeWidth(Button(DETAILS)), width * 1.2f, 1e-5f);

    const CEGUI::Rectf area = Button(DELETE)->getUnclippedOuterRect().get();
    // A move alone, without a click, has to drop the keyboard's place, bring the cursor back and
    // light the button underneath.
    RenaiWidgetFrame::MovePointer(area.left() + area.getWidth() / 2,
                                  area.top() + area.getHeight() / 2);
    EXPECT_EQ(myScreen->GetKeyboardFocus(), nullptr);
    EXPECT_TRUE(isMouseCursorVisible());
    EXPECT_FALSE(isButtonHovering(Button(DETAILS)));
    EXPECT_TRUE(isButtonHovering(Button(DELETE)));
    // Details shrinks back while Delete grows, both within the same ticks.
    Tick(15);
    EXPECT_NEAR(getRelativeWidth(Button(DETAILS)), width, 1e-5f);
    EXPECT_NEAR(getRelativeWidth(Button(DELETE)), getRememberedRelativeWidth(Button(DELETE)) * 1.2f,
                1e-5f);
}

// Follows the selection past the last row. One press takes the next slot in the row below; the
// following press scrolls by one and keeps the slot.
TEST_F(FileScreenTest, DownAtTheBottomEdgeReachesANewSlotEverySecondPress)
{
    Open(kSave);  // slot 1 selected, the first row
    ASSERT_EQ(myScreen->GetSelectedSlot(), 1u);
    // Three presses go from slot 1 to slot 4 without scrolling, which brings the selection to the
    // fourth row.
    Key(CEGUI::Key::ArrowDown);
    Key(CEGUI::Key::ArrowDown);
    Key(CEGUI::Key::ArrowDown);
    EXPECT_EQ(myScreen->GetSelectedSlot(), 4u);
    EXPECT_EQ(SelectedIndex(), 3);
    // In each line the slot is row + scroll position + 1: 4 + 0 + 1 = 5, then 3 + 1 + 1 = 5 again,
    // then 4 + 1 + 1 = 6.
    const unsigned expected[][3] = {
        // slot, row, scroll position
        {5, 4, 0},
        {5, 3, 1},
        {6, 4, 1},
        {6, 3, 2},
    };
    for (const auto& step : expected)
    {
        Key(CEGUI::Key::ArrowDown);
        EXPECT_EQ(myScreen->GetSelectedSlot(), step[0]);
        EXPECT_EQ(SelectedIndex(), static_cast<int>(step[1]));
        EXPECT_FLOAT_EQ(Position(), static_cast<float>(step[2]));
    }
}

TEST_F(FileScreenTest, UpAfterTheWheelScrolledTheSelectionAwayBringsTheSlotAboveToTheTop)
{
    // The autosave adds a row at the top and shifts all others by one, so both layouts have to
    // lead to slot 9.
    for (const bool autosave : {false, true})
    {
        if (autosave)
            WriteSave(0);
        WriteSave(10);
        // Keeps the autosave from being the newest file, so slot 10 is preselected in both rounds.
        if (autosave)
            SetTime(0, 100);
        Open(kLoadMenu);
        ASSERT_EQ(myScreen->GetSelectedSlot(), 10u);
        for (int i = 0; i < 6; ++i)
        {
            CEGUI::MouseEventArgs wheel(Row(0));
            wheel.wheelChange = -1.0f;
            Row(0)->fireEvent(CEGUI::Window::EventMouseWheel, wheel, CEGUI::Window::EventNamespace);
        }
        // The selection is out of view but not lost: Up counts from slot 10 and not from the rows
        // that happen to show.
        ASSERT_EQ(myScreen->GetSelectedRow(), nullptr);
        Key(CEGUI::Key::ArrowUp);
        EXPECT_EQ(myScreen->GetSelectedSlot(), 9u) << autosave;
        EXPECT_EQ(SelectedIndex(), 0) << autosave;
        myScreen->Hide();
        Tick(20);
    }
}

TEST_F(FileScreenTest, TheMemoTakesKeysReturnSavesAndMLeavesTheSound)
{
    Open(kSave);
    RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
    // The mute state is shared by the whole program, so the test compares with what it found and
    // switches back at the end.
    const bool muted = audio->IsMuted();
    Key(CEGUI::Key::Tab);
    ASSERT_TRUE(myScreen->GetMemo()->isActive());
    // The toolkit takes a typed character and a key press as separate events, and a real M
    // delivers both.
    Gui().injectChar('M');
    Gui().injectKeyDown(CEGUI::Key::M);
    // Called while the memo is active, it has to leave the sound alone, or typing an M would mute
    // the game.
    audio->ToggleMute();  // what the client does with every M
    Gui().injectKeyUp(CEGUI::Key::M);
    EXPECT_EQ(audio->IsMuted(), muted);
    EXPECT_EQ(Text(myScreen->GetMemo()), "M");
    // Down moves the selection while typing.
    Key(CEGUI::Key::ArrowDown);
    EXPECT_EQ(myScreen->GetSelectedSlot(), 2u);
    // Slot 2 is empty, so Return saves without a question, and the memo typed for slot 1 goes
    // along.
    Key(CEGUI::Key::Return);
    EXPECT_TRUE(Leaving());
    SfMetaData_t record;
    ASSERT_EQ(Engine()->GetSlotMetaDataFromFile(2, &record), 0);
    EXPECT_STREQ(record.memo, "M");
    myScreen->Hide();
    audio->ToggleMute();
    EXPECT_NE(audio->IsMuted(), muted) << "the mute key works again once the memo is left";
    audio->ToggleMute();
}

TEST_F(FileScreenTest, RecordsWithValuesOutOfEveryRangeShowWithoutStopping)
{
    // Extreme values show that text is built without looking beyond a table; the exact wording
    // matters less than getting through.
    WriteSave(1, [](SfMetaData_t& r) {
        r.date = INT32_MAX;
        r.birthday = INT32_MIN;
        r.cycle = INT16_MIN;
        r.bloodType = -5;
        r.quirks = 0xFFFFFFFF;
        r.endingBits1 = 0xFFFFFFFF;
        r.endingBits2 = 0xFFFFFFFF;
        r.stats.physical = INT16_MIN;
        r.stats.charm.level = INT16_MAX;
    });
    Open(kLoadMenu);
    ASSERT_EQ(myScreen->GetSelectedSlot(), 1u);
    EXPECT_EQ(Text(Field(0, "cycle")), "-32768th cycle");
    // No particular date is expected of INT32_MAX, just some text.
    EXPECT_FALSE(Text(Field(0, "date")).empty());
    myScreen->HandleDetails(CEGUI::EventArgs());
    Tick(40);
    EXPECT_EQ(Text(Overview("bloodtype")), "?");
    // -32768 / 100 is cut towards zero, which gives -327.
    EXPECT_EQ(Text(Overview("physical")), "-327%");
    EXPECT_EQ(Text(Overview("charm")), "32767");
}

// Answers "No." first and then "Yes." to the same question, because the first must leave the
// running game as it is.
TEST_F(FileScreenTest, LoadingOverUnsavedChangesAsksFirst)
{
    WriteSave(3);
    Open(kLoadGame);
    Engine()->EventBegin(0);  // the running game has changed since it was saved
    ASSERT_TRUE(Engine()->HasUnsavedChanges());
    Click(Button(SELECT));
    Tick(10);
    EXPECT_EQ(Message(), "Are you sure you want to load the selected file?");
    Answer(1);
    EXPECT_FALSE(Leaving());
    EXPECT_TRUE(Engine()->HasUnsavedChanges());
    // Lets the question close and the list recover before the button is clicked again.
    Tick(60);
    Click(Button(SELECT));
    Tick(10);
    Answer(0);
    EXPECT_TRUE(Leaving());
    // The loaded game counts as unchanged, so the mark left by EventBegin is gone.
    EXPECT_FALSE(Engine()->HasUnsavedChanges());
    EXPECT_NE(LogText().find("Loaded slot 3."), std::string::npos);
}

TEST_F(FileScreenTest, ADoubleClickOnARowSelects)
{
    Open(kSave);
    // This click has to be the first on the row, which the forgotten clicks in SetUp make sure of.
    Click(Row(2));  // slot 3
    EXPECT_FALSE(Leaving()) << "a single click only chooses the row";
    // The second click in the same place completes the double click. Slot 3 is empty, so the save
    // follows without a question.
    Click(Row(2));
    EXPECT_TRUE(Leaving());
    EXPECT_TRUE(std::filesystem::exists(Path(3)));
}

TEST_F(FileScreenTest, DeletingTheAutosaveShortensTheList)
{
    WriteSave(0);
    WriteSave(2);
    // Leaves the autosave as the newest file, so it is preselected and Delete applies to it.
    SetTime(2, 100);
    Open(kLoadMenu);
    ASSERT_EQ(myScreen->GetNumSlots(), 51u);
    ASSERT_EQ(myScreen->GetSelectedSlot(), 0u);
    Click(Button(DELETE));
    Tick(10);
    Answer(0);
    // The list shrinks from 51 entries to 50 at once, and the scrollbar's document has to follow,
    // or one could scroll past slot 50.
    EXPECT_EQ(myScreen->GetNumSlots(), 50u);
    EXPECT_FLOAT_EQ(myScreen->GetScrollbar()->getDocumentSize(), 50.0f);
    // The next refill lists slot 1 at the top.
    myScreen->GetScrollbar()->setScrollPosition(1.0f);
    myScreen->GetScrollbar()->setScrollPosition(0.0f);
    EXPECT_EQ(Row(0)->getID(), 1u);
}

// The overview is left open on purpose, as the next visit must not start where the last one broke
// off.
TEST_F(FileScreenTest, LeavingWithTheOverviewOpenStartsTheNextVisitWithTheList)
{
    WriteSave(1);
    Open(kLoadMenu);
    myScreen->HandleDetails(CEGUI::EventArgs());
    Tick(40);
    ASSERT_TRUE(myScreen->GetOverview()->isVisible());
    myScreen->Hide();
    myScreen->FadeOutComplete();
    // Leaving takes back the value that showing the screen had set to 1.
    EXPECT_EQ(Engine()->GetVariable(story::kAngelOutfit1)->value, 0);
    Tick(20);
    Open(kLoadMenu);
    EXPECT_TRUE(myScreen->GetFileWindow()->isVisible());
    EXPECT_FALSE(myScreen->GetOverview()->isVisible());
    EXPECT_NEAR(getRelativeXPosition(myScreen->GetFileWindow()), 0.5f, 1e-4f);
}

TEST_F(FileScreenTest, UpAfterTheWheelStaysAmongTheListedSlotsAndNeverSavesIntoTheAutosave)
{
    struct Case
    {
        int mode;
        bool autosave;
    };
    // The autosave is present but unlisted, absent when saving, and absent when loading. In all
    // three, slot 1 is the top of the list.
    for (const Case c : {Case{kSave, true}, Case{kSave, false}, Case{kLoadMenu, false}})
    {
        // The cases need an empty folder and a closed screen each, so the fixture's own SetUp and
        // TearDown are called around every one.
        SetUp();
        if (c.autosave)
        {
            WriteSave(0, [](SfMetaData_t& r) { SaveFileCopyString(r.memo, "auto"); });
            SetTime(0, 100);
        }
        WriteSave(1);
        Open(c.mode);
        Click(Row(0));
        ASSERT_EQ(myScreen->GetSelectedSlot(), 1u);
        // Enough notches to take slot 1 out of view, which the next check confirms.
        Wheel(6);
        ASSERT_EQ(myScreen->GetSelectedRow(), nullptr);
        // The first Up has to bring slot 1 back into view; the second finds nothing above it and
        // has to stay, not step on to slot 0.
        for (int press = 0; press < 2; ++press)
        {
            Key(CEGUI::Key::ArrowUp);
            EXPECT_EQ(myScreen->GetSelectedSlot(), 1u) << c.mode << c.autosave << press;
            EXPECT_EQ(SelectedIndex(), 0) << c.mode << c.autosave << press;
            EXPECT_FLOAT_EQ(Position(), 0.0f);
            EXPECT_FALSE(Button(DETAILS)->isDisabled());
        }
        // Set in load mode too, where Return loads and the text goes nowhere.
        myScreen->GetMemo()->setText("mine");
        Key(CEGUI::Key::Return);
        Tick(10);
        if (c.mode == kSave)
        {
            EXPECT_EQ(Message(), "Are you sure you want to overwrite the selected file?");
            Answer(0);
            EXPECT_EQ(Memo(1), "mine");
        }
        EXPECT_TRUE(Leaving()) << c.mode << c.autosave;
        EXPECT_EQ(Memo(0), c.autosave ? "auto" : "(none)") << c.mode;
        // Nothing from this screen writes the autosave's slot.
        EXPECT_EQ(myScreen->ModifyFileData(0, 1), -1);
        EXPECT_EQ(Memo(0), c.autosave ? "auto" : "(none)") << c.mode;
        TearDown();
    }
    // GoogleTest still calls TearDown once more, and the screen has already been hidden by the
    // last call in the loop.
    myShown = false;
}

TEST_F(FileScreenTest, AFailedLoadFromTheOverviewLeavesItWholeOnceClickedAway)
{
    WriteSave(5);
    CorruptBody(5);
    Open(kLoadMenu);
    ASSERT_EQ(myScreen->GetSelectedSlot(), 5u);
    myScreen->HandleDetails(CEGUI::EventArgs());
    Tick(40);
    // Button 2 of the overview loads the file, so the message comes up over the overview and not
    // over the list.
    Click(myScreen->GetOverviewButton(2));
    Tick(150);
    EXPECT_EQ(Message(), "Oh no!  This file looks like it's corrupted.");
    // The window behind the message is dimmed to 0.7 until the message is clicked away.
    EXPECT_FLOAT_EQ(myScreen->GetOverview()->getAlpha(), 0.7f);
    DismissBox();
    EXPECT_FLOAT_EQ(myScreen->GetOverview()->getAlpha(), 1.0f);

    // Dimmed again and left with the message up: the next visit's overview is whole too.
    Click(myScreen->GetOverviewButton(2));
    Tick(60);
    ASSERT_TRUE(Box().IsVisible());
    myScreen->Hide();
    myScreen->FadeOutComplete();
    Tick(20);
    // Done by hand and not through Open, whose clicks and ticks might restore the overview before
    // it is looked at. Here it has to be whole as soon as Show returns.
    myScreen->SetMode(kLoadMenu);
    myScreen->Show();
    EXPECT_FLOAT_EQ(myScreen->GetOverview()->getAlpha(), 1.0f);
    myScreen->FadeInComplete();
}

// Lays the quit box over an open question and takes it away again. Meanwhile the question must not
// be answered, and afterwards it has to listen to the keys again.
TEST_F(FileScreenTest, TheQuitBoxOverAQuestionGivesTheKeysBack)
{
    WriteSave(1, [](SfMetaData_t& r) { SaveFileCopyString(r.memo, "old"); });
    Open(kSave);
    Click(Row(0));
    Key(CEGUI::Key::Return);
    Tick(30);
    ASSERT_EQ(Message(), "Are you sure you want to overwrite the selected file?");
    CEGUI::Window* quit = myScreen->GetQuitBox();
    // The first Escape brings up the quit box, the second one below closes it.
    Escape();
    EXPECT_TRUE(quit->isVisible());
    // The pointer passes over the box's buttons, which take the keys as they light up.
    for (const char* name : {"ok", "cancel"})
    {
        const CEGUI::Rectf area = findWindow(quit, name)->getUnclippedOuterRect().get();
        // The hover gives the quit box's buttons the keyboard, so closing the box has to hand it
        // back to the question.
        RenaiWidgetFrame::MovePointer(area.left() + area.getWidth() / 2,
                                      area.top() + area.getHeight() / 2);
        Tick(15);
    }
    // While the quit box shows, the question takes no keys.
    Key(CEGUI::Key::ArrowDown);
    Key(CEGUI::Key::Return);
    EXPECT_TRUE(Box().IsVisible());
    EXPECT_EQ(Memo(1), "old");
    Escape();
    EXPECT_FALSE(quit->isVisible());
    // Down to "Yes.", Return answers.
    myScreen->GetMemo()->setText("new");
    Key(CEGUI::Key::ArrowDown);
    Key(CEGUI::Key::Return);
    Tick(30);
    EXPECT_TRUE(Leaving());
    EXPECT_EQ(Memo(1), "new");
}

// A question shows with "Yes." lit for the keys: Return takes it at once, and the load follows.
TEST_F(FileScreenTest, ReturnTakesTheYesAQuestionLitForTheKeys)
{
    WriteSave(3);
    Engine()->EventBegin(0);  // loading asks first
    // Opened without the helper, as DismissBox clicks and so moves the pointer. The question has
    // to come up while the keys are in charge, with the cursor hidden.
    myScreen->SetMode(kLoadGame);
    myScreen->Show();
    myShown = true;
    myScreen->FadeInComplete();
    Tick(150);
    Key(CEGUI::Key::Return);  // the greeting
    Tick(50);
    ASSERT_EQ(myScreen->GetSelectedSlot(), 3u);
    Key(CEGUI::Key::Space);  // off the buttons: Return presses Load
    Key(CEGUI::Key::Return);
    // Gives the question time to finish appearing before Return is pressed on it.
    Tick(150);
    ASSERT_EQ(Message(), "Are you sure you want to load the selected file?");
    ASSERT_FALSE(isMouseCursorVisible());
    Key(CEGUI::Key::Return);
    Tick(50);
    EXPECT_TRUE(Leaving());
}

// Goes through the greeting, the questions and the failure message in one visit without touching
// the mouse. Each step starts from the selection and keyboard place the last one left.
TEST_F(FileScreenTest, EveryMessageBoxIsAnsweredByTheKeys)
{
    WriteSave(3);
    WriteSave(4);
    CorruptBody(4);
    // Slot 3 stays the newer one and is preselected, with the damaged slot 4 just below it.
    SetTime(4, 100);
    Engine()->EventBegin(0);  // loading asks first
    myScreen->SetMode(kLoadGame);
    myScreen->Show();
    myShown = true;
    myScreen->FadeInComplete();
    Tick(150);
    ASSERT_EQ(Message(), "Please select a file to load.");
    // The greeting goes with Return.
    Key(CEGUI::Key::Return);
    Tick(50);
    EXPECT_FALSE(Box().IsVisible());
    EXPECT_FLOAT_EQ(myScreen->GetFileWindow()->getAlpha(), 1.0f);
    ASSERT_EQ(myScreen->GetSelectedSlot(), 3u);

    // "Yes." is lit as the question shows; Up moves to "No."; Return answers.
    const auto ask = [&](const char* question, bool yes) {
        Tick(150);
        EXPECT_EQ(Message(), question);
        if (!yes)
            Key(CEGUI::Key::ArrowUp);
        Key(CEGUI::Key::Return);
        Tick(50);
    };
    // From no button at all, three presses pass Return and Details and reach Delete.
    for (int i = 0; i < 3; ++i)
        Key(CEGUI::Key::ArrowRight);
    ASSERT_EQ(myScreen->GetKeyboardFocus(), Button(DELETE));
    Key(CEGUI::Key::Return);
    ask("Are you sure you wish to delete the selected file?", false);
    EXPECT_FALSE(Box().IsVisible());
    EXPECT_TRUE(std::filesystem::exists(Path(3)));

    // The keyboard is still on Delete after the "No.", so without Space the next Return would ask
    // about deleting again.
    Key(CEGUI::Key::Space);  // off the buttons: Return presses Select
    Key(CEGUI::Key::Return);
    ask("Are you sure you want to load the selected file?", false);
    EXPECT_FALSE(Box().IsVisible());
    EXPECT_FALSE(Leaving());

    // Slot 4 does not load: the message goes with Return too.
    Key(CEGUI::Key::ArrowDown);
    ASSERT_EQ(myScreen->GetSelectedSlot(), 4u);
    Key(CEGUI::Key::Return);
    ask("Are you sure you want to load the selected file?", true);
    Tick(100);
    EXPECT_EQ(Message(), "Oh no!  This file looks like it's corrupted.");
    Key(CEGUI::Key::Return);
    Tick(50);
    EXPECT_FALSE(Box().IsVisible());
    EXPECT_FLOAT_EQ(myScreen->GetFileWindow()->getAlpha(), 1.0f);

    // Slot 4 can be deleted although it does not load, since its header still makes it a listed
    // save.
    for (int i = 0; i < 3; ++i)
        Key(CEGUI::Key::ArrowRight);
    Key(CEGUI::Key::Return);
    ask("Are you sure you wish to delete the selected file?", true);
    EXPECT_FALSE(std::filesystem::exists(Path(4)));

    // The emptied slot 4 stays selected after the deletion, so Up leads back to slot 3.
    Key(CEGUI::Key::ArrowUp);
    ASSERT_EQ(myScreen->GetSelectedSlot(), 3u);
    Key(CEGUI::Key::Space);
    Key(CEGUI::Key::Return);
    // The changes made by EventBegin are still unsaved, because neither the refused nor the failed
    // load replaced the running game.
    ask("Are you sure you want to load the selected file?", true);
    EXPECT_TRUE(Leaving());
    EXPECT_NE(LogText().find("Loaded slot 3."), std::string::npos);
}

}  // namespace
