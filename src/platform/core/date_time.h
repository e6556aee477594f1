#pragma once
// Calendar arithmetic and date parsing on a clock counted in seconds since 1970-01-01
// 00:00:00 (UTC, or the device's local clock: nothing here knows which). Proleptic Gregorian
// calendar; exact for every year from 1 to 9999.

#include <cstdint>
#include <optional>
#include <string_view>

namespace cb {

inline constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

struct CivilTime {
    int64_t year;
    int month, day, hour, minute, second;
};

// Days since 1970-01-01 of a date, and the date and time of a moment.
[[nodiscard]] int64_t DaysFromCivil(int64_t year, int month, int day);
[[nodiscard]] CivilTime CivilFromSeconds(int64_t seconds);

// Matches `text` against `pattern`, where 'Y' is one year digit, 'M', 'D', 'h', 'm', 's' one
// digit of their fields and every other character must appear as written
// ("YYYY-MM-DDThh:mm:ss"). Empty for a text of another length or form, and for a day or a
// time that does not exist (a 30 February, 24:00:00, year 0).
[[nodiscard]] std::optional<int64_t> ParseDateTime(std::string_view text, std::string_view pattern);

// "YYYY-MM-DDTHH:MM:SS", the form scripts set the clock with; empty when it does not parse.
[[nodiscard]] std::optional<int64_t> ParseIsoDateTime(std::string_view text);

}  // namespace cb
