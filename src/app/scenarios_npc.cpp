// Built-in scenarios of the NPC training yard: a patrolling guard who spots, chases and shoots
// the player; Mack following the player on command and staying on the next; a crawler that
// wanders, chases, bites at its cooldown, loses the player and wanders again; the post guard
// who hears a shot behind his back.
#include <cstdio>
#include <string>

#include "app/scenario.h"
#include "content/npc_scene.h"
#include "npc/ai.h"
#include "npc/ai_enemy_with_attack.h"
#include "npc/kit/character_damage.h"
#include "npc/kit/npc_attack.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace cb {

namespace {

using Play = ScriptSteps;

// Rounds to one decimal, so 7.46 becomes "7.5 m". The text goes only into the spoken steps; the
// checks compare the unrounded floats.
std::string Metres(float m) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f m", m);
    return text;
}

// Resolves the object by name, then asks it for the component T. A missing object and a missing
// component end the same way: a failure with code 2, where a wrong behaviour in the yard gives
// code 1, and a null return. The caller must test the pointer and leave with play.result().
template <class T>
T* Find(ScenarioRunner& r, Play& play, const char* name) {
    SceneObject* o = r.Resolve(name);
    T* t = o ? o->GetComponent<T>() : nullptr;
    if (!t) play.Fail(2, std::string("the yard has no \"") + name + "\" with its behaviour");
    return t;
}

// Sets both heights to 0 before measuring, so standing higher or lower does not count as being
// further away: (0, 0, 0) and (3, 2, 4) are 5 apart.
float Apart(const SceneObject& a, const SceneObject& b) {
    const Vec3 p = a.position(), q = b.position();
    return Distance(Vec3{p.x, 0, p.z}, Vec3{q.x, 0, q.z});
}

// Common start of the four yard scenarios. Checking "HP 100" here gives the later waits for lost
// hit points a known full start. On false the caller returns play.result() at once.
bool LoadYard(Play& play) {
    return play.All({"load GamePlay_NPC", "wait 1.5", "expect scene GamePlay_NPC",
                     "expect text HUD/HitPoints \"HP 100\""});
}

// Follows one chain of events: patrol, sight, run, shot, damage. Each wait starts where the last
// one ended and has its own limit in seconds, so the failure text names the link that broke.
ScenarioResult GuardChase(ScenarioRunner& r) {
    Play play(r);
    if (!LoadYard(play)) return play.result();
    AI* guard = Find<AI>(r, play, "GuardPatrolEast");
    auto* health = Find<CharacterDamage>(r, play, "Player");
    if (!guard || !health) return play.result();
    // The comma runs Fail first and reads play.result() after it, so the returned result already
    // holds the failure. The other early returns of this form rely on the same order.
    if (!guard->curWayPoint) return (play.Fail(1, "the east guard is not on its patrol"), play.result());
    r.Say("The yard: the east guard walks his patrol.");

    if (!play("goto PatrolView")) return play.result();
    // The pointer needs no null test here: health was found on the object of the same name just
    // above.
    SceneObject& player = *r.Resolve("Player");
    // Both halves are needed: seeing something else, or holding the player as target without
    // seeing him, does not count.
    if (!r.WaitUntil([&] { return guard->targetVisible && guard->target.get() == &player; }, 5))
        return (play.Fail(1, "the guard never saw the player"), play.result());
    // Taken at the moment of sight, before the guard closes in, since this distance later decides
    // whether a chase had to happen.
    const float seenAt = Apart(guard->gameObject(), player);
    r.Say("The guard sees the player, " + Metres(seenAt) + " away.");

    bool ran = false;
    // May be null. The wait below then keeps returning false and ends as "the guard never shot"
    // instead of reading through a null pointer.
    const NPCAttack* gun = guard->NPCAttackComponent.get();
    if (!r.WaitUntil(
            [&] {
                // Latches the run: the guard may have slowed down by the time he shoots. It is
                // updated before the shot is tested, so a run seen in that same poll still counts.
                // The comparison is exact, so a speed somewhere between walking and running is not
                // taken for a run.
                ran = ran || guard->speedAmt == guard->runSpeed;
                return gun && gun->shotsFired > 0;
            },
            10))
        return (play.Fail(1, "the guard never shot"), play.result());
    const float shotAt = Apart(guard->gameObject(), player);
    // A chase is demanded only if the guard saw the player from beyond his range. With a range of
    // 15, sight at 20 needs a run and a shot from under 15, and exactly 15 fails; sight at 12
    // passes without a run.
    if (seenAt > guard->shootRange && (!ran || shotAt >= guard->shootRange))
        return (play.Fail(1, "the guard shot without chasing into range"), play.result());
    r.Say("He runs in and shoots from " + Metres(shotAt) + ".");

    // The shot counter says nothing about a hit, so the damage gets its own wait.
    if (!r.WaitUntil([&] { return health->hitPoints < health->maxHitPoints; }, 6))
        return (play.Fail(1, "the player's hit points never fell"), play.result());
    if (!play("expect active HUD/DeathPanel false")) return play.result();
    r.Say("The player is hit: " + std::to_string(static_cast<int>(health->hitPoints)) +
          " hit points left.");
    return play.result();
}

