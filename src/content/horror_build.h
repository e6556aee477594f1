#pragma once
// What the horror scenes' builders share: rooms cut from floors, walls and ceilings, the
// first-person player with its camera and hand, the on-screen control set, the full-screen
// fade, and the usable things of the interaction kit (hiding places, keys, doors, locks, the
// sliding-block puzzle, trigger zones). Only the horror content files include this header.

#include <string>
#include <vector>

#include "content/horror_scene.h"
#include "content/kit.h"
#include "platform/core/math.h"
#include "platform/ui/widgets.h"

namespace cb {

class Animation;
class Door;
class HidePlace;
class Image;
class Interact;
class Inventory;
class ItemsDatabase;
class PlayerController;
class SceneObject;
class Text;
class World;

namespace horror_build {

// --- materials ---------------------------------------------------------------------------------
inline constexpr kit::Look kConcrete{Color{0.30f, 0.30f, 0.29f, 1}, MaterialId::Concrete};
inline constexpr kit::Look kConcreteDark{Color{0.20f, 0.20f, 0.20f, 1}, MaterialId::Concrete};
inline constexpr kit::Look kTiles{Color{0.34f, 0.38f, 0.36f, 1}, MaterialId::Tiles};
inline constexpr kit::Look kWood{Color{0.36f, 0.24f, 0.14f, 1}, MaterialId::Wood};
inline constexpr kit::Look kRust{Color{0.40f, 0.22f, 0.12f, 1}, MaterialId::RustyMetal};
inline constexpr kit::Look kSteel{Color{0.26f, 0.28f, 0.31f, 1}, MaterialId::PaintedMetal};
inline constexpr kit::Look kCloth{Color{0.45f, 0.42f, 0.34f, 1}, MaterialId::Cloth};
inline constexpr kit::Look kGrass{Color{0.12f, 0.20f, 0.10f, 1}, MaterialId::Grass};
inline constexpr kit::Look kBrass{Color{0.80f, 0.65f, 0.20f, 1}, MaterialId::Gold};
inline constexpr kit::Look kBlood{Color{0.45f, 0.04f, 0.04f, 1}, MaterialId::Plastic};

inline constexpr float kWallHeight = 3;
inline constexpr float kWallThickness = 0.2f;
// Wide enough for the stalker's navigation mesh (baked for an agent radius of 0.5 m on 0.25 m
// cells): a narrower gap is eroded shut and he cannot follow through it.
inline constexpr float kDoorwayWidth = 1.6f;

// Item kinds of the hand inventory, the same in every horror scene.
enum ItemKind : int { kKeyItem = 1, kPadlockKeyA = 2, kPadlockKeyB = 3, kGateKey = 4, kBottle = 5 };

// --- rooms -------------------------------------------------------------------------------------

// A rectangle of floor, metres from the area's origin (x0 < x1, z0 < z1), with walls on its four
// edges and a ceiling at `height`.
struct Room {
    std::string name;
    float x0, z0, x1, z1;
    kit::Look floor = kConcrete;
    float height = kWallHeight;
    bool ceiling = true;
    bool walls = true;
};
// A gap cut into every wall that passes through its point (rooms sharing a wall both get it).
struct Doorway {
    float x, z;
    float width = kDoorwayWidth;
};
// Floors (walked on by the navigation mesh), walls (obstacles) and ceilings of `rooms` under
// `parent`, whose position is the area's origin.
void BuildRooms(World& world, SceneObject* parent, const std::vector<Room>& rooms,
                const std::vector<Doorway>& doorways);

// --- the player ----------------------------------------------------------------------------------

struct PlayerParts {
    SceneObject* body = nullptr;    // "Player", tagged "Player"
    SceneObject* camera = nullptr;  // "Main Camera", tagged "MainCamera"
    SceneObject* hand = nullptr;    // "HandAnchor", on the camera
    PlayerController* controller = nullptr;
    Inventory* inventory = nullptr;
    ItemsDatabase* database = nullptr;  // "ItemsDatabase", beside the player
};
// The on-screen control set (a layer of its own) and the images the player parts switch.
struct ControlParts {
    SceneObject* layer = nullptr;  // named as given
    Image* interact = nullptr;
    Image* drop = nullptr;
    Image* unhide = nullptr;
    Image* stand = nullptr;
    Image* crouch = nullptr;
    Button* pause = nullptr;
};
// The player standing at `at` (feet on the floor), facing `yaw` degrees, with a weak lamp on
// the camera so the dark levels show what is within a few metres.
PlayerParts BuildPlayer(World& world, Vec3 at, float yaw);
// The joystick frame and knob, the look area, and the interact, crouch, drop, unhide and pause
// buttons; the buttons press the named input buttons as the touch-control kit does.
ControlParts BuildControls(World& world, const std::string& name);
// Ties the player's parts to the control set's images.
void ConnectControls(const PlayerParts& player, const ControlParts& controls);

// The interaction ray on the player's camera, lighting the control set's use button.
Interact* AddInteract(const PlayerParts& player, const ControlParts& controls);

// --- screens -------------------------------------------------------------------------------------

// A full-screen picture on `layer` with a legacy Animation holding `clips` (each 1 s). The
// picture's opacity follows the clip playing: clips named "...In" darken ("FadeIn" to black),
// "Fade" holds black, "Pulse..." beats, others lighten ("FadeOut" from black).
Animation* FullScreen(World& world, const std::string& name, SceneObject* layer, Color color,
                      const std::vector<std::string>& clips, float startAlpha);

// A hidden modal panel with its title; `size` fits what the panel holds (an end panel with a
// line and one or two buttons is shorter than the pause panel with its settings).
SceneObject* Dialog(World& world, const char* name, SceneObject* parent, const char* title, Vec2 size = {900, 720});
// A menu scene's camera and its full-screen layer "MenuCanvas" with a background and a title.
SceneObject* MenuBackdrop(World& world, Color background, const char* title, Color titleColor);

// A horizontal slider from `min` to `max` (a track picture with the Slider on it).
Slider* SliderAt(World& world, const std::string& name, SceneObject* parent, Vec2 position, float min,
                 float max);

// --- usable things -------------------------------------------------------------------------------

// A bed or a chest to hide in, at `at` in `parent`, facing `yaw`; the enemy checks it standing
// in front of it.
HidePlace* BuildHidePlace(World& world, const std::string& name, SceneObject* parent, Vec3 at,
                          float yaw, bool chest);
// A pickable item of `kind` lying at `at`.
SceneObject* BuildItem(World& world, const std::string& name, SceneObject* parent, Vec3 at,
                       int kind, Color color);

}  // namespace horror_build
}  // namespace cb

