#pragma once
// A stand-in for the advertising manager: answers to its type name and records, in order,
// the operations asked of it by name.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"

namespace cb::testing_support {

class AdsManagerDouble : public GameBehaviour {
    CB_BEHAVIOUR(AdsManager)
public:
    std::vector<std::string> calls;
    void Awake() override {
        for (const char* op : {"ShowAppOpen", "ShowInterstitial", "ShowAdMobInterstitialAd",
                               "ShowMediumBanner", "HideMediumBanner"})
            RegisterOp(op, std::function<void()>([this, op] {
                           calls.emplace_back(op);
                           if (onCall) onCall(op);
                       }));
    }
    [[nodiscard]] int Count(const std::string& op) const {
        int n = 0;
        for (const auto& c : calls) n += c == op;
        return n;
    }
    std::function<void(const std::string&)> onCall;  // runs as each call comes in
};

}  // namespace cb::testing_support
