// Every text window of the skin's layouts reads against what it stands on: its colour, as the
// real skin resolves it (the look's default and the layout's own), against the nearest backdrop
// below it (a window's parchment background, a tinted white picture or a picture's own colour).
#include "toolkitfixture.h"

#include "Toolkit/targa.h"

#include <CEGUI/falagard/WidgetLookManager.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Where a picture of the skin lies in its imageset's texture.
struct ImagePeek : CEGUI::BasicImage
{
    // The member is protected in BasicImage. Naming it through the derived class is allowed, and
    // the resulting pointer to member belongs to the base, so it applies to any BasicImage; no
    // ImagePeek object is needed.
    static const CEGUI::Texture* Texture(const CEGUI::BasicImage& image)
    {
        return image.*(&ImagePeek::d_texture);
    }
    static CEGUI::Rectf Area(const CEGUI::BasicImage& image) { return image.*(&ImagePeek::d_area); }
};

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. The
// weights add up to 1, so black gives 0 and white 1. Alpha plays no part.
double Luminance(const CEGUI::Colour& colour)
{
    const auto linear = [](float c) {
        return c <= 0.04045f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.getRed()) + 0.7152 * linear(colour.getGreen()) +
           0.0722 * linear(colour.getBlue());
}

// Lighter over darker, so the order of the arguments does not matter. Equal colours give 1, black
// on white gives 1.05 / 0.05 = 21.
double Contrast(const CEGUI::Colour& a, const CEGUI::Colour& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The four corners, the least contrasting pair counting.
double LeastContrast(const CEGUI::ColourRect& a, const CEGUI::ColourRect& b)
{
    const CEGUI::Colour as[] = {a.d_top_left, a.d_top_right, a.d_bottom_left, a.d_bottom_right};
    const CEGUI::Colour bs[] = {b.d_top_left, b.d_top_right, b.d_bottom_left, b.d_bottom_right};
    // The highest ratio Contrast can give for channels from 0 to 1, so any real pair can only
    // lower it.
    double least = 21.0;
    // All sixteen pairs are tried, not just matching corners, since a letter may stand anywhere on
    // the backdrop's gradient.
    for (const CEGUI::Colour& x : as)
        for (const CEGUI::Colour& y : bs)
            least = std::min(least, Contrast(x, y));
    return least;
}

class SkinColoursTest : public ToolkitTest
{
protected:
    void SetUp() override
    {
        // The fixture's own set-up comes first: schemes and fonts can only be loaded into a
        // running CEGUI system.
        ToolkitTest::SetUp();
        LoadScheme();
        for (const auto& entry : fs::directory_iterator("datafiles/tavoni/fonts"))
            if (entry.path().extension() == ".font")
                LoadFont(entry.path().stem().string().c_str());
    }

    // The middle pixel of a picture of the skin, read from its imageset's file.
    static std::optional<CEGUI::Colour> PictureColour(const CEGUI::String& name)
    {
        CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
        // Asked first because get throws for a name it does not know.
        if (!images.isDefined(name))
            return std::nullopt;
        const auto* image = dynamic_cast<const CEGUI::BasicImage*>(&images.get(name));
        if (image == nullptr || ImagePeek::Texture(*image) == nullptr)
            return std::nullopt;
        // The file is found by the texture's name, so the two must agree: a texture called "panel"
        // is read from panel.tga.
        const std::string file = "datafiles/tavoni/imagesets/" +
                                 std::string(ImagePeek::Texture(*image)->getName().c_str()) +
                                 ".tga";
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        TargaImage decoded;
        if (!TargaDecode(bytes.data(), bytes.size(), decoded))
            return std::nullopt;
        const CEGUI::Rectf area = ImagePeek::Area(*image);
        // The cast drops the fraction: left 10 and width 5 give 12.5, so column 12.
        const unsigned x = static_cast<unsigned>(area.left() + area.getWidth() / 2);
        const unsigned y = static_cast<unsigned>(area.top() + area.getHeight() / 2);
        // The area comes from the imageset and the size from the file; if they disagree, the index
        // below would run past the pixels.
        if (x >= decoded.width || y >= decoded.height)
            return std::nullopt;
        // Rows follow each other from the top without gaps: for width 64, 4 channels, x 3 and y 2
        // the offset is (2 * 64 + 3) * 4 = 524.
        const uint8_t* p = &decoded.pixels[(y * decoded.width + x) * decoded.channels];
        const float alpha = decoded.channels == 4 ? p[3] / 255.0f : 1.0f;
        // A clear pixel hides nothing behind it, so the picture counts as no backdrop and the
        // search goes on to the parent.
        if (alpha == 0.0f)
            return std::nullopt;
        return CEGUI::Colour(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, alpha);
    }

    // What the window itself draws under its children, if anything.
    static std::optional<CEGUI::ColourRect> OwnBackdrop(const CEGUI::Window* window)
    {
        // Presence is tested before the value, as getProperty throws for a property the window
        // lacks. An enabled background is taken before any picture.
        if (window->isPropertyPresent("BackgroundEnabled") &&
            window->getProperty<bool>("BackgroundEnabled"))
        {
            const bool framed = window->isPropertyPresent("FrameEnabled") &&
                                window->getProperty<bool>("FrameEnabled");
            const CEGUI::ImagerySection& section =
                CEGUI::WidgetLookManager::getSingleton()
                    .getWidgetLook(window->getLookNFeel())
                    .getImagerySection(framed ? "background" : "backgroundNoFrame");
            // Only the section's first component counts; a section without one falls through to
            // the picture.
            auto parts = section.getImageryComponentIterator();
            if (!parts.isAtEnd())
                return parts.getCurrentValue().getColours();
        }
        if (window->isPropertyPresent("Image") && window->isPropertyPresent("ImageColours"))
        {
            const CEGUI::String image = window->getProperty("Image");
            if (image.empty())
                return std::nullopt;
            // The tint is multiplied by the picture's colour channel by channel: 0.5 on 0.8 gives
            // 0.4, and a white picture leaves the tint as it is.
            auto tint = window->getProperty<CEGUI::ColourRect>("ImageColours");
            if (std::optional<CEGUI::Colour> colour = PictureColour(image))
            {
                tint.d_top_left *= *colour;
                tint.d_top_right *= *colour;
                tint.d_bottom_left *= *colour;
                tint.d_bottom_right *= *colour;
                return tint;
            }
        }
        return std::nullopt;
    }

    // Starts at the window itself, since a text may draw its own background, then climbs the
    // parents until one has a backdrop. Siblings lying underneath are not looked at.
    static std::optional<CEGUI::ColourRect> Backdrop(const CEGUI::Window* window)
    {
        for (; window != nullptr; window = window->getParent())
            if (std::optional<CEGUI::ColourRect> own = OwnBackdrop(window))
                return own;
        return std::nullopt;
    }

    // Every text window below root with a backdrop: its path and its least contrast.
    static void Collect(const CEGUI::Window* window,
                        std::vector<std::pair<std::string, double>>& found)
    {
        // Goes depth first through the whole tree, text windows' children included. A text with no
        // backdrop is left out of found, not counted as a failure.
        const CEGUI::String type = window->getType();
        const bool text = type == "tavoni/StaticText" || type == "tavoni/ScrolledStaticText";
        if (text)
        {
            if (std::optional<CEGUI::ColourRect> backdrop = Backdrop(window))
                found.emplace_back(
                    window->getNamePath().c_str(),
                    LeastContrast(window->getProperty<CEGUI::ColourRect>("TextColours"),
                                  *backdrop));
        }
        for (size_t i = 0; i < window->getChildCount(); ++i)
            Collect(window->getChildAtIdx(i), found);
    }
};

TEST_F(SkinColoursTest, EveryLayoutsTextReadsAgainstItsBackdrop)
{
    std::vector<fs::path> layouts;
    for (const auto& entry : fs::directory_iterator("datafiles/tavoni/layouts"))
        layouts.push_back(entry.path());
    // Directory order is unspecified; sorting gives the same order of layouts on every run.
    std::sort(layouts.begin(), layouts.end());
    ASSERT_FALSE(layouts.empty());
    std::vector<std::pair<std::string, double>> found;
    for (const fs::path& layout : layouts)
    {
        SCOPED_TRACE(layout.string());
        CEGUI::Window* root =
            CEGUI::WindowManager::getSingleton().loadLayoutFromFile(layout.string(), "");
        ASSERT_NE(root, nullptr);
        myRoot_->addChild(root);
        Collect(root, found);
        // found keeps only strings and numbers, so the layout can go at once, and its names cannot
        // clash with the next one's under the shared root.
        CEGUI::WindowManager::getSingleton().destroyWindow(root);
    }
    // The character panels, the settings, the file screen and the gallery's summary at least.
    EXPECT_GT(found.size(), 60u);
    // 4.5 is the WCAG AA minimum for text of normal size. The count above keeps this loop from
    // passing because it had nothing to check.
    for (const auto& [path, contrast] : found)
        EXPECT_GE(contrast, 4.5) << path;
}

}  // namespace
