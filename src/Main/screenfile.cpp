/*
 * Shows the save slots in a scrolling list and loads, saves or deletes the selected one, with a
 * second panel for a save's details. A fixed set of rows is refilled as the scrollbar moves: a
 * row's ID holds the slot it shows, and a selection scrolled out of sight lives on as a remembered
 * slot number. Buttons act at once or put a question in the text box, whose answer comes back as
 * option data and runs the same file operation. The mode must be set before Show, which resets the
 * lists and panels; the text box is hooked up once the fade in ends and let go in Hide.
 */
#include "Main/screenfile.h"

#include "Engine/egdate.h"
#include "Main/audiomanager.h"
#include "Main/engine.h"
#include "Main/keys.h"
#include "Main/logger.h"
#include "Main/paperdollmanager.h"
#include "Main/screenmainmenu.h"
#include "Main/skinmanager.h"
#include "Main/storyids.h"
#include "Main/textboxparts.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Main/widgetpaperdoll.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
constexpr int theSlideTicks = 21;
constexpr int theDimTicks = 42;
constexpr float theDimAlpha = 0.7f;
constexpr int theGrowTicks = 10;
constexpr int theShrinkTicks = 2;
constexpr float theGrowFactor = 1.2f;
// A fraction of the list's height: four rows fill it, which matches the scrollbar's page size of
// 4.
constexpr float theRowHeight = 0.25f;
constexpr unsigned long theRowGroup = 4;
constexpr short theDollAway = -50;
constexpr short theDollStand = 25;
constexpr int theNumEndings = 10;
constexpr int theNoButtonClicks = 0;

// These numbers travel through the text box as option data. Delete, save and load also index the
// word tables in ModifyFileData, so their values and the order of those tables belong together.
constexpr int ACTION_DELETE = 0;
constexpr int ACTION_SAVE = 1;
constexpr int ACTION_LOAD = 2;
constexpr int ACTION_CANCEL = 3;

constexpr const char* theNoSaveData = "No save data!";
constexpr const char* theAskLoad = "Are you sure you want to load the selected file?";
constexpr const char* theAskOverwrite = "Are you sure you want to overwrite the selected file?";
constexpr const char* theAskDelete = "Are you sure you wish to delete the selected file?";
constexpr const char* theLoadFailed = "Oh no!  This file looks like it's corrupted.";
constexpr const char* theSaveFailed = "Oh no!  For some reason, I couldn't save the game.";
constexpr const char* theDeleteFailed = "Oh no!  For some reason, I couldn't delete the file.";

struct ModeEntry
{
    const char* tile;
    const char* label;
    // For the overview's select button, while the list's own button shows label. The two differ
    // when saving, as the overview describes a slot that already holds a save.
    const char* select;
    const char* greeting;
};
const ModeEntry theModes[] = {
    // by RenaiFileMode
    {"LOADBACKGROUNDTILE_PNG", "Load", "Load", "Please select a file to load."},
    {"LOADBACKGROUNDTILE_PNG", "Load", "Load", "Please select a file to load."},
    {"SAVEBACKGROUNDTILE_PNG", "Save", "Overwrite", "Please select a location to save."},
};

// Ties a bit of a save's ending masks to an image name. SetFileData tests the bit in two masks:
// the first gives the plain image, the second alone gives the name with an "a" added. The table's
// order is the order of the icons.
struct Ending
{
    uint32_t bit;
    const char* image;
};
// Suzu's bit comes before Rena's; bit 0x002 shows nothing.
const Ending theEndings[theNumEndings] = {
    {0x001, "Alice"}, {0x004, "Aya"},   {0x008, "Hiroshi"}, {0x010, "Kasumi"}, {0x020, "Kazuki"},
    {0x040, "Kiku"},  {0x080, "Naoko"}, {0x200, "Suzu"},    {0x100, "Rena"},   {0x400, "Yui"},
};

// Picks one of three images from two bits, the first bit winning. With quirks 0x060 both bits of
// the first table entry are set, and QuirksGreenAmbitious shows; with 0x020 it is
// QuirksGreenDetermined, with neither QuirksGreenLazy.
struct Quirk
{
    uint32_t firstBit;
    const char* first;
    uint32_t secondBit;
    const char* second;
    const char* otherwise;
};
const Quirk theQuirks[4] = {
    {0x040, "QuirksGreenAmbitious", 0x020, "QuirksGreenDetermined", "QuirksGreenLazy"},
    {0x010, "QuirksGreenCharmed", 0x008, "QuirksGreenLucky", "QuirksGreenJinxed"},
    {0x002, "QuirksGreenFocused", 0x001, "QuirksGreenAttentive", "QuirksGreenScatterbrained"},
    {0x100, "QuirksGreenEncyclopaedic", 0x080, "QuirksGreenForgetful", "QuirksGreenAmnesic"},
};

RenaiLogger* Log()
{
    return RenaiLogger::GetSingleton();
}

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

RenaiWidgetMoverManager* Movers()
{
    return RenaiWidgetMoverManager::GetSingleton();
}

CEGUI::GUIContext& Gui()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

CEGUI::String SkinType(const char* widget)
{
    return CEGUI::String(RenaiSkinManager::GetSingleton()->mySkinName) + widget;
}

RenaiWidgetPaperDoll* Angel()
{
    return RenaiPaperDollManager::GetSingleton()->GetPaperDoll(story::kAngel, 0);
}

// Reset sets the variable to 1 for the visit; Hide and FadeOutComplete put it back to 0. A
// variable the engine does not have is passed over.
void SetAngelVariable(int16_t value)
{
    if (SerdesVariable* variable = Engine()->GetVariable(story::kAngelOutfit1))
        variable->value = value;
}

// A silent press, as the toolkit reports a release with no button: only the click sound.
void PressSilently(CEGUI::Window* window)
{
    CEGUI::MouseEventArgs args(window);
    args.position = Gui().getMouseCursor().getPosition();
    // HandleClick drops whatever is not the left button, so on a row this event reaches the audio
    // handler without checking the slot or starting a load.
    args.button = CEGUI::NoButton;
    args.clickCount = theNoButtonClicks;
    window->fireEvent(CEGUI::Window::EventMouseButtonUp, args, CEGUI::Window::EventNamespace);
}

// The two button classes are tried in turn, as the hover setter is called on the concrete type; a
// window of another kind is left as it is.
void SetHovering(CEGUI::Window* window, bool hovering)
{
    if (auto* button = dynamic_cast<RenaiPushButton*>(window))
        button->setHovering(hovering);
    else if (auto* radio = dynamic_cast<RenaiRadioButton*>(window))
        radio->setHovering(hovering);
}

// The panel's present y is passed as the target, so the move is purely sideways. Nothing here
// deletes the mover: the caller hands it to the mover manager or to a composite.
RenaiWidgetMover* Slide(CEGUI::Window* panel, float x)
{
    return new RenaiWidgetMoverLinearCorner(panel, x, getRelativeYPosition(panel), theSlideTicks, 0,
                                            true, true, nullptr, true);
}

// Scales from the remembered size and not from the present one, so factor 1 restores a button even
// in the middle of growing. A button remembered at width 0.2 grows to 0.24 with factor 1.2, and
// factor 1 aims at 0.2 again.
RenaiWidgetMover* Grow(CEGUI::Window* button, float factor, int ticks)
{
    return new RenaiWidgetMoverGrower(button, getRememberedRelativeWidth(button) * factor,
                                      getRememberedRelativeHeight(button) * factor, ticks, 0, true);
}

void FadePanel(CEGUI::Window* panel, float alpha, void* tag)
{
    Movers()->Add(new RenaiWidgetMoverFader(panel, alpha, theDimTicks, 0, false), tag,
                  tag != nullptr);
}

void SetText(CEGUI::Window* window, const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    window->setText(text);
}

// Names and memos from a save's header: checked, never trusted.
CEGUI::String FromUtf8(const char* text)
{
    return stringFromUtf8(text);
}

