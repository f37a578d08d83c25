// Commands and expressions that read and change the story's records: a small story is built
// in code, written with the engine's own writer and read back through the engine's stores.
#include <gtest/gtest.h>

#include <limits>

#include "Utilities/rng.h"
#include "recordingobserver.h"
#include "scripttestsupport.h"
#include "storybuilder.h"

namespace {

using Calls = std::vector<std::string>;

constexpr uint32_t kPlayer = EG_PLAYER_ID;
// The recorded calls print ids in decimal, so 0x100 appears as 256, 0x200 as 512 and 0x400 as 1024
// in the expected strings.
constexpr uint32_t kAnn = 0x100;
constexpr uint32_t kVariable = 0x200;
constexpr uint32_t kButtonVariable = 0x201;
constexpr uint32_t kGlobal = 0x300;
constexpr uint32_t kOmake = 0x400;
constexpr uint32_t kOmakeById = 0x401;
constexpr uint32_t kPlotEvent = 0x500;
constexpr uint32_t kHiddenEvent = 0x501;  // type 0: never on the calendar
constexpr uint32_t kProcedure = 0x600;
constexpr uint32_t kFailingProcedure = 0x601;
constexpr uint32_t kRecursiveProcedure = 0x602;
constexpr uint32_t kOuterFunction = 0x700;
constexpr uint32_t kInnerFunction = 0x701;
constexpr uint32_t kRecursiveFunction = 0x702;
constexpr uint32_t kPlotArc = 0x800;
constexpr uint32_t kRandomArc = 0x801;
constexpr uint32_t kOtherPlotArc = 0x802;
constexpr uint32_t kActivity = 0x900;

// Builds the story in three parts, writes them to files and starts the engine from those files, so
// each test works on records that went through writing and reading. The tests then run command
// lists and compare the engine's records and the calls the observer recorded.
class EgScriptStoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StoryBuilder nonVolatiles, volatiles, globals;
        SerdesCharacter* player = volatiles.AddCharacter(kPlayer, "Pat", "Player");
        SerdesStatSet(&player->stats, 1, 5);
        SerdesCharacter* ann = volatiles.AddCharacter(kAnn, "Ann", "Other");
        // The player has 5 and Ann 9 in the same stat, so a result shows whose stat an expression
        // has read.
        SerdesStatSet(&ann->stats, 1, 9);
        ann->stats.outfit = 3;
        ann->stats.alpha = 0.5f;
        volatiles.AddVariable(kVariable, 4);
        volatiles.AddVariable(kButtonVariable, 0);
        globals.AddGlobal(kGlobal, 2);

        // The last number is the counter: one touch of BG_PNG brings it from 1 to 0, which unlocks
        // the item and runs the print command added below.
        SerdesOmake* item = globals.AddOmake(kOmake, 1, 1, "Room", "BG_PNG");
        SerdesStringAssign(&Cmd(&item->cmds, SERDES_OP_PRINT)->str[0], "unlocked");
        // Has no resource name, so it can be touched by its id only, and its counter of 2 needs
        // two touches.
        globals.AddOmake(kOmakeById, 1, 2, "Song", "");

