/*
 * Moves a progress bar from one value to another at a fixed speed per tick, showing the value
 * within its current wrap, while the colours ramp toward an increase or decrease colour and back
 * to neutral. The setters turn the colours into per-tick steps, OnInit places the two ramps on the
 * tick axis, and OnTick moves value and colours together until the target is reached. The stat
 * variant also shows the number of whole wraps as text and, when that number has changed, hands
 * the manager a group that floats the difference upward and fades it out.
 */
#include "Main/widgetmoverprogressbar.h"

#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/widgets/ProgressBar.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
const CEGUI::Colour theWhite(1.0f, 1.0f, 1.0f, 1.0f);
const CEGUI::Colour theZero(0.0f, 0.0f, 0.0f, 0.0f);

CEGUI::Colour Scaled(const CEGUI::Colour& c, float s)
{
    return CEGUI::Colour(c.getRed() * s, c.getGreen() * s, c.getBlue() * s, c.getAlpha() * s);
}
}  // namespace

RenaiWidgetMoverProgressBar::RenaiWidgetMoverProgressBar(CEGUI::ProgressBar* bar, int from, int to,
                                                         int wrap, float speed, int delay,
                                                         bool lockEngine)
    : RenaiWidgetMover(bar, 1, delay, lockEngine),
      myFrom(from),
      myTo(to),
      myCurrent(static_cast<float>(from)),
      myWrap(wrap),
      myColorSpeed(0.1f),
      myRampUpEnd(0),
      myRampDownStart(0),
      myNeutralBarColor(theWhite),
      myNeutralFrameColor(theWhite),
      myBarColor(theWhite),
      myFrameColor(theWhite),
      myIncreaseBarColor(theWhite),
      myIncreaseFrameColor(theWhite),
      myIncreaseBarStep(theZero),
      myIncreaseFrameStep(theZero),
      myDecreaseBarColor(theWhite),
      myDecreaseFrameColor(theWhite),
      myDecreaseBarStep(theZero),
      myDecreaseFrameStep(theZero),
      mySpeed(speed),
      myDone(false),
      myStepCount(0)
{
    RENAI_ASSERT(bar);
    RENAI_ASSERT(speed > 0);
    // The end comes from myDone, which OnTick sets on reaching the target, so the duration of 1
    // given to the base class does not decide it.
    DisableTickCount();
}

CEGUI::ProgressBar* RenaiWidgetMoverProgressBar::Bar() const
{
    return static_cast<CEGUI::ProgressBar*>(myWindow);
}

int RenaiWidgetMoverProgressBar::NumTicksUntilDone()
{
    // The fraction is cut off: from 20 to 50 at speed 4 gives 7, while the eighth tick makes the
    // last, shortened step. The ramps in OnInit and OnTick are laid out with this number.
    return static_cast<int>(std::abs(static_cast<float>(myTo - myFrom)) / mySpeed);
}

bool RenaiWidgetMoverProgressBar::IsDone()
{
    return myDone;
}

void RenaiWidgetMoverProgressBar::SetColorSpeed(float speed)
{
    // Call this before the colour setters: steps already computed keep the old speed until one of
    // those runs, whereas OnInit takes the ramp length from the new one.
    myColorSpeed = speed;
}

CEGUI::Colour RenaiWidgetMoverProgressBar::CalculateColorIncrement(const CEGUI::Colour& from,
                                                                   const CEGUI::Colour& to)
{
    // The share of the distance covered in one tick: from 1.0 to 0.2 at speed 0.1 is -0.08, so ten
    // steps arrive. Negative steps are normal, and alpha is stepped like the other components.
    return Scaled(to - from, myColorSpeed);
}

void RenaiWidgetMoverProgressBar::RecomputeSteps()
{
    // All four steps are renewed whichever colour changed, since each depends on the neutral
    // colour as well. This lets the colour setters be called in any order.
    myIncreaseBarStep = CalculateColorIncrement(myNeutralBarColor, myIncreaseBarColor);
    myIncreaseFrameStep = CalculateColorIncrement(myNeutralFrameColor, myIncreaseFrameColor);
    myDecreaseBarStep = CalculateColorIncrement(myNeutralBarColor, myDecreaseBarColor);
    myDecreaseFrameStep = CalculateColorIncrement(myNeutralFrameColor, myDecreaseFrameColor);
}

