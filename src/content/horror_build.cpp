/*
 * Turns plain numbers and lists into the scene objects the horror levels share: rooms, the player,
 * touch controls, screens and usable things. Each builder creates its objects at once and hands
 * back pointers the caller wires up further; none keeps state between calls. The player and the
 * controls are built independently, so ConnectControls and AddInteract need both finished first.
 * At run time two small behaviours carry on the work: one passes footstep events from the camera
 * to the body, the other turns a playing clip's time into a picture's opacity. Strings join much
 * of it, so clip, tag and input names must match across builders.
 */
#include "content/horror_build.h"

#include <algorithm>
#include <cmath>

#include "content/kit.h"
#include "horror/hide_place.h"
#include "horror/interact.h"
#include "horror/joystick_controll.h"
#include "horror/player_controller.h"
#include "horror/player_sound_controller.h"
#include "interaction/inventory.h"
#include "interaction/item.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/fx/light.h"
#include "platform/input/input.h"
#include "platform/nav/nav.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace cb::horror_build {

namespace {

using kit::Body;
using namespace kit::anchors;
using namespace kit::palette;

constexpr float kOnEdge = 0.15f;  // a doorway this close to a wall's line cuts it

// The pieces of one wall line from `from` to `to` along one axis, less the doorways on it.
struct Span {
    // Both ends are coordinates along the wall in the parent's space, with a below b.
    float a, b;
};
// Starts with the whole wall and takes each gap out of every piece left so far, so gaps may
// overlap or come in any order. A wall from 0 to 10 with a 1.6 wide gap centred on 4 becomes 0 to
// 3.2 and 4.8 to 10.
std::vector<Span> Cut(float from, float to, const std::vector<std::pair<float, float>>& gaps) {
    std::vector<Span> pieces{{from, to}};
    for (const auto& [centre, width] : gaps) {
        std::vector<Span> next;
        for (const Span& s : pieces) {
            const float g0 = centre - width * 0.5f, g1 = centre + width * 0.5f;
            // A gap that misses the piece, or just touches its end, leaves it whole.
            if (g1 <= s.a || g0 >= s.b) {
                next.push_back(s);
                continue;
            }
            // Keeps what sticks out on either side of the gap. When the gap covers the whole piece
            // neither test holds, and the piece disappears.
            if (g0 > s.a) next.push_back({s.a, g0});
            if (g1 < s.b) next.push_back({g1, s.b});
        }
        pieces = std::move(next);
    }
    return pieces;
}

// With alongX the wall runs in x at z = line; otherwise it runs in z at x = line. `from` and `to`
// are its ends on the running axis, and the wall stands on y = 0.
void Wall(World& w, SceneObject* parent, const std::string& name, bool alongX, float line,
          float from, float to, float height, const std::vector<Doorway>& doorways) {
    std::vector<std::pair<float, float>> gaps;
    for (const Doorway& d : doorways) {
        const float across = alongX ? d.z : d.x, along = alongX ? d.x : d.z;
        // The doorway's centre must lie near this wall's line and strictly between its ends. A
        // doorway further along the same line, in another room's wall, therefore leaves this one
        // uncut.
        if (std::fabs(across - line) < kOnEdge && along > from && along < to) gaps.emplace_back(along, d.width);
    }
    int piece = 0;
    for (const Span& s : Cut(from, to, gaps)) {
        // Drops slivers under 5 cm, left where a doorway nearly reaches a corner. The piece
        // counter advances only for blocks really built, so their name suffixes stay consecutive.
        if (s.b - s.a < 0.05f) continue;
        const float mid = (s.a + s.b) * 0.5f, len = s.b - s.a;
        const Vec3 at = alongX ? Vec3{mid, height * 0.5f, line} : Vec3{line, height * 0.5f, mid};
        const Vec3 size = alongX ? Vec3{len, height, kWallThickness} : Vec3{kWallThickness, height, len};
        SceneObject* o = kit::Block(w, name + "_" + std::to_string(piece++), parent, at, size, kConcreteDark);
        // Relies on the block's default body giving it a BoxCollider; with Body::None there would
        // be none to mark here.
        o->GetComponent<BoxCollider>()->navigation = NavContribution::Obstacle;
    }
    // Lintels over the doorways: drawn only, above a walker's head.
    for (const auto& [centre, width] : gaps) {
        // The lintel fills the wall from 2.2 m to its top. For a 3 m wall that is a block 0.8 m
        // high centred at 2.6 m; a wall of 2.2 m or less gets no lintel.
        const Vec3 at = alongX ? Vec3{centre, (height + 2.2f) * 0.5f, line} : Vec3{line, (height + 2.2f) * 0.5f, centre};
        const Vec3 size = alongX ? Vec3{width, height - 2.2f, kWallThickness} : Vec3{kWallThickness, height - 2.2f, width};
        if (height > 2.2f) kit::Block(w, name + "_Lintel", parent, at, size, kConcreteDark, Body::None);
    }
}

// The camera's walking bob calls "FootStepPlay" at each step, and clip events reach only the
// camera's own object: this passes the call on to the player's controller on the body.
class FootStepRelay : public GameBehaviour {
    CB_BEHAVIOUR(FootStepRelay)
    CB_OPS(FootStepRelay, FootStepPlay)
public:
    Ref<PlayerController> player;
    void FootStepPlay() {
        // With no controller to reach, the step event is dropped quietly.
        if (PlayerController* p = player.get()) p->FootStepPlay();
    }
};

// The full-screen picture's opacity from the clip its animation plays.
class ScreenFadeLook : public GameBehaviour {
    CB_BEHAVIOUR(ScreenFadeLook)
public:
    // Both references must be set, or LateUpdate leaves the picture alone.
    Ref<Animation> clips;
    Ref<Image> picture;
    // The opacity held while no clip plays. LateUpdate copies it to the picture every frame, so a
    // change made directly to the picture's alpha is overwritten; change this field instead.
    float alpha = 0;

