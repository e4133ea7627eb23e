// Simple solids for the generated models; every triangle is wound counter-clockwise
// as seen from outside, which glTF takes as the front face.
#include "Mesh.h"

#include <algorithm>
#include <cmath>

namespace ContentGen {

namespace {
// Builds triangle meshes from boxes, frustums, spheres and flat grids, reshapes them in place and
// measures how far two meshes differ. The solids append to the shared vertices and indices, so the
// newest solid is the tail of both arrays. A caller notes vertices.size() before adding one, then
// passes it to Rotate, Deform or Facet, which change everything from there to the end. Detail is
// read while a box, frustum or sphere is added, so it has to be set first.
constexpr float kPi = 3.14159265358979f;
}

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalize(Vec3 a)
{
    const float length = std::sqrt(Dot(a, a));
    // A zero vector has no direction, so it becomes straight up; a triangle without area therefore
    // still gets a unit normal in Facet.
    return length > 0 ? a * (1.0f / length) : Vec3{0, 1, 0};
}

Quat AxisAngle(Vec3 axis, float degrees)
{
    const Vec3 n = Normalize(axis);
    // Quaternions hold the half angle, hence 360 rather than 180: 90 degrees gives pi / 4, so s
    // and w are both about 0.707.
    const float half = degrees * kPi / 360.0f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat operator*(Quat a, Quat b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vec3 Rotate(Quat q, Vec3 v)
{
    // Expands q * v * conjugate(q) into two cross products, which needs a unit quaternion. With 90
    // degrees about x, (0, 1, 0) gives t = (0, 0, 1.414) and ends as (0, 0, 1).
    const Vec3 axis{q.x, q.y, q.z};
    const Vec3 t = Cross(axis, v) * 2.0f;
    return v + t * q.w + Cross(axis, t);
}

uint32_t Mesh::AddVertex(Vec3 position, Vec3 normal, float u, float v, uint8_t joint)
{
    Vertex vertex;
    vertex.position = position;
    vertex.normal = Normalize(normal);
    vertex.uv[0] = u;
    vertex.uv[1] = v;
    vertex.joints = {joint, 0, 0, 0};
    vertices.push_back(vertex);
    return static_cast<uint32_t>(vertices.size() - 1);
}

void Mesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c, Vec3 outward)
{
    const Vec3 pa = vertices[a].position;
    const Vec3 facing = Cross(vertices[b].position - pa, vertices[c].position - pa);
    // The cross product points to the side from which a, b, c run counter-clockwise. Its sign is
    // what counts, so outward may be a rough direction of any length above zero.
    if (Dot(facing, outward) < 0)
        std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

int Mesh::Cut(int count, int least) const
{
    // Rounds the reduced count, raises it to least, then caps it at the requested count so detail
    // cannot add segments. With share 0.5 and least 6, 16 becomes 8, 8 becomes 6 (not 4), and 4
    // stays 4.
    return std::min(count, std::max(least, int(std::lround(float(count) * detail.share))));
}

void Mesh::AddBox(Vec3 min, Vec3 max, uint8_t joint, UvRect uv)
{
    if (LeftOut(std::max({max.x - min.x, max.y - min.y, max.z - min.z})))
        return;
    const Vec3 centre = (min + max) * 0.5f;
    // min must not exceed max on any axis: a negative half extent would put a face on the wrong
    // side, with its normal pointing inward.
    const Vec3 half = (max - min) * 0.5f;
    // Per face: normal, then the axes along u and v (u × v = normal).
    const Vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    auto scale = [half](Vec3 axis) { return Vec3{axis.x * half.x, axis.y * half.y, axis.z * half.z}; };
    for (const auto& face : faces) {
        const Vec3 n = face[0];
        const Vec3 u = scale(face[1]);
        const Vec3 v = scale(face[2]);
        const Vec3 c = centre + scale(n);
        const uint32_t a = AddVertex(c - u - v, n, uv.u0, uv.v1, joint);
        const uint32_t b = AddVertex(c + u - v, n, uv.u1, uv.v1, joint);
        const uint32_t d = AddVertex(c + u + v, n, uv.u1, uv.v0, joint);
        const uint32_t e = AddVertex(c - u + v, n, uv.u0, uv.v0, joint);
        AddTriangle(a, b, d, n);
        AddTriangle(a, d, e, n);
    }
}

void Mesh::AddFrustum(Vec3 base, float r0, float r1, float y0, float y1, int segments, uint8_t joint, UvRect uv)
{
    if (LeftOut(std::max({2 * r0, 2 * r1, std::abs(y1 - y0)})))
        return;
    segments = Cut(segments, 6);
    // A wider bottom tilts the normals up, a wider top down: 130 to 95 over a height of 420 gives
    // 35 / 420 = 0.083. The lower limit avoids dividing by a height of zero.
    const float slope = (r0 - r1) / std::max(1e-3f, y1 - y0); // outward tilt of the side normal
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    // The last column repeats the position of the first but carries u1; sharing the first would
    // squeeze the whole texture backwards into the last segment.
    for (int i = 0; i <= segments; ++i) {
        const float angle = 2 * kPi * float(i) / float(segments);
        const Vec3 radial{std::cos(angle), 0, -std::sin(angle)};
        const Vec3 normal = radial + Vec3{0, slope, 0};
        const float u = uv.u0 + (uv.u1 - uv.u0) * float(i) / float(segments);
        AddVertex(base + radial * r0 + Vec3{0, y0, 0}, normal, u, uv.v1, joint);
        AddVertex(base + radial * r1 + Vec3{0, y1, 0}, normal, u, uv.v0, joint);
    }
    for (int i = 0; i < segments; ++i) {
        const uint32_t a = first + 2 * i, b = a + 2, c = a + 3, d = a + 1;
        const float angle = 2 * kPi * (float(i) + 0.5f) / float(segments);
        const Vec3 outward{std::cos(angle), 0, -std::sin(angle)};
        // At a radius of zero two corners of the quad coincide, so that triangle would have no
        // area and is skipped; a cone of 8 segments gets 8 side triangles, not 16.
        if (r0 > 0)
            AddTriangle(a, b, c, outward);
        if (r1 > 0)
            AddTriangle(a, c, d, outward);
    }
    // Caps.
    const float uc = (uv.u0 + uv.u1) * 0.5f, vc = (uv.v0 + uv.v1) * 0.5f;
    const float ur = (uv.u1 - uv.u0) * 0.5f, vr = (uv.v1 - uv.v0) * 0.5f;
    for (int cap = 0; cap < 2; ++cap) {
        const float radius = cap == 0 ? r0 : r1;
        if (radius <= 0)
            continue;
        const float y = cap == 0 ? y0 : y1;
        const Vec3 n{0, cap == 0 ? -1.0f : 1.0f, 0};
        const uint32_t centre = AddVertex(base + Vec3{0, y, 0}, n, uc, vc, joint);
        for (int i = 0; i <= segments; ++i) {
            const float angle = 2 * kPi * float(i) / float(segments);
            const Vec3 radial{std::cos(angle), 0, -std::sin(angle)};
            AddVertex(base + radial * radius + Vec3{0, y, 0}, n, uc + radial.x * ur, vc + radial.z * vr, joint);
        }
        for (int i = 0; i < segments; ++i)
            AddTriangle(centre, centre + 1 + i, centre + 2 + i, n);
    }
}

void Mesh::AddSphere(Vec3 centre, float radius, int rings, int segments, uint8_t joint, UvRect uv)
{
    if (LeftOut(2 * radius))
        return;
    rings = Cut(rings, 3);
    segments = Cut(segments, 6);
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    // Rings run from the top pole to the bottom one, and the extra column again closes the texture
    // seam: 8 rings by 12 segments make 9 * 13 = 117 vertices.
    for (int r = 0; r <= rings; ++r) {
        const float polar = kPi * float(r) / float(rings);
        for (int s = 0; s <= segments; ++s) {
            const float azimuth = 2 * kPi * float(s) / float(segments);
            const Vec3 n{std::sin(polar) * std::cos(azimuth), std::cos(polar), -std::sin(polar) * std::sin(azimuth)};
            AddVertex(centre + n * radius, n, uv.u0 + (uv.u1 - uv.u0) * float(s) / float(segments),
                      uv.v0 + (uv.v1 - uv.v0) * float(r) / float(rings), joint);
        }
    }
    const uint32_t stride = uint32_t(segments) + 1;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = first + r * stride + s, b = a + 1, c = a + stride + 1, d = a + stride;
            const Vec3 mid = (vertices[a].position + vertices[c].position) * 0.5f - centre;
            if (r != 0)
                AddTriangle(a, b, c, mid);
            if (r != rings - 1)
                AddTriangle(a, c, d, mid);
        }
    }
}

void Mesh::AddGroundGrid(float x0, float x1, float z0, float z1, float y, int cells, UvRect uv)
{
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    const Vec3 up{0, 1, 0};
    // Detail does not thin the grid. cells is a divisor below and must be at least 1.
    for (int row = 0; row <= cells; ++row) {
        const float tz = float(row) / float(cells);
        for (int col = 0; col <= cells; ++col) {
            const float tx = float(col) / float(cells);
            const Vec3 p{x0 + (x1 - x0) * tx, y, z1 + (z0 - z1) * tz};
            AddVertex(p, up, uv.u0 + (uv.u1 - uv.u0) * tx, uv.v0 + (uv.v1 - uv.v0) * tz, 0);
        }
    }
    const uint32_t stride = uint32_t(cells) + 1;
    for (int row = 0; row < cells; ++row) {
        for (int col = 0; col < cells; ++col) {
            const uint32_t a = first + row * stride + col;
            AddTriangle(a, a + 1, a + stride + 1, up);
            AddTriangle(a, a + stride + 1, a + stride, up);
        }
    }
}

void Mesh::Facet(size_t firstVertex, size_t firstIndex)
{
    // Copies the tail before cutting it off, because shared vertices are read several times while
    // the arrays are refilled. Three vertices per triangle come back, so a quad's 4 become 6 and
    // indices noted beyond firstVertex no longer hold.
    const std::vector<Vertex> old(vertices.begin() + std::ptrdiff_t(firstVertex), vertices.end());
    const std::vector<uint32_t> corners(indices.begin() + std::ptrdiff_t(firstIndex), indices.end());
    vertices.resize(firstVertex);
    indices.resize(firstIndex);
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        // A corner below firstVertex would make this subtraction wrap round, so the triangles must
        // not use earlier vertices.
        Vertex v[3] = {old[corners[i] - firstVertex], old[corners[i + 1] - firstVertex], old[corners[i + 2] - firstVertex]};
        const Vec3 normal = Normalize(Cross(v[1].position - v[0].position, v[2].position - v[0].position));
        for (Vertex& corner : v) {
            corner.normal = normal;
            vertices.push_back(corner);
            indices.push_back(static_cast<uint32_t>(vertices.size() - 1));
        }
    }
}

