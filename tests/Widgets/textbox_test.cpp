// The dialogue box on the real skin and the sample story: said lines and their busy counts, the
// speaker table and name forms, the reveal, the reading settings and the log, choices (kept,
// lone, timed) and the message box.
#include "widgetfixture.h"

#include "storyids.h"

#include "Main/config.h"
#include "Main/engine.h"
#include "Main/paperdollmanager.h"
#include "Main/widgetframe.h"
#include "Main/widgetpaperdoll.h"
#include "Main/widgetmessagebox.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetpartialdisk.h"
#include "Main/widgettextbox.h"
#include "Toolkit/framechange.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/textparser.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace story;

namespace {

constexpr uint32_t kSchoolEvent = StoryId("event.school");
constexpr uint32_t kItalicSpeaker = 0x36188409;
constexpr uint32_t kAttentive = 0x4079f480;
constexpr uint32_t kFocused = 0x4dbe5a77;
constexpr int kPopularityLevelTwo = 4000;  // the sample story's name level: popularity / 2000

// Other names for the player while it lives; the story's come back after it, whatever failed.
class PlayerNames
{
public:
    explicit PlayerNames(SerdesCharacter* player)
        : myPlayer(player), myFirst(player->firstName), myLast(player->lastName)
    {}
    PlayerNames(SerdesCharacter* player, const char* first, const char* last) : PlayerNames(player)
    {
        Set(first, last);
    }
    PlayerNames(const PlayerNames&) = delete;
    PlayerNames& operator=(const PlayerNames&) = delete;
    ~PlayerNames()
    {
        Drop();
        myPlayer->firstName = myFirst;
        myPlayer->lastName = myLast;
    }

    void Set(const char* first, const char* last)
    {
        Drop();
        myPlayer->firstName = SerdesStringDuplicate(first);
        myPlayer->lastName = SerdesStringDuplicate(last);
    }

private:
    void Drop()
    {
        if (myPlayer->firstName != myFirst)
            std::free(myPlayer->firstName);
        if (myPlayer->lastName != myLast)
            std::free(myPlayer->lastName);
    }

    SerdesCharacter* myPlayer;
    char* myFirst;
    char* myLast;
};

int Lines(const CEGUI::Window* window, const CEGUI::String& text)
{
    CEGUI::RenderedString rendered =
        window->getRenderedStringParser().parse(text, window->getFont(), nullptr);
    CEGUI::RenderedStringWordWrapper<CEGUI::LeftAlignedRenderedString> wrapper(rendered);
    wrapper.format(window, window->getPixelSize());
    return static_cast<int>(wrapper.getFormattedLineCount());
}

// The headless game's toolkit lives as long as the process: its changes are watched once.
void WatchToolkitChanges()
{
    static const bool watching = (RenaiWatchToolkitChanges(), true);
    (void)watching;
}

CEGUI::GUIContext& Context()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

SerdesCharacter* Character(uint32_t id)
{
    return RenaiEngine::GetSingleton()->GetCharacter(id);
}

std::string PlayerFirst()
{
    return Character(kPlayer)->firstName;
}
std::string PlayerLast()
{
    return Character(kPlayer)->lastName;
}

// A box under the root at the fastest reading speed, ticked as its screen ticks it.
template <class BoxType>
class BoxTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        RenaiConfig::GetSingleton()->SetInt("TextBoxScrollSpeed", 3);
        RenaiConfig::GetSingleton()->SetBool("TextBoxScrollAuto", false);
    }

    void TearDown() override
    {
        myBox.reset();
        WidgetTest::TearDown();
    }

    BoxType& Box()
    {
        if (!myBox)
        {
            myBox = std::make_unique<BoxType>();
            Root()->addChild(myBox->GetWindow());
        }
        return *myBox;
    }

    // One tick as the screen runs it: its widgets, then the movers.
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            myBox->Tick();
            TickMovers();
        }
    }

    // Ticks until no mover runs and no line is typing.
    void Settle()
    {
        const auto busy = [this] {
            return !RenaiWidgetMoverManager::GetSingleton()->IsEmpty() ||
                   (myBox->IsVisible() && myBox->GetCharsLeft() > 0.0f);
        };
        for (int i = 0; i < 2000 && busy(); ++i)
            Step();
        ASSERT_FALSE(busy());
    }

    std::string ConsoleText() { return ToStd(myBox->GetConsole()->getText()); }

    std::unique_ptr<BoxType> myBox;
};

class TextBoxTest : public BoxTest<RenaiWidgetTextBox>
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        SetVariable(kPanicTime, 0);
        SetVariable(kAttentive, 0);
        SetVariable(kFocused, 0);
        RenaiEngine* engine = RenaiEngine::GetSingleton();
        myEvent = engine->GetCurrentEvent();
        myDialogue = engine->GetCurrentDialogue();
    }
    // The story's current event and dialogue as the test found them: one offered here runs on in
    // no later test.
    void TearDown() override
    {
        RenaiEngine* engine = RenaiEngine::GetSingleton();
        engine->SetCurrentEvent(myEvent);
        engine->SetCurrentDialogue(myDialogue);
        engine->UpdateCurrentDialogueEntryList(kPlayer);
        BoxTest::TearDown();
    }

    // A new box in place of the current one.
    void Renew()
    {
        CEGUI::Window* window = myBox->GetWindow();
        myBox.reset();
        Root()->removeChild(window);
        CEGUI::WindowManager::getSingleton().destroyWindow(window);
    }

    // A dialogue of the sample story's first school day made current.
    void OfferDialogue(int dialogueId)
    {
        RenaiEngine* engine = RenaiEngine::GetSingleton();
        SerdesEvent* event = engine->GetEvent(kSchoolEvent);
        ASSERT_NE(event, nullptr);
        engine->SetCurrentEvent(event);
        engine->SetCurrentDialogue(engine->GetDialogueById(event, dialogueId));
        ASSERT_EQ(engine->UpdateCurrentDialogueEntryList(kPlayer), 0);
    }

    // The angel's greeting with the player's names, typed out.
    void AngelGreets()
    {
        Box().CmdSayText(kAngel, "Angel",
                         "Nice to meet you, \\f \\l! Shall I explain how things work?", "");
        Settle();
    }

    // The greeting dismissed, then its question's two answers (their texts replaced when given),
    // settled.
    void AngelAsks(const char* firstAnswer = nullptr, const char* secondAnswer = nullptr)
    {
        Click(Box().GetPanel());
        RenaiEngine* engine = RenaiEngine::GetSingleton();
        engine->SetCurrentEvent(engine->GetEvent(kIntroEvent));
        engine->SetCurrentDialogue(engine->GetDialogueById(engine->GetCurrentEvent(), 7));
        ASSERT_EQ(engine->UpdateCurrentDialogueEntryList(kPlayer), 0);
        std::vector<SerdesListNodeDialogueEntry_t*> entries = engine->GetCurrentDialogueEntryList();
        ASSERT_EQ(entries.size(), 2u);
        char* const kept[] = {entries[0]->text, entries[1]->text};
        if (firstAnswer != nullptr)
        {
            entries[0]->text = const_cast<char*>(firstAnswer);
            entries[1]->text = const_cast<char*>(secondAnswer);
        }
        Box().HaveDialogue();
        entries[0]->text = kept[0];
        entries[1]->text = kept[1];
        Settle();
    }

    // The player's question, dismissed, then the choices of dialogue 1 (three entries); before
    // the box asks, the caller's look at the scene, if any.
    void OfferThreeChoices(const std::function<void()>& beforeAsking = nullptr)
    {
        Box().CmdSayText(kPlayer, "", "Who should I talk to first?", "");
        Settle();
        Click(Box().GetPanel());
        ASSERT_FALSE(EngineBusy());
        OfferDialogue(1);
        if (beforeAsking)
            beforeAsking();
        Box().HaveDialogue();
    }

    // Aya's line dismissed (by Return or a click, unless the automatic click took it), then her
    // lone entry, settled and waiting for its commit.
    void OfferLoneEntry(bool byKeys)
    {
        Box().CmdSayText(kAya, "Aya", "Let's swap numbers!", "");
        Settle();
        if (Box().GetPendingLines() != 0 && byKeys)
            SendKey(Box(), CEGUI::Key::Return);
        else if (Box().GetPendingLines() != 0)
            Click(Box().GetPanel());
        OfferDialogue(2);
        Box().HaveDialogue();
        for (int i = 0; i < 25; ++i)
            Step();
    }

    // The lone entry's commits: each writes the player's answer into the log.
    int Commits()
    {
        const std::string log = ToStd(Box().GetLogText());
        int n = 0;
        for (size_t at = log.find("\\cSure! I'm"); at != std::string::npos;
             at = log.find("\\cSure! I'm", at + 1))
            ++n;
        return n;
    }

    void ReturnTwice()
    {
        SendKey(Box(), CEGUI::Key::Return);
        Step(32);
        SendKey(Box(), CEGUI::Key::Return);
    }

    // Key repeats: a key-down every other tick.
    void HeldReturn()
    {
        for (int i = 0; i < 20; ++i)
        {
            SendKey(Box(), CEGUI::Key::Return);
            Step(2);
        }
    }

    void ClickThenMore()
    {
        Click(Box().GetPanel());
        Step(5);
        SendKey(Box(), CEGUI::Key::Return);
        Step(5);
        Click(Box().GetPanel());
    }

    void AutoThenMore()
    {
        for (int i = 0; i < 200 && Commits() == 0; ++i)
            Step();
        ASSERT_EQ(Commits(), 1) << "the automatic click took nothing";
        Click(Box().GetPanel());
        Step(5);
        SendKey(Box(), CEGUI::Key::Return);
    }

    int VisibleOptions()
    {
        int n = 0;
        for (int i = 0; i < TEXTBOX_MAX_LINE_COUNT; ++i)
            n += Box().GetOption(i)->isVisible() ? 1 : 0;
        return n;
    }

    SerdesEvent* myEvent = nullptr;
    SerdesListNodeDialogue_t* myDialogue = nullptr;
};