CEGUI::String FullName(const SfMetaData_t& record)
{
    return FromUtf8(record.lastName) + " " + FromUtf8(record.firstName);
}

// The number itself is stored in the pointer, with no object behind it. HandleTextBoxButton turns
// it back with the reverse cast and must not follow it.
void* OptionData(int action)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(action));
}
}  // namespace

// Numbers from 0 to 31 come from the day name table. Others get a suffix by their last two digits,
// where 11 to 13 keep "th": 112 gives "112th", 122 gives "122nd".
std::string RenaiOrdinal(int number)
{
    if (number >= 0 && number <= 31)
        return EgDate::theDayNames[number];
    // The remainder is taken before the absolute value, which keeps the argument within -99 to 99;
    // the absolute value of the smallest int would overflow.
    const int last = std::abs(number % 100);
    const char* suffix = "th";
    if (last < 11 || last > 13)
    {
        switch (last % 10)
        {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return std::to_string(number) + suffix;
}

RenaiScreenFile::RenaiScreenFile()
    : RenaiScreen("layouts/file.layout", "saveload"), myFrame(myWindow)
{
    Subscribe(myWindow, CEGUI::Window::EventKeyDown, &RenaiScreenFile::HandleKey);

    myOverview = Child(myWindow, "overview");
    // The order of this table is the index used elsewhere: 0 closes the overview, 1 deletes, 2
    // loads or saves. Left and Right walk the buttons in the same order.
    CreateButtons(myOverview, myOverviewButtons,
                  {{"overviewclose", &RenaiScreenFile::HandleDetails},
                   {"overviewdelete", &RenaiScreenFile::HandleDelete},
                   {"overviewselect", &RenaiScreenFile::HandleSaveLoad}});
    myFileWindow = Child(myWindow, "file");
    // Indices again matter: 0 goes back, 1 opens the details, 2 deletes, 3 loads or saves. Loops
    // that start at 1 leave the way back alone.
    CreateButtons(myFileWindow, myListButtons,
                  {{"filereturn", &RenaiScreenFile::HandleCancel},
                   {"filedetails", &RenaiScreenFile::HandleDetails},
                   {"filedelete", &RenaiScreenFile::HandleDelete},
                   {"fileselect", &RenaiScreenFile::HandleSaveLoad}});

    myMemo = Child(myFileWindow, "memo");
    Subscribe(myMemo, CEGUI::Window::EventActivated, &RenaiScreenFile::HandleEditCaptureGained);
    Subscribe(myMemo, CEGUI::Window::EventDeactivated, &RenaiScreenFile::HandleEditCaptureLost);
    Subscribe(myMemo, CEGUI::Window::EventKeyDown, &RenaiScreenFile::HandleEnterKey);

    myFileList = Child(myFileWindow, "filelist");
    myScrollbar = dynamic_cast<CEGUI::Scrollbar*>(Child(myFileWindow, "scrollbar"));
    if (myScrollbar == nullptr)
        Log()->Fatal("The file screen's scrollbar is not a scrollbar.");
    // The scrollbar counts in slots, not pixels. Position 2.5 means that two listed slots are
    // above the list and the third is half cut off at its top.
    myScrollbar->setDocumentSize(static_cast<float>(myNumSlots));
    myScrollbar->setPageSize(4.0f);
    myScrollbar->setStepSize(1.0f);
    // HandleScroll walks the rows, which CreateList makes further down. From here until then the
    // scroll position must not change, or the handler would reach for rows that do not exist.
    Subscribe(myScrollbar, CEGUI::Scrollbar::EventScrollPositionChanged,
              &RenaiScreenFile::HandleScroll);

    Child(myFileWindow, "labelfile")->setEnabled(false);
    CreateList();
    myWindow->addChild(myTextBox.GetWindow());
    RenaiWidgetFrame::FocusOrder order;
    // The frame handles keys in general and asks the screen through these functions which windows
    // take part, where a key leads and what a press does. They capture this, which holds good as
    // the frame is a member.
    order.takesPart = [this](const CEGUI::Window* w) { return TakesKeys(w); };
    order.move = [this](CEGUI::Window* from, unsigned key) { return MoveKeys(from, key); };
    order.press = [this](CEGUI::Window* w) { PressKey(w); };
    order.tabWalks = true;
    myFrame.SetFocusOrder(std::move(order));
    Log()->Write(RENAI_LOG_INFO, "RenaiScreenFile initialized.");
}

RenaiScreenFile::~RenaiScreenFile()
{
    // If the screen goes while the memo still has the keys, the mute toggle would otherwise stay
    // disabled for the rest of the program.
    ReleaseMuteBlock();
    Log()->Write(RENAI_LOG_INFO, "RenaiScreenFile deinitialized.");
}

template <typename Args>
void RenaiScreenFile::Subscribe(CEGUI::Window* window, const CEGUI::String& event,
                                bool (RenaiScreenFile::*handler)(const Args&))
{
    myFrame.Connect(window, event, CEGUI::Event::Subscriber(handler, this));
}

// A window the layout lacks ends in Fatal here, which is why callers use the result without
// testing it for null.
CEGUI::Window* RenaiScreenFile::Child(CEGUI::Window* parent, const char* path)
{
    CEGUI::Window* window = findWindow(parent, path);
    if (window == nullptr)
        Log()->Fatal("The file screen's layout lacks the window %s.", path);
    return window;
}

// Wires up a table of buttons of one panel and appends them in table order. A release runs the
// screen's handler and a separate audio handler, so firing that event at a button gives both the
// action and the sound.
void RenaiScreenFile::CreateButtons(
    CEGUI::Window* panel, std::vector<CEGUI::Window*>& buttons,
    const std::vector<std::pair<const char*, bool (RenaiScreenFile::*)(const CEGUI::EventArgs&)>>&
        table)
{
    RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
    for (size_t i = 0; i < table.size(); ++i)
    {
        CEGUI::Window* button = Child(panel, table[i].first);
        Subscribe(button, CEGUI::Window::EventMouseButtonUp, table[i].second);
        Subscribe(button, CEGUI::Window::EventMouseEntersSurface,
                  &RenaiScreenFile::HandleButtonEnter);
        Subscribe(button, CEGUI::Window::EventMouseLeavesSurface,
                  &RenaiScreenFile::HandleButtonLeave);
        myFrame.Connect(button, CEGUI::Window::EventMouseButtonUp,
                        &RenaiAudioManager::HandleButtonDown, audio);
        myFrame.Connect(button, CEGUI::Window::EventMouseEntersSurface,
                        &RenaiAudioManager::HandleButtonMouseOver, audio);
        // Must happen while the button still has its layout size: the growing and shrinking later
        // on scale from this remembered area.
        rememberArea(button);
        buttons.push_back(button);
    }
}

void RenaiScreenFile::CreateList()
{
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
    // Position and size are fractions of the row's data window. A null font or formatting leaves
    // what the skin's widget type brings along.
    struct Field
    {
        const char* name;
        const char* type;
        float x, y, w, h;
        const char* font;
        const char* horizontal;
        const char* vertical;
    };
    const Field fields[] = {
        {"name", "/StaticText", 0.22f, 0.1f, 0.4f, 0.35f, "Fontin-Regular-12", "LeftAligned",
         nullptr},
        {"date", "/StaticText", 0.6f, 0.1f, 0.36f, 0.35f, "Fontin-Regular-10", "RightAligned",
         nullptr},
        {"ending", "/StaticImage", 0.22f, 0.365f, 0.75f, 0.33f, nullptr, nullptr, nullptr},
        {"memo", "/StaticText", 0.22f, 0.55f, 0.5f, 0.35f, "Fontin-Regular-12", "LeftAligned",
         "BottomAligned"},
        {"cycle", "/StaticText", 0.6f, 0.55f, 0.36f, 0.35f, "Fontin-Regular-12", "RightAligned",
         "BottomAligned"},
    };
    for (int i = 0; i < NUM_ROWS; ++i)
    {
        CEGUI::Window* row = windows.createWindow(SkinType("/FileSlot"), "row" + std::to_string(i));
        myFileList->addChild(row);
        // A starting value; SetFileData replaces it with the slot number the row shows.
        row->setID(static_cast<unsigned>(i));
        setRelativeArea(row, 0.0f, theRowHeight * static_cast<float>(i), 1.0f, theRowHeight);
        // Rows of one group exclude each other, so selecting one clears the one before.
        // GetSelectedRow depends on this when it returns the first selected row it finds.
        if (auto* radio = dynamic_cast<CEGUI::RadioButton*>(row))
            radio->setGroupID(theRowGroup);
        CEGUI::Window* data = Child(row, "data");
        for (const Field& field : fields)
        {
            CEGUI::Window* child = windows.createWindow(SkinType(field.type), field.name);
            data->addChild(child);
            setRelativeArea(child, field.x, field.y, field.w, field.h);
            // The text must not catch clicks and wheel turns meant for the row, which is where the
            // handlers are connected.
            child->setMousePassThroughEnabled(true);
            if (field.font != nullptr)
                child->setFont(field.font);
            if (field.horizontal != nullptr)
                child->setProperty("HorzFormatting", field.horizontal);
            if (field.vertical != nullptr)
                child->setProperty("VertFormatting", field.vertical);
        }
        // Square icons: their width is the strip's pixel height as a fraction of its width.
        CEGUI::Window* ending = Child(data, "ending");
        // Read after the strip has its parent and area, which its pixel size depends on. A strip
        // of 400 by 18 pixels gives icons 0.045 wide and leaves 0.55 for eleven gaps of 0.05; the
        // last icon starts at 0.905 and ends at 0.95, one gap from the edge. A width of zero gives
        // icons of width zero instead of a division by zero.
        const CEGUI::Sizef size = ending->getPixelSize();
        const float w = size.d_width > 0.0f ? size.d_height / size.d_width : 0.0f;
        const float gap = (1.0f - theNumEndings * w) / (theNumEndings + 1);
        for (int k = 0; k < theNumEndings; ++k)
        {
            CEGUI::Window* icon =
                windows.createWindow(SkinType("/StaticImage"), "icon" + std::to_string(k));
            ending->addChild(icon);
            setRelativeArea(icon, static_cast<float>(k) * (w + gap) + gap, 0.0f, w, 1.0f);
            icon->setMousePassThroughEnabled(true);
            icon->setVisible(false);
        }
        Child(row, "number")->setText(std::to_string(i + 1));
        Subscribe(row, CEGUI::Window::EventMouseButtonUp, &RenaiScreenFile::HandleClick);
        Subscribe(row, CEGUI::Window::EventMouseWheel, &RenaiScreenFile::HandleWheel);
        myFrame.Connect(row, CEGUI::Window::EventMouseButtonUp,
                        &RenaiAudioManager::HandleButtonDown, audio);
        myRows.push_back(row);
    }
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void RenaiScreenFile::Reset()
{
    // The slot count goes first, since the scrollbar limits a position to what its document size
    // allows.
    UpdateNumSlots();
    int slot = -1;
    const int position = GetInitialScrollPosition(&slot);
    myScrollbar->setScrollPosition(slot < 0 ? 0.0f : static_cast<float>(position));
    // Cleared before the refresh below, because HandleScroll would carry the last visit's
    // selection over by its slot number.
    if (CEGUI::Window* selected = GetSelectedRow())
        dynamic_cast<CEGUI::RadioButton*>(selected)->setSelected(false);
    myRememberedSlot = NO_SELECTION;
    // Called by hand: the scrollbar reports a position only when it changes, but the rows need
    // refilling even at the same position, as files and mode may differ from the last visit.
    HandleScroll(CEGUI::WindowEventArgs(myScrollbar));
    CEGUI::Window* row = slot >= 0 ? RowShowing(static_cast<unsigned>(slot)) : nullptr;
    if (row != nullptr)
    {
        dynamic_cast<CEGUI::RadioButton*>(row)->setSelected(true);
        // Saving, the preset slot is the first without a file or, with none free, the last one, so
        // the buttons must follow what the row holds. Loading, it is the slot modified last, taken
        // to hold a save.
        if (myMode == RENAI_FILE_SAVE)
            CheckFileSlot(row);
        else
            SetListButtons(true);
    }
    else
    {
        // A load-mode pick of the autosave whose record does not read has no row: nothing is
        // selected then.
        for (int i = 1; i <= 3; ++i)
            myListButtons[i]->setEnabled(false);
    }

    SetAngelVariable(1);
    RenaiWidgetPaperDoll* angel = Angel();
    angel->SetExpression(0, false);
    angel->SetPosition(theDollAway, true);

    myTextBox.Reset();

    // The list starts dimmed because the greeting comes up with it. The click that closes the text
    // box fades it to full in HandleTextBoxClick.
    myFileWindow->setAlpha(theDimAlpha);
    myOverview->setAlpha(1.0f);
    myOverview->setVisible(false);
    // Both panels start outside the screen: the overview ends at the left border, the list begins
    // its own width past the right one. A list 0.5 wide waits at 1.5 and later slides to 0.5.
    setRelativeXPosition(myOverview, -getRelativeWidth(myOverview));
    setRelativeXPosition(myFileWindow, getRelativeWidth(myFileWindow) + 1.0f);
}

void RenaiScreenFile::Show()
{
    // Checked before Reset, which already works by the mode, and before the mode indexes theModes.
    if (myMode < RENAI_FILE_LOAD_MENU || myMode > RENAI_FILE_SAVE)
        Log()->Fatal("Invalid mode.");
    Reset();
    RenaiScreen::Show();
    const ModeEntry& mode = theModes[myMode];
    SetTiledBackground(mode.tile);
    Child(myFileWindow, "labelfile")->setText(mode.label);
    myListButtons[3]->setText(mode.label);
    myOverviewButtons[2]->setText(mode.select);
    myMemo->setVisible(myMode == RENAI_FILE_SAVE);
    if (myMode == RENAI_FILE_SAVE)
    {
        const std::time_t now = std::time(nullptr);
        // Empty from the start, so the memo is blank if the local time cannot be had.
        char text[32] = "";
        if (const std::tm* local = std::localtime(&now))
            std::strftime(text, sizeof(text), "%a %b %e %H:%M:%S %Y", local);
        myMemo->setText(text);
        // Typing replaces the preset time.
        if (auto* edit = dynamic_cast<CEGUI::Editbox*>(myMemo))
            edit->setSelection(0, edit->getText().length());
    }
    myFileWindow->activate();
}

void RenaiScreenFile::FadeInComplete()
{
    RenaiAudioManager::GetSingleton()->StartMusicLoop("BGAUDIO_CHARGEN_OGG");
    // Hooked up before the greeting shows, so its first click already reaches the screen; Hide
    // takes both callbacks away again.
    myTextBox.SetClickCallback(this, &RenaiScreenFile::ClickCallback);
    myTextBox.SetButtonCallback(this, &RenaiScreenFile::ButtonCallback);
    RenaiWidgetMover* slide = Slide(myFileWindow, 0.5f);
    // The mover makes the panel visible as the slide begins. Code that asks which panel is visible
    // therefore sees the list from the start of its slide.
    slide->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myFileWindow, nullptr);
    Movers()->Add(slide, nullptr, false);
    Angel()->SetPositionAbsolute(theDollStand, false);
    myTextBox.Show();
    Say(theModes[myMode].greeting);
    RenaiScreen::FadeInComplete();
}

void RenaiScreenFile::Hide()
{
    // The next visit's keys start afresh, as on every screen shown again.
    myFrame.EndKeyboard();
    myTextBox.Hide();
    myTextBox.SetClickCallback(nullptr, nullptr);
    myTextBox.SetButtonCallback(nullptr, nullptr);
    SetAngelVariable(0);
    ReleaseMuteBlock();
    RenaiScreen::Hide();
    if (CEGUI::Window* row = GetSelectedRow())
        dynamic_cast<CEGUI::RadioButton*>(row)->setSelected(false);
    // Leaving by the return button can leave it grown and lit under the pointer. The leave event
    // runs HandleButtonLeave, which brings it back to normal for the next visit.
    fireMouseEvent(myListButtons[0], CEGUI::Window::EventMouseLeavesSurface);
}

void RenaiScreenFile::FadeOutComplete()
{
    // The doll is put away at once while the picture is black, so nobody sees it jump, and before
    // the base class carries on with the end of the fade.
    Angel()->SetPositionAbsolute(theDollAway, true);
    SetAngelVariable(0);
    RenaiScreen::FadeOutComplete();
}

void RenaiScreenFile::Tick()
{
    RenaiScreen::Tick();
    myTextBox.Tick();
}

void RenaiScreenFile::MarkChanges()
{
    // Portraits breathe and blink now and then; the areas they change are marked.
    RenaiPaperDollManager::GetSingleton()->TakeDrawsChanged();
}

void RenaiScreenFile::DrawBackground()
{
    RenaiScreen::DrawBackground();
    RenaiPaperDollManager::GetSingleton()->Draw();
}

void RenaiScreenFile::HandleKeyUp(int scanCode)
{
    // Escape acts on release and toggles the quit box. The screen's other keys arrive as key-down
    // events of the toolkit in HandleKey.
    if (scanCode != RENAI_KEY_ESCAPE)
        return;
    if (myQuitBox->isVisible())
        QuitBoxHide();
    else
        QuitBoxShow();
}

// ---------------------------------------------------------------------------------------------
// Panels and buttons

CEGUI::Window* RenaiScreenFile::VisiblePanel() const
{
    // While the panels slide past each other both are visible, and the list counts as the one
    // shown. Null means that neither is up, which the callers have to expect.
    if (myFileWindow->isVisible())
        return myFileWindow;
    return myOverview->isVisible() ? myOverview : nullptr;
}

const std::vector<CEGUI::Window*>* RenaiScreenFile::VisibleButtons() const
{
    CEGUI::Window* panel = VisiblePanel();
    if (panel == nullptr)
        return nullptr;
    return panel == myFileWindow ? &myListButtons : &myOverviewButtons;
}

bool RenaiScreenFile::IsPanelButton(const CEGUI::Window* window) const
{
    return std::find(myListButtons.begin(), myListButtons.end(), window) != myListButtons.end() ||
           std::find(myOverviewButtons.begin(), myOverviewButtons.end(), window) !=
               myOverviewButtons.end();
}

// Serves both the details button and the overview's close button: the list being visible decides
// the direction. The slides and the shrinking buttons go into one composite, so they run together
// as a single mover.
bool RenaiScreenFile::HandleDetails(const CEGUI::EventArgs&)
{
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    const bool opening = myFileWindow->isVisible();
    const std::vector<CEGUI::Window*>& behind = opening ? myListButtons : myOverviewButtons;
    RenaiWidgetMover* list = nullptr;
    RenaiWidgetMover* overview = nullptr;
    if (opening)
    {
        LoadOverview();
        list = Slide(myFileWindow, getRelativeWidth(myFileWindow) + 1.0f);
        list->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myFileWindow, nullptr);
        // The overview stops with its right edge at the middle of the screen, where the list's
        // left edge stands when the list is the panel shown.
        overview = Slide(myOverview, 0.5f - getRelativeWidth(myOverview));
        overview->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myOverview, nullptr);
    }
    else
    {
        list = Slide(myFileWindow, 0.5f);
        list->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myFileWindow, nullptr);
        overview = Slide(myOverview, -getRelativeWidth(myOverview));
        overview->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myOverview, nullptr);
    }
    overview->RegisterTickCallback(&RenaiScreenFile::PaperdollTick, myOverview, nullptr);
    // The panel slides away from under the pointer or the keys, so its buttons are returned to
    // normal size and unlit here; otherwise a grown one could come back grown with the panel.
    for (CEGUI::Window* button : behind)
    {
        composite->AddMover(Grow(button, 1.0f, theSlideTicks));
        SetHovering(button, false);
    }
    composite->AddMover(list);
    composite->AddMover(overview);
    composite->RegisterEndCallback(&RenaiWidgetMover::ActivateWindow,
                                   opening ? myFileWindow : myOverview, nullptr);
    Movers()->Add(composite, myWindow, true);
    return true;
}

