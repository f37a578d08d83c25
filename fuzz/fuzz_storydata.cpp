// Story data: the input is a plain object stream. Enciphered and verified against the register
// its own reading reaches, it passes the CRC gate, so the stores keep what they read and the
// engine starts a game on it.
#include "Engine/egglobals.h"
#include "Engine/egmain.h"
#include "Engine/egnonvolatiles.h"
#include "Engine/egvolatiles.h"
#include "SerDes/serdes.h"
#include "fuzzfiles.h"

namespace {

// The CRC register after the objects of the file, as a verifying reader computes it.
uint32_t RegisterAfterObjects(const char* path)
{
    SerdesContext* ctx = SerdesCreateContextForRead(path, 1);
    if (!ctx)
        return 0;
    SerdesReadObjects(ctx, [](uint32_t tag, void* record) {
        SerdesFreeObject(tag, record);
        return true;
    });
    const uint32_t crc = SerdesGetCrc32ValueFromContext(ctx);
    SerdesDestroyContext(ctx);
    return crc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFolder() + "/story.ven";
    if (!FuzzWriteFile(path, FuzzEncipher(data, size)))
        return 0;
    const uint32_t crc = RegisterAfterObjects(path.c_str());

    EgNonVolatiles nonVolatiles;
    EgGlobals globals;
    EgVolatiles volatiles;
    nonVolatiles.Init(path.c_str(), crc, true);
    globals.Init(path.c_str(), crc, true);
    volatiles.Init(path.c_str(), crc, true);
    for (const auto& [id, event] : nonVolatiles.GetEventMap())
    {
        nonVolatiles.FindEventArcEnter(id);
        nonVolatiles.FindEventArcExit(id);
        nonVolatiles.FindEventArcMembers(id);
    }

    // The same file as every store of a game: whatever one store refuses fails the start. A
    // month of calendar keeps each run short.
    EgMain engine;
    const EgDate start(1, 5, 1), end(1, 5, 31);
    if (engine.Init(path.c_str(), crc, path.c_str(), crc, nullptr, start, end) == 0)
        engine.New(path.c_str(), crc, start, end);
    return 0;
}
