#pragma once
// Door: a door leaf that opens with the clip of the side it is used from and closes with the
// clip that matches how it was opened. A `locked` door wants its key item (`keyID`) first; a
// door held by padlock-style locks (`locksCount` > 0) refuses until the last of them opens,
// and then swings freely on its rigid body. DoorSiders: the collider of one side of a door.
//
// For the level builder: the leaf carries the Door, a legacy Animation (`animationDoor`) with
// the five clips, and, for a door that locks hold, a kinematic Rigidbody. Each side of the
// door is an object with a collider the interaction ray hits (the interaction tag) and a
// DoorSiders naming the door; `doorSideID` 0 is side A, any other value side B. A door held
// by n locks starts with `locksCount` n and each Lock names it in `door`.
//
//   sides->InteractWithDoor();   // the player or the stalker uses side `doorSideID`
//   door->UnlockDoor();          // the key was used (the door stays closed)

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"

namespace cb {

class Animation;

class Door : public GameBehaviour {
    CB_BEHAVIOUR(Door)
    CB_OPS(Door, InteractDoor, UnlockDoor, UpdateState, LoadState)

public:
    // --- clips -------------------------------------------------------------------------------
    Ref<Animation> animationDoor;  // plays the clips below
    std::string openNameA;   // opening from side 0
    std::string openNameB;   // opening from any other side
    std::string closeNameA;  // closing after opening from side 0
    std::string closeNameB;  // closing after opening from another side
    std::string tryOpenName; // a refused opening (rattle)

    // --- sounds, played at the door (each may be unset) --------------------------------------
    AudioClip openSound;
    AudioClip closeSound;
    AudioClip tryOpenSound;
    AudioClip unlockSound;

    // --- state (saved) -----------------------------------------------------------------------
    bool locked = false;  // wants the key item `keyID`
    int keyID = 0;        // item id that unlocks the door
    int state = 0;        // 0 closed; 1 opened from side 0 (clip A); 2 from another side (B)
    int locksCount = 0;   // Locks still holding the door; it refuses while this is not 0

    // --- operations --------------------------------------------------------------------------
    // The door used from `side`: ignored while a door clip plays; refused (rattle) while
    // locked or held by locks; otherwise closes an open door or opens a closed one.
    void InteractDoor(int side);
    // The key was used: the unlock sound, and `locked` false.
    void UnlockDoor();
    // With no lock left and a rigid body, the leaf becomes a free physics body.
    void UpdateState();
    // After a save file set the state: the open clip of `state`, then UpdateState.
    void LoadState();

    [[nodiscard]] bool IsOpen() const { return state == 1 || state == 2; }

    void Awake() override;

private:
    void PlayClip(const std::string& clip);
};

class DoorSiders : public GameBehaviour {
    CB_BEHAVIOUR(DoorSiders)
    CB_OPS(DoorSiders, InteractWithDoor)

public:
    int doorSideID = 0;  // 0 for side A, other values for side B
    Ref<Door> genDoor;   // the door of this side

    // Uses the door from this side (a warning when no door is set).
    void InteractWithDoor();
};

}  // namespace cb
