/*
 * Checks dates made of year, month and day in a calendar where every year has 365 days. Dates are
 * stepped by days, converted to and from a scalar day count, compared, and mapped to sun signs and
 * names. Constructors accept impossible months and days, so several tests pin down how such dates
 * behave when they are stepped, compared or given a sign.
 */
#include "Engine/egdate.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct StepCase
{
    EgDate from;
    int32_t days;
    EgDate expected;
};

TEST(EgDateTest, DayArithmetic)
{
    // Each row is checked forwards and backwards. The 974 days are 244 to the end of year 1 plus
    // two years of 365, and February 28 is followed directly by March 1.
    const StepCase cases[] = {
        {EgDate(1, 12, 31), 1, EgDate(2, 1, 1)},    {EgDate(1, 3, 1), -1, EgDate(1, 2, 28)},
        {EgDate(2, 1, 1), -1, EgDate(1, 12, 31)},   {EgDate(1, 5, 1), 0, EgDate(1, 5, 1)},
        {EgDate(1, 5, 1), 365, EgDate(2, 5, 1)},    {EgDate(1, 5, 1), 974, EgDate(3, 12, 31)},
        {EgDate(3, 12, 31), -974, EgDate(1, 5, 1)}, {EgDate(1, 2, 28), 1, EgDate(1, 3, 1)},
    };
    for (const StepCase& c : cases)
    {
        EXPECT_EQ(c.from + c.days, c.expected) << c.from.GetScalar() << " + " << c.days;
        EXPECT_EQ(c.expected - c.days, c.from) << c.expected.GetScalar() << " - " << c.days;
    }
    const EgDate d(2, 6, 15);
    EXPECT_EQ(d - (-3), d + 3);
    EXPECT_EQ(d + (-3), d - 3);
}

TEST(EgDateTest, IncrementAndDecrementReturnNewOrOldDate)
{
    EgDate d(1, 12, 31);
    // Each line works on the date the one before it left, so their order matters. The postfix
    // forms return the old date, the prefix forms the new one.
    EXPECT_EQ(d++, EgDate(1, 12, 31));
    EXPECT_EQ(d, EgDate(2, 1, 1));
    EXPECT_EQ(--d, EgDate(1, 12, 31));
    EXPECT_EQ(d--, EgDate(1, 12, 31));
    EXPECT_EQ(d, EgDate(1, 12, 30));
    EXPECT_EQ(++d, EgDate(1, 12, 31));
}

TEST(EgDateTest, Scalars)
{
    EXPECT_EQ(EgDate(1, 1, 1).GetScalar(), 366);
    // The scalar is year * 365 plus the day of the year: 365 + 365 = 730. Since 730 / 365 is
    // already 2, the last day of a year is the edge case for converting back.
    EXPECT_EQ(EgDate(1, 12, 31).GetScalar(), 730);
    EXPECT_EQ(EgDate(730), EgDate(1, 12, 31));
    EXPECT_EQ(EgDate(731), EgDate(2, 1, 1));
    EXPECT_EQ(EgDate(366), EgDate(1, 1, 1));

    int32_t y = -1, m = -1, dd = -1;
    SerdesScalarToDate(731, &y, &m, &dd);
    EXPECT_EQ(EgDate(y, m, dd), EgDate(2, 1, 1));
    SerdesScalarToDate(731, nullptr, nullptr, nullptr);  // null outputs are allowed

    // Every scalar over four years converts to a valid date and back, one day apart each.
    EgDate previous(0);
    // Scalars 1 to 1460 run from 0-1-1 to 3-12-31; scalar 0 is the day before.
    for (int32_t s = 1; s <= 4 * 365; ++s)
    {
        EgDate d;
        // Assigning an integer is tested here, next to the constructor used above.
        d = s;
        ASSERT_EQ(d.GetScalar(), s);
        ASSERT_GE(d.month, 1);
        ASSERT_LE(d.month, 12);
        ASSERT_GE(d.day, 1);
        ASSERT_LE(d.day, EgDate::theDaysOfMonth[d.month]);
        // The increment sits inside the check, so previous moves on by exactly one day per round.
        ASSERT_EQ(++previous, d);
    }
}

