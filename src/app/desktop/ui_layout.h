#pragma once
// Where the desktop view puts the interface, shared by the drawing (ui.cpp, ad_overlay.cpp,
// the options launcher) and the headless layout check, so the check sees exactly what a
// player sees:
//   - the window's top strip belongs to the view's own helpers ("Options (F10)", "F1 help"; on
//     a touch screen without keys a finger-sized "Options" button alone);
//   - the 1920 x 1080 reference canvas is scaled by one factor to fit whole in the rest of
//     the window (as phone games scale their canvas to the shorter side) and centred there; a
//     widget spanning the whole canvas on an axis (a background, a fade, a strip) reaches the
//     window's edges on that axis, so nothing is cut off, stretched unevenly or left uncovered;
//   - in a window with room to spare (a phone held upright) each block of widgets grows into
//     it as far as it meets nothing (GrowBlocks), and texts are drawn no smaller than a
//     readable least where their boxes have room (LayOutTextIn);
//   - the widgets of every enabled canvas, in sorting order, then creation;
//   - texts wrapped word by word in the font the view draws them with.
// Only Dear ImGui's font side is used here: it needs no window.

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/rich_text.h"
#include "platform/core/ref.h"
#include "platform/ui/widgets.h"

namespace cb {
class World;
class SceneObject;
struct AdViewOnScreen;
class Component;
class Input;
}

namespace cb::desktop {

// Pixel rectangle, y down.
struct PxRect {
    float x0, y0, x1, y1;
    [[nodiscard]] bool Contains(ImVec2 p) const {
        return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
    }
    [[nodiscard]] float w() const { return x1 - x0; }
    [[nodiscard]] float h() const { return y1 - y0; }
    [[nodiscard]] bool Overlaps(const PxRect& o, float slack = 0) const {
        return x0 + slack < o.x1 && o.x0 + slack < x1 && y0 + slack < o.y1 && o.y0 + slack < y1;
    }
    [[nodiscard]] bool Covers(const PxRect& o, float slack = 0) const {
        return x0 <= o.x0 + slack && y0 <= o.y0 + slack && x1 >= o.x1 - slack &&
               y1 >= o.y1 - slack;
    }
};

// The reference canvas in a window of `display` pixels.
struct CanvasFit {
    ImVec2 display{1, 1};
    float scale = 1;       // window pixels per canvas unit, both axes
    float ox = 0, oy = 0;  // window position of the canvas's top-left corner
    float helperStrip = 0; // height of the helpers' strip at the top
    // The bands advert strips keep at the window's left, top (below the helpers' strip) and
    // bottom; the canvas's room is the rest.
    float advertLeft = 0, advertTop = 0, advertBottom = 0;

