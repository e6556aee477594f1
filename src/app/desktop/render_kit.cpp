/*
 * Turns object poses and simple shapes into what OpenGL draws. An object's position, rotation and
 * scale become a matrix, multiplied up through its parents, while the shape functions fill a
 * MeshBuilder in memory that Upload then copies into GL buffers. The matrix, shape and ground code
 * is plain arithmetic and needs no context; the targets, uploads and shaders need a current one.
 * Nothing is shared between calls: GL names live in the caller's structs, and the caller has to
 * free them while the context still exists.
 */
#include "app/desktop/render_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <utility>

#include "app/desktop/browser.h"
#include "platform/core/object.h"

namespace cb::desktop::render_kit {

// Names already held are overwritten, so call Free before making the target again, for instance at
// a new size. Leaves framebuffer 0 bound: the caller binds fbo before drawing.
bool Offscreen::Make(int w, int h) {
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    // Asked while the new framebuffer is still bound, since the check looks at the bound one. On
    // failure the three objects stay allocated until Free.
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

// Zero names are skipped and all are zeroed at the end, so it also serves after a failed Make, and
// a second call does nothing.
void Offscreen::Free() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteRenderbuffers(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
    fbo = color = depth = 0;
}


// --- matrices --------------------------------------------------------------------------------

Mat4 operator*(const Mat4& a, const Mat4& b) {
    // Every cell is overwritten, so the identity it starts as does not matter. In a * b, b acts on
    // a point first: Translation(t) * Scaling(s) scales, then moves.
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

// Each of the first three columns is a rotated axis times its scale, and the fourth is the
// translation; the bottom row stays that of the identity. With no rotation, t = {5, 0, 0} and s =
// {2, 1, 1}, the point {1, 0, 0} goes to 2 + 5 = 7 on x.
Mat4 Trs(Vec3 t, Quat q, Vec3 s) {
    Vec3 cx = q * Vec3{1, 0, 0}, cy = q * Vec3{0, 1, 0}, cz = q * Vec3{0, 0, 1};
    Mat4 r;
    r.at(0, 0) = cx.x * s.x;
    r.at(1, 0) = cx.y * s.x;
    r.at(2, 0) = cx.z * s.x;
    r.at(0, 1) = cy.x * s.y;
    r.at(1, 1) = cy.y * s.y;
    r.at(2, 1) = cy.z * s.y;
    r.at(0, 2) = cz.x * s.z;
    r.at(1, 2) = cz.y * s.z;
    r.at(2, 2) = cz.z * s.z;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Mat4 Translation(Vec3 t) { return Trs(t, Quat::Identity(), Vec3::One()); }
Mat4 Scaling(Vec3 s) { return Trs({}, Quat::Identity(), s); }

// Treats p as a point, so the translation counts, and does not divide by w: right for matrices
// made by Trs, but not for a Perspective one.
Vec3 Apply(const Mat4& m, Vec3 p) {
    return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
            m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
            m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3)};
}
// For c from 0 to 2, the length of that local axis after the transform, which is its scale. The
// sign is lost: a scale of -2 gives 2.
float ColumnLength(const Mat4& m, int c) {
    return std::sqrt(m.at(0, c) * m.at(0, c) + m.at(1, c) * m.at(1, c) + m.at(2, c) * m.at(2, c));
}

// Climbs to the root by recursion, the parent's matrix on the left so that the object's own pose
// applies first. Nothing is cached, so each call costs one product per ancestor.
Mat4 WorldMatrix(const SceneObject& o) {
    Mat4 local = Trs(o.localPosition(), o.localRotation(), o.localScale());
    return o.parent() ? WorldMatrix(*o.parent()) * local : local;
}

void NormalMatrix(const Mat4& m, float out[9]) {
    float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
    float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
    float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    float det = a * A + b * B + c * C;
    // A flattened object has no inverse; k = 0 then gives nine zeros instead of infinities. Very
    // small scales fall under this too: 0.00005 on every axis has a determinant of 1.25e-13. For
    // comparison, a scale of {2, 1, 1} has 2, which gives 0.5 for x and 1 for y and z.
    float k = std::fabs(det) > 1e-12f ? 1.f / det : 0.f;
    // (adjugate / det) transposed = cofactors / det, column-major: element (row r, column c)
    // is the cofactor of (r, c) (A, B, C those of row 0; D, E, F row 1; G, H, I row 2).
    out[0] = A * k;
    out[1] = D * k;
    out[2] = G * k;
    out[3] = B * k;
    out[4] = E * k;
    out[5] = H * k;
    out[6] = C * k;
    out[7] = F * k;
    out[8] = I * k;
}

// fov_deg is the vertical angle, and aspect narrows x only. Depth goes to -1 at near_z and 1 at
// far_z after the division by w: with planes at 1 and 3 the row is 2z - 3, giving -1 / 1 and 3 /
// 3. The planes must differ, and aspect must not be 0.
Mat4 Perspective(float fov_deg, float aspect, float near_z, float far_z) {
    float f = 1.f / std::tan(fov_deg * kDeg2Rad * 0.5f);
    Mat4 p;
    p.at(0, 0) = f / aspect;
    p.at(1, 1) = f;
    p.at(2, 2) = (far_z + near_z) / (far_z - near_z);
    p.at(2, 3) = -2 * far_z * near_z / (far_z - near_z);
    // w takes the view depth itself, positive because z points forward. The identity's 1 in the
    // corner has to be cleared below, or w would be z + 1.
    p.at(3, 2) = 1;
    p.at(3, 3) = 0;
    return p;
}

// The inverse of the camera's pose, without a general inversion: the axes go into the rows, and
// the eye is taken off through the dot products. This holds for a unit quaternion. The eye itself
// lands on the origin, and a point 3 ahead of it on {0, 0, 3}.
Mat4 ViewMatrix(Vec3 eye, Quat rotation) {
    Vec3 r = rotation * Vec3{1, 0, 0}, u = rotation * Vec3{0, 1, 0}, f = rotation * Vec3{0, 0, 1};
    Mat4 v;
    v.at(0, 0) = r.x;
    v.at(0, 1) = r.y;
    v.at(0, 2) = r.z;
    v.at(0, 3) = -Dot(r, eye);
    v.at(1, 0) = u.x;
    v.at(1, 1) = u.y;
    v.at(1, 2) = u.z;
    v.at(1, 3) = -Dot(u, eye);
    v.at(2, 0) = f.x;
    v.at(2, 1) = f.y;
    v.at(2, 2) = f.z;
    v.at(2, 3) = -Dot(f, eye);
    return v;
}

// --- meshes ----------------------------------------------------------------------------------

void Upload(Mesh& m, const MeshBuilder& b, GLenum usage) {
    if (!m.vao) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ebo);
        // The vertex array records the layout and the index buffer bound while it is bound, so
        // this is set up once and later uploads only refill the buffers. Locations 0, 1 and 2 are
        // position, normal and colour; shaders must use the same ones.
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, nx)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, r)));
    }
    // Bound before the index buffer: that binding belongs to the current vertex array, and would
    // otherwise change another mesh's. It stays bound on return.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // Replaces the whole store, so a mesh may grow or shrink between uploads.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.v.size() * sizeof(Vertex)), b.v.data(),
                 usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.i.size() * sizeof(uint32_t)),
                 b.i.data(), usage);
    m.count = static_cast<GLsizei>(b.i.size());
}

