// Owns the two particle contexts (behind and in front of the toolkit windows) and the lists of
// groups drawn there. Ticks every listed group once per client tick and deletes a group once its
// Done() is true; groups taken out with Remove... belong to their caller again.
#pragma once

#include <list>

#include "Main/singleton.h"
#include "Particles/context.h"
#include "Toolkit/framechange.h"

#include <vector>

class RenaiParticleGroup;

class RenaiParticleManager : public RenaiSingleton<RenaiParticleManager>
{
public:
    ~RenaiParticleManager();

    void AddGroupToBackground(RenaiParticleGroup* group);
    void AddGroupToForeground(RenaiParticleGroup* group);
    // Every entry of the group leaves the list; the group is not deleted.
    void RemoveGroupFromBackground(RenaiParticleGroup* group);
    void RemoveGroupFromForeground(RenaiParticleGroup* group);

    // Deletes every listed group (a group listed twice once): a run's clean-up, after the
    // screens have taken out the groups they own.
    void Clear();

    void Tick();
    void RenderBackground();
    void RenderForeground();
    int GetGlobalTickCount() const { return myGlobalTickCount; }
    // Marks where particles were drawn in the last frame and where they are now
    // (Toolkit/framechange.h); the whole frame when a group cannot tell. Called once for every
    // frame found due.
    void MarkChangedAreas(float width, float height);

    const std::list<RenaiParticleGroup*>& GetBackgroundGroups() const { return myBackgroundGroups; }
    const std::list<RenaiParticleGroup*>& GetForegroundGroups() const { return myForegroundGroups; }

private:
    friend class RenaiSingleton<RenaiParticleManager>;
    RenaiParticleManager();

    void Add(rpart::Context& context, std::list<RenaiParticleGroup*>& list,
             RenaiParticleGroup* group);
    static void TickList(std::list<RenaiParticleGroup*>& list);

    rpart::Context myBackgroundContext;
    rpart::Context myForegroundContext;
    std::list<RenaiParticleGroup*> myBackgroundGroups;  // in the order added
    std::list<RenaiParticleGroup*> myForegroundGroups;
    int myGlobalTickCount = 0;
    std::vector<RenaiFrameArea> myDrawnAreas;  // at the last call of MarkChangedAreas
    std::vector<RenaiFrameArea> myAreas;
};
