/*
 * Turns pictures into OpenGL textures and draws them as quads placed in fractions of the screen. A
 * picture arrives either as raw pixels, which become textures at once, or packed, in which case
 * the compressed bytes stay in memory and the textures are made at the first visible draw and let
 * go after some frames without one. UnpackAhead lets a worker do the unpacking early; the worker
 * makes no GL calls and hands its result over under the job's own lock. Draws can be recorded
 * instead of carried out, and from such records one opaque picture can be chosen as a cover, whose
 * area the draws beneath it then leave out. The spare textures, the sets of unpacked pictures, the
 * frame count and the cover are shared by all pictures.
 */
#include "Main/image.h"

#include "Datafile/datafile.h"
#include "Main/config.h"
#include "Main/graphicscaps.h"
#include "Main/logger.h"
#include "Toolkit/frameclip.h"
#include "Utilities/workers.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <set>

#ifndef GL_CLAMP_TO_EDGE
// Some gl.h headers stop at OpenGL 1.1, and this constant came with 1.2.
#define GL_CLAMP_TO_EDGE 0x812F
#endif

// The pixels of one packed picture, unpacked on the unpacking thread.
struct RenaiUnpackJob
{
    // The worker moves a job from Waiting to Running to Done, the main thread from Waiting to
    // Taken. Both test for Waiting under the lock, so just one of them gets the job.
    enum class State
    {
        Waiting,
        Running,
        Done,
        Taken  // by the main thread, or dropped: the unpacking thread leaves it
    };

    // Shared with the picture, so the bytes outlive a picture that is emptied while the job runs.
    std::shared_ptr<const std::vector<std::uint8_t>> packed;
    std::mutex lock;
    std::condition_variable finished;
    State state = State::Waiting;
    std::vector<std::uint8_t> pixels;              // empty when the bytes were damaged
    int width = 0, height = 0, depth = 0;          // of the pixels
    bool findOpaque = false;                       // whether to find the opaque rectangle too
    RenaiPixelRect opaque;                         // of the pixels
    bool findTiles = false;                        // whether to sum the squares too
    std::shared_ptr<const RenaiPixelTiles> tiles;  // of the pixels
};

namespace {
constexpr int theMaxPaneSize = 128;

// The smallest power of two, at least 2, not below the remaining pixels, capped at 128.
int PaneSize(int remaining)
{
    // A width of 300 is cut into 128, 128 and, for the remaining 44, 64. The last pane can thus be
    // larger than what is left of the picture.
    int size = 2;
    while (size < remaining && size < theMaxPaneSize)
        size *= 2;
    return size;
}

// Whether every pixel of the w x h rectangle at (x, y) of a picture of the given width has full
// alpha.
bool IsOpaque(const std::uint8_t* pixels, int width, int x, int y, int w, int h, int bytesPerPixel)
{
    // Three-byte pixels carry no alpha and count as opaque.
    if (bytesPerPixel != 4)
        return true;
    for (int row = y; row < y + h; ++row)
    {
        // The row is widened to size_t before it is multiplied, so a large picture does not
        // overflow int.
        const std::uint8_t* p = pixels + (static_cast<size_t>(row) * width + x) * 4;
        for (int i = 0; i < w; ++i, p += 4)
        {
            if (p[3] != 255)
                return false;
        }
    }
    return true;
}

// Whether the quad puts each texel onto exactly one pixel: unscaled, unrotated, at whole pixels.
// Nearest sampling then gives what linear filtering gives, at a fraction of a software
// renderer's cost.
bool MapsTexelsOntoPixels(const GLfloat* vertices, const GLfloat* coords, int texWidth,
                          int texHeight)
{
    GLfloat modelview[16];
    GLfloat projection[16];
    GLint viewport[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // OpenGL hands out matrices column by column, so the element in a given row and column is at
    // column * 4 + row, in both factors and in the product.
    float m[16];  // projection x modelview, column-major
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + row] * modelview[column * 4 + k];
            m[column * 4 + row] = sum;
        }
    }
    // No rotation, shear or perspective.
    if (m[1] != 0.0f || m[4] != 0.0f || m[3] != 0.0f || m[7] != 0.0f || m[15] != 1.0f)
        return false;
    // Maps clip coordinates from -1 to 1 onto the viewport. With a viewport 800 wide, m[0] = 2/800
    // and m[12] = -1, an x of 100 gives (0.25 - 1 + 1) * 800 / 2 = 100.
    const auto windowX = [&](float x) {
        return viewport[0] + (m[0] * x + m[12] + 1) * viewport[2] / 2;
    };
    const auto windowY = [&](float y) {
        return viewport[1] + (m[5] * y + m[13] + 1) * viewport[3] / 2;
    };
    // The tolerance of a thousandth absorbs the rounding of the float products; an exact test
    // would refuse quads that do lie on whole pixels.
    const auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
    const auto same = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    // Entries 0 and 1 are the quad's first corner and entries 6 and 7 the opposite one, in the
    // order DrawQuad fills them. The sizes are compared without sign, so a flipped quad qualifies
    // as well: 64 texels must span 64 window pixels, in either direction.
    const float left = windowX(vertices[0]);
    const float top = windowY(vertices[1]);
    return whole(left) && whole(top) && whole(coords[0] * texWidth) &&
           whole(coords[1] * texHeight) &&
           same(std::fabs(windowX(vertices[6]) - left),
                std::fabs(coords[6] - coords[0]) * texWidth) &&
           same(std::fabs(windowY(vertices[7]) - top),
                std::fabs(coords[7] - coords[1]) * texHeight);
}

// Textures of released pictures, kept for the next picture of their size and depth: a new
// texture's storage is fresh memory, and the software renderer clears it page by page on the
// game thread, which costs several times the copy into it. The oldest go past the cap.
struct SpareTexture
{
    GLuint texture;
    int width;
    int height;
    int depth;
};
// The newest is at the back and the oldest at the front. theSpareBytes is the sum of TextureBytes
// over this queue, so each change of the one has to change the other.
std::deque<SpareTexture> theSpareTextures;
std::size_t theSpareBytes = 0;
// 10 MiB. A 1024 x 768 texture counts 3145728 bytes, so three of them fit and a fourth pushes out
// the oldest.
constexpr std::size_t theSpareBytesMost = 10u << 20;

std::size_t TextureBytes(int width, int height)
{
    return static_cast<std::size_t>(width) * height * 4;  // the driver keeps four bytes a texel
}

void KeepSpareTexture(const RenaiImagePane& pane)
{
    // A texture larger than the whole cap is deleted at once. Kept, it would make the loop below
    // empty the queue and then read the front of an empty one. For anything smaller the loop ends
    // at the latest when theSpareBytes is 0.
    const std::size_t bytes = TextureBytes(pane.width, pane.height);
    if (bytes > theSpareBytesMost)
    {
        glDeleteTextures(1, &pane.texture);
        return;
    }
    while (theSpareBytes + bytes > theSpareBytesMost)
    {
        const SpareTexture& oldest = theSpareTextures.front();
        theSpareBytes -= TextureBytes(oldest.width, oldest.height);
        glDeleteTextures(1, &oldest.texture);
        theSpareTextures.pop_front();
    }
    theSpareTextures.push_back({pane.texture, pane.width, pane.height, pane.depth});
    theSpareBytes += bytes;
}

