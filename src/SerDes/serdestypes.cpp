/*
 * Moves story-data records between memory and their fixed byte blocks, looks up stats by number,
 * and manages the heap memory of records and lists. Stat access goes through the byte image: the
 * block is serialised, one value is read or patched at its offset, and setters then decode the
 * whole block back. Lists are doubly linked and own their nodes, and freeing a node frees the
 * lists nested in it. Records start zero-filled, so their free functions also work on ones that
 * are only partly filled.
 */
#include "SerDes/serdestypes.h"

#include "SerDes/serdesbytes.h"

#include <cstdlib>
#include <cstring>

// Compilation stops if a field is added, resized or padded so that memory and block layout drift
// apart. The numbers add up from the fields: four groups of 10 bytes put physical at 40, and
// eleven int16 values after that put hasMet at 40 + 22 = 62.
static_assert(sizeof(SerdesStats) == SERDES_STATS_SIZE);
static_assert(offsetof(SerdesStats, physical) == 40);
static_assert(offsetof(SerdesStats, frequency) == 60);
static_assert(offsetof(SerdesStats, hasMet) == 62);
static_assert(offsetof(SerdesStats, position) == 66);
static_assert(offsetof(SerdesStats, orientation) == 68);
static_assert(offsetof(SerdesStats, alpha) == 72);
static_assert(sizeof(SerdesEventScalars) == SERDES_EVENT_SCALARS_SIZE);
// Five 32-bit ids come first, so the single-byte fields start at 5 * 4 = 20.
static_assert(offsetof(SerdesEventScalars, waiveHasMet) == 20);
static_assert(sizeof(SerdesVariable) == SERDES_VARIABLE_SIZE);
static_assert(sizeof(SerdesGlobal) == SERDES_VARIABLE_SIZE);

namespace {

// The twenty int16 values of the four groups, in block order.
void GroupToBytes(const SerdesStatGroup& g, uint8_t* p)
{
    // These positions within a group are what kStatTable builds on: level at +0, the further
    // values at +2 and +4, the balance values at +6 and +8. Moving one here means changing the
    // table too.
    SerdesPutI16(p + 0, g.level);
    SerdesPutI16(p + 2, g.further1);
    SerdesPutI16(p + 4, g.further2);
    SerdesPutI16(p + 6, g.balance1);
    SerdesPutI16(p + 8, g.balance2);
}

// Exact mirror of GroupToBytes; the two must change together, or a stat set would shuffle values
// within a group.
void GroupFromBytes(SerdesStatGroup& g, const uint8_t* p)
{
    g.level = SerdesGetI16(p + 0);
    g.further1 = SerdesGetI16(p + 2);
    g.further2 = SerdesGetI16(p + 4);
    g.balance1 = SerdesGetI16(p + 6);
    g.balance2 = SerdesGetI16(p + 8);
}

// Selector -> place in the block and the range the stat command keeps.
constexpr SerdesStatInfo kLevel(uint8_t offset)
{
    // The members are offset, size, min and max. The range is only handed out through
    // SerdesStatGetInfo; SerdesStatSet does not apply it.
    return {offset, 2, 1, 12};
}
constexpr SerdesStatInfo kBalance(uint8_t offset)
{
    return {offset, 2, 3, 7};
}
constexpr SerdesStatInfo kFurther(uint8_t offset)
{
    return {offset, 2, 20, 70};
}
constexpr SerdesStatInfo kLarge(uint8_t offset)
{
    return {offset, 2, 0, 10000};
}

// The row index is the selector itself, which is why row 0 holds a placeholder. Selectors do not
// follow block order, so offsets cannot be computed from them: selector 17 is the intelligence
// group at 10 plus 2, giving 12, while selector 13 is at 40.
constexpr SerdesStatInfo kStatTable[SERDES_STAT_SELECTOR_MAX + 1] = {
    {0, 0, 0, 0},                                               // 0 does not exist
    kLevel(0),       kBalance(6),  kBalance(8),                 // 1 to 3
    kLevel(10),      kBalance(16), kBalance(18),                // 4 to 6
    kLevel(20),      kBalance(26), kBalance(28),                // 7 to 9
    kLevel(30),      kBalance(36), kBalance(38),                // 10 to 12
    kLarge(40),      kLarge(42),                                // 13, 14
    kFurther(2),     kFurther(4),  kFurther(12), kFurther(14),  // 15 to 18
    kFurther(22),    kFurther(24), kFurther(32), kFurther(34),  // 19 to 22
    kLarge(44),      kLarge(46),   kLarge(48),   kLarge(50),   kLarge(52),
    kLarge(54),      kLarge(56),   kLarge(58),   kLarge(60),  // 23 to 31
    {62, 1, 0, 255},                                          // 32 has met
};

template <typename T>
T* AllocateZeroed()
{
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}

}  // namespace

