// The toolkit's OpenGL renderer header brings GLEW, which must come before any other GL header.
#include <CEGUI/RendererModules/OpenGL/GLRenderer.h>

#include "Main/client.h"

#include "Datafile/datafile.h"
#include "Main/audiomanager.h"
#include "Main/buttonanimationmanager.h"
#include "Main/clientrandom.h"
#include "Main/config.h"
#include "Main/drawwarmup.h"
#include "Main/engine.h"
#include "Main/frametimes.h"
#include "Main/inputscript.h"
#include "Main/image.h"
#include "Main/keys.h"
#include "Main/logger.h"
#include "Main/models.h"
#include "Main/paperdollmanager.h"
#include "Main/particlemanager.h"
#include "Main/projection.h"
#include "Main/resourceprovider.h"
#include "Main/screen.h"
#include "Main/screenfader.h"
#include "Main/screenmanager.h"
#include "Main/screenshot.h"
#include "Main/skinmanager.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetopengl.h"
#include "Main/windowtypes.h"
#include "Platform/platclock.h"
#include "Platform/platform.h"
#include "Platform/platlog.h"
#include "Settings/folders.h"
#include "Toolkit/framechange.h"
#include "Toolkit/frameclip.h"
#include "Toolkit/framerenderer.h"
#include "Toolkit/font.h"
#include "Toolkit/toolkit.h"
#include "Utilities/assertion.h"
#include "Utilities/memoryusage.h"

#include <CEGUI/CEGUI.h>

#include <GL/gl.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

namespace {
constexpr int theTimerIntervalMs = 20;
constexpr float theTimePulse = 0.02f;
// A primary button pressed this soon after the window gained the focus is the click that
// activated it: neither it nor its release counts.
// A press this soon after the focus came back is the click that brought it (200 ms). Counted in
// ticks, so that a scripted click a number of ticks later counts however busy the machine is.
constexpr int64_t theActivationClickTicks = 10;
// How often the main loop hands freed heap memory back to the system. The return itself is
// off the tick, but what the next frames take again is faulted back in on the game thread, a
// few milliseconds on a virtual machine; events return their memory at their start and end.
// Without the memory-return thread, no return runs on the game thread more often than this.
constexpr int64_t theMemoryReturnInterval = theCallerMemoryReturnIntervalMs;

const GLfloat theLightPosition[4] = {-1.0f, 0.75f, -1.0f, 1.0f};
const GLfloat theLightAmbient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
const GLfloat theLightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};

struct FontGroup
{
    const char* minor;
    int bar;
    std::vector<const char*> files;
};

const FontGroup theFontGroups[] = {
    {"Fontin Regular",
     25,
     {"/fonts/Fontin-Regular-10.font", "/fonts/Fontin-Regular-12.font",
      "/fonts/Fontin-Regular-14.font", "/fonts/Fontin-Regular-16.font",
      "/fonts/Fontin-Regular-18.font", "/fonts/Fontin-Regular-20.font",
      "/fonts/Fontin-Regular-42.font", "/fonts/Fontin-Regular-45.font"}},
    {"Fontin Smallcaps",
     26,
     {"/fonts/Fontin-SmallCaps-10.font", "/fonts/Fontin-SmallCaps-12.font",
      "/fonts/Fontin-SmallCaps-14.font", "/fonts/Fontin-SmallCaps-16.font",
      "/fonts/Fontin-SmallCaps-20.font"}},
    {"Fontin Bold", 27, {"/fonts/Fontin-Bold-8.font", "/fonts/Fontin-Bold-16.font"}},
    {"Fontin Italics", 28, {"/fonts/Fontin-Italic-12.font", "/fonts/Fontin-Italic-14.font"}},
    {"Delicious Heavy",
     29,
     {"/fonts/Delicious-Heavy-16.font", "/fonts/Delicious-Heavy-18.font",
      "/fonts/Delicious-Heavy-28.font"}},
    {"DejaVu Sans Regular",
     30,
     {"/fonts/DejaVuSans-Regular-12.font", "/fonts/DejaVuSans-Regular-14.font",
      "/fonts/DejaVuSans-Regular-16.font"}},
    {"DejaVu Sans Bold", 31, {"/fonts/DejaVuSans-Bold-14.font", "/fonts/DejaVuSans-Bold-16.font"}},
    {"DejaVu Sans Bold Italic", 33, {"/fonts/DejaVuSans-BoldItalic-16.font"}},
};

constexpr const char* theDatafileList = "datafiles/checksums.txt";
constexpr uint32_t theOpeningMovieOmakeId = story::kOpeningMovieOmake;

RenaiLogger* Log()
{
    return RenaiLogger::GetSingleton();
}

int AllegroTraceHandler(const char* text)
{
    std::printf("%s", text);
    return 1;
}

// The data-file layer's errors are missing or damaged resources: the game ends cleanly.
void DataFileLog(int level, const char* text)
{
    if (level == RENAI_LOG_ERROR)
        Log()->Quit("%s", text);
    Log()->Write(level, "%s", text);
}

void PlatformLog(int level, const char* text)
{
    Log()->Write(level, "%s", text);
}

using ProgressLock = MutexLock;

RenaiScreen* CurrentScreen()
{
    RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
    return screens->Get(screens->GetCurrentScreen());
}

CEGUI::GUIContext& Gui()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

int ScreenWidth()
{
    return RenaiConfig::GetSingleton()->GetInt("ScreenWidth");
}

int ScreenHeight()
{
    return RenaiConfig::GetSingleton()->GetInt("ScreenHeight");
}
}  // namespace

RenaiClient::RenaiClient() : myProgressMutex(MutexCreate())
{
    RegisterDestructor(9);
    RENAI_ASSERT(MutexIsValid(myProgressMutex));
    SetTickFunctions({});
    SetFrameFunctions(nullptr, nullptr, nullptr);
    Log()->Write(RENAI_LOG_INFO, "RenaiClient initialized.");
}

