// The dig game manager on a small cell built in code: scene start, commands, cash, failure,
// chapters, cutscene, warnings and the interstitial rule; plus the score label and the
// number texts the labels use.
#include "dig/game_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dig/collectable_objects.h"
#include "dig/format.h"
#include "dig/playercontroller.h"
#include "dig/score_game.h"
#include "foundation/pref_keys.h"
#include "foundation/remote_configuration_setting.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/scene_rig.h"

namespace cb {
namespace {

// The name ties three things together: SetUp registers the builder under it, Load opens it, and
// the restart and chapter tests compare it with the active scene. The manager has to ask for this
// same name, or a reload would not reach Build and dig_loads would not rise.
constexpr const char kDigScene[] = "GamePlayPrionDig";

// Stands in for the police countdown on the manager's object (matched by type name).
class FakePoliceActivation : public GameBehaviour {
    // The name given to the macro is the one the lookup goes by, not the C++ class name, so it
    // must stay PoliceActivation even though the class is called something else.
    CB_BEHAVIOUR(PoliceActivation)
};

// Stands in for the advertising manager (found by type name).
class FakeAdsManager : public GameBehaviour {
    CB_BEHAVIOUR(AdsManager)
public:
    FakeAdsManager() {
        // The manager reaches the advert through this operation name, so the string is part of the
        // contract. Under any other name the counter would stay at 0 and the interstitial checks
        // would fail.
        RegisterOp("ShowInterstitial", std::function<void()>([this] { ++interstitials; }));
    }
    int interstitials = 0;
};

// A cell with every panel, label, list and anchor the manager touches. The dig scene's
// builder makes a fresh one on every load, so scene changes can be counted and observed.
class GameManagerTest : public ::testing::Test {
public:  // the table-driven cases reach the fixture from lambdas
    void SetUp() override {
        // These settings are static and outlive the world of one test, and the last manager test
        // changes IsOtherAds. Resetting both here and in TearDown keeps a changed flag from
        // leaking into whichever test runs next.
        RemoteConfigurationSetting::ResetStatics();
        // The builder runs at load time and reads the fixture's flags then, so with_ads,
        // with_mission_labels and music_count must be set before the load they are meant to
        // affect.
        world.RegisterScene(kDigScene, [this](World& w, Scene&) {
            ++dig_loads;
            Build(w);
        });
        world.RegisterScene("MainMenu", [this](World& w, Scene&) {
            ++menu_loads;
            w.CreateObject("Menu");
        });
    }
    void TearDown() override { RemoteConfigurationSetting::ResetStatics(); }

    // Loads the dig scene now; `music_clips` music entries (the first two are game play).
    void Load(int music_clips = 2) {
        // The count is stored before the load because Build reads it from the fixture. It also
        // stays in force when a command under test reloads the scene without going through Load.
        music_count = music_clips;
        ASSERT_TRUE(world.LoadSceneNow(kDigScene));
        ASSERT_NE(gm, nullptr);
    }

    SceneObject* Hidden(World& w, const std::string& name, SceneObject* parent = nullptr) {
        SceneObject* o = w.CreateObject(name, parent);
        o->SetActive(false);
        return o;
    }
    Text* Label(World& w, const std::string& name) {
        return w.CreateObject(name)->AddComponent<Text>();
    }

