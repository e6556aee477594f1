// Built-in scenarios of the advertising manager, played on the main menu with the shipped
// settings: a rewarded advert watched and one closed early (the callback runs once, or stays
// pending), the interstitial standing in for the rewarded advert while the game is paused,
// and the app-open advert on returning to the game. Each checks the reports its adverts make.
#include <string>

#include "app/scenario.h"
#include "platform/backends/ad_network.h"
#include "platform/backends/reporting.h"
#include "platform/core/world.h"
#include "services/ads_manager.h"

namespace cb {

namespace {

using Play = ScriptSteps;

// The manager of this run, after the main menu has created it and its adverts have loaded.
AdsManager* Manager(ScenarioRunner& r, Play& play) {
    if (!play.All({"load MainMenu", "wait 10"})) return nullptr;
    AdsManager* ads = AdsManager::instance.get();
    if (!ads || &ads->world() != &r.world()) {
        play.Fail(1, "the main menu holds no advertising manager");
        return nullptr;
    }
    return ads;
}

int Count(ScenarioRunner& r, const char* sink, const char* event) {
    return r.world().reports().SinkNamed(sink)->Count(event);
}

ScenarioResult Rewarded(ScenarioRunner& r) {
    Play play(r);
    AdsManager* ads = Manager(r, play);
    if (!ads) return play.result();
    if (!ads->IsRewardedAdReady()) return {1, "no rewarded advert loaded after 10 s"};
    const int impressions = Count(r, "attribution", "ad_impression");
    int rewards = 0;
    ads->ShowRewardedVideo([&rewards] { ++rewards; });
    if (!play.All({"wait 2.5", "expect advert shown"})) return play.result();
    if (rewards != 0) return {1, "the reward came before the advert ended"};
    if (!play.All({"wait 6", "expect advert none"})) return play.result();
    if (rewards != 1) return {1, "watched to the end, the reward ran " + std::to_string(rewards) + " times"};
    if (Count(r, "attribution", "ad_impression") <= impressions)
        return {1, "the rewarded advert's impression was not reported"};
    r.Say("Watched to the end: the reward ran once and the impression was reported.");

    int early = 0;
    if (!play.All({"wait 10", "ads viewer close"})) return play.result();
    ads->ShowRewardedVideo([&early] { ++early; });
    if (!play.All({"wait 8", "expect advert none", "wait 10"})) return play.result();
    if (early != 0 || rewards != 1) return {1, "an advert closed early granted a reward"};
    if (!AdsManager::NotifyReward || !AdsManager::RewardVideoads)
        return {1, "closed early, the callback should stay pending"};
    AdsManager::NotifyReward = nullptr;  // `early` goes out of scope with this run
    r.Say("Closed early: no reward, the callback stays pending.");
    return play.result();
}

ScenarioResult Fallback(ScenarioRunner& r) {
    Play play(r);
    AdsManager* ads = Manager(r, play);
    if (!ads) return play.result();
    // Nothing loads any more; the two rewarded kinds go first.
    if (!play.All({"ads fill off", "ads rewarded", "wait 9", "ads rewarded", "wait 9",
                   "expect rewards == 2"}))
        return play.result();
    if (ads->IsRewardedAdReady() || ads->IsRewardedInterstitialAdReady() || !ads->IsInterstitialAdReady())
        return {1, "expected only the plain interstitial to be left"};
    r.Say("Only the plain interstitial is left.");

    r.world().SetTimeScale(0.f);  // a pause panel under the advert
    const int impressions = Count(r, "analytics", "ad_impression");
    int rewards = 0;
    ads->ShowRewardedVideo([&rewards] { ++rewards; });
    if (!play.All({"wait 3", "expect advert shown"})) return play.result();
    if (!AdsManager::RewardedInterstitial || !AdsManager::IsDisplayInterstitial || rewards != 0)
        return {1, "the interstitial should be on screen standing in, the reward still to come"};
    // The advert gives back the scale it found: the paused game stays paused.
    if (!play.All({"wait 6", "expect advert none", "expect timescale == 0"})) return play.result();
    r.world().SetTimeScale(1.f);
    if (rewards != 1) return {1, "the stand-in paid " + std::to_string(rewards) + " rewards on close"};
    if (Count(r, "analytics", "ad_impression") <= impressions)
        return {1, "the stand-in's impression was not reported"};
    r.Say("The interstitial stood in and paid on close; the paused game stays paused.");
    return play.result();
}

ScenarioResult AppOpen(ScenarioRunner& r) {
    Play play(r);
    if (!play.All({"load MainMenu", "wait 2", "expect advert shown", "wait 8", "expect advert none"}))
        return play.result();
    r.Say("The run's first app-open advert showed as it loaded.");
    const int clicks = Count(r, "attribution", "ad_click");
    if (!play.All({"clock advance 11", "focus lost", "focus back", "expect advert shown", "wait 8",
                   "clock advance 5", "focus lost", "focus back", "expect advert none"}))
        return play.result();
    r.Say("Back after 11 s: one; back 5 s later: none.");
    if (!play.All({"clock advance 11", "ads viewer click", "call AdsManager.ShowInterstitial",
                   "wait 9", "ads viewer watch", "focus lost", "focus back", "expect advert none",
                   "clock advance 11", "focus lost", "focus back", "expect advert shown"}))
        return play.result();
    if (Count(r, "attribution", "ad_click") <= clicks) return {1, "the click was not reported"};
    r.Say("After a click: none, and the return after that shows one.");
    return play.result();
}

}  // namespace

std::vector<BuiltinScenario> AdsScenarios() {
    return {
        {"ads-rewarded", "A rewarded advert watched rewards once; closed early it stays pending", Rewarded},
        {"ads-fallback", "Only the interstitial ready: it stands in and pays on close", Fallback},
        {"ads-app-open", "Returning to the game: an app-open advert after 10 s, none sooner or after a click",
         AppOpen},
    };
}

}  // namespace cb
