/*
 * Tests the story stream's reader and writer against each other, against byte sequences laid out
 * by hand and against damaged input. Streams are enciphered by position, so helpers convert whole
 * files to plain bytes and back, which lets a test compare or craft single fields. BuildEverything
 * supplies the large story shared by the round-trip and truncation tests. A context is used
 * strictly in file order and then destroyed, and records handed out by a reader belong to the
 * test, which has to free them.
 */
#include "SerDes/serdes.h"
#include "Utilities/crc32.h"
#include "Utilities/crypto.h"
#include "storybuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector and no error.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncating lets the loops below reuse one path for contents of any length. The stream closes on
// return, so the bytes are in the file before a reader opens it.
void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The plain stream of a file written from keystream position 0.
Bytes Decipher(const Bytes& file)
{
    // Each byte is undone from its own position alone. Raw words are not enciphered and would come
    // out scrambled, so the layout tests write none.
    Bytes plain(file.size());
    for (size_t i = 0; i < file.size(); ++i)
        plain[i] = CryptoDecipherByte(i, file[i]);
    return plain;
}

// Counterpart of Decipher for streams built by hand; the first byte is at keystream position 0,
// where a reader starts.
Bytes Encipher(const Bytes& plain)
{
    Bytes file(plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        file[i] = CryptoEncipherByte(i, plain[i]);
    return file;
}

// Lowest byte first: 0x11223344 is appended as 44 33 22 11.
void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One command of every opcode with every operand its layout carries, every expression operand
// group, nested blocks and branches, dialogues with entries, and one record of every kind.
void BuildEverything(StoryBuilder& story)
{
    // Reserved bytes get values other than 0 here and below. If the reader dropped them, the file
    // written from the read records would differ from the first one.
    story.AddVariable(0x101, -3)->reserved[1] = 0xAB;
    story.AddGlobal(0x102, 300);
    SerdesCharacter* c = story.AddCharacter(0x103, "Ann", "Lee");
    c->stats.fitness.level = 5;
    c->stats.alpha = 0.25f;
    c->stats.reserved2[2] = 9;
    story.AddLocation(0x104, "park", "park_bg", 1);

    SerdesEvent* e = story.AddEvent(0x105, SERDES_EVENT_TYPE_RANDOM, 0x103, "meeting");
    e->scalars = {1, 2, 3, 4, 5, 1, SERDES_EVENT_TYPE_RANDOM, 1, 7};
    AddId(&e->actors, 0x103);
    AddId(&e->actors, 0x203);
    ExpNum(&e->dateOffset, 1.5f);
    ExpStat(&e->condition, 0, 32);
    ExpId(&e->condition, 23, 0x101);
    ExpId(&e->condition, 32, 0x301);
    ExpOp(&e->condition, 33);
    ExpOp(&e->condition, 37);
    SerdesListNode* reservedOp = SerdesListAppendNew(&e->condition, SERDES_NODE_EXP);
    reservedOp->exp.op = 4;
    reservedOp->exp.reserved[0] = 0x5A;
    ExpOp(&e->dateAcceptable, 22);
    // Each opcode gets the full set of operands, including those its layout does not carry. The
    // writer has to pick the right ones, and the round-trip test checks that the others come back
    // as 0. Ids contain the opcode, as in 0x200E for opcode 14, so a mix-up between commands is
    // visible.
    for (int op = SERDES_OPCODE_MIN; op <= SERDES_OPCODE_MAX; ++op)
    {
        SerdesListNodeCmd_t* cmd = Cmd(&e->cmds, static_cast<uint8_t>(op));
        cmd->id = 0x1000u + op;
        cmd->otherId = 0x2000u + op;
        cmd->dialogueId = static_cast<uint16_t>(op);
        // For opcodes such as 35 the flag is the number of argument lists, and a command has three
        // of them. The remainder stays within 0 to 3: opcode 35 gets 3 and opcode 44 gets 0.
        cmd->flag = static_cast<uint8_t>(op % 4);
        cmd->flag2 = 1;
        cmd->alpha = 0.75f;
        for (char*& s : cmd->str)
            SetString(&s, std::string("s").append(std::to_string(op)).c_str());
        for (SerdesList& l : cmd->exp)
            ExpNum(&l, static_cast<float>(op));
        // Both blocks are filled for every opcode, which shows whether a command that carries only
        // one block, or none, writes too much.
        CmdSay(&cmd->cmds[0], 0x103, "n", "inner");
        CmdGoto(&cmd->cmds[1], 2);
    }
    CmdSetVariable(&e->cleanupCmds, 0x101, 2);
    SerdesListNodeDialogue_t* d = AddDialogue(&e->dialogues, 1, true);
    CmdSay(&d->cmds, 0x103, "Ann", "Well?");
    SerdesListNodeDialogueEntry_t* yes = AddEntry(d, "Yes");
    ExpNum(&yes->condition, 1);
    CmdGoto(&yes->cmds, 2);
    AddEntry(d, "No");
    AddDialogue(&e->dialogues, 2, false);

    CmdCallProcedure(&story.AddProcedure(0x106)->cmds, 0x107);
    story.AddProcedure(0x107);
    ExpNum(&story.AddFunction(0x108)->exp, 4);
    SerdesArc* arc = story.AddArc(0x109, SERDES_ARC_TYPE_AUTO);
    AddId(&arc->enterEvents, 0x105);
    AddId(&arc->memberEvents, 0x105);
    SerdesOmake* omake = story.AddOmake(0x10A, 2, 3, "Title", "PIC_PNG");
    CmdSetGlobal(&omake->cmds, 0x102, 1);
    SerdesActivity* a = story.AddActivity(0x10B, 0x105, 0x101, 7, "study");
    a->replacementActivity = 0x10C;
    a->display = 1;
    a->checkVariable = 0x101;
    ExpNum(&a->available, 1);
    ExpNum(&a->displayExp, 50);
}

// The tag is the only clue to the type behind the void pointer, so the cast must follow the
// comparison. The event stays owned by the vector's records; null means there is none.
SerdesEvent* FirstEvent(const std::vector<std::pair<uint32_t, void*>>& objects)
{
    for (auto& [tag, record] : objects)
        if (tag == SERDES_TAG_EVENT)
            return static_cast<SerdesEvent*>(record);
    return nullptr;
}

// Searches one level only and returns the first match, without looking into nested blocks. The
// list must hold command nodes, and the result is null when the opcode is absent.
SerdesListNodeCmd_t* CmdAt(const SerdesList& list, int opcode)
{
    for (SerdesListNode* n = list.head; n; n = n->next)
        if (n->cmd.opcode == opcode)
            return &n->cmd;
    return nullptr;
}

}  // namespace

