#pragma once
// AdsManager: the one long-lived advertising manager. It starts the mediation network and the
// direct network (World::ads()), keeps an advert of every kind loaded, shows them when the
// screens ask, falls back from one kind to another, hands out rewards through a callback and
// shows an app-open advert when the player returns to the application.
//
//   if (AdsManager* ads = AdsManager::instance.get())
//       ads->ShowRewardedVideo([self] { if (auto* me = self.get()) me->GrantCoins(); });
//
// Every request may be declined (adverts switched off, nothing loaded); the caller is never
// told. While the remote flag IsShowAllAds is false (IsAdsOff) only the rewarded kinds load
// and show. The reload loop and the loading-panel routines wait in real seconds, so they go on
// while the game is paused. The network events come in on the main loop, inside a frame.
//
// The SDK key and the ad-unit identifiers are settings of the build (the "ads_identifiers"
// object of settings.json) and are never logged; a malformed one is warned about by its key
// and left empty, and a request without an identifier does nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class Settings;
class SimulatedAdNetwork;
struct AdEvent;
struct MaxAdInfo;

// A screen's reward action, run once when the advert reports the reward earned.
using RewardUserDelegate = std::function<void()>;

// Where a mediation banner or MRec sits on the screen.
enum class AdViewPosition {
    TopLeft, TopCenter, TopRight, Centered, CenterLeft, CenterRight, BottomLeft, BottomCenter,
    BottomRight,
};

// Where a direct banner sits, and its size: 2 to 7 the network's standard size, 8 to 13 its
// adaptive size for the full screen width. 0 and 1 request no banner.
enum class AdmobBannerPosition {
    TopSmartBanner = 0, BottomSmartBanner = 1, TopCenter = 2, TopRight = 3, TopLeft = 4,
    BottomCenter = 5, BottomRight = 6, BottomLeft = 7, AdaptiveTop = 8, AdaptiveTopLeft = 9,
    AdaptiveTopRight = 10, AdaptiveBottom = 11, AdaptiveBottomLeft = 12, AdaptiveBottomRight = 13,
};

