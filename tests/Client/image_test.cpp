/*
 * Checks how pictures become textures and pixels, by drawing into a real OpenGL context and
 * reading the frame back. Images are loaded plain or packed, drawn in fractions of a 1024 x 768
 * frame, and compared with pixels computed from the same source. Other tests follow a texture's
 * life from upload through idle release to the spare textures, crossfades of a background, and the
 * leaving out of what an opaque picture covers. The texture support flag and the spare textures
 * are shared by the whole program, so tests set the flag or empty the spares before they count on
 * them.
 */
#include "clientenv.h"
#include "../Datafile/dftestenv.h"

#include "Datafile/datafile.h"
#include "Main/background.h"
#include "Main/engine.h"
#include "Main/graphicscaps.h"
#include "Main/image.h"
#include "Toolkit/frameclip.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {
// Place and size of one pane without its texture name, which differs from run to run, so that
// whole lists of panes can be compared.
struct PaneBox
{
    int x, y, w, h;
    bool operator==(const PaneBox&) const = default;
};

// Lets a failed comparison of pane lists print readable boxes such as (128,0 2x2).
std::ostream& operator<<(std::ostream& out, const PaneBox& b)
{
    return out << "(" << b.x << "," << b.y << " " << b.w << "x" << b.h << ")";
}

class ImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ClientTestContext());
        // Tests switch this flag to force either whole textures or panes. The value found here is
        // put back in TearDown, because the capabilities object outlives the test.
        myNpot = RenaiGraphicsCaps::GetSingleton()->myNpotTextures;
    }
    void TearDown() override { RenaiGraphicsCaps::GetSingleton()->myNpotTextures = myNpot; }

    static std::vector<PaneBox> Boxes(const RenaiImage& image)
    {
        std::vector<PaneBox> boxes;
        for (const RenaiImagePane& pane : image.GetPanes())
            boxes.push_back({pane.x, pane.y, pane.width, pane.height});
        return boxes;
    }

    // An image whose pixel (x, y) is red x, green y, blue 255.
    static std::vector<uint8_t> Gradient(int w, int h)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 3];
                // Red and green name the pixel's place, so a shifted or mirrored draw shows at
                // once. The values wrap at 256: column 300 has red 44. Blue is 255 throughout and
                // tells a drawn pixel from the cleared frame.
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = 255;
            }
        }
        return pixels;
    }

    // The 2D pixel projection of the frame, y down.
    static void Begin2D()
    {
        ClientTestDrawInPixels();
        // Drawn pixels replace what is there unless a test turns blending on, which it has to do
        // after this call.
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The whole frame, RGBA, bottom row first.
    static std::vector<uint8_t> ReadFrame()
    {
        // Rows come from the bottom up, so the pixel (x, y) with y counted down from the top
        // starts at ((767 - y) * 1024 + x) * 4.
        std::vector<uint8_t> pixels(1024 * 768 * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 1024, 768, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static std::array<uint8_t, 3> Pixel(int x, int y)
    {
        // Takes y down from the top as the drawing does, while glReadPixels counts from the
        // bottom: y 0 reads row 767. It reads the back buffer, where the picture just drawn is,
        // and leaves the alpha byte out.
        std::array<uint8_t, 4> rgba{};
        glReadBuffer(GL_BACK);
        glReadPixels(x, 767 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return {rgba[0], rgba[1], rgba[2]};
    }

    bool myNpot = false;
};
}  // namespace

TEST_F(ImageTest, PanesFollowTheTextureSupport)
{
    // Panes are at most 128 wide and high. The 2 columns left of 130 get a pane of their own, 2
    // wide, because 2 is a power of two already.
    const std::vector<PaneBox> wide = {{0, 0, 128, 2}, {128, 0, 2, 2}};
    // 1024 / 128 = 8 columns and 768 / 128 = 6 rows give 48 panes, listed row by row. The
    // comparison is by position, so this order is part of what is checked.
    std::vector<PaneBox> full;
    for (int y = 0; y < 768; y += 128)
        for (int x = 0; x < 1024; x += 128)
            full.push_back({x, y, 128, 128});
    std::vector<PaneBox> odd;  // 800 x 600: columns 6 x 128 + 32, rows 4 x 128 + 128 (88 used)
    for (int y = 0; y < 640; y += 128)
    {
        for (int x = 0; x < 768; x += 128)
            odd.push_back({x, y, 128, 128});
        odd.push_back({768, y, 32, 128});
    }
    // With npot set, an odd size such as 130 x 2 fits one texture and the list has a single pane
    // of exactly the picture's size.
    const struct
    {
        bool npot;
        int w, h;
        std::vector<PaneBox> panes;
    } cases[] = {
        {false, 1024, 768, full},         {false, 130, 2, wide},
        {false, 800, 600, odd},           {true, 1024, 768, {{0, 0, 1024, 768}}},
        {true, 130, 2, {{0, 0, 130, 2}}},
    };
    for (const auto& c : cases)
    {
        RenaiGraphicsCaps::GetSingleton()->myNpotTextures = c.npot;
        RenaiImage image;
        const std::vector<uint8_t> pixels = Gradient(c.w, c.h);
        ASSERT_EQ(image.LoadImage(pixels.data(), c.w, c.h, 3), 1);
        EXPECT_EQ(Boxes(image), c.panes) << c.w << "x" << c.h << " npot " << c.npot;
        EXPECT_EQ(image.myWidth, c.w);
        for (const RenaiImagePane& pane : image.GetPanes())
            EXPECT_TRUE(glIsTexture(pane.texture));
    }
}

TEST_F(ImageTest, ReloadAndDestructionFreeTheTextures)
{
    RenaiGraphicsCaps::GetSingleton()->myNpotTextures = false;
    std::vector<GLuint> textures;
    {
        RenaiImage image;
        // 256 x 128 makes two panes of 128 x 128, the count asserted at the end.
        const std::vector<uint8_t> pixels = Gradient(256, 128);
        image.LoadImage(pixels.data(), 256, 128, 3);
        for (const RenaiImagePane& pane : image.GetPanes())
            textures.push_back(pane.texture);
        image.LoadImage(pixels.data(), 256, 128, 3);
        // A name that came back for one of the new panes would count as a texture here, so the
        // reload has to end with names other than the old ones.
        for (GLuint t : textures)
            EXPECT_FALSE(glIsTexture(t)) << "reloading deletes the old panes";
        // From here on the list holds the panes of the second load, which are to go with the image
        // when the block ends.
        textures.clear();
        for (const RenaiImagePane& pane : image.GetPanes())
            textures.push_back(pane.texture);
    }
    // Without this count an empty list would pass the loop below without checking a thing.
    ASSERT_EQ(textures.size(), 2u);
    for (GLuint t : textures)
        EXPECT_FALSE(glIsTexture(t));
}

// A picture of the size and depth of the texture already made goes into it (a background change
// holds one screen's texture, not two); any other makes a new one. Either way the new picture
// is what draws.
TEST_F(ImageTest, APictureOfTheSameSizeAndDepthGoesIntoTheTextureThere)
{
    RenaiGraphicsCaps::GetSingleton()->myNpotTextures = true;
    // A one-colour picture whose first channel alone carries the value, with alpha 255 where there
    // is one, so that reading red back tells which load is on the screen.
    const auto solid = [](int w, int h, int depth, uint8_t red) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * depth, 0);
        for (size_t i = 0; i < pixels.size(); i += static_cast<size_t>(depth))
        {
            pixels[i] = red;
            if (depth == 4)
                pixels[i + 3] = 255;
        }
        return pixels;
    };
    RenaiImage image;
    ASSERT_EQ(image.LoadImage(solid(300, 200, 3, 10).data(), 300, 200, 3), 1);
    const GLuint first = image.GetPanes().at(0).texture;
    // Each case is judged against the one before it: one more row makes a new texture, then the
    // change from 3 to 4 bytes does, and the last load matches in both and stays in place.
    const struct
    {
        int w, h, depth;
        uint8_t red;
        bool sameTexture;
    } cases[] = {
        {300, 200, 3, 200, true},
        {300, 201, 3, 60, false},
        {300, 201, 4, 90, false},
        {300, 201, 4, 120, true},
    };
    GLuint previous = first;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.depth);
        const std::vector<uint8_t> pixels = solid(c.w, c.h, c.depth, c.red);
        ASSERT_EQ(image.LoadImage(pixels.data(), c.w, c.h, c.depth), 1);
        ASSERT_EQ(image.GetPanes().size(), 1u);
        const GLuint texture = image.GetPanes()[0].texture;
        EXPECT_EQ(texture == previous, c.sameTexture);
        EXPECT_EQ(glIsTexture(previous) == GL_TRUE, c.sameTexture) << "a replaced one is deleted";
        EXPECT_EQ(image.myWidth, c.w);
        EXPECT_EQ(image.myHeight, c.h);
        Begin2D();
        image.Draw(0, 0, static_cast<float>(c.w) / 1024, static_cast<float>(c.h) / 768);
        EXPECT_EQ(Pixel(5, 5)[0], c.red);
        // The far corner matters as much as the near one: a texture only partly filled by the new
        // load would still show the old red there.
        EXPECT_EQ(Pixel(c.w - 5, c.h - 5)[0], c.red);
        previous = texture;
    }
}

