#include "Engine/egcalendar.h"

#include <gtest/gtest.h>

namespace {

class EgCalendarTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(calendar.Init(nullptr, EgDate(1, 5, 1), EgDate(3, 12, 31)), 0); }
    EgCalendar calendar;
};

TEST(EgCalendarNewTest, EmptyUntilInit)
{
    EgCalendar calendar;
    EXPECT_EQ(calendar.GetSlotCount(), 0u);
    EXPECT_EQ(calendar.GetCurrentDate(), EgDate(0, 1, 1));
    EXPECT_EQ(calendar.GetStartDate(), EgDate());
}

TEST_F(EgCalendarTest, OneSlotPerDayStartingOnSunday)
{
    EXPECT_EQ(calendar.GetSlotCount(), 975u);
    EXPECT_EQ(calendar.GetCurrentDate(), EgDate(1, 5, 1));
    EXPECT_EQ(calendar.GetDayOfWeek(EgDate(1, 5, 1)), EG_DAY_SUNDAY);
    EXPECT_EQ(calendar.GetDayOfWeek(EgDate(1, 5, 2)), EG_DAY_MONDAY);
    EXPECT_EQ(calendar.GetDayOfWeek(EgDate(1, 5, 7)), EG_DAY_SATURDAY);
    EXPECT_EQ(calendar.GetDayOfWeek(EgDate(1, 5, 8)), EG_DAY_SUNDAY);
    // 974 days after the start: 974 % 7 == 1, one day past a Sunday.
    EXPECT_EQ(calendar.GetDayOfWeek(EgDate(3, 12, 31)), EG_DAY_MONDAY);
}

TEST_F(EgCalendarTest, DaysOutsideTheRangeHaveNoSlot)
{
    for (EgDate d : {EgDate(1, 4, 30), EgDate(4, 1, 1), EgDate(1, 13, 1), EgDate()}) {
        EXPECT_EQ(calendar.GetDayOfWeek(d), EG_DAY_NONE);
        EXPECT_EQ(calendar.GetDateEventId(d), 0u);
        EXPECT_EQ(calendar.GetDateTag(d), 0);
        EXPECT_EQ(calendar.AddEventId(d, 9), -1);
    }
    EXPECT_EQ(calendar.GetSlotCount(), 975u);
}

TEST_F(EgCalendarTest, TagAndClearWalks)
{
    EXPECT_EQ(calendar.TagCalendar(EgDate(1, 6, 1), EgDate(1, 6, 1), 4), 0);
    EXPECT_EQ(calendar.GetDateTag(EgDate(1, 6, 1)), 4);
    EXPECT_EQ(calendar.GetDateTag(EgDate(1, 6, 2)), 0);

    // Across the end: tags up to the end, then fails.
    EXPECT_EQ(calendar.TagCalendar(EgDate(3, 12, 30), EgDate(4, 1, 2), 7), -1);
    EXPECT_EQ(calendar.GetDateTag(EgDate(3, 12, 30)), 7);
    EXPECT_EQ(calendar.GetDateTag(EgDate(3, 12, 31)), 7);

    // First after last changes nothing.
    EXPECT_EQ(calendar.TagCalendar(EgDate(1, 7, 2), EgDate(1, 7, 1), 9), 0);
    EXPECT_EQ(calendar.GetDateTag(EgDate(1, 7, 1)), 0);

    calendar.AddEventId(EgDate(1, 6, 1), 11);
    calendar.AddEventId(EgDate(1, 6, 3), 12);
    EXPECT_EQ(calendar.ClearCalendar(EgDate(1, 5, 31), EgDate(1, 6, 2)), 0);
    EXPECT_EQ(calendar.GetDateTag(EgDate(1, 6, 1)), 0);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 6, 1)), 0u);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 6, 3)), 12u);
    EXPECT_EQ(calendar.ClearCalendar(EgDate(1, 4, 30), EgDate(1, 6, 3)), -1);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 6, 3)), 12u);
}

TEST_F(EgCalendarTest, RemoveEventIdFromTheCurrentDateOn)
{
    for (EgDate d : {EgDate(1, 5, 3), EgDate(1, 5, 10), EgDate(2, 1, 1)}) {
        calendar.AddEventId(d, 42);
    }
    calendar.AddEventId(EgDate(1, 5, 11), 43);
    calendar.SetCurrentDate(EgDate(1, 5, 10));
    calendar.RemoveEventId(42);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 5, 3)), 42u);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 5, 10)), 0u);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(2, 1, 1)), 0u);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 5, 11)), 43u);

    // A current date set outside the range (a script can) neither crashes nor clears too much.
    calendar.SetCurrentDate(EgDate(9, 1, 1));
    calendar.RemoveEventId(43);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 5, 11)), 43u);
    calendar.SetCurrentDate(EgDate(0, 1, 1));
    calendar.RemoveEventId(43);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 5, 11)), 0u);
}

}  // namespace
