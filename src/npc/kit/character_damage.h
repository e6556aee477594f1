#pragma once
// CharacterDamage: the hit points of the player or of an NPC. A shot (NPCAttack, the player's
// WeaponBehavior) calls ApplyDamage; at zero the character dies once. A dying NPC's object is
// destroyed at the end of the frame (its AI leaves the registry as it goes); the player's stays,
// `dead` set, for the level to show.
//
// An NPC that takes damage learns of it: its AI's `attackedTime` becomes now and `damaged` is
// set, and when the shot came from the player, `playerAttacked` is set too, so even a friend
// turns on a player who shoots it.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class CharacterDamage : public GameBehaviour {
    CB_BEHAVIOUR(CharacterDamage)
public:
    // --- tuning --------------------------------------------------------------------------
    float hitPoints = 100;     // [Limit: 0..maxHitPoints]
    float maxHitPoints = 100;  // [Limit: > 0]
    bool destroyOnDeath = true;  // NPCs: the object goes at death; the player's stays

    // --- state ---------------------------------------------------------------------------
    bool dead = false;
    float lastDamageTime = -16;  // game seconds of the last hit taken
    int hitsTaken = 0;

    // Takes `damage` hit points from `attacker` (the shooter's root, may be null). A negative
    // or non-finite amount is refused with a warning; a dead character takes no more.
    void ApplyDamage(float damage, SceneObject* attacker = nullptr);
    // Fills the hit points again and brings the character back to life.
    void Revive();
    [[nodiscard]] float fraction() const;  // hitPoints / maxHitPoints, 0..1
};

}  // namespace cb