// A packed picture is no texture until drawn, draws the pixels it was given, lets the texture go
// once it has not been drawn for the frames given, and comes back the same when drawn again; a
// draw that is only recorded makes no texture. Split into panes or whole; packed here or by the
// datafile layer (a doll's pictures).
TEST_F(ImageTest, PackedPicturesAreTexturesOnlyWhileTheyAreDrawn)
{
    // The spares are counted exactly further down, so leftovers from earlier tests have to go
    // first.
    RenaiDropSpareTextures();
    for (const auto& [npot, byTheLayer] : {std::pair{true, false}, {false, false}, {false, true}})
    {
        RenaiGraphicsCaps::GetSingleton()->myNpotTextures = npot;
        RenaiImage image;
        const std::vector<uint8_t> pixels = Gradient(200, 150);
        if (byTheLayer)
        {
            // The packed size isn't known beforehand, so the buffer gets the upper bound and the
            // size returned says how much of it is used. The buffer ends with this block, ahead of
            // the first draw, so the image can't rely on it.
            std::vector<uint8_t> packed(DfPackBound(pixels.size()));
            const size_t size = DfPackPixels(pixels.data(), pixels.size(), packed.data());
            ASSERT_GT(size, 0u);
            ASSERT_EQ(image.LoadImagePacked(DfPackedPicture{200, 150, 3, packed.data(), size}), 1);
        }
        else
            ASSERT_EQ(image.LoadImagePacked(pixels.data(), 200, 150, 3), 1);
        EXPECT_EQ(image.myWidth, 200);
        EXPECT_FALSE(image.IsUploaded());
        // Other pictures may be uploaded already, so later counts are compared with this one and
        // not with zero.
        const int before = RenaiCountUploadedPictures();

        std::vector<RenaiDrawRecord> records;
        // While a list is set, Draw writes records into it. Passing null ends that, and the draws
        // below reach the screen again.
        RenaiRecordDraws(&records);
        image.Draw(0, 0, 200.0f / 1024, 150.0f / 768);
        RenaiRecordDraws(nullptr);
        EXPECT_FALSE(image.IsUploaded()) << "a recorded draw";

        // The first round has no spares and makes its textures; the second finds those the first
        // one released and has to show the same pixels in them.
        for (int round = 0; round < 2; ++round)
        {
            Begin2D();
            image.Draw(0, 0, 200.0f / 1024, 150.0f / 768);
            ASSERT_TRUE(image.IsUploaded()) << "round " << round;
            EXPECT_EQ(RenaiCountUploadedPictures(), before + 1);
            // The first pixel, one inside and the last one. In panes, (199, 149) lies in the
            // second column and second row, so a wrong pane offset shows there.
            for (const auto& [x, y] : {std::pair{0, 0}, {120, 40}, {199, 149}})
            {
                const auto p = Pixel(x, y);
                EXPECT_NEAR(p[0], x, 1) << "npot " << npot << " round " << round;
                EXPECT_NEAR(p[1], y, 1);
                EXPECT_EQ(p[2], 255);
            }
            std::vector<GLuint> textures;
            for (const RenaiImagePane& pane : image.GetPanes())
                textures.push_back(pane.texture);
            // A call of RenaiReleaseIdlePictures stands for the end of a frame. With a limit of 3
            // the picture outlives three calls after its draw, and the fourth one releases it.
            for (int frame = 0; frame < 3; ++frame)
                RenaiReleaseIdlePictures(3);
            EXPECT_TRUE(image.IsUploaded()) << "drawn within the last three frames";
            RenaiReleaseIdlePictures(3);
            EXPECT_FALSE(image.IsUploaded());
            EXPECT_EQ(RenaiCountUploadedPictures(), before);
            // Kept for the next picture of their size (the next round's), then let go.
            EXPECT_EQ(RenaiCountSpareTextures(), static_cast<int>(textures.size()));
            // The first round leaves its spares for the second. Dropping them after the second
            // brings the count back to zero for the next setting.
            if (round == 1)
            {
                RenaiDropSpareTextures();
                for (GLuint t : textures)
                    EXPECT_FALSE(glIsTexture(t));
            }
        }
        Begin2D();
        image.Draw(0, 0, 200.0f / 1024, 150.0f / 768);
        ASSERT_TRUE(image.IsUploaded());
        // The image is uploaded from its packed form at this point. A plain load takes it out of
        // the count, and as it keeps no packed pixels to come back from, idle frames leave its
        // texture alone.
        image.LoadImage(pixels.data(), 200, 150, 3);
        EXPECT_EQ(RenaiCountUploadedPictures(), before) << "a plain picture is not released";
        for (int frame = 0; frame < 5; ++frame)
            RenaiReleaseIdlePictures(1);
        EXPECT_TRUE(image.IsUploaded());
    }
}

