/*
 * Runs the consent screen: its buttons swap two panels and write a stored consent value, and both
 * a fresh agreement and a start with consent already stored lead to one delayed request for an
 * app-open advert. Enabled screens register themselves in a static list, which ConsentQuestionOpen
 * reads so that the advertising manager can hold its adverts back while a panel is up. The list is
 * shared between worlds, so an entry has to go when its screen is disabled or destroyed.
 */
#include "services/ads_consent_first_controller.h"

#include <algorithm>

#include "foundation/pref_keys.h"
#include "foundation/scene_refs.h"
#include "platform/backends/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/pref_store.h"

namespace cb {

namespace {
constexpr const char kPrivacySetting[] = "privacy_policy_url";
constexpr const char kAppOpenWait[] = "AppOpenWait";
constexpr const char kAppOpenAsked[] = "AdsConsentFirstController: app-open advert asked for";
}  // namespace

std::vector<AdsConsentFirstController*> AdsConsentFirstController::live_;

bool ConsentQuestionOpen(const World& world) {
    for (const AdsConsentFirstController* c : AdsConsentFirstController::live_) {
        // The list can hold screens of several worlds; one from another world must not hold back
        // adverts in this one.
        if (&c->gameObject().world() != &world) continue;
        for (const Ref<SceneObject>* panel : {&c->consentad_untickpanel, &c->consenttad_tickpanel})
            if (const SceneObject* o = panel->get(); o && o->activeInHierarchy()) return true;
    }
    return false;
}

void AdsConsentFirstController::OnEnable() {
    // Enabling again must not add a second entry; the test keeps one per screen.
    if (std::find(live_.begin(), live_.end(), this) == live_.end()) live_.push_back(this);
}

void AdsConsentFirstController::OnDisable() { std::erase(live_, this); }

// A world torn down without its hooks leaves no pointer behind.
AdsConsentFirstController::~AdsConsentFirstController() { std::erase(live_, this); }

void AdsConsentFirstController::Start() {
    if (prefs().GetInt(keys::ConsentAd, 0) != 0) {
        Hide(consentad_untickpanel);
        Show(UserSplash, true);
        StartRoutine(AppOpenWait(), kAppOpenWait);
    } else {
        Hide(UserSplash);
    }
    world().SetTimeScale(1);
    // Found after the wait may have started, which is early enough: AppOpenWait reads it only once
    // its delay is over.
    mediation = world().FindBehaviourByTypeName("AdsManager");
}

void AdsConsentFirstController::On_tickbutton() {
    Show(consenttad_tickpanel, true);
    Hide(consentad_untickpanel);
}

void AdsConsentFirstController::On_Untickbutton() {
    Hide(consenttad_tickpanel);
    Show(consentad_untickpanel, true);
}

void AdsConsentFirstController::Okbutton() {
    Show(UserSplash, true);
    Hide(consentad_untickpanel);
    Hide(consenttad_tickpanel);
    prefs().SetInt(keys::ConsentAd, 1);
    // A second press while the first wait runs asks once, not twice.
    StopRoutine(kAppOpenWait);
    StartRoutine(AppOpenWait(), kAppOpenWait);
}

void AdsConsentFirstController::On_consentokMainbutton() {
    prefs().SetInt(keys::ConsentAd, 1);
}

void AdsConsentFirstController::On_withdraw() {
    prefs().SetInt(keys::ConsentAd, 0);
}

void AdsConsentFirstController::PrivacyOpen() {
    const std::string address =
        PrivacyLink.empty() ? world().settings().GetString(kPrivacySetting, "") : PrivacyLink;
    // Only where the address comes from is logged: the address is build configuration.
    CB_FAIL_COND_MSG(address.empty(), log(),
                     "AdsConsentFirstController: no privacy address (\"", kPrivacySetting,
                     "\" is empty)");
    if (!world().device().OpenURL(address))
        Warn(log(), "AdsConsentFirstController: the privacy address was refused (not http or https)");
}

Routine AdsConsentFirstController::AppOpenWait() {
    co_await WaitSeconds(kAppOpenDelay);
    // Looked up after the delay, so a manager destroyed meanwhile reads as null. Without a manager
    // or a connection the routine ends and nothing is retried.
    GameBehaviour* ads = mediation.get();
    if (!ads || !world().device().internetReachable()) co_return;
    log().Info(kAppOpenAsked);
    ads->CallOp("ShowAppOpen");
}

}  // namespace cb
