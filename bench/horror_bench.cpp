// Horror scene frame costs: one frame of a loaded horror level with its keeper on his round,
// the player hidden in the level's first hiding place (so the keeper patrols for as long as the
// benchmark runs instead of catching him). Arguments 0 to 10 are the story levels of
// "GamePlay_Horror", 11 the kit's block. Reports `allocs_per_frame` like the other scenes,
// counted after half a minute of play.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "alloc_counter.h"
#include "app/scenario.h"
#include "content/content.h"
#include "content/horror_scene.h"
#include "horror/enemy.h"
#include "horror/game_controll.h"
#include "horror/hide_place.h"
#include "horror/player_controller.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"

namespace cb {
namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kKitLevel = kHorrorLevelCount;  // the argument for the kit's block

void Play(ScenarioRunner& runner, const std::string& line) {
    ScenarioResult r = runner.RunLine(line);
    if (r.exitCode != 0) {
        std::fprintf(stderr, "horror benchmark: \"%s\" failed: %s\n", line.c_str(), r.message.c_str());
        std::abort();
    }
}

void BM_HorrorSceneFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    WorldOptions options;
    options.settingsPath = ShippedSettingsPath();
    World world(options);
    RegisterContent(world);
    std::ostream out(nullptr);
    ScenarioRunner runner(world, out);
    if (level == kKitLevel) {
        Play(runner, std::string("load ") + kHorrorKitSceneName);
        // The block opens on its life screen and places the player on the spawn point when
        // it ends: hidden before that, he would be taken out of hiding again.
        Play(runner, "frames 2");
        Play(runner, "wait " + std::to_string(GameControll::kRespawnDelay + 0.1f));
    } else {
        Play(runner, "pref Currentlevel int " + std::to_string(level));
        Play(runner, std::string("load ") + kHorrorGameSceneName);
        // Level 3 places itself after its introduction.
        if (level == 3) Play(runner, "wait 8.05");
    }
    HidePlace* place = world.FindObjectOfType<HidePlace>();
    // Level 6's keeper is off stage until his cut-scene ends: brought on, he walks his round.
    Enemy* keeper = world.FindObjectOfType<Enemy>(/*include_inactive=*/true);
    if (keeper && !keeper->gameObject().activeSelf()) keeper->gameObject().SetActive(true);
    if (!place || !keeper) {
        std::fprintf(stderr, "horror benchmark: level %d has no hiding place or no keeper\n", level);
        std::abort();
    }
    // Into hiding before the keeper has looked round (in his sight he would come to check the
    // place); then his round settles in. Half a minute takes him through his first stop at a
    // waypoint, where he starts a patrol wait on every frame he stands there (some 180 routines
    // at once), and through his first door: those set the high-water marks of the routine
    // pools and of the lists a frame reuses, which the timed frames then stay within.
    place->Interact();
    PlayerController* player = place->player.get();
    Play(runner, "wait 30");
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) world.Step(kFrame);
    bench::ReportAllocations(state, bench::AllocationCount() - before);
    // A benchmark of a keeper who caught the player would time a level at rest.
    if (keeper->catchPlayerState != Enemy::kHunting) state.SkipWithError("the keeper caught the hidden player");
    if (!player || !player->hidePlace) state.SkipWithError("the player is not hidden");
}

BENCHMARK(BM_HorrorSceneFrame)->DenseRange(0, kKitLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb
