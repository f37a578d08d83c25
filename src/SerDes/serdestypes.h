// Story-data records and the doubly linked list every record uses for ids, expressions,
// commands, dialogues and dialogue entries. Records are plain structures on the heap, created
// zero-filled by the allocate functions (or the stream reader) and released with their free
// function, which also frees every string and list they own.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t SERDES_INVALID_ID = 0;

// Object tags of the story-data stream.
enum SerdesTag : uint32_t
{
    SERDES_TAG_VARIABLE = 1,
    SERDES_TAG_CHARACTER = 2,
    SERDES_TAG_EVENT = 3,
    SERDES_TAG_PROCEDURE = 4,
    SERDES_TAG_FUNCTION = 5,
    SERDES_TAG_GLOBAL = 6,
    SERDES_TAG_OMAKE = 7,
    SERDES_TAG_LOCATION = 8,
    SERDES_TAG_ARC = 9,
    SERDES_TAG_ACTIVITY = 10,
    SERDES_TAG_EPILOGUE = 12,
};

// Event types (SerdesEventScalars::type); 0, 1, 4 and 5 have no list of their own.
enum : uint8_t
{
    SERDES_EVENT_TYPE_AUTO = 2,
    SERDES_EVENT_TYPE_RANDOM = 3,
    SERDES_EVENT_TYPE_ACTIVITY = 6,
};

// Arc types (SerdesArc::type).
enum : uint8_t
{
    SERDES_ARC_TYPE_AUTO = 2,
    SERDES_ARC_TYPE_RANDOM = 3,
};

// Decal layers (the `where` operand of opcodes 45 to 47).
enum : uint8_t
{
    SERDES_ORI_BACK = 1,
    SERDES_ORI_FRONT = 2,
};

// List node kinds.
enum : uint32_t
{
    SERDES_NODE_EXP = 1,
    SERDES_NODE_CMD = 2,
    SERDES_NODE_DIALOGUE = 3,
    SERDES_NODE_DIALOGUE_ENTRY = 4,
    SERDES_NODE_ID = 5,
};

// Command opcodes: one row each in SERDES_OPCODES.
enum SerdesOpcode : uint8_t
{
    SERDES_OP_STEP = 1,
    SERDES_OP_BLOCK = 2,
    SERDES_OP_IF = 3,
    SERDES_OP_SAY_TEXT = 4,
    SERDES_OP_TILED_BACKGROUND = 5,
    SERDES_OP_BACKGROUND = 6,
    SERDES_OP_RESTORE_BACKGROUND = 7,
    SERDES_OP_OUTFIT = 8,
    SERDES_OP_EXPRESSION = 9,
    SERDES_OP_POSITION = 10,
    SERDES_OP_ORIENTATION = 11,
    SERDES_OP_ALPHA = 12,
    SERDES_OP_FADE_CHARACTER = 13,
    SERDES_OP_PLACE_IN_BACK_OF = 14,
    SERDES_OP_PLACE_IN_FRONT_OF = 15,
    SERDES_OP_SHOW_MAP = 16,
    SERDES_OP_SHOW_CALENDAR = 17,
    SERDES_OP_PLAY_SOUND_LOOP = 18,
    SERDES_OP_STOP_SOUND_LOOP = 19,
    SERDES_OP_PLAY_SOUND = 20,
    SERDES_OP_SHOW_ANIMATION = 21,
    SERDES_OP_SHOW_CUTSCENE = 22,
    SERDES_OP_SET_GLOBAL = 23,
    SERDES_OP_SET_VARIABLE = 24,
    SERDES_OP_SET_STAT = 25,
    SERDES_OP_GOTO = 26,
    SERDES_OP_SCHEDULE_EVENT = 27,
    SERDES_OP_UNSCHEDULE_EVENT = 28,
    SERDES_OP_SWITCH_EVENT = 29,
    SERDES_OP_REVIVE_EVENT = 30,
    SERDES_OP_PAUSE = 31,
    SERDES_OP_CUSTOM = 32,
    SERDES_OP_SET_DATE = 33,
    SERDES_OP_CALL_PROCEDURE = 34,
    SERDES_OP_PRINT = 35,
    SERDES_OP_CROSSFADE_BACKGROUND = 36,
    SERDES_OP_LOAD_RESOURCE = 37,
    SERDES_OP_FREE_RESOURCE = 38,
    SERDES_OP_CLEAR_CALENDAR = 39,
    SERDES_OP_TAG_CALENDAR = 40,
    SERDES_OP_REBUILD_EVENT_LISTS = 41,
    SERDES_OP_END_GAME = 42,
    SERDES_OP_END_CYCLE = 43,
    SERDES_OP_POPUP = 44,
    SERDES_OP_SHOW_DECAL = 45,
    SERDES_OP_HIDE_DECAL = 46,
    SERDES_OP_MOVE_DECAL = 47,
    SERDES_OP_TOUCH_OMAKE = 48,
    SERDES_OP_ENTER_ARC = 49,
    SERDES_OP_EXIT_ARC = 50,
    SERDES_OP_ADD_ACTIVITY = 51,
    SERDES_OP_REMOVE_ACTIVITY = 52,
    SERDES_OP_ENABLE_ACTIVITY = 53,
    SERDES_OP_DISABLE_ACTIVITY = 54,
    SERDES_OP_CANCEL_EVENT = 55,
    SERDES_OP_RESET_PAPERDOLLS = 56,
    SERDES_OP_CLEAR_RANDOM_ARC = 57,
    SERDES_OP_CLEAR_PLOT_ARC = 58,
};

