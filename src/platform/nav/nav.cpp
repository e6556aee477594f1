#include "platform/nav/nav.h"

namespace cb {
NavWorld::NavWorld(World& world) : world_(world) {}
NavWorld::~NavWorld() = default;
}  // namespace cb
