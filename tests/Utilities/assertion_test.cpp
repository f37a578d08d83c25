#include "Utilities/assertion.h"

#include <gtest/gtest.h>

TEST(AssertionDeathTest, PrintsFileLineAndExpressionThenAborts)
{
    int two = 2;
    EXPECT_DEATH(RENAI_ASSERT(two == 3), "assertion_test.cpp:[0-9]+: failed assertion `two == 3'");
}

TEST(Assertion, HoldingConditionDoesNothing)
{
    int two = 2;
    RENAI_ASSERT(two == 2);
    SUCCEED();
}
