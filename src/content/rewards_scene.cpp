// The rewards hub "RewardsHub": Main with its menu, and its three windows.

#include "content/rewards_scene.h"

#include <cmath>
#include <string>
#include <vector>

#include "content/kit.h"
#include "content/menu_scene.h"
#include "menus/daily_rewards.h"
#include "menus/quests.h"
#include "menus/scene_link.h"
#include "menus/sound_controller.h"
#include "menus/spin_wheel.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

using namespace kit::anchors;
using namespace kit::palette;
using namespace rewards_catalogue;

// Builds the hub's user interface entirely in code and connects its buttons to behaviours by
// method name. BuildRewardsScene makes the camera, the sound and quest objects, the canvas and an
// inactive Main, then passes canvas and Main to the builders in a HubBuild. Each window builder
// makes a hidden panel, puts its controller on it, fills the reward or quest data and returns the
// controller for Main to hold. Main is switched on only after the menu and all three windows are
// stored in it. RegisterRewardsScene ties this builder to the scene name that AddRewardsHubButton
// links to.
constexpr Color kInk{0.12f, 0.12f, 0.16f, 1};     // text on the light tiles
constexpr Color kGlow{1, 0.85f, 0.2f, 1};
constexpr Color kGreen{0.2f, 0.75f, 0.3f, 1};
constexpr Color kClaimedGrey{0.6f, 0.62f, 0.66f, 1};
// Sets the wheel's size, the ring of pegs and the needle's height together. The prize plates use
// their own radius of 200 in BuildSpinWindow, so they stay where they are when this changes.
constexpr float kWheelRadius = 300;

// What the builders share. The canvas and hub start null and must be set before BuildHubMenu or a
// window builder runs, because these parent their objects to the canvas and BuildHubMenu writes
// through the hub pointer.
struct HubBuild {
    World& world;
    SceneObject* canvas = nullptr;
    Main* hub = nullptr;
};

// Makes a button and binds its click to a method of target. The method is given as a string, so a
// misspelt or renamed operation still compiles; change the name here together with the behaviour's
// own.
Button* Bound(World& w, std::string name, SceneObject* parent, const kit::ButtonDef& def,
              GameBehaviour* target, std::string op) {
    Button* b = kit::UiButton(w, std::move(name), parent, def);
    b->onClick.Bind(target, std::move(op));
    return b;
}

// The hub's collect button says whether there is anything to collect: once today's reward is
// taken it reads as spent (grey, "Collected today") until the timer runs out. A press still
// reaches the hub, which answers that the reward is not ready.
class CollectButtonLook : public GameBehaviour {
    CB_BEHAVIOUR(CollectButtonLook)
public:
    // Also the caption the button is created with in BuildHubMenu, so it reads sensibly before the
    // first LateUpdate.
    static constexpr const char* kReady = "Collect daily reward";
    static constexpr const char* kSpent = "Collected today";
    Ref<Main> hub;
    Ref<Image> face;
    Ref<Text> caption;
    // Copies the state from Main every frame instead of waiting for an event, so a claim or an
    // expired timer shows without Main knowing about this button. With no hub the look stays as it
    // was, and a missing face or caption skips just that half.
    void LateUpdate() override {
        const Main* m = hub.get();
        if (!m) return;
        if (Image* f = face.get()) f->color = m->rewardAvailable ? kButtonBlue : kButtonGrey;
        if (Text* c = caption.get()) c->text = m->rewardAvailable ? kReady : kSpent;
    }
};

// Builds the common shell of a window: a backdrop, a hidden panel and a title. It returns the
// panel's object, to which the caller adds its controller and contents.
SceneObject* Window(World& w, std::string name, SceneObject* parent, const char* title,
                    Vec2 size) {
    // The name is copied here and moved only on the next line; swapping the two calls would hand
    // the backdrop a moved-from string.
    SceneObject* backdrop = kit::ModalBackdrop(w, name, parent);
    Image* panel = kit::Panel(w, std::move(name), parent,
                              {.anchor = kCentre, .size = size, .color = kPanel, .shown = false});
    // Ties the backdrop to the panel's visibility, so callers deal with the panel alone.
    kit::ShowWithPanel(*panel->object(), *backdrop);
    // The title is 200 narrower than the window, which leaves 100 free at each side. The close
    // buttons, 80 wide and centred 60 from the right edge, take up 20 to 100 from that edge and so
    // just clear it.
    kit::Label(w, "Title", panel->object(),
               {.text = title, .anchor = kTop, .position = {0, -50}, .size = {size.x - 200, 70},
                .fontSize = 44, .color = kGold});
    return panel->object();
}

