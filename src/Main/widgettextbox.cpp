/*
 * Types the story's lines into a console, offers the answers of a choice as options and waits for
 * the player's click on both. CmdSayText fits a line and starts it, Tick types it, and HandleClick
 * completes it or lets the script go on. HaveDialogue lifts the last said line into a chat bubble
 * and sets the options below it; a clicked option blinks first and is then committed by a second
 * click that the box sends itself. Fades, slides, the clock and the automatic click are movers,
 * found again by their tag, usually the window they move. Clear has to run before new options are
 * set, because the lines they take add up.
 */
#include "Main/widgettextbox.h"

#include "Datafile/stream.h"
#include "Main/audiomanager.h"
#include "Main/client.h"
#include "Main/clientrandom.h"
#include "Main/config.h"
#include "Main/engine.h"
#include "Main/keys.h"
#include "Main/logger.h"
#include "Main/paperdollmanager.h"
#include "Main/screen.h"
#include "Main/screenmanager.h"
#include "Main/skinmanager.h"
#include "Main/storyids.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetpartialdisk.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoveropengl.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/framechange.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/textparser.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace textbox;

namespace {
// The image of the main box's black-out overlay (coloured black).
const char* const theOverlayImage = "sunsigns/aquarius";
constexpr uint32_t thePlayerId = story::kPlayer;
constexpr uint32_t theAngelId = story::kAngel;
constexpr uint32_t theItalicSpeakerId = story::kItalicSpeaker;
constexpr uint32_t theItalicNamedSpeakerId = story::kItalicNamedSpeaker;
constexpr uint32_t theYuiId = story::kYui;
constexpr uint32_t theAliceId = story::kAlice;
constexpr uint32_t theAyaId = story::kAya;
constexpr uint32_t theSuzuId = story::kSuzu;
constexpr uint32_t theKasumiId = story::kKasumi;
constexpr uint32_t theKikuId = story::kKiku;
constexpr uint32_t theKazukiId = story::kKazuki;
constexpr uint32_t theNaokoId = story::kNaoko;
constexpr uint32_t theHiroshiId = story::kHiroshi;
constexpr uint32_t theRenaId = story::kRena;

// The first two are read when the root window is shown, the third at each choice.
constexpr uint32_t theAttentiveVariable = story::kQuirkAttentive;
constexpr uint32_t theFocusedVariable = story::kQuirkFocused;
constexpr uint32_t thePanicTimeVariable = story::kPanicTime;

constexpr int theLeftButton = CEGUI::LeftButton;
// A click with this button is one the box sends itself: HandleOptionClick takes it as the commit,
// while theLeftButton counts as the player's click.
constexpr int theNoButton = CEGUI::NoButton;
// At the 50 ticks a second that the voice rate below reckons with, this is 0.6 seconds.
constexpr int theAutoAdvanceTicks = 30;
constexpr int theLogFadeTicks = 6;
constexpr float theLogAlpha = 0.8f;

enum PrefixRule
{
    PREFIX_FALLBACK,  // the name passed with the line
    PREFIX_NONE,
    PREFIX_KNOWN,  // the record's first name once met, "?????" before, the fallback without one
};

// How one speaker's lines look. CmdSayText finds the row by id and falls back to
// theUnknownSpeaker.
struct Speaker
{
    uint32_t id;
    const char* avatar;  // null: the character's first name
    bool avatarShown;
    const char* font;
    // Alpha, red, green, blue from the top byte down: 0xFF550000 is an opaque dark red.
    uint32_t colour;
    PrefixRule prefix;
};

const char* const theRegular = "DejaVuSans-Regular-16";
const char* const theBold = "DejaVuSans-Bold-16";
const char* const theBoldItalic = "DejaVuSans-BoldItalic-16";

const Speaker theSpeakers[] = {
    {0, "default", false, theRegular, 0xFF000000, PREFIX_FALLBACK},
    {thePlayerId, "Player", true, theBold, 0xFF550000, PREFIX_NONE},
    {theItalicSpeakerId, "default", false, theBoldItalic, 0xFF000000, PREFIX_NONE},
    {theItalicNamedSpeakerId, "default", false, theBoldItalic, 0xFF000000, PREFIX_KNOWN},
    {theAngelId, "Angel", true, theRegular, 0xFF000000, PREFIX_KNOWN},
    {theYuiId, nullptr, true, theRegular, 0xFF000000, PREFIX_KNOWN},
    {theAliceId, nullptr, true, theRegular, 0xFF000000, PREFIX_KNOWN},
    {theAyaId, nullptr, true, theRegular, 0xFF000000, PREFIX_KNOWN},
    {theSuzuId, nullptr, true, theRegular, 0xFF000000, PREFIX_KNOWN},
    {theKasumiId, nullptr, true, theRegular, 0xFF000000, PREFIX_KNOWN},
    {theKikuId, nullptr, true, theRegular, 0xFF000000, PREFIX_KNOWN},
    {theKazukiId, nullptr, true, theRegular, 0xFF000000, PREFIX_KNOWN},
    {theNaokoId, nullptr, true, theRegular, 0xFF000000, PREFIX_KNOWN},
    {theHiroshiId, nullptr, true, theRegular, 0xFF000000, PREFIX_KNOWN},
    {theRenaId, nullptr, true, theRegular, 0xFF000000, PREFIX_KNOWN},
};
// Told apart by its address and not by its id, so its 0 does not clash with the first row of the
// table.
const Speaker theUnknownSpeaker = {0, "default", true, theRegular, 0xFF000000, PREFIX_KNOWN};

// The side strip: tooltip and the images per state.
struct StripButton
{
    const char* tooltip;
    // Rows with fewer than four states end in null pairs, which SetStripImage skips.
    const char* states[4][2];  // user-string key, image of the imageset "textbox"
};
// The order is that of the STRIP_ values and of the click handlers in CreateButtonStrip. The speed
// row's keys must match the names in kSpeeds, since SetScrollSpeed passes those on.
const StripButton theStripButtons[3] = {
    {"Log", {{"on", "logOn"}, {"off", "logOff"}, {nullptr, nullptr}, {nullptr, nullptr}}},
    {"Text Speed",
     {{"instant", "speedInstant"},
      {"slow", "speedSlow"},
      {"med", "speedMedium"},
      {"fast", "speedFast"}}},
    {"Auto Click", {{"on", "autoOn"}, {"off", "autoOff"}, {nullptr, nullptr}, {nullptr, nullptr}}},
};
enum
{
    STRIP_LOG,
    STRIP_SPEED,
    STRIP_AUTO
};

void StopMouths()
{
    RenaiPaperDollManager::GetSingleton()->StopMouth();
}
bool IsMouthMoving()
{
    return RenaiPaperDollManager::GetSingleton()->IsMouthMoving();
}

RenaiAudioManager* Audio()
{
    return RenaiAudioManager::GetSingleton();
}
void KillVoiceSample()
{
    Audio()->KillVoiceSample();
}
bool IsVoiceSamplePlaying()
{
    return Audio()->IsVoiceSamplePlaying();
}
// The same test as the dolls' voice: a voice is heard unless something mutes it.
bool IsVoiceAudible()
{
    RenaiAudioManager* audio = Audio();
    return !audio->IsMuted() && !audio->GetVolumeVoiceMute() && audio->GetVolumeVoice() != 0 &&
           audio->GetVolumeMaster() != 0;
}
void PlayTextChoiceSound()
{
    Audio()->HandleTextChoiceDown(CEGUI::EventArgs());
}

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}
CEGUI::GUIContext& Context()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}
RenaiWidgetMoverManager* Movers()
{
    return RenaiWidgetMoverManager::GetSingleton();
}

// Names come from saves: checked, never trusted.
CEGUI::String FromUtf8(const char* text)
{
    return stringFromUtf8(text);
}

// Reads 0 when there is no engine or no such variable, so a missing quirk counts as not had and a
// missing panic time as no clock.
int16_t ReadVariable(uint32_t id)
{
    SerdesVariable* variable = Engine() != nullptr ? Engine()->GetVariable(id) : nullptr;
    return variable != nullptr ? variable->value : 0;
}

// Does nothing when there is no engine or no such variable.
void WriteVariable(uint32_t id, int16_t value)
{
    if (SerdesVariable* variable = Engine() != nullptr ? Engine()->GetVariable(id) : nullptr)
        variable->value = value;
}

// Null without an engine or a record for the id, so callers have to test the result.
SerdesCharacter* Character(uint32_t id)
{
    return Engine() != nullptr ? Engine()->GetCharacter(id) : nullptr;
}

// The line with the player's names put in, the names cut as far as needed for the line to take
// at most maxLines after prefix in the window, so that the story's own words stay; those are
// cut only when they alone take more.
CEGUI::String FitNames(const CEGUI::Window* window, const CEGUI::String& prefix,
                       const CEGUI::String& text, uint32_t speakerId, int maxLines)
{
    const CEGUI::Font* font = window->getFont();
    const CEGUI::String whole = RenaiWidgetTextBox::ExpandPlayerName(text, speakerId);
    if (formattedLineCount(window, prefix + whole, font) <= maxLines)
        return whole;
    // Halves the range of name lengths. The length of the whole line cuts no name and is known to
    // be too long; 0 is taken as the lower end without a test. For a line of 40 characters the
    // first try is 20, then 10 or 30, until the two ends are neighbours.
    size_t fits = 0, tooLong = whole.length();
    while (tooLong - fits > 1)
    {
        const size_t middle = fits + (tooLong - fits) / 2;
        const CEGUI::String line = RenaiWidgetTextBox::ExpandPlayerName(text, speakerId, middle);
        if (formattedLineCount(window, prefix + line, font) <= maxLines)
            fits = middle;
        else
            tooLong = middle;
    }
    // With fits at 0 just the dots are left of each name; if even that is too long, fitLines
    // shortens the story's own words.
    return fitLines(window, prefix, RenaiWidgetTextBox::ExpandPlayerName(text, speakerId, fits),
                    maxLines);
}

// Makes the keys light a window through the same handlers as the pointer.
void SendEnters(CEGUI::Window* window)
{
    if (window != nullptr)
        fireMouse(window, CEGUI::Window::EventMouseEntersSurface, theNoButton);
}

int theTimerCount = 0;  // names the clock textures apart
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

