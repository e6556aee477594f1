#pragma once
// SolarEngineMMP: reports advert impressions and clicks of both networks, and the panels the
// screens open and close, to the attribution and measurement service (platform/backends/
// reporting.h). One long-lived manager serves the run; a later copy destroys its object.
//
// Each report wraps its service calls: a refused report is caught and named in an error line.
// Ad-unit identifiers are settings of the build and never reach the log: the records' text
// form in the log lines hides them.

#include <optional>
#include <string>
#include <string_view>

#include "platform/backends/ad_records.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class SolarEngineMMP : public GameBehaviour {
    CB_BEHAVIOUR(SolarEngineMMP)
    CB_OPS(SolarEngineMMP, OnPanelOpened, OnPanelClosed)

public:
    // --- shared by the whole program -----------------------------------------------------------
    static Ref<SolarEngineMMP> instance;

    // --- tuning --------------------------------------------------------------------------------
    // The service's application key: 16 lower-case hexadecimal characters. From the setting
    // "solar_engine_app_key" when the content leaves it empty.
    std::string AppKey;

    void Awake() override;
    void Start() override;

    // --- operations ----------------------------------------------------------------------------
    void TrackMaxAdImpression(std::string_view adUnitId, const MaxAdInfo& adInfo,
                              std::string_view adType);
    void TrackMaxAdClick(std::string_view adUnitId, const MaxAdInfo& adInfo,
                         std::string_view adType);
    // `adapterInfo` may be null.
    void TrackAdmobImpression(const AdValue& adValue, const AdapterResponseInfo* adapterInfo,
                              std::string_view adUnitId, std::string_view adType);
    void TrackAdmobClick(const AdapterResponseInfo* adapterInfo, std::string_view adUnitId,
                         std::string_view adType);
    // The ad kind of a format name, ignoring letter case: "BannerAd" 5, "MRecBannerAd" 10,
    // "InterstitialAd" and "RewardedInterstitialAd" 3, "RewardedAd" 1, "AppOpen" 2, else 0.
    [[nodiscard]] static int GetAdTypeFromFormat(std::string_view format);
    // The custom event "panel_interaction" with "panel_name" and "action".
    void OnPanelOpened(const std::string& panelName);
    void OnPanelClosed(const std::string& panelName);

private:
    void InitCallback(int code);
    void PanelEvent(const std::string& panelName, const char* action);
};

// The consent geography the mediation network's configuration reports (0 unknown, 1 the EU
// consent region, 2 other), or none when the network has no configuration (its settings are
// missing or name a network it cannot serve).
[[nodiscard]] std::optional<int> MediationConsentGeography(class World& world);

}  // namespace cb
