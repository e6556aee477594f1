#pragma once
// AdsConsentFirstController: the first-run consent screen. Until the player agrees it shows
// the consent panel, whose tick box switches between an unticked and a ticked variant; the
// agree button (on the ticked one) stores "ConsentAd" = 1, shows the splash and, one second
// later (scaled), asks the advertising manager for the app-open advert. A later run with
// consent stored goes straight to the splash and the request. Withdrawing writes 0, so the
// consent panel returns on the next run.

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace cb {

// The consent question is on screen (either variant of the panel) in `world`: no full-screen
// advert may cover it, or the answer would not be the player's own.
[[nodiscard]] bool ConsentQuestionOpen(const World& world);

class AdsConsentFirstController : public GameBehaviour {
    CB_BEHAVIOUR(AdsConsentFirstController)
    CB_OPS(AdsConsentFirstController, On_tickbutton, On_Untickbutton, Okbutton,
           On_consentokMainbutton, On_withdraw, PrivacyOpen)

public:
    // --- scene references ----------------------------------------------------------------------
    Ref<SceneObject> consentad_untickpanel;  // the consent panel, box not ticked
    Ref<SceneObject> consenttad_tickpanel;   // the consent panel, box ticked
    Ref<SceneObject> UserSplash;             // shown once consent is given

    // --- tuning --------------------------------------------------------------------------------
    // The privacy policy's address; empty: the setting "privacy_policy_url".
    std::string PrivacyLink;

    // --- state ---------------------------------------------------------------------------------
    // The advertising manager, found in the loaded scenes before the first frame; may be absent.
    Ref<GameBehaviour> mediation;

    static constexpr float kAppOpenDelay = 1.f;  // scaled seconds from the splash to the request

    ~AdsConsentFirstController() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    // --- operations (the screen's buttons) ------------------------------------------------------
    void On_tickbutton();
    void On_Untickbutton();
    // Agree: the splash, the stored consent and the app-open wait.
    void Okbutton();
    void On_consentokMainbutton();
    void On_withdraw();
    void PrivacyOpen();

private:
    Routine AppOpenWait();
    // The live screens, so the question's state is read without a search of the scene (the
    // advertising manager asks every frame it has a view to draw).
    static std::vector<AdsConsentFirstController*> live_;
    friend bool ConsentQuestionOpen(const World& world);
};

}  // namespace cb
