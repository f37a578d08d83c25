// A small story written with the story builder into a private folder (story data under
// datafiles/media, an application-data folder beside it), a bridge started on it, and a client
// that answers the bridge's notifications the way the game screen does.
#pragma once

#include "Main/engine.h"
#include "storybuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using story::kBirthday;
using story::kBloodType;
using story::kCycle;
using story::kEndingFirst;
using story::kEndingSecond;
using story::kPlayer;
constexpr uint32_t kAttentive = story::kQuirkAttentive;
constexpr uint32_t kEncyclopaedic = story::kQuirkEncyclopaedic;
// In the bit order of the save's quirk field.
constexpr uint32_t kQuirks[] = {story::kQuirkAttentive,  story::kQuirkFocused,
                                story::kQuirkLucky,      story::kQuirkCharmed,
                                story::kQuirkDetermined, story::kQuirkAmbitious,
                                story::kQuirkForgetful,  story::kQuirkEncyclopaedic};

// The story's own records.
constexpr uint32_t kStudy = 0x100;  // activity: its event adds a die roll to kScore
constexpr uint32_t kStudyEvent = 0x101;
constexpr uint32_t kStudyButton = 0x102;  // button variable of kStudy (1)
constexpr uint32_t kRest = 0x110;         // activity whose button variable is 0
constexpr uint32_t kRestEvent = 0x111;
constexpr uint32_t kRestButton = 0x112;
constexpr uint32_t kEndCycleActivity = 0x120;
constexpr uint32_t kEndCycleEvent = 0x121;
constexpr uint32_t kScore = 0x200;
constexpr uint32_t kDaysPlayed = 0x201;  // the daily procedure counts the days
constexpr uint32_t kSomeGlobal = 0x300;

// Codes the calendar procedures report through the custom command, in the order they run.
constexpr int kDailyCode = 1;
constexpr int kMonthStartCode = 2;
constexpr int kYearStartCode = 3;
constexpr int kWeekdayCodeBase = 10;  // + weekday (1 Monday .. 7 Sunday)

// The bridge without its singleton access, so every test gets its own.
class TestEngine : public RenaiEngine
{
public:
    TestEngine() = default;
};

// Answers the bridge like the game screen: executes the day's event, advances after each
// step, takes the first choice of a dialogue; records what it was told.
class TestClient : public RenaiObserverEngineExtras, public EgObserverCustom
{
public:
    explicit TestClient(RenaiEngine& engine);
    ~TestClient();

    // One tick of the main window: the bridge first, then the step that was shown.
    void Tick();
    // Ticks until the bridge stays idle (the period is over); false when it never settles.
    bool TickUntilIdle(int maxTicks = 2000);

    void GameBegin() override { myLog.push_back("gamebegin"); }
    void GameEnd() override { myLog.push_back("gameend"); }
    void GameSessionBegin() override {}
    void GameSessionEnd() override {}
    void PeriodBegin() override;
    void PeriodEnd() override { myLog.push_back("periodend"); }
    void DateHasAdvanced() override { myLog.push_back("date"); }
    void HaveEvent() override;
    void HaveCmdBlock() override { myCmdPending = true; }
    void HaveDialogue() override;
    void CmdCustom(int a, int, int) override { myProcedures.push_back(a); }

    std::vector<std::string> myLog;
    std::vector<int> myProcedures;

private:
    RenaiEngine& myEngine;
    bool myCmdPending = false;
};

class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the story and starts a new game on a new bridge.
    TestEngine& Start();
    // Another bridge on the same files (as a fresh run of the game would be).
    TestEngine& StartAnother();
    int16_t Variable(RenaiEngine& engine, uint32_t id) { return engine.GetVariable(id)->value; }
    std::string AppData() const { return myRoot + "/appdata"; }
    std::string SlotFile(int slot) const { return AppData() + "/" + std::to_string(slot) + ".sav"; }

    StoryBuilder myNonVolatiles;
    StoryBuilder myVolatiles;
    StoryBuilder myGlobals;

private:
    std::string myRoot;
    std::string myOldCwd;
    uint32_t myCrcs[3] = {};
    bool myWritten = false;
    std::vector<std::unique_ptr<TestEngine>> myEngines;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
