#pragma once
// What lies on top of the screen, in reference-canvas units, so every input path (the
// window's mouse and touch, a script's click, the keys that drive the play) follows one rule
// without a window:
//   - widgets are drawn canvas by canvas in sorting order, then in creation order (the loaded
//     scenes', then the persistent scene's); inside a canvas a parent before its children;
//   - a full-screen cover is a picture spanning the whole canvas that takes presses and can
//     be seen (alpha 0.3 or more: a modal panel's backdrop, a fade on its way in), or one
//     nothing shows through (alpha 0.9 or more: a fade at black);
//   - what is drawn before the topmost cover is hidden from the player and blocked to his
//     presses; under any cover (or a full-screen advert) the play itself is covered.
//
//   if (const Image* over = CoverOver(world, *button)) ...  // a press cannot reach it
//   world.input() holds back walking, looking and the play's buttons while PlayCovered.

#include <vector>

namespace cb {

class World;
class Widget;
class Image;

// Alpha from which a full-screen picture that takes presses is a cover (below: a tint).
inline constexpr float kCoverAlpha = 0.3f;
// Alpha from which a full-screen picture hides what lies under it.
inline constexpr float kOpaqueAlpha = 0.9f;

// The picture's colour and rectangle make it a cover (whether it is shown is not asked).
[[nodiscard]] bool CoversCanvas(const Image& image);

// Every widget drawn now, bottom first (enabled widgets of active objects under no switched-off
// canvas), into a caller's buffer (cleared first).
void WidgetsInDrawingOrder(World& world, std::vector<Widget*>& out);

// The topmost cover shown now, or null.
[[nodiscard]] const Image* TopScreenCover(World& world);

// The cover drawn over `widget` (the topmost one, when the widget is drawn before it), or null
// when nothing covers it. Widgets of the cover's own object are its own, not under it.
[[nodiscard]] const Image* CoverOver(World& world, const Widget& widget);

// The widgets drawn now that a press can reach, bottom first: those from the topmost cover
// up (with its own object's), or all of them without one.
void ReachableWidgets(World& world, std::vector<Widget*>& out);

// A full-screen advert of either network is on screen: it covers everything and takes every
// press.
[[nodiscard]] bool FullScreenAdvertOnScreen(World& world);

// A cover picture is shown (a modal panel's backdrop, a fade), whatever lies over it.
[[nodiscard]] bool CoverShown(World& world);

// A cover or a full-screen advert is on screen: the 3D play under it is out of reach.
[[nodiscard]] bool PlayCovered(World& world);

namespace internal {
// Keeps the world's list of live pictures (Image's engine hooks call it).
void NoteLiveImage(Image& image, bool live);
}  // namespace internal

}  // namespace cb
