/*
 * Lets the player pick one of four blood types and keeps the choice as a number from 1 to 4, with
 * 0 for none yet. A click on a type button, a random draw and a stored story value all go through
 * SetBloodType and then UpdateBloodTypeButtons, so the number is set before buttons and text are
 * drawn from it. The choice stays in the panel until Commit copies it into the story variable.
 */
#include "Main/widgetchargenblood.h"

#include "Main/buttonanimationmanager.h"
#include "Main/clientrandom.h"
#include "Main/logger.h"
#include "Main/storyids.h"
#include "SerDes/serdestypes.h"

#include <CEGUI/CEGUI.h>

#include <cstdlib>

namespace {

// One row per type: the name of the button in the layout and the text shown for it. Type n sits at
// index n - 1, here and in myButtons.
struct BloodType
{
    const char* button;
    const char* text;
};

// By type, 1 (A) to 4 (O).
const BloodType theTypes[4] = {
    {"buttonA",
     "You are calm, composed, level-headed, and serious.  You are reliable and trustworthy, "
     "although you may seem aloof and distant at times."},
    {"buttonB",
     "You tend to be curious and interested in everything.  People see you as bright and "
     "cheerful, full of energy and enthusiasm.  At times, your volatile interests may involve you "
     "in more endeavors than you can handle."},
    {"buttonAB",
     "You are strict with yourself, yet are extremely sensitive to other people's feelings.  "
     "Others see you as compassionate and considerate.  You tend to be sentimental, and think too "
     "deeply about things."},
    {"buttonO",
     "You are a peacemaker, and have a knack for creating harmony amongst the people around you.  "
     "Others tend to see you as generous and benevolent. You have a tendency to be easily "
     "influenced by opinions around you."},
};

}  // namespace

RenaiWidgetCharGenBlood::RenaiWidgetCharGenBlood()
    : RenaiWidgetModalPanel("chargenblood.layout", thePanelId), myText(Child("textBloodType"))
{
    Subscribe(Child("buttonBack"), CEGUI::PushButton::EventClicked,
              &RenaiWidgetCharGenBlood::HandleBack);
    Subscribe(Child("buttonNext"), CEGUI::PushButton::EventClicked,
              &RenaiWidgetCharGenBlood::HandleNext);
    Subscribe(Child("buttonDone"), CEGUI::PushButton::EventClicked,
              &RenaiWidgetCharGenBlood::HandleDone);
    Subscribe(Child("buttonChoose"), CEGUI::PushButton::EventClicked,
              &RenaiWidgetCharGenBlood::HandleGenerate);
    for (int i = 0; i < 4; ++i)
    {
        // Child yields a plain window, while the animation manager and the array need a push
        // button, so a layout with another kind of window under this name ends in the fatal
        // message.
        myButtons[i] = dynamic_cast<CEGUI::PushButton*>(Child(theTypes[i].button));
        if (myButtons[i] == nullptr)
            RenaiLogger::GetSingleton()->Fatal("Window %s of the panel's layout is no button.",
                                               theTypes[i].button);
        Subscribe(myButtons[i], CEGUI::PushButton::EventClicked,
                  &RenaiWidgetCharGenBlood::HandleBloodButton);
    }
    for (CEGUI::PushButton* button : myButtons)
        RenaiButtonAnimationManager::GetSingleton()->AddButton(button, "circle", false, true,
                                                               false);
}

void RenaiWidgetCharGenBlood::SetBloodType(int type)
{
    // Keeps myBloodType within 0 to 4, which the array index in UpdateBloodTypeButtons relies on.
    // A refused number leaves the earlier choice standing.
    if (type < 1 || type > 4)
    {
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING, "Invalid blood type.");
        return;
    }
    myBloodType = type;
}

void RenaiWidgetCharGenBlood::UpdateBloodTypeButtons()
{
    RenaiButtonAnimationManager* animations = RenaiButtonAnimationManager::GetSingleton();
    // Switching all four off first means the previously active button need not be remembered.
    for (CEGUI::PushButton* button : myButtons)
        animations->SetActive(button, false);
    // The number is still 0 if no SetBloodType call has succeeded, and 0 - 1 would index before
    // both arrays.
    if (myBloodType < 1 || myBloodType > 4)
        RenaiLogger::GetSingleton()->Fatal("Unknown blood type.");
    animations->SetActive(myButtons[myBloodType - 1], true);
    myText->setText(theTypes[myBloodType - 1].text);
}

bool RenaiWidgetCharGenBlood::HandleBloodButton(const CEGUI::EventArgs& args)
{
    const CEGUI::Window* pressed = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    // The position of the pressed button gives the type: buttonAB is at index 2, so it sets type
    // 3.
    for (int i = 0; i < 4; ++i)
        if (pressed == myButtons[i])
            SetBloodType(i + 1);
    UpdateBloodTypeButtons();
    return true;
}

bool RenaiWidgetCharGenBlood::HandleGenerate(const CEGUI::EventArgs&)
{
    // The remainders 0 to 3 become the types 1 to 4; a draw of 10 gives 10 % 4 + 1 = 3, type AB.
    SetBloodType(RenaiRandom() % 4 + 1);
    UpdateBloodTypeButtons();
    return true;
}

void RenaiWidgetCharGenBlood::Init()
{
    RenaiWidgetModalPanel::Init();
    int stored = Variable(story::kBloodType, "bloodtype")->value;
    if (stored < 0 || stored > 4)
    {
        // A save or story value no panel wrote: drawn anew, as when none was chosen yet.
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING, "Invalid blood type.");
        stored = 0;
    }
    if (stored == 0)
    {
        // The handler ignores its argument, so an empty one will do. The drawn type is not in the
        // story variable until Commit.
        HandleGenerate(CEGUI::EventArgs());
        return;
    }
    SetBloodType(stored);
    UpdateBloodTypeButtons();
}

void RenaiWidgetCharGenBlood::Enable()
{
    RenaiWidgetModalPanel::Enable();
}

void RenaiWidgetCharGenBlood::Commit()
{
    RenaiWidgetModalPanel::Commit();
    // The number is at most 4, so narrowing it to 16 bits loses nothing.
    Variable(story::kBloodType, "bloodtype")->value = static_cast<int16_t>(myBloodType);
}

bool RenaiWidgetCharGenBlood::HandleBack(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleBack(args);
}

bool RenaiWidgetCharGenBlood::HandleNext(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleNext(args);
}

bool RenaiWidgetCharGenBlood::HandleDone(const CEGUI::EventArgs& args)
{
    return RenaiWidgetModalPanel::HandleDone(args);
}
