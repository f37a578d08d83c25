// Targa decoder of the toolkit's image codec: RLE (type 10) and uncompressed images of 16, 24
// or 32 bits per pixel, converted to RGB or RGBA with the top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TargaImage
{
    unsigned width = 0;
    unsigned height = 0;
    unsigned channels = 0;        // 3 (RGB) or 4 (RGBA)
    std::vector<uint8_t> pixels;  // width x height x channels, top row first
};

// Decodes a Targa file held in memory. Returns false (and leaves out empty) for a depth other
// than 16, 24 or 32 bits, a zero size or data that ends early.
bool TargaDecode(const uint8_t* data, std::size_t size, TargaImage& out);

// Reads only the size of a Targa file held in memory, with the checks TargaDecode makes before it
// decodes: false (and 0 x 0) where TargaDecode would fail at once, whatever the pixels hold.
bool TargaReadSize(const uint8_t* data, std::size_t size, unsigned& width, unsigned& height);
