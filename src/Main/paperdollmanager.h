// The paper-doll manager: which portraits exist and their data-file numbering. The data-file index
// is a static, so pictures can be found before any manager exists.
#pragma once

#include <cstdint>

// The twelve characters with a portrait.
constexpr std::uint32_t AliceCharacterId = 0xf98fa6ff;
constexpr std::uint32_t AngelCharacterId = 0x090aae6b;
constexpr std::uint32_t AyaCharacterId = 0x1a8cd65f;
constexpr std::uint32_t HiroshiCharacterId = 0xd203f47d;
constexpr std::uint32_t KasumiCharacterId = 0x37c75dd8;
constexpr std::uint32_t KazukiCharacterId = 0xd6ee90e2;
constexpr std::uint32_t KikuCharacterId = 0xf1ad3592;
constexpr std::uint32_t NaokoCharacterId = 0x1f931cb8;
constexpr std::uint32_t RenaCharacterId = 0xbbb55704;
constexpr std::uint32_t SuzuCharacterId = 0x1d688513;
constexpr std::uint32_t YuiCharacterId = 0xa12e1c58;
constexpr std::uint32_t AgentCharacterId = 0x7ba7d70b;

class RenaiPaperDollManager
{
public:
    // The number of the character's paper-doll data files (NNMM.dat: NN), -1 for a character
    // without a portrait.
    static int GetPaperdollDatafileIndexFromId(std::uint32_t characterId);
};
