#pragma once
// The soak player: long headless play with random but plausible input (walking, looking,
// using what is in view, stepping up to things, pressing every visible button, moving sliders,
// claiming, spinning, buying, losing the signal for a while, changing scenes), with the game's invariants checked after every frame.
// Every input is recorded as a replay event (app/replay.h), so a broken invariant is played
// again frame for frame with `--replay`.
//
// Invariants, after every frame:
//   - cash: every purse ("GameScore", "TotalCash", "DollCoin") reads as an int (a value past
//     the int range cannot be stored as one) and is never negative;
//   - rewards: in the rewards hub, every rise of the cash is paid by a claim of a daily reward
//     or a settled spin in the same or the two frames before, each paying once, so nothing is
//     granted twice (or without a claim);
//   - references: every object a Ref can read as non-null (every handle the engine holds) is
//     live: no scene object past its destruction or in a scene no longer loaded, and no
//     component without its object; and every scene object's transform is finite numbers;
//   - the store: every ten seconds of game time (and after the last frame) the progress store
//     flushes, and the file, opened again beside it, reads back every key as the game holds it.
// A crash, a sanitizer report or a hang is the process's own failure.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/replay.h"
#include "platform/core/random.h"

namespace cb {

class World;
class SceneObject;
class Component;
class DailyRewardsWindow;
class SpinWheelController;
class Button;
class Toggle;
class Slider;

enum class SoakMode { Dig, Menus, Horror, Npc, All };
// "dig", "menus", "horror", "npc" or "all".
[[nodiscard]] bool ParseSoakMode(std::string_view text, SoakMode& out);
[[nodiscard]] const char* SoakModeName(SoakMode mode);

// The invariants above, for one world.
class SoakChecks {
public:
    explicit SoakChecks(World& world);
    ~SoakChecks();
    // After each frame: empty when every invariant holds, else what broke.
    [[nodiscard]] std::string AfterFrame(int64_t frame);
    // The store's round trip through its file (AfterFrame runs it every ten seconds).
    [[nodiscard]] std::string CheckStore();
    [[nodiscard]] int64_t cashEarned() const { return earned_; }
    [[nodiscard]] int64_t cashSpent() const { return spent_; }

    static constexpr int64_t kStoreCheckFrames = 600;

private:
    std::string CheckCash();
    std::string CheckRewards(int64_t frame, int cash_before, int cash_now);
    std::string CheckRefs();
    std::string ListAndCheckLive();

    struct Payment {
        int amount;
        int64_t until;  // the last frame it may be paid in
        std::string what;
    };
    World& world_;
    int64_t earned_ = 0, spent_ = 0;
    int cash_ = 0;
    std::vector<Payment> payments_;  // claims and spins not yet seen paid
    std::map<int, bool> daily_claimed_;
    bool spin_running_ = false;
    bool in_hub_ = false;
    bool hub_found_ = false;
    uint64_t hub_version_ = 0, hub_states_ = 0;
    DailyRewardsWindow* hub_daily_ = nullptr;
    SpinWheelController* hub_spin_ = nullptr;
    // Every object a Ref can read, by kind, listed again only when the handle table or an
    // object's state changed (CheckRefs).
    uint64_t live_version_ = 0, states_version_ = 0;
    bool live_listed_ = false;
    std::vector<SceneObject*> live_objects_;  // this world's, in a scene
    std::vector<uint64_t> live_stamps_;  // the transform stamp each was last seen finite at
    std::vector<Component*> live_components_;
    uint64_t transforms_seen_ = 0;  // the newest transform stamp when all were last checked
};

// Chooses each frame's input. Its own generator (seeded from the run's seed) keeps the game's
// generator for the game.
class SoakPlayer {
public:
    SoakPlayer(World& world, SoakMode mode, uint64_t seed);
    // Applies this frame's events to the world and appends them to `events`.
    void Act(int64_t frame, std::vector<ReplayEvent>& events);

