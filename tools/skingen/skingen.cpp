// Writes the placeholder imagesets of the skin: for each imageset of the table one Targa texture
// with a tile per image and the imageset file naming the tiles; plain textures for the files the
// game loads by path; hit masks painted from a layout (each child of a window a rectangle of its
// own colour); with a scheme, the scheme with one imageset line per imageset of the table in place
// of its marker line.
// Usage: bq_skingen <table> <output folder> <folder as the game names it> [<scheme in> <scheme out>]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One tile of an imageset. The member order matters because main fills it by position in braces,
// ending with x, y and dark. WriteImageset assigns the final x and y, which name the first pixel
// of the tile proper, one pixel inside the margin that DrawTile paints around it.
struct Image
{
    std::string name;
    unsigned width;
    unsigned height;
    unsigned x = 0;
    unsigned y = 0;
    bool dark = false;
};

// An RGBA image in memory, four bytes per pixel with no padding between rows, so pixel (x, y)
// starts at byte (y * width + x) * 4.
struct Picture
{
    unsigned width;
    unsigned height;
    std::vector<uint8_t> rgba;  // top row first

    // Zero fill makes every pixel transparent black, which is what WriteMask relies on for the
    // area outside its rectangles. The cast comes first so the product is computed in size_t and
    // not in unsigned.
    Picture(unsigned w, unsigned h)
        : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0)
    {}

    // Takes the colour as 0xAARRGGBB and stores it in R, G, B, A byte order. There is no bounds
    // check, so callers must keep x below width and y below height.
    void Set(unsigned x, unsigned y, uint32_t argb)
    {
        uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        p[0] = (argb >> 16) & 0xff;
        p[1] = (argb >> 8) & 0xff;
        p[2] = argb & 0xff;
        p[3] = argb >> 24;
    }
};

// Uncompressed 32-bit Targa, bottom row first.
bool WriteTarga(const std::string& path, const Picture& picture)
{
    std::ofstream out(path, std::ios::binary);
    uint8_t header[18] = {};
    header[2] = 2;
    // Targa stores both sizes as 16-bit little-endian values: a width of 1024 becomes the bytes 0
    // and 4.
    header[12] = picture.width & 0xff;
    header[13] = picture.width >> 8;
    header[14] = picture.height & 0xff;
    header[15] = picture.height >> 8;
    header[16] = 32;
    header[17] = 8;  // eight alpha bits, bottom-left origin
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    // The test reads row before decrementing it, so the body runs from height - 1 down to 0 and
    // the unsigned counter ends the loop correctly after row 0.
    for (unsigned row = picture.height; row-- > 0;)
    {
        for (unsigned x = 0; x < picture.width; ++x)
        {
            const uint8_t* p =
                &picture.rgba[(static_cast<std::size_t>(row) * picture.width + x) * 4];
            // Targa keeps 32-bit pixels as blue, green, red, alpha, so the first and third bytes
            // swap places on the way out.
            const char bgra[4] = {static_cast<char>(p[2]), static_cast<char>(p[1]),
                                  static_cast<char>(p[0]), static_cast<char>(p[3])};
            out.write(bgra, 4);
        }
    }
    return static_cast<bool>(out);
}

