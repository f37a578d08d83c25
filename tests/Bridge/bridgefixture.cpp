/*
 * Builds the small story, writes it to disk and plays it through real bridges for the tests. SetUp
 * fills the builders in memory and moves into the test's folder; Start writes the three story
 * files and keeps their checksums, which each bridge made here is given before Init. TestClient
 * registers as an observer and drives the bridge tick by tick, answering what it announces.
 * TearDown shuts the bridges down before it returns to the old working directory.
 */
#include "bridgefixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

SerdesEvent* AddActivityEvent(StoryBuilder& story, uint32_t id)
{
    SerdesEvent* event = story.AddEvent(id, SERDES_EVENT_TYPE_ACTIVITY, kPlayer, "activity");
    ExpNum(&event->dateOffset, 0);
    ExpNum(&event->condition, 1);
    ExpNum(&event->dateAcceptable, 1);
    return event;
}

// Puts the code in the first operand, the one TestClient::CmdCustom records; the other two are
// zero.
SerdesProcedure* ReportProcedure(StoryBuilder& story, uint32_t id, int code)
{
    SerdesProcedure* procedure = story.AddProcedure(id);
    SerdesListNodeCmd_t* report = Cmd(&procedure->cmds, SERDES_OP_CUSTOM);
    ExpNum(&report->exp[0], static_cast<float>(code));
    ExpNum(&report->exp[1], 0);
    ExpNum(&report->exp[2], 0);
    return procedure;
}

// variable = variable + addend (an expression list already holding the addend)
SerdesListNodeCmd_t* CmdAddTo(SerdesList* cmds, uint32_t variable)
{
    SerdesListNodeCmd_t* cmd = Cmd(cmds, SERDES_OP_SET_VARIABLE);
    cmd->id = variable;
    // Only the variable goes in here; the caller appends the addend and then the operator,
    // operands before operators.
    ExpId(&cmd->exp[0], 25, variable);
    return cmd;
}

}  // namespace

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

TestClient::TestClient(RenaiEngine& engine) : myEngine(engine)
{
    myEngine.RegisterObserverEngineExtras(this);
    myEngine.RegisterObserverCustom(this);
}

// The bridge must outlive the client. A client local to a test body is gone when the body ends,
// and TearDown destroys the bridges only afterwards.
TestClient::~TestClient()
{
    myEngine.DeregisterObserverEngineExtras(this);
    myEngine.DeregisterObserverCustom(this);
}

void TestClient::Tick()
{
    myEngine.Tick();
    if (myCmdPending && myEngine.GetEngineState() != EG_STATE_IDLE)
    {
        // Reset before the call, so a command block announced during EventAdvance stays pending
        // for the next tick.
        myCmdPending = false;
        myEngine.EventAdvance(kPlayer);
    }
}

bool TestClient::TickUntilIdle(int maxTicks)
{
    for (int tick = 0; tick < maxTicks; ++tick)
    {
        Tick();
        if (!myEngine.IsInPeriod() && myEngine.GetIdle() &&
            myEngine.GetEngineState() == EG_STATE_IDLE)
            return true;
    }
    return false;
}

void TestClient::PeriodBegin()
{
    // The suffix lets a test tell whether the period was already running when its beginning was
    // announced.
    myLog.push_back(myEngine.IsInPeriod() ? "periodbegin(in period)" : "periodbegin");
}

void TestClient::HaveEvent()
{
    myLog.push_back("event");
    SerdesEvent* today = myEngine.GetEventOnDate(myEngine.GetCurrentDate());
    // A failed assertion only leaves this callback; the test itself goes on.
    ASSERT_NE(today, nullptr);
    myEngine.ExecuteEvent(kPlayer, today->id, true, false);
}

void TestClient::HaveDialogue()
{
    EgMain::EntryList entries = myEngine.GetCurrentDialogueEntryList();
    if (!entries.empty())
        myEngine.ChooseDialogueEntry(kPlayer, entries.front());
}

