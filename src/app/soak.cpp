#include "app/soak.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>

#include <fcntl.h>
#include <unistd.h>

#include "app/scenario.h"
#include "app/state_hash.h"
#include "content/dig_scene.h"
#include "content/first_scene.h"
#include "content/horror_scene.h"
#include "content/menu_scene.h"
#include "content/npc_scene.h"
#include "content/rewards_scene.h"
#include "foundation/pref_keys.h"
#include "menus/daily_rewards.h"
#include "menus/spin_wheel.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"
#include "platform/ui/cover.h"
#include "platform/ui/widgets.h"

// The sanitizers' hook for their last act before the process dies; absent without them.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace cb {

namespace {

// RunSoak and PlayReplay both step the world by this amount; a different step in either would make
// their state hashes disagree.
constexpr float kFrame = ScenarioRunner::kFrame;
constexpr int64_t kFramesPerSecond = 60;
constexpr const char* kRewardsHub = kRewardsSceneName;
constexpr const char* kLoadScene = kLoadSceneName;  // the loading screen: any mode passes it
// A player who wandered out of the mode's scenes (a Home button, a chapter's loading) is
// brought back after this long.
constexpr int64_t kOutsideFrames = 20 * kFramesPerSecond;
// CheckCash inspects these three; the earned and spent totals and the rewards check follow
// GameScore alone.
constexpr const char* kPurses[] = {keys::GameScore, keys::TotalCash, keys::DollCoin};

struct ModeInfo {
    SoakMode mode;
    const char* name;
    std::vector<std::string> scenes;  // the first is where the soak starts; empty: every scene
};

// The table is built on the first call and lives until exit, so references into it stay valid.
// Keep `All` last, because InfoOf falls back to the last entry, and keep each mode's starting
// scene first in its list.
const std::vector<ModeInfo>& Modes() {
    static const std::vector<ModeInfo> modes = {
        {SoakMode::Dig, "dig", {kDigSceneName}},
        {SoakMode::Menus, "menus", {kFirstSceneName, kMenuSceneName, kRewardsSceneName}},
        {SoakMode::Horror,
         "horror",
         {kHorrorMenuSceneName, kHorrorGameSceneName, kHorrorKitMenuSceneName, kHorrorKitSceneName}},
        {SoakMode::Npc, "npc", {kNpcSceneName}},
        {SoakMode::All, "all", {}},
    };
    return modes;
}

const ModeInfo& InfoOf(SoakMode mode) {
    for (const ModeInfo& m : Modes())
        if (m.mode == mode) return m;
    // A value that matches no entry is treated as `all`.
    return Modes().back();
}

// The scenes of a mode that this build has; `all` moves between the scenes of every other
// mode, starting where the others start.
std::vector<std::string> ScenesOf(World& world, SoakMode mode) {
    // Scenes keep the table's order and a name is added once, so if a mode's first scene is absent
    // from the world, the next one present becomes the start.
    std::vector<std::string> scenes;
    for (const ModeInfo& m : Modes()) {
        // For `all` no entry is skipped; its own entry has an empty list and adds nothing.
        if (m.mode != mode && mode != SoakMode::All) continue;
        for (const std::string& s : m.scenes)
            if (world.HasScene(s) && std::find(scenes.begin(), scenes.end(), s) == scenes.end())
                scenes.push_back(s);
    }
    // Table order would put the dig scene in front, so the menus' first scene is swapped into its
    // place, or the menu scene if that one is absent. With neither present the order stays as it
    // is. The swap disturbs the remaining order, which is harmless because later scenes are drawn
    // at random.
    if (mode == SoakMode::All) {
        auto menu = std::find(scenes.begin(), scenes.end(), InfoOf(SoakMode::Menus).scenes.front());
        if (menu == scenes.end()) menu = std::find(scenes.begin(), scenes.end(), kMenuSceneName);
        if (menu != scenes.end()) std::iter_swap(menu, scenes.begin());
    }
    return scenes;
}

// The wall clock follows game time, one second per 60 frames, so the rewards' timers run as
// a player would see them, the same in every replay.
void TickClock(World& world, int64_t frame) {
    // Counting from frame 0, the clock moves after frames 59, 119, 179 and so on. It depends on
    // the frame number alone, so a replay ticks at the same points.
    if ((frame + 1) % kFramesPerSecond == 0) world.device().AdvanceWallClock(1);
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

}  // namespace

bool ParseSoakMode(std::string_view text, SoakMode& out) {
    // The match is exact and case-sensitive. `out` is written only on a match, so a caller's
    // earlier value survives a failed parse.
    for (const ModeInfo& m : Modes())
        if (text == m.name) return out = m.mode, true;
    return false;
}

const char* SoakModeName(SoakMode mode) { return InfoOf(mode).name; }

// --- SoakChecks -------------------------------------------------------------------------------

SoakChecks::SoakChecks(World& world) : world_(world) {
    // Cash already in the store when the checks begin is the baseline and does not count as
    // earned.
    cash_ = world_.prefs().GetInt(keys::GameScore, 0);
}

SoakChecks::~SoakChecks() = default;

// Reports the first invariant found broken and skips the rest. CheckCash has to come first: the
// code after it relies on GameScore being a non-negative int.
std::string SoakChecks::AfterFrame(int64_t frame) {
    std::string broken = CheckCash();
    if (!broken.empty()) return broken;
    const int now = world_.prefs().GetInt(keys::GameScore, 0);
    broken = CheckRewards(frame, cash_, now);
    // Totals follow the net change per frame: 100 to 150 adds 50 to earned, and 150 to 120 adds 30
    // to spent. The subtraction is done in 64 bits so that it cannot overflow. The totals and
    // `cash_` are updated before a rewards failure is returned, so the final report includes the
    // failing frame.
    if (now > cash_) earned_ += static_cast<int64_t>(now) - cash_;
    if (now < cash_) spent_ += static_cast<int64_t>(cash_) - now;
    cash_ = now;
    if (!broken.empty()) return broken;
    broken = CheckRefs();
    if (!broken.empty()) return broken;
    // With 600 as the interval this runs after frames 599, 1199 and so on. It comes last because
    // it writes and rereads a file, far more work than the checks above.
    if ((frame + 1) % kStoreCheckFrames == 0) return CheckStore();
    return {};
}

std::string SoakChecks::CheckCash() {
    PrefStore& prefs = world_.prefs();
    for (const char* purse : kPurses) {
        // A purse that was never written has type None and passes, reading as 0 below.
        const PrefStore::ValueType type = prefs.TypeOf(purse);
        if (type != PrefStore::ValueType::None && type != PrefStore::ValueType::Int)
            return std::string("the cash \"") + purse + "\" is no longer stored as an int";
        const int value = prefs.GetInt(purse, 0);
        if (value < 0)
            return std::string("the cash \"") + purse + "\" is negative (" +
                   std::to_string(value) + ")";
    }
    return {};
}

std::string SoakChecks::CheckRewards(int64_t frame, int before, int now) {
    Scene* active = world_.activeScene();
    if (!active || active->name() != kRewardsHub) {
        in_hub_ = false;
        payments_.clear();
        daily_claimed_.clear();
        spin_running_ = false;
        return {};
    }
    const bool was_in_hub = in_hub_;
    in_hub_ = true;
    // The hub's two behaviours, looked for again only when an object or component came or went
    // (or was marked destroyed): until then the search would find the same ones.
    if (!hub_found_ || hub_version_ != detail::LiveObjectsVersion() ||
        hub_states_ != detail::ObjectStatesVersion()) {
        hub_daily_ = world_.FindObjectOfType<DailyRewardsWindow>(true);
        hub_spin_ = world_.FindObjectOfType<SpinWheelController>(true);
        hub_version_ = detail::LiveObjectsVersion();
        hub_states_ = detail::ObjectStatesVersion();
        hub_found_ = true;
    }
    // What this frame owes: a day's reward that turned claimed, a spin that settled.
    if (DailyRewardsWindow* daily = hub_daily_) {
        for (size_t k = 0; k < daily->rewards.size(); ++k) {
            const int day = static_cast<int>(k) + 1;
            const bool claimed = world_.prefs().GetInt(keys::RewardClaimed(day), 0) == 1;
            auto it = daily_claimed_.find(day);
            if (was_in_hub && it != daily_claimed_.end() && !it->second && claimed)
                payments_.push_back({daily->rewards[k].count, frame + 2,
                                     "the claim of day " + std::to_string(day)});
            daily_claimed_[day] = claimed;
        }
    }
    if (SpinWheelController* spin = hub_spin_) {
        const int slots = static_cast<int>(spin->rewards.size());
        if (was_in_hub && spin_running_ && !spin->_isStarted && slots > 0) {
            const int k = ((spin->_randomRewardIndex % slots) + slots) % slots;
            payments_.push_back({spin->rewards[static_cast<size_t>(k)].count, frame + 2,
                                 "a spin of the wheel"});
        }
        spin_running_ = spin->_isStarted;
    }
    if (was_in_hub && now > before) {
        const int64_t rise = static_cast<int64_t>(now) - before;
        // A payment stops at the int range's end, so at the top a smaller rise pays it.
        auto pays = [&](int64_t amount) { return amount == rise || (now == INT_MAX && amount >= rise); };
        bool paid = false;
        for (size_t i = 0; i < payments_.size() && !paid; ++i)
            if (pays(payments_[i].amount)) {
                payments_.erase(payments_.begin() + static_cast<long>(i));
                paid = true;
            }
        if (!paid) {
            int64_t all = 0;
            for (const Payment& p : payments_) all += p.amount;
            if (payments_.size() > 1 && pays(all)) {
                payments_.clear();
                paid = true;
            }
        }
        if (!paid)
            return "the cash rose by " + std::to_string(rise) +
                   " in the rewards hub with no claim or spin left to pay it (a reward granted "
                   "twice, or without a claim)";
    }
    std::erase_if(payments_, [frame](const Payment& p) { return p.until <= frame; });
    return {};
}

namespace {
bool Finite(const SceneObject& o) {
    const Vec3 p = o.localPosition(), s = o.localScale();
    const Quat q = o.localRotation();
    // A finite number times 0 is 0, an infinity or NaN times 0 is NaN: one test for all ten.
    float zero = 0;
    for (float f : {p.x, p.y, p.z, s.x, s.y, s.z, q.x, q.y, q.z, q.w}) zero += f * 0.f;
    return zero == 0;
}

void ListLive(Object* object, void* context) {
    auto& lists = *static_cast<std::pair<std::vector<SceneObject*>*, std::vector<Component*>*>*>(context);
    // Every object is one of the two: one cast tells them apart.
    if (auto* o = dynamic_cast<SceneObject*>(object)) lists.first->push_back(o);
    else lists.second->push_back(static_cast<Component*>(object));
}
}  // namespace

// Whatever a Ref can read as non-null: the handle table's objects. What the table holds, and
// each object's destroyed flag and scene, can change only with the table's version or the
// objects' state version, so the objects are listed and those checked again only when one of
// them moved; a component's object is set once, when it is added, so it is checked as it is
// listed. Transforms are checked every frame in which any transform changed (its stamp), each
// object only when its own stamp moved since it last passed.
std::string SoakChecks::ListAndCheckLive() {
    live_objects_.clear();
    live_components_.clear();
    std::pair lists{&live_objects_, &live_components_};
    detail::ForEachLiveObject(&ListLive, &lists);
    live_version_ = detail::LiveObjectsVersion();
    states_version_ = detail::ObjectStatesVersion();
    live_listed_ = true;
    for (const Component* c : live_components_)
        if (!c->object()) return "a component is reachable without its object";
    // Objects of no scene are the engine's own (the physics' query probe); those of another
    // world are not this run's.
    std::erase_if(live_objects_, [this](const SceneObject* o) { return &o->world() != &world_ || !o->scene(); });
    for (const SceneObject* o : live_objects_) {
        if (o->destroyed())
            return "the object \"" + o->Path() +
                   "\" is still reachable after the frame that destroyed it ended";
        if (!o->scene()->isLoaded() && o->scene() != world_.persistentScene())
            return "the object \"" + o->Path() + "\" is reachable, but its scene \"" +
                   o->scene()->name() + "\" is not loaded";
    }
    live_stamps_.assign(live_objects_.size(), UINT64_MAX);  // never a stamp: each checked once
    transforms_seen_ = 0;
    return {};
}

std::string SoakChecks::CheckRefs() {
    if (!live_listed_ || live_version_ != detail::LiveObjectsVersion() ||
        states_version_ != detail::ObjectStatesVersion()) {
        std::string broken = ListAndCheckLive();
        if (!broken.empty()) return broken;
    }
    const uint64_t latest = SceneObject::LatestTransformStamp();
    if (latest == transforms_seen_) return {};
    for (size_t i = 0; i < live_objects_.size(); ++i) {
        // Every change of a local position, rotation or scale takes a new stamp: one that
        // was finite at this stamp still is.
        const SceneObject* o = live_objects_[i];
        const uint64_t stamp = o->transformStamp();
        if (stamp == live_stamps_[i]) continue;
        if (!Finite(*o))
            return "the object \"" + o->Path() +
                   "\" has a position, rotation or scale that is not a finite number";
        live_stamps_[i] = stamp;
    }
    transforms_seen_ = latest;
    return {};
}

std::string SoakChecks::CheckStore() {
    PrefStore& prefs = world_.prefs();
    // Without a path, or with a store opened read-only, there is no file that should mirror
    // memory, and the check passes.
    if (prefs.Path().empty() || prefs.readOnly()) return {};
    // Flushing first is what makes the comparison fair: changes still held in memory would
    // otherwise show up as differences.
    if (!prefs.Flush()) return "the progress store cannot be written";
    Log quiet;
    // The second store is opened for reading only and has a log of its own, so the comparison
    // works on an independent reading of the file.
    PrefStore file(prefs.Path(), &quiet, PrefStore::Access::ReadOnly);
    // The lists are compared element by element, so both stores must give their keys in the same
    // order. The message quotes counts, which can be equal when the names differ.
    const std::vector<std::string> held = prefs.Keys(), stored = file.Keys();
    if (held != stored)
        return "the store file holds " + std::to_string(stored.size()) + " keys, the game " +
               std::to_string(held.size());
    for (const std::string& key : held) {
        // Types are compared before values, so the getter chosen below suits both stores.
        bool same = prefs.TypeOf(key) == file.TypeOf(key);
        if (same) switch (prefs.TypeOf(key)) {
                case PrefStore::ValueType::Int: same = prefs.GetInt(key) == file.GetInt(key); break;
                case PrefStore::ValueType::Float: {
                    const float a = prefs.GetFloat(key), b = file.GetFloat(key);
                    // Comparing bytes demands an exact round trip: a NaN equals its own copy,
                    // while 0.0 and -0.0 count as different.
                    same = std::memcmp(&a, &b, sizeof a) == 0;
                    break;
                }
                case PrefStore::ValueType::String: same = prefs.GetString(key) == file.GetString(key); break;
                case PrefStore::ValueType::None: break;
            }
        if (!same) return "the store file reads \"" + key + "\" otherwise than the game holds it";
    }
    return {};
}

// --- SoakPlayer -------------------------------------------------------------------------------

SoakPlayer::SoakPlayer(World& world, SoakMode mode, uint64_t seed)
    : world_(world), mode_(mode), mode_scenes_(ScenesOf(world, mode)), rng_(seed ^ 0x5eed50a4ull) {}

// Counts actions, not recorded events: a walk is one action but records two axis events and later
// two releases.
int SoakPlayer::actionTotal() const {
    int n = 0;
    for (const auto& [name, count] : actions_) n += count;
    return n;
}

// The loading screen belongs to every mode, so passing through it does not start the countdown
// that brings the player back. An empty name, used when there is no active scene, counts as
// outside.
bool SoakPlayer::InMode(const std::string& scene) const {
    return scene == kLoadScene ||
           std::find(mode_scenes_.begin(), mode_scenes_.end(), scene) != mode_scenes_.end();
}

bool SoakPlayer::Emit(int64_t frame, const std::vector<std::string>& words,
                      std::vector<ReplayEvent>& events) {
    // The event goes through ApplyEvent, as it does in PlayReplay, and is recorded only once the
    // world has accepted it. A refused event is not a failure of the soak: the reason is dropped
    // and the caller skips its count.
    std::string line = EventLine(words), why;
    if (!ApplyEvent(world_, line, why)) return false;
    events.push_back({frame, std::move(line)});
    return true;
}

void SoakPlayer::Act(int64_t frame, std::vector<ReplayEvent>& events) {
    const std::vector<std::string>& scenes = mode_scenes_;
    if (scenes.empty()) return;  // a build without the mode's scenes: nothing to play
    // The first frame loads the start scene and sets the timers. The first free choice comes at
    // frame 30, and the first change of scene after one to three minutes of game time.
    if (frame == 0) {
        Emit(frame, {"load", scenes.front()}, events);
        Count("scene");
        next_scene_change_ = rng_.Range(60, 180) * kFramesPerSecond;
        next_choice_ = kFramesPerSecond / 2;
        return;
    }
    const Scene* active = world_.activeScene();
    const std::string scene = active ? active->name() : std::string();
    if (!scene.empty()) scenes_.insert(scene);

    // Due releases go out before the early returns below, so an axis or a held button is let go
    // even outside the mode or on a frame that changes scene. They are recorded like other events,
    // so a replay needs no timers. After an erase the index stays put, because the next entry has
    // moved into its place.
    for (size_t i = 0; i < releases_.size();) {
        if (releases_[i].frame <= frame) {
            Emit(frame, releases_[i].words, events);
            releases_.erase(releases_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }

    // The countdown is 1200 frames: if frame 500 is the first outside, the start scene is loaded
    // at frame 1700 unless the player has returned by then. Clearing the mark afterwards gives
    // that load a full countdown before another attempt.
    if (InMode(scene)) {
        ++frames_in_mode_;
        outside_since_ = -1;
    } else if (outside_since_ < 0) {
        outside_since_ = frame;
    } else if (frame - outside_since_ >= kOutsideFrames) {
        outside_since_ = -1;
        if (Emit(frame, {"load", scenes.front()}, events)) Count("scene");
        return;
    }
    // The timer is set again before the load is tried, so a refused load waits for the next
    // interval instead of repeating each frame. The draw may pick the current scene, which then
    // loads again.
    if (scenes.size() > 1 && frame >= next_scene_change_) {
        next_scene_change_ = frame + rng_.Range(60, 180) * kFramesPerSecond;
        const std::string& next = scenes[static_cast<size_t>(rng_.Range(0, static_cast<int>(scenes.size())))];
        if (Emit(frame, {"load", next}, events)) Count("scene");
        return;
    }
    if (frame < next_choice_) return;
    // The next choice comes 6 to 59 frames later, about a tenth of a second to a second. The upper
    // bound of `Range` is exclusive, which the list indexing in this class relies on.
    next_choice_ = frame + rng_.Range(6, 60);
    Choose(frame, events);
}

// Makes one weighted choice. What is drawn from `rng_`, and in what order, decides the rest of the
// run, so adding or moving a draw changes what a given seed plays. Old recordings are unaffected,
// since they replay events and not draws.
void SoakPlayer::Choose(int64_t frame, std::vector<ReplayEvent>& events) {
    // Values that print and read back exactly, so a replay sets the very same axis.
    static const char* kWalk[] = {"-1", "-0.5", "0", "0.5", "1"};
    static const char* kLook[] = {"-4", "-2", "-1", "-0.5", "0.5", "1", "2", "4"};
    static const char* kButtons[] = {"Crouch", "Drop", "Unhide", "Fire", "Prone", "Interact"};
    auto pick = [&](auto& list) { return std::string(list[rng_.Range(0, static_cast<int>(std::size(list)))]); };
    const Scene* active = world_.activeScene();
    const bool in_hub = active && active->name() == kRewardsHub;

    // The roll runs from 0 to 99 and each branch takes the range up to its limit, so `roll < 28`
    // after `roll < 18` means 10 in 100. Changing one limit also changes the share of the branch
    // after it.
    const int roll = rng_.Range(0, 100);
    if (roll < 18) {
        const std::string h = pick(kWalk), v = pick(kWalk);
        if (Emit(frame, {"axis", "Horizontal", h}, events) && Emit(frame, {"axis", "Vertical", v}, events)) {
            // Both axes share one end frame, 20 to 179 frames ahead, so a diagonal walk stops at
            // once instead of bending.
            const int64_t until = frame + rng_.Range(20, 180);
            releases_.push_back({until, {"axis", "Horizontal", "0"}});
            releases_.push_back({until, {"axis", "Vertical", "0"}});
            Count("walk");
        }
    } else if (roll < 28) {
        // One look in three is vertical, the others horizontal.
        const std::string axis = rng_.Range(0, 3) == 0 ? "Mouse Y" : "Mouse X";
        if (Emit(frame, {"axis", axis, pick(kLook)}, events)) {
            releases_.push_back({frame + rng_.Range(5, 30), {"axis", axis, "0"}});
            Count("look");
        }
    } else if (roll < 50) {
        // Counted only if something was there to click and the click was accepted, so the report
        // shows what happened and not what was rolled.
        if (ClickSomething(frame, events)) Count("button");
    } else if (roll < 62) {
        if (SceneObject* target = PickTarget()) {
            // The verb comes first and the words of the object's address follow, the form the
            // other commands aimed at an object use too.
            std::vector<std::string> look = {"look"};
            for (std::string& w : ObjectAddress(world_, *target)) look.push_back(std::move(w));
            if (Emit(frame, look, events)) {
                Count("face");
                // Half of the successful looks are followed by Interact in the same frame, before
                // the world steps.
                if (rng_.Range(0, 2) == 0 && Emit(frame, {"press", "Interact"}, events)) Count("use");
            }
        }
    } else if (roll < 70) {
        if (SceneObject* target = PickTarget()) {
            std::vector<std::string> address = ObjectAddress(world_, *target);
            // Takes two words from the address, so ObjectAddress must give at least that many. The
            // order matters: the player is moved first, then turned to the target from the new
            // place, then interacts.
            std::vector<std::string> go = {"goto", address[0], address[1]};
            std::vector<std::string> look = {"look", address[0], address[1]};
            if (Emit(frame, go, events)) {
                Count("approach");
                if (Emit(frame, look, events) && Emit(frame, {"press", "Interact"}, events)) Count("use");
            }
        }
    } else if (roll < 84) {
        if (Emit(frame, {"press", pick(kButtons)}, events)) Count("press");
    } else if (roll < 88) {
        if (Emit(frame, {"key", "Space"}, events)) Count("press");
    } else if (roll < 91) {
        if (Emit(frame, {"hold", "Sprint", "true"}, events)) {
            // The release is queued only when the press was accepted, and lets go after 60 to 299
            // frames, one to five seconds.
            releases_.push_back({frame + rng_.Range(60, 300), {"hold", "Sprint", "false"}});
            Count("sprint");
        }
    } else if (roll < 92) {
        // This branch has a single roll, split evenly between pausing and moving a slider, because
        // frequent pauses would leave little time for play.
        if (rng_.Range(0, 2) == 0) {
            if (Emit(frame, {"press", "Pause"}, events)) Count("press");
        } else if (SlideSomething(frame, events)) {
            Count("slide");
        }
    } else if (roll < 93 && world_.device().internetReachable()) {
        // The signal drops for a while, as a phone's does.
        if (Emit(frame, {"online", "false"}, events)) {
            // The signal returns after 120 to 1199 frames, 2 to 20 seconds. While it is down the
            // branch's condition fails, so drops do not overlap, and the same roll falls through
            // to the branches below.
            releases_.push_back({frame + rng_.Range(120, 1200), {"online", "true"}});
            Count("offline");
        }
    } else if (roll < 95 && (in_hub || mode_ == SoakMode::All)) {
        // Back the next day, or a few hours later: the daily rewards come due.
        const int hours = rng_.Range(1, 31);
        // One to thirty hours, so 3600 to 108000 seconds; the longer jumps always pass midnight.
        // Outside the hub, in a mode other than `all`, these rolls go to the button branch
        // instead.
        if (Emit(frame, {"clock", "advance", std::to_string(hours * 3600)}, events)) Count("clock");
    } else if (roll < 100) {
        if (ClickSomething(frame, events)) Count("button");
    }
}

// What the searches below would find among every object, shown or hidden, in the world's
// order: made again only when an object or component came or went, one was marked destroyed
// or re-parented. Whether each is shown is read at each use, so the lists taken from these
// are the searches' own, in their order.
void SoakPlayer::ListCandidates() {
    const uint64_t live = detail::LiveObjectsVersion(), states = detail::ObjectStatesVersion(),
                   hierarchy = SceneObject::HierarchyVersion();
    if (candidates_listed_ && live == candidates_live_ && states == candidates_states_ &&
        hierarchy == candidates_hierarchy_)
        return;
    buttons_ = world_.FindObjectsOfType<Button>(true);
    toggles_ = world_.FindObjectsOfType<Toggle>(true);
    sliders_ = world_.FindObjectsOfType<Slider>(true);
    targets_.clear();
    for (SceneObject* o : world_.objects()) {
        if (!o || o->destroyed()) continue;
        if (o->GetComponent<Widget>() || o->GetComponentInParent<Canvas>()) continue;
        if (!o->GetComponent<GameBehaviour>()) continue;
        targets_.push_back(o);
    }
    candidates_live_ = live;
    candidates_states_ = states;
    candidates_hierarchy_ = hierarchy;
    candidates_listed_ = true;
}

namespace {
// Only what a player's press can reach: nothing under a modal panel's backdrop or a fade, and
// nothing at all under a full-screen advert.
std::vector<Widget*> PressReachable(World& world) {
    std::vector<Widget*> reachable;
    if (!FullScreenAdvertOnScreen(world)) ReachableWidgets(world, reachable);
    return reachable;
}

// Shown, interactable and within a press's reach.
bool Pressable(const Selectable& s, const std::vector<Widget*>& reachable) {
    return s.object()->activeInHierarchy() && s.IsInteractable() &&
           std::find(reachable.begin(), reachable.end(), &s) != reachable.end();
}
}  // namespace

bool SoakPlayer::ClickSomething(int64_t frame, std::vector<ReplayEvent>& events) {
    const Scene* active = world_.activeScene();
    const std::string scene = active ? active->name() : std::string();
    ListCandidates();
    std::vector<Selectable*> all, fresh;
    const std::vector<Widget*> reachable = PressReachable(world_);
    std::string seen;  // "scene:path", in one buffer
    auto consider = [&](Selectable* s) {
        if (!Pressable(*s, reachable)) return;
        all.push_back(s);
        seen.assign(scene);
        seen += ':';
        s->object()->AppendPath(seen);
        if (!pressed_.count(seen)) fresh.push_back(s);
    };
    for (Button* b : buttons_) consider(b);
    for (Toggle* t : toggles_) consider(t);
    if (all.empty()) return false;
    // Mostly the buttons not pressed yet, so every visible button is pressed in time.
    std::vector<Selectable*>& from = !fresh.empty() && rng_.Range(0, 4) != 0 ? fresh : all;
    Selectable* chosen = from[static_cast<size_t>(rng_.Range(0, static_cast<int>(from.size())))];
    std::vector<std::string> click = {"click"};
    for (std::string& w : ObjectAddress(world_, *chosen->object())) click.push_back(std::move(w));
    const std::string key = scene + ":" + chosen->object()->Path();
    if (!Emit(frame, click, events)) return false;
    pressed_.insert(key);
    return true;
}

bool SoakPlayer::SlideSomething(int64_t frame, std::vector<ReplayEvent>& events) {
    static const char* kValues[] = {"0", "0.25", "0.5", "0.75", "1"};
    ListCandidates();
    std::vector<Slider*> sliders;
    const std::vector<Widget*> reachable = PressReachable(world_);
    for (Slider* s : sliders_)
        if (Pressable(*s, reachable)) sliders.push_back(s);
    if (sliders.empty()) return false;
    Slider* chosen = sliders[static_cast<size_t>(rng_.Range(0, static_cast<int>(sliders.size())))];
    std::vector<std::string> slide = {"slide"};
    for (std::string& w : ObjectAddress(world_, *chosen->object())) slide.push_back(std::move(w));
    slide.push_back(kValues[rng_.Range(0, 5)]);
    return Emit(frame, slide, events);
}

SceneObject* SoakPlayer::PickTarget() {
    SceneObject* player = world_.FindWithTag("Player");
    ListCandidates();
    std::vector<SceneObject*> candidates;
    for (SceneObject* o : targets_) {
        if (!o->activeInHierarchy() || o == player) continue;
        if (player && o->IsChildOf(player)) continue;
        candidates.push_back(o);
    }
    if (candidates.empty()) return nullptr;
    return candidates[static_cast<size_t>(rng_.Range(0, static_cast<int>(candidates.size())))];
}

// --- a crash in the middle of a soak ----------------------------------------------------------

namespace {

// What a fatal signal or a sanitizer's report finds to write: the run's recording so far. Set
// only while a soak plays; read only on the way out of a dying process.
struct CrashJournal {
    // Both pointers are borrowed from the running soak. A null `record` means there is nothing to
    // write.
    const Replay* record = nullptr;
    const char* path = nullptr;
    int64_t frame = 0;  // the frame being played
};
// A global, because a signal handler receives only the signal number and has no other way to reach
// the run.
CrashJournal g_journal;

// Writes without allocating: the heap may be what broke.
void WriteAll(int fd, const char* data, size_t n) {
    // `write` may take fewer bytes than asked, so the loop continues from where it stopped. An
    // error ends it quietly, as a dying process has nobody to report to.
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w <= 0) return;
        data += w;
        n -= static_cast<size_t>(w);
    }
}
void WriteText(int fd, const char* text) { WriteAll(fd, text, std::strlen(text)); }
void WriteNumber(int fd, int64_t v) {
    char digits[24];
    int n = 0;
    const bool negative = v < 0;
    // Negating in unsigned arithmetic also works for the smallest int64, whose positive value does
    // not fit the signed type.
    uint64_t u = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    // Digits come out lowest first: -42 fills the buffer with '2', '4', '-', which the loop below
    // reverses. Testing after the first digit makes 0 print as "0". Nineteen digits and a sign fit
    // easily in 24 characters.
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative) digits[n++] = '-';
    char out[24];
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    WriteAll(fd, out, static_cast<size_t>(n));
}

void WriteCrashReplay(const char* cause) {
    // Works from a copy, because the next step clears the global record and the frame and path are
    // still needed.
    const CrashJournal j = g_journal;
    if (!j.record || !j.path) return;
    // Cleared before any writing, so a second fault during the write, or an abort after the
    // sanitizer's callback, returns at the test above instead of starting over.
    g_journal.record = nullptr;  // once
    // Beside the final name, then renamed over it: never half a replay under that name.
    char temp[4096];
    const size_t len = std::strlen(j.path);
    // Leaves room for the suffix and its terminator. A path too long for the buffer gets no crash
    // file, since a larger buffer would need the heap.
    if (len + 8 >= sizeof temp) return;
    std::memcpy(temp, j.path, len);
    std::memcpy(temp + len, ".crash", 7);
    const int fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    const Replay& r = *j.record;
    // The file is written field by field in a fixed order that the replay reader has to share, so
    // a change of format must be made here too.
    WriteText(fd, "cellbreak replay 1\nseed ");
    WriteNumber(fd, static_cast<int64_t>(r.seed));
    WriteText(fd, "\nmode ");
    WriteAll(fd, r.mode.data(), r.mode.size());
    WriteText(fd, "\nclock ");
    WriteNumber(fd, r.clockUtc);
    WriteText(fd, " ");
    WriteNumber(fd, r.clockOffset);
    WriteText(fd, "\nsettings ");
    // The settings are preceded by their length in bytes, so their text may contain line breaks
    // without being taken for the next field.
    WriteNumber(fd, static_cast<int64_t>(r.settings.size()));
    WriteText(fd, "\n");
    WriteAll(fd, r.settings.data(), r.settings.size());
    WriteText(fd, "\nframes ");
    // Frames count from 0, so a crash in frame 120 makes 121 frames and the replay goes on to play
    // the frame that crashed.
    WriteNumber(fd, j.frame + 1);
    WriteText(fd, "\nhash 0000000000000000\nbroken frame ");
    // Gives the failure the same "frame N: cause" form that RunSoak gives a broken invariant.
    WriteNumber(fd, j.frame);
    WriteText(fd, ": ");
    WriteText(fd, cause);
    // Only the events applied before the frame that crashed.
    size_t count = 0;
    while (count < r.events.size() && r.events[count].frame <= j.frame) ++count;
    // The number of events goes before their lines, which is why they are counted first.
    WriteText(fd, "\nevents ");
    WriteNumber(fd, static_cast<int64_t>(count));
    WriteText(fd, "\n");
    for (size_t i = 0; i < count; ++i) {
        WriteNumber(fd, r.events[i].frame);
        WriteText(fd, " ");
        WriteAll(fd, r.events[i].event.data(), r.events[i].event.size());
        WriteText(fd, "\n");
    }
    ::fsync(fd);
    ::close(fd);
    ::rename(temp, j.path);
    // Descriptor 2 is standard error, written directly so that no stream buffers are needed.
    WriteText(2, "cellbreak: the soak crashed at frame ");
    WriteNumber(2, j.frame);
    WriteText(2, "; its replay is in ");
    WriteText(2, j.path);
    WriteText(2, "\n");
}

// After writing the replay it restores the default action and raises the signal again, so the
// process still ends by the original signal and whoever started it sees a crash.
void OnFatalSignal(int sig) {
    WriteCrashReplay(sig == SIGSEGV   ? "the game crashed (a segmentation fault)"
                     : sig == SIGABRT ? "the game crashed (aborted)"
                     : sig == SIGFPE  ? "the game crashed (an arithmetic fault)"
                     : sig == SIGBUS  ? "the game crashed (a bus error)"
                                      : "the game crashed (an illegal instruction)");
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Only writes the file; ending the process is left to the sanitizer that called it.
void OnSanitizerDeath() { WriteCrashReplay("the game crashed (a sanitizer reported an error)"); }

// The guard's constructor and destructor both walk this list, so what is installed is also
// removed. A signal added here also needs its own cause in OnFatalSignal, whose last case covers
// the rest.
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL};

}  // namespace

