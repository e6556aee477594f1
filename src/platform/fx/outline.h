#pragma once
// Outline highlight: draws an outline around the renderers of its object and its children.
// Look it up with GetComponent<Outline>(), add it at run time with AddComponent<Outline>(),
// light and unlight it with SetEnabled(). `outlineMode` picks which child renderers take
// part: all skinned-mesh renderers, or all plain mesh renderers.

#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace cb {

class Renderer;

enum class OutlineRenderers { SkinnedMeshes, Meshes };

class Outline : public Component {
public:
    OutlineRenderers outlineMode = OutlineRenderers::Meshes;
    Color outlineColor{1, 0.85f, 0.2f, 1};
    float outlineWidth = 4;  // pixels

    // Shown now: the object active and the outline enabled.
    [[nodiscard]] bool isLit() const { return IsActiveAndEnabled(); }
    // The renderers outlined: those of the chosen kind on the object and its active children.
    [[nodiscard]] std::vector<Renderer*> Targets() const;
};

}  // namespace cb
