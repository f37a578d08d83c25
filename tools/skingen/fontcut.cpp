// bq_fontcut IN OUT
// Copies a TrueType font with only the characters the game's texts and the players' names use:
// the Latin letters of European languages, punctuation, a few symbols and the replacement mark. The stand-in fonts map thousands of characters;
// the toolkit keeps a record per mapped character for every font size it makes and holds each
// file whole in memory, so the unused ones would cost megabytes. Kept glyphs keep their
// outlines, metrics and hinting, so they draw exactly as before; they are numbered again, so
// the tables per glyph hold only them. Tables only a text shaper reads are dropped; the glyph
// names give way to a table without names.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Code point ranges kept, inclusive: the Latin letters of European languages, and the
// punctuation and symbols of the common Western 8-bit character sets.
constexpr std::uint32_t theKept[][2] = {
    {0x0020, 0x007E},  // ASCII
    {0x00A0, 0x017F},  // Latin-1 Supplement, Latin Extended-A
    {0x0192, 0x0192},  // florin
    {0x0218, 0x021B},  // Romanian S and T with comma below
    {0x02C6, 0x02C7},  // circumflex, caron
    {0x02D8, 0x02DD},  // breve, dot above, ring, ogonek, tilde, double acute
    {0x2000, 0x206F},  // general punctuation
    {0x20A0, 0x20CF},  // currency
    {0x2122, 0x2122},  // trade mark
    {0x2190, 0x2193},  // the four arrows
    {0x2605, 0x2606},  // stars
    {0x2660, 0x2667},  // card suits, hearts among them
    {0x266A, 0x266B},  // notes
    {0xFFFD, 0xFFFD},  // the replacement mark text decoding puts for broken bytes
};

// Tables a text shaper or a layout engine reads, and tables indexed by the old glyph numbers that
// nothing here reads (kerning: the toolkit does not kern; device metrics).
const char* const theDropped[] = {"GSUB", "GPOS", "GDEF", "MATH", "FFTM", "JSTF", "BASE",
                                  "kern", "hdmx", "LTSH", "VDMX", "vhea", "vmtx"};

std::uint16_t U16(const Bytes& b, std::size_t at)
{
    if (at + 2 > b.size())
        throw std::runtime_error("truncated font");
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

std::uint32_t U32(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(U16(b, at)) << 16 | U16(b, at + 2);
}

void Put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, static_cast<std::uint16_t>(v >> 16));
    Put16(b, static_cast<std::uint16_t>(v));
}

void Set16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b.at(at) = static_cast<std::uint8_t>(v >> 8);
    b.at(at + 1) = static_cast<std::uint8_t>(v);
}

void Set32(Bytes& b, std::size_t at, std::uint32_t v)
{
    Set16(b, at, static_cast<std::uint16_t>(v >> 16));
    Set16(b, at + 2, static_cast<std::uint16_t>(v));
}

std::uint32_t CheckSum(const Bytes& b)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < b.size(); i += 4)
    {
        std::uint32_t word = 0;
        for (std::size_t j = 0; j < 4; ++j)
            word = word << 8 | (i + j < b.size() ? b[i + j] : 0);
        sum += word;
    }
    return sum;
}

// The glyph of a code point in a format 4 subtable, 0 when unmapped.
std::uint16_t Format4Glyph(const Bytes& cmap, std::size_t table, std::uint32_t code)
{
    const std::size_t segments = U16(cmap, table + 6) / 2;
    const std::size_t ends = table + 14;
    const std::size_t starts = ends + 2 * segments + 2;
    const std::size_t deltas = starts + 2 * segments;
    const std::size_t offsets = deltas + 2 * segments;
    for (std::size_t i = 0; i < segments; ++i)
    {
        if (code > U16(cmap, ends + 2 * i))
            continue;
        const std::uint16_t start = U16(cmap, starts + 2 * i);
        if (code < start)
            return 0;
        const std::uint16_t delta = U16(cmap, deltas + 2 * i);
        const std::uint16_t rangeOffset = U16(cmap, offsets + 2 * i);
        if (rangeOffset == 0)
            return static_cast<std::uint16_t>(code + delta);
        const std::uint16_t glyph = U16(cmap, offsets + 2 * i + rangeOffset + 2 * (code - start));
        return glyph == 0 ? 0 : static_cast<std::uint16_t>(glyph + delta);
    }
    return 0;
}