// Ties the doll to the overview, whose x grows as it slides in. For a panel half the screen wide,
// x runs from -0.5 to 0 and the doll from 25, its standing place beside the list, to 75; on the
// way back it returns to 25.
void RenaiScreenFile::PaperdollTick(void* window, void*)
{
    const float x = getRelativeXPosition(static_cast<CEGUI::Window*>(window));
    Angel()->SetPositionAbsolute(static_cast<short>((x + 0.75f) * 100.0f), true);
}

bool RenaiScreenFile::HandleButtonEnter(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    RenaiWidgetFrame::Grow(button, theGrowFactor, theGrowTicks, true, nullptr);
    setButtonHover(button, true);
    return true;
}

// Also reached without the pointer: Hide, HandleTextBoxButton and MoveKeys fire the leave event at
// a button to have it shrunk and unlit.
bool RenaiScreenFile::HandleButtonLeave(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    RenaiWidgetFrame::Grow(button, 1.0f, theGrowTicks, true, nullptr);
    setButtonHover(button, false);
    return true;
}

void RenaiScreenFile::SetListButtons(bool hasData)
{
    // Saving works on an empty slot too, so the select button stays enabled in that mode. Details
    // and delete need a save in any mode.
    myListButtons[3]->setEnabled(hasData || myMode == RENAI_FILE_SAVE);
    myListButtons[1]->setEnabled(hasData);
    myListButtons[2]->setEnabled(hasData);
}

