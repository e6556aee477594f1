// The dig scene's user interface, one builder for each field of the game (and its helpers) a
// part fills, in drawing order: the on-screen controls ("Playercontrol": the joystick, the
// dig, collect and other action buttons, cash, energy, the bag, the tutorial texts, the police
// countdown and the tool offers) and the layer of the modal panels ("GameCanvas": pause with
// the settings toggles, fail, objective, loading, the warnings, the sale and offer panels, and
// the empty parents the shop, phone and tool screen extensions fill).

#include <cstdint>
#include <string>
#include <vector>

#include "content/ad_placements_content.h"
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
#include "dig/table_manager.h"
#include "foundation/pref_keys.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb::dig_build {

namespace {

using namespace kit::anchors;
using namespace kit::palette;

// All menu commands go through the one method "Functions", which tells them apart by the text
// passed along. The command is turned into a std::string here so that the bound argument owns its
// characters and has one fixed type. The compiler can't check the spelling, so each command must
// match the text that GameManager compares, letter for letter.
void BindCommand(Button* button, GameManager* gm, const char* command) {
    button->onClick.Bind(gm, "Functions", std::string(command));
}

// The officer's offer says what he pays, and its buttons share the row evenly: the decline
// button shows only from the first sale on, and two buttons left of an empty place read as
// pushed aside.
class SaleOfferTerms : public GameBehaviour {
    CB_BEHAVIOUR(SaleOfferTerms)
public:
    Ref<Text> pays, breakdown;
    std::vector<Ref<SceneObject>> row;
    static constexpr float kGap = 290;  // between button centres

    void OnEnable() override {
        const int64_t loot = prefs().GetInt(keys::SalePropAmount, 0);
        const int64_t total = loot + GameManager::kSaleBonus;
        if (Text* t = pays.get()) t->text = "He pays $" + std::to_string(total);
        if (Text* t = breakdown.get())
            t->text = "Your loot $" + std::to_string(loot) + " + $" +
                      std::to_string(GameManager::kSaleBonus) + " for the deal";
        std::vector<SceneObject*> shown;
        for (const auto& r : row)
            if (SceneObject* o = r.get(); o && o->activeSelf()) shown.push_back(o);
        const float first = -kGap * 0.5f * static_cast<float>(shown.size() - 1);
        for (size_t i = 0; i < shown.size(); ++i) {
            const float x = first + kGap * static_cast<float>(i);
            for (const auto& c : shown[i]->components())
                if (auto* widget = dynamic_cast<Widget*>(c.get())) widget->anchoredPosition.x = x;
        }
    }
};

// The bag-full notice asks the player to lay the loot out on the table: once that is under
// way it has been followed, and it goes rather than cover the table.
class CloseOnceLaidOut : public GameBehaviour {
    CB_BEHAVIOUR(CloseOnceLaidOut)
public:
    void Update() override {
        GameManager* gm = GameManager::instance.get();
        SceneObject* table = gm ? gm->TablePlace.get() : nullptr;
        const auto* tm = table ? table->GetComponent<TableManager>() : nullptr;
        if (tm && tm->placing) gameObject().SetActive(false);
    }
};

// The failure panel says what the guard saw. He catches the player for the tool in hand or
// the carpet folded away (either is enough); the reason is taken the moment he looks in, since
// the player may still put things back while he runs over. It sits on "policeMan", which is
// active for the whole visit; a failure without a look-in keeps the panel's general text.
class CaughtReason : public GameBehaviour {
    CB_BEHAVIOUR(CaughtReason)
public:
    static constexpr const char* kGeneral =
        "The guard caught you with the tool in your hand or the carpet folded away.";
    static constexpr const char* kBoth =
        "The guard saw the tool in your hand and the hole under the carpet.";
    static constexpr const char* kTool = "The guard saw the tool in your hand.";
    static constexpr const char* kCarpet = "The guard saw the hole under the folded carpet.";

    Ref<Text> reason;

