#pragma once
// User-interface widgets, held headless: they keep their state (text, fill, colour, sprite,
// interactable, value) and the desktop view draws them. Widgets are components on scene
// objects; a panel is shown or hidden through its object's active flag.
//
// Rectangles live in a reference canvas of 1920 x 1080 units, origin at the bottom left, y up.
// A widget hangs from a point of its parent rectangle (the nearest ancestor object with a
// widget, else the whole canvas): `anchor` picks that point (0..1 of the parent's size), and
// the widget's own `pivot` point sits `anchoredPosition` away from it.
//
// A Canvas is the user-interface layer: while it is disabled (or its object inactive) nothing
// below it is visible or can be clicked.
//
//   auto* resume = world.CreateObject("Resume", pause_panel);
//   auto* button = resume->AddComponent<Button>();
//   button->onClick.Bind(game_manager, "Functions", std::string("ResumeCall"));
//   button->Click();   // what a scenario's `click PausePanel/Resume` does

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace cb {

class Canvas;
class Image;

inline constexpr float kCanvasWidth = 1920;
inline constexpr float kCanvasHeight = 1080;

struct Rect {
    float x = 0, y = 0;  // bottom-left corner
    float width = 0, height = 0;
    [[nodiscard]] bool Contains(Vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    [[nodiscard]] Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// A picture by name; the desktop view maps names to what it draws. Empty: no picture.
struct Sprite {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const Sprite&) const = default;
};

// --- layer and base --------------------------------------------------------------------------

class Canvas final : public Component {
public:
    int sortingOrder = 0;  // higher draws on top
};

class Widget : public Component {
public:
    Vec2 anchor{0.5f, 0.5f};    // in the parent rectangle, 0..1 per axis
    Vec2 pivot{0.5f, 0.5f};     // in this rectangle, 0..1 per axis
    Vec2 anchoredPosition{};    // reference-canvas units from the anchor to the pivot
    Vec2 size{100, 100};        // reference-canvas units [Limit: >= 0]
    bool raycastTarget = true;  // takes pointer presses in the desktop view

    // This rectangle in reference-canvas units.
    [[nodiscard]] Rect ScreenRect() const;
    // Live (object active, widget enabled) and no canvas above it (or on it) is switched off.
    [[nodiscard]] bool visible() const;
    // The nearest canvas on this object or above it; null when there is none.
    [[nodiscard]] Canvas* canvas() const;
};

// --- display widgets -------------------------------------------------------------------------

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text final : public Widget {
public:
    std::string text;  // as set, rich-text tags ("<size=40>50%</size>") included
    int fontSize = 14;
    Color color{0.196f, 0.196f, 0.196f, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image final : public Widget {
public:
    Sprite sprite;
    Color color = Color::White();
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    [[nodiscard]] float fillAmount() const { return fill_amount_; }
    void SetFillAmount(float amount);  // clamped to 0..1 (NaN reads 0)

protected:
    // Live pictures are listed for the cover test (platform/ui/cover.h), which runs in every
    // frame the play's inputs are used.
    void EngineEnable() override;
    void EngineDisable() override;

private:
    float fill_amount_ = 1;
};

// --- events ----------------------------------------------------------------------------------

// A call of a behaviour's named operation, set by the content (the persistent part of an
// event): the target is a behaviour, or a behaviour type looked up in the loaded scenes when
// the event fires.
using OpBinding = OpCall;

// A button's click event: content bindings to operations, then code listeners, in the order
// added. Listeners are removed by RemoveAllListeners; bindings stay (as in the mainstream
// engines, which keep the inspector's calls).
class ClickEvent {
public:
    void Bind(GameBehaviour* target, std::string op);
    void Bind(GameBehaviour* target, std::string op, int arg);
    void Bind(GameBehaviour* target, std::string op, std::string arg);
    void BindByType(std::string type_name, std::string op);
    void BindByType(std::string type_name, std::string op, int arg);
    void BindByType(std::string type_name, std::string op, std::string arg);
    void AddBinding(OpBinding binding) { bindings_.push_back(std::move(binding)); }
    [[nodiscard]] const std::vector<OpBinding>& bindings() const { return bindings_; }

    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    [[nodiscard]] int listenerCount() const { return static_cast<int>(listeners_.size()); }

    // Runs every binding and listener. A binding whose target is gone, or lacks the
    // operation, logs a warning (to `owner`'s world) and the rest still run.
    void Invoke(const Component& owner);

private:
    std::vector<OpBinding> bindings_;
    std::vector<std::function<void()>> listeners_;
};

// A value-changed event of sliders and toggles: code listeners only.
template <class T>
class ValueEvent {
public:
    void AddListener(std::function<void(T)> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    [[nodiscard]] int listenerCount() const { return static_cast<int>(listeners_.size()); }
    void Invoke(T value) {
        // A listener may add or remove listeners: run over a copy.
        auto copy = listeners_;
        for (auto& l : copy) l(value);
    }

private:
    std::vector<std::function<void(T)>> listeners_;
};

// --- controls --------------------------------------------------------------------------------

class Selectable : public Widget {
public:
    bool interactable = true;
    // Interactable and visible: what a press needs.
    [[nodiscard]] bool IsInteractable() const { return interactable && visible(); }
};

class Button final : public Selectable {
public:
    ClickEvent onClick;
    // Fires onClick when the button is interactable and visible; returns whether it fired.
    bool Click();
    // The image on the same object (the button's face), or null.
    [[nodiscard]] Image* image() const;
};

class Slider final : public Selectable {
public:
    [[nodiscard]] float value() const { return value_; }
    // Clamped to min..max (whole numbers when asked); onValueChanged fires when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    [[nodiscard]] float minValue() const { return min_; }
    [[nodiscard]] float maxValue() const { return max_; }
    // Changing the range clamps the value again (and notifies when that changed it).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    [[nodiscard]] bool wholeNumbers() const { return whole_; }
    void SetWholeNumbers(bool whole);
    // The value as 0..1 of the range.
    [[nodiscard]] float normalizedValue() const;
    void SetNormalizedValue(float n);

    ValueEvent<float> onValueChanged;

private:
    float Clamp(float v) const;
    void Apply(float v, bool notify);
    float value_ = 0;
    float min_ = 0;
    float max_ = 1;
    bool whole_ = false;
};

class Toggle final : public Selectable {
public:
    [[nodiscard]] bool isOn() const { return on_; }
    // onValueChanged fires when the state changed.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { on_ = on; }
    // Flips the state when interactable and visible; returns whether it did.
    bool Click();

    ValueEvent<bool> onValueChanged;

private:
    bool on_ = true;
};

// --- pointer handlers ------------------------------------------------------------------------

// A behaviour that takes the pointer itself (an on-screen stick): a press on a widget of its
// object, or of an object below it, goes to it instead of to a control; then it hears every
// pointer position while the press is held, and the release. Positions in reference-canvas
// units. The desktop view delivers them; a test may call them directly.
class PointerHandler {
public:
    virtual void OnPointerDown(Vec2 position) = 0;
    virtual void OnDrag(Vec2 position) = 0;
    virtual void OnPointerUp() = 0;

protected:
    ~PointerHandler() = default;
};

}  // namespace cb
