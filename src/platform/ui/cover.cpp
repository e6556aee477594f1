#include "platform/ui/cover.h"

#include <algorithm>

#include "platform/backends/ad_network.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

// A rectangle reaching both edges of the canvas on an axis reaches the window's edges there.
constexpr float kEdge = 0.5f;

struct Drawn {
    Widget* widget;
    int order;
};

void Collect(SceneObject* o, int order, std::vector<Drawn>& out) {
    if (!o->activeInHierarchy()) return;
    for (const auto& c : o->components()) {
        if (auto* cv = dynamic_cast<Canvas*>(c.get())) {
            if (!cv->enabled()) return;  // a switched-off canvas hides all below it
            order = cv->sortingOrder;
        }
    }
    for (const auto& c : o->components())
        if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled()) out.push_back({w, order});
    for (SceneObject* child : o->children()) Collect(child, order, out);
}

void Drawing(World& world, std::vector<Drawn>& out) {
    out.clear();
    for (Scene* scene : world.loadedScenes())
        for (SceneObject* root : scene->roots()) Collect(root, 0, out);
    if (Scene* persistent = world.persistentScene())
        for (SceneObject* root : persistent->roots()) Collect(root, 0, out);
    std::stable_sort(out.begin(), out.end(),
                     [](const Drawn& a, const Drawn& b) { return a.order < b.order; });
}

// The pictures live now (active objects, enabled), in no order: the candidates for a cover
// without a walk of every object.
struct LiveImages {
    std::vector<Image*> list;
};

}  // namespace

bool CoversCanvas(const Image& image) {
    if (image.color.a < (image.raycastTarget ? kCoverAlpha : kOpaqueAlpha)) return false;
    const Rect r = image.ScreenRect();
    return r.x <= kEdge && r.x + r.width >= kCanvasWidth - kEdge && r.y <= kEdge &&
           r.y + r.height >= kCanvasHeight - kEdge;
}

void WidgetsInDrawingOrder(World& world, std::vector<Widget*>& out) {
    std::vector<Drawn> drawn;
    Drawing(world, drawn);
    out.clear();
    out.reserve(drawn.size());
    for (const Drawn& d : drawn) out.push_back(d.widget);
}

const Image* TopScreenCover(World& world) {
    std::vector<Widget*> drawn;
    WidgetsInDrawingOrder(world, drawn);
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        if (const auto* img = dynamic_cast<const Image*>(*it); img && CoversCanvas(*img)) return img;
    return nullptr;
}

const Image* CoverOver(World& world, const Widget& widget) {
    std::vector<Widget*> drawn;
    WidgetsInDrawingOrder(world, drawn);
    const Image* cover = nullptr;
    bool seen = false;
    for (Widget* w : drawn) {
        if (w == &widget) {
            seen = true;
            cover = nullptr;  // only a cover drawn after the widget lies over it
            continue;
        }
        if (const auto* img = dynamic_cast<const Image*>(w);
            img && CoversCanvas(*img) && img->object() != widget.object())
            cover = img;
    }
    // A widget that is not drawn has nothing over it here (it is hidden, which the caller
    // tells apart).
    return seen ? cover : nullptr;
}

void ReachableWidgets(World& world, std::vector<Widget*>& out) {
    WidgetsInDrawingOrder(world, out);
    for (size_t i = out.size(); i-- > 0;) {
        const auto* img = dynamic_cast<const Image*>(out[i]);
        if (!img || !CoversCanvas(*img)) continue;
        const SceneObject* own = img->object();
        size_t kept = 0;
        for (size_t k = 0; k < out.size(); ++k)
            if (k >= i || out[k]->object() == own) out[kept++] = out[k];
        out.resize(kept);
        return;
    }
}

bool FullScreenAdvertOnScreen(World& world) { return world.ads().FullScreenOnScreen(); }

bool PlayCovered(World& world) { return FullScreenAdvertOnScreen(world) || CoverShown(world); }

bool CoverShown(World& world) {
    for (const Image* img : world.Context<LiveImages>().list) {
        // Cheap tests first: a cover is at least the canvas's size.
        if (img->size.x < kCanvasWidth - 2 * kEdge || img->size.y < kCanvasHeight - 2 * kEdge)
            continue;
        if (CoversCanvas(*img) && img->visible()) return true;
    }
    return false;
}

namespace internal {
void NoteLiveImage(Image& image, bool live) {
    std::vector<Image*>& list = image.world().Context<LiveImages>().list;
    const auto it = std::find(list.begin(), list.end(), &image);
    if (live && it == list.end()) list.push_back(&image);
    if (!live && it != list.end()) {
        *it = list.back();
        list.pop_back();
    }
}
}  // namespace internal

}  // namespace cb