RenaiClient::~RenaiClient()
{
    MutexDestroy(myProgressMutex);
    Log()->Write(RENAI_LOG_INFO, "RenaiClient deinitialized.");
}

void RenaiClient::SetTickFunctions(std::vector<TickFunction> ticks)
{
    if (!ticks.empty())
    {
        myTicks = std::move(ticks);
        return;
    }
    // The per-tick managers in their order: the dolls first, so the script sees them current.
    myTicks = {
        [] { RenaiPaperDollManager::GetSingleton()->Tick(); },
        [] { RenaiButtonAnimationManager::GetSingleton()->Tick(); },
        [] { RenaiScreenManager::GetSingleton()->Tick(); },
        [] { RenaiScreenFader::GetSingleton()->Tick(); },
        [] { RenaiAudioManager::GetSingleton()->Tick(); },
        [] { RenaiParticleManager::GetSingleton()->Tick(); },
        [] { RenaiWidgetMoverManager::GetSingleton()->Tick(); },
    };
}

void RenaiClient::SetFrameFunctions(std::function<void()> render,
                                    std::function<bool()> redrawPending,
                                    std::function<void(float)> timePulse)
{
    myRender = render ? std::move(render) : [this] { RenderScene(); };
    // What the last frame showed was the last renderer's: the new one has drawn nothing yet.
    myWindowBlack = false;
    myRedrawPending = redrawPending ? std::move(redrawPending) : [this] {
        return mySystem != nullptr && mySystem->getDefaultGUIContext().isDirty();
    };
    myTimePulse = timePulse ? std::move(timePulse) : [this](float seconds) {
        if (mySystem == nullptr)
            return;
        mySystem->injectTimePulse(seconds);
        mySystem->getDefaultGUIContext().injectTimePulse(seconds);
    };
}

std::string RenaiClient::GetAppDataPath()
{
    return SettingsAppDataFolder();
}

void RenaiClient::SetProgressBar(int value)
{
    ProgressLock lock(myProgressMutex);
    myProgressValue = value;
}

void RenaiClient::SetProgressTextMajor(const char* text)
{
    ProgressLock lock(myProgressMutex);
    std::snprintf(myProgressTextMajor, sizeof(myProgressTextMajor), "%s", text);
}

void RenaiClient::SetProgressTextMinor(const char* text)
{
    ProgressLock lock(myProgressMutex);
    std::snprintf(myProgressTextMinor, sizeof(myProgressTextMinor), "%s", text);
}

RenaiClient::Progress RenaiClient::GetProgress() const
{
    ProgressLock lock(myProgressMutex);
    return {myProgressValue, myProgressTextMajor, myProgressTextMinor};
}

void RenaiClient::PostWindowActions(int loadWindowAction, int mainWindowAction)
{
    ProgressLock lock(myProgressMutex);
    // 0 posts nothing: a pending action stays for the timer (the next run's load thread may post
    // before the timer has carried out the clean-up's hide).
    if (loadWindowAction != 0)
        myLoadWindowAction = loadWindowAction;
    if (mainWindowAction != 0)
        myMainWindowAction = mainWindowAction;
}

void RenaiClient::CheckConfig()
{
    RenaiConfig* config = RenaiConfig::GetSingleton();
    const int width = config->GetInt("ScreenWidth");
    const int height = config->GetInt("ScreenHeight");
    const struct
    {
        int width, height;
    } sizes[] = {{1024, 768}, {800, 600}, {640, 480}};
    // A hand-edited or foreign settings file is corrected, and the log says what was ignored.
    const auto replace = [config](const char* key, int value, int used) {
        Log()->Write(RENAI_LOG_WARNING,
                     "Setting %s = %d is not a supported screen size; using %d instead.", key,
                     value, used);
        config->SetInt(key, used);
    };
    for (const auto& size : sizes)
    {
        if (width != size.width)
            continue;
        if (height != size.height)
            replace("ScreenHeight", height, size.height);
        return;
    }
    replace("ScreenWidth", width, 1024);
    if (height != 768)
        replace("ScreenHeight", height, 768);
}

int RenaiClient::Run()
{
    CheckConfig();
    RenaiConfig* config = RenaiConfig::GetSingleton();
    PlatSetLogSink(&PlatformLog);
    if (!PlatInit() ||
        !PlatCreateWindows("Brenmoor Quennary", ScreenWidth(), ScreenHeight(), nullptr))
    {
        PlatShutdown();
        return -1;
    }

    // A fixed threshold keeps each big buffer (decoded pictures, textures) in a mapping of its
    // own, handed back to the system when freed. Left sliding, it rises as the first run's
    // clean-up frees them, and the next run's copies land in the arenas, where they fragment
    // and each run-again cycle peaks a little higher than the one before.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);

    for (int run = 1; myRunAgain; ++run)
    {
        myRunAgain = false;
        // Each run's own peak: what one run leaves behind shows as a higher peak in the next.
        const long residentAtStart = ReadMemoryUsage().residentKiB;
        if (myTestOptions.reruns > 0)
            ResetPeakMemory();
        PlatShowSystemCursor(true);
        myIsCursorShown = true;
        PlatSetMainWindowSize(ScreenWidth(), ScreenHeight());
        PlatCreateContext(ScreenWidth(), ScreenHeight(), config->GetBool("FullScreen"));
        InitGameStatePre();
        StartWorkerThreads();
        // The load thread makes the context current for itself.
        PlatReleaseCurrent();
        {
            ProgressLock lock(myProgressMutex);
            myLoading = true;
        }
        myWorkers.StartLoad([this] { LoadThreadFunction(this); });
        PlatRunLoop(&RenaiClient::EventHandler, &RenaiClient::TimerHandler, this,
                    theTimerIntervalMs);
        CleanupGameState();
        PlatMakeCurrent();
        RenaiDropSpareTextures();
        PlatDestroyContext();
        // The load thread built the run in an allocator arena of its own; what the clean-up gave
        // back there stays resident unless it is handed to the system, and the next run's load
        // thread may well be given another arena.
        ReturnFreeMemory();
        if (myTestOptions.reruns > 0)
        {
            const MemoryUsage memory = ReadMemoryUsage();
            Log()->Write(RENAI_LOG_INFO,
                         "Run %d memory: resident %ld KiB at the start, peak %ld KiB, "
                         "resident %ld KiB (%ld KiB anonymous) after the clean-up, heap in use "
                         "%lld bytes.",
                         run, residentAtStart, memory.peakKiB, memory.residentKiB,
                         memory.anonymousKiB, memory.heapInUse);
        }
    }

    PlatDestroyWindows();
    PlatShutdown();
    PlatSetLogSink(nullptr);
    return 0;
}

