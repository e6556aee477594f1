/*
 * Builds the scene objects and interface widgets that game content is made of; the helpers create
 * an object under a given parent, fit it with components and hand back a pointer. The solid shapes
 * go through Empty for placement, then take a renderer and, depending on the Body, a collider. The
 * widgets go through AddWidget for placement before colours, text or images are set. Small
 * behaviours then keep things in step at run time: modal panels with their backdrops, and video
 * buttons with the connection. ShowWithPanel must run on a panel before GivesWay can have an
 * effect on it.
 */
#include "content/kit.h"

#include <algorithm>

#include "dig/auto_off.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/physics/physics.h"

namespace cb::kit {

namespace {

// Returns null for Body::None, so a caller that goes on to set dimensions must test the result.
// Body::Trigger makes a trigger and other values a solid collider.
template <class C>
C* AddCollider(SceneObject& o, Body body) {
    if (body == Body::None) return nullptr;
    auto* c = o.AddComponent<C>();
    c->isTrigger = body == Body::Trigger;
    return c;
}

MeshRenderer* AddRenderer(SceneObject& o, Primitive type, Vec3 size, Look look) {
    auto* r = o.AddComponent<MeshRenderer>();
    r->primitive = type;
    r->size = size;
    r->color = look.color;
    r->material = look.material;
    return r;
}

}  // namespace

// --- 3D ---------------------------------------------------------------------------------------

SceneObject* Empty(World& world, std::string name, SceneObject* parent, Vec3 position, Vec3 euler) {
    SceneObject* o = world.CreateObject(std::move(name), parent);
    // Position and rotation are local, so they are measured from the parent when there is one.
    o->SetLocalPosition(position);
    o->SetLocalRotation(Quat::Euler(euler));
    return o;
}

// Puts the size into the object's scale and leaves the renderer at one unit and the collider at
// its default size. Children inherit that scale: under a box of size {4, 1, 1}, a child at local x
// 0.5 sits 2 units from the centre. Use Block for an object that carries children.
SceneObject* Box(World& world, std::string name, SceneObject* parent, Vec3 position, Vec3 size,
                 Look look, Body body) {
    SceneObject* o = Empty(world, std::move(name), parent, position);
    o->SetLocalScale(size);
    AddRenderer(*o, Primitive::Box, Vec3::One(), look);
    AddCollider<BoxCollider>(*o, body);
    return o;
}

// Leaves the scale alone and gives the size to the renderer and the collider separately, so
// children keep their own measure. Resizing the object later means changing both.
SceneObject* Block(World& world, std::string name, SceneObject* parent, Vec3 position, Vec3 size,
                   Look look, Body body) {
    SceneObject* o = Empty(world, std::move(name), parent, position);
    AddRenderer(*o, Primitive::Box, size, look);
    if (auto* c = AddCollider<BoxCollider>(*o, body)) c->size = size;
    return o;
}

SceneObject* Capsule(World& world, std::string name, SceneObject* parent, Vec3 position,
                     float radius, float height, Look look, Body body) {
    SceneObject* o = Empty(world, std::move(name), parent, position);
    AddRenderer(*o, Primitive::Capsule, {2 * radius, height, 2 * radius}, look);
    if (auto* c = AddCollider<CapsuleCollider>(*o, body)) {
        c->radius = radius;
        // A capsule can't be shorter than its two round ends together. With radius 0.5 and height
        // 0.6 the collider gets height 1, while the renderer keeps 0.6.
        c->height = std::max(height, 2 * radius);
    }
    return o;
}

SceneObject* Sphere(World& world, std::string name, SceneObject* parent, Vec3 position,
                    float radius, Look look, Body body) {
    SceneObject* o = Empty(world, std::move(name), parent, position);
    // The renderer takes the full width and the collider the radius: radius 0.5 gives a size of 1
    // on each axis.
    AddRenderer(*o, Primitive::Sphere, Vec3::One() * (2 * radius), look);
    if (auto* c = AddCollider<SphereCollider>(*o, body)) c->radius = radius;
    return o;
}

// An unseen volume: it gets no renderer, and its collider is a trigger whatever the caller wants.
// The layer keeps it out of raycasts that skip kIgnoreRaycastLayer.
SceneObject* Zone(World& world, std::string name, std::string tag, SceneObject* parent,
                  Vec3 position, Vec3 size) {
    SceneObject* o = Empty(world, std::move(name), parent, position);
    o->SetTag(std::move(tag));
    o->SetLayer(kIgnoreRaycastLayer);
    auto* c = o->AddComponent<BoxCollider>();
    c->isTrigger = true;
    c->size = size;
    return o;
}

Renderer* RendererOf(const SceneObject& object) { return object.GetComponent<Renderer>(); }

// Swaps the MeshRenderer for a skinned one with the same shape and look. Pointers to the old
// renderer must not be used afterwards. An object without a MeshRenderer gets a skinned renderer
// with default values.
SkinnedMeshRenderer* MakeSkinned(SceneObject& object) {
    // Looked up before the new component is added, so the search can only find the previous
    // renderer.
    Renderer* old = object.GetComponent<MeshRenderer>();
    auto* skinned = object.AddComponent<SkinnedMeshRenderer>();
    if (old) {
        skinned->primitive = old->primitive;
        skinned->size = old->size;
        skinned->center = old->center;
        skinned->color = old->color;
        skinned->material = old->material;
        // Comes last because the fields above are read from the old renderer.
        object.RemoveComponent(old);
    }
    return skinned;
}

// Overwrites the layer of the whole subtree, so a Zone below the object loses its
// kIgnoreRaycastLayer.
void SetLayerRecursive(SceneObject& object, int layer) {
    object.SetLayer(layer);
    for (SceneObject* child : object.children()) SetLayerRecursive(*child, layer);
}

// --- user interface -----------------------------------------------------------------------------

SceneObject* UiLayer(World& world, std::string name, SceneObject* parent, int sortingOrder) {
    SceneObject* o = world.CreateObject(std::move(name), parent);
    o->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    return o;
}

namespace {
// W needs anchor, anchoredPosition and size fields. The component is returned rather than the
// object, which callers reach through object().
template <class W>
W* AddWidget(World& world, std::string name, SceneObject* parent, Vec2 anchor, Vec2 position,
             Vec2 size) {
    SceneObject* o = world.CreateObject(std::move(name), parent);
    auto* w = o->AddComponent<W>();
    w->anchor = anchor;
    w->anchoredPosition = position;
    w->size = size;
    return w;
}
}  // namespace

Image* Panel(World& world, std::string name, SceneObject* parent, const PanelDef& def) {
    auto* image =
        AddWidget<Image>(world, std::move(name), parent, def.anchor, def.position, def.size);
    image->color = def.color;
    if (!def.shown) image->object()->SetActive(false);
    return image;
}

namespace {
// Shows its backdrop while its panel shows.
// One modal at a time: a panel that gives way (a notice) closes when another modal panel of
// its screen opens, so two never stack.
class PanelBackdrop : public GameBehaviour {
    CB_BEHAVIOUR(PanelBackdrop)
public:
    Ref<SceneObject> backdrop;
    // Set through GivesWay. A panel without it stays open when another one opens.
    bool givesWay = false;
    // Shows the backdrop, then climbs to the root to find the scene and closes the other panels
    // marked givesWay. This happens whether or not the opening panel gives way itself.
    void OnEnable() override {
        if (SceneObject* b = backdrop.get()) b->SetActive(true);
        // Every canvas of the scene: a list in the HUD's canvas gives way to the phone in the
        // game's canvas as much as to a panel of its own.
        SceneObject* root = &gameObject();
        while (root->parent()) root = root->parent();
        const Scene* scene = root->scene();
        // Stands in for the scene's roots when the root belongs to no scene; then only this tree
        // is searched.
        const std::vector<SceneObject*> own{root};
        // The test is activeSelf, not activeInHierarchy, so a notice under a hidden parent is
        // switched off too and won't reappear with that parent.
        for (SceneObject* top : scene ? scene->roots() : own)
            for (PanelBackdrop* other : top->GetComponentsInChildren<PanelBackdrop>())
                if (other != this && other->givesWay && other->gameObject().activeSelf())
                    other->gameObject().SetActive(false);
    }
    // Undoes only the backdrop; panels closed by OnEnable are not reopened.
    void OnDisable() override {
        if (SceneObject* b = backdrop.get()) b->SetActive(false);
    }
};

// A video offer that needs the internet is dimmed (not pressable) while the device is
// offline: pressed, it would do nothing, and the no-internet strip says why. It gives back
// the state it found when the device is back.
class OfflineDims : public GameBehaviour {
    CB_BEHAVIOUR(OfflineDims)
public:
    void OnEnable() override { Follow(); }
    void Update() override { Follow(); }

private:
    // Acts only when the connection changes. A button that was already disabled when the
    // connection dropped is stored as false in was_, and so stays disabled when it returns.
    void Follow() {
        auto* button = gameObject().GetComponent<Button>();
        if (!button) return;
        const bool offline = !world().device().internetReachable();
        // Without this return, a second offline frame would store the dimmed state in was_, and
        // the button would never come back.
        if (offline == dimmed_) return;
        dimmed_ = offline;
        if (offline) {
            was_ = button->interactable;
            button->interactable = false;
        } else {
            button->interactable = was_;
        }
    }
    // Starting at false means online, so a first look while offline counts as a change and dims
    // the button.
    bool dimmed_ = false;
    bool was_ = true;
};

// Hides its part of a screen when it comes on, and on its first frame, while the panel it
// shows with is hidden: a panel hidden as its scene loads, before its PanelBackdrop first ran
// (the menu opened on the prisoner selection), never told its parts to hide. (A PanelBackdrop
// shows the part while its panel is already active, so that is left alone.)
class FollowsPanel : public GameBehaviour {
    CB_BEHAVIOUR(FollowsPanel)
public:
    Ref<SceneObject> panel;
    void OnEnable() override { Follow(); }
    void Start() override { Follow(); }

private:
    // Only hides; showing the part again is left to PanelBackdrop. A panel under a hidden ancestor
    // counts as hidden, and one that no longer exists changes nothing.
    void Follow() {
        if (SceneObject* p = panel.get(); p && !p->activeInHierarchy()) gameObject().SetActive(false);
    }
};
}  // namespace

// Covers the whole canvas in black at 60% opacity and starts hidden. It stays unconnected to the
// panel until both are passed to ShowWithPanel.
SceneObject* ModalBackdrop(World& world, std::string panel_name, SceneObject* parent) {
    Image* dim = Panel(world, panel_name + "Backdrop", parent,
                       {.size = {kCanvasWidth, kCanvasHeight},
                        .color = Color{0, 0, 0, 0.6f},
                        .shown = false});
    return dim->object();
}

// Links the two both ways. Call it once per pair, since each call adds new behaviours.
void ShowWithPanel(SceneObject& panel, SceneObject& backdrop) {
    panel.AddComponent<PanelBackdrop>()->backdrop = &backdrop;
    backdrop.AddComponent<FollowsPanel>()->panel = &panel;
    // The links are assigned only after AddComponent returns, so an OnEnable run inside that call
    // would find no backdrop or panel. Setting the state here makes the pair agree from the start.
    backdrop.SetActive(panel.activeInHierarchy());
}

void GivesWay(SceneObject& panel) {
    if (auto* modal = panel.GetComponent<PanelBackdrop>()) modal->givesWay = true;
}

// Accepts null and repeated calls. A second OfflineDims on one button could record the false set
// by the first as the state to restore.
void NeedsInternet(Button* button) {
    if (button && !button->object()->GetComponent<OfflineDims>()) button->object()->AddComponent<OfflineDims>();
}

// A canvas of its own lets the object sort at kModalOrder instead of with the canvas it sits in.
void RaiseToModal(SceneObject& object) { object.AddComponent<Canvas>()->sortingOrder = kModalOrder; }

Image* Picture(World& world, std::string name, SceneObject* parent, const PictureDef& def) {
    auto* image =
        AddWidget<Image>(world, std::move(name), parent, def.anchor, def.position, def.size);
    image->sprite.name = def.sprite;
    image->color = def.color;
    // Pictures are decoration, so they must not take presses meant for what lies beneath.
    image->raycastTarget = false;
    return image;
}

Text* Label(World& world, std::string name, SceneObject* parent, const LabelDef& def) {
    auto* label =
        AddWidget<Text>(world, std::move(name), parent, def.anchor, def.position, def.size);
    label->text = def.text;
    label->fontSize = def.fontSize;
    label->color = def.color;
    label->alignment = TextAnchor::MiddleCenter;
    label->raycastTarget = false;
    return label;
}

// The back is 10 larger than the bar in both directions, so a bar of 400 by 20 gets a back of 410
// by 30 that shows as a rim.
LoadingBarParts LoadingBar(World& world, SceneObject* parent, const LoadingBarDef& def) {
    Panel(world, "SliderBack", parent,
          {.anchor = def.anchor,
           .position = def.position,
           .size = {def.size.x + 10, def.size.y + 10},
           .color = Color{0.2f, 0.2f, 0.24f, 1}});
    LoadingBarParts parts;
    parts.bar = Picture(world, "SliderBar", parent,
                        {.anchor = def.anchor,
                         .position = def.position,
                         .size = def.size,
                         .sprite = "bar",
                         .color = def.color});
    parts.bar->type = ImageType::Filled;
    parts.bar->fillMethod = FillMethod::Horizontal;
    // Starts empty; the caller moves it on through the returned parts.
    parts.bar->SetFillAmount(0);
    // labelDrop is subtracted from the bar's y: a bar at y 100 with a drop of 40 puts the label at
    // 60.
    parts.label = Label(world, "loadingText", parent,
                        {.text = def.label,
                         .anchor = def.anchor,
                         .position = {def.position.x, def.position.y - def.labelDrop},
                         .size = def.labelSize,
                         .fontSize = def.fontSize});
    return parts;
}

Button* UiButton(World& world, std::string name, SceneObject* parent, const ButtonDef& def) {
    auto* button =
        AddWidget<Button>(world, std::move(name), parent, def.anchor, def.position, def.size);
    SceneObject* o = button->object();
    // The face sits on the same object as the button but holds its own anchor, position and size,
    // so code that moves or resizes the button must change both.
    auto* image = o->AddComponent<Image>();
    image->color = def.face;
    image->anchor = def.anchor;
    image->anchoredPosition = def.position;
    image->size = def.size;
    image->raycastTarget = false;  // the button takes the press
    // Caption finds this label by the child name "Text", so the two names must stay the same.
    Label(world, "Text", o, {.text = def.caption, .size = def.size, .fontSize = 30});
    return button;
}

// Gives null when the button has no child named "Text" or that child has no Text component, so
// callers should test the result.
Text* Caption(const Button& button) {
    SceneObject* text = button.object()->FindChild("Text");
    return text ? text->GetComponent<Text>() : nullptr;
}

namespace {
// Leaves the object hidden until other code activates it, for example through ShowOnClick.
SceneObject* SelfHiding(SceneObject* o) {
    o->AddComponent<AutoOff>()->time = 2.f;
    o->SetActive(false);
    return o;
}
}  // namespace

SceneObject* LowCashNotice(World& world, std::string name, SceneObject* parent) {
    return SelfHiding(Label(world, std::move(name), parent,
                            {.text = "Not enough cash",
                             .anchor = anchors::kBottom,
                             .position = {0, 90},
                             .size = {600, 60},
                             .fontSize = 34,
                             .color = Color{1, 0.4f, 0.3f, 1}})
                          ->object());
}

SceneObject* PurchaseSparkle(World& world, std::string name, SceneObject* parent, Vec2 size) {
    return SelfHiding(Picture(world, std::move(name), parent,
                              {.position = {0, 60},
                               .size = size,
                               .sprite = "sparkles",
                               .color = Color{1, 1, 0.6f, 0.8f}})
                          ->object());
}

// The listener holds a Ref instead of the raw pointer, so a click after the target is gone does
// nothing. The button itself must not be null.
void HideOnClick(Button* button, SceneObject* target) {
    Ref<SceneObject> ref(target);
    button->onClick.AddListener([ref] {
        if (SceneObject* o = ref.get()) o->SetActive(false);
    });
}

// When the target is a panel set up by ShowWithPanel, activating it also runs
// PanelBackdrop::OnEnable, which shows the backdrop and closes notices that give way.
void ShowOnClick(Button* button, SceneObject* target) {
    Ref<SceneObject> ref(target);
    button->onClick.AddListener([ref] {
        if (SceneObject* o = ref.get()) o->SetActive(true);
    });
}

}  // namespace cb::kit