// The areas (scales only) of the direct children of the window named parent in a layout file,
// in child order.
bool ChildAreas(const std::string& layoutPath, const std::string& parent,
                std::vector<std::vector<float>>& areas)
{
    std::ifstream layout(layoutPath);
    if (!layout)
    {
        return false;
    }
    // The layout is scanned line by line and not parsed as XML, so a window's opening tag and its
    // name must share a line, and each tag needs its own line. Until the parent is found,
    // everything is skipped.
    bool inside = false;
    int depth = 0;
    for (std::string line; std::getline(layout, line);)
    {
        if (!inside)
        {
            inside = line.find("<Window") != std::string::npos &&
                     line.find("name=\"" + parent + "\"") != std::string::npos;
            continue;
        }
        if (line.find("<Window") != std::string::npos)
        {
            // Depth counts the open windows below the parent, so a window opening at depth 0 is a
            // direct child. Its empty entry is added at once, which keeps the index equal to the
            // child order even if no area follows.
            if (depth == 0)
            {
                areas.emplace_back();
            }
            // A self-closing window has no closing tag to bring the depth back down, so it must
            // not raise it.
            if (line.find("/>") == std::string::npos)
            {
                ++depth;
            }
        }
        else if (line.find("</Window>") != std::string::npos)
        {
            // A closing tag at depth 0 belongs to the parent itself, so the list is complete.
            // Reaching the end of the file before that counts as failure.
            if (--depth < 0)
            {
                return true;
            }
        }
        else if (depth == 1 && line.find("name=\"Area\"") != std::string::npos && !areas.empty() &&
                 areas.back().empty())
        {
            // value="{{x,xo},{y,yo},{x2,x2o},{y2,y2o}}": the scales are every other number.
            const auto start = line.find("value=\"");
            std::string numbers = line.substr(start + 7);
            // Turning the punctuation into spaces lets the stream read the numbers one after
            // another: {{0.25,3},{0.5,0},{0.75,-3},{1,0}} gives eight values, of which 0.25, 0.5,
            // 0.75 and 1 are kept.
            for (char& c : numbers)
            {
                if (c == '{' || c == '}' || c == ',' || c == '"' || c == '/' || c == '>')
                {
                    c = ' ';
                }
            }
            std::istringstream in(numbers);
            std::vector<float> values;
            for (float v; in >> v;)
            {
                values.push_back(v);
            }
            if (values.size() != 8)
            {
                return false;
            }
            areas.back() = {values[0], values[2], values[4], values[6]};
        }
    }
    return false;
}

// A hit mask: the i-th child of parent filled with the i-th colour (RRGGBB), opaque; the rest
// transparent.
bool WriteMask(const std::string& path, unsigned width, unsigned height,
               const std::string& layoutPath, const std::string& parent,
               const std::vector<std::string>& colours)
{
    std::vector<std::vector<float>> areas;
    // Children beyond the number of colours are allowed and stay unpainted, but each colour needs
    // a child.
    if (!ChildAreas(layoutPath, parent, areas) || areas.size() < colours.size())
    {
        return false;
    }
    Picture picture(width, height);
    for (std::size_t i = 0; i < colours.size(); ++i)
    {
        const std::vector<float>& a = areas[i];
        if (a.size() != 4 || colours[i].size() != 6)
        {
            return false;
        }
        const uint32_t rgb = static_cast<uint32_t>(std::stoul(colours[i], nullptr, 16));
        // Scales become pixel edges, with right and bottom exclusive, so children sharing an edge
        // do not overlap. With a width of 200, scales 0.25 and 0.75 fill columns 50 to 149.
        // Clamping matters because Picture::Set does not check its arguments. Where children do
        // overlap, the later one wins.
        const auto left = static_cast<unsigned>(std::max(0.0f, a[0]) * width);
        const auto top = static_cast<unsigned>(std::max(0.0f, a[1]) * height);
        const auto right = std::min(width, static_cast<unsigned>(a[2] * width));
        const auto bottom = std::min(height, static_cast<unsigned>(a[3] * height));
        for (unsigned y = top; y < bottom; ++y)
        {
            for (unsigned x = left; x < right; ++x)
            {
                picture.Set(x, y, 0xff000000u | rgb);
            }
        }
    }
    return WriteTarga(path, picture);
}

// Depends on nothing but the bytes of the text, so a name keeps its colour from run to run.
// Reading them as unsigned char stops bytes above 127 from being sign-extended into the upper bits
// of the hash.
uint32_t Hash(const std::string& text)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : text)
    {
        h = (h ^ c) * 16777619u;
    }
    return h;
}

// A soft colour per name, so neighbouring tiles differ. A dark tile keeps every channel at 99 or
// below, so light text (E5E5E5) drawn on it reads at 4.5:1 or more.
uint32_t TileColour(const std::string& name, bool dark)
{
    const uint32_t h = Hash(name);
    // The mask bounds what is added to the base, so no channel can overflow into the next: a light
    // channel lies between 90 and 249 (90 + 159), a dark one between 36 and 99 (36 + 63). Each
    // channel uses a different byte of the hash.
    const uint32_t base = dark ? 36 : 90, mask = dark ? 0x3f : 0x9f;
    const uint32_t r = base + (h & mask), g = base + ((h >> 8) & mask),
                   b = base + ((h >> 16) & mask);
    return 0xff000000u | (r << 16) | (g << 8) | b;
}

