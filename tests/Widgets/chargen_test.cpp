// Character creation's name and birthday panels and the panel base they share, on the real skin,
// layouts and sample story: the story's commands, the busy count, keyboard navigation, slides,
// random names, the stored name and birthday.
#include "widgetfixture.h"

#include "storyids.h"

#include "Main/audiomanager.h"
#include "Main/clientrandom.h"
#include "Main/engine.h"
#include "Main/widgetchargenbirthday.h"
#include "Main/widgetchargenname.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetpopupframe.h"
#include "SerDes/serdestypes.h"
#include "Toolkit/textparser.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace story;

namespace {

// Two ticks more than the slide's own length, so that a slide started just before
// TickMovers(kSlide) has arrived and let go of the script when the next command is given.
constexpr int kSlide = RenaiWidgetModalPanel::theSlideTicks + 2;
// Scan code of Tab in CEGUI's numbering; Key() casts such plain numbers to CEGUI::Key::Scan.
constexpr unsigned kTab = 15;
// The story variables that the tests overwrite. SetUp reads them in this order and TearDown writes
// them back by the same index. A test that starts to change another variable needs it listed here,
// or its value stays behind for the tests that follow.
const uint32_t kSaved[] = {kShowBack, kShowNext,       kShowChoose,        kShowDone,
                           kReadOnly, kBackPressed,    kNextPressed,       kDonePressed,
                           kBirthday, kFreeStatPoints, kFreeStatPointsTemp};

// Looks the player's record up again on each call. The engine owns the record, so callers must not
// free it; only its two name strings are replaced, through SetName.
SerdesCharacter* Player()
{
    return RenaiEngine::GetSingleton()->GetCharacter(kPlayer);
}

std::string Text(const CEGUI::Window* window)
{
    return ToStd(window->getText());
}

// Splits at white space and folds duplicates together, so the result answers whether a name could
// have come from the file, not how often it stands there. A file that cannot be opened gives an
// empty set, which is why a caller may want to assert that the set is not empty.
std::set<std::string> Words(const std::string& path)
{
    std::ifstream in(path);
    std::set<std::string> words;
    std::string word;
    while (in >> word)
        words.insert(word);
    return words;
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the text is written out before the function returns and the panel can read it at once.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

class ChargenTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        for (uint32_t id : kSaved)
            mySaved.push_back(Variable(id));
        // A std::string cannot be built from a null pointer, so a missing name is saved as an
        // empty one. After TearDown the record then holds an empty string where it held null.
        myFirst = Player()->firstName ? Player()->firstName : "";
        myLast = Player()->lastName ? Player()->lastName : "";
    }
    void TearDown() override
    {
        // The panels go before WidgetTest::TearDown, so that their windows are given up while the
        // fixture's GUI still stands.
        myName.reset();
        myBirthday.reset();
        // Bounded by what SetUp managed to save, not by the length of kSaved, so a set-up that
        // stopped half-way writes back only values that were really read.
        for (size_t i = 0; i < mySaved.size(); ++i)
            SetVariable(kSaved[i], mySaved[i]);
        SetName(myFirst, myLast);
        WidgetTest::TearDown();
    }

    // The record's names are C heap strings, so they are released with free and replaced with
    // strdup; free accepts null. The arguments are std::string, so even a text taken from the
    // record itself has been copied before the old name is freed.
    static void SetName(const std::string& first, const std::string& last)
    {
        std::free(Player()->firstName);
        std::free(Player()->lastName);
        Player()->firstName = strdup(first.c_str());
        Player()->lastName = strdup(last.c_str());
    }

    // Builds a fresh name panel and hangs its window under the root. The reference holds until the
    // next call, a reset of myName, or TearDown. On a repeated call the new panel is constructed
    // before the old one is destroyed, because the assignment comes last; tests that want the old
    // one gone first reset myName themselves.
    RenaiWidgetCharGenName& Name()
    {
        myName = std::make_unique<RenaiWidgetCharGenName>();
        Root()->addChild(myName->GetWindow());
        return *myName;
    }
    // The same for the birthday panel, with the same limits on the reference. Both panels can
    // exist side by side, since each has its own pointer.
    RenaiWidgetCharGenBirthday& Birthday()
    {
        myBirthday = std::make_unique<RenaiWidgetCharGenBirthday>();
        Root()->addChild(myBirthday->GetWindow());
        return *myBirthday;
    }

    // The script's steps: buttons and read-only flag, Init, slide in from the right, Enable.
    static void Open(RenaiWidgetModalPanel& panel, bool back = true, bool done = false,
                     bool readOnly = false)
    {
        // The variables are in place before the first command, so whichever operation reads them
        // finds these values. Next and Done exclude each other here: done = true hides Next and
        // shows Done.
        SetVariable(kShowBack, back);
        SetVariable(kShowNext, !done);
        SetVariable(kShowChoose, 1);
        SetVariable(kShowDone, done);
        SetVariable(kReadOnly, readOnly);
        // CmdCustom takes the command code (9 for these panels), the panel's ID (name 0, birthday
        // 1) and the operation. The operations used in these tests are 0 and 1 to slide in from
        // the left and right, 2 to slide out, 4 Enable, 5 Disable, 6 Init and 7 Commit.
        panel.CmdCustom(9, panel.GetPanelId(), 6);
        panel.CmdCustom(9, panel.GetPanelId(), 1);
        // The slide holds the script too, so it has to run out before Enable. After that a busy
        // engine means that the panel is waiting for the player, and a test must end the wait with
        // a button or GotInput.
        TickMovers(kSlide);
        panel.CmdCustom(9, panel.GetPanelId(), 4);
    }