void RenaiClient::Quit()
{
    {
        ProgressLock lock(myProgressMutex);
        if (myLoading)
        {
            // The load thread still builds what the clean-up would take down.
            if (!myQuitPending)
                Log()->Write(RENAI_LOG_INFO,
                             "Quit requested while loading; quitting once loading has finished.");
            myQuitPending = true;
            return;
        }
    }
    DoQuit();
}

void RenaiClient::DoQuit()
{
    PlatShowMainWindow(false);
    PlatQuitLoop();
}

void RenaiClient::InitGameStatePre()
{
    int resolution = 0;
    switch (ScreenWidth())
    {
    case 1024:
        resolution = 1;
        break;
    case 800:
        resolution = 2;
        break;
    case 640:
        resolution = 3;
        break;
    default:
        RENAI_ASSERT(false);
    }
    myTickDuration = 20;
    myRenderInterval = 20;
    myLastTime = PlatNowMs();
    myTicksShown = 0;

    DfRegisterTraceHandler(&AllegroTraceHandler);
    DfSetLogFunction(&DataFileLog);
    // The media library installs its own handlers for the termination signals, which end the
    // process at once; the window layer's handlers turn them into a quit the client carries out.
    struct sigaction terminate = {};
    struct sigaction interrupt = {};
    sigaction(SIGTERM, nullptr, &terminate);
    sigaction(SIGINT, nullptr, &interrupt);
    const int result = DfInit(nullptr, resolution);
    sigaction(SIGTERM, &terminate, nullptr);
    sigaction(SIGINT, &interrupt, nullptr);
    if (result != 0)
        Log()->Quit("Failed initializing datafile facility.");
    // Written by the content build; every datafile is checked against it before it is read.
    if (DfLoadChecksums(theDatafileList) != 0)
        Log()->Quit("Cannot read the datafile list %s: the resources folder is incomplete.",
                    theDatafileList);
    myDataFilesInitialized = true;
}

void* RenaiClient::LoadThreadFunction(void* client)
{
    RENAI_ASSERT(client);
    const int retval = static_cast<RenaiClient*>(client)->InitGameState();
    RENAI_ASSERT(retval == 0);
    return nullptr;
}

int RenaiClient::InitEngine()
{
    return RenaiEngine::get_instance()->Init(GetAppDataPath().c_str());
}

void RenaiClient::DeinitEngine()
{
    RenaiEngine::GetSingleton()->Deinit();
}

bool RenaiClient::IsOpeningMovieLocked(RenaiEngine& engine)
{
    // Asked of the map first: the engine's own lookup would stop on a bare assertion.
    const EgOmakeMap& items = engine.GetOmakeMap();
    const auto found = items.find(theOpeningMovieOmakeId);
    const SerdesOmake* item = found == items.end() ? nullptr : found->second;
    if (item == nullptr)
        Log()->Fatal("The story data has no opening movie extras item (%08x).",
                     theOpeningMovieOmakeId);
    // A counter at or below 0 counts as unlocked.
    return item->counter > 0;
}

