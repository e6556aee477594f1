// The digging hand on a small cell: an aiming eye, a diggable ground piece ("Chunk..."), a wall,
// loose treasures, a shovel and a drill with their sounds and animations, and the game manager's
// panels. Time is driven by hand.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dig/bombexplode.h"
#include "dig/collectable_objects.h"
#include "dig/digging_management.h"
#include "dig/game_manager.h"
#include "dig/mission_manager.h"
#include "dig/shovel_dig_event.h"
#include "dig/table_manager.h"
#include "dig/tools_properties.h"
#include "foundation/pref_keys.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/fx/outline.h"
#include "platform/fx/renderers.h"
#include "platform/fx/spline_path_mover.h"
#include "platform/physics/collider.h"
#include "platform/store/pref_store.h"
#include "platform/terrain/terrain.h"
#include "platform/terrain/terrain_digger.h"
#include "platform/ui/widgets.h"
#include "support/scene_rig.h"

namespace cb {
namespace {

// Green marks ground that can be dug, white any other hit. Automatic digging depends on the same
// aim, so these colours also tell whether strokes may start.
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};
// Targets are placed around this point along the axes, mostly 0.8 m away, so that turning the eye
// is enough to choose one.
const Vec3 kEye{0, 1, 0};

// The tool's state machine: "Active" plays the dig clip, whose events carve and end the stroke.
std::shared_ptr<const AnimatorController> ToolController(Log& log) {
    // The controller lets strokes run through real animation events instead of direct calls, with
    // event times the tests can bracket.
    AnimatorControllerDef def;
    def.AddBool("Active");
    // Drives no transition here; the animal tests read it as a flag that the hand sets and clears.
    def.AddBool("backidle");
    def.AddState("Idle", 1, true);
    // A stroke carves at 0.3 s and ends at 0.7 s, within the clip's 0.8 s. The way back to idle
    // needs "Active" off, so without the second event the tool would stay in this state.
    def.AddState("Dig", 0.8f, false, {{0.3f, "EventDig"}, {0.7f, "EventDigOff"}});
    def.AddTransition("Idle", "Dig").When("Active", AnimCondition::If);
    def.AddTransition("Dig", "Idle").When("Active", AnimCondition::IfNot);
    return AnimatorController::Create(std::move(def), &log);
}

// Shortcuts into the world's objects, not owners: they are void once the world is replaced, until
// Build fills them again.
struct Tool {
    SceneObject* object = nullptr;
    ToolsProperties* spec = nullptr;
    Animator* anim = nullptr;
};

// SetUp writes one pref; a test then sets further prefs, calls Build, and steps the world with Aim
// or RunFor. Prefs read at activation must be written before Build, and fields inside its hook.
// Tests of a table of cases call Fresh before each Build, since a second Build in the same world
// would double the cell.
class DiggingTest : public ::testing::Test {
protected:
    // With 1 stored, a refused collection does not advance the tutorial; the test of the tutorial
    // step writes 0 itself. Runs again from Fresh, because the prefs go with the world.
    void SetUp() override { W().prefs().SetInt(keys::Firsttime, 1); }

    // Builds the cell; `before_hooks` may change prefs and fields before anything activates.
    void Build(const std::function<void()>& before_hooks = {}) {
        World& w = W();
        // Nothing activates until EndBatch, so the manager, the hand and the tools can refer to
        // one another whatever the order they are made in.
        w.BeginBatch();
        auto* host = w.CreateObject("GameManager");
        gm = host->AddComponent<GameManager>();
        gm->MusicClipgamePlay = {AudioClip("music0", 60), AudioClip("music1", 60)};
        gm->SoundClipgamePlay = {AudioClip("s0", 1), AudioClip("s1", 1), AudioClip("collect", 1),
                                 AudioClip("s3", 1)};
        for (auto* list : {&gm->ToolsBed, &gm->ToolsHand, &gm->toolsRewardGP})
            list->push_back(w.CreateObject("ToolModel"));
        gm->Toolinhand = true;
        gm->Carpetfold = true;
        // Smaller than the five slots made below, so a full bag is a matter of this limit and not
        // of missing slots.
        gm->MaxInvnetory = 3;
        gm->HealthWarning = Hidden("HealthWarning");
        gm->InventoryWarning = Hidden("InventoryWarning");
        gm->Bombstartbtn = Hidden("Bombstartbtn");
        gm->Collect = w.CreateObject("Collect")->AddComponent<Button>();
        gm->Digging = w.CreateObject("Digging")->AddComponent<Button>();
        gm->Health = w.CreateObject("Health")->AddComponent<Image>();
        gm->BagInvent = w.CreateObject("BagInvent")->AddComponent<Text>();
        auto* panel = w.CreateObject("InventoryPanel");
        gm->InventoryPanel = panel;
        for (int i = 0; i < 5; ++i) {
            auto* slot = w.CreateObject("Slot" + std::to_string(i), panel);
            // Slots start hidden, so a visible slot proves that a collection filled it.
            slot->SetActive(false);
            GameManager::Inventory entry;
            entry.object2d = slot->AddComponent<Image>();
            // Fills four fields of the entry through their addresses; the entry goes into the list
            // afterwards, with its labels set.
            for (auto* field : {&entry.name, &entry.details, &entry.price, &entry.sale})
                *field = w.CreateObject("Label", slot)->AddComponent<Text>();
            gm->inventory.push_back(entry);
        }
        auto* table_object = w.CreateObject("TablePlace");
        table = table_object->AddComponent<TableManager>();
        gm->TablePlace = table_object;
        // Collecting marks the table entry with the treasure's id, so treasures whose marks are
        // checked need ids from 1 to 6.
        for (int id = 1; id <= 6; ++id) table->allItems.push_back({.itemID = id});

        eye = w.CreateObject("Eye");
        eye->SetPosition(kEye);
        dig = eye->AddComponent<DiggingManagement>();
        dig->GameHandler = gm;
        dig->crosshair = w.CreateObject("crosshair")->AddComponent<Image>();
        dig->Killbtn = Hidden("Killbtn");
        dig->Toolparent = w.CreateObject("Toolparent");
        dig->Bombstart = Hidden("Bombstart");
        shovel = MakeTool("Shovel", dig->Toolparent.get(), 0.05f, {"dig0", "dig1", "dig2"});
        drill = MakeTool("Drill", dig->Toolparent.get(), 0.02f, {"drill0"});
        // Must stay the drill's first child: the tool test finds the models as child 0.
        auto* models = w.CreateObject("Models", drill.object);
        for (int i = 0; i < 3; ++i) Hidden("Drill" + std::to_string(i), models);
        // The position is the stored tool type: 0 is the shovel, 1 the drill.
        dig->Toolls = {shovel.object, drill.object};
        // Two sets for two bomb chapters: chapter 1 shows entry 0, chapter 2 entry 1.
        for (int i = 0; i < 2; ++i) dig->Bombdown.push_back(Hidden("Bombdown" + std::to_string(i)));
        dig->BombTrigger = {w.CreateObject("BombZone"), w.CreateObject("BombWalls")};

        // In front of the eye (+z) a ground piece of the digging kit, to its right (+x) a wall.
        chunk = Solid("Chunk_12", {0, 1, 0.8f});
        // Centred 0.8 m from the eye and 0.2 m thick, so its near face is 0.7 m away, like the
        // chunk's.
        wall = Solid("Wall", {0.8f, 1, 0});
        // Runs last, when the cell is complete but still inactive, so a hook can replace a default
        // or add objects that activate together with the rest.
        if (before_hooks) before_hooks();
        w.EndBatch();
    }