// The journal points into `path_`, the guard's own copy, and at the caller's `record`, which must
// outlive the guard. The journal is filled before the handlers go in, so a signal right after
// finds it complete.
SoakCrashGuard::SoakCrashGuard(const Replay& record, const std::string& path) : path_(path) {
    g_journal = {&record, path_.c_str(), 0};
    // Under the sanitizers their own handlers report a bad access, then call ours.
    const bool sanitized = &__sanitizer_set_death_callback != nullptr;
    if (sanitized) __sanitizer_set_death_callback(&OnSanitizerDeath);
    for (int sig : kFatalSignals)
        if (!sanitized || (sig != SIGSEGV && sig != SIGBUS)) ::signal(sig, &OnFatalSignal);
}

// Handlers are removed before the journal is emptied. The signals go back to the system default,
// not to a handler that was installed before the guard.
SoakCrashGuard::~SoakCrashGuard() {
    const bool sanitized = &__sanitizer_set_death_callback != nullptr;
    if (sanitized) __sanitizer_set_death_callback(nullptr);
    for (int sig : kFatalSignals)
        if (!sanitized || (sig != SIGSEGV && sig != SIGBUS)) ::signal(sig, SIG_DFL);
    g_journal = {};
}

// Call it before the frame's events are applied, or a crash among them is recorded under the
// previous frame.
void SoakCrashGuard::AtFrame(int64_t frame) { g_journal.frame = frame; }

