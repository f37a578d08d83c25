/*
 * Runs the phone's logic: it places the unlocked contacts in a book, shows a chosen one on a card,
 * and takes a call through ringing to the connected state. The player's path goes from Show over
 * HandleNameClick and HandleDial to StartRinging; the story's goes from Dial over ScriptedMaximize
 * to StartRinging too. Both end in PhoneDialing, reached through the end callback of a mover that
 * serves as timer. One row index ties kContacts, story::kPhoneBook, myContacts and mySlots
 * together. The disabled frame is the lock during a call: key, contact and call handlers return
 * early until Show enables it again.
 */
#include "Main/widgetphonebook.h"

#include "Main/audiomanager.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/skinmanager.h"
#include "Main/storyids.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <string>

namespace {

// The book's contacts in table order; the ids come with the story's.
struct Contact
{
    // Reaches the card's "detail" window through SetPopup, for the player's calls and the story's
    // alike.
    const char* detail;
    // Doubles as the contact window's name and as the prefix of its images: "phonebookyui" gives
    // "phonebookyui/1" and "phonebookyui/4". It must be unique, since CEGUI refuses two children
    // of the same name under one parent.
    const char* imageset;
    int scriptIndex;  // the number the story's phone command names the character by
};
// The rows must stand in the order of story::kPhoneBook: text and images are taken from here, the
// character, unlock variable and call event from there, by the same index. The script indices
// follow no order (10 is row 0, 0 is row 1, 1 does not occur), so they need the search in
// IndexOfScript.
constexpr Contact kContacts[RenaiWidgetPhoneBook::theContactCount] = {
    {"A quiet, polite girl who keeps almost entirely to herself.", "phonebookyui", 10},
    {"An exchange student from America who is passionate about music.", "phonebookalice", 0},
    {"An energetic, cheerful girl who's ready to take on any challenge!", "phonebookaya", 2},
    {"A brilliant young girl with a flair for mad inventions.", "phonebooksuzu", 9},
    {"A smart, sensitive girl who thinks deeply about the world.", "phonebookkasumi", 4},
    {"A top athlete and student from a wealthy family.", "phonebookkiku", 6},
    {"A shy, brainy student with a knack for fixing bikes and gadgets.", "phonebookkazuki", 5},
    {"A thoughtful, mature girl who loves cooking and travel.", "phonebooknaoko", 7},
    {"A confident, popular guy who fancies himself a \"super genius\".", "phonebookhiroshi", 3},
    {"A creative girl who wishes her life was more like a fairytale.", "phonebookrena", 8},
};
// Compares the lengths only. Rows in a different order would still compile and show one contact's
// text with another's name.
static_assert(sizeof story::kPhoneBook / sizeof story::kPhoneBook[0] ==
              RenaiWidgetPhoneBook::theContactCount);

constexpr int kSlots = 10;
constexpr int kSlotsPerColumn = 5;
// One picture lasts 12 ticks, so the 8 pictures of the dialing icon take 96 ticks to come round.
constexpr int kDotTicks = 12;
constexpr int kRingFrames = 8;
constexpr int kFadeTicks = 22;
constexpr int kSlideTicks = 22;
// The ringing lasts kWaitTicks + kFadeTicks = 100 + 22 = 122 ticks, the value of theRingTicks in
// the header; change them together.
constexpr int kWaitTicks = 100;
constexpr const char* kPlayerCard = "Who should I call?";
// The thumbnail the book zooms from, in fractions of the frame.
constexpr RenaiRect kThumbnail{0.888671875f, 0.27509293f, 0.1005859375f, 0.18959108f};

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

RenaiLogger* Log()
{
    return RenaiLogger::GetSingleton();
}

RenaiWidgetMoverManager* Movers()
{
    return RenaiWidgetMoverManager::GetSingleton();
}

// Gives the table row of a character. There is no return after the Fatal call, so this and
// IndexOfScript rely on Fatal not coming back.
int IndexOfCharacter(uint32_t characterId)
{
    for (int i = 0; i < RenaiWidgetPhoneBook::theContactCount; ++i)
    {
        if (story::kPhoneBook[i].character == characterId)
            return i;
    }
    Log()->Fatal("Invalid character ID. (0x%08x)", characterId);
}

// Gives the table row for the number in a story's phone command: 10 gives row 0, 3 gives row 8. A
// number without a row, such as 1, ends in Fatal.
int IndexOfScript(int scriptIndex)
{
    for (int i = 0; i < RenaiWidgetPhoneBook::theContactCount; ++i)
    {
        if (kContacts[i].scriptIndex == scriptIndex)
            return i;
    }
    Log()->Fatal("Invalid character ID. (script index %d)", scriptIndex);
}

// Asks first whether the image exists, because CEGUI throws when a property names an undefined
// image. A missing picture thus yields an empty name and not an exception.
std::string ImageName(const std::string& imageset, const std::string& image)
{
    const std::string name = imageset + "/" + image;
    return CEGUI::ImageManager::getSingleton().isDefined(name) ? name : std::string();
}

void SetTextColour(CEGUI::Window* window, float r, float g, float b)
{
    window->setProperty("TextColours", CEGUI::PropertyHelper<CEGUI::ColourRect>::toString(
                                           CEGUI::ColourRect(CEGUI::Colour(r, g, b, 1.0f))));
}

const char* StatusWord(bool incoming)
{
    return incoming ? "Receiving" : "Dialing";
}

}  // namespace

