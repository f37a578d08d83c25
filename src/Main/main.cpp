// The game executable: makes the resources folder (the one holding datafiles/ and doc/) the
// working directory, runs the client and destroys the singletons.
#include "Main/client.h"
#include "Main/destructionmanager.h"
#include "Main/engine.h"
#include "Main/frametimes.h"
#include "Main/inputscript.h"
#include "Platform/platdocument.h"
#include "Settings/folders.h"
#include "storycrc.h"

#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#ifndef BQ_DEFAULT_RESOURCES
#define BQ_DEFAULT_RESOURCES "."
#endif

namespace {
void Usage(FILE* out)
{
    std::fprintf(out,
                 "usage: brenmoor [--resources DIR] [--license | --release-notes]\n"
                 "  --resources DIR   the folder holding datafiles/ and doc/ (default: %s)\n"
                 "  --license         open the end-user license agreement\n"
                 "  --release-notes   open the release notes\n"
                 "test options: --test-screenshot PATH --test-screenshot-after-ticks N\n"
                 "              --test-quit-after-ticks N --test-rerun-once --test-reruns N\n"
                 "              --test-load-delay-ms N --test-seed N\n"
                 "              --test-input FILE (scripted input) --test-record-input FILE\n"
                 "              --test-frame-times FILE (the main loop's timing, a line a pass)\n",
                 BQ_DEFAULT_RESOURCES);
}

bool ParseCount(const char* text, int* out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 1000000)
        return false;
    *out = static_cast<int>(value);
    return true;
}
bool ParseSeed(const char* text, int64_t* out)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value > 0xFFFFFFFFull)
        return false;
    *out = static_cast<int64_t>(value);
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    // A frame drawn in several passes hands GL's vertex uploads of a few MB back to the allocator
    // several times over: with glibc's moving thresholds each went back to the system and was
    // faulted in again on the next pass, which cost more than the drawing.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    std::string resources = BQ_DEFAULT_RESOURCES;
    const char* document = nullptr;
    RenaiClient::TestOptions test;
    RenaiInputScript script;
    RenaiInputRecorder recorder;
    RenaiFrameTimes frameTimes;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--resources" && hasValue)
            resources = argv[++i];
        else if (arg == "--license")
            document = "doc/license.txt";
        else if (arg == "--release-notes")
            document = "doc/releasenotes.txt";
        else if (arg == "--test-screenshot" && hasValue)
            test.screenshotPath = argv[++i];
        else if (arg == "--test-screenshot-after-ticks" && hasValue &&
                 ParseCount(argv[i + 1], &test.screenshotAfterTicks))
            ++i;
        else if (arg == "--test-quit-after-ticks" && hasValue &&
                 ParseCount(argv[i + 1], &test.quitAfterTicks))
            ++i;
        else if (arg == "--test-load-delay-ms" && hasValue &&
                 ParseCount(argv[i + 1], &test.loadDelayMs))
            ++i;
        else if (arg == "--test-seed" && hasValue && ParseSeed(argv[i + 1], &test.seed))
            ++i;
        else if (arg == "--test-input" && hasValue)
        {
            // Refused before anything starts, so a broken script costs no run.
            std::string error;
            if (!script.Load(argv[++i], &error))
            {
                std::fprintf(stderr, "brenmoor: %s\n", error.c_str());
                return 2;
            }
            test.inputScript = &script;
        }
        else if (arg == "--test-record-input" && hasValue)
        {
            if (!recorder.Open(argv[++i]))
            {
                std::fprintf(stderr, "brenmoor: cannot write %s\n", argv[i]);
                return 2;
            }
            test.inputRecorder = &recorder;
        }
        else if (arg == "--test-frame-times" && hasValue)
        {
            if (!frameTimes.Open(argv[++i]))
            {
                std::fprintf(stderr, "brenmoor: cannot write %s\n", argv[i]);
                return 2;
            }
            test.frameTimes = &frameTimes;
        }
        else if (arg == "--test-rerun-once")
            test.reruns = 1;
        else if (arg == "--test-reruns" && hasValue && ParseCount(argv[i + 1], &test.reruns))
            ++i;
        else if (arg == "--help" || arg == "-h")
        {
            Usage(stdout);
            return 0;
        }
        else
        {
            Usage(stderr);
            return 2;
        }
    }

    if (resources.size() >= 1024 || chdir(resources.c_str()) != 0)
    {
        std::fprintf(stderr, "brenmoor: cannot use the resources folder %s: %s\n",
                     resources.c_str(), std::strerror(errno));
        return 1;
    }
    if (document != nullptr)
        return PlatOpenDocument(document) ? 0 : 1;
    // Saves, extras, settings and the log all live there; without it nothing could be kept.
    std::string failure;
    const std::string appData = SettingsAppDataFolder(&failure);
    if (appData.empty())
    {
        std::fprintf(stderr, "brenmoor: no usable application-data folder: %s\n", failure.c_str());
        return 1;
    }
    // The toolkit aborts when it cannot write its log there, and no save could be kept.
    std::string probe = appData + "/.write-test.XXXXXX";
    const int probeFile = mkstemp(probe.data());
    if (probeFile < 0)
    {
        std::fprintf(stderr, "brenmoor: cannot write to the application-data folder %s: %s\n",
                     appData.c_str(), std::strerror(errno));
        return 1;
    }
    close(probeFile);
    unlink(probe.c_str());

    // The story data's integrity values are generated with it by the content build.
    RenaiEngine::get_instance()->SetStoryDataCrcs(BQ_STORY_CRC_NONVOLATILES, BQ_STORY_CRC_GLOBALS,
                                                  BQ_STORY_CRC_VOLATILES);
    RenaiClient::GetSingleton()->SetTestOptions(test);
    int result = RenaiClient::GetSingleton()->Run();
    if (script.HasFailed())
        result = 3;
    DestructionManager::GetSingleton()->destroy_objects();
    DestructionManager::DestroySingleton();
    return result;
}
