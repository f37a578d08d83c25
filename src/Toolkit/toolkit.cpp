#include "Toolkit/toolkit.h"

#include <CEGUI/System.h>

#include <memory>

#include "Toolkit/customdraw.h"
#include "Toolkit/imagecodec.h"
#include "Toolkit/statictext.h"
#include "Toolkit/textparser.h"
#include "Toolkit/windowhelpers.h"

namespace {

std::unique_ptr<RenaiImageCodec> theCodec;
std::unique_ptr<RenaiTextParser> theParser;

}  // namespace

CEGUI::System& RenaiToolkitStart(CEGUI::Renderer& renderer, CEGUI::ResourceProvider* provider,
                                 const CEGUI::String& logFile)
{
    theCodec = std::make_unique<RenaiImageCodec>();
    theParser = std::make_unique<RenaiTextParser>();
    CEGUI::System::setDefaultXMLParserName("TinyXMLParser");
    CEGUI::System& system =
        CEGUI::System::create(renderer, provider, nullptr, theCodec.get(), nullptr, "", logFile);
    system.setDefaultCustomRenderedStringParser(theParser.get());
    RenaiRegisterWindowType<RenaiPushButton>();
    RenaiRegisterWindowType<RenaiRadioButton>();
    RenaiRegisterWindowType<RenaiCustomDrawWindow>();
    RenaiRegisterStaticText();
    return system;
}

void RenaiToolkitStop()
{
    CEGUI::System::destroy();
    theParser.reset();
    theCodec.reset();
}