int RenaiClient::InitGameState()
{
    PostWindowActions(1, 0);
    SetProgressBar(0);
    SetProgressTextMajor("");
    SetProgressTextMinor("");

    RenaiLogger* log = Log();
    log->Write(RENAI_LOG_INFO, "Client initializing.");
    const uint32_t seed = myTestOptions.seed >= 0 ? static_cast<uint32_t>(myTestOptions.seed)
                                                  : static_cast<uint32_t>(std::time(nullptr));
    RenaiRandomSeed(seed);
    log->Write(RENAI_LOG_INFO, "Random seed %u.", static_cast<unsigned>(seed));
    log->Write(RENAI_LOG_INFO, "Creating window.");
    if (myTestOptions.loadDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(myTestOptions.loadDelayMs));
    SetProgressTextMajor("Creating main window...");
    SetProgressBar(5);

    SetProgressTextMajor("Initializing game engine...");
    SetProgressBar(10);
    const int engineResult = InitEngine();
    RenaiEngine::GetSingleton()->SetNewGameSeed(myTestOptions.seed);
    if (engineResult != 0)
        log->Quit("Could not read the story data %s or %s (error %d).",
                  RenaiEngine::NonVolatilesPath(), RenaiEngine::GlobalsPath(), engineResult);
    myEngineInitialized = true;

    SetProgressTextMajor("Initializing OpenGL subsystem...");
    SetProgressBar(15);
    log->Write(RENAI_LOG_INFO, "Initializing OpenGL.");
    PlatMakeCurrent();
    InitOpenGL();
    // First, while the heap is small: what building the programs frees is used by the loading
    // that follows, not added to its peak.
    RenaiWarmUpMenuDrawStates();

    log->Write(RENAI_LOG_INFO, "Setting skin.");
    const std::string skin = "tavoni";
    RenaiSkinManager::GetSingleton()->mySkinName = skin;
    const std::string skinFolder = "./datafiles/" + skin;

    try
    {
        myResourceProvider = new RenaiResourceProvider();
        myResourceProvider->setDefaultResourceGroup("normal");

        SetProgressTextMajor("Initializing GUI subsystem...");
        log->Write(RENAI_LOG_INFO, "Initializing CEGUI.");
        SetProgressTextMinor("OpenGL renderer");
        SetProgressBar(20);
        // Most of the skin's pictures belong to screens a game may never open: each is decoded
        // and uploaded when first drawn.
        myRenderer = &RenaiFrameRenderer::Create(
            CEGUI::Sizef(static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight())),
            true);

        SetProgressTextMinor("Base graphics engine");
        SetProgressBar(23);
        const std::string toolkitLog = GetAppDataPath() + "/CEGUI.log";
        std::string toolkitLogFailure;
        mySystem =
            &RenaiToolkitStart(*myRenderer, myResourceProvider, toolkitLog, &toolkitLogFailure);
        if (!toolkitLogFailure.empty())
            log->Write(RENAI_LOG_WARNING,
                       "Could not make the toolkit's log %s (%s); the game runs without it.",
                       toolkitLog.c_str(), toolkitLogFailure.c_str());
        RenaiRegisterWindowTypes();

        log->Write(RENAI_LOG_INFO, "Loading CEGUI Scheme.");
        SetProgressTextMinor("Scheme manager");
        CEGUI::SchemeManager::getSingleton().createFromFile(skinFolder + "/schemes/skin.scheme",
                                                            "");

        SetProgressTextMajor("Loading fonts...");
        log->Write(RENAI_LOG_INFO, "Loading CEGUI Font.");
        mySystem->notifyDisplaySizeChanged(
            CEGUI::Sizef(static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight())));
        for (const FontGroup& group : theFontGroups)
        {
            SetProgressTextMinor(group.minor);
            SetProgressBar(group.bar);
            for (const char* file : group.files)
                RenaiCreateFont(skinFolder + file);
        }
        myFontsCreated = true;

        log->Write(RENAI_LOG_INFO, "Setting default CEGUI cursor.");
        mySystem->getDefaultGUIContext().getMouseCursor().setDefaultImage(skin + "/MouseArrow");
        // The system's cursor shows until the pointer first moves over the window.
        mySystem->getDefaultGUIContext().getMouseCursor().hide();
        mySystem->getDefaultGUIContext().setDefaultTooltipType(skin + "/Tooltip");
    }
    catch (const CEGUI::Exception& e)
    {
        log->Fatal("Could not start the interface toolkit: %s", e.getMessage().c_str());
    }

    SetProgressTextMajor("Loading main datafile...");
    SetProgressBar(35);
    BeginDataFileProgress(35, 70, 35, 223);
    if (DfLoadMain(&RenaiClient::DataFileLoadCallback, this) != 0)
        log->Quit("Could not load the main datafile datafiles/media/tavoni.dat.");
    if (RenaiModels::GetSingleton()->Init() != 0)
        RENAI_ASSERT(0);

    SetProgressTextMajor("Initializing screens...");
    for (const RenaiScreenEntry& screen : RENAI_SCREENS)
    {
        SetProgressTextMinor(screen.loadingText);
        SetProgressBar(screen.progress);
        RenaiScreenManager::GetSingleton()->RegisterScreen(screen.name, screen.type);
    }
    SetProgressTextMajor("Done.");
    SetProgressTextMinor("");
    SetProgressBar(100);

    Switch2D();
    if (IsOpeningMovieLocked(*RenaiEngine::GetSingleton()))
        RenaiScreenManager::GetSingleton()->ShowScreen("SplashMovie", false);
    else
        RenaiScreenManager::GetSingleton()->ShowScreen("MainMenu", true);

    // The main thread draws from now on.
    glFinish();
    RenaiAllowSceneDrawStates();
    PlatReleaseCurrent();
    ProgressLock lock(myProgressMutex);
    myLoadWindowAction = 2;
    myMainWindowAction = 1;
    myLoading = false;
    return 0;
}

void RenaiClient::BeginDataFileProgress(int start, int end, int threshold, int total)
{
    myProgressStart = start;
    myProgressEnd = end;
    myProgressThreshold = threshold;
    myProgressTotal = total;
    myProgressCount = 0;
}

void RenaiClient::DataFileLoadCallback(DfObject*, void* user)
{
    RENAI_ASSERT(user);
    RenaiClient* client = static_cast<RenaiClient*>(user);
    ++client->myProgressCount;
    const double share = static_cast<double>(client->myProgressCount) / client->myProgressTotal;
    int value = client->myProgressStart +
                static_cast<int>(share * (client->myProgressEnd - client->myProgressStart));
    // More objects than expected leave the bar at its end.
    if (value > client->myProgressEnd)
        value = client->myProgressEnd;
    if (value <= client->myProgressThreshold)
        return;
    char text[80];
    std::snprintf(text, sizeof(text), "%d out of %d", client->myProgressCount,
                  client->myProgressTotal);
    client->SetProgressTextMinor(text);
    client->SetProgressBar(value);
}

void RenaiClient::CleanupGameState()
{
    PostWindowActions(0, 2);
    {
        ProgressLock lock(myProgressMutex);
        myQuitPending = false;
    }
    PlatMakeCurrent();

    RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
    std::vector<const RenaiScreenEntry*> cleanup;
    for (const RenaiScreenEntry& screen : RENAI_SCREENS)
        cleanup.push_back(&screen);
    std::sort(cleanup.begin(), cleanup.end(),
              [](auto* a, auto* b) { return a->cleanupOrder < b->cleanupOrder; });
    for (const RenaiScreenEntry* screen : cleanup)
    {
        if (screens->Get(screen->name) != nullptr)
            screens->UnregisterScreen(screen->name);
    }
    // Movers of this run point into its windows, particle groups into its models.
    RenaiWidgetMoverManager::GetSingleton()->Clear();
    RenaiParticleManager::GetSingleton()->Clear();
    RenaiScreenFader::GetSingleton()->Reset();
    // A later run's window has shown nothing yet.
    myLastFrameHidden = false;
    // Streams read the data files, which go at the end of the run.
    RenaiAudioManager::GetSingleton()->KillAudioLoop();
    // Nothing of the run may still be worked on once the toolkit, the data files and GL go.
    myWorkers.Stop();
    Log()->Write(RENAI_LOG_INFO, "Worker threads joined.");

    if (myFontsCreated)
    {
        CEGUI::FontManager::getSingleton().destroyAll();
        myFontsCreated = false;
    }
    if (mySystem != nullptr)
    {
        Log()->Write(RENAI_LOG_INFO, "Stopping CEGUI.");
        RenaiToolkitStop();
    }
    mySystem = nullptr;
    myWatchingToolkit = false;
    delete myResourceProvider;
    myResourceProvider = nullptr;
    RenaiModels::GetSingleton()->Cleanup();
    if (myRenderer != nullptr)
        CEGUI::OpenGLRenderer::destroy(*myRenderer);
    myRenderer = nullptr;
    if (myEngineInitialized)
    {
        DeinitEngine();
        myEngineInitialized = false;
    }
    RenaiPaperDollManager::GetSingleton()->Reset();
    DfUnloadMain();
    if (myDataFilesInitialized)
    {
        DfCleanup();
        myDataFilesInitialized = false;
    }
    Log()->Write(RENAI_LOG_INFO, "RenaiClient deinitialized.");
}