constexpr uint8_t SERDES_OPCODE_MIN = SERDES_OP_STEP;
constexpr uint8_t SERDES_OPCODE_MAX = SERDES_OP_CLEAR_PLOT_ARC;

// A command's operands in stream order; each maps onto a field of the command node.
enum SerdesOperand : uint8_t
{
    SERDES_OPERAND_END,
    SERDES_OPERAND_ID,           // id
    SERDES_OPERAND_OTHER_ID,     // otherId
    SERDES_OPERAND_DIALOGUE_ID,  // dialogueId
    SERDES_OPERAND_STR0,
    SERDES_OPERAND_STR1,
    SERDES_OPERAND_STR2,
    SERDES_OPERAND_FLAG,
    SERDES_OPERAND_FLAG2,
    SERDES_OPERAND_ALPHA,
    SERDES_OPERAND_EXP0,
    SERDES_OPERAND_EXP1,
    SERDES_OPERAND_EXP2,
    SERDES_OPERAND_CMDS0,
    SERDES_OPERAND_CMDS1,
    SERDES_OPERAND_ARGS,  // argument count n (in flag), then the first n expression lists
};

constexpr int SERDES_MAX_OPERANDS = 6;

// One row per opcode: its name and operand layout. The stream's reader and writer, the
// interpreter and the content tools all go by it.
struct SerdesOpcodeInfo
{
    const char* name;
    SerdesOperand operands[SERDES_MAX_OPERANDS];  // up to the first END
};

