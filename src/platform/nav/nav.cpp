/*
 * Bakes a tiled Detour navigation mesh from the colliders of the loaded scenes and answers path,
 * sample and ray queries on it. Rebuild gathers triangles and obstacle boxes, builds tiles on
 * worker threads, joins them into one mesh and then tells the agents. Queries call EnsureBaked
 * first, so a change of scenes or a stale mesh is baked at the next need. Obstacles are cut out as
 * polygons of their own, and switching one only changes the flags of those polygons. Queries share
 * buffers in Impl, so they must run one at a time.
 */
#include "platform/nav/nav.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "platform/core/error.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_internal.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace cb {

namespace {

// Polygon flags, tested by the query filter. A polygon carries one of the two at a time, because
// SetShut replaces the flags rather than adding to them.
constexpr unsigned short kWalkFlag = 1;
constexpr unsigned short kShutFlag = 2;  // a live obstacle's patch: left out of every query
constexpr unsigned char kPatchArea = 1;  // polygons cut out for obstacles
constexpr float kWalkCost = 0.8f;

// An obstacle's box as the bake sees it: its footprint on the xz plane (a convex polygon,
// x, y, z per corner as Recast wants it) between two heights.
struct ObstacleBox {
    Ref<NavMeshObstacle> obstacle;
    // Room for eight corners, the most a hull of eight points can have.
    float verts[8 * 3] = {};
    int count = 0;
    float hmin = 0, hmax = 0;
    float lo[2] = {0, 0}, hi[2] = {0, 0};  // footprint bounds (x, z)
};

// Triangles of the walkable static geometry, in world space.
struct Geometry {
    std::vector<float> verts;          // x, y, z per vertex
    std::vector<int> tris;             // three indices per triangle
    std::vector<unsigned char> areas;  // per triangle: RC_WALKABLE_AREA where walkable, else 0
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
    bool any_walkable = false;
    std::vector<ObstacleBox> boxes;
};

// The convex hull of the box's eight corners seen from above (monotone chain).
bool Footprint(const NavMeshObstacle& ob, ObstacleBox& box) {
    const SceneObject& o = *ob.object();
    Vec3 h = ob.size * 0.5f;
    Vec2 pts[8];
    box.hmin = 1e30f;
    box.hmax = -1e30f;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the signs: i = 5 (binary 101) gives +x, -y, +z. The box may be
        // rotated, so the corners are transformed first and the heights taken from the results.
        Vec3 local = ob.center + Vec3{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
        Vec3 p = o.TransformPoint(local);
        pts[i] = {p.x, p.z};
        box.hmin = std::min(box.hmin, p.y);
        box.hmax = std::max(box.hmax, p.y);
    }
    std::sort(pts, pts + 8, [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](Vec2 o2, Vec2 a, Vec2 b) {
        return (a.x - o2.x) * (b.y - o2.y) - (a.y - o2.y) * (b.x - o2.x);
    };
    Vec2 hull[16];
    int k = 0;
    // Lower chain, left to right. The <= 0 test also drops repeated and collinear points, which an
    // upright box always has, since its top corners lie over its bottom ones.
    for (int i = 0; i < 8; ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // Upper chain, right to left. The bound t keeps it from popping points of the finished lower
    // chain.
    for (int i = 6, t = k + 1; i >= 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // The last point repeats the first and is dropped: an upright box ends with k = 5 and so has 4
    // corners.
    box.count = std::min(k - 1, 8);
    // Fewer than three corners means the box is a line or a point from above, with no area to cut
    // out.
    if (box.count < 3) return false;
    box.lo[0] = box.lo[1] = 1e30f;
    box.hi[0] = box.hi[1] = -1e30f;
    for (int i = 0; i < box.count; ++i) {
        box.verts[i * 3] = hull[i].x;
        box.verts[i * 3 + 1] = box.hmin;
        box.verts[i * 3 + 2] = hull[i].y;
        box.lo[0] = std::min(box.lo[0], hull[i].x);
        box.hi[0] = std::max(box.hi[0], hull[i].x);
        box.lo[1] = std::min(box.lo[1], hull[i].y);
        box.hi[1] = std::max(box.hi[1], hull[i].y);
    }
    return true;
}

// Whether (x, z) lies in the footprint grown by `slack` metres (the hull is counter-clockwise).
bool InFootprint(const ObstacleBox& box, float x, float z, float slack) {
    // The point must lie on the inner side of each edge, or at most `slack` outside it. For the
    // edge (0,0) to (2,0) and the point (1,0.5), inside = (2 * 0.5 - 0) / 2 = 0.5. Edges of almost
    // no length are skipped, as they have no direction to divide by.
    for (int i = 0; i < box.count; ++i) {
        const float* a = &box.verts[i * 3];
        const float* b = &box.verts[((i + 1) % box.count) * 3];
        float ex = b[0] - a[0], ez = b[2] - a[2];
        float len = std::sqrt(ex * ex + ez * ez);
        if (len < 1e-6f) continue;
        // Signed distance to the edge's line, positive inside.
        float inside = (ex * (z - a[2]) - ez * (x - a[0])) / len;
        if (inside < -slack) return false;
    }
    return true;
}

NavContribution ModeOf(const Collider* c) {
    // The collider's own setting wins over any source. Without one, the source found by
    // GetComponentInParent decides, and a disabled or missing source means the collider is left
    // out.
    if (c->navigation != NavContribution::Inherit) return c->navigation;
    auto* src = c->object()->GetComponentInParent<NavMeshSource>();
    if (!src || !src->enabled()) return NavContribution::None;
    switch (src->mode) {
        case NavMeshSource::Mode::Walkable:
            return NavContribution::Walkable;
        case NavMeshSource::Mode::Obstacle:
            return NavContribution::Obstacle;
        default:
            return NavContribution::None;
    }
}

void Gather(World& world, float max_slope_deg, Geometry& g) {
    std::vector<Vec3> v;
    std::vector<int> idx;
    // A triangle is walkable when the y of its unit normal exceeds this cosine: for a limit of 45
    // degrees, about 0.707.
    float walk_thr = std::cos(std::clamp(max_slope_deg, 0.f, 90.f) * kDeg2Rad);
    for (SceneObject* o : world.objects()) {
        if (o->destroyed()) continue;
        // Obstacles are cut out whether live or not: that is what lets them switch later.
        for (const auto& comp : o->components()) {
            auto* ob = dynamic_cast<NavMeshObstacle*>(comp.get());
            if (!ob) continue;
            ObstacleBox box;
            box.obstacle = ob;
            // Written as a negated "greater than" so that a NaN size is refused too.
            if (!(ob->size.x > 0 && ob->size.y > 0 && ob->size.z > 0) || !Footprint(*ob, box)) {
                Warn(world.log(), "NavWorld: the obstacle on \"" + o->Path() +
                                      "\" has no size and is left out of the mesh");
                continue;
            }
            g.boxes.push_back(box);
        }
        if (!o->activeInHierarchy()) continue;
        for (const auto& comp : o->components()) {
            auto* c = dynamic_cast<Collider*>(comp.get());
            if (!c || !c->enabled() || c->isTrigger) continue;
            if (dynamic_cast<const CharacterController*>(c)) continue;
            NavContribution mode = ModeOf(c);
            if (mode == NavContribution::None || mode == NavContribution::Inherit) continue;
            // Moving bodies are not static geometry.
            if (o->GetComponentInParent<Rigidbody>()) continue;
            v.clear();
            idx.clear();
            c->AppendTriangles(v, idx);
            // The indices in idx count from this collider's first vertex, so they are shifted by
            // the number of vertices already stored. It must be read before the new ones go in.
            int base = static_cast<int>(g.verts.size() / 3);
            for (Vec3 p : v) g.verts.insert(g.verts.end(), {p.x, p.y, p.z});
            for (size_t t = 0; t + 2 < idx.size(); t += 3) {
                int a = idx[t], b = idx[t + 1], cc = idx[t + 2];
                g.tris.insert(g.tris.end(), {base + a, base + b, base + cc});
                // Triangles of obstacle colliders and steep ones are kept with area 0: they are
                // rasterised as solid and so block the ground under them. Triangles of almost no
                // area have no usable normal and stay 0 as well.
                unsigned char area = 0;
                if (mode == NavContribution::Walkable) {
                    Vec3 n = Cross(v[b] - v[a], v[cc] - v[a]);
                    float len = n.Magnitude();
                    if (len > 1e-12f && n.y / len > walk_thr) area = RC_WALKABLE_AREA;
                }
                if (area) g.any_walkable = true;
                g.areas.push_back(area);
            }
        }
    }
    size_t nv = g.verts.size() / 3;
    if (nv == 0) return;
    // The bounds start at the first vertex and cover blocking geometry as well as walkable. They
    // fix the origin of the tile grid.
    for (int k = 0; k < 3; ++k) g.bmin[k] = g.bmax[k] = g.verts[k];
    for (size_t i = 0; i < nv; ++i)
        for (int k = 0; k < 3; ++k) {
            g.bmin[k] = std::min(g.bmin[k], g.verts[i * 3 + k]);
            g.bmax[k] = std::max(g.bmax[k], g.verts[i * 3 + k]);
        }
}

// One tile's work. While the workers run, each job is written by a single thread, so the jobs need
// no lock.
struct TileJob {
    int tx = 0, ty = 0;
    std::vector<int> tris;          // indices of triangles touching the tile
    unsigned char* data = nullptr;  // built tile (owned until added)
    int size = 0;
};

// Settings shared by the workers, which only read them. Sizes in cfg are mostly in cells, while
// the agent sizes here are in metres.
struct BuildConfig {
    rcConfig cfg;
    float tile_world = 0;
    float agent_height = 0, agent_radius = 0, agent_climb = 0;
};

// Builds one tile: rasterise, filter, erode, partition (watershed), contours, polygons,
// detail, Detour data. Leaves job.data null when the tile has no walkable polygon.
void BuildTile(const Geometry& g, const BuildConfig& bc, TileJob& job) {
    rcContext ctx(false);
    rcConfig cfg = bc.cfg;
    // The tile's box is grown by the border on every side, so erosion and regions near its edge
    // see the neighbouring geometry. With cells of 0.3 m, 64 cells per tile and a border of 5,
    // tile 1 spans 17.7 m to 39.9 m from the origin instead of 19.2 m to 38.4 m.
    cfg.bmin[0] = g.bmin[0] + job.tx * bc.tile_world - cfg.borderSize * cfg.cs;
    cfg.bmin[1] = g.bmin[1];
    cfg.bmin[2] = g.bmin[2] + job.ty * bc.tile_world - cfg.borderSize * cfg.cs;
    cfg.bmax[0] = g.bmin[0] + (job.tx + 1) * bc.tile_world + cfg.borderSize * cfg.cs;
    cfg.bmax[1] = g.bmax[1];
    cfg.bmax[2] = g.bmin[2] + (job.ty + 1) * bc.tile_world + cfg.borderSize * cfg.cs;
    if (job.tris.empty()) return;

    std::vector<int> tris;
    std::vector<unsigned char> areas;
    tris.reserve(job.tris.size() * 3);
    areas.reserve(job.tris.size());
    bool walkable = false;
    // Only the indices are copied; they still point into the shared vertex array.
    for (int t : job.tris) {
        tris.insert(tris.end(), {g.tris[t * 3], g.tris[t * 3 + 1], g.tris[t * 3 + 2]});
        areas.push_back(g.areas[t]);
        walkable |= g.areas[t] != 0;
    }
    // A tile that holds nothing but blocking triangles can yield no polygon, so the costly steps
    // are skipped.
    if (!walkable) return;

    rcHeightfield* hf = rcAllocHeightfield();
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    // Recast's free functions accept null, so this can run after a failure at any stage.
    auto cleanup = [&] {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    };
    int nv = static_cast<int>(g.verts.size() / 3);
    if (!hf ||
        !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs,
                             cfg.ch) ||
        !rcRasterizeTriangles(&ctx, g.verts.data(), nv, tris.data(), areas.data(),
                              static_cast<int>(areas.size()), *hf, cfg.walkableClimb)) {
        cleanup();
        return;
    }
    // The order matters: the first filter can make spans walkable again when they are a small step
    // up, so the ledge and headroom filters must run after it to have the last word.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
    chf = rcAllocCompactHeightfield();
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
        cleanup();
        return;
    }
    // Marking comes after erosion, so no agent radius is taken off around the obstacle and its
    // floor joins the rest without a gap when it opens. It must come before the regions are built,
    // which split by area and so give the patch its own polygons. Cells that are not walkable stay
    // so.
    for (const ObstacleBox& box : g.boxes) {
        if (box.hi[0] < cfg.bmin[0] || box.lo[0] > cfg.bmax[0] || box.hi[1] < cfg.bmin[2] ||
            box.lo[1] > cfg.bmax[2])
            continue;
        rcMarkConvexPolyArea(&ctx, box.verts, box.count, box.hmin, box.hmax, kPatchArea, *chf);
    }
    if (!rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
        cleanup();
        return;
    }
    cset = rcAllocContourSet();
    pmesh = rcAllocPolyMesh();
    dmesh = rcAllocPolyMeshDetail();
    // Vertex indices are 16 bits wide and 0xffff stands for "none", hence the limit on nverts.
    if (!cset || !pmesh || !dmesh ||
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) ||
        !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                               *dmesh) ||
        pmesh->npolys == 0 || pmesh->nverts >= 0xffff) {
        cleanup();
        return;
    }
    // Patches start open like the rest. Rebuild shuts those of live obstacles once the mesh is
    // complete.
    for (int i = 0; i < pmesh->npolys; ++i) {
        if (pmesh->areas[i] == RC_WALKABLE_AREA || pmesh->areas[i] == kPatchArea)
            pmesh->flags[i] = kWalkFlag;
    }
    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // Detour wants these in metres, not in the cell counts that cfg holds.
    p.walkableHeight = bc.agent_height;
    p.walkableRadius = bc.agent_radius;
    p.walkableClimb = bc.agent_climb;
    p.tileX = job.tx;
    p.tileY = job.ty;
    p.tileLayer = 0;
    // The bounds come from the polygon mesh, from which Recast has already taken the border off.
    // Those in cfg still include it and would shift the tile.
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    // On failure job.data stays null, which Rebuild treats as an empty tile.
    if (dtCreateNavMeshData(&p, &data, &size)) {
        job.data = data;
        job.size = size;
    }
    cleanup();
}

