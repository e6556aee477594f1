#pragma once
// Number texts as the game's labels show them: a float prints like C#'s default ToString,
// so a whole value has no fraction ("2", "0") and any other value is the shortest text that
// reads back to the same float ("2.5", "0.1").

#include <string>

namespace cb {

// Whole values without a fraction; otherwise the shortest round-trip digits. Very large or
// very small magnitudes use the "1E+20" / "1E-05" form; NaN and infinities print as
// "NaN", "Infinity" and "-Infinity".
[[nodiscard]] std::string FormatNumber(float value);

}  // namespace cb
