// A calendar date of the game: 365-day years, February always 28 days, no leap days.
// Passed by value everywhere; the scalar form (a day number) is what scripts and files use.
#pragma once

#include <cstdint>

enum EgDayOfWeek
{
    EG_DAY_NONE = 0,
    EG_DAY_MONDAY = 1,
    EG_DAY_TUESDAY = 2,
    EG_DAY_WEDNESDAY = 3,
    EG_DAY_THURSDAY = 4,
    EG_DAY_FRIDAY = 5,
    EG_DAY_SATURDAY = 6,
    EG_DAY_SUNDAY = 7,
};

class EgDate
{
public:
    EgDate();
    EgDate(int32_t year, int32_t month, int32_t day);
    explicit EgDate(int32_t scalar);
    EgDate(const EgDate&) = default;
    EgDate& operator=(const EgDate&) = default;
    EgDate& operator=(int32_t scalar);
    virtual ~EgDate();

    int32_t GetScalar() const;
    // 1 (Aries) to 12 (Pisces); 0 when the day and month fall in no range.
    int GetSunSign() const;

    EgDate& operator++();
    EgDate operator++(int);
    EgDate& operator--();
    EgDate operator--(int);

    // Index 0 is December's length (used when stepping back over a year end); 13 to 15 are 0.
    static const int theDaysOfMonth[16];
    static const char theMonthNames[13][10];
    static const char theMonthNamesAbbreviated[13][5];
    static const char theDayNames[32][6];

    int32_t year;
    int32_t month;
    int32_t day;
};

bool operator<(const EgDate& a, const EgDate& b);
bool operator<=(const EgDate& a, const EgDate& b);
bool operator>(const EgDate& a, const EgDate& b);
bool operator>=(const EgDate& a, const EgDate& b);
bool operator==(const EgDate& a, const EgDate& b);
bool operator!=(const EgDate& a, const EgDate& b);

EgDate operator+(const EgDate& date, int32_t days);
EgDate operator-(const EgDate& date, int32_t days);

// The flat forms of the scalar arithmetic. Any out-pointer may be null.
int32_t SerdesDateToScalar(int32_t year, int32_t month, int32_t day);
void SerdesScalarToDate(int32_t scalar, int32_t* year, int32_t* month, int32_t* day);
