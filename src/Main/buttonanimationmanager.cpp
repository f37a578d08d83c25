/*
 * Each AddButton call stores a record in myButtons, and the button's destruction event erases it.
 * Mouse events and SetActive only set flags in that record; they take effect at the next Tick,
 * where Step picks the direction, IncFrame paces it and SetImage shows the result. Frames count
 * from 0 in the records but from 1 in the image names.
 */
#include "Main/buttonanimationmanager.h"

#include "Main/logger.h"

#include <CEGUI/Image.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/widgets/PushButton.h>

#include <algorithm>

namespace {
// Images of an imageset are named "imageset/image" in the image manager.
int CountImages(const std::string& imageset)
{
    // The slash belongs to the prefix, so counting "menu" does not take in "menu2/1".
    const CEGUI::String prefix = imageset + "/";
    int count = 0;
    for (auto it = CEGUI::ImageManager::getSingleton().getIterator(); !it.isAtEnd(); ++it)
    {
        if (it.getCurrentKey().compare(0, prefix.length(), prefix) == 0)
            ++count;
    }
    return count;
}
}  // namespace

RenaiButtonAnimationManager::RenaiButtonAnimationManager()
{
    RegisterDestructor(10);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiButtonAnimationManager initialized.");
}

RenaiButtonAnimationManager::~RenaiButtonAnimationManager()
{
    // Every button still recorded is alive; its events must not call a manager that is gone.
    for (RenaiButtonInformation& info : myButtons)
        for (CEGUI::Event::Connection& connection : info.myConnections)
            connection->disconnect();
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO,
                                       "RenaiButtonAnimationManager deinitialized.");
}

void RenaiButtonAnimationManager::AddButton(CEGUI::PushButton* button, const std::string& imageset,
                                            bool loop, bool activeDriven, bool alwaysAnimate)
{
    RenaiButtonInformation info;
    info.myLoop = loop;
    // The imageset's "ticksBetween" entry shares the prefix but is no frame, hence the minus one:
    // images 1 to 8 plus "ticksBetween" count as 9 and give 8 frames, numbered 0 to 7.
    info.myFrameCount = CountImages(imageset) - 1;
    info.myImagesetName = imageset;
    info.myButton = button;
    info.myFrame = 0;
    info.myHovered = false;
    info.myActiveDriven = activeDriven;
    info.myActive = false;
    // The delay is stored as the width of an image, cut to a whole number. A width of 3 moves the
    // frame on every third tick, 60 ms at the client's 20 ms tick.
    info.myTicksBetween = static_cast<int>(CEGUI::ImageManager::getSingleton()
                                               .get(imageset + "/ticksBetween")
                                               .getRenderedSize()
                                               .d_width);
    info.myTickCounter = 0;
    info.myAlwaysAnimate = alwaysAnimate;

    // Needs the imageset name and the button already in the record.
    SetImage(info, 1);
    // The handlers are bound to the manager, not to the record, and look the record up by window,
    // so records may move when the vector grows or shrinks.
    info.myConnections = {
        button->subscribeEvent(
            CEGUI::Window::EventMouseEntersSurface,
            CEGUI::Event::Subscriber(&RenaiButtonAnimationManager::HandleMouseEnter, this)),
        button->subscribeEvent(
            CEGUI::Window::EventMouseLeavesSurface,
            CEGUI::Event::Subscriber(&RenaiButtonAnimationManager::HandleMouseLeave, this)),
        button->subscribeEvent(
            CEGUI::Window::EventDestructionStarted,
            CEGUI::Event::Subscriber(&RenaiButtonAnimationManager::HandleDestruction, this)),
    };
    myButtons.push_back(std::move(info));
}

