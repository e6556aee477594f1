// The NPC training yard. The player walks in from the south gate with Mack, the friend who
// follows on command; a guard stands watch at the north post, two patrol the middle of the
// yard behind low crates, and three crawlers wander the corners. Guards shoot (6 hit
// points a hit), crawlers bite (8 a bite); the player shoots back with "Fire".
#include "content/npc_scene.h"

#include <cmath>
#include <string>

#include "content/kit.h"
#include "content/menu_scene.h"
#include "foundation/scene_refs.h"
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
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/fps/first_person_walker.h"
#include "platform/fx/camera.h"
#include "platform/fx/light.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/character_controller.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

using kit::Body;
using namespace kit::anchors;
using namespace kit::palette;

constexpr kit::Look kGround{Color{0.36f, 0.40f, 0.30f, 1}, MaterialId::Dirt};
constexpr kit::Look kWall{Color{0.50f, 0.48f, 0.44f, 1}, MaterialId::Brick};
constexpr kit::Look kCrate{Color{0.55f, 0.40f, 0.22f, 1}, MaterialId::Planks};
constexpr Color kGuard{0.55f, 0.15f, 0.15f, 1};
constexpr Color kFriend{0.20f, 0.45f, 0.80f, 1};
constexpr Color kCrawler{0.35f, 0.55f, 0.20f, 1};
// Body colour while NpcLook is in state 3. It replaces the character's own colour for as long as
// the attack lasts.
constexpr Color kShot{1.0f, 0.95f, 0.55f, 1};
constexpr Color kBar{0.2f, 0.9f, 0.3f, 1};

constexpr float kYard = 30;  // half the yard's side, metres

// --- how characters look ------------------------------------------------------------------------

// Shows a character's state on its primitives: the body bobs while walking, faster running,
// flashes while shooting or biting, and a bar over the head shows the hit points left.
class NpcLook : public GameBehaviour {
    CB_BEHAVIOUR(NpcLook)
public:
    Ref<Animator> animator;
    // LateUpdate rewrites this object's local position, tilt and colour every frame, so a pose set
    // on it elsewhere does not last.
    Ref<SceneObject> body;
    // The pivot at the bar's left end, not the visible block: scaling it on x shortens the fill
    // towards that end.
    Ref<SceneObject> healthBar;
    Ref<CharacterDamage> health;
    Color color = Color::White();
    // Must match the controller on the animator: guards have the integer "AnimState", crawlers
    // only the three bools.
    bool bools = false;  // reads the enemy's bools instead of "AnimState"

    void LateUpdate() override {
        int state = 0;  // 0 idle, 1 walk, 2 run, 3 attack
        if (Animator* a = animator.get()) {
            if (!bools)
                state = a->GetInteger("AnimState");
            else
                state = a->GetBool("isAttacking") ? 3 : a->GetBool("isRun") ? 2 : a->GetBool("isWalking") ? 1 : 0;
        }
        phase_ += time().deltaTime * (state == 2 ? 14.f : state == 1 ? 8.f : 0.f);
        if (SceneObject* b = body.get()) {
            b->SetLocalPosition({0, 0.9f + (state == 1 || state == 2 ? 0.06f * std::fabs(std::sin(phase_)) : 0.f), 0});
            b->SetLocalEulerAngles({state == 2 ? 12.f : 0.f, 0, 0});
            if (Renderer* r = kit::RendererOf(*b)) r->color = state == 3 ? kShot : color;
        }
        if (SceneObject* bar = healthBar.get()) {
            if (const CharacterDamage* h = health.get())
                bar->SetLocalScale({std::max(0.02f, h->fraction()), 1, 1});
            // The bar faces the viewer, flat: turned with the body it read as a tilted slab.
            if (!viewer_) viewer_ = world().FindWithTag("MainCamera");
            if (SceneObject* holder = bar->parent())
                if (SceneObject* cam = viewer_.get()) holder->SetRotation(cam->rotation());
        }
    }

private:
    float phase_ = 0;
    Ref<SceneObject> viewer_;  // the camera the bar turns to, found once
};

// The first-person pistol keeps to the same place of the picture, low on the right, in any
// window: at a fixed offset from the camera it floated to the middle of a portrait window,
// whose view is taller.
class HeldInView : public GameBehaviour {
    CB_BEHAVIOUR(HeldInView)
public:
    Ref<Camera> lens;
    Vec2 place{0.36f, -0.63f};  // in the picture, -1..1 from its centre (x right, y up)
    float depth = 0.45f;        // metres in front of the camera
    void LateUpdate() override {
        const Camera* c = lens.get();
        if (!c) return;
        const float up = std::tan(c->VerticalFovFor(c->aspect) * 0.5f * kDeg2Rad);
        gameObject().SetLocalPosition({depth * up * c->aspect * place.x, depth * up * place.y, depth});
    }
};

