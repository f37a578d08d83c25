/*
 * Helpers for making square power-of-two textures and for getting at the OpenGL side of a toolkit
 * texture. Both OpenGLTextureName and getBuffer call RenaiLoadPendingPicture before they touch the
 * OpenGL texture.
 */
#include "Toolkit/texture.h"

#include "Toolkit/framerenderer.h"

#include <CEGUI/RendererModules/OpenGL/Texture.h>
#include <CEGUI/Renderer.h>
#include <CEGUI/Size.h>

#include <cmath>

unsigned NextPowerOfTwo(float size)
{
    const float whole = std::ceil(size);
    // Written as a negation so that NaN lands here too; it gives 2, as do zero and negative sizes.
    if (!(whole > 1.0f))
    {
        return whole == 1.0f ? 1u : 2u;
    }
    unsigned value = 1;
    // A size of 300 gives 512 and 256 stays 256, but 256.2 is rounded up to 257 first and gives
    // 512. The cap stops at 2^31, since one more shift would make value 0 and the loop endless.
    while (value < whole && value < (1u << 31))
    {
        value <<= 1;
    }
    return value;
}

CEGUI::Texture& createTexture(CEGUI::Renderer& renderer, const CEGUI::String& name, float size)
{
    const float side = static_cast<float>(NextPowerOfTwo(size));
    return renderer.createTexture(name, CEGUI::Sizef(side, side));
}

unsigned OpenGLTextureName(const CEGUI::Texture& texture)
{
    RenaiLoadPendingPicture(texture);
    const auto* gl = dynamic_cast<const CEGUI::OpenGLTexture*>(&texture);
    // 0 is OpenGL's name for no texture and stands for a texture of another renderer.
    return gl != nullptr ? gl->getOpenGLTexture() : 0u;
}

RenaiTextureBuffer::RenaiTextureBuffer(const CEGUI::Texture& texture)
    : myTexture(texture),
      myWidth(static_cast<unsigned>(texture.getSize().d_width)),
      myHeight(static_cast<unsigned>(texture.getSize().d_height))
{}

const std::vector<uint8_t>& RenaiTextureBuffer::getBuffer()
{
    // The pixels are read once; later changes to the texture do not show in this buffer.
    if (myGrabbed)
    {
        return myPixels;
    }
    myPixels.assign(static_cast<std::size_t>(myWidth) * myHeight * 4, 0);
    RenaiLoadPendingPicture(myTexture);
    if (const auto* gl = dynamic_cast<const CEGUI::OpenGLTexture*>(&myTexture))
    {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        // The pack settings and the texture binding are put back afterwards, so the renderer's own
        // state is undisturbed. An OpenGL context must be current.
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glBindTexture(GL_TEXTURE_2D, gl->getOpenGLTexture());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, myPixels.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        glPopClientAttrib();
    }
    // Set for other kinds of texture too, whose buffer stays all zero.
    myGrabbed = true;
    return myPixels;
}