// A released texture is kept for the next picture of its size and depth, which is drawn with
// its own pixels; a picture of another size or depth makes its own. The spares stay within
// 10 MB, the oldest going first, and a picture replaced or destroyed deletes its textures.
TEST_F(ImageTest, AReleasedTextureGoesToTheNextPictureOfItsSize)
{
    RenaiGraphicsCaps::GetSingleton()->myNpotTextures = true;
    RenaiDropSpareTextures();
    const auto solid = [](int w, int h, int depth, std::uint8_t red) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * depth, 255);
        for (size_t i = 0; i < pixels.size(); i += depth)
            pixels[i] = red;
        return pixels;
    };
    const auto drawn = [](const RenaiImage& image) {
        Begin2D();
        image.Draw(0, 0, static_cast<float>(image.myWidth) / 1024,
                   static_cast<float>(image.myHeight) / 768);
        return image.GetPanes().at(0).texture;
    };
    // With a limit of 1 the first call still keeps the picture and the second releases it; the
    // third makes no difference.
    const auto release = [] {
        for (int frame = 0; frame < 3; ++frame)
            RenaiReleaseIdlePictures(1);
    };

    RenaiImage first;
    ASSERT_EQ(first.LoadImagePacked(solid(200, 150, 4, 40).data(), 200, 150, 4), 1);
    const GLuint texture = drawn(first);
    release();
    ASSERT_FALSE(first.IsUploaded());
    EXPECT_EQ(RenaiCountSpareTextures(), 1);
    EXPECT_TRUE(glIsTexture(texture));

    struct Case
    {
        const char* what;
        int w, h, depth;
        bool spare;  // drawn into the released texture
    };
    // The order matters: the first two pictures must leave the spare where it is, so that the
    // third finds it. Their own textures are deleted with them at the end of their turn and don't
    // become spares.
    const Case cases[] = {
        {"another size", 150, 200, 4, false},
        {"another depth", 200, 150, 3, false},
        {"the same size and depth", 200, 150, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenaiImage next;
        ASSERT_EQ(next.LoadImagePacked(solid(c.w, c.h, c.depth, 200).data(), c.w, c.h, c.depth), 1);
        // The spare still exists under its name while this picture is drawn, so an equal name can
        // only mean that the texture itself was taken over.
        EXPECT_EQ(drawn(next) == texture, c.spare);
        EXPECT_EQ(RenaiCountSpareTextures(), c.spare ? 0 : 1);
        EXPECT_EQ(Pixel(100, 100)[0], 200) << "its own pixels";
        EXPECT_EQ(Pixel(c.w - 1, c.h - 1)[0], 200);
    }
    EXPECT_FALSE(glIsTexture(texture)) << "destroyed with the picture that took it";
    EXPECT_EQ(RenaiCountSpareTextures(), 0);

    // Sixteen pictures of 1 MB, drawn a frame apart and released one a frame in that order: the
    // spares keep the last ten (10 MB), and the six oldest are deleted.
    constexpr int kMany = 16;
    std::vector<std::unique_ptr<RenaiImage>> many;
    std::vector<GLuint> textures;
    // Picture 0 is followed by 16 calls in this loop and picture 1 by 15. With a limit of 16 none
    // is released yet, as that takes one call more.
    for (int i = 0; i < kMany; ++i)
    {
        many.push_back(std::make_unique<RenaiImage>());
        ASSERT_EQ(many.back()->LoadImagePacked(solid(512, 512, 4, 9).data(), 512, 512, 4), 1);
        textures.push_back(drawn(*many.back()));
        RenaiReleaseIdlePictures(kMany);
    }
    for (int i = 0; i < kMany; ++i)
    {
        // The call that is the 17th for picture i is the 16th for picture i + 1, so exactly one
        // goes per turn, the oldest first.
        RenaiReleaseIdlePictures(kMany);
        ASSERT_FALSE(many[i]->IsUploaded()) << i;
        if (i + 1 < kMany)
        {
            ASSERT_TRUE(many[i + 1]->IsUploaded()) << i + 1;
        }
    }
    EXPECT_EQ(RenaiCountSpareTextures(), 10);
    // 512 x 512 x 4 bytes are 1 MB, so ten spares fill the 10 MB. Pictures 0 to 5 lose their
    // textures and 6 to 15 keep them as spares.
    for (int i = 0; i < kMany; ++i)
        EXPECT_EQ(glIsTexture(textures[i]) == GL_TRUE, i >= kMany - 10) << i;
    RenaiDropSpareTextures();
    EXPECT_EQ(RenaiCountSpareTextures(), 0);
    for (GLuint t : textures)
        EXPECT_FALSE(glIsTexture(t));
}

// Pixels unpacked ahead are drawn as unpacked on the spot; not drawn, they go as an idle
// texture goes, and a new picture drops them.
TEST_F(ImageTest, PicturesUnpackedAheadDrawAsTheyWouldUnpackedWhenDrawn)
{
    RenaiGraphicsCaps::GetSingleton()->myNpotTextures = true;
    const std::vector<uint8_t> pixels = Gradient(200, 150);
    RenaiImage image;
    ASSERT_EQ(image.LoadImagePacked(pixels.data(), 200, 150, 3), 1);
    // This prepares the pixels in memory and makes no texture yet, which is why the two states are
    // asked for separately.
    image.UnpackAhead();
    EXPECT_TRUE(image.IsUnpackedAhead());
    EXPECT_FALSE(image.IsUploaded());
    Begin2D();
    image.Draw(0, 0, 200.0f / 1024, 150.0f / 768);
    ASSERT_TRUE(image.IsUploaded());
    EXPECT_FALSE(image.IsUnpackedAhead()) << "the pixels went into the texture";
    for (const auto& [x, y] : {std::pair{0, 0}, {120, 40}, {199, 149}})
    {
        const auto p = Pixel(x, y);
        EXPECT_NEAR(p[0], x, 1);
        EXPECT_NEAR(p[1], y, 1);
        EXPECT_EQ(p[2], 255);
    }
    // With the texture made there is nothing to prepare, and a second copy of the pixels would
    // only take up memory.
    image.UnpackAhead();
    EXPECT_FALSE(image.IsUnpackedAhead()) << "a texture already";

    // Five calls are more than the four a limit of 3 needs, so the texture goes and the picture
    // can be unpacked ahead again.
    for (int frame = 0; frame < 5; ++frame)
        RenaiReleaseIdlePictures(3);
    ASSERT_FALSE(image.IsUploaded());
    image.UnpackAhead();
    // The idle count starts at UnpackAhead as it does at a draw: three calls keep the pixels and
    // the fourth drops them.
    for (int frame = 0; frame < 3; ++frame)
        RenaiReleaseIdlePictures(3);
    EXPECT_TRUE(image.IsUnpackedAhead()) << "readied within the last three frames";
    RenaiReleaseIdlePictures(3);
    EXPECT_FALSE(image.IsUnpackedAhead());
    image.UnpackAhead();
    ASSERT_TRUE(image.IsUnpackedAhead());
    // Pixels unpacked from the former picture must not be drawn for the new one, so loading drops
    // them even though size and depth are the same.
    image.LoadImagePacked(pixels.data(), 200, 150, 3);
    EXPECT_FALSE(image.IsUnpackedAhead()) << "a new picture";
    Begin2D();
    image.Draw(0, 0, 200.0f / 1024, 150.0f / 768);
    EXPECT_NEAR(Pixel(120, 40)[0], 120, 1);
}

