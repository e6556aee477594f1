// The desktop renderer's CPU side, headless: the generated textures (deterministic, tileable,
// each a texture rather than a flat colour), the materials every scene of the content draws
// (each has a texture), and which scenes the flashlight starts on in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/desktop/models.h"
#include "app/desktop/render_kit.h"
#include "app/desktop/renderer.h"
#include "app/desktop/textures.h"
#include "content/content.h"
#include "content/horror_scene.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/fx/materials.h"
#include "platform/fx/renderers.h"

namespace cb::desktop {
namespace {

// Mean absolute difference between neighbouring texels of one channel (wrapping round),
// across the rows (`along_x`) or down the columns; and the same across the tile's seam only.
struct Roughness {
    double inside = 0, seam = 0;
};
Roughness ChannelSteps(const textures::Image& img, const std::vector<uint8_t>& bytes, int channel) {
    const int n = img.size;
    auto at = [&](int x, int y) {
        return static_cast<int>(bytes[(static_cast<size_t>(y) * n + x) * 4 + channel]);
    };
    double inside = 0, seam = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x + 1 < n; ++x) inside += std::abs(at(x + 1, y) - at(x, y));
        seam += std::abs(at(0, y) - at(n - 1, y));
    }
    return {inside / (static_cast<double>(n) * (n - 1)), seam / n};
}

size_t DistinctTexels(const std::vector<uint8_t>& bytes) {
    std::set<uint32_t> seen;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        seen.insert(static_cast<uint32_t>(bytes[i]) << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
    return seen.size();
}

TEST(DesktopTextures, EachMaterialIsTheSameForTheSameSeedAndAnotherForAnother) {
    for (MaterialId m : AllMaterials()) {
        SCOPED_TRACE(std::string(MaterialName(m)));
        const textures::Image a = textures::Generate(m, 7, 32);
        const textures::Image b = textures::Generate(m, 7, 32);
        const textures::Image c = textures::Generate(m, 8, 32);
        ASSERT_EQ(a.size, 32);
        ASSERT_EQ(a.albedo.size(), 32u * 32 * 4);
        ASSERT_EQ(a.surface.size(), 32u * 32 * 4);
        EXPECT_EQ(a.albedo, b.albedo);
        EXPECT_EQ(a.surface, b.surface);
        EXPECT_TRUE(a.albedo != c.albedo || a.surface != c.surface) << "the seed changes nothing";
    }
}

TEST(DesktopTextures, EachMaterialHasATextureThatRepeatsWithoutASeam) {
    for (MaterialId m : AllMaterials()) {
        const std::string name(MaterialName(m));
        SCOPED_TRACE(name);
        const textures::Image img = textures::Generate(m);
        ASSERT_EQ(img.size, textures::kDefaultSize);
        // A texture, not a flat colour: several shades in its colour or its relief (glass
        // and a lamp's glass are nearly smooth, but not flat).
        EXPECT_GE(std::max(DistinctTexels(img.albedo), DistinctTexels(img.surface)), 8u);
        // Every texel opaque; the relief's slope centred near flat on average.
        for (size_t i = 3; i < img.albedo.size(); i += 4) ASSERT_EQ(img.albedo[i], 255);
        // Across the edge where the tile meets its next copy the texels step no more than
        // they do inside it (a seam would show as a line every repeat).
        for (int channel = 0; channel < 3; ++channel) {
            const Roughness r = ChannelSteps(img, img.albedo, channel);
            EXPECT_LE(r.seam, r.inside * 3 + 2) << "albedo channel " << channel;
        }
        const Roughness h = ChannelSteps(img, img.surface, 3);
        EXPECT_LE(h.seam, h.inside * 3 + 2) << "cavity";
    }
}

TEST(DesktopTextures, PatternedMaterialsShowTheirPattern) {
    // Bricks and tiles have joints darker and rougher than their faces; planks have gaps.
    struct Case {
        MaterialId m;
        double min_dark_share;  // texels well below the mean brightness
    };
    const Case cases[] = {{MaterialId::Brick, 0.05}, {MaterialId::Tiles, 0.03},
                          {MaterialId::Planks, 0.03}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(MaterialName(c.m)));
        const textures::Image img = textures::Generate(c.m);
        double mean = 0;
        const size_t n = img.albedo.size() / 4;
        for (size_t i = 0; i < n; ++i) mean += img.albedo[i * 4 + 1];
        mean /= static_cast<double>(n);
        size_t dark = 0;
        for (size_t i = 0; i < n; ++i) dark += img.albedo[i * 4 + 1] < mean * 0.8;
        EXPECT_GE(static_cast<double>(dark) / static_cast<double>(n), c.min_dark_share);
        EXPECT_LE(static_cast<double>(dark) / static_cast<double>(n), 0.5);
    }
}