// Presses Interact on Mack twice: the first press must make him follow, the second must make him
// stay. Between them the player walks off and stops, and Mack's speed has to go from running to
// walking to standing, in that order.
ScenarioResult Follow(ScenarioRunner& r) {
    Play play(r);
    if (!LoadYard(play)) return play.result();
    AI* mack = Find<AI>(r, play, "Mack");
    if (!mack) return play.result();
    SceneObject& player = *r.Resolve("Player");
    if (!play.All({"look Mack", "press Interact", "frames 2",
                   "expect text HUD/BuddyStatus \"Mack follows you\""}))
        return play.result();
    r.Say("Told Mack to follow.");

    // Walking east along the south wall: Mack falls behind and runs.
    if (!play("look EastGate")) return play.result();
    // The axis stays pushed until it is set back to 0, so the player keeps walking through both
    // waits below.
    r.world().input().SetAxis("Vertical", 1);
    const bool ran = r.WaitUntil([&] { return mack->speedAmt == mack->runSpeed; }, 4);
    r.Wait(2.5f);
    r.world().input().SetAxis("Vertical", 0);
    // Tested only after the axis is released, so that a failed run does not return with the player
    // still walking.
    if (!ran) return (play.Fail(1, "Mack never ran after the player"), play.result());
    r.Say("The player walks away; Mack runs after him, " + Metres(Apart(mack->gameObject(), player)) +
          " behind.");

    if (!r.WaitUntil([&] { return mack->speedAmt == mack->walkSpeed; }, 8))
        return (play.Fail(1, "Mack never walked again"), play.result());
    r.Say("Close again, he walks.");
    if (!r.WaitUntil([&] { return mack->speedAmt == 0; }, 8))
        return (play.Fail(1, "Mack never stopped by the player"), play.result());
    // Allows 0.3 m beyond the stopping distance: with pickNextDestDist at 2, Mack may stand up to
    // 2.3 m away.
    if (Apart(mack->gameObject(), player) > mack->pickNextDestDist + 0.3f)
        return (play.Fail(1, "Mack stopped too far from the player"), play.result());
    r.Say("He stops " + Metres(Apart(mack->gameObject(), player)) + " from the player.");

    if (!play.All({"wait 0.6", "look Mack", "press Interact", "frames 2",
                   "expect text HUD/BuddyStatus \"Mack waits here\""}))
        return play.result();
    // Read only once the HUD confirms the order, so steps Mack took before it are not held against
    // him.
    const Vec3 post = mack->gameObject().position();
    if (!play("look SouthGate")) return play.result();
    r.world().input().SetAxis("Vertical", 1);
    r.Wait(2);
    r.world().input().SetAxis("Vertical", 0);
    // Keeps watching for two seconds after the player has stopped, which also catches a Mack who
    // sets off late.
    r.Wait(2);
    const Vec3 now = mack->gameObject().position();
    if (Distance(Vec3{post.x, 0, post.z}, Vec3{now.x, 0, now.z}) > 0.5f)
        return (play.Fail(1, "Mack left his post after being told to stay"), play.result());
    r.Say("Told to stay, Mack keeps his post as the player walks off.");
    return play.result();
}

