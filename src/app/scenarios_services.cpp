// Built-in scenarios of the services: the first start's consent screen into the splash and
// the main menu, the no-internet panel while the device is offline, the doubled sale through
// a rewarded advert, placements switched by the remote configuration, adverts switched off
// remotely, and the dig cell's reward codes and coin grants.
#include <string>

#include "app/scenario.h"
#include "content/first_scene.h"
#include "dig/police_activation.h"
#include "foundation/pref_keys.h"
#include "foundation/remote_configuration_setting.h"
#include "platform/core/world.h"

namespace cb {

namespace {

using Play = ScriptSteps;

// Live objects of that name in every loaded scene, the long-lived ones included.
int CountObjects(World& world, std::string_view name) {
    // Objects marked destroyed can still be in the world's list, so they are skipped; otherwise
    // one being replaced would count twice.
    int n = 0;
    for (SceneObject* o : world.objects())
        if (!o->destroyed() && o->name() == name) ++n;
    return n;
}

// Goes through the starts in one world, each building on the stored consent of the one before:
// none yet, given, then withdrawn. The blocks therefore cannot be reordered.
ScenarioResult FirstRunConsent(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::ConsentAd})) return play.result();
    if (!play.All({"load Splash", "frames 1", "expect active ConsentCanvas/ConsentUntick true",
                   "expect active ConsentCanvas/UserSplash false", "wait 5",
                   "expect scene Splash"}))
        return play.result();
    r.Say("First start: the consent panel waits, the splash stays hidden.");

    if (!play.All({"click ConsentCanvas/ConsentUntick/TickBox",
                   "expect active ConsentCanvas/ConsentTick true",
                   "click ConsentCanvas/ConsentTick/AgreeButton", "expect pref ConsentAd == 1",
                   "expect active ConsentCanvas/UserSplash true",
                   "expect active ConsentCanvas/ConsentTick false"}))
        return play.result();
    r.Say("Ticked and agreed: consent stored, the splash shows.");

    // The request is bracketed around one second: absent from the log after 0.9 s, present after
    // 0.9 + 0.2 = 1.1 s. The absence is read straight from the log and has to come first, before
    // the line can have been written.
    constexpr const char kAsked[] = "AdsConsentFirstController: app-open advert asked for";
    if (!play.All({"wait 0.9"})) return play.result();
    if (r.world().log().Contains(kAsked)) return {1, "the app-open advert was asked for early"};
    if (!play("wait 0.2") || !play(std::string("expect log \"") + kAsked + "\""))
        return play.result();
    r.Say("A second after the splash appeared: the app-open advert was asked for.");
    if (!play.All({"wait 2", "expect scene MainMenu"})) return play.result();
    r.Say("The splash's bar filled and opened the main menu.");

    // The main menu's interstitial, then the app-open advert asked for a second in, play: the
    // splash's bar waits behind them (game time stands still behind a full-screen advert).
    if (!play.All({"load Splash", "frames 1", "expect active ConsentCanvas/UserSplash true",
                   "expect active ConsentCanvas/ConsentUntick false", "wait 1.5",
                   "expect advert shown", "expect scene Splash", "wait 12.5",
                   "expect scene MainMenu"}))
        return play.result();
    // Splash has been loaded twice by now. A service that survives loads and is also created by
    // the scene would count 2, and one lost in the load 0, so exactly 1 is required.
    for (const char* name : {"AdsManager", "FirebaseManager", "SolarEngineMMP", "NetCheck"})
        if (CountObjects(r.world(), name) != 1)
            return {1, std::string("expected one ") + name + " after the second start, found " +
                           std::to_string(CountObjects(r.world(), name))};
    r.Say("A later start goes straight to the splash, with the same single set of services.");
    // The menu's interstitial plays over it and takes every press until it ends.
    if (!play.All({"wait 9", "expect advert none", "load Splash", "frames 1",
                   "click ConsentCanvas/UserSplash/WithdrawButton",
                   "expect pref ConsentAd == 0", "load Splash", "frames 1",
                   "expect active ConsentCanvas/ConsentUntick true",
                   "expect active ConsentCanvas/UserSplash false"}))
        return play.result();
    r.Say("Consent withdrawn on the splash: the next start asks again.");
    return play.result();
}