RenaiWidgetTextBox::RenaiWidgetTextBox()
{
    myWindow = loadLayout();
    myFrame.SetWindow(myWindow);
    Subscribe(myWindow, CEGUI::Window::EventMouseButtonUp, &RenaiWidgetTextBox::HandleClick);

    myPanel = findWindow(myWindow, "textbox");
    RENAI_ASSERT(myPanel);
    myConsole = findWindow(myPanel, "console");
    myIdle = findWindow(myPanel, "idle");
    myChatBubble = findWindow(myPanel, "chatbubble");
    RENAI_ASSERT(myConsole && myIdle && myChatBubble);
    myOptions = findWindow(myConsole, "option");
    myAvatar = findWindow(myConsole, "avatar");
    RENAI_ASSERT(myOptions && myAvatar);

    // Needs myPanel, to which it adds the clock, and has to run before the clock's height is fixed
    // in pixels below.
    CreatePanicTimer();
    myOptionSpacing = 0.5f * lineSpacing(myOptions);
    for (int id = 0; id < TEXTBOX_MAX_LINE_COUNT; ++id)
        CreateOption(id);
    // Kept apart because OptionMode gives this icon a picture of its own, depending on how many
    // options there are.
    myFirstOptionIcon = myOptionWindows[0]->getChild("icon");
    // The options' icons hang outside them: their places are compared at each frame rather than
    // the whole window drawn whenever an option is placed.
    RenaiWatchWindowPlace(myOptions);

    // The measures at rest, taken before anything grows the panel: ResizeWindow and Reset return
    // to them.
    myConsoleHeight = myConsole->getPixelSize().d_height;
    myRestingY = getRelativeYPosition(myPanel);
    myPanelHeight = getRelativeHeight(myPanel);

    // The avatar is centred in the margin left of the console, about one and a half lines high.
    const float spacing = lineSpacing(myConsole);
    const float consoleWidth = myConsole->getPixelSize().d_width;
    myAvatar->setSize(CEGUI::USize(CEGUI::UDim(0, 1.4f * spacing), CEGUI::UDim(0, 1.4f * spacing)));
    const float consoleLeft = localPixelX(myConsole);
    // Puts the centre of the avatar in the middle of the margin. With a margin of 60 pixels and an
    // avatar of 28 the result is -44, so it covers -44 to -16 and its centre is at -30.
    const float avatarLeft =
        -0.5f * (consoleLeft / consoleWidth + getRelativeWidth(myAvatar)) * consoleWidth;
    myAvatar->setPosition(
        CEGUI::UVector2(CEGUI::UDim(0, avatarLeft), CEGUI::UDim(0, -0.2f * spacing)));
    // Turned from shares into pixels, so that these do not stretch when the panel grows for a long
    // line.
    myConsole->setYPosition(CEGUI::UDim(0, localPixelY(myConsole)));
    myIdle->setHeight(CEGUI::UDim(0, myIdle->getPixelSize().d_height));
    myPanicTimer->setHeight(CEGUI::UDim(0, myPanicTimer->getPixelSize().d_height));

    myBorder.Fix(myPanel);

    Subscribe(myPanel, CEGUI::Window::EventMouseButtonUp, &RenaiWidgetTextBox::HandleClick);
    Subscribe(myPanel, CEGUI::Element::EventSized, &RenaiWidgetTextBox::HandlePanelSized);
    Subscribe(myPanel, CEGUI::Element::EventMoved, &RenaiWidgetTextBox::HandlePanelMoved);
    Subscribe(myPanel, CEGUI::Window::EventAlphaChanged, &RenaiWidgetTextBox::HandlePanelAlpha);

    // The root window doubles as the black overlay: its alpha says how dark the screen is,
    // whatever the panel shows.
    myWindow->setProperty("ImageColours", colourText(0xFF000000));
    ShowOverlayImage();
    Subscribe(myWindow, CEGUI::Window::EventShown, &RenaiWidgetTextBox::HandleRootShown);
    Subscribe(myWindow, CEGUI::Window::EventAlphaChanged, &RenaiWidgetTextBox::HandleRootAlpha);
    // Registered once the windows exist, because the observer calls work on them.
    myEventObserver.Register(this);
    myExtrasObserver.Register(this);
    myTextObserver.Register(this);
    // Alpha 0 marks the panel as put away; CmdSayText tests for it and slides the box in.
    myPanel->setAlpha(0.0f);
    CreateButtonStrip();
    CreateLog();
    Subscribe(myWindow, CEGUI::Window::EventKeyDown, &RenaiWidgetTextBox::HandleKeyDown);
    Subscribe(myPanel, CEGUI::Window::EventKeyDown, &RenaiWidgetTextBox::HandleKeyDown);

    RenaiWidgetFrame::FocusOrder order;
    order.takesPart = [this](const CEGUI::Window* w) { return IsOption(w) || IsStripButton(w); };
    order.move = [this](CEGUI::Window* from, unsigned key) { return KeyMove(from, key); };
    order.press = [this](CEGUI::Window* w) { Press(w); };
    // An option's icon is a child of the option and stands for it; other windows stand for
    // themselves.
    order.partOf = [this](CEGUI::Window* w) {
        return w != nullptr && !IsOption(w) && IsOption(w->getParent()) ? w->getParent() : w;
    };
    myFrame.SetFocusOrder(std::move(order));

    RenaiConfig* config = RenaiConfig::GetSingleton();
    // Keys missing from the configuration start as level 0 and automatic click off. Both setters
    // write their value back, so ApplyStoredSettings can read the keys later without asking
    // whether they exist.
    SetScrollSpeed(config->DoesIntExist("TextBoxScrollSpeed") ? config->GetInt("TextBoxScrollSpeed")
                                                              : 0);
    SetAutoAdvanceMode(config->DoesBoolExist("TextBoxScrollAuto") &&
                       config->GetBool("TextBoxScrollAuto"));
    // The geometry that follows the panel's size, for the size it was loaded with.
    HandlePanelSized(CEGUI::WindowEventArgs(myPanel));
    myWindow->hide();
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiWidgetTextBox initialized.");
}

RenaiWidgetTextBox::~RenaiWidgetTextBox()
{
    // First of all, so that no engine event reaches a box that is half taken down.
    myEventObserver.Deregister();
    myExtrasObserver.Deregister();
    myTextObserver.Deregister();
    // The windows may outlive the box: nothing of theirs may call it any more.
    myFrame.DisconnectAll();
    if (myButtonStrip != nullptr)
        RenaiUnwatchWindowPlace(myButtonStrip);
    RenaiUnwatchWindowPlace(myOptions);
    if (RenaiWidgetMoverManager* movers = Movers())
    {
        // The movers' callbacks hold pointers to this box and its windows, so the tags used here
        // are cleared. The manager itself may already be gone.
        movers->RemoveByTag(&myAutoAdvanceMoverTrigger);
        for (CEGUI::Window* window :
             {myWindow, myPanel, myOptions, myChatBubble, myPanicTimer, myLogWindow, myButtonStrip})
            movers->RemoveByTag(window);
        for (CEGUI::Window* window : myOptionWindows)
            movers->RemoveByTag(window);
        for (CEGUI::Window* window : myStripButtons)
            movers->RemoveByTag(window);
    }
    if (myPanicTimer != nullptr)
    {
        // The disk was made with new and is not destroyed by its parent, so it is taken apart by
        // hand. Its children go back to the window manager, always from index 0 as the rest move
        // up, and the disk leaves the panel before it is deleted.
        while (myPanicTimer->getChildCount() > 0)
        {
            CEGUI::Window* child = myPanicTimer->getChildAtIdx(0);
            myPanicTimer->removeChild(child);
            CEGUI::WindowManager::getSingleton().destroyWindow(child);
        }
        if (CEGUI::Window* parent = myPanicTimer->getParent())
            parent->removeChild(myPanicTimer);
        delete myPanicTimer;
    }
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiWidgetTextBox deinitialized.");
}

void RenaiWidgetTextBox::Subscribe(CEGUI::Window* window, const CEGUI::String& event,
                                   Handler handler)
{
    // All of the box's subscriptions made through here belong to the frame, which lets the
    // destructor drop them in one call.
    myFrame.Connect(window, event, handler, this);
}

void RenaiWidgetTextBox::CreatePanicTimer()
{
    // The clock's texture becomes an image of its own for each box.
    const CEGUI::String imageName =
        "textbox" + CEGUI::PropertyHelper<int>::toString(theTimerCount++) + "panicTimer/texture";
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    if (!images.isDefined(imageName))
    {
        // A missing texture costs only the picture: the warning is logged and the disk is made
        // without an image.
        try
        {
            images.addFromImageFile(imageName, "./datafiles/tavoni/imagesets/panictimer.tga", "");
        }
        catch (const CEGUI::Exception& e)
        {
            RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING, "No clock texture: %s",
                                               e.getMessage().c_str());
        }
    }
    auto* disk = new RenaiWidgetPartialDisk(32, 1, "panicTimer");
    // Made with new and not by the window manager, so the panel must not destroy it; the
    // destructor does.
    disk->setDestroyedByParent(false);
    if (images.isDefined(imageName))
        disk->setImage(&images.get(imageName));
    myPanicTimer = disk;
    myPanicTimer->setClippedByParent(false);
    // Only a picture: being disabled, it takes no mouse input.
    myPanicTimer->setEnabled(false);
    setRelativeArea(myPanicTimer, 0.88f, 0.0329f, 0.0972f, 0.3445f);
    myPanicTimer->hide();
    myPanicTimer->setAlpha(0.0f);
    myPanel->addChild(myPanicTimer);
    {
        CEGUI::Window* icon = createSkinWindow("StaticImage");
        icon->setName("icon");
        icon->setClippedByParent(false);
        setRelativeArea(icon, 0.09f, -0.46f, 0.82f, 1.64f);
        setImage(icon, "phonebook/Player");
        // Tick relies on the icon being the clock's child at index 0.
        myPanicTimer->addChild(icon);
    }
}

void RenaiWidgetTextBox::CreateOption(int id)
{
    CEGUI::Window* option = createOption(myOptions);
    CEGUI::Window* icon = option->getChild("icon");
    // The icon hangs outside its option and gets mouse events of its own, so it has the same three
    // handlers; they climb from the icon to the option.
    for (CEGUI::Window* target : {option, icon})
    {
        Subscribe(target, CEGUI::Window::EventMouseButtonUp,
                  &RenaiWidgetTextBox::HandleOptionClick);
        Subscribe(target, CEGUI::Window::EventMouseEntersSurface,
                  &RenaiWidgetTextBox::HandleOptionEnters);
        Subscribe(target, CEGUI::Window::EventMouseLeavesSurface,
                  &RenaiWidgetTextBox::HandleOptionLeaves);
    }
    Subscribe(option, CEGUI::Window::EventTextChanged,
              &RenaiWidgetTextBox::HandleOptionTextChanged);
    Subscribe(option, CEGUI::Window::EventAlphaChanged, &RenaiWidgetTextBox::HandleOptionAlpha);
    myOptionWindows[id] = option;
}

