// A particle context: an independent store of groups addressed by handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "Particles/group.h"

namespace rpart {

class Context
{
public:
    explicit Context(uint32_t seed = 1) : mySeed(seed) {}

    // A new group of the given capacity; handles are never reused.
    int GenGroup(size_t capacity);
    void DeleteGroup(int handle) { myGroups.erase(handle); }
    // Null for an unknown handle.
    Group* Get(int handle) const;
    size_t GroupCount() const { return myGroups.size(); }

private:
    uint32_t mySeed;
    int myNextHandle = 1;
    std::map<int, std::unique_ptr<Group>> myGroups;
};

}  // namespace rpart
