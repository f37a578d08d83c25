// Character creation: the four stats, raised and lowered with the free points the quirks panel
// shares, a five-step slider per stat, and an info button per stat that asks the script to
// explain it. Commit writes the values and the slider pairs into the player's stat block, by
// 16-bit word position (value, low pair, high pair).
#pragma once

#include "Main/widgetmodalpanel.h"

#include <limits>
#include <vector>

class RenaiWidgetCharGenStats : public RenaiWidgetModalPanel
{
public:
    static const int thePanelId = 4;
    // What a raise or a refund is that cannot happen.
    static const int theNoStep = 0x7FFFFFFF;

    RenaiWidgetCharGenStats();

    void OnShow() override;
    void Enable() override;
    void Init() override;
    void Commit() override;
    bool HandleBack(const CEGUI::EventArgs& args) override;
    bool HandleNext(const CEGUI::EventArgs& args) override;
    bool HandleDone(const CEGUI::EventArgs& args) override;

    // Raising from value to value + 1; lowering from value to value - 1.
    static int GetCost(int value);
    static int GetRefund(int value);

    int GetStat(int rowId) const;
    void SetStat(int rowId, int value);
    // Slider positions -2 to 2, at values 0, 0.25, 0.5, 0.75 and 1.
    int GetSlider(int rowId) const;
    void SetSlider(int rowId, int position);
    void UpdatePlusMinus();

    bool HandleSlider(const CEGUI::EventArgs& args);
    bool HandleStatIncrease(const CEGUI::EventArgs& args);
    bool HandleStatDecrease(const CEGUI::EventArgs& args);
    bool HandleInfoButton(const CEGUI::EventArgs& args);
    bool HandleGenerate(const CEGUI::EventArgs& args);

    // A row's window by its name ("plus", "slider", ...); null for an unknown row.
    CEGUI::Window* GetRowChild(int rowId, const char* name) const;

private:
    struct Row
    {
        int id;  // the stat selector; also the ID of the row's windows, which events carry
        CEGUI::Window* window;
        CEGUI::Window* point;
        CEGUI::Window* label;
        CEGUI::Window* plus;
        CEGUI::Window* minus;
        CEGUI::Window* slider;  // null when the layout's row has none
        CEGUI::String caption;  // the label's text in the layout, before any cost
        int valueAtInit = 0;    // the floor of the minus
    };
    const Row* FindRow(int rowId) const;
    int RowOf(const CEGUI::EventArgs& args) const;

    CEGUI::Window* myStatsWindow;
    CEGUI::Window* myPointsWindow;
    std::vector<Row> myRows;  // the children of myStatsWindow, in order
    // No refund leaves more free points than at the last Init; before any, none can happen.
    int myPointsAtInit = std::numeric_limits<int>::min();
};