    // The name panel open, its first-name box emptied and clicked: typing goes there.
    static CEGUI::Window* OpenToType(RenaiWidgetCharGenName& panel)
    {
        // Opening comes first because Init fills the name boxes; a box emptied earlier would be
        // filled again. The click then gives the empty box the keyboard.
        Open(panel);
        CEGUI::Window* first = panel.GetFirstNameBox();
        first->setText("");
        Click(first);
        return first;
    }

    // Hands the key straight to the panel instead of injecting it into the GUI, so the panel gets
    // it whichever window is active. Tests that need a text box to see the key use PressKey.
    static void Key(RenaiWidgetModalPanel& panel, unsigned scanCode)
    {
        CEGUI::KeyEventArgs args(panel.GetWindow());
        args.scancode = static_cast<CEGUI::Key::Scan>(scanCode);
        panel.Notify(args);
    }

    static std::string Hovered(const RenaiWidgetModalPanel& panel)
    {
        return panel.GetHoveredChild() ? ToStd(panel.GetHoveredChild()->getName()) : "(none)";
    }

    // Imitates a pick from the drop-down list. Setting the text does not raise the selection
    // event, so it is fired by hand, and the text goes in first so that a handler reading the box
    // finds the new choice.
    static void SelectFromList(CEGUI::Window* combo, const CEGUI::String& text)
    {
        combo->setText(text);
        CEGUI::WindowEventArgs args(combo);
        combo->fireEvent(CEGUI::Combobox::EventListSelectionAccepted, args,
                         CEGUI::Combobox::EventNamespace);
    }

    std::unique_ptr<RenaiWidgetCharGenName> myName;
    std::unique_ptr<RenaiWidgetCharGenBirthday> myBirthday;
    // Runs parallel to kSaved: mySaved[i] is the value that kSaved[i] had before the test.
    std::vector<int16_t> mySaved;
    std::string myFirst;
    std::string myLast;
};

using ChargenDeathTest = ChargenTest;

// ---- sample content ----

TEST_F(ChargenTest, SampleLayoutsHoldEveryWindowThePanelsUse)
{
    const struct
    {
        const char* layout;
        std::vector<const char*> windows;
    } cases[] = {
        {"chargenname.layout",
         {"firstName", "lastName", "buttonChoose", "buttonNext", "buttonDone"}},
        {"chargenbirthday.layout",
         {"comboMonth", "comboDay", "imageSunSign", "imageSunSign/labelSunSign", "textSunSign",
          "buttonChoose", "buttonBack", "buttonNext", "buttonDone"}},
    };
    for (const auto& c : cases)
    {
        CEGUI::Window* root = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(
            std::string("./datafiles/tavoni/layouts/") + c.layout);
        Root()->addChild(root);
        // getChild throws on an unknown path, so isChild is asked first. A missing window then
        // becomes null and is reported with its layout and path, and the remaining paths are still
        // checked.
        for (const char* path : c.windows)
            EXPECT_NE(root->isChild(path) ? root->getChild(path) : nullptr, nullptr)
                << c.layout << ": " << path;
        // Destroying the root also takes it off Root(). CEGUI refuses two siblings of the same
        // name, so a layout left hanging there could collide with one loaded later.
        CEGUI::WindowManager::getSingleton().destroyWindow(root);
    }
    // The combo boxes are real combo boxes with the skin's look.
    RenaiWidgetCharGenBirthday& panel = Birthday();
    for (const char* combo : {"comboMonth", "comboDay"})
        EXPECT_NE(dynamic_cast<CEGUI::Combobox*>(panel.GetWindow()->getChild(combo)), nullptr);
    EXPECT_EQ(
        static_cast<CEGUI::Combobox*>(panel.GetWindow()->getChild("comboMonth"))->getItemCount(),
        12u);
}

// ---- the panel base ----

TEST_F(ChargenTest, CommandsForAnotherCodeOrPanelChangeNothing)
{
    RenaiWidgetCharGenBirthday& panel = Birthday();
    // Code, panel ID, operation. Each row has a wrong code (8 or 10) or an ID other than this
    // panel's 1, combined with an operation that would show if it were obeyed: Enable or a slide.
    const int commands[][3] = {{8, 1, 4}, {9, 0, 4}, {9, 2, 4}, {9, 0, 0}, {10, 1, 1}};
    for (const auto& c : commands)
    {
        panel.CmdCustom(c[0], c[1], c[2]);
        // A slide shows its window only from the mover's first tick, so without this tick a
        // wrongly started slide would go unnoticed.
        TickMovers(1);
        EXPECT_FALSE(EngineBusy()) << c[0] << " " << c[1] << " " << c[2];
        EXPECT_FALSE(panel.GetWindow()->isVisible());
        EXPECT_TRUE(panel.GetWindow()->isDisabled());
    }
    // The counter-check: the same Enable with the right code and ID does work, so the silence
    // above comes from the address and not from the panel's state.
    panel.CmdCustom(9, 1, 4);
    EXPECT_TRUE(EngineBusy());
    EXPECT_FALSE(panel.GetWindow()->isDisabled());
}

