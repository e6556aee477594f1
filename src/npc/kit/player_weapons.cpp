/*
 * Lets the player fire the current weapon. PlayerWeapons reads the button each frame and calls
 * Fire, leaving the pace to WeaponBehavior, which refuses a shot until fireRate seconds have
 * passed since the last. An accepted shot casts one ray from the eye, damages what it meets and
 * draws the tracer, which LateUpdate later clears.
 */
#include "npc/kit/player_weapons.h"

#include "npc/kit/character_damage.h"
#include "npc/kit/npc_layers.h"
#include "platform/core/world.h"
#include "platform/fx/line_renderer.h"
#include "platform/input/input.h"

namespace cb {

void WeaponBehavior::Awake() {
    auto* line = gameObject().AddComponent<LineRenderer>();
    line->startWidth = line->endWidth = 0.02f;
    line->startColor = line->endColor = Color{1, 1, 0.6f, 1};
    tracer_ = line;
    auto* source = gameObject().AddComponent<AudioSource>();
    source->playOnAwake = false;
    sound_ = source;
    hits_.reserve(16);
}

bool WeaponBehavior::Fire() {
    const float now = static_cast<float>(time().time);
    if (now < shootStartTime + fireRate) return false;
    shootStartTime = now;
    ++shotsFired;

    // Without aimFrom, the weapon's own object gives both the start and the direction.
    const SceneObject& eye = aimFrom ? *aimFrom : gameObject();
    SceneObject* body = shooter.get();
    const Vec3 from = eye.position();
    const Vec3 dir = eye.forward();
    lastShotFrom = from;
    lastShotTo = from + dir * range;
    lastHit.reset();
    world().physics().RaycastAll(from, dir, hits_, range, npc_layers::kSearchMask);
    for (const RaycastHit& h : hits_) {
        // The player's own capsule and lean collider are passed over.
        if (!h.object || (body && (h.object == body || h.object->IsChildOf(body)))) continue;
        lastShotTo = h.point;
        lastHit = h.object;
        if (auto* target = h.object->GetComponentInParent<CharacterDamage>())
            target->ApplyDamage(damage, body);
        // Ends at the first hit outside the player, with or without hit points, so cover stops the
        // shot.
        break;
    }
    if (LineRenderer* line = tracer_.get()) {
        line->SetPositionCount(2);
        // From just below the eye, so the line is seen from the player's own view.
        line->SetPosition(0, from + eye.rotation() * Vec3{0.2f, -0.2f, 0.4f});
        line->SetPosition(1, lastShotTo);
    }
    if (AudioSource* s = sound_.get(); s && fireFx && !silentShots) s->PlayOneShot(fireFx);
    return true;
}

void WeaponBehavior::LateUpdate() {
    LineRenderer* line = tracer_.get();
    if (line && line->positionCount() > 0 &&
        static_cast<float>(time().time) > shootStartTime + tracerTime)
        line->SetPositionCount(0);
}

// Keeps a weapon assigned beforehand and searches the children only when there is none.
void PlayerWeapons::Awake() {
    if (!CurrentWeaponBehaviorComponent)
        CurrentWeaponBehaviorComponent = gameObject().GetComponentInChildren<WeaponBehavior>(true);
}

void PlayerWeapons::Update() {
    // While the time scale is 0, as in a pause, the button is ignored.
    if (time().timeScale <= 0) return;
    // Holding counts as well as pressing, so a weapon fires repeatedly: a fireRate of 0.1 allows
    // up to ten shots a second.
    if (!world().input().GetButtonDown("Fire") && !world().input().GetButton("Fire")) return;
    if (WeaponBehavior* w = CurrentWeaponBehaviorComponent.get(); w && w->IsActiveAndEnabled())
        w->Fire();
}

}  // namespace cb