// Looks from the newest to the oldest for an exact match, because FillTexture replaces the pixels
// but not the storage. The 0 for no match cannot be mistaken for a texture, as OpenGL reserves
// that name.
GLuint TakeSpareTexture(int width, int height, int depth)
{
    for (auto spare = theSpareTextures.rbegin(); spare != theSpareTextures.rend(); ++spare)
    {
        if (spare->width == width && spare->height == height && spare->depth == depth)
        {
            const GLuint texture = spare->texture;
            theSpareBytes -= TextureBytes(width, height);
            // A reverse iterator's base is one place past the element it refers to, so the base of
            // the next one is the element itself. The loop is left right after, since the erasure
            // may invalidate its iterators.
            theSpareTextures.erase(std::next(spare).base());
            return texture;
        }
    }
    return 0;
}

// New pixels into a texture made for a picture of that size and depth.
void FillTexture(GLuint texture, const std::uint8_t* pixels, int width, int height,
                 int bytesPerPixel)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows follow each other without padding. With OpenGL's default alignment of 4, an RGB row 5
    // pixels wide would be read as 16 bytes instead of 15 and the picture would come out slanted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, bytesPerPixel == 4 ? GL_RGBA : GL_RGB,
                    GL_UNSIGNED_BYTE, pixels);
}

GLuint UploadTexture(const std::uint8_t* pixels, int width, int height, int bytesPerPixel)
{
    // A spare still has the filter and wrap settings of its creation, so new pixels are all it
    // needs. This relies on DrawQuad putting back any filter it changes.
    if (const GLuint spare = TakeSpareTexture(width, height, bytesPerPixel))
    {
        FillTexture(spare, pixels, width, height, bytesPerPixel);
        return spare;
    }
    const GLenum format = bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
    const bool edgeClamp = RenaiGraphicsCaps::GetSingleton()->myTextureEdgeClamp;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With plain GL_CLAMP, linear filtering mixes the border colour into a texture's edge, which
    // would show as seams between panes. Nearest sampling is used where clamping to the edge is
    // not available.
    const GLint filter = edgeClamp ? GL_LINEAR : GL_NEAREST;
    const GLint wrap = edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexImage2D(GL_TEXTURE_2D, 0, bytesPerPixel, width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
    return texture;
}

// The panes of a picture: one texture, or a grid of power-of-two panes without non-power-of-two
// textures.
std::vector<RenaiImagePane> MakePanes(const std::uint8_t* pixels, int width, int height,
                                      int bytesPerPixel)
{
    std::vector<RenaiImagePane> panes;
    if (RenaiGraphicsCaps::GetSingleton()->myNpotTextures)
    {
        RenaiImagePane pane;
        pane.width = width;
        pane.height = height;
        pane.texture = UploadTexture(pixels, width, height, bytesPerPixel);
        pane.depth = bytesPerPixel;
        pane.opaque = IsOpaque(pixels, width, 0, 0, width, height, bytesPerPixel);
        panes.push_back(pane);
        return panes;
    }

    // Panes go from left to right, then down. The height depends on y alone, so panes of one row
    // are equally tall and y can move on by the last one's height.
    int x = 0;
    int y = 0;
    std::vector<std::uint8_t> buffer;
    while (y < height)
    {
        RenaiImagePane pane;
        pane.x = x;
        pane.y = y;
        pane.width = PaneSize(width - x);
        pane.height = PaneSize(height - y);
        try
        {
            // The buffer is zeroed for each pane, because a pane at the right or bottom edge may
            // reach past the picture and would otherwise keep pixels of the pane before.
            buffer.assign(static_cast<size_t>(pane.width) * pane.height * bytesPerPixel, 0);
        }
        catch (...)
        {
            RenaiLogger::GetSingleton()->Fatal("Exception occured.");
        }
        const int copyWidth = std::min(pane.width, width - x);
        const int copyHeight = std::min(pane.height, height - y);
        const size_t rowBytes = static_cast<size_t>(copyWidth) * bytesPerPixel;
        for (int row = 0; row < copyHeight; ++row)
        {
            // The two sides have different row lengths: the source steps by the picture's width,
            // the buffer by the pane's. Hence the copy row by row.
            const std::uint8_t* from =
                pixels + (static_cast<size_t>(y + row) * width + x) * bytesPerPixel;
            std::memcpy(buffer.data() + static_cast<size_t>(row) * pane.width * bytesPerPixel, from,
                        rowBytes);
        }
        pane.texture = UploadTexture(buffer.data(), pane.width, pane.height, bytesPerPixel);
        pane.depth = bytesPerPixel;
        pane.opaque = IsOpaque(pixels, width, x, y, copyWidth, copyHeight, bytesPerPixel);
        panes.push_back(pane);

        x += pane.width;
        if (x >= width)
        {
            x = 0;
            y += pane.height;
        }
    }
    return panes;
}

// Pictures the loaders refuse: fatal.
void CheckPixels(const std::uint8_t* pixels, int width, int height, int bytesPerPixel)
{
    // The null test comes first, so a text without visible glyphs, which LoadImageFromFont passes
    // on as null with size 0, is reported as missing data and not as too small.
    RenaiLogger* log = RenaiLogger::GetSingleton();
    if (pixels == nullptr)
        log->Fatal("Could not load image, data NULL.");
    if (width < 2 || height < 2)
        log->Fatal("Could not load image, size too small.");
    if (bytesPerPixel != 3 && bytesPerPixel != 4)
        log->Fatal("Could not load image, invalid bit depth.");
}

// Packed pictures that are textures now, those with pixels unpacked ahead, and the count of
// frames drawn.
std::mutex theUploadedLock;
// A packed picture enters in Unpack and leaves in ReleasePacked; one loaded from raw pixels is not
// entered, as it has no bytes to be remade from. The pointers are not owned, and the destructor
// takes the picture out of both sets by way of EmptyImages.
std::set<const RenaiImage*> theUploaded;
std::set<const RenaiImage*> theAhead;
// Advanced by RenaiReleaseIdlePictures and compared with each picture's myLastDrawn to tell how
// long it has been idle.
unsigned long theFrameCount = 0;

// Empty when the bytes are damaged. The packed bytes are DfPackPixels's or a doll picture's as
// the datafile layer gave them.
std::vector<std::uint8_t> UnpackPixels(const std::vector<std::uint8_t>& packed, std::size_t size)
{
    // The caller must know the exact unpacked size. Pictures are at least 2 x 2, so an empty
    // result can stand for failure without being mistaken for a picture.
    std::vector<std::uint8_t> pixels(size);
    if (!DfUnpackPixels(packed.data(), packed.size(), pixels.data(), size,
                        DfPackedChecks::SummedAtLoad))
        pixels.clear();
    return pixels;
}

// The unpacking queue (not owned): its threads begin jobs in the order asked, a few at once, as
// the dolls on a screen change face together. None: jobs run on the asking thread.
std::atomic<WorkerQueue*> theUnpackQueue{nullptr};

// Unpacks the job's pixels unless the main thread took it first.
void RunUnpackJob(RenaiUnpackJob& job)
{
    {
        // The lock covers the change of state but not the unpacking, so DropAhead does not have to
        // wait for a long job.
        std::lock_guard<std::mutex> hold(job.lock);
        if (job.state != RenaiUnpackJob::State::Waiting)
            return;
        job.state = RenaiUnpackJob::State::Running;
    }
    std::vector<std::uint8_t> pixels =
        UnpackPixels(*job.packed, static_cast<std::size_t>(job.width) * job.height * job.depth);
    // Finding the opaque rectangle and the sums reads the whole picture, so it is done here rather
    // than on the thread that draws. Damaged bytes leave both at their empty values.
    const RenaiPixelRect opaque =
        pixels.empty() || !job.findOpaque
            ? RenaiPixelRect()
            : RenaiFindOpaqueRect(pixels.data(), job.width, job.height, job.depth);
    std::shared_ptr<const RenaiPixelTiles> tiles;
    if (!pixels.empty() && job.findTiles)
        tiles = std::make_shared<const RenaiPixelTiles>(
            RenaiSumPixelTiles(pixels.data(), job.width, job.height, job.depth));
    {
        // The results are stored under the same lock that sets Done, so a waiter that sees Done
        // also sees all of them.
        std::lock_guard<std::mutex> hold(job.lock);
        job.pixels = std::move(pixels);
        job.opaque = opaque;
        job.tiles = std::move(tiles);
        job.state = RenaiUnpackJob::State::Done;
    }
    job.finished.notify_all();
}

bool theDrawWarningShown = false;
RenaiDrawObserver theDrawObserver = nullptr;
// While this is set, Draw appends to it and draws nothing. The vector belongs to whoever passed it
// in and must live until recording is switched off.
std::vector<RenaiDrawRecord>* theDrawRecords = nullptr;
bool theRecordsQuiet = false;
// Raised whenever a picture's content is replaced or emptied. Two records of the same picture with
// different content therefore compare unequal, even though the address is the same.
unsigned theGeneration = 0;

// The picture that will cover an area of the pass, and the draw of it that does.
struct Cover
{
    bool active = false;
    RenaiDrawRecord draw{};
    RenaiPixelRect area;  // pixels from the window's top left
    int windowHeight = 0;
};
// There is one cover at a time: RenaiCoverUnderOpaquePicture sets it, and it ends with the draw of
// the covering picture or with RenaiEndCover.
Cover theCover;
// The scissored middle of the cover is being drawn: every pixel there is opaque.
bool theDrawingCoverMiddle = false;

// The pixels a draw at x, y, w, h (fractions of a window of that size) fills with the opaque
// rectangle's colours alone: a texel in from each side, as filtering mixes in the next one.
RenaiPixelRect OpaqueArea(const RenaiPixelRect& opaque, int imageWidth, int imageHeight,
                          const RenaiDrawRecord& draw, int windowWidth, int windowHeight)
{
    // One texel is taken off each side below, so a rectangle two texels wide or tall has nothing
    // left.
    if (opaque.right - opaque.left <= 2 || opaque.bottom - opaque.top <= 2)
        return {};
    // Window pixels per texel. A picture 100 wide drawn at x 0.125 and w 0.25 in a window of 800
    // has a scale of 2; opaque columns 10 to 90 then fill 100 + 11 * 2 = 122 to 100 + 89 * 2 =
    // 278.
    const double scaleX = draw.w * windowWidth / imageWidth;
    const double scaleY = draw.h * windowHeight / imageHeight;
    const double x0 = draw.x * windowWidth + (opaque.left + 1) * scaleX;
    const double x1 = draw.x * windowWidth + (opaque.right - 1) * scaleX;
    const double y0 = draw.y * windowHeight + (opaque.top + 1) * scaleY;
    const double y1 = draw.y * windowHeight + (opaque.bottom - 1) * scaleY;
    RenaiPixelRect area;
    // A mirrored draw has a negative scale and so x0 beyond x1, which the min and max put in
    // order. The low edge is rounded up and the high one down, so a pixel covered in part is left
    // out; counting it would hide what should show through.
    area.left = std::max(0, static_cast<int>(std::ceil(std::min(x0, x1))));
    area.right = std::min(windowWidth, static_cast<int>(std::floor(std::max(x0, x1))));
    area.top = std::max(0, static_cast<int>(std::ceil(std::min(y0, y1))));
    area.bottom = std::min(windowHeight, static_cast<int>(std::floor(std::max(y0, y1))));
    return area.IsEmpty() ? RenaiPixelRect() : area;
}

RenaiPixelRect Intersect(const RenaiPixelRect& a, const RenaiPixelRect& b)
{
    // Rectangles that do not meet give a left beyond the right or a top beyond the bottom. These
    // are replaced, so callers do not meet inverted edges.
    RenaiPixelRect cut{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom)};
    return cut.IsEmpty() ? RenaiPixelRect() : cut;
}

