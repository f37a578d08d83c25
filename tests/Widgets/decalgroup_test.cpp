// Screen decals on the real skin and the main data file: the two layers fed through the engine's
// own notifier, the placing, fades and moves with their busy counts, and decals that go while
// movers still run on them.
#include "widgetfixture.h"

#include "Main/decal.h"
#include "Main/decalgroup.h"
#include "Main/engine.h"
#include "Main/particlegroupwidgetmove.h"
#include "Main/particlemanager.h"
#include "SerDes/serdestypes.h"
#include "Toolkit/framechange.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <memory>

namespace {

constexpr const char* kStar = "STARDECAL_TGA";
constexpr const char* kHearts = "HEARTSDECAL_TGA";
constexpr int kFront = SERDES_ORI_FRONT;
constexpr int kBack = SERDES_ORI_BACK;

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

class DecalGroupTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The front layer is sized so that a star is 0.2 x 0.1 of it; the back layer is the
        // whole screen.
        const RenaiDecal probe(kStar);
        const CEGUI::USize star = probe.getSize();
        myFrontWindow = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "front");
        myFrontWindow->setSize(CEGUI::USize(CEGUI::UDim(0, star.d_width.d_offset / 0.2f),
                                            CEGUI::UDim(0, star.d_height.d_offset / 0.1f)));
        Root()->addChild(myFrontWindow);
        myBackWindow = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "back");
        setRelativeArea(myBackWindow, 0, 0, 1, 1);
        Root()->addChild(myBackWindow);
        myFront = std::make_unique<RenaiDecalGroup>(kFront);
        myFront->SetWindow(myFrontWindow);
        myBack = std::make_unique<RenaiDecalGroup>(kBack);
        myBack->SetWindow(myBackWindow);
    }

    void TearDown() override
    {
        myFront.reset();
        myBack.reset();
        EXPECT_EQ(myFrontWindow->getChildCount(), 0u) << "the group takes its decals along";
        WidgetTest::TearDown();
    }

    // Ticks the movers until the script may go on; the number of ticks, or -1 after 200.
    static int TicksWhileBusy()
    {
        for (int tick = 1; tick <= 200; ++tick)
        {
            TickMovers();
            if (!EngineBusy())
                return tick;
        }
        return -1;
    }

    static bool Trailing()
    {
        for (RenaiParticleGroup* group :
             RenaiParticleManager::GetSingleton()->GetForegroundGroups())
            if (dynamic_cast<RenaiParticleGroupWidgetMove*>(group) != nullptr)
                return true;
        return false;
    }

    static float CentreX(CEGUI::Window* w)
    {
        return getRelativeXPosition(w) + 0.5f * getRelativeWidth(w);
    }
    static float CentreY(CEGUI::Window* w)
    {
        return getRelativeYPosition(w) + 0.5f * getRelativeHeight(w);
    }

    CEGUI::Window* myFrontWindow = nullptr;
    CEGUI::Window* myBackWindow = nullptr;
    std::unique_ptr<RenaiDecalGroup> myFront;
    std::unique_ptr<RenaiDecalGroup> myBack;
};

}  // namespace

TEST_F(DecalGroupTest, EachGroupTakesOnlyItsOwnLayer)
{
    Engine()->NotifyCmdShowDecal(kStar, kFront, 5, 0.5f, 0.5f);
    EXPECT_NE(myFront->Find(kStar), nullptr);
    EXPECT_EQ(myBack->Find(kStar), nullptr);
    EXPECT_EQ(myBackWindow->getChildCount(), 0u);
    EXPECT_GT(TicksWhileBusy(), 0);

    // Hides of a name never shown, or shown on the other layer, change nothing.
    Engine()->NotifyCmdHideDecal(kStar, kBack, 5);
    Engine()->NotifyCmdHideDecal(kHearts, kFront, 5);
    EXPECT_FALSE(EngineBusy());
    EXPECT_EQ(myFront->Find(kStar)->getAlpha(), 1.0f);
}

TEST_F(DecalGroupTest, BrokenCommandsAreFatal)
{
    const struct
    {
        const char* name;
        int where;
        int op;  // 0 show, 1 hide, 2 move
        int ticks;
        const char* text;
    } cases[] = {
        {kStar, 3, 0, 5, "(where == SERDES_ORI_BACK) || (where == SERDES_ORI_FRONT)"},
        {nullptr, kFront, 0, 5, "`string'"},
        {kStar, kFront, 0, -1, "`numTicks >= 0'"},
        {kStar, kFront, 2, 5, "`false'"},  // a move of a name not shown
    };
    for (const auto& c : cases)
    {
        EXPECT_DEATH(
            {
                if (c.op == 0)
                    Engine()->NotifyCmdShowDecal(c.name, c.where, c.ticks, 0.5f, 0.5f);
                else if (c.op == 1)
                    Engine()->NotifyCmdHideDecal(c.name, c.where, c.ticks);
                else
                    Engine()->NotifyCmdMoveDecal(c.name, c.where, c.ticks, 0.5f, 0.5f);
            },
            c.text)
            << "case " << (&c - cases);
    }
}

