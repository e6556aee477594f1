// Opening the progress store from arbitrary file bytes (and, after a 0xff 'W' 'A' 'L' marker,
// arbitrary bytes of its write-ahead log). Whatever the file holds, the store never crashes:
// a file that is no store, or a damaged one, is moved aside whole with a warning; one SQLite
// reads but will not write is read-only, said once; one SQLite cannot open at all is left
// alone and every flush warns. Whatever a flush reports durable, the next open reads back.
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
        // A file SQLite cannot open at all (it fails even to read the schema) is left as it
        // is, and every flush says so; what a flush that succeeds made durable must hold.
        if (!store.Flush()) {
            CB_FUZZ_CHECK(!log.Lines().empty());
            return 0;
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
