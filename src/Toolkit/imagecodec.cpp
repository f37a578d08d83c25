/*
 * Decodes a Targa image held in memory and hands its pixels to the texture the caller supplies,
 * widening three-channel pictures to four on the way.
 */
#include "Toolkit/imagecodec.h"

#include <CEGUI/DataContainer.h>
#include <CEGUI/Size.h>
#include <CEGUI/Texture.h>

#include "Toolkit/targa.h"

#include <vector>

RenaiImageCodec::RenaiImageCodec() : CEGUI::ImageCodec(theIdentifier)
{}

CEGUI::Texture* RenaiImageCodec::load(const CEGUI::RawDataContainer& data, CEGUI::Texture* result)
{
    TargaImage image;
    if (result == nullptr || !TargaDecode(data.getDataPtr(), data.getSize(), image))
    {
        // Given before the texture is touched, so a failed decode leaves its content as it was.
        return nullptr;
    }
    // Uploaded as RGBA in every case: no row-alignment surprises, and read-back is always RGBA.
    std::vector<uint8_t> rgba;
    const uint8_t* pixels = image.pixels.data();
    // Pixels of any other channel count go up unchanged, so they must already take four bytes
    // each. A 2 x 2 picture of three channels grows here from 12 bytes to 16.
    if (image.channels == 3)
    {
        const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
        rgba.resize(count * 4);
        for (std::size_t i = 0; i < count; ++i)
        {
            rgba[i * 4] = image.pixels[i * 3];
            rgba[i * 4 + 1] = image.pixels[i * 3 + 1];
            rgba[i * 4 + 2] = image.pixels[i * 3 + 2];
            rgba[i * 4 + 3] = 0xff;
        }
        pixels = rgba.data();
    }
    result->loadFromMemory(
        pixels, CEGUI::Sizef(static_cast<float>(image.width), static_cast<float>(image.height)),
        CEGUI::Texture::PF_RGBA);
    return result;
}
