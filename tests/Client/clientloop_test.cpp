/*
 * Drives the client's update loop with a hand-moved clock and recording callbacks, then checks
 * start-up helpers. A loop test adds milliseconds to theNow, calls Update and reads which
 * managers, frames and toolkit pulses were recorded, and in what order. The fixture works on the
 * client singleton, so SetUp brings it to a known state and TearDown takes the callbacks and the
 * clock away again. The later tests need no fake clock: they check the loading progress, the
 * screen size rules and the OpenGL state directly.
 */
#include "clientenv.h"

#include "Datafile/datafile.h"
#include "Main/client.h"
#include "Main/config.h"
#include "Main/frametimes.h"
#include "Main/inputscript.h"
#include "Main/logger.h"
#include "Platform/platclock.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
// Milliseconds. The value carries over from test to test and moves just where a test changes it,
// so two Updates with no change between them see no time pass.
int64_t theNow = 1000000;
int64_t FakeClock()
{
    return theNow;
}

const char* const theManagers[] = {"PaperDolls", "Buttons",   "Screens", "Fader",
                                   "Audio",      "Particles", "Movers"};

// The loop with seven recording managers, a recording frame and a fake clock.
class ClientLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClientTestFolder();
        PlatSetClock(&FakeClock);
        myClient = RenaiClient::GetSingleton();
        std::vector<RenaiClient::TickFunction> ticks;
        for (const char* name : theManagers)
        {
            ticks.push_back([this, name] {
                myCalls.push_back(name);
                // Movers is last in theManagers, so the reset is asked for after the whole tick
                // has been recorded. The count is raised before it is compared, so it is at least
                // 1 and a myResetAtTick of 0 asks for no reset.
                if (std::string(name) == "Movers" && ++myTickCount == myResetAtTick)
                    myClient->ResetTicks();
            });
        }
        myClient->SetTickFunctions(std::move(ticks));
        myClient->SetFrameFunctions([this] { myCalls.push_back("Frame"); },
                                    [this] { return myDirty; },
                                    [this](float seconds) { myPulses.push_back(seconds); });
        // Start from a synchronised clock and a fresh frame: what the tick accumulator holds is less
        // than one tick.
        myClient->ResetTicks();
        // The redraw request makes this Update draw, so the frame interval counts from the present
        // clock reading and not from an earlier test's last frame.
        myDirty = true;
        myClient->Update();
        myDirty = false;
        // With a rest r below 20 ms, 100 + r still gives 5 ticks and 20 + r still gives 1, so the
        // tests' counts don't depend on what an earlier test left behind.
        ASSERT_LT(myClient->GetTickAccumulator(), 20);
        Clear();
    }

    void TearDown() override
    {
        myClient->SetTickFunctions({});
        myClient->SetFrameFunctions(nullptr, nullptr, nullptr);
        PlatSetClock(nullptr);
    }

    void Clear()
    {
        myCalls.clear();
        myPulses.clear();
        myTickCount = 0;
    }

    int Ticks() const
    {
        // Counts the calls of the last manager in a tick, so a tick counts once its managers have
        // run through to the end.
        return static_cast<int>(std::count(myCalls.begin(), myCalls.end(), std::string("Movers")));
    }

    RenaiClient* myClient = nullptr;
    std::vector<std::string> myCalls;
    std::vector<float> myPulses;
    bool myDirty = false;
    int myResetAtTick = 0;  // the tick (counted in Movers calls) that asks for a reset
    int myTickCount = 0;
};
}  // namespace

TEST_F(ClientLoopTest, StallRunsEveryTickInManagerOrderThenOneFrame)
{
    theNow += 100;
    myClient->Update();
    std::vector<std::string> expected;
    // A tick is 20 ms, so 100 ms make 5 ticks: 5 x 7 manager calls, then a single frame however
    // many ticks ran.
    for (int i = 0; i < 5; ++i)
        expected.insert(expected.end(), std::begin(theManagers), std::end(theManagers));
    expected.push_back("Frame");
    EXPECT_EQ(myCalls, expected);
    EXPECT_EQ(myPulses, std::vector<float>{0.02f});
}

TEST_F(ClientLoopTest, ResetDuringATickEndsTheLoopAndKeepsTheAccumulatedTime)
{
    myResetAtTick = 2;
    theNow += 100;
    myClient->Update();
    EXPECT_EQ(Ticks(), 2);
    Clear();
    // Clear sets the tick counter back to 0, so a reset still armed for tick 2 would cut this
    // Update short as well. The first Update took 20 ms off for its one finished tick, and the 80
    // ms left give 4 ticks.
    myResetAtTick = 0;
    myClient->Update();  // no time has passed since the reset
    EXPECT_EQ(Ticks(), 4) << "80 ms stayed: three remaining ticks and the interrupted one";
}

