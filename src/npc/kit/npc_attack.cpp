/*
 * Fires one ray per ready shot, applies its damage at once and keeps the result in the last-shot
 * fields. Awake adds the line and the sound source that Fire uses. LateUpdate clears the line
 * again, timed by the same lastFireTime that paces the shots.
 */
#include "npc/kit/npc_attack.h"

#include "npc/ai.h"
#include "npc/kit/character_damage.h"
#include "npc/kit/npc_layers.h"
#include "platform/core/world.h"
#include "platform/fx/line_renderer.h"

namespace cb {

void NPCAttack::Awake() {
    auto* line = gameObject().AddComponent<LineRenderer>();
    line->startWidth = line->endWidth = 0.03f;
    line->startColor = Color{1, 0.85f, 0.3f, 1};
    line->endColor = Color{1, 0.4f, 0.1f, 1};
    tracer_ = line;
    auto* source = gameObject().AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->spatialBlend = 1;
    source->SetVolume(fireVol);
    voice_ = source;
    hits_.reserve(16);
}

void NPCAttack::Fire() {
    const float now = static_cast<float>(time().time);
    // With lastFireTime starting at -16 and a rate of 0.5, the weapon is ready from time 0.
    if (now < lastFireTime + fireRate) return;
    lastFireTime = now;
    ++shotsFired;

    SceneObject& self = gameObject();
    AI* ai = self.GetComponent<AI>();
    const float eye = ai ? ai->eyeHeight : 1.f;
    const Vec3 from = muzzle ? muzzle->position() : self.position() + Vec3::Up() * eye;
    const Vec3 aim = ai ? ai->lastVisibleTargetPosition : from + self.forward();
    Vec3 dir = (aim - from).Normalized();
    // An aim point equal to the start leaves no direction, so the shot goes straight ahead.
    if (dir.SqrMagnitude() == 0) dir = self.forward();

    lastShotFrom = from;
    // Assumes a miss: the end stays at full range unless a hit below replaces it.
    lastShotTo = from + dir * range;
    lastHit.reset();
    world().physics().RaycastAll(from, dir, hits_, range, npc_layers::kSearchMask);
    for (const RaycastHit& h : hits_) {
        if (!h.object || h.object == &self || h.object->IsChildOf(&self)) continue;
        lastShotTo = h.point;
        lastHit = h.object;
        if (auto* target = h.object->GetComponentInParent<CharacterDamage>())
            target->ApplyDamage(damage, &self);
        // Ends at the first hit outside the NPC's body even if it takes no damage, so a wall
        // absorbs the shot.
        break;
    }

    if (LineRenderer* line = tracer_.get()) {
        line->SetPositionCount(2);
        line->SetPosition(0, lastShotFrom);
        line->SetPosition(1, lastShotTo);
    }
    if (AudioSource* s = voice_.get(); s && fireFx) s->PlayOneShot(fireFx);
}

// The tracer goes out once its time is up.
void NPCAttack::LateUpdate() {
    LineRenderer* line = tracer_.get();
    if (line && line->positionCount() > 0 &&
        static_cast<float>(time().time) > lastFireTime + tracerTime)
        line->SetPositionCount(0);
}

}  // namespace cb