inline constexpr SerdesOpcodeInfo SERDES_OPCODES[SERDES_OPCODE_MAX + 1] = {
    {"", {SERDES_OPERAND_END}},
    {"step", {SERDES_OPERAND_END}},
    {"block", {SERDES_OPERAND_CMDS0, SERDES_OPERAND_END}},
    {"if", {SERDES_OPERAND_EXP0, SERDES_OPERAND_CMDS0, SERDES_OPERAND_CMDS1, SERDES_OPERAND_END}},
    {"say_text",
     {SERDES_OPERAND_ID, SERDES_OPERAND_STR0, SERDES_OPERAND_STR1, SERDES_OPERAND_STR2,
      SERDES_OPERAND_END}},
    {"tiled_background", {SERDES_OPERAND_STR0, SERDES_OPERAND_END}},
    {"background", {SERDES_OPERAND_STR0, SERDES_OPERAND_END}},
    {"restore_background", {SERDES_OPERAND_END}},  // the flag is not carried
    {"outfit", {SERDES_OPERAND_ID, SERDES_OPERAND_EXP0, SERDES_OPERAND_END}},
    {"expression",
     {SERDES_OPERAND_ID, SERDES_OPERAND_FLAG, SERDES_OPERAND_EXP0,
      SERDES_OPERAND_END}},  // flag before the value in the stream
    {"position", {SERDES_OPERAND_ID, SERDES_OPERAND_FLAG, SERDES_OPERAND_EXP0, SERDES_OPERAND_END}},
    {"orientation",
     {SERDES_OPERAND_ID, SERDES_OPERAND_FLAG, SERDES_OPERAND_FLAG2, SERDES_OPERAND_END}},
    {"alpha", {SERDES_OPERAND_ID, SERDES_OPERAND_ALPHA, SERDES_OPERAND_FLAG, SERDES_OPERAND_END}},
    {"fade_character",
     {SERDES_OPERAND_ID, SERDES_OPERAND_FLAG, SERDES_OPERAND_FLAG2, SERDES_OPERAND_END}},
    {"place_in_back_of", {SERDES_OPERAND_ID, SERDES_OPERAND_OTHER_ID, SERDES_OPERAND_END}},
    {"place_in_front_of", {SERDES_OPERAND_ID, SERDES_OPERAND_OTHER_ID, SERDES_OPERAND_END}},
    {"show_map", {SERDES_OPERAND_END}},
    {"show_calendar", {SERDES_OPERAND_END}},
    {"play_sound_loop", {SERDES_OPERAND_STR0, SERDES_OPERAND_FLAG, SERDES_OPERAND_END}},
    {"stop_sound_loop", {SERDES_OPERAND_END}},
    {"play_sound", {SERDES_OPERAND_STR0, SERDES_OPERAND_END}},  // the value is not carried
    {"show_animation", {SERDES_OPERAND_STR0, SERDES_OPERAND_END}},
    {"show_cutscene", {SERDES_OPERAND_STR0, SERDES_OPERAND_END}},
    {"set_global", {SERDES_OPERAND_ID, SERDES_OPERAND_EXP0, SERDES_OPERAND_END}},
    {"set_variable", {SERDES_OPERAND_ID, SERDES_OPERAND_EXP0, SERDES_OPERAND_END}},
    {"set_stat", {SERDES_OPERAND_ID, SERDES_OPERAND_FLAG, SERDES_OPERAND_EXP0, SERDES_OPERAND_END}},
    {"goto", {SERDES_OPERAND_DIALOGUE_ID, SERDES_OPERAND_END}},
    {"schedule_event", {SERDES_OPERAND_ID, SERDES_OPERAND_EXP0, SERDES_OPERAND_END}},
    {"unschedule_event", {SERDES_OPERAND_ID, SERDES_OPERAND_END}},
    {"switch_event", {SERDES_OPERAND_ID, SERDES_OPERAND_END}},
    {"revive_event", {SERDES_OPERAND_ID, SERDES_OPERAND_END}},
    {"pause",
     {SERDES_OPERAND_FLAG, SERDES_OPERAND_EXP0,
      SERDES_OPERAND_END}},  // flag before the duration in the stream
    {"custom", {SERDES_OPERAND_EXP0, SERDES_OPERAND_EXP1, SERDES_OPERAND_EXP2, SERDES_OPERAND_END}},
    {"set_date", {SERDES_OPERAND_EXP0, SERDES_OPERAND_END}},
    {"call_procedure", {SERDES_OPERAND_ID, SERDES_OPERAND_END}},
    {"print", {SERDES_OPERAND_STR0, SERDES_OPERAND_ARGS, SERDES_OPERAND_END}},
    {"crossfade_background",
     {SERDES_OPERAND_STR0, SERDES_OPERAND_EXP0, SERDES_OPERAND_EXP1, SERDES_OPERAND_END}},
    {"load_resource", {SERDES_OPERAND_STR0, SERDES_OPERAND_END}},
    {"free_resource", {SERDES_OPERAND_STR0, SERDES_OPERAND_END}},
    {"clear_calendar", {SERDES_OPERAND_EXP0, SERDES_OPERAND_EXP1, SERDES_OPERAND_END}},
    {"tag_calendar",
     {SERDES_OPERAND_EXP0, SERDES_OPERAND_EXP1, SERDES_OPERAND_EXP2, SERDES_OPERAND_END}},
    {"rebuild_event_lists", {SERDES_OPERAND_END}},
    {"end_game", {SERDES_OPERAND_END}},
    {"end_cycle", {SERDES_OPERAND_END}},
    {"popup", {SERDES_OPERAND_STR0, SERDES_OPERAND_ARGS, SERDES_OPERAND_END}},
    {"show_decal",
     {SERDES_OPERAND_STR0, SERDES_OPERAND_FLAG, SERDES_OPERAND_EXP0, SERDES_OPERAND_EXP1,
      SERDES_OPERAND_EXP2}},
    {"hide_decal",
     {SERDES_OPERAND_STR0, SERDES_OPERAND_FLAG, SERDES_OPERAND_EXP0, SERDES_OPERAND_END}},
    {"move_decal",
     {SERDES_OPERAND_STR0, SERDES_OPERAND_FLAG, SERDES_OPERAND_EXP0, SERDES_OPERAND_EXP1,
      SERDES_OPERAND_EXP2}},
    {"touch_omake", {SERDES_OPERAND_ID, SERDES_OPERAND_END}},
    {"enter_arc", {SERDES_OPERAND_ID, SERDES_OPERAND_END}},
    {"exit_arc", {SERDES_OPERAND_ID, SERDES_OPERAND_END}},
    {"add_activity", {SERDES_OPERAND_ID, SERDES_OPERAND_END}},
    {"remove_activity", {SERDES_OPERAND_ID, SERDES_OPERAND_END}},
    {"enable_activity", {SERDES_OPERAND_ID, SERDES_OPERAND_END}},
    {"disable_activity", {SERDES_OPERAND_ID, SERDES_OPERAND_END}},
    {"cancel_event", {SERDES_OPERAND_ID, SERDES_OPERAND_END}},
    {"reset_paperdolls", {SERDES_OPERAND_END}},
    {"clear_random_arc", {SERDES_OPERAND_END}},
    {"clear_plot_arc", {SERDES_OPERAND_END}},
};

