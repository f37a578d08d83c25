/*
 * Sums up the character from the live state of the other panels and lets the player ask for one
 * step to be reopened. OnShow reads the panels afresh, so a step changed in between appears with
 * its new values. Enable clears the five change variables, HandleChange sets the one that belongs
 * to the pressed button, and Done leaves them all at 0, which is how the outcomes can be told
 * apart. The other panels must hold a valid birthday and blood type before this one is shown.
 */
#include "Main/widgetchargenoverview.h"

#include "Engine/egdate.h"
#include "Main/logger.h"
#include "Main/storyids.h"
#include "Main/textboxparts.h"
#include "Main/widgetchargenbirthday.h"
#include "Main/widgetchargenblood.h"
#include "Main/widgetchargenname.h"
#include "Main/widgetchargenquirks.h"
#include "Main/widgetchargenstats.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <cstdio>

namespace {

// Ties a Change button of the layout to the story variable that asks for its step.
struct Change
{
    const char* button;
    uint32_t variable;
    const char* name;
};

// The order matters: OnShow hides the entries before index 3 on a later visit, so stats and quirks
// must stay last.
const Change theChanges[5] = {
    {"buttonChangeName", story::kChangeName, "ChangeNameVariable"},
    {"buttonChangeBirthday", story::kChangeBirthday, "ChangeBirthdayVariable"},
    {"buttonChangeBloodType", story::kChangeBloodType, "ChangeBloodTypeVariable"},
    {"buttonChangeStats", story::kChangeStats, "ChangeStatsVariable"},
    {"buttonChangeQuirks", story::kChangeQuirks, "ChangeQuirksVariable"},
};

const char* const theBloodTypes[] = {"A", "B", "AB", "O"};

RenaiLogger* Log()
{
    return RenaiLogger::GetSingleton();
}

// Fills in a format that must hold exactly one integer conversion. Text beyond 63 characters would
// be cut off.
std::string Format(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// The panels are kept as plain pointers and read in OnShow, so they must live at least as long as
// this one.
RenaiWidgetCharGenOverview::RenaiWidgetCharGenOverview(RenaiWidgetCharGenName* name,
                                                       RenaiWidgetCharGenBirthday* birthday,
                                                       RenaiWidgetCharGenBlood* blood,
                                                       RenaiWidgetCharGenStats* stats,
                                                       RenaiWidgetCharGenQuirks* quirks)
    : RenaiWidgetModalPanel("chargenoverview.layout", thePanelId),
      myNamePanel(name),
      myBirthdayPanel(birthday),
      myBloodPanel(blood),
      myStatsPanel(stats),
      myQuirksPanel(quirks)
{
    for (const Change& change : theChanges)
        Subscribe(Child(change.button), CEGUI::PushButton::EventClicked,
                  &RenaiWidgetCharGenOverview::HandleChange);
    Subscribe(Child("buttonDone"), CEGUI::PushButton::EventClicked,
              &RenaiWidgetCharGenOverview::HandleDone);
}

// The month indexes the name table directly, with 1 for January, and must be checked by the
// caller, as OnShow does.
std::string RenaiWidgetCharGenOverview::BirthdayText(int month, int day)
{
    // The last digit picks the suffix, except for 11 to 13, which take "th": 21 gives "21st" and 3
    // gives "3rd", but 12 gives "12th".
    const int ones = day % 10;
    const bool teen = day % 100 >= 11 && day % 100 <= 13;
    const char* suffix = teen        ? "th"
                         : ones == 1 ? "st"
                         : ones == 2 ? "nd"
                         : ones == 3 ? "rd"
                                     : "th";
    char text[32];
    std::snprintf(text, sizeof text, "%s %i%s", EgDate::theMonthNames[month], day, suffix);
    return text;
}

void RenaiWidgetCharGenOverview::OnShow()
{
    RenaiWidgetModalPanel::OnShow();
    CEGUI::String last = myNamePanel->GetLastNameBox()->getText();
    CEGUI::String first = myNamePanel->GetFirstNameBox()->getText();
    textbox::setOneLineText(Child("textName"),
                            (last.empty() ? "???" : last) + " " + (first.empty() ? "???" : first));

    const int day = myBirthdayPanel->GetDay();
    const int month = myBirthdayPanel->GetMonth();
    if (!(day >= 1 && day <= EgDate::theDaysOfMonth[month]))
        Log()->Fatal("failed assertion `(day >= 1) && (day <= EgDate::theDaysOfMonth[month])'");
    if (!(month >= 1 && month <= 12))
        Log()->Fatal("failed assertion `(month >= 1) && (month <= 12)'");
    Child("textBirthday")->setText(BirthdayText(month, day));

    // The blood panel reports 0 until a type was chosen, which is fatal here, as it would index
    // before the list of names.
    const int blood = myBloodPanel->GetBloodType();
    if (blood < 1 || blood > 4)
        Log()->Fatal("Invalid blood type.");
    Child("textBloodType")->setText(theBloodTypes[blood - 1]);

    Child("textIntelligence")->setText(Format("Intelligence: %i", myStatsPanel->GetStat(4)));
    Child("textFitness")->setText(Format("Fitness: %i", myStatsPanel->GetStat(1)));
    Child("textCreativity")->setText(Format("Creativity: %i", myStatsPanel->GetStat(7)));
    Child("textCharm")->setText(Format("Charm: %i", myStatsPanel->GetStat(10)));

    // Each variable merely picks a row of the quirk chart. The image shows the highest level held
    // in that row, so the first one may be Lazy, Determined or Ambitious.
    myQuirksPanel->SetQuirkOverview(Child("imageQuirk1"), story::kQuirkAmbitious);
    myQuirksPanel->SetQuirkOverview(Child("imageQuirk2"), story::kQuirkCharmed);
    myQuirksPanel->SetQuirkOverview(Child("imageQuirk3"), story::kQuirkFocused);
    myQuirksPanel->SetQuirkOverview(Child("imageQuirk4"), story::kQuirkEncyclopaedic);

    Child("textPoints")->setText(Format("Points Remaining: %i", GetPointsRemaining()));

    // Without Choose (a visit after creation) only the stats and quirks can change.
    const bool all = Variable(story::kShowChoose, "variable")->value != 0;
    for (int i = 0; i < 5; ++i)
        Child(theChanges[i].button)->setVisible(all || i >= 3);
}

void RenaiWidgetCharGenOverview::Enable()
{
    // Clears what an earlier visit asked for; otherwise two variables could be set after the next
    // click.
    RenaiWidgetModalPanel::Enable();
    for (const Change& change : theChanges)
        Variable(change.variable, "variable")->value = 0;
}

bool RenaiWidgetCharGenOverview::HandleChange(const CEGUI::EventArgs& args)
{
    const CEGUI::Window* pressed = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    for (const Change& change : theChanges)
    {
        if (pressed == Child(change.button))
        {
            // Set before GotInput, so the request is in place whatever the reported input sets
            // going.
            Variable(change.variable, "variable")->value = 1;
            GotInput();
            return true;
        }
    }
    // Reached only if the event came from a window other than the five buttons subscribed in the
    // constructor.
    Log()->Fatal("failed assertion `variable'");
}

bool RenaiWidgetCharGenOverview::HandleDone(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleDone(args);
}