        nonVolatiles.AddEvent(kPlotEvent, SERDES_EVENT_TYPE_AUTO, kAnn, "plot");
        nonVolatiles.AddEvent(kHiddenEvent, 0, kAnn, "hidden");
        SerdesProcedure* procedure = nonVolatiles.AddProcedure(kProcedure);
        CmdSetVariable(&procedure->cmds, kVariable, 7);
        SerdesProcedure* failing = nonVolatiles.AddProcedure(kFailingProcedure);
        // There is no variable 0xdead, so this command fails. The next one must then not run, and
        // a value of 99 would show that it did.
        CmdSetVariable(&failing->cmds, 0xdead, 1);
        CmdSetVariable(&failing->cmds, kVariable, 99);
        CmdCallProcedure(&nonVolatiles.AddProcedure(kRecursiveProcedure)->cmds,
                         kRecursiveProcedure);
        SerdesFunction* outer = nonVolatiles.AddFunction(kOuterFunction);
        // Expressions are in postfix order: call the inner function, push 1, add. With the inner
        // one giving level * 10, the player's 5 makes 51 and Ann's 9 makes 91.
        ExpId(&outer->exp, 32, kInnerFunction);
        ExpNum(&outer->exp, 1);
        ExpOp(&outer->exp, 4);
        SerdesFunction* inner = nonVolatiles.AddFunction(kInnerFunction);
        ExpStat(&inner->exp, 0, 1);  // the acting character's level
        ExpNum(&inner->exp, 10);
        ExpOp(&inner->exp, 6);
        ExpId(&nonVolatiles.AddFunction(kRecursiveFunction)->exp, 32, kRecursiveFunction);
        nonVolatiles.AddArc(kPlotArc, SERDES_ARC_TYPE_AUTO);
        nonVolatiles.AddArc(kRandomArc, SERDES_ARC_TYPE_RANDOM);
        // A second arc of the plot kind, needed to show that two of them cannot be current at
        // once.
        nonVolatiles.AddArc(kOtherPlotArc, SERDES_ARC_TYPE_AUTO);
        SerdesActivity* activity =
            nonVolatiles.AddActivity(kActivity, kPlotEvent, kButtonVariable, 3, "study");
        // Available on a Monday.
        ExpOp(&activity->available, 34);
        // Opcode 34 gives the weekday and opcode 12 compares it with Monday.
        ExpNum(&activity->available, EG_DAY_MONDAY);
        ExpOp(&activity->available, 12);

        // Each checksum comes out of the writing and is handed to the engine with its file, so the
        // files have to be written before Init.
        uint32_t nvCrc = 0, vCrc = 0, gCrc = 0;
        const std::string nvPath = StoryTempPath("script_nv.ven"),
                          vPath = StoryTempPath("script_v.ven"),
                          gPath = StoryTempPath("script_g.ven");
        ASSERT_EQ(nonVolatiles.Write(nvPath, true, &nvCrc), 0);
        ASSERT_EQ(volatiles.Write(vPath, true, &vCrc), 0);
        ASSERT_EQ(globals.Write(gPath, true, &gCrc), 0);
        ASSERT_EQ(engine.Init(nvPath.c_str(), nvCrc, gPath.c_str(), gCrc, nullptr, EgDate(1, 5, 1),
                              EgDate(3, 12, 31)),
                  EG_OK);
        // Characters and variables are in this part, so the player can be fetched only after it is
        // loaded.
        ASSERT_EQ(engine.InitVolatiles(vPath.c_str(), vCrc, true), EG_OK);
        // Points at the engine's own record and not at the builder's, so it sees what the commands
        // change. It must not be used after Deinit.
        player_ = engine.GetCharacter(kPlayer);
        // Registered last, so whatever the start itself notifies stays out of the expected calls.
        observer.RegisterAll(engine);
    }

    void TearDown() override { engine.Deinit(); }

    // Null stands for the player here, so a test that wants no acting character has to call
    // ExecuteCmds itself.
    int Run(OwnedList& cmds, SerdesCharacter* acting = nullptr)
    {
        return engine.ExecuteCmds(acting ? acting : player_, EgDate(1, 5, 1), cmds.get());
    }

    int32_t StatOf(uint32_t id, int selector)
    {
        int32_t value = -1;
        SerdesStatGet(&engine.GetCharacter(id)->stats, selector, &value);
        return value;
    }

    ScriptTestEngine engine;
    SerdesCharacter* player_ = nullptr;
    // Declared before the observer, which takes its address on construction and must not outlive
    // it.
    Calls calls;
    RecordingObserver observer{&calls};
};