TEST_F(ImageTest, BadPixelsEndTheProgram)
{
    const std::vector<uint8_t> pixels = Gradient(100, 100);
    // One fault a case, so that a message belongs to one check: a width of 1, no pixels, and 2
    // bytes a pixel. The last two sizes stay well within the 100 x 100 pixels given.
    const struct
    {
        const uint8_t* data;
        int w, h, bpp;
        const char* line;
    } cases[] = {
        {pixels.data(), 1, 100, 3, "ERROR: Could not load image, size too small."},
        {nullptr, 10, 10, 3, "ERROR: Could not load image, data NULL."},
        {pixels.data(), 10, 10, 2, "ERROR: Could not load image, invalid bit depth."},
    };
    for (const auto& c : cases)
    {
        // The load runs in a child process, which is the one that ends. Its error output is
        // matched here, and the exact line is then looked up in the log, which reaches this
        // process as well.
        EXPECT_DEATH(
            {
                RenaiImage image;
                image.LoadImage(c.data, c.w, c.h, c.bpp);
            },
            "failed assertion");
        const std::vector<std::string> log = ClientTestLog(true);
        EXPECT_NE(std::find(log.begin(), log.end(), c.line), log.end()) << c.line;
    }
}

TEST_F(ImageTest, SourceRectangleDrawsTheCutPartsOfTwoPaneColumns)
{
    RenaiGraphicsCaps::GetSingleton()->myNpotTextures = false;
    RenaiImage image;
    const std::vector<uint8_t> pixels = Gradient(256, 128);
    ASSERT_EQ(image.LoadImage(pixels.data(), 256, 128, 3), 1);
    ASSERT_EQ(image.GetPanes().size(), 2u);

    // Source columns 100..228 (28 of the first pane, 100 of the second) onto 128 x 128 pixels.
    Begin2D();
    // 128 source columns onto 128 pixels keep one texel per pixel, so pixel x shows column 100 +
    // x.
    image.Draw(0, 0, 128.0f / 1024, 128.0f / 768, 100, 0, 228, 128);
    // Pixel 27 shows column 127, the last of the first pane, and pixel 28 shows column 128, the
    // first of the second. A gap or overlap at the seam would show in these two.
    for (int x : {0, 27, 28, 60, 127})
    {
        const auto p = Pixel(x, 50);
        EXPECT_NEAR(p[0], 100 + x, 1) << "column " << x;
        EXPECT_NEAR(p[1], 50, 1);
        EXPECT_EQ(p[2], 255);
    }
    // The target ends at pixel 127. Blue is 255 in the whole gradient, so a 0 here means the
    // cleared frame.
    EXPECT_EQ(Pixel(130, 50)[2], 0) << "nothing is drawn beyond the rectangle";

    // The whole image, mirrored: its right edge appears on the left.
    Begin2D();
    // A negative width draws leftwards from x: the picture starts at pixel 256 and ends at 0, so
    // pixel 0 shows column 255. The two panes have to change sides as well as being mirrored.
    image.Draw(256.0f / 1024, 0, -256.0f / 1024, 128.0f / 768);
    EXPECT_NEAR(Pixel(0, 10)[0], 255, 1);
    EXPECT_NEAR(Pixel(255, 10)[0], 0, 1);
}

