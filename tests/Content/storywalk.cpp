/*
 * Walks the parsed story lists node by node, recursing into blocks and branches, and files the ids
 * and names it meets into the sets of one StoryReferences passed along by reference. Problems
 * never stop the walk: they are added as text to the same object, prefixed with a "where" string
 * that grows from event to dialogue to entry. WalkEvent drives WalkCmds and WalkExp for an event.
 * MissingDollDatafiles is for afterwards, since it compares the files gathered by the walk with
 * the disk. WalkCacheUse is a separate walk with its own CacheUse state, in which the order of
 * visits decides the result.
 */
#include "storywalk.h"

#include "storyids.h"

#include "Main/paperdolltable.h"

#include <cstdio>
#include <filesystem>

namespace {

// Pads to eight lower-case digits, so 255 becomes "0x000000ff". That is ten characters and a
// terminator, which fits the buffer.
std::string Hex(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", id);
    return text;
}

// Tells whether a list is bound to go on elsewhere. One sure exit at any position is enough, so an
// IF with a goto on one side only does not count by itself, but a plain goto after it still makes
// the list pass. An empty list gives false, and so does an IF whose else side is empty, unless
// another command goes on.
bool HasGoto(const SerdesList& cmds)
{
    for (const SerdesListNode* n = cmds.head; n; n = n->next)
    {
        const SerdesListNodeCmd_t& cmd = n->cmd;
        // A switch to another event goes on with that event's commands.
        if (cmd.opcode == SERDES_OP_GOTO || cmd.opcode == SERDES_OP_SWITCH_EVENT)
            return true;
        // A branch counts when both ways go on.
        if (cmd.opcode == SERDES_OP_IF && HasGoto(cmd.cmds[0]) && HasGoto(cmd.cmds[1]))
            return true;
        if (cmd.opcode == SERDES_OP_BLOCK && HasGoto(cmd.cmds[0]))
            return true;
    }
    return false;
}

// Commands may leave their name null or empty. Such names are dropped here, so callers can pass
// the field unchecked.
void AddResource(const char* name, StoryReferences& refs)
{
    if (name && *name)
        refs.resources.insert(name);
}

// An outfit command opens the character's doll data file for that outfit; a character without a
// portrait stops the program. Outfits worked out at run time are left to the run.
void DollDatafile(const SerdesListNodeCmd_t& c, const std::string& here, StoryReferences& refs)
{
    const int index = RenaiPortraitDatafileIndex(c.id);
    if (index < 0)
    {
        refs.faults.push_back(here + ": " + Hex(c.id) + " has no portrait");
        return;
    }
    // The head may be null for an empty expression. It is followed only after the count is known
    // to be 1, so the order of the two tests below matters.
    const SerdesListNode* outfit = c.exp[0].head;
    // Only a single node with op 1, whose number is read directly, gives an outfit that is known
    // here.
    if (c.exp[0].count != 1 || outfit->exp.op != 1)
        return;
    char file[16];
    // Portrait index 3 with outfit 1 gives "0301". Two digits are a minimum width, so outfit 100
    // would give "03100".
    std::snprintf(file, sizeof file, "%02d%02d", index, static_cast<int>(outfit->exp.number));
    // emplace leaves an existing entry alone, which keeps the first command when several open the
    // same file.
    refs.dollDatafiles.emplace(file, here);
}

}  // namespace

// Gives at most one message per file, in file name order, because the map is keyed by file. Only
// the "high" folder is looked at.
std::vector<std::string> MissingDollDatafiles(const StoryReferences& refs,
                                              const std::string& mediaFolder)
{
    std::vector<std::string> missing;
    for (const auto& [file, where] : refs.dollDatafiles)
    {
        if (!std::filesystem::is_regular_file(mediaFolder + "/high/" + file + ".dat"))
            missing.push_back(where + ": no doll data file " + file + ".dat");
    }
    return missing;
}

