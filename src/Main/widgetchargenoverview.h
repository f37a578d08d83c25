// Character creation's last step: a summary of the character as the other five panels show it
// (name, birthday, blood type, stats, quirks and the points left), with a Change button per step
// that tells the script which step to reopen, and Done.
#pragma once

#include "Main/widgetmodalpanel.h"

#include <string>

class RenaiWidgetCharGenName;
class RenaiWidgetCharGenBirthday;
class RenaiWidgetCharGenBlood;
class RenaiWidgetCharGenStats;
class RenaiWidgetCharGenQuirks;

class RenaiWidgetCharGenOverview : public RenaiWidgetModalPanel
{
public:
    static const int thePanelId = 5;

    RenaiWidgetCharGenOverview(RenaiWidgetCharGenName* name, RenaiWidgetCharGenBirthday* birthday,
                               RenaiWidgetCharGenBlood* blood, RenaiWidgetCharGenStats* stats,
                               RenaiWidgetCharGenQuirks* quirks);

    void OnShow() override;
    void Enable() override;
    bool HandleDone(const CEGUI::EventArgs& args) override;
    bool HandleChange(const CEGUI::EventArgs& args);

    // "March 3rd".
    static std::string BirthdayText(int month, int day);

private:
    RenaiWidgetCharGenName* myNamePanel;  // not owned
    RenaiWidgetCharGenBirthday* myBirthdayPanel;
    RenaiWidgetCharGenBlood* myBloodPanel;
    RenaiWidgetCharGenStats* myStatsPanel;
    RenaiWidgetCharGenQuirks* myQuirksPanel;
};
