#include "Main/screenshot.h"

#include <GL/gl.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

namespace {
constexpr int theStripRows = 64;
}  // namespace

bool RenaiWriteScreenshot(const char* path, int w, int h)
{
    if (path == nullptr || *path == '\0' || w <= 0 || h <= 0)
        return false;
    // Read a strip at a time, top strip first: a copy of the whole frame, here and in the
    // driver, would count in the peak memory that screenshots are taken to measure. Made before
    // the error jump point, which must not skip its destructor.
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    std::vector<unsigned char> strip(rowBytes * theStripRows);
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Fast over small: the shot is written between two ticks. The default filter search and
    // compression take about six times as long, for a file less than half the size.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_write_info(png, info);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    for (int top = h; top > 0; top -= theStripRows)
    {
        const int rows = top < theStripRows ? top : theStripRows;
        glReadPixels(0, top - rows, w, rows, GL_RGB, GL_UNSIGNED_BYTE, strip.data());
        // OpenGL rows run bottom-up.
        for (int row = rows - 1; row >= 0; --row)
            png_write_row(png, &strip[static_cast<size_t>(row) * rowBytes]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}
