// The desktop view's own scene: one of everything it draws (a character's figure and a lamp's
// bulb among them), so the view can be checked (by
// eye and by the screenshot test) without the game's content. Hidden: `--scene DesktopPreview`.

#include <cmath>
#include <memory>

#include "app/desktop/desktop.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/fx/light.h"
#include "platform/fx/line_renderer.h"
#include "platform/fx/outline.h"
#include "platform/fx/renderers.h"
#include "platform/fx/target_indicator.h"
#include "platform/terrain/terrain.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

// Keeps the preview alive: spins the capsule, digs a pit into the terrain stroke by stroke
// (the terrain mesh must follow), fills the bar, and plays a clip now and then.
class PreviewMotion final : public GameBehaviour {
    // BuildPreview fills these fields once their objects exist. Update asks each Ref for its
    // target anew and leaves out that part when get() gives null, so a field may stay empty; an
    // empty spinner is how the Spin toggle stops the turning.
    CB_BEHAVIOUR(PreviewMotion)
public:
    Ref<SceneObject> spinner;
    Ref<Terrain> ground;
    Ref<Image> bar;
    Ref<Text> label;
    Ref<AudioSource> speaker;
    Vec3 pit;

    // The turning runs every frame, at 90 degrees a second whatever the frame rate. Everything
    // after the early return runs once per stroke, at least half a second apart.
    void Update() override {
        if (SceneObject* s = spinner.get()) s->Rotate({0, 90 * time().deltaTime, 0});
        since_ += time().deltaTime;
        if (since_ < 0.5f) return;
        // Cleared, not lowered by 0.5, so a long frame gives one stroke and leaves no backlog: 1.7
        // seconds in one frame still adds 1 to strokes_.
        since_ = 0;
        ++strokes_;
        // Digging ends with the eighth stroke, after some four seconds, while the bar and the
        // sounds go on. The height is sampled again for each stroke, so each one starts from the
        // floor the last one left; the terrain object's own y is added to it, as for the walker
        // below.
        if (Terrain* t = ground.get(); t && strokes_ <= 8)
            t->Carve({pit.x, t->SampleHeight(pit) + t->object()->position().y, pit.z}, 1.6f, 0.15f);
        // Eleven steps from 0 to 1, then over again: stroke 3 gives 0.3, stroke 10 fills the bar
        // and stroke 11 empties it.
        float filled = static_cast<float>(strokes_ % 11) / 10.f;
        if (Image* b = bar.get()) b->SetFillAmount(filled);
        if (Text* l = label.get())
            l->text = "<size=40>" + std::to_string(static_cast<int>(filled * 100)) + "%</size> dug";
        // Each fourth stroke plays one of two clips in turn: strokes 4 and 12 play preview_dig,
        // strokes 8 and 16 preview_bell.
        if (AudioSource* a = speaker.get(); a && strokes_ % 4 == 0)
            a->PlayOneShot(AudioClip(strokes_ % 8 == 0 ? "preview_bell" : "preview_dig", 0.4f));
    }

private:
    float since_ = 0;
    // Never set back to 0: the limit on digging, the bar and the choice of clip are all worked out
    // from this one count.
    int strokes_ = 0;
};

// Gives a look to an object that exists already and leaves its place alone, so it serves the
// terrain, the head and the lamp's glass as well as Shape.
MeshRenderer* AddShape(SceneObject* o, Primitive p, Vec3 size, Color c) {
    auto* r = o->AddComponent<MeshRenderer>();
    r->primitive = p;
    r->size = size;
    r->color = c;
    return r;
}

// The object gets no parent, so `at` is its place in the world.
SceneObject* Shape(World& w, const char* name, Primitive p, Vec3 at, Vec3 size, Color c) {
    SceneObject* o = w.CreateObject(name);
    o->SetLocalPosition(at);
    AddShape(o, p, size, c);
    return o;
}

// The pivot equals the anchor, so `pos` is the offset from a point of the parent to the same point
// of the widget. With anchor {1, 0} and pos {-40, 40}, the widget's own corner lies 40 in from
// each of the two edges that meet there.
template <class T>
T* AddWidget(World& w, const char* name, SceneObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    SceneObject* o = w.CreateObject(name, parent);
    auto* t = o->AddComponent<T>();
    t->anchor = anchor;
    t->pivot = anchor;
    t->anchoredPosition = pos;
    t->size = size;
    return t;
}

