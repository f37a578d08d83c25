// Start-up to the first screen, one tick of the per-tick managers and frames of the menu and the
// game screen, on the sample content at 1024x768, with the peak resident memory as a counter.
#include "Main/client.h"
#include "Main/config.h"
#include "Datafile/datafile.h"
#include "Main/engine.h"
#include "Main/image.h"
#include "Main/paperdollmanager.h"
#include "Main/screenmainwindow.h"
#include "Main/screenfader.h"
#include "Main/screenmanager.h"
#include "Main/screenshot.h"
#include "Main/widgettextbox.h"
#include "Main/widgetpaperdoll.h"
#include "Main/widgetmovermanager.h"
#include "Main/workerthreads.h"
#include "Main/widgetpaperdollexpressionframe.h"
#include "Platform/platclock.h"
#include "Platform/platform.h"
#include "Utilities/memoryusage.h"
#include "scratchfolder.h"
#include "storycrc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>
#include <malloc.h>
#include <sys/resource.h>

namespace {
int64_t theNow = 0;
int64_t FakeClock()
{
    return theNow;
}

double PeakMegabytes()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The process's one client, its windows and context, in a scratch folder; false without a display.
bool Prepare()
{
    static ScratchFolder scratch;
    static const bool ready = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "bq-bench.XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr)
            return false;
        scratch.path = folder;
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        std::filesystem::current_path(BQ_BINARY_DIR "/content");
        RenaiEngine::get_instance()->SetStoryDataCrcs(BQ_STORY_CRC_NONVOLATILES,
                                                      BQ_STORY_CRC_GLOBALS, BQ_STORY_CRC_VOLATILES);
        RenaiClient::GetSingleton()->CheckConfig();
        // The game's allocator settings (main and RenaiClient::Run): big buffers in mappings of
        // their own, freed memory kept up to 32 MB.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
        return PlatInit() && PlatCreateWindows("benchmark", 1024, 768, nullptr) &&
               PlatCreateContext(1024, 768, false).created;
    }();
    return ready;
}

// Brings the game state up on this thread, as the load thread would.
void StartGame()
{
    RenaiClient* client = RenaiClient::GetSingleton();
    PlatMakeCurrent();
    client->InitGameStatePre();
    client->StartWorkerThreads();
    client->InitGameState();
    PlatMakeCurrent();
}

void BM_StartUpToFirstScreen(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state)
    {
        StartGame();
        state.PauseTiming();
        RenaiClient::GetSingleton()->CleanupGameState();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = PeakMegabytes();
}
BENCHMARK(BM_StartUpToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

// The game on its first screen, driven by a clock that moves only when told.
RenaiClient* StartOnFakeClock()
{
    StartGame();
    PlatSetClock(&FakeClock);
    RenaiClient* client = RenaiClient::GetSingleton();
    client->ResetTicks();
    client->Update();
    return client;
}

// Updates the client that many times, the clock a tick further each time.
void RunUpdates(RenaiClient* client, int updates)
{
    for (int i = 0; i < updates; ++i)
    {
        theNow += 20;
        client->Update();
    }
}

// Leaves the first screen (the opening movie on a fresh profile, the menu after that) as the game
// leaves a screen, through the end of its fade-out, which takes the menu's petals with it: shown
// over it, the next screen would keep them falling from the second repetition on.
void GoToScreen(RenaiClient* client, const char* screen)
{
    RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
    RenaiScreen* current = screens->Get(screens->GetCurrentScreen());
    if (current == nullptr)
    {
        screens->ShowScreen(screen, false);
        return;
    }
    current->NextScreen(screen, 0, false, false);
    for (int i = 0; i < 50 && screens->GetCurrentScreen() != screen; ++i)
        RunUpdates(client, 1);
}

// The game on the named screen after that many updates on it.
RenaiClient* StartOnScreen(const char* screen, int updates)
{
    RenaiClient* client = StartOnFakeClock();
    GoToScreen(client, screen);
    RunUpdates(client, updates);
    return client;
}

void StopGame(benchmark::State& state)
{
    RenaiClient* client = RenaiClient::GetSingleton();
    client->SetFrameFunctions(nullptr, nullptr, nullptr);
    PlatSetClock(nullptr);
    client->CleanupGameState();
    // As the game ends a run: the next start finds no textures or freed memory of this one.
    RenaiDropSpareTextures();
    ReturnFreeMemory();
    state.counters["peak_rss_MB"] = PeakMegabytes();
}

void BM_TickOnTheMainMenu(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("no display");
        return;
    }
    RenaiClient* client = StartOnFakeClock();
    client->SetFrameFunctions([] {}, [] { return false; }, nullptr);
    for (auto _ : state)
    {
        theNow += 20;  // one tick per update, no frame
        client->Update();
    }
    StopGame(state);
}
BENCHMARK(BM_TickOnTheMainMenu)->Unit(benchmark::kMicrosecond);

