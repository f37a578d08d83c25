/*
 * Lets the player set a birthday by month and day, shows the sun sign that goes with it, and keeps
 * the date in an engine variable as one scalar. The texts of the two combo boxes are the working
 * state: GetMonth and GetDay parse them on each call, and nothing else here stores the choice.
 * Init fills the boxes from the variable, list picks and the random button change them and redraw
 * the sign, and Commit writes the variable back. The month has to be set before the day, because
 * the day list and the day's range check both depend on it.
 */
#include "Main/widgetchargenbirthday.h"

#include "Engine/egdate.h"
#include "Main/clientrandom.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/skinmanager.h"
#include "Main/storyids.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct SunSign
{
    const char* label;
    // Appended to "sunsigns/" by SetSunSignImage, so "leo" asks for the image "sunsigns/leo"; it
    // must match a defined image name.
    const char* image;
    const char* text;
};

// By sign, 1 (Capricorn) to 12 (Sagittarius).
const SunSign theSunSigns[12] = {
    {"Capricorn", "capricorn",
     "You are independent, rational, and hard working.  Casual aquaintances do not become "
     "friends very easily, but you are intensely loyal to the friends that you have.  You have a "
     "tendency to be moody and pessimistic."},
    {"Aquarius", "aquarius",
     "You have a charismatic and assertive personality. Although you are usually strong-willed "
     "and opinionated, you are willing to change your position if proven that you are mistaken."},
    {"Pisces", "pisces",
     "You are friendly, patient, and sensitive to the feelings of those around you.  You are "
     "often guided by your emotions more than rational thoughts, and you dislike discipline and "
     "confinement."},
    {"Aries", "aries",
     "You are adventurous, confident, and ambitious.  You are a natural leader and enthusiastic "
     "friend, but your intense energy can also cause you to be quick-tempered, restless, and "
     "easily offended.  Lovable."},
    {"Taurus", "taurus",
     "You are dependable, practical, and strong-willed.  Most of the time, you are peaceful and "
     "even-tempered, but you can sometimes be provoked to explosive anger.  You are a faithful "
     "friend and enjoy the good things in life."},
    {"Gemini", "gemini",
     "Your personality is elusive and complex. You are clever and manipulative, and good at "
     "communicating with others.  You are eager to take up new projects, but can lose interest "
     "as new distractions come your way."},
    {"Cancer", "cancer",
     "You are home-loving and conservative, but also sociable and imaginative.  Sometimes you can "
     "be stubborn, overly emotional, and unable to let go of the past."},
    {"Leo", "leo",
     "You are dominant, ambitious, and extroverted.  You are not afraid to dream big, and you "
     "have the energy and resolve to follow those dreams.  You can be arrogant or self-centered "
     "at times."},
    {"Virgo", "virgo",
     "You are intelligent, modest, and have a meticulous eye for details.  On the surface, you "
     "may seem cold because you often hide or suppress your emotions.  Sometimes you are easily "
     "discouraged when things go wrong."},
    {"Libra", "libra",
     "You are charming, gentle, and kind.  You are sensitive to the needs of others and prefer to "
     "resolve differences through compromise.  Sometimes you can be indecisive, easily "
     "influenced, and seemingly shallow."},
    {"Scorpio", "scorpio",
     "You are intense, passionate, and deeply sensitive.  You can be unforgiving of faults in "
     "others, perhaps because you are unaware of the faults in yourself.  You have strong "
     "reasoning powers as well as imagination and intuition."},
    {"Sagittarius", "sagittarius",
     "You are optimistic, versatile, and adventurous.  You enjoy travel and exploration, and have "
     "a constant desire to learn new things.  But sometimes you can be seen as careless and "
     "irresponsible."},
};

// The last day of each month (January first) that still has the month's first sign; the
// month's first sign is its number (January: Capricorn).
const int theSignLimits[12] = {19, 18, 20, 19, 20, 20, 22, 22, 22, 22, 21, 21};

// An unchecked cast, which relies on the constructor's assertion that both windows really are
// combo boxes.
CEGUI::Combobox* Combo(CEGUI::Window* window)
{
    return static_cast<CEGUI::Combobox*>(window);
}

// The month indexes the table directly, 1 for January, unlike theSignLimits, which is read at
// month - 1.
int DaysOf(int month)
{
    return EgDate::theDaysOfMonth[month];
}