    void LateUpdate() override {
        if (noted_) return;  // taken once: no search of the object on the frames after
        const auto* patrol = object()->GetComponent<PolicePatrol>();
        const GameManager* gm = GameManager::instance.get();
        Text* label = reason.get();
        if (!patrol || !patrol->caught || !gm || !label) return;
        noted_ = true;
        label->text = gm->Toolinhand && gm->Carpetfold ? kBoth
                      : gm->Toolinhand                 ? kTool
                      : gm->Carpetfold                 ? kCarpet
                                                       : kGeneral;
    }

private:
    bool noted_ = false;
};

// A modal panel in the middle of the screen with a title.
SceneObject* Dialog(World& w, std::string name, SceneObject* parent, const char* title,
                    Vec2 size = {900, 560}) {
    SceneObject* backdrop = kit::ModalBackdrop(w, name, parent);
    Image* panel = kit::Panel(w, std::move(name), parent,
                              {.anchor = kCentre, .size = size, .color = kPanel, .shown = false});
    kit::ShowWithPanel(*panel->object(), *backdrop);
    kit::Label(w, "Title", panel->object(),
               {.text = title,
                .anchor = kTop,
                .position = {0, -60},
                .size = {size.x - 60, 80},
                .fontSize = 44});
    return panel->object();
}

// --- the on-screen controls, one builder per field they fill ------------------------------

// `GameManager::joystickwalk`: the stick picture the touch kit drives.
void BuildJoystickwalk(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    // Movement and looking come from the touch kit's joystick and drag area.
    gm->joystickwalk = kit::Picture(w, "joystickwalk", hud,
                                    {.anchor = kBottomLeft,
                                     .position = {230, 230},
                                     .size = {300, 300},
                                     .sprite = "joystick",
                                     .color = Color{1, 1, 1, 0.5f}})
                           ->object();
}

// `DiggingManagement::crosshair`.
void BuildCrosshair(Build& b, SceneObject* hud) {
    World& w = b.world;
    b.digging->crosshair = kit::Picture(
        w, "crosshair", hud, {.anchor = kCentre, .size = {28, 28}, .sprite = "crosshair"});
}

// `PlayerInteraction::interactButton`.
void BuildInteractButton(Build& b, SceneObject* hud) {
    World& w = b.world;
    Button* interact = kit::UiButton(w, "interactButton", hud,
                                     {.caption = "Interact",
                                      .anchor = kBottomRight,
                                      .position = {-220, 430},
                                      .size = {220, 120},
                                      .face = kButtonBlue});
    World* world = &w;
    interact->onClick.AddListener([world] { world->input().Press("Interact"); });
    b.player->GetComponent<PlayerInteraction>()->interactButton = interact->object();
}

// `GameManager::Digging`.
void BuildDigging(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    Button* dig = kit::UiButton(w, "Digging", hud,
                                {.caption = "Dig",
                                 .anchor = kBottomRight,
                                 .position = {-220, 230},
                                 .size = {220, 140},
                                 .face = kButtonGreen});
    dig->onClick.Bind(b.digging, "_DigAction");
    Hide(dig->object());
    gm->Digging = dig;
}

// `GameManager::Collect`.
void BuildCollect(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    Button* collect = kit::UiButton(w, "Collect", hud,
                                    {.caption = "Collect",
                                     .anchor = kBottomRight,
                                     .position = {-480, 230},
                                     .size = {240, 120},
                                     .face = Color{0.85f, 0.65f, 0.1f, 1}});
    collect->onClick.Bind(b.digging, "CollectNow");
    Hide(collect->object());
    gm->Collect = collect;
}

// `DiggingManagement::Killbtn`.
void BuildKillbtn(Build& b, SceneObject* hud) {
    World& w = b.world;
    Button* kill = kit::UiButton(w, "Killbtn", hud,
                                 {.caption = "Hit",
                                  .anchor = kBottomRight,
                                  .position = {-480, 430},
                                  .size = {220, 120},
                                  .face = kButtonRed});
    kill->onClick.Bind(b.digging, "killAnimal");
    Hide(kill->object());
    b.digging->Killbtn = kill->object();
}

// The automatic digging switch is one control that reads as what it does next: "Auto dig"
// while the dig button is offered (the tool in hand, the carpet folded) and automatic digging
// is off, "Stop" in its place while it is on - also once the tool is put away, so it can
// always be stopped.
class AutoDigControls : public GameBehaviour {
    CB_BEHAVIOUR(AutoDigControls)
public:
    Ref<SceneObject> start;
    Ref<SceneObject> stop;
    Ref<DiggingManagement> digging;

