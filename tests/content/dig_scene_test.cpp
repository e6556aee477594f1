// The dig scene as built by the content: the invariants the dig behaviours rely on, the first
// state of a fresh run, and the cell's layout played through - looking at each target from
// where a player stands, digging every treasure out, and the officer's walk to the door.
#include "content/dig_scene.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/content.h"
#include "dig/additive_scene.h"
#include "dig/bombexplode.h"
#include "dig/collectable_objects.h"
#include "dig/digging_management.h"
#include "dig/game_manager.h"
#include "dig/mission_manager.h"
#include "dig/player_interaction.h"
#include "dig/player_trigger.h"
#include "dig/police_activation.h"
#include "dig/police_patrol.h"
#include "dig/shovel_dig_event.h"
#include "dig/sliding_door.h"
#include "dig/table_manager.h"
#include "dig/tools_properties.h"
#include "dig/train_system.h"
#include "foundation/pref_keys.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/ui/cover.h"
#include "platform/fx/light.h"
#include "platform/fx/line_renderer.h"
#include "platform/fx/renderers.h"
#include "platform/fx/spline_path_mover.h"
#include "platform/input/input.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/store/pref_store.h"
#include "platform/terrain/terrain.h"
#include "platform/terrain/terrain_digger.h"
#include "platform/input/input.h"
#include "platform/ui/cover.h"
#include "platform/ui/widgets.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


class DigSceneTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterContent(world); }

    void Load() { ASSERT_TRUE(world.LoadSceneNow(kDigSceneName)); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kFrame);
    }
    GameManager& gm() { return *GameManager::instance.get(); }
    SceneObject* Named(std::string_view name) { return world.FindAny(name); }
    SceneObject* player() { return world.FindWithTag("Player"); }
    SceneObject* camera() { return world.FindWithTag("MainCamera"); }

    // Turns the body about Y and tilts the camera toward a point, as a player would.
    void Face(Vec3 point) {
        SceneObject* cam = camera();
        Vec3 d = point - cam->position();
        float yaw = std::atan2(d.x, d.z) * kRad2Deg;
        float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRad2Deg;
        player()->SetRotation(Quat::Euler(0, yaw, 0));
        cam->SetLocalRotation(Quat::Euler(pitch, 0, 0));
    }
    void StandAt(Vec3 feet) { player()->SetPosition(feet); }
    // What the look ray meets now (what PlayerInteraction sees).
    SceneObject* LookHit() {
        SceneObject* cam = camera();
        RaycastHit hit;
        if (!world.physics().Raycast(cam->position(), cam->forward(), hit,
                                     dig_layout::kInteractionRange, dig_layers::kLookMask))
            return nullptr;
        return hit.object;
    }
    void Interact() {
        world.input().Press("Interact");
        Frames(2);
    }
    bool Click(const Ref<Button>& button) {
        bool fired = button && button->Click();
        Frames(1);
        return fired;
    }

    World world;
};

// --- the game manager's data model ---------------------------------------------------------------

TEST_F(DigSceneTest, GameManagerDataModelHoldsItsInvariants) {
    Load();
    GameManager& g = gm();

    // Tool models: three lists of equal length, every stored choice a valid index.
    ASSERT_GE(g.ToolsBed.size(), 2u);
    EXPECT_EQ(g.ToolsBed.size(), g.ToolsHand.size());
    EXPECT_EQ(g.ToolsBed.size(), g.toolsRewardGP.size());
    EXPECT_EQ(static_cast<int>(g.ToolsBed.size()), kDigToolCount);
    const int selected = world.prefs().GetInt(keys::SelectedTool, 0);
    EXPECT_LT(selected, static_cast<int>(g.ToolsBed.size()));
    for (size_t i = 0; i < g.ToolsBed.size(); ++i) {
        EXPECT_TRUE(g.ToolsBed[i]) << i;
        EXPECT_TRUE(g.ToolsHand[i]) << i;
        EXPECT_TRUE(g.toolsRewardGP[i]) << i;
        // Hand models hang from the hand holder.
        EXPECT_EQ(g.ToolsHand[i]->parent(), DiggingManagement::instance->Toolparent.get()) << i;
    }

    // Inventory: slots and their on-screen children cover the capacity.
    EXPECT_GE(g.MaxInvnetory, 3);
    EXPECT_GE(static_cast<int>(g.inventory.size()), g.MaxInvnetory);
    ASSERT_TRUE(g.InventoryPanel);
    EXPECT_GE(g.InventoryPanel->childCount(), g.MaxInvnetory);
    for (const auto& slot : g.inventory) {
        EXPECT_TRUE(slot.object2d && slot.name && slot.details && slot.price && slot.sale);
    }

    // Sound: four effect clips, two music tracks, each a named clip with a length.
    ASSERT_GE(g.SoundClipgamePlay.size(), 4u);
    ASSERT_GE(g.MusicClipgamePlay.size(), 2u);
    for (const auto* list : {&g.SoundClipgamePlay, &g.MusicClipgamePlay})
        for (const AudioClip& c : *list) {
            EXPECT_FALSE(c.name().empty());
            EXPECT_GT(c.length(), 0.f) << c.name();
        }
    EXPECT_TRUE(g.MusicgamePlay && g.SoundgamePlay);

    // Each settings toggle has exactly its two faces.
    for (const auto* faces : {&g.Musicbtn, &g.soundbtn, &g.Viberation}) {
        ASSERT_EQ(faces->size(), 2u);
        EXPECT_TRUE((*faces)[0] && (*faces)[1]);
        EXPECT_TRUE((*faces)[0]->GetComponent<Button>());
    }
    EXPECT_EQ(g.nothanksbtn.size(), 2u);
    EXPECT_GE(g.PrisonPoint.size(), 1u);
}