    // Each run points gm and the other component pointers at the newly built scene, so a pointer a
    // test copied before a reload must not be used after it. The exception is ads, which is
    // assigned when with_ads is set and otherwise keeps its previous value.
    void Build(World& w) {
        SceneObject* host = w.CreateObject("GameManager");
        police = host->AddComponent<FakePoliceActivation>();
        // The panels, labels and lists are wired after the manager is added, so the start-up work
        // that uses them has to run once the builder is done, not inside AddComponent.
        gm = host->AddComponent<GameManager>();
        if (with_ads) ads = w.CreateObject("AdsManager")->AddComponent<FakeAdsManager>();

        music = w.CreateObject("MusicgamePlay")->AddComponent<AudioSource>();
        // With automatic play off, a playing clip after the load can be put down to the manager's
        // own start, which is what the first-run test checks.
        music->playOnAwake = false;
        gm->MusicgamePlay = music;
        for (int i = 0; i < music_count; ++i)
            gm->MusicClipgamePlay.emplace_back("music" + std::to_string(i), 60.f);
        sound = w.CreateObject("SoundgamePlay")->AddComponent<AudioSource>();
        sound->playOnAwake = false;
        gm->SoundgamePlay = sound;
        // The index is part of the clip name, so Played("fx3") tells which entry the manager
        // picked. In the tests below fx0 goes with pause, fail and restart, fx1 with resume and
        // home, fx2 with a collected treasure and fx3 with an energy refill.
        for (int i = 0; i < 4; ++i)
            gm->SoundClipgamePlay.emplace_back("fx" + std::to_string(i), 0.5f);

        // Each switch is a pair of faces that starts with face 0 shown and face 1 hidden. The
        // commands swap them, so both entries must exist and their order matters.
        for (auto* list : {&gm->Musicbtn, &gm->soundbtn, &gm->Viberation}) {
            list->push_back(w.CreateObject("Face0"));
            list->push_back(Hidden(w, "Face1"));
        }
        gm->PausePanel = Hidden(w, "PausePanel");
        gm->FailPanel = Hidden(w, "FailPanel");
        gm->ObjectivePanel = Hidden(w, "ObjectivePanel");
        gm->LoadingPanel = Hidden(w, "LoadingPanel");
        gm->HealthWarning = Hidden(w, "HealthWarning");
        gm->InventoryWarning = Hidden(w, "InventoryWarning");
        gm->EnergyRecoverbtn = w.CreateObject("EnergyRecoverbtn");
        // These buttons and the police timer below start visible, so finding them hidden after a
        // first run proves that the manager hid them.
        for (int i = 0; i < 2; ++i) gm->nothanksbtn.push_back(w.CreateObject("nothanksbtn"));
        gm->policetimer = w.CreateObject("policetimer");
        gm->salepartic = Hidden(w, "salepartic");
        gm->salecoins = Hidden(w, "salecoins");

        SceneObject* bar = w.CreateObject("Health");
        health = bar->AddComponent<Image>();
        gm->Health = health;
        gm->BagInvent = Label(w, "BagInvent");
        gm->SalePriceAll = Label(w, "SalePriceAll");
        gm->DoublePriceAll = Label(w, "DoublePriceAll");
        SceneObject* digging = Hidden(w, "Digging");
        gm->Digging = digging->AddComponent<Button>();
        // Without the flag both label pointers stay null, which is the case UpdateMissionText has
        // to survive.
        if (with_mission_labels) {
            gm->missionTitleText = Label(w, "missionTitleText");
            gm->missionDescriptionText = Label(w, "missionDescriptionText");
        }

        // Bed and hand models start shown and offers start hidden. With tool 1 selected and not in
        // hand, the manager must hide beds 0 and 2, hide all three hands and show offers 0 and 2,
        // so a layout step that did nothing would be noticed.
        for (int i = 0; i < 3; ++i) {
            gm->ToolsBed.push_back(w.CreateObject("Bed" + std::to_string(i)));
            gm->ToolsHand.push_back(w.CreateObject("Hand" + std::to_string(i)));
            gm->toolsRewardGP.push_back(Hidden(w, "Offer" + std::to_string(i)));
        }

        SceneObject* control = w.CreateObject("Playercontrol");
        // The cutscene switches this canvas component off rather than deactivating its object, so
        // the tests look at layer->enabled() and not at Shown.
        layer = control->AddComponent<Canvas>();
        gm->Playercontrol = control;
        gm->joystickwalk = w.CreateObject("joystickwalk");
        gm->propsobject = Hidden(w, "propsobject");
        SceneObject* arrow = Hidden(w, "DirectionArrow");
        guide = arrow->AddComponent<playercontroller>();
        gm->DirectionArrow = arrow;
        gm->Healthtrigger = w.CreateObject("Healthtrigger");
        gm->inventorytrigger = w.CreateObject("inventorytrigger");
    }

    int Cash() { return world.prefs().GetInt(keys::GameScore, 0); }
    int Played(const std::string& clip) { return world.audio().CountPlayed(clip); }
    const std::string& ActiveScene() { return world.activeScene()->name(); }

    World world;
    bool with_ads = false;
    bool with_mission_labels = true;
    int music_count = 2;
    int dig_loads = 0;
    int menu_loads = 0;
    // A baseline taken after a case's preparation and before its command, so a vibration made
    // while preparing is not charged to the command.
    int vibrations_before = 0;
    GameManager* gm = nullptr;
    FakePoliceActivation* police = nullptr;
    FakeAdsManager* ads = nullptr;
    AudioSource* music = nullptr;
    AudioSource* sound = nullptr;
    Image* health = nullptr;
    Canvas* layer = nullptr;
    playercontroller* guide = nullptr;
};

// --- scene start -----------------------------------------------------------------------------

TEST_F(GameManagerTest, FirstRunStartKeepsTheCountdownOffAndResetsTheCounters) {
    // Both counters get values other than 0 so that the reset is visible. Firsttime is left unset,
    // and that absence is what makes this a first run; the next test sets it to 1.
    world.prefs().SetInt(keys::SaleCount, 5);
    world.prefs().SetInt(keys::Category, 1);
    Load();

    EXPECT_EQ(GameManager::instance.get(), gm);
    EXPECT_EQ(world.prefs().GetInt(keys::SaleCount, -1), 0);
    EXPECT_EQ(world.prefs().GetInt(keys::Category, -1), 0);
    EXPECT_FALSE(police->enabled());
    EXPECT_FALSE(Shown(gm->policetimer));
    for (const auto& b : gm->nothanksbtn) EXPECT_FALSE(Shown(b));
    EXPECT_TRUE(music->isPlayingClip());
    EXPECT_EQ(gm->mediation, nullptr);  // no advertising manager in this scene

    // The props come 3 s later.
    world.RunFor(2.9f);
    // The checks sit at 2.9 s and 3.1 s, on either side of the delay, so they do not depend on the
    // exact frame in which the summed frame times reach 3 s. The 2 s and 10 s delays below are
    // bracketed in the same way.
    EXPECT_FALSE(Shown(gm->propsobject));
    world.RunFor(0.2f);
    EXPECT_TRUE(Shown(gm->propsobject));
}

TEST_F(GameManagerTest, LaterRunsStartWithTheCountdownOn) {
    world.prefs().SetInt(keys::Firsttime, 1);
    Load();
    EXPECT_TRUE(police->enabled());
    EXPECT_TRUE(Shown(gm->policetimer));
    for (const auto& b : gm->nothanksbtn) EXPECT_TRUE(Shown(b));
}

TEST_F(GameManagerTest, MusicIsOnlyEverOneOfTheFirstTwoClips) {
    std::set<std::string> chosen;
    for (int i = 0; i < 40; ++i) {
        // Three clips are loaded so that a pick reaching past index 1 would show up as music2. If
        // the two picks are equally likely, 40 loads miss one of them with a chance of 2 in 2^40,
        // so the exact set comparison is stable in practice.
        Load(/*music_clips=*/3);
        chosen.insert(music->clip.name());
    }
    EXPECT_EQ(chosen, (std::set<std::string>{"music0", "music1"}));
}

TEST_F(GameManagerTest, ToolLayoutShowsTheSelectedModelAndOffersTheOthers) {
    world.prefs().SetInt(keys::SelectedTool, 1);
    Load();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Shown(gm->ToolsBed[i]), i == 1);
        EXPECT_FALSE(Shown(gm->ToolsHand[i]));
        EXPECT_EQ(Shown(gm->toolsRewardGP[i]), i != 1);
    }

