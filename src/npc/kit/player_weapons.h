#pragma once
// The player's weapons. PlayerWeapons (on a child of CameraControl.weaponObj) holds the weapon
// in hand and fires it on the "Fire" button; WeaponBehavior is one weapon: a ray from the
// camera along its view that damages what it hits. Its `shootStartTime` is when it last fired
// and `silentShots` says it makes no sound, which is what an NPC's hearing reads.

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/physics/physics.h"

namespace cb {

class LineRenderer;

class WeaponBehavior : public GameBehaviour {
    CB_BEHAVIOUR(WeaponBehavior)
public:
    // --- scene references ----------------------------------------------------------------
    Ref<SceneObject> aimFrom;  // the camera whose view the shot follows; own object when unset
    Ref<SceneObject> shooter;  // the player's root, handed to what the shot hits
    AudioClip fireFx;

    // --- tuning --------------------------------------------------------------------------
    bool silentShots = false;  // a suppressed weapon: NPCs never hear it
    float damage = 34;         // hit points per hit [Limit: >= 0]
    float range = 80;          // metres [Limit: > 0]
    float fireRate = 0.25f;    // seconds between shots [Limit: >= 0]
    float tracerTime = 0.1f;

    // --- state ---------------------------------------------------------------------------
    float shootStartTime = -16;  // game seconds when the weapon last fired
    int shotsFired = 0;
    Vec3 lastShotFrom, lastShotTo;
    Ref<SceneObject> lastHit;

    void Awake() override;
    void LateUpdate() override;
    // One shot, unless the last one was within `fireRate`. Returns whether it fired.
    bool Fire();

private:
    Ref<LineRenderer> tracer_;
    Ref<AudioSource> sound_;
    std::vector<RaycastHit> hits_;
};

class PlayerWeapons : public GameBehaviour {
    CB_BEHAVIOUR(PlayerWeapons)
public:
    // --- scene references ----------------------------------------------------------------
    Ref<WeaponBehavior> CurrentWeaponBehaviorComponent;  // the weapon in hand; none: unarmed

    void Awake() override;   // takes the first WeaponBehavior among the children when unset
    void Update() override;  // "Fire" fires the weapon in hand
};

}  // namespace cb
