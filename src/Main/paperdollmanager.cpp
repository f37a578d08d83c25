#include "Main/paperdollmanager.h"

#include <iterator>

namespace {
// In data-file order: the position is the index.
constexpr std::uint32_t theDatafileOrder[] = {
    AliceCharacterId,  AngelCharacterId,  AyaCharacterId,  HiroshiCharacterId,
    KasumiCharacterId, KazukiCharacterId, KikuCharacterId, NaokoCharacterId,
    RenaCharacterId,   SuzuCharacterId,   YuiCharacterId,  AgentCharacterId,
};
}  // namespace

int RenaiPaperDollManager::GetPaperdollDatafileIndexFromId(std::uint32_t characterId)
{
    for (int i = 0; i < static_cast<int>(std::size(theDatafileOrder)); ++i)
    {
        if (theDatafileOrder[i] == characterId)
            return i;
    }
    return -1;
}