void Free(Mesh& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ebo) glDeleteBuffers(1, &m.ebo);
    // Back to zero names, so a later Upload builds the mesh anew.
    m = {};
}

// Each face has its own four corners, 24 in all, because a shared corner could hold only one
// normal and the edges would shade as if rounded.
MeshBuilder BoxMesh() {
    MeshBuilder b;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vec3 n : normals) {
        // Any axis not parallel to the normal will do; w, their cross product, then spans the face
        // with it. For n = {1, 0, 0}, u is y and w is z. Tri settles the winding.
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        Vec3 w{n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
        Vec3 c = n * 0.5f;
        uint32_t q0 = b.Add(c - u * 0.5f - w * 0.5f, n);
        uint32_t q1 = b.Add(c + u * 0.5f - w * 0.5f, n);
        uint32_t q2 = b.Add(c + u * 0.5f + w * 0.5f, n);
        uint32_t q3 = b.Add(c - u * 0.5f + w * 0.5f, n);
        b.Tri(q0, q1, q2, n);
        b.Tri(q0, q2, q3, n);
    }
    return b;
}

MeshBuilder SphereMesh(int part) {
    MeshBuilder b;
    const int slices = 32, stacks = 16;
    // Rings run from the top down, 0 to 16, and a half stops or starts at ring 8, the equator.
    // Halves are left open there.
    int s0 = part < 0 ? stacks / 2 : 0, s1 = part > 0 ? stacks / 2 : stacks;
    for (int st = s0; st <= s1; ++st) {
        float phi = kPi * static_cast<float>(st) / stacks;  // 0 at the top
        // One more column than slices: the last repeats the first one's place, so the strip closes
        // without wrapping its indices.
        for (int sl = 0; sl <= slices; ++sl) {
            float theta = 2 * kPi * static_cast<float>(sl) / slices;
            Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            b.Add(n * 0.5f, n);
        }
    }
    const int row = slices + 1;
    for (int st = 0; st < s1 - s0; ++st)
        for (int sl = 0; sl < slices; ++sl) {
            // Indices count from the first ring built, not from the pole, so the lower half starts
            // at 0 as well. At a pole one triangle of each pair has next to no area and covers
            // nothing.
            uint32_t a = st * row + sl, c = a + row;
            Vec3 n{b.v[a].nx + b.v[c + 1].nx, b.v[a].ny + b.v[c + 1].ny, b.v[a].nz + b.v[c + 1].nz};
            b.Tri(a, c, a + 1, n);
            b.Tri(a + 1, c, c + 1, n);
        }
    return b;
}

