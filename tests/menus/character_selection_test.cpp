// The three character carousels: the prisoner screen (shared materials re-skinned, cash
// purchases, visit-long unlocks, analytics), the model screen with camera glides and an owned
// bit mask, and the character screen with its own currency. Each is built in code with four
// (or three) entries.
#include "menus/character_selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pref_keys.h"
#include "menus/boy_selection.h"
#include "menus/main_menu.h"
#include "menus/material.h"
#include "menus/selection_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/scene_rig.h"

namespace cb {
namespace {


// Stands in for the analytics manager (found by type name); keeps the events it was given.
class FakeFirebaseManager : public GameBehaviour {
    CB_BEHAVIOUR(FirebaseManager)
public:
    FakeFirebaseManager() {
        // The screen reaches this by the operation name and passes one string, so both the name
        // and the signature have to match its call.
        RegisterOp("LogEvent", std::function<void(const std::string&)>(
                                   [this](const std::string& name) { events.push_back(name); }));
    }
    std::vector<std::string> events;
};

// For panels a screen is expected to open: starting inactive, they prove by being active later
// that the screen showed them.
SceneObject* Hidden(World& w, const std::string& name) {
    SceneObject* o = w.CreateObject(name);
    o->SetActive(false);
    return o;
}

// --- the prisoner screen ---------------------------------------------------------------------

class PrisonerSelectionTest : public ::testing::Test {
protected:
    // Fields are filled inside the batch so that activation finds them set; the tests read the
    // skin and texts straight after Open, with no frame in between. Stored values a test wants
    // seen at activation must be written before this call.
    void Open(bool with_analytics = true) {
        world.BeginBatch();
        if (with_analytics)
            analytics = world.CreateObject("FirebaseManager")->AddComponent<FakeFirebaseManager>();
        screen_object = world.CreateObject("PrisonerSelection");
        screen = screen_object->AddComponent<SelectionManager>();
        screen->DollModel = world.CreateObject("DollModel");
        // The fixture keeps its own pointers to both materials, so ExpectSkin can read what the
        // screen wrote into them.
        screen->DollMaterial = body;
        screen->DollFaceMaterial = face;
        for (int i = 0; i < 4; ++i) {
            screen->DollTexture.push_back("body" + std::to_string(i));
            screen->DollFaceTexture.push_back("face" + std::to_string(i));
        }
        // Prices and both texture lists run in parallel, indexed by prisoner number; entry 0 is
        // the free one.
        screen->prices = {0, 500, 1000, 2000};
        // Two more prisoner models elsewhere in the menu use the same materials.
        for (int i = 0; i < 2; ++i)
            copies.push_back(
                world.CreateObject("Copy" + std::to_string(i))->AddComponent<MaterialSlot>());
        // The same pointer, not a copy: one texture change on the body material has to show on
        // these models too.
        for (auto* copy : copies) copy->material = body;
        screen->cash = world.CreateObject("cash")->AddComponent<Text>();
        screen->CashRequired = world.CreateObject("CashRequired")->AddComponent<Text>();
        screen->CarsBuy = world.CreateObject("CarsBuy");
        screen->Selectbtn = world.CreateObject("Selectbtn");
        screen->LowCashText = Hidden(world, "LowCashText");
        screen->PurchaseParticle = Hidden(world, "PurchaseParticle");
        screen->loadingParticle = world.CreateObject("loadingParticle");
        screen->Loading = Hidden(world, "Loading");
        screen->LoadingAds = Hidden(world, "LoadingAds");
        screen->ItemSelection = Hidden(world, "ItemSelection");
        screen->ItemParent = Hidden(world, "ItemParent");
        world.EndBatch();
    }
    // The component survives, so anything a new visit should forget has to be reset by the
    // screen's activation.
    void Reopen() {
        screen_object->SetActive(false);
        screen_object->SetActive(true);
    }
    // Purchases are paid from GameScore. The coin counter on the same screen is a separate value,
    // stored under DollCoin.
    int Cash() { return world.prefs().GetInt(keys::GameScore, 0); }
    bool Buyable() { return screen->CarsBuy->activeSelf() && !screen->Selectbtn->activeSelf(); }
    bool Selectable() { return !screen->CarsBuy->activeSelf() && screen->Selectbtn->activeSelf(); }
    // Each material carries the texture twice, as main texture and as detail map, and both must
    // change together. The copies are read through their own pointers, so the check fails if the
    // screen puts in a new material instead of changing the shared one.
    void ExpectSkin(int prisoner) {
        const std::string b = "body" + std::to_string(prisoner);
        const std::string f = "face" + std::to_string(prisoner);
        EXPECT_EQ(body->mainTexture, b);
        EXPECT_EQ(body->GetTexture("_DetailAlbedoMap"), b);
        EXPECT_EQ(face->mainTexture, f);
        EXPECT_EQ(face->GetTexture("_DetailAlbedoMap"), f);
        for (auto* copy : copies) EXPECT_EQ(copy->material->mainTexture, b);
    }