TEST(SerdesStream, EveryKindReadsBackAndWritesAgainByteIdentical)
{
    StoryBuilder story;
    BuildEverything(story);
    const std::string first = StoryTempPath("everything.ven");
    uint32_t writtenCrc = 0;
    ASSERT_EQ(story.Write(first, true, &writtenCrc), 0);

    StoryReadResult read = StoryReadFile(first, true);
    EXPECT_EQ(read.last, -1);  // the stream ends after the epilogue's raw word
    EXPECT_EQ(read.crc, writtenCrc);
    // The reader hands out the epilogue as a record of its own, which the builder does not list
    // among its objects; hence one more.
    ASSERT_EQ(read.objects.size(), story.Objects().size() + 1);
    ASSERT_EQ(read.objects.back().first, SERDES_TAG_EPILOGUE);
    EXPECT_EQ(*static_cast<uint32_t*>(read.objects.back().second), writtenCrc);
    for (size_t i = 0; i < story.Objects().size(); ++i)
        EXPECT_EQ(read.objects[i].first, story.Objects()[i].first);

    // Operands the stream does not carry come back as 0; absent argument lists are empty.
    SerdesEvent* e = FirstEvent(read.objects);
    ASSERT_NE(e, nullptr);
    // One command per opcode. The commands inside their blocks belong to other lists and are not
    // counted here.
    EXPECT_EQ(e->cmds.count, 58u);
    // Opcode 7 was built with flag 7 % 4 = 3, so reading 0 proves that the flag is not in the
    // stream. The same goes for the id of opcode 1 below, built as 0x1001.
    EXPECT_EQ(CmdAt(e->cmds, 7)->flag, 0);
    EXPECT_EQ(CmdAt(e->cmds, 20)->flag, 0);
    EXPECT_STREQ(CmdAt(e->cmds, 20)->str[0], "s20");
    SerdesListNodeCmd_t* print = CmdAt(e->cmds, 35);  // n = 35 % 4 = 3
    EXPECT_EQ(print->flag, 3);
    EXPECT_EQ(print->exp[2].count, 1u);
    EXPECT_EQ(CmdAt(e->cmds, 44)->flag, 0);  // n = 0: no argument lists
    EXPECT_EQ(CmdAt(e->cmds, 44)->exp[0].count, 0u);
    EXPECT_EQ(CmdAt(e->cmds, 9)->flag, 1);
    EXPECT_EQ(CmdAt(e->cmds, 9)->exp[0].count, 1u);
    EXPECT_EQ(CmdAt(e->cmds, 14)->otherId, 0x2000u + 14);
    EXPECT_FLOAT_EQ(CmdAt(e->cmds, 12)->alpha, 0.75f);
    EXPECT_STREQ(CmdAt(e->cmds, 3)->cmds[0].head->cmd.str[1], "inner");
    EXPECT_EQ(CmdAt(e->cmds, 1)->id, 0u);
    EXPECT_EQ(e->dialogues.count, 2u);
    EXPECT_EQ(e->dialogues.head->dialogue.entries.count, 2u);
    EXPECT_STREQ(e->dialogues.head->dialogue.entries.tail->entry.text, "No");

    // Writing what was read gives the same bytes.
    const std::string second = StoryTempPath("everything-again.ven");
    SerdesContext* ctx = SerdesCreateContextForWrite(second.c_str(), 1);
    ASSERT_NE(ctx, nullptr);
    // Stops before the last record, which is the epilogue: SerdesWriteEpilogue writes that one
    // from the checksum of the new stream.
    for (size_t i = 0; i + 1 < read.objects.size(); ++i)
        ASSERT_EQ(StoryWriteObject(ctx, read.objects[i].first, read.objects[i].second), 0);
    uint32_t againCrc = 0;
    ASSERT_EQ(SerdesWriteEpilogue(ctx, &againCrc), 0);
    ASSERT_EQ(SerdesDestroyContext(ctx), 0);
    EXPECT_EQ(againCrc, writtenCrc);
    // Equal checksums alone would not prove equal files, so the enciphered bytes are compared too,
    // after the context has been destroyed.
    EXPECT_EQ(ReadBytes(second), ReadBytes(first));
    StoryFreeObjects(read.objects);
}