void RenaiWidgetTextBox::CreateButtonStrip()
{
    myButtonStrip = createSkinWindow("StaticImage");
    // Its parent is the root window, whose alpha is the darkness of the overlay and mostly 0. The
    // strip therefore keeps its own alpha, which HandlePanelAlpha copies from the panel.
    myButtonStrip->setInheritsAlpha(false);
    myButtonStrip->setAlwaysOnTop(true);
    myButtonStrip->setSize(CEGUI::USize(CEGUI::UDim(0.03f, 0), CEGUI::UDim(0.14f, 0)));
    // The strip's left edge is the panel's right edge. Only Y is followed later, in
    // HandlePanelMoved.
    const CEGUI::UDim left = myPanel->getXPosition() + myPanel->getWidth();
    myButtonStrip->setPosition(CEGUI::UVector2(left, myPanel->getYPosition()));
    Subscribe(myButtonStrip, CEGUI::Window::EventMouseButtonUp, &RenaiWidgetTextBox::HandleClick);
    myButtonStrip->setMouseInputPropagationEnabled(true);
    myWindow->addChild(myButtonStrip);
    // It follows the panel, and its buttons reach outside the box: its places are compared at
    // each frame rather than the whole window drawn at each of its moves.
    RenaiWatchWindowPlace(myButtonStrip);

    const bool kiosk = RenaiConfig::GetSingleton()->DoesBoolExist("KioskMode") &&
                       RenaiConfig::GetSingleton()->GetBool("KioskMode");
    // Makes the buttons square on a 4:3 screen: h is 0.285 of the strip's height. The remaining
    // 0.145 is split into four gaps of about 0.036, above, between and below the three buttons.
    const float h = (0.03f / 0.14f) * 1.33f;
    const float g = (1.0f - 3.0f * h) * 0.25f;
    const Handler clicks[3] = {&RenaiWidgetTextBox::HandleLogClick,
                               &RenaiWidgetTextBox::HandleSpeedClick,
                               &RenaiWidgetTextBox::HandleAutoClick};
    for (int i = 0; i < 3; ++i)
    {
        CEGUI::Window* button = createSkinWindow("StaticImage");
        button->setClippedByParent(false);
        setRelativeArea(button, 0.0f, i * (h + g) + g, 1.0f, h);
        Subscribe(button, CEGUI::Window::EventMouseEntersSurface,
                  &RenaiWidgetTextBox::HandleButtonEnters);
        Subscribe(button, CEGUI::Window::EventMouseLeavesSurface,
                  &RenaiWidgetTextBox::HandleButtonLeaves);
        Subscribe(button, CEGUI::Window::EventMouseButtonUp, clicks[i]);
        button->setTooltipText(theStripButtons[i].tooltip);
        // Hidden as well as disabled, so that the arrow keys pass over them: NextSibling looks for
        // visible windows.
        if (kiosk)
        {
            button->setEnabled(false);
            button->hide();
        }
        myButtonStrip->addChild(button);
        myStripButtons[i] = button;
    }
    // The pictures of the other two buttons are set at the end of the constructor, by
    // SetScrollSpeed and SetAutoAdvanceMode.
    SetStripImage(STRIP_LOG, "off");
    myButtonStrip->setAlpha(0.0f);
    rememberArea(myButtonStrip);
}

void RenaiWidgetTextBox::CreateLog()
{
    myLogWindow = createSkinWindow("FrameWindow");
    auto* frame = static_cast<CEGUI::FrameWindow*>(myLogWindow);
    // A click on the log must not lift it over its neighbours; ShowLog decides on its depth.
    frame->setRiseOnClickEnabled(false);
    frame->setInheritsAlpha(false);
    frame->setSizingEnabled(false);
    frame->setFrameEnabled(true);
    frame->setTitleBarEnabled(true);
    frame->setCloseButtonEnabled(true);
    frame->setRollupEnabled(false);
    frame->setText("Conversation Log");
    const float panelHeight = getRelativeHeight(myPanel);
    // Half of the height left over by the panel, the log and a margin of 0.058 goes above the log.
    // For a panel of 0.2 that is 0.071, so the log ends at 0.671.
    setRelativeArea(frame, getRelativeXPosition(myPanel),
                    (1.0f - (panelHeight + 0.6f + 0.058f)) * 0.5f, getRelativeWidth(myPanel), 0.6f);
    // Shares the toggle of the strip's Log button; the close button can be clicked only while the
    // log is open, so here it closes it.
    Subscribe(frame->getCloseButton(), CEGUI::Window::EventMouseButtonUp,
              &RenaiWidgetTextBox::HandleLogClick);

    // A scrolling text window rather than an edit box, so the entries show their colours.
    myLogTextArea = createSkinWindow("ScrolledStaticText");
    myLogTextArea->setName("text");
    myLogTextArea->setFont("DejaVuSans-Regular-12");
    myLogTextArea->setProperty("VertFormatting", "TopAligned");
    myLogTextArea->setProperty("HorzFormatting", "WordWrapLeftAligned");
    myLogTextArea->setProperty("VertScrollbar", "true");
    myLogTextArea->setProperty("BackgroundEnabled", "true");
    const float title = getRelativeHeight(frame->getTitlebar());
    setRelativeArea(myLogTextArea, 0.0f, title, 1.0f, 1.0f - title);
    frame->addChild(myLogTextArea);
    myWindow->addChild(frame);
    // SlideOut sends the log above the screen, and SlideIn finds its way back by this place.
    rememberArea(frame);
    frame->setAlpha(0.0f);
    frame->hide();
}

// ---------------------------------------------------------------------------------------------
// Showing, hiding, sliding, fading

void RenaiWidgetTextBox::ApplyStoredSettings()
{
    // Safe to read without asking for the keys, as the constructor has written both. It goes
    // through the setters, so the strip's pictures and a waiting automatic click follow a change
    // made elsewhere.
    RenaiConfig* config = RenaiConfig::GetSingleton();
    SetScrollSpeed(config->GetInt("TextBoxScrollSpeed"));
    SetAutoAdvanceMode(config->GetBool("TextBoxScrollAuto"));
}

void RenaiWidgetTextBox::Show()
{
    ApplyStoredSettings();
    if (myPanel->isEffectiveVisible())
        return;
    setRelativeHeight(myPanel, myPanelHeight);
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    composite->AddMover(new RenaiWidgetMoverFader(myPanel, 1.0f, kFadeTicks, 0, false));
    composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myWindow, nullptr);
    composite->RegisterEndCallback(&RenaiWidgetMover::ActivateWindow, myPanel, nullptr);
    Movers()->Add(composite, myPanel, true);
    myLastStripButton = myStripButtons[0];
    // SlideOut disables the window, so showing the box has to enable it again.
    myWindow->setEnabled(true);
}

void RenaiWidgetTextBox::Hide()
{
    // Already out of sight, so no fade is started and MoverDone does not run.
    if (!myPanel->isEffectiveVisible())
        return;
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    composite->AddMover(new RenaiWidgetMoverFader(myPanel, 0.0f, kFadeTicks, 0, false));
    composite->RegisterEndCallback(&RenaiWidgetTextBox::MoverDone, this, nullptr);
    Movers()->Add(composite, myPanel, true);
}

// End of Hide's fade and of the panel's slides. The root window is hidden only when both the panel
// and the overlay are at alpha 0: while the screen is blacked out the root has to stay, because it
// is the blackness. In the other cases the keys return to the option used last, or to the panel.
void RenaiWidgetTextBox::MoverDone(void* textBox, void*)
{
    auto* box = static_cast<RenaiWidgetTextBox*>(textBox);
    if (box->myPanel->getAlpha() == 0.0f && box->myWindow->getAlpha() == 0.0f)
    {
        box->myWindow->hide();
        box->myLogWindow->hide();
        box->myLogWindow->setAlpha(theLogAlpha);
        box->SetStripImage(STRIP_LOG, "off");
        return;
    }
    (box->myLastInPanel != nullptr ? box->myLastInPanel : box->myPanel)->activate();
}

// Takes the black overlay away: the picture fades in as the root's alpha goes to 0. With 0 ticks
// it happens at once, without callbacks.
void RenaiWidgetTextBox::FadeIn(int ticks)
{
    if (ticks == 0)
    {
        myWindow->setAlpha(0.0f);
    }
    else
    {
        auto* fader = new RenaiWidgetMoverFader(myWindow, 0.0f, ticks, 0, true);
        fader->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myWindow, nullptr);
        fader->RegisterEndCallback(&RenaiWidgetMover::ActivateWindow, myPanel, nullptr);
        Movers()->Add(fader, myWindow, true);
    }
    // Set when the fade starts, not when it is done.
    myFaded = false;
    RenaiClient::GetSingleton()->ResetTicks();
}

void RenaiWidgetTextBox::FadeOut(int ticks)
{
    if (ticks == 0)
    {
        // The overlay has to be seen even when the box itself was hidden.
        myWindow->show();
        myWindow->setAlpha(1.0f);
    }
    else
    {
        auto* fader = new RenaiWidgetMoverFader(myWindow, 1.0f, ticks, 0, true);
        fader->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myWindow, nullptr);
        fader->RegisterEndCallback(&RenaiWidgetMover::ActivateWindow, myPanel, nullptr);
        Movers()->Add(fader, myWindow, true);
    }
    myFaded = true;
    RenaiClient::GetSingleton()->ResetTicks();
}

void RenaiWidgetTextBox::SlideWindow(float x, float y, float speed)
{
    // With the root hidden nothing moves, and MoverDone is not called either.
    if (!myWindow->isVisible())
        return;
    // The speed divides a length of 45 ticks: speed 2 gives 22, the fraction being dropped. It
    // must not be 0.
    auto* mover = new RenaiWidgetMoverLinearCorner(myPanel, x, y, static_cast<int>(45 / speed), 0,
                                                   true, true, nullptr, false);
    mover->SetEasingFunction(&RenaiWidgetMover::EasingFunctionInOutQuinticStartEndBounceGentle);
    mover->RegisterEndCallback(&RenaiWidgetTextBox::MoverDone, this, nullptr);
    Movers()->Add(mover, myPanel, true);
}

void RenaiWidgetTextBox::SlideOut(float speed)
{
    // The place to come back to. In the middle of a move the present Y would be a place on the
    // way, so the resting place is worked out from the height.
    myRestingY = Movers()->IsMoving(myPanel) ? 1.0f - (getRelativeHeight(myPanel) + kBottomGap)
                                             : getRelativeYPosition(myPanel);
    myWindow->setEnabled(false);
    // How far below the screen's edge the panel goes. In a choice the chat bubble stands above the
    // panel, so its height is added to take it out of sight too.
    const float h = VisibleOptionCount() < 2 ? myHiddenMargin : getRelativeHeight(myChatBubble);
    SlideWindow(getRelativeXPosition(myPanel), 1.0f + h, speed);
    if (myLogWindow->isVisible() && myWindow->isVisible())
    {
        // The log leaves by the top edge, by its whole height.
        auto* mover = new RenaiWidgetMoverLinearCorner(
            myLogWindow, getRelativeXPosition(myLogWindow), -getRelativeHeight(myLogWindow),
            static_cast<int>(45 / speed), 0, true, true, nullptr, false);
        mover->SetEasingFunction(&RenaiWidgetMover::EasingFunctionInOutQuinticStartEndBounceGentle);
        Movers()->Add(mover, myLogWindow, true);
    }
}

void RenaiWidgetTextBox::SlideIn(float speed)
{
    ApplyStoredSettings();
    moveToBackKeepingKeys(myPanel);
    myWindow->setEnabled(true);
    // A slide out that began with the panel already below the edge has stored that place; sliding
    // back there would leave the box unseen.
    if (myRestingY > 1.0f)
        myRestingY = 1.0f - (getRelativeHeight(myPanel) + kBottomGap);
    SlideWindow(getRelativeXPosition(myPanel), myRestingY, speed);
    if (myLogWindow->isVisible() && myWindow->isVisible())
    {
        auto* mover = new RenaiWidgetMoverLinearCorner(
            myLogWindow, getRelativeXPosition(myLogWindow),
            getRememberedRelativeYPosition(myLogWindow), static_cast<int>(45 / speed), 0, true,
            true, nullptr, false);
        mover->SetEasingFunction(&RenaiWidgetMover::EasingFunctionInOutQuinticStartEndBounceGentle);
        mover->RegisterEndCallback(&RenaiWidgetMover::ActivateWindow, myPanel, nullptr);
        Movers()->Add(mover, myLogWindow, true);
    }
}

bool RenaiWidgetTextBox::IsVisible() const
{
    // A panel slid below the edge is still a visible window, so its Y is tested too. Tick types
    // nothing until this holds.
    return myPanel->isEffectiveVisible() && getRelativeYPosition(myPanel) < 1.0f;
}