// Looked up at each call instead of being cached, so Init and Commit both work on the variable the
// engine holds at that moment. A missing variable is reported as fatal.
SerdesVariable* Birthday()
{
    SerdesVariable* variable = RenaiEngine::GetSingleton()->GetVariable(story::kBirthday);
    if (variable == nullptr)
        RenaiLogger::GetSingleton()->Fatal("failed assertion `birthday'");
    return variable;
}

}  // namespace

RenaiWidgetCharGenBirthday::RenaiWidgetCharGenBirthday()
    : RenaiWidgetModalPanel("chargenbirthday.layout", thePanelId),
      myMonth(Child("comboMonth")),
      myDay(Child("comboDay")),
      myImage(Child("imageSunSign")),
      myLabel(Child("labelSunSign")),
      myText(Child("textSunSign"))
{
    RENAI_ASSERT(dynamic_cast<CEGUI::Combobox*>(myMonth) && dynamic_cast<CEGUI::Combobox*>(myDay));

    Subscribe(myMonth, CEGUI::Combobox::EventListSelectionAccepted,
              &RenaiWidgetCharGenBirthday::HandleBirthdayMonth);
    Subscribe(myDay, CEGUI::Combobox::EventListSelectionAccepted,
              &RenaiWidgetCharGenBirthday::HandleBirthdayDay);
    // This button rolls a random date; it does not confirm the one shown.
    Subscribe(Child("buttonChoose"), CEGUI::Window::EventMouseButtonUp,
              &RenaiWidgetCharGenBirthday::HandleGenerate);
    Subscribe(Child("buttonBack"), CEGUI::Window::EventMouseButtonUp,
              &RenaiWidgetCharGenBirthday::HandleBack);
    Subscribe(Child("buttonNext"), CEGUI::Window::EventMouseButtonUp,
              &RenaiWidgetCharGenBirthday::HandleNext);
    Subscribe(Child("buttonDone"), CEGUI::Window::EventMouseButtonUp,
              &RenaiWidgetCharGenBirthday::HandleDone);

    // The list items' selection brush: a small image on the skin's own texture.
    const std::string& skin = RenaiSkinManager::GetSingleton()->mySkinName;
    // The skin is part of the name, so each skin gets its own brush cut from its own texture.
    myHighlight = skin + "/" + GetWindow()->getName() + "highlite";
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    // CEGUI refuses to create an image under a name already in use, so a brush left by an earlier
    // panel is reused.
    if (!images.isDefined(myHighlight))
    {
        auto& image = static_cast<CEGUI::BasicImage&>(images.create("BasicImage", myHighlight));
        image.setTexture(&CEGUI::System::getSingleton().getRenderer()->getTexture(skin));
        // Left, top, right and bottom: a patch 2 pixels wide and 4 high.
        image.setArea(CEGUI::Rectf(9, 9, 11, 13));
        image.setOffset(CEGUI::Vector2f(-8, 0));
    }
    // The month list is filled once; the day list is rebuilt by SetDays whenever the month
    // changes.
    for (int month = 1; month <= 12; ++month)
        AddItem(myMonth, EgDate::theMonthNames[month]);
}

void RenaiWidgetCharGenBirthday::AddItem(CEGUI::Window* combo, const CEGUI::String& text)
{
    // The last argument hands ownership to the list, which deletes the item when it is reset, so
    // SetDays can rebuild the days without freeing anything.
    auto* item = new CEGUI::ListboxTextItem(text, 0, nullptr, false, true);
    item->setSelectionBrushImage(myHighlight);
    item->setTextColours(CEGUI::Colour(0.0f, 0.0f, 0.0f, 1.0f));
    Combo(combo)->addItem(item);
}

// Matches the box's text against the month names exactly; 0 means no name matched, which
// GetSunSign passes on as sign 0.
int RenaiWidgetCharGenBirthday::GetMonth() const
{
    const CEGUI::String& text = myMonth->getText();
    for (int month = 1; month <= 12; ++month)
        if (text == EgDate::theMonthNames[month])
            return month;
    return 0;
}

// Text that does not start with a number gives 0, which SetDays lets stand, as it only corrects
// days that are too high.
int RenaiWidgetCharGenBirthday::GetDay() const
{
    return std::atoi(myDay->getText().c_str());
}

void RenaiWidgetCharGenBirthday::SetMonth(int month)
{
    RENAI_ASSERT(month >= 1 && month <= 12);
    myMonth->setText(EgDate::theMonthNames[month]);
    // Setting the text from code does not raise the list's accepted event, so the day list has to
    // be rebuilt here.
    SetDays();
    SetSunSignImage();
}

