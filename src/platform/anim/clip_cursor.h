#pragma once
// Internal to anim/: the playback position of one clip and the walk that fires the events a
// step of playback crosses. Not part of the public face of the folder.

#include <vector>

#include "platform/anim/anim_event.h"

namespace cb {

class Component;
class SceneObject;

namespace anim_internal {

struct ClipCursor {
    float pos = 0;      // seconds into the current pass [0, length]
    double total = 0;   // seconds played since entry, all passes together (normalized time source)
    bool fresh = true;  // nothing played since entry: events exactly at `pos` still fire
};

// Checks, after each fired event, whether playback may go on. Implemented by the owner, which
// stops the walk when the event's handler destroyed it, deactivated it or changed its clip.
class EventSink {
public:
    virtual bool Fire(const AnimEvent& e) = 0;

protected:
    ~EventSink() = default;
};

// Advances `c` by `seconds` (>= 0) over a clip of `length` seconds. Events (sorted by time) in
// the span played fire in order: once per pass; on a looping clip an event at 0 fires at the
// start of every pass. The cursor is updated before the events of each stretch fire, and left
// untouched once the sink says stop (the owner may be gone). Returns false when stopped.
bool Advance(ClipCursor& c, float length, bool loop, const std::vector<AnimEvent>& events,
             float seconds, EventSink& sink);

// Runs the event's operation on every GameBehaviour of `object` that has it, as animation
// events do (disabled behaviours included). Returns whether any behaviour received it.
bool DispatchToObject(SceneObject& object, const AnimEvent& e);

}  // namespace anim_internal
}  // namespace cb
