/*
 * Builds, combines and applies 4 x 4 matrices and quaternions. Angles enter through ScalarSinCos,
 * which feeds both the projection and the roll, pitch and yaw quaternion; RotationQuaternion turns
 * a quaternion into a matrix, and Multiply chains matrices until TransformCoord or TransformNormal
 * applies the result. Slerp takes its sines from the standard library instead. The functions share
 * no state, but the builders rely on a new Float4x4 being the identity and write just the entries
 * they need.
 */
#include "render/math/Math.h"

#include <cmath>

namespace Dravo {

void ScalarSinCos(float angle, float& sine, float& cosine)
{
    constexpr float kTwoPi = 6.283185307f;
    constexpr float kOneOverTwoPi = 0.159154943f;
    constexpr float kHalfPi = 1.570796327f;

    // Reduce into -pi..pi, then fold into -pi/2..pi/2 keeping the sine. The whole turns are
    // rounded in float: an angle from a packet or a file may be huge or not a number, which no
    // integer holds (the results are then meaningless, but defined).
    float quotient = kOneOverTwoPi * angle;
    // Rounds to the nearest whole turn, halves away from zero. For 4 radians the quotient is 0.637
    // + 0.5, cut to 1, so y is 4 - 6.283 = -2.283. A NaN takes the second branch and stays NaN.
    quotient = angle >= 0.0f ? std::trunc(quotient + 0.5f) : std::trunc(quotient - 0.5f);
    float y = angle - kTwoPi * quotient;
    float sign = 1.0f;
    // Mirroring at pi/2 keeps the sine but negates the cosine, which sign records. Going on with 4
    // radians, -2.283 becomes -3.142 + 2.283 = -0.858: its sine, -0.757, is that of 4, while its
    // cosine, 0.654, needs the minus.
    if (y > kHalfPi) {
        y = kPi - y;
        sign = -1.0f;
    } else if (y < -kHalfPi) {
        y = -kPi - y;
        sign = -1.0f;
    }
    const float y2 = y * y;
    // Horner's rule in y squared; the last factor y makes the sine odd. The fit holds for the
    // folded range alone.
    sine = (((((-2.3889859e-08f * y2 + 2.7525562e-06f) * y2 - 0.00019840874f) * y2 + 0.0083333310f) * y2
             - 0.16666667f) * y2 + 1.0f) * y;
    const float p = ((((-2.6051615e-07f * y2 + 2.4760495e-05f) * y2 - 0.0013888378f) * y2 + 0.041666638f) * y2
                     - 0.5f) * y2 + 1.0f;
    cosine = sign * p;
}

Float4x4 Multiply(const Float4x4& a, const Float4x4& b)
{
    Float4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

Float4x4 Transpose(const Float4x4& a)
{
    Float4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[j][i];
    return r;
}

// inv receives the cofactors already transposed, so dividing by the determinant finishes the
// inverse. The matrix is read as 16 floats row by row, element 4 * row + column: m[6] is row 1,
// column 2.
Float4x4 Inverse(const Float4x4& a)
{
    const float* m = &a.m[0][0];
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14]
             + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14]
             - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13]
             + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13]
              - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14]
             - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14]
             + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13]
             - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13]
              + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14]
             + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14]
             - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13]
              + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13]
              - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10]
             - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10]
             + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9]
              - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9]
              + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // Expands along the first row of a, whose cofactors are the first column of inv.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    const float scale = 1.0f / det;
    Float4x4 r;
    for (int i = 0; i < 16; ++i)
        (&r.m[0][0])[i] = inv[i] * scale;
    return r;
}

