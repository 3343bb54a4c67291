/*
 * Converts between the stored count of milliseconds since 1899-12-30 and calendar fields. It uses
 * day-number algorithms anchored at 1970-01-01, shifted by the 25569-day gap between the two
 * epochs. Every field accessor splits the count into a day number and a time of day with floor
 * division, so moments before 1899-12-30 still get a time from 00:00 to 23:59. Construction
 * validates the parts before building the count, the clock readers take system time in local or
 * UTC form, and format expands picture letters from the same split.
 */
#include "mdfe/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace varmet::mdfe {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kEpochOffsetDays = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Treats January and February as months 13 and 14 of the previous year, so a leap day falls at
    // the end of the counted year. For 1970-01-01 the result is 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    int y;
    int m;
    int d;
};

// Inverse of daysFromCivil: 0 gives 1970-01-01 and -25569 gives 1899-12-30.
constexpr Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Rounds toward negative infinity, unlike built-in division. floorDiv(-1, 86400000) is -1, not 0,
// so one millisecond before the epoch is day -1 at 23:59:59.999.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

std::int64_t dayNumber(std::int64_t ms) { return floorDiv(ms, kMsPerDay); }
std::int64_t msOfDay(std::int64_t ms) { return ms - dayNumber(ms) * kMsPerDay; }

// A leap second reported as 60 is clamped to 59, because fromParts rejects any second above 59.
DateTime fromTm(const std::tm& tm, int millis) {
    return DateTime::fromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                               tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, millis);
}

} // namespace

bool DateTime::isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Every part is validated before out is touched, so a failure leaves out as it was. The day limit
// comes from daysInMonth, which rejects 2023-02-29 but accepts 2024-02-29.
bool DateTime::tryFromParts(int year, int month, int day, int hour, int minute, int second,
                            int millisecond, DateTime& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
        return false;
    }
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month),
                                            static_cast<unsigned>(day)) +
                              kEpochOffsetDays;
    out = DateTime(days * kMsPerDay +
                   ((hour * 60LL + minute) * 60LL + second) * 1000LL + millisecond);
    return true;
}

DateTime DateTime::fromParts(int year, int month, int day, int hour, int minute, int second,
                             int millisecond) {
    DateTime result;
    if (!tryFromParts(year, month, day, hour, minute, second, millisecond, result)) {
        throw std::invalid_argument("data ou hora inválida");
    }
    return result;
}

DateTime DateTime::fromUnixSeconds(std::int64_t seconds) {
    return DateTime((seconds + kEpochOffsetDays * 86400) * 1000);
}

std::int64_t DateTime::toUnixSeconds() const {
    return floorDiv(ms_, 1000) - kEpochOffsetDays * 86400;
}

DateTime DateTime::now() {
    const auto tp = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(tp);
    // A clock reading before 1970 would give a negative remainder here; it is replaced by 0 below.
    const int millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() %
        1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    return fromTm(tm, millis < 0 ? 0 : millis);
}

// Adds the epoch gap to the Unix milliseconds directly, with no zone conversion, so the value is
// the UTC wall clock.
DateTime DateTime::nowUtc() {
    const auto tp = std::chrono::system_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count();
    return DateTime(ms + kEpochOffsetDays * kMsPerDay);
}

int DateTime::year() const { return civilFromDays(dayNumber(ms_) - kEpochOffsetDays).y; }
int DateTime::month() const { return civilFromDays(dayNumber(ms_) - kEpochOffsetDays).m; }
int DateTime::day() const { return civilFromDays(dayNumber(ms_) - kEpochOffsetDays).d; }
int DateTime::hour() const { return static_cast<int>(msOfDay(ms_) / 3'600'000); }
int DateTime::minute() const { return static_cast<int>(msOfDay(ms_) / 60'000 % 60); }
int DateTime::second() const { return static_cast<int>(msOfDay(ms_) / 1000 % 60); }
int DateTime::millisecond() const { return static_cast<int>(msOfDay(ms_) % 1000); }

// Day 0 is a Saturday and must give 7: ((0 % 7) + 13) % 7 + 1 = 7, while day 1 gives 1 (Sunday).
// Adding 7 keeps negative remainders non-negative.
int DateTime::dayOfWeek() const {
    // 1899-12-30 was a Saturday.
    const std::int64_t d = dayNumber(ms_);
    return static_cast<int>(((d % 7) + 7 + 6) % 7) + 1;
}

DateTime DateTime::date() const { return DateTime(dayNumber(ms_) * kMsPerDay); }
DateTime DateTime::timeOfDay() const { return DateTime(msOfDay(ms_)); }

DateTime DateTime::addMonths(int months) const {
    const Civil c = civilFromDays(dayNumber(ms_) - kEpochOffsetDays);
    // Months are counted from year 0 so that year and month come from one division. For example,
    // 2024-01-31 plus 1 gives a total of 24289, which is year 2024, month 2, and the day is
    // clamped to 29. The original time of day is then added back.
    const int total = c.y * 12 + (c.m - 1) + months;
    const int y = total / 12;
    const int m = total % 12 + 1;
    const int d = std::min(c.d, daysInMonth(y, m));
    DateTime result = fromParts(y, m, d);
    return DateTime(result.ms_ + msOfDay(ms_));
}

std::string DateTime::format(const std::string& picture) const {
    const Civil c = civilFromDays(dayNumber(ms_) - kEpochOffsetDays);
    const auto two = [](int v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d", v);
        return std::string(buf);
    };
    std::string out;
    // Set by hh and cleared by the next mm, so in "hh:mm" the mm prints minutes while in "dd/mm"
    // it prints the month.
    bool afterHour = false;
    for (std::size_t i = 0; i < picture.size();) {
        // Tokens are tried longest first, so "yyyy" is never read as two "yy". Anything unmatched
        // is copied one character at a time.
        const auto at = [&](const char* token) { return picture.compare(i, std::char_traits<char>::length(token), token) == 0; };
        if (at("yyyy")) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d", c.y);
            out += buf;
            i += 4;
        } else if (at("yy")) {
            out += two(c.y % 100);
            i += 2;
        } else if (at("mm")) {
            out += afterHour ? two(minute()) : two(c.m);
            afterHour = false;
            i += 2;
        } else if (at("dd")) {
            out += two(c.d);
            i += 2;
        } else if (at("hh")) {
            out += two(hour());
            afterHour = true;
            i += 2;
        } else if (at("nn")) {
            out += two(minute());
            i += 2;
        } else if (at("ss")) {
            out += two(second());
            i += 2;
        } else if (at("zzz")) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%03d", millisecond());
            out += buf;
            i += 3;
        } else {
            out += picture[i];
            ++i;
        }
    }
    return out;
}

std::string DateTime::toIso() const { return format("yyyy-mm-ddThh:nn:ss"); }

} // namespace varmet::mdfe
