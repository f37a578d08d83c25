// Ogg streams as the movie player demultiplexes and decodes them, played on a clock that moves
// a tenth of a second per advance.
#include "Datafile/mediasystem.h"
#include "Datafile/oggstream.h"
#include "Datafile/stream.h"

#include <allegro.h>

#include <cstdlib>

namespace {

class StepClock : public DfClock
{
public:
    double Seconds() const override { return myNow += 0.1; }

private:
    mutable double myNow = 0.0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (DfInstallNoneSystem() != 0)
        std::abort();
    set_color_depth(32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StepClock clock;
    OggStream stream(data, size, false, clock);
    for (int i = 0; i < 64 && stream.Advance(false) == 0; ++i)
    {}
    stream.Reset();
    stream.Advance(true);
    return 0;
}
