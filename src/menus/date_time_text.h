#pragma once
// Local dates and times as the rewards hub stores them ("sign_up_time", "next_reward_time").
//
// The stored form is fixed, "MM/dd/yyyy HH:mm:ss" (the invariant culture's general date and
// long time, 24-hour clock, seconds included: "12/24/2026 09:05:00"), so a store written on
// one device reads the same on any other whatever its language settings. One writer and one
// reader, both here; the reader accepts exactly that form and nothing else.
//
// The calendar itself is the engine's (platform/core/date_time.h). Times are seconds since 1970-01-01 00:00:00 of the device's local clock (Device::LocalNow),
// not UTC: the hub's days and its 24-hour timer are counted on the local clock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/date_time.h"

namespace cb {

// "MM/dd/yyyy HH:mm:ss". Years outside 0001..9999 are clamped into that range.
[[nodiscard]] std::string FormatStoredDateTime(int64_t local_seconds);
// The reverse of FormatStoredDateTime; empty for anything else (a different form, a day
// that does not exist, trailing text).
[[nodiscard]] std::optional<int64_t> ParseStoredDateTime(std::string_view text);

// A time span as "HH:MM:SS", each part two digits: the hours are the hours part of the span
// (0..23), whole days are left out; a negative span counts as 0. A positive span of whole
// days (the moment of a claim) shows as 23:59:59.
[[nodiscard]] std::string FormatTimerText(int64_t seconds);

}  // namespace cb
