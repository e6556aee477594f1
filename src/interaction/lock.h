#pragma once
// Lock: a padlock-style lock that the held item `needItem` opens. Opening it takes one hold
// off its door (the door swings free after its last lock), drops the lock on its rigid body
// and plays its clip. It opens once.
//
// For the level builder: the lock object carries a collider the interaction ray hits (the
// interaction tag), a kinematic Rigidbody (it falls when opened), optionally a legacy
// Animation with `unlockAnim` (taken when created), and this behaviour with `door` (whose
// `locksCount` counts this lock), `needItem`, `removeAfterOpen` (the item is used up) and,
// to turn a key on the hand anchor, `playItemAnim` with the anchor's clip `itemAnimation`.

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"

namespace cb {

class Animation;
class Door;

class Lock : public GameBehaviour {
    CB_BEHAVIOUR(Lock)
    CB_OPS(Lock, UnlockLock, UnlockEvent, LoadState)

public:
    // --- scene references --------------------------------------------------------------------
    Ref<Door> door;  // the door this lock holds; may be unset (a lock on a box)

    // --- tuning ------------------------------------------------------------------------------
    int needItem = 0;              // item id that opens the lock
    bool removeAfterOpen = false;  // the item is used up
    bool playItemAnim = false;     // play `itemAnimation` on the hand anchor when opening
    std::string itemAnimation;
    Ref<Animation> lockAnimation;  // the lock object's own, when it has one (taken when created)
    std::string unlockAnim;        // played on lockAnimation when the lock opens
    AudioClip unlockSound;         // played at the lock; may be unset

    // --- state (saved) -----------------------------------------------------------------------
    bool isOpen = false;

    // --- operations --------------------------------------------------------------------------
    // Opens the lock: one hold less on the door, the sound, UnlockEvent. An open lock stays
    // as it is (it would take a second hold off its door).
    void UnlockLock();
    // The open lock's look: it drops (non-kinematic) and plays `unlockAnim`.
    void UnlockEvent();
    // After a save file set `isOpen`: an open lock drops again (the door keeps its own count).
    void LoadState();

    void Awake() override;
};

}  // namespace cb
