// The window renderer of the skin's static texts: the frame, background and state imagery of
// the window's look, then its text in the horizontal and vertical formatting set. It keeps no
// scrollbar children, so a text is one window; a text that must scroll uses the toolkit's own
// scrolling renderer instead. The window owns its renderer; the renderer owns its formatter.
#pragma once

#include <CEGUI/ColourRect.h>
#include <CEGUI/Event.h>
#include <CEGUI/widgets/DefaultWindow.h>
#include <CEGUI/FormattedRenderedString.h>
#include <CEGUI/WindowRenderer.h>
#include <CEGUI/falagard/Enums.h>

#include <memory>
#include <vector>

class RenaiStaticText : public CEGUI::WindowRenderer
{
public:
    static const CEGUI::String TypeName;

    explicit RenaiStaticText(const CEGUI::String& type);
    ~RenaiStaticText() override;

    bool isFrameEnabled() const { return myFrameEnabled; }
    void setFrameEnabled(bool enabled);
    bool isBackgroundEnabled() const { return myBackgroundEnabled; }
    void setBackgroundEnabled(bool enabled);
    CEGUI::ColourRect getTextColours() const { return myTextColours; }
    void setTextColours(const CEGUI::ColourRect& colours);
    CEGUI::HorizontalTextFormatting getHorizontalFormatting() const { return myHorzFormatting; }
    void setHorizontalFormatting(CEGUI::HorizontalTextFormatting formatting);
    CEGUI::VerticalTextFormatting getVerticalFormatting() const { return myVertFormatting; }
    void setVerticalFormatting(CEGUI::VerticalTextFormatting formatting);

    // Size of the text as formatted into the text area, in pixels.
    float getHorizontalTextExtent() const;
    float getVerticalTextExtent() const;

    void render() override;
    bool handleFontRenderSizeChange(const CEGUI::Font* const font) override;
    // The window's size or font changed.
    void performChildWindowLayout() override;
    // The window's text changed: told by a RenaiTextWindow, else through the window's event.
    void TextChanged();

protected:
    void onAttach() override;
    void onDetach() override;

private:
    // The look's text area for the frame setting, its plain framed area where that is missing.
    CEGUI::Rectf TextArea() const;
    void UpdateFormatting() const;
    void InvalidateFormatting();
    bool HandleTextChange(const CEGUI::EventArgs&);

    bool myFrameEnabled = false;
    bool myBackgroundEnabled = false;
    CEGUI::ColourRect myTextColours{CEGUI::Colour(0xFFFFFFFF)};
    CEGUI::HorizontalTextFormatting myHorzFormatting = CEGUI::HTF_LEFT_ALIGNED;
    CEGUI::VerticalTextFormatting myVertFormatting = CEGUI::VTF_CENTRE_ALIGNED;
    // Formats the window's rendered string; made again when the horizontal formatting changes.
    mutable std::unique_ptr<CEGUI::FormattedRenderedString> myFormatted;
    mutable bool myFormatValid = false;
    std::vector<CEGUI::Event::Connection> myConnections;
};

// The window class of the skin's static texts: a plain window that tells its static text
// renderer when its text changes, so a text keeps no event and subscription of its own for it.
class RenaiTextWindow : public CEGUI::DefaultWindow
{
public:
    static const CEGUI::String WidgetTypeName;
    RenaiTextWindow(const CEGUI::String& type, const CEGUI::String& name);

protected:
    void onTextChanged(CEGUI::WindowEventArgs& e) override;
};

// Makes the renderer and the window class known to the toolkit, once; a scheme mapping to them
// must load after this.
void RenaiRegisterStaticText();
