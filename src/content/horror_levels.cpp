// The eleven levels of "GamePlay_Horror": an abandoned prison wing at night, one area per
// level along x. Each level's shell (floors, walls, ceilings, fixed furniture) stands in "Env"
// so that the navigation mesh covers every level when the scene loads (level 3 is placed 8 s
// after that); what the level plays with stands in its set-up, inactive until it is played.
//
// Each set-up has a spawn point, a trigger zone (the level manager changes its picture when any
// zone fires), a bed or chest on the stalker's route, the stalker's waypoints and an exit zone
// "Dest" where the level's story (horror_story.cpp) ends.
// Differences from the level briefs: the stalker stands in horror_stalkers.cpp; where a brief
// ends with `Complete` or a checkpoint chain, the exit zone stands at the end of that chain's
// route.

#include <string>
#include <vector>

#include "content/horror_build.h"
#include "content/kit.h"
#include "horror/collide_event.h"
#include "horror/hide_place.h"
#include "horror/horror_game_manager.h"
#include "horror/puzzle.h"
#include "horror/trigger_events.h"
#include "interaction/door.h"
#include "interaction/interact_call_event.h"
#include "interaction/lock.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/fx/light.h"
#include "platform/nav/nav.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace cb::horror_build {

namespace {

using kit::Body;

// The door leaf's swing, from the clip its animation plays: "OpenA" turns it +90 degrees,
// "OpenB" -90, the closing clips back to 0, "TryOpen" rattles. A leaf that became a free
// physics body (its last lock opened) is left to physics.
class DoorSwing : public GameBehaviour {
    CB_BEHAVIOUR(DoorSwing)
public:
    Ref<Animation> clips;
    Ref<Rigidbody> body;
    Ref<Door> door;
    Ref<NavMeshObstacle> way;  // the doorway's patch of the keeper's mesh
    float yaw = 0;  // the leaf's yaw relative to its frame

    void LateUpdate() override {
        ShutWayWhileHeld();
        Animation* a = clips.get();
        if (!a) return;
        if (Rigidbody* rb = body.get(); rb && !rb->isKinematic) return;
        const std::string& clip = a->playingClip();
        if (clip.empty()) return;
        const float t = a->Time(clip) / std::max(a->ClipLength(clip), 1e-3f);
        if (clip == "OpenA") yaw = 90 * t;
        else if (clip == "OpenB") yaw = -90 * t;
        else if (clip == "CloseA") yaw = 90 * (1 - t);
        else if (clip == "CloseB") yaw = -90 * (1 - t);
        else if (clip == "TryOpen") yaw = 3 * std::sin(t * 6.2832f * 3);
        object()->SetLocalRotation(Quat::Euler({0, base_ + yaw, 0}));
    }
    void Awake() override {
        base_ = object()->localEulerAngles().y;
        ShutWayWhileHeld();
    }
    // The keeper opens a closed door, or unlocks it with its key, but a padlocked one stops
    // him: while locks hold it, its doorway is out of his mesh and he paths around or waits.
    void ShutWayWhileHeld() {
        Door* d = door.get();
        NavMeshObstacle* w = way.get();
        if (!d || !w) return;
        const bool held = d->locksCount != 0;
        if (w->enabled() != held) w->SetEnabled(held);
    }

private:
    float base_ = 0;
};

// What a solved puzzle changes: shows or hides one object (the grate's bars go, a key appears).
class PuzzleReward : public GameBehaviour {
    CB_BEHAVIOUR(PuzzleReward)
    CB_OPS(PuzzleReward, Apply)
public:
    Ref<SceneObject> target;
    bool show = false;
    void Apply() {
        if (SceneObject* t = target.get()) t->SetActive(show);
    }
};

// One level's builder: the shell goes to `area` (in "Env"), the rest to `setup`.
struct Level {
    World& w;
    GameBehaviour& winner;  // told "winOp" when the player reaches the exit
    const char* winOp;  // null: a story level, whose steps decide the end
    int index;
    SceneObject* area;
    SceneObject* setup;
    LevelParts parts;
    int zones = 0;

    void Rooms(const std::vector<Room>& rooms, const std::vector<Doorway>& doorways) {
        BuildRooms(w, area, rooms, doorways);
    }
    // Fixed furniture: blocks the player, the stalker and the navigation mesh.
    SceneObject* Prop(const std::string& name, Vec3 at, Vec3 size, kit::Look color) {
        SceneObject* o = kit::Block(w, name, area, at, size, color);
        o->GetComponent<BoxCollider>()->navigation = NavContribution::Obstacle;
        return o;
    }
    void Bulb(Vec3 at, float intensity = 0.7f, Color color = Color{1, 0.85f, 0.6f, 1}, float range = 9) {
        SceneObject* o = kit::Empty(w, "Bulb" + std::to_string(bulbs_++), setup, at);
        auto* light = o->AddComponent<Light>();
        light->type = LightType::Point;
        light->intensity = intensity;
        light->color = color;
        light->range = range;
        kit::Sphere(w, "Glass", o, {}, 0.08f, kit::Look{Color{color.r, color.g, color.b, 1}, MaterialId::Lamp},
                    Body::None);
    }
    void Spawn(Vec3 at, float yaw) {
        // The spawn point is where the body's centre stands: 1 m above the floor.
        parts.spawn = kit::Empty(w, "PlayerPosition" + std::to_string(index), nullptr,
                                 HorrorLevelOrigin(index) + at + Vec3{0, 1.0f, 0}, {0, yaw, 0});
    }
    void Waypoints(const std::vector<Vec3>& points) {
        SceneObject* holder = kit::Empty(w, "Waypoints", setup);
        for (size_t i = 0; i < points.size(); ++i)
            kit::Empty(w, "Waypoint" + std::to_string(i), holder, points[i]);
    }
    HidePlace* Hide(const std::string& name, Vec3 at, float yaw, bool chest) {
        HidePlace* place = BuildHidePlace(w, name, setup, at, yaw, chest);
        // Pressing "Interact" on it hides the player (the interaction event calls it).
        auto* use = place->object()->AddComponent<InteractCallEvent>();
        use->interactEvent.Bind(place, "Interact");
        return place;
    }
    SceneObject* Key(const std::string& name, Vec3 at, int kind = kKeyItem) {
        SceneObject* key = BuildItem(w, name, setup, at, kind, kBrass);
        if (!parts.key) parts.key = key;
        return key;
    }
    // A named thing the story steps answer to ("Doll", "Food", "Cup", "CardBoardRegister").
    SceneObject* StoryProp(const std::string& name, Vec3 at, Vec3 size, kit::Look color) {
        SceneObject* o = kit::Empty(w, name, setup, at);
        o->SetTag(kHorrorInteractTag);
        o->SetLayer(horror_layers::kInteract);
        kit::Block(w, "Base", o, {}, size, color);
        kit::Block(w, "Model", o, {0, size.y * 0.5f + 0.1f, 0}, size * 0.6f, color, Body::None);
        return o;
    }
    // A leaf on a hinge at `at` (the doorway's side post), closing a doorway `width` wide along
    // x (or along z when `alongZ`), with side A facing -z (or -x).
    Door* DoorAt(const std::string& name, Vec3 at, bool alongZ, float width = kDoorwayWidth) {
        SceneObject* hinge = kit::Empty(w, name, setup, at, {0, alongZ ? -90.f : 0.f, 0});
        hinge->SetLayer(horror_layers::kInteract);
        auto* clips = hinge->AddComponent<Animation>();
        clips->playAutomatically = false;
        for (const char* clip : {"OpenA", "OpenB", "CloseA", "CloseB"}) clips->AddClip(clip, 0.8f);
        clips->AddClip("TryOpen", 0.5f);
        auto* door = hinge->AddComponent<Door>();
        door->animationDoor = clips;
        door->openNameA = "OpenA";
        door->openNameB = "OpenB";
        door->closeNameA = "CloseA";
        door->closeNameB = "CloseB";
        door->tryOpenName = "TryOpen";
        door->openSound = AudioClip("door_open", 0.8f);
        door->closeSound = AudioClip("door_close", 0.8f);
        door->tryOpenSound = AudioClip("door_locked", 0.5f);
        door->unlockSound = AudioClip("door_unlock", 0.5f);
        auto* body = hinge->AddComponent<Rigidbody>();
        body->isKinematic = true;
        body->constraints = RigidbodyConstraints::FreezePosition | RigidbodyConstraints::FreezeRotationX |
                            RigidbodyConstraints::FreezeRotationZ;
        auto* swing = hinge->AddComponent<DoorSwing>();
        swing->clips = clips;
        swing->body = body;
        swing->door = door;
        // The doorway's patch of the mesh, on a frame that stays put while the leaf swings.
        SceneObject* way = kit::Empty(w, name + "Way", setup, at, {0, alongZ ? -90.f : 0.f, 0});
        auto* patch = way->AddComponent<NavMeshObstacle>();
        patch->center = {width * 0.5f, 1.0f, 0};
        patch->size = {width, 2.4f, 0.5f};
        patch->SetEnabled(false);
        swing->way = patch;
        SceneObject* leaf = kit::Block(w, "Leaf", hinge, {width * 0.5f, 1.05f, 0}, {width, 2.1f, 0.06f}, kWood);
        leaf->GetComponent<BoxCollider>()->navigation = NavContribution::None;
        for (int side = 0; side < 2; ++side) {
            SceneObject* face = kit::Empty(w, side == 0 ? "SideA" : "SideB", leaf, {0, 0, side == 0 ? -0.045f : 0.045f});
            face->SetTag(kHorrorInteractTag);
            face->SetLayer(horror_layers::kInteract);
            auto* c = face->AddComponent<BoxCollider>();
            c->size = {width * 0.9f, 2.0f, 0.02f};
            c->navigation = NavContribution::None;
            auto* sides = face->AddComponent<DoorSiders>();
            sides->doorSideID = side;
            sides->genDoor = door;
        }
        return door;
    }
    Lock* LockOn(Door* door, const std::string& name, Vec3 at, int needItem) {
        SceneObject* o = kit::Block(w, name, setup, at, {0.12f, 0.16f, 0.06f}, kSteel);
        o->SetTag(kHorrorInteractTag);
        o->SetLayer(horror_layers::kInteract);
        o->AddComponent<Rigidbody>()->isKinematic = true;
        auto* clips = o->AddComponent<Animation>();
        clips->playAutomatically = false;
        clips->AddClip("Unlock", 0.4f);
        auto* lock = o->AddComponent<Lock>();
        lock->door = door;
        lock->needItem = needItem;
        lock->removeAfterOpen = true;
        lock->playItemAnim = true;
        lock->itemAnimation = "KeyTurn";
        lock->unlockAnim = "Unlock";
        lock->unlockSound = AudioClip("padlock_open", 0.4f);
        if (door) {
            ++door->locksCount;
            if (auto* swing = door->object()->GetComponent<DoorSwing>()) swing->ShutWayWhileHeld();
        }
        return lock;
    }
    // A 3 x 3 sliding-block puzzle in a frame at `at` facing `yaw`, cells 0.25 m apart, the
    // empty cell's home last; it shuffles itself before its first frame. A board laid out in
    // home order counts as solved before it could shuffle, so the tiles start a few slides
    // away from home (the empty cell walked 8, 5, 4, 3, 6, 7, 4, 1).
    Puzzle* PuzzleAt(Vec3 at, float yaw) {
        SceneObject* frame = kit::Empty(w, "Puzzle", setup, at, {0, yaw, 0});
        kit::Block(w, "Board", frame, {0, 0, 0.05f}, {0.85f, 0.85f, 0.04f}, kWood, Body::None);
        auto* puzzle = frame->AddComponent<Puzzle>();
        puzzle->randomize = true;
        constexpr int kCells = 9;
        int cellOf[kCells];  // where each tile (and, last, the empty cell) starts
        for (int i = 0; i < kCells; ++i) cellOf[i] = i;
        for (const int to : {5, 4, 3, 6, 7, 4, 1}) {
            for (int& c : cellOf)
                if (c == to) c = cellOf[kCells - 1];
            cellOf[kCells - 1] = to;
        }
        for (int home = 0; home < kCells; ++home) {
            const int cell = cellOf[home];
            const Vec3 pos{0.25f * static_cast<float>(cell % 3 - 1), 0.25f * static_cast<float>(1 - cell / 3), 0};
            const bool empty = home == kCells - 1;
            SceneObject* tile = empty ? kit::Empty(w, "Empty", frame, pos)
                                      : kit::Block(w, "Tile" + std::to_string(home), frame, pos, {0.22f, 0.22f, 0.05f},
                                                   Color{0.45f + 0.05f * static_cast<float>(home), 0.35f, 0.2f, 1});
            auto* block = tile->AddComponent<PuzzleBlock>();
            block->puzzle = puzzle;
            block->ID = cell;
            if (empty) {
                puzzle->emptyPuzzle = block;
                continue;
            }
            puzzle->blocks.push_back(block);
            tile->SetTag(kHorrorInteractTag);
            tile->SetLayer(horror_layers::kInteract);
            tile->AddComponent<InteractCallEvent>()->interactEvent.Bind(block, "PuzzleMoveBlock");
        }
        return puzzle;
    }
    // A zone that fires once when the player walks in; every zone changes the manager's picture.
    TriggerEvents* ZoneAt(const std::string& name, Vec3 at, Vec3 size) {
        SceneObject* o = kit::Zone(w, name, "Untagged", setup, at, size);
        ++zones;
        return o->AddComponent<TriggerEvents>();
    }
    // The level's end. Walking into the kit level's wins it; a story level's is a "Dest" zone
    // its story steps arm last (horror_story.cpp).
    void Exit(Vec3 at, Vec3 size = {2, 2, 2}) {
        if (winOp)
            ZoneAt("Dest", at + Vec3{0, 1, 0}, size)->interactEvent.Bind(&winner, winOp);
        else
            kit::Zone(w, "Dest", "Dest", setup, at + Vec3{0, 1, 0}, size);
        kit::Block(w, "DestMark", setup, at + Vec3{0, 0.01f, 0}, {size.x, 0.02f, size.z}, Color{0.5f, 0.1f, 0.1f, 1},
                   Body::None);
    }
    // A loose prop that clatters when knocked over.
    void Loose(const std::string& name, Vec3 at, Vec3 size, kit::Look color) {
        SceneObject* o = kit::Block(w, name, setup, at, size, color);
        o->GetComponent<BoxCollider>()->navigation = NavContribution::None;
        o->AddComponent<Rigidbody>()->mass = 0.5f;
        o->AddComponent<CollideEvent>()->collideSound = AudioClip("clatter", 0.4f);
    }

