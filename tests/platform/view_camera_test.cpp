// The camera the window draws from: a cut-scene's own camera while the cut-scene plays,
// otherwise the main camera.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/fx/timeline_player.h"

namespace cb {
namespace {

TEST(ViewCamera, ACutSceneIsSeenThroughItsCameraOnlyWhilePlaying) {
    World world;
    SceneObject* eye = world.CreateObject("Main Camera");
    eye->SetTag("MainCamera");
    Camera* main = eye->AddComponent<Camera>();
    SceneObject* scene = world.CreateObject("CutScene");
    auto* timeline = scene->AddComponent<TimelinePlayer>();
    timeline->duration = 1;
    Camera* shot = world.CreateObject("ShotCamera", scene)->AddComponent<Camera>();
    timeline->camera = shot;

    EXPECT_EQ(ViewCamera(world), main);  // not playing yet
    timeline->Play();
    EXPECT_EQ(ViewCamera(world), shot);
    shot->SetEnabled(false);
    EXPECT_EQ(ViewCamera(world), main);  // a switched-off shot camera is no view
    shot->SetEnabled(true);
    world.RunFor(1.1f);
    EXPECT_EQ(timeline->state(), PlayState::Paused);
    EXPECT_EQ(ViewCamera(world), main);  // the cut-scene ended

    timeline->camera = nullptr;
    timeline->Play();
    EXPECT_EQ(ViewCamera(world), main);  // a cut-scene without a camera of its own
}

}  // namespace
}  // namespace cb
