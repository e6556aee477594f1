#pragma once
// Colliders: components that give their object a shape in the physics world. A collider is
// in Bullet only while it is live (its object active in the hierarchy and the component
// enabled); it follows its object's world transform, and the object's scale applies to the
// shape. Fields may be set right after AddComponent (see physics.h for when changes on a
// long-live collider take effect).
//
// A solid box, sphere or capsule collider whose object (or an ancestor) carries a live
// Rigidbody becomes part of that body's compound shape; trigger, mesh and terrain colliders
// and character controllers are always standalone objects that follow their transform.
//
// Navigation: `navigation` says whether the collider's geometry goes into the navigation
// mesh bake (nav.h). Inherit (the default) takes the mode of the nearest NavMeshSource on
// the object or an ancestor, or None when there is none. Triggers never contribute.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace cb {

class Rigidbody;
class TerrainData;
struct ColliderImpl;
struct ShapeDesc;

enum class NavContribution : uint8_t {
    Inherit,   // from the nearest NavMeshSource; None without one
    None,      // not part of the navigation mesh
    Walkable,  // its surfaces are walkable where the slope allows; it also blocks
    Obstacle,  // blocks and is never walked on
};

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;
    NavContribution navigation = NavContribution::Inherit;

    // The live Rigidbody on this object or its nearest ancestor that has one; null if none.
    [[nodiscard]] Rigidbody* attachedRigidbody() const;
    // World-space axis-aligned bounds of the shape (also while not live).
    void GetBounds(Vec3& min, Vec3& max) const;
    // The bounds the shape would have with its object at `position` and `rotation` (world
    // space, its scale as now): where a thing would reach if it were put down there. Mesh and
    // terrain shapes are only moved, not turned.
    void GetBoundsAt(Vec3 position, Quat rotation, Vec3& min, Vec3& max) const;

    // --- engine side ---------------------------------------------------------------------
    void EngineEnable() override;
    void EngineDisable() override;
    void EngineDestroy() override;
    // Fills the shape description in world units (scale applied), relative to the object.
    virtual void DescribeShape(ShapeDesc& out) const = 0;
    // Triangles of the shape in world space, for the navigation bake.
    virtual void AppendTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const;

    ColliderImpl* impl_ = nullptr;  // internal: the Bullet side while live
    uint64_t contactOrder_ = 0;     // internal: place in its world's contact order (0: none yet)
    // internal: the run of fields (besides isTrigger and the object's transform) the shape is
    // described from, as raw bytes. Each physics step compares them with a copy instead of
    // describing every collider again; none (size 0) means the shape is described each step.
    const std::byte* shapeFields_ = nullptr;
    uint8_t shapeFieldsSize_ = 0;

protected:
    // Names the fields from `first` to `last` (declared in that order, nothing between them
    // that changes on its own) as the ones the shape is described from.
    template <typename A, typename B>
    void WatchShapeFields(const A& first, const B& last) {
        shapeFields_ = reinterpret_cast<const std::byte*>(&first);
        shapeFieldsSize_ =
            static_cast<uint8_t>(reinterpret_cast<const std::byte*>(&last + 1) - shapeFields_);
    }
};

class BoxCollider : public Collider {
public:
    Vec3 center;         // in the object's local space
    Vec3 size{1, 1, 1};  // full extents in the object's local space [Limit: >= 0]
    BoxCollider() { WatchShapeFields(center, size); }
    void DescribeShape(ShapeDesc& out) const override;
};

class SphereCollider : public Collider {
public:
    Vec3 center;
    float radius = 0.5f;  // scaled by the largest axis of the object's scale
    SphereCollider() { WatchShapeFields(center, radius); }
    void DescribeShape(ShapeDesc& out) const override;
};

class CapsuleCollider : public Collider {
public:
    Vec3 center;
    float radius = 0.5f;
    float height = 2;   // total height, caps included [Limit: >= 2 * radius]
    int direction = 1;  // axis of the capsule: 0 = x, 1 = y, 2 = z
    CapsuleCollider() { WatchShapeFields(center, direction); }
    void DescribeShape(ShapeDesc& out) const override;
};

// Triangle soup in the object's local space. Shared so many colliders can use one mesh.
struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<int> triangles;  // three vertex indices per triangle
    // A box of `size` centred at `center`, outward-facing triangles (tests, content).
    static std::shared_ptr<Mesh> Box(Vec3 size, Vec3 center = {});
    // A flat rectangle in the xz plane at height `y`, facing up.
    static std::shared_ptr<Mesh> Quad(float x0, float z0, float x1, float z1, float y = 0);
    void AppendQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d);  // a-b-c-d counter-clockwise from above
};

// A static triangle mesh (never part of a compound body). Replace `mesh` and call
// MeshChanged() to rebuild it while live.
class MeshCollider : public Collider {
public:
    std::shared_ptr<const Mesh> mesh;
    MeshCollider() { WatchShapeFields(mesh, mesh_version_); }
    void MeshChanged();
    void DescribeShape(ShapeDesc& out) const override;
    void AppendTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;
    uint64_t mesh_version_ = 1;  // internal
};

// A heightfield collider over a TerrainData. Without `terrainData` it takes the data of the
// Terrain component on the same object when it becomes live. The terrain object's rotation
// and scale are ignored (terrains are axis-aligned, as in the mainstream engines). Edits to
// the data are picked up at the next step or query (the data's version changes).
class TerrainCollider : public Collider {
public:
    std::shared_ptr<TerrainData> terrainData;
    void EngineEnable() override;
    void DescribeShape(ShapeDesc& out) const override;
    void AppendTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;
};

}  // namespace cb