    void LateUpdate() override {
        const GameManager* gm = GameManager::instance.get();
        const DiggingManagement* dm = digging.get();
        const bool on = dm && dm->AutoMining;
        const bool offered = gm && gm->Toolinhand && gm->Carpetfold;
        if (SceneObject* s = start.get(); s && s->activeSelf() != (offered && !on))
            s->SetActive(offered && !on);
        if (SceneObject* s = stop.get(); s && s->activeSelf() != on) s->SetActive(on);
    }
};

// "AutoDigOn" and "AutoDigOff".
void BuildAutoDig(Build& b, SceneObject* hud) {
    World& w = b.world;
    Button* autoOn = kit::UiButton(w, "AutoDigOn", hud,
                                   {.caption = "Auto dig",
                                    .anchor = kBottomRight,
                                    .position = {-160, 560},
                                    .size = {200, 70}});
    autoOn->onClick.Bind(b.digging, "AutoDigStart");
    Button* autoOff = kit::UiButton(
        w, "AutoDigOff", hud,
        {.caption = "Stop", .anchor = kBottomRight, .position = {-160, 560}, .size = {200, 70}});
    autoOff->onClick.Bind(b.digging, "AutoDigEnd");
    Hide(autoOn->object());
    Hide(autoOff->object());
    auto* controls = hud->AddComponent<AutoDigControls>();
    controls->start = autoOn->object();
    controls->stop = autoOff->object();
    controls->digging = b.digging;
}

// `GameManager::Bombstartbtn`.
void BuildBombstartbtn(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    Button* bombs = kit::UiButton(w, "Bombstartbtn", hud,
                                  {.caption = "Set the bombs",
                                   .anchor = kBottom,
                                   .position = {0, 200},
                                   .size = {360, 110},
                                   .face = kButtonRed});
    bombs->onClick.Bind(b.digging, "BombStart");
    Hide(bombs->object());
    gm->Bombstartbtn = bombs->object();
}

// `GameManager::EnergyRecoverbtn`.
void BuildEnergyRecoverbtn(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    Button* refill = kit::UiButton(w, "EnergyRecoverbtn", hud,
                                   {.caption = "Eat from the freezer",
                                    .anchor = kBottom,
                                    .position = {0, 330},
                                    .size = {420, 110},
                                    .face = kButtonGreen});
    refill->onClick.Bind(gm, "HealthRecover");
    Hide(refill->object());
    gm->EnergyRecoverbtn = refill->object();
}

// "PauseButton".
void BuildPauseButton(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    Button* pause = kit::UiButton(
        w, "PauseButton", hud,
        {.caption = "II", .anchor = kTopRight, .position = {-80, -70}, .size = {100, 100}});
    BindCommand(pause, gm, "PauseCall");
}

// "ObjectiveButton".
void BuildObjectiveButton(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    Button* objective = kit::UiButton(
        w, "ObjectiveButton", hud,
        {.caption = "?", .anchor = kTopRight, .position = {-200, -70}, .size = {100, 100}});
    BindCommand(objective, gm, "ObjectiveOkCall");
}

// "ScoreGame": the cash.
void BuildScoreGame(Build& b, SceneObject* hud) {
    World& w = b.world;
    // Cash, energy and the bag.
    kit::Label(w, "ScoreGame", hud,
               {.text = "0",
                .anchor = kTopLeft,
                .position = {190, -60},
                .size = {320, 70},
                .fontSize = 44,
                .color = kGold})
        ->object()
        ->AddComponent<ScoreGame>();
}

// `GameManager::Health`: the energy bar on its track.
void BuildHealth(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    kit::Panel(
        w, "HealthBar", hud,
        {.anchor = kTopLeft, .position = {190, -130}, .size = {320, 36}, .color = kPanelLight});
    Image* health = kit::Picture(w, "Health", hud,
                                 {.anchor = kTopLeft,
                                  .position = {190, -130},
                                  .size = {312, 28},
                                  .sprite = "bar",
                                  .color = Color{0.3f, 0.85f, 0.35f, 1}});
    health->type = ImageType::Filled;
    health->fillMethod = FillMethod::Horizontal;
    gm->Health = health;
}

// `GameManager::BagInvent`: the bag and its count.
void BuildBagInvent(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    kit::Picture(w, "BagIcon", hud,
                 {.anchor = kTopLeft, .position = {60, -200}, .size = {60, 60}, .sprite = "bag"});
    gm->BagInvent = kit::Label(w, "BagInvent", hud,
                               {.text = "0",
                                .anchor = kTopLeft,
                                .position = {130, -200},
                                .size = {80, 60},
                                .fontSize = 40});
}

// `GameManager::SalePriceAll`.
void BuildSalePriceAll(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    gm->SalePriceAll = kit::Label(w, "SalePriceAll", hud,
                                  {.text = "$0",
                                   .anchor = kTopLeft,
                                   .position = {260, -200},
                                   .size = {180, 60},
                                   .fontSize = 40});
}

// `GameManager::InventoryPanel` and `inventory`.
void BuildInventoryPanel(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    // The carried treasures, one slot per place in the bag (slot i is child i).
    SceneObject* slots =
        kit::Panel(w, "InventoryPanel", hud,
                   {.anchor = kLeft, .position = {170, 40}, .size = {300, 420}, .color = kClear})
            ->object();
    gm->InventoryPanel = slots;
    for (int i = 0; i < 3; ++i) {
        SceneObject* slot = kit::Panel(w, "Slot" + std::to_string(i), slots,
                                       {.anchor = kTop,
                                        .position = {0, -70.f - 135.f * static_cast<float>(i)},
                                        .size = {300, 125},
                                        .color = kPanelLight,
                                        .shown = false})
                                ->object();
        GameManager::Inventory record;
        record.object2d =
            kit::Picture(w, "object2d", slot,
                         {.anchor = kLeft, .position = {60, 0}, .size = {96, 96}, .sprite = ""});
        record.name = kit::Label(w, "name", slot,
                                 {.text = "",
                                  .anchor = kTopLeft,
                                  .position = {200, -22},
                                  .size = {180, 36},
                                  .fontSize = 26});
        record.details = kit::Label(
            w, "details", slot,
            // Room for a treasure's description in up to three lines.
            {.text = "", .anchor = kLeft, .position = {200, 0}, .size = {180, 48}, .fontSize = 13});
        record.price = kit::Label(w, "price", slot,
                                  {.text = "",
                                   .anchor = kBottomLeft,
                                   .position = {150, 22},
                                   .size = {90, 30},
                                   .fontSize = 22});
        record.sale = kit::Label(w, "sale", slot,
                                 {.text = "",
                                  .anchor = kBottomLeft,
                                  .position = {250, 22},
                                  .size = {90, 30},
                                  .fontSize = 22,
                                  .color = Color{0.4f, 1, 0.4f, 1}});
        gm->inventory.push_back(record);
    }
    gm->MaxInvnetory = 3;
}

// "MissionPanel": `missionTitleText` and `missionDescriptionText`.
void BuildMissionPanel(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    // The tutorial's texts and pointing hand.
    SceneObject* mission =
        kit::Panel(w, "MissionPanel", hud,
                   {.anchor = kTop, .position = {0, -80}, .size = {820, 130}, .color = kPanelLight})
            ->object();
    gm->missionTitleText = kit::Label(w, "missionTitleText", mission,
                                      {.text = "",
                                       .anchor = kTop,
                                       .position = {0, -30},
                                       .size = {780, 50},
                                       .fontSize = 36,
                                       .color = kGold});
    gm->missionDescriptionText = kit::Label(
        w, "missionDescriptionText", mission,
        {.text = "", .anchor = kBottom, .position = {0, 35}, .size = {780, 60}, .fontSize = 26});
}

// `MissionManager::ArrowHand`.
void BuildArrowHand(Build& b, SceneObject* hud) {
    World& w = b.world;
    SceneObject* hand =
        kit::Picture(
            w, "ArrowHand", hud,
            {.anchor = kBottomRight, .position = {-360, 330}, .size = {110, 110}, .sprite = "hand"})
            ->object();
    Hide(hand);
    b.missions->ArrowHand = hand;
}

// `GameManager::policetimer` with `PoliceActivation::Adtimer`.
void BuildPolicetimer(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    // The police countdown (off until the first sale) and its 20-second warning, in the gap
    // between the energy bar (up to x 350) and the mission panel (from x 550).
    SceneObject* timer =
        kit::Panel(
            w, "policetimer", hud,
            {.anchor = kTop, .position = {-510, -80}, .size = {190, 110}, .color = kPanelLight})
            ->object();
    kit::Picture(w, "PoliceIcon", timer,
                 {.anchor = kLeft, .position = {45, 0}, .size = {60, 60}, .sprite = "police"});
    b.countdown->Adtimer = kit::Label(
        w, "Adtimer", timer,
        {.text = "0", .anchor = kRight, .position = {-55, 0}, .size = {100, 70}, .fontSize = 44});
    // Tall enough for a thumb on a phone held upright.
    Button* addTime = kit::UiButton(
        w, "AddTime", timer,
        {.caption = "+30 s", .anchor = kBottom, .position = {0, -55}, .size = {170, 90}});
    // Through the reward codes (3 is the police time).
    addTime->onClick.BindByType("RewardedLoadingAds", "setvalue", 3);
    kit::NeedsInternet(addTime);
    gm->policetimer = timer;
}

// `PoliceActivation::warning`.
void BuildWarning(Build& b, SceneObject* hud) {
    World& w = b.world;
    SceneObject* warning = kit::Panel(w, "warning", hud,
                                      {.anchor = kCentre,
                                       .position = {0, 300},
                                       .size = {700, 100},
                                       .color = Color{0.7f, 0.1f, 0.1f, 0.85f},
                                       .shown = false})
                               ->object();
    kit::Label(w, "Text", warning,
               {.text = "The guard is coming! Hide the tool and cover the hole.",
                .anchor = kCentre,
                .size = {680, 90},
                .fontSize = 30});
    warning->AddComponent<AutoOff>()->time = 4;
    b.countdown->warning = warning;
}

// "ToolOffers" and its button.
void BuildToolOffers(Build& b, SceneObject* hud) {
    World& w = b.world;
    GameManager* gm = b.gm;
    // Tools offered in the cell for a rewarded unlock; the rack shows them, these buttons pick.
    Button* offersButton = kit::UiButton(
        w, "ToolOffersButton", hud,
        {.caption = "Tools", .anchor = kTopRight, .position = {-320, -70}, .size = {120, 100}});
    // A modal list: its backdrop keeps the HUD's buttons beside it out of reach, and it closes
    // itself ("Close") as the button under the backdrop no longer can.
    SceneObject* backdrop = kit::ModalBackdrop(w, "ToolOffers", hud);
    SceneObject* offers = kit::Panel(w, "ToolOffers", hud,
                                     {.anchor = kRight,
                                      .position = {-260, 0},
                                      .size = {300, 620},
                                      .color = kPanel,
                                      .shown = false})
                              ->object();
    kit::ShowWithPanel(*offers, *backdrop);
    // A picker, not a task: another panel opening (the phone, the officer's offer) closes it.
    kit::GivesWay(*offers);
    // Above the whole HUD, the buttons the shop adds to it later included (they were drawn
    // over the list and could be pressed beside it).
    kit::RaiseToModal(*backdrop);
    kit::RaiseToModal(*offers);
    kit::HideOnClick(kit::UiButton(w, "Close", offers,
                                   {.caption = "Close",
                                    .anchor = kBottom,
                                    .position = {0, 55},
                                    .size = {260, 70},
                                    .face = kButtonGrey}),
                     offers);
    Ref<SceneObject> offersRef(offers);
    offersButton->onClick.AddListener([offersRef] {
        if (SceneObject* o = offersRef.get()) o->SetActive(!o->activeSelf());
    });
    for (int i = 0; i < kDigToolCount; ++i) {
        Button* pick = kit::UiButton(w, "Offer" + std::to_string(i), offers,
                                     {.caption = kToolLooks[i].caption,
                                      .anchor = kTop,
                                      .position = {0, -80.f - 115.f * static_cast<float>(i)},
                                      .size = {260, 95}});
        pick->onClick.Bind(gm, "SelectWeaponGP", i);
        pick->onClick.BindByType("RewardedVideoAdz", "GameplayToolUnlock");
    }
}

// --- the modal panels, one builder per field they fill ----------------------------------------

// `GameManager::WarningInventory`.
void BuildWarningInventory(Build& b, SceneObject* layer) {
    World& w = b.world;
    GameManager* gm = b.gm;
    // A passing notice, first in the layer: a modal panel shown over it hides it.
    SceneObject* notEnough = kit::Panel(w, "WarningInventory", layer,
                                        {.anchor = kCentre,
                                         .position = {0, 250},
                                         .size = {760, 110},
                                         .color = Color{0.6f, 0.35f, 0.05f, 0.9f},
                                         .shown = false})
                                 ->object();
    kit::Label(w, "Text", notEnough,
               {.text = "Bring three treasures and the guard will deal.",
                .anchor = kCentre,
                .size = {740, 90},
                .fontSize = 30});
    gm->WarningInventory = notEnough;
}

// `GameManager::PausePanel` with `Musicbtn`, `soundbtn` and `Viberation`.
void BuildPausePanel(Build& b, SceneObject* layer) {
    World& w = b.world;
    GameManager* gm = b.gm;
    // Pause, with the three settings toggles (face 0 shown, face 1 hidden at the start).
    SceneObject* pause = Dialog(w, "PausePanel", layer, "Paused", {900, 700});
    gm->PausePanel = pause;
    // Its interstitial is the game manager's (IsOtherAds); a placement would ask a second time.
    PlaceMediumRectangle(pause);
    BindCommand(kit::UiButton(w, "Resume", pause,
                              {.caption = "Resume",
                               .anchor = kTop,
                               .position = {0, -180},
                               .size = {360, 90},
                               .face = kButtonGreen}),
                gm, "ResumeCall");
    BindCommand(
        kit::UiButton(
            w, "Restart", pause,
            {.caption = "Restart", .anchor = kTop, .position = {0, -290}, .size = {360, 90}}),
        gm, "RestartCall");
    BindCommand(
        kit::UiButton(
            w, "Home", pause,
            {.caption = "Home", .anchor = kTop, .position = {-200, -400}, .size = {360, 90}}),
        gm, "HomeCall");
    BindCommand(
        kit::UiButton(
            w, "HomeSelection", pause,
            {.caption = "Prisoners", .anchor = kTop, .position = {200, -400}, .size = {360, 90}}),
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
    // Narrow enough to keep clear of a medium rectangle advert in either bottom corner.
    float x = -240;
    for (const Toggle& t : toggles) {
        for (int face = 0; face < 2; ++face) {
            Button* button = kit::UiButton(w, std::string(t.field) + std::to_string(face), pause,
                                           {.caption = t.faces[face],
                                            .anchor = kBottom,
                                            .position = {x, 80},
                                            .size = {220, 80}});
            BindCommand(button, gm, t.commands[face]);
            if (face == 1) Hide(button->object());
            (gm->*t.list).push_back(button->object());
        }
        x += 240;
    }
}

// `GameManager::FailPanel`.
void BuildFailPanel(Build& b, SceneObject* layer) {
    World& w = b.world;
    GameManager* gm = b.gm;
    SceneObject* fail = Dialog(w, "FailPanel", layer, "Caught!");
    gm->FailPanel = fail;
    Text* reason = kit::Label(w, "Text", fail,
                              {.text = CaughtReason::kGeneral,
                               .anchor = kCentre,
                               .position = {0, 60},
                               .size = {800, 100},
                               .fontSize = 32});
    if (b.patrol) b.patrol->object()->AddComponent<CaughtReason>()->reason = reason;
    BindCommand(kit::UiButton(w, "Restart", fail,
                              {.caption = "Try again",
                               .anchor = kBottom,
                               .position = {-220, 90},
                               .size = {360, 90},
                               .face = kButtonGreen}),
                gm, "RestartCall");
    BindCommand(
        kit::UiButton(
            w, "Home", fail,
            {.caption = "Home", .anchor = kBottom, .position = {220, 90}, .size = {360, 90}}),
        gm, "HomeCall");
    BindCommand(
        kit::UiButton(
            w, "Revive", fail,
            {.caption = "Revive", .anchor = kCentre, .position = {0, -60}, .size = {360, 90}}),
        gm, "ReviveCall");
}

// `GameManager::ObjectivePanel`.
void BuildObjectivePanel(Build& b, SceneObject* layer) {
    World& w = b.world;
    GameManager* gm = b.gm;
    SceneObject* objective = Dialog(w, "ObjectivePanel", layer, "Objective");
    gm->ObjectivePanel = objective;
    kit::Label(
        w, "Text", objective,
        {.text = "Dig under the carpet, sell the treasures to the guard and buy better tools.",
         .anchor = kCentre,
         .position = {0, 30},
         .size = {800, 160},
         .fontSize = 32});
    kit::HideOnClick(
        kit::UiButton(w, "Ok", objective,
                      {.caption = "OK", .anchor = kBottom, .position = {0, 90}, .size = {300, 90}}),
        objective);
}

// `GameManager::LoadingPanel`.
void BuildLoadingPanel(Build& b, SceneObject* layer) {
    World& w = b.world;
    GameManager* gm = b.gm;
    Image* loading = kit::Panel(w, "LoadingPanel", layer,
                                {.anchor = kCentre,
                                 .size = {kCanvasWidth, kCanvasHeight},
                                 .color = Color{0, 0, 0, 1},
                                 .shown = false});
    kit::Label(w, "Text", loading->object(),
               {.text = "Loading...", .anchor = kCentre, .size = {600, 100}, .fontSize = 48});
    gm->LoadingPanel = loading->object();
}

// `GameManager::HealthWarning`.
void BuildHealthWarning(Build& b, SceneObject* layer) {
    World& w = b.world;
    GameManager* gm = b.gm;
    SceneObject* energy = Dialog(w, "HealthWarning", layer, "Out of energy");
    gm->HealthWarning = energy;
    kit::Label(w, "Text", energy,
               {.text = "Eat something from the freezer before you dig on.",
                .anchor = kCentre,
                .position = {0, 30},
                .size = {800, 120},
                .fontSize = 32});
    Button* energyOk = kit::UiButton(
        w, "Ok", energy,
        {.caption = "Show me", .anchor = kBottom, .position = {-200, 90}, .size = {320, 90}});
    energyOk->onClick.Bind(gm, "EnergyWarningOk");
    kit::HideOnClick(energyOk, energy);
    Button* energyAd = kit::UiButton(w, "Rewarded", energy,
                                     {.caption = "Refill (video)",
                                      .anchor = kBottom,
                                      .position = {200, 90},
                                      .size = {320, 90},
                                      .face = kButtonGreen});
    energyAd->onClick.BindByType("RewardedVideoAdz", "GameplayHealth");
    kit::NeedsInternet(energyAd);
    kit::HideOnClick(energyAd, energy);
}

// `GameManager::InventoryWarning`.
void BuildInventoryWarning(Build& b, SceneObject* layer) {
    World& w = b.world;
    GameManager* gm = b.gm;
    SceneObject* full = Dialog(w, "InventoryWarning", layer, "Your bag is full");
    gm->InventoryWarning = full;
    kit::Label(w, "Text", full,
               {.text = "Lay the treasures out on the table and sell them to the guard.",
                .anchor = kCentre,
                .position = {0, 30},
                .size = {800, 120},
                .fontSize = 32});
    Button* fullOk = kit::UiButton(
        w, "Ok", full,
        {.caption = "Show me", .anchor = kBottom, .position = {0, 90}, .size = {320, 90}});
    fullOk->onClick.Bind(gm, "InvnetoryWarningOk");
    kit::HideOnClick(fullOk, full);
    // A notice: the officer's offer (or any other modal) takes its place.
    kit::GivesWay(*full);
    full->AddComponent<CloseOnceLaidOut>();
}

// `GameManager::Salepanel`: the sale corner's panel with `DoublePriceAll`.
void BuildSalepanel(Build& b, SceneObject* layer) {
    World& w = b.world;
    GameManager* gm = b.gm;
    // The sale corner's panel: the carried loot's value and its doubling for a video.
    SceneObject* sale = kit::Panel(w, "Salepanel", layer,
                                   // Right of the crosshair, between the right side's
                                   // buttons: left of it, beside the bag, the two gave up
                                   // their growth to each other in a tall window and the
                                   // bag's prices were too small to read on a small phone.
                                   {.anchor = kRight,
                                    .position = {-620, 0},
                                    .size = {500, 320},
                                    .color = kPanel,
                                    .shown = false})
                            ->object();
    gm->Salepanel = sale;
    kit::Label(w, "Title", sale,
               {.text = "Loot value",
                .anchor = kTop,
                .position = {0, -45},
                .size = {460, 60},
                .fontSize = 34});
    gm->DoublePriceAll = kit::Label(w, "DoublePriceAll", sale,
                                    {.text = "$0",
                                     .anchor = kCentre,
                                     .position = {0, 10},
                                     .size = {460, 70},
                                     .fontSize = 44,
                                     .color = kGold});
    Button* doubled = kit::UiButton(w, "DoubleSale", sale,
                                    {.caption = "Double it (video)",
                                     .anchor = kBottom,
                                     .position = {0, 70},
                                     .size = {380, 90},
                                     .face = kButtonGreen});
    doubled->onClick.BindByType("RewardedVideoAdz", "DoubleSaleReward");
    kit::NeedsInternet(doubled);
}

// `GameManager::Shoppanel` (its content fills it).
void BuildShoppanel(Build& b, SceneObject* layer) {
    World& w = b.world;
    GameManager* gm = b.gm;
    // The in-game shop, phone and tool screen are filled in by their own content.
    SceneObject* shopBackdrop = kit::ModalBackdrop(w, "Shoppanel", layer);
    SceneObject* shop =
        kit::Panel(w, "Shoppanel", layer,
                   {.anchor = kCentre, .size = {1500, 900}, .color = kPanel, .shown = false})
            ->object();
    kit::ShowWithPanel(*shop, *shopBackdrop);
    gm->Shoppanel = shop;
}

// The phone (its content fills it).
void BuildPhone(Build& b, SceneObject* layer) {
    World& w = b.world;
    SceneObject* phoneBackdrop = kit::ModalBackdrop(w, "Phone", layer);
    b.phone = kit::Empty(w, "Phone", layer);
    Hide(b.phone);
    kit::ShowWithPanel(*b.phone, *phoneBackdrop);
}

// The tool screen (its content fills it).
void BuildToolScreen(Build& b, SceneObject* layer) {
    World& w = b.world;
    SceneObject* toolBackdrop = kit::ModalBackdrop(w, "ToolScreen", layer);
    b.toolScreen = kit::Empty(w, "ToolScreen", layer);
    Hide(b.toolScreen);
    kit::ShowWithPanel(*b.toolScreen, *toolBackdrop);
}

// `GameManager::salepanel`: the officer's offer, and the first of `nothanksbtn`.
void BuildSaleOffer(Build& b, SceneObject* layer) {
    World& w = b.world;
    GameManager* gm = b.gm;
    // The officer's offer (sell, let him carry the loot, or decline) and the agreement.
    SceneObject* offer = Dialog(w, "salepanel", layer, "The guard wants your loot", {900, 460});
    gm->salepanel = offer;
    auto* terms = offer->AddComponent<SaleOfferTerms>();
    terms->pays = kit::Label(w, "Offer", offer,
                             {.text = "",
                              .anchor = kCentre,
                              .position = {0, 45},
                              .size = {820, 70},
                              .fontSize = 48,
                              .color = kGold});
    terms->breakdown = kit::Label(w, "OfferDetails", offer,
                                  {.text = "",
                                   .anchor = kCentre,
                                   .position = {0, -20},
                                   .size = {820, 44},
                                   .fontSize = 28});
    Button* sell = kit::UiButton(w, "Sell", offer,
                                 {.caption = "Sell",
                                  .anchor = kBottom,
                                  .position = {-290, 90},
                                  .size = {260, 90},
                                  .face = kButtonGreen});
    sell->onClick.Bind(b.patrol, "SaleNow");
    Button* carry = kit::UiButton(
        w, "Carry", offer,
        {.caption = "Hand it over", .anchor = kBottom, .position = {0, 90}, .size = {260, 90}});
    carry->onClick.Bind(b.patrol, "PoliceCarryReward");
    // The two decline buttons are the entries of nothanksbtn and carry its name.
    Button* decline = kit::UiButton(w, "nothanksbtn0", offer,
                                    {.caption = "No thanks",
                                     .anchor = kBottom,
                                     .position = {290, 90},
                                     .size = {260, 90},
                                     .face = kButtonRed});
    decline->onClick.Bind(b.patrol, "NoThanks");
    gm->nothanksbtn.push_back(decline->object());
    terms->row = {sell->object(), carry->object(), decline->object()};
}

// `GameManager::Agreepanel`, and the second of `nothanksbtn`.
void BuildAgreepanel(Build& b, SceneObject* layer) {
    World& w = b.world;
    GameManager* gm = b.gm;
    SceneObject* agree = Dialog(w, "Agreepanel", layer, "Deal?", {800, 420});
    gm->Agreepanel = agree;
    // The clipboard's terms, so the panel says what "Deal" agrees to.
    kit::Label(w, "Text", agree,
               {.text = "He takes the loot laid out on your table and pays for it.",
                .anchor = kCentre,
                .position = {0, 40},
                .size = {720, 80},
                .fontSize = 30});
    Button* agreeSell = kit::UiButton(w, "Agree", agree,
                                      {.caption = "Deal",
                                       .anchor = kBottom,
                                       .position = {-180, 90},
                                       .size = {300, 90},
                                       .face = kButtonGreen});
    agreeSell->onClick.Bind(b.patrol, "SaleNow");
    Button* agreeDecline = kit::UiButton(w, "nothanksbtn1", agree,
                                         {.caption = "No thanks",
                                          .anchor = kBottom,
                                          .position = {180, 90},
                                          .size = {300, 90},
                                          .face = kButtonRed});
    agreeDecline->onClick.Bind(b.patrol, "NoThanks");
    gm->nothanksbtn.push_back(agreeDecline->object());
}

// `GameManager::salepartic`: sparkles that fade away on their own.
void BuildSalepartic(Build& b, SceneObject* layer) {
    World& w = b.world;
    GameManager* gm = b.gm;
    // Sale effects: sparkles and flying coins that fade away on their own.
    SceneObject* sparkles = kit::Picture(w, "salepartic", layer,
                                         {.anchor = kCentre,
                                          .position = {0, 100},
                                          .size = {800, 500},
                                          .sprite = "sparkles",
                                          .color = Color{1, 1, 0.6f, 0.8f}})
                                ->object();
    sparkles->AddComponent<AutoOff>()->time = 2.5f;
    Hide(sparkles);
    gm->salepartic = sparkles;
}

// `GameManager::salecoins`: flying coins that fade away on their own.
void BuildSalecoins(Build& b, SceneObject* layer) {
    World& w = b.world;
    GameManager* gm = b.gm;
    SceneObject* coins = kit::Picture(w, "salecoins", layer,
                                      {.anchor = kTopLeft,
                                       .position = {190, -60},
                                       .size = {300, 200},
                                       .sprite = "coins",
                                       .color = Color{1, 0.85f, 0.2f, 1}})
                             ->object();
    coins->AddComponent<AutoOff>()->time = 2.5f;
    Hide(coins);
    gm->salecoins = coins;
}

}  // namespace

void BuildHud(Build& b) {
    World& w = b.world;
    GameManager* gm = b.gm;
    SceneObject* hud = kit::UiLayer(w, "Playercontrol", nullptr, 0);
    b.hud = hud;
    gm->Playercontrol = hud;

    BuildJoystickwalk(b, hud);
    BuildCrosshair(b, hud);
    BuildInteractButton(b, hud);
    BuildDigging(b, hud);
    BuildCollect(b, hud);
    BuildKillbtn(b, hud);
    BuildAutoDig(b, hud);
    BuildBombstartbtn(b, hud);
    BuildEnergyRecoverbtn(b, hud);
    BuildPauseButton(b, hud);
    BuildObjectiveButton(b, hud);
    BuildScoreGame(b, hud);
    BuildHealth(b, hud);
    BuildBagInvent(b, hud);
    BuildSalePriceAll(b, hud);
    BuildInventoryPanel(b, hud);
    BuildMissionPanel(b, hud);
    BuildArrowHand(b, hud);
    BuildPolicetimer(b, hud);
    BuildWarning(b, hud);
    BuildToolOffers(b, hud);
}

void BuildPanels(Build& b) {
    World& w = b.world;
    SceneObject* layer = kit::UiLayer(w, "GameCanvas", nullptr, 10);
    b.panels = layer;

    // The sale corner's panel and the sale's sparkles and coins are no dialogs: made first,
    // they lie under every modal panel of the layer (the pause panel opened at the sale corner
    // showed the panel over its buttons; the phone opened just after a sale had the sparkles
    // over it, and kept small beside them in a tall window).
    BuildSalepanel(b, layer);
    BuildSalepartic(b, layer);
    BuildSalecoins(b, layer);
    BuildWarningInventory(b, layer);
    BuildPausePanel(b, layer);
    BuildFailPanel(b, layer);
    BuildObjectivePanel(b, layer);
    BuildLoadingPanel(b, layer);
    BuildHealthWarning(b, layer);
    BuildInventoryWarning(b, layer);
    BuildShoppanel(b, layer);
    BuildPhone(b, layer);
    BuildToolScreen(b, layer);
    BuildSaleOffer(b, layer);
    BuildAgreepanel(b, layer);
}

}  // namespace cb::dig_build