// A crawler's attack bites the player it attacks.
class CrawlerBite : public GameBehaviour {
    CB_BEHAVIOUR(CrawlerBite)
public:
    Ref<AIEnemyWithAttack> enemy;
    float damage = 8;
    // Watches the enemy's attack counter instead of its animation, so one attack hurts once
    // however many frames it is shown for. Any change of the counter since the last look counts as
    // a single bite.
    void Update() override {
        const AIEnemyWithAttack* e = enemy.get();
        if (!e || e->attacksMade == seen_) return;
        // Noted before the target is looked up, so an attack made without a player to hit is
        // dropped and not delivered later.
        seen_ = e->attacksMade;
        if (SceneObject* p = e->player.get())
            if (auto* hp = p->GetComponent<CharacterDamage>()) hp->ApplyDamage(damage, &gameObject());
    }

private:
    // Value of the enemy's counter at the last bite; a counter still at 0 causes none.
    int seen_ = 0;
};

// The yard's screen: the player's hit points, what Mack is doing, and the panel when the
// player has fallen (the walker stops; "Restart" plays the yard again, "Home" the main menu).
class NpcYardHud : public GameBehaviour {
    CB_BEHAVIOUR(NpcYardHud)
    CB_OPS(NpcYardHud, Restart, Home)
public:
    Ref<CharacterDamage> playerHealth;
    Ref<FirstPersonWalker> walker;
    Ref<AI> buddy;
    Ref<Text> HitPoints;
    Ref<Text> BuddyStatus;
    Ref<SceneObject> DeathPanel;

    // Polls health and buddy each frame, but touches the two texts only when the shown value
    // changes.
    void Update() override {
        const CharacterDamage* hp = playerHealth.get();
        // Rounded up, so a player with 0.4 points left reads "HP 1" and not "HP 0" while still
        // standing. Without a health component the screen shows 0.
        const int points = hp ? static_cast<int>(std::ceil(hp->hitPoints)) : 0;
        if (points != shown_points_) {
            shown_points_ = points;
            SetText(HitPoints, "HP " + std::to_string(points));
        }
        // An empty reference is what the screen takes as Mack's death; a living Mack gives 1 while
        // following and 2 while waiting.
        const AI* b = buddy.get();
        const int mode = !b ? 0 : b->followPlayer ? 1 : 2;
        if (mode != shown_mode_) {
            shown_mode_ = mode;
            SetText(BuddyStatus, mode == 0 ? "Mack is down" : mode == 1 ? "Mack follows you" : "Mack waits here");
        }
        // The panel's own active state is the latch: once shown, this block is skipped, so the
        // walker is stopped and the log line written a single time.
        if (hp && hp->dead && DeathPanel && !DeathPanel->activeSelf()) {
            Show(DeathPanel, true);
            if (FirstPersonWalker* w = walker.get()) w->SetEnabled(false);
            log().Info("The player fell in the yard");
        }
    }
    // Loading the scene by name runs BuildNpcScene again, so health, guards and crawlers all come
    // from a new build and nothing needs resetting here.
    void Restart() { world().LoadScene(kNpcSceneName); }
    void Home() { world().LoadScene(kMenuSceneName); }

private:
    // -1 matches no mode and no living player's points, so the first Update replaces the texts the
    // builder put in both labels.
    int shown_points_ = -1;
    int shown_mode_ = -1;
};

// --- builders ---------------------------------------------------------------------------------

std::shared_ptr<const AnimatorController> GuardAnims(World& w) {
    // The order of the names below is the contract: a state's index is the "AnimState" value that
    // selects it, and NpcLook reads the same numbers, 3 being "Shoot". Reordering the list breaks
    // both.
    AnimatorControllerDef def;
    def.AddInt("AnimState");
    def.AddTrigger("Attack");
    const char* states[] = {"Idle", "Walk", "Run", "Shoot"};
    for (const char* s : states) def.AddState(s, 1, true);
    // Without canTransitionToSelf = false, the condition would stay true inside the state it
    // selected, and the any-state transition could keep restarting it.
    for (int i = 0; i < 4; ++i)
        def.AddAnyStateTransition(states[i]).When("AnimState", AnimCondition::Equals, static_cast<float>(i)).canTransitionToSelf = false;
    return AnimatorController::Create(std::move(def), &w.log());
}