TEST(EgDateTest, ComparisonsAreLexicographic)
{
    const EgDate a(1, 12, 31), b(2, 1, 1), c(2, 1, 2);
    EXPECT_TRUE(a < b && b < c && a <= a && c > b && c >= c && a != b && a == EgDate(1, 12, 31));
    EXPECT_FALSE(b < a || a > b || b <= a || a >= b);
    // Unchecked dates still order by their fields.
    EXPECT_LT(EgDate(1, 12, 31), EgDate(1, 13, 1));
}

TEST(EgDateTest, SunSignsAtEveryRangeBoundary)
{
    struct Boundary
    {
        int month, day, sign;
    };
    // Rows pair the last day of a sign with the first day of the next. Sign 10 runs across the
    // year's end, from December 23 to January 20. A month or day that does not exist gives 0.
    const Boundary cases[] = {
        {3, 20, 12}, {3, 21, 1},  {4, 20, 1},  {4, 21, 2},  {5, 21, 2},  {5, 22, 3},   {6, 21, 3},
        {6, 22, 4},  {7, 22, 4},  {7, 23, 5},  {8, 21, 5},  {8, 22, 6},  {9, 23, 6},   {9, 24, 7},
        {10, 23, 7}, {10, 24, 8}, {11, 22, 8}, {11, 23, 9}, {12, 22, 9}, {12, 23, 10}, {12, 31, 10},
        {1, 1, 10},  {1, 20, 10}, {1, 21, 11}, {2, 19, 11}, {2, 20, 12}, {13, 5, 0},   {1, 0, 0},
    };
    for (const Boundary& c : cases)
    {
        EXPECT_EQ(EgDate(0, c.month, c.day).GetSunSign(), c.sign) << c.month << "/" << c.day;
    }
    // Day 0 is no day of any month.
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(EgDate(0, month, 0).GetSunSign(), 0) << month;
}

TEST(EgDateTest, UncheckedDatesStepWithoutReadingOutsideTheTables)
{
    // Month 13 has length 0, so day 5 is already past its end; the step goes to the next month,
    // which wraps to January of year 2.
    EXPECT_EQ(EgDate(1, 13, 5) + 1, EgDate(2, 1, 1));
    EXPECT_EQ(EgDate(1, 5, 0) + 1, EgDate(1, 5, 1));
    EXPECT_EQ(EgDate(1, 5, 0) + 2, EgDate(1, 5, 2));
    EXPECT_EQ(EgDate(1, 40, 1) + 1, EgDate(2, 1, 1));
    EgDate odd(1, -7, 3);
    ++odd;  // month length 0: moves to the next month
    EXPECT_EQ(odd, EgDate(1, -6, 1));
    EgDate far(1, 99, 1);
    --far;  // previous month outside the table
    // The month stepped back into has length 0, so the day becomes 0.
    EXPECT_EQ(far, EgDate(1, 98, 0));
}

TEST(EgDateTest, NameTables)
{
    EXPECT_STREQ(EgDate::theMonthNames[0], "Invalid");
    EXPECT_STREQ(EgDate::theMonthNames[9], "September");
    EXPECT_STREQ(EgDate::theMonthNamesAbbreviated[6], "June");
    EXPECT_STREQ(EgDate::theMonthNamesAbbreviated[9], "Sept");
    const struct
    {
        int n;
        // The table is indexed by the day itself. 11 to 13 take "th", although 21 to 23 follow
        // their last digit.
        const char* name;
    } ordinals[] = {{0, "0th"},   {1, "1st"},   {2, "2nd"},   {3, "3rd"},
                    {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"},
                    {22, "22nd"}, {23, "23rd"}, {31, "31st"}};
    for (const auto& o : ordinals)
    {
        EXPECT_STREQ(EgDate::theDayNames[o.n], o.name);
    }
    // Entry 0 is 31, the length of December, the month before January, while entry 13 is 0.
    EXPECT_EQ(EgDate::theDaysOfMonth[0], 31);
    EXPECT_EQ(EgDate::theDaysOfMonth[2], 28);
    EXPECT_EQ(EgDate::theDaysOfMonth[13], 0);
}

}  // namespace
