// What every clicking test's set-up relies on: a press soon after the last on the same window is a
// double click to the toolkit, which a push button does not take as a press, and
// RenaiForgetClicks ends that run so the next press is a click however soon it comes.
#include "widgetfixture.h"

#include "../freshclicks.h"

#include <CEGUI/CEGUI.h>

TEST_F(WidgetTest, AClickAtOnceAfterTheClicksAreForgottenIsAClick)
{
    CEGUI::Window* button = CEGUI::WindowManager::getSingleton().createWindow("tavoni/Button");
    button->setArea(CEGUI::URect(CEGUI::UVector2(CEGUI::UDim(0, 100), CEGUI::UDim(0, 100)),
                                 CEGUI::UVector2(CEGUI::UDim(0, 200), CEGUI::UDim(0, 140))));
    Root()->addChild(button);
    int clicks = 0;
    button->subscribeEvent(CEGUI::PushButton::EventClicked, [&clicks](const CEGUI::EventArgs&) {
        ++clicks;
        return true;
    });
    // Two presses at once: the second is the first one's double click, no press of the button.
    Click(button);
    Click(button);
    EXPECT_EQ(clicks, 1);
    RenaiForgetClicks();
    Click(button);
    EXPECT_EQ(clicks, 2);
}
