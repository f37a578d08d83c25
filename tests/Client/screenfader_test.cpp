/*
 * Drives the singleton screen fader by hand through Tick and Draw and checks its level, its state,
 * the engine's busy count and the completion callback. Fader and engine outlive a test, so the
 * fixture brings them to a clear, idle picture before and after each one. Tick moves a fade on,
 * while Draw stands for the frame that shows the black picture, and a callback pending after a
 * fade-out needs both.
 */
#include "clientenv.h"

#include "Main/engine.h"
#include "Main/screenfader.h"

#include <gtest/gtest.h>

namespace {
class ScreenFaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ClientTestContext());
        myFader = RenaiScreenFader::GetSingleton();
        // Bring the fader back to a clear, idle picture.
        myFader->SetCompletionCallback(nullptr, nullptr);
        // The callback is cleared first, so finishing this fade cannot call into an earlier test's
        // data.
        myFader->FadeIn(true);
        TickUntilDone();
        myFader->Draw();
        ASSERT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
    }

    // The next test finds a clear picture, idle, with no black frame owed.
    void TearDown() override
    {
        myFader->Reset();
        myFader->FadeIn(true);
        TickUntilDone();
        EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
    }

    void TickUntilDone()
    {
        // A full fade takes 42 ticks, so 100 is ample, and the cap keeps a fader that never
        // finishes from hanging the run.
        for (int i = 0; i < 100 && !myFader->IsDone(); ++i)
            myFader->Tick();
    }

    static void Count(void* data) { ++*static_cast<int*>(data); }

    RenaiScreenFader* myFader = nullptr;
};
}  // namespace

TEST_F(ScreenFaderTest, AnimatedFadeOutTakes42Ticks)
{
    myFader->FadeOut(false);
    EXPECT_TRUE(RenaiEngine::GetSingleton()->IsBusy());
    for (int i = 0; i < 41; ++i)
        myFader->Tick();
    // The level fits a step of 0.024 a tick: 1 - 41 * 0.024 = 0.016. One more step would pass
    // zero, so the 42nd tick has to stop at exactly 0.
    EXPECT_NEAR(myFader->GetLevel(), 0.016f, 0.001f);
    EXPECT_EQ(myFader->GetState(), RenaiScreenFader::STATE_FADING_OUT);
    EXPECT_TRUE(myFader->IsFaded());
    myFader->Tick();
    EXPECT_EQ(myFader->GetLevel(), 0.0f);
    EXPECT_TRUE(myFader->IsDone());
    EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy());

    myFader->FadeIn(false);
    for (int i = 0; i < 41; ++i)
        myFader->Tick();
    EXPECT_TRUE(myFader->IsFaded());
    myFader->Tick();
    EXPECT_FALSE(myFader->IsFaded());
    EXPECT_TRUE(myFader->IsDone());
}

TEST_F(ScreenFaderTest, InstantFadeFinishesOnTheNextTick)
{
    myFader->FadeOut(true);
    EXPECT_EQ(myFader->GetLevel(), 0.0f);
    EXPECT_FALSE(myFader->IsDone());
    myFader->Tick();
    EXPECT_TRUE(myFader->IsDone());
    EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
}

TEST_F(ScreenFaderTest, CallbackWaitsForABlackFrameAndAnIdleEngine)
{
    int calls = 0;
    // The fader is given the address of a local, so the callback has to fire before the test
    // returns.
    myFader->SetCompletionCallback(&Count, &calls);
    myFader->FadeOut(true);
    myFader->Tick();  // level reaches 0
    EXPECT_EQ(myFader->GetState(), RenaiScreenFader::STATE_CALLBACK_PENDING);
    EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
    myFader->Tick();
    EXPECT_EQ(calls, 0) << "no frame has shown the black picture yet";

    myFader->Draw();
    RenaiEngine::GetSingleton()->SetBusy(nullptr);
    myFader->Tick();
    EXPECT_EQ(calls, 0) << "the engine is busy";
    RenaiEngine::GetSingleton()->UnsetBusy(nullptr);
    myFader->Tick();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(myFader->IsDone());
    myFader->Tick();
    EXPECT_EQ(calls, 1) << "the callback is one-shot";
}

// A fade-in that reaches full level before any frame showed the black picture still calls back.
TEST_F(ScreenFaderTest, AFadeInFinishedBeforeTheBlackFrameStillCallsBack)
{
    myFader->FadeOut(true);
    myFader->Tick();
    int calls = 0;
    myFader->SetCompletionCallback(&Count, &calls);
    myFader->FadeIn(true);
    myFader->Tick();
    myFader->Draw();
    myFader->Tick();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(myFader->IsDone());
}

TEST_F(ScreenFaderTest, FadeStartedDuringAFadeHoldsOneBusyCount)
{
    myFader->FadeOut(false);
    // Ten ticks leave the fade-out part way, so the calls below interrupt a running fade.
    for (int i = 0; i < 10; ++i)
        myFader->Tick();
    myFader->FadeIn(false);
    myFader->FadeOut(false);
    TickUntilDone();
    EXPECT_TRUE(myFader->IsDone());
    EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy()) << "the busy count must be balanced";
}
