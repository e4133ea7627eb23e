// Triangle meshes built from simple solids, each vertex bound rigidly to one joint.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace ContentGen {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float s);
Vec3 Cross(Vec3 a, Vec3 b);
float Dot(Vec3 a, Vec3 b);
Vec3 Normalize(Vec3 a);

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};
Quat AxisAngle(Vec3 axis, float degrees);
Quat operator*(Quat a, Quat b); // a then b is b * a in the usual Hamilton product
Vec3 Rotate(Quat q, Vec3 v);

// The part of a texture a solid samples: u and v ranges in 0..1.
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct Vertex {
    Vec3 position;
    Vec3 normal;
    float uv[2] = {0, 0};
    std::array<uint8_t, 4> joints{0, 0, 0, 0};
    std::array<float, 4> weights{1, 0, 0, 0};
};

// How finely the solids added to a mesh are cut: the full model, or a lighter level of it
// for views where the model is small on screen.
struct Detail {
    float share = 1;    // of the segments and rings of cylinders and spheres (at least a few stay)
    float leaveOut = 0; // solids whose largest extent is below this (units) are left out
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices; // triangle list, counter-clockwise seen from outside
    Detail detail;                 // applies to the solids added after it is set

    // Axis-aligned box; each face maps the whole rect.
    void AddBox(Vec3 min, Vec3 max, uint8_t joint, UvRect uv);
    // Solid of revolution about the vertical axis through `base`: radius r0 at y0, r1 at y1,
    // with flat caps where the radius is not zero.
    void AddFrustum(Vec3 base, float r0, float r1, float y0, float y1, int segments, uint8_t joint, UvRect uv);
    // Smooth sphere.
    void AddSphere(Vec3 centre, float radius, int rings, int segments, uint8_t joint, UvRect uv);
    // Flat grid on y = `y` over [x0, x1] × [z0, z1]; u follows x, v follows −z across the rect.
    void AddGroundGrid(float x0, float x1, float z0, float z1, float y, int cells, UvRect uv);

    // Gives the triangles from index `firstIndex` on their own corners with flat normals,
    // so rough solids (rocks) read as facets. The vertices from `firstVertex` on must be
    // used by those triangles only; they are replaced.
    void Facet(size_t firstVertex, size_t firstIndex);
    // Moves the vertices from `firstVertex` on; normals are left as they were (Facet
    // afterwards gives them the new shape).
    void Deform(size_t firstVertex, const std::function<Vec3(Vec3)>& move);

    // Turns the vertices from `firstVertex` on, normals included, about `pivot`.
    void Rotate(size_t firstVertex, Vec3 pivot, Quat rotation);

    Vec3 Min() const;
    Vec3 Max() const;

private:
    int Cut(int count, int least) const;
    bool LeftOut(float extent) const { return extent < detail.leaveOut; }
    uint32_t AddVertex(Vec3 position, Vec3 normal, float u, float v, uint8_t joint);
    // Appends the triangle, swapping two corners when it would face away from `outward`.
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c, Vec3 outward);
};

// How far the surface of `light` strays from `full` (units, bind pose): the largest distance
// from a vertex of either to the nearest triangle of the other bound to the same joint.
float Deviation(const Mesh& full, const Mesh& light);

} // namespace ContentGen