// GoogleTest runs suites whose names end in DeathTest before the others, hence the alias of the
// fixture. Each EXPECT_DEATH runs its command in a child process, so the panel here survives the
// first and serves the second. The values lie just outside the operations: 8 follows Commit's 7,
// and -1 is below 0.
TEST_F(ChargenDeathTest, AnUnknownOperationIsFatal)
{
    RenaiWidgetCharGenBirthday& panel = Birthday();
    EXPECT_DEATH(panel.CmdCustom(9, 1, 8), "failed assertion `false'");
    EXPECT_DEATH(panel.CmdCustom(9, 1, -1), "failed assertion `false'");
}

TEST_F(ChargenTest, EnableTwiceHoldsTheScriptOnceAndOneBackReleasesIt)
{
    RenaiWidgetCharGenBirthday& panel = Birthday();
    // Starts at 1 so that the 0 after Open proves that opening the panel clears an old press.
    SetVariable(kBackPressed, 1);
    Open(panel);
    EXPECT_EQ(Variable(kBackPressed), 0);
    // The second Enable must not add a second hold. If it did, the single press of Back below
    // would release only one of the two and the engine would still be busy at the end.
    panel.CmdCustom(9, 1, 4);
    EXPECT_TRUE(EngineBusy());
    Click(panel.GetWindow()->getChild("buttonBack"));
    EXPECT_EQ(Variable(kBackPressed), 1);
    EXPECT_EQ(Variable(kNextPressed), 0);
    EXPECT_TRUE(panel.GetWindow()->isDisabled());
    TickMovers(12);  // the button shrinks back
    EXPECT_FALSE(EngineBusy());
    EXPECT_FALSE(panel.IsWaitingForInput());
}

TEST_F(ChargenTest, AButtonOnAPanelNotWaitingSetsItsVariableAndDisablesIt)
{
    RenaiWidgetCharGenBirthday& panel = Birthday();
    const struct
    {
        const char* button;
        uint32_t variable;
    } cases[] = {
        {"buttonBack", kBackPressed}, {"buttonNext", kNextPressed}, {"buttonDone", kDonePressed}};
    for (const auto& c : cases)
    {
        SetVariable(c.variable, 0);
        // The window is enabled by hand, not by operation 4, so the panel takes no hold on the
        // script. It is repeated for each button because the press before has disabled the window.
        panel.GetWindow()->setEnabled(true);
        fireMouseEvent(panel.GetWindow()->getChild(c.button), CEGUI::Window::EventMouseButtonUp);
        EXPECT_EQ(Variable(c.variable), 1) << c.button;
        EXPECT_TRUE(panel.GetWindow()->isDisabled()) << c.button;
        TickMovers(12);
        // No Enable was given, so there is nothing to release; the engine must be just as idle
        // after the press as before it.
        EXPECT_FALSE(EngineBusy()) << c.button;
    }
}

TEST_F(ChargenTest, SlidesEndCentredOnTheirSideAndHoldTheScriptMeanwhile)
{
    RenaiWidgetCharGenName& panel = Name();
    CEGUI::Window* window = panel.GetWindow();
    const float w = getRelativeWidth(window);
    const struct
    {
        int op;
        float start;
        float end;
    } cases[] = {{0, -w, 0.25f - w / 2}, {1, 1.0f, 0.75f - w / 2}};
    // Positions are fractions of the parent, and the slide aims the window's centre at 0.25 or
    // 0.75. With w = 0.4, operation 0 goes from -0.4 to 0.05, centre 0.05 + 0.2 = 0.25, and
    // operation 1 goes from 1.0 to 0.55, centre 0.75. Both starts lie just outside the parent's
    // edge.
    for (const auto& c : cases)
    {
        // The case before leaves the window shown, so it is hidden again; otherwise the check that
        // the command alone does not show it would fail.
        window->setVisible(false);
        panel.CmdCustom(9, 0, c.op);
        EXPECT_FLOAT_EQ(getRelativeXPosition(window), c.start);
        EXPECT_FALSE(window->isVisible());
        TickMovers(1);
        EXPECT_TRUE(window->isVisible()) << "shown from the mover's first tick";
        EXPECT_TRUE(EngineBusy());
        TickMovers(RenaiWidgetModalPanel::theSlideTicks);
        EXPECT_NEAR(getRelativeXPosition(window), c.end, 1e-4) << c.op;
        EXPECT_NEAR(getRelativeYPosition(window), 0.03f, 1e-4);
        TickMovers(2);
        EXPECT_FALSE(EngineBusy());
        EXPECT_TRUE(window->isDisabled()) << "a slide leaves the enabled state alone";
    }
    // Sliding out begins on the right, where the last case ended, and still leaves by the left
    // edge: it ends at -w and hidden.
    panel.CmdCustom(9, 0, 2);
    TickMovers(kSlide);
    EXPECT_FALSE(window->isVisible());
    EXPECT_NEAR(getRelativeXPosition(window), -w, 1e-4);
}