// Updates the client until the screen's fade and its windows' movers are over, at most that
// many times; false if they were not.
bool RunUntilStill(RenaiClient* client, int most)
{
    for (int i = 0; i < most; ++i)
    {
        if (RenaiScreenFader::GetSingleton()->IsDone() &&
            RenaiWidgetMoverManager::GetSingleton()->IsStill())
            return true;
        RunUpdates(client, 1);
    }
    return false;
}

int theMenuPasses = 0;
void CountMenuPass(const RenaiDrawCall& call)
{
    if (call.background)
        ++theMenuPasses;
}

void BM_FrameOnTheMainMenu(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("no display");
        return;
    }
    // The first run of a fresh profile would show the opening movie first. Left through its
    // fade-out, the menu fades in: frames before the fade-in's end are drawn whole.
    RenaiClient* client = StartOnScreen("MainMenu", 60);
    if (!RunUntilStill(client, 500))
        state.SkipWithError("the menu did not come to rest");
    // The frame the game draws on the idle menu after each tick: the falling petals' areas. The
    // tick is not timed; a frame that would repeat the last one is not drawn.
    client->SetFrameFunctions([] {}, nullptr, nullptr);
    theMenuPasses = 0;
    RenaiSetDrawObserver(CountMenuPass);
    for (auto _ : state)
    {
        state.PauseTiming();
        RunUpdates(client, 1);
        state.ResumeTiming();
        client->RenderScene();
    }
    RenaiSetDrawObserver(nullptr);
    // The passes of the scene a frame takes: one drawn whole, or one per area.
    state.counters["passes"] =
        benchmark::Counter(static_cast<double>(theMenuPasses), benchmark::Counter::kAvgIterations);
    StopGame(state);
}
BENCHMARK(BM_FrameOnTheMainMenu)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main menu with its petals falling: the ticks up to a frame per iteration, the frame drawn
// by the areas the petals mark, a pass of the scene for each. The counters are the frames drawn by
// areas (more than one pass) and the most heap in use where a pass draws the background: what the
// driver keeps of the frames, beside the game's own, while it draws them.
size_t theHeapMost = 0;
int theFramePasses = 0;
void SampleHeap(const RenaiDrawCall& call)
{
    if (!call.background)
        return;
    ++theFramePasses;
    theHeapMost = std::max(theHeapMost, mallinfo2().uordblks);
}

void BM_FrameOfTheFallingPetals(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("no display");
        return;
    }
    RenaiClient* client = StartOnScreen("MainMenu", 300);  // the petals spread over the window
    double byAreas = 0;
    theHeapMost = 0;
    RenaiSetDrawObserver(SampleHeap);
    for (auto _ : state)
    {
        theFramePasses = 0;
        for (int update = 0; update < 10 && theFramePasses == 0; ++update)
            RunUpdates(client, 1);
        if (theFramePasses > 1)
            byAreas += 1;
    }
    RenaiSetDrawObserver(nullptr);
    if (byAreas == 0)
        state.SkipWithError("no frame was drawn by areas");
    state.counters["frames_by_areas"] = byAreas;
    state.counters["heap_most_MB"] = static_cast<double>(theHeapMost) / (1024.0 * 1024.0);
    StopGame(state);
}
BENCHMARK(BM_FrameOfTheFallingPetals)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game screen with a said line waiting for its click: the room, the panels and the text box,
// and the box's full-screen overlay transparent.
void BM_FrameOfTheGameScreenWaitingForAClick(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("no display");
        return;
    }
    RenaiClient* client = StartOnScreen("MainWindow", 300);  // past the panels' cascade
    auto* screen =
        static_cast<RenaiScreenMainWindow*>(RenaiScreenManager::GetSingleton()->Get("MainWindow"));
    screen->GetTextBox().CmdSayText(0x090aae6b, "Angel", "A line waiting for its click.", "");
    RunUpdates(client, 200);
    if (!screen->GetTextBox().GetIdle()->isVisible())
        state.SkipWithError("the line is not waiting for its click");
    for (auto _ : state)
        client->RenderScene();
    StopGame(state);
}
BENCHMARK(BM_FrameOfTheGameScreenWaitingForAClick)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game screen of a new game past its panels' cascade, with Yui, Aya and Alice in the room.
RenaiClient* StartWithThreeDolls(std::vector<RenaiWidgetPaperDoll*>& dolls)
{
    RenaiClient* client = StartOnFakeClock();
    // A new game's variables, as the game screen reads them when shown.
    RenaiEngine::GetSingleton()->LoadDefaultVolatiles();
    GoToScreen(client, "MainWindow");
    RunUpdates(client, 300);
    short position = 20;
    for (std::uint32_t character : {YuiCharacterId, AyaCharacterId, AliceCharacterId})
    {
        RenaiWidgetPaperDoll* doll =
            RenaiPaperDollManager::GetSingleton()->GetPaperDoll(character, 0);
        doll->SetPositionAbsolute(position, true);
        doll->SetAlpha(1.0f, true);
        dolls.push_back(doll);
        position = static_cast<short>(position + 30);
    }
    RunUpdates(client, 10);
    return client;
}

