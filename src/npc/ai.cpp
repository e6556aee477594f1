// The NPC's set-up, registration and perception: who it targets and whether it sees or hears
// the target. The routines that act on it are in ai_routines.cpp.
#include "npc/ai.h"

#include <cmath>

#include "npc/kit/camera_control.h"
#include "npc/kit/character_damage.h"
#include "npc/kit/fps_rigid_body_walker.h"
#include "npc/kit/npc_attack.h"
#include "npc/kit/npc_layers.h"
#include "npc/kit/npc_registry.h"
#include "npc/kit/player_weapons.h"
#include "platform/anim/animator.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/character_controller.h"

namespace cb {

namespace {

// Adds a positional source with linear fall-off and a maximum distance of 10, without Doppler or
// effects. It does not play on activation, so it is silent until a routine uses it.
AudioSource* AddVoice(SceneObject& o, float volume) {
    auto* s = o.AddComponent<AudioSource>();
    s->spatialBlend = 1;
    s->pitch = 1;
    s->dopplerLevel = 0;
    s->bypassEffects = s->bypassListenerEffects = s->bypassReverbZones = true;
    s->maxDistance = 10;
    s->rolloffMode = AudioRolloffMode::Linear;
    s->playOnAwake = false;
    s->SetVolume(volume);
    return s;
}

}  // namespace

float AI::Now() const { return static_cast<float>(time().time); }

Vec3 AI::EyePoint() const { return gameObject().position() + upVec * eyeHeight; }

// Gives 0 when the walker or its capsule is missing, which puts PlayerEyePoint at the player's
// bare position.
float AI::PlayerCapsuleHeight() const {
    const FPSRigidBodyWalker* w = FPSWalker.get();
    const CharacterController* cc = w ? w->capsule.get() : nullptr;
    return cc ? cc->height : 0.f;
}

Vec3 AI::PlayerEyePoint() const {
    const SceneObject* p = playerTransform.get();
    return p ? p->position() + upVec * (PlayerCapsuleHeight() * 0.25f) : Vec3{};
}

bool AI::TargetIsPlayer() const {
    return target && playerTransform && target.get() == playerTransform.get();
}

bool AI::TargetIsLean() const {
    const FPSRigidBodyWalker* w = FPSWalker.get();
    return target && w && w->leanObj && target.get() == w->leanObj.get();
}

// The target must also be that NPC's own transform, so a TargetAIComponent left over from an
// earlier target does not count once the target is the player.
bool AI::TargetIsLiveNpc() const {
    const AI* other = TargetAIComponent.get();
    return other && other->enabled() && target && target.get() == other->myTransform.get();
}

// Without a CameraControl the player references become null, while PlayerWeaponsComponent keeps
// its last value.
void AI::FindPlayer() {
    CameraControl* cam = CameraControl::OnMainCamera(world());
    playerObj = cam ? cam->playerObj.get() : nullptr;
    playerTransform = playerObj;
    FPSWalker = playerObj ? playerObj->GetComponent<FPSRigidBodyWalker>() : nullptr;
    if (cam && cam->weaponObj)
        PlayerWeaponsComponent = cam->weaponObj->GetComponentInChildren<PlayerWeapons>(true);
}

// --- set-up when activated --------------------------------------------------------------------

void AI::OnEnable() {
    SceneObject& self = gameObject();
    myTransform = &self;
    upVec = Vec3::Up();
    startPosition = self.position();
    timeout = 0;
    // Far enough in the past that a fresh NPC is not alert: at time 0 the alert test compares 0
    // with -16 + 6 = -10 and fails.
    attackedTime = -16;
    if (jokeFx) jokePlaying = -2 * jokeFx.length();
    collisionState = false;

    // The two sources are added at the first activation only: a guard switched off and on
    // again keeps its pair instead of gaining another each time.
    if (!setup_done_) {
        footstepsFx = AddVoice(self, footStepVol);
        vocalFx = AddVoice(self, vocalVol);
        setup_done_ = true;
    }

    searchMask = npc_layers::kSearchMask;
    if (!objectWithAnims) objectWithAnims = &self;
    AnimatorComponent = objectWithAnims->GetComponent<Animator>();

    FindPlayer();
    NPCAttackComponent = self.GetComponent<NPCAttack>();
    CharacterDamageComponent = self.GetComponent<CharacterDamage>();
    agent = self.GetComponent<NavMeshAgent>();
    if (NavMeshAgent* a = agent.get()) {
        a->speed = runSpeed;
        a->acceleration = 60;
    }
    // Emptied first, so a second activation does not list each collider twice.
    colliders.clear();
    for (Collider* c : self.GetComponentsInChildren<Collider>(true)) colliders.emplace_back(c);
    hits.reserve(16);

    // The perception tests read attackRangeAmt, so each activation starts again from the full
    // tuned range.
    attackRangeAmt = attackRange;
    SetAnimState(0);
    // Comes last because the references, the agent's speed and the sight range have to be in place
    // before the NPC starts acting.
    if (!spawned) SpawnNPC();
}

// --- registration before the first frame -----------------------------------------------------

void AI::Start() {
    NPCMgrObj = world().Find("NPC Manager");
    NPCRegistryComponent = NPCMgrObj ? NPCMgrObj->GetComponent<NPCRegistry>() : nullptr;
    if (NPCRegistry* r = NPCRegistryComponent.get())
        r->RegisterNPC(this);
    else
        Warn(log(), "AI: \"", gameObject().name(),
             "\" finds no NPCRegistry on \"NPC Manager\"; it picks no targets of its own");
    FindPlayer();
    if (randomSpawnChance < 0 || randomSpawnChance > 1)
        Warn(log(), "AI: \"", gameObject().name(), "\" has a spawn chance outside 0..1");
    // A draw above the chance removes the NPC: with a chance of 0.3, a draw of 0.5 removes it and
    // 0.2 lets it stay.
    if (world().random().Value() > randomSpawnChance) {
        // Leaves the registry at once instead of waiting for the destruction. OnDestroy
        // unregisters as well, so UnregisterNPC has to accept an NPC that is already out.
        if (NPCRegistry* r = NPCRegistryComponent.get()) r->UnregisterNPC(this);
        world().Destroy(&gameObject());
    }
}

void AI::OnDestroy() {
    if (NPCRegistry* r = NPCRegistryComponent.get()) r->UnregisterNPC(this);
}

void AI::ChangeFaction(int factionChange) {
    // The old target was chosen under the old faction. Clearing it is enough to make all three
    // target tests false until a new one is picked.
    target.reset();
    factionNum = factionChange;
}

// --- the sight-and-hearing test --------------------------------------------------------------

namespace {

// The senses' tuning.
constexpr float kSensesAfterSpawnSeconds = 1;     // a new NPC neither hears nor sees before this
constexpr float kDeafAfterLandingSeconds = 2.5f;  // the thud of the player's landing masks shots
constexpr float kShotHeardForSeconds = 2;         // a shot stays "just fired" this long
constexpr float kPursueSeconds = 6;               // a heard target is pursued this long
constexpr float kAlertAfterHurtSeconds = 6;       // hurt, the NPC stays alert this long
constexpr float kLeanRetargetMetres = 2;          // closer than this, a lean is seen through
constexpr float kLeaningAmount = 0.1f;            // |leanAmt| above this counts as leaning
constexpr float kEyeShareOfCapsule = 0.25f;       // the player's eye above his position
// Cosine of the angle from the NPC's forward beyond which a player is behind it (about 117°).
constexpr float kBehindCosine = -0.45f;

}  // namespace

// Runs the senses in order of priority. A dropped target or a heard shot ends the call before the
// sight ray, and after a heard shot targetVisible keeps the value of the previous call.
void AI::CanSeeTarget() {
    const float now = Now();
    if (now < spawnTime + kSensesAfterSpawnSeconds) return;
    if (DropGoneTarget()) return;

    FPSRigidBodyWalker* walker = FPSWalker.get();
    const CharacterController* capsule = walker ? walker->capsule.get() : nullptr;
    SceneObject* player = playerTransform.get();
    // A friend ignores the player until the player has hurt it. The capsule test also proves that
    // the walker exists, which HearPlayerShot and RetargetLean rely on when they use it unchecked.
    if ((factionNum != 1 || playerAttacked) && capsule && player) {
        const float capsuleEye = capsule->height * kEyeShareOfCapsule;
        const float d = Distance(EyePoint(), player->position() + upVec * capsuleEye);
        if (HearPlayerShot(now, d, capsuleEye)) return;
        // A hunter takes the player as target on each call, at any distance. This precedes
        // RetargetLean so that a lean can still replace the target in the same call.
        if (huntPlayer) {
            target = player;
            targetEyeHeight = capsuleEye;
        }
        RetargetLean(now, d, capsuleEye);
    }
    LookForTarget(now);
}

bool AI::DropGoneTarget() {
    // A target that went away (a disabled NPC, an inactive or destroyed object) is dropped.
    const AI* other = TargetAIComponent.get();
    // wasSet separates a reference that has lost its object from one that was never assigned; only
    // the first means the target is gone.
    const bool npcGone = TargetAIComponent.wasSet() && (!other || !other->enabled());
    if (!npcGone && !(target.wasSet() && (!target || !target->activeInHierarchy()))) return false;
    target.reset();
    TargetAIComponent.reset();
    targetVisible = false;
    heardTarget = false;
    return true;
}

bool AI::HearPlayerShot(float now, float distance, float capsuleEye) {
    FPSRigidBodyWalker* walker = FPSWalker.get();
    const bool targetFree = !target || TargetIsPlayer() || TargetIsLean();
    const PlayerWeapons* weapons = PlayerWeaponsComponent.get();
    WeaponBehavior* weapon = weapons ? weapons->CurrentWeaponBehaviorComponent.get() : nullptr;
    // A shot counts only if the player is not already heard or hunted, is in range, and the NPC is
    // not busy with another NPC. After a landing at 10 s, shots stay unheard up to and including
    // 12.5 s.
    if (heardPlayer || huntPlayer || now <= walker->dropTime + kDeafAfterLandingSeconds ||
        distance >= listenRange || !targetFree || !weapon)
        return false;
    // Stored before the shot is judged, so the reference follows the player's current weapon even
    // when nothing is heard.
    WeaponBehaviorComponent = weapon;
    // A shot fired at 20 s can be noticed until just before 22 s; a silent weapon is not heard at
    // all.
    if (now >= weapon->shootStartTime + kShotHeardForSeconds || weapon->silentShots) return false;
    // A lean target is kept instead of being switched back to the player. Its eye height is 0
    // because the lean object's own position is the aim point.
    if (TargetIsLean()) {
        targetEyeHeight = 0;
        pursueTarget = true;
    } else {
        target = playerTransform.get();
        targetEyeHeight = capsuleEye;
    }
    timeout = now + kPursueSeconds;
    heardPlayer = true;
    return true;
}

void AI::RetargetLean(float now, float distance, float capsuleEye) {
    // A leaning player is aimed at where he leans to, while the NPC is alert.
    if (distance >= attackRangeAmt) return;
    FPSRigidBodyWalker* walker = FPSWalker.get();
    SceneObject* lean = walker->leanObj.get();
    const float leanAbs = std::abs(walker->leanAmt);
    // leanAbs treats both sides alike. At 5 m with a lean of -0.3, an alert NPC aims at the lean
    // object; once the lean falls to 0.05 the next test returns it to the player. At exactly 2 m
    // or exactly 0.1 neither test applies and the target stays.
    if (distance > kLeanRetargetMetres && leanAbs > kLeaningAmount && TargetIsPlayer() &&
        (now < attackedTime + kAlertAfterHurtSeconds || heardPlayer) && lean) {
        target = lean;
        targetEyeHeight = 0;
    }
    if ((distance < kLeanRetargetMetres || leanAbs < kLeaningAmount) && TargetIsLean()) {
        target = playerTransform.get();
        targetEyeHeight = capsuleEye;
    }
}

void AI::LookForTarget(float now) {
    FPSRigidBodyWalker* walker = FPSWalker.get();
    const CharacterController* capsule = walker ? walker->capsule.get() : nullptr;
    // Each of the three tests requires a live target, so the code below can use it without
    // checking for null.
    if (!TargetIsPlayer() && !TargetIsLean() && !TargetIsLiveNpc()) {
        targetVisible = false;
        return;
    }
    SceneObject* t = target.get();
    const Vec3 eye = EyePoint();
    targetPos = t->position() + t->up() * targetEyeHeight;
    targetDistance = Distance(eye, targetPos);
    // Avoids dividing by almost zero when the eye and the aim point coincide; the direction is
    // then the zero vector.
    targetDirection = targetDistance > 1e-5f ? (targetPos - eye) / targetDistance : Vec3{};
    if (targetDistance > attackRangeAmt) {
        sightBlocked = true;
        targetVisible = false;
        return;
    }
    // The ray ends at the aim point, so objects beyond the target cannot block the view.
    world().physics().RaycastAll(eye, targetDirection, hits, targetDistance, searchMask);
    sightBlocked = false;

    const bool playerLike = TargetIsPlayer() || TargetIsLean();
    // The check for a player behind applies only to a calm NPC: not hunting, no pursuit time left,
    // not hurt in the last 6 s, and the player neither heard nor sprinting. Otherwise it may
    // notice him in any direction.
    if (!huntPlayer && timeout < now && now > attackedTime + kAlertAfterHurtSeconds && playerLike && !heardPlayer &&
        !(walker && walker->sprintActive)) {
        // Both vectors have unit length, so the dot product is the cosine of the angle: -0.6
        // counts as behind, while -0.3, slightly past the side, goes on to the ray result.
        if (Dot(targetDirection, gameObject().forward()) < kBehindCosine) {
            sightBlocked = true;
            playerIsBehind = true;
            targetVisible = false;
            return;
        }
    }
    playerIsBehind = false;

    SceneObject* self = &gameObject();
    // For an unprovoked friend with another target, the player's capsule or lean collider in the
    // line blocks the view, so it does not treat a target beyond him as visible.
    const bool friendGuard = factionNum == 1 && !playerAttacked && !TargetIsPlayer();
    const Collider* playerCapsule = capsule;
    const Collider* leanCol = walker ? walker->leanCol.get() : nullptr;
    bool blocked = false;
    // The first hit that is not the NPC's own body decides, so the result depends on the order in
    // which RaycastAll fills the list.
    for (const RaycastHit& h : hits) {
        SceneObject* o = h.object;
        if (!o) continue;
        const bool onTarget = o == t || o->IsChildOf(t);
        const bool onSelf = o == self || o->IsChildOf(self);
        if (friendGuard && h.collider && (h.collider == playerCapsule || h.collider == leanCol)) {
            blocked = true;
            break;
        }
        if (onTarget) {
            attackHit = h;
            break;
        }
        // The ray starts inside the NPC's own hierarchy, so its own colliders are passed over
        // instead of counting as an obstacle.
        if (!onSelf) {
            blocked = true;
            break;
        }
    }

    // An empty hit list also ends here as visible, since nothing stood between the eye and the aim
    // point.
    if (!blocked) {
        pursueTarget = TargetIsLean();
        targetVisible = true;
        return;
    }
    sightBlocked = true;
    // A hidden NPC that is still attacking gives itself away by sound: within listenRange it
    // counts as heard and the pursuit time is renewed to 6 s from now, though it stays not
    // visible.
    if (const AI* fighter = TargetAIComponent.get();
        fighter && !huntPlayer && fighter->attackTime > now &&
        Distance(self->position(), fighter->gameObject().position()) < listenRange) {
        timeout = now + kPursueSeconds;
        heardTarget = true;
    }
    targetVisible = false;
}

// --- moving toward the target ----------------------------------------------------------------

void AI::SearchTarget() {
    // No new move is ordered while an attack is still running.
    if (!attackFinished) return;
    if (!TargetIsPlayer() && !TargetIsLean() && !TargetIsLiveNpc()) {
        // With no usable target left, the pursuit time and the hurt flag are cleared so that
        // neither outlives the target.
        timeout = 0;
        damaged = false;
        return;
    }
    if (huntPlayer) return;
    speedAmt = runSpeed;
    TravelToPoint(target->position());
}

}  // namespace cb