int NextPow2(int v) {
    // Rounds up: 5 gives 8, and a power of two gives itself.
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

int Log2(int v) {
    // Rounds up as well: 5 gives 3, and 8 gives 3.
    int r = 0;
    while ((1 << r) < v) ++r;
    return r;
}

}  // namespace

float NavPath::Length() const {
    float len = 0;
    // A path with fewer than two corners has length 0.
    for (size_t i = 1; i < corners.size(); ++i) len += Distance(corners[i - 1], corners[i]);
    return len;
}

// --- NavWorld ------------------------------------------------------------------------------------

NavWorld::NavWorld(World& world) : world_(world), impl_(std::make_unique<Impl>(*this)) {
    // A loaded scene changes the set of handles, so the bake happens here rather than in the first
    // query after it.
    world_.AddSceneLoadedListener([this](Scene&) { EnsureBaked(); });
}

NavWorld::~NavWorld() {
    // The list goes away with this object, so agents still on it are marked as not registered.
    for (NavMeshAgent* a : impl_->agents) a->nav_registered_ = false;
}

void NavWorld::RegisterAgent(NavMeshAgent* a) {
    // Adding an agent twice has no effect, so it is told of a rebuild once.
    if (std::find(impl_->agents.begin(), impl_->agents.end(), a) == impl_->agents.end())
        impl_->agents.push_back(a);
}

void NavWorld::UnregisterAgent(NavMeshAgent* a) {
    auto& v = impl_->agents;
    v.erase(std::remove(v.begin(), v.end(), a), v.end());
}

void NavWorld::EnsureBaked() {
    Impl& m = *impl_;
    // Calls made while a bake is running must not start another.
    if (m.rebuilding) return;
    // Asked by every agent move: the check reuses one buffer.
    std::vector<int>& handles = m.scene_scratch;
    world_.LoadedSceneHandles(handles);
    // Sorted so that the same scenes compare equal in whatever order they were loaded. A bake that
    // failed still counts as done, so it is not tried again on each query, only when the scenes
    // change or an obstacle makes the mesh stale.
    std::sort(handles.begin(), handles.end());
    if (m.baked_once && handles == m.baked_scenes && !m.stale) return;
    Rebuild();
}

// Finds each obstacle's polygons in the new mesh: those of the patch area whose centre lies in
// its box.
static void CollectPatches(NavWorld::Impl& m, const std::vector<ObstacleBox>& boxes, float cell) {
    auto& patches = m.patches;
    patches.clear();
    patches.resize(boxes.size());
    // Each box gets a patch, even if no polygon is found for it. ObstacleChanged then still knows
    // the obstacle and asks for no new bake.
    for (size_t b = 0; b < boxes.size(); ++b) patches[b].obstacle = boxes[b].obstacle;
    const dtNavMesh& nm = *m.mesh;
    for (int t = 0; t < nm.getMaxTiles(); ++t) {
        const dtMeshTile* tile = nm.getTile(t);
        // Tile slots that were not filled have no header.
        if (!tile || !tile->header) continue;
        dtPolyRef base = nm.getPolyRefBase(tile);
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            if (poly.getArea() != kPatchArea || poly.vertCount == 0) continue;
            float c[3] = {0, 0, 0};
            for (int k = 0; k < poly.vertCount; ++k)
                for (int j = 0; j < 3; ++j) c[j] += tile->verts[poly.verts[k] * 3 + j];
            // The mean of the corners stands for the polygon. It is tested with a margin of 1 m in
            // height and two cells sideways.
            for (float& v : c) v /= static_cast<float>(poly.vertCount);
            // The contours may stray a cell or so from the marked cells.
            for (size_t b = 0; b < boxes.size(); ++b) {
                const ObstacleBox& box = boxes[b];
                if (c[1] < box.hmin - 1 || c[1] > box.hmax + 1) continue;
                if (!InFootprint(box, c[0], c[2], 2 * cell)) continue;
                // A polygon reference is the tile's base with the polygon's index in its low bits.
                // The first box that fits takes the polygon, so it answers to one obstacle.
                patches[b].polys.push_back(base | static_cast<dtPolyRef>(i));
                break;
            }
        }
    }
}

