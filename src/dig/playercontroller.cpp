/*
 * Recalculates the path every late frame, after the frame's movement, and redraws the line from
 * its corners. A frame without a target or line renderer is skipped.
 */
#include "dig/playercontroller.h"

#include "platform/core/world.h"
#include "platform/fx/line_renderer.h"
#include "platform/nav/nav.h"

namespace cb {

namespace {
constexpr float kLineWidth = 0.5f;
}  // namespace

playercontroller::playercontroller() = default;

void playercontroller::OnEnable() {
    linerend = gameObject().GetComponent<LineRenderer>();
    if (LineRenderer* line = linerend.get()) {
        line->startWidth = kLineWidth;
        line->endWidth = kLineWidth;
        // Clears the line left from an earlier activation until a complete path is found.
        line->SetPositionCount(0);
    }
    path = NavPath{};
}

void playercontroller::LateUpdate() {
    SceneObject* goal = target.get();
    LineRenderer* line = linerend.get();
    if (!goal || !line) return;
    const Vec3 from = gameObject().position();
    world().nav().CalculatePath(from, goal->position(), kAllAreas, path);
    // A partial or invalid path keeps the last line: the arrow never points at a dead end.
    if (path.status != NavPathStatus::Complete) return;
    const auto& corners = path.corners;
    line->SetPositionCount(static_cast<int>(corners.size()));
    // Point 0 is the arrow's own position, so the line starts exactly there even if the path's
    // first corner lies slightly off.
    for (size_t i = 0; i < corners.size(); ++i)
        line->SetPosition(static_cast<int>(i), i == 0 ? from : corners[i]);
}

}  // namespace cb