void RenaiScreenFile::CheckFileSlot(CEGUI::Window* row)
{
    // SetFileData shows the data window just when the slot's record was read, so its visibility
    // answers whether the row holds a save without reading the file again.
    SetListButtons(Child(row, "data")->isVisible());
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    for (int i = 1; i <= 3; ++i)
    {
        CEGUI::Window* button = myListButtons[i];
        if (!button->isDisabled())
            continue;
        // A button that has just been disabled may still be active, lit and grown from the pointer
        // or the keys. Those marks are taken away here, since it can no longer be used.
        button->deactivate();
        SetHovering(button, false);
        RenaiWidgetMover* grower = Grow(button, 1.0f, theShrinkTicks);
        grower->SetEasingFunction(&RenaiWidgetMover::EasingFunctionInOutQuinticEndBounce);
        composite->AddMover(grower);
    }
    Movers()->Add(composite, myListButtons[3], true);
}

// ---------------------------------------------------------------------------------------------
// Saving, loading and deleting

int RenaiScreenFile::GetSlotData(int slot, SfMetaData_t* record)
{
    return Engine()->GetSlotMetaDataFromFile(slot, record) == 0 ? 0 : -1;
}

// The one place where slots are deleted, written and loaded, so each outcome is logged here.
// Returns 0 on success. A save outside 1 to LAST_SLOT is refused before the engine is asked, and
// the log then gives the refusal instead of the engine's last failure.
int RenaiScreenFile::ModifyFileData(int slot, int kind)
{
    int result = -1;
    const char* refusal = nullptr;
    switch (kind)
    {
    case ACTION_DELETE:
        result = Engine()->DeleteSlot(slot);
        break;
    case ACTION_SAVE:
        // Slot 0 is the autosave's: the next autosave would push the player's save out.
        if (slot >= 1 && slot <= LAST_SLOT)
            result = Engine()->SaveSlot(slot, myMemo->getText().c_str(), false);
        else
            refusal = slot == 0 ? "it is the autosave's slot" : "there is no such slot";
        break;
    case ACTION_LOAD:
        result = Engine()->LoadSlot(slot);
        break;
    default:
        // Leaves before the word tables below, which have entries for the three file actions
        // alone.
        return -1;
    }
    const char* const done[] = {"Deleted", "Saved", "Loaded"};
    const char* const failed[] = {"delete", "save", "load"};
    if (result == 0)
        Log()->Write(RENAI_LOG_INFO, "%s slot %d.", done[kind], slot);
    else if (kind == ACTION_DELETE)
        Log()->Write(RENAI_LOG_WARNING, "Could not delete slot %d.", slot);
    else
        Log()->Write(RENAI_LOG_WARNING, "Could not %s slot %d: %s.", failed[kind], slot,
                     refusal ? refusal : Engine()->GetLastSlotFailure().c_str());
    return result;
}

