// The paper-doll manager: owns every live doll, one per (character, outfit), keeps them across
// events while the player knows the character, decides the drawing order, ticks and draws them and
// drops them at an event's end, on a reset and at shut-down. A new doll holds the script until the
// first tick it does not move. The data-file index is a static, so pictures can be found before
// any manager exists.
#pragma once

#include "Engine/egobservers.h"
#include "Main/busyhold.h"
#include "Main/image.h"
#include "Main/observerregistration.h"
#include "Main/paperdollchanges.h"
#include "Main/paperdolltable.h"
#include "Main/singleton.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

class RenaiWidgetPaperDoll;

class RenaiPaperDollManager final : public RenaiSingleton<RenaiPaperDollManager>,
                                    public EgObserverEvent,
                                    public EgObserverPaperdoll
{
public:
    // Dolls sort by character id read as a signed number, then by outfit.
    struct RenaiKey
    {
        std::uint32_t characterId;
        int outfit;
        bool operator<(const RenaiKey& other) const
        {
            const auto a = static_cast<std::int32_t>(characterId);
            const auto b = static_cast<std::int32_t>(other.characterId);
            return a != b ? a < b : outfit < other.outfit;
        }
    };

    ~RenaiPaperDollManager();

    // The number of the character's paper-doll data files (NNMM.dat: NN), -1 for a character
    // without a portrait.
    static int GetPaperdollDatafileIndexFromId(std::uint32_t characterId);

    // Makes (and loads) the doll on first use; records the character's outfit either way.
    void SetOutfit(std::uint32_t characterId, int outfit);
    RenaiWidgetPaperDoll* GetPaperDoll(std::uint32_t characterId, int outfit);
    // -1 when none was set.
    int GetOutfit(std::uint32_t characterId) const;
    void Tick();
    void Draw();
    // A step of each frame: whether the dolls would draw other than at the last call. They are
    // drawn into a record and compared (RenaiDollDrawChanges); the areas where they change are
    // marked (Toolkit/framechange.h). Dolls that breathe and blink change only now and then. The
    // dolls' packed pictures about to show become textures here.
    bool TakeDrawsChanged();
    // Before a pass of the scene: the portrait picture that hides the most of the pass covers
    // what is drawn under it (RenaiCoverUnderOpaquePicture). False when none hides anything.
    bool CoverUnderPortraits();
    bool IsMouthMoving();
    void StopMouth();
    // Destroys every doll; the recorded outfits stay.
    void Reset();

    const std::list<RenaiWidgetPaperDoll*>& GetDrawList() const { return myDrawList; }
    std::size_t GetNumDolls() const { return myDolls.size(); }
    std::size_t GetNumWaiting() const { return myWaiting.size(); }

    void EventBegin(std::uint32_t eventId) override;
    void EventPreCleanup(std::uint32_t eventId) override {}
    void EventEnd(std::uint32_t eventId) override;
    void CmdScheduleEvent(std::uint32_t eventId, EgDate date) override {}
    void CmdUnscheduleEvent(std::uint32_t eventId) override {}
    void CmdSwitchEvent(SerdesCharacter* character, std::uint32_t eventId) override {}
    void CmdReviveEvent(std::uint32_t eventId) override {}
    void CmdCancelEvent(std::uint32_t eventId) override {}

    void CmdSetCharacterOutfit(std::uint32_t characterId, int outfit) override;
    void CmdSetCharacterExpression(std::uint32_t, int, bool) override {}
    void CmdSetCharacterPosition(std::uint32_t, short, bool) override {}
    void CmdSetCharacterOrientation(std::uint32_t, int, bool) override {}
    void CmdSetCharacterAlpha(std::uint32_t, double, bool) override {}
    void CmdFadeCharacter(std::uint32_t, bool, bool) override {}
    void CmdPlaceInBackOf(std::uint32_t characterId, std::uint32_t otherId) override;
    void CmdPlaceInFrontOf(std::uint32_t characterId, std::uint32_t otherId) override;
    void CmdResetPaperdolls() override { Reset(); }

private:
    friend class RenaiSingleton<RenaiPaperDollManager>;
    RenaiPaperDollManager();

    // The first doll of the draw list of that character in its recorded outfit; fatal if none.
    std::list<RenaiWidgetPaperDoll*>::iterator FindDrawn(std::uint32_t characterId);
    void Place(std::uint32_t characterId, std::uint32_t otherId, bool inFront);
    // The doll is dropped when the player has not met its character.
    static bool IsUnmet(RenaiWidgetPaperDoll* doll);

    std::list<RenaiWidgetPaperDoll*> myDrawList;        // back-most first; not owning
    std::map<RenaiKey, RenaiWidgetPaperDoll*> myDolls;  // owning
    std::map<std::uint32_t, int> myOutfits;
    RenaiDollDraws myDraws, myLastDraws;
    std::vector<RenaiFrameArea> myChangedAreas;  // kept for its memory
    std::vector<RenaiDrawRecord> myPassDraws;    // what the pass being drawn draws
    // New dolls still holding the script, each with its own count.
    std::vector<std::pair<RenaiWidgetPaperDoll*, RenaiBusyHold>> myWaiting;

    RenaiObserverRegistration<EgObserverEvent> myEventObserver{this};
    RenaiObserverRegistration<EgObserverPaperdoll> myPaperdollObserver{this};
};
