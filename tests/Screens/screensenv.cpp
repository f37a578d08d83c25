/*
 * Brings up the toolkit, the skin and the engine without a window, then lets tests fetch screens
 * and advance the game by hand. StartScreensEnvironment has to succeed first, because the
 * functions that reach for a manager or the engine do not check for null. ScreenFor registers
 * screens on demand, GameTick and SettleGame drive them, and a global GoogleTest environment
 * unregisters them at the end.
 */
#include "screensenv.h"

#include "../privatefolder.h"

#include "Datafile/datafile.h"
#include "Main/audiomanager.h"
#include "Main/engine.h"
#include "Main/particlemanager.h"
#include "Main/resourceprovider.h"
#include "Main/screen.h"
#include "Main/screenfader.h"
#include "Main/screenmanager.h"
#include "Main/skinmanager.h"
#include "Main/widgetmovermanager.h"
#include "Toolkit/font.h"
#include "Toolkit/toolkit.h"
#include "storycrc.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Null/Renderer.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>

namespace {
std::string theDataFolder;

class ScreensEnvironment : public ::testing::Environment
{
public:
    // GoogleTest calls this after the last test but before main returns, so static destruction has
    // not begun.
    void TearDown() override
    {
        RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
        if (screens == nullptr)
            return;
        // A copy is sorted because the table is kept in its own order. ScreenFor registers only
        // what a test asked for, so entries without a screen are passed over.
        std::vector<RenaiScreenEntry> entries(std::begin(RENAI_SCREENS), std::end(RENAI_SCREENS));
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.cleanupOrder < b.cleanupOrder; });
        for (const RenaiScreenEntry& entry : entries)
            if (screens->Get(entry.name) != nullptr)
                screens->UnregisterScreen(entry.name);
    }
};
// Runs before main, as the initialiser of a namespace-scope variable. GoogleTest owns the object
// from here on, so it must not be deleted.
const auto* const theEnvironment = ::testing::AddGlobalTestEnvironment(new ScreensEnvironment);
}  // namespace

bool StartScreensEnvironment()
{
    if (CEGUI::System::getSingletonPtr() != nullptr)
        return true;
    // mkdtemp replaces the six X in place, so the string must be writable and holds the real
    // folder name afterwards.
    std::string folder = (RenaiTestScratchRoot() / "bq-screens.XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        return false;
    // Set before the toolkit and the engine start, so that a lookup of these folders during their
    // start lands in the scratch folder.
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    std::filesystem::create_directories(folder + "/data");
    // The relative ./datafiles paths below resolve against this folder.
    std::filesystem::current_path(BQ_BINARY_DIR "/content");

    CEGUI::NullRenderer& renderer = CEGUI::NullRenderer::create();
    auto* provider = new RenaiResourceProvider;
    provider->setDefaultResourceGroup("normal");
    RenaiToolkitStart(renderer, provider, (folder + "/CEGUI.log").c_str());
    const CEGUI::Sizef screen(1024, 768);
    renderer.setDisplaySize(screen);
    CEGUI::System::getSingleton().notifyDisplaySizeChanged(screen);
    // The Null renderer leaves the cursor unconstrained, which loses injected positions.
    const CEGUI::Rectf area(0, 0, 1024, 768);
    CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor().setConstraintArea(&area);
    CEGUI::SchemeManager::getSingleton().createFromFile("./datafiles/tavoni/schemes/skin.scheme");
    for (const auto& font : std::filesystem::directory_iterator("./datafiles/tavoni/fonts"))
        if (font.path().extension() == ".font")
            RenaiCreateFont(font.path().string());
    RenaiSkinManager::GetSingleton()->mySkinName = "tavoni";

    if (DfInit(nullptr, 1) != 0 || DfLoadMain(nullptr, nullptr) != 0)
        return false;
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    engine->SetStoryDataCrcs(BQ_STORY_CRC_NONVOLATILES, BQ_STORY_CRC_GLOBALS,
                             BQ_STORY_CRC_VOLATILES);
    // Init gets a pointer into the file-level string, which stays valid after this function
    // returns; one into the local folder would not.
    theDataFolder = folder + "/data";
    return engine->Init(theDataFolder.c_str()) == 0;
}

const std::string& ScreensDataFolder()
{
    return theDataFolder;
}

RenaiScreen* ScreenFor(const std::string& name)
{
    RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
    if (RenaiScreen* screen = screens->Get(name))
        return screen;
    // A name that is not in the table registers nothing, and the last lookup then finds no screen.
    for (const RenaiScreenEntry& entry : RENAI_SCREENS)
        if (name == entry.name)
            screens->RegisterScreen(entry.name, entry.type);
    return screens->Get(name);
}

void GameTick(int ticks)
{
    for (int i = 0; i < ticks; ++i)
    {
        RenaiScreenManager::GetSingleton()->Tick();
        RenaiScreenFader::GetSingleton()->Tick();
        RenaiAudioManager::GetSingleton()->Tick();
        RenaiParticleManager::GetSingleton()->Tick();
        RenaiWidgetMoverManager::GetSingleton()->Tick();
    }
}

void SettleGame(RenaiScreen* alsoTick, int limit)
{
    RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
    RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
    // The conditions are checked before each tick, so a game already at rest is not advanced at
    // all.
    for (int i = 0; i < limit && (!movers->IsEmpty() || RenaiEngine::GetSingleton()->IsBusy() ||
                                  !fader->IsDone());
         ++i)
    {
        // GameTick already ticks the current screen, so ticking it here too would run it twice per
        // step. The test is repeated on each pass because a tick may change the current screen.
        if (alsoTick != nullptr && screens->Get(screens->GetCurrentScreen()) != alsoTick)
            alsoTick->Tick();
        GameTick();
    }
}

SavedOmakeStates::SavedOmakeStates()
{
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    for (uint32_t id : engine->GetOmakeWellOrderedList())
    {
        const SerdesOmake* omake = engine->GetOmake(id);
        myStates.emplace_back(omake->counter, omake->seen);
    }
}

SavedOmakeStates::~SavedOmakeStates()
{
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    const EgOmakeList& ids = engine->GetOmakeWellOrderedList();
    // States are matched to records by position, so the list must keep its order in between; the
    // second bound guards against a list that has grown.
    for (size_t i = 0; i < ids.size() && i < myStates.size(); ++i)
    {
        SerdesOmake* omake = engine->GetOmake(ids[i]);
        omake->counter = myStates[i].first;
        omake->seen = myStates[i].second;
    }
}
