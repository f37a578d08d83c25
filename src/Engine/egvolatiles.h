// The state of one game: the story variables and the characters. Filled from the new-game
// story-data file or from a save, written into saves. Owns its records; a merge copies saved
// values into the existing records so pointers held elsewhere stay valid.
#pragma once

#include "Engine/egrecordmap.h"
#include "SerDes/serdestypes.h"

struct SerdesContext;

using EgVariableMap = EgRecordMap<SerdesVariable>;
using EgCharacterMap = EgRecordMap<SerdesCharacter>;

// What a merge met that the two stores do not share.
struct EgMergeReport
{
    size_t unknownCharacters = 0;  // saved records this store lacks (left in the other store)
    size_t unknownVariables = 0;
    size_t missingCharacters = 0;  // records of this store the saved ones lack
    size_t missingVariables = 0;

    bool Matched() const
    {
        return unknownCharacters + unknownVariables + missingCharacters + missingVariables == 0;
    }
};

class EgVolatiles
{
public:
    EgVolatiles() = default;
    EgVolatiles(const EgVolatiles&) = delete;
    EgVolatiles& operator=(const EgVolatiles&) = delete;
    virtual ~EgVolatiles();

    // Opens the file (with a CRC register when verify) and reads it. 0; -1 when it cannot be
    // opened or Read fails; -2 when verify and the register differs from expectedCrc.
    virtual int Init(const char* path, uint32_t expectedCrc, bool verify);

    // The record or null.
    virtual SerdesVariable* GetVariable(uint32_t id) const;
    virtual SerdesCharacter* GetCharacter(uint32_t id) const;

    // Purges, then reads objects to the end of ctx. -1 for a kind other than variables,
    // characters and epilogues, or a malformed object (what was read before stays).
    virtual int Read(SerdesContext* ctx);
    // Every character in ascending id, then every variable; -1 at the first failure.
    virtual int Write(SerdesContext* ctx) const;
    // For every record of other whose id this store holds: the saved values are copied into
    // this store's record and other's record is removed and freed. The rest stays in other.
    virtual EgMergeReport Merge(EgVolatiles& other);
    // Every record of this store that initial holds takes initial's values (the record itself
    // stays, so pointers to it stay valid).
    virtual void ResetTo(const EgVolatiles& initial);
    virtual void Purge();

    virtual EgCharacterMap& GetCharacterMap();

private:
    EgVariableMap myVariableMap;    // owned records
    EgCharacterMap myCharacterMap;  // owned records
};
