#pragma once
// The horror kit's save file "save.xml": its text and its reading, apart from the scene, so
// the exact format can be tested and fuzzed on its own.
//
//   <gen>
//     <instance id="4" locked="false" state="1" locks="0" />
//     <instance id="9" x="1.25" y="0" z="-3.5" rx="0" ry="90" rz="0" />
//     <lifes>2</lifes>
//   </gen>
//
// No XML declaration, two spaces of indentation, one element a line, "instance" elements
// self-closing with their attributes in a fixed order by kind. Numbers: integers in plain
// decimal; floats with 7 significant digits (9 where 7 do not read back to the same float),
// no trailing zeros, exponent form as 1E-05 or 1.5E+07 outside [1e-4, 10^digits); booleans
// "true"/"false". The reader takes plain and exponent forms and booleans in any letter case.
//
// Reading validates the whole file before anything is applied: a file that does not parse,
// lacks "lifes", has an "instance" without a readable "id", or whose record for an object
// lacks a value or holds one that does not read is refused as a whole, with the reason. A
// value that reads but cannot be true of the level (lives below 0 or above the level's own,
// a door state outside 0 to 2, a negative count or puzzle cell, a number past a float's range
// or not finite, a position farther than `SaveLimits::reach` from the origin, two tiles of one
// puzzle on the same cell) refuses only its record, with a warning that names it: that object
// (every tile of that puzzle, for a shared cell; the lives, for "lifes") stays as the level
// built it, and the rest of the file is kept.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace cb {

// The kind of record an object writes (stored as int in the scene content).
enum class ObjectType { item = 0, door = 1, switchable = 2, puzzle = 3, locks = 4, triggerEvent = 5 };

// The saved values of one object; which of them a record holds depends on its kind.
struct SaveValues {
    Vec3 position;     // item, puzzle, locks: world position
    Vec3 euler;        // item, locks: world rotation, Euler degrees [0, 360)
    bool locked = false;  // door: `locked`
    int state = 0;        // door: `state` [Limit: 0 .. 2]
    int locks = 0;        // door: `locksCount` [Limit: >= 0]
    int puzzleID = 0;     // puzzle: the tile's cell index [Limit: >= 0]
    bool open = false;    // locks: "lockState"; triggerEvent: "state"
};

// One "instance" element to write, or one object to read back.
struct SaveEntry {
    int id = 0;
    ObjectType type = ObjectType::door;
    SaveValues values;
    // Reading a puzzle tile: the puzzle it belongs to (any number the level's puzzles do not
    // share); no two tiles of one puzzle may come back on one cell.
    uintptr_t group = 0;
};

// What a record may hold and still be true of the level.
struct SaveLimits {
    int maxLives = 2147483647;  // the level's own lives: a save never holds more
    float reach = 1e4f;         // [m] no saved object lies farther from the origin
};

// The text of the file: one "instance" per entry in order (an unknown type writes nothing),
// then "lifes".
[[nodiscard]] std::string WriteSaveText(std::span<const SaveEntry> entries, int lives);

// What a valid file gives back for the level's objects.
struct SaveContent {
    int lives = 0;
    bool livesRefused = false;  // "lifes" out of range: the level keeps its own (lives is 0)
    // One per object asked about, in the same order: the values of the first record with the
    // object's id, or none when the file has no record for it (the object is gone) or when its
    // record was refused (refused[i]: the object stays as built).
    std::vector<std::optional<SaveValues>> records;
    std::vector<bool> refused;
    // One line per refused record, naming it (for the log).
    std::vector<std::string> warnings;
};

// Reads `text` for the objects `wanted` (their id and kind; the values are ignored). False
// with `why` (one phrase, no trailing period) when the file is refused; `out` is then unset.
[[nodiscard]] bool ReadSaveText(std::string_view text, std::span<const SaveEntry> wanted,
                                SaveContent& out, std::string& why,
                                const SaveLimits& limits = {});

// The number forms, also for tests.
[[nodiscard]] std::string FormatSaveFloat(float value);
[[nodiscard]] std::optional<float> ParseSaveFloat(std::string_view text);  // finite only
[[nodiscard]] std::optional<int> ParseSaveInt(std::string_view text);
[[nodiscard]] std::optional<bool> ParseSaveBool(std::string_view text);

}  // namespace cb
