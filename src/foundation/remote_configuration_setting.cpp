/*
 * Holds the program-wide advertising switches at built-in defaults until a remote response
 * replaces them. Start initializes the client, whose completion callback registers the fetch
 * handler and then requests a fetch. The response reaches OnRemoteConfigFetched, which writes the
 * statics, tells the advertising manager and keeps a copy; HandleLastResponse replays that copy
 * through the same handler. OnEnable must have found the manager before a response arrives, or the
 * new values are stored without anyone being told.
 */
#include "foundation/remote_configuration_setting.h"

#include "platform/backends/remote_config_client.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/device/device.h"

namespace cb {

Ref<RemoteConfigurationSetting> RemoteConfigurationSetting::instance;
bool RemoteConfigurationSetting::IsShowAllAds = true;
bool RemoteConfigurationSetting::IsShowOppenAppAds = true;
bool RemoteConfigurationSetting::IsShowBannerAds = true;
bool RemoteConfigurationSetting::IsShowMediumBannerAds = true;
bool RemoteConfigurationSetting::IsShowInterstitialAds = true;
bool RemoteConfigurationSetting::MainMenuAds_One = true;
bool RemoteConfigurationSetting::MainMenuAds_Two = true;
bool RemoteConfigurationSetting::IsShowAdMobMenuAds_One = true;
bool RemoteConfigurationSetting::IsShowAdMobMenuAds_Two = true;
bool RemoteConfigurationSetting::IsExitAds = true;
bool RemoteConfigurationSetting::IsPauesAds = true;
bool RemoteConfigurationSetting::IsFailAds = true;
bool RemoteConfigurationSetting::IsCompleteAds = true;
bool RemoteConfigurationSetting::IsGamePlayAds = true;
float RemoteConfigurationSetting::GamePlayAdTime = 60.f;
bool RemoteConfigurationSetting::IsOtherAds = true;

namespace {
// The static flags in the order a response is read.
struct FlagSlot {
    const char* key;
    bool* flag;
};
// ResetStatics and OnRemoteConfigFetched both walk this table, so a switch added here is reset to
// true and read from the response without further code. A key must match the remote name letter
// for letter, since a key that is not found reads as false.
const FlagSlot kFlags[] = {
    {"IsShowAllAds", &RemoteConfigurationSetting::IsShowAllAds},
    {"IsShowOppenAppAds", &RemoteConfigurationSetting::IsShowOppenAppAds},
    {"IsShowBannerAds", &RemoteConfigurationSetting::IsShowBannerAds},
    {"IsShowMediumBannerAds", &RemoteConfigurationSetting::IsShowMediumBannerAds},
    {"IsShowInterstitialAds", &RemoteConfigurationSetting::IsShowInterstitialAds},
    {"MainMenuAds_One", &RemoteConfigurationSetting::MainMenuAds_One},
    {"MainMenuAds_Two", &RemoteConfigurationSetting::MainMenuAds_Two},
    {"IsShowAdMobMenuAds_One", &RemoteConfigurationSetting::IsShowAdMobMenuAds_One},
    {"IsShowAdMobMenuAds_Two", &RemoteConfigurationSetting::IsShowAdMobMenuAds_Two},
    {"IsExitAds", &RemoteConfigurationSetting::IsExitAds},
    {"IsPauesAds", &RemoteConfigurationSetting::IsPauesAds},
    {"IsFailAds", &RemoteConfigurationSetting::IsFailAds},
    {"IsCompleteAds", &RemoteConfigurationSetting::IsCompleteAds},
    {"IsGamePlayAds", &RemoteConfigurationSetting::IsGamePlayAds},
};
}  // namespace

void RemoteConfigurationSetting::ResetStatics() {
    instance = nullptr;
    for (const FlagSlot& f : kFlags) *f.flag = true;
    // These two are not in kFlags, so they are reset by hand here and read by hand in
    // OnRemoteConfigFetched. Their values must match the initial ones at the top.
    IsOtherAds = true;
    GamePlayAdTime = 60.f;
}

RemoteConfigurationSetting::RemoteConfigurationSetting() = default;
RemoteConfigurationSetting::~RemoteConfigurationSetting() = default;

void RemoteConfigurationSetting::OnEnable() {
    instance = this;
    adsManager = nullptr;
    // The manager is found by its type name, so this code does not depend on its class. The cast
    // skips components that are not behaviours, the first match wins, and without a match
    // adsManager stays null.
    for (const auto& c : object()->components()) {
        auto* b = dynamic_cast<GameBehaviour*>(c.get());
        if (b && b->TypeName() == "AdsManager") {
            adsManager = b;
            break;
        }
    }
    world().device().cursorLock = CursorLockMode::None;
    world().device().cursorVisible = true;
}

void RemoteConfigurationSetting::Start() {
    // The service calls back on the main loop; the holder may be gone by then.
    Ref<RemoteConfigurationSetting> self(this);
    RemoteConfigClient& client = world().remoteConfig();
    client.Initialize([self, &client](bool ok, const std::string& error) {
        RemoteConfigurationSetting* me = self.get();
        if (!me) return;
        if (ok)
            me->log().Info("Remote configuration services initialized.");
        else
            me->log().Error(Concat("Remote configuration services failed to initialize: ", error));
        // The handler is registered before the fetch is requested, so a response cannot arrive
        // with nobody to take it. Both steps also run after a failed initialization, which is only
        // logged.
        client.SetFetchHandler([self](const RemoteConfigResponse& response) {
            if (RemoteConfigurationSetting* holder = self.get()) holder->OnRemoteConfigFetched(response);
        });
        client.Fetch();
    });
}

void RemoteConfigurationSetting::OnRemoteConfigFetched(const RemoteConfigResponse& response) {
    // The origin only chooses the log line. The values below are applied whatever it is, even for
    // an origin that logs nothing.
    switch (response.requestOrigin) {
        case 2: log().Info("Using remote configuration values."); break;
        case 1: log().Info("Using cached configuration values."); break;
        case 0: log().Info("Using default configuration values."); break;
        default: break;
    }
    policemintset = response.GetFloat("policemin", 0.f);
    // A missing key switches its flag off instead of keeping the current value: a response holding
    // only IsShowAllAds = true leaves the other 13 flags of the table false and GamePlayAdTime at
    // 0, not 60.
    for (const FlagSlot& f : kFlags) *f.flag = response.GetBool(f.key, false);
    GamePlayAdTime = response.GetFloat("GamePlayAdTime", 0.f);
    IsOtherAds = response.GetBool("IsOtherAds", false);
    // Called only after the statics are written, so a manager that reads them during this call
    // sees the new values.
    if (GameBehaviour* ads = adsManager.get()) ads->CallOp("AdsLoadCallReCheck");
    // During a replay the argument is the stored copy itself. Replacing it then would gain nothing
    // and would destroy the object that `response` refers to.
    if (last_response_.get() != &response)
        last_response_ = std::make_unique<RemoteConfigResponse>(response);
}

void RemoteConfigurationSetting::HandleLastResponse() {
    CB_FAIL_COND_MSG(!last_response_, log(),
                     "RemoteConfigurationSetting: OnRemoteConfigFetched was called before any "
                     "response arrived; nothing to handle.");
    OnRemoteConfigFetched(*last_response_);
}

}  // namespace cb
