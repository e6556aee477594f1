#include "app/desktop/layout_check.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/options_window.h"
#include "app/desktop/ui_layout.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"
#include "services/ads_manager.h"

namespace cb::desktop {

// The view's fonts in an atlas of the check's own: built on the CPU, no window, no ImGui
// context (so a window opened later in the same run keeps its own).
struct LayoutCheck::Fonts {
    ImFontAtlas atlas;
    FontSet set;
    Fonts() {
        set = LoadFontSet(atlas);
        atlas.Build();
    }
};

namespace {

// Rounding in the view's text layout and in the conversion to pixels.
constexpr float kSlack = 1.f;

std::string RectText(const PxRect& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%.0f,%.0f %.0fx%.0f]", r.x0, r.y0, r.w(), r.h());
    return buf;
}

// One thing a player sees and may press.
struct Item {
    std::string name;  // a widget's path, or the view's own thing
    PxRect rect;
    const Widget* widget = nullptr;  // null for the view's own
    int index = -1;                  // drawing order among the widgets; view's own: on top
    bool advert = false;             // an advert strip (its faults over widgets are told apart)
};

bool IsAncestor(const SceneObject* maybe, const SceneObject* of) {
    for (const SceneObject* o = of ? of->parent() : nullptr; o; o = o->parent())
        if (o == maybe) return true;
    return false;
}

// The panel a widget belongs to: the object just under its layer (a canvas of its own) on the
// way up; a panel raised onto a canvas of its own (one with a picture) is its own. Pictures of
// one panel are laid over each other by the panel's design (an icon on its button, a result
// overlay over the window's rows); a picture of one panel over another's is a screen composed
// wrong.
const SceneObject* PanelOf(const SceneObject* o) {
    for (const SceneObject* p = o; p; p = p->parent()) {
        if (p->GetComponent<Canvas>()) return p;
        const SceneObject* up = p->parent();
        if (!up || (up->GetComponent<Canvas>() && !up->GetComponent<Widget>())) return p;
    }
    return o;
}

// A surface the player sees as a thing of its own: a picture that takes presses (a panel) or
// is a control's face, shown, not a tint, not a background or a cover spanning the canvas, not
// turned (a wheel's slices turn about it). One that takes no presses is a decoration laid over
// the screen on purpose (a bar's fill, a pointing hand, sparkles): the press goes through.
bool SeenPicture(const LaidOutWidget& e) {
    const auto* img = dynamic_cast<const Image*>(e.widget);
    if (!img || img->color.a < 0.3f || std::fabs(e.angle) > 1e-4f) return false;
    // A button's face takes no press itself: its button does.
    if (!img->raycastTarget && !img->object()->GetComponent<Selectable>()) return false;
    const Rect r = img->ScreenRect();
    return !(r.width >= kCanvasWidth - 1 && r.height >= kCanvasHeight - 1);
}

bool FullWindowPanel(const LaidOutWidget& e, const CanvasFit& fit) {
    const auto* img = dynamic_cast<const Image*>(e.widget);
    return img && img->color.a >= 0.9f &&
           e.rect.Covers({0, 0, fit.display.x, fit.display.y}, 0.5f);
}

}  // namespace

LayoutCheck::LayoutCheck(std::vector<WindowSize> sizes)
    : fonts_(std::make_unique<Fonts>()),
      controls_(std::make_unique<ViewControlState>()),
      sizes_(std::move(sizes)) {}
LayoutCheck::~LayoutCheck() = default;

void LayoutCheck::Check(World& world, std::string_view where) {
    ++states_;
    for (const WindowSize& size : sizes_) {
        for (std::string& f : FaultsAt(world, size)) {
            if (std::find(seen_.begin(), seen_.end(), f) != seen_.end()) continue;
            seen_.push_back(f);
            faults_.push_back(f + " (after \"" + std::string(where) + "\")");
        }
    }
}

