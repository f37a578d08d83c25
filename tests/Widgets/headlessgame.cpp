/*
 * Brings up the data file, configuration, worker threads, toolkit and story engine in one fixed
 * order and takes them down again. The namespace's variables carry the scratch path, the earlier
 * working directory, the renderer and the resource provider from the start to the stop. The
 * environment and the working directory are set before anything is loaded, since the paths further
 * on are relative to the content folder.
 */
#include "headlessgame.h"

#include "../privatefolder.h"

#include "storycrc.h"

#include "Datafile/datafile.h"
#include "Main/config.h"
#include "Main/destructionmanager.h"
#include "Main/engine.h"
#include "Main/particlemanager.h"
#include "Main/resourceprovider.h"
#include "Main/skinmanager.h"
#include "Main/widgetmovermanager.h"
#include "Main/workerthreads.h"
#include "Toolkit/font.h"
#include "Toolkit/toolkit.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Null/Renderer.h>

#include <cstdlib>
#include <filesystem>

namespace {
CEGUI::NullRenderer* theRenderer = nullptr;
RenaiResourceProvider* theProvider = nullptr;
std::string theScratch;
std::filesystem::path thePrevious;
RenaiWorkerThreads theWorkers;  // as the game's run has them
}  // namespace

bool StartHeadlessGame()
{
    // A death test's child is this program run again: it starts afresh in a folder inside its
    // parent's, which goes with the parent's when the child dies.
    if (const char* parent = std::getenv("BQ_HEADLESS_PARENT"))
    {
        // The child's folder has a fixed name, so what an earlier child left there is removed
        // first.
        theScratch = std::string(parent) + "/child";
        std::error_code ignored;
        std::filesystem::remove_all(theScratch, ignored);
    }
    else
    {
        // mkdtemp writes the real name over the X's in place, so it needs this writable copy,
        // which afterwards holds the folder's path.
        std::string pattern = (RenaiTestScratchRoot() / "bq-widgets.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return false;
        theScratch = pattern;
        // A child process inherits this variable, which sends it into the branch above.
        setenv("BQ_HEADLESS_PARENT", theScratch.c_str(), 1);
    }
    setenv("XDG_DATA_HOME", (theScratch + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (theScratch + "/config").c_str(), 1);
    std::filesystem::create_directories(theScratch + "/data/BrenmoorQuennary");
    thePrevious = std::filesystem::current_path();
    std::filesystem::current_path(BQ_BINARY_DIR "/content");

    // The main data file: the widgets' interface sounds.
    if (DfInit(nullptr, 1) != 0 || DfLoadMain(nullptr, nullptr) != 0)
        return false;
    RenaiConfig::get_instance()->PopulateDefaults();
    theWorkers.Start();
    RenaiSkinManager::get_instance()->mySkinName = "tavoni";
    theRenderer = &CEGUI::NullRenderer::create();
    theProvider = new RenaiResourceProvider;
    theProvider->setDefaultResourceGroup("normal");
    RenaiToolkitStart(*theRenderer, theProvider, (theScratch + "/CEGUI.log").c_str());
    const CEGUI::Sizef screen(1024, 768);
    theRenderer->setDisplaySize(screen);
    CEGUI::System::getSingleton().notifyDisplaySizeChanged(screen);
    CEGUI::SchemeManager::getSingleton().createFromFile("./datafiles/tavoni/schemes/skin.scheme");
    // The folder is listed in no particular order, so no font may count on another being made
    // before it.
    for (const auto& entry : std::filesystem::directory_iterator("./datafiles/tavoni/fonts"))
        if (entry.path().extension() == ".font")
            RenaiCreateFont("./datafiles/tavoni/fonts/" + entry.path().filename().string());

    RenaiEngine* engine = RenaiEngine::get_instance().get();
    engine->SetStoryDataCrcs(BQ_STORY_CRC_NONVOLATILES, BQ_STORY_CRC_GLOBALS,
                             BQ_STORY_CRC_VOLATILES);
    // The default volatiles are loaded only once Init has returned 0.
    if (engine->Init((theScratch + "/data/BrenmoorQuennary").c_str()) != 0 ||
        engine->LoadDefaultVolatiles() != 0)
        return false;
    RenaiWidgetMoverManager::get_instance();
    return true;
}

void StopHeadlessGame()
{
    // Movers and particles are cleared while the toolkit still runs; the provider and the renderer
    // were handed to the toolkit, so they go only after it has stopped.
    RenaiWidgetMoverManager::GetSingleton()->Clear();
    RenaiParticleManager::GetSingleton()->Clear();  // the slides' trails
    theWorkers.Stop();
    RenaiToolkitStop();
    delete theProvider;
    DfUnloadMain();
    DfCleanup();
    CEGUI::NullRenderer::destroy(*theRenderer);
    std::filesystem::current_path(thePrevious);
    // The singletons go first, as at the game's end: the logger's last line goes into the folder.
    DestructionManager::GetSingleton()->destroy_objects();
    std::error_code ignored;
    std::filesystem::remove_all(theScratch, ignored);
}

const std::string& HeadlessScratchFolder()
{
    return theScratch;
}