TEST_F(ChargenTest, InitOfAnyPanelResetsTheWorkingPointsAndCommitKeepsThem)
{
    Name();
    Birthday();
    for (RenaiWidgetModalPanel* panel : {static_cast<RenaiWidgetModalPanel*>(myName.get()),
                                         static_cast<RenaiWidgetModalPanel*>(myBirthday.get())})
    {
        // Set anew for each panel because Commit leaves 4 behind. Init has to copy the 7 over the
        // working 2; SetPointsRemaining(4) then changes the working value, and Commit carries that
        // 4 back to the lasting variable.
        SetVariable(kFreeStatPoints, 7);
        SetVariable(kFreeStatPointsTemp, 2);
        panel->CmdCustom(9, panel->GetPanelId(), 6);
        EXPECT_EQ(Variable(kFreeStatPointsTemp), 7);
        panel->SetPointsRemaining(4);
        panel->CmdCustom(9, panel->GetPanelId(), 7);
        EXPECT_EQ(Variable(kFreeStatPoints), 4);
        EXPECT_EQ(panel->GetPointsRemaining(), 4);
    }
}

// The name panel's IDs: lastName 0, firstName 1, Choose 2, Next 3, Done 4 (hidden: Next shows).
TEST_F(ChargenTest, TabWalksTheIdsSkippingAHiddenChildAndWrapping)
{
    RenaiWidgetCharGenName& panel = Name();
    Open(panel);
    for (const char* expected :
         {"lastName", "firstName", "buttonChoose", "buttonNext", "lastName", "firstName"})
    {
        Key(panel, kTab);
        EXPECT_EQ(Hovered(panel), expected);
        EXPECT_TRUE(panel.GetHoveredChild()->isActive());
    }
    // The walk stands on firstName (1) after six Tabs. With Done shown it goes on through 2, 3 and
    // 4 and only then wraps to lastName (0), so a child's visibility is looked at when the key
    // comes, not when the panel opens.
    panel.GetWindow()->getChild("buttonDone")->setVisible(true);
    for (const char* expected : {"buttonChoose", "buttonNext", "buttonDone", "lastName"})
    {
        Key(panel, kTab);
        EXPECT_EQ(Hovered(panel), expected);
    }
    EXPECT_FALSE(isMouseCursorVisible()) << "keys hide the cursor";
    // A point off the panel, so the mouse takes over from the keys and nothing is hovered any
    // more.
    RenaiWidgetFrame::MovePointer(5, 760);
    EXPECT_TRUE(isMouseCursorVisible()) << "the mouse shows it again";
    EXPECT_EQ(Hovered(panel), "(none)");
}

TEST_F(ChargenTest, TabOnTheBirthdayPanelWalksItsShownButtonsAndNeverTheLists)
{
    RenaiWidgetCharGenBirthday& panel = Birthday();
    Open(panel);
    // The pointer off the panel: the walk starts at its first button.
    RenaiWidgetFrame::MovePointer(5, 760);
    for (const char* expected : {"buttonChoose", "buttonBack", "buttonNext", "buttonChoose"})
    {
        Key(panel, kTab);
        EXPECT_EQ(Hovered(panel), expected);
    }
    // The walk has wrapped and stands on Choose, so the next stop is Back, and Done now comes
    // between Next and the wrap.
    panel.GetWindow()->getChild("buttonDone")->setVisible(true);
    for (const char* expected : {"buttonBack", "buttonNext", "buttonDone", "buttonChoose"})
    {
        Key(panel, kTab);
        EXPECT_EQ(Hovered(panel), expected);
    }
}

TEST_F(ChargenTest, KeysDoNothingWithoutNavigationOrWhileDisabledAndAreConsumed)
{
    RenaiWidgetCharGenName& panel = Name();
    Open(panel);
    CEGUI::KeyEventArgs tab(panel.GetWindow());
    tab.scancode = CEGUI::Key::Tab;
    // With the panel window's ID at 0 there is no walk. HandleKey still returns true, so the key
    // counts as consumed and goes no further. Below, the ID is made nonzero so that the disabled
    // state is what the second half tests.
    panel.GetWindow()->setID(0);
    EXPECT_TRUE(panel.HandleKey(tab));
    EXPECT_EQ(Hovered(panel), "(none)");
    panel.GetWindow()->setID(5);
    panel.CmdCustom(9, 0, 5);
    EXPECT_TRUE(panel.HandleKey(tab));
    EXPECT_EQ(Hovered(panel), "(none)");
    EXPECT_TRUE(EngineBusy()) << "Disable keeps the script held";
    // Disable does not end the wait that Open began, so the test ends it itself rather than leave
    // the engine busy.
    panel.GotInput();
}

TEST_F(ChargenTest, ReturnOrKeypadEnterPressesTheHoveredButtonAndOtherKeysForgetIt)
{
    // The scan codes of Return and the keypad's Enter.
    for (unsigned enter : {28u, 156u})
    {
        RenaiWidgetCharGenName& panel = Name();
        Open(panel);
        // From nothing hovered, four Tabs pass lastName, firstName and Choose and stop at Next.
        for (int i = 0; i < 4; ++i)
            Key(panel, kTab);
        ASSERT_EQ(Hovered(panel), "buttonNext");
        CEGUI::KeyEventArgs other(panel.GetWindow());
        other.scancode = CEGUI::Key::A;
        panel.HandleKey(other);
        EXPECT_EQ(Hovered(panel), "(none)");
        Key(panel, enter);  // the active button is the hovered one again
        EXPECT_EQ(Variable(kNextPressed), 1) << enter;
        EXPECT_TRUE(panel.GetWindow()->isDisabled());
        TickMovers(12);
        EXPECT_FALSE(EngineBusy());
        // Destroys the first panel before the next round builds another, so the two never share
        // the root.
        myName.reset();
    }
}

