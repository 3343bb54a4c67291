#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace varmet::mdfe {

// A calendar date and wall-clock time with millisecond precision, without a time zone.
// It counts milliseconds from 1899-12-30 00:00:00, so the zero value is that moment and means
// "not informed" wherever a date-time is optional (the convention of every document field).
class DateTime {
public:
    constexpr DateTime() = default;

    // Throws std::invalid_argument for an impossible date or time.
    static DateTime fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0, int millisecond = 0);
    // False (and the out value untouched) for an impossible date or time.
    static bool tryFromParts(int year, int month, int day, int hour, int minute, int second,
                             int millisecond, DateTime& out);
    static constexpr DateTime fromMilliseconds(std::int64_t ms) { return DateTime(ms); }
    // Seconds since 1970-01-01 00:00:00 taken as a wall-clock value (no zone applied).
    static DateTime fromUnixSeconds(std::int64_t seconds);

    // The system's local time now.
    static DateTime now();
    // The system's UTC time now.
    static DateTime nowUtc();

    constexpr bool isNull() const { return ms_ == 0; }
    constexpr std::int64_t milliseconds() const { return ms_; }
    std::int64_t toUnixSeconds() const;

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;
    // 1 = Sunday … 7 = Saturday.
    int dayOfWeek() const;

    // Midnight of the same day / the time of day alone (on 1899-12-30).
    DateTime date() const;
    DateTime timeOfDay() const;

    DateTime addMilliseconds(std::int64_t ms) const { return DateTime(ms_ + ms); }
    DateTime addSeconds(std::int64_t s) const { return DateTime(ms_ + s * 1000); }
    DateTime addMinutes(std::int64_t m) const { return addSeconds(m * 60); }
    DateTime addHours(std::int64_t h) const { return addSeconds(h * 3600); }
    DateTime addDays(std::int64_t d) const { return addSeconds(d * 86400); }
    // Same day of a later/earlier month, clamped to that month's last day.
    DateTime addMonths(int months) const;

    // Formats with the picture letters the program uses: yyyy yy mm dd hh nn ss zzz
    // (month "mm" after an hour "hh" means minutes, as "nn" does); other characters are copied.
    std::string format(const std::string& picture) const;
    // "yyyy-mm-ddThh:nn:ss"
    std::string toIso() const;

    static bool isLeapYear(int year);
    static int daysInMonth(int year, int month);

    friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;

private:
    constexpr explicit DateTime(std::int64_t ms) : ms_(ms) {}
    std::int64_t ms_ = 0;
};

} // namespace varmet::mdfe