// An expression is a flat list of nodes, so one loop covers it without recursion. Which set an id
// goes to depends on the op alone.
void WalkExp(const SerdesList& exp, const std::string& where, StoryReferences& refs)
{
    if (exp.count == 0)
        refs.faults.push_back(where + ": empty expression");
    for (const SerdesListNode* n = exp.head; n; n = n->next)
    {
        const SerdesListNodeExp_t& e = n->exp;
        switch (e.op)
        {
        case 2:
            // Op 2 may carry a zero id, which names no character and is left out. Ops 26 to 30
            // file their id whatever it is.
            if (e.id)
                refs.characters.insert(e.id);
            break;
        case 23:
            refs.globals.insert(e.id);
            break;
        case 24:
            refs.omakes.insert(e.id);
            break;
        case 25:
            refs.variables.insert(e.id);
            break;
        case 26:
        case 27:
        case 28:
        case 29:
        case 30:
            refs.characters.insert(e.id);
            break;
        case 31:
            refs.events.insert(e.id);
            break;
        case 32:
            refs.functions.insert(e.id);
            break;
        default:
            // Ops 1, 3 to 22 and 33 to 37 add no reference and pass silently. Only 0 and numbers
            // above 37 are faults.
            if (e.op == 0 || e.op > 37)
                refs.faults.push_back(where + ": unknown expression op");
        }
    }
}

// The lip data that goes with a voice ("X_OGG" -> "X_LIP"); empty for anything else.
std::string LipDataOf(const std::string& voice)
{
    // The length test keeps the subtraction from wrapping and refuses a bare "_OGG". For "A_OGG"
    // the last three characters are cut, leaving "A_", and "LIP" is added.
    if (voice.size() <= 4 || voice.compare(voice.size() - 4, 4, "_OGG") != 0)
        return "";
    return voice.substr(0, voice.size() - 3) + "LIP";
}