// The order of the steps matters. The contacts and the layout's own areas have to be in place
// before StoreAreas records the open sizes, and StoreAreas has to run before Resize2Thumbnail and
// Minimize shrink the body, or the collapsed size would be kept as the open one. The last Minimize
// works without movers, so the book starts out hidden at once.
RenaiWidgetPhoneBook::RenaiWidgetPhoneBook(CEGUI::Window* root)
    : myFrame(root, "phonebookFrame", "phonebook", 0.01f, 0.01f)
{
    CEGUI::Window* frame = myFrame.GetFrame();
    myFrame.Connect(frame, CEGUI::Window::EventKeyDown, &RenaiWidgetPhoneBook::HandleKey, this);
    // The keys run over the contacts by slot; a move picks the contact it reaches.
    RenaiWidgetFrame::FocusOrder order;
    // ContactIndex gives -1 for whatever is not one of the ten contact windows, so the book's body
    // and the bar's buttons stay out of the arrow order.
    order.takesPart = [this](const CEGUI::Window* w) { return ContactIndex(w) >= 0; };
    order.move = [this](CEGUI::Window* from, unsigned key) { return MoveFrom(from, key); };
    order.press = [this](CEGUI::Window* w) { Press(w); };
    order.pressesAny = true;
    order.moveClicks = true;
    // Back from the keys, a window under the mouse outside the book takes them next.
    order.handBack = [this](CEGUI::Window* under) {
        if (ContactIndex(under) >= 0)
            setButtonHover(under, true);
        else if (under != nullptr)
            under->activate();
    };
    myFrame.SetFocusOrder(std::move(order));
    myBookWindow = myFrame.GetBody();
    rememberArea(myBookWindow);
    rememberArea(myFrame.GetPopup());
    myInfo = myFrame.Find("popup/info");
    myCall = myFrame.Find("popup/info/call");
    myFrame.Connect(myCall, CEGUI::Window::EventMouseButtonUp, &RenaiWidgetPhoneBook::HandleDial,
                    this);
    myFrame.Connect(myCall, CEGUI::Window::EventMouseEntersSurface,
                    &RenaiWidgetPhoneBook::HandleDialEnters, this);
    myFrame.Connect(myCall, CEGUI::Window::EventMouseLeavesSurface,
                    &RenaiWidgetPhoneBook::HandleDialLeaves, this);
    myDialUp = myFrame.Find("popup/dialup");
    myIcon = myFrame.Find("popup/dialup/icon");
    myFrame.ConnectBarHover();
    myFrame.ConnectBar(
        [this] {
            // One button both opens and closes the card. The frame calls this only while the card
            // is not moving, so the test does not meet a card in mid-slide.
            if (myFrame.IsPopupOpen())
                HidePopup();
            else
                ShowPopup();
        },
        [this] { Hide(); });

    CreateContacts();
    myFrame.StoreAreas();
    myFrame.SetFixedThumbnail(kThumbnail);
    myFrame.Resize2Thumbnail();
    myFrame.Minimize(false, false);
    Log()->Write(RENAI_LOG_INFO, "RenaiWidgetPhoneBook initialized.");
}

