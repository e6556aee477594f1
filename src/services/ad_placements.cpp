/*
 * Turns the activation of panels into requests to the advertising manager. The manager is found by
 * type name and driven by operation names, so this code does not depend on its class; when it is
 * not found, the request is dropped silently. Plain panels ask as they are enabled, the countdown
 * overlay asks from LateUpdate once its bar is full, and the medium rectangle asks on both
 * activation and deactivation.
 */
#include "services/ad_placements.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/remote_configuration_setting.h"
#include "foundation/scene_refs.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {
constexpr const char kAdsManager[] = "AdsManager";

GameBehaviour* FindAdsManager(World& world) { return world.FindBehaviourByTypeName(kAdsManager); }

// "<size=150>40%</size>": the bar's whole percent, cut, not rounded, so 100 shows only once
// the bar is full.
std::string CountdownText(float bar, int size) {
    // The small addend keeps a bar a hair under a whole percent from showing one less: 39.99999
    // becomes 40.00009 and is cut to 40.
    const int percent = static_cast<int>(std::floor(bar * 100.f + 1e-4f));
    return "<size=" + std::to_string(size) + ">" + std::to_string(percent) + "%</size>";
}
}  // namespace

// --- ShowInterstitialAdsScipt ----------------------------------------------------------------------

void ShowInterstitialAdsScipt::OnEnable() {
    GameBehaviour* ads = FindAdsManager(world());
    if (!ads) return;
    using Remote = RemoteConfigurationSetting;
    // The two main-menu placements choose the network; the first that applies is the only one.
    if (IsMainMenuOneAds && Remote::MainMenuAds_One) {
        ads->CallOp(Remote::IsShowAdMobMenuAds_One ? "ShowAdMobInterstitialAd" : "ShowInterstitial");
        return;
    }
    if (IsMainMenuTwoAds && Remote::MainMenuAds_Two) {
        ads->CallOp(Remote::IsShowAdMobMenuAds_Two ? "ShowAdMobInterstitialAd" : "ShowInterstitial");
        return;
    }
    // The pairs are joined by "or", so a panel with several matching flags still makes one
    // request.
    const bool wanted = (IsExitAds && Remote::IsExitAds) || (IsPauesAds && Remote::IsPauesAds) ||
                        (IsLevelFailAds && Remote::IsFailAds) ||
                        (IsLevelCompleteAds && Remote::IsCompleteAds) ||
                        (IsGameOtherAds && Remote::IsOtherAds);
    if (wanted) ads->CallOp("ShowInterstitial");
}

// --- InterstitialMatching ----------------------------------------------------------------------------

Ref<InterstitialMatching> InterstitialMatching::ins;

void InterstitialMatching::OnEnable() {
    ins = this;
    // The countdown runs on scaled time; a time scale of 0 left by a pause would keep the bar from
    // filling.
    world().SetTimeScale(1);
    mediation = FindAdsManager(world());
    if (!world().device().internetReachable()) {
        gameObject().SetActive(false);
        return;
    }
    once = false;
}

void InterstitialMatching::LateUpdate() {
    if (once) return;
    Slider* bar = SliderBar.get();
    // The countdown starts from where the bar stands (0 after a finished one).
    float value = bar ? bar->value() : fill_;
    // At the default speed the bar grows 0.1 x 25 = 2.5 per second, so a frame of 0.1 s adds 0.25.
    // The clamp makes the last step land on exactly 1, which the comparison below relies on.
    value = std::clamp(value + time().deltaTime * kRate * Loading_Time, 0.f, 1.f);
    SetFill(value);
    SetText(loadingTxt, CountdownText(value, kTextSize));
    if (value != 1.f) return;
    once = true;
    if (GameBehaviour* ads = mediation.get()) ads->CallOp("ShowInterstitial");
    // The next activation counts on from the bar's value, so it has to go back to 0 here.
    SetFill(0);
    SetText(loadingTxt, "0");
    // A speed set from elsewhere therefore lasts for one finished countdown.
    Loading_Time = kDefaultSpeed;
    gameObject().SetActive(false);
}

void InterstitialMatching::SetFill(float value) {
    fill_ = value;
    if (Slider* bar = SliderBar.get()) bar->SetValue(value);
}

// --- ShowMediumRectangle -------------------------------------------------------------------------------

void ShowMediumRectangle::Awake() { mediation = FindAdsManager(world()); }

void ShowMediumRectangle::OnEnable() {
    GameBehaviour* ads = mediation.get();
    if (ads && IsShowMedium) ads->CallOp("ShowMediumBanner");
}

void ShowMediumRectangle::OnDisable() {
    // Every activation is paired with a hide, whatever IsShowMedium says.
    if (GameBehaviour* ads = mediation.get()) ads->CallOp("HideMediumBanner");
}

}  // namespace cb
