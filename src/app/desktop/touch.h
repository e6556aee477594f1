#pragma once
// Fingers on a touch screen (a phone's browser, a touch monitor). SDL turns the first finger
// into the mouse, so it presses the on-screen stick, the touch buttons and the panels as the
// mouse does; a finger that touches the screen's free part looks around as it drags. While one
// thumb walks on the stick the other looks: every further finger looks, wherever it lands,
// and so does the first one when what it pressed was no control.
//
//   TouchLook touch;
//   touch.Event(e, mapper);                 // each SDL finger event, in order
//   touch.Frame(mapper, ImGui::IsAnyItemActive());   // once a frame, after the widgets

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cb::desktop {

class InputMapper;

class TouchLook {
public:
    enum class Kind { Down, Motion, Up };
    // One finger event in window pixels (y down); `finger` is SDL's id.
    void Finger(Kind kind, int64_t finger, float x, float y, InputMapper& mapper);
    // After the frame's widgets: whether a control holds the pointer (the first finger's press
    // landed on one). Until the first finger goes up its drags look only if none does.
    void Frame(bool control_active);
    // The window lost focus, or the fingers were cancelled: nobody touches.
    void Clear() { fingers_.clear(); }
    [[nodiscard]] size_t fingers() const { return fingers_.size(); }

private:
    struct Touch {
        int64_t id;
        float x, y;
        bool primary;   // the finger SDL drives the mouse with
        bool decided;   // primary only: whether it looks is known
        bool looks;
    };
    std::vector<Touch> fingers_;
};

}  // namespace cb::desktop
