/*
 * Runs hand-built command lists through a script engine and compares the calls its observers
 * receive, written as text, with the expected ones. A test fills an OwnedList with opcodes,
 * strings, flags and expressions, and Run executes it. The engine then changes its state and
 * notifies the recording observer, which appends to the shared call log. The tests also cover
 * where failures stop a list or are swallowed, how numbers are rounded, and how print texts are
 * formatted and cut. The log must be emptied before each further run in a test, since it keeps
 * growing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "recordingobserver.h"
#include "scripttestsupport.h"

namespace {

using Calls = std::vector<std::string>;

class EgCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.UseCalendar();
        observer.RegisterAll(engine);
    }

    // Returns the engine's result code, so a test can check the result apart from the calls made
    // on the way. The list stays owned by cmds.
    int Run(OwnedList& cmds) { return engine.ExecuteCmds(nullptr, EgDate(1, 5, 1), cmds.get()); }

    ScriptTestEngine engine;
    // Declared before the observer, which is built with this log's address; members are destroyed
    // in reverse order, so the log outlives the observer.
    Calls calls;
    RecordingObserver observer{&calls};
};

// One command list and the complete log it should produce. The log is compared as a whole, so an
// extra or reordered call fails as well; an empty log means that the command succeeds silently.
struct CommandCase
{
    const char* name;
    std::function<void(OwnedList&)> build;
    Calls expected;
};

// Fills one operand slot of the command. The index is not checked, so it must lie within the exp
// array.
void AddExp(SerdesListNodeCmd_t& cmd, int index, std::initializer_list<ExpItem> items)
{
    FillExp(&cmd.exp[index], items);
}

TEST_F(EgCommandTest, PassThroughCommandsNotifyWithTheirOperands)
{
    const CommandCase cases[] = {
        {"nothing", [](OwnedList& l) { l.AddCmd(1); }, {}},
        {"say",
         [](OwnedList& l) {
             auto& c = l.AddCmd(4);
             c.id = 9;
             SetStr(c, 0, "Ann");
             SetStr(c, 1, "Hi there");
             SetStr(c, 2, "ann01");
         },
         {"CmdSayText(9,Ann,Hi there,ann01)"}},
        {"tiled",
         [](OwnedList& l) { SetStr(l.AddCmd(5), 0, "TILE_PNG"); },
         {"CmdDrawTiledBackground(TILE_PNG)"}},
        {"restore always false",
         [](OwnedList& l) { l.AddCmd(7).flag = 1; },
         {"CmdRestoreBackground(0)"}},
        {"fade",
         [](OwnedList& l) {
             auto& c = l.AddCmd(13);
             c.id = 3;
             // The flag is not handed on as it stands: 2 reaches the observer as the pair 1,0.
             c.flag = 2;
         },
         {"CmdFadeCharacter(3,1,0)"}},
        {"back of",
         [](OwnedList& l) {
             auto& c = l.AddCmd(14);
             c.id = 3;
             c.otherId = 4;
         },
         {"CmdPlaceInBackOf(3,4)"}},
        {"front of",
         [](OwnedList& l) {
             auto& c = l.AddCmd(15);
             c.id = 3;
             c.otherId = 4;
         },
         {"CmdPlaceInFrontOf(3,4)"}},
        {"map, calendar, stop loop",
         [](OwnedList& l) {
             l.AddCmd(16);
             l.AddCmd(17);
             l.AddCmd(19);
         },
         {"CmdShowMap()", "CmdShowCalendar()", "CmdStopSoundLoop()"}},
        {"sound value always 0",
         [](OwnedList& l) {
             auto& c = l.AddCmd(20);
             SetStr(c, 0, "DING_WAV");
             // The flag is set to 9 to show that it is ignored: the observer still gets 0.
             c.flag = 9;
         },
         {"CmdPlaySound(DING_WAV,0)"}},
        {"sound loop kind",
         [](OwnedList& l) {
             auto& c = l.AddCmd(18);
             SetStr(c, 0, "RAIN_OGG");
             c.flag = 2;
         },
         {"CmdPlaySoundLoop(RAIN_OGG,2)"}},
        {"pause rounds",
         [](OwnedList& l) {
             auto& c = l.AddCmd(31);
             // Halves round away from zero: 49.5 becomes 50 here, and -2.5 in the custom command
             // below becomes -3.
             AddExp(c, 0, {Num(49.5)});
             c.flag = 1;
         },
         {"CmdPause(50,1)"}},
        {"custom in operand order",
         [](OwnedList& l) {
             auto& c = l.AddCmd(32);
             AddExp(c, 0, {Num(1.4)});
             AddExp(c, 1, {Num(-2.5)});
             AddExp(c, 2, {Num(3)});
         },
         {"CmdCustom(1,-3,3)"}},
        {"resources",
         [](OwnedList& l) {
             SetStr(l.AddCmd(37), 0, "A_PNG");
             SetStr(l.AddCmd(38), 0, "A_PNG");
         },
         {"CmdLoadResource(A_PNG)", "CmdFreeResource(A_PNG)"}},
        {"decals",
         [](OwnedList& l) {
             auto& show = l.AddCmd(45);
             SetStr(show, 0, "STAR");
             show.flag = 2;
             // Of the three operands the first is rounded, 10.5 to 11, while the other two keep
             // their fractions.
             AddExp(show, 0, {Num(10.5)});
             AddExp(show, 1, {Num(0.25)});
             AddExp(show, 2, {Num(0.75)});
             auto& hide = l.AddCmd(46);
             SetStr(hide, 0, "STAR");
             hide.flag = 1;
             AddExp(hide, 0, {Num(4)});
             auto& move = l.AddCmd(47);
             SetStr(move, 0, "STAR");
             move.flag = 2;
             AddExp(move, 0, {Num(1)});
             // Operator 6 applied to 1e300 and 1e300 exceeds the range of a double. The result is
             // passed on as inf and the command still succeeds.
             AddExp(move, 1, {Num(1e300), Num(1e300), Op(6)});
             AddExp(move, 2, {Num(-0.5)});
         },
         {"CmdShowDecal(STAR,2,11,0.25,0.75)", "CmdHideDecal(STAR,1,4)",
          "CmdMoveDecal(STAR,2,1,inf,-0.5)"}},
        {"reset dolls, clear arcs",
         [](OwnedList& l) {
             l.AddCmd(56);
             l.AddCmd(57);
             l.AddCmd(58);
         },
         {"CmdResetPaperdolls()", "CmdClearRandomArc()", "CmdClearPlotArc()"}},
        {"set date",
         [](OwnedList& l) { AddExp(l.AddCmd(33), 0, {Num(EgDate(2, 3, 4).GetScalar())}); },
         {"CmdSetDate(2-3-4)"}},
        {"tag calendar",
         [](OwnedList& l) {
             // Expressions yield numbers, so dates are given as scalars; the observer receives
             // them turned back into dates.
             auto& c = l.AddCmd(40);
             AddExp(c, 0, {Num(EgDate(1, 6, 1).GetScalar())});
             AddExp(c, 1, {Num(EgDate(1, 6, 2).GetScalar())});
             AddExp(c, 2, {Num(3)});
         },
         {"CmdTagCalendar(1-6-1,1-6-2,3)"}},
        {"clear calendar",
         [](OwnedList& l) {
             auto& c = l.AddCmd(39);
             AddExp(c, 0, {Num(EgDate(1, 6, 1).GetScalar())});
             AddExp(c, 1, {Num(EgDate(1, 6, 1).GetScalar())});
         },
         {"CmdClearCalendar(1-6-1,1-6-1)"}},
    };
    for (const CommandCase& c : cases)
    {
        // The list is new for each case but the engine is shared, so a date set by one case stays
        // set for those after it.
        OwnedList cmds;
        c.build(cmds);
        calls.clear();
        EXPECT_EQ(Run(cmds), EG_OK) << c.name;
        EXPECT_EQ(calls, c.expected) << c.name;
    }
}

TEST_F(EgCommandTest, CalendarCommandsChangeTheCalendar)
{
    OwnedList cmds;
    AddExp(cmds.AddCmd(33), 0, {Num(EgDate(2, 3, 4).GetScalar())});
    // The range crosses the calendar's end: December 30 and 31 are tagged before the walk fails on
    // 4-1-1. Neither those tags nor the date set before them are undone. The stored tag is 70000 -
    // 65536 = 4464.
    auto& tag = cmds.AddCmd(40);
    AddExp(tag, 0, {Num(EgDate(3, 12, 30).GetScalar())});
    AddExp(tag, 1, {Num(EgDate(4, 1, 2).GetScalar())});
    AddExp(tag, 2, {Num(70000)});  // keeps the low 16 bits
    EXPECT_EQ(Run(cmds), EG_FAIL);
    EXPECT_EQ(engine.GetCalendar()->GetCurrentDate(), EgDate(2, 3, 4));
    EXPECT_EQ(engine.GetCalendar()->GetDateTag(EgDate(3, 12, 31)), int16_t(70000 - 65536));
    // The failed walk is not reported to the observers.
    EXPECT_EQ(calls, (Calls{"CmdSetDate(2-3-4)"}));
}

TEST_F(EgCommandTest, ListsStopAtTheFirstFailureBlocksAndBranchesSwallowIt)
{
    OwnedList cmds;
    SetStr(cmds.AddCmd(35), 0, "first");
    auto& missing = cmds.AddCmd(24);  // a variable the story does not have
    missing.id = 0xdead;
    AddExp(missing, 0, {Num(1)});
    SetStr(cmds.AddCmd(35), 0, "third");
    // The first print stays in the log and the third command never runs: a failure ends the list
    // but takes nothing back.
    EXPECT_EQ(Run(cmds), EG_FAIL);
    EXPECT_EQ(calls, (Calls{"CmdPrint(first)"}));

    // The same failure inside a block and inside both branches of an if is swallowed.
    OwnedList outer;
    auto& block = outer.AddCmd(2);
    auto* inner = SerdesListAppendNew(&block.cmds[0], SERDES_NODE_CMD);
    inner->cmd.opcode = 0;  // no such command
    auto& branch = outer.AddCmd(3);
    FillExp(&branch.exp[0], {Num(0.4)});  // rounds to 0: the else branch
    SerdesListAppendNew(&branch.cmds[0], SERDES_NODE_CMD)->cmd.opcode = SERDES_OP_CALL_PROCEDURE;
    // The condition 0.4 selects this list, cmds[1], so it is the failure of opcode 59 that must
    // not reach the outer list.
    SerdesListAppendNew(&branch.cmds[1], SERDES_NODE_CMD)->cmd.opcode = 59;
    SetStr(outer.AddCmd(35), 0, "after");
    calls.clear();
    EXPECT_EQ(Run(outer), EG_OK);
    EXPECT_EQ(calls, (Calls{"CmdPrint(after)"}));
}

TEST_F(EgCommandTest, IfRunsTheBranchOfItsRoundedCondition)
{
    // 0.6 rounds to 1 and -0.5 to -1, both non-zero, so the first branch runs; 0.4 rounds to 0 and
    // takes the second.
    for (double condition : {0.6, -0.5, 0.4})
    {
        OwnedList cmds;
        auto& branch = cmds.AddCmd(3);
        FillExp(&branch.exp[0], {Num(condition)});
        // Both branches print, so the log shows which one ran and also that the other did not.
        auto* thenCmd = SerdesListAppendNew(&branch.cmds[0], SERDES_NODE_CMD);
        thenCmd->cmd.opcode = SERDES_OP_PRINT;
        SetStr(thenCmd->cmd, 0, "then");
        auto* elseCmd = SerdesListAppendNew(&branch.cmds[1], SERDES_NODE_CMD);
        elseCmd->cmd.opcode = SERDES_OP_PRINT;
        SetStr(elseCmd->cmd, 0, "else");
        calls.clear();
        EXPECT_EQ(Run(cmds), EG_OK);
        EXPECT_EQ(calls, (Calls{condition == 0.4 ? "CmdPrint(else)" : "CmdPrint(then)"}))
            << condition;
    }
}

TEST_F(EgCommandTest, EndFlagsAndUnknownOpcodes)
{
    for (uint8_t opcode : {0, 59, 255})
    {
        OwnedList cmds;
        cmds.AddCmd(opcode);
        // At the top level these opcodes fail the run, unlike inside a block or branch. The cast
        // makes the message show a number instead of a character.
        EXPECT_EQ(Run(cmds), EG_FAIL) << int(opcode);
    }
}

// The count goes into the command's flag and the args into its expression slots. The args list
// refers to an array that lives as long as the table, because it is initialised in place there.
struct PrintCase
{
    const char* format;
    uint8_t count;
    std::initializer_list<double> args;
    const char* expected;
};

TEST_F(EgCommandTest, PrintAndPopupFormatIntegersOnly)
{
    // Arguments are rounded first, so 1.5 and -2.5 print as 2 and -3. Conversions beyond the count
    // get 0, which leaves %c empty. Length modifiers such as l and hh make no difference. %s, %n,
    // %f, %p and %*d are copied as text, as is a lone % at the end. In %05.3d the precision
    // cancels the zero flag, so 42 is padded with spaces.
    const PrintCase cases[] = {
        {"%d-%d", 2, {1.5, -2.5}, "2--3"},
        {"no args %d", 0, {}, "no args 0"},
        {"%d %d %d", 1, {7}, "7 0 0"},
        {"%05.3d|%-4i|%x|%X|%o|%u|%c", 3, {42, 7, 255}, "  042|7   |ff|0|0|0|"},
        {"%+d %ld %hhd", 3, {5, 6, 7}, "+5 6 7"},
        {"100%% %s %n %f %p %*d", 1, {3}, "100% %s %n %f %p %*d"},
        {"end %", 0, {}, "end %"},
        {"%d%d%d%d", 3, {1, 2, 3}, "1230"},
    };
    for (const PrintCase& c : cases)
    {
        OwnedList cmds;
        auto& print = cmds.AddCmd(35);
        SetStr(print, 0, c.format);
        print.flag = c.count;
        int i = 0;
        for (double arg : c.args)
        {
            FillExp(&print.exp[i++], {Num(arg)});
        }
        calls.clear();
        EXPECT_EQ(Run(cmds), EG_OK) << c.format;
        EXPECT_EQ(calls, (Calls{std::string("CmdPrint(") + c.expected + ")"})) << c.format;
    }
}

TEST_F(EgCommandTest, PrintTextIsCutToItsBufferAndCountAboveThreeFails)
{
    const std::string longText(400, 'x');
    OwnedList cmds;
    auto& popup = cmds.AddCmd(44);
    // The text holds 400 characters before its conversion, so the cut at 254 also drops the
    // number.
    SetStr(popup, 0, (longText + "%d").c_str());
    EXPECT_EQ(Run(cmds), EG_OK);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "CmdPopup(" + std::string(254, 'x') + ")");

    OwnedList wide;
    // Huge widths and precisions must not get past the limit either. The padding makes the exact
    // text uninteresting, so just the length is compared.
    SetStr(wide.AddCmd(35), 0, "%999999999d|%.999999999d");
    calls.clear();
    EXPECT_EQ(Run(wide), EG_OK);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].size(), std::string("CmdPrint()").size() + 254);

    OwnedList tooMany;
    auto& bad = tooMany.AddCmd(35);
    SetStr(bad, 0, "%d");
    // A print takes at most three arguments. With a count of 4 it fails before any observer is
    // told.
    bad.flag = 4;
    calls.clear();
    EXPECT_EQ(Run(tooMany), EG_FAIL);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