std::vector<std::string> LayoutCheck::FaultsAt(World& world, WindowSize size) {
    return FaultsAt(world, size, AdViewsOnScreen(world));
}

std::vector<std::string> LayoutCheck::FaultsAt(World& world, WindowSize size,
                                               const std::vector<AdViewOnScreen>& views) {
    std::vector<std::string> out;
    const ImVec2 display{static_cast<float>(size.width), static_cast<float>(size.height)};
    const CanvasFit fit = FitBesideAdverts(display, views);
    const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height) + ": ";
    const PxRect window{0, 0, fit.display.x, fit.display.y};

    // A full-screen advert hides the game and the strips: only its own parts are seen.
    if (std::string title, hint; FullScreenAdvertUp(world) && AdCoverTexts(world, title, hint))
        return AdCoverFaults(PlaceAdCover(fonts_->set.regular[0], display, title, hint), size);
    const std::vector<LaidOutWidget> widgets = LayOutWidgets(world, fit);
    const int cover = TopCover(widgets, fit);

    // The controls above the topmost cover, and the view's own over them all.
    std::vector<Item> controls;
    for (int i = std::max(cover, 0); i < static_cast<int>(widgets.size()); ++i) {
        const LaidOutWidget& e = widgets[static_cast<size_t>(i)];
        const auto* sel = dynamic_cast<const Selectable*>(e.widget);
        if (!sel || !sel->visible() || std::fabs(e.angle) > 1e-4f) continue;
        controls.push_back({e.widget->object()->Path(), e.rect, e.widget, i});
    }
    if (OptionsWindow::Offered(world)) {
        const HelperPlaces helpers = HelpersFor(fit);
        controls.push_back({"(view) " + std::string(helpers.optionsLabel), helpers.options});
    }
    // The view's stand-ins for play, where the view would put them now.
    controls_->Follow(world);
    const ImGuiStyle style;  // the view keeps ImGui's sizes
    const ViewControls own =
        PlaceViewControls(world, widgets, fit, *controls_, style.WindowPadding, style.ItemSpacing);
    if (own.stick) controls.push_back({"(view) stick", own.stickRect});
    if (own.strip) controls.push_back({"(view) touch strip", own.stripRect});
    // The advert strips are drawn over everything of the game's: none may lie over a text or
    // a control the player should read or press.
    for (const AdViewOnScreen& v : views) {
        const Item strip{std::string("(advert) ") + v.label,
                         AdViewPlace(fit, static_cast<float>(v.width), static_cast<float>(v.height),
                                     v.anchorX, v.anchorY),
                         nullptr, -1, true};
        for (int i = std::max(cover, 0); i < static_cast<int>(widgets.size()); ++i) {
            const LaidOutWidget& e = widgets[static_cast<size_t>(i)];
            if (!ShowsContent(*e.widget) || !strip.rect.Overlaps(e.rect, kSlack)) continue;
            if (const auto* sel = dynamic_cast<const Selectable*>(e.widget); sel && !sel->visible())
                continue;
            out.push_back(at + "advert over the game's " +
                          (dynamic_cast<const Selectable*>(e.widget) ? "control: " : "text: ") +
                          strip.name + " " + RectText(strip.rect) + " over " +
                          e.widget->object()->Path() + " " + RectText(e.rect));
        }
        controls.push_back(strip);
    }

    // In a portrait window (a phone held upright) a control must be large enough for a thumb.
    if (const float least = MinTouchTarget(fit); least > 0)
        for (const Item& c : controls) {
            if (!c.widget || !dynamic_cast<const Button*>(c.widget) ||
                std::min(c.rect.w(), c.rect.h()) + kSlack >= least)
                continue;
            char need[48];
            std::snprintf(need, sizeof need, " (less than %.0f px)", least);
            out.push_back(at + "control too small to touch: " + c.name + " " + RectText(c.rect) +
                          need);
        }

    for (size_t a = 0; a < controls.size(); ++a) {
        const Item& ia = controls[a];
        if (ia.widget && !window.Covers(ia.rect, kSlack))
            out.push_back(at + "control outside the window: " + ia.name + " " + RectText(ia.rect));
        for (size_t b = a + 1; b < controls.size(); ++b) {
            const Item& ib = controls[b];
            if (!ia.rect.Overlaps(ib.rect, kSlack)) continue;
            if ((ia.advert && ib.widget) || (ib.advert && ia.widget)) continue;  // told above
            // A control inside another (a toggle's own button) is one thing to the player.
            if (ia.widget && ib.widget &&
                (ia.widget->object() == ib.widget->object() ||
                 IsAncestor(ia.widget->object(), ib.widget->object()) ||
                 IsAncestor(ib.widget->object(), ia.widget->object())))
                continue;
            out.push_back(at + "controls overlap: " + ia.name + " " + RectText(ia.rect) + " and " +
                          ib.name + " " + RectText(ib.rect));
        }
    }

    // The view's own controls hide no text of the scene: a dialogue's line under the stick
    // cannot be read (their controls are checked above).
    for (const Item& v : controls) {
        if (v.widget || !v.name.starts_with("(view) ")) continue;
        for (int i = std::max(cover, 0); i < static_cast<int>(widgets.size()); ++i) {
            const LaidOutWidget& e = widgets[static_cast<size_t>(i)];
            if (!dynamic_cast<const Text*>(e.widget) || !ShowsContent(*e.widget) ||
                !v.rect.Overlaps(e.rect, kSlack))
                continue;
            out.push_back(at + "view's own control over a text: " + v.name + " " +
                          RectText(v.rect) + " over " + e.widget->object()->Path() + " " +
                          RectText(e.rect));
        }
    }

    // Texts above the topmost cover fit their rectangles.
    TextLayout layout;
    for (int i = std::max(cover, 0); i < static_cast<int>(widgets.size()); ++i) {
        const LaidOutWidget& e = widgets[static_cast<size_t>(i)];
        const auto* t = dynamic_cast<const Text*>(e.widget);
        if (!t || !ShowsContent(*t)) continue;
        if (!window.Covers(e.rect, kSlack) && std::fabs(e.angle) <= 1e-4f) {
            out.push_back(at + "text cut by the window: " + t->object()->Path() + " \"" +
                          StripRichText(t->text).substr(0, 40) + "\" " + RectText(e.rect));
            continue;
        }
        // At the size the view draws it (the widget's scale, raised to the readable least
        // where it fits).
        LayOutTextIn(fonts_->set, *t, e.rect, e.scale, layout, e.textScale);
        // Smaller than the view shrinks a text to show it whole, a player cannot read it: its
        // box is too low for a readable line.
        float smallest = FLT_MAX;
        for (const TextLine& l : layout.lines)
            for (const TextPiece& p : l.pieces) smallest = std::min(smallest, p.px);
        if (smallest < kMinShrunkTextPx - 0.05f) {
            char px[64];
            std::snprintf(px, sizeof px, " drawn at %.1f px (less than %.1f)", smallest,
                          kMinShrunkTextPx);
            out.push_back(at + "text too small to read: " + t->object()->Path() + " \"" +
                          StripRichText(t->text).substr(0, 40) + "\" " + RectText(e.rect) + px);
        }
        const bool too_wide = layout.widest > e.rect.w() + kSlack;
        const float tall = InkHeight(layout);
        const bool too_tall = tall > e.rect.h() + kSlack;
        if (!too_wide && !too_tall) continue;
        char need[64];
        std::snprintf(need, sizeof need, " needs %.0fx%.0f", layout.widest, tall);
        out.push_back(at + "text does not fit: " + t->object()->Path() + " \"" +
                      StripRichText(t->text).substr(0, 40) + "\" " + RectText(e.rect) + need);
    }

    // Pictures of different panels over each other, and a text under an opaque picture of
    // another panel drawn after it (above the topmost cover; within a panel the layering is
    // the panel's own, and a control over a control is told above).
    {
        std::vector<int> pictures;
        for (int i = std::max(cover, 0); i < static_cast<int>(widgets.size()); ++i)
            if (SeenPicture(widgets[static_cast<size_t>(i)])) pictures.push_back(i);
        auto control = [](const LaidOutWidget& e) {
            return e.widget->object()->GetComponent<Selectable>() != nullptr;
        };
        for (size_t a = 0; a < pictures.size(); ++a) {
            const LaidOutWidget& low = widgets[static_cast<size_t>(pictures[a])];
            for (size_t b = a + 1; b < pictures.size(); ++b) {
                const LaidOutWidget& high = widgets[static_cast<size_t>(pictures[b])];
                if (!low.rect.Overlaps(high.rect, kSlack) ||
                    PanelOf(low.widget->object()) == PanelOf(high.widget->object()) ||
                    (control(low) && control(high)))
                    continue;
                out.push_back(at + "pictures of two panels overlap: " + high.widget->object()->Path() +
                              " " + RectText(high.rect) + " over " + low.widget->object()->Path() +
                              " " + RectText(low.rect));
            }
        }
        for (int i = std::max(cover, 0); i < static_cast<int>(widgets.size()); ++i) {
            const LaidOutWidget& e = widgets[static_cast<size_t>(i)];
            if (!dynamic_cast<const Text*>(e.widget) || !ShowsContent(*e.widget)) continue;
            for (int j : pictures) {
                if (j <= i) continue;
                const LaidOutWidget& p = widgets[static_cast<size_t>(j)];
                if (static_cast<const Image*>(p.widget)->color.a < 0.9f ||
                    !p.rect.Overlaps(e.rect, kSlack) ||
                    PanelOf(p.widget->object()) == PanelOf(e.widget->object()))
                    continue;
                out.push_back(at + "text under a picture of another panel: " +
                              e.widget->object()->Path() + " \"" +
                              StripRichText(static_cast<const Text*>(e.widget)->text).substr(0, 40) +
                              "\" " + RectText(e.rect) + " under " + p.widget->object()->Path() + " " +
                              RectText(p.rect));
            }
        }
    }

    // One modal at a time: a panel with its backdrop open over another shows the other through
    // its dimming, with the old panel's texts and buttons around its own.
    {
        // The first live control above each press-taking, see-through cover, up to the next
        // cover: a panel the player answers (a cover with only a text or a bar, "Loading...", is
        // a wait, not one).
        struct Modal {
            int cover;
            int content = -1;
        };
        std::vector<Modal> modals;
        for (int i = 0; i < static_cast<int>(widgets.size()); ++i) {
            const LaidOutWidget& e = widgets[static_cast<size_t>(i)];
            if (IsCover(e, fit)) {
                const auto* img = static_cast<const Image*>(e.widget);
                if (!img->raycastTarget || img->color.a >= 0.9f) {
                    modals.clear();  // nothing beneath an opaque or inert cover is seen
                    continue;
                }
                modals.push_back({i});
                // The panel a backdrop is made for draws just above it: the dimmed screen must
                // not show through its body.
                if (i + 1 < static_cast<int>(widgets.size())) {
                    const LaidOutWidget& body = widgets[static_cast<size_t>(i + 1)];
                    const auto* bimg = dynamic_cast<const Image*>(body.widget);
                    if (bimg && bimg->raycastTarget && !dynamic_cast<const Selectable*>(body.widget) &&
                        !IsCover(body, fit) && bimg->color.a < 0.99f) {
                        char alpha[32];
                        std::snprintf(alpha, sizeof alpha, " (alpha %.2f)", bimg->color.a);
                        out.push_back(at + "see-through modal panel: " + body.widget->object()->Path() +
                                      " " + RectText(body.rect) + alpha);
                    }
                }
                continue;
            }
            if (!modals.empty() && modals.back().content < 0)
                if (const auto* sel = dynamic_cast<const Selectable*>(e.widget); sel && sel->IsInteractable())
                    modals.back().content = i;
        }
        std::erase_if(modals, [](const Modal& m) { return m.content < 0; });
        for (size_t k = 1; k < modals.size(); ++k) {
            const LaidOutWidget& low = widgets[static_cast<size_t>(modals[k - 1].content)];
            const LaidOutWidget& high = widgets[static_cast<size_t>(modals[k].content)];
            out.push_back(at + "two modal panels at once: " + low.widget->object()->Path() + " " +
                          RectText(low.rect) + " shows through under " +
                          high.widget->object()->Path() + " " + RectText(high.rect));
        }
    }

    // Nothing of another scene above the active scene's full-screen panel.
    const Scene* active = world.activeScene();
    const Scene* persistent = world.persistentScene();
    int panel = -1;
    for (int i = static_cast<int>(widgets.size()) - 1; i >= 0 && active; --i) {
        const LaidOutWidget& e = widgets[static_cast<size_t>(i)];
        if (e.widget->object()->scene() == active && FullWindowPanel(e, fit)) {
            panel = i;
            break;
        }
    }
    if (panel >= 0) {
        for (int i = panel + 1; i < static_cast<int>(widgets.size()); ++i) {
            const LaidOutWidget& e = widgets[static_cast<size_t>(i)];
            const Scene* from = e.widget->object()->scene();
            if (from == active || from == persistent) continue;
            const auto* img = dynamic_cast<const Image*>(e.widget);
            if (!ShowsContent(*e.widget) && !(img && img->color.a > 0.05f)) continue;
            out.push_back(at + "another scene shows through: " + e.widget->object()->Path() +
                          " " + RectText(e.rect) + " of \"" + (from ? from->name() : "?") +
                          "\" over \"" + active->name() + "\"'s " +
                          widgets[static_cast<size_t>(panel)].widget->object()->Path());
        }
    }
    return out;
}