bool RenaiScreenFile::IsAutoSavePresent()
{
    SfMetaData_t record;
    return GetSlotData(0, &record) == 0;
}

unsigned RenaiScreenFile::GetSelectedSlot() const
{
    // A selected row answers with its slot. With none selected the remembered slot stands in, so
    // the buttons still work on a selection that was scrolled out of sight; it can be
    // NO_SELECTION, which callers must test.
    if (CEGUI::Window* row = GetSelectedRow())
        return row->getID();
    return myRememberedSlot;
}

void RenaiScreenFile::Say(const char* text)
{
    myTextBox.Show();
    myTextBox.SetText(text);
    Angel()->CmdSayText(story::kAngel, "", text, "");
}

void RenaiScreenFile::Ask(const char* question, int action)
{
    // The question carries the action but not the slot: HandleTextBoxButton reads the selection
    // afresh when the answer comes. Option 1 brings back ACTION_CANCEL, which changes no file.
    Say(question);
    myTextBox.ShowOptions(2);
    myTextBox.SetOptionText(0, "Yes.");
    myTextBox.SetOptionText(1, "No.");
    myTextBox.SetOptionData(0, OptionData(action));
    myTextBox.SetOptionData(1, OptionData(ACTION_CANCEL));
}

void RenaiScreenFile::Tell(const char* message)
{
    Say(message);
}

bool RenaiScreenFile::HandleSaveLoad(const CEGUI::EventArgs&)
{
    CEGUI::Window* panel = myFileWindow->isVisible() ? myFileWindow : myOverview;
    // The panel steps back behind the text box. HandleTextBoxButton or HandleTextBoxClick fades it
    // to full again.
    FadePanel(panel, theDimAlpha, myWindow);
    const unsigned slot = GetSelectedSlot();
    const int number = static_cast<int>(slot);
    SfMetaData_t record;
    const bool hasData = slot != NO_SELECTION && GetSlotData(number, &record) == 0;
    // Loading replaces the running game, so the question comes up just when there are unsaved
    // changes. A load that works leaves for the main window; one that fails is told and the screen
    // stays.
    if (myMode != RENAI_FILE_SAVE)
    {
        // A slot whose record does not read (changed on disk, or a picked autosave whose header
        // checks while its record does not) cannot be loaded.
        if (!hasData)
            Tell(theLoadFailed);
        else if (Engine()->HasUnsavedChanges())
            Ask(theAskLoad, ACTION_LOAD);
        else if (ModifyFileData(number, ACTION_LOAD) == 0)
            NextScreen("MainWindow", 0, true, true);
        else
            Tell(theLoadFailed);
        return true;
    }
    if (slot == NO_SELECTION)
        return true;
    // A file this build cannot read ("No save data!") is still someone's: asked about too.
    if (hasData || Engine()->IsSlotTaken(number))
        Ask(theAskOverwrite, ACTION_SAVE);
    else if (ModifyFileData(number, ACTION_SAVE) == 0)
        NextScreen("MainWindow", 0, true, true);
    else
        Tell(theSaveFailed);
    return true;
}

bool RenaiScreenFile::HandleDelete(const CEGUI::EventArgs&)
{
    // Nothing is deleted yet. The file goes in HandleTextBoxButton, once the first option comes
    // back with ACTION_DELETE.
    Ask(theAskDelete, ACTION_DELETE);
    return true;
}

bool RenaiScreenFile::HandleCancel(const CEGUI::EventArgs&)
{
    // Back to where the mode was entered from: the main menu for its own load mode, the main
    // window for the two others.
    NextScreen(myMode == RENAI_FILE_LOAD_MENU ? "MainMenu" : "MainWindow", 0, true, true);
    return true;
}

// The text box calls plain functions with a pointer. These two turn the screen pointer registered
// in FadeInComplete back into the object.
void RenaiScreenFile::ClickCallback(void* screen, void*)
{
    static_cast<RenaiScreenFile*>(screen)->HandleTextBoxClick();
}

void RenaiScreenFile::ButtonCallback(void* screen, void* data)
{
    static_cast<RenaiScreenFile*>(screen)->HandleTextBoxButton(data);
}

void RenaiScreenFile::HandleTextBoxClick()
{
    myTextBox.Hide();
    // Faded to full even while hidden behind the overview, as the list may slide back in later
    // without a fade of its own.
    FadePanel(myFileWindow, 1.0f, nullptr);
    // A failed load from the overview dimmed the overview.
    if (myOverview->isVisible() || myOverview->getAlpha() < 1.0f)
        FadePanel(myOverview, 1.0f, nullptr);
}

void RenaiScreenFile::UpdateNumSlots()
{
    // The autosave, slot 0, adds one entry to the numbered slots when it is listed.
    myNumSlots = ShouldShowSlot0() ? LAST_SLOT + 1 : LAST_SLOT;
    myScrollbar->setDocumentSize(static_cast<float>(myNumSlots));
}

void RenaiScreenFile::HandleTextBoxButton(void* data)
{
    // Taken once at the start: the movers set up below change which panel is visible, while the
    // later steps need to know where the question was asked.
    const bool listShown = myFileWindow->isVisible();
    FadePanel(listShown ? myFileWindow : myOverview, 1.0f, nullptr);
    const unsigned slot = GetSelectedSlot();
    const int number = static_cast<int>(slot);
    const int answer = static_cast<int>(reinterpret_cast<intptr_t>(data));
    bool told = false;
    switch (answer)
    {
    case ACTION_DELETE:
        if (slot == NO_SELECTION || ModifyFileData(number, ACTION_DELETE) != 0)
        {
            Tell(theDeleteFailed);
            told = true;
            break;
        }
        // The row is emptied in place and stays selected, so the list does not jump. There is no
        // such row when the deleted slot is scrolled out of sight.
        if (CEGUI::Window* row = GetSelectedRow())
        {
            Child(row, "data")->setVisible(false);
            row->setText(theNoSaveData);
        }
        SetListButtons(false);
        if (listShown)
        {
            // The delete button has just been disabled, perhaps with the pointer still on it, so
            // the leave event is fired to shrink it.
            fireMouseEvent(myListButtons[2], CEGUI::Window::EventMouseLeavesSurface);
        }
        else
        {
            // The overview would go on showing a save that is gone, so the list slides back in and
            // the overview out, to the same places as when the overview is closed by its button.
            RenaiWidgetMover* list = Slide(myFileWindow, 0.5f);
            list->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myFileWindow, nullptr);
            Movers()->Add(list, nullptr, false);
            RenaiWidgetMover* overview = Slide(myOverview, -getRelativeWidth(myOverview));
            overview->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myOverview, nullptr);
            Movers()->Add(overview, nullptr, false);
            Angel()->SetPositionAbsolute(theDollStand, false);
            fireMouseEvent(myOverviewButtons[1], CEGUI::Window::EventMouseLeavesSurface);
        }
        // With the autosave gone its row goes too; the list is no longer than its slots.
        if ((ShouldShowSlot0() ? LAST_SLOT + 1u : LAST_SLOT + 0u) != myNumSlots)
            UpdateNumSlots();
        break;
    case ACTION_LOAD:
        if (ModifyFileData(number, ACTION_LOAD) == 0)
            NextScreen("MainWindow", 0, true, true);
        else
        {
            Tell(theLoadFailed);
            told = true;
        }
        break;
    case ACTION_SAVE:
        if (ModifyFileData(number, ACTION_SAVE) == 0)
            NextScreen("MainWindow", 0, true, true);
        else
        {
            Tell(theSaveFailed);
            told = true;
        }
        break;
    case ACTION_CANCEL:
        break;
    default:
        Log()->Fatal("Invalid option.");
    }
    // The choices go after any answer. The box itself stays open if a failure was told, until a
    // click closes it through HandleTextBoxClick; otherwise it closes here.
    myTextBox.ShowOptions(0);
    if (!told)
        myTextBox.Hide();
}

