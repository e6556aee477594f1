// The registry's faction rules and its closest-target query: the player's detection range by
// stance, the nearest hostile NPC, and the grid answering exactly as a scan of every NPC would.
#include "npc/kit/npc_registry.h"

#include <gtest/gtest.h>

#include <random>

#include "npc_level.h"

namespace cb {
namespace {

using test::NpcLevel;

TEST(NPCRegistryFactions, WhoFightsWhom) {
    struct Case {
        int a, b;
        bool hostile;
    };
    // The first number is the faction that searches, the second the one it meets. Different
    // factions among 1 to 3 fight each other, and 3 also fights 4, but a searcher of 4, 0 or -1
    // fights nobody in these cases.
    const Case cases[] = {
        {1, 1, false}, {1, 2, true},  {1, 3, true},  {2, 1, true},  {2, 2, false},
        {2, 3, true},  {3, 1, true},  {3, 2, true},  {3, 3, false}, {3, 4, true},
        {4, 1, false}, {0, 3, false}, {1, 4, false}, {-1, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NPCRegistry::Hostile(c.a, c.b), c.hostile) << c.a << " vs " << c.b;
}

// These tests run a few frames so that NPCs register, then call the query directly and read the
// result before another frame lets an NPC's own search replace it.
class RegistryTest : public ::testing::Test {
protected:
    World world;
    NpcLevel level{world};
};

TEST_F(RegistryTest, NpcsRegisterBeforeTheirFirstFrameAndLeaveWhenDestroyed) {
    AI* a = level.Npc("A", {0, 0, 0}, 1);
    AI* b = level.Npc("B", {3, 0, 0}, 2);
    level.Run(0.05f);
    ASSERT_EQ(level.registry->Npcs.size(), 2u);
    world.Destroy(&a->gameObject());
    level.Run(0.05f);
    // The destroyed NPC's entry is removed, not left behind as an empty reference.
    ASSERT_EQ(level.registry->Npcs.size(), 1u);
    EXPECT_EQ(level.registry->Npcs[0].get(), b);
}

TEST_F(RegistryTest, AFriendNeverTakesThePlayerUnlessItHunts) {
    AI* f = level.Npc("Friend", {0, 0, 0}, 1);
    level.Run(0.05f);
    level.PlacePlayer({0, 0, 3});
    // The player is only 3 m away with a range of 30, so faction alone keeps him from being taken.
    // Setting huntPlayer below lifts that rule without a change of faction.
    level.registry->FindClosestTarget(&f->gameObject(), f, f->gameObject().position(), 30, 1);
    EXPECT_FALSE(f->target);
    f->huntPlayer = true;
    level.registry->FindClosestTarget(&f->gameObject(), f, f->gameObject().position(), 30, 1);
    EXPECT_EQ(f->target.get(), level.player);
    // The eye height comes from the player's capsule, 1.8 m high: 1.8 x 0.25 = 0.45.
    EXPECT_FLOAT_EQ(f->targetEyeHeight, 1.8f * 0.25f);
}

TEST_F(RegistryTest, ThePlayerIsTakenOnlyWhenNearerThanTheNearestHostileNpc) {
    AI* enemy = level.Npc("Enemy", {0, 0, 0}, 2);
    AI* friendNpc = level.Npc("Friend", {5, 0, 0}, 1);
    level.Run(0.05f);
    const Vec3 at = enemy->gameObject().position();

    level.PlacePlayer({0, 0, 10});  // farther than the friend
    friendNpc->gameObject().SetEulerAngles({90, 0, 0});  // knocked over: its eye is still up
    level.registry->FindClosestTarget(&enemy->gameObject(), enemy, at, 30, 2);
    EXPECT_EQ(enemy->TargetAIComponent.get(), friendNpc);
    EXPECT_EQ(enemy->target.get(), &friendNpc->gameObject());
    EXPECT_FLOAT_EQ(enemy->targetEyeHeight, friendNpc->eyeHeight);
    // The eye offset is added along the world's up axis. With the friend tipped by 90 degrees, an
    // offset along its own up axis would point sideways and miss this position.
    const Vec3 eye = friendNpc->gameObject().position() + Vec3{0, friendNpc->eyeHeight, 0};
    EXPECT_LT(Distance(enemy->lastVisibleTargetPosition, eye), 1e-4f);

    level.PlacePlayer({0, 0, 3});  // nearer
    level.registry->FindClosestTarget(&enemy->gameObject(), enemy, at, 30, 2);
    EXPECT_EQ(enemy->target.get(), level.player);
    // Taking the player must also empty TargetAIComponent, or the friend from the query before
    // would linger beside the new target.
    EXPECT_FALSE(enemy->TargetAIComponent);
}

TEST_F(RegistryTest, FactionThreeTakesEveryoneElse) {
    AI* wild = level.Npc("Wild", {0, 0, 0}, 3);
    AI* one = level.Npc("One", {8, 0, 0}, 1);
    AI* two = level.Npc("Two", {4, 0, 0}, 2);
    // The nearest NPC of all, at 2 m, shares the searcher's faction and must be passed over. The
    // others are then taken by distance as each is destroyed: Two at 4 m, One at 8 m, and last the
    // player at 25 m.
    level.Npc("Three", {2, 0, 0}, 3);
    level.Run(0.05f);
    level.PlacePlayer({0, 0, 25});
    const Vec3 at = wild->gameObject().position();
    level.registry->FindClosestTarget(&wild->gameObject(), wild, at, 30, 3);
    EXPECT_EQ(wild->TargetAIComponent.get(), two);
    world.Destroy(&two->gameObject());
    level.Run(0.05f);
    level.registry->FindClosestTarget(&wild->gameObject(), wild, at, 30, 3);
    EXPECT_EQ(wild->TargetAIComponent.get(), one);
    world.Destroy(&one->gameObject());
    level.Run(0.05f);
    level.registry->FindClosestTarget(&wild->gameObject(), wild, at, 30, 3);
    EXPECT_EQ(wild->target.get(), level.player);
}

TEST_F(RegistryTest, ACrouchingOrProneUnalertedNpcSeesThePlayerOnlyCloser) {
    struct Case {
        const char* stance;
        float distance;
        bool heard;
        bool taken;
    };
    // Range 30: crouching 0.4 x 30 = 12, prone 0.4 x 0.75 x 30 = 9.
    const Case cases[] = {
        {"stand", 29, false, true},   {"crouch", 11, false, true}, {"crouch", 13, false, false},
        {"prone", 8.5f, false, true}, {"prone", 9.5f, false, false}, {"crouch", 25, true, true},
        {"prone", 25, true, true},
    };
    AI* guard = level.Npc("Guard", {0, 0, 0}, 2);
    level.Run(0.05f);
    const Vec3 at = guard->gameObject().position();
    for (const Case& c : cases) {
        // The target is cleared each round, so a player taken in the case before cannot pass for a
        // result of this one.
        guard->target.reset();
        guard->heardPlayer = c.heard;
        level.walker->SetCrouched(std::string(c.stance) == "crouch");
        level.walker->SetProne(std::string(c.stance) == "prone");
        level.PlacePlayer({at.x, at.y, at.z + c.distance});
        level.registry->FindClosestTarget(&guard->gameObject(), guard, at, 30, 2);
        EXPECT_EQ(guard->target.get() == level.player, c.taken)
            << c.stance << " at " << c.distance << (c.heard ? " heard" : "");
    }
}

TEST_F(RegistryTest, TheGridFindsWhatAScanOfEveryNpcFinds) {
    // The fixed seed makes the layout and the queries repeatable, so a failing query number can be
    // run again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> xz(-28, 28);
    std::uniform_int_distribution<int> faction(1, 4);
    for (int i = 0; i < 150; ++i)
        level.Npc("N" + std::to_string(i), {xz(rng), 0, xz(rng)}, faction(rng));
    level.Run(0.05f);
    level.registry->cellSize = 5;
    // The refresh sorts the NPCs into cells of the new size before the first query relies on them.
    level.registry->Refresh();
    std::uniform_real_distribution<float> range(0.5f, 80);
    const auto& npcs = level.registry->Npcs;
    for (int q = 0; q < 400; ++q) {
        // The factor 1.3 stretches the points to 36.4, beyond the NPCs at 28 and the floor's edge
        // at 30, so queries from outside the occupied cells are covered too.
        const Vec3 p{xz(rng) * 1.3f, 0, xz(rng) * 1.3f};
        const float r = range(rng);
        const int f = faction(rng);
        const AI* self = npcs[static_cast<size_t>(q) % npcs.size()].get();
        const AI* expected = nullptr;
        // The best distance starts at the range and the comparison is strict, so an NPC exactly at
        // the range does not count. With a short range often nothing is found, and the grid must
        // then return null as well.
        float best = r;
        for (const Ref<AI>& n : npcs) {
            if (n.get() == self || !NPCRegistry::Hostile(f, n->factionNum)) continue;
            const float d = Distance(p, n->gameObject().position());
            if (d < best) {
                best = d;
                expected = n.get();
            }
        }
        EXPECT_EQ(level.registry->ClosestHostile(self, p, r, f), expected) << "query " << q;
    }
}

}  // namespace
}  // namespace cb