bool RenaiWidgetTextBox::IsBusy() const
{
    return Movers()->IsMoving(myPanel);
}

// Brings the options back to a neutral state: a timed choice has faded some of them, and a lone
// option was disabled. The counts of options and lines start again from 0, so the next choice has
// the whole room.
void RenaiWidgetTextBox::Clear()
{
    for (CEGUI::Window* option : myOptionWindows)
    {
        option->hide();
        option->setAlpha(1.0f);
        option->setEnabled(true);
    }
    myOptionCount = 0;
    myChoiceOpen = false;
    // Only forgets the pointer; the mover itself is removed elsewhere, in Reset before this call.
    myTimedChoice = nullptr;
    myOptionLines = 0;
    myConsole->setText("");
    myOverflow = nullptr;
    myAvatar->hide();
    if (myChatBubble->isVisible())
        HideChatBubble();
    if (myPanicTimer->isVisible())
        FadeOutClock();
}

void RenaiWidgetTextBox::Reset()
{
    StopVoice();
    // Lets go of all held lines, so that the script is not left waiting for a click on a box that
    // is gone.
    ReleaseLines(true);
    CancelAutoAdvance();
    Hide();
    // The console's share of a panel at its resting height; the panel gets that height on the next
    // line.
    myConsole->setHeight(
        CEGUI::UDim(myConsoleHeight / (myPanelHeight * myWindow->getPixelSize().d_height), 0));
    setRelativeHeight(myPanel, myPanelHeight);
    myIdle->hide();
    // Has to come before Clear, which sets myTimedChoice to null. Otherwise the clock would run
    // out later and commit an answer.
    if (myTimedChoice != nullptr)
        Movers()->RemoveByTag(myOptions);
    // A line still typing would otherwise come back on the next tick.
    myTyped.charsLeft = 0.0f;
    myTimerTicksLeft = 0;
    Clear();
    myWindow->setAlpha(0.0f);
}

void RenaiWidgetTextBox::Notify(const CEGUI::EventArgs& args)
{
    // Lands in HandleKeyDown, which is connected to the panel. The caller's own event is passed
    // on, so its handled count changes.
    myPanel->fireEvent(CEGUI::Window::EventKeyDown, const_cast<CEGUI::EventArgs&>(args),
                       CEGUI::Window::EventNamespace);
}

bool RenaiWidgetTextBox::IsMultipleChoice() const
{
    return myOptionCount > 1;
}

// The number of answers offered, not of those still seen: it stays the same while a timed choice
// fades them one by one.
int RenaiWidgetTextBox::VisibleOptionCount() const
{
    return myOptionCount;
}

CEGUI::Window* RenaiWidgetTextBox::GetOption(int option) const
{
    return option >= 0 && option < TEXTBOX_MAX_LINE_COUNT ? myOptionWindows[option] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Said lines

void RenaiWidgetTextBox::StopVoice()
{
    StopMouths();
    KillVoiceSample();
}

void RenaiWidgetTextBox::HoldLine()
{
    // One entry for each said line; the script goes on once ReleaseLines has dropped them.
    myPendingLines.emplace_back(true);
}

void RenaiWidgetTextBox::ReleaseLines(bool all)
{
    // With nothing held the voice is left alone as well.
    if (myPendingLines.empty())
        return;
    StopVoice();
    if (all)
        myPendingLines.clear();
    else
        myPendingLines.pop_back();
}

void RenaiWidgetTextBox::CmdSayText(uint32_t speakerId, const char* fallbackName, const char* text,
                                    const char* voice)
{
    // The old line's voice ends before the new line is held.
    StopVoice();
    HoldLine();
    CEGUI::String raw = FromUtf8(text);
    // Measures the story's line with its name markers still in. The names are put in, and cut if
    // need be, further down.
    const int line = formattedLineCount(myConsole, raw, myConsole->getFont());
    RENAI_ASSERT(line <= TEXTBOX_MAX_LINE_COUNT);

    Clear();
    if (myAvatar->getParent() != myConsole)
    {
        // Clear() hid it: a hidden window's removal marks nothing.
        myAvatar->getParent()->removeChild(myAvatar);
        myConsole->addChild(myAvatar);
    }
    myAvatar->setAlpha(1.0f);
    myAvatar->show();

    const Speaker* speaker = &theUnknownSpeaker;
    for (const Speaker& candidate : theSpeakers)
        if (candidate.id == speakerId)
            speaker = &candidate;
    if (speaker == &theUnknownSpeaker)
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "Character doesn't exist.");
    SerdesCharacter* character = Character(speakerId);
    // The row's own picture name, else the character's first name, else "default" for a character
    // without a record or name.
    CEGUI::String avatar = speaker->avatar != nullptr ? speaker->avatar : "default";
    if (speaker->avatar == nullptr && character != nullptr && character->firstName != nullptr)
        avatar = FromUtf8(character->firstName);
    setImage(myAvatar, "textbox/" + avatar);
    myAvatar->setVisible(speaker->avatarShown);
    // Font before measuring: bold letters are wider and may wrap into more lines.
    myConsole->setFont(speaker->font);
    setTextColour(myConsole, speaker->colour);
    const CEGUI::String fallback = FromUtf8(fallbackName) + ": ";
    switch (speaker->prefix)
    {
    case PREFIX_FALLBACK:
        myTyped.prefix = fallback;
        break;
    case PREFIX_NONE:
        myTyped.prefix.clear();
        break;
    case PREFIX_KNOWN:
        if (character == nullptr)
            myTyped.prefix = fallback;
        else if (character->stats.hasMet != 0)
            myTyped.prefix = FromUtf8(character->firstName) + ": ";
        else
            myTyped.prefix = "?????: ";
        break;
    }
    // The player's lines stand in brackets. They are added before fitting, so they count towards
    // the width and go into the chat bubble too.
    if (speakerId == thePlayerId)
        raw = "(" + raw + ")";
    // Kept with the name markers unexpanded, so that HaveDialogue can fit the same line again to
    // the room it has.
    mySaidText = raw;
    mySaidSpeaker = speakerId;
    // Counted with the names in: in the narrower bubble a choice shows it in, and in the box.
    myTyped.line = FitNames(findWindow(myChatBubble, "chattext"), myTyped.prefix, raw, speakerId,
                            TEXTBOX_MAX_LINE_COUNT);
    myTyped.line = fitLines(myConsole, myTyped.prefix, myTyped.line, TEXTBOX_MAX_LINE_COUNT);

    // The whole line is in the console while ResizeWindow measures it, so the panel gets its final
    // size before typing starts. After that the console goes back to the first character.
    myConsole->setText(myTyped.prefix + myTyped.line);
    ResizeWindow();
    myConsole->setText(coloured(myTyped.prefix, myTyped.line.substr(0, 1)));
    AppendStringToLog(coloured(myTyped.prefix, myTyped.line));

    if (!myPanel->isEffectiveVisible() || myPanel->getAlpha() == 0.0f)
    {
        // Places a panel that is put away just below the edge before it turns opaque, so that it
        // slides in and does not pop up.
        if (getRelativeYPosition(myPanel) < 1.0f)
            setRelativeYPosition(myPanel, 1.0f + myHiddenMargin);
        myPanel->setAlpha(1.0f);
        myLastStripButton = myStripButtons[0];
        myLastInPanel = myPanel;
        myWindow->show();
        SlideIn(2.0f);
    }

    myTyped.Start();
    // A voice that cannot be heard does not set the pace; the line is then typed at the reader's
    // own speed.
    myVoiceSync = voice != nullptr && voice[0] != '\0' && IsVoiceAudible();
    if (myVoiceSync)
    {
        const double seconds = DfAudioGetLength(voice);
        // A voice without length shows the whole line on the next tick.
        myVoiceRate = seconds > 0.0
                          ? static_cast<float>(myTyped.charsLeft / (seconds * 50.0) * 1.75)
                          : 10000.0f;
    }
    // An empty line has nothing to type: it waits for its click at once.
    if (myTyped.charsLeft == 0.0f)
        CompleteText(true);
}

CEGUI::String RenaiWidgetTextBox::ExpandPlayerName(const CEGUI::String& text, uint32_t speakerId,
                                                   size_t nameLength)
{
    SerdesCharacter* player = Character(thePlayerId);
    // Without a player the text comes back with its markers still in it.
    if (player == nullptr)
        return text;
    // Names are text as typed: their backslashes start no escape (LiteralText).
    const auto cut = [nameLength](const CEGUI::String& name) {
        // At length 3 a name of nine letters becomes its first three and three dots; at length 0
        // only the dots are left. A name that is short enough gets no dots.
        return LiteralText(name.length() > nameLength ? name.substr(0, nameLength) + "..." : name);
    };
    const CEGUI::String first = cut(FromUtf8(player->firstName));
    const CEGUI::String last = cut(FromUtf8(player->lastName));
    // Used for \p when the speaker has no row in kNameLevels.
    CEGUI::String form = first;
    for (const story::NameLevel& entry : story::kNameLevels)
    {
        if (entry.character != speakerId)
            continue;
        double value = 0.0;
        // DoFunction returns 0 when it succeeds. Its result is rounded to the nearest level, so
        // 1.6 counts as 2.
        if (Engine()->DoFunction(thePlayerId, Engine()->GetCurrentDate(), entry.function, &value) !=
            0)
        {
            RenaiLogger::GetSingleton()->Fatal("Name level function failed.");
        }
        // The level changes \p alone: from the last name with an ending at 0, through the bare
        // last name at 3, to the first name at 5. \f and \l give the plain names at each level.
        switch (static_cast<int>(std::lround(value)))
        {
        case 0:
        case 1:
            form = last + "-san";
            break;
        case 2:
            form = last + (speakerId == theKazukiId || speakerId == theSuzuId ? "-senpai" : "-san");
            break;
        case 3:
            form = last;
            break;
        case 4:
            form = last + "-kun";
            break;
        case 5:
            form = first;
            break;
        default:
            form = first;
            RenaiLogger::GetSingleton()->Fatal("Invalid name level.");
            break;
        }
    }
    // One pass over the story's text: a name put in is never searched for escapes again.
    CEGUI::String result;
    for (size_t i = 0; i < text.length(); ++i)
    {
        // 0 after the last character, so a backslash at the very end is copied like any other
        // letter. A backslash before a letter other than p, f or l stays in the text too.
        const CEGUI::utf32 next = i + 1 < text.length() ? text[i + 1] : 0;
        const CEGUI::String* name = text[i] != '\\' ? nullptr
                                    : next == 'p'   ? &form
                                    : next == 'f'   ? &first
                                    : next == 'l'   ? &last
                                                    : nullptr;
        if (name != nullptr)
        {
            result += *name;
            // Skips the marker's letter; the loop's own step skips the backslash.
            ++i;
        }
        else
        {
            result += text[i];
        }
    }
    return result;
}

void RenaiWidgetTextBox::UpdateText()
{
    // Advance reports false when the line is finished. With a voice the pace is the voice's rate,
    // else the speed chosen on the strip.
    if (!myTyped.Advance(myConsole, myVoiceSync ? myVoiceRate : myScrollSpeed))
        CompleteText(true);
}

