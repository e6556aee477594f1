// Built-in dig-mode scenarios: the scripted player plays the first sale and the catch.
#include <string>

#include "app/scenario.h"
#include "dig/collectable_objects.h"
#include "dig/game_manager.h"
#include "dig/police_patrol.h"
#include "foundation/pref_keys.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

using Play = ScriptSteps;

// Null when the scene has no such object or it lacks the component; DigFirstSale then passes on to
// the next index.
CollectableObjects* Treasure(ScenarioRunner& r, int index) {
    SceneObject* o = r.Resolve("Treasure" + std::to_string(index));
    return o ? o->GetComponent<CollectableObjects>() : nullptr;
}

// Serves the narration alone, so a missing manager or label gives an empty text instead of a
// failure.
std::string MissionTitle(ScenarioRunner& r) {
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->missionTitleText) return gm->missionTitleText->text;
    return "";
}

// Shared start of both scenarios: it ends with the shovel taken and the dig button still hidden.
// The tutorial flag changes only what is said. On false, the failure is already kept in play.
bool OpenTheCell(ScenarioRunner& r, Play& play, bool tutorial) {
    if (!play("load GamePlayPrionDig") || !play("wait 0.5")) return false;
    r.Say(tutorial ? "The cell. Mission: " + MissionTitle(r) : "The cell.");
    if (!play("look Prison_Bed") || !play("press Interact") || !play("frames 2")) return false;
    if (!play("expect active Playercontrol/Digging false")) return false;
    r.Say(tutorial ? "Took the shovel from the bed. Mission: " + MissionTitle(r)
                   : "Took the shovel from the bed.");
    return true;
}

// Digs at a buried treasure until it comes loose, then aims at it until the collect button
// shows. False when it could not be freed.
bool DigOut(ScenarioRunner& r, Play& play, int index, CollectableObjects* t) {
    std::string name = "Treasure" + std::to_string(index);
    // The eight rounds cover both digging and aiming, so a treasure that starts out buried needs
    // at least two. False can also mean that the rounds ran out while play is still ok; the caller
    // has to check play.ok() to tell the two apart.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!t->ispickable) {
            if (!play("look " + name) || !play("click Playercontrol/Digging")) return false;
            // The result is not needed: the next round looks at ispickable again and digs once
            // more if the treasure is still stuck after 2.5 s.
            r.WaitUntil([&] { return t->ispickable; }, 2.5f);
            continue;
        }
        // Aims afresh after the wait and gives the game two frames before the collect button is
        // checked.
        if (!play("wait 1") || !play("look " + name) || !play("frames 2")) return false;
        SceneObject* collect = r.Resolve("Playercontrol/Collect");
        if (collect && collect->activeInHierarchy()) return true;
        // Still half covered: dig beside it once more.
        if (!play("click Playercontrol/Digging") || !play("wait 1.5")) return false;
    }
    return false;
}

