#pragma once
// FirebaseManager: forwards named game events and advertising revenue to the analytics
// service and, for revenue, to the ad-revenue attribution service (platform/backends/
// reporting.h). One long-lived manager serves the run; a later copy destroys its object.
//
// Nothing is sent before the analytics service reports its dependencies available: the check
// completes on a service thread and is delivered inside a frame; a check that fails is retried
// every 3 s. Failures of the services are caught here and go no further (the services warn).

#include <string>
#include <string_view>

#include "platform/backends/ad_records.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace cb {

class FirebaseManager : public GameBehaviour {
    CB_BEHAVIOUR(FirebaseManager)
    CB_OPS(FirebaseManager, FireBaseInitilization, LogEvent)

public:
    // --- shared by the whole program -----------------------------------------------------------
    static Ref<FirebaseManager> instance;

    // --- state ---------------------------------------------------------------------------------
    // The analytics service's readiness: 0 available, anything else not ready. 7 (unavailable
    // for another reason) until a check has answered, so nothing goes out before.
    int dependencyStatus = 7;

    void Awake() override;
    void Start() override;

    // --- operations ----------------------------------------------------------------------------
    // Asks the service to check and repair its dependencies (again after a failed check).
    void FireBaseInitilization();
    // An analytics event with no parameters; only once the service is available.
    void LogEvent(const std::string& name);
    // One mediation-network impression with its revenue.
    void FireBaseTrackMaxAdImpression(const MaxAdInfo& adInfo);
    // One direct-network impression with its paid value. `adapterInfo` may be null.
    void FireBaseTrackAdmobAdImpression(const AdValue& adValue,
                                        const AdapterResponseInfo* adapterInfo,
                                        std::string_view adUnitId, std::string_view adFormat);
    // The diagnostic hook; it discards its text.
    void DebugLog(std::string_view text) {}
};

}  // namespace cb
