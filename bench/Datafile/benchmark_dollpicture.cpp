// Unpacking Yui's pictures (outfit 0), as each does when it becomes a texture again: an iteration
// unpacks all of them; "per_picture" is the time one takes on average, "bytes_per_second" counts
// the pixel bytes made.
#include "Datafile/datafile.h"
#include "Main/paperdolltable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

// Loads the doll's data file once, gathers the packed record of each picture in the portrait
// table, and times only the unpacking. The pictures share one output buffer as large as the
// biggest of them, allocated before the loop, so each picture overwrites the one before. The file
// is unloaded only after the loop, when no record is needed any more, and the library is shut down
// last.
void BM_UnpackADollPicture(benchmark::State& state)
{
    std::filesystem::current_path(BQ_BINARY_DIR "/content");
    const RenaiPortraitTable* table = RenaiPortraitTableFor(YuiCharacterId);
    const int index = RenaiPortraitDatafileIndex(YuiCharacterId);
    if (table == nullptr || DfInit(nullptr, 1) != 0 || DfPaperdollLoad(index, 0) != 0)
    {
        state.SkipWithError("the doll's data file did not load");
        DfCleanup();
        return;
    }
    std::vector<DfPackedPicture> pictures;
    std::size_t most = 0;
    for (const RenaiPortraitPicture& picture : RenaiPortraitPictures(*table, 0))
    {
        pictures.push_back(DfFindPaperdollPicture(index, 0, picture.name.c_str()));
        const DfPackedPicture& last = pictures.back();
        // The cast on the first factor makes the whole product a size_t: 200 by 300 pixels at
        // depth 4 needs 240000 bytes.
        most = std::max(most, static_cast<std::size_t>(last.width) * last.height * last.depth);
    }
    std::vector<std::uint8_t> pixels(most);
    std::int64_t bytes = 0;
    for (auto _ : state)
    {
        for (const DfPackedPicture& picture : pictures)
        {
            const std::size_t size =
                static_cast<std::size_t>(picture.width) * picture.height * picture.depth;
            if (!DfUnpackPixels(picture.bytes, picture.size, pixels.data(), size,
                                DfPackedChecks::SummedAtLoad))
            {
                state.SkipWithError("a picture did not unpack");
                break;
            }
            benchmark::DoNotOptimize(pixels.data());
            bytes += static_cast<std::int64_t>(size);
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["pictures"] = static_cast<double>(pictures.size());
    // The count is multiplied by the iterations, divided by the time and inverted, which gives
    // seconds per picture: 40 pictures in a 20 ms iteration come out as 0.0005.
    state.counters["per_picture"] = benchmark::Counter(
        static_cast<double>(pictures.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    DfPaperdollUnload(index, 0);
    DfCleanup();
}
BENCHMARK(BM_UnpackADollPicture)->Unit(benchmark::kMillisecond);

}  // namespace
