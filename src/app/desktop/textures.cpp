/*
 * Builds material textures on the CPU from hashed value noise, with the same material, seed and
 * size giving the same bytes. Generate evaluates TexelOf once per texel, which hands the place in
 * the tile to one pattern function, and a second pass turns the finished heights into slopes and
 * cavity and packs two four-channel byte images. Images repeat without a seam because noise
 * lattices wrap at a period and patterns use whole numbers of cells, so a new pattern has to keep
 * to that. LookOf is a separate table of numbers per material, and no mutable state is shared
 * between calls.
 */
#include "app/desktop/textures.h"

#include <algorithm>
#include <cmath>

namespace cb::desktop::textures {

namespace {

// Unsigned arithmetic wraps by definition, so the result does not depend on the platform. The
// multiplications bind before the XORs, and the shifts after them carry high bits down into the
// low ones that callers mask out.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}
// Keeps 24 bits because a float holds every integer of that size exactly; dividing by 2^24 - 1
// makes both 0 and 1 reachable.
float Rand(uint32_t x, uint32_t y, uint32_t seed) {
    return static_cast<float>(Hash(x, y, seed) & 0xffffffu) / 16777215.f;
}
// The % operator keeps the sign of its left side, so -1 % 8 is -1 and is moved up to 7. The period
// must be positive.
int Wrap(int v, int period) {
    const int m = v % period;
    return m < 0 ? m + period : m;
}
// The slope is zero at 0 and 1, so neighbouring noise cells join without a crease. For example
// 0.25 becomes 0.15625.
float Smooth(float t) { return t * t * (3 - 2 * t); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
float Sat(float v) { return std::clamp(v, 0.f, 1.f); }

// Nothing limits the components while a pattern mixes and scales them; Byte clamps them when they
// are packed.
struct Rgb {
    float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }
Rgb Scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

// What a material's texel is: height 0..1 (the bump and the cavity come from it), colour,
// roughness 0..1.
struct Texel {
    float height = 0.5f;
    Rgb colour{1, 1, 1};
    float rough = 0.8f;
};

// A texel's place as fractions of the tile (0..1) and the tile's size, for the patterns.
struct At {
    // Generate passes texel centres, such as 0.5, so u and v stay strictly between 0 and 1. That
    // is why a pattern can cast u * n to int and get a cell from 0 to n - 1 without a bounds
    // check.
    float x, y;    // texels
    float u, v;    // 0..1 across the tile
    int size;
    uint32_t seed;
    [[nodiscard]] float N(float scale, uint32_t salt, int octaves = 4) const {
        // `scale`: noise cells across the tile; a whole number keeps it tileable.
        const int period = std::max(1, static_cast<int>(scale));
        // u * period crosses the lattice exactly once, so the right edge continues into the left.
        // The salt gives each layer of a pattern its own noise; two layers with equal salt, scale
        // and octaves would be identical.
        return Fbm(u * period, v * period, period, seed * 131u + salt, octaves);
    }
};

// A running bond of `rows` rows of `cols` bricks, each row half a brick along: the mortar's
// share of the joint `joint` (0..1 of a brick's height). Returns the brick's own random value
// (or -1 in the mortar) and the distance into the brick from its nearest edge (0..1).
float Bond(const At& a, int rows, int cols, float joint, float& edge, uint32_t& id) {
    const float fy = a.v * rows;
    const int row = static_cast<int>(fy);
    // The half-brick shift pushes the last brick of an odd row past the tile's edge. With 4
    // columns, u = 0.95 gives 4.3 and u = 0.05 gives 0.7; Wrap below turns column 4 into 0, so
    // both halves get the same id and tone. The row count must be even for the bond to continue
    // from bottom to top.
    const float fx = a.u * cols + (row % 2 ? 0.5f : 0.f);
    const int col = static_cast<int>(std::floor(fx));
    const float ly = fy - row, lx = fx - std::floor(fx);
    const float aspect = static_cast<float>(cols) / rows;  // brick width over height, in tile units
    // Dividing by aspect converts a share of the brick's width into brick heights, so upright and
    // level joints are equally thick. With 8 rows and 4 columns aspect is 0.5, and 0.04 of the
    // width counts as 0.08.
    const float dy = std::min(ly, 1 - ly), dx = std::min(lx, 1 - lx) / aspect;
    edge = std::min(dx, dy);
    id = Hash(static_cast<uint32_t>(Wrap(col, cols)), static_cast<uint32_t>(row), a.seed);
    // Each brick gives up half the joint along its own edges: a joint of 0.16 leaves mortar up to
    // 0.08 from the edge. The -1 cannot be mistaken for a brick, whose value is 0 to 1.
    return edge < joint * 0.5f ? -1.f : static_cast<float>(id & 0xffff) / 65535.f;
}

Texel Concrete(const At& a) {
    float n = a.N(8, 1, 5), pits = a.N(32, 2, 2), stains = a.N(2, 30, 4);
    // Small air holes here and there, and broad stains.
    const float pit = Sat((0.26f - pits) * 12);
    Texel t;
    // A pit starts where the fine noise drops below 0.26 and is full at about 0.177, where 12
    // times the shortfall reaches 1. It lowers the height and darkens the colour together.
    t.height = 0.55f + 0.2f * (n - 0.5f) - 0.2f * pit;
    const float k = 0.8f + 0.16f * n + 0.1f * (stains - 0.5f) - 0.1f * pit;
    t.colour = {k, k, k * 0.98f};
    t.rough = 0.85f + 0.1f * n;
    return t;
}

Texel Plaster(const At& a) {
    float n = a.N(4, 3, 5), fine = a.N(32, 4, 2);
    Texel t;
    t.height = 0.5f + 0.25f * (n - 0.5f) + 0.1f * (fine - 0.5f);
    const float k = 0.9f + 0.1f * n;
    t.colour = {k, k * 0.98f, k * 0.94f};
    t.rough = 0.9f;
    return t;
}

Texel Brick(const At& a) {
    float edge = 0;
    uint32_t id = 0;
    const float tone = Bond(a, 8, 4, 0.16f, edge, id);
    const float grit = a.N(32, 5, 3);
    Texel t;
    if (tone < 0) {
        t.height = 0.15f + 0.1f * grit;
        t.colour = Scale({0.92f, 0.9f, 0.86f}, 0.85f + 0.15f * grit);
        t.rough = 0.95f;
    } else {
        // The brick face starts at edge 0.08, where the ramp is already 0.96. The jump from
        // mortar, at most 0.25 high, to brick, at least about 0.81, is what Generate later sees as
        // slope and cavity along the joints.
        t.height = 0.7f + 0.2f * std::min(edge * 12, 1.f) * (0.6f + 0.4f * grit);
        Rgb brick = Mix(Rgb{0.86f, 0.5f, 0.38f}, Rgb{0.7f, 0.36f, 0.28f}, tone);
        t.colour = Scale(brick, 0.85f + 0.25f * grit);
        t.rough = 0.85f;
    }
    return t;
}

Texel Tiles(const At& a) {
    const int n = 4;
    const float fx = a.u * n, fy = a.v * n;
    const float lx = fx - std::floor(fx), ly = fy - std::floor(fy);
    const float edge = std::min(std::min(lx, 1 - lx), std::min(ly, 1 - ly));
    // Truncating gives the tile's cell, 0 to 3 each way, so all texels of one tile share a tone.
    const float tone = Rand(static_cast<uint32_t>(fx), static_cast<uint32_t>(fy), a.seed);
    const float n2 = a.N(16, 6, 3);
    Texel t;
    // Each tile cedes 0.035 of its width per side, so the grout line is 0.07 of a cell wide. The
    // bevel below then rises until edge reaches 0.1.
    if (edge < 0.035f) {
        t.height = 0.1f;
        t.colour = {0.55f, 0.55f, 0.52f};
        t.rough = 0.95f;
    } else {
        t.height = 0.8f + 0.1f * Sat(edge * 10);
        const float k = 0.88f + 0.1f * tone + 0.04f * n2;
        t.colour = {k, k, k};
        t.rough = 0.25f + 0.15f * n2;
    }
    return t;
}

Texel Planks(const At& a) {
    const int planks = 5;
    const float fy = a.v * planks;
    const int row = static_cast<int>(fy);
    const float ly = fy - row;
    // Where the plank's butt joint is (away from the tile's edge, which its next copy meets).
    const float shift = 0.1f + 0.8f * Rand(static_cast<uint32_t>(row), 7, a.seed);
    const float along = a.u + shift;  // each plank's grain starts elsewhere
    // The fraction times 4 spans exactly the noise period of 4, so the grain meets itself both
    // where along passes a whole number and at the tile's edge. The row enters the seed as well,
    // which keeps neighbouring planks from sharing grain.
    const float grain = Fbm((along - std::floor(along)) * 4, ly * 2 + row * 2, 4,
                            a.seed * 131u + 8 + static_cast<uint32_t>(row), 4);
    // Nine waves across the plank's height, pushed out of line by up to six more by the grain, and
    // brought to 0..1.
    const float lines = 0.5f + 0.5f * std::sin((ly * 9 + grain * 6) * 6.2831853f);
    // A butt joint somewhere along each plank.
    const float joint = std::fabs(a.u - shift);
    Texel t;
    // The outer 0.05 of a plank on each side is gap, so two neighbours form one of 0.1 of a plank;
    // the butt joint is 0.006 of the tile to either side.
    const bool gap = ly < 0.05f || ly > 0.95f || std::min(joint, 1 - joint) < 0.006f;
    const float tone = 0.8f + 0.2f * Rand(static_cast<uint32_t>(row), 9, a.seed);
    t.height = gap ? 0.05f : 0.7f + 0.1f * lines;
    const float k = gap ? 0.35f : tone * (0.82f + 0.18f * lines);
    t.colour = {k, k * 0.92f, k * 0.82f};
    t.rough = 0.7f;
    return t;
}

Texel Wood(const At& a) {
    const float warp = a.N(4, 10, 3);
    // Twelve whole waves fit down the tile, so top and bottom meet; a fractional count would leave
    // a seam. The warp itself tiles and bends the rings by up to three waves.
    const float ring = 0.5f + 0.5f * std::sin((a.v * 12 + warp * 3) * 6.2831853f);
    const float fibre = a.N(64, 11, 2);
    Texel t;
    t.height = 0.5f + 0.15f * ring + 0.1f * (fibre - 0.5f);
    const float k = 0.8f + 0.2f * ring - 0.06f * fibre;
    t.colour = {k, k * 0.9f, k * 0.78f};
    t.rough = 0.6f;
    return t;
}

// A weave of `threads` threads each way across the tile.
Texel Weave(const At& a, int threads, float relief) {
    const float fx = a.u * threads, fy = a.v * threads;
    const int cx = static_cast<int>(fx), cy = static_cast<int>(fy);
    const float lx = fx - cx, ly = fy - cy;
    // A checkerboard of crossings decides which thread lies on top. The count must be even, as 32,
    // 48 and 64 are: with 33, cells 0 and 32 would both be on top where the tile repeats.
    const bool over = (cx + cy) % 2 == 0;
    // The upper thread is rounded across its own width, so the profile follows v for one direction
    // and u for the other.
    const float across = over ? std::sin(ly * 3.14159f) : std::sin(lx * 3.14159f);
    const float fuzz = a.N(32, 12, 2);
    Texel t;
    t.height = 0.5f + relief * (across - 0.5f) + 0.1f * (fuzz - 0.5f);
    const float k = 0.82f + 0.18f * across * (0.8f + 0.2f * fuzz);
    t.colour = {k, k, k};
    t.rough = 0.95f;
    return t;
}

Texel Mattress(const At& a) {
    // Quilted squares: soft mounds between stitched seams.
    const int n = 3;
    const float fx = a.u * n, fy = a.v * n;
    const float lx = fx - std::floor(fx), ly = fy - std::floor(fy);
    // The constant lies just under pi, so both sines stay at or above 0 for lx and ly in 0..1 and
    // the square roots below never get a negative number.
    const float mound = std::sin(lx * 3.14159f) * std::sin(ly * 3.14159f);
    Texel t = Weave(a, 48, 0.1f);
    // The mound replaces the cloth's height and keeps only a tenth of its relief. The root makes
    // the sides rise steeply from the seam: a mound of 0.04 already counts as 0.2.
    t.height = 0.2f + 0.7f * std::sqrt(mound) + 0.1f * (t.height - 0.5f);
    const float k = 0.85f + 0.15f * std::sqrt(mound);
    t.colour = Scale(t.colour, k);
    return t;
}

Texel Dirt(const At& a, bool dug) {
    const float n = a.N(8, 13, 5), clumps = a.N(16, 14, 3), stones = a.N(24, 15, 2);
    Texel t;
    const bool stone = !dug && stones > 0.74f;
    // The terms add up to at most 1, reached by a stone on the highest ground. Dug soil gets no
    // stones and takes its shape from the finer clumps.
    t.height = 0.4f + 0.35f * (dug ? clumps : n) + (stone ? 0.25f : 0.f);
    float k = (dug ? 0.72f + 0.28f * clumps : 0.8f + 0.2f * n);
    Rgb c{k, k * 0.93f, k * 0.85f};
    if (stone) c = Scale({0.95f, 0.95f, 0.92f}, 0.8f + 0.2f * stones);
    t.colour = c;
    t.rough = dug ? 0.98f : 0.92f;
    return t;
}

Texel Grass(const At& a) {
    // Both periods equal their multipliers, which is what keeps the stretched noise tileable;
    // change them in pairs.
    const float blades = FbmXY(a.u * 64, a.v * 8, 64, 8, a.seed * 131u + 16, 3);  // tall, thin cells
    const float patches = a.N(4, 17, 4);
    Texel t;
    t.height = 0.3f + 0.6f * blades;
    const float k = 0.65f + 0.35f * blades;
    t.colour = Mix(Rgb{k * 0.8f, k, k * 0.6f}, Rgb{k, k * 0.95f, k * 0.6f}, patches * 0.6f);
    t.rough = 0.9f;
    return t;
}

Texel Metal(const At& a, float rust_share, bool painted) {
    const float n = a.N(8, 18, 4), streaks = FbmXY(a.u * 2, a.v * 32, 2, 32, a.seed * 131u + 19, 3);
    const float rust = a.N(6, 20, 5);
    Texel t;
    // rust_share is a threshold on the noise, not an exact share of the area. At 0 no texel rusts,
    // since the noise is never negative.
    const bool rusty = rust < rust_share;
    // The rise is 0 at the border of a rust patch and grows inwards, so patches swell without a
    // step at their rim.
    t.height = 0.5f + 0.1f * (n - 0.5f) + (rusty ? 0.15f * (rust_share - rust) * 6 : 0.f);
    const float k = painted ? 0.88f + 0.12f * n : 0.78f + 0.22f * streaks;
    t.colour = {k, k, k};
    t.rough = painted ? 0.45f + 0.15f * n : 0.35f + 0.2f * streaks;
    if (rusty) {
        // Colour and roughness fade in the same way and are fully rust once the noise is 0.125
        // below the threshold. With a threshold of 0.12 the blend tops out at 0.96.
        const float r = Sat((rust_share - rust) * 8);
        t.colour = Mix(t.colour, Scale({0.75f, 0.42f, 0.22f}, 0.7f + 0.3f * n), r);
        t.rough = Mix(t.rough, 0.95f, r);
    }
    return t;
}

Texel Water(const At& a) {
    const float ripple = a.N(8, 21, 3);
    Texel t;
    t.height = 0.5f + 0.2f * (ripple - 0.5f);
    t.colour = {0.95f, 0.97f, 1};
    t.rough = 0.08f;
    return t;
}

// Overloads the easing function above; the arguments tell them apart. The grain drives bump and
// darkening together: 0.2 gives heights from 0.4 to 0.6 and brightness down to 0.94.
Texel Smooth(const At& a, float rough, float grain) {
    const float n = a.N(16, 22, 3);
    Texel t;
    t.height = 0.5f + grain * (n - 0.5f);
    const float k = 1 - grain * 0.3f * n;
    t.colour = {k, k, k};
    t.rough = rough;
    return t;
}

Texel Skin(const At& a) {
    const float pores = a.N(64, 23, 2), blotch = a.N(4, 24, 3);
    Texel t;
    t.height = 0.5f + 0.08f * (pores - 0.5f);
    const float k = 0.92f + 0.08f * blotch;
    t.colour = {k, k * 0.97f, k * 0.95f};
    t.rough = 0.6f;
    return t;
}

Texel Hair(const At& a) {
    // Cells are 32 times longer along v than along u, so the strands run down the tile.
    const float strands = FbmXY(a.u * 64, a.v * 2, 64, 2, a.seed * 131u + 25, 3);
    Texel t;
    t.height = 0.3f + 0.5f * strands;
    const float k = 0.7f + 0.3f * strands;
    t.colour = {k, k, k};
    t.rough = 0.5f;
    return t;
}

Texel Leather(const At& a) {
    const float cells = a.N(24, 26, 2), n = a.N(4, 27, 3);
    Texel t;
    t.height = 0.5f + 0.3f * (cells - 0.5f);
    const float k = 0.8f + 0.15f * n + 0.05f * cells;
    t.colour = {k, k * 0.95f, k * 0.9f};
    t.rough = 0.55f;
    return t;
}

Texel Paper(const At& a) {
    const float fibres = a.N(64, 28, 2), n = a.N(4, 29, 3);
    Texel t;
    t.height = 0.5f + 0.05f * (fibres - 0.5f);
    const float k = 0.93f + 0.05f * n + 0.02f * fibres;
    t.colour = {k, k, k * 0.96f};
    t.rough = 0.9f;
    return t;
}

// The switch has no default label, so compilers that check enum switches can point out a material
// missing here. LookOf needs the same new case.
Texel TexelOf(MaterialId m, const At& a) {
    switch (m) {
        case MaterialId::Concrete: return Concrete(a);
        case MaterialId::Brick: return Brick(a);
        case MaterialId::Auto:
        case MaterialId::Plaster: return Plaster(a);
        case MaterialId::PaintedMetal: return Metal(a, 0.12f, true);
        case MaterialId::RustyMetal: return Metal(a, 0.55f, false);
        case MaterialId::Bars: return Metal(a, 0.25f, true);
        case MaterialId::Wood: return Wood(a);
        case MaterialId::Planks: return Planks(a);
        case MaterialId::Cloth: return Weave(a, 32, 0.35f);
        case MaterialId::Uniform: return Weave(a, 64, 0.25f);
        case MaterialId::Mattress: return Mattress(a);
        case MaterialId::Tiles: return Tiles(a);
        case MaterialId::Dirt: return Dirt(a, false);
        case MaterialId::DugSoil: return Dirt(a, true);
        case MaterialId::Grass: return Grass(a);
        case MaterialId::Water: return Water(a);
        case MaterialId::Glass: return Smooth(a, 0.05f, 0.02f);
        case MaterialId::Skin: return Skin(a);
        case MaterialId::Hair: return Hair(a);
        case MaterialId::Eye: return Smooth(a, 0.15f, 0.02f);
        case MaterialId::Porcelain: return Smooth(a, 0.12f, 0.04f);
        case MaterialId::Chrome: return Smooth(a, 0.1f, 0.05f);
        case MaterialId::Gold: return Metal(a, 0.f, false);
        case MaterialId::Paper: return Paper(a);
        case MaterialId::Leather: return Leather(a);
        case MaterialId::Rubber: return Smooth(a, 0.9f, 0.2f);
        case MaterialId::Lamp: return Smooth(a, 0.3f, 0.02f);
        case MaterialId::Plastic: return Smooth(a, 0.35f, 0.08f);
    }
    // Reached only by a value that matches no case; it then looks like plaster, as Auto does.
    return Plaster(a);
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Sat(v) * 255.f)); }

}  // namespace