bool RenaiButtonAnimationManager::HandleDestruction(const CEGUI::EventArgs& args)
{
    const CEGUI::Window* window = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    auto it = std::find_if(
        myButtons.begin(), myButtons.end(),
        [window](const RenaiButtonInformation& info) { return info.myButton == window; });
    if (it == myButtons.end())
        return true;
    // Not disconnected: the window's events are walking their subscribers or about to go with
    // the window.
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "Removing button.");
    myButtons.erase(it);
    return true;
}

// Tells whether the button is recorded here, even if its frame is standing still.
bool RenaiButtonAnimationManager::IsAnimating(const CEGUI::Window* button) const
{
    return std::any_of(
        myButtons.begin(), myButtons.end(),
        [button](const RenaiButtonInformation& info) { return info.myButton == button; });
}

// The pointer leads into myButtons, so it holds only until a button is added or removed; null
// means the button is not recorded.
RenaiButtonAnimationManager::RenaiButtonInformation* RenaiButtonAnimationManager::Find(
    const CEGUI::Window* button)
{
    for (auto& info : myButtons)
    {
        if (info.myButton == button)
            return &info;
    }
    return nullptr;
}

void RenaiButtonAnimationManager::SetActive(CEGUI::PushButton* button, bool active)
{
    if (RenaiButtonInformation* info = Find(button))
        info->myActive = active;
}

bool RenaiButtonAnimationManager::HandleMouseEnter(const CEGUI::EventArgs& args)
{
    if (RenaiButtonInformation* info =
            Find(static_cast<const CEGUI::WindowEventArgs&>(args).window))
        info->myHovered = true;
    return true;
}

bool RenaiButtonAnimationManager::HandleMouseLeave(const CEGUI::EventArgs& args)
{
    if (RenaiButtonInformation* info =
            Find(static_cast<const CEGUI::WindowEventArgs&>(args).window))
        info->myHovered = false;
    return true;
}

void RenaiButtonAnimationManager::SetImage(RenaiButtonInformation& info, int n)
{
    const CEGUI::String image = info.myImagesetName + "/" + CEGUI::PropertyHelper<int>::toString(n);
    info.myButton->setProperty("NormalImage", image);
    info.myButton->setProperty("HoverImage", image);
    info.myButton->setProperty("PushedImage", image);
}

void RenaiButtonAnimationManager::IncFrame(RenaiButtonInformation& info, int step)
{
    // The counter is shared by both directions, so a button that turns round midway keeps the
    // ticks already counted. A myTicksBetween of 1 or less moves on each call.
    if (++info.myTickCounter >= info.myTicksBetween)
    {
        info.myTickCounter = 0;
        info.myFrame += step;
    }
}

void RenaiButtonAnimationManager::Step(RenaiButtonInformation& info)
{
    auto cycle = [&] {
        IncFrame(info, 1);
        if (info.myFrame == info.myFrameCount)
            info.myFrame = 0;
    };
    // Stops on the last frame and holds it.
    auto forward = [&] {
        if (info.myFrame < info.myFrameCount - 1)
            IncFrame(info, 1);
    };
    auto backward = [&] {
        if (info.myFrame > 0)
            IncFrame(info, -1);
    };

    // Hover is recorded for active-driven buttons too, but has no say here.
    const bool on = info.myActiveDriven ? info.myActive : info.myHovered;
    if (info.myAlwaysAnimate)
        cycle();
    else if (on && info.myLoop)
        cycle();
    else if (on)
        forward();
    else if (!info.myActiveDriven && info.myLoop)
    {
        // A hover loop that loses the pointer plays on to its end instead of running back: with 8
        // frames, left at 5, it shows 6, 7, then 0 and rests there.
        if (info.myFrame > 0)
            cycle();
    }
    else
        backward();
}

void RenaiButtonAnimationManager::Tick()
{
    for (RenaiButtonInformation& info : myButtons)
    {
        const int oldFrame = info.myFrame;
        Step(info);
        // Most ticks only count, so the three image properties are set just when the frame has
        // changed.
        if (info.myFrame != oldFrame)
            SetImage(info, info.myFrame + 1);
    }
}