TEST(SerdesStream, CommandLayoutOnThePlainBytes)
{
    // A bare command list is written without a record around it, so the file begins directly with
    // the command count.
    SerdesList cmds;
    SerdesListInit(&cmds);
    SerdesListNodeCmd_t* c9 = Cmd(&cmds, SERDES_OP_EXPRESSION);
    c9->id = 0x11223344;
    c9->flag = 1;
    ExpOp(&c9->exp[0], 33);
    // The flag is set although this opcode carries no operands. A writer that put it out would add
    // a byte that the expected sequence does not have; the flag of the sound command below serves
    // the same end.
    Cmd(&cmds, SERDES_OP_RESTORE_BACKGROUND)->flag = 5;
    SerdesListNodeCmd_t* c20 = Cmd(&cmds, SERDES_OP_PLAY_SOUND);
    SetString(&c20->str[0], "ab");
    c20->flag = 9;
    SerdesListNodeCmd_t* c35 = Cmd(&cmds, SERDES_OP_PRINT);
    c35->flag = 2;
    ExpOp(&c35->exp[0], 33);
    ExpOp(&c35->exp[1], 34);
    ExpOp(&c35->exp[2], 35);  // beyond n: not written
    SerdesListNodeCmd_t* c31 = Cmd(&cmds, SERDES_OP_PAUSE);
    c31->flag = 1;
    ExpOp(&c31->exp[0], 33);
    Cmd(&cmds, SERDES_OP_TILED_BACKGROUND);  // null string

    const std::string path = StoryTempPath("layout.bin");
    SerdesContext* ctx = SerdesCreateContextForWrite(path.c_str(), 0);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(SerdesWriteCmdList(ctx, &cmds), 0);
    ASSERT_EQ(SerdesDestroyContext(ctx), 0);
    SerdesListRemoveAllNodes(&cmds);

    // A string is a 32-bit length that counts the closing NUL, then the text: "ab" has length 3.
    // An expression list is a 32-bit count followed by its operators, so the one operator 33
    // becomes 1, 0, 0, 0, 33. For opcode 35 the null string comes first as length 1 and a NUL,
    // then n = 2, then the lists for 33 and 34.
    const Bytes expected = {
        6,  0,    0,    0,                                  // count
        9,  0x44, 0x33, 0x22, 0x11, 1,   1,   0, 0, 0, 33,  // character, flag, value
        7,                                                  // opcode only
        20, 3,    0,    0,    0,    'a', 'b', 0,            // opcode and string only
        35, 1,    0,    0,    0,    0,   2,   1, 0, 0, 0,
        33, 1,    0,    0,    0,    34,       // "", n = 2, two lists
        31, 1,    1,    0,    0,    0,   33,  // flag, duration
        5,  1,    0,    0,    0,    0,        // null string as ""
    };
    EXPECT_EQ(Decipher(ReadBytes(path)), expected);

    // The list was emptied above and is filled again from the file, so only what the stream
    // carries can be found in it.
    ctx = SerdesCreateContextForRead(path.c_str(), 0);
    ASSERT_EQ(SerdesReadCmdList(ctx, &cmds), 0);
    SerdesDestroyContext(ctx);
    EXPECT_EQ(CmdAt(cmds, 35)->exp[2].count, 0u);
    // A null string is not kept as null: it is written as an empty one and comes back as an empty
    // one.
    EXPECT_STREQ(CmdAt(cmds, 5)->str[0], "");
    SerdesListRemoveAllNodes(&cmds);
}

