#include "screensenv.h"

#include "Datafile/datafile.h"
#include "Main/engine.h"
#include "Main/resourceprovider.h"
#include "Main/skinmanager.h"
#include "Toolkit/toolkit.h"
#include "storycrc.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Null/Renderer.h>

#include <cstdlib>
#include <filesystem>

namespace {
std::string theDataFolder;
}

bool StartScreensEnvironment()
{
    if (CEGUI::System::getSingletonPtr() != nullptr)
        return true;
    std::string folder = (std::filesystem::temp_directory_path() / "bq-screens.XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        return false;
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    std::filesystem::create_directories(folder + "/data");
    std::filesystem::current_path(BQ_BINARY_DIR "/content");

    CEGUI::NullRenderer& renderer = CEGUI::NullRenderer::create();
    auto* provider = new RenaiResourceProvider;
    provider->setDefaultResourceGroup("normal");
    RenaiToolkitStart(renderer, provider, (folder + "/CEGUI.log").c_str());
    const CEGUI::Sizef screen(1024, 768);
    renderer.setDisplaySize(screen);
    CEGUI::System::getSingleton().notifyDisplaySizeChanged(screen);
    CEGUI::SchemeManager::getSingleton().createFromFile("./datafiles/tavoni/schemes/skin.scheme");
    for (const auto& font : std::filesystem::directory_iterator("./datafiles/tavoni/fonts"))
        if (font.path().extension() == ".font")
            CEGUI::FontManager::getSingleton().createFromFile(font.path().string());
    RenaiSkinManager::GetSingleton()->mySkinName = "tavoni";

    if (DfInit(nullptr, 1) != 0 || DfLoadMain(nullptr, nullptr) != 0)
        return false;
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    engine->SetStoryDataCrcs(BQ_STORY_CRC_NONVOLATILES, BQ_STORY_CRC_GLOBALS,
                             BQ_STORY_CRC_VOLATILES);
    theDataFolder = folder + "/data";
    return engine->Init(theDataFolder.c_str()) == 0;
}

const std::string& ScreensDataFolder()
{
    return theDataFolder;
}
