#include "platform/anim/clip_cursor.h"

#include <algorithm>
#include <cmath>

#include "platform/core/behaviour.h"
#include "platform/core/object.h"

namespace cb::anim_internal {

namespace {

// A huge step (a long hitch, a test jumping far ahead) plays at most this many passes of a
// looping clip; the rest is skipped so one tick cannot spin.
constexpr double kMaxPassesPerStep = 64;

// Fires the events whose time lies in (from, to], or [from, to] with `include_from`.
bool FireSpan(const std::vector<AnimEvent>& events, float from, float to, bool include_from,
              EventSink& sink) {
    for (const AnimEvent& e : events) {
        float t = std::max(e.time, 0.f);
        if (t > to) break;  // sorted by time
        if (t < from || (t == from && !include_from)) continue;
        if (!sink.Fire(e)) return false;
    }
    return true;
}

}  // namespace

bool Advance(ClipCursor& c, float length, bool loop, const std::vector<AnimEvent>& events,
             float seconds, EventSink& sink) {
    if (!(seconds > 0)) seconds = 0;  // also NaN
    c.total += seconds;
    bool include_from = c.fresh;
    c.fresh = false;

    if (length <= 0) {
        // A clip without duration: its events at 0 fire once, on entry.
        return !include_from || FireSpan(events, 0, 0, true, sink);
    }
    if (!loop) {
        float from = c.pos;
        float to = std::min(length, c.pos + seconds);
        c.pos = to;
        if (to > from || include_from) return FireSpan(events, from, to, include_from, sink);
        return true;
    }

    double remaining = seconds;
    if (remaining > length * kMaxPassesPerStep)
        remaining = std::fmod(remaining, static_cast<double>(length)) + length * kMaxPassesPerStep;
    for (;;) {
        double room = static_cast<double>(length) - c.pos;
        float from = c.pos;
        if (remaining < room) {
            c.pos = static_cast<float>(c.pos + remaining);
            if (c.pos > from || include_from)
                return FireSpan(events, from, c.pos, include_from, sink);
            return true;
        }
        // Through the end of this pass; the next one starts at 0 and its events at 0 fire.
        remaining -= room;
        c.pos = 0;
        if (!FireSpan(events, from, length, include_from, sink)) return false;
        include_from = true;
    }
}

bool DispatchToObject(SceneObject& object, const AnimEvent& e) {
    return SendToBehaviours(object, e) > 0;
}

}  // namespace cb::anim_internal
