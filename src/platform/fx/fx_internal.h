#pragma once
// Helpers shared by the fx components (not a public header).

#include <string>

#include "platform/core/object.h"

namespace cb::fx_detail {

// Runs the named operation on every behaviour of `target` that has it.
void CallOnBehaviours(SceneObject* target, const std::string& op);

}  // namespace cb::fx_detail