// Ends the typing and shows the idle mark, which HandleClick needs to let the script go on. arm is
// true when the line finished by itself; a click or the opened log passes false, and no automatic
// click is set up.
void RenaiWidgetTextBox::CompleteText(bool arm)
{
    myTyped.charsLeft = 0.0f;
    myIdle->show();
    myConsole->setText(coloured(myTyped.prefix, myTyped.line));
    if (arm)
    {
        myAutoAdvanceButton = theLeftButton;
        ScheduleAutoAdvance(myPanel, theAutoAdvanceTicks);
    }
}

// Does one thing per tick, in this order: type, animate the idle mark, run the clock's face. The
// clock therefore counts only while no line is typed, and on ticks when the idle mark is not being
// animated.
void RenaiWidgetTextBox::Tick()
{
    if (IsVisible() && myTyped.charsLeft > 0.0f)
    {
        UpdateText();
    }
    else if (myIdle->isVisible() && myTickCount % 5 == 0)
    {
        animateIdle(myIdle, myAnimationFrame);
    }
    else if (myTimerTicksLeft != 0)
    {
        CEGUI::Window* icon = myPanicTimer->getChildAtIdx(0);
        if (myTickCount % 32 == 0)
        {
            myAnimationFrame = (myAnimationFrame + 1) % 2;
            // The share of time left picks a pair of faces: with 800 of 1000 ticks left 0 and 1
            // alternate, with 500 left 2 and 3, with 200 left 4 and 5. The lower limit of 1 guards
            // the division.
            const float ratio = static_cast<float>(myTimerTicksLeft) /
                                static_cast<float>(std::max(1u, myTimerTicksTotal));
            const unsigned face = ratio > 0.7f   ? myAnimationFrame
                                  : ratio > 0.3f ? myAnimationFrame + 2
                                                 : myAnimationFrame + 4;
            if (icon != nullptr)
                setImage(icon, "statbox/Player" + CEGUI::PropertyHelper<unsigned>::toString(face));
        }
        // This count drives only the face. The choice itself ends with the composite mover, in
        // ExpireChoice.
        if (--myTimerTicksLeft == 0 && icon != nullptr)
            setImage(icon, "statbox/TimeUp");
    }
    ++myTickCount;
}

// A left click on the box. The first one completes a line still being typed, the next one
// dismisses it or commits a lone answer. Other buttons do nothing.
bool RenaiWidgetTextBox::HandleClick(const CEGUI::EventArgs& args)
{
    if (static_cast<const CEGUI::MouseEventArgs&>(args).button != CEGUI::LeftButton)
        return true;
    if (myTyped.charsLeft > 0.0f)
    {
        CompleteText(false);
    }
    else if (!myPanel->isEffectiveDisabled() && myIdle->isEffectiveVisible())
    {
        // Hidden before anything else: without the idle mark a further click finds nothing to
        // advance.
        myIdle->hide();
        if (VisibleOptionCount() == 1 && myChoiceOpen)
        {
            // OptionMode disabled the lone option so that the whole box takes the click in its
            // place; here the box passes it on as a commit.
            myOptionWindows[0]->setEnabled(true);
            SendClick(myOptionWindows[0], theNoButton);
        }
        else
        {
            // Dismissing the visible line releases every line the box still holds, so lines
            // said in one step cannot leave the script held with nothing left to click.
            ReleaseLines(true);
            CancelAutoAdvance();
        }
    }
    // Keeps the keys on the Auto button when it has them; the automatic click comes through here
    // as well and would take them away.
    if (DeepestActive() != myStripButtons[STRIP_AUTO])
        myPanel->activate();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Automatic click

void RenaiWidgetTextBox::ScheduleAutoAdvance(CEGUI::Window* window, int ticks)
{
    if (!myAutoAdvance)
        return;
    // One trigger at a time: a waiting one keeps its target and its time.
    if (myAutoAdvanceMoverTrigger != nullptr && Movers()->IsMoving(&myAutoAdvanceMoverTrigger))
        return;
    myAutoAdvanceMoverTrigger =
        new RenaiWidgetMoverTrigger(window, &RenaiWidgetTextBox::AutoAdvanceCallback, this, ticks);
    RENAI_ASSERT(myAutoAdvanceMoverTrigger);
    // The tag is the address of the member, not the mover it points to, so the trigger can be
    // found after the pointer has been cleared.
    Movers()->Add(myAutoAdvanceMoverTrigger, &myAutoAdvanceMoverTrigger, false);
}

void RenaiWidgetTextBox::CancelAutoAdvance()
{
    if (myAutoAdvanceMoverTrigger == nullptr)
        return;
    myAutoAdvanceMoverTrigger = nullptr;
    Movers()->RemoveByTag(&myAutoAdvanceMoverTrigger);
}

void RenaiWidgetTextBox::AutoAdvanceCallback(CEGUI::Window* window, void* textBox)
{
    auto* box = static_cast<RenaiWidgetTextBox*>(textBox);
    RENAI_ASSERT(box->myAutoAdvanceMoverTrigger);
    // The trigger has done its work. Cleared at once, so that the click sent below can arm the
    // next one.
    box->myAutoAdvanceMoverTrigger = nullptr;
    bool quitBoxShows = false;
    if (RenaiScreenManager* screens = RenaiScreenManager::GetSingleton())
        if (RenaiScreen* screen = screens->Get("MainWindow"))
            quitBoxShows = screen->GetQuitBox() != nullptr && screen->GetQuitBox()->isVisible();
    // Holds the click back while a voice or mouth is still going or the quit box is open, and
    // tries again after theAutoAdvanceTicks.
    if (!IsVoiceSamplePlaying() && !IsMouthMoving() && !quitBoxShows)
    {
        box->SendClick(window, box->myAutoAdvanceButton);
        return;
    }
    // Auto mode may have been switched off meanwhile; then nothing is armed again.
    box->myAutoAdvanceMoverTrigger = nullptr;
    box->ScheduleAutoAdvance(window, theAutoAdvanceTicks);
}

void RenaiWidgetTextBox::SendClick(CEGUI::Window* target, int button)
{
    fireMouse(target, CEGUI::Window::EventMouseButtonUp, button);
}

// ---------------------------------------------------------------------------------------------
// Panel geometry

void RenaiWidgetTextBox::ResizeWindow()
{
    const float rootHeight = myWindow->getPixelSize().d_height;
    // Options from the first that did not fit onwards are left out and hidden.
    const int visible = myOverflow != nullptr ? OptionIndex(myOverflow) : VisibleOptionCount();
    for (int id = visible; id < TEXTBOX_MAX_LINE_COUNT; ++id)
        myOptionWindows[id]->hide();
    const float optionSpacing = lineSpacing(myOptions);
    // A line's height for each line of the options and half a line for each option. With a spacing
    // of 20, two options of three lines in all need 60 + 20 = 80 pixels.
    const float optionsHeight = static_cast<float>(myOptionLines) * optionSpacing +
                                static_cast<float>(visible) * myOptionSpacing;
    const CEGUI::String& text = myConsole->getText();
    const float textHeight =
        text.empty()
            ? 0.0f
            : static_cast<float>(formattedLineCount(myConsole, text, myConsole->getFont())) *
                      lineSpacing(myConsole) +
                  myOptionSpacing;
    const float need = textHeight + optionsHeight;
    if (need > myConsoleHeight)
    {
        const float panelPixels = myPanel->getPixelSize().d_height;
        const float consolePixels = myConsole->getPixelSize().d_height;
        // Only the console grows; what the panel has around it stays. A panel of 150 with a
        // console of 100 and a need of 130 becomes 180, of which the console takes 130 / 180.
        const float newPanel = need + panelPixels - consolePixels;
        myConsole->setHeight(CEGUI::UDim(need / newPanel, 0));
        setRelativeHeight(myPanel, newPanel / rootHeight);
        // The height the panel will have when it is done, here and in the other branch.
        // HaveDialogue and RiseChatBubble reckon with it while the grower may still be running.
        myPanelPixels = newPanel;
    }
    else
    {
        myConsole->setHeight(CEGUI::UDim(myConsoleHeight / (myPanelHeight * rootHeight), 0));
        // Growing is done at once so that no text is cut off; going back to rest may take its ten
        // ticks.
        auto* grower = new RenaiWidgetMoverGrower(myPanel, getRelativeWidth(myPanel), myPanelHeight,
                                                  10, 0, true);
        Movers()->Add(grower, nullptr, false);
        myPanelPixels = myPanelHeight * rootHeight;
    }

    // The options are shares of the console's height once the panel has its size: after a long
    // line the grower is still shrinking the panel, and shares of today's console would shrink
    // with it.
    const float consolePixels = std::max(need, myConsoleHeight);
    CEGUI::UDim top(textHeight > 0.0f ? textHeight / consolePixels : 0.0f,
                    textHeight > 0.0f ? myOptionSpacing : 0.0f);
    for (int id = 0; id < visible; ++id)
    {
        CEGUI::Window* option = myOptionWindows[id];
        const int lines = formattedLineCount(option, option->getText(), option->getFont());
        // Two lines at a spacing of 20 in a console of 100 pixels give a share of 0.4, plus the
        // gap in pixels.
        const CEGUI::UDim height(static_cast<float>(lines) * optionSpacing / consolePixels,
                                 myOptionSpacing);
        option->setHeight(height);
        option->setYPosition(top);
        top += height;
    }
}

bool RenaiWidgetTextBox::HandlePanelSized(const CEGUI::EventArgs&)
{
    if (myConsole == nullptr || myOptions == nullptr || myIdle == nullptr)
        return true;
    const float consolePixels = myConsole->getPixelSize().d_height;
    // One option line as a share of the console, which placeOption uses; it changes whenever the
    // console does.
    if (consolePixels > 0.0f)
        myLineHeight = lineSpacing(myOptions) / consolePixels;
    // Keeps the bottom edge in place, so the panel grows upwards. A panel below the screen gets
    // the new resting place but is not pulled into view.
    myRestingY = 1.0f - (getRelativeHeight(myPanel) + kBottomGap);
    if (getRelativeYPosition(myPanel) < 1.0f)
        setRelativeYPosition(myPanel, myRestingY);
    myBorder.Follow(myPanel, myConsole, myIdle);
    return true;
}

bool RenaiWidgetTextBox::HandlePanelMoved(const CEGUI::EventArgs&)
{
    if (myButtonStrip != nullptr)
        myButtonStrip->setYPosition(myPanel->getYPosition());
    return true;
}

bool RenaiWidgetTextBox::HandlePanelAlpha(const CEGUI::EventArgs&)
{
    if (myButtonStrip != nullptr && myButtonStrip->getParent() == myWindow)
    {
        // Neither the strip nor the log inherits alpha, so both are given the panel's here.
        myButtonStrip->setAlpha(myPanel->getAlpha());
        if (myLogWindow != nullptr)
            myLogWindow->setAlpha(myPanel->getAlpha());
    }
    return true;
}

// The overlay spans the whole screen and is transparent most of the time: drawn at alpha 0 it
// would still cost a full-screen pass every frame, so its image is there only while it shows.
void RenaiWidgetTextBox::ShowOverlayImage()
{
    const bool shown = myWindow->getAlpha() > 0.0f;
    const CEGUI::String image = shown ? theOverlayImage : "";
    // The alpha changes again and again during a fade; the image is set only when it has to come
    // or go.
    if (myWindow->getProperty("Image") != image)
        setImage(myWindow, image);
}

bool RenaiWidgetTextBox::HandleRootAlpha(const CEGUI::EventArgs&)
{
    ShowOverlayImage();
    return true;
}

bool RenaiWidgetTextBox::HandleRootShown(const CEGUI::EventArgs&)
{
    // Read when the root is shown, so a quirk gained while the box is up counts from the next time
    // on. OptionMode uses both for the clock.
    myAttentive = ReadVariable(theAttentiveVariable);
    myFocused = ReadVariable(theFocusedVariable);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Choices

void RenaiWidgetTextBox::HaveDialogue()
{
    StopVoice();
    Clear();
    RenaiEngine* engine = Engine();
    std::vector<SerdesListNodeDialogueEntry_t*> entries = engine->GetCurrentDialogueEntryList();
    SerdesListNodeDialogue_t* dialogue = engine->GetCurrentDialogue();
    // Shuffles from the end: of three entries the last changes places with one of the three, then
    // the second with one of the first two. Entries and options stay paired, since text and data
    // are set from the shuffled list.
    if (dialogue != nullptr && dialogue->noShuffle == 0)
        for (size_t i = entries.size(); i > 1; --i)
            std::swap(entries[i - 1], entries[static_cast<size_t>(RenaiRandom()) % i]);
    int option = 0;
    for (SerdesListNodeDialogueEntry_t* entry : entries)
    {
        RENAI_ASSERT(option < TEXTBOX_MAX_LINE_COUNT);
        // The last argument is the number of answers still to come, each of which needs at least a
        // line: with four entries the first passes 3.
        SetOptionText(option, entry->text != nullptr ? entry->text : "",
                      static_cast<int>(entries.size()) - option - 1);
        SetOptionData(option, entry);
        ++option;
    }
    RENAI_ASSERT(option);
    myOptions->setEnabled(true);
    myOptionCount = option;
    myChoiceOpen = true;
    if (option == 1)
    {
        myAutoAdvanceButton = theNoButton;
        const size_t bytes = entries[0]->text != nullptr ? std::strlen(entries[0]->text) : 0;
        // Reading time of 0.03 seconds per byte at 50 ticks a second, but at least
        // theAutoAdvanceTicks: 100 bytes wait about 150 ticks, 10 bytes wait 30.
        ScheduleAutoAdvance(myOptionWindows[0],
                            std::max(theAutoAdvanceTicks, static_cast<int>(bytes * 0.03 * 50)));
    }
    // Before the chat bubble is placed, because ResizeWindow in there sets myPanelPixels.
    OptionMode();
    if (option > 1)
    {
        // The question takes the room above its answers, once the panel has its size.
        CEGUI::Window* chatText = findWindow(myChatBubble, "chattext");
        const float rootPixels = myWindow->getPixelSize().d_height;
        // The console's top once the panel is at rest: a bottom edge at 700, a panel of 200 and a
        // console 10 below the panel's top give 510. At a spacing of 20 and a gap of 10 there is
        // room for (510 - 20) / 20 = 24 lines before the limit.
        const float consoleTop =
            (1.0f - kBottomGap) * rootPixels - myPanelPixels + localPixelY(myConsole);
        const float spacing = lineSpacing(chatText);
        const int room = spacing > 0.0f
                             ? static_cast<int>((consoleTop - 2.0f * myOptionSpacing) / spacing)
                             : TEXTBOX_MAX_LINE_COUNT;
        // At least one line is allowed, so the question does not vanish when the room is small.
        const CEGUI::String line = FitNames(chatText, myTyped.prefix, mySaidText, mySaidSpeaker,
                                            std::max(1, std::min(room, TEXTBOX_MAX_LINE_COUNT)));
        const float height = static_cast<float>(formattedLineCount(chatText, myTyped.prefix + line,
                                                                   chatText->getFont())) *
                                 spacing +
                             myOptionSpacing;
        myChatBubble->setHeight(CEGUI::UDim(0, height));
        myChatBubble->setYPosition(CEGUI::UDim(0, 0));
        // Moved while Clear() has it hidden: a shown window's removal draws the frame whole.
        myAvatar->getParent()->removeChild(myAvatar);
        chatText->addChild(myAvatar);
        myAvatar->show();
        chatText->setText(coloured(myTyped.prefix, line));
        RiseChatBubble();
    }
}

void RenaiWidgetTextBox::RiseChatBubble()
{
    // Just above the console once the panel has its size: it may still be shrinking back from a
    // long line. The mover keeps the bubble's centre in units of the panel's height as it is now.
    const float height = myChatBubble->getPixelSize().d_height;
    const float now = myPanel->getPixelSize().d_height;
    // Corrects the target for a panel still changing size. With the console at 10, a bubble of 50,
    // a gap of 10 and a panel going from 250 to 200, the target is -0.25 + 0.125 - 0.1 = -0.225.
    // The centre is then at -0.125 of the panel, which at 200 pixels puts the top at -50, as
    // wanted.
    const float target = (localPixelY(myConsole) - height - myOptionSpacing) / myPanelPixels +
                         0.5f * height / myPanelPixels - 0.5f * height / now;
    CEGUI::Window* border = findWindow(myChatBubble, "chatborder");
    border->setAlpha(0.1f);
    myChatBubble->setAlpha(1.0f);
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    composite->AddMover(
        new RenaiWidgetMoverLinearCorner(myChatBubble, getRelativeXPosition(myChatBubble), target,
                                         kFadeTicks, 0, true, true, nullptr, false));
    composite->AddMover(new RenaiWidgetMoverFader(border, 0.9f, kFadeTicks, 0, true));
    composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myChatBubble, nullptr);
    composite->RegisterEndCallback(&RenaiWidgetTextBox::ChatBubbleRisen, this, nullptr);
    Movers()->Add(composite, myChatBubble, true);
}

void RenaiWidgetTextBox::ChatBubbleRisen(void* textBox, void*)
{
    auto* box = static_cast<RenaiWidgetTextBox*>(textBox);
    // The options appeared under a resting pointer, so the one beneath it is told here that the
    // pointer is on it, unless the keys lead.
    CEGUI::Window* under = Context().getWindowContainingMouse();
    if (under != nullptr && box->IsOption(under) && box->myFrame.GetKeyWindow() == nullptr)
        SendEnters(under);
}

void RenaiWidgetTextBox::HideChatBubble()
{
    // Hidden only at the end of the fade; until then the bubble still counts as visible.
    auto* fader = new RenaiWidgetMoverFader(myChatBubble, 0.0f, kFadeTicks, 0, false);
    fader->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myChatBubble, nullptr);
    Movers()->Add(fader, myChatBubble, true);
}

