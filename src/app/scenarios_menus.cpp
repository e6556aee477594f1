#include "app/scenario.h"

namespace cb {

std::vector<BuiltinScenario> MenuScenarios() { return {}; }

}  // namespace cb
