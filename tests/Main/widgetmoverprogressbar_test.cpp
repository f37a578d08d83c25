/*
 * Checks the movers that run a progress bar from one value to another: the fill after each step,
 * the level number in the circle, the label that rises when a level is crossed, and the flash
 * colours. The fixture builds a bar with both child windows, and Run ticks the shared manager
 * while the bar is moving and collects its progress. The label's rise is a movement of its own
 * that goes on after Run returns. Colours are checked as text from FormatColour and again as CEGUI
 * parses them from the property.
 */
#include "Main/engine.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmoverprogressbar.h"
#include "toolkitfixture.h"

#include <CEGUI/widgets/ProgressBar.h>

#include <vector>

namespace {

// The top-left colour of a ColourRect property as the skin reads it, as ARGB.
uint32_t Shown(CEGUI::Window* window, const char* property)
{
    return CEGUI::PropertyHelper<CEGUI::ColourRect>::fromString(window->getProperty(property))
        .d_top_left.getARGB();
}

class ProgressMoverTest : public NullToolkitTest
{
protected:
    void SetUp() override
    {
        NullToolkitTest::SetUp();
        myBar = static_cast<CEGUI::ProgressBar*>(Create("test/ProgressBar", "bar"));
        myBar->setArea(CEGUI::URect(CEGUI::UDim(0.1f, 0), CEGUI::UDim(0.5f, 0),
                                    CEGUI::UDim(0.6f, 0), CEGUI::UDim(0.55f, 0)));
        myCircle = Create("test/StaticText", "circle", myBar);
        // The mover is handed just the bar; the circle and the label are told apart by these IDs.
        myCircle->setID(RenaiWidgetMoverStat::CIRCLE_ID);
        myCircle->setArea(CEGUI::URect(CEGUI::UDim(0.0f, 0), CEGUI::UDim(0.0f, 0),
                                       CEGUI::UDim(0.1f, 0), CEGUI::UDim(1.0f, 0)));
        myLabel = Create("test/StaticText", "floating", myBar);
        myLabel->setID(RenaiWidgetMoverStat::FLOATING_ID);
        myLabel->setArea(CEGUI::URect(CEGUI::UDim(0.0f, 0), CEGUI::UDim(0.0f, 0),
                                      CEGUI::UDim(0.2f, 0), CEGUI::UDim(1.0f, 0)));
        // Starts hidden, so a visible label later on is the mover's doing.
        myLabel->setVisible(false);
    }
    void TearDown() override
    {
        // Movers point at the bar and the label, so they are cleared before the base class takes
        // the windows down.
        Manager()->Clear();
        NullToolkitTest::TearDown();
    }
    static RenaiWidgetMoverManager* Manager()
    {
        return RenaiWidgetMoverManager::get_instance().get();
    }

    // Ticks until the given mover is gone, recording the bar's progress after each step.
    std::vector<float> Run(RenaiWidgetMover* mover)
    {
        Manager()->Add(mover, myBar, true);
        std::vector<float> shown;
        // The limit turns a mover that never ends into a wrong number of steps instead of a hang.
        for (int i = 0; i < 200 && Manager()->IsMoving(myBar); ++i)
        {
            Manager()->Tick();
            // The tick that removes the mover is left out, so the size is the number of steps
            // drawn.
            if (Manager()->IsMoving(myBar))
                shown.push_back(myBar->getProgress());
        }
        return shown;
    }

