/*
 * Turns the portrait tables into what a doll needs: the picture names to load, an expression's row
 * for one outfit and the frames between two expressions. Names are put together in one function,
 * and rows are read through the overrides, so the load list follows the same data as the lookups.
 */
#include "Main/paperdolltable.h"

#include <cstring>
#include <iterator>

namespace {
// In data-file order: the position is the index.
constexpr std::uint32_t theDatafileOrder[] = {
    AliceCharacterId,  AngelCharacterId,  AyaCharacterId,  HiroshiCharacterId,
    KasumiCharacterId, KazukiCharacterId, KikuCharacterId, NaokoCharacterId,
    RenaCharacterId,   SuzuCharacterId,   YuiCharacterId,  AgentCharacterId,
};
}  // namespace

// The position found is the number in the data files' names, so reordering the list would point
// characters at other files. Alice gives 0, Hiroshi 3 and the Agent, who has no table below, 11.
int RenaiPortraitDatafileIndex(std::uint32_t characterId)
{
    for (int i = 0; i < static_cast<int>(std::size(theDatafileOrder)); ++i)
    {
        if (theDatafileOrder[i] == characterId)
            return i;
    }
    return -1;
}

// Outfits count from 0 but names from 1: name ALICE, outfit 0 and part HAPPYKEY give
// ALICE1HAPPYKEY_PNG. The part must not be null.
std::string RenaiPortraitPictureName(const RenaiPortraitTable& table, int outfit, const char* part)
{
    return std::string(table.name) + std::to_string(outfit + 1) + part + "_PNG";
}

// Works on a copy, so the shared table stays as it is. An expression outside the table, -1
// included, makes at() throw. If two overrides set the same field for the same outfit, the later
// one wins.
RenaiPortraitExpression RenaiPortraitRow(const RenaiPortraitTable& table, int outfit,
                                         int expression)
{
    RenaiPortraitExpression row = table.expressions.at(static_cast<std::size_t>(expression));
    for (const RenaiPortraitOverride& o : table.overrides)
    {
        if (o.expression != expression || o.outfit != outfit)
            continue;
        switch (o.field)
        {
        case RenaiPortraitOverride::EYES_X:
            row.eyes.x = o.value;
            break;
        case RenaiPortraitOverride::MOUTH_X:
            row.mouth.x = o.value;
            break;
        case RenaiPortraitOverride::MOUTH_HIDDEN:
            row.mouth.hiddenFrame = static_cast<int>(o.value);
            break;
        }
    }
    return row;
}

// A listed exception is returned as it stands, before the rule is tried. By the rule, going from
// key 0 with pair HAPPY to key 3 with pair SAD gives key 0, HAPPY1, SAD1, key 3. With a pair on
// one side only, both of its pictures are used, in the order 1, 2 when arriving and 2, 1 when
// leaving.
std::vector<RenaiPortraitStep> RenaiPortraitSequence(const RenaiPortraitTable& table, int from,
                                                     int to)
{
    for (const RenaiPortraitException& e : table.exceptions)
    {
        if (e.from == from && e.to == to)
            return e.steps;
    }
    const RenaiPortraitExpression& a = table.expressions.at(static_cast<std::size_t>(from));
    const RenaiPortraitExpression& b = table.expressions.at(static_cast<std::size_t>(to));
    const RenaiPortraitStep keyA{from, ""}, keyB{to, ""};
    auto single = [](const char* pair, const char* digit) {
        return RenaiPortraitStep{-1, std::string(pair) + digit};
    };
    // The same key picture, or no in-betweens on either side: the keys alone.
    if (std::strcmp(a.key, b.key) == 0 || (a.pair == nullptr && b.pair == nullptr))
        return {keyA, keyB};
    if (a.pair == nullptr)
        return {keyA, single(b.pair, "1"), single(b.pair, "2"), keyB};
    if (b.pair == nullptr)
        return {keyA, single(a.pair, "2"), single(a.pair, "1"), keyB};
    return {keyA, single(a.pair, "1"), single(b.pair, "1"), keyB};
}

// Optional parts are skipped when null, since a name cannot be built from them. Overrides change
// only places and the hidden mouth frame, so outfits differ here just by the number in the names.
// A name met twice is listed twice.
std::vector<RenaiPortraitPicture> RenaiPortraitPictures(const RenaiPortraitTable& table, int outfit)
{
    std::vector<RenaiPortraitPicture> pictures;
    auto add = [&](const char* part, int frames) {
        pictures.push_back({RenaiPortraitPictureName(table, outfit, part), frames});
    };
    for (int expression : table.keyLoadOrder)
    {
        const RenaiPortraitExpression row = RenaiPortraitRow(table, outfit, expression);
        add(row.key, 1);
        if (row.decal.part != nullptr)
            add(row.decal.part, 1);
        if (row.eyes.part != nullptr)
            add(row.eyes.part, row.eyes.frames);
        if (row.mouth.part != nullptr)
            add(row.mouth.part, row.mouth.frames);
    }
    for (const char* part : table.inBetweens)
        add(part, 1);
    return pictures;
}

const RenaiPortraitTable* RenaiPortraitTableFor(std::uint32_t characterId)
{
    for (const RenaiPortraitTable* table : RenaiPortraitTables())
    {
        if (table->characterId == characterId)
            return table;
    }
    return nullptr;
}

std::vector<const RenaiPortraitTable*> RenaiPortraitTables()
{
    return {&RenaiPortraitTableAlice(),   &RenaiPortraitTableAngel(),  &RenaiPortraitTableAya(),
            &RenaiPortraitTableHiroshi(), &RenaiPortraitTableKasumi(), &RenaiPortraitTableKazuki(),
            &RenaiPortraitTableKiku(),    &RenaiPortraitTableNaoko(),  &RenaiPortraitTableRena(),
            &RenaiPortraitTableSuzu(),    &RenaiPortraitTableYui()};
}
