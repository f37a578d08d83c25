#include "clientenv.h"

#include "Datafile/datafile.h"
#include "Main/client.h"
#include "Main/config.h"
#include "Platform/platclock.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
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
        myDirty = true;
        myClient->Update();
        myDirty = false;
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
    theNow += 20;
    myClient->Update();
    EXPECT_EQ(Ticks(), 1) << "time counts again from the earlier reading";
}

TEST_F(ClientLoopTest, FramesFollowTheRedrawRequestAndTheInterval)
{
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

TEST(ClientStartTest, DataFileProgressReportsPastItsThresholdAndStopsAtItsEnd)
{
    ClientTestFolder();
    RenaiClient* client = RenaiClient::GetSingleton();
    client->SetProgressBar(0);
    client->SetProgressTextMinor("before");
    client->BeginDataFileProgress(35, 70, 35, 223);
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
    config->SetInt("ScreenWidth", 1024);
    config->SetInt("ScreenHeight", 768);
}

TEST(ClientStartTest, OpenGLStateForTheGame)
{
    ASSERT_TRUE(ClientTestContext());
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
    glDisable(GL_LIGHTING);
}
