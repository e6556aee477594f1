#pragma once
// What one "Interact" press does to the object the player looks at, written once for both
// modes' look-and-use: dig's PlayerInteraction and horror's Interact call these two in turn.
//
//   UseStoryPoint(target);                                    // a story step, if any
//   UseKitObject(target, hand, hand, camera.position());      // then the kit's part
//
// The story steps (`Triger_Point`) belong to horror mode's story, above this kit; they are
// found on the object by their type name and answer through their named operation
// "Response_Call", so neither mode needs the story's classes here.

#include <string_view>

#include "platform/core/math.h"

namespace cb {

class GameBehaviour;
class Inventory;
class SceneObject;

// The behaviour on `object` whose type name is `type_name`; null when it has none.
[[nodiscard]] GameBehaviour* FindBehaviourOn(const SceneObject& object, std::string_view type_name);

// The story step on `target`: its response, then, by the target's name, "Doll" loses its
// target indicator and its step, "CardBoardRegister" and "Key" are hidden, "Food" and "Cup"
// answer a second time and lose their target indicator, step and outline. Returns whether
// the target carries a story step.
bool UseStoryPoint(SceneObject& target);

// Exactly one of, in this order:
//   an InteractCallEvent    its event runs;
//   an Item                 `pickupSound` at `soundAt`, then into `hand`;
//   a Lock                  with its item held and the lock closed: the item used up when
//                           asked (`hand`), the item clip on `itemAnimHand`, the lock opens;
//                           a held item of another id is refused with a warning;
//   a DoorSiders            a locked door with its key held takes the key (`hand`) and
//                           unlocks, staying closed; otherwise the door is used from this side.
// `hand` and `itemAnimHand` may be null: the steps that need them are skipped.
void UseKitObject(SceneObject& target, Inventory* hand, Inventory* itemAnimHand, Vec3 soundAt);

}  // namespace cb
