/*
 * Asks the current OpenGL context once, in the singleton's constructor, for its version, extension
 * names and largest texture size, and turns the answers into plain fields that other code reads.
 * The query goes through a replaceable function pointer, so a source must be set before the first
 * construction to affect the fields. QueryExtension calls the source anew each time and so follows
 * a later change. Construction ends by writing the results to the log.
 */
#include "Main/graphicscaps.h"

#include "Main/config.h"
#include "Main/logger.h"

#include <GL/gl.h>

#include <atomic>
#include <cstring>

namespace {

constexpr DestructionPhase GRAPHICS_CAPS_PHASE = 7;

std::string GlString(GLenum name)
{
    // glGetString gives null when no context is current, and a std::string must not be built from
    // null.
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

RenaiGlInfo QueryCurrentContext()
{
    RenaiGlInfo info;
    info.version = GlString(GL_VERSION);
    info.extensions = GlString(GL_EXTENSIONS);
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    info.maxTextureSize = size;
    return info;
}

std::atomic<RenaiGlInfoSource> theGlInfoSource{&QueryCurrentContext};

const char* YesNo(bool value)
{
    return value ? "yes" : "no";
}

}  // namespace

void RenaiGraphicsCaps::SetGlInfoSource(RenaiGlInfoSource source)
{
    theGlInfoSource = source ? source : &QueryCurrentContext;
}

RenaiGraphicsCaps::RenaiGraphicsCaps()
{
    RegisterDestructor(GRAPHICS_CAPS_PHASE);
    const RenaiGlInfo info = theGlInfoSource.load()();

    RenaiConfig* config = RenaiConfig::GetSingleton();
    // The setting's existence decides, not its value, so a stored 0 is taken too. It has to be in
    // ParseVersion's form, where version 1.5 is 1 * 256 + 5 = 261.
    if (config->DoesIntExist("ForceOpenglVersion"))
        myVersion = static_cast<std::uint16_t>(config->GetInt("ForceOpenglVersion"));
    else
        myVersion = ParseVersion(info.version);
    // A negative size cast to unsigned would become a huge limit, so it is recorded as 0.
    myMaxTextureSize =
        info.maxTextureSize > 0 ? static_cast<std::uint32_t>(info.maxTextureSize) : 0;

    auto any = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (HasExtension(info.extensions, name))
                return true;
        return false;
    };
    myNpotTextures = any({"GL_ARB_texture_non_power_of_two"});
    myTextureRectangle = any({"GL_ARB_texture_rectangle", "GL_EXT_texture_rectangle"});
    myTextureEdgeClamp = any(
        {"GL_ARB_texture_edge_clamp", "GL_EXT_texture_edge_clamp", "GL_SGIS_texture_edge_clamp"});
    myVertexShader = any({"GL_ARB_vertex_shader"});
    myFragmentShader = any({"GL_ARB_fragment_shader"});

    ReportToConsole();
}

RenaiGraphicsCaps::~RenaiGraphicsCaps() = default;

bool RenaiGraphicsCaps::QueryExtension(const char* name) const
{
    return HasExtension(theGlInfoSource.load()().extensions, name);
}

bool RenaiGraphicsCaps::HasExtension(const std::string& extensions, const char* name)
{
    // An empty name would otherwise match the empty word between two neighbouring spaces.
    if (name == nullptr || *name == '\0')
        return false;
    const std::size_t length = std::strlen(name);
    std::size_t start = 0;
    while (start <= extensions.size())
    {
        std::size_t end = extensions.find(' ', start);
        if (end == std::string::npos)
            end = extensions.size();
        // Comparing the length first keeps a prefix from matching: GL_EXT_texture has 14
        // characters, GL_EXT_texture_rectangle 24. At the last word end is the list's size, so the
        // next start lies past it and ends the loop.
        if (end - start == length && extensions.compare(start, length, name) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::uint16_t RenaiGraphicsCaps::ParseVersion(const std::string& version)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // One digit is read on each side of the dot: "4.60" gives 4 * 256 + 6 = 0x0406, while "10.1"
    // gives 0 because its second character is no dot.
    if (version.size() < 3 || !digit(version[0]) || version[1] != '.' || !digit(version[2]))
        return 0;
    return static_cast<std::uint16_t>((version[0] - '0') * 256 + (version[2] - '0'));
}

void RenaiGraphicsCaps::ReportToConsole() const
{
    RenaiLogger* logger = RenaiLogger::GetSingleton();
    if (logger == nullptr)
        return;
    logger->Write(RENAI_LOG_INFO, "Max Texture Size:   %u", myMaxTextureSize);
    logger->Write(RENAI_LOG_INFO, "NPOT Textures:      %s", YesNo(myNpotTextures));
    logger->Write(RENAI_LOG_INFO, "Texture Rectangle:  %s", YesNo(myTextureRectangle));
    logger->Write(RENAI_LOG_INFO, "Texture Edge Clamp: %s", YesNo(myTextureEdgeClamp));
    logger->Write(RENAI_LOG_INFO, "Vertex Shader:      %s", YesNo(myVertexShader));
    logger->Write(RENAI_LOG_INFO, "Fragment Shader:    %s", YesNo(myFragmentShader));
}