// Takes the crawler through its states in a circle: Wander, Chase, Attack and back to Wander.
ScenarioResult Wander(ScenarioRunner& r) {
    Play play(r);
    if (!LoadYard(play)) return play.result();
    auto* crawler = Find<AIEnemyWithAttack>(r, play, "Crawler1");
    if (!crawler) return play.result();
    SceneObject& player = *r.Resolve("Player");
    using S = AIEnemyWithAttack;
    const Vec3 start = crawler->gameObject().position();
    // Measures the straight line from the start, not the path walked. The state is read after the
    // wait, so a crawler that covered the metre by chasing the player fails.
    if (!r.WaitUntil([&] { return Distance(crawler->gameObject().position(), start) > 1; }, 6) ||
        crawler->currentState != S::Wander)
        return (play.Fail(1, "the crawler does not wander"), play.result());
    r.Say("Crawler1 wanders around its corner.");

    if (!play.All({"goto CrawlerApproach", "look Crawler1"})) return play.result();
    r.world().input().SetAxis("Vertical", 1);
    const bool chased = r.WaitUntil([&] { return crawler->currentState == S::Chase; }, 8);
    // Skipped when there was no chase, which saves eight seconds of waiting for an attack. The
    // player walks on through both waits.
    const bool reached = chased && r.WaitUntil([&] { return crawler->currentState == S::Attack; }, 8);
    r.world().input().SetAxis("Vertical", 0);
    if (!chased) return (play.Fail(1, "the crawler never chased the player"), play.result());
    if (!reached) return (play.Fail(1, "the crawler never reached the player"), play.result());
    r.Say("The player walks up: it chases him and attacks at " +
          Metres(Distance(crawler->gameObject().position(), player.position())) + ".");

    // The attack routine starts one frame after the state changed.
    if (!play.All({"frames 2", "expect log \"Attacking Player!\""})) return play.result();
    // Counted from after the first logged attack, so that one is not part of the number below.
    const int first = crawler->attacksMade;
    r.Wait(3.1f);
    const int more = crawler->attacksMade - first;
    // At one attack per 1.5 s, a window of 3.1 s holds two, or three if one falls right at its
    // start: 0.05, 1.55 and 3.05 s. If the crawler has left the Attack state by then, the count is
    // not judged.
    if (crawler->currentState == S::Attack && (more < 2 || more > 3))
        return (play.Fail(1, "the crawler attacked " + std::to_string(more) +
                                 " times in 3.1 s, not once per 1.5 s"),
                play.result());
    // to_string gives "1.500000" for 1.5, and the first three characters are "1.5".
    r.Say("It attacks every " + std::to_string(crawler->attackCooldown).substr(0, 3) + " s.");

    if (!play("goto SouthGate")) return play.result();
    if (!r.WaitUntil([&] { return crawler->currentState == S::Wander; }, 3))
        return (play.Fail(1, "the crawler never went back to wandering"), play.result());
    r.Say("The player gets away: it loses him and wanders again.");
    return play.result();
}

// Crouched behind the post guard's back the player is not seen (and too far for the patrols
// to pick out); a shot into the wall is heard, and the guard turns on him and shoots.
ScenarioResult GuardHears(ScenarioRunner& r) {
    Play play(r);
    if (!LoadYard(play)) return play.result();
    AI* guard = Find<AI>(r, play, "GuardPost");
    auto* health = Find<CharacterDamage>(r, play, "Player");
    if (!guard || !health) return play.result();
    // The four seconds give the guard time to notice the player if he can; full hit points at the
    // end show that nobody hit him meanwhile.
    if (!play.All({"goto BehindPost", "press Crouch", "look WallNorth", "wait 4",
                   "expect text HUD/HitPoints \"HP 100\""}))
        return play.result();
    // The guard must know the player is behind him and still not see him; a missing sight alone
    // could have other reasons.
    if (!guard->playerIsBehind || guard->targetVisible)
        return (play.Fail(1, "the post guard sees the player behind his back"), play.result());
    r.Say("Crouched behind the post guard: he does not see the player.");

    if (!play("press Fire")) return play.result();
    // The short limit ties the hearing to this one shot.
    if (!r.WaitUntil([&] { return guard->heardPlayer; }, 0.5f))
        return (play.Fail(1, "the post guard never heard the shot"), play.result());
    r.Say("The player fires into the wall: the guard hears it.");
    const NPCAttack* gun = guard->NPCAttackComponent.get();
    if (!r.WaitUntil([&] { return gun && gun->shotsFired > 0; }, 6))
        return (play.Fail(1, "the post guard never shot"), play.result());
    if (!r.WaitUntil([&] { return health->hitPoints < health->maxHitPoints; }, 3))
        return (play.Fail(1, "the player's hit points never fell"), play.result());
    r.Say("He turns on the player and shoots: " +
          std::to_string(static_cast<int>(health->hitPoints)) + " hit points left.");
    return play.result();
}

}  // namespace

// The scenario functions are local to this file and are reached only through this table, so a new
// one needs an entry here with its name, description and function.
std::vector<BuiltinScenario> NpcScenarios() {
    return {
        {"npc-guard-chase", "a patrolling guard sees the player, chases him and shoots",
         GuardChase},
        {"npc-follow", "Mack follows on command, runs and walks after the player, and stays",
         Follow},
        {"npc-wander", "a crawler wanders, chases the player, attacks at its cooldown and wanders again",
         Wander},
        {"npc-guard-hears", "the post guard does not see the player behind him, hears his shot, turns and shoots",
         GuardHears},
    };
}

}  // namespace cb