// Value noise repeating every `px` cells across and `py` down.
float NoiseXY(float x, float y, int px, int py, uint32_t seed) {
    // A period of 0 would make Wrap divide by zero, so anything below 1 counts as 1.
    px = std::max(px, 1);
    py = std::max(py, 1);
    // Floor, not a cast, so that negative positions fall into the right cell: -0.3 lies in cell -1
    // at 0.7.
    const float fx = std::floor(x), fy = std::floor(y);
    const int x0 = Wrap(static_cast<int>(fx), px), y0 = Wrap(static_cast<int>(fy), py);
    // The neighbour of the last cell is the first, which makes the noise repeat: with px = 8, x =
    // 7.5 blends lattice points 7 and 0.
    const int x1 = Wrap(x0 + 1, px), y1 = Wrap(y0 + 1, py);
    const float tx = Smooth(x - fx), ty = Smooth(y - fy);
    auto r = [&](int ix, int iy) {
        return Rand(static_cast<uint32_t>(ix), static_cast<uint32_t>(iy), seed);
    };
    return Mix(Mix(r(x0, y0), r(x1, y0), tx), Mix(r(x0, y1), r(x1, y1), tx), ty);
}

float FbmXY(float x, float y, int px, int py, uint32_t seed, int octaves) {
    float sum = 0, weight = 0, amp = 1;
    for (int o = 0; o < octaves; ++o) {
        // Each octave gets its own seed, so the finer layers do not repeat the coarse one's
        // pattern at a smaller scale.
        sum += amp * NoiseXY(x, y, px, py, seed + static_cast<uint32_t>(o) * 977u);
        weight += amp;
        amp *= 0.5f;
        // Position and period double together, so every octave still repeats over the same stretch
        // of the tile.
        x *= 2;
        y *= 2;
        px *= 2;
        py *= 2;
    }
    // Dividing by the summed weights, 1.875 for four octaves, keeps the result in 0..1. With no
    // octaves it is the middle value.
    return weight > 0 ? sum / weight : 0.5f;
}