// ---- the name panel ----

TEST_F(ChargenTest, RandomNamesComeFromEveryWordOfTheFile)
{
    const std::string path = ScratchFolder() + "/names.txt";
    // Words parted by two spaces, a tab and a line end, since any white space separates names.
    WriteFile(path, "Aki  Ben\tCho\nDai\n");
    std::set<std::string> drawn;
    // With four equally likely words, the chance that 200 draws miss a given one is (3/4)^200,
    // about 1 in 10^25. The comparison of whole sets also catches a draw that is no word of the
    // file, such as an empty string.
    for (int i = 0; i < 200; ++i)
        drawn.insert(RenaiWidgetCharGenName::RandomName(path.c_str(), "first"));
    EXPECT_EQ(drawn, (std::set<std::string>{"Aki", "Ben", "Cho", "Dai"}));

    // A file that opens but holds no word gives the same "Error" as a missing file; only the log
    // tells the two apart, and it names the list by the second argument.
    WriteFile(path, " \n\t\n");
    EXPECT_EQ(RenaiWidgetCharGenName::RandomName(path.c_str(), "first"), "Error");
    EXPECT_NE(LogText().find("Random (first) name file empty."), std::string::npos);
    const std::string missing = ScratchFolder() + "/none.txt";
    EXPECT_EQ(RenaiWidgetCharGenName::RandomName(missing.c_str(), "last"), "Error");
    EXPECT_NE(LogText().find("Could not open random (last) name file."), std::string::npos);
}

TEST_F(ChargenTest, ChooseReadsBothNameFilesAnewOnEachPress)
{
    RenaiWidgetCharGenName& panel = Name();
    const std::set<std::string> firsts = Words("datafiles/randomfirstnames.txt");
    const std::set<std::string> lasts = Words("datafiles/randomlastnames.txt");
    ASSERT_FALSE(firsts.empty());
    panel.HandleGenerate(CEGUI::EventArgs());
    EXPECT_EQ(firsts.count(Text(panel.GetFirstNameBox())), 1u);
    EXPECT_EQ(lasts.count(Text(panel.GetLastNameBox())), 1u);

    // Only the first-name file where the panel looks.
    char home[4096];
    // The panel looks for its files relative to the working directory, so the test moves the whole
    // process to a folder of its own and has to find the way back.
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    const std::string folder = ScratchFolder() + "/onlyfirst";
    ASSERT_EQ(system(("mkdir -p " + folder + "/datafiles").c_str()), 0);
    WriteFile(folder + "/datafiles/randomfirstnames.txt", "Kenji\n");
    ASSERT_EQ(chdir(folder.c_str()), 0);
    panel.HandleGenerate(CEGUI::EventArgs());
    // Back home before any result is checked, so a failed check cannot leave the process in the
    // scratch folder, where later tests would miss their data files.
    ASSERT_EQ(chdir(home), 0);
    EXPECT_EQ(Text(panel.GetFirstNameBox()), "Kenji");
    EXPECT_EQ(Text(panel.GetLastNameBox()), "Error");
}

TEST_F(ChargenTest, ANonAsciiNameSurvivesCommitAndInit)
{
    RenaiWidgetCharGenName& panel = Name();
    const char* zoe = "Zo\xc3\xab";
    // The cast makes CEGUI decode the bytes as UTF-8. From a plain char pointer it would take each
    // byte as one character, and the three-letter name would become four letters.
    panel.GetFirstNameBox()->setText(reinterpret_cast<const CEGUI::utf8*>(zoe));
    panel.GetLastNameBox()->setText("Sato");
    panel.CmdCustom(9, 0, 7);
    EXPECT_STREQ(Player()->firstName, zoe);
    EXPECT_STREQ(Player()->lastName, "Sato");
    // Emptied so that the name seen after Init can only have come from the record.
    panel.GetFirstNameBox()->setText("");
    panel.CmdCustom(9, 0, 6);
    EXPECT_EQ(Text(panel.GetFirstNameBox()), zoe);
    EXPECT_EQ(Text(panel.GetLastNameBox()), "Sato");

    // With one name missing, Init draws both; the record waits for Commit.
    SetName("Zzyzx", "");
    panel.CmdCustom(9, 0, 6);
    // Relies on "Zzyzx" not being in the list of first names, as a draw could otherwise return it.
    EXPECT_NE(Text(panel.GetFirstNameBox()), "Zzyzx");
    EXPECT_STREQ(Player()->firstName, "Zzyzx");
}

TEST_F(ChargenTest, NamesStopAtWhatASaveHolds)
{
    RenaiWidgetCharGenName& panel = Name();
    CEGUI::String longName;
    for (int i = 0; i < 300; ++i)
        longName += static_cast<CEGUI::utf32>(0xE9);  // two bytes each in UTF-8
    panel.GetFirstNameBox()->setText(longName);
    panel.CmdCustom(9, 0, 7);
    // The 300 letters are cut to 255 whole ones, 255 x 2 = 510 bytes, so no letter is split. The
    // box is shortened as well and shows what the record holds.
    EXPECT_EQ(std::strlen(Player()->firstName), 510u);
    EXPECT_EQ(panel.GetFirstNameBox()->getText().length(), 255u);
}