// A result overlay over a window: an icon and "x<count>", named after the fields that hold
// them (`prefix` + "Icon", `prefix` + "Count").
SceneObject* ResultOverlay(World& w, std::string name, SceneObject* window, Vec2 size,
                           const std::string& prefix, Ref<Image>& icon, Ref<Text>& count) {
    // Starts hidden. The icon and count come back through the reference parameters, so the
    // caller's controller can fill them in before showing the returned object.
    Image* panel = kit::Panel(w, std::move(name), window,
                              {.size = size, .color = Color{0, 0, 0, 0.85f}, .shown = false});
    SceneObject* o = panel->object();
    kit::Label(w, "Caption", o, {.text = "You got", .position = {0, 170}, .fontSize = 48});
    // The prefix makes the object name match the field: "Result" gives ResultIcon and ResultCount,
    // "RewardClaiming" gives RewardClaimingIcon and RewardClaimingCount. The scripts' paths depend
    // on these names.
    icon = kit::Picture(w, prefix + "Icon", o,
                        {.position = {0, 40}, .size = {160, 160}, .sprite = "coin_round",
                         .color = kGold});
    count = kit::Label(w, prefix + "Count", o,
                       {.text = "x0", .position = {0, -110}, .size = {500, 110}, .fontSize = 84,
                        .color = kGold});
    return o;
}

// --- the hub's menu ----------------------------------------------------------------------------

