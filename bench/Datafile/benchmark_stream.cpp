// Decoding and converting every frame of a 1024x768 clip, as the movie player does once per
// 20 ms tick. "tick_fraction" is the share of one tick that one frame costs.
#include "Datafile/mediasystem.h"
#include "Datafile/oggstream.h"
#include "Datafile/stream.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Decodes the clip from memory against a clock that the loop moves by hand, so the pace of
// playback does not hang on real time. An iteration opens a new stream, sets the clock to zero and
// advances until the stream returns a non-zero result. Starting the library and reading the file
// stay outside the timed loop.
class ManualClock : public DfClock
{
public:
    double Seconds() const override { return now; }
    double now = 0.0;
};

void BM_DecodeAndConvert1024x768(benchmark::State& state)
{
    if (DfInstallNoneSystem() != 0)
    {
        state.SkipWithError("the media library did not start");
        return;
    }
    set_color_conversion(COLORCONV_NONE);
    std::ifstream file(DF_BENCH_CLIP, std::ios::binary);
    const std::vector<std::uint8_t> clip{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
    ManualClock clock;
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        OggStream stream(clip.data(), clip.size(), false, clock);
        clock.now = 0.0;
        if (stream.IsBroken() || stream.Width() != 1024)
        {
            state.SkipWithError("the clip cannot be read");
            break;
        }
        for (;;)
        {
            const int result = stream.Advance(false);
            if (result != 0)
                break;
            // An advance may bring no new frame; only those that do count towards the two
            // counters.
            frames += stream.IsFrameUpdated() ? 1 : 0;
            clock.now += 1.0 / 25.0;
        }
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // Frames over 50 is the length in seconds of as many 20 ms ticks, and the inverted rate
    // divides the time spent by it: 100 frames in 0.5 s give 0.5 / 2 = 0.25.
    state.counters["tick_fraction"] =
        benchmark::Counter(static_cast<double>(frames) / 50.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    allegro_exit();
}
BENCHMARK(BM_DecodeAndConvert1024x768)->Unit(benchmark::kMillisecond);

}  // namespace