// --- the runs ---------------------------------------------------------------------------------

namespace {
// The player's inputs follow the covers in a soak and its replay as they do in the window:
// walking, looking and the play's buttons are held back while a modal panel, a fade or a
// full-screen advert is up (the soak walked into the shop zone under the open phone, which
// no player can).
struct PlayFollowsCovers {
    World& world;
    explicit PlayFollowsCovers(World& w) : world(w) {
        world.input().SetPlayCoveredQuery([&w] { return PlayCovered(w); });
    }
    ~PlayFollowsCovers() { world.input().SetPlayCoveredQuery(nullptr); }
    PlayFollowsCovers(const PlayFollowsCovers&) = delete;
    PlayFollowsCovers& operator=(const PlayFollowsCovers&) = delete;
};
}  // namespace

SoakResult RunSoak(World& world, SoakMode mode, double seconds, uint64_t seed, Replay& record,
                   std::ostream& out, const std::string& crash_path,
                   const std::function<std::string(int64_t frame)>& after_frame) {
    const auto wall_start = std::chrono::steady_clock::now();
    const int64_t frames = std::max<int64_t>(1, std::llround(seconds * kFramesPerSecond));
    record.seed = seed;
    record.mode = SoakModeName(mode);
    record.clockUtc = kSoakClockStart;
    record.clockOffset = 0;
    world.device().SetWallClock(record.clockUtc, record.clockOffset);
    SoakChecks checks(world);
    SoakPlayer player(world, mode, seed);
    const PlayFollowsCovers follows(world);
    SoakResult result;
    std::optional<SoakCrashGuard> guard;
    if (!crash_path.empty()) guard.emplace(record, crash_path);
    for (int64_t f = 0; f < frames; ++f) {
        if (guard) guard->AtFrame(f);
        player.Act(f, record.events);
        world.Step(kFrame);
        TickClock(world, f);
        result.frames = f + 1;
        std::string broken = checks.AfterFrame(f);
        if (broken.empty() && after_frame) broken = after_frame(f);
        if (!broken.empty()) {
            result.broken = "frame " + std::to_string(f) + ": " + broken;
            break;
        }
    }
    if (result.broken.empty()) {
        std::string broken = checks.CheckStore();
        if (!broken.empty()) result.broken = "after the last frame: " + broken;
    }
    result.exitCode = result.broken.empty() ? 0 : 1;
    result.hash = StateHash(world);
    record.frames = result.frames;
    record.hash = result.hash;
    record.broken = result.broken;

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    const std::string name = std::string("soak ") + SoakModeName(mode);
    out << name << ": seed " << seed << ", " << Seconds(static_cast<double>(result.frames) / kFramesPerSecond)
        << " s of game time (" << result.frames << " frames) in " << Seconds(wall) << " s\n";
    const double hours = static_cast<double>(result.frames) / kFramesPerSecond / 3600;
    out << "actions: " << player.actionTotal() << ", "
        << std::llround(player.actionTotal() / std::max(hours, 1e-9)) << " an hour";
    const char* sep = " (";
    for (const auto& [action, count] : player.actionCounts()) {
        out << sep << action << " " << count;
        sep = ", ";
    }
    out << (player.actionCounts().empty() ? "" : ")") << "\n";
    out << "scenes visited:";
    sep = " ";
    for (const std::string& s : player.scenesVisited()) {
        out << sep << s;
        sep = ", ";
    }
    out << " (" << std::llround(100.0 * static_cast<double>(player.framesInMode()) /
                                static_cast<double>(result.frames))
        << "% of the frames in the mode's own)";
    out << "\nbuttons pressed: " << player.buttonsPressed() << " different\n";
    out << "cash: " << checks.cashEarned() << " earned, " << checks.cashSpent() << " spent, "
        << world.prefs().GetInt(keys::GameScore, 0) << " at the end\n";
    out << "state hash " << HashText(result.hash) << "\n";
    if (result.exitCode == 0)
        out << name << ": passed\n";
    else
        out << name << ": failed (seed " << seed << ") at " << result.broken << "\n";
    out << std::flush;
    return result;
}

