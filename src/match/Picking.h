// Screen and world: projecting a world point onto the frame, the mouse ray through a pixel,
// ray-sphere hits and the ground point (plane y = 0) under a pixel. All from a Camera record.
#pragma once
#include "render/Renderer.h"
#include "render/math/Math.h"

#include <cstdint>
#include <optional>

namespace Dravo {

struct Ray {
    Float3 origin;
    Float3 direction; // unit length, or zero
};

// Pixel coordinates (x right, y down) of a world point seen by `camera` on a W x H frame.
Point2 ProjectToScreen(const Camera& camera, int32_t width, int32_t height, const Float3& point);

// The ray from the camera through pixel (mx, my) of a W x H frame.
Ray MouseRay(const Camera& camera, int32_t width, int32_t height, int32_t mx, int32_t my);

// True when the nearer intersection with the sphere lies on the ray (at or after its origin).
bool HitsSphere(const Ray& ray, const Float3& centre, float radius);

// Where the ray meets the ground plane y = 0; none when it runs (nearly) parallel to it.
std::optional<Float3> GroundPoint(const Ray& ray);

// v truncated toward zero, saturated to the int32 range; non-numbers give 0. Screen positions
// of points far off-screen or behind the camera stay defined this way.
int32_t TruncToPixel(float v);

// The hit sphere of a scene object: centre (x, 25, z), radius 50.
constexpr float kHitSphereHeight = 25.0f;
constexpr float kHitSphereRadius = 50.0f;

} // namespace Dravo
