/*
 * Stores the samples in one row-major vector and reads them back singly or as a continuous
 * surface. Reads clamp to the grid, while SetHeight ignores indices outside it. SetHeight and Fill
 * bump the version themselves, unlike writes made through the mutable vector.
 */
#include "platform/terrain/terrain_data.h"

#include <algorithm>
#include <cmath>

namespace cb {

// At least two samples and a positive extent keep both spacings above zero, which Interpolate
// divides by.
TerrainData::TerrainData(int resolution, Vec3 size)
    : resolution_(std::clamp(resolution, 2, 4097)),
      size_{std::max(size.x, 0.01f), size.y, std::max(size.z, 0.01f)},
      heights_(static_cast<size_t>(resolution_) * static_cast<size_t>(resolution_), 0.f) {}

float TerrainData::GetHeight(int ix, int iz) const {
    ix = std::clamp(ix, 0, resolution_ - 1);
    iz = std::clamp(iz, 0, resolution_ - 1);
    return heights_[static_cast<size_t>(iz) * resolution_ + ix];
}

void TerrainData::SetHeight(int ix, int iz, float height) {
    if (ix < 0 || iz < 0 || ix >= resolution_ || iz >= resolution_) return;
    heights_[static_cast<size_t>(iz) * resolution_ + ix] = height;
    ++version_;
}

void TerrainData::Fill(float height) {
    std::fill(heights_.begin(), heights_.end(), height);
    ++version_;
}

float TerrainData::Interpolate(float x, float z) const {
    float fx = std::clamp(x / spacingX(), 0.f, static_cast<float>(resolution_ - 1));
    float fz = std::clamp(z / spacingZ(), 0.f, static_cast<float>(resolution_ - 1));
    // The far edge belongs to the last cell: with 33 samples, fx = 32 gives ix = 31 and u = 1, so
    // ix + 1 stays on the grid.
    int ix = std::min(static_cast<int>(fx), resolution_ - 2);
    int iz = std::min(static_cast<int>(fz), resolution_ - 2);
    float u = fx - ix, v = fz - iz;
    float h00 = GetHeight(ix, iz), h10 = GetHeight(ix + 1, iz);
    float h01 = GetHeight(ix, iz + 1), h11 = GetHeight(ix + 1, iz + 1);
    // Each cell is split along its (0,0)-(1,1) diagonal, as the collider's triangles are.
    if (u >= v) return h00 + (h10 - h00) * u + (h11 - h10) * v;
    // Where u == v both formulas reduce to h00 + (h11 - h00) * u, so the triangles meet without a
    // step.
    return h00 + (h11 - h01) * u + (h01 - h00) * v;
}

float TerrainData::minHeight() const { return *std::min_element(heights_.begin(), heights_.end()); }
float TerrainData::maxHeight() const { return *std::max_element(heights_.begin(), heights_.end()); }

}  // namespace cb
