#pragma once
// The 3D part of the desktop view: the live renderers of every loaded scene (box, sphere,
// capsule, cylinder, plane; terrains from their heightfields, re-uploaded when carved), lit
// by the scenes' lights at their intensities, line renderers, and outline highlights, seen
// from Camera::main. Needs a current OpenGL 3.3 core context.

#include <memory>
#include <string>

namespace cb {
class World;
}

namespace cb::desktop {

struct ViewInfo {
    bool camera = false;  // a main camera was found (else only the background is drawn)
    int drawn = 0;        // draw calls of scene geometry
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
    ViewInfo Draw(World& world, int width, int height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cb::desktop