// ---------------------------------------------------------------------------------------------
// Fixed blocks. Their byte layout is a file format; the stream serialises them field by field
// (SerdesStatsToBytes and friends), never by copying the structure.

// Byte sizes of the fixed blocks in files.
constexpr size_t SERDES_STATS_SIZE = 76;
constexpr size_t SERDES_EVENT_SCALARS_SIZE = 24;
constexpr size_t SERDES_VARIABLE_SIZE = 8;

// One of the four stat groups: level (1..12), two further values (20..70), two balance values
// (3..7).
struct SerdesStatGroup
{
    int16_t level;
    int16_t further1;
    int16_t further2;
    int16_t balance1;
    int16_t balance2;
};

// A character's 76-byte stat block. Stats are addressed by selector (1..32) through
// SerdesStatGet/SerdesStatSet, or by 1-based 16-bit word position through SerdesStatWord*.
struct SerdesStats
{
    SerdesStatGroup fitness;       // bytes 0-9: selectors 1, 15, 16, 2, 3
    SerdesStatGroup intelligence;  // 10-19: 4, 17, 18, 5, 6
    SerdesStatGroup creativity;    // 20-29: 7, 19, 20, 8, 9
    SerdesStatGroup charm;         // 30-39: 10, 21, 22, 11, 12
    int16_t physical;              // 40: selector 13 (energy)
    int16_t mental;                // 42: 14 (energy)
    int16_t further23;             // 44: 23
    int16_t further24;             // 46: 24
    int16_t literature;            // 48: 25
    int16_t sciencemath;           // 50: 26
    int16_t artmusic;              // 52: 27
    int16_t fashion;               // 54: 28
    int16_t sports;                // 56: 29
    int16_t popularity;            // 58: 30
    int16_t frequency;             // 60: 31, random-event chance per 10000
    uint8_t hasMet;                // 62: 32
    uint8_t outfit;                // 63
    uint8_t expression;            // 64
    uint8_t reserved1;             // 65
    int16_t position;              // 66
    uint8_t orientation;           // 68
    uint8_t reserved2[3];          // 69-71
    float alpha;                   // 72
};

struct SerdesEventScalars
{
    uint32_t character;
    uint32_t location;
    uint32_t previewLocation;
    uint32_t activity;
    uint32_t visibleVariable;
    uint8_t waiveHasMet;
    uint8_t type;
    uint8_t exam;
    uint8_t reserved;
};

void SerdesStatsToBytes(const SerdesStats* stats, uint8_t out[SERDES_STATS_SIZE]);
void SerdesStatsFromBytes(SerdesStats* stats, const uint8_t in[SERDES_STATS_SIZE]);
void SerdesEventScalarsToBytes(const SerdesEventScalars* scalars,
                               uint8_t out[SERDES_EVENT_SCALARS_SIZE]);
void SerdesEventScalarsFromBytes(SerdesEventScalars* scalars,
                                 const uint8_t in[SERDES_EVENT_SCALARS_SIZE]);

