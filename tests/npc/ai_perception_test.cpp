// The NPC's set-up and its sight-and-hearing test: the spawn roll, what happens without a
// manager, the behind check and its exceptions, blocked and clear views, hearing gunfire.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "npc_level.h"
#include "platform/audio/audio.h"

namespace cb {
namespace {

using test::NpcLevel;

// Most tests here set the guard's target and timers directly, call CanSeeTarget once and read the
// flags it leaves. With the routines stopped, nothing else changes those fields between the set-up
// and the check.
class PerceptionTest : public ::testing::Test {
protected:
    // A guard of `faction` at the origin looking along +z, its routines stopped so each test
    // drives CanSeeTarget by hand; the world is past the guard's first second.
    AI* Guard(int faction) {
        AI* g = level.Npc("Guard", {0, 0, 0}, faction);
        level.Run(1.2f);
        g->StopAllRoutines();
        return g;
    }
    // Gives the guard the player as his target without waiting for him to pick one. The eye height
    // is a quarter of the standing capsule, 1.8 x 0.25 = 0.45, the value the NPC itself uses for a
    // player who stands upright.
    void Aim(AI* g) {
        g->target = level.player;
        g->targetEyeHeight = 1.8f * 0.25f;
    }
    World world;
    NpcLevel level{world};
};

TEST_F(PerceptionTest, SetUpTakesThePlayerTheWeaponsAndItsOwnParts) {
    AI* g = level.Npc("Guard", {0, 0, 0}, 2);
    EXPECT_EQ(g->playerObj.get(), level.player);
    EXPECT_EQ(g->FPSWalker.get(), level.walker);
    EXPECT_EQ(g->PlayerWeaponsComponent.get(), level.weapons);
    EXPECT_TRUE(g->NPCAttackComponent);
    EXPECT_TRUE(g->CharacterDamageComponent);
    EXPECT_EQ(g->searchMask, 1059841u);
    // The level sets no separate animated object, so the NPC falls back to its own.
    EXPECT_EQ(g->objectWithAnims.get(), &g->gameObject());
    EXPECT_FLOAT_EQ(g->attackedTime, -16);
    ASSERT_TRUE(g->footstepsFx && g->vocalFx);
    EXPECT_FLOAT_EQ(g->vocalFx->maxDistance, 10);
    EXPECT_EQ(g->vocalFx->rolloffMode, AudioRolloffMode::Linear);
    // The parts above are there as soon as the NPC is made, but the registry is looked up a little
    // later, so a few frames have to pass first.
    level.Run(0.05f);
    EXPECT_EQ(g->NPCRegistryComponent.get(), level.registry);
}

// Switching the object off and on runs the start again. The audio sources are counted before and
// after, because a start that added its two voices each time would pile them up.
TEST_F(PerceptionTest, ReactivatedTheNpcKeepsItsTwoVoicesAndStartsAgain) {
    AI* g = level.Npc("Guard", {0, 0, 0}, 2);
    const size_t sources = g->gameObject().GetComponents<AudioSource>().size();
    EXPECT_FLOAT_EQ(g->footstepsFx->volume(), 0.5f);
    EXPECT_FLOAT_EQ(g->vocalFx->volume(), 0.7f);
    level.Run(0.5f);
    g->gameObject().SetActive(false);
    level.Run(0.1f);
    g->gameObject().SetActive(true);
    EXPECT_EQ(g->gameObject().GetComponents<AudioSource>().size(), sources);
    // Switching off ends the routines, so the NPC would stand idle unless the second start
    // launched them again.
    EXPECT_GT(g->RunningRoutineCount(), 0);
}

TEST_F(PerceptionTest, TheSpawnChanceDecidesWhoStays) {
    AI* stays = level.Npc("Stays", {0, 0, 0}, 2);  // chance 1
    AI* goes = level.Npc("Goes", {4, 0, 0}, 2, [](AI& a) { a.randomSpawnChance = 0; });
    // The NPC that loses the roll is destroyed, which leaves the raw pointer dangling. The Ref
    // turns empty instead and can still be asked.
    Ref<AI> gone = goes;
    level.Run(0.1f);
    EXPECT_TRUE(Ref<AI>(stays));
    EXPECT_FALSE(gone);
    ASSERT_EQ(level.registry->Npcs.size(), 1u);
    EXPECT_EQ(level.registry->Npcs[0].get(), stays);
}

// A negative chance draws a warning and then acts like zero: the NPC goes and never stays in the
// registry.
TEST_F(PerceptionTest, ANegativeSpawnChanceIsWarnedAboutAndTheNpcLeaves) {
    Ref<AI> odd = level.Npc("Odd", {0, 0, 0}, 2, [](AI& a) { a.randomSpawnChance = -0.5f; });
    level.Run(0.1f);
    EXPECT_FALSE(odd);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "AI: \"Odd\" has a spawn chance outside 0..1"));
    EXPECT_TRUE(level.registry->Npcs.empty());
}

