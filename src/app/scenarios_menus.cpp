// Built-in scenarios of the menus around dig mode: the way from the main menu into the cell,
// and a drill bought and taken up in the cell's shop.
#include <cstdio>
#include <string>

#include "app/scenario.h"
#include "content/dig_scene.h"
#include "content/menu_scene.h"
#include "dig/digging_management.h"
#include "dig/tools_properties.h"
#include "foundation/pref_keys.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/store/pref_store.h"

namespace cb {

namespace {

using Play = ScriptSteps;

bool SceneIs(ScenarioRunner& r, const char* name) {
    // With no active scene the answer is false, so this can be polled while one scene gives way to
    // the next.
    Scene* s = r.world().activeScene();
    return s && s->name() == name;
}

std::string Seconds(double s) {
    char text[32];
    // Rounds to one decimal, so 3.14159 becomes "3.1". snprintf never writes past the buffer and
    // ends the text with a zero.
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

// Walks the menus by clicks alone, checking at each stop both the panel that opens and the choice
// that is stored. The last step shows that SelectMode, stored as 2 by the chapter button, survives
// the loading screen and decides what the player holds in the cell.
ScenarioResult MenuToDig(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::GamePlaySelection, keys::SelectMode, keys::DollSelect,
                            keys::GameScore, keys::Doll(1)}))
        return play.result();

    // The menu is the first scene: its services ask for the remote configuration, which the
    // police countdown of the cell reads. Its answer comes in real time.
    if (!play.All({"load MainMenu", "await 5", "expect scene MainMenu",
                   "expect active MenuCanvas/MainMenupanel true"}))
        return play.result();
    r.Say("The main menu.");

    if (!play.All({"click MenuCanvas/MainMenupanel/Playbtn",
                   "expect active MenuCanvas/Modepanel true",
                   "expect active MenuCanvas/MainMenupanel false"}))
        return play.result();
    r.Say("Pressed Play: the four chapters.");
    // "Advert coming up" counts down over the chapters, then its interstitial plays: the
    // chapters are in reach once both have gone.
    if (!play.All({"wait 4", "expect active AdCountdownCanvas/InterstitialMatching false",
                   "wait 6", "expect advert none"}))
        return play.result();

    // A price of "0", a visible select button and a hidden buy button together show that the
    // prisoner is free. One of them alone could be right while the panel still asked for money.
    if (!play.All({"click MenuCanvas/Modepanel/Mode2", "expect pref SelectMode == 2",
                   "expect active MenuCanvas/CharacterSelectionPanel true",
                   "expect active SelectionPlayer true",
                   "expect text MenuCanvas/CharacterSelectionPanel/CashRequired \"0\"",
                   "expect active MenuCanvas/CharacterSelectionPanel/Selectbtn true",
                   "expect active MenuCanvas/CharacterSelectionPanel/CarsBuy false"}))
        return play.result();
    r.Say("Chose chapter 2: the prisoner selection shows prisoner 0, free to select.");

    if (!play.All({"click MenuCanvas/CharacterSelectionPanel/Selectbtn",
                   "expect pref DollSelect == 0", "expect active MenuCanvas/ItemSelection true"}))
        return play.result();
    r.Say("Selected prisoner 0: ready to dig.");

    if (!play.All({"click MenuCanvas/ItemSelection/Play", "expect scene LoadScene"}))
        return play.result();
    r.Say("Pressed Play: the loading screen.");

    // Unscaled time is used, so the reported figure does not depend on the game's time scale. The
    // wait below gives up after 15 s.
    const double started = r.world().time().unscaledTime;
    if (!r.WaitUntil([&] { return SceneIs(r, kDigSceneName); }, 15.f))
        return {1,
                "the loading screen did not open " + std::string(kDigSceneName) + " within 15 s"};
    r.Say("The cell opened after " + Seconds(r.world().time().unscaledTime - started) +
          " s of loading.");

    // Two frames pass before the objects are checked, which lets the newly opened scene settle
    // into its chapter.
    if (!play.All({"frames 2", "expect pref SelectMode == 2",
                   "expect active MainPlayer/PlayerCamera/Bombstart true",
                   "expect active MainPlayer/PlayerCamera/Toolparent false"}))
        return play.result();
    r.Say("Chapter 2: the bombs wait to be set, the tools are put away.");
    return {};
}