// The crawler counterpart of GuardAnims, driven by three bools that may be true together. Each
// transition therefore excludes the stronger ones: with isRun and isAttacking both set, only
// "Attack" qualifies. NpcLook ranks the bools in the same order.
std::shared_ptr<const AnimatorController> CrawlerAnims(World& w) {
    AnimatorControllerDef def;
    def.AddBool("isWalking");
    def.AddBool("isRun");
    def.AddBool("isAttacking");
    for (const char* s : {"Idle", "Walk", "Run", "Attack"}) def.AddState(s, 1, true);
    def.AddAnyStateTransition("Attack").When("isAttacking", AnimCondition::If).canTransitionToSelf = false;
    def.AddAnyStateTransition("Run").When("isRun", AnimCondition::If).When("isAttacking", AnimCondition::IfNot).canTransitionToSelf = false;
    def.AddAnyStateTransition("Walk").When("isWalking", AnimCondition::If).When("isRun", AnimCondition::IfNot).When("isAttacking", AnimCondition::IfNot).canTransitionToSelf = false;
    return AnimatorController::Create(std::move(def), &w.log());
}

// Carries the results of one builder to the next during a single BuildNpcScene call. The raw
// pointers are borrowed from the world's objects, and each stays null until its builder has run.
struct Yard {
    World& world;
    SceneObject* player = nullptr;
    FPSRigidBodyWalker* walker = nullptr;
    FirstPersonWalker* look = nullptr;
    CharacterDamage* health = nullptr;
    AI* buddy = nullptr;
    std::shared_ptr<const AnimatorController> guardAnims;
    std::shared_ptr<const AnimatorController> crawlerAnims;
};

// A character's body: a capsule on the NPC layer, a model that carries the animator, and a
// hit-point bar over its head.
SceneObject* Character(Yard& y, std::string name, Vec3 at, float yaw, Color color, NpcLook*& look) {
    World& w = y.world;
    SceneObject* root = kit::Empty(w, std::move(name), nullptr, at, {0, yaw, 0});
    kit::SetLayerRecursive(*root, npc_layers::kNpc);
    auto* capsule = root->AddComponent<CapsuleCollider>();
    capsule->radius = 0.4f;
    capsule->height = 1.8f;
    capsule->center = {0, 0.9f, 0};
    capsule->navigation = NavContribution::None;
    auto* agent = root->AddComponent<NavMeshAgent>();
    agent->angularSpeed = 360;
    SceneObject* model = kit::Empty(w, "Model", root);
    SceneObject* body = kit::Capsule(w, "Body", model, {0, 0.9f, 0}, 0.35f, 1.5f, color, Body::None);
    kit::MakeSkinned(*body);
    kit::Sphere(w, "Head", body, {0, 0.9f, 0}, 0.22f, kSkin, Body::None);
    kit::Block(w, "Arms", body, {0, 0.35f, 0.25f}, {0.6f, 0.12f, 0.35f}, color, Body::None);
    // A slim bar, about as wide as the shoulders: read from afar, no slab close by.
    // The holder, over the head's centre, turns to face the camera; the bar shrinks from its
    // left end.
    SceneObject* barHolder = kit::Empty(w, "HealthBarHolder", root, {0, 2.2f, 0});
    SceneObject* bar = kit::Empty(w, "HealthBar", barHolder, {-0.3f, 0, 0});
    kit::Block(w, "Fill", bar, {0.3f, 0, 0}, {0.6f, 0.045f, 0.02f}, kBar, Body::None);
    look = root->AddComponent<NpcLook>();
    look->body = body;
    look->healthBar = bar;
    look->color = color;
    return root;
}

