/*
 * Keeps a background and a foreground list of particle groups, and ticks, draws and deletes them.
 * Adding a group binds it to the list's context, where its Init then creates the kit group. A tick
 * also deletes finished groups, so a group that can finish must come from new. Removing a group by
 * hand deletes nothing and leaves it to its owner.
 */
#include "Main/particlemanager.h"

#include "Main/logger.h"
#include "Main/particlegroup.h"
#include "Utilities/assertion.h"

#include <set>

RenaiParticleManager::RenaiParticleManager() : myBackgroundContext(1), myForegroundContext(2)
{
    RegisterDestructor(9);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiParticleManager initialized.");
}

RenaiParticleManager::~RenaiParticleManager()
{
    // Groups still listed belong to their owners, who delete them; their kit groups go with the
    // contexts, so a group destroyed later must not reach into them.
    for (auto* list : {&myBackgroundGroups, &myForegroundGroups})
    {
        for (RenaiParticleGroup* group : *list)
        {
            group->myInitialised = false;
            group->myContext = nullptr;
        }
        list->clear();
    }
    if (RenaiLogger* logger = RenaiLogger::GetSingleton())
    {
        logger->Write(RENAI_LOG_INFO, "RenaiParticleManager deinitialized.");
    }
}

void RenaiParticleManager::Add(rpart::Context& context, std::list<RenaiParticleGroup*>& list,
                               RenaiParticleGroup* group)
{
    RENAI_ASSERT(group != nullptr);
    // A group's kit group lives in the first context it was added to: it never changes lists.
    RENAI_ASSERT(group->myContext == nullptr || group->myContext == &context);
    group->myContext = &context;
    list.push_back(group);
}

void RenaiParticleManager::AddGroupToBackground(RenaiParticleGroup* group)
{
    Add(myBackgroundContext, myBackgroundGroups, group);
}

void RenaiParticleManager::AddGroupToForeground(RenaiParticleGroup* group)
{
    Add(myForegroundContext, myForegroundGroups, group);
}

void RenaiParticleManager::RemoveGroupFromBackground(RenaiParticleGroup* group)
{
    // Does nothing if the group is not listed. The group keeps its context, so it can be added
    // here again later but not to the foreground.
    myBackgroundGroups.remove(group);
}

void RenaiParticleManager::RemoveGroupFromForeground(RenaiParticleGroup* group)
{
    myForegroundGroups.remove(group);
}

void RenaiParticleManager::Clear()
{
    // The set ensures that a group listed more than once is deleted once; the lists are emptied
    // first so they hold no dead pointers.
    std::set<RenaiParticleGroup*> groups;
    for (auto* list : {&myBackgroundGroups, &myForegroundGroups})
    {
        groups.insert(list->begin(), list->end());
        list->clear();
    }
    for (RenaiParticleGroup* group : groups)
    {
        delete group;
    }
}

void RenaiParticleManager::TickList(std::list<RenaiParticleGroup*>& list)
{
    for (auto it = list.begin(); it != list.end();)
    {
        RenaiParticleGroup* group = *it;
        // Done is asked before Tick, so a group that finishes during this tick stays listed and
        // drawn until the next one. Erasing yields the next position before the group is deleted.
        if (group->Done())
        {
            it = list.erase(it);
            delete group;
        }
        else
        {
            group->Tick();
            ++it;
        }
    }
}

void RenaiParticleManager::Tick()
{
    TickList(myBackgroundGroups);
    TickList(myForegroundGroups);
    ++myGlobalTickCount;
}

void RenaiParticleManager::RenderBackground()
{
    for (RenaiParticleGroup* group : myBackgroundGroups)
    {
        group->Draw();
    }
}

void RenaiParticleManager::RenderForeground()
{
    for (RenaiParticleGroup* group : myForegroundGroups)
    {
        group->Draw();
    }
}

void RenaiParticleManager::MarkChangedAreas(float width, float height)
{
    myAreas.clear();
    bool told = true;
    for (const auto* list : {&myBackgroundGroups, &myForegroundGroups})
    {
        // The call stands left of && so that each group still adds its areas after another could
        // not tell.
        for (const RenaiParticleGroup* group : *list)
            told = group->AddDrawnAreas(&myAreas, width, height) && told;
    }
    if (!told)
    {
        RenaiMarkFrameChanged();
    }
    else
    {
        // Particles move, turn or fade from tick to tick: their areas are always drawn again.
        for (const auto* areas : {&myDrawnAreas, &myAreas})
        {
            // The areas of the last call are included, so that places the particles have left are
            // redrawn too.
            for (const RenaiFrameArea& area : *areas)
                RenaiMarkFrameChanged(area);
        }
    }
    // Keeps this call's areas for the next one, which clears the older vector and reuses its
    // buffer.
    std::swap(myAreas, myDrawnAreas);
}
