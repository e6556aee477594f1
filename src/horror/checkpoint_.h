#pragma once
// Checkpoint_: a small zone that answers the player's arrival by its kind: a checkpoint
// plays its sound; the last checkpoint (and a rescue) removes itself; a fruit plays its sound,
// stops catching the player and hides its fifth child (the fruit). It arms nothing: a story
// chain that runs through a checkpoint puts a "Dest" step on the same zone.
//
// For the level builder: on an object with a trigger volume (its box collider); give it an
// AudioSource for the sound and, for `Fruits`, at least five children.

#include "platform/core/behaviour.h"

namespace cb {

enum class InteractableType { Checkpoint = 0, LastCheckpoint = 1, Fruits = 2, Rescue = 3, defaultCase = 4 };
enum class TaskType { Finish = 0, Flower = 1, Fight = 2, RescueGoat = 3 };

class Checkpoint_ : public GameBehaviour {
    CB_BEHAVIOUR(Checkpoint_)
    CB_OPS(Checkpoint_, InteractableResponse, _TaskAssign)

public:
    static constexpr int kFruitChild = 4;  // the child a fruit zone hides

    InteractableType myType = InteractableType::Checkpoint;
    TaskType myTask = TaskType::Finish;

    void InteractableResponse();
    void _TaskAssign();

    void OnTriggerEnter(Collider& other) override;

private:
    void PlayOwnSound();
};

}  // namespace cb