    World world;
    std::shared_ptr<Material> body = std::make_shared<Material>();
    std::shared_ptr<Material> face = std::make_shared<Material>();
    // Plain pointers to components that live in the world; Open fills this and the three below, so
    // they mean nothing before it.
    std::vector<MaterialSlot*> copies;
    SceneObject* screen_object = nullptr;
    SelectionManager* screen = nullptr;
    FakeFirebaseManager* analytics = nullptr;
};

TEST_F(PrisonerSelectionTest, ActivationShowsPrisonerZeroOwnedWithTheCoinCounter) {
    // Written before Open because the counter is filled during activation.
    world.prefs().SetInt(keys::DollCoin, 42);
    Open();
    EXPECT_EQ(SelectionManager::instance.get(), screen);
    EXPECT_EQ(screen->dollno, 0);
    ExpectSkin(0);
    EXPECT_TRUE(Selectable());
    EXPECT_EQ(screen->CashRequired->text, "0");
    EXPECT_EQ(screen->cash->text, "42");
    // Comparing the whole list also proves that opening reports one event and no more.
    EXPECT_EQ(analytics->events, std::vector<std::string>{"prisoner_Selection"});
}

TEST_F(PrisonerSelectionTest, CarouselWrapsBothWaysAndReskinsEveryModel) {
    Open();
    // The walk is 0, 3, 0, 1 by stepping, then a direct jump to 2, with the skin or the price
    // checked on the way.
    screen->PreviousDoll();
    EXPECT_EQ(screen->dollno, 3);
    ExpectSkin(3);
    EXPECT_TRUE(Buyable());
    EXPECT_EQ(screen->CashRequired->text, "2000");
    EXPECT_TRUE(screen->DollModel->activeSelf());
    screen->NextDoll();
    EXPECT_EQ(screen->dollno, 0);
    ExpectSkin(0);
    screen->NextDoll();
    EXPECT_EQ(screen->CashRequired->text, "500");
    screen->ClickModel(2);
    EXPECT_EQ(screen->dollno, 2);
    ExpectSkin(2);
    EXPECT_EQ(screen->CashRequired->text, "1000");
}

TEST_F(PrisonerSelectionTest, CashEqualToThePriceBuysThePrisoner) {
    // Exactly the price of prisoner 2, the smallest amount that buys it. The 7 coins differ from
    // the cash so the two counters cannot be confused.
    world.prefs().SetInt(keys::GameScore, 1000);
    world.prefs().SetInt(keys::DollCoin, 7);
    Open();
    screen->ClickModel(2);
    screen->BuyDoll();
    EXPECT_EQ(Cash(), 0);
    // After a purchase the counter switches from coins to the remaining cash, 1000 - 1000 = 0,
    // with a dollar sign in front.
    EXPECT_EQ(screen->cash->text, "$ 0");
    EXPECT_EQ(world.prefs().GetInt(keys::Doll(2), 0), 1);
    EXPECT_TRUE(Selectable());
    // An owned prisoner shows a price of 0, although its entry in the list is still 1000.
    EXPECT_EQ(screen->CashRequired->text, "0");
    // The next visit shows the coin counter again, and the prisoner stays owned.
    Reopen();
    EXPECT_EQ(screen->cash->text, "7");
    EXPECT_TRUE(screen->IsDollUnlocked(2));
}

TEST_F(PrisonerSelectionTest, ShortCashShowsTheWarningOnly) {
    // One short of the 500 asked for prisoner 1.
    world.prefs().SetInt(keys::GameScore, 499);
    Open();
    screen->NextDoll();
    screen->BuyDoll();
    EXPECT_TRUE(screen->LowCashText->activeSelf());
    EXPECT_EQ(Cash(), 499);
    // Checks for the key and not for its value, so even writing a 0 would fail.
    EXPECT_FALSE(world.prefs().HasKey(keys::Doll(1)));
    EXPECT_TRUE(Buyable());
}

TEST_F(PrisonerSelectionTest, BuyingAnOwnedPrisonerChangesNothing) {
    // Enough for the dearest prisoner at 2000, so ownership is the one thing that can stop these
    // purchases.
    world.prefs().SetInt(keys::GameScore, 5000);
    world.prefs().SetInt(keys::Doll(3), 1);
    Open();
    screen->BuyDoll();  // prisoner 0
    screen->ClickModel(3);
    screen->BuyDoll();
    EXPECT_EQ(Cash(), 5000);
    // Still the coin counter, empty here; a completed purchase would have replaced it with a
    // dollar amount.
    EXPECT_EQ(screen->cash->text, "0");
}

TEST_F(PrisonerSelectionTest, WatchUnlockLastsOneVisit) {
    Open();
    screen->ClickModel(1);
    screen->WatchUnlock();
    EXPECT_TRUE(screen->LoadingAds->activeSelf());
    EXPECT_TRUE(screen->PurchaseParticle->activeSelf());
    EXPECT_TRUE(Selectable());
    // The unlock is held by the screen and not stored, which is why it can end with the visit.
    EXPECT_FALSE(world.prefs().HasKey(keys::Doll(1)));

    // A prisoner unlocked for the visit can be chosen like an owned one, and its index is stored
    // even though no ownership key exists.
    screen->DollSelect();
    EXPECT_EQ(world.prefs().GetInt(keys::DollSelect, -1), 1);
    EXPECT_FALSE(screen->DollModel->activeSelf());
    EXPECT_TRUE(screen->ItemSelection->activeSelf());
    EXPECT_TRUE(screen->ItemParent->activeSelf());
    EXPECT_EQ(analytics->events,
              (std::vector<std::string>{"prisoner_Selection", "prisoner_Select_1"}));

    Reopen();
    // Asked before any click on the new visit, so it is the reopening itself that drops the
    // unlock.
    EXPECT_FALSE(screen->IsDollUnlocked(1));
    screen->ClickModel(1);
    EXPECT_TRUE(Buyable());
}

TEST_F(PrisonerSelectionTest, SelectStoresTheShownPrisonerWithoutAnOwnershipCheck) {
    // The select control is only shown for owned prisoners; the operation itself trusts that.
    Open();
    // Prisoner 2 costs 1000 and nothing was paid, yet index 2 is stored. Whoever shows the select
    // control has to keep the ownership rule.
    screen->ClickModel(2);
    screen->DollSelect();
    EXPECT_EQ(world.prefs().GetInt(keys::DollSelect, -1), 2);
    EXPECT_TRUE(screen->ItemSelection->activeSelf());
    EXPECT_FALSE(screen->DollModel->activeSelf());
}

TEST_F(PrisonerSelectionTest, CoinsBackButtonAndNoAnalyticsManager) {
    Open(/*with_analytics=*/false);
    screen->DollEconomy(25);
    // A second amount shows that coins are added to the stored count, 25 + 5 = 30, and do not
    // replace it.
    screen->DollEconomy(5);
    EXPECT_EQ(world.prefs().GetInt(keys::DollCoin, 0), 30);
    EXPECT_EQ(screen->cash->text, "30");
    screen->DollSelect();  // prisoner 0; no analytics manager to tell
    // The default of -1 tells a stored choice of prisoner 0 apart from no choice at all.
    EXPECT_EQ(world.prefs().GetInt(keys::DollSelect, -1), 0);

    screen->BackBt();
    EXPECT_FALSE(screen->DollModel->activeSelf());
    EXPECT_TRUE(screen->Loading->activeSelf());
    EXPECT_FALSE(screen->loadingParticle->activeSelf());
}

// --- the model screen with camera glides -----------------------------------------------------

class BoySelectionTest : public ::testing::Test {
protected:
    // Builds the menu that holds the sounds along with the screen. The spot tables below have
    // three rows, so spots must lie between 0 and 3.
    void Open(int spots = 2) {
        world.BeginBatch();
        menu = world.CreateObject("Main_Menu")->AddComponent<Main_Menu>();
        auto* sound = world.CreateObject("SoundGame")->AddComponent<AudioSource>();
        // Keeps the source from playing by itself, so the played list holds just what the screen
        // asked for.
        sound->playOnAwake = false;
        menu->SoundGame = sound;
        // The order matters: the tests expect the first clip on a button press and the second when
        // an entry is shown.
        menu->SoundClips = {AudioClip("click", 0.2f), AudioClip("select", 0.2f)};

        screen_object = world.CreateObject("BoySelection");
        screen = screen_object->AddComponent<BoySelection>();
        for (int i = 0; i < 4; ++i)
            screen->BoyModel.push_back(world.CreateObject("Boy" + std::to_string(i)));
        screen->BoyPrice = {0, 300, 600, 900};
        // Every spot has its own position and its own yaw, so a camera sent to the wrong one fails
        // both checks.
        const Vec3 positions[] = {{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}};
        const float yaws[] = {90, 180, 270};
        for (int i = 0; i < spots; ++i) {
            SceneObject* spot = world.CreateObject("Spot" + std::to_string(i));
            spot->SetPositionAndRotation(positions[i], Quat::Euler(0, yaws[i], 0));
            screen->BoyTransforms.push_back(spot);
        }
        // Left at the origin with no rotation, so the opening glide to spot 0 runs along x from 0
        // to 10.
        camera = world.CreateObject("MainCamera");
        screen->mainCamera = camera;
        screen->BuyPrice = world.CreateObject("BuyPrice")->AddComponent<Text>();
        screen->BuyButton = world.CreateObject("BuyButton")->AddComponent<Button>();
        screen->ContinueButton = world.CreateObject("ContinueButton")->AddComponent<Button>();
        screen->NotEnoughCoin = Hidden(world, "NotEnoughCoin");
        world.EndBatch();
    }
    // Returns -1 when no model is active. A second active model is reported as a failure, but the
    // loop goes on and returns the last one found.
    int ShownModel() {
        int shown = -1;
        for (int i = 0; i < 4; ++i)
            if (screen->BoyModel[i]->activeSelf()) {
                EXPECT_EQ(shown, -1) << "two models shown";
                shown = i;
            }
        return shown;
    }
    // Needs the buy button hidden and the continue button shown, so a false result alone does not
    // say which of the two is wrong.
    bool Owned() {
        return !screen->BuyButton->object()->activeSelf() &&
               screen->ContinueButton->object()->activeSelf();
    }
    Vec3 Spot(int i) { return screen->BoyTransforms[i]->position(); }
    Quat SpotRotation(int i) { return screen->BoyTransforms[i]->rotation(); }

