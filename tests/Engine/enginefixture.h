// A story written to files with the story builder and a game started from it, for the tests of
// the scheduler, the state machine and save/load. Every event gets offset 0, condition 1 and
// acceptance 1 unless a test changes them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/egmain.h"
#include "Engine/egscheduler.h"
#include "Utilities/rng.h"
#include "storybuilder.h"

constexpr uint32_t kPlayer = EG_PLAYER_ID;

class EngineTest : public ::testing::Test
{
protected:
    SerdesCharacter* AddCharacter(uint32_t id, uint8_t hasMet, int16_t frequency)
    {
        SerdesCharacter* character = myVolatiles.AddCharacter(id, "First", "Last");
        character->stats.hasMet = hasMet;
        character->stats.frequency = frequency;
        return character;
    }

    SerdesEvent* AddEvent(uint32_t id, uint8_t type, uint32_t character = kPlayer)
    {
        SerdesEvent* event = myNonVolatiles.AddEvent(id, type, character, "event");
        ExpNum(&event->dateOffset, 0);
        ExpNum(&event->condition, 1);
        ExpNum(&event->dateAcceptable, 1);
        return event;
    }

    // Writes the story as it is now and starts a new game on a fresh engine with the random
    // state 1.
    EgMain& StartGame(EgDate start = EgDate(1, 5, 1), EgDate end = EgDate(3, 12, 31))
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        myNvPath = StoryTempPath(name + ".nv");
        myVolPath = StoryTempPath(name + ".v");
        myGlobalsPath = StoryTempPath(name + ".g");
        EXPECT_EQ(myNonVolatiles.Write(myNvPath, true, &myNvCrc), 0);
        EXPECT_EQ(myVolatiles.Write(myVolPath, true, &myVolCrc), 0);
        EXPECT_EQ(myGlobals.Write(myGlobalsPath, true, &myGlobalsCrc), 0);
        myEngines.push_back(std::make_unique<EgMain>());
        EgMain& engine = *myEngines.back();
        EXPECT_EQ(engine.Init(myNvPath.c_str(), myNvCrc, myGlobalsPath.c_str(), myGlobalsCrc,
                              nullptr, start, end),
                  0);
        EXPECT_EQ(engine.New(myVolPath.c_str(), myVolCrc, start, end), 0);
        Rng32SetSeed(1);
        return engine;
    }

    // A new game on an engine started before, from the volatile story file last written.
    int NewGame(EgMain& engine, EgDate start = EgDate(1, 5, 1), EgDate end = EgDate(3, 12, 31))
    {
        int result = engine.New(myVolPath.c_str(), myVolCrc, start, end);
        Rng32SetSeed(1);
        return result;
    }

    void TearDown() override
    {
        for (auto& engine : myEngines)
        {
            engine->Deinit();
        }
    }

    StoryBuilder myNonVolatiles;
    StoryBuilder myVolatiles;
    StoryBuilder myGlobals;

private:
    std::string myNvPath, myVolPath, myGlobalsPath;
    uint32_t myNvCrc = 0, myVolCrc = 0, myGlobalsCrc = 0;
    std::vector<std::unique_ptr<EgMain>> myEngines;
};