bool NavWorld::Impl::SetShut(Patch& patch, bool shut) {
    // Returns true only when polygons really changed, so that callers do not send agents looking
    // for new paths for nothing.
    if (!mesh || patch.shut == shut) return false;
    patch.shut = shut;
    for (dtPolyRef ref : patch.polys) mesh->setPolyFlags(ref, shut ? kShutFlag : kWalkFlag);
    return !patch.polys.empty();
}

void NavWorld::ObstacleChanged(NavMeshObstacle& obstacle, bool live) {
    Impl& m = *impl_;
    // Nothing is lost by returning here, as Rebuild reads the state of the gathered obstacles in
    // its last steps.
    if (m.rebuilding) return;
    for (Impl::Patch& patch : m.patches) {
        if (patch.obstacle.get() != &obstacle) continue;
        if (m.SetShut(patch, live)) {
            // The way may have shut or opened: walkers find theirs again.
            std::vector<NavMeshAgent*> agents = m.agents;
            // Loops over a copy, so an agent may register or unregister from within the call.
            for (NavMeshAgent* a : agents) a->OnAreasChanged();
        }
        return;
    }
    // Not in the mesh: it came after the bake. A live one is cut out at the next need.
    if (live && m.mesh) m.stale = true;
}

int NavWorld::shutPatchCount() const {
    int n = 0;
    // Patches without polygons block nothing and are not counted.
    for (const Impl::Patch& p : impl_->patches) n += p.shut && !p.polys.empty();
    return n;
}

