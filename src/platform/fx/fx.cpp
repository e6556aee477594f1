/*
 * Out-of-line logic of the small fx components, plus the helper that sends a named operation to an
 * object's behaviours. The camera part is a chain: VerticalFovFor gives the opening angle,
 * WorldToViewportPoint projects with it, IsInView tests that projection, and PlacementFor uses
 * both to put a marker on its target or at the screen edge. Views and outlined renderers are
 * worked out anew at each call, so there is no cache to refresh.
 */
#include "platform/fx/fx.h"

#include <algorithm>
#include <cmath>

#include "platform/core/behaviour.h"
#include "platform/core/error.h"
#include "platform/core/world.h"
#include "platform/fx/fx_internal.h"

namespace cb {

namespace fx_detail {

void CallOnBehaviours(SceneObject* target, const std::string& op) {
    // A null target is skipped here, so callers can pass a reference's get() unchecked.
    if (!target) return;
    OpCall call;
    call.op = op;
    SendToBehaviours(*target, call);
}

}  // namespace fx_detail

// --- Outline ---------------------------------------------------------------------------------

std::vector<Renderer*> Outline::Targets() const {
    std::vector<Renderer*> out;
    if (outlineMode == OutlineRenderers::SkinnedMeshes) {
        for (auto* r : object()->GetComponentsInChildren<SkinnedMeshRenderer>()) out.push_back(r);
    } else {
        for (auto* r : object()->GetComponentsInChildren<MeshRenderer>()) out.push_back(r);
    }
    return out;
}

// --- Camera ----------------------------------------------------------------------------------

Camera* Camera::main(World& world) {
    for (SceneObject* o : world.FindObjectsWithTag("MainCamera")) {
        if (!o->activeInHierarchy()) continue;
        for (Camera* c : o->GetComponents<Camera>())
            if (c->enabled()) return c;
    }
    for (Camera* c : world.FindObjectsOfType<Camera>())
        if (c->IsActiveAndEnabled()) return c;
    return nullptr;
}

float Camera::VerticalFovFor(float view_aspect) const {
    constexpr float kReferenceAspect = 16.f / 9.f;
    const float fov = std::clamp(fieldOfView, 1.f, 179.f);
    const float a = std::max(view_aspect, 1e-3f);
    if (a >= kReferenceAspect) return fov;
    // Keeps the half width, tan(half fov) * aspect, equal to that at 16:9. A 60 degree fov in a
    // square view (a = 1) gives tan(30) * 1.778 = 1.026, so about 91.5 degrees.
    const float half = std::atan(std::tan(fov * 0.5f * kDeg2Rad) * kReferenceAspect / a);
    return std::clamp(2 * half / kDeg2Rad, 1.f, 179.f);
}

Vec3 Camera::WorldToViewportPoint(Vec3 p) const {
    SceneObject* o = object();
    Vec3 local = o->rotation().Inverse() * (p - o->position());
    float z = local.z;
    float fy = std::tan(VerticalFovFor(aspect) * 0.5f * kDeg2Rad);
    float fx = fy * std::max(aspect, 1e-3f);
    // Only the divisor is kept off zero; the returned z stays exact for the depth tests. Behind
    // the camera the negative divisor mirrors x and y about the centre.
    float dz = std::fabs(z) < 1e-6f ? 1e-6f : z;
    return {local.x / (dz * fx) * 0.5f + 0.5f, local.y / (dz * fy) * 0.5f + 0.5f, z};
}

bool Camera::IsInView(Vec3 p) const {
    Vec3 v = WorldToViewportPoint(p);
    // The depth test is needed beside the other two: a point behind the camera can still project
    // into 0..1.
    return v.z >= nearClipPlane && v.z <= farClipPlane && v.x >= 0 && v.x <= 1 && v.y >= 0 &&
           v.y <= 1;
}

// --- TargetIndicator -----------------------------------------------------------------------------

TargetIndicator::Placement TargetIndicator::PlacementFor(const Camera& camera) const {
    Placement out;
    if (!IsActiveAndEnabled()) return out;
    Vec3 target = object()->position() + Vec3{0, offset, 0};
    Vec3 v = camera.WorldToViewportPoint(target);
    bool in_view = camera.IsInView(target);
    out.offScreen = !in_view;
    out.shown = !in_view || showOnScreen;
    if (in_view) {
        out.viewport = {v.x, v.y};
        return out;
    }
    // Off screen: push the direction from the centre out to the edge (mirrored when behind).
    float dx = v.x - 0.5f, dy = v.y - 0.5f;
    // Undoes the mirroring from the division by a negative z, so the marker lies on the target's
    // side.
    if (v.z < 0) {
        dx = -dx;
        dy = -dy;
    }
    // Dividing by the larger offset puts that axis on the edge and keeps the direction: v = (1.5,
    // 0.75) gives dx = 1, dy = 0.25, m = 1 and a marker at (1, 0.625).
    float m = std::max(std::fabs(dx), std::fabs(dy));
    if (m < 1e-6f) {
        // No direction to follow, as with a target straight behind: the marker goes to the middle
        // of the bottom edge, (0.5, 0).
        dx = 0;
        dy = -0.5f;
        m = 0.5f;
    }
    out.viewport = {0.5f + dx / m * 0.5f, 0.5f + dy / m * 0.5f};
    return out;
}

// --- LineRenderer --------------------------------------------------------------------------------

void LineRenderer::SetPositionCount(int count) {
    positions_.resize(static_cast<size_t>(std::max(count, 0)));
}

void LineRenderer::SetPosition(int index, Vec3 position) {
    CB_FAIL_COND_MSG(index < 0 || index >= positionCount(), world().log(),
                     "LineRenderer: position index ", index, " out of range (count ",
                     positionCount(), ")");
    positions_[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return {};
    return positions_[static_cast<size_t>(index)];
}

void LineRenderer::SetPositions(const std::vector<Vec3>& positions) { positions_ = positions; }

}  // namespace cb
