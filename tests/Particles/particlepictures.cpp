// Writes the ten particle pictures of the model tests into a folder: small opaque squares, each
// of its own colour (red = 20 x the model's position + 10), RGBA except the leaf, which is RGB with
// an odd width so its rows are not 4-byte aligned.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Returns true only when the whole picture reached the file: a failed open, a libpng error and a
// failed close all give false. Green and blue grow by 10 per column and row, so a pixel's colour
// also tells its place in the picture.
bool WritePng(const std::filesystem::path& path, int width, int height, bool alpha, int index)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // When png is null, info is null too, so png_jmpbuf is not evaluated. libpng reports later
    // errors by jumping back here with a nonzero value, which sends them through the same cleanup.
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    const int channels = alpha ? 4 : 3;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width * channels));
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            png_byte* p = &row[static_cast<size_t>(x * channels)];
            // The last picture, index 9, gives 190, which still fits a byte.
            p[0] = static_cast<png_byte>(20 * index + 10);
            p[1] = static_cast<png_byte>(10 * x);
            p[2] = static_cast<png_byte>(10 * y);
            if (alpha)
            {
                p[3] = 255;
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose writes out what is still buffered, so a full disk may show up only here.
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    const char* names[] = {"petal", "wisp",  "greenleaf", "leaf", "snowflake",
                           "heart", "paper", "sparkle",   "moja", "dustcloud"};
    int index = 0;
    for (const char* name : names)
    {
        // The leaf is 5 x 3 in RGB, 15 bytes a row; the others are 8 x 8 in RGBA, 32 bytes a row.
        const bool rgb = std::string(name) == "leaf";
        if (!WritePng(out / (std::string(name) + ".png"), rgb ? 5 : 8, rgb ? 3 : 8, !rgb, index))
        {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
        // The order of names fixes the red values: petal gets 10, leaf 70, dustcloud 190.
        // Reordering the list changes the pictures.
        ++index;
    }
    return 0;
}
