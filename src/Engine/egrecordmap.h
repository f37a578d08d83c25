// Ordered maps from id to heap record, as the engine's stores keep them. The map owns its
// records: a replaced or purged record is freed with the record kind's free function.
#pragma once

#include <cstdint>
#include <map>

template <typename T>
using EgRecordMap = std::map<uint32_t, T*>;

// Puts record under its id; an earlier record with that id is freed.
template <typename T>
void EgRecordMapPut(EgRecordMap<T>& map, T* record, void (*freeRecord)(T*))
{
    auto [it, inserted] = map.try_emplace(record->id, record);
    if (!inserted)
    {
        freeRecord(it->second);
        it->second = record;
    }
}

template <typename T>
T* EgRecordMapGet(const EgRecordMap<T>& map, uint32_t id)
{
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

template <typename T>
void EgRecordMapPurge(EgRecordMap<T>& map, void (*freeRecord)(T*))
{
    for (auto& entry : map)
        freeRecord(entry.second);
    map.clear();
}
