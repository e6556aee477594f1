// The interface's layout, as the desktop view computes it every frame: the dig scene's HUD
// with three loot cards, laid out in a landscape window (the canvas's scale) and in portrait
// ones, where its blocks grow into the room to spare.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "app/desktop/ui_layout.h"
#include "app/scenario.h"
#include "content/content.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

// A scene played to a state by script lines.
struct Played {
    explicit Played(std::initializer_list<const char*> lines)
        : world(Options()), out(nullptr), runner((RegisterContent(world), world), out) {
        for (const char* line : lines) {
            if (runner.RunLine(line).exitCode != 0) {
                std::fprintf(stderr, "layout benchmark: \"%s\" failed\n", line);
                std::abort();
            }
        }
    }
    static WorldOptions Options() {
        WorldOptions o;
        o.settingsPath = ShippedSettingsPath();
        return o;
    }
    World world;
    std::ostream out;
    ScenarioRunner runner;
};

// The dig scene after the first treasure is collected (a loot card in the bag).
struct DigHud : Played {
    DigHud()
        : Played({"load GamePlayPrionDig", "wait 0.5", "look Prison_Bed", "press Interact",
                  "frames 2", "look Carpet", "press Interact", "frames 2", "wait 2.5",
                  "look Treasure0", "click Playercontrol/Digging", "wait 3", "look Treasure0",
                  "frames 2", "click Playercontrol/Collect", "wait 0.5"}) {}
};

desktop::CanvasFit FitOf(const benchmark::State& state) {
    return desktop::CanvasFit::For(
        {static_cast<float>(state.range(0)), static_cast<float>(state.range(1))});
}

void BM_LayOutWidgets_DigHud(benchmark::State& state) {
    DigHud hud;
    const desktop::CanvasFit fit = FitOf(state);
    size_t widgets = 0;
    for (auto _ : state) {
        const std::vector<desktop::LaidOutWidget> laid = desktop::LayOutWidgets(hud.world, fit);
        widgets = laid.size();
        benchmark::DoNotOptimize(laid.data());
    }
    state.counters["widgets"] = static_cast<double>(widgets);
}
BENCHMARK(BM_LayOutWidgets_DigHud)
    ->Args({1280, 720})
    ->Args({720, 1280})
    ->Args({390, 844})
    ->Unit(benchmark::kMicrosecond);

// The rewards hub's quest window over its main screen: many blocks in two layers.
void BM_LayOutWidgets_RewardsQuests(benchmark::State& state) {
    Played hub({"clock set 2026-12-24T09:00:00", "load RewardsHub",
                "click RewardsCanvas/DailyRewardsWindow/ClaimButton", "wait 4",
                "click RewardsCanvas/MainMenu/QuestButton", "wait 0.5"});
    const desktop::CanvasFit fit = FitOf(state);
    size_t widgets = 0;
    for (auto _ : state) {
        const std::vector<desktop::LaidOutWidget> laid = desktop::LayOutWidgets(hub.world, fit);
        widgets = laid.size();
        benchmark::DoNotOptimize(laid.data());
    }
    state.counters["widgets"] = static_cast<double>(widgets);
}
BENCHMARK(BM_LayOutWidgets_RewardsQuests)
    ->Args({1280, 720})
    ->Args({720, 1280})
    ->Unit(benchmark::kMicrosecond);

// Every text of the HUD laid out in its box as the view draws it: small ones are raised to
// the readable least where they fit (a 640 x 360 window draws most of them below it), and in
// a tall window grown as far as their boxes let them.
void BM_LayOutTexts_DigHud(benchmark::State& state) {
    DigHud hud;
    const desktop::CanvasFit fit = FitOf(state);
    ImFontAtlas atlas;
    const desktop::FontSet fonts = desktop::LoadFontSet(atlas);
    atlas.Build();
    const std::vector<desktop::LaidOutWidget> laid = desktop::LayOutWidgets(hud.world, fit);
    desktop::TextLayout layout;
    size_t texts = 0;
    for (auto _ : state) {
        texts = 0;
        for (const desktop::LaidOutWidget& e : laid)
            if (const auto* t = dynamic_cast<const Text*>(e.widget); t && !t->text.empty()) {
                desktop::LayOutTextIn(fonts, *t, e.rect, e.scale, layout, e.textScale);
                ++texts;
            }
        benchmark::DoNotOptimize(layout.height);
    }
    state.counters["texts"] = static_cast<double>(texts);
}
BENCHMARK(BM_LayOutTexts_DigHud)
    ->Args({1280, 720})
    ->Args({640, 360})
    ->Args({720, 1280})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb
