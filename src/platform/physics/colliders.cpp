/*
 * Each collider component describes itself as a ShapeDesc with the object's scale already applied,
 * and nearly everything here starts from that description. The physics world builds its Bullet
 * shapes from it, while the bounds and navigation code places it with the object's pose and treats
 * round shapes as boxes. Meshes and terrains bring their own triangles instead. Enable, disable
 * and destroy hand the collider to the physics world, which sets and clears impl_, so a null impl_
 * means the collider is not live.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_internal.h"
#include "platform/terrain/terrain.h"
#include "platform/terrain/terrain_data.h"

namespace cb {

namespace {

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float MaxAbs(Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// The axis-aligned box around `points`; a point box at `none` when there are none.
void Enclose(const std::vector<Vec3>& points, Vec3 none, Vec3& min, Vec3& max) {
    // Starting from the first point, not from zero, keeps the world origin out of the box.
    min = max = points.empty() ? none : points.front();
    for (Vec3 p : points) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
}

// The pose of a primitive in world space (centre offset applied) with its object at `at`,
// turned by `turn`.
void ShapePoseAt(const ShapeDesc& d, Vec3 at, Quat turn, Vec3& pos, Quat& rot) {
    // An upright shape ignores the turn for its centre offset too, so a character's capsule does
    // not swing around when its object rotates.
    rot = d.upright ? Quat::Identity() : turn;
    pos = at + (d.upright ? d.center : turn * d.center);
}

// The shape's pose where its object is now.
void ShapePose(const Collider& c, const ShapeDesc& d, Vec3& pos, Quat& rot) {
    SceneObject* o = c.object();
    ShapePoseAt(d, o->position(), o->rotation(), pos, rot);
}

// Half extents of the oriented box that holds a primitive, in its own frame.
Vec3 PrimitiveHalf(const ShapeDesc& d) {
    switch (d.kind) {
        case ShapeKind::Box:
            return d.halfExtents;
        case ShapeKind::Sphere:
            return {d.radius, d.radius, d.radius};
        case ShapeKind::Capsule: {
            Vec3 h{d.radius, d.radius, d.radius};
            // A capsule shorter than its two caps counts as a sphere. Radius 0.5 and height 2
            // along y give (0.5, 1, 0.5); height 0.6 would give 0.5 on all three axes.
            float half = std::max(d.height * 0.5f, d.radius);
            if (d.axis == 0)
                h.x = half;
            else if (d.axis == 2)
                h.z = half;
            else
                h.y = half;
            return h;
        }
        // Zero extents collapse the box to a single point, which is what a description of kind
        // None ends up with.
        default:
            return {};
    }
}

void AppendBox(Vec3 pos, Quat rot, Vec3 h, std::vector<Vec3>& verts, std::vector<int>& idx) {
    // Each face: normal n and tangents u, v with cross(u, v) = n, so the quad's winding faces out.
    struct Face {
        Vec3 n, u, v;
    };
    static const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Face& f : faces) {
        // n, u and v each have one non-zero axis, so scaling by h picks out one half extent. With
        // h = (1, 2, 3) the +x face gets c = (1, 0, 0), u = (0, 2, 0), v = (0, 0, 3).
        Vec3 c = Scale(f.n, h), u = Scale(f.u, h), v = Scale(f.v, h);
        // The lists may already hold other shapes, so indices count from the current end.
        int base = static_cast<int>(verts.size());
        verts.push_back(pos + rot * (c - u - v));
        verts.push_back(pos + rot * (c + u - v));
        verts.push_back(pos + rot * (c + u + v));
        verts.push_back(pos + rot * (c - u + v));
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

}  // namespace

// --- Collider --------------------------------------------------------------------------------

Collider::Collider() = default;
Collider::~Collider() = default;

Rigidbody* Collider::attachedRigidbody() const {
    if (impl_) return impl_->rb;
    // The nearest Rigidbody component decides. If it is not live the answer is null, even when a
    // live one sits further up.
    for (const SceneObject* o = object(); o; o = o->parent())
        if (auto* rb = o->GetComponent<Rigidbody>()) return rb->impl_ ? rb : nullptr;
    return nullptr;
}

void Collider::EngineEnable() { world().physics().impl().AddCollider(this); }
void Collider::EngineDisable() { world().physics().impl().RemoveCollider(this); }
void Collider::EngineDestroy() {
    // RemoveCollider returns at once for a collider that is not live, so destroying a disabled one
    // works. Disabling leaves the ignored pairs alone, and AddCollider finds them again on the
    // next enable.
    PhysicsWorld::Impl& m = world().physics().impl();
    m.RemoveCollider(this);
    m.ForgetIgnores(Handle());
}

void Collider::AppendTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
    ShapeDesc d;
    DescribeShape(d);
    if (d.kind != ShapeKind::Box && d.kind != ShapeKind::Sphere && d.kind != ShapeKind::Capsule)
        return;
    Vec3 pos;
    Quat rot;
    ShapePose(*this, d, pos, rot);
    // Round shapes go in as their boxes: good enough for walkable space and obstacles.
    AppendBox(pos, rot, PrimitiveHalf(d), vertices, indices);
}

void Collider::GetBounds(Vec3& min, Vec3& max) const {
    ShapeDesc d;
    DescribeShape(d);
    std::vector<Vec3> v;
    std::vector<int> idx;
    // Terrain bounds come from the data's size and height range, with neither rotation nor scale,
    // so no grid vertices are generated.
    if (d.kind == ShapeKind::Terrain && d.terrain) {
        Vec3 p = object()->position();
        min = {p.x, p.y + d.terrain->minHeight(), p.z};
        max = {p.x + d.terrain->size().x, p.y + d.terrain->maxHeight(), p.z + d.terrain->size().z};
        return;
    }
    if (d.kind == ShapeKind::Mesh) {
        AppendTriangles(v, idx);
    } else {
        Vec3 pos;
        Quat rot;
        ShapePose(*this, d, pos, rot);
        AppendBox(pos, rot, PrimitiveHalf(d), v, idx);
    }
    // The fallback position matters for a mesh collider with no mesh or no vertices; primitives
    // fill the list with 24 corners.
    Enclose(v, object()->position(), min, max);
}

void Collider::GetBoundsAt(Vec3 position, Quat rotation, Vec3& min, Vec3& max) const {
    ShapeDesc d;
    DescribeShape(d);
    if (d.kind == ShapeKind::Mesh || d.kind == ShapeKind::Terrain) {
        GetBounds(min, max);
        // The present bounds are shifted by the distance between the two positions. An object at x
        // = 1 with bounds 0 to 2, asked about x = 5, gives 4 to 6.
        const Vec3 by = position - object()->position();
        min = min + by;
        max = max + by;
        return;
    }
    Vec3 pos;
    Quat rot;
    ShapePoseAt(d, position, rotation, pos, rot);
    std::vector<Vec3> v;
    std::vector<int> idx;
    AppendBox(pos, rot, PrimitiveHalf(d), v, idx);
    Enclose(v, position, min, max);
}

// --- primitives --------------------------------------------------------------------------------

void BoxCollider::DescribeShape(ShapeDesc& d) const {
    Vec3 s = object()->lossyScale();
    d.kind = ShapeKind::Box;
    d.center = Scale(center, s);
    // A mirrored scale must not produce negative extents, while the centre above keeps its sign.
    // Size (1, 2, 1) at scale (-2, 1, 1) gives half extents (1, 1, 0.5).
    d.halfExtents = Abs(Scale(size, s)) * 0.5f;
}

void SphereCollider::DescribeShape(ShapeDesc& d) const {
    Vec3 s = object()->lossyScale();
    d.kind = ShapeKind::Sphere;
    d.center = Scale(center, s);
    d.radius = std::fabs(radius) * MaxAbs(s);
}

void CapsuleCollider::DescribeShape(ShapeDesc& d) const {
    Vec3 s = Abs(object()->lossyScale());
    d.kind = ShapeKind::Capsule;
    d.center = Scale(center, object()->lossyScale());
    // Any other direction value falls to the nearest axis.
    d.axis = std::clamp(direction, 0, 2);
    float along = d.axis == 0 ? s.x : d.axis == 1 ? s.y : s.z;
    float across = d.axis == 0   ? std::max(s.y, s.z)
                   : d.axis == 1 ? std::max(s.x, s.z)
                                 : std::max(s.x, s.y);
    d.radius = std::fabs(radius) * across;
    // Radius and length scale separately, so a wide scale can use up the cylinder. Radius 0.5 and
    // height 2 along y at scale (3, 1, 1) give radius 1.5 and height 3, which is a sphere.
    d.height = std::max(std::fabs(height) * along, 2 * d.radius);
}

void CharacterController::DescribeShape(ShapeDesc& d) const {
    Vec3 s = Abs(object()->lossyScale());
    d.kind = ShapeKind::Capsule;
    d.upright = true;
    d.axis = 1;
    d.center = Scale(center, object()->lossyScale());
    d.radius = std::fabs(radius) * std::max(s.x, s.z);
    d.height = std::max(std::fabs(height) * s.y, 2 * d.radius);
}

// --- meshes ----------------------------------------------------------------------------------

std::shared_ptr<Mesh> Mesh::Box(Vec3 size, Vec3 center) {
    auto m = std::make_shared<Mesh>();
    AppendBox(center, Quat::Identity(), Abs(size) * 0.5f, m->vertices, m->triangles);
    return m;
}

std::shared_ptr<Mesh> Mesh::Quad(float x0, float z0, float x1, float z1, float y) {
    auto m = std::make_shared<Mesh>();
    // Reversed ranges would flip the winding and make the quad face down, so the corners are
    // sorted first.
    if (x0 > x1) std::swap(x0, x1);
    if (z0 > z1) std::swap(z0, z1);
    m->AppendQuad({x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0});
    return m;
}

void Mesh::AppendQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Editing a mesh in place leaves its pointer the same; the new version is what makes SameShape
// report a difference at the next field sync.
void MeshCollider::MeshChanged() { ++mesh_version_; }

void MeshCollider::DescribeShape(ShapeDesc& d) const {
    d.kind = ShapeKind::Mesh;
    d.mesh = mesh.get();
    d.meshVersion = mesh_version_;
    d.meshScale = object()->lossyScale();
}

void MeshCollider::AppendTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
    if (!mesh) return;
    SceneObject* o = object();
    int base = static_cast<int>(vertices.size());
    for (Vec3 v : mesh->vertices) vertices.push_back(o->TransformPoint(v));
    int n = static_cast<int>(mesh->vertices.size());
    // A trailing incomplete triangle is dropped: 7 indices give 2 triangles. BuildStandalone
    // treats the indices the same way, so the navigation bake and Bullet see the same surface.
    size_t ntri = mesh->triangles.size() / 3;
    for (size_t i = 0; i < ntri * 3; ++i)
        indices.push_back(base + std::clamp(mesh->triangles[i], 0, std::max(n - 1, 0)));
}

// --- terrain ---------------------------------------------------------------------------------

void TerrainCollider::EngineEnable() {
    // The data must be in place before the base call, because that call reads DescribeShape at
    // once. It then stays in the field, so later enables keep it.
    if (!terrainData)
        if (auto* t = object()->GetComponent<Terrain>()) terrainData = t->terrainData;
    Collider::EngineEnable();
}

void TerrainCollider::DescribeShape(ShapeDesc& d) const {
    // Without data the kind is None and nothing goes into Bullet. Setting data later changes the
    // kind, which makes SyncCollider attach the collider anew.
    d.kind = terrainData ? ShapeKind::Terrain : ShapeKind::None;
    d.terrain = terrainData.get();
    d.terrainVersion = terrainData ? terrainData->version() : 0;
}

void TerrainCollider::AppendTriangles(std::vector<Vec3>& vertices,
                                      std::vector<int>& indices) const {
    if (!terrainData) return;
    const TerrainData& t = *terrainData;
    Vec3 p = object()->position();
    int res = t.resolution();
    float sx = t.spacingX(), sz = t.spacingZ();
    int base = static_cast<int>(vertices.size());
    for (int iz = 0; iz < res; ++iz)
        for (int ix = 0; ix < res; ++ix)
            vertices.push_back({p.x + ix * sx, p.y + t.GetHeight(ix, iz), p.z + iz * sz});
    for (int iz = 0; iz + 1 < res; ++iz) {
        for (int ix = 0; ix + 1 < res; ++ix) {
            // Vertices are stored row by row along x. With res = 3 and base = 0, cell (1, 0) has
            // i00 = 1, i10 = 2, i01 = 4 and i11 = 5.
            int i00 = base + iz * res + ix, i10 = i00 + 1, i01 = i00 + res, i11 = i01 + 1;
            // Split along the (0,0)-(1,1) diagonal, faces up.
            indices.insert(indices.end(), {i00, i01, i11, i00, i11, i10});
        }
    }
}

}  // namespace cb
