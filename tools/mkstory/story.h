// The sample story: every record of the three story-data files.
#pragma once

#include "storybuilder.h"

namespace story {

// Non-volatile records (events, procedures, functions, locations, arcs, activities), volatile
// records (characters, variables) and global records (globals, extras items in gallery order).
void BuildStory(StoryBuilder& nonVolatiles, StoryBuilder& volatiles, StoryBuilder& globals);

}  // namespace story