TEST_F(ChargenTest, TheMuteKeyIsDeadOnlyWhileANameBoxHasTheKeyboard)
{
    RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
    const bool muted = audio->IsMuted();
    // Tries the toggle and, if it took effect, undoes it. Each call thus starts and ends in the
    // state the test found, and calls can follow one another in any order.
    auto muteKeyWorks = [&] {
        audio->ToggleMute();
        const bool works = audio->IsMuted() != muted;
        if (works)
            audio->ToggleMute();
        return works;
    };
    RenaiWidgetCharGenName& panel = Name();
    Open(panel);
    EXPECT_TRUE(muteKeyWorks());
    panel.GetLastNameBox()->activate();
    EXPECT_FALSE(muteKeyWorks());
    // One box loses the keyboard as the other gains it; the loss must not bring the mute key back
    // to life.
    panel.GetFirstNameBox()->activate();  // from one box to the other
    EXPECT_FALSE(muteKeyWorks());
    panel.GetWindow()->getChild("buttonChoose")->activate();
    EXPECT_TRUE(muteKeyWorks());
    panel.GetFirstNameBox()->activate();
    // Here no other window takes the keyboard from the box, so disabling the panel has to free the
    // mute key by itself.
    panel.CmdCustom(9, 0, 5);  // disabled with a box still active
    EXPECT_TRUE(muteKeyWorks());
    panel.GotInput();
}

TEST_F(ChargenTest, TypingEditsTheBoxAndTabLeavesIt)
{
    RenaiWidgetCharGenName& panel = Name();
    CEGUI::Window* first = OpenToType(panel);
    CEGUI::GUIContext& gui = CEGUI::System::getSingleton().getDefaultGUIContext();
    // Backspace removes the x again and the accented letter follows, which leaves four letters in
    // five bytes. Tab then goes on from the clicked box, ID 1, to Choose, ID 2, and adds nothing
    // to the text.
    for (char c : std::string("Emix"))
        gui.injectChar(static_cast<CEGUI::utf32>(c));
    PressKey(CEGUI::Key::Backspace);
    gui.injectChar(0xE9);
    EXPECT_EQ(Text(first), "Emi\xc3\xa9");
    PressKey(CEGUI::Key::Tab);
    EXPECT_EQ(Hovered(panel), "buttonChoose");
    panel.GotInput();
}

// What is typed is what shows: a combining accent joins the letter before it where the font has
// the accented letter; characters the font cannot draw (Greek, an accent with nothing to join,
// an emoji) are not taken. Every character in the box is one its font draws.
TEST_F(ChargenTest, ATypedAccentJoinsItsLetterAndWhatTheFontCannotDrawIsNotTaken)
{
    RenaiWidgetCharGenName& panel = Name();
    CEGUI::Window* first = OpenToType(panel);
    CEGUI::GUIContext& gui = CEGUI::System::getSingleton().getDefaultGUIContext();
    // Traced: e and 0301 join to é; 03A9 is dropped; e and 0308 join to ë, and the 0301 after it
    // finds no letter to form, so it is dropped; q has no accented form here and stays plain;
    // 1F600 is dropped; s and 0327 join to ş, and the second 0327 is dropped. Six letters remain.
    const CEGUI::utf32 typed[] = {'R',    'e', 0x0301, 0x03A9,  'n', 'e',    0x0308,
                                  0x0301, 'q', 0x0301, 0x1F600, 's', 0x0327, 0x0327};
    for (CEGUI::utf32 c : typed)
        gui.injectChar(c);
    EXPECT_EQ(Text(first), "R\xc3\xa9n\xc3\xabq\xc5\x9f");
    // The caret stays after the joined letter: typing goes on there.
    PressKey(CEGUI::Key::ArrowLeft);
    PressKey(CEGUI::Key::ArrowLeft);
    // Two steps left from the end put the caret between ë and q. The a goes in there and the ring
    // joins it, although it is not the last letter of the text.
    gui.injectChar('a');
    gui.injectChar(0x030A);
    EXPECT_EQ(Text(first), "R\xc3\xa9n\xc3\xab\xc3\xa5q\xc5\x9f");
    const CEGUI::Font* font = first->getFont();
    ASSERT_NE(font, nullptr);
    const CEGUI::String shown = first->getText();
    float advances = 0.0f;
    for (size_t i = 0; i < shown.length(); ++i)
    {
        const CEGUI::FontGlyph* glyph = font->getGlyphData(shown[i]);
        ASSERT_NE(glyph, nullptr) << i;
        EXPECT_GT(glyph->getAdvance(), 0.0f) << i;
        advances += glyph->getAdvance();
    }
    // The measured width must equal the sum of the single advances, so each character in the box
    // takes up its own room and none is measured as missing.
    EXPECT_FLOAT_EQ(RenaiTextExtent(*font, shown), advances);
    panel.GotInput();
}