void RenaiClient::InitOpenGL() const
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearAccum(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
    glCullFace(GL_BACK);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, theLightPosition);
    glLightfv(GL_LIGHT0, GL_AMBIENT, theLightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, theLightDiffuse);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
}

void RenaiClient::TimerHandler(void* client)
{
    RENAI_ASSERT(client);
    static_cast<RenaiClient*>(client)->OnTimer();
}

void RenaiClient::EventHandler(const PlatEvent& event, void* client)
{
    RENAI_ASSERT(client);
    RenaiClient* self = static_cast<RenaiClient*>(client);
    // A scripted run gets its input from the script alone: the pointer of the display (or its
    // focus changes) must not move what the script placed. Requests to end and exposures still
    // count.
    const bool endRequest = event.kind == PlatEventKind::Close || event.kind == PlatEventKind::Quit;
    if (self->myTestOptions.inputScript != nullptr && !endRequest &&
        event.kind != PlatEventKind::Exposed)
        return;
    self->HandleEvent(event);
}

void RenaiClient::OnTimer()
{
    int loadAction = 0;
    int mainAction = 0;
    bool quitNow = false;
    {
        ProgressLock lock(myProgressMutex);
        loadAction = myLoadWindowAction;
        mainAction = myMainWindowAction;
        myLoadWindowAction = 0;
        myMainWindowAction = 0;
        quitNow = myQuitPending && !myLoading;
    }
    switch (loadAction)
    {
    case 0:
        break;
    case 1:
        PlatShowLoadWindow(true);
        break;
    case 2:
        PlatShowLoadWindow(false);
        break;
    default:
        RENAI_ASSERT(false);
    }
    switch (mainAction)
    {
    case 0:
        break;
    case 1:
        if (!RenaiConfig::GetSingleton()->GetBool("FullScreen"))
            PlatCentreMainWindow();
        PlatShowMainWindow(true);
        // From here on the toolkit's windows change on this thread only.
        if (!myWatchingToolkit && mySystem != nullptr)
        {
            RenaiWatchToolkitChanges();
            myWatchingToolkit = true;
        }
        myDoUpdate = true;
        myTicksShown = 0;
        break;
    case 2:
        myDoUpdate = false;
        PlatShowMainWindow(false);
        break;
    default:
        RENAI_ASSERT(false);
    }
    if (PlatIsLoadWindowVisible())
    {
        const Progress progress = GetProgress();
        PlatSetLoadWindowProgress(progress.value, progress.major.c_str(), progress.minor.c_str());
    }
    if (quitNow)
    {
        {
            ProgressLock lock(myProgressMutex);
            myQuitPending = false;
        }
        DoQuit();
        return;
    }
    if (myDoUpdate)
        Update();
}

void RenaiClient::Update()
{
    // Timed only when a measuring run asks for it.
    RenaiFrameTimes* const times = myTestOptions.frameTimes;
    RenaiFrameTimes::Pass pass;
    if (times != nullptr)
    {
        pass.logLinesBefore = RenaiLogger::LinesWritten();
        pass.start = RenaiFrameTimes::Stamp::Now();
    }
    const int64_t passStart = PlatNowMs();
    int64_t now = passStart;
    if (myResetTicks)
    {
        myResetTicks = false;
        myLastTime = now;
    }
    // A clock that went backwards adds nothing.
    const int64_t elapsed = now > myLastTime ? now - myLastTime : 0;
    myTickAccumulator += elapsed;
    myRenderAccumulator += elapsed;

    while (myTickAccumulator >= myTickDuration)
    {
        RunTick();
        ++pass.ticks;
        if (myResetTicks)
        {
            myResetTicks = false;
            now = PlatNowMs();
            break;
        }
        myTickAccumulator -= myTickDuration;
        // A screenshot shows the tick that asked for it; the ticks owed run on the next update.
        if (myScreenshotDue)
            break;
    }

    if (times != nullptr)
    {
        pass.ticksDone = RenaiFrameTimes::Stamp::Now();
        pass.frameStart = pass.frameEnd = pass.ticksDone;
    }
    const unsigned long framesShown = myFramesShown;
    if (myRedrawPending() || myScreenshotDue || myRenderAccumulator > myRenderInterval)
    {
        myRenderAccumulator = 0;
        myRender();
        pass.frame = true;
        if (times != nullptr)
            pass.frameEnd = RenaiFrameTimes::Stamp::Now();
    }
    if (myWindowBlack)
        pass.shown = RenaiFrameTimes::Shown::Black;
    else if (myFramesShown != framesShown)
        pass.shown = RenaiFrameTimes::Shown::Changed;
    myTimePulse(theTimePulse);
    // A frame's draws leave freed memory between what stays, which the allocator keeps. A pass
    // over a tick long most likely made drawing programs or textures, whose building freed
    // megabytes: those go back at once, before the next such pass stacks its own on them.
    const bool longPass = PlatNowMs() - passStart > myTickDuration;
    if (longPass || now - myLastMemoryReturn >= theMemoryReturnInterval)
    {
        myLastMemoryReturn = now;
        ReturnFreeMemorySoon();
    }
    myLastTime = now;
    if (times != nullptr)
    {
        pass.end = RenaiFrameTimes::Stamp::Now();
        pass.logLinesAfter = RenaiLogger::LinesWritten();
        if (myTestOptions.inputScript != nullptr)
            pass.scriptLine = myTestOptions.inputScript->GetLastLineRun();
        times->Record(pass);
    }
}

