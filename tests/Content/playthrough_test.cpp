// Plays the sample story headless through the engine for the whole calendar, the way the game
// drives it: a stand-in for the engine bridge and the game screen picks the week's activity,
// advances the days with the calendar procedures, runs each day's event step by step, answers
// dialogues with a scripted choice, places the phone calls and system-button events, and
// restarts the session when a cycle ends. Any story-data fault stops the program, so getting
// to the end is the proof; the test also checks that every event, dialogue, activity and
// event type of the story ran.
#include "storycrc.h"
#include "storyids.h"

#include "Engine/egcalendar.h"
#include "Engine/egmain.h"
#include "Engine/egobservers.h"
#include "SerDes/serdes.h"
#include "Utilities/rng.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace story;

namespace {

const EgDate kStart(1, 5, 1);
const EgDate kEnd(3, 12, 31);

std::string Media(const char* file)
{
    return (fs::path(BQ_CONTENT_DIR) / "datafiles/media" / file).string();
}

// What one play-through saw.
struct Record
{
    std::vector<std::pair<int32_t, uint32_t>> played;  // (day, event) in order
    std::set<uint32_t> events;                         // begun
    std::set<std::pair<uint32_t, int>> dialogues;      // (event, dialogue) entered
    std::set<int> eventTypes;
    std::set<uint32_t> activitiesChosen;
    bool timedChoice = false;  // a choice offered while the panic clock ran
    int endCycles = 0;
    int endGames = 0;
    int days = 0;
    bool saved = false;
    std::set<int> resultKinds;  // reported on the week strip
    std::vector<std::string> faults;
};

class Player : public EgObserverEvent,
               public EgObserverFlowControl,
               public EgObserverActivity,
               public EgObserverWidget,
               public EgObserverAnimation
{
public:
    // Picks an offered entry by its index among n.
    using Chooser = std::function<size_t(size_t n)>;

    Player(EgMain& engine, Chooser chooser) : myEngine(engine), myChooser(std::move(chooser))
    {
        myEngine.RegisterObserverEvent(this);
        myEngine.RegisterObserverFlowControl(this);
        myEngine.RegisterObserverActivity(this);
        myEngine.RegisterObserverWidget(this);
        myEngine.RegisterObserverAnimation(this);
    }
    ~Player()
    {
        myEngine.DeregisterObserverEvent(this);
        myEngine.DeregisterObserverFlowControl(this);
        myEngine.DeregisterObserverActivity(this);
        myEngine.DeregisterObserverWidget(this);
        myEngine.DeregisterObserverAnimation(this);
    }

    const Record& GetRecord() const { return myRecord; }

    // At the first period start on or after date, the game is saved to path, a new game is
    // started and the save is loaded back, as the file screen does.
    void SaveAndLoadOn(EgDate date, std::string path)
    {
        mySaveDate = date;
        mySavePath = std::move(path);
    }

    // A new game on the main window: the session procedures, then days until the game ends,
    // the calendar runs out or something goes wrong.
    void Play()
    {
        BeginSession();
        for (int ticks = 0; ticks < 2000000 && myRecord.endGames == 0 && myRecord.faults.empty();
             ++ticks)
            if (!Tick())
                break;
    }

    // ---- observers: the bridge's glue and the screen's selection widgets ----
    void EventBegin(uint32_t id) override
    {
        myRecord.played.push_back({myEngine.GetCurrentDate().GetScalar(), id});
        myRecord.events.insert(id);
        if (SerdesEvent* e = myEngine.GetEvent(id))
            myRecord.eventTypes.insert(e->scalars.type);
        myReports = 0;
    }
    void EventPreCleanup(uint32_t) override {}
    // The game screen lands a day's token, turning the date panel's page, when the day's event
    // ends with an event, a date or an exam; any other kind only an activity's animation lands,
    // with the value the story set before it. Every day of a period lands one token, of a kind
    // its event means: a day off or in bed for Rest, a grade for the other activities.
    void EventEnd(uint32_t id) override
    {
        SerdesEvent* e = myEngine.GetEvent(id);
        const int type = e ? e->scalars.type : 0;
        const int kind = myEngine.GetVariable(kActivityResult)->value;
        if (type != 0 && kind >= 0 && kind <= 2)
            Report(kind);
        const std::string name = e && e->name ? e->name : "";
        if (myInPeriod && type != 0 && myReports != 1)
            Fault(std::to_string(myReports) + " results of the day (" + name + ")");
        for (int animated : myAnimatedKinds)
        {
            const bool rest = e && e->scalars.activity == kRestActivity;
            const bool fits =
                rest ? animated == 3 || animated == 4 : animated >= 5 && animated <= 8;
            if (type != SERDES_EVENT_TYPE_ACTIVITY || !fits)
                Fault("result " + std::to_string(animated) + " on a day of " + name);
        }
        myAnimatedKinds.clear();
    }
    // The activity animation reports the day's result as it slides out.
    void CmdShowAnimation(const char*) override
    {
        const int kind = myEngine.GetVariable(kActivityResult)->value;
        myAnimatedKinds.push_back(kind);
        Report(kind);
    }
    void CmdShowCutscene(const char*) override {}
    void CmdScheduleEvent(uint32_t id, EgDate date) override
    {
        Check(myEngine.ScheduleEvent(kPlayer, date, id), "schedule");
    }
    void CmdUnscheduleEvent(uint32_t) override {}
    void CmdSwitchEvent(SerdesCharacter*, uint32_t) override {}
    void CmdReviveEvent(uint32_t) override {}
    void CmdCancelEvent(uint32_t) override {}
    void CmdGoto(SerdesCharacter* character, int dialogue) override
    {
        if (SerdesEvent* e = myEngine.GetCurrentEvent())
            myRecord.dialogues.insert({e->id, dialogue});
        Check(myEngine.ExecuteDialogue(character, dialogue), "goto");
    }
    void CmdEndGame() override
    {
        ++myRecord.endGames;
        myPeriodEnd = kStart;
    }
    void CmdEndCycle() override
    {
        ++myRecord.endCycles;
        myEngine.GetVariable(kNewGame)->value = 1;
        myPeriodEnd = kStart;
        myRestartSession = true;
    }
    void CmdAddActivity(uint32_t) override {}
    void CmdRemoveActivity(uint32_t) override {}
    void CmdEnableActivity(uint32_t id) override { myDisabled.erase(id); }
    void CmdDisableActivity(uint32_t id) override { myDisabled.insert(id); }
    // The map picks the beach, the calendar a day five days ahead.
    void CmdShowMap() override { myEngine.GetVariable(kSelectedLocation)->value = 3; }
    void CmdShowCalendar() override
    {
        myEngine.GetVariable(kSelectedDate)->value =
            static_cast<int16_t>((myEngine.GetCurrentDate() + 5).GetScalar());
    }
    void CmdPopup(const char*) override {}

private:
    void Check(int result, const char* what)
    {
        if (result != 0)
            myRecord.faults.push_back(std::string(what) + " failed on day " +
                                      std::to_string(myEngine.GetCurrentDate().GetScalar()));
    }

    void Procedure(uint32_t id)
    {
        Check(myEngine.DoProcedure(kPlayer, myEngine.GetCurrentDate(), id), "procedure");
    }

    void BeginSession()
    {
        for (uint32_t id : kSessionBeginProcedures)
            Procedure(id);
    }

    // One tick of the bridge and the game screen.
    bool Tick()
    {
        switch (myEngine.GetEngineState())
        {
        case EG_STATE_IDLE:
            if (myRestartSession)
            {  // the game screen is shown again for the next cycle
                myRestartSession = false;
                Procedure(kSessionEndProcedure);
                BeginSession();
            }
            return Idle();
        case EG_STATE_EVENT_PENDING:
        {
            myEngine.SetEngineState(EG_STATE_EVENT_NOTIFIED);
            SerdesEvent* e = myEngine.GetEventOnDate(myEngine.GetCurrentDate());
            if (!e)
                return Fault("a pending day without an event");
            Check(myEngine.ExecuteEvent(kPlayer, e->id, true, false), "execute event");
            return true;
        }
        case EG_STATE_CMDS_PENDING:
        {
            myEngine.SetEngineState(EG_STATE_CMDS_NOTIFIED);
            if (SerdesListNodeCmd_t* cmd = myEngine.GetCurrentCmd())
                myEngine.ExecuteCmd(myEngine.GetCharacter(kPlayer), myEngine.GetCurrentDate(), cmd);
            if (myEngine.GetEngineState() != EG_STATE_IDLE)
                myEngine.EventAdvance(kPlayer);
            return true;
        }
        case EG_STATE_DIALOGUE_PENDING:
        {
            myEngine.SetEngineState(EG_STATE_DIALOGUE_NOTIFIED);
            EgMain::EntryList& entries = myEngine.GetCurrentDialogueEntryList();
            if (entries.empty())
                return Fault("a dialogue without an entry on offer");
            if (myEngine.GetVariable(kPanicTime)->value > 0)
                myRecord.timedChoice = true;
            const size_t index = myChooser(entries.size());
            Check(myEngine.ChooseDialogueEntry(kPlayer, entries[index]), "choose");
            if (myEngine.GetEngineState() == EG_STATE_DIALOGUE_NOTIFIED)
                return Fault("a chosen entry went nowhere");
            return true;
        }
        default:
            return Fault("the engine waits in a state the client leaves");
        }
    }

    void Report(int kind)
    {
        ++myReports;
        myRecord.resultKinds.insert(kind);
    }

    bool Fault(const std::string& what)
    {
        myRecord.faults.push_back(what + " on day " +
                                  std::to_string(myEngine.GetCurrentDate().GetScalar()));
        return false;
    }

    // The bridge's date advance, with the player's choices at the start of each period.
    bool Idle()
    {
        const EgDate today = myEngine.GetCurrentDate();
        if (today >= kEnd)
            return false;
        if (today >= myPeriodEnd)
        {
            if (myInPeriod)
            {
                myInPeriod = false;
                myActivity = 0;
                Procedure(kPeriodEndProcedure);
                for (auto& [id, activity] : myEngine.GetActivityMap())
                    Check(myEngine.UpdateActivityAvailability(id, kPlayer), "availability");
                return true;
            }
            if (PlayButtonEvent())
                return true;
            if (!mySavePath.empty() && !myRecord.saved && today >= mySaveDate)
                SaveAndLoad();
            StartPeriod();
            return true;
        }
        if (myActivity)
        {
            SerdesActivity* chosen = myEngine.GetActivity(myActivity);
            if (myEngine.GetVariable(chosen->buttonVariable)->value == 0 &&
                chosen->replacementActivity)
                chosen = myEngine.GetActivity(chosen->replacementActivity);
            Check(myEngine.ScheduleEvent(kPlayer, today + 1, chosen->event), "schedule activity");
            myEngine.NotifyCmdScheduleEvent(chosen->event, today + 1);
        }
        Check(myEngine.DateAdvance(kPlayer, true), "date advance");
        const EgDate now = myEngine.GetCurrentDate();
        Procedure(kDailyProcedure);
        if (now.day == 1)
            Procedure(kMonthStartProcedure);
        if (now.day == 1 && now.month == 1)
            Procedure(kYearStartProcedure);
        const int weekday = myEngine.GetCalendar()->GetDayOfWeek(now);
        if (weekday < 1 || weekday > 7)
            return Fault("a day without a weekday");
        Procedure(kWeekdayProcedures[weekday - 1]);
        ++myRecord.days;
        return true;
    }

    // The body of a save file (the metadata record is the client's) and what the bridge keeps
    // beside it: the arcs and the random state.
    void SaveAndLoad()
    {
        myRecord.saved = true;
        SerdesContext* ctx = SerdesCreateContextForWrite(mySavePath.c_str(), 1);
        uint32_t crc = 0;
        const bool written = ctx && myEngine.Save(ctx) == 0 && SerdesWriteEpilogue(ctx, &crc) == 0;
        if (SerdesDestroyContext(ctx) != 0 || !written)
        {
            Fault("save");
            return;
        }
        const uint32_t plotArc = myEngine.GetAutoArc(), randomArc = myEngine.GetRandomArc(),
                       seed = Rng32GetSeed();
        Check(myEngine.New(Media("datav.ven").c_str(), BQ_STORY_CRC_VOLATILES, kStart, kEnd),
              "new game");
        ctx = SerdesCreateContextForRead(mySavePath.c_str(), 1);
        Check(ctx ? myEngine.Load(ctx) : -1, "load");
        SerdesDestroyContext(ctx);
        myEngine.SetAutoArc(plotArc);
        myEngine.SetRandomArc(randomArc);
        Rng32SetSeed(seed);
    }

    // Between periods the player sometimes calls someone or presses a system button, one
    // event per period until each has run once.
    bool PlayButtonEvent()
    {
        if (myButtonEvents.empty())
        {
            if (myButtonEventsDone)
                return false;
            myButtonEventsDone = true;
            myButtonEvents.push_back({kPlayer, kAngelEvent});
            myButtonEvents.push_back({kPlayer, kCharSheetEvent});
            for (const PhoneContact& contact : kPhoneBook)
                myButtonEvents.push_back({contact.character, contact.callEvent});
        }
        if (myEngine.GetCurrentDate() < EgDate(1, 5, 20))  // after the classmates are met
            return false;
        const auto [character, event] = myButtonEvents.back();
        myButtonEvents.pop_back();
        Check(myEngine.ExecuteEvent(character, event, true, false), "button event");
        return true;
    }

    // The panel's buttons: the activities whose button variable is set and that are enabled,
    // taken in turn.
    void StartPeriod()
    {
        std::vector<uint32_t> offered;
        for (auto& [id, activity] : myEngine.GetActivityMap())
            if (myEngine.GetVariable(activity->buttonVariable)->value != 0 && !myDisabled.count(id))
                offered.push_back(id);
        if (offered.empty())
        {
            Fault("no activity on offer");
            return;
        }
        myActivity = offered[myPeriods++ % offered.size()];
        myRecord.activitiesChosen.insert(myActivity);
        myInPeriod = true;
        // The period ends on Friday or Sunday.
        constexpr int kDaysAdded[] = {4, 3, 2, 1, 2, 1, 5};
        const int weekday = myEngine.GetCalendar()->GetDayOfWeek(myEngine.GetCurrentDate());
        myPeriodEnd = myEngine.GetCurrentDate() + kDaysAdded[weekday - 1];
    }

    EgMain& myEngine;
    Chooser myChooser;
    Record myRecord;
    EgDate myPeriodEnd = kStart;
    bool myInPeriod = false;
    uint32_t myActivity = 0;
    int myPeriods = 0;
    bool myRestartSession = false;
    std::set<uint32_t> myDisabled;
    std::vector<std::pair<uint32_t, uint32_t>> myButtonEvents;
    bool myButtonEventsDone = false;
    EgDate mySaveDate;
    std::string mySavePath;
    int myReports = 0;                 // results the current event reported
    std::vector<int> myAnimatedKinds;  // results its activity animations reported
};

class PlayThroughTest : public ::testing::Test
{
protected:
    // One whole game with a fresh engine and extras file.
    static Record PlayOnce(Player::Chooser chooser, std::map<uint32_t, int16_t>* counters = nullptr,
                           const EgDate* saveDate = nullptr)
    {
        const fs::path scratch =
            fs::temp_directory_path() / ("bq-play-" + std::to_string(getpid()));
        fs::create_directories(scratch);
        EgMain engine;
        EXPECT_EQ(engine.Init(Media("datanv.ven").c_str(), BQ_STORY_CRC_NONVOLATILES,
                              Media("datag.ven").c_str(), BQ_STORY_CRC_GLOBALS,
                              (scratch / "omake.sav").c_str(), kStart, kEnd),
                  0);
        EXPECT_EQ(engine.New(Media("datav.ven").c_str(), BQ_STORY_CRC_VOLATILES, kStart, kEnd), 0);
        Rng32SetSeed(1);
        Record record;
        {
            Player player(engine, std::move(chooser));
            if (saveDate)
                player.SaveAndLoadOn(*saveDate, (scratch / "1.sav").string());
            player.Play();
            record = player.GetRecord();
        }
        if (counters)
            for (auto& [id, omake] : engine.GetOmakeMap())
                (*counters)[id] = omake->counter;
        engine.Deinit();
        fs::remove_all(scratch);
        return record;
    }
};

TEST_F(PlayThroughTest, WholeCalendarRunsEveryPartOfTheStory)
{
    std::map<uint32_t, int16_t> counters;
    const Record first = PlayOnce([](size_t) { return size_t{0}; }, &counters);
    const Record last = PlayOnce([](size_t n) { return n - 1; });

    for (const Record* run : {&first, &last})
    {
        for (const std::string& fault : run->faults)
            ADD_FAILURE() << fault;
        EXPECT_EQ(run->endCycles, 1);
        EXPECT_EQ(run->endGames, 1);
        EXPECT_GT(run->days, 900) << "the game ends in the last month of the third year";
        EXPECT_TRUE(run->timedChoice);
        // Story days and the activity days' own kinds (no one falls ill when the activities
        // take turns).
        for (int kind : {0, 1, 2, 3, 6, 7, 8})
            EXPECT_TRUE(run->resultKinds.count(kind)) << "never reported: kind " << kind;
        EXPECT_EQ(run->eventTypes, (std::set<int>{0, 1, 2, SERDES_EVENT_TYPE_RANDOM, 5,
                                                  SERDES_EVENT_TYPE_ACTIVITY}));
    }

    // Over both runs: every event began, every dialogue was entered, every activity chosen.
    EgMain engine;
    ASSERT_EQ(engine.Init(Media("datanv.ven").c_str(), BQ_STORY_CRC_NONVOLATILES,
                          Media("datag.ven").c_str(), BQ_STORY_CRC_GLOBALS, "", kStart, kEnd),
              0);
    for (auto& [id, event] : engine.GetEventMap())
    {
        EXPECT_TRUE(first.events.count(id) || last.events.count(id))
            << "event never ran: " << event->name;
        for (const SerdesListNode* d = event->dialogues.head; d; d = d->next)
        {
            const std::pair<uint32_t, int> key{id, d->dialogue.dialogueId};
            EXPECT_TRUE(first.dialogues.count(key) || last.dialogues.count(key))
                << "dialogue " << d->dialogue.dialogueId << " of " << event->name << " never ran";
        }
    }
    for (auto& [id, activity] : engine.GetActivityMap())
        EXPECT_TRUE(first.activitiesChosen.count(id)) << activity->name;
    engine.Deinit();

    // The story unlocks every gallery item but the two the opening movie unlocks.
    for (auto& [id, counter] : counters)
        if (id != kOpeningMovieOmake && id != kOpeningThemeOmake)
        {
            EXPECT_EQ(counter, 0) << std::hex << id;
        }
}

// A save in the middle of the festival arc, with the festival already on the calendar, loads
// back into a new game so completely that the rest of the game plays out the same.
TEST_F(PlayThroughTest, SaveAndLoadMidGameChangeNothing)
{
    auto first = [](size_t) { return size_t{0}; };
    const EgDate saveDate(1, 6, 8);
    const Record straight = PlayOnce(first);
    const Record reloaded = PlayOnce(first, nullptr, &saveDate);
    for (const std::string& fault : reloaded.faults)
        ADD_FAILURE() << fault;
    EXPECT_TRUE(reloaded.saved);
    EXPECT_EQ(reloaded.played, straight.played);
}

}  // namespace
