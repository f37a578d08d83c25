// Character creation, third step: the blood type from four animated buttons (or a random one with
// Choose), with a short character text for the chosen type. Commit writes it into the story's
// `bloodtype` variable: 1 A, 2 B, 3 AB, 4 O (0: not chosen yet).
#pragma once

#include "Main/widgetmodalpanel.h"

namespace CEGUI {
class PushButton;
}

class RenaiWidgetCharGenBlood : public RenaiWidgetModalPanel
{
public:
    static const int thePanelId = 2;

    RenaiWidgetCharGenBlood();

    void Enable() override;
    void Init() override;
    void Commit() override;
    bool HandleBack(const CEGUI::EventArgs& args) override;
    bool HandleNext(const CEGUI::EventArgs& args) override;
    bool HandleDone(const CEGUI::EventArgs& args) override;

    // 1 to 4; anything else is refused with a warning and changes nothing.
    void SetBloodType(int type);
    // 0 until a type was chosen.
    int GetBloodType() const { return myBloodType; }
    // The chosen type's button active, the others not, and its text shown.
    void UpdateBloodTypeButtons();

    bool HandleBloodButton(const CEGUI::EventArgs& args);
    bool HandleGenerate(const CEGUI::EventArgs& args);

    CEGUI::PushButton* GetTypeButton(int type) const { return myButtons[type - 1]; }

private:
    int myBloodType = 0;
    CEGUI::PushButton* myButtons[4];  // A, B, AB, O; windows of the layout
    CEGUI::Window* myText;
};
