/*
 * Converts world positions to and from the height grid, and edits that grid in place. The object's
 * position is the only link between the two spaces; interpolation and clamped lookup are left to
 * the shared TerrainData. Carve writes straight into the height vector, so it has to announce the
 * edit itself once its loops are done.
 */
#include "platform/terrain/terrain.h"

#include <algorithm>
#include <cmath>

namespace cb {

Terrain::Terrain() = default;
Terrain::Terrain(std::shared_ptr<TerrainData> data) : terrainData(std::move(data)) {}

float Terrain::SampleHeight(Vec3 worldPos) const {
    if (!terrainData) return 0;
    Vec3 p = object()->position();
    return terrainData->Interpolate(worldPos.x - p.x, worldPos.z - p.z);
}

bool Terrain::Contains(Vec3 worldPos) const {
    if (!terrainData) return false;
    Vec3 p = object()->position();
    float x = worldPos.x - p.x, z = worldPos.z - p.z;
    return x >= 0 && z >= 0 && x <= terrainData->size().x && z <= terrainData->size().z;
}

Vec3 Terrain::SamplePosition(int ix, int iz) const {
    Vec3 p = object()->position();
    if (!terrainData) return p;
    return {p.x + ix * terrainData->spacingX(), p.y + terrainData->GetHeight(ix, iz),
            p.z + iz * terrainData->spacingZ()};
}

int Terrain::Carve(Vec3 center, float radius, float depth, bool squareBrush) {
    if (!terrainData || radius <= 0 || depth == 0) return 0;
    TerrainData& t = *terrainData;
    Vec3 p = object()->position();
    float lx = center.x - p.x, lz = center.z - p.z, ly = center.y - p.y;
    float sx = t.spacingX(), sz = t.spacingZ();
    int res = t.resolution();
    // Index window around the brush: at 1 m spacing, lx = 5 and radius = 0.6 give samples 4 to 6,
    // and the distance tests below keep only 5. A brush wholly off the grid leaves x0 > x1, so the
    // loop does not run.
    int x0 = std::max(0, static_cast<int>(std::floor((lx - radius) / sx)));
    int x1 = std::min(res - 1, static_cast<int>(std::ceil((lx + radius) / sx)));
    int z0 = std::max(0, static_cast<int>(std::floor((lz - radius) / sz)));
    int z1 = std::min(res - 1, static_cast<int>(std::ceil((lz + radius) / sz)));
    std::vector<float>& h = t.mutableHeights();
    int changed = 0;
    for (int iz = z0; iz <= z1; ++iz) {
        for (int ix = x0; ix <= x1; ++ix) {
            float dx = ix * sx - lx, dz = iz * sz - lz;
            float f;
            if (squareBrush) {
                if (std::fabs(dx) > radius || std::fabs(dz) > radius) continue;
                f = 1;
            } else {
                float dist = std::sqrt(dx * dx + dz * dz);
                if (dist > radius) continue;
                float u = dist / radius;
                f = std::sqrt(std::max(0.f, 1 - u * u));  // a round bowl
            }
            // Measured from the centre's height, not the sample's own, so repeating a carve at the
            // same centre changes nothing. With depth 0.25, a round brush at half radius has f of
            // about 0.87 and a target about 0.22 below the centre.
            float target = ly - depth * f;
            float& cur = h[static_cast<size_t>(iz) * res + ix];
            float next = depth > 0 ? std::min(cur, target) : std::max(cur, target);
            if (next != cur) {
                cur = next;
                ++changed;
            }
        }
    }
    if (changed) t.MarkChanged();
    return changed;
}

}  // namespace cb
