#pragma once
// A terrain's heightfield: a square grid of `resolution` x `resolution` height samples that
// spans `size.x` metres along x and `size.z` along z from the terrain object's position.
// Heights are in metres above the terrain object (not normalised). Shared between the
// Terrain (sampling, carving) and its TerrainCollider (Bullet heightfield), so a carve is
// one edit seen by both.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace cb {

class TerrainData {
public:
    // `resolution` samples per side [Limit: 2..4097]; `size` in metres: x and z the extent,
    // y only informative (the height range the content meant).
    TerrainData(int resolution = 33, Vec3 size = {32, 10, 32});

    [[nodiscard]] int resolution() const { return resolution_; }
    [[nodiscard]] Vec3 size() const { return size_; }
    // Metres between neighbouring samples along x and z.
    [[nodiscard]] float spacingX() const { return size_.x / static_cast<float>(resolution_ - 1); }
    [[nodiscard]] float spacingZ() const { return size_.z / static_cast<float>(resolution_ - 1); }

    // Sample (ix, iz), clamped to the grid.
    [[nodiscard]] float GetHeight(int ix, int iz) const;
    void SetHeight(int ix, int iz, float height);
    void Fill(float height);
    // Samples row by row: index = iz * resolution + ix.
    [[nodiscard]] const std::vector<float>& heights() const { return heights_; }
    [[nodiscard]] std::vector<float>& mutableHeights() { return heights_; }

    // The surface height at a point given relative to the terrain object (x, z in metres),
    // on the same two triangles per cell that the collider uses. Clamped to the edges.
    [[nodiscard]] float Interpolate(float x, float z) const;
    [[nodiscard]] float minHeight() const;
    [[nodiscard]] float maxHeight() const;

    // Bumped by every edit; colliders rebuild when it changes. Call MarkChanged() after
    // writing through mutableHeights().
    [[nodiscard]] uint64_t version() const { return version_; }
    void MarkChanged() { ++version_; }

private:
    int resolution_;
    Vec3 size_;
    std::vector<float> heights_;
    uint64_t version_ = 1;
};

}  // namespace cb
