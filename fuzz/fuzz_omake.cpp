// The global extras file: the input is a plain omake.sav (objects without CRC or epilogue). It
// is merged into the sample story's extras as at every start, and written back.
#include "Engine/egglobals.h"
#include "fuzzfiles.h"
#include "storycrc.h"

#include <fcntl.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string story = std::string(BQ_FUZZ_CONTENT) + "/datafiles/media/datag.ven";
    static const std::string path = FuzzFolder() + "/omake.sav";
    static const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (!FuzzWriteFile(path, FuzzEncipher(data, size)))
        return 0;
    EgGlobals globals;
    if (globals.Init(story.c_str(), BQ_STORY_CRC_GLOBALS, true) != 0)
        std::abort();
    // A damaged file is reported on standard error; keep the fuzzer's own output readable.
    const int saved = dup(2);
    dup2(quiet, 2);
    globals.MergeGlobalsFile(path.c_str());
    dup2(saved, 2);
    close(saved);
    std::remove((path + ".bad").c_str());
    return 0;
}
