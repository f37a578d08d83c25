// Writes the inputs of the datafile test fixtures into a folder tree:
//   main/   pic24.bmp pic32.tga pic32.png beep.wav blob.ogg sub/inner.txt
//   lod0/   blob.ogg (other bytes) shared.bin pic32.tga
//   lod1a/  only1a.bin voice.wav
//   lod2/   only2.bin pic24.bmp
//   high/   shared.bin (other bytes) onlyhigh.bin
//   doll/   face.tga strip.tga (100x8, three frames: opaque red, green, blue) rgb.png (pic24's
//           pixels) damaged.png (pic32.png stored, not compressed, with the last pixel byte of
//           its data changed and the chunk's sum written anew) badsum.png (pic32.png with a
//           wrong sum of its data chunk)
// Pictures are 4x2; pixel (0, 0) is opaque red. The 32-bit pixels are listed in kPixels32.
#include "mediawriters.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using mediawriters::Bytes;
using mediawriters::Put16;
using mediawriters::Put32;

namespace {

constexpr int kWidth = 4;
constexpr int kHeight = 2;
// Row-major RGBA.
constexpr std::uint8_t kPixels32[kHeight][kWidth][4] = {
    {{255, 0, 0, 255}, {255, 255, 255, 128}, {100, 150, 200, 255}, {0, 255, 0, 64}},
    {{0, 0, 255, 0}, {1, 2, 3, 4}, {250, 251, 252, 253}, {0, 0, 0, 255}},
};

bool Write(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Bmp24()
{
    const unsigned rowBytes = (kWidth * 3 + 3) & ~3u;
    const unsigned imageBytes = rowBytes * kHeight;
    Bytes out = {'B', 'M'};
    Put32(out, 54 + imageBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, kWidth);
    Put32(out, kHeight);
    Put16(out, 1);
    Put16(out, 24);
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    for (int y = kHeight - 1; y >= 0; --y)
    {  // bottom-up, BGR
        for (int x = 0; x < kWidth; ++x)
            for (int c = 2; c >= 0; --c)
                out.push_back(kPixels32[y][x][c]);
        out.resize(out.size() + rowBytes - kWidth * 3, 0);
    }
    return out;
}

Bytes Tga32()
{
    return mediawriters::Targa32(kWidth, kHeight, &kPixels32[0][0][0]);
}

bool WritePng(const fs::path& path)
{
    return mediawriters::WritePng(path, kWidth, kHeight, 4, &kPixels32[0][0][0]);
}

// The 32-bit pixels without their alpha, as pic24.bmp holds them.
bool WritePng24(const fs::path& path)
{
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            rgb.insert(rgb.end(), kPixels32[y][x], kPixels32[y][x] + 3);
    return mediawriters::WritePng(path, kWidth, kHeight, 3, rgb.data());
}

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// pic32.png with one byte of its data chunk flipped, counted from the chunk's end: 1 is the last
// byte of the chunk's sum, 5 that of the pixels' checksum, 9 the last pixel byte when the rows
// are stored. resummed: the rows are stored (level 0) and the chunk's sum is written anew over
// the change.
bool WriteDamagedPng(const fs::path& path, std::size_t fromEnd, bool resummed)
{
    if (!mediawriters::WritePng(path, kWidth, kHeight, 4, &kPixels32[0][0][0], resummed ? 0 : -1))
        return false;
    std::ifstream in(path, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The signature, then chunks of length, type, data and sum.
    std::size_t at = 8;
    while (at + 12 <= file.size() && std::memcmp(&file[at + 4], "IDAT", 4) != 0)
        at += 12 + BigEndian32(&file[at]);
    if (at + 12 > file.size())
        return false;
    const std::uint32_t length = BigEndian32(&file[at]);
    const std::size_t end = at + 12 + length;
    file[end - fromEnd] ^= 0x5a;
    if (resummed)
    {
        const auto sum = static_cast<std::uint32_t>(crc32(0, &file[at + 4], length + 4));
        for (int i = 0; i < 4; ++i)
            file[end - 4 + i] = static_cast<std::uint8_t>(sum >> (24 - 8 * i));
    }
    return Write(path, file);
}

// 0.1 s of a 440 Hz tone: 2205 frames, 16-bit mono, 22050 Hz.
Bytes Wav()
{
    constexpr unsigned kRate = 22050, kFrames = 2205;
    std::vector<std::int16_t> samples(kFrames);
    for (unsigned i = 0; i < kFrames; ++i)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / kRate));
    return mediawriters::Wav16Mono(kRate, samples);
}

// A flip-book strip of three frames over 100 columns: 0-32 red, 33-66 green, 67-99 blue.
Bytes Strip()
{
    constexpr int kStripWidth = 100, kStripHeight = 8;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kStripWidth) * kStripHeight * 4);
    for (int y = 0; y < kStripHeight; ++y)
    {
        for (int x = 0; x < kStripWidth; ++x)
        {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kStripWidth + x) * 4];
            const int frame = x < 33 ? 0 : x < 67 ? 1 : 2;
            p[frame] = 255;
            p[3] = 255;
        }
    }
    return mediawriters::Targa32(kStripWidth, kStripHeight, rgba.data());
}

Bytes Pattern(std::size_t size)
{
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(i & 0xFF);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s output-folder\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const bool ok =
        Write(root / "main/pic24.bmp", Bmp24()) && Write(root / "main/pic32.tga", Tga32()) &&
        WritePng(root / "main/pic32.png") && Write(root / "main/beep.wav", Wav()) &&
        Write(root / "main/blob.ogg", Pattern(768)) &&
        Write(root / "main/sub/inner.txt", Text("nested raw data\n")) &&
        Write(root / "lod0/blob.ogg", Text("cached copy")) &&
        Write(root / "lod0/shared.bin", Text("lod0")) && Write(root / "lod0/pic32.tga", Tga32()) &&
        Write(root / "lod1a/only1a.bin", Text("lod1a")) && Write(root / "lod1a/voice.wav", Wav()) &&
        Write(root / "lod2/only2.bin", Text("lod2")) && Write(root / "lod2/pic24.bmp", Bmp24()) &&
        Write(root / "high/shared.bin", Text("high")) &&
        Write(root / "high/onlyhigh.bin", Text("onlyhigh")) &&
        Write(root / "doll/face.tga", Tga32()) && Write(root / "doll/strip.tga", Strip()) &&
        WritePng24(root / "doll/rgb.png") && WriteDamagedPng(root / "doll/damaged.png", 9, true) &&
        WriteDamagedPng(root / "doll/badsum.png", 1, false);
    if (!ok)
    {
        std::fprintf(stderr, "%s: could not write the inputs under %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