// An enabled obstacle shuts its patch and a disabled one opens it, both without a bake when the
// obstacle is already in the mesh.
void NavMeshObstacle::EngineEnable() { world().nav().ObstacleChanged(*this, true); }
void NavMeshObstacle::EngineDisable() { world().nav().ObstacleChanged(*this, false); }

// May bake, unlike the two counts below, which report the last bake as it stands.
bool NavWorld::HasNavMesh() {
    EnsureBaked();
    return impl_->mesh != nullptr;
}

int NavWorld::polygonCount() const { return impl_->polygons; }
int NavWorld::tileCount() const { return impl_->tiles; }

bool NavWorld::Rebuild() {
    FrameProfile::Scope timed(world_.profile(), FramePhase::Navigation);
    Impl& m = *impl_;
    if (m.rebuilding) return m.mesh != nullptr;
    m.rebuilding = true;
    // Recorded before the work starts, so EnsureBaked also accepts the result of a bake that fails
    // or finds nothing to walk on.
    m.baked_once = true;
    m.baked_scenes.clear();
    for (Scene* s : world_.loadedScenes()) m.baked_scenes.push_back(s->handle());
    std::sort(m.baked_scenes.begin(), m.baked_scenes.end());
    m.Clear();

    Geometry g;
    Gather(world_, settings.agentMaxSlope, g);
    bool ok = false;
    // With no walkable triangle there is no mesh and no warning: the function returns false and
    // queries find nothing.
    if (g.any_walkable) {
        NavSettings s = settings;
        BuildConfig bc;
        rcConfig& cfg = bc.cfg;
        cfg = rcConfig{};
        // The lower limit keeps the divisions below from dividing by zero.
        cfg.cs = std::max(s.cellSize, 0.01f);
        cfg.ch = std::max(s.cellHeight, 0.01f);
        cfg.walkableSlopeAngle = s.agentMaxSlope;
        // Rounded against the agent, so the mesh does not promise more than it can do: height and
        // radius go up, climb goes down. With 0.2 m cell height, 1.9 m of height is 10 cells and
        // 0.5 m of climb is 2; with 0.3 m cells, a radius of 0.5 m is 2.
        cfg.walkableHeight = static_cast<int>(std::ceil(std::max(s.agentHeight, 0.01f) / cfg.ch));
        cfg.walkableClimb = static_cast<int>(std::floor(std::max(s.agentMaxClimb, 0.f) / cfg.ch));
        cfg.walkableRadius = static_cast<int>(std::ceil(std::max(s.agentRadius, 0.f) / cfg.cs));
        cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
        cfg.maxSimplificationError = 1.3f;
        // Islands under 2 square metres are dropped, as the mainstream bakers do.
        cfg.minRegionArea = static_cast<int>(std::ceil(2.f / (cfg.cs * cfg.cs)));
        cfg.mergeRegionArea = 20 * 20;
        cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
        cfg.detailSampleDist = 6 * cfg.cs;
        cfg.detailSampleMaxError = cfg.ch;
        // Erosion eats walkableRadius cells from the rim of the grid, so the border must be wider
        // than that to keep the tile itself intact.
        cfg.borderSize = cfg.walkableRadius + 3;
        // Keep the tile count within what a 32-bit polygon reference can address.
        float extent_x = g.bmax[0] - g.bmin[0], extent_z = g.bmax[2] - g.bmin[2];
        int tile = std::clamp(s.tileSize, 16, 512);
        int tw = 0, th = 0;
        // Doubles the tile size until the grid has at most 4096 tiles, or the tile reaches 4096
        // cells. For 2000 m by 2000 m with 0.3 m cells, 64 cells give 105 x 105 = 11025 tiles,
        // which is too many, and 128 give 53 x 53 = 2809.
        for (;; tile *= 2) {
            bc.tile_world = tile * cfg.cs;
            tw = std::max(1, static_cast<int>(std::ceil(extent_x / bc.tile_world)));
            th = std::max(1, static_cast<int>(std::ceil(extent_z / bc.tile_world)));
            if (tw * th <= 4096 || tile >= 4096) break;
        }
        cfg.tileSize = tile;
        cfg.width = cfg.height = tile + cfg.borderSize * 2;
        bc.agent_height = s.agentHeight;
        bc.agent_radius = s.agentRadius;
        bc.agent_climb = s.agentMaxClimb;

        // Triangles per tile (by their bounds on the xz plane, border included).
        std::vector<TileJob> jobs(static_cast<size_t>(tw) * th);
        for (int ty = 0; ty < th; ++ty)
            for (int tx = 0; tx < tw; ++tx) {
                jobs[ty * tw + tx].tx = tx;
                jobs[ty * tw + tx].ty = ty;
            }
        float border = cfg.borderSize * cfg.cs;
        size_t ntri = g.tris.size() / 3;
        // A triangle goes to each tile whose box with border it may touch, so one near an edge is
        // listed in several.
        for (size_t t = 0; t < ntri; ++t) {
            float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
            for (int k = 0; k < 3; ++k) {
                const float* v = &g.verts[g.tris[t * 3 + k] * 3];
                lo[0] = std::min(lo[0], v[0]);
                hi[0] = std::max(hi[0], v[0]);
                lo[1] = std::min(lo[1], v[2]);
                hi[1] = std::max(hi[1], v[2]);
            }
            // With tiles of 19.2 m and a border of 1.5 m, a triangle from 18 m to 19 m gives
            // floor(16.5 / 19.2) = 0 and floor(20.5 / 19.2) = 1, so it lands in tiles 0 and 1. The
            // clamp is needed because the border reaches outside the grid.
            int x0 = std::clamp(
                static_cast<int>(std::floor((lo[0] - border - g.bmin[0]) / bc.tile_world)), 0,
                tw - 1);
            int x1 = std::clamp(
                static_cast<int>(std::floor((hi[0] + border - g.bmin[0]) / bc.tile_world)), 0,
                tw - 1);
            int z0 = std::clamp(
                static_cast<int>(std::floor((lo[1] - border - g.bmin[2]) / bc.tile_world)), 0,
                th - 1);
            int z1 = std::clamp(
                static_cast<int>(std::floor((hi[1] + border - g.bmin[2]) / bc.tile_world)), 0,
                th - 1);
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) jobs[z * tw + x].tris.push_back(static_cast<int>(t));
        }

        // Build tiles on workers; add them in grid order so the result never depends on timing.
        int threads = std::clamp(s.maxThreads, 1, 64);
        // hardware_concurrency may return 0 when the count is unknown, hence the max with 1.
        threads = std::min<int>(
            threads, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
        threads = std::min<int>(threads, static_cast<int>(jobs.size()));
        // Each worker takes the next free index from this counter, so no tile is built twice and
        // quick workers take on more.
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i = next++; i < jobs.size(); i = next++) BuildTile(g, bc, jobs[i]);
        };
        if (threads <= 1) {
            work();
        } else {
            std::vector<std::thread> pool;
            for (int i = 0; i < threads; ++i) pool.emplace_back(work);
            // Joining before the jobs are read makes the workers' results visible to this thread.
            for (auto& t : pool) t.join();
        }

        int built = 0;
        for (const TileJob& j : jobs) built += j.data != nullptr;
        if (built > 0) {
            dtNavMeshParams params{};
            rcVcopy(params.orig, g.bmin);
            params.tileWidth = bc.tile_world;
            params.tileHeight = bc.tile_world;
            // Detour numbers tiles with whole bits, so the count is rounded up to a power of two.
            int max_tiles = NextPow2(tw * th);
            int tile_bits = std::min(Log2(max_tiles), 14);
            params.maxTiles = max_tiles;
            // Tile and polygon numbers share 22 bits of the 32-bit reference, which leaves Detour
            // the 10 it needs at least for its salt. For 15 tiles, max_tiles is 16, tile_bits 4
            // and maxPolys 1 << 18 = 262144.
            params.maxPolys = 1 << (22 - tile_bits);
            m.mesh = dtAllocNavMesh();
            if (m.mesh && dtStatusSucceed(m.mesh->init(&params))) {
                for (TileJob& j : jobs) {
                    if (!j.data) continue;
                    // With DT_TILE_FREE_DATA the mesh owns the data once addTile succeeds. When it
                    // fails, the data is still ours to free.
                    if (dtStatusSucceed(
                            m.mesh->addTile(j.data, j.size, DT_TILE_FREE_DATA, 0, nullptr))) {
                        const dtMeshTile* tile_ptr = m.mesh->getTileAt(j.tx, j.ty, 0);
                        if (tile_ptr && tile_ptr->header) m.polygons += tile_ptr->header->polyCount;
                        ++m.tiles;
                    } else {
                        dtFree(j.data);
                    }
                    // Cleared in both cases, so the sweep after this block does not free it a
                    // second time.
                    j.data = nullptr;
                }
                m.query = dtAllocNavMeshQuery();
                // The second argument is the size of the search node pool. A search that runs out
                // of nodes gives a partial path.
                ok = m.query && dtStatusSucceed(m.query->init(m.mesh, 8192));
                if (ok) CollectPatches(m, g.boxes, std::max(s.cellSize, 0.01f));
            }
        }
        // Frees tiles that were not offered to a mesh, as when its init failed.
        for (TileJob& j : jobs)
            if (j.data) dtFree(j.data);
        // Also reached when there were walkable triangles but no tile kept a polygon. Clear drops
        // a mesh left without a working query.
        if (!ok) {
            m.Clear();
            Warn(world_.log(), "NavWorld: the navigation mesh could not be built");
        }
    }
    m.filter.setIncludeFlags(kWalkFlag);
    // Weighted A*: walking costs 0.8 per metre while Detour's distance estimate counts 1, so
    // the search heads for the goal and expands far fewer polygons. Paths are at most 1.25x
    // the shortest; on the benchmark mesh they came out 0.02% longer for half the time.
    m.filter.setAreaCost(RC_WALKABLE_AREA, kWalkCost);
    // The same cost as plain floor, so an open patch is neither avoided nor preferred.
    m.filter.setAreaCost(kPatchArea, kWalkCost);
    m.filter.setExcludeFlags(kShutFlag);
    m.stale = false;
    // The bake leaves all patches open, so the state of each obstacle is applied now. This must
    // follow CollectPatches, which fills the list.
    for (Impl::Patch& patch : m.patches) {
        NavMeshObstacle* ob = patch.obstacle.get();
        m.SetShut(patch, ob && ob->IsActiveAndEnabled() && !ob->object()->destroyed());
    }
    // Reset before the agents are told, so that ObstacleChanged does not ignore an obstacle
    // switched during their callbacks.
    m.rebuilding = false;
    // Agents stand on the new mesh (or learn that there is none).
    std::vector<NavMeshAgent*> agents = m.agents;
    for (NavMeshAgent* a : agents) a->OnMeshRebuilt();
    return ok;
}

