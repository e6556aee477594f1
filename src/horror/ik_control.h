#pragma once
// IKControl: turns the enemy's head toward `lookObj` at each IK pass of its animator while
// `ikActive` (the enemy switches it on for a catch in a bed).
//
// For the level builder: on the enemy's object, next to its Enemy and Animator; the
// animator's controller must ask for the IK pass.

#include "platform/core/behaviour.h"

namespace cb {

class Animator;

class IKControl : public GameBehaviour {
    CB_BEHAVIOUR(IKControl)
    CB_OPS(IKControl, OnAnimatorIK)

public:
    Ref<Animator> animator;   // the own object's, taken when created
    bool ikActive = false;
    Ref<SceneObject> lookObj; // the Enemy's player, taken before the first frame

    void OnAnimatorIK(int layer);

    void Awake() override;
    void Start() override;
};

}  // namespace cb
