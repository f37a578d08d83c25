// Character creation, second step: the birthday's month and day from two combo boxes (or a random
// one with Choose), with the sun sign of that day: its name, picture and a short character text.
// Commit writes the birthday as a day of year 0 into the story's `birthday` variable.
#pragma once

#include "Main/widgetmodalpanel.h"

class RenaiWidgetCharGenBirthday : public RenaiWidgetModalPanel
{
public:
    static const int thePanelId = 1;

    RenaiWidgetCharGenBirthday();

    void Enable() override;
    void Init() override;
    void Commit() override;
    bool HandleBack(const CEGUI::EventArgs& args) override;
    bool HandleNext(const CEGUI::EventArgs& args) override;
    bool HandleDone(const CEGUI::EventArgs& args) override;

    // 1 to 12, or 0 when the month box holds no month name.
    int GetMonth() const;
    // The day box's number; 0 when empty or not a number.
    int GetDay() const;
    void SetMonth(int month);
    void SetDays();
    void SetDay(int day);
    // 1 (Capricorn) to 12 (Sagittarius); 0 without a month.
    int GetSunSign() const;
    void SetSunSignImage();

    bool HandleBirthdayMonth(const CEGUI::EventArgs& args);
    bool HandleBirthdayDay(const CEGUI::EventArgs& args);
    bool HandleGenerate(const CEGUI::EventArgs& args);

private:
    void AddItem(CEGUI::Window* combo, const CEGUI::String& text);

    CEGUI::Window* myMonth;  // combo boxes, images and texts of the layout
    CEGUI::Window* myDay;
    CEGUI::Window* myImage;
    CEGUI::Window* myLabel;
    CEGUI::Window* myText;
    CEGUI::String myHighlight;  // the list items' selection brush
};