// A cmap with one Windows Unicode format 4 subtable; runs of consecutive characters with
// consecutive glyphs share a segment.
Bytes MakeCmap(const std::map<std::uint32_t, std::uint16_t>& glyphs)
{
    struct Segment
    {
        std::uint16_t start, end, delta;
    };
    std::vector<Segment> segments;
    for (const auto& [code, glyph] : glyphs)
    {
        const auto delta = static_cast<std::uint16_t>(glyph - code);
        if (!segments.empty() && segments.back().end + 1u == code && segments.back().delta == delta)
            segments.back().end = static_cast<std::uint16_t>(code);
        else
            segments.push_back(
                {static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(code), delta});
    }
    segments.push_back({0xFFFF, 0xFFFF, 1});
    const auto count = static_cast<std::uint16_t>(segments.size());
    std::uint16_t searchRange = 2, entrySelector = 0;
    while (searchRange * 2 <= count * 2)
    {
        searchRange = static_cast<std::uint16_t>(searchRange * 2);
        ++entrySelector;
    }
    Bytes sub;
    Put16(sub, 4);
    Put16(sub, static_cast<std::uint16_t>(16 + 8 * count));
    Put16(sub, 0);
    Put16(sub, static_cast<std::uint16_t>(2 * count));
    Put16(sub, searchRange);
    Put16(sub, entrySelector);
    Put16(sub, static_cast<std::uint16_t>(2 * count - searchRange));
    for (const Segment& s : segments)
        Put16(sub, s.end);
    Put16(sub, 0);
    for (const Segment& s : segments)
        Put16(sub, s.start);
    for (const Segment& s : segments)
        Put16(sub, s.delta);
    for (std::uint16_t i = 0; i < count; ++i)
        Put16(sub, 0);

    Bytes cmap;
    Put16(cmap, 0);
    Put16(cmap, 1);
    Put16(cmap, 3);
    Put16(cmap, 1);
    Put32(cmap, 12);
    cmap.insert(cmap.end(), sub.begin(), sub.end());
    return cmap;
}

struct Font
{
    std::uint32_t version = 0;
    std::map<std::string, Bytes> tables;  // by tag, in tag order as the directory wants
};

Font Read(const Bytes& file)
{
    Font font;
    font.version = U32(file, 0);
    const std::uint16_t count = U16(file, 4);
    for (std::uint16_t i = 0; i < count; ++i)
    {
        const std::size_t record = 12 + 16 * static_cast<std::size_t>(i);
        const std::string tag(reinterpret_cast<const char*>(&file.at(record)), 4);
        const std::uint32_t offset = U32(file, record + 8);
        const std::uint32_t length = U32(file, record + 12);
        if (std::size_t(offset) + length > file.size())
            throw std::runtime_error("table " + tag + " outside the file");
        font.tables[tag].assign(file.begin() + offset, file.begin() + offset + length);
    }
    return font;
}

Bytes Write(const Font& font)
{
    const auto count = static_cast<std::uint16_t>(font.tables.size());
    std::uint16_t searchRange = 16, entrySelector = 0;
    while (searchRange * 2 <= count * 16)
    {
        searchRange = static_cast<std::uint16_t>(searchRange * 2);
        ++entrySelector;
    }
    Bytes file;
    Put32(file, font.version);
    Put16(file, count);
    Put16(file, searchRange);
    Put16(file, entrySelector);
    Put16(file, static_cast<std::uint16_t>(count * 16 - searchRange));
    std::size_t offset = 12 + 16 * static_cast<std::size_t>(count);
    for (const auto& [tag, data] : font.tables)
    {
        file.insert(file.end(), tag.begin(), tag.end());
        Put32(file, CheckSum(data));
        Put32(file, static_cast<std::uint32_t>(offset));
        Put32(file, static_cast<std::uint32_t>(data.size()));
        offset += (data.size() + 3) & ~std::size_t(3);
    }
    std::size_t head = 0;
    for (const auto& [tag, data] : font.tables)
    {
        if (tag == "head")
            head = file.size();
        file.insert(file.end(), data.begin(), data.end());
        file.resize((file.size() + 3) & ~std::size_t(3), 0);
    }
    Set32(file, head + 8, 0xB1B0AFBAu - CheckSum(file));
    return file;
}

// The offsets of a composite glyph's component glyph ids, in order; none for a simple glyph.
std::vector<std::size_t> ComponentIdOffsets(const Bytes& glyph)
{
    std::vector<std::size_t> offsets;
    if (glyph.size() < 10 || static_cast<std::int16_t>(U16(glyph, 0)) >= 0)
        return offsets;
    std::size_t at = 10;
    for (;;)
    {
        const std::uint16_t flags = U16(glyph, at);
        offsets.push_back(at + 2);
        at += 4 + ((flags & 0x0001) ? 4 : 2);  // arguments are words or bytes
        if (flags & 0x0008)
            at += 2;  // one scale
        else if (flags & 0x0040)
            at += 4;  // x and y scales
        else if (flags & 0x0080)
            at += 8;  // two by two
        if (!(flags & 0x0020))
            break;
    }
    return offsets;
}

// Adds the glyphs a composite glyph is made of.
void AddComponents(const Bytes& glyph, std::vector<std::uint16_t>& pending)
{
    for (const std::size_t at : ComponentIdOffsets(glyph))
        pending.push_back(U16(glyph, at));
}

// A composite glyph with its components' glyph ids given their new numbers.
Bytes Renumbered(Bytes glyph, const std::map<std::uint16_t, std::uint16_t>& ids)
{
    for (const std::size_t at : ComponentIdOffsets(glyph))
        Set16(glyph, at, ids.at(U16(glyph, at)));
    return glyph;
}

