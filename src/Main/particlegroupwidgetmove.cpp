/*
 * Emits particles from a moving window's area and lets them fall after it stops. Init stores the
 * mover and starts emission; each tick reads the window's present rectangle through the mover, so
 * the source follows it. Stop ends emission only: gravity and movement go on until the group is
 * empty, and then Done lets the manager delete it.
 */
#include "Main/particlegroupwidgetmove.h"

#include <CEGUI/Window.h>

#include "Main/config.h"
#include "Main/projection.h"
#include "Main/screenfader.h"
#include "Main/widgetmover.h"
#include "Utilities/assertion.h"

RenaiParticleGroupWidgetMove::RenaiParticleGroupWidgetMove(bool seasonal)
    : mySeasonal(seasonal),
      myVelocityDomain(std::make_unique<rpart::SphereDomain>(rpart::Vec3(0, 0.04f, 0), 0.08f, 0.0f))
{}

RenaiParticleGroupWidgetMove::~RenaiParticleGroupWidgetMove() = default;

int RenaiParticleGroupWidgetMove::Init(int maxParticles, float spawnPerTick, float nearDepth,
                                       float farDepth, RenaiWidgetMover* mover, RenaiModel* model,
                                       bool lit, bool spin, unsigned long lifespan)
{
    myNearDepth = nearDepth;
    myFarDepth = farDepth;
    myMover = mover;
    myStopped = false;
    return RenaiParticleGroupContinuous::Init(maxParticles, spawnPerTick, model, lit, spin,
                                              lifespan);
}

void RenaiParticleGroupWidgetMove::Stop()
{
    myStopped = true;
    // Dropped because the mover may be gone by the next tick; Tick does not touch it once stopped.
    myMover = nullptr;
}

void RenaiParticleGroupWidgetMove::SetVelocityDomain(const rpart::Domain& domain)
{
    myVelocityDomain = domain.Clone();
}

void RenaiParticleGroupWidgetMove::Tick()
{
    RenaiParticleGroupContinuous::Tick();
    rpart::Group* group = GetKitGroup();
    if (group == nullptr)
    {
        return;
    }
    if (!myStopped)
    {
        group->SetVelocity(*myVelocityDomain);
        group->SetRotVelocity(rpart::SphereDomain({0, 0, 0}, 2.0f, 0.4f));
        group->SetUp({0, 1, 0});

        CEGUI::Window* widget = myMover != nullptr ? myMover->GetWindow() : nullptr;
        // Until Stop is called the mover must have a window, which is read below without another
        // check.
        RENAI_ASSERT(widget);
        RenaiConfig* config = RenaiConfig::GetSingleton();
        const float screenWidth = static_cast<float>(config->GetInt("ScreenWidth"));
        const float screenHeight = static_cast<float>(config->GetInt("ScreenHeight"));
        const CEGUI::Rectf area = widget->getUnclippedOuterRect().get();
        // Pixels become screen fractions: a left edge of 200 on a width of 800 gives 0.25.
        const float x = area.left() / screenWidth;
        const float y = area.top() / screenHeight;
        const float w = area.getWidth() / screenWidth;
        const float h = area.getHeight() / screenHeight;
        // The height edge is negative because screen y runs down and model y up.
        const rpart::RectangleDomain source(
            {ScreenTo3DX(x, 0.0f), ScreenTo3DY(y, 0.0f), ScreenTo3DZ(0.0f)},
            {ScreenTo3DWidth(w, 0.0f), 0.0f, 0.0f}, {0.0f, ScreenTo3DHeight(-h, 0.0f), 0.0f});
        group->Source(mySpawnPerTick, source);
    }
    group->Gravity({0, theGravity, 0});
    group->Move(true);
}

void RenaiParticleGroupWidgetMove::Draw()
{
    // Nothing shows while the screen is faded; the particles keep moving meanwhile.
    if (RenaiScreenFader* fader = RenaiScreenFader::GetSingleton();
        fader != nullptr && fader->IsFaded())
    {
        return;
    }
    SetColor(mySeasonal ? theSeasonalColor() : CEGUI::Colour(1.0f, 1.0f, 1.0f, 1.0f));
    RenaiParticleGroup::Draw();
}

bool RenaiParticleGroupWidgetMove::Done()
{
    const rpart::Group* group = GetKitGroup();
    // A new group is stopped and has no kit group, which counts as done, so Init must run before
    // the manager's next tick. Tick sinks no particles, so they need a lifespan above 0 for the
    // group to empty.
    return myStopped && (group == nullptr || group->Size() == 0);
}
