// The video decoder library is opened at the first movie, not at start-up, and a missing one fails
// movies the way damaged data does. Each case runs in a fresh process (a death test): the library
// stays open for the rest of a process once a movie was read.
#include "Datafile/datafile.h"
#include "Datafile/dfinternal.h"
#include "Datafile/lod.h"
#include "Datafile/stream.h"
#include "dftestenv.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool DecoderMapped()
{
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)),
                           std::istreambuf_iterator<char>());
    return text.find("libtheoradec") != std::string::npos;
}

std::vector<std::string> theLogged;

void Record(int, const char* text)
{
    theLogged.push_back(text);
}

// Ends the child: 0 when nothing went wrong, else the reason on stderr for the parent to show.
[[noreturn]] void Finish(const std::string& failure)
{
    if (!failure.empty())
        std::fprintf(stderr, "%s\n", failure.c_str());
    std::exit(failure.empty() ? 0 : 1);
}

class DfVideoDecoderDeathTest : public DfLoadedTest
{
protected:
    void SetUp() override
    {
        DfLoadedTest::SetUp();
        for (const char* name : {"CLIP_OGV", "TONE_OGG"})
            ASSERT_EQ(DfLodLoad(name), 0) << name;
    }
};

TEST_F(DfVideoDecoderDeathTest, OpenedAtTheFirstVideoTrackOnly)
{
    const auto run = [] {
        if (DecoderMapped())
            Finish("the decoder is mapped before any stream was opened");
        DfVideo tone = DfVideoAlloc("TONE_OGG");
        const bool toneBroken = DfVideoAdvance(tone, 0) != 0;
        DfVideoFree(tone);
        if (toneBroken || DecoderMapped())
            Finish("an audio-only stream failed or mapped the decoder");
        DfVideo clip = DfVideoAlloc("CLIP_OGV");
        const bool shown = DfVideoAdvance(clip, 0) == 0 && DfVideoIsFrameUpdated(clip) > 0;
        DfVideoFree(clip);
        if (!shown || !DecoderMapped())
            Finish("the movie did not show its first frame through the mapped decoder");
        Finish("");
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(DfVideoDecoderDeathTest, WithoutTheDecoderMoviesFailAndMusicPlays)
{
    struct
    {
        const char* file;
        const char* logged;
    } const cases[] = {
        {"libbq-no-such-decoder.so.1", "The video decoder library cannot be loaded (libbq-no-such"},
        // A real library without the decoder's functions.
        {"libogg.so.0", "The video decoder library libogg.so.0 has no th_info_init"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const auto run = [&c] {
            DfSetVideoDecoderFile(c.file);
            DfSetLogFunction(&Record);
            for (int attempt = 0; attempt < 2; ++attempt)
            {
                DfVideo clip = DfVideoAlloc("CLIP_OGV");
                const bool failed = DfVideoAdvance(clip, 0) == -1 &&
                                    DfVideoGetBitmap(clip) == nullptr && DfVideoGetWidth(clip) == 0;
                DfVideoFree(clip);
                if (!failed)
                    Finish("the movie opened without its decoder");
            }
            int decoderLines = 0;
            for (const std::string& line : theLogged)
                decoderLines += line.find(c.logged) == 0;
            if (decoderLines != 1)
                Finish("expected one line starting \"" + std::string(c.logged) + "\", got " +
                       std::to_string(decoderLines));
            DfVideo tone = DfVideoAlloc("TONE_OGG");
            const bool played = DfVideoAdvance(tone, 0) == 0 && DfVideoGetLength(tone) > 0.3;
            DfVideoFree(tone);
            Finish(played ? "" : "the audio-only stream failed without the decoder");
        };
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