    int bulbs_ = 0;
};

// --- level 0: two cells and a corridor ------------------------------------------------------------
// The player wakes in cell A; the key lies in the drawer; the cell door is locked with it; the
// corridor leads to the exit. Cell B has a bed to hide under.
void Level0(Level& l) {
    l.Rooms({{"CellA", 0, 1, 4, 5}, {"CellB", 0, 8, 4, 12}, {"Corridor", 4, 0, 7, 15, kTiles}},
            {{4, 3}, {4, 10}});
    l.Prop("Desk", {0.6f, 0.4f, 4.4f}, {1.0f, 0.8f, 0.6f}, kWood);
    l.Prop("Toilet", {3.5f, 0.25f, 1.5f}, {0.5f, 0.5f, 0.5f}, kTiles);
    l.Prop("Sink", {2.6f, 0.425f, 1.2f}, {0.5f, 0.85f, 0.4f}, kTiles);
    l.Spawn({1.5f, 0, 2.2f}, 90);
    l.Hide("Bed", {1.0f, 0, 2.2f}, 0, false);
    l.Hide("BedB", {1.0f, 0, 10.0f}, 0, false);
    l.Key("Key", {0.6f, 0.85f, 4.4f});
    Door* cell = l.DoorAt("CellDoor", {4, 0, 2.2f}, true);
    cell->locked = true;
    cell->keyID = kKeyItem;
    l.DoorAt("CellDoorB", {4, 0, 9.2f}, true);
    BuildItem(l.w, "Bottle", l.setup, {6.4f, 0.15f, 5}, kBottle, Color{0.2f, 0.4f, 0.2f, 1});
    l.Bulb({2, 2.7f, 3});
    l.Bulb({5.5f, 2.7f, 7}, 0.5f, Color{0.7f, 0.9f, 0.7f, 1});
    l.Bulb({5.5f, 2.7f, 13}, 0.4f);
    l.ZoneAt("CorridorScare", {5.5f, 1, 7}, {3, 2, 1});
    // The keeper's post is entry 1, the corridor's dead end by the cells.
    l.Waypoints({{5.5f, 0, 13.5f}, {5.5f, 0, 0.8f}});
    l.Exit({5.5f, 0, 14});
}

// --- level 1: kitchen and pantry ----------------------------------------------------------------
void Level1(Level& l) {
    l.Rooms({{"Kitchen", 0, 0, 9, 7, kTiles}, {"Pantry", 9, 1, 13, 6}, {"Passage", 3, 7, 5, 13}},
            {{9, 3.5f}, {4, 7}});
    l.Prop("Counter", {4.5f, 0.45f, 0.5f}, {7, 0.9f, 0.8f}, kSteel);
    l.Prop("Table", {4.5f, 0.4f, 3.8f}, {2.4f, 0.8f, 1.2f}, kWood);
    l.Prop("Shelves", {11, 1.0f, 5.6f}, {3.6f, 2.0f, 0.6f}, kWood);
    l.Spawn({1.2f, 0, 5.8f}, 135);
    // A rack beside the waking corner keeps it out of sight from the pantry door.
    l.Prop("Rack", {2.6f, 1.0f, 5.6f}, {0.5f, 2.0f, 1.4f}, kSteel);
    l.StoryProp("Food", {2.5f, 1.0f, 0.5f}, {0.4f, 0.2f, 0.3f}, Color{0.6f, 0.4f, 0.1f, 1});
    l.StoryProp("Cup", {4.8f, 0.9f, 3.8f}, {0.12f, 0.15f, 0.12f}, Color{0.8f, 0.8f, 0.75f, 1});
    for (int i = 0; i < 4; ++i)
        l.Loose("Pot" + std::to_string(i), {1.0f + 0.9f * static_cast<float>(i), 1.05f, 0.5f}, {0.3f, 0.2f, 0.3f}, kSteel);
    l.Hide("Chest", {11, 0, 2}, 0, true);  // opening toward the pantry's middle
    l.Bulb({4.5f, 2.7f, 3.5f});
    l.Bulb({11, 2.7f, 3.5f}, 0.4f);
    l.ZoneAt("PantryDraft", {10.5f, 1, 3.5f}, {1, 2, 2});
    l.Waypoints({{12.4f, 0, 4.6f}, {7.5f, 0, 5.5f}, {11, 0, 3.5f}, {5.5f, 0, 1.8f}});
    l.Exit({4, 0, 12});
}

// --- level 2: laundry with the sliding-block puzzle -----------------------------------------------
// Solving the puzzle takes the bars off the grate; the duct behind it is too low to walk.
void Level2(Level& l) {
    l.Rooms({{"Laundry", 0, 0, 8, 8}, {"Duct", 8, 3, 14, 5, kConcreteDark, 1.2f}, {"Drying", 14, 0, 18, 8}},
            {{8, 4, 2.0f}, {14, 4, 2.0f}});
    for (int i = 0; i < 3; ++i)
        l.Prop("Washer" + std::to_string(i), {1 + 1.3f * static_cast<float>(i), 0.5f, 7.4f}, {1.0f, 1.0f, 0.9f},
               Color{0.7f, 0.7f, 0.68f, 1});
    l.Spawn({2, 0, 2}, 45);
    l.Hide("Chest", {0.8f, 0, 4.5f}, 90, true);

    SceneObject* grate = kit::Empty(l.w, "Grate", l.setup, {7.9f, 0, 4});
    SceneObject* bars = kit::Block(l.w, "Bars", grate, {0, 0.6f, 0}, {0.1f, 1.2f, 2.0f}, kRust);
    bars->GetComponent<BoxCollider>()->navigation = NavContribution::None;
    auto* opener = grate->AddComponent<PuzzleReward>();
    opener->target = bars;

    // The puzzle: on the laundry's south wall, facing into the room.
    l.PuzzleAt({5.5f, 1.2f, 0.15f}, 180)->SolvedEvent.Bind(opener, "Apply");
    l.Bulb({4, 2.7f, 4}, 0.6f, Color{0.75f, 0.85f, 1, 1});
    l.Bulb({16, 2.7f, 4}, 0.4f);
    l.ZoneAt("DuctMouth", {11, 0.6f, 4}, {1, 1.2f, 2});
    // The keeper's post is entry 1, the corner by the washers, out of earshot of the puzzle.
    l.Waypoints({{2, 0, 6}, {6.5f, 0, 6.5f}});
    l.Exit({16, 0, 6});
}

// --- level 3: yard and guard post ---------------------------------------------------------------
void Level3(Level& l) {
    l.Rooms({{"Yard", 0, 0, 16, 12, kConcreteDark, 3.5f, false}, {"GuardPost", 16, 4, 20, 8}},
            {{16, 6}, {8, 12, 2.0f}});
    l.Prop("Bench", {5, 0.25f, 3}, {2.5f, 0.5f, 0.5f}, kWood);
    l.Prop("Desk", {19.3f, 0.4f, 6}, {0.8f, 0.8f, 1.6f}, kWood);
    l.Spawn({2, 0, 2}, 45);
    // Crates round the corner where the player comes to, chest high: they hide him from the
    // keeper's eyes but not the yard from his. The open yard sees everything else.
    l.Prop("Crates", {3.5f, 0.65f, 2.6f}, {1.2f, 1.3f, 1.6f}, kWood);
    l.Prop("CratesNorth", {2.2f, 0.65f, 3.9f}, {1.6f, 1.3f, 0.8f}, kWood);
    l.StoryProp("CardBoardRegister", {19.3f, 0.9f, 6}, {0.3f, 0.05f, 0.4f}, Color{0.6f, 0.5f, 0.35f, 1});
    l.Hide("Chest", {13, 0, 1}, 0, true);
    l.Bulb({8, 3.2f, 6}, 0.5f, Color{0.6f, 0.7f, 1, 1}, 12);
    l.Bulb({18, 2.7f, 6}, 0.7f);
    l.ZoneAt("YardSearchlight", {8, 1, 8}, {4, 2, 1});
    l.Waypoints({{17.0f, 0, 7.3f}, {13, 0, 10}, {13, 0, 3}, {3, 0, 10}});
    l.Exit({8, 0, 11});
}

// --- level 4: workshop --------------------------------------------------------------------------
// The store-room door is held by two padlocks; after the second it swings free.
void Level4(Level& l) {
    l.Rooms({{"Workshop", 0, 0, 10, 8}, {"StoreRoom", 10, 2, 14, 6}}, {{10, 4}});
    l.Prop("Workbench", {3, 0.45f, 7.4f}, {4, 0.9f, 0.8f}, kWood);
    l.Prop("Cabinet", {0.4f, 0.9f, 2}, {0.6f, 1.8f, 1.2f}, kSteel);
    l.Spawn({2, 0, 1.5f}, 0);
    l.Key("PadlockKeyA", {2.5f, 0.95f, 7.4f}, kPadlockKeyA);
    l.Key("PadlockKeyB", {0.8f, 1.85f, 2}, kPadlockKeyB);
    Door* door = l.DoorAt("StoreDoor", {10, 0, 3.2f}, true);
    l.LockOn(door, "PadlockTop", {9.92f, 1.5f, 4.5f}, kPadlockKeyA);
    l.LockOn(door, "PadlockBottom", {9.92f, 0.8f, 4.5f}, kPadlockKeyB);
    l.Hide("Chest", {7, 0, 0.6f}, 0, true);
    l.Bulb({5, 2.7f, 4});
    l.Bulb({12, 2.7f, 4}, 0.4f);
    l.ZoneAt("Sawdust", {5, 1, 4}, {2, 2, 2});
    // The store room is shut to him while the padlocks hold: his round ends at its door.
    l.Waypoints({{8, 0, 6.5f}, {8, 0, 1.5f}, {9.2f, 0, 4}});
    l.Exit({12.5f, 0, 4});
}

// --- level 5: chapel with the doll --------------------------------------------------------------
void Level5(Level& l) {
    l.Rooms({{"Nave", 0, 0, 8, 14, kWood, 4.5f}, {"Vestry", 8, 10, 11, 14}}, {{8, 12}});
    for (int row = 0; row < 4; ++row)
        for (int side = 0; side < 2; ++side)
            // A centre aisle 1.8 m wide, so the keeper can walk the nave.
            l.Prop("Pew" + std::to_string(row * 2 + side), {side ? 6.0f : 2.0f, 0.3f, 3 + 2.0f * static_cast<float>(row)},
                   {2.2f, 0.6f, 0.5f}, kWood);
    l.Prop("Altar", {4, 0.5f, 12.8f}, {2.4f, 1.0f, 1.0f}, Color{0.5f, 0.45f, 0.4f, 1});
    l.Spawn({4, 0, 1}, 0);
    l.StoryProp("Doll", {4, 1.15f, 12.8f}, {0.15f, 0.3f, 0.1f}, Color{0.8f, 0.7f, 0.6f, 1});
    l.Hide("Chest", {9.5f, 0, 13.2f}, 180, true);
    l.Bulb({4, 4, 12}, 0.6f, Color{1, 0.6f, 0.4f, 1});
    l.Bulb({4, 4, 4}, 0.3f);
    l.ZoneAt("Confessional", {4, 1, 9}, {3, 2, 1});
    l.Waypoints({{10, 0, 10.8f}, {1.5f, 0, 12.5f}, {6.5f, 0, 12.5f}, {9.6f, 0, 12}});
    l.Exit({9.5f, 0, 11});
}

// --- level 6: the cellar ------------------------------------------------------------------------
void Level6(Level& l) {
    l.Rooms({{"Cellar", 0, 0, 10, 10, kConcreteDark, 2.6f}, {"Coalroom", 10, 6, 13, 10, kConcreteDark, 2.6f}},
            {{10, 8}});
    for (int i = 0; i < 3; ++i) l.Prop("Barrel" + std::to_string(i), {1, 0.5f, 2 + 2.2f * static_cast<float>(i)}, {0.9f, 1.0f, 0.9f}, kRust);
    l.Spawn({5, 0, 1}, 0);
    l.Hide("Bed", {8.5f, 0, 2}, 180, false);  // its open side toward the cellar
    l.Bulb({5, 2.3f, 5}, 0.45f, Color{1, 0.5f, 0.3f, 1});
    l.ZoneAt("DripWater", {5, 1, 6}, {2, 2, 2});
    l.Waypoints({{5, 0, 8}, {8, 0, 8}, {5, 0, 3}, {2, 0, 8}});
    l.Exit({11.5f, 0, 8});
}

// --- level 7: infirmary -------------------------------------------------------------------------
void Level7(Level& l) {
    l.Rooms({{"Ward", 0, 0, 12, 6, kTiles}, {"Office", 0, 6, 6, 10}}, {{3, 6}});
    l.Prop("Cabinet", {5.5f, 0.9f, 9.6f}, {0.6f, 1.8f, 0.6f}, kSteel);
    l.Spawn({1, 0, 1}, 90);
    // A ward screen on the north of the corner where the player wakes, toward the office door.
    l.Prop("Screen", {1.2f, 1.0f, 2.6f}, {2.2f, 2.0f, 0.1f}, kCloth);
    // Along the south wall, their open side (where the keeper stands to check, where the player
    // climbs out) toward the ward.
    l.Hide("Bed", {3, 0, 1.2f}, 270, false);
    l.Hide("Bed2", {6, 0, 1.2f}, 270, false);
    l.Hide("Bed3", {9, 0, 1.2f}, 270, false);
    l.Bulb({6, 2.7f, 3}, 0.6f, Color{0.8f, 1, 0.9f, 1});
    l.Bulb({3, 2.7f, 8}, 0.4f);
    l.ZoneAt("Checkpoint", {6, 1, 4.5f}, {2, 2, 2});
    l.ZoneAt("LastCheckpoint", {3, 1, 8}, {2, 2, 2});
    l.Waypoints({{5.2f, 0, 7.4f}, {10.5f, 0, 4.5f}, {3, 0, 9}});
    l.Exit({1.2f, 0, 9});
}

// --- level 8: library stacks, dark --------------------------------------------------------------
void Level8(Level& l) {
    l.Rooms({{"Library", 0, 0, 14, 14, kWood}, {"Reading", 14, 5, 18, 9}}, {{14, 7}});
    for (int row = 0; row < 4; ++row)
        l.Prop("Stack" + std::to_string(row), {7, 1.1f, 2.5f + 3.0f * static_cast<float>(row)}, {10, 2.2f, 0.6f}, kWood);
    l.Spawn({1, 0, 1}, 45);
    l.Key("Key", {9.5f, 1.5f, 8.8f});
    Door* door = l.DoorAt("ReadingDoor", {14, 0, 6.2f}, true);
    door->locked = true;
    door->keyID = kKeyItem;
    l.Hide("Chest", {0.8f, 0, 13}, 90, true);
    l.Bulb({1, 2.7f, 1}, 0.3f);
    l.Bulb({16, 2.7f, 7}, 0.5f);
    l.ZoneAt("FallingBooks", {7, 1, 7}, {10, 2, 1});
    l.Waypoints({{13, 0, 13}, {13, 0, 4}, {13, 0, 10}, {1, 0, 10}});
    l.Exit({16.5f, 0, 7});
}

// --- level 9: the roof --------------------------------------------------------------------------
// The east edge has no parapet: dropping 3.5 m to the lower roof breaks the legs.
void Level9(Level& l) {
    SceneObject* upper = kit::Empty(l.w, "Upper", l.area, {0, 3.5f, 0});
    BuildRooms(l.w, upper, {{"Roof", 0, 0, 14, 10, kConcreteDark, 1.0f, false}}, {{14, 5, 10.2f}});
    l.Rooms({{"LowerRoof", 14, -2, 22, 12, kConcreteDark, 1.0f, false}}, {{14, 5, 10.2f}});
    l.Prop("WaterTank", {3, 3.5f + 1.0f, 8}, {2, 2, 2}, kRust);
    l.Spawn({1.5f, 3.5f, 1.5f}, 45);
    // A chimney stack and a vent round the spawn, open to the south-east: on the open roof
    // they are the only thing between the player and the keeper's round.
    l.Prop("Chimney", {3.0f, 3.5f + 0.65f, 2.3f}, {1.0f, 1.3f, 2.2f}, kConcreteDark);
    l.Prop("Vent", {1.3f, 3.5f + 0.65f, 3.4f}, {2.2f, 1.3f, 0.6f}, kConcreteDark);
    // A low parapet along the north edge: the roof's far bound stands out of the night, where
    // the open east edge is the drop.
    l.Prop("ParapetNorth", {7, 3.5f + 0.45f, 9.85f}, {14, 0.9f, 0.3f}, kConcrete);
    l.Hide("Chest", {7, 3.5f, 9.2f}, 180, true);
    l.Bulb({7, 6, 5}, 0.35f, Color{0.5f, 0.6f, 1, 1}, 14);
    l.Bulb({18, 2.5f, 5}, 0.35f, Color{0.5f, 0.6f, 1, 1}, 12);
    l.ZoneAt("Fruits", {10, 4.5f, 5}, {2, 2, 4});
    // The keeper keeps to the upper roof: the drop is the way to shake him off.
    l.Waypoints({{5.2f, 3.5f, 9.0f}, {12, 3.5f, 8.5f}, {7, 3.5f, 6}, {10, 3.5f, 2}});
    l.Exit({20, 0, 2});
}

// --- level 10: the gate -------------------------------------------------------------------------
// The gate is held by its padlock; the gate key hangs in the hut.
void Level10(Level& l) {
    l.Rooms({{"Courtyard", 0, 0, 12, 10, kConcreteDark, 4.0f, false}, {"Hut", 0, 10, 4, 14}, {"Road", 12, 3, 18, 7, kConcreteDark, 4, false}},
            {{2, 10}, {12, 5, 2.0f}});
    l.Prop("Cart", {6, 0.5f, 6}, {2, 1, 1}, kWood);
    l.Spawn({6, 0, 1}, 0);
    l.StoryProp("Doll", {6, 1.15f, 6}, {0.15f, 0.3f, 0.1f}, Color{0.8f, 0.7f, 0.6f, 1});
    l.Key("Key", {0.5f, 1.2f, 13.5f}, kGateKey);
    Door* gate = l.DoorAt("Gate", {12, 0, 4}, true, 2.0f);
    l.LockOn(gate, "GateLock", {11.9f, 1.1f, 5.6f}, kGateKey);
    l.Hide("Bed", {3, 0, 12}, 180, false);  // its open side toward the hut's middle
    l.Hide("Chest", {10.8f, 0, 8.5f}, 270, true);
    l.Bulb({11, 3.5f, 5}, 0.7f, Color{1, 0.8f, 0.5f, 1}, 10);
    l.Bulb({2, 2.7f, 12}, 0.4f);
    l.ZoneAt("GateBell", {9, 1, 5}, {1, 2, 3});
    l.Waypoints({{1.0f, 0, 11.3f}, {11, 0, 1}, {11, 0, 9}, {1, 0, 8}});
    l.Exit({16, 0, 5});
}


// --- the kit's level: three rooms of the block ----------------------------------------------------
// The player starts in a cell locked with the key in its desk; the hall, where the keeper walks,
// has the puzzle that reveals the padlock key, a chest and loose bottles; the office door is
// held by the padlock. Reaching the office wins.
void KitLevel(Level& l) {
    l.Rooms({{"Cell", 0, 0, 5, 5}, {"Hall", 5, 0, 15, 5, kTiles}, {"Office", 15, 0, 20, 5, kWood}},
            {{5, 2.5f}, {15, 2.5f}});
    l.Prop("Desk", {0.7f, 0.4f, 4.3f}, {1.2f, 0.8f, 0.7f}, kWood);
    l.Prop("Cabinet", {19.5f, 0.9f, 4.4f}, {0.8f, 1.8f, 0.8f}, kSteel);
    l.Spawn({2, 0, 1.5f}, 90);
    // The bed stands in the hall, not in the cell: a keeper who finds the player under it stays
    // beside it, and the respawn in the cell must not land in his arms.
    l.Hide("Bed", {6.2f, 0, 3.9f}, 90, false);
    l.Key("Key", {0.7f, 0.85f, 4.3f});
    Door* cell = l.DoorAt("CellDoor", {5, 0, 1.7f}, true);
    cell->locked = true;
    cell->keyID = kKeyItem;
    Door* office = l.DoorAt("OfficeDoor", {15, 0, 1.7f}, true);
    l.LockOn(office, "Padlock", {14.92f, 1.2f, 3.0f}, kPadlockKeyA);
    SceneObject* reward = l.Key("PadlockKey", {10, 1.0f, 4.6f}, kPadlockKeyA);
    reward->SetActive(false);
    auto* reveal = kit::Empty(l.w, "PuzzleReward", l.setup)->AddComponent<PuzzleReward>();
    reveal->target = reward;
    reveal->show = true;
    l.PuzzleAt({10, 1.3f, 4.85f}, 0)->SolvedEvent.Bind(reveal, "Apply");
    l.Prop("Shelf", {10, 0.5f, 4.6f}, {1.2f, 1.0f, 0.5f}, kWood);
    l.Hide("Chest", {7, 0, 0.6f}, 0, true);
    for (int i = 0; i < 3; ++i) l.Loose("Bottle" + std::to_string(i), {12 + 0.4f * static_cast<float>(i), 0.15f, 0.5f}, {0.1f, 0.3f, 0.1f}, Color{0.2f, 0.4f, 0.2f, 1});
    l.Bulb({2.5f, 2.7f, 2.5f}, 0.5f);
    l.Bulb({10, 2.7f, 2.5f}, 0.6f, Color{0.7f, 0.9f, 0.7f, 1});
    l.Bulb({17.5f, 2.7f, 2.5f}, 0.5f);
    l.ZoneAt("HallDraft", {8, 1, 2.5f}, {1, 2, 4});
    l.ZoneAt("Whisper", {13, 1, 2.5f}, {1, 2, 4});
    // The keeper walks the hall, clear of both doors (his door ray would open the cell's).
    l.Waypoints({{11, 0, 2.5f}, {13.5f, 0, 1.2f}, {8.2f, 0, 3.9f}, {13.5f, 0, 3.9f}, {8.2f, 0, 1.6f}});
    l.Exit({18, 0, 2.5f});
}

using LevelBuilder = void (*)(Level&);
constexpr LevelBuilder kLevels[kHorrorLevelCount] = {Level0, Level1, Level2, Level3, Level4, Level5,
                                                     Level6, Level7, Level8, Level9, Level10};

}  // namespace

