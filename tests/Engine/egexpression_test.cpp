/*
 * Runs small postfix expressions through the engine's evaluator and compares the single number
 * each one leaves. Operands come before their operator, so {2, 5, Op(5)} means 2 - 5. Every check
 * goes through Evaluate, which wraps the items in a list and hands it to the engine with a date.
 * The random generator is global state, so the dice test seeds it before relying on exact draws.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Utilities/rng.h"
#include "scripttestsupport.h"

namespace {

// The status check is EXPECT rather than ASSERT because gtest's fatal checks cannot return from a
// function with a result. After a failed evaluation the caller therefore still compares the
// returned value.
double Evaluate(EgSerdes& engine, std::initializer_list<ExpItem> items,
                EgDate date = EgDate(1, 5, 1))
{
    OwnedList exp(items);
    // A value that no case expects, so an evaluation that never writes its result shows up in the
    // comparison.
    double out = -12345;
    EXPECT_EQ(engine.EvaluateExp(nullptr, date, exp.get(), &out), EG_OK);
    return out;
}

// The initializer_list does not own its items. They live as long as the table only because the
// table is a braced local array; copying a case out of that scope would leave the list dangling.
struct ExpCase
{
    const char* name;
    std::initializer_list<ExpItem> items;
    double expected;
};

TEST(EgExpressionTest, OperatorTable)
{
    ScriptTestEngine engine;
    // The remainder takes the sign of the left operand: 7 by -3 gives 1. In the halves row -2.5
    // rounds to -3 and -0.5 to -1, so both negations give 0; rounding -0.5 to 0 would make the sum
    // 1. The date scalar of 1 May year 1 is 365 + 120 + 1 = 486.
    const ExpCase cases[] = {
        {"minus", {Num(2), Num(5), Op(5)}, -3},
        {"divide", {Num(2), Num(5), Op(7)}, 0.4},
        {"plus", {Num(2), Num(5), Op(4)}, 7},
        {"times", {Num(2), Num(5), Op(6)}, 10},
        {"remainder", {Num(7), Num(-3), Op(8)}, 1},
        {"power", {Num(2), Num(10), Op(9)}, 1024},
        {"select unrounded", {Num(0.4), Num(10), Num(20), Op(3)}, 10},
        {"select zero", {Num(0), Num(10), Num(20), Op(3)}, 20},
        {"not rounds", {Num(0.4), Op(19)}, 1},
        {"not", {Num(0.6), Op(19)}, 0},
        {"or rounds", {Num(0.4), Num(0.4), Op(10)}, 0},
        {"or", {Num(0), Num(-0.6), Op(10)}, 1},
        {"and", {Num(1), Num(0.4), Op(11)}, 0},
        {"and both", {Num(1), Num(2), Op(11)}, 1},
        {"equal", {Num(3), Num(3), Op(12)}, 1},
        {"not equal", {Num(3), Num(3), Op(13)}, 0},
        {"less", {Num(2), Num(3), Op(14)}, 1},
        {"less equal", {Num(3), Num(3), Op(15)}, 1},
        {"greater", {Num(2), Num(3), Op(16)}, 0},
        {"greater equal", {Num(2), Num(3), Op(17)}, 0},
        {"negate", {Num(2.5), Op(18)}, -2.5},
        {"halves away from zero", {Num(-2.5), Op(19), Num(-0.5), Op(19), Op(4)}, 0},
        {"date scalar", {Op(33)}, 486},
        {"day", {Op(35)}, 1},
        {"month", {Op(36)}, 5},
        {"year", {Op(37)}, 1},
    };
    for (const ExpCase& c : cases)
    {
        EXPECT_NEAR(Evaluate(engine, c.items), c.expected, 1e-6) << c.name;
    }
    // Each evaluation must take its own result off the shared stack, or leftovers would pile up
    // across calls.
    EXPECT_TRUE(engine.GetEvaluationStack().empty());
}

TEST(EgExpressionTest, DivisionByZeroAndNotANumberAreDefined)
{
    ScriptTestEngine engine;
    EXPECT_TRUE(std::isinf(Evaluate(engine, {Num(1), Num(0), Op(7)})));
    EXPECT_LT(Evaluate(engine, {Num(-1), Num(0), Op(7)}), 0);
    EXPECT_TRUE(std::isnan(Evaluate(engine, {Num(0), Num(0), Op(7)})));
    // NaN: equal gives 0, differs gives 1, select takes it as true, rounding gives 0.
    EXPECT_EQ(Evaluate(engine, {Num(0), Num(0), Op(7), Num(0), Num(0), Op(7), Op(12)}), 0);
    EXPECT_EQ(Evaluate(engine, {Num(0), Num(0), Op(7), Num(1), Op(13)}), 1);
    EXPECT_EQ(Evaluate(engine, {Num(0), Num(0), Op(7), Num(5), Num(6), Op(3)}), 5);
    EXPECT_EQ(Evaluate(engine, {Num(0), Num(0), Op(7), Op(19)}), 1);
    EXPECT_EQ(Evaluate(engine, {Num(1), Num(0), Op(7), Op(19)}), 0);
    // The product, 1e60, is finite but beyond any integer type. It must still count as nonzero, so
    // the negation gives 0.
    EXPECT_EQ(Evaluate(engine, {Num(1e30), Num(1e30), Op(6), Op(19)}), 0);
    EXPECT_TRUE(std::isnan(Evaluate(engine, {Num(1), Num(0), Op(8)})));
}

TEST(EgExpressionTest, DiceSumsDrawsOfTheRandomGenerator)
{
    ScriptTestEngine engine;
    // The same seed repeats the same draws, which makes the exact sums below predictable.
    Rng32SetSeed(1);
    EXPECT_EQ(Evaluate(engine, {Num(3), Num(6), Op(22)}), 7);  // draws 1, 1, 5
    Rng32SetSeed(1);
    EXPECT_EQ(Evaluate(engine, {Num(1), Num(6), Op(22)}), 1);
    for (int i = 0; i < 50; ++i)
    {
        const double roll = Evaluate(engine, {Num(3), Num(6), Op(22)});
        // A six-sided draw runs from 0 to 5, so three of them sum to between 0 and 3 * 5 = 15.
        EXPECT_GE(roll, 0);
        EXPECT_LE(roll, 15);
    }
    // Fewer than one side, or no draws: 0 without dividing by zero.
    const uint32_t seed = Rng32GetSeed();
    EXPECT_EQ(Evaluate(engine, {Num(3), Num(0), Op(22)}), 0);
    EXPECT_EQ(Evaluate(engine, {Num(3), Num(-4), Op(22)}), 0);
    EXPECT_EQ(Evaluate(engine, {Num(0), Num(0), Op(7), Num(6), Op(22)}), 0);
    // An unchanged seed shows that the three degenerate rolls drew nothing at all.
    EXPECT_EQ(Rng32GetSeed(), seed);
}

TEST(EgExpressionTest, CalendarQueries)
{
    ScriptTestEngine engine;
    engine.UseCalendar();
    EgCalendar* calendar = engine.GetCalendar();
    calendar->AddEventId(EgDate(1, 5, 3), 77);
    calendar->TagCalendar(EgDate(1, 5, 4), EgDate(1, 5, 4), 6);
    const double may3 = EgDate(1, 5, 3).GetScalar(), may4 = EgDate(1, 5, 4).GetScalar();
    const double before = EgDate(1, 4, 30).GetScalar(), after = EgDate(4, 1, 1).GetScalar();

    EXPECT_EQ(Evaluate(engine, {Num(may3), Op(20)}), 0);  // holds an event
    EXPECT_EQ(Evaluate(engine, {Num(may4), Op(20)}), 1);
    EXPECT_EQ(Evaluate(engine, {Num(before), Op(20)}), 0);
    EXPECT_EQ(Evaluate(engine, {Num(after), Op(20)}), 0);
    EXPECT_EQ(Evaluate(engine, {Num(may4), Op(21)}), 6);
    EXPECT_EQ(Evaluate(engine, {Num(after), Op(21)}), 0);
    // This operator takes no operand; the day comes from the date passed to the evaluation. A date
    // in year 9 gives 0.
    EXPECT_EQ(Evaluate(engine, {Op(34)}, EgDate(1, 5, 2)), EG_DAY_MONDAY);
    EXPECT_EQ(Evaluate(engine, {Op(34)}, EgDate(9, 5, 2)), 0);
}

// In turn: a missing operand, an empty expression, a value left over, and two operator codes that
// are refused. EXPECT_DEATH runs each statement in a child process, so the engine here survives
// for the next one.
TEST(EgExpressionDeathTest, MalformedExpressionsStopTheProgram)
{
    ScriptTestEngine engine;
    EXPECT_DEATH(Evaluate(engine, {Num(1), Op(4)}), "failed assertion");
    EXPECT_DEATH(Evaluate(engine, {}), "failed assertion");
    EXPECT_DEATH(Evaluate(engine, {Num(1), Num(2)}), "failed assertion");
    EXPECT_DEATH(Evaluate(engine, {Op(38)}), "failed assertion");
    EXPECT_DEATH(Evaluate(engine, {Op(0)}), "failed assertion");
}

}  // namespace