    // A rewarded pick of tool 2 while the tool is in hand.
    gm->Toolinhand = true;
    // The pick is parked under keys::tools and SelectedTool still holds 1. WeaponSelectGP then
    // makes it the selection and lays the models out again; as the tool is in hand, hand model 2
    // shows, every bed model is hidden and offers 0 and 1 appear.
    gm->SelectWeaponGP(2);
    EXPECT_EQ(world.prefs().GetInt(keys::tools, -1), 2);
    EXPECT_EQ(world.prefs().GetInt(keys::SelectedTool, -1), 1);  // not yet confirmed
    gm->WeaponSelectGP();
    EXPECT_EQ(world.prefs().GetInt(keys::SelectedTool, -1), 2);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Shown(gm->ToolsBed[i]));
        EXPECT_EQ(Shown(gm->ToolsHand[i]), i == 2);
        EXPECT_EQ(Shown(gm->toolsRewardGP[i]), i != 2);
    }
}

TEST_F(GameManagerTest, DigButtonNeedsToolInHandAndCarpetFolded) {
    Load();
    struct Case {
        bool toolinhand, carpetfold, shown;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, false},
                         Case{false, true, false}, Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.toolinhand << c.carpetfold);
        gm->Toolinhand = c.toolinhand;
        gm->Carpetfold = c.carpetfold;
        // The two flags are plain fields with no setter, so the button follows them on the next
        // frame. Without this step the check would still see the state of the previous case.
        world.Step();
        EXPECT_EQ(gm->Digging->object()->activeSelf(), c.shown);
    }
}

// --- energy ----------------------------------------------------------------------------------

TEST_F(GameManagerTest, EnergyRefillAtTheFreezerMutesMusicThenAsksForAnInterstitial) {
    with_ads = true;
    Load();
    // Healthvalue is the fill fraction of the bar, with 1 as full. Assigning it does not move the
    // bar; HealthStatus carries the value over to the image.
    gm->Healthvalue = 0.25f;
    gm->HealthStatus();
    EXPECT_FLOAT_EQ(health->fillAmount(), 0.25f);

    gm->HealthRecover();
    EXPECT_FLOAT_EQ(gm->Healthvalue, 1.f);
    EXPECT_FLOAT_EQ(health->fillAmount(), 1.f);
    // The refill, the sound and the hidden button come at once, while the music stays muted until
    // a delayed step about 2 s later brings the volume back and asks for the advert.
    EXPECT_FLOAT_EQ(music->volume(), 0.f);
    EXPECT_EQ(Played("fx3"), 1);
    EXPECT_FALSE(Shown(gm->EnergyRecoverbtn));
    world.RunFor(1.9f);
    EXPECT_EQ(ads->interstitials, 0);
    world.RunFor(0.2f);
    EXPECT_FLOAT_EQ(music->volume(), 1.f);
    EXPECT_EQ(ads->interstitials, 1);
}

TEST_F(GameManagerTest, RewardedEnergyRefillLeavesMusicAndAdvertsAlone) {
    with_ads = true;
    Load();
    gm->Healthvalue = 0;
    gm->HealthRecoverRewarded();
    EXPECT_FLOAT_EQ(health->fillAmount(), 1.f);
    EXPECT_FLOAT_EQ(music->volume(), 1.f);
    EXPECT_EQ(Played("fx3"), 1);
    EXPECT_FALSE(Shown(gm->EnergyRecoverbtn));
    // The wait goes past the 2 s delay of the freezer refill, so an advert request queued by
    // mistake would have been counted by now.
    world.RunFor(3.f);
    EXPECT_EQ(ads->interstitials, 0);
}

// --- inventory and cash ----------------------------------------------------------------------

TEST_F(GameManagerTest, CollectedTreasureUpdatesTheLabelsAndLogsTheCount) {
    Load();
    gm->CollectInvnetory = 2;
    // The test sets both counters and the carried amount by hand, in place of AddToInventory, so
    // that it looks at the refresh alone. The doubled offer comes from the stored amount: 2 * 250
    // = 500.
    gm->inventoryvalue = 2;
    world.prefs().SetInt(keys::SalePropAmount, 250);
    gm->_CollectObjects();
    EXPECT_EQ(gm->BagInvent->text, "2");
    EXPECT_TRUE(world.log().Contains("invent2"));
    EXPECT_EQ(gm->SalePriceAll->text, "$250");
    EXPECT_EQ(gm->doublevalue, 500);
    EXPECT_EQ(gm->DoublePriceAll->text, "$500");
    EXPECT_EQ(Played("fx2"), 1);
}

