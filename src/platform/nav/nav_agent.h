#pragma once
// NavMeshAgent: moves its object along navigation-mesh paths, in scaled time, in the
// pre-update engine stage (before behaviours' Update).
//
//   - Placed on the mesh when created and when it becomes live (the nearest mesh point
//     within a metre sideways and the agent height vertically; the object is put there), so
//     the object's behaviours see isOnNavMesh in their own creation and activation hooks.
//     After a rebake agents are placed again where they stand.
//   - SetDestination computes the path at once: pathPending is false, hasPath true and
//     remainingDistance the length along the path as soon as it returns. A destination off
//     the mesh leads to the nearest reachable point (pathStatus Partial).
//   - Each frame the agent accelerates (`acceleration`) toward `speed` along the path,
//     brakes to stop at the end (`autoBraking`), and stops `stoppingDistance` short of the
//     destination (remainingDistance then equals stoppingDistance). With `updateRotation`
//     it turns toward where it goes at `angularSpeed` degrees per second.
//   - isStopped (Stop / Resume) halts it where it is, keeping the path.
//   - Moving the object by hand puts the agent at the new place (its path recomputed).
//   - Disabling the agent takes it off the mesh and drops its path.
// Agents do not avoid each other.

#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/nav/nav.h"

namespace cb {

class NavMeshAgent : public Component, public Tickable {
public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    float speed = 3.5f;          // metres per second
    float acceleration = 8;      // metres per second squared
    float angularSpeed = 120;    // degrees per second
    float stoppingDistance = 0;  // metres
    bool autoBraking = true;
    float baseOffset = 0;  // the object stands this high above the mesh
    bool updatePosition = true;
    bool updateRotation = true;

    bool SetDestination(Vec3 target);
    [[nodiscard]] Vec3 destination() const { return destination_; }
    void ResetPath();
    // Computes a path for this agent without following it.
    bool CalculatePath(Vec3 target, NavPath& path);

    [[nodiscard]] bool hasPath() const { return has_path_; }
    [[nodiscard]] bool pathPending() const { return pending_; }
    [[nodiscard]] NavPathStatus pathStatus() const { return status_; }
    // Metres along the path to its end; infinity while a path is pending, 0 without a path.
    [[nodiscard]] float remainingDistance() const;
    // The path's corners from the agent's start (empty without a path).
    [[nodiscard]] const std::vector<Vec3>& pathCorners() const { return corners_; }
    // The point the agent walks toward now.
    [[nodiscard]] Vec3 steeringTarget() const;

    [[nodiscard]] bool isStopped() const { return stopped_; }
    void SetStopped(bool stopped) { stopped_ = stopped; }
    void Stop() { stopped_ = true; }
    void Resume() { stopped_ = false; }

    [[nodiscard]] Vec3 velocity() const { return velocity_; }
    [[nodiscard]] Vec3 nextPosition() const { return position_; }
    [[nodiscard]] bool isOnNavMesh() const { return on_mesh_; }
    // Moves the agent to the mesh point nearest `position`; drops the path. False (and the
    // agent off the mesh) when no mesh point is near.
    bool Warp(Vec3 position);

    // --- engine side ---------------------------------------------------------------------
    void EngineCreate() override;
    void EngineEnable() override;
    void EngineDisable() override;
    void EngineDestroy() override;
    void Tick(float scaled_dt, float real_dt) override;
    void OnMeshRebuilt();
    // Part of the mesh shut or opened: a walking agent finds its way again from where it is.
    void OnAreasChanged();
    bool nav_registered_ = false;  // internal

private:
    void EnsureRegistered();
    bool Place(Vec3 at);
    bool Repath();
    void WriteTransform();
    float LengthAhead() const;  // from the position through the remaining walk points
    void Halt();
    void SetNext(size_t index);
    void Face(SceneObject& o, Vec3 flat_heading, float dt);

    Vec3 position_;  // on the mesh
    Vec3 destination_;
    Vec3 velocity_;
    bool on_mesh_ = false;
    bool has_path_ = false;
    bool pending_ = false;
    bool has_destination_ = false;
    bool stopped_ = false;
    bool warned_ = false;
    NavPathStatus status_ = NavPathStatus::Invalid;
    std::vector<Vec3> corners_;
    std::vector<Vec3> walk_;    // the path with every polygon edge crossing (heights follow)
    std::vector<float> ahead_;  // ahead_[i]: metres from walk_[i] to the end
    size_t next_ = 0;           // index into walk_ of the point walked toward
    // walk_[next_] and ahead_[next_], kept here: a frame's step then reads the path buffers
    // only when it passes a point, not for every agent every frame.
    Vec3 next_point_;
    float next_ahead_ = 0;
    // The flat heading the body last turned to face fully: along a straight stretch the
    // turn is done already and is not worked out again (any move by hand clears it).
    Vec3 faced_heading_;
    bool facing_ = false;
    // The cosine and sine of half the last frame's turning step (the step in degrees): a turn
    // about the vertical is then a product, no inverse cosine or slerp.
    float turn_step_ = -1;
    float turn_cos_ = 1, turn_sin_ = 0;
    float speed_now_ = 0;
    float remaining_ = 0;
    uint64_t written_stamp_ = 0;
};

}  // namespace cb