// The corner of the direct MRec.
enum class MRecAdsPosition { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

// The mediation network's settings record. Switches and places come from the scene content;
// the key and identifiers from the settings (ReadAdIdentifiers) where the content leaves
// them empty.
struct MaxMediation {
    std::vector<std::string> TestDevices;  // advertising identifiers of test devices
    bool isTestMode = false;               // register TestDevices with the network
    bool isShowBanner = false;             // use banner 1
    bool isShowBanner2 = false;            // use banner 2
    AdViewPosition _BannerPosition = AdViewPosition::TopCenter;
    AdViewPosition _BannerPosition2 = AdViewPosition::TopCenter;
    AdViewPosition _MRecPosition = AdViewPosition::BottomLeft;
    std::string MaxSdkKey;  // 86 letters, digits and underscores
    // Ad units: 16 lower-case hexadecimal characters each.
    std::string ApplovinBannerId_1;
    std::string ApplovinBannerId_2;
    std::string ApplovinMRecId;
    std::string ApplovinInterstitialId;
    std::string ApplovinRewardedinterstitialId;
    bool IsRewardVideoShow = false;  // use the rewarded advert
    std::string ApplovinRewarded;
    std::string ApplovinAppOpen;
    // Kept for the content; the manager reads none of them.
    bool isMaxBannerShowing1 = false;
    bool isMaxBannerShowing2 = false;
    bool isMaxMRecShowing = false;
};

// The direct network's settings record. Each advert has a switch (content) and a production
// ad-unit identifier (settings); the test identifiers are the network's published ones.
// Identifiers: "ca-app-pub-", 16 digits, "/", 10 digits.
struct AdMobMediation {
    bool isAdAdmobTestAds = false;  // request the test identifiers instead
    AdmobBannerPosition AdmobBanner_1_AdsPosition = AdmobBannerPosition::TopLeft;
    AdmobBannerPosition AdmobBanner_2_AdsPosition = AdmobBannerPosition::TopRight;
    MRecAdsPosition AdmobMRecPosition = MRecAdsPosition::BottomLeft;
    bool isAdMobBannerShowing1 = false;
    std::string AdMobBannerId_1;
    bool isAdMobBannerShowing2 = false;
    std::string AdMobBannerId_2;
    bool isAdMobMRecShowing = false;
    std::string AdMobMRecId;
    bool isAdMobInterstitialShowing = false;
    std::string AdMobInterstitialId;
    bool isAdMobInterstitialShowing_Two = false;
    std::string AdMobInterstitialId_Two;
    bool isAdMobRewardedinterstitialShowing = false;
    std::string AdMobRewardedinterstitialId;
    bool isAdMobRewardedShowing = false;
    std::string AdMobRewardedid;
    bool isAdMobAppOpenShowing = false;
    std::string AdMobAppOpen;
    std::string TestAppId;  // "ca-app-pub-", 16 digits, "~", 10 digits; not used by the manager
    // Both banners share TestBannerID, both interstitials TestInterstitalID.
    std::string TestBannerID;
    std::string TestMediumRectangleID;
    std::string TestInterstitalID;
    std::string TestRewardedInterstitialID;
    std::string TestRewardedID;
    std::string TestAppOpenID;
};

// Fills every key and identifier the records leave empty from the settings object
// "ads_identifiers" (its keys are the field names). A missing object, or a value of the wrong
// form, is warned about by its key (never its value) and stays empty.
void ReadAdIdentifiers(const Settings& settings, MaxMediation& max, AdMobMediation& admob, Log* log);

// A banner or MRec view on screen, for the desktop view to draw.
struct AdViewOnScreen {
    const char* label = "";  // "Banner 1", "MRec", ...
    bool direct = false;     // served by the direct network
    float anchorX = 0.5f;    // 0 left edge, 0.5 centre, 1 right edge
    float anchorY = 0.f;     // 0 top edge, 0.5 centre, 1 bottom edge
    int width = 320;         // density-independent pixels; 0 spans the screen width
    int height = 50;
    int ad = 0;  // the view's advert on its network (SimulatedAdNetwork::ClickView)
};

class AdsManager : public GameBehaviour {
    CB_BEHAVIOUR(AdsManager)
    CB_OPS(AdsManager, ShowInterstitial, ShowAdMobInterstitialAd, ShowAppOpen, ShowMediumBanner,
           HideMediumBanner, AdsLoadCallReCheck, LoadInterstitial, LoadRewardedInterstitial,
           LoadRewardedVideo, LoadAppOpen, ShowSmallBanner, HideSmallBanner, ResetBannerPos,
           ResetBanner2Pos, ResetMediumBannerPos, ShowAdmobBanner_1, ShowAdmobBanner_2,
           HideAdmobBannerAd, DestroyBanner, ShowAdmobMRecAd, HideAdmobMRecAd,
           DestroyMediumRectangleAd, ShowAdmobAppOpenAd, DestroyInterstitialAd,
           DestroyRewardedInterstitialAd, DestroyAdmobRewardedAd, DestroyAppOpenAd,
           setTime1ForAds, LoadSmallBanner, LoadMediumBanner, LoadAdmobBannerads_1,
           LoadAdmobBannerads_2, LoadAdmobMRecAd, LoadAdmobInterstitialAds,
           LoadAdmobInterstitialAds_Two, LoadAdmobRewardedInterstitialAd, LoadAdmobRewardedAd,
           LoadAdmobOpenAd)

public:
    // --- shared by the whole program -----------------------------------------------------------
    static Ref<AdsManager> instance;
    static bool isMaxAdsInitialized;   // mediation banners and MRec were created
    static bool isAdmobInitialized;    // the direct network's first adverts were requested
    // Skip the next focus app-open advert (an advert was clicked, or a full-screen advert
    // opened or closed: the player never really left).
    static bool OppenApp_Not_Shown;
    static bool IsDisplayInterstitial;  // a mediation interstitial is on screen
    static RewardUserDelegate NotifyReward;  // waits for a mediation reward; runs at most once
    static int64_t TimeForAppOpenAds;   // UTC seconds: when the app-open delay check last passed
    static bool firstOpen;              // the run's first direct app-open advert is still to come
    static bool RewardVideoads;         // a mediation rewarded advert is being shown
    static bool RewardedInterstitial;   // a mediation interstitial that pays a reward is on screen
    // Back to the defaults: every run (and every test) starts from them.
    static void ResetStatics();