void BuildHubMenu(HubBuild& m) {
    // Needs m.hub and m.canvas set: the menu and timer label are stored in Main, and all its
    // buttons but Back are bound to Main's operations.
    World& w = m.world;
    Image* panel = kit::Panel(w, "MainMenu", m.canvas,
                              {.size = {kCanvasWidth, kCanvasHeight}, .color = kClear});
    // The panel is clear but as large as the canvas; as a raycast target it would catch pointer
    // hits across the whole screen.
    panel->raycastTarget = false;
    SceneObject* o = panel->object();
    m.hub->MainMenu = o;
    kit::Label(w, "Title", o,
               {.text = "REWARDS", .anchor = kTop, .position = {0, -90}, .size = {900, 110},
                .fontSize = 80, .color = kGold});
    kit::Label(w, "TimerCaption", o,
               {.text = "Next daily reward", .anchor = kTop, .position = {0, -190},
                .size = {600, 40}, .fontSize = 28});
    m.hub->rewardTimerText = kit::Label(w, "rewardTimerText", o,
                                        {.text = "", .anchor = kTop, .position = {0, -250},
                                         .size = {600, 70}, .fontSize = 52});
    Bound(w, "DailyRewardsButton", o,
          {.caption = "Daily rewards", .position = {-420, 60}, .size = {380, 130},
           .face = kButtonGreen},
          m.hub, "OnClickDailyRewardsButton");
    Bound(w, "QuestButton", o,
          {.caption = "Quests", .position = {0, 60}, .size = {380, 130}}, m.hub,
          "OnClickQuestButton");
    Bound(w, "SpinwheelButton", o,
          {.caption = "Spin the wheel", .position = {420, 60}, .size = {380, 130},
           .face = kPrisonOrange},
          m.hub, "OnClickSpinwheelButton");
    Button* collect = Bound(w, "CollectButton", o,
                            {.caption = CollectButtonLook::kReady, .position = {0, -110}, .size = {520, 90}},
                            m.hub, "OnClickCollectDailyRewards");
    // Sits on the button's own object, so it finds the face there with GetComponent. Should the
    // face or caption be missing, LateUpdate simply skips it.
    auto* look = collect->object()->AddComponent<CollectButtonLook>();
    look->hub = m.hub;
    look->face = collect->object()->GetComponent<Image>();
    look->caption = kit::Caption(*collect);

    Button* back = kit::UiButton(w, "BackButton", o,
                                 {.caption = "Back", .anchor = kTopLeft, .position = {160, -80},
                                  .size = {220, 90}, .face = kButtonGrey});
    // Back goes through a SceneLink instead of Main. A binding carries only a target and an
    // operation name, so the scene to open has to be stored on the link.
    auto* link = back->object()->AddComponent<SceneLink>();
    link->sceneName = kMenuSceneName;
    back->onClick.Bind(link, "Open");

    // The hub's test controls, in a band along the bottom above a banner's place: two labelled
    // groups, the daily rewards' (the day counter on, the days reset) and the quests' (one goal
    // event each, the quests reset).
    Image* tests = kit::Panel(w, "TestControls", o,
                              {.anchor = kBottom, .position = {0, 195}, .size = {1800, 170},
                               .color = kPanelLight});
    SceneObject* t = tests->object();
    struct Control {
        const char* name;
        const char* caption;
        const char* op;
    };
    // A group affects layout and gives its label a name, but it is no parent: the controls hang
    // directly from TestControls, which keeps script paths such as TestControls/NextButton valid.
    struct Group {
        const char* name;
        const char* caption;
        std::vector<Control> controls;
    };
    // The order here is the order from left to right, and each op must name an operation of Main.
    const Group groups[] = {
        {"DailyControls", "Try the daily rewards",
         {{"NextButton", "Next day", "OnClickNextButton"},
          {"ResetDailyRewards", "Reset daily", "OnClickResetDailyRewardsButton"}}},
        {"QuestControls", "Try the quests",
         {{"FinishMission", "Finish mission", "OnClickFinishMission"},
          {"KillEnemy", "Kill enemy", "OnClickKillEnemy"},
          {"UpgradeHero", "Upgrade hero", "OnClickUpgradeHero"},
          {"ResetQuest", "Reset quests", "OnClickResetQuest"}}},
    };
    // The stride is the width plus a gap of 20 between neighbours; kGroupGap is the whole distance
    // between two groups.
    constexpr float kWidth = 250, kStride = 270, kGroupGap = 80;
    // The six controls run from -830 to 830, centred in the 1800 wide band. Adding one shifts the
    // right end by 270, so this start has to move left by 135 to keep them centred.
    float x = -830;  // the left edge of the next control
    for (const Group& g : groups) {
        const float left = x;
        for (const Control& c : g.controls) {
            Bound(w, c.name, t, {.caption = c.caption, .position = {x + kWidth / 2, -25},
                                 .size = {kWidth, 80}, .face = kButtonGrey},
                  m.hub, c.op);
            x += kStride;
        }
        // After the loop x already includes the gap behind the last control, so that gap is taken
        // off again. For the daily group x is -290, right is -310, and the label is centred at
        // -570 with a width of 520.
        const float right = x - (kStride - kWidth);
        kit::Label(w, g.name, t,
                   {.text = g.caption, .anchor = kTop, .position = {(left + right) / 2, -30},
                    .size = {right - left, 40}, .fontSize = 28, .color = kGold});
        // The trailing gap of 20 is already in x, so only 60 is added: -290 becomes -230, which is
        // 80 past the daily group's right edge at -310.
        x += kGroupGap - (kStride - kWidth);
    }
}

// --- the daily window ----------------------------------------------------------------------------

