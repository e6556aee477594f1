#pragma once
// Named virtual axes and buttons (the touch-control kit: "Horizontal", "Vertical",
// "Mouse X", "Mouse Y", "Interact", "Crouch", "Drop", "Unhide", "Pause") and keys. The
// desktop view and the scenario scripts feed them; behaviours read them during a frame.
//
// A button press lasts one frame: Press() before a frame makes GetButtonDown true during that
// frame only. Axes hold their value until changed (a hold for some seconds is the caller's
// business: SetAxis then clear).

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cb {

class Input {
public:
    // --- fed by the desktop view, scripts and tests -------------------------------------------
    void SetAxis(std::string_view name, float value);
    // Down for the next frame (also held during it).
    void Press(std::string_view name);
    void SetHeld(std::string_view name, bool held);
    void PressKey(std::string_view key) { Press(KeyName(key)); }
    void SetKeyHeld(std::string_view key, bool held) { SetHeld(KeyName(key), held); }

    // --- read by behaviours -----------------------------------------------------------------
    [[nodiscard]] float GetAxis(std::string_view name) const;
    [[nodiscard]] bool GetButtonDown(std::string_view name) const;
    [[nodiscard]] bool GetButton(std::string_view name) const;
    [[nodiscard]] bool GetButtonUp(std::string_view name) const;
    [[nodiscard]] bool GetKeyDown(std::string_view key) const { return GetButtonDown(KeyName(key)); }
    [[nodiscard]] bool GetKey(std::string_view key) const { return GetButton(KeyName(key)); }

    // --- the frame (called by the World) ------------------------------------------------------
    void BeginFrame();  // latches presses queued since the last frame
    void EndFrame();    // clears one-frame states

private:
    static std::string KeyName(std::string_view key) { return "key:" + std::string(key); }
    // Lookups by string_view without building a key string (read every frame).
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    template <class T>
    using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;
    struct ButtonState {
        bool queued = false;  // pressed before the frame began
        bool down = false;    // pressed this frame
        bool held = false;
        bool held_by_press = false;
        bool up = false;
    };
    NameMap<float> axes_;
    NameMap<ButtonState> buttons_;
};

}  // namespace cb