RenaiWidgetPhoneBook::~RenaiWidgetPhoneBook()
{
    Log()->Write(RENAI_LOG_INFO, "RenaiWidgetPhoneBook deinitialized.");
}

// Makes a window for each row, unlocked or not, and leaves it hidden. UpdatePhoneBook later only
// moves, shows or hides these windows, so the pointers in myContacts stay the same from one
// opening to the next.
void RenaiWidgetPhoneBook::CreateContacts()
{
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    const std::string type = RenaiSkinManager::GetSingleton()->mySkinName + "/Button";
    for (int i = 0; i < theContactCount; ++i)
    {
        CEGUI::Window* contact = windows.createWindow(type, kContacts[i].imageset);
        contact->setClippedByParent(false);
        // The size matches the grid in UpdatePhoneBook: 0.14 is the row step 0.7 / 5, so rows
        // touch without overlapping, and 0.43 is half of 0.86, which leaves a gap of 0.1 between
        // the columns.
        setRelativeSize(contact, 0.43f, 0.14f);
        myFrame.Connect(contact, CEGUI::Window::EventMouseButtonUp,
                        &RenaiWidgetPhoneBook::HandleNameClick, this);
        myFrame.Connect(contact, CEGUI::Window::EventMouseEntersSurface,
                        &RenaiWidgetPhoneBook::HandleNameEnters, this);
        myFrame.Connect(contact, CEGUI::Window::EventMouseLeavesSurface,
                        &RenaiWidgetPhoneBook::HandleNameLeaves, this);
        const std::string normal = ImageName(kContacts[i].imageset, "1");
        const std::string lit = ImageName(kContacts[i].imageset, "4");
        contact->setProperty("NormalImage", normal);
        // A disabled contact looks like a resting one, so the names do not change their look when
        // a call disables the frame.
        contact->setProperty("DisabledImage", normal);
        contact->setProperty("PushedImage", lit);
        contact->setProperty("HoverImage", lit);
        contact->hide();
        myBookWindow->addChild(contact);
        myContacts[i] = contact;
    }
}

// ---------------------------------------------------------------------------------------------
// The book

void RenaiWidgetPhoneBook::UpdatePhoneBook()
{
    myContactCount = 0;
    // Remembers who holds each slot during this pass. The first in table order wins: if two
    // contacts ask for slot 3, the earlier row keeps it and the later one is set to 0 and hidden.
    CEGUI::Window* taken[kSlots] = {};
    for (int i = 0; i < theContactCount; ++i)
    {
        CEGUI::Window* contact = myContacts[i];
        SerdesVariable* unlock = Engine()->GetVariable(story::kPhoneBook[i].unlock);
        if (unlock == nullptr)
            Log()->Fatal("Story data lacks the phone book's unlock variable 0x%08x.",
                         story::kPhoneBook[i].unlock);
        // The variable's value is the position itself, not a flag: 0 means locked, 1 to 10 name
        // the place in the book.
        int slot = unlock->value;
        // A slot outside the book or given twice would put a contact off screen or on another.
        if (slot != 0 && (slot < 1 || slot > kSlots || taken[slot - 1] != nullptr))
        {
            Log()->Write(
                RENAI_LOG_WARNING,
                "Phone book: slot %d of 0x%08x is outside 1-10 or taken; contact left out.", slot,
                story::kPhoneBook[i].character);
            slot = 0;
        }
        mySlots[i] = slot;
        if (slot == 0)
        {
            contact->hide();
            continue;
        }
        taken[slot - 1] = contact;
        // Slot 7 gives column 6 / 5 = 1 and row 6 % 5 = 1, hence x = 0.43 + 0.02 + 0.1 = 0.55 and
        // y = 0.14 + 0.15 = 0.29. Slots count from 1, so the 1 has to come off before dividing, or
        // slot 5 would land in the second column.
        const int column = (slot - 1) / kSlotsPerColumn;
        const int row = (slot - 1) % kSlotsPerColumn;
        setRelativePosition(contact, column * 0.86f * 0.5f + 0.02f + 2 * column * 0.05f,
                            row * 0.7f / kSlotsPerColumn + 0.15f);
        contact->show();
        ++myContactCount;
    }
}