// --- queries
// ---------------------------------------------------------------------------------------

bool NavWorld::Impl::Nearest(const float* p, const float* ext, dtPolyRef& ref, float* out) const {
    if (!query) return false;
    ref = 0;
    if (dtStatusFailed(query->findNearestPoly(p, ext, &filter, &ref, out))) return false;
    // Detour reports success even when the box holds no polygon, and then ref is 0. `ext` holds
    // half sizes, so the box reaches that far to each side of p.
    return ref != 0;
}

NavPathStatus NavWorld::Impl::Path(Vec3 from, Vec3 to, std::vector<Vec3>& corners,
                                   std::vector<Vec3>* walk, int* npolys) {
    // Cleared before anything can fail, so an early Invalid leaves no points of an older path
    // behind.
    corners.clear();
    if (walk) walk->clear();
    if (npolys) *npolys = 0;
    if (!query) return NavPathStatus::Invalid;
    const NavSettings& s = nav.settings;
    float h = std::max(s.agentHeight, 0.5f);
    // The start must be within 1 m sideways of the mesh, while the goal below may be much further
    // off.
    float start_ext[3] = {1, h, 1};
    float sp[3] = {from.x, from.y, from.z}, ep[3] = {to.x, to.y, to.z};
    float spt[3], ept[3];
    dtPolyRef sref, eref = 0;
    if (!Nearest(sp, start_ext, sref, spt)) return NavPathStatus::Invalid;
    // Tries a small box first and grows it only when nothing is found, since a large box has many
    // more polygons to go through.
    const float end_exts[3][3] = {{1, h, 1}, {4, std::max(h, 4.f), 4}, {20, 20, 20}};
    bool found = false;
    for (const auto& e : end_exts)
        if (Nearest(ep, e, eref, ept)) {
            found = true;
            break;
        }
    if (!found) return NavPathStatus::Invalid;
    float dx = ept[0] - to.x, dz = ept[2] - to.z;
    // The goal was moved onto the mesh by more than a small step, so the path is reported as
    // Partial even if it reaches the moved point. With a radius of 0.5 m the limit is 1 m
    // sideways; with 0.1 m it is 0.5 m.
    bool far = std::sqrt(dx * dx + dz * dz) > std::max(2 * s.agentRadius, 0.5f) ||
               std::fabs(ept[1] - to.y) > h;
    int np = 0;
    dtStatus st = query->findPath(sref, eref, spt, ept, &filter, polys, &np, kMaxPolys);
    if (dtStatusFailed(st) || np == 0) return NavPathStatus::Invalid;
    // When the goal cannot be reached, Detour returns the way to the polygon nearest to it, so the
    // last polygon differs from eref.
    bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[np - 1] != eref;
    float end[3] = {ept[0], ept[1], ept[2]};
    // The end must lie on the last polygon of the corridor, so it is moved to the point there
    // closest to the goal.
    if (polys[np - 1] != eref) query->closestPointOnPoly(polys[np - 1], ept, end, nullptr);
    int ns = 0;
    query->findStraightPath(spt, end, polys, np, straight, straight_flags, straight_refs, &ns,
                            kMaxStraight, 0);
    for (int i = 0; i < ns; ++i)
        corners.push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
    if (walk) {
        // The same corridor again, now with a point at each polygon edge crossed. It overwrites
        // the buffers, so the corners had to be copied out first.
        query->findStraightPath(spt, end, polys, np, straight, straight_flags, straight_refs, &ns,
                                kMaxStraight, DT_STRAIGHTPATH_ALL_CROSSINGS);
        for (int i = 0; i < ns; ++i)
            walk->push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
    }
    if (npolys) *npolys = np;
    if (corners.empty()) return NavPathStatus::Invalid;
    return partial || far ? NavPathStatus::Partial : NavPathStatus::Complete;
}

