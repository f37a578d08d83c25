// bq_mkmedia MANIFEST OUTPUT-FOLDER
// Writes the placeholder pictures, sounds and lip data that the manifest lists into
// OUTPUT-FOLDER/<datafile>/<file>. A manifest line is "<datafile> <file> [key=value ...]";
// '#' starts a comment. The kind follows the file's extension:
//   .png  RGB picture with its name drawn on it (size=WxH); with rgba=1 a soft RGBA particle;
//         with doll=1 an RGBA picture with its name drawn on it and a transparent rim, and
//         with body=1 too in a colour chosen by its datafile but for a band around the name
//   .tga  32-bit Targa picture with its name drawn on it and a transparent rim (size=WxH)
//   .wav  16-bit mono tone at 22050 Hz (ms=duration)
//   .lip  lip-sync records: 16-bit frame, 16-bit ticks, little-endian (records=count)
//   .ogg, .ogv  streams, written by the stream generator instead (skipped here)
// Every output depends only on the manifest line, so the files are the same on every run.
#include "glyphs.h"
#include "mediawriters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using mediawriters::Bytes;

namespace {

struct Entry
{
    std::string datafile;
    std::string file;
    std::map<std::string, std::string> options;
    int line = 0;
};

// Row-major RGBA picture.
struct Picture
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}
    std::uint8_t* At(int x, int y)
    {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    }
    void Set(int x, int y, const std::uint8_t rgba[4])
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            std::copy(rgba, rgba + 4, At(x, y));
    }
};

std::uint32_t Hash(const std::string& text)
{
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

bool WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::string Stem(const std::string& file)
{
    return fs::path(file).stem().string();
}

int IntOption(const Entry& entry, const char* key, int fallback)
{
    auto it = entry.options.find(key);
    return it == entry.options.end() ? fallback : std::stoi(it->second);
}

bool SizeOption(const Entry& entry, int& w, int& h)
{
    auto it = entry.options.find("size");
    if (it == entry.options.end())
        return true;
    return std::sscanf(it->second.c_str(), "%dx%d", &w, &h) == 2 && w >= 2 && h >= 2 && w <= 4096 &&
           h <= 4096;
}

// The scale of text drawn centred, as large as fits (at least 1; clipped when even that is too
// wide), and the row its top lies on.
std::pair<int, int> TextPlace(const Picture& picture, const std::string& text)
{
    const int advance = mkmedia::kGlyphWidth + 1;
    const int textWidth = static_cast<int>(text.size()) * advance - 1;
    int scale = std::min((picture.width - 8) / std::max(textWidth, 1),
                         (picture.height - 8) / (mkmedia::kGlyphHeight + 2));
    scale = std::max(scale, 1);
    return {scale, (picture.height - mkmedia::kGlyphHeight * scale) / 2};
}

void DrawText(Picture& picture, const std::string& text, const std::uint8_t rgba[4])
{
    const int advance = mkmedia::kGlyphWidth + 1;
    const int textWidth = static_cast<int>(text.size()) * advance - 1;
    const auto [scale, top] = TextPlace(picture, text);
    const int left = (picture.width - textWidth * scale) / 2;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const mkmedia::Glyph* glyph = mkmedia::FindGlyph(text[i]);
        if (!glyph)
            continue;
        for (int gy = 0; gy < mkmedia::kGlyphHeight; ++gy)
            for (int gx = 0; gx < mkmedia::kGlyphWidth; ++gx)
                if (glyph->rows[gy][gx] == '#')
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx)
                            picture.Set(left + (static_cast<int>(i) * advance + gx) * scale + sx,
                                        top + gy * scale + sy, rgba);
    }
}

// The colour a key chooses.
std::array<std::uint8_t, 4> Colour(const std::string& key)
{
    const std::uint32_t hash = Hash(key);
    return {static_cast<std::uint8_t>(64 + (hash & 0x7F)),
            static_cast<std::uint8_t>(64 + ((hash >> 8) & 0x7F)),
            static_cast<std::uint8_t>(64 + ((hash >> 16) & 0x7F)), 255};
}