// A test script's screenshot of the game screen with three dolls in the room and a line waiting:
// the frame read back and written as a PNG file, on the game thread between two ticks. The
// counter is the file's size.
void BM_ScreenshotOfTheGameScreen(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("no display");
        return;
    }
    std::vector<RenaiWidgetPaperDoll*> dolls;
    RenaiClient* client = StartWithThreeDolls(dolls);
    auto* screen =
        static_cast<RenaiScreenMainWindow*>(RenaiScreenManager::GetSingleton()->Get("MainWindow"));
    screen->GetTextBox().CmdSayText(0x090aae6b, "Angel", "A line waiting for its click.", "");
    RunUpdates(client, 200);
    client->RenderScene();
    const std::string path = std::string(std::getenv("XDG_DATA_HOME")) + "/shot.png";
    for (auto _ : state)
    {
        if (!RenaiWriteScreenshot(path.c_str(), 1024, 768))
        {
            state.SkipWithError("the screenshot was not written");
            break;
        }
    }
    std::error_code error;
    state.counters["file_kB"] =
        static_cast<double>(std::filesystem::file_size(path, error)) / 1024.0;
    StopGame(state);
}
BENCHMARK(BM_ScreenshotOfTheGameScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::string> theDollNames;
void RecordDollName(const char* name)
{
    theDollNames.push_back(name);
}

// Making Yui's doll (outfit 0): her data file loaded, 38 pictures uploaded, 81 transitions built.
// The counter is the RGBA bytes of the pictures uploaded as textures.
void BM_MakeYuiDoll(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("no display");
        return;
    }
    StartGame();
    for (auto _ : state)
    {
        theDollNames.clear();
        RenaiSetPaperDollNameObserver(RecordDollName);
        RenaiWidgetPaperDoll* doll = RenaiWidgetPaperDoll::CreatePaperDoll(YuiCharacterId, 0);
        RenaiSetPaperDollNameObserver(nullptr);
        state.PauseTiming();
        RenaiWidgetPaperDoll::DestroyPaperDoll(doll);
        state.ResumeTiming();
    }
    const int index = RenaiPaperDollManager::GetPaperdollDatafileIndexFromId(YuiCharacterId);
    double bytes = 0;
    if (DfPaperdollLoad(index, 0) == 0)
    {
        for (const std::string& name : theDollNames)
        {
            const DfPackedPicture picture = DfFindPaperdollPicture(index, 0, name.c_str());
            bytes += 4.0 * picture.width * picture.height;
        }
        DfPaperdollUnload(index, 0);
    }
    state.counters["texture_MB"] = bytes / (1024.0 * 1024.0);
    state.counters["pictures"] = static_cast<double>(theDollNames.size());
    StopGame(state);
}
BENCHMARK(BM_MakeYuiDoll)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