float Noise(float x, float y, int period, uint32_t seed) {
    return NoiseXY(x, y, period, period, seed);
}

float Fbm(float x, float y, int period, uint32_t seed, int octaves) {
    return FbmXY(x, y, period, period, seed, octaves);
}

// The numbers are matched to Look's members by position, so the order within each row matters.
Look LookOf(MaterialId m) {
    switch (m) {
        case MaterialId::Concrete: return {2.0f, 0.7f, 0, 0};
        case MaterialId::Brick: return {1.2f, 1.6f, 0, 0};
        case MaterialId::Auto:
        case MaterialId::Plaster: return {2.5f, 0.6f, 0, 0};
        case MaterialId::PaintedMetal: return {1.0f, 0.4f, 0.3f, 0};
        case MaterialId::RustyMetal: return {1.0f, 0.8f, 0.5f, 0};
        // Painted, worn iron: most of its light diffuse (a pure metal reflects only the one
        // lamp's highlight, and bars a step away read black).
        case MaterialId::Bars: return {0.5f, 0.4f, 0.3f, 0};
        case MaterialId::Wood: return {0.6f, 0.5f, 0, 0};
        case MaterialId::Planks: return {1.2f, 1.2f, 0, 0};
        case MaterialId::Cloth: return {0.3f, 0.8f, 0, 0};
        case MaterialId::Uniform: return {0.3f, 0.6f, 0, 0};
        case MaterialId::Mattress: return {0.7f, 1.2f, 0, 0};
        case MaterialId::Tiles: return {1.2f, 1.2f, 0, 0};
        case MaterialId::Dirt: return {1.5f, 1.2f, 0, 0};
        case MaterialId::DugSoil: return {1.0f, 1.6f, 0, 0};
        case MaterialId::Grass: return {1.0f, 1.0f, 0, 0};
        case MaterialId::Water: return {2.0f, 0.5f, 0, 0};
        case MaterialId::Glass: return {1.0f, 0.1f, 0, 0};
        case MaterialId::Skin: return {0.3f, 0.2f, 0, 0};
        case MaterialId::Hair: return {0.2f, 0.8f, 0, 0};
        case MaterialId::Eye: return {0.1f, 0, 0, 0.15f};
        case MaterialId::Porcelain: return {0.5f, 0.1f, 0, 0};
        case MaterialId::Chrome: return {0.5f, 0.1f, 1, 0};
        case MaterialId::Gold: return {0.3f, 0.3f, 1, 0};
        case MaterialId::Paper: return {0.4f, 0.2f, 0, 0};
        case MaterialId::Leather: return {0.4f, 0.6f, 0, 0};
        case MaterialId::Rubber: return {0.3f, 0.3f, 0, 0};
        case MaterialId::Lamp: return {0.5f, 0, 0, 1.5f};
        case MaterialId::Plastic: return {0.5f, 0.2f, 0, 0};
    }
    return {};
}

