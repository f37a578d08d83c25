/*
 * Checks the Targa decoder and the function that reads just the size, using small files built in
 * memory. Tga() puts a header in front of given bytes, and two tables pair such files with the
 * pixels expected or with a refusal. Both functions run on the table files, so the tests also show
 * where their answers must agree and where they may differ.
 */
#include "Toolkit/targa.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A Targa header followed by the given bytes.
std::vector<uint8_t> Tga(uint8_t type, unsigned width, unsigned height, uint8_t bits,
                         std::vector<uint8_t> body, std::vector<uint8_t> id = {},
                         uint8_t descriptor = 0)
{
    // The 18-byte header: identification length in byte 0, image type in byte 2, width and height
    // from bytes 12 and 14, depth in byte 16. Sizes are stored low byte first, so a width of 300
    // becomes 44, 1.
    std::vector<uint8_t> file = {static_cast<uint8_t>(id.size()),
                                 0,
                                 type,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 static_cast<uint8_t>(width),
                                 static_cast<uint8_t>(width >> 8),
                                 static_cast<uint8_t>(height),
                                 static_cast<uint8_t>(height >> 8),
                                 bits,
                                 descriptor};
    file.reserve(file.size() + id.size() + body.size());
    // The identification field lies between header and pixels, and the decoder has to skip as many
    // bytes as byte 0 says.
    file.insert(file.end(), id.begin(), id.end());
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

struct DecodeCase
{
    const char* what;
    std::vector<uint8_t> file;
    // 4 for 32-bit files, which keep their alpha, and 3 for 24-bit and 16-bit ones.
    unsigned channels;
    std::vector<uint8_t> pixels;  // top row first
};

// In a run-length packet the high bit marks a run and the low seven bits hold the count less one:
// 0x82 repeats the next pixel three times, 0x01 is followed by two raw pixels. A 16-bit pixel is
// stored low byte first, so 0x00, 0x7C is 0x7C00, which is red 31, and 31 shifted left three is
// 248.
TEST(TargaTest, DecodesToRgbTopRowFirst)
{
    // Files store the bottom row first; pixels are blue, green, red (, alpha).
    const std::vector<DecodeCase> cases = {
        {"uncompressed 24-bit, rows flipped, BGR swapped",
         Tga(2, 2, 2, 24, {1, 2, 3, 4, 5, 6, /* top: */ 7, 8, 9, 10, 11, 12}),
         3,
         {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}},
        {"rows flipped even with a top-left origin flag",
         Tga(2, 1, 2, 24, {1, 2, 3, 4, 5, 6}, {}, 0x20),
         3,
         {6, 5, 4, 3, 2, 1}},
        {"identification field skipped",
         Tga(2, 1, 1, 32, {10, 20, 30, 40}, {0xAA, 0xBB, 0xCC}),
         4,
         {30, 20, 10, 40}},
        {"RLE 32-bit: a run of three, then two raw pixels",
         Tga(10, 5, 1, 32, {0x82, 1, 2, 3, 255, 0x01, 4, 5, 6, 7, 8, 9, 10, 11}),
         4,
         {3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 6, 5, 4, 7, 10, 9, 8, 11}},
        {"RLE 24-bit across rows",
         Tga(10, 2, 2, 24, {0x81, 1, 1, 1, 0x81, 2, 2, 2}),
         3,
         {2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1}},
        {"16-bit 5-5-5 expanded by shifting left three",
         Tga(2, 3, 1, 16, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}),
         3,
         {248, 0, 0, 0, 248, 0, 0, 0, 248}},
        {"16-bit RLE", Tga(10, 2, 1, 16, {0x81, 0xFF, 0x7F}), 3, {248, 248, 248, 248, 248, 248}},
        {"any other type read as uncompressed", Tga(3, 1, 1, 24, {1, 2, 3}), 3, {3, 2, 1}},
    };
    for (const DecodeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TargaImage image;
        ASSERT_TRUE(TargaDecode(c.file.data(), c.file.size(), image));
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.pixels, c.pixels);
        // The cast comes first so that the product is computed in size_t.
        EXPECT_EQ(image.pixels.size(),
                  static_cast<std::size_t>(image.width) * image.height * image.channels);
        unsigned width = 0, height = 0;
        EXPECT_TRUE(TargaReadSize(c.file.data(), c.file.size(), width, height));
        EXPECT_EQ(width, image.width);
        EXPECT_EQ(height, image.height);
    }
}

// The size alone is read where the whole file could still decode: the checks that need no
// decoding fail both, a broken run-length packet only the decode.
TEST(TargaTest, RejectsOtherDepthsAndShortData)
{
    // sizeReads is what TargaReadSize should return; the decode fails in each of these cases.
    struct RejectCase
    {
        const char* what;
        std::vector<uint8_t> file;
        bool sizeReads;
    };
    // The raw packet 0x03 promises four pixels, 12 bytes, but has 3, and the run 0x83 covers four
    // pixels in an image of two. Both faults show up while unpacking, so the size still reads. In
    // the huge run-length case a packet covers at most 128 pixels, so five bytes can be ruled out
    // without unpacking.
    const std::vector<RejectCase> cases = {
        {"8 bits per pixel", Tga(2, 1, 1, 8, {1}), false},
        {"zero width", Tga(2, 0, 1, 24, {}), false},
        {"header cut short", {0, 0, 2, 0, 0}, false},
        {"uncompressed data cut short", Tga(2, 2, 2, 24, {1, 2, 3, 4, 5, 6}), false},
        {"identification field longer than the file",
         Tga(2, 1, 1, 24, {}, std::vector<uint8_t>(3, 0)), false},
        {"RLE data cut short", Tga(10, 4, 1, 32, {0x83}), false},
        {"RLE raw packet cut short", Tga(10, 4, 1, 24, {0x03, 1, 2, 3}), true},
        {"RLE run past the last pixel", Tga(10, 2, 1, 24, {0x83, 1, 2, 3}), true},
        {"huge size with little data", Tga(2, 65535, 65535, 32, {1, 2, 3, 4}), false},
        {"huge RLE size with little data", Tga(10, 65535, 65535, 32, {0xFF, 1, 2, 3, 4}), false},
    };
    for (const RejectCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TargaImage image;
        EXPECT_FALSE(TargaDecode(c.file.data(), c.file.size(), image));
        EXPECT_TRUE(image.pixels.empty());
        // Starting from 7 shows that a refused read changes the outputs: at least one of them must
        // be zero afterwards.
        unsigned width = 7, height = 7;
        EXPECT_EQ(TargaReadSize(c.file.data(), c.file.size(), width, height), c.sizeReads);
        EXPECT_EQ(width != 0 && height != 0, c.sizeReads);
    }
    TargaImage image;
    EXPECT_FALSE(TargaDecode(nullptr, 0, image));
    unsigned width = 0, height = 0;
    EXPECT_FALSE(TargaReadSize(nullptr, 0, width, height));
}

}  // namespace