// Compares pointers only and never looks into the window, so null or a foreign window is fine and
// gives -1.
int RenaiWidgetPhoneBook::ContactIndex(const CEGUI::Window* window) const
{
    for (int i = 0; i < theContactCount; ++i)
    {
        if (myContacts[i] == window)
            return i;
    }
    return -1;
}

CEGUI::Window* RenaiWidgetPhoneBook::GetContact(uint32_t characterId) const
{
    return myContacts[IndexOfCharacter(characterId)];
}

// A window that is no contact gives 0, the same as a contact left out of the book. MoveFrom passes
// null here before it has chosen a slot.
int RenaiWidgetPhoneBook::GetSlot(const CEGUI::Window* contact) const
{
    const int index = ContactIndex(contact);
    return index < 0 ? 0 : mySlots[index];
}

CEGUI::Window* RenaiWidgetPhoneBook::ContactInSlot(int slot) const
{
    for (int i = 0; i < theContactCount; ++i)
    {
        // Slot 0 is refused because contacts left out of the book carry 0 in mySlots and would
        // otherwise match.
        if (slot != 0 && mySlots[i] == slot && myContacts[i]->isVisible())
            return myContacts[i];
    }
    return nullptr;
}

CEGUI::Window* RenaiWidgetPhoneBook::MoveFrom(CEGUI::Window* contact, unsigned key) const
{
    // Slots 1-5 are the left column, 6-10 the right; Up and Down wrap round the whole book.
    if (myContactCount == 0)
        return nullptr;
    // The wrapping below counts with myContactCount and so takes slots 1 to that number as the
    // filled ones. With 7 contacts, Up from slot 1 gives 0 + 7 = 7 and Down from slot 7 gives 8 %
    // 7 = 1.
    const int slot = GetSlot(contact);
    // Stays 0 when Left or Right has no neighbour. With 7 contacts, Right from slot 2 reaches 7,
    // but from slot 3 it would need 8, so ContactInSlot gets 0 and returns null.
    int to = 0;
    switch (key)
    {
    case RENAI_KEY_UP:
        to = contact != nullptr ? slot - 1 : myContactCount;
        break;
    case RENAI_KEY_DOWN:
        to = contact != nullptr ? slot + 1 : 1;
        break;
    case RENAI_KEY_LEFT:
        if (contact == nullptr)
            to = 1;
        else if (slot > kSlotsPerColumn)
            to = slot - kSlotsPerColumn;
        break;
    case RENAI_KEY_RIGHT:
        if (contact == nullptr)
            to = 1;
        else if (slot + kSlotsPerColumn <= myContactCount)
            to = slot + kSlotsPerColumn;
        break;
    default:
        return nullptr;
    }
    if (to < 1 && key == RENAI_KEY_UP)
        to += myContactCount;
    else if (to > myContactCount)
        to %= myContactCount;
    return ContactInSlot(to);
}