TEST(DesktopTextures, SizesAreWholePowersOfTwoWithinBounds) {
    const std::pair<int, int> cases[] = {{1, 8}, {8, 8}, {9, 8}, {100, 64}, {128, 128}, {-5, 8}};
    for (auto [asked, got] : cases) {
        SCOPED_TRACE(asked);
        const textures::Image img = textures::Generate(MaterialId::Concrete, 1, asked);
        EXPECT_EQ(img.size, got);
        EXPECT_EQ(img.albedo.size(), static_cast<size_t>(got) * got * 4);
    }
    // Auto is plaster's look.
    EXPECT_EQ(textures::Generate(MaterialId::Auto, 3, 16).albedo,
              textures::Generate(MaterialId::Plaster, 3, 16).albedo);
}

TEST(DesktopTextures, NoiseRepeatsOverItsPeriodAndStaysInRange) {
    for (int period : {1, 4, 16}) {
        for (float x : {0.f, 0.3f, 2.7f, 11.5f}) {
            for (float y : {0.f, 1.25f, 5.9f}) {
                const float v = textures::Noise(x, y, period, 5);
                EXPECT_GE(v, 0.f);
                EXPECT_LE(v, 1.f);
                EXPECT_NEAR(v, textures::Noise(x + period, y, period, 5), 1e-4f);
                EXPECT_NEAR(v, textures::Noise(x, y - period, period, 5), 1e-4f);
                EXPECT_NEAR(textures::Fbm(x, y, period, 5, 4),
                            textures::Fbm(x + period, y + period, period, 5, 4), 1e-4f);
            }
        }
    }
}