void RenaiClient::RunTick()
{
    for (const TickFunction& tick : myTicks)
        tick();

    ++myTicksShown;
    if (myTestOptions.screenshotAfterTicks > 0 &&
        myTicksShown == myTestOptions.screenshotAfterTicks)
        RequestScreenshot(myTestOptions.screenshotPath);
    if (myTestOptions.inputScript != nullptr)
        myTestOptions.inputScript->OnTick(Log()->GetLogFilePath());
    if (myTestOptions.quitAfterTicks > 0 && myTicksShown == myTestOptions.quitAfterTicks)
    {
        if (myRerunsDone < myTestOptions.reruns)
        {
            ++myRerunsDone;
            SetShouldRunAgain();
        }
        Quit();
    }
}

bool RenaiClient::IsSceneStill()
{
    RenaiScreen* screen = CurrentScreen();
    const bool screenStill = screen == nullptr || screen->IsStill();
    return screenStill && RenaiScreenFader::GetSingleton()->IsDone() &&
           RenaiWidgetMoverManager::GetSingleton()->IsStill();
}

namespace {
// Frames a packed picture stays a texture after it was last drawn: five seconds at 50 frames.
constexpr int theIdlePictureFrames = 250;
// Changed areas a frame's copies are planned from; joining them takes time growing with the cube
// of their count.
constexpr size_t theMostAreasCopied = 64;

// Where the toolkit's cursor can draw: its image is placed by its own offset around the point.
RenaiFrameArea CursorArea(const CEGUI::Image* image, const CEGUI::Vector2f& at)
{
    CEGUI::Sizef size(32.0f, 32.0f);
    CEGUI::Vector2f offset(0.0f, 0.0f);
    if (image != nullptr)
    {
        size = image->getRenderedSize();
        offset = image->getRenderedOffset();
    }
    const float reachX = size.d_width + std::fabs(offset.d_x);
    const float reachY = size.d_height + std::fabs(offset.d_y);
    return {at.d_x - reachX, at.d_y - reachY, at.d_x + reachX, at.d_y + reachY};
}
}  // namespace

bool RenaiClient::IsFrameDue()
{
    // Custom draws run only while a frame is drawn, so draws since the last check are those of
    // the last frame drawn.
    const bool customDrawn = RenaiTakeCustomDrawCount() > 0;
    // The screen marks the changes it finds in what it draws itself before the scene is asked
    // whether it is still; the particles mark theirs.
    if (RenaiScreen* screen = CurrentScreen())
        screen->MarkChanges();
    const bool still = IsSceneStill() && !customDrawn;
    RenaiParticleManager::GetSingleton()->MarkChangedAreas(static_cast<float>(ScreenWidth()),
                                                           static_cast<float>(ScreenHeight()));
    RenaiWidgetOpenGL::MarkMovedDrawings();
    RenaiFrameDamage damage = RenaiTakeFrameDamage();
    // The toolkit's invalidated windows have marked their areas, empty where nothing of them
    // shows; a redraw asked for without any is drawn whole. The toolkit asks until it has drawn:
    // what it marked answers it until the next frame.
    myToolkitMarked = myToolkitMarked || damage.toolkitMarked;
    if (myRedrawPending() && damage.areas.empty() && !myToolkitMarked)
        damage.AddWhole();
    // The toolkit's cursor is drawn over everything and reports none of its changes.
    if (CEGUI::System* system = CEGUI::System::getSingletonPtr())
    {
        const CEGUI::MouseCursor& cursor = system->getDefaultGUIContext().getMouseCursor();
        const CursorState now{cursor.isVisible(), cursor.getImage(), cursor.getPosition()};
        // The image drawn last may be gone (a run again): its area is kept, not the image.
        const RenaiFrameArea area = CursorArea(now.image, now.position);
        if (!(now == myDrawnCursor))
        {
            damage.Add(myDrawnCursorArea);
            damage.Add(area);
        }
        myDrawnCursor = now;
        myDrawnCursorArea = area;
    }
    // What keeps a scene moving does not say where: its frames, and the first one after it came
    // to rest (the last change shows only there), are drawn whole.
    if (!still || !myLastFrameStill)
        damage.AddWhole();
    // Under a fader that hides the window only its black is drawn, the whole of it once: a frame
    // after that would show the same. What changed meanwhile is drawn with the first frame that
    // shows anything again, which is drawn whole.
    const bool hidden = RenaiScreenFader::GetSingleton()->HidesWindow();
    if (hidden && myLastFrameHidden && !myScreenshotDue)
        return false;
    if (hidden)
        damage.AddWhole();
    if (damage.IsEmpty() && !myScreenshotDue)
        return false;
    myToolkitMarked = false;
    myLastFrameStill = still && !hidden;
    myLastFrameHidden = hidden;
    myFrameDamage = std::move(damage);
    return true;
}

void RenaiClient::DrawScene()
{
    RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
    if (fader->HidesWindow())
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        fader->Draw();
        return;
    }
    // Under a background that fills the window every pixel is drawn anew anyway.
    RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
    if (!screens->BackgroundFillsWindow())
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    screens->DrawBackground();
    RenaiParticleManager::GetSingleton()->RenderBackground();
    if (mySystem != nullptr)
        mySystem->renderAllGUIContexts();
    RenaiParticleManager::GetSingleton()->RenderForeground();
    RenaiScreenManager::GetSingleton()->DrawForeground();
    fader->Draw();
}

