// Text output of the skin's windows: a rendered-string parser that understands the colour
// escapes, ignores the toolkit's own "[...]" markup, and makes components that scale their text
// by the owning window's size against its remembered size. Installed as the system default.
#pragma once

#include <CEGUI/RenderedStringParser.h>
#include <CEGUI/RenderedStringTextComponent.h>

#include "Toolkit/colourescape.h"

class RenaiTextComponent : public CEGUI::RenderedStringTextComponent
{
public:
    RenaiTextComponent(const ColourRun& run, const CEGUI::Font* font);

    void draw(const CEGUI::Window* ref_wnd, CEGUI::GeometryBuffer& buffer,
              const CEGUI::Vector2f& position, const CEGUI::ColourRect* mod_colours,
              const CEGUI::Rectf* clip_rect, float vertical_space,
              float space_extra) const override;
    CEGUI::Sizef getPixelSize(const CEGUI::Window* ref_wnd) const override;
    RenaiTextComponent* split(const CEGUI::Window* ref_wnd, float split_point,
                              bool first_component) override;
    RenaiTextComponent* clone() const override;

    // The colours the text is drawn in, given the colours the window passes in.
    CEGUI::ColourRect FinalColours(const CEGUI::ColourRect* mod_colours) const;

private:
    bool myOwnColour;
    float myRed, myGreen, myBlue;
};

class RenaiTextParser final : public CEGUI::RenderedStringParser
{
public:
    // With escapes off the text is shown verbatim (user text), still scaled.
    explicit RenaiTextParser(bool escapes = true);

    CEGUI::RenderedString parse(const CEGUI::String& input_string, const CEGUI::Font* initial_font,
                                const CEGUI::ColourRect* initial_colours) override;

private:
    bool myEscapes;
};

// Width of one line as drawn: escape characters are not measured.
float RenaiTextExtent(const CEGUI::Font& font, const CEGUI::String& line, float xScale = 1.0f);