MeshBuilder CylinderMesh() {
    MeshBuilder b;
    const int slices = 32;
    for (int sl = 0; sl <= slices; ++sl) {
        float theta = 2 * kPi * static_cast<float>(sl) / slices;
        Vec3 n{std::cos(theta), 0, std::sin(theta)};
        b.Add(Vec3{n.x * 0.5f, -0.5f, n.z * 0.5f}, n);
        b.Add(Vec3{n.x * 0.5f, 0.5f, n.z * 0.5f}, n);
    }
    // Side vertices come in pairs, even below and odd above, so a and a + 1 form one edge and a +
    // 2 and a + 3 the next.
    for (int sl = 0; sl < slices; ++sl) {
        uint32_t a = sl * 2;
        Vec3 n{b.v[a].nx, 0, b.v[a].nz};
        b.Tri(a, a + 1, a + 2, n);
        b.Tri(a + 2, a + 1, a + 3, n);
    }
    // The caps get their own rim vertices, since their normals point along y while the side's
    // point outwards.
    for (float y : {-0.5f, 0.5f}) {
        Vec3 n{0, y * 2, 0};
        uint32_t center = b.Add({0, y, 0}, n);
        uint32_t first = static_cast<uint32_t>(b.v.size());
        for (int sl = 0; sl <= slices; ++sl) {
            float theta = 2 * kPi * static_cast<float>(sl) / slices;
            b.Add({std::cos(theta) * 0.5f, y, std::sin(theta) * 0.5f}, n);
        }
        for (int sl = 0; sl < slices; ++sl) b.Tri(center, first + sl, first + sl + 1, n);
    }
    return b;
}