// A picture drawn texel for texel onto pixels is copied as it is, whatever the texture's filter;
// wherever the copy would look different (half a pixel off, scaled, see-through) it is filtered
// and blended as before, and the drawing state stays as it was.
TEST_F(ImageTest, OnlyAPixelForPixelOpaqueDrawSkipsFilteringAndBlending)
{
    // Columns alternately black and full red; the alpha byte as given.
    const auto stripes = [](int alpha) {
        std::vector<uint8_t> pixels(64 * 64 * 4);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            // The pixel's index stands in for its column: the width of 64 is even, so index and
            // column are odd together and the stripes run straight down.
            pixels[i] = (i / 4) % 2 == 1 ? 255 : 0;
            pixels[i + 3] = static_cast<uint8_t>(alpha);
        }
        return pixels;
    };
    struct Case
    {
        const char* what;
        bool npot;
        float x;      // left edge in pixels
        float scale;  // pixels per texel
        int alpha;    // of every texel
        bool sharp;   // the stripes come out as 0 and 255
    };
    const Case cases[] = {
        {"one texel per pixel", true, 10, 1, 255, true},
        {"one texel per pixel, in panes", false, 10, 1, 255, true},
        {"half a pixel off", true, 10.5f, 1, 255, false},
        {"scaled", true, 10, 1.5f, 255, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenaiGraphicsCaps::GetSingleton()->myNpotTextures = c.npot;
        RenaiImage image;
        const std::vector<uint8_t> pixels = stripes(c.alpha);
        ASSERT_EQ(image.LoadImage(pixels.data(), 64, 64, 4), 1);
        Begin2D();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        image.Draw(c.x / 1024, 10.0f / 768, 64 * c.scale / 1024, 64 * c.scale / 768);
        int blurred = 0;
        // These columns lie inside the picture in each case, also when it starts at 10.5 or is
        // scaled, so its own edges don't count as blurred.
        for (int x = 14; x < 40; ++x)
        {
            const int red = Pixel(x, 30)[0];
            // Filtering between a black and a red column gives a value in between, about 128 at
            // half a pixel off, while copied texels stay exactly 0 or 255.
            blurred += red != 0 && red != 255;
            if (c.sharp)
            {
                EXPECT_EQ(red, (x - 10) % 2 == 1 ? 255 : 0) << "column " << x;
            }
        }
        EXPECT_EQ(blurred == 0, c.sharp) << blurred << " blurred columns";
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GLint filter = 0;
        // The filter belongs to the texture object, so the texture has to be bound before it can
        // be asked. Linear here means that a draw without filtering left no trace.
        glBindTexture(GL_TEXTURE_2D, image.GetPanes()[0].texture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
    }

    // A see-through picture pixel for pixel is still blended over what is there.
    RenaiImage glass;
    const std::vector<uint8_t> pixels = stripes(128);
    ASSERT_EQ(glass.LoadImage(pixels.data(), 64, 64, 4), 1);
    Begin2D();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glass.Draw(10.0f / 1024, 10.0f / 768, 64.0f / 1024, 64.0f / 768);
    // Pixel 21 is texel 11, a red column. Alpha 128 of 255 is about 0.502, so red comes to 255 x
    // 0.502 = 128 and the blue behind it to 255 x 0.498 = 127.
    EXPECT_NEAR(Pixel(21, 30)[0], 128, 2);
    EXPECT_NEAR(Pixel(21, 30)[2], 127, 2);
    glClearColor(0, 0, 0, 0);
}

TEST_F(ImageTest, OpacityPointerWinsOverTheOwnAlpha)
{
    RenaiImage image;
    float shared = 0.25f;
    image.SetAlpha(0.5f);
    image.SetAlphaPtr(&shared);
    // The image's own value is reported even while a pointer is set; the pointer changes what is
    // drawn, not what is stored.
    EXPECT_EQ(image.GetAlpha(), 0.5f);
    const std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    ASSERT_EQ(image.LoadImage(pixels.data(), 4, 4, 4), 1);
    Begin2D();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    image.Draw(0, 0, 0.1f, 0.1f);
    // White at 0.25 over black gives 255 x 0.25 = 64. The image's own 0.5 would give 128, which is
    // what comes once the pointer is gone.
    EXPECT_NEAR(Pixel(5, 5)[0], 64, 2);
    image.SetAlphaPtr(nullptr);
    // Without a fresh frame the second draw would blend over the first one's grey and come out
    // brighter than 128.
    glClear(GL_COLOR_BUFFER_BIT);
    image.Draw(0, 0, 0.1f, 0.1f);
    EXPECT_NEAR(Pixel(5, 5)[0], 128, 2);
}

// A picture at full opacity draws exactly as one whose opacity is a hair under it (the texels
// times white), filtered, blended, scaled or not, RGB or RGBA, and leaves the texture mode as it
// found it for whatever draws next.
TEST_F(ImageTest, FullOpacityDrawsAsTheTexelsTimesWhiteAndKeepsTheTextureMode)
{
    RenaiGraphicsCaps::GetSingleton()->myNpotTextures = true;
    std::vector<uint8_t> rgba(90 * 70 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>((i * 7919) >> 3);
    std::vector<uint8_t> rgb(90 * 70 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>((i * 104729) >> 5);
    RenaiImage background;
    const std::vector<uint8_t> backgroundPixels = Gradient(256, 192);
    ASSERT_EQ(background.LoadImage(backgroundPixels.data(), 256, 192, 3), 1);
    struct Case
    {
        const char* what;
        const std::vector<uint8_t>* pixels;
        int depth;
        float x, w;  // in pixels
        bool blend;
    };
    const Case cases[] = {
        {"RGBA, blended, at a fraction of a pixel", &rgba, 4, 100.4f, 90, true},
        {"RGBA, blended, scaled and mirrored", &rgba, 4, 300.7f, -131, true},
        {"RGBA, not blended, pixel for pixel", &rgba, 4, 100, 90, false},
        {"RGB, blended, scaled", &rgb, 3, 50.25f, 120, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenaiImage image;
        ASSERT_EQ(image.LoadImage(c.pixels->data(), 90, 70, c.depth), 1);
        std::vector<uint8_t> frames[2];
        // The two frames differ only in the opacity: 1.0, and the value just under it, which
        // rounds to the same 8-bit colours but isn't equal to 1. Background, mode and blending are
        // set anew for both.
        for (int i = 0; i < 2; ++i)
        {
            Begin2D();
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            background.Draw(0, 0, 1, 1);
            if (c.blend)
            {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            image.SetAlpha(i == 0 ? 1.0f : 0.9999999f);
            image.Draw(c.x / 1024, 40.0f / 768, c.w / 1024, 85.0f / 768);
            frames[i] = ReadFrame();
        }
        EXPECT_TRUE(frames[0] == frames[1]);
        GLint mode = 0;
        // A mode other than the GL_MODULATE used above, so that a draw which put a fixed mode back
        // in place of the one it found would be noticed.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
        image.Draw(c.x / 1024, 40.0f / 768, c.w / 1024, 85.0f / 768);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        EXPECT_EQ(mode, GL_ADD);
    }
    // The mode is context state, and pictures drawn later with GL_ADD left on would come out
    // wrong.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

namespace {
// The datafile layer over the packed test fixture, for pictures by name.
class BackgroundTest : public DfLoadedTest
{
protected:
    // The context comes first and stops the test if it is lacking. This override hides the base
    // class's SetUp, so the datafiles are loaded by calling it here.
    void SetUp() override
    {
        ASSERT_TRUE(ClientTestContext());
        DfLoadedTest::SetUp();
    }
};
}  // namespace

TEST_F(BackgroundTest, CrossfadeHoldsTheEngineUntilItEnds)
{
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    RenaiBackground background;
    ASSERT_TRUE(background.LoadImage("PIC24_BMP"));
    RenaiImage* first = background.myImage;
    // 5 and 10 make 15 ticks in all: after 14 the old picture is still the current one and the
    // engine is busy, and the 15th ends both.
    ASSERT_TRUE(background.CrossfadeImage("PIC32_TGA", 5, 10));
    EXPECT_TRUE(engine->IsBusy());
    RenaiImage* incoming = background.myNextImage;
    ASSERT_NE(incoming, nullptr);

    for (int i = 0; i < 14; ++i)
        background.Tick();
    EXPECT_EQ(background.myImage, first);
    EXPECT_TRUE(engine->IsBusy());
    background.Draw(0, 0, 1, 1);
    // A straight line over the last ten ticks would stand at 0.9 here, so the fade gains more of
    // its opacity early on.
    EXPECT_GT(incoming->GetAlpha(), 0.95f) << "one tick before the end it is almost opaque";
    background.Tick();
    // The incoming image itself moves into myImage, not a copy, so the pointer taken before stays
    // good. Its opacity is 1 straight from the tick, with no draw in between.
    EXPECT_EQ(background.myImage, incoming);
    EXPECT_EQ(background.myNextImage, nullptr);
    EXPECT_EQ(incoming->GetAlpha(), 1.0f);
    EXPECT_FALSE(engine->IsBusy());
}

TEST_F(BackgroundTest, CrossfadeDuringACrossfadeKeepsOneBusyCount)
{
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    {
        RenaiBackground background;
        background.CrossfadeImage("PIC24_BMP", 0, 30);
        background.Tick();
        RenaiImage* first = background.myNextImage;
        // Starting a second crossfade finishes the first: its picture becomes the current one at
        // full opacity, and the engine is held for one crossfade and not for two.
        background.CrossfadeImage("PIC32_TGA", 0, 30);
        EXPECT_EQ(background.myImage, first) << "the running crossfade completed at once";
        EXPECT_EQ(first->GetAlpha(), 1.0f);
        // The 30 ticks count from the second call, not from the tick already spent on the first. A
        // hold counted twice would leave the engine busy after the last of them.
        for (int i = 0; i < 29; ++i)
            background.Tick();
        EXPECT_TRUE(engine->IsBusy());
        background.Tick();
        EXPECT_FALSE(engine->IsBusy());

        // Left running on purpose: the background is destroyed in the middle of it when the block
        // ends.
        background.CrossfadeImage("PIC24_BMP", 0, 30);
    }
    EXPECT_FALSE(engine->IsBusy()) << "a destroyed background releases its crossfade";
}

using DollPictureTest = BackgroundTest;

// A doll picture whose data was damaged with its chunk's sum written anew loads, and ends the
// game cleanly at its first unpacking, on the spot or ahead, with a message naming it and its
// datafile, never showing other pixels; a sound picture of the same doll draws.
TEST_F(DollPictureTest, ADamagedPictureEndsTheGameNamingItAndItsDatafile)
{
    RenaiGraphicsCaps::GetSingleton()->myNpotTextures = true;
    ASSERT_EQ(DfPaperdollLoad(5, 1), 0);  // high/0501.dat
    RenaiImage sound;
    RenaiImage damaged;
    ASSERT_EQ(sound.LoadImagePacked(DfFindPaperdollPicture(5, 1, "LOOK1_PNG")), 1);
    ASSERT_EQ(damaged.LoadImagePacked(DfFindPaperdollPicture(5, 1, "DAMAGED_PNG")), 1);
    // The datafile is unloaded before anything is unpacked, so the images have to hold the packed
    // bytes themselves, and the damaged one also the names its message needs.
    DfPaperdollUnload(5, 1);
    sound.UnpackNow();
    EXPECT_TRUE(sound.IsUploaded());
    const std::string message =
        "Could not unpack the picture DAMAGED_PNG of the paper-doll "
        "datafile datafiles/media/high/0501.dat: it is damaged.";
    // The log is read after each way on its own, so both have to write the full message.
    for (const bool ahead : {false, true})
    {
        SCOPED_TRACE(ahead ? "unpacked ahead" : "unpacked when drawn");
        // The exit happens in a child process. In this process the damaged image stays packed, so
        // the second turn starts from the same state as the first.
        EXPECT_EXIT(
            {
                if (ahead)
                    damaged.UnpackAhead();
                damaged.Draw(0, 0, 4.0f / 1024, 2.0f / 768);
            },
            ::testing::ExitedWithCode(1), "DAMAGED_PNG of the paper-doll datafile");
        const std::vector<std::string> log = ClientTestLog(true);
        EXPECT_NE(std::find(log.begin(), log.end(), "ERROR: " + message), log.end());
    }
    EXPECT_FALSE(damaged.IsUploaded());
}

TEST_F(ImageTest, TextRendersIntoAnImageOfItsGlyphs)
{
    RenaiGraphicsCaps::GetSingleton()->myNpotTextures = true;
    RenaiImage one;
    RenaiImage two;
    // The test needs this font installed at this path; without it the first load fails and ends
    // the test.
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_EQ(one.LoadImageFromFont(font, 12, "H"), 1);
    ASSERT_EQ(two.LoadImageFromFont(font, 12, "HH"), 1);
    // A 12-point capital at 300 dots per inch is about 36 pixels high.
    EXPECT_NEAR(one.myHeight, 36, 4);
    EXPECT_EQ(two.myHeight, one.myHeight);
    // The width of one H is its ink alone, while the second H starts a full advance after the
    // first, and the advance includes the space beside the glyph. The pair is therefore wider than
    // two inks.
    EXPECT_GT(two.myWidth, 2 * one.myWidth) << "the second glyph follows the first's advance";

    EXPECT_DEATH({ RenaiImage().LoadImageFromFont(font, 0, "H"); }, "failed assertion");
    const std::vector<std::string> log = ClientTestLog(true);
    EXPECT_NE(std::find(log.begin(), log.end(), "ERROR: Invalid parameters."), log.end());
}

TEST(OpaqueRectTest, IsTheLargestRectangleOfFullyOpaquePixels)
{
    // Rows of a picture: '#' opaque, '.' see-through, '+' almost opaque (alpha 254).
    struct Case
    {
        const char* what;
        std::vector<std::string> rows;
        RenaiPixelRect expected;
    };
    // Right and bottom lie one past the last pixel. In the T the bar has 8 x 2 = 16 pixels and the
    // stem 3 x 6 = 18, so the stem wins, bar rows included. With the gap, 4 x 3 = 12 beats 3 x 3 =
    // 9.
    const Case cases[] = {
        {"a see-through rim", {"......", ".####.", ".####.", "......"}, {1, 1, 5, 3}},
        {"a T: the stem is larger than the bar",
         {"########", "########", "..###...", "..###...", "..###...", "..###..."},
         {2, 0, 5, 6}},
        {"a gap splits it", {"###.####", "###.####", "###.####"}, {4, 0, 8, 3}},
        {"almost opaque is not opaque", {"++", "++"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int w = static_cast<int>(c.rows[0].size());
        const int h = static_cast<int>(c.rows.size());
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 200);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const char mark = c.rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                // Colour bytes stay at 200 and just the alpha byte follows the mark, so an answer
                // based on colour would be wrong.
                pixels[(static_cast<size_t>(y) * w + x) * 4 + 3] = mark == '#'   ? 255
                                                                   : mark == '+' ? 254
                                                                                 : 0;
            }
        const RenaiPixelRect found = RenaiFindOpaqueRect(pixels.data(), w, h, 4);
        EXPECT_EQ(found.Area(), c.expected.Area());
        // An empty result is compared by its area; where an empty rectangle lies has no meaning.
        if (!c.expected.IsEmpty())
        {
            EXPECT_EQ(found.left, c.expected.left);
            EXPECT_EQ(found.top, c.expected.top);
            EXPECT_EQ(found.right, c.expected.right);
            EXPECT_EQ(found.bottom, c.expected.bottom);
        }
    }
    const std::vector<uint8_t> rgb(5 * 4 * 3, 0);
    EXPECT_EQ(RenaiFindOpaqueRect(rgb.data(), 5, 4, 3).Area(), 20) << "no alpha: all opaque";
}

// A picture's squares tell another picture of its size apart where any pixel differs, each
// square by itself, and box the pixels of each that are not fully opaque.
TEST(PixelTilesTest, SquaresDifferWhereThePixelsDoAndBoxWhatIsNotOpaque)
{
    // 40 x 20: three columns of squares (the last 8 wide) in two rows (the last 4 high).
    const int w = 40;
    const int h = 20;
    const std::vector<uint8_t> base(static_cast<size_t>(w) * h * 4, 255);
    // Byte offset of one channel of a pixel, channel 3 being alpha.
    const auto at = [w](int x, int y, int channel) {
        return (static_cast<size_t>(y) * w + x) * 4 + static_cast<size_t>(channel);
    };
    struct Change
    {
        int x, y, channel;
        uint8_t value;
    };
    struct Case
    {
        const char* what;
        std::vector<Change> changes;
        std::vector<size_t> differing;  // squares, row by row
        size_t boxed;                   // the square whose box is checked
        RenaiPixelTiles::Box box;
    };
    // Squares are 16 x 16 and numbered row by row, three to a row: (20, 9) lies in square 1 and
    // (39, 19) in square 5. Boxes count from their square's corner: square 5 starts at (32, 16),
    // so (32, 18) and (39, 18) give columns 0 to 8 and, with (35, 19), rows 2 to 4. Alpha 128
    // makes it partial, alpha 0 alone doesn't.
    const Case cases[] = {
        {"the same pixels", {}, {}, 0, {}},
        {"one colour byte", {{20, 9, 1, 7}}, {1}, 1, {}},
        {"the last pixel of the narrow, short corner", {{39, 19, 0, 0}}, {5}, 5, {}},
        {"two squares apart", {{0, 0, 2, 0}, {33, 17, 2, 0}}, {0, 5}, 0, {}},
        {"a clear pixel", {{17, 3, 3, 0}}, {1}, 1, {1, 3, 2, 4, false}},
        {"a clear line and a partly clear pixel",
         {{32, 18, 3, 0}, {39, 18, 3, 0}, {35, 19, 3, 128}},
         {5},
         5,
         {0, 2, 8, 4, true}},
    };
    const RenaiPixelTiles before = RenaiSumPixelTiles(base.data(), w, h, 4);
    ASSERT_EQ(before.sums.size(), 6u);
    for (const RenaiPixelTiles::Box& box : before.seeThrough)
        EXPECT_TRUE(box.IsEmpty()) << "an opaque picture";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> pixels = base;
        for (const Change& change : c.changes)
            pixels[at(change.x, change.y, change.channel)] = change.value;
        const RenaiPixelTiles after = RenaiSumPixelTiles(pixels.data(), w, h, 4);
        // The same number of squares has to come out before they are compared one by one, or the
        // loop would read past the shorter list.
        ASSERT_EQ(after.sums.size(), before.sums.size());
        std::vector<size_t> differing;
        for (size_t square = 0; square < after.sums.size(); ++square)
        {
            if (after.sums[square] != before.sums[square])
                differing.push_back(square);
        }
        EXPECT_EQ(differing, c.differing);
        const RenaiPixelTiles::Box& box = after.seeThrough[c.boxed];
        EXPECT_EQ(box.IsEmpty(), c.box.IsEmpty());
        if (!c.box.IsEmpty())
        {
            EXPECT_EQ(std::tie(box.left, box.top, box.right, box.bottom, box.partial),
                      std::tie(c.box.left, c.box.top, c.box.right, c.box.bottom, c.box.partial));
        }
    }
    // Without alpha every square is opaque.
    const std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, 0);
    for (const RenaiPixelTiles::Box& box : RenaiSumPixelTiles(rgb.data(), w, h, 3).seeThrough)
        EXPECT_TRUE(box.IsEmpty());
}

// Pictures drawn before an opaque picture leave out what it covers, inside a frame clip or in a
// whole frame, straight or mirrored; the frame comes out as drawn without the cover.
TEST_F(ImageTest, WhatAnOpaquePictureCoversIsLeftOutUnderItAndTheFrameIsTheSame)
{
    RenaiGraphicsCaps::GetSingleton()->myNpotTextures = true;
    // A solid colour with a see-through rim of one pixel.
    const auto rimmed = [](int w, int h, uint8_t red, uint8_t green) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                const bool rim = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                p[0] = red;
                p[1] = green;
                // Blue rises with the column, so a cover put back slightly shifted or mirrored the
                // wrong way would differ from the expected frame.
                p[2] = static_cast<uint8_t>(x * 2);
                p[3] = rim ? 0 : 255;
            }
        return pixels;
    };
    RenaiImage background;
    const std::vector<uint8_t> backgroundPixels = Gradient(256, 192);
    ASSERT_EQ(background.LoadImage(backgroundPixels.data(), 256, 192, 3), 1);
    RenaiImage under;
    RenaiImage cover;
    RenaiImage over;  // a see-through picture drawn after the cover
    const std::vector<uint8_t> underPixels = rimmed(100, 120, 250, 0);
    const std::vector<uint8_t> coverPixels = rimmed(100, 120, 0, 250);
    ASSERT_EQ(under.LoadImagePacked(underPixels.data(), 100, 120, 4), 1);
    ASSERT_EQ(cover.LoadImagePacked(coverPixels.data(), 100, 120, 4), 1);
    std::vector<uint8_t> overPixels(20 * 20 * 4, 255);
    for (size_t i = 3; i < overPixels.size(); i += 4)
        overPixels[i] = 100;
    ASSERT_EQ(over.LoadImage(overPixels.data(), 20, 20, 4), 1);
    // The rim takes one pixel off each side: 100 - 2 by 120 - 2. The picture was packed here from
    // plain pixels, so its opaque part is known before the first draw.
    EXPECT_EQ(cover.GetOpaqueRect().Area(), 98 * 118);

    struct Case
    {
        const char* what;
        float x, w;       // of the two rimmed pictures, in pixels
        bool clipped;     // a pass inside a frame clip, else the whole frame
        bool coverDrawn;  // false: the cut is looked at before the cover is drawn
    };
    const Case cases[] = {
        {"in a clip", 100.3f, 100, true, true},
        {"whole frame", 100.3f, 100, false, true},
        {"mirrored", 200.6f, -100, true, true},
        // Texel for pixel: the cover's middle is copied unfiltered.
        {"at whole pixels", 100, 100, true, true},
        {"mirrored at whole pixels", 200, -100, false, true},
        {"what is left out", 100.3f, 100, true, false},
    };
    // The scene in drawing order. Without the cover it stops after the picture under it, which
    // leaves the hole open to be looked at. The see-through picture lies within the cover's opaque
    // middle and is drawn on top of it.
    const auto drawScene = [&](const Case& c) {
        background.Draw(0, 0, 1, 1);
        under.Draw(c.x / 1024, 50.0f / 768, c.w / 1024, 120.0f / 768);
        if (!c.coverDrawn)
            return;
        cover.Draw(c.x / 1024, 50.0f / 768, c.w / 1024, 120.0f / 768);
        over.Draw(140.0f / 1024, 100.0f / 768, 20.0f / 1024, 20.0f / 768);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Begin2D();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (c.clipped)
            RenaiSetFrameClip(90, 40, 150, 150, 768);
        // Drawn with no cover announced, so this frame shows what the scene looks like when
        // nothing is left out.
        drawScene(Case{c.what, c.x, c.w, c.clipped, true});
        const std::vector<uint8_t> expected = ReadFrame();

        // Magenta where nothing is drawn.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        RenaiScissorToFrameClip();
        std::vector<RenaiDrawRecord> records;
        RenaiRecordDrawsQuietly(&records);
        // The cover is recorded in the last case too, as the cut is worked out from the list of
        // draws. Recording comes first because the pictures below the cover are drawn before it.
        drawScene(Case{c.what, c.x, c.w, c.clipped, true});
        RenaiRecordDrawsQuietly(nullptr);
        ASSERT_TRUE(RenaiCoverUnderOpaquePicture(records, 1024, 768));
        const RenaiPixelRect hole = RenaiCoveredArea();
        // A texel in from the opaque rectangle, which is a pixel in from the picture.
        const float left = c.w > 0 ? c.x : c.x + c.w;
        // The rim is one pixel and one more is left for filtering, which mixes neighbouring
        // texels. The hole then takes whole pixels inwards: for a left edge at 100.3 it runs from
        // ceil(102.3) = 103 to floor(198.3) = 198.
        EXPECT_EQ(hole.left, static_cast<int>(std::ceil(left + 2)));
        EXPECT_EQ(hole.right, static_cast<int>(std::floor(left + 98)));
        // 50 + 2 at the top and 50 + 120 - 2 at the bottom; these edges lie on whole pixels in all
        // the cases.
        EXPECT_EQ(hole.top, 52);
        EXPECT_EQ(hole.bottom, 168);
        drawScene(c);
        RenaiEndCover();
        RenaiClearFrameClip();
        const std::vector<uint8_t> drawn = ReadFrame();
        if (!c.coverDrawn)
        {
            // Inside the hole nothing was drawn; the rest of the clip shows the picture under.
            const auto at = [&](int x, int y) { return &drawn[((767 - y) * 1024 + x) * 4]; };
            EXPECT_EQ(at(150, 100)[0], 255);
            EXPECT_EQ(at(150, 100)[1], 0);
            EXPECT_EQ(at(150, 100)[2], 255);
            // 100.3 + 2 is cut down to column 102, one before the hole's first column 103 and past
            // the rim, so the lower picture has to be drawn there.
            EXPECT_EQ(at(left + 2, 100)[0], 250) << "between the rim and the hole";
            EXPECT_EQ(at(left + 2, 100)[1], 0);
            continue;
        }
        // Inside the clip, where the magenta shows nowhere.
        int differing = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
            {
                // The clip covers columns 90 to 239 and rows 40 to 189. Outside it one frame is
                // cleared to black and the other to magenta, so a comparison there would say
                // nothing.
                if (c.clipped && (x < 90 || x >= 240 || y < 40 || y >= 190))
                    continue;
                const size_t i = (static_cast<size_t>(767 - y) * 1024 + x) * 4;
                differing += drawn[i] != expected[i] || drawn[i + 1] != expected[i + 1] ||
                             drawn[i + 2] != expected[i + 2];
            }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(ImageTest, NoPictureCoversWhatItsDrawDoesNotHideForSure)
{
    RenaiGraphicsCaps::GetSingleton()->myNpotTextures = true;
    std::vector<uint8_t> pixels(60 * 60 * 4, 255);
    RenaiImage image;
    // Packed by the datafile layer: how opaque it is shows only when it is first unpacked.
    std::vector<uint8_t> packed(DfPackBound(pixels.size()));
    const size_t size = DfPackPixels(pixels.data(), pixels.size(), packed.data());
    ASSERT_EQ(image.LoadImagePacked(DfPackedPicture{60, 60, 4, packed.data(), size}), 1);
    // Records one draw of the image and asks whether it covers something, then ends the cover so
    // that the next call starts without one. A srcRight of 0 leaves the source rectangle at zeros,
    // which stands for the whole picture.
    const auto covers = [&](float alpha, float srcRight) {
        std::vector<RenaiDrawRecord> records;
        image.SetAlpha(alpha);
        RenaiRecordDrawsQuietly(&records);
        image.Draw(0.1f, 0.1f, 60.0f / 1024, 60.0f / 768, 0, 0, srcRight, srcRight > 0 ? 60 : 0);
        RenaiRecordDrawsQuietly(nullptr);
        const bool covered = RenaiCoverUnderOpaquePicture(records, 1024, 768);
        RenaiEndCover();
        return covered;
    };
    EXPECT_FALSE(covers(1, 0)) << "not unpacked yet";
    image.UnpackAhead();
    Begin2D();
    image.Draw(0.1f, 0.1f, 60.0f / 1024, 60.0f / 768);
    // The pixels are all opaque, so after the first unpacking the opaque part is the full 60 x 60.
    EXPECT_EQ(image.GetOpaqueRect().Area(), 3600);
    EXPECT_TRUE(covers(1, 0));
    EXPECT_FALSE(covers(0.99f, 0)) << "see-through";
    EXPECT_FALSE(covers(1, 30)) << "a part of the picture";
    image.Hide();
    // The lambda sets the opacity back to 1, so being hidden is the one reason left for the
    // refusal.
    EXPECT_FALSE(covers(1, 0)) << "hidden";
    EXPECT_TRUE(RenaiCoveredArea().IsEmpty());
}

TEST_F(BackgroundTest, OnlyAPictureThatHidesAllUnderItIsOpaque)
{
    RenaiBackground background;
    EXPECT_FALSE(background.IsOpaque()) << "no picture";
    ASSERT_TRUE(background.LoadImage("PIC24_BMP"));
    EXPECT_TRUE(background.IsOpaque());
    background.myImage->SetAlpha(0.5f);
    EXPECT_FALSE(background.IsOpaque());
    // Put back before the picture is hidden, so that each refusal has a single cause.
    background.myImage->SetAlpha(1.0f);
    background.myImage->Hide();
    EXPECT_FALSE(background.IsOpaque());
    background.myImage->Show();
    std::vector<uint8_t> pixels(8 * 8 * 4, 255);
    // Pixel 27 of the 8 x 8 is the one at (3, 3). Alpha 254 is the least that can be missing, and
    // it is enough to let what lies under show through.
    pixels[4 * 27 + 3] = 254;
    ASSERT_EQ(background.myImage->LoadImage(pixels.data(), 8, 8, 4), 1);
    EXPECT_FALSE(background.IsOpaque()) << "one pixel lets through";
}
