#pragma once
// A line through a list of points (the guidance arrow's path), held headless.

#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace cb {

class LineRenderer : public Component {
public:
    float startWidth = 1;  // metres
    float endWidth = 1;
    Color startColor = Color::White();
    Color endColor = Color::White();
    bool useWorldSpace = true;  // points in world space, else in the object's space

    [[nodiscard]] int positionCount() const { return static_cast<int>(positions_.size()); }
    // Grows with zero points or drops the tail [Limit: >= 0; negative reads as 0].
    void SetPositionCount(int count);
    // Out of range: a warning, nothing changes.
    void SetPosition(int index, Vec3 position);
    // Out of range: the zero vector.
    [[nodiscard]] Vec3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vec3>& positions);
    [[nodiscard]] const std::vector<Vec3>& positions() const { return positions_; }

private:
    std::vector<Vec3> positions_;
};

}  // namespace cb