// A flat colour chosen by the name, a darker frame and the name in black or white. With a body
// key, only a band across the middle holding the name has the name's colour, the rest the key's:
// the pictures of one body differ only there, as a portrait's faces do.
Picture NamedPicture(const std::string& name, int w, int h, const std::string& bodyKey = "")
{
    Picture picture(w, h);
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::array<std::uint8_t, 4> fill = Colour(name);
    const std::array<std::uint8_t, 4> body = bodyKey.empty() ? fill : Colour(bodyKey);
    const std::uint8_t frame[4] = {static_cast<std::uint8_t>(body[0] / 2),
                                   static_cast<std::uint8_t>(body[1] / 2),
                                   static_cast<std::uint8_t>(body[2] / 2), 255};
    const auto [scale, textTop] = TextPlace(picture, upper);
    const int bandTop = textTop - 6;
    const int bandBottom = textTop + mkmedia::kGlyphHeight * scale + 6;
    const int border = std::max(1, std::min(w, h) / 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool edge = x < border || y < border || x >= w - border || y >= h - border;
            const bool band = y >= bandTop && y < bandBottom;
            picture.Set(x, y, edge ? frame : band ? fill.data() : body.data());
        }
    const int luma = (fill[0] * 299 + fill[1] * 587 + fill[2] * 114) / 1000;
    const std::uint8_t ink[4] = {static_cast<std::uint8_t>(luma > 128 ? 0 : 255),
                                 static_cast<std::uint8_t>(luma > 128 ? 0 : 255),
                                 static_cast<std::uint8_t>(luma > 128 ? 0 : 255), 255};
    DrawText(picture, upper, ink);
    return picture;
}

// A round soft particle: colour by name, alpha falling off from the centre.
Picture ParticlePicture(const std::string& name, int w, int h)
{
    Picture picture(w, h);
    const std::uint32_t hash = Hash(name);
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, radius = std::min(w, h) / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const double d = std::hypot(x - cx, y - cy) / radius;
            const double a = d >= 1.0 ? 0.0 : std::pow(1.0 - d, 1.5);
            const std::uint8_t rgba[4] = {static_cast<std::uint8_t>(160 + (hash & 0x5F)),
                                          static_cast<std::uint8_t>(160 + ((hash >> 8) & 0x5F)),
                                          static_cast<std::uint8_t>(160 + ((hash >> 16) & 0x5F)),
                                          static_cast<std::uint8_t>(std::lround(255 * a))};
            picture.Set(x, y, rgba);
        }
    return picture;
}

bool WritePng(const fs::path& path, const Picture& picture, bool alpha)
{
    if (alpha)
        return mediawriters::WritePng(path, picture.width, picture.height, 4,
                                      picture.pixels.data());
    std::vector<std::uint8_t> rgb;
    rgb.reserve(picture.pixels.size() / 4 * 3);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4)
        rgb.insert(rgb.end(), {picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2]});
    return mediawriters::WritePng(path, picture.width, picture.height, 3, rgb.data());
}

// The named picture with its outermost pixels transparent.
Picture RimmedPicture(const std::string& name, int w, int h, const std::string& bodyKey = "")
{
    Picture picture = NamedPicture(name, w, h, bodyKey);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (x == 0 || y == 0 || x == picture.width - 1 || y == picture.height - 1)
                picture.At(x, y)[3] = 0;
    return picture;
}

Bytes Targa(const Picture& picture)
{
    return mediawriters::Targa32(picture.width, picture.height, picture.pixels.data());
}

