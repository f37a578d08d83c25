// The engine over a whole calendar (1 May y1 to 31 Dec y3) of a story with an event every day,
// played the way the client steps it; and one save and one load of such a game.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Engine/egcalendar.h"
#include "Engine/egmain.h"
#include "Utilities/rng.h"
#include "enginedriver.h"
#include "playstory.h"

namespace {

// Builds a story in temporary files once, then starts games from those files and times playing,
// saving and loading them. The calendar benchmark makes a new game per iteration, since playing
// uses it up, while the save and load benchmarks share one game already played for 365 days. Both
// of these go through the same save routine, which the load benchmark calls once before its timed
// loop.
const EgDate kStart(1, 5, 1);
const EgDate kEnd(3, 12, 31);

// The paths are set before the constructor's body runs, and the body writes the three files and
// fills in the checksums that NewGame passes to the engine with them.
struct StoryFiles
{
    std::string nv = StoryTempPath("bench.nv");
    std::string v = StoryTempPath("bench.v");
    std::string g = StoryTempPath("bench.g");
    uint32_t nvCrc = 0, vCrc = 0, gCrc = 0;

    StoryFiles()
    {
        StoryBuilder nonVolatiles, volatiles, globals;
        playstory::Build(nonVolatiles, volatiles, 10000);
        nonVolatiles.Write(nv, true, &nvCrc);
        volatiles.Write(v, true, &vCrc);
        globals.Write(g, true, &gCrc);
    }
};

// The static is built on the first call, so the files are written once and later games reuse them.
const StoryFiles& Files()
{
    static const StoryFiles files;
    return files;
}

// Init must succeed before New is tried; a failure of either gives a null pointer.
std::unique_ptr<EgMain> NewGame()
{
    const StoryFiles& files = Files();
    auto engine = std::make_unique<EgMain>();
    if (engine->Init(files.nv.c_str(), files.nvCrc, files.g.c_str(), files.gCrc, nullptr, kStart,
                     kEnd) != 0 ||
        engine->New(files.v.c_str(), files.vCrc, kStart, kEnd) != 0)
    {
        return nullptr;
    }
    // A fixed seed gives each new game the same start of the random sequence, so the iterations
    // play alike.
    Rng32SetSeed(1);
    engine->GetCalendar()->AddEventId(kStart + 1, playstory::kOpening);
    return engine;
}

// Plays until the calendar ends; the number of days played.
int PlayToTheEnd(EgMain& engine)
{
    EngineDriver driver(engine, EG_PLAYER_ID);
    const int32_t first = engine.GetCurrentDate().GetScalar();
    while (driver.Tick())
    {}
    return engine.GetCurrentDate().GetScalar() - first;
}

void BM_PlayWholeCalendar(benchmark::State& state)
{
    int days = 0;
    for (auto _ : state)
    {
        // Setting up and tearing down the game are kept off the clock; only the play itself is
        // timed.
        state.PauseTiming();
        std::unique_ptr<EgMain> engine = NewGame();
        if (!engine)
        {
            state.SkipWithError("the story did not load");
            return;
        }
        state.ResumeTiming();
        days = PlayToTheEnd(*engine);
        state.PauseTiming();
        engine->Deinit();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["days"] = days;
    // Seconds per day played: 900 days in a 450 ms iteration come out as 0.0005.
    state.counters["time_per_day"] = benchmark::Counter(
        days, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlayWholeCalendar)->Unit(benchmark::kMillisecond);

// A game played for a year, saved once for the load benchmark.
EgMain& PlayedGame()
{
    static std::unique_ptr<EgMain> engine = [] {
        std::unique_ptr<EgMain> game = NewGame();
        EngineDriver driver(*game, EG_PLAYER_ID);
        driver.PlayDays(365);
        return game;
    }();
    return *engine;
}

int SaveGame(EgMain& engine, const std::string& path)
{
    SerdesContext* ctx = SerdesCreateContextForWrite(path.c_str(), 1);
    if (ctx == nullptr)
    {
        return -1;
    }
    uint32_t crc = 0;
    // The epilogue is written only if the save itself succeeded; the result is 0 when both did,
    // otherwise -1.
    int result = engine.Save(ctx) == 0 && SerdesWriteEpilogue(ctx, &crc) == 0 ? 0 : -1;
    // The context is destroyed after a failed save too, and a failure here turns a good result
    // into -1.
    return SerdesDestroyContext(ctx) == 0 ? result : -1;
}

void BM_Save(benchmark::State& state)
{
    EgMain& engine = PlayedGame();
    const std::string path = StoryTempPath("bench.sav");
    for (auto _ : state)
    {
        if (SaveGame(engine, path) != 0)
        {
            state.SkipWithError("save failed");
            return;
        }
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

void BM_Load(benchmark::State& state)
{
    EgMain& engine = PlayedGame();
    const std::string path = StoryTempPath("bench-load.sav");
    if (SaveGame(engine, path) != 0)
    {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state)
    {
        SerdesContext* ctx = SerdesCreateContextForRead(path.c_str(), 0);
        // A context that could not be created counts as a failed load, without calling the engine.
        int result = ctx != nullptr ? engine.Load(ctx) : -1;
        // Destroyed before the result is checked, so the early return below leaves no context
        // open.
        SerdesDestroyContext(ctx);
        if (result != 0)
        {
            state.SkipWithError("load failed");
            return;
        }
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

}  // namespace