// Next (or Done) with a name that is empty or only blanks does not take it: the box gets a drawn
// name, shown, and the panel keeps waiting; the next press takes it. Blanks at a name's ends go.
TEST_F(ChargenTest, ABlankNameIsNotTakenTheBoxDrawsOneAndThePanelWaits)
{
    const std::set<std::string> firsts = Words("datafiles/randomfirstnames.txt");
    const struct
    {
        const char* button;
        uint32_t variable;
        bool done;
    } buttons[] = {{"buttonNext", kNextPressed, false}, {"buttonDone", kDonePressed, true}};
    for (const auto& b : buttons)
    {
        SCOPED_TRACE(b.button);
        RenaiWidgetCharGenName& panel = Name();
        // Only the button under test is shown beside Choose, so both ways of finishing the panel
        // are covered.
        Open(panel, false, b.done);
        // A space, an em space, a no-break space.
        panel.GetFirstNameBox()->setText(
            reinterpret_cast<const CEGUI::utf8*>(" \xe2\x80\x83\xc2\xa0"));
        panel.GetLastNameBox()->setText("  Sato ");
        fireMouseEvent(panel.GetWindow()->getChild(b.button), CEGUI::Window::EventMouseButtonUp);
        EXPECT_EQ(Variable(b.variable), 0);
        EXPECT_TRUE(panel.IsWaitingForInput());
        EXPECT_FALSE(panel.GetWindow()->isDisabled());
        // Kept so that Commit can be checked against it: the second press must take the name that
        // was shown, not draw another. The last name is trimmed already at the refused press.
        const std::string drawn = Text(panel.GetFirstNameBox());
        EXPECT_EQ(firsts.count(drawn), 1u) << drawn;
        EXPECT_EQ(Text(panel.GetLastNameBox()), "Sato");
        const CEGUI::Font* font = panel.GetFirstNameBox()->getFont();
        ASSERT_NE(font, nullptr);
        EXPECT_GT(RenaiTextExtent(*font, panel.GetFirstNameBox()->getText()), 0.0f);

        fireMouseEvent(panel.GetWindow()->getChild(b.button), CEGUI::Window::EventMouseButtonUp);
        EXPECT_EQ(Variable(b.variable), 1);
        EXPECT_FALSE(panel.IsWaitingForInput());
        panel.CmdCustom(9, 0, 7);
        EXPECT_EQ(Player()->firstName, drawn);
        EXPECT_STREQ(Player()->lastName, "Sato");
        TickMovers(12);
        EXPECT_FALSE(EngineBusy());
    }
}

TEST_F(ChargenTest, ReadOnlyDisablesTheInputsButNotTheButtons)
{
    const struct
    {
        bool readOnly;
        bool birthday;
    } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto& c : cases)
    {
        // Only the chosen panel is built. The cast gives both branches the base class as their
        // common type, so that the reference can bind to either.
        RenaiWidgetModalPanel& panel =
            c.birthday ? static_cast<RenaiWidgetModalPanel&>(Birthday()) : Name();
        Open(panel, true, false, c.readOnly);
        const std::vector<const char*> inputs =
            c.birthday ? std::vector<const char*>{"comboMonth", "comboDay"}
                       : std::vector<const char*>{"firstName", "lastName"};
        for (const char* input : inputs)
            EXPECT_EQ(panel.GetWindow()->getChild(input)->isDisabled(), c.readOnly) << input;
        // isEffectiveDisabled counts the parents too, so this also proves that the panel itself is
        // enabled. For the inputs above, isDisabled looks at their own flag alone.
        EXPECT_FALSE(panel.GetWindow()->getChild("buttonNext")->isEffectiveDisabled());
        panel.GotInput();
        myName.reset();
        myBirthday.reset();
    }
}

// ---- the birthday panel ----

TEST_F(ChargenTest, SunSignsChangeAtTheirLimits)
{
    RenaiWidgetCharGenBirthday& panel = Birthday();
    const struct
    {
        int month;
        int day;
        // Most rows come in pairs on either side of a limit, such as 19 and 20 January. Capricorn
        // spans the turn of the year, so it has to be found both from 22 December and up to 19
        // January.
        const char* sign;
    } cases[] = {{1, 19, "Capricorn"}, {1, 20, "Aquarius"},     {2, 18, "Aquarius"},
                 {2, 19, "Pisces"},    {3, 20, "Pisces"},       {3, 21, "Aries"},
                 {7, 23, "Leo"},       {11, 22, "Sagittarius"}, {12, 21, "Sagittarius"},
                 {12, 22, "Capricorn"}};
    CEGUI::Window* label = panel.GetWindow()->getChild("imageSunSign/labelSunSign");
    CEGUI::Window* image = panel.GetWindow()->getChild("imageSunSign");
    for (const auto& c : cases)
    {
        // The month goes first because the days on offer depend on it.
        panel.SetMonth(c.month);
        panel.SetDay(c.day);
        EXPECT_EQ(Text(label), c.sign) << c.month << "/" << c.day;
        // The image is named after the sign in small letters: "Leo" shows sunsigns/leo.
        std::string lower = c.sign;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(ch));
        EXPECT_EQ(ToStd(image->getProperty("Image")), "sunsigns/" + lower);
    }
    panel.SetMonth(11);
    panel.SetDay(21);
    EXPECT_EQ(Text(panel.GetWindow()->getChild("textSunSign")),
              "You are intense, passionate, and deeply sensitive.  You can be unforgiving of "
              "faults in others, perhaps because you are unaware of the faults in yourself.  You "
              "have strong reasoning powers as well as imagination and intuition.")
        << "21 November: Scorpio";
}