TEST_F(TextBoxTest, EachSaidLineHoldsTheScriptUntilTheVisibleLineIsDismissed)
{
    Box().CmdSayText(kAngel, "Angel", "The first line.", "");
    Box().CmdSayText(kAngel, "Angel", "The second line.", "");
    EXPECT_EQ(Box().GetPendingLines(), 2);
    Settle();
    EXPECT_TRUE(Box().GetIdle()->isVisible());
    EXPECT_TRUE(EngineBusy());

    // A click anywhere on the box (here its console) dismisses the visible line and releases
    // both counts, so nothing is left held without a line to click.
    Click(Box().GetConsole());
    EXPECT_EQ(Box().GetPendingLines(), 0);
    EXPECT_FALSE(EngineBusy());
    EXPECT_FALSE(Box().GetIdle()->isVisible());
}

TEST_F(TextBoxTest, ResetReleasesExactlyTheBoxsOwnCounts)
{
    RenaiEngine::GetSingleton()->SetBusy(nullptr);  // someone else's hold
    for (const char* line : {"One.", "Two.", "Three."})
        Box().CmdSayText(kAngel, "Angel", line, "");
    EXPECT_EQ(Box().GetPendingLines(), 3);
    Box().Reset();
    Settle();
    EXPECT_EQ(Box().GetPendingLines(), 0);
    EXPECT_TRUE(EngineBusy()) << "the other hold was released too";
    RenaiEngine::GetSingleton()->UnsetBusy(nullptr);
    EXPECT_FALSE(EngineBusy());
    EXPECT_FALSE(Box().GetWindow()->isVisible());
}

// The full-screen black-out overlay draws nothing while it is transparent (a line waiting for
// its click draws only the box), and draws again while it fades in, shows and fades out.
TEST_F(TextBoxTest, TheTransparentOverlayDrawsNothing)
{
    const auto overlayVertices = [this] {
        CEGUI::System::getSingleton().renderAllGUIContexts();
        return Box().GetWindow()->getGeometryBuffer().getVertexCount();
    };
    Box().CmdSayText(kAngel, "Angel", "A line.", "");
    Settle();
    ASSERT_TRUE(Box().GetIdle()->isVisible());
    EXPECT_EQ(overlayVertices(), 0u);

    Box().FadeOut(10);
    Step(2);
    EXPECT_GT(overlayVertices(), 0u) << "fading in";
    Settle();
    EXPECT_GT(overlayVertices(), 0u) << "shown";
    Box().FadeIn(10);
    Step(5);
    EXPECT_GT(overlayVertices(), 0u) << "fading out";
    Settle();
    EXPECT_EQ(overlayVertices(), 0u) << "gone";
    Box().FadeOut(0);
    EXPECT_GT(overlayVertices(), 0u) << "on at once";
    Box().Reset();
    EXPECT_EQ(overlayVertices(), 0u) << "reset";
}

TEST_F(TextBoxTest, AnEmptyLineWaitsForItsClickAtOnce)
{
    Box().CmdSayText(kAngel, "Angel", "", "");
    EXPECT_TRUE(Box().GetIdle()->isVisible());
    Settle();
    Click(Box().GetPanel());
    EXPECT_FALSE(EngineBusy());
}

TEST_F(TextBoxTest, TheFirstClickCompletesTheTypingTheSecondDismisses)
{
    RenaiConfig::GetSingleton()->SetInt("TextBoxScrollSpeed", 0);
    const std::string line = "A line long enough to be still typing after the slide.";
    Box().CmdSayText(kAngel, "Angel", line.c_str(), "");
    Step(30);
    EXPECT_GT(Box().GetCharsLeft(), 0.0f);
    const float before = Box().GetCharsLeft();
    Step(4);
    EXPECT_FLOAT_EQ(before - Box().GetCharsLeft(), 1.0f) << "slow types a quarter per tick";

    Click(Box().GetPanel());
    EXPECT_EQ(Box().GetCharsLeft(), 0.0f);
    EXPECT_NE(ConsoleText().find(line), std::string::npos);
    EXPECT_TRUE(Box().GetIdle()->isVisible());
    EXPECT_EQ(Box().GetPendingLines(), 1);
    Settle();
    Click(Box().GetPanel());
    EXPECT_EQ(Box().GetPendingLines(), 0);
}

TEST_F(TextBoxTest, SpeakersTable)
{
    Character(kYui)->stats.hasMet = 0;
    Character(kAlice)->stats.hasMet = 1;
    struct Row
    {
        uint32_t speaker;
        const char* fallback;
        const char* line;
        std::string shown;
        const char* avatar;
        bool avatarShown;
        const char* font;
        const char* colour;
    } rows[] = {
        {kPlayer, "", "Hmm.", "(Hmm.)", "textbox/Player", true, "DejaVuSans-Bold-16", "FF550000"},
        {kYui, "Yui", "Hi.", "\\C007700?????: \\cHi.", "textbox/Yui", true, "DejaVuSans-Regular-16",
         "FF000000"},
        {kAlice, "Alice", "Hey.", "\\C007700Alice: \\cHey.", "textbox/Alice", true,
         "DejaVuSans-Regular-16", "FF000000"},
        {0x12345678, "Stranger", "Psst.", "\\C007700Stranger: \\cPsst.", "textbox/default", true,
         "DejaVuSans-Regular-16", "FF000000"},
        {0, "Sign", "Closed.", "\\C007700Sign: \\cClosed.", "textbox/default", false,
         "DejaVuSans-Regular-16", "FF000000"},
        {kItalicSpeaker, "", "Rain [again].", "Rain [again].", "textbox/default", false,
         "DejaVuSans-BoldItalic-16", "FF000000"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.shown);
        Box().CmdSayText(row.speaker, row.fallback, row.line, "");
        Settle();
        EXPECT_EQ(ConsoleText(), row.shown);
        RenaiWidgetTextBox& box = Box();
        EXPECT_EQ(ToStd(box.GetAvatar()->getProperty("Image")), row.avatar);
        EXPECT_EQ(box.GetAvatar()->isVisible(), row.avatarShown);
        EXPECT_EQ(ToStd(box.GetConsole()->getFont()->getName()), row.font);
        EXPECT_NE(ToStd(box.GetConsole()->getProperty("TextColours")).find(row.colour),
                  std::string::npos);
        Click(box.GetPanel());
        ASSERT_FALSE(EngineBusy());
    }
    EXPECT_NE(LogText().find("LOG: Character doesn't exist."), std::string::npos);
}

