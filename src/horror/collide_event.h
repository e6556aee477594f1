#pragma once
// CollideEvent: a loose prop (a bucket, a bottle) that sounds when it hits something at a
// relative speed above 2 m/s. For the level builder: on a prop with a collider and a
// non-kinematic Rigidbody (collision events need one), with `collideSound` set.

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"

namespace cb {

class CollideEvent : public GameBehaviour {
    CB_BEHAVIOUR(CollideEvent)

public:
    AudioClip collideSound;  // played at the prop

    void OnCollisionEnter(const Collision& collision) override;
};

}  // namespace cb