// Draws inside the clip but outside the hole (pixels from the window's top left), in up to four
// bands cut by GL's scissor, and leaves the scissor to the frame clip.
template <typename Draw>
void DrawAround(const RenaiPixelRect& clip, const RenaiPixelRect& hole, int windowHeight,
                const Draw& draw)
{
    // Two bands span the full width above and below the hole, and two fill the sides between them.
    // A clip of 800 x 600 with a hole from (100, 50) to (700, 500) gives rows 0 to 50, rows 500 to
    // 600, and columns 0 to 100 and 700 to 800 of the rows between. The bands must not overlap, as
    // a blended picture would be blended twice there.
    const RenaiPixelRect bands[4] = {
        {clip.left, clip.top, clip.right, std::min(clip.bottom, hole.top)},
        {clip.left, std::max(clip.top, hole.bottom), clip.right, clip.bottom},
        {clip.left, std::max(clip.top, hole.top), std::min(clip.right, hole.left),
         std::min(clip.bottom, hole.bottom)},
        {std::max(clip.left, hole.right), std::max(clip.top, hole.top), clip.right,
         std::min(clip.bottom, hole.bottom)}};
    for (const RenaiPixelRect& band : bands)
    {
        if (band.IsEmpty())
            continue;
        // OpenGL counts the scissor's y from the bottom of the window: rows 0 to 50 of a window
        // 600 high start at 550.
        glEnable(GL_SCISSOR_TEST);
        glScissor(band.left, windowHeight - band.bottom, band.right - band.left,
                  band.bottom - band.top);
        draw();
    }
    RenaiScissorToFrameClip();
}

// The frame clip, or the whole window, in pixels from the window's top left.
RenaiPixelRect ClipArea(int windowWidth, int windowHeight)
{
    // The box's entries 1 and 3 are the lower and upper edge counted from the window's bottom, so
    // they change places when turned over. In a window 600 high, 100 and 400 become a bottom of
    // 500 and a top of 200.
    int box[4];
    if (!RenaiFrameClipBox(box))
        return {0, 0, windowWidth, windowHeight};
    return {box[0], windowHeight - box[3], box[2], windowHeight - box[1]};
}
}  // namespace

