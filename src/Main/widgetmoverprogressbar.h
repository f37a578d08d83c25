// Movers of progress bars: the value runs from one integer to another at a fixed speed, shown
// modulo a wrap, while the bar and its frame flash toward an increase or decrease colour.
// The stat variant also shows the level in the bar's circle and raises a "+n"/"-n" label.
#pragma once

#include "Main/widgetmover.h"

#include <CEGUI/Colour.h>

namespace CEGUI {
class ProgressBar;
}

class RenaiWidgetMoverProgressBar : public RenaiWidgetMover
{
public:
    RenaiWidgetMoverProgressBar(CEGUI::ProgressBar* bar, int from, int to, int wrap, float speed,
                                int delay, bool lockEngine);

    int NumTicksUntilDone() override;
    bool IsDone() override;
    void OnInit() override;
    void OnTick() override;

    virtual void SetColorSpeed(float speed);
    virtual void SetNeutralColor(const CEGUI::Colour& bar, const CEGUI::Colour& frame);
    virtual void SetIncreaseColor(const CEGUI::Colour& bar, const CEGUI::Colour& frame);
    virtual void SetDecreaseColor(const CEGUI::Colour& bar, const CEGUI::Colour& frame);
    virtual CEGUI::Colour CalculateColorIncrement(const CEGUI::Colour& from,
                                                  const CEGUI::Colour& to);
    virtual void SetBarColor(const CEGUI::Colour& colour);
    virtual void SetFrameColor(const CEGUI::Colour& colour);

    // The text written into the colour properties: "%.2X" of each component times 255, in
    // the order alpha, red, green, blue.
    static std::string FormatColour(const CEGUI::Colour& colour);

protected:
    CEGUI::ProgressBar* Bar() const;
    void RecomputeSteps();

    int myFrom;
    int myTo;
    float myCurrent;
    int myWrap;
    float myColorSpeed;
    int myRampUpEnd;
    int myRampDownStart;
    CEGUI::Colour myNeutralBarColor;
    CEGUI::Colour myNeutralFrameColor;
    CEGUI::Colour myBarColor;
    CEGUI::Colour myFrameColor;
    CEGUI::Colour myIncreaseBarColor;
    CEGUI::Colour myIncreaseFrameColor;
    CEGUI::Colour myIncreaseBarStep;
    CEGUI::Colour myIncreaseFrameStep;
    CEGUI::Colour myDecreaseBarColor;
    CEGUI::Colour myDecreaseFrameColor;
    CEGUI::Colour myDecreaseBarStep;
    CEGUI::Colour myDecreaseFrameStep;
    float mySpeed;
    bool myDone;
    int myStepCount;
};

class RenaiWidgetMoverEnergy : public RenaiWidgetMoverProgressBar
{
public:
    using RenaiWidgetMoverProgressBar::RenaiWidgetMoverProgressBar;
    void OnTick() override;
};

class RenaiWidgetMoverStat : public RenaiWidgetMoverProgressBar
{
public:
    using RenaiWidgetMoverProgressBar::RenaiWidgetMoverProgressBar;
    void OnTick() override;
    void OnDone() override;

    enum
    {
        CIRCLE_ID = 3,
        FLOATING_ID = 2
    };
};