void RenaiWidgetTextBox::FadeOutClock()
{
    auto* fader = new RenaiWidgetMoverFader(myPanicTimer, 0.0f, kFadeTicks, 0, false);
    fader->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myPanicTimer, nullptr);
    Movers()->Add(fader, myPanicTimer, true);
}

// Shows the options set by HaveDialogue, with a clock when the choice is timed. Needs at least one
// option, since the panic time is divided by their number.
void RenaiWidgetTextBox::OptionMode()
{
    const int n = VisibleOptionCount();
    ResizeWindow();
    myOptions->setAlpha(0.1f);
    auto* composite = new RenaiWidgetMoverComposite(0, false);
    composite->AddMover(new RenaiWidgetMoverFader(myOptions, 1.0f, kFadeTicks, 0, true));

    // The panic time shared out among the options: 600 ticks for three give slices of 200, or 300
    // for an attentive player. A focused player gets no clock.
    float slice = static_cast<float>(ReadVariable(thePanicTimeVariable)) / static_cast<float>(n);
    if (myAttentive != 0)
        slice *= 1.5f;
    if (n > 1 && slice > 0.0f && myFocused == 0)
    {
        // Each option draws a place 1..n; the one in place n survives, the others leave one
        // slice apart from 2 slices on.
        std::vector<int> places(static_cast<size_t>(n), 0);
        std::vector<bool> drawn(static_cast<size_t>(n) + 1, false);
        for (int i = 0; i < n; ++i)
        {
            int r;
            // Draws again until a place comes up that is still free, so the places are a random
            // order without repeats.
            do
                r = 1 + RenaiRandom() % n;
            while (drawn[static_cast<size_t>(r)]);
            drawn[static_cast<size_t>(r)] = true;
            places[static_cast<size_t>(i)] = r;
        }
        // The survivor's wait: a step that does nothing after its delay. (A childless composite
        // would count as done at once, and the choice would end before its clock.)
        composite->AddMover(new RenaiWidgetMoverTrigger(myOptions, nullptr, nullptr,
                                                        static_cast<int>((n + 0.75f) * slice)));
        for (int i = 0; i < n; ++i)
        {
            const int r = places[static_cast<size_t>(i)];
            if (r == n)
                mySurvivor = i;
            else
                composite->AddMover(new RenaiWidgetMoverFader(myOptionWindows[i], 0.0f, kFadeTicks,
                                                              static_cast<int>((r + 1) * slice),
                                                              false));
        }
        composite->RegisterEndCallback(&RenaiWidgetTextBox::ExpireChoice, this, nullptr);

        setRelativeYPosition(myPanicTimer, (1.0f - getRelativeHeight(myPanicTimer)) * 0.5f);
        Movers()->Add(new RenaiWidgetMoverFader(myPanicTimer, 1.0f, kFadeTicks, 0, false),
                      myPanicTimer, true);
        composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myPanicTimer, nullptr);
        myAnimationFrame = 0;
        // Taken before the disk's movers are added: they get this length and so do not make the
        // choice longer.
        myTimerTicksTotal = static_cast<uint32_t>(composite->NumTicksUntilDone());
        myTimerTicksLeft = myTimerTicksTotal;
        // A full green disk that empties and turns red over the whole time.
        auto* disk = static_cast<RenaiWidgetPartialDisk*>(myPanicTimer);
        disk->SetStart(360.0f);
        disk->SetSweep(360.0f);
        disk->SetRotationAngle(180.0f);
        disk->SetRotationAxisVector(0.0f, 0.0f, 1.0f);
        disk->SetColor(0.059f, 0.835f, 0.059f, 1.0f);
        disk->setAlpha(0.8f);
        const int total = static_cast<int>(myTimerTicksTotal);
        composite->AddMover(new RenaiWidgetMoverOpenGLPartialDisk(disk, 0.0f, total, 0, false));
        composite->AddMover(
            new RenaiWidgetMoverOpenGLColor(disk, 0.835f, 0.059f, 0.059f, total, 0, false));
        // Serves as a mark that a clock is running; the mover is removed through its tag,
        // myOptions.
        myTimedChoice = composite;
    }
    Movers()->Add(composite, myOptions, false);

    if (n >= 2)
    {
        setImage(myFirstOptionIcon, "chargen/InfoNormal");
        const float size = lineSpacing(myOptions);
        myFirstOptionIcon->setSize(CEGUI::USize(CEGUI::UDim(0, size), CEGUI::UDim(0, size)));
        // One line's height to the left of the option, beside its first line.
        myFirstOptionIcon->setPosition(CEGUI::UVector2(CEGUI::UDim(0, -size), CEGUI::UDim(0, 0)));
        // The keys lead: the first option takes their hover, which the pointer takes back.
        if (myFrame.GetKeyWindow() != nullptr)
        {
            SendEnters(myFirstOptionIcon);
            myFrame.SetKeyWindow(myOptionWindows[0]);
        }
    }
    else
    {
        // A lone answer is not chosen but dismissed like a line: HandleClick enables it again and
        // commits it.
        myOptionWindows[0]->setEnabled(false);
        setImage(myFirstOptionIcon, "textbox/Player");
        // The icon takes over the avatar's place and size, so the picture does not jump when the
        // avatar is hidden.
        const CEGUI::Vector2f at(localPixelX(myAvatar), localPixelY(myAvatar));
        const CEGUI::Sizef size = myAvatar->getPixelSize();
        myFirstOptionIcon->setPosition(
            CEGUI::UVector2(CEGUI::UDim(0, at.d_x), CEGUI::UDim(0, at.d_y)));
        myFirstOptionIcon->setSize(
            CEGUI::USize(CEGUI::UDim(0, size.d_width), CEGUI::UDim(0, size.d_height)));
        // HandleClick lets the lone answer go only while the idle mark is visible.
        myIdle->show();
    }
}

