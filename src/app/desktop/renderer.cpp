#include "app/desktop/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/desktop/gl.h"
#include "app/desktop/models.h"
#include "app/desktop/render_kit.h"
#include "app/desktop/shaders.h"
#include "app/desktop/textures.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/fx/light.h"
#include "platform/fx/line_renderer.h"
#include "platform/fx/materials.h"
#include "platform/fx/outline.h"
#include "platform/fx/renderers.h"
#include "platform/fx/target_indicator.h"
#include "platform/fx/timeline_player.h"
#include "platform/terrain/terrain.h"

namespace cb::desktop {

namespace {

using namespace render_kit;
using shaders::kMaxDirLights;
using shaders::kMaxLocalLights;
using shaders::kShadowMaps;

// Shadow maps are square, this many texels a side: on a software rasteriser their cost
// follows their area (drawing them and looking them up), and filtered at 512 the edges are
// soft rather than blocky.
constexpr int kShadowSize = 512;
// The main light's shadow covers this far around the point ahead of the camera.
constexpr float kSunShadowHalf = 10;
// Things smaller than this (the radius of a sphere round them, metres) cast no shadow.
constexpr float kMinCasterRadius = 0.12f;
// Fog: the density of a squared exponential over distance (10 m keep about 94 %).
constexpr float kFogDensity = 0.025f;
// A point lamp's shadow looks down from it through this wide a cone: ceiling lamps light
// what is below them, and one map costs a sixth of a cube.
constexpr float kPointShadowFov = 150;
// A guidance marker's diamond: its half height in pixels (at least), the share of its colour
// left where something stands in front of it, and how far it is drawn toward the eye off its
// target's point (so the target's own surface does not cut it).
constexpr float kMarkerMinPx = 10, kMarkerScreenShare = 0.022f;
constexpr float kMarkerHiddenAlpha = 0.3f;
constexpr float kMarkerLift = 0.2f;

// --- terrain ---------------------------------------------------------------------------------

// The largest grid drawn per side; finer terrains are drawn every n-th sample.
constexpr int kMaxTerrainGrid = 513;

struct TerrainMesh {
    std::weak_ptr<TerrainData> data;
    uint64_t version = 0;
    std::vector<float> original;  // heights when first seen: carved ground is dug soil
    Mesh mesh;
};

void BuildTerrain(TerrainMesh& tm, const TerrainData& d) {
    const int res = d.resolution();
    if (tm.original.size() != d.heights().size()) tm.original = d.heights();
    const int step = std::max(1, (res - 1 + kMaxTerrainGrid - 2) / (kMaxTerrainGrid - 1));
    const int n = (res - 1) / step + 1;
    const float sx = d.spacingX(), sz = d.spacingZ();
    const float lo = d.minHeight(), span = std::max(d.maxHeight() - lo, 1e-3f);
    MeshBuilder b;
    b.v.reserve(static_cast<size_t>(n) * n);
    for (int gz = 0; gz < n; ++gz)
        for (int gx = 0; gx < n; ++gx) {
            int ix = std::min(gx * step, res - 1), iz = std::min(gz * step, res - 1);
            float h = d.GetHeight(ix, iz);
            float dx = (d.GetHeight(ix + 1, iz) - d.GetHeight(ix - 1, iz)) / (2 * sx);
            float dz = (d.GetHeight(ix, iz + 1) - d.GetHeight(ix, iz - 1)) / (2 * sz);
            Vec3 normal = Vec3{-dx, 1, -dz}.Normalized();
            // Higher ground a little lighter; dug ground (the alpha: the undug share) turns
            // to dug soil, darker the deeper, with a rim of thrown-out soil round a hole.
            const GroundLook g = GroundLookAt(d.heights(), tm.original, res, ix, iz, lo, span);
            b.Add({static_cast<float>(ix) * sx, h, static_cast<float>(iz) * sz}, normal,
                  Color{g.shade, g.shade, g.shade, g.undug});
        }
    b.i.reserve(static_cast<size_t>(n - 1) * (n - 1) * 6);
    for (int gz = 0; gz + 1 < n; ++gz)
        for (int gx = 0; gx + 1 < n; ++gx) {
            uint32_t a = gz * n + gx, r = a + 1, u = a + n, ur = u + 1;
            b.Tri(a, u, ur, Vec3::Up());
            b.Tri(a, ur, r, Vec3::Up());
        }
    Upload(tm.mesh, b, GL_DYNAMIC_DRAW);
    tm.version = d.version();
}

// --- what one frame draws ----------------------------------------------------------------------

enum class MeshKind { Box, Sphere, Cylinder, Plane, CapTop, CapBottom };

// Texture coordinates from the world position, or from the object's own metres.
enum class Mapping { World, Object };

struct Item {
    const Mesh* mesh;
    Mat4 model;
    Color color;
    bool twoSided;
    float depth;  // distance from the camera (transparent items draw far to near)
    MaterialId material = MaterialId::Plaster;
    MaterialId second = MaterialId::Plaster;  // blended in by the vertices' alpha (terrain)
    Mapping mapping = Mapping::World;
    bool lit = true;
    Vec3 centre;       // a sphere around it, for culling (radius < 0: never culled)
    float radius = -1;
};

// The six planes of a view's frustum, from its view-projection matrix.
struct Frustum {
    float plane[6][4];
    explicit Frustum(const Mat4& m) {
        for (int i = 0; i < 6; ++i) {
            const int row = i / 2;
            const float sign = i % 2 ? -1.f : 1.f;
            float len = 0;
            for (int c = 0; c < 4; ++c) {
                plane[i][c] = m.at(3, c) + sign * m.at(row, c);
                if (c < 3) len += plane[i][c] * plane[i][c];
            }
            len = std::sqrt(std::max(len, 1e-12f));
            for (float& v : plane[i]) v /= len;
        }
    }
    [[nodiscard]] bool Sees(Vec3 c, float r) const {
        for (const auto& p : plane)
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return false;
        return true;
    }
};

// One instance as the vertex shader reads it (attributes 3 to 10).
struct Instance {
    float row[3][4];
    float normal[3][3];
    float tint[4];
    float material[4];  // layer, second layer, lit, mapping
};
static_assert(sizeof(Instance) == 29 * sizeof(float));

// A run of instances of one mesh drawn in one call.
struct Batch {
    const Mesh* mesh;
    GLint first;
    GLsizei count;
    bool twoSided;
    bool lit;
    bool blend;
};

Instance MakeInstance(const Item& it) {
    Instance in{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) in.row[r][c] = it.model.at(r, c);
    float nm[9];
    NormalMatrix(it.model, nm);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) in.normal[c][r] = nm[c * 3 + r];
    in.tint[0] = it.color.r;
    in.tint[1] = it.color.g;
    in.tint[2] = it.color.b;
    in.tint[3] = it.color.a;
    in.material[0] = static_cast<float>(it.material);
    in.material[1] = static_cast<float>(it.second);
    in.material[2] = it.lit ? 1.f : 0.f;
    in.material[3] = it.mapping == Mapping::Object ? 1.f : 0.f;
    return in;
}

// A light's colour times its intensity, taken as linear radiance: the content's intensities
// were set for a view without tone mapping, where 0.1 was a faint glow; taken as linear they
// still read as faint, but not as black.
Vec3 Radiance(Color c, float k) { return {c.r * k, c.g * k, c.b * k}; }

Mat4 Ortho(float half_w, float half_h, float near_z, float far_z) {
    Mat4 p;
    p.at(0, 0) = 1 / half_w;
    p.at(1, 1) = 1 / half_h;
    p.at(2, 2) = 2 / (far_z - near_z);
    p.at(2, 3) = -(far_z + near_z) / (far_z - near_z);
    return p;
}

// Clip space to shadow-map coordinates (0..1 each).
Mat4 ClipToTexture() {
    Mat4 b = Scaling({0.5f, 0.5f, 0.5f});
    b.at(0, 3) = b.at(1, 3) = b.at(2, 3) = 0.5f;
    return b;
}

struct ShadowMap {
    GLuint texture = 0, fbo = 0;
    Mat4 viewProj;
    bool used = false;  // in use this frame
    // What it holds: a digest of its view and of every caster drawn into it (0: nothing
    // yet). A settled scene's map is drawn once and kept; a caster moving, a terrain carved
    // or the view moving draws it anew.
    uint64_t content = 0;
};

// FNV-1a over raw bytes, folded into `h`.
uint64_t Digest(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// A lamp as the shader takes it.
struct LocalLight {
    Vec3 pos;
    float range;
    Vec3 color;
    Vec3 dir;
    float outerCos = -2;  // below -1: a point light (its cone takes in everything)
    float innerCos = -1.999f;
    int shadow = -1;
    float score = 0;  // how much it matters to this view
    const Light* source = nullptr;
};


GLuint Link(const std::string& defines, const char* vs_src, const char* fs_src,
            std::string& error) {
    // The dialect's #version line goes in front of the defines when each is compiled.
    const std::string vs_text = defines + vs_src, fs_text = defines + fs_src;
    GLuint vs = Compile(GL_VERTEX_SHADER, vs_text.c_str(), error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fs_text.c_str(), error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof(log), nullptr, log);
        error = std::string("shader link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// One texture array of a layer per material (the enum's values index it), mipmapped.
GLuint MakeArray(bool albedo, const std::vector<textures::Image>& images) {
    const int size = images.front().size;
    const auto layers = static_cast<GLsizei>(images.size());
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D_ARRAY, t);
    // The albedo's sRGB bytes are stored as they are; the shader decodes them once filtered.
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, size, size, layers,
                 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    for (GLsizei i = 0; i < layers; ++i)
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, i, size, size, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        albedo ? images[i].albedo.data() : images[i].surface.data());
    // One mip level a lookup (not a blend of two): half the texel reads on a software
    // rasteriser, and the textures' noise hides the step between levels.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    return t;
}


// A variant's key: bit 0 lit, bit 1 blend, bits 2 to 4 the shadow maps, 5 and 6 the
// directional lights, from 7 the lamps.
unsigned VariantKey(bool lit, bool blend, unsigned shadow_mask, int dirs, int locals) {
    if (!lit) return 0;
    return 1u | (blend ? 2u : 0u) | (shadow_mask & 7u) << 2 | static_cast<unsigned>(dirs) << 5 |
           static_cast<unsigned>(locals) << 7;
}

// The lamps a variant adds up for `n` live ones: a few sizes, the rest of the slots dark, so
// a scene's lamps coming and going does not compile a variant for every count.
int LocalSlots(int n) {
    for (int slots : {0, 1, 2, 3, 4, 6}) if (n <= slots) return slots;
    return kMaxLocalLights;
}

GLuint LinkScene(unsigned key, std::string& error) {
    const bool lit = key & 1u, blend = key & 2u;
    const unsigned shadow_mask = (key >> 2) & 7u;
    const int dirs = static_cast<int>((key >> 5) & 3u), locals = static_cast<int>(key >> 7);
    return Link(shaders::SceneDefines(lit, blend, shadow_mask, dirs, locals), shaders::kSceneVertex,
                shaders::kSceneFragment, error);
}

}  // namespace

struct SceneRenderer::Impl {
    // The scene shader's variants by key (lit, blend, shadow maps), compiled when first
    // needed; each holds this frame's uniforms once it has been used in it.
    struct Program {
        GLuint id = 0;
        GLint uViewProj = -1, uShadowMat = -1, uEye = -1, uSky = -1, uGround = -1;
        GLint uDirDir = -1, uDirColor = -1, uDirShadow = -1;
        GLint uLocalPos = -1, uLocalColor = -1, uLocalSpot = -1,
              uLocalInner = -1;
        GLint uFogColor = -1, uFogDensity = -1, uExposure = -1;
        uint64_t frame = 0;
    };
    std::unordered_map<unsigned, Program> programs;
    std::set<unsigned> failed_programs;
    GLuint depthProgram = 0;
    GLint uDepthViewProj = -1;
    uint64_t frame = 0;
    // This frame's uniforms, set on each variant as it is first used.
    struct Frame {
        Mat4 viewProj;
        float shadowMats[kShadowMaps * 16] = {};
        Vec3 sky, ground;
        int dirCount = 0;
        float dirDir[kMaxDirLights * 3] = {}, dirColor[kMaxDirLights * 3] = {};
        float dirShadow[kMaxDirLights] = {};
        int localCount = 0;
        float localPos[kMaxLocalLights * 4] = {}, localColor[kMaxLocalLights * 4] = {},
              localSpot[kMaxLocalLights * 4] = {}, localInner[kMaxLocalLights] = {};
        Color fog;
        float exposure = 1;
        unsigned shadowMask = 0;
    } f;
    Mesh meshes[6];
    Mesh lines;
    GLuint instanceBuffer = 0;
    GLuint albedoArray = 0, surfaceArray = 0;
    ShadowMap shadows[kShadowMaps];
    std::unordered_map<const TerrainData*, TerrainMesh> terrains;
    uint64_t terrainUploads = 0;  // counts every terrain mesh built: a carve changes casters

