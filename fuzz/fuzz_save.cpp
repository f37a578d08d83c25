// Save files: the input is a plain save, the metadata record (3976 bytes) and then the engine's
// stream. The harness enciphers both, puts the header's CRC word behind the record and the
// register word behind the stream, so the whole-file check passes and the load itself runs, on
// an engine started on the sample story as the game's is.
#include "Engine/egmain.h"
#include "Main/savefile.h"
#include "SerDes/serdes.h"
#include "Utilities/crc32.h"
#include "fuzzfiles.h"
#include "storycrc.h"

#include <cstring>

namespace {

const EgDate kStart(1, 5, 1);
const EgDate kEnd(3, 12, 31);

std::string Content(const char* name)
{
    return std::string(BQ_FUZZ_CONTENT) + "/datafiles/media/" + name;
}

void AppendRegister(FuzzBytes& file, size_t from)
{
    uint32_t reg;
    Crc32Reset(&reg);
    Crc32Accumulate(&reg, file.data() + from, file.size() - from);
    const uint32_t crc = Crc32Result(&reg);
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<uint8_t>(crc >> (8 * i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static EgMain* engine = [] {
        auto* e = new EgMain();
        if (e->Init(Content("datanv.ven").c_str(), BQ_STORY_CRC_NONVOLATILES,
                    Content("datag.ven").c_str(), BQ_STORY_CRC_GLOBALS, nullptr, kStart, kEnd) != 0)
            std::abort();
        return e;
    }();
    static const std::string path = FuzzFolder() + "/1.sav";

    FuzzBytes file;
    if (size < SAVE_FILE_HEADER_SIZE)
    {
        file = FuzzEncipher(data, size);
    }
    else
    {
        file = FuzzEncipher(data, SAVE_FILE_HEADER_SIZE);
        AppendRegister(file, 0);
        const size_t body = file.size();
        const FuzzBytes stream = FuzzEncipher(data + SAVE_FILE_HEADER_SIZE,
                                              size - SAVE_FILE_HEADER_SIZE, SAVE_FILE_HEADER_SIZE);
        file.insert(file.end(), stream.begin(), stream.end());
        AppendRegister(file, body);
    }
    if (!FuzzWriteFile(path, file))
        return 0;

    if (engine->New(Content("datav.ven").c_str(), BQ_STORY_CRC_VOLATILES, kStart, kEnd) != 0)
        std::abort();
    if (SaveFileCheckCrc32(path.c_str(), true) != 0)
    {
        if (size >= SAVE_FILE_HEADER_SIZE)
            std::abort();  // the fix-up above is wrong: nothing past it would be reached
        return 0;
    }
    SfMetaData_t meta;
    SaveFileReadMetaData(path.c_str(), &meta);
    SaveFileRead(path.c_str(), &meta, [](SerdesContext* ctx) { return engine->Load(ctx); });
    return 0;
}