Text* Caption(World& w, SceneObject* parent, const char* text, Vec2 size, int font_size) {
    auto* t = AddWidget<Text>(w, "Text", parent, {0.5f, 0.5f}, {}, size);
    t->text = text;
    t->fontSize = font_size;
    t->color = Color::White();
    t->alignment = TextAnchor::MiddleCenter;
    // The text covers the whole control it names, so it must not take the pointer from it.
    t->raycastTarget = false;
    return t;
}

Button* MakeButton(World& w, const char* name, SceneObject* parent, Vec2 anchor, Vec2 pos,
                   const char* caption, Color face) {
    auto* b = AddWidget<Button>(w, name, parent, anchor, pos, {260, 80});
    // The face is a second widget on the button's own object, with its own rectangle, so the
    // button's layout is copied to it. Change one without the other and the picture no longer
    // matches the area that can be clicked.
    auto* img = b->object()->AddComponent<Image>();
    img->anchor = b->anchor;
    img->pivot = b->pivot;
    img->anchoredPosition = pos;
    img->size = b->size;
    img->color = face;
    img->raycastTarget = false;
    Caption(w, b->object(), caption, b->size, 30);
    return b;
}

// The order matters in places: the walker stands on the terrain, the lamp's glass copies the
// light's colour, and the director at the end needs the shapes and widgets made before it.
void BuildPreview(World& w, Scene&) {
    // Camera and lights.
    SceneObject* cam = w.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->SetLocalPosition({0, 2.4f, -6});
    // Comes after the position, since the direction depends on it: from here to the red box the
    // view drops 1.4 over 8 units, about 10 degrees.
    cam->LookAt({0, 1, 2});
    auto* camera = cam->AddComponent<Camera>();
    camera->backgroundColor = {0.42f, 0.62f, 0.86f, 1};

    SceneObject* sun = w.CreateObject("Sun");
    // From the camera's right: the faces the camera sees are lit, the shadows fall in view.
    sun->SetLocalEulerAngles({50, 60, 0});
    auto* sun_light = sun->AddComponent<Light>();
    sun_light->type = LightType::Directional;
    sun_light->intensity = 0.8f;
    sun_light->color = {1, 0.96f, 0.88f, 1};

    SceneObject* lamp = w.CreateObject("Lamp");
    lamp->SetLocalPosition({2.5f, 2.5f, 1});
    auto* lamp_light = lamp->AddComponent<Light>();
    lamp_light->type = LightType::Point;
    lamp_light->range = 6;
    lamp_light->intensity = 1.2f;
    lamp_light->color = {1, 0.6f, 0.25f, 1};

    // Ground: a terrain with gentle hills.
    auto data = std::make_shared<TerrainData>(65, Vec3{28, 4, 28});
    // Sine times cosine stays within -1..1, so the values written stay within 0.05..0.65.
    for (int z = 0; z < data->resolution(); ++z)
        for (int x = 0; x < data->resolution(); ++x)
            data->SetHeight(x, z, 0.35f + 0.3f * std::sin(x * 0.35f) * std::cos(z * 0.27f));
    SceneObject* ground = w.CreateObject("Terrain");
    ground->SetLocalPosition({-14, -0.4f, -6});
    auto* terrain = ground->AddComponent<Terrain>(data);
    // The size is left at zero: the extent of 28 x 4 x 28 was given to the TerrainData instead.
    AddShape(ground, Primitive::Terrain, {}, {0.42f, 0.56f, 0.3f, 1});

    // One of each primitive.
    SceneObject* box =
        Shape(w, "RedBox", Primitive::Box, {0, 1, 2}, {1.5f, 1.5f, 1.5f}, {0.85f, 0.2f, 0.18f, 1});
    box->SetLocalEulerAngles({0, 30, 0});
    SceneObject* ball = Shape(w, "BlueSphere", Primitive::Sphere, {-2.6f, 1, 2.5f},
                              {1.2f, 1.2f, 1.2f}, {0.2f, 0.35f, 0.9f, 1});
    ball->AddComponent<Outline>();
    ball->AddComponent<TargetIndicator>()->offset = 1.1f;
    // Behind the camera, to the right: its marker sits at the screen edge.
    SceneObject* behind =
        Shape(w, "BehindMarker", Primitive::Sphere, {6, 1, -12}, {1, 1, 1}, {0.9f, 0.9f, 0.9f, 1});
    behind->AddComponent<TargetIndicator>()->color = {1, 0.3f, 0.8f, 1};
    SceneObject* pill = Shape(w, "YellowCapsule", Primitive::Capsule, {2.6f, 1.1f, 2.5f},
                              {0.8f, 2, 0.8f}, {0.95f, 0.8f, 0.15f, 1});
    Shape(w, "PurpleCylinder", Primitive::Cylinder, {4.6f, 0.9f, 5}, {1, 1.4f, 1},
          {0.55f, 0.25f, 0.7f, 1});
    // A marker whose point lies straight behind the cylinder as the camera sees it: only a
    // trace of it shows through.
    SceneObject* hidden = w.CreateObject("HiddenMarker");
    // The sight line from the camera at {0, 2.4, -6} to this point is 0.8 of the way along at z =
    // 5, where it passes {4.6, 0.5}: on the cylinder's axis and within its height of 0.2 to 1.6.
    // Moving the camera or the cylinder means working this point out again.
    hidden->SetLocalPosition({5.75f, 0.025f, 7.75f});
    hidden->AddComponent<TargetIndicator>();
    Shape(w, "GreyPlane", Primitive::Plane, {-1, 0.62f, 7}, {5, 1, 3}, {0.6f, 0.6f, 0.62f, 1});
    // The only shape with an alpha below 1, so it is the one that shows blending in the 3D view.
    Shape(w, "GlassBox", Primitive::Box, {-4.8f, 1.2f, 5.5f}, {1.4f, 1.4f, 1.4f},
          {0.3f, 0.9f, 0.95f, 0.45f});

    // A character (a skinned capsule and its head, an animator walking) drawn as its jointed
    // figure, and a lamp's glass drawn as a glowing bulb.
    {
        const Vec3 at{-1.6f, 0, 0.4f};
        SceneObject* walker = w.CreateObject("Walker");
        // Set on the ground from the sampled height, so a change to the hills leaves the feet in
        // place.
        walker->SetLocalPosition({at.x, terrain->SampleHeight(at) + ground->position().y, at.z});
        // Turned by 160 degrees, its forward axis points mostly along -z, towards the camera.
        walker->SetLocalEulerAngles({0, 160, 0});
        AnimatorControllerDef moves;
        moves.AddState("Walk", 1, true);
        walker->AddComponent<Animator>(AnimatorController::Create(std::move(moves), &w.log()));
        SceneObject* body = w.CreateObject("Body", walker);
        // Half of the body's height of 1.8, so the capsule's lower end meets the walker's origin
        // on the ground.
        body->SetLocalPosition({0, 0.9f, 0});
        auto* skin = body->AddComponent<SkinnedMeshRenderer>();
        skin->primitive = Primitive::Capsule;
        skin->size = {0.6f, 1.8f, 0.6f};
        skin->color = {0.95f, 0.5f, 0.12f, 1};
        SceneObject* head = w.CreateObject("Head", walker);
        head->SetLocalPosition({0, 1.7f, 0});
        AddShape(head, Primitive::Sphere, {0.3f, 0.3f, 0.3f}, {0.9f, 0.72f, 0.58f, 1});
        // A child of the lamp with no offset, so the bulb sits right at the point light.
        SceneObject* glass = w.CreateObject("Glass", lamp);
        AddShape(glass, Primitive::Sphere, {0.16f, 0.16f, 0.16f}, lamp_light->color);
    }

    // The guidance line.
    SceneObject* path = w.CreateObject("GuidePath");
    auto* line = path->AddComponent<LineRenderer>();
    line->startWidth = 0.15f;
    line->endWidth = 0.05f;
    line->startColor = {0.1f, 1, 0.3f, 1};
    line->endColor = {1, 1, 0.2f, 1};
    line->SetPositions({{-3.5f, 0.9f, -1}, {-1, 0.9f, 0.5f}, {1.5f, 1.4f, 0}, {3.5f, 2.4f, 1.5f}});

    // Interface: a panel with a label and a fill bar, buttons, a slider and a toggle.
    SceneObject* ui = w.CreateObject("PreviewUI");
    ui->AddComponent<Canvas>();
    // The rows inside are placed by hand: label from 16 to 86 below the top, bar from 100 to 136,
    // slider and toggle from 160 to 204, within a height of 230. The slider ends at x = 354 and
    // the toggle starts at 380.
    auto* panel = AddWidget<Image>(w, "Panel", ui, {0, 1}, {30, -30}, {560, 230});
    panel->color = {0.05f, 0.06f, 0.1f, 0.65f};
    auto* label = AddWidget<Text>(w, "Progress", panel->object(), {0, 1}, {24, -16}, {512, 70});
    label->text = "<size=40>0%</size> dug";
    label->fontSize = 26;
    label->color = Color::White();
    label->alignment = TextAnchor::MiddleLeft;
    auto* bar = AddWidget<Image>(w, "Bar", panel->object(), {0, 1}, {24, -100}, {512, 36});
    bar->type = ImageType::Filled;
    bar->fillMethod = FillMethod::Horizontal;
    bar->color = {0.25f, 0.85f, 0.35f, 1};
    bar->SetFillAmount(0);
    auto* slider = AddWidget<Slider>(w, "Volume", panel->object(), {0, 1}, {24, -160}, {330, 44});
    slider->SetValue(0.7f);
    // Added after SetValue, so the starting 0.7 does not pass through this listener. The world is
    // captured by reference and has to outlive the slider.
    slider->onValueChanged.AddListener([&w](float v) { w.audio().SetListenerVolume(v); });
    auto* toggle = AddWidget<Toggle>(w, "Spin", panel->object(), {0, 1}, {380, -160}, {150, 44});
    // The leading spaces push the centred word to the right.
    Caption(w, toggle->object(), "   Spin", {150, 44}, 24);
    Button* play = MakeButton(w, "Play", ui, {1, 0}, {-40, 40}, "Play", {0.2f, 0.45f, 0.75f, 1});
    play->onClick.AddListener([&w] { w.log().Info("Preview: Play clicked"); });
    // Play is 260 wide and starts 40 from the right edge, so it ends at 300; the 320 here leaves a
    // gap of 20.
    Button* locked =
        MakeButton(w, "Locked", ui, {1, 0}, {-320, 40}, "Locked", {0.2f, 0.45f, 0.75f, 1});
    locked->interactable = false;
    auto* crosshair = AddWidget<Image>(w, "Marker", ui, {0.5f, 0.5f}, {0, 0}, {40, 40});
    crosshair->sprite.name = "crosshair";
    crosshair->color = {0, 1, 0, 1};
    crosshair->raycastTarget = false;

    SceneObject* director = w.CreateObject("PreviewDirector");
    auto* motion = director->AddComponent<PreviewMotion>();
    motion->spinner = pill;
    motion->ground = terrain;
    motion->bar = bar;
    motion->label = label;
    // The y of 0 is not the digging height: Update puts the sampled one in its place.
    motion->pit = {-3, 0, 0.5f};
    motion->speaker = director->AddComponent<AudioSource>();
    // The listener keeps Refs by value, not raw pointers, and checks the behaviour before use, so
    // a click after it is gone does nothing. The second Ref remembers the capsule while the
    // spinner is empty, so switching on again can restore it.
    Ref<SceneObject> spin_target = pill;
    Ref<PreviewMotion> mover = motion;
    toggle->onValueChanged.AddListener([mover, spin_target](bool on) {
        if (PreviewMotion* m = mover.get()) m->spinner = on ? spin_target : Ref<SceneObject>();
    });
}

}  // namespace

// Hands over the builder under the scene's name without running it here. The check lets this be
// called again for the same world without registering the name twice.
void RegisterPreviewScene(World& world) {
    if (!world.HasScene(kPreviewSceneName))
        world.RegisterScene(std::string(kPreviewSceneName), BuildPreview);
}

}  // namespace cb