// One stat command and the value it should leave behind. Character 0 means the acting character,
// which is the player in these cases.
struct StatCase
{
    uint32_t character;
    uint8_t selector;
    double value;
    int result;
    uint32_t changed;
    int32_t stored;
};

TEST_F(EgScriptStoryTest, StatCommandClampsBySelector)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Values are rounded and then limited by the selector: 1 keeps 1 to 12, 2 keeps 3 to 7, 16
    // does not go below 20, 22 stops at 70, 13 at 10000, and 31 does not go below 0. Selector 32
    // is not clamped but keeps the low 8 bits, so 300 gives 300 - 256 = 44 and -1 gives 255. For
    // selector 30, 1234.5 rounds up to 1235.
    const StatCase cases[] = {
        {kAnn, 1, 15, EG_OK, kAnn, 12},
        {kAnn, 1, -3, EG_OK, kAnn, 1},
        {kAnn, 2, 9.6, EG_OK, kAnn, 7},
        {kAnn, 2, 3.4, EG_OK, kAnn, 3},
        {kAnn, 16, 5, EG_OK, kAnn, 20},
        {kAnn, 22, 71, EG_OK, kAnn, 70},
        {kAnn, 13, 20000, EG_OK, kAnn, 10000},
        {kAnn, 31, -1, EG_OK, kAnn, 0},
        {kAnn, 32, 300, EG_OK, kAnn, 44},
        {kAnn, 32, -1, EG_OK, kAnn, 255},
        {0, 30, 1234.5, EG_OK, kPlayer, 1235},
        // Not a number counts as 0 and is clamped like any other value.
        {kAnn, 1, kNaN, EG_OK, kAnn, 1},
        {kAnn, 2, kNaN, EG_OK, kAnn, 3},
        {kAnn, 16, kNaN, EG_OK, kAnn, 20},
    };
    for (const StatCase& c : cases)
    {
        const uint32_t target = c.character ? c.character : kPlayer;
        // Read before the command runs. The cases share one engine, so the old value is what the
        // previous case left: the second case starts from 12, not from 9.
        const int32_t old = StatOf(target, c.selector);
        OwnedList cmds;
        auto& stat = cmds.AddCmd(25);
        stat.id = c.character;
        stat.flag = c.selector;
        FillExp(&stat.exp[0], {Num(c.value)});
        calls.clear();
        ASSERT_EQ(Run(cmds), c.result);
        EXPECT_EQ(StatOf(target, c.selector), c.stored) << int(c.selector) << " " << c.value;
        // The observer gets the stored value and not the one asked for. It is called even when
        // nothing changes, as in the last case, where 20 stays 20.
        EXPECT_EQ(calls, (Calls{"CmdModifyStat(" + std::to_string(target) + "," +
                                std::to_string(c.selector) + "," + std::to_string(old) + "," +
                                std::to_string(c.stored) + ")"}));
    }
}

TEST_F(EgScriptStoryTest, StatCommandFailures)
{
    // Selectors 0 and 33 lie just outside the range 1 to 32 used above, and 0xbad is no character.
    const struct
    {
        uint32_t character;
        uint8_t selector;
    } failures[] = {{kAnn, 33}, {kAnn, 0}, {0xbad, 1}};
    for (const auto& f : failures)
    {
        OwnedList cmds;
        auto& stat = cmds.AddCmd(25);
        stat.id = f.character;
        stat.flag = f.selector;
        FillExp(&stat.exp[0], {Num(1)});
        calls.clear();
        EXPECT_EQ(Run(cmds), EG_FAIL);
        // The checks come before the notification, so a command that fails leaves no trace with
        // the observers.
        EXPECT_TRUE(calls.empty());
    }
    // Id 0 without an acting character has no target.
    OwnedList cmds;
    auto& stat = cmds.AddCmd(25);
    stat.flag = 1;
    FillExp(&stat.exp[0], {Num(1)});
    EXPECT_EQ(engine.ExecuteCmds(nullptr, EgDate(1, 5, 1), cmds.get()), EG_FAIL);
}