Image Generate(MaterialId m, uint32_t seed, int size) {
    // The size becomes a power of two from 8 to 1024, rounded down: 300 gives 256. Callers must
    // therefore read the real size from the image.
    size = std::clamp(size, 8, 1024);
    int p = 8;
    while (p * 2 <= size) p *= 2;
    size = p;
    Image img;
    img.size = size;
    const size_t n = static_cast<size_t>(size) * size;
    // All heights have to exist before the second pass, which reads neighbours on every side of a
    // texel.
    std::vector<Texel> texels(n);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            texels[static_cast<size_t>(y) * size + x] =
                TexelOf(m, At{fx, fy, fx / size, fy / size, size, seed});
        }
    img.albedo.resize(n * 4);
    img.surface.resize(n * 4);
    // Slopes in heights per texel, scaled so a ramp across a twentieth of the tile is steep.
    const float slope_scale = static_cast<float>(size) / 32.f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const size_t i = static_cast<size_t>(y) * size + x;
            auto h = [&](int dx, int dy) {
                // Neighbours past the border come from the opposite side, so slopes and cavity are
                // seamless too.
                return texels[static_cast<size_t>(Wrap(y + dy, size)) * size + Wrap(x + dx, size)]
                    .height;
            };
            // Central difference over two texels. Scaling by size keeps a pattern's slope alike at
            // different resolutions. At size 256 the scale is 8, so neighbours of 0.50 and 0.55
            // give 0.2, stored below as 153.
            const float du = (h(1, 0) - h(-1, 0)) * 0.5f * slope_scale;
            const float dv = (h(0, 1) - h(0, -1)) * 0.5f * slope_scale;
            // Cavity: lower than the neighbourhood is darker (joints, pits, seams).
            const float around = (h(2, 0) + h(-2, 0) + h(0, 2) + h(0, -2)) * 0.25f;
            // Only a texel below its surroundings darkens: 0.2 lower gives 0.5, and 0.4 or more
            // gives 0. Raised texels stay at 1.
            const float cavity = Sat(1 - std::max(around - texels[i].height, 0.f) * 2.5f);
            const Texel& t = texels[i];
            img.albedo[i * 4 + 0] = Byte(t.colour.r);
            img.albedo[i * 4 + 1] = Byte(t.colour.g);
            img.albedo[i * 4 + 2] = Byte(t.colour.b);
            img.albedo[i * 4 + 3] = 255;
            // Signed slopes are packed around the middle: flat is 128, and anything steeper than 1
            // either way is cut off. A reader has to undo this mapping, while roughness and cavity
            // in the other two channels are stored directly.
            img.surface[i * 4 + 0] = Byte(0.5f + 0.5f * std::clamp(du, -1.f, 1.f));
            img.surface[i * 4 + 1] = Byte(0.5f + 0.5f * std::clamp(dv, -1.f, 1.f));
            img.surface[i * 4 + 2] = Byte(t.rough);
            img.surface[i * 4 + 3] = Byte(cavity);
        }
    return img;
}

}  // namespace cb::desktop::textures
