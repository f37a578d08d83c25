/*
 * Allocates story records, fills them, and moves them to and from files through a serdes context.
 * A record travels as a tag with an untyped pointer, and the tag alone selects the routine that
 * writes or frees it, so the two must agree from the moment they are paired. The builder's pairs
 * are written in the order they were added. Reading yields the same kind of pairs, but those
 * belong to the caller. The remaining helpers append nodes to the lists inside records; the
 * command and dialogue ones return the new node's payload so that a test can fill in further
 * fields.
 */
#include "storybuilder.h"

#include "../privatefolder.h"

#include "Utilities/assertion.h"

#include <cstdlib>
#include <filesystem>

// Frees the records by tag, so pointers handed out by the Add methods dangle once the builder is
// gone.
StoryBuilder::~StoryBuilder()
{
    for (auto& [tag, record] : myObjects)
        SerdesFreeObject(tag, record);
}

// Takes ownership of a freshly allocated record and returns it typed for the caller to fill in.
// The vector holds pointers, not records, so a returned pointer stays valid when later additions
// make the vector grow. The tag must match T: the type is lost in the void pointer and only the
// tag brings it back.
template <typename T>
T* StoryBuilder::Add(uint32_t tag, T* record)
{
    RENAI_ASSERT(record);
    myObjects.emplace_back(tag, record);
    return record;
}

SerdesVariable* StoryBuilder::AddVariable(uint32_t id, int16_t value)
{
    SerdesVariable* r = Add(SERDES_TAG_VARIABLE, SerdesAllocateVariable());
    r->id = id;
    r->value = value;
    return r;
}

SerdesGlobal* StoryBuilder::AddGlobal(uint32_t id, int16_t value)
{
    SerdesGlobal* r = Add(SERDES_TAG_GLOBAL, SerdesAllocateGlobal());
    r->id = id;
    r->value = value;
    return r;
}

SerdesCharacter* StoryBuilder::AddCharacter(uint32_t id, const char* firstName,
                                            const char* lastName)
{
    SerdesCharacter* r = Add(SERDES_TAG_CHARACTER, SerdesAllocateCharacter());
    r->id = id;
    SetString(&r->firstName, firstName);
    SetString(&r->lastName, lastName);
    // There is no parameter for the stats: alpha is set here, the others keep what the allocator
    // gave them.
    r->stats.alpha = 1.0f;
    return r;
}

SerdesLocation* StoryBuilder::AddLocation(uint32_t id, const char* name, const char* background,
                                          uint8_t flag)
{
    SerdesLocation* r = Add(SERDES_TAG_LOCATION, SerdesAllocateLocation());
    r->id = id;
    SetString(&r->name, name);
    SetString(&r->background, background);
    r->flag = flag;
    return r;
}

SerdesEvent* StoryBuilder::AddEvent(uint32_t id, uint8_t type, uint32_t character, const char* name)
{
    SerdesEvent* r = Add(SERDES_TAG_EVENT, SerdesAllocateEvent());
    r->id = id;
    r->scalars.type = type;
    r->scalars.character = character;
    SetString(&r->name, name);
    return r;
}

SerdesProcedure* StoryBuilder::AddProcedure(uint32_t id)
{
    SerdesProcedure* r = Add(SERDES_TAG_PROCEDURE, SerdesAllocateProcedure());
    r->id = id;
    return r;
}

SerdesFunction* StoryBuilder::AddFunction(uint32_t id)
{
    SerdesFunction* r = Add(SERDES_TAG_FUNCTION, SerdesAllocateFunction());
    r->id = id;
    return r;
}

SerdesArc* StoryBuilder::AddArc(uint32_t id, uint8_t type)
{
    SerdesArc* r = Add(SERDES_TAG_ARC, SerdesAllocateArc());
    r->id = id;
    r->type = type;
    return r;
}

SerdesOmake* StoryBuilder::AddOmake(uint32_t id, uint16_t category, int16_t counter,
                                    const char* title, const char* resource)
{
    SerdesOmake* r = Add(SERDES_TAG_OMAKE, SerdesAllocateOmake());
    r->id = id;
    r->category = category;
    r->counter = counter;
    SetString(&r->title, title);
    SetString(&r->resource, resource);
    return r;
}

SerdesActivity* StoryBuilder::AddActivity(uint32_t id, uint32_t event, uint32_t buttonVariable,
                                          uint16_t buttonId, const char* name)
{
    SerdesActivity* r = Add(SERDES_TAG_ACTIVITY, SerdesAllocateActivity());
    r->id = id;
    r->event = event;
    r->buttonVariable = buttonVariable;
    r->buttonId = buttonId;
    SetString(&r->name, name);
    SetString(&r->tooltip, "");
    return r;
}

