#include "app/desktop/ui_layout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "app/desktop/input.h"
#include "platform/backends/ad_network.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/cover.h"
#include "services/ads_manager.h"

namespace cb::desktop {

namespace {
HelperStyle g_helper_style = HelperStyle::Keys;
}  // namespace

void SetHelperStyle(HelperStyle style) { g_helper_style = style; }
HelperStyle CurrentHelperStyle() { return g_helper_style; }

CanvasFit CanvasFit::For(ImVec2 display) {
    CanvasFit f;
    f.display = {std::max(display.x, 1.f), std::max(display.y, 1.f)};
    // Tall enough for the helpers' font, small beside the game's own interface; on a touch
    // screen tall enough for a finger's button.
    f.helperStrip = g_helper_style == HelperStyle::Touch
                        ? kTouchTarget + 4
                        : std::clamp(std::round(f.display.y * 0.034f), 16.f, 26.f);
    const float room = std::max(f.display.y - f.helperStrip, 1.f);
    f.scale = std::min(f.display.x / kCanvasWidth, room / kCanvasHeight);
    f.ox = (f.display.x - kCanvasWidth * f.scale) * 0.5f;
    f.oy = f.helperStrip + (room - kCanvasHeight * f.scale) * 0.5f;
    return f;
}

PxRect CanvasFit::ToPx(const Rect& r, Vec2 edge) const {
    // Reference canvas: origin bottom left, y up. Window: origin top left, y down. The room to
    // spare beside the canvas goes before or after it by the edge the widget keeps to.
    // (The canvas is centred in its room: the window below the helpers' strip, less any advert
    // bands.)
    const float spare_x = 2 * (ox - advertLeft), spare_y = 2 * (oy - helperStrip - advertTop);
    const float x = ox + (edge.x - 0.5f) * spare_x;
    const float y = oy + (0.5f - edge.y) * spare_y;
    PxRect p{x + r.x * scale, y + (kCanvasHeight - r.y - r.height) * scale,
             x + (r.x + r.width) * scale, y + (kCanvasHeight - r.y) * scale};
    // What spans the canvas spans the window: a background or a fade leaves no bar uncovered.
    constexpr float kEdge = 0.5f;
    if (r.x <= kEdge && r.x + r.width >= kCanvasWidth - kEdge) {
        p.x0 = std::min(p.x0, 0.f);
        p.x1 = std::max(p.x1, display.x);
    }
    if (r.y <= kEdge && r.y + r.height >= kCanvasHeight - kEdge) {
        p.y0 = std::min(p.y0, 0.f);
        p.y1 = std::max(p.y1, display.y);
    }
    return p;
}

Vec2 CanvasFit::CanvasPoint(ImVec2 p) const {
    return {(p.x - ox) / scale, kCanvasHeight - (p.y - oy) / scale};
}

namespace {
constexpr float kSpanEdge = 0.5f;
bool SpansX(const Rect& r) { return r.x <= kSpanEdge && r.x + r.width >= kCanvasWidth - kSpanEdge; }
bool SpansY(const Rect& r) {
    return r.y <= kSpanEdge && r.y + r.height >= kCanvasHeight - kSpanEdge;
}
}  // namespace

Vec2 EdgeAnchor(const Widget& w) {
    // The chain of widgets from this one out to the canvas.
    const Widget* chain[32];
    int n = 0;
    for (const SceneObject* o = w.object(); o && n < 32; o = o->parent())
        if (const auto* own = o == w.object() ? &w : o->GetComponent<Widget>()) chain[n++] = own;
    if (n == 0) chain[n++] = &w;
    Vec2 edge{0.5f, 0.5f};
    bool x_set = false, y_set = false;
    for (int i = n - 1; i >= 0 && !(x_set && y_set); --i) {
        const Rect r = chain[i]->ScreenRect();
        if (!x_set && !SpansX(r)) {
            edge.x = chain[i]->anchor.x;
            x_set = true;
        }
        if (!y_set && !SpansY(r)) {
            edge.y = chain[i]->anchor.y;
            y_set = true;
        }
    }
    return edge;
}

PxRect PlaceOf(const Widget& w, const CanvasFit& fit) {
    return fit.ToPx(w.ScreenRect(), EdgeAnchor(w));
}

HelperPlaces HelpersFor(const CanvasFit& fit) {
    HelperPlaces h;
    const bool touch = g_helper_style == HelperStyle::Touch;
    h.optionsLabel = touch ? kOptionsTouchLabel : kOptionsLabel;
    h.helpShown = !touch;
    h.fontPx = touch ? std::round(kTouchTarget * 0.5f) : fit.helperStrip - 6;
    // The default font's advance is about 0.56 of its size for these labels; a little room
    // is left around them.
    auto width = [&](const char* label) {
        return std::ceil(static_cast<float>(std::char_traits<char>::length(label)) * h.fontPx *
                         0.62f) +
               10;
    };
    const float top = touch ? 2 : 1, bottom = fit.helperStrip - top;
    // A finger needs more than the label's width around a short word.
    const float ow = touch ? std::max(width(h.optionsLabel) + 16, 2 * kTouchTarget)
                           : width(h.optionsLabel);
    h.options = {6, top, 6 + ow, bottom};
    if (h.helpShown) {
        const float hw = width(kHelpLabel);
        h.help = {fit.display.x - 6 - hw, top, fit.display.x - 6, bottom};
    } else {
        h.help = {fit.display.x - 6, top, fit.display.x - 6, bottom};  // nothing: no key
    }
    return h;
}

PxRect AdViewPlace(const CanvasFit& fit, float width, float height, float anchor_x,
                   float anchor_y) {
    // The density of the whole window: a strip's own band does not shrink it.
    const float dp = 2.f * CanvasFit::For(fit.display).scale;
    const float w = width <= 0 ? fit.display.x : width * dp;
    const float h = height * dp;
    const float top = fit.helperStrip;
    const float x = anchor_x * (fit.display.x - w);
    const float y = top + anchor_y * (fit.display.y - top - h);
    return {x, y, x + w, y + h};
}

CanvasFit FitBesideAdverts(ImVec2 display, const std::vector<AdViewOnScreen>& views) {
    const CanvasFit whole = CanvasFit::For(display);
    if (views.empty()) return whole;
    float left = 0, right = 0, top = 0, bottom = 0;
    auto scale_with = [&](float l, float r, float t, float b) {
        return CanvasFit::For({whole.display.x - l - r, whole.display.y - t - b}).scale;
    };
    for (const AdViewOnScreen& v : views) {
        const PxRect p = AdViewPlace(whole, static_cast<float>(v.width),
                                     static_cast<float>(v.height), v.anchorX, v.anchorY);
        const bool at_top = v.anchorY <= 0.f, at_bottom = v.anchorY >= 1.f;
        const bool at_left = v.anchorX <= 0.f && v.width > 0, at_right = v.anchorX >= 1.f && v.width > 0;
        // Each candidate band, with the canvas it leaves; the larger canvas wins.
        float best = -1;
        float nl = left, nr = right, nt = top, nb = bottom;
        auto consider = [&](float l, float r, float t, float b) {
            const float sc = scale_with(l, r, t, b);
            if (sc > best) {
                best = sc;
                nl = l, nr = r, nt = t, nb = b;
            }
        };
        if (at_top) consider(left, right, std::max(top, p.y1 - whole.helperStrip), bottom);
        if (at_bottom) consider(left, right, top, std::max(bottom, whole.display.y - p.y0));
        if (at_left) consider(std::max(left, p.x1), right, top, bottom);
        if (at_right) consider(left, std::max(right, whole.display.x - p.x0), top, bottom);
        left = nl, right = nr, top = nt, bottom = nb;
    }
    if (left + right + top + bottom <= 0) return whole;
    // Room for a usable canvas is kept: a window too small for its bands keeps them all the same,
    // the canvas only shrinks.
    const ImVec2 room{std::max(whole.display.x - left - right, 1.f),
                      std::max(whole.display.y - top - bottom, 1.f)};
    CanvasFit f = CanvasFit::For(room);
    f.ox += left;
    f.oy += top;
    f.display = whole.display;
    f.advertLeft = left;
    f.advertTop = top;
    f.advertBottom = bottom;
    return f;
}

std::vector<AdViewOnScreen> AdViewsOnScreen(const World& world) {
    const AdsManager* ads = AdsManager::instance.get();
    if (!ads || &ads->world() != &world) return {};
    return ads->VisibleViews();
}

CanvasFit FitFor(ImVec2 display, const World& world) {
    return FitBesideAdverts(display, AdViewsOnScreen(world));
}

bool FullScreenAdvertUp(World& world) {
    bool up = false;
    world.ads().ForEach([&](SimulatedAdNetwork& network) { up = up || network.onScreen() != 0; });
    return up;
}

FontSet LoadFontSet(ImFontAtlas& atlas) {
    FontSet f;
    namespace fs = std::filesystem;
    auto find = [](std::initializer_list<const char*> paths) -> std::string {
        std::error_code ec;
        for (const char* p : paths)
            if (fs::exists(p, ec)) return p;
        return {};
    };
    const std::string regular =
        find({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
              "/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"});
    const std::string bold = find({"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                   "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
                                   "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"});
    if (regular.empty()) {
        // ImGui's own small bitmap font, scaled: blurry when large, but every text shows.
        ImFont* def = atlas.AddFontDefault();
        for (int i = 0; i < 3; ++i) f.regular[i] = def;
        return f;
    }
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    for (int i = 0; i < 3; ++i)
        f.regular[i] = atlas.AddFontFromFileTTF(regular.c_str(), FontSet::kSizes[i], &cfg);
    if (!bold.empty())
        for (int i = 0; i < 3; ++i)
            f.bold[i] = atlas.AddFontFromFileTTF(bold.c_str(), FontSet::kSizes[i], &cfg);
    return f;
}

ImVec2 Turn::Apply(ImVec2 p) const {
    const float c = std::cos(angle), s = std::sin(angle);
    return {c * p.x - s * p.y + shift.x, s * p.x + c * p.y + shift.y};
}

namespace {

void Collect(std::vector<LaidOutWidget>& out, const CanvasFit& fit, SceneObject* o, int order,
             Turn turn) {
    if (!o->activeInHierarchy()) return;
    for (const auto& c : o->components()) {
        if (auto* cv = dynamic_cast<Canvas*>(c.get())) {
            if (!cv->enabled()) return;  // a switched-off canvas hides all below it
            order = cv->sortingOrder;
        }
    }
    const float own = -o->localEulerAngles().z * kPi / 180.f;
    bool turned = false;
    for (const auto& c : o->components()) {
        auto* w = dynamic_cast<Widget*>(c.get());
        if (!w || !w->enabled()) continue;
        const Rect canvas_rect = w->ScreenRect();
        PxRect r = fit.ToPx(canvas_rect, EdgeAnchor(*w));
        const PxRect centred = fit.ToPx(canvas_rect);
        const ImVec2 shift(r.x0 - centred.x0, r.y0 - centred.y0);
        const ImVec2 centre((r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f);
        const ImVec2 moved = turn.Apply(centre);
        r = {r.x0 + moved.x - centre.x, r.y0 + moved.y - centre.y, r.x1 + moved.x - centre.x,
             r.y1 + moved.y - centre.y};
        if (!turned && std::fabs(own) > 1e-5f && std::fabs(own - 2 * kPi) > 1e-5f) {
            // Children turn about this widget's centre: T' = T . (turn by `own` about it).
            turned = true;
            Turn next{turn.angle + own, {}};
            const ImVec2 rc = Turn{next.angle, {}}.Apply(centre);
            next.shift = {moved.x - rc.x, moved.y - rc.y};
            turn = next;
        }
        out.push_back({w, order, r, turn.angle, shift});
    }
    for (SceneObject* child : o->children()) Collect(out, fit, child, order, turn);
}

}  // namespace

std::vector<LaidOutWidget> LayOutWidgets(World& world, const CanvasFit& fit) {
    std::vector<LaidOutWidget> out;
    for (Scene* scene : world.loadedScenes())
        for (SceneObject* root : scene->roots()) Collect(out, fit, root, 0, {});
    if (Scene* persistent = world.persistentScene())
        for (SceneObject* root : persistent->roots()) Collect(out, fit, root, 0, {});
    std::stable_sort(out.begin(), out.end(), [](const LaidOutWidget& a, const LaidOutWidget& b) {
        return a.order < b.order;
    });
    return out;
}

bool IsCover(const LaidOutWidget& e, const CanvasFit& fit) {
    const auto* img = dynamic_cast<const Image*>(e.widget);
    // One that takes presses and can be seen, or one nothing shows through (a fade at black):
    // the engine's rule (the scripts' clicks and the play's keys follow it too), where it is
    // drawn.
    if (!img || !CoversCanvas(*img)) return false;
    return e.rect.Covers({0, 0, fit.display.x, fit.display.y}, 0.5f);
}

int TopCover(const std::vector<LaidOutWidget>& widgets, const CanvasFit& fit) {
    for (int i = static_cast<int>(widgets.size()) - 1; i >= 0; --i)
        if (IsCover(widgets[static_cast<size_t>(i)], fit)) return i;
    return -1;
}

bool ShowsContent(const Widget& w) {
    if (dynamic_cast<const Selectable*>(&w)) return true;
    const auto* t = dynamic_cast<const Text*>(&w);
    if (!t || t->color.a <= 0.05f || t->text.empty()) return false;
    // Without markup the text is what shows (no copy made, as this runs every frame).
    if (!t->richText || t->text.find('<') == std::string::npos)
        return t->text.find_first_not_of(" \n") != std::string::npos;
    return StripRichText(t->text).find_first_not_of(" \n") != std::string::npos;
}

bool PlaceTouchStrip(const std::vector<LaidOutWidget>& widgets, const CanvasFit& fit,
                     float width, float height, PxRect& out, const std::vector<PxRect>& taken) {
    if (TopCover(widgets, fit) >= 0) return false;
    // Above the bottom line, where the scenes write their hints; else a row higher, up to
    // the middle of the window.
    const float centred = (fit.display.x - width) * 0.5f;
    for (float bottom = fit.display.y * 0.93f - fit.advertBottom; bottom - height >= fit.display.y * 0.5f;
         bottom -= height + 8) {
        // Centred, or moved right just past a place of the view's own it would cover (the
        // stick in a narrow window), while it stays in the window.
        std::vector<float> xs{centred};
        for (const PxRect& t : taken) xs.push_back(std::max(centred, t.x1 + 8));
        for (float x0 : xs) {
            const PxRect place{x0, bottom - height, x0 + width, bottom};
            if (x0 != centred && place.x1 > fit.display.x - 4) continue;
            const bool clear = std::none_of(taken.begin(), taken.end(),
                                            [&](const PxRect& t) { return t.Overlaps(place, 1); });
            if (clear && !SceneContentUnder(widgets, place)) {
                out = place;
                return true;
            }
        }
    }
    return false;
}

std::vector<PxRect> AdvertPlaces(const World& world, const CanvasFit& fit) {
    std::vector<PxRect> out;
    if (const AdsManager* ads = AdsManager::instance.get(); ads && &ads->world() == &world)
        for (const AdViewOnScreen& v : ads->VisibleViews())
            out.push_back(AdViewPlace(fit, static_cast<float>(v.width),
                                      static_cast<float>(v.height), v.anchorX, v.anchorY));
    return out;
}

PxRect StickPlace(const CanvasFit& fit) {
    const float size = std::clamp(std::min(fit.display.x, fit.display.y) * 0.26f, 120.f, 260.f);
    // Above a bottom advert's band.
    const float bottom = fit.display.y - fit.advertBottom - 16;
    return {16, bottom - size, 16 + size, bottom};
}

bool SceneContentUnder(const std::vector<LaidOutWidget>& widgets, const PxRect& place) {
    return std::any_of(widgets.begin(), widgets.end(), [&](const LaidOutWidget& e) {
        return e.rect.Overlaps(place, 1) && ShowsContent(*e.widget);
    });
}

namespace {

PointerHandler* LivePointerHandler(Component* c) {
    auto* h = dynamic_cast<PointerHandler*>(c);
    return h && c->enabled() && c->object()->activeInHierarchy() ? h : nullptr;
}
// A pointer handler anywhere under `o`, hidden ones too.
Component* FindPointerHandler(SceneObject* o) {
    for (const auto& c : o->components())
        if (dynamic_cast<PointerHandler*>(c.get())) return c.get();
    for (SceneObject* child : o->children())
        if (Component* found = FindPointerHandler(child)) return found;
    return nullptr;
}

// Where the scene draws a joystick picture of its own, the stick sits on it, so the picture
// the content shows is the one that moves the player.
bool ContentJoystick(const std::vector<LaidOutWidget>& widgets, PxRect& place) {
    for (const LaidOutWidget& e : widgets) {
        auto* img = dynamic_cast<const Image*>(e.widget);
        if (!img) continue;
        std::string n = img->sprite.name;
        std::transform(n.begin(), n.end(), n.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (n.find("joystick") == std::string::npos) continue;
        const float size = std::max(std::min(e.rect.w(), e.rect.h()), 60.f);
        const float x = (e.rect.x0 + e.rect.x1 - size) * 0.5f;
        const float y = (e.rect.y0 + e.rect.y1 - size) * 0.5f;
        place = {x, y, x + size, y + size};
        return true;
    }
    return false;
}

}  // namespace

void ViewControlState::Follow(World& world) {
    Scene* active = world.activeScene();
    if (!active || active->handle() == sceneHandle) return;
    // The frame just played may have been the old scene's last: count from the next. The
    // first scene seen counts from the start (a picture after a script).
    sceneFrame = sceneHandle == -1 ? 1 : world.input().frame() + 1;
    sceneHandle = active->handle();
    contentStick.reset();
    for (SceneObject* root : active->roots())
        if (Component* stick = FindPointerHandler(root)) {
            contentStick = stick;
            break;
        }
}

ViewControls PlaceViewControls(World& world, const std::vector<LaidOutWidget>& widgets,
                               const CanvasFit& fit, const ViewControlState& state,
                               ImVec2 padding, ImVec2 spacing, bool enabled) {
    ViewControls v;
    // The touch controls belong to play: a scene without a player (a menu) keeps its own
    // buttons free; under a cover (a modal panel's backdrop, a fade) the panel takes the
    // presses.
    if (!enabled || !world.FindWithTag("Player") || TopCover(widgets, fit) >= 0) return v;
    const Input& reads = world.input();
    // The content's own stick takes the pointer where it has one (a drawn widget whose
    // object takes it).
    const bool own = std::any_of(widgets.begin(), widgets.end(), [](const LaidOutWidget& e) {
        for (const auto& c : e.widget->object()->components())
            if (LivePointerHandler(c.get())) return true;
        return false;
    });
    // The content has put its controls away: it has a stick of its own, hidden now, and
    // nothing walks (a caught player). The stand-ins stay away with them then; where the
    // player may still walk without the content's stick (a dialogue), they stand in.
    const Component* content = state.contentStick.get();
    const bool away = !own && content && !content->object()->activeInHierarchy() &&
                      !reads.ReadWithin("Horizontal", kControlReadFrames) &&
                      !reads.ReadWithin("Vertical", kControlReadFrames);
    if (!own && !away) {
        v.stickOnContent = ContentJoystick(widgets, v.stickRect);
        if (!v.stickOnContent) v.stickRect = StickPlace(fit);
        v.stick = v.stickOnContent || !SceneContentUnder(widgets, v.stickRect);
    }
    std::vector<PxRect> taken = AdvertPlaces(world, fit);
    if (v.stick &&
        std::any_of(taken.begin(), taken.end(), [&](const PxRect& t) { return t.Overlaps(v.stickRect, 1); }))
        v.stick = false;
    // Only the buttons the scene reads: a dig player never sees Crouch or Unhide.
    if (away) return v;
    for (std::string_view name : kTouchButtons)
        if (reads.LastRead(name) >= state.sceneFrame) v.buttons.push_back(name);
    if (v.buttons.empty()) return v;
    v.buttonW = std::clamp(fit.display.x * 0.07f, 72.f, 130.f);
    v.buttonH = std::clamp(fit.display.y * 0.045f, 24.f, 44.f);
    const float n = static_cast<float>(v.buttons.size());
    const float width = n * v.buttonW + (n - 1) * spacing.x + 2 * padding.x;
    if (v.stick) taken.push_back(v.stickRect);
    v.strip = PlaceTouchStrip(widgets, fit, width, v.buttonH + 2 * padding.y, v.stripRect, taken);
    if (!v.strip) v.buttons.clear();
    return v;
}

void LayOutText(const FontSet& fonts, const Text& t, float max_width, float text_scale,
                TextLayout& out) {
    out.runs = ParseRichText(t.text, static_cast<float>(t.fontSize), t.color, t.richText);
    out.lines.assign(1, {});
    out.height = out.widest = 0;
    const float max_w = std::max(max_width, 1.f);
    for (const TextRun& run : out.runs) {
        const float px = std::max(run.size * text_scale, 4.f);
        ImFont* font = fonts.Pick(run.bold, px);
        std::string_view s = run.text;
        while (!s.empty()) {
            if (s.front() == '\n') {
                out.lines.back().height = std::max(out.lines.back().height, px);
                out.lines.emplace_back();
                s.remove_prefix(1);
                continue;
            }
            // One word with the spaces after it.
            size_t end = s.find_first_of(" \n");
            if (end == std::string_view::npos) end = s.size();
            while (end < s.size() && s[end] == ' ') ++end;
            std::string_view word = s.substr(0, end);
            const float w =
                font->CalcTextSizeA(px, FLT_MAX, 0, word.data(), word.data() + word.size()).x;
            if (!out.lines.back().pieces.empty() && out.lines.back().width + w > max_w + 0.5f)
                out.lines.emplace_back();
            TextLine& target = out.lines.back();
            target.pieces.push_back({&run, word, w, px, font});
            target.width += w;
            target.height = std::max(target.height, px);
            s.remove_prefix(end);
        }
    }
    for (TextLine& l : out.lines) {
        if (l.height <= 0) l.height = static_cast<float>(t.fontSize) * text_scale;
        out.height += l.height * 1.08f;
        out.widest = std::max(out.widest, TrimmedWidth(l));
    }
}

float TrimmedWidth(const TextLine& l) {
    if (l.pieces.empty()) return 0;
    const TextPiece& last = l.pieces.back();
    std::string_view trimmed = last.text.substr(0, last.text.find_last_not_of(' ') + 1);
    return l.width - last.width +
           last.font->CalcTextSizeA(last.px, FLT_MAX, 0, trimmed.data(),
                                    trimmed.data() + trimmed.size())
               .x;
}

}  // namespace cb::desktop
