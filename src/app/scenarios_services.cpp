// Built-in scenarios of the services: the first start's consent screen into the splash and
// the main menu, and the no-internet panel while the device is offline.
#include <string>

#include "app/scenario.h"
#include "content/first_scene.h"
#include "foundation/pref_keys.h"
#include "platform/core/world.h"

namespace cb {

namespace {

using Play = ScriptSteps;

// Live objects of that name in every loaded scene, the long-lived ones included.
int CountObjects(World& world, std::string_view name) {
    int n = 0;
    for (SceneObject* o : world.objects())
        if (!o->destroyed() && o->name() == name) ++n;
    return n;
}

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

    if (!play.All({"wait 3", "expect scene MainMenu"})) return play.result();
    r.Say("The splash's bar filled and opened the main menu.");

    if (!play.All({"load Splash", "frames 1", "expect active ConsentCanvas/UserSplash true",
                   "expect active ConsentCanvas/ConsentUntick false", "wait 3",
                   "expect scene MainMenu"}))
        return play.result();
    for (const char* name : {"AdsManager", "FirebaseManager", "SolarEngineMMP", "NetCheck"})
        if (CountObjects(r.world(), name) != 1)
            return {1, std::string("expected one ") + name + " after the second start, found " +
                           std::to_string(CountObjects(r.world(), name))};
    r.Say("A later start goes straight to the splash, with the same single set of services.");
    return play.result();
}

ScenarioResult OfflinePanel(ScenarioRunner& r) {
    Play play(r);
    if (!play.All({"load MainMenu", "online false", "wait 2.9",
                   "expect active NoInternetCanvas false", "wait 0.2",
                   "expect active NoInternetCanvas/NoInternetPanel true",
                   "expect log \"No Internet - Panel Shown\"", "wait 60"}))
        return play.result();
    if (CountObjects(r.world(), "NoInternetCanvas") != 1)
        return {1, "expected one no-internet panel after a minute offline, found " +
                       std::to_string(CountObjects(r.world(), "NoInternetCanvas"))};
    r.Say("Offline: one panel at the first check, still one a minute later.");

    if (!play.All({"load RewardsHub", "wait 1", "expect active NoInternetCanvas true",
                   "online true", "wait 3", "expect active NoInternetCanvas false",
                   "expect log \"Internet Back - Panel Hidden\""}))
        return play.result();
    r.Say("The panel stayed across a scene load and went at the first check online.");
    return play.result();
}

}  // namespace

std::vector<BuiltinScenario> ServicesScenarios() {
    return {
        {"first-run-consent",
         "First start: consent panel, agree, splash, main menu; a later start goes to the splash",
         FirstRunConsent},
        {"offline-panel", "Offline: exactly one no-internet panel; online again: none",
         OfflinePanel},
    };
}

}  // namespace cb
