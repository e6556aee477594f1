#pragma once
// TerrainDigger: the terrain-digging kit's carving object. Put it on the object whose
// position and forward direction aim the dig (the player's camera or tool).
//
//   - Publishes TerrainDigger::instance when activated (a weak handle: reads null once gone).
//   - Ready `readyDelay` (2) scaled seconds after its Start; requests before that are
//     dropped with a warning.
//   - RequestDig() (also the named operation "RequestDig"): one carve per request, at once,
//     or in the next Update when `asyncEdit` is on. A carve casts a ray from the object's
//     position along its forward direction, up to `maxDistance` (2000) metres against
//     `layerMask`, trigger volumes ignored, and lowers the terrain at the first hit: the
//     Terrain on the hit object, else the terrain under the hit point. The ground is lowered
//     by `depth` x `opacity` at the hit, less toward the brush edge `size` metres away
//     (`action` Raise lifts it instead). The terrain's colliders see the new surface at once.
//
// How a carve touches buried bodies (the dig scene relies on this): after lowering the
// ground, every collider with an attached Rigidbody (kinematic or not) that overlaps the
// brush volume - a sphere of radius `size` + `touchMargin` around the new bottom of the hole
// (the hit point lowered by the carve depth) - receives OnCollisionEnter from the digger's
// brush collider at the next physics step, and OnCollisionExit one step later (see
// PhysicsWorld::Touch). The brush collider is a SphereCollider on an inactive root object
// named "ChunkBrush" on layer 2, tagged "Untagged": never solid, never hit by rays, and
// never the "MyTerrain" ground, so a treasure's contact rule takes it as "something other
// than the ground". The terrain itself never touches anything this way.
//
// Navigation: the dig pit is left out of the navigation mesh unless `rebuildNavMesh` is on
// (then each carve rebakes the whole mesh, which costs tens of milliseconds).
// `textureIndex` is kept for the content (the headless engine does not paint textures).

#include <cstdint>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/physics/physics.h"

namespace cb {

class Terrain;

class TerrainDigger : public GameBehaviour {
    CB_BEHAVIOUR(TerrainDigger)
    CB_OPS(TerrainDigger, RequestDig)
public:
    enum class BrushType { Round, Square };
    enum class ActionType { Dig, Raise };

    static Ref<TerrainDigger> instance;

    // --- tuning (scene content) ---------------------------------------------------------
    BrushType brush = BrushType::Round;
    ActionType action = ActionType::Dig;
    int textureIndex = 0;
    float size = 0.6f;    // brush radius, metres [Limit: > 0]
    float depth = 0.25f;  // metres lowered at the centre per carve [Limit: >= 0]
    float opacity = 1;    // factor on depth [Limit: 0..1]
    bool asyncEdit = false;
    float maxDistance = 2000;
    uint32_t layerMask = kDefaultRaycastLayers;
    float readyDelay = 2;
    float touchMargin = 0.1f;  // metres added to the brush radius for touching bodies
    bool rebuildNavMesh = false;

    // --- operations -------------------------------------------------------------------------
    void RequestDig();
    [[nodiscard]] bool ready() const;

    // --- results (tests, effects) -------------------------------------------------------------
    [[nodiscard]] int carveCount() const { return carve_count_; }
    [[nodiscard]] bool lastCarveHit() const { return last_hit_; }
    [[nodiscard]] Vec3 lastCarvePoint() const { return last_point_; }
    [[nodiscard]] SceneObject* brushObject() const { return brush_.get(); }

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool CarveNow();
    Terrain* TerrainAt(const RaycastHit& hit) const;
    Collider* Brush(Vec3 at);

    double ready_at_ = -1;
    int pending_ = 0;
    int carve_count_ = 0;
    std::vector<Collider*> touched_;  // what a carve's brush reaches, kept between carves
    bool last_hit_ = false;
    Vec3 last_point_;
    Ref<SceneObject> brush_;
};

}  // namespace cb
