/*
 * Keeps an agent on the navigation mesh and walks its object along a path. position_ is the
 * agent's own mesh point: Place finds it, Tick moves it, and WriteTransform copies it to the
 * object and notes the transform stamp, by which Tick later recognises a move by hand. Repath
 * turns destination_ into walk points with the distances left from each, and Tick spends each
 * frame's travel along them. Placing and path finding need a baked mesh, so entry points call
 * EnsureBaked first; a destination set while there is none waits in pending_.
 */
#include "platform/nav/nav_agent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/error.h"
#include "platform/nav/nav_internal.h"

namespace cb {

NavMeshAgent::NavMeshAgent() {
    corners_.reserve(64);
    walk_.reserve(64);
    ahead_.reserve(64);
}

NavMeshAgent::~NavMeshAgent() = default;

// Placed already when created, so the object's other behaviours find the agent on the mesh in
// their activation hooks, whatever the component order.
void NavMeshAgent::EngineCreate() {
    if (!enabled()) return;
    world().nav().EnsureBaked();
    Place(object()->position() - Vec3{0, baseOffset, 0});
}

void NavMeshAgent::EngineEnable() { EnsureRegistered(); }

void NavMeshAgent::EnsureRegistered() {
    // Safe to call repeatedly: SetDestination and Warp come here too, in case they run before
    // EngineEnable.
    if (nav_registered_ || !enabled() || !object()->activeInHierarchy()) return;
    NavWorld& nav = world().nav();
    nav.RegisterAgent(this);
    // Set before EnsureBaked, as OnMeshRebuilt ignores an agent that is not registered.
    nav_registered_ = true;
    StartTicking(world(), TickStage::PreUpdate);
    Halt();
    nav.EnsureBaked();  // may place us already (OnMeshRebuilt)
    Place(object()->position() - Vec3{0, baseOffset, 0});
}

void NavMeshAgent::EngineDisable() {
    if (nav_registered_) world().nav().UnregisterAgent(this);
    nav_registered_ = false;
    StopTicking(world(), TickStage::PreUpdate);
    ResetPath();
    on_mesh_ = false;
}

void NavMeshAgent::EngineDestroy() {
    if (nav_registered_) EngineDisable();
}

void NavMeshAgent::Halt() {
    velocity_ = {};
    speed_now_ = 0;
}

// Leaves stopped_ alone, so a stopped agent stays stopped when it gets its next destination.
void NavMeshAgent::ResetPath() {
    has_path_ = false;
    pending_ = false;
    has_destination_ = false;
    status_ = NavPathStatus::Invalid;
    corners_.clear();
    walk_.clear();
    ahead_.clear();
    next_ = 0;
    remaining_ = 0;
    Halt();
}

// Searches a box reaching 1 m sideways and the agent height (at least 0.5 m) up and down. On
// failure position_ and the object stay as they were; only on_mesh_ changes.
bool NavMeshAgent::Place(Vec3 at) {
    NavWorld::Impl& m = world().nav().impl();
    float h = std::max(world().nav().settings.agentHeight, 0.5f);
    float ext[3] = {1, h, 1};
    float p[3] = {at.x, at.y, at.z}, out[3];
    dtPolyRef ref;
    on_mesh_ = m.Nearest(p, ext, ref, out);
    if (!on_mesh_) return false;
    position_ = {out[0], out[1], out[2]};
    WriteTransform();
    return true;
}

void NavMeshAgent::WriteTransform() {
    SceneObject* o = object();
    if (updatePosition) o->SetPosition(position_ + Vec3{0, baseOffset, 0});
    written_stamp_ = o->transformStamp();
}

float NavMeshAgent::LengthAhead() const {
    if (next_ >= walk_.size()) return 0;
    return Distance(position_, next_point_) + next_ahead_;
}

void NavMeshAgent::SetNext(size_t index) {
    next_ = index;
    if (index < walk_.size()) {
        next_point_ = walk_[index];
        next_ahead_ = ahead_[index];
    }
}

// A Partial path counts as success. The current speed is kept, so an agent that finds its way
// again in mid-walk does not start from rest.
bool NavMeshAgent::Repath() {
    pending_ = false;
    NavWorld::Impl& m = world().nav().impl();
    status_ = m.Path(position_, destination_, corners_, &walk_, nullptr);
    if (status_ == NavPathStatus::Invalid || walk_.empty()) {
        has_path_ = false;
        corners_.clear();
        walk_.clear();
        ahead_.clear();
        remaining_ = 0;
        return false;
    }
    has_path_ = true;
    position_ = walk_[0];
    ahead_.resize(walk_.size());
    ahead_.back() = 0;
    // Summed from the end backwards: walk points at 0, 4 and 10 m on a line give 10, 6, 0. At 1 m,
    // heading for the second point, LengthAhead is then 3 + 6 = 9.
    for (size_t i = walk_.size() - 1; i-- > 0;)
        ahead_[i] = ahead_[i + 1] + Distance(walk_[i], walk_[i + 1]);
    // walk_[0] is where the agent stands, so it aims at the next point; a path of one point has
    // length 0.
    SetNext(walk_.size() > 1 ? 1 : 0);
    remaining_ = LengthAhead();
    return true;
}

bool NavMeshAgent::SetDestination(Vec3 target) {
    EnsureRegistered();  // another behaviour's activation hook may come before ours
    if (!nav_registered_) return false;
    // Stored before EnsureBaked, since a bake may send a walking agent on its way again through
    // OnMeshRebuilt, which reads it.
    destination_ = target;
    has_destination_ = true;
    NavWorld& nav = world().nav();
    nav.EnsureBaked();
    if (!on_mesh_ && nav.impl().query) Place(object()->position() - Vec3{0, baseOffset, 0});
    if (!on_mesh_) {
        if (!nav.impl().query) {
            // No mesh yet: the path is computed once one is baked.
            pending_ = true;
            has_path_ = false;
            return true;
        }
        if (!warned_) {
            warned_ = true;
            Warn(world().log(), "NavMeshAgent on \"", object()->name(),
                 "\": SetDestination while not on the navigation mesh");
        }
        return false;
    }
    return Repath();
}

bool NavMeshAgent::CalculatePath(Vec3 target, NavPath& path) {
    if (!on_mesh_) {
        path.ClearCorners();
        return false;
    }
    // Starts from the agent's mesh point, not the object's transform, so a move by hand counts
    // only after the next Tick.
    path.status = world().nav().impl().Path(position_, target, path.corners, nullptr, nullptr);
    return path.status != NavPathStatus::Invalid;
}

float NavMeshAgent::remainingDistance() const {
    // Infinity keeps a waiting agent from passing for one that has arrived.
    if (pending_) return std::numeric_limits<float>::infinity();
    return has_path_ ? remaining_ : 0.f;
}

Vec3 NavMeshAgent::steeringTarget() const {
    if (has_path_ && next_ < walk_.size()) return next_point_;
    return position_;
}

bool NavMeshAgent::Warp(Vec3 p) {
    EnsureRegistered();
    if (!nav_registered_) return false;
    world().nav().EnsureBaked();
    ResetPath();
    return Place(p);
}

void NavMeshAgent::OnMeshRebuilt() {
    if (!nav_registered_) return;
    // An agent that neither walks nor waits is only placed again; its old destination is not taken
    // up.
    bool wanted = has_destination_ && (has_path_ || pending_);
    Place(object()->position() - Vec3{0, baseOffset, 0});
    if (on_mesh_ && wanted) {
        Repath();
    } else if (!on_mesh_ && wanted && !world().nav().impl().query) {
        pending_ = true;  // still waiting for a mesh
        has_path_ = false;
    } else {
        has_path_ = false;
        pending_ = false;
        Halt();
    }
}

void NavMeshAgent::OnAreasChanged() {
    if (nav_registered_ && on_mesh_ && has_destination_ && (has_path_ || pending_)) Repath();
}

void NavMeshAgent::Tick(float dt, float) {
    // Also keeps the division by dt below from meeting zero.
    if (dt <= 0) return;
    SceneObject* o = object();
    if (o->transformStamp() != written_stamp_) {
        // Moved by hand: stand where it was put, and find the way again from there.
        facing_ = false;
        // If no mesh is near, the stamp stays unwritten, so this is tried again each frame;
        // has_path_ survives, and the way is found again once the agent is back on the mesh.
        Place(o->position() - Vec3{0, baseOffset, 0});
        if (on_mesh_ && has_destination_ && has_path_) Repath();
    }
    if (!on_mesh_) return;
    if (pending_ && world().nav().impl().query) Repath();
    if (!has_path_ || stopped_) {
        Halt();
        return;
    }
    float rem = LengthAhead();
    float slack = rem - stoppingDistance;
    if (slack <= 1e-5f) {
        remaining_ = rem;
        Halt();
        return;
    }
    float target_speed = std::max(speed, 0.f);
    float acc = std::max(acceleration, 0.f);
    // The highest speed from which the agent can still stop within slack, v = sqrt(2as): at
    // acceleration 8 with 0.25 m left, 2 m/s.
    if (autoBraking) target_speed = std::min(target_speed, std::sqrt(2 * acc * slack));
    float new_speed = MoveTowards(speed_now_, target_speed, acc * dt);
    float travel = std::min(new_speed * dt, slack);
    Vec3 heading;
    float budget = travel;
    // One frame may pass several points; heading ends as the direction of the last stretch walked.
    while (budget > 0 && next_ < walk_.size()) {
        Vec3 d = next_point_ - position_;
        float len = d.Magnitude();
        if (len > 1e-6f) heading = d / len;
        if (len > budget) {
            position_ += d * (budget / len);
            break;
        }
        position_ = next_point_;
        budget -= len;
        if (next_ + 1 >= walk_.size()) break;
        SetNext(next_ + 1);
    }
    // On arrival the stopping distance itself is reported, so rounding in the sum cannot leave it
    // slightly larger.
    remaining_ = travel >= slack ? std::min(stoppingDistance, rem) : LengthAhead();
    // Taken from the distance really allowed, so a step cut short at the end shows in the
    // velocity.
    speed_now_ = travel / dt;
    velocity_ = heading * speed_now_;
    if (updateRotation) {
        Vec3 flat{velocity_.x, 0, velocity_.z};
        if (flat.SqrMagnitude() > 1e-8f) Face(*o, flat, dt);
    }
    // Comes after Face, so the stamp covers the turn too; otherwise the next Tick would take it
    // for a move by hand.
    WriteTransform();
}

namespace {
// The rotation that looks along a flat unit heading (x, 0, z): a turn about the vertical only,
// so its half-angle terms come straight from z (the same rotation LookRotation gives).
Quat YawLook(Vec3 h) {
    // h.z is the cosine of the yaw, and the half-angle formulas give w and y; x gives the side.
    // Heading (1, 0, 0) yields 0.7071 for both, a 90 degree turn. The max guards against rounding
    // just below zero.
    const float w = std::sqrt(std::max(0.f, (1 + h.z) * 0.5f));
    const float y = std::copysign(std::sqrt(std::max(0.f, (1 - h.z) * 0.5f)), h.x);
    return {0, y, 0, w};
}
}  // namespace

void NavMeshAgent::Face(SceneObject& o, Vec3 flat, float dt) {
    const Vec3 heading = flat.Normalized();
    if (facing_ && Dot(heading, faced_heading_) > 1 - 1e-7f) return;  // turned already
    const Quat look = YawLook(heading);
    const Quat now = o.rotation();
    const float step = std::max(angularSpeed, 0.f) * dt;
    // y and w must not both be zero, as their length divides below.
    if (now.x == 0 && now.z == 0 && (now.y != 0 || now.w != 0)) {
        // Standing upright (the usual case): both rotations turn about the vertical only, so
        // the turn between them and a step along it stay in their y and w terms.
        if (step != turn_step_) {
            turn_step_ = step;
            // Capped at half a turn, which is enough to reach every heading.
            const float half = std::min(step, 180.f) * kDeg2Rad * 0.5f;
            turn_cos_ = std::cos(half);
            turn_sin_ = std::sin(half);
        }
        const float n = std::sqrt(now.y * now.y + now.w * now.w);
        const float cy = now.y / n, cw = now.w / n;
        float rw = look.w * cw + look.y * cy;  // the turn from now to look
        float ry = look.y * cw - look.w * cy;
        // A quaternion and its negative are the same rotation; the one with positive w turns the
        // shorter way.
        if (rw < 0) {
            rw = -rw;
            ry = -ry;
        }
        // A larger cosine is a smaller angle, so this asks whether the rest of the turn fits in
        // the step. At 120 degrees per second and dt 0.02 the step is 2.4 degrees and turn_cos_
        // about 0.9998; with 90 degrees to go rw is 0.7071, so only a step is made.
        if (rw > 1.f - 1e-6f || rw >= turn_cos_) {
            o.SetRotation(look);
            facing_ = true;
            faced_heading_ = heading;
        } else {
            const float s = ry >= 0 ? turn_sin_ : -turn_sin_;
            // The current yaw times the step, by the angle-addition formulas; s carries the
            // direction.
            o.SetRotation(Quat{0, turn_cos_ * cy + s * cw, 0, turn_cos_ * cw - s * cy});
            facing_ = false;
        }
        return;
    }
    // For a tilted object, which also rights itself on the way to look. Past this test angle
    // exceeds step, so the division below is never by zero.
    const float angle = Angle(now, look);
    if (angle <= step) {
        o.SetRotation(look);
        facing_ = true;
        faced_heading_ = heading;
    } else {
        o.SetRotation(Slerp(now, look, step / angle));
        facing_ = false;
    }
}

}  // namespace cb
