// The moved list: a collider whose object's world transform changes is listed once, and only
// listed colliders are brought up to date at the next query or step. Each way of moving one
// (its own transform, an ancestor's, a re-parenting, a re-enable) is seen as before, a
// collider that leaves the world while listed is forgotten, and Bullet gets the updates in
// the colliders' live order, whatever order they moved in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "physics_test_util.h"
#include "platform/physics/physics_internal.h"

namespace cb {
namespace {

using testing_util::ContactRecorder;
using testing_util::MakeBox;

float RayDistance(PhysicsWorld& p) {
    RaycastHit hit;
    return p.Raycast({0, 0, 0}, {0, 0, 1}, hit) ? hit.distance : -1.f;
}

// Every way a settled collider can come to stand elsewhere, seen by the next query and by
// the next step alike.
TEST(MovedListTest, EachWayOfMovingIsSeenByTheNextQueryAndStep) {
    struct Scene {
        SceneObject* box;     // a unit box on the ray, 10 m out
        SceneObject* parent;  // its parent, at the origin
        SceneObject* other;   // an empty object elsewhere
    };
    struct Case {
        const char* name;
        std::function<void(World&, Scene&)> change;
        float after;  // distance along the ray; -1: no hit
    };
    const Case cases[] = {
        {"its own position", [](World&, Scene& s) { s.box->SetPosition({0, 0, 6}); }, 5.5f},
        {"its own scale", [](World&, Scene& s) { s.box->SetLocalScale({1, 1, 3}); }, 8.5f},
        {"its parent's move", [](World&, Scene& s) { s.parent->SetPosition({0, 0, -3}); }, 6.5f},
        {"its parent's turn",
         [](World&, Scene& s) { s.parent->SetRotation(Quat::Euler({0, 90, 0})); }, -1},
        {"re-parented, keeping its local pose",
         [](World&, Scene& s) { s.box->SetParent(s.other, /*keep_world=*/false); }, 11.5f},
        {"moved twice", [](World&, Scene& s) {
             s.box->SetPosition({0, 0, 4});
             s.box->SetPosition({0, 0, 7});
         }, 6.5f},
        {"moved away and back", [](World&, Scene& s) {
             s.box->SetPosition({0, 5, 10});
             s.box->SetPosition({0, 0, 10});
         }, 9.5f},
        {"switched off, moved, switched on", [](World&, Scene& s) {
             auto* c = s.box->GetComponent<BoxCollider>();
             c->SetEnabled(false);
             s.box->SetPosition({0, 0, 3});
             c->SetEnabled(true);
         }, 2.5f},
        {"deactivated, its parent moved, activated", [](World&, Scene& s) {
             s.box->SetActive(false);
             s.parent->SetPosition({0, 0, 1});
             s.box->SetActive(true);
         }, 10.5f},
        {"its collider taken off while it moved", [](World&, Scene& s) {
             s.box->SetPosition({0, 0, 3});
             s.box->RemoveComponent(s.box->GetComponent<BoxCollider>());
         }, -1},
    };
    for (bool by_step : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (by_step ? ", then a step" : ", then a query"));
            World w;
            PhysicsWorld& p = w.physics();
            Scene s;
            s.parent = w.CreateObject("Parent");
            s.other = w.CreateObject("Other");
            s.other->SetPosition({0, 0, 2});
            s.box = MakeBox(w, "Box", {0, 0, 10}, {1, 1, 1});
            s.box->SetParent(s.parent);
            p.Step(0.02f);
            ASSERT_NEAR(RayDistance(p), 9.5f, 1e-3f);
            c.change(w, s);
            if (by_step) p.Step(0.02f);
            EXPECT_NEAR(RayDistance(p), c.after, 1e-3f);
            p.Step(0.02f);  // and it stays so
            EXPECT_NEAR(RayDistance(p), c.after, 1e-3f);
        }
    }
}

// A trigger moved onto a controller, or away from it, is seen by the step that follows: the
// step syncs what moved before Bullet looks for pairs.
TEST(MovedListTest, ATriggerMovedBetweenStepsEntersAndExitsAtTheNextStep) {
    World w;
    SceneObject* walker = w.CreateObject("Walker");
    walker->AddComponent<CharacterController>();
    auto* rec = walker->AddComponent<ContactRecorder>();
    SceneObject* holder = w.CreateObject("Holder");
    SceneObject* zone = MakeBox(w, "Zone", {0, 0, 20}, {2, 4, 2}, 0, /*trigger=*/true);
    zone->SetParent(holder);
    w.Step(0.02f);
    w.Step(0.02f);
    ASSERT_TRUE(rec->entries.empty());

    holder->SetPosition({0, 0, -20});  // by its parent, between two steps
    w.Step(0.02f);
    ASSERT_EQ(rec->Count("TriggerEnter"), 1);
    // Away and back again before a step: no pair ever ended.
    zone->SetPosition({0, 0, 30});
    zone->SetPosition({0, 0, 0});
    w.Step(0.02f);
    EXPECT_EQ(rec->Count("TriggerExit"), 0);
    zone->SetPosition({0, 0, 30});
    w.Step(0.02f);
    EXPECT_EQ(rec->Count("TriggerExit"), 1);
    EXPECT_EQ(rec->Count("TriggerEnter"), 1);
}

