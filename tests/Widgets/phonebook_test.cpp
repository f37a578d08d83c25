// The phone book on the real skin, layout and sample story: contacts by slot, the card, the
// player's call with its ringing and event, the story's calls and the keys.
#include "widgetfixture.h"

#include "storyids.h"

#include "Engine/egmain.h"
#include "Main/engine.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetphonebook.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <memory>

using namespace story;

namespace {

constexpr int kSettle = 26;  // a 22-tick mover, its end and its composite's

uint32_t SlotVariable(int index)
{
    return kPhoneBook[index].unlock;
}

class PhoneBookTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        myLayout = LoadMainWindowLayout();
        myBook = std::make_unique<RenaiWidgetPhoneBook>(myLayout);
    }
    void TearDown() override
    {
        myBook.reset();
        for (int i = 0; i < RenaiWidgetPhoneBook::theContactCount; ++i)
            SetVariable(SlotVariable(i), 0);
        RenaiEngine* engine = RenaiEngine::GetSingleton();
        engine->SetCurrentEvent(nullptr);
        engine->SetEngineState(EG_STATE_IDLE);
        WidgetTest::TearDown();
    }

    // Slots of the contacts in table order (Yui, Alice, Aya, Suzu, ...); 0 leaves one out.
    void Slots(std::initializer_list<int> slots)
    {
        for (int i = 0; i < RenaiWidgetPhoneBook::theContactCount; ++i)
            SetVariable(SlotVariable(i), 0);
        int i = 0;
        for (int slot : slots)
            SetVariable(SlotVariable(i++), static_cast<int16_t>(slot));
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            TickMovers();
            myBook->Tick();
        }
    }
    void Open()
    {
        myBook->Show(nullptr, nullptr);
        Step(kSettle);
    }
    void Key(unsigned scanCode) { SendKey(*myBook, scanCode); }
    std::string Text(const char* path) const
    {
        return ToStd(findWindow(myBook->GetFrame().GetPopup(), path)->getText());
    }
    CEGUI::Window* Contact(int index) const
    {
        return myBook->GetContact(kPhoneBook[index].character);
    }
    CEGUI::Window* Current() const { return myBook->GetFrame().GetKeyWindow(); }

    CEGUI::Window* myLayout = nullptr;
    std::unique_ptr<RenaiWidgetPhoneBook> myBook;
};

TEST_F(PhoneBookTest, ContactsTakeTheSlotsTheirVariablesGive)
{
    // Yui 1, Alice 7, Aya 5, Suzu 10; Kasumi outside the book, Kiku on Yui's slot.
    Slots({1, 7, 5, 10, 11, 1});
    Open();
    struct Case
    {
        int index;
        int slot;
        float x, y;
    };
    const Case cases[] = {
        {0, 1, 0.02f, 0.15f}, {1, 7, 0.55f, 0.29f}, {2, 5, 0.02f, 0.71f}, {3, 10, 0.55f, 0.71f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        CEGUI::Window* contact = Contact(c.index);
        EXPECT_TRUE(contact->isVisible());
        EXPECT_EQ(myBook->GetSlot(contact), c.slot);
        EXPECT_NEAR(getRelativeXPosition(contact), c.x, 1e-4);
        EXPECT_NEAR(getRelativeYPosition(contact), c.y, 1e-4);
    }
    for (int left : {4, 5, 6})
        EXPECT_FALSE(Contact(left)->isVisible()) << left;
    EXPECT_EQ(myBook->GetContactCount(), 4);
    EXPECT_NE(LogText().find("slot 11 of"), std::string::npos);
    EXPECT_NE(LogText().find("slot 1 of"), std::string::npos);
}

// The player's own card shows the names as typed, letters outside ASCII too (UTF-8).
TEST_F(PhoneBookTest, ThePlayersCardShowsTheNamesAsTyped)
{
    SerdesCharacter* player = RenaiEngine::GetSingleton()->GetCharacter(story::kPlayer);
    char* const first = player->firstName;
    char* const last = player->lastName;
    player->firstName = SerdesStringDuplicate("Z\xc3\xa9lie \\C00FF00[b]");
    player->lastName = SerdesStringDuplicate("Str\xc3\xb6m");
    Open();
    std::free(player->firstName);
    std::free(player->lastName);
    player->firstName = first;
    player->lastName = last;
    EXPECT_EQ(Text("info/firstname"), "Z\xc3\xa9lie \\C00FF00[b]");
    EXPECT_EQ(Text("info/lastname"), "Str\xc3\xb6m");
}

TEST_F(PhoneBookTest, APlayersCallRingsConnectsAndRunsTheContactsCallEvent)
{
    Slots({1, 2, 3});
    Open();
    EXPECT_EQ(Text("info/detail"), "Who should I call?");
    EXPECT_FALSE(myBook->GetCallButton()->isVisible());
    Click(Contact(0));
    Step(kSettle);
    EXPECT_TRUE(myBook->GetFrame().IsPopupOpen());
    EXPECT_EQ(Text("info/firstname"), "Yui");
    EXPECT_EQ(Text("info/detail"), "A quiet, polite girl who keeps almost entirely to herself.");
    ASSERT_TRUE(myBook->GetCallButton()->isVisible());

    Click(myBook->GetCallButton());
    EXPECT_EQ(myBook->GetStatus(), "Dialing .");
    EXPECT_TRUE(EngineBusy());
    EXPECT_TRUE(myBook->GetFrame().GetFrame()->isDisabled());
    // Keys are ignored during the call.
    Key(RENAI_KEY_DOWN);
    EXPECT_EQ(Current(), nullptr);
    // The dots change every 12 ticks: . for frames 0-1, . . for 2-4, . . . for 5-7.
    std::vector<std::string> seen;
    for (int tick = 1; tick < RenaiWidgetPhoneBook::theRingTicks; ++tick)
    {
        Step();
        if (seen.empty() || seen.back() != myBook->GetStatus())
            seen.push_back(myBook->GetStatus());
    }
    const std::vector<std::string> cycle = {"Dialing .", "Dialing . .", "Dialing . . .",
                                            "Dialing .", "Dialing . ."};
    EXPECT_EQ(seen, cycle);
    EXPECT_EQ(RenaiEngine::GetSingleton()->GetCurrentEvent(), nullptr);
    Step(4);
    EXPECT_EQ(myBook->GetStatus(), "Connected to:");
    SerdesEvent* event = RenaiEngine::GetSingleton()->GetCurrentEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->id, kPhoneBook[0].callEvent);
    Step(kSettle);
    EXPECT_FALSE(EngineBusy());
    // Only the owner closes the book now.
    EXPECT_TRUE(myBook->IsVisible());
    myBook->Hide();
    Step(kSettle);
    EXPECT_FALSE(myBook->IsVisible());
}