// Must write each of the 76 bytes, reserved ones included. The stat setters start from an
// uninitialised buffer and decode all of it again, so a byte left out here would put garbage into
// the record.
void SerdesStatsToBytes(const SerdesStats* s, uint8_t out[SERDES_STATS_SIZE])
{
    GroupToBytes(s->fitness, out + 0);
    GroupToBytes(s->intelligence, out + 10);
    GroupToBytes(s->creativity, out + 20);
    GroupToBytes(s->charm, out + 30);
    // Order is the layout: entry i lands at 40 + 2 * i, so frequency, entry 10, goes to byte 60.
    // The pointer array in SerdesStatsFromBytes must list the same fields in the same order.
    const int16_t tail[] = {s->physical,   s->mental,      s->further23, s->further24,
                            s->literature, s->sciencemath, s->artmusic,  s->fashion,
                            s->sports,     s->popularity,  s->frequency};
    for (size_t i = 0; i < sizeof tail / sizeof tail[0]; ++i)
        SerdesPutI16(out + 40 + 2 * i, tail[i]);
    out[62] = s->hasMet;
    out[63] = s->outfit;
    out[64] = s->expression;
    out[65] = s->reserved1;
    SerdesPutI16(out + 66, s->position);
    out[68] = s->orientation;
    std::memcpy(out + 69, s->reserved2, 3);
    SerdesPutF32(out + 72, s->alpha);
}

// Overwrites every field of the record, so the input has to be a complete block and not just the
// part that changed.
void SerdesStatsFromBytes(SerdesStats* s, const uint8_t in[SERDES_STATS_SIZE])
{
    GroupFromBytes(s->fitness, in + 0);
    GroupFromBytes(s->intelligence, in + 10);
    GroupFromBytes(s->creativity, in + 20);
    GroupFromBytes(s->charm, in + 30);
    int16_t* tail[] = {&s->physical,   &s->mental,      &s->further23, &s->further24,
                       &s->literature, &s->sciencemath, &s->artmusic,  &s->fashion,
                       &s->sports,     &s->popularity,  &s->frequency};
    for (size_t i = 0; i < sizeof tail / sizeof tail[0]; ++i)
        *tail[i] = SerdesGetI16(in + 40 + 2 * i);
    s->hasMet = in[62];
    s->outfit = in[63];
    s->expression = in[64];
    s->reserved1 = in[65];
    s->position = SerdesGetI16(in + 66);
    s->orientation = in[68];
    std::memcpy(s->reserved2, in + 69, 3);
    s->alpha = SerdesGetF32(in + 72);
}

// The four single bytes follow the ids directly, and the reserved byte is carried along so that a
// block read and written again keeps it.
void SerdesEventScalarsToBytes(const SerdesEventScalars* s, uint8_t out[SERDES_EVENT_SCALARS_SIZE])
{
    SerdesPutU32(out + 0, s->character);
    SerdesPutU32(out + 4, s->location);
    SerdesPutU32(out + 8, s->previewLocation);
    SerdesPutU32(out + 12, s->activity);
    SerdesPutU32(out + 16, s->visibleVariable);
    out[20] = s->waiveHasMet;
    out[21] = s->type;
    out[22] = s->exam;
    out[23] = s->reserved;
}