    // For objects the code under test is expected to show: starting hidden makes the change
    // visible.
    SceneObject* Hidden(const std::string& name, SceneObject* parent = nullptr) {
        auto* o = W().CreateObject(name, parent);
        o->SetActive(false);
        return o;
    }

    // The collider is what the aiming ray meets; the name or tag then decides what the hit means.
    SceneObject* Solid(const std::string& name, Vec3 at, Vec3 size = {0.2f, 0.2f, 0.2f}) {
        auto* o = W().CreateObject(name);
        o->SetPosition(at);
        o->AddComponent<BoxCollider>()->size = size;
        return o;
    }

    // The cost is taken from an energy that starts at 1: at 0.05 a stroke, a full shovel user has
    // 20 strokes.
    Tool MakeTool(const std::string& name, SceneObject* parent, float cost,
                  const std::vector<std::string>& sounds) {
        Tool tool;
        tool.object = W().CreateObject(name, parent);
        tool.spec = tool.object->AddComponent<ToolsProperties>();
        tool.spec->Toolname = name;
        tool.spec->Healthreduce = cost;
        for (const auto& s : sounds) tool.spec->digsound.emplace_back(s, 0.5f);
        auto* source = tool.object->AddComponent<AudioSource>();
        // Nothing may sound on its own, since the tests count the played clips to count strokes.
        source->playOnAwake = false;
        tool.anim = tool.object->AddComponent<Animator>(ToolController(W().log()));
        tool.spec->toolanim = tool.anim;
        // Sits on the animator's object, where it receives the clip's events and passes them on to
        // the current digging hand.
        tool.object->AddComponent<ShovelDigEvent>();
        return tool;
    }

    // A loose treasure (tagged, pickable, held still) at a point.
    CollectableObjects* Treasure(int id, int price, Vec3 at) {
        // Has no Rigidbody, so it does not fall and stays where the test aims. It is pickable from
        // the start, without having to be knocked loose first.
        auto* o = W().CreateObject("Treasure" + std::to_string(id));
        o->SetTag("CollectTreasure");
        o->SetPosition(at);
        o->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
        auto* c = o->AddComponent<CollectableObjects>();
        c->ObjectID = id;
        c->ObjectName = "Coin " + std::to_string(id);
        c->ObjectDetails = "Old coin";
        c->ObjectPrice = price;
        // Twice the price, so that mixing up the two shows in the labels: $100 against $200.
        c->ObjectSalePrice = price * 2;
        c->visual = Sprite{"coin" + std::to_string(id)};
        c->ispickable = true;
        return c;
    }

    // The single step lets the hand cast its ray in the new direction; state read after Aim is
    // that of this one frame.
    void Aim(Vec3 direction) {
        eye->SetRotation(Quat::LookRotation(direction));
        W().Step(kFrame);
    }

    // Keeps the clips whose name starts with the prefix, in the order played. "dig" matches "dig0"
    // but not "drill0", which keeps the two tools' strokes apart.
    std::vector<std::string> Played(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& name : W().audio().PlayedClipNames())
            if (name.rfind(prefix, 0) == 0) out.push_back(name);
        return out;
    }

    // A fresh world for each case of a table.
    void Fresh() {
        // Replacing the world destroys the old one, so gm, dig, the tools and the other pointers
        // dangle until Build runs. Prefs written earlier are gone too, which is why cases write
        // theirs after this call.
        world_ = std::make_unique<World>();
        SetUp();
    }
    World& W() { return *world_; }

    std::unique_ptr<World> world_ = std::make_unique<World>();
    GameManager* gm = nullptr;
    TableManager* table = nullptr;
    SceneObject* eye = nullptr;
    DiggingManagement* dig = nullptr;
    Tool shovel, drill;
    SceneObject* chunk = nullptr;
    SceneObject* wall = nullptr;
};

// --- aiming ------------------------------------------------------------------------------------

