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

// --- palette and anchors ---------------------------------------------------------------------

// The colours the scenes share: dark panels, gold for cash and titles, the button faces, and
// the prisoners' look. A scene's own materials stay with the scene.
namespace palette {
// Opaque: a modal panel's text is read against its own colour, never the screen beneath.
inline constexpr Color kPanel{0.08f, 0.10f, 0.14f, 1};
inline constexpr Color kPanelLight{0.15f, 0.18f, 0.24f, 0.85f};
inline constexpr Color kClear{0, 0, 0, 0};
inline constexpr Color kGold{1, 0.9f, 0.3f, 1};
inline constexpr Color kButtonBlue{0.20f, 0.45f, 0.75f, 1};  // the default button face
inline constexpr Color kButtonGreen{0.20f, 0.62f, 0.30f, 1};
inline constexpr Color kButtonRed{0.75f, 0.22f, 0.20f, 1};
inline constexpr Color kButtonGrey{0.35f, 0.37f, 0.42f, 1};
inline constexpr Color kPrisonOrange{0.95f, 0.50f, 0.10f, 1};
inline constexpr Color kSkin{0.85f, 0.68f, 0.55f, 1};
}  // namespace palette

// The nine anchors of a parent rectangle, for the user-interface builders below.
namespace anchors {
inline constexpr Vec2 kTopLeft{0, 1}, kTop{0.5f, 1}, kTopRight{1, 1};
inline constexpr Vec2 kLeft{0, 0.5f}, kCentre{0.5f, 0.5f}, kRight{1, 0.5f};
inline constexpr Vec2 kBottomLeft{0, 0}, kBottom{0.5f, 0}, kBottomRight{1, 0};
}  // namespace anchors

// --- 3D ---------------------------------------------------------------------------------------

// What a primitive looks like: its colour (which tints the material's texture) and its
// material (Auto: the view's default for the kind of primitive). A plain Color is a Look
// with the default material, so a scene names materials only in its palette.
struct Look {
    Color color;
    MaterialId material = MaterialId::Auto;
    constexpr Look(Color c, MaterialId m = MaterialId::Auto) : color(c), material(m) {}
    constexpr Look(float r, float g, float b, float a = 1, MaterialId m = MaterialId::Auto)
        : color{r, g, b, a}, material(m) {}
    constexpr operator Color() const { return color; }
};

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
                 Look look, Body body = Body::Solid);
// The same box with its size on the renderer and the collider, the object left unscaled.
SceneObject* Block(World& world, std::string name, SceneObject* parent, Vec3 position, Vec3 size,
                   Look look, Body body = Body::Solid);
// An upright capsule (total height, caps included) on the object's centre; object unscaled.
SceneObject* Capsule(World& world, std::string name, SceneObject* parent, Vec3 position,
                     float radius, float height, Look look, Body body = Body::Solid);
// A sphere on the object's centre; object unscaled.
SceneObject* Sphere(World& world, std::string name, SceneObject* parent, Vec3 position,
                    float radius, Look look, Body body = Body::Solid);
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
// The user-interface builders take the object's name and parent, then a definition of the
// widget (designated initialisers: state only what differs from the defaults). A widget hangs
// from `anchor` of its parent (0..1 each), `position` away, `size` big.

// A coloured rectangle.
struct PanelDef {
    Vec2 anchor = anchors::kCentre;
    Vec2 position{};
    Vec2 size{100, 100};
    Color color = Color::White();
    bool shown = true;
};
Image* Panel(World& world, std::string name, SceneObject* parent, const PanelDef& def);
// A modal panel's backdrop: a dim picture over the whole screen, created (hidden) before the
// panel under the same parent so it draws just below it. Tie it to the panel with
// ShowWithPanel: while the panel shows, what lies under the backdrop is hidden and takes no
// presses (see "Screen composition" in docs/engine.md).
SceneObject* ModalBackdrop(World& world, std::string panel_name, SceneObject* parent);
void ShowWithPanel(SceneObject& panel, SceneObject& backdrop);
// A modal panel (tied to its backdrop) that only tells something or offers a pick: it closes
// when another modal panel of its scene opens, so the player meets one modal at a time.
void GivesWay(SceneObject& panel);
// The canvas order of modal panels that must be read over everything a level draws (its
// story layer at 15, its fades at 30): a canvas of their own on the object.
inline constexpr int kModalOrder = 35;
void RaiseToModal(SceneObject& object);

// A picture; the same as a panel but meant for sprites and fill bars, and it lets presses
// through.
struct PictureDef {
    Vec2 anchor = anchors::kCentre;
    Vec2 position{};
    Vec2 size{100, 100};
    std::string sprite;
    Color color = Color::White();
};
Image* Picture(World& world, std::string name, SceneObject* parent, const PictureDef& def);

// Centred text.
struct LabelDef {
    std::string text;
    Vec2 anchor = anchors::kCentre;
    Vec2 position{};
    Vec2 size{300, 60};
    int fontSize = 32;
    Color color = Color::White();
};
Text* Label(World& world, std::string name, SceneObject* parent, const LabelDef& def);

// A loading bar as the loading screens share it: the track "SliderBack", the fill picture
// "SliderBar" on it (empty, filling left to right) and the label "loadingText" below it.
struct LoadingBarDef {
    Vec2 anchor = anchors::kBottom;
    Vec2 position{};
    Vec2 size{990, 30};  // the fill's; the track is 10 units larger each way
    Color color = palette::kPrisonOrange;
    std::string label;
    float labelDrop = 70;  // from the bar's centre down to the label's
    Vec2 labelSize{400, 70};
    int fontSize = 40;
};
struct LoadingBarParts {
    Image* bar = nullptr;
    Text* label = nullptr;
};
LoadingBarParts LoadingBar(World& world, SceneObject* parent, const LoadingBarDef& def);

// A button with a face (an Image on the same object) and a caption child "Text". Bind what
// it calls through its onClick event, or with the helpers below.
struct ButtonDef {
    std::string caption;
    Vec2 anchor = anchors::kCentre;
    Vec2 position{};
    Vec2 size{260, 90};
    Color face = palette::kButtonBlue;
};
Button* UiButton(World& world, std::string name, SceneObject* parent, const ButtonDef& def);

// The caption child of a kit button.
Text* Caption(const Button& button);

// A screen's short-lived feedback, hidden until the game shows it and hiding itself 2 s
// later: the "not enough cash" line at the bottom, and the purchase sparkle in the middle.
SceneObject* LowCashNotice(World& world, std::string name, SceneObject* parent);
SceneObject* PurchaseSparkle(World& world, std::string name, SceneObject* parent, Vec2 size);

// Buttons that only hide or show a panel (a close button, a tab to a sub-screen).
// A video offer whose advert needs the internet: dimmed while the device is offline.
void NeedsInternet(Button* button);
void HideOnClick(Button* button, SceneObject* target);
void ShowOnClick(Button* button, SceneObject* target);

}  // namespace cb::kit
