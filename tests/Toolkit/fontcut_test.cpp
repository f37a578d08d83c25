// The skin's fonts as the content build cuts them, against Debian's originals: the characters
// the game's texts use draw exactly as before; the others are gone, and so are most bytes.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Face
{
    FT_Face face = nullptr;
    explicit Face(FT_Library library, const std::string& path)
    {
        EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << path;
        if (face != nullptr)
        {
            EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, 16), 0);
        }
    }
    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face(face);
    }

    // The rendered bitmap and advance of a character; empty when it has no glyph.
    std::vector<std::uint8_t> Draw(FT_ULong code, long* advance,
                                   FT_Int32 flags = FT_LOAD_RENDER) const
    {
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        if (glyph == 0 || FT_Load_Glyph(face, glyph, flags) != 0)
            return {};
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        *advance = face->glyph->advance.x;
        std::vector<std::uint8_t> pixels{static_cast<std::uint8_t>(bitmap.width),
                                         static_cast<std::uint8_t>(bitmap.rows)};
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned col = 0; col < bitmap.width; ++col)
                pixels.push_back(bitmap.buffer[row * bitmap.pitch + col]);
        return pixels;
    }
};

TEST(FontCutTest, KeptCharactersDrawAsBeforeAndTheRestAreGone)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const FT_ULong kept[] = {'A',    'g',    'W',    '0',    '?',    0xC4,   0xC9,   0xE4,
                             0xF6,   0xDF,   0x0141, 0x0192, 0x0218, 0x02C7, 0x2014, 0x2026,
                             0x20AC, 0x2122, 0x2192, 0x2605, 0x2665, 0x266A, 0xFFFD};
    // Cyrillic, Greek, Latin Extended-B, a modifier letter, arrows, mathematics, a sun.
    const FT_ULong gone[] = {0x042F, 0x03A9, 0x0180, 0x02B0, 0x21D2, 0x2200, 0x2600};
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerifCondensed.ttf"})
    {
        SCOPED_TRACE(name);
        const std::string original = std::string("/usr/share/fonts/truetype/dejavu/") + name;
        const std::string cut =
            std::string(BQ_BINARY_DIR "/content/datafiles/tavoni/fonts/") + name;
        EXPECT_LT(std::filesystem::file_size(cut), std::filesystem::file_size(original) / 2);
        const Face before(library, original);
        const Face after(library, cut);
        ASSERT_NE(after.face, nullptr);
        // The kept glyphs are numbered again: the tables per glyph hold only them.
        EXPECT_LT(after.face->num_glyphs, 600);
        for (FT_ULong code : kept)
        {
            SCOPED_TRACE(code);
            long advanceBefore = 0, advanceAfter = 0;
            const std::vector<std::uint8_t> drawn = before.Draw(code, &advanceBefore);
            if (drawn.empty())
                continue;  // not in this face to begin with
            EXPECT_EQ(after.Draw(code, &advanceAfter), drawn);
            EXPECT_EQ(advanceAfter, advanceBefore);
        }
        for (FT_ULong code : gone)
        {
            SCOPED_TRACE(code);
            EXPECT_NE(FT_Get_Char_Index(before.face, code), 0u);
            EXPECT_EQ(FT_Get_Char_Index(after.face, code), 0u);
        }
        // Every kept character still maps, through the one character map left, and draws as
        // before, hinted by the font's own instructions and by FreeType's autohinter (the game's
        // way). The autohinter takes the style of the superscripts and ordinal indicators from
        // the shaping tables, which are dropped: those five hint as plain letters.
        EXPECT_EQ(after.face->num_charmaps, 1);
        FT_UInt glyph = 0;
        FT_ULong count = 0;
        for (FT_ULong code = FT_Get_First_Char(after.face, &glyph); glyph != 0;
             code = FT_Get_Next_Char(after.face, code, &glyph))
        {
            SCOPED_TRACE(code);
            ASSERT_NE(FT_Get_Char_Index(before.face, code), 0u);
            const bool styled =
                code == 0xAA || code == 0xB2 || code == 0xB3 || code == 0xB9 || code == 0xBA;
            for (const FT_Int32 flags : {FT_LOAD_RENDER, FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT})
            {
                if (styled && (flags & FT_LOAD_FORCE_AUTOHINT))
                    continue;
                long advanceBefore = 0, advanceAfter = 0;
                const std::vector<std::uint8_t> drawn = before.Draw(code, &advanceBefore, flags);
                EXPECT_EQ(after.Draw(code, &advanceAfter, flags), drawn);
                EXPECT_EQ(advanceAfter, advanceBefore);
            }
            ++count;
        }
        // Latin letters, punctuation and a few symbols: no more than about 500 characters.
        EXPECT_GT(count, 400u);
        EXPECT_LT(count, 520u);
    }
    FT_Done_FreeType(library);
}

}  // namespace