    // While a clip plays, its progress sets the opacity. On the first frame after it stops, the
    // opacity jumps to the clip's end value, and later frames hold that.
    void LateUpdate() override {
        Animation* a = clips.get();
        Image* image = picture.get();
        if (!a || !image) return;
        const std::string& clip = a->playingClip();
        if (!clip.empty()) {
            last_ = clip;
            // The lower bound prevents a division by zero for a clip of no length, and the clamp
            // keeps progress within 0 to 1 if the time runs past the end.
            const float length = std::max(a->ClipLength(clip), 1e-3f);
            const float t = std::clamp(a->Time(clip) / length, 0.f, 1.f);
            alpha = Opacity(clip, t);
        } else if (!last_.empty()) {
            // The last frame seen may have been at 0.97, so without this step a "FadeIn" would
            // stay slightly transparent and a "FadeOut" would leave a faint veil. Clearing the
            // name makes it happen once per stop.
            alpha = Opacity(last_, 1);
            last_.clear();
        }
        image->color.a = alpha;
    }

private:
    static float Opacity(const std::string& clip, float t) {
        // Two full beats per clip, between 0.20 and 0.70: the first peak comes at t = 0.125 and
        // the first low at t = 0.375. This test is first, so a pulse clip whose name ends in "In"
        // still beats.
        if (clip.rfind("Pulse", 0) == 0) return 0.45f + 0.25f * std::sin(t * 6.2832f * 2);
        if (clip == "Fade") return 1;  // the kit's intro holds black under the life screen
        // Compares just the last two letters, with case. At t = 0.25 "FadeIn" gives 0.25 and
        // "FadeOut" gives 0.75; any name not recognised lightens too.
        const bool darkens = clip.size() >= 2 && clip.compare(clip.size() - 2, 2, "In") == 0;
        return darkens ? t : 1 - t;
    }
    std::string last_;
};

}  // namespace

// --- rooms -------------------------------------------------------------------------------------

