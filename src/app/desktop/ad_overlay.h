#pragma once
// The adverts over the game, drawn with Dear ImGui after the widgets: each banner and MRec the
// advertising manager has on screen as a labelled strip at its place, and a full-screen advert
// as a cover the player closes (or watches to the end: the simulated network ends it, and a
// rewarded one then pays) or clicks through. While a cover is up it takes every press, so the
// game's widgets beneath it get none.
// Call between ImGui::NewFrame and ImGui::Render, after UiView::Draw.

namespace cb {
class World;
}

namespace cb::desktop {

// Returns true when a full-screen advert covers the game this frame.
bool DrawAdverts(World& world);

}  // namespace cb::desktop
