// A 640x480 movie as the game plays it: once per 20 ms tick the stream is advanced to the
// present and each new frame is uploaded into its toolkit texture. "tick_fraction" is the share
// of one tick that this costs on average. Needs a display (scripts/with-test-env.sh).
#include <CEGUI/RendererModules/OpenGL/GLRenderer.h>

#include "Datafile/datafile.h"
#include "Datafile/mediasystem.h"
#include "Datafile/oggstream.h"
#include "Datafile/stream.h"
#include "Platform/platform.h"
#include "Toolkit/texture.h"

#include <allegro.h>
#include <benchmark/benchmark.h>
#include <CEGUI/CEGUI.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class ManualClock : public DfClock
{
public:
    double Seconds() const override { return now; }
    double now = 0.0;
};

void BM_MovieTick640x480(benchmark::State& state)
{
    // The benchmark body runs more than once; the window, context and library only once.
    static const bool ready = [] {
        if (!PlatInit() || !PlatCreateWindows("benchmark", 1024, 768, nullptr) ||
            !PlatCreateContext(1024, 768, false).created || !PlatMakeCurrent())
            return false;
        if (DfInstallNoneSystem() != 0)
            return false;
        set_color_conversion(COLORCONV_NONE);
        return true;
    }();
    if (!ready)
    {
        state.SkipWithError("no display or media library");
        return;
    }
    CEGUI::OpenGLRenderer& renderer = CEGUI::OpenGLRenderer::create();
    CEGUI::Texture& texture = createTexture(renderer, "movie", 640.0f);

    std::ifstream file(DF_BENCH_CLIP640, std::ios::binary);
    const std::vector<std::uint8_t> clip{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
    ManualClock clock;
    std::int64_t ticks = 0;
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        OggStream stream(clip.data(), clip.size(), false, clock);
        clock.now = 0.0;
        if (stream.IsBroken() || stream.Width() != 640)
        {
            state.SkipWithError("the clip cannot be read");
            break;
        }
        while (stream.Advance(false) == 0)
        {
            if (stream.IsFrameUpdated())
            {
                const auto* pixels = DfBitmapGetData(reinterpret_cast<DfBitmap>(stream.Frame()));
                texture.blitFromMemory(pixels, CEGUI::Rectf(0, 0, 640, 480));
                ++frames;
            }
            ++ticks;
            clock.now += 0.02;
        }
        glFinish();
    }
    state.counters["frames_per_iteration"] =
        benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
    // Seconds per tick over the 20 ms a tick lasts.
    state.counters["tick_fraction"] =
        benchmark::Counter(static_cast<double>(ticks) * 0.02,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    renderer.destroyTexture(texture);
    CEGUI::OpenGLRenderer::destroy(renderer);
}
BENCHMARK(BM_MovieTick640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
