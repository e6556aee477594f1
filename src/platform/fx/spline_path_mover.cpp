/*
 * Walks an object along its points, spending speed * dt metres a tick and carrying what is left at
 * a reached point into the next segment. Tick moves the object and calls Reach at each point; the
 * events run there may pause or restart the mover, so the state flags are read again afterwards.
 * The removal clock advances only while the mover ticks.
 */
#include "platform/fx/spline_path_mover.h"

#include <algorithm>

#include "platform/fx/fx_internal.h"

namespace cb {

void SplinePathMover::Remove() {
    // A second call while a removal is pending does not put it off.
    if (remove_at_ < 0) remove_at_ = clock_ + removeDelay;
}

void SplinePathMover::Restart() {
    started_ = false;
    finished_ = false;
    last_point_ = -1;
    next_ = 0;
}

void SplinePathMover::AddEventAtPoint(int pointIndex, std::string opName, SceneObject* target) {
    // The null test is stored now, so a target that is gone later is not mistaken for the mover's
    // own object.
    events_.push_back(
        {pointIndex, std::move(opName), Ref<SceneObject>(target), target == nullptr, {}});
}

void SplinePathMover::AddEventAtPoint(int pointIndex, std::function<void()> action) {
    events_.push_back({pointIndex, {}, {}, false, std::move(action)});
}

void SplinePathMover::EngineCreate() { paused_ = startPaused; }
void SplinePathMover::EngineEnable() { StartTicking(world(), TickStage::PostRoutines); }
void SplinePathMover::EngineDisable() { StopTicking(world(), TickStage::PostRoutines); }

void SplinePathMover::Reach(int index) {
    last_point_ = index;
    // The events there are now, by position: one may add events (a deque keeps those already
    // there in place, so none is copied) or restart the mover.
    const size_t count = events_.size();
    for (size_t i = 0; i < count; ++i) {
        const PointEvent& e = events_[i];
        if (e.point != index) continue;
        if (e.action) {
            e.action();
        } else {
            fx_detail::CallOnBehaviours(e.own_object ? object() : e.target.get(), e.op);
        }
    }
}

void SplinePathMover::Tick(float dt, float) {
    clock_ += dt;
    SceneObject* o = object();
    // Tested before the early returns below, so a paused mover or one without points is still
    // removed.
    if (remove_at_ >= 0 && clock_ >= remove_at_ - 1e-9) {
        remove_at_ = -1;
        o->SetActive(false);  // stops the tick too
        return;
    }
    if (points.empty() || dt <= 0) return;
    if (!started_ && !paused_) {
        started_ = true;
        next_ = points.size() > 1 ? 1 : 0;
        o->SetPosition(points[0]);
        Reach(0);
        if (points.size() == 1) finished_ = !loop;
    }
    if (paused_ || finished_ || !started_ || points.size() < 2) return;
    float budget = std::max(speed, 0.f) * dt;
    Vec3 pos = o->position();
    Vec3 heading;
    // With speed 2 and dt 0.5 the budget is 1 m: a point 0.4 m away is reached and 0.6 m goes to
    // the next segment. The guard ends the tick when all points of a loop coincide, since they use
    // up no budget.
    for (int guard = 0; budget > 0 && guard < 1024; ++guard) {
        Vec3 goal = points[static_cast<size_t>(next_)];
        Vec3 to = goal - pos;
        float dist = to.Magnitude();
        if (dist > 1e-6f) heading = to / dist;
        if (dist > budget) {
            pos += to * (budget / dist);
            budget = 0;
            break;
        }
        pos = goal;
        budget -= dist;
        o->SetPosition(pos);
        // next_ moves on before the events run, so a Restart() from one of them is not
        // overwritten.
        int reached = next_;
        if (next_ + 1 < static_cast<int>(points.size())) {
            ++next_;
        } else if (loop) {
            next_ = 0;
        } else {
            finished_ = true;
        }
        Reach(reached);
        if (paused_ || finished_ || !started_ || !o->activeInHierarchy()) break;
    }
    if (started_) o->SetPosition(pos);
    if (faceDirection && heading.SqrMagnitude() > 0) o->SetRotation(Quat::LookRotation(heading));
}

}  // namespace cb