void RenaiWidgetMoverProgressBar::SetNeutralColor(const CEGUI::Colour& bar,
                                                  const CEGUI::Colour& frame)
{
    myNeutralBarColor = bar;
    myNeutralFrameColor = frame;
    myBarColor = bar;
    myFrameColor = frame;
    RecomputeSteps();
    // The neutral colour shows at once, before the mover starts; the increase and decrease colours
    // appear only through the ramps.
    SetBarColor(myBarColor);
    SetFrameColor(myFrameColor);
}

void RenaiWidgetMoverProgressBar::SetIncreaseColor(const CEGUI::Colour& bar,
                                                   const CEGUI::Colour& frame)
{
    myIncreaseBarColor = bar;
    myIncreaseFrameColor = frame;
    RecomputeSteps();
}

void RenaiWidgetMoverProgressBar::SetDecreaseColor(const CEGUI::Colour& bar,
                                                   const CEGUI::Colour& frame)
{
    myDecreaseBarColor = bar;
    myDecreaseFrameColor = frame;
    RecomputeSteps();
}

std::string RenaiWidgetMoverProgressBar::FormatColour(const CEGUI::Colour& colour)
{
    // Each component is clamped to 0..255 (a flash may overshoot): a longer text would read as
    // opaque black in the skin's colour properties.
    auto component = [](float v) {
        return static_cast<uint32_t>(std::clamp(static_cast<int32_t>(v * 255.0f), 0, 255));
    };
    // Alpha comes first, two hexadecimal digits for each component: red 0.06, green 0.84, blue
    // 0.06 and alpha 1 give FF0FD60F.
    char text[40];
    std::snprintf(text, sizeof text, "%.2X%.2X%.2X%.2X", component(colour.getAlpha()),
                  component(colour.getRed()), component(colour.getGreen()),
                  component(colour.getBlue()));
    return text;
}

void RenaiWidgetMoverProgressBar::SetBarColor(const CEGUI::Colour& colour)
{
    RENAI_ASSERT(myWindow);
    myWindow->setProperty("ProgressColor", FormatColour(colour));
    myWindow->invalidate();
}

void RenaiWidgetMoverProgressBar::SetFrameColor(const CEGUI::Colour& colour)
{
    RENAI_ASSERT(myWindow);
    myWindow->setProperty("FrameColor", FormatColour(colour));
    myWindow->invalidate();
}

void RenaiWidgetMoverProgressBar::OnInit()
{
    const int n = NumTicksUntilDone();
    myBarColor = myNeutralBarColor;
    myFrameColor = myNeutralFrameColor;
    // The number of steps a full ramp takes, 10 at the default speed of 0.1.
    const int k = static_cast<int>(1.0f / myColorSpeed);
    // With n 30 and k 10 the colours rise in steps 0 to 10, hold, and fall from step 22 on. With n
    // 6 there is no room for two full ramps, so they rise in steps 0 to 3 and fall from step 5,
    // without reaching the full colour.
    if (n > k)
    {
        myRampUpEnd = k;
        myRampDownStart = n - k + 1;
    }
    else
    {
        myRampUpEnd = n / 2;
        myRampDownStart = n / 2 + 1;
    }
}

void RenaiWidgetMoverProgressBar::OnTick()
{
    const int n = NumTicksUntilDone();
    const int t = myStepCount;
    const bool rampUp = t <= myRampUpEnd && t <= n;
    const bool rampDown = t > myRampDownStart && t <= n;

    CEGUI::Colour barStep;
    CEGUI::Colour frameStep;
    // Equal ends take the other branch, where the first step is clamped back to the target, so the
    // mover is done after one tick.
    if (myTo > myFrom)
    {
        myCurrent += mySpeed;
        // The clamp makes the last step land exactly on the target, which the equality test
        // further down relies on to end the mover.
        if (myCurrent > static_cast<float>(myTo))
            myCurrent = static_cast<float>(myTo);
        barStep = myIncreaseBarStep;
        frameStep = myIncreaseFrameStep;
    }
    else
    {
        myCurrent -= mySpeed;
        if (myCurrent < static_cast<float>(myTo))
            myCurrent = static_cast<float>(myTo);
        barStep = myDecreaseBarStep;
        frameStep = myDecreaseFrameStep;
    }

    if (rampUp)
    {
        myBarColor = myBarColor + barStep;
        SetBarColor(myBarColor);
        myFrameColor = myFrameColor + frameStep;
        SetFrameColor(myFrameColor);
    }
    else if (rampDown)
    {
        myBarColor = myBarColor - barStep;
        SetBarColor(myBarColor);
        myFrameColor = myFrameColor - frameStep;
        SetFrameColor(myFrameColor);
    }

    RENAI_ASSERT(myWindow);
    // The fraction of the current wrap: with a wrap of 100, 250 shows as 0.5 and 200 as 0, an
    // empty bar at the start of the next round. The wrap must not be 0.
    const int value = static_cast<int>(myCurrent);
    Bar()->setProgress(static_cast<float>(value % myWrap) / static_cast<float>(myWrap));

    if (myCurrent == static_cast<float>(myTo))
    {
        myDone = true;
        // Written outright after the ramp step, so whatever the ramps have left over does not stay
        // on the bar.
        SetBarColor(myNeutralBarColor);
        SetFrameColor(myNeutralFrameColor);
    }
    // Counted last, so the first tick is step 0 of the ramps.
    ++myStepCount;
}