TEST_F(DiggingTest, CrosshairIsGreenOnChunksWhiteOnWallsAndKeptOnTheSky) {
    Build();
    EXPECT_EQ(DiggingManagement::instance.get(), dig);
    struct Step {
        const char* what;
        Vec3 direction;
        Color crosshair;
        bool digInteractable;
    };
    // The order matters: the sky is tried after a chunk and after a wall, and must keep the colour
    // and button state of whichever came before.
    const Step steps[] = {
        {"a chunk", Vec3::Forward(), kGreen, true},
        {"the sky after a chunk", Vec3::Up(), kGreen, true},
        {"a wall", Vec3::Right(), kWhite, false},
        {"the sky after a wall", Vec3::Up(), kWhite, false},
        {"a chunk again", Vec3::Forward(), kGreen, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Shown again before each aim, so that finding it hidden is the work of this aim and not
        // left over from the last.
        gm->Collect->object()->SetActive(true);
        Aim(s.direction);
        EXPECT_EQ(dig->crosshair->color, s.crosshair);
        EXPECT_EQ(gm->Digging->interactable, s.digInteractable);
        // Nothing here is a treasure: the collect button is hidden whatever was aimed at.
        EXPECT_FALSE(gm->Collect->object()->activeSelf());
    }
}

TEST_F(DiggingTest, TheRayIsShortAndFollowsTheLayerMask) {
    Build();
    // At this reach both the wall and the chunk are too far away, so neither aim hits anything and
    // the crosshair keeps its colour.
    dig->rayDistance = 0.5f;  // the chunk's face is 0.7 m away
    Aim(Vec3::Right());
    Aim(Vec3::Forward());
    EXPECT_EQ(dig->crosshair->color, kWhite);
    dig->rayDistance = 1.f;
    // Clears bit 8 of the mask. The chunk, moved to that layer, is then passed over although it is
    // within the 1 m reach; back on layer 0 it is hit again.
    dig->layerMask = kDefaultRaycastLayers & ~(1u << 8);
    chunk->SetLayer(8);
    Aim(Vec3::Forward());
    EXPECT_EQ(dig->crosshair->color, kWhite);
    chunk->SetLayer(0);
    Aim(Vec3::Forward());
    EXPECT_EQ(dig->crosshair->color, kGreen);
}

TEST_F(DiggingTest, APickableTreasureOffersTheCollectButtonAndAHeldOneDoesNot) {
    CollectableObjects* coin = nullptr;
    // Behind the eye at the same 0.8 m, clear of the chunk and the wall.
    Build([&] { coin = Treasure(1, 100, {0, 1, -0.8f}); });
    Aim(Vec3::Back());
    EXPECT_EQ(dig->objSpec.get(), coin);
    EXPECT_TRUE(gm->Collect->object()->activeSelf());
    EXPECT_EQ(dig->crosshair->color, kWhite);  // a treasure is not ground

    coin->ispickable = false;
    // The treasure is still remembered as aimed at; being pickable decides about the button, not
    // about objSpec.
    Aim(Vec3::Back());
    EXPECT_EQ(dig->objSpec.get(), coin);
    // The button is left as it was; the aim keeps the last treasure when it moves away.
    Aim(Vec3::Up());
    EXPECT_FALSE(gm->Collect->object()->activeSelf());
    EXPECT_EQ(dig->objSpec.get(), coin);
}

TEST_F(DiggingTest, TheAimedTreasureIsOutlinedOneAtATime) {
    // Three ways to an outline: added for a mesh renderer, added for a skinned one, and one the
    // treasure already carries, switched off.
    CollectableObjects *plain = nullptr, *skinned = nullptr, *marked = nullptr;
    Build([&] {
        plain = Treasure(1, 10, {0, 1, -0.8f});
        // The renderer sits on a child, so choosing the outline's mode has to look below the
        // treasure's own object.
        W().CreateObject("Mesh", &plain->gameObject())->AddComponent<MeshRenderer>();
        skinned = Treasure(2, 10, {-0.8f, 1, 0});
        W().CreateObject("Body", &skinned->gameObject())->AddComponent<SkinnedMeshRenderer>();
        marked = Treasure(3, 10, {0, 0.2f, 0});
        marked->gameObject().AddComponent<Outline>()->SetEnabled(false);
    });
    auto outline_of = [](CollectableObjects* c) { return c->gameObject().GetComponent<Outline>(); };

    Aim(Vec3::Back());
    Outline* first = outline_of(plain);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->outlineMode, OutlineRenderers::Meshes);
    EXPECT_TRUE(W().log().Contains("MeshRendr"));
    EXPECT_TRUE(first->isLit());
    // Two fields that differ later: current is the outline of the present aim, outlines the one
    // added last.
    EXPECT_EQ(dig->current.get(), first);
    EXPECT_EQ(dig->outlines.get(), first);
    Aim(Vec3::Back());  // aiming on keeps one outline
    // Aiming at the same treasure again must reuse its outline, not add one per frame.
    EXPECT_EQ(plain->gameObject().GetComponents<Outline>().size(), 1u);

    Aim(Vec3::Left());
    Outline* second = outline_of(skinned);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->outlineMode, OutlineRenderers::SkinnedMeshes);
    EXPECT_TRUE(W().log().Contains("SkinMeshRendr"));
    EXPECT_FALSE(first->isLit());
    EXPECT_TRUE(second->isLit());

    Aim(Vec3::Down());  // a treasure with its own outline: lit, not added
    EXPECT_TRUE(outline_of(marked)->isLit());
    EXPECT_FALSE(second->isLit());
    EXPECT_EQ(dig->current.get(), outline_of(marked));
    // Still the second one: the marked treasure brought its own outline, so nothing was added for
    // it.
    EXPECT_EQ(dig->outlines.get(), second);

    marked->ispickable = false;  // held again: unlit but still the current one
    Aim(Vec3::Down());
    EXPECT_FALSE(outline_of(marked)->isLit());
    EXPECT_EQ(dig->current.get(), outline_of(marked));
    marked->ispickable = true;
    Aim(Vec3::Down());
    EXPECT_TRUE(outline_of(marked)->isLit());

    Aim(Vec3::Right());  // a wall: unlit and forgotten
    EXPECT_FALSE(outline_of(marked)->isLit());
    EXPECT_EQ(dig->current.get(), nullptr);
    // The outline from the first visit is lit again after having been forgotten as the current
    // one.
    Aim(Vec3::Back());
    EXPECT_TRUE(first->isLit());
    Aim(Vec3::Up());  // the sky: the same
    EXPECT_FALSE(first->isLit());
    EXPECT_EQ(dig->current.get(), nullptr);
}

