#include "app/scenario.h"

namespace cb {

const std::vector<BuiltinScenario>& BuiltinScenarios() {
    static const std::vector<BuiltinScenario> all = {};
    return all;
}

}  // namespace cb
