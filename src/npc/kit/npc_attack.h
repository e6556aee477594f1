#pragma once
// NPCAttack: an NPC's weapon. Fire shoots once when the weapon is ready (it keeps its own fire
// rate): a ray from the muzzle (the NPC's eye point when no muzzle is set) toward where the
// NPC aims (its AI's `lastVisibleTargetPosition`), which damages the first thing it hits
// outside the NPC's own body. The shot shows as a short tracer line and sounds `fireFx`.

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/physics/physics.h"

namespace cb {

class LineRenderer;

class NPCAttack : public GameBehaviour {
    CB_BEHAVIOUR(NPCAttack)
public:
    // --- scene references ----------------------------------------------------------------
    Ref<SceneObject> muzzle;  // where shots start; the NPC's eye point when unset
    AudioClip fireFx;

    // --- tuning --------------------------------------------------------------------------
    float damage = 10;       // hit points per hit [Limit: >= 0]
    float range = 60;        // metres a shot reaches [Limit: > 0]
    float fireRate = 0.5f;   // seconds between shots [Limit: >= 0]
    float fireVol = 0.8f;
    float tracerTime = 0.1f;  // seconds the tracer stays visible

    // --- state ---------------------------------------------------------------------------
    float lastFireTime = -16;  // game seconds of the last shot
    int shotsFired = 0;
    Vec3 lastShotFrom, lastShotTo;  // the last shot's ray, start to hit (or to its range)
    Ref<SceneObject> lastHit;       // what the last shot hit, if anything

    void Awake() override;
    void LateUpdate() override;
    // Shoots once unless the weapon is still cycling (a shot within `fireRate`).
    void Fire();

private:
    Ref<LineRenderer> tracer_;
    Ref<AudioSource> voice_;
    std::vector<RaycastHit> hits_;
};

}  // namespace cb