// Every scene object the game manager holds exists and is named after its field.
TEST_F(DigSceneTest, HeldObjectsAreNamedAfterTheirFields) {
    Load();
    GameManager& g = gm();
    struct Held {
        const char* name;
        SceneObject* object;
    };
    const Held held[] = {
        {"PausePanel", g.PausePanel.get()},
        {"FailPanel", g.FailPanel.get()},
        {"ObjectivePanel", g.ObjectivePanel.get()},
        {"LoadingPanel", g.LoadingPanel.get()},
        {"HealthWarning", g.HealthWarning.get()},
        {"InventoryWarning", g.InventoryWarning.get()},
        {"Salepanel", g.Salepanel.get()},
        {"Shoppanel", g.Shoppanel.get()},
        {"EnergyRecoverbtn", g.EnergyRecoverbtn.get()},
        {"Bombstartbtn", g.Bombstartbtn.get()},
        {"salepanel", g.salepanel.get()},
        {"WarningInventory", g.WarningInventory.get()},
        {"Agreepanel", g.Agreepanel.get()},
        {"policetimer", g.policetimer.get()},
        {"salepartic", g.salepartic.get()},
        {"salecoins", g.salecoins.get()},
        {"InventoryPanel", g.InventoryPanel.get()},
        {"Playercontrol", g.Playercontrol.get()},
        {"joystickwalk", g.joystickwalk.get()},
        {"propsobject", g.propsobject.get()},
        {"DirectionArrow", g.DirectionArrow.get()},
        {"Healthtrigger", g.Healthtrigger.get()},
        {"inventorytrigger", g.inventorytrigger.get()},
        {"knock_Door", g.knockdoor.get()},
        {"Carpet", g.Carpet.get()},
        {"PlaceTable", g.TablePlace.get()},
        {"Policespawnpoint", g.Policespawnpoint.get()},
        {"policeMan", g.policeMan.get()},
        {"Health", g.Health ? g.Health->object() : nullptr},
        {"BagInvent", g.BagInvent ? g.BagInvent->object() : nullptr},
        {"SalePriceAll", g.SalePriceAll ? g.SalePriceAll->object() : nullptr},
        {"DoublePriceAll", g.DoublePriceAll ? g.DoublePriceAll->object() : nullptr},
        {"Collect", g.Collect ? g.Collect->object() : nullptr},
        {"Digging", g.Digging ? g.Digging->object() : nullptr},
        {"missionTitleText", g.missionTitleText ? g.missionTitleText->object() : nullptr},
        {"missionDescriptionText",
         g.missionDescriptionText ? g.missionDescriptionText->object() : nullptr},
    };
    for (const Held& h : held) {
        ASSERT_NE(h.object, nullptr) << h.name;
        EXPECT_EQ(h.object->name(), h.name);
    }
    // List entries carry the list's name and their index.
    for (size_t i = 0; i < g.nothanksbtn.size(); ++i) {
        ASSERT_TRUE(g.nothanksbtn[i]);
        EXPECT_EQ(g.nothanksbtn[i]->name(), "nothanksbtn" + std::to_string(i));
    }
    // The player root; its first child is where a catching officer runs to.
    ASSERT_TRUE(g.MainPlayer);
    EXPECT_EQ(g.MainPlayer.get(), player());
    EXPECT_NE(g.MainPlayer->GetChild(0), nullptr);
    EXPECT_TRUE(g.Playercontrol->GetComponent<Canvas>());
    EXPECT_TRUE(g.DirectionArrow->GetComponent<LineRenderer>());
    EXPECT_TRUE(Named("ScoreGame") && Named("ScoreGame")->GetComponent<Text>());
    EXPECT_TRUE(Named("Adtimer") && Named("warning"));
    EXPECT_EQ(PoliceActivation::instance->Adtimer->object()->name(), "Adtimer");
    EXPECT_EQ(PoliceActivation::instance->warning->name(), "warning");
}

// The buttons call what their labels promise.
TEST_F(DigSceneTest, ButtonsAreBoundToTheirOperations) {
    Load();
    GameManager& g = gm();
    struct Binding {
        const char* path;
        const char* op;
        std::string arg;
    };
    const Binding bindings[] = {
        {"GameCanvas/PausePanel/Resume", "Functions", "ResumeCall"},
        {"GameCanvas/PausePanel/Home", "Functions", "HomeCall"},
        {"GameCanvas/PausePanel/Restart", "Functions", "RestartCall"},
        {"GameCanvas/PausePanel/Musicbtn0", "Functions", "MusicOn"},
        {"GameCanvas/PausePanel/Musicbtn1", "Functions", "Musicoff"},
        {"GameCanvas/PausePanel/soundbtn0", "Functions", "SoundOn"},
        {"GameCanvas/PausePanel/soundbtn1", "Functions", "SoundOff"},
        {"GameCanvas/PausePanel/Viberation0", "Functions", "Vibrate_On"},
        {"GameCanvas/PausePanel/Viberation1", "Functions", "VibrateOff"},
        {"GameCanvas/FailPanel/Restart", "Functions", "RestartCall"},
        {"Playercontrol/PauseButton", "Functions", "PauseCall"},
        {"Playercontrol/Digging", "_DigAction", ""},
        {"Playercontrol/Collect", "CollectNow", ""},
        {"Playercontrol/Killbtn", "killAnimal", ""},
        {"Playercontrol/Bombstartbtn", "BombStart", ""},
        {"Playercontrol/EnergyRecoverbtn", "HealthRecover", ""},
        {"GameCanvas/salepanel/Sell", "SaleNow", ""},
        {"GameCanvas/salepanel/Carry", "PoliceCarryReward", ""},
        {"GameCanvas/salepanel/nothanksbtn0", "NoThanks", ""},
        {"GameCanvas/Agreepanel/Agree", "SaleNow", ""},
        {"GameCanvas/Agreepanel/nothanksbtn1", "NoThanks", ""},
        {"GameCanvas/HealthWarning/Ok", "EnergyWarningOk", ""},
        {"GameCanvas/InventoryWarning/Ok", "InvnetoryWarningOk", ""},
    };
    for (const Binding& b : bindings) {
        SceneObject* o = world.FindPath(b.path);
        ASSERT_NE(o, nullptr) << b.path;
        auto* button = o->GetComponent<Button>();
        ASSERT_NE(button, nullptr) << b.path;
        ASSERT_FALSE(button->onClick.bindings().empty()) << b.path;
        const OpBinding& first = button->onClick.bindings().front();
        EXPECT_EQ(first.op, b.op) << b.path;
        ASSERT_TRUE(first.target) << b.path;
        EXPECT_TRUE(first.target->HasOp(b.op)) << b.path;
        if (!b.arg.empty()) {
            EXPECT_EQ(first.stringArg, b.arg) << b.path;
        }
    }
    // The officer's offer buttons reach the patrol on policeMan.
    auto* sell = world.FindPath("GameCanvas/salepanel/Sell")->GetComponent<Button>();
    EXPECT_EQ(sell->onClick.bindings().front().target.get(),
              g.policeMan->GetComponent<PolicePatrol>());
}

// --- named objects, tags and zones ---------------------------------------------------------------

TEST_F(DigSceneTest, CellTargetsCarryWhatTheInteractionNeeds) {
    world.prefs().SetInt(keys::Firsttime, 1);  // no tutorial locks: colliders as built
    Load();
    GameManager& g = gm();

    SceneObject* ground = world.Find("Terrain");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->tag(), "MyTerrain");
    EXPECT_TRUE(ground->GetComponent<Terrain>());
    EXPECT_TRUE(ground->GetComponent<TerrainCollider>());
    EXPECT_NE(dig_layers::kAimMask & (1u << ground->layer()), 0u);
    EXPECT_NE(dig_layers::kCarveMask & (1u << ground->layer()), 0u);

    ASSERT_TRUE(world.Find("Prison_Bed"));
    EXPECT_TRUE(world.Find("Prison_Bed")->GetComponent<BoxCollider>());

    // The carpet: a clickable part under "Carpet", flat box on, rolled capsule off.
    SceneObject* rug = g.Carpet.get();
    ASSERT_NE(rug->parent(), nullptr);
    EXPECT_EQ(rug->parent()->name(), "Carpet");
    auto* machine = rug->parent()->GetComponent<Animator>();
    ASSERT_NE(machine, nullptr);
    EXPECT_TRUE(machine->HasState("Open"));
    EXPECT_TRUE(machine->HasState("Close"));
    EXPECT_TRUE(rug->parent()->GetComponent<AudioSource>());
    ASSERT_TRUE(rug->GetComponent<BoxCollider>() && rug->GetComponent<CapsuleCollider>());
    EXPECT_TRUE(rug->GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(rug->GetComponent<CapsuleCollider>()->enabled());

    // The door: knock target with its sound, sliding on the officer's command.
    SceneObject* door = g.knockdoor.get();
    EXPECT_EQ(door->name(), "knock_Door");
    EXPECT_TRUE(door->GetComponent<BoxCollider>());
    EXPECT_TRUE(door->GetComponent<AudioSource>());
    auto* slider = door->GetComponent<SlidingDoor>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->audioClips.size(), 2u);

    // The table: three places, a sale point, one entry per treasure.
    SceneObject* table = g.TablePlace.get();
    EXPECT_EQ(table->name(), "PlaceTable");
    auto* tm = table->GetComponent<TableManager>();
    ASSERT_NE(tm, nullptr);
    EXPECT_EQ(tm->tableSlots.size(), 3u);
    EXPECT_TRUE(tm->salePoint);
    EXPECT_TRUE(table->GetComponent<BoxCollider>());
}