TEST(PerceptionWithoutManager, TheNpcWarnsAndKeepsItsPost) {
    World world;
    NpcLevel level(world, /*withManager=*/false);
    AI* g = level.Npc("Guard", {0, 0, 0}, 2);
    level.Run(3);
    EXPECT_TRUE(world.log().Contains(
        LogLevel::Warning,
        "AI: \"Guard\" finds no NPCRegistry on \"NPC Manager\"; it picks no targets of its own"));
    // Without a registry he gets no targets, so after three seconds he should still stand where he
    // was placed.
    EXPECT_LT(test::Flat(g->gameObject().position(), {0, 0, 0}), 0.1f);
}

TEST_F(PerceptionTest, NothingIsSeenInTheFirstSecondAfterTheStart) {
    // Made directly and not through Guard, which would wait out the very second being tested. The
    // two looks fall at about 0.5 and 1.1 s, with the same player in plain view in front.
    AI* g = level.Npc("Guard", {0, 0, 0}, 2);
    g->StopAllRoutines();
    level.PlacePlayer({0, 0, 5});
    Aim(g);
    level.Run(0.5f);
    g->CanSeeTarget();
    EXPECT_FALSE(g->targetVisible);
    level.Run(0.6f);
    g->CanSeeTarget();
    EXPECT_TRUE(g->targetVisible);
}

// The player stands 8 m behind with a clear view, so the outcome depends on the behind check
// alone.
TEST_F(PerceptionTest, APlayerBehindIsUnseenExceptForFourReasons) {
    AI* g = Guard(2);
    level.PlacePlayer({0, 0, -8});
    struct Case {
        const char* why;
        std::function<void()> set;
        bool seen;
    };
    // No frame runs inside the loop, so this one reading of the clock serves for all the cases.
    const float now = level.Now();
    // An attack lets him notice a player behind for six seconds, so 5 s ago counts and 7 s ago
    // does not.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"attacked 5 s ago", [&] { g->attackedTime = now - 5; }, true},
        {"attacked 7 s ago", [&] { g->attackedTime = now - 7; }, false},
        {"heard the player", [&] { g->heardPlayer = true; }, true},
        {"pursuing", [&] { g->timeout = now + 3; }, true},
        {"player sprints", [&] { level.walker->sprintActive = true; }, true},
    };
    for (const Case& c : cases) {
        // Each exception is put back to its resting value first. Otherwise a case would pass on
        // what the one before it left set.
        g->attackedTime = -16;
        g->heardPlayer = false;
        g->timeout = 0;
        level.walker->sprintActive = false;
        Aim(g);
        c.set();
        g->CanSeeTarget();
        EXPECT_EQ(g->targetVisible, c.seen) << c.why;
        // The flag is the reverse of being seen: an exception does not just let the player be
        // seen, it also keeps him from being marked as behind.
        EXPECT_EQ(g->playerIsBehind, !c.seen) << c.why;
    }
    // In front, the same player is seen.
    level.PlacePlayer({0, 0, 8});
    Aim(g);
    g->CanSeeTarget();
    EXPECT_TRUE(g->targetVisible);
}