void BuildRooms(World& w, SceneObject* parent, const std::vector<Room>& rooms,
                const std::vector<Doorway>& doorways) {
    // Room coordinates are relative to `parent`, because each room's object is added without an
    // offset and its blocks carry the full position.
    for (const Room& r : rooms) {
        const float cx = (r.x0 + r.x1) * 0.5f, cz = (r.z0 + r.z1) * 0.5f;
        const float sx = r.x1 - r.x0, sz = r.z1 - r.z0;
        SceneObject* room = kit::Empty(w, r.name, parent);
        // The slab is 0.2 m thick and centred at -0.1, which puts its top exactly at y = 0. The
        // ceiling is likewise raised by 0.1 so its underside sits at the room's height.
        SceneObject* floor = kit::Block(w, "Floor", room, {cx, -0.1f, cz}, {sx, 0.2f, sz}, r.floor);
        floor->GetComponent<BoxCollider>()->navigation = NavContribution::Walkable;
        if (r.ceiling) kit::Block(w, "Ceiling", room, {cx, r.height + 0.1f, cz}, {sx, 0.2f, sz}, kConcreteDark, Body::None);
        // Each wall receives the whole doorway list and picks its own gaps. Neighbouring rooms
        // both build their shared wall, so the doorway has to be cut from both or one copy would
        // block it.
        if (!r.walls) continue;
        Wall(w, room, "WallSouth", true, r.z0, r.x0, r.x1, r.height, doorways);
        Wall(w, room, "WallNorth", true, r.z1, r.x0, r.x1, r.height, doorways);
        Wall(w, room, "WallWest", false, r.x0, r.z0, r.z1, r.height, doorways);
        Wall(w, room, "WallEast", false, r.x1, r.z0, r.z1, r.height, doorways);
    }
}

// --- the player ----------------------------------------------------------------------------------