TEST_F(DigSceneTest, TriggerZonesAreTaggedAndNeverBlockRays) {
    Load();
    SceneObject* cam = camera();
    for (const char* tag :
         {"IndoorVolume", "SalePoint", "ShopPoint", "FreezerPoint", "StartBombs", "Demo"}) {
        std::vector<SceneObject*> zones = world.FindObjectsWithTag(tag);
        if (zones.empty()) {
            // The bomb stage's zone exists in every chapter, switched off outside 1 and 2.
            SceneObject* any = world.FindAny(tag);
            ASSERT_NE(any, nullptr) << tag;
            EXPECT_EQ(any->tag(), tag);
            zones.push_back(any);
        }
        for (SceneObject* zone : zones) {
            auto* box = zone->GetComponent<BoxCollider>();
            ASSERT_NE(box, nullptr) << tag;
            EXPECT_TRUE(box->isTrigger) << tag;
            // Aim straight at the zone's centre: every ray the game casts passes through it.
            Vec3 d = zone->position() - cam->position();
            for (uint32_t mask : {dig_layers::kAimMask, dig_layers::kLookMask,
                                  dig_layers::kCarveMask, kDefaultRaycastLayers}) {
                RaycastHit hit;
                if (world.physics().Raycast(cam->position(), d.Normalized(), hit, 100, mask)) {
                    EXPECT_NE(hit.object, zone) << tag;
                }
            }
        }
    }
}

// The player's capsule enters the zones: each opens its panel and closes it on the way out.
TEST_F(DigSceneTest, ZonesOpenTheirPanelsWhenThePlayerWalksIn) {
    world.prefs().SetInt(keys::SelectMode, 1);  // the bomb stage is set up in chapter 1
    Load();
    Frames(3);
    GameManager& g = gm();
    struct Case {
        const char* zone;
        SceneObject* panel;
    };
    const Case cases[] = {{"SalePoint", g.Salepanel.get()},
                          {"ShopPoint", g.Shoppanel.get()},
                          {"FreezerPoint", g.EnergyRecoverbtn.get()},
                          {"StartBombs", g.Bombstartbtn.get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        SceneObject* zone = world.Find(c.zone);
        ASSERT_NE(zone, nullptr);
        Vec3 inside = zone->position();
        StandAt({inside.x, 0.02f, inside.z});
        world.RunFor(0.2f);
        EXPECT_TRUE(c.panel->activeInHierarchy());
        StandAt(dig_layout::kPlayerStart);
        world.RunFor(0.2f);
        EXPECT_FALSE(c.panel->activeInHierarchy());
    }
}

// --- treasures and the table ---------------------------------------------------------------------

TEST_F(DigSceneTest, TreasuresLieJustUnderTheDiggableGroundWithTableEntries) {
    Load();
    Frames(2);
    std::vector<SceneObject*> treasures = world.FindObjectsWithTag("CollectTreasure");
    ASSERT_GE(treasures.size(), 4u);
    auto* tm = gm().TablePlace->GetComponent<TableManager>();
    auto* ground = world.Find("Terrain")->GetComponent<Terrain>();
    auto* digger = TerrainDigger::instance.get();
    ASSERT_NE(digger, nullptr);

    std::set<int> prices;
    for (SceneObject* t : treasures) {
        auto* spec = t->GetComponent<CollectableObjects>();
        ASSERT_NE(spec, nullptr) << t->name();
        EXPECT_EQ(spec->type, 0);
        EXPECT_FALSE(spec->ObjectName.empty());
        EXPECT_FALSE(spec->ObjectDetails.empty());
        EXPECT_GT(spec->ObjectPrice, 0);
        EXPECT_TRUE(spec->visual);
        prices.insert(spec->ObjectPrice);
        EXPECT_FALSE(spec->ispickable);

        // Held still in the ground until a carve touches it.
        auto* rb = t->GetComponent<Rigidbody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_TRUE(rb->isKinematic);
        EXPECT_FALSE(rb->useGravity);
        auto* box = t->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->enabled());
        EXPECT_NE(dig_layers::kAimMask & (1u << t->layer()), 0u);

        // Under the terrain, its top within one carve of the surface.
        EXPECT_TRUE(ground->Contains(t->position())) << t->name();
        Vec3 lo, hi;
        box->GetBounds(lo, hi);
        float surface = ground->SampleHeight(t->position()) + ground->object()->position().y;
        EXPECT_LT(hi.y, surface) << t->name();
        EXPECT_GT(hi.y, surface - digger->depth) << t->name();

        // The table knows it.
        int entries = 0;
        for (const auto& item : tm->allItems)
            if (item.itemID == spec->ObjectID) {
                ++entries;
                EXPECT_TRUE(item.itemTemplate) << spec->ObjectID;
            }
        EXPECT_EQ(entries, 1) << spec->ObjectID;
    }
    EXPECT_EQ(prices.size(), treasures.size());

    // Each rests on a slab, so one shaken loose while still covered stays within reach.
    for (SceneObject* t : treasures) {
        RaycastHit hit;
        ASSERT_TRUE(world.physics().Raycast(t->position(), Vec3::Down(), hit, 0.5f, kAllLayers))
            << t->name();
        EXPECT_NE(hit.object->GetComponent<BoxCollider>(), nullptr);
        EXPECT_FALSE(hit.object->GetComponent<Rigidbody>()) << t->name();
        EXPECT_LT(hit.distance, t->localScale().y / 2 + 0.05f) << t->name();
    }
}

// --- tools, player, officer ----------------------------------------------------------------------