std::vector<std::string> AdCoverFaults(const AdCoverPlaces& c, WindowSize size) {
    std::vector<std::string> out;
    const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height) + ": ";
    const PxRect window{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
    // The same rule as a modal panel's body: the screen under a full-screen cover must not
    // show through it.
    if (c.alpha < 0.99f) {
        char alpha[32];
        std::snprintf(alpha, sizeof alpha, " (alpha %.2f)", c.alpha);
        out.push_back(at + "see-through full-screen advert: (advert) cover " + RectText(window) +
                      alpha);
    }
    const std::pair<const char*, const PxRect*> parts[] = {
        {"title", &c.title}, {"hint", &c.hint}, {kVisitLabel, &c.visit}, {kCloseLabel, &c.close}};
    for (const auto& [name, rect] : parts)
        if (!window.Covers(*rect, kSlack))
            out.push_back(at + "full-screen advert cut by the window: (advert) " + name + " " +
                          RectText(*rect));
    if (c.visit.Overlaps(c.close, kSlack))
        out.push_back(at + "controls overlap: (advert) " + kVisitLabel + " " + RectText(c.visit) +
                      " and (advert) " + kCloseLabel + " " + RectText(c.close));
    return out;
}

bool ParseWindowSizes(std::string_view text, std::vector<WindowSize>& out) {
    out.clear();
    while (true) {
        const size_t comma = text.find(',');
        const std::string one(text.substr(0, comma));
        int w = 0, h = 0;
        char x = 0, rest = 0;
        if (std::sscanf(one.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 ||
            (x != 'x' && x != 'X') || w < 64 || w > 8192 || h < 64 || h > 8192)
            return false;
        out.push_back({w, h});
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace cb::desktop