TEST_F(DiggingTest, TerrainGroundIsDiggableAndIsFoundTwoSecondsAfterActivation) {
    SceneObject* ground = nullptr;
    Build([&] {
        ground = W().CreateObject("Terrain");
        ground->SetPosition({-5, 0.5f, -5});
        ground->AddComponent<Terrain>(std::make_shared<TerrainData>(11, Vec3{10, 2, 10}));
        ground->AddComponent<TerrainCollider>();
    });
    Aim(Vec3::Down());
    // Green although myterain is still empty: what can be dug is decided by the hit, not by the
    // terrain reference found later.
    EXPECT_EQ(dig->crosshair->color, kGreen);
    EXPECT_TRUE(gm->Digging->interactable);
    EXPECT_EQ(dig->myterain.get(), nullptr);
    // Just past the two seconds after which the hand looks for its terrain.
    W().RunFor(2.1f, kFrame);
    EXPECT_EQ(dig->myterain.get(), ground->GetComponent<Terrain>());
    EXPECT_TRUE(W().log().Contains("Terrain found and assigned!"));
}

TEST_F(DiggingTest, ATerrainObjectWithoutATerrainIsReported) {
    // Both ways of lacking a terrain give the same warning: an object named "Terrain" without the
    // component, and no such object.
    for (bool has_object : {true, false}) {
        SCOPED_TRACE(has_object ? "an object without a terrain" : "no object at all");
        Fresh();
        Build([&] {
            if (has_object) W().CreateObject("Terrain");
        });
        W().RunFor(2.1f, kFrame);
        EXPECT_TRUE(W().log().Contains(LogLevel::Warning, "No Terrain component on the object!"));
        EXPECT_EQ(dig->myterain.get(), nullptr);
        // Strokes still run without a terrain to refresh.
        dig->_DigAction();
        // One sound means one stroke went through, even with no terrain found.
        EXPECT_EQ(Played("dig").size(), 1u);
    }
}

TEST_F(DiggingTest, AStrokeCarvesOnceThroughTheToolAnimation) {
    SceneObject* ground = nullptr;
    TerrainDigger* kit = nullptr;
    Build([&] {
        ground = W().CreateObject("Terrain");
        ground->SetPosition({-5, 0, -5});
        ground->AddComponent<Terrain>(std::make_shared<TerrainData>(41, Vec3{10, 2, 10}));
        ground->AddComponent<TerrainCollider>();
        kit = eye->AddComponent<TerrainDigger>();
    });
    // Looking straight down, the carve falls below the eye, which is where the height is sampled
    // before and after.
    eye->SetRotation(Quat::LookRotation(Vec3::Down()));
    W().RunFor(2.2f, kFrame);  // the kit is ready and the terrain found
    ASSERT_TRUE(kit->ready());
    auto* terrain = ground->GetComponent<Terrain>();
    const float before = terrain->SampleHeight(kEye);

    dig->_DigAction();
    W().RunFor(0.2f, kFrame);
    EXPECT_EQ(kit->carveCount(), 0);  // the clip's dig event comes 0.3 s in
    // One second into the stroke, past the carve at 0.3 s and the end at 0.7 s; a count of exactly
    // 1 shows that the clip did not run twice.
    W().RunFor(0.8f, kFrame);
    EXPECT_EQ(kit->carveCount(), 1);
    EXPECT_LT(terrain->SampleHeight(kEye), before);
    EXPECT_FALSE(shovel.anim->GetBool("Active"));

    // Without a digging hand the relayed events do nothing.
    W().Destroy(eye);
    // The step completes the destruction, so that the relay really finds no hand when its events
    // are called.
    W().Step(kFrame);
    auto* relay = shovel.object->GetComponent<ShovelDigEvent>();
    relay->EventDig();
    relay->EventDigOff();
    EXPECT_EQ(DiggingManagement::instance.get(), nullptr);
}

// --- animals -----------------------------------------------------------------------------------

TEST_F(DiggingTest, KillingTheAimedAnimal) {
    SceneObject* animal = nullptr;
    SplinePathMover* mover = nullptr;
    Build([&] {
        // Stands on the diagonal between two axes, about 0.85 m from the eye, so that aiming along
        // an axis does not meet it.
        animal = Solid("Rat", {-0.6f, 1, -0.6f});
        animal->SetTag("Animals");
        auto* clips = animal->AddComponent<Animation>();
        // Without this, the clip could be playing before the kill and the checks below would prove
        // nothing.
        clips->playAutomatically = false;
        clips->AddClip({.name = "die", .length = 1});
        auto* cry = animal->AddComponent<AudioSource>();
        cry->playOnAwake = false;
        cry->clip = AudioClip("squeak", 0.5f);
        mover = animal->AddComponent<SplinePathMover>();
        // Two points 1 cm apart and a speed of 0: the mover is there to be paused and removed, but
        // does not carry the animal out of the aim.
        mover->points = {{-0.6f, 1, -0.6f}, {-0.6f, 1, -0.59f}};
        mover->speed = 0;
        gm->salecoins = Hidden("salecoins");
    });
    // With no animal remembered, the call must neither move the tool nor pay out coins, even after
    // half a second.
    dig->killAnimal();  // nothing aimed yet
    W().RunFor(0.5f, kFrame);
    EXPECT_FALSE(shovel.anim->GetBool("backidle"));
    EXPECT_FALSE(gm->salecoins->activeSelf());

    Aim(Vec3{-1, 0, -1});
    EXPECT_EQ(dig->CurAnimal.get(), animal);
    EXPECT_TRUE(dig->Killbtn->activeSelf());
    Aim(Vec3::Right());
    EXPECT_FALSE(dig->Killbtn->activeSelf());
    EXPECT_EQ(dig->CurAnimal.get(), animal);  // kept when the aim moves away

    // Called while aiming at the wall: the kill goes to the remembered animal, not to what the ray
    // meets now.
    dig->killAnimal();
    EXPECT_TRUE(shovel.anim->GetBool("backidle"));
    // The blow lands between 0.1 s and 0.2 s after the call, and the tool is released between 0.2
    // s and 0.4 s. Sound, clip, halted mover and coins are checked together once it has landed.
    W().RunFor(0.1f, kFrame);
    EXPECT_FALSE(animal->GetComponent<Animation>()->IsPlaying("die"));
    W().RunFor(0.1f, kFrame);
    EXPECT_TRUE(animal->GetComponent<Animation>()->IsPlaying("die"));
    EXPECT_EQ(W().audio().CountPlayed("squeak"), 1);
    EXPECT_TRUE(mover->paused());
    EXPECT_TRUE(mover->removing());
    EXPECT_TRUE(gm->salecoins->activeSelf());
    EXPECT_TRUE(shovel.anim->GetBool("backidle"));
    W().RunFor(0.2f, kFrame);
    EXPECT_FALSE(shovel.anim->GetBool("backidle"));
    // Leaves time for the 1 s "die" clip to be seen; the animal is hidden, and its object can
    // still be read.
    W().RunFor(3.f, kFrame);
    EXPECT_FALSE(animal->activeSelf());
}

