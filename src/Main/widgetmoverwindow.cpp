/*
 * Moves a window from the state read in OnInit to a target fixed at construction by writing a
 * blend of the two in each OnTick, with myValue as the blend factor: 0 gives the start and 1 the
 * target. The blinker is the exception and flips visibility by the ticks left. OnInit has to run
 * before the first OnTick, because the start values are placeholders until then. The sliding mover
 * also feeds a particle trail that the particle manager owns, so its own pointer is dropped when
 * the trail is stopped.
 */
#include "Main/widgetmoverwindow.h"

#include "Main/models.h"
#include "Main/particlegroupwidgetmove.h"
#include "Main/particlemanager.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/Window.h>

RenaiWidgetMoverFader::RenaiWidgetMoverFader(CEGUI::Window* widget, float alpha, int tickDuration,
                                             int delay, bool lockEngine)
    : RenaiWidgetMover(widget, tickDuration, delay, lockEngine),
      myStartAlpha(0.0f),
      myTargetAlpha(alpha)
{
    RENAI_ASSERT(widget);
}

void RenaiWidgetMoverFader::OnInit()
{
    myStartAlpha = myWindow->getAlpha();
}

void RenaiWidgetMoverFader::OnTick()
{
    // Fading from 1.0 to 0.2, a myValue of 0.5 gives 1.0 + (0.2 - 1.0) * 0.5 = 0.6.
    myWindow->setAlpha(myStartAlpha + (myTargetAlpha - myStartAlpha) * myValue);
}

bool RenaiWidgetMoverFader::StepsMarkTheirChanges() const
{
    // The toolkit marks a window whose alpha changed.
    return true;
}

RenaiWidgetMoverGrower::RenaiWidgetMoverGrower(CEGUI::Window* widget, float width, float height,
                                               int tickDuration, int delay, bool lockEngine)
    : RenaiWidgetMover(widget, tickDuration, delay, lockEngine),
      myStartWidth(0.0f),
      myStartHeight(0.0f),
      myTargetWidth(width),
      myTargetHeight(height)
{
    RENAI_ASSERT(widget);
    SetEasingFunction(EasingFunctionInOutQuintic);
}

void RenaiWidgetMoverGrower::OnInit()
{
    myStartWidth = getRelativeWidth(myWindow);
    myStartHeight = getRelativeHeight(myWindow);
}

void RenaiWidgetMoverGrower::OnTick()
{
    const float w = myStartWidth + (myTargetWidth - myStartWidth) * myValue;
    const float h = myStartHeight + (myTargetHeight - myStartHeight) * myValue;
    // The old size must be read before the setters below overwrite it; otherwise the differences
    // are zero and the window grows from its corner.
    const float oldW = getRelativeWidth(myWindow);
    const float oldH = getRelativeHeight(myWindow);
    setRelativeWidth(myWindow, w);
    setRelativeHeight(myWindow, h);
    // Half the growth is taken off the position to hold the centre still: from width 0.2 to 0.3, x
    // moves left by 0.05. Shifting the current position, not a stored one, lets another mover
    // slide the window at the same time.
    setRelativeXPosition(myWindow, getRelativeXPosition(myWindow) - 0.5f * (w - oldW));
    setRelativeYPosition(myWindow, getRelativeYPosition(myWindow) - 0.5f * (h - oldH));
}

bool RenaiWidgetMoverGrower::StepsMarkTheirChanges() const
{
    // The toolkit marks a window moved or sized: its parent's area, or the whole window.
    return true;
}

// The target is where the window's centre should end, not its corner. A move of one tick gets no
// trail even when particles are asked for.
RenaiWidgetMoverLinear::RenaiWidgetMoverLinear(CEGUI::Window* widget, float x, float y,
                                               int tickDuration, int delay, bool lockEngine,
                                               bool particles, RenaiModel* model, bool seasonal)
    : RenaiWidgetMover(widget, tickDuration, delay, lockEngine),
      myParticleGroup(nullptr),
      myParticles(particles && tickDuration != 1),
      myStartX(0.0f),
      myStartY(0.0f),
      myTargetX(x),
      myTargetY(y),
      myModel(model),
      mySeasonal(seasonal),
      myNumParticles(500),
      mySpawnPerTick(0.5f),
      myParticleLifespan(50)
{
    RENAI_ASSERT(widget);
    SetEasingFunction(EasingFunctionInOutQuintic);
}

// Covers a mover destroyed before OnDone: the group was handed a pointer to this mover in Init and
// must be stopped. After OnDone the pointer is already null and nothing happens.
RenaiWidgetMoverLinear::~RenaiWidgetMoverLinear()
{
    StopTrail();
}

void RenaiWidgetMoverLinear::OnInit()
{
    // The path is kept in centre coordinates, so x 0.1 with width 0.2 starts at 0.2.
    myStartX = getRelativeXPosition(myWindow) + 0.5f * getRelativeWidth(myWindow);
    myStartY = getRelativeYPosition(myWindow) + 0.5f * getRelativeHeight(myWindow);
    if (myParticles)
        StartTrail();
}

