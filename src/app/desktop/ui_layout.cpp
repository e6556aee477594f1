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

PxRect AnchoredPlaceOf(const Widget& w, const CanvasFit& fit) {
    return fit.ToPx(w.ScreenRect(), EdgeAnchor(w));
}

PxRect PlaceOf(const Widget& w, const CanvasFit& fit) {
    // Its growth depends on its neighbours: the whole screen is laid out.
    if (w.object())
        for (const LaidOutWidget& e : LayOutWidgets(w.object()->world(), fit))
            if (e.widget == &w) return e.rect;
    return AnchoredPlaceOf(w, fit);
}

HelperPlaces HelpersFor(const CanvasFit& fit) {
    HelperPlaces h;
    const bool touch = g_helper_style == HelperStyle::Touch;
    h.optionsLabel = touch ? kOptionsTouchLabel : kOptionsLabel;
    h.helpShown = !touch;
    // Keys' hints read as the game's own button captions do at this scale (readable, never
    // larger than the strip): in a phone-sized window they no longer outshout the game.
    h.fontPx = touch ? std::round(kTouchTarget * 0.5f)
                     : std::clamp(kHelperFontUnits * fit.scale, kMinTextPx, fit.helperStrip - 6);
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
             Turn turn, const Widget* block) {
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
        if (!block && !(SpansX(canvas_rect) && SpansY(canvas_rect))) block = w;
        out.push_back({w, order, r, turn.angle, shift, 1, fit.scale, block, fit.scale});
    }
    for (SceneObject* child : o->children()) Collect(out, fit, child, order, turn, block);
}

// Where the window has room to spare, a block anchored to an edge would leave a panel it
// sits against for that edge (a "Continue" just under its level panel went to the window's
// bottom). A block that lies within `kJoinDistance` canvas units of a larger one, inside its
// extent across the gap, belongs to it: it goes where that block goes and grows with it.
void KeepWithPanels(std::vector<LaidOutWidget>& widgets, const CanvasFit& fit) {
    constexpr float kJoinDistance = 48;  // as GrowBlocks joins blocks anchored alike
    // A landscape window's spare room is a few pixels: what sits there stays as it was.
    if (MaxGrowth(fit) <= 1.001f) return;
    struct Root {
        size_t at;
        PxRect centred;  // at the centred canvas's place
        int layer;
        int follows = -1;
    };
    std::vector<Root> roots;
    int covers = 0;
    for (size_t i = 0; i < widgets.size(); ++i) {
        if (IsCover(widgets[i], fit)) ++covers;
        if (widgets[i].block == widgets[i].widget)
            roots.push_back({i, fit.ToPx(widgets[i].widget->ScreenRect()), covers});
    }
    const float near = kJoinDistance * fit.scale, eps = 0.5f;
    auto area = [](const PxRect& r) { return r.w() * r.h(); };
    bool any = false;
    for (Root& a : roots) {
        const LaidOutWidget& ea = widgets[a.at];
        float best = area(a.centred);
        for (size_t k = 0; k < roots.size(); ++k) {
            const Root& b = roots[k];
            const LaidOutWidget& eb = widgets[b.at];
            if (&b == &a || b.layer != a.layer || area(b.centred) <= best) continue;
            // A strip across the window is no panel: it cannot grow, and what lies by it
            // keeps to its own edge.
            const Rect br = eb.widget->ScreenRect();
            if (SpansX(br) || SpansY(br)) continue;
            if (std::fabs(eb.shift.x - ea.shift.x) < 1e-3f && std::fabs(eb.shift.y - ea.shift.y) < 1e-3f)
                continue;  // already goes with it
            const bool across_x = a.centred.x0 >= b.centred.x0 - eps && a.centred.x1 <= b.centred.x1 + eps;
            const bool across_y = a.centred.y0 >= b.centred.y0 - eps && a.centred.y1 <= b.centred.y1 + eps;
            if ((!across_x && !across_y) || !a.centred.Overlaps(b.centred, -near)) continue;
            best = area(b.centred);
            a.follows = static_cast<int>(k);
        }
        any = any || a.follows >= 0;
    }
    if (!any) return;
    // The block each root ends with (a panel's button's badge goes with the panel too).
    auto final_of = [&](int k) {
        for (int hops = 0; hops < 8 && roots[static_cast<size_t>(k)].follows >= 0; ++hops)
            k = roots[static_cast<size_t>(k)].follows;
        return k;
    };
    std::vector<const Widget*> new_block(widgets.size(), nullptr);
    std::vector<ImVec2> new_shift(widgets.size());
    for (size_t r = 0; r < roots.size(); ++r) {
        if (roots[r].follows < 0) continue;
        const LaidOutWidget& target = widgets[roots[static_cast<size_t>(final_of(static_cast<int>(r)))].at];
        const Widget* own = widgets[roots[r].at].widget;
        for (size_t i = 0; i < widgets.size(); ++i)
            if (widgets[i].block == own) {
                new_block[i] = target.widget;
                new_shift[i] = target.shift;
            }
    }
    for (size_t i = 0; i < widgets.size(); ++i) {
        if (!new_block[i]) continue;
        LaidOutWidget& e = widgets[i];
        const float dx = new_shift[i].x - e.shift.x, dy = new_shift[i].y - e.shift.y;
        e.rect = {e.rect.x0 + dx, e.rect.y0 + dy, e.rect.x1 + dx, e.rect.y1 + dy};
        e.shift = new_shift[i];
        e.block = new_block[i];
    }
}

}  // namespace

