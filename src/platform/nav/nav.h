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
// during a scene load already find the mesh. Changes to geometry at run time (doors, carved
// pits) do not rebake by themselves: call Rebuild().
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
    // Bakes when the loaded scenes changed since the last bake.
    void EnsureBaked();

private:
    World& world_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cb

#include "platform/nav/nav_agent.h"