// Builds an armed character around Character(); Mack is one too. He gets faction 1 and the three
// guards faction 2.
AI* Guard(Yard& y, std::string name, Vec3 at, float yaw, int faction, Color color) {
    World& w = y.world;
    NpcLook* look = nullptr;
    SceneObject* root = Character(y, std::move(name), at, yaw, color, look);
    // The lookups of "Model" and "Body" are not checked for null, so these names must stay the
    // same as in Character().
    SceneObject* model = root->FindChild("Model");
    auto* anims = model->AddComponent<Animator>(y.guardAnims);
    look->animator = anims;
    kit::Block(w, "Rifle", model->FindChild("Body"), {0.2f, 0.35f, 0.55f}, {0.06f, 0.08f, 0.6f},
               {0.15f, 0.15f, 0.17f, 1}, Body::None);
    auto* gun = root->AddComponent<NPCAttack>();
    gun->fireFx = AudioClip("RifleShot", 0.4f);
    gun->damage = 6;
    auto* hp = root->AddComponent<CharacterDamage>();
    look->health = hp;
    AI* ai = root->AddComponent<AI>();
    // The same object that carries the animator above, so the AI and NpcLook work with one set of
    // parameters.
    ai->objectWithAnims = model;
    ai->factionNum = faction;
    ai->walkSpeed = 1.6f;
    ai->runSpeed = 4.5f;
    ai->eyeHeight = 1.6f;
    ai->footSteps = {AudioClip("Step1", 0.25f), AudioClip("Step2", 0.25f)};
    ai->walkStepTime = 0.55f;
    ai->runStepTime = 0.32f;
    return ai;
}

void BuildYard(Yard& y) {
    World& w = y.world;
    SceneObject* yard = kit::Empty(w, "Yard");
    // Everything built under the yard counts as an obstacle for navigation unless its own collider
    // says otherwise, as the ground's does.
    yard->AddComponent<NavMeshSource>()->mode = NavMeshSource::Mode::Obstacle;
    // One metre thick and centred at -0.5, which puts the walking surface exactly at y = 0.
    SceneObject* ground = kit::Box(w, "Ground", yard, {0, -0.5f, 0}, {2 * kYard, 1, 2 * kYard}, kGround);
    ground->GetComponent<BoxCollider>()->navigation = NavContribution::Walkable;
    const float h = 3;
    // Walls are centred on the yard's edge, so at 0.6 m thickness their inner faces lie at 29.7,
    // not 30.
    kit::Box(w, "WallNorth", yard, {0, h / 2, kYard}, {2 * kYard, h, 0.6f}, kWall);
    kit::Box(w, "WallSouth", yard, {0, h / 2, -kYard}, {2 * kYard, h, 0.6f}, kWall);
    kit::Box(w, "WallEast", yard, {kYard, h / 2, 0}, {0.6f, h, 2 * kYard}, kWall);
    kit::Box(w, "WallWest", yard, {-kYard, h / 2, 0}, {0.6f, h, 2 * kYard}, kWall);
    // Low crates in the middle: cover to sneak behind.
    const Vec3 crates[] = {{-9, 0.6f, -6}, {-3, 0.6f, -7}, {5, 0.6f, -6}, {11, 0.6f, -7},
                           {-14, 0.6f, 9}, {14, 0.6f, 10}, {0, 0.6f, 12}};
    int n = 0;
    for (Vec3 c : crates) {
        // The top is at 1.2 m, below the guards' eye height of 1.6 and the standing player's
        // camera at 1.65.
        SceneObject* crate = kit::Box(w, "Crate" + std::to_string(++n), yard, c, {2.2f, 1.2f, 1.6f}, kCrate);
        crate->SetLayer(npc_layers::kProps);
    }
    SceneObject* sun = kit::Empty(w, "Sun", nullptr, {0, 20, 0}, {50, -30, 0});
    auto* light = sun->AddComponent<Light>();
    light->type = LightType::Directional;
    light->intensity = 1.4f;
    // Where scripts stand or face the player: in the patrols' view, short of the first crawler,
    // along the south wall, at the gate, at the north wall behind the post's back.
    kit::Empty(w, "PatrolView", nullptr, {0, 0, -3});
    // About 13.4 m from the first crawler's starting point, beyond its seeDistance of 9.
    kit::Empty(w, "CrawlerApproach", nullptr, {-8, 0, -24});
    kit::Empty(w, "EastGate", nullptr, {25, 0, -27});
    kit::Empty(w, "SouthGate", nullptr, {0, 0, -28.5f});
    // Four metres north of the post guard, who starts out facing south.
    kit::Empty(w, "BehindPost", nullptr, {2, 0, 28});
}

