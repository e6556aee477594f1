#pragma once
// The 2D part of the desktop view, drawn with Dear ImGui over the 3D picture:
//   - every visible widget of the loaded scenes at its rectangle, the 1920 x 1080 reference
//     canvas stretched to the window: images (colour, fill amount as a bar or a pie), texts
//     at their size without the rich-text tags, buttons (greyed while not interactable,
//     brighter under the pointer), sliders and toggles; canvases by sorting order;
//   - pointer presses on them: a press and release on the same button clicks it, as a tap
//     does (Button::Click), toggles flip, sliders follow the drag; a press lands on the
//     topmost widget that takes presses and goes to the nearest control at or above it;
//   - the on-screen stick and touch buttons, the crosshair, the help overlay (F1).
// Call Draw between ImGui::NewFrame and ImGui::Render.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace cb {
class World;
}

namespace cb::desktop {

class InputMapper;
struct ControlHelp;
struct CanvasFit;
struct LaidOutWidget;

// Whether the widget at `index` of `widgets` (laid out bottom first) is drawn, with `cover`
// the index of the topmost full-screen cover (-1: none). Under a cover that takes presses
// (a modal panel's backdrop) only widgets that fill the window show; the rest of the screen
// under it (its HUD, captions, buttons) is hidden whole rather than peeking out around the
// panel. Under a fade everything is drawn (its colour hides it).
[[nodiscard]] bool DrawnUnderTopCover(const std::vector<LaidOutWidget>& widgets, const CanvasFit& fit,
                                      int cover, size_t index);

class UiView {
public:
    UiView();
    ~UiView();
    UiView(const UiView&) = delete;
    UiView& operator=(const UiView&) = delete;

    // Adds the fonts to ImGui's atlas; before the first frame.
    void LoadFonts();
    // `scene_view`: a 3D picture is behind the widgets (the crosshair is drawn).
    void Draw(World& world, InputMapper& input, bool scene_view);

    bool showHelp = false;
    bool showTouchControls = true;

    // What the last Draw offered: the touch buttons, and the help overlay's lines (empty while
    // it is closed).
    [[nodiscard]] const std::vector<std::string_view>& touchButtonsShown() const;
    [[nodiscard]] const std::vector<ControlHelp>& helpShown() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cb::desktop
