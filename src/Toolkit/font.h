// The game's fonts. The toolkit's FreeType font rasterises a page of 256 characters the first
// time any of them is drawn, into a texture of its own sized for all of them; ours rasterises
// each glyph when it is first asked for, into the glyph atlas all our fonts share. The glyphs
// themselves (bitmap, offset, advance) are the toolkit's.
#pragma once

#include "Toolkit/glyphatlas.h"

#include <CEGUI/FreeTypeFont.h>

class RenaiFont : public CEGUI::FreeTypeFont
{
public:
    RenaiFont(const CEGUI::String& name, float pointSize, bool antiAliased,
              const CEGUI::String& fontFile, const CEGUI::String& resourceGroup = "",
              CEGUI::AutoScaledMode autoScaled = CEGUI::ASM_Disabled,
              const CEGUI::Sizef& nativeResolution = CEGUI::Sizef(640.0f, 480.0f),
              float lineSpacing = 0.0f);

protected:
    const CEGUI::FontGlyph* findFontGlyph(CEGUI::utf32 codepoint) const override;
    // Glyphs come one at a time from findFontGlyph.
    void rasterise(CEGUI::utf32, CEGUI::utf32) const override {}

private:
    void RasteriseGlyph(CodepointMap::iterator glyph) const;

    RenaiGlyphAtlas::Hold myAtlasHold;
};

// The font a .font file describes, registered with the toolkit's font manager under its name,
// so layouts, looks and code that ask for it by name get it. As the font manager's own
// createFromFile: an existing font of that name is returned, a bad file throws. FreeType fonts
// are RenaiFonts; other kinds are the toolkit's own.
CEGUI::Font& RenaiCreateFont(const CEGUI::String& fontFile,
                             const CEGUI::String& resourceGroup = "");
