// The wandering enemy: wandering around its start, the distances that start a chase and an
// attack (inclusive), the attack cooldown and its animation bools, one turn per attack, and a
// wander point with no mesh near it.
#include "npc/ai_enemy_with_attack.h"

#include <gtest/gtest.h>

#include "npc_level.h"

namespace cb {
namespace {

using test::Flat;
using test::NpcLevel;

// Each test gets its own world and level. The player starts 20 m behind the origin, and a test
// moves him to the distance it needs once its enemy has settled.
class EnemyTest : public ::testing::Test {
protected:
    // An enemy that stands still while wandering: its agent is stopped (wandering resumes it
    // only when the state is entered), its pause at each point short.
    AIEnemyWithAttack* StillEnemy() {
        AIEnemyWithAttack* e = level.Enemy("Enemy", {0, 0, 0}, [](AIEnemyWithAttack& en) {
            en.wanderRadius = 0.01f;
            en.wanderWaitTime = 0.05f;
        });
        // The stop has to come after this run. Entering the wander state sets the agent going
        // again, so an earlier stop would be undone.
        level.Run(2);
        e->agent->Stop();
        return e;
    }
    bool Bool(AIEnemyWithAttack* e, const char* name) { return e->animator->GetBool(name); }
    World world;
    NpcLevel level{world};
};

TEST_F(EnemyTest, ItWandersAroundWhereItStarted) {
    AIEnemyWithAttack* e = level.Enemy("Enemy", {5, 0, 5}, [](AIEnemyWithAttack& en) {
        en.wanderRadius = 6;
        en.wanderWaitTime = 0.2f;
    });
    level.Run(0.1f);
    EXPECT_EQ(e->currentState, AIEnemyWithAttack::Wander);
    EXPECT_TRUE(Bool(e, "isWalking"));
    float farthest = 0;
    Vec3 last = e->gameObject().position();
    float walked = 0;
    // Ten seconds of frames. The path is summed frame by frame, so walking to and fro counts as
    // walking, and the farthest point is kept apart to check the radius of 6 with half a metre to
    // spare.
    for (int i = 0; i < 600; ++i) {
        level.Run(1.f / 60);
        const Vec3 p = e->gameObject().position();
        walked += Flat(p, last);
        last = p;
        farthest = std::max(farthest, Flat(p, e->wanderCenter));
    }
    EXPECT_GT(walked, 3.f);
    EXPECT_LE(farthest, 6.5f);
}

TEST_F(EnemyTest, ThePlayerExactlyAtTheDistancesIsChasedAndAttacked) {
    AIEnemyWithAttack* e = StillEnemy();
    const Vec3 at = e->gameObject().position();
    level.PlacePlayer(at + Vec3{3, 0, 0});
    // The distance is measured rather than taken as 3, because the test is about exact equality
    // and the smallest drift of the enemy would spoil it.
    const float d = Distance(at, level.player->position());

    e->seeDistance = d;  // exactly at the sight distance: chased
    // A metre less than the sight distance keeps the enemy chasing, not attacking, through the
    // short run that follows.
    e->attackDistance = d - 1;
    level.Run(0.2f);
    EXPECT_EQ(e->currentState, AIEnemyWithAttack::Chase);
    EXPECT_TRUE(Bool(e, "isRun"));
    EXPECT_FALSE(Bool(e, "isWalking"));

    // The chase has set the agent moving. It is stopped before measuring so that the attack
    // distance still equals the real one when the next frame compares them.
    e->agent->Stop();
    e->attackDistance = Distance(e->gameObject().position(), level.player->position());
    level.Run(0.1f);
    EXPECT_EQ(e->currentState, AIEnemyWithAttack::Attack);
    EXPECT_TRUE(world.log().Contains("Attacking Player!"));
}

TEST_F(EnemyTest, TheFirstAttackComesAtOnceAndTheNextAfterTheCooldown) {
    AIEnemyWithAttack* e = StillEnemy();
    // A value other than the 1 expected below, so the check shows that attacking sets it.
    e->agent->stoppingDistance = 0.25f;
    const Vec3 at = e->gameObject().position();
    level.PlacePlayer(at + Vec3{1.5f, 0, 0});
    ASSERT_TRUE(level.RunUntil([&] { return e->attacksMade > 0; }, 0.2f));
    ASSERT_EQ(e->currentState, AIEnemyWithAttack::Attack);
    EXPECT_FLOAT_EQ(e->agent->stoppingDistance, 1) << "attacking, it stops a metre short";
    EXPECT_EQ(world.log().Count("Attacking Player!"), 1);
    EXPECT_TRUE(Bool(e, "isAttacking"));
    // The second attack is still missing 1.2 s after the first and has come by 1.6 s. The last
    // check puts it at most 0.2 s back, so the cooldown lies between about 1.4 and 1.6 s.
    level.Run(1.2f);
    EXPECT_EQ(world.log().Count("Attacking Player!"), 1);
    EXPECT_TRUE(Bool(e, "isAttacking"));  // stays set between attacks
    level.Run(0.4f);
    EXPECT_EQ(world.log().Count("Attacking Player!"), 2);
    EXPECT_NEAR(level.Now() - e->lastAttackTime, 0.1f, 0.1f);
}

TEST_F(EnemyTest, ItTurnsTowardThePlayerOnlyWhenAnAttackStarts) {
    AIEnemyWithAttack* e = StillEnemy();
    const Vec3 at = e->gameObject().position();
    const Quat before = e->gameObject().rotation();
    level.PlacePlayer(at + Vec3{1.5f, 0, 0.2f});
    ASSERT_TRUE(level.RunUntil([&] { return e->attacksMade > 0; }, 0.2f));
    ASSERT_EQ(e->currentState, AIEnemyWithAttack::Attack);
    const Quat turned = e->gameObject().rotation();
    EXPECT_FALSE(turned == before);
    // The player moves to the other side, about 1.41 m away and so still within reach. One second
    // is shorter than the cooldown, so no new attack starts and the enemy must keep its facing.
    level.PlacePlayer(at + Vec3{-1, 0, -1});
    level.Run(1);
    EXPECT_TRUE(e->gameObject().rotation() == turned);
}

// The loss is tested from the attack state: a player suddenly 25 m off sends the enemy back to
// wandering and must clear the attack bool as well.
TEST_F(EnemyTest, ItLosesThePlayerAndWandersAgain) {
    AIEnemyWithAttack* e = StillEnemy();
    const Vec3 at = e->gameObject().position();
    level.PlacePlayer(at + Vec3{1, 0, 0});
    level.Run(0.2f);
    ASSERT_EQ(e->currentState, AIEnemyWithAttack::Attack);
    level.PlacePlayer(at + Vec3{25, 0, 0});
    level.Run(0.2f);
    EXPECT_EQ(e->currentState, AIEnemyWithAttack::Wander);
    EXPECT_FALSE(Bool(e, "isAttacking"));
    EXPECT_TRUE(Bool(e, "isWalking"));
}

TEST_F(EnemyTest, WithNoMeshNearTheRandomPointItHeadsBackToTheCentre) {
    AIEnemyWithAttack* e = StillEnemy();
    // Far off the 60 m floor, so no mesh lies within the radius and the centre comes back
    // unchanged. On the floor the point has to stay within the radius, with a centimetre for
    // rounding.
    const Vec3 far{500, 0, 500};
    EXPECT_EQ(e->GetRandomPoint(far, 2), far);
    const Vec3 p = e->GetRandomPoint({0, 0, 0}, 5);
    EXPECT_LE(Flat(p, {0, 0, 0}), 5.01f);
}

// The level fixture puts a tagged player in its world, so this test builds a bare floor of its
// own.
TEST(EnemyWithoutPlayer, ItWarnsAndOnlyWanders) {
    World world;
    SceneObject* floor = world.CreateObject("Floor");
    floor->SetPosition({0, -0.5f, 0});
    auto* box = floor->AddComponent<BoxCollider>();
    box->size = {20, 1, 20};
    box->navigation = NavContribution::Walkable;
    // The mesh is built once the floor is marked walkable and before the agent is created, so the
    // agent has ground to stand on.
    world.nav().Rebuild();
    world.BeginBatch();
    SceneObject* o = world.CreateObject("Lonely");
    o->AddComponent<NavMeshAgent>();
    auto* e = o->AddComponent<AIEnemyWithAttack>();
    e->wanderRadius = 5;
    world.EndBatch();
    world.RunFor(2);
    EXPECT_TRUE(world.log().Contains(
        LogLevel::Warning, "AIEnemyWithAttack: \"Lonely\" finds no object tagged \"Player\"; it only wanders"));
    EXPECT_EQ(e->currentState, AIEnemyWithAttack::Wander);
}

}  // namespace
}  // namespace cb