RenaiPixelRect RenaiFindOpaqueRect(const std::uint8_t* pixels, int width, int height,
                                   int bytesPerPixel)
{
    if (pixels == nullptr || width < 1 || height < 1)
        return {};
    if (bytesPerPixel != 4)
        return {0, 0, width, height};
    // Row by row, each column's run of opaque pixels ending there; the largest rectangle under
    // those runs, by a stack of rising runs.
    std::vector<int> runs(static_cast<size_t>(width), 0);
    // Column numbers whose runs grow strictly from bottom to top of the stack. Each waits there
    // until a column with a run no longer than its own ends its rectangle.
    std::vector<int> rising;
    rising.reserve(static_cast<size_t>(width) + 1);
    RenaiPixelRect best;
    long bestArea = 0;
    for (int y = 0; y < height; ++y)
    {
        // Points at the alpha byte of the row's first pixel; the following ones are four bytes
        // apart.
        const std::uint8_t* alpha = pixels + static_cast<size_t>(y) * width * 4 + 3;
        for (int x = 0; x < width; ++x)
            runs[static_cast<size_t>(x)] =
                alpha[x * 4] == 255 ? runs[static_cast<size_t>(x)] + 1 : 0;
        rising.clear();
        // The pass at x == width has a run of 0, which takes every column still waiting off the
        // stack, so rectangles that touch the right edge are measured too.
        for (int x = 0; x <= width; ++x)
        {
            const int run = x < width ? runs[static_cast<size_t>(x)] : 0;
            // A column taken off bounds a rectangle as tall as its run, from just after the next
            // shorter column on the stack up to x. Runs of 2, 3, 1 give, at x = 2, first 3 * 1 = 3
            // and then 2 * 2 = 4; the run of 1 later gives 1 * 3 = 3, so 4 wins.
            while (!rising.empty() && runs[static_cast<size_t>(rising.back())] >= run)
            {
                const int tall = runs[static_cast<size_t>(rising.back())];
                rising.pop_back();
                const int left = rising.empty() ? 0 : rising.back() + 1;
                const long area = static_cast<long>(tall) * (x - left);
                // The strict comparison keeps the first of several rectangles of equal area.
                if (area > bestArea)
                {
                    bestArea = area;
                    best = {left, y + 1 - tall, x, y + 1};
                }
            }
            // On the last pass this pushes width itself, which is no valid index into runs. The
            // clear at the start of the next row removes it before it is used.
            rising.push_back(x);
        }
    }
    return best;
}

namespace {
// Bytes folded into a square's sum, eight at a time.
std::uint64_t SumBytes(std::uint64_t sum, const std::uint8_t* bytes, std::size_t count)
{
    constexpr std::uint64_t kOdd = 0x9e3779b97f4a7c15ULL;
    std::size_t at = 0;
    // Multiplying by an odd number and folding in the shifted sum can both be undone modulo 2^64,
    // so neither step loses what was gathered before. The word is copied with memcpy because the
    // bytes need not be aligned. Its value follows the machine's byte order, so sums are
    // comparable between machines of the same order.
    for (; at + 8 <= count; at += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        sum = (sum ^ word) * kOdd;
        sum ^= sum >> 29;
    }
    for (; at < count; ++at)
        sum = (sum ^ bytes[at]) * kOdd;
    return sum;
}
}  // namespace

RenaiPixelTiles RenaiSumPixelTiles(const std::uint8_t* pixels, int width, int height,
                                   int bytesPerPixel)
{
    RenaiPixelTiles tiles;
    if (pixels == nullptr || width < 1 || height < 1)
        return tiles;
    const int side = RenaiPixelTiles::theSide;
    // Rounded up, so a narrower strip at the right or bottom gets squares of its own: with a side
    // of 32, a width of 100 would need 4 columns.
    const int columns = (width + side - 1) / side;
    const int rows = (height + side - 1) / side;
    tiles.width = width;
    tiles.height = height;
    tiles.sums.assign(static_cast<std::size_t>(columns) * rows, 0);
    tiles.seeThrough.assign(tiles.sums.size(), {});
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    const std::size_t squareBytes = static_cast<std::size_t>(side) * bytesPerPixel;
    // The picture is read in memory order, one row at a time, and each square's sum is carried on
    // from its previous row. The order of the rows thus counts towards the sum.
    for (int y = 0; y < height; ++y)
    {
        const std::uint8_t* row = pixels + rowBytes * y;
        const std::size_t first = static_cast<std::size_t>(y / side) * columns;
        // Positions inside a square are kept in 8 bits, and right and bottom lie one past the
        // pixel, so they can equal the side. The side must therefore not exceed 255.
        const auto inY = static_cast<std::uint8_t>(y % side);
        for (int column = 0; column < columns; ++column)
        {
            const std::size_t from = squareBytes * column;
            // The last square of a row stops at the picture's edge, where fewer bytes may be left
            // than a full square has.
            const std::size_t count = std::min(squareBytes, rowBytes - from);
            std::uint64_t& sum = tiles.sums[first + column];
            sum = SumBytes(sum, row + from, count);
            if (bytesPerPixel != 4)
                continue;
            RenaiPixelTiles::Box& box = tiles.seeThrough[first + column];
            // Gathers the box around the square's pixels that are not fully opaque, and notes in
            // partial whether any of them is neither opaque nor wholly clear. Rows come from the
            // top down, so the first such pixel settles the top edge and later ones can move the
            // other three.
            for (std::size_t at = 3; at < count; at += 4)
            {
                const std::uint8_t alpha = row[from + at];
                if (alpha == 255)
                    continue;
                box.partial = box.partial || alpha != 0;
                const auto inX = static_cast<std::uint8_t>(at / 4);
                if (box.IsEmpty())
                {
                    box = {inX, inY, static_cast<std::uint8_t>(inX + 1),
                           static_cast<std::uint8_t>(inY + 1), box.partial};
                    continue;
                }
                box.left = std::min(box.left, inX);
                box.right = std::max(box.right, static_cast<std::uint8_t>(inX + 1));
                box.bottom = static_cast<std::uint8_t>(inY + 1);
            }
        }
    }
    return tiles;
}

bool RenaiCoverUnderOpaquePicture(const std::vector<RenaiDrawRecord>& records, int windowWidth,
                                  int windowHeight)
{
    theCover.active = false;
    const RenaiPixelRect clip = ClipArea(windowWidth, windowHeight);
    long bestArea = 0;
    for (const RenaiDrawRecord& draw : records)
    {
        // Only a whole picture drawn opaque; a later draw of equal cover wins, as it lies on top.
        const auto* image = static_cast<const RenaiImage*>(draw.image);
        // Four zero source edges stand for the whole picture, as in DrawPanes. The records'
        // pictures are read here, so they must still exist.
        if (!draw.visible || draw.alpha < 1.0f || draw.srcLeft != 0 || draw.srcTop != 0 ||
            draw.srcRight != 0 || draw.srcBottom != 0 || image->myWidth < 1 || image->myHeight < 1)
            continue;
        // What lies outside the clip is not shown and must not count towards the size. The opaque
        // rectangle is filled in for packed pictures, once it is known; a picture loaded from raw
        // pixels has an empty one and is not chosen.
        const RenaiPixelRect area =
            Intersect(clip, OpaqueArea(image->myOpaqueRect, image->myWidth, image->myHeight, draw,
                                       windowWidth, windowHeight));
        if (area.Area() > 0 && area.Area() >= bestArea)
        {
            bestArea = area.Area();
            theCover.active = true;
            theCover.draw = draw;
            theCover.area = area;
            theCover.windowHeight = windowHeight;
        }
    }
    return theCover.active;
}