void RenaiWidgetCharGenBirthday::SetDays()
{
    const int days = DaysOf(GetMonth());
    Combo(myDay)->resetList();
    for (int day = 1; day <= days; ++day)
        AddItem(myDay, std::to_string(day));
    // Resetting the list leaves the box's text alone, so an old day can outlast its month: 31 kept
    // while changing to April exceeds 30 and becomes 1.
    if (GetDay() > days)
        SetDay(1);
    // The sign can change even when the day does not: 25 is Aquarius in January but Pisces in
    // February.
    SetSunSignImage();
}

void RenaiWidgetCharGenBirthday::SetDay(int day)
{
    RENAI_ASSERT(day >= 1 && day <= DaysOf(GetMonth()));
    char text[16];
    std::snprintf(text, sizeof text, "%i", day);
    myDay->setText(text);
    SetSunSignImage();
}

// Up to the limit the sign number equals the month, after it the next one: 19 January gives 1, 20
// January gives 2. The remainder wraps December round, so 22 December gives 12 % 12 + 1 = 1,
// Capricorn.
int RenaiWidgetCharGenBirthday::GetSunSign() const
{
    const int month = GetMonth();
    if (month == 0)
        return 0;
    if (GetDay() <= theSignLimits[month - 1])
        return month;
    return month % 12 + 1;
}

void RenaiWidgetCharGenBirthday::SetSunSignImage()
{
    const int sign = GetSunSign();
    if (sign == 0)
        RenaiLogger::GetSingleton()->Fatal("Unknown sunsign.");
    const SunSign& shown = theSunSigns[sign - 1];
    myLabel->setText(shown.label);
    myImage->setProperty("Image", CEGUI::String("sunsigns/") + shown.image);
    myText->setText(shown.text);
}

bool RenaiWidgetCharGenBirthday::HandleBirthdayMonth(const CEGUI::EventArgs&)
{
    SetDays();
    // CEGUI selects the whole text when a list item is accepted; an empty range clears that. The
    // box already holds the new month by then, so SetDays could read it.
    Combo(myMonth)->setSelection(0, 0);
    return true;
}

bool RenaiWidgetCharGenBirthday::HandleBirthdayDay(const CEGUI::EventArgs&)
{
    Combo(myDay)->setSelection(0, 0);
    SetSunSignImage();
    return true;
}

bool RenaiWidgetCharGenBirthday::HandleGenerate(const CEGUI::EventArgs&)
{
    const int month = RenaiRandom() % 12 + 1;
    SetMonth(month);
    // The range comes from the month just rolled, the same one SetDay checks against.
    SetDay(RenaiRandom() % DaysOf(month) + 1);
    return true;
}

void RenaiWidgetCharGenBirthday::Init()
{
    RenaiWidgetModalPanel::Init();
    int32_t scalar = Birthday()->value;
    if (scalar < 0)
    {
        // A save or story value no date comes from: shown as the value 0 shows.
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING,
                                           "Saved birthday %i is out of range; using 31 December.",
                                           static_cast<int>(scalar));
        scalar = 0;
    }
    const EgDate date(scalar);
    // Month first, since SetDay asserts the day against the month in the box.
    SetMonth(date.month);
    SetDay(date.day);
}

void RenaiWidgetCharGenBirthday::Enable()
{
    RenaiWidgetModalPanel::Enable();
    // Set both ways, so the boxes become usable again if the panel is enabled later when it is not
    // read-only.
    myMonth->setEnabled(!IsReadOnly());
    myDay->setEnabled(!IsReadOnly());
}

void RenaiWidgetCharGenBirthday::Commit()
{
    RenaiWidgetModalPanel::Commit();
    // Year 0 is used because only month and day matter; Init likewise ignores the year of the date
    // it decodes. The scalar is narrowed to 16 bits before it is stored.
    Birthday()->value = static_cast<int16_t>(SerdesDateToScalar(0, GetMonth(), GetDay()));
}

// Leaves the variable untouched itself; in this class only Commit writes it.
bool RenaiWidgetCharGenBirthday::HandleBack(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleBack(args);
}

bool RenaiWidgetCharGenBirthday::HandleNext(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleNext(args);
}

bool RenaiWidgetCharGenBirthday::HandleDone(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleDone(args);
}