// ---------------------------------------------------------------------------------------------
// File list and overview

CEGUI::Window* RenaiScreenFile::GetRow(int index) const
{
    // The index is the place within the list, from 0 to NUM_ROWS - 1, and not a slot number;
    // RowShowing finds a row by slot.
    return myRows[static_cast<size_t>(index)];
}

// Null does not mean that nothing is chosen: the chosen slot may be out of sight, and then
// myRememberedSlot holds it.
CEGUI::Window* RenaiScreenFile::GetSelectedRow() const
{
    for (CEGUI::Window* row : myRows)
    {
        if (static_cast<CEGUI::RadioButton*>(row)->isSelected())
            return row;
    }
    return nullptr;
}

// Relies on the IDs written by SetFileData, so the answer is right for the last refill of the
// list. Null when the slot is not among the rows.
CEGUI::Window* RenaiScreenFile::RowShowing(unsigned slot) const
{
    for (CEGUI::Window* row : myRows)
    {
        if (row->getID() == slot)
            return row;
    }
    return nullptr;
}

int RenaiScreenFile::RowIndex(const CEGUI::Window* row) const
{
    for (size_t i = 0; i < myRows.size(); ++i)
    {
        if (myRows[i] == row)
            return static_cast<int>(i);
    }
    return -1;
}

bool RenaiScreenFile::ShouldShowSlot0()
{
    // Saving leaves the autosave out. Otherwise its record is read on each call, so the answer can
    // change within a visit, for instance after the autosave was deleted, and shifts the list by
    // one.
    return myMode != RENAI_FILE_SAVE && IsAutoSavePresent();
}

void RenaiScreenFile::SetFileData(int index, int slot)
{
    CEGUI::Window* row = GetRow(index);
    CEGUI::Window* number = Child(row, "number");
    number->setVisible(slot != 0);
    if (slot != 0)
        number->setText(std::to_string(slot));
    // Stored before the record is read, so that an empty row also carries its slot and can be
    // chosen as the place for a new save.
    row->setID(static_cast<unsigned>(slot));
    CEGUI::Window* data = Child(row, "data");
    SfMetaData_t record;
    if (GetSlotData(slot, &record) != 0)
    {
        // Hidden data tells CheckFileSlot that there is no save here, and the row's own text takes
        // its place.
        data->setVisible(false);
        row->setText(theNoSaveData);
        return;
    }
    row->setText("");
    data->setVisible(true);
    textbox::setOneLineText(Child(data, "name"), FullName(record));
    textbox::setOneLineText(Child(data, "memo"), FromUtf8(record.memo));

    // The stored date is the last day played; play goes on with the next one.
    int32_t year = 0, month = 0, day = 0;
    // The largest value stays as it is, since adding a day would overflow.
    SerdesScalarToDate(record.date < INT32_MAX ? record.date + 1 : record.date, &year, &month,
                       &day);
    // The month is checked before it indexes the names; a date that gives none shows "?".
    const char* monthName =
        month >= 1 && month <= 12 ? EgDate::theMonthNamesAbbreviated[month] : "?";
    Child(data, "date")
        ->setText(std::string(monthName) + " " + RenaiOrdinal(day) + ", " + RenaiOrdinal(year) +
                  " year");
    Child(data, "cycle")->setText(RenaiOrdinal(record.cycle) + " cycle");

    CEGUI::Window* ending = Child(data, "ending");
    // Counts the icons used, so endings fill the strip from the left without gaps. With 0x004 in
    // the first mask and 0x005 in the second, Alice is in the second alone and gives "Alicea" at
    // icon 0, and Aya gives the plain "Aya" at icon 1. The strip has one icon per table entry, so
    // it cannot run out.
    size_t next = 0;
    for (const Ending& entry : theEndings)
    {
        std::string image;
        if ((record.endingBits1 & entry.bit) != 0)
            image = entry.image;
        else if ((record.endingBits2 & entry.bit) != 0)
            image = std::string(entry.image) + "a";
        if (!image.empty())
        {
            CEGUI::Window* icon = ending->getChildAtIdx(next++);
            icon->setProperty("Image", "calendarbg/" + image);
            icon->setVisible(true);
        }
    }
    // Rows are reused while scrolling, so icons left over from the slot shown before must be
    // hidden.
    for (; next < ending->getChildCount(); ++next)
        ending->getChildAtIdx(next)->setVisible(false);
}

void RenaiScreenFile::UpdateFileList()
{
    // The top row shows the listed slot at the whole part of the position. At 2.5 that is slot 3
    // without the autosave and slot 2 with it.
    const int first = static_cast<int>(std::floor(myScrollbar->getScrollPosition())) +
                      (ShouldShowSlot0() ? 0 : 1);
    for (int i = 0; i < NUM_ROWS; ++i)
        SetFileData(i, first + i);
}

int RenaiScreenFile::GetInitialScrollPosition(int* slot)
{
    RenaiEngine* engine = Engine();
    int found = -1;
    if (myMode != RENAI_FILE_SAVE)
    {
        found = RenaiLastModifiedSlot(*engine);
    }
    else
    {
        // Stands when every slot from 1 on has a file; saving there then asks before it
        // overwrites.
        found = LAST_SLOT;
        for (int i = 1; i <= LAST_SLOT; ++i)
        {
            if (!engine->DoesExistSaveFile(i))
            {
                found = i;
                break;
            }
        }
    }
    *slot = found;
    if (found < 0)
        return -1;
    // Puts the slot on the list's fourth line. Slot 10 gives position 6 without the autosave and 7
    // with it, and both make the rows start at slot 7. Slots near the top would give a negative
    // position and use 0.
    const int position = found - (ShouldShowSlot0() ? 3 : 4);
    return position < 0 ? 0 : position;
}

unsigned RenaiScreenFile::FirstListedSlot()
{
    return ShouldShowSlot0() ? 0u : 1u;
}

// The scroll position that brings a slot to the top: slot 5 gives 4 without the autosave and 5
// with it. A slot before the first listed one gives 0, where an unsigned subtraction would wrap
// around.
float RenaiScreenFile::ListIndex(unsigned slot)
{
    const unsigned first = FirstListedSlot();
    return static_cast<float>(slot > first ? slot - first : 0u);
}

// Makes sure that the rows are refilled. The scrollbar stays silent if the position is the same or
// was limited to the same value, and then a newly remembered slot would not become selected.
void RenaiScreenFile::ScrollTo(float position)
{
    const float before = myScrollbar->getScrollPosition();
    myScrollbar->setScrollPosition(position);
    if (myScrollbar->getScrollPosition() == before)
        HandleScroll(CEGUI::WindowEventArgs(myScrollbar));
}