void RenaiWidgetTextBox::ExpireChoice(void* textBox, void*)
{
    auto* box = static_cast<RenaiWidgetTextBox*>(textBox);
    // The composite has ended by itself, so a later click must not try to remove it.
    box->myTimedChoice = nullptr;
    CEGUI::Window* survivor = box->myOptionWindows[box->mySurvivor];
    auto* blinker = new RenaiWidgetMoverBlinker(survivor, 3, 60, 0, true);
    // The survivor is committed after its blink, in the same way as a clicked option.
    blinker->RegisterEndCallback(&RenaiWidgetTextBox::BlinkDone, survivor, box);
    Movers()->Add(blinker, survivor, true);
    // Used up, so the next choice is timed only if the story sets a new time.
    WriteVariable(thePanicTimeVariable, 0);
}

// Sends the commit with theNoButton, which tells HandleOptionClick that the blink is over.
void RenaiWidgetTextBox::BlinkDone(void* option, void* textBox)
{
    static_cast<RenaiWidgetTextBox*>(textBox)->SendClick(static_cast<CEGUI::Window*>(option),
                                                         theNoButton);
}

bool RenaiWidgetTextBox::IsOption(const CEGUI::Window* window) const
{
    return window != nullptr && window->getParent() == myOptions;
}

int RenaiWidgetTextBox::OptionIndex(const CEGUI::Window* window) const
{
    // The icon of an option counts as the option. The result is -1 for a window that is neither.
    if (window != nullptr && !IsOption(window))
        window = window->getParent();
    const auto at = std::find(std::begin(myOptionWindows), std::end(myOptionWindows), window);
    return at != std::end(myOptionWindows) ? static_cast<int>(at - std::begin(myOptionWindows))
                                           : -1;
}

int RenaiWidgetTextBox::StripIndex(const CEGUI::Window* window) const
{
    const auto at = std::find(std::begin(myStripButtons), std::end(myStripButtons), window);
    return at != std::end(myStripButtons) ? static_cast<int>(at - std::begin(myStripButtons)) : -1;
}

bool RenaiWidgetTextBox::IsStripButton(const CEGUI::Window* window) const
{
    return window != nullptr && window->getParent() == myButtonStrip;
}

void RenaiWidgetTextBox::SetOptionText(int option, const std::string& text, int later)
{
    CEGUI::Window* window = GetOption(option);
    if (window == nullptr)
    {
        RenaiLogger::GetSingleton()->Fatal("Invalid option to set text of.");
    }
    // Each answer is cut like a said line, so that every one offered shows.
    const int lines = std::max(1, TEXTBOX_MAX_LINE_COUNT - myOptionLines - later);
    // Setting the text fires HandleOptionTextChanged, which places the option and counts its
    // lines, so the options have to be set in order.
    window->setText(FitNames(window, "", FromUtf8(text.c_str()), thePlayerId, lines));
    // Shows even an option that the handler has just hidden for lack of room; ResizeWindow hides
    // it again.
    window->show();
    // With the pointer hidden the keys lead, so the first option is activated as if entered.
    // HaveDialogue has not set the count yet, so it does not get the highlighted look here.
    if (option == 0 && !Context().getMouseCursor().isVisible())
        SendEnters(window);
}

void RenaiWidgetTextBox::SetOptionData(int option, SerdesListNodeDialogueEntry_t* data)
{
    CEGUI::Window* window = GetOption(option);
    if (window == nullptr)
    {
        RenaiLogger::GetSingleton()->Fatal("Invalid option to set data of.");
    }
    // Only the pointer is kept; the entry has to live until the choice is committed.
    myOptionEntries[option] = data;
}

bool RenaiWidgetTextBox::HandleOptionTextChanged(const CEGUI::EventArgs& args)
{
    CEGUI::Window* option = eventWindow(args);
    // Once an option has not fitted, the later ones are hidden too, even short ones, so that the
    // shown ones are an unbroken run from the start.
    if (myOverflow != nullptr)
    {
        option->hide();
        return true;
    }
    if (!placeOption(myOptionWindows, OptionIndex(option), myConsole, myOptionLines,
                     TEXTBOX_MAX_LINE_COUNT, myLineHeight, myOptionSpacing))
    {
        option->hide();
        myOverflow = option;
    }
    return true;
}

bool RenaiWidgetTextBox::HandleOptionAlpha(const CEGUI::EventArgs& args)
{
    CEGUI::Window* option = eventWindow(args);
    // A timed option that has faded away is hidden, so neither the arrows nor the pointer can land
    // on it, and it loses its highlight.
    if (option->getAlpha() == 0.0f)
    {
        option->hide();
        setOptionLook(option, false);
    }
    return true;
}

bool RenaiWidgetTextBox::HandleOptionEnters(const CEGUI::EventArgs& args)
{
    CEGUI::Window* option = eventWindow(args);
    if (!IsOption(option))
        option = option->getParent();
    option->activate();
    // A lone answer gets no highlight, as there is nothing to choose between.
    if (VisibleOptionCount() >= 2)
    {
        setOptionLook(option, true);
    }
    // Stays set after the pointer leaves: the arrows return here from the strip, and MoverDone
    // gives it the keys.
    myLastInPanel = option;
    return true;
}

bool RenaiWidgetTextBox::HandleOptionLeaves(const CEGUI::EventArgs& args)
{
    CEGUI::Window* option = eventWindow(args);
    if (!IsOption(option))
        option = option->getParent();
    option->deactivate();
    if (VisibleOptionCount() >= 2)
    {
        setOptionLook(option, false);
    }
    return true;
}

