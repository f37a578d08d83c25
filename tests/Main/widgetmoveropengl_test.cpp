/*
 * Drives the movers that animate OpenGL-drawn widgets and checks sweep, colour, rotation, depth,
 * trails, disk radius and clean-up, tick by tick. Tests attach a recording disk, hand movers to
 * the shared mover manager and call its Tick; the recorded setter names then show which operations
 * ran and how often. A mover of n steps writes n + 1 times, with progress 0/n to n/n, and leaves
 * the manager on the tick after that. Managers and engine are singletons shared between tests, so
 * the fixture empties the mover manager before it deletes its widgets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Main/config.h"
#include "Main/engine.h"
#include "Main/particlegroupwidgetmove.h"
#include "Main/particlemanager.h"
#include "Main/projection.h"
#include "Main/widgetactivitytoken.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmoveropengl.h"
#include "Main/widgetpartialdisk.h"
#include "Toolkit/windowhelpers.h"
#include "toolkitfixture.h"

namespace {

// A disk that notes every setter the movers reach, so a test sees they go through the virtual
// operations.
class ProbeDisk : public RenaiWidgetPartialDisk
{
public:
    explicit ProbeDisk(const char* name) : RenaiWidgetPartialDisk(32, 1, name) {}
    void SetRed(float v) override
    {
        myCalls.push_back("red");
        RenaiWidgetOpenGL::SetRed(v);
    }
    void SetGreen(float v) override
    {
        myCalls.push_back("green");
        RenaiWidgetOpenGL::SetGreen(v);
    }
    void SetBlue(float v) override
    {
        myCalls.push_back("blue");
        RenaiWidgetOpenGL::SetBlue(v);
    }
    void SetAlpha(float v) override
    {
        myCalls.push_back("alpha");
        RenaiWidgetOpenGL::SetAlpha(v);
    }
    void SetZ(float v) override
    {
        myCalls.push_back("z");
        RenaiWidgetOpenGL::SetZ(v);
    }
    void SetRotationAngle(float v) override
    {
        myCalls.push_back("angle");
        RenaiWidgetOpenGL::SetRotationAngle(v);
    }
    void SetRotationAngleX(float v) override
    {
        myCalls.push_back("angleX");
        RenaiWidgetOpenGL::SetRotationAngleX(v);
    }
    void SetRotationAngleY(float v) override
    {
        myCalls.push_back("angleY");
        RenaiWidgetOpenGL::SetRotationAngleY(v);
    }
    void SetRotationAngleZ(float v) override
    {
        myCalls.push_back("angleZ");
        RenaiWidgetOpenGL::SetRotationAngleZ(v);
    }
    void SetRotationAxisVector(float x, float y, float z) override
    {
        myCalls.push_back("axis");
        RenaiWidgetOpenGL::SetRotationAxisVector(x, y, z);
        // Stays empty until the first call, so a size of 3 also proves that an axis was set.
        myAxis = {x, y, z};
    }
    void SetUseFixedAxes(bool use) override
    {
        myCalls.push_back("fixed");
        RenaiWidgetOpenGL::SetUseFixedAxes(use);
    }
    void SetSweep(float v) override
    {
        myCalls.push_back("sweep");
        RenaiWidgetPartialDisk::SetSweep(v);
    }

    // Calls of one setter, in order.
    int Count(const std::string& name) const
    {
        int n = 0;
        // Whole names are compared, so counting "angle" does not pick up "angleX", "angleY" or
        // "angleZ".
        for (const std::string& call : myCalls)
            n += call == name ? 1 : 0;
        return n;
    }

    std::vector<std::string> myCalls;
    std::vector<float> myAxis;
};

class OpenGLMoverTest : public NullToolkitTest
{
protected:
    void TearDown() override
    {
        // The movers were given plain pointers to the disks, so they have to go before the disks
        // are deleted below.
        Movers()->Clear();
        for (auto& w : myWidgets)
        {
            // A disk that has already been detached has no parent to call.
            if (w->getParent() != nullptr)
                w->getParent()->removeChild(w.get());
        }
        // Deletes the disks while the toolkit is still up; the base TearDown has to come after
        // this.
        myWidgets.clear();
        NullToolkitTest::TearDown();
    }

    static RenaiWidgetMoverManager* Movers() { return RenaiWidgetMoverManager::GetSingleton(); }

    // Built with new, held here and detached before the root goes.
    ProbeDisk* Attach(const char* name, CEGUI::Window* parent = nullptr)
    {
        auto* w = new ProbeDisk(name);
        // The unique_ptr in myWidgets is the one owner. Without this the parent would destroy the
        // disk as well, and it would be deleted twice.
        w->setDestroyedByParent(false);
        (parent ? parent : myRoot)->addChild(w);
        myWidgets.emplace_back(w);
        return w;
    }

    static void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            Movers()->Tick();
    }

    std::vector<std::unique_ptr<ProbeDisk>> myWidgets;
};

}  // namespace

TEST_F(OpenGLMoverTest, ClockEmptiesLinearlyWhileTurningFromGreenToRed)
{
    ProbeDisk* disk = Attach("clock");
    disk->setAlpha(0.75f);
    // Built while the sweep is still its default 0. A start value taken here would give a run from
    // 0 to 0, and the half-way check of 180 would fail.
    auto* sweep = new RenaiWidgetMoverOpenGLPartialDisk(disk, 0.0f, 20, 0, false);
    auto* colour = new RenaiWidgetMoverOpenGLColor(disk, 1.0f, 0.0f, 0.0f, 20, 0, false);
    // The starting state is read on the first step, not at construction.
    disk->SetSweep(360.0f);
    disk->SetColor(0.0f, 1.0f, 0.0f, 0.75f);
    Movers()->Add(sweep, nullptr, true);
    Movers()->Add(colour, nullptr, true);
    // The SetSweep and SetColor calls above were recorded too; dropping them leaves the counts
    // below to the movers alone.
    disk->myCalls.clear();

    Ticks(11);  // the eleventh step has progress 10/20
    // 360 * (1 - 10/20) = 180, and red and green are both half-way between 0 and 1.
    EXPECT_FLOAT_EQ(disk->GetSweep(), 180.0f);
    EXPECT_FLOAT_EQ(disk->GetRed(), 0.5f);
    EXPECT_FLOAT_EQ(disk->GetGreen(), 0.5f);
    EXPECT_FLOAT_EQ(disk->GetBlue(), 0.0f);
    // Step 21 has progress 20/20 and writes the exact end values.
    Ticks(10);
    EXPECT_FLOAT_EQ(disk->GetSweep(), 0.0f);
    EXPECT_FLOAT_EQ(disk->GetRed(), 1.0f);
    EXPECT_FLOAT_EQ(disk->GetGreen(), 0.0f);
    // The last step does not remove the movers; the next tick does, without another write, which
    // is why the counts below stay at 21.
    EXPECT_FALSE(Movers()->IsEmpty());
    Ticks(1);
    EXPECT_TRUE(Movers()->IsEmpty());

    // Every change went through the setters, one per step; the alpha was never touched.
    EXPECT_EQ(disk->Count("sweep"), 21);
    EXPECT_EQ(disk->Count("red"), 21);
    EXPECT_EQ(disk->Count("blue"), 21);
    EXPECT_EQ(disk->Count("alpha"), 0);
    EXPECT_FLOAT_EQ(disk->GetAlpha(), 0.75f);
    EXPECT_FLOAT_EQ(disk->getAlpha(), 0.75f);
}

TEST_F(OpenGLMoverTest, SpinnerAxisPointsFromTheTopLeftToThePointWithYNegated)
{
    ProbeDisk* w = Attach("token");
    setRelativeArea(w, 0.5f, 0.5f, 0.1f, 0.1f);
    // The arguments after the widget are the steps, the number of turns and the point x, y, z that
    // the axis aims at.
    Movers()->Add(new RenaiWidgetMoverOpenGLSpinner(w, 20, 1.0f, 0.5f, 0.25f, 0.0f, 0, false),
                  nullptr, true);
    Ticks(1);
    // Stops the test here if no axis was set, since the lines below index the vector.
    ASSERT_EQ(w->myAxis.size(), 3u);
    // Zero because the axis starts at the left edge, 0.5, which is also the point's x. From the
    // centre, at 0.55, it would lean to the left.
    EXPECT_NEAR(w->myAxis[0], 0.0f, 1e-4f);
    // The point's y of 0.25 is used as -0.25, so the axis spans from 0.5 up to -0.25, three
    // quarters of the screen height. It is positive because 3D y grows upwards while screen y
    // grows downwards.
    EXPECT_NEAR(w->myAxis[1], 23.0625f, 1e-4f);
    EXPECT_NEAR(w->myAxis[2], 0.0f, 1e-4f);

    // At another depth both ends move: b at the widget's depth, p at the point's.
    ProbeDisk* deep = Attach("deep");
    // A top-left of (0.25, 0) and a point of (0.75, 0.5) keep x and y both non-zero, and the
    // depths 0.5 and -1 do the same for z.
    setRelativeArea(deep, 0.25f, 0.0f, 0.1f, 0.1f);
    deep->SetZ(0.5f);
    Movers()->Add(new RenaiWidgetMoverOpenGLSpinner(deep, 20, 1.0f, 0.75f, 0.5f, -1.0f, 0, false),
                  nullptr, true);
    Ticks(1);
    ASSERT_EQ(deep->myAxis.size(), 3u);
    EXPECT_NEAR(deep->myAxis[0], ScreenTo3DX(0.75f, -1.0f) - ScreenTo3DX(0.25f, 0.5f), 1e-4f);
    EXPECT_NEAR(deep->myAxis[1], ScreenTo3DY(-0.5f, -1.0f) - ScreenTo3DY(0.0f, 0.5f), 1e-4f);
    EXPECT_NEAR(deep->myAxis[2], ScreenTo3DZ(-1.0f) - ScreenTo3DZ(0.5f), 1e-4f);
}

TEST_F(OpenGLMoverTest, SpinnersTurnWithTheQuinticCurveAndEndWithinOneTurn)
{
    struct Case
    {
        // The end angle is the remainder of 360 * turns + start divided by 360: 0.25 turns from 30
        // give 90 + 30 = 120, and -0.25 turns give -90 + 30 = -60.
        float turns, start, end;
    };
    const Case cases[] = {
        {5.0f, 0.0f, 0.0f},      // 1800 degrees, back where it began
        {5.0f, 45.0f, 45.0f},    //
        {0.25f, 30.0f, 120.0f},  //
        {-0.25f, 30.0f, -60.0f}  // the remainder keeps the dividend's sign
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.turns);
        // The index makes the names differ; the disks of earlier cases stay attached to the root
        // until TearDown, and siblings need distinct names.
        ProbeDisk* w = Attach(("spin" + std::to_string(&c - cases)).c_str());
        w->SetRotationAngle(c.start);
        // Removes the record of the start angle set just above, so that 21 counts the mover's
        // steps.
        w->myCalls.clear();
        Movers()->Add(new RenaiWidgetMoverOpenGLSpinner(w, 20, c.turns, 0.5f, 0.5f, 1.0f, 0, false),
                      nullptr, true);
        Ticks(11);
        // Half-way the quintic curve is at one half.
        EXPECT_NEAR(w->GetRotationAngle(), std::fmod(360.0f * c.turns * 0.5f + c.start, 360.0f),
                    1e-3f);
        Ticks(10);
        EXPECT_NEAR(w->GetRotationAngle(), c.end, 1e-3f);
        EXPECT_EQ(w->Count("angle"), 21);
    }

    // Fixed axes: each angle turns on its own; the mover leaves the choice of axes alone.
    ProbeDisk* f = Attach("fixed");
    f->SetRotationAngleX(10.0f);
    f->SetRotationAngleY(20.0f);
    f->SetRotationAngleZ(30.0f);
    f->myCalls.clear();
    // The three numbers after the steps are turns about x, y and z.
    Movers()->Add(new RenaiWidgetMoverOpenGLFixedAxisSpinner(f, 20, 1.0f, 0.5f, -0.25f, 0, false),
                  nullptr, true);
    Ticks(3);
    // The third tick is the step with progress 2/20, hence 2 and not 3. Half a turn about y adds
    // 180 degrees times the eased value.
    const float v = RenaiWidgetMover::EasingFunctionInOutQuintic(2, 20);
    EXPECT_NEAR(f->GetRotationAngleY(), 20.0f + 180.0f * v, 1e-3f);
    // Completes the 21 steps: x makes a full turn back to 10, y ends at 20 + 180 = 200 and z at 30
    // - 90 = -60.
    Ticks(18);
    EXPECT_NEAR(f->GetRotationAngleX(), 10.0f, 1e-3f);
    EXPECT_NEAR(f->GetRotationAngleY(), 200.0f, 1e-3f);
    EXPECT_NEAR(f->GetRotationAngleZ(), -60.0f, 1e-3f);
    EXPECT_EQ(f->Count("fixed"), 0);
    EXPECT_EQ(f->Count("angleZ"), 21);
    EXPECT_EQ(f->Count("angle"), 0);
}

TEST_F(OpenGLMoverTest, OpenGLSlideTrailsLikeAWindowSlideAndEndsAtItsDepth)
{
    // The root fills the configured screen.
    RenaiConfig* config = RenaiConfig::GetSingleton();
    // Rectangles below are divided by the configured screen size to get screen fractions, which is
    // right only if the root has that size in pixels.
    myRoot->setArea(CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0),
                                 CEGUI::UDim(0, config->GetInt("ScreenWidth")),
                                 CEGUI::UDim(0, config->GetInt("ScreenHeight"))));
    RenaiParticleManager* particles = RenaiParticleManager::GetSingleton();
    // Lets groups left in the shared manager die out, as the test counts groups and takes them by
    // position. The limit of 100 keeps a group that never ends from hanging the test.
    for (int i = 0; i < 100 && !particles->GetForegroundGroups().empty(); ++i)
        particles->Tick();

    // The same slide of a plain window and of a widget on its way to the front.
    CEGUI::Window* plain = Create("DefaultWindow", "plain");
    setRelativeArea(plain, 0.1f, 0.2f, 0.2f, 0.1f);
    ProbeDisk* token = Attach("flying");
    setRelativeArea(token, 0.1f, 0.2f, 0.2f, 0.1f);
    // This call is recorded as well and is part of the count of "z" at the end.
    token->SetZ(-0.5f);
    Movers()->Add(new RenaiWidgetMoverLinear(plain, 0.7f, 0.6f, 30, 0, false, true, nullptr, false),
                  nullptr, true);
    Movers()->Add(new RenaiWidgetMoverOpenGLLinear(token, 0.7f, 0.6f, 0.8f, 30, 0, false, true,
                                                   nullptr, false),
                  nullptr, true);
    // The first step starts both trails. Groups come in the order the movers were added: the plain
    // window's in front, the widget's at the back.
    Movers()->Tick();
    const auto& groups = particles->GetForegroundGroups();
    ASSERT_EQ(groups.size(), 2u);
    auto* plainTrail = dynamic_cast<RenaiParticleGroupWidgetMove*>(groups.front());
    auto* tokenTrail = dynamic_cast<RenaiParticleGroupWidgetMove*>(groups.back());
    ASSERT_NE(plainTrail, nullptr);
    ASSERT_NE(tokenTrail, nullptr);

    // Fresh particles of both trails come from the window's rectangle at depth 0, whatever the
    // widget's depth; velocities move them at most 0.12 in their first tick.
    const auto expectFromWindow = [&](const RenaiParticleGroupWidgetMove* trail,
                                      CEGUI::Window* window) {
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        const float w = static_cast<float>(config->GetInt("ScreenWidth"));
        const float h = static_cast<float>(config->GetInt("ScreenHeight"));
        // Particles are read from the group inside the trail, where age 1 marks those that have
        // had exactly one tick.
        const rpart::Group* kit = trail->GetKitGroup();
        int fresh = 0;
        for (size_t i = 0; i < kit->Size(); ++i)
        {
            const rpart::Particle& p = kit->Data()[i];
            // Older particles were emitted while the window was somewhere else, so they cannot be
            // held against its present rectangle.
            if (p.age != 1.0f)
                continue;
            ++fresh;
            // The margin of 0.13 is the 0.12 a particle can travel in its first tick plus a little
            // for rounding.
            EXPECT_GE(p.pos.x, ScreenTo3DX(area.left() / w, 0.0f) - 0.13f);
            EXPECT_LE(p.pos.x, ScreenTo3DX(area.right() / w, 0.0f) + 0.13f);
            // The top edge gives the upper limit, because a smaller screen y is a larger 3D y.
            EXPECT_LE(p.pos.y, ScreenTo3DY(area.top() / h, 0.0f) + 0.13f);
            EXPECT_GE(p.pos.y, ScreenTo3DY(area.bottom() / h, 0.0f) - 0.13f);
            EXPECT_NEAR(p.pos.z, ScreenTo3DZ(0.0f), 0.13f);
        }
        // Returned so that the caller can tell a passed check from one that found no particles to
        // look at.
        return fresh;
    };
    int fresh = 0;
    // With the tick above this makes 32 mover ticks: 31 steps from 0/30 to 30/30 and one that
    // removes the movers.
    for (int tick = 0; tick < 31; ++tick)
    {
        // Particles tick and are compared before the movers step again, so the windows stand still
        // between the two.
        particles->Tick();
        // The depth must not change how many particles are emitted or how long they live.
        EXPECT_EQ(tokenTrail->GetKitGroup()->Size(), plainTrail->GetKitGroup()->Size());
        const int plainFresh = expectFromWindow(plainTrail, plain);
        EXPECT_EQ(expectFromWindow(tokenTrail, token), plainFresh);
        fresh += plainFresh;
        EXPECT_FLOAT_EQ(getRelativeXPosition(token), getRelativeXPosition(plain));
        EXPECT_FLOAT_EQ(getRelativeYPosition(token), getRelativeYPosition(plain));
        Movers()->Tick();
    }
    // Without enough fresh particles the position checks in the loop would pass without testing
    // anything.
    EXPECT_GT(fresh, 10);
    // Stopping a trail ends its emission but does not drop the particles still in flight, so the
    // group is still there to be asked.
    EXPECT_GT(plainTrail->GetKitGroup()->Size(), 0u);
    EXPECT_TRUE(Movers()->IsEmpty());
    EXPECT_TRUE(tokenTrail->IsStopped());
    EXPECT_FLOAT_EQ(token->GetZ(), 0.8f);
    // The target is where the centre ends: 0.7 less half the width of 0.2 is 0.6, and 0.6 less
    // half the height of 0.1 is 0.55.
    EXPECT_FLOAT_EQ(getRelativeXPosition(token), 0.6f);
    EXPECT_FLOAT_EQ(getRelativeYPosition(token), 0.55f);
    // From its depth at the first step, one change per step.
    EXPECT_EQ(token->Count("z"), 32);
}

TEST_F(OpenGLMoverTest, DiskRadiusComesFromTheSideSmallerRelativeToTheParent)
{
    RenaiConfig* config = RenaiConfig::GetSingleton();
    // The expected radii are worked out for this screen size and mean nothing for another.
    ASSERT_EQ(config->GetInt("ScreenWidth"), 1024);
    ASSERT_EQ(config->GetInt("ScreenHeight"), 768);
    CEGUI::Window* parent = Create("DefaultWindow", "parent");
    parent->setArea(CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(0, 400),
                                 CEGUI::UDim(0, 300)));
    struct Case
    {
        float width, height;
    };
    // In the 400 x 300 parent, 100 x 50 is 1/4 by 1/6 and 50 x 100 is 1/8 by 1/3. The 50 pixel
    // side is the smaller share both times, so both disks get the same radius.
    for (const Case& c : {Case{100, 50}, Case{50, 100}})
    {
        SCOPED_TRACE(c.width);
        ProbeDisk* disk = Attach(c.width > c.height ? "wide" : "tall", parent);
        disk->setArea(CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(0, c.width),
                                   CEGUI::UDim(0, c.height)));
        EXPECT_NEAR(disk->GetRadius(), 0.7077f, 1e-4f);  // the other side would give 1.4154
    }
    // The radius follows the widget's depth.
    ProbeDisk* near = Attach("near", parent);
    near->setArea(CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(0, 100),
                               CEGUI::UDim(0, 50)));
    near->SetZ(1.0f);
    // Same size as the wide disk, but at depth 1 the radius is 20.5 times smaller. It is set after
    // the area, so the radius cannot be a value kept from the layout.
    EXPECT_NEAR(near->GetRadius(), 0.7077f / 20.5f, 1e-5f);
}

TEST_F(OpenGLMoverTest, WindowTypesNamesAndTexturesWithoutAnOpenGLRenderer)
{
    // Lives on the stack and is never given a parent, so nothing else tries to delete it.
    RenaiWidgetActivityToken token;
    EXPECT_EQ(token.getType(), "TavoniActivityToken");
    EXPECT_EQ(token.getName(), "ActivityToken");
    ProbeDisk* disk = Attach("timer");
    EXPECT_EQ(disk->getType(), "TavoniPartialDisk");
    // The name is optional and falls back to a fixed one, while the type does not depend on the
    // name.
    EXPECT_EQ(RenaiWidgetPartialDisk(32, 1).getName(), "PartialDisk");
    EXPECT_EQ(disk->GetStart(), 0.0f);
    EXPECT_EQ(disk->GetSweep(), 0.0f);

    // An image the toolkit does not know, and one whose texture is not an OpenGL texture.
    token.setImage("nothing", "texture");
    // 0 is OpenGL's name for no texture, so an image that cannot supply one yields a harmless
    // value instead of a failure.
    EXPECT_EQ(token.GetTexture(), 0u);
    token.setImage(nullptr);
    EXPECT_EQ(token.GetTexture(), 0u);
}

TEST_F(OpenGLMoverTest, MoversEndWhenAWidgetHeldByValueGoes)
{
    // Declared outside the inner block because the callback writes to it as the token goes, up to
    // the closing brace.
    bool surprised = false;
    {
        RenaiWidgetActivityToken token("held");
        // The block destroys the token; a parent deleting it as well would free a stack object.
        token.setDestroyedByParent(false);
        myRoot->addChild(&token);
        // The last argument is true here, and the engine reports busy for as long as this mover
        // runs.
        auto* spin = new RenaiWidgetMoverOpenGLSpinner(&token, 20, 1.0f, 0.5f, 0.5f, 0.0f, 0, true);
        // The two pointers after the callback are handed back to it as its arguments; the first is
        // the flag to set.
        spin->RegisterSurpriseRemovalCallback(
            [](void* flag, void*) { *static_cast<bool*>(flag) = true; }, &surprised, nullptr);
        Movers()->Add(spin, nullptr, true);
        Ticks(2);
        EXPECT_TRUE(RenaiEngine::get_instance()->IsBusy());
        // Detached before the token's lifetime ends, or the root would keep a pointer to a dead
        // child.
        myRoot->removeChild(&token);
    }
    EXPECT_TRUE(surprised);
    EXPECT_TRUE(Movers()->IsEmpty());
    EXPECT_FALSE(RenaiEngine::get_instance()->IsBusy());
    // One more tick must pass without reaching for the destroyed widget.
    Ticks(1);
}

// Each constructor is checked by itself, in a child process whose error output must match the
// text. No fixture is needed, as the constructor aborts before anything is animated, and the
// suffix DeathTest makes GoogleTest run this suite ahead of the others.
TEST(OpenGLMoverDeathTest, EveryMoverNeedsItsWidget)
{
    EXPECT_DEATH(RenaiWidgetMoverOpenGLColor(nullptr, 1, 0, 0, 5, 0, false),
                 "failed assertion `widget'");
    EXPECT_DEATH(RenaiWidgetMoverOpenGLLinear(nullptr, 0, 0, 0, 5, 0, false, false, nullptr, false),
                 "failed assertion `widget'");
    EXPECT_DEATH(RenaiWidgetMoverOpenGLSpinner(nullptr, 5, 1, 0, 0, 0, 0, false),
                 "failed assertion `widget'");
    EXPECT_DEATH(RenaiWidgetMoverOpenGLFixedAxisSpinner(nullptr, 5, 1, 1, 1, 0, false),
                 "failed assertion `widget'");
    EXPECT_DEATH(RenaiWidgetMoverOpenGLPartialDisk(nullptr, 0, 5, 0, false),
                 "failed assertion `widget'");
}
