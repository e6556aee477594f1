/*
 * Keeps a character's hit points and passes each accepted hit on to the AI on the same object. A
 * hit runs in a fixed order: refuse bad input, subtract, alert the AI, then handle death.
 */
#include "npc/kit/character_damage.h"

#include <cmath>

#include "npc/ai.h"
#include "npc/kit/fps_rigid_body_walker.h"
#include "platform/core/error.h"
#include "platform/core/world.h"

namespace cb {

void CharacterDamage::ApplyDamage(float damage, SceneObject* attacker) {
    CB_FAIL_COND_MSG(!std::isfinite(damage) || damage < 0, log(), "CharacterDamage: \"",
                     gameObject().name(), "\" refuses a damage that is not a positive amount");
    if (dead) return;
    const float now = static_cast<float>(time().time);
    hitPoints = std::max(0.f, hitPoints - damage);
    lastDamageTime = now;
    ++hitsTaken;

    // Comes before the death check, so a killing hit marks the AI as well.
    if (AI* ai = gameObject().GetComponent<AI>()) {
        ai->attackedTime = now;
        ai->damaged = true;
        if (attacker && attacker->GetComponent<FPSRigidBodyWalker>()) ai->playerAttacked = true;
    }
    if (hitPoints > 0) return;
    dead = true;
    log().Info(gameObject().name() + " died");
    if (destroyOnDeath) world().Destroy(&gameObject());
}

void CharacterDamage::Revive() {
    dead = false;
    hitPoints = maxHitPoints;
}

// A maximum of 0 gives 0 instead of a division by zero; 150 of 100 gives 1.
float CharacterDamage::fraction() const {
    return maxHitPoints > 0 ? std::clamp(hitPoints / maxHitPoints, 0.f, 1.f) : 0.f;
}

}  // namespace cb
