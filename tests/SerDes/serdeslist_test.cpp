/*
 * Tests the linked list, the release of nested records and the statistics block. The list tests
 * build nodes by hand, change the list and pass it to Ids, which checks the links in both
 * directions along with the count. The statistics tests look at one block in several ways, through
 * selectors, word indices, named fields and serialised bytes, and require that these agree.
 */
#include "SerDes/serdestypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The caller owns the node until it is added to a list. A node taken out of a list again has to be
// freed by the test.
SerdesListNode* IdNode(uint32_t id)
{
    SerdesListNode* node = SerdesListNodeAllocate();
    node->kind = SERDES_NODE_ID;
    node->id = id;
    return node;
}

// Reads the id of each node, so it is meant for lists of id nodes only. A mismatch is reported
// without stopping the test, and the forward order is returned either way.
std::vector<uint32_t> Ids(const SerdesList& list)
{
    std::vector<uint32_t> ids;
    for (SerdesListNode* n = list.head; n; n = n->next)
        ids.push_back(n->id);
    // The backward links must describe the same order.
    std::vector<uint32_t> back;
    // Inserting at the front turns the backward walk round: for 1, 2, 3 it grows as {3}, {2, 3},
    // {1, 2, 3}. A broken prev link therefore shows up as a different vector.
    for (SerdesListNode* n = list.tail; n; n = n->prev)
        back.insert(back.begin(), n->id);
    EXPECT_EQ(ids, back);
    EXPECT_EQ(ids.size(), list.count);
    return ids;
}

}  // namespace

TEST(SerdesList, AddAndRemoveAtBothEnds)
{
    SerdesList list;
    SerdesListInit(&list);
    // The empty list comes first: removing from either end must give null and leave the count at 0
    // instead of wrapping it round.
    EXPECT_EQ(SerdesListIsEmpty(&list), 1);
    EXPECT_EQ(SerdesListRemoveHead(&list), nullptr);
    EXPECT_EQ(SerdesListRemoveTail(&list), nullptr);
    EXPECT_EQ(SerdesListNodeCount(&list), 0u);

    SerdesListAddTail(&list, IdNode(2));
    SerdesListAddHead(&list, IdNode(1));
    SerdesListAddTail(&list, IdNode(3));
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(SerdesListIsEmpty(&list), 0);

    SerdesListNode* head = SerdesListRemoveHead(&list);
    SerdesListNode* tail = SerdesListRemoveTail(&list);
    EXPECT_EQ(head->id, 1u);
    EXPECT_EQ(tail->id, 3u);
    // A removed node must not keep a link into the list, or a later walk from it would reach nodes
    // it no longer belongs with.
    EXPECT_EQ(head->next, nullptr);
    EXPECT_EQ(tail->prev, nullptr);
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{2}));

    // The last node is both head and tail, so removing it through the tail must clear the head as
    // well.
    SerdesListNode* only = SerdesListRemoveTail(&list);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0u);
    // The three removed nodes now belong to the test. The list itself is a local variable and
    // needs no release.
    for (SerdesListNode* n : {head, tail, only})
        SerdesListNodeFree(n);
}

TEST(SerdesList, TransferAppendsInOrderAndEmptiesSource)
{
    SerdesList* dest = SerdesListAllocate();
    SerdesList* src = SerdesListAllocate();
    SerdesListAddTail(dest, IdNode(1));
    for (uint32_t id : {2u, 3u, 4u})
        SerdesListAddTail(src, IdNode(id));
    // After the transfer the source is still a valid, empty list, so freeing both lists releases
    // each node once.
    EXPECT_EQ(SerdesListTransferNodes(dest, src), 0);
    EXPECT_EQ(Ids(*dest), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Ids(*src), std::vector<uint32_t>{});
    SerdesListFree(dest);
    SerdesListFree(src);
    // Freeing a null list must do nothing.
    SerdesListFree(nullptr);
}

