#include "app/desktop/renderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "app/desktop/gl.h"
#include "app/desktop/models.h"
#include "app/desktop/render_kit.h"
#include "platform/core/world.h"
#include "platform/fx/camera.h"
#include "platform/fx/timeline_player.h"
#include "platform/fx/light.h"
#include "platform/fx/line_renderer.h"
#include "platform/fx/outline.h"
#include "platform/fx/renderers.h"
#include "platform/terrain/terrain.h"

namespace cb::desktop {

namespace {

using namespace render_kit;

// --- shaders ---------------------------------------------------------------------------------

constexpr int kMaxDirLights = 4;
constexpr int kMaxPointLights = 8;

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vColor = aColor;
    gl_Position = uViewProj * w;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
uniform vec4 uColor;
uniform int uLit;
uniform vec3 uAmbient;
uniform int uDirCount;
uniform vec3 uDirDir[4];
uniform vec3 uDirColor[4];
uniform int uPointCount;
uniform vec3 uPointPos[8];
uniform vec3 uPointColor[8];
uniform float uPointRange[8];
out vec4 fragColor;
void main() {
    vec4 base = uColor * vColor;
    if (uLit == 0) { fragColor = base; return; }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 light = uAmbient;
    for (int i = 0; i < uDirCount; ++i)
        light += uDirColor[i] * max(dot(n, -uDirDir[i]), 0.0);
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPos[i] - vWorld;
        float dist = length(d);
        float att = clamp(1.0 - dist / uPointRange[i], 0.0, 1.0);
        light += uPointColor[i] * max(dot(n, d / max(dist, 1e-4)), 0.0) * att * att;
    }
    // Several lamps at high intensities add up past 1, and nothing here casts shadows (an
    // outdoor sun reaches indoors): light above 1 is compressed instead of washing colours
    // out to white.
    vec3 over = max(light - 1.0, 0.0);
    light = min(light, vec3(1.0)) + 0.3 * (1.0 - exp(-over));
    fragColor = vec4(base.rgb * light, base.a);
}
)";

// --- terrain ---------------------------------------------------------------------------------

// The largest grid drawn per side; finer terrains are drawn every n-th sample.
constexpr int kMaxTerrainGrid = 513;

struct TerrainMesh {
    std::weak_ptr<TerrainData> data;
    uint64_t version = 0;
    std::vector<float> original;  // heights when first seen: carved ground is drawn darker
    Mesh mesh;
    bool seen = false;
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
            // Higher ground a little lighter; dug ground darker, the deeper the darker.
            float shade = 0.88f + 0.14f * (h - lo) / span;
            float dug = Clamp01((tm.original[static_cast<size_t>(iz) * res + ix] - h) / 0.6f);
            Color c{shade * (1 - 0.42f * dug), shade * (1 - 0.48f * dug), shade * (1 - 0.5f * dug),
                    1};
            b.Add({static_cast<float>(ix) * sx, h, static_cast<float>(iz) * sz}, normal, c);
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

struct Item {
    const Mesh* mesh;
    Mat4 model;
    Color color;
    bool twoSided;
    float depth;  // distance from the camera (transparent items draw far to near)
};

}  // namespace

struct SceneRenderer::Impl {
    GLuint program = 0;
    GLint uModel = -1, uViewProj = -1, uNormalMat = -1, uColor = -1, uLit = -1, uAmbient = -1;
    GLint uDirCount = -1, uDirDir = -1, uDirColor = -1;
    GLint uPointCount = -1, uPointPos = -1, uPointColor = -1, uPointRange = -1;
    Mesh meshes[6];
    Mesh lines;
    std::unordered_map<const TerrainData*, TerrainMesh> terrains;

    // Reused every frame.
    std::vector<Item> opaque, transparent, outlines;
    std::vector<Light*> lights;
    std::vector<LineRenderer*> line_renderers;
    std::vector<std::pair<Terrain*, Color>> terrain_list;
    MeshBuilder line_builder;
    std::vector<ModelPart> parts;
    Vec3 eye;
    float pixel_world = 0;  // metres per pixel at one metre from the camera

    const Mesh* MeshOf(MeshKind k) const { return &meshes[static_cast<int>(k)]; }

