// The start-up check of the configured screen size: only 1024x768, 800x600 and 640x480 are
// supported. The width picks the size; an unknown width falls back to 1024x768.
#pragma once

class RenaiConfig;

struct RenaiScreenSize
{
    int width;
    int height;
};

RenaiScreenSize RenaiSupportedScreenSize(int width);

// Reads ScreenWidth and ScreenHeight and writes back whatever RenaiSupportedScreenSize changes.
void RenaiCheckConfig(RenaiConfig& config);
