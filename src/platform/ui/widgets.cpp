/*
 * Works out where widgets sit and whether they show, and turns presses and value changes into
 * calls on behaviours and listeners. Rectangles and visibility are computed afresh from the object
 * tree on each call. A button press passes the interactable test, then runs content bindings
 * before code listeners. Slider changes go through one clamp-and-compare step, and toggles compare
 * the state too, so listeners hear real changes only. Pictures also enter and leave the world's
 * live list, which the cover test reads.
 */
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/core/error.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/cover.h"

namespace cb {

// --- Widget ------------------------------------------------------------------------------------

Rect Widget::ScreenRect() const {
    // Recursion through the nearest ancestor widget, ending at the whole canvas. With default
    // fields directly under the canvas, the anchor falls at 960, 540 and the 100 x 100 rectangle
    // starts at 910, 490.
    Rect parent{0, 0, kCanvasWidth, kCanvasHeight};
    if (object()) {
        for (SceneObject* p = object()->parent(); p; p = p->parent()) {
            if (auto* w = p->GetComponent<Widget>()) {
                parent = w->ScreenRect();
                break;
            }
        }
    }
    // A negative size counts as 0, leaving an empty rectangle at the pivot point.
    float w = std::max(size.x, 0.f);
    float h = std::max(size.y, 0.f);
    float ax = parent.x + anchor.x * parent.width + anchoredPosition.x;
    float ay = parent.y + anchor.y * parent.height + anchoredPosition.y;
    return {ax - pivot.x * w, ay - pivot.y * h, w, h};
}

bool Widget::visible() const {
    if (!IsActiveAndEnabled()) return false;
    // The walk goes on to the root, not just to the nearest canvas, since any switched-off canvas
    // on the way hides the widget.
    for (const SceneObject* o = object(); o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* cv = dynamic_cast<const Canvas*>(c.get()); cv && !cv->enabled()) return false;
    return true;
}

Canvas* Widget::canvas() const {
    return object() ? object()->GetComponentInParent<Canvas>() : nullptr;
}

// --- Image -------------------------------------------------------------------------------------

void Image::EngineEnable() { internal::NoteLiveImage(*this, true); }
// The live list holds bare pointers that CoverShown reads through, so a picture has to leave it
// here.
void Image::EngineDisable() { internal::NoteLiveImage(*this, false); }

void Image::SetFillAmount(float amount) {
    fill_amount_ = amount > 0 ? std::min(amount, 1.f) : 0.f;  // NaN fails `> 0`
}

// --- ClickEvent --------------------------------------------------------------------------------

namespace {
OpBinding MakeBinding(GameBehaviour* target, std::string type, std::string op) {
    OpBinding b;
    b.target = target;
    b.targetType = std::move(type);
    b.op = std::move(op);
    return b;
}
}  // namespace

void ClickEvent::Bind(GameBehaviour* target, std::string op) {
    bindings_.push_back(MakeBinding(target, {}, std::move(op)));
}
void ClickEvent::Bind(GameBehaviour* target, std::string op, int arg) {
    OpBinding b = MakeBinding(target, {}, std::move(op));
    b.arg = OpBinding::Arg::Int;
    b.intArg = arg;
    bindings_.push_back(std::move(b));
}
void ClickEvent::Bind(GameBehaviour* target, std::string op, std::string arg) {
    OpBinding b = MakeBinding(target, {}, std::move(op));
    b.arg = OpBinding::Arg::String;
    b.stringArg = std::move(arg);
    bindings_.push_back(std::move(b));
}
// Leaves the target null; the type name is what finds it when the event fires.
void ClickEvent::BindByType(std::string type_name, std::string op) {
    bindings_.push_back(MakeBinding(nullptr, std::move(type_name), std::move(op)));
}
void ClickEvent::BindByType(std::string type_name, std::string op, int arg) {
    OpBinding b = MakeBinding(nullptr, std::move(type_name), std::move(op));
    b.arg = OpBinding::Arg::Int;
    b.intArg = arg;
    bindings_.push_back(std::move(b));
}
void ClickEvent::BindByType(std::string type_name, std::string op, std::string arg) {
    OpBinding b = MakeBinding(nullptr, std::move(type_name), std::move(op));
    b.arg = OpBinding::Arg::String;
    b.stringArg = std::move(arg);
    bindings_.push_back(std::move(b));
}

void ClickEvent::Invoke(const Component& owner) {
    World& world = owner.world();
    // Taken before any handler runs, because the owner may be destroyed by one and the warnings
    // still need its path.
    std::string who = owner.object()->Path();
    // Handlers may edit this event (or destroy its button): run over copies.
    std::vector<OpBinding> bindings = bindings_;
    std::vector<std::function<void()>> listeners = listeners_;
    for (const OpBinding& b : bindings) {
        GameBehaviour* target = ResolveCallTarget(world, b);
        // Picks the wording of the warning: a handle that was once set and now reads null is
        // "gone", while one never set, with a type name, was a lookup.
        bool by_type = !b.target.get() && !b.target.wasSet() && !b.targetType.empty();
        if (!target) {
            Warn(world.log(), "Button '", who, "': the target of \"", b.op, "\" ",
                 by_type ? Concat("(", b.targetType, ") is not in the loaded scenes")
                         : std::string("is gone"));
            continue;
        }
        // Copied before the call, since the operation may destroy its own target.
        std::string target_name = by_type ? b.targetType : std::string(target->TypeName());
        if (target->Run(b) != OpStatus::Ran)
            Warn(world.log(), "Button '", who, "': ", target_name, " has no operation \"", b.op,
                 "\" for this argument");
    }
    // Empty functions are skipped, as calling one would throw.
    for (auto& l : listeners)
        if (l) l();
}

// --- Button ------------------------------------------------------------------------------------

bool Button::Click() {
    if (!IsInteractable()) return false;
    FrameProfile::Scope timed(world().profile(), FramePhase::UI);
    // The result tells that the press was taken, even if a binding only logged a warning.
    onClick.Invoke(*this);
    return true;
}

Image* Button::image() const { return object() ? object()->GetComponent<Image>() : nullptr; }

// --- Slider ------------------------------------------------------------------------------------

float Slider::Clamp(float v) const {
    if (std::isnan(v)) v = min_;
    // The bounds may be set in reverse, and std::clamp needs them in order.
    float lo = std::min(min_, max_);
    float hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (whole_) v = std::round(v);
    return v;
}

void Slider::Apply(float v, bool notify) {
    float next = Clamp(v);
    if (next == value_) return;
    // Stored before notifying, so a listener that reads the slider sees the new value, and one
    // that sets the same value again stops at the comparison above.
    value_ = next;
    if (!notify) return;
    FrameProfile::Scope timed(world().profile(), FramePhase::UI);
    onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Apply(v, true); }
void Slider::SetValueWithoutNotify(float v) { Apply(v, false); }

void Slider::SetMinValue(float v) {
    if (std::isnan(v)) return;
    min_ = v;
    // Raising the minimum to 0.5 moves a value of 0.2 to 0.5 and notifies; lowering it again does
    // not bring 0.2 back.
    Apply(value_, true);
}

void Slider::SetMaxValue(float v) {
    if (std::isnan(v)) return;
    max_ = v;
    Apply(value_, true);
}

void Slider::SetWholeNumbers(bool whole) {
    whole_ = whole;
    Apply(value_, true);
}

float Slider::normalizedValue() const {
    float range = max_ - min_;
    // An empty range reads 0 instead of dividing by zero. A reversed one still works: from 10 to
    // 0, a value of 2.5 gives -7.5 / -10 = 0.75.
    return range == 0 ? 0.f : std::clamp((value_ - min_) / range, 0.f, 1.f);
}

void Slider::SetNormalizedValue(float n) {
    if (std::isnan(n)) return;
    // For 10..20, 0.25 gives 12.5; with whole numbers on, that is stored as 13 and reads back as
    // 0.3.
    SetValue(min_ + std::clamp(n, 0.f, 1.f) * (max_ - min_));
}

// --- Toggle ------------------------------------------------------------------------------------

void Toggle::SetIsOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    FrameProfile::Scope timed(world().profile(), FramePhase::UI);
    onValueChanged.Invoke(on_);
}

bool Toggle::Click() {
    if (!IsInteractable()) return false;
    // The opposite state always differs, so an accepted click always notifies.
    SetIsOn(!on_);
    return true;
}

}  // namespace cb
