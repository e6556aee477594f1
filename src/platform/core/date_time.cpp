/*
 * Converts between calendar dates and a count of seconds, and parses dates from text. Both
 * conversions count years from 1 March in blocks of 400, so a leap day falls at a year's end.
 * Parsing checks the fields before converting them.
 */
#include "platform/core/date_time.h"

namespace cb {

namespace {

// 2000 is a leap year, 1900 is not.
bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

// The civil-calendar algorithms in their usual era form.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted to round down: -1 gives era
    // -1 and yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days before the month, counted from March: April gives (153 + 2) / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilTime CivilFromSeconds(int64_t t) {
    int64_t days = t / kSecondsPerDay;
    int64_t rest = t % kSecondsPerDay;
    // Keeps the time of day positive: -1 becomes day -1 with 86399 seconds, 23:59:59.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out leap days before dividing; otherwise the era's last day, 146096, would give year
    // 400 instead of 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d, static_cast<int>(rest / 3600),
            static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

std::optional<int64_t> ParseDateTime(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size()) return std::nullopt;
    int fields[6] = {};  // Y M D h m s
    constexpr std::string_view kFieldChars = "YMDhms";
    for (size_t i = 0; i < pattern.size(); ++i) {
        const size_t field = kFieldChars.find(pattern[i]);
        if (field == std::string_view::npos) {
            if (text[i] != pattern[i]) return std::nullopt;
            continue;
        }
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        fields[field] = fields[field] * 10 + (text[i] - '0');
    }
    const int y = fields[0], mo = fields[1], d = fields[2], h = fields[3], mi = fields[4],
              s = fields[5];
    // The month is checked before DaysInMonth uses it as an index. A pattern without a month or
    // day fails here, since that field stays 0.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 ||
        s > 59)
        return std::nullopt;
    return DaysFromCivil(y, mo, d) * kSecondsPerDay + h * 3600 + mi * 60 + s;
}

std::optional<int64_t> ParseIsoDateTime(std::string_view text) {
    return ParseDateTime(text, "YYYY-MM-DDThh:mm:ss");
}

}  // namespace cb
