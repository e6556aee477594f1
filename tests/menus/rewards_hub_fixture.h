/*
 * Builds a complete rewards screen in code, so that tests drive real components inside a World.
 * SetUp sets the clock before the test body runs; the test then calls Build, after storing any
 * preferences the components should find when they start. Build creates and wires the objects in
 * one open batch, closes it and steps the world once, which leaves the screen ready for input. The
 * helpers read the outcome back from the same world: stored cash, log lines, active objects and
 * day rows.
 */
#pragma once
// A rewards hub built by hand for the tests: the hub with its menu panel and timer label, the
// daily window with seven days, the quest manager and window (rows from a template), the spin
// wheel with eight slots and a peg per slot, and the sound player. The device clock is set by
// hand to 12/24/2026 09:00:00 local time before the hub is made.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/pref_keys.h"
#include "menus/daily_rewards.h"
#include "menus/date_time_text.h"
#include "menus/quests.h"
#include "menus/sound_controller.h"
#include "menus/spin_wheel.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb::test {

// Seconds since 1970: midnight of that day is 1798070400, and 9 x 3600 = 32400 more gives nine
// o'clock. The next midnight is 15 hours away, so a test has to advance the clock by at least
// 54000 seconds to reach the next date.
inline constexpr int64_t kStart = 1798102800;  // 2026-12-24 09:00:00
inline constexpr int kDays = 7;
// Indexed from zero, while days count from one. The seven amounts all differ, so a payment for the
// wrong day shows up as the wrong cash.
inline constexpr int kDayCounts[kDays] = {100, 200, 300, 400, 500, 750, 1000};
inline constexpr int kSlots = 8;
// The amounts differ from slot to slot, so the cash paid identifies the slot that paid it.
inline constexpr int kSlotCounts[kSlots] = {50, 100, 150, 200, 250, 300, 400, 500};

// The component pointers are null until Build has run. They own nothing: the objects belong to
// `world`, so a pointer must not be used after its object is destroyed.
class RewardsHubTest : public ::testing::Test {
protected:
    // Quests: 0 COLLECT_DAILY_REWARDS max 3, 1 COMPLETE_MISSION max 3, 2 DESTROY_ENEMY max 5,
    // 3 UPGRADE_HERO max 1.
    std::vector<Quest> Quests() const {
        // Each id equals the quest's index in the list. The reward counts 30, 10, 20 and 5 differ,
        // so the cash received tells which quest was claimed.
        return {{0, QuestGoals::COLLECT_DAILY_REWARDS, 3, "Collect 3 daily rewards", {.count = 30}},
                {1, QuestGoals::COMPLETE_MISSION, 3, "Finish 3 missions", {.count = 10}},
                {2, QuestGoals::DESTROY_ENEMY, 5, "Destroy 5 enemies", {.count = 20}},
                {3, QuestGoals::UPGRADE_HERO, 1, "Upgrade your hero", {.count = 5}}};
    }

    void SetUp() override { world.device().SetWallClock(kStart, 0); }

    // Creates a new child object for the component. Where two components must share one object, as
    // the needle and its volume do, Build calls AddComponent on that object itself.
    template <class T>
    T* Add(const std::string& name, SceneObject* parent) {
        return world.CreateObject(name, parent)->AddComponent<T>();
    }
    SceneObject* Obj(const std::string& name, SceneObject* parent) {
        return world.CreateObject(name, parent);
    }

