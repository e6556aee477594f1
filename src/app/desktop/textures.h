#pragma once
// The materials' textures, generated in code at start-up (no image files): tileable noise,
// bricks, planks, tiles, weaves and grains, each a square of `size` texels that repeats
// seamlessly. Pure CPU work, deterministic (the same material, seed and size give the same
// bytes), so it is tested headless; the renderer uploads the results with mipmaps.

#include <cstdint>
#include <vector>

#include "platform/fx/materials.h"

namespace cb::desktop::textures {

inline constexpr int kDefaultSize = 128;
inline constexpr uint32_t kDefaultSeed = 1;

struct Image {
    int size = 0;
    // RGBA8, rows of `size` texels: the colour (sRGB; the renderer's colour tints it, so most
    // materials keep it near white) and 255 alpha.
    std::vector<uint8_t> albedo;
    // RGBA8: the height's slope along u and along v (128 flat; the bump the lighting sees),
    // roughness (0 mirror .. 255 matte), and the cavity (255 open, darker in cracks and joints).
    std::vector<uint8_t> surface;
};

// A material's look beside its texture: how many metres one repeat covers in the world, the
// strength of its bump, how metallic its highlight is (0..1, tinted by the colour), and how
// much it glows by itself (a lamp: its colour at this strength, unlit).
struct Look {
    float metresPerRepeat = 1;
    float bump = 1;
    float metal = 0;
    float emissive = 0;
};

[[nodiscard]] Look LookOf(MaterialId m);

// The texture of `m` (Auto gets plaster's). `size` is a power of two from 8 to 1024; others
// are rounded down to one (and up to 8).
[[nodiscard]] Image Generate(MaterialId m, uint32_t seed = kDefaultSeed, int size = kDefaultSize);

// Tileable value noise and its octaves, exposed for the tests: `x`, `y` in texels of a
// `period`-texel tile.
[[nodiscard]] float Noise(float x, float y, int period, uint32_t seed);
[[nodiscard]] float Fbm(float x, float y, int period, uint32_t seed, int octaves);
// The same with a period of its own each way (streaks, blades, strands).
[[nodiscard]] float NoiseXY(float x, float y, int period_x, int period_y, uint32_t seed);
[[nodiscard]] float FbmXY(float x, float y, int period_x, int period_y, uint32_t seed, int octaves);

}  // namespace cb::desktop::textures
