// The renderer's vector math: row vectors (applying A then B is A x B), single precision.
// Sine and cosine come from one minimax polynomial routine so that the camera matrices
// match the game's own numbers to the last digit.
#pragma once

namespace Dravo {

// Degrees to radians as the game computes it: pi / 180 rounded to a float.
constexpr float kDegToRad = 0.0174532925f;
constexpr float kPi = 3.141592654f;

struct Float3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// m[row][column]; a point p transforms as the row vector (p, 1) times the matrix.
struct Float4x4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// Reduces the angle (radians) into -pi..pi and evaluates an 11-degree sine and a
// 10-degree cosine polynomial. Any float is accepted; beyond about 1e7 radians the reduction
// has no precision left, and a non-number gives non-numbers.
void ScalarSinCos(float angle, float& sine, float& cosine);

Float4x4 Multiply(const Float4x4& a, const Float4x4& b);
Float4x4 Transpose(const Float4x4& a);
// General 4 x 4 inverse by cofactors; a singular matrix gives non-numbers.
Float4x4 Inverse(const Float4x4& a);
Float4x4 Translation(float x, float y, float z);
Float4x4 Scaling(float x, float y, float z);

// Right-handed perspective projection; fovY in radians, aspect = width / height.
Float4x4 PerspectiveFovRH(float fovY, float aspect, float nearZ, float farZ);

// Rotation by roll (about Z) first, then pitch (about X), then yaw (about Y); radians.
Quaternion QuaternionRollPitchYaw(float pitch, float yaw, float roll);
Float4x4 RotationQuaternion(const Quaternion& q);
// Spherical interpolation along the shorter arc; t in 0..1.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
// Scale, then rotate about the origin point, then translate.
Float4x4 AffineTransformation(const Float3& scaling, const Float3& rotationOrigin,
                              const Quaternion& rotation, const Float3& translation);

// The point (p, 1) times m, divided by the resulting w.
Float3 TransformCoord(const Float3& p, const Float4x4& m);
// The direction (d, 0) times m.
Float3 TransformNormal(const Float3& d, const Float4x4& m);

} // namespace Dravo
