/*
 * Creates a doll the first time an outfit is asked for and keeps it in an owning map, a drawing
 * list and, while new, a waiting list. The last two hold bare pointers, so destroying a doll means
 * taking it out of them too. Each frame the dolls are drawn into a record and compared with the
 * frame before, and the areas that differ are marked.
 */
#include "Main/paperdollmanager.h"

#include "Main/config.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/paperdollchanges.h"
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

// A doll already made keeps its place in the draw list and takes no new hold; a new one goes to
// the end, in front of the others. Dolls of the character's earlier outfits stay listed.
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

// Not a plain lookup: it also records the outfit as the character's current one, which FindDrawn
// then looks for.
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
    // Ticked after the check above, so a doll that comes to rest in this tick frees the script on
    // the next one.
    for (auto& [key, doll] : myDolls)
        doll->MsgTick();
}

void RenaiPaperDollManager::Draw()
{
    for (RenaiWidgetPaperDoll* doll : myDrawList)
        doll->Draw();
}

namespace {
// The squares of a drawn picture. One about to show on the window is unpacked now, as its draw
// would do this frame, so that they are known when it next changes.
std::shared_ptr<const RenaiPixelTiles> TilesOf(const RenaiDrawRecord& draw)
{
    const auto* image = static_cast<const RenaiImage*>(draw.image);
    // A negative size runs left or up from the place, so the near edge is the smaller end: x 0.9
    // with w -0.2 gives left 0.7 and, adding the size without its sign, right 0.9.
    const float left = std::min(draw.x, draw.x + draw.w);
    const float top = std::min(draw.y, draw.y + draw.h);
    if (draw.visible && left < 1.0f && top < 1.0f && left + std::fabs(draw.w) > 0.0f &&
        top + std::fabs(draw.h) > 0.0f)
        image->UnpackNow();
    return image->GetPixelTiles();
}
}  // namespace

bool RenaiPaperDollManager::TakeDrawsChanged()
{
    // Asked every frame: the two records swap roles and keep their memory.
    myDraws.Clear();
    RenaiRecordDraws(&myDraws.draws);
    for (RenaiWidgetPaperDoll* doll : myDrawList)
    {
        doll->Draw();
        // The count so far, so each end is exclusive: dolls making 3 and 2 draws give ends 3 and
        // 5.
        myDraws.dollEnds.emplace_back(doll, myDraws.draws.size());
    }
    RenaiRecordDraws(nullptr);
    for (const RenaiDrawRecord& draw : myDraws.draws)
        myDraws.tiles.push_back(TilesOf(draw));
    const bool changed = myDraws.draws != myLastDraws.draws;
    if (changed)
    {
        myChangedAreas.clear();
        RenaiConfig* config = RenaiConfig::GetSingleton();
        RenaiDollDrawChanges(myDraws, myLastDraws,
                             static_cast<float>(config->GetInt("ScreenWidth")),
                             static_cast<float>(config->GetInt("ScreenHeight")), &myChangedAreas);
        for (const RenaiFrameArea& area : myChangedAreas)
            RenaiMarkFrameChanged(area);
    }
    // Swapped even when nothing changed, so the next call compares with this frame.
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

// Several outfits of one character can be listed at once, so the id alone is not enough.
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

// The pointer is saved first because erasing ends the iterator. insert puts the doll before the
// given position, hence the step forward for in front. With A, B, C from the back, placing A in
// front of C gives B, C, A; in back of it, B, A, C.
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

// Rebuilds the list from the map, so earlier placing is lost and dolls draw in key order: id
// 0xFFFFFFFF counts as -1 and lies behind id 1.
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

// IsUnmet reads the doll, so the draw list is filtered before the loop destroys any.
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
        // Erasing the map entry leaves the doll itself alive. Its waiting entry must go before it
        // is destroyed, or the next Tick would call IsBusy on a dead doll; that also releases its
        // hold on the script.
        it = myDolls.erase(it);
        std::erase_if(myWaiting, [doll](const auto& waiting) { return waiting.first == doll; });
        RenaiWidgetPaperDoll::DestroyPaperDoll(doll);
    }
}
