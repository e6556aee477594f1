// The story of each level of "GamePlay_Horror": the chain of story steps (Triger_Point) that
// carries the level from its spawn point to its end, with the dialogues (AutoType) and
// objective panels (TypeWriter) they show, the cut-scenes of level 6 and the moves to the
// forest and the torture room. The level builder (horror_levels.cpp) lays out the rooms and
// the usable things; this file adds the steps to them and arms them in order.
//
// A chain is built from stages: a stage is an inactive holder whose activation arms what it
// holds (steps, the items they need, the objective panel that says what to do next). The first
// step of every level is a "Dest" zone around the spawn point, so it answers as soon as the
// level is placed; the last is a step marked `last` (or, in level 6, the end of the punishment
// cut-scene), whose end is the manager's Success_Call.
//
// Differences from the level briefs, where they fight the rules:
//   - A story step named "Key" is hidden by the interaction as soon as it is used, so a key the
//     player must carry is never itself a step: level 0's key lies in a drawer that is the step
//     (BoxAnim), level 8's in a box on a shelf, and level 10's is armed with the gate's stage.
//   - Levels 4 and 10 start with the controls hidden, and only the end of a dialogue shows
//     them again, so both begin with a short dialogue before their objective.
//   - In levels 3 and 9, `GotToGround` moves the player to the forest; the "Dest" that ends the
//     level stands there, in the level's own set-up.
//   - Level 6 begins with no dialogue: until the player walks into "Stairs", an objective on
//     that zone says where to go.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "content/horror_build.h"
#include "content/kit.h"
#include "foundation/scene_refs.h"
#include "horror/auto_type.h"
#include "horror/checkpoint_.h"
#include "horror/horror_game_manager.h"
#include "horror/puzzle.h"
#include "horror/red_face_demo.h"
#include "horror/timeline_event_handler.h"
#include "horror/triger_point.h"
#include "horror/type_writer.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/fx/light.h"
#include "platform/fx/outline.h"
#include "platform/fx/target_indicator.h"
#include "platform/fx/timeline_player.h"
#include "platform/physics/collider.h"

namespace cb::horror_build {

namespace {

using kit::Body;
using namespace kit::anchors;
using namespace kit::palette;

constexpr float kLetterPause = 0.03f;  // dialogues and objectives type at the same pace
constexpr Color kStepMarker{0.95f, 0.85f, 0.3f, 1};

// Shows or hides one object when called ("Apply"): what a cut-scene's end tidies away.
class StoryToggle : public GameBehaviour {
    CB_BEHAVIOUR(StoryToggle)
    CB_OPS(StoryToggle, Apply)
public:
    Ref<SceneObject> target;
    bool show = false;
    void Apply() { Show(target, show); }
};

// The lid of a story box follows its "Open" clip: it swings up on its hinge at the back edge
// and stays open.
class BoxLid : public GameBehaviour {
    CB_BEHAVIOUR(BoxLid)
public:
    static constexpr float kOpenDegrees = 100;
    Ref<Animation> clips;
    void LateUpdate() override {
        Animation* a = clips.get();
        if (!a) return;
        float t = opened_ ? 1.f : 0.f;
        if (a->IsPlaying("Open")) {
            opened_ = true;
            t = std::clamp(a->Time("Open") / std::max(a->ClipLength("Open"), 1e-3f), 0.f, 1.f);
        }
        object()->SetLocalRotation(Quat::Euler({kOpenDegrees * t, 0, 0}));
    }

private:
    bool opened_ = false;
};

// One objective on screen at a time: a stage's objective panel, when it shows, puts away the
// level's earlier ones.
class ObjectiveSlot : public GameBehaviour {
    CB_BEHAVIOUR(ObjectiveSlot)
public:
    Ref<SceneObject> level;  // the level's set-up
    void OnEnable() override {
        SceneObject* root = level.get();
        if (!root) return;
        for (ObjectiveSlot* other : root->GetComponentsInChildren<ObjectiveSlot>())
            if (other != this) other->gameObject().SetActive(false);
    }
};

// One level's story builder. Positions are level-local (the set-up's origin).
struct Story {
    World& w;
    HorrorGameManager& gm;
    int level;
    SceneObject* setup;
    SceneObject* spawn;
    SceneObject* canvas = nullptr;  // the level's dialogue layer
    int dialogues = 0;

