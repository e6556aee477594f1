#include "app/desktop/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/icons.h"
#include "app/desktop/input.h"
#include "app/desktop/rich_text.h"
#include "app/desktop/synth.h"
#include "app/desktop/ui_layout.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/fx/timeline_player.h"
#include "platform/fx/target_indicator.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"

namespace cb::desktop {

namespace {

ImU32 ToU32(Color c) {
    return ImGui::ColorConvertFloat4ToU32(
        ImVec4(Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a)));
}
Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The mainstream engines' default colour-tint transition of a button's face.
constexpr Color kNormalTint{1, 1, 1, 1};
constexpr Color kHoverTint{0.96f, 0.96f, 0.96f, 1};
constexpr Color kPressedTint{0.78f, 0.78f, 0.78f, 1};
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};

// What a picture's sprite name suggests drawing, so a crosshair looks like one and a round
// knob is round.
enum class SpriteShape { Rect, Circle, Cross };
SpriteShape ShapeOf(const Sprite& sprite) {
    std::string n = sprite.name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    if (n.find("cross") != std::string::npos) return SpriteShape::Cross;
    for (const char* round : {"circle", "round", "joystick", "knob", "dot", "ring", "radial"})
        if (n.find(round) != std::string::npos) return SpriteShape::Circle;
    return SpriteShape::Rect;
}

// A sprite without a picture still reads as a different thing from its neighbours: a
// slight tint from its name.
Color SpriteTint(const Sprite& sprite) {
    if (!sprite) return kNormalTint;
    uint32_t h = HashName(sprite.name);
    auto ch = [&](int shift) {
        return 0.8f + 0.2f * static_cast<float>((h >> shift) & 0xff) / 255.f;
    };
    return {ch(0), ch(8), ch(16), 1};
}

using Entry = LaidOutWidget;

}  // namespace

struct UiView::Impl {
    FontSet fonts;
    std::vector<Entry> entries;
    Ref<Selectable> pressed;  // the control a left press went down on
    Ref<Selectable> hovered;
    Ref<Component> dragging;  // the pointer handler a left press went down on, while held
    ImVec2 dragShift{0, 0};   // how its widget's edge anchor and growth moved it
    float dragGrow = 1;
    ImVec2 display{1, 1};
    CanvasFit fit;
    // What the last frame offered (for the tests and the screenshot checks).
    std::vector<std::string_view> touchShown;
    std::vector<ControlHelp> helpShown;
    // The active scene, the frame its controls count from, the content's own stick.
    ViewControlState controls;

    Color TintFor(const Selectable* s) const {
        if (!s) return kNormalTint;
        if (!s->IsInteractable()) return kDisabledTint;
        if (pressed.get() == s && hovered.get() == s) return kPressedTint;
        if (hovered.get() == s) return kHoverTint;
        return kNormalTint;
    }

    // --- drawing -------------------------------------------------------------------------