// Runs twice for a choice. The player's left click stops the clock, fades the rest and lets the
// option blink; the end of the blink sends the click without a button that commits the answer.
bool RenaiWidgetTextBox::HandleOptionClick(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    CEGUI::Window* option = mouse.window;
    if (!IsOption(option))
        option = option->getParent();
    if (mouse.button == CEGUI::LeftButton)
    {
        // Nothing is accepted after the commit or while the engine is at work.
        if (!myChoiceOpen || Engine()->IsBusy())
            return true;
        myTimerTicksLeft = 0;
        WriteVariable(thePanicTimeVariable, 0);
        // Keeps further clicks off the options during the blink.
        myOptions->setEnabled(false);
        // The running clock has to go before the new mover takes the same tag, or its end would
        // commit a second answer.
        if (myTimedChoice != nullptr)
        {
            Movers()->RemoveByTag(myOptions);
            myTimedChoice = nullptr;
        }
        // The chosen option keeps its full brightness while its parent fades to almost nothing.
        // The commit turns inheritance on again.
        option->setInheritsAlpha(false);
        auto* composite = new RenaiWidgetMoverComposite(0, true);
        composite->AddMover(new RenaiWidgetMoverFader(myOptions, 0.01f, kFadeTicks, 0, true));
        auto* blinker = new RenaiWidgetMoverBlinker(option, 2, 30, 0, true);
        blinker->RegisterEndCallback(&RenaiWidgetTextBox::BlinkDone, option, this);
        composite->AddMover(blinker);
        Movers()->Add(composite, myOptions, false);
        HideChatBubble();
        myOptionLines = 0;
        myOverflow = nullptr;
        if (myPanicTimer->isVisible())
            FadeOutClock();
        return true;
    }
    if (mouse.button != CEGUI::NoButton || !myChoiceOpen)
        return true;

    // The commit, sent by the box itself; it is the choice's only one. Return (and its repeats)
    // and clicks after it reach nothing until the next choice is shown.
    myChoiceOpen = false;
    myIdle->hide();
    // In automatic mode answers are committed without the sound.
    if (!myAutoAdvance)
        PlayTextChoiceSound();
    SerdesListNodeDialogueEntry_t* entry = myOptionEntries[OptionIndex(option)];
    Engine()->ChooseDialogueEntry(thePlayerId, entry);
    if (VisibleOptionCount() >= 2)
    {
        setOptionLook(option, false);
    }
    option->setInheritsAlpha(true);
    SerdesCharacter* player = Character(thePlayerId);
    RENAI_ASSERT(player);
    // Taken from the option and not from the entry, so the log shows the names as the player read
    // them.
    AppendStringToLog(coloured(LiteralText(FromUtf8(player->firstName)) + ": ", option->getText()));
    // A click still waiting for this answer would otherwise land on whatever the box shows next.
    CancelAutoAdvance();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Keyboard and mouse

CEGUI::Window* RenaiWidgetTextBox::DeepestActive() const
{
    // The root itself being active means that nothing inside it is, so that counts as none.
    CEGUI::Window* active = myWindow->getActiveChild();
    return active == myWindow ? nullptr : active;
}

CEGUI::Window* RenaiWidgetTextBox::NextSibling(CEGUI::Window* window, bool forward) const
{
    const bool options = IsOption(window);
    const int count = options ? TEXTBOX_MAX_LINE_COUNT : 3;
    const auto sibling = [&](int id) { return options ? myOptionWindows[id] : myStripButtons[id]; };
    const auto visible = [&](int id) { return sibling(id)->isVisible(); };
    const int id = options ? OptionIndex(window) : StripIndex(window);
    // Walks down from the next place and wraps round. The window itself comes last, so it is
    // returned when no other is visible: with 0, 1 and 3 visible, going down from 3 gives 0.
    if (forward)
    {
        const int start = (id + 1) % count;
        for (int i = start; i < count; ++i)
            if (visible(i))
                return sibling(i);
        for (int i = 0; i < start; ++i)
            if (visible(i))
                return sibling(i);
        return nullptr;
    }
    // Going up from the first place starts at the end: with three options 0 leads to 2, then 1.
    const int bound = id != 0 ? id : (options ? VisibleOptionCount() : 3);
    for (int i = std::min(bound, count) - 1; i >= 0; --i)
        if (visible(i))
            return sibling(i);
    CEGUI::Window* first = nullptr;
    for (int i = bound; i < count && first == nullptr; ++i)
        if (visible(i))
            first = sibling(i);
    // Nothing was visible above the window, so the search goes round from the end. With only 2 and
    // 3 left of a timed choice, going up from 2 gives 3.
    if (first == window)
        for (int i = count - 1; i >= bound; --i)
            if (visible(i))
                return sibling(i);
    return first;
}

// With first false it searches from the end and gives the last visible option.
CEGUI::Window* RenaiWidgetTextBox::FirstVisibleOption(bool first) const
{
    for (int i = 0; i < TEXTBOX_MAX_LINE_COUNT; ++i)
    {
        CEGUI::Window* option = myOptionWindows[first ? i : TEXTBOX_MAX_LINE_COUNT - 1 - i];
        if (option->isVisible())
            return option;
    }
    return nullptr;
}

// Up and Down stay within the options or within the strip, Left and Right cross between the two.
// Null means that the keys stay where they are.
CEGUI::Window* RenaiWidgetTextBox::KeyMove(CEGUI::Window* from, unsigned key) const
{
    CEGUI::Window* target = nullptr;
    if (key == RENAI_KEY_UP || key == RENAI_KEY_DOWN)
    {
        if (from != nullptr)
            target = NextSibling(from, key == RENAI_KEY_DOWN);
        else if (myChoiceOpen && VisibleOptionCount() >= 2)
            // The pointer led until now (the automatic click took the lines, or the mouse did):
            // the keys start on the first option, or on the last one going up.
            target = FirstVisibleOption(key == RENAI_KEY_DOWN);
    }
    else if (IsStripButton(from))
    {
        // Left or Right back from the strip: to the option the keys left, or the panel.
        target = myLastInPanel;
        // The remembered option may have faded out of a timed choice meanwhile; the first one
        // still visible takes its place.
        if (myChatBubble->isVisible() && target != nullptr && IsOption(target) &&
            !target->isVisible())
            target = FirstVisibleOption(true);
        if (target == nullptr)
            target = myPanel;
    }
    else if (key == RENAI_KEY_RIGHT)
    {
        target = myLastStripButton != nullptr ? myLastStripButton : myStripButtons[0];
    }
    // A target still fading or blinking is refused, so the keys do not move there.
    return target != nullptr && IsSteady(target) ? target : nullptr;
}

bool RenaiWidgetTextBox::IsSteady(CEGUI::Window* window) const
{
    // A window still fading or blinking keeps its look. A strip button moves only by its hover's
    // growth, which the next hover takes over: every press counts.
    return IsStripButton(window) || !Movers()->IsMoving(window);
}

void RenaiWidgetTextBox::Press(CEGUI::Window* window)
{
    CEGUI::Window* target = window;
    // With nothing useful to press the panel is clicked, which advances the line.
    if (target == nullptr || !target->isEffectiveVisible() || target == myButtonStrip ||
        target == myOptions)
        target = myPanel;
    // A lone entry is committed by the box itself, as its automatic click does.
    if (IsSteady(target) && takesKeys(target))
        SendClick(target,
                  VisibleOptionCount() == 1 && target != myPanel ? theNoButton : theLeftButton);
}

bool RenaiWidgetTextBox::HandleKeyDown(const CEGUI::EventArgs& args)
{
    const unsigned key = static_cast<const CEGUI::KeyEventArgs&>(args).scancode;
    // Page Up and Page Down scroll the open log by a page, as its scroll bar does; the keys keep
    // their place.
    if ((key == RENAI_KEY_PAGE_UP || key == RENAI_KEY_PAGE_DOWN) && myLogWindow->isVisible())
    {
        // The scroll bar that CEGUI makes for a scrolled text carries this name.
        if (CEGUI::Window* bar = myLogTextArea->getChildRecursive("__auto_vscrollbar__"))
        {
            auto* scrollbar = static_cast<CEGUI::Scrollbar*>(bar);
            const float page = scrollbar->getPageSize();
            scrollbar->setScrollPosition(scrollbar->getScrollPosition() +
                                         (key == RENAI_KEY_PAGE_UP ? -page : page));
        }
        return true;
    }
    CEGUI::Window* w = DeepestActive();
    // The strip between its buttons is no place for the keys, so it counts as the panel.
    if (w == myButtonStrip)
        w = myPanel;
    if (w == nullptr)
        w = Context().getWindowContainingMouse();
    // A strip button the keys lit has the activation only once it has grown.
    w = myFrame.KeysFrom(w);
    const bool outside = !myFrame.TakesPart(w);
    // Away from the options and the strip, Return clicks the panel (or what has the keys).
    if (isReturnKey(key) && outside)
        Press(w);
    // Up or Down from outside starts on an option; what had the keys loses no hover.
    const bool starts = outside && (key == RENAI_KEY_UP || key == RENAI_KEY_DOWN);
    myFrame.HandleKey(key, starts ? nullptr : w);
    // There was no option to go to. The keys take the lead from where they were, and the pointer
    // is hidden.
    if (starts && myFrame.GetKeyWindow() == nullptr && w != nullptr)
    {
        myFrame.SetKeyWindow(w);
        showMouseCursor(false);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Strip, log and reading settings

void RenaiWidgetTextBox::SetStripImage(int strip, const char* state)
{
    // A state that the button does not have leaves its picture as it is.
    for (const auto& image : theStripButtons[strip].states)
        if (image[0] != nullptr && std::strcmp(image[0], state) == 0)
            setImage(myStripButtons[strip], CEGUI::String("textbox/") + image[1]);
}

void RenaiWidgetTextBox::SetScrollSpeed(int level)
{
    // The level may come straight from the configuration, so it is checked before it is used as an
    // index. The checked value is what gets stored.
    level = checkedSpeedLevel(level);
    myScrollSpeed = kSpeeds[level].speed;
    RenaiConfig::GetSingleton()->SetInt("TextBoxScrollSpeed", level);
    SetStripImage(STRIP_SPEED, kSpeeds[level].name);
}

void RenaiWidgetTextBox::SetAutoAdvanceMode(bool on)
{
    myAutoAdvance = on;
    SetStripImage(STRIP_AUTO, on ? "on" : "off");
    // A line already waiting for its click is armed now; one still being typed is armed by
    // CompleteText.
    if (on && myIdle->isEffectiveVisible())
    {
        myAutoAdvanceButton = theLeftButton;
        ScheduleAutoAdvance(myPanel, theAutoAdvanceTicks);
    }
    else if (!on && myAutoAdvanceMoverTrigger != nullptr)
    {
        // The tag is the member's address, so the trigger is still found after the pointer is
        // cleared.
        myAutoAdvanceMoverTrigger = nullptr;
        Movers()->RemoveByTag(&myAutoAdvanceMoverTrigger);
    }
    RenaiConfig::GetSingleton()->SetBool("TextBoxScrollAuto", on);
}

bool RenaiWidgetTextBox::HandleButtonEnters(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = eventWindow(args);
    // The button is activated only when it has finished growing, which is why HandleKeyDown asks
    // the frame where the keys are.
    RenaiWidgetFrame::Grow(button, 1.2f, 12, true, &RenaiWidgetMover::ActivateWindow);
    myLastStripButton = button;
    return true;
}

bool RenaiWidgetTextBox::HandleButtonLeaves(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = eventWindow(args);
    // The remembered size, not the present one: the button may be left in the middle of its
    // growth.
    const CEGUI::Sizef size = getRememberedRelativeSize(button);
    auto* grower = new RenaiWidgetMoverGrower(button, size.d_width, size.d_height, 12, 0, true);
    grower->SetEasingFunction(&RenaiWidgetMover::EasingFunctionInOutQuinticEndBounceExtreme);
    grower->RegisterEndCallback(&RenaiWidgetMover::DeactivateWindow, button, nullptr);
    Movers()->Add(grower, button, true);
    return true;
}

bool RenaiWidgetTextBox::HandleLogClick(const CEGUI::EventArgs&)
{
    ShowLog(!myLogWindow->isVisible());
    return true;
}

void RenaiWidgetTextBox::ShowLog(bool show)
{
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    if (!show)
    {
        composite->AddMover(new RenaiWidgetMoverFader(myLogWindow, 0.0f, theLogFadeTicks, 0, true));
        composite->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myLogWindow, nullptr);
        Movers()->Add(composite, myLogWindow, true);
        SetStripImage(STRIP_LOG, "off");
        return;
    }
    // The log already holds the whole line, so the box shows it whole as well, without arming the
    // automatic click.
    if (myTyped.charsLeft > 0.0f)
        CompleteText(false);
    CEGUI::Window* phoneBook = myWindow->getParent() != nullptr
                                   ? findWindow(myWindow->getParent(), "phonebookFrame")
                                   : nullptr;
    // With the phone book open the log has to lie above it; at other times it goes to the back,
    // behind the box.
    if (phoneBook != nullptr && phoneBook->isEffectiveVisible())
    {
        myLogWindow->setAlwaysOnTop(true);
        myLogWindow->moveToFront();
    }
    else
    {
        myLogWindow->setAlwaysOnTop(false);
        moveToBackKeepingKeys(myLogWindow);
    }
    composite->AddMover(
        new RenaiWidgetMoverFader(myLogWindow, theLogAlpha, theLogFadeTicks, 0, true));
    composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myLogWindow, nullptr);
    // The keys end up on the Log button, so that Return closes the log again.
    composite->RegisterEndCallback(&RenaiWidgetMover::ActivateWindow, myStripButtons[STRIP_LOG],
                                   nullptr);
    Movers()->Add(composite, myLogWindow, true);
    SetStripImage(STRIP_LOG, "on");
    // Reading the log must not be cut short by an automatic click. The mode is stored as off and
    // stays off after the log is closed.
    SetAutoAdvanceMode(false);
}

bool RenaiWidgetTextBox::HandleSpeedClick(const CEGUI::EventArgs&)
{
    // Goes round the levels 1, 2, 3, 0. The present level is recognised by its speed, so the
    // speeds in kSpeeds have to differ.
    int next = 1;
    if (myScrollSpeed == kSpeeds[3].speed)
        next = 0;
    else if (myScrollSpeed == kSpeeds[2].speed)
        next = 3;
    else if (myScrollSpeed == kSpeeds[1].speed)
        next = 2;
    SetScrollSpeed(next);
    return true;
}

bool RenaiWidgetTextBox::HandleAutoClick(const CEGUI::EventArgs&)
{
    SetAutoAdvanceMode(!myAutoAdvance);
    return true;
}

void RenaiWidgetTextBox::AppendStringToLog(const CEGUI::String& entry)
{
    // The log's own copy of the text; it grows with each entry until SetStringToLog replaces it.
    myLogText += entry + "\n\n";
    if (myLogTextArea == nullptr)
        return;
    myLogTextArea->setText(myLogText);
    // The newest entry stays in view.
    if (CEGUI::Window* bar = myLogTextArea->getChildRecursive("__auto_vscrollbar__"))
    {
        auto* scrollbar = static_cast<CEGUI::Scrollbar*>(bar);
        // The document's size lies beyond the last position; the scroll bar limits it to the end.
        scrollbar->setScrollPosition(scrollbar->getDocumentSize());
    }
}

void RenaiWidgetTextBox::SetStringToLog(const CEGUI::String& text)
{
    myLogText = text;
    if (myLogTextArea != nullptr)
        myLogTextArea->setText(myLogText);
}

void RenaiWidgetTextBox::EventPreCleanup(uint32_t)
{
    // A voice must not go on into the clean-up of its event.
    StopVoice();
}

void RenaiWidgetTextBox::EventEnd(uint32_t)
{
    // The log covers one event: it starts empty for the next.
    SetStringToLog("");
}

void RenaiWidgetTextBox::GameSessionBegin()
{
    // The strip's speed and automatic mode are taken from the configuration again for each
    // session.
    ApplyStoredSettings();
}