    // An object of the set-up the level builder made; a missing one is a content fault that
    // would break the chain, so it is reported.
    SceneObject* Find(const char* path) const {
        SceneObject* o = setup->FindChild(path);
        if (!o) Warn(w.log(), "Level ", level, " story: no \"", path, "\" in the level");
        return o;
    }

    // An inactive holder; activating it arms what it holds.
    SceneObject* Stage(const std::string& name) {
        SceneObject* stage = kit::Empty(w, name, setup);
        stage->SetActive(false);
        return stage;
    }

    // A step the player walks into: a "Dest" zone under `parent`, `size` big, standing on `at`.
    Triger_Point* WalkIn(SceneObject* parent, const std::string& name, Vec3 at, ResponseType response,
                         Vec3 size = {2, 2, 2}) {
        SceneObject* zone = kit::Zone(w, name, "Dest", parent, at + Vec3{0, size.y * 0.5f, 0}, size);
        auto* step = zone->AddComponent<Triger_Point>();
        step->GetResponse = response;
        return step;
    }
    // The step at the spawn point: answers the moment the level is placed.
    Triger_Point* Opening(ResponseType response) {
        const Vec3 feet = spawn->position() - Vec3{0, 1, 0} - HorrorLevelOrigin(level);
        return WalkIn(setup, "WakeUp", feet, response, {3, 2.5f, 3});
    }
    // The exit zone the level builder left, turned into the level's last step.
    Triger_Point* Exit(SceneObject* stage, ResponseType response = ResponseType::Complete, bool last = true) {
        SceneObject* exit = Find("Dest");
        if (!exit) return nullptr;
        exit->SetParent(stage);
        if (SceneObject* mark = setup->FindChild("DestMark")) mark->SetParent(stage);
        auto* step = exit->AddComponent<Triger_Point>();
        step->GetResponse = response;
        step->last = last;
        return step;
    }
    // A step the player uses: on `target` (the interaction tag and layer, a box the ray
    // hits, a marker and an outline), moved into `stage`.
    Triger_Point* Use(SceneObject* target, SceneObject* stage, ResponseType response, Vec3 box = {0.4f, 0.4f, 0.4f}) {
        if (!target) return nullptr;
        target->SetParent(stage);
        target->SetTag(kHorrorInteractTag);
        target->SetLayer(horror_layers::kInteract);
        if (!target->GetComponent<BoxCollider>()) {
            auto* c = target->AddComponent<BoxCollider>();
            c->size = box;
            c->navigation = NavContribution::None;
        }
        target->AddComponent<TargetIndicator>()->color = kStepMarker;
        target->AddComponent<Outline>();
        auto* step = target->AddComponent<Triger_Point>();
        step->GetResponse = response;
        return step;
    }
    // Moves an object of the set-up into a stage, so it appears when the stage is armed.
    SceneObject* Into(const char* path, SceneObject* stage) {
        SceneObject* o = Find(path);
        if (o) o->SetParent(stage);
        return o;
    }

