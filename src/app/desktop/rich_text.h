#pragma once
// The rich-text markup texts carry ("<size=40>50%</size>", "<color=#ff0000>No</color>",
// "<b>..</b>", "<i>..</i>"), turned into runs of plain text with their size and colour so the
// view draws them without the tags. Like the mainstream engines, a tag that is not understood
// (or a closing tag with nothing open) is shown as written.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace cb::desktop {

struct TextRun {
    std::string text;  // may contain '\n'
    float size = 14;   // reference-canvas units
    Color color;
    bool bold = false;
    bool italic = false;
};

// Runs in reading order; adjacent runs with the same style are merged. With `rich` false the
// whole text is one run, tags included.
[[nodiscard]] std::vector<TextRun> ParseRichText(std::string_view text, float base_size,
                                                 Color base_color, bool rich = true);
// The text without its tags.
[[nodiscard]] std::string StripRichText(std::string_view text);

// "#rgb", "#rrggbb", "#rrggbbaa" or a colour name ("red", "lime", ...). False when unknown.
bool ParseColor(std::string_view value, Color& out);

}  // namespace cb::desktop
