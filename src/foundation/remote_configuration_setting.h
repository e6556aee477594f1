#pragma once
// RemoteConfigurationSetting: fetches the remote switches and numbers once per run and
// publishes them as static flags for the advertising code and the police countdown. It
// lives on the long-lived services object with the advertising manager, so one instance
// serves the whole run. Until a response arrives every flag keeps its built-in default;
// after one, every key comes from the response or its fallback (false or 0).

#include <memory>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class RemoteConfigResponse;

class RemoteConfigurationSetting : public GameBehaviour {
    CB_BEHAVIOUR(RemoteConfigurationSetting)
    // By name, "OnRemoteConfigFetched" (the handler's name; its response argument cannot come
    // by name) handles the last response again; see HandleLastResponse.
    CB_OP_TABLE(RemoteConfigurationSetting,
                CB_OP_AS("OnRemoteConfigFetched", HandleLastResponse))
public:
    // --- shared by the whole program -----------------------------------------------------------
    static Ref<RemoteConfigurationSetting> instance;
    static bool IsShowAllAds;
    static bool IsShowOppenAppAds;
    static bool IsShowBannerAds;
    static bool IsShowMediumBannerAds;
    static bool IsShowInterstitialAds;
    static bool MainMenuAds_One;
    static bool MainMenuAds_Two;
    static bool IsShowAdMobMenuAds_One;
    static bool IsShowAdMobMenuAds_Two;
    static bool IsExitAds;
    static bool IsPauesAds;
    static bool IsFailAds;
    static bool IsCompleteAds;
    static bool IsGamePlayAds;
    static float GamePlayAdTime;
    static bool IsOtherAds;
    // Back to the built-in defaults: every run (and every test) starts from them.
    static void ResetStatics();

    // --- instance ------------------------------------------------------------------------------
    // The advertising manager on the same object; may be absent.
    Ref<GameBehaviour> adsManager;
    // Seconds of the police countdown, from the remote key "policemin".
    float policemintset = 0.f;

    RemoteConfigurationSetting();
    ~RemoteConfigurationSetting() override;
    void OnEnable() override;
    void Start() override;
    // Handles one completed fetch (registered with the service).
    void OnRemoteConfigFetched(const RemoteConfigResponse& response);
    // What the operation "OnRemoteConfigFetched" runs when called by name (a button, a
    // script): the last response is handled again; nothing is fetched. Before any response it
    // warns and changes nothing.
    void HandleLastResponse();

private:
    std::unique_ptr<RemoteConfigResponse> last_response_;
};

}  // namespace cb