void RenaiClient::RenderScene()
{
    // Current first: telling whether a frame is due can make textures (the dolls' pictures
    // about to show).
    PlatMakeCurrent();
    // A frame that would repeat the last one is left undrawn: the window keeps showing it.
    if (!IsFrameDue())
        return;
    ++myFramesShown;
    myWindowBlack = RenaiScreenFader::GetSingleton()->GetLevel() <= 0.0f;
    RenaiWidgetOpenGL::BeginFrame();
    const int width = ScreenWidth();
    const int height = ScreenHeight();
    // Presented by area, the back buffer still holds the last frame: only what changed is drawn
    // again, each rectangle a pass of the whole scene cut to it.
    const bool byArea =
        PlatCanPresentAreas() && RenaiPlanFrame(myFrameDamage, width, height, &myFrameRects);
    if (!byArea)
    {
        myFrameRects.assign(1, RenaiFrameRect{0, 0, width, height});
        DrawScene();
    }
    else
    {
        for (const RenaiFrameRect& rect : myFrameRects)
        {
            RenaiSetFrameClip(rect.x, rect.y, rect.w, rect.h, height);
            DrawScene();
            // Each pass is handed to GL by itself: the software renderer copies its drawing state,
            // tens of kilobytes, into the frame at every change of texture and keeps the copies
            // until they are handed over, all the passes' copies if that waits for the frame.
            glFlush();
        }
        RenaiClearFrameClip();
    }
    glFlush();
    RenaiEndCustomDrawFrame();
    // Pictures kept packed (the dolls' frames) are textures only while they show.
    RenaiReleaseIdlePictures(theIdlePictureFrames);
    const bool checked = byArea && myScreenshotDue && myTestOptions.inputScript != nullptr;
    if (checked)
        CheckFrameDrawnByArea();
    TakeScreenshotIfDue();
    if (!PlatCanPresentAreas())
    {
        PlatSwapBuffers();
        return;
    }
    // The back buffer is whole, so any rectangles holding the changed areas can be copied: the
    // areas themselves are finer than the rectangles drawn, which join areas apart to save passes
    // of the scene. A long list is copied as the rectangles drawn, which are few.
    if (byArea && !checked)
        RenaiFrameAreaRects(myFrameDamage, width, height, &myChangedRects);
    const bool copyAreas = byArea && !checked && myChangedRects.size() <= theMostAreasCopied;
    RenaiPlanFrameCopies(copyAreas ? myChangedRects : myFrameRects, &myFrameCopies);
    for (const RenaiFrameRect& copy : myFrameCopies)
        PlatPresentArea(copy.x, copy.y, copy.w, copy.h);
}