ScenarioResult ShopDrill(ScenarioRunner& r) {
    using namespace menu_catalogue;
    Play play(r);
    if (!play.RequireUnset({keys::UnlockedDrill(1), keys::SelectToolDrill, keys::Tooltype}))
        return play.result();

    // The price comes from the catalogue and is used for the cash, the label and the text of the
    // steps. Because the cash equals the price, buying must leave exactly 0: with a price of 500,
    // 500 - 500 = 0. A changed catalogue price needs no change here.
    const std::string price = std::to_string(kDrillPrices[1]);
    // The || chain stops at the first step that fails, and play.result() then reports that step.
    // The cash is stored before the load so that the cell opens with it.
    if (!play("pref GameScore int " + price) || !play("load GamePlayPrionDig") ||
        !play.All({"frames 2", "expect scene GamePlayPrionDig", "expect active Shoppanel false"}))
        return play.result();
    r.Say("The cell, with " + price + " in cash: the price of drill 1.");

    // Walk toward the shop corner until its zone opens the shop.
    if (!play("look ShopPoint")) return play.result();
    SceneObject* shop = r.Resolve("Shoppanel");
    if (!shop) return {2, "the dig scene has no Shoppanel"};
    // The axis is held by hand instead of by a script step, because the walk has to last until the
    // shop opens and not for a fixed time. It is set back to 0 before the result is tested, so a
    // failed walk does not leave the player moving either.
    r.world().input().SetAxis("Vertical", 1);
    const bool opened = r.WaitUntil([&] { return shop->activeInHierarchy(); }, 3.f);
    r.world().input().SetAxis("Vertical", 0);
    if (!opened) return {1, "walking into the shop corner did not open the shop"};
    if (!play.All({"frames 2", "expect active Shoppanel/ShopScreens0 true"})) return play.result();
    r.Say("Walked into the shop corner: the shop opens on the shovels.");

    if (!play.All({"click Shoppanel/TopScreens1", "expect active Shoppanel/ShopScreens1 true",
                   "expect pref Tooltype == 1"}) ||
        !play("expect text Shoppanel/ShopScreens1/costTexts1 \"" + price + "\""))
        return play.result();
    r.Say("The drill tab: drill 1 costs " + price + ".");

    // Buying must take the cash, store the unlock and change the label. Selecting is a separate
    // click, which is why the equipped drill is checked in the next step.
    if (!play.All({"click Shoppanel/ShopScreens1/buyButtons1", "expect pref GameScore == 0",
                   "expect pref UnlockedDrill_1 == 1",
                   "expect text Shoppanel/ShopScreens1/costTexts1 \"Unlocked\""}))
        return play.result();
    r.Say("Bought drill 1; the cash is spent.");

    if (!play.All({"click Shoppanel/ShopScreens1/selectButtons1",
                   "expect pref SelectToolDrill == 1", "expect pref Tooltype == 1",
                   "expect pref GameScore == 0", "expect active Shoppanel false",
                   "expect active MainPlayer/PlayerCamera/Toolparent/Drill/DrillModels/Drill1 true"}))
        return play.result();
    // The stored choice and the visible model do not prove which tool digs. This compares the
    // active toolspec with the ToolsProperties on entry 1 of Toolls, the drill. The size is tested
    // before the entry is read, and a missing tool or toolspec fails the check.
    DiggingManagement* digging = DiggingManagement::instance.get();
    SceneObject* drill = digging && digging->Toolls.size() > 1 ? digging->Toolls[1].get() : nullptr;
    if (!drill || !digging->toolspec ||
        digging->toolspec.get() != drill->GetComponent<ToolsProperties>())
        return {1, "the digging tool is not the drill after selecting drill 1"};
    r.Say("Selected drill 1: the shop closes and the " + digging->toolspec->Toolname +
          " is the digging tool.");
    return {};
}

}  // namespace

std::vector<BuiltinScenario> MenuScenarios() {
    // The names are what a scenario is listed under, each with its description and function. Both
    // scenarios need their own stored keys to be unset at the start.
    return {
        {"menu-to-dig",
         "from an empty store: Play, chapter 2, prisoner 0, the loading screen, the cell with "
         "its bombs waiting",
         MenuToDig},
        {"shop-drill",
         "with the price of drill 1 in cash: open the cell's shop, buy drill 1 and dig with it",
         ShopDrill},
    };
}

}  // namespace cb