void Mesh::Deform(size_t firstVertex, const std::function<Vec3(Vec3)>& move)
{
    // Seams and box edges hold several vertices at one point, so move must map equal positions to
    // equal results or the surface opens there.
    for (size_t i = firstVertex; i < vertices.size(); ++i)
        vertices[i].position = move(vertices[i].position);
}

void Mesh::Rotate(size_t firstVertex, Vec3 pivot, Quat rotation)
{
    for (size_t i = firstVertex; i < vertices.size(); ++i) {
        vertices[i].position = pivot + ContentGen::Rotate(rotation, vertices[i].position - pivot);
        vertices[i].normal = Normalize(ContentGen::Rotate(rotation, vertices[i].normal));
    }
}

Vec3 Mesh::Min() const
{
    Vec3 m{1e30f, 1e30f, 1e30f};
    for (const Vertex& v : vertices)
        m = {std::min(m.x, v.position.x), std::min(m.y, v.position.y), std::min(m.z, v.position.z)};
    return m;
}

Vec3 Mesh::Max() const
{
    Vec3 m{-1e30f, -1e30f, -1e30f};
    for (const Vertex& v : vertices)
        m = {std::max(m.x, v.position.x), std::max(m.y, v.position.y), std::max(m.z, v.position.z)};
    return m;
}