SoakResult PlayReplay(World& world, const Replay& replay, std::ostream& out) {
    world.device().SetWallClock(replay.clockUtc, replay.clockOffset);
    SoakChecks checks(world);
    const PlayFollowsCovers follows(world);
    SoakResult result;
    size_t next = 0;
    std::string diverged;
    for (int64_t f = 0; f < replay.frames && diverged.empty(); ++f) {
        for (; next < replay.events.size() && replay.events[next].frame == f; ++next) {
            std::string why;
            if (!ApplyEvent(world, replay.events[next].event, why)) {
                diverged = "frame " + std::to_string(f) + ": \"" + replay.events[next].event +
                           "\" cannot be applied: " + why;
                break;
            }
        }
        if (!diverged.empty()) break;
        world.Step(kFrame);
        TickClock(world, f);
        result.frames = f + 1;
        std::string broken = checks.AfterFrame(f);
        if (!broken.empty()) {
            result.broken = "frame " + std::to_string(f) + ": " + broken;
            break;
        }
    }
    if (diverged.empty() && result.broken.empty() && result.frames == replay.frames) {
        std::string broken = checks.CheckStore();
        if (!broken.empty()) result.broken = "after the last frame: " + broken;
    }
    result.hash = StateHash(world);
    out << "replay of soak " << replay.mode << " (seed " << replay.seed << "): " << result.frames
        << " frames, " << Seconds(static_cast<double>(result.frames) / kFramesPerSecond)
        << " s of game time\n";
    if (!result.broken.empty()) out << "broken at " << result.broken << "\n";
    out << "state hash " << HashText(result.hash) << " (recorded " << HashText(replay.hash) << ")\n";
    std::string verdict;
    if (!diverged.empty())
        verdict = "the replay went another way than the recording at " + diverged;
    else if (result.broken != replay.broken)
        verdict = replay.broken.empty() ? "an invariant broke that the recording kept"
                                        : "the recording broke at " + replay.broken +
                                              ", the replay did not";
    else if (result.hash != replay.hash)
        verdict = "the state hash differs from the recorded run's";
    if (!verdict.empty()) {
        result.exitCode = 1;
        result.broken = verdict;
        out << "replay: failed: " << verdict << "\n" << std::flush;
        return result;
    }
    result.exitCode = result.broken.empty() ? 0 : 1;
    out << (result.exitCode == 0 ? "replay: the same state as the recorded run\n"
                                 : "replay: the recorded failure, reproduced\n")
        << std::flush;
    return result;
}

}  // namespace cb