    World world;
    // These pointers stay null until Open; a test that builds its own screen must not use the
    // helpers above.
    Main_Menu* menu = nullptr;
    SceneObject* screen_object = nullptr;
    BoySelection* screen = nullptr;
    SceneObject* camera = nullptr;
};

TEST_F(BoySelectionTest, ActivationShowsEntryZeroAndGlidesInHalfASecond) {
    Open();
    EXPECT_EQ(BoySelection::instance.get(), screen);
    EXPECT_EQ(world.prefs().GetInt(keys::Boy1, 0), 1);
    EXPECT_EQ(ShownModel(), 0);
    EXPECT_TRUE(Owned());
    // Opening plays the selection sound without a click, since no button was pressed.
    EXPECT_EQ(world.audio().PlayedClipNames(), std::vector<std::string>{"select"});

    // Straight towards the spot, the rotation untouched until the end.
    world.RunFor(0.25f);
    // Half of the half-second glide puts x at about 5 of 10; the tolerance leaves room for the
    // size of a frame.
    EXPECT_NEAR(camera->position().x, 5.f, 0.4f);
    EXPECT_TRUE(camera->rotation() == Quat::Identity());
    world.RunFor(0.2f);
    EXPECT_LT(camera->position().x, 10.f);
    EXPECT_TRUE(camera->rotation() == Quat::Identity());
    // The runs add up to 0.55 seconds, just past the end. Position and rotation are then those of
    // the spot, and the routine has ended.
    world.RunFor(0.1f);
    EXPECT_EQ(camera->position(), Spot(0));
    EXPECT_TRUE(camera->rotation() == SpotRotation(0));
    EXPECT_EQ(screen->RunningRoutineCount(), 0);
}

TEST_F(BoySelectionTest, CameraMoveSpeedSetsTheGlideTime) {
    Open();
    // The glide begun on opening would otherwise keep moving the camera while the new one is
    // timed.
    screen->StopAllRoutines();
    camera->SetPosition({0, 0, 0});
    screen->cameraMoveSpeed = 1;  // duration 1 at speed 1: one second
    screen->MoveCameraToCat();
    // At 0.9 seconds the camera is still on its way; the next run brings the total to 1.05 and it
    // has arrived.
    world.RunFor(0.9f);
    EXPECT_NE(camera->position(), Spot(0));
    world.RunFor(0.15f);
    EXPECT_EQ(camera->position(), Spot(0));
}

TEST_F(BoySelectionTest, FourModelsShareTwoSpotsAndTheCarouselWrapsBothWays) {
    Open();
    struct Step {
        bool next;
        int model;
        int spot;
    };
    // The walk covers the wrap from 3 to 0 and back from 0 to 3. In every row the spot is the
    // model number modulo 2, so model 2 uses spot 0 and model 3 uses spot 1.
    for (const Step s : {Step{true, 1, 1}, Step{true, 2, 0}, Step{true, 3, 1}, Step{true, 0, 0},
                         Step{false, 3, 1}, Step{false, 2, 0}}) {
        // Names the failing row in the output, since all rows share the same checks.
        SCOPED_TRACE(testing::Message() << (s.next ? "next " : "previous ") << s.model);
        if (s.next)
            screen->NextCat();
        else
            screen->PreviousCat();
        EXPECT_EQ(screen->currentBoyModelIndex, s.model);
        EXPECT_EQ(screen->currentBoyIndex, s.spot);
        EXPECT_EQ(ShownModel(), s.model);
        // Longer than the half-second glide, so each step is measured from a camera at rest.
        world.RunFor(0.6f);
        EXPECT_EQ(camera->position(), Spot(s.spot));
        EXPECT_TRUE(camera->rotation() == SpotRotation(s.spot));
    }
}

TEST_F(BoySelectionTest, ANewGlideStopsTheRunningOne) {
    Open();
    // Leaves the opening glide unfinished, so there is a running one to stop.
    world.RunFor(0.2f);
    screen->NextCat();  // to spot 1 from wherever the camera is
    // Two routines would both move the camera, one towards each spot.
    EXPECT_EQ(screen->RunningRoutineCount(), 1);
    world.RunFor(0.6f);
    EXPECT_EQ(camera->position(), Spot(1));
    EXPECT_TRUE(camera->rotation() == SpotRotation(1));
}

TEST_F(BoySelectionTest, LockedCarouselIgnoresNextAndPrevious) {
    Open();
    screen->isLocked = true;
    // Drops the sound of opening, so an empty list proves that the locked buttons are silent too.
    world.audio().ClearPlayed();
    screen->NextCat();
    screen->PreviousCat();
    EXPECT_EQ(screen->currentBoyModelIndex, 0);
    EXPECT_EQ(ShownModel(), 0);
    EXPECT_TRUE(world.audio().played().empty());
}

TEST_F(BoySelectionTest, NextPlaysTheClickThenTheSelectionSound) {
    Open();
    world.audio().ClearPlayed();
    screen->NextCat();
    // The press is heard before the entry it leads to.
    EXPECT_EQ(world.audio().PlayedClipNames(), (std::vector<std::string>{"click", "select"}));
    EXPECT_FALSE(Owned());
    EXPECT_EQ(screen->BuyPrice->text, "300");
}

TEST_F(BoySelectionTest, CashEqualToThePriceBuysTheEntry) {
    world.prefs().SetInt(keys::GameScore, 300);
    Open();
    screen->NextCat();
    screen->BuyGranny();
    EXPECT_EQ(world.prefs().GetInt(keys::GameScore, -1), 0);
    // Bit n stands for entry n. No mask was stored before, and entry 0 counts as owned anyway, so
    // buying entry 1 stores 1 | 2 = 3.
    EXPECT_EQ(world.prefs().GetInt(keys::Boy, 0), 0b11);
    world.Step();  // the store flushes at the end of the frame
    EXPECT_EQ(world.prefs().DirtyCount(), 0u);
    // The message counts entries from zero, so the second entry appears as 1.
    EXPECT_TRUE(world.log().Contains("Texture 1 Unlocked!"));
    EXPECT_TRUE(Owned());

    // Owned now: buying again takes nothing.
    world.prefs().SetInt(keys::GameScore, 1000);
    screen->BuyGranny();
    EXPECT_EQ(world.prefs().GetInt(keys::GameScore, -1), 1000);
}

TEST_F(BoySelectionTest, ShortCashShowsTheWarningOnly) {
    // One short of the 600 for entry 2, which two steps reach.
    world.prefs().SetInt(keys::GameScore, 599);
    Open();
    screen->NextCat();
    screen->NextCat();
    screen->BuyGranny();
    EXPECT_TRUE(screen->NotEnoughCoin->activeSelf());
    EXPECT_EQ(world.prefs().GetInt(keys::GameScore, -1), 599);
    // A refused purchase does not write the mask, not even with the bit of entry 0.
    EXPECT_FALSE(world.prefs().HasKey(keys::Boy));
    EXPECT_FALSE(Owned());
}

TEST_F(BoySelectionTest, ChoosingAnEntryKeepsTheOwnedMaskIntact) {
    world.prefs().SetInt(keys::Boy, 0b101);  // entries 0 and 2 owned
    Open();
    screen->NextCat();
    // Writing the choice into the mask would change ownership: a stored 2 is 0b10, which reads as
    // entry 1 owned and entries 0 and 2 not.
    screen->SelectGranny();  // entry 1: the choice is stored apart from the mask
    EXPECT_EQ(world.prefs().GetInt(keys::BoySelected, -1), 1);
    EXPECT_EQ(world.prefs().GetInt(keys::Boy, 0), 0b101);
    screen->NextCat();
    world.audio().ClearPlayed();
    screen->SelectGranny();
    EXPECT_EQ(world.prefs().GetInt(keys::BoySelected, -1), 2);
    // Entry 2 is owned this time, and the mask is again left as it was.
    EXPECT_EQ(world.prefs().GetInt(keys::Boy, 0), 0b101);
    EXPECT_EQ(world.audio().PlayedClipNames(), std::vector<std::string>{"click"});
    // What is owned still reads the same after the choice.
    screen->PreviousCat();
    EXPECT_FALSE(Owned());
    screen->NextCat();
    EXPECT_TRUE(Owned());
}

TEST_F(BoySelectionTest, UnlockOutsideTheMaskIsRefused) {
    Open();
    // In a 32-bit int, bit 31 is the sign bit, and shifting by -1 is undefined in C++, so neither
    // number can stand for an entry.
    screen->UnlockGranny(31);
    screen->UnlockGranny(-1);
    EXPECT_FALSE(world.prefs().HasKey(keys::Boy));
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "BoySelection: no owned bit for entry 31"));
}

