#pragma once
// The advert placements the content attaches to panels and overlays, so that showing the
// panel shows the advert. Each only decides when to ask; the advertising manager ("AdsManager")
// shows, or declines when adverts are off or none is loaded.
//
//   ShowInterstitialAdsScipt  on activation, an interstitial when the panel's placement flag
//                             and the matching remote switch are both on; the two main-menu
//                             placements choose the network by a remote switch of their own.
//   InterstitialMatching      a countdown overlay: a bar that fills in 0.4 s (scaled), then an
//                             interstitial, and the overlay hides itself. Offline it hides at
//                             once.
//   ShowMediumRectangle       the medium rectangle while its panel is active.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Slider;
class Text;

class ShowInterstitialAdsScipt : public GameBehaviour {
    CB_BEHAVIOUR(ShowInterstitialAdsScipt)
public:
    // --- tuning: the panel's placements (a panel normally sets one) ----------------------------
    bool IsMainMenuOneAds = false;
    bool IsMainMenuTwoAds = false;
    bool IsExitAds = false;
    bool IsPauesAds = false;
    bool IsLevelFailAds = false;
    bool IsLevelCompleteAds = false;
    bool IsGameOtherAds = false;

    void OnEnable() override;
};

class InterstitialMatching : public GameBehaviour {
    CB_BEHAVIOUR(InterstitialMatching)
public:
    // --- shared by the whole program -----------------------------------------------------------
    static Ref<InterstitialMatching> ins;  // the last activated overlay

    // --- scene references ----------------------------------------------------------------------
    Ref<Slider> SliderBar;  // the countdown bar, 0..1
    Ref<Text> loadingTxt;

    // --- tuning --------------------------------------------------------------------------------
    float Loading_Time = kDefaultSpeed;  // speed factor: the bar grows 0.1 x this per second

    // --- state ---------------------------------------------------------------------------------
    Ref<GameBehaviour> mediation;  // the advertising manager, found on activation; may be absent
    bool once = false;             // the advert of this activation has been asked for

    static constexpr float kDefaultSpeed = 25.f;
    static constexpr float kRate = 0.1f;
    static constexpr int kTextSize = 150;  // the percentage's size tag

    void OnEnable() override;
    void LateUpdate() override;

private:
    void SetFill(float value);
    float fill_ = 0;  // the bar's value, also without a bar to show it
};

class ShowMediumRectangle : public GameBehaviour {
    CB_BEHAVIOUR(ShowMediumRectangle)
public:
    // --- tuning --------------------------------------------------------------------------------
    bool IsShowMedium = false;

    // --- state ---------------------------------------------------------------------------------
    Ref<GameBehaviour> mediation;  // the advertising manager, found when created; may be absent

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace cb