TEST_F(ChargenTest, PickingAMonthKeepsTheDayOnlyWhenItFits)
{
    RenaiWidgetCharGenBirthday& panel = Birthday();
    auto* days = static_cast<CEGUI::Combobox*>(panel.GetWindow()->getChild("comboDay"));
    panel.SetMonth(1);
    panel.SetDay(31);
    // February has no 31st, so the day falls back to 1, not to the month's last day. The 28th
    // picked next does fit March and stays, while the list grows to 31 entries.
    SelectFromList(panel.GetWindow()->getChild("comboMonth"), "February");
    EXPECT_EQ(panel.GetMonth(), 2);
    EXPECT_EQ(panel.GetDay(), 1);
    EXPECT_EQ(days->getItemCount(), 28u) << "no 29 February";
    panel.SetDay(28);
    SelectFromList(panel.GetWindow()->getChild("comboMonth"), "March");
    EXPECT_EQ(panel.GetDay(), 28);
    EXPECT_EQ(days->getItemCount(), 31u);
    // Picking a day updates the sign as well: 21 March is the first day of Aries.
    SelectFromList(days, "21");
    EXPECT_EQ(Text(panel.GetWindow()->getChild("imageSunSign/labelSunSign")), "Aries");
}

TEST_F(ChargenTest, InitShowsTheStoredBirthdayAndCommitWritesIt)
{
    RenaiWidgetCharGenBirthday& panel = Birthday();
    const struct
    {
        int16_t stored;
        int month;
        int day;
    } shown[] = {{0, 12, 31}, {-7, 12, 31}, {1, 1, 1}, {60, 3, 1}, {365, 12, 31}};
    // The birthday is stored as the day of a 365-day year, counted from 1: 60 is 31 + 28 + 1, so 1
    // March. Values below 1 show 31 December.
    for (const auto& c : shown)
    {
        SetVariable(kBirthday, c.stored);
        panel.CmdCustom(9, 1, 6);
        EXPECT_EQ(panel.GetMonth(), c.month) << c.stored;
        EXPECT_EQ(panel.GetDay(), c.day) << c.stored;
    }
    EXPECT_NE(LogText().find("Saved birthday -7 is out of range"), std::string::npos);
    // The way back, month and day to day of the year: 23 August is 212 days for January to July
    // plus 23, so 235.
    const int written[][3] = {{1, 1, 1}, {12, 31, 365}, {3, 1, 60}, {8, 23, 235}};
    for (const auto& c : written)
    {
        panel.SetMonth(c[0]);
        panel.SetDay(c[1]);
        panel.CmdCustom(9, 1, 7);
        EXPECT_EQ(Variable(kBirthday), c[2]);
    }
}

TEST_F(ChargenTest, ChooseDrawsADayOfTheDrawnMonth)
{
    RenaiWidgetCharGenBirthday& panel = Birthday();
    std::set<int> months;
    std::srand(7);
    for (int i = 0; i < 300; ++i)
    {
        panel.HandleGenerate(CEGUI::EventArgs());
        months.insert(panel.GetMonth());
        ASSERT_GE(panel.GetDay(), 1);
        // theDaysOfMonth is indexed by the month's own number, 1 to 12, with nothing subtracted.
        ASSERT_LE(panel.GetDay(), EgDate::theDaysOfMonth[panel.GetMonth()]);
    }
    // If the months are equally likely, the chance that 300 draws leave one out is below one in
    // ten billion.
    EXPECT_EQ(months.size(), 12u);
}

}  // namespace

namespace {

// Names and birthdays drawn by Choose after seeding the client's random source.
std::vector<std::string> DrawsAfterSeed(uint32_t seed, RenaiWidgetCharGenName& name,
                                        RenaiWidgetCharGenBirthday& birthday)
{
    // Seeding comes directly before the draws, so the list depends on the seed and on the order of
    // the calls below. Name and birthday alternate, and swapping them would give other lists.
    RenaiRandomSeed(seed);
    std::vector<std::string> draws;
    for (int i = 0; i < 20; ++i)
    {
        name.HandleGenerate(CEGUI::EventArgs());
        birthday.HandleGenerate(CEGUI::EventArgs());
        // One entry per round, names and date together, such as "Kenji Sato 3/21"; a difference in
        // any part makes the lists differ.
        draws.push_back(Text(name.GetFirstNameBox()) + " " + Text(name.GetLastNameBox()) + " " +
                        std::to_string(birthday.GetMonth()) + "/" +
                        std::to_string(birthday.GetDay()));
    }
    return draws;
}

}  // namespace

// A run started with a given seed draws what the last run with that seed drew, whatever else
// the process did with the C library's generator meanwhile.
TEST_F(ChargenTest, ASeedReplaysTheDrawsOfAnyPanel)
{
    // Both panels are built before the first seeding and used for all three lists, so nothing that
    // building them does can fall between a seed and its draws.
    RenaiWidgetCharGenName& name = Name();
    RenaiWidgetCharGenBirthday& birthday = Birthday();
    const std::vector<std::string> first = DrawsAfterSeed(1234, name, birthday);
    std::srand(99);
    (void)std::rand();
    EXPECT_EQ(DrawsAfterSeed(1234, name, birthday), first);
    // Another seed must give another list, which shows that the seed is used at all; over 20
    // rounds an accidental match is practically ruled out.
    EXPECT_NE(DrawsAfterSeed(4321, name, birthday), first);
}
