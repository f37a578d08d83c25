/*
 * Checks a calendar that keeps one slot per day between two dates, each holding an event id and a
 * tag, plus a current date. Init fixes the range and must come first; after that, ids and tags are
 * set by date, walked over ranges and read back. The save and load tests pass the slots through a
 * temporary file into a second calendar with its own Init. The last test gives the calendar an
 * engine, through which Normalize tells known events from unknown ones.
 */
#include "Engine/egcalendar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "SerDes/serdes.h"
#include "scripttestsupport.h"

namespace {

// Each test gets a fresh calendar of its own, so ids and tags never leak from one test to the
// next. No engine is passed, as these tests deal with slots and dates alone.
class EgCalendarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(calendar.Init(nullptr, EgDate(1, 5, 1), EgDate(3, 12, 31)), 0);
    }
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
    // Years have 365 days: 245 days from May 1 to December 31, plus two full years, make 245 + 730
    // = 975 slots, both ends included.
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
    // The day before the start, the day after the end, a month that does not exist and a default
    // date. Reads give neutral values, while adding an id reports -1.
    for (EgDate d : {EgDate(1, 4, 30), EgDate(4, 1, 1), EgDate(1, 13, 1), EgDate()})
    {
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

    // June 1 holds both a tag and an id, so clearing has to reset both. June 3 lies one day past
    // the cleared range and must keep its id.
    calendar.AddEventId(EgDate(1, 6, 1), 11);
    calendar.AddEventId(EgDate(1, 6, 3), 12);
    EXPECT_EQ(calendar.ClearCalendar(EgDate(1, 5, 31), EgDate(1, 6, 2)), 0);
    EXPECT_EQ(calendar.GetDateTag(EgDate(1, 6, 1)), 0);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 6, 1)), 0u);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 6, 3)), 12u);
    // This walk begins on a day without a slot and fails there, before it reaches June 3, so id 12
    // survives.
    EXPECT_EQ(calendar.ClearCalendar(EgDate(1, 4, 30), EgDate(1, 6, 3)), -1);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 6, 3)), 12u);
}

TEST_F(EgCalendarTest, RemoveEventIdFromTheCurrentDateOn)
{
    for (EgDate d : {EgDate(1, 5, 3), EgDate(1, 5, 10), EgDate(2, 1, 1)})
    {
        calendar.AddEventId(d, 42);
    }
    calendar.AddEventId(EgDate(1, 5, 11), 43);
    // Removal includes the current date itself: May 10 loses id 42, while May 3, already past,
    // keeps it. Id 43 shows that other ids are left alone.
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
    // With a current date before the start, removal still covers the range from its first day, so
    // id 43 goes now.
    calendar.SetCurrentDate(EgDate(0, 1, 1));
    calendar.RemoveEventId(43);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 5, 11)), 0u);
}

}  // namespace

namespace {

std::string TempPath(const char* name)
{
    // The process id keeps test processes that run at the same time from sharing a file.
    return testing::TempDir() + "egcalendar_" + std::to_string(getpid()) + "_" + name;
}

int SaveTo(EgCalendar& calendar, const std::string& path)
{
    SerdesContext* ctx = SerdesCreateContextForWrite(path.c_str(), 0);
    if (ctx == nullptr)
    {
        // -2 marks a file that could not be opened, apart from the -1 that the tests expect from a
        // failed load.
        return -2;
    }
    const int result = calendar.Save(ctx);
    SerdesDestroyContext(ctx);
    return result;
}

int LoadFrom(EgCalendar& calendar, const std::string& path)
{
    SerdesContext* ctx = SerdesCreateContextForRead(path.c_str(), 0);
    if (ctx == nullptr)
    {
        return -2;
    }
    const int result = calendar.Load(ctx);
    SerdesDestroyContext(ctx);
    return result;
}

TEST_F(EgCalendarTest, SaveThenLoadReproducesIdsTagsAndCurrentDate)
{
    // The data sits on the first day, on a day in the middle and on the last day, so a shifted or
    // shortened slot range would show. The negative tag checks that the sign survives.
    calendar.AddEventId(EgDate(1, 5, 1), 5);
    calendar.AddEventId(EgDate(2, 2, 28), 6);
    calendar.TagCalendar(EgDate(3, 12, 31), EgDate(3, 12, 31), -3);
    calendar.SetCurrentDate(EgDate(2, 2, 27));
    const std::string path = TempPath("roundtrip");
    ASSERT_EQ(SaveTo(calendar, path), 0);

    EgCalendar loaded;
    loaded.Init(nullptr, EgDate(1, 5, 1), EgDate(3, 12, 31));
    ASSERT_EQ(LoadFrom(loaded, path), 0);
    EXPECT_EQ(loaded.GetCurrentDate(), EgDate(2, 2, 27));
    for (EgDate d = EgDate(1, 5, 1); d <= EgDate(3, 12, 31); ++d)
    {
        ASSERT_EQ(loaded.GetDateEventId(d), calendar.GetDateEventId(d));
        ASSERT_EQ(loaded.GetDateTag(d), calendar.GetDateTag(d));
    }

    // A calendar without the saved days and a cut file both fail.
    EgCalendar shorter;
    // This range ends after 245 slots, so the id saved for 2-2-28 and the tag for 3-12-31 have no
    // day to go to.
    shorter.Init(nullptr, EgDate(1, 5, 1), EgDate(1, 12, 31));
    EXPECT_EQ(LoadFrom(shorter, path), -1);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5);
    EgCalendar cut;
    cut.Init(nullptr, EgDate(1, 5, 1), EgDate(3, 12, 31));
    EXPECT_EQ(LoadFrom(cut, path), -1);
    std::filesystem::remove(path);
}

}  // namespace

namespace {

// An engine whose events are given by the test.
class EventEngine : public ScriptTestEngine
{
public:
    SerdesEvent* GetEvent(uint32_t id) override
    {
        // The pointer leads into the map, whose elements stay in place when others are added. An
        // id without an entry gives null, which stands for an unknown event.
        auto it = myEvents.find(id);
        return it != myEvents.end() ? &it->second : nullptr;
    }
    std::map<uint32_t, SerdesEvent> myEvents;
};

TEST(EgCalendarNormalizeTest, ClearsUnknownAndTypeZeroEvents)
{
    EventEngine engine;
    engine.myEvents[1] = SerdesEvent{};
    engine.myEvents[1].scalars.type = SERDES_EVENT_TYPE_AUTO;
    engine.myEvents[2] = SerdesEvent{};
    engine.myEvents[2].scalars.type = 0;
    EgCalendar calendar;
    // Normalize needs the engine to look up ids. Id 1 has a type and stays, id 2 has type 0 and id
    // 3 has no event, so both of those are cleared.
    calendar.Init(&engine, EgDate(1, 5, 1), EgDate(1, 5, 31));
    calendar.AddEventId(EgDate(1, 5, 2), 1);
    calendar.AddEventId(EgDate(1, 5, 3), 2);
    calendar.AddEventId(EgDate(1, 5, 4), 3);
    EXPECT_EQ(calendar.Normalize(), 0);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 5, 2)), 1u);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 5, 3)), 0u);
    EXPECT_EQ(calendar.GetDateEventId(EgDate(1, 5, 4)), 0u);
}

}  // namespace
