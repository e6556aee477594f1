#include "menus/date_time_text.h"

#include <algorithm>
#include <cstdio>

namespace cb {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the civil-calendar
// algorithms in their usual era form: exact for every year the store can hold).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t year;
    int month, day, hour, minute, second;
};

Civil CivilFromSeconds(int64_t t) {
    int64_t days = t / kSecondsPerDay;
    int64_t rest = t % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d, static_cast<int>(rest / 3600),
            static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Exactly `digits` decimal digits at `pos`.
bool Digits(std::string_view s, size_t pos, size_t digits, int& out) {
    if (pos + digits > s.size()) return false;
    out = 0;
    for (size_t i = pos; i < pos + digits; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

std::optional<int64_t> FromParts(int y, int mo, int d, int h, int mi, int s) {
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 ||
        s > 59)
        return std::nullopt;
    return DaysFromCivil(y, mo, d) * kSecondsPerDay + h * 3600 + mi * 60 + s;
}

// Matches `text` against `pattern`, where 'Y' is one year digit, 'M', 'D', 'h', 'm', 's' the
// digits of their fields and every other character must appear as written.
std::optional<int64_t> ParsePattern(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size()) return std::nullopt;
    int fields[6] = {};  // Y M D h m s
    constexpr std::string_view kFieldChars = "YMDhms";
    for (size_t i = 0; i < pattern.size(); ++i) {
        const size_t field = kFieldChars.find(pattern[i]);
        if (field == std::string_view::npos) {
            if (text[i] != pattern[i]) return std::nullopt;
            continue;
        }
        int digit;
        if (!Digits(text, i, 1, digit)) return std::nullopt;
        fields[field] = fields[field] * 10 + digit;
    }
    return FromParts(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
}

constexpr int64_t kFirstStorable = -62135596800;  // 0001-01-01 00:00:00
constexpr int64_t kLastStorable = 253402300799;   // 9999-12-31 23:59:59

}  // namespace

std::string FormatStoredDateTime(int64_t local_seconds) {
    const Civil c = CivilFromSeconds(std::clamp(local_seconds, kFirstStorable, kLastStorable));
    char text[80];  // room for any int, so the compiler can tell nothing is cut
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", c.month, c.day,
                  static_cast<int>(c.year), c.hour, c.minute, c.second);
    return text;
}

std::optional<int64_t> ParseStoredDateTime(std::string_view text) {
    return ParsePattern(text, "MM/DD/YYYY hh:mm:ss");
}

std::optional<int64_t> ParseIsoDateTime(std::string_view text) {
    return ParsePattern(text, "YYYY-MM-DDThh:mm:ss");
}

std::string FormatTimerText(int64_t seconds) {
    seconds = std::max<int64_t>(seconds, 0);
    // The clock counts whole seconds and a claim's own second has begun when the label is
    // set: a span of whole days (a claim just made) reads as the second before it, 23:59:59,
    // not 00:00:00, which looks like a timer run out.
    if (seconds > 0 && seconds % kSecondsPerDay == 0) --seconds;
    char text[80];  // room for any int, so the compiler can tell nothing is cut
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

}  // namespace cb
