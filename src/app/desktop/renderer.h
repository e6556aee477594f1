#pragma once
// The 3D part of the desktop view: the live renderers of every loaded scene (box, sphere,
// capsule, cylinder, plane; terrains from their heightfields, re-uploaded when carved), each
// in its material's generated texture, lit per pixel by the scenes' lights (shadow maps for
// the main directional light and the nearest lamps), a hemisphere ambient, distance fog, tone
// mapped to sRGB; line renderers and outline highlights over them; seen from ViewCamera.
// Objects are drawn instanced, one draw call per mesh and pass rather than per object.
// Needs a current OpenGL 3.3 core context.

#include <memory>
#include <string>
#include <vector>

namespace cb {
class World;
}

namespace cb::desktop {

struct ViewInfo {
    bool camera = false;  // a main camera was found (else only the background is drawn)
    int drawn = 0;        // draw calls of scene geometry (the shadow passes' not counted)
    int objects = 0;      // instances drawn in the main pass
    int shadowMaps = 0;   // shadow maps in use this frame
    int shadowsDrawn = 0; // of them, drawn anew (the others held what this frame needs)
    int lights = 0;       // directional lights and lamps (the flashlight included) shaded
};

// What the player sets beside the scene.
struct ViewLook {
    float brightness = 1;     // exposure factor, 0.25..4 (the options window's slider)
    bool flashlight = false;  // a spot light on the camera
};

// The flashlight's beam (on the camera, along its view).
inline constexpr float kFlashlightRange = 40;      // metres
inline constexpr float kFlashlightAngle = 80;      // degrees, the whole cone (a soft edge)
inline constexpr float kFlashlightIntensity = 4;

// Whether the flashlight shines: on by default in the scenes named dark (the story levels and
// the block), off elsewhere; the player's key switches it, until another scene becomes the
// active one and its own default holds again.
class Flashlight {
public:
    explicit Flashlight(std::vector<std::string> dark_scenes) : dark_(std::move(dark_scenes)) {}
    // Follows the active scene (call once a frame).
    void Update(const World& world);
    void Toggle() { on_ = !on_; }
    [[nodiscard]] bool on() const { return on_; }

private:
    std::vector<std::string> dark_;
    std::string scene_;
    bool on_ = false;
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Compiles the shaders and builds the primitive meshes. False with `error` when the
    // context cannot (shader compile or link failure).
    bool Init(std::string& error);
    // Frees the GL objects; the context must still be current.
    void Shutdown();

    // Draws into the bound framebuffer, `width` x `height` pixels.
    ViewInfo Draw(World& world, int width, int height, const ViewLook& look = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cb::desktop