    static CanvasFit For(ImVec2 display);
    // `edge`: the point of the window a widget keeps to where the window has room to spare
    // beside the canvas (0..1 per axis, x right, y up; see EdgeAnchor). The canvas's centre by
    // default.
    [[nodiscard]] PxRect ToPx(const Rect& r, Vec2 edge = {0.5f, 0.5f}) const;
    // A window point in reference-canvas units (origin bottom left, y up).
    [[nodiscard]] Vec2 CanvasPoint(ImVec2 p) const;
};

// Where a window is taller or wider than the canvas, a widget goes with its anchor, as phone
// games lay out: one anchored to the top of the canvas to the top of the window, one anchored
// to the bottom to the bottom, a centred one stays in the middle, at the canvas's one scale.
// The anchor that counts is that of the outermost widget of its chain that does not span the
// canvas on that axis (a panel carries its children; a full-screen panel lets each child keep
// to its own edge).
[[nodiscard]] Vec2 EdgeAnchor(const Widget& w);
// Where the canvas's scale and the widget's edge anchor put it (before any growth or turn).
[[nodiscard]] PxRect AnchoredPlaceOf(const Widget& w, const CanvasFit& fit);
// Where the view draws a widget: its laid-out place among the widgets of its world (grown
// with its block), or its anchored place where it is not drawn.
[[nodiscard]] PxRect PlaceOf(const Widget& w, const CanvasFit& fit);

// How the view offers its own helpers: through keys, with their hints in a thin strip (a
// desktop window, a page with a mouse), or as a button a finger can press (a page on a touch
// screen, where F1 and F10 cannot be typed). One style for the whole session: set once,
// before the first frame.
enum class HelperStyle { Keys, Touch };
void SetHelperStyle(HelperStyle style);
[[nodiscard]] HelperStyle CurrentHelperStyle();

// The strip's helpers, each where the view draws it.
struct HelperPlaces {
    PxRect options;  // the options launcher, where it is offered
    PxRect help;     // "F1 help"; empty where there is no key to press
    float fontPx;
    const char* optionsLabel;
    bool helpShown;
};
[[nodiscard]] HelperPlaces HelpersFor(const CanvasFit& fit);
inline constexpr const char* kOptionsLabel = "Options (F10)";
inline constexpr const char* kOptionsTouchLabel = "Options";
inline constexpr const char* kHelpLabel = "F1 help";
// The helpers' hints are sized as a game button's caption on the reference canvas (its
// default font size), in canvas units, by the canvas's scale.
inline constexpr float kHelperFontUnits = 32;
// A finger's reach, in the page's CSS pixels: the touch launcher is no smaller.
inline constexpr float kTouchTarget = 36;

// An advert strip (a banner, an MRec) of `width` x `height` density-independent pixels (width
// 0: the window's width) at an edge or the centre of the room below the helpers' strip
// (anchors 0..1, left/top to right/bottom), as on a phone of about twice the canvas density.
[[nodiscard]] PxRect AdViewPlace(const CanvasFit& fit, float width, float height, float anchor_x,
                                 float anchor_y);

// The fit of the canvas beside the advert strips on screen: a strip at an edge of the window
// (a banner at the top or bottom, an MRec in a corner) keeps a band of the window to itself,
// across or down the window, whichever leaves the canvas larger, and the canvas is fitted in
// the rest, so no advert lies over the game's own texts and controls. A strip in the middle
// of the window keeps nothing (the screen that shows it keeps clear of it). Strips keep their
// size (that of the window without bands).
[[nodiscard]] CanvasFit FitBesideAdverts(ImVec2 display, const std::vector<AdViewOnScreen>& views);
// The same with the views the world's advertising manager has on screen (none without one).
[[nodiscard]] CanvasFit FitFor(ImVec2 display, const World& world);
// The advert strips the world's advertising manager has on screen (none without one).
[[nodiscard]] std::vector<AdViewOnScreen> AdViewsOnScreen(const World& world);
// Whether a full-screen advert is on screen: it covers the game and every strip.
[[nodiscard]] bool FullScreenAdvertUp(World& world);

// The fonts the view draws texts in: regular and bold at three sizes, scaled between them.
struct FontSet {
    static constexpr float kSizes[3] = {18, 36, 72};
    ImFont* regular[3] = {};
    ImFont* bold[3] = {};
    [[nodiscard]] ImFont* Pick(bool want_bold, float px) const {
        ImFont* const* set = want_bold && bold[0] ? bold : regular;
        for (int i = 0; i < 3; ++i)
            if (px <= kSizes[i] * 1.1f) return set[i];
        return set[2];
    }
};
// Adds the fonts to `atlas` (DejaVu Sans where installed, else ImGui's own).
FontSet LoadFontSet(ImFontAtlas& atlas);

// Widgets turned about the screen axis (a spinning wheel, a flipping needle) take their
// children with them: where a widget is drawn is its laid-out place through the turns of
// itself and its parents, p -> R(angle) p + shift, in window pixels.
struct Turn {
    float angle = 0;  // radians, clockwise on the window (y down)
    ImVec2 shift{0, 0};
    [[nodiscard]] ImVec2 Apply(ImVec2 p) const;
};

struct LaidOutWidget {
    Widget* widget;
    int order;        // sorting order of its canvas
    PxRect rect;      // where it is drawn, turned parents applied to its centre
    float angle = 0;  // its own and its parents' turn, radians clockwise on the window
    // Where it is drawn from where the centred canvas would put it: drawn = centred * grow +
    // shift (its edge anchor and its block's growth, see GrowBlocks).
    ImVec2 shift{0, 0};
    float grow = 1;
    // Window pixels per canvas unit for this widget (the canvas's scale times its growth):
    // its texts are laid out at this scale.
    float scale = 1;
    // The widget whose block it belongs to (the outermost of its chain that does not span
    // the whole canvas, or in a tall window the larger panel that block sits against), null
    // for one that spans it.
    const Widget* block = nullptr;
    // The largest scale its texts may be drawn at where they fit their box wrapped: in a
    // window with room to spare, that of the whole growth (MaxGrowth), which a block kept
    // from it by the window's width or by its neighbours gives its texts instead; else its
    // scale.
    float textScale = 1;
};

// Every widget drawn, bottom first: the loaded scenes' then the persistent scene's, each in
// its canvas's sorting order (a stable sort keeps creation order among equals), grown where
// the window has room to spare (GrowBlocks).
[[nodiscard]] std::vector<LaidOutWidget> LayOutWidgets(World& world, const CanvasFit& fit);

// How much a block may grow at most in this window: the scale that matches the shorter side
// of the canvas's room to the canvas's shorter side, over the fit's scale (1 in a window of
// the canvas's shape, about 1.78 in a 9:16 portrait one).
[[nodiscard]] float MaxGrowth(const CanvasFit& fit);
// Where a window has room to spare beside the canvas (a portrait phone), the interface grows
// into it the way phone games lay out a tall screen: each block (the outermost widget of a
// chain that does not span the whole canvas, with everything under it: a panel, a button
// column, a HUD corner; blocks anchored alike that sit together are one) is drawn up to
// MaxGrowth times larger about the point of it its anchor names (a top-left corner keeps its
// corner, a centred panel its centre), as far as it stays inside the canvas's room and comes
// no nearer to what it was clear of in another block than 8 px, or than it was (among the
// widgets between the same two covers). A block that cannot grow (a strip spanning the
// window's width) keeps its size. Applied by LayOutWidgets.
void GrowBlocks(std::vector<LaidOutWidget>& widgets, const CanvasFit& fit);
// The least side of a button a thumb can press in this window, in window pixels: a share of
// the window's shorter side in a portrait window (a phone held upright), 0 in any other (a
// mouse reaches small buttons).
[[nodiscard]] float MinTouchTarget(const CanvasFit& fit);
inline constexpr float kMinTouchShare = 0.045f;

// A full-screen cover: a picture over the whole window that takes presses and can be seen (a
// modal panel's backdrop, a fade on its way in), or one nothing shows through (a fade at black). Everything drawn before it is hidden and
// blocked by it; what is drawn after it (a panel shown over the fade) is above it.
[[nodiscard]] bool IsCover(const LaidOutWidget& w, const CanvasFit& fit);
// The index of the topmost cover among `widgets`, or -1.
[[nodiscard]] int TopCover(const std::vector<LaidOutWidget>& widgets, const CanvasFit& fit);
// Where the view's touch strip of `width` x `height` pixels goes: at the bottom centre, or a
// row higher while the scene's own text or control lies there (a dialogue, a button of its
// own), up to the middle of the window. False while a cover is up or no row is free: the
// scene's panel takes the strip's place then (its keys still play).
// `taken`: places of the view's own the strip keeps clear of (its stick, advert strips).
[[nodiscard]] bool PlaceTouchStrip(const std::vector<LaidOutWidget>& widgets, const CanvasFit& fit,
                                   float width, float height, PxRect& out,
                                   const std::vector<PxRect>& taken = {});
// Where the advert strips showing now are drawn.
[[nodiscard]] std::vector<PxRect> AdvertPlaces(const World& world, const CanvasFit& fit);
// The view's stand-in stick: at the bottom left, sized by the window's shorter side (a
// portrait window keeps room beside it for the touch strip).
[[nodiscard]] PxRect StickPlace(const CanvasFit& fit);
// Whether the scene's own text or control lies under `place`: the view's stand-ins never sit
// over what the scene shows (a dialogue box and its OK button, a caption), they step aside.
[[nodiscard]] bool SceneContentUnder(const std::vector<LaidOutWidget>& widgets,
                                     const PxRect& place);

// What the view offers of its own for play, followed from frame to frame: the active scene,
// the input frame it was first seen in (its touch buttons are those read since) and the
// content's own stick (a pointer handler, shown or not).
struct ViewControlState {
    int sceneHandle = -1;
    uint64_t sceneFrame = 1;
    Ref<Component> contentStick;
    // Notes a new active scene; before each frame is laid out.
    void Follow(World& world);
};
// Where the view's stand-in controls go this frame, shared by the drawing and the check.
struct ViewControls {
    bool stick = false;         // the view's stick is drawn and takes the pointer
    bool stickOnContent = false;  // on the scene's own joystick picture (its ring not drawn)
    PxRect stickRect{};
    bool strip = false;         // the touch strip is drawn
    PxRect stripRect{};
    std::vector<std::string_view> buttons;  // the strip's buttons, in order
    float buttonW = 0, buttonH = 0;
};
// `padding` and `spacing` are the view's window padding and item spacing (ImGui's style).
// Nothing is offered in a scene without a player, under a cover, or with `enabled` false;
// the stick stays away where the content's own stick takes the pointer, or where the content
// has put its controls away (the keys still play) or shows something in its place; neither
// the stick nor the strip goes under an advert strip.
[[nodiscard]] ViewControls PlaceViewControls(World& world,
                                             const std::vector<LaidOutWidget>& widgets,
                                             const CanvasFit& fit, const ViewControlState& state,
                                             ImVec2 padding, ImVec2 spacing, bool enabled = true);

// A widget that shows something a player reads or presses: a control, or a text with
// characters in it.
[[nodiscard]] bool ShowsContent(const Widget& w);

// A text broken into lines as drawn.
struct TextPiece {
    const TextRun* run;
    std::string_view text;
    float width;
    float px;
    ImFont* font;
};
struct TextLine {
    std::vector<TextPiece> pieces;
    float width = 0, height = 0;
};
struct TextLayout {
    std::vector<TextRun> runs;  // the pieces point into these
    std::vector<TextLine> lines;
    float height = 0;    // all lines with their spacing
    float widest = 0;    // the widest line without its trailing spaces
    TextLayout() = default;
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;
};
// Words wrap at `max_width`; a word longer than a line stays whole (and overflows).
void LayOutText(const FontSet& fonts, const Text& t, float max_width, float text_scale,
                TextLayout& out);
// The smallest text the view draws where its box has room, in window pixels: smaller than
// this a player cannot read it.
inline constexpr float kMinTextPx = 9.5f;
// A text that does not fit its box at kMinTextPx may shrink to this to show whole.
inline constexpr float kMinShrunkTextPx = 7.5f;
// A text laid out in its box as the view draws it (and the check measures it): at the
// widget's scale where that draws it at kMinTextPx or larger. A smaller one is raised to
// kMinTextPx where it fits its box wrapped, else to the largest size that fits while that
// is kMinShrunkTextPx or more; else it is drawn at kMinTextPx with the lines that fit, the
// last cut with "..." (where not one line fits, at the largest size that fits, or its own).
// With a `most_scale` above `text_scale` (a tall window's growth its block could not take,
// LaidOutWidget::textScale), a text that fits its box at its scale is drawn at the largest
// scale up to that one at which it still fits, wrapped word by word.
void LayOutTextIn(const FontSet& fonts, const Text& t, const PxRect& box, float text_scale,
                  TextLayout& out, float most_scale = 0);
// The height of a laid-out text's ink: its lines without the spacing after the last.
[[nodiscard]] float InkHeight(const TextLayout& layout);
// A line's width without the spaces after its last word.
[[nodiscard]] float TrimmedWidth(const TextLine& line);

}  // namespace cb::desktop