TEST_F(DecalGroupTest, ShowCentresTheDecalAndFadesItInWhileTheScriptWaits)
{
    myFront->CmdShowDecal(kStar, kFront, 10, 0.5f, 0.5f);
    RenaiDecal* decal = myFront->Find(kStar);
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->getParent(), myFrontWindow);
    EXPECT_EQ(decal->getUserData(), myFront.get());
    EXPECT_EQ(decal->GetImageResource(), kStar);
    EXPECT_NEAR(getRelativeWidth(decal), 0.2f, 1e-4f);
    EXPECT_NEAR(getRelativeHeight(decal), 0.1f, 1e-4f);
    EXPECT_NEAR(getRelativeXPosition(decal), 0.4f, 1e-4f);
    EXPECT_NEAR(getRelativeYPosition(decal), 0.45f, 1e-4f);
    EXPECT_EQ(decal->getAlpha(), 0.0f);
    EXPECT_TRUE(EngineBusy());

    TickMovers(5);
    EXPECT_GT(decal->getAlpha(), 0.0f);
    EXPECT_LT(decal->getAlpha(), 1.0f);
    EXPECT_TRUE(EngineBusy());
    const int ticks = 5 + TicksWhileBusy();
    EXPECT_GE(ticks, 10);
    EXPECT_LE(ticks, 12);
    EXPECT_EQ(decal->getAlpha(), 1.0f);
    EXPECT_TRUE(decal->isMousePassThroughEnabled());
}

TEST_F(DecalGroupTest, MoveCentresTheDecalOnTheTargetWithATrail)
{
    myFront->CmdShowDecal(kStar, kFront, 3, 0.5f, 0.5f);
    TicksWhileBusy();
    RenaiDecal* decal = myFront->Find(kStar);
    myFront->CmdMoveDecal(kStar, kFront, 20, 0.2f, 0.3f);
    EXPECT_TRUE(EngineBusy());
    TickMovers(10);
    EXPECT_TRUE(Trailing());
    EXPECT_GT(TicksWhileBusy(), 0);
    EXPECT_NEAR(CentreX(decal), 0.2f, 1e-4f);
    EXPECT_NEAR(CentreY(decal), 0.3f, 1e-4f);
    EXPECT_EQ(decal->getAlpha(), 1.0f);
}

// A one-tick mover steps twice (its start and its end) and goes on the tick after.
TEST_F(DecalGroupTest, ZeroTickCommandsTakeAsLongAsOneTick)
{
    const auto run = [this](int ticks) {
        std::vector<int> taken;
        myBack->CmdShowDecal(kHearts, kBack, ticks, 0.5f, 0.5f);
        EXPECT_TRUE(EngineBusy());
        taken.push_back(TicksWhileBusy());
        EXPECT_EQ(myBack->Find(kHearts)->getAlpha(), 1.0f);
        myBack->CmdMoveDecal(kHearts, kBack, ticks, 0.25f, 0.75f);
        EXPECT_TRUE(EngineBusy());
        taken.push_back(TicksWhileBusy());
        EXPECT_NEAR(CentreY(myBack->Find(kHearts)), 0.75f, 1e-4f);
        myBack->CmdHideDecal(kHearts, kBack, ticks);
        EXPECT_TRUE(EngineBusy());
        taken.push_back(TicksWhileBusy());
        EXPECT_EQ(myBack->Find(kHearts), nullptr);
        return taken;
    };
    const std::vector<int> zero = run(0);
    EXPECT_EQ(zero, run(1));
    for (int taken : zero)
        EXPECT_EQ(taken, 3);
}

TEST_F(DecalGroupTest, HideKeepsTheDecalUntilItsFadeEnds)
{
    myBack->CmdShowDecal(kHearts, kBack, 2, 0.5f, 0.5f);
    TicksWhileBusy();
    RenaiDecal* decal = myBack->Find(kHearts);
    myBack->CmdHideDecal(kHearts, kBack, 10);
    TickMovers(5);
    EXPECT_TRUE(EngineBusy());
    EXPECT_EQ(myBack->Find(kHearts), decal);
    EXPECT_LT(decal->getAlpha(), 1.0f);
    // Still shown, so still movable while it fades.
    myBack->CmdMoveDecal(kHearts, kBack, 2, 0.1f, 0.1f);
    EXPECT_GT(TicksWhileBusy(), 0);
    EXPECT_EQ(myBack->Find(kHearts), nullptr);
    EXPECT_EQ(myBack->GetHeldCount(), 0u);
    EXPECT_EQ(myBackWindow->getChildCount(), 0u);

    myBack->CmdHideDecal(kHearts, kBack, 10);
    EXPECT_FALSE(EngineBusy());
}

