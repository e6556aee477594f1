#pragma once
// One 64-bit number for the state of a running game, so two runs (a recording and its replay,
// two runs of one seed) can be compared at a glance. It covers, in this order:
//   - the scenes: the active scene's name, then every loaded scene's name in load order;
//   - the store: every key, sorted, with its type and value (floats by their bits);
//   - every live object in creation order: its name, whether it is active in the hierarchy,
//     its world position and rotation (by their bits), and what its components hold that the
//     player sees or the game keeps running: texts, buttons' and toggles' states, sliders'
//     values, the clip a sound source plays, and each behaviour's enabled flag and number of
//     running routines;
//   - the world: the frame count, the time scale and the random generator's state (read from
//     a copy, so hashing draws nothing from the game's own generator).
// Equal states give equal hashes on every machine; a hash says nothing about how far apart
// two unequal states are.

#include <cstdint>
#include <string>

namespace cb {

class World;

[[nodiscard]] uint64_t StateHash(World& world);
// The hash as 16 lower-case hex digits, as the runs print it.
[[nodiscard]] std::string HashText(uint64_t hash);

}  // namespace cb
