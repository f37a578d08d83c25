/*
 * Creates particle groups and looks them up by handle.
 */
#include "Particles/context.h"

namespace rpart {

int Context::GenGroup(size_t capacity)
{
    // The handle also varies the seed: context seed 1 and handle 1 give group seed 2.
    const int handle = myNextHandle++;
    myGroups.emplace(handle,
                     std::make_unique<Group>(capacity, mySeed + static_cast<uint32_t>(handle)));
    return handle;
}

Group* Context::Get(int handle) const
{
    const auto it = myGroups.find(handle);
    return it == myGroups.end() ? nullptr : it->second.get();
}

}  // namespace rpart