DailyRewardItem* DayTile(World& w, SceneObject* window, int k) {
    // k counts from 0 while the name and label count from 1, so k = 2 makes "Day3". The centres
    // run from -630 to 630 in steps of 210, leaving 20 between tiles 190 wide; seven tiles span
    // 1450 of the window's 1560.
    Image* root = kit::Panel(w, "Day" + std::to_string(k + 1), window,
                             {.position = {-630.f + 210.f * k, 30}, .size = {190, 280},
                              .color = kClear});
    root->raycastTarget = false;
    SceneObject* o = root->object();
    auto* row = o->AddComponent<DailyRewardItem>();
    // Larger than DayPanel by 12 on every side (214 by 304 against 190 by 280), so it stands out
    // as a rim around the tile.
    row->Glow = kit::Panel(w, "Glow", o, {.size = {214, 304}, .color = kGlow, .shown = false})->object();
    row->DayPanel = kit::Panel(w, "DayPanel", o, {.size = {190, 280}});
    kit::Label(w, "DayLabel", o,
               {.text = "Day " + std::to_string(k + 1), .anchor = kTop, .position = {0, -30},
                .size = {180, 40}, .fontSize = 30, .color = kInk});
    row->Icon = kit::Picture(w, "Icon", o, {.position = {0, 15}, .size = {90, 90},
                                            .sprite = "coin_round", .color = kGold});
    row->CountText = kit::Label(w, "CountText", o,
                                {.text = "0", .position = {0, -65}, .size = {180, 46},
                                 .fontSize = 36, .color = kInk});
    // Glow, GreenPanel and TickMark all start hidden and are kept as objects, so the row can
    // switch each on as a whole.
    row->GreenPanel = kit::Panel(w, "GreenPanel", o,
                                 {.anchor = kBottom, .position = {0, 16}, .size = {190, 32},
                                  .color = kGreen, .shown = false})
                          ->object();
    Image* tick = kit::Panel(w, "TickMark", o,
                             {.anchor = kTopRight, .position = {-28, -28}, .size = {48, 48},
                              .color = kGreen, .shown = false});
    tick->sprite = {"tick_round"};
    // A child of the tick, so it appears and disappears with it.
    kit::Label(w, "Text", tick->object(), {.text = "OK", .size = {48, 48}, .fontSize = 22});
    row->TickMark = tick->object();
    return row;
}

// Creates the window with one reward and one tile per catalogue day; the caller stores the
// returned controller in Main.
DailyRewardsWindow* BuildDailyWindow(HubBuild& m) {
    World& w = m.world;
    const Vec2 size{1560, 760};
    SceneObject* o = Window(w, "DailyRewardsWindow", m.canvas, "Daily rewards", size);
    auto* daily = o->AddComponent<DailyRewardsWindow>();
    for (int k = 0; k < kDayCount; ++k) {
        // rewards and rewardItemComponents are filled in step, so index k means the same day in
        // both, while the day field counts from 1. For k = 2 that is a count of 300 and day 3.
        daily->rewards.push_back({.icon = {"coin_round"}, .count = kDayCounts[k], .day = k + 1});
        daily->rewardItemComponents.emplace_back(DayTile(w, o, k));
    }
    daily->ClaimButton = Bound(w, "ClaimButton", o,
                               {.caption = "Claim", .anchor = kBottom, .position = {0, 90},
                                .size = {360, 100}, .face = kButtonGreen},
                               daily, "OnClickClaimButton");
    Bound(w, "CloseButton", o,
          {.caption = "X", .anchor = kTopRight, .position = {-60, -55}, .size = {80, 80},
           .face = kButtonRed},
          daily, "OnClickCloseButton");
    // As large as the window itself, so while shown it covers the tiles and both buttons.
    daily->ResultPanel = ResultOverlay(w, "ResultPanel", o, size, "Result", daily->ResultIcon, daily->ResultCount);
    return daily;
}

// --- the quest window ------------------------------------------------------------------------------