    void AddItem(std::vector<Item>& out, MeshKind k, const Mat4& model, Color c, bool two_sided) {
        Vec3 center = Apply(model, {});
        out.push_back({MeshOf(k), model, c, two_sided, Distance(center, eye)});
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
        switch (r.primitive) {
            case Primitive::Box:
                AddItem(out, MeshKind::Box, base * Scaling(grown(size)), color, false);
                break;
            case Primitive::Sphere:
                AddItem(out, MeshKind::Sphere, base * Scaling(grown(size)), color, false);
                break;
            case Primitive::Cylinder:
                AddItem(out, MeshKind::Cylinder, base * Scaling(grown(size)), color, false);
                break;
            case Primitive::Plane:
                if (inflate > 0) break;  // a flat plane has no silhouette to outline
                AddItem(out, MeshKind::Plane, base * Scaling({size.x, 1, size.z}), color, true);
                break;
            case Primitive::Capsule: {
                // Two half spheres of the capsule's diameter on a cylinder of the rest.
                float diameter = std::min(size.x, size.z);
                float cap = std::min(size.y, diameter);
                float body = std::max(size.y - cap, 0.f);
                Vec3 cap_size = grown({size.x, cap, size.z});
                if (body > 0)
                    AddItem(out, MeshKind::Cylinder, base * Scaling(grown({size.x, body, size.z})),
                            color, false);
                AddItem(out, MeshKind::CapTop,
                        base * Translation({0, body * 0.5f, 0}) * Scaling(cap_size), color, false);
                AddItem(out, MeshKind::CapBottom,
                        base * Translation({0, -body * 0.5f, 0}) * Scaling(cap_size), color, false);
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
        for (const ModelPart& p : parts) {
            Color c = p.color;
            c.a *= r.color.a;
            const MeshKind kind = p.primitive == Primitive::Sphere     ? MeshKind::Sphere
                                  : p.primitive == Primitive::Cylinder ? MeshKind::Cylinder
                                                                       : MeshKind::Box;
            AddItem(c.a < 0.999f ? transparent : opaque, kind, frame * p.local, c, false);
        }
        return true;
    }

    void DrawItem(const Item& it, bool lit) {
        float nm[9];
        NormalMatrix(it.model, nm);
        glUniformMatrix4fv(uModel, 1, GL_FALSE, it.model.m);
        glUniformMatrix3fv(uNormalMat, 1, GL_FALSE, nm);
        glUniform4f(uColor, it.color.r, it.color.g, it.color.b, it.color.a);
        glUniform1i(uLit, lit ? 1 : 0);
        if (it.twoSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        glBindVertexArray(it.mesh->vao);
        glDrawElements(GL_TRIANGLES, it.mesh->count, GL_UNSIGNED_INT, nullptr);
    }

    void SetLights(const std::vector<Light*>& lights) {
        float dir_dir[kMaxDirLights * 3] = {}, dir_col[kMaxDirLights * 3] = {};
        float pt_pos[kMaxPointLights * 3] = {}, pt_col[kMaxPointLights * 3] = {};
        float pt_range[kMaxPointLights] = {};
        int dirs = 0, points = 0;
        Color ambient{0.32f, 0.32f, 0.35f, 1};
        bool ambientSet = false;
        for (Light* l : lights) {
            Color c = l->color;
            float k = std::max(l->intensity, 0.f);
            if (l->type == LightType::Ambient) {
                if (!ambientSet) ambient = Color{c.r * k, c.g * k, c.b * k, 1};
                ambientSet = true;
            } else if (l->type == LightType::Directional) {
                if (dirs == kMaxDirLights) continue;
                Vec3 d = l->object()->forward();
                dir_dir[dirs * 3] = d.x;
                dir_dir[dirs * 3 + 1] = d.y;
                dir_dir[dirs * 3 + 2] = d.z;
                dir_col[dirs * 3] = c.r * k;
                dir_col[dirs * 3 + 1] = c.g * k;
                dir_col[dirs * 3 + 2] = c.b * k;
                ++dirs;
            } else {
                if (points == kMaxPointLights) continue;
                Vec3 p = l->object()->position();
                pt_pos[points * 3] = p.x;
                pt_pos[points * 3 + 1] = p.y;
                pt_pos[points * 3 + 2] = p.z;
                pt_col[points * 3] = c.r * k;
                pt_col[points * 3 + 1] = c.g * k;
                pt_col[points * 3 + 2] = c.b * k;
                pt_range[points] = std::max(l->range, 0.01f);
                ++points;
            }
        }
        // A scene without any light still shows its shapes: a soft light from above and
        // behind the viewer.
        if (dirs == 0 && points == 0 && !ambientSet) {
            Vec3 d = Vec3{0.3f, -1.f, 0.5f}.Normalized();
            dir_dir[0] = d.x;
            dir_dir[1] = d.y;
            dir_dir[2] = d.z;
            dir_col[0] = dir_col[1] = dir_col[2] = 0.7f;
            dirs = 1;
        }
        glUniform3f(uAmbient, ambient.r, ambient.g, ambient.b);
        glUniform1i(uDirCount, dirs);
        glUniform3fv(uDirDir, kMaxDirLights, dir_dir);
        glUniform3fv(uDirColor, kMaxDirLights, dir_col);
        glUniform1i(uPointCount, points);
        glUniform3fv(uPointPos, kMaxPointLights, pt_pos);
        glUniform3fv(uPointColor, kMaxPointLights, pt_col);
        glUniform1fv(uPointRange, kMaxPointLights, pt_range);
    }

    // Camera-facing ribbons along each live line renderer.
    void BuildLines(const std::vector<LineRenderer*>& all) {
        MeshBuilder& b = line_builder;
        b.v.clear();
        b.i.clear();
        for (LineRenderer* lr : all) {
            const auto& pts = lr->positions();
            if (pts.size() < 2) continue;
            Mat4 to_world = lr->useWorldSpace ? Mat4{} : WorldMatrix(*lr->object());
            const size_t n = pts.size();
            for (size_t k = 0; k < n; ++k) {
                float t = static_cast<float>(k) / static_cast<float>(n - 1);
                Vec3 p = Apply(to_world, pts[k]);
                Vec3 along = Apply(to_world, pts[std::min(k + 1, n - 1)]) -
                             Apply(to_world, pts[k == 0 ? 0 : k - 1]);
                Vec3 to_eye = eye - p;
                Vec3 side = Cross(along, to_eye).Normalized();
                if (side.SqrMagnitude() < 0.5f) side = Vec3{1, 0, 0};
                float half = 0.5f * (lr->startWidth + (lr->endWidth - lr->startWidth) * t);
                Color c{lr->startColor.r + (lr->endColor.r - lr->startColor.r) * t,
                        lr->startColor.g + (lr->endColor.g - lr->startColor.g) * t,
                        lr->startColor.b + (lr->endColor.b - lr->startColor.b) * t,
                        lr->startColor.a + (lr->endColor.a - lr->startColor.a) * t};
                uint32_t l = b.Add(p - side * half, to_eye.Normalized(), c);
                uint32_t r = b.Add(p + side * half, to_eye.Normalized(), c);
                if (k > 0) {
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

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::Init(std::string& error) {
    Impl& s = *impl_;
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs) return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    s.program = glCreateProgram();
    glAttachShader(s.program, vs);
    glAttachShader(s.program, fs);
    glLinkProgram(s.program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(s.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(s.program, sizeof(log), nullptr, log);
        error = std::string("shader link: ") + log;
        return false;
    }
    auto loc = [&](const char* name) { return glGetUniformLocation(s.program, name); };
    s.uModel = loc("uModel");
    s.uViewProj = loc("uViewProj");
    s.uNormalMat = loc("uNormalMat");
    s.uColor = loc("uColor");
    s.uLit = loc("uLit");
    s.uAmbient = loc("uAmbient");
    s.uDirCount = loc("uDirCount");
    s.uDirDir = loc("uDirDir");
    s.uDirColor = loc("uDirColor");
    s.uPointCount = loc("uPointCount");
    s.uPointPos = loc("uPointPos");
    s.uPointColor = loc("uPointColor");
    s.uPointRange = loc("uPointRange");
    Upload(s.meshes[static_cast<int>(MeshKind::Box)], BoxMesh());
    Upload(s.meshes[static_cast<int>(MeshKind::Sphere)], SphereMesh());
    Upload(s.meshes[static_cast<int>(MeshKind::Cylinder)], CylinderMesh());
    Upload(s.meshes[static_cast<int>(MeshKind::Plane)], PlaneMesh());
    Upload(s.meshes[static_cast<int>(MeshKind::CapTop)], SphereMesh(+1));
    Upload(s.meshes[static_cast<int>(MeshKind::CapBottom)], SphereMesh(-1));
    glBindVertexArray(0);
    return true;
}

void SceneRenderer::Shutdown() {
    Impl& s = *impl_;
    for (Mesh& m : s.meshes) Free(m);
    Free(s.lines);
    for (auto& [key, t] : s.terrains) Free(t.mesh);
    s.terrains.clear();
    if (s.program) glDeleteProgram(s.program);
    s.program = 0;
}

ViewInfo SceneRenderer::Draw(World& world, int width, int height) {
    Impl& s = *impl_;
    ViewInfo info;
    glViewport(0, 0, width, height);
    Camera* cam = ViewCamera(world);
    Color bg = cam ? cam->backgroundColor : Color{0.08f, 0.08f, 0.1f, 1};
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!cam || width <= 0 || height <= 0 || !s.program) return info;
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
    std::vector<Light*>& lights = s.lights;
    std::vector<LineRenderer*>& line_renderers = s.line_renderers;
    std::vector<std::pair<Terrain*, Color>>& terrains = s.terrain_list;
    lights.clear();
    line_renderers.clear();
    terrains.clear();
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
                Color color{0.46f, 0.38f, 0.27f, 1};
                bool shown = true;
                for (const auto& other : o->components())
                    if (auto* tr = dynamic_cast<Renderer*>(other.get());
                        tr && tr->primitive == Primitive::Terrain) {
                        color = tr->color;
                        shown = tr->enabled();
                    }
                if (shown && t->terrainData) terrains.emplace_back(t, color);
            } else if (auto* l = dynamic_cast<Light*>(comp)) {
                lights.push_back(l);
            } else if (auto* lr = dynamic_cast<LineRenderer*>(comp)) {
                line_renderers.push_back(lr);
            } else if (auto* ol = dynamic_cast<Outline*>(comp)) {
                for (Renderer* target : ol->Targets()) {
                    if (!target->isVisible()) continue;
                    float dist = std::max(Distance(target->object()->position(), s.eye), near_z);
                    float grow = ol->outlineWidth * s.pixel_world * dist * 0.5f;
                    s.AddRenderer(*target, s.outlines, ol->outlineColor, std::max(grow, 0.002f));
                }
            }
        }
    }

    glUseProgram(s.program);
    glUniformMatrix4fv(s.uViewProj, 1, GL_FALSE, view_proj.m);
    s.SetLights(lights);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);

    for (const Item& it : s.opaque) s.DrawItem(it, true);
    info.drawn += static_cast<int>(s.opaque.size());

    // Terrains: re-uploaded when their data changed (a carve), forgotten when the data is gone.
    for (auto it = s.terrains.begin(); it != s.terrains.end();) {
        if (it->second.data.expired()) {
            Free(it->second.mesh);
            it = s.terrains.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [terrain, color] : terrains) {
        const TerrainData& d = *terrain->terrainData;
        TerrainMesh& tm = s.terrains[&d];
        if (tm.data.lock() != terrain->terrainData) {
            Free(tm.mesh);
            tm = {};
            tm.data = terrain->terrainData;
        }
        if (!tm.mesh.vao || tm.version != d.version()) BuildTerrain(tm, d);
        Item item{&tm.mesh, Translation(terrain->object()->position()), color, true, 0};
        s.DrawItem(item, true);
        ++info.drawn;
    }

    // Outline hulls: the back faces of a slightly grown copy, in the outline colour, show as
    // a rim around the silhouette.
    if (!s.outlines.empty()) {
        glCullFace(GL_FRONT);
        for (Item& it : s.outlines) {
            it.twoSided = false;
            s.DrawItem(it, false);
        }
        glCullFace(GL_BACK);
        info.drawn += static_cast<int>(s.outlines.size());
    }

    // See-through shapes and lines last, far to near, over what is behind them.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    std::sort(s.transparent.begin(), s.transparent.end(),
              [](const Item& a, const Item& b) { return a.depth > b.depth; });
    for (const Item& it : s.transparent) s.DrawItem(it, true);
    info.drawn += static_cast<int>(s.transparent.size());
    s.BuildLines(line_renderers);
    if (s.lines.count > 0) {
        Item line{&s.lines, Mat4{}, Color::White(), true, 0};
        s.DrawItem(line, false);
        ++info.drawn;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    glUseProgram(0);
    return info;
}

}  // namespace cb::desktop
