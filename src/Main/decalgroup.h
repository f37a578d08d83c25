// One layer of screen decals (back or front): an observer of the story's decal commands that
// acts on the commands for its own layer only, keeping the shown decals by resource name under
// one parent window. Every show, move and hide holds the script until its animation ends.
//
// The group owns its decals: the one shown under each name, and any still fading out after a
// hide or after the name was shown again. A decal goes at the end of its fade-out, in RemoveAll
// or with the group; its movers go with it, so none outlives the window it writes to.
#pragma once

#include "Engine/egobservers.h"
#include "Main/observerregistration.h"

#include <map>
#include <string>

namespace CEGUI {
class Window;
}
class RenaiDecal;

class RenaiDecalGroup : public EgObserverDecal
{
public:
    // where: SERDES_ORI_BACK or SERDES_ORI_FRONT.
    explicit RenaiDecalGroup(int where);
    virtual ~RenaiDecalGroup();
    RenaiDecalGroup(const RenaiDecalGroup&) = delete;
    RenaiDecalGroup& operator=(const RenaiDecalGroup&) = delete;

    // A command of 0 ticks takes one tick.
    void CmdShowDecal(const char* name, int where, int numTicks, float x, float y) override;
    void CmdHideDecal(const char* name, int where, int numTicks) override;
    void CmdMoveDecal(const char* name, int where, int numTicks, float x, float y) override;

    // Removes and deletes every decal at once, with the movers running on them.
    virtual void RemoveAll();
    virtual CEGUI::Window* GetWindow();
    // The parent of the decal windows; set before the first show.
    virtual void SetWindow(CEGUI::Window* window);

    // End callback of a fade-out: decal is the RenaiDecal, data is unused.
    static void MoverCallbackRemoveFromMap(void* decal, void* data);

    // A group that draws its decals itself leaves them out of the toolkit's drawing; Draw then
    // draws them in window order (the back layer lies behind the portraits, which are not
    // toolkit windows). Set before the first show.
    void SetDrawsItsDecals(bool drawsItsDecals) { myDrawsItsDecals = drawsItsDecals; }
    void Draw();

    // The decal shown under name, null when none.
    RenaiDecal* Find(const std::string& name) const;
    // Every decal the group holds, fading ones included.
    size_t GetHeldCount() const { return myHeld.size(); }

private:
    void FadeOut(RenaiDecal* decal, int numTicks);
    // Takes the decal out of the group and the window tree and deletes it.
    void Delete(RenaiDecal* decal);

    CEGUI::Window* myWindow = nullptr;  // not owned
    int myWhere;
    bool myDrawsItsDecals = false;
    std::map<std::string, RenaiDecal*> myDecals;  // shown, by resource name; owned
    // Every decal the group owns, shown or not, and whether it is fading out to its end.
    std::map<RenaiDecal*, bool> myHeld;
    RenaiObserverRegistration<EgObserverDecal> myDecalObserver{this};
};
