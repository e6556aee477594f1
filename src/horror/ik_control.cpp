/*
 * Caches the animator and the player's object once, then gives the animator that object's current
 * position at each active IK pass.
 */
#include "horror/ik_control.h"

#include "horror/enemy.h"
#include "horror/player_controller.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"

namespace cb {

void IKControl::Awake() { animator = gameObject().GetComponent<Animator>(); }

void IKControl::Start() {
    // Read once: a player given to the enemy later is not picked up.
    if (const Enemy* enemy = gameObject().GetComponent<Enemy>())
        if (const PlayerController* p = enemy->player.get()) lookObj = p->object();
}

void IKControl::OnAnimatorIK(int /*layer*/) {
    Animator* an = animator.get();
    const SceneObject* target = lookObj.get();
    if (!ikActive || !an || !target) return;
    an->SetLookAtWeight(1, 1, 1, 1, 1);
    an->SetLookAtPosition(target->position());
}

}  // namespace cb
