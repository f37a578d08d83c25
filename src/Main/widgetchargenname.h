// Character creation, first step: the player's first and last name, typed into two edit boxes
// or drawn at random from two word lists with Choose. Commit stores them in the player's record.
#pragma once

#include "Main/widgetmodalpanel.h"

#include <string>

class RenaiWidgetCharGenName : public RenaiWidgetModalPanel
{
public:
    static const int thePanelId = 0;
    // The save metadata keeps each name in 512 bytes with its terminator.
    static const size_t theMaxNameBytes = 511;

    RenaiWidgetCharGenName();

    void Enable() override;
    void Init() override;
    void Commit() override;
    bool HandleEditCaptureLost(const CEGUI::EventArgs& args) override;
    bool HandleBack(const CEGUI::EventArgs& args) override;
    bool HandleNext(const CEGUI::EventArgs& args) override;
    bool HandleDone(const CEGUI::EventArgs& args) override;
    virtual bool HandleEditCaptureGained(const CEGUI::EventArgs& args);

    bool HandleEditKey(const CEGUI::EventArgs& args);
    bool HandleGenerate(const CEGUI::EventArgs& args);

    CEGUI::Window* GetFirstNameBox() const { return myFirstName; }
    CEGUI::Window* GetLastNameBox() const { return myLastName; }

    // Every word of the file (any white space separates), or the reason none was read.
    static std::string RandomName(const char* path, const char* which);

private:
    bool HandleEditText(const CEGUI::EventArgs& args);
    bool HandleEditChar(const CEGUI::EventArgs& args);
    bool NamesGiven();

    CEGUI::Window* myFirstName;  // edit boxes of the layout
    CEGUI::Window* myLastName;
};
