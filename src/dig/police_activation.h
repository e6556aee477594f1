#pragma once
// PoliceActivation: the countdown to the police officer's visit. It sits on the dig game
// manager's object, which enables it only once the player has sold loot for the first time.
// When the countdown falls below 0 the officer is sent (the game manager's policeMan shown);
// the officer restarts the countdown when he leaves (PoliceBackNow).
//
// Countdown length: kOfflineSeconds while the device has no internet connection, else the
// remote "policemin" (RemoteConfigurationSetting::instance->policemintset); the offline length
// when there is no remote-configuration holder at all.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class GameManager;
class Text;

class PoliceActivation : public GameBehaviour {
    CB_BEHAVIOUR(PoliceActivation)
    CB_OPS(PoliceActivation, AddTime, PoliceBackNow)
public:
    // The last one created.
    static Ref<PoliceActivation> instance;

    // --- state ---------------------------------------------------------------------------------
    float policebacktime = 0.f;  // seconds left until the officer comes; set when created
    bool OnceActive = false;     // the countdown has run out
    bool stop = false;           // the officer has been sent for this countdown
    bool nowwarn = false;        // the warning has been shown for this countdown

    // --- scene references ----------------------------------------------------------------------
    Ref<SceneObject> warning;  // shown when kWarnSeconds or less are left
    Ref<Text> Adtimer;         // the seconds left, as a whole number

    // --- tuning --------------------------------------------------------------------------------
    static constexpr float kOfflineSeconds = 120.f;
    static constexpr float kWarnSeconds = 20.f;
    static constexpr float kAddSeconds = 30.f;

    void Awake() override;
    void Update() override;

    // --- operations ----------------------------------------------------------------------------
    // +30 s; a rewarded advert's grant. After the officer was sent it only changes the display.
    void AddTime();
    // A fresh countdown (length read again); the officer calls it when he leaves.
    void PoliceBackNow();

    // The countdown length as things stand now (reachability, remote value).
    [[nodiscard]] float CountdownLength() const;

private:
    GameManager* Manager() const;
};

}  // namespace cb
