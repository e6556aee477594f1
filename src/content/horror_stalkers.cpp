// The keeper: the stalker of every horror level and of the kit's block. He is built here, once
// for all scenes, and placed in each set-up where the level briefs put him; the set-ups hold
// his round ("Waypoints", horror_levels.cpp). He starts where his round begins (entry 0, which
// the round never returns to) unless a level says otherwise.
//
// Differences from the level briefs, where they fight the stalker's rules:
//   - Level 0 names two waypoints: with two the keeper always walks to entry 1, so he is a
//     sentry. He stands at the corridor's dead end with his back to the cells; walking out
//     upright is heard, crouching past him is not.
//   - Level 7 names three waypoints: entry 0 is never walked to again, so his round is the
//     ward's far end and the office; it begins at entry 0, the ward's near end.
//   - Level 4's only door is the store room's, held by the padlocks: while they hold, the
//     doorway is out of his mesh, so his round ends at it.
//   - Level 3's keeper lives in the yard's set-up, which the level manager activates when the
//     introduction ends, so he is absent during it.
//   - Level 5's keeper is away while the story hides the player (the doll), then comes for him.
//   - Level 6's keeper is off stage until the cut-scene of his face ends; then he comes for
//     the player from where the face showed.
//   - Level 10's keeper hunts from the start: he is sent to the player's spawn point.
//   - He opens the closed doors in his way (unlocking a locked one); a padlocked door's doorway
//     is shut to him (a NavMeshObstacle) while its locks hold. A closed door blocks his sight
//     and hearing.
//   - Every round starts out of sight of the player's spawn and beyond earshot, so a player
//     has time to look round before he comes (some spawns have cover beside them).

#include "content/horror_stalkers.h"

#include <string>

#include "content/horror_build.h"
#include "content/kit.h"
#include "horror/enemy.h"
#include "horror/ik_control.h"
#include "horror/player_controller.h"
#include "horror/timeline_event_handler.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/fx/light.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics.h"

namespace cb::horror_build {

namespace {

using kit::Body;

constexpr kit::Look kCoat{Color{0.16f, 0.15f, 0.13f, 1}, MaterialId::Cloth};
constexpr kit::Look kPale{Color{0.62f, 0.58f, 0.52f, 1}, MaterialId::Skin};
constexpr float kPivotHeight = 1.0f;  // the keeper's object stands this high above the floor
// Where his lantern hangs from his left hand (about his object), and how far it lights.
constexpr Vec3 kLanternAt{-0.27f, -0.2f, 0.08f};
constexpr float kLanternIntensity = 0.35f, kLanternRange = 3.5f;

// What differs between the levels' keepers.
struct KeeperPlan {
    float yaw = 0;                // facing at the start, degrees
    float hearing = 5;            // closeDistance, m (half for a crouching player)
    float sight = 12;             // seeDistance, m
    bool startAtFirst = true;     // start on waypoint 0; otherwise on waypoint 1
    bool huntSpawn = false;       // sent to the player's spawn point at the start
};

// Levels 0 to 10, in the order of the briefs.
constexpr KeeperPlan kStoryPlans[kHorrorLevelCount] = {
    {.yaw = 180, .hearing = 4, .startAtFirst = false},  // 0: the sentry of the corridor
    {.yaw = 270, .hearing = 7},                         // 1: hears running
    {.yaw = 0, .startAtFirst = false},                  // 2: guards the laundry's corner
    {.yaw = 270, .sight = 14},                          // 3: the yard, after the introduction
    {.yaw = 180},                                       // 4: the workshop
    {.yaw = 270},                                       // 5: the chapel
    {.yaw = 0},                                         // 6: the cellar
    {.yaw = 90},                                        // 7: the infirmary's round
    {.yaw = 270, .hearing = 5, .sight = 7},             // 8: the dark stacks
    {.yaw = 270, .sight = 16},                          // 9: chases on sight
    {.yaw = 90, .huntSpawn = true},                     // 10: hunts from the start
};
constexpr KeeperPlan kKitPlan{.yaw = 90};
constexpr size_t kAwayWhileHiddenLevel = 5;  // the doll's level: the story hides the player
constexpr size_t kCutSceneLevel = 6;         // the keeper's face, then the chase
constexpr char kCutSceneName[] = "RedFaceDemo";

// Sends the keeper to where `target` stands: at his start (a level that starts him hunting)
// or when a story event calls "Hunt".
class KeeperHunt : public GameBehaviour {
    CB_BEHAVIOUR(KeeperHunt)
    CB_OPS(KeeperHunt, Hunt)
public:
    Ref<Enemy> keeper;
    Ref<SceneObject> target;
    bool atStart = false;