// ---------------------------------------------------------------------------------------
// Deviation

namespace {

// Distance from p to the triangle abc (the closest point may lie inside, on an edge or a corner).
float PointTriangleDistance(Vec3 p, Vec3 a, Vec3 b, Vec3 c)
{
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const Vec3 n = Cross(ab, ac);
    const float area = Dot(n, n);
    if (area > 1e-12f) {
        // Inside the prism over the triangle: the distance to its plane.
        const bool inside = Dot(Cross(ab, ap), n) >= 0 && Dot(Cross(c - b, p - b), n) >= 0 &&
                            Dot(Cross(a - c, p - c), n) >= 0;
        if (inside)
            return std::abs(Dot(ap, n)) / std::sqrt(area);
    }
    auto segment = [p](Vec3 s, Vec3 e) {
        const Vec3 d = e - s;
        const float length = Dot(d, d);
        // Clamping keeps the nearest point on the edge: for an edge from 0 to 10 and a point at 15
        // on the same line, t = 1.5 becomes 1, a distance of 5.
        const float t = length > 0 ? std::clamp(Dot(p - s, d) / length, 0.0f, 1.0f) : 0.0f;
        const Vec3 q = s + d * t - p;
        return std::sqrt(Dot(q, q));
    };
    return std::min({segment(a, b), segment(b, c), segment(c, a)});
}

float OneWay(const Mesh& from, const Mesh& to)
{
    float worst = 0;
    for (const Vertex& v : from.vertices) {
        float nearest = INFINITY;
        // The search stops once a triangle is no farther than worst, since this vertex can no
        // longer raise the maximum; with worst at 5, a triangle at distance 3 ends it.
        for (size_t t = 0; t + 2 < to.indices.size() && nearest > worst; t += 3) {
            const Vertex& a = to.vertices[to.indices[t]];
            // The first corner is enough to tell the joint, as the solids bind the three corners
            // of a triangle alike.
            if (a.joints[0] != v.joints[0])
                continue;
            nearest = std::min(nearest, PointTriangleDistance(v.position, a.position, to.vertices[to.indices[t + 1]].position,
                                                              to.vertices[to.indices[t + 2]].position));
        }
        // A joint the other mesh has nothing on: the whole part is missing.
        if (std::isinf(nearest))
            nearest = std::sqrt(Dot(from.Max() - from.Min(), from.Max() - from.Min()));
        worst = std::max(worst, nearest);
    }
    return worst;
}

} // namespace

float Deviation(const Mesh& full, const Mesh& light)
{
    // Vertices are the sampled points, so one direction can miss a difference. For a cylinder of
    // radius 100 cut from 16 to 8 segments, the light rim corners lie on the full surface, but the
    // full corners between them stand 100 * (1 - cos 22.5°) = 7.6 off the light sides.
    return std::max(OneWay(full, light), OneWay(light, full));
}

} // namespace ContentGen