// Plays the missions in their order, reading the title after most steps so that the narration
// shows each one moving on. It relies on the keys below being unset, since the final GameScore
// check assumes no earlier earnings.
ScenarioResult DigFirstSale(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::Firsttime, keys::GameScore, keys::CurrentMissionIndex,
                            keys::SalePropAmount}))
        return play.result();
    if (!OpenTheCell(r, play, true)) return play.result();
    if (!play("look Carpet") || !play("press Interact") || !play("frames 2")) return play.result();
    if (!play("expect active Playercontrol/Digging true")) return play.result();
    r.Say("Folded the carpet away; the dig button shows. Mission: " + MissionTitle(r));
    play("wait 2");  // the digging kit gets ready

    // Three treasures fill the bag; the fourth try is refused and finishes that mission.
    int sum = 0, carried = 0;
    // Tries up to six treasures for four collect clicks, which leaves room for two that are absent
    // or will not come loose.
    for (int i = 0; i < 6 && carried < 4 && play.ok(); ++i) {
        CollectableObjects* t = Treasure(r, i);
        if (!t || !t->object()->activeInHierarchy()) continue;
        if (!DigOut(r, play, i, t)) {
            if (!play.ok()) return play.result();
            r.Say("The " + t->ObjectName + " would not come out; digging elsewhere.");
            continue;
        }
        r.Say("Dug out the " + t->ObjectName + ".");
        if (!play("click Playercontrol/Collect") || !play("wait 0.5")) return play.result();
        // The fourth treasure is refused by the full bag, so its price must stay out of the sum,
        // though the click still counts in carried.
        if (carried < 3) {
            sum += t->ObjectPrice;
            r.Say("Collected the " + t->ObjectName + " ($" + std::to_string(t->ObjectPrice) + ").");
        }
        ++carried;
    }
    if (carried < 4) return {1, "fewer than four treasures could be dug out"};
    if (!play("expect active InventoryWarning true")) return play.result();
    r.Say("The bag is full (" + GameManager::instance->BagInvent->text + " carried). Mission: " +
          MissionTitle(r));
    // The notice covers the cell: its "Show me" closes it and points the way to the table.
    if (!play("click InventoryWarning/Ok") || !play("expect active InventoryWarning false"))
        return play.result();
    if (!play("look PlaceTable") || !play("press Interact") || !play("wait 3.5"))
        return play.result();
    r.Say("Laid the loot out on the table. Mission: " + MissionTitle(r));
    // The shovel goes back and the hole is covered before the knock. DigCaught shows the other
    // outcome, when the officer finds the shovel in the player's hand.
    if (!play("look Prison_Bed") || !play("press Interact") || !play("frames 2"))
        return play.result();
    r.Say("Put the shovel back on the bed. Mission: " + MissionTitle(r));
    if (!play("look Carpet/Carpet/Roll") || !play("press Interact") || !play("frames 2"))
        return play.result();
    r.Say("Rolled the carpet back over the hole. Mission: " + MissionTitle(r));
    if (!play("look knock_Door") || !play("press Interact")) return play.result();
    r.Say("Knocked on the cell door.");

    PolicePatrol* patrol = r.world().FindObjectOfType<PolicePatrol>(true);
    // Status 2, not 1: without an officer the scenario cannot be played at all, which says nothing
    // about the sale itself.
    if (!patrol) return {2, "the scene has no police patrol"};
    // Polls the officer's own flag for at most 40 s of game time, 2400 frames, and goes on as soon
    // as it is set.
    if (!r.WaitUntil([&] { return patrol->checkingPrison; }, 40.f))
        return {1, "the officer never reached the cell"};
    r.Say("The officer looked in and waits at the open door.");
    // The order matters: goto only moves the player, so the look that turns towards the officer
    // has to come from the new spot.
    if (!play("goto PoliceObby") || !play("look PoliceObby") || !play("frames 2"))
        return play.result();
    if (!play("expect active salepanel true") || !play("click salepanel/Sell")) return play.result();
    r.Say("Sold the loot to the officer.");
    if (!play("wait 2.5")) return play.result();
    // The score must be 1000 plus the three prices collected: treasures at 50, 80 and 20 make a
    // sum of 150 and an expected GameScore of 1150. The first of these checks to fail ends the
    // scenario.
    if (!play("expect pref Firsttime == 1") ||
        !play("expect pref GameScore == " + std::to_string(1000 + sum)) ||
        !play("expect pref SalePropAmount == 0"))
        return play.result();
    r.world().prefs().Flush();
    // The return value is not tested here because play keeps a failure, and the result returned
    // next carries it.
    play("print pref GameScore");
    return play.result();
}

// Knocks without returning the shovel, then follows the catch in two stages: the officer's caught
// flag first, the paused game after it. It sets Firsttime itself, so DigFirstSale will refuse to
// start on the same store afterwards.
ScenarioResult DigCaught(ScenarioRunner& r) {
    Play play(r);
    // A player who has sold before: the door can be knocked on at once.
    if (!play("pref Firsttime int 1")) return play.result();
    if (!OpenTheCell(r, play, false)) return play.result();
    if (!play("look knock_Door") || !play("press Interact")) return play.result();
    r.Say("Knocked on the door with the shovel in hand.");
    PolicePatrol* patrol = r.world().FindObjectOfType<PolicePatrol>(true);
    if (!patrol) return {2, "the scene has no police patrol"};
    if (!r.WaitUntil([&] { return patrol->caught; }, 40.f))
        return {1, "the officer did not catch the player"};
    r.Say("The officer saw the shovel.");
    // Being caught does not pause the game at once, so this waits up to 15 s more for the time
    // scale to reach 0. WaitUntil plays frames by count, so it still ends if the pause never
    // comes.
    if (!r.WaitUntil([&] { return r.world().timeScale() == 0.f; }, 15.f))
        return {1, "the game never failed"};
    // The time scale is checked again as a script line because WaitUntil adds nothing to the
    // number of met expectations in the summary.
    if (!play("expect active FailPanel true") || !play("expect timescale == 0")) return play.result();
    r.Say("Caught: the failure panel shows and the game is paused.");
    return play.result();
}

}  // namespace

// Only describes the scenarios; nothing is played until RunBuiltin calls an entry's function with
// a runner.
std::vector<BuiltinScenario> DigScenarios() {
    return {
        {"dig-first-sale",
         "from an empty store: take the shovel, fold the carpet, dig, collect, lay out the loot, "
         "knock and sell",
         DigFirstSale},
        {"dig-caught", "the officer finds the shovel in the player's hand", DigCaught},
    };
}

}  // namespace cb
