// Preference store: the cached read/write path every behaviour uses, and a durable flush of a
// typical batch of changed keys (a shop purchase touches a handful; a quit flushes more).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/pref_store.h"

namespace {

// A store file in a fresh folder under /tmp, removed when the benchmark ends.
class TempStoreDir {
public:
    TempStoreDir() {
        char tmpl[] = "/tmp/cb-pref-bench-XXXXXX";
        if (mkdtemp(tmpl)) dir_ = tmpl;
    }
    ~TempStoreDir() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    std::string Path() const { return dir_.empty() ? std::string() : dir_ + "/prefs.db"; }
    bool Ok() const { return !dir_.empty(); }

private:
    std::string dir_;
};

// One SetInt and one GetInt of an existing key; never touches the file.
void BM_PrefStoreGetSet(benchmark::State& state) {
    TempStoreDir dir;
    cb::PrefStore store(dir.Path(), nullptr);
    // A realistic cache size, so lookups hash into a populated table.
    for (int i = 0; i < 200; ++i) store.SetInt("quest_value_" + std::to_string(i), i);
    int value = 0;
    for (auto _ : state) {
        store.SetInt("GameScore", ++value);
        benchmark::DoNotOptimize(store.GetInt("GameScore"));
    }
}
BENCHMARK(BM_PrefStoreGetSet);

// Per iteration: 100 keys dirtied (untimed, between PauseTiming and ResumeTiming), then one
// durable Flush of them in a single transaction to a real file. Timed on the wall clock: the
// fsync the flush waits for is time off the CPU. The figure holds only on a disk that honours
// fsync; a tmpfs /tmp, or a disk or VM that acknowledges syncs from a cache, reports the cost
// of the writes without the wait for the medium.
void BM_PrefStoreFlush(benchmark::State& state) {
    TempStoreDir dir;
    if (!dir.Ok()) {
        state.SkipWithError("cannot create a folder under /tmp");
        return;
    }
    cb::PrefStore store(dir.Path(), nullptr);
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back("reward_claimed_" + std::to_string(i));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int i = 0; i < count; ++i) store.SetInt(keys[i], round + i);
        state.ResumeTiming();
        if (!store.Flush()) {
            state.SkipWithError("flush failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PrefStoreFlush)->Arg(100)->UseRealTime();

}  // namespace
