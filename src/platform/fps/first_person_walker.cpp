#include "platform/fps/first_person_walker.h"

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"

namespace cb {

namespace {

float SignedAngle(float degrees) { return degrees > 180.f ? degrees - 360.f : degrees; }

// The body's heading on the ground plane; zero when it looks straight up or down.
Vec3 Flat(Vec3 v) { return Vec3{v.x, 0, v.z}.Normalized(); }

}  // namespace

void FirstPersonWalker::Awake() {
    if (!controller) controller = gameObject().GetComponent<CharacterController>();
}

float FirstPersonWalker::CurrentPitch() const {
    const SceneObject* cam = cameraPivot.get();
    return cam ? SignedAngle(cam->localEulerAngles().x) : 0.f;
}

void FirstPersonWalker::Update() {
    Input& input = world().input();
    SceneObject& body = gameObject();

    // Walking: the controller is moved every frame, also standing still, so gravity keeps
    // the player on the ground.
    if (CharacterController* cc = controller.get(); cc && cc->IsActiveAndEnabled()) {
        const float h = Clamp(input.GetAxis("Horizontal"), -1.f, 1.f);
        const float v = Clamp(input.GetAxis("Vertical"), -1.f, 1.f);
        Vec3 move = Flat(body.right()) * h + Flat(body.forward()) * v;
        if (move.SqrMagnitude() > 1.f) move = move.Normalized();
        cc->SimpleMove(move * walkSpeed);
    }

    // Looking stands still while the game is paused, like everything else the player does.
    if (time().timeScale <= 0.f) return;
    if (const float dx = input.GetAxis("Mouse X"); dx != 0.f)
        body.SetRotation(Quat::AngleAxis(dx * lookSpeed, Vec3::Up()) * body.rotation());
    if (const float dy = input.GetAxis("Mouse Y"); dy != 0.f) {
        if (SceneObject* cam = cameraPivot.get()) {
            const Vec3 e = cam->localEulerAngles();
            const float limit = Clamp(pitchLimit, 0.f, 89.f);
            const float delta = (invertY ? dy : -dy) * lookSpeed;
            const float pitch = Clamp(SignedAngle(e.x) + delta, -limit, limit);
            cam->SetLocalRotation(Quat::Euler(pitch, e.y, e.z));
        }
    }
}

}  // namespace cb
