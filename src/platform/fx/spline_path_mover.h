#pragma once
// SplinePathMover: moves its object along a path of points at a constant speed (scaled time,
// engine tick after routines), straight between points, turning to face where it goes.
//
//   Pause() / Resume()  stop and go on from the same place.
//   Remove()            the object is hidden (deactivated) `removeDelay` (3) scaled seconds
//                       later; it keeps moving until then unless paused.
//   AddEventAtPoint(i, op, target)
//                       each time the mover reaches point i (the start point counts as
//                       reached when the movement begins), the named operation `op` runs on
//                       every behaviour of `target` (default: the mover's own object) that
//                       has it (SendToBehaviours). An event that pauses the mover stops
//                       it right at the point.
//
// Without `loop` the mover stops at the last point (finished()); with it, it goes on from the
// last point back to the first.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace cb {

class SplinePathMover : public Component, public Tickable {
public:
    std::vector<Vec3> points;  // world positions
    float speed = 2;           // metres per second [Limit: >= 0]
    bool loop = true;
    bool faceDirection = true;
    bool startPaused = false;
    float removeDelay = 3;  // seconds

    void Pause() { paused_ = true; }
    void Resume() { paused_ = false; }
    [[nodiscard]] bool paused() const { return paused_; }
    void Remove();
    [[nodiscard]] bool removing() const { return remove_at_ >= 0; }
    // Back to point 0, moving (the object is placed there at the next tick).
    void Restart();

    void AddEventAtPoint(int pointIndex, std::string opName, SceneObject* target = nullptr);
    void AddEventAtPoint(int pointIndex, std::function<void()> action);

    // Index of the point last reached (-1 before the start).
    [[nodiscard]] int lastPoint() const { return last_point_; }
    [[nodiscard]] bool finished() const { return finished_; }

protected:
    // --- engine side: called through Component and Tickable only ---------------------------------
    void EngineCreate() override;
    void EngineEnable() override;
    void EngineDisable() override;
    void Tick(float scaled_dt, float real_dt) override;

private:
    struct PointEvent {
        int point;
        std::string op;
        Ref<SceneObject> target;
        bool own_object;
        std::function<void()> action;
    };
    void Reach(int index);
    int next_ = 0;  // point being walked to
    int last_point_ = -1;
    bool started_ = false;
    bool paused_ = false;
    bool finished_ = false;
    double remove_at_ = -1;  // scaled time
    double clock_ = 0;       // scaled seconds ticked
    std::deque<PointEvent> events_;
};

}  // namespace cb