// Written out by hand: a round trip alone cannot see a field put in the same wrong place by the
// reader and the writer.
TEST(SerdesStream, ExtrasItemDialogueAndEntryLayoutsOnThePlainBytes)
{
    StoryBuilder story;
    // The numbers have differing bytes so that a wrong byte order shows, and the negative counter
    // shows that the sign survives: -3 is stored as FD FF.
    SerdesOmake* item = story.AddOmake(0x0A0B0C0D, 0x0102, -3, "T", "R");
    item->seen = 1;
    Cmd(&item->cmds, SERDES_OP_STEP);
    // This list belongs to the test and not to the story, so its nodes are released by hand at the
    // end.
    SerdesList dialogues;
    SerdesListInit(&dialogues);
    SerdesListNodeDialogue_t* dialogue = AddDialogue(&dialogues, 0x0201, true);
    Cmd(&dialogue->cmds, SERDES_OP_SHOW_MAP);
    SerdesListNodeDialogueEntry_t* entry = AddEntry(dialogue, "x");
    ExpOp(&entry->condition, 33);
    Cmd(&entry->cmds, SERDES_OP_STOP_SOUND_LOOP);
    // An entry without condition, text or commands still writes all three fields, as a count of 0,
    // a length of 1 with its NUL, and another count of 0.
    AddEntry(dialogue, "");

    const std::string path = StoryTempPath("layout-records.bin");
    SerdesContext* ctx = SerdesCreateContextForWrite(path.c_str(), 0);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(SerdesWriteOmake(ctx, item), 0);
    // The omake begins with a tag, but the dialogue list has none and starts with its count. It
    // can only be read by calling its own reader at this very place in the stream.
    ASSERT_EQ(SerdesWriteDialogueList(ctx, &dialogues), 0);
    ASSERT_EQ(SerdesDestroyContext(ctx), 0);

    // Within a dialogue the shuffle byte lies between the commands and the number of entries, and
    // within an entry the condition comes before the text.
    const Bytes expected = {
        7,    0,    0,    0,             // extras item tag
        0x0D, 0x0C, 0x0B, 0x0A,          // id
        0x02, 0x01,                      // category
        0xFD, 0xFF,                      // counter -3
        1,                               // seen
        2,    0,    0,    0,    'T', 0,  // title
        2,    0,    0,    0,    'R', 0,  // resource
        1,    0,    0,    0,    1,       // unlock commands: step
        1,    0,    0,    0,             // one dialogue
        0x01, 0x02,                      // its id
        1,    0,    0,    0,    16,      // its commands: show map
        1,                               // no shuffle
        2,    0,    0,    0,             // two entries
        1,    0,    0,    0,    33,      // condition
        2,    0,    0,    0,    'x', 0,  // text
        1,    0,    0,    0,    19,      // commands: stop sound loop
        0,    0,    0,    0,             // no condition
        1,    0,    0,    0,    0,       // empty text
        0,    0,    0,    0,             // no commands
    };
    EXPECT_EQ(Decipher(ReadBytes(path)), expected);

    // The readers take the same bytes back field by field.
    ctx = SerdesCreateContextForRead(path.c_str(), 0);
    ASSERT_NE(ctx, nullptr);
    void* record = nullptr;
    // The return value is the tag of the record just read, 7 for an omake, and it tells how the
    // pointer may be cast.
    ASSERT_EQ(SerdesReadNextObject(ctx, &record), 7);
    SerdesOmake* read = static_cast<SerdesOmake*>(record);
    EXPECT_EQ(read->id, 0x0A0B0C0Du);
    EXPECT_EQ(read->category, 0x0102);
    EXPECT_EQ(read->counter, -3);
    EXPECT_EQ(read->seen, 1);
    EXPECT_STREQ(read->title, "T");
    EXPECT_STREQ(read->resource, "R");
    SerdesFreeOmake(read);
    SerdesList back;
    SerdesListInit(&back);
    ASSERT_EQ(SerdesReadDialogueList(ctx, &back), 0);
    SerdesDestroyContext(ctx);
    // Stops the test if the count is wrong, because the next line follows the head pointer.
    ASSERT_EQ(back.count, 1u);
    const SerdesListNodeDialogue_t& d = back.head->dialogue;
    EXPECT_EQ(d.dialogueId, 0x0201);
    EXPECT_EQ(d.noShuffle, 1);
    ASSERT_EQ(d.entries.count, 2u);
    EXPECT_STREQ(d.entries.head->entry.text, "x");
    EXPECT_EQ(d.entries.head->entry.cmds.head->cmd.opcode, SERDES_OP_STOP_SOUND_LOOP);
    SerdesListRemoveAllNodes(&back);
    SerdesListRemoveAllNodes(&dialogues);
}

