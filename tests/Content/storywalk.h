// Walks every command, dialogue and expression of the story data and reports what it names:
// the records it refers to and the resources it asks the datafiles for.
#pragma once

#include "SerDes/serdestypes.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct StoryReferences
{
    std::set<uint32_t> characters, variables, globals, procedures, functions, events, arcs,
        activities, omakes;
    std::set<std::string> resources;  // pictures, sounds, movies and voices by object name
    std::vector<std::string> faults;  // what the engine would stop on, with where it is
    // The doll data files ("NNMM") the outfit commands open, each with its first command.
    std::map<std::string, std::string> dollDatafiles;
};

// Collects the references of one command list (nested blocks and branches included). `where`
// names the list in fault messages; `dialogues` are the dialogue ids its gotos may reach (null
// outside an event, where a goto is a fault).
void WalkCmds(const SerdesList& cmds, const std::string& where, const std::set<uint16_t>* dialogues,
              StoryReferences& refs);
void WalkExp(const SerdesList& exp, const std::string& where, StoryReferences& refs);
// An event: its expressions, commands, cleanup and dialogues. Every offered entry must go on
// to a dialogue, and every goto must reach a dialogue of the event.
void WalkEvent(const SerdesEvent& event, StoryReferences& refs);
// The outfit commands whose doll data file the media folder lacks, with where each is.
std::vector<std::string> MissingDollDatafiles(const StoryReferences& refs,
                                              const std::string& mediaFolder);

// The level-of-detail cache use of one event or procedure, in the order written (an event's
// commands, its dialogues and entries, then its clean-up): what is loaded and freed, and each
// resource shown or played before its load.
struct CacheUse
{
    std::set<std::string> loaded, freed, used;
    std::vector<std::string> usedBeforeLoad;
};
void WalkCacheUse(const SerdesList& cmds, CacheUse& use);
void WalkCacheUse(const SerdesEvent& event, CacheUse& use);