// Moves itself each LateUpdate, after the frame's step and queries, so it is still listed when
// the end of the frame destroys it.
class MoveThenGo : public GameBehaviour {
    CB_BEHAVIOUR(MoveThenGo)
public:
    void LateUpdate() override {
        gameObject().Translate({0, 0, -1});
        if (go) world().Destroy(&gameObject());
    }
    bool go = false;
};

// Colliders destroyed while listed leave the list; the others on it, whose live places the
// removals changed, are still synced.
TEST(MovedListTest, ACollidersDestroyedWhileListedLeaveTheOthersSynced) {
    World w;
    PhysicsWorld& p = w.physics();
    std::vector<MoveThenGo*> movers;
    for (int i = 0; i < 6; ++i) {
        SceneObject* o = MakeBox(w, "Box" + std::to_string(i), {3.f * i, 0, 40}, {1, 1, 1});
        movers.push_back(o->AddComponent<MoveThenGo>());
    }
    movers[0]->go = true;  // the first two, so the last ones move into their live places
    movers[1]->go = true;
    w.Step(1.f / 60.f);
    w.Step(1.f / 60.f);
    ASSERT_EQ(p.liveColliderCount(), 4);
    EXPECT_EQ(p.impl().moved.size(), 4u);  // the survivors' last moves, none of the gone
    for (int i = 2; i < 6; ++i) {
        RaycastHit hit;
        ASSERT_TRUE(p.Raycast({3.f * i, 0, 0}, {0, 0, 1}, hit)) << i;
        EXPECT_NEAR(hit.distance, 40 - 2 - 0.5f, 1e-3f) << i;
    }
}

// Bullet's broadphase keeps the proxies it updated in its current stage list, the latest
// first; the order of those updates shapes its trees and so the order of its pairs. Moved in
// any order, few or many, colliders reach Bullet in their live order.
TEST(MovedListTest, BulletGetsTheUpdatesInLiveOrderWhateverOrderTheyMovedIn) {
    for (int moved_count : {3, 40}) {  // a few are sorted, many met in a pass over every one
        SCOPED_TRACE(std::to_string(moved_count) + " moved of 60");
        World w;
        PhysicsWorld& p = w.physics();
        std::vector<SceneObject*> boxes;
        for (int i = 0; i < 60; ++i)
            boxes.push_back(MakeBox(w, "Box" + std::to_string(i), {2.f * i, 0, 50}, {1, 1, 1}));
        // One taken out: the last takes its live place, so live order is no longer creation
        // order.
        boxes[5]->RemoveComponent(boxes[5]->GetComponent<BoxCollider>());
        p.Step(0.02f);
        p.Step(0.02f);
        std::vector<int> which(moved_count);
        std::iota(which.begin(), which.end(), 0);
        for (int& i : which) i = i * 59 / moved_count + 1;  // spread, the replaced 5 avoided
        for (int& i : which)
            if (i == 5) i = 59;
        std::sort(which.begin(), which.end());
        which.erase(std::unique(which.begin(), which.end()), which.end());
        std::reverse(which.begin(), which.end());  // against live order
        for (int i : which) boxes[i]->Translate({0, 0.5f, 0});
        PhysicsWorld::Impl& m = p.impl();
        ASSERT_EQ(m.moved.size(), which.size());
        RayDistance(p);  // a query syncs what moved
        ASSERT_TRUE(m.moved.empty());

        std::vector<int> updated;  // live indices, in the order Bullet took the updates
        for (btDbvtProxy* q = m.broadphase.m_stageRoots[m.broadphase.m_stageCurrent]; q;
             q = q->links[1]) {
            auto* o = static_cast<btCollisionObject*>(q->m_clientObject);
            updated.insert(updated.begin(), AsCollider(o)->live_index);
        }
        ASSERT_EQ(updated.size(), which.size());
        EXPECT_TRUE(std::is_sorted(updated.begin(), updated.end()));
    }
}

}  // namespace
}  // namespace cb
