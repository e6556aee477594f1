#pragma once
// The layers the first-person level puts its objects on, and the mask an NPC's sight ray uses.
// Level geometry stays on the default layer 0; props that block sight on 10; the player's
// capsule on 11; NPC bodies on 13; the player's lean collider on 20.

#include <cstdint>

namespace cb::npc_layers {

inline constexpr int kWorld = 0;
inline constexpr int kProps = 10;
inline constexpr int kPlayer = 11;
inline constexpr int kNpc = 13;
inline constexpr int kLean = 20;

// Layers 0, 10, 11, 13 and 20: value 1059841.
inline constexpr uint32_t kSearchMask =
    (1u << kWorld) | (1u << kProps) | (1u << kPlayer) | (1u << kNpc) | (1u << kLean);
static_assert(kSearchMask == 1059841u);

}  // namespace cb::npc_layers
