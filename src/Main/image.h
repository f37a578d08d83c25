// A picture drawn with OpenGL outside the widget toolkit. Its pixels go into one texture or, where
// the hardware lacks non-power-of-two textures, into a grid of power-of-two panes of at most
// 128 x 128. Drawn into a rectangle given in fractions of the screen, whole or by a pixel
// rectangle of the image, with a global opacity.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct DfPackedPicture;
struct RenaiUnpackJob;
class WorkerQueue;

class RenaiImagePane
{
public:
    virtual ~RenaiImagePane() = default;

    int width = 0, height = 0;  // texture size in pixels
    int x = 0, y = 0;           // top-left corner in the image, in pixels
    float s0 = 0.0f, t0 = 0.0f, s1 = 1.0f, t1 = 1.0f;
    GLuint texture = 0;
    int depth = 0;        // bytes per pixel it was made from
    bool opaque = false;  // every pixel of the image in it has full alpha
};

// One call of RenaiImage::Draw or RenaiBackground::Draw as its caller made it, with the alpha it
// draws at; seen by the observer that tests install to check what was drawn.
struct RenaiDrawCall
{
    const void* object;
    bool background;
    float x, y, w, h;
    float srcLeft, srcTop, srcRight, srcBottom;
    float alpha;
};
using RenaiDrawObserver = void (*)(const RenaiDrawCall& call);
// Null: none (the default).
void RenaiSetDrawObserver(RenaiDrawObserver observer);
void RenaiNotifyDrawObserver(const RenaiDrawCall& call);

// What one RenaiImage::Draw depends on: two draws with equal records give equal pixels. The
// generation changes whenever the image's pixels do.
struct RenaiDrawRecord
{
    const void* image;
    unsigned generation;
    bool visible;
    float x, y, w, h;
    float srcLeft, srcTop, srcRight, srcBottom;
    float alpha;
    bool operator==(const RenaiDrawRecord& other) const;
};
// While set, RenaiImage::Draw appends its record there and draws nothing. Null: draws (the
// default).
void RenaiRecordDraws(std::vector<RenaiDrawRecord>* records);
// The same, unseen by the draw observer: for a look ahead at what a pass will draw.
void RenaiRecordDrawsQuietly(std::vector<RenaiDrawRecord>* records);

// A rectangle of pixels, right and bottom exclusive; empty when right <= left or bottom <= top.
struct RenaiPixelRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    long Area() const { return IsEmpty() ? 0 : static_cast<long>(right - left) * (bottom - top); }
};
// The largest rectangle of the picture whose pixels are all fully opaque (every pixel of one of
// 3 bytes).
RenaiPixelRect RenaiFindOpaqueRect(const std::uint8_t* pixels, int width, int height,
                                   int bytesPerPixel);

// A picture's pixels summed in squares of theSide pixels (smaller along the right and bottom
// edges), row by row of squares: two pictures of one size differ only where their sums do. For
// each square, the box of its pixels that are not fully opaque, in the square's own pixels, and
// whether any of them is partly so.
struct RenaiPixelTiles
{
    static constexpr int theSide = 16;
    struct Box
    {
        std::uint8_t left = 0, top = 0, right = 0, bottom = 0;  // empty: the square is opaque
        bool partial = false;  // some of those pixels are neither opaque nor clear
        bool IsEmpty() const { return right <= left || bottom <= top; }
    };
    int width = 0, height = 0;  // of the picture
    std::vector<std::uint64_t> sums;
    std::vector<Box> seeThrough;
};
RenaiPixelTiles RenaiSumPixelTiles(const std::uint8_t* pixels, int width, int height,
                                   int bytesPerPixel);

// Of the pictures a pass is about to draw (records in drawing order, as RenaiRecordDraws gives
// them), the one whose opaque middle hides the most of the frame clip (the whole window without
// one): until it is drawn, the pictures drawn before it leave out the area it hides, which it
// then covers. Pictures whose opaque middle is not known yet (never unpacked) hide nothing. False
// when none hides anything. windowWidth and windowHeight: the screen the records are fractions
// of.
bool RenaiCoverUnderOpaquePicture(const std::vector<RenaiDrawRecord>& records, int windowWidth,
                                  int windowHeight);
// Ends the cover above, drawn or not.
void RenaiEndCover();
// The area hidden now, in pixels from the window's top left; empty when none.
RenaiPixelRect RenaiCoveredArea();

class RenaiImage
{
public:
    RenaiImage();
    virtual ~RenaiImage();
    RenaiImage(const RenaiImage&) = delete;
    RenaiImage& operator=(const RenaiImage&) = delete;

    virtual float GetAlpha() const;
    virtual void SetAlpha(float alpha);
    // While set, the float behind the pointer is the opacity instead of the image's own.
    virtual void SetAlphaPtr(float* alpha);
    virtual void Show();
    virtual void Hide();
    virtual bool IsVisible() const;
    // Drawn now, it would replace every pixel it covers: shown, at full opacity and a texture
    // whose pixels are all opaque (unknown, so false, before it first becomes one).
    bool IsDrawnOpaque() const;

