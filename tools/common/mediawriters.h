// Writers of the small picture and sound files the content and fixture tools make: 32-bit
// Targa, PNG (RGB or RGBA) and 16-bit mono WAV. Header-only; link libpng.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace mediawriters {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& out, unsigned v)
{
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
inline void Put32(Bytes& out, unsigned v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Uncompressed 32-bit true colour with 8 alpha bits and a bottom-left origin, from top-down
// RGBA rows.
inline Bytes Targa32(int width, int height, const std::uint8_t* rgba)
{
    Bytes out(12, 0);
    out[2] = 2;  // no id, no colour map, uncompressed true colour
    Put16(out, static_cast<unsigned>(width));
    Put16(out, static_cast<unsigned>(height));
    out.push_back(32);
    out.push_back(8);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
        {
            const std::uint8_t* p = rgba + (static_cast<std::size_t>(y) * width + x) * 4;
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    return out;
}

// A PNG of top-down rows with 3 (RGB) or 4 (RGBA) bytes a pixel; the folder is created. level:
// zlib's compression level, libpng's own when negative (0 stores the rows as they are).
inline bool WritePng(const std::filesystem::path& path, int width, int height, int channels,
                     const std::uint8_t* rows, int level = -1)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    if (level >= 0)
        png_set_compression_level(png, level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rows + static_cast<std::size_t>(y) * width * channels);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// 16-bit mono PCM.
inline Bytes Wav16Mono(unsigned rate, const std::vector<std::int16_t>& samples)
{
    const unsigned frames = static_cast<unsigned>(samples.size());
    Bytes out = {'R', 'I', 'F', 'F'};
    Put32(out, 36 + frames * 2);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, rate);
    Put32(out, rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, frames * 2);
    for (std::int16_t sample : samples)
        Put16(out, static_cast<std::uint16_t>(sample));
    return out;
}

}  // namespace mediawriters