TEST_F(DiggingTest, TheCutsceneKillBringsTheMusicBack) {
    AudioSource* music = nullptr;
    Build([&] {
        music = W().CreateObject("Music")->AddComponent<AudioSource>();
        gm->MusicgamePlay = music;
    });
    // Silenced first, so that a volume of 1 afterwards is due to the call.
    music->SetVolume(0);
    dig->killStartdemo();
    EXPECT_TRUE(shovel.anim->GetBool("backidle"));
    W().RunFor(0.2f, kFrame);
    EXPECT_FALSE(shovel.anim->GetBool("backidle"));
    EXPECT_FLOAT_EQ(music->volume(), 1.f);
}

// --- the dig stroke ----------------------------------------------------------------------------

TEST_F(DiggingTest, TheLastEnergyPaysForOneStrokeAndTheNextIsRefused) {
    Build();
    // Exactly one stroke's cost: 0.05 - 0.05 = 0. The stroke still runs, so energy is checked
    // before it is paid, and what is left afterwards does not matter.
    gm->Healthvalue = 0.05f;
    dig->_DigAction();
    EXPECT_FLOAT_EQ(gm->Healthvalue, 0.f);
    EXPECT_FLOAT_EQ(gm->Health->fillAmount(), 0.f);
    EXPECT_TRUE(shovel.anim->GetBool("Active"));
    EXPECT_EQ(Played("dig").size(), 1u);
    EXPECT_FALSE(gm->HealthWarning->activeSelf());

    // Cleared by hand, since no time has passed for the clip's event to do it; otherwise a refused
    // stroke would look like one that ran.
    shovel.anim->SetBool("Active", false);
    dig->_DigAction();
    EXPECT_TRUE(gm->HealthWarning->activeSelf());
    EXPECT_FLOAT_EQ(gm->Healthvalue, 0.f);
    EXPECT_FALSE(shovel.anim->GetBool("Active"));  // no animation
    EXPECT_EQ(Played("dig").size(), 1u);           // no sound
}

TEST_F(DiggingTest, EnergyMayGoBelowZeroAndThenStrokesAreRefused) {
    Build();
    // Less than the cost but above zero, so the stroke is allowed and leaves 0.03 - 0.05 = -0.02.
    // Energy is not clamped, and the next stroke is refused.
    gm->Healthvalue = 0.03f;
    dig->_DigAction();
    EXPECT_LT(gm->Healthvalue, 0.f);
    dig->_DigAction();
    EXPECT_TRUE(gm->HealthWarning->activeSelf());
    EXPECT_EQ(Played("dig").size(), 1u);
}

TEST_F(DiggingTest, DigSoundsRepeatTheFirstClipAtEachWrap) {
    Build();
    // Strokes cost nothing here, which keeps energy out of a test about the order of sounds.
    shovel.spec->Healthreduce = 0;
    for (int i = 0; i < 8; ++i) dig->_DigAction();
    // With three clips the pattern repeats every four strokes: strokes 1 to 4 play 0, 1, 2, 0 and
    // strokes 5 to 8 the same again. So "dig0" is heard twice in a row where one round meets the
    // next.
    EXPECT_EQ(Played("dig"), (std::vector<std::string>{"dig0", "dig1", "dig2", "dig0", "dig0",
                                                       "dig1", "dig2", "dig0"}));
}

TEST_F(DiggingTest, TheAnimationEventsEndTheStroke) {
    Build();
    dig->_DigAction();
    // 0.2 s in, the stroke is under way and neither of its events has come.
    W().RunFor(0.2f, kFrame);
    EXPECT_EQ(shovel.anim->currentState(), "Dig");
    W().RunFor(0.8f, kFrame);
    // "EventDigOff" at 0.7 s into the clip switched "Active" off and the tool went back to idle.
    EXPECT_FALSE(shovel.anim->GetBool("Active"));
    EXPECT_EQ(shovel.anim->currentState(), "Idle");
    // Ending a stroke that is already over changes nothing.
    dig->_killoff();
    EXPECT_FALSE(shovel.anim->GetBool("Active"));
}

// --- automatic digging -------------------------------------------------------------------------

