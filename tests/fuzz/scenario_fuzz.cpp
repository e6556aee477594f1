// Scenario scripts on arbitrary bytes, run against the game's own scenes. A script may fail
// (exit 1 or 2, with a reason), but the runner must never crash, and a refused line always
// says where and why. Scripts that would play more than a few seconds of game time, wait in
// real time or load many scenes are skipped: they spend the fuzzer's time, not new paths.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "app/scenario.h"
#include "content/content.h"
#include "fuzz_support.h"
#include "platform/core/world.h"

namespace {

constexpr float kMaxGameSeconds = 5.f;
constexpr size_t kMaxLines = 300;
constexpr int kMaxLoads = 3;

// The seconds a word asks for, read the way the runner reads it; 0 for a word it refuses.
float Seconds(const std::string& word) {
    char* end = nullptr;
    const float v = std::strtof(word.c_str(), &end);
    if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(v) || v < 0) return 0;
    return v;
}

bool WorthRunning(const std::vector<cb::ScriptLine>& lines) {
    if (lines.size() > kMaxLines) return false;
    float seconds = 0;
    int loads = 0;
    for (const cb::ScriptLine& line : lines) {
        std::vector<std::string> a;
        std::string why;
        if (!cb::SplitCommandWords(line.text, a, why) || a.empty()) continue;
        seconds += cb::ScenarioRunner::kFrame;  // most commands play a frame
        if (a[0] == "load") ++loads;
        if (a.size() >= 2 && a[0] == "wait") seconds += Seconds(a[1]);
        if (a.size() >= 2 && a[0] == "frames") seconds += Seconds(a[1]) * cb::ScenarioRunner::kFrame;
        if (a.size() >= 4 && a[0] == "axis") seconds += Seconds(a[3]);
        if (a[0] == "await") return false;
    }
    return seconds <= kMaxGameSeconds && loads <= kMaxLoads;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!WorthRunning(cb::ScriptLines(text))) return 0;
    cb::WorldOptions options;
    options.seed = 3;
    cb::World world(options);
    cb::RegisterContent(world);
    std::ostringstream out;
    cb::ScenarioRunner runner(world, out);
    const cb::ScenarioResult result = runner.RunScript(text, "fuzz.scn");
    CB_FUZZ_CHECK(result.exitCode >= 0 && result.exitCode <= 2);
    CB_FUZZ_CHECK(result.exitCode == 0 || result.message.rfind("fuzz.scn:", 0) == 0);
    runner.PrintSummary(result);
    return 0;
}