bool NavWorld::SamplePosition(Vec3 position, float maxDistance, NavMeshHit& hit) {
    FrameProfile::Scope timed(world_.profile(), FramePhase::Navigation);
    hit = NavMeshHit{};
    EnsureBaked();
    Impl& m = *impl_;
    // The negated test refuses NaN as well as negative distances.
    if (!m.query || !(maxDistance >= 0)) return false;
    // The cap keeps the search box finite when the caller passes infinity.
    float d = std::min(maxDistance, 1e4f);
    float ext[3] = {d, d, d};
    float p[3] = {position.x, position.y, position.z}, out[3];
    dtPolyRef ref;
    if (!m.Nearest(p, ext, ref, out)) return false;
    Vec3 q{out[0], out[1], out[2]};
    float dist = Distance(q, position);
    // The search covers a box, not a ball: for a distance of 1 its corners are 1.73 away. Points
    // beyond the radius are refused here, with a little room for rounding.
    if (dist > maxDistance + 1e-4f) return false;
    hit.position = q;
    hit.distance = dist;
    hit.hit = true;
    return true;
}

bool NavWorld::SamplePosition(Vec3 position, NavMeshHit& hit, float maxDistance, int) {
    // The unnamed int has no effect on the result; the same goes for the CalculatePath overload
    // that takes one.
    return SamplePosition(position, maxDistance, hit);
}

