/*
 * Keeps the variables and characters of one game in two maps keyed by id, and moves them between
 * files, saves and a second store. Init opens a context and passes it to Read, which empties both
 * maps and sorts each incoming object by its tag; Write sends the maps out again. Merge and
 * ResetTo change the contents of existing records, while Read and Purge free the records
 * themselves.
 */
#include "Engine/egvolatiles.h"

#include "SerDes/serdes.h"

#include <cstdlib>
#include <utility>

EgVolatiles::~EgVolatiles()
{
    Purge();
}

int EgVolatiles::Init(const char* path, uint32_t expectedCrc, bool verify)
{
    SerdesContext* ctx = SerdesCreateContextForRead(path, verify ? 1 : 0);
    if (!ctx)
        return -1;
    int result = Read(ctx);
    // The checksum is compared only after a complete read, so a failed read stays -1 whatever the
    // register holds. After -2 the records just read are still in the store.
    if (result == 0 && verify && SerdesGetCrc32ValueFromContext(ctx) != expectedCrc)
        result = -2;
    SerdesDestroyContext(ctx);
    return result;
}

SerdesVariable* EgVolatiles::GetVariable(uint32_t id) const
{
    return EgRecordMapGet(myVariableMap, id);
}

SerdesCharacter* EgVolatiles::GetCharacter(uint32_t id) const
{
    return EgRecordMapGet(myCharacterMap, id);
}

int EgVolatiles::Read(SerdesContext* ctx)
{
    Purge();
    // Returning true accepts the object into a map; false rejects its kind.
    return SerdesReadObjects(ctx, [this](uint32_t tag, void* record) {
        switch (tag)
        {
        case SERDES_TAG_VARIABLE:
            EgRecordMapPut(myVariableMap, static_cast<SerdesVariable*>(record), SerdesFreeVariable);
            return true;
        case SERDES_TAG_CHARACTER:
            EgRecordMapPut(myCharacterMap, static_cast<SerdesCharacter*>(record),
                           SerdesFreeCharacter);
            return true;
        default:
            return false;
        }
    });
}

int EgVolatiles::Write(SerdesContext* ctx) const
{
    // A failure leaves the records written so far in ctx, so the output is incomplete after -1.
    for (const auto& [id, character] : myCharacterMap)
        if (SerdesWriteCharacter(ctx, character) != 0)
            return -1;
    for (const auto& [id, variable] : myVariableMap)
        if (SerdesWriteVariable(ctx, variable) != 0)
            return -1;
    return 0;
}

EgMergeReport EgVolatiles::Merge(EgVolatiles& other)
{
    EgMergeReport report;
    // Count before merging: the loops below take shared records out of other, and afterwards every
    // one of them would look missing.
    for (const auto& entry : myCharacterMap)
        report.missingCharacters += other.GetCharacter(entry.first) == nullptr ? 1 : 0;
    for (const auto& entry : myVariableMap)
        report.missingVariables += other.GetVariable(entry.first) == nullptr ? 1 : 0;
    for (auto it = other.myCharacterMap.begin(); it != other.myCharacterMap.end();)
    {
        SerdesCharacter* mine = GetCharacter(it->first);
        if (!mine)
        {
            ++it;
            continue;
        }
        SerdesCharacter* saved = it->second;
        // The strings change hands: ours go with the saved record and are freed with it.
        std::swap(mine->firstName, saved->firstName);
        std::swap(mine->lastName, saved->lastName);
        mine->stats = saved->stats;
        SerdesFreeCharacter(saved);
        // erase returns the next position, so the iterator is advanced by hand only for records
        // that stay.
        it = other.myCharacterMap.erase(it);
    }
    for (auto it = other.myVariableMap.begin(); it != other.myVariableMap.end();)
    {
        SerdesVariable* mine = GetVariable(it->first);
        if (!mine)
        {
            ++it;
            continue;
        }
        *mine = *it->second;
        // The plain struct copy suffices only while a variable owns no heap memory; a copied
        // pointer would dangle after this free.
        SerdesFreeVariable(it->second);
        it = other.myVariableMap.erase(it);
    }
    // Only unmatched records are left now. With ids 1, 2, 3 here and 2, 3, 4 in other, 1 counts as
    // missing and 4 as unknown.
    report.unknownCharacters = other.myCharacterMap.size();
    report.unknownVariables = other.myVariableMap.size();
    return report;
}

void EgVolatiles::ResetTo(const EgVolatiles& initial)
{
    for (auto& [id, mine] : myCharacterMap)
    {
        const SerdesCharacter* first = initial.GetCharacter(id);
        if (!first)
            continue;
        // Both copies are made before the old names are freed, so a failed allocation leaves this
        // character entirely unchanged.
        char* firstName = SerdesStringDuplicate(first->firstName ? first->firstName : "");
        char* lastName = SerdesStringDuplicate(first->lastName ? first->lastName : "");
        if (!firstName || !lastName)
        {
            std::free(firstName);
            std::free(lastName);
            continue;
        }
        std::free(mine->firstName);
        std::free(mine->lastName);
        mine->firstName = firstName;
        mine->lastName = lastName;
        mine->stats = first->stats;
    }
    for (auto& [id, mine] : myVariableMap)
        if (const SerdesVariable* first = initial.GetVariable(id))
            *mine = *first;
}

void EgVolatiles::Purge()
{
    EgRecordMapPurge(myVariableMap, SerdesFreeVariable);
    EgRecordMapPurge(myCharacterMap, SerdesFreeCharacter);
}

EgCharacterMap& EgVolatiles::GetCharacterMap()
{
    return myCharacterMap;
}
