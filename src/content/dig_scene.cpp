#include "content/dig_scene.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "content/dig_scene_internal.h"
#include "content/kit.h"
#include "dig/additive_scene.h"
#include "dig/bombexplode.h"
#include "dig/collectable_objects.h"
#include "dig/digging_management.h"
#include "dig/game_manager.h"
#include "dig/mission_manager.h"
#include "dig/player_interaction.h"
#include "dig/player_trigger.h"
#include "dig/playercontroller.h"
#include "dig/police_activation.h"
#include "dig/police_patrol.h"
#include "dig/shovel_dig_event.h"
#include "dig/sliding_door.h"
#include "dig/table_manager.h"
#include "dig/tools_properties.h"
#include "dig/train_system.h"
#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "menus/rewarded_video_adz.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/fps/first_person_walker.h"
#include "platform/fx/camera.h"
#include "platform/fx/light.h"
#include "platform/fx/line_renderer.h"
#include "platform/fx/renderers.h"
#include "platform/fx/spline_path_mover.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/store/pref_store.h"
#include "platform/terrain/terrain.h"
#include "platform/terrain/terrain_digger.h"

namespace cb {

namespace {

using kit::Body;
using namespace dig_build;
using namespace dig_layers;
using namespace kit::palette;

// --- this scene's materials ---------------------------------------------------------------------

constexpr kit::Look kConcrete{Color{0.55f, 0.55f, 0.52f, 1}, MaterialId::Concrete};
constexpr kit::Look kConcreteDark{Color{0.42f, 0.42f, 0.40f, 1}, MaterialId::Concrete};
constexpr kit::Look kDirt{Color{0.45f, 0.36f, 0.25f, 1}, MaterialId::Dirt};
constexpr kit::Look kPitFloor{Color{0.30f, 0.22f, 0.15f, 1}, MaterialId::DugSoil};
constexpr kit::Look kSteel{Color{0.30f, 0.32f, 0.36f, 1}, MaterialId::PaintedMetal};
constexpr kit::Look kBedFrame{Color{0.35f, 0.35f, 0.38f, 1}, MaterialId::PaintedMetal};
constexpr kit::Look kMattress{Color{0.78f, 0.74f, 0.60f, 1}, MaterialId::Mattress};
constexpr kit::Look kCarpetRed{Color{0.62f, 0.12f, 0.12f, 1}, MaterialId::Cloth};

// The carpet's look: its "Open" and "Close" states switch between the flat cloth and the roll,
// through events at the start of each state.
class CarpetLook : public GameBehaviour {
    CB_BEHAVIOUR(CarpetLook)
    CB_OPS(CarpetLook, ShowRolled, ShowFlat)
public:
    Ref<SceneObject> flat;
    Ref<SceneObject> rolled;
    void ShowRolled() { Show(false); }
    void ShowFlat() { Show(true); }

private:
    void Show(bool lying) {
        if (SceneObject* f = flat.get()) f->SetActive(lying);
        if (SceneObject* r = rolled.get()) r->SetActive(!lying);
    }
};
constexpr kit::Look kWood{Color{0.50f, 0.33f, 0.18f, 1}, MaterialId::Wood};
constexpr kit::Look kUniform{Color{0.10f, 0.20f, 0.50f, 1}, MaterialId::Uniform};
constexpr Color kMarker{1.00f, 0.90f, 0.10f, 1};

// --- sounds (names and lengths in seconds) ------------------------------------------------------

AudioClip Clip(const char* name, float seconds) { return AudioClip(name, seconds); }

AudioSource* AddSource(SceneObject& o, AudioClip clip = {}, bool loop = false, float blend = 0) {
    auto* s = o.AddComponent<AudioSource>();
    s->clip = std::move(clip);
    s->loop = loop;
    s->playOnAwake = false;
    s->spatialBlend = blend;
    return s;
}

// --- the treasures ------------------------------------------------------------------------------

struct TreasureDef {
    int id;
    const char* name;
    const char* details;
    int price;
    int salePrice;
    const char* sprite;
    Vec3 size;
    Color color;
    Vec3 position;  // x and z; y is chosen so the top lies just under the ground
};

// Two rows of three under the carpet, 0.8 m and 1 m apart.
const TreasureDef kTreasures[] = {
    {1,
     "Gold Bar",
     "A heavy bar of old gold, stamped with a crown.",
     250,
     300,
     "treasure_goldbar",
     {0.36f, 0.18f, 0.22f},
     {0.95f, 0.78f, 0.20f, 1},
     {-0.8f, 0, -0.5f}},
    {2,
     "Silver Watch",
     "A pocket watch in its case; it still ticks.",
     120,
     150,
     "treasure_watch",
     {0.24f, 0.18f, 0.24f},
     {0.80f, 0.80f, 0.86f, 1},
     {0, 0, -0.5f}},
    {3,
     "Ruby Ring Box",
     "A velvet box with a deep red ring inside.",
     400,
     480,
     "treasure_ring",
     {0.20f, 0.18f, 0.20f},
     {0.70f, 0.10f, 0.25f, 1},
     {0.8f, 0, -0.5f}},
    {4,
     "Coin Pouch",
     "Coins from another century.",
     80,
     100,
     "treasure_coins",
     {0.26f, 0.20f, 0.26f},
     {0.55f, 0.40f, 0.22f, 1},
     {-0.8f, 0, -1.5f}},
    {5,
     "Pearl Necklace",
     "Somebody's grandmother wore it to church.",
     180,
     220,
     "treasure_pearls",
     {0.28f, 0.18f, 0.20f},
     {0.92f, 0.92f, 0.88f, 1},
     {0, 0, -1.5f}},
    {6,
     "Jade Figurine",
     "A small green dragon, cold to the touch.",
     320,
     390,
     "treasure_jade",
     {0.20f, 0.26f, 0.20f},
     {0.25f, 0.65f, 0.40f, 1},
     {0.8f, 0, -1.5f}},
};
constexpr float kTreasureCover = 0.02f;  // metres of ground over a treasure's top
// The contact release's upward impulse of 100 gives it 2.2 m/s: it hops about 0.25 m and lands
// slowly enough (with at least 0.18 m of thickness) not to sink through the carved ground.
constexpr float kTreasureMass = 45.f;

// A yellow pointer hovering over a target; mission markers start hidden.
SceneObject* Marker(Build& b, std::string name, Vec3 position) {
    SceneObject* m = kit::Empty(b.world, std::move(name), nullptr, position);
    kit::Block(b.world, "Arrow", m, {0, 0.25f, 0}, {0.12f, 0.4f, 0.12f}, kMarker, Body::None);
    kit::Sphere(b.world, "Tip", m, {0, 0, 0}, 0.1f, kMarker, Body::None);
    Hide(m);
    return m;
}

// --- the cell ------------------------------------------------------------------------------------

void BuildCell(Build& b) {
    World& w = b.world;
    b.cell = kit::Empty(w, "Cell");
    // Walls and furniture block navigation; floors are walked on (set per collider below).
    b.cell->AddComponent<NavMeshSource>()->mode = NavMeshSource::Mode::Obstacle;
    SceneObject* cell = b.cell;

    // Walls reach below the ground so digging never opens a way out under them.
    constexpr float kBottom = -1.2f, kTop = 3.0f;
    constexpr float kWallH = kTop - kBottom, kWallY = (kTop + kBottom) / 2;
    kit::Box(w, "WallLeft", cell, {-2.6f, kWallY, 0}, {0.2f, kWallH, 6.4f}, kConcrete);
    kit::Box(w, "WallRight", cell, {2.6f, kWallY, 0}, {0.2f, kWallH, 6.4f}, kConcrete);
    // The back wall has a barred window onto the railway.
    kit::Box(w, "WallBackLow", cell, {0, (1.4f + kBottom) / 2, -3.1f}, {5.4f, 1.4f - kBottom, 0.2f},
             kConcrete);
    kit::Box(w, "WallBackHigh", cell, {0, 2.6f, -3.1f}, {5.4f, 0.8f, 0.2f}, kConcrete);
    kit::Box(w, "WallBackLeft", cell, {-1.65f, 1.8f, -3.1f}, {2.1f, 0.8f, 0.2f}, kConcrete);
    kit::Box(w, "WallBackRight", cell, {1.65f, 1.8f, -3.1f}, {2.1f, 0.8f, 0.2f}, kConcrete);
    for (int i = 0; i < 4; ++i)
        kit::Box(w, "WindowBar" + std::to_string(i), cell, {-0.45f + 0.3f * i, 1.8f, -3.1f},
                 {0.04f, 0.8f, 0.04f}, kit::Look{kSteel.color, MaterialId::Bars});
    // The front wall leaves a doorway 1.6 m wide and 2.3 m high for the sliding door.
    kit::Box(w, "WallFrontLeft", cell, {-1.75f, kWallY, 3.1f}, {1.9f, kWallH, 0.2f}, kConcrete);
    kit::Box(w, "WallFrontRight", cell, {1.75f, kWallY, 3.1f}, {1.9f, kWallH, 0.2f}, kConcrete);
    kit::Box(w, "WallFrontTop", cell, {0, 2.65f, 3.1f}, {1.6f, 0.7f, 0.2f}, kConcrete);
    kit::Box(w, "Ceiling", cell, {0, 3.1f, 0}, {5.4f, 0.2f, 6.6f}, kConcreteDark);

    // The corridor outside the door, where the officer walks.
    SceneObject* floor =
        kit::Box(w, "CorridorFloor", cell, {0, -0.05f, 4.5f}, {16, 0.1f, 2.6f}, kConcreteDark);
    floor->GetComponent<BoxCollider>()->navigation = NavContribution::Walkable;
    kit::Box(w, "CorridorWall", cell, {0, 1.5f, 5.9f}, {16, 3, 0.2f}, kConcrete);
    kit::Box(w, "CorridorEndLeft", cell, {-8.1f, 1.5f, 4.5f}, {0.2f, 3, 2.8f}, kConcrete);
    kit::Box(w, "CorridorEndRight", cell, {8.1f, 1.5f, 4.5f}, {0.2f, 3, 2.8f}, kConcrete);
    kit::Box(w, "CorridorCeiling", cell, {0, 3.1f, 4.5f}, {16.4f, 0.2f, 2.8f}, kConcreteDark);

    // The floor of the cell: a heightfield 1 m deep, surface at y = 0, that the digging carves.
    auto data = std::make_shared<TerrainData>(65, Vec3{5.2f, 2, 6.4f});
    data->Fill(1.f);
    SceneObject* ground = kit::Empty(w, "Terrain", cell, {-2.6f, -1.f, -3.2f});
    ground->SetTag("MyTerrain");
    ground->SetLayer(kGround);
    ground->AddComponent<Terrain>(data);
    auto* groundCollider = ground->AddComponent<TerrainCollider>();
    groundCollider->terrainData = data;
    groundCollider->navigation = NavContribution::Walkable;
    auto* look = ground->AddComponent<MeshRenderer>();
    look->primitive = Primitive::Terrain;
    look->color = kDirt;
    // Rock under the diggable ground: nothing that comes loose deep down falls out of the cell.
    kit::Box(w, "Bedrock", cell, {0, -1.15f, 0}, {5.2f, 0.3f, 6.4f}, kConcreteDark);
}

void BuildFurniture(Build& b) {
    World& w = b.world;
    SceneObject* cell = b.cell;

    // The bed along the left wall; its models of the tools lie on it (ToolsBed).
    SceneObject* bed =
        kit::Box(w, "Prison_Bed", cell, {-1.95f, 0.25f, 0.4f}, {0.9f, 0.5f, 2.0f}, kBedFrame);
    bed->SetLayer(kInteractable);
    kit::Block(w, "Mattress", cell, {-1.95f, 0.55f, 0.4f}, {0.85f, 0.1f, 1.9f}, kMattress,
               Body::None);
    kit::Block(w, "Pillow", cell, {-1.95f, 0.65f, 1.15f}, {0.6f, 0.12f, 0.3f}, Color::White(),
               Body::None);
    b.markerBed = Marker(b, "arrowTarget0", {-1.95f, 1.5f, 0.4f});

    // The carpet over the dig spot: the clickable part under a parent named "Carpet". Lying
    // flat its box covers the spot; folded, its capsule is the roll at the near edge.
    SceneObject* carpet = kit::Empty(
        w, "Carpet", cell, {dig_layout::kCarpetCenter.x, 0.025f, dig_layout::kCarpetCenter.z});
    carpet->AddComponent<NavMeshSource>()->mode = NavMeshSource::Mode::None;
    {
        AnimatorControllerDef def;
        def.AddState("Close", 0.8f, false, {{0.01f, "ShowFlat"}});
        def.AddState("Open", 0.8f, false, {{0.01f, "ShowRolled"}});
        carpet->AddComponent<Animator>(AnimatorController::Create(std::move(def), &w.log()));
        AddSource(*carpet, Clip("CarpetFold", 0.9f), false, 1);
    }
    SceneObject* rug = kit::Empty(w, "Carpet", carpet);
    rug->SetLayer(kInteractable);
    auto* flat = rug->AddComponent<BoxCollider>();
    flat->size = {2.4f, 0.05f, 2.4f};
    auto* roll = rug->AddComponent<CapsuleCollider>();
    roll->direction = 0;
    roll->radius = 0.12f;
    roll->height = 2.4f;
    roll->center = {0, 0.1f, 1.05f};
    roll->SetEnabled(false);
    auto* look = carpet->AddComponent<CarpetLook>();
    look->flat = kit::Block(w, "Cloth", rug, {}, {2.4f, 0.05f, 2.4f}, kCarpetRed, Body::None);
    kit::Empty(w, "Roll", rug, roll->center);  // where to look to unfold it
    SceneObject* rolled =
        kit::Capsule(w, "RolledCloth", rug, roll->center, roll->radius, roll->height, kCarpetRed,
                     Body::None);
    rolled->SetLocalRotation(Quat::Euler(0, 0, 90));
    rolled->SetActive(false);
    look->rolled = rolled;
    b.markerCarpet = Marker(b, "arrowTarget1", {0, 1.0f, -1.0f});
    b.gm->Carpet = rug;

    // The table by the right wall. The blocker keeps the player out while the table's own
    // box (the look target) is locked by the tutorial.
    SceneObject* table =
        kit::Box(w, "PlaceTable", cell, {1.95f, 0.4f, 0.6f}, {0.9f, 0.8f, 1.6f}, kWood);
    table->SetLayer(kInteractable);
    SceneObject* blocker = kit::Empty(w, "TableBlocker", table);
    blocker->SetLayer(kIgnoreRaycastLayer);
    blocker->AddComponent<BoxCollider>();
    b.markerTable = Marker(b, "arrowTarget3", {1.95f, 1.6f, 0.6f});
    b.gm->TablePlace = table;

    // The cell door: the knock target slides open along the wall.
    SceneObject* door =
        kit::Box(w, "knock_Door", cell, {0, 1.15f, 3.1f}, {1.6f, 2.3f, 0.1f}, kSteel);
    door->SetLayer(kInteractable);
    door->GetComponent<BoxCollider>()->navigation = NavContribution::None;
    // Two sources: the knock (the first, which the interaction plays) and the door's own,
    // whose clip the sliding door swaps between opening and closing.
    AddSource(*door, Clip("DoorKnock", 0.8f), false, 1);
    auto* slider = door->AddComponent<SlidingDoor>();
    slider->openOffset = {1.7f, 0, 0};
    slider->slideSpeed = 2;
    slider->Door = AddSource(*door, {}, false, 1);
    slider->audioClips = {Clip("DoorOpen", 1.2f), Clip("DoorClose", 1.1f)};
    SceneObject* doorBlocker = kit::Empty(w, "DoorBlocker", door);
    doorBlocker->SetLayer(kIgnoreRaycastLayer);
    doorBlocker->AddComponent<BoxCollider>()->navigation = NavContribution::None;
    b.markerDoor = Marker(b, "arrowTarget6", {0, 2.6f, 2.7f});
    b.gm->knockdoor = door;

    // The freezer (energy), the shop board and the rack of tools offered in the cell.
    kit::Box(w, "Freezer", cell, {2.05f, 0.6f, -2.55f}, {0.8f, 1.2f, 0.8f},
             Color{0.85f, 0.9f, 0.95f, 1});
    kit::Box(w, "ShopBoard", cell, {-2.45f, 1.5f, 2.3f}, {0.06f, 0.9f, 1.2f},
             Color{0.2f, 0.35f, 0.2f, 1});
    kit::Box(w, "ToolRack", cell, {-2.42f, 1.0f, 2.3f}, {0.1f, 0.08f, 1.2f}, kWood);
}

// --- tools ---------------------------------------------------------------------------------------

// A tool model: a handle and a blade, lying along +Z of its holder.
SceneObject* ToolModel(World& w, std::string name, SceneObject* parent, Vec3 position, Vec3 euler,
                       Color blade) {
    SceneObject* m = kit::Empty(w, std::move(name), parent, position, euler);
    kit::Block(w, "Handle", m, {0, 0, 0}, {0.04f, 0.04f, 0.7f}, kWood, Body::None);
    kit::Block(w, "Blade", m, {0, 0, 0.42f}, {0.2f, 0.03f, 0.22f}, blade, Body::None);
    return m;
}

std::shared_ptr<const AnimatorController> ToolController(World& w) {
    AnimatorControllerDef def;
    def.AddBool("Active");
    def.AddBool("backidle");
    def.AddState("Idle", 1.f, true);
    // The stroke: the blade goes in (carve) and comes back (end of the stroke).
    def.AddState("Dig", 0.8f, false, {{0.35f, "EventDig"}, {0.7f, "EventDigOff"}});
    def.AddState("Swing", 0.3f);
    def.AddTransition("Idle", "Dig").When("Active", AnimCondition::If);
    def.AddTransition("Dig", "Idle").When("Active", AnimCondition::IfNot);
    def.AddTransition("Idle", "Swing").When("backidle", AnimCondition::If);
    def.AddTransition("Swing", "Idle").When("backidle", AnimCondition::IfNot);
    return AnimatorController::Create(std::move(def), &w.log());
}

// One digging tool (Toolls entry): its properties, state machine, the relay of the dig
// events and the source of its dig sounds, all on one object.
SceneObject* DiggingTool(World& w, const char* name, int id, float cost,
                         std::vector<AudioClip> sounds, SceneObject* parent,
                         const std::shared_ptr<const AnimatorController>& controller) {
    SceneObject* tool = kit::Empty(w, name, parent);
    auto* animator = tool->AddComponent<Animator>(controller);
    tool->AddComponent<ShovelDigEvent>();
    auto* source = AddSource(*tool);
    auto* spec = tool->AddComponent<ToolsProperties>();
    spec->Toolname = name;
    spec->Tool_Id = id;
    spec->digsound = std::move(sounds);
    spec->Healthreduce = cost;
    spec->toolanim = animator;
    spec->digSource = source;
    return tool;
}

// --- the player ----------------------------------------------------------------------------------

void BuildPlayer(Build& b) {
    World& w = b.world;
    SceneObject* player = kit::Empty(w, "MainPlayer", nullptr, dig_layout::kPlayerStart, {0, 180, 0});
    b.player = player;
    player->SetTag("Player");
    player->SetLayer(kIgnoreRaycastLayer);
    auto* cc = player->AddComponent<CharacterController>();
    cc->height = 1.8f;
    cc->radius = 0.35f;
    cc->center = {0, 0.9f, 0};
    cc->slopeLimit = 50;

    // Child 0: where a catching officer runs to.
    kit::Empty(w, "CatchPoint", player, {0, 0, 0.5f});
    SceneObject* body =
        kit::Capsule(w, "PlayerMesh", player, {0, 0.9f, 0}, 0.3f, 1.8f, kPrisonOrange, Body::None);
    kit::MakeSkinned(*body);

    // The guidance arrow walks the navigation mesh from the player's feet.
    SceneObject* arrow = kit::Empty(w, "DirectionArrow", player, {0, 0.05f, 0});
    auto* line = arrow->AddComponent<LineRenderer>();
    line->startColor = line->endColor = Color{0.1f, 0.9f, 0.3f, 1};
    arrow->AddComponent<playercontroller>();
    Hide(arrow);

    // The camera aims the look ray, the digging ray and the carving ray alike.
    SceneObject* cam = kit::Empty(w, "PlayerCamera", player, {0, dig_layout::kCameraHeight, 0});
    b.camera = cam;
    cam->SetTag("MainCamera");
    cam->SetLayer(kIgnoreRaycastLayer);
    auto* lens = cam->AddComponent<Camera>();
    lens->fieldOfView = 65;
    lens->nearClipPlane = 0.05f;
    lens->farClipPlane = 200;

    auto* digger = cam->AddComponent<TerrainDigger>();
    digger->size = 0.6f;
    digger->depth = 0.25f;
    digger->layerMask = kCarveMask;

    // The hand: the tool models, the two digging tools and the bomb detonator.
    SceneObject* hand = kit::Empty(w, "Toolparent", cam, {0.32f, -0.38f, 0.55f}, {20, -8, 0});
    auto controller = ToolController(w);
    SceneObject* shovel =
        DiggingTool(w, "Shovel", 0, 0.05f,
                    {Clip("ShovelDig1", 0.6f), Clip("ShovelDig2", 0.6f), Clip("ShovelDig3", 0.7f)},
                    hand, controller);
    SceneObject* drill = DiggingTool(
        w, "Drill", 1, 0.03f, {Clip("DrillDig1", 0.9f), Clip("DrillDig2", 0.9f)}, hand, controller);
    SceneObject* drills = kit::Empty(w, "DrillModels", drill);
    const Color drillColors[kDigDrillModelCount] = {
        {0.9f, 0.75f, 0.1f, 1}, {0.2f, 0.5f, 0.9f, 1}, {0.85f, 0.2f, 0.2f, 1}};
    for (int i = 0; i < kDigDrillModelCount; ++i) {
        SceneObject* model = kit::Empty(w, "Drill" + std::to_string(i), drills);
        kit::Block(w, "Body", model, {0, 0, 0}, {0.12f, 0.14f, 0.3f}, drillColors[i], Body::None);
        kit::Block(w, "Bit", model, {0, 0, 0.25f}, {0.04f, 0.04f, 0.2f}, kSteel, Body::None);
        Hide(model);
    }
    for (int i = 0; i < kDigToolCount; ++i) {
        SceneObject* m = ToolModel(w, "ToolsHand" + std::to_string(i), hand, {}, {-10, 0, 0},
                                   kToolLooks[i].color);
        Hide(m);
        b.gm->ToolsHand.push_back(m);
    }
    // Held low at the right, clear of where the player looks.
    SceneObject* detonator = kit::Block(w, "Bombstart", cam, {0.3f, -0.36f, 0.6f},
                                        {0.1f, 0.06f, 0.14f}, kButtonRed, Body::None);
    Hide(detonator);

    auto* dm = cam->AddComponent<DiggingManagement>();
    b.digging = dm;
    dm->GameHandler = b.gm;
    dm->Toolls = {shovel, drill};
    dm->Toolparent = hand;
    dm->Bombstart = detonator;
    dm->rayDistance = dig_layout::kAimRange;
    dm->layerMask = kAimMask;
    dm->speed = 2;

    auto* interaction = player->AddComponent<PlayerInteraction>();
    interaction->interactionRange = dig_layout::kInteractionRange;
    interaction->interactableLayer = kLookMask;
    interaction->player = player;

    player->AddComponent<PlayerTrigger>()->PlayerMesh = body;

    auto* walker = player->AddComponent<FirstPersonWalker>();
    walker->cameraPivot = cam;
    walker->controller = cc;

    b.gm->MainPlayer = player;
    b.gm->DirectionArrow = arrow;
}

void BuildBedTools(Build& b) {
    World& w = b.world;
    SceneObject* holder = kit::Empty(w, "BedTools", b.cell, {-1.95f, 0.63f, 0.2f});
    SceneObject* rack = kit::Empty(w, "RackTools", b.cell, {-2.36f, 1.05f, 2.3f});
    for (int i = 0; i < kDigToolCount; ++i) {
        const float offset = 0.22f * static_cast<float>(i) - 0.33f;
        SceneObject* onBed = ToolModel(w, "ToolsBed" + std::to_string(i), holder, {offset, 0, 0},
                                       {0, 0, 0}, kToolLooks[i].color);
        // Offered tools hang blade-up on the rack by the shop board.
        SceneObject* offer = ToolModel(w, "toolsRewardGP" + std::to_string(i), rack,
                                       {0, 0, offset * 1.2f}, {-90, 0, 0}, kToolLooks[i].color);
        b.gm->ToolsBed.push_back(onBed);
        b.gm->toolsRewardGP.push_back(offer);
    }
}

// --- the treasures and the table -----------------------------------------------------------------

SceneObject* TreasureModel(World& w, const TreasureDef& t, std::string name, SceneObject* parent,
                           Vec3 position, Body body) {
    return kit::Box(w, std::move(name), parent, position, t.size, t.color, body);
}

void BuildTreasures(Build& b) {
    World& w = b.world;
    SceneObject* buried = kit::Empty(w, "Treasures");
    int index = 0;
    for (const TreasureDef& t : kTreasures) {
        Vec3 at{t.position.x, -kTreasureCover - t.size.y / 2, t.position.z};
        SceneObject* o =
            TreasureModel(w, t, "Treasure" + std::to_string(index++), buried, at, Body::Solid);
        o->SetTag("CollectTreasure");
        o->SetLayer(kTreasure);
        // Each treasure lies on a slab of packed earth: one that a nearby carve shakes loose
        // while it is still covered stays where it was (and comes to light with the next carve
        // above it) instead of sinking away under the ground. Seen at the bottom of the hole
        // it is the pit's dark floor.
        kit::Box(w, "TreasureSlab" + std::to_string(index - 1), buried,
                 {at.x, at.y - t.size.y / 2 - 0.03f, at.z},
                 {t.size.x + 0.5f, 0.06f, t.size.z + 0.5f}, kPitFloor);
        auto* rb = o->AddComponent<Rigidbody>();
        rb->mass = kTreasureMass;
        rb->isKinematic = true;
        rb->useGravity = false;
        auto* spec = o->AddComponent<CollectableObjects>();
        spec->type = 0;
        spec->ObjectID = t.id;
        spec->ObjectName = t.name;
        spec->ObjectDetails = t.details;
        spec->ObjectPrice = t.price;
        spec->ObjectSalePrice = t.salePrice;
        spec->visual.name = t.sprite;
    }
}

void BuildTable(Build& b) {
    World& w = b.world;
    SceneObject* tableObject = b.gm->TablePlace.get();
    auto* tm = tableObject->AddComponent<TableManager>();
    b.table = tm;
    SceneObject* places = kit::Empty(w, "TableSlots");
    for (int i = 0; i < 3; ++i) {
        SceneObject* slot =
            kit::Empty(w, "tableSlots" + std::to_string(i), places,
                       {1.95f, 0.9f, 0.1f + 0.5f * static_cast<float>(i)}, {0, 90, 0});
        tm->tableSlots.push_back(slot);
    }
    // Sold loot flies through the open door to the waiting officer.
    tm->salePoint = kit::Empty(w, "salePoint", nullptr, {0, 1.1f, 4.2f});
    for (const TreasureDef& t : kTreasures) {
        TableManager::ItemData item;
        item.itemID = t.id;
        const TreasureDef* def = &t;
        item.itemTemplate.name = std::string(t.name) + " (table)";
        item.itemTemplate.build = [def](World& world) {
            return TreasureModel(world, *def, std::string(def->name), nullptr, {}, Body::None);
        };
        tm->allItems.push_back(std::move(item));
    }
}

// --- the police ----------------------------------------------------------------------------------

// The officer: walks on the navigation mesh, plays his five states; child 1 is his body's
// capsule (it never stands in a ray's way), children 2 and 3 the loot he carries away,
// "PoliceObby" opens his offer and "Plane", his clipboard, the agreement.
SceneObject* BuildOfficer(World& w) {
    SceneObject* officer = w.CreateObject("Police");
    auto* agent = officer->AddComponent<NavMeshAgent>();
    agent->speed = 1.6f;
    agent->acceleration = 6;
    agent->angularSpeed = 360;
    agent->stoppingDistance = 0.3f;
    AnimatorControllerDef def;
    def.AddState("Idle", 2.f, true);
    def.AddState("Walk", 1.f, true);
    def.AddState("Run", 0.6f, true);
    def.AddState("Attack", 1.2f);
    def.AddState("Carry", 1.f, true);
    officer->AddComponent<Animator>(AnimatorController::Create(std::move(def), &w.log()));

    SceneObject* mesh =
        kit::Capsule(w, "PoliceMesh", officer, {0, 0.9f, 0}, 0.3f, 1.8f, kUniform, Body::None);
    kit::MakeSkinned(*mesh);
    kit::Sphere(w, "Head", mesh, {0, 0.75f, 0}, 0.14f, kSkin, Body::None);
    SceneObject* body =
        kit::Capsule(w, "PoliceBody", officer, {0, 0.9f, 0}, 0.3f, 1.8f, kUniform, Body::Solid);
    kit::RendererOf(*body)->SetEnabled(false);  // the mesh above draws him
    body->SetLayer(kIgnoreRaycastLayer);
    for (int i = 0; i < 2; ++i) {
        SceneObject* loot = kit::Block(w, "Loot" + std::to_string(i), officer,
                                       {i == 0 ? -0.35f : 0.35f, 1.0f, 0.25f},
                                       {0.25f, 0.18f, 0.25f}, kTreasures[i].color, Body::None);
        Hide(loot);
    }
    SceneObject* obby =
        kit::Box(w, "PoliceObby", officer, {0, 1.25f, 0}, {0.7f, 0.9f, 0.5f}, kUniform);
    obby->SetLayer(kInteractable);
    kit::RendererOf(*obby)->SetEnabled(false);
    SceneObject* clipboard = kit::Box(w, "Plane", officer, {0.38f, 1.05f, 0.32f},
                                      {0.22f, 0.3f, 0.03f}, Color{0.9f, 0.9f, 0.85f, 1});
    clipboard->SetLayer(kInteractable);
    return officer;
}

void BuildPolice(Build& b) {
    World& w = b.world;
    SceneObject* route = kit::Empty(w, "PoliceRoute");
    b.gm->Policespawnpoint = kit::Empty(w, "Policespawnpoint", route, {6.5f, 0, 4.5f}, {0, -90, 0});
    b.gm->PrisonPoint = {kit::Empty(w, "PrisonPoint0", route, {3.0f, 0, 4.4f}),
                         kit::Empty(w, "PrisonPoint1", route, {0, 0, 4.2f})};

    SceneObject* police = kit::Empty(w, "policeMan");
    auto* patrol = police->AddComponent<PolicePatrol>();
    b.patrol = patrol;
    patrol->policeTemplate.name = "Police";
    patrol->policeTemplate.build = [](World& world) { return BuildOfficer(world); };
    Hide(police);
    b.gm->policeMan = police;
}

// --- zones, bombs, animals, trains, lights -------------------------------------------------------

void BuildZones(Build& b) {
    World& w = b.world;
    SceneObject* zones = kit::Empty(w, "Zones");
    kit::Zone(w, "IndoorVolume", "IndoorVolume", zones, {0, 1.5f, 0}, {5.0f, 3.0f, 6.0f});
    kit::Zone(w, "SalePoint", "SalePoint", zones, {1.9f, 1, 2.4f}, {1.0f, 2, 1.0f});
    kit::Zone(w, "ShopPoint", "ShopPoint", zones, {-1.9f, 1, 2.4f}, {1.0f, 2, 1.0f});
    kit::Zone(w, "FreezerPoint", "FreezerPoint", zones, {1.7f, 1, -1.9f}, {1.4f, 2, 1.2f});
    // The intro cutscene waits at the far end of the corridor.
    kit::Zone(w, "Demo", "Demo", zones, {-7.0f, 1, 4.5f}, {1.5f, 2, 2.4f});
    b.gm->Healthtrigger = kit::Empty(w, "Healthtrigger", nullptr, {1.6f, 0, -2.0f});
    b.gm->inventorytrigger = kit::Empty(w, "inventorytrigger", nullptr, {1.2f, 0, 0.6f});
}

// The bomb stage of chapters 1 and 2: a pile of rocks in the back-left corner, a zone that
// offers the start button, and one set of bombs per chapter that blows the rocks away.
void BuildBombs(Build& b) {
    World& w = b.world;
    const bool bombChapter = b.chapter == 1 || b.chapter == 2;
    SceneObject* rocks = kit::Empty(w, "rocks", b.cell, {-1.95f, 0, -2.45f});
    const Vec3 rockAt[] = {
        {0, 0.3f, 0}, {0.35f, 0.2f, 0.1f}, {-0.1f, 0.2f, 0.35f}, {0.1f, 0.6f, 0}};
    // Rough stone, each squashed its own way: a heap of broken rock, not a pile of balls.
    const Vec3 rockShape[] = {{1.2f, 0.8f, 1.0f}, {0.9f, 0.7f, 1.2f}, {1.1f, 0.75f, 0.85f},
                              {0.8f, 0.6f, 0.9f}};
    for (int i = 0; i < 4; ++i)
        kit::Sphere(w, "Rock" + std::to_string(i), rocks, rockAt[i], 0.3f,
                    kit::Look{Color{0.46f, 0.42f, 0.37f, 1}, MaterialId::Concrete})
            ->SetLocalScale(rockShape[i]);
    rocks->SetActive(bombChapter);

    SceneObject* zone =
        kit::Zone(w, "StartBombs", "StartBombs", nullptr, {-1.6f, 1, -1.7f}, {1.2f, 2, 1.2f});
    SceneObject* marker = Marker(b, "BombMarker", {-1.95f, 1.4f, -2.45f});
    marker->SetActive(bombChapter);
    // Outside the bomb chapters nothing waits to be blown up.
    zone->SetActive(bombChapter);
    b.digging->BombTrigger = {zone, marker};

    for (int set = 0; set < 2; ++set) {
        SceneObject* holder = kit::Empty(w, "Bombdown" + std::to_string(set));
        for (int i = 0; i < 2; ++i) {
            Vec3 at{-1.6f + 0.5f * static_cast<float>(i), 0,
                    -2.0f - 0.3f * static_cast<float>(set)};
            SceneObject* bomb = kit::Empty(w, "Bomb" + std::to_string(i), holder, at);
            auto* fuse = bomb->AddComponent<bombexplode>();
            fuse->bombmesh = kit::Sphere(w, "bombmesh", bomb, {0, 0.15f, 0}, 0.15f,
                                         Color{0.1f, 0.1f, 0.1f, 1}, Body::None);
            fuse->trainmark = kit::Block(w, "trainmark", bomb, {0, 0.005f, 0}, {0.5f, 0.01f, 0.5f},
                                         Color{0.2f, 0.15f, 0.1f, 1}, Body::None);
            SceneObject* boom = kit::Sphere(w, "bombexplosion", bomb, {0, 0.5f, 0}, 0.8f,
                                            Color{1.0f, 0.55f, 0.1f, 0.8f}, Body::None);
            Hide(boom);
            fuse->bombexplosion = boom;
            fuse->rocks = rocks;
        }
        Hide(holder);
        b.digging->Bombdown.push_back(holder);
    }
}

// Rats running along the back wall; the kill button offers itself while one is aimed at.
void BuildAnimals(Build& b) {
    World& w = b.world;
    SceneObject* animals = kit::Empty(w, "Animals");
    const float lane[] = {-2.75f, -2.55f};
    for (int i = 0; i < 2; ++i) {
        SceneObject* rat = kit::Box(w, "Rat" + std::to_string(i), animals,
                                    {-1.2f + 2.4f * static_cast<float>(i), 0.07f, lane[i]},
                                    {0.12f, 0.12f, 0.3f}, Color{0.35f, 0.3f, 0.28f, 1});
        rat->SetTag("Animals");
        rat->SetLayer(kAnimals);
        auto* clips = rat->AddComponent<Animation>();
        clips->AddClip("run", 0.5f, WrapMode::Loop);
        clips->AddClip("die", 1.0f, WrapMode::ClampForever);
        clips->clip = "run";
        AddSource(*rat, Clip("RatSqueak", 0.5f), false, 1);
        auto* mover = rat->AddComponent<SplinePathMover>();
        mover->points = {{-1.2f, 0.07f, lane[i]}, {1.2f, 0.07f, lane[i]}};
        if (i == 1) std::reverse(mover->points.begin(), mover->points.end());
        mover->speed = 0.6f + 0.2f * static_cast<float>(i);
        mover->loop = true;
    }
}

// Two trains take turns on a loop of track behind the back wall; each stops at the station
// in view of the window.
void BuildTrains(Build& b) {
    World& w = b.world;
    SceneObject* railway = kit::Empty(w, "Railway");
    kit::Block(w, "Track", railway, {0, -0.05f, -12}, {90, 0.1f, 1.6f}, Color{0.3f, 0.25f, 0.2f, 1},
               Body::None);
    kit::Block(w, "Platform", railway, {0, 0.3f, -10.5f}, {14, 0.6f, 1.6f}, kConcrete, Body::None);

    SceneObject* system = kit::Empty(w, "TrainSystem");
    AddSource(*system, {}, false, 1);
    auto* trains = system->AddComponent<TrainSystem>();
    trains->voices = {Clip("TrainRunning", 8.f), Clip("TrainBrake", 3.f)};
    const Color bodies[2] = {{0.6f, 0.1f, 0.1f, 1}, {0.1f, 0.35f, 0.6f, 1}};
    for (int set = 0; set < 2; ++set) {
        SceneObject* train =
            kit::Empty(w, "TrainSet" + std::to_string(set), nullptr, {-45, 0, -12});
        for (int car = 0; car < 3; ++car)
            kit::Block(w, "Car" + std::to_string(car), train, {0, 1.4f, -4.2f * car},
                       {2.6f, 2.6f, 4.0f}, bodies[set], Body::None);
        auto* mover = train->AddComponent<SplinePathMover>();
        // In from the left, the station under the window, out to the right and back behind.
        mover->points = {{-45, 0, -12}, {0, 0, -12}, {45, 0, -12}, {45, 0, -40}, {-45, 0, -40}};
        mover->speed = 8;
        mover->loop = true;
        TrainSystem::AddStationStop(*mover, 1);
        trains->Trains.push_back(train);
    }
}

// One indoor and one outdoor light per chapter; only the chapter's own pair is on.
void BuildLights(Build& b, PlayerTrigger& trigger) {
    World& w = b.world;
    SceneObject* sets = kit::Empty(w, "ChapterLights");
    struct Pair {
        float indoor, outdoor;
        Color sky;
    };
    const Pair pairs[4] = {{1.0f, 1.8f, {1.0f, 0.96f, 0.85f, 1}},
                           {0.9f, 1.2f, {0.95f, 0.8f, 0.6f, 1}},
                           {0.9f, 1.0f, {0.8f, 0.8f, 0.9f, 1}},
                           {1.0f, 1.5f, {0.45f, 0.5f, 0.8f, 1}}};
    for (int c = 0; c < 4; ++c) {
        SceneObject* set = kit::Empty(w, "Chapter" + std::to_string(c), sets);
        SceneObject* in = kit::Empty(w, "Indoorlight" + std::to_string(c), set, {0, 2.8f, 0});
        auto* bulb = in->AddComponent<Light>();
        bulb->type = LightType::Point;
        bulb->intensity = pairs[c].indoor;
        bulb->range = 8;
        bulb->color = Color{1.0f, 0.9f, 0.7f, 1};
        // The bulb the light comes from, under the ceiling (drawn glowing in its socket).
        kit::Sphere(w, "Glass", in, {}, 0.07f, bulb->color, Body::None);
        SceneObject* out =
            kit::Empty(w, "outdoorLight" + std::to_string(c), set, {0, 10, -10}, {50, -30, 0});
        auto* sun = out->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->intensity = pairs[c].outdoor;
        sun->color = pairs[c].sky;
        set->SetActive(c == b.chapter);
        trigger.Indoorlight.push_back(bulb);
        trigger.outdoorLight.push_back(sun);
    }
}

// --- managers ------------------------------------------------------------------------------------

void BuildManagers(Build& b) {
    World& w = b.world;
    SceneObject* manager = kit::Empty(w, "GameManager");
    b.gm = manager->AddComponent<GameManager>();
    b.countdown = manager->AddComponent<PoliceActivation>();

    SceneObject* music = kit::Empty(w, "MusicgamePlay", manager);
    b.gm->MusicgamePlay = AddSource(*music, {}, true);
    b.gm->MusicClipgamePlay = {Clip("PrisonTheme", 96.f), Clip("DigTheme", 118.f)};
    SceneObject* sound = kit::Empty(w, "SoundgamePlay", manager);
    b.gm->SoundgamePlay = AddSource(*sound);
    b.gm->SoundClipgamePlay = {Clip("ButtonClick", 0.3f), Clip("ButtonBack", 0.3f),
                               Clip("TreasureCollect", 0.8f), Clip("EnergyRefill", 1.2f)};

    b.missions = kit::Empty(w, "MissionManager")->AddComponent<MissionManager>();

    // The rewarded-advert grants the cell's buttons and its phone and shop ask for (by type),
    // with the reward-code dispatcher: on this always-active object it has found the
    // advertising manager whatever the HUD shows, so a code works from the scene's start.
    SceneObject* grants = kit::Empty(w, "RewardedVideoAdz");
    grants->AddComponent<RewardedVideoAdz>();
    grants->AddComponent<RewardedLoadingAds>();

    auto* chapters = kit::Empty(w, "AdditiveScene")->AddComponent<AdditiveScene>();
    chapters->scenenames.assign(std::begin(kDigChapterScenes), std::end(kDigChapterScenes));
    chapters->setActive = false;
}

// The tutorial, in the order the finishing actions expect.
void BuildMissions(Build& b) {
    struct Step {
        const char* title;
        const char* description;
        SceneObject* marker;
    };
    const Step steps[8] = {
        {"Take the shovel", "Look at your bed and press Interact to take the shovel hidden there.",
         b.markerBed},
        {"Fold the carpet",
         "Look at the carpet and press Interact to fold it away from the dig spot.",
         b.markerCarpet},
        {"Fill your bag",
         "Dig the floor and collect the treasures. When the bag is full, try to collect one more.",
         nullptr},
        {"Lay out the loot",
         "Look at the table and press Interact to lay your treasures out on it.", b.markerTable},
        {"Hide the shovel", "Put the shovel back under the bed before the guard sees it.",
         b.markerBed},
        {"Cover the hole", "Unfold the carpet over the hole.", b.markerCarpet},
        {"Call the guard", "Knock on the cell door to call the guard.", b.markerDoor},
        {"Sell to the guard", "Look at the guard and sell him your treasures.", nullptr},
    };
    for (int i = 0; i < 8; ++i) {
        Mission m;
        m.missionId = i;
        m.missionName = steps[i].title;
        m.missionDescription = steps[i].description;
        // Missions that point at the same object share its marker.
        m.arrowTarget = steps[i].marker;
        b.missions->missions.push_back(std::move(m));
    }
}

// The extensions of one world, in the order they were added.
struct DigSceneExtensions {
    std::vector<std::pair<std::string, DigSceneExtension>> list;
};

}  // namespace

// --- public --------------------------------------------------------------------------------------

void AddDigSceneExtension(World& world, std::string name, DigSceneExtension extension) {
    auto& list = world.Context<DigSceneExtensions>().list;
    for (auto& entry : list)
        if (entry.first == name) {
            entry.second = std::move(extension);
            return;
        }
    list.emplace_back(std::move(name), std::move(extension));
}

void BuildDigScene(World& world, Scene& scene) {
    Build b{world, scene};
    b.chapter = world.prefs().GetInt(keys::SelectMode, 0);

    BuildManagers(b);
    BuildCell(b);
    BuildFurniture(b);
    BuildPlayer(b);
    BuildBedTools(b);
    BuildTreasures(b);
    BuildTable(b);
    BuildPolice(b);
    BuildZones(b);
    BuildBombs(b);
    BuildAnimals(b);
    BuildTrains(b);
    BuildLights(b, *b.player->GetComponent<PlayerTrigger>());
    BuildHud(b);
    BuildPanels(b);
    BuildMissions(b);

    // Props that appear a moment after the scene starts.
    SceneObject* props = kit::Empty(world, "propsobject", b.cell);
    kit::Block(world, "Bucket", props, {2.1f, 0.2f, 2.5f}, {0.35f, 0.4f, 0.35f}, kSteel);
    kit::Block(world, "Books", props, {-1.95f, 0.66f, -0.35f}, {0.3f, 0.12f, 0.22f},
               Color{0.2f, 0.3f, 0.6f, 1}, Body::None);
    Hide(props);
    b.gm->propsobject = props;

    DigSceneParts parts;
    parts.world = &world;
    parts.scene = &scene;
    parts.gameManager = b.gm;
    parts.digging = b.digging;
    parts.missions = b.missions;
    parts.hud = b.hud;
    parts.panels = b.panels;
    parts.shopPanel = b.gm->Shoppanel.get();
    parts.phone = b.phone;
    parts.toolScreen = b.toolScreen;
    parts.player = b.player;
    for (const auto& [name, extension] : world.Context<DigSceneExtensions>().list)
        if (extension) extension(parts);
}

void RegisterDigScenes(World& world) {
    world.RegisterScene(
        kDigSceneName, [](World& w, Scene& s) { BuildDigScene(w, s); }, 0.8f);
    for (int chapter = 0; chapter < 4; ++chapter)
        world.RegisterScene(
            kDigChapterScenes[chapter],
            [chapter](World& w, Scene& s) { BuildDigChapterScene(w, s, chapter); }, 0.3f);
}

}  // namespace cb
