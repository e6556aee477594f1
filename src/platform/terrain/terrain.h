#pragma once
// Terrain: a heightfield ground. The object's position is the terrain's corner (x, z minimum)
// and height reference; rotation and scale are ignored. Give the object a TerrainCollider
// (physics/collider.h) to make it solid; the collider shares the same TerrainData, so
// carving the data changes what rays and bodies meet.
//
// SampleHeight(worldPos) returns the surface height under worldPos's x and z RELATIVE to the
// terrain object: callers add the terrain object's y for a world height, as game code does
// ("the terrain's surface height under the treasure plus the terrain object's height").

#include <memory>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/terrain/terrain_data.h"

namespace cb {

class Terrain : public Component {
public:
    Terrain();
    explicit Terrain(std::shared_ptr<TerrainData> data);

    std::shared_ptr<TerrainData> terrainData;

    // Height of the surface above the terrain object at a world point's x, z (clamped to
    // the terrain's edges). 0 without data.
    [[nodiscard]] float SampleHeight(Vec3 worldPos) const;
    // True when the world point's x, z lie over the terrain.
    [[nodiscard]] bool Contains(Vec3 worldPos) const;
    // World position of sample (ix, iz).
    [[nodiscard]] Vec3 SamplePosition(int ix, int iz) const;

    // Lowers (depth > 0) or raises (depth < 0) the surface around a world point: samples
    // within `radius` metres (horizontally) of `center` move toward center.y - depth x f,
    // where f falls from 1 at the centre to 0 at the radius (a round brush), or f = 1
    // everywhere inside a square brush. Lowering only ever lowers a sample, raising only
    // raises it. Returns the number of samples changed.
    int Carve(Vec3 center, float radius, float depth, bool squareBrush = false);
};

}  // namespace cb