std::vector<LaidOutWidget> LayOutWidgets(World& world, const CanvasFit& fit) {
    std::vector<LaidOutWidget> out;
    for (Scene* scene : world.loadedScenes())
        for (SceneObject* root : scene->roots()) Collect(out, fit, root, 0, {}, nullptr);
    if (Scene* persistent = world.persistentScene())
        for (SceneObject* root : persistent->roots()) Collect(out, fit, root, 0, {}, nullptr);
    std::stable_sort(out.begin(), out.end(), [](const LaidOutWidget& a, const LaidOutWidget& b) {
        return a.order < b.order;
    });
    KeepWithPanels(out, fit);
    GrowBlocks(out, fit);
    return out;
}

float MaxGrowth(const CanvasFit& fit) {
    // The canvas's room: the window below the helpers' strip, less the advert bands (the
    // canvas is centred in it).
    const float room_w = 2 * (fit.ox - fit.advertLeft) + kCanvasWidth * fit.scale;
    const float room_h = 2 * (fit.oy - fit.helperStrip - fit.advertTop) + kCanvasHeight * fit.scale;
    const float matched = std::min(room_w, room_h) / std::min(kCanvasWidth, kCanvasHeight);
    return std::max(matched / std::max(fit.scale, 1e-6f), 1.f);
}

float MinTouchTarget(const CanvasFit& fit) {
    if (fit.display.y <= fit.display.x) return 0;
    return kMinTouchShare * fit.display.x;
}

namespace {

// A widget a player sees: what stands in another's way when blocks grow.
bool Seen(const LaidOutWidget& e) {
    if (ShowsContent(*e.widget)) return true;
    const auto* img = dynamic_cast<const Image*>(e.widget);
    return img && img->color.a > 0.05f;
}

PxRect GrownRect(const PxRect& r, ImVec2 about, float g) {
    return {about.x + (r.x0 - about.x) * g, about.y + (r.y0 - about.y) * g,
            about.x + (r.x1 - about.x) * g, about.y + (r.y1 - about.y) * g};
}

}  // namespace