    void Hunt() {
        // A keeper kept off stage (level 6 before its cut-scene) comes on now.
        if (!gameObject().activeSelf()) gameObject().SetActive(true);
        Enemy* e = keeper.get();
        const SceneObject* t = target.get();
        if (e && t) e->CallEnemy(t->position());
    }
    void Start() override {
        if (atStart) Hunt();
    }
};

// While the story hides the player (his object switched off), the keeper is away; when the
// player is back, so is the keeper, sent to where the player stands. Once.
class KeeperAwayWhileHidden : public GameBehaviour {
    CB_BEHAVIOUR(KeeperAwayWhileHidden)
public:
    Ref<SceneObject> player;
    Ref<KeeperHunt> keeper;

    void Update() override {
        SceneObject* p = player.get();
        KeeperHunt* hunt = keeper.get();
        if (!p || !hunt) return;
        if (!p->activeSelf() && hunt->object()->activeSelf()) {
            hunt->object()->SetActive(false);
            away_ = true;
        } else if (away_ && p->activeSelf()) {
            hunt->object()->SetActive(true);
            hunt->Hunt();
            SetEnabled(false);
        }
    }

private:
    bool away_ = false;
};

std::vector<Ref<SceneObject>> Round(SceneObject& setup) {
    std::vector<Ref<SceneObject>> points;
    if (SceneObject* holder = setup.FindChild("Waypoints"))
        for (SceneObject* wp : holder->children()) points.emplace_back(wp);
    return points;
}

Enemy* BuildKeeper(World& w, SceneObject& setup, const KeeperPlan& plan, PlayerController& player,
                   const std::shared_ptr<const AnimatorController>& moves) {
    const std::vector<Ref<SceneObject>> round = Round(setup);
    const size_t startIndex = plan.startAtFirst ? 0 : 1;
    CB_FAIL_COND_V_MSG(round.size() <= startIndex, nullptr, w.log(), "Set-up \"", setup.name(),
                       "\": no Waypoints for its stalker; the level has none");
    const Vec3 start = round[startIndex]->localPosition() + Vec3{0, kPivotHeight, 0};

    // No collider of his own and the ignore-raycast layer: his sight ray starts inside him.
    SceneObject* self = kit::Empty(w, "Stalker", &setup, start, {0, plan.yaw, 0});
    self->SetLayer(kIgnoreRaycastLayer);
    auto* agent = self->AddComponent<NavMeshAgent>();
    agent->baseOffset = kPivotHeight;
    agent->stoppingDistance = 0.4f;
    agent->acceleration = 8;
    agent->angularSpeed = 240;
    auto* voice = self->AddComponent<AudioSource>();
    voice->playOnAwake = false;
    self->AddComponent<Animator>(moves);

    // The body: a long coat from the floor to the shoulders, a pale bald head above it, long
    // arms; its pose follows the animator (the window draws the figure, skinned by "Head"). The
    // eyes ("head") sit in the face.
    SceneObject* body = kit::Capsule(w, "Body", self, {0, 0.0f, 0}, 0.33f, 2.0f, kCoat, Body::None);
    kit::MakeSkinned(*body);
    kit::Sphere(w, "Head", body, {0, 0.82f, 0.03f}, 0.19f, kPale, Body::None);
    kit::Block(w, "Arms", body, {0, 0.45f, 0.22f}, {0.62f, 0.11f, 0.3f}, kCoat, Body::None);
    SceneObject* head = kit::Empty(w, "head", self, {0, 0.8f, 0.14f});
    // The lantern in his left hand, low at his side: a dim warm light that goes where he goes,
    // so the walls show him coming before he is in sight.
    auto* lantern = kit::Empty(w, "Lantern", self, kLanternAt)->AddComponent<Light>();
    lantern->type = LightType::Point;
    lantern->intensity = kLanternIntensity;
    lantern->range = kLanternRange;
    lantern->color = Color{1, 0.72f, 0.4f, 1};

    auto* keeper = self->AddComponent<Enemy>();
    keeper->player = &player;
    keeper->head = head;
    keeper->doorsLayer = 1u << horror_layers::kInteract;
    keeper->seeDistance = plan.sight;
    keeper->enemyFOV = {0, 50};
    keeper->closeDistance = plan.hearing;
    keeper->lostTime = 3;
    keeper->patrolTime = 3;
    keeper->walkSpeed = 1.4f;
    keeper->footSteps = {AudioClip("keeper_step0", 0.3f), AudioClip("keeper_step1", 0.3f),
                         AudioClip("keeper_step2", 0.3f)};
    keeper->catchSound = AudioClip("keeper_catch", 1.2f);
    keeper->hitSound = AudioClip("keeper_hit", 0.5f);
    keeper->wayPoints = round;
    keeper->wayPointWaitTime = 3;
    keeper->playerLookSpeed = 240;
    keeper->catchDistance = 1.2f;
    self->AddComponent<IKControl>();
    return keeper;
}

}  // namespace

std::shared_ptr<const AnimatorController> KeeperAnimations(World& w) {
    AnimatorControllerDef def;
    def.AddFloat("Magnitude");
    def.AddBool("Patrol");
    def.AddInt("HitID");
    def.AddTrigger("HitPlayer");
    def.AddState("Idle", 2, true);
    def.AddState("Walk", 1.1f, true, {{0.25f, "FootStepPlay"}, {0.8f, "FootStepPlay"}});
    def.AddState("Search", 2.5f, true);
    for (int hit = 0; hit < 3; ++hit) {
        const std::string name = "Hit" + std::to_string(hit);
        def.AddState(name, 2.5f, false, {{0.9f, "PlayAnimationSound"}});
        AnimTransition& into = def.AddAnyStateTransition(name)
                                   .When("HitPlayer", AnimCondition::If)
                                   .When("HitID", AnimCondition::Equals, static_cast<float>(hit));
        into.canTransitionToSelf = false;
        def.AddTransition(name, "Idle").ExitTime(1);
    }
    def.AddTransition("Idle", "Search").When("Patrol", AnimCondition::If);
    def.AddTransition("Walk", "Search").When("Patrol", AnimCondition::If);
    def.AddTransition("Search", "Idle").When("Patrol", AnimCondition::IfNot);
    def.AddTransition("Idle", "Walk").When("Magnitude", AnimCondition::Greater, kKeeperWalkSpeedFloor);
    def.AddTransition("Walk", "Idle").When("Magnitude", AnimCondition::Less, kKeeperWalkSpeedFloor);
    def.ikPass = true;  // the head looks at the player in a bed catch (IKControl)
    return AnimatorController::Create(std::move(def), &w.log());
}

void PlaceStoryStalkers(World& w, const std::vector<LevelParts>& levels, PlayerController& player) {
    const std::shared_ptr<const AnimatorController> moves = KeeperAnimations(w);
    for (size_t i = 0; i < levels.size() && i < static_cast<size_t>(kHorrorLevelCount); ++i) {
        const LevelParts& level = levels[i];
        if (!level.setup) continue;
        Enemy* keeper = BuildKeeper(w, *level.setup, kStoryPlans[i], player, moves);
        if (!keeper) continue;
        auto* hunt = keeper->object()->AddComponent<KeeperHunt>();
        hunt->keeper = keeper;
        hunt->target = player.object();
        if (kStoryPlans[i].huntSpawn && level.spawn) {
            hunt->target = level.spawn;
            hunt->atStart = true;
        }
        if (i == kAwayWhileHiddenLevel) {
            auto* away = level.setup->AddComponent<KeeperAwayWhileHidden>();
            away->player = player.object();
            away->keeper = hunt;
        }
        if (i == kCutSceneLevel) {
            // The cut-scene of the keeper's face ends: he comes for the player.
            SceneObject* demo = level.setup->FindChild(kCutSceneName);
            TimelineEventHandler* ending = demo ? demo->GetComponent<TimelineEventHandler>() : nullptr;
            if (ending) ending->TimeLineCompleted.Bind(hunt, "Hunt");
            // Until then he is only the face of the cut-scene: off stage, where it showed him.
            if (ending) keeper->object()->SetActive(false);
            else Warn(w.log(), "Level ", i, ": no \"", kCutSceneName, "\" cut-scene to send the keeper after");
        }
    }
}

Enemy* PlaceKitStalker(World& w, SceneObject& setup, PlayerController& player) {
    return BuildKeeper(w, setup, kKitPlan, player, KeeperAnimations(w));
}

}  // namespace cb::horror_build