TEST_F(BoySelectionTest, WithoutSpotsOrMenuNothingMovesAndNothingPlays) {
    world.BeginBatch();
    // Built without Open, so this world has no main menu, no spots and no camera, and the screen
    // has no prices or buttons.
    auto* bare = world.CreateObject("Bare")->AddComponent<BoySelection>();
    bare->BoyModel = {world.CreateObject("OnlyModel")};
    world.EndBatch();
    bare->NextCat();
    // With a single model, the next one wraps straight back to 0.
    EXPECT_EQ(bare->currentBoyModelIndex, 0);
    EXPECT_EQ(bare->RunningRoutineCount(), 0);
    EXPECT_TRUE(world.audio().played().empty());
}

// --- the character screen --------------------------------------------------------------------

class CharacterSelectionTest : public ::testing::Test {
protected:
    // Unlike the other two screens, this one needs a frame before its state can be read. The start
    // index is set before that frame because setup unlocks and shows that character.
    void Open(int start = 0) {
        world.BeginBatch();
        screen_object = world.CreateObject("CharacterSelection");
        screen = screen_object->AddComponent<CharacterSelection>();
        for (const char* name : {"Goat", "Sheep", "Cow"}) {
            screen->characters.push_back(world.CreateObject(name));
            // Characters, specs and costs are parallel lists. The object's own name matters, as
            // the screen shows it once the character is unlocked.
            screen->specs.push_back(world.CreateObject(std::string(name) + "Spec"));
        }
        screen->characterUnlockCosts = {0, 100, 250};
        screen->selectedCharacterIndex = start;
        screen->characterNameText = world.CreateObject("Name")->AddComponent<Text>();
        screen->unlockCostText = world.CreateObject("Cost")->AddComponent<Text>();
        screen->ShowCoins = world.CreateObject("Coins")->AddComponent<Text>();
        screen->unlockButton = world.CreateObject("Unlock")->AddComponent<Button>();
        screen->SelectButton = world.CreateObject("Select")->AddComponent<Button>();
        screen->_loading = Hidden(world, "_loading");
        screen->_mainmenu = Hidden(world, "_mainmenu");
        screen->Goats = world.CreateObject("Goats");
        screen->parentgoats = world.CreateObject("parentgoats");
        screen->NotMoney = Hidden(world, "NotMoney");
        world.EndBatch();
        world.Step();  // its setup runs before the first frame
    }
    std::string Name() { return screen->characterNameText->text; }
    std::string Cost() { return screen->unlockCostText->text; }
    bool Selectable() {
        return screen->SelectButton->object()->activeSelf() &&
               !screen->unlockButton->object()->activeSelf();
    }
    // Also checks that each spec is active exactly when its character is. Returns -1 when none is
    // shown.
    int Shown() {
        int shown = -1;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(screen->characters[i]->activeSelf(), screen->specs[i]->activeSelf());
            if (screen->characters[i]->activeSelf()) shown = i;
        }
        return shown;
    }
    // This screen's own currency; GameScore plays no part in it.
    int Cash() { return world.prefs().GetInt(keys::TotalCash, 0); }

    World world;
    SceneObject* screen_object = nullptr;
    CharacterSelection* screen = nullptr;
};

