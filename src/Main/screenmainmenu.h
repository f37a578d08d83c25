// The title screen: the title picture with petals falling behind a column of title buttons (new
// game, continue, load, settings, extras gallery, exit), the title music, a "new" badge on the
// gallery button and the version label. Buttons grow under the mouse or when chosen with the
// arrow keys; Return presses the chosen one. Registered as "MainMenu"; owned by the screen
// manager.
#pragma once

#include "Main/screen.h"
#include "Main/widgetframe.h"

#include <vector>

namespace CEGUI {
class EventArgs;
class Window;
}  // namespace CEGUI
class RenaiEngine;
class RenaiParticleGroupShower;

// The slot from 0 to 50 whose valid save has the newest modification second; of equal seconds the
// lower slot; -1 when there is none.
int RenaiLastModifiedSlot(RenaiEngine& engine);
// Every slot with a valid save, the newest first, in the same order.
std::vector<int> RenaiSlotsNewestFirst(RenaiEngine& engine);

class RenaiScreenMainMenu : public RenaiScreen
{
public:
    RenaiScreenMainMenu();
    ~RenaiScreenMainMenu() override;

    void Show() override;
    void Hide() override;
    void FadeIn(bool instant) override;
    void FadeOutComplete() override;
    void HandleKeyUp(int scanCode) override;

    bool HandleNew(const CEGUI::EventArgs& args);
    bool HandleContinue(const CEGUI::EventArgs& args);
    bool HandleLoad(const CEGUI::EventArgs& args);
    bool HandleSettings(const CEGUI::EventArgs& args);
    bool HandleOmake(const CEGUI::EventArgs& args);
    bool HandleQuit(const CEGUI::EventArgs& args);
    bool HandleKey(const CEGUI::EventArgs& args);
    bool HandleBadgeEnter(const CEGUI::EventArgs& args);
    bool HandleBadgeLeave(const CEGUI::EventArgs& args);

    // The slot whose save was written last (the lower slot of equal seconds); -1 with none.
    int GetLastModifiedSlot();
    // An unlocked gallery entry has not been seen yet.
    bool GetHaveNewOmake();

    CEGUI::Window* GetButtonContainer() const { return myButtonContainer; }
    CEGUI::Window* GetSelectedButton() const { return myFrame.GetKeyWindow(); }
    CEGUI::Window* GetSettingsWindow() const { return mySettingsWindow; }
    RenaiParticleGroupShower* GetShower() const { return myShower; }

private:
    bool BelongsToContainer(const CEGUI::Window* window) const;
    CEGUI::Window* FindSettingsWindow();
    void DeleteShower();

    CEGUI::Window* myButtonContainer = nullptr;
    CEGUI::Window* myNewButton = nullptr;
    CEGUI::Window* myContinueButton = nullptr;
    CEGUI::Window* myLoadButton = nullptr;
    CEGUI::Window* myOmakeButton = nullptr;
    CEGUI::Window* mySettingsButton = nullptr;
    CEGUI::Window* myExitButton = nullptr;
    CEGUI::Window* myNewBadge = nullptr;
    CEGUI::Window* mySettingsWindow = nullptr;     // not owned; adopted on the first Show
    RenaiParticleGroupShower* myShower = nullptr;  // owned, while the screen is shown
    RenaiWidgetFrame myFrame;
    // The buttons the arrows walk, in order: New and every button that can be used.
    std::vector<CEGUI::Window*> myKeyOrder;
};
