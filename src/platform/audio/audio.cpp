#include "platform/audio/audio.h"

namespace cb {
AudioSystem::AudioSystem(World& world) : world_(world) {}
AudioSystem::~AudioSystem() = default;
}  // namespace cb
