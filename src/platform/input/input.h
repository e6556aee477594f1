#pragma once
// Named virtual axes and buttons (the touch-control kit: "Horizontal", "Vertical",
// "Mouse X", "Mouse Y", "Interact", "Crouch", "Drop", "Unhide", "Pause") and keys. The
// desktop view and the scenario scripts feed them; behaviours read them during a frame.
//
// A button press lasts one frame: Press() before a frame makes GetButtonDown true during that
// frame only. Axes hold their value until changed (a hold for some seconds is the caller's
// business: SetAxis then clear).

#include <cstdint>
#include <functional>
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

    // --- what the screen lets through -------------------------------------------------------
    // The play's own inputs (walking, looking, leaning and the touch-control kit's buttons but
    // "Pause") are held back for a frame in which `covered` says a cover lies over the play (a
    // modal panel's backdrop, a fade, a full-screen advert): a key bound to Interact does not
    // reach the table under a dialog. "Pause" and the keys ("key:NAME", the Space of the spin
    // window) are the panels' own and still come through. Asked once a frame, as the frame
    // begins, and only while one of them is pressed, held or off zero. The World sets it.
    void SetPlayCoveredQuery(std::function<bool()> covered) { covered_ = std::move(covered); }
    // This frame's play inputs are held back.
    [[nodiscard]] bool playHeldBack() const { return held_back_; }
    // One of the play's own inputs (above).
    [[nodiscard]] static bool IsPlayInput(std::string_view name);

    // --- the frame (called by the World) ------------------------------------------------------
    void BeginFrame();  // latches presses queued since the last frame
    void EndFrame();    // clears one-frame states

    // --- what the running scenes read -------------------------------------------------------
    // Whether a behaviour read the axis or button (keys as "key:NAME" through GetKey*) in one
    // of the last `frames` frames: the desktop view shows only the controls a scene uses.
    [[nodiscard]] bool ReadWithin(std::string_view name, int frames) const;
    [[nodiscard]] bool KeyReadWithin(std::string_view key, int frames) const {
        return ReadWithin(KeyName(key), frames);
    }
    // The frames BeginFrame counted, and the one the name was last read in (0: never).
    [[nodiscard]] uint64_t frame() const { return frame_; }
    [[nodiscard]] uint64_t LastRead(std::string_view name) const;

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
    void NoteRead(std::string_view name) const;
    [[nodiscard]] bool AnyPlayInputLive() const;
    [[nodiscard]] bool HeldBack(std::string_view name) const {
        return held_back_ && IsPlayInput(name);
    }
    std::function<bool()> covered_;
    bool held_back_ = false;
    NameMap<float> axes_;
    NameMap<ButtonState> buttons_;
    // The frame each name was last read in; reading is const to the readers, hence mutable.
    // A name allocates on its first read only.
    mutable NameMap<uint64_t> last_read_;
    uint64_t frame_ = 1;
};

}  // namespace cb
