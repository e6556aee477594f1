#include "content/content.h"

namespace cb {
void RegisterContent(World&) {}
}  // namespace cb