// The bag: two on-screen slots under an inventory panel, filled by AddToInventory.
class GameManagerBagTest : public GameManagerTest {
protected:
    void SetUp() override {
        GameManagerTest::SetUp();
        // The load comes first because the slots are added by hand to the manager it creates. A
        // bag test that loads the scene again would get a new manager without these slots.
        Load();
        SceneObject* panel = world.CreateObject("InventoryPanel");
        gm->InventoryPanel = panel;
        for (int i = 0; i < 2; ++i) {
            // Child i of the panel and entry i of the inventory list form one slot, so both must
            // be added in the same order. The child starts hidden because AddToInventory is
            // expected to switch it on.
            Hidden(world, "Slot" + std::to_string(i), panel);
            GameManager::Inventory slot;
            slot.object2d = world.CreateObject("object2d")->AddComponent<Image>();
            slot.name = Label(world, "name");
            slot.details = Label(world, "details");
            slot.price = Label(world, "price");
            slot.sale = Label(world, "sale");
            gm->inventory.push_back(slot);
        }
    }
    CollectableObjects& Treasure(const std::string& name, int price, int sale_price) {
        auto* t = world.CreateObject(name)->AddComponent<CollectableObjects>();
        t->ObjectName = name;
        t->ObjectDetails = name + " details";
        t->ObjectPrice = price;
        t->ObjectSalePrice = sale_price;
        t->visual = Sprite{name + ".png"};
        return *t;
    }
};

TEST_F(GameManagerBagTest, AddToInventoryFillsTheNextSlotAndCountsThePrice) {
    // An amount is already carried, which shows that the price is added to it and does not replace
    // it: 40 + 100 = 140.
    world.prefs().SetInt(keys::SalePropAmount, 40);
    gm->AddToInventory(Treasure("Coin", 100, 250));
    const GameManager::Inventory& slot = gm->inventory[0];
    EXPECT_EQ(slot.object2d->sprite.name, "Coin.png");
    EXPECT_EQ(slot.name->text, "Coin");
    EXPECT_EQ(slot.details->text, "Coin details");
    EXPECT_EQ(slot.price->text, "$100");
    EXPECT_EQ(slot.sale->text, "$250");
    EXPECT_TRUE(gm->InventoryPanel->GetChild(0)->activeSelf());
    EXPECT_FALSE(gm->InventoryPanel->GetChild(1)->activeSelf());
    EXPECT_EQ(gm->CollectInvnetory, 1);
    EXPECT_FLOAT_EQ(gm->inventoryvalue, 1.f);
    EXPECT_EQ(gm->saleamountall, 100);
    EXPECT_EQ(world.prefs().GetInt(keys::SalePropAmount), 140);  // the price, not the sale price
    EXPECT_EQ(gm->BagInvent->text, "1");
    EXPECT_EQ(gm->SalePriceAll->text, "$140");
    EXPECT_EQ(Played("fx2"), 1);

    // The count before the call chooses the slot and is raised afterwards. It is 1 here, so Ring
    // goes to slot 1, Coin stays in slot 0 and the count becomes 2.
    gm->AddToInventory(Treasure("Ring", 300, 900));
    EXPECT_EQ(gm->inventory[1].name->text, "Ring");
    EXPECT_EQ(gm->inventory[0].name->text, "Coin");
    EXPECT_TRUE(gm->InventoryPanel->GetChild(1)->activeSelf());
    EXPECT_EQ(gm->CollectInvnetory, 2);
    // This field holds the price of the latest treasure, while the stored preference holds the
    // running total: 40 + 100 + 300 = 440.
    EXPECT_EQ(gm->saleamountall, 300);
    EXPECT_EQ(world.prefs().GetInt(keys::SalePropAmount), 440);
    EXPECT_FALSE(gm->inventoryfull);  // only CollectionLanded raises it
}

TEST_F(GameManagerBagTest, ATreasureWithoutAScreenSlotIsStillCarried) {
    // The count doubles as the slot index, and with two slots the valid indexes are 0 and 1. Index
    // 2 must be caught before the list is read, yet the treasure still raises the count to 3 and
    // adds its 500.
    gm->CollectInvnetory = 2;  // past the two slots on screen
    gm->AddToInventory(Treasure("Idol", 500, 800));
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "DiggingManagement: no inventory slot 2"));
    EXPECT_EQ(gm->CollectInvnetory, 3);
    EXPECT_EQ(world.prefs().GetInt(keys::SalePropAmount), 500);
    for (const GameManager::Inventory& slot : gm->inventory) EXPECT_EQ(slot.name->text, "");
}

TEST_F(GameManagerBagTest, CarriedValueStopsAtTheIntRange) {
    struct Case {
        int carried, price, expected;
    };
    // The sum is clamped to the int range and does not wrap. 2147483000 + 1000 would be
    // 2147484000, above the maximum, so it stops at 2147483647; the mirrored case stops at the
    // minimum. The last row shows that a negative price inside the range is simply added.
    const Case cases[] = {
        {2147483000, 1000, 2147483647},
        {2147483647, 1, 2147483647},
        {-2147483000, -1000, -2147483647 - 1},
        {10, -4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.carried);
        world.prefs().SetInt(keys::SalePropAmount, c.carried);
        // The count goes back to 0 so that each case uses slot 0. Otherwise the third and fourth
        // treasures would run past the two slots and bring in the missing-slot path.
        gm->CollectInvnetory = 0;
        gm->AddToInventory(Treasure("Gem", c.price, 0));
        EXPECT_EQ(world.prefs().GetInt(keys::SalePropAmount), c.expected);
    }
}

TEST_F(GameManagerBagTest, TheBagCountsAsFullWhenTheThirdTreasureLands) {
    struct Case {
        int carried;
        bool full_before, full_after;
    };
    const Case cases[] = {
        {0, false, false}, {2, false, false}, {3, false, true},
        {4, false, false},  // a fourth slot (a larger bag) lands without raising it
        {4, true, true},    // and never lowers it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.carried);
        gm->CollectInvnetory = c.carried;
        gm->inventoryfull = c.full_before;
        // Landing compares the count with exactly 3 and can raise the flag but not clear it. The
        // count must therefore already include the treasure that lands, as it does after
        // AddToInventory.
        gm->CollectionLanded();
        EXPECT_EQ(gm->inventoryfull, c.full_after);
    }
}

