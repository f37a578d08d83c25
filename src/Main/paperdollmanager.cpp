#include "Main/paperdollmanager.h"

#include "Main/config.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/widgetpaperdoll.h"
#include "Toolkit/framechange.h"
#include "Utilities/assertion.h"

#include <algorithm>
#include <cmath>
#include <utility>

int RenaiPaperDollManager::GetPaperdollDatafileIndexFromId(std::uint32_t characterId)
{
    return RenaiPortraitDatafileIndex(characterId);
}

RenaiPaperDollManager::RenaiPaperDollManager()
{
    RegisterDestructor(10);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiPaperDollManager initialized.");
}

RenaiPaperDollManager::~RenaiPaperDollManager()
{
    for (auto& [key, doll] : myDolls)
        RenaiWidgetPaperDoll::DestroyPaperDoll(doll);
    myDolls.clear();
    myDrawList.clear();
    myWaiting.clear();
    if (RenaiLogger* logger = RenaiLogger::GetSingleton())
        logger->Write(RENAI_LOG_INFO, "RenaiPaperDollManager deinitialized.");
}

void RenaiPaperDollManager::SetOutfit(std::uint32_t characterId, int outfit)
{
    const RenaiKey key{characterId, outfit};
    if (myDolls.find(key) == myDolls.end())
    {
        RenaiWidgetPaperDoll* doll = RenaiWidgetPaperDoll::CreatePaperDoll(characterId, outfit);
        myDolls[key] = doll;
        myDrawList.push_back(doll);
        myWaiting.emplace_back(doll, RenaiBusyHold(true));
    }
    myOutfits[characterId] = outfit;
}

void RenaiPaperDollManager::CmdSetCharacterOutfit(std::uint32_t characterId, int outfit)
{
    SetOutfit(characterId, outfit);
}

RenaiWidgetPaperDoll* RenaiPaperDollManager::GetPaperDoll(std::uint32_t characterId, int outfit)
{
    SetOutfit(characterId, outfit);
    const auto found = myDolls.find({characterId, outfit});
    if (found == myDolls.end())
    {
        RenaiLogger::GetSingleton()->Fatal("Could not get character.");
    }
    return found->second;
}

int RenaiPaperDollManager::GetOutfit(std::uint32_t characterId) const
{
    const auto found = myOutfits.find(characterId);
    return found != myOutfits.end() ? found->second : -1;
}

void RenaiPaperDollManager::Tick()
{
    // Erasing the entry releases its count.
    std::erase_if(myWaiting, [](const auto& waiting) { return !waiting.first->IsBusy(); });
    for (auto& [key, doll] : myDolls)
        doll->MsgTick();
}

void RenaiPaperDollManager::Draw()
{
    for (RenaiWidgetPaperDoll* doll : myDrawList)
        doll->Draw();
}

bool RenaiPaperDollManager::TakeDrawsChanged()
{
    // Asked every frame: the two buffers swap roles and keep their memory.
    myDraws.clear();
    RenaiRecordDraws(&myDraws);
    Draw();
    RenaiRecordDraws(nullptr);
    const bool changed = myDraws != myLastDraws;
    if (changed)
    {
        // Draws at the same place in the list are compared; past the shorter list every draw
        // changed.
        const float width = static_cast<float>(RenaiConfig::GetSingleton()->GetInt("ScreenWidth"));
        const float height =
            static_cast<float>(RenaiConfig::GetSingleton()->GetInt("ScreenHeight"));
        const auto mark = [width, height](const RenaiDrawRecord& draw) {
            const float left = draw.w < 0 ? draw.x + draw.w : draw.x;
            const float top = draw.h < 0 ? draw.y + draw.h : draw.y;
            RenaiMarkFrameChanged({left * width, top * height, (left + std::fabs(draw.w)) * width,
                                   (top + std::fabs(draw.h)) * height});
        };
        const size_t common = std::min(myDraws.size(), myLastDraws.size());
        for (size_t i = 0; i < common; ++i)
        {
            if (myDraws[i] == myLastDraws[i])
                continue;
            mark(myDraws[i]);
            mark(myLastDraws[i]);
        }
        for (const auto* draws : {&myDraws, &myLastDraws})
        {
            for (size_t i = common; i < draws->size(); ++i)
                mark((*draws)[i]);
        }
    }
    std::swap(myDraws, myLastDraws);
    return changed;
}