double ThreadCpuMs()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// Three dolls on the game screen change expression on the same tick, every picture of theirs let
// go as a texture first (as after 250 frames without a draw, or never shown). Each iteration is
// one update (a tick and its frame) on which a doll shows a frame it did not show before, from
// the change to the end of the transitions; the counters are the median, the 99th percentile and
// the most of those updates' times, and the median and 99th percentile of the main thread's
// processor time in them.
void BM_ThreeDollsChangeFaceOnOneTick(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("no display");
        return;
    }
    std::vector<RenaiWidgetPaperDoll*> dolls;
    RenaiClient* client = StartWithThreeDolls(dolls);
    std::vector<double> times;
    int expression = 0;
    const auto transitionsRun = [&] {
        return std::any_of(dolls.begin(), dolls.end(),
                           [](RenaiWidgetPaperDoll* doll) { return doll->IsTransitionRunning(); });
    };
    std::vector<double> cpuTimes;
    for (auto _ : state)
    {
        double elapsed = 0;
        double cpu = 0;
        while (elapsed == 0)
        {
            if (!transitionsRun())
            {
                // Between two faces each time: neutral and one of the next three.
                expression = expression == 0 ? 1 + static_cast<int>(times.size() % 3) : 0;
                RenaiReleaseIdlePictures(0);
                for (RenaiWidgetPaperDoll* doll : dolls)
                    doll->SetExpression(expression, false);
            }
            // An update on which no doll shows a new frame is not counted.
            std::vector<RenaiWidgetPaperDollExpressionFrame*> shown;
            for (RenaiWidgetPaperDoll* doll : dolls)
                shown.push_back(doll->GetCurrentFrame());
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            RunUpdates(client, 1);
            client->RenderScene();  // drawn here unless the update drew it already
            glFinish();
            const auto end = std::chrono::steady_clock::now();
            for (size_t i = 0; i < dolls.size(); ++i)
            {
                if (dolls[i]->GetCurrentFrame() != shown[i])
                {
                    elapsed = std::chrono::duration<double, std::milli>(end - start).count();
                    cpu = ThreadCpuMs() - cpuStart;
                }
            }
        }
        state.SetIterationTime(elapsed / 1000.0);
        times.push_back(elapsed);
        cpuTimes.push_back(cpu);
    }
    const auto at = [](std::vector<double>& values, double share) {
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, static_cast<size_t>(share * values.size()))];
    };
    state.counters["median_ms"] = at(times, 0.5);
    state.counters["p99_ms"] = at(times, 0.99);
    state.counters["most_ms"] = times.back();
    // The main thread's own processor time: what the update asks of it, whatever the load.
    state.counters["cpu_median_ms"] = at(cpuTimes, 0.5);
    state.counters["cpu_p99_ms"] = at(cpuTimes, 0.99);
    StopGame(state);
}
BENCHMARK(BM_ThreeDollsChangeFaceOnOneTick)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(300);

// 40 MB of blocks below the mapping threshold, every other one freed: the freed pages lie between
// kept ones, as what a scene frees lies between what the game keeps. The kept half is returned.
std::vector<std::vector<char>> FreeBetweenKeptBlocks()
{
    std::vector<std::vector<char>> blocks(400, std::vector<char>(100 * 1024, 1));
    std::vector<std::vector<char>> kept;
    for (size_t i = 0; i < blocks.size(); i += 2)
        kept.push_back(std::move(blocks[i]));
    return kept;
}

// One call that returns freed heap pages, timed with a scene's worth of blocks freed just before.
// The counter is the most one call took.
void TimeMemoryReturn(benchmark::State& state, void (*call)())
{
    double most = 0;
    std::vector<std::vector<char>> kept;
    for (auto _ : state)
    {
        state.PauseTiming();
        kept.clear();
        kept = FreeBetweenKeptBlocks();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        call();
        most = std::max(most, std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
    }
    state.counters["most_ms"] = most;
}

// What the main thread spends asking for the return: the return itself runs on its own thread.
void BM_AskToReturnFreeMemory(benchmark::State& state)
{
    RenaiWorkerThreads workers;
    workers.Start();
    TimeMemoryReturn(state, ReturnFreeMemorySoon);
}
BENCHMARK(BM_AskToReturnFreeMemory)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same pages handed back on the calling thread, as the game did on its ticks.
void BM_ReturnFreeMemoryOnTheCaller(benchmark::State& state)
{
    TimeMemoryReturn(state, ReturnFreeMemory);
}
BENCHMARK(BM_ReturnFreeMemoryOnTheCaller)->Unit(benchmark::kMicrosecond)->Iterations(200);