    // Reused every frame.
    std::vector<Item> opaque, transparent, outlines, markers, hiddenMarkers;
    std::vector<Instance> instances;
    std::vector<Batch> opaqueBatches, outlineBatches, transparentBatches, markerBatches,
        hiddenMarkerBatches;
    std::vector<const TargetIndicator*> indicators;
    std::vector<Batch> shadowBatches[kShadowMaps];
    std::vector<Vec3> dir_dir, dir_col;
    std::vector<Light*> lights;
    std::vector<LocalLight> locals;
    std::vector<LineRenderer*> line_renderers;
    std::vector<std::pair<Terrain*, const Renderer*>> terrain_list;
    MeshBuilder line_builder;
    std::vector<ModelPart> parts;
    std::set<std::string, std::less<>> unknown_materials;
    Vec3 eye;
    float pixel_world = 0;  // metres per pixel at one metre from the camera

    const Mesh* MeshOf(MeshKind k) const { return &meshes[static_cast<int>(k)]; }

    void AddItem(std::vector<Item>& out, MeshKind k, const Mat4& model, Color c, bool two_sided,
                 MaterialId m, Mapping mapping) {
        Vec3 center = Apply(model, {});
        Item it{MeshOf(k), model, c, two_sided, Distance(center, eye)};
        it.material = it.second = m;
        it.mapping = mapping;
        it.centre = center;
        // The unit meshes fit in the box -0.5..0.5: half its scaled diagonal holds them.
        const float a = ColumnLength(model, 0), b = ColumnLength(model, 1),
                    cz = ColumnLength(model, 2);
        it.radius = 0.5f * std::sqrt(a * a + b * b + cz * cz);
        out.push_back(it);
    }

