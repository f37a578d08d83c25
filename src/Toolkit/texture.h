// Texture helpers: square power-of-two textures and RGBA read-back.
#pragma once

#include <CEGUI/String.h>

#include <cstdint>
#include <vector>

namespace CEGUI {
class Renderer;
class Texture;
}  // namespace CEGUI

// A size that is not a power of two becomes the next power of two above it; 0 becomes 2.
unsigned NextPowerOfTwo(float size);

// A new size x size texture, size made a power of two; its content is undefined.
CEGUI::Texture& createTexture(CEGUI::Renderer& renderer, const CEGUI::String& name, float size);

// The OpenGL name of a texture of the OpenGL renderer; 0 for textures of other renderers.
unsigned OpenGLTextureName(const CEGUI::Texture& texture);

// The pixels of a texture as RGBA bytes (width x height x 4, top row first), read back from
// OpenGL on the first getBuffer and kept. Textures of other renderers read as zeros.
class RenaiTextureBuffer
{
public:
    explicit RenaiTextureBuffer(const CEGUI::Texture& texture);

    const std::vector<uint8_t>& getBuffer();
    unsigned getWidth() const { return myWidth; }
    unsigned getHeight() const { return myHeight; }
    bool isGrabbed() const { return myGrabbed; }

private:
    const CEGUI::Texture& myTexture;  // not owned
    unsigned myWidth;
    unsigned myHeight;
    bool myGrabbed = false;
    std::vector<uint8_t> myPixels;
};
