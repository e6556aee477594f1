#pragma once
// FrameProfile: where each frame's time goes, so the next slow frame is found by running the
// game (`cellbreak --profile`) rather than under a profiler.
//
// Off by default, and then free: every timed scope costs one test of a flag. When on, each
// World::Step is timed and its parts are charged to engine phases. A scope opened inside
// another (a ray cast from a behaviour's Update) pauses the outer one, so the phases add up
// to the frame and a behaviour's share is what its own code costs. Time outside any scope
// within a frame (input, remote-configuration polls, destruction, scene loads) is "engine".
// Scopes opened outside a frame (a script's command between frames) are not counted.
//
//   world.profile().SetEnabled(true);
//   ... frames ...
//   world.profile().Print(std::cout);

#include <cstdint>
#include <iosfwd>

namespace cb {

enum class FramePhase : uint8_t {
    Hooks,       // behaviours' Start, Update and LateUpdate
    Routines,    // delayed calls and routines due
    Physics,     // fixed physics steps with their trigger and collision callbacks
    Queries,     // ray, sphere and overlap queries, character controller moves
    Navigation,  // navigation agents, path and position queries, bakes
    Animation,   // animators, legacy animations, path movers, timelines
    UI,          // widget events (button clicks, slider and toggle changes)
    Engine,      // everything else in the frame
};
inline constexpr int kFramePhaseCount = 8;
[[nodiscard]] const char* FramePhaseName(FramePhase phase);

class FrameProfile {
public:
    // Nanoseconds on a monotonic clock. The steady clock by default; tests set a clock of
    // their own so what each phase is charged does not depend on the machine's load.
    using Clock = int64_t (*)();
    static int64_t SteadyNowNs();
    void SetClock(Clock clock) { clock_ = clock ? clock : &SteadyNowNs; }

    // Turning it on or off also clears what was gathered.
    void SetEnabled(bool on);
    [[nodiscard]] bool enabled() const { return enabled_; }
    void Clear();

    // Charges the time until it closes to `phase` (RAII; nests).
    class Scope {
    public:
        Scope(FrameProfile& profile, FramePhase phase)
            : profile_(profile.in_frame_ ? &profile : nullptr) {
            if (profile_) profile_->Enter(phase);
        }
        ~Scope() {
            if (profile_) profile_->Leave();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FrameProfile* profile_;
    };

    // World::Step brackets each frame with these.
    void BeginFrame();
    void EndFrame();

    // --- results ---------------------------------------------------------------------------
    [[nodiscard]] int64_t frames() const { return frames_; }
    [[nodiscard]] double meanFrameSeconds() const;
    [[nodiscard]] double worstFrameSeconds() const { return worst_ns_ * 1e-9; }
    [[nodiscard]] int64_t worstFrame() const { return worst_frame_; }  // 1-based
    // Share of all profiled frame time, 0..1.
    [[nodiscard]] double share(FramePhase phase) const;
    // The summary `cellbreak --profile` prints: frames, mean and worst, one line per phase.
    void Print(std::ostream& out) const;

private:
    void Enter(FramePhase phase);
    void Leave();
    void ChargeTo(int64_t now);

    static constexpr int kMaxDepth = 16;
    Clock clock_ = &SteadyNowNs;
    bool enabled_ = false;
    bool in_frame_ = false;
    int64_t frames_ = 0;
    int64_t total_ns_ = 0;
    int64_t worst_ns_ = 0;
    int64_t worst_frame_ = 0;
    int64_t phase_ns_[kFramePhaseCount] = {};
    FramePhase stack_[kMaxDepth] = {};
    int depth_ = 0;        // open scopes; deeper ones are counted but charged to the top
    int64_t frame_start_ = 0;
    int64_t mark_ = 0;     // when the current phase's time started
};

}  // namespace cb