bool RenaiPaperDollManager::CoverUnderPortraits()
{
    myPassDraws.clear();
    RenaiRecordDrawsQuietly(&myPassDraws);
    Draw();
    RenaiRecordDrawsQuietly(nullptr);
    RenaiConfig* config = RenaiConfig::GetSingleton();
    return RenaiCoverUnderOpaquePicture(myPassDraws, config->GetInt("ScreenWidth"),
                                        config->GetInt("ScreenHeight"));
}

bool RenaiPaperDollManager::IsMouthMoving()
{
    for (RenaiWidgetPaperDoll* doll : myDrawList)
    {
        if (doll->IsMouthMoving())
            return true;
    }
    return false;
}

void RenaiPaperDollManager::StopMouth()
{
    for (RenaiWidgetPaperDoll* doll : myDrawList)
        doll->StopMouth();
}

void RenaiPaperDollManager::Reset()
{
    // The waiting dolls' counts go with them: a reset never leaves the script held.
    myWaiting.clear();
    myDrawList.clear();
    for (auto& [key, doll] : myDolls)
        RenaiWidgetPaperDoll::DestroyPaperDoll(doll);
    myDolls.clear();
}

std::list<RenaiWidgetPaperDoll*>::iterator RenaiPaperDollManager::FindDrawn(
    std::uint32_t characterId)
{
    const int outfit = GetOutfit(characterId);
    for (auto it = myDrawList.begin(); it != myDrawList.end(); ++it)
    {
        if ((*it)->GetCharacterId() == characterId && (*it)->GetOutfit() == outfit)
            return it;
    }
    RENAI_ASSERT(false);
    return myDrawList.end();
}

void RenaiPaperDollManager::Place(std::uint32_t characterId, std::uint32_t otherId, bool inFront)
{
    const auto moved = FindDrawn(characterId);
    RenaiWidgetPaperDoll* doll = *moved;
    myDrawList.erase(moved);
    auto other = FindDrawn(otherId);
    if (inFront)
        ++other;
    myDrawList.insert(other, doll);
}

void RenaiPaperDollManager::CmdPlaceInFrontOf(std::uint32_t characterId, std::uint32_t otherId)
{
    Place(characterId, otherId, true);
}

void RenaiPaperDollManager::CmdPlaceInBackOf(std::uint32_t characterId, std::uint32_t otherId)
{
    Place(characterId, otherId, false);
}

void RenaiPaperDollManager::EventBegin(std::uint32_t eventId)
{
    myDrawList.clear();
    for (auto& [key, doll] : myDolls)
        myDrawList.push_back(doll);
}

bool RenaiPaperDollManager::IsUnmet(RenaiWidgetPaperDoll* paperDoll)
{
    RENAI_ASSERT(paperDoll);
    const SerdesCharacter* character =
        RenaiEngine::GetSingleton()->GetCharacter(paperDoll->GetCharacterId());
    RENAI_ASSERT(character);
    return character->stats.hasMet == 0;
}

void RenaiPaperDollManager::EventEnd(std::uint32_t eventId)
{
    myDrawList.remove_if(IsUnmet);
    for (auto it = myDolls.begin(); it != myDolls.end();)
    {
        RenaiWidgetPaperDoll* doll = it->second;
        if (!IsUnmet(doll))
        {
            ++it;
            continue;
        }
        it = myDolls.erase(it);
        std::erase_if(myWaiting, [doll](const auto& waiting) { return waiting.first == doll; });
        RenaiWidgetPaperDoll::DestroyPaperDoll(doll);
    }
}