    // A model part's material by name; an empty name is the renderer's own, a name not in
    // the list is the renderer's own too, with a warning once.
    MaterialId PartMaterial(std::string_view name, MaterialId own) {
        if (name.empty()) return own;
        if (auto m = MaterialByName(name)) return *m;
        if (unknown_materials.find(name) == unknown_materials.end()) {
            unknown_materials.emplace(name);
            std::fprintf(stderr, "warning: a model names the material \"%.*s\", which has no look; "
                         "drawn as its renderer's own\n", static_cast<int>(name.size()), name.data());
        }
        return own;
    }

    // The items of one renderer, grown by `inflate` metres on every side (outline hulls).
    void AddRenderer(const Renderer& r, std::vector<Item>& out, Color color, float inflate) {
        const Mat4 world = WorldMatrix(*r.object());
        Vec3 scale{ColumnLength(world, 0), ColumnLength(world, 1), ColumnLength(world, 2)};
        auto grown = [&](Vec3 size) {
            if (inflate <= 0) return size;
            auto axis = [&](float s, float w) { return w > 1e-6f ? s + 2 * inflate / w : s; };
            return Vec3{axis(size.x, scale.x), axis(size.y, scale.y), axis(size.z, scale.z)};
        };
        const Mat4 base = world * Translation(r.center);
        const Vec3 size = r.size;
        const MaterialId m = r.effectiveMaterial();
        // Rounded shapes are mostly things that move (heads, rocks, balls): their texture
        // goes with them.
        const Mapping round = Mapping::Object;
        switch (r.primitive) {
            case Primitive::Box:
                AddItem(out, MeshKind::Box, base * Scaling(grown(size)), color, false, m,
                        Mapping::World);
                break;
            case Primitive::Sphere:
                AddItem(out, MeshKind::Sphere, base * Scaling(grown(size)), color, false, m, round);
                break;
            case Primitive::Cylinder:
                AddItem(out, MeshKind::Cylinder, base * Scaling(grown(size)), color, false, m,
                        round);
                break;
            case Primitive::Plane:
                if (inflate > 0) break;  // a flat plane has no silhouette to outline
                AddItem(out, MeshKind::Plane, base * Scaling({size.x, 1, size.z}), color, true, m,
                        Mapping::World);
                break;
            case Primitive::Capsule: {
                // Two half spheres of the capsule's diameter on a cylinder of the rest.
                float diameter = std::min(size.x, size.z);
                float cap = std::min(size.y, diameter);
                float body = std::max(size.y - cap, 0.f);
                Vec3 cap_size = grown({size.x, cap, size.z});
                if (body > 0)
                    AddItem(out, MeshKind::Cylinder, base * Scaling(grown({size.x, body, size.z})),
                            color, false, m, round);
                AddItem(out, MeshKind::CapTop,
                        base * Translation({0, body * 0.5f, 0}) * Scaling(cap_size), color, false,
                        m, round);
                AddItem(out, MeshKind::CapBottom,
                        base * Translation({0, -body * 0.5f, 0}) * Scaling(cap_size), color, false,
                        m, round);
                break;
            }
            case Primitive::Terrain:
                break;  // drawn from its Terrain component
        }
    }

    // A prop or a character drawn as its model; false for a renderer drawn as its primitive.
    bool AddModel(const Renderer& r) {
        if (IsReplacedByFigure(r)) return true;
        parts.clear();
        const Mat4 base = WorldMatrix(*r.object()) * Translation(r.center);
        Mat4 frame = base;
        if (IsCharacterBody(r))
            CharacterParts(r, parts);
        else if (PropParts(r, parts))
            frame = base * Scaling(r.size);
        else
            return false;
        const MaterialId own = r.effectiveMaterial();
        for (const ModelPart& p : parts) {
            Color c = p.color;
            c.a *= r.color.a;
            const MeshKind kind = p.primitive == Primitive::Sphere     ? MeshKind::Sphere
                                  : p.primitive == Primitive::Cylinder ? MeshKind::Cylinder
                                                                       : MeshKind::Box;
            AddItem(c.a < 0.999f ? transparent : opaque, kind, frame * p.local, c, false,
                    PartMaterial(p.material, own), Mapping::Object);
        }
        return true;
    }

    // The diamonds of the guidance markers in view (those the interface does not point to
    // at the screen's edge): flat, facing the camera, a constant size on screen, drawn once
    // in full where nothing is in front and once faint where something is.
    void AddMarkers(const SceneObject& cam, const Frustum& view, int height) {
        const float half_px = std::max(kMarkerMinPx, static_cast<float>(height) * kMarkerScreenShare);
        const Quat facing = cam.rotation() * Quat::Euler(0, 0, 45);
        for (const TargetIndicator* t : indicators) {
            if (!t->IsActiveAndEnabled()) continue;
            const Vec3 target = t->object()->position() + Vec3{0, t->offset, 0};
            if (Dot(target - eye, cam.forward()) <= 0 || !view.Sees(target, 0)) continue;
            const float dist = Distance(target, eye);
            if (dist < 1e-3f) continue;
            const Vec3 at = target + (eye - target) * (std::min(kMarkerLift, dist * 0.5f) / dist);
            const float side = half_px * pixel_world * Distance(at, eye) * 1.41421356f;
            const Mat4 model = Trs(at, facing, {side, side, side * 0.02f});
            Color c = t->color;
            AddItem(markers, MeshKind::Box, model, c, true, MaterialId::Plaster, Mapping::Object);
            c.a *= kMarkerHiddenAlpha;
            AddItem(hiddenMarkers, MeshKind::Box, model, c, true, MaterialId::Plaster,
                    Mapping::Object);
        }
        for (Item& it : markers) it.lit = false, it.radius = -1;
        for (Item& it : hiddenMarkers) it.lit = false, it.radius = -1;
    }