Float4x4 Translation(float x, float y, float z)
{
    Float4x4 r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Float4x4 Scaling(float x, float y, float z)
{
    Float4x4 r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

Float4x4 PerspectiveFovRH(float fovY, float aspect, float nearZ, float farZ)
{
    float sine = 0.0f;
    float cosine = 0.0f;
    ScalarSinCos(0.5f * fovY, sine, cosine);
    const float h = cosine / sine;
    const float w = h / aspect;
    const float range = farZ / (nearZ - farZ);
    Float4x4 r;
    r.m[0][0] = w;
    r.m[1][1] = h;
    r.m[2][2] = range;
    // Puts -z into w, so that the later division by w shrinks distant points. The zero in m[3][3]
    // has to replace the identity's 1, or w would be 1 - z.
    r.m[2][3] = -1.0f;
    r.m[3][2] = range * nearZ;
    r.m[3][3] = 0.0f;
    return r;
}

// The product of three half-angle quaternions: a pitch of 90 degrees alone gives (0.707, 0, 0,
// 0.707).
Quaternion QuaternionRollPitchYaw(float pitch, float yaw, float roll)
{
    float sa, ca, sb, cb, sc, cc;
    ScalarSinCos(0.5f * pitch, sa, ca);
    ScalarSinCos(0.5f * yaw, sb, cb);
    ScalarSinCos(0.5f * roll, sc, cc);
    Quaternion q;
    q.x = sa * cb * cc + ca * sb * sc;
    q.y = ca * sb * cc - sa * cb * sc;
    q.z = ca * cb * sc - sa * sb * cc;
    q.w = ca * cb * cc + sa * sb * sc;
    return q;
}

// Needs a quaternion of unit length, as nothing here normalises it; another length gives no pure
// rotation.
Float4x4 RotationQuaternion(const Quaternion& q)
{
    Float4x4 r;
    r.m[0][0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    r.m[0][1] = 2.0f * (q.x * q.y + q.z * q.w);
    r.m[0][2] = 2.0f * (q.x * q.z - q.y * q.w);
    r.m[1][0] = 2.0f * (q.x * q.y - q.z * q.w);
    r.m[1][1] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    r.m[1][2] = 2.0f * (q.y * q.z + q.x * q.w);
    r.m[2][0] = 2.0f * (q.x * q.z + q.y * q.w);
    r.m[2][1] = 2.0f * (q.y * q.z - q.x * q.w);
    r.m[2][2] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return r;
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t)
{
    constexpr float kOneMinusEpsilon = 1.0f - 0.00001f;
    float cosOmega = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = 1.0f;
    // q and -q are the same rotation, so with a negative dot product b's weight is negated to take
    // the shorter arc.
    if (cosOmega < 0.0f) {
        cosOmega = -cosOmega;
        sign = -1.0f;
    }
    float s0 = 1.0f - t;
    float s1 = t;
    // Nearly parallel quaternions interpolate linearly: the sine below would vanish.
    if (cosOmega < kOneMinusEpsilon) {
        // This is the sine only for unit quaternions. With cosOmega 0 and t 0.5, omega is pi/2 and
        // both weights are 0.707; linear weights of 0.5 would shorten the result.
        const float sinOmega = std::sqrt(1.0f - cosOmega * cosOmega);
        const float omega = std::atan2(sinOmega, cosOmega);
        s0 = std::sin((1.0f - t) * omega) / sinOmega;
        s1 = std::sin(t * omega) / sinOmega;
    }
    s1 *= sign;
    return {a.x * s0 + b.x * s1, a.y * s0 + b.y * s1, a.z * s0 + b.z * s1, a.w * s0 + b.w * s1};
}

Float4x4 AffineTransformation(const Float3& scaling, const Float3& rotationOrigin,
                              const Quaternion& rotation, const Float3& translation)
{
    // Adding to the bottom row equals multiplying by a translation, as the fourth column stays (0,
    // 0, 0, 1). Scaling is about zero, not rotationOrigin. With origin (1, 0, 0) and half a turn
    // about Y, x = 0 goes to -1, 1 and then 2, before the translation.
    Float4x4 r = Scaling(scaling.x, scaling.y, scaling.z);
    r.m[3][0] -= rotationOrigin.x;
    r.m[3][1] -= rotationOrigin.y;
    r.m[3][2] -= rotationOrigin.z;
    r = Multiply(r, RotationQuaternion(rotation));
    r.m[3][0] += rotationOrigin.x + translation.x;
    r.m[3][1] += rotationOrigin.y + translation.y;
    r.m[3][2] += rotationOrigin.z + translation.z;
    return r;
}

Float3 TransformCoord(const Float3& p, const Float4x4& m)
{
    const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    // w is 1 for an affine matrix but -z for a perspective one, where z = 0 divides by zero.
    const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    return {x / w, y / w, z / w};
}

// Leaves out the bottom row, so translation has no effect; the result is not renormalised and
// keeps any scale in m.
Float3 TransformNormal(const Float3& d, const Float4x4& m)
{
    return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0],
            d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
            d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]};
}

} // namespace Dravo