void SerdesEventScalarsFromBytes(SerdesEventScalars* s, const uint8_t in[SERDES_EVENT_SCALARS_SIZE])
{
    s->character = SerdesGetU32(in + 0);
    s->location = SerdesGetU32(in + 4);
    s->previewLocation = SerdesGetU32(in + 8);
    s->activity = SerdesGetU32(in + 12);
    s->visibleVariable = SerdesGetU32(in + 16);
    s->waiveHasMet = in[20];
    s->type = in[21];
    s->exam = in[22];
    s->reserved = in[23];
}

// The result points into a static table, so it stays valid for the whole run and must not be
// freed.
const SerdesStatInfo* SerdesStatGetInfo(int selector)
{
    if (selector < SERDES_STAT_SELECTOR_MIN || selector > SERDES_STAT_SELECTOR_MAX)
        return nullptr;
    return &kStatTable[selector];
}

// On an unknown selector *value is left untouched, so callers must check the result before using
// it. Example: selector 4 has offset 10, which reads the intelligence level.
int SerdesStatGet(const SerdesStats* stats, int selector, int32_t* value)
{
    const SerdesStatInfo* info = SerdesStatGetInfo(selector);
    if (!info)
        return -1;
    uint8_t bytes[SERDES_STATS_SIZE];
    // Working on the byte image lets one offset table serve all fields, without a switch over the
    // selectors.
    SerdesStatsToBytes(stats, bytes);
    *value = info->size == 1 ? bytes[info->offset] : SerdesGetI16(bytes + info->offset);
    return 0;
}

// The record is changed only after the selector has been accepted; the caller does any clamping,
// with the range from SerdesStatGetInfo.
int SerdesStatSet(SerdesStats* stats, int selector, int32_t value)
{
    const SerdesStatInfo* info = SerdesStatGetInfo(selector);
    if (!info)
        return -1;
    uint8_t bytes[SERDES_STATS_SIZE];
    SerdesStatsToBytes(stats, bytes);
    // Values too large for the slot wrap instead of failing: 70000 is stored as 70000 - 65536 =
    // 4464, and 256 for selector 32 becomes 0.
    if (info->size == 1)
        bytes[info->offset] = static_cast<uint8_t>(value);
    else
        SerdesPutU16(bytes + info->offset, static_cast<uint16_t>(value));
    SerdesStatsFromBytes(stats, bytes);
    return 0;
}

// Positions count words, not selectors: position 21 is byte 2 * 20 = 40, the physical stat, which
// has selector 13. *value is not written when the position is out of range.
int SerdesStatWordGet(const SerdesStats* stats, int position, int16_t* value)
{
    if (position < 1 || position > SERDES_STAT_WORD_COUNT)
        return -1;
    uint8_t bytes[SERDES_STATS_SIZE];
    SerdesStatsToBytes(stats, bytes);
    *value = SerdesGetI16(bytes + 2 * (position - 1));
    return 0;
}