void RenaiEndCover()
{
    // Needed when the covering picture's draw did not come: the cover would otherwise go on
    // cutting its area out of later draws.
    theCover.active = false;
}

RenaiPixelRect RenaiCoveredArea()
{
    return theCover.active ? theCover.area : RenaiPixelRect();
}

bool RenaiDrawRecord::operator==(const RenaiDrawRecord& other) const
{
    // Positions and alpha are compared exactly, which suits a draw repeated with the same
    // arguments. Draw depends on this to recognise the covering picture's own draw.
    return image == other.image && generation == other.generation && visible == other.visible &&
           x == other.x && y == other.y && w == other.w && h == other.h &&
           srcLeft == other.srcLeft && srcTop == other.srcTop && srcRight == other.srcRight &&
           srcBottom == other.srcBottom && alpha == other.alpha;
}

void RenaiRecordDraws(std::vector<RenaiDrawRecord>* records)
{
    // The draw observer still hears of draws recorded this way, unlike with the quiet form. Null
    // ends either kind of recording.
    theDrawRecords = records;
    theRecordsQuiet = false;
}

void RenaiRecordDrawsQuietly(std::vector<RenaiDrawRecord>* records)
{
    theDrawRecords = records;
    theRecordsQuiet = records != nullptr;
}

void RenaiSetDrawObserver(RenaiDrawObserver observer)
{
    theDrawObserver = observer;
}

void RenaiNotifyDrawObserver(const RenaiDrawCall& call)
{
    if (theDrawObserver != nullptr)
        theDrawObserver(call);
}

RenaiImage::RenaiImage()
    : myScreenWidth(RenaiConfig::GetSingleton()->GetInt("ScreenWidth")),
      myScreenHeight(RenaiConfig::GetSingleton()->GetInt("ScreenHeight"))
{}

RenaiImage::~RenaiImage()
{
    // Deletes textures, so the OpenGL context has to be current here as well.
    EmptyImages();
}

float RenaiImage::GetAlpha() const
{
    return myAlpha;
}
void RenaiImage::SetAlpha(float alpha)
{
    myAlpha = alpha;
}
void RenaiImage::SetAlphaPtr(float* alpha)
{
    // The value is read at each draw and takes the place of myAlpha there, though GetAlpha goes on
    // returning myAlpha. The float is not owned and must exist until another pointer or null is
    // set.
    myAlphaPtr = alpha;
}
void RenaiImage::Show()
{
    myVisible = true;
}
void RenaiImage::Hide()
{
    myVisible = false;
}
bool RenaiImage::IsVisible() const
{
    return myVisible;
}

bool RenaiImage::IsDrawnOpaque() const
{
    // Stricter than Draw, which ignores myAlpha when a pointer is set: both must be at full
    // opacity here. A packed picture that is not unpacked has no panes and so answers false.
    if (!IsVisible() || GetAlpha() < 1.0f || (myAlphaPtr != nullptr && *myAlphaPtr < 1.0f) ||
        myPanes.empty())
        return false;
    return std::all_of(myPanes.begin(), myPanes.end(),
                       [](const RenaiImagePane& pane) { return pane.opaque; });
}

void RenaiImage::EmptyImages()
{
    // This has to come before myPacked is reset, because ReleasePacked takes the picture out of
    // theUploaded just when it has packed bytes. In the other order a pointer to a destroyed
    // picture could stay in the set.
    ReleasePacked(false);
    DropAhead();
    myPacked.reset();
    myPackedDatafile.clear();
    myPackedName.clear();
    myOpaqueRect = {};
    myOpaqueKnown = false;
    myTiles.reset();
    myGeneration = ++theGeneration;
}

void RenaiImage::DropAhead() const
{
    if (myAhead == nullptr)
        return;
    {
        // A job that has begun is left to finish; the queue holds its own reference, and the
        // result goes with the last one.
        std::lock_guard<std::mutex> hold(myAhead->lock);
        if (myAhead->state == RenaiUnpackJob::State::Waiting)
            myAhead->state = RenaiUnpackJob::State::Taken;
    }
    // Comes after the block has let go of the lock, since this may destroy the job and the mutex
    // in it.
    myAhead.reset();
    std::lock_guard<std::mutex> hold(theUploadedLock);
    theAhead.erase(this);
}

void RenaiImage::UnpackAhead() const
{
    // Nothing to do for a picture of raw pixels, one that has its textures, or one with a job
    // already under way.
    if (myPacked == nullptr || !myPanes.empty() || myAhead != nullptr)
        return;
    myAhead = std::make_shared<RenaiUnpackJob>();
    myAhead->packed = myPacked;
    myAhead->width = myWidth;
    myAhead->height = myHeight;
    myAhead->depth = myPackedDepth;
    // Rectangle and sums stay known when textures are released, so a later unpacking does not look
    // for them again.
    myAhead->findOpaque = !myOpaqueKnown;
    myAhead->findTiles = myTiles == nullptr;
    // The pixels wait from now as an idle texture waits from its last draw.
    myLastDrawn = theFrameCount;
    {
        std::lock_guard<std::mutex> hold(theUploadedLock);
        theAhead.insert(this);
    }
    // The queue gets a shared reference to the job, which holds copies of the sizes and no pointer
    // to the picture. The picture may therefore be destroyed while the job waits or runs. Without
    // a queue the job ends before this returns, and Unpack then finds it Done.
    std::shared_ptr<RenaiUnpackJob> job = myAhead;
    if (WorkerQueue* queue = theUnpackQueue.load())
        queue->Post([job] { RunUnpackJob(*job); });
    else
        RunUnpackJob(*job);
}

void RenaiSetUnpackQueue(WorkerQueue* queue)
{
    theUnpackQueue.store(queue);
}

void RenaiImage::ReleasePacked(bool keepTextures) const
{
    for (RenaiImagePane& pane : myPanes)
    {
        if (pane.texture == 0)
            continue;
        // Releasing an idle picture keeps its textures for the next one of that size, while
        // emptying a picture deletes them. The packed bytes are untouched either way, so Unpack
        // can make the panes again.
        if (keepTextures)
            KeepSpareTexture(pane);
        else
            glDeleteTextures(1, &pane.texture);
    }
    myPanes.clear();
    if (myPacked != nullptr)
    {
        std::lock_guard<std::mutex> hold(theUploadedLock);
        theUploaded.erase(this);
    }
}