TEST_F(DiggingTest, AutomaticDiggingStrokesAt04sThenEverySecondWhileTheCrosshairIsGreen) {
    Build();
    // A high price, so that energy runs out within a few strokes: 1, 0.6, 0.2, then below zero.
    shovel.spec->Healthreduce = 0.4f;
    dig->AutoDigStart();
    // Automatic mode alone does not dig; the repetition waits until the aim finds ground.
    Aim(Vec3::Right());
    W().RunFor(1.f, kFrame);
    EXPECT_TRUE(Played("dig").empty());  // a wall: no digging

    Aim(Vec3::Forward());
    ASSERT_TRUE(dig->loopmin);
    // Read after the frame in which the chunk was met, as the zero point for the stroke times
    // below.
    const double green_at = W().time().time;
    W().RunFor(3.5f, kFrame);  // calls at 0.4, 1.4, 2.4 and 3.4 s
    std::vector<double> strokes;
    // The world keeps a time for each played sound; taking off the start gives the moments of the
    // strokes.
    for (const auto& r : W().audio().played())
        if (r.clip.rfind("dig", 0) == 0) strokes.push_back(r.time - green_at);
    // Four calls fall within 3.5 s, but three make a sound: the fourth finds the energy at -0.2
    // and is refused.
    ASSERT_EQ(strokes.size(), 3u);
    // A call can run only on a frame, so about one frame of lateness is allowed; the factor takes
    // up rounding.
    EXPECT_NEAR(strokes[0], 0.4, kFrame * 1.01);
    EXPECT_NEAR(strokes[1], 1.4, kFrame * 1.01);
    EXPECT_NEAR(strokes[2], 2.4, kFrame * 1.01);
    // Energy 1 - 3 x 0.4 is below 0: the repetition goes on, the fourth call only warns.
    EXPECT_LT(gm->Healthvalue, 0.f);
    EXPECT_TRUE(gm->HealthWarning->activeSelf());
    EXPECT_TRUE(dig->IsInvoking("_DigAction"));

    // Leaving the ground cancels the repetition but not the mode: AutoMining stays on for the next
    // ground in view.
    Aim(Vec3::Right());
    EXPECT_FALSE(dig->loopmin);
    EXPECT_FALSE(dig->IsInvoking("_DigAction"));
    EXPECT_TRUE(dig->AutoMining);
}

TEST_F(DiggingTest, AutomaticDiggingDoesNotStartWithoutEnergyAndStopsWhenSwitchedOff) {
    Build();
    dig->AutoDigStart();
    // Emptied before the aim, because the energy is looked at when the repetition would start.
    gm->Healthvalue = 0;
    Aim(Vec3::Forward());
    EXPECT_FALSE(dig->loopmin);
    EXPECT_FALSE(dig->IsInvoking("_DigAction"));

    gm->Healthvalue = 1;
    Aim(Vec3::Forward());
    EXPECT_TRUE(dig->loopmin);
    // Switched off before the first stroke, due 0.4 s after the start, so even that one must not
    // come.
    dig->AutoDigEnd();
    EXPECT_FALSE(dig->AutoMining);
    EXPECT_FALSE(dig->loopmin);
    // The eye still rests on the chunk for these two seconds, so nothing but the switched-off mode
    // keeps the strokes away.
    W().RunFor(2.f, kFrame);
    EXPECT_TRUE(Played("dig").empty());
    EXPECT_FALSE(dig->loopmin);  // green, but automatic digging is off
}

// --- tools -------------------------------------------------------------------------------------

TEST_F(DiggingTest, ToolTypeChoosesTheToolAndTheDrillModel) {
    struct Case {
        int tooltype;
        int drillModel;
        const char* tool;  // expected toolspec's Toolname; empty: none
        int shownModel;    // -1: no drill model shown
    };
    // The type picks the tool and, for the drill alone, the second pref picks a model: type 0
    // ignores its model number 2, and type 7 leaves both tool and models as they were.
    const Case cases[] = {
        {0, 2, "Shovel", -1},
        {1, 2, "Drill", 2},
        {1, 0, "Drill", 0},
        {7, 1, "", -1},  // unknown: nothing changes
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("Tooltype " + std::to_string(k.tooltype));
        Fresh();
        World& w = W();
        // Written after Fresh, which discards the prefs, and before Build, since the hand chooses
        // its tool on activation.
        w.prefs().SetInt(keys::Tooltype, k.tooltype);
        w.prefs().SetInt(keys::SelectToolDrill, k.drillModel);
        Build();
        EXPECT_TRUE(w.log().Contains("Tool" + std::to_string(k.tooltype)));
        ToolsProperties* spec = dig->toolspec.get();
        // With no tool chosen, the spec is null and compares as an empty name.
        EXPECT_EQ(spec ? spec->Toolname : std::string(), k.tool);
        SceneObject* models = drill.object->GetChild(0);
        for (int i = 0; i < models->childCount(); ++i)
            EXPECT_EQ(models->GetChild(i)->activeSelf(), i == k.shownModel) << "model " << i;
    }
}

TEST_F(DiggingTest, ADrillDigsWithItsOwnCostSoundsAndAnimation) {
    W().prefs().SetInt(keys::Tooltype, 1);
    W().prefs().SetInt(keys::SelectToolDrill, 2);
    Build();
    dig->_DigAction();
    // One drill stroke costs 0.02, not the shovel's 0.05: 1 - 0.02 = 0.98.
    EXPECT_FLOAT_EQ(gm->Healthvalue, 0.98f);
    EXPECT_EQ(Played("drill"), std::vector<std::string>{"drill0"});
    EXPECT_TRUE(Played("dig").empty());
    EXPECT_TRUE(drill.anim->GetBool("Active"));
    EXPECT_FALSE(shovel.anim->GetBool("Active"));

    // A shop selection switches back to the shovel.
    W().prefs().SetInt(keys::Tooltype, 0);
    // Reads the stored type again, so a new choice takes effect without rebuilding the hand.
    dig->ToolCheck();
    EXPECT_EQ(dig->toolspec.get(), shovel.spec);
}

// --- collection --------------------------------------------------------------------------------

