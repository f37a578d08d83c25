/*
 * Drives the button animation manager one tick at a time and compares the frame a button shows
 * with a string of expected digits, one per tick. The suite set-up defines the pictures once; a
 * test then registers buttons through AddButton, passes mouse or active changes straight to the
 * manager and calls Run. The manager is a singleton shared by the tests, so removals are judged by
 * the change in a log count, not by its absolute value.
 */
#include "Main/buttonanimationmanager.h"
#include "Main/logger.h"
#include "toolkitfixture.h"

#include <CEGUI/BasicImage.h>
#include <CEGUI/widgets/PushButton.h>

#include <fstream>
#include <string>

namespace {

class ButtonAnimationTest : public NullToolkitTest
{
protected:
    static void SetUpTestSuite()
    {
        NullToolkitTest::SetUpTestSuite();
        auto& images = CEGUI::ImageManager::getSingleton();
        // The image manager refuses to create a name twice, so a repeated set-up must stop here;
        // "anim/1" stands for the whole set.
        if (images.isDefined("anim/1"))
            return;
        // Eight frames and a "ticksBetween" image three pixels wide.
        for (int i = 1; i <= 8; ++i)
            images.create("BasicImage", "anim/" + CEGUI::PropertyHelper<int>::toString(i));
        auto& gate =
            static_cast<CEGUI::BasicImage&>(images.create("BasicImage", "anim/ticksBetween"));
        gate.setArea(CEGUI::Rectf(0, 0, 3, 1));
    }

    CEGUI::PushButton* AddButton(const char* name, bool loop, bool activeDriven)
    {
        auto* button = static_cast<CEGUI::PushButton*>(Create("test/Button", name));
        Manager()->AddButton(button, "anim", loop, activeDriven, false);
        return button;
    }

    static RenaiButtonAnimationManager* Manager()
    {
        return RenaiButtonAnimationManager::get_instance().get();
    }

    // The three states must show the same picture; a mismatch fails the test but still returns a
    // number. substr(5) drops "anim/", so "anim/7" gives 7.
    static int Frame(CEGUI::Window* button)
    {
        const CEGUI::String image = button->getProperty("NormalImage");
        EXPECT_EQ(image, button->getProperty("HoverImage"));
        EXPECT_EQ(image, button->getProperty("PushedImage"));
        return std::stoi(image.substr(5).c_str());
    }

    // Ticks and records the frame after each tick.
    static std::string Run(CEGUI::Window* button, int ticks)
    {
        // One character per tick works because the frames run from 1 to 8; a frame 10 would add
        // two.
        std::string frames;
        for (int i = 0; i < ticks; ++i)
        {
            Manager()->Tick();
            frames += std::to_string(Frame(button));
        }
        return frames;
    }

    // Counts over the whole log file, earlier tests included, so callers take a count first and
    // look at the difference.
    static int RemovalsLogged()
    {
        std::ifstream log(RenaiLogger::GetSingleton()->GetLogFilePath());
        int count = 0;
        for (std::string line; std::getline(log, line);)
            count += line == "LOG: Removing button.";
        return count;
    }

    static void Hover(CEGUI::Window* button, bool on)
    {
        CEGUI::WindowEventArgs args(button);
        if (on)
            Manager()->HandleMouseEnter(args);
        else
            Manager()->HandleMouseLeave(args);
    }
};

TEST_F(ButtonAnimationTest, HoverWalksForwardEveryThreeTicksAndBackOnLeave)
{
    CEGUI::PushButton* b = AddButton("once", false, false);
    EXPECT_EQ(Frame(b), 1);
    Hover(b, true);
    // Frame 8 comes after seven steps of three ticks, at tick 21, and then holds.
    EXPECT_EQ(Run(b, 24), "112223334445556667778888");
    EXPECT_EQ(Run(b, 3), "888");
    Hover(b, false);
    EXPECT_EQ(Run(b, 24), "887776665554443332221111");
}

TEST_F(ButtonAnimationTest, LoopingButtonRunsOnToTheFirstFrameAfterLeave)
{
    CEGUI::PushButton* b = AddButton("loop", true, false);
    Hover(b, true);
    Run(b, 12);  // frame 5
    EXPECT_EQ(Frame(b), 5);
    Hover(b, false);
    // Goes on forward from frame 5: 8 keeps its three ticks, then tick 12 shows 1, where it stays.
    EXPECT_EQ(Run(b, 15), "556667778881111");
}

TEST_F(ButtonAnimationTest, ActiveDrivenButtonIgnoresTheMouse)
{
    CEGUI::PushButton* b = AddButton("active", false, true);
    Hover(b, true);
    EXPECT_EQ(Run(b, 6), "111111");
    Manager()->SetActive(b, true);
    EXPECT_EQ(Run(b, 6), "112223");
    Manager()->SetActive(b, false);
    // The run above ended on frame 3, so the button turns back from there without first walking to
    // 8.
    EXPECT_EQ(Run(b, 6), "332221");
}

TEST_F(ButtonAnimationTest, DestroyedButtonIsDroppedAtOnceAndOthersKeepAnimating)
{
    CEGUI::PushButton* gone = AddButton("gone", false, false);
    CEGUI::PushButton* kept = AddButton("kept", false, false);
    Hover(kept, true);
    const int before = RemovalsLogged();
    CEGUI::WindowManager::getSingleton().destroyWindow(gone);
    EXPECT_FALSE(Manager()->IsAnimating(gone));
    EXPECT_EQ(RemovalsLogged(), before + 1);
    // destroyWindow only moves the window to the dead pool; it is freed here, so the ticks below
    // would touch freed memory if the manager still held it.
    CEGUI::WindowManager::getSingleton().cleanDeadPool();
    EXPECT_EQ(Run(kept, 6), "112223");
    EXPECT_TRUE(Manager()->IsAnimating(kept));
}

TEST_F(ButtonAnimationTest, ButtonMovedToAnotherParentKeepsAnimating)
{
    CEGUI::Window* panel = Create("DefaultWindow", "panel");
    CEGUI::PushButton* b = AddButton("moved", false, false);
    panel->addChild(b);  // its name path is now root/panel/moved
    const int before = RemovalsLogged();
    Hover(b, true);
    EXPECT_EQ(Run(b, 6), "112223");
    EXPECT_TRUE(Manager()->IsAnimating(b));
    EXPECT_EQ(RemovalsLogged(), before);
}

TEST_F(ButtonAnimationTest, DestroyingTheParentEndsEveryButtonUnderIt)
{
    CEGUI::Window* panel = Create("DefaultWindow", "panel");
    CEGUI::PushButton* a = AddButton("a", false, false);
    CEGUI::PushButton* b = AddButton("b", true, false);
    panel->addChild(a);
    panel->addChild(b);
    CEGUI::WindowManager::getSingleton().destroyWindow(panel);
    EXPECT_FALSE(Manager()->IsAnimating(a));
    EXPECT_FALSE(Manager()->IsAnimating(b));
}

}  // namespace
