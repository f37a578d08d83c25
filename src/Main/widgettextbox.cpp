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
#include "Toolkit/rememberedarea.h"
#include "Toolkit/textparser.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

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

constexpr uint32_t theAttentiveVariable = story::kQuirkAttentive;
constexpr uint32_t theFocusedVariable = story::kQuirkFocused;
constexpr uint32_t thePanicTimeVariable = story::kPanicTime;

constexpr int theLeftButton = CEGUI::LeftButton;
constexpr int theNoButton = CEGUI::NoButton;
constexpr int theAutoAdvanceTicks = 30;
constexpr int theFadeTicks = 25;
constexpr int theLogFadeTicks = 6;
constexpr float theLogAlpha = 0.8f;
constexpr float theBottomGap = 0.026f;

constexpr uint32_t theNormalColour = 0xFF550000;
constexpr uint32_t theHoverColour = 0xFF880000;
constexpr uint32_t thePrefixColour[] = {0x00, 0x77, 0x00};

enum PrefixRule
{
    PREFIX_FALLBACK,  // the name passed with the line
    PREFIX_NONE,
    PREFIX_KNOWN,  // the record's first name once met, "?????" before, the fallback without one
};

struct Speaker
{
    uint32_t id;
    const char* avatar;  // null: the character's first name
    bool avatarShown;
    const char* font;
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
const Speaker theUnknownSpeaker = {0, "default", true, theRegular, 0xFF000000, PREFIX_KNOWN};

// Reading speeds in characters per tick, with the name of each level's button image.
struct SpeedLevel
{
    float speed;
    const char* name;
};
const SpeedLevel theSpeeds[] = {
    {0.25f, "slow"}, {0.5f, "med"}, {1.0f, "fast"}, {10000.0f, "instant"}};

// The side strip: tooltip and the images per state.
struct StripButton
{
    const char* tooltip;
    const char* states[4][2];  // user-string key, image of the imageset "textbox"
};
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

int16_t ReadVariable(uint32_t id)
{
    SerdesVariable* variable = Engine() != nullptr ? Engine()->GetVariable(id) : nullptr;
    return variable != nullptr ? variable->value : 0;
}

void WriteVariable(uint32_t id, int16_t value)
{
    if (SerdesVariable* variable = Engine() != nullptr ? Engine()->GetVariable(id) : nullptr)
        variable->value = value;
}

SerdesCharacter* Character(uint32_t id)
{
    return Engine() != nullptr ? Engine()->GetCharacter(id) : nullptr;
}

// The prefix in the prefix colour, then the text in the window's own; without a prefix the text
// alone, so no escape is left at the end of a line.
CEGUI::String Coloured(const CEGUI::String& prefix, const CEGUI::String& text)
{
    if (prefix.empty())
        return text;
    CEGUI::String result = "\\C007700" + prefix;
    if (!text.empty())
        result += "\\c" + text;
    return result;
}

CEGUI::String ColourText(uint32_t argb)
{
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", argb);
    return CEGUI::String("tl:") + hex + " tr:" + hex + " bl:" + hex + " br:" + hex;
}

void SetTextColour(CEGUI::Window* window, uint32_t argb)
{
    window->setProperty("TextColours", ColourText(argb));
}

void SetImage(CEGUI::Window* window, const CEGUI::String& image)
{
    window->setProperty("Image", image);
}

// An option's text colour and info icon, hovered or not.
void SetOptionLook(CEGUI::Window* option, bool hovered)
{
    SetTextColour(option, hovered ? theHoverColour : theNormalColour);
    SetImage(option->getChild("icon"), hovered ? "chargen/InfoHover" : "chargen/InfoNormal");
}

// Lines the text takes word-wrapped left-aligned in the window's width with font.
int FormattedLineCount(const CEGUI::Window* window, const CEGUI::String& text,
                       const CEGUI::Font* font)
{
    if (text.empty() || font == nullptr)
        return 0;
    CEGUI::RenderedString rendered = window->getRenderedStringParser().parse(text, font, nullptr);
    CEGUI::RenderedStringWordWrapper<CEGUI::LeftAlignedRenderedString> wrapper(rendered);
    wrapper.format(window, window->getPixelSize());
    return static_cast<int>(wrapper.getFormattedLineCount());
}

// The longest start of line that takes at most maxLines after prefix in the window, ending in
// "..." when cut. A player's name of hundreds of bytes can make a line of the story far longer
// than its writer saw.
CEGUI::String FitLines(const CEGUI::Window* window, const CEGUI::String& prefix,
                       const CEGUI::String& line, int maxLines)
{
    const CEGUI::Font* font = window->getFont();
    if (FormattedLineCount(window, prefix + line, font) <= maxLines)
        return line;
    const CEGUI::String ellipsis = "...";
    size_t fits = 0, tooLong = line.length();
    while (tooLong - fits > 1)
    {
        const size_t middle = fits + (tooLong - fits) / 2;
        if (FormattedLineCount(window, prefix + line.substr(0, middle) + ellipsis, font) <=
            maxLines)
            fits = middle;
        else
            tooLong = middle;
    }
    return line.substr(0, fits) + ellipsis;
}

// Position in pixels within the parent (the toolkit's pixel positions are on the screen).
float LocalPixelX(const CEGUI::Window* window)
{
    return CEGUI::CoordConverter::asAbsolute(window->getXPosition(),
                                             window->getParentPixelSize().d_width);
}

float LocalPixelY(const CEGUI::Window* window)
{
    return CEGUI::CoordConverter::asAbsolute(window->getYPosition(),
                                             window->getParentPixelSize().d_height);
}

float LineSpacing(const CEGUI::Window* window)
{
    const CEGUI::Font* font = window->getFont();
    return font != nullptr ? font->getLineSpacing() : 0.0f;
}

void EnableMousePropagation(CEGUI::Window* window)
{
    window->setMouseInputPropagationEnabled(true);
    for (size_t i = 0; i < window->getChildCount(); ++i)
        EnableMousePropagation(window->getChildAtIdx(i));
}

CEGUI::Window* CreateWindow(const CEGUI::String& type)
{
    return CEGUI::WindowManager::getSingleton().createWindow(
        RenaiSkinManager::GetSingleton()->mySkinName + "/" + type.c_str());
}

void FireMouse(CEGUI::Window* window, const CEGUI::String& event, int button)
{
    CEGUI::MouseEventArgs args(window);
    args.position = Context().getMouseCursor().getPosition();
    args.button = static_cast<CEGUI::MouseButton>(button);
    args.clickCount = 1;
    window->fireEvent(event, args, CEGUI::Window::EventNamespace);
}

void SendEnters(CEGUI::Window* window)
{
    if (window != nullptr)
        FireMouse(window, CEGUI::Window::EventMouseEntersSurface, theNoButton);
}

void SendLeaves(CEGUI::Window* window)
{
    if (window != nullptr)
        FireMouse(window, CEGUI::Window::EventMouseLeavesSurface, theNoButton);
}

CEGUI::Window* EventWindow(const CEGUI::EventArgs& args)
{
    return static_cast<const CEGUI::WindowEventArgs&>(args).window;
}

int theTimerCount = 0;  // names the clock textures apart
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

RenaiWidgetTextBox::RenaiWidgetTextBox(bool main) : myMain(main)
{
    RenaiLogger* log = RenaiLogger::GetSingleton();
    const std::string file =
        "./datafiles/" + RenaiSkinManager::GetSingleton()->mySkinName + "/layouts/textBox.layout";
    try
    {
        myWindow = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(file, "");
    }
    catch (const CEGUI::Exception& e)
    {
        log->Quit("Could not load %s: %s", file.c_str(), e.getMessage().c_str());
    }
    RENAI_ASSERT(myWindow);
    // Clicks on the console, the indicator and the frame reach the panel.
    EnableMousePropagation(myWindow);
    Subscribe(myWindow, CEGUI::Window::EventMouseButtonUp, &RenaiWidgetTextBox::HandleClick);
    Subscribe(myWindow, CEGUI::Window::EventMouseMove, &RenaiWidgetTextBox::HandleMouseMove);

    myPanel = findWindow(myWindow, "textbox");
    RENAI_ASSERT(myPanel);
    myConsole = findWindow(myPanel, "console");
    myIdle = findWindow(myPanel, "idle");
    myChatBubble = findWindow(myPanel, "chatbubble");
    RENAI_ASSERT(myConsole && myIdle && myChatBubble);
    myOptions = findWindow(myConsole, "option");
    myAvatar = findWindow(myConsole, "avatar");
    RENAI_ASSERT(myOptions && myAvatar);

    CreatePanicTimer();
    myOptionSpacing = 0.5f * LineSpacing(myOptions);
    for (int id = 0; id < TEXTBOX_MAX_LINE_COUNT; ++id)
        CreateOption(id);
    myFirstOptionIcon = myOptionWindows[0]->getChild("icon");

    const float rootHeight = myWindow->getPixelSize().d_height;
    myConsoleHeight = myConsole->getPixelSize().d_height;
    myRestingY = getRelativeYPosition(myPanel);
    myPanelHeight = getRelativeHeight(myPanel);

    // The avatar is centred in the margin left of the console, about one and a half lines high.
    const float lineSpacing = LineSpacing(myConsole);
    const float consoleWidth = myConsole->getPixelSize().d_width;
    myAvatar->setSize(
        CEGUI::USize(CEGUI::UDim(0, 1.4f * lineSpacing), CEGUI::UDim(0, 1.4f * lineSpacing)));
    const float consoleLeft = LocalPixelX(myConsole);
    const float avatarLeft =
        -0.5f * (consoleLeft / consoleWidth + getRelativeWidth(myAvatar)) * consoleWidth;
    myAvatar->setPosition(
        CEGUI::UVector2(CEGUI::UDim(0, avatarLeft), CEGUI::UDim(0, -0.2f * lineSpacing)));
    myConsole->setYPosition(CEGUI::UDim(0, LocalPixelY(myConsole)));
    myIdle->setHeight(CEGUI::UDim(0, myIdle->getPixelSize().d_height));
    myPanicTimer->setHeight(CEGUI::UDim(0, myPanicTimer->getPixelSize().d_height));

    // Frame parts keep their pixel sizes; the bottom ones remember their distance to the bottom.
    if (CEGUI::Window* border = findWindow(myPanel, "border"))
    {
        const float borderHeight = border->getPixelSize().d_height;
        for (size_t i = 0; i < border->getChildCount(); ++i)
        {
            CEGUI::Window* part = border->getChildAtIdx(i);
            const float top = LocalPixelY(part);
            part->setHeight(CEGUI::UDim(0, part->getPixelSize().d_height));
            if (i < 2)
                part->setYPosition(CEGUI::UDim(0, top));
            else
                part->setID(static_cast<unsigned>(std::max(0.0f, borderHeight - top)));
        }
    }
    (void)rootHeight;

    Subscribe(myPanel, CEGUI::Window::EventMouseButtonUp, &RenaiWidgetTextBox::HandleClick);
    Subscribe(myPanel, CEGUI::Window::EventMouseMove, &RenaiWidgetTextBox::HandleMouseMove);
    Subscribe(myPanel, CEGUI::Element::EventSized, &RenaiWidgetTextBox::HandlePanelSized);
    Subscribe(myPanel, CEGUI::Element::EventMoved, &RenaiWidgetTextBox::HandlePanelMoved);
    Subscribe(myPanel, CEGUI::Window::EventAlphaChanged, &RenaiWidgetTextBox::HandlePanelAlpha);

    if (myMain)
    {
        myWindow->setProperty("ImageColours", ColourText(0xFF000000));
        ShowOverlayImage();
        Subscribe(myWindow, CEGUI::Window::EventShown, &RenaiWidgetTextBox::HandleRootShown);
        Subscribe(myWindow, CEGUI::Window::EventAlphaChanged, &RenaiWidgetTextBox::HandleRootAlpha);
        myEventObserver.Register(this);
        myExtrasObserver.Register(this);
        myTextObserver.Register(this);
        myPanel->setAlpha(0.0f);
        CreateButtonStrip();
        CreateLog();
        Subscribe(myWindow, CEGUI::Window::EventKeyDown, &RenaiWidgetTextBox::HandleKeyDown);
        Subscribe(myPanel, CEGUI::Window::EventKeyDown, &RenaiWidgetTextBox::HandleKeyDown);
    }
    else
    {
        myButtonStrip = myOptions;
        Subscribe(myWindow, CEGUI::Window::EventKeyDown, &RenaiWidgetTextBox::HandleMessageKeyDown);
        Subscribe(myPanel, CEGUI::Window::EventKeyDown, &RenaiWidgetTextBox::HandleMessageKeyDown);
    }

    RenaiConfig* config = RenaiConfig::GetSingleton();
    SetScrollSpeed(config->DoesIntExist("TextBoxScrollSpeed") ? config->GetInt("TextBoxScrollSpeed")
                                                              : 0);
    SetAutoAdvanceMode(config->DoesBoolExist("TextBoxScrollAuto") &&
                       config->GetBool("TextBoxScrollAuto"));
    // The geometry that follows the panel's size, for the size it was loaded with.
    HandlePanelSized(CEGUI::WindowEventArgs(myPanel));
    myWindow->hide();
    log->Write(RENAI_LOG_INFO, "RenaiWidgetTextBox initialized.");
}

RenaiWidgetTextBox::~RenaiWidgetTextBox()
{
    myEventObserver.Deregister();
    myExtrasObserver.Deregister();
    myTextObserver.Deregister();
    // The windows may outlive the box: nothing of theirs may call it any more.
    for (CEGUI::Event::Connection& connection : myConnections)
        connection->disconnect();
    if (RenaiWidgetMoverManager* movers = Movers())
    {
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
    myConnections.push_back(window->subscribeEvent(event, CEGUI::Event::Subscriber(handler, this)));
}

void RenaiWidgetTextBox::CreatePanicTimer()
{
    // The clock's texture becomes an image of its own for each box.
    const CEGUI::String imageName =
        "textbox" + CEGUI::PropertyHelper<int>::toString(theTimerCount++) + "panicTimer/texture";
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    if (!images.isDefined(imageName))
    {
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
    disk->setDestroyedByParent(false);
    if (images.isDefined(imageName))
        disk->setImage(&images.get(imageName));
    myPanicTimer = disk;
    myPanicTimer->setClippedByParent(false);
    myPanicTimer->setEnabled(false);
    setRelativeArea(myPanicTimer, 0.88f, 0.0329f, 0.0972f, 0.3445f);
    myPanicTimer->hide();
    myPanicTimer->setAlpha(0.0f);
    myPanel->addChild(myPanicTimer);
    if (myMain)
    {
        CEGUI::Window* icon = CreateWindow("StaticImage");
        icon->setName("icon");
        icon->setClippedByParent(false);
        setRelativeArea(icon, 0.09f, -0.46f, 0.82f, 1.64f);
        SetImage(icon, "phonebook/Player");
        myPanicTimer->addChild(icon);
    }
}

void RenaiWidgetTextBox::CreateOption(int id)
{
    if (myOptionWindows[id] != nullptr)
        return;
    CEGUI::Window* option = CreateWindow("StaticText");
    const auto subscribe = [this](CEGUI::Window* window) {
        Subscribe(window, CEGUI::Window::EventMouseButtonUp,
                  &RenaiWidgetTextBox::HandleOptionClick);
        Subscribe(window, CEGUI::Window::EventMouseEntersSurface,
                  &RenaiWidgetTextBox::HandleOptionEnters);
        Subscribe(window, CEGUI::Window::EventMouseLeavesSurface,
                  &RenaiWidgetTextBox::HandleOptionLeaves);
    };
    subscribe(option);
    Subscribe(option, CEGUI::Window::EventTextChanged,
              &RenaiWidgetTextBox::HandleOptionTextChanged);
    Subscribe(option, CEGUI::Window::EventAlphaChanged, &RenaiWidgetTextBox::HandleOptionAlpha);
    option->hide();
    option->setID(static_cast<unsigned>(id));
    setRelativeWidth(option, 1.0f);
    option->setFont(myOptions->getFont());
    SetTextColour(option, theNormalColour);
    option->setProperty("VertFormatting", "TopAligned");
    option->setProperty("HorzFormatting", "WordWrapLeftAligned");
    option->setMouseInputPropagationEnabled(true);

    CEGUI::Window* icon = CreateWindow("StaticImage");
    icon->setName("icon");
    subscribe(icon);
    icon->setID(static_cast<unsigned>(id));
    icon->setProperty("BackgroundEnabled", "false");
    icon->setProperty("FrameEnabled", "false");
    icon->setClippedByParent(false);
    SetImage(icon, "chargen/InfoNormal");
    const float size = LineSpacing(myOptions);
    icon->setSize(CEGUI::USize(CEGUI::UDim(0, size), CEGUI::UDim(0, size)));
    icon->setPosition(CEGUI::UVector2(CEGUI::UDim(0, -size), CEGUI::UDim(0, 0)));
    icon->setMouseInputPropagationEnabled(true);

    option->addChild(icon);
    myOptions->addChild(option);
    myOptionWindows[id] = option;
}

void RenaiWidgetTextBox::CreateButtonStrip()
{
    myButtonStrip = CreateWindow("StaticImage");
    myButtonStrip->setInheritsAlpha(false);
    myButtonStrip->setAlwaysOnTop(true);
    myButtonStrip->setSize(CEGUI::USize(CEGUI::UDim(0.03f, 0), CEGUI::UDim(0.14f, 0)));
    const CEGUI::UDim left = myPanel->getXPosition() + myPanel->getWidth();
    myButtonStrip->setPosition(CEGUI::UVector2(left, myPanel->getYPosition()));
    Subscribe(myButtonStrip, CEGUI::Window::EventMouseButtonUp, &RenaiWidgetTextBox::HandleClick);
    myButtonStrip->setMouseInputPropagationEnabled(true);
    myWindow->addChild(myButtonStrip);

    const bool kiosk = RenaiConfig::GetSingleton()->DoesBoolExist("KioskMode") &&
                       RenaiConfig::GetSingleton()->GetBool("KioskMode");
    const float h = (0.03f / 0.14f) * 1.33f;
    const float g = (1.0f - 3.0f * h) * 0.25f;
    const Handler clicks[3] = {&RenaiWidgetTextBox::HandleLogClick,
                               &RenaiWidgetTextBox::HandleSpeedClick,
                               &RenaiWidgetTextBox::HandleAutoClick};
    for (int i = 0; i < 3; ++i)
    {
        CEGUI::Window* button = CreateWindow("StaticImage");
        button->setID(static_cast<unsigned>(i));
        button->setClippedByParent(false);
        setRelativeArea(button, 0.0f, i * (h + g) + g, 1.0f, h);
        Subscribe(button, CEGUI::Window::EventMouseEntersSurface,
                  &RenaiWidgetTextBox::HandleButtonEnters);
        Subscribe(button, CEGUI::Window::EventMouseLeavesSurface,
                  &RenaiWidgetTextBox::HandleButtonLeaves);
        Subscribe(button, CEGUI::Window::EventMouseButtonUp, clicks[i]);
        button->setTooltipText(theStripButtons[i].tooltip);
        for (const auto& state : theStripButtons[i].states)
            if (state[0] != nullptr)
                button->setUserString(state[0], state[1]);
        if (kiosk)
        {
            button->setEnabled(false);
            button->hide();
        }
        myButtonStrip->addChild(button);
        myStripButtons[i] = button;
    }
    SetButtonImage(myStripButtons[STRIP_LOG], "off");
    myButtonStrip->setAlpha(0.0f);
    rememberArea(myButtonStrip);
}

void RenaiWidgetTextBox::CreateLog()
{
    myLogWindow = CreateWindow("FrameWindow");
    auto* frame = static_cast<CEGUI::FrameWindow*>(myLogWindow);
    frame->setRiseOnClickEnabled(false);
    frame->setInheritsAlpha(false);
    frame->setSizingEnabled(false);
    frame->setFrameEnabled(true);
    frame->setTitleBarEnabled(true);
    frame->setCloseButtonEnabled(true);
    frame->setRollupEnabled(false);
    frame->setText("Conversation Log");
    const float panelHeight = getRelativeHeight(myPanel);
    setRelativeArea(frame, getRelativeXPosition(myPanel),
                    (1.0f - (panelHeight + 0.6f + 0.058f)) * 0.5f, getRelativeWidth(myPanel), 0.6f);
    frame->setUserData(myStripButtons[STRIP_LOG]);
    Subscribe(frame->getCloseButton(), CEGUI::Window::EventMouseButtonUp,
              &RenaiWidgetTextBox::HandleLogClick);

    // A scrolling text window rather than an edit box, so the entries show their colours.
    myLogTextArea = CreateWindow("ScrolledStaticText");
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
    rememberArea(frame);
    frame->setAlpha(0.0f);
    frame->hide();
}

// ---------------------------------------------------------------------------------------------
// Showing, hiding, sliding, fading

void RenaiWidgetTextBox::ApplyStoredSettings()
{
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
    composite->AddMover(new RenaiWidgetMoverFader(myPanel, 1.0f, theFadeTicks, 0, false));
    composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myWindow, nullptr);
    composite->RegisterEndCallback(&RenaiWidgetMover::ActivateWindow, myPanel, nullptr);
    Movers()->Add(composite, myPanel, true);
    if (myMain)
        myButtonStrip->setUserData(myStripButtons[0]);
    myWindow->setEnabled(true);
}

void RenaiWidgetTextBox::Hide()
{
    if (!myPanel->isEffectiveVisible())
        return;
    if (!myMain && IsOption(myHovered))
        SendLeaves(myHovered);
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    composite->AddMover(new RenaiWidgetMoverFader(myPanel, 0.0f, theFadeTicks, 0, false));
    composite->RegisterEndCallback(&RenaiWidgetTextBox::MoverDone, this, nullptr);
    Movers()->Add(composite, myPanel, true);
}

void RenaiWidgetTextBox::MoverDone(void* textBox, void*)
{
    auto* box = static_cast<RenaiWidgetTextBox*>(textBox);
    if (box->myPanel->getAlpha() == 0.0f && box->myWindow->getAlpha() == 0.0f)
    {
        box->myWindow->hide();
        if (box->myMain)
        {
            box->myLogWindow->hide();
            box->myLogWindow->setAlpha(theLogAlpha);
            box->SetButtonImage(box->myStripButtons[STRIP_LOG], "off");
        }
        else
        {
            box->myWindow->deactivate();
        }
        return;
    }
    auto* remembered = static_cast<CEGUI::Window*>(box->myPanel->getUserData());
    (remembered != nullptr ? remembered : box->myPanel)->activate();
}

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
    myFaded = false;
    RenaiClient::GetSingleton()->ResetTicks();
}

void RenaiWidgetTextBox::FadeOut(int ticks)
{
    if (ticks == 0)
    {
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
    if (!myWindow->isVisible())
        return;
    auto* mover = new RenaiWidgetMoverLinearCorner(myPanel, x, y, static_cast<int>(45 / speed), 0,
                                                   true, true, nullptr, false);
    mover->SetEasingFunction(&RenaiWidgetMover::EasingFunctionInOutQuinticStartEndBounceGentle);
    mover->RegisterEndCallback(&RenaiWidgetTextBox::MoverDone, this, nullptr);
    Movers()->Add(mover, myPanel, true);
}

void RenaiWidgetTextBox::SlideOut(float speed)
{
    myRestingY = Movers()->IsMoving(myPanel) ? 1.0f - (getRelativeHeight(myPanel) + theBottomGap)
                                             : getRelativeYPosition(myPanel);
    myWindow->setEnabled(false);
    const float h = VisibleOptionCount() < 2 ? myHiddenMargin : getRelativeHeight(myChatBubble);
    SlideWindow(getRelativeXPosition(myPanel), 1.0f + h, speed);
    if (myLogWindow != nullptr && myLogWindow->isVisible() && myWindow->isVisible())
    {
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
    if (myRestingY > 1.0f)
        myRestingY = 1.0f - (getRelativeHeight(myPanel) + theBottomGap);
    SlideWindow(getRelativeXPosition(myPanel), myRestingY, speed);
    if (myLogWindow != nullptr && myLogWindow->isVisible() && myWindow->isVisible())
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
    return myPanel->isEffectiveVisible() && getRelativeYPosition(myPanel) < 1.0f;
}

bool RenaiWidgetTextBox::IsBusy() const
{
    return Movers()->IsMoving(myPanel);
}

void RenaiWidgetTextBox::Clear()
{
    for (CEGUI::Window* option : myOptionWindows)
    {
        option->hide();
        option->setAlpha(1.0f);
        option->setEnabled(true);
    }
    myOptions->setID(0);
    myChoiceOpen = false;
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
    ReleaseLines(true);
    CancelAutoAdvance();
    Hide();
    myConsole->setHeight(
        CEGUI::UDim(myConsoleHeight / (myPanelHeight * myWindow->getPixelSize().d_height), 0));
    setRelativeHeight(myPanel, myPanelHeight);
    myIdle->hide();
    if (myTimedChoice != nullptr)
        Movers()->RemoveByTag(myOptions);
    // A line still typing would otherwise come back on the next tick.
    myCharsLeft = 0.0f;
    myTimerTicksLeft = 0;
    Clear();
    myWindow->setAlpha(0.0f);
}

void RenaiWidgetTextBox::Notify(const CEGUI::EventArgs& args)
{
    myPanel->fireEvent(CEGUI::Window::EventKeyDown, const_cast<CEGUI::EventArgs&>(args),
                       CEGUI::Window::EventNamespace);
}

bool RenaiWidgetTextBox::IsMultipleChoice() const
{
    return myOptions->getID() > 1;
}

int RenaiWidgetTextBox::VisibleOptionCount() const
{
    return static_cast<int>(myOptions->getID());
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
    myPendingLines.emplace_back(true);
}

void RenaiWidgetTextBox::ReleaseLines(bool all)
{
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
    if (!myMain)
        return;
    StopVoice();
    HoldLine();
    CEGUI::String raw = FromUtf8(text);
    const int line = FormattedLineCount(myConsole, raw, myConsole->getFont());
    RENAI_ASSERT(line <= TEXTBOX_MAX_LINE_COUNT);

    Clear();
    if (myAvatar->getParent() != myConsole)
    {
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
    CEGUI::String avatar = speaker->avatar != nullptr ? speaker->avatar : "default";
    if (speaker->avatar == nullptr && character != nullptr && character->firstName != nullptr)
        avatar = FromUtf8(character->firstName);
    SetImage(myAvatar, "textbox/" + avatar);
    myAvatar->setVisible(speaker->avatarShown);
    myConsole->setFont(speaker->font);
    SetTextColour(myConsole, speaker->colour);
    const CEGUI::String fallback = FromUtf8(fallbackName) + ": ";
    switch (speaker->prefix)
    {
    case PREFIX_FALLBACK:
        myPrefix = fallback;
        break;
    case PREFIX_NONE:
        myPrefix.clear();
        break;
    case PREFIX_KNOWN:
        if (character == nullptr)
            myPrefix = fallback;
        else if (character->stats.hasMet != 0)
            myPrefix = FromUtf8(character->firstName) + ": ";
        else
            myPrefix = "?????: ";
        break;
    }
    if (speakerId == thePlayerId)
        raw = "(" + raw + ")";
    // Counted with the names in: in the box, and in the narrower bubble a choice shows it in.
    myLine =
        FitLines(myConsole, myPrefix, ExpandPlayerName(raw, speakerId), TEXTBOX_MAX_LINE_COUNT);
    myLine =
        FitLines(findWindow(myChatBubble, "chattext"), myPrefix, myLine, TEXTBOX_MAX_LINE_COUNT);

    myConsole->setText(myPrefix + myLine);
    ResizeWindow();
    myConsole->setText(Coloured(myPrefix, myLine.substr(0, 1)));
    AppendStringToLog(Coloured(myPrefix, myLine));

    if (!myPanel->isEffectiveVisible() || myPanel->getAlpha() == 0.0f)
    {
        if (getRelativeYPosition(myPanel) < 1.0f)
            setRelativeYPosition(myPanel, 1.0f + myHiddenMargin);
        myPanel->setAlpha(1.0f);
        myButtonStrip->setUserData(myStripButtons[0]);
        myPanel->setUserData(myPanel);
        myWindow->show();
        SlideIn(2.0f);
    }

    myCharsLeft = static_cast<float>(myLine.length());
    myRevealed = CEGUI::String::npos;
    myWordEnd = CEGUI::String::npos;
    myVoiceSync = voice != nullptr && voice[0] != '\0' && IsVoiceAudible();
    if (myVoiceSync)
    {
        const double seconds = DfAudioGetLength(voice);
        // A voice without length shows the whole line on the next tick.
        myVoiceRate =
            seconds > 0.0 ? static_cast<float>(myCharsLeft / (seconds * 50.0) * 1.75) : 10000.0f;
    }
    // An empty line has nothing to type: it waits for its click at once.
    if (myCharsLeft == 0.0f)
        CompleteText(true);
}

CEGUI::String RenaiWidgetTextBox::ExpandPlayerName(const CEGUI::String& text, uint32_t speakerId)
{
    SerdesCharacter* player = Character(thePlayerId);
    if (player == nullptr)
        return text;
    const CEGUI::String first = FromUtf8(player->firstName);
    const CEGUI::String last = FromUtf8(player->lastName);
    CEGUI::String form = first;
    for (const story::NameLevel& entry : story::kNameLevels)
    {
        if (entry.character != speakerId)
            continue;
        double value = 0.0;
        if (Engine()->DoFunction(thePlayerId, Engine()->GetCurrentDate(), entry.function, &value) !=
            0)
        {
            RenaiLogger::GetSingleton()->Fatal("Name level function failed.");
        }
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
    CEGUI::String result = text;
    const auto replace = [&result](const char* escape, const CEGUI::String& by) {
        for (size_t at = result.find(escape); at != CEGUI::String::npos;
             at = result.find(escape, at + by.length()))
            result.replace(at, 2, by);
    };
    replace("\\p", form);
    replace("\\f", first);
    replace("\\l", last);
    return result;
}

void RenaiWidgetTextBox::UpdateText()
{
    myCharsLeft -= myVoiceSync ? myVoiceRate : myScrollSpeed;
    if (myCharsLeft <= 0.0f)
    {
        CompleteText(true);
        return;
    }
    const size_t k = static_cast<size_t>(static_cast<float>(myLine.length()) - myCharsLeft);
    // Nothing new to show: at slow speeds most ticks reveal no character.
    if (k == myRevealed)
        return;
    myRevealed = k;
    CEGUI::String shown = myLine.substr(0, k);
    const CEGUI::String rest = CEGUI::TextUtils::getNextWord(myLine, k);
    // A word about to wrap is typed on the next line from its first letter.
    if (!rest.empty() && rest[0] != ' ')
    {
        const CEGUI::Font* font = myConsole->getFont();
        // The whole word's line count stays the same while the word is typed.
        const size_t wordEnd = k + rest.length();
        if (wordEnd != myWordEnd)
        {
            myWordEnd = wordEnd;
            myWordLines = FormattedLineCount(myConsole, myPrefix + myLine.substr(0, wordEnd), font);
        }
        const int before = FormattedLineCount(myConsole, myPrefix + shown, font);
        const size_t space = shown.rfind(' ');
        if (myWordLines > before && space != CEGUI::String::npos && font != nullptr)
        {
            const float width = RenaiTextExtent(*font, rest);
            const float spaceWidth = RenaiTextExtent(*font, " ");
            if (spaceWidth > 0.0f)
                shown.insert(space, static_cast<size_t>(std::ceil(width / spaceWidth)), ' ');
        }
    }
    myConsole->setText(Coloured(myPrefix, shown));
}

void RenaiWidgetTextBox::CompleteText(bool arm)
{
    myCharsLeft = 0.0f;
    myIdle->show();
    myConsole->setText(Coloured(myPrefix, myLine));
    if (arm)
    {
        myAutoAdvanceButton = theLeftButton;
        ScheduleAutoAdvance(myPanel, theAutoAdvanceTicks);
    }
}

void RenaiWidgetTextBox::Tick()
{
    if (IsVisible() && myCharsLeft > 0.0f)
    {
        UpdateText();
    }
    else if (myIdle->isVisible() && myTickCount % 5 == 0)
    {
        myFrame = (myFrame + 1) % 18;
        if (myFrame + 1 <= 7)
        {
            const CEGUI::String current = myIdle->getProperty("Image");
            const size_t slash = current.find('/');
            const CEGUI::String imageset =
                slash != CEGUI::String::npos ? current.substr(0, slash) : CEGUI::String("idle");
            SetImage(myIdle, imageset + "/" + CEGUI::PropertyHelper<int>::toString(myFrame + 1));
        }
    }
    else if (myTimerTicksLeft != 0)
    {
        CEGUI::Window* icon = myMain ? myPanicTimer->getChildAtIdx(0) : nullptr;
        if (myTickCount % 32 == 0)
        {
            myFrame = (myFrame + 1) % 2;
            const float ratio = static_cast<float>(myTimerTicksLeft) /
                                static_cast<float>(std::max(1u, myTimerTicksTotal));
            const unsigned face = ratio > 0.7f ? myFrame : ratio > 0.3f ? myFrame + 2 : myFrame + 4;
            if (icon != nullptr)
                SetImage(icon, "statbox/Player" + CEGUI::PropertyHelper<unsigned>::toString(face));
        }
        if (--myTimerTicksLeft == 0 && icon != nullptr)
            SetImage(icon, "statbox/TimeUp");
    }
    ++myTickCount;
}

bool RenaiWidgetTextBox::HandleClick(const CEGUI::EventArgs& args)
{
    if (static_cast<const CEGUI::MouseEventArgs&>(args).button != CEGUI::LeftButton)
        return true;
    if (myCharsLeft > 0.0f)
    {
        CompleteText(false);
    }
    else if (!myPanel->isEffectiveDisabled() && myIdle->isEffectiveVisible())
    {
        myIdle->hide();
        if (VisibleOptionCount() == 1 && myChoiceOpen)
        {
            myOptionWindows[0]->setEnabled(true);
            SendClick(myOptionWindows[0], theNoButton);
        }
        else
        {
            // Dismissing the visible line releases every line the box still holds, so lines
            // said in one step cannot leave the script held with nothing left to click.
            ReleaseLines(true);
            CancelAutoAdvance();
            if (!myMain && myClickCallback != nullptr)
                myClickCallback(myClickData, nullptr);
        }
    }
    if (myMain && DeepestActive() != myStripButtons[STRIP_AUTO])
        myPanel->activate();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Automatic click

void RenaiWidgetTextBox::ScheduleAutoAdvance(CEGUI::Window* window, int ticks)
{
    if (!myMain || !myAutoAdvance)
        return;
    if (myAutoAdvanceMoverTrigger != nullptr && Movers()->IsMoving(&myAutoAdvanceMoverTrigger))
        return;
    myAutoAdvanceMoverTrigger =
        new RenaiWidgetMoverTrigger(window, &RenaiWidgetTextBox::AutoAdvanceCallback, this, ticks);
    RENAI_ASSERT(myAutoAdvanceMoverTrigger);
    Movers()->Add(myAutoAdvanceMoverTrigger, &myAutoAdvanceMoverTrigger, false);
}

void RenaiWidgetTextBox::CancelAutoAdvance()
{
    if (!myMain || myAutoAdvanceMoverTrigger == nullptr)
        return;
    myAutoAdvanceMoverTrigger = nullptr;
    Movers()->RemoveByTag(&myAutoAdvanceMoverTrigger);
}

void RenaiWidgetTextBox::AutoAdvanceCallback(CEGUI::Window* window, void* textBox)
{
    auto* box = static_cast<RenaiWidgetTextBox*>(textBox);
    RENAI_ASSERT(box->myAutoAdvanceMoverTrigger);
    box->myAutoAdvanceMoverTrigger = nullptr;
    bool quitBoxShows = false;
    if (RenaiScreenManager* screens = RenaiScreenManager::GetSingleton())
        if (RenaiScreen* screen = screens->Get("MainWindow"))
            quitBoxShows = screen->GetQuitBox() != nullptr && screen->GetQuitBox()->isVisible();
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
    FireMouse(target, CEGUI::Window::EventMouseButtonUp, button);
}

// ---------------------------------------------------------------------------------------------
// Panel geometry

void RenaiWidgetTextBox::ResizeWindow()
{
    const float rootHeight = myWindow->getPixelSize().d_height;
    const int visible =
        myOverflow != nullptr ? static_cast<int>(myOverflow->getID()) : VisibleOptionCount();
    for (int id = visible; id < TEXTBOX_MAX_LINE_COUNT; ++id)
        myOptionWindows[id]->hide();
    const float optionSpacing = LineSpacing(myOptions);
    const float optionsHeight = static_cast<float>(myOptionLines) * optionSpacing +
                                static_cast<float>(visible) * myOptionSpacing;
    const CEGUI::String& text = myConsole->getText();
    const float textHeight =
        text.empty()
            ? 0.0f
            : static_cast<float>(FormattedLineCount(myConsole, text, myConsole->getFont())) *
                      LineSpacing(myConsole) +
                  myOptionSpacing;
    const float need = textHeight + optionsHeight;
    if (need > myConsoleHeight)
    {
        const float panelPixels = myPanel->getPixelSize().d_height;
        const float consolePixels = myConsole->getPixelSize().d_height;
        const float newPanel = need + panelPixels - consolePixels;
        myConsole->setHeight(CEGUI::UDim(need / newPanel, 0));
        setRelativeHeight(myPanel, newPanel / rootHeight);
    }
    else
    {
        myConsole->setHeight(CEGUI::UDim(myConsoleHeight / (myPanelHeight * rootHeight), 0));
        auto* grower = new RenaiWidgetMoverGrower(myPanel, getRelativeWidth(myPanel), myPanelHeight,
                                                  10, 0, true);
        Movers()->Add(grower, nullptr, false);
    }

    const float consolePixels = myConsole->getPixelSize().d_height;
    CEGUI::UDim top(textHeight > 0.0f ? textHeight / consolePixels : 0.0f,
                    textHeight > 0.0f ? myOptionSpacing : 0.0f);
    for (int id = 0; id < visible; ++id)
    {
        CEGUI::Window* option = myOptionWindows[id];
        const int lines = FormattedLineCount(option, option->getText(), option->getFont());
        const CEGUI::UDim height(static_cast<float>(lines) * myLineHeight, myOptionSpacing);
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
    if (consolePixels > 0.0f)
        myLineHeight = LineSpacing(myOptions) / consolePixels;
    myRestingY = 1.0f - (getRelativeHeight(myPanel) + theBottomGap);
    if (getRelativeYPosition(myPanel) < 1.0f)
        setRelativeYPosition(myPanel, myRestingY);
    const float panelPixels = myPanel->getPixelSize().d_height;
    if (panelPixels > 0.0f)
    {
        const float consoleTop = LocalPixelY(myConsole) / panelPixels;
        const float consoleHeight = consolePixels / panelPixels;
        const float idleHeight = myIdle->getPixelSize().d_height / panelPixels;
        setRelativeYPosition(myIdle, (consoleTop + consoleHeight - idleHeight + 1.0f) * 0.5f);
    }
    if (CEGUI::Window* border = findWindow(myPanel, "border"))
        for (const char* name : {"bottomLeft", "bottomRight"})
            if (CEGUI::Window* part = findWindow(border, name))
                part->setYPosition(CEGUI::UDim(0, panelPixels - static_cast<float>(part->getID())));
    return true;
}

bool RenaiWidgetTextBox::HandlePanelMoved(const CEGUI::EventArgs&)
{
    if (myMain && myButtonStrip != nullptr)
        myButtonStrip->setYPosition(myPanel->getYPosition());
    return true;
}

bool RenaiWidgetTextBox::HandlePanelAlpha(const CEGUI::EventArgs&)
{
    if (myMain && myButtonStrip != nullptr && myButtonStrip->getParent() == myWindow)
    {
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
    if (myWindow->getProperty("Image") != image)
        SetImage(myWindow, image);
}

bool RenaiWidgetTextBox::HandleRootAlpha(const CEGUI::EventArgs&)
{
    ShowOverlayImage();
    return true;
}

bool RenaiWidgetTextBox::HandleRootShown(const CEGUI::EventArgs&)
{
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
    if (dialogue != nullptr && dialogue->noShuffle == 0)
        for (size_t i = entries.size(); i > 1; --i)
            std::swap(entries[i - 1], entries[static_cast<size_t>(RenaiRandom()) % i]);
    int option = 0;
    for (SerdesListNodeDialogueEntry_t* entry : entries)
    {
        RENAI_ASSERT(option < TEXTBOX_MAX_LINE_COUNT);
        SetOptionText(option, entry->text != nullptr ? entry->text : "");
        SetOptionData(option, entry);
        ++option;
    }
    RENAI_ASSERT(option);
    myOptions->setEnabled(true);
    myOptions->setID(static_cast<unsigned>(option));
    myChoiceOpen = true;
    if (option == 1)
    {
        myAutoAdvanceButton = theNoButton;
        const size_t bytes = entries[0]->text != nullptr ? std::strlen(entries[0]->text) : 0;
        ScheduleAutoAdvance(myOptionWindows[0],
                            std::max(theAutoAdvanceTicks, static_cast<int>(bytes * 0.03 * 50)));
    }
    else
    {
        CEGUI::Window* chatText = findWindow(myChatBubble, "chattext");
        const CEGUI::String text = myPrefix + myLine;
        const float height =
            static_cast<float>(FormattedLineCount(chatText, text, chatText->getFont())) *
                LineSpacing(chatText) +
            myOptionSpacing;
        myChatBubble->setHeight(CEGUI::UDim(0, height));
        myChatBubble->setYPosition(CEGUI::UDim(0, 0));
        myAvatar->show();
        myAvatar->getParent()->removeChild(myAvatar);
        chatText->addChild(myAvatar);
        chatText->setText(Coloured(myPrefix, myLine));
        RiseChatBubble();
    }
    OptionMode();
}

void RenaiWidgetTextBox::RiseChatBubble()
{
    const float panelPixels = myPanel->getPixelSize().d_height;
    const float target = getRelativeYPosition(myConsole) -
                         (getRelativeHeight(myChatBubble) + myOptionSpacing / panelPixels);
    CEGUI::Window* border = findWindow(myChatBubble, "chatborder");
    border->setAlpha(0.1f);
    myChatBubble->setAlpha(1.0f);
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    composite->AddMover(
        new RenaiWidgetMoverLinearCorner(myChatBubble, getRelativeXPosition(myChatBubble), target,
                                         theFadeTicks, 0, true, true, nullptr, false));
    composite->AddMover(new RenaiWidgetMoverFader(border, 0.9f, theFadeTicks, 0, true));
    composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myChatBubble, nullptr);
    composite->RegisterEndCallback(&RenaiWidgetTextBox::ChatBubbleRisen, this, nullptr);
    Movers()->Add(composite, myChatBubble, true);
}

void RenaiWidgetTextBox::ChatBubbleRisen(void* textBox, void*)
{
    auto* box = static_cast<RenaiWidgetTextBox*>(textBox);
    CEGUI::Window* under = Context().getWindowContainingMouse();
    if (under != nullptr && box->IsOption(under) && box->myHovered == nullptr)
        SendEnters(under);
}

void RenaiWidgetTextBox::HideChatBubble()
{
    auto* fader = new RenaiWidgetMoverFader(myChatBubble, 0.0f, theFadeTicks, 0, false);
    fader->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myChatBubble, nullptr);
    Movers()->Add(fader, myChatBubble, true);
}

void RenaiWidgetTextBox::FadeOutClock()
{
    auto* fader = new RenaiWidgetMoverFader(myPanicTimer, 0.0f, theFadeTicks, 0, false);
    fader->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myPanicTimer, nullptr);
    Movers()->Add(fader, myPanicTimer, true);
}

void RenaiWidgetTextBox::OptionMode()
{
    const int n = VisibleOptionCount();
    ResizeWindow();
    myOptions->setAlpha(0.1f);
    auto* composite = new RenaiWidgetMoverComposite(0, false);
    composite->AddMover(new RenaiWidgetMoverFader(myOptions, 1.0f, theFadeTicks, 0, true));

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
                composite->AddMover(
                    new RenaiWidgetMoverFader(myOptionWindows[i], 0.0f, theFadeTicks,
                                              static_cast<int>((r + 1) * slice), false));
        }
        myChatBubble->setID(static_cast<unsigned>(mySurvivor));
        composite->RegisterEndCallback(&RenaiWidgetTextBox::ExpireChoice, this, nullptr);

        setRelativeYPosition(myPanicTimer, (1.0f - getRelativeHeight(myPanicTimer)) * 0.5f);
        Movers()->Add(new RenaiWidgetMoverFader(myPanicTimer, 1.0f, theFadeTicks, 0, false),
                      myPanicTimer, true);
        composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myPanicTimer, nullptr);
        myFrame = 0;
        myTimerTicksTotal = static_cast<uint32_t>(composite->NumTicksUntilDone());
        myTimerTicksLeft = myTimerTicksTotal;
        myPanicTimer->setID(myTimerTicksTotal);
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
        myTimedChoice = composite;
    }
    Movers()->Add(composite, myOptions, false);

    if (n >= 2)
    {
        SetImage(myFirstOptionIcon, "chargen/InfoNormal");
        const float size = LineSpacing(myOptions);
        myFirstOptionIcon->setSize(CEGUI::USize(CEGUI::UDim(0, size), CEGUI::UDim(0, size)));
        myFirstOptionIcon->setPosition(CEGUI::UVector2(CEGUI::UDim(0, -size), CEGUI::UDim(0, 0)));
        if (myHovered != nullptr)
            SendEnters(myFirstOptionIcon);
    }
    else
    {
        myOptionWindows[0]->setEnabled(false);
        SetImage(myFirstOptionIcon, "textbox/Player");
        const CEGUI::Vector2f at(LocalPixelX(myAvatar), LocalPixelY(myAvatar));
        const CEGUI::Sizef size = myAvatar->getPixelSize();
        myFirstOptionIcon->setPosition(
            CEGUI::UVector2(CEGUI::UDim(0, at.d_x), CEGUI::UDim(0, at.d_y)));
        myFirstOptionIcon->setSize(
            CEGUI::USize(CEGUI::UDim(0, size.d_width), CEGUI::UDim(0, size.d_height)));
        myIdle->show();
    }
}

void RenaiWidgetTextBox::ExpireChoice(void* textBox, void*)
{
    auto* box = static_cast<RenaiWidgetTextBox*>(textBox);
    box->myTimedChoice = nullptr;
    CEGUI::Window* survivor = box->myOptionWindows[box->mySurvivor];
    auto* blinker = new RenaiWidgetMoverBlinker(survivor, 3, 60, 0, true);
    blinker->RegisterEndCallback(&RenaiWidgetTextBox::BlinkDone, survivor, box);
    Movers()->Add(blinker, survivor, true);
    WriteVariable(thePanicTimeVariable, 0);
}

void RenaiWidgetTextBox::BlinkDone(void* option, void* textBox)
{
    static_cast<RenaiWidgetTextBox*>(textBox)->SendClick(static_cast<CEGUI::Window*>(option),
                                                         theNoButton);
}

bool RenaiWidgetTextBox::IsOption(const CEGUI::Window* window) const
{
    return window != nullptr && window->getParent() == myOptions;
}

bool RenaiWidgetTextBox::IsStripButton(const CEGUI::Window* window) const
{
    return myMain && window != nullptr && window->getParent() == myButtonStrip;
}

void RenaiWidgetTextBox::SetOptionText(int option, const std::string& text)
{
    CEGUI::Window* window = GetOption(option);
    if (window == nullptr)
    {
        RenaiLogger::GetSingleton()->Fatal("Invalid option to set text of.");
    }
    window->setText(ExpandPlayerName(FromUtf8(text.c_str()), thePlayerId));
    window->show();
    if (option == 0 && !Context().getMouseCursor().isVisible())
        SendEnters(window);
}

void RenaiWidgetTextBox::SetOptionData(int option, void* data)
{
    CEGUI::Window* window = GetOption(option);
    if (window == nullptr)
    {
        RenaiLogger::GetSingleton()->Fatal("Invalid option to set data of.");
    }
    window->setUserData(data);
}

bool RenaiWidgetTextBox::HandleOptionTextChanged(const CEGUI::EventArgs& args)
{
    CEGUI::Window* option = EventWindow(args);
    if (myOverflow != nullptr)
    {
        option->hide();
        return true;
    }
    const int lines = FormattedLineCount(option, option->getText(), option->getFont());
    const int total = lines + myOptionLines;
    if (total > TEXTBOX_MAX_LINE_COUNT)
    {
        option->hide();
        myOverflow = option;
        return true;
    }
    myOptionLines = total;
    const CEGUI::UDim height(static_cast<float>(lines) * myLineHeight, myOptionSpacing);
    option->setHeight(height);
    const int id = static_cast<int>(option->getID());
    if (id > 0)
    {
        CEGUI::Window* previous = myOptionWindows[id - 1];
        option->setYPosition(previous->getYPosition() + previous->getHeight());
    }
    else
    {
        const float consolePixels = myConsole->getPixelSize().d_height;
        const float top = consolePixels > 0.0f
                              ? static_cast<float>(FormattedLineCount(
                                    myConsole, myConsole->getText(), myConsole->getFont())) *
                                    LineSpacing(myConsole) / consolePixels
                              : 0.0f;
        option->setYPosition(CEGUI::UDim(top, top != 0.0f ? myOptionSpacing : 0.0f));
    }
    return true;
}

bool RenaiWidgetTextBox::HandleOptionAlpha(const CEGUI::EventArgs& args)
{
    CEGUI::Window* option = EventWindow(args);
    if (option->getAlpha() == 0.0f)
    {
        option->hide();
        SetOptionLook(option, false);
    }
    return true;
}

bool RenaiWidgetTextBox::HandleOptionEnters(const CEGUI::EventArgs& args)
{
    CEGUI::Window* option = EventWindow(args);
    if (!IsOption(option))
        option = option->getParent();
    option->activate();
    if (VisibleOptionCount() >= 2)
    {
        SetOptionLook(option, true);
    }
    myPanel->setUserData(option);
    return true;
}

bool RenaiWidgetTextBox::HandleOptionLeaves(const CEGUI::EventArgs& args)
{
    CEGUI::Window* option = EventWindow(args);
    if (!IsOption(option))
        option = option->getParent();
    option->deactivate();
    if (VisibleOptionCount() >= 2)
    {
        SetOptionLook(option, false);
    }
    return true;
}

bool RenaiWidgetTextBox::HandleOptionClick(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    CEGUI::Window* option = mouse.window;
    if (!IsOption(option))
        option = option->getParent();
    if (mouse.button == CEGUI::LeftButton)
    {
        if (!myMain)
        {
            if (myButtonCallback != nullptr)
                myButtonCallback(myButtonData, option->getUserData());
            ReleaseLines(false);
            return true;
        }
        if (!myChoiceOpen || Engine()->IsBusy())
            return true;
        myTimerTicksLeft = 0;
        WriteVariable(thePanicTimeVariable, 0);
        myOptions->setEnabled(false);
        if (myTimedChoice != nullptr)
        {
            Movers()->RemoveByTag(myOptions);
            myTimedChoice = nullptr;
        }
        option->setInheritsAlpha(false);
        auto* composite = new RenaiWidgetMoverComposite(0, true);
        composite->AddMover(new RenaiWidgetMoverFader(myOptions, 0.01f, theFadeTicks, 0, true));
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
    if (mouse.button != CEGUI::NoButton || !myMain || !myChoiceOpen)
        return true;

    // The commit, sent by the box itself; it is the choice's only one. Return (and its repeats)
    // and clicks after it reach nothing until the next choice is shown.
    myChoiceOpen = false;
    myIdle->hide();
    if (!myAutoAdvance)
        PlayTextChoiceSound();
    auto* entry = static_cast<SerdesListNodeDialogueEntry_t*>(option->getUserData());
    Engine()->ChooseDialogueEntry(thePlayerId, entry);
    if (VisibleOptionCount() >= 2)
    {
        SetOptionLook(option, false);
    }
    option->setInheritsAlpha(true);
    SerdesCharacter* player = Character(thePlayerId);
    RENAI_ASSERT(player);
    AppendStringToLog(Coloured(FromUtf8(player->firstName) + ": ", option->getText()));
    CancelAutoAdvance();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Keyboard and mouse

CEGUI::Window* RenaiWidgetTextBox::DeepestActive() const
{
    CEGUI::Window* active = myWindow->getActiveChild();
    return active == myWindow ? nullptr : active;
}

void RenaiWidgetTextBox::HoverTo(CEGUI::Window* from, CEGUI::Window* to)
{
    if (to == nullptr || Movers()->IsMoving(to))
        return;
    SendLeaves(from);
    SendEnters(to);
}

CEGUI::Window* RenaiWidgetTextBox::NextSibling(CEGUI::Window* window, bool forward) const
{
    const bool options = IsOption(window);
    const int count = options ? TEXTBOX_MAX_LINE_COUNT : 3;
    const auto sibling = [&](int id) { return options ? myOptionWindows[id] : myStripButtons[id]; };
    const auto visible = [&](int id) { return sibling(id)->isVisible(); };
    const int id = static_cast<int>(window->getID());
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
    const int bound = id != 0 ? id : (options ? VisibleOptionCount() : 3);
    for (int i = std::min(bound, count) - 1; i >= 0; --i)
        if (visible(i))
            return sibling(i);
    CEGUI::Window* first = nullptr;
    for (int i = bound; i < count && first == nullptr; ++i)
        if (visible(i))
            first = sibling(i);
    if (first == window)
        for (int i = count - 1; i >= bound; --i)
            if (visible(i))
                return sibling(i);
    return first;
}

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

bool RenaiWidgetTextBox::HandleKeyDown(const CEGUI::EventArgs& args)
{
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    CEGUI::Window* w = DeepestActive();
    if (w == myButtonStrip)
        w = myPanel;
    if (w == nullptr)
        w = Context().getWindowContainingMouse();
    myHovered = w;
    CEGUI::Window* target = nullptr;
    switch (static_cast<int>(key.scancode))
    {
    case RENAI_KEY_RETURN:
    case RENAI_KEY_ENTER:
        target = w;
        if (target == nullptr || !target->isEffectiveVisible() || target == myButtonStrip ||
            target == myOptions)
            target = myPanel;
        if (!Movers()->IsMoving(target))
            SendClick(target,
                      VisibleOptionCount() == 1 && target != myPanel ? theNoButton : theLeftButton);
        break;
    case RENAI_KEY_UP:
    case RENAI_KEY_DOWN:
        if (IsOption(w) || IsStripButton(w))
        {
            target = NextSibling(w, key.scancode == RENAI_KEY_DOWN);
            HoverTo(w, target);
        }
        else if (myChoiceOpen && VisibleOptionCount() >= 2)
        {
            // The pointer led until now (the automatic click took the lines, or the mouse did):
            // the keys start on the first option, or on the last one going up.
            target = FirstVisibleOption(key.scancode == CEGUI::Key::ArrowDown);
            if (target != nullptr && !Movers()->IsMoving(target))
            {
                SendEnters(target);
                myHovered = target;
            }
        }
        break;
    case RENAI_KEY_RIGHT:
    case RENAI_KEY_LEFT:
        if (IsStripButton(w))
        {
            target = static_cast<CEGUI::Window*>(myPanel->getUserData());
            if (myChatBubble->isVisible() && target != nullptr && IsOption(target) &&
                !target->isVisible())
                for (CEGUI::Window* option : myOptionWindows)
                    if (option->isVisible())
                    {
                        target = option;
                        break;
                    }
            if (target == nullptr)
                target = myPanel;
            HoverTo(w, target);
        }
        else if (key.scancode == RENAI_KEY_RIGHT)
        {
            target = static_cast<CEGUI::Window*>(myButtonStrip->getUserData());
            if (target == nullptr)
                target = myStripButtons[0];
            HoverTo(w, target);
        }
        break;
    default:
        myHovered = nullptr;
        break;
    }
    if (myHovered != nullptr)
    {
        Context().getMouseCursor().hide();
        if (target != nullptr)
            myHovered = target;
    }
    return true;
}

bool RenaiWidgetTextBox::HandleMessageKeyDown(const CEGUI::EventArgs& args)
{
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    CEGUI::Window* w = DeepestActive();
    if (w == nullptr)
        w = Context().getWindowContainingMouse();
    myHovered = w;
    CEGUI::Window* target = nullptr;
    switch (static_cast<int>(key.scancode))
    {
    case RENAI_KEY_RETURN:
    case RENAI_KEY_ENTER:
        target = w;
        if (target == nullptr || !target->isEffectiveVisible() || target == myOptions)
            target = myPanel;
        if (!Movers()->IsMoving(target))
            SendClick(target, theLeftButton);
        break;
    case RENAI_KEY_UP:
        target = IsOption(w) && w->getID() != 0 ? myOptionWindows[0] : myOptionWindows[1];
        SendLeaves(w);
        SendEnters(target);
        break;
    case RENAI_KEY_DOWN:
        target = w == myOptionWindows[0] ? myOptionWindows[1] : myOptionWindows[0];
        SendLeaves(w);
        SendEnters(target);
        break;
    case RENAI_KEY_LEFT:
    case RENAI_KEY_RIGHT:
        break;
    default:
        myHovered = nullptr;
        break;
    }
    if (myHovered != nullptr)
    {
        Context().getMouseCursor().hide();
        if (target != nullptr)
            myHovered = target;
    }
    return true;
}

bool RenaiWidgetTextBox::HandleMouseMove(const CEGUI::EventArgs&)
{
    if (IsOption(myHovered) || IsStripButton(myHovered))
    {
        SendLeaves(myHovered);
        myHovered = nullptr;
        CEGUI::Window* under = Context().getWindowContainingMouse();
        if (under != nullptr && !IsOption(under) && IsOption(under->getParent()))
            under = under->getParent();
        if (IsOption(under) || IsStripButton(under))
            SendEnters(under);
    }
    Context().getMouseCursor().show();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Strip, log and reading settings

void RenaiWidgetTextBox::SetButtonImage(CEGUI::Window* button, const CEGUI::String& state)
{
    if (button != nullptr && button->isUserStringDefined(state))
        SetImage(button, "textbox/" + button->getUserString(state));
}

void RenaiWidgetTextBox::SetScrollSpeed(int level)
{
    if (level < 0 || level > 3)
    {
        // Stored back as 0 below, so a bad value is reported once.
        RenaiLogger::GetSingleton()->Write(
            RENAI_LOG_WARNING,
            "Setting TextBoxScrollSpeed = %d is not a text speed (0 to 3); using 0 instead.",
            level);
        level = 0;
    }
    myScrollSpeed = theSpeeds[level].speed;
    RenaiConfig::GetSingleton()->SetInt("TextBoxScrollSpeed", level);
    if (myMain)
        SetButtonImage(myStripButtons[STRIP_SPEED], theSpeeds[level].name);
}

void RenaiWidgetTextBox::SetAutoAdvanceMode(bool on)
{
    myAutoAdvance = on;
    if (myMain)
    {
        SetButtonImage(myStripButtons[STRIP_AUTO], on ? "on" : "off");
        if (on && myIdle->isEffectiveVisible())
        {
            myAutoAdvanceButton = theLeftButton;
            ScheduleAutoAdvance(myPanel, theAutoAdvanceTicks);
        }
        else if (!on && myAutoAdvanceMoverTrigger != nullptr)
        {
            myAutoAdvanceMoverTrigger = nullptr;
            Movers()->RemoveByTag(&myAutoAdvanceMoverTrigger);
        }
    }
    RenaiConfig::GetSingleton()->SetBool("TextBoxScrollAuto", on);
}

bool RenaiWidgetTextBox::HandleButtonEnters(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = EventWindow(args);
    const CEGUI::Sizef size = getRememberedRelativeSize(button);
    auto* grower =
        new RenaiWidgetMoverGrower(button, size.d_width * 1.2f, size.d_height * 1.2f, 12, 0, true);
    grower->SetEasingFunction(&RenaiWidgetMover::EasingFunctionInOutQuinticEndBounceExtreme);
    grower->RegisterEndCallback(&RenaiWidgetMover::ActivateWindow, button, nullptr);
    Movers()->Add(grower, button, true);
    myButtonStrip->setUserData(button);
    return true;
}

bool RenaiWidgetTextBox::HandleButtonLeaves(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = EventWindow(args);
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
        SetButtonImage(myStripButtons[STRIP_LOG], "off");
        return;
    }
    if (myCharsLeft > 0.0f)
        CompleteText(false);
    CEGUI::Window* phoneBook = myWindow->getParent() != nullptr
                                   ? findWindow(myWindow->getParent(), "phonebookFrame")
                                   : nullptr;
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
    composite->RegisterEndCallback(&RenaiWidgetMover::ActivateWindow, myStripButtons[STRIP_LOG],
                                   nullptr);
    Movers()->Add(composite, myLogWindow, true);
    SetButtonImage(myStripButtons[STRIP_LOG], "on");
    SetAutoAdvanceMode(false);
}

bool RenaiWidgetTextBox::HandleSpeedClick(const CEGUI::EventArgs&)
{
    int next = 1;
    if (myScrollSpeed == theSpeeds[3].speed)
        next = 0;
    else if (myScrollSpeed == theSpeeds[2].speed)
        next = 3;
    else if (myScrollSpeed == theSpeeds[1].speed)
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
    myLogText += entry + "\n\n";
    if (myLogTextArea == nullptr)
        return;
    myLogTextArea->setText(myLogText);
    // The newest entry stays in view.
    if (CEGUI::Window* bar = myLogTextArea->getChildRecursive("__auto_vscrollbar__"))
    {
        auto* scrollbar = static_cast<CEGUI::Scrollbar*>(bar);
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
    StopVoice();
}

void RenaiWidgetTextBox::EventEnd(uint32_t)
{
    SetStringToLog("");
}

void RenaiWidgetTextBox::GameSessionBegin()
{
    ApplyStoredSettings();
}

// ---------------------------------------------------------------------------------------------
// Message box

void RenaiWidgetTextBox::SetClickCallback(void* data, Callback fn)
{
    myClickData = data;
    myClickCallback = fn;
}

void RenaiWidgetTextBox::SetButtonCallback(void* data, Callback fn)
{
    myButtonData = data;
    myButtonCallback = fn;
}

void RenaiWidgetTextBox::SetText(const std::string& text)
{
    StopVoice();
    myVoiceSync = false;
    myOptionLines = 0;
    myOverflow = nullptr;
    myPrefix.clear();
    myLine = FromUtf8(text.c_str());
    myCharsLeft = static_cast<float>(myLine.length());
    myRevealed = CEGUI::String::npos;
    myWordEnd = CEGUI::String::npos;
    HoldLine();
    if (myCharsLeft == 0.0f)
        CompleteText(true);
}

void RenaiWidgetTextBox::ShowOptions(int count)
{
    for (CEGUI::Window* option : myOptionWindows)
        option->hide();
    if (myMain || count <= 0)
        return;
    myCharsLeft = 0.0f;
    myOptions->setID(static_cast<unsigned>(count));
    myConsole->setText(myLine);
    StopVoice();
    myIdle->hide();
}
