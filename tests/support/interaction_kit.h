#pragma once
// What the dig, horror and interaction-kit tests build alike: a stand-in for horror's story
// step (reached by its type name) and a door leaf with its five clips.

#include <functional>
#include <string>

#include "interaction/door.h"
#include "platform/anim/animation.h"
#include "platform/core/behaviour.h"
#include "platform/core/world.h"

namespace cb::testing_kit {

// Counts the answers of a story step ("Response_Call").
class StoryPointDouble : public GameBehaviour {
    CB_BEHAVIOUR(Triger_Point)
public:
    StoryPointDouble() {
        RegisterOp("Response_Call", std::function<void()>([this] { ++responses; }));
    }
    int responses = 0;
};

inline constexpr float kDoorClipSeconds = 0.5f;

// A door leaf named `name` whose clips are "OpenA", "OpenB", "CloseA", "CloseB" and "Rattle",
// each kDoorClipSeconds long.
inline Door* MakeDoorLeaf(World& world, const std::string& name = "DoorLeaf") {
    SceneObject* leaf = world.CreateObject(name);
    auto* door = leaf->AddComponent<Door>();
    auto* anim = leaf->AddComponent<Animation>();
    for (const char* clip : {"OpenA", "OpenB", "CloseA", "CloseB", "Rattle"})
        anim->AddClip(clip, kDoorClipSeconds);
    door->animationDoor = anim;
    door->openNameA = "OpenA";
    door->openNameB = "OpenB";
    door->closeNameA = "CloseA";
    door->closeNameB = "CloseB";
    door->tryOpenName = "Rattle";
    return door;
}

}  // namespace cb::testing_kit