TEST_F(CharacterSelectionTest, EmptyStoreStartsOnTheFirstCharacterUnlocked) {
    world.prefs().SetInt(keys::TotalCash, 80);
    Open();
    // Setup stores the key of the starting character, so it stays unlocked in the store as well as
    // in the list.
    EXPECT_EQ(world.prefs().GetInt(keys::UnlockGoat(0), 0), 1);
    EXPECT_EQ(screen->characterUnlocked, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(Name(), "Goat");
    // An unlocked character has an empty cost text, where the prisoner screen shows a 0.
    EXPECT_EQ(Cost(), "");
    EXPECT_TRUE(Selectable());
    EXPECT_EQ(screen->ShowCoins->text, "80");
}

// The starting character's key is written at start; its name, cost and buttons all agree.
TEST_F(CharacterSelectionTest, AnotherStartingCharacterIsUnlockedAndNamed) {
    // Character 2 would cost 250, but starting on it unlocks it for nothing.
    Open(/*start=*/2);
    EXPECT_EQ(world.prefs().GetInt(keys::UnlockGoat(2), 0), 1);
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(Name(), "Cow");
    EXPECT_EQ(Cost(), "");
    EXPECT_TRUE(Selectable());
    // Character 0 is unlocked without a key of its own.
    screen->SelectCharacter(0);
    EXPECT_EQ(Name(), "Goat");
    EXPECT_TRUE(Selectable());
}

TEST_F(CharacterSelectionTest, StoredUnlocksFillTheListAtStart) {
    // Stored before Open because the unlocked list is filled from the store during setup.
    world.prefs().SetInt(keys::UnlockGoat(1), 1);
    Open();
    EXPECT_EQ(screen->characterUnlocked, (std::vector<bool>{true, true, false}));
    screen->NextCharacter();
    EXPECT_EQ(Name(), "Sheep");
    EXPECT_EQ(Cost(), "");
    EXPECT_TRUE(Selectable());
}

TEST_F(CharacterSelectionTest, CarouselWrapsBothWays) {
    Open();
    screen->PreviousCharacter();
    EXPECT_EQ(screen->selectedCharacterIndex, 2);
    EXPECT_EQ(Shown(), 2);
    // A locked character hides its name behind this word and shows its cost.
    EXPECT_EQ(Name(), "Locked");
    EXPECT_EQ(Cost(), "250");
    EXPECT_FALSE(Selectable());
    screen->NextCharacter();
    EXPECT_EQ(Shown(), 0);
    screen->NextCharacter();
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(Cost(), "100");
}

TEST_F(CharacterSelectionTest, CurrencyEqualToTheCostUnlocks) {
    // Exactly the cost of character 2, so the unlock leaves 250 - 250 = 0.
    world.prefs().SetInt(keys::TotalCash, 250);
    Open();
    screen->SelectCharacter(2);
    screen->UnlockCharacter();
    EXPECT_EQ(Cash(), 0);
    EXPECT_EQ(world.prefs().GetInt(keys::UnlockGoat(2), 0), 1);
    world.Step();  // the store flushes at the end of the frame
    EXPECT_EQ(world.prefs().DirtyCount(), 0u);
    // The list in memory follows the store at once, without reopening the screen.
    EXPECT_TRUE(screen->characterUnlocked[2]);
    EXPECT_EQ(Name(), "Cow");
    EXPECT_EQ(Cost(), "");
    EXPECT_TRUE(Selectable());
    EXPECT_EQ(screen->ShowCoins->text, "0");

    // Unlocked now: unlocking again takes nothing.
    world.prefs().SetInt(keys::TotalCash, 500);
    screen->UnlockCharacter();
    EXPECT_EQ(Cash(), 500);
}

TEST_F(CharacterSelectionTest, ShortCurrencyShowsTheWarningOnly) {
    // One short of the 100 for character 1.
    world.prefs().SetInt(keys::TotalCash, 99);
    world.prefs().SetInt(keys::GameScore, 10000);  // the wrong currency does not help
    Open();
    screen->SelectCharacter(1);
    screen->UnlockCharacter();
    EXPECT_TRUE(screen->NotMoney->activeSelf());
    EXPECT_EQ(Cash(), 99);
    EXPECT_EQ(world.prefs().GetInt(keys::GameScore, 0), 10000);
    // The refusal leaves no key behind, so a later visit would not read the character as unlocked.
    EXPECT_FALSE(world.prefs().HasKey(keys::UnlockGoat(1)));
    EXPECT_EQ(Name(), "Locked");
}

TEST_F(CharacterSelectionTest, SelectingStoresTheChoiceAndOpensTheLoadingStep) {
    Open();
    screen->SelectCharacter(0);
    screen->SelectGoat();
    // Index 0 is a real choice, so the default of -1 is what shows that it was stored.
    EXPECT_EQ(world.prefs().GetInt(keys::SelectGoat, -1), 0);
    EXPECT_TRUE(screen->_loading->activeSelf());
    EXPECT_FALSE(screen->parentgoats->activeSelf());
}

TEST_F(CharacterSelectionTest, BackReturnsToTheMainMenu) {
    Open();
    screen->_backSelection();
    // The screen closes itself by switching off its own object, while the component stays readable
    // through the world.
    EXPECT_FALSE(screen_object->activeSelf());
    EXPECT_FALSE(screen->Goats->activeSelf());
    EXPECT_TRUE(screen->_mainmenu->activeSelf());
}

}  // namespace
}  // namespace cb