// Paints the tile plus its margin, so the picture needs a free pixel on all four sides of the
// image: image.x and image.y must be at least 1. Three image names in the imageset "tavoni" get
// special content; others get a flat colour with a darker frame.
void DrawTile(Picture& picture, const Image& image, const std::string& imageset)
{
    const bool cursor = imageset == "tavoni" && image.name == "MouseArrow";
    const bool white = imageset == "tavoni" && image.name == "White";
    const bool empty = imageset == "tavoni" && image.name == "Null";
    const uint32_t colour = TileColour(imageset + "/" + image.name, image.dark);
    // Halves each channel for the frame. Clearing the lowest bit of each channel first keeps the
    // shift from carrying it into the channel below.
    const uint32_t edge = 0xff000000u | ((colour & 0xfefefe) >> 1);
    // The tile is drawn one pixel larger on every side, repeating its edge, so that filtering a
    // stretched image never blends in its neighbour.
    for (unsigned py = 0; py < image.height + 2; ++py)
    {
        for (unsigned px = 0; px < image.width + 2; ++px)
        {
            // Maps the enlarged tile back to image coordinates. For a width of 32, px 0 and 1 both
            // give x 0, and px 32 and 33 both give 31. The width and height must be at least 1 for
            // the clamp to be valid, which ParseSize ensures.
            const unsigned x = std::clamp(px, 1u, image.width) - 1;
            const unsigned y = std::clamp(py, 1u, image.height) - 1;
            uint32_t value = 0;
            if (cursor)
            {
                // An arrow pointing up-left: filled white, outlined black.
                const bool inside = y < image.height * 3 / 4 && x * 5 <= y * 3 + 1;
                // The outline is the left column, the last pixel of each row and the bottom row.
                // In row 10 the limit is 31, so x runs from 0 to 6, and 6 is outline because 7 * 5
                // exceeds 31.
                const bool border =
                    inside && (x == 0 || (x + 1) * 5 > y * 3 + 1 || y + 1 == image.height * 3 / 4);
                value = border ? 0xff000000u : (inside ? 0xffffffffu : 0);
            }
            else if (white)
            {
                value = 0xffffffffu;
            }
            else if (!empty)
            {
                // The frame is two pixels wide, so an image four pixels or less in either
                // direction is all frame.
                const bool border = x < 2 || y < 2 || x + 2 >= image.width || y + 2 >= image.height;
                value = border ? edge : colour;
            }
            picture.Set(image.x - 1 + px, image.y - 1 + py, value);
        }
    }
}

// Rounds up to the next power of two and leaves exact powers alone: 68 gives 128, 256 stays 256,
// and 0 gives 1.
unsigned PowerOfTwo(unsigned value)
{
    unsigned p = 1;
    while (p < value)
    {
        p <<= 1;
    }
    return p;
}

// Reads a size such as 64x32, with both sides from 1 to 4096. The results go through locals, so on
// failure the caller's width and height keep their values.
bool ParseSize(const std::string& text, unsigned& width, unsigned& height)
{
    unsigned w = 0, h = 0;
    char x = 0;
    std::istringstream in(text);
    if (!(in >> w >> x >> h) || x != 'x' || w == 0 || h == 0 || w > 4096 || h > 4096)
    {
        return false;
    }
    width = w;
    height = h;
    return true;
}

// "a{0..3}b" -> a0b a1b a2b a3b
std::vector<std::string> Expand(const std::string& word)
{
    // A word without a complete range comes back unchanged as a single name. The fallback position
    // 0 only keeps the later searches valid, since the check below rejects those cases.
    const auto open = word.find('{');
    const auto dots = word.find("..", open == std::string::npos ? 0 : open);
    const auto close = word.find('}', dots == std::string::npos ? 0 : dots);
    if (open == std::string::npos || dots == std::string::npos || close == std::string::npos)
    {
        return {word};
    }
    const int first = std::stoi(word.substr(open + 1, dots - open - 1));
    const int last = std::stoi(word.substr(dots + 2, close - dots - 2));
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i)
    {
        // The recursion expands further ranges in the rest of the word, with the leftmost changing
        // slowest: a{0..1}_{0..1} gives a0_0, a0_1, a1_0, a1_1. A range whose first number exceeds
        // its last gives no names.
        for (const std::string& rest : Expand(word.substr(close + 1)))
        {
            names.push_back(word.substr(0, open) + std::to_string(i) + rest);
        }
    }
    return names;
}

