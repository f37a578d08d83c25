// The textures the game's fonts draw their glyphs from: square pages shared by every font, filled
// shelf by shelf as glyphs are first asked for, so glyph texture memory follows the glyphs in use.
// Pages are the renderer's textures; they live while any font holds the atlas and go with the
// last hold, which the fonts release before the toolkit and its renderer go.
#pragma once

#include <CEGUI/Rect.h>
#include <CEGUI/Colour.h>  // argb_t
#include <CEGUI/Texture.h>

#include <vector>

namespace RenaiGlyphAtlas {

// A page is this size unless a glyph needs a larger one. Small pages leave little of the last
// one empty: the menu's texts fit on one (128 KiB), and a scene's texts take a few.
constexpr unsigned thePageSize = 256;
// Empty texels around each glyph, so linear filtering at its edge reads transparent texels.
constexpr unsigned thePadding = 2;

struct Place
{
    CEGUI::Texture* texture;  // not owned
    CEGUI::Rectf area;        // in texels
};

// A font holds the atlas for its lifetime; the last hold to go destroys the pages.
class Hold
{
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

// Copies a width x height RGBA glyph (rows of width pixels) into the last page, or into a new
// page when it no longer fits. An empty glyph takes no space: an empty area on the last page.
Place Add(const CEGUI::argb_t* pixels, unsigned width, unsigned height);

std::vector<const CEGUI::Texture*> Pages();

}  // namespace RenaiGlyphAtlas
