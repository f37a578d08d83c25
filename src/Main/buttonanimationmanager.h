// Turns push buttons into flip-books: every few ticks the button's normal, hover and pushed
// images step through the numbered images of an imageset, while hovered, while marked active,
// or all the time.
#pragma once

#include "Main/singleton.h"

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
        CEGUI::PushButton* myButton;  // not owned
        std::string myWindowName;
        int myFrame;
        bool myHovered;
        bool myActiveDriven;
        bool myActive;
        int myTicksBetween;
        int myTickCounter;
        bool myAlwaysAnimate;
    };

    ~RenaiButtonAnimationManager();

    void AddButton(CEGUI::PushButton* button, const std::string& imageset, bool loop,
                   bool activeDriven, bool alwaysAnimate);
    void SetActive(CEGUI::PushButton* button, bool active);
    bool HandleMouseEnter(const CEGUI::EventArgs& args);
    bool HandleMouseLeave(const CEGUI::EventArgs& args);
    void Tick();

private:
    friend class RenaiSingleton<RenaiButtonAnimationManager>;
    RenaiButtonAnimationManager();

    void SetImage(RenaiButtonInformation& info, int n);
    void IncFrame(RenaiButtonInformation& info, int step);
    void Step(RenaiButtonInformation& info);
    RenaiButtonInformation* Find(const CEGUI::Window* button);

    std::vector<RenaiButtonInformation> myButtons;
};
