#pragma once
// Detour side of the navigation facade (nav .cpp files only).

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

#include "platform/nav/nav.h"

namespace cb {

struct NavWorld::Impl {
    explicit Impl(NavWorld& nw) : nav(nw) {}
    ~Impl() { Clear(); }
    void Clear() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        query = nullptr;
        mesh = nullptr;
        polygons = 0;
        tiles = 0;
        patches.clear();
    }

    NavWorld& nav;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    int polygons = 0;
    int tiles = 0;
    bool baked_once = false;
    std::vector<int> baked_scenes;  // scene handles the mesh was baked for
    std::vector<int> scene_scratch;  // EnsureBaked's buffer for the scenes loaded now
    std::vector<NavMeshAgent*> agents;
    bool rebuilding = false;
    // An obstacle's patch: the polygons the bake cut out for it, and whether they are shut.
    struct Patch {
        Ref<NavMeshObstacle> obstacle;
        std::vector<dtPolyRef> polys;
        bool shut = false;
    };
    std::vector<Patch> patches;
    bool stale = false;  // a live obstacle the mesh has no patch for: bake at the next need

    // Shuts or opens a patch's polygons; true when that changed anything.
    bool SetShut(Patch& patch, bool shut);

    // Query scratch (the main loop is single-threaded).
    static constexpr int kMaxPolys = 1024;
    static constexpr int kMaxStraight = 512;
    dtPolyRef polys[kMaxPolys];
    float straight[kMaxStraight * 3];
    unsigned char straight_flags[kMaxStraight];
    dtPolyRef straight_refs[kMaxStraight];

    // Nearest polygon within half extents; false without one.
    bool Nearest(const float* p, const float* ext, dtPolyRef& ref, float* out) const;
    // Finds the path; fills `corners` (and `walk`, with every polygon edge crossing, when not
    // null). Returns the status.
    NavPathStatus Path(Vec3 from, Vec3 to, std::vector<Vec3>& corners, std::vector<Vec3>* walk,
                       int* npolys);
};

}  // namespace cb