// One quest row; the list view makes one per quest from this template.
SceneObject* QuestRowTemplate(World& w) {
    // Made without a parent, since it is the builder function behind the QuestItem prefab. At 130
    // high it leaves 20 free in the list's row height of 150.
    Image* bg = kit::Panel(w, "QuestItem", nullptr, {.size = {1180, 130}});
    SceneObject* o = bg->object();
    auto* item = o->AddComponent<QuestItem>();
    item->BG = bg;
    item->ClaimedColor = kClaimedGrey;
    // Right of the reward icon, every row's title starting at one line.
    item->DescriptionText = kit::Label(w, "DescriptionText", o,
                                       {.anchor = kLeft, .position = {390, 25},
                                        .size = {480, 50}, .fontSize = 32, .color = kInk});
    item->DescriptionText->alignment = TextAnchor::MiddleLeft;
    item->RewardIcon = kit::Picture(w, "RewardIcon", o,
                                    {.anchor = kLeft, .position = {70, 0}, .size = {80, 80},
                                     .sprite = "coin_round", .color = kGold});
    item->RewardCountText = kit::Label(w, "RewardCountText", o,
                                       {.anchor = kLeft, .position = {70, -50},
                                        .size = {120, 30}, .fontSize = 24, .color = kInk});
    SceneObject* barObject = w.CreateObject("ProgressBar", o);
    auto* slider = barObject->AddComponent<Slider>();
    slider->anchor = kLeft;
    slider->anchoredPosition = {420, -30};
    slider->size = {480, 34};
    slider->interactable = false;
    slider->raycastTarget = false;  // it counts; drawn as a gauge with no knob to drag
    // Lives on the same object as the slider and drives it through this reference; the row itself
    // keeps only the ProgressBar.
    auto* bar = barObject->AddComponent<ProgressBar>();
    bar->slider = slider;
    item->ProgressBar = bar;
    item->ProgressText = kit::Label(w, "ProgressText", o,
                                    {.text = "0/0", .anchor = kLeft, .position = {740, -30},
                                     .size = {140, 40}, .fontSize = 30, .color = kInk});
    // Go, Claim and the Claimed label share one spot at the right edge, so only one of them should
    // be visible at a time. The row holds their objects, not the buttons, so that each can be
    // switched as a whole. Only the label is hidden here.
    item->GoButton = Bound(w, "GoButton", o,
                           {.caption = "Go", .anchor = kRight, .position = {-130, 0},
                            .size = {200, 80}},
                           item, "OnClickGoButton")
                         ->object();
    item->ClaimButton = Bound(w, "ClaimButton", o,
                              {.caption = "Claim", .anchor = kRight, .position = {-130, 0},
                               .size = {200, 80}, .face = kButtonGreen},
                              item, "OnClickClaimButton")
                            ->object();
    Text* claimed = kit::Label(w, "ClaimedLabel", o,
                               {.text = "Claimed", .anchor = kRight, .position = {-130, 0},
                                .size = {200, 60}, .fontSize = 34, .color = kInk});
    claimed->object()->SetActive(false);
    item->ClaimedLabel = claimed->object();
    return o;
}

// Besides building the window it fills the quest list of the given manager, which must therefore
// exist already.
QuestWindow* BuildQuestWindow(HubBuild& m, QuestManager* quests) {
    World& w = m.world;
    const Vec2 size{1300, 860};
    SceneObject* o = Window(w, "QuestWindow", m.canvas, "Quests", size);
    auto* window = o->AddComponent<QuestWindow>();
    Image* listArea = kit::Panel(w, "DataList", o,
                                 {.anchor = kTop, .position = {0, -420}, .size = {1200, 600},
                                  .color = kClear});
    listArea->raycastTarget = false;
    auto* list = listArea->object()->AddComponent<DataList>();
    // Four rows of 150 fill the list area's height of 600 exactly; a fifth quest would need 750.
    list->rowHeight = 150;
    window->DataList = list;
    // Passes the builder function itself, not a finished row, so no row is made on this line.
    window->QuestItemTemplate = Prefab{"QuestItem", QuestRowTemplate};
    Bound(w, "CloseButton", o,
          {.caption = "X", .anchor = kTopRight, .position = {-60, -55}, .size = {80, 80},
           .face = kButtonRed},
          window, "Close");
    Ref<Image> icon;
    Ref<Text> count;
    window->RewardClaimingPanel = ResultOverlay(w, "RewardClaimingPanel", o, size, "RewardClaiming",
                                                icon, count);
    window->RewardClaimingIcon = icon;
    window->RewardClaimingCount = count;

    // Each entry holds id, goal, maximum, description and reward. Ids match the positions in the
    // list. The descriptions repeat the maximum as fixed text, so changing kDailyQuestMaximum or
    // another maximum means editing its sentence too.
    quests->quests = {
        {0, QuestGoals::COLLECT_DAILY_REWARDS, kDailyQuestMaximum, "Collect 3 daily rewards",
         {.type = RewardItem::Type::COIN, .icon = {"coin_round"}, .count = 300}},
        {1, QuestGoals::COMPLETE_MISSION, 3, "Finish 3 missions",
         {.type = RewardItem::Type::GEM, .icon = {"gem"}, .count = 5}},
        {2, QuestGoals::DESTROY_ENEMY, 10, "Destroy 10 enemies",
         {.type = RewardItem::Type::BLUE_STONE, .icon = {"blue_stone"}, .count = 3}},
        {3, QuestGoals::UPGRADE_HERO, 2, "Upgrade your hero twice",
         {.type = RewardItem::Type::KEY, .icon = {"key"}, .count = 1}},
    };
    return window;
}