// The behind check turns where the direction to the player and the NPC's facing meet at a
// dot of -0.45 (about 117 degrees): beside him the player is seen, a little further round not.
TEST_F(PerceptionTest, TheBehindCheckTurnsAtADotOfMinusPoint45) {
    AI* g = Guard(2);
    struct Case {
        float degrees;  // from the NPC's facing, round to his side
        bool seen;
    };
    // The cosine of 112 degrees is -0.37, above -0.45, so he is seen. That of 122 is -0.53, below
    // it, so he is not.
    for (const Case c : {Case{0, true}, Case{90, true}, Case{112, true}, Case{122, false},
                         Case{180, false}}) {
        SCOPED_TRACE(c.degrees);
        const float rad = c.degrees * 3.14159265f / 180.f;
        // Walks the player round a circle of 8 m. Zero degrees is straight ahead along +z and 90
        // is on the +x side, so the distance never plays a part.
        level.PlacePlayer({8 * std::sin(rad), 0, 8 * std::cos(rad)});
        Aim(g);
        g->CanSeeTarget();
        EXPECT_EQ(g->targetVisible, c.seen);
        EXPECT_EQ(g->playerIsBehind, !c.seen);
    }
}

// For six seconds after he is attacked the NPC sees six times as far (his watch sets the range
// at each look round).
TEST(PerceptionRange, AnAttackedNpcSeesSixTimesAsFarForSixSeconds) {
    struct Case {
        const char* what;
        float attackedAgo;  // seconds; negative: never
        float factor;
    };
    // The run after the attack time is set lasts 0.35 s, so the 5.5 s case ends at about 5.85 s,
    // still inside the six seconds at whichever frame the watch looks.
    const Case cases[] = {
        {"never attacked", -1, 1},
        {"attacked just now", 0.1f, 6},
        {"attacked 5.5 s ago", 5.5f, 6},
        {"attacked 6.5 s ago", 6.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The watch has to keep running here, since it is what sets the range. Every case
        // therefore gets a fresh world and leaves the routines alone.
        World world;
        NpcLevel level{world};
        AI* g = level.Npc("Guard", {0, 0, 0}, 2);
        level.PlacePlayer({0, 0, -5});
        level.Run(1.2f);
        // When the value is negative the NPC keeps his starting attack time of -16, which is
        // already too long ago to widen the range.
        if (c.attackedAgo >= 0) g->attackedTime = level.Now() - c.attackedAgo;
        level.Run(0.35f);  // one look round (the watch looks every 0.3 s at the most)
        EXPECT_FLOAT_EQ(g->attackRangeAmt, g->attackRange * c.factor);
    }
}

TEST_F(PerceptionTest, AWallBlocksTheViewAndARayWithNoHitsIsClear) {
    AI* g = Guard(2);
    level.PlacePlayer({0, 0, 10});
    SceneObject* wall = world.CreateObject("Wall");
    // The box is 2 m high and centred at 1 m, so it stands on the floor halfway between the two
    // and covers the line between their eyes.
    wall->SetPosition({0, 1, 5});
    wall->AddComponent<BoxCollider>()->size = {4, 2, 0.3f};
    Aim(g);
    g->CanSeeTarget();
    EXPECT_FALSE(g->targetVisible);
    EXPECT_TRUE(g->sightBlocked);

    world.Destroy(wall);
    // A few frames let the destroyed wall leave the physics world before the next ray is cast.
    level.Run(0.05f);
    level.player->SetLayer(kIgnoreRaycastLayer);  // the ray now meets nothing at all
    Aim(g);
    g->CanSeeTarget();
    EXPECT_TRUE(g->hits.empty());
    EXPECT_TRUE(g->targetVisible);
}

TEST_F(PerceptionTest, BeyondTheSightRangeTheTargetIsUnseen) {
    AI* g = Guard(2);
    // The player is still within the range the guard starts with. Another case in these tests uses
    // 31 m as beyond it.
    level.PlacePlayer({0, 0, 29});
    Aim(g);
    g->CanSeeTarget();
    EXPECT_TRUE(g->targetVisible);
    level.PlacePlayer({0, 0, 28});
    // The range is cut by hand, which lasts only because the watch is stopped; running, it would
    // set the range again. A target out of range is reported as blocked as well as unseen.
    g->attackRangeAmt = 20;
    g->CanSeeTarget();
    EXPECT_FALSE(g->targetVisible);
    EXPECT_TRUE(g->sightBlocked);
}

TEST_F(PerceptionTest, GunfireIsHeardForTwoSecondsUnlessTheWeaponIsSilent) {
    struct Case {
        const char* what;
        bool silent;
        float firedAgo;
        int faction;
        bool playerAttacked;
        bool heard;
    };
    // A shot is heard for two seconds, so 2.5 s is too long ago. Against a guard of faction 2 it
    // always counts; a guard of faction 1 is the player's friend and ignores it unless the player
    // attacked him.
    const Case cases[] = {
        {"a shot just now", false, 0.1f, 2, false, true},
        {"a shot 2.5 s ago", false, 2.5f, 2, false, false},
        {"a silent shot", true, 0.1f, 2, false, false},
        {"a friend not attacked", false, 0.1f, 1, false, false},
        {"a friend the player attacked", false, 0.1f, 1, true, true},
    };
    AI* g = Guard(2);
    level.Run(2);  // past the player's landing window
    level.PlacePlayer({0, 0, -10});  // behind: only hearing can find him
    for (const Case& c : cases) {
        g->factionNum = c.faction;
        g->playerAttacked = c.playerAttacked;
        g->heardPlayer = false;
        g->target.reset();
        // A pursuit still running would let the guard notice the player behind him, so it is
        // cleared along with the target before each shot.
        g->timeout = 0;
        level.weapon->silentShots = c.silent;
        level.weapon->shootStartTime = level.Now() - c.firedAgo;
        g->CanSeeTarget();
        EXPECT_EQ(g->heardPlayer, c.heard) << c.what;
        EXPECT_EQ(g->target.get() == level.player, c.heard) << c.what;
        if (c.heard) {
            // Hearing the shot makes the player the target and starts a pursuit that lasts six
            // seconds from now.
            EXPECT_FLOAT_EQ(g->timeout, level.Now() + 6) << c.what;
        }
    }
}

// A player who landed less than 2.5 s ago is not heard shooting.
TEST_F(PerceptionTest, GunfireIsUnheardForTwoAndAHalfSecondsAfterALanding) {
    AI* g = Guard(2);
    level.Run(3);
    level.PlacePlayer({0, 0, -10});  // behind: only hearing can find him
    // The two times lie 0.1 s to either side of the 2.5 s limit, with the shot itself fresh in
    // both, so the landing alone decides.
    for (const auto& [landedAgo, heard] : {std::pair{2.4f, false}, std::pair{2.6f, true}}) {
        SCOPED_TRACE(landedAgo);
        g->heardPlayer = false;
        g->target.reset();
        g->timeout = 0;
        level.walker->dropTime = level.Now() - landedAgo;
        level.weapon->silentShots = false;
        level.weapon->shootStartTime = level.Now() - 0.1f;
        g->CanSeeTarget();
        EXPECT_EQ(g->heardPlayer, heard);
    }
}

TEST_F(PerceptionTest, AnAlertNpcAimsAtWhereALeaningPlayerLeans) {
    struct Case {
        const char* what;
        float distance;
        float lean;
        bool alert;
        bool atLean;
    };
    // The first case is the one that switches, and each other case breaks one condition: no recent
    // attack, a lean too small to count, a player closer than 2 m, or one out of sight range.
    const Case cases[] = {
        {"leaning, attacked 1 s ago", 10, 0.5f, true, true},
        {"leaning, not alert", 10, 0.5f, false, false},
        {"hardly leaning", 10, 0.05f, true, false},
        {"leaning within 2 m", 1.5f, 0.5f, true, false},
        {"leaning beyond the sight range", 31, 0.5f, true, false},
    };
    AI* g = Guard(2);
    for (const Case& c : cases) {
        level.PlacePlayer({0, 0, c.distance});
        Aim(g);
        g->attackedTime = c.alert ? level.Now() - 1 : -16;
        level.walker->leanAmt = c.lean;
        g->CanSeeTarget();
        EXPECT_EQ(g->target.get() == level.lean, c.atLean) << c.what;
        if (c.atLean) {
            // The lean object already sits 1.6 m above the player's feet, so no eye height is
            // added to it.
            EXPECT_FLOAT_EQ(g->targetEyeHeight, 0) << c.what;
            // Standing straight again, the player is the target once more.
            level.walker->leanAmt = 0;
            g->CanSeeTarget();
            EXPECT_EQ(g->target.get(), level.player) << c.what;
            EXPECT_FLOAT_EQ(g->targetEyeHeight, 1.8f * 0.25f) << c.what;
        }
    }
}

TEST_F(PerceptionTest, AFightingNpcBehindAWallIsHeard) {
    AI* g = Guard(2);
    // Over 35 m away and behind, so the player cannot become the target in place of the other NPC.
    level.PlacePlayer({25, 0, -25});
    AI* other = level.Npc("Other", {0, 0, 10}, 1);
    SceneObject* wall = world.CreateObject("Wall");
    wall->SetPosition({0, 1, 5});
    wall->AddComponent<BoxCollider>()->size = {4, 2, 0.3f};
    for (const bool fighting : {false, true}) {
        g->TargetAIComponent = other;
        g->target = &other->gameObject();
        g->targetEyeHeight = other->eyeHeight;
        g->heardTarget = false;
        g->timeout = 0;
        // An attack time still ahead counts as fighting and one already past does not. The wall
        // hides the other NPC in both cases, so hearing is the only difference.
        other->attackTime = fighting ? level.Now() + 1 : level.Now() - 1;
        g->CanSeeTarget();
        EXPECT_FALSE(g->targetVisible);
        EXPECT_EQ(g->heardTarget, fighting);
        // Hearing the fight starts the same six seconds of pursuit as hearing gunfire, and silence
        // leaves the timeout at zero.
        EXPECT_FLOAT_EQ(g->timeout, fighting ? level.Now() + 6 : 0);
    }
}

TEST_F(PerceptionTest, AHunterTakesThePlayerAtHisEyeEveryTest) {
    AI* h = level.Npc("Hunter", {0, 0, 0}, 2, [](AI& a) { a.huntPlayer = true; });
    level.Run(1.2f);
    h->StopAllRoutines();
    level.PlacePlayer({0, 0, 10});
    // Starts him on the lean object with no eye height, so the checks pass only if the test itself
    // puts the player back.
    h->target = level.lean;
    h->targetEyeHeight = 0;
    level.walker->SetCrouched(true);
    h->CanSeeTarget();
    EXPECT_EQ(h->target.get(), level.player);
    // The height comes from the capsule as it is now and not from the standing 1.8 m, so the eye
    // follows a player who crouches.
    EXPECT_FLOAT_EQ(h->targetEyeHeight, level.cc->height * 0.25f);
    EXPECT_TRUE(h->targetVisible);
}

TEST_F(PerceptionTest, ADisabledOrDestroyedNpcTargetIsDropped) {
    AI* g = Guard(2);
    AI* other = level.Npc("Other", {0, 0, 6}, 1);
    g->TargetAIComponent = other;
    g->target = &other->gameObject();
    // The object still exists here, so the reference stays valid, and the NPC has to notice that
    // the component is off. The destroyed object further down tests the other way a target goes
    // away.
    other->SetEnabled(false);
    g->CanSeeTarget();
    EXPECT_FALSE(g->target);
    EXPECT_FALSE(g->TargetAIComponent);

    other->SetEnabled(true);
    g->TargetAIComponent = other;
    g->target = &other->gameObject();
    world.Destroy(&other->gameObject());
    // The object is gone after these frames. The look that follows must cope with an empty target
    // and leave nothing visible.
    level.Run(0.05f);
    g->CanSeeTarget();
    EXPECT_FALSE(g->target);
    EXPECT_FALSE(g->targetVisible);
}

TEST_F(PerceptionTest, ChangingFactionDropsTheTarget) {
    AI* g = Guard(2);
    Aim(g);
    // A target picked under the old faction may be a friend under the new one, so the change
    // clears it at once.
    g->ChangeFaction(1);
    EXPECT_FALSE(g->target);
    EXPECT_EQ(g->factionNum, 1);
}

}  // namespace
}  // namespace cb