// Stops at the first record that fails; the ones before it have already gone through the context
// by then.
int StoryBuilder::WriteObjects(SerdesContext* ctx) const
{
    for (const auto& [tag, record] : myObjects)
        if (StoryWriteObject(ctx, tag, record) != 0)
            return -1;
    return 0;
}

int StoryBuilder::Write(const std::string& path, bool withCrc, uint32_t* crc) const
{
    SerdesContext* ctx = SerdesCreateContextForWrite(path.c_str(), withCrc ? 1 : 0);
    if (!ctx)
        return -1;
    int result = WriteObjects(ctx);
    uint32_t written = 0;
    // Skipped after a failed record, so an incomplete set of objects never gets an epilogue.
    if (result == 0 && withCrc)
        result = SerdesWriteEpilogue(ctx, &written);
    // Runs after a failed write too, since the context must be released either way. A failure here
    // turns a good result into -1.
    if (SerdesDestroyContext(ctx) != 0)
        result = -1;
    // On failure the caller's variable stays untouched. Without a CRC it receives 0, the initial
    // value of written.
    if (result == 0 && crc)
        *crc = written;
    return result;
}

// The casts check nothing: a tag that doesn't belong to the record makes the writer read its
// memory as another type. A new record type needs a case here, or WriteObjects stops at it with
// -1.
int StoryWriteObject(SerdesContext* ctx, uint32_t tag, const void* record)
{
    switch (tag)
    {
    case SERDES_TAG_VARIABLE:
        return SerdesWriteVariable(ctx, static_cast<const SerdesVariable*>(record));
    case SERDES_TAG_CHARACTER:
        return SerdesWriteCharacter(ctx, static_cast<const SerdesCharacter*>(record));
    case SERDES_TAG_EVENT:
        return SerdesWriteEvent(ctx, static_cast<const SerdesEvent*>(record));
    case SERDES_TAG_PROCEDURE:
        return SerdesWriteProcedure(ctx, static_cast<const SerdesProcedure*>(record));
    case SERDES_TAG_FUNCTION:
        return SerdesWriteFunction(ctx, static_cast<const SerdesFunction*>(record));
    case SERDES_TAG_GLOBAL:
        return SerdesWriteGlobal(ctx, static_cast<const SerdesGlobal*>(record));
    case SERDES_TAG_OMAKE:
        return SerdesWriteOmake(ctx, static_cast<const SerdesOmake*>(record));
    case SERDES_TAG_LOCATION:
        return SerdesWriteLocation(ctx, static_cast<const SerdesLocation*>(record));
    case SERDES_TAG_ARC:
        return SerdesWriteArc(ctx, static_cast<const SerdesArc*>(record));
    case SERDES_TAG_ACTIVITY:
        return SerdesWriteActivity(ctx, static_cast<const SerdesActivity*>(record));
    default:
        return -1;
    }
}

// When the file can't be opened, last is -1 and opened stays false. Reading can also end with a
// negative last, so opened is what tells the two apart.
StoryReadResult StoryReadFile(const std::string& path, bool withCrc)
{
    StoryReadResult result;
    SerdesContext* ctx = SerdesCreateContextForRead(path.c_str(), withCrc ? 1 : 0);
    if (!ctx)
    {
        result.last = -1;
        return result;
    }
    result.opened = true;
    for (;;)
    {
        void* record = nullptr;
        const int tag = SerdesReadNextObject(ctx, &record);
        // Zero and negative results both end the loop, and last keeps which it was. Objects read
        // before that stay in the result and still have to be freed.
        if (tag <= 0)
        {
            result.last = tag;
            break;
        }
        result.objects.emplace_back(static_cast<uint32_t>(tag), record);
    }
    // The register lives in the context, so it is fetched before the context is destroyed.
    result.crc = SerdesGetCrc32ValueFromContext(ctx);
    SerdesDestroyContext(ctx);
    return result;
}

// Reads through the file and notes the context's offset after each object; the records themselves
// are freed at once. Three objects give three offsets, the last being where the third one ends. A
// file that can't be opened gives an empty vector, and a read error ends the list early without
// being reported.
std::vector<uint64_t> StoryObjectEnds(const std::string& path)
{
    std::vector<uint64_t> ends;
    SerdesContext* ctx = SerdesCreateContextForRead(path.c_str(), 0);
    if (!ctx)
        return ends;
    void* record = nullptr;
    for (int tag; (tag = SerdesReadNextObject(ctx, &record)) > 0;)
    {
        SerdesFreeObject(static_cast<uint32_t>(tag), record);
        ends.push_back(ctx->offset);
    }
    SerdesDestroyContext(ctx);
    return ends;
}

void StoryFreeObjects(std::vector<std::pair<uint32_t, void*>>& objects)
{
    for (auto& [tag, record] : objects)
        SerdesFreeObject(tag, record);
    // Drops the freed pointers, so a second call on the same vector does nothing.
    objects.clear();
}