ScenarioResult OfflinePanel(ScenarioRunner& r) {
    Play play(r);
    // The first connection check is bracketed around 3 s: no panel at 2.9 s, a panel at 2.9 + 0.2
    // = 3.1 s. The minute that follows gives later checks time to add a second panel if they were
    // going to.
    if (!play.All({"load MainMenu", "online false", "wait 2.9",
                   "expect active NoInternetCanvas false", "wait 0.2",
                   "expect active NoInternetCanvas/NoInternetPanel true",
                   "expect log \"No Internet - Panel Shown\"", "wait 60"}))
        return play.result();
    // An "expect active" step would not tell one panel from several of the same name, so the
    // objects are counted.
    if (CountObjects(r.world(), "NoInternetCanvas") != 1)
        return {1, "expected one no-internet panel after a minute offline, found " +
                       std::to_string(CountObjects(r.world(), "NoInternetCanvas"))};
    r.Say("Offline: one panel at the first check, still one a minute later.");

    // The canvas has to outlive the load of another scene. Once online, the advert comes up within
    // 3 s, and the further 6 s let it end before the panel is expected to be gone.
    if (!play.All({"load RewardsHub", "wait 1", "expect active NoInternetCanvas true",
                   "online true", "wait 3", "expect advert shown", "wait 6",
                   "expect active NoInternetCanvas false",
                   "expect log \"Internet Back - Panel Hidden\""}))
        return play.result();
    r.Say("The panel stayed across a scene load and went at the first check online (after the "
          "run's first app-open advert, held back offline, had played).");
    return play.result();
}

ScenarioResult RewardDoubleSale(ScenarioRunner& r) {
    Play play(r);
    // The checks below compare absolute amounts of cash and loot, so values kept from an earlier
    // run would make them fail for no fault of the sale.
    if (!play.RequireUnset({keys::GameScore, keys::SalePropAmount, keys::Firsttime}))
        return play.result();
    if (!play.All({"load MainMenu", "wait 10", "load GamePlayPrionDig", "wait 0.5",
                   "look Prison_Bed", "press Interact", "frames 2", "look Carpet",
                   "press Interact", "frames 2", "wait 2.5", "look Treasure0",
                   "click Playercontrol/Digging", "wait 3", "look Treasure0", "frames 2",
                   "click Playercontrol/Collect", "wait 0.5",
                   "expect pref SalePropAmount == 250", "expect pref GameScore == 0"}))
        return play.result();
    r.Say("One treasure collected: a sale worth 250, no cash yet.");
    // The cash is set to 400 first because tripling zero would show nothing. It also tells two
    // rewards apart: tripled cash gives 1200, while adding twice the 250 sale would give 900. One
    // second after the press the cash must still be 400, so the press alone pays nothing.
    if (!play.All({"pref GameScore int 400", "goto SalePoint", "look SalePoint",
                   "axis Vertical 1 0.6", "expect active GameCanvas/Salepanel true",
                   "click GameCanvas/Salepanel/DoubleSale", "wait 1",
                   "expect pref GameScore == 400", "wait 2", "expect advert shown"}))
        return play.result();
    r.Say("With 400 cash, at the sale corner, \"Double it\": the rewarded advert plays; "
          "nothing paid yet.");
    // The second look, 10 s later, catches a reward paid twice, which would have raised the cash
    // beyond 1200. The 250 stays because the advert's reward does not sell the loot.
    if (!play.All({"wait 8", "expect advert none", "expect pref GameScore == 1200",
                   "expect pref SalePropAmount == 250", "wait 10",
                   "expect pref GameScore == 1200"}))
        return play.result();
    r.Say("Watched to the end: the cash tripled (400 to 1200) once, by the game manager's "
          "doubled reward; the loot is still to sell.");
    return play.result();
}

