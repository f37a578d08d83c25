/*
 * Turns a Targa file in memory into tightly packed RGB or RGBA rows. TargaReadSize checks the
 * header and the least amount of data the image can need; TargaDecode calls it first and allocates
 * only when it succeeds. Pixels are decoded in file order into a temporary buffer, then copied row
 * by row in reverse into the result, so out stays empty on failure.
 */
#include "Toolkit/targa.h"

#include <cstring>

namespace {

constexpr std::size_t theHeaderSize = 18;
constexpr uint8_t theTypeRle = 10;

// Converts one file pixel (BGR, BGRA or 5-5-5) to RGB(A).
void ConvertPixel(const uint8_t* in, unsigned bytesPerPixel, uint8_t* out)
{
    if (bytesPerPixel == 2)
    {
        // The two bytes are low byte first, with five bits each for red, green and blue from bit
        // 14 down; the top bit is ignored. Shifting by 3 maps 0..31 to 0..248, so 0x7c00 becomes
        // 248, 0, 0.
        const unsigned v = in[0] | (in[1] << 8);
        out[0] = static_cast<uint8_t>(((v >> 10) & 0x1f) << 3);
        out[1] = static_cast<uint8_t>(((v >> 5) & 0x1f) << 3);
        out[2] = static_cast<uint8_t>((v & 0x1f) << 3);
        return;
    }
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    if (bytesPerPixel == 4)
    {
        // The fourth byte is written only here, so for the other depths out needs room for just
        // three.
        out[3] = in[3];
    }
}

}  // namespace

bool TargaReadSize(const uint8_t* data, std::size_t size, unsigned& width, unsigned& height)
{
    width = height = 0;
    if (data == nullptr || size < theHeaderSize)
    {
        return false;
    }
    // The length of the optional block between header and pixels, 0 to 255 bytes; pixel data
    // starts after it.
    const unsigned idLength = data[0];
    const uint8_t type = data[2];
    const unsigned fileWidth = data[12] | (data[13] << 8);
    const unsigned fileHeight = data[14] | (data[15] << 8);
    const unsigned bits = data[16];
    if (bits != 16 && bits != 24 && bits != 32)
    {
        return false;
    }
    if (fileWidth == 0 || fileHeight == 0)
    {
        return false;
    }
    const unsigned bytesPerPixel = bits / 8;
    const std::size_t pixelCount = static_cast<std::size_t>(fileWidth) * fileHeight;
    const std::size_t pos = theHeaderSize + idLength;
    // The data must be able to describe every pixel before anything is allocated: raw pixels one
    // by one, run-length packets at most 128 pixels each.
    const std::size_t needed = type == theTypeRle ? (pixelCount + 127) / 128 * (1 + bytesPerPixel)
                                                  : pixelCount * bytesPerPixel;
    // The first test must come first: size - pos is unsigned and would wrap to a huge value if pos
    // were past the end. For 300 pixels of 24 bits, run-length data needs at least 3 packets of 4
    // bytes, 12 in all, while raw data needs 900.
    if (pos > size || size - pos < needed)
    {
        return false;
    }
    width = fileWidth;
    height = fileHeight;
    return true;
}

bool TargaDecode(const uint8_t* data, std::size_t size, TargaImage& out)
{
    out = TargaImage();
    unsigned width = 0;
    unsigned height = 0;
    if (!TargaReadSize(data, size, width, height))
    {
        return false;
    }
    const uint8_t type = data[2];
    const unsigned bytesPerPixel = data[16] / 8u;
    const unsigned channels = bytesPerPixel == 4 ? 4 : 3;
    const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
    std::size_t pos = theHeaderSize + data[0];
    std::vector<uint8_t> decoded(pixelCount * channels);
    std::size_t done = 0;
    if (type == theTypeRle)
    {
        while (done < pixelCount)
        {
            // The earlier size check assumes full packets of 128 equal pixels, so real data can
            // still run out and each read is checked again.
            if (pos >= size)
            {
                return false;
            }
            const uint8_t packet = data[pos++];
            // The low seven bits hold the count less one and the top bit marks a repeat: 0x83
            // repeats one pixel 4 times, 0x03 is followed by 4 separate pixels.
            const std::size_t count = (packet & 0x7f) + 1u;
            // A packet may run across rows but not past the last pixel, which keeps the writes
            // inside decoded.
            if (count > pixelCount - done)
            {
                return false;
            }
            if (packet & 0x80)
            {
                if (size - pos < bytesPerPixel)
                {
                    return false;
                }
                uint8_t pixel[4] = {0, 0, 0, 0};
                ConvertPixel(data + pos, bytesPerPixel, pixel);
                pos += bytesPerPixel;
                for (std::size_t i = 0; i < count; ++i, ++done)
                {
                    std::memcpy(&decoded[done * channels], pixel, channels);
                }
            }
            else
            {
                // Dividing the bytes left gives the whole pixels available: 10 bytes at 3 per
                // pixel hold 3.
                if ((size - pos) / bytesPerPixel < count)
                {
                    return false;
                }
                for (std::size_t i = 0; i < count; ++i, ++done, pos += bytesPerPixel)
                {
                    ConvertPixel(data + pos, bytesPerPixel, &decoded[done * channels]);
                }
            }
        }
    }
    else
    {
        // No check is needed in this loop, since TargaReadSize has made sure that all raw pixels
        // are present.
        for (; done < pixelCount; ++done, pos += bytesPerPixel)
        {
            ConvertPixel(data + pos, bytesPerPixel, &decoded[done * channels]);
        }
    }

    // Rows are flipped whatever the origin flag says: files are stored bottom row first.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    out.pixels.resize(decoded.size());
    for (unsigned row = 0; row < height; ++row)
    {
        // With a height of 3, row 0 is taken from decoded row 2 and row 2 from row 0.
        std::memcpy(&out.pixels[row * rowBytes], &decoded[(height - 1 - row) * rowBytes], rowBytes);
    }
    out.width = width;
    out.height = height;
    out.channels = channels;
    return true;
}