void WalkCmds(const SerdesList& cmds, const std::string& where, const std::set<uint16_t>* dialogues,
              StoryReferences& refs)
{
    for (const SerdesListNode* n = cmds.head; n; n = n->next)
    {
        const SerdesListNodeCmd_t& c = n->cmd;
        const std::string here = where + " opcode " + std::to_string(c.opcode);
        // Walks the first count expressions of the command, so each case below states how many its
        // opcode uses. An expression counted here must not be empty, or WalkExp reports it.
        auto exps = [&](int count) {
            for (int i = 0; i < count; ++i)
                WalkExp(c.exp[i], here, refs);
        };
        switch (c.opcode)
        {
        case SERDES_OP_BLOCK:
            // Nested lists get "where" and not "here", so a fault inside a block names the inner
            // command's opcode without the chain of enclosing ones.
            WalkCmds(c.cmds[0], where, dialogues, refs);
            break;
        case SERDES_OP_IF:
            exps(1);
            WalkCmds(c.cmds[0], where, dialogues, refs);
            WalkCmds(c.cmds[1], where, dialogues, refs);
            break;
        case SERDES_OP_SAY_TEXT:
            // Zero and the two italic speaker ids stand for no character record, so they must stay
            // out of the set.
            if (c.id && c.id != story::kItalicSpeaker && c.id != story::kItalicNamedSpeaker)
                refs.characters.insert(c.id);
            if (c.str[2] && *c.str[2])
            {
                AddResource(c.str[2], refs);
                // A voice brings a second resource, its lip data. A name without the "_OGG" ending
                // gives an empty string, which must not be filed.
                if (!LipDataOf(c.str[2]).empty())
                    refs.resources.insert(LipDataOf(c.str[2]));
            }
            break;
        case SERDES_OP_TILED_BACKGROUND:
        case SERDES_OP_BACKGROUND:
        case SERDES_OP_SHOW_ANIMATION:
        case SERDES_OP_SHOW_CUTSCENE:
        case SERDES_OP_LOAD_RESOURCE:
        case SERDES_OP_FREE_RESOURCE:
            AddResource(c.str[0], refs);
            break;
        case SERDES_OP_OUTFIT:
            refs.characters.insert(c.id);
            exps(1);
            DollDatafile(c, here, refs);
            break;
        case SERDES_OP_EXPRESSION:
        case SERDES_OP_POSITION:
            refs.characters.insert(c.id);
            exps(1);
            break;
        case SERDES_OP_ORIENTATION:
        case SERDES_OP_ALPHA:
        case SERDES_OP_FADE_CHARACTER:
            refs.characters.insert(c.id);
            break;
        case SERDES_OP_PLACE_IN_BACK_OF:
        case SERDES_OP_PLACE_IN_FRONT_OF:
            refs.characters.insert(c.id);
            refs.characters.insert(c.otherId);
            break;
        case SERDES_OP_PLAY_SOUND_LOOP:
        case SERDES_OP_PLAY_SOUND:
            AddResource(c.str[0], refs);
            // The story's sounds play as streams.
            if (c.str[0] && !std::string(c.str[0]).ends_with("_OGG"))
                refs.faults.push_back(here + ": " + c.str[0] + " is not an Ogg stream");
            break;
        case SERDES_OP_SET_GLOBAL:
            refs.globals.insert(c.id);
            exps(1);
            break;
        case SERDES_OP_SET_VARIABLE:
            refs.variables.insert(c.id);
            exps(1);
            break;
        case SERDES_OP_SET_STAT:
            if (c.id)
                refs.characters.insert(c.id);
            if (c.flag < 1 || c.flag > 32)
                refs.faults.push_back(here + ": stat selector out of range");
            exps(1);
            break;
        case SERDES_OP_GOTO:
            // The null test comes first, so a list walked without dialogues reports every goto
            // instead of following a null pointer.
            if (!dialogues || !dialogues->count(c.dialogueId))
                refs.faults.push_back(here + ": goto to a missing dialogue " +
                                      std::to_string(c.dialogueId));
            break;
        case SERDES_OP_SCHEDULE_EVENT:
            refs.events.insert(c.id);
            exps(1);
            break;
        case SERDES_OP_UNSCHEDULE_EVENT:
        case SERDES_OP_SWITCH_EVENT:
        case SERDES_OP_REVIVE_EVENT:
        case SERDES_OP_CANCEL_EVENT:
            refs.events.insert(c.id);
            break;
        case SERDES_OP_PAUSE:
        case SERDES_OP_SET_DATE:
            exps(1);
            break;
        case SERDES_OP_CUSTOM:
        case SERDES_OP_SHOW_DECAL:
        case SERDES_OP_MOVE_DECAL:
            exps(3);
            break;
        case SERDES_OP_CALL_PROCEDURE:
            refs.procedures.insert(c.id);
            break;
        case SERDES_OP_PRINT:
        case SERDES_OP_POPUP:
            if (c.flag > 3)
                refs.faults.push_back(here + ": more than three arguments");
            exps(c.flag);
            break;
        case SERDES_OP_CROSSFADE_BACKGROUND:
            AddResource(c.str[0], refs);
            exps(2);
            break;
        case SERDES_OP_CLEAR_CALENDAR:
            exps(2);
            break;
        case SERDES_OP_TAG_CALENDAR:
            exps(3);
            break;
        case SERDES_OP_HIDE_DECAL:
            exps(1);
            break;
        case SERDES_OP_TOUCH_OMAKE:
            refs.omakes.insert(c.id);
            break;
        case SERDES_OP_ENTER_ARC:
        case SERDES_OP_EXIT_ARC:
            refs.arcs.insert(c.id);
            break;
        case SERDES_OP_ADD_ACTIVITY:
        case SERDES_OP_REMOVE_ACTIVITY:
        case SERDES_OP_ENABLE_ACTIVITY:
        case SERDES_OP_DISABLE_ACTIVITY:
            refs.activities.insert(c.id);
            break;
        default:
            // Known opcodes without a case of their own land here too, and are accepted as long as
            // they lie within 1 to 58.
            if (c.opcode < 1 || c.opcode > 58)
                refs.faults.push_back(here + ": unknown opcode");
        }
        // The decal opcodes take different numbers of expressions, so the switch handles those,
        // while the name and layer checks they share are done once here. SERDES_OP_CUSTOM shares
        // the three expressions but not these checks.
        if (c.opcode == SERDES_OP_SHOW_DECAL || c.opcode == SERDES_OP_HIDE_DECAL ||
            c.opcode == SERDES_OP_MOVE_DECAL)
        {
            AddResource(c.str[0], refs);
            if (c.flag != SERDES_ORI_BACK && c.flag != SERDES_ORI_FRONT)
                refs.faults.push_back(here + ": decal layer must be 1 or 2");
        }
    }
}