    void DrawImage(ImDrawList* dl, const Image& img, const PxRect& r, float angle = 0) {
        const Button* face_of = img.object()->GetComponent<Button>();
        Color c = Mul(Mul(img.color, SpriteTint(img.sprite)), TintFor(face_of));
        if (c.a <= 0.003f) return;
        const ImVec2 a(r.x0, r.y0), b(r.x1, r.y1);
        const bool whole = img.type != ImageType::Filled || img.fillAmount() >= 1;
        if (whole && img.sprite && HasIcon(img.sprite.name)) {
            // The content's picture, drawn from code: its own colours, the widget's tint.
            const Color tint = Mul(img.color, TintFor(face_of));
            DrawIcon(dl, img.sprite.name,
                     {(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f, r.w(), r.h(), angle}, tint);
            return;
        }
        const SpriteShape shape = ShapeOf(img.sprite);
        if (shape == SpriteShape::Cross) {
            ImVec2 m((r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f);
            float t = std::max(2.f, std::min(r.w(), r.h()) * 0.12f);
            dl->AddLine({r.x0, m.y}, {r.x1, m.y}, ToU32(c), t);
            dl->AddLine({m.x, r.y0}, {m.x, r.y1}, ToU32(c), t);
            return;
        }
        if (img.type != ImageType::Filled || img.fillAmount() >= 1) {
            if (std::fabs(angle) > 1e-5f && shape == SpriteShape::Rect) {
                const ImVec2 m((r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f);
                const Turn about{angle, {}};
                ImVec2 q[4];
                const ImVec2 corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
                for (int i = 0; i < 4; ++i) {
                    const ImVec2 d = about.Apply({corners[i].x - m.x, corners[i].y - m.y});
                    q[i] = {m.x + d.x, m.y + d.y};
                }
                dl->AddQuadFilled(q[0], q[1], q[2], q[3], ToU32(c));
                return;
            }
            if (shape == SpriteShape::Circle)
                dl->AddCircleFilled({(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f},
                                    std::min(r.w(), r.h()) * 0.5f, ToU32(c), 40);
            else
                dl->AddRectFilled(a, b, ToU32(c));
            if (img.sprite && !face_of && shape == SpriteShape::Rect)
                SpriteName(dl, img.sprite, r, c.a);
            return;
        }
        // A filled image: the unfilled part faint, the filled part as a bar or a pie.
        Color faint = c;
        faint.a *= 0.22f;
        dl->AddRectFilled(a, b, ToU32(faint));
        const float f = img.fillAmount();
        if (f <= 0) return;
        switch (img.fillMethod) {
            case FillMethod::Horizontal: {
                float w = r.w() * f;
                if (img.fillOrigin == 1)
                    dl->AddRectFilled({r.x1 - w, r.y0}, b, ToU32(c));
                else
                    dl->AddRectFilled(a, {r.x0 + w, r.y1}, ToU32(c));
                break;
            }
            case FillMethod::Vertical: {
                float h = r.h() * f;
                if (img.fillOrigin == 1)
                    dl->AddRectFilled(a, {r.x1, r.y0 + h}, ToU32(c));
                else
                    dl->AddRectFilled({r.x0, r.y1 - h}, b, ToU32(c));
                break;
            }
            default: {
                ImVec2 m((r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f);
                float radius = std::min(r.w(), r.h()) * 0.5f;
                float start = -kPi * 0.5f;  // from the top
                float sweep = 2 * kPi * f * (img.fillClockwise ? 1.f : -1.f);
                dl->PathLineTo(m);
                dl->PathArcTo(m, radius, start, start + sweep, 48);
                dl->PathFillConvex(ToU32(c));
                break;
            }
        }
    }

    // Without the picture itself, its name says what it is ("bag", "hand", "police").
    void SpriteName(ImDrawList* dl, const Sprite& sprite, const PxRect& r, float alpha) {
        float px = std::min(r.h() * 0.3f, 16.f);
        if (px < 9 || r.w() < 24) return;
        ImFont* font = fonts.Pick(false, px);
        const char* b = sprite.name.c_str();
        const char* e = b + sprite.name.size();
        ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0, b, e);
        if (size.x > r.w() - 4) return;
        dl->AddText(font, px, {(r.x0 + r.x1 - size.x) * 0.5f, (r.y0 + r.y1 - size.y) * 0.5f},
                    ToU32({0.1f, 0.1f, 0.12f, 0.7f * alpha}), b, e);
    }

    TextLayout textLayout;  // reused: its lines keep their room between texts

    void DrawText(ImDrawList* dl, const Text& t, const PxRect& r, float scale, float most_scale) {
        if (t.text.empty()) return;
        LayOutTextIn(fonts, t, r, scale, textLayout, most_scale);
        const float total = textLayout.height;
        const int col = static_cast<int>(t.alignment) % 3;  // left, centre, right
        const int row = static_cast<int>(t.alignment) / 3;  // upper, middle, lower
        float y = row == 0 ? r.y0 : row == 1 ? (r.y0 + r.y1 - total) * 0.5f : r.y1 - total;
        for (const TextLine& l : textLayout.lines) {
            // Trailing spaces do not push a centred or right-aligned line off its place.
            const float w = TrimmedWidth(l);
            float x = col == 0 ? r.x0 : col == 1 ? (r.x0 + r.x1 - w) * 0.5f : r.x1 - w;
            for (const TextPiece& p : l.pieces) {
                // Runs of a line share a baseline: smaller ones sit lower.
                float dy = (l.height - p.px) * 0.8f;
                dl->AddText(p.font, p.px, {x, y + dy}, ToU32(p.run->color), p.text.data(),
                            p.text.data() + p.text.size());
                x += p.width;
            }
            y += l.height * 1.08f;
        }
    }

    void DrawSlider(ImDrawList* dl, const Slider& s, const PxRect& r) {
        if (!s.raycastTarget) {
            // One that takes no presses only counts (a quest's progress, a loading bar): a
            // gauge across its whole width, with no knob that would invite a drag.
            const float th = std::max(4.f, r.h() * 0.5f), cy = (r.y0 + r.y1) * 0.5f;
            const float x = r.x0 + r.w() * s.normalizedValue();
            dl->AddRectFilled({r.x0, cy - th * 0.5f}, {r.x1, cy + th * 0.5f},
                              ToU32({0.25f, 0.25f, 0.28f, 0.9f}), th * 0.5f);
            if (x > r.x0 + 1)
                dl->AddRectFilled({r.x0, cy - th * 0.5f}, {x, cy + th * 0.5f},
                                  ToU32({0.35f, 0.62f, 0.95f, 1}), th * 0.5f);
            return;
        }
        float alpha = s.IsInteractable() ? 1.f : 0.45f;
        float cy = (r.y0 + r.y1) * 0.5f, th = std::max(4.f, r.h() * 0.3f);
        float knob = std::max(6.f, r.h() * 0.45f);
        float x0 = r.x0 + knob, x1 = r.x1 - knob;
        float x = x0 + (x1 - x0) * s.normalizedValue();
        dl->AddRectFilled({x0, cy - th * 0.5f}, {x1, cy + th * 0.5f},
                          ToU32({0.25f, 0.25f, 0.28f, 0.9f * alpha}), th * 0.5f);
        dl->AddRectFilled({x0, cy - th * 0.5f}, {x, cy + th * 0.5f},
                          ToU32({0.35f, 0.62f, 0.95f, alpha}), th * 0.5f);
        dl->AddCircleFilled({x, cy}, knob, ToU32(Mul({1, 1, 1, alpha}, TintFor(&s))), 24);
    }

    void DrawToggle(ImDrawList* dl, const Toggle& t, const PxRect& r) {
        float side = std::min(r.h(), r.w()) * 0.8f;
        ImVec2 a(r.x0 + (r.h() - side) * 0.5f, (r.y0 + r.y1 - side) * 0.5f);
        ImVec2 b(a.x + side, a.y + side);
        Color face = Mul({1, 1, 1, 1}, TintFor(&t));
        dl->AddRectFilled(a, b, ToU32(face), side * 0.12f);
        dl->AddRect(a, b, ToU32({0.2f, 0.2f, 0.2f, face.a}), side * 0.12f, 0, 2);
        if (t.isOn()) {
            ImVec2 p1(a.x + side * 0.2f, a.y + side * 0.52f),
                p2(a.x + side * 0.42f, a.y + side * 0.75f),
                p3(a.x + side * 0.8f, a.y + side * 0.25f);
            dl->AddLine(p1, p2, ToU32({0.1f, 0.55f, 0.2f, face.a}), std::max(2.f, side * 0.12f));
            dl->AddLine(p2, p3, ToU32({0.1f, 0.55f, 0.2f, face.a}), std::max(2.f, side * 0.12f));
        }
    }

    void DrawEntry(ImDrawList* dl, const Entry& e) {
        Widget* w = e.widget;
        if (auto* img = dynamic_cast<Image*>(w))
            DrawImage(dl, *img, e.rect, e.angle);
        else if (auto* txt = dynamic_cast<Text*>(w))
            DrawText(dl, *txt, e.rect, e.scale, e.textScale);
        else if (auto* sl = dynamic_cast<Slider*>(w))
            DrawSlider(dl, *sl, e.rect);
        else if (auto* tg = dynamic_cast<Toggle*>(w))
            DrawToggle(dl, *tg, e.rect);
        else if (auto* bt = dynamic_cast<Button*>(w); bt && !bt->image()) {
            // A button without a face of its own still shows where it is.
            Color c = Mul({0.86f, 0.86f, 0.88f, 1}, TintFor(bt));
            dl->AddRectFilled({e.rect.x0, e.rect.y0}, {e.rect.x1, e.rect.y1}, ToU32(c), 6);
        }
    }

    // --- pointer ---------------------------------------------------------------------------

    // The control a press at `p` goes to: the topmost widget there that takes presses, then
    // the nearest control on it or above it (a button's caption passes the press to its
    // button). Null when the press lands on a plain panel or nothing.
    // The behaviour that takes the pointer itself where a press at `p` lands: on the topmost
    // widget there that takes presses, or above it. Null when there is none.
    // `shift`, `grow`: how the widget pressed was moved by its edge anchor and growth.
    Component* PointerHandlerAt(ImVec2 p, ImVec2& shift, float& grow) const {
        for (auto it = entries.rbegin(); it != Reachable(); ++it) {
            if (!it->widget->raycastTarget || !it->rect.Contains(p)) continue;
            shift = it->shift;
            grow = it->grow;
            for (SceneObject* o = it->widget->object(); o; o = o->parent())
                for (const auto& c : o->components())
                    if (LivePointerHandler(c.get())) return c.get();
            return nullptr;
        }
        return nullptr;
    }
    // Where a search from the top for the widget a press lands on ends: below the topmost
    // cover nothing is reached (a cover that takes no presses, a fade at black, still hides
    // and blocks what lies under it).
    std::vector<Entry>::const_reverse_iterator Reachable() const {
        const int cover = TopCover(entries, fit);
        return cover < 0 ? entries.rend()
                         : std::vector<Entry>::const_reverse_iterator(
                               entries.begin() + cover);
    }
    static PointerHandler* LivePointerHandler(Component* c) {
        auto* h = dynamic_cast<PointerHandler*>(c);
        return h && c->enabled() && c->object()->activeInHierarchy() ? h : nullptr;
    }
    // A window point in reference-canvas units (origin bottom left, y up), as the widget
    // dragged sees it (moved by its edge anchor and grown with it).
    Vec2 CanvasPoint(ImVec2 p) const {
        return fit.CanvasPoint({(p.x - dragShift.x) / dragGrow, (p.y - dragShift.y) / dragGrow});
    }

    // The press held on a pointer handler: each new position is a drag, the release its end.
    // A handler that went away meanwhile hears nothing more.
    void PointerDrag() {
        Component* c = dragging.get();
        PointerHandler* h = c ? LivePointerHandler(c) : nullptr;
        if (!h) {
            dragging.reset();
            return;
        }
        const ImGuiIO& io = ImGui::GetIO();
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) || !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            dragging.reset();
            h->OnPointerUp();
        } else if (io.MouseDelta.x != 0 || io.MouseDelta.y != 0) {
            h->OnDrag(CanvasPoint(io.MousePos));
        }
    }

    Selectable* HandlerAt(ImVec2 p) const {
        for (auto it = entries.rbegin(); it != Reachable(); ++it) {
            if (!it->widget->raycastTarget || !it->rect.Contains(p)) continue;
            for (SceneObject* o = it->widget->object(); o; o = o->parent())
                for (const auto& c : o->components())
                    if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->visible()) return s;
            return nullptr;
        }
        return nullptr;
    }

    void SlideTo(Slider& s, ImVec2 p) {
        for (const Entry& e : entries) {
            if (e.widget != &s) continue;
            float knob = std::max(6.f, e.rect.h() * 0.45f);
            float span = std::max(e.rect.w() - 2 * knob, 1.f);
            s.SetNormalizedValue(Clamp01((p.x - e.rect.x0 - knob) / span));
            return;
        }
    }

    void Pointer(bool blocked) {
        const ImGuiIO& io = ImGui::GetIO();
        const ImVec2 p = io.MousePos;
        if (dragging) {
            PointerDrag();
            hovered.reset();
            return;
        }
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !blocked) {
            ImVec2 shift{0, 0};
            float grow = 1;
            if (Component* c = PointerHandlerAt(p, shift, grow)) {
                dragging = c;
                dragShift = shift;
                dragGrow = grow;
                pressed.reset();
                LivePointerHandler(c)->OnPointerDown(CanvasPoint(p));
                return;
            }
        }
        Selectable* under = blocked ? nullptr : HandlerAt(p);
        hovered = under;
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !blocked) {
            pressed = under;
            if (auto* s = dynamic_cast<Slider*>(under); s && s->IsInteractable()) SlideTo(*s, p);
        } else if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            if (auto* s = dynamic_cast<Slider*>(pressed.get()); s && s->IsInteractable())
                SlideTo(*s, p);
        }
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
            // A tap: released over the control it went down on.
            Selectable* target = pressed.get();
            pressed.reset();
            if (target && target == under) {
                if (auto* b = dynamic_cast<Button*>(target))
                    b->Click();
                else if (auto* t = dynamic_cast<Toggle*>(target))
                    t->Click();
            }
        }
    }

    // --- the view's own controls ---------------------------------------------------------------

    void Joystick(InputMapper& input, const ViewControls& place) {
        const float size = place.stickRect.w();
        const ImVec2 pos(place.stickRect.x0, place.stickRect.y0);
        const bool over_content = place.stickOnContent;
        ImGui::SetNextWindowPos(pos);
        ImGui::SetNextWindowSize({size, size});
        ImGui::SetNextWindowBgAlpha(0);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
        ImGui::Begin("##stick", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImVec2 origin = ImGui::GetCursorScreenPos();
        ImGui::InvisibleButton("stick", {size, size});
        const float radius = size * 0.5f;
        ImVec2 c(origin.x + radius, origin.y + radius);
        Vec2 v{};
        bool held = ImGui::IsItemActive();
        ImVec2 knob = c;
        if (held) {
            ImVec2 m = ImGui::GetIO().MousePos;
            float dx = (m.x - c.x) / (radius * 0.7f), dy = (m.y - c.y) / (radius * 0.7f);
            float len = std::sqrt(dx * dx + dy * dy);
            if (len > 1) dx /= len, dy /= len;
            v = {dx, -dy};
            knob = {c.x + dx * radius * 0.7f, c.y + dy * radius * 0.7f};
        }
        input.SetJoystick(v, held);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        if (!over_content) {
            dl->AddCircleFilled(c, radius * 0.95f, IM_COL32(255, 255, 255, 40), 48);
            dl->AddCircle(c, radius * 0.95f, IM_COL32(255, 255, 255, 110), 48, 2);
        }
        dl->AddCircleFilled(knob, radius * 0.32f, IM_COL32(255, 255, 255, held ? 170 : 110), 32);
        ImGui::End();
        ImGui::PopStyleVar(2);
    }

    // A row at the bottom centre: the scenes' own controls sit in the corners and along the
    // sides (placed by PlaceViewControls).
    void TouchButtons(InputMapper& input, const Input& reads, const ViewControls& place) {
        if (!place.strip) return;
        const std::vector<std::string_view>& shown = place.buttons;
        const PxRect& strip = place.stripRect;
        const float w = place.buttonW, h = place.buttonH;
        const int n = static_cast<int>(shown.size());
        ImGui::SetNextWindowPos({strip.x0, strip.y1}, ImGuiCond_Always, {0, 1});
        ImGui::SetNextWindowBgAlpha(0.18f);
        ImGui::Begin("##touch", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoFocusOnAppearing);
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.8f);
        for (int i = 0; i < n; ++i) {
            std::string label(shown[i]);
            if (i > 0) ImGui::SameLine();
            const bool usable = reads.ReadWithin(shown[i], kControlReadFrames);
            ImGui::BeginDisabled(!usable);
            if (ImGui::Button(label.c_str(), {w, h})) input.PressButton(shown[i]);
            ImGui::EndDisabled();
        }
        ImGui::PopStyleVar();
        ImGui::End();
        touchShown = shown;
    }

    // The controls of the scenes that are loaded: what they read, and the view's own keys.
    void Help(const InputMapper& input, const Input& reads) {
        ImGui::SetNextWindowPos({display.x * 0.5f, display.y * 0.5f}, ImGuiCond_Always,
                                {0.5f, 0.5f});
        ImGui::SetNextWindowBgAlpha(0.9f);
        ImGui::Begin("Controls (F1 closes)", nullptr,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove);
        helpShown = input.Controls(&reads, controls.sceneFrame);
        if (ImGui::BeginTable("controls", 2,
                              ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) {
            for (const ControlHelp& c : helpShown) {
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                ImGui::TextUnformatted(c.keys.data(), c.keys.data() + c.keys.size());
                ImGui::TableSetColumnIndex(1);
                ImGui::TextUnformatted(c.does.data(), c.does.data() + c.does.size());
            }
            ImGui::EndTable();
        }
        ImGui::End();
    }

    // Off-screen target markers: a triangle at the screen edge pointing toward the target
    // (the diamond over it while in view is the scene renderer's).
    void Indicators(World& world) {
        Camera* cam = ViewCamera(world);
        if (!cam) return;
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        for (TargetIndicator* t : world.FindObjectsOfType<TargetIndicator>()) {
            if (!t->enabled()) continue;
            TargetIndicator::Placement p = t->PlacementFor(*cam);
            if (!p.shown) continue;
            const float s = std::max(10.f, display.y * 0.022f);
            ImVec2 c(p.viewport.x * display.x, (1 - p.viewport.y) * display.y);
            const ImU32 col = ToU32(t->color);
            // In view the scene renderer draws the diamond in the world, where whatever
            // stands in front of it can hide it.
            if (!p.offScreen) continue;
            // Kept inside the screen, pointing away from its middle.
            c.x = std::clamp(c.x, 2 * s, display.x - 2 * s);
            c.y = std::clamp(c.y, 2 * s, display.y - 2 * s);
            float dx = c.x - display.x * 0.5f, dy = c.y - display.y * 0.5f;
            float len = std::max(std::sqrt(dx * dx + dy * dy), 1e-3f);
            dx /= len;
            dy /= len;
            dl->AddTriangleFilled({c.x + dx * s * 1.4f, c.y + dy * s * 1.4f},
                                  {c.x - dy * s - dx * s * 0.6f, c.y + dx * s - dy * s * 0.6f},
                                  {c.x + dy * s - dx * s * 0.6f, c.y - dx * s - dy * s * 0.6f},
                                  col);
        }
    }

    void Crosshair(World& world) {
        // The dig scene has its own crosshair picture; other scenes where a player looks
        // around get a small mark, menus none.
        if (!world.FindWithTag("Player")) return;
        // "crosshair", "Crosshair": the scene's own. Compared in place, without a copy of
        // every widget's name each frame.
        constexpr std::string_view kCrosshair = "crosshair";
        for (const Entry& e : entries) {
            const std::string& n = e.widget->object()->name();
            if (std::equal(n.begin(), n.end(), kCrosshair.begin(), kCrosshair.end(),
                           [](unsigned char a, char b) { return std::tolower(a) == b; }))
                return;
        }
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        ImVec2 c(display.x * 0.5f, display.y * 0.5f);
        float s = std::max(6.f, display.y * 0.012f);
        dl->AddLine({c.x - s, c.y}, {c.x + s, c.y}, IM_COL32(255, 255, 255, 200), 2);
        dl->AddLine({c.x, c.y - s}, {c.x, c.y + s}, IM_COL32(255, 255, 255, 200), 2);
    }
};