TEST_F(EgScriptStoryTest, StatCommandEvaluatesForTheTarget)
{
    // Ann's own level (9) plus 1, although the player acts.
    OwnedList cmds;
    auto& stat = cmds.AddCmd(25);
    stat.id = kAnn;
    stat.flag = 1;
    // The stat is read for character 0, which here is the target of the command and not the one
    // who acts. Read for the player it would give 5 + 1 = 6.
    FillExp(&stat.exp[0], {Stat(0, 1), Num(1), Op(4)});
    EXPECT_EQ(Run(cmds), EG_OK);
    EXPECT_EQ(StatOf(kAnn, 1), 10);
    EXPECT_EQ(StatOf(kPlayer, 1), 5);
}

TEST_F(EgScriptStoryTest, PortraitCommandsStoreLowBitsAndNotify)
{
    OwnedList cmds;
    auto& outfit = cmds.AddCmd(8);
    outfit.id = kAnn;
    FillExp(&outfit.exp[0], {Num(300)});
    auto& expression = cmds.AddCmd(9);
    expression.id = kAnn;
    expression.flag = 1;
    FillExp(&expression.exp[0], {Num(258)});
    auto& position = cmds.AddCmd(10);
    position.id = kAnn;
    FillExp(&position.exp[0], {Num(-40000)});
    auto& orientation = cmds.AddCmd(11);
    orientation.id = kAnn;
    orientation.flag = 2;
    // The second flag is not stored with the orientation; it shows up as the last argument of the
    // notification.
    orientation.flag2 = 1;
    auto& alpha = cmds.AddCmd(12);
    alpha.id = kAnn;
    alpha.alpha = 0.25f;
    ASSERT_EQ(Run(cmds), EG_OK);
    // Outfit and expression keep 8 bits: 300 becomes 44 and 258 becomes 2. Position keeps 16 bits:
    // -40000 + 65536 = 25536. The calls below differ in this: the outfit is notified as the full
    // 300, the expression and position as stored.
    const SerdesStats& stats = engine.GetCharacter(kAnn)->stats;
    EXPECT_EQ(stats.outfit, 44);
    EXPECT_EQ(stats.expression, 2);
    EXPECT_EQ(stats.position, int16_t(-40000 + 65536));
    EXPECT_EQ(stats.orientation, 2);
    EXPECT_EQ(stats.alpha, 0.25f);
    EXPECT_EQ(calls,
              (Calls{"CmdSetCharacterOutfit(256,300)", "CmdSetCharacterExpression(256,2,1)",
                     "CmdSetCharacterPosition(256,25536,0)", "CmdSetCharacterOrientation(256,2,1)",
                     "CmdSetCharacterAlpha(256,0.25,0)"}));

    // The expression is filled for every opcode, so the unknown character is the only thing wrong
    // with the command.
    for (uint8_t opcode : {8, 9, 10, 11, 12})
    {
        OwnedList missing;
        auto& c = missing.AddCmd(opcode);
        c.id = 0xbad;
        FillExp(&c.exp[0], {Num(1)});
        EXPECT_EQ(Run(missing), EG_FAIL) << int(opcode);
    }
}

TEST_F(EgScriptStoryTest, PositionIsASigned16BitValue)
{
    // Values are rounded first, with halves going away from zero, so -0.5 gives -1. Then 16 bits
    // are kept: 32768 is one above the largest value and wraps to -32768.
    const struct
    {
        double value;
        int16_t stored;
    } cases[] = {{-300, -300}, {-32768, -32768}, {32767, 32767}, {32768, -32768}, {-0.5, -1}};
    for (const auto& c : cases)
    {
        OwnedList cmds;
        auto& position = cmds.AddCmd(10);
        position.id = kAnn;
        position.flag = 1;
        FillExp(&position.exp[0], {Num(c.value)});
        calls.clear();
        ASSERT_EQ(Run(cmds), EG_OK);
        EXPECT_EQ(engine.GetCharacter(kAnn)->stats.position, c.stored) << c.value;
        EXPECT_EQ(calls,
                  (Calls{"CmdSetCharacterPosition(256," + std::to_string(c.stored) + ",1)"}));
    }
}

