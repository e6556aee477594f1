#pragma once
// What the story's typed panels share: a "letter" of a line is one UTF-8 character, so a
// line with accents or quotes never shows half a character while it is being typed.

#include <cstddef>
#include <string_view>

namespace cb::story_text {

// Bytes of the UTF-8 character starting at `at` [Limit: at < text.size()]: 1 for ASCII and
// for a stray or cut-off byte (shown as it is rather than swallowing the rest of the line).
[[nodiscard]] inline size_t LetterLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + n > text.size()) return 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    return n;
}

}  // namespace cb::story_text