void GrowBlocks(std::vector<LaidOutWidget>& widgets, const CanvasFit& fit) {
    const float most = MaxGrowth(fit);
    if (most <= 1.001f || widgets.empty()) return;
    // Whatever growth a block takes, its texts may take the whole where their boxes have room
    // (a panel as wide as the window, or hemmed in by its neighbours, still reads larger).
    for (LaidOutWidget& e : widgets)
        if (e.block) e.textScale = fit.scale * most;
    // Blocks keep this far apart where they were apart (window pixels), or as far as they
    // were where that was less.
    constexpr float kGap = 8;
    // Blocks anchored alike this close (canvas units) are one.
    constexpr float kJoinDistance = 48;
    const PxRect room{fit.advertLeft, fit.helperStrip + fit.advertTop,
                      2 * fit.ox - fit.advertLeft + kCanvasWidth * fit.scale,
                      2 * fit.oy - fit.helperStrip - fit.advertTop + kCanvasHeight * fit.scale};
    struct Block {
        const Widget* root;
        ImVec2 about;            // the point it grows about
        PxRect bounds;           // all its widgets at the canvas's scale
        std::vector<int> seen;   // its widgets a player sees
        float grow = 1;
    };
    std::vector<Block> blocks;
    std::vector<int> block_of(widgets.size(), -1);
    // Covers split the widgets into layers: a panel over a backdrop grows apart from the
    // screen it dims.
    std::vector<int> layer(widgets.size(), 0);
    int covers = 0;
    for (size_t i = 0; i < widgets.size(); ++i) {
        const LaidOutWidget& e = widgets[i];
        if (IsCover(e, fit)) ++covers;
        layer[i] = covers;
        if (!e.block) continue;
        int b = -1;
        for (int k = static_cast<int>(blocks.size()) - 1; k >= 0; --k)
            if (blocks[static_cast<size_t>(k)].root == e.block) {
                b = k;
                break;
            }
        if (b < 0) {
            b = static_cast<int>(blocks.size());
            blocks.push_back({e.block, {}, e.rect, {}, 1});
        }
        Block& k = blocks[static_cast<size_t>(b)];
        block_of[i] = b;
        if (e.widget == e.block) {
            // The point of its own rectangle its anchor names, on the window (y down).
            const Vec2 edge = e.widget->anchor;
            k.about = {e.rect.x0 + Clamp01(edge.x) * e.rect.w(),
                       e.rect.y1 - Clamp01(edge.y) * e.rect.h()};
        }
        k.bounds = {std::min(k.bounds.x0, e.rect.x0), std::min(k.bounds.y0, e.rect.y0),
                    std::max(k.bounds.x1, e.rect.x1), std::max(k.bounds.y1, e.rect.y1)};
        if (Seen(e)) k.seen.push_back(static_cast<int>(i));
    }
    if (blocks.empty()) return;
    // Blocks anchored to the same point that sit together (a row of buttons made one by one,
    // a corner's controls) grow as one, about that point of the rectangle around them.
    {
        const float near = kJoinDistance * fit.scale;
        std::vector<int> group(blocks.size());
        for (size_t i = 0; i < blocks.size(); ++i) group[i] = static_cast<int>(i);
        auto find = [&](int i) {
            while (group[static_cast<size_t>(i)] != i) i = group[static_cast<size_t>(i)];
            return i;
        };
        std::vector<PxRect> own(blocks.size());
        std::vector<int> root_layer(blocks.size(), 0);
        for (size_t i = 0; i < widgets.size(); ++i)
            if (block_of[i] >= 0 && widgets[i].widget == widgets[i].block) {
                own[static_cast<size_t>(block_of[i])] = widgets[i].rect;
                root_layer[static_cast<size_t>(block_of[i])] = layer[i];
            }
        for (size_t a = 0; a < blocks.size(); ++a)
            for (size_t b = a + 1; b < blocks.size(); ++b) {
                const Vec2 pa = blocks[a].root->anchor, pb = blocks[b].root->anchor;
                if (pa.x != pb.x || pa.y != pb.y || root_layer[a] != root_layer[b] ||
                    !blocks[a].bounds.Overlaps(blocks[b].bounds, -near))
                    continue;
                group[static_cast<size_t>(find(static_cast<int>(b)))] = find(static_cast<int>(a));
            }
        std::vector<Block> joined;
        std::vector<int> joined_of(blocks.size(), -1);
        std::vector<PxRect> joined_own;
        for (size_t i = 0; i < blocks.size(); ++i) {
            const int g = find(static_cast<int>(i));
            int& j = joined_of[static_cast<size_t>(g)];
            if (j < 0) {
                j = static_cast<int>(joined.size());
                joined.push_back(blocks[i]);
                joined.back().seen.clear();
                joined_own.push_back(own[i]);
            }
            Block& k = joined[static_cast<size_t>(j)];
            const PxRect& bi = blocks[i].bounds;
            k.bounds = {std::min(k.bounds.x0, bi.x0), std::min(k.bounds.y0, bi.y0),
                        std::max(k.bounds.x1, bi.x1), std::max(k.bounds.y1, bi.y1)};
            PxRect& o = joined_own[static_cast<size_t>(j)];
            o = {std::min(o.x0, own[i].x0), std::min(o.y0, own[i].y0), std::max(o.x1, own[i].x1),
                 std::max(o.y1, own[i].y1)};
            k.seen.insert(k.seen.end(), blocks[i].seen.begin(), blocks[i].seen.end());
        }
        for (size_t j = 0; j < joined.size(); ++j) {
            const Vec2 edge = joined[j].root->anchor;
            const PxRect& o = joined_own[j];
            joined[j].about = {o.x0 + Clamp01(edge.x) * o.w(), o.y1 - Clamp01(edge.y) * o.h()};
        }
        for (int& b : block_of)
            if (b >= 0) b = joined_of[static_cast<size_t>(find(b))];
        blocks = std::move(joined);
    }
    // As large as the room allows (none for a block already reaching out of it).
    for (Block& b : blocks) {
        if (!room.Covers(b.bounds, 0.5f)) continue;
        float g = most;
        auto limit = [&](float lo_room, float hi_room, float lo, float hi, float about) {
            if (lo < about - 1e-3f) g = std::min(g, (about - lo_room) / (about - lo));
            if (hi > about + 1e-3f) g = std::min(g, (hi_room - about) / (hi - about));
        };
        limit(room.x0, room.x1, b.bounds.x0, b.bounds.x1, b.about.x);
        limit(room.y0, room.y1, b.bounds.y0, b.bounds.y1, b.about.y);
        b.grow = std::max(g, 1.f);
    }
    // Two blocks meet at these growths where a widget of one a player sees meets one of the
    // other in the same layer it was clear of at the canvas's scale.
    auto meet = [&](const Block& a, float ga, const Block& b, float gb) {
        if (!GrownRect(a.bounds, a.about, ga).Overlaps(GrownRect(b.bounds, b.about, gb), -kGap))
            return false;
        for (int i : a.seen)
            for (int j : b.seen) {
                if (layer[static_cast<size_t>(i)] != layer[static_cast<size_t>(j)]) continue;
                const PxRect& ri = widgets[static_cast<size_t>(i)].rect;
                const PxRect& rj = widgets[static_cast<size_t>(j)].rect;
                const float apart = std::max(std::max(rj.x0 - ri.x1, ri.x0 - rj.x1),
                                             std::max(rj.y0 - ri.y1, ri.y0 - rj.y1));
                if (apart <= 0) continue;  // they met already: by design
                const float keep = std::min(apart, kGap) * 0.999f;
                if (GrownRect(ri, a.about, ga).Overlaps(GrownRect(rj, b.about, gb), -keep))
                    return true;
            }
        return false;
    };
    // Each pair that meets gives up growth in proportion until it is clear; a few passes
    // settle what one pair's giving up changes for another, and any pair still meeting after
    // them keeps the canvas's scale.
    for (int pass = 0; pass < 6; ++pass) {
        bool changed = false;
        for (size_t a = 0; a < blocks.size(); ++a)
            for (size_t b = a + 1; b < blocks.size(); ++b) {
                Block &ba = blocks[a], &bb = blocks[b];
                if ((ba.grow <= 1 && bb.grow <= 1) || !meet(ba, ba.grow, bb, bb.grow)) continue;
                float lo = 0, hi = 1;  // the share of their growth kept
                for (int step = 0; step < 12; ++step) {
                    const float t = (lo + hi) * 0.5f;
                    if (meet(ba, 1 + t * (ba.grow - 1), bb, 1 + t * (bb.grow - 1)))
                        hi = t;
                    else
                        lo = t;
                }
                ba.grow = 1 + lo * (ba.grow - 1);
                bb.grow = 1 + lo * (bb.grow - 1);
                changed = true;
            }
        if (!changed) break;
    }
    for (bool again = true; again;) {
        again = false;
        for (size_t a = 0; a < blocks.size(); ++a)
            for (size_t b = a + 1; b < blocks.size(); ++b)
                if ((blocks[a].grow > 1 || blocks[b].grow > 1) &&
                    meet(blocks[a], blocks[a].grow, blocks[b], blocks[b].grow)) {
                    blocks[a].grow = blocks[b].grow = 1;
                    again = true;
                }
    }
    for (size_t i = 0; i < widgets.size(); ++i) {
        if (block_of[i] < 0) continue;
        const Block& b = blocks[static_cast<size_t>(block_of[i])];
        if (b.grow <= 1) continue;
        LaidOutWidget& e = widgets[i];
        e.rect = GrownRect(e.rect, b.about, b.grow);
        // drawn = about + (centred + shift - about) * g
        e.shift = {b.grow * e.shift.x + (1 - b.grow) * b.about.x,
                   b.grow * e.shift.y + (1 - b.grow) * b.about.y};
        e.grow = b.grow;
        e.scale = fit.scale * b.grow;
    }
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

float InkHeight(const TextLayout& layout) {
    return layout.lines.empty() ? 0 : layout.height - 0.08f * layout.lines.back().height;
}

namespace {

// Keeps the lines of `out` that fit `box`'s height and ends the last one kept with "...", cut
// back word by word until it fits the width. False when not even one line fits.
bool Truncate(TextLayout& out, const PxRect& box, float slack) {
    size_t keep = 0;
    float height = 0;
    for (const TextLine& l : out.lines) {
        if (height + l.height > box.h() + slack) break;  // its ink
        height += l.height * 1.08f;
        ++keep;
    }
    while (keep > 0 && out.lines[keep - 1].pieces.empty()) --keep;
    if (keep == 0) return false;
    if (keep == out.lines.size()) return true;
    out.lines.resize(keep);
    TextLine& last = out.lines.back();
    static constexpr std::string_view kDots = "...";
    auto dots_width = [&](const TextPiece& p) {
        return p.font->CalcTextSizeA(p.px, FLT_MAX, 0, kDots.data(), kDots.data() + kDots.size()).x;
    };
    while (last.pieces.size() > 1 &&
           TrimmedWidth(last) + dots_width(last.pieces.back()) > box.w() + slack) {
        last.width -= last.pieces.back().width;
        last.pieces.pop_back();
    }
    TextPiece& end = last.pieces.back();
    const std::string_view word = end.text.substr(0, end.text.find_last_not_of(' ') + 1);
    const float word_width =
        end.font->CalcTextSizeA(end.px, FLT_MAX, 0, word.data(), word.data() + word.size()).x;
    last.width += word_width - end.width;
    end.text = word;
    end.width = word_width;
    const TextPiece dots{end.run, kDots, dots_width(end), end.px, end.font};
    last.pieces.push_back(dots);
    last.width += dots.width;
    out.height = out.widest = 0;
    for (const TextLine& l : out.lines) {
        out.height += l.height * 1.08f;
        out.widest = std::max(out.widest, TrimmedWidth(l));
    }
    return true;
}

}  // namespace

void LayOutTextIn(const FontSet& fonts, const Text& t, const PxRect& box, float text_scale,
                  TextLayout& out, float most_scale) {
    // Rounding in the layout and in the conversion to pixels.
    constexpr float kSlack = 1.f;
    auto fits = [&](float scale) {
        LayOutText(fonts, t, box.w(), scale, out);
        return out.widest <= box.w() + kSlack && InkHeight(out) <= box.h() + kSlack;
    };
    const float size = static_cast<float>(std::max(t.fontSize, 1));
    if (most_scale > text_scale * 1.01f) {
        // As large as the box lets it be, up to the growth offered; from the readable least
        // at the smallest (below it the rules below decide).
        const float least = std::max(text_scale, kMinTextPx / size);
        if (least < most_scale && fits(least)) {
            float lo = least, hi = most_scale;
            if (fits(hi)) return;
            for (int step = 0; step < 6; ++step) {
                const float mid = (lo + hi) * 0.5f;
                (fits(mid) ? lo : hi) = mid;
            }
            LayOutText(fonts, t, box.w(), lo, out);
            return;
        }
    }
    const float natural = size * text_scale;
    if (natural >= kMinTextPx) {
        LayOutText(fonts, t, box.w(), text_scale, out);
        return;
    }
    const float readable = text_scale * kMinTextPx / natural;
    if (fits(readable)) return;
    // The largest size between the two that still fits.
    const bool fits_own = fits(text_scale);
    float lo = text_scale, hi = readable;
    if (fits_own)
        for (int step = 0; step < 8; ++step) {
            const float mid = (lo + hi) * 0.5f;
            (fits(mid) ? lo : hi) = mid;
        }
    if (fits_own && size * lo >= kMinShrunkTextPx) {
        LayOutText(fonts, t, box.w(), lo, out);
        return;
    }
    // Too small to read whole: what fits of it at the readable size, cut with dots.
    LayOutText(fonts, t, box.w(), readable, out);
    if (Truncate(out, box, kSlack)) return;
    LayOutText(fonts, t, box.w(), lo, out);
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