TEST_F(EgScriptStoryTest, ExpressionsReadRecords)
{
    // The expected numbers are those given in SetUp: the global is 2, the item's counter 1, the
    // variable 4, Ann's outfit 3 and her alpha 0.5.
    const struct
    {
        std::initializer_list<ExpItem> items;
        double expected;
    } cases[] = {
        {{Stat(kAnn, 1)}, 9},
        {{Stat(0, 1)}, 5},
        {{Op(23, kGlobal)}, 2},
        {{Op(24, kOmake)}, 1},
        {{Op(25, kVariable)}, 4},
        {{Op(26, kAnn)}, 3},
        {{Op(30, kAnn)}, 0.5},
        {{Op(32, kOuterFunction)}, 51},  // 5 * 10 + 1, nested function call
    };
    for (const auto& c : cases)
    {
        OwnedList exp(c.items);
        double out = 0;
        // The evaluation stack is shared, also by nested function calls, so an evaluation must
        // remove exactly what it pushed and leave the values below alone.
        engine.GetEvaluationStack().assign({1.0, 2.0});  // a caller's values stay untouched
        EXPECT_EQ(engine.EvaluateExp(player_, EgDate(1, 5, 1), exp.get(), &out), EG_OK);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(engine.GetEvaluationStack(), (std::vector<double>{1.0, 2.0}));
    }
    engine.GetEvaluationStack().clear();

    double out = 0;
    // The character given here is the acting one for the nested call too: 9 * 10 + 1 = 91.
    EXPECT_EQ(engine.DoFunction(kAnn, EgDate(1, 5, 1), kOuterFunction, &out), EG_OK);
    EXPECT_EQ(out, 91);
    EXPECT_EQ(engine.DoFunction(0xbad, EgDate(1, 5, 1), kOuterFunction, &out), EG_FAIL);
    EXPECT_EQ(engine.DoFunction(kAnn, EgDate(1, 5, 1), 0xbad, &out), EG_FAIL);
}

TEST_F(EgScriptStoryTest, VariablesGlobalsAndProcedures)
{
    OwnedList cmds;
    // Rounds to 70000, which does not fit into 16 bits and is stored as 70000 - 65536 = 4464; the
    // notification carries that stored number.
    CmdSetVariable(cmds.get(), kVariable, 70000.4f);
    CmdSetGlobal(cmds.get(), kGlobal, -3);
    ASSERT_EQ(Run(cmds), EG_OK);
    EXPECT_EQ(engine.GetVariable(kVariable)->value, int16_t(70000 - 65536));
    EXPECT_EQ(engine.GetGlobal(kGlobal)->value, -3);
    EXPECT_EQ(calls, (Calls{"CmdSetVariable(512,4,4464)", "CmdSetGlobal(768,2,-3)"}));

    EXPECT_EQ(engine.DoProcedure(kPlayer, EgDate(1, 5, 1), kProcedure), EG_OK);
    EXPECT_EQ(engine.GetVariable(kVariable)->value, 7);
    EXPECT_EQ(engine.DoProcedure(0xbad, EgDate(1, 5, 1), kProcedure), EG_FAIL);
    EXPECT_EQ(engine.DoProcedure(kPlayer, EgDate(1, 5, 1), 0xbad), EG_FAIL);

    // A procedure passes its failure on and stops at it; a missing procedure fails.
    OwnedList call;
    CmdCallProcedure(call.get(), kFailingProcedure);
    EXPECT_EQ(Run(call), EG_FAIL);
    // Still the 7 from the procedure above: the failing one stopped at its first command and never
    // got to set 99.
    EXPECT_EQ(engine.GetVariable(kVariable)->value, 7);
    OwnedList missing;
    CmdCallProcedure(missing.get(), 0xbad);
    EXPECT_EQ(Run(missing), EG_FAIL);
}