    // Appends the items' instances, one batch per run of the same mesh and sidedness.
    // `min_radius`: smaller things are left out (shadow casters: a key or a tool in the hand
    // casts nothing worth a pass over it).
    void Batches(const std::vector<Item>& items, std::vector<Batch>& out,
                 const Frustum* frustum = nullptr, float min_radius = -1) {
        out.clear();
        for (const Item& it : items) {
            if (frustum && it.radius >= 0 && !frustum->Sees(it.centre, it.radius)) continue;
            if (it.radius >= 0 && it.radius < min_radius) continue;
            const auto first = static_cast<GLint>(instances.size());
            instances.push_back(MakeInstance(it));
            const bool blend = it.second != it.material;
            if (!out.empty() && out.back().mesh == it.mesh && out.back().twoSided == it.twoSided &&
                out.back().lit == it.lit && out.back().blend == blend &&
                out.back().first + out.back().count == first)
                ++out.back().count;
            else
                out.push_back({it.mesh, first, 1, it.twoSided, it.lit, blend});
        }
    }

    // Points the mesh's vertex array at the instances from `first` on.
    void BindInstances(const Mesh& m, GLint first) {
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        const auto stride = static_cast<GLsizei>(sizeof(Instance));
        const size_t base = static_cast<size_t>(first) * sizeof(Instance);
        auto attrib = [&](GLuint loc, GLint n, size_t offset) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + offset));
            glVertexAttribDivisor(loc, 1);
        };
        for (GLuint r = 0; r < 3; ++r) attrib(3 + r, 4, offsetof(Instance, row) + r * 16);
        for (GLuint c = 0; c < 3; ++c) attrib(6 + c, 3, offsetof(Instance, normal) + c * 12);
        attrib(9, 4, offsetof(Instance, tint));
        attrib(10, 4, offsetof(Instance, material));
    }

    // The variant for `key`; null when it does not compile (said once on stderr).
    Program* ProgramFor(unsigned key) {
        if (auto it = programs.find(key); it != programs.end()) return &it->second;
        if (failed_programs.count(key)) return nullptr;
        std::string error;
        Program p;
        p.id = LinkScene(key, error);
        if (!p.id) {
            failed_programs.insert(key);
            std::fprintf(stderr, "cellbreak: warning: a scene shader variant (%u) failed: %s\n",
                         key, error.c_str());
            return nullptr;
        }
        auto loc = [&](const char* name) { return glGetUniformLocation(p.id, name); };
        glUseProgram(p.id);
        glUniform1i(loc("uAlbedo"), 0);
        glUniform1i(loc("uSurface"), 1);
        glUniform1i(loc("uShadow0"), 2);
        glUniform1i(loc("uShadow1"), 3);
        glUniform1i(loc("uShadow2"), 4);
        SetMaterialLooks(loc("uLook"));
        p.uViewProj = loc("uViewProj");
        p.uShadowMat = loc("uShadowMat");
        p.uEye = loc("uEye");
        p.uSky = loc("uSky");
        p.uGround = loc("uGround");
        p.uDirDir = loc("uDirDir");
        p.uDirColor = loc("uDirColor");
        p.uDirShadow = loc("uDirShadow");
        p.uLocalPos = loc("uLocalPos");
        p.uLocalColor = loc("uLocalColor");
        p.uLocalSpot = loc("uLocalSpot");
        p.uLocalInner = loc("uLocalInner");
        p.uFogColor = loc("uFogColor");
        p.uFogDensity = loc("uFogDensity");
        p.uExposure = loc("uExposure");
        return &programs.emplace(key, p).first->second;
    }

    // Makes the variant current, with this frame's uniforms.
    bool Use(bool lit, bool blend) {
        const unsigned key =
            VariantKey(lit, blend, f.shadowMask, f.dirCount, LocalSlots(f.localCount));
        Program* p = ProgramFor(key);
        // No shadows rather than nothing.
        if (!p && lit) p = ProgramFor(VariantKey(true, blend, 0, f.dirCount, LocalSlots(f.localCount)));
        if (!p) return false;
        glUseProgram(p->id);
        if (p->frame == frame) return true;
        p->frame = frame;
        glUniformMatrix4fv(p->uViewProj, 1, GL_FALSE, f.viewProj.m);
        if (!lit) return true;
        glUniformMatrix4fv(p->uShadowMat, kShadowMaps, GL_FALSE, f.shadowMats);
        glUniform3f(p->uEye, eye.x, eye.y, eye.z);
        glUniform3f(p->uSky, f.sky.x, f.sky.y, f.sky.z);
        glUniform3f(p->uGround, f.ground.x, f.ground.y, f.ground.z);
        glUniform3fv(p->uDirDir, kMaxDirLights, f.dirDir);
        glUniform3fv(p->uDirColor, kMaxDirLights, f.dirColor);
        glUniform1fv(p->uDirShadow, kMaxDirLights, f.dirShadow);
        glUniform4fv(p->uLocalPos, kMaxLocalLights, f.localPos);
        glUniform4fv(p->uLocalColor, kMaxLocalLights, f.localColor);
        glUniform4fv(p->uLocalSpot, kMaxLocalLights, f.localSpot);
        glUniform1fv(p->uLocalInner, kMaxLocalLights, f.localInner);
        glUniform3f(p->uFogColor, f.fog.r, f.fog.g, f.fog.b);
        glUniform1f(p->uFogDensity, kFogDensity * kFogDensity * 1.4426950f);  // exp(-x) = 2^(-x log2 e)
        glUniform1f(p->uExposure, f.exposure);
        return true;
    }

    // Draws the batches, each with its variant (`depth_only`: the bound depth program for
    // all); returns the draw calls made.
    int DrawBatches(const std::vector<Batch>& batches, bool cull_state, bool depth_only = false) {
        int calls = 0;
        int current = -1;  // the variant in use: lit | blend << 1
        for (const Batch& b : batches) {
            if (!depth_only) {
                const int want = (b.lit ? 1 : 0) | (b.blend ? 2 : 0);
                if (want != current) {
                    if (!Use(b.lit, b.blend)) continue;
                    current = want;
                }
            }
            if (cull_state) {
                if (b.twoSided)
                    glDisable(GL_CULL_FACE);
                else
                    glEnable(GL_CULL_FACE);
            }
            BindInstances(*b.mesh, b.first);
            glDrawElementsInstanced(GL_TRIANGLES, b.mesh->count, GL_UNSIGNED_INT, nullptr, b.count);
            ++calls;
        }
        return calls;
    }

    // The lights of this frame: the directional ones (the first with a shadow), the lamps
    // that matter most to the view (up to the shader's count, the two nearest with shadows),
    // the flashlight first among them when it is on. A lamp whose reach lies wholly outside
    // the view lights nothing on screen: every pixel would add it up for nothing.
    void PickLights(const std::vector<Light*>& all, const SceneObject& cam, const ViewLook& look,
                    const Frustum& view,
                    Color& ambient, bool& ambient_set, std::vector<Vec3>& dir_dir,
                    std::vector<Vec3>& dir_col) {
        locals.clear();
        for (Light* l : all) {
            const float k = std::max(l->intensity, 0.f);
            if (l->type == LightType::Ambient) {
                if (!ambient_set) ambient = Color{l->color.r * k, l->color.g * k, l->color.b * k, 1};
                ambient_set = true;
            } else if (l->type == LightType::Directional) {
                if (static_cast<int>(dir_dir.size()) == kMaxDirLights || k <= 0) continue;
                dir_dir.push_back(l->object()->forward().Normalized());
                dir_col.push_back(Radiance(l->color, k));
            } else if (k > 0) {
                LocalLight ll;
                ll.pos = l->object()->position();
                ll.range = std::max(l->range, 0.01f);
                if (!view.Sees(ll.pos, ll.range)) continue;
                ll.color = Radiance(l->color, k);
                ll.dir = l->object()->forward().Normalized();
                if (l->type == LightType::Spot) {
                    const float half = Clamp(l->spotAngle, 1.f, 179.f) * 0.5f * kDeg2Rad;
                    ll.outerCos = std::cos(half);
                    ll.innerCos = std::cos(half * 0.8f);
                }
                // Near and bright lamps first; one out of its reach of the eye counts little.
                const float d = Distance(ll.pos, eye);
                ll.score = k * ll.range / (1 + std::max(d - ll.range, 0.f) * 4 + d * 0.2f);
                ll.source = l;
                locals.push_back(ll);
            }
        }
        std::sort(locals.begin(), locals.end(),
                  [](const LocalLight& a, const LocalLight& b) { return a.score > b.score; });
        if (look.flashlight) {
            LocalLight f;
            f.pos = cam.position();
            f.dir = cam.forward().Normalized();
            f.range = kFlashlightRange;
            f.color = Radiance(Color{1, 0.95f, 0.85f, 1}, kFlashlightIntensity);
            const float half = kFlashlightAngle * 0.5f * kDeg2Rad;
            f.outerCos = std::cos(half);
            f.innerCos = std::cos(half * 0.35f);
            locals.insert(locals.begin(), f);
        }
        if (static_cast<int>(locals.size()) > kMaxLocalLights) locals.resize(kMaxLocalLights);
    }

    // What a shadow map drawn from `view_proj` with `batches` holds (never 0).
    uint64_t ShadowContent(const Mat4& view_proj, const std::vector<Batch>& batches) const {
        uint64_t h = Digest(14695981039346656037ull, view_proj.m, sizeof(view_proj.m));
        h = Digest(h, &terrainUploads, sizeof(terrainUploads));
        for (const Batch& b : batches) {
            h = Digest(h, &b.mesh, sizeof(b.mesh));
            h = Digest(h, &b.count, sizeof(b.count));
            for (GLint i = b.first; i < b.first + b.count; ++i)
                h = Digest(h, instances[static_cast<size_t>(i)].row, sizeof(Instance::row));
        }
        return h ? h : 1;
    }

    // Renders one shadow map from `view_proj` with the opaque batches, unless it holds that
    // already; true when it drew.
    bool RenderShadow(ShadowMap& sm, const Mat4& view_proj, const std::vector<Batch>& batches) {
        sm.viewProj = ClipToTexture() * view_proj;
        const uint64_t content = ShadowContent(view_proj, batches);
        if (content == sm.content) return false;
        sm.content = content;
        glBindFramebuffer(GL_FRAMEBUFFER, sm.fbo);
        glViewport(0, 0, kShadowSize, kShadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        // The border texels keep the cleared far depth: the shader's clamped lookups off the
        // map's sides read lit without testing the place.
        glEnable(GL_SCISSOR_TEST);
        glScissor(1, 1, kShadowSize - 2, kShadowSize - 2);
        glUniformMatrix4fv(uDepthViewProj, 1, GL_FALSE, view_proj.m);
        DrawBatches(batches, false, true);
        glDisable(GL_SCISSOR_TEST);
        return true;
    }

    static void SetMaterialLooks(GLint uLook) {
        float looks[shaders::kMaterialSlots * 4] = {};
        for (int i = 0; i < shaders::kMaterialSlots; ++i) {
            const auto m = static_cast<MaterialId>(i);
            textures::Look l = textures::LookOf(i <= static_cast<int>(MaterialId::Plastic)
                                                    ? m
                                                    : MaterialId::Plaster);
            looks[i * 4] = 1.f / std::max(l.metresPerRepeat, 0.01f);
            looks[i * 4 + 1] = l.bump;
            looks[i * 4 + 2] = l.metal;
            looks[i * 4 + 3] = l.emissive;
        }
        glUniform4fv(uLook, shaders::kMaterialSlots, looks);
    }

    // Camera-facing ribbons along each live line renderer.
    void BuildLines(const std::vector<LineRenderer*>& all) {
        // The builder is emptied but keeps its storage, so lines can be rebuilt each frame for the
        // current eye position with few allocations.
        MeshBuilder& b = line_builder;
        b.v.clear();
        b.i.clear();
        for (LineRenderer* lr : all) {
            const auto& pts = lr->positions();
            // One point has no direction, and n - 1 below would be zero.
            if (pts.size() < 2) continue;
            Mat4 to_world = lr->useWorldSpace ? Mat4{} : WorldMatrix(*lr->object());
            const size_t n = pts.size();
            for (size_t k = 0; k < n; ++k) {
                float t = static_cast<float>(k) / static_cast<float>(n - 1);
                Vec3 p = Apply(to_world, pts[k]);
                // Inner points take the direction between their two neighbours, so both segments
                // at a bend share one pair of edge points and leave no gap. The ends use their
                // single segment.
                Vec3 along = Apply(to_world, pts[std::min(k + 1, n - 1)]) -
                             Apply(to_world, pts[k == 0 ? 0 : k - 1]);
                Vec3 to_eye = eye - p;
                Vec3 side = Cross(along, to_eye).Normalized();
                // A line running straight at the eye has no sideways direction: the cross product
                // vanishes, and a fixed axis is used instead.
                if (side.SqrMagnitude() < 0.5f) side = Vec3{1, 0, 0};
                float half = 0.5f * (lr->startWidth + (lr->endWidth - lr->startWidth) * t);
                Color c{lr->startColor.r + (lr->endColor.r - lr->startColor.r) * t,
                        lr->startColor.g + (lr->endColor.g - lr->startColor.g) * t,
                        lr->startColor.b + (lr->endColor.b - lr->startColor.b) * t,
                        lr->startColor.a + (lr->endColor.a - lr->startColor.a) * t};
                uint32_t l = b.Add(p - side * half, to_eye.Normalized(), c);
                uint32_t r = b.Add(p + side * half, to_eye.Normalized(), c);
                if (k > 0) {
                    // Joins this point's pair to the previous one: vertices 0, 1 and 2, 3 give
                    // triangles 0 1 3 and 0 3 2. The k > 0 test keeps separate lines unconnected.
                    // Winding is not checked, as the ribbon is drawn two-sided.
                    b.i.insert(b.i.end(), {l - 2, r - 2, r});
                    b.i.insert(b.i.end(), {l - 2, r, l});
                }
            }
        }
        if (!b.i.empty())
            Upload(lines, b, GL_STREAM_DRAW);
        else
            lines.count = 0;
    }
};