constexpr int SERDES_STAT_SELECTOR_MIN = 1;
constexpr int SERDES_STAT_SELECTOR_MAX = 32;
constexpr int SERDES_STAT_WORD_COUNT = 38;  // 16-bit words in the block

// Where a selector lives and the range the stat command keeps it in.
struct SerdesStatInfo
{
    uint8_t offset;  // byte position in the block
    uint8_t size;    // 2: int16, 1: uint8 (has met, never clamped)
    int16_t min;
    int16_t max;
};

// Null for a selector outside 1..32.
const SerdesStatInfo* SerdesStatGetInfo(int selector);
// Reads the stat with that selector into *value (int16 signed, selector 32 unsigned); -1 for
// an unknown selector.
int SerdesStatGet(const SerdesStats* stats, int selector, int32_t* value);
// Stores value (low 16 or 8 bits, no clamping); -1 for an unknown selector.
int SerdesStatSet(SerdesStats* stats, int selector, int32_t value);
// The 16-bit little-endian word at 1-based position 1..38 of the block; -1 outside that range.
int SerdesStatWordGet(const SerdesStats* stats, int position, int16_t* value);
int SerdesStatWordSet(SerdesStats* stats, int position, int16_t value);

// ---------------------------------------------------------------------------------------------
// Lists

struct SerdesListNode;

// An empty list has both ends null and count 0.
struct SerdesList
{
    SerdesListNode* head;
    SerdesListNode* tail;
    uint32_t count;
};

// Kind 1: expression node. op 1 uses number; op 2 uses id (character, 0 = the acting one) and
// selector; ops 23 to 32 use id; ops 33 to 37 nothing; every other op carries reserved.
struct SerdesListNodeExp_t
{
    uint8_t op;
    float number;
    uint32_t id;
    int16_t selector;
    uint8_t reserved[2];
};

// Kind 2: command node. The operands of every opcode map onto these fields:
//   id        character (4, 8-13, 25), global (23), variable (24), event (27-30, 55),
//             procedure (34), extras item (48), arc (49, 50), activity (51-54)
//   otherId   other character (14, 15)
//   dialogueId            26
//   str[0..2] 4: speaker name, text, voice; 5, 6, 36: image; 18, 20: sound; 21, 22: movie;
//             35, 44: format; 37, 38: resource; 45-47: decal name
//   flag      7, 9, 10, 12, 13, 31: flag; 11: orientation; 18: kind; 20: value;
//             25: stat selector; 35, 44: argument count n; 45-47: where
//   flag2     11: flag; 13: second flag
//   alpha     12
//   exp[0..2] 3: condition; 8, 9, 10, 23, 24, 25: value; 27, 33: date; 31: duration;
//             32, 45, 47: three values; 35, 44: arguments; 36: two values; 39: first, last;
//             40: first, last, tag; 46: one value
//   cmds[0..1] 2: body; 3: then, else
struct SerdesListNodeCmd_t
{
    uint8_t opcode;
    uint8_t flag;
    uint8_t flag2;
    uint16_t dialogueId;
    uint32_t id;
    uint32_t otherId;
    float alpha;
    char* str[3];
    SerdesList exp[3];
    SerdesList cmds[2];
};

// Kind 3: a dialogue of an event.
struct SerdesListNodeDialogue_t
{
    uint16_t dialogueId;
    uint8_t noShuffle;
    SerdesList cmds;
    SerdesList entries;  // kind-4 nodes
};

// Kind 4: one choice of a dialogue.
struct SerdesListNodeDialogueEntry_t
{
    SerdesList condition;
    SerdesList cmds;
    char* text;
};

struct SerdesListNode
{
    uint32_t kind;
    union
    {
        SerdesListNodeExp_t exp;              // kind 1
        SerdesListNodeCmd_t cmd;              // kind 2
        SerdesListNodeDialogue_t dialogue;    // kind 3
        SerdesListNodeDialogueEntry_t entry;  // kind 4
        uint32_t id;                          // kind 5
    };
    SerdesListNode* next;
    SerdesListNode* prev;
};