void RenaiImage::Unpack() const
{
    // Pictures of raw pixels and those already unpacked need nothing, so Draw can call this each
    // time.
    if (myPacked == nullptr || !myPanes.empty())
        return;
    const std::size_t size = static_cast<std::size_t>(myWidth) * myHeight * myPackedDepth;
    std::vector<std::uint8_t> pixels;
    if (myAhead != nullptr)
    {
        std::unique_lock<std::mutex> hold(myAhead->lock);
        // Not begun yet: unpacked here. Begun: it ends sooner than it would start again here.
        if (myAhead->state == RenaiUnpackJob::State::Waiting)
        {
            myAhead->state = RenaiUnpackJob::State::Taken;
        }
        else
        {
            // The job is Running or Done here. Taken cannot be met, as DropAhead forgets the job
            // right after marking it and the branch above does not wait.
            myAhead->finished.wait(
                hold, [this] { return myAhead->state == RenaiUnpackJob::State::Done; });
            pixels = std::move(myAhead->pixels);
            if (myAhead->findOpaque && !pixels.empty())
            {
                myOpaqueRect = myAhead->opaque;
                myOpaqueKnown = true;
            }
            if (myAhead->findTiles && myAhead->tiles != nullptr)
                myTiles = std::move(myAhead->tiles);
        }
        // DropAhead locks the same mutex, and locking a std::mutex twice on one thread would hang
        // or worse.
        hold.unlock();
        DropAhead();
    }
    // Reached with no pixels when there was no job, when it had not begun, or when it found the
    // bytes damaged. In the last case the second attempt fails too and ends in the report below.
    if (pixels.empty())
    {
        pixels = UnpackPixels(*myPacked, size);
        if (pixels.size() == size && !myOpaqueKnown)
        {
            myOpaqueRect = RenaiFindOpaqueRect(pixels.data(), myWidth, myHeight, myPackedDepth);
            myOpaqueKnown = true;
        }
    }
    if (pixels.size() != size)
    {
        // Damaged bytes of a datafile are outside input: a clean end that names them.
        if (!myPackedName.empty())
            RenaiLogger::GetSingleton()->Quit(
                "Could not unpack the picture %s of the paper-doll datafile %s: it is damaged.",
                myPackedName.c_str(), myPackedDatafile.c_str());
        // Bytes without a name were not given one by a datafile, as with those LoadImagePacked
        // made itself from raw pixels.
        RenaiLogger::GetSingleton()->Fatal("Could not unpack a picture.");
    }
    // A picture from a datafile gets its sums here at the latest; they are kept for later
    // unpackings.
    if (myTiles == nullptr)
        myTiles = std::make_shared<const RenaiPixelTiles>(
            RenaiSumPixelTiles(pixels.data(), myWidth, myHeight, myPackedDepth));
    myPanes = MakePanes(pixels.data(), myWidth, myHeight, myPackedDepth);
    std::lock_guard<std::mutex> hold(theUploadedLock);
    theUploaded.insert(this);
}

void RenaiImage::UnpackNow() const
{
    if (myPacked == nullptr || !myPanes.empty())
        return;
    Unpack();
    // Without this stamp a picture last drawn long ago would be released again by the next
    // RenaiReleaseIdlePictures.
    myLastDrawn = theFrameCount;
}

int RenaiImage::LoadImage(const std::uint8_t* pixels, int width, int height, int bytesPerPixel)
{
    CheckPixels(pixels, width, height, bytesPerPixel);

    // A texture made beside the old one would hold both until the driver lets the old go at the
    // next frame: for a background, two screens' worth at each change.
    if (myPacked == nullptr && myPanes.size() == 1 && myPanes[0].width == width &&
        myPanes[0].height == height && myPanes[0].depth == bytesPerPixel)
    {
        // The same texture is filled again, so the size, depth and settings stay and the picture
        // is not emptied. The new generation is what tells records made before from those made
        // after.
        RenaiImagePane& pane = myPanes[0];
        FillTexture(pane.texture, pixels, width, height, bytesPerPixel);
        pane.opaque = IsOpaque(pixels, width, 0, 0, width, height, bytesPerPixel);
        myGeneration = ++theGeneration;
        return 1;
    }
    EmptyImages();
    myWidth = width;
    myHeight = height;
    myPanes = MakePanes(pixels, width, height, bytesPerPixel);
    return 1;
}

int RenaiImage::LoadImagePacked(const std::uint8_t* pixels, int width, int height,
                                int bytesPerPixel)
{
    RenaiLogger* log = RenaiLogger::GetSingleton();
    CheckPixels(pixels, width, height, bytesPerPixel);

    EmptyImages();
    const std::size_t bytes = static_cast<std::size_t>(width) * height * bytesPerPixel;
    // The buffer first has the largest size packing may need and is then cut to what was used, as
    // the bytes may stay for the picture's whole life.
    auto packed = std::make_shared<std::vector<std::uint8_t>>(DfPackBound(bytes));
    const std::size_t size = DfPackPixels(pixels, bytes, packed->data());
    if (size == 0)
        log->Fatal("Could not pack a picture.");
    packed->resize(size);
    packed->shrink_to_fit();
    myPacked = std::move(packed);
    myPackedDepth = bytesPerPixel;
    myWidth = width;
    myHeight = height;
    // Found now, while the raw pixels are at hand, so the picture can serve as a cover before it
    // has been unpacked. No texture is made here; the first visible draw does that.
    myOpaqueRect = RenaiFindOpaqueRect(pixels, width, height, bytesPerPixel);
    myOpaqueKnown = true;
    myTiles = std::make_shared<const RenaiPixelTiles>(
        RenaiSumPixelTiles(pixels, width, height, bytesPerPixel));
    return 1;
}

int RenaiImage::LoadImagePacked(const DfPackedPicture& picture)
{
    // A picture the layer left unpacked has no bytes: its depth is the fault to report.
    if (picture.depth != 3 && picture.depth != 4)
        RenaiLogger::GetSingleton()->Fatal("Could not load image, invalid bit depth.");
    CheckPixels(picture.bytes, picture.width, picture.height, picture.depth);
    EmptyImages();
    // The bytes are copied, so the caller's picture need not outlive this call. The opaque
    // rectangle and the sums stay unknown until the first unpacking.
    myPacked = std::make_shared<const std::vector<std::uint8_t>>(picture.bytes,
                                                                 picture.bytes + picture.size);
    myPackedDepth = picture.depth;
    // Kept for the message that names a damaged picture. A null becomes an empty string, as a
    // std::string must not be given null.
    myPackedDatafile = picture.datafile != nullptr ? picture.datafile : "";
    myPackedName = picture.name != nullptr ? picture.name : "";
    myWidth = picture.width;
    myHeight = picture.height;
    return 1;
}

void RenaiReleaseIdlePictures(int frames)
{
    // Each call counts as one frame, so it belongs once in every pass that draws; more calls would
    // make pictures idle sooner.
    ++theFrameCount;
    // The pictures are collected first and released after the lock is let go: ReleasePacked and
    // DropAhead take the same lock and erase from the sets being walked here.
    std::vector<const RenaiImage*> idle;
    std::vector<const RenaiImage*> unused;
    {
        std::lock_guard<std::mutex> hold(theUploadedLock);
        for (const RenaiImage* image : theUploaded)
        {
            // With frames at 60, a picture last drawn at count 100 is still kept at 160 and goes
            // at 161. The unsigned difference stays right if the counter wraps.
            if (theFrameCount - image->myLastDrawn > static_cast<unsigned long>(frames))
                idle.push_back(image);
        }
        for (const RenaiImage* image : theAhead)
        {
            if (theFrameCount - image->myLastDrawn > static_cast<unsigned long>(frames))
                unused.push_back(image);
        }
    }
    for (const RenaiImage* image : idle)
        image->ReleasePacked(true);
    for (const RenaiImage* image : unused)
        image->DropAhead();
}

