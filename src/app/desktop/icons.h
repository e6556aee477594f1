#pragma once
// Small vector icons for the sprite names the content gives its pictures ("bag", "hand",
// "coins", "tool_2", "treasure_watch"...), drawn with Dear ImGui's draw lists at any size:
// the desktop view ships no image files. A name is known whole ("bag") or as a kind with a
// number or a variant after it ("tool_" then digits, "shop_item_" then anything).

#include <string_view>

#include "platform/core/math.h"

struct ImDrawList;

namespace cb::desktop {

[[nodiscard]] bool HasIcon(std::string_view sprite);

// Where a picture is on the window: its centre and size in pixels, turned clockwise by
// `angle` radians about its centre.
struct IconPlace {
    float cx, cy, w, h;
    float angle = 0;
};

// Draws the icon of `sprite` at `place`: a square in the middle of the picture (a bar fills
// it). The picture's colour tints the icon's body where it is not white and fades the whole
// icon by its alpha. False, drawing nothing, for a name without an icon.
bool DrawIcon(ImDrawList* dl, std::string_view sprite, const IconPlace& place, Color tint);

}  // namespace cb::desktop
