#pragma once
// Writing the rendered picture as a PNG.

#include <cstdint>
#include <string>
#include <vector>

namespace cb::desktop {

// Writes `rgba` (width x height pixels, 4 bytes each, rows bottom-up as OpenGL reads them) to
// `path` as a PNG. The file appears whole or not at all: it is written next to its place and
// renamed over it. False with `error` set when it cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

}  // namespace cb::desktop
