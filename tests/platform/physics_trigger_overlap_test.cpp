// Overlaps of trigger boxes with spheres, capsules and boxes: where the step settles them
// without Bullet's penetration search, it must answer as that search does, at faces, edges
// and corners (Bullet rounds a box's corners by its margin for spheres and capsules, and
// keeps them sharp between two boxes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics_test_util.h"
#include "platform/physics/physics_internal.h"

namespace cb {
namespace {

using testing_util::ContactRecorder;
using testing_util::MakeBox;

enum class Part { Sphere, Capsule, Box };

struct Case {
    const char* what;
    Part part;
    Vec3 at;     // the part's centre; the zone is a 2 m cube about the origin
    Vec3 euler;  // the part's turn (degrees)
};

// Whether Bullet's own test of the pair finds them touching or overlapping.
bool BulletOverlaps(PhysicsWorld::Impl& m, const btCollisionObject* a, const btCollisionObject* b) {
    struct Cb : btCollisionWorld::ContactResultCallback {
        bool hit = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            if (cp.getDistance() <= 0) hit = true;
            return 0;
        }
    } cb;
    m.dyn.contactPairTest(const_cast<btCollisionObject*>(a), const_cast<btCollisionObject*>(b),
                          cb);
    return cb.hit;
}

TEST(TriggerOverlapTest, PartsMeetTheZoneWhereBulletSaysTheyDo) {
    // A sphere of 0.3 m, a capsule 0.3 m x 1.2 m, a box 0.4 x 0.6 x 0.5 m. Box margins are 4 cm.
    // Bullet takes the zone as its inner box (1 - 0.04) grown by 0.04 against a sphere or a
    // capsule: its edges are rounded, 0.34 m from a part's centre or axis at the closest.
    struct Expect {
        Case c;
        bool overlaps;
    };
    const std::vector<Expect> expected = {
        {{"sphere inside", Part::Sphere, {0.2f, 0.1f, 0}, {}}, true},
        {{"sphere across a face", Part::Sphere, {1.2f, 0, 0}, {}}, true},
        {{"sphere just off a face", Part::Sphere, {1.31f, 0, 0}, {}}, false},
        {{"sphere at an edge", Part::Sphere, {1.19f, 1.19f, 0}, {}}, true},
        {{"sphere in an edge's sharp corner, off its rounding", Part::Sphere, {1.207f, 1.207f, 0}, {}}, false},
        {{"sphere far", Part::Sphere, {3, 0, 0}, {}}, false},
        {{"capsule upright through the floor", Part::Capsule, {0.3f, -1.4f, 0.2f}, {}}, true},
        {{"capsule upright below the floor", Part::Capsule, {0.3f, -1.62f, 0.2f}, {}}, false},
        {{"capsule lying across a face", Part::Capsule, {1.1f, 0.5f, 0}, {0, 0, 90}}, true},
        {{"capsule lying beside a face", Part::Capsule, {1.32f, 0.5f, 0}, {90, 0, 0}}, false},
        {{"capsule along an edge", Part::Capsule, {1.19f, 1.19f, 0}, {90, 0, 0}}, true},
        {{"capsule in an edge's sharp corner, off its rounding", Part::Capsule, {1.206f, 1.206f, 0}, {90, 0, 0}}, false},
        {{"capsule over a corner", Part::Capsule, {1.12f, 1.45f, 1.12f}, {}}, true},
        {{"capsule past a corner", Part::Capsule, {1.15f, 1.5f, 1.15f}, {}}, false},
        {{"capsule slanted past a corner", Part::Capsule, {1.6f, 1.6f, 1.4f}, {30, 45, 20}}, false},
        // Two boxes meet with sharp corners.
        {{"box inside", Part::Box, {0, 0.3f, 0}, {0, 20, 0}}, true},
        {{"box across a face", Part::Box, {1.1f, 0, 0}, {}}, true},
        {{"box under the floor", Part::Box, {0, -1.35f, 0}, {}}, false},
        {{"box turned into an edge", Part::Box, {1.12f, 1.12f, 0}, {0, 0, 45}}, true},
        {{"box turned by an edge", Part::Box, {1.16f, 1.16f, 0}, {0, 0, 45}}, false},
        {{"box turned at a corner", Part::Box, {1.2f, 1.2f, 1.2f}, {35, 45, 0}}, false},
    };
    for (const auto& [c, overlaps] : expected) {
        World w;
        SceneObject* zone = MakeBox(w, "Zone", {0, 0, 0}, {2, 2, 2}, 0, /*trigger=*/true);
        auto* zone_rec = zone->AddComponent<ContactRecorder>();
        // A kinematic body on one side: trigger events need one.
        SceneObject* part = w.CreateObject("Part");
        part->SetPosition(c.at);
        part->SetRotation(Quat::Euler(c.euler));
        switch (c.part) {
            case Part::Sphere:
                part->AddComponent<SphereCollider>()->radius = 0.3f;
                break;
            case Part::Capsule: {
                auto* cap = part->AddComponent<CapsuleCollider>();
                cap->radius = 0.3f;
                cap->height = 1.2f;
                break;
            }
            case Part::Box:
                part->AddComponent<BoxCollider>()->size = {0.4f, 0.6f, 0.5f};
                break;
        }
        auto* rb = part->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        w.Step(1.f / 60.f);
        w.Step(1.f / 60.f);
        PhysicsWorld::Impl& m = w.physics().impl();
        const Collider* zc = zone->GetComponent<BoxCollider>();
        const bool bullet = BulletOverlaps(m, zc->impl_->object.get(), rb->impl_->body.get());
        ASSERT_EQ(bullet, overlaps) << c.what;  // the case is what it says
        EXPECT_EQ(zone_rec->Count("TriggerEnter"), bullet ? 1 : 0) << c.what;
        EXPECT_EQ(zone_rec->Count("TriggerExit"), 0) << c.what;
        // Moved well away, it leaves (if it was in).
        part->SetPosition({5, 5, 5});
        w.Step(1.f / 60.f);
        EXPECT_EQ(zone_rec->Count("TriggerExit"), bullet ? 1 : 0) << c.what;
    }
}

}  // namespace
}  // namespace cb
