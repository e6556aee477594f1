#pragma once
// What the dig scene's builder passes between its parts. dig_scene.cpp builds the cell, the
// player, the police, the managers and the tutorial; dig_scene_ui.cpp the on-screen controls and
// the modal panels. Nothing outside these two files includes this header.

#include "content/dig_scene.h"
#include "foundation/scene_refs.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace cb {

class Scene;
class World;
class SceneObject;
class GameManager;
class PoliceActivation;
class DiggingManagement;
class MissionManager;
class PolicePatrol;
class TableManager;

namespace dig_build {

struct Build {
    World& world;
    Scene& scene;
    int chapter = 0;

    SceneObject* cell = nullptr;
    SceneObject* player = nullptr;
    SceneObject* camera = nullptr;
    SceneObject* hud = nullptr;
    SceneObject* panels = nullptr;

    GameManager* gm = nullptr;
    PoliceActivation* countdown = nullptr;
    DiggingManagement* digging = nullptr;
    MissionManager* missions = nullptr;
    PolicePatrol* patrol = nullptr;
    TableManager* table = nullptr;
    SceneObject* phone = nullptr;
    SceneObject* toolScreen = nullptr;

    // Mission markers by the object they hang over.
    SceneObject* markerBed = nullptr;
    SceneObject* markerCarpet = nullptr;
    SceneObject* markerTable = nullptr;
    SceneObject* markerDoor = nullptr;
};

// The cell's tool models (on the bed, in the hand, on the offers) by "SelectedTool".
struct ToolLook {
    const char* name;     // the model's object name
    const char* caption;  // what the player reads on the offers
    Color color;
};
inline constexpr ToolLook kToolLooks[kDigToolCount] = {
    {"Shovel", "Shovel", {0.55f, 0.55f, 0.58f, 1}},
    {"Spade", "Spade", {0.70f, 0.45f, 0.20f, 1}},
    {"Pickaxe", "Pickaxe", {0.35f, 0.35f, 0.40f, 1}},
    {"GoldenShovel", "Golden shovel", {0.95f, 0.78f, 0.20f, 1}},
};

// The on-screen control layer "Playercontrol" (sets b.hud).
void BuildHud(Build& b);
// The layer of the modal panels "GameCanvas" (sets b.panels, b.phone and b.toolScreen).
void BuildPanels(Build& b);

}  // namespace dig_build
}  // namespace cb
