#pragma once
// Device facts and actions: internet reachability, vibration, opening an address, quitting,
// the persistent data folder, cursor lock and visibility, and the wall clock. Headless they
// only record, so tests can see what was opened, how often it vibrated, and so on.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/files.h"

namespace cb {

enum class CursorLockMode { None, Locked, Confined };

class Device {
public:
    // --- internet ---------------------------------------------------------------------------
    [[nodiscard]] bool internetReachable() const { return internet_; }
    void SetInternetReachable(bool reachable) { internet_ = reachable; }

    // --- actions ------------------------------------------------------------------------------
    void Vibrate() { ++vibrations_; }
    [[nodiscard]] int vibrationCount() const { return vibrations_; }
    // Records the address; the desktop view may hand it to the system browser. Only http(s)
    // addresses are accepted; anything else is refused and returns false.
    bool OpenURL(std::string_view address);
    [[nodiscard]] const std::vector<std::string>& openedURLs() const { return opened_; }
    void Quit() { quit_requested_ = true; }
    [[nodiscard]] bool quitRequested() const { return quit_requested_; }

    // --- folders --------------------------------------------------------------------------------
    [[nodiscard]] const std::string& persistentDataPath() const { return data_path_; }
    void SetPersistentDataPath(std::string path) { data_path_ = std::move(path); }
    // Tests make the game's atomic file writes fail at this step (a full disk, a failing
    // rename); None writes for real.
    FileWriteStep simulatedWriteFailure = FileWriteStep::None;

    // --- cursor ---------------------------------------------------------------------------------
    CursorLockMode cursorLock = CursorLockMode::None;
    bool cursorVisible = true;

    // --- wall clock (seconds since the Unix epoch, UTC) -------------------------------------------
    // Tests set it by hand; otherwise it follows the system clock.
    [[nodiscard]] int64_t UtcNow() const;
    [[nodiscard]] int64_t LocalNow() const;  // UtcNow plus the local offset
    void SetWallClock(int64_t utc_seconds, int64_t local_offset_seconds = 0);
    void AdvanceWallClock(int64_t seconds);
    void UseSystemClock();

private:
    bool internet_ = true;
    int vibrations_ = 0;
    std::vector<std::string> opened_;
    bool quit_requested_ = false;
    std::string data_path_;
    bool manual_clock_ = false;
    int64_t manual_utc_ = 0;
    int64_t local_offset_ = 0;
};

}  // namespace cb