// A tone whose pitch depends on the name, with a short fade at both ends.
Bytes Wav(const std::string& name, int milliseconds)
{
    constexpr unsigned kRate = 22050;
    const unsigned frames = kRate * static_cast<unsigned>(milliseconds) / 1000;
    const double pitch = 220.0 + Hash(name) % 660;
    const unsigned ramp = std::max(1u, std::min(frames / 4, kRate / 100));
    std::vector<std::int16_t> samples(frames);
    for (unsigned i = 0; i < frames; ++i)
    {
        const double envelope = std::min(
            {1.0, static_cast<double>(i) / ramp, static_cast<double>(frames - 1 - i) / ramp});
        samples[i] = static_cast<std::int16_t>(
            std::lround(8000.0 * envelope * std::sin(i * 2 * M_PI * pitch / kRate)));
    }
    return mediawriters::Wav16Mono(kRate, samples);
}

// Mouth frames 0..3 in a fixed rhythm, ending closed.
Bytes Lip(int records)
{
    using mediawriters::Put16;
    Bytes out;
    for (int i = 0; i < records; ++i)
    {
        const bool last = i == records - 1;
        Put16(out, last ? 0 : static_cast<unsigned>((i % 3) + 1));
        Put16(out, static_cast<unsigned>(3 + i % 4));
    }
    return out;
}

bool Make(const Entry& entry, const fs::path& root)
{
    const std::string extension = fs::path(entry.file).extension().string();
    if (extension == ".ogg" || extension == ".ogv")
        return true;
    const fs::path path = root / entry.datafile / entry.file;
    fs::create_directories(path.parent_path());
    const std::string name = Stem(entry.file);
    int w = 256, h = 192;
    if (extension == ".png")
    {
        if (IntOption(entry, "rgba", 0))
        {
            w = h = 32;
            return SizeOption(entry, w, h) && WritePng(path, ParticlePicture(name, w, h), true);
        }
        if (IntOption(entry, "doll", 0))
            return SizeOption(entry, w, h) &&
                   WritePng(
                       path,
                       RimmedPicture(name, w, h, IntOption(entry, "body", 0) ? entry.datafile : ""),
                       true);
        return SizeOption(entry, w, h) && WritePng(path, NamedPicture(name, w, h), false);
    }
    if (extension == ".tga")
        return SizeOption(entry, w, h) && WriteBytes(path, Targa(RimmedPicture(name, w, h)));
    if (extension == ".wav")
    {
        const int ms = IntOption(entry, "ms", 200);
        return ms > 0 && ms <= 60000 && WriteBytes(path, Wav(name, ms));
    }
    if (extension == ".lip")
    {
        const int records = IntOption(entry, "records", 12);
        return records > 0 && records <= 10000 && WriteBytes(path, Lip(records));
    }
    return false;
}

bool ReadManifest(const char* path, std::vector<Entry>& entries)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number)
    {
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        Entry entry;
        entry.line = number;
        if (!(words >> entry.datafile))
            continue;
        if (!(words >> entry.file))
            return std::fprintf(stderr, "%s:%d: a datafile without a file\n", path, number), false;
        for (std::string option; words >> option;)
        {
            const auto equals = option.find('=');
            if (equals == std::string::npos)
                return std::fprintf(stderr, "%s:%d: option without '='\n", path, number), false;
            entry.options[option.substr(0, equals)] = option.substr(equals + 1);
        }
        entries.push_back(entry);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s manifest output-folder\n", argv[0]);
        return 2;
    }
    std::vector<Entry> entries;
    if (!ReadManifest(argv[1], entries))
    {
        std::fprintf(stderr, "%s: could not read %s\n", argv[0], argv[1]);
        return 1;
    }
    for (const Entry& entry : entries)
    {
        bool ok = false;
        try
        {
            ok = Make(entry, argv[2]);
        }
        catch (const std::exception&)
        {
            ok = false;  // a malformed number in an option
        }
        if (!ok)
        {
            std::fprintf(stderr, "%s:%d: could not write %s\n", argv[1], entry.line,
                         entry.file.c_str());
            return 1;
        }
    }
    return 0;
}