PlayerParts BuildPlayer(World& w, Vec3 at, float yaw) {
    PlayerParts p;
    p.database = kit::Empty(w, "ItemsDatabase")->AddComponent<ItemsDatabase>();
    // The ids are the ItemKind values that BuildItem writes into itemID, so a new kind needs an
    // entry here as well.
    p.database->Items = {Database{"Key", kKeyItem, {}, 0}, Database{"PadlockKeyA", kPadlockKeyA, {}, 0},
                         Database{"PadlockKeyB", kPadlockKeyB, {}, 0}, Database{"GateKey", kGateKey, {}, 0},
                         Database{"Bottle", kBottle, {}, 0}};

    // `at` becomes the body's origin, which is near the middle of the figure: the camera sits 0.75
    // m above it and the footstep source 0.9 m below.
    p.body = kit::Empty(w, "Player", nullptr, at, {0, yaw, 0});
    p.body->SetTag("Player");
    p.body->SetLayer(horror_layers::kPlayer);
    auto* cc = p.body->AddComponent<CharacterController>();
    cc->height = 1.9f;
    cc->radius = 0.35f;
    auto* voice = p.body->AddComponent<AudioSource>();
    voice->playOnAwake = false;
    p.inventory = p.body->AddComponent<Inventory>();

    p.camera = kit::Empty(w, "Main Camera", p.body, {0, 0.75f, 0});
    p.camera->SetTag("MainCamera");
    auto* camera = p.camera->AddComponent<Camera>();
    camera->backgroundColor = Color{0.01f, 0.01f, 0.02f, 1};
    // Much smaller than the body's 0.35 m radius, so a wall the player stands against is not cut
    // open by the near plane.
    camera->nearClipPlane = 0.05f;
    camera->fieldOfView = 65;
    auto* bob = p.camera->AddComponent<Animation>();
    bob->playAutomatically = false;
    // Clips are found by name: "Idle", "Walk" and "Hit" are handed to the controller further down,
    // and BuildHidePlace names "BedHit". Renaming one here means changing it there.
    bob->AddClip("Idle", 2, WrapMode::Loop);
    // The two steps are 0.4 s apart, also across the loop's seam (0.6 to 0.8, then 0 to 0.2),
    // which gives an even 2.5 steps per second.
    bob->AddClip("Walk", 0.8f, WrapMode::Loop, {{0.2f, "FootStepPlay"}, {0.6f, "FootStepPlay"}});
    bob->AddClip("Hit", 1);
    bob->AddClip("BedHit", 1.5f);
    // A lamp in the hand: the wing is dark beyond a few metres.
    auto* lamp = kit::Empty(w, "Lamp", p.camera, {0.2f, -0.1f, 0.2f})->AddComponent<Light>();
    lamp->type = LightType::Point;
    lamp->intensity = 1.1f;
    lamp->range = 8;
    lamp->color = Color{1, 0.92f, 0.75f, 1};

    p.hand = kit::Empty(w, "HandAnchor", p.camera, {0.3f, -0.25f, 0.5f});
    p.hand->AddComponent<Animation>()->AddClip("KeyTurn", 0.5f);
    p.inventory->handsPos = {p.hand};
    p.inventory->database = p.database;
    p.inventory->itemLayerID = horror_layers::kInteract;
    p.inventory->itemCameraLayerID = horror_layers::kHeldItem;

    SceneObject* steps = kit::Empty(w, "FootSteps", p.body, {0, -0.9f, 0});
    // A source of its own at the feet, so the looping footsteps do not share the body's other
    // audio source.
    auto* stepSource = steps->AddComponent<AudioSource>();
    stepSource->clip = AudioClip("footsteps_loop", 0.9f);
    stepSource->loop = true;
    stepSource->playOnAwake = false;
    p.body->AddComponent<PlayerSoundController>()->footStepSource = stepSource;

    p.controller = p.body->AddComponent<PlayerController>();
    PlayerController& c = *p.controller;
    // Set here because the controller did not exist yet when the camera was put together.
    p.camera->AddComponent<FootStepRelay>()->player = p.controller;
    c.walkSpeed = 2.8f;
    c.crouchSpeed = 1.3f;
    // The standing height and camera offset repeat the values given to the CharacterController and
    // the camera object above; change them together, or the starting pose will differ from the
    // controller's standing one.
    c.normalHeight = 1.9f;
    c.crouchHeight = 0.9f;
    c.cameraNormalOffset = 0.75f;
    c.cameraCrouchOffset = 0.25f;
    c.obstacleLayers = 1u << 0;  // walls, ceilings and the low ducts
    c.legsFixTime = 3;
    c.cameraTransform = p.camera;
    c.cameraAnimation = bob;
    c.cameraIdleAnimName = "Idle";
    c.cameraMoveAnimName = "Walk";
    c.cameraHitAnimName = "Hit";
    c.footSteps = {AudioClip("step0", 0.3f), AudioClip("step1", 0.3f), AudioClip("step2", 0.3f),
                   AudioClip("step3", 0.3f)};
    c.legBreakSound = AudioClip("leg_break", 0.6f);
    return p;
}