void RenaiDropSpareTextures()
{
    // Needs the context the textures were made in, as their names mean nothing in another one.
    for (const SpareTexture& spare : theSpareTextures)
        glDeleteTextures(1, &spare.texture);
    theSpareTextures.clear();
    theSpareBytes = 0;
}

int RenaiCountSpareTextures()
{
    return static_cast<int>(theSpareTextures.size());
}

int RenaiCountUploadedPictures()
{
    std::lock_guard<std::mutex> hold(theUploadedLock);
    return static_cast<int>(theUploaded.size());
}

int RenaiImage::LoadImageFromResource(const char* name)
{
    DfBitmap bitmap = DfFindBitmap(name);
    return LoadImage(DfBitmapGetData(bitmap), DfBitmapGetWidth(bitmap), DfBitmapGetHeight(bitmap),
                     DfBitmapGetDepth(bitmap));
}

int RenaiImage::LoadImageFromFont(const char* fontFile, int pointSize, const char* text)
{
    RenaiLogger* log = RenaiLogger::GetSingleton();
    if (fontFile == nullptr || *fontFile == '\0' || text == nullptr || *text == '\0' ||
        pointSize <= 0)
    {
        log->Fatal("Invalid parameters.");
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        log->Fatal("Could not initialize library.");
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile, 0, &face) != 0)
    {
        FT_Done_FreeType(library);
        log->Fatal("Could not load font face.");
    }
    // FreeType takes the size in 64ths of a point, and a width of 0 means the same as the height.
    // At 300 dots per inch, 12 points make 12 * 300 / 72 = 50 pixels.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pointSize) * 64, 300, 300) != 0)
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        log->Fatal("Could not set character size.");
    }

    // Two passes over the glyphs: the bounding box of their pixels, then the pixels.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    std::vector<std::uint8_t> pixels;
    for (int pass = 0; pass < 2; ++pass)
    {
        long pen = 0;
        for (const char* c = text; *c != '\0'; ++c)
        {
            // The text is read byte by byte, so a character stored as several bytes is not put
            // together. The cast keeps bytes above 127 from turning negative. A glyph that fails
            // to load is left out of both passes.
            if (FT_Load_Char(face, static_cast<unsigned char>(*c), FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot glyph = face->glyph;
            // The pen counts in 64ths of a pixel, so shifting by 6 gives whole pixels. bitmap_top
            // is measured upwards from the baseline while rows here run downwards, hence the minus
            // sign.
            const int x0 = static_cast<int>(pen >> 6) + glyph->bitmap_left;
            const int y0 = -glyph->bitmap_top;
            const int w = static_cast<int>(glyph->bitmap.width);
            const int h = static_cast<int>(glyph->bitmap.rows);
            // Comes before the test for an empty bitmap, so a space still moves the pen.
            pen += glyph->advance.x;
            if (w == 0 || h == 0)
                continue;
            if (pass == 0)
            {
                left = std::min(left, x0);
                top = std::min(top, y0);
                right = std::max(right, x0 + w);
                bottom = std::max(bottom, y0 + h);
                continue;
            }
            const int width = right - left;
            for (int row = 0; row < h; ++row)
            {
                for (int col = 0; col < w; ++col)
                {
                    // Rows of a glyph are pitch bytes apart, which can be more than its width.
                    const std::uint8_t value =
                        glyph->bitmap.buffer[row * glyph->bitmap.pitch + col];
                    std::uint8_t* p =
                        &pixels[(static_cast<size_t>(y0 + row - top) * width + (x0 + col - left)) *
                                4];
                    // Boxes of neighbouring glyphs can overlap; taking the larger value keeps a
                    // later glyph's empty corner from erasing an earlier one's edge. Colour and
                    // alpha all get the coverage.
                    const std::uint8_t covered = std::max(p[0], value);
                    p[0] = p[1] = p[2] = p[3] = covered;
                }
            }
        }
        // The pixels can be sized once the first pass has the whole box. If no glyph had any, the
        // vector stays empty and the second pass has nothing to write.
        if (pass == 0 && right > left && bottom > top)
            pixels.assign(static_cast<size_t>(right - left) * (bottom - top) * 4, 0);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // Without glyphs the edges still have their starting values, and INT_MIN - INT_MAX would
    // overflow, so the order is tested before subtracting.
    const int width = right > left ? right - left : 0;
    const int height = bottom > top ? bottom - top : 0;
    return LoadImage(pixels.empty() ? nullptr : pixels.data(), width, height, 4);
}

float RenaiImage::GetRelativeWidth() const
{
    if (myScreenWidth == 0)
        return 0.0f;
    // The picture's share of the screen at its own size, times the doll scale: 200 pixels on a
    // screen 800 wide give 0.25 before scaling. The screen size is the one read when the picture
    // was constructed.
    return static_cast<float>(myWidth) / myScreenWidth * DfPaperdollGetScaleX();
}

float RenaiImage::GetRelativeHeight() const
{
    if (myScreenHeight == 0)
        return 0.0f;
    return static_cast<float>(myHeight) / myScreenHeight * DfPaperdollGetScaleY();
}

void RenaiImage::DrawQuad(const RenaiImagePane& pane, float left, float top, float right,
                          float bottom, float s0, float t0, float s1, float t1, float screenWidth,
                          float screenHeight) const
{
    // The corners go top left, top right, bottom left, bottom right, as a strip of two triangles
    // needs. Fractions of the screen become pixels here, so the projection must be set up in
    // pixels.
    const GLfloat vertices[8] = {left * screenWidth,  top * screenHeight,   right * screenWidth,
                                 top * screenHeight,  left * screenWidth,   bottom * screenHeight,
                                 right * screenWidth, bottom * screenHeight};
    const GLfloat coords[8] = {s0, t0, s1, t0, s0, t1, s1, t1};
    const float alpha = myAlphaPtr != nullptr ? *myAlphaPtr : myAlpha;

    glBindTexture(GL_TEXTURE_2D, pane.texture);
    // An opaque picture copied pixel for pixel needs neither blending nor filtering; the result
    // is the same either way.
    const bool copy = alpha >= 1.0f && (pane.opaque || theDrawingCoverMiddle) &&
                      MapsTexelsOntoPixels(vertices, coords, pane.width, pane.height);
    // Remembered so that blending is turned on again just where it was on before.
    const bool blending = copy && glIsEnabled(GL_BLEND);
    GLint minFilter = GL_LINEAR;
    GLint magFilter = GL_LINEAR;
    if (copy)
    {
        // Filters belong to the texture and not to the draw. Left at nearest, they would spoil a
        // later scaled draw, or the next picture that gets this texture as a spare.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glDisable(GL_BLEND);
    }
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    // At full opacity the texels times white are the texels: taken as they are, the software
    // renderer's shader skips the colour and runs faster, the pixels the same.
    GLint texEnv = GL_MODULATE;
    const bool replace = alpha >= 1.0f;
    if (replace)
    {
        // The environment mode is shared by everything drawn in the context, so the old one is
        // read here and put back after the draw.
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &texEnv);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // OpenGL keeps just the addresses of these local arrays; glDrawArrays reads them before it
    // returns, and the client states are switched off after it.
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (replace)
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, texEnv);
    if (copy)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
        if (blending)
            glEnable(GL_BLEND);
    }
}