TEST_F(ClientLoopTest, ResetBeforeAnUpdateDropsTheElapsedTime)
{
    theNow += 100;
    myClient->ResetTicks();
    myClient->Update();
    EXPECT_EQ(Ticks(), 0);
    EXPECT_EQ(myPulses.size(), 1u) << "the toolkit's pulse comes every update";
}

TEST_F(ClientLoopTest, ClockGoingBackwardsGivesNoTicks)
{
    theNow -= 5000;
    myClient->Update();
    EXPECT_EQ(Ticks(), 0);
    // The Update before took the earlier reading as its new base. Measured from the old reading,
    // 4980 ms would still be lacking and no tick would run.
    theNow += 20;
    myClient->Update();
    EXPECT_EQ(Ticks(), 1) << "time counts again from the earlier reading";
}

TEST_F(ClientLoopTest, FramesFollowTheRedrawRequestAndTheInterval)
{
    // SetUp drew a frame at the present reading, so 10 ms later neither a redraw request nor the
    // 20 ms interval calls for another one.
    theNow += 10;
    myClient->Update();
    EXPECT_EQ(std::count(myCalls.begin(), myCalls.end(), std::string("Frame")), 0);
    myDirty = true;
    theNow += 5;
    myClient->Update();
    EXPECT_EQ(std::count(myCalls.begin(), myCalls.end(), std::string("Frame")), 1)
        << "the toolkit asked";
    myDirty = false;
    theNow += 21;
    myClient->Update();
    EXPECT_EQ(std::count(myCalls.begin(), myCalls.end(), std::string("Frame")), 2)
        << "more than 20 ms passed";
}

// Timed passes: a tick that spends 3 ms of the thread's CPU time and a frame that sleeps 15 ms
// show in their own columns, a pass with nothing to do has an empty frame, and each line places
// its pass by the log and the script.
TEST_F(ClientLoopTest, FrameTimesGiveEachPassItsTicksFrameLogAndScriptLine)
{
    const auto threadCpuUs = [] {
        timespec now = {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1000000L + now.tv_nsec / 1000;
    };
    // The tick captures the test's locals by reference, so it may run only while this body does;
    // TearDown replaces it before another test updates the client. It spins on the thread's CPU
    // clock, so its 3 ms count as work even on a loaded machine.
    myClient->SetTickFunctions({[&] {
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "A timed tick.");
        const long until = threadCpuUs() + 3000;
        while (threadCpuUs() < until)
        {}
    }});
    myClient->SetFrameFunctions([] { std::this_thread::sleep_for(std::chrono::milliseconds(15)); },
                                [this] { return myDirty; }, nullptr);
    RenaiInputScript script;
    std::istringstream text("# a comment\n+1 expect-no-log never written\n+5 quit\n");
    std::string error;
    ASSERT_TRUE(script.Parse(text, &error)) << error;
    const std::string path = ClientTestFolder() + "/frames.txt";
    {
        // The client gets pointers to times and options' script, so the options are cleared before
        // this block ends. The block closes before the file is read back.
        RenaiFrameTimes times;
        ASSERT_TRUE(times.Open(path));
        RenaiClient::TestOptions options;
        options.frameTimes = &times;
        options.inputScript = &script;
        myClient->SetTestOptions(options);
        myDirty = true;
        theNow += 40;
        myClient->Update();
        myDirty = false;
        myClient->Update();  // no time has passed
        myClient->SetTestOptions({});
        theNow += 40;
        myClient->Update();  // not timed
    }
    std::ifstream in(path);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header.rfind("# start_ms ticks", 0), 0u) << header;
    struct Line
    {
        double startMs;
        long ticks, tickWall, tickCpu, frame, frameWall, frameCpu, passWall, passCpu, logBefore,
            logAfter, scriptLine, shown;
    };
    std::vector<Line> lines;
    Line line{};
    // The columns are read in the order the file has them. A field that is no number ends the loop
    // early, and the count of lines checked below then fails.
    while (in >> line.startMs >> line.ticks >> line.tickWall >> line.tickCpu >> line.frame >>
           line.frameWall >> line.frameCpu >> line.passWall >> line.passCpu >> line.logBefore >>
           line.logAfter >> line.scriptLine >> line.shown)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);

    const Line& busy = lines[0];
    EXPECT_EQ(busy.ticks, 2);
    EXPECT_GE(busy.tickCpu, 6000);
    EXPECT_GE(busy.tickWall, busy.tickCpu);
    EXPECT_EQ(busy.frame, 1);
    EXPECT_GE(busy.frameWall, 15000);
    EXPECT_LT(busy.frameCpu, busy.frameWall / 2) << "a sleep is no work of the thread";
    EXPECT_GE(busy.passWall, busy.tickWall + busy.frameWall);
    EXPECT_GE(busy.passCpu, busy.tickCpu);
    EXPECT_EQ(busy.logAfter - busy.logBefore, 2) << "a line a tick";
    EXPECT_EQ(busy.scriptLine, 2) << "the first step ran, the quit waits for its tick";

    const Line& idle = lines[1];
    // The fake clock stood still between the two passes, so this gap comes from real time: the
    // busy pass slept 15 ms in its frame.
    EXPECT_GE(idle.startMs - busy.startMs, 15.0);
    EXPECT_EQ(idle.ticks, 0);
    EXPECT_EQ(idle.frame, 0);
    EXPECT_EQ(idle.frameWall, 0);
    EXPECT_EQ(idle.logBefore, busy.logAfter);
    EXPECT_EQ(idle.logAfter, idle.logBefore);
    EXPECT_EQ(idle.shown, static_cast<long>(RenaiFrameTimes::Shown::Unchanged));
}