TEST_F(GameManagerTest, ScoreOperationsArithmetic) {
    Load();
    struct Case {
        const char* name;
        std::function<void(GameManager&)> run;
        int cash, sale;  // before
        int cash_after, sale_after;
        bool clears_inventory;
    };
    // Traced by hand: UpdateScore gives 1000 + 250 + a bonus of 1000 = 2250 and empties the bag.
    // UpdateScoreNow gives 1000 + 250 = 1250 and leaves the sale amount in place. Tripling 500
    // gives 1500, and tripling 2^30 would give 3221225472, which is held at 2147483647.
    const Case cases[] = {
        {"UpdateScore adds the sale and the bonus", [](GameManager& g) { g.UpdateScore(); }, 1000,
         250, 2250, 0, true},
        {"UpdateScoreNow adds the sale only", [](GameManager& g) { g.UpdateScoreNow(); }, 1000, 250,
         1250, 250, false},
        {"DoubleReward triples the cash", [](GameManager& g) { g.DoubleReward(); }, 500, 70, 1500,
         70, false},
        {"cash stops at the int range", [](GameManager& g) { g.DoubleReward(); }, 1 << 30, 0,
         2147483647, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every field is set again for each case because the first one clears the bag and the
        // stored sale amount. The later cases need them filled to show that they leave them alone.
        world.prefs().SetInt(keys::GameScore, c.cash);
        world.prefs().SetInt(keys::SalePropAmount, c.sale);
        gm->CollectInvnetory = 3;
        gm->inventoryvalue = 3;
        gm->saleamountall = 90;
        gm->inventoryfull = true;
        gm->BagInvent->text = "3";
        c.run(*gm);
        EXPECT_EQ(Cash(), c.cash_after);
        EXPECT_EQ(world.prefs().GetInt(keys::SalePropAmount, -1), c.sale_after);
        EXPECT_EQ(gm->CollectInvnetory, c.clears_inventory ? 0 : 3);
        EXPECT_FLOAT_EQ(gm->inventoryvalue, c.clears_inventory ? 0.f : 3.f);
        EXPECT_EQ(gm->saleamountall, c.clears_inventory ? 0 : 90);
        EXPECT_EQ(gm->inventoryfull, !c.clears_inventory);
        EXPECT_EQ(gm->BagInvent->text, c.clears_inventory ? "0" : "3");
    }
    world.prefs().SetInt(keys::GameScore, 500);
    gm->DoubleReward();
    // This is the amount added, twice the cash before the call. 500 gives 1000, and together with
    // the original 500 that makes the tripled 1500.
    EXPECT_EQ(gm->newdoublw, 1000);
}

TEST_F(GameManagerTest, FirstSaleSwitchesTheCountdownOnAndPaysTwoSecondsLater) {
    Load();
    ASSERT_FALSE(police->enabled());
    world.prefs().SetInt(keys::GameScore, 100);
    world.prefs().SetInt(keys::SalePropAmount, 300);

    gm->SaleTreasue();
    EXPECT_TRUE(Shown(gm->salepartic));
    EXPECT_TRUE(Shown(gm->salecoins));
    EXPECT_EQ(world.prefs().GetInt(keys::Firsttime, 0), 1);
    for (const auto& b : gm->nothanksbtn) EXPECT_TRUE(Shown(b));
    EXPECT_TRUE(police->enabled());
    EXPECT_TRUE(Shown(gm->policetimer));

    world.RunFor(1.9f);
    EXPECT_EQ(Cash(), 100);
    world.RunFor(0.2f);
    // The delayed payment uses the same sum as UpdateScore: 100 + 300 + the bonus of 1000 = 1400.
    // The first-run flag, the countdown and the buttons changed at the moment of the sale, before
    // the money arrived.
    EXPECT_EQ(Cash(), 1400);
    EXPECT_EQ(world.prefs().GetInt(keys::SalePropAmount, -1), 0);
}

TEST_F(GameManagerTest, AnimalKillPaysTheSaleAmountTwoSecondsLater) {
    Load();
    world.prefs().SetInt(keys::GameScore, 10);
    world.prefs().SetInt(keys::SalePropAmount, 5);
    gm->AnimalKillUpdateScore();
    EXPECT_TRUE(Shown(gm->salecoins));
    world.RunFor(1.9f);
    EXPECT_EQ(Cash(), 10);
    world.RunFor(0.2f);
    // The payment is 10 + 5 with no bonus, unlike the treasure sale above.
    EXPECT_EQ(Cash(), 15);
}

// --- failure ---------------------------------------------------------------------------------

TEST_F(GameManagerTest, FailNowActsOnceAndPausesAfterTwoSeconds) {
    with_ads = true;
    Load();
    int fail_panel_shown = 0;
    bool was_shown = false;
    // Counts changes from hidden to shown, so a panel that stays open counts once however many
    // frames pass. It has to be called after each step, or a short hide and show could be missed.
    auto count = [&] {
        const bool now = Shown(gm->FailPanel);
        if (now && !was_shown) ++fail_panel_shown;
        was_shown = now;
    };

    gm->FailNow();
    world.RunFor(1.f);
    gm->FailNow();  // the officer reaching the player again
    for (int i = 0; i < 50; ++i) {
        world.Step();
        count();
    }
    EXPECT_FALSE(Shown(gm->FailPanel)) << "first call + 2 s has not come yet";
    // The second call came 1 s after the first, so the steps go on after the panel opens to give a
    // repeated showing the chance to be counted.
    for (int i = 0; i < 150; ++i) {
        world.Step();
        count();
    }
    EXPECT_TRUE(gm->failonce);
    EXPECT_EQ(fail_panel_shown, 1);
    EXPECT_FLOAT_EQ(world.timeScale(), 0.f);
    EXPECT_EQ(Played("fx0"), 1);
    EXPECT_EQ(ads->interstitials, 1);

    // Even after resuming, a later catch changes nothing in this scene load.
    world.SetTimeScale(1);
    // Time runs again before this call, so anything it queued could come due within the 3 s. The
    // unchanged sound count and time scale show that failonce blocks the whole sequence until the
    // scene is loaded anew.
    gm->FailNow();
    world.RunFor(3.f);
    EXPECT_EQ(Played("fx0"), 1);
    EXPECT_FLOAT_EQ(world.timeScale(), 1.f);
}

// --- commands --------------------------------------------------------------------------------

TEST_F(GameManagerTest, CommandsDoWhatTheirNamesSay) {
    with_ads = true;
    struct Case {
        const char* command;
        std::function<void(GameManagerTest&)> before;  // may be empty
        std::function<void(GameManagerTest&)> check;
    };
    // Each row runs in a freshly loaded scene. The middle entry brings about the state the command
    // is meant to undo, such as a pause before ResumeCall, and the last one checks the result.
    const Case cases[] = {
        {"PauseCall",
         {},
         [](GameManagerTest& t) {
             EXPECT_TRUE(Shown(t.gm->PausePanel));
             EXPECT_EQ(t.Played("fx0"), 1);
             EXPECT_FLOAT_EQ(t.world.timeScale(), 0.f);
             EXPECT_EQ(t.ads->interstitials, 1);
         }},
        {"ResumeCall", [](GameManagerTest& t) { t.gm->Functions("PauseCall"); },
         [](GameManagerTest& t) {
             EXPECT_FLOAT_EQ(t.world.timeScale(), 1.f);
             EXPECT_FALSE(Shown(t.gm->PausePanel));
             EXPECT_EQ(t.Played("fx1"), 1);
         }},
        {"ObjectiveOkCall", [](GameManagerTest& t) { t.world.SetTimeScale(0); },
         [](GameManagerTest& t) {
             EXPECT_TRUE(Shown(t.gm->ObjectivePanel));
             EXPECT_EQ(t.Played("fx0"), 1);
             EXPECT_FLOAT_EQ(t.world.timeScale(), 1.f);
         }},
        {"ReviveCall", [](GameManagerTest& t) { t.world.SetTimeScale(0); },
         [](GameManagerTest& t) {
             EXPECT_FLOAT_EQ(t.world.timeScale(), 1.f);
             EXPECT_TRUE(Shown(t.gm->LoadingPanel));
             EXPECT_EQ(t.Played("fx1"), 1);
             // The loading panel opens but no scene change follows. The wait exceeds the 2 s used
             // by the leaving commands, and the count of 1 is the load made by the loop itself.
             t.world.RunFor(3.f);
             EXPECT_EQ(t.dig_loads, 1);
             EXPECT_EQ(t.menu_loads, 0);
         }},
        {"MusicOn",
         {},
         [](GameManagerTest& t) {
             EXPECT_FALSE(Shown(t.gm->Musicbtn[0]));
             EXPECT_TRUE(Shown(t.gm->Musicbtn[1]));
             // MusicOn takes the listener volume to 0 and Musicoff takes it back to 1. The sound
             // pair follows the same pattern through the enabled flag of the effects source,
             // whereas Vibrate_On stores 1 and VibrateOff stores 0.
             EXPECT_FLOAT_EQ(t.world.audio().listenerVolume(), 0.f);
         }},
        {"Musicoff", [](GameManagerTest& t) { t.gm->Functions("MusicOn"); },
         [](GameManagerTest& t) {
             EXPECT_TRUE(Shown(t.gm->Musicbtn[0]));
             EXPECT_FALSE(Shown(t.gm->Musicbtn[1]));
             EXPECT_FLOAT_EQ(t.world.audio().listenerVolume(), 1.f);
         }},
        {"SoundOn",
         {},
         [](GameManagerTest& t) {
             EXPECT_FALSE(Shown(t.gm->soundbtn[0]));
             EXPECT_TRUE(Shown(t.gm->soundbtn[1]));
             EXPECT_FALSE(t.sound->enabled());
             t.gm->Functions("PauseCall");  // the effects source stays silent
             EXPECT_EQ(t.Played("fx0"), 0);
         }},
        {"SoundOff", [](GameManagerTest& t) { t.gm->Functions("SoundOn"); },
         [](GameManagerTest& t) {
             EXPECT_TRUE(Shown(t.gm->soundbtn[0]));
             EXPECT_FALSE(Shown(t.gm->soundbtn[1]));
             EXPECT_TRUE(t.sound->enabled());
         }},
        {"Vibrate_On",
         {},
         [](GameManagerTest& t) {
             EXPECT_FALSE(Shown(t.gm->Viberation[0]));
             EXPECT_TRUE(Shown(t.gm->Viberation[1]));
             EXPECT_EQ(t.world.prefs().GetInt(keys::vibrate_, -1), 1);
             // Switching vibration on also fires a single vibration at once; switching it off
             // fires none.
             EXPECT_EQ(t.world.device().vibrationCount(), t.vibrations_before + 1);
         }},
        {"VibrateOff", [](GameManagerTest& t) { t.gm->Functions("Vibrate_On"); },
         [](GameManagerTest& t) {
             EXPECT_TRUE(Shown(t.gm->Viberation[0]));
             EXPECT_FALSE(Shown(t.gm->Viberation[1]));
             EXPECT_EQ(t.world.prefs().GetInt(keys::vibrate_, -1), 0);
             EXPECT_EQ(t.world.device().vibrationCount(), t.vibrations_before);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        dig_loads = 0;
        Load();
        world.audio().ClearPlayed();
        // Time scale and listener volume belong to the world, which outlives the scene, and
        // earlier cases leave them at 0. They are set back by hand so that each case starts from
        // the same state.
        world.SetTimeScale(1);
        world.audio().SetListenerVolume(1);
        if (c.before) c.before(*this);
        // Sounds made by the preparation are dropped, so Played counts what the command itself
        // causes. For ResumeCall this removes the fx0 of the pause.
        world.audio().ClearPlayed();
        vibrations_before = world.device().vibrationCount();
        gm->Functions(c.command);
        c.check(*this);
    }
}

TEST_F(GameManagerTest, CommandsMatchExactlyAndUnknownOnesDoNothing) {
    with_ads = true;
    Load();
    // The list tries wrong case, added spaces, a prefix, an empty text and near misses of real
    // commands. All run in one scene load, so the checks inside the loop show which text was
    // accepted.
    for (const char* command : {"pausecall", "PAUSECALL", "PauseCall ", " PauseCall", "Pause", "",
                                "restartcall", "Unknown", "Musicon", "soundon"}) {
        SCOPED_TRACE(command);
        gm->Functions(command);
        EXPECT_FALSE(Shown(gm->PausePanel));
        EXPECT_FALSE(Shown(gm->LoadingPanel));
        EXPECT_FLOAT_EQ(world.timeScale(), 1.f);
        EXPECT_FLOAT_EQ(world.audio().listenerVolume(), 1.f);
        EXPECT_TRUE(sound->enabled());
    }
    // Scene changes come 2 s after their command, so an accepted restartcall would not show until
    // this wait is over.
    world.RunFor(3.f);
    EXPECT_EQ(dig_loads, 1);
    EXPECT_EQ(menu_loads, 0);
    EXPECT_TRUE(world.audio().played().size() <= 1);  // only the music
    EXPECT_EQ(ads->interstitials, 0);
}

TEST_F(GameManagerTest, LeavingCommandsResumeTimeAndChangeSceneTwoSecondsLater) {
    struct Case {
        const char* command;
        const char* scene;
        int selection;  // "GamePlaySelection" afterwards; -1: untouched
        const char* clip;
    };
    for (const Case c :
         {Case{"RestartCall", kDigScene, -1, "fx0"}, Case{"NextCall", kDigScene, -1, "fx0"},
          Case{"HomeCall", "MainMenu", 0, "fx1"},
          Case{"HomeCallSelection", "MainMenu", 1, "fx1"}}) {
        SCOPED_TRACE(c.command);
        // The key is removed so that reading back -1 means the command did not write it. A value
        // left by an earlier case would hide that difference.
        world.prefs().DeleteKey(keys::GamePlaySelection);
        Load();
        const int loads_before = dig_loads + menu_loads;
        world.audio().ClearPlayed();
        gm->Functions("PauseCall");  // pressed on the pause panel
        gm->Functions(c.command);
        EXPECT_FLOAT_EQ(world.timeScale(), 1.f);
        EXPECT_TRUE(Shown(gm->LoadingPanel));
        // PauseCall has already played fx0 once since the list was cleared. A command that plays
        // fx0 itself therefore makes 2, while one that plays fx1 makes the first fx1. Building a
        // std::string compares the text and not the pointers.
        EXPECT_EQ(Played(c.clip), c.clip == std::string("fx0") ? 2 : 1);
        EXPECT_EQ(world.prefs().GetInt(keys::GamePlaySelection, -1), c.selection);
        world.RunFor(1.9f);
        EXPECT_EQ(dig_loads + menu_loads, loads_before);
        world.RunFor(0.2f);
        EXPECT_EQ(dig_loads + menu_loads, loads_before + 1);
        EXPECT_EQ(ActiveScene(), c.scene);
    }
}

// --- chapters --------------------------------------------------------------------------------

TEST_F(GameManagerTest, NextChapterWrapsAfterThreeAndLeavesUnknownChaptersAlone) {
    struct Case {
        int before, after;
    };
    // Chapters 0 to 2 move up by one and 3 goes back to 0. Values outside that range, 7 and -1
    // here, are kept as they are, yet the category is still set and the scene still reloads.
    for (const Case c :
         {Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{3, 0}, Case{7, 7}, Case{-1, -1}}) {
        SCOPED_TRACE(c.before);
        world.prefs().SetInt(keys::SelectMode, c.before);
        Load();
        const int loads = dig_loads;
        gm->NextChapter();
        // The fallback is -99 because -1 is one of the chapter values tested, so a missing key
        // cannot pass for a correct result.
        EXPECT_EQ(world.prefs().GetInt(keys::SelectMode, -99), c.after);
        EXPECT_EQ(world.prefs().GetInt(keys::Category, -1), 1);
        world.RunFor(1.9f);
        EXPECT_EQ(dig_loads, loads);
        world.RunFor(0.2f);
        EXPECT_EQ(dig_loads, loads + 1) << "the scene reloads 2 s later";
        EXPECT_EQ(ActiveScene(), kDigScene);
        // The reloaded scene's manager sets the category back.
        EXPECT_EQ(world.prefs().GetInt(keys::Category, -1), 0);
    }
}

TEST_F(GameManagerTest, DirectModeSetsTheChapterAndRestarts) {
    Load();
    gm->DirectMode(2);
    EXPECT_EQ(world.prefs().GetInt(keys::SelectMode, -1), 2);
    EXPECT_EQ(world.prefs().GetInt(keys::Category, -1), 1);
    world.RunFor(2.1f);
    // One load comes from the test and one from the restart 2 s after DirectMode.
    EXPECT_EQ(dig_loads, 2);
}

// --- cutscene, warnings, mission texts -------------------------------------------------------

TEST_F(GameManagerTest, CutsceneHidesTheControlsForTenSeconds) {
    Load();
    gm->StartCutscene();
    EXPECT_FLOAT_EQ(music->volume(), 0.f);
    EXPECT_FALSE(layer->enabled());
    EXPECT_FALSE(Shown(gm->joystickwalk));
    world.RunFor(9.9f);
    EXPECT_FALSE(layer->enabled());
    world.RunFor(0.2f);
    EXPECT_TRUE(layer->enabled());
    EXPECT_FALSE(Shown(gm->joystickwalk));  // the joystick and music stay as they are
    EXPECT_FLOAT_EQ(music->volume(), 0.f);
    // The 10 s timer gives back the canvas but not the music. The volume stays at 0 until Dead
    // restores it.
    gm->Dead();
    EXPECT_FLOAT_EQ(music->volume(), 1.f);
}

TEST_F(GameManagerTest, WarningConfirmationsPointTheArrow) {
    Load();
    gm->EnergyWarningOk();
    EXPECT_TRUE(Shown(gm->DirectionArrow));
    EXPECT_EQ(guide->target, gm->Healthtrigger);
    // Both warnings share one arrow, so the later confirmation replaces the target and leaves no
    // trace of the earlier one.
    gm->InvnetoryWarningOk();
    EXPECT_EQ(guide->target, gm->inventorytrigger);
}

TEST_F(GameManagerTest, MissionTextsGoToTheLabelsWhenTheyExist) {
    Load();
    gm->UpdateMissionText("Take the shovel", "It lies on the bed");
    EXPECT_EQ(gm->missionTitleText->text, "Take the shovel");
    EXPECT_EQ(gm->missionDescriptionText->text, "It lies on the bed");

    // The flag takes effect with the next load, which builds a new manager whose two label
    // pointers are null. The last check confirms that the call really ran without labels.
    with_mission_labels = false;
    Load();
    gm->UpdateMissionText("Fold the carpet", "");  // skipped quietly
    EXPECT_EQ(gm->missionTitleText, nullptr);
}

// --- interstitial rule -----------------------------------------------------------------------

TEST_F(GameManagerTest, InterstitialNeedsTheManagerAndTheRemoteFlag) {
    Load();  // no advertising manager: the pause goes on without one
    gm->Functions("PauseCall");
    EXPECT_FLOAT_EQ(world.timeScale(), 0.f);

    with_ads = true;
    Load();
    // The manager looks the advertising object up during its start, so it must be in the scene by
    // then. That is why the scene is loaded again after with_ads is set.
    ASSERT_EQ(gm->mediation.get(), ads);
    // The flag is read at the time of each call, so changing it after the load is enough: the
    // first call is held back and the second goes through.
    RemoteConfigurationSetting::IsOtherAds = false;
    gm->Ad_InterCall();
    EXPECT_EQ(ads->interstitials, 0);
    RemoteConfigurationSetting::IsOtherAds = true;
    gm->Ad_InterCall();
    EXPECT_EQ(ads->interstitials, 1);
}

// --- the score label -------------------------------------------------------------------------

TEST(ScoreGameTest, ShowsTheCashEveryFrame) {
    World world;
    auto* label = world.CreateObject("Score")->AddComponent<Text>();
    // Two objects share the name Score, and this one has no Text. The component must cope with the
    // missing label and must not write to the other object that bears the same name.
    world.CreateObject("Score")->AddComponent<ScoreGame>();  // no label of its own: nothing
    label->object()->AddComponent<ScoreGame>();
    world.Step(kFrame);
    EXPECT_EQ(label->text, "0");
    world.prefs().SetInt(keys::GameScore, 2250);
    // Nothing tells the label that the cash has changed; it reads the stored value each frame, so
    // the new text appears after the next step. Before the key exists it shows 0.
    world.Step(kFrame);
    EXPECT_EQ(label->text, "2250");
}

// --- number texts ----------------------------------------------------------------------------

TEST(FormatNumberTest, PrintsLikeTheDefaultFloatText) {
    struct Case {
        float value;
        const char* text;
    };
    // The text has enough digits to read back as the same float, so a third needs 0.33333334. Size
    // alone does not decide on the exponent form: 1e7 becomes 1E+07, while the larger 16777216
    // needs all its digits and stays plain. Small values switch between 0.0001 and 1E-05,
    // exponents have at least two digits, and negative zero loses its sign.
    for (const Case c :
         {Case{2.f, "2"}, Case{0.f, "0"}, Case{-0.f, "0"}, Case{3.f, "3"}, Case{-3.f, "-3"},
          Case{2.5f, "2.5"}, Case{0.1f, "0.1"}, Case{1.f / 3.f, "0.33333334"},
          Case{250.75f, "250.75"}, Case{0.0001f, "0.0001"}, Case{0.00001f, "1E-05"},
          Case{1234567.f, "1234567"}, Case{16777216.f, "16777216"}, Case{1e7f, "1E+07"},
          Case{1e20f, "1E+20"}, Case{1.5e-7f, "1.5E-07"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatNumber(c.value), c.text);
    }
}

}  // namespace
}  // namespace cb