    CEGUI::ProgressBar* myBar = nullptr;
    CEGUI::Window* myCircle = nullptr;
    CEGUI::Window* myLabel = nullptr;
};

TEST_F(ProgressMoverTest, WithinOneLevelTheBarFillsAndNoLabelRises)
{
    // From 230 to 250 at 2 per tick is 10 steps. With 100 to a level the bar shows the remainder:
    // 232 gives 0.32 and 250 gives 0.50, while 250 / 100 gives level 2.
    const std::vector<float> shown =
        Run(new RenaiWidgetMoverStat(myBar, 230, 250, 100, 2.0f, 0, true));
    ASSERT_EQ(shown.size(), 10u);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_NEAR(shown[i], 0.32f + 0.02f * i, 1e-5f);
    EXPECT_EQ(myCircle->getText(), "2");
    EXPECT_TRUE(Manager()->IsEmpty());
    EXPECT_FALSE(myLabel->isVisible());
    // The mover was built with true as its last argument, so its end must also release the engine.
    EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
}

TEST_F(ProgressMoverTest, CrossingALevelWrapsTheBarAndRaisesTheLabel)
{
    struct Case
    {
        int from, to;
        const char* level;
        const char* label;
        const char* colour;
    };
    // Upwards the steps are 292, 294, 296, 298, 300 and so on; downwards 308, 306, 304, 302, 300.
    // The fourth shows 0.98 or 0.02 and the fifth 0. Both cases use the same windows, so the
    // second begins with the label hidden by the first.
    const Case cases[] = {
        {290, 310, "3", "+1", "tl:FF0FD60F tr:FF0FD60F bl:FF0FD60F br:FF0FD60F"},
        {310, 290, "2", "-1", "tl:FFD60F0F tr:FFD60F0F bl:FFD60F0F br:FFD60F0F"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Waits for the bar alone; the label is another window, and its movement is still under
        // way afterwards.
        const std::vector<float> shown =
            Run(new RenaiWidgetMoverStat(myBar, c.from, c.to, 100, 2.0f, 0, false));
        ASSERT_EQ(shown.size(), 10u);
        EXPECT_NEAR(shown[4], 0.0f, 1e-5f);  // the step that reaches 300
        EXPECT_NEAR(shown[3], c.from < c.to ? 0.98f : 0.02f, 1e-5f);
        EXPECT_EQ(myCircle->getText(), c.level);
        EXPECT_EQ(myLabel->getText(), c.label);
        EXPECT_EQ(myLabel->getProperty("TextColours"), c.colour);
        // the label's rise holds the script until it has faded out and hidden itself
        EXPECT_TRUE(RenaiEngine::GetSingleton()->IsBusy());
        Manager()->Tick();
        EXPECT_TRUE(myLabel->isVisible());
        // More ticks than the rise and fade need, so the final state is what gets checked.
        for (int i = 0; i < 100; ++i)
            Manager()->Tick();
        EXPECT_TRUE(Manager()->IsEmpty());
        EXPECT_FALSE(myLabel->isVisible());
        EXPECT_NEAR(myLabel->getAlpha(), 0.0f, 1e-5f);
        EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
    }
}

TEST_F(ProgressMoverTest, EqualValuesFinishAtOnceAndUnevenSpeedsClampToTheTarget)
{
    // With no distance to cover there is still one step, which draws the value, and the next tick
    // removes the mover.
    EXPECT_EQ(Run(new RenaiWidgetMoverEnergy(myBar, 40, 40, 100, 2.0f, 0, false)).size(), 1u);
    const std::vector<float> shown =
        Run(new RenaiWidgetMoverEnergy(myBar, 0, 10, 100, 3.0f, 0, false));
    // Steps of 3 give 3, 6, 9 and then 12, which is cut to the target of 10, hence four steps and
    // 0.10.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NEAR(shown.back(), 0.10f, 1e-5f);
}

TEST_F(ProgressMoverTest, FlashColoursRampAndReturnToNeutral)
{
    // 100 at 2 per tick makes 50 steps, enough for the colour to reach its peak and come back
    // before the mover ends.
    auto* mover = new RenaiWidgetMoverProgressBar(myBar, 0, 100, 1000, 2.0f, 0, false);
    mover->SetNeutralColor(CEGUI::Colour(1, 1, 1, 1), CEGUI::Colour(1, 1, 1, 1));
    mover->SetIncreaseColor(CEGUI::Colour(0, 1, 0, 1), CEGUI::Colour(0, 0, 1, 1));
    Manager()->Add(mover, myBar, true);
    for (int i = 0; i < 11; ++i)
        Manager()->Tick();
    // eleven steps of a tenth of the difference: 10% beyond the flash colour, clamped
    EXPECT_EQ(Shown(myBar, "ProgressColor"), 0xFF00FF00u);
    // The neutral colours must be back by the time the mover has gone.
    for (int i = 0; i < 100 && Manager()->IsMoving(myBar); ++i)
        Manager()->Tick();
    EXPECT_EQ(Shown(myBar, "ProgressColor"), 0xFFFFFFFFu);
    EXPECT_EQ(Shown(myBar, "FrameColor"), 0xFFFFFFFFu);
}

TEST(ProgressColourText, ComponentsAreTruncatedAndClamped)
{
    EXPECT_EQ(RenaiWidgetMoverProgressBar::FormatColour(CEGUI::Colour(1, 1, 1, 1)), "FFFFFFFF");
    // The order is alpha, red, green, blue: 0.06 * 255 = 15.3 gives 0F and 0.84 * 255 = 214.2
    // gives D6.
    EXPECT_EQ(RenaiWidgetMoverProgressBar::FormatColour(CEGUI::Colour(0.06f, 0.84f, 0.06f, 1)),
              "FF0FD60F");
    EXPECT_EQ(RenaiWidgetMoverProgressBar::FormatColour(CEGUI::Colour(-0.1f, 1.1f, 0, 1)),
              "FF00FF00");
}

TEST_F(ProgressMoverTest, AnOvershootingFlashStaysItsColourInTheSkinsColourProperty)
{
    // A large stat change overshoots a channel far beyond 1 (300 and 1000 in the game).
    for (float overshoot : {1.2f, 4.9f, -3.0f})
    {
        myBar->setProperty("ProgressColor", RenaiWidgetMoverProgressBar::FormatColour(
                                                CEGUI::Colour(0, overshoot, 0, 1)));
        // A negative channel ends at 0, which leaves opaque black.
        const uint32_t green = overshoot > 0 ? 0xFF00FF00u : 0xFF000000u;
        EXPECT_EQ(Shown(myBar, "ProgressColor"), green) << overshoot;
    }
}

}  // namespace