TEST(ClientStartTest, DataFileProgressReportsPastItsThresholdAndStopsAtItsEnd)
{
    ClientTestFolder();
    RenaiClient* client = RenaiClient::GetSingleton();
    client->SetProgressBar(0);
    client->SetProgressTextMinor("before");
    client->BeginDataFileProgress(35, 70, 35, 223);
    // The bar follows 35 + 35 * count / 223 in whole numbers. Count 6 gives 35 and reports
    // nothing, 7 gives 36, 112 gives 35 + 17 = 52, and 250 would give 74 but stays at the end
    // value 70. The counts rise from case to case because calls add up.
    const struct
    {
        int count;
        int bar;
        const char* minor;
    } cases[] = {
        {1, 0, "before"},
        {6, 0, "before"},
        {7, 36, "7 out of 223"},
        {112, 52, "112 out of 223"},
        {223, 70, "223 out of 223"},
        {250, 70, "250 out of 223"},
    };
    int count = 0;
    for (const auto& c : cases)
    {
        while (count < c.count)
        {
            RenaiClient::DataFileLoadCallback(nullptr, client);
            ++count;
        }
        const RenaiClient::Progress progress = client->GetProgress();
        EXPECT_EQ(progress.value, c.bar) << c.count;
        EXPECT_EQ(progress.minor, c.minor) << c.count;
    }
}

TEST(ClientStartTest, ProgressTextsKeepAtMost79Characters)
{
    RenaiClient* client = RenaiClient::GetSingleton();
    const std::string longText(200, 'x');
    client->SetProgressTextMajor(longText.c_str());
    EXPECT_EQ(client->GetProgress().major, std::string(79, 'x'));
}

TEST(ClientStartTest, CheckConfigAcceptsOnlyTheThreeScreenSizes)
{
    ClientTestFolder();
    RenaiConfig* config = RenaiConfig::GetSingleton();
    // The width alone picks the size: 800 gives 800 x 600 whatever the height was, 640 gives 640 x
    // 480, and other widths, zero and negative ones among them, give 1024 x 768.
    const struct
    {
        int w, h, expectedW, expectedH;
    } cases[] = {
        {800, 768, 800, 600},   {1280, 1024, 1024, 768}, {640, 480, 640, 480},
        {1024, 600, 1024, 768}, {0, 0, 1024, 768},       {1024, 768, 1024, 768},
        {800, 600, 800, 600},   {640, 768, 640, 480},    {-800, 600, 1024, 768},
    };
    for (const auto& c : cases)
    {
        config->SetInt("ScreenWidth", c.w);
        config->SetInt("ScreenHeight", c.h);
        RenaiClient::GetSingleton()->CheckConfig();
        EXPECT_EQ(config->GetInt("ScreenWidth"), c.expectedW) << c.w << "x" << c.h;
        EXPECT_EQ(config->GetInt("ScreenHeight"), c.expectedH) << c.w << "x" << c.h;
    }
    // The configuration is a singleton, so the last size tried would otherwise stay for the tests
    // that follow.
    config->SetInt("ScreenWidth", 1024);
    config->SetInt("ScreenHeight", 768);
}

TEST(ClientStartTest, OpenGLStateForTheGame)
{
    ASSERT_TRUE(ClientTestContext());
    // Switched on beforehand so that the depth test found off below is the work of InitOpenGL and
    // not just the default of a new context.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    RenaiClient::GetSingleton()->InitOpenGL();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint twoSided = 0;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    EXPECT_EQ(twoSided, GL_TRUE);
    GLfloat ambient[4] = {};
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[0], 0.5f);
    EXPECT_FLOAT_EQ(ambient[3], 1.0f);
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    // Lighting is context state and would colour whatever is drawn next in this context.
    glDisable(GL_LIGHTING);
}