TEST_F(DigSceneTest, DiggingToolsRelayTheirDigEvents) {
    Load();
    DiggingManagement* dm = DiggingManagement::instance.get();
    ASSERT_NE(dm, nullptr);
    ASSERT_EQ(dm->Toolls.size(), 2u);
    for (const auto& ref : dm->Toolls) {
        SceneObject* tool = ref.get();
        ASSERT_NE(tool, nullptr);
        auto* spec = tool->GetComponent<ToolsProperties>();
        ASSERT_NE(spec, nullptr) << tool->name();
        EXPECT_FALSE(spec->digsound.empty());
        EXPECT_GT(spec->Healthreduce, 0.f);
        EXPECT_TRUE(tool->GetComponent<ShovelDigEvent>());
        EXPECT_TRUE(tool->GetComponent<AudioSource>());
        auto* anim = tool->GetComponent<Animator>();
        ASSERT_NE(anim, nullptr);
        EXPECT_EQ(spec->toolanim.get(), anim);
        EXPECT_TRUE(anim->HasParameter("Active"));
        EXPECT_TRUE(anim->HasParameter("backidle"));
        // Some state carves and then ends the stroke.
        bool relays = false;
        for (const AnimState& s : anim->controller()->states()) {
            int dig = -1, off = -1;
            for (size_t e = 0; e < s.events.size(); ++e) {
                if (s.events[e].op == "EventDig") dig = static_cast<int>(e);
                if (s.events[e].op == "EventDigOff") off = static_cast<int>(e);
            }
            if (dig >= 0 && off > dig) relays = true;
        }
        EXPECT_TRUE(relays) << tool->name();
    }
    // The drill's first child holds its models.
    SceneObject* drills = dm->Toolls[1]->GetChild(0);
    ASSERT_NE(drills, nullptr);
    EXPECT_EQ(drills->childCount(), kDigDrillModelCount);
    EXPECT_TRUE(dm->Toolparent && dm->Bombstart && dm->crosshair && dm->Killbtn);
}

TEST_F(DigSceneTest, PlayerHasBodyCameraAndDiggingHand) {
    Load();
    SceneObject* body = player();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->GetComponent<CharacterController>());
    auto* interaction = body->GetComponent<PlayerInteraction>();
    ASSERT_NE(interaction, nullptr);
    EXPECT_FLOAT_EQ(interaction->interactionRange, 3.f);
    EXPECT_TRUE(interaction->interactButton);
    auto* trigger = body->GetComponent<PlayerTrigger>();
    ASSERT_NE(trigger, nullptr);
    ASSERT_EQ(trigger->Indoorlight.size(), 4u);
    ASSERT_EQ(trigger->outdoorLight.size(), 4u);
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(trigger->Indoorlight[c] && trigger->outdoorLight[c]);
    ASSERT_TRUE(trigger->PlayerMesh);
    EXPECT_TRUE(trigger->PlayerMesh->GetComponent<SkinnedMeshRenderer>());

    SceneObject* cam = camera();
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->IsChildOf(body));
    EXPECT_EQ(Camera::main(world), cam->GetComponent<Camera>());
    EXPECT_TRUE(cam->GetComponent<DiggingManagement>());
    EXPECT_TRUE(cam->GetComponent<TerrainDigger>());
}

// The officer's offer names what he pays (the loot plus the deal's bonus, what a sale adds
// to the cash) and lays its buttons out evenly across the panel, two before the first sale
// (no decline yet) and three after.
TEST_F(DigSceneTest, TheOfficersOfferSaysWhatHePaysWithItsButtonsSharingTheRow) {
    struct Case {
        int loot;
        bool declineShown;
        const char* pays;
        const char* details;
        std::vector<float> xs;  // Sell, Hand it over[, No thanks]
    };
    const Case cases[] = {
        {770, false, "He pays $1770", "Your loot $770 + $1000 for the deal", {-145, 145}},
        {0, true, "He pays $1000", "Your loot $0 + $1000 for the deal", {-290, 0, 290}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pays);
        world.prefs().SetInt(keys::SalePropAmount, c.loot);
        Load();
        Frames(1);
        SceneObject* offer = gm().salepanel.get();
        ASSERT_TRUE(offer);
        ASSERT_FALSE(offer->activeSelf());
        gm().nothanksbtn[0]->SetActive(c.declineShown);
        offer->SetActive(true);
        Frames(1);
        EXPECT_EQ(offer->FindChild("Offer")->GetComponent<Text>()->text, c.pays);
        EXPECT_EQ(offer->FindChild("OfferDetails")->GetComponent<Text>()->text, c.details);
        std::vector<float> xs;
        for (const char* name : {"Sell", "Carry", "nothanksbtn0"}) {
            SceneObject* b = offer->FindChild(name);
            ASSERT_TRUE(b) << name;
            if (!b->activeSelf()) continue;
            xs.push_back(b->GetComponent<Button>()->anchoredPosition.x);
            EXPECT_EQ(b->GetComponent<Image>()->anchoredPosition.x, xs.back()) << name << "'s face";
        }
        EXPECT_EQ(xs, c.xs);
    }
}

TEST_F(DigSceneTest, OfficerTemplateHasAgentStatesAndChildren) {
    Load();
    auto* patrol = gm().policeMan->GetComponent<PolicePatrol>();
    ASSERT_NE(patrol, nullptr);
    EXPECT_FALSE(gm().policeMan->activeSelf());
    ASSERT_TRUE(patrol->policeTemplate);

    SceneObject* officer =
        world.Instantiate(patrol->policeTemplate, gm().Policespawnpoint->position(), Quat{});
    ASSERT_NE(officer, nullptr);
    EXPECT_TRUE(officer->GetComponentInChildren<NavMeshAgent>(true));
    auto* anim = officer->GetComponentInChildren<Animator>(true);
    ASSERT_NE(anim, nullptr);
    for (const char* state : {"Walk", "Run", "Idle", "Attack", "Carry"})
        EXPECT_TRUE(anim->HasState(state)) << state;
    ASSERT_GE(officer->childCount(), 4);
    EXPECT_TRUE(officer->GetChild(1)->GetComponent<CapsuleCollider>());
    EXPECT_FALSE(officer->GetChild(2)->activeSelf());
    EXPECT_FALSE(officer->GetChild(3)->activeSelf());
    for (const char* target : {"PoliceObby", "Plane"}) {
        SceneObject* o = officer->FindChild(target);
        ASSERT_NE(o, nullptr) << target;
        auto* c = o->GetComponent<Collider>();
        ASSERT_NE(c, nullptr) << target;
        EXPECT_FALSE(c->isTrigger);
        EXPECT_NE(dig_layers::kLookMask & (1u << o->layer()), 0u) << target;
    }
    // The body's capsule never hides "PoliceObby" from the look ray.
    EXPECT_EQ(dig_layers::kLookMask & (1u << officer->GetChild(1)->layer()), 0u);
}

// --- the tutorial --------------------------------------------------------------------------------

TEST_F(DigSceneTest, EightTutorialMissionsInOrder) {
    Load();
    MissionManager* mm = MissionManager::Instance.get();
    ASSERT_NE(mm, nullptr);
    ASSERT_EQ(mm->missions.size(), 8u);
    std::set<std::string> titles;
    for (size_t i = 0; i < mm->missions.size(); ++i) {
        const Mission& m = mm->missions[i];
        EXPECT_EQ(m.missionId, static_cast<int>(i));
        EXPECT_FALSE(m.missionName.empty());
        EXPECT_GT(m.missionDescription.size(), 10u);
        titles.insert(m.missionName);
    }
    EXPECT_EQ(titles.size(), 8u);
    // Bed, carpet and table missions point at their objects; the repeat visits reuse them.
    EXPECT_TRUE(mm->missions[0].arrowTarget);
    EXPECT_EQ(mm->missions[4].arrowTarget, mm->missions[0].arrowTarget);
    EXPECT_EQ(mm->missions[5].arrowTarget, mm->missions[1].arrowTarget);
    EXPECT_TRUE(mm->missions[3].arrowTarget && mm->missions[6].arrowTarget);
    EXPECT_TRUE(mm->ArrowHand);
}

