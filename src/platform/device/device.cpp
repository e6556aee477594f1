/*
 * Answers clock queries from the system clock or a hand-set one, chosen by a single flag, and
 * lists the web addresses it accepted. The hand-set clock stands still between calls that move it.
 */
#include "platform/device/device.h"

#include <ctime>

namespace cb {

bool Device::OpenURL(std::string_view address) {
    if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0) return false;
    opened_.emplace_back(address);
    return true;
}

int64_t Device::UtcNow() const {
    if (manual_clock_) return manual_utc_;
    return static_cast<int64_t>(std::time(nullptr));
}

int64_t Device::LocalNow() const {
    if (manual_clock_) return manual_utc_ + local_offset_;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int64_t>(now) + local.tm_gmtoff;
}

void Device::SetWallClock(int64_t utc_seconds, int64_t local_offset_seconds) {
    manual_clock_ = true;
    manual_utc_ = utc_seconds;
    local_offset_ = local_offset_seconds;
}

void Device::AdvanceWallClock(int64_t seconds) {
    // Freezes the system time with its current local offset first, so the step counts from now.
    if (!manual_clock_) SetWallClock(UtcNow(), LocalNow() - UtcNow());
    manual_utc_ += seconds;
}

void Device::UseSystemClock() { manual_clock_ = false; }

}  // namespace cb