// Places the images, draws them and writes the texture and its description. It changes x and y in
// the caller's list, and these must be set before DrawTile runs and before the description is
// written.
bool WriteImageset(const std::string& name, std::vector<Image>& images, const std::string& folder,
                   const std::string& gameFolder)
{
    // Shelf packing into a power-of-two texture.
    unsigned widest = 0;
    for (const Image& image : images)
    {
        widest = std::max(widest, image.width);
    }
    // The widest image plus its two margin pixels must fit on one shelf, otherwise the wrap below
    // could not make room for it.
    const unsigned width = PowerOfTwo(std::max(256u, widest + 2));
    unsigned x = 0, y = 0, shelf = 0;
    for (Image& image : images)
    {
        // Starts a new shelf below the tallest tile of the current one. With 32x32 images in a
        // 256-pixel texture, each takes 34 pixels, so seven fit (238) and the eighth moves to y
        // 34.
        if (x + image.width + 2 > width)
        {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        // Skips the margin pixel, so the coordinates written to the imageset cover the image alone
        // and the margin is never part of it.
        image.x = x + 1;
        image.y = y + 1;
        x += image.width + 2;
        shelf = std::max(shelf, image.height + 2);
    }
    // The last shelf has not been added to y yet, hence the sum. Ten 32x32 images fill two
    // shelves, 68 pixels, and get a height of 128.
    Picture picture(width, PowerOfTwo(y + shelf));
    for (const Image& image : images)
    {
        DrawTile(picture, image, name);
    }
    if (!WriteTarga(folder + "/" + name + ".tga", picture))
    {
        return false;
    }
    std::ofstream out(folder + "/" + name + ".imageset");
    // The texture is written to the output folder, but the imageset refers to it by the folder as
    // the game names it, so the two paths may differ.
    out << "<?xml version=\"1.0\" ?>\n<Imageset version=\"2\" name=\"" << name << "\" imagefile=\""
        << gameFolder << "/" << name
        << ".tga\" nativeHorzRes=\"1024\" nativeVertRes=\"768\" autoScaled=\"false\">\n";
    for (const Image& image : images)
    {
        out << "    <Image name=\"" << image.name << "\" xPos=\"" << image.x << "\" yPos=\""
            << image.y << "\" width=\"" << image.width << "\" height=\"" << image.height
            << "\" />\n";
    }
    out << "</Imageset>\n";
    return static_cast<bool>(out);
}

// Copies the scheme, putting the imageset lines where its line mentioning "bq_skingen" stands.
bool WriteScheme(const std::string& in, const std::string& out,
                 const std::vector<std::string>& imagesets, const std::string& gameFolder)
{
    std::ifstream source(in);
    // The whole result is collected before the target is opened, so a scheme without a marker
    // leaves the target untouched. A source that cannot be opened yields no lines and ends in the
    // same message.
    std::ostringstream text;
    bool marked = false;
    for (std::string line; std::getline(source, line);)
    {
        if (line.find("bq_skingen") != std::string::npos)
        {
            marked = true;
            for (const std::string& name : imagesets)
            {
                text << "    <Imageset filename=\"" << gameFolder << "/" << name
                     << ".imageset\" />\n";
            }
            // The marker line itself is dropped, so the output cannot serve as input for another
            // run.
            continue;
        }
        text << line << "\n";
    }
    if (!marked)
    {
        std::cerr << "bq_skingen: no imageset marker in " << in << "\n";
        return false;
    }
    std::ofstream target(out);
    target << text.str();
    return static_cast<bool>(target);
}

}  // namespace