TEST_F(DigSceneTest, FreshStoreStartsTheTutorialWithTheCellLocked) {
    Load();
    Frames(5);
    GameManager& g = gm();
    MissionManager* mm = MissionManager::Instance.get();
    ASSERT_NE(mm, nullptr);
    EXPECT_EQ(mm->currentMissionIndex, 0);
    EXPECT_EQ(g.missionTitleText->text, mm->missions[0].missionName);
    EXPECT_EQ(g.missionDescriptionText->text, mm->missions[0].missionDescription);
    EXPECT_TRUE(mm->missions[0].arrowTarget->activeInHierarchy());
    EXPECT_TRUE(mm->ArrowHand->activeInHierarchy());

    // The carpet, the table and the door cannot be used yet.
    EXPECT_FALSE(g.Carpet->GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(g.TablePlace->GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(g.knockdoor->GetComponent<BoxCollider>()->enabled());

    // No countdown before the first sale.
    auto* countdown = g.gameObject().GetComponent<PoliceActivation>();
    ASSERT_NE(countdown, nullptr);
    EXPECT_FALSE(countdown->enabled());
    EXPECT_FALSE(g.policetimer->activeInHierarchy());
    for (const auto& b : g.nothanksbtn) EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_FALSE(g.policeMan->activeInHierarchy());
    // The panels wait hidden; the music plays.
    for (const Ref<SceneObject>& p : {g.PausePanel, g.FailPanel, g.LoadingPanel, g.salepanel,
                                      g.Agreepanel, g.Shoppanel, g.InventoryWarning})
        EXPECT_FALSE(p->activeInHierarchy()) << p->name();
    EXPECT_TRUE(g.MusicgamePlay->isPlaying());
}

// --- the layout played through -------------------------------------------------------------------

// From where the player starts, each of the cell's targets is in reach of the look ray.
TEST_F(DigSceneTest, TargetsAreInReachFromThePlayersSpot) {
    world.prefs().SetInt(keys::Firsttime, 1);
    Load();
    Frames(3);
    for (const char* name : {"Prison_Bed", "Carpet", "PlaceTable", "knock_Door"}) {
        SceneObject* target = world.Find(name);
        ASSERT_NE(target, nullptr) << name;
        Face(target->position());
        SceneObject* seen = LookHit();
        ASSERT_NE(seen, nullptr) << name;
        bool isTarget = seen == target || (seen->parent() && seen->parent()->name() == "Carpet" &&
                                           std::string(name) == "Carpet");
        EXPECT_TRUE(isTarget) << name << " hides behind " << seen->name();
    }
}

// The first sale played through in the cell, the way a player does it: take the tool, fold
// the carpet, carve over each treasure and collect what comes loose (the fourth attempt finds
// the bag full), lay the loot on the table, put tool and carpet back, knock, and sell to the
// officer at the door. Every step is reached from where the player starts or from the door.
TEST_F(DigSceneTest, TheFirstSaleCanBePlayedFromTheCell) {
    Load();
    Frames(3);
    GameManager& g = gm();
    MissionManager* mm = MissionManager::Instance.get();

    Face(world.Find("Prison_Bed")->position());
    Interact();
    EXPECT_TRUE(g.Toolinhand);
    EXPECT_EQ(mm->currentMissionIndex, 1);
    Face(world.Find("Carpet")->position());
    Interact();
    ASSERT_TRUE(g.Carpetfold);
    EXPECT_EQ(mm->currentMissionIndex, 2);
    world.RunFor(2.5f);  // the carving kit gets ready
    ASSERT_TRUE(g.Digging->object()->activeInHierarchy());

    std::vector<SceneObject*> treasures = world.FindObjectsWithTag("CollectTreasure");
    ASSERT_GE(treasures.size(), 4u);
    int expectedAmount = 0;
    for (size_t i = 0; i < 4; ++i) {
        SceneObject* t = treasures[i];
        auto* spec = t->GetComponent<CollectableObjects>();
        Face(t->position());
        Frames(1);
        ASSERT_TRUE(g.Digging->interactable) << t->name() << ": the ground is not diggable here";
        ASSERT_TRUE(Click(g.Digging)) << t->name();
        ASSERT_TRUE(world.RunUntil([&] { return spec->ispickable; }, 3.f))
            << t->name() << " did not come loose";
        world.RunFor(2.5f);  // it jumps and settles
        Vec3 lo, hi;
        t->GetComponent<BoxCollider>()->GetBounds(lo, hi);
        auto* ground = world.Find("Terrain")->GetComponent<Terrain>();
        float surface = ground->SampleHeight(t->position()) + ground->object()->position().y;
        EXPECT_GT(hi.y, surface) << t->name() << " stayed under the ground";

        Face(t->position());
        Frames(2);
        ASSERT_TRUE(g.Collect->object()->activeInHierarchy()) << t->name() << " is out of aim";
        ASSERT_TRUE(Click(g.Collect));
        world.RunFor(0.5f);
        if (i < 3) {
            expectedAmount += spec->ObjectPrice;
            EXPECT_EQ(g.CollectInvnetory, static_cast<int>(i) + 1);
            EXPECT_FALSE(t->activeInHierarchy());
        } else {
            // The bag is full: refused, and the tutorial's digging step is done.
            EXPECT_EQ(g.CollectInvnetory, 3);
            EXPECT_TRUE(g.InventoryWarning->activeInHierarchy());
            EXPECT_EQ(mm->currentMissionIndex, 3);
        }
    }
    EXPECT_TRUE(g.inventoryfull);
    EXPECT_EQ(world.prefs().GetInt(keys::SalePropAmount, 0), expectedAmount);
    EXPECT_EQ(g.BagInvent->text, "3");

    // The notice covers the cell: in the window, Interact at the table under it lays nothing out.
    world.input().SetPlayCoveredQuery([this] { return PlayCovered(world); });
    auto* table = g.TablePlace->GetComponent<TableManager>();
    Face(g.TablePlace->position());
    Interact();
    EXPECT_EQ(mm->currentMissionIndex, 3);
    EXPECT_FALSE(table->placing);
    // Its "Show me" closes it.
    Button* show_me = g.InventoryWarning->FindChild("Ok")->GetComponent<Button>();
    ASSERT_TRUE(Click(show_me));
    EXPECT_FALSE(g.InventoryWarning->activeInHierarchy());

    // The loot goes onto the table's three places.
    Face(g.TablePlace->position());
    Interact();
    EXPECT_EQ(mm->currentMissionIndex, 4);
    ASSERT_TRUE(world.RunUntil([&] { return !table->placing; }, 5.f));
    int placed = 0;
    for (const auto& item : table->allItems) placed += item.placedInstance ? 1 : 0;
    EXPECT_EQ(placed, 3);

    // Tool back under the bed, carpet rolled out again (looking at its roll), then knock.
    Face(world.Find("Prison_Bed")->position());
    Interact();
    EXPECT_FALSE(g.Toolinhand);
    EXPECT_EQ(mm->currentMissionIndex, 5);
    Face(world.FindPath("Cell/Carpet/Carpet/Roll")->position());
    EXPECT_EQ(LookHit(), g.Carpet.get());
    Interact();
    EXPECT_FALSE(g.Carpetfold);
    EXPECT_EQ(mm->currentMissionIndex, 6);
    Face(g.knockdoor->position());
    Interact();
    ASSERT_TRUE(g.Activepolice);
    EXPECT_EQ(mm->currentMissionIndex, 7);

    // The officer comes to the open door and waits for the deal.
    auto* patrol = g.policeMan->GetComponent<PolicePatrol>();
    ASSERT_TRUE(world.RunUntil([&] { return patrol->checkingPrison; }, 30.f));
    EXPECT_FALSE(g.FailPanel->activeInHierarchy());
    StandAt(dig_layout::kDoorStand);
    Frames(2);
    Face(patrol->policeInstance->FindChild("PoliceObby")->position());
    Frames(2);
    ASSERT_TRUE(g.salepanel->activeInHierarchy());
    const int cashBefore = world.prefs().GetInt(keys::GameScore, 0);
    ASSERT_TRUE(Click(world.FindPath("GameCanvas/salepanel/Sell")->GetComponent<Button>()));
    world.RunFor(2.5f);
    EXPECT_EQ(world.prefs().GetInt(keys::GameScore, 0), cashBefore + 1000 + expectedAmount);
    EXPECT_EQ(world.prefs().GetInt(keys::Firsttime, 0), 1);
    EXPECT_EQ(mm->currentMissionIndex, 7);  // the last mission is done; the index stays
    EXPECT_EQ(world.prefs().GetInt(keys::CurrentMissionIndex, 0), 8);
}

// However the floor is dug, no treasure is lost: a carve between treasures (which shakes the
// nearby ones loose while still covered) leaves them on their slabs, and digging the whole
// spot over leaves every one pickable and above the bedrock.
class DigAnywhereTest : public DigSceneTest {
protected:
    void SetUp() override {
        DigSceneTest::SetUp();
        world.prefs().SetInt(keys::Firsttime, 1);
        Load();
        gm().Carpet->GetComponent<BoxCollider>()->SetEnabled(false);
        digger = TerrainDigger::instance.get();
        world.RunFor(2.1f);  // ready to carve
        ASSERT_TRUE(digger->ready());
    }
    void CarveAt(Vec3 aim) {
        Face(aim);
        Frames(1);
        digger->RequestDig();
        Frames(2);
    }
    TerrainDigger* digger = nullptr;
};

TEST_F(DigAnywhereTest, ACarveBetweenTreasuresLeavesThemOnTheirSlabs) {
    const Vec3 aims[] = {dig_layout::kCarpetCenter,
                         {0.4f, 0, -1.0f},
                         {-0.4f, 0, -0.5f},
                         {0.4f, 0, -1.5f},
                         {0, 0, -2.0f}};
    for (Vec3 aim : aims) {
        SCOPED_TRACE(testing::Message() << "aim " << aim.x << ", " << aim.z);
        CarveAt(aim);
        world.RunFor(2.f);
        for (SceneObject* t : world.FindObjectsWithTag("CollectTreasure")) {
            EXPECT_GT(t->position().y, -0.3f) << t->name();
            EXPECT_LT(std::hypot(t->position().x, t->position().z + 1.0f), 2.f) << t->name();
        }
    }
}

TEST_F(DigAnywhereTest, DiggingTheWholeSpotOverLeavesEveryTreasurePickable) {
    for (int pass = 0; pass < 2; ++pass)
        for (float x = -1.1f; x <= 1.11f; x += 0.3f)
            for (float z = -2.1f; z <= 0.11f; z += 0.3f) CarveAt({x, -0.1f, z});
    world.RunFor(3.f);
    for (SceneObject* t : world.FindObjectsWithTag("CollectTreasure")) {
        auto* spec = t->GetComponent<CollectableObjects>();
        EXPECT_TRUE(spec->ispickable) << t->name();
        EXPECT_GT(t->position().y, -1.0f) << t->name() << " went through the bedrock";
        EXPECT_TRUE(world.Find("Terrain")->GetComponent<Terrain>()->Contains(t->position()))
            << t->name();
    }
}

// The officer walks his route to the door; the player at the door can look at him.
// The HUD's top row keeps its pieces apart: the police countdown and its "+30 s" sit in the
// gap between the energy bar and the mission panel, over neither.
TEST_F(DigSceneTest, ThePoliceCountdownSitsBesideTheEnergyBarAndTheMission) {
    Load();
    Frames(2);
    auto rect = [&](const char* name) {
        SceneObject* o = Named(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? o->GetComponent<Widget>()->ScreenRect() : Rect{};
    };
    auto apart = [](const Rect& a, const Rect& b) {
        return a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
               b.y + b.height <= a.y;
    };
    for (const char* piece : {"policetimer", "AddTime"})
        for (const char* other : {"HealthBar", "MissionPanel"})
            EXPECT_TRUE(apart(rect(piece), rect(other))) << piece << " over " << other;
}

// One modal at a time: the bag-full notice goes when the officer's offer opens over it, and
// once the loot it asks for is being laid out on the table.
TEST_F(DigSceneTest, TheBagFullNoticeGivesWayToTheOfferAndToTheTable) {
    Load();
    Frames(2);
    SceneObject* notice = gm().InventoryWarning.get();
    SceneObject* offer = gm().salepanel.get();
    ASSERT_TRUE(notice && offer);
    SceneObject* notice_backdrop = Named("InventoryWarningBackdrop");
    ASSERT_NE(notice_backdrop, nullptr);

    notice->SetActive(true);
    Frames(1);
    EXPECT_TRUE(notice->activeSelf());
    offer->SetActive(true);
    EXPECT_FALSE(notice->activeSelf());
    EXPECT_FALSE(notice_backdrop->activeSelf()) << "its backdrop goes with it";
    EXPECT_TRUE(offer->activeSelf());

    offer->SetActive(false);
    notice->SetActive(true);
    Frames(1);
    EXPECT_TRUE(notice->activeSelf()) << "open while nothing is laid out";
    auto* table = gm().TablePlace->GetComponent<TableManager>();
    ASSERT_NE(table, nullptr);
    table->placing = true;
    Frames(1);
    EXPECT_FALSE(notice->activeSelf());
}

// The tool offers are a picker: the phone opening (in the game's canvas, not the HUD's) closes
// them, so the list is never left open under it.
TEST_F(DigSceneTest, TheToolOffersGiveWayToThePhone) {
    Load();
    Frames(2);
    SceneObject* offers = world.FindPath("Playercontrol/ToolOffers");
    SceneObject* offers_backdrop = Named("ToolOffersBackdrop");
    SceneObject* phone = world.FindPath("GameCanvas/Phone");
    ASSERT_TRUE(offers && offers_backdrop && phone);
    ASSERT_NE(offers->scene(), nullptr);

    offers->SetActive(true);
    Frames(1);
    EXPECT_TRUE(offers_backdrop->activeSelf());
    phone->SetActive(true);
    Frames(1);
    EXPECT_FALSE(offers->activeSelf());
    EXPECT_FALSE(offers_backdrop->activeSelf()) << "its backdrop goes with it";
    EXPECT_TRUE(phone->activeSelf());

    phone->SetActive(false);
    offers->SetActive(true);
    Frames(1);
    EXPECT_TRUE(offers->activeSelf()) << "open again once the phone is put away";
}

// The sale corner's panel and the sale's sparkles and coins are no dialogs: every modal panel
// of the layer lies over them (the pause panel opened at the sale corner showed the panel over
// its buttons, and its "Double it" could be pressed there; the phone opened just after a sale
// had the sparkles over it).
TEST_F(DigSceneTest, TheSaleCornersPanelAndEffectsLieUnderTheModalPanels) {
    Load();
    Frames(2);
    for (const char* path : {"GameCanvas/Salepanel/DoubleSale", "GameCanvas/salepartic",
                             "GameCanvas/salecoins"}) {
        SCOPED_TRACE(path);
        SceneObject* o = world.FindPath(path);
        ASSERT_NE(o, nullptr);
        o->SetActive(true);
        if (o->parent()) o->parent()->SetActive(true);
        Frames(1);
        const Widget* widget = o->GetComponent<Widget>();
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(CoverOver(world, *widget), nullptr) << "on the game's screen";
        for (const char* modal :
             {"GameCanvas/PausePanel", "GameCanvas/Shoppanel", "GameCanvas/Phone"}) {
            SceneObject* panel = world.FindPath(modal);
            ASSERT_NE(panel, nullptr) << modal;
            panel->SetActive(true);
            Frames(1);
            EXPECT_NE(CoverOver(world, *widget), nullptr) << "drawn over " << modal;
            panel->SetActive(false);
            Frames(1);
        }
    }
}

TEST_F(DigSceneTest, OfficerWalksToTheDoorAndCanBeLookedAt) {
    world.prefs().SetInt(keys::Firsttime, 1);
    Load();
    Frames(3);
    GameManager& g = gm();

    // The route lies on the navigation mesh and leads from the spawn point to the door.
    NavPath path;
    ASSERT_TRUE(world.nav().CalculatePath(g.Policespawnpoint->position(),
                                          g.PrisonPoint.back()->position(), path));
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    EXPECT_LT(Distance(g.PrisonPoint.back()->position(), g.knockdoor->position()), 1.6f);
    // And on through the doorway to where the player stands.
    ASSERT_TRUE(world.nav().CalculatePath(g.PrisonPoint.back()->position(),
                                          g.MainPlayer->GetChild(0)->position(), path));
    EXPECT_EQ(path.status, NavPathStatus::Complete);

    Face(g.knockdoor->position());
    Interact();
    ASSERT_TRUE(g.Activepolice);
    auto* patrol = g.policeMan->GetComponent<PolicePatrol>();
    ASSERT_TRUE(world.RunUntil([&] { return patrol->checkingPrison; }, 30.f))
        << "the officer never reached the cell";
    EXPECT_TRUE(g.knockdoor->GetComponent<SlidingDoor>()->isOpen);

    StandAt(dig_layout::kDoorStand);
    Frames(2);
    SceneObject* obby = patrol->policeInstance->FindChild("PoliceObby");
    Face(obby->position());
    Frames(2);
    EXPECT_EQ(LookHit(), obby);
    // Two treasures short of a deal: his notice shows.
    EXPECT_TRUE(g.WarningInventory->activeInHierarchy());
}

// The failure panel names what the guard saw when he looked in: the tool in hand, the folded
// carpet, or both; a failure without his look-in keeps the general text that names both causes.
TEST_F(DigSceneTest, TheFailurePanelSaysWhatTheGuardSaw) {
    struct Case {
        bool tool, carpet;
        const char* says;
    };
    const Case cases[] = {
        {true, false, "The guard saw the tool in your hand."},
        {false, true, "The guard saw the hole under the folded carpet."},
        {true, true, "The guard saw the tool in your hand and the hole under the carpet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        World w;
        RegisterContent(w);
        w.prefs().SetInt(keys::Firsttime, 1);
        ASSERT_TRUE(w.LoadSceneNow(kDigSceneName));
        w.RunFor(0.1f);
        GameManager& g = *GameManager::instance.get();
        g.Toolinhand = c.tool;
        g.Carpetfold = c.carpet;
        g.policeMan->SetActive(true);  // the countdown ran out
        auto* patrol = g.policeMan->GetComponent<PolicePatrol>();
        ASSERT_TRUE(w.RunUntil([&] { return patrol->caught; }, 30.f));
        // He looked in; what the player does while he runs over changes nothing.
        g.Toolinhand = false;
        g.Carpetfold = false;
        ASSERT_TRUE(w.RunUntil([&] { return g.FailPanel->activeInHierarchy(); }, 15.f));
        EXPECT_EQ(w.FindPath("GameCanvas/FailPanel/Text")->GetComponent<Text>()->text, c.says);
    }

    Load();
    Frames(2);
    gm().FailNow();
    world.RunFor(2.1f);
    ASSERT_TRUE(gm().FailPanel->activeInHierarchy());
    EXPECT_EQ(world.FindPath("GameCanvas/FailPanel/Text")->GetComponent<Text>()->text,
              "The guard caught you with the tool in your hand or the carpet folded away.");
}

// One name for the officer in what a player reads: "the guard", as the tutorial's fixed text
// calls him ("trade with Guard"); "police" and "officer" stay the code's and the objects' names.
TEST_F(DigSceneTest, EveryTextCallsTheOfficerTheGuard) {
    World w;
    RegisterContent(w);
    size_t guard = 0;
    for (const std::string& scene : w.sceneNames()) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(w.LoadSceneNow(scene));
        w.Step(kFrame);
        for (SceneObject* o : w.objects()) {
            const Text* t = o && !o->destroyed() ? o->GetComponent<Text>() : nullptr;
            if (!t) continue;
            std::string lower;
            for (char c : t->text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (const char* other : {"police", "officer"})
                EXPECT_EQ(lower.find(other), std::string::npos) << o->Path() << " reads \"" << t->text << "\"";
            guard += lower.find("guard") != std::string::npos ? 1 : 0;
        }
    }
    EXPECT_GT(guard, 3u) << "the texts that name him were not seen";
}

// The automatic digging switch shows only where digging is offered: "Auto dig" once the tool is
// in hand and the carpet folded, "Stop" in its place while it runs, even with the tool put away;
// in the bomb chapters the bomb waits in hand with neither in front of it.
TEST_F(DigSceneTest, TheAutoDigSwitchShowsOnlyWhereDiggingIsOffered) {
    world.prefs().SetInt(keys::Firsttime, 1);
    Load();
    Frames(3);
    GameManager& g = gm();
    SceneObject* start = Named("AutoDigOn");
    SceneObject* stop = Named("AutoDigOff");
    ASSERT_TRUE(start && stop);
    auto shown = [&] { return std::pair{start->activeInHierarchy(), stop->activeInHierarchy()}; };
    EXPECT_EQ(shown(), std::pair(false, false)) << "no tool yet";

    Face(world.Find("Prison_Bed")->position());
    Interact();
    ASSERT_TRUE(g.Toolinhand);
    EXPECT_EQ(shown(), std::pair(false, false)) << "the carpet still lies over the spot";
    Face(world.Find("Carpet")->position());
    Interact();
    ASSERT_TRUE(g.Carpetfold);
    ASSERT_TRUE(g.Digging->object()->activeInHierarchy());
    EXPECT_EQ(shown(), std::pair(true, false));

    ASSERT_TRUE(Click(start->GetComponent<Button>()));
    ASSERT_TRUE(DiggingManagement::instance->AutoMining);
    EXPECT_EQ(shown(), std::pair(false, true));
    EXPECT_EQ(start->GetComponent<Widget>()->ScreenRect().x, stop->GetComponent<Widget>()->ScreenRect().x)
        << "one switch, in one place";

    Face(world.Find("Prison_Bed")->position());
    Interact();
    ASSERT_FALSE(g.Toolinhand);
    EXPECT_EQ(shown(), std::pair(false, true)) << "still running: it can be stopped";
    ASSERT_TRUE(Click(stop->GetComponent<Button>()));
    EXPECT_FALSE(DiggingManagement::instance->AutoMining);
    EXPECT_EQ(shown(), std::pair(false, false));

    World bombs;
    RegisterContent(bombs);
    bombs.prefs().SetInt(keys::Firsttime, 1);
    bombs.prefs().SetInt(keys::SelectMode, 1);
    ASSERT_TRUE(bombs.LoadSceneNow(kDigSceneName));
    bombs.RunFor(0.1f);
    ASSERT_TRUE(DiggingManagement::instance->Bombstart->activeInHierarchy());
    EXPECT_FALSE(bombs.FindAny("AutoDigOn")->activeInHierarchy());
    EXPECT_FALSE(bombs.FindAny("AutoDigOff")->activeInHierarchy());
}

// --- chapters ------------------------------------------------------------------------------------

TEST_F(DigSceneTest, ChaptersLoadTheirSceneLightsAndBombs) {
    for (int chapter = 0; chapter < 4; ++chapter) {
        SCOPED_TRACE(chapter);
        World w;
        RegisterContent(w);
        w.prefs().SetInt(keys::SelectMode, chapter);
        ASSERT_TRUE(w.LoadSceneNow(kDigSceneName));
        ASSERT_TRUE(w.RunUntil(
            [&] {
                Scene* s = w.GetSceneByName(kDigChapterScenes[chapter]);
                return s && s->isLoaded();
            },
            5.f));
        EXPECT_EQ(w.activeScene()->name(), kDigSceneName);
        auto* additive = AdditiveScene::Instance.get();
        ASSERT_NE(additive, nullptr);
        EXPECT_EQ(additive->sceneToLoad, kDigChapterScenes[chapter]);

        auto* trigger = w.FindWithTag("Player")->GetComponent<PlayerTrigger>();
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(trigger->Indoorlight[c]->IsActiveAndEnabled(), c == chapter) << c;
        // The player starts inside the cell's indoor volume: in chapters 0 and 3 the cell's
        // light leads the yard's from the first frame.
        if (chapter == 0 || chapter == 3) {
            EXPECT_GT(trigger->Indoorlight[chapter]->intensity,
                      trigger->outdoorLight[chapter]->intensity);
        }

        // One sun: the cell's outdoor light, whose shadow keeps it out of the cell (a second,
        // unshadowed one lit the inside through the walls, one wall of a corner bright, the
        // other dark). The chapter's sky adds only its light in the shadows; at night a dim
        // one, and a dark sky behind the window.
        int suns = 0;
        const Light* sky = nullptr;
        for (Light* l : w.FindObjectsOfType<Light>()) {
            if (!l->IsActiveAndEnabled()) continue;
            if (l->type == LightType::Directional) ++suns;
            if (l->type == LightType::Ambient) sky = l;
        }
        EXPECT_EQ(suns, 1);
        ASSERT_NE(sky, nullptr) << "no light of the sky";
        auto sum = [](Color c) { return c.r + c.g + c.b; };
        const Camera* camera = Camera::main(w);
        ASSERT_NE(camera, nullptr);
        if (chapter == 3) {
            EXPECT_LT(sum(sky->color) * sky->intensity, 0.4f);
            EXPECT_LT(sum(camera->backgroundColor), 0.3f) << "a daylight sky at night";
        } else {
            EXPECT_GT(sum(sky->color) * sky->intensity, 0.6f);
            EXPECT_GT(sum(camera->backgroundColor), 0.6f);
        }

        const bool bombs = chapter == 1 || chapter == 2;
        DiggingManagement* dm = DiggingManagement::instance.get();
        EXPECT_EQ(dm->Bombstart->activeSelf(), bombs);
        EXPECT_EQ(dm->Toolparent->activeSelf(), !bombs);
        ASSERT_EQ(dm->Bombdown.size(), 2u);
        EXPECT_TRUE(dm->Bombdown[0]->GetComponentInChildren<bombexplode>(true));
        EXPECT_TRUE(dm->Bombdown[1]->GetComponentInChildren<bombexplode>(true));
        EXPECT_EQ(w.FindWithTag("StartBombs") != nullptr, bombs);
        if (bombs) {
            // The bomb button starts the chapter's set, which blows the rocks away.
            dm->BombStart();
            EXPECT_TRUE(dm->Toolparent->activeSelf());
            w.RunFor(5.5f);
            EXPECT_FALSE(w.FindAny("rocks")->activeSelf());
        }
    }
}

TEST_F(DigSceneTest, AnimalsAndTrainsMoveOnTheirPaths) {
    Load();
    std::vector<SceneObject*> animals = world.FindObjectsWithTag("Animals");
    ASSERT_GE(animals.size(), 1u);
    std::vector<Vec3> before;
    for (SceneObject* a : animals) {
        EXPECT_TRUE(a->GetComponent<SplinePathMover>());
        auto* clips = a->GetComponent<Animation>();
        ASSERT_NE(clips, nullptr);
        EXPECT_TRUE(clips->HasClip("die"));
        EXPECT_TRUE(a->GetComponent<AudioSource>());
        EXPECT_TRUE(a->GetComponent<Collider>());
        before.push_back(a->position());
    }
    auto* trains = TrainSystem::instance.get();
    ASSERT_NE(trains, nullptr);
    ASSERT_GE(trains->Trains.size(), 2u);
    ASSERT_GE(trains->voices.size(), 2u);
    world.RunFor(2.f);
    for (size_t i = 0; i < animals.size(); ++i)
        EXPECT_GT(Distance(before[i], animals[i]->position()), 0.5f) << animals[i]->name();
    // The first set pulls into the station and stops there with the braking sound.
    SceneObject* first = trains->Trains[0].get();
    ASSERT_TRUE(
        world.RunUntil([&] { return first->GetComponent<SplinePathMover>()->paused(); }, 15.f));
    EXPECT_LT(std::fabs(first->position().x), 0.5f);
    EXPECT_GE(world.audio().CountPlayed("TrainBrake"), 1);
}

}  // namespace
}  // namespace cb