TEST_F(EgScriptStoryTest, TouchingAResourceUnlocksBeforeTheCommandNotifies)
{
    OwnedList cmds;
    SetStr(cmds.AddCmd(6), 0, "BG_PNG");
    ASSERT_EQ(Run(cmds), EG_OK);
    // The order matters: first the counter change, then the commands of the unlocked item, and
    // only then the drawing that caused the touch.
    EXPECT_EQ(calls, (Calls{"CmdTouchOmake(1024,1,0)", "CmdPrint(unlocked)",
                            "CmdDrawBackground(BG_PNG)"}));
    // The counter is at 0 now, so the same drawing command neither touches the item nor prints
    // again.
    calls.clear();
    ASSERT_EQ(Run(cmds), EG_OK);
    EXPECT_EQ(calls, (Calls{"CmdDrawBackground(BG_PNG)"}));
    EXPECT_EQ(engine.GetOmake(kOmake)->counter, 0);
}

TEST_F(EgScriptStoryTest, EveryResourceCommandTouchesFirst)
{
    const struct
    {
        uint8_t opcode;
        const char* call;
    } cases[] = {
        {18, "CmdPlaySoundLoop(BG_PNG,0)"},         {20, "CmdPlaySound(BG_PNG,0)"},
        {21, "CmdShowAnimation(BG_PNG)"},           {22, "CmdShowCutscene(BG_PNG)"},
        {36, "CmdCrossfadeBackground(BG_PNG,1,2)"}, {6, "CmdDrawBackground(BG_PNG)"},
    };
    for (const auto& c : cases)
    {
        // Set again for each command and kept well above 1, so the item stays locked and its print
        // command does not mix into the expected calls.
        engine.GetOmake(kOmake)->counter = 5;
        OwnedList cmds;
        auto& cmd = cmds.AddCmd(c.opcode);
        SetStr(cmd, 0, "BG_PNG");
        // Both expressions are filled for every opcode, but only the crossfade passes them on, as
        // 1 and 2.
        FillExp(&cmd.exp[0], {Num(1)});
        FillExp(&cmd.exp[1], {Num(2)});
        calls.clear();
        ASSERT_EQ(Run(cmds), EG_OK);
        EXPECT_EQ(calls, (Calls{"CmdTouchOmake(1024,5,4)", c.call})) << int(c.opcode);
    }
    // A name without an item and an empty name touch nothing.
    for (const char* name : {"OTHER_PNG", ""})
    {
        OwnedList cmds;
        SetStr(cmds.AddCmd(6), 0, name);
        calls.clear();
        ASSERT_EQ(Run(cmds), EG_OK);
        // The counter stands at 4 after the loop above, so a touch would still be notified; the
        // single call is the drawing itself.
        EXPECT_EQ(calls.size(), 1u);
    }
}

TEST_F(EgScriptStoryTest, TouchByIdCountsDownToUnlockedAndNoFurther)
{
    OwnedList cmds;
    cmds.AddCmd(48).id = kOmakeById;
    // The third run finds the counter at 0: it succeeds but changes and notifies nothing, which
    // leaves two calls for three runs.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(Run(cmds), EG_OK);
    }
    EXPECT_EQ(calls, (Calls{"CmdTouchOmake(1025,2,1)", "CmdTouchOmake(1025,1,0)"}));
    engine.GetOmake(kOmakeById)->counter = -4;  // a counter below 0 counts as unlocked
    ASSERT_EQ(Run(cmds), EG_OK);
    EXPECT_EQ(engine.GetOmake(kOmakeById)->counter, -4);
}

