#pragma once
// JoystickControll: the on-screen movement stick. A press or drag on the frame image sets the
// stick from where the pointer is relative to the frame's pivot, one frame size giving full
// deflection (the vector is at most 1 long), and writes it to the "Horizontal" and "Vertical"
// axes; releasing gives 0 on both at once and centres the knob.
//
// For the level builder: on the frame's object, with an Image (the frame) and a first child
// with an Image (the knob, anchored at the frame's centre). The desktop view (or a test)
// passes the pointer events in reference-canvas units (see ui/widgets.h).

#include <string>

#include "platform/core/behaviour.h"
#include "platform/ui/widgets.h"

namespace cb {

class Image;
class Input;

// A named axis of the input manager that this stick owns while it is registered.
struct VirtualAxis {
    std::string name;
    Input* input = nullptr;  // set while registered
    void Update(float value) const;
};

class JoystickControll : public GameBehaviour, public PointerHandler {
    CB_BEHAVIOUR(JoystickControll)

public:
    // --- parts, taken before the first frame -------------------------------------------------
    Ref<Image> joystickBorder;  // the frame: the own image
    Ref<Image> joystickCircle;  // the knob: the image of the frame's first child

    // --- state -------------------------------------------------------------------------------
    Vec2 inputVector{};  // current stick value, length at most 1
    VirtualAxis m_HorizontalVirtualAxis;
    VirtualAxis m_VerticalVirtualAxis;

    // --- tuning ------------------------------------------------------------------------------
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";

    // --- pointer events (reference-canvas units) ---------------------------------------------
    void OnPointerDown(Vec2 screenPosition) override;  // as a drag
    void OnDrag(Vec2 screenPosition) override;
    void OnPointerUp() override;
    void UpdateAxis(float x, float y);

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
};

}  // namespace cb