void RenaiClient::CheckFrameDrawnByArea()
{
    // Under a test script, a frame drawn by areas that is also a screenshot is compared with the
    // whole scene drawn again, row by row: an area missed shows as a row that differs.
    const int width = ScreenWidth();
    const int height = ScreenHeight();
    const int strip = 32;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> pixels(rowBytes * strip);
    const auto hashRows = [&](std::vector<size_t>& hashes) {
        hashes.resize(static_cast<size_t>(height));
        for (int y = 0; y < height; y += strip)
        {
            const int rows = std::min(strip, height - y);
            glReadPixels(0, y, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            for (int r = 0; r < rows; ++r)
                hashes[static_cast<size_t>(y + r)] = std::hash<std::string_view>()(std::string_view(
                    reinterpret_cast<const char*>(pixels.data()) + rowBytes * r, rowBytes));
        }
    };
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<size_t> byArea;
    hashRows(byArea);
    DrawScene();
    glFlush();
    std::vector<size_t> whole;
    hashRows(whole);
    int differing = 0;
    int first = -1;
    for (int y = height - 1; y >= 0; --y)
    {
        if (whole[static_cast<size_t>(y)] != byArea[static_cast<size_t>(y)] && differing++ == 0)
            first = height - 1 - y;
    }
    if (differing > 0)
        Log()->Write(RENAI_LOG_ERROR,
                     "A frame drawn by areas differs from the whole frame in %d rows, the first "
                     "%d.",
                     differing, first);
    myFrameRects.assign(1, RenaiFrameRect{0, 0, width, height});
}

void RenaiClient::RequestScreenshot(const std::string& path)
{
    myScreenshotDue = true;
    myScreenshotPath = path;
}

void RenaiClient::TakeScreenshotIfDue()
{
    if (!myScreenshotDue)
        return;
    myScreenshotDue = false;
    if (!RenaiWriteScreenshot(myScreenshotPath.c_str(), ScreenWidth(), ScreenHeight()))
        Log()->Write(RENAI_LOG_WARNING, "Could not write the screenshot %s.",
                     myScreenshotPath.c_str());
    else
        Log()->Write(RENAI_LOG_INFO, "Screenshot written.");
}

void RenaiClient::MouseDisable()
{
    if (CEGUI::System::getSingletonPtr() != nullptr)
        Gui().getMouseCursor().hide();
    myMouseDisabled = true;
}

void RenaiClient::MouseEnable()
{
    if (CEGUI::System::getSingletonPtr() != nullptr)
        Gui().getMouseCursor().show();
    myMouseDisabled = false;
}

void RenaiClient::KeyboardModifiers(uint32_t modifiers)
{
    if (modifiers != myOldModifiers && ((modifiers ^ myOldModifiers) & PlatModCommand) != 0)
    {
        if ((modifiers & PlatModCommand) != 0)
        {
            Gui().injectKeyDown(CEGUI::Key::LeftControl);
        }
        else
        {
            Gui().injectKeyUp(CEGUI::Key::LeftControl);
            RenaiScreenManager::GetSingleton()->HandleKeyUp(PlatScanLeftControl);
        }
    }
    // The toolkit hears Shift too, so that Shift with Tab walks back.
    if (((modifiers ^ myOldModifiers) & PlatModShift) != 0)
    {
        if ((modifiers & PlatModShift) != 0)
            Gui().injectKeyDown(CEGUI::Key::LeftShift);
        else
            Gui().injectKeyUp(CEGUI::Key::LeftShift);
    }
    myOldModifiers = modifiers;
}

void RenaiClient::ForwardMouseButton(int platButton, uint32_t modifiers, bool down)
{
    int button = -1;
    if (platButton == PlatButtonPrimary)
        button = (modifiers & PlatModControl) != 0 ? 1 : 0;
    else if (platButton == PlatButtonSecondary)
        button = 1;
    if (button < 0)
        return;
    const CEGUI::MouseButton toolkitButton = button == 0 ? CEGUI::LeftButton : CEGUI::RightButton;
    RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
    if (down)
    {
        Gui().injectMouseButtonDown(toolkitButton);
        screens->HandleMouseDown(button);
    }
    else
    {
        Gui().injectMouseButtonUp(toolkitButton);
        screens->HandleMouseUp(button);
    }
}

void RenaiClient::HandleEvent(const PlatEvent& event)
{
    // Input can move the cursor or change what it points at; an exposed window lost its picture.
    RenaiMarkFrameChanged();
    if (event.kind == PlatEventKind::Exposed)
        return;
    if (myTestOptions.inputRecorder != nullptr)
        myTestOptions.inputRecorder->Record(event, myTicksShown);
    if (event.kind == PlatEventKind::Close || event.kind == PlatEventKind::Quit)
    {
        Quit();
        return;
    }
    if (event.kind == PlatEventKind::FocusGained)
        myWindowActive = true;
    else if (event.kind == PlatEventKind::FocusLost)
        myWindowActive = false;
    // Input reaches the toolkit once the main window is shown (the load thread has finished).
    if (!myDoUpdate || CEGUI::System::getSingletonPtr() == nullptr)
        return;

    const bool faderIdle = RenaiScreenFader::GetSingleton()->IsDone();
    const bool visible = myDoUpdate;
    RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
    switch (event.kind)
    {
    case PlatEventKind::FocusGained:
        if (!myWasMutedOnFocusLoss)
            audio->Unmute();
        myWasMutedOnFocusLoss = false;
        myIgnoreNextMouseButtonUp = true;
        myFocusGainedTick = myTicksShown;
        return;
    case PlatEventKind::FocusLost:
        myWasMutedOnFocusLoss = audio->IsMuted();
        if (audio->GetMuteOnLostFocus())
            audio->Mute();
        return;
    case PlatEventKind::PointerLeft:
        if (!myIsCursorShown)
        {
            PlatShowSystemCursor(true);
            myIsCursorShown = true;
        }
        Gui().injectMouseLeaves();
        Gui().getMouseCursor().hide();
        if (RenaiScreen* screen = CurrentScreen())
            screen->ResetMouseTrail();
        return;
    case PlatEventKind::MouseMove:
        if (myMouseDisabled || event.y < 0)
            return;
        if (myIsCursorShown)
        {
            PlatShowSystemCursor(false);
            myIsCursorShown = false;
            Gui().getMouseCursor().show();
        }
        RenaiWidgetFrame::MovePointer(static_cast<float>(event.x), static_cast<float>(event.y));
        if (RenaiScreen* screen = CurrentScreen())
        {
            screen->OnMouseMove(static_cast<float>(event.x) / ScreenWidth(),
                                static_cast<float>(event.y) / ScreenHeight());
        }
        return;
    case PlatEventKind::MouseDown:
        if (!myWindowActive || myMouseDisabled || !faderIdle || event.y < 0)
            return;
        if (event.button == PlatButtonPrimary)
        {
            const bool activation = myFocusGainedTick >= 0 &&
                                    myTicksShown - myFocusGainedTick <= theActivationClickTicks;
            myFocusGainedTick = -1;
            if (activation)
                return;  // its release is dropped too
            myIgnoreNextMouseButtonUp = false;
        }
        // A press is the pointer's: what it does starts from the hover the pointer gives.
        RenaiWidgetFrame::PointerTakesOver();
        ForwardMouseButton(event.button, event.modifiers, true);
        return;
    case PlatEventKind::MouseUp:
        if (myMouseDisabled || !faderIdle || event.y < 0)
            return;
        if (myIgnoreNextMouseButtonUp)
        {
            myIgnoreNextMouseButtonUp = false;
            return;
        }
        ForwardMouseButton(event.button, event.modifiers, false);
        return;
    case PlatEventKind::MouseWheel:
        if (myMouseDisabled || !faderIdle)
            return;
        Gui().injectMouseWheelChange(event.wheel);
        return;
    case PlatEventKind::KeyDown:
        KeyboardModifiers(event.modifiers);
        if (!faderIdle)
            return;
        if (visible)
        {
            Gui().injectKeyDown(static_cast<CEGUI::Key::Scan>(event.scanCode));
            RenaiScreenManager::GetSingleton()->HandleKeyDown(event.scanCode);
        }
        if (event.scanCode == RENAI_KEY_M)
            audio->ToggleMute();
        if (myVolumeShortcutEnabled)
        {
            if (event.scanCode == RENAI_KEY_MINUS || event.scanCode == RENAI_KEY_VOLUME_DOWN)
            {
                audio->VolumeDecMaster();
                audio->SaveSettings();
            }
            else if (event.scanCode == RENAI_KEY_EQUALS || event.scanCode == RENAI_KEY_VOLUME_UP)
            {
                audio->VolumeIncMaster();
                audio->SaveSettings();
            }
        }
        return;
    case PlatEventKind::KeyUp:
        KeyboardModifiers(event.modifiers);
        if (faderIdle && visible)
        {
            Gui().injectKeyUp(static_cast<CEGUI::Key::Scan>(event.scanCode));
            RenaiScreenManager::GetSingleton()->HandleKeyUp(event.scanCode);
        }
        return;
    case PlatEventKind::Text:
        if ((event.modifiers & (PlatModCommand | PlatModOption | PlatModControl)) != 0)
            return;
        if (event.codePoint > 0xFFFF)
            return;
        if (faderIdle && visible)
            Gui().injectChar(event.codePoint);
        return;
    default:
        return;
    }
}