void RenaiImage::Draw(float x, float y, float w, float h, float srcLeft, float srcTop,
                      float srcRight, float srcBottom) const
{
    const float alpha = myAlphaPtr != nullptr ? *myAlphaPtr : myAlpha;
    // The observer is told before the tests of size, place and visibility, so it also hears of
    // draws that put nothing on the screen.
    if (theDrawRecords == nullptr || !theRecordsQuiet)
        RenaiNotifyDrawObserver(
            {this, false, x, y, w, h, srcLeft, srcTop, srcRight, srcBottom, alpha});
    if (theDrawRecords != nullptr)
    {
        // Visibility is recorded rather than acted on, so the list shows when a picture was hidden
        // or shown. Returning here means recording does not unpack anything.
        theDrawRecords->push_back({this, myGeneration, myVisible, x, y, w, h, srcLeft, srcTop,
                                   srcRight, srcBottom, alpha});
        return;
    }
    if (myWidth < 1 || myHeight < 1)
    {
        if (!theDrawWarningShown)
        {
            theDrawWarningShown = true;
            RenaiLogger::GetSingleton()->Write(
                RENAI_LOG_WARNING,
                "Draw width or height invalid. This error will only appear once.");
        }
        return;
    }
    // A mirrored (negative) width or height spans the same area as its positive form.
    const float left = w < 0 ? x + w : x;
    const float top = h < 0 ? y + h : y;
    const float width = w < 0 ? -w : w;
    const float height = h < 0 ? -h : h;
    // A draw wholly off the screen, such as one with its left edge at 1.0, ends before Unpack. It
    // makes no textures and does not count as a use, so the picture can become idle.
    if (left >= 1.0f || top >= 1.0f || left + width <= 0.0f || top + height <= 0.0f)
        return;
    if (!myVisible)
        return;
    Unpack();
    if (myPanes.empty())
        return;
    // Stamped after the tests above, so just a draw that reaches the panes keeps the textures from
    // being released.
    myLastDrawn = theFrameCount;
    if (!theCover.active)
    {
        DrawPanes(x, y, w, h, srcLeft, srcTop, srcRight, srcBottom);
        return;
    }
    const auto drawPanes = [&] { DrawPanes(x, y, w, h, srcLeft, srcTop, srcRight, srcBottom); };
    // Copied because the cover may be ended below while its area is still needed.
    const RenaiPixelRect hole = theCover.area;
    const int windowHeight = theCover.windowHeight;
    const RenaiPixelRect clip = ClipArea(
        static_cast<int>(RenaiConfig::GetSingleton()->GetInt("ScreenWidth")), windowHeight);
    // The record must match in every value, the generation included. If the picture was reloaded
    // or moved since the cover was chosen, this draw counts as one beneath it.
    if (theCover.draw == RenaiDrawRecord{this, myGeneration, myVisible, x, y, w, h, srcLeft, srcTop,
                                         srcRight, srcBottom, alpha})
    {
        // The covering picture itself, what follows lying on top of it: its opaque middle
        // replaces what is under it, with or without blending, so it is drawn without.
        theCover.active = false;
        // The part around the middle may be see-through and is drawn with blending as it was set.
        // The cover has ended by now, so pictures drawn on top are not cut.
        DrawAround(clip, hole, windowHeight, drawPanes);
        glEnable(GL_SCISSOR_TEST);
        glScissor(hole.left, windowHeight - hole.bottom, hole.right - hole.left,
                  hole.bottom - hole.top);
        // DrawQuad restores the blending it finds, so switching it off here holds for all panes of
        // the middle.
        const bool blending = glIsEnabled(GL_BLEND);
        glDisable(GL_BLEND);
        theDrawingCoverMiddle = true;
        drawPanes();
        theDrawingCoverMiddle = false;
        if (blending)
            glEnable(GL_BLEND);
        RenaiScissorToFrameClip();
        return;
    }
    // A picture beneath the cover: its pixels in the hole would be painted over, so they are not
    // drawn at all.
    DrawAround(clip, hole, windowHeight, drawPanes);
}

void RenaiImage::DrawPanes(float x, float y, float w, float h, float srcLeft, float srcTop,
                           float srcRight, float srcBottom) const
{
    const float screenWidth =
        static_cast<float>(RenaiConfig::GetSingleton()->GetInt("ScreenWidth"));
    const float screenHeight =
        static_cast<float>(RenaiConfig::GetSingleton()->GetInt("ScreenHeight"));

    if (srcLeft == 0 && srcTop == 0 && srcRight == 0 && srcBottom == 0)
    {
        // Screen fraction per picture pixel. With w = 0.5 and a picture 200 wide it is 0.0025, so
        // a pane at column 128 starts 0.32 to the right of x. Neighbouring panes compute their
        // common edge from the same numbers and leave no gap.
        const float sx = w / myWidth;
        const float sy = h / myHeight;
        for (const RenaiImagePane& pane : myPanes)
        {
            DrawQuad(pane, pane.x * sx + x, pane.y * sy + y, (pane.x + pane.width) * sx + x,
                     (pane.y + pane.height) * sy + y, pane.s0, pane.t0, pane.s1, pane.t1,
                     screenWidth, screenHeight);
        }
        return;
    }

    // A source without width or height would divide by zero in the scale below.
    if (srcRight == srcLeft || srcBottom == srcTop)
        return;
    const float sx = w / (srcRight - srcLeft);
    const float sy = h / (srcBottom - srcTop);
    // Chosen so that srcLeft lands on x. Source columns 50 to 150 drawn at x = 0.2 with w = 0.4
    // have sx = 0.004 and ox = 0, which puts column 50 at 0.2 and column 150 at 0.6.
    const float ox = x - srcLeft * sx;
    const float oy = y - srcTop * sy;
    for (const RenaiImagePane& pane : myPanes)
    {
        const float paneRight = static_cast<float>(pane.x + pane.width);
        const float paneBottom = static_cast<float>(pane.y + pane.height);
        if (!(srcLeft < paneRight && srcTop < paneBottom && srcRight >= pane.x &&
              srcBottom >= pane.y))
            continue;
        const float cutLeft = std::max(srcLeft, static_cast<float>(pane.x));
        const float cutTop = std::max(srcTop, static_cast<float>(pane.y));
        const float cutRight = std::min(srcRight, paneRight);
        const float cutBottom = std::min(srcBottom, paneBottom);
        // Texture coordinates count within the pane and not within the picture: for a pane 64 wide
        // that starts at column 128, a cut from 128 to 160 runs from 0 to 0.5.
        DrawQuad(pane, cutLeft * sx + ox, cutTop * sy + oy, cutRight * sx + ox, cutBottom * sy + oy,
                 (cutLeft - pane.x) / pane.width, (cutTop - pane.y) / pane.height,
                 (cutRight - pane.x) / pane.width, (cutBottom - pane.y) / pane.height, screenWidth,
                 screenHeight);
    }
}
