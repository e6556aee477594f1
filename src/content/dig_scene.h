#pragma once
// The dig scene "GamePlayPrionDig" and its chapter scenes, built in code from primitives.
//
// The cell (metres; Y up, the door in the wall at +Z):
//
//        z = +3  [front wall]  ShopPoint    knock_Door (x -0.8..0.8)   SalePoint
//                              ToolRack                                 PlaceTable (x 1.5..2.4,
//                Prison_Bed (x -2.4..-1.5, z -0.6..1.4)                     z -0.2..1.4)
//                              player start (0, 0, 0.8), facing -Z
//                              Carpet over the dig spot (x -1.2..1.2, z -2.2..0.2),
//                              six treasures under it at x -0.8 / 0 / 0.8, z -0.5 / -1.5
//        z = -3  [back wall, window]  rocks + StartBombs      rats      freezer + FreezerPoint
//
// Outside the door a corridor (z 3.2..5.8) carries the officer's spawn point and route; a
// railway runs behind the back wall. The floor of the cell is the heightfield "Terrain".
//
// Other content engineers add the in-game shop, the phone and the tool screen through
// AddDigSceneExtension: the scene leaves empty, inactive parents for them.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/scene_names.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"

namespace cb {

class World;
class Scene;
class SceneObject;
class GameManager;
class DiggingManagement;
class MissionManager;

// The chapter scenes AdditiveScene loads, indexed by "SelectMode".
inline constexpr const char* kDigChapterScenes[] = {"DigChapter0", "DigChapter1", "DigChapter2",
                                                    "DigChapter3"};
// Tool models in the cell (bed, hand, offers); "SelectedTool" must stay below this.
inline constexpr int kDigToolCount = 4;
// Drill models under the drill; "SelectToolDrill" must stay below this.
inline constexpr int kDigDrillModelCount = 3;

// Layers of the dig scene.
namespace dig_layers {
inline constexpr int kGround = 8;        // the terrain
inline constexpr int kInteractable = 9;  // bed, carpet, table, door, the officer's targets
inline constexpr int kTreasure = 10;
inline constexpr int kAnimals = 11;
inline constexpr uint32_t Bit(int layer) { return 1u << layer; }
// What the digging hand's ray meets: walls and furniture turn the crosshair white.
inline constexpr uint32_t kAimMask =
    Bit(0) | Bit(kGround) | Bit(kInteractable) | Bit(kTreasure) | Bit(kAnimals);
// What the carving ray meets (animals are not dug through).
inline constexpr uint32_t kCarveMask = Bit(0) | Bit(kGround) | Bit(kInteractable) | Bit(kTreasure);
// What the look ray meets: walls hide what is behind them; treasures and animals never stand
// between the player and the cell's furniture.
inline constexpr uint32_t kLookMask = Bit(0) | Bit(kGround) | Bit(kInteractable);
}  // namespace dig_layers

// Where the parts of the dig scene stand (world positions), for scripted players and tests.
namespace dig_layout {
inline constexpr Vec3 kPlayerStart{0, 0.02f, 0.8f};  // facing -Z, toward the carpet
inline constexpr Vec3 kCarpetCenter{0, 0, -1.0f};
inline constexpr Vec3 kDoorStand{0, 0.02f, 2.3f};  // inside, facing the door and officer
inline constexpr float kCameraHeight = 1.6f;       // above the player's feet
inline constexpr float kInteractionRange = 3.f;
inline constexpr float kAimRange = 3.5f;
}  // namespace dig_layout

// Registers "GamePlayPrionDig" and the four chapter scenes.
void RegisterDigScenes(World& world);
// The builders themselves (RegisterDigScenes uses them; tests may call them directly).
void BuildDigScene(World& world, Scene& scene);
void BuildDigChapterScene(World& world, Scene& scene, int chapter);

// What an extension of the dig scene gets to hang its parts on. Pointers are valid during
// the call only (the scene is being built; no hook has run yet).
struct DigSceneParts {
    World* world = nullptr;
    Scene* scene = nullptr;
    GameManager* gameManager = nullptr;
    DiggingManagement* digging = nullptr;
    MissionManager* missions = nullptr;
    SceneObject* hud = nullptr;         // the on-screen control layer ("Playercontrol")
    SceneObject* panels = nullptr;      // the layer of the modal panels ("GameCanvas")
    SceneObject* shopPanel = nullptr;   // "Shoppanel" (GameManager::Shoppanel), empty
    SceneObject* phone = nullptr;       // "Phone", empty and inactive
    SceneObject* toolScreen = nullptr;  // "ToolScreen", empty and inactive
    SceneObject* player = nullptr;      // the player's root
};
using DigSceneExtension = std::function<void(const DigSceneParts&)>;
// Adds (or, by the same name, replaces) a step that runs at the end of every build of the
// dig scene in `world` (each world keeps its own list). Register extensions with the
// content, before the scene is first loaded.
void AddDigSceneExtension(World& world, std::string name, DigSceneExtension extension);

}  // namespace cb