// Leaks would be reported by LeakSanitizer at exit: the free functions must release every
// string and nested list of every node kind.
TEST(SerdesList, FreeingAnEventReleasesEverythingItOwns)
{
    SerdesEvent* event = SerdesAllocateEvent();
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(SerdesStringAssign(&event->name, "event"), 0);
    SerdesListAppendNew(&event->actors, SERDES_NODE_ID)->id = 7;
    SerdesListAppendNew(&event->condition, SERDES_NODE_EXP)->exp.op = 33;

    SerdesListNode* ifNode = SerdesListAppendNew(&event->cmds, SERDES_NODE_CMD);
    ifNode->cmd.opcode = SERDES_OP_IF;
    SerdesListAppendNew(&ifNode->cmd.exp[0], SERDES_NODE_EXP)->exp.op = 1;
    // The first block stays empty and only the second is filled, so a release that stopped at an
    // empty block would leak this command.
    SerdesListNode* say = SerdesListAppendNew(&ifNode->cmd.cmds[1], SERDES_NODE_CMD);
    say->cmd.opcode = SERDES_OP_SAY_TEXT;
    // Fills every string slot, whether or not the opcode uses it. The release has to go by the
    // slots and not by the opcode's operands.
    for (char*& s : say->cmd.str)
        SerdesStringAssign(&s, "text");

    SerdesListNode* print = SerdesListAppendNew(&event->cleanupCmds, SERDES_NODE_CMD);
    print->cmd.opcode = SERDES_OP_PRINT;
    print->cmd.flag = 1;  // one argument present, the other two lists stay empty
    SerdesStringAssign(&print->cmd.str[0], "%d");
    SerdesListAppendNew(&print->cmd.exp[0], SERDES_NODE_EXP)->exp.op = 1;

    // A dialogue owns commands and entries, and each entry owns a text, a condition and commands
    // of its own, so the release must go down several levels.
    SerdesListNode* dialogue = SerdesListAppendNew(&event->dialogues, SERDES_NODE_DIALOGUE);
    SerdesListAppendNew(&dialogue->dialogue.cmds, SERDES_NODE_CMD)->cmd.opcode = SERDES_OP_STEP;
    SerdesListNode* entry =
        SerdesListAppendNew(&dialogue->dialogue.entries, SERDES_NODE_DIALOGUE_ENTRY);
    SerdesStringAssign(&entry->entry.text, "choice");
    SerdesListAppendNew(&entry->entry.condition, SERDES_NODE_EXP)->exp.op = 34;
    SerdesListAppendNew(&entry->entry.cmds, SERDES_NODE_CMD)->cmd.opcode = SERDES_OP_GOTO;

    // Nested commands are counted in their own block only: the event has one command here although
    // that command holds another.
    EXPECT_EQ(event->cmds.count, 1u);
    EXPECT_EQ(ifNode->cmd.cmds[1].count, 1u);
    SerdesFreeEvent(event);
    SerdesFreeEvent(nullptr);
}

TEST(SerdesStats, SelectorsAddressTheirNamedFields)
{
    SerdesStats stats;
    std::memset(&stats, 0, sizeof stats);
    // A distinct value per selector, then compare against the named fields.
    for (int sel = 1; sel <= 31; ++sel)
        ASSERT_EQ(SerdesStatSet(&stats, sel, 100 + sel), 0);
    ASSERT_EQ(SerdesStatSet(&stats, 32, 300), 0);  // low 8 bits: 44

    // The values are copied here, after all the writes, so a later write that hit an earlier field
    // is noticed too. Selectors left out, such as 5 and 26, are covered by their offsets in the
    // next test.
    const std::pair<int, int16_t> named[] = {
        {1, stats.fitness.level},
        {15, stats.fitness.further1},
        {16, stats.fitness.further2},
        {2, stats.fitness.balance1},
        {3, stats.fitness.balance2},
        {4, stats.intelligence.level},
        {17, stats.intelligence.further1},
        {6, stats.intelligence.balance2},
        {7, stats.creativity.level},
        {20, stats.creativity.further2},
        {9, stats.creativity.balance2},
        {10, stats.charm.level},
        {21, stats.charm.further1},
        {12, stats.charm.balance2},
        {13, stats.physical},
        {14, stats.mental},
        {23, stats.further23},
        {24, stats.further24},
        {25, stats.literature},
        {29, stats.sports},
        {30, stats.popularity},
        {31, stats.frequency},
    };
    for (auto [selector, value] : named)
        EXPECT_EQ(value, 100 + selector) << "selector " << selector;
    EXPECT_EQ(stats.hasMet, 44);

    int32_t value = 0;
    EXPECT_EQ(SerdesStatGet(&stats, 32, &value), 0);
    EXPECT_EQ(value, 44);
    // The range reported for selector 13 starts at 0, yet -5 is stored as given: setting a value
    // does not clamp it to the range.
    ASSERT_EQ(SerdesStatSet(&stats, 13, -5), 0);
    EXPECT_EQ(SerdesStatGet(&stats, 13, &value), 0);
    EXPECT_EQ(value, -5);
    // Valid selectors run from 1 to 32, so 0 and 33 are the nearest values outside.
    EXPECT_EQ(SerdesStatGet(&stats, 0, &value), -1);
    EXPECT_EQ(SerdesStatGet(&stats, 33, &value), -1);
    EXPECT_EQ(SerdesStatSet(&stats, 33, 1), -1);
    EXPECT_EQ(SerdesStatGetInfo(1)->max, 12);
    EXPECT_EQ(SerdesStatGetInfo(11)->min, 3);
    EXPECT_EQ(SerdesStatGetInfo(22)->max, 70);
    EXPECT_EQ(SerdesStatGetInfo(31)->max, 10000);
}

