#pragma once
// The desktop renderer's kit: a column-major 4x4 matrix as OpenGL takes it, triangle meshes
// built on the CPU and uploaded into vertex arrays, the unit primitives, and shader
// compilation. Internal to the desktop view; needs a current OpenGL 3.3 core context for the
// GL calls.

#include <cstdint>
#include <string>
#include <vector>

#include "app/desktop/gl.h"
#include "platform/core/math.h"

namespace cb {
class SceneObject;
}

namespace cb::desktop::render_kit {

// --- targets -----------------------------------------------------------------------------------

// A colour and depth target to draw into: a screenshot's or a benchmark's picture does not
// depend on a window being shown, mapped or covered.
struct Offscreen {
    GLuint fbo = 0, color = 0, depth = 0;
    // RGBA8 colour and 24-bit depth with stencil, `w` x `h` pixels; false when incomplete.
    bool Make(int w, int h);
    void Free();
};

// --- matrices ----------------------------------------------------------------------------------

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    [[nodiscard]] float at(int row, int col) const { return m[col * 4 + row]; }
};

Mat4 operator*(const Mat4& a, const Mat4& b);
// Translation x rotation x scale, the rotation's columns taken from the engine's own
// quaternion arithmetic so handedness and conventions match it exactly.
Mat4 Trs(Vec3 t, Quat q, Vec3 s);
Mat4 Translation(Vec3 t);
Mat4 Scaling(Vec3 s);
Vec3 Apply(const Mat4& m, Vec3 p);
float ColumnLength(const Mat4& m, int c);
// The object's local-to-world matrix, parents' scale included.
Mat4 WorldMatrix(const SceneObject& o);
// Inverse transpose of the upper 3x3 (normals under non-uniform scale), as a 3x3.
void NormalMatrix(const Mat4& m, float out[9]);
// Left-handed view space (x right, y up, z forward) into OpenGL clip space.
Mat4 Perspective(float fov_deg, float aspect, float near_z, float far_z);
Mat4 ViewMatrix(Vec3 eye, Quat rotation);

// --- meshes ----------------------------------------------------------------------------------

struct Vertex {
    float px, py, pz;
    float nx, ny, nz;
    float r, g, b, a;
};

struct Mesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
};

// Triangles are wound so that (b - a) x (c - a) points out of the surface; in the engine's
// left-handed space that is clockwise on screen, hence glFrontFace(GL_CW).
struct MeshBuilder {
    std::vector<Vertex> v;
    std::vector<uint32_t> i;
    uint32_t Add(Vec3 p, Vec3 n, Color c = Color::White()) {
        v.push_back({p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a});
        return static_cast<uint32_t>(v.size() - 1);
    }
    // Adds a triangle, flipping it if its winding disagrees with `outward`.
    void Tri(uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
        Vec3 pa{v[a].px, v[a].py, v[a].pz}, pb{v[b].px, v[b].py, v[b].pz},
            pc{v[c].px, v[c].py, v[c].pz};
        Vec3 e1 = pb - pa, e2 = pc - pa;
        Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        if (Dot(n, outward) < 0) std::swap(b, c);
        i.insert(i.end(), {a, b, c});
    }
};

// Fills the mesh's buffers (making its vertex array on first use).
void Upload(Mesh& m, const MeshBuilder& b, GLenum usage = GL_STATIC_DRAW);
void Free(Mesh& m);

// Unit primitives: each fills the box -0.5..0.5 on every axis, so a renderer's `size` is its
// scale.
MeshBuilder BoxMesh();
// A sphere of diameter 1, or one half of it (`part` +1 the top, -1 the bottom).
MeshBuilder SphereMesh(int part = 0);
MeshBuilder CylinderMesh();
MeshBuilder PlaneMesh();

// --- ground ------------------------------------------------------------------------------------

// How one sample of a terrain grid `res` wide is drawn, from its heights now and as first
// drawn (`original`): `undug` is the share of the ground's own material (0: all dug soil),
// `shade` darkens it. Dug ground is dug soil, the darker the deeper; the rim of a hole (ground
// not dug itself beside dug ground) is loose soil thrown out of it, a little lighter, so the
// hole's edge reads. `lo` and `span` are the grid's lowest height and its height range.
struct GroundLook {
    float shade = 1, undug = 1;
};
GroundLook GroundLookAt(const std::vector<float>& now, const std::vector<float>& original, int res,
                        int ix, int iz, float lo, float span);

// --- shaders ---------------------------------------------------------------------------------

// A compiled shader, or 0 with `error` set ("shader: " and the compiler's log).
GLuint Compile(GLenum type, const char* source, std::string& error);

}  // namespace cb::desktop::render_kit
