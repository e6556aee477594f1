#pragma once
// Small builders the scene code is written with: primitives that the desktop view draws (a
// renderer with a size and a colour) and that physics meets (an optional collider), trigger
// zones, empty anchors, and user-interface panels, labels, pictures and buttons. Each sets a
// readable default for everything it does not take, so a scene builder states only what
// differs.
//
// Sizes are in metres (3D) or reference-canvas units (UI, 1920 x 1080, see widgets.h).

#include <string>

#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/fx/renderers.h"
#include "platform/physics/collider.h"
#include "platform/ui/widgets.h"

namespace cb {
class World;
class SceneObject;
class GameBehaviour;
}  // namespace cb

namespace cb::kit {

// --- 3D ---------------------------------------------------------------------------------------

// What physics makes of a primitive.
enum class Body {
    None,     // drawn only
    Solid,    // a collider that blocks bodies, the player and rays
    Trigger,  // a trigger volume (rays pass through it)
};

// An empty object (an anchor, a holder, a position) at a local position and Euler rotation.
SceneObject* Empty(World& world, std::string name, SceneObject* parent = nullptr,
                   Vec3 position = {}, Vec3 euler = {});

// A box of `size` centred on its object. The object's scale is the size (renderer and box
// collider are unit-sized), which is also what a scripted "goto" reads as the object's extent;
// children of such a box are scaled with it, so a box that holds other objects should come
// from Block instead.
SceneObject* Box(World& world, std::string name, SceneObject* parent, Vec3 position, Vec3 size,
                 Color color, Body body = Body::Solid);
// The same box with its size on the renderer and the collider, the object left unscaled.
SceneObject* Block(World& world, std::string name, SceneObject* parent, Vec3 position, Vec3 size,
                   Color color, Body body = Body::Solid);
// An upright capsule (total height, caps included) on the object's centre; object unscaled.
SceneObject* Capsule(World& world, std::string name, SceneObject* parent, Vec3 position,
                     float radius, float height, Color color, Body body = Body::Solid);
// A sphere on the object's centre; object unscaled.
SceneObject* Sphere(World& world, std::string name, SceneObject* parent, Vec3 position,
                    float radius, Color color, Body body = Body::Solid);
// A trigger box without a renderer, tagged `tag`, on the ignore-raycast layer: it reports
// the player walking in and out and never stands in the way of an aiming or look ray.
SceneObject* Zone(World& world, std::string name, std::string tag, SceneObject* parent,
                  Vec3 position, Vec3 size);

// The renderer a kit primitive carries (null for anchors and zones).
Renderer* RendererOf(const SceneObject& object);
// Swaps a primitive's plain renderer for a skinned one (a character's body mesh), keeping
// shape, size and colour.
SkinnedMeshRenderer* MakeSkinned(SceneObject& object);

// Sets the layer of an object and all its descendants.
void SetLayerRecursive(SceneObject& object, int layer);

// --- user interface -----------------------------------------------------------------------------

// A user-interface layer (a Canvas) filling the screen.
SceneObject* UiLayer(World& world, std::string name, SceneObject* parent = nullptr,
                     int sortingOrder = 0);
// A coloured rectangle hanging from `anchor` of its parent (0..1 each), `position` away.
Image* Panel(World& world, std::string name, SceneObject* parent, Vec2 anchor, Vec2 position,
             Vec2 size, Color color, bool shown = true);
// A picture; the same as a panel but meant for sprites and fill bars.
Image* Picture(World& world, std::string name, SceneObject* parent, Vec2 anchor, Vec2 position,
               Vec2 size, std::string sprite, Color color = Color::White());
Text* Label(World& world, std::string name, SceneObject* parent, std::string text, Vec2 anchor,
            Vec2 position, Vec2 size, int fontSize = 32, Color color = Color::White());
// A button with a face (an Image on the same object) and a caption child "Text". Bind what
// it calls through its onClick event, or with the helpers below.
Button* UiButton(World& world, std::string name, SceneObject* parent, std::string caption,
                 Vec2 anchor, Vec2 position, Vec2 size = {260, 90},
                 Color face = Color{0.2f, 0.45f, 0.75f, 1});

// The caption child of a kit button.
Text* Caption(const Button& button);

// A screen's short-lived feedback, hidden until the game shows it and hiding itself 2 s
// later: the "not enough cash" line at the bottom, and the purchase sparkle in the middle.
SceneObject* LowCashNotice(World& world, std::string name, SceneObject* parent);
SceneObject* PurchaseSparkle(World& world, std::string name, SceneObject* parent, Vec2 size);

// Buttons that only hide or show a panel (a close button, a tab to a sub-screen).
void HideOnClick(Button* button, SceneObject* target);
void ShowOnClick(Button* button, SceneObject* target);

}  // namespace cb::kit