void Flashlight::Update(const World& world) {
    const Scene* active = world.activeScene();
    const std::string name = active ? active->name() : std::string();
    if (name == scene_) return;
    scene_ = name;
    on_ = std::find(dark_.begin(), dark_.end(), name) != dark_.end();
}

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as unique_ptr requires. It makes no GL calls, so Shutdown
// has to run first, while the context is current.
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::Init(std::string& error) {
    Impl& s = *impl_;
    s.depthProgram = Link("", shaders::kDepthVertex, shaders::kDepthFragment, error);
    if (!s.depthProgram) return false;
    s.uDepthViewProj = glGetUniformLocation(s.depthProgram, "uViewProj");

    Upload(s.meshes[static_cast<int>(MeshKind::Box)], BoxMesh());
    Upload(s.meshes[static_cast<int>(MeshKind::Sphere)], SphereMesh());
    Upload(s.meshes[static_cast<int>(MeshKind::Cylinder)], CylinderMesh());
    Upload(s.meshes[static_cast<int>(MeshKind::Plane)], PlaneMesh());
    Upload(s.meshes[static_cast<int>(MeshKind::CapTop)], SphereMesh(+1));
    Upload(s.meshes[static_cast<int>(MeshKind::CapBottom)], SphereMesh(-1));
    glGenBuffers(1, &s.instanceBuffer);

    // Every material's texture, its layer the material's value (Auto's layer is plaster's).
    std::vector<textures::Image> images;
    images.push_back(textures::Generate(MaterialId::Plaster));
    for (MaterialId m : AllMaterials()) images.push_back(textures::Generate(m));
    s.albedoArray = MakeArray(true, images);
    s.surfaceArray = MakeArray(false, images);

    for (ShadowMap& sm : s.shadows) {
        glGenTextures(1, &sm.texture);
        glBindTexture(GL_TEXTURE_2D, sm.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &sm.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, sm.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, sm.texture, 0);
        glDrawBuffers(0, nullptr);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            error = "shadow map framebuffer incomplete";
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);

    // The variants every scene uses compile now, so a driver that cannot shows at once; the
    // others when first needed.
    for (unsigned key : {VariantKey(false, false, 0, 0, 0), VariantKey(true, false, 0, 1, 1)}) {
        if (!s.ProgramFor(key)) {
            GLuint p = LinkScene(key, error);  // again, for the error's text
            if (p) glDeleteProgram(p);
            return false;
        }
    }
    glUseProgram(0);
    return true;
}

