#include "headlessbench.h"

#include "headlessgame.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {
bool theStarted = false;
bool theTried = false;
}  // namespace

bool StartHeadlessBench()
{
    if (!theTried)
    {
        theTried = true;
        theStarted = StartHeadlessGame();
    }
    return theStarted;
}

// In place of the library's main: the game is stopped before the process ends, so its scratch
// folder goes with it.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (theStarted)
    {
        StopHeadlessGame();
    }
    else if (theTried && !HeadlessScratchFolder().empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(HeadlessScratchFolder(), ignored);
    }
    return 0;
}