Bytes Cut(const Bytes& file)
{
    Font font = Read(file);
    for (const char* tag : {"cmap", "glyf", "loca", "head", "maxp", "hhea", "hmtx"})
        if (!font.tables.count(tag))
            throw std::runtime_error(std::string("no ") + tag + " table");
    Bytes& head = font.tables["head"];
    const bool longOffsets = U16(head, 50) != 0;
    const std::uint16_t glyphCount = U16(font.tables["maxp"], 4);
    const Bytes& loca = font.tables["loca"];
    const Bytes& glyf = font.tables["glyf"];
    auto glyphBytes = [&](std::uint16_t id) {
        const std::size_t from = longOffsets ? U32(loca, 4u * id) : 2u * U16(loca, 2u * id);
        const std::size_t to =
            longOffsets ? U32(loca, 4u * (id + 1u)) : 2u * U16(loca, 2u * (id + 1u));
        if (from > to || to > glyf.size())
            throw std::runtime_error("bad glyph offsets");
        return Bytes(glyf.begin() + from, glyf.begin() + to);
    };

    const Bytes& cmap = font.tables["cmap"];
    std::size_t format4 = 0;
    for (std::uint16_t i = 0; i < U16(cmap, 2); ++i)
    {
        const std::size_t record = 4 + 8 * static_cast<std::size_t>(i);
        const std::size_t table = U32(cmap, record + 4);
        if (U16(cmap, record) == 3 && U16(cmap, record + 2) == 1 && U16(cmap, table) == 4)
            format4 = table;
    }
    if (format4 == 0)
        throw std::runtime_error("no Windows Unicode format 4 character map");
    std::map<std::uint32_t, std::uint16_t> mapped;
    std::vector<std::uint16_t> pending{0};  // the missing-glyph shape stays
    for (const auto& range : theKept)
    {
        for (std::uint32_t code = range[0]; code <= range[1]; ++code)
        {
            const std::uint16_t glyph = Format4Glyph(cmap, format4, code);
            if (glyph != 0 && glyph < glyphCount)
            {
                mapped[code] = glyph;
                pending.push_back(glyph);
            }
        }
    }
    std::set<std::uint16_t> kept;
    while (!pending.empty())
    {
        const std::uint16_t id = pending.back();
        pending.pop_back();
        if (id < glyphCount && kept.insert(id).second)
            AddComponents(glyphBytes(id), pending);
    }

    // The kept glyphs are numbered again in their old order (the missing glyph stays 0): the
    // tables indexed by glyph shrink with them, and so does what FreeType keeps per glyph.
    std::map<std::uint16_t, std::uint16_t> ids;
    for (const std::uint16_t id : kept)
        ids[id] = static_cast<std::uint16_t>(ids.size());
    const Bytes& hhea = font.tables["hhea"];
    const Bytes& hmtx = font.tables["hmtx"];
    const std::uint16_t longMetrics = U16(hhea, 34);
    if (longMetrics == 0 || longMetrics > glyphCount)
        throw std::runtime_error("bad horizontal metrics count");
    Bytes newGlyf, newLoca, newHmtx;
    for (const std::uint16_t id : kept)
    {
        Put32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
        const Bytes bytes = Renumbered(glyphBytes(id), ids);
        newGlyf.insert(newGlyf.end(), bytes.begin(), bytes.end());
        newGlyf.resize((newGlyf.size() + 3) & ~std::size_t(3), 0);
        const std::uint16_t metric = id < longMetrics ? id : longMetrics - 1;
        Put16(newHmtx, U16(hmtx, 4u * metric));
        Put16(newHmtx, id < longMetrics ? U16(hmtx, 4u * id + 2)
                                        : U16(hmtx, 4u * longMetrics + 2u * (id - longMetrics)));
    }
    Put32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
    const auto newCount = static_cast<std::uint16_t>(ids.size());
    font.tables["glyf"] = std::move(newGlyf);
    font.tables["loca"] = std::move(newLoca);
    font.tables["hmtx"] = std::move(newHmtx);
    Set16(font.tables["hhea"], 34, newCount);
    Set16(font.tables["maxp"], 4, newCount);
    Set16(head, 50, 1);
    Set32(head, 8, 0);
    for (auto& [code, glyph] : mapped)
        glyph = ids.at(glyph);
    font.tables["cmap"] = MakeCmap(mapped);
    if (auto post = font.tables.find("post");
        post != font.tables.end() && post->second.size() >= 32)
    {
        post->second.resize(32);
        Set32(post->second, 0, 0x00030000);
    }
    for (const char* tag : theDropped)
        font.tables.erase(tag);
    return Write(font);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s in.ttf out.ttf\n", argv[0]);
        return 2;
    }
    try
    {
        std::ifstream in(argv[1], std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof())
            throw std::runtime_error("cannot read");
        const Bytes cut = Cut(file);
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(cut.data()),
                  static_cast<std::streamsize>(cut.size()));
        if (!out)
            throw std::runtime_error("cannot write");
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], e.what());
        return 1;
    }
    return 0;
}