    // --- settings records ----------------------------------------------------------------------
    MaxMediation Maxmediation;
    AdMobMediation adMobMediation;
    // --- scene references ----------------------------------------------------------------------
    bool IsShowLoading = false;  // show the loading panel before mediation full-screen adverts
    Ref<SceneObject> AdsLoading;  // the loading panel
    // --- state ---------------------------------------------------------------------------------
    bool isMRecShowing = false;  // a mediation MRec has loaded (and may be shown)
    // Direct adverts by their network id; 0 for none.
    int appOpenAd = 0;
    int AdmobbannerView1 = 0;
    int AdmobbannerView2 = 0;
    int AdmobbannerViewMediumRectangle = 0;
    int AdmobinterstitialAd = 0;
    int AdmobinterstitialAd_Two = 0;
    int AdmorewardedInterstitialAd = 0;
    int AdmobRewardedAd = 0;
    // Mediation load requests in flight.
    bool isInterstitialLoading = false;
    bool isRewardedInterstitialLoading = false;
    bool isRewardedVideoLoading = false;
    // Direct load requests in flight, or their advert loaded and not yet closed.
    bool isAdmobInterstitialLoading = false;
    bool isAdmobInterstitialLoading_Two = false;
    bool isAdmobRewardedInterstitialLoading = false;
    bool isAdmobRewardedVideoLoading = false;
    int64_t APPOPEN_TIMEOUT = 4 * 3600;  // seconds a loaded direct app-open advert may be shown
    int64_t appOpenExpireTime = 0;       // local seconds: expiry of appOpenAd

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focus) override;

    // --- full-screen adverts -------------------------------------------------------------------
    // The mediation interstitial, else the rewarded interstitial; nothing while adverts are off.
    void ShowInterstitial();
    // Direct interstitial 1, else 2.
    void ShowAdMobInterstitialAd();
    // The mediation rewarded advert, else a mediation interstitial standing in (which pays on
    // close). `callback` runs at most once, only when the reward is earned; with nothing ready
    // it never runs.
    void ShowRewardedVideo(RewardUserDelegate callback);
    // The mediation rewarded interstitial, else the plain interstitial; both pay on close.
    void ShowRewardedInterstitial(RewardUserDelegate callback);
    // Direct rewarded adverts; no fallback.
    void ShowAdmobRewardedAd(RewardUserDelegate callback);
    void ShowAdmobRewardedInterstitialAd(RewardUserDelegate callback);
    // The mediation app-open advert, or a request for one.
    void ShowAppOpen();
    // The direct app-open advert when it is available, else a request for one.
    void ShowAdmobAppOpenAd();
    [[nodiscard]] bool IsAppOpenAdAvailable() const;

    // --- readiness -----------------------------------------------------------------------------
    [[nodiscard]] bool IsInterstitialAdReady() const;
    [[nodiscard]] bool IsRewardedInterstitialAdReady() const;
    [[nodiscard]] bool IsRewardedAdReady() const;
    [[nodiscard]] bool IsMediumBannerReady() const { return isMRecShowing; }
    // The remote flag IsShowAllAds is false: only rewarded adverts.
    [[nodiscard]] static bool IsAdsOff();

