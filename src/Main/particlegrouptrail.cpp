/*
 * Lays particles along the pointer's path: each move emits on a line back toward the last
 * position, while ticks let them fall.
 */
#include "Main/particlegrouptrail.h"

#include <cmath>

#include "Main/projection.h"

void RenaiParticleGroupTrail::SourceMove(float x, float y)
{
    // -1 marks an unset coordinate. Taking the current one instead makes the distance 0, so
    // nothing is emitted across a reset.
    if (myPreviousX == -1.0f)
    {
        myPreviousX = x;
    }
    if (myPreviousY == -1.0f)
    {
        myPreviousY = y;
    }
    const float dx = myPreviousX - x;
    const float dy = (myPreviousY - y) * 0.75f;  // the screen's aspect
    const float distance = std::sqrt(dx * dx + dy * dy);

    if (rpart::Group* group = GetKitGroup())
    {
        group->SetVelocity(rpart::SphereDomain({0, 0.04f, 0}, 0.08f, 0.0f));
        group->SetRotVelocity(rpart::SphereDomain({0, 0, 0}, 4.0f, 0.8f));
        group->SetUp({0, 1, 0});
        const rpart::LineDomain line(
            {ScreenTo3DX(x, 0.0f), ScreenTo3DY(y, 0.0f), ScreenTo3DZ(0.0f)},
            {ScreenTo3DX(x + dx, 0.0f), ScreenTo3DY(y + dy, 0.0f), ScreenTo3DZ(0.0f)});
        // Emission grows with the distance: a sideways move over a tenth of the screen's width
        // asks for 10 particles.
        group->Source(100.0f * distance, line);
    }
    myPreviousX = x;
    myPreviousY = y;
}

void RenaiParticleGroupTrail::SourceReset()
{
    myPreviousX = -1.0f;
    myPreviousY = -1.0f;
}

void RenaiParticleGroupTrail::Tick()
{
    if (rpart::Group* group = GetKitGroup())
    {
        group->Gravity({0, theGravity, 0});
        group->Move(true);
    }
    RenaiParticleGroup::Tick();
}

void RenaiParticleGroupTrail::Draw()
{
    // Read again at each draw, so the tint follows the game date.
    SetColor(theSeasonalColor());
    RenaiParticleGroup::Draw();
}