void RenaiWidgetMoverEnergy::OnTick()
{
    RenaiWidgetMoverProgressBar::OnTick();
    RENAI_ASSERT(myWindow);
}

void RenaiWidgetMoverStat::OnTick()
{
    RenaiWidgetMoverProgressBar::OnTick();
    RENAI_ASSERT(myWindow);
    RENAI_ASSERT(myWindow->isChild(CIRCLE_ID));
    char level[16];
    // The whole wraps, the counterpart of the remainder shown by the bar: 250 with a wrap of 100
    // reads 2.
    std::snprintf(level, sizeof level, "%i", static_cast<int>(myCurrent) / myWrap);
    myWindow->getChild(CIRCLE_ID)->setText(level);
}

void RenaiWidgetMoverStat::OnDone()
{
    RENAI_ASSERT(myWindow);
    RENAI_ASSERT(myWindow->isChild(CIRCLE_ID));
    RENAI_ASSERT(myWindow->isChild(FLOATING_ID));
    CEGUI::Window* circle = myWindow->getChild(CIRCLE_ID);
    CEGUI::Window* floating = myWindow->getChild(FLOATING_ID);

    // Counts the wrap borders crossed, not the distance: with a wrap of 100, going from 190 to 210
    // gives 1, while 110 to 190 gives 0 and shows no floating text.
    const int delta = myTo / myWrap - myFrom / myWrap;
    if (delta == 0)
        return;

    char text[16];
    // Only the plus has to be added; a negative number brings its own sign.
    std::snprintf(text, sizeof text, delta > 0 ? "+%i" : "%i", delta);
    const CEGUI::String colour = FormatColour(delta > 0 ? CEGUI::Colour(0.06f, 0.84f, 0.06f, 1.0f)
                                                        : CEGUI::Colour(0.84f, 0.06f, 0.06f, 1.0f));
    floating->setProperty("TextColours",
                          "tl:" + colour + " tr:" + colour + " bl:" + colour + " br:" + colour);
    floating->setText(text);

    auto* composite = new RenaiWidgetMoverComposite(0, true);
    // The fader of an earlier run took the alpha to 0, so it is restored before the text is shown
    // again.
    floating->setAlpha(1.0f);
    // Centres the text on the circle: a circle at 0.2 with width 0.4 has its centre at 0.4, so a
    // text of width 0.2 is placed at 0.3.
    const float circleX = getRelativeXPosition(circle) + 0.5f * getRelativeWidth(circle);
    const float circleY = getRelativeYPosition(circle) + 0.5f * getRelativeHeight(circle);
    setRelativeXPosition(floating, circleX - 0.5f * getRelativeWidth(floating));
    setRelativeYPosition(floating, circleY - 0.5f * getRelativeHeight(floating));

    // The slide is given the centre, not the corner, and goes straight up. It and the fader both
    // last 90 ticks, so the text is gone when it arrives.
    composite->AddMover(new RenaiWidgetMoverLinear(floating, circleX, circleY - 1.5f, 90, 0, true,
                                                   true, nullptr, true));
    composite->AddMover(new RenaiWidgetMoverFader(floating, 0.0f, 90, 0, true));
    composite->RegisterBeginCallback(ShowWindow, floating, nullptr);
    composite->RegisterEndCallback(HideWindow, floating, nullptr);
    // The manager owns the group from here on. With a null tag the replace flag removes nothing,
    // so groups of other bars keep running. The group has no window of its own; the manager learns
    // of the floating one through the children.
    RenaiWidgetMoverManager::GetSingleton()->Add(composite, nullptr, true);
}
