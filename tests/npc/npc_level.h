/*
 * Builds the scene in which the NPC tests run and gives them handles to its parts. The constructor
 * lays the floor and its mesh first, then makes the player with his camera, weapon and health, and
 * runs one frame so that all of it has started. Npc and Enemy add characters afterwards, each
 * within a batch, so that a test's settings are in place before the character starts. A test then
 * moves the player, runs time in fixed frames and reads the components' fields directly. The world
 * owns every object; the level only points at them.
 */
#pragma once
// A small first-person level for the NPC tests: a 60 m floor with its navigation mesh, the
// kit player (capsule, stance walker, camera with CameraControl, a weapon), the "NPC Manager"
// registry, and a maker for NPCs whose fields a test sets before their hooks run.
#include <functional>
#include <string>

#include "npc/ai.h"
#include "npc/ai_enemy_with_attack.h"
#include "npc/kit/camera_control.h"
#include "npc/kit/character_damage.h"
#include "npc/kit/fps_rigid_body_walker.h"
#include "npc/kit/npc_attack.h"
#include "npc/kit/npc_layers.h"
#include "npc/kit/npc_registry.h"
#include "npc/kit/player_weapons.h"
#include "npc/kit/waypoint_group.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "support/scene_rig.h"

namespace cb::test {


// The world is passed in and must outlive the level. The pointers are plain, so one whose object
// has been destroyed must not be used again.
struct NpcLevel {
    explicit NpcLevel(World& world, bool withManager = true) : w(world) {
        SceneObject* floor = w.CreateObject("Floor");
        // The box is 1 m thick and centred half a metre down, so its top lies at height 0 and a
        // position with y = 0 stands on the floor.
        floor->SetPosition({0, -0.5f, 0});
        auto* box = floor->AddComponent<BoxCollider>();
        box->size = {60, 1, 60};
        box->navigation = NavContribution::Walkable;
        // Built while the floor is the only object, so neither the player nor an NPC shapes the
        // mesh.
        w.nav().Rebuild();

        // The parts refer to each other, so they are made and linked inside one batch, and no hook
        // meets a link that is still null.
        w.BeginBatch();
        player = w.CreateObject("Player");
        player->SetTag("Player");
        player->SetLayer(npc_layers::kPlayer);
        player->SetPosition({0, 0, -20});
        cc = player->AddComponent<CharacterController>();
        cc->height = 1.8f;
        cc->radius = 0.35f;
        // Half the height, so the capsule's foot is at the object's position.
        cc->center = {0, 0.9f, 0};
        lean = w.CreateObject("Lean", player);
        lean->SetLocalPosition({0, 1.6f, 0});
        camera = w.CreateObject("Camera", player);
        camera->SetLocalPosition({0, 1.65f, 0});
        camera->SetTag("MainCamera");
        camera->AddComponent<Camera>();
        control = camera->AddComponent<CameraControl>();
        weaponHolder = w.CreateObject("Weapons", camera);
        SceneObject* gun = w.CreateObject("Pistol", weaponHolder);
        weapon = gun->AddComponent<WeaponBehavior>();
        weapon->aimFrom = camera;
        weapon->shooter = player;
        weapons = weaponHolder->AddComponent<PlayerWeapons>();
        walker = player->AddComponent<FPSRigidBodyWalker>();
        walker->cameraObj = camera;
        walker->leanObj = lean;
        health = player->AddComponent<CharacterDamage>();
        // The player object survives his death, which keeps the level's pointers to it and its
        // children valid.
        health->destroyOnDeath = false;
        control->playerObj = player;
        control->weaponObj = weaponHolder;
        if (withManager) {
            SceneObject* mgr = w.CreateObject("NPC Manager");
            registry = mgr->AddComponent<NPCRegistry>();
        }
        w.EndBatch();
        // Gives the player and the registry a first frame before a test adds an NPC that looks for
        // them.
        w.Step(kFrame);
    }