    // Builds the hub; `slots` rewards on the wheel.
    void Build(int slots = kSlots) {
        // Components get their references only after AddComponent, so the batch must stay open
        // until the last field is set; otherwise they would start with empty fields.
        world.BeginBatch();
        SceneObject* root = Obj("Rewards", nullptr);
        sound = Add<SoundController>("SoundController", root);
        // The sounds are looked up by these exact names, so a renamed sound has to be changed here
        // as well as where it is played.
        for (const char* name : {"collection", "spin_win", "spin_tuk"})
            sound->sounds.emplace_back(name, 0.5f);

        quests = Add<QuestManager>("QuestManager", root);
        quests->quests = Quests();

        menu = Obj("MainMenu", root);
        timer = Add<Text>("rewardTimerText", menu);

        // Daily window.
        SceneObject* d = Obj("DailyRewardsWindow", root);
        daily = d->AddComponent<DailyRewardsWindow>();
        daily->ClaimButton = Add<Button>("ClaimButton", d);
        // The handler is bound by its name as text, so the compiler will not notice if the method
        // is renamed.
        daily->ClaimButton->onClick.Bind(daily, "OnClickClaimButton");
        SceneObject* result = Obj("ResultPanel", d);
        daily->ResultPanel = result;
        daily->ResultIcon = Add<Image>("ResultIcon", result);
        daily->ResultCount = Add<Text>("ResultCount", result);
        for (int k = 0; k < kDays; ++k) {
            // The first pass gives day 1 with 100 coins, the last gives day 7 with 1000.
            daily->rewards.push_back({.icon = {"coin"}, .count = kDayCounts[k], .day = k + 1});
            SceneObject* r = Obj("Day" + std::to_string(k + 1), d);
            auto* row = r->AddComponent<DailyRewardItem>();
            row->Icon = Add<Image>("Icon", r);
            row->CountText = Add<Text>("CountText", r);
            row->DayPanel = Add<Image>("DayPanel", r);
            row->GreenPanel = Obj("GreenPanel", r);
            row->Glow = Obj("Glow", r);
            row->TickMark = Obj("TickMark", r);
            // Rows are appended in day order; Row() relies on that to turn a day into an index.
            daily->rewardItemComponents.emplace_back(row);
        }

        // Quest window.
        SceneObject* q = Obj("QuestWindow", root);
        questWindow = q->AddComponent<QuestWindow>();
        questWindow->DataList = Add<DataList>("DataList", q);
        SceneObject* claiming = Obj("RewardClaimingPanel", q);
        questWindow->RewardClaimingPanel = claiming;
        questWindow->RewardClaimingIcon = Add<Image>("RewardClaimingIcon", claiming);
        questWindow->RewardClaimingCount = Add<Text>("RewardClaimingCount", claiming);
        // The lambda captures nothing and builds in the world it is handed, so each call makes a
        // fresh, independent row.
        questWindow->QuestItemTemplate = Prefab{"QuestItem", [](World& w) {
            SceneObject* o = w.CreateObject("QuestItem");
            auto* item = o->AddComponent<QuestItem>();
            item->BG = o->AddComponent<Image>();
            item->ClaimedLabel = w.CreateObject("ClaimedLabel", o);
            item->GoButton = w.CreateObject("GoButton", o);
            item->ClaimButton = w.CreateObject("ClaimButton", o);
            item->DescriptionText = w.CreateObject("DescriptionText", o)->AddComponent<Text>();
            item->ProgressText = w.CreateObject("ProgressText", o)->AddComponent<Text>();
            item->RewardCountText = w.CreateObject("RewardCountText", o)->AddComponent<Text>();
            item->RewardIcon = w.CreateObject("RewardIcon", o)->AddComponent<Image>();
            SceneObject* bar = w.CreateObject("ProgressBar", o);
            item->ProgressBar = bar->AddComponent<ProgressBar>();
            // The bar and its slider sit on one object, but the link between them still has to be
            // set by hand.
            item->ProgressBar->slider = bar->AddComponent<Slider>();
            return o;
        }};

        // Spin wheel.
        SceneObject* s = Obj("SpinWheelWindow", root);
        spin = s->AddComponent<SpinWheelController>();
        SceneObject* wheel = Obj("Wheel", s);
        spin->Wheel = wheel;
        for (int i = 0; i < slots; ++i) {
            // The remainder keeps the index inside the table if a test asks for more than eight
            // slots: a ninth would pay 50 again.
            spin->rewards.push_back({.icon = {"coin"}, .count = kSlotCounts[i % kSlots]});
            auto* label = Add<RewardItemComponent>("Reward" + std::to_string(i), wheel);
            label->CountText = Add<Text>("CountText", &label->gameObject());
            // Labels and rewards are appended in the same pass, so one index serves both lists.
            spin->rewardItemComponents.emplace_back(label);
        }
        SceneObject* needleObject = Obj("Needle", s);
        needle = needleObject->AddComponent<Needle>();
        volume = needleObject->AddComponent<NeedleVolume>();
        volume->Wheel = wheel;
        // There are eight pegs whatever `slots` is; a seven-slot wheel gets the same ring.
        for (int i = 0; i < kSlots; ++i) {
            // Pegs between the slots, at 22.5 + i x 45 degrees on the wheel.
            const float a = (22.5f + 45.f * i) * 3.14159265f / 180.f;
            SceneObject* peg = Obj("Peg" + std::to_string(i), wheel);
            // Positions are local to the wheel, so the pegs turn with it. Peg 0, at 22.5 degrees
            // and radius 300, lies at about (277, 115).
            peg->SetLocalPosition({300 * std::cos(a), 300 * std::sin(a), 0});
            volume->pegs.emplace_back(peg);
        }
        // The volume starts disabled; a spin enables it and its end disables it again.
        volume->SetEnabled(false);
        spin->SpinWheelArrowCollider = volume;
        SceneObject* spinResult = Obj("ResultPanel", s);
        spin->ResultPanel = spinResult;
        spin->ResultIcon = Add<Image>("ResultIcon", spinResult);
        spin->ResultCount = Add<Text>("ResultCount", spinResult);

        hub = Add<Main>("Main", root);
        hub->MainMenu = menu;
        hub->DailyRewardsWindow = daily;
        hub->QuestWindow = questWindow;
        hub->SpinWheelWindow = spin;
        hub->rewardTimerText = timer;
        // The quest and wheel windows are hidden while the batch is still open, so they begin
        // closed. The daily window is left active.
        q->SetActive(false);
        s->SetActive(false);
        world.EndBatch();
        world.Step();
    }

    [[nodiscard]] int Cash() { return world.prefs().GetInt(keys::GameScore, 0); }
    // Asks about the whole hierarchy, so an object under a hidden parent counts as inactive even
    // if its own flag is set.
    [[nodiscard]] bool Active(const Ref<SceneObject>& o) const { return o && o->activeInHierarchy(); }
    [[nodiscard]] bool Logged(std::string_view line) { return world.log().Contains(line); }
    [[nodiscard]] bool WarnedAbout(std::string_view part) {
        for (const auto& l : world.log().Lines())
            if (l.level == LogLevel::Warning && l.text.find(part) != std::string::npos) return true;
        return false;
    }
    // Takes days 1 to 7. Day 0 would become a huge index after the cast to size_t.
    DailyRewardItem& Row(int day) { return *daily->rewardItemComponents[static_cast<size_t>(day - 1)]; }
    void AdvanceClock(int64_t seconds) { world.device().AdvanceWallClock(seconds); }

    World world;
    SoundController* sound = nullptr;
    QuestManager* quests = nullptr;
    Main* hub = nullptr;
    DailyRewardsWindow* daily = nullptr;
    QuestWindow* questWindow = nullptr;
    SpinWheelController* spin = nullptr;
    Needle* needle = nullptr;
    NeedleVolume* volume = nullptr;
    SceneObject* menu = nullptr;
    Text* timer = nullptr;
};

}  // namespace cb::test
