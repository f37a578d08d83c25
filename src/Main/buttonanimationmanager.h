// Turns push buttons into flip-books: every few ticks the button's normal, hover and pushed
// images step through the numbered images of an imageset, while hovered, while marked active,
// or all the time.
#pragma once

#include "Main/singleton.h"

#include <CEGUI/Event.h>

#include <string>
#include <vector>

namespace CEGUI {
class EventArgs;
class Window;
class PushButton;
}  // namespace CEGUI

class RenaiButtonAnimationManager : public RenaiSingleton<RenaiButtonAnimationManager>
{
public:
    struct RenaiButtonInformation
    {
        bool myLoop;
        int myFrameCount;
        std::string myImagesetName;
        CEGUI::PushButton* myButton;  // not owned; the record ends when its destruction starts
        int myFrame;
        bool myHovered;
        bool myActiveDriven;
        bool myActive;
        int myTicksBetween;
        int myTickCounter;
        bool myAlwaysAnimate;
        std::vector<CEGUI::Event::Connection> myConnections;
    };

    ~RenaiButtonAnimationManager();

    void AddButton(CEGUI::PushButton* button, const std::string& imageset, bool loop,
                   bool activeDriven, bool alwaysAnimate);
    void SetActive(CEGUI::PushButton* button, bool active);
    bool HandleMouseEnter(const CEGUI::EventArgs& args);
    bool HandleMouseLeave(const CEGUI::EventArgs& args);
    void Tick();
    bool IsAnimating(const CEGUI::Window* button) const;

private:
    friend class RenaiSingleton<RenaiButtonAnimationManager>;
    RenaiButtonAnimationManager();

    void SetImage(RenaiButtonInformation& info, int n);
    void IncFrame(RenaiButtonInformation& info, int step);
    void Step(RenaiButtonInformation& info);
    RenaiButtonInformation* Find(const CEGUI::Window* button);
    bool HandleDestruction(const CEGUI::EventArgs& args);

    std::vector<RenaiButtonInformation> myButtons;
};