ScenarioResult PlacementFlags(ScenarioRunner& r) {
    Play play(r);
    // Each body is sent before the press that opens the panel, so the panel opens under the new
    // switches. IsShowAllAds is repeated as true in each one because a body without it turns
    // adverts off altogether, as AdsOff shows; that would hide the effect of the placement's own
    // switch.
    if (!play.All({"load MainMenu", "await 5", "wait 10",
                   "remote body {\"IsShowAllAds\": true, \"IsExitAds\": false}",
                   "click MenuCanvas/MainMenupanel/Exit", "expect active MenuCanvas/Exitpanel true",
                   "wait 4", "expect advert none"}))
        return play.result();
    r.Say("Exit placement switched off remotely: the exit panel shows no interstitial.");
    // The loading overlay lies over the exit question until it is full (8.3 s).
    if (!play.All({"wait 4.5", "click MenuCanvas/Exitpanel/QuitNo",
                   "remote body {\"IsShowAllAds\": true, \"IsExitAds\": true}",
                   "click MenuCanvas/MainMenupanel/Exit", "wait 4", "expect advert shown",
                   "wait 8", "expect advert none"}))
        return play.result();
    r.Say("Switched on: the exit panel shows one interstitial, which then closes.");
    // The pause switch is on and IsOtherAds off, so an advert here would mean that pausing obeys
    // the wrong switch.
    if (!play.All({"load GamePlayPrionDig", "wait 0.5",
                   "remote body {\"IsShowAllAds\": true, \"IsPauesAds\": true, \"IsOtherAds\": false}",
                   "click Playercontrol/PauseButton", "expect active GameCanvas/PausePanel true",
                   "wait 4", "expect advert none"}))
        return play.result();
    r.Say("\"IsOtherAds\" off: pausing the dig game shows none, whatever the pause switch says.");
    // The game is resumed first so that PauseButton opens the panel afresh. The body leaves
    // IsPauesAds out and the advert still comes, which with the step before shows that IsOtherAds
    // decides.
    if (!play.All({"click GameCanvas/PausePanel/Resume",
                   "remote body {\"IsShowAllAds\": true, \"IsOtherAds\": true}",
                   "click Playercontrol/PauseButton", "wait 4", "expect advert shown", "wait 8",
                   "expect advert none"}))
        return play.result();
    r.Say("On: pausing shows one.");
    return play.result();
}

ScenarioResult AdsOff(ScenarioRunner& r) {
    Play play(r);
    if (!play.All({"load MainMenu", "await 5", "wait 10", "remote body {\"policemin\": 90}",
                   "expect log \"Using remote configuration values.\""}))
        return play.result();
    // Read only after the log line has confirmed that the values were applied. The body named no
    // advert switch, so IsShowAllAds must be false; 90 is exact as a float, so a plain comparison
    // works.
    const RemoteConfigurationSetting* remote = RemoteConfigurationSetting::instance.get();
    if (!remote || remote->policemintset != 90.f || RemoteConfigurationSetting::IsShowAllAds)
        return {1, "the answer should give a 90 s countdown and switch the adverts off"};
    r.Say("A server answer with only \"policemin\": 90 s of countdown, every advert switch off.");
    // The two waits before QuitNo add up to 4 + 4.5 = 8.5 s, just past the 8.3 s for which the
    // loading overlay covers the exit question; an earlier press would not reach it.
    if (!play.All({"click MenuCanvas/MainMenupanel/Exit", "wait 4", "expect advert none",
                   "wait 4.5", "click MenuCanvas/Exitpanel/QuitNo", "click MenuCanvas/MainMenupanel/Playbtn",
                   "wait 4", "expect active AdCountdownCanvas/InterstitialMatching false",
                   "expect advert none", "clock advance 11", "focus lost", "focus back", "wait 1",
                   "expect advert none"}))
        return play.result();
    r.Say("No interstitial from the exit panel or the countdown, no app-open advert on return.");
    // Rewarded adverts do not depend on the switches turned off above. The count must be exactly
    // 1, so neither a lost nor a repeated reward passes.
    if (!play.All({"ads rewarded", "wait 3", "expect advert shown", "wait 8", "expect advert none",
                   "expect rewards == 1"}))
        return play.result();
    r.Say("The rewarded advert still plays and pays.");
    return play.result();
}