TEST_F(TextBoxTest, NameFormsFollowEachSpeakersNameLevel)
{
    Character(kPlayer)->stats.popularity = kPopularityLevelTwo;
    for (uint32_t id : {kKazuki, kSuzu, kAya})
        Character(id)->stats.hasMet = 1;
    const std::string first = PlayerFirst(), last = PlayerLast();
    struct Row
    {
        uint32_t speaker;
        std::string expected;
    } rows[] = {
        {kKazuki, last + "-senpai"},
        {kSuzu, last + "-senpai"},
        {kAya, last + "-san"},
        {kAngel, first},  // no name-level function
        {kPlayer, first},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ToStd(RenaiWidgetTextBox::ExpandPlayerName("Hi, \\p!", row.speaker)),
                  "Hi, " + row.expected + "!");
    EXPECT_EQ(ToStd(RenaiWidgetTextBox::ExpandPlayerName("\\f \\l, \\f.", kAngel)),
              first + " " + last + ", " + first + ".");
    Character(kPlayer)->stats.popularity = 0;
}

// Each escape is read once, in the story's own text: a backslash before one stays a backslash, and
// a name put in after it that starts with p, f or l makes no escape of its own.
TEST_F(TextBoxTest, ANamePutInAfterABackslashStartsNoEscape)
{
    const PlayerNames names(Character(kPlayer), "lou", "fay");
    const struct
    {
        const char* text;
        const char* expected;
    } rows[] = {
        {"\\\\p!", "\\lou!"},  // the Angel's \p is the first name
        {"\\\\f \\l", "\\lou fay"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ToStd(RenaiWidgetTextBox::ExpandPlayerName(row.text, kAngel)), row.expected)
            << row.text;
}

// Names are text as typed: escapes and markup in them are shown, never read, in the said line,
// the question over the answers, the answers and the log, and only the speaker's prefix is
// coloured.
TEST_F(TextBoxTest, TypedNamesShowAsTypedWherePutIn)
{
    PlayerNames names(Character(kPlayer));
    CEGUI::Window* chatText = findWindow(Box().GetChatBubble(), "chattext");
    const auto shown = [](const CEGUI::String& text) { return ToStd(StripColourEscapes(text)); };
    // The said line after its speaker's prefix.
    const auto said = [&shown](const CEGUI::String& text) {
        const std::string line = shown(text);
        return line.substr(line.find(": ") + 2);
    };
    const auto coloured = [](const CEGUI::String& text) {
        const std::vector<ColourRun> runs = SplitColourEscapes(text);
        return std::count_if(runs.begin(), runs.end(),
                             [](const ColourRun& run) { return run.ownColour; });
    };
    const struct
    {
        const char* first;
        const char* last;
    } rows[] = {
        {"\\C00FF00Kai\\c!", "Lee"},
        {"Ann\\l\\p", "Lee"},
        {"Kai\\", "\\C12"},
        {"[colour='FFFF0000']Kai", "Lee\\"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.first);
        names.Set(row.first, row.last);
        const std::string greeting = "Nice to meet you, " + std::string(row.first) + " " +
                                     row.last + "! Shall I explain how things work?";
        AngelGreets();
        EXPECT_EQ(said(Box().GetConsole()->getText()), greeting);
        EXPECT_EQ(coloured(Box().GetConsole()->getText()), 1);
        AngelAsks("Yes, \\f, please.", "\\l will manage.");
        EXPECT_EQ(said(chatText->getText()), greeting);
        EXPECT_EQ(coloured(chatText->getText()), 1);
        std::vector<std::string> answers;
        for (int i = 0; i < 2; ++i)
        {
            answers.push_back(shown(Box().GetOption(i)->getText()));
            EXPECT_EQ(coloured(Box().GetOption(i)->getText()), 0) << i;
        }
        std::sort(answers.begin(), answers.end());
        std::vector<std::string> expected = {std::string("Yes, ") + row.first + ", please.",
                                             std::string(row.last) + " will manage."};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(answers, expected);

        Click(Box().GetOption(0));
        Settle();
        const CEGUI::String log = Box().GetLogText();
        const size_t entry = log.rfind("\n\n", log.length() - 3);
        const CEGUI::String choice = log.substr(entry + 2, log.length() - entry - 4);
        EXPECT_EQ(shown(choice),
                  std::string(row.first) + ": " + shown(Box().GetOption(0)->getText()));
        EXPECT_EQ(coloured(choice), 1);
        EXPECT_FALSE(EngineBusy());
    }
}

// Names come from saves: one that ends inside a character shows U+FFFD there, and nothing past
// its terminator is read.
TEST_F(TextBoxTest, ANameCutInsideACharacterShowsAReplacement)
{
    std::string expanded;
    {
        const PlayerNames names(Character(kPlayer), "Ann\xF0\x9F", "Mori\xE6");
        expanded = ToStd(RenaiWidgetTextBox::ExpandPlayerName("\\f \\l!", kAngel));
        Box().CmdSayText(kAngel, "Angel", "\\f \\l!", "");
        Settle();
    }
    EXPECT_EQ(expanded, "Ann\xEF\xBF\xBD Mori\xEF\xBF\xBD!");

    // The mark is drawn: the line as the box renders it is wider than without the two marks, by
    // the mark's glyph, which every font of the skin has.
    CEGUI::Window* console = Box().GetConsole();
    const auto width = [console](const CEGUI::String& text) {
        return console->getRenderedStringParser()
            .parse(text, console->getFont(), nullptr)
            .getHorizontalExtent(console);
    };
    CEGUI::String shown = console->getText();
    CEGUI::String bare = shown;
    for (size_t at = bare.find(0xFFFD); at != CEGUI::String::npos; at = bare.find(0xFFFD))
        bare.erase(at, 1);
    ASSERT_EQ(shown.length(), bare.length() + 2) << ToStd(shown);
    EXPECT_GT(width(shown), width(bare));
    const CEGUI::FontGlyph* mark = console->getFont()->getGlyphData(0xFFFD);
    ASSERT_NE(mark, nullptr);
    EXPECT_FLOAT_EQ(width(shown), width(bare) + 2 * mark->getAdvance());
    CEGUI::FontManager::FontIterator fonts = CEGUI::FontManager::getSingleton().getIterator();
    int count = 0;
    for (; !fonts.isAtEnd(); ++fonts, ++count)
        EXPECT_TRUE(fonts.getCurrentValue()->isCodepointAvailable(0xFFFD))
            << ToStd(fonts.getCurrentKey());
    EXPECT_GE(count, 25);
}

// Names of 511 bytes (what a save holds) make the angel's greeting far longer than its writer saw:
// it is counted with the names in and cut to what the box holds, so the box and the bubble
// above its two answers stay inside the window and the answers stay one under the other.
TEST_F(TextBoxTest, ALineWithLongNamesIsCutToWhatTheBoxHolds)
{
    std::string name;
    while (name.size() + 5 <= 511)
        name += "WWWW ";
    std::string line;
    {
        const PlayerNames names(Character(kPlayer), name.c_str(), name.c_str());
        const char* const greeting = "Nice to meet you, \\f \\l! Shall I explain how things work?";
        Box().CmdSayText(kAngel, "Angel", greeting, "");
        Settle();
        // The shown text: the coloured prefix, "\\c", the line.
        const std::string shown = ConsoleText();
        line = shown.substr(shown.find("\\c") + 2);
        Click(Box().GetPanel());
        RenaiEngine* engine = RenaiEngine::GetSingleton();
        engine->SetCurrentEvent(engine->GetEvent(kIntroEvent));
        engine->SetCurrentDialogue(engine->GetDialogueById(engine->GetCurrentEvent(), 7));
        ASSERT_EQ(engine->UpdateCurrentDialogueEntryList(kPlayer), 0);
        Box().HaveDialogue();
        Settle();
    }

    EXPECT_EQ(line.rfind("Nice to meet you, WWWW WWWW", 0), 0u);
    // The names are cut, the story's words stay.
    const std::string end = "...! Shall I explain how things work?";
    ASSERT_GT(line.size(), end.size());
    EXPECT_EQ(line.substr(line.size() - end.size()), end);
    CEGUI::Window* chatText = findWindow(Box().GetChatBubble(), "chattext");
    EXPECT_LE(Lines(Box().GetConsole(), "Angel: " + line), TEXTBOX_MAX_LINE_COUNT);
    EXPECT_LE(Lines(chatText, "Angel: " + line), TEXTBOX_MAX_LINE_COUNT);
    for (CEGUI::Window* window : {Box().GetPanel(), Box().GetChatBubble()})
    {
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        EXPECT_GE(area.top(), 0.0f) << window->getNamePath();
        EXPECT_LE(area.bottom(), Root()->getPixelSize().d_height) << window->getNamePath();
    }
    const CEGUI::Rectf yes = Box().GetOption(0)->getUnclippedOuterRect().get();
    const CEGUI::Rectf manage = Box().GetOption(1)->getUnclippedOuterRect().get();
    EXPECT_TRUE(Box().GetOption(1)->isVisible());
    EXPECT_GE(manage.top(), yes.bottom());
}

// A first name of one 511-byte word: the angel's question is cut to the room above its answers
// (its names cut, its own words kept), the bubble ends above the first answer, and every answer
// shows, each cut like a said line: two that both hold the name, and Aya's lone entry.
TEST_F(TextBoxTest, AQuestionAndEveryAnswerFitWithANameOfOneLongWord)
{
    const PlayerNames names(Character(kPlayer), std::string(511, 'M').c_str(), "Sato");
    CEGUI::Window* chatText = findWindow(Box().GetChatBubble(), "chattext");
    const auto area = [](const CEGUI::Window* window) {
        return window->getUnclippedOuterRect().get();
    };
    const auto drawnLines = [](const CEGUI::Window* window) {
        return Lines(window, window->getText());
    };
    const struct
    {
        const char* first;
        const char* second;
    } answers[] = {{"Yes, please.", "I'll manage."}, {"Yes, \\f, please.", "\\f will manage."}};
    for (const auto& row : answers)
    {
        SCOPED_TRACE(row.first);
        AngelGreets();
        AngelAsks(row.first, row.second);
        const std::string question = ToStd(chatText->getText());
        EXPECT_NE(question.find("MMM..."), std::string::npos);
        EXPECT_EQ(question.substr(question.find("...")),
                  "... Sato! Shall I explain how things work?");
        // The bubble holds its text and ends above the first answer, inside the window.
        EXPECT_LE(static_cast<float>(drawnLines(chatText)) * chatText->getFont()->getLineSpacing(),
                  area(chatText).getHeight());
        EXPECT_GE(area(Box().GetChatBubble()).top(), 0.0f);
        EXPECT_LE(area(Box().GetChatBubble()).bottom(), area(Box().GetOption(0)).top());
        int lines = 0;
        for (int i = 0; i < 2; ++i)
        {
            CEGUI::Window* option = Box().GetOption(i);
            EXPECT_TRUE(option->isEffectiveVisible()) << i;
            lines += drawnLines(option);
            EXPECT_LE(area(option).bottom(), area(Box().GetPanel()).bottom()) << i;
        }
        EXPECT_LE(lines, TEXTBOX_MAX_LINE_COUNT);
        EXPECT_GE(area(Box().GetOption(1)).top(), area(Box().GetOption(0)).bottom());
        Click(Box().GetOption(1));
        Settle();
        EXPECT_FALSE(EngineBusy());
        EXPECT_NE(
            ToStd(Box().GetLogText()).find(row.second[0] == 'I' ? "\\cI'll manage." : "\\cMMM"),
            std::string::npos);
    }

    OfferLoneEntry(false);
    Settle();
    CEGUI::Window* lone = Box().GetOption(0);
    EXPECT_TRUE(lone->isEffectiveVisible());
    const std::string text = ToStd(lone->getText());
    EXPECT_EQ(text.rfind("Sure! I'm MMM", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.find("...")), "..., by the way.");
    EXPECT_LE(drawnLines(lone), TEXTBOX_MAX_LINE_COUNT);
    EXPECT_GE(area(lone).top(), 0.0f);
    Click(Box().GetPanel());
    Settle();
    EXPECT_NE(ToStd(Box().GetLogText()).find("\\cSure! I'm MMM"), std::string::npos);
    EXPECT_FALSE(EngineBusy());
}

// After a greeting made long by a first name of one long word, the box shrinks back while the
// answers come: they keep the places and heights they have with a short name, and a click at the
// second answer's usual place takes it.
TEST_F(TextBoxTest, TheAngelsAnswersKeepTheirPlacesAfterALongName)
{
    PlayerNames names(Character(kPlayer));
    const std::string last = Character(kPlayer)->lastName;
    const auto answers = [&](const std::string& first) {
        names.Set(first.c_str(), last.c_str());
        AngelGreets();
        AngelAsks();
        std::vector<CEGUI::Rectf> areas;
        for (int i = 0; i < 2; ++i)
            areas.push_back(Box().GetOption(i)->getUnclippedOuterRect().get());
        return areas;
    };
    const std::vector<CEGUI::Rectf> usual = answers("Mio");
    Click(Box().GetOption(0));
    Settle();
    for (size_t length : {150u, 300u})
    {
        SCOPED_TRACE(length);
        const std::vector<CEGUI::Rectf> placed = answers(std::string(length, 'M'));
        for (size_t i = 0; i < 2; ++i)
            EXPECT_FLOAT_EQ(placed[i].getHeight(), usual[i].getHeight()) << i;
        EXPECT_FLOAT_EQ(placed[1].top() - placed[0].top(), usual[1].top() - usual[0].top());
        RenaiWidgetFrame::MovePointer(usual[1].left() + 0.5f * usual[1].getWidth(),
                                      usual[1].top() + 0.5f * usual[1].getHeight());
        Context().injectMouseButtonDown(CEGUI::LeftButton);
        Context().injectMouseButtonUp(CEGUI::LeftButton);
        Settle();
        EXPECT_FALSE(EngineBusy());
        const std::string log = ToStd(Box().GetLogText());
        EXPECT_EQ(log.substr(log.rfind("\\c") + 2), "I'll manage.\n\n");
    }
}

TEST_F(TextBoxTest, AWordAboutToWrapIsTypedOnTheLineItEndsOn)
{
    RenaiConfig::GetSingleton()->SetInt("TextBoxScrollSpeed", 2);
    Character(kAlice)->stats.hasMet = 1;
    const CEGUI::String line =
        "Some words are short, others like extraordinarily or "
        "incomprehensibilities are long enough to wrap; watch them move "
        "to the next line before they are finished.";
    const CEGUI::String prefix = "Alice: ";
    Box().CmdSayText(kAlice, "Alice", line.c_str(), "");
    CEGUI::Window* console = Box().GetConsole();
    ASSERT_GE(Lines(console, prefix + line), 2);
    int padded = 0;
    while (Box().GetCharsLeft() > 0.0f)
    {
        Step();
        const size_t k =
            static_cast<size_t>(static_cast<float>(line.length()) - Box().GetCharsLeft());
        if (Box().GetCharsLeft() <= 0.0f || k == 0 || line[k] == ' ' || line[k - 1] == ' ' ||
            !Box().IsVisible())
            continue;
        const size_t wordEnd = std::min(line.find(' ', k), line.length());
        const CEGUI::String shown = console->getText();
        EXPECT_EQ(Lines(console, shown), Lines(console, prefix + line.substr(0, wordEnd)))
            << ToStd(shown);
        padded += shown.find("  ") != CEGUI::String::npos ? 1 : 0;
    }
    EXPECT_GT(padded, 0) << "no word was about to wrap";
    EXPECT_EQ(console->getText(), "\\C007700" + prefix + "\\c" + line);
    Click(Box().GetPanel());
}

TEST_F(TextBoxTest, TextSpeedCyclesThroughFourLevelsAndStoresEach)
{
    RenaiConfig::GetSingleton()->SetInt("TextBoxScrollSpeed", 0);
    Box().Show();
    Settle();
    CEGUI::Window* speed = Box().GetButtonStrip()->getChildAtIdx(1);
    EXPECT_EQ(ToStd(speed->getProperty("Image")), "textbox/speedSlow");
    const struct
    {
        int level;
        float speed;
        const char* image;
    } cycle[] = {{1, 0.5f, "textbox/speedMedium"},
                 {2, 1.0f, "textbox/speedFast"},
                 {3, 10000.0f, "textbox/speedInstant"},
                 {0, 0.25f, "textbox/speedSlow"}};
    for (const auto& next : cycle)
    {
        Click(speed);
        EXPECT_EQ(RenaiConfig::GetSingleton()->GetInt("TextBoxScrollSpeed"), next.level);
        EXPECT_EQ(Box().GetScrollSpeed(), next.speed);
        EXPECT_EQ(ToStd(speed->getProperty("Image")), next.image);
    }
    Box().Hide();
    Settle();
}

// Every press counts on the strip (Log, Speed, Auto): arrows one tick apart, as a quick double tap
// or a held key's repeats, walk a step each from where the keys will be, not from the button still
// growing; Return right after an arrow presses the button the arrow reached.
TEST_F(TextBoxTest, ArrowsOneTickApartOnTheStripWalkAStepEach)
{
    RenaiConfig::GetSingleton()->SetInt("TextBoxScrollSpeed", 0);
    RenaiConfig::GetSingleton()->SetBool("TextBoxScrollAuto", false);
    Box().CmdSayText(kAngel, "Angel", "Wait for me.", "");
    Settle();
    CEGUI::Window* strip = Box().GetButtonStrip();
    const auto lit = [strip] {
        int found = -1;
        for (int i = 0; i < 3; ++i)
            if (strip->getChildAtIdx(i)->isActive())
                found = found == -1 ? i : 3;  // 3: more than one
        return found;
    };
    const struct
    {
        const char* what;
        std::vector<CEGUI::Key::Scan> keys;  // one tick apart
        int lit;                             // Log 0, Speed 1, Auto 2
    } cases[] = {
        {"Right to Log, a double Down",
         {CEGUI::Key::ArrowRight, CEGUI::Key::ArrowDown, CEGUI::Key::ArrowDown},
         2},
        {"a held Down's five repeats",
         {CEGUI::Key::ArrowDown, CEGUI::Key::ArrowDown, CEGUI::Key::ArrowDown,
          CEGUI::Key::ArrowDown, CEGUI::Key::ArrowDown},
         1},
        {"Down and back Up to the button still shrinking",
         {CEGUI::Key::ArrowDown, CEGUI::Key::ArrowUp},
         1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (CEGUI::Key::Scan key : c.keys)
        {
            SendKey(Box(), key);
            Step();
        }
        Settle();
        EXPECT_EQ(lit(), c.lit);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(getRelativeWidth(strip->getChildAtIdx(i)) >
                          getRememberedRelativeWidth(strip->getChildAtIdx(i)) * 1.1f,
                      i == c.lit)
                << "grown: " << i;
    }
    // Up to Log, then Return a tick later: Log's press opens the log.
    SendKey(Box(), CEGUI::Key::ArrowUp);
    Step();
    SendKey(Box(), CEGUI::Key::Return);
    Settle();
    EXPECT_TRUE(Box().GetLogWindow()->isVisible());
    EXPECT_EQ(RenaiConfig::GetSingleton()->GetInt("TextBoxScrollSpeed"), 0) << "not Speed";
    Click(Box().GetButtonStrip()->getChildAtIdx(0));
    Settle();
    Click(Box().GetPanel());
}

// Right from the line lights Log, which takes the activation only once it has grown: Return a
// tick later presses Log alone, and the line still waits for its click.
TEST_F(TextBoxTest, ReturnATickAfterTheArrowThatLitAStripButtonPressesThatButtonOnly)
{
    RenaiConfig::GetSingleton()->SetInt("TextBoxScrollSpeed", 0);
    RenaiConfig::GetSingleton()->SetBool("TextBoxScrollAuto", false);
    Box().CmdSayText(kAngel, "Angel", "Wait for me.", "");
    Settle();
    SendKey(Box(), CEGUI::Key::ArrowRight);
    Step();
    ASSERT_FALSE(Box().GetButtonStrip()->getChildAtIdx(0)->isActive());
    SendKey(Box(), CEGUI::Key::Return);
    Settle();
    EXPECT_TRUE(Box().GetLogWindow()->isVisible());
    EXPECT_EQ(Box().GetPendingLines(), 1);
    Click(Box().GetButtonStrip()->getChildAtIdx(0));
    Settle();
    Click(Box().GetPanel());
}

TEST_F(TextBoxTest, AutoClickDismissesAFinishedLineAfterThirtyTicksUnlessSwitchedOff)
{
    Box().CmdSayText(kAngel, "Angel", "Wait for me.", "");
    Settle();
    Box().SetAutoAdvanceMode(true);
    EXPECT_TRUE(RenaiConfig::GetSingleton()->GetBool("TextBoxScrollAuto"));
    Step(25);
    EXPECT_EQ(Box().GetPendingLines(), 1);
    Box().SetAutoAdvanceMode(false);
    EXPECT_FALSE(RenaiConfig::GetSingleton()->GetBool("TextBoxScrollAuto"));
    Step(40);
    EXPECT_EQ(Box().GetPendingLines(), 1) << "switching it off cancels the armed click";

    Box().SetAutoAdvanceMode(true);
    Step(28);
    EXPECT_EQ(Box().GetPendingLines(), 1);
    Step(4);
    EXPECT_EQ(Box().GetPendingLines(), 0);
    Box().SetAutoAdvanceMode(false);
}

TEST_F(TextBoxTest, AutoClickWaitsForTheDollsMouthAndTheNextLineStopsIt)
{
    RenaiPaperDollManager* dolls = RenaiPaperDollManager::GetSingleton();
    SetVariable(kAngelOutfit1, 1);
    RenaiWidgetPaperDoll* angel = dolls->GetPaperDoll(kAngel, 0);
    dolls->Tick();
    ASSERT_FALSE(EngineBusy());
    const char* line = "Wait until I have finished speaking, if you would be so kind.";
    // As the engine tells them: the box first, then the doll it made later.
    Box().CmdSayText(kAngel, "Angel", line, "");
    angel->CmdSayText(kAngel, "Angel", line, "");
    ASSERT_TRUE(dolls->IsMouthMoving());
    Settle();
    Box().SetAutoAdvanceMode(true);
    int ticks = 0;
    for (; ticks < 1000 && dolls->IsMouthMoving(); ++ticks)
    {
        dolls->Tick();
        Step();
    }
    EXPECT_GT(ticks, 40);
    EXPECT_EQ(Box().GetPendingLines(), 1) << "no click while the mouth moves";
    Step(32);
    EXPECT_EQ(Box().GetPendingLines(), 0);
    Box().SetAutoAdvanceMode(false);

    angel->CmdSayText(kAngel, "Angel", line, "");
    ASSERT_TRUE(dolls->IsMouthMoving());
    Box().CmdSayText(kAngel, "Angel", "Next.", "");
    EXPECT_FALSE(dolls->IsMouthMoving()) << "a new line stops every mouth";
    Settle();
    Click(Box().GetPanel());
    dolls->Reset();
}

TEST_F(TextBoxTest, TheLogCompletesTheTypedLineSwitchesAutoOffAndShowsColours)
{
    RenaiConfig::GetSingleton()->SetInt("TextBoxScrollSpeed", 0);
    RenaiConfig::GetSingleton()->SetBool("TextBoxScrollAuto", true);
    Character(kAlice)->stats.hasMet = 1;
    Box().CmdSayText(kAlice, "Alice", "First.", "");
    Settle();  // in auto mode the finished line is clicked away by itself
    EXPECT_EQ(Box().GetPendingLines(), 0);
    Box().CmdSayText(kAlice, "Alice", "A [second] line, typed slowly.", "");
    Step(25);
    ASSERT_GT(Box().GetCharsLeft(), 0.0f);

    Click(Box().GetButtonStrip()->getChildAtIdx(0));
    EXPECT_EQ(Box().GetCharsLeft(), 0.0f);
    EXPECT_FALSE(RenaiConfig::GetSingleton()->GetBool("TextBoxScrollAuto"));
    Settle();
    EXPECT_TRUE(Box().GetLogWindow()->isVisible());
    EXPECT_FLOAT_EQ(Box().GetLogWindow()->getAlpha(), 0.8f);
    EXPECT_EQ(ToStd(Box().GetLogText()),
              "\\C007700Alice: \\cFirst.\n\n"
              "\\C007700Alice: \\cA [second] line, typed slowly.\n\n");
    // The log's text goes through the escape-aware parser: colours, no raw escapes, no markup.
    CEGUI::Window* area = Box().GetLogWindow()->getChild("text");
    EXPECT_EQ(area->getText(), Box().GetLogText());
    EXPECT_NE(dynamic_cast<RenaiTextParser*>(&area->getRenderedStringParser()), nullptr);
    EXPECT_EQ(dynamic_cast<CEGUI::MultiLineEditbox*>(area), nullptr);

    Click(Box().GetButtonStrip()->getChildAtIdx(0));
    Settle();
    EXPECT_FALSE(Box().GetLogWindow()->isVisible());
    Box().EventEnd(kSchoolEvent);
    EXPECT_TRUE(Box().GetLogText().empty());
    Click(Box().GetPanel());
}

// Page Up and Page Down scroll the open log a page at a time, between its top and its end; with
// the log closed they scroll nothing. (The Null renderer lays out no text: the test gives the
// log's scroll bar a long document itself.)
TEST_F(TextBoxTest, PageKeysScrollTheOpenLog)
{
    Character(kAlice)->stats.hasMet = 1;
    Box().CmdSayText(kAlice, "Alice", "First.", "");
    Settle();
    auto* bar = static_cast<CEGUI::Scrollbar*>(
        Box().GetLogWindow()->getChild("text")->getChildRecursive("__auto_vscrollbar__"));
    ASSERT_NE(bar, nullptr);
    const auto longLog = [bar] {
        bar->setDocumentSize(1000.0f);
        bar->setPageSize(300.0f);
        bar->setScrollPosition(0.0f);
    };
    longLog();
    SendKey(Box(), CEGUI::Key::PageDown);
    EXPECT_EQ(bar->getScrollPosition(), 0.0f);
    Click(Box().GetButtonStrip()->getChildAtIdx(0));
    Settle();
    ASSERT_TRUE(Box().GetLogWindow()->isVisible());
    longLog();
    SendKey(Box(), CEGUI::Key::PageDown);
    EXPECT_EQ(bar->getScrollPosition(), 300.0f);
    SendKey(Box(), CEGUI::Key::PageUp);
    SendKey(Box(), CEGUI::Key::PageUp);
    EXPECT_EQ(bar->getScrollPosition(), 0.0f);
    for (int i = 0; i < 4; ++i)
        SendKey(Box(), CEGUI::Key::PageDown);
    EXPECT_EQ(bar->getScrollPosition(), 700.0f);
    Click(Box().GetButtonStrip()->getChildAtIdx(0));
    Settle();
    Click(Box().GetPanel());
}

TEST_F(TextBoxTest, ChoicesAreIgnoredWhileBusyThenCommittedAndLogged)
{
    OfferThreeChoices();
    EXPECT_EQ(VisibleOptions(), 3);
    EXPECT_TRUE(Box().IsMultipleChoice());
    EXPECT_EQ(Box().GetTimerTicksLeft(), 0u) << "no panic time, no clock";
    std::vector<std::string> texts;
    for (int i = 0; i < 3; ++i)
        texts.push_back(ToStd(Box().GetOption(i)->getText()));
    std::vector<std::string> sorted = texts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"Alice", "Aya", "Yui"}));

    const uint32_t yuiEnding = kEndingFirst[9];  // the story's index of Yui
    const int16_t yui = Variable(yuiEnding);
    Click(Box().GetOption(1));  // the options still fade in: ignored
    Settle();
    EXPECT_TRUE(Box().GetChatBubble()->isVisible());
    EXPECT_NE(ToStd(findWindow(Box().GetChatBubble(), "chattext")->getText())
                  .find("Who should I talk to first?"),
              std::string::npos);
    EXPECT_TRUE(Box().GetOption(1)->isVisible());

    const int yuiOption =
        static_cast<int>(std::find(texts.begin(), texts.end(), "Yui") - texts.begin());
    Click(Box().GetOption(yuiOption));
    Settle();
    EXPECT_EQ(Variable(yuiEnding), yui + 1);
    EXPECT_FALSE(Box().GetChatBubble()->isVisible());
    const std::string log = ToStd(Box().GetLogText());
    EXPECT_NE(log.find("\\C007700" + PlayerFirst() + ": \\cYui\n\n"), std::string::npos) << log;
}