ControlParts BuildControls(World& w, const std::string& name) {
    ControlParts c;
    c.layer = kit::UiLayer(w, name, nullptr, 5);
    World* world = &w;
    auto press = [world](Button* b, const char* input) {
        // The listener keeps the bare text pointer and the world pointer, not copies. Pass string
        // literals, and let the world outlive the buttons.
        b->onClick.AddListener([world, input] { world->input().Press(input); });
    };

    Image* frame = kit::Picture(w, "Joystick", c.layer,
                                {.anchor = kBottomLeft, .position = {260, 260}, .size = {300, 300},
                                 .sprite = "joystick", .color = Color{1, 1, 1, 0.35f}});
    kit::Picture(w, "Knob", frame->object(),
                 {.size = {120, 120}, .sprite = "knob", .color = Color{1, 1, 1, 0.6f}});
    frame->object()->AddComponent<JoystickControll>();
    // The look area: a drag on the right half turns the view (the desktop feeds the mouse).
    Image* pad = kit::Panel(w, "TouchPad", c.layer,
                            {.anchor = kRight, .position = {-480, 0}, .size = {960, 1080}, .color = kClear});
    // The pad covers the same half of the screen as several buttons; as a raycast target it could
    // take their presses.
    pad->raycastTarget = false;

    // The use, drop and leave buttons show only while their icon shows (the player parts
    // switch the icons: the use and drop icons by their own switch, the leave icon, like the
    // crouch button's two, by its object); their faces are clear.
    // The buttons are named after the input they press, their icons after the field that holds
    // them.
    auto iconButton = [&](const char* field, const char* input, const char* icon, Vec2 anchor, Vec2 position, Vec2 size,
                          Color color) {
        Button* b = kit::UiButton(w, input, c.layer,
                                  {.caption = "", .anchor = anchor, .position = position, .size = size, .face = kClear});
        press(b, input);
        Image* picture = kit::Picture(w, field, b->object(), {.size = size, .sprite = icon, .color = color});
        // Switches off the picture alone and leaves its object active, so enabling the component
        // is enough to show it.
        picture->SetEnabled(false);
        return picture;
    };
    c.interact = iconButton("interactButton", "Interact", "Use", kBottomRight, {-170, 330}, {180, 180},
                            Color{0.55f, 0.85f, 0.6f, 0.85f});
    c.drop = iconButton("DropButton", "Drop", "Drop", kBottomRight, {-170, 130}, {150, 150}, Color{0.9f, 0.7f, 0.5f, 0.85f});
    c.unhide = iconButton("imageExitHidePlace", "Unhide", "Leave", kBottom, {0, 160}, {260, 110}, Color{0.9f, 0.5f, 0.5f, 0.9f});
    // This icon is shown through its object, so its picture has to stay enabled; otherwise
    // activating the object would show nothing.
    c.unhide->SetEnabled(true);
    c.unhide->object()->SetActive(false);

    Button* crouch = kit::UiButton(w, "Crouch", c.layer,
                                   {.caption = "", .anchor = kBottomRight, .position = {-370, 150},
                                    .size = {150, 150}, .face = Color{0.3f, 0.3f, 0.35f, 0.7f}});
    press(crouch, "Crouch");
    c.stand = kit::Picture(w, "imageStand", crouch->object(), {.size = {110, 110}, .sprite = "stand"});
    c.crouch = kit::Picture(w, "imageCrouch", crouch->object(), {.size = {110, 110}, .sprite = "crouch"});
    // Starts with the standing icon alone, matching a player who begins upright.
    c.crouch->object()->SetActive(false);

    // No input is bound to this button here; the caller gets it in the returned parts and attaches
    // its own action.
    c.pause = kit::UiButton(w, "Pause", c.layer,
                            {.caption = "II", .anchor = kTopRight, .position = {-90, -80}, .size = {110, 110},
                             .face = Color{0.25f, 0.25f, 0.3f, 0.8f}});
    return c;
}

// Both the controller and the inventory are used without a check, so pass the parts of a finished
// BuildPlayer. The use icon is not tied here; AddInteract does that.
void ConnectControls(const PlayerParts& player, const ControlParts& controls) {
    PlayerController& c = *player.controller;
    c.imageStand = controls.stand;
    c.imageCrouch = controls.crouch;
    c.imageExitHidePlace = controls.unhide;
    player.inventory->DropButton = controls.drop;
}

Interact* AddInteract(const PlayerParts& player, const ControlParts& controls) {
    auto* interact = player.camera->AddComponent<Interact>();
    // The reach is 2.2 m, and a target needs both the layer and the tag set below. BuildHidePlace
    // and BuildItem give their root objects both.
    interact->rayDistance = 2.2f;
    interact->interactLayers = 1u << horror_layers::kInteract;
    interact->interactTag = kHorrorInteractTag;
    interact->inventory = player.inventory;
    interact->interactButton = controls.interact;
    return interact;
}

// --- screens -------------------------------------------------------------------------------------

