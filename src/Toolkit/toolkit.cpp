#include "Toolkit/toolkit.h"

#include <CEGUI/GlobalEventSet.h>
#include <CEGUI/Logger.h>
#include <CEGUI/System.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Toolkit/customdraw.h"
#include "Toolkit/imagecodec.h"
#include "Toolkit/statictext.h"
#include "Toolkit/textparser.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/regularfile.h"

namespace {

// The toolkit's log in a file the game makes itself: the toolkit's own logger opens its file by
// name, truncating it and following a link there, and blocks on a FIFO. Lines are written
// whole and flushed, so a crash keeps what came before it.
class ToolkitLogger : public CEGUI::Logger
{
public:
    ~ToolkitLogger() override { Close(); }

    // The file is always made new (append is not asked for by the game): whatever stands at the
    // name gives way without being followed (RegularFileCreate). Without a file the lines are
    // dropped; myFailure says why.
    void setLogFilename(const CEGUI::String& filename, bool) override
    {
        Close();
        myFailure.clear();
        if (filename.empty())
            return;
        myFile = RegularFileFopen(filename.c_str(), "wbx");
        if (!myFile)
            myFailure = std::strerror(errno);
    }

    void logEvent(const CEGUI::String& message, CEGUI::LoggingLevel level) override
    {
        if (!myFile || level > d_level)
            return;
        static const char* const theTags[] = {"(Error)\t", "(Warn)\t", "(Std) \t", "(Info) \t",
                                              "(Insan)\t"};
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        char stamp[32] = {};
        if (localtime_r(&now, &local))
            std::strftime(stamp, sizeof stamp, "%d/%m/%Y %H:%M:%S ", &local);
        std::string line = stamp;
        line += theTags[level <= CEGUI::Insane ? level : CEGUI::Insane];
        line += message.c_str();
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), myFile);
        std::fflush(myFile);
    }

    const std::string& Failure() const { return myFailure; }

private:
    void Close()
    {
        if (myFile)
            std::fclose(myFile);
        myFile = nullptr;
    }

    std::FILE* myFile = nullptr;  // owned
    std::string myFailure;
};

std::unique_ptr<ToolkitLogger> theLogger;

std::unique_ptr<RenaiImageCodec> theCodec;
std::unique_ptr<RenaiTextParser> theParser;

// Window properties that no layout, look or code of ours sets or reads by name. Every window
// keeps its own table of properties, an entry with the name in it for each, and there are
// hundreds of windows; the C++ setters behind these stay. None may be one the toolkit itself
// bans from XML on its child windows: a ban needs the property present (the combo box's list
// bans "RestoreOldCapture").
const char* const theUnusedPropertyNames[] = {"Active",
                                              "AspectMode",
                                              "AspectRatio",
                                              "AutoRenderingSurface",
                                              "AutoRepeatDelay",
                                              "AutoRepeatRate",
                                              "DistributeCapturedInputs",
                                              "DragDropTarget",
                                              "InheritsTooltipText",
                                              "MarginProperty",
                                              "MouseAutoRepeatEnabled",
                                              "MouseCursorImage",
                                              "MouseInputPropagationEnabled",
                                              "NamePath",
                                              "PixelAligned",
                                              "RiseOnClickEnabled",
                                              "Rotation",
                                              "TextParsingEnabled",
                                              "TooltipText",
                                              "TooltipType",
                                              "UpdateMode",
                                              "WantsMultiClickEvents",
                                              "ZOrderingEnabled"};

// More that no layout, look or code of ours names, but which the toolkit bans from XML by name on
// every window a look makes for a widget's part, after creating it: they go once the window is
// added to its parent, when the look has done so.
const char* const theUnusedOncePlacedNames[] = {"AutoWindow",
                                                "DestroyedByParent",
                                                "HorizontalAlignment",
                                                "LookNFeel",
                                                "MaxSize",
                                                "MinSize",
                                                "Name",
                                                "Position",
                                                "Size",
                                                "VerticalAlignment",
                                                "WindowRenderer"};

void RemoveProperties(CEGUI::Window& window, const std::vector<CEGUI::String>& names)
{
    for (const CEGUI::String& name : names)
        window.removeProperty(name);
}

bool DropUnusedProperties(const CEGUI::EventArgs& args)
{
    static const std::vector<CEGUI::String> names(std::begin(theUnusedPropertyNames),
                                                  std::end(theUnusedPropertyNames));
    RemoveProperties(*static_cast<const CEGUI::WindowEventArgs&>(args).window, names);
    return false;
}

// Dropped as soon as a window is placed, while the next windows are being made: the memory of
// their entries goes to those windows rather than staying free between the ones kept.
bool DropPropertiesOncePlaced(const CEGUI::EventArgs& args)
{
    static const std::vector<CEGUI::String> names(std::begin(theUnusedOncePlacedNames),
                                                  std::end(theUnusedOncePlacedNames));
    CEGUI::Element* child = static_cast<const CEGUI::ElementEventArgs&>(args).element;
    if (auto* window = dynamic_cast<CEGUI::Window*>(child))
        RemoveProperties(*window, names);
    return false;
}

}  // namespace

CEGUI::System& RenaiToolkitStart(CEGUI::Renderer& renderer, CEGUI::ResourceProvider* provider,
                                 const CEGUI::String& logFile, std::string* logFailure)
{
    // A logger of ours made before the system is the one it uses, and it is left to us.
    theLogger.reset();
    theLogger = std::make_unique<ToolkitLogger>();
    theLogger->setLogFilename(logFile, false);
    if (logFailure)
        *logFailure = theLogger->Failure();
    theCodec = std::make_unique<RenaiImageCodec>();
    theParser = std::make_unique<RenaiTextParser>();
    CEGUI::System::setDefaultXMLParserName("TinyXMLParser");
    CEGUI::System& system =
        CEGUI::System::create(renderer, provider, nullptr, theCodec.get(), nullptr, "", logFile);
    system.setDefaultCustomRenderedStringParser(theParser.get());
    RenaiRegisterWindowType<RenaiPushButton>();
    RenaiRegisterWindowType<RenaiRadioButton>();
    RenaiRegisterWindowType<RenaiToggleButton>();
    RenaiRegisterWindowType<RenaiCustomDrawWindow>();
    RenaiRegisterStaticText();
    CEGUI::WindowManager::getSingleton().subscribeEvent(
        CEGUI::WindowManager::EventWindowCreated, CEGUI::Event::Subscriber(&DropUnusedProperties));
    CEGUI::GlobalEventSet::getSingleton().subscribeEvent(
        CEGUI::Element::EventNamespace + "/" + CEGUI::Element::EventChildAdded,
        CEGUI::Event::Subscriber(&DropPropertiesOncePlaced));
    return system;
}

void RenaiToolkitStop()
{
    CEGUI::System::destroy();
    theParser.reset();
    theCodec.reset();
    theLogger.reset();
}