void BuildPlayer(Yard& y) {
    World& w = y.world;
    // A step back from Mack, who waits beside the gate, and turned toward him: he stands
    // wholly in view a little right of the middle, about 4 m off (within reach of the use
    // action), clear of the pistol low on the right.
    SceneObject* player = kit::Empty(w, "Player", nullptr, {-0.3f, 0.05f, -28.5f}, {0, 28, 0});
    y.player = player;
    player->SetTag("Player");
    player->SetLayer(npc_layers::kPlayer);
    auto* cc = player->AddComponent<CharacterController>();
    cc->height = 1.8f;
    cc->radius = 0.35f;
    cc->center = {0, 0.9f, 0};

    SceneObject* cam = kit::Empty(w, "PlayerCamera", player, {0, 1.65f, 0});
    cam->SetTag("MainCamera");
    cam->SetLayer(kIgnoreRaycastLayer);
    auto* lens = cam->AddComponent<Camera>();
    lens->fieldOfView = 70;
    lens->nearClipPlane = 0.05f;
    lens->backgroundColor = {0.55f, 0.65f, 0.8f, 1};

    // The lean object rides at head height; its small collider is what a guard sees of a
    // player leaning out from cover.
    SceneObject* lean = kit::Empty(w, "LeanObj", player, {0, 1.6f, 0});
    lean->SetLayer(npc_layers::kLean);
    auto* leanCol = lean->AddComponent<SphereCollider>();
    leanCol->radius = 0.15f;

    SceneObject* weapons = kit::Empty(w, "Weapons", cam);
    SceneObject* pistol = kit::Block(w, "Pistol", weapons, {0.2f, -0.2f, 0.45f}, {0.045f, 0.07f, 0.2f},
                                     {0.12f, 0.12f, 0.14f, 1}, Body::None);
    auto* held = pistol->AddComponent<HeldInView>();
    held->lens = lens;
    auto* gun = pistol->AddComponent<WeaponBehavior>();
    gun->aimFrom = cam;
    gun->shooter = player;
    gun->fireFx = AudioClip("PistolShot", 0.35f);
    weapons->AddComponent<PlayerWeapons>()->CurrentWeaponBehaviorComponent = gun;

    auto* control = cam->AddComponent<CameraControl>();
    control->playerObj = player;
    control->weaponObj = weapons;

    y.look = player->AddComponent<FirstPersonWalker>();
    y.look->cameraPivot = cam;
    y.look->controller = cc;
    y.walker = player->AddComponent<FPSRigidBodyWalker>();
    y.walker->capsule = cc;
    y.walker->cameraObj = cam;
    y.walker->leanObj = lean;
    y.walker->leanCol = leanCol;
    y.walker->useRange = 4;
    y.health = player->AddComponent<CharacterDamage>();
    y.health->destroyOnDeath = false;
}

void BuildNpcs(Yard& y) {
    World& w = y.world;
    kit::Empty(w, "NPC Manager")->AddComponent<NPCRegistry>();

    // Mack: a friend who follows on "Interact" and tells a joke to the persistent.
    AI* mack = Guard(y, "Mack", {2, 0, -25.5f}, 0, 1, kFriend);
    mack->followOnUse = true;
    mack->followFx1 = AudioClip("MackComing", 0.8f);
    mack->followFx2 = AudioClip("MackRightBehindYou", 1.0f);
    mack->stayFx1 = AudioClip("MackHoldingHere", 0.9f);
    mack->stayFx2 = AudioClip("MackIllWait", 0.7f);
    mack->jokeFx = AudioClip("MackJoke", 4.0f);
    mack->pickNextDestDist = 2.5f;
    // Lets the HUD tell Mack apart from the guards, which are built by the same function.
    y.buddy = mack;

    // Gets no waypoint group, unlike the two patrols; yaw 180 turns him south towards the gate.
    AI* post = Guard(y, "GuardPost", {0, 0, 24}, 180, 2, kGuard);
    post->tauntSnds = {AudioClip("GuardTaunt1", 1), AudioClip("GuardTaunt2", 1)};
    post->alertSnds = {AudioClip("GuardAlert", 1)};

    // Makes a holder with one numbered child per point, in walking order. The holder is created
    // without an offset, so the points read as yard coordinates.
    auto route = [&](const char* name, std::initializer_list<Vec3> points) {
        SceneObject* holder = kit::Empty(w, name);
        auto* group = holder->AddComponent<WaypointGroup>();
        int i = 0;
        for (Vec3 p : points) group->wayPoints.emplace_back(kit::Empty(w, "Waypoint" + std::to_string(++i), holder, p));
        return group;
    };
    AI* east = Guard(y, "GuardPatrolEast", {16, 0, 5}, 270, 2, kGuard);
    // The first point is the guard's own starting place, and his yaw of 270 already faces the
    // second.
    east->waypointGroup = route("PatrolRouteEast", {{16, 0, 5}, {3, 0, 5}, {3, 0, 10}});
    east->alertSnds = {AudioClip("GuardAlert", 1)};
    AI* west = Guard(y, "GuardPatrolWest", {-16, 0, 6}, 90, 2, kGuard);
    west->waypointGroup = route("PatrolRouteWest", {{-16, 0, 6}, {-4, 0, 6}});
    west->patrolOnce = false;

    const Vec3 crawlers[] = {{-20, 0, -18}, {-22, 0, 12}, {22, 0, 14}};
    int n = 0;
    for (Vec3 at : crawlers) {
        NpcLook* look = nullptr;
        SceneObject* root = Character(y, "Crawler" + std::to_string(++n), at, 0, kCrawler, look);
        // Only the model is squashed; the collider and the health bar hang on the root and keep
        // their full size.
        root->FindChild("Model")->SetLocalScale({1.2f, 0.55f, 1.2f});
        root->GetComponent<NavMeshAgent>()->speed = 3;
        // On the root here, while guards carry theirs on the model.
        auto* anims = root->AddComponent<Animator>(y.crawlerAnims);
        look->animator = anims;
        look->bools = true;
        look->health = root->AddComponent<CharacterDamage>();
        // Both values are set together, so the crawler starts with a full bar.
        look->health->hitPoints = look->health->maxHitPoints = 60;
        auto* enemy = root->AddComponent<AIEnemyWithAttack>();
        enemy->wanderRadius = 7;
        enemy->seeDistance = 9;
        enemy->attackDistance = 1.8f;
        enemy->player = y.player;
        root->AddComponent<CrawlerBite>()->enemy = enemy;
    }
}

