/*
 * Looks up the configured width in a fixed table and corrects the settings that differ: 800x500
 * becomes 800x600, and 1000x600 becomes 1024x768.
 */
#include "Main/checkconfig.h"

#include "Main/config.h"

namespace {

// The first entry is the fallback for an unknown width, so its place matters.
const RenaiScreenSize theSupportedSizes[] = {{1024, 768}, {800, 600}, {640, 480}};

}  // namespace

RenaiScreenSize RenaiSupportedScreenSize(int width)
{
    for (const RenaiScreenSize& size : theSupportedSizes)
    {
        if (size.width == width)
            return size;
    }
    return theSupportedSizes[0];
}

void RenaiCheckConfig(RenaiConfig& config)
{
    const int width = config.GetInt("ScreenWidth");
    const int height = config.GetInt("ScreenHeight");
    const RenaiScreenSize size = RenaiSupportedScreenSize(width);
    if (size.width != width)
        config.SetInt("ScreenWidth", size.width);
    if (size.height != height)
        config.SetInt("ScreenHeight", size.height);
}