TEST_F(PhoneBookTest, AScriptedIncomingCallRingsAfterTheZoomAndRunsNoEvent)
{
    Slots({});
    myBook->Dial(10, true);  // Yui, though not in the book
    Step();
    EXPECT_TRUE(myBook->IsVisible());
    EXPECT_EQ(myBook->GetStatus(), "Receiving .");
    EXPECT_TRUE(myBook->IsRinging());
    EXPECT_EQ(Text("dialup/firstname"), "Yui");
    // About 124 ticks of zoom and wait, then 122 of ringing.
    Step(238);
    EXPECT_TRUE(EngineBusy());
    EXPECT_EQ(myBook->GetStatus().rfind("Receiving", 0), 0u);
    Step(16);
    EXPECT_EQ(myBook->GetStatus(), "Connected to:");
    EXPECT_EQ(RenaiEngine::GetSingleton()->GetCurrentEvent(), nullptr);
    Step(kSettle);
    EXPECT_FALSE(EngineBusy());
    myBook->Hide();
    Step(kSettle);
}

TEST_F(PhoneBookTest, ArrowsMoveBySlotAndChooseTheContact)
{
    struct Case
    {
        int contacts;
        int from;
        unsigned key;
        int to;  // 0: nothing
    };
    const Case cases[] = {
        {8, 3, RENAI_KEY_RIGHT, 8}, {7, 3, RENAI_KEY_RIGHT, 0}, {8, 8, RENAI_KEY_LEFT, 3},
        {8, 2, RENAI_KEY_LEFT, 0},  {8, 8, RENAI_KEY_DOWN, 1},  {8, 1, RENAI_KEY_UP, 8},
        {8, 4, RENAI_KEY_DOWN, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.contacts << " contacts, from slot " << c.from);
        // Contact i in slot i + 1.
        for (int i = 0; i < RenaiWidgetPhoneBook::theContactCount; ++i)
            SetVariable(SlotVariable(i), static_cast<int16_t>(i < c.contacts ? i + 1 : 0));
        Open();
        Click(Contact(c.from - 1));
        myBook->GetFrame().SetKeyWindow(Contact(c.from - 1));
        Step(kSettle);
        Key(c.key);
        if (c.to == 0)
        {
            EXPECT_EQ(Current(), Contact(c.from - 1));
        }
        else
        {
            EXPECT_EQ(Current(), Contact(c.to - 1));
            EXPECT_EQ(Text("info/firstname"), RenaiEngine::GetSingleton()
                                                  ->GetCharacter(kPhoneBook[c.to - 1].character)
                                                  ->firstName);
        }
        myBook->Hide();
        Step(kSettle);
    }
    // With nobody in the book the arrows find nothing and Return opens the player's card.
    Slots({});
    Open();
    Key(RENAI_KEY_DOWN);
    Key(RENAI_KEY_RETURN);
    Step(kSettle);
    EXPECT_TRUE(myBook->GetFrame().IsPopupOpen());
    EXPECT_EQ(Text("info/detail"), "Who should I call?");
}

// The frame lets the mouse through: after the keys, a move over the book's background or the
// card, away from any contact, still shows the cursor and ends keyboard mode.
TEST_F(PhoneBookTest, AfterTheKeysAMoveOverTheBookOrTheCardShowsTheCursor)
{
    Slots({1, 2});
    Open();
    for (CEGUI::Window* window : {myBook->GetFrame().GetBody(), myBook->GetFrame().GetPopup()})
    {
        SCOPED_TRACE(ToStd(window->getName()));
        RenaiWidgetFrame::MovePointer(5, 5);
        Key(RENAI_KEY_DOWN);
        Step(kSettle);
        ASSERT_NE(Current(), nullptr);
        ASSERT_FALSE(isMouseCursorVisible());
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        RenaiWidgetFrame::MovePointer(area.left() + 3, area.top() + 3);
        EXPECT_TRUE(isMouseCursorVisible());
        EXPECT_EQ(Current(), nullptr);
    }
}

}  // namespace