// Works by firing the same mouse events a click does, so HandleNameClick and HandleDial serve both
// keyboard and mouse.
void RenaiWidgetPhoneBook::Press(CEGUI::Window* window)
{
    // Return on the book opens the card; on a contact it picks her and, with the card open,
    // calls her.
    if (window == myBookWindow && !myFrame.IsPopupOpen())
    {
        ShowPopup();
        return;
    }
    fireMouseEvent(window, CEGUI::Window::EventMouseButtonUp);
    // Read after the click on purpose of its order: a card still parked at the right edge counts
    // as closed, so the first Return picks the contact and starts the slide, and a later one
    // dials.
    if (ContactIndex(window) >= 0 && myFrame.IsPopupOpen())
        fireMouseEvent(myCall, CEGUI::Window::EventMouseButtonUp);
}

// Fills the card and the dial-up panel together, so the panel already bears the right name when
// StartRinging fades it in. The character has to exist in the story data.
void RenaiWidgetPhoneBook::SetPopup(uint32_t characterId, const CEGUI::String& text)
{
    SerdesCharacter* character = Engine()->GetCharacter(characterId);
    if (character == nullptr)
        Log()->Fatal("Story data lacks the character 0x%08x.", characterId);
    const std::string first = character->firstName != nullptr ? character->firstName : "";
    // Names are UTF-8, the player's as typed.
    for (CEGUI::Window* card : {myInfo, myDialUp})
    {
        setUserText(findWindow(card, "firstname"), stringFromUtf8(character->firstName));
        setUserText(findWindow(card, "lastname"), stringFromUtf8(character->lastName));
    }
    setUserText(findWindow(myInfo, "detail"), text);
    CEGUI::Window* snapshot = findWindow(myInfo, "snapshot");
    if (characterId == story::kPlayer)
    {
        snapshot->setProperty("Image", ImageName("phonebook", "Player"));
    }
    else
    {
        // Kept for PhoneDialing, which looks up the connected picture by first name. The player's
        // own card leaves it alone, since nobody calls the player's entry.
        myCallAvatar = first;
        snapshot->setProperty("Image", ImageName("phonebook", first));
    }
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void RenaiWidgetPhoneBook::Show(CloseCallback closeCallback, void* data)
{
    // Takes the callback that belongs to this opening before the windows start to move.
    RenaiWidgetModal::Show(closeCallback, data);
    myFrame.AdoptBar();
    UpdatePhoneBook();
    myPlayerInitiated = true;
    myIncoming = false;
    // Undoes the lock an earlier call left behind, as neither PhoneDialing nor Hide enables the
    // frame.
    myFrame.GetFrame()->setEnabled(true);
    SetPopup(story::kPlayer, kPlayerCard);
    // Puts the card back at full size beyond the right edge. A book closed with its card open
    // leaves the card shrunk at the thumbnail, where IsPopupOpen would still take it for open.
    myFrame.ParkPopup();
    myFrame.GetPopup()->show();
    myInfo->setAlpha(1.0f);
    myInfo->show();
    // The player's card comes first and cannot be called; HandleNameClick brings the button back
    // once a contact is picked.
    myCall->hide();
    myDialUp->setAlpha(0.0f);
    myDialUp->hide();
    myFrame.Maximize(nullptr, nullptr, true);
    Log()->Write(RENAI_LOG_INFO, "Phonebook shown.");
}

void RenaiWidgetPhoneBook::Hide()
{
    if (!IsVisible())
        return;
    // The owner may close the book during a call: the call ends with it, without its event.
    Movers()->RemoveByTag(this);
    myRinging = false;
    myFrame.Minimize(true, myPlayerInitiated);
    // Minimize may have handed the keys to the Phone button already, so the keyboard is ended here
    // only if a contact still holds it.
    if (ContactIndex(myFrame.GetKeyWindow()) >= 0)
        myFrame.EndKeyboard();
    RenaiWidgetModal::Hide();
    Log()->Write(RENAI_LOG_INFO, "Phonebook hidden.");
}

// Passes a key from outside to the frame, where HandleKey is subscribed. The arguments must really
// be KeyEventArgs because the cast is unchecked; the copy is needed as fireEvent takes them by
// non-const reference.
void RenaiWidgetPhoneBook::Notify(const CEGUI::EventArgs& args)
{
    CEGUI::KeyEventArgs copy(static_cast<const CEGUI::KeyEventArgs&>(args));
    myFrame.GetFrame()->fireEvent(CEGUI::Window::EventKeyDown, copy, CEGUI::Window::EventNamespace);
}

void RenaiWidgetPhoneBook::ShowPopup()
{
    myFrame.SlidePopup(true, false, true);
}

void RenaiWidgetPhoneBook::HidePopup()
{
    myFrame.SlidePopup(false, false, false);
}

// ---------------------------------------------------------------------------------------------
// Calls

std::string RenaiWidgetPhoneBook::GetStatus() const
{
    return findWindow(myDialUp, "status")->getText().c_str();
}

// Builds the word and its dots: an outgoing call with 2 dots reads "Dialing . .".
void RenaiWidgetPhoneBook::SetStatus(int dots)
{
    std::string text = StatusWord(myIncoming);
    for (int i = 0; i < dots; ++i)
        text += " .";
    findWindow(myDialUp, "status")->setText(text);
}

// Common to both kinds of call. It locks the frame first, so a second press on the call button is
// ignored by HandleDial, then swaps card for dial-up panel, moves the bar out below the frame and
// starts the timer to PhoneDialing.
void RenaiWidgetPhoneBook::StartRinging()
{
    myRingFrame = 0;
    myRinging = true;
    CEGUI::Window* frame = myFrame.GetFrame();
    frame->setEnabled(false);
    SetStatus(1);
    if (RenaiAudioManager* audio = RenaiAudioManager::GetSingleton())
        audio->PlayUISample(myIncoming ? "UIAUDIO_PHONEINCOMINGRING_WAV"
                                       : "UIAUDIO_PHONEOUTGOINGRING_WAV");
    myIcon->setProperty("Image", ImageName("phonebook", "dialing0"));

    auto* fade = new RenaiWidgetMoverComposite(0, true);
    RenaiWidgetFrame::FadeOut(fade, myInfo, 0.0f, kFadeTicks, false);
    RenaiWidgetFrame::FadeIn(fade, myDialUp, 1.0f, kFadeTicks, false);
    Movers()->Add(fade, nullptr, false);

    CEGUI::Window* bar = myFrame.GetBar();
    auto* away = new RenaiWidgetMoverComposite(0, false);
    // The target lies a full bar height under the lower edge: a bar 0.1 high goes to y = 1.1.
    away->AddMover(new RenaiWidgetMoverLinearCorner(bar, getRelativeXPosition(bar),
                                                    1.0f + getRelativeHeight(bar), kSlideTicks, 0,
                                                    false, true, nullptr, true));
    Movers()->Add(away, nullptr, false);

    // The ringing lasts as long as a fade of the frame to its own alpha.
    auto* wait = new RenaiWidgetMoverFader(frame, frame->getAlpha(), kWaitTicks, kFadeTicks, true);
    wait->RegisterEndCallback(&RenaiWidgetPhoneBook::PhoneDialing, this, nullptr);
    Movers()->Add(wait, this, false);
}

void RenaiWidgetPhoneBook::Tick()
{
    // Steps the icon every 12th tick. myTicks runs on between calls and is not reset, so the first
    // step comes up to 11 ticks after the ringing starts.
    if (myRinging && myTicks % kDotTicks == 0)
    {
        myRingFrame = (myRingFrame + 1) % kRingFrames;
        myIcon->setProperty("Image",
                            ImageName("phonebook", "dialing" + std::to_string(myRingFrame)));
        // Pictures 0 and 1 go with one dot, 2 to 4 with two, 5 to 7 with three.
        SetStatus(myRingFrame <= 1 ? 1 : myRingFrame <= 4 ? 2 : 3);
    }
    ++myTicks;
}

// Runs when the ringing time is over. It is static because movers call back through a plain
// function pointer; the book itself arrives as the first argument.
void RenaiWidgetPhoneBook::PhoneDialing(void* book, void*)
{
    auto* self = static_cast<RenaiWidgetPhoneBook*>(book);
    self->myRinging = false;
    findWindow(self->myDialUp, "status")->setText("Connected to:");
    self->myIcon->setProperty("Image", ImageName("calendarbg", self->myCallAvatar));
    // The targets are those ScriptedMaximize has already reached, so these slides move the windows
    // for a player's call and leave them where they are for the story's.
    for (auto [window, y] :
         {std::pair{self->myBookWindow, -0.15f}, std::pair{self->myFrame.GetPopup(), -0.12f}})
    {
        auto* slide = new RenaiWidgetMoverComposite(0, true);
        slide->AddMover(new RenaiWidgetMoverLinearCorner(
            window, getRelativeXPosition(window), y, kSlideTicks, 0, true, true, nullptr, true));
        Movers()->Add(slide, nullptr, false);
    }
    // The test of myPlayerInitiated comes first and keeps the event from running for a call the
    // story made. A result other than 0 counts as failure.
    if (self->myPlayerInitiated &&
        Engine()->ExecuteEvent(self->myCallCharacter, self->myCallEvent, true, false) != 0)
        Log()->Fatal("Could not execute event.");
}

// Sets up the dial-up panel directly, without the card and its call button, and leaves the frame
// locked throughout. myPlayerInitiated has to be false before PhoneDialing and Hide read it.
void RenaiWidgetPhoneBook::Dial(int scriptIndex, bool incoming)
{
    myFrame.AdoptBar();
    UpdatePhoneBook();
    myPlayerInitiated = false;
    myIncoming = incoming;
    myFrame.GetFrame()->setEnabled(false);
    const int index = IndexOfScript(scriptIndex);
    const uint32_t character = story::kPhoneBook[index].character;
    myCallCharacter = character;
    myCallEvent = story::kPhoneBook[index].callEvent;
    SetPopup(character, kContacts[index].detail);
    SetStatus(1);
    myIcon->setProperty("Image", ImageName("phonebook", "dialing0"));
    myDialUp->setAlpha(1.0f);
    myDialUp->show();
    myInfo->hide();
    ScriptedMaximize();
}

void RenaiWidgetPhoneBook::ScriptedMaximize()
{
    // The book and the card arrive straight in the connected layout.
    myFrame.Resize2Thumbnail();
    CEGUI::Window* frame = myFrame.GetFrame();
    CEGUI::Window* popup = myFrame.GetPopup();
    frame->moveToFront();
    // The card starts with no size at the collapsed book's corner, so both seem to grow out of the
    // same thumbnail.
    setRelativeArea(popup, getRelativeXPosition(myBookWindow), getRelativeYPosition(myBookWindow),
                    0, 0);
    popup->show();
    const RenaiRect& area = myFrame.GetArea();
    const RenaiRect& card = myFrame.GetPopupArea();
    auto* zoom = new RenaiWidgetMoverComposite(0, true);
    zoom->AddMover(new RenaiWidgetMoverGrower(myBookWindow, area.width, area.height,
                                              RenaiWidgetPopupFrame::theZoomTicks, 0, true));
    // This mover aims at a centre, hence the half height: with a height of 0.6 the centre goes to
    // 0.15 and the top edge to -0.15, the y PhoneDialing uses for the corner.
    zoom->AddMover(new RenaiWidgetMoverLinear(
        myBookWindow, myFrame.GetOpenX() + area.width / 2, area.height / 2 - 0.15f,
        RenaiWidgetPopupFrame::theZoomTicks, 0, true, true, nullptr, true));
    zoom->AddMover(new RenaiWidgetMoverGrower(popup, card.width, card.height,
                                              RenaiWidgetPopupFrame::theZoomTicks, 0, true));
    zoom->AddMover(new RenaiWidgetMoverLinear(popup, card.CentreX(), card.height / 2 - 0.12f,
                                              RenaiWidgetPopupFrame::theZoomTicks, 0, true, true,
                                              nullptr, true));
    // The wait before the ringing (a composite without movers would end at once).
    zoom->AddMover(
        new RenaiWidgetMoverFader(frame, frame->getAlpha(), kWaitTicks, kFadeTicks, true));
    zoom->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, frame, nullptr);
    zoom->RegisterEndCallback(&RenaiWidgetPhoneBook::PhoneDialingSetupIncoming, this, nullptr);
    Movers()->Add(zoom, this, false);
    // Set before StartRinging runs, so Tick moves the icon and dots during the zoom and the wait
    // too.
    myRinging = true;
}