TEST_F(DiggingTest, CollectingFillsSlotsCountsLootAndRaisesTheFullFlagAtThree) {
    // Ids out of collection order: the table marks the treasure's own id, not its slot.
    const int ids[] = {4, 2, 6, 1, 3};
    std::vector<CollectableObjects*> coins;
    Build([&] {
        // One above the three at which the full flag is raised, which keeps the flag and the real
        // limit apart in the checks below.
        gm->MaxInvnetory = 4;
        // All at one point, with prices from 100 to 500, so that each total tells how many were
        // taken.
        for (int i = 0; i < 5; ++i) coins.push_back(Treasure(ids[i], 100 * (i + 1), {0, 1, -0.8f}));
    });
    // Lists ids in table order, not in the order of collection, so the expected lists are sorted.
    auto collected_ids = [&] {
        std::vector<int> out;
        for (const auto& item : table->allItems)
            if (item.collected) out.push_back(item.itemID);
        return out;
    };
    W().Step(kFrame);
    // Sets the target directly and collects at once, without a frame in between in which the aim
    // could choose another treasure.
    auto collect = [&](int i) {
        dig->objSpec = coins[i];
        dig->CollectNow();
    };

    collect(0);
    EXPECT_TRUE(dig->collectmove);
    EXPECT_EQ(gm->CollectInvnetory, 1);
    EXPECT_FLOAT_EQ(gm->inventoryvalue, 1.f);
    EXPECT_EQ(gm->saleamountall, 100);
    // The stored total adds up prices, not sale prices: 100 for the first treasure, though its
    // sale label reads $200.
    EXPECT_EQ(W().prefs().GetInt(keys::SalePropAmount), 100);
    EXPECT_EQ(gm->inventory[0].name->text, "Coin 4");
    EXPECT_EQ(gm->inventory[0].details->text, "Old coin");
    EXPECT_EQ(gm->inventory[0].price->text, "$100");
    EXPECT_EQ(gm->inventory[0].sale->text, "$200");
    EXPECT_EQ(gm->inventory[0].object2d->sprite.name, "coin4");
    EXPECT_TRUE(gm->InventoryPanel->GetChild(0)->activeSelf());
    EXPECT_FALSE(gm->InventoryPanel->GetChild(1)->activeSelf());
    // The collider goes off at once, while the treasure stays visible until it is hidden 0.2 s
    // later.
    EXPECT_FALSE(coins[0]->gameObject().GetComponent<BoxCollider>()->enabled());
    EXPECT_EQ(gm->BagInvent->text, "1");
    EXPECT_TRUE(W().log().Contains("Item 4 collected"));
    EXPECT_EQ(collected_ids(), std::vector<int>{4});
    EXPECT_TRUE(coins[0]->gameObject().activeSelf());
    W().RunFor(0.25f, kFrame);
    EXPECT_FALSE(coins[0]->gameObject().activeSelf());
    EXPECT_FALSE(dig->collectmove);

    collect(1);
    W().RunFor(0.25f, kFrame);
    collect(2);
    EXPECT_FALSE(gm->inventoryfull);  // raised by OffObject, 0.2 s later
    W().RunFor(0.1f, kFrame);
    EXPECT_FALSE(gm->inventoryfull);
    W().RunFor(0.15f, kFrame);
    EXPECT_TRUE(gm->inventoryfull);

    collect(3);  // the fourth fits
    EXPECT_EQ(gm->CollectInvnetory, 4);
    EXPECT_EQ(gm->inventory[3].name->text, "Coin 1");
    EXPECT_EQ(collected_ids(), (std::vector<int>{1, 2, 4, 6}));
    // The sum of the four prices: 100 + 200 + 300 + 400. The fifth, refused, must leave it
    // unchanged.
    EXPECT_EQ(W().prefs().GetInt(keys::SalePropAmount), 1000);
    W().RunFor(0.25f, kFrame);
    EXPECT_TRUE(gm->inventoryfull);  // stays set past three

    // Being full is decided by the count against the limit of four; the flag was set before the
    // fourth, which was still taken. A refusal leaves the count, the total, the table and the
    // treasure itself alone.
    collect(4);  // the fifth is refused
    EXPECT_TRUE(gm->InventoryWarning->activeSelf());
    EXPECT_FALSE(dig->collectmove);
    EXPECT_EQ(gm->CollectInvnetory, 4);
    EXPECT_EQ(W().prefs().GetInt(keys::SalePropAmount), 1000);
    EXPECT_TRUE(coins[4]->gameObject().GetComponent<BoxCollider>()->enabled());
    W().RunFor(0.25f, kFrame);
    EXPECT_TRUE(coins[4]->gameObject().activeSelf());
    EXPECT_EQ(collected_ids(), (std::vector<int>{1, 2, 4, 6}));
}

TEST_F(DiggingTest, OnlyTreasuresOfTypeZeroAreCollected) {
    CollectableObjects* relic = nullptr;
    Build([&] { relic = Treasure(1, 100, {0, 1, -0.8f}); });
    // The other type is passed over even with room in the bag: no flight, no count, no money.
    relic->type = 1;
    dig->objSpec = relic;
    dig->CollectNow();
    EXPECT_EQ(gm->CollectInvnetory, 0);
    EXPECT_FALSE(dig->collectmove);
    EXPECT_EQ(W().prefs().GetInt(keys::SalePropAmount), 0);
}

TEST_F(DiggingTest, ACollectedTreasureFliesToTheEyeUntilItIsHidden) {
    CollectableObjects* coin = nullptr;
    Build([&] { coin = Treasure(1, 100, {0, 1, -0.8f}); });
    Aim(Vec3::Back());
    dig->CollectNow();
    // Measured before time passes: 0.8 m. The flight is proved by the distance shrinking, whatever
    // its exact course.
    const float start = Distance(coin->gameObject().position(), kEye);
    W().RunFor(0.1f, kFrame);
    const float mid = Distance(coin->gameObject().position(), kEye);
    EXPECT_LT(mid, start);
    // The aim now passes through the flying treasure (its collider is off) and meets another:
    // the flight and the hiding still belong to the collected one.
    auto* other = Treasure(2, 50, {0, 1, -1.f});
    // Wide and thin, with its front 0.95 m from the eye: behind the place the coin started from,
    // and in the way of the ray once that collider is off.
    other->gameObject().GetComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.1f};
    dig->rayDistance = 2.f;
    // Now 0.25 s after the collection, past the 0.2 s at which the hiding comes, and with another
    // treasure as the aim's target.
    W().RunFor(0.15f, kFrame);
    EXPECT_FALSE(coin->gameObject().activeSelf());
    EXPECT_TRUE(other->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(other->gameObject().position().z, -1.f);
}