    // --- app-open timing -----------------------------------------------------------------------
    // More than 10 s (UTC) since the last check that passed; a passing check restarts the wait.
    bool isDealayCompleteForAppOpenAds();
    void setTime1ForAds();

    // --- banners and MRecs ---------------------------------------------------------------------
    void ShowSmallBanner();
    void HideSmallBanner();
    // Hide, move to the AdViewPosition `pos` (0 to 8), show.
    void ResetBannerPos(int pos);
    void ResetBanner2Pos(int pos);
    void ResetMediumBannerPos(int pos);
    void ShowMediumBanner();
    void HideMediumBanner();
    void ShowAdmobBanner_1();
    void ShowAdmobBanner_2();
    void HideAdmobBannerAd();
    void DestroyBanner();
    void ShowAdmobMRecAd();
    void HideAdmobMRecAd();
    void DestroyMediumRectangleAd();
    // The views on screen now (both networks), for the desktop view; none while the consent
    // question is on screen.
    [[nodiscard]] std::vector<AdViewOnScreen> VisibleViews() const;

    // --- held direct adverts -------------------------------------------------------------------
    void DestroyInterstitialAd();
    void DestroyRewardedInterstitialAd();
    void DestroyAdmobRewardedAd();
    void DestroyAppOpenAd();

    // --- load requests -------------------------------------------------------------------------
    // After every remote-configuration response: starts what the flags now allow.
    void AdsLoadCallReCheck();
    void LoadInterstitial();
    void LoadRewardedInterstitial();
    void LoadRewardedVideo();
    void LoadAppOpen();
    void LoadSmallBanner();
    void LoadMediumBanner();
    void LoadAdmobBannerads_1();
    void LoadAdmobBannerads_2();
    void LoadAdmobMRecAd();
    void LoadAdmobInterstitialAds();
    void LoadAdmobInterstitialAds_Two();
    void LoadAdmobRewardedInterstitialAd();
    void LoadAdmobRewardedAd();
    void LoadAdmobOpenAd();

    // --- mediation network events (registered when the network has initialised) --------------
    void OnBannerAdLoadedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnBannerAdFailedEvent(const std::string& adUnitId, int errorCode);
    void OnBannerAdClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnBannerAdRevenuePaidEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnMRecAdLoadedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnMRecAdFailedEvent(const std::string& adUnitId, int errorCode);
    void OnMRecAdClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnMRecAdRevenuePaidEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnInterstitialLoadedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnInterstitialFailedEvent(const std::string& adUnitId, int errorCode);
    void InterstitialFailedToDisplayEvent(const std::string& adUnitId, int errorCode);
    void OnInterstitialDisplayed(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnInterstitialDismissedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnInterstitialAdClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnInterstitialRevenuePaidEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnRewardedAdLoadedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnRewardedAdFailedEvent(const std::string& adUnitId, int errorCode);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, int errorCode);
    void OnRewardedAdDismissedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnRewardedAdClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnRewardedAdRevenuePaidEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnAppOpenLoadedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnAppOpenDismissedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnAppOpenClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnAppOpenRevenuePaidEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);

    // The diagnostic hook; it discards its text.
    void DebugLog(std::string_view) {}

