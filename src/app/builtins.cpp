/*
 * Joins the scenario lists of the separate areas into one, dig scenarios first and advert ones
 * last. The list is built on the first call, and later calls return a reference to it.
 */
#include "app/scenario.h"

namespace cb {

const std::vector<BuiltinScenario>& BuiltinScenarios() {
    static const std::vector<BuiltinScenario> all = [] {
        std::vector<BuiltinScenario> v = DigScenarios();
        for (auto& s : MenuScenarios()) v.push_back(std::move(s));
        for (auto& s : NpcScenarios()) v.push_back(std::move(s));
        for (auto& s : HorrorScenarios()) v.push_back(std::move(s));
        for (auto& s : RewardsScenarios()) v.push_back(std::move(s));
        for (auto& s : ServicesScenarios()) v.push_back(std::move(s));
        for (auto& s : AdsScenarios()) v.push_back(std::move(s));
        return v;
    }();
    return all;
}

}  // namespace cb
