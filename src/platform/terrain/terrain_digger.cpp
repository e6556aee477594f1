/*
 * Casts a ray from its object's position along its forward direction, carves the terrain it finds
 * there, then reports touches to the rigidbodies around the cut. A request is dropped until the
 * start delay has passed; after that it carves at once or, with asyncEdit, is counted for Update.
 * A queued dig therefore aims with the pose at that Update, and each one meets the surface left by
 * the dig before it.
 */
#include "platform/terrain/terrain_digger.h"

#include <algorithm>

#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/nav/nav.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/terrain/terrain.h"

namespace cb {

Ref<TerrainDigger> TerrainDigger::instance;

void TerrainDigger::OnEnable() { instance = this; }

void TerrainDigger::Start() { ready_at_ = time().time + readyDelay; }

bool TerrainDigger::ready() const {
    return started() && ready_at_ >= 0 && time().time >= ready_at_ - 1e-6;
}

void TerrainDigger::RequestDig() {
    CB_FAIL_COND_MSG(!ready(), log(), "TerrainDigger: not ready yet, dig request dropped");
    if (asyncEdit) {
        ++pending_;
        return;
    }
    CarveNow();
}

void TerrainDigger::Update() {
    while (pending_ > 0) {
        --pending_;
        CarveNow();
    }
}

void TerrainDigger::OnDestroy() {
    // A digger enabled later may have taken over instance, so only the current holder clears it.
    if (instance == this) instance.reset();
    if (SceneObject* b = brush_.get()) world().Destroy(b);
}

Terrain* TerrainDigger::TerrainAt(const RaycastHit& hit) const {
    if (hit.object)
        if (auto* t = hit.object->GetComponent<Terrain>(); t && t->terrainData) return t;
    // When the ray hit something other than a terrain, the first one whose x, z extent covers the
    // point is used, whatever its height.
    for (Terrain* t : world().FindObjectsOfType<Terrain>())
        if (t->terrainData && t->Contains(hit.point)) return t;
    return nullptr;
}

Collider* TerrainDigger::Brush(Vec3 at) {
    SceneObject* b = brush_.get();
    if (!b) {
        b = world().CreateObject("ChunkBrush");
        b->SetActive(false);  // never live: it only names the touch
        b->SetLayer(kIgnoreRaycastLayer);
        b->AddComponent<SphereCollider>();
        brush_ = b;
    }
    b->SetPosition(at);
    auto* s = b->GetComponent<SphereCollider>();
    s->radius = size + touchMargin;
    return s;
}

bool TerrainDigger::CarveNow() {
    PhysicsWorld& physics = world().physics();
    SceneObject* o = object();
    RaycastHit hit;
    last_hit_ = physics.Raycast(o->position(), o->forward(), hit, maxDistance, layerMask,
                                QueryTriggers::Ignore);
    if (!last_hit_) return false;
    // A miss leaves the previous point in place, so it is current only while last_hit_ is true.
    last_point_ = hit.point;
    Terrain* terrain = TerrainAt(hit);
    CB_FAIL_COND_V_MSG(!terrain, false, log(), "TerrainDigger: no terrain at the aimed point");
    // Depth 2 at opacity 0.5 gives d = 1, or -1 when raising; a negative depth counts as 0, so
    // only action sets the direction.
    float d = std::max(depth, 0.f) * std::clamp(opacity, 0.f, 1.f);
    if (action == ActionType::Raise) d = -d;
    terrain->Carve(hit.point, std::max(size, 1e-3f), d, brush == BrushType::Square);
    ++carve_count_;
    physics.SyncTransforms();  // the terrain colliders take the new surface now

    // Touch what the carve reaches (see the header).
    Vec3 bottom = hit.point - Vec3{0, std::max(d, 0.f), 0};
    Collider* brush_col = Brush(bottom);
    physics.OverlapSphere(bottom, size + touchMargin, touched_, kAllLayers, QueryTriggers::Ignore);
    for (Collider* c : touched_) {
        if (c == brush_col || !c->attachedRigidbody()) continue;
        Vec3 cmin, cmax;
        c->GetBounds(cmin, cmax);
        Vec3 centre = (cmin + cmax) * 0.5f;
        Vec3 n = (centre - bottom).Normalized();
        // A collider centred exactly on bottom gives no direction to normalise.
        if (n.SqrMagnitude() == 0) n = Vec3::Up();
        // With size 2, a centre 5 m away is touched 2 m from bottom, one 1 m away at its centre.
        physics.Touch(*brush_col, *c, bottom + n * std::min(size, Distance(centre, bottom)), n);
    }
    if (rebuildNavMesh) world().nav().Rebuild();
    return true;
}

}  // namespace cb
