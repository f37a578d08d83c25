/*
 * Does date arithmetic on fixed 365-day years by converting between year, month and day and a
 * single day number. Adding or subtracting days goes through Move, which jumps by day number for a
 * valid date and steps day by day while the date is invalid. The increment and decrement operators
 * take one such step directly. Comparisons work on the three fields, not on the day number, and
 * the ordering operators all derive from operator<.
 */
#include "Engine/egdate.h"

#include <tuple>

const int EgDate::theDaysOfMonth[16] = {31, 31, 28, 31, 30, 31, 30, 31,
                                        31, 30, 31, 30, 31, 0,  0,  0};

const char EgDate::theMonthNames[13][10] = {
    "Invalid", "January", "February",  "March",   "April",    "May",      "June",
    "July",    "August",  "September", "October", "November", "December",
};

const char EgDate::theMonthNamesAbbreviated[13][5] = {
    "Inv", "Jan", "Feb", "Mar", "Apr", "May", "June", "July", "Aug", "Sept", "Oct", "Nov", "Dec",
};

const char EgDate::theDayNames[32][6] = {
    "0th",  "1st",  "2nd",  "3rd",  "4th",  "5th",  "6th",  "7th",  "8th",  "9th",  "10th",
    "11th", "12th", "13th", "14th", "15th", "16th", "17th", "18th", "19th", "20th", "21st",
    "22nd", "23rd", "24th", "25th", "26th", "27th", "28th", "29th", "30th", "31st",
};

