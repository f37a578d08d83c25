// Ids of the sample story. The fixed ids are the ones the client compiles in (Main/storyids.h);
// the story's own records take hash-like ids made from their names (StoryId), checked for clashes
// when written.
#pragma once

#include "Main/storyids.h"

#include <cstdint>

namespace story {

// FNV-1a of the name: a stable, hash-like id for the story's own records.
constexpr uint32_t StoryId(const char* name)
{
    uint32_t h = 2166136261u;
    for (; *name; ++name)
        h = (h ^ static_cast<unsigned char>(*name)) * 16777619u;
    return h;
}

// The story's own records that tests drive.
constexpr uint32_t kIntroEvent = StoryId("event.intro");
constexpr uint32_t kFestivalEvent = StoryId("event.festival");
constexpr uint32_t kFinaleEvent = StoryId("event.finale");
constexpr uint32_t kCycleEndEvent = StoryId("event.cycleend");
constexpr uint32_t kStudyActivity = StoryId("activity.study");
constexpr uint32_t kSportsActivity = StoryId("activity.sports");
constexpr uint32_t kWorkActivity = StoryId("activity.work");
constexpr uint32_t kRestActivity = StoryId("activity.rest");
constexpr uint32_t kFestivalActivity = StoryId("activity.festival");

}  // namespace story