// Handles the table line by line and stops at the first one that fails, with exit code 1; wrong
// usage gives 2. Files from earlier lines stay on disk by then, but the scheme is written only
// after the whole table has succeeded.
int main(int argc, char** argv)
{
    if (argc != 4 && argc != 6)
    {
        std::cerr << "usage: bq_skingen <table> <output folder> <folder as the game names it>"
                     " [<scheme in> <scheme out>]\n";
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table)
    {
        std::cerr << "bq_skingen: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string folder = argv[2];
    const std::string gameFolder = argv[3];
    std::vector<std::string> imagesets;
    unsigned lineNumber = 0;
    for (std::string line; std::getline(table, line);)
    {
        ++lineNumber;
        std::istringstream words(line);
        std::string kind, name;
        if (!(words >> kind) || kind[0] == '#')
        {
            continue;
        }
        bool ok = static_cast<bool>(words >> name);
        if (ok && kind == "texture")
        {
            std::string size;
            unsigned w = 0, h = 0;
            ok = (words >> size) && ParseSize(size, w, h);
            if (ok)
            {
                // DrawTile always paints a margin, which a plain texture must not contain. The
                // tile is therefore drawn at (1, 1) in a picture two pixels larger, and the inner
                // part is copied out row by row, skipping the first row and column.
                Picture padded(w + 2, h + 2);
                DrawTile(padded, Image{name, w, h, 1, 1}, name);
                Picture picture(w, h);
                for (unsigned row = 0; row < h; ++row)
                {
                    std::copy_n(&padded.rgba[((row + 1) * padded.width + 1) * 4], w * 4,
                                &picture.rgba[row * w * 4]);
                }
                ok = WriteTarga(folder + "/" + name + ".tga", picture);
            }
        }
        else if (ok && kind == "mask")
        {
            // mask <name> WxH <layout, from the table's folder> <parent window> RRGGBB ...
            std::string size, layout, parent;
            unsigned w = 0, h = 0;
            ok = (words >> size >> layout >> parent) && ParseSize(size, w, h);
            std::vector<std::string> colours;
            for (std::string colour; words >> colour;)
            {
                colours.push_back(colour);
            }
            const std::string table = argv[1];
            const auto slash = table.rfind('/');
            // Keeps the slash, so the layout name can simply be appended: skins/table.txt gives
            // skins/. Without a slash the layout is looked up from the current directory.
            const std::string base = slash == std::string::npos ? "" : table.substr(0, slash + 1);
            ok =
                ok && WriteMask(folder + "/" + name + ".tga", w, h, base + layout, parent, colours);
        }
        else if (ok && kind == "imageset")
        {
            unsigned cellW = 32, cellH = 32;
            bool dark = false;
            std::vector<Image> images;
            // Words are handled in order, so cell= and tone=dark affect only the images after them
            // on the line, and a later cell= replaces the earlier one. The tone stays dark to the
            // end of the line. Testing ok first ends the loop after a bad size.
            for (std::string word; ok && words >> word;)
            {
                if (word.rfind("cell=", 0) == 0)
                {
                    ok = ParseSize(word.substr(5), cellW, cellH);
                    continue;
                }
                if (word == "tone=dark")
                {
                    dark = true;
                    continue;
                }
                unsigned w = cellW, h = cellH;
                // A size after the colon overrides the cell for this word alone. It is cut off
                // before Expand, so it applies to each name of a range: b{0..3}:16x8 makes four
                // images of 16 by 8.
                const auto colon = word.find(':');
                if (colon != std::string::npos)
                {
                    ok = ParseSize(word.substr(colon + 1), w, h);
                    word.resize(colon);
                }
                for (const std::string& imageName : Expand(word))
                {
                    images.push_back(Image{imageName, w, h, 0, 0, dark});
                }
            }
            // A line that names no images is an error, so WriteImageset always gets at least one.
            ok = ok && !images.empty() && WriteImageset(name, images, folder, gameFolder);
            imagesets.push_back(name);
        }
        else
        {
            ok = false;
        }
        if (!ok)
        {
            std::cerr << argv[1] << ":" << lineNumber << ": cannot make \"" << line << "\"\n";
            return 1;
        }
    }
    // The scheme is written only when both of its paths were given, and its imageset lines follow
    // the order of the table.
    return argc == 6 && !WriteScheme(argv[4], argv[5], imagesets, gameFolder) ? 1 : 0;
}