void BuildHud(Yard& y) {
    World& w = y.world;
    SceneObject* hud = kit::UiLayer(w, "HUD", nullptr, 5);
    auto* screen = hud->AddComponent<NpcYardHud>();
    screen->playerHealth = y.health;
    screen->walker = y.look;
    screen->buddy = y.buddy;
    screen->HitPoints = kit::Label(w, "HitPoints", hud,
                                   {.text = "HP 100", .anchor = kTopLeft, .position = {170, -50},
                                    .size = {300, 70}, .fontSize = 44, .color = kGold});
    screen->BuddyStatus = kit::Label(w, "BuddyStatus", hud,
                                     {.text = "Mack waits here", .anchor = kTopRight,
                                      .position = {-230, -50}, .size = {420, 60}, .fontSize = 32});
    kit::Label(w, "Hint", hud,
               {.text = "F fire  -  E tell Mack to follow or stay  -  C crouch  -  Z prone  -  "
                        "Left Shift sprint",
                // Under the top row, clear of the on-screen stick and buttons at the bottom
                // (in a portrait window a bottom line lay where the stick goes).
                .anchor = kTop, .position = {0, -125}, .size = {1120, 44}, .fontSize = 24});
    kit::Label(w, "Crosshair", hud, {.text = "+", .size = {40, 40}, .fontSize = 36});

    // A modal panel: its backdrop hides and blocks the HUD (the crosshair showed under it).
    SceneObject* backdrop = kit::ModalBackdrop(w, "DeathPanel", hud);
    Image* panel = kit::Panel(w, "DeathPanel", hud, {.size = {700, 420}, .color = kPanel, .shown = false});
    kit::ShowWithPanel(*panel->object(), *backdrop);
    screen->DeathPanel = panel->object();
    kit::Label(w, "Title", panel->object(),
               {.text = "You fell", .anchor = kTop, .position = {0, -80}, .size = {600, 90},
                .fontSize = 60, .color = kButtonRed});
    Button* again = kit::UiButton(w, "Restart", panel->object(),
                                  {.caption = "Restart", .position = {-160, -60}, .face = kButtonGreen});
    again->onClick.Bind(screen, "Restart");
    Button* home = kit::UiButton(w, "Home", panel->object(),
                                 {.caption = "Home", .position = {160, -60}, .face = kButtonGrey});
    home->onClick.Bind(screen, "Home");
}

// The controllers come first because the characters take them on creation; then yard, player, NPCs
// and HUD, each relying on pointers set before it.
void BuildNpcScene(World& w, Scene& /*scene*/) {
    Yard y{w};
    y.guardAnims = GuardAnims(w);
    y.crawlerAnims = CrawlerAnims(w);
    BuildYard(y);
    BuildPlayer(y);
    BuildNpcs(y);
    BuildHud(y);
}

}  // namespace

void RegisterNpcScene(World& world) {
    world.RegisterScene(kNpcSceneName, [](World& w, Scene& s) { BuildNpcScene(w, s); }, 0.3f);
}

}  // namespace cb
