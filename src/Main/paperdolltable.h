// A character's portrait as data: the rows of its expression table, the order its pictures load
// in, its outfit variables, the transitions that depart from the one rule and the per-outfit
// overrides. One table per character (widgetpaperdoll<name>.cpp); the generic portrait class and
// the content tool both read them, so the pictures a doll asks for and those its data files hold
// come from one place. Plain data: nothing here touches the client.
#pragma once

#include "Main/storyids.h"

#include <cstdint>
#include <string>
#include <vector>

// The twelve characters with a portrait.
constexpr std::uint32_t AliceCharacterId = story::kAlice;
constexpr std::uint32_t AngelCharacterId = story::kAngel;
constexpr std::uint32_t AyaCharacterId = story::kAya;
constexpr std::uint32_t HiroshiCharacterId = story::kHiroshi;
constexpr std::uint32_t KasumiCharacterId = story::kKasumi;
constexpr std::uint32_t KazukiCharacterId = story::kKazuki;
constexpr std::uint32_t KikuCharacterId = story::kKiku;
constexpr std::uint32_t NaokoCharacterId = story::kNaoko;
constexpr std::uint32_t RenaCharacterId = story::kRena;
constexpr std::uint32_t SuzuCharacterId = story::kSuzu;
constexpr std::uint32_t YuiCharacterId = story::kYui;
constexpr std::uint32_t AgentCharacterId = story::kAgent;

// The number of the character's paper-doll data files (NNMM.dat: NN), -1 for a character
// without a portrait.
int RenaiPortraitDatafileIndex(std::uint32_t characterId);

struct RenaiPortraitEyes
{
    const char* part;  // null: no eyes
    int frames;
    float x, y;
    int minSeconds, maxSeconds;  // blink interval
};

struct RenaiPortraitMouth
{
    const char* part;  // null: no mouth
    int frames;
    float x, y;
    int hiddenFrame;
};

struct RenaiPortraitDecal
{
    const char* part;  // null: none
    float x, y;
};

// One row: expression index = position in the table.
struct RenaiPortraitExpression
{
    const char* name;  // "DETERMINED+ANNOYED"
    const char* key;   // key picture part, "DETERMINEDKEY"
    RenaiPortraitEyes eyes;
    RenaiPortraitMouth mouth;
    RenaiPortraitDecal decal;
    // Whose in-betweens (PAIR1, PAIR2) the transitions use; null: none.
    const char* pair;
};

// A frame of a transition: a key frame by expression index, or an in-between by part name.
struct RenaiPortraitStep
{
    int key;             // -1: the in-between named single
    std::string single;  // its part, "HAPPY1"
    bool operator==(const RenaiPortraitStep&) const = default;
};

// A transition that departs from the rule; its frames as listed, still ending on key "to".
struct RenaiPortraitException
{
    int from, to;
    std::vector<RenaiPortraitStep> steps;
};

// A value that differs in one outfit.
struct RenaiPortraitOverride
{
    enum Field
    {
        EYES_X,
        MOUTH_X,
        MOUTH_HIDDEN,
    };
    int expression;
    int outfit;
    Field field;
    float value;
};

struct RenaiPortraitTable
{
    const char* name;  // in capitals: the first part of every picture name
    std::uint32_t characterId;
    std::vector<std::uint32_t> outfitVariables;  // one per outfit accepted
    std::vector<RenaiPortraitExpression> expressions;
    std::vector<int> keyLoadOrder;        // expression indices, as the pictures load
    std::vector<const char*> inBetweens;  // parts, in load order
    std::vector<RenaiPortraitException> exceptions;
    std::vector<RenaiPortraitOverride> overrides;
};

// A picture's name: NAME, the outfit + 1, the part, "_PNG".
std::string RenaiPortraitPictureName(const RenaiPortraitTable& table, int outfit, const char* part);
// The expression's row with the outfit's overrides applied.
RenaiPortraitExpression RenaiPortraitRow(const RenaiPortraitTable& table, int outfit,
                                         int expression);
// The frames of the transition from a to b (a != b, both expressions of the table), in
// AddTweenFrame order: the table's exception, else the rule.
std::vector<RenaiPortraitStep> RenaiPortraitSequence(const RenaiPortraitTable& table, int from,
                                                     int to);
// Every picture part the doll loads, in load order (key frames: key, decal, eyes, mouth; then the
// in-betweens), with the frame count of strips (1 for single pictures).
struct RenaiPortraitPicture
{
    std::string name;
    int frames;
};
std::vector<RenaiPortraitPicture> RenaiPortraitPictures(const RenaiPortraitTable& table,
                                                        int outfit);

// The tables the game knows (the Agent's class is not table-driven).
const RenaiPortraitTable& RenaiPortraitTableAlice();
const RenaiPortraitTable& RenaiPortraitTableAngel();
const RenaiPortraitTable& RenaiPortraitTableAya();
const RenaiPortraitTable& RenaiPortraitTableHiroshi();
const RenaiPortraitTable& RenaiPortraitTableKasumi();
const RenaiPortraitTable& RenaiPortraitTableKazuki();
const RenaiPortraitTable& RenaiPortraitTableKiku();
const RenaiPortraitTable& RenaiPortraitTableNaoko();
const RenaiPortraitTable& RenaiPortraitTableRena();
const RenaiPortraitTable& RenaiPortraitTableSuzu();
const RenaiPortraitTable& RenaiPortraitTableYui();
// Null for a character without a table.
const RenaiPortraitTable* RenaiPortraitTableFor(std::uint32_t characterId);
std::vector<const RenaiPortraitTable*> RenaiPortraitTables();
