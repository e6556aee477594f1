/*
 * Splits each frame's time among engine phases using a single running mark. Every phase change
 * reads the clock, charges the time since the mark to the phase on top of the stack, then moves
 * the mark. BeginFrame starts the mark, Scope objects call Enter and Leave while a frame is open,
 * and EndFrame charges the rest and updates the totals. No interval is skipped or charged twice,
 * so a finished frame's charges add up to its length.
 */
#include "platform/core/frame_profile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>

namespace cb {

int64_t FrameProfile::SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* FramePhaseName(FramePhase phase) {
    switch (phase) {
        case FramePhase::Hooks: return "behaviour hooks";
        case FramePhase::Routines: return "routines";
        case FramePhase::Physics: return "physics step";
        case FramePhase::Queries: return "queries";
        case FramePhase::Navigation: return "navigation";
        case FramePhase::Animation: return "animation";
        case FramePhase::UI: return "UI";
        case FramePhase::Engine: return "engine";
    }
    return "?";
}

void FrameProfile::SetEnabled(bool on) {
    enabled_ = on;
    Clear();
}

void FrameProfile::Clear() {
    // Leaving the frame here means a switch made mid-frame discards that frame: EndFrame then
    // returns at once.
    in_frame_ = false;
    frames_ = total_ns_ = worst_ns_ = worst_frame_ = 0;
    for (int64_t& ns : phase_ns_) ns = 0;
    depth_ = 0;
}

void FrameProfile::BeginFrame() {
    if (!enabled_) return;
    in_frame_ = true;
    depth_ = 0;
    frame_start_ = mark_ = clock_();
}

void FrameProfile::EndFrame() {
    if (!in_frame_) return;
    const int64_t now = clock_();
    ChargeTo(now);
    in_frame_ = false;
    depth_ = 0;
    const int64_t took = now - frame_start_;
    ++frames_;
    total_ns_ += took;
    if (took > worst_ns_) {
        worst_ns_ = took;
        worst_frame_ = frames_;
    }
}

void FrameProfile::ChargeTo(int64_t now) {
    // Past the limit the deepest stored scope is charged: with 18 open, min(18, 16) - 1 = 15, the
    // last slot.
    const int top = depth_ == 0 ? static_cast<int>(FramePhase::Engine)
                                : static_cast<int>(stack_[std::min(depth_, kMaxDepth) - 1]);
    phase_ns_[top] += now - mark_;
    mark_ = now;
}

void FrameProfile::Enter(FramePhase phase) {
    // Charged before the push, so the time up to now goes to the outer phase.
    ChargeTo(clock_());
    if (depth_ < kMaxDepth) stack_[depth_] = phase;
    // Counted even when the stack is full, so each Leave still pairs with its Enter.
    ++depth_;
}

void FrameProfile::Leave() {
    // A scope can outlive EndFrame or Clear, which zero the depth; without this test it would go
    // negative.
    if (depth_ == 0) return;
    ChargeTo(clock_());
    --depth_;
}

double FrameProfile::meanFrameSeconds() const {
    return frames_ > 0 ? static_cast<double>(total_ns_) * 1e-9 / static_cast<double>(frames_) : 0;
}

double FrameProfile::share(FramePhase phase) const {
    return total_ns_ > 0 ? static_cast<double>(phase_ns_[static_cast<int>(phase)]) /
                               static_cast<double>(total_ns_)
                         : 0;
}

void FrameProfile::Print(std::ostream& out) const {
    char line[128];
    std::snprintf(line, sizeof line,
                  "Frame profile: %lld frames, mean %.3f ms, worst %.3f ms (frame %lld)\n",
                  static_cast<long long>(frames_), meanFrameSeconds() * 1e3,
                  worstFrameSeconds() * 1e3, static_cast<long long>(worst_frame_));
    out << line;
    for (int i = 0; i < kFramePhaseCount; ++i) {
        auto phase = static_cast<FramePhase>(i);
        std::snprintf(line, sizeof line, "  %-16s %5.1f %%  %.3f ms per frame\n",
                      FramePhaseName(phase), share(phase) * 100,
                      frames_ > 0 ? static_cast<double>(phase_ns_[i]) * 1e-6 /
                                        static_cast<double>(frames_)
                                  : 0.);
        out << line;
    }
}

}  // namespace cb