// --- the spin wheel --------------------------------------------------------------------------------

Vec2 OnCircle(float degrees, float radius) {
    // Angles run counter-clockwise from the right, with y pointing up: 90 gives the top, and 135
    // at radius 200 gives about (-141, 141).
    const float a = degrees * 3.14159265f / 180.f;
    return {radius * std::cos(a), radius * std::sin(a)};
}

// What must turn, the plates and pegs, is parented to the wheel; the needle belongs to the window
// and so stays still.
SpinWheelController* BuildSpinWindow(HubBuild& m) {
    World& w = m.world;
    const Vec2 size{1300, 960};
    SceneObject* o = Window(w, "SpinWheelWindow", m.canvas, "Spin the wheel", size);
    auto* spin = o->AddComponent<SpinWheelController>();
    Image* wheel = kit::Panel(w, "Wheel", o,
                              {.position = {-150, -40}, .size = {2 * kWheelRadius, 2 * kWheelRadius},
                               .color = Color{0.25f, 0.3f, 0.42f, 1}});
    wheel->sprite = {"wheel_round"};
    wheel->raycastTarget = false;
    spin->Wheel = wheel->object();
    // Slot i sits under the needle (at the top, 90 degrees) when the wheel rests at
    // -(i x 360 / n); the pegs stand halfway between the slots.
    const Color faces[2] = {kPrisonOrange, kButtonBlue};
    for (int i = 0; i < kPrizeCount; ++i) {
        // Slot 1 of 8 is placed at 135 degrees, so turning the wheel by -45 brings it to 90, under
        // the needle. The 360.f keeps the division in floating point.
        const float at = 90.f + 360.f * i / kPrizeCount;
        Image* face = kit::Panel(w, "Reward" + std::to_string(i), wheel->object(),
                                 {.position = OnCircle(at, 200), .size = {130, 80},
                                  .color = faces[i % 2]});
        face->raycastTarget = false;
        auto* label = face->object()->AddComponent<RewardItemComponent>();
        label->CountText = kit::Label(w, "CountText", face->object(),
                                      {.text = "0", .size = {130, 80}, .fontSize = 36});
        spin->rewardItemComponents.emplace_back(label);
        // Pushed together with the label above, so index i means the same slot in both lists and
        // on the wheel: i = 3 is worth 200.
        spin->rewards.push_back({.icon = {"coin_round"}, .count = kPrizeCounts[i]});
    }

    // The needle at the top, with its volume over the pegs.
    Image* needleFace = kit::Panel(w, "Needle", o,
                                   {.position = {-150, -40 + kWheelRadius + 20}, .size = {34, 110},
                                    .color = kButtonRed});
    needleFace->raycastTarget = false;
    SceneObject* needleObject = needleFace->object();
    needleObject->AddComponent<Needle>();
    auto* volume = needleObject->AddComponent<NeedleVolume>();
    volume->Wheel = wheel->object();
    for (int i = 0; i < kPrizeCount; ++i) {
        // The half step puts peg 0 at 112.5 degrees, between slot 0 at 90 and slot 1 at 135. The
        // last peg lands at 427.5, the same as 67.5, and closes the ring between slots 7 and 0.
        const float at = 90.f + 360.f * (i + 0.5f) / kPrizeCount;
        // Centred 22 inside the rim, at radius 278, so that a peg 22 wide lies wholly on the
        // wheel.
        Image* peg = kit::Panel(w, "Peg" + std::to_string(i), wheel->object(),
                                {.position = OnCircle(at, kWheelRadius - 22), .size = {22, 22}});
        peg->raycastTarget = false;
        volume->pegs.emplace_back(peg->object());
    }
    // Starts switched off; the controller receives it on the next line and can enable it from
    // there.
    volume->SetEnabled(false);
    spin->SpinWheelArrowCollider = volume;

    Bound(w, "SpinButton", o,
          {.caption = "SPIN", .anchor = kRight, .position = {-230, -40}, .size = {300, 140},
           .face = kButtonGreen},
          spin, "TurnWheel");
    kit::Label(w, "SpaceHint", o,
               {.text = "or press Space", .anchor = kRight, .position = {-230, -140},
                .size = {300, 40}, .fontSize = 26});
    Bound(w, "CloseButton", o,
          {.caption = "X", .anchor = kTopRight, .position = {-60, -55}, .size = {80, 80},
           .face = kButtonRed},
          spin, "Close");
    spin->ResultPanel = ResultOverlay(w, "ResultPanel", o, size, "Result", spin->ResultIcon, spin->ResultCount);
    return spin;
}