TEST_F(TextBoxTest, ALoneEntryIsTakenByTheNextClickOnTheBox)
{
    Box().CmdSayText(kAya, "Aya", "Let's swap numbers!", "");
    Settle();
    Click(Box().GetPanel());
    OfferDialogue(2);
    Box().HaveDialogue();
    Settle();
    EXPECT_EQ(ToStd(Box().GetOption(0)->getText()), "Sure! I'm " + PlayerFirst() + ", by the way.");
    EXPECT_TRUE(Box().GetOption(0)->isDisabled());
    EXPECT_TRUE(Box().GetIdle()->isVisible());
    EXPECT_FALSE(Box().GetChatBubble()->isVisible());
    Click(Box().GetPanel());
    EXPECT_NE(ToStd(Box().GetLogText()).find("\\cSure! I'm"), std::string::npos);
    Settle();
    EXPECT_FALSE(EngineBusy());
}

// A lone entry runs its commands once, whatever comes after its commit: another Return (the
// key's repeats while it is held among them), a click on the box, the automatic click's commit
// followed by the player's own.
TEST_F(TextBoxTest, ALoneEntryIsCommittedOnceWhateverFollows)
{
    const struct
    {
        const char* name;
        bool autoMode;
        bool byKeys;
        std::function<void()> take;
    } rows[] = {
        {"Return, then Return again", false, true, [this] { ReturnTwice(); }},
        {"a held Return", false, true, [this] { HeldReturn(); }},
        {"a click, then Return and a click", false, false, [this] { ClickThenMore(); }},
        {"the automatic click, then a click and Return", true, false, [this] { AutoThenMore(); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (myBox)
            Renew();
        Box().SetAutoAdvanceMode(row.autoMode);
        OfferLoneEntry(row.byKeys);
        row.take();
        Settle();
        EXPECT_EQ(Commits(), 1);
        EXPECT_FALSE(Box().GetIdle()->isVisible()) << "the idle mark went with the commit";
        EXPECT_FALSE(EngineBusy());
        Box().SetAutoAdvanceMode(false);
    }
    // The next choice is offered and taken as ever.
    Box().CmdSayText(kPlayer, "", "Who should I talk to first?", "");
    Settle();
    Click(Box().GetPanel());
    OfferDialogue(1);
    Box().HaveDialogue();
    Settle();
    Click(Box().GetOption(0));
    Settle();
    const std::string log = ToStd(Box().GetLogText());
    EXPECT_NE(
        log.find("\\C007700" + PlayerFirst() + ": \\c" + ToStd(Box().GetOption(0)->getText())),
        std::string::npos)
        << log;
}

// The keys answer a choice the pointer led to, as one the keys led to, with the automatic click
// on or off: Down highlights an option, Return takes it.
TEST_F(TextBoxTest, DownAndReturnTakeAChoiceWithTheAutomaticClickOnOrOff)
{
    for (bool autoMode : {true, false})
    {
        SCOPED_TRACE(autoMode ? "automatic click on" : "off");
        if (myBox)
            Renew();
        // The pointer rests above the box.
        RenaiWidgetFrame::MovePointer(512, 20);
        Context().getMouseCursor().show();
        Box().SetAutoAdvanceMode(autoMode);
        Box().CmdSayText(kPlayer, "", "Who should I talk to first?", "");
        Settle();  // with the automatic click on, the line is dismissed by itself
        if (!autoMode)
            Click(Box().GetPanel());
        ASSERT_FALSE(EngineBusy());
        OfferDialogue(1);
        Box().HaveDialogue();
        Settle();
        SendKey(Box(), CEGUI::Key::ArrowDown);
        int highlighted = -1;
        for (int i = 0; i < 3; ++i)
            if (ToStd(Box().GetOption(i)->getProperty("TextColours")).find("FF880000") !=
                std::string::npos)
                highlighted = i;
        ASSERT_NE(highlighted, -1) << "Down highlighted no option";
        const std::string text = ToStd(Box().GetOption(highlighted)->getText());
        SendKey(Box(), CEGUI::Key::Return);
        Settle();
        const std::string log = ToStd(Box().GetLogText());
        EXPECT_NE(log.find(": \\c" + text + "\n"), std::string::npos) << log;
        Box().SetAutoAdvanceMode(false);
    }
}

// After the keys took the hover, a move of the mouse hands it back to the option under the
// pointer, resting on the option's text or on its info icon.
TEST_F(TextBoxTest, AMouseMoveHandsTheHoverBackToTheOptionUnderThePointerOrItsIcon)
{
    const auto highlighted = [this](int option) {
        return ToStd(Box().GetOption(option)->getProperty("TextColours")).find("FF880000") !=
               std::string::npos;
    };
    for (bool onIcon : {false, true})
    {
        SCOPED_TRACE(onIcon ? "on the icon" : "on the text");
        if (myBox)
            Renew();
        RenaiWidgetFrame::MovePointer(512, 20);
        Context().getMouseCursor().show();
        OfferThreeChoices();
        Settle();
        CEGUI::Window* first = Box().GetOption(0);
        CEGUI::Window* under = onIcon ? first->getChild("icon") : first;
        const CEGUI::Rectf area = under->getUnclippedOuterRect().get();
        const float x = area.getPosition().d_x + area.getWidth() / 2;
        const float y = area.getPosition().d_y + area.getHeight() / 2;
        RenaiWidgetFrame::MovePointer(x, y);
        ASSERT_TRUE(highlighted(0)) << "the pointer's own hover";

        SendKey(Box(), CEGUI::Key::ArrowDown);
        EXPECT_TRUE(highlighted(1));
        EXPECT_FALSE(highlighted(0));
        EXPECT_FALSE(Context().getMouseCursor().isVisible());

        // A move within the same window: the toolkit sends no new enter.
        RenaiWidgetFrame::MovePointer(x + 1, y);
        EXPECT_TRUE(highlighted(0));
        EXPECT_FALSE(highlighted(1));
        EXPECT_TRUE(Context().getMouseCursor().isVisible());
        RenaiWidgetMoverManager::GetSingleton()->Clear();
    }
}

// A line taken by Return: the keys lead, so the choice that follows shows its first option
// lit. The pointer then moving onto another option takes that light off: one option is lit.
TEST_F(TextBoxTest, AfterReturnOnALineThePointerTakesTheFirstOptionsLightOff)
{
    const auto highlighted = [this](int option) {
        return ToStd(Box().GetOption(option)->getProperty("TextColours")).find("FF880000") !=
               std::string::npos;
    };
    Context().getMouseCursor().show();
    Box().CmdSayText(kPlayer, "", "Who should I talk to first?", "");
    Settle();
    const CEGUI::Rectf panel = Box().GetPanel()->getUnclippedOuterRect().get();
    RenaiWidgetFrame::MovePointer(panel.left() + 5, panel.top() + 5);
    SendKey(Box(), CEGUI::Key::Return);
    ASSERT_FALSE(EngineBusy());
    OfferDialogue(1);
    Box().HaveDialogue();
    Settle();
    ASSERT_TRUE(highlighted(0)) << "the keys' light on the first option";

    const CEGUI::Rectf third = Box().GetOption(2)->getUnclippedOuterRect().get();
    RenaiWidgetFrame::MovePointer(third.left() + third.getWidth() / 2,
                                  third.top() + third.getHeight() / 2);
    EXPECT_TRUE(highlighted(2));
    EXPECT_FALSE(highlighted(0));
    EXPECT_FALSE(highlighted(1));
    EXPECT_TRUE(Context().getMouseCursor().isVisible());
}

TEST_F(TextBoxTest, ATimedChoiceLosesAnOptionEverySliceAndCommitsItsSurvivor)
{
    SetVariable(kPanicTime, 300);
    OfferThreeChoices();
    EXPECT_EQ(Box().GetTimerTicksLeft(), 375u);
    Step();
    EXPECT_TRUE(Box().GetPanicTimer()->isVisible());
    Step(195);
    EXPECT_EQ(VisibleOptions(), 3);
    // Half the time gone: the disk has emptied and reddened by about half.
    auto* clock = static_cast<RenaiWidgetPartialDisk*>(Box().GetPanicTimer());
    EXPECT_NEAR(clock->GetSweep(), 180.0f, 10.0f);
    EXPECT_NEAR(clock->GetRed(), 0.45f, 0.05f);
    Step(40);  // 235: the first leaves at 200 and is gone after its 25-tick fade
    EXPECT_EQ(VisibleOptions(), 2);
    Step(100);  // 335
    EXPECT_EQ(VisibleOptions(), 1);
    const int survivor = Box().GetSurvivor();
    const std::string text = ToStd(Box().GetOption(survivor)->getText());
    EXPECT_TRUE(Box().GetOption(survivor)->isVisible());
    Settle();
    EXPECT_EQ(Variable(kPanicTime), 0);
    EXPECT_EQ(Box().GetTimerTicksLeft(), 0u);
    EXPECT_NE(ToStd(Box().GetLogText()).find(": \\c" + text), std::string::npos);
}

// A timed question comes in by areas: the speaker's picture moved into the bubble, the bubble's
// rise, the clock and the options' fades, and the options placed with their icons hanging outside
// them. The rise's end runs a step of the box's own and may be drawn whole.
TEST_F(TextBoxTest, ATimedQuestionComesInByAreas)
{
    WatchToolkitChanges();
    SetVariable(kPanicTime, 300);
    RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    // The speaker's picture moves into the bubble as the line before left it, hidden or shown.
    for (const bool pictureShown : {false, true})
    {
        SCOPED_TRACE(pictureShown ? "picture shown" : "picture hidden");
        if (myBox)
            Renew();
        OfferThreeChoices([&] {
            Box().GetAvatar()->setVisible(pictureShown);
            RenaiTakeFrameDamage();
            movers->IsStill();
        });
        for (int tick = 0; tick < 20; ++tick)
        {
            const RenaiFrameDamage damage = RenaiTakeFrameDamage();
            EXPECT_FALSE(damage.whole) << "tick " << tick;
            EXPECT_FALSE(damage.areas.empty()) << "tick " << tick;
            EXPECT_TRUE(movers->IsStill()) << "tick " << tick;
            Step();
        }
        EXPECT_TRUE(Box().GetChatBubble()->isVisible());
        EXPECT_TRUE(Box().GetPanicTimer()->isVisible());
        EXPECT_EQ(VisibleOptions(), 3);
        movers->Clear();
        Box().Reset();
        Settle();
    }
}

TEST_F(TextBoxTest, ClockLengthsAndUntimedChoices)
{
    const struct
    {
        int16_t panic;
        int16_t attentive;
        int16_t focused;
        unsigned clock;
    } rows[] = {{300, 1, 0, 562}, {300, 0, 1, 0}, {0, 0, 0, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.clock);
        SetVariable(kPanicTime, row.panic);
        SetVariable(kAttentive, row.attentive);
        SetVariable(kFocused, row.focused);
        if (myBox)
            Renew();
        OfferThreeChoices();
        EXPECT_EQ(Box().GetTimerTicksLeft(), row.clock);
        RenaiWidgetMoverManager::GetSingleton()->Clear();
        Box().Reset();
        Settle();
    }
    // One entry is never timed.
    SetVariable(kPanicTime, 300);
    Box().CmdSayText(kAya, "Aya", "Numbers?", "");
    Settle();
    Click(Box().GetPanel());
    OfferDialogue(2);
    Box().HaveDialogue();
    EXPECT_EQ(Box().GetTimerTicksLeft(), 0u);
    RenaiWidgetMoverManager::GetSingleton()->Clear();
    Box().Reset();
    Settle();
}

class MessageBoxTest : public BoxTest<RenaiWidgetMessageBox>
{
protected:
    static void OnClick(void* data, void* extra)
    {
        auto* self = static_cast<MessageBoxTest*>(data);
        ++self->myClicks;
        self->myExtra = extra;
    }
    static void OnButton(void* data, void* extra)
    {
        auto* self = static_cast<MessageBoxTest*>(data);
        ++self->myButtons;
        self->myExtra = extra;
    }

    RenaiWidgetMessageBox& Message()
    {
        RenaiWidgetMessageBox& box = Box();
        box.SetClickCallback(this, &OnClick);
        box.SetButtonCallback(this, &OnButton);
        return box;
    }

    void Key(int scanCode)
    {
        CEGUI::KeyEventArgs args(Box().GetPanel());
        args.scancode = static_cast<CEGUI::Key::Scan>(scanCode);
        Box().Notify(args);
    }

    bool Highlighted(int option)
    {
        return ToStd(Box().GetOption(option)->getProperty("TextColours")).find("FF880000") !=
               std::string::npos;
    }

    int myClicks = 0;
    int myButtons = 0;
    void* myExtra = reinterpret_cast<void*>(1);
};

TEST_F(MessageBoxTest, ASlowNoticeCompletesOnTheFirstClickAndAnswersOnTheSecond)
{
    RenaiConfig::GetSingleton()->SetInt("TextBoxScrollSpeed", 0);
    RenaiWidgetMessageBox& box = Message();
    box.Show();
    box.SetText("Your game was saved.");
    Step(30);  // the box has faded in; the text is still typing
    EXPECT_GT(box.GetCharsLeft(), 0.0f);
    EXPECT_TRUE(EngineBusy());
    Click(box.GetPanel());
    EXPECT_EQ(myClicks, 0);
    EXPECT_EQ(ConsoleText(), "Your game was saved.");
    Click(box.GetPanel());
    EXPECT_EQ(myClicks, 1);
    EXPECT_EQ(myExtra, nullptr);
    EXPECT_FALSE(EngineBusy());
    EXPECT_FALSE(box.GetAvatar()->isVisible());
    EXPECT_EQ(box.GetPendingLines(), 0);
}

// Up and Down reach only the options shown: with one, Down twice stays on it and Return takes it.
TEST_F(MessageBoxTest, UpAndDownReachOnlyTheOptionsShown)
{
    int only = 0;
    RenaiWidgetMessageBox& box = Message();
    box.Show();
    box.SetText("Your game was saved.");
    box.ShowOptions(1);
    box.SetOptionText(0, "OK");
    box.SetOptionData(0, &only);
    Settle();
    Key(CEGUI::Key::ArrowDown);
    Key(CEGUI::Key::ArrowDown);
    EXPECT_FALSE(box.GetOption(1)->isVisible());
    Key(CEGUI::Key::ArrowUp);
    Key(CEGUI::Key::Return);
    EXPECT_EQ(myButtons, 1);
    EXPECT_EQ(myClicks, 0);
    EXPECT_EQ(myExtra, &only);
    box.Hide();
    Settle();
}

// Options placed in a shown box, their icons hanging outside them, mark where they were and are
// rather than the whole window.
TEST_F(MessageBoxTest, OptionsArePlacedByAreas)
{
    WatchToolkitChanges();
    RenaiWidgetMessageBox& box = Message();
    box.Show();
    box.SetText("Overwrite this file?");
    box.ShowOptions(2);
    box.SetOptionText(0, "Yes");
    box.SetOptionText(1, "No");
    Settle();
    RenaiTakeFrameDamage();
    box.SetOptionText(0, "Yes, and every file after it, however long this line grows");
    const RenaiFrameDamage damage = RenaiTakeFrameDamage();
    EXPECT_FALSE(damage.whole);
    EXPECT_FALSE(damage.areas.empty());
}

TEST_F(MessageBoxTest, AQuestionAnswersWithTheChosenOptionsData)
{
    int yes = 0, no = 0;
    RenaiWidgetMessageBox& box = Message();
    box.Show();
    box.SetText("Overwrite this file?");
    box.ShowOptions(2);
    EXPECT_EQ(box.GetCharsLeft(), 0.0f);
    box.SetOptionText(0, "Yes");
    box.SetOptionText(1, "No");
    box.SetOptionData(0, &yes);
    box.SetOptionData(1, &no);
    Settle();
    EXPECT_FALSE(box.GetIdle()->isVisible());

    // Up and Down alternate between the two options; Return takes the highlighted one.
    Key(CEGUI::Key::ArrowDown);
    EXPECT_TRUE(Highlighted(0));
    Key(CEGUI::Key::ArrowDown);
    EXPECT_TRUE(Highlighted(1));
    EXPECT_FALSE(Highlighted(0));
    Key(CEGUI::Key::ArrowUp);
    EXPECT_TRUE(Highlighted(0));
    Key(CEGUI::Key::ArrowUp);
    EXPECT_TRUE(Highlighted(1));
    Key(CEGUI::Key::Return);
    EXPECT_EQ(myButtons, 1);
    EXPECT_EQ(myExtra, &no);
    EXPECT_FALSE(EngineBusy());

    box.SetText("Delete it?");
    box.ShowOptions(2);
    box.SetOptionText(0, "Yes");
    box.SetOptionText(1, "No");
    box.SetOptionData(1, &no);
    Click(box.GetOption(1));
    EXPECT_EQ(myButtons, 2);
    EXPECT_EQ(myExtra, &no);
    EXPECT_FALSE(EngineBusy());
    box.Hide();
    Settle();
}

}  // namespace