// Each malformed stream (plain bytes, enciphered here) must fail with -1 and free what it built.
TEST(SerdesStream, MalformedObjectsFailCleanly)
{
    // The bytes passed in begin with the 32-bit command count, since the command list follows the
    // procedure's id directly.
    auto procedure = [](std::initializer_list<uint8_t> cmds) {
        Bytes b;
        PutU32(b, SERDES_TAG_PROCEDURE);
        PutU32(b, 0x77);
        b.insert(b.end(), cmds);
        return b;
    };
    // The length is given apart from the text so that the two can disagree. An empty second
    // string, length 1 and a NUL, and a zero byte complete the record, so that the first string
    // alone decides whether it is valid.
    auto location = [](uint32_t length, Bytes text) {
        Bytes b;
        PutU32(b, SERDES_TAG_LOCATION);
        PutU32(b, 0x78);
        PutU32(b, length);
        b.insert(b.end(), text.begin(), text.end());
        PutU32(b, 1);
        b.push_back(0);
        b.push_back(0);
        return b;
    };
    // The count announces almost 2^32 nodes with nothing behind it. The reader has to fail at the
    // end of the data and must not rely on the count.
    Bytes hugeCount;
    PutU32(hugeCount, SERDES_TAG_ARC);
    PutU32(hugeCount, 1);
    hugeCount.push_back(2);
    PutU32(hugeCount, 0xFFFFFFF0u);
    Bytes longString = location(5000, Bytes(5000, 'x'));
    // Tag, id and length take 12 bytes, so this is the last byte of the text. With the NUL in
    // place, only the length of 5000 is left to object to.
    longString[12 + 4999] = 0;

    // In some cases the fault comes late on purpose. In the one with a bad second opcode, the
    // count is 2, opcode 5 with the string "a" is valid, and 60 fails when one command already
    // exists and must be released. With n = 4 all four lists are present, so only n itself is
    // wrong. The floats are lowest byte first: 0, 0, 0xC0, 0x7F is 0x7FC00000, a NaN, and
    // 0x7F800000 is infinity.
    const struct
    {
        const char* name;
        Bytes plain;
    } cases[] = {
        {"tag 11", {11, 0, 0, 0}},
        {"tag 0", {0, 0, 0, 0}},
        {"tag 13", {13, 0, 0, 0}},
        {"opcode 0", procedure({1, 0, 0, 0, 0})},
        {"opcode 59", procedure({1, 0, 0, 0, 59})},
        {"second opcode bad", procedure({2, 0, 0, 0, 5, 2, 0, 0, 0, 'a', 0, 60})},
        {"opcode 35 with n = 4", procedure({1, 0, 0, 0, 35, 1, 0, 0, 0, 0, 4, 0, 0, 0,
                                            0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0})},
        {"string length 0", location(0, {})},
        {"string without NUL", location(2, {'a', 'b'})},
        {"string longer than a field", longString},
        {"count beyond the file", hugeCount},
        {"cut inside a string", location(4, {'a', 'b'})},
        // An alpha (opcode 12: character, alpha, flag) or a number in an outfit's value (opcode
        // 8: character, one expression) that is not finite.
        {"alpha NaN", procedure({1, 0, 0, 0, 12, 1, 0, 0, 0, 0, 0, 0xC0, 0x7F, 0})},
        {"alpha infinite", procedure({1, 0, 0, 0, 12, 1, 0, 0, 0, 0, 0, 0x80, 0x7F, 0})},
        {"alpha minus infinity", procedure({1, 0, 0, 0, 12, 1, 0, 0, 0, 0, 0, 0x80, 0xFF, 0})},
        {"number NaN", procedure({1, 0, 0, 0, 8, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0xC0, 0xFF})},
    };
    for (const auto& c : cases)
    {
        const std::string path = StoryTempPath("bad.ven");
        WriteBytes(path, Encipher(c.plain));
        SerdesContext* ctx = SerdesCreateContextForRead(path.c_str(), 1);
        ASSERT_NE(ctx, nullptr);
        // Starts as a pointer that is not null, so finding null afterwards proves that the reader
        // cleared it. Callers can then free the record without asking how the read ended.
        void* record = reinterpret_cast<void*>(1);
        EXPECT_EQ(SerdesReadNextObject(ctx, &record), -1) << c.name;
        EXPECT_EQ(record, nullptr) << c.name;
        SerdesDestroyContext(ctx);
    }
}