// A surface's normal turns with its object: a face turned a quarter round points where the
// turned object's face points (not the mirror way round), and a squashed box's slanted face
// keeps its normal at right angles to the face.
TEST(DesktopGround, NormalsTurnWithTheirObject) {
    using render_kit::Mat4;
    auto normal = [](const Mat4& m, Vec3 n) {
        float nm[9];
        render_kit::NormalMatrix(m, nm);  // column-major
        return Vec3{nm[0] * n.x + nm[3] * n.y + nm[6] * n.z, nm[1] * n.x + nm[4] * n.y + nm[7] * n.z,
                    nm[2] * n.x + nm[5] * n.y + nm[8] * n.z}
            .Normalized();
    };
    struct Case {
        const char* what;
        Quat turn;
    } cases[] = {{"a quarter turn", Quat::Euler(0, 90, 0)},
                 {"the other quarter", Quat::Euler(0, -90, 0)},
                 {"tipped forward", Quat::Euler(40, 0, 0)},
                 {"rolled and turned", Quat::Euler(10, 30, 70)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Mat4 m = render_kit::Trs({1, 2, 3}, c.turn, {1, 1, 1});
        for (Vec3 n : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
            const Vec3 want = c.turn * n, got = normal(m, n);
            EXPECT_NEAR(Distance(got, want), 0, 1e-4f)
                << "(" << n.x << "," << n.y << "," << n.z << ") went to (" << got.x << ","
                << got.y << "," << got.z << ")";
        }
    }
    // Squashed to half its height and turned: the normal stays at right angles to two edges
    // of the face x + y = 1 as drawn.
    const Mat4 m = render_kit::Trs({}, Quat::Euler(0, 90, 0), {1, 0.5f, 1});
    const Vec3 e1 = render_kit::Apply(m, {1, -1, 0}) - render_kit::Apply(m, {}),
               e2 = render_kit::Apply(m, {0, 0, 1}) - render_kit::Apply(m, {});
    const Vec3 n = normal(m, Vec3{1, 1, 0}.Normalized());
    EXPECT_NEAR(Dot(n, e1), 0, 1e-4f);
    EXPECT_NEAR(Dot(n, e2), 0, 1e-4f);
}

// A hole dug into flat ground: dug soil inside, darker the deeper; a rim of thrown-out soil
// round it, lighter than the hole and partly soil; the ground away from it untouched.
TEST(DesktopGround, AHoleReadsAsAHoleWithARim) {
    constexpr int kRes = 21;
    const std::vector<float> original(kRes * kRes, 1.f);
    std::vector<float> now = original;
    // A pit 5 samples across, 0.4 m deep in the middle, 0.2 m at its sides.
    for (int z = 8; z <= 12; ++z)
        for (int x = 8; x <= 12; ++x)
            now[z * kRes + x] = (x == 10 && z == 10) ? 0.6f : 0.8f;
    auto at = [&](int x, int z) {
        return render_kit::GroundLookAt(now, original, kRes, x, z, 0.6f, 0.4f);
    };
    const render_kit::GroundLook far = at(2, 2), middle = at(10, 10), side = at(8, 10),
                                 rim = at(7, 10), past = at(4, 10);
    EXPECT_FLOAT_EQ(far.undug, 1);
    EXPECT_FLOAT_EQ(past.undug, 1) << "soil thrown further than the rim";
    EXPECT_FLOAT_EQ(middle.undug, 0);
    EXPECT_FLOAT_EQ(side.undug, 0);
    EXPECT_LT(middle.shade, side.shade) << "the deeper the darker";
    EXPECT_LT(middle.shade, far.shade * 0.75f) << "the hole is hardly darker than the ground";
    EXPECT_GT(rim.undug, 0.1f);
    EXPECT_LT(rim.undug, 0.6f) << "no loose soil round the hole";
    EXPECT_GT(rim.shade, side.shade) << "the rim does not stand out from the hole";
    // An edge sample looks past the grid's side without reading outside it.
    EXPECT_FLOAT_EQ(at(0, 0).undug, 1);
    EXPECT_FLOAT_EQ(at(kRes - 1, kRes - 1).undug, 1);
}

TEST(DesktopTextures, EveryMaterialHasALookThatDrawsIt) {
    for (MaterialId m : AllMaterials()) {
        SCOPED_TRACE(std::string(MaterialName(m)));
        const textures::Look l = textures::LookOf(m);
        EXPECT_GT(l.metresPerRepeat, 0.f);
        EXPECT_GE(l.metal, 0.f);
        EXPECT_LE(l.metal, 1.f);
        EXPECT_GE(l.emissive, 0.f);
    }
    EXPECT_GT(textures::LookOf(MaterialId::Lamp).emissive, 0.5f) << "a lamp glows";
    EXPECT_EQ(textures::LookOf(MaterialId::Chrome).metal, 1.f);
}

// --- the content's materials ---------------------------------------------------------------

// The materials a loaded world draws: each live renderer's, and each part of the models the
// view draws in place of a renderer (props and characters). Unknown part names are collected
// apart.
void CollectMaterials(World& world, std::set<std::string>& used, std::set<std::string>& unknown) {
    std::vector<ModelPart> parts;
    for (SceneObject* o : world.objects()) {
        if (!o || o->destroyed()) continue;
        for (const auto& c : o->components()) {
            auto* r = dynamic_cast<Renderer*>(c.get());
            if (!r) continue;
            used.insert(std::string(MaterialName(r->effectiveMaterial())));
            parts.clear();
            if (IsCharacterBody(*r))
                CharacterParts(*r, parts);
            else
                PropParts(*r, parts);
            for (const ModelPart& p : parts) {
                if (p.material.empty()) continue;
                (MaterialByName(p.material) ? used : unknown).insert(std::string(p.material));
            }
        }
    }
}

TEST(DesktopContentMaterials, EveryMaterialTheScenesDrawHasATexture) {
    World world;
    RegisterContent(world);
    std::set<std::string> used, unknown;
    const std::vector<std::string> scenes = world.sceneNames();
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(world.LoadSceneNow(scene));
        world.Step(1.f / 60);
        CollectMaterials(world, used, unknown);
    }
    std::string list;
    for (const std::string& name : used) list += name + " ";
    RecordProperty("materials", list);
    // The content names its materials: walls, furniture and ground, not one default.
    for (const char* named : {"concrete", "brick", "wood", "mattress", "dirt", "tiles", "bars",
                              "uniform", "cloth"})
        EXPECT_TRUE(used.count(named)) << named << " is no longer drawn by any scene; drawn: "
                                       << list;
    for (const std::string& name : unknown) ADD_FAILURE() << "a model names \"" << name << "\"";
    for (const std::string& name : used) {
        SCOPED_TRACE(name);
        auto m = MaterialByName(name);
        ASSERT_TRUE(m.has_value());
        const textures::Image img = textures::Generate(*m, 1, 16);
        EXPECT_EQ(img.albedo.size(), 16u * 16 * 4);
    }
}

// --- the flashlight ------------------------------------------------------------------------

TEST(DesktopFlashlight, OnInTheDarkScenesUntilSwitchedAndAgainOnTheNextScene) {
    World world;
    RegisterContent(world);
    Flashlight light({kHorrorGameSceneName, kHorrorKitSceneName});
    struct Step {
        const char* load;  // a scene to load first (null: none)
        bool toggle;       // the key pressed after the update
        bool on;           // after both
    };
    const Step steps[] = {
        {"MainMenu", false, false},
        {"MainMenu", true, true},  // the key works anywhere
        {kHorrorGameSceneName, false, true},
        {nullptr, true, false},  // switched off in the level...
        {nullptr, false, false},  // ...stays off frame after frame
        {kHorrorKitSceneName, false, true},
        {"MainMenu", false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.load ? s.load : "(same scene)");
        if (s.load) {
            ASSERT_TRUE(world.LoadSceneNow(s.load));
        }
        light.Update(world);
        if (s.toggle) light.Toggle();
        EXPECT_EQ(light.on(), s.on);
    }
}

}  // namespace
}  // namespace cb::desktop
