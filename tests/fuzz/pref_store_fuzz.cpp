// Opening the progress store from arbitrary file bytes (and, after a 0xff 'W' 'A' 'L' marker,
// arbitrary bytes of its write-ahead log). Whatever the file holds, the store opens: what it
// can read it keeps, a file that is no store is moved aside whole with a warning, and the
// store then takes writes that a flush makes durable and the next open reads back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/core/log.h"
#include "platform/store/pref_store.h"

namespace {

constexpr std::string_view kWalMarker = "\xff" "WAL";

// Keys the game keeps, read with every type.
constexpr const char* kKeys[] = {"GameScore", "Sensitivity", "next_reward_time", "Currentlevel",
                                 "Unlockedshovel_2", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const cb::fuzz::Scratch scratch;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t marker = bytes.find(kWalMarker);
    scratch.Clear();
    const std::string path = scratch.Write("prefs.db", bytes.substr(0, marker));
    if (marker != std::string_view::npos)
        scratch.Write("prefs.db-wal", bytes.substr(marker + kWalMarker.size()));

    cb::Log log;
    {
        cb::PrefStore store(path, &log);
        // A file SQLite will read but not write is a read-only store; said at once.
        if (store.readOnly()) {
            CB_FUZZ_CHECK(!log.Lines().empty());
            store.SetInt("GameScore", 1);
            CB_FUZZ_CHECK(!store.Flush());
            return 0;
        }
        for (const char* key : kKeys) {
            (void)store.GetInt(key, -1);
            (void)store.GetFloat(key, -1.f);
            (void)store.GetString(key, "none");
            (void)store.TypeOf(key);
        }
        const bool moved = std::filesystem::exists(path + ".corrupt-1");
        CB_FUZZ_CHECK(!moved || !log.Lines().empty());  // moving a file aside is reported
        store.SetInt("GameScore", 1234);
        store.SetFloat("Sensitivity", 0.25f);
        store.SetString("next_reward_time", std::string("05/02/2024 10:00:00\0x", 21));
        store.DeleteKey("Currentlevel");
        if (!store.Flush()) {
            for (const auto& line : log.Lines()) std::fprintf(stderr, "%s\n", line.text.c_str());
            cb::fuzz::Broken("a flush to a store that opened failed");
        }
    }
    // What the flush made durable is what the next open reads, from a store that opens clean.
    log.Clear();
    cb::PrefStore again(path, &log);
    CB_FUZZ_CHECK(again.GetInt("GameScore") == 1234);
    CB_FUZZ_CHECK(again.GetFloat("Sensitivity") == 0.25f);
    CB_FUZZ_CHECK(again.GetString("next_reward_time") == std::string("05/02/2024 10:00:00\0x", 21));
    CB_FUZZ_CHECK(!again.HasKey("Currentlevel"));
    CB_FUZZ_CHECK(!std::filesystem::exists(path + ".corrupt-2"));
    return 0;
}