void BridgeTest::SetUp()
{
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    myRoot = StoryTempPath("bridge-" + name);
    // Leftovers of an earlier run, an autosave for instance, would spoil tests that check which
    // files exist.
    std::filesystem::remove_all(myRoot);
    std::filesystem::create_directories(myRoot + "/datafiles/media");
    std::filesystem::create_directories(AppData());

    SerdesCharacter* player = myVolatiles.AddCharacter(kPlayer, "Taro", "Yamada");
    player->stats.hasMet = 1;
    myVolatiles.AddVariable(kCycle, 3);
    myVolatiles.AddVariable(kBirthday, 123);
    myVolatiles.AddVariable(kBloodType, 2);
    myVolatiles.AddVariable(RENAI_NEW_GAME_VARIABLE, 0);
    for (uint32_t id : kQuirks)
        myVolatiles.AddVariable(id, 0);
    for (uint32_t id : kEndingFirst)
        myVolatiles.AddVariable(id, 0);
    for (uint32_t id : kEndingSecond)
        myVolatiles.AddVariable(id, 0);
    myVolatiles.AddVariable(kStudyButton, 1);
    myVolatiles.AddVariable(kRestButton, 0);
    myVolatiles.AddVariable(kScore, 0);
    myVolatiles.AddVariable(kDaysPlayed, 0);

    SerdesProcedure* daily = ReportProcedure(myNonVolatiles, RENAI_DAILY_PROCEDURE, kDailyCode);
    SerdesListNodeCmd_t* count = CmdAddTo(&daily->cmds, kDaysPlayed);
    // Read as kDaysPlayed, 1, add: the count grows by one each time the procedure runs.
    ExpNum(&count->exp[0], 1);
    ExpOp(&count->exp[0], 4);
    ReportProcedure(myNonVolatiles, RENAI_MONTH_START_PROCEDURE, kMonthStartCode);
    ReportProcedure(myNonVolatiles, RENAI_YEAR_START_PROCEDURE, kYearStartCode);
    // Codes 11 to 17, Monday to Sunday; the array index is one less than the weekday.
    for (int weekday = 1; weekday <= 7; ++weekday)
        ReportProcedure(myNonVolatiles, RENAI_WEEKDAY_PROCEDURES[weekday - 1],
                        kWeekdayCodeBase + weekday);

    // Study: the score grows by a roll of 1d100, so the random state shows in the story.
    SerdesEvent* study = AddActivityEvent(myNonVolatiles, kStudyEvent);
    SerdesListNodeCmd_t* roll = CmdAddTo(&study->cmds, kScore);
    // The list becomes kScore, 1, 100, roll, add, so each run adds at least 1.
    ExpNum(&roll->exp[0], 1);
    ExpNum(&roll->exp[0], 100);
    ExpOp(&roll->exp[0], 22);
    ExpOp(&roll->exp[0], 4);
    myNonVolatiles.AddActivity(kStudy, kStudyEvent, kStudyButton, 1, "study");

    AddActivityEvent(myNonVolatiles, kRestEvent);
    myNonVolatiles.AddActivity(kRest, kRestEvent, kRestButton, 2, "rest");

    SerdesEvent* endCycle = AddActivityEvent(myNonVolatiles, kEndCycleEvent);
    Cmd(&endCycle->cmds, SERDES_OP_END_CYCLE);
    myNonVolatiles.AddActivity(kEndCycleActivity, kEndCycleEvent, kStudyButton, 3, "end");

    myGlobals.AddGlobal(kSomeGlobal, 0);

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    myOldCwd = cwd;
    ASSERT_EQ(chdir(myRoot.c_str()), 0);
}

void BridgeTest::TearDown()
{
    // A test may have called Deinit already, so it can run twice on one bridge.
    for (auto& engine : myEngines)
        engine->Deinit();
    myEngines.clear();
    ASSERT_EQ(chdir(myOldCwd.c_str()), 0);
}

TestEngine& BridgeTest::Start()
{
    // Written here and not in SetUp, so a test can still add records to the builders before Start.
    EXPECT_EQ(myNonVolatiles.Write(myRoot + "/datafiles/media/datanv.ven", true, &myCrcs[0]), 0);
    EXPECT_EQ(myGlobals.Write(myRoot + "/datafiles/media/datag.ven", true, &myCrcs[1]), 0);
    EXPECT_EQ(myVolatiles.Write(myRoot + "/datafiles/media/datav.ven", true, &myCrcs[2]), 0);
    myWritten = true;
    return StartAnother();
}

TestEngine& BridgeTest::StartAnother()
{
    EXPECT_TRUE(myWritten);
    // Held by pointer, so references from earlier calls stay valid when the vector grows.
    myEngines.push_back(std::make_unique<TestEngine>());
    TestEngine& engine = *myEngines.back();
    engine.SetStoryDataCrcs(myCrcs[0], myCrcs[1], myCrcs[2]);
    EXPECT_EQ(engine.Init(AppData().c_str()), 0);
    EXPECT_EQ(engine.LoadDefaultVolatiles(), 0);
    return engine;
}