namespace {

// The stream library's own copy of the month lengths (index 0 = December).
const int daysOfMonth[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr int64_t kDaysPerYear = 365;

// Month length for stepping; a month outside the table has no days.
int MonthLength(int32_t month)
{
    return (month >= 0 && month < 16) ? EgDate::theDaysOfMonth[month] : 0;
}

bool IsValid(const EgDate& d)
{
    // The month is checked first because it indexes the table.
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= daysOfMonth[d.month];
}

// March gives 31 + 28 = 59. A month of 1 or less gives 0, and one above 12 gives the full 365.
int64_t DaysBeforeMonth(int32_t month)
{
    int64_t sum = 0;
    for (int32_t m = 1; m < month && m <= 12; ++m)
    {
        sum += daysOfMonth[m];
    }
    return sum;
}

int64_t ToScalar64(int32_t year, int32_t month, int32_t day)
{
    // Worked in 64 bits so that a large year cannot overflow the product. 1 March of year 1 is 365
    // + 59 + 1 = 425.
    return int64_t{year} * kDaysPerYear + DaysBeforeMonth(month) + day;
}

// Dates of scalars below 1 continue the same pattern backwards (floor division), so every
// scalar has exactly one date and converts back to itself.
void FromScalar64(int64_t scalar, EgDate* out)
{
    // Integer division truncates toward zero, so scalars below 1 need their own branch to round
    // down. Scalar 365 gives year 0 and r = 365, 31 December; scalar 0 gives year -1 and again r =
    // 365, the day before 1 January of year 0.
    int64_t year =
        scalar - 1 >= 0 ? (scalar - 1) / kDaysPerYear : -((kDaysPerYear - scalar) / kDaysPerYear);
    int64_t r = scalar - year * kDaysPerYear;  // 1..365
    int32_t month = 1;
    // The strict comparison keeps the last day inside its month: r = 31 stays 31 January, while r
    // = 32 becomes 1 February.
    while (month < 12 && daysOfMonth[month] < r)
    {
        r -= daysOfMonth[month];
        ++month;
    }
    out->year = static_cast<int32_t>(year);
    out->month = month;
    out->day = static_cast<int32_t>(r);
}

void StepForward(EgDate& d)
{
    d.day += 1;
    // A month of length 0 is left on the first step: day 5 of month 13 becomes 1 January of the
    // next year.
    if (d.day > MonthLength(d.month))
    {
        d.day = 1;
        d.month += 1;
        if (d.month > 12)
        {
            d.month = 1;
            d.year += 1;
        }
    }
}

void StepBack(EgDate& d)
{
    if (d.day == 1)
    {
        // The length is looked up before the month changes. From 1 January this reads index 0,
        // December's 31, and the block below then turns month 0 into month 12 of the year before.
        d.day = MonthLength(d.month - 1);
        d.month -= 1;
    }
    else
    {
        d.day -= 1;
    }
    if (d.month == 0)
    {
        d.month = 12;
        d.year -= 1;
    }
}

// Valid dates move through their scalar in one go. A date outside the table (month 13,
// day 0) is stepped by the day rules until it becomes valid, then moved the same way.
EgDate Move(EgDate date, int64_t days)
{
    // Each step uses up one of the requested days, so the jump below covers only the rest. Day 0
    // of March plus 5 steps to 1 March with 4 days left and ends on 5 March.
    while (days != 0 && !IsValid(date))
    {
        if (days > 0)
        {
            StepForward(date);
            --days;
        }
        else
        {
            StepBack(date);
            ++days;
        }
    }
    if (days != 0)
    {
        FromScalar64(ToScalar64(date.year, date.month, date.day) + days, &date);
    }
    return date;
}

struct SunSignRange
{
    int sign;
    int fromMonth, fromDay, toMonth, toDay;
};

// Both ends of a range are inclusive. Sign 10 has two rows because it crosses the year end and a
// row compares month and day only within one year.
const SunSignRange theSunSignRanges[] = {
    {1, 3, 21, 4, 20},   {2, 4, 21, 5, 21},    {3, 5, 22, 6, 21},  {4, 6, 22, 7, 22},
    {5, 7, 23, 8, 21},   {6, 8, 22, 9, 23},    {7, 9, 24, 10, 23}, {8, 10, 24, 11, 22},
    {9, 11, 23, 12, 22}, {10, 12, 23, 12, 31}, {10, 1, 1, 1, 20},  {11, 1, 21, 2, 19},
    {12, 2, 20, 3, 20},
};

}  // namespace

int32_t SerdesDateToScalar(int32_t year, int32_t month, int32_t day)
{
    return static_cast<int32_t>(ToScalar64(year, month, day));
}

void SerdesScalarToDate(int32_t scalar, int32_t* year, int32_t* month, int32_t* day)
{
    EgDate d;
    FromScalar64(scalar, &d);
    if (year)
        *year = d.year;
    if (month)
        *month = d.month;
    if (day)
        *day = d.day;
}

// The all-zero date is not a valid date. Its scalar is 0, but scalar 0 converts to 31 December of
// year -1, so it does not survive a round trip.
EgDate::EgDate() : year(0), month(0), day(0)
{}

EgDate::EgDate(int32_t y, int32_t m, int32_t d) : year(y), month(m), day(d)
{}

EgDate::EgDate(int32_t scalar) : EgDate()
{
    FromScalar64(scalar, this);
}

EgDate& EgDate::operator=(int32_t scalar)
{
    FromScalar64(scalar, this);
    return *this;
}

EgDate::~EgDate() = default;

int32_t EgDate::GetScalar() const
{
    return SerdesDateToScalar(year, month, day);
}

int EgDate::GetSunSign() const
{
    // A day before the 1st would fall into the range ending in the month before.
    if (day < 1)
        return 0;
    for (const SunSignRange& r : theSunSignRanges)
    {
        auto from = std::make_tuple(r.fromMonth, r.fromDay);
        auto to = std::make_tuple(r.toMonth, r.toDay);
        auto self = std::make_tuple(int(month), int(day));
        if (from <= self && self <= to)
        {
            return r.sign;
        }
    }
    return 0;
}

EgDate& EgDate::operator++()
{
    StepForward(*this);
    return *this;
}

EgDate EgDate::operator++(int)
{
    EgDate old = *this;
    StepForward(*this);
    return old;
}

EgDate& EgDate::operator--()
{
    StepBack(*this);
    return *this;
}

EgDate EgDate::operator--(int)
{
    EgDate old = *this;
    StepBack(*this);
    return old;
}

bool operator<(const EgDate& a, const EgDate& b)
{
    // Year decides first, then month, then day, which for valid dates is the same order as their
    // scalars.
    return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}
bool operator<=(const EgDate& a, const EgDate& b)
{
    return !(b < a);
}
bool operator>(const EgDate& a, const EgDate& b)
{
    return b < a;
}
bool operator>=(const EgDate& a, const EgDate& b)
{
    return !(a < b);
}
bool operator==(const EgDate& a, const EgDate& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}
bool operator!=(const EgDate& a, const EgDate& b)
{
    return !(a == b);
}

EgDate operator+(const EgDate& date, int32_t days)
{
    return Move(date, days);
}

EgDate operator-(const EgDate& date, int32_t days)
{
    // Widened before negating, because the negative of the smallest int32_t does not fit in 32
    // bits.
    return Move(date, -int64_t{days});
}
