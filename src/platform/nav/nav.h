#pragma once
// Navigation on Recast/Detour: a navigation mesh baked from the walkable static geometry of
// the loaded scenes, nearest-point and path queries, and agents (nav_agent.h).
//
// What goes into the bake: every collider (not trigger) on an active object whose
// `navigation` is Walkable or Obstacle, directly or inherited from the nearest NavMeshSource
// on its object or an ancestor (collider.h). Walkable geometry is walked on where its slope
// is at most `agentMaxSlope`; Obstacle geometry only blocks. Everything else is invisible to
// navigation.
//
// When it bakes: when a scene has loaded (after its objects' creation hooks), and on demand
// through Rebuild(). A query or an agent that needs the mesh while the set of loaded scenes
// differs from the one last baked bakes first, so agents placed in their activation hooks
// during a scene load already find the mesh. Changes to geometry at run time (carved pits) do
// not rebake by themselves: call Rebuild(). A passage that opens and shuts (a door) is a
// NavMeshObstacle instead: switching it costs no bake.
//
// The mesh is tiled (`tileSize` cells a side); tiles bake in parallel on worker threads and
// are added to the mesh in a fixed order, so the result does not depend on timing.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace cb {

class World;
class Scene;
class NavMeshAgent;

struct NavSettings {
    float agentRadius = 0.5f;    // metres kept from walls and edges [Limit: > 0]
    float agentHeight = 2;       // metres of head room needed [Limit: > 0]
    float agentMaxClimb = 0.4f;  // metres of ledge walked up or down
    float agentMaxSlope = 45;    // degrees
    float cellSize = 0.25f;      // horizontal voxel size, metres [Limit: > 0]
    float cellHeight = 0.1f;     // vertical voxel size, metres [Limit: > 0]
    int tileSize = 96;           // cells per tile side [Limit: 16..512]
    int maxThreads = 8;          // worker threads for a bake (1 = on the calling thread)
};

enum class NavPathStatus { Complete, Partial, Invalid };

// A computed path: the corners an agent walks through, from the start point to the end
// point (the destination, or the nearest reachable point for a partial path).
struct NavPath {
    std::vector<Vec3> corners;
    NavPathStatus status = NavPathStatus::Invalid;
    void ClearCorners() {
        corners.clear();
        status = NavPathStatus::Invalid;
    }
    // Length along the corners.
    [[nodiscard]] float Length() const;
};

// The mainstream engine's spellings.
using NavMeshPath = NavPath;
using NavMeshPathStatus = NavPathStatus;
inline constexpr int kAllAreas = -1;

struct NavMeshHit {
    Vec3 position;  // the point on the mesh
    Vec3 normal{0, 1, 0};
    float distance = std::numeric_limits<float>::infinity();  // from the query point
    bool hit = false;
};

// Marks the colliders on its object and its descendants for the bake (those whose own
// `navigation` is Inherit). A nearer NavMeshSource wins.
class NavMeshSource : public Component {
public:
    enum class Mode { Walkable, Obstacle, None };
    Mode mode = Mode::Walkable;
};

// A box that the bake cuts out of the mesh as a patch of its own (where the box stood at the
// bake, on active or inactive objects alike), so the patch can be shut and opened without a
// rebake: while the obstacle is live (enabled, on an active object) no path, agent or query
// crosses the patch; otherwise it is walked like the mesh around it. Agents with a path find
// their way again when an obstacle switches. Moving the box needs Rebuild(); one added after
// the bake makes the next query rebake.
class NavMeshObstacle : public Component {
public:
    Vec3 center;          // the box's centre, in the object's space
    Vec3 size{1, 1, 1};   // the box's edges, in the object's space [Limit: > 0]

    void EngineEnable() override;
    void EngineDisable() override;
};

class NavWorld {
public:
    explicit NavWorld(World& world);
    ~NavWorld();
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    NavSettings settings;

    // Bakes now from the current scene geometry. Agents are put back on the new mesh at their
    // positions and their paths recomputed. Returns false (and leaves no mesh) when there is
    // no walkable geometry or the bake fails (logged).
    bool Rebuild();
    // Whether a mesh exists (bakes first when a scene load is pending; see above).
    [[nodiscard]] bool HasNavMesh();
    [[nodiscard]] int polygonCount() const;
    [[nodiscard]] int tileCount() const;

    // The nearest point of the mesh within `maxDistance` metres of `position`.
    bool SamplePosition(Vec3 position, float maxDistance, NavMeshHit& hit);
    // The mainstream engine's argument order; one area type, so the mask is not used.
    bool SamplePosition(Vec3 position, NavMeshHit& hit, float maxDistance, int areaMask);
    // A path between two points. The start must lie within reach of the mesh (a metre
    // sideways, the agent height vertically); the end is moved to the nearest mesh point
    // (searching up to 20 m). Complete: the path reaches the end point. Partial: it ends at
    // the reachable point nearest to the end (also when the end had to be moved far).
    // Invalid: no start or no end on the mesh (corners empty). Returns status != Invalid.
    bool CalculatePath(Vec3 from, Vec3 to, NavPath& path);
    bool CalculatePath(Vec3 from, Vec3 to, int areaMask, NavPath& path);  // mask not used
    // Path plus the polygon count, for agents and benchmarks: no allocation once `path`'s
    // buffer is large enough.
    bool CalculatePath(Vec3 from, Vec3 to, NavPath& path, int& polygons);
    // True when a straight walk on the mesh from `from` toward `to` meets an edge; `hit` gets
    // the edge point.
    bool Raycast(Vec3 from, Vec3 to, NavMeshHit& hit);

    // --- engine internals ----------------------------------------------------------------
    struct Impl;
    [[nodiscard]] Impl& impl() { return *impl_; }
    [[nodiscard]] World& world() { return world_; }
    void RegisterAgent(NavMeshAgent* a);
    void UnregisterAgent(NavMeshAgent* a);
    // Bakes when the loaded scenes changed since the last bake (or an obstacle it does not
    // know came live).
    void EnsureBaked();
    // An obstacle went live or stopped being live: its patch shuts or opens.
    void ObstacleChanged(NavMeshObstacle& obstacle, bool live);
    // Patches the mesh holds shut now (for tests and the profile).
    [[nodiscard]] int shutPatchCount() const;

private:
    World& world_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cb

#include "platform/nav/nav_agent.h"
