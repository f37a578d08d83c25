// Character creation: quirks bought with the free points the stats panel shares. Twelve quirks
// stand in four rows of three levels (level 0 free and always held); a level can be bought only
// while the one before it is held, with the plus and minus arrows between them. The chart lives
// in toolkit windows: a cell's ID is its quirk id, and its user strings carry the quirk's texts
// and images. Commit writes one story variable per level-1 and level-2 quirk.
#pragma once

#include "Main/widgetmodalpanel.h"

class RenaiWidgetCharGenQuirks : public RenaiWidgetModalPanel
{
public:
    static const int thePanelId = 3;
    static const int theQuirkCount = 12;
    static const int theGrowTicks = 4;

    RenaiWidgetCharGenQuirks();

    void OnShow() override;
    void Enable() override;
    void Init() override;
    void Commit() override;
    bool HandleBack(const CEGUI::EventArgs& args) override;
    bool HandleNext(const CEGUI::EventArgs& args) override;
    bool HandleDone(const CEGUI::EventArgs& args) override;

    // The quirk's price; 9000 for an id that is no quirk.
    static int GetCost(int id);
    bool IsObtained(int id);
    void SetQuirk(CEGUI::Window* quirk, bool obtained, bool available, CEGUI::Window* label);
    void UpdateQuirks();
    // Null: the first quirk.
    void SetInfo(CEGUI::Window* quirk);
    void QuirkGrower(CEGUI::Window* quirk, float scale);
    // target shows the highest quirk held in the row of variable (either of its two variables).
    void SetQuirkOverview(CEGUI::Window* target, unsigned long variable);
    static void ShiftLabel(CEGUI::Window* window, CEGUI::Window* label, bool hide);

    bool HandlePlusMinusQuirk(const CEGUI::EventArgs& args);
    bool HandlePlusMinusEnters(const CEGUI::EventArgs& args);
    bool HandlePlusMinusLeaves(const CEGUI::EventArgs& args);
    bool HandleQuirkClicked(const CEGUI::EventArgs& args);

    // The chart's cell with that ID (quirks 0 to 11, arrows 13 and up); null when none.
    CEGUI::Window* GetCell(unsigned id);
    // The plus or minus of a level-1 or level-2 quirk's cell.
    static CEGUI::Window* GetButton(CEGUI::Window* quirk);
    CEGUI::Window* GetBorder() const { return myBorder; }

private:
    // The chart is measured in pixels, so it is made once the panel hangs under a sized window.
    void CreateQuirks();
    CEGUI::Window* RowLabel(int row) const;

    CEGUI::Window* myPointsAvailable;  // windows of the layout
    CEGUI::Window* myQuirkChart;
    CEGUI::Window* myQuirkLabel;
    CEGUI::Window* myQuirkInfo;
    CEGUI::Window* myBorder = nullptr;  // made with the chart; moves into the clicked quirk
    // The info box's captions as the layout has them; the shown quirk's texts follow them.
    CEGUI::String myTraitCaption;
    CEGUI::String myCostCaption;
    CEGUI::String myEffectCaption;
    // By quirk id: held; its cell shows its "active" image exactly then.
    bool myHeld[theQuirkCount] = {};
    // By quirk id: granted by the story at the last Init, so its button stays hidden.
    bool myLocked[theQuirkCount] = {};
};