TEST(SerdesStream, NestingIsLimited)
{
    // A procedure whose commands are blocks nested `depth` deep.
    auto nested = [](int depth) {
        // Each level is a command count of 1 and opcode 2, whose block follows at once, and the
        // innermost block has the count 0. A depth of 2 gives 1, 0, 0, 0, 2, 1, 0, 0, 0, 2, 0, 0,
        // 0, 0. Opcode 2 has nothing after its block, so the levels close without further bytes.
        Bytes b;
        PutU32(b, SERDES_TAG_PROCEDURE);
        PutU32(b, 0x79);
        for (int i = 0; i < depth; ++i)
        {
            PutU32(b, 1);
            b.push_back(2);
        }
        PutU32(b, 0);
        return b;
    };
    // The limit itself must still be read and one more must fail. The last depth would call for
    // very deep recursion in a reader that checked the limit too late.
    for (int depth : {SERDES_NESTING_MAX, SERDES_NESTING_MAX + 1, 100000})
    {
        const std::string path = StoryTempPath("nested.ven");
        WriteBytes(path, Encipher(nested(depth)));
        SerdesContext* ctx = SerdesCreateContextForRead(path.c_str(), 0);
        void* record = nullptr;
        const int tag = SerdesReadNextObject(ctx, &record);
        EXPECT_EQ(tag, depth <= SERDES_NESTING_MAX ? int{SERDES_TAG_PROCEDURE} : -1) << depth;
        // After a failed read the record is null, so freeing a null record must do nothing.
        SerdesFreeObject(SERDES_TAG_PROCEDURE, record);
        SerdesDestroyContext(ctx);
    }
}

