// The dig scene's user interface: the on-screen controls ("Playercontrol": the joystick, the
// dig, collect and other action buttons, cash, energy, the bag, the tutorial texts, the police
// countdown and the tool offers) and the layer of the modal panels ("GameCanvas": pause with
// the settings toggles, fail, objective, loading, the warnings, the sale and offer panels, and
// the empty parents the shop, phone and tool screen extensions fill).

#include <string>
#include <vector>

#include "content/dig_scene_internal.h"
#include "content/kit.h"
#include "dig/auto_off.h"
#include "dig/digging_management.h"
#include "dig/game_manager.h"
#include "dig/mission_manager.h"
#include "dig/player_interaction.h"
#include "dig/police_activation.h"
#include "dig/police_patrol.h"
#include "dig/score_game.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"

namespace cb::dig_build {

namespace {

using namespace kit::anchors;
using namespace kit::palette;

void BindCommand(Button* button, GameManager* gm, const char* command) {
    button->onClick.Bind(gm, "Functions", std::string(command));
}

// A modal panel in the middle of the screen with a title.
SceneObject* Dialog(World& w, std::string name, SceneObject* parent, const char* title,
                    Vec2 size = {900, 560}) {
    Image* panel = kit::Panel(w, std::move(name), parent, kCentre, {}, size, kPanel, false);
    kit::Label(w, "Title", panel->object(), title, kTop, {0, -60}, {size.x - 60, 80}, 44);
    return panel->object();
}

}  // namespace

void BuildHud(Build& b) {
    World& w = b.world;
    GameManager* gm = b.gm;
    SceneObject* hud = kit::UiLayer(w, "Playercontrol", nullptr, 0);
    b.hud = hud;
    gm->Playercontrol = hud;

    // Movement and looking come from the touch kit's joystick and drag area.
    gm->joystickwalk = kit::Picture(w, "joystickwalk", hud, kBottomLeft, {230, 230}, {300, 300},
                                    "joystick", Color{1, 1, 1, 0.5f})
                           ->object();
    b.digging->crosshair = kit::Picture(w, "crosshair", hud, kCentre, {}, {28, 28}, "crosshair");

    Button* interact = kit::UiButton(w, "interactButton", hud, "Use", kBottomRight, {-220, 430},
                                     {220, 120}, kButtonBlue);
    World* world = &w;
    interact->onClick.AddListener([world] { world->input().Press("Interact"); });
    b.player->GetComponent<PlayerInteraction>()->interactButton = interact->object();

    Button* dig = kit::UiButton(w, "Digging", hud, "Dig", kBottomRight, {-220, 230}, {220, 140},
                                kButtonGreen);
    dig->onClick.Bind(b.digging, "_DigAction");
    Hide(dig->object());
    gm->Digging = dig;
    Button* collect = kit::UiButton(w, "Collect", hud, "Collect", kBottomRight, {-480, 230},
                                    {240, 120}, Color{0.85f, 0.65f, 0.1f, 1});
    collect->onClick.Bind(b.digging, "CollectNow");
    Hide(collect->object());
    gm->Collect = collect;
    Button* kill =
        kit::UiButton(w, "Killbtn", hud, "Hit", kBottomRight, {-480, 430}, {220, 120}, kButtonRed);
    kill->onClick.Bind(b.digging, "killAnimal");
    Hide(kill->object());
    b.digging->Killbtn = kill->object();
    Button* autoOn =
        kit::UiButton(w, "AutoDigOn", hud, "Auto dig", kBottomRight, {-160, 560}, {200, 70});
    autoOn->onClick.Bind(b.digging, "AutoDigStart");
    Button* autoOff =
        kit::UiButton(w, "AutoDigOff", hud, "Stop", kBottomRight, {-370, 560}, {200, 70});
    autoOff->onClick.Bind(b.digging, "AutoDigEnd");

    Button* bombs = kit::UiButton(w, "Bombstartbtn", hud, "Set the bombs", kBottom, {0, 200},
                                  {360, 110}, kButtonRed);
    bombs->onClick.Bind(b.digging, "BombStart");
    Hide(bombs->object());
    gm->Bombstartbtn = bombs->object();
    Button* refill = kit::UiButton(w, "EnergyRecoverbtn", hud, "Eat from the freezer", kBottom,
                                   {0, 330}, {420, 110}, kButtonGreen);
    refill->onClick.Bind(gm, "HealthRecover");
    Hide(refill->object());
    gm->EnergyRecoverbtn = refill->object();

    Button* pause = kit::UiButton(w, "PauseButton", hud, "II", kTopRight, {-80, -70}, {100, 100});
    BindCommand(pause, gm, "PauseCall");
    Button* objective =
        kit::UiButton(w, "ObjectiveButton", hud, "?", kTopRight, {-200, -70}, {100, 100});
    BindCommand(objective, gm, "ObjectiveOkCall");

    // Cash, energy and the bag.
    kit::Label(w, "ScoreGame", hud, "0", kTopLeft, {190, -60}, {320, 70}, 44,
               kGold)
        ->object()
        ->AddComponent<ScoreGame>();
    kit::Panel(w, "HealthBar", hud, kTopLeft, {190, -130}, {320, 36}, kPanelLight);
    Image* health = kit::Picture(w, "Health", hud, kTopLeft, {190, -130}, {312, 28}, "bar",
                                 Color{0.3f, 0.85f, 0.35f, 1});
    health->type = ImageType::Filled;
    health->fillMethod = FillMethod::Horizontal;
    gm->Health = health;
    kit::Picture(w, "BagIcon", hud, kTopLeft, {60, -200}, {60, 60}, "bag");
    gm->BagInvent = kit::Label(w, "BagInvent", hud, "0", kTopLeft, {130, -200}, {80, 60}, 40);
    gm->SalePriceAll =
        kit::Label(w, "SalePriceAll", hud, "$0", kTopLeft, {260, -200}, {180, 60}, 40);

    // The carried treasures, one slot per place in the bag (slot i is child i).
    SceneObject* slots =
        kit::Panel(w, "InventoryPanel", hud, kLeft, {170, 40}, {300, 420}, kClear)
            ->object();
    gm->InventoryPanel = slots;
    for (int i = 0; i < 3; ++i) {
        SceneObject* slot =
            kit::Panel(w, "Slot" + std::to_string(i), slots, kTop,
                       {0, -70.f - 135.f * static_cast<float>(i)}, {300, 125}, kPanelLight, false)
                ->object();
        GameManager::Inventory record;
        record.object2d = kit::Picture(w, "object2d", slot, kLeft, {60, 0}, {96, 96}, "");
        record.name = kit::Label(w, "name", slot, "", kTopLeft, {200, -22}, {180, 36}, 26);
        record.details = kit::Label(w, "details", slot, "", kLeft, {200, 0}, {180, 30}, 18);
        record.price = kit::Label(w, "price", slot, "", kBottomLeft, {150, 22}, {90, 30}, 22);
        record.sale = kit::Label(w, "sale", slot, "", kBottomLeft, {250, 22}, {90, 30}, 22,
                                 Color{0.4f, 1, 0.4f, 1});
        gm->inventory.push_back(record);
    }
    gm->MaxInvnetory = 3;

    // The tutorial's texts and pointing hand.
    SceneObject* mission =
        kit::Panel(w, "MissionPanel", hud, kTop, {0, -80}, {820, 130}, kPanelLight)->object();
    gm->missionTitleText = kit::Label(w, "missionTitleText", mission, "", kTop, {0, -30}, {780, 50},
                                      36, kGold);
    gm->missionDescriptionText =
        kit::Label(w, "missionDescriptionText", mission, "", kBottom, {0, 35}, {780, 60}, 26);
    SceneObject* hand =
        kit::Picture(w, "ArrowHand", hud, kBottomRight, {-360, 330}, {110, 110}, "hand")->object();
    Hide(hand);
    b.missions->ArrowHand = hand;

    // The police countdown (off until the first sale) and its 20-second warning.
    SceneObject* timer =
        kit::Panel(w, "policetimer", hud, kTop, {-560, -80}, {220, 110}, kPanelLight)->object();
    kit::Picture(w, "PoliceIcon", timer, kLeft, {45, 0}, {60, 60}, "police");
    b.countdown->Adtimer = kit::Label(w, "Adtimer", timer, "0", kRight, {-70, 0}, {120, 70}, 44);
    Button* addTime = kit::UiButton(w, "AddTime", timer, "+30 s", kBottom, {0, -40}, {180, 60});
    addTime->onClick.BindByType("RewardedVideoAdz", "GameplayPoliceTime");
    gm->policetimer = timer;
    SceneObject* warning = kit::Panel(w, "warning", hud, kCentre, {0, 300}, {700, 100},
                                      Color{0.7f, 0.1f, 0.1f, 0.85f}, false)
                               ->object();
    kit::Label(w, "Text", warning, "The guard is coming! Hide the tool and cover the hole.",
               kCentre, {}, {680, 90}, 30);
    warning->AddComponent<AutoOff>()->time = 4;
    b.countdown->warning = warning;

    // Tools offered in the cell for a rewarded unlock; the rack shows them, these buttons pick.
    Button* offersButton =
        kit::UiButton(w, "ToolOffersButton", hud, "Tools", kTopRight, {-320, -70}, {120, 100});
    SceneObject* offers =
        kit::Panel(w, "ToolOffers", hud, kRight, {-260, 0}, {300, 520}, kPanel, false)->object();
    Ref<SceneObject> offersRef(offers);
    offersButton->onClick.AddListener([offersRef] {
        if (SceneObject* o = offersRef.get()) o->SetActive(!o->activeSelf());
    });
    for (int i = 0; i < kDigToolCount; ++i) {
        Button* pick = kit::UiButton(w, "Offer" + std::to_string(i), offers, kToolLooks[i].name,
                                     kTop, {0, -80.f - 115.f * static_cast<float>(i)}, {260, 95});
        pick->onClick.Bind(gm, "SelectWeaponGP", i);
        pick->onClick.BindByType("RewardedVideoAdz", "GameplayToolUnlock");
    }
}

void BuildPanels(Build& b) {
    World& w = b.world;
    GameManager* gm = b.gm;
    SceneObject* layer = kit::UiLayer(w, "GameCanvas", nullptr, 10);
    b.panels = layer;

    // Pause, with the three settings toggles (face 0 shown, face 1 hidden at the start).
    SceneObject* pause = Dialog(w, "PausePanel", layer, "Paused", {900, 700});
    gm->PausePanel = pause;
    BindCommand(
        kit::UiButton(w, "Resume", pause, "Resume", kTop, {0, -180}, {360, 90}, kButtonGreen), gm,
        "ResumeCall");
    BindCommand(kit::UiButton(w, "Restart", pause, "Restart", kTop, {0, -290}, {360, 90}), gm,
                "RestartCall");
    BindCommand(kit::UiButton(w, "Home", pause, "Home", kTop, {-200, -400}, {360, 90}), gm,
                "HomeCall");
    BindCommand(kit::UiButton(w, "HomeSelection", pause, "Prisoners", kTop, {200, -400}, {360, 90}),
                gm, "HomeCallSelection");
    struct Toggle {
        const char* field;
        const char* faces[2];
        const char* commands[2];
        std::vector<Ref<SceneObject>> GameManager::*list;
    };
    const Toggle toggles[] = {
        {"Musicbtn", {"Music: on", "Music: off"}, {"MusicOn", "Musicoff"}, &GameManager::Musicbtn},
        {"soundbtn", {"Sound: on", "Sound: off"}, {"SoundOn", "SoundOff"}, &GameManager::soundbtn},
        {"Viberation",
         {"Vibration: off", "Vibration: on"},
         {"Vibrate_On", "VibrateOff"},
         &GameManager::Viberation},
    };
    float x = -280;
    for (const Toggle& t : toggles) {
        for (int face = 0; face < 2; ++face) {
            Button* button = kit::UiButton(w, std::string(t.field) + std::to_string(face), pause,
                                           t.faces[face], kBottom, {x, 80}, {260, 80});
            BindCommand(button, gm, t.commands[face]);
            if (face == 1) Hide(button->object());
            (gm->*t.list).push_back(button->object());
        }
        x += 280;
    }

    SceneObject* fail = Dialog(w, "FailPanel", layer, "Caught!");
    gm->FailPanel = fail;
    kit::Label(w, "Text", fail, "The guard found your tunnel.", kCentre, {0, 60}, {800, 60}, 32);
    BindCommand(kit::UiButton(w, "Restart", fail, "Try again", kBottom, {-220, 90}, {360, 90},
                              kButtonGreen),
                gm, "RestartCall");
    BindCommand(kit::UiButton(w, "Home", fail, "Home", kBottom, {220, 90}, {360, 90}), gm,
                "HomeCall");
    BindCommand(kit::UiButton(w, "Revive", fail, "Revive", kCentre, {0, -60}, {360, 90}), gm,
                "ReviveCall");

    SceneObject* objective = Dialog(w, "ObjectivePanel", layer, "Objective");
    gm->ObjectivePanel = objective;
    kit::Label(w, "Text", objective,
               "Dig under the carpet, sell the treasures to the guard and buy better tools.",
               kCentre, {0, 30}, {800, 160}, 32);
    kit::HideOnClick(kit::UiButton(w, "Ok", objective, "OK", kBottom, {0, 90}, {300, 90}), objective);

    Image* loading = kit::Panel(w, "LoadingPanel", layer, kCentre, {},
                                {kCanvasWidth, kCanvasHeight}, Color{0, 0, 0, 1}, false);
    kit::Label(w, "Text", loading->object(), "Loading...", kCentre, {}, {600, 100}, 48);
    gm->LoadingPanel = loading->object();

    SceneObject* energy = Dialog(w, "HealthWarning", layer, "Out of energy");
    gm->HealthWarning = energy;
    kit::Label(w, "Text", energy, "Eat something from the freezer before you dig on.", kCentre,
               {0, 30}, {800, 120}, 32);
    Button* energyOk = kit::UiButton(w, "Ok", energy, "Show me", kBottom, {-200, 90}, {320, 90});
    energyOk->onClick.Bind(gm, "EnergyWarningOk");
    kit::HideOnClick(energyOk, energy);
    Button* energyAd = kit::UiButton(w, "Rewarded", energy, "Refill (video)", kBottom, {200, 90},
                                     {320, 90}, kButtonGreen);
    energyAd->onClick.BindByType("RewardedVideoAdz", "GameplayHealth");
    kit::HideOnClick(energyAd, energy);

    SceneObject* full = Dialog(w, "InventoryWarning", layer, "Your bag is full");
    gm->InventoryWarning = full;
    kit::Label(w, "Text", full, "Lay the treasures out on the table and sell them to the guard.",
               kCentre, {0, 30}, {800, 120}, 32);
    Button* fullOk = kit::UiButton(w, "Ok", full, "Show me", kBottom, {0, 90}, {320, 90});
    fullOk->onClick.Bind(gm, "InvnetoryWarningOk");
    kit::HideOnClick(fullOk, full);

    // The sale corner's panel: the carried loot's value and its doubling for a video.
    SceneObject* sale =
        kit::Panel(w, "Salepanel", layer, kRight, {-300, 0}, {500, 320}, kPanel, false)->object();
    gm->Salepanel = sale;
    kit::Label(w, "Title", sale, "Loot value", kTop, {0, -45}, {460, 60}, 34);
    gm->DoublePriceAll = kit::Label(w, "DoublePriceAll", sale, "$0", kCentre, {0, 10}, {460, 70},
                                    44, kGold);
    Button* doubled = kit::UiButton(w, "DoubleSale", sale, "Double it (video)", kBottom, {0, 70},
                                    {380, 90}, kButtonGreen);
    doubled->onClick.BindByType("RewardedVideoAdz", "DoubleSaleReward");

    // The in-game shop, phone and tool screen are filled in by their own content.
    SceneObject* shop =
        kit::Panel(w, "Shoppanel", layer, kCentre, {}, {1500, 900}, kPanel, false)->object();
    gm->Shoppanel = shop;
    b.phone = kit::Empty(w, "Phone", layer);
    Hide(b.phone);
    b.toolScreen = kit::Empty(w, "ToolScreen", layer);
    Hide(b.toolScreen);

    // The officer's offer (sell, let him carry the loot, or decline) and the agreement.
    SceneObject* offer = Dialog(w, "salepanel", layer, "The guard wants your loot", {900, 460});
    gm->salepanel = offer;
    Button* sell =
        kit::UiButton(w, "Sell", offer, "Sell", kBottom, {-290, 90}, {260, 90}, kButtonGreen);
    sell->onClick.Bind(b.patrol, "SaleNow");
    Button* carry = kit::UiButton(w, "Carry", offer, "Hand it over", kBottom, {0, 90}, {260, 90});
    carry->onClick.Bind(b.patrol, "PoliceCarryReward");
    Button* decline =
        kit::UiButton(w, "NoThanks", offer, "No thanks", kBottom, {290, 90}, {260, 90}, kButtonRed);
    decline->onClick.Bind(b.patrol, "NoThanks");

    SceneObject* agree = Dialog(w, "Agreepanel", layer, "Deal?", {800, 420});
    gm->Agreepanel = agree;
    Button* agreeSell =
        kit::UiButton(w, "Agree", agree, "Deal", kBottom, {-180, 90}, {300, 90}, kButtonGreen);
    agreeSell->onClick.Bind(b.patrol, "SaleNow");
    Button* agreeDecline =
        kit::UiButton(w, "NoThanks", agree, "No thanks", kBottom, {180, 90}, {300, 90}, kButtonRed);
    agreeDecline->onClick.Bind(b.patrol, "NoThanks");
    gm->nothanksbtn = {decline->object(), agreeDecline->object()};

    SceneObject* notEnough = kit::Panel(w, "WarningInventory", layer, kCentre, {0, 250}, {760, 110},
                                        Color{0.6f, 0.35f, 0.05f, 0.9f}, false)
                                 ->object();
    kit::Label(w, "Text", notEnough, "Bring three treasures and the guard will deal.", kCentre, {},
               {740, 90}, 30);
    gm->WarningInventory = notEnough;

    // Sale effects: sparkles and flying coins that fade away on their own.
    SceneObject* sparkles = kit::Picture(w, "salepartic", layer, kCentre, {0, 100}, {800, 500},
                                         "sparkles", Color{1, 1, 0.6f, 0.8f})
                                ->object();
    sparkles->AddComponent<AutoOff>()->time = 2.5f;
    Hide(sparkles);
    gm->salepartic = sparkles;
    SceneObject* coins = kit::Picture(w, "salecoins", layer, kTopLeft, {190, -60}, {300, 200},
                                      "coins", Color{1, 0.85f, 0.2f, 1})
                             ->object();
    coins->AddComponent<AutoOff>()->time = 2.5f;
    Hide(coins);
    gm->salecoins = coins;
}

}  // namespace cb::dig_build
