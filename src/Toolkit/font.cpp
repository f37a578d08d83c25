#include "Toolkit/font.h"

#include <CEGUI/BasicImage.h>
#include <CEGUI/FontManager.h>
#include <CEGUI/Font_xmlHandler.h>
#include <CEGUI/Logger.h>
#include <CEGUI/PropertyHelper.h>
#include <CEGUI/System.h>
#include <CEGUI/XMLAttributes.h>
#include <CEGUI/XMLHandler.h>
#include <CEGUI/XMLParser.h>

#include <optional>
#include <vector>

namespace {

// FreeType's 26.6 fixed point to pixels.
constexpr float theFixedPoint = 1.0f / 64.0f;

// The font manager adds a font it has read itself; this reaches the same registration for ours.
class FontRegistry : public CEGUI::FontManager
{
public:
    using CEGUI::FontManager::doExistingObjectAction;
};

// The attributes of a .font file's Font element.
class FontFileReader : public CEGUI::XMLHandler
{
public:
    void elementStart(const CEGUI::String& element, const CEGUI::XMLAttributes& attributes) override
    {
        if (element == CEGUI::Font_xmlHandler::FontElement)
            myFont = attributes;
    }

    const CEGUI::String& getDefaultResourceGroup() const override
    {
        return CEGUI::Font::getDefaultResourceGroup();
    }

    std::optional<CEGUI::XMLAttributes> myFont;
};

}  // namespace

RenaiFont::RenaiFont(const CEGUI::String& name, float pointSize, bool antiAliased,
                     const CEGUI::String& fontFile, const CEGUI::String& resourceGroup,
                     CEGUI::AutoScaledMode autoScaled, const CEGUI::Sizef& nativeResolution,
                     float lineSpacing)
    : CEGUI::FreeTypeFont(name, pointSize, antiAliased, fontFile, resourceGroup, autoScaled,
                          nativeResolution, lineSpacing)
{}

const CEGUI::FontGlyph* RenaiFont::findFontGlyph(CEGUI::utf32 codepoint) const
{
    const CEGUI::FontGlyph* glyph = CEGUI::FreeTypeFont::findFontGlyph(codepoint);
    if (glyph != nullptr && glyph->getImage() == nullptr)
        RasteriseGlyph(d_cp_map.find(codepoint));
    return glyph;
}

// As the toolkit's font rasterises each glyph of a page: the same load flags and RGBA
// conversion, an empty image when FreeType fails, so drawing never meets a glyph without one.
void RenaiFont::RasteriseGlyph(CodepointMap::iterator glyph) const
{
    const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT |
                           (d_antiAliased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    RenaiGlyphAtlas::Place place{};
    CEGUI::Vector2f offset(0, 0);
    if (FT_Load_Char(d_fontFace, glyph->first, flags) != 0)
    {
        CEGUI::Logger::getSingleton().logEvent(
            "Font " + d_name + ": no glyph for codepoint " +
                CEGUI::PropertyHelper<CEGUI::uint>::toString(glyph->first) +
                "; it draws as an empty image.",
            CEGUI::Errors);
        place = RenaiGlyphAtlas::Add(nullptr, 0, 0);
    }
    else
    {
        const FT_Bitmap& bitmap = d_fontFace->glyph->bitmap;
        std::vector<CEGUI::argb_t> pixels(static_cast<size_t>(bitmap.width) * bitmap.rows, 0);
        drawGlyphToBuffer(pixels.data(), bitmap.width);
        place = RenaiGlyphAtlas::Add(pixels.data(), bitmap.width, bitmap.rows);
        const FT_Glyph_Metrics& metrics = d_fontFace->glyph->metrics;
        offset = CEGUI::Vector2f(metrics.horiBearingX * theFixedPoint,
                                 -metrics.horiBearingY * theFixedPoint);
    }
    // d_glyphImages is the toolkit font's own list: it deletes them when the font changes size
    // or goes.
    auto* image = new CEGUI::BasicImage(CEGUI::PropertyHelper<CEGUI::uint>::toString(glyph->first),
                                        place.texture, place.area, offset, CEGUI::ASM_Disabled,
                                        d_nativeResolution);
    d_glyphImages.push_back(image);
    glyph->second.setImage(image);
}

CEGUI::Font& RenaiCreateFont(const CEGUI::String& fontFile, const CEGUI::String& resourceGroup)
{
    using Xml = CEGUI::Font_xmlHandler;
    FontFileReader reader;
    CEGUI::System::getSingleton().getXMLParser()->parseXMLFile(
        reader, fontFile, Xml::FontSchemaName,
        resourceGroup.empty() ? CEGUI::Font::getDefaultResourceGroup() : resourceGroup);
    // Anything but a FreeType font of the current version, the toolkit reads (and refuses) itself.
    if (!reader.myFont || reader.myFont->getValueAsString(Xml::FontVersionAttribute) != "3" ||
        reader.myFont->getValueAsString(Xml::FontTypeAttribute) != Xml::FontTypeFreeType)
        return CEGUI::FontManager::getSingleton().createFromFile(fontFile, resourceGroup);

    // The attributes and defaults the toolkit's reader gives a FreeType font.
    const CEGUI::XMLAttributes& font = *reader.myFont;
    const CEGUI::String name = font.getValueAsString(Xml::FontNameAttribute);
    auto* created =
        new RenaiFont(name, font.getValueAsFloat(Xml::FontSizeAttribute, 12.0f),
                      font.getValueAsBool(Xml::FontAntiAliasedAttribute, true),
                      font.getValueAsString(Xml::FontFilenameAttribute),
                      font.getValueAsString(Xml::FontResourceGroupAttribute),
                      CEGUI::PropertyHelper<CEGUI::AutoScaledMode>::fromString(
                          font.getValueAsString(Xml::FontAutoScaledAttribute)),
                      CEGUI::Sizef(font.getValueAsFloat(Xml::FontNativeHorzResAttribute, 640.0f),
                                   font.getValueAsFloat(Xml::FontNativeVertResAttribute, 480.0f)),
                      font.getValueAsFloat(Xml::FontLineSpacingAttribute, 0.0f));
    auto add = &FontRegistry::doExistingObjectAction;
    return (CEGUI::FontManager::getSingleton().*add)(name, created, CEGUI::XREA_RETURN);
}
