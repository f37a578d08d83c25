// What the current OpenGL context can do, recorded once, by the first call, which must come while
// a context is current (the load thread's first image, movie or particle model). Images, movies
// and particle models read the flags directly. Never refreshed for a later run's new context.
#pragma once

#include "Main/singleton.h"

#include <cstdint>
#include <string>

// The context's identification, as the GL reports it. A null string of the GL becomes "".
struct RenaiGlInfo
{
    std::string version;
    std::string extensions;  // space-separated names
    std::int32_t maxTextureSize = 0;
};

// Reads the current context's identification. Tests replace it to describe a context.
using RenaiGlInfoSource = RenaiGlInfo (*)();

class RenaiGraphicsCaps : public RenaiSingleton<RenaiGraphicsCaps>
{
public:
    ~RenaiGraphicsCaps();

    // Whether name is exactly one of the context's extensions (a prefix of one does not count).
    bool QueryExtension(const char* name) const;
    // The six capability lines of the log.
    void ReportToConsole() const;

    // Major x 256 + minor from a version string that begins "<major>.<minor>", e.g. "1.5 Mesa"
    // gives 0x0105; 0 for anything else.
    static std::uint16_t ParseVersion(const std::string& version);
    static bool HasExtension(const std::string& extensions, const char* name);

    // Null restores the real GL query. Set it before the first GetSingleton().
    static void SetGlInfoSource(RenaiGlInfoSource source);

    std::uint16_t myVersion = 0;  // ForceOpenglVersion when that setting exists
    std::uint32_t myMaxTextureSize = 0;
    bool myNpotTextures = false;
    bool myTextureRectangle = false;
    bool myTextureEdgeClamp = false;
    bool myVertexShader = false;
    bool myFragmentShader = false;

private:
    friend class RenaiSingleton<RenaiGraphicsCaps>;
    RenaiGraphicsCaps();
};