TEST_F(DiggingTest, ARefusedCollectionFinishesTheTutorialStepOnlyAtMissionTwo) {
    struct Case {
        int firsttime;
        int mission;
        int after;  // the mission index after two refused collections
    };
    // Fields are the pref, the mission and the mission after two refusals. In the first case the
    // step from 2 to 3 happens once: the second refusal already finds mission 3. The other two
    // show that another mission, or a finished tutorial, stays put.
    const Case cases[] = {{0, 2, 3}, {0, 3, 3}, {1, 2, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE("Firsttime " + std::to_string(k.firsttime) + ", mission " +
                     std::to_string(k.mission));
        Fresh();
        World& w = W();
        w.prefs().SetInt(keys::Firsttime, k.firsttime);
        MissionManager* missions = nullptr;
        SceneObject* hand = nullptr;
        Build([&] {
            missions = w.CreateObject("MissionManager")->AddComponent<MissionManager>();
            for (int i = 0; i < 8; ++i)
                missions->missions.push_back(
                    {.missionId = i, .missionName = "M" + std::to_string(i)});
            hand = Hidden("ArrowHand");
            missions->ArrowHand = hand;
        });
        W().Step(kFrame);
        // Hidden after the first frame, so that whatever the start did with the hand is not taken
        // for the work of the refusal.
        hand->SetActive(false);
        missions->currentMissionIndex = k.mission;
        // Points into the list, so the list must not grow after this; the index and the pointer
        // have to be moved together.
        missions->currentMission = &missions->missions[k.mission];
        // A full bag makes the next collection a refusal. No treasure is aimed at here: the limit
        // is met before one is needed.
        gm->CollectInvnetory = gm->MaxInvnetory;

        dig->CollectNow();
        dig->CollectNow();
        EXPECT_EQ(missions->currentMissionIndex, k.after);
        // The hand is shown exactly when the mission moved on.
        EXPECT_EQ(hand->activeSelf(), k.after != k.mission);
        EXPECT_TRUE(gm->InventoryWarning->activeSelf());
        EXPECT_EQ(gm->CollectInvnetory, gm->MaxInvnetory);
    }
}

// --- bombs -------------------------------------------------------------------------------------

TEST_F(DiggingTest, BombChaptersHideTheToolsUntilTheirBombSetIsStarted) {
    struct Case {
        int mode;
        bool waiting;  // tools hidden and Bombstart shown at activation
        int set;       // Bombdown entry shown by BombStart; -1 none
    };
    // Modes 1 and 2 are the bomb chapters, and the set is the mode less one; 0 and 3 start with
    // the tools in hand.
    const Case cases[] = {{0, false, -1}, {1, true, 0}, {2, true, 1}, {3, false, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE("SelectMode " + std::to_string(k.mode));
        Fresh();
        // Must come before Build: the hand decides on activation whether to hide the tools.
        W().prefs().SetInt(keys::SelectMode, k.mode);
        Build();
        EXPECT_EQ(dig->Toolparent->activeSelf(), !k.waiting);
        EXPECT_EQ(dig->Bombstart->activeSelf(), k.waiting);
        // The remaining checks are about starting a bomb set, which the other modes do not have.
        if (!k.waiting) continue;
        gm->Bombstartbtn->SetActive(true);  // the bomb zone offered the start button
        dig->BombStart();
        EXPECT_TRUE(dig->Toolparent->activeSelf());
        EXPECT_FALSE(dig->Bombstart->activeSelf());
        for (int i = 0; i < 2; ++i) EXPECT_EQ(dig->Bombdown[i]->activeSelf(), i == k.set);
        EXPECT_FALSE(gm->Bombstartbtn->activeSelf());
        // Both stages of the trigger go away, so the zone cannot offer the bomb a second time.
        for (const auto& stage : dig->BombTrigger) EXPECT_FALSE(stage->activeSelf());
    }
}

TEST(BombTest, ExplodesFiveSecondsAfterItIsShownAndVanishesThreeSecondsLater) {
    World w;
    auto* set = w.CreateObject("Bombdown0");
    set->SetPosition({10, 0, 0});
    // Hidden before the bomb is made, so that the bomb's first activation comes when the set is
    // shown.
    set->SetActive(false);
    w.BeginBatch();
    auto* bomb = w.CreateObject("Bomb", set);
    bomb->SetLocalPosition({1, 0, 2});
    auto* fuse = bomb->AddComponent<bombexplode>();
    auto* explosion = w.CreateObject("Explosion", bomb);
    explosion->SetActive(false);
    fuse->bombexplosion = explosion;
    fuse->trainmark = w.CreateObject("trainmark", bomb);
    fuse->bombmesh = w.CreateObject("bombmesh", bomb);
    // Stands outside the bomb, unlike the other parts: hiding the rocks has to be done by the
    // blast itself, not by the bomb vanishing.
    fuse->rocks = w.CreateObject("rocks");
    w.EndBatch();
    // Twice the fuse time, to show that the countdown does not start while the set is hidden.
    w.RunFor(10.f, kFrame);  // hidden bombs wait
    EXPECT_FALSE(explosion->activeSelf());

    set->SetActive(true);
    // Detached as soon as it is shown, with its world position kept: the set at x = 10 plus the
    // local (1, 0, 2) gives (11, 0, 2).
    EXPECT_EQ(bomb->parent(), nullptr);  // left its set, in place
    EXPECT_EQ(bomb->position(), (Vec3{11, 0, 2}));
    // Checked at 4.9 s and 5.1 s, on both sides of the blast.
    w.RunFor(4.9f, kFrame);
    EXPECT_FALSE(explosion->activeSelf());
    w.RunFor(0.2f, kFrame);
    EXPECT_TRUE(explosion->activeSelf());
    EXPECT_FALSE(fuse->trainmark->activeSelf());
    EXPECT_FALSE(fuse->bombmesh->activeSelf());
    EXPECT_FALSE(fuse->rocks->activeSelf());
    // The explosion is a child of the bomb, so the bomb has to stay active for it to be seen; its
    // mesh and mark are hidden one by one instead.
    EXPECT_TRUE(bomb->activeSelf());
    // At 7.9 s the bomb is still there, and at 8.1 s it is gone: three seconds counted from the
    // blast, not from being shown.
    w.RunFor(2.8f, kFrame);
    EXPECT_TRUE(bomb->activeSelf());
    w.RunFor(0.2f, kFrame);
    EXPECT_FALSE(bomb->activeSelf());
}

}  // namespace
}  // namespace cb