private:
    // The mediation network's ad units, and the direct network's full-screen slots.
    enum class MaxUnit { Banner1, Banner2, MRec, Interstitial, RewardedInterstitial, Rewarded, AppOpen, Count };
    enum class DirectSlot { Interstitial1, Interstitial2, RewardedInterstitial, Rewarded, Count };
    enum class DirectView { Banner1, Banner2, MRec };

    SimulatedAdNetwork& Max() const;
    SimulatedAdNetwork& Direct() const;
    void StartMediation();
    void StartDirect();
    void OnMaxInitialized();
    Routine ReloadLoop();

    // Mediation requests and events.
    void RequestMax(MaxUnit unit);
    void OnMaxEvent(MaxUnit unit, int ad, const AdEvent& event);
    void MaxRevenue(const std::string& adUnitId, const MaxAdInfo& adInfo, const char* label);
    void MaxClick(const std::string& adUnitId, const MaxAdInfo& adInfo, const char* label);
    bool MaxReady(MaxUnit unit) const;
    bool ShowMax(MaxUnit unit);
    void PlaceMaxView(MaxUnit unit, int pos);

    // Direct requests and events.
    int& SlotField(DirectSlot slot);
    bool& SlotLoading(DirectSlot slot);
    bool CanShow(int ad) const;
    void RequestDirect(DirectSlot slot);
    void OnDirectEvent(DirectSlot slot, int ad, const AdEvent& event);
    void OnDirectViewEvent(DirectView view, int ad, const AdEvent& event);
    void OnAppOpenEvent(int ad, const AdEvent& event);
    void RequestDirectView(DirectView view);
    void DirectRevenue(const AdEvent& event, const std::string& unit, const char* analyticsLabel,
                       const char* attributionLabel);
    void DirectClick(const AdEvent& event, const std::string& unit, const char* attributionLabel);
    void ShowDirectRewarded(DirectSlot slot, RewardUserDelegate callback);
    // Forgets an advert; one on screen now is forgotten once it closes.
    void Retire(SimulatedAdNetwork& network, int ad);
    // A retired advert has closed: now it goes.
    void ForgetIfRetired(bool direct, int ad);

    // Loading-panel routines. From a rewarded flow's panel showing to the routine's end game
    // time is held (the hold ends when the last handle goes), and while a rewarded advert is on
    // screen (checked each frame).
    void ShowPanel(bool on);
    std::shared_ptr<void> HoldGameTime();
    bool RewardedAdvertOnScreen();
    // After a full-screen advert: TimeScale back to what it was before the advert.
    void GiveBackTime();
    Routine InterstitialWithPanel();
    Routine RewardedVideoWithPanel(RewardUserDelegate callback);
    Routine RewardedInterstitialWithPanel(RewardUserDelegate callback);
    Routine DirectInterstitialWithPanel();
    Routine DirectRewardedWithPanel(DirectSlot slot, RewardUserDelegate callback);

    static void RunPendingReward();

    // No advert shows while the consent question is on screen, or the answer would not be the
    // player's own: a show asked for meanwhile logs `what` waits and is declined (full-screen:
    // the consent screen asks for its app-open advert once answered) or held (banners and
    // MRecs: shown once the question is answered, unless hidden meanwhile).
    bool WaitsForConsent(const char* what);
    struct HeldView {
        static constexpr unsigned MaxBanners = 1, MaxMRec = 2, DirectBanner1 = 4, DirectBanner2 = 8,
                                  DirectMRec = 16;
    };
    bool HoldView(unsigned view, const char* what);
    unsigned held_views_ = 0;  // HeldView bits

    // Mediation: the current advert of each unit (0 for none) and its place on screen.
    int max_ads_[static_cast<int>(MaxUnit::Count)] = {};
    AdViewPosition max_places_[3] = {};  // banner 1, banner 2, MRec
    // Direct: the request waiting for its result per full-screen slot, the pending app-open
    // request, and the reward hooks given with a show.
    int direct_pending_[static_cast<int>(DirectSlot::Count)] = {};
    int app_open_pending_ = 0;
    RewardUserDelegate direct_reward_[static_cast<int>(DirectSlot::Count)];
    AdmobBannerPosition direct_banner_places_[2] = {};
    MRecAdsPosition direct_mrec_place_ = MRecAdsPosition::BottomLeft;
    std::vector<std::pair<bool, int>> retired_;  // (direct network, advert) closing before their end
    std::shared_ptr<int> time_holds_ = std::make_shared<int>(0);  // routines holding game time
    bool max_handlers_ = false;           // the mediation handlers are registered
    bool max_rewarded_handlers_ = false;  // ... those of the rewarded format
    bool max_app_open_handlers_ = false;  // ... those of the app-open format (first LoadAppOpen)
};

}  // namespace cb
