// Reading and verifying a story-data file of a few MB against a plain CRC-32 pass over the
// same bytes.
#include "SerDes/serdes.h"
#include "Utilities/crc32.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds one story file in /tmp through the SerDes writer and times two passes over it: a full
// read that frees each object and compares the context's CRC with the one the writer gave, and a
// bare CRC-32 over the same bytes held in memory. Both benchmarks get the file from Story(), so
// whichever runs first pays for building it, before its timed loop starts. Both report throughput
// against the same byte count, which makes the two figures comparable.
std::string theStoryPath;  // removed when the program ends

struct StoryFile
{
    std::string path;
    uint32_t crc = 0;
    // The whole file as read back from disk; its size is also the byte count both benchmarks
    // report.
    std::vector<char> bytes;
};

void AddSay(SerdesList* cmds, uint32_t character, int n)
{
    SerdesListNode* node = SerdesListAppendNew(cmds, SERDES_NODE_CMD);
    node->cmd.opcode = 4;
    node->cmd.id = character;
    const std::string text =
        "Line " + std::to_string(n) + ": the afternoon light falls across the courtyard again.";
    SerdesStringAssign(&node->cmd.str[0], "Speaker");
    SerdesStringAssign(&node->cmd.str[1], text.c_str());
    SerdesStringAssign(&node->cmd.str[2], "VOICE_OGG");
}

void AddSetVariable(SerdesList* cmds, uint32_t variable, int value)
{
    SerdesListNode* node = SerdesListAppendNew(cmds, SERDES_NODE_CMD);
    node->cmd.opcode = 24;
    node->cmd.id = variable;
    SerdesListNode* e = SerdesListAppendNew(&node->cmd.exp[0], SERDES_NODE_EXP);
    e->exp.op = 1;
    e->exp.number = static_cast<float>(value);
    SerdesListNode* s = SerdesListAppendNew(&node->cmd.exp[0], SERDES_NODE_EXP);
    s->exp.op = 2;
    s->exp.id = variable;
    s->exp.selector = 13;
    SerdesListAppendNew(&node->cmd.exp[0], SERDES_NODE_EXP)->exp.op = 4;
}

// About 3 MB of events with scripts, dialogues and conditions.
const StoryFile& Story()
{
    // A function-local static: the lambda runs on the first call, and later calls return the same
    // file.
    static StoryFile file = [] {
        StoryFile f;
        f.path = "/tmp/bq-serdes-bench-" + std::to_string(getpid()) + ".ven";
        theStoryPath = f.path;
        // atexit() takes a plain function pointer, so the lambda can capture nothing and the path
        // has to be a global. That string was constructed before the handler is registered, so the
        // handler runs before it is destroyed.
        std::atexit([] { std::remove(theStoryPath.c_str()); });
        SerdesContext* ctx = SerdesCreateContextForWrite(f.path.c_str(), 1);
        for (uint32_t id = 1; id <= 1500; ++id)
        {
            SerdesEvent* e = SerdesAllocateEvent();
            e->id = id;
            e->scalars.type = SERDES_EVENT_TYPE_AUTO;
            SerdesStringAssign(&e->name, "EVENT_PNG");
            SerdesListAppendNew(&e->actors, SERDES_NODE_ID)->id = 7;
            // 14 rounds of two commands give 28 per event; the three dialogue entries below add
            // one each, so 31 per event and 46,500 in the file.
            for (int i = 0; i < 14; ++i)
            {
                AddSay(&e->cmds, 7, i);
                AddSetVariable(&e->cmds, 100 + i, i);
            }
            SerdesListNode* d = SerdesListAppendNew(&e->dialogues, SERDES_NODE_DIALOGUE);
            for (int i = 0; i < 3; ++i)
            {
                SerdesListNode* entry =
                    SerdesListAppendNew(&d->dialogue.entries, SERDES_NODE_DIALOGUE_ENTRY);
                SerdesStringAssign(&entry->entry.text, "A choice the player may take");
                AddSay(&entry->entry.cmds, 7, i);
            }
            SerdesWriteEvent(ctx, e);
            SerdesFreeEvent(e);
        }
        SerdesWriteEpilogue(ctx, &f.crc);
        // The writer goes before the file is read back; bytes it still held would be missing from
        // f.bytes.
        SerdesDestroyContext(ctx);
        std::ifstream in(f.path, std::ios::binary);
        f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return f;
    }();
    return file;
}

void BM_ReadAndVerifyStory(benchmark::State& state)
{
    const StoryFile& f = Story();
    for (auto _ : state)
    {
        SerdesContext* ctx = SerdesCreateContextForRead(f.path.c_str(), 1);
        void* record = nullptr;
        int tag;
        int objects = 0;
        // Zero and negative tags both end the loop, so a failed read shows up only through the CRC
        // and the object count checked below.
        while ((tag = SerdesReadNextObject(ctx, &record)) > 0)
        {
            SerdesFreeObject(static_cast<uint32_t>(tag), record);
            ++objects;
        }
        const bool ok = SerdesGetCrc32ValueFromContext(ctx) == f.crc;
        SerdesDestroyContext(ctx);
        // The 1500 events and one object more.
        if (!ok || objects != 1501)
            state.SkipWithError("story did not verify");
        benchmark::DoNotOptimize(objects);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(f.bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(f.bytes.size());
}

void BM_Crc32PlainPass(benchmark::State& state)
{
    const StoryFile& f = Story();
    for (auto _ : state)
    {
        // Reset in each iteration, so that every pass computes the same value from the same start.
        uint32_t reg;
        Crc32Reset(&reg);
        benchmark::DoNotOptimize(Crc32Accumulate(&reg, f.bytes.data(), f.bytes.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(f.bytes.size()));
}

BENCHMARK(BM_ReadAndVerifyStory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32PlainPass)->Unit(benchmark::kMillisecond);

}  // namespace