std::vector<LevelParts> BuildHorrorLevels(World& w, SceneObject* env, SceneObject* levels, HorrorGameManager& gm) {
    std::vector<LevelParts> out;
    SceneObject* spawns = kit::Empty(w, "PlayerPositions");
    for (int i = 0; i < kHorrorLevelCount; ++i) {
        const std::string n = std::to_string(i);
        SceneObject* area = kit::Empty(w, "Area" + n, env, HorrorLevelOrigin(i));
        SceneObject* setup = kit::Empty(w, "Level" + n, levels, HorrorLevelOrigin(i));
        setup->SetActive(false);
        Level level{w, gm, nullptr, i, area, setup, {}};
        level.parts.setup = setup;
        kLevels[i](level);
        BuildLevelStory(w, i, level.parts, gm);
        level.parts.spawn->SetParent(spawns);
        out.push_back(level.parts);
    }
    return out;
}

SceneObject* BuildKitLevel(World& w, SceneObject* env, SceneObject* setup, GameBehaviour& control) {
    Level level{w, control, "GameWin", 0, env, setup, {}};
    KitLevel(level);
    return level.parts.spawn;
}

StoryPlaces BuildStoryPlaces(World& w, SceneObject* env) {
    StoryPlaces s;
    // The forest beyond the wall: trees on open ground.
    SceneObject* forest = kit::Empty(w, "Forest", env, HorrorLevelOrigin(kHorrorLevelCount));
    BuildRooms(w, forest, {{"Clearing", -10, -10, 10, 10, kGrass, 3, false, false}}, {});
    for (int i = 0; i < 12; ++i) {
        const float a = 0.52f * static_cast<float>(i);
        const Vec3 at{7.5f * std::cos(a), 2.5f, 7.5f * std::sin(a)};
        SceneObject* tree = kit::Capsule(w, "Tree" + std::to_string(i), forest, at, 0.35f, 5, Color{0.2f, 0.14f, 0.08f, 1});
        tree->GetComponent<CapsuleCollider>()->navigation = NavContribution::Obstacle;
    }
    auto* moon = kit::Empty(w, "Moonlight", forest, {0, 8, 0})->AddComponent<Light>();
    moon->type = LightType::Point;
    moon->intensity = 0.5f;
    moon->range = 20;
    moon->color = Color{0.5f, 0.6f, 1, 1};
    s.forest = kit::Empty(w, "Forestpos", forest, {0, 1.0f, -5});

    // The torture room: where the father is punished.
    SceneObject* room = kit::Empty(w, "TorcherRoom", env, HorrorLevelOrigin(kHorrorLevelCount + 1));
    BuildRooms(w, room, {{"Chamber", 0, 0, 6, 6, kConcreteDark}}, {});
    kit::Block(w, "Rack", room, {3, 0.5f, 4.5f}, {2, 1, 0.8f}, kRust);
    s.torture = kit::Empty(w, "TorcherPos", room, {3, 1.0f, 1});
    s.fatherPunished = kit::Empty(w, "Fatherpunished", room, {3, 0, 4.5f});
    kit::MakeSkinned(*kit::Capsule(w, "Father", s.fatherPunished, {0, 1.4f, 0}, 0.3f, 1.7f, Color{0.5f, 0.3f, 0.25f, 1}));
    kit::Block(w, "Blood", s.fatherPunished, {0, 0.01f, -0.8f}, {1.2f, 0.02f, 0.9f}, kBlood, Body::None);
    auto* lamp = kit::Empty(w, "ChamberLamp", s.fatherPunished, {0, 2.5f, -1})->AddComponent<Light>();
    lamp->type = LightType::Point;
    lamp->intensity = 0.8f;
    lamp->color = Color{1, 0.3f, 0.2f, 1};
    s.fatherPunished->SetActive(false);
    return s;
}

}  // namespace cb::horror_build