void SerdesListInit(SerdesList* list);
SerdesList* SerdesListAllocate();
void SerdesListFree(SerdesList* list);
SerdesListNode* SerdesListNodeAllocate();
int SerdesListAddHead(SerdesList* list, SerdesListNode* node);
int SerdesListAddTail(SerdesList* list, SerdesListNode* node);
SerdesListNode* SerdesListRemoveHead(SerdesList* list);
SerdesListNode* SerdesListRemoveTail(SerdesList* list);
uint32_t SerdesListNodeCount(const SerdesList* list);
int SerdesListIsEmpty(const SerdesList* list);
int SerdesListTransferNodes(SerdesList* dest, SerdesList* src);
int SerdesListRemoveAllNodes(SerdesList* list);
void SerdesListNodeFree(SerdesListNode* node);

// Allocates a node of the given kind (zero-filled apart from the kind) and appends it; null
// when the allocation fails.
SerdesListNode* SerdesListAppendNew(SerdesList* list, uint32_t kind);

// ---------------------------------------------------------------------------------------------
// Records

struct SerdesVariable
{
    uint32_t id;
    int16_t value;
    uint8_t reserved[2];
};

struct SerdesGlobal
{
    uint32_t id;
    int16_t value;
    uint8_t reserved[2];
};

struct SerdesCharacter
{
    uint32_t id;
    char* firstName;
    char* lastName;
    SerdesStats stats;
};

struct SerdesLocation
{
    uint32_t id;
    char* name;
    char* background;
    uint8_t flag;
};

struct SerdesEvent
{
    uint32_t id;
    SerdesEventScalars scalars;
    SerdesList actors;  // id nodes
    char* name;
    SerdesList dateOffset;  // expressions
    SerdesList condition;
    SerdesList dateAcceptable;
    SerdesList cmds;
    SerdesList cleanupCmds;
    SerdesList dialogues;  // dialogue nodes
};

struct SerdesProcedure
{
    uint32_t id;
    SerdesList cmds;
};

struct SerdesFunction
{
    uint32_t id;
    SerdesList exp;
};

struct SerdesArc
{
    uint32_t id;
    uint8_t type;
    SerdesList enterEvents;
    SerdesList exitEvents;
    SerdesList memberEvents;
};

struct SerdesOmake
{
    uint32_t id;
    uint16_t category;
    int16_t counter;  // touches left until unlocked; 0 = unlocked
    uint8_t seen;
    SerdesList cmds;  // run when the item unlocks
    char* title;
    char* resource;  // empty = none
};

struct SerdesActivity
{
    uint32_t id;
    uint32_t event;
    uint32_t buttonVariable;
    uint32_t replacementActivity;
    uint16_t buttonId;
    char* name;
    char* tooltip;
    SerdesList available;
    uint8_t display;
    SerdesList displayExp;
    uint32_t checkVariable;
};

// Zero-filled records; null when the allocation fails.
SerdesVariable* SerdesAllocateVariable();
SerdesGlobal* SerdesAllocateGlobal();
SerdesCharacter* SerdesAllocateCharacter();
SerdesLocation* SerdesAllocateLocation();
SerdesEvent* SerdesAllocateEvent();
SerdesProcedure* SerdesAllocateProcedure();
SerdesFunction* SerdesAllocateFunction();
SerdesArc* SerdesAllocateArc();
SerdesOmake* SerdesAllocateOmake();
SerdesActivity* SerdesAllocateActivity();
uint32_t* SerdesAllocateEpilogue();

// Each frees the record's strings and lists, then the record; null is ignored.
void SerdesFreeVariable(SerdesVariable* record);
void SerdesFreeGlobal(SerdesGlobal* record);
void SerdesFreeCharacter(SerdesCharacter* record);
void SerdesFreeLocation(SerdesLocation* record);
void SerdesFreeEvent(SerdesEvent* record);
void SerdesFreeProcedure(SerdesProcedure* record);
void SerdesFreeFunction(SerdesFunction* record);
void SerdesFreeArc(SerdesArc* record);
void SerdesFreeOmake(SerdesOmake* record);
void SerdesFreeActivity(SerdesActivity* record);
void SerdesFreeEpilogue(uint32_t* record);

// Frees a record returned by SerdesReadNextObject given its tag; unknown tags are ignored.
void SerdesFreeObject(uint32_t tag, void* record);

// A heap copy of text (null copies as null) that the record free functions release; null
// also when the allocation fails.
char* SerdesStringDuplicate(const char* text);
// Replaces *field with a copy of text, freeing the old string; -1 when the allocation fails
// (the field is then unchanged).
int SerdesStringAssign(char** field, const char* text);