// Reaches bytes no selector covers, and some words span more than one field or only part of one.
// Position 32 writes bytes 62 and 63, so hasMet and outfit change together; positions 37 and 38
// are each one half of the float alpha.
int SerdesStatWordSet(SerdesStats* stats, int position, int16_t value)
{
    if (position < 1 || position > SERDES_STAT_WORD_COUNT)
        return -1;
    uint8_t bytes[SERDES_STATS_SIZE];
    SerdesStatsToBytes(stats, bytes);
    SerdesPutI16(bytes + 2 * (position - 1), value);
    SerdesStatsFromBytes(stats, bytes);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Lists

void SerdesListInit(SerdesList* list)
{
    // Only resets the fields and frees nothing, so nodes still linked would be lost. Use
    // SerdesListRemoveAllNodes to empty a filled list.
    list->head = nullptr;
    list->tail = nullptr;
    list->count = 0;
}

// Zero-filled memory already is a valid empty list, so no SerdesListInit call is needed. Release
// it with SerdesListFree.
SerdesList* SerdesListAllocate()
{
    return AllocateZeroed<SerdesList>();
}

// Only for lists from SerdesListAllocate. A list embedded in a record or node is not a heap block
// of its own and is emptied with SerdesListRemoveAllNodes instead.
void SerdesListFree(SerdesList* list)
{
    if (!list)
        return;
    SerdesListRemoveAllNodes(list);
    std::free(list);
}

// The node starts with kind 0, which matches no node kind; set the kind before attaching strings
// or lists, because SerdesListNodeFree goes by it to find what to release.
SerdesListNode* SerdesListNodeAllocate()
{
    return AllocateZeroed<SerdesListNode>();
}

// The list takes over the node. It must not be linked in another list, since its links are
// overwritten while the old neighbours would still point to it.
int SerdesListAddHead(SerdesList* list, SerdesListNode* node)
{
    node->prev = nullptr;
    node->next = list->head;
    // In an empty list the new node becomes the tail as well, keeping both ends null or both set.
    if (list->head)
        list->head->prev = node;
    else
        list->tail = node;
    list->head = node;
    ++list->count;
    return 0;
}

int SerdesListAddTail(SerdesList* list, SerdesListNode* node)
{
    node->next = nullptr;
    node->prev = list->tail;
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    ++list->count;
    return 0;
}

// Hands the node back to the caller, who must add it to a list or free it. Null means the list was
// empty.
SerdesListNode* SerdesListRemoveHead(SerdesList* list)
{
    SerdesListNode* node = list->head;
    if (!node)
        return nullptr;
    list->head = node->next;
    // Taking the last node must clear the other end too, or tail would keep pointing at a node the
    // list no longer holds.
    if (list->head)
        list->head->prev = nullptr;
    else
        list->tail = nullptr;
    --list->count;
    // Cleared links keep the detached node from leading back into the list.
    node->next = nullptr;
    node->prev = nullptr;
    return node;
}

SerdesListNode* SerdesListRemoveTail(SerdesList* list)
{
    SerdesListNode* node = list->tail;
    if (!node)
        return nullptr;
    list->tail = node->prev;
    if (list->tail)
        list->tail->next = nullptr;
    else
        list->head = nullptr;
    --list->count;
    node->next = nullptr;
    node->prev = nullptr;
    return node;
}

// Constant time, as the add and remove functions keep the count in step; code that relinks nodes
// by hand would have to update it too.
uint32_t SerdesListNodeCount(const SerdesList* list)
{
    return list->count;
}

int SerdesListIsEmpty(const SerdesList* list)
{
    return list->count == 0 ? 1 : 0;
}

// Appends the nodes of src to dest in their order and leaves src empty. Nodes are relinked, not
// copied, so no allocation can fail. The two must be different lists: with one non-empty list as
// both, each removed node would come back at the tail and the loop would not end.
int SerdesListTransferNodes(SerdesList* dest, SerdesList* src)
{
    while (SerdesListNode* node = SerdesListRemoveHead(src))
        SerdesListAddTail(dest, node);
    return 0;
}

// Frees the nodes with everything they own and leaves the list empty and reusable. It recurses
// with SerdesListNodeFree, so stack depth grows with the nesting of command bodies.
int SerdesListRemoveAllNodes(SerdesList* list)
{
    while (SerdesListNode* node = SerdesListRemoveTail(list))
        SerdesListNodeFree(node);
    return 0;
}

// Does not unlink the node, so take it out of its list first, as SerdesListRemoveAllNodes does.
void SerdesListNodeFree(SerdesListNode* node)
{
    if (!node)
        return;
    // The kind decides which union member is live. Reading the wrong one would treat unrelated
    // bytes as pointers.
    switch (node->kind)
    {
    case SERDES_NODE_CMD:
        // Operands an opcode does not use are null or empty, so freeing all slots frees
        // exactly what the opcode holds.
        for (char*& s : node->cmd.str)
            std::free(s);
        for (SerdesList& l : node->cmd.exp)
            SerdesListRemoveAllNodes(&l);
        for (SerdesList& l : node->cmd.cmds)
            SerdesListRemoveAllNodes(&l);
        break;
    case SERDES_NODE_DIALOGUE:
        SerdesListRemoveAllNodes(&node->dialogue.cmds);
        SerdesListRemoveAllNodes(&node->dialogue.entries);
        break;
    case SERDES_NODE_DIALOGUE_ENTRY:
        SerdesListRemoveAllNodes(&node->entry.condition);
        SerdesListRemoveAllNodes(&node->entry.cmds);
        std::free(node->entry.text);
        break;
    default:  // expressions and ids own nothing
        break;
    }
    std::free(node);
}

// The list owns the returned node, so the caller fills it in place and must not free it. On
// failure the list is unchanged.
SerdesListNode* SerdesListAppendNew(SerdesList* list, uint32_t kind)
{
    SerdesListNode* node = SerdesListNodeAllocate();
    if (!node)
        return nullptr;
    node->kind = kind;
    SerdesListAddTail(list, node);
    return node;
}

// ---------------------------------------------------------------------------------------------
// Records

SerdesVariable* SerdesAllocateVariable()
{
    // Zero filling makes strings null and lists empty, so a record can go to its free function at
    // any point while it is being filled. No constructors run, so record types must stay plain
    // structures.
    return AllocateZeroed<SerdesVariable>();
}
SerdesGlobal* SerdesAllocateGlobal()
{
    return AllocateZeroed<SerdesGlobal>();
}
SerdesCharacter* SerdesAllocateCharacter()
{
    return AllocateZeroed<SerdesCharacter>();
}
SerdesLocation* SerdesAllocateLocation()
{
    return AllocateZeroed<SerdesLocation>();
}
SerdesEvent* SerdesAllocateEvent()
{
    return AllocateZeroed<SerdesEvent>();
}
SerdesProcedure* SerdesAllocateProcedure()
{
    return AllocateZeroed<SerdesProcedure>();
}
SerdesFunction* SerdesAllocateFunction()
{
    return AllocateZeroed<SerdesFunction>();
}
SerdesArc* SerdesAllocateArc()
{
    return AllocateZeroed<SerdesArc>();
}
SerdesOmake* SerdesAllocateOmake()
{
    return AllocateZeroed<SerdesOmake>();
}
SerdesActivity* SerdesAllocateActivity()
{
    return AllocateZeroed<SerdesActivity>();
}
// An epilogue is a bare 32-bit value with no structure around it.
uint32_t* SerdesAllocateEpilogue()
{
    return AllocateZeroed<uint32_t>();
}

// Variables, globals and epilogues own no strings or lists, so the block itself is all there is to
// release.
void SerdesFreeVariable(SerdesVariable* record)
{
    std::free(record);
}
void SerdesFreeGlobal(SerdesGlobal* record)
{
    std::free(record);
}
void SerdesFreeEpilogue(uint32_t* record)
{
    std::free(record);
}

// The strings must come from malloc, as SerdesStringDuplicate provides; a literal stored in a
// field would break the free. Fields never set are null, which free ignores.
void SerdesFreeCharacter(SerdesCharacter* record)
{
    if (!record)
        return;
    std::free(record->firstName);
    std::free(record->lastName);
    std::free(record);
}

void SerdesFreeLocation(SerdesLocation* record)
{
    if (!record)
        return;
    std::free(record->name);
    std::free(record->background);
    std::free(record);
}

// Every list and string added to SerdesEvent needs a line here, or it leaks. Actors are id nodes,
// so the characters they refer to are not touched.
void SerdesFreeEvent(SerdesEvent* record)
{
    if (!record)
        return;
    SerdesListRemoveAllNodes(&record->actors);
    std::free(record->name);
    SerdesListRemoveAllNodes(&record->dateOffset);
    SerdesListRemoveAllNodes(&record->condition);
    SerdesListRemoveAllNodes(&record->dateAcceptable);
    SerdesListRemoveAllNodes(&record->cmds);
    SerdesListRemoveAllNodes(&record->cleanupCmds);
    SerdesListRemoveAllNodes(&record->dialogues);
    std::free(record);
}

void SerdesFreeProcedure(SerdesProcedure* record)
{
    if (!record)
        return;
    SerdesListRemoveAllNodes(&record->cmds);
    std::free(record);
}

void SerdesFreeFunction(SerdesFunction* record)
{
    if (!record)
        return;
    SerdesListRemoveAllNodes(&record->exp);
    std::free(record);
}

void SerdesFreeArc(SerdesArc* record)
{
    if (!record)
        return;
    SerdesListRemoveAllNodes(&record->enterEvents);
    SerdesListRemoveAllNodes(&record->exitEvents);
    SerdesListRemoveAllNodes(&record->memberEvents);
    std::free(record);
}

void SerdesFreeOmake(SerdesOmake* record)
{
    if (!record)
        return;
    SerdesListRemoveAllNodes(&record->cmds);
    std::free(record->title);
    std::free(record->resource);
    std::free(record);
}

void SerdesFreeActivity(SerdesActivity* record)
{
    if (!record)
        return;
    std::free(record->name);
    std::free(record->tooltip);
    SerdesListRemoveAllNodes(&record->available);
    SerdesListRemoveAllNodes(&record->displayExp);
    std::free(record);
}

// A void pointer carries no type, so the tag must be the one the record was made for; a wrong one
// would free it through another layout.
void SerdesFreeObject(uint32_t tag, void* record)
{
    switch (tag)
    {
    case SERDES_TAG_VARIABLE:
        SerdesFreeVariable(static_cast<SerdesVariable*>(record));
        break;
    case SERDES_TAG_CHARACTER:
        SerdesFreeCharacter(static_cast<SerdesCharacter*>(record));
        break;
    case SERDES_TAG_EVENT:
        SerdesFreeEvent(static_cast<SerdesEvent*>(record));
        break;
    case SERDES_TAG_PROCEDURE:
        SerdesFreeProcedure(static_cast<SerdesProcedure*>(record));
        break;
    case SERDES_TAG_FUNCTION:
        SerdesFreeFunction(static_cast<SerdesFunction*>(record));
        break;
    case SERDES_TAG_GLOBAL:
        SerdesFreeGlobal(static_cast<SerdesGlobal*>(record));
        break;
    case SERDES_TAG_OMAKE:
        SerdesFreeOmake(static_cast<SerdesOmake*>(record));
        break;
    case SERDES_TAG_LOCATION:
        SerdesFreeLocation(static_cast<SerdesLocation*>(record));
        break;
    case SERDES_TAG_ARC:
        SerdesFreeArc(static_cast<SerdesArc*>(record));
        break;
    case SERDES_TAG_ACTIVITY:
        SerdesFreeActivity(static_cast<SerdesActivity*>(record));
        break;
    case SERDES_TAG_EPILOGUE:
        SerdesFreeEpilogue(static_cast<uint32_t*>(record));
        break;
    // Without a known type the record cannot be taken apart, so it stays allocated and still
    // belongs to the caller.
    default:
        break;
    }
}

char* SerdesStringDuplicate(const char* text)
{
    if (!text)
        return nullptr;
    // Counts the terminator: "abc" takes 4 bytes, and an empty string still gives a 1-byte copy,
    // distinct from null.
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

int SerdesStringAssign(char** field, const char* text)
{
    char* copy = SerdesStringDuplicate(text);
    // A null copy is a failure only when there was text to copy. Null text is a valid way to clear
    // the field and returns 0.
    if (text && !copy)
        return -1;
    // Freed only after the copy exists, so text may point into the old string itself, and a failed
    // allocation leaves the field as it was.
    std::free(*field);
    *field = copy;
    return 0;
}