TEST_F(DecalGroupTest, ShowingANameAgainKeepsTheNewerDecal)
{
    myFront->CmdShowDecal(kStar, kFront, 4, 0.3f, 0.3f);
    TicksWhileBusy();
    RenaiDecal* older = myFront->Find(kStar);

    // Shown again while shown: the older one fades out and goes.
    myFront->CmdShowDecal(kStar, kFront, 8, 0.6f, 0.6f);
    RenaiDecal* newer = myFront->Find(kStar);
    EXPECT_NE(newer, older);
    EXPECT_EQ(myFrontWindow->getChildCount(), 2u);
    EXPECT_GT(TicksWhileBusy(), 0);
    EXPECT_EQ(myFront->Find(kStar), newer);
    EXPECT_EQ(myFront->GetHeldCount(), 1u);
    EXPECT_EQ(newer->getAlpha(), 1.0f);

    // Shown again while fading out: the fade-out's end leaves the newer one alone.
    myFront->CmdHideDecal(kStar, kFront, 10);
    TickMovers(2);
    myFront->CmdShowDecal(kStar, kFront, 20, 0.5f, 0.5f);
    RenaiDecal* newest = myFront->Find(kStar);
    TickMovers(12);
    EXPECT_EQ(myFront->Find(kStar), newest);
    EXPECT_EQ(myFront->GetHeldCount(), 1u);
    EXPECT_EQ(myFrontWindow->getChildCount(), 1u);
    EXPECT_GT(TicksWhileBusy(), 0);
    EXPECT_EQ(newest->getAlpha(), 1.0f);
}

TEST_F(DecalGroupTest, DecalsGoSafelyWhileMoversRunOnThem)
{
    // A hide during a fade-out, and a move that outlives the fade-out.
    myFront->CmdShowDecal(kStar, kFront, 2, 0.5f, 0.5f);
    TicksWhileBusy();
    myFront->CmdMoveDecal(kStar, kFront, 40, 0.1f, 0.1f);
    myFront->CmdHideDecal(kStar, kFront, 6);
    TickMovers(3);
    myFront->CmdHideDecal(kStar, kFront, 30);
    EXPECT_LE(TicksWhileBusy(), 8) << "the decal and its move go with the first fade-out";
    EXPECT_EQ(myFront->GetHeldCount(), 0u);
    EXPECT_EQ(myFrontWindow->getChildCount(), 0u);

    // RemoveAll in the middle of a move, a fade-in and a fade-out.
    myFront->CmdShowDecal(kStar, kFront, 2, 0.5f, 0.5f);
    myBack->CmdShowDecal(kHearts, kBack, 2, 0.5f, 0.5f);
    TicksWhileBusy();
    myFront->CmdMoveDecal(kStar, kFront, 40, 0.1f, 0.1f);
    myFront->CmdShowDecal(kHearts, kFront, 40, 0.5f, 0.5f);
    myBack->CmdHideDecal(kHearts, kBack, 40);
    TickMovers(5);
    myFront->RemoveAll();
    myBack->RemoveAll();
    EXPECT_FALSE(EngineBusy());
    EXPECT_EQ(myFrontWindow->getChildCount(), 0u);
    EXPECT_EQ(myBackWindow->getChildCount(), 0u);
    TickMovers(60);

    // A group that goes with decals still fading releases the script.
    myFront->CmdShowDecal(kStar, kFront, 40, 0.5f, 0.5f);
    myFront->CmdHideDecal(kStar, kFront, 40);
    myFront.reset();
    EXPECT_FALSE(EngineBusy());
    TickMovers(60);
    myFront = std::make_unique<RenaiDecalGroup>(kFront);
}

// A decal's picture fills its window's own area, unclipped: each change of its opacity marks
// all of that area, also where it hangs out of its layer, so that frames with a decal fading are
// drawn by areas.
TEST_F(DecalGroupTest, ADecalFadingMarksItsOwnArea)
{
    myFront->CmdShowDecal(kStar, kFront, 10, 0.95f, 0.5f);  // its right part off the layer
    RenaiDecal* decal = myFront->Find(kStar);
    ASSERT_NE(decal, nullptr);
    RenaiTakeFrameDamage();
    TickMovers(3);
    const RenaiFrameDamage damage = RenaiTakeFrameDamage();
    EXPECT_FALSE(damage.whole);
    const CEGUI::Rectf rect = decal->getUnclippedOuterRect().get();
    ASSERT_GT(rect.right(), myFrontWindow->getOuterRectClipper().right());
    bool held = false;
    for (const RenaiFrameArea& area : damage.areas)
        held = held || (area.left <= rect.left() + 0.5f && area.top <= rect.top() + 0.5f &&
                        area.right >= rect.right() - 0.5f && area.bottom >= rect.bottom() - 0.5f);
    EXPECT_TRUE(held);
    TicksWhileBusy();
}