// --- the scene -------------------------------------------------------------------------------------

void BuildRewardsScene(World& w, Scene& /*scene*/) {
    SceneObject* cam = kit::Empty(w, "Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->backgroundColor = Color{0.06f, 0.07f, 0.12f, 1};

    auto* sound = kit::Empty(w, "SoundController")->AddComponent<SoundController>();
    sound->sounds = {AudioClip("collection", 1.2f), AudioClip("spin_win", 1.5f),
                     AudioClip("spin_tuk", 0.05f)};
    // Made before the windows because BuildQuestWindow writes the quest list into it.
    auto* quests = kit::Empty(w, "QuestManager")->AddComponent<QuestManager>();

    HubBuild m{w};
    // Must come before the builders, which hang the menu and all three windows from this canvas.
    m.canvas = kit::UiLayer(w, "RewardsCanvas");
    SceneObject* hubObject = kit::Empty(w, "Main");
    hubObject->SetActive(false);  // until its windows are in place
    // Added before the menu is built, since BuildHubMenu binds its buttons to this component and
    // stores objects in its fields.
    m.hub = hubObject->AddComponent<Main>();
    BuildHubMenu(m);
    m.hub->DailyRewardsWindow = BuildDailyWindow(m);
    m.hub->QuestWindow = BuildQuestWindow(m, quests);
    m.hub->SpinWheelWindow = BuildSpinWindow(m);
    // Comes last, so that Main becomes active with its menu, timer label and all three windows
    // already set.
    hubObject->SetActive(true);
}

}  // namespace

void RegisterRewardsScene(World& world) {
    // The lambda captures nothing, so it stays valid after this function returns.
    world.RegisterScene(
        kRewardsSceneName, [](World& w, Scene& s) { BuildRewardsScene(w, s); }, 0.2f);
}

// Adds the entry button to a canvas of another scene and returns its object. The link uses the
// same name constant as the registration, so the two cannot drift apart.
SceneObject* AddRewardsHubButton(World& world, SceneObject* canvas) {
    Button* b = kit::UiButton(world, "RewardsButton", canvas,
                              {.caption = "Rewards", .anchor = kBottomRight, .position = {-260, 350},
                               .size = {380, 110}, .face = kGold});
    // Dark text for the gold face; a button without a caption is left as it is.
    if (Text* caption = kit::Caption(*b)) caption->color = kInk;
    auto* link = b->object()->AddComponent<SceneLink>();
    link->sceneName = kRewardsSceneName;
    b->onClick.Bind(link, "Open");
    return b->object();
}

}  // namespace cb