ScenarioResult RewardCodes(ScenarioRunner& r) {
    Play play(r);
    if (!play.RequireUnset({keys::GameScore})) return play.result();
    if (!play.All({"load MainMenu", "wait 10", "load GamePlayPrionDig", "wait 0.5"}))
        return play.result();
    // Fetched after the dig scene has loaded, as the countdown belongs to it. The pointer is used
    // across the next steps, which load no other scene.
    const PoliceActivation* police = PoliceActivation::instance.get();
    if (!police) return {1, "the dig cell has no police countdown"};
    const float before = police->policebacktime;  // held still until the first sale
    if (!play.All({"call RewardedLoadingAds.setvalue 3", "expect pref Reward == 3",
                   "expect log \"ENTER??3\"", "wait 3", "expect advert shown", "wait 8",
                   "expect advert none"}))
        return play.result();
    // The exact comparison holds only because the countdown stands still: otherwise the 11 s of
    // waiting since the first reading would have been taken off. A sale added before this point
    // would break it.
    if (police->policebacktime != before + PoliceActivation::kAddSeconds)
        return {1, "code 3 should add " + std::to_string(PoliceActivation::kAddSeconds) +
                       " s to the police countdown"};
    r.Say("Code 3 from the first moment of play: stored, its advert watched, 30 s more.");
    // The amounts paid are half of what the names say: 0 + 500 = 500, then 500 + 1000 = 1500. Each
    // 11 s wait covers both the delay before the advert and the advert itself.
    if (!play.All({"call RewardedVideoAdz.CoinReward_1000", "wait 11", "expect pref GameScore == 500",
                   "call RewardedVideoAdz.CoinReward_2000", "wait 11",
                   "expect pref GameScore == 1500"}))
        return play.result();
    r.Say("CoinReward_1000 paid 500, CoinReward_2000 1000.");
    // Going offline blocks CoinReward_2000 but not code 1, so the cash goes from 1500 to 2500. Had
    // the blocked call paid as well, it would read 3500. Code 7 then leaves both the screen and
    // the cash as they were.
    if (!play.All({"online false", "call RewardedVideoAdz.CoinReward_2000", "wait 3",
                   "expect advert none", "call RewardedLoadingAds.setvalue 1", "wait 3",
                   "expect advert shown", "wait 8", "expect pref GameScore == 2500",
                   "call RewardedLoadingAds.setvalue 7", "wait 3", "expect advert none",
                   "expect pref GameScore == 2500"}))
        return play.result();
    r.Say("Offline only the gameplay coin reward asked (1000 more); code 7 did nothing.");
    return play.result();
}

}  // namespace

// An entry pairs the scenario's name and description with its function; the description is plain
// text and has to be kept in step with the checks by hand.
std::vector<BuiltinScenario> ServicesScenarios() {
    return {
        {"first-run-consent",
         "First start: consent panel, agree, splash, main menu; later the splash; withdrawn, the panel",
         FirstRunConsent},
        {"offline-panel", "Offline: exactly one no-internet panel; online again: none",
         OfflinePanel},
        {"reward-double-sale",
         "A watched rewarded advert for the doubled sale: the cash tripled, once",
         RewardDoubleSale},
        {"placement-flags",
         "The exit and dig-pause interstitials follow their remote switches: off none, on one",
         PlacementFlags},
        {"ads-off", "Adverts switched off remotely: no interstitial or app-open advert; rewarded ones pay",
         AdsOff},
        {"reward-codes",
         "The cell's reward codes and coin grants: police time, 500 and 1000, offline only code 1",
         RewardCodes},
    };
}

}  // namespace cb