void SceneRenderer::Shutdown() {
    Impl& s = *impl_;
    for (Mesh& m : s.meshes) Free(m);
    Free(s.lines);
    for (auto& [key, t] : s.terrains) Free(t.mesh);
    s.terrains.clear();
    if (s.instanceBuffer) glDeleteBuffers(1, &s.instanceBuffer);
    s.instanceBuffer = 0;
    for (GLuint* t : {&s.albedoArray, &s.surfaceArray})
        if (*t) glDeleteTextures(1, t), *t = 0;
    for (ShadowMap& sm : s.shadows) {
        if (sm.fbo) glDeleteFramebuffers(1, &sm.fbo);
        if (sm.texture) glDeleteTextures(1, &sm.texture);
        sm = {};
    }
    for (auto& [key, p] : s.programs) glDeleteProgram(p.id);
    s.programs.clear();
    s.failed_programs.clear();
    if (s.depthProgram) glDeleteProgram(s.depthProgram);
    s.depthProgram = 0;
}

ViewInfo SceneRenderer::Draw(World& world, int width, int height, const ViewLook& look) {
    Impl& s = *impl_;
    ViewInfo info;
    GLint target = 0;  // the caller's framebuffer (a screenshot's, or the window's)
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glViewport(0, 0, width, height);
    Camera* cam = ViewCamera(world);
    Color bg = cam ? cam->backgroundColor : Color{0.08f, 0.08f, 0.1f, 1};
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!cam || width <= 0 || height <= 0 || s.programs.empty()) return info;
    ++s.frame;
    info.camera = true;

    const SceneObject& co = *cam->object();
    s.eye = co.position();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float fov = cam->VerticalFovFor(aspect);
    const float near_z = std::max(cam->nearClipPlane, 0.001f);
    const float far_z = std::max(cam->farClipPlane, near_z + 0.01f);
    const Mat4 view_proj =
        Perspective(fov, aspect, near_z, far_z) * ViewMatrix(s.eye, co.rotation());
    s.pixel_world = 2 * std::tan(fov * kDeg2Rad * 0.5f) / static_cast<float>(height);

    // Gather this frame's live components.
    s.opaque.clear();
    s.transparent.clear();
    s.outlines.clear();
    s.markers.clear();
    s.hiddenMarkers.clear();
    s.indicators.clear();
    s.lights.clear();
    s.line_renderers.clear();
    s.terrain_list.clear();
    for (SceneObject* o : world.objects()) {
        if (!o || o->destroyed() || !o->activeInHierarchy()) continue;
        for (const auto& c : o->components()) {
            Component* comp = c.get();
            if (!comp->enabled()) continue;
            if (auto* r = dynamic_cast<Renderer*>(comp)) {
                if (r->primitive == Primitive::Terrain) continue;
                if (!s.AddModel(*r))
                    s.AddRenderer(*r, r->color.a < 0.999f ? s.transparent : s.opaque, r->color, 0);
            } else if (auto* t = dynamic_cast<Terrain*>(comp)) {
                // Coloured by a terrain renderer on the same object when there is one.
                const Renderer* look_of = nullptr;
                bool shown = true;
                for (const auto& other : o->components())
                    if (auto* tr = dynamic_cast<Renderer*>(other.get());
                        tr && tr->primitive == Primitive::Terrain) {
                        look_of = tr;
                        shown = tr->enabled();
                    }
                if (shown && t->terrainData) s.terrain_list.emplace_back(t, look_of);
            } else if (auto* l = dynamic_cast<Light*>(comp)) {
                s.lights.push_back(l);
            } else if (auto* lr = dynamic_cast<LineRenderer*>(comp)) {
                s.line_renderers.push_back(lr);
            } else if (auto* ti = dynamic_cast<TargetIndicator*>(comp)) {
                if (ti->showOnScreen) s.indicators.push_back(ti);
            } else if (auto* ol = dynamic_cast<Outline*>(comp)) {
                for (Renderer* target_r : ol->Targets()) {
                    if (!target_r->isVisible()) continue;
                    float dist = std::max(Distance(target_r->object()->position(), s.eye), near_z);
                    float grow = ol->outlineWidth * s.pixel_world * dist * 0.5f;
                    s.AddRenderer(*target_r, s.outlines, ol->outlineColor, std::max(grow, 0.002f));
                }
            }
        }
    }

    // Terrains: re-uploaded when their data changed (a carve), forgotten when the data is gone.
    for (auto it = s.terrains.begin(); it != s.terrains.end();) {
        if (it->second.data.expired()) {
            Free(it->second.mesh);
            it = s.terrains.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [terrain, look_of] : s.terrain_list) {
        const TerrainData& d = *terrain->terrainData;
        TerrainMesh& tm = s.terrains[&d];
        if (tm.data.lock() != terrain->terrainData) {
            Free(tm.mesh);
            tm = {};
            tm.data = terrain->terrainData;
        }
        if (!tm.mesh.vao || tm.version != d.version()) {
            BuildTerrain(tm, d);
            ++s.terrainUploads;
        }
        Item item{&tm.mesh, Translation(terrain->object()->position()),
                  look_of ? look_of->color : Color{0.46f, 0.38f, 0.27f, 1}, true, 0};
        item.material = look_of ? look_of->effectiveMaterial() : MaterialId::Dirt;
        item.second = MaterialId::DugSoil;
        const Vec3 extent{static_cast<float>(d.resolution() - 1) * d.spacingX(),
                          d.maxHeight() - d.minHeight() + 1,
                          static_cast<float>(d.resolution() - 1) * d.spacingZ()};
        item.centre = terrain->object()->position() +
                      Vec3{extent.x * 0.5f, (d.minHeight() + d.maxHeight()) * 0.5f, extent.z * 0.5f};
        item.radius = 0.5f * extent.Magnitude();
        s.opaque.push_back(item);
    }
    for (Item& it : s.outlines) it.lit = false;

    s.BuildLines(s.line_renderers);
    if (s.lines.count > 0) {
        Item line{&s.lines, Mat4{}, Color::White(), true, 0};
        line.lit = false;
        line.radius = -1;  // never culled
        s.transparent.push_back(line);
    }

    // Lights.
    Color ambient{0.32f, 0.32f, 0.35f, 1};
    bool ambient_set = false;
    std::vector<Vec3>& dir_dir = s.dir_dir;
    std::vector<Vec3>& dir_col = s.dir_col;
    dir_dir.clear();
    dir_col.clear();
    const Frustum view_frustum(view_proj);
    s.PickLights(s.lights, co, look, view_frustum, ambient, ambient_set, dir_dir, dir_col);
    // A scene without any light still shows its shapes: a soft light from above and behind
    // the viewer.
    if (dir_dir.empty() && s.locals.empty() && !ambient_set) {
        dir_dir.push_back(Vec3{0.3f, -1.f, 0.5f}.Normalized());
        dir_col.push_back({0.7f, 0.7f, 0.7f});
    }

    // Shadow views: the first directional light's around the view, then the two lamps that
    // matter most (not the flashlight: its shadows fall behind what it lights, out of view).
    int dir_shadow[kMaxDirLights] = {-1, -1};
    for (ShadowMap& sm : s.shadows) sm.used = false;
    Mat4 shadow_vp[kShadowMaps];
    const bool casters = !s.opaque.empty();
    if (!dir_dir.empty() && casters) {
        const Vec3 d = dir_dir[0];
        const Quat rot = Quat::LookRotation(d, std::fabs(d.y) > 0.95f ? Vec3{0, 0, 1} : Vec3::Up());
        Vec3 centre = s.eye + co.forward() * (kSunShadowHalf * 0.5f);
        // Snapped to whole texels across the light, so the shadows do not crawl as the
        // camera moves.
        const float texel = 2 * kSunShadowHalf / kShadowSize;
        const Vec3 r = rot * Vec3::Right(), u = rot * Vec3::Up();
        const float cr = std::floor(Dot(centre, r) / texel) * texel - Dot(centre, r);
        const float cu = std::floor(Dot(centre, u) / texel) * texel - Dot(centre, u);
        centre = centre + r * cr + u * cu;
        shadow_vp[0] = Ortho(kSunShadowHalf, kSunShadowHalf, 0.1f, 120) *
                       ViewMatrix(centre - d * 60, rot);
        s.shadows[0].used = true;
        dir_shadow[0] = 0;
    }
    int next_map = 1;
    for (LocalLight& l : s.locals) {
        if (next_map >= kShadowMaps || !casters) break;
        if (!l.source) continue;  // the flashlight
        if (Distance(l.pos, s.eye) > l.range + 4) continue;
        Mat4 vp;
        if (l.outerCos >= -1) {
            const float fov_deg = std::min(std::acos(l.outerCos) * 2 / kDeg2Rad + 10, 170.f);
            const Vec3 d = l.dir;
            const Quat rot =
                Quat::LookRotation(d, std::fabs(d.y) > 0.95f ? Vec3{0, 0, 1} : Vec3::Up());
            vp = Perspective(fov_deg, 1, 0.05f, l.range) * ViewMatrix(l.pos, rot);
        } else {
            const Quat down = Quat::LookRotation({0, -1, 0}, {0, 0, 1});
            vp = Perspective(kPointShadowFov, 1, 0.05f, l.range) * ViewMatrix(l.pos, down);
        }
        shadow_vp[next_map] = vp;
        s.shadows[next_map].used = true;
        l.shadow = next_map++;
    }

    // Instances: what each view can see (the camera's, each shadow map's), opaque by mesh
    // near to far (one call each; the nearest first hides what is behind it before it is
    // shaded), outlines, see-through far to near.
    std::sort(s.opaque.begin(), s.opaque.end(), [](const Item& a, const Item& b) {
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.twoSided != b.twoSided) return a.twoSided < b.twoSided;
        return a.depth < b.depth;
    });
    std::sort(s.transparent.begin(), s.transparent.end(),
              [](const Item& a, const Item& b) { return a.depth > b.depth; });
    s.instances.clear();
    s.Batches(s.opaque, s.opaqueBatches, &view_frustum);
    s.Batches(s.outlines, s.outlineBatches, &view_frustum);
    s.Batches(s.transparent, s.transparentBatches, &view_frustum);
    s.AddMarkers(co, view_frustum, height);
    s.Batches(s.hiddenMarkers, s.hiddenMarkerBatches);
    s.Batches(s.markers, s.markerBatches);
    info.objects = static_cast<int>(s.instances.size());
    for (int i = 0; i < kShadowMaps; ++i) {
        s.shadowBatches[i].clear();
        if (!s.shadows[i].used) continue;
        const Frustum light_frustum(shadow_vp[i]);
        s.Batches(s.opaque, s.shadowBatches[i], &light_frustum, kMinCasterRadius);
    }
    glBindBuffer(GL_ARRAY_BUFFER, s.instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.instances.size() * sizeof(Instance)),
                 s.instances.data(), GL_STREAM_DRAW);

    glUseProgram(s.depthProgram);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.f);
    for (int i = 0; i < kShadowMaps; ++i)
        if (s.shadows[i].used) {
            if (s.RenderShadow(s.shadows[i], shadow_vp[i], s.shadowBatches[i])) ++info.shadowsDrawn;
            ++info.shadowMaps;
        }
    glDisable(GL_POLYGON_OFFSET_FILL);

    // The view.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width, height);
    Impl::Frame& f = s.f;
    f.viewProj = view_proj;
    f.shadowMask = 0;
    for (int i = 0; i < kShadowMaps; ++i) {
        std::copy(s.shadows[i].viewProj.m, s.shadows[i].viewProj.m + 16, f.shadowMats + i * 16);
        if (s.shadows[i].used) f.shadowMask |= 1u << i;
    }
    // Hemisphere ambient from the scene's ambient light, never quite black: corners stay
    // readable.
    const Vec3 amb = Radiance(ambient, 1);
    const Vec3 sky{std::max(amb.x, 0.02f), std::max(amb.y, 0.02f), std::max(amb.z, 0.024f)};
    f.sky = sky * 1.2f;
    f.ground = sky * 0.6f;
    f.dirCount = static_cast<int>(dir_dir.size());
    for (size_t i = 0; i < kMaxDirLights; ++i) {
        const bool on = i < dir_dir.size();
        f.dirDir[i * 3] = on ? dir_dir[i].x : 0;
        f.dirDir[i * 3 + 1] = on ? dir_dir[i].y : 0;
        f.dirDir[i * 3 + 2] = on ? dir_dir[i].z : 0;
        f.dirColor[i * 3] = on ? dir_col[i].x : 0;
        f.dirColor[i * 3 + 1] = on ? dir_col[i].y : 0;
        f.dirColor[i * 3 + 2] = on ? dir_col[i].z : 0;
        f.dirShadow[i] = dir_shadow[i] == 0 ? 1.f : 0.f;
    }
    f.localCount = static_cast<int>(s.locals.size());
    info.lights = f.dirCount + f.localCount;
    // Slots past the live lamps stay dark (range 1: no division by nothing).
    std::fill(std::begin(f.localColor), std::end(f.localColor), 0.f);
    for (int i = 0; i < kMaxLocalLights; ++i) f.localPos[i * 4 + 3] = 1;
    for (size_t i = 0; i < s.locals.size(); ++i) {
        const LocalLight& l = s.locals[i];
        f.localPos[i * 4] = l.pos.x;
        f.localPos[i * 4 + 1] = l.pos.y;
        f.localPos[i * 4 + 2] = l.pos.z;
        f.localPos[i * 4 + 3] = 1 / l.range;
        f.localColor[i * 4] = l.color.x;
        f.localColor[i * 4 + 1] = l.color.y;
        f.localColor[i * 4 + 2] = l.color.z;
        f.localColor[i * 4 + 3] = static_cast<float>(std::max(l.shadow, 0));
        f.localSpot[i * 4] = l.dir.x;
        f.localSpot[i * 4 + 1] = l.dir.y;
        f.localSpot[i * 4 + 2] = l.dir.z;
        f.localSpot[i * 4 + 3] = l.outerCos;
        f.localInner[i] = 1 / std::max(l.innerCos - l.outerCos, 1e-3f);
    }
    f.fog = bg;
    f.exposure = Clamp(look.brightness, 0.25f, 4.f);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, s.albedoArray);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D_ARRAY, s.surfaceArray);
    for (int i = 0; i < kShadowMaps; ++i) {
        glActiveTexture(GL_TEXTURE2 + i);
        glBindTexture(GL_TEXTURE_2D, s.shadows[i].texture);
    }
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    info.drawn += s.DrawBatches(s.opaqueBatches, true);

    // Outline hulls: the back faces of a slightly grown copy, in the outline colour, show as
    // a rim around the silhouette.
    if (!s.outlineBatches.empty()) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        info.drawn += s.DrawBatches(s.outlineBatches, false);
        glCullFace(GL_BACK);
    }

    // See-through shapes and lines last, far to near, over what is behind them.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    info.drawn += s.DrawBatches(s.transparentBatches, true);
    // Guidance markers over the world: where something stands in front of one only a faint
    // trace of it shows through (it still guides through a wall), and a character or a wall
    // before it is not painted over.
    if (!s.markerBatches.empty()) {
        glDepthFunc(GL_GREATER);
        info.drawn += s.DrawBatches(s.hiddenMarkerBatches, true);
        glDepthFunc(GL_LEQUAL);
        info.drawn += s.DrawBatches(s.markerBatches, true);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    glUseProgram(0);
    return info;
}

}  // namespace cb::desktop
