#pragma once
// The adverts over the game, drawn with Dear ImGui after the widgets: each banner and MRec the
// advertising manager has on screen as a labelled strip at its place, and a full-screen advert
// as a cover the player closes (or watches to the end: the simulated network ends it, and a
// rewarded one then pays) or clicks through. While a cover is up it takes every press, so the
// game's widgets beneath it get none.
// Call between ImGui::NewFrame and ImGui::Render, after UiView::Draw.

#include <imgui.h>

#include <string>

#include "app/desktop/ui_layout.h"

namespace cb {
class World;
}

namespace cb::desktop {

// Where a full-screen advert's parts go in a window of `display` pixels, with `font` (the
// view's default): the title and the hint wrapped within the window's margins, the two
// buttons side by side, or one above the other where the window is too narrow for both.
struct AdCoverPlaces {
    float alpha = 1;  // the cover's opacity: nothing of the game may show through
    float fontPx = 18;
    float wrap = 0;  // the texts' wrapping width
    PxRect title{}, hint{}, visit{}, close{};
};
// The cover's colour; opaque, as a full-screen advert is on a phone.
inline constexpr float kAdCoverColor[3] = {0.06f, 0.06f, 0.07f};
inline constexpr float kAdCoverAlpha = 1.f;
inline constexpr const char* kVisitLabel = "Visit the advertiser";
inline constexpr const char* kCloseLabel = "Close";
[[nodiscard]] AdCoverPlaces PlaceAdCover(ImFont* font, ImVec2 display, const std::string& title,
                                         const std::string& hint);
// The title and hint the cover of the advert on screen shows; false when none is.
bool AdCoverTexts(World& world, std::string& title, std::string& hint);

// Returns true when a full-screen advert covers the game this frame.
bool DrawAdverts(World& world);

}  // namespace cb::desktop
