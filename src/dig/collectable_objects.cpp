#include "dig/collectable_objects.h"

#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/terrain/terrain.h"

namespace cb {

namespace {
constexpr const char kTerrainObject[] = "Terrain";
constexpr const char kGroundTag[] = "MyTerrain";
}  // namespace

void CollectableObjects::Start() {
    rb = gameObject().GetComponent<Rigidbody>();
    SceneObject* ground = world().Find(kTerrainObject);
    terrain = ground ? ground->GetComponent<Terrain>() : nullptr;
    // Without a terrain the rising check is off; contacts still release the treasure.
    if (terrain)
        log().Info("Terrain found and assigned!");
    else
        Warn(log(), "No Terrain component on the object!");
}

void CollectableObjects::Update() {
    if (isCollided) return;
    Terrain* ground = terrain.get();
    if (!ground) return;
    const Vec3 here = gameObject().position();
    // The surface height under the treasure, on the terrain object's own height.
    const float surface = ground->SampleHeight(here) + ground->object()->position().y;
    if (here.y > surface + kRiseMargin) {
        log().Info("picknow");
        // Dug free from above: it drops loose but is not offered to the collect button.
        Release(kRiseImpulse, /*clear_constraints=*/false);
    }
}

void CollectableObjects::OnCollisionEnter(const Collision& collision) {
    if (collision.object && collision.object->tag() == kGroundTag) {
        log().Info("collect");
        return;
    }
    if (isCollided) return;
    ispickable = true;
    Release(kContactImpulse, /*clear_constraints=*/true);
}

void CollectableObjects::Release(float impulse, bool clear_constraints) {
    isCollided = true;
    Rigidbody* body = rb.get();
    if (!body) return;
    body->isKinematic = false;
    body->useGravity = true;
    if (clear_constraints) body->constraints = RigidbodyConstraints::None;
    body->AddForce(Vec3{0, impulse, 0}, ForceMode::Impulse);
}

}  // namespace cb