TEST(SerdesStream, EveryTruncationFailsCleanly)
{
    StoryBuilder story;
    BuildEverything(story);
    const std::string full = StoryTempPath("full.ven");
    ASSERT_EQ(story.Write(full, true), 0);
    const Bytes bytes = ReadBytes(full);
    const size_t objects = story.Objects().size();

    // Shorten one copy a byte at a time from the end.
    const std::string cut = StoryTempPath("cut.ven");
    WriteBytes(cut, bytes);
    size_t previous = objects;
    // The decrement happens before the body runs, so lengths go from one byte less than the whole
    // file down to 0. A file of 3 bytes would be tried at 2, 1 and 0.
    for (size_t length = bytes.size(); length-- > 0;)
    {
        // Shortening the same copy in place avoids writing the whole file anew for every length.
        std::filesystem::resize_file(cut, length);
        StoryReadResult read = StoryReadFile(cut, true);
        ASSERT_TRUE(read.opened);
        // A shortened file may end between objects, which gives 0, or inside one, which gives -1;
        // a positive value would be a tag.
        EXPECT_LE(read.last, 0);
        // Only whole objects come back, and less of the file never gives more of them.
        ASSERT_LE(read.objects.size(), previous);
        if (length == bytes.size() - 1)
        {
            EXPECT_EQ(read.objects.size(), objects);  // only the epilogue is lost
        }
        previous = read.objects.size();
        // The size was asserted to be no greater than before, and it started at the number of
        // objects built, so the index stays within the story's list.
        for (size_t i = 0; i < read.objects.size(); ++i)
            EXPECT_EQ(read.objects[i].first, story.Objects()[i].first);
        StoryFreeObjects(read.objects);
    }
    // The final pass reads an empty file, which must give no objects at all.
    EXPECT_EQ(previous, 0u);
}

TEST(SerdesStream, ObjectsEndCleanlyOnlyBetweenObjects)
{
    StoryBuilder story;
    BuildEverything(story);
    const std::string full = StoryTempPath("plain.ven");
    // Written without a checksum, so no epilogue follows and the end of the last object is the end
    // of the file.
    ASSERT_EQ(story.Write(full, false), 0);
    const Bytes bytes = ReadBytes(full);

    std::vector<uint64_t> ends = StoryObjectEnds(full);
    // Position 0 counts as a boundary too, since an empty file ends cleanly with no objects. Put
    // in front, it also keeps the positions in ascending order, which the binary search below
    // needs.
    ends.insert(ends.begin(), 0);
    ASSERT_EQ(ends.back(), bytes.size());

    // A cut anywhere inside an object fails, also where the object's last field would have
    // begun exactly at the cut.
    const std::string cut = StoryTempPath("plain-cut.ven");
    // Both the empty file and the complete one are included; each must end with 0.
    for (size_t length = 0; length <= bytes.size(); ++length)
    {
        WriteBytes(cut, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        SerdesContext* read = SerdesCreateContextForRead(cut.c_str(), 0);
        ASSERT_NE(read, nullptr);
        size_t taken = 0;
        // The callback receives ownership of each object, so it frees the object at once and only
        // counts it. Returning true asks for the next one.
        const int result = SerdesReadObjects(read, [&taken](uint32_t tag, void* object) {
            SerdesFreeObject(tag, object);
            ++taken;
            return true;
        });
        SerdesDestroyContext(read);
        const bool between = std::find(ends.begin(), ends.end(), length) != ends.end();
        EXPECT_EQ(result, between ? 0 : -1) << length;
        // Counts the boundaries up to the cut, less the leading 0. With ends 0, 10 and 25 and a
        // cut at 12, the first greater one is 25 at index 2, which gives one whole object; a cut
        // at 25 gives two.
        EXPECT_EQ(taken, static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), length) -
                                             ends.begin() - 1))
            << length;
    }
}

