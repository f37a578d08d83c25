/*
 * Reads and writes story records on a stdio file, mostly through CryptoRead and CryptoWrite. A
 * record is a 32-bit tag followed by a body without a length; SerdesReadNextObject picks the body
 * reader from the tag, and bodies are built from field, string and list helpers whose reads and
 * writes must agree in order and width. They share one SerdesContext, whose offset is compared
 * with the file size to bound list counts and to recognise the end. A context is created first,
 * then used for records, and finally destroyed; a replacing write ends with SerdesFinishReplace
 * instead, which renames the temporary file over the target.
 */
#include "SerDes/serdes.h"

#include "SerDes/serdesbytes.h"
#include "Utilities/crc32.h"
#include "Utilities/crypto.h"
#include "Utilities/regularfile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------------------------
// Fields: each one cipher call.

int ReadField(SerdesContext* ctx, void* buffer, size_t size)
{
    // The field is requested as one item of size bytes, so a field cut short counts as a failure,
    // not as a smaller read.
    if (CryptoRead(ctx->crypto, buffer, size, 1, ctx->file) != 1)
        return -1;
    // Moves only after a whole field. SerdesReadObjects depends on this: an unchanged offset tells
    // it that not even a tag could be read.
    ctx->offset += size;
    return 0;
}

int WriteField(SerdesContext* ctx, const void* data, size_t size)
{
    if (CryptoWrite(ctx->crypto, data, size, 1, ctx->file) != 1)
        return -1;
    ctx->offset += size;
    return 0;
}

int ReadU8(SerdesContext* ctx, uint8_t* v)
{
    return ReadField(ctx, v, 1);
}

int WriteU8(SerdesContext* ctx, uint8_t v)
{
    return WriteField(ctx, &v, 1);
}

int ReadU16(SerdesContext* ctx, uint16_t* v)
{
    uint8_t b[2];
    if (ReadField(ctx, b, 2) != 0)
        return -1;
    *v = SerdesGetU16(b);
    return 0;
}

int WriteU16(SerdesContext* ctx, uint16_t v)
{
    uint8_t b[2];
    SerdesPutU16(b, v);
    return WriteField(ctx, b, 2);
}

int ReadI16(SerdesContext* ctx, int16_t* v)
{
    // Goes through the unsigned form, so the bytes FF FF come back as -1.
    uint16_t u;
    if (ReadU16(ctx, &u) != 0)
        return -1;
    *v = static_cast<int16_t>(u);
    return 0;
}

int WriteI16(SerdesContext* ctx, int16_t v)
{
    return WriteU16(ctx, static_cast<uint16_t>(v));
}

int ReadU32(SerdesContext* ctx, uint32_t* v)
{
    uint8_t b[4];
    if (ReadField(ctx, b, 4) != 0)
        return -1;
    *v = SerdesGetU32(b);
    return 0;
}

int WriteU32(SerdesContext* ctx, uint32_t v)
{
    uint8_t b[4];
    SerdesPutU32(b, v);
    return WriteField(ctx, b, 4);
}

// Numbers and alphas of the story are finite: NaN or infinity is a fault of the data.
int ReadF32(SerdesContext* ctx, float* v)
{
    uint8_t b[4];
    if (ReadField(ctx, b, 4) != 0)
        return -1;
    // Decoded into a local first, so *v keeps its former content when the number is rejected.
    const float value = SerdesGetF32(b);
    if (!std::isfinite(value))
        return -1;
    *v = value;
    return 0;
}

int WriteF32(SerdesContext* ctx, float v)
{
    uint8_t b[4];
    SerdesPutF32(b, v);
    return WriteField(ctx, b, 4);
}