    // Bytes red, green, blue (and alpha), rows contiguous, 3 or 4 bytes per pixel. Replaces the
    // current panes; a picture of the size and depth of the one texture already made goes into
    // it. 1 on success.
    int LoadImage(const std::uint8_t* pixels, int width, int height, int bytesPerPixel);
    // The same, kept packed (compressed) in memory: the picture becomes a texture when it is
    // first drawn, and lets the texture go again once it has not been drawn for a while (see
    // RenaiReleaseIdlePictures). For the many pictures of which few show at a time. 1 on success.
    int LoadImagePacked(const std::uint8_t* pixels, int width, int height, int bytesPerPixel);
    // A picture the datafile layer packed already: its bytes are copied as they are. Bytes found
    // damaged when they are unpacked end the game with a message naming the picture and its
    // datafile.
    int LoadImagePacked(const DfPackedPicture& picture);
    // Whether the picture is a texture now.
    bool IsUploaded() const { return !myPanes.empty(); }
    // A packed picture that is not a texture is unpacked on the unpacking thread, so that its
    // next draw only makes the texture: for pictures about to show, such as the frames of a
    // doll's change of face. The pixels wait for that draw at most as long as an idle texture
    // (see RenaiReleaseIdlePictures). Main thread.
    void UnpackAhead() const;
    // Whether pixels unpacked ahead wait for the next draw, or are being unpacked.
    bool IsUnpackedAhead() const { return myAhead != nullptr; }
    // The datafile bitmap of that name. 1 on success.
    int LoadImageFromResource(const char* name);
    // The text rendered with a TrueType font at pointSize (300 dots per inch), each pixel's
    // coverage in all four bytes. 1 on success.
    int LoadImageFromFont(const char* fontFile, int pointSize, const char* text);

    // x, y, w, h in fractions of the screen; the source is a pixel rectangle of the image, all
    // four 0 for the whole image.
    void Draw(float x, float y, float w, float h, float srcLeft = 0, float srcTop = 0,
              float srcRight = 0, float srcBottom = 0) const;

    float GetRelativeWidth() const;
    float GetRelativeHeight() const;
    void EmptyImages();

    const std::vector<RenaiImagePane>& GetPanes() const { return myPanes; }
    // The largest fully opaque rectangle of the picture, in its pixels; empty while unknown (a
    // packed picture not unpacked yet).
    RenaiPixelRect GetOpaqueRect() const { return myOpaqueRect; }
    // A packed picture's squares (RenaiSumPixelTiles), summed at its first unpacking and kept
    // while the texture comes and goes; null before, and for a picture not packed.
    std::shared_ptr<const RenaiPixelTiles> GetPixelTiles() const { return myTiles; }
    // A packed picture about to be drawn becomes a texture now, as its draw would make it, so
    // that its squares are known before the frame is planned. Main thread.
    void UnpackNow() const;

    int myWidth = 0;
    int myHeight = 0;

protected:
    // The float the image draws its opacity from instead of its own; null when none.
    float* GetAlphaPtr() const { return myAlphaPtr; }

private:
    friend void RenaiReleaseIdlePictures(int frames);
    // A packed picture's texture, made when it is drawn.
    void Unpack() const;
    // The textures go to the spares (RenaiDropSpareTextures) or are deleted.
    void ReleasePacked(bool keepTextures) const;
    void DropAhead() const;

    friend bool RenaiCoverUnderOpaquePicture(const std::vector<RenaiDrawRecord>& records,
                                             int windowWidth, int windowHeight);
    void DrawPanes(float x, float y, float w, float h, float srcLeft, float srcTop, float srcRight,
                   float srcBottom) const;
    void DrawQuad(const RenaiImagePane& pane, float left, float top, float right, float bottom,
                  float s0, float t0, float s1, float t1, float screenWidth,
                  float screenHeight) const;

    // Mutable: a packed picture is uploaded when it is drawn and released when it is not.
    mutable std::vector<RenaiImagePane> myPanes;
    // The pixels, packed (DfPackPixels); null unless packed. Shared with an unpacking under way.
    std::shared_ptr<const std::vector<std::uint8_t>> myPacked;
    int myPackedDepth = 0;
    // Where packed bytes the datafile layer gave came from; empty otherwise.
    std::string myPackedDatafile;
    std::string myPackedName;
    mutable std::shared_ptr<RenaiUnpackJob> myAhead;  // null unless unpacked ahead
    mutable unsigned long myLastDrawn = 0;  // the frame count when it was last drawn or readied
    // Found once, at the first unpacking, and kept while the texture comes and goes.
    mutable RenaiPixelRect myOpaqueRect;
    mutable bool myOpaqueKnown = false;
    mutable std::shared_ptr<const RenaiPixelTiles> myTiles;
    int myScreenWidth;
    int myScreenHeight;
    float myAlpha = 1.0f;
    float* myAlphaPtr = nullptr;
    bool myVisible = true;
    unsigned myGeneration = 0;
};

// Counts a frame drawn and lets go the textures of packed pictures not drawn in the last that
// many frames, and the pixels unpacked ahead that long ago and not drawn since; they are made
// again, from the same packed pixels, when next drawn. Main thread.
void RenaiReleaseIdlePictures(int frames);
// The number of packed pictures that are textures now.
int RenaiCountUploadedPictures();
// The queue pictures are unpacked ahead on (not owned; its owner sets it and clears it before it
// goes). None: UnpackAhead unpacks on the spot.
void RenaiSetUnpackQueue(WorkerQueue* queue);
// Released textures are kept, up to 10 MB, for the next picture of the same size and depth;
// this deletes them, as before the GL context goes and where memory is handed back. Main thread.
void RenaiDropSpareTextures();
int RenaiCountSpareTextures();