Animation* FullScreen(World& w, const std::string& name, SceneObject* layer, Color color,
                      const std::vector<std::string>& clips, float startAlpha) {
    // Replaces whatever alpha the caller's colour carried; only its red, green and blue count.
    color.a = startAlpha;
    Image* picture = kit::Panel(w, name, layer, {.size = {kCanvasWidth, kCanvasHeight}, .color = color});
    picture->raycastTarget = false;  // a fade never swallows a press
    auto* a = picture->object()->AddComponent<Animation>();
    // Nothing plays until a caller starts a clip, so the picture stays at startAlpha until then.
    a->playAutomatically = false;
    for (const std::string& clip : clips) a->AddClip(clip, 1);
    auto* look = picture->object()->AddComponent<ScreenFadeLook>();
    look->clips = a;
    look->picture = picture;
    // Needed as well as the colour's alpha: the look writes its own value each frame, and its
    // default of 0 would clear a screen meant to start black.
    look->alpha = startAlpha;
    return a;
}

// Returns the panel, to which callers add their contents and which they switch on. The backdrop is
// linked to it here, so callers need not handle it.
SceneObject* Dialog(World& w, const char* name, SceneObject* parent, const char* title, Vec2 size) {
    SceneObject* backdrop = kit::ModalBackdrop(w, name, parent);
    Image* panel = kit::Panel(w, name, parent, {.size = size, .color = kPanel});
    kit::Label(w, "Title", panel->object(),
               {.text = title, .anchor = kTop, .position = {0, -80}, .size = {800, 90}, .fontSize = 56, .color = kGold});
    panel->object()->SetActive(false);
    kit::ShowWithPanel(*panel->object(), *backdrop);
    // Read and pressed first: above the story's dialogue box and captions and above the fades
    // (a caught player's panel comes up while the screen is dark).
    for (SceneObject* o : {backdrop, panel->object()}) kit::RaiseToModal(*o);
    return panel->object();
}

SceneObject* MenuBackdrop(World& w, Color background, const char* title, Color titleColor) {
    SceneObject* cam = kit::Empty(w, "Main Camera");
    cam->SetTag("MainCamera");
    // The camera clears to the same colour as the background panel, so any strip the panel does
    // not cover blends in.
    cam->AddComponent<Camera>()->backgroundColor = background;
    SceneObject* canvas = kit::UiLayer(w, "MenuCanvas");
    kit::Panel(w, "Background", canvas, {.size = {kCanvasWidth, kCanvasHeight}, .color = background})->raycastTarget = false;
    kit::Label(w, "Title", canvas,
               {.text = title, .anchor = kTop, .position = {0, -115}, .size = {1200, 140}, .fontSize = 92, .color = titleColor});
    return canvas;
}

// Sets the range but no starting value; the caller sets that along with any listener.
Slider* SliderAt(World& w, const std::string& name, SceneObject* parent, Vec2 position, float min, float max) {
    // The slider is its own widget (the desktop view draws its track, fill and knob).
    auto* slider = kit::Empty(w, name, parent)->AddComponent<Slider>();
    slider->anchor = kCentre;
    slider->anchoredPosition = position;
    slider->size = {600, 50};
    slider->SetMinValue(min);
    slider->SetMaxValue(max);
    return slider;
}

// --- usable things -------------------------------------------------------------------------------