TEST(SerdesStream, EpilogueNeedsACrcContextAndEndsTheObjects)
{
    const std::string path = StoryTempPath("plain.sav");
    SerdesContext* ctx = SerdesCreateContextForWrite(path.c_str(), 0);
    uint32_t crc = 0;
    EXPECT_EQ(SerdesWriteEpilogue(ctx, &crc), -1);
    EXPECT_EQ(SerdesGetCrc32ValueFromContext(ctx), 0u);
    ASSERT_EQ(SerdesDestroyContext(ctx), 0);
    // The refused epilogue must leave nothing behind, not even its tag.
    EXPECT_TRUE(ReadBytes(path).empty());

    // A chunk and a raw word: the raw bytes are neither enciphered nor counted.
    ctx = SerdesCreateContextForWrite(path.c_str(), 1);
    const uint8_t chunk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(SerdesWriteMetaDataChunk(ctx, sizeof chunk, chunk), 0);
    const uint32_t afterChunk = SerdesGetCrc32ValueFromContext(ctx);
    const uint8_t raw[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_EQ(SerdesWriteRaw(ctx, raw, 1, 4), 4u);
    EXPECT_EQ(SerdesGetCrc32ValueFromContext(ctx), afterChunk);
    // One byte more than the crypto buffer holds. The chunk must be refused before a byte of it is
    // written, or the file size checked below would not add up. Static storage keeps the array off
    // the stack.
    static uint8_t big[CRYPTO_BUFFER_SIZE + 1];
    EXPECT_EQ(SerdesWriteMetaDataChunk(ctx, sizeof big, big), -1);
    SerdesGlobal g = {0x42, 7, {0, 0}};
    ASSERT_EQ(SerdesWriteGlobal(ctx, &g), 0);
    ASSERT_EQ(SerdesWriteEpilogue(ctx, &crc), 0);
    EXPECT_EQ(crc, SerdesGetCrc32ValueFromContext(ctx));
    ASSERT_EQ(SerdesDestroyContext(ctx), 0);
    const Bytes file = ReadBytes(path);
    // Eight bytes of chunk, four raw, the global's tag and its eight bytes, then the epilogue's
    // tag and the checksum.
    ASSERT_EQ(file.size(), 8u + 4u + 4u + 8u + 4u + 4u);
    // Compared without deciphering: the raw word stands in the file just as it was passed in. The
    // same holds for the checksum, which is the last four bytes, lowest byte first.
    EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 12), Bytes(raw, raw + 4));
    Bytes word;
    PutU32(word, crc);
    EXPECT_EQ(Bytes(file.end() - 4, file.end()), word);

    // Chunk and raw word have no tags, so the reader must repeat the writer's calls in the same
    // order and with the same sizes. Only then does the stream stand at the first tag, where
    // SerdesFindGlobal can begin.
    ctx = SerdesCreateContextForRead(path.c_str(), 1);
    uint8_t back[8];
    ASSERT_EQ(SerdesReadMetaDataChunk(ctx, sizeof back, back), 0);
    EXPECT_EQ(Bytes(back, back + 8), Bytes(chunk, chunk + 8));
    uint8_t rawBack[4];
    ASSERT_EQ(SerdesReadRaw(ctx, rawBack, 1, 4), 4u);
    SerdesGlobal* found = SerdesFindGlobal(ctx, 0x42);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value, 7);
    SerdesFreeGlobal(found);
    void* record = nullptr;
    EXPECT_EQ(SerdesReadNextObject(ctx, &record), SERDES_TAG_EPILOGUE);
    SerdesFreeObject(SERDES_TAG_EPILOGUE, record);
    // The reading context keeps its own running checksum, which must arrive at the writer's value.
    EXPECT_EQ(SerdesGetCrc32ValueFromContext(ctx), crc);
    EXPECT_EQ(SerdesReadNextObject(ctx, &record), -1);  // no further tag
    EXPECT_EQ(SerdesReadNextObject(ctx, &record), 0);   // end-of-file indicator now set
    SerdesDestroyContext(ctx);
    // A null context is reported as a failure like any other.
    EXPECT_EQ(SerdesReadNextObject(nullptr, &record), -1);
}

TEST(SerdesStream, FindSkipsAndFreesOtherObjects)
{
    StoryBuilder story;
    story.AddEvent(1, SERDES_EVENT_TYPE_AUTO, 0, "one");
    story.AddCharacter(2, "A", "B");
    story.AddEvent(3, SERDES_EVENT_TYPE_AUTO, 0, "three");
    story.AddEvent(4, SERDES_EVENT_TYPE_AUTO, 0, "four");
    const std::string path = StoryTempPath("find.ven");
    ASSERT_EQ(story.Write(path, true), 0);

    // The file was written with a checksum but is read without one; the search does not need it.
    SerdesContext* ctx = SerdesCreateContextForRead(path.c_str(), 0);
    // The search reads forward and frees what does not match, here event 1 and character 2. The
    // event it returns is the caller's to free.
    SerdesEvent* three = SerdesFindEvent(ctx, 3);
    ASSERT_NE(three, nullptr);
    EXPECT_STREQ(three->name, "three");
    SerdesFreeEvent(three);
    // The search goes on from behind event 3 and never turns back, so an earlier record needs a
    // new context.
    EXPECT_EQ(SerdesFindCharacter(ctx, 2), nullptr);  // already passed
    SerdesDestroyContext(ctx);

    // Failure to open gives null for reading and for writing alike, and a missing folder is not
    // created.
    EXPECT_EQ(SerdesCreateContextForRead(StoryTempPath("missing.ven").c_str(), 1), nullptr);
    EXPECT_EQ(SerdesCreateContextForWrite("/nonexistent-folder/x.ven", 1), nullptr);
}