    // A dialogue panel at the bottom of the screen, inactive, typing `lines` with its OK
    // button; `response` is what the end does.
    AutoType* Talk(std::vector<std::string> lines, ConversationResponse response) {
        if (!canvas) canvas = kit::UiLayer(w, "StoryCanvas", setup, 15);
        const std::string name = dialogues == 0 ? "Dialog" : "Dialog" + std::to_string(dialogues);
        ++dialogues;
        Image* panel = kit::Panel(w, name, canvas,
                                  {.anchor = kBottom, .position = {0, 210}, .size = {1500, 300}, .color = kPanel});
        auto* talk = panel->object()->AddComponent<AutoType>();
        talk->MyText = kit::Label(w, "MyText", panel->object(),
                                  {.text = "", .position = {0, 30}, .size = {1400, 200}, .fontSize = 38});
        Button* ok = kit::UiButton(w, "okBt", panel->object(),
                                   {.caption = "OK", .anchor = kBottomRight, .position = {-130, 60}, .size = {200, 80},
                                    .face = kButtonGreen});
        ok->onClick.Bind(talk, "_okbtncall");
        talk->okBt = ok->object();
        auto* voice = panel->object()->AddComponent<AudioSource>();
        voice->playOnAwake = false;
        voice->clip = AudioClip("voice_breath", 0.4f);
        for (size_t i = 0; i < lines.size(); ++i)
            talk->conversationClip.emplace_back("voice_" + std::to_string(level) + "_" + std::to_string(dialogues) + "_" +
                                                    std::to_string(i),
                                                1.5f);
        talk->totalconvers = static_cast<int>(lines.size()) - 1;
        talk->Conversation = std::move(lines);
        talk->GetResponse = response;
        talk->letterPause = kLetterPause;
        panel->object()->SetActive(false);
        return talk;
    }
    // The objective panel of a stage, in the top-left corner: typed when the stage is armed,
    // the second text when "SelectLevel" is 3 or 4; its OK button puts it away.
    TypeWriter* Objective(SceneObject* stage, std::string text, std::string alternate) {
        SceneObject* layer = kit::UiLayer(w, "ObjectiveCanvas", stage, 12);
        Image* panel = kit::Panel(w, "Objective", layer,
                                  {.anchor = kTopLeft, .position = {330, -230}, .size = {600, 170}, .color = kPanelLight});
        panel->object()->AddComponent<ObjectiveSlot>()->level = setup;
        auto* writer = panel->object()->AddComponent<TypeWriter>();
        writer->objectivepanel = true;
        writer->message = {std::move(text), std::move(alternate)};
        writer->letterPause = kLetterPause;
        writer->obtext = kit::Label(w, "obtext", panel->object(),
                                    {.text = "", .position = {0, 20}, .size = {560, 110}, .fontSize = 30, .color = kGold});
        auto* click = panel->object()->AddComponent<AudioSource>();
        click->playOnAwake = false;
        writer->sound = click;
        writer->clip = AudioClip("type_click", 0.03f);
        Button* ok = kit::UiButton(w, "okBt", panel->object(),
                                   {.caption = "OK", .anchor = kBottomRight, .position = {-70, 35}, .size = {110, 55},
                                    .face = kButtonGrey});
        kit::HideOnClick(ok, panel->object());
        writer->okBt = ok->object();
        return writer;
    }
    // The father, standing at `at` facing `yaw`.
    SceneObject* Father(Vec3 at, float yaw, bool shown) {
        SceneObject* father = kit::Empty(w, "Father", setup, at, {0, yaw, 0});
        kit::MakeSkinned(*kit::Capsule(w, "Body", father, {0, 0.9f, 0}, 0.3f, 1.8f, Color{0.42f, 0.36f, 0.30f, 1}, Body::None));
        kit::Sphere(w, "Head", father, {0, 1.95f, 0}, 0.16f, kSkin, Body::None);
        father->SetActive(shown);
        return father;
    }
    // The dialogue camera: an untagged camera the end of the dialogue switches off.
    SceneObject* ConverCam(Vec3 at, float yaw) {
        SceneObject* cam = kit::Empty(w, "ConverCam", setup, at, {10, yaw, 0});
        cam->AddComponent<Camera>()->fieldOfView = 50;
        return cam;
    }
    // A box on a shelf or a desk whose first child opens ("Open") when the step is used.
    Triger_Point* Box(SceneObject* stage, const std::string& name, Vec3 at, Vec3 size) {
        SceneObject* o = kit::Empty(w, name, stage, at);
        SceneObject* lid = kit::Empty(w, "Lid", o, {0, size.y * 0.5f, size.z * 0.5f});  // the hinge
        kit::Block(w, "Board", lid, {0, 0.02f, -size.z * 0.5f}, {size.x, 0.04f, size.z}, kRust, Body::None);
        auto* clips = lid->AddComponent<Animation>();
        clips->playAutomatically = false;
        clips->AddClip("Open", 0.6f);
        lid->AddComponent<BoxLid>()->clips = clips;
        kit::Block(w, "Body", o, {}, size, kWood, Body::None);
        // Not `offme`: the opened box stays where it is.
        return Use(o, stage, ResponseType::BoxAnim, size + Vec3{0.1f, 0.1f, 0.1f});
    }
};

// A stage's position in the forest (the story location shared by levels 3 and 9).
Vec3 InForest(int level, Vec3 offset) { return HorrorLevelOrigin(kHorrorLevelCount) + offset - HorrorLevelOrigin(level); }

// --- level 0: wake up, the drawer, the key, out of the cell ---------------------------------------
void Story0(Story& s) {
    SceneObject* drawer = s.Stage("FindTheKey");
    SceneObject* out = s.Stage("OutOfTheCell");
    AutoType* talk = s.Talk({"Father: Son... wake up. Can you hear me through the pipes?",
                             "Me: Dad? Where are you? Why is the door shut?",
                             "Father: They moved me to the other block. The keeper walks the corridor at night.",
                             "Father: Your cell key is in the desk drawer. Hide under a bed if he comes."},
                            ConversationResponse::EndConversation);
    talk->Leveltarget = drawer;
    Triger_Point* wake = s.Opening(ResponseType::Conversation);
    wake->Dialog = talk->object();
    wake->offme = true;

    s.Objective(drawer, "Open the desk drawer", "Search the desk for the key");
    s.Box(drawer, "Drawer", {0.6f, 0.9f, 4.2f}, {0.5f, 0.12f, 0.35f})->NextTarget = out;

    s.Into("Key", out);
    s.Objective(out, "Unlock the cell door and reach the end of the corridor", "Use the key on the door, then run");
    s.Exit(out);
}

// --- level 1: the kitchen: food, a cup, out through the passage -----------------------------------
void Story1(Story& s) {
    SceneObject* food = s.Stage("TakeFood");
    SceneObject* cup = s.Stage("TakeCup");
    SceneObject* out = s.Stage("Leave");
    Triger_Point* start = s.Opening(ResponseType::nothing);
    start->NextTarget = food;
    start->offme = true;

    s.Objective(food, "Take some food from the counter", "Find food before the keeper comes back");
    Triger_Point* bread = s.Use(s.Find("Food"), food, ResponseType::nothing, {0.5f, 0.4f, 0.4f});
    if (bread) bread->NextTarget = cup;

    s.Objective(cup, "Take the cup from the table", "Water: the cup on the table");
    Triger_Point* water = s.Use(s.Find("Cup"), cup, ResponseType::nothing, {0.3f, 0.35f, 0.3f});
    if (water) water->NextTarget = out;

    s.Objective(out, "Slip out through the passage", "Out, quietly: he hears running");
    s.Exit(out);
}

// --- level 2: the laundry: the puzzle opens the grate, crawl through ------------------------------
void Story2(Story& s) {
    SceneObject* puzzle = s.Stage("SolveThePuzzle");
    SceneObject* crawl = s.Stage("Crawl");
    AutoType* talk = s.Talk({"Father: The laundry grate leads to the drying room.",
                             "Father: The bars are held by the old tile lock on the wall. Put the tiles in order.",
                             "Me: And then?", "Father: Then crouch, and crawl."},
                            ConversationResponse::EndConversation);
    talk->Leveltarget = puzzle;
    Triger_Point* wake = s.Opening(ResponseType::Conversation);
    wake->Dialog = talk->object();
    wake->offme = true;

    s.Objective(puzzle, "Slide the tiles into order to open the grate", "Solve the tile lock on the wall");
    // The solved puzzle answers through this step: it arms the crawl once the father has spoken.
    SceneObject* solved = kit::Empty(s.w, "PuzzleSolved", puzzle);
    auto* step = solved->AddComponent<Triger_Point>();
    step->GetResponse = ResponseType::nothing;
    step->NextTarget = crawl;
    if (SceneObject* board = s.Find("Puzzle"))
        if (auto* lock = board->GetComponent<Puzzle>()) lock->SolvedEvent.Bind(step, "Response_Call");

    s.Objective(crawl, "Crouch and crawl through the duct", "Through the grate, crouching");
    s.Exit(crawl);
}

// --- level 3: the yard: the register, the gate, the forest -----------------------------------------
void Story3(Story& s) {
    SceneObject* reg = s.Stage("TakeTheRegister");
    SceneObject* gate = s.Stage("YardGate");
    SceneObject* forest = s.Stage("Forest");
    AutoType* talk = s.Talk({"Father: You are in the yard. The guard post keeps the register of the cells.",
                             "Father: Take it: without it they will not know whom they lost.",
                             "Me: And the gate?", "Father: Through the gate is the forest. Go."},
                            ConversationResponse::EndConversation);
    talk->ConverCam = s.ConverCam({2, 1.7f, 0.5f}, 30);
    talk->Leveltarget = reg;
    Triger_Point* wake = s.Opening(ResponseType::Conversation);
    wake->Dialog = talk->object();
    wake->offme = true;

    s.Objective(reg, "Take the register from the guard post", "Find the cell register");
    Triger_Point* book = s.Use(s.Find("CardBoardRegister"), reg, ResponseType::nothing, {0.4f, 0.2f, 0.5f});
    if (book) book->NextTarget = gate;

    s.Objective(gate, "Out through the yard gate", "The gate: run");
    Triger_Point* out = s.Exit(gate, ResponseType::GotToGround, false);
    if (out) {
        out->gameObject().SetName("YardGateExit");
        out->NextTarget = forest;
        out->offme = true;
    }
    s.Objective(forest, "Into the trees", "Hide among the trees");
    s.WalkIn(forest, "Dest", InForest(3, {0, 0, 4}), ResponseType::Complete, {3, 2, 2})->last = true;
}

// --- level 4: the workshop: two padlock keys, the store room ---------------------------------------
void Story4(Story& s) {
    SceneObject* first = s.Stage("FirstKey");
    SceneObject* second = s.Stage("SecondKey");
    SceneObject* door = s.Stage("StoreRoom");
    AutoType* talk = s.Talk({"Father: The store room has tools to cut the fence.",
                             "Father: Two padlocks. The keeper hides their keys in the workshop."},
                            ConversationResponse::EndConversation);
    talk->Leveltarget = first;
    Triger_Point* wake = s.Opening(ResponseType::Conversation);
    wake->Dialog = talk->object();
    wake->offme = true;

    s.Objective(first, "Find the first padlock key on the workbench", "A key on the workbench");
    Triger_Point* a = s.Use(s.Find("PadlockKeyA"), first, ResponseType::nothing);
    if (a) a->NextTarget = second;
    s.Objective(second, "Find the second key: look high", "The second key is on the cabinet");
    Triger_Point* b = s.Use(s.Find("PadlockKeyB"), second, ResponseType::nothing);
    if (b) b->NextTarget = door;
    s.Objective(door, "Open both padlocks and enter the store room", "Both locks, then the store room");
    s.Exit(door);
}

// --- level 5: the chapel: the father comes, the doll, the dark ------------------------------------
void Story5(Story& s) {
    SceneObject* doll = s.Stage("TakeTheDoll");
    SceneObject* vestry = s.Stage("Vestry");
    SceneObject* father = s.Father({4, 0, 11.5f}, 180, false);
    AutoType* comes = s.Talk({"Me: Dad? Is that you at the altar?", "Father: Quiet. I came as far as I could."},
                             ConversationResponse::FatherCome);
    AutoType* asks = s.Talk({"Father: Your mother's doll lies on the altar. Take it, it is all we have left of her.",
                             "Father: When you hold it, the lights will go. Do not be afraid."},
                            ConversationResponse::EndConversation);
    AutoType* dark = s.Talk({"Father: ...son? The keeper took the lights. Feel your way to the vestry."},
                            ConversationResponse::EndConversation);
    comes->Father = father;
    comes->_nextConver = asks->object();
    asks->Leveltarget = doll;
    dark->Leveltarget = vestry;
    Triger_Point* wake = s.Opening(ResponseType::Conversation);
    wake->Dialog = comes->object();
    wake->offme = true;

    s.Objective(doll, "Take the doll from the altar", "The doll, on the altar");
    Triger_Point* take = s.Use(s.Find("Doll"), doll, ResponseType::DollGet, {0.3f, 0.5f, 0.3f});
    if (take) {
        take->IsHidePlayer = true;
        take->NextTarget = dark->object();
    }
    s.Objective(vestry, "Hide in the vestry", "The vestry door, behind the altar");
    s.Exit(vestry);
}

// --- level 6: the cellar: the keeper's face, the drop, the torture room ------------------------------
void Story6(Story& s) {
    SceneObject* run = s.Stage("RunToTheCoalRoom");
    SceneObject* punish = s.Stage("Punishment");

    // The cut-scene: the keeper's face in the dark, seen through its own camera, and the box he
    // carries, dropped at 4 s (DropEvent).
    SceneObject* demo = kit::Empty(s.w, "RedFaceDemo", s.setup, {5, 0, 7});
    demo->SetActive(false);
    SceneObject* face = kit::Empty(s.w, "RedFace", demo, {0, 1.7f, 0});
    kit::Sphere(s.w, "Head", face, {}, 0.25f, Color{0.7f, 0.05f, 0.04f, 1}, Body::None);
    auto* glow = kit::Empty(s.w, "Glow", face, {0, 0, -0.6f})->AddComponent<Light>();
    glow->type = LightType::Point;
    glow->color = Color{1, 0.15f, 0.1f, 1};
    glow->intensity = 1.2f;
    glow->range = 4;
    SceneObject* box = kit::Block(s.w, "HandBox", demo, {0.35f, 1.0f, -0.3f}, {0.3f, 0.25f, 0.3f}, kWood, Body::None);
    SceneObject* eye = kit::Empty(s.w, "DemoCamera", demo, {0, 1.6f, -2.2f});
    auto* shot = eye->AddComponent<Camera>();
    shot->fieldOfView = 45;
    shot->backgroundColor = Color{0, 0, 0, 1};
    auto* timeline = demo->AddComponent<TimelinePlayer>();
    timeline->duration = 6;
    timeline->camera = shot;
    timeline->AddEventAtTime(4, "DropEvent");
    auto* red = demo->AddComponent<RedFaceDemo>();
    red->HandBox = box;
    red->Nexttarget = run;
    auto* handler = demo->AddComponent<TimelineEventHandler>();
    handler->playableDirector = timeline;
    auto* tidy = demo->AddComponent<StoryToggle>();
    tidy->target = face;
    handler->TimeLineCompleted.Bind(tidy, "Apply");

    Triger_Point* start = s.WalkIn(s.setup, "Stairs", {5, 0, 4}, ResponseType::Demo, {4, 2.5f, 1.5f});
    start->Demo = demo;
    // Until the player walks in, the cellar would be empty and silent: an objective on the
    // zone says where to go (the bulb hangs over it). It goes with the zone, which the step
    // puts away as the cut-scene starts, so the chain is unchanged.
    s.Objective(&start->gameObject(), "Walk to the light in the middle of the cellar", "Under the bulb: something is down here");
    start->gameObject().AddComponent<TargetIndicator>()->color = kStepMarker;

    s.Objective(run, "Run to the coal room", "The coal room: go");
    Triger_Point* caught = s.Exit(run, ResponseType::GotTorcherRoom, false);
    if (caught) {
        caught->gameObject().SetName("CoalRoom");
        caught->NextTarget = punish;
        caught->offme = true;
    }

    // The punishment: watched in the torture room; its end (PunishFinished) wins the level.
    auto* scene = punish->AddComponent<TimelinePlayer>();
    scene->duration = 5;
    scene->AddEventAtTime(5, "PunishFinished", demo);
    punish->AddComponent<TimelineEventHandler>()->playableDirector = scene;
    s.Objective(punish, "Watch. Remember his face.", "Do not look away");
}

// --- level 7: the infirmary: the father turns, two checkpoints ---------------------------------------
void Story7(Story& s) {
    SceneObject* ward = s.Stage("CheckTheWard");
    SceneObject* office = s.Stage("SearchTheOffice");
    SceneObject* out = s.Stage("Leave");
    SceneObject* father = s.Father({9, 0, 4}, 270, true);
    AutoType* orders = s.Talk({"Father: Stand up straight. You are not a boy any more.",
                               "Father: Go through the ward, then the office. I will watch the door."},
                              ConversationResponse::FatherOrder);
    AutoType* last = s.Talk({"Me: I will not come back without you."}, ConversationResponse::EndConversation);
    orders->Father = father;
    orders->_nextConver = last->object();
    last->ConverCam = s.ConverCam({1, 1.7f, 3}, 90);
    last->Leveltarget = ward;
    Triger_Point* wake = s.Opening(ResponseType::Conversation);
    wake->Dialog = orders->object();
    wake->offme = true;

    s.Objective(ward, "Check the middle of the ward", "The ward first");
    if (SceneObject* zone = s.Into("Checkpoint", ward)) {
        zone->SetTag("Dest");
        auto* ding = zone->AddComponent<AudioSource>();
        ding->playOnAwake = false;
        ding->clip = AudioClip("checkpoint", 0.5f);
        zone->AddComponent<Checkpoint_>()->myType = InteractableType::Checkpoint;
        auto* step = zone->AddComponent<Triger_Point>();  // after the checkpoint, which stays
        step->GetResponse = ResponseType::nothing;
        step->NextTarget = office;
        step->offme = true;
    }
    s.Objective(office, "Search the office", "The office, by the cabinet");
    if (SceneObject* zone = s.Into("LastCheckpoint", office)) {
        zone->SetTag("Dest");
        // The step first: the last checkpoint removes its zone, and a removed zone hears nothing.
        auto* step = zone->AddComponent<Triger_Point>();
        step->GetResponse = ResponseType::nothing;
        step->NextTarget = out;
        auto* point = zone->AddComponent<Checkpoint_>();
        point->myType = InteractableType::LastCheckpoint;
        point->myTask = TaskType::Finish;
    }
    s.Objective(out, "Out through the office corner", "Leave the infirmary");
    s.Exit(out);
}

// --- level 8: the library: the key box, the reading room ------------------------------------------
void Story8(Story& s) {
    SceneObject* find = s.Stage("FindTheKey");
    SceneObject* out = s.Stage("ReadingRoom");
    Triger_Point* start = s.Opening(ResponseType::nothing);
    start->NextTarget = find;
    start->offme = true;

    s.Objective(find, "Find the key box in the stacks. Crouch: he listens.", "A box on a shelf. Quietly.");
    s.Box(find, "KeyBox", {9.5f, 1.35f, 8.8f}, {0.35f, 0.15f, 0.25f})->NextTarget = out;
    if (SceneObject* key = s.Into("Key", out)) key->SetPosition(key->position() + Vec3{0, 0.1f, 0});
    s.Objective(out, "Unlock the reading-room door", "The door at the end of the stacks");
    s.Exit(out);
}

// --- level 9: the roof: the fruit, the drop, the forest ---------------------------------------------
void Story9(Story& s) {
    SceneObject* fruit = s.Stage("Fruit");
    SceneObject* down = s.Stage("GetDown");
    SceneObject* forest = s.Stage("Forest");
    AutoType* talk = s.Talk({"Father: The roof. The wind will cover your steps.",
                             "Father: There is fruit by the chimney: eat, you will need the strength to jump."},
                            ConversationResponse::EndConversation);
    talk->ConverCam = s.ConverCam({1.5f, 5.3f, 0.5f}, 45);
    talk->Leveltarget = fruit;
    Triger_Point* wake = s.Opening(ResponseType::Conversation);
    wake->Dialog = talk->object();
    wake->offme = true;

    s.Objective(fruit, "Get the fruit by the chimney", "Eat something first");
    if (SceneObject* zone = s.Into("Fruits", fruit)) {
        zone->SetTag("Dest");
        auto* crunch = zone->AddComponent<AudioSource>();
        crunch->playOnAwake = false;
        crunch->clip = AudioClip("fruit_crunch", 0.4f);
        // Four leaves and, fifth, the fruit the checkpoint takes away.
        for (int i = 0; i < 4; ++i)
            kit::Sphere(s.w, "Leaf" + std::to_string(i), zone, {0.2f * static_cast<float>(i) - 0.3f, -0.8f, 0.3f}, 0.06f,
                        kGrass, Body::None);
        kit::Sphere(s.w, "Fruit", zone, {0, -0.75f, 0}, 0.12f, Color{0.8f, 0.3f, 0.1f, 1}, Body::None);
        auto* point = zone->AddComponent<Checkpoint_>();
        point->myType = InteractableType::Fruits;
        auto* step = zone->AddComponent<Triger_Point>();
        step->GetResponse = ResponseType::nothing;
        step->NextTarget = down;
        step->offme = true;
    }
    s.Objective(down, "Drop to the lower roof and climb down", "Jump. It will hurt.");
    Triger_Point* pipe = s.Exit(down, ResponseType::GotToGround, false);
    if (pipe) {
        pipe->gameObject().SetName("Drainpipe");
        pipe->NextTarget = forest;
        pipe->offme = true;
    }
    s.Objective(forest, "Into the trees", "Hide among the trees");
    s.WalkIn(forest, "Dest", InForest(9, {0, 0, 4}), ResponseType::Complete, {3, 2, 2})->last = true;
}

// --- level 10: the gate: the doll, the key, the lock ---------------------------------------------
void Story10(Story& s) {
    SceneObject* doll = s.Stage("TakeTheDoll");
    SceneObject* gate = s.Stage("TheGate");
    AutoType* talk = s.Talk({"Father: This is the last gate. Leave the old doll on the cart: travel light.",
                             "Father: Take the one I carved for you, and the gate key from the hut."},
                            ConversationResponse::EndConversation);
    talk->Leveltarget = doll;
    Triger_Point* wake = s.Opening(ResponseType::Conversation);
    wake->Dialog = talk->object();
    wake->offme = true;

    s.Objective(doll, "Take the carved doll from the cart", "The doll on the cart");
    Triger_Point* take = s.Use(s.Find("Doll"), doll, ResponseType::DollGet, {0.3f, 0.5f, 0.3f});
    if (take) take->NextTarget = gate;
    s.Into("Key", gate);
    s.Objective(gate, "The gate key is in the hut: open the lock and go", "Key from the hut, then the gate");
    s.Exit(gate);
}

using StoryBuilder = void (*)(Story&);
constexpr StoryBuilder kStories[kHorrorLevelCount] = {Story0, Story1, Story2, Story3, Story4, Story5,
                                                      Story6, Story7, Story8, Story9, Story10};

}  // namespace

void BuildLevelStory(World& w, int level, const LevelParts& parts, HorrorGameManager& gm) {
    CB_FAIL_COND_MSG(level < 0 || level >= kHorrorLevelCount || !parts.setup || !parts.spawn, w.log(),
                     "No story for level ", level);
    Story story{w, gm, level, parts.setup, parts.spawn};
    kStories[level](story);
}

}  // namespace cb::horror_build