    [[nodiscard]] const std::map<std::string, int>& actionCounts() const { return actions_; }
    [[nodiscard]] int actionTotal() const;
    [[nodiscard]] const std::set<std::string>& scenesVisited() const { return scenes_; }
    [[nodiscard]] size_t buttonsPressed() const { return pressed_.size(); }
    // Frames played in the mode's own scenes (and the loading screen).
    [[nodiscard]] int64_t framesInMode() const { return frames_in_mode_; }

private:
    bool Emit(int64_t frame, const std::vector<std::string>& words,
              std::vector<ReplayEvent>& events);
    void Choose(int64_t frame, std::vector<ReplayEvent>& events);
    bool ClickSomething(int64_t frame, std::vector<ReplayEvent>& events);
    bool SlideSomething(int64_t frame, std::vector<ReplayEvent>& events);
    SceneObject* PickTarget();
    void ListCandidates();
    void Count(const char* action) { ++actions_[action]; }
    [[nodiscard]] bool InMode(const std::string& scene) const;

    World& world_;
    SoakMode mode_;
    std::vector<std::string> mode_scenes_;  // the first is where the soak starts
    Random rng_;
    int64_t next_choice_ = 0;
    int64_t next_scene_change_ = 0;
    int64_t outside_since_ = -1;  // first frame outside the mode's scenes, -1 while inside
    int64_t frames_in_mode_ = 0;
    struct Release {
        int64_t frame;
        std::vector<std::string> words;
    };
    std::vector<Release> releases_;  // axes and holds to let go of
    std::map<std::string, int> actions_;
    std::set<std::string> scenes_;
    std::set<std::string> pressed_;  // "scene:path" of every button pressed
    // Every button, toggle and slider, and every object a look may aim at (ListCandidates).
    bool candidates_listed_ = false;
    uint64_t candidates_live_ = 0, candidates_states_ = 0, candidates_hierarchy_ = 0;
    std::vector<Button*> buttons_;
    std::vector<Toggle*> toggles_;
    std::vector<Slider*> sliders_;
    std::vector<SceneObject*> targets_;
};

// While it lives, a fatal signal (or a sanitizer's report) writes the soak's recording so far
// to `path` before the process dies, its last frame the one that crashed, so a crash is played
// again like any broken invariant. One at a time.
class SoakCrashGuard {
public:
    SoakCrashGuard(const Replay& record, const std::string& path);
    ~SoakCrashGuard();
    SoakCrashGuard(const SoakCrashGuard&) = delete;
    SoakCrashGuard& operator=(const SoakCrashGuard&) = delete;
    void AtFrame(int64_t frame);  // the frame about to be played

private:
    std::string path_;
};

struct SoakResult {
    int exitCode = 0;     // 0 passed; 1 an invariant broke (or the replay went another way)
    int64_t frames = 0;   // frames played
    uint64_t hash = 0;    // state hash after the last frame
    std::string broken;   // what broke, at which frame
};

// Plays `seconds` of game time in `world` (content registered, nothing loaded) and prints what
// it did to `out`. `record` receives the seed, mode, clock, events, frames and hash; the caller
// adds the settings and writes it. With a `crash_path`, a crash writes the recording there.
// `after_frame`, where given, checks the world after every frame besides the invariants (the
// layout check): what it returns, when not empty, breaks the soak as an invariant does.
SoakResult RunSoak(World& world, SoakMode mode, double seconds, uint64_t seed, Replay& record,
                   std::ostream& out, const std::string& crash_path = {},
                   const std::function<std::string(int64_t frame)>& after_frame = {});
// Plays a recording again in a world made with its seed and settings; prints the final state
// hash and whether it is the recorded one. Exit 1 when the hash differs, an event cannot be
// applied where the recording applied it, or an invariant the recording did not break breaks.
SoakResult PlayReplay(World& world, const Replay& replay, std::ostream& out);

// The wall clock every soak starts from (local time, offset 0): 2026-12-24 09:00:00.
inline constexpr int64_t kSoakClockStart = 1798102800;

}  // namespace cb