bool RenaiScreenFile::HandleScroll(const CEGUI::EventArgs&)
{
    const float position = myScrollbar->getScrollPosition();
    // Shifts the rows up by the cut-off part of a slot: at position 2.5 the top row stands at
    // -0.125, half of its height above the list.
    const float fraction = position - std::floor(position);
    for (int i = 0; i < NUM_ROWS; ++i)
        setRelativeYPosition(GetRow(i), (static_cast<float>(i) - fraction) * theRowHeight);
    if (myFrame.GetKeyWindow() != nullptr)
    {
        for (CEGUI::Window* row : myRows)
            SetHovering(row, false);
    }
    // The selection belongs to a slot and not to a row, so it is lifted off before the refill
    // changes the IDs and set on the row that shows the slot afterwards. Without the autosave,
    // slot 3 is in row 2 at position 0 and in row 1 at position 1; at position 3 no row shows it,
    // and its number is kept until it comes back into view.
    unsigned remembered = myRememberedSlot;
    if (CEGUI::Window* selected = GetSelectedRow())
    {
        remembered = selected->getID();
        static_cast<CEGUI::RadioButton*>(selected)->setSelected(false);
    }
    UpdateFileList();
    if (CEGUI::Window* row = RowShowing(remembered))
        static_cast<CEGUI::RadioButton*>(row)->setSelected(true);
    else
        myRememberedSlot = remembered;
    return true;
}

bool RenaiScreenFile::HandleWheel(const CEGUI::EventArgs& args)
{
    const float change = static_cast<const CEGUI::MouseEventArgs&>(args).wheelChange;
    const float step = myScrollbar->getStepSize();
    // Turning the wheel up lowers the position by one step. The change of position brings
    // HandleScroll, which refills the rows.
    myScrollbar->setScrollPosition(myScrollbar->getScrollPosition() +
                                   (change <= 0.0f ? step : -step));
    return true;
}

void RenaiScreenFile::LoadOverview()
{
    const unsigned slot = GetSelectedSlot();
    SfMetaData_t record;
    if (slot == NO_SELECTION || GetSlotData(static_cast<int>(slot), &record) != 0)
        return;
    // The list's own number; the autosave has none.
    CEGUI::Window* number = Child(myOverview, "filenumber");
    number->setText(slot == 0 ? "" : std::to_string(slot));
    textbox::setOneLineText(Child(myOverview, "name"), FullName(record));
    int32_t month = 0, day = 0;
    SerdesScalarToDate(record.birthday, nullptr, &month, &day);
    const char* monthName = month >= 1 && month <= 12 ? EgDate::theMonthNames[month] : "?";
    Child(myOverview, "birthday")->setText(std::string(monthName) + " " + RenaiOrdinal(day));
    const char* const bloodTypes[] = {"A", "B", "AB", "O"};
    // Stored from 1 to 4, while the table counts from 0, so 3 shows "AB". The range is tested
    // first, as the value comes from a file.
    if (record.bloodType >= 1 && record.bloodType <= 4)
    {
        Child(myOverview, "bloodtype")->setText(bloodTypes[record.bloodType - 1]);
    }
    else
    {
        Log()->Write(RENAI_LOG_WARNING, "Invalid blood type %d in the save of slot %u.",
                     static_cast<int>(record.bloodType), slot);
        Child(myOverview, "bloodtype")->setText("?");
    }
    // The first eight values are shown in whole hundreds with the rest dropped, so 1250 shows 12,
    // or 12% for physical and mental. The last four are levels and shown as stored.
    const SerdesStats& stats = record.stats;
    const struct
    {
        const char* name;
        int value;
        const char* format;
    } fields[] = {
        {"literature", stats.literature / 100, "%d"},
        {"sciencemath", stats.sciencemath / 100, "%d"},
        {"artmusic", stats.artmusic / 100, "%d"},
        {"fashion", stats.fashion / 100, "%d"},
        {"sports", stats.sports / 100, "%d"},
        {"popularity", stats.popularity / 100, "%d"},
        {"physical", stats.physical / 100, "%d%%"},
        {"mental", stats.mental / 100, "%d%%"},
        {"intelligence", stats.intelligence.level, "%d"},
        {"fitness", stats.fitness.level, "%d"},
        {"creativity", stats.creativity.level, "%d"},
        {"charm", stats.charm.level, "%d"},
    };
    for (const auto& field : fields)
        SetText(Child(myOverview, field.name), field.format, field.value);
    for (int i = 0; i < 4; ++i)
    {
        const Quirk& quirk = theQuirks[i];
        const char* image = (record.quirks & quirk.firstBit) != 0    ? quirk.first
                            : (record.quirks & quirk.secondBit) != 0 ? quirk.second
                                                                     : quirk.otherwise;
        Child(myOverview, ("quirk" + std::to_string(i)).c_str())
            ->setProperty("Image", std::string("quirks/") + image);
    }
}

// ---------------------------------------------------------------------------------------------
// Keyboard and mouse

bool RenaiScreenFile::HandleKey(const CEGUI::EventArgs& args)
{
    // While the text box is up the keys do not reach the panels. Returning true reports the key as
    // handled.
    if (myTextBox.IsVisible())
        return true;
    // Decides where a key starts from: the active window or, with none active, the one under the
    // mouse. An active window that is hidden, the root or a part of the scrollbar is no useful
    // start, so the visible panel stands in for it.
    CEGUI::Window* focus = myWindow->getActiveChild();
    if (focus == nullptr)
        focus = Gui().getWindowContainingMouse();
    else if (!focus->isEffectiveVisible() || focus == myWindow || focus->getParent() == myScrollbar)
        focus = VisiblePanel();
    // The frame works out the key and comes back through the functions set in the constructor:
    // TakesKeys, MoveKeys and PressKey.
    myFrame.HandleKey(static_cast<const CEGUI::KeyEventArgs&>(args).scancode, focus);
    return true;
}

bool RenaiScreenFile::TakesKeys(const CEGUI::Window* window) const
{
    // Direct children count but nothing deeper, so a row takes part while the texts and icons
    // inside it do not.
    if (window == myFileWindow || window == myOverview)
        return true;
    const CEGUI::Window* parent = window->getParent();
    return parent == myFileWindow || parent == myOverview || parent == myFileList ||
           parent == myScrollbar;
}

// Returns the button that Left or Right leads to. Tab, Up and Down do their work right here and
// return null, as they do not lead to another button.
CEGUI::Window* RenaiScreenFile::MoveKeys(CEGUI::Window* from, unsigned key)
{
    switch (key)
    {
    case RENAI_KEY_TAB:
        // Tab takes the keys into the memo; the hover stays in keyboard mode.
        if (myMode == RENAI_FILE_SAVE)
        {
            myMemo->activate();
            if (IsPanelButton(from))
                fireMouseEvent(from, CEGUI::Window::EventMouseLeavesSurface);
        }
        return nullptr;
    case RENAI_KEY_UP:
    case RENAI_KEY_DOWN:
        // Up and Down move the list's selection, not the hover.
        if (myFileWindow->isVisible())
            MoveSelection(key == RENAI_KEY_UP);
        return nullptr;
    case RENAI_KEY_LEFT:
        return PreviousButton(from);
    case RENAI_KEY_RIGHT:
        return NextButton(from);
    default:
        return nullptr;
    }
}

void RenaiScreenFile::PressKey(CEGUI::Window* window)
{
    // On a panel or the list, Return takes the selected slot.
    if (window == myFileWindow || window == myOverview || window->getParent() == myFileList ||
        window->getParent() == myScrollbar)
    {
        // The event is fired straight at the button, so whether it is enabled has to be tested
        // here. Going through the button and not through HandleSaveLoad also plays its click
        // sound.
        if (!myListButtons[3]->isDisabled() || myMode == RENAI_FILE_SAVE)
            fireMouseEvent(myListButtons[3], CEGUI::Window::EventMouseButtonUp);
    }
    else
    {
        RenaiWidgetFrame::PressEnabled(window);
    }
}

// Moves the selection by one slot. With the selected row in sight, its neighbour is chosen and the
// list scrolls if needed; with the selection out of sight, the remembered slot moves and the list
// scrolls to it; with neither, nothing moves.
void RenaiScreenFile::MoveSelection(bool up)
{
    CEGUI::Window* selected = GetSelectedRow();
    if (selected != nullptr)
    {
        const unsigned slot = selected->getID();
        if (up && slot > 0)
        {
            // The top slot of the list stays (the autosave is not listed while saving).
            const unsigned target = slot > FirstListedSlot() ? slot - 1 : slot;
            if (CEGUI::Window* row = RowShowing(target))
                static_cast<CEGUI::RadioButton*>(row)->setSelected(true);
            // Set even if a row already shows the target, since the scroll below selects by this
            // number.
            myRememberedSlot = target;
            PressSilently(GetRow(0));
            const float position = myScrollbar->getScrollPosition();
            const bool fractional = position != std::floor(position);
            const int index = RowIndex(selected);
            // The list scrolls if the selection was in the top row, or in the second while the top
            // one is partly cut off. At position 0 there is nothing above to scroll to.
            if ((index == 0 || (index == 1 && fractional)) && position != 0.0f)
            {
                // HandleScroll prefers a selected row to the remembered slot, so the selection is
                // cleared to let the target win. Without the autosave, Up from slot 5 in the top
                // row at position 4 remembers 4 and scrolls to 3, and the top row then shows slot
                // 4 selected.
                if (CEGUI::Window* now = GetSelectedRow())
                    static_cast<CEGUI::RadioButton*>(now)->setSelected(false);
                ScrollTo(ListIndex(target));
            }
        }
        else if (!up)
        {
            if (slot + 1 <= LAST_SLOT)
            {
                if (CEGUI::Window* row = RowShowing(slot + 1))
                    static_cast<CEGUI::RadioButton*>(row)->setSelected(true);
                else
                    myRememberedSlot = slot + 1;
                PressSilently(GetRow(0));
            }
            if (RowIndex(selected) == NUM_ROWS - 1)
                ScrollTo(std::floor(myScrollbar->getScrollPosition() + myScrollbar->getStepSize()));
        }
    }
    else if (myRememberedSlot != NO_SELECTION)
    {
        // Only the slots the list shows: the autosave is no target while saving, nor
        // once it is gone.
        const unsigned first = FirstListedSlot();
        // The remembered slot is first brought into the listed range, then moved one on, stopping
        // at either end. A remembered autosave becomes slot 1 while saving, and Down then makes it
        // 2.
        unsigned target = std::clamp(myRememberedSlot, first, unsigned{LAST_SLOT});
        if (up && target > first)
            --target;
        else if (!up && target < LAST_SLOT)
            ++target;
        myRememberedSlot = target;
        ScrollTo(ListIndex(target));
        PressSilently(GetRow(0));
    }
    // The newly selected slot may be empty where the one before was not, so the buttons are set
    // again.
    if (CEGUI::Window* row = GetSelectedRow())
        CheckFileSlot(row);
}

// Right: the next enabled button, from the last the first; from outside the buttons the first.
CEGUI::Window* RenaiScreenFile::NextButton(CEGUI::Window* window) const
{
    const std::vector<CEGUI::Window*>* buttons = VisibleButtons();
    if (buttons == nullptr)
        return nullptr;
    const int count = static_cast<int>(buttons->size());
    const auto at = std::find(buttons->begin(), buttons->end(), window);
    const int index = at == buttons->end() ? -1 : static_cast<int>(at - buttons->begin());
    // The remainder wraps the last button round to index 0. The search from there runs to the end
    // without wrapping, so Right before a last button that is disabled finds nothing.
    const int start = index < 0 ? 0 : (index + 1) % count;
    for (int i = start; i < count; ++i)
    {
        if (!(*buttons)[static_cast<size_t>(i)]->isDisabled())
            return (*buttons)[static_cast<size_t>(i)];
    }
    return nullptr;
}

// Left: the button before when it is enabled, else the first enabled one after it; from the
// first or from outside the buttons the last. Saving, a Left that would stay goes to the first.
CEGUI::Window* RenaiScreenFile::PreviousButton(CEGUI::Window* window) const
{
    const std::vector<CEGUI::Window*>* buttons = VisibleButtons();
    if (buttons == nullptr)
        return nullptr;
    const int count = static_cast<int>(buttons->size());
    const auto at = std::find(buttons->begin(), buttons->end(), window);
    const int index = at == buttons->end() ? -1 : static_cast<int>(at - buttons->begin());
    // Index 0 and windows outside the buttons, which have -1, both start at the last button. From
    // index 3 the search starts at 2; if that one is disabled it goes forward and arrives at 3
    // again.
    const int start = index <= 0 ? count - 1 : index - 1;
    CEGUI::Window* result = nullptr;
    // With no buttons at all the start would be -1; raised to 0, the loop ends at once.
    for (int i = std::max(start, 0); i < count && result == nullptr; ++i)
    {
        if (!(*buttons)[static_cast<size_t>(i)]->isDisabled())
            result = (*buttons)[static_cast<size_t>(i)];
    }
    // On an empty slot while saving, details and delete are disabled, so Left from the select
    // button comes back to it. Going to the first button keeps the way back within reach.
    if (myMode == RENAI_FILE_SAVE && result != nullptr && result == window)
        result = buttons->front();
    return result;
}

bool RenaiScreenFile::HandleEnterKey(const CEGUI::EventArgs& args)
{
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    // The memo has the keys while it is edited, so keys meant for the screen are picked out here:
    // Return saves, Up and Down are passed to the root window, and Tab gives the keys back to the
    // panel.
    switch (static_cast<unsigned>(key.scancode))
    {
    case RENAI_KEY_RETURN:
    case RENAI_KEY_ENTER:
        fireMouseEvent(myListButtons[3], CEGUI::Window::EventMouseButtonUp);
        return true;
    case RENAI_KEY_UP:
    case RENAI_KEY_DOWN:
    {
        CEGUI::KeyEventArgs forwarded(myWindow);
        forwarded.scancode = key.scancode;
        myWindow->fireEvent(CEGUI::Window::EventKeyDown, forwarded, CEGUI::Window::EventNamespace);
        return true;
    }
    case RENAI_KEY_TAB:
        // Counterpart of Tab in MoveKeys. Losing the keys also runs HandleEditCaptureLost, which
        // turns the mute toggle on again.
        myMemo->deactivate();
        myFileWindow->activate();
        return true;
    default:
        // The memo edits its text with the other keys.
        return false;
    }
}

bool RenaiScreenFile::HandleEditCaptureGained(const CEGUI::EventArgs&)
{
    // The flag pairs one disable with one enable, even if the memo reports being activated more
    // than once.
    if (!myMuteBlocked)
    {
        RenaiAudioManager::GetSingleton()->DisableToggleMute();
        myMuteBlocked = true;
    }
    return true;
}

bool RenaiScreenFile::HandleEditCaptureLost(const CEGUI::EventArgs&)
{
    ReleaseMuteBlock();
    return true;
}

void RenaiScreenFile::ReleaseMuteBlock()
{
    // Called when the memo loses the keys, from Hide and from the destructor; the flag lets the
    // first call through and makes the others do nothing.
    if (!myMuteBlocked)
        return;
    myMuteBlocked = false;
    if (RenaiAudioManager* audio = RenaiAudioManager::GetSingleton())
        audio->EnableToggleMute();
}

bool RenaiScreenFile::HandleClick(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    // The silent presses of the arrow keys also end here, as they carry no button.
    if (mouse.button != CEGUI::LeftButton)
        return true;
    // One click sets the buttons to suit the row; a second starts the load or save, under the same
    // condition as Return in PressKey.
    if (mouse.clickCount == 1)
        CheckFileSlot(mouse.window);
    else if (mouse.clickCount == 2 &&
             (!myListButtons[3]->isDisabled() || myMode == RENAI_FILE_SAVE))
        HandleSaveLoad(args);
    return true;
}