// Flat at y = 0 and facing up only, so the y of a renderer's size does not change its shape.
MeshBuilder PlaneMesh() {
    MeshBuilder b;
    Vec3 n{0, 1, 0};
    uint32_t a = b.Add({-0.5f, 0, -0.5f}, n), c = b.Add({0.5f, 0, -0.5f}, n);
    uint32_t d = b.Add({0.5f, 0, 0.5f}, n), e = b.Add({-0.5f, 0, 0.5f}, n);
    b.Tri(a, c, d, n);
    b.Tri(a, d, e, n);
    return b;
}

// --- shaders ---------------------------------------------------------------------------------

GLuint Compile(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    // The same sources serve GLSL 3.30 and GLSL ES 3.00: the dialect's lines go in front.
    const std::string text = browser::WithShaderPrelude(source);
    // Points into `text`, which must live until glShaderSource has copied it.
    const char* text_ptr = text.c_str();
    glShaderSource(s, 1, &text_ptr, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to 1023 characters. The failed shader is deleted here, so the caller
        // has nothing to free; on success `error` is left as it was.
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof(log), nullptr, log);
        error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// --- ground ------------------------------------------------------------------------------------

GroundLook GroundLookAt(const std::vector<float>& now, const std::vector<float>& original, int res,
                        int ix, int iz, float lo, float span) {
    // Metres of digging that turn ground all to dug soil, and that darken it the most.
    constexpr float kDugAt = 0.15f, kDeepAt = 0.6f;
    constexpr int kRim = 2;  // samples around a hole its thrown-out soil reaches
    // Both grids hold res * res heights, row by row along x. Ground raised above its first height
    // counts as not dug.
    auto dug_at = [&](int x, int z) {
        const size_t i = static_cast<size_t>(z) * static_cast<size_t>(res) + static_cast<size_t>(x);
        return std::max(original[i] - now[i], 0.f);
    };
    const float h = now[static_cast<size_t>(iz) * static_cast<size_t>(res) + static_cast<size_t>(ix)];
    GroundLook g;
    // From 0.9 at the lowest ground to 1 at the highest; the floor under span keeps a flat grid
    // from dividing by zero.
    g.shade = 0.9f + 0.1f * (h - lo) / std::max(span, 1e-3f);
    const float dug = dug_at(ix, iz);
    const float share = std::clamp(dug / kDugAt, 0.f, 1.f);
    const float deep = std::clamp(dug / kDeepAt, 0.f, 1.f);
    float rim = 0;
    // Only ground dug by less than half of kDugAt, 0.075, can be a rim; the floor of a hole skips
    // the search.
    if (share < 0.5f)
        for (int dz = -kRim; dz <= kRim; ++dz)
            for (int dx = -kRim; dx <= kRim; ++dx) {
                const int x = ix + dx, z = iz + dz;
                if ((dx == 0 && dz == 0) || x < 0 || z < 0 || x >= res || z >= res) continue;
                // Distance counts in square rings: the nearest ring weighs 1, the second 0.5. The
                // strongest neighbour wins, so several holes do not add up.
                const float near = 1 - static_cast<float>(std::max(std::abs(dx), std::abs(dz)) - 1) /
                                           static_cast<float>(kRim);
                rim = std::max(rim, std::clamp(dug_at(x, z) / kDugAt, 0.f, 1.f) * near);
            }
    // Beside a fully dug sample rim is 1, so untouched ground keeps a quarter of its own material
    // and is 1.12 times as light. Ground dug by 0.3 has share 1 and deep 0.5: no own material, and
    // a shade times 0.725.
    g.undug = std::min(1 - share, 1 - 0.75f * rim);
    g.shade *= (1 - 0.55f * deep) * (1 + 0.12f * rim * (1 - share));
    return g;
}

}  // namespace cb::desktop::render_kit
