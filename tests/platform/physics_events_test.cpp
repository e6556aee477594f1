// Trigger and collision events: exactly one enter and one exit per overlap, to both sides,
// collected during the step and delivered after it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "physics_test_util.h"

namespace cb {
namespace {

using testing_util::ContactRecorder;
using testing_util::MakeBox;
using testing_util::MakeFloor;

// Gives each test its own world, plus a trigger zone and a kinematic mover that a test creates
// when it needs them. The recorder pointers stay null until MakeZone or MakeMover has run, so call
// those before reading entries. Walk moves first and steps second, so the events of a frame
// reflect the position just set.
class EventTest : public ::testing::Test {
protected:
    // A zone the mover passes through along x.
    void MakeZone() {
        zone = MakeBox(world, "Zone", {0, 0, 0}, {2, 2, 2}, 0, /*trigger=*/true);
        zone_rec = zone->AddComponent<ContactRecorder>();
    }
    // A kinematic ball (trigger events need a body or a controller on one side).
    void MakeMover(Vec3 at) {
        mover = world.CreateObject("Mover");
        mover->SetPosition(at);
        mover->AddComponent<SphereCollider>()->radius = 0.25f;
        mover->AddComponent<Rigidbody>()->isKinematic = true;
        mover_rec = mover->AddComponent<ContactRecorder>();
    }
    // Moves the mover by `dx` per frame for `frames` frames.
    void Walk(float dx, int frames) {
        for (int i = 0; i < frames; ++i) {
            // Killer destroys the mover partway through a walk; this check lets the remaining
            // frames step the world without touching a dead object.
            if (mover) mover->Translate({dx, 0, 0});
            world.Step(1.f / 60.f);
        }
    }
    World world;
    SceneObject* zone = nullptr;
    Ref<SceneObject> mover;  // a callback may destroy it
    ContactRecorder* zone_rec = nullptr;
    ContactRecorder* mover_rec = nullptr;
};

TEST_F(EventTest, PassingThroughAZoneEntersAndExitsExactlyOnceOnBothSides) {
    MakeZone();
    MakeMover({-4, 0, 0});
    Walk(0.1f, 80);  // from x = -4 to x = +4, through the zone and well out of it
    for (ContactRecorder* r : {zone_rec, mover_rec}) {
        // The zone spans x = -1 to 1 and the ball adds 0.25, so they overlap for about 25 frames.
        // Two entries therefore mean that no enter was repeated on the frames in between. The size
        // must be asserted before entries 0 and 1 are indexed.
        ASSERT_EQ(r->entries.size(), 2u);
        EXPECT_EQ(r->entries[0].what, "TriggerEnter");
        EXPECT_EQ(r->entries[1].what, "TriggerExit");
    }
    EXPECT_EQ(zone_rec->entries[0].other, "Mover");
    EXPECT_EQ(mover_rec->entries[0].other, "Zone");
}

TEST_F(EventTest, StaticZoneAndStaticWallNeverReportEachOther) {
    MakeZone();
    // The wall spans x = 0 to 1, inside the zone's -1 to 1, so the two overlap from the first
    // step. Neither has a Rigidbody, which is the reason for silence.
    SceneObject* wall = MakeBox(world, "Wall", {0.5f, 0, 0}, {1, 4, 4});
    auto* wall_rec = wall->AddComponent<ContactRecorder>();
    world.RunFor(0.5f);
    EXPECT_TRUE(zone_rec->entries.empty());
    EXPECT_TRUE(wall_rec->entries.empty());
}

TEST_F(EventTest, LeavingByDisablingDeactivatingOrDestroyingEndsTheOverlap) {
    enum class How { DisableCollider, DeactivateMover, DestroyMover, DisableZone };
    for (How how :
         {How::DisableCollider, How::DeactivateMover, How::DestroyMover, How::DisableZone}) {
        // A new world per case keeps the counts of one way of leaving out of the next; the
        // fixture's own world stays unused here.
        World w;
        SceneObject* z = MakeBox(w, "Zone", {0, 0, 0}, {2, 2, 2}, 0, true);
        auto* zr = z->AddComponent<ContactRecorder>();
        SceneObject* m = w.CreateObject("Mover");
        m->AddComponent<SphereCollider>()->radius = 0.25f;
        m->AddComponent<Rigidbody>()->isKinematic = true;
        auto* mr = m->AddComponent<ContactRecorder>();
        w.RunFor(0.1f);
        // An exit can follow only an overlap that was reported, so the enter is checked before
        // anything is switched off.
        ASSERT_EQ(zr->Count("TriggerEnter"), 1);
        switch (how) {
            case How::DisableCollider:
                m->GetComponent<SphereCollider>()->SetEnabled(false);
                break;
            case How::DeactivateMover:
                m->SetActive(false);
                break;
            case How::DestroyMover:
                w.Destroy(m);
                break;
            case How::DisableZone:
                z->GetComponent<BoxCollider>()->SetEnabled(false);
                break;
        }
        w.RunFor(0.2f);
        int expected_zone_exits = how == How::DestroyMover ? 0 : 1;  // no "other" left to name
        EXPECT_EQ(zr->Count("TriggerExit"), expected_zone_exits) << static_cast<int>(how);
        // Ending the overlap must not make the pair look new and report a second enter.
        EXPECT_EQ(zr->Count("TriggerEnter"), 1) << static_cast<int>(how);
        // After DestroyMover, mr points to a recorder that went with its object, so it must not be
        // read there. The deactivated mover is left without an expectation.
        if (how == How::DisableZone || how == How::DisableCollider) {
            EXPECT_EQ(mr->Count("TriggerExit"), 1) << static_cast<int>(how);
        }
    }
}

// A zone that destroys whatever enters it and switches itself off.
class Killer : public GameBehaviour {
    CB_BEHAVIOUR(Killer)
public:
    void OnTriggerEnter(Collider& other) override {
        // Both changes happen inside the callback, while events are being delivered, so the
        // delivery has to cope with an object and a collider vanishing under it.
        world().Destroy(other.object());
        object()->GetComponent<BoxCollider>()->SetEnabled(false);
        ++hits;
    }
    int hits = 0;
};

TEST_F(EventTest, CallbacksMayChangeTheWorld) {
    MakeZone();
    // The zone already carries a ContactRecorder, so two behaviours on one object receive the same
    // enter, and one of them destroys the other party.
    auto* killer = zone->AddComponent<Killer>();
    MakeMover({-2, 0, 0});
    // The mover touches the zone near x = -1.25, after about 8 of the 40 frames; the rest run with
    // the mover gone and the zone's collider off.
    Walk(0.1f, 40);
    EXPECT_EQ(killer->hits, 1);
    EXPECT_EQ(world.Find("Mover"), nullptr);
}

TEST_F(EventTest, FallingBallReportsTheImpactSpeedToBothSides) {
    SceneObject* floor = MakeFloor(world, 0);
    auto* floor_rec = floor->AddComponent<ContactRecorder>();
    SceneObject* ball = world.CreateObject("Ball");
    ball->SetPosition({0, 5.5f, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    ball->AddComponent<Rigidbody>();
    auto* ball_rec = ball->AddComponent<ContactRecorder>();
    // A 5 m fall takes about 1 s, so the ball also has about 1 s on the floor. A count of one then
    // shows that resting contact does not enter again.
    world.RunFor(2);
    ASSERT_EQ(ball_rec->Count("CollisionEnter"), 1);
    ASSERT_EQ(floor_rec->Count("CollisionEnter"), 1);
    // Dropped 5 m: about sqrt(2 g h) = 9.9 m/s at impact.
    EXPECT_NEAR(ball_rec->entries[0].speed, 9.9f, 0.4f);
    // The recorder stores the magnitude, so the two sides agree even if their relative velocities
    // point in opposite directions.
    EXPECT_NEAR(floor_rec->entries[0].speed, ball_rec->entries[0].speed, 1e-4f);
    EXPECT_EQ(ball_rec->entries[0].other, "Floor");
    EXPECT_NEAR(ball->position().y, 0.5f, 0.05f);  // resting on the floor

    // Lifted off: the contact ends once.
    ball->SetPosition({0, 3, 0});
    // Without gravity or leftover speed the ball hangs at y = 3, and no second contact can begin.
    ball->GetComponent<Rigidbody>()->useGravity = false;
    ball->GetComponent<Rigidbody>()->SetVelocity({});
    world.RunFor(0.1f);
    EXPECT_EQ(ball_rec->Count("CollisionExit"), 1);
    EXPECT_EQ(floor_rec->Count("CollisionExit"), 1);
}

TEST_F(EventTest, KinematicBodiesMakeNoCollisionEventsWithStaticColliders) {
    MakeFloor(world, 0);
    SceneObject* crate = MakeBox(world, "Crate", {0, 0.4f, 0}, {1, 1, 1});  // sunk into the floor
    crate->AddComponent<Rigidbody>()->isKinematic = true;
    auto* rec = crate->AddComponent<ContactRecorder>();
    world.RunFor(0.5f);
    EXPECT_TRUE(rec->entries.empty());
    // The crate's underside is at 0.4 - 0.5 = -0.1, below the floor's top, yet neither gravity nor
    // the overlap may shift a kinematic body.
    EXPECT_NEAR(crate->position().y, 0.4f, 1e-5f);  // it does not move either
}

TEST_F(EventTest, IgnoreCollisionLetsABodyFallThroughAndIsUndone) {
    SceneObject* floor = MakeFloor(world, 0);
    SceneObject* ball = world.CreateObject("Ball");
    ball->SetPosition({0, 1, 0});
    auto* sphere = ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    auto* rec = ball->AddComponent<ContactRecorder>();
    PhysicsWorld& physics = world.physics();
    physics.IgnoreCollision(sphere, floor->GetComponent<BoxCollider>());
    // The pair was set as sphere then floor and is asked for the other way round: the order of the
    // arguments must not matter.
    EXPECT_TRUE(physics.GetIgnoreCollision(floor->GetComponent<BoxCollider>(), sphere));
    world.RunFor(1);
    // One second of free fall covers about 4.9 m, from y = 1 to about -3.9, well below the floor
    // box, whose underside is at y = -1.
    EXPECT_LT(ball->position().y, -1);
    EXPECT_TRUE(rec->entries.empty());

    physics.IgnoreCollision(sphere, floor->GetComponent<BoxCollider>(), false);
    ball->SetPosition({0, 1, 0});
    // The ball is still falling at nearly 10 m/s from the first half; clearing that makes this a
    // plain drop from y = 1.
    ball->GetComponent<Rigidbody>()->SetVelocity({});
    world.RunFor(1);
    EXPECT_NEAR(ball->position().y, 0.5f, 0.05f);
    EXPECT_EQ(rec->Count("CollisionEnter"), 1);
}

TEST_F(EventTest, PhysicsStandsStillWhilePaused) {
    MakeFloor(world, 0);
    SceneObject* ball = world.CreateObject("Ball");
    ball->SetPosition({0, 5, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    world.SetTimeScale(0);
    world.RunFor(1);
    // An exact comparison on purpose: at time scale 0 not even a tiny amount of gravity may be
    // applied.
    EXPECT_EQ(ball->position().y, 5);
    world.SetTimeScale(1);
    // At normal speed 0.2 s is enough for a drop of about 0.2 m, which shows the ball was held by
    // the pause and not by its setup.
    world.RunFor(0.2f);
    EXPECT_LT(ball->position().y, 5);
}

// A capsule walking through a zone, far enough in to lie wholly inside it for a while: one
// enter on the step it first reaches the zone and one exit once it is clear of it (on that
// step or the next: Bullet may keep the last contact point a step), nothing in between,
// whether it ever lies wholly inside (upright or turned zone) or never does (a zone lower
// than the capsule).
TEST_F(EventTest, CapsuleThroughAZoneEntersOnceOnReachingItAndLeavesOnceOnClearingIt) {
    struct Case {
        const char* name;
        Vec3 zone_size;
        float zone_yaw;
        int enter_step, clear_step;  // the capsule (radius 0.5) moves 0.1 per step from -4.05
    };
    const Case cases[] = {
        {"upright 4 m zone", {4, 4, 4}, 0, 16, 66},        // faces at x = -2 and +2
        {"zone turned 45 degrees", {4, 4, 4}, 45, 8, 74},  // corners at x = -2.83 and +2.83
        {"zone lower than the capsule", {4, 1, 4}, 0, 16, 66},
    };
    for (const Case& c : cases) {
        World w;
        SceneObject* z = MakeBox(w, "Zone", {0, 0, 0}, c.zone_size, 0, /*trigger=*/true);
        z->SetRotation(Quat::Euler(0, c.zone_yaw, 0));
        auto* rec = z->AddComponent<ContactRecorder>();
        SceneObject* p = w.CreateObject("Walker");
        p->SetPosition({-4.05f, 0, 0});
        auto* cc = p->AddComponent<CharacterController>();
        cc->height = 2;
        cc->radius = 0.5f;
        std::vector<std::pair<int, std::string>> seen;
        for (int step = 0; step <= 90; ++step) {
            if (step > 0) p->Translate({0.1f, 0, 0});
            w.Step(1.f / 60.f);
            for (size_t i = seen.size(); i < rec->entries.size(); ++i)
                seen.emplace_back(step, rec->entries[i].what);
        }
        ASSERT_EQ(seen.size(), 2u) << c.name;
        EXPECT_EQ(seen[0], std::make_pair(c.enter_step, std::string("TriggerEnter"))) << c.name;
        EXPECT_EQ(seen[1].second, "TriggerExit") << c.name;
        EXPECT_GE(seen[1].first, c.clear_step) << c.name;
        EXPECT_LE(seen[1].first, c.clear_step + 1) << c.name;
    }
}

}  // namespace
}  // namespace cb