TEST_F(EgScriptStoryTest, ArcsEnterExitAndClear)
{
    OwnedList cmds;
    // Opcode 49 enters an arc and stores it by its type, so the second command does not replace
    // the first one's arc.
    cmds.AddCmd(49).id = kPlotArc;
    cmds.AddCmd(49).id = kRandomArc;  // one of each kind may be current
    ASSERT_EQ(Run(cmds), EG_OK);
    EXPECT_EQ(engine.GetAutoArc(), kPlotArc);
    EXPECT_EQ(engine.GetRandomArc(), kRandomArc);

    OwnedList leave;
    leave.AddCmd(50).id = kPlotArc;
    // Clears the random arc without naming it. This gives its own notification and no CmdExitArc
    // for the arc that was left.
    leave.AddCmd(57);
    ASSERT_EQ(Run(leave), EG_OK);
    EXPECT_EQ(engine.GetAutoArc(), 0u);
    EXPECT_EQ(engine.GetRandomArc(), 0u);
    EXPECT_EQ(calls, (Calls{"CmdEnterArc(2048)", "CmdEnterArc(2049)", "CmdExitArc(2048)",
                            "CmdClearRandomArc()"}));
}

TEST_F(EgScriptStoryTest, ActivitiesAndTheirAvailability)
{
    // Not offered: no notification.
    calls.clear();
    engine.GetCalendar()->SetCurrentDate(EgDate(1, 5, 1));  // a Sunday: tomorrow is a Monday
    // The button variable is still 0, so the activity is not offered and its availability is not
    // announced.
    EXPECT_EQ(engine.UpdateActivityAvailability(kActivity, kPlayer), EG_OK);
    EXPECT_TRUE(calls.empty());

    OwnedList cmds;
    // Opcode 51 offers the activity by setting its button variable to 1; from then on updates are
    // announced.
    cmds.AddCmd(51).id = kActivity;
    ASSERT_EQ(Run(cmds), EG_OK);
    EXPECT_EQ(engine.GetVariable(kButtonVariable)->value, 1);
    EXPECT_EQ(engine.UpdateActivityAvailability(kActivity, kPlayer), EG_OK);
    engine.GetCalendar()->SetCurrentDate(EgDate(1, 5, 2));
    // The rule is asked for the day after the current one. On the 1st that is a Monday, so the
    // update before enabled it; on the 2nd it is a Tuesday, so this one disables it.
    EXPECT_EQ(engine.UpdateActivityAvailability(kActivity, kPlayer), EG_OK);

    OwnedList more;
    // Opcodes 53 and 54 enable and disable directly, and 52 takes the activity away and sets its
    // button variable back to 0.
    more.AddCmd(53).id = kActivity;
    more.AddCmd(54).id = kActivity;
    more.AddCmd(52).id = kActivity;
    ASSERT_EQ(Run(more), EG_OK);
    EXPECT_EQ(engine.GetVariable(kButtonVariable)->value, 0);
    EXPECT_EQ(calls, (Calls{"CmdAddActivity(2304)", "CmdEnableActivity(2304)",
                            "CmdDisableActivity(2304)", "CmdEnableActivity(2304)",
                            "CmdDisableActivity(2304)", "CmdRemoveActivity(2304)"}));
}