TEST(SerdesStats, EverySelectorItsBytesAndItsRange)
{
    // Offsets are positions in the serialised block. They do not follow the selector numbers:
    // selector 15 sits at 2, right behind selector 1 at 0. The 16-bit stats fill bytes 0 to 61,
    // and selector 32 has the single byte at 62.
    const struct
    {
        int selector;
        size_t offset;
        size_t size;
        int32_t min, max;
    } selectors[] = {
        {1, 0, 2, 1, 12},      {2, 6, 2, 3, 7},       {3, 8, 2, 3, 7},       {4, 10, 2, 1, 12},
        {5, 16, 2, 3, 7},      {6, 18, 2, 3, 7},      {7, 20, 2, 1, 12},     {8, 26, 2, 3, 7},
        {9, 28, 2, 3, 7},      {10, 30, 2, 1, 12},    {11, 36, 2, 3, 7},     {12, 38, 2, 3, 7},
        {13, 40, 2, 0, 10000}, {14, 42, 2, 0, 10000}, {15, 2, 2, 20, 70},    {16, 4, 2, 20, 70},
        {17, 12, 2, 20, 70},   {18, 14, 2, 20, 70},   {19, 22, 2, 20, 70},   {20, 24, 2, 20, 70},
        {21, 32, 2, 20, 70},   {22, 34, 2, 20, 70},   {23, 44, 2, 0, 10000}, {24, 46, 2, 0, 10000},
        {25, 48, 2, 0, 10000}, {26, 50, 2, 0, 10000}, {27, 52, 2, 0, 10000}, {28, 54, 2, 0, 10000},
        {29, 56, 2, 0, 10000}, {30, 58, 2, 0, 10000}, {31, 60, 2, 0, 10000}, {32, 62, 1, 0, 255},
    };
    // Makes a new selector without a row in this table fail the test.
    ASSERT_EQ(std::size(selectors), size_t(SERDES_STAT_SELECTOR_MAX));
    for (const auto& s : selectors)
    {
        SerdesStats stats;
        std::memset(&stats, 0, sizeof stats);
        // Negative, so a 16-bit stat must come back signed and the flag as its low byte.
        ASSERT_EQ(SerdesStatSet(&stats, s.selector, -0x1234), 0) << s.selector;
        uint8_t bytes[SERDES_STATS_SIZE];
        SerdesStatsToBytes(&stats, bytes);
        // As a 16-bit value -0x1234 is 0xEDCC, stored as 0xCC and then 0xED. The whole block is
        // compared, so a write that spills into a neighbour fails as well.
        for (size_t i = 0; i < SERDES_STATS_SIZE; ++i)
        {
            uint8_t expected = 0;
            if (i == s.offset)
                expected = 0xCC;
            else if (i == s.offset + 1 && s.size == 2)
                expected = 0xED;
            EXPECT_EQ(bytes[i], expected) << "selector " << s.selector << " byte " << i;
        }
        int32_t value = 0;
        EXPECT_EQ(SerdesStatGet(&stats, s.selector, &value), 0);
        // The one-byte selector comes back unsigned, as 0xCC or 204, and not as a negative number.
        EXPECT_EQ(value, s.size == 2 ? -0x1234 : 0xCC) << s.selector;
        const SerdesStatInfo* info = SerdesStatGetInfo(s.selector);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->min, s.min) << s.selector;
        EXPECT_EQ(info->max, s.max) << s.selector;
    }
}

TEST(SerdesStats, BlockBytesAreLittleEndianAtFixedPositions)
{
    SerdesStats stats;
    std::memset(&stats, 0, sizeof stats);
    stats.fitness.level = 0x0102;
    stats.frequency = -2;
    stats.hasMet = 1;
    stats.outfit = 2;
    stats.expression = 3;
    stats.position = 0x0405;
    stats.orientation = 6;
    stats.alpha = 1.0f;
    uint8_t bytes[SERDES_STATS_SIZE];
    SerdesStatsToBytes(&stats, bytes);
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[60], 0xFE);
    EXPECT_EQ(bytes[61], 0xFF);
    EXPECT_EQ(bytes[62], 1);
    EXPECT_EQ(bytes[63], 2);
    EXPECT_EQ(bytes[64], 3);
    EXPECT_EQ(bytes[66], 0x05);
    EXPECT_EQ(bytes[67], 0x04);
    EXPECT_EQ(bytes[68], 6);
    // 1.0f is 0x3F800000, lowest byte first.
    const uint8_t one[] = {0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(std::memcmp(bytes + 72, one, 4), 0);

    // Word indices are not selectors: word n lies at byte 2 * (n - 1). Word 21 is therefore at
    // byte 40, which is physical, the field that selector 13 addresses.
    int16_t word = 0;
    EXPECT_EQ(SerdesStatWordGet(&stats, 1, &word), 0);
    EXPECT_EQ(word, 0x0102);
    EXPECT_EQ(SerdesStatWordGet(&stats, 31, &word), 0);
    EXPECT_EQ(word, -2);
    EXPECT_EQ(SerdesStatWordSet(&stats, 21, 77), 0);
    EXPECT_EQ(stats.physical, 77);
    EXPECT_EQ(SerdesStatWordGet(&stats, 0, &word), -1);
    EXPECT_EQ(SerdesStatWordGet(&stats, 39, &word), -1);

    // The bytes were taken before physical became 77, so the copy matches that earlier state.
    // Serialised bytes are compared and not the structs, whose padding may differ.
    SerdesStats back;
    SerdesStatsFromBytes(&back, bytes);
    uint8_t again[SERDES_STATS_SIZE];
    SerdesStatsToBytes(&back, again);
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
}