namespace cb {
class GameBehaviour;
class HorrorGameManager;
namespace horror_build {

// --- the levels (horror_levels.cpp) --------------------------------------------------------------

// What the level builder hands back per level.
struct LevelParts {
    SceneObject* setup = nullptr;  // "Levels/Level<n>", inactive
    SceneObject* spawn = nullptr;  // "PlayerPosition<n>" (the body's centre, facing the way in)
    SceneObject* key = nullptr;    // the level's key, where it has one
};
// Builds the eleven level areas (shells under `env`, set-ups under `levels`) and the two story
// locations; the set-ups' exit zones report to `gm`.
std::vector<LevelParts> BuildHorrorLevels(World& world, SceneObject* env, SceneObject* levels,
                                          HorrorGameManager& gm);
// The story steps of level `level` (horror_story.cpp): its chain from the spawn point to its
// end, added to the set-up the level builder made.
void BuildLevelStory(World& world, int level, const LevelParts& parts, HorrorGameManager& gm);
// The kit's level: its shell under `env`, its usable things under `setup` (both at the origin);
// reaching its exit calls `control`'s "GameWin". Returns the spawn point.
SceneObject* BuildKitLevel(World& world, SceneObject* env, SceneObject* setup, GameBehaviour& control);
// The story locations and the torture-room scene, under `env`.
struct StoryPlaces {
    SceneObject* forest = nullptr;
    SceneObject* torture = nullptr;
    SceneObject* fatherPunished = nullptr;
};
StoryPlaces BuildStoryPlaces(World& world, SceneObject* env);

// --- the scenes' registrations (one per file) ---------------------------------------------------
void RegisterHorrorGameScene(World& world);
void RegisterHorrorMenuScene(World& world);
void RegisterHorrorKitScenes(World& world);

}  // namespace horror_build
}  // namespace cb
