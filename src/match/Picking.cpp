/*
 * Converts between world points and frame pixels and tests rays against the scene, keeping no
 * state of its own. ProjectToScreen goes from world to pixel; MouseRay goes the other way, and its
 * ray is what HitsSphere and GroundPoint take. Both directions use the same Projection and
 * opposite camera rotations, so a change to one needs the matching change in the other, or the
 * mouse will no longer agree with the picture.
 */
#include "match/Picking.h"

#include <cmath>
#include <cstdint>

namespace Dravo {

namespace {

Float4x4 Projection(const Camera& camera, int32_t width, int32_t height)
{
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    return PerspectiveFovRH(camera.fovY * kDegToRad, aspect, camera.nearZ, camera.farZ);
}

Float4x4 RotationAbout(float pitch, float yaw, float roll)
{
    return RotationQuaternion(QuaternionRollPitchYaw(pitch, yaw, roll));
}

float Dot(const Float3& a, const Float3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Float3 Sub(const Float3& a, const Float3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

} // namespace

// The range checks come before the cast because converting an out-of-range float to an integer is
// undefined. Only NaN differs from itself.
int32_t TruncToPixel(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f) // largest float below 2^31
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The view rotation undoes the camera angles one axis at a time: x, then y, then z.
Point2 ProjectToScreen(const Camera& camera, int32_t width, int32_t height, const Float3& point)
{
    const float ax = -camera.rotation[0] * kDegToRad;
    const float ay = -camera.rotation[1] * kDegToRad;
    const float az = -camera.rotation[2] * kDegToRad;
    const Float4x4 undo =
        Multiply(Multiply(RotationAbout(ax, 0, 0), RotationAbout(0, ay, 0)), RotationAbout(0, 0, az));
    // The camera's position is subtracted here, so the transform that follows only has to rotate.
    const Float3 relative = Sub(point, {camera.position[0], camera.position[1], camera.position[2]});
    const Float3 eye = TransformNormal(relative, undo);
    const Float3 ndc = TransformCoord(eye, Projection(camera, width, height));
    // The range -1..1 maps to the frame with y flipped: (0, 0) on 1280 x 720 gives (640, 360).
    return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(width), (1.0f - ndc.y) * 0.5f * static_cast<float>(height)};
}

Ray MouseRay(const Camera& camera, int32_t width, int32_t height, int32_t mx, int32_t my)
{
    // On a frame 800 wide, mx = 200 gives 0.5 - 1 = -0.5.
    const float nx = 2.0f * static_cast<float>(mx) / static_cast<float>(width) - 1.0f;
    const float ny = 1.0f - 2.0f * static_cast<float>(my) / static_cast<float>(height);

    // (nx, ny, -1, 1) through the inverse projection gives the eye-space x and y of the
    // direction; z is then fixed at -1 (the eye looks down -z) and w at 0.
    const Float4x4 inverse = Inverse(Projection(camera, width, height));
    const float in[4] = {nx, ny, -1.0f, 1.0f};
    float eye[2] = {0.0f, 0.0f};
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 4; ++r)
            eye[c] += in[r] * inverse.m[r][c];

    const Float4x4 turn = RotationAbout(camera.rotation[0] * kDegToRad, camera.rotation[1] * kDegToRad,
                                        camera.rotation[2] * kDegToRad);
    Float3 direction = TransformNormal({eye[0], eye[1], -1.0f}, turn);
    const float length = std::sqrt(Dot(direction, direction));
    if (length > 0.0f)
        direction = {direction.x / length, direction.y / length, direction.z / length};
    return {{camera.position[0], camera.position[1], camera.position[2]}, direction};
}

// Solves |origin + t * direction - centre| = radius for t and tests the smaller root. From 100
// above the centre straight down at radius 50: a = 1, b = -200, q = 7500, the discriminant is
// 10000 and t = 50. An origin inside the sphere has a negative smaller root and gives false.
bool HitsSphere(const Ray& ray, const Float3& centre, float radius)
{
    const Float3 oc = Sub(ray.origin, centre);
    const float a = Dot(ray.direction, ray.direction);
    const float b = 2.0f * Dot(oc, ray.direction);
    const float q = Dot(oc, oc) - radius * radius;
    const float discriminant = b * b - 4.0f * a * q;
    if (discriminant < 0.0f || a == 0.0f)
        return false;
    return (-b - std::sqrt(discriminant)) / (2.0f * a) >= 0.0f;
}

std::optional<Float3> GroundPoint(const Ray& ray)
{
    if (!(std::fabs(ray.direction.y) > 0.0001f))
        return std::nullopt;
    // From a height of 500 with direction.y = -0.5, t is 1000.
    const float t = -ray.origin.y / ray.direction.y;
    return Float3{ray.origin.x + ray.direction.x * t, 0.0f, ray.origin.z + ray.direction.z * t};
}

} // namespace Dravo