HidePlace* BuildHidePlace(World& w, const std::string& name, SceneObject* parent, Vec3 at, float yaw,
                          bool chest) {
    // The root object holds the tag, layer, collider and behaviour, while the child blocks supply
    // the look. The child places below turn with `yaw`.
    SceneObject* o = kit::Empty(w, name, parent, at, {0, yaw, 0});
    o->SetTag(kHorrorInteractTag);
    o->SetLayer(horror_layers::kInteract);
    if (chest) {
        kit::Block(w, "Body", o, {0, 0.45f, 0}, {1.4f, 0.9f, 0.8f}, kWood);
        kit::Block(w, "Lid", o, {0, 0.93f, 0}, {1.45f, 0.08f, 0.85f}, kRust, Body::None);
    } else {
        kit::Block(w, "Frame", o, {0, 0.35f, 0}, {1.0f, 0.12f, 2.0f}, kSteel);
        kit::Block(w, "Mattress", o, {0, 0.47f, 0}, {0.95f, 0.12f, 1.95f}, kCloth, Body::None);
        // The remainder picks the side and the quotient picks the end: leg 1 stands at x 0.45, z
        // -0.95 and leg 2 at x -0.45, z 0.95.
        for (int i = 0; i < 4; ++i)
            kit::Block(w, "Leg" + std::to_string(i), o, {i % 2 ? 0.45f : -0.45f, 0.15f, i / 2 ? 0.95f : -0.95f},
                       {0.06f, 0.3f, 0.06f}, kSteel, Body::None);
    }
    // The usable volume: what the interaction ray hits.
    auto* box = o->AddComponent<BoxCollider>();
    // Size and centre belong together so that the box rests on the floor: 0 to 0.9 m for the
    // chest, and 0 to 0.6 m for the bed, just over the mattress top at 0.53.
    box->size = chest ? Vec3{1.4f, 0.9f, 0.8f} : Vec3{1.0f, 0.6f, 2.0f};
    box->center = chest ? Vec3{0, 0.45f, 0} : Vec3{0, 0.3f, 0};
    // This volume is for the ray, so it must not shape the navigation mesh.
    box->navigation = NavContribution::None;

    auto* place = o->AddComponent<HidePlace>();
    place->hidePlaceType = chest ? HidePlaceType::chest : HidePlaceType::bed;
    // Under the bed the body lies low; in the chest it crouches inside.
    place->enterPlace = kit::Empty(w, "enterPlace", o, chest ? Vec3{0, 0.5f, 0} : Vec3{0, 0.15f, 0});
    // The player comes out in front of a chest but beside a bed. The height of 1.0 is for the
    // body's centre: half of the 1.9 m figure is 0.95, which leaves the feet just clear of the
    // floor. The enemy's place lies farther out, at floor level.
    place->outPlace = kit::Empty(w, "outPlace", o, chest ? Vec3{0, 1.0f, 1.2f} : Vec3{1.3f, 1.0f, 0});
    place->enemyPosition = kit::Empty(w, "enemyPosition", o, chest ? Vec3{0, 0, 1.6f} : Vec3{1.6f, 0, 0});
    place->enemyAnimationState = chest ? 2 : 1;
    // Used for both kinds of hiding place, and must be a clip on the player's camera.
    place->cameraAnimationName = "BedHit";
    place->clampCameraX = {-50, 50};
    place->clampCameraY = chest ? Vec2{-20, 20} : Vec2{-10, 15};
    place->hideSound = AudioClip(chest ? "chest_open" : "bed_creak", 0.6f);
    place->unhideSound = AudioClip(chest ? "chest_close" : "bed_creak", 0.6f);
    return place;
}

SceneObject* BuildItem(World& w, const std::string& name, SceneObject* parent, Vec3 at, int kind,
                       Color color) {
    SceneObject* o = kit::Empty(w, name, parent, at);
    o->SetTag(kHorrorInteractTag);
    o->SetLayer(horror_layers::kInteract);
    auto* look = o->AddComponent<MeshRenderer>();
    look->primitive = Primitive::Box;
    // Every kind other than the bottle gets the flat, key-sized box.
    look->size = kind == kBottle ? Vec3{0.1f, 0.3f, 0.1f} : Vec3{0.08f, 0.03f, 0.25f};
    look->color = color;
    // A little larger than it looks, so the ray finds it on a shelf.
    o->AddComponent<BoxCollider>()->size = {0.3f, 0.2f, 0.35f};
    // Kinematic, so gravity does not pull the item off the spot where it was placed.
    o->AddComponent<Rigidbody>()->isKinematic = true;
    auto* item = o->AddComponent<Item>();
    item->itemID = kind;
    // Takes the object's own name, which may differ from the name its id has in the ItemsDatabase.
    item->itemName = name;
    item->pickupSound = AudioClip("pickup", 0.3f);
    return o;
}

}  // namespace cb::horror_build
