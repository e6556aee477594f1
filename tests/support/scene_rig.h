#pragma once
// What the tests that play a world frame by frame share: the frame they step (the scripts' and
// the benchmarks' 60 a second), and a player's view of an object by its path: shown or not,
// its text, a click on its button.
//
//   world.RunFor(2, kFrame);
//   ASSERT_TRUE(ClickAt(world, "MenuCanvas/Main Panel/Playbtn"));
//   EXPECT_TRUE(ShownAt(world, "MenuCanvas/Levelpanel"));

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {

inline constexpr float kFrame = 1.f / 60.f;

inline void PlayFrames(World& world, int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
}

// Set, and shown by itself (its parents aside).
inline bool Shown(const Ref<SceneObject>& object) { return object && object->activeSelf(); }

// The object at `path` is there and shown, parents included.
inline bool ShownAt(World& world, std::string_view path) {
    SceneObject* o = world.FindPath(path);
    return o && o->activeInHierarchy();
}

inline std::string TextAt(World& world, std::string_view path) {
    SceneObject* o = world.FindPath(path);
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : "<no text at " + std::string(path) + ">";
}

// Presses the button at `path` as a player does (only a shown, usable button fires), then plays
// one frame; says what was wrong when it could not be pressed.
inline ::testing::AssertionResult ClickAt(World& world, std::string_view path) {
    SceneObject* o = world.FindPath(path);
    if (!o) return ::testing::AssertionFailure() << "no object at " << path;
    Button* b = o->GetComponent<Button>();
    if (!b) return ::testing::AssertionFailure() << path << " has no button";
    if (!b->Click()) return ::testing::AssertionFailure() << path << " is not shown or not usable";
    world.Step(kFrame);
    return ::testing::AssertionSuccess();
}

}  // namespace cb
