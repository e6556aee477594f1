#include "app/scenario.h"

namespace cb {

std::vector<BuiltinScenario> DigScenarios() { return {}; }

}  // namespace cb