bool NavWorld::CalculatePath(Vec3 from, Vec3 to, NavPath& path) {
    int np;
    return CalculatePath(from, to, path, np);
}

bool NavWorld::CalculatePath(Vec3 from, Vec3 to, int, NavPath& path) {
    return CalculatePath(from, to, path);
}

bool NavWorld::CalculatePath(Vec3 from, Vec3 to, NavPath& path, int& polygons) {
    FrameProfile::Scope timed(world_.profile(), FramePhase::Navigation);
    EnsureBaked();
    path.status = impl_->Path(from, to, path.corners, nullptr, &polygons);
    // A Partial path returns true as well. A caller that has to arrive at `to` must look at
    // path.status.
    return path.status != NavPathStatus::Invalid;
}

bool NavWorld::Raycast(Vec3 from, Vec3 to, NavMeshHit& hit) {
    FrameProfile::Scope timed(world_.profile(), FramePhase::Navigation);
    hit = NavMeshHit{};
    EnsureBaked();
    Impl& m = *impl_;
    if (!m.query) return false;
    float h = std::max(settings.agentHeight, 0.5f);
    float ext[3] = {1, h, 1};
    float sp[3] = {from.x, from.y, from.z}, ep[3] = {to.x, to.y, to.z}, spt[3];
    dtPolyRef sref;
    // Only the start is moved onto the mesh; the ray goes to `to` as given. A start with no mesh
    // near it returns false, as does a free way.
    if (!m.Nearest(sp, ext, sref, spt)) return false;
    float t = 0, n[3] = {0, 0, 0};
    int np = 0;
    if (dtStatusFailed(
            m.query->raycast(sref, spt, ep, &m.filter, &t, n, m.polys, &np, Impl::kMaxPolys)))
        return false;
    // Detour sets t to a huge value when no edge is met. The function returns false then, with the
    // position and distance of the end filled in.
    if (t > 1) {  // reached the end without meeting an edge
        hit.position = to;
        hit.distance = Distance(Vec3{spt[0], spt[1], spt[2]}, to);
        return false;
    }
    Vec3 s{spt[0], spt[1], spt[2]};
    // t is the fraction of the way from the start on the mesh: from x = 0 to x = 10, t = 0.3 gives
    // x = 3. The height follows the straight line, not the floor.
    hit.position = s + (to - s) * t;
    hit.normal = Vec3{n[0], n[1], n[2]};
    hit.distance = Distance(s, hit.position);
    hit.hit = true;
    return true;
}

}  // namespace cb