void RenaiWidgetMoverLinear::OnTick()
{
    // Half the present size is subtracted on each tick, so a window resized on the way stays
    // centred on its path. With centres 0.2 and 0.6, myValue 0.5 and width 0.2, the left edge
    // lands at 0.4 - 0.1 = 0.3.
    setRelativeXPosition(
        myWindow, myStartX + (myTargetX - myStartX) * myValue - 0.5f * getRelativeWidth(myWindow));
    setRelativeYPosition(
        myWindow, myStartY + (myTargetY - myStartY) * myValue - 0.5f * getRelativeHeight(myWindow));
}

void RenaiWidgetMoverLinear::OnDone()
{
    StopTrail();
}

bool RenaiWidgetMoverLinear::StepsMarkTheirChanges() const
{
    // The toolkit marks the window moved, the particle manager its trail.
    return true;
}

void RenaiWidgetMoverLinear::SetNumParticles(int count)
{
    myNumParticles = count;
}

void RenaiWidgetMoverLinear::SetSpawnPerTick(float rate)
{
    mySpawnPerTick = rate;
}

void RenaiWidgetMoverLinear::SetParticleLifespan(unsigned long ticks)
{
    myParticleLifespan = ticks;
}

void RenaiWidgetMoverLinear::SetVelocityDomain(const rpart::Domain& domain)
{
    // Keeps a clone, so the caller's domain need not outlive this call; a later call replaces the
    // earlier copy.
    myVelocityDomain = domain.Clone();
}

RenaiWidgetMoverLinearCorner::RenaiWidgetMoverLinearCorner(CEGUI::Window* widget, float x, float y,
                                                           int tickDuration, int delay,
                                                           bool lockEngine, bool particles,
                                                           RenaiModel* model, bool seasonal)
    : RenaiWidgetMoverLinear(widget, x, y, tickDuration, delay, lockEngine, particles, model,
                             seasonal)
{
    // Turns the wanted corner into the centre the base class aims at. The size is the one at
    // construction, so a window resized before the move ends finishes with its corner elsewhere.
    myTargetX = x + 0.5f * getRelativeWidth(widget);
    myTargetY = y + 0.5f * getRelativeHeight(widget);
}

RenaiWidgetMoverBlinker::RenaiWidgetMoverBlinker(CEGUI::Window* widget, int blinks,
                                                 int tickDuration, int delay, bool lockEngine)
    : RenaiWidgetMover(widget, tickDuration, delay, lockEngine), myBlinkPeriod(blinks)
{
    RENAI_ASSERT(widget);
}

void RenaiWidgetMoverBlinker::OnInit()
{
    // At least one tick, so a short duration cannot divide by zero.
    const int flips = 2 * myBlinkPeriod + 1;
    // Three blinks in 70 ticks make 7 flips, 10 ticks apart. The field changes meaning here from
    // count to period, so OnInit may run just once per mover.
    myBlinkPeriod = flips > 0 ? myTickDuration / flips : myTickDuration;
    if (myBlinkPeriod < 1)
        myBlinkPeriod = 1;
}

void RenaiWidgetMoverBlinker::OnTick()
{
    // Counting the ticks left, not those passed, puts the flips at multiples of the period before
    // the end.
    if (NumTicksUntilDone() % myBlinkPeriod == 0)
        myWindow->setVisible(!myWindow->isVisible());
}

void RenaiWidgetMoverBlinker::OnDone()
{
    // The window ends hidden, whichever state the last flip left it in.
    myWindow->setVisible(false);
}

bool RenaiWidgetMoverBlinker::StepsMarkTheirChanges() const
{
    // The toolkit marks a window shown or hidden.
    return true;
}

void RenaiWidgetMoverLinear::StartTrail()
{
    myParticleGroup = new RenaiParticleGroupWidgetMove(mySeasonal);
    RENAI_ASSERT(myParticleGroup);
    RenaiParticleManager::GetSingleton()->AddGroupToForeground(myParticleGroup);
    // Without a model of its own the trail uses the shared sparkle, looked up at the start of the
    // move.
    RenaiModel* model = myModel != nullptr ? myModel : RenaiModels::GetSingleton()->mySparkle;
    myParticleGroup->Init(myNumParticles, mySpawnPerTick, 0.0f, 0.0f, this, model, false, true,
                          myParticleLifespan);
    if (myVelocityDomain)
        myParticleGroup->SetVelocityDomain(*myVelocityDomain);
}

void RenaiWidgetMoverLinear::StopTrail()
{
    // The particle manager deletes the group once its last particle has died.
    if (myParticleGroup != nullptr)
    {
        myParticleGroup->Stop();
        // Forgetting the group makes a second call harmless and avoids a pointer to something the
        // manager may delete at any later time.
        myParticleGroup = nullptr;
    }
}
