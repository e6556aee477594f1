#include "menus/date_time_text.h"

#include <algorithm>
#include <cstdio>

namespace cb {

namespace {

constexpr int64_t kFirstStorable = -62135596800;  // 0001-01-01 00:00:00
constexpr int64_t kLastStorable = 253402300799;   // 9999-12-31 23:59:59

}  // namespace

std::string FormatStoredDateTime(int64_t local_seconds) {
    const CivilTime c = CivilFromSeconds(std::clamp(local_seconds, kFirstStorable, kLastStorable));
    char text[80];  // room for any int, so the compiler can tell nothing is cut
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", c.month, c.day,
                  static_cast<int>(c.year), c.hour, c.minute, c.second);
    return text;
}

std::optional<int64_t> ParseStoredDateTime(std::string_view text) {
    return ParseDateTime(text, "MM/DD/YYYY hh:mm:ss");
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
