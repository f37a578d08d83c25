// One shower tick of the particle kit on a full group (the screens' 500-particle showers): the
// actions a shower issues per tick, without drawing.
#include <benchmark/benchmark.h>

#include <memory>

#include "Particles/group.h"

namespace {

void BM_ShowerTick(benchmark::State& state)
{
    const size_t capacity = static_cast<size_t>(state.range(0));
    rpart::UnionDomain strip;
    // The top-edge strip of a shower between depths 0.8 and -0.2.
    strip.Add(rpart::TriangleDomain({-24.4f, 18.3f, -24.4f}, {48.8f, 18.3f, -24.4f},
                                    {-4.9f, 3.7f, -4.9f}));
    strip.Add(
        rpart::TriangleDomain({-4.9f, 3.7f, -4.9f}, {9.8f, 3.7f, -4.9f}, {-24.4f, 18.3f, -24.4f}));
    // Far below: the group stays full; it is refilled every 400 ticks, about a shower
    // particle's life, so velocities stay those of a real shower.
    const rpart::PlaneDomain floor({0, -1e30f, 0}, {0, 1, 0});
    std::unique_ptr<rpart::Group> group;
    int ticks = 0;
    for (auto _ : state)
    {
        if (ticks++ % 400 == 0)
        {
            state.PauseTiming();
            group = std::make_unique<rpart::Group>(capacity, 7);
            group->SetVelocity(rpart::SphereDomain({0, 0, 0}, 0.002f));
            group->SetRotVelocity(rpart::SphereDomain({0, 0, 0}, 8.0f, 1.6f));
            group->Source(static_cast<float>(capacity), strip);
            state.ResumeTiming();
        }
        group->Source(0.06f, strip);
        group->Sink(false, floor);
        group->Gravity({-0.0008f, -0.004f, 0});
        group->Move(true);
        group->SpeedLimit(0.0f, 0.08f);
        benchmark::DoNotOptimize(group->Data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(capacity));
}
BENCHMARK(BM_ShowerTick)->Arg(100)->Arg(500);

void BM_EmitFromUnion(benchmark::State& state)
{
    rpart::Group group(1000, 3);
    rpart::UnionDomain strip;
    strip.Add(rpart::TriangleDomain({0, 0, 0}, {3, 0, 0}, {0, 0, 1}));
    strip.Add(rpart::TriangleDomain({0, 0, 1}, {3, 0, 1}, {0, 0, 0}));
    for (auto _ : state)
    {
        group.Source(100.0f, strip);
        group.KillOld(0.0f);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_EmitFromUnion);

}  // namespace
