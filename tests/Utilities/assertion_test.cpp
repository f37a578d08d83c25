#include "Utilities/assertion.h"

#include <gtest/gtest.h>

TEST(AssertionDeathTest, PrintsFileLineAndExpressionThenAborts)
{
    int two = 2;
    EXPECT_DEATH(RENAI_ASSERT(two == 3), "assertion_test.cpp:[0-9]+: failed assertion `two == 3'");
}

// Callers put work with side effects in the condition (RENAI_ASSERT(Run() == 0)): it must run
// exactly once, in every build, and a holding condition lets the program go on.
TEST(Assertion, ConditionRunsOnceAndAHoldingOneGoesOn)
{
    int runs = 0;
    RENAI_ASSERT(++runs == 1);
    EXPECT_EQ(runs, 1);
}