void SetString(char** field, const char* text)
{
    RENAI_ASSERT(SerdesStringAssign(field, text) == 0);
}

void AddId(SerdesList* list, uint32_t id)
{
    SerdesListNode* n = SerdesListAppendNew(list, SERDES_NODE_ID);
    RENAI_ASSERT(n);
    n->id = id;
}

// Appends an expression node and sets its op, which the callers pair with the fields they fill:
// number for op 1, id and selector for op 2.
static SerdesListNodeExp_t* NewExp(SerdesList* list, uint8_t op)
{
    SerdesListNode* n = SerdesListAppendNew(list, SERDES_NODE_EXP);
    RENAI_ASSERT(n);
    n->exp.op = op;
    return &n->exp;
}

void ExpNum(SerdesList* list, float number)
{
    NewExp(list, 1)->number = number;
}

// For example, ExpStat(list, 7, 3) appends one node with op 2, id 7 and selector 3.
void ExpStat(SerdesList* list, uint32_t character, int16_t selector)
{
    SerdesListNodeExp_t* e = NewExp(list, 2);
    e->id = character;
    e->selector = selector;
}

void ExpId(SerdesList* list, uint8_t op, uint32_t id)
{
    NewExp(list, op)->id = id;
}

void ExpOp(SerdesList* list, uint8_t op)
{
    NewExp(list, op);
}

SerdesListNodeCmd_t* Cmd(SerdesList* list, uint8_t opcode)
{
    SerdesListNode* n = SerdesListAppendNew(list, SERDES_NODE_CMD);
    RENAI_ASSERT(n);
    n->cmd.opcode = opcode;
    return &n->cmd;
}

// The value isn't stored in the command itself but as a one-node expression in exp[0]: a value of
// 5 becomes a node with op 1 and number 5.
SerdesListNodeCmd_t* CmdSetVariable(SerdesList* list, uint32_t variable, float value)
{
    SerdesListNodeCmd_t* c = Cmd(list, SERDES_OP_SET_VARIABLE);
    c->id = variable;
    ExpNum(&c->exp[0], value);
    return c;
}

SerdesListNodeCmd_t* CmdSetGlobal(SerdesList* list, uint32_t global, float value)
{
    SerdesListNodeCmd_t* c = Cmd(list, SERDES_OP_SET_GLOBAL);
    c->id = global;
    ExpNum(&c->exp[0], value);
    return c;
}

SerdesListNodeCmd_t* CmdSay(SerdesList* list, uint32_t character, const char* name,
                            const char* text, const char* voice)
{
    SerdesListNodeCmd_t* c = Cmd(list, SERDES_OP_SAY_TEXT);
    c->id = character;
    SetString(&c->str[0], name);
    SetString(&c->str[1], text);
    SetString(&c->str[2], voice);
    return c;
}

SerdesListNodeCmd_t* CmdCallProcedure(SerdesList* list, uint32_t procedure)
{
    SerdesListNodeCmd_t* c = Cmd(list, SERDES_OP_CALL_PROCEDURE);
    c->id = procedure;
    return c;
}

SerdesListNodeCmd_t* CmdGoto(SerdesList* list, uint16_t dialogue)
{
    SerdesListNodeCmd_t* c = Cmd(list, SERDES_OP_GOTO);
    c->dialogueId = dialogue;
    return c;
}

SerdesListNodeDialogue_t* AddDialogue(SerdesList* dialogues, uint16_t id, bool noShuffle)
{
    SerdesListNode* n = SerdesListAppendNew(dialogues, SERDES_NODE_DIALOGUE);
    RENAI_ASSERT(n);
    n->dialogue.dialogueId = id;
    n->dialogue.noShuffle = noShuffle ? 1 : 0;
    return &n->dialogue;
}

SerdesListNodeDialogueEntry_t* AddEntry(SerdesListNodeDialogue_t* dialogue, const char* text)
{
    SerdesListNode* n = SerdesListAppendNew(&dialogue->entries, SERDES_NODE_DIALOGUE_ENTRY);
    RENAI_ASSERT(n);
    SetString(&n->entry.text, text);
    return &n->entry;
}

namespace {

struct TempFolder
{
    std::string path;
    TempFolder()
    {
        std::string pattern = (RenaiTestScratchRoot() / "bqstory-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer, and pattern holds the real folder name afterwards.
        RENAI_ASSERT(mkdtemp(pattern.data()) != nullptr);
        path = pattern;
    }
    ~TempFolder()
    {
        // With an error code remove_all reports a failed removal instead of throwing, which in a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

// The folder is made on the first call and removed when static objects are destroyed at normal
// exit. The name is only joined on, no file is created, and the same name gives the same path
// throughout the process.
std::string StoryTempPath(const std::string& name)
{
    static TempFolder folder;
    return folder.path + "/" + name;
}