void RenaiWidgetPhoneBook::PhoneDialingSetupIncoming(void* book, void*)
{
    static_cast<RenaiWidgetPhoneBook*>(book)->StartRinging();
}

// ---------------------------------------------------------------------------------------------
// Keyboard

bool RenaiWidgetPhoneBook::HandleKey(const CEGUI::EventArgs& args)
{
    // A locked book still swallows the key by returning true.
    if (myFrame.GetFrame()->isDisabled())
        return true;
    const unsigned key = static_cast<const CEGUI::KeyEventArgs&>(args).scancode;
    // Taken before the frame handles the key, since that may move the keys to another contact and
    // the old one could no longer be found.
    CEGUI::Window* current = myFrame.CurrentKeyWindow(myBookWindow);
    myFrame.HandleKey(key, current);
    // The contact the keys were on shows unlit afterwards, whether they moved or not.
    if (isNavigationKey(key) && ContactIndex(current) >= 0)
        setButtonHover(current, false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool RenaiWidgetPhoneBook::HandleNameClick(const CEGUI::EventArgs& args)
{
    CEGUI::Window* contact = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    const int index = ContactIndex(contact);
    if (index < 0 || myFrame.GetFrame()->isDisabled())
        return true;
    // PhoneDialing reads both values later, after the ringing, so they must be set with each pick
    // and stay untouched until the call connects.
    myCallCharacter = story::kPhoneBook[index].character;
    myCallEvent = story::kPhoneBook[index].callEvent;
    SetPopup(myCallCharacter, kContacts[index].detail);
    myCall->show();
    setButtonHover(contact, true);
    // With the card open or on its way, only its contents change; starting another slide would
    // disturb the one under way.
    if (!myFrame.IsPopupOpen() && !myFrame.IsPopupMoving())
        ShowPopup();
    return true;
}

bool RenaiWidgetPhoneBook::HandleNameEnters(const CEGUI::EventArgs& args)
{
    setButtonHover(static_cast<const CEGUI::WindowEventArgs&>(args).window, true);
    return true;
}

bool RenaiWidgetPhoneBook::HandleNameLeaves(const CEGUI::EventArgs& args)
{
    setButtonHover(static_cast<const CEGUI::WindowEventArgs&>(args).window, false);
    return true;
}

bool RenaiWidgetPhoneBook::HandleDial(const CEGUI::EventArgs&)
{
    // A call is under way (or the book is closing): the call button does nothing.
    if (myFrame.GetFrame()->isDisabled() || !myCall->isVisible())
        return true;
    StartRinging();
    return true;
}

bool RenaiWidgetPhoneBook::HandleDialEnters(const CEGUI::EventArgs&)
{
    SetTextColour(findWindow(myCall, "label"), 0.98f, 0.98f, 0.98f);
    // The icon's count starts over at the first picture when the pointer reaches the call button.
    myRingFrame = 0;
    myCall->setProperty("NormalImage", ImageName("phonebook", "phonedial1"));
    myCall->activate();
    return true;
}

bool RenaiWidgetPhoneBook::HandleDialLeaves(const CEGUI::EventArgs&)
{
    SetTextColour(findWindow(myCall, "label"), 0.0f, 0.2f, 0.4f);
    myCall->setProperty("NormalImage", ImageName("phonebook", "phonedial0"));
    myCall->deactivate();
    return true;
}
