// The four chapter scenes of dig mode, loaded next to "GamePlayPrionDig" by AdditiveScene:
// what the player sees through the cell's window and beyond the corridor. The cell's own
// indoor and outdoor lights (the ones the player's zones dim and brighten) live in the dig
// scene; each chapter adds the light of its sky in the shadows, and its scenery.

#include <string>

#include "content/dig_scene.h"
#include "content/kit.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/fx/light.h"

namespace cb {

namespace {

using kit::Body;

struct ChapterLook {
    const char* title;
    Color ground;
    // The sky's light in the shadows: the cell's own outdoor light (the dig scene's, with its
    // shadows) is the sun; a second sun here would light the cell through its walls and roof.
    Color ambient;
    // The sky behind the window (alpha 0: the camera's daylight sky stays).
    Color background{0, 0, 0, 0};
};

const ChapterLook kChapters[4] = {
    {"PrisonYard", {0.42f, 0.55f, 0.30f, 1}, {0.36f, 0.35f, 0.32f, 1}},
    {"Quarry", {0.60f, 0.52f, 0.40f, 1}, {0.36f, 0.32f, 0.26f, 1}},
    {"RailYard", {0.38f, 0.36f, 0.34f, 1}, {0.31f, 0.31f, 0.34f, 1}},
    {"NightYard", {0.12f, 0.14f, 0.18f, 1}, {0.06f, 0.07f, 0.12f, 1}, {0.02f, 0.03f, 0.07f, 1}},
};

// The ground and fence behind the cell, shared by every chapter.
void Yard(World& w, SceneObject* root, const ChapterLook& look) {
    kit::Block(w, "Ground", root, {0, -0.06f, -24}, {100, 0.1f, 41}, look.ground, Body::None);
    for (int i = 0; i < 9; ++i)
        kit::Block(w, "FencePost" + std::to_string(i), root, {-24.f + 6.f * i, 1.5f, -20},
                   {0.2f, 3, 0.2f}, Color{0.5f, 0.5f, 0.52f, 1}, Body::None);
    kit::Block(w, "FenceWire", root, {0, 2.7f, -20}, {48, 0.05f, 0.05f},
               Color{0.6f, 0.6f, 0.62f, 1}, Body::None);
}

void Scenery(World& w, SceneObject* root, int chapter) {
    switch (chapter) {
        case 0: {  // a watchtower over the yard in daylight
            kit::Block(w, "Watchtower", root, {-14, 4, -26}, {3, 8, 3},
                       Color{0.55f, 0.5f, 0.45f, 1}, Body::None);
            kit::Block(w, "TowerRoof", root, {-14, 8.4f, -26}, {4, 0.6f, 4},
                       Color{0.3f, 0.25f, 0.2f, 1}, Body::None);
            break;
        }
        case 1: {  // quarry rock faces
            for (int i = 0; i < 5; ++i)
                kit::Sphere(w, "QuarryRock" + std::to_string(i), root,
                            {-18.f + 9.f * i, 1.2f, -30.f - 2.f * (i % 2)}, 2.2f + 0.4f * (i % 3),
                            Color{0.55f, 0.48f, 0.38f, 1}, Body::None);
            break;
        }
        case 2: {  // a second track and a signal by the station
            kit::Block(w, "SideTrack", root, {0, -0.04f, -15}, {90, 0.08f, 1.6f},
                       Color{0.3f, 0.25f, 0.2f, 1}, Body::None);
            kit::Block(w, "SignalPost", root, {7, 2, -10.5f}, {0.2f, 4, 0.2f},
                       Color{0.2f, 0.2f, 0.2f, 1}, Body::None);
            SceneObject* lamp = kit::Sphere(w, "SignalLamp", root, {7, 4.1f, -10.5f}, 0.2f,
                                            Color{0.1f, 0.9f, 0.2f, 1}, Body::None);
            auto* glow = lamp->AddComponent<Light>();
            glow->intensity = 0.8f;
            glow->range = 6;
            glow->color = Color{0.2f, 1, 0.3f, 1};
            break;
        }
        case 3: {  // a searchlight sweeping the night yard
            SceneObject* tower = kit::Block(w, "SearchlightTower", root, {12, 4, -24}, {2, 8, 2},
                                            Color{0.25f, 0.25f, 0.28f, 1}, Body::None);
            SceneObject* beam = kit::Empty(w, "Searchlight", tower, {0, 4.5f, 0}, {35, 200, 0});
            auto* spot = beam->AddComponent<Light>();
            spot->type = LightType::Spot;
            spot->intensity = 2.5f;
            spot->range = 40;
            spot->spotAngle = 25;
            spot->color = Color{1, 1, 0.9f, 1};
            break;
        }
        default:
            break;
    }
}

}  // namespace

void BuildDigChapterScene(World& world, Scene& scene, int chapter) {
    (void)scene;
    const int c = chapter < 0 || chapter > 3 ? 0 : chapter;
    const ChapterLook& look = kChapters[c];
    SceneObject* root = kit::Empty(world, "Chapter" + std::to_string(c) + look.title);
    Yard(world, root, look);
    Scenery(world, root, c);
    auto* sky = kit::Empty(world, "SkyLight", root)->AddComponent<Light>();
    sky->type = LightType::Ambient;
    sky->intensity = 1;
    sky->color = look.ambient;
    if (look.background.a > 0)
        if (Camera* camera = Camera::main(world)) camera->backgroundColor = look.background;
}

}  // namespace cb