void WalkEvent(const SerdesEvent& event, StoryReferences& refs)
{
    const std::string where =
        "event " + Hex(event.id) + " (" + (event.name ? event.name : "") + ")";
    // All dialogue ids are gathered before any command is walked, so a goto may point to a
    // dialogue that comes later in the list.
    std::set<uint16_t> dialogues;
    for (const SerdesListNode* n = event.dialogues.head; n; n = n->next)
        dialogues.insert(n->dialogue.dialogueId);
    // These three expressions must each hold at least one node, since WalkExp reports an empty
    // one.
    WalkExp(event.dateOffset, where + " dateOffset", refs);
    WalkExp(event.condition, where + " condition", refs);
    WalkExp(event.dateAcceptable, where + " dateAcceptable", refs);
    WalkCmds(event.cmds, where, &dialogues, refs);
    // Clean-up commands get no dialogue set, which makes any goto among them a fault, even to a
    // dialogue the event has.
    WalkCmds(event.cleanupCmds, where + " cleanup", nullptr, refs);
    for (const SerdesListNode* a = event.actors.head; a; a = a->next)
        refs.characters.insert(a->id);
    // A zero in these scalar fields means none is set, so it is not filed as a reference.
    if (event.scalars.character)
        refs.characters.insert(event.scalars.character);
    if (event.scalars.visibleVariable)
        refs.variables.insert(event.scalars.visibleVariable);
    if (event.scalars.activity)
        refs.activities.insert(event.scalars.activity);
    for (const SerdesListNode* n = event.dialogues.head; n; n = n->next)
    {
        const SerdesListNodeDialogue_t& d = n->dialogue;
        const std::string here = where + " dialogue " + std::to_string(d.dialogueId);
        WalkCmds(d.cmds, here, &dialogues, refs);
        for (const SerdesListNode* e = d.entries.head; e; e = e->next)
        {
            WalkExp(e->entry.condition, here + " entry condition", refs);
            WalkCmds(e->entry.cmds, here + " entry", &dialogues, refs);
            // A switch to another event satisfies this as well as a goto does. An entry with no
            // commands fails it.
            if (!HasGoto(e->entry.cmds))
                refs.faults.push_back(here + ": an entry that goes nowhere");
        }
    }
}

void WalkCacheUse(const SerdesList& cmds, CacheUse& use)
{
    for (const SerdesListNode* n = cmds.head; n; n = n->next)
    {
        const SerdesListNodeCmd_t& c = n->cmd;
        const char* name = nullptr;
        switch (c.opcode)
        {
        case SERDES_OP_BLOCK:
            WalkCacheUse(c.cmds[0], use);
            break;
        case SERDES_OP_IF:
            WalkCacheUse(c.cmds[0], use);
            // Both branches are walked in turn with the same state, so a load in the first counts
            // as done for the second and for all that follows.
            WalkCacheUse(c.cmds[1], use);
            break;
        case SERDES_OP_SAY_TEXT:
            name = c.str[2];
            break;
        case SERDES_OP_TILED_BACKGROUND:
        case SERDES_OP_BACKGROUND:
        case SERDES_OP_PLAY_SOUND:
        case SERDES_OP_SHOW_ANIMATION:
        case SERDES_OP_SHOW_CUTSCENE:
        case SERDES_OP_CROSSFADE_BACKGROUND:
            name = c.str[0];
            break;
        case SERDES_OP_LOAD_RESOURCE:
            use.loaded.insert(c.str[0]);
            break;
        case SERDES_OP_FREE_RESOURCE:
            // Freeing does not take the name out of the loaded set, so a later use of it is not
            // listed as used before its load.
            use.freed.insert(c.str[0]);
            break;
        default:
            break;
        }
        // The name is still null for opcodes that show or play nothing here, including blocks and
        // branches, whose contents the recursion has already counted.
        if (name == nullptr || *name == '\0')
            continue;
        std::vector<std::string> used = {name};
        if (c.opcode == SERDES_OP_SAY_TEXT && !LipDataOf(name).empty())
            used.push_back(LipDataOf(name));
        for (const std::string& each : used)
        {
            use.used.insert(each);
            // The test sees only loads walked so far. The list is a vector, so a resource used
            // twice before its load appears twice.
            if (!use.loaded.count(each))
                use.usedBeforeLoad.push_back(each);
        }
    }
}

// One CacheUse runs through the whole event, so a load among its commands covers every dialogue.
// Dialogues are taken in list order and gotos are not followed, so a load in a later dialogue does
// not cover an earlier one.
void WalkCacheUse(const SerdesEvent& event, CacheUse& use)
{
    WalkCacheUse(event.cmds, use);
    for (const SerdesListNode* n = event.dialogues.head; n; n = n->next)
    {
        WalkCacheUse(n->dialogue.cmds, use);
        for (const SerdesListNode* e = n->dialogue.entries.head; e; e = e->next)
            WalkCacheUse(e->entry.cmds, use);
    }
    WalkCacheUse(event.cleanupCmds, use);
}