bool DrawnUnderTopCover(const std::vector<LaidOutWidget>& widgets, const CanvasFit& fit, int cover,
                        size_t index) {
    if (cover < 0 || index >= static_cast<size_t>(cover)) return true;
    // A cover that lets presses through (a fade) hides by its colour alone: what is under it
    // comes back as it clears.
    if (!widgets[static_cast<size_t>(cover)].widget->raycastTarget) return true;
    // Under a modal panel's cover only what fills the window (a menu's background, the
    // screen's own full-screen panel) shows, dimmed: the play layer's controls and texts
    // would peek out around the panel as stubs of buttons and halves of words.
    return widgets[index].rect.Covers({0, 0, fit.display.x, fit.display.y}, 0.5f);
}

UiView::UiView() : impl_(std::make_unique<Impl>()) {}
const std::vector<std::string_view>& UiView::touchButtonsShown() const {
    return impl_->touchShown;
}
const std::vector<ControlHelp>& UiView::helpShown() const { return impl_->helpShown; }
UiView::~UiView() = default;

void UiView::LoadFonts() {
    ImGuiIO& io = ImGui::GetIO();
    impl_->fonts = LoadFontSet(*io.Fonts);
    io.FontDefault = impl_->fonts.regular[0];
}

void UiView::Draw(World& world, InputMapper& input, bool scene_view) {
    Impl& s = *impl_;
    const ImGuiIO& io = ImGui::GetIO();
    s.display = io.DisplaySize;
    s.fit = FitFor(s.display, world);

    // The view's controls first: their windows decide whether the pointer is theirs.
    const bool blocked = io.WantCaptureMouse;
    s.entries = LayOutWidgets(world, s.fit);
    const int cover = TopCover(s.entries, s.fit);
    const bool modal = cover >= 0 && s.entries[static_cast<size_t>(cover)].widget->raycastTarget;
    // Marks on the 3D picture belong to play: a modal panel's cover puts them away with the HUD.
    if (scene_view && !modal) {
        s.Crosshair(world);
        s.Indicators(world);
    }

    s.Pointer(blocked);
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    for (size_t i = 0; i < s.entries.size(); ++i)
        if (DrawnUnderTopCover(s.entries, s.fit, cover, i)) s.DrawEntry(dl, s.entries[i]);

    // The touch controls belong to play: a scene without a player (a menu) keeps its own
    // buttons free.
    s.touchShown.clear();
    s.helpShown.clear();
    s.controls.Follow(world);
    const ImGuiStyle& style = ImGui::GetStyle();
    // A full-screen advert covers the view's own things too: nothing of them is offered.
    const bool advert = FullScreenAdvertUp(world);
    const ViewControls place = PlaceViewControls(world, s.entries, s.fit, s.controls,
                                                 style.WindowPadding, style.ItemSpacing,
                                                 showTouchControls && !advert);
    // The keys still play where the stick is not offered.
    if (place.stick)
        s.Joystick(input, place);
    else
        input.SetJoystick({}, false);
    s.TouchButtons(input, world.input(), place);
    if (advert) return;
    if (showHelp) s.Help(input, world.input());
    // Where to find the rest: in the helpers' strip, over no widget of the game.
    const HelperPlaces places = HelpersFor(s.fit);
    if (!places.helpShown) return;  // no key to press
    const float help_w = s.fonts.regular[0]->CalcTextSizeA(places.fontPx, FLT_MAX, 0, kHelpLabel).x;
    ImGui::GetForegroundDrawList()->AddText(
        s.fonts.regular[0], places.fontPx,
        {places.help.x1 - help_w - 4, (places.help.y0 + places.help.y1 - places.fontPx) * 0.5f},
        IM_COL32(255, 255, 255, 150), kHelpLabel);
}

}  // namespace cb::desktop