TEST_F(EgScriptStoryTest, EventCommands)
{
    EgCalendar* calendar = engine.GetCalendar();
    // One entry before the current date and one after it, to show which of them unscheduling
    // removes.
    calendar->AddEventId(EgDate(1, 5, 1), kPlotEvent);
    calendar->AddEventId(EgDate(1, 5, 9), kPlotEvent);
    calendar->SetCurrentDate(EgDate(1, 5, 5));

    OwnedList cmds;
    auto& schedule = cmds.AddCmd(27);
    schedule.id = kPlotEvent;
    // The date is passed as its day number, because an expression yields only a number.
    FillExp(&schedule.exp[0], {Num(EgDate(1, 6, 1).GetScalar())});
    cmds.AddCmd(28).id = kPlotEvent;
    cmds.AddCmd(29).id = kHiddenEvent;
    cmds.AddCmd(29).id = kPlotEvent;
    ASSERT_EQ(Run(cmds), EG_OK);
    EXPECT_EQ(calls,
              (Calls{"CmdScheduleEvent(1280,1-6-1)", "CmdUnscheduleEvent(1280)",
                     "CmdSwitchEvent(char:cf3ff705,1281)", "CmdSwitchEvent(char:cf3ff705,1280)"}));
    // Unscheduling starts from the current date, so what was played on the 1st stays in the
    // calendar and the entry on the 9th goes.
    EXPECT_EQ(calendar->GetDateEventId(EgDate(1, 5, 1)), kPlotEvent);  // before the current date
    EXPECT_EQ(calendar->GetDateEventId(EgDate(1, 5, 9)), 0u);
    EXPECT_EQ(calendar->GetDateEventId(EgDate(1, 5, 5)),
              kPlotEvent);  // the type-0 event stayed off
    // Both switched events are executed, also the one of type 0, in the order of the commands.
    ASSERT_EQ(engine.myExecuted.size(), 2u);
    EXPECT_EQ(engine.myExecuted[1].characterId, kPlayer);
    EXPECT_EQ(engine.myExecuted[1].eventId, kPlotEvent);
    EXPECT_TRUE(engine.myExecuted[1].notifyBegin);

    for (uint8_t opcode : {27, 28, 29})
    {
        OwnedList missing;
        auto& c = missing.AddCmd(opcode);
        c.id = 0xbad;
        // Gives the schedule command a number to evaluate, so that the unknown event is what makes
        // it fail.
        FillExp(&c.exp[0], {Num(500)});
        EXPECT_EQ(Run(missing), EG_FAIL) << int(opcode);
    }
}

TEST_F(EgScriptStoryTest, EndFlagsAreSetNotNotified)
{
    OwnedList cmds;
    // Opcode 43 ends the cycle and must leave the game flag alone; 42 below sets that one.
    cmds.AddCmd(43);
    EXPECT_EQ(Run(cmds), EG_OK);
    EXPECT_TRUE(engine.EndCycleFlag());
    EXPECT_FALSE(engine.EndGameFlag());
    OwnedList end;
    end.AddCmd(42);
    EXPECT_EQ(Run(end), EG_OK);
    EXPECT_TRUE(engine.EndGameFlag());
    EXPECT_TRUE(calls.empty());
}

TEST_F(EgScriptStoryTest, StoryDataFaultsStopTheProgram)
{
    OwnedList missingGlobal;
    CmdSetGlobal(missingGlobal.get(), 0xbad, 1);
    // EXPECT_DEATH runs the statement in a child process and matches its error output, so the
    // engine of this test survives and the next cases can use it. A missing global stops the
    // program, whereas a missing variable only makes its command fail.
    EXPECT_DEATH(Run(missingGlobal), "myGlobalMap");

    OwnedList secondPlot;
    secondPlot.AddCmd(49).id = kPlotArc;
    // The arc entered before is of the same type, and that is what stops the program; a plot arc
    // together with a random one is allowed.
    secondPlot.AddCmd(49).id = kOtherPlotArc;
    EXPECT_DEATH(Run(secondPlot), "GetAutoArc");

    OwnedList recursion;
    // The procedure calls itself with nothing to end it, so the depth limit has to stop it before
    // the stack runs out. The function below does the same within an expression.
    CmdCallProcedure(recursion.get(), kRecursiveProcedure);
    EXPECT_DEATH(Run(recursion), "recurse too deeply");
    OwnedList recursiveFunction({Op(32, kRecursiveFunction)});
    EXPECT_DEATH(engine.EvaluateExp(player_, EgDate(1, 5, 1), recursiveFunction.get(), nullptr),
                 "recurse too deeply");
}

}  // namespace