    // Holds the parameters of both kinds of character, so one controller serves Npc and Enemy. It
    // has a single state and no transitions, so tests read the parameters the code sets and not
    // the animation that plays.
    static std::shared_ptr<const AnimatorController> NpcAnims() {
        AnimatorControllerDef def;
        def.AddInt("AnimState");
        def.AddTrigger("Attack");
        def.AddBool("isWalking");
        def.AddBool("isRun");
        def.AddBool("isAttacking");
        def.AddState("Idle", 1, true);
        return AnimatorController::Create(std::move(def));
    }

    // An NPC standing at `at` looking along +z, with a body on the NPC layer. `setup` sets
    // its fields before its hooks run.
    AI* Npc(const std::string& name, Vec3 at, int faction,
            const std::function<void(AI&)>& setup = {}) {
        w.BeginBatch();
        SceneObject* o = w.CreateObject(name);
        o->SetLayer(npc_layers::kNpc);
        o->SetPosition(at);
        auto* body = o->AddComponent<CapsuleCollider>();
        body->radius = 0.4f;
        body->height = 1.8f;
        body->center = {0, 0.9f, 0};
        o->AddComponent<NavMeshAgent>();
        o->AddComponent<Animator>(NpcAnims());
        o->AddComponent<NPCAttack>();
        o->AddComponent<CharacterDamage>();
        AI* ai = o->AddComponent<AI>();
        ai->factionNum = faction;
        // Runs after the faction is set, so it can override that too, and before the batch ends,
        // so the NPC starts with these values. An NPC given a spawn chance below 1 may be
        // destroyed soon after, so a test should hold it in a Ref.
        if (setup) setup(*ai);
        w.EndBatch();
        return ai;
    }

    // Unlike an NPC it gets no collider and no layer of its own, just the agent it walks with and
    // the animator whose bools it sets.
    AIEnemyWithAttack* Enemy(const std::string& name, Vec3 at,
                             const std::function<void(AIEnemyWithAttack&)>& setup = {}) {
        w.BeginBatch();
        SceneObject* o = w.CreateObject(name);
        o->SetPosition(at);
        o->AddComponent<NavMeshAgent>();
        o->AddComponent<Animator>(NpcAnims());
        auto* e = o->AddComponent<AIEnemyWithAttack>();
        if (setup) setup(*e);
        w.EndBatch();
        return e;
    }

    WaypointGroup* Route(const std::string& name, std::initializer_list<Vec3> points) {
        SceneObject* o = w.CreateObject(name);
        auto* g = o->AddComponent<WaypointGroup>();
        int i = 0;
        for (Vec3 p : points) {
            // The points become children numbered from 1, so a route named Path holds Path_1,
            // Path_2 and so on, listed in the order given. An empty list gives a group without
            // points.
            SceneObject* wp = w.CreateObject(name + "_" + std::to_string(++i), o);
            wp->SetPosition(p);
            g->wayPoints.emplace_back(wp);
        }
        return g;
    }

    // Moves him at once, without walking. The position is that of his feet.
    void PlacePlayer(Vec3 at) { player->SetPosition(at); }
    void Run(float seconds) { w.RunFor(seconds, kFrame); }
    // The result tells whether the condition came true within the limit, so a test can assert on
    // it and fail instead of waiting for ever.
    bool RunUntil(const std::function<bool()>& p, float limit) { return w.RunUntil(p, limit, kFrame); }
    // Narrowed to float so that it can be compared with the components' own times, which are
    // floats.
    float Now() const { return static_cast<float>(w.time().time); }

    World& w;
    SceneObject* player = nullptr;
    SceneObject* lean = nullptr;
    SceneObject* camera = nullptr;
    SceneObject* weaponHolder = nullptr;
    CharacterController* cc = nullptr;
    CameraControl* control = nullptr;
    WeaponBehavior* weapon = nullptr;
    PlayerWeapons* weapons = nullptr;
    FPSRigidBodyWalker* walker = nullptr;
    CharacterDamage* health = nullptr;
    // Stays null when the level is built without its manager.
    NPCRegistry* registry = nullptr;
};

// Leaves height out, so a character lifted a little by its agent does not seem farther away: from
// the origin to (3, 7, 4) is 5.
inline float Flat(Vec3 a, Vec3 b) { return Distance(Vec3{a.x, 0, a.z}, Vec3{b.x, 0, b.z}); }

}  // namespace cb::test