// A list count is at most the bytes left divided by the smallest element, so a corrupt count
// fails before anything is allocated for it.
int ReadCount(SerdesContext* ctx, uint32_t* count, uint32_t minElementSize)
{
    if (ReadU32(ctx, count) != 0)
        return -1;
    // UINT64_MAX stands for an unknown file size, in which case there is nothing to measure the
    // count against and it is accepted as read.
    if (ctx->size != UINT64_MAX)
    {
        // The offset is already past the count itself, so left covers only the bytes after it. The
        // comparison keeps the unsigned subtraction from wrapping when the offset is beyond the
        // size.
        const uint64_t left = ctx->size > ctx->offset ? ctx->size - ctx->offset : 0;
        // With 100 bytes left and elements of at least 11 bytes, a count of 9 passes (99) and 10
        // fails (110). The product is formed in 64 bits, so a huge count cannot wrap round to a
        // small one.
        if (static_cast<uint64_t>(*count) * minElementSize > left)
            return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Lists. The depth counts nested command lists; readers and writers share the limit so the
// writer never produces a file the reader refuses.

int ReadCmdListAt(SerdesContext* ctx, SerdesList* list, int depth);
int WriteCmdListAt(SerdesContext* ctx, const SerdesList* list, int depth);
int ReadExpListAt(SerdesContext* ctx, SerdesList* list);
int WriteExpListAt(SerdesContext* ctx, const SerdesList* list);

// Fills list through readElement; on failure frees what was read and leaves the list empty.
template <typename ReadElement>
int ReadList(SerdesContext* ctx, SerdesList* list, uint32_t kind, uint32_t minElementSize,
             ReadElement readElement)
{
    // Runs before the count is read, so a failure there still leaves the owner an initialised list
    // to free.
    SerdesListInit(list);
    uint32_t count;
    if (ReadCount(ctx, &count, minElementSize) != 0)
        return -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The node joins the list before it is filled; that is how the removal below also reaches
        // a half-read one.
        SerdesListNode* node = SerdesListAppendNew(list, kind);
        if (!node || readElement(node) != 0)
        {
            SerdesListRemoveAllNodes(list);
            return -1;
        }
    }
    return 0;
}

// Counterpart of ReadList: the 32-bit count, then the elements in list order. Bytes already
// written stay in the stream when an element fails, so the caller has to give up the output as a
// whole.
template <typename WriteElement>
int WriteList(SerdesContext* ctx, const SerdesList* list, WriteElement writeElement)
{
    if (!list || WriteU32(ctx, list->count) != 0)
        return -1;
    // The count goes out before the nodes are walked, so the walk counts them again. A list that
    // claims 3 nodes but holds 2 ends in -1, because a reader would take the bytes after it for
    // the third element.
    uint32_t written = 0;
    for (const SerdesListNode* n = list->head; n; n = n->next, ++written)
        if (writeElement(n) != 0)
            return -1;
    return written == list->count ? 0 : -1;
}

// Expression operand groups.
enum class ExpOperands
{
    Number,
    Stat,
    Id,
    None,
    Reserved
};

// Tells from the op byte what follows it in the stream: a float for 1, an id and a 16-bit selector
// for 2, an id for 23 to 32, nothing for 33 to 37, and two raw bytes for the rest. ReadExp and
// WriteExp both rely on it, so moving an op to another group changes the layout of files already
// written.
ExpOperands ExpOperandsOf(uint8_t op)
{
    if (op == 1)
        return ExpOperands::Number;
    if (op == 2)
        return ExpOperands::Stat;
    if (op >= 23 && op <= 32)
        return ExpOperands::Id;
    if (op >= 33 && op <= 37)
        return ExpOperands::None;
    return ExpOperands::Reserved;
}

// An expression has no length of its own; its size follows from the op. Op 1 takes 1 + 4 = 5
// bytes, op 2 takes 1 + 4 + 2 = 7, and op 33 just 1.
int ReadExp(SerdesContext* ctx, SerdesListNodeExp_t* e)
{
    if (ReadU8(ctx, &e->op) != 0)
        return -1;
    switch (ExpOperandsOf(e->op))
    {
    case ExpOperands::Number:
        return ReadF32(ctx, &e->number);
    case ExpOperands::Stat:
        return ReadU32(ctx, &e->id) == 0 && ReadI16(ctx, &e->selector) == 0 ? 0 : -1;
    case ExpOperands::Id:
        return ReadU32(ctx, &e->id);
    case ExpOperands::None:
        return 0;
    case ExpOperands::Reserved:
        // Ops 0, 3 to 22 and 38 to 255 land here. Their two bytes are kept as they are, so
        // WriteExp can put the same bytes back.
        return ReadField(ctx, e->reserved, 2);
    }
    return -1;
}

int WriteExp(SerdesContext* ctx, const SerdesListNodeExp_t* e)
{
    if (WriteU8(ctx, e->op) != 0)
        return -1;
    switch (ExpOperandsOf(e->op))
    {
    case ExpOperands::Number:
        return WriteF32(ctx, e->number);
    case ExpOperands::Stat:
        return WriteU32(ctx, e->id) == 0 && WriteI16(ctx, e->selector) == 0 ? 0 : -1;
    case ExpOperands::Id:
        return WriteU32(ctx, e->id);
    case ExpOperands::None:
        return 0;
    case ExpOperands::Reserved:
        return WriteField(ctx, e->reserved, 2);
    }
    return -1;
}

int ReadExpListAt(SerdesContext* ctx, SerdesList* list)
{
    // The smallest expression is a lone op byte, hence the minimum element size of 1.
    return ReadList(ctx, list, SERDES_NODE_EXP, 1,
                    [ctx](SerdesListNode* n) { return ReadExp(ctx, &n->exp); });
}

int WriteExpListAt(SerdesContext* ctx, const SerdesList* list)
{
    return WriteList(ctx, list, [ctx](const SerdesListNode* n) {
        // A node of another kind has no expression to write. The list's count is already in the
        // stream by then, so the failure leaves the list incomplete.
        return n->kind == SERDES_NODE_EXP ? WriteExp(ctx, &n->exp) : -1;
    });
}

// Covers the slots exp[0] to exp[2], the same ones that the operands EXP0 to EXP2 address.
constexpr uint8_t kMaxArgs = 3;

// Has to hold before an opcode is used as an index into SERDES_OPCODES; ReadCmd and WriteCmd both
// test it first.
bool ValidOpcode(uint8_t opcode)
{
    return opcode >= SERDES_OPCODE_MIN && opcode <= SERDES_OPCODE_MAX;
}

// Reads one operand into its field of the command. The stream does not name its operands: which
// field comes next is known only from the opcode's row in SERDES_OPCODES. Fields the row does not
// mention are left as they were in the new node.
int ReadOperand(SerdesContext* ctx, SerdesListNodeCmd_t* c, SerdesOperand op, int depth)
{
    switch (op)
    {
    case SERDES_OPERAND_END:
        return 0;
    case SERDES_OPERAND_ID:
        return ReadU32(ctx, &c->id);
    case SERDES_OPERAND_OTHER_ID:
        return ReadU32(ctx, &c->otherId);
    case SERDES_OPERAND_DIALOGUE_ID:
        return ReadU16(ctx, &c->dialogueId);
    case SERDES_OPERAND_STR0:
        return SerdesReadString(ctx, &c->str[0]);
    case SERDES_OPERAND_STR1:
        return SerdesReadString(ctx, &c->str[1]);
    case SERDES_OPERAND_STR2:
        return SerdesReadString(ctx, &c->str[2]);
    case SERDES_OPERAND_FLAG:
        return ReadU8(ctx, &c->flag);
    case SERDES_OPERAND_FLAG2:
        return ReadU8(ctx, &c->flag2);
    case SERDES_OPERAND_ALPHA:
        return ReadF32(ctx, &c->alpha);
    case SERDES_OPERAND_EXP0:
        return ReadExpListAt(ctx, &c->exp[0]);
    case SERDES_OPERAND_EXP1:
        return ReadExpListAt(ctx, &c->exp[1]);
    case SERDES_OPERAND_EXP2:
        return ReadExpListAt(ctx, &c->exp[2]);
    case SERDES_OPERAND_CMDS0:
        // A list inside a command is one level deeper. ReadCmdListAt refuses it once the limit is
        // passed, which bounds the recursion through ReadCmd and this function.
        return ReadCmdListAt(ctx, &c->cmds[0], depth + 1);
    case SERDES_OPERAND_CMDS1:
        return ReadCmdListAt(ctx, &c->cmds[1], depth + 1);
    case SERDES_OPERAND_ARGS:
        // The flag field serves as the argument count here, so a row with both ARGS and FLAG would
        // overwrite it. A count of 2 fills exp[0] and exp[1]; 4 is refused before it can index
        // past the slots.
        if (ReadU8(ctx, &c->flag) != 0 || c->flag > kMaxArgs)
            return -1;
        for (uint8_t i = 0; i < c->flag; ++i)
            if (ReadExpListAt(ctx, &c->exp[i]) != 0)
                return -1;
        return 0;
    }
    return -1;
}

// Has to match ReadOperand case by case. A different width or order in one of them shifts
// everything that follows in the stream.
int WriteOperand(SerdesContext* ctx, const SerdesListNodeCmd_t* c, SerdesOperand op, int depth)
{
    switch (op)
    {
    case SERDES_OPERAND_END:
        return 0;
    case SERDES_OPERAND_ID:
        return WriteU32(ctx, c->id);
    case SERDES_OPERAND_OTHER_ID:
        return WriteU32(ctx, c->otherId);
    case SERDES_OPERAND_DIALOGUE_ID:
        return WriteU16(ctx, c->dialogueId);
    case SERDES_OPERAND_STR0:
        return SerdesWriteString(ctx, c->str[0]);
    case SERDES_OPERAND_STR1:
        return SerdesWriteString(ctx, c->str[1]);
    case SERDES_OPERAND_STR2:
        return SerdesWriteString(ctx, c->str[2]);
    case SERDES_OPERAND_FLAG:
        return WriteU8(ctx, c->flag);
    case SERDES_OPERAND_FLAG2:
        return WriteU8(ctx, c->flag2);
    case SERDES_OPERAND_ALPHA:
        return WriteF32(ctx, c->alpha);
    case SERDES_OPERAND_EXP0:
        return WriteExpListAt(ctx, &c->exp[0]);
    case SERDES_OPERAND_EXP1:
        return WriteExpListAt(ctx, &c->exp[1]);
    case SERDES_OPERAND_EXP2:
        return WriteExpListAt(ctx, &c->exp[2]);
    case SERDES_OPERAND_CMDS0:
        return WriteCmdListAt(ctx, &c->cmds[0], depth + 1);
    case SERDES_OPERAND_CMDS1:
        return WriteCmdListAt(ctx, &c->cmds[1], depth + 1);
    case SERDES_OPERAND_ARGS:
        // The limit is tested before the count is written, and the loop then runs to that same
        // count, so the number in the stream agrees with the lists after it.
        if (c->flag > kMaxArgs || WriteU8(ctx, c->flag) != 0)
            return -1;
        for (uint8_t i = 0; i < c->flag; ++i)
            if (WriteExpListAt(ctx, &c->exp[i]) != 0)
                return -1;
        return 0;
    }
    return -1;
}

// A node that fails half-way keeps what it read; the list reader frees it with the list.
int ReadCmd(SerdesContext* ctx, SerdesListNodeCmd_t* c, int depth)
{
    if (ReadU8(ctx, &c->opcode) != 0 || !ValidOpcode(c->opcode))
        return -1;
    // The row gives the operands in stream order, so reordering it changes the file format.
    // SERDES_OPERAND_END stops the walk early; a row that fills all its places ends with the
    // array.
    for (SerdesOperand op : SERDES_OPCODES[c->opcode].operands)
    {
        if (op == SERDES_OPERAND_END)
            break;
        if (ReadOperand(ctx, c, op, depth) != 0)
            return -1;
    }
    return 0;
}

int WriteCmd(SerdesContext* ctx, const SerdesListNodeCmd_t* c, int depth)
{
    // Tested first, so a command with an invalid opcode adds no byte of its own to the stream.
    if (!ValidOpcode(c->opcode) || WriteU8(ctx, c->opcode) != 0)
        return -1;
    for (SerdesOperand op : SERDES_OPCODES[c->opcode].operands)
    {
        if (op == SERDES_OPERAND_END)
            break;
        if (WriteOperand(ctx, c, op, depth) != 0)
            return -1;
    }
    return 0;
}

int ReadCmdListAt(SerdesContext* ctx, SerdesList* list, int depth)
{
    // Depth 0 is a list held directly by a record. A depth equal to SERDES_NESTING_MAX is still
    // accepted; the next one is not.
    if (depth > SERDES_NESTING_MAX)
    {
        // ReadList normally initialises the list. This exit never gets there and has to do it,
        // because the owner will free the list after the failure.
        SerdesListInit(list);
        return -1;
    }
    // An opcode byte is the least a command can take, hence the minimum of 1.
    return ReadList(ctx, list, SERDES_NODE_CMD, 1,
                    [ctx, depth](SerdesListNode* n) { return ReadCmd(ctx, &n->cmd, depth); });
}

int WriteCmdListAt(SerdesContext* ctx, const SerdesList* list, int depth)
{
    if (depth > SERDES_NESTING_MAX)
        return -1;
    return WriteList(ctx, list, [ctx, depth](const SerdesListNode* n) {
        return n->kind == SERDES_NODE_CMD ? WriteCmd(ctx, &n->cmd, depth) : -1;
    });
}

// Smallest stream sizes of a dialogue (id, empty cmds, flag, empty entries) and of an entry
// (empty condition, "" text, empty cmds).
constexpr uint32_t kMinDialogueSize = 2 + 4 + 1 + 4;
// The text counts as 5 because an empty string is stored as a 4-byte length of 1 plus its
// terminator. The sum is 13; a value above the true minimum would make ReadCount refuse valid
// lists.
constexpr uint32_t kMinEntrySize = 4 + 5 + 4;

// The depth is only passed on here; the command lists test it. A dialogue list at depth 0 reads
// its entries at 1 and their commands at 2, so these commands have two levels fewer for nesting
// than a record's own list.
int ReadEntryListAt(SerdesContext* ctx, SerdesList* list, int depth)
{
    return ReadList(
        ctx, list, SERDES_NODE_DIALOGUE_ENTRY, kMinEntrySize, [ctx, depth](SerdesListNode* n) {
            SerdesListNodeDialogueEntry_t& e = n->entry;
            return ReadExpListAt(ctx, &e.condition) == 0 && SerdesReadString(ctx, &e.text) == 0 &&
                           ReadCmdListAt(ctx, &e.cmds, depth + 1) == 0
                       ? 0
                       : -1;
        });
}

int WriteEntryListAt(SerdesContext* ctx, const SerdesList* list, int depth)
{
    return WriteList(ctx, list, [ctx, depth](const SerdesListNode* n) {
        if (n->kind != SERDES_NODE_DIALOGUE_ENTRY)
            return -1;
        const SerdesListNodeDialogueEntry_t& e = n->entry;
        return WriteExpListAt(ctx, &e.condition) == 0 && SerdesWriteString(ctx, e.text) == 0 &&
                       WriteCmdListAt(ctx, &e.cmds, depth + 1) == 0
                   ? 0
                   : -1;
    });
}

int ReadDialogueListAt(SerdesContext* ctx, SerdesList* list, int depth)
{
    // The noShuffle byte lies between the commands and the entries in the stream, so the two lists
    // cannot be read one right after the other.
    return ReadList(ctx, list, SERDES_NODE_DIALOGUE, kMinDialogueSize,
                    [ctx, depth](SerdesListNode* n) {
                        SerdesListNodeDialogue_t& d = n->dialogue;
                        return ReadU16(ctx, &d.dialogueId) == 0 &&
                                       ReadCmdListAt(ctx, &d.cmds, depth + 1) == 0 &&
                                       ReadU8(ctx, &d.noShuffle) == 0 &&
                                       ReadEntryListAt(ctx, &d.entries, depth + 1) == 0
                                   ? 0
                                   : -1;
                    });
}

int WriteDialogueListAt(SerdesContext* ctx, const SerdesList* list, int depth)
{
    return WriteList(ctx, list, [ctx, depth](const SerdesListNode* n) {
        if (n->kind != SERDES_NODE_DIALOGUE)
            return -1;
        const SerdesListNodeDialogue_t& d = n->dialogue;
        return WriteU16(ctx, d.dialogueId) == 0 && WriteCmdListAt(ctx, &d.cmds, depth + 1) == 0 &&
                       WriteU8(ctx, d.noShuffle) == 0 &&
                       WriteEntryListAt(ctx, &d.entries, depth + 1) == 0
                   ? 0
                   : -1;
    });
}

// ---------------------------------------------------------------------------------------------
// Record bodies. Each reader fills a fresh zeroed record; the public readers copy it out on
// success and free it (with everything it holds) on failure.

int ReadVariableBody(SerdesContext* ctx, uint32_t* id, int16_t* value, uint8_t reserved[2])
{
    // Bytes 0 to 3 hold the id, 4 and 5 the value, 6 and 7 the reserved pair. The body is a single
    // field, thus one cipher call, and WriteVariableBody does the same.
    uint8_t b[SERDES_VARIABLE_SIZE];
    if (ReadField(ctx, b, sizeof b) != 0)
        return -1;
    *id = SerdesGetU32(b);
    *value = SerdesGetI16(b + 4);
    // Carried along uninterpreted, so a record that is read and written again keeps them.
    reserved[0] = b[6];
    reserved[1] = b[7];
    return 0;
}

int WriteVariableBody(SerdesContext* ctx, uint32_t id, int16_t value, const uint8_t reserved[2])
{
    uint8_t b[SERDES_VARIABLE_SIZE];
    SerdesPutU32(b, id);
    SerdesPutI16(b + 4, value);
    b[6] = reserved[0];
    b[7] = reserved[1];
    return WriteField(ctx, b, sizeof b);
}

// ReadNewRecord selects the ReadBody overload by record type. A new type needs one here, a
// FreeRecord overload, and a case in SerdesReadNextObject.
int ReadBody(SerdesContext* ctx, SerdesVariable* r)
{
    return ReadVariableBody(ctx, &r->id, &r->value, r->reserved);
}

int ReadBody(SerdesContext* ctx, SerdesGlobal* r)
{
    return ReadVariableBody(ctx, &r->id, &r->value, r->reserved);
}

int ReadBody(SerdesContext* ctx, SerdesCharacter* r)
{
    // The stats travel as one block and are unpacked only once the whole body has been read.
    uint8_t stats[SERDES_STATS_SIZE];
    if (ReadU32(ctx, &r->id) != 0 || SerdesReadString(ctx, &r->firstName) != 0 ||
        SerdesReadString(ctx, &r->lastName) != 0 || ReadField(ctx, stats, sizeof stats) != 0)
        return -1;
    SerdesStatsFromBytes(&r->stats, stats);
    return 0;
}

int ReadBody(SerdesContext* ctx, SerdesEvent* r)
{
    uint8_t scalars[SERDES_EVENT_SCALARS_SIZE];
    if (ReadU32(ctx, &r->id) != 0 || ReadField(ctx, scalars, sizeof scalars) != 0)
        return -1;
    SerdesEventScalarsFromBytes(&r->scalars, scalars);
    // The && chain runs left to right and stops at the first failure, so its order is the stream
    // order and must match SerdesWriteEvent. Members it did not reach are still zero when the
    // record is freed.
    return SerdesReadGenericList(ctx, &r->actors) == 0 && SerdesReadString(ctx, &r->name) == 0 &&
                   ReadExpListAt(ctx, &r->dateOffset) == 0 &&
                   ReadExpListAt(ctx, &r->condition) == 0 &&
                   ReadExpListAt(ctx, &r->dateAcceptable) == 0 &&
                   ReadCmdListAt(ctx, &r->cmds, 0) == 0 &&
                   ReadCmdListAt(ctx, &r->cleanupCmds, 0) == 0 &&
                   ReadDialogueListAt(ctx, &r->dialogues, 0) == 0
               ? 0
               : -1;
}

int ReadBody(SerdesContext* ctx, SerdesProcedure* r)
{
    return ReadU32(ctx, &r->id) == 0 && ReadCmdListAt(ctx, &r->cmds, 0) == 0 ? 0 : -1;
}

int ReadBody(SerdesContext* ctx, SerdesFunction* r)
{
    return ReadU32(ctx, &r->id) == 0 && ReadExpListAt(ctx, &r->exp) == 0 ? 0 : -1;
}

int ReadBody(SerdesContext* ctx, SerdesOmake* r)
{
    return ReadU32(ctx, &r->id) == 0 && ReadU16(ctx, &r->category) == 0 &&
                   ReadI16(ctx, &r->counter) == 0 && ReadU8(ctx, &r->seen) == 0 &&
                   SerdesReadString(ctx, &r->title) == 0 &&
                   SerdesReadString(ctx, &r->resource) == 0 && ReadCmdListAt(ctx, &r->cmds, 0) == 0
               ? 0
               : -1;
}

int ReadBody(SerdesContext* ctx, SerdesLocation* r)
{
    return ReadU32(ctx, &r->id) == 0 && SerdesReadString(ctx, &r->name) == 0 &&
                   SerdesReadString(ctx, &r->background) == 0 && ReadU8(ctx, &r->flag) == 0
               ? 0
               : -1;
}

int ReadBody(SerdesContext* ctx, SerdesArc* r)
{
    return ReadU32(ctx, &r->id) == 0 && ReadU8(ctx, &r->type) == 0 &&
                   SerdesReadGenericList(ctx, &r->enterEvents) == 0 &&
                   SerdesReadGenericList(ctx, &r->exitEvents) == 0 &&
                   SerdesReadGenericList(ctx, &r->memberEvents) == 0
               ? 0
               : -1;
}

int ReadBody(SerdesContext* ctx, SerdesActivity* r)
{
    // displayExp is in the stream whatever value display has; an empty one takes just the 4 bytes
    // of its count.
    return ReadU32(ctx, &r->id) == 0 && ReadU32(ctx, &r->event) == 0 &&
                   ReadU32(ctx, &r->buttonVariable) == 0 &&
                   ReadU32(ctx, &r->replacementActivity) == 0 && ReadU16(ctx, &r->buttonId) == 0 &&
                   SerdesReadString(ctx, &r->name) == 0 &&
                   SerdesReadString(ctx, &r->tooltip) == 0 &&
                   ReadExpListAt(ctx, &r->available) == 0 && ReadU8(ctx, &r->display) == 0 &&
                   ReadExpListAt(ctx, &r->displayExp) == 0 && ReadU32(ctx, &r->checkVariable) == 0
               ? 0
               : -1;
}

// These overloads give ReadNewRecord one name for the free functions. For a record type without an
// overload the template does not compile.
void FreeRecord(SerdesVariable* r)
{
    SerdesFreeVariable(r);
}
void FreeRecord(SerdesGlobal* r)
{
    SerdesFreeGlobal(r);
}
void FreeRecord(SerdesCharacter* r)
{
    SerdesFreeCharacter(r);
}
void FreeRecord(SerdesEvent* r)
{
    SerdesFreeEvent(r);
}
void FreeRecord(SerdesProcedure* r)
{
    SerdesFreeProcedure(r);
}
void FreeRecord(SerdesFunction* r)
{
    SerdesFreeFunction(r);
}
void FreeRecord(SerdesOmake* r)
{
    SerdesFreeOmake(r);
}
void FreeRecord(SerdesLocation* r)
{
    SerdesFreeLocation(r);
}
void FreeRecord(SerdesArc* r)
{
    SerdesFreeArc(r);
}
void FreeRecord(SerdesActivity* r)
{
    SerdesFreeActivity(r);
}

// A new record read from the stream, or null (nothing left allocated).
template <typename T>
T* ReadNewRecord(SerdesContext* ctx)
{
    // The zeroes matter: after a body that fails half-way, the pointers and lists not yet read are
    // null and empty when FreeRecord looks at them. No constructor runs, so T has to be a plain C
    // structure.
    T* record = static_cast<T*>(std::calloc(1, sizeof(T)));
    if (!record)
        return nullptr;
    if (ReadBody(ctx, record) != 0)
    {
        FreeRecord(record);
        return nullptr;
    }
    return record;
}

// Reads into a separate record first, so *out is unchanged on failure. On success its former
// content is overwritten and not freed; a caller reusing a filled record has to release it
// beforehand.
template <typename T>
int ReadIntoCallerRecord(SerdesContext* ctx, T* out)
{
    if (!ctx || !out)
        return -1;
    T* record = ReadNewRecord<T>(ctx);
    if (!record)
        return -1;
    *out = *record;  // takes over the strings and list nodes
    // Only the shell is released. FreeRecord here would destroy the strings and nodes that *out
    // now points to.
    std::free(record);
    return 0;
}

// Does more than test: once the pointers are checked it writes the tag. Call it once per record,
// directly before the body.
bool CanWrite(SerdesContext* ctx, const void* record, SerdesTag tag)
{
    return ctx && ctx->file && record && WriteU32(ctx, tag) == 0;
}

// Searches forward from the current position and frees the records it passes. Null means that the
// end came or that reading failed, without telling which. A record found belongs to the caller.
template <typename T>
T* FindRecord(SerdesContext* ctx, uint32_t tag, uint32_t id)
{
    for (;;)
    {
        void* record = nullptr;
        const int got = SerdesReadNextObject(ctx, &record);
        if (got <= 0)
            return nullptr;
        // The tag is compared first because record points to a T only when the tag says so.
        if (static_cast<uint32_t>(got) == tag && static_cast<T*>(record)->id == id)
            return static_cast<T*>(record);
        SerdesFreeObject(static_cast<uint32_t>(got), record);
    }
}

SerdesContext* CreateContext(const char* path, const char* mode, int crcFlag)
{
    if (!path)
        return nullptr;
    auto* ctx = static_cast<SerdesContext*>(std::calloc(1, sizeof(SerdesContext)));
    if (!ctx)
        return nullptr;
    // Stays at this value for writing, or when fstat fails; ReadCount then applies no bound.
    ctx->size = UINT64_MAX;
    ctx->file = RegularFileFopen(path, mode);
    ctx->crypto = ctx->file ? CryptoAllocContext(crcFlag) : nullptr;
    // One test covers both failures, since crypto is also null when the file could not be opened.
    if (!ctx->crypto)
    {
        if (ctx->file)
            std::fclose(ctx->file);
        std::free(ctx);
        return nullptr;
    }
    struct stat st;
    if (mode[0] == 'r' && fstat(fileno(ctx->file), &st) == 0)
        ctx->size = static_cast<uint64_t>(st.st_size);
    return ctx;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

SerdesContext* SerdesCreateContextForRead(const char* path, int crcFlag)
{
    return CreateContext(path, "rb", crcFlag);
}

// Writes straight to path, so a write that fails can leave a partial file there;
// SerdesCreateContextForReplace avoids that.
SerdesContext* SerdesCreateContextForWrite(const char* path, int crcFlag)
{
    return CreateContext(path, "wb", crcFlag);
}

namespace {

// The temporary file for data.bin is data.bin.tmp, in the same directory. rename does not work
// across file systems, so a temporary file kept elsewhere could fail at the very last step.
std::string TemporaryPath(const char* target)
{
    return std::string(target) + ".tmp";
}

// Closes the file and frees the context; a replacing write's temporary file is removed unless
// it was renamed into place.
int CloseContext(SerdesContext* ctx, bool keepTemporary)
{
    CryptoFreeContext(ctx->crypto);
    int result = 0;
    // The result of fclose counts because it flushes what stdio still buffers; a full disk may
    // show up only here.
    if (ctx->file && std::fclose(ctx->file) != 0)
        result = -1;
    if (ctx->target && !keepTemporary)
        std::remove(TemporaryPath(ctx->target).c_str());
    std::free(ctx->target);
    std::free(ctx);
    return result;
}

}  // namespace

// Null is accepted and gives 0. For a replacing context this is the way to cancel: the temporary
// file is removed and the target is not touched.
int SerdesDestroyContext(SerdesContext* ctx)
{
    return ctx ? CloseContext(ctx, false) : 0;
}

SerdesContext* SerdesCreateContextForReplace(const char* path, int crcFlag)
{
    if (!path)
        return nullptr;
    // The context outlives the caller's string, and closing needs the target path again to derive
    // the temporary name.
    char* target = SerdesStringDuplicate(path);
    // The x in the mode asks, as in C11 fopen, for exclusive creation: a temporary file that
    // already exists is to make the open fail and not be overwritten.
    SerdesContext* ctx =
        target ? CreateContext(TemporaryPath(path).c_str(), "wbx", crcFlag) : nullptr;
    if (!ctx)
    {
        std::free(target);
        return nullptr;
    }
    ctx->target = target;
    return ctx;
}

// Ends a replacing write, moving the new file into place only if success is nonzero and every step
// works. The context is gone afterwards whatever the result, so it must not be destroyed again.
int SerdesFinishReplace(SerdesContext* ctx, int success)
{
    if (!ctx)
        return -1;
    // Without a target the context came from one of the other create functions and there is
    // nothing to rename.
    if (!ctx->target)
    {
        SerdesDestroyContext(ctx);
        return -1;
    }
    const std::string temporary = TemporaryPath(ctx->target);
    const std::string target = ctx->target;
    // fflush hands stdio's buffer to the system and fsync then asks for it to reach the disk. Both
    // have to come before the rename, or a power cut could leave the target name on incomplete
    // data.
    bool ok = success != 0 && std::fflush(ctx->file) == 0 && fsync(fileno(ctx->file)) == 0;
    std::FILE* file = ctx->file;
    // Cleared because the file is closed here, ahead of CloseContext, which would otherwise close
    // it a second time.
    ctx->file = nullptr;
    // fclose stands on the left so that it runs even when ok is already false; with the operands
    // swapped, a failed write would leak the file.
    ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    // After a successful rename the temporary name no longer belongs to this context, so ok also
    // decides that nothing is removed.
    CloseContext(ctx, ok);
    return ok ? 0 : -1;
}

// Returns the tag and hands the record to the caller, who has to free it. A result of 0 means the
// end had been hit before the call, and -1 means failure; *record is null in both cases.
int SerdesReadNextObject(SerdesContext* ctx, void** record)
{
    if (record)
        *record = nullptr;
    if (!ctx || !ctx->file || !record)
        return -1;
    // feof reports that an earlier read ran into the end, not that no bytes are left. Right after
    // the last object it can still be false, and the end then appears as a failed tag read.
    if (std::feof(ctx->file))
        return 0;
    uint32_t tag;
    if (ReadU32(ctx, &tag) != 0)
        return -1;
    void* r = nullptr;
    switch (tag)
    {
    case SERDES_TAG_VARIABLE:
        r = ReadNewRecord<SerdesVariable>(ctx);
        break;
    case SERDES_TAG_CHARACTER:
        r = ReadNewRecord<SerdesCharacter>(ctx);
        break;
    case SERDES_TAG_EVENT:
        r = ReadNewRecord<SerdesEvent>(ctx);
        break;
    case SERDES_TAG_PROCEDURE:
        r = ReadNewRecord<SerdesProcedure>(ctx);
        break;
    case SERDES_TAG_FUNCTION:
        r = ReadNewRecord<SerdesFunction>(ctx);
        break;
    case SERDES_TAG_GLOBAL:
        r = ReadNewRecord<SerdesGlobal>(ctx);
        break;
    case SERDES_TAG_OMAKE:
        r = ReadNewRecord<SerdesOmake>(ctx);
        break;
    case SERDES_TAG_LOCATION:
        r = ReadNewRecord<SerdesLocation>(ctx);
        break;
    case SERDES_TAG_ARC:
        r = ReadNewRecord<SerdesArc>(ctx);
        break;
    case SERDES_TAG_ACTIVITY:
        r = ReadNewRecord<SerdesActivity>(ctx);
        break;
    case SERDES_TAG_EPILOGUE:
    {
        uint32_t* word = SerdesAllocateEpilogue();
        // Only the epilogue's tag went through the cipher. Its four CRC bytes are read raw and
        // decoded here, so the caller gets a number in host order.
        uint8_t b[4];
        if (word && SerdesReadEpilogue(ctx, b) == 0)
        {
            *word = SerdesGetU32(b);
            r = word;
        }
        else
        {
            SerdesFreeEpilogue(word);
        }
        break;
    }
    default:
        // A body carries no length, so a record of unknown type cannot be skipped and nothing
        // after it can be located.
        return -1;
    }
    if (!r)
        return -1;
    *record = r;
    // The cast needs tags that fit a positive int, because callers take 0 and below for the end or
    // a failure.
    return static_cast<int>(tag);
}

// The typed readers take the body only: the caller must already have read the tag, for instance
// with SerdesReadU32, and found that it matches. The typed writers, in contrast, write the tag
// themselves.
int SerdesReadVariable(SerdesContext* ctx, SerdesVariable* r)
{
    return ReadIntoCallerRecord(ctx, r);
}
int SerdesReadGlobal(SerdesContext* ctx, SerdesGlobal* r)
{
    return ReadIntoCallerRecord(ctx, r);
}
int SerdesReadCharacter(SerdesContext* ctx, SerdesCharacter* r)
{
    return ReadIntoCallerRecord(ctx, r);
}
int SerdesReadEvent(SerdesContext* ctx, SerdesEvent* r)
{
    return ReadIntoCallerRecord(ctx, r);
}
int SerdesReadProcedure(SerdesContext* ctx, SerdesProcedure* r)
{
    return ReadIntoCallerRecord(ctx, r);
}
int SerdesReadFunction(SerdesContext* ctx, SerdesFunction* r)
{
    return ReadIntoCallerRecord(ctx, r);
}
int SerdesReadOmake(SerdesContext* ctx, SerdesOmake* r)
{
    return ReadIntoCallerRecord(ctx, r);
}
int SerdesReadLocation(SerdesContext* ctx, SerdesLocation* r)
{
    return ReadIntoCallerRecord(ctx, r);
}
int SerdesReadArc(SerdesContext* ctx, SerdesArc* r)
{
    return ReadIntoCallerRecord(ctx, r);
}
int SerdesReadActivity(SerdesContext* ctx, SerdesActivity* r)
{
    return ReadIntoCallerRecord(ctx, r);
}

// Has the same body as a SerdesGlobal; only the tag tells the two apart.
int SerdesWriteVariable(SerdesContext* ctx, const SerdesVariable* r)
{
    return CanWrite(ctx, r, SERDES_TAG_VARIABLE)
               ? WriteVariableBody(ctx, r->id, r->value, r->reserved)
               : -1;
}

int SerdesWriteGlobal(SerdesContext* ctx, const SerdesGlobal* r)
{
    return CanWrite(ctx, r, SERDES_TAG_GLOBAL)
               ? WriteVariableBody(ctx, r->id, r->value, r->reserved)
               : -1;
}

int SerdesWriteCharacter(SerdesContext* ctx, const SerdesCharacter* r)
{
    // Comes before the stats are converted, because it also checks that r is not null.
    if (!CanWrite(ctx, r, SERDES_TAG_CHARACTER))
        return -1;
    uint8_t stats[SERDES_STATS_SIZE];
    SerdesStatsToBytes(&r->stats, stats);
    return WriteU32(ctx, r->id) == 0 && SerdesWriteString(ctx, r->firstName) == 0 &&
                   SerdesWriteString(ctx, r->lastName) == 0 &&
                   WriteField(ctx, stats, sizeof stats) == 0
               ? 0
               : -1;
}

int SerdesWriteEvent(SerdesContext* ctx, const SerdesEvent* r)
{
    if (!CanWrite(ctx, r, SERDES_TAG_EVENT))
        return -1;
    uint8_t scalars[SERDES_EVENT_SCALARS_SIZE];
    SerdesEventScalarsToBytes(&r->scalars, scalars);
    // Same order as the ReadBody overload for SerdesEvent. A failure half-way leaves an incomplete
    // record in the stream; with a replacing context the caller can still drop the file by passing
    // 0 to SerdesFinishReplace.
    return WriteU32(ctx, r->id) == 0 && WriteField(ctx, scalars, sizeof scalars) == 0 &&
                   SerdesWriteGenericList(ctx, &r->actors) == 0 &&
                   SerdesWriteString(ctx, r->name) == 0 &&
                   WriteExpListAt(ctx, &r->dateOffset) == 0 &&
                   WriteExpListAt(ctx, &r->condition) == 0 &&
                   WriteExpListAt(ctx, &r->dateAcceptable) == 0 &&
                   WriteCmdListAt(ctx, &r->cmds, 0) == 0 &&
                   WriteCmdListAt(ctx, &r->cleanupCmds, 0) == 0 &&
                   WriteDialogueListAt(ctx, &r->dialogues, 0) == 0
               ? 0
               : -1;
}

int SerdesWriteProcedure(SerdesContext* ctx, const SerdesProcedure* r)
{
    return CanWrite(ctx, r, SERDES_TAG_PROCEDURE) && WriteU32(ctx, r->id) == 0 &&
                   WriteCmdListAt(ctx, &r->cmds, 0) == 0
               ? 0
               : -1;
}

int SerdesWriteFunction(SerdesContext* ctx, const SerdesFunction* r)
{
    return CanWrite(ctx, r, SERDES_TAG_FUNCTION) && WriteU32(ctx, r->id) == 0 &&
                   WriteExpListAt(ctx, &r->exp) == 0
               ? 0
               : -1;
}

int SerdesWriteOmake(SerdesContext* ctx, const SerdesOmake* r)
{
    return CanWrite(ctx, r, SERDES_TAG_OMAKE) && WriteU32(ctx, r->id) == 0 &&
                   WriteU16(ctx, r->category) == 0 && WriteI16(ctx, r->counter) == 0 &&
                   WriteU8(ctx, r->seen) == 0 && SerdesWriteString(ctx, r->title) == 0 &&
                   SerdesWriteString(ctx, r->resource) == 0 && WriteCmdListAt(ctx, &r->cmds, 0) == 0
               ? 0
               : -1;
}

int SerdesWriteLocation(SerdesContext* ctx, const SerdesLocation* r)
{
    return CanWrite(ctx, r, SERDES_TAG_LOCATION) && WriteU32(ctx, r->id) == 0 &&
                   SerdesWriteString(ctx, r->name) == 0 &&
                   SerdesWriteString(ctx, r->background) == 0 && WriteU8(ctx, r->flag) == 0
               ? 0
               : -1;
}

int SerdesWriteArc(SerdesContext* ctx, const SerdesArc* r)
{
    // The three lists must hold nodes of kind SERDES_NODE_ID; SerdesWriteGenericList fails on
    // others.
    return CanWrite(ctx, r, SERDES_TAG_ARC) && WriteU32(ctx, r->id) == 0 &&
                   WriteU8(ctx, r->type) == 0 &&
                   SerdesWriteGenericList(ctx, &r->enterEvents) == 0 &&
                   SerdesWriteGenericList(ctx, &r->exitEvents) == 0 &&
                   SerdesWriteGenericList(ctx, &r->memberEvents) == 0
               ? 0
               : -1;
}

int SerdesWriteActivity(SerdesContext* ctx, const SerdesActivity* r)
{
    // The order has to match the ReadBody overload for SerdesActivity. Several neighbours are
    // plain 32-bit values, so swapping two of them would go unnoticed by the reader.
    return CanWrite(ctx, r, SERDES_TAG_ACTIVITY) && WriteU32(ctx, r->id) == 0 &&
                   WriteU32(ctx, r->event) == 0 && WriteU32(ctx, r->buttonVariable) == 0 &&
                   WriteU32(ctx, r->replacementActivity) == 0 && WriteU16(ctx, r->buttonId) == 0 &&
                   SerdesWriteString(ctx, r->name) == 0 &&
                   SerdesWriteString(ctx, r->tooltip) == 0 &&
                   WriteExpListAt(ctx, &r->available) == 0 && WriteU8(ctx, r->display) == 0 &&
                   WriteExpListAt(ctx, &r->displayExp) == 0 && WriteU32(ctx, r->checkVariable) == 0
               ? 0
               : -1;
}

// The caller owns the allocated text. On failure *string is null, so a half-read record holds no
// stale pointer; a string it pointed to before is not freed.
int SerdesReadString(SerdesContext* ctx, char** string)
{
    *string = nullptr;
    uint32_t length;
    // The length includes the terminator, so 0 is invalid, and refusing it keeps text[length - 1]
    // in range below. SERDES_STRING_MAX limits the allocation even when the file size is unknown.
    if (ReadCount(ctx, &length, 1) != 0 || length == 0 || length > SERDES_STRING_MAX)
        return -1;
    char* text = static_cast<char*>(std::malloc(length));
    if (!text)
        return -1;
    // Without a final zero byte, later string functions would run past the buffer. A zero byte
    // inside the text is accepted and merely makes the string appear shorter.
    if (ReadField(ctx, text, length) != 0 || text[length - 1] != '\0')
    {
        std::free(text);
        return -1;
    }
    *string = text;
    return 0;
}

int SerdesWriteString(SerdesContext* ctx, const char* string)
{
    // Null is written like "", so it comes back as an allocated empty string and not as null.
    if (!string)
        string = "";
    // "ab" gives a length of 3 and, before the cipher, the bytes 03 00 00 00 61 62 00. The limit
    // below is the reader's own, checked before anything is written.
    const size_t length = std::strlen(string) + 1;
    if (length > SERDES_STRING_MAX)
        return -1;
    return WriteU32(ctx, static_cast<uint32_t>(length)) == 0 && WriteField(ctx, string, length) == 0
               ? 0
               : -1;
}

int SerdesReadGenericList(SerdesContext* ctx, SerdesList* list)
{
    // An id takes 4 bytes: with 10 bytes left, a count of 2 passes (8) and 3 is refused (12).
    return ReadList(ctx, list, SERDES_NODE_ID, 4,
                    [ctx](SerdesListNode* n) { return ReadU32(ctx, &n->id); });
}

int SerdesWriteGenericList(SerdesContext* ctx, const SerdesList* list)
{
    return WriteList(ctx, list, [ctx](const SerdesListNode* n) {
        return n->kind == SERDES_NODE_ID ? WriteU32(ctx, n->id) : -1;
    });
}

int SerdesReadExpList(SerdesContext* ctx, SerdesList* list)
{
    return ReadExpListAt(ctx, list);
}
int SerdesWriteExpList(SerdesContext* ctx, const SerdesList* list)
{
    return WriteExpListAt(ctx, list);
}
// Starts a new nesting count at 0, so a list read on its own may use the full depth.
int SerdesReadCmdList(SerdesContext* ctx, SerdesList* list)
{
    return ReadCmdListAt(ctx, list, 0);
}
int SerdesWriteCmdList(SerdesContext* ctx, const SerdesList* list)
{
    return WriteCmdListAt(ctx, list, 0);
}

int SerdesReadDialogueList(SerdesContext* ctx, SerdesList* list)
{
    return ReadDialogueListAt(ctx, list, 0);
}

int SerdesWriteDialogueList(SerdesContext* ctx, const SerdesList* list)
{
    return WriteDialogueListAt(ctx, list, 0);
}

// The entries' commands begin at depth 1 here but at 2 inside a dialogue list. An entry list
// handled alone can therefore nest one level deeper than the same list within a dialogue.
int SerdesReadDialogueEntryList(SerdesContext* ctx, SerdesList* list)
{
    return ReadEntryListAt(ctx, list, 0);
}

int SerdesWriteDialogueEntryList(SerdesContext* ctx, const SerdesList* list)
{
    return WriteEntryListAt(ctx, list, 0);
}

// This and the next three functions go straight to the field helpers, without the null checks of
// the record functions; ctx and value must be valid.
int SerdesReadU32(SerdesContext* ctx, uint32_t* value)
{
    return ReadU32(ctx, value);
}
int SerdesWriteU32(SerdesContext* ctx, uint32_t value)
{
    return WriteU32(ctx, value);
}
int SerdesReadI16(SerdesContext* ctx, int16_t* value)
{
    return ReadI16(ctx, value);
}
int SerdesWriteI16(SerdesContext* ctx, int16_t value)
{
    return WriteI16(ctx, value);
}

int SerdesWriteEpilogue(SerdesContext* ctx, uint32_t* crcOut)
{
    // Without a running checksum there is nothing to write, so the context must be one that keeps
    // a CRC.
    if (!ctx || !ctx->file || !crcOut || !ctx->crypto->crc)
        return -1;
    if (WriteU32(ctx, SERDES_TAG_EPILOGUE) != 0)
        return -1;
    // The order is part of the format: the result is taken after the tag has gone through
    // CryptoWrite, and the CRC bytes then bypass it, so they do not count towards themselves.
    const uint32_t crc = Crc32Result(ctx->crypto->crc);
    uint8_t b[4];
    SerdesPutU32(b, crc);
    if (SerdesWriteRaw(ctx, b, 4, 1) != 1)
        return -1;
    *crcOut = crc;
    return 0;
}

// Expects the tag to have been read already. The four bytes are handed over as stored,
// little-endian, and are not compared with anything.
int SerdesReadEpilogue(SerdesContext* ctx, void* buffer)
{
    return buffer && SerdesReadRaw(ctx, buffer, 4, 1) == 1 ? 0 : -1;
}

int SerdesReadMetaDataChunk(SerdesContext* ctx, size_t size, void* buffer)
{
    // A chunk has neither tag nor length in the stream, so the reader must know its size. It is a
    // single cipher call; blocks larger than CRYPTO_BUFFER_SIZE have to be split by the caller.
    if (!ctx || !ctx->file || !buffer || size == 0 || size > CRYPTO_BUFFER_SIZE)
        return -1;
    return ReadField(ctx, buffer, size);
}

int SerdesWriteMetaDataChunk(SerdesContext* ctx, size_t size, const void* buffer)
{
    if (!ctx || !ctx->file || !buffer || size == 0 || size > CRYPTO_BUFFER_SIZE)
        return -1;
    return WriteField(ctx, buffer, size);
}

size_t SerdesReadRaw(SerdesContext* ctx, void* buffer, size_t size, size_t count)
{
    if (!ctx || !ctx->file)
        return 0;
    const size_t got = std::fread(buffer, size, count, ctx->file);
    // Raw bytes count towards the offset too, or the end test and the bound on counts would be
    // wrong after them. Only whole items are added: 2 of 3 items of 4 bytes add 8.
    ctx->offset += got * size;
    return got;
}

size_t SerdesWriteRaw(SerdesContext* ctx, const void* data, size_t size, size_t count)
{
    if (!ctx || !ctx->file)
        return 0;
    const size_t put = std::fwrite(data, size, count, ctx->file);
    ctx->offset += put * size;
    return put;
}

// Passes the records to take in stream order. Returning true means that take now owns the record;
// on false it is freed here and the reading stops with -1.
int SerdesReadObjects(SerdesContext* ctx, const std::function<bool(uint32_t, void*)>& take)
{
    if (!ctx)
        return -1;
    for (;;)
    {
        // In a file of 100 bytes, a tag read that fails at offset 100 leaves the offset there and
        // gives 0. An object that starts at 90 and runs out of data has moved the offset past its
        // tag and gives -1.
        const uint64_t start = ctx->offset;
        void* record = nullptr;
        const int tag = SerdesReadNextObject(ctx, &record);
        // The stream ends where a tag cannot be read because no byte is left; an object that
        // fails after its first byte is damaged, even when it stops exactly at the file's end.
        if (tag <= 0)
            return start == ctx->offset && SerdesContextAtEnd(ctx) ? 0 : -1;
        const uint32_t kind = static_cast<uint32_t>(tag);
        // The epilogue is kept from take, but it does not end the loop; objects after it are read
        // as well.
        if (kind == SERDES_TAG_EPILOGUE)
        {
            SerdesFreeObject(kind, record);
        }
        else if (!take(kind, record))
        {
            SerdesFreeObject(kind, record);
            return -1;
        }
    }
}

// Returns 0, -1 when opening or reading fails, or -2 when the file was read but its CRC differs.
// The CRC is known only at the end, so on -2 take has already received all the records and the
// caller has to discard them.
int SerdesReadFile(const char* path, int verify, uint32_t expectedCrc,
                   const std::function<bool(uint32_t, void*)>& take)
{
    SerdesContext* ctx = SerdesCreateContextForRead(path, verify ? 1 : 0);
    if (!ctx)
        return -1;
    const int read = SerdesReadObjects(ctx, take);
    // Fetched before the context, and the checksum state with it, is destroyed.
    const uint32_t crc = SerdesGetCrc32ValueFromContext(ctx);
    SerdesDestroyContext(ctx);
    if (read != 0)
        return -1;
    // The comparison is with expectedCrc only; the CRC stored in the epilogue plays no part in it.
    return verify && crc != expectedCrc ? -2 : 0;
}

int SerdesContextAtEnd(const SerdesContext* ctx)
{
    // An unknown size counts as the end, which leaves the failed tag read as the only sign
    // SerdesReadObjects has.
    return ctx && (ctx->size == UINT64_MAX || ctx->offset >= ctx->size) ? 1 : 0;
}

uint32_t SerdesGetCrc32ValueFromContext(const SerdesContext* ctx)
{
    // 0 stands for a missing checksum as well as for a CRC that happens to be 0; the caller cannot
    // tell them apart.
    return ctx && ctx->crypto && ctx->crypto->crc ? Crc32Result(ctx->crypto->crc) : 0;
}

// Restarts only the checksum. The file position and offset stay, so the CRC then covers what is
// transferred from here on.
void SerdesCrc32Reset(SerdesContext* ctx)
{
    if (ctx && ctx->crypto && ctx->crypto->crc)
        Crc32Reset(ctx->crypto->crc);
}

// The order of lookups matters for the find functions, as none of them rewinds. If a file stores
// id 3 before id 5, looking for 5 and then for 3 on one context gives null the second time.
SerdesActivity* SerdesFindActivity(SerdesContext* ctx, uint32_t id)
{
    return FindRecord<SerdesActivity>(ctx, SERDES_TAG_ACTIVITY, id);
}
SerdesArc* SerdesFindArc(SerdesContext* ctx, uint32_t id)
{
    return FindRecord<SerdesArc>(ctx, SERDES_TAG_ARC, id);
}
SerdesFunction* SerdesFindFunction(SerdesContext* ctx, uint32_t id)
{
    return FindRecord<SerdesFunction>(ctx, SERDES_TAG_FUNCTION, id);
}
SerdesProcedure* SerdesFindProcedure(SerdesContext* ctx, uint32_t id)
{
    return FindRecord<SerdesProcedure>(ctx, SERDES_TAG_PROCEDURE, id);
}
SerdesEvent* SerdesFindEvent(SerdesContext* ctx, uint32_t id)
{
    return FindRecord<SerdesEvent>(ctx, SERDES_TAG_EVENT, id);
}
SerdesCharacter* SerdesFindCharacter(SerdesContext* ctx, uint32_t id)
{
    return FindRecord<SerdesCharacter>(ctx, SERDES_TAG_CHARACTER, id);
}
SerdesLocation* SerdesFindLocation(SerdesContext* ctx, uint32_t id)
{
    return FindRecord<SerdesLocation>(ctx, SERDES_TAG_LOCATION, id);
}
SerdesVariable* SerdesFindVariable(SerdesContext* ctx, uint32_t id)
{
    return FindRecord<SerdesVariable>(ctx, SERDES_TAG_VARIABLE, id);
}
SerdesOmake* SerdesFindOmake(SerdesContext* ctx, uint32_t id)
{
    return FindRecord<SerdesOmake>(ctx, SERDES_TAG_OMAKE, id);
}
SerdesGlobal* SerdesFindGlobal(SerdesContext* ctx, uint32_t id)
{
    return FindRecord<SerdesGlobal>(ctx, SERDES_TAG_GLOBAL, id);
}
