#include "horror/joystick_controll.h"

#include <cmath>

#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"

namespace cb {

void VirtualAxis::Update(float value) const {
    if (input) input->SetAxis(name, value);
}

void JoystickControll::OnEnable() {
    Input& input = world().input();
    m_VerticalVirtualAxis = {verticalAxisName, &input};
    m_HorizontalVirtualAxis = {horizontalAxisName, &input};
    UpdateAxis(0, 0);
}

void JoystickControll::OnDisable() {
    // Removing the axes: they read 0 again, not a stick held when the stick went away.
    UpdateAxis(0, 0);
    m_VerticalVirtualAxis.input = nullptr;
    m_HorizontalVirtualAxis.input = nullptr;
}

void JoystickControll::Start() {
    joystickBorder = gameObject().GetComponent<Image>();
    SceneObject* knob = gameObject().GetChild(0);
    joystickCircle = knob ? knob->GetComponent<Image>() : nullptr;
    if (!joystickBorder) Warn(log(), "JoystickControll \"", gameObject().name(), "\": no frame image");
    if (!joystickCircle) Warn(log(), "JoystickControll \"", gameObject().name(), "\": no knob image");
}

void JoystickControll::OnPointerDown(Vec2 screenPosition) { OnDrag(screenPosition); }

void JoystickControll::OnDrag(Vec2 screenPosition) {
    // 1. The pointer relative to the frame's pivot; without a frame of some size there is no
    //    conversion, and the stick keeps its value.
    const Image* frame = joystickBorder.get();
    const Rect rect = frame ? frame->ScreenRect() : Rect{};
    if (rect.width > 0 && rect.height > 0) {
        const Vec2 pivot{rect.x + frame->pivot.x * rect.width, rect.y + frame->pivot.y * rect.height};
        // 2. One frame size is full deflection.
        Vec2 v{(screenPosition.x - pivot.x) / rect.width, (screenPosition.y - pivot.y) / rect.height};
        // 3. At most 1 long.
        const float length = std::sqrt(v.x * v.x + v.y * v.y);
        if (length > 1) v = {v.x / length, v.y / length};
        inputVector = v;
        // 4. The knob follows, half a frame at full deflection.
        if (Image* knob = joystickCircle.get())
            knob->anchoredPosition = {v.x * rect.width * 0.5f, v.y * rect.height * 0.5f};
    }
    // 5.
    UpdateAxis(inputVector.x, inputVector.y);
}

void JoystickControll::OnPointerUp() {
    inputVector = {};
    UpdateAxis(0, 0);
    if (Image* knob = joystickCircle.get()) knob->anchoredPosition = {};
}

void JoystickControll::UpdateAxis(float x, float y) {
    m_HorizontalVirtualAxis.Update(x);
    m_VerticalVirtualAxis.Update(y);
}

}  // namespace cb
