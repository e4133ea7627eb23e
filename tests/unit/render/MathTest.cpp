// The camera's projection and view numbers, and the quaternion and matrix helpers.
#include "render/RecordingDevice.h"
#include "render/Renderer.h"
#include "render/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Dravo {
namespace {

// Checks the camera matrices a Renderer computes over a RecordingDevice, and the free helpers for
// sine and cosine, quaternions and 4x4 matrices. The helpers multiply row vectors and keep
// translation in row 3, while the renderer hands out its projection and view transposed, so the
// view test transposes back before using them. CameraWorld rebuilds the camera's placement from
// its position and rotation, and ExpectIdentity shows that a matrix and its supposed inverse
// cancel out. A change to renderer.camera has to be followed by UpdateCamera before the view is
// read.
void ExpectIdentity(const Float4x4& m, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m.m[i][j], i == j ? 1.0f : 0.0f, tolerance) << "element " << i << "," << j;
}

// The rotation is built first and the position then written into row 3, so a row vector is turned
// before it is moved. The camera keeps degrees and the helper takes radians, in the order x, y, z
// despite its name.
Float4x4 CameraWorld(const Camera& camera)
{
    Float4x4 world = RotationQuaternion(QuaternionRollPitchYaw(
        camera.rotation[0] * kDegToRad, camera.rotation[1] * kDegToRad, camera.rotation[2] * kDegToRad));
    world.m[3][0] = camera.position[0];
    world.m[3][1] = camera.position[1];
    world.m[3][2] = camera.position[2];
    return world;
}

TEST(RenderMath, ProjectionOfTheDefaultCameraAt1280x720)
{
    Renderer renderer(std::make_unique<RecordingDevice>());
    renderer.Initialize(nullptr, false, 1280, 720);
    // Stored transposed: the row-vector matrix's (2,3) = -1 and (3,2) = r * near swap places.
    const Float4x4& p = renderer.GetProjection();
    EXPECT_NEAR(p.m[1][1], 1.76749f, 1e-5f);
    // The horizontal scale is the vertical one times height over width: 1.76749 * 720 / 1280 is
    // about 0.9942.
    EXPECT_NEAR(p.m[0][0], 0.99422f, 1e-5f);
    EXPECT_NEAR(p.m[2][2], -1.000001f, 1e-6f);
    EXPECT_FLOAT_EQ(p.m[3][2], -1.0f);
    // With r so close to -1, r * near is in effect the negated near distance, here 0.1.
    EXPECT_NEAR(p.m[2][3], -0.1f, 1e-6f);
    EXPECT_EQ(p.m[3][3], 0.0f);
    EXPECT_EQ(p.m[0][1], 0.0f);

    renderer.Resize(1024, 768);
    // At 4:3 the horizontal scale has to grow to about 1.3256, or the picture would be stretched.
    EXPECT_NEAR(renderer.GetProjection().m[0][0], 1.76749f * 768.0f / 1024.0f, 1e-5f);
}

TEST(RenderMath, DefaultCameraLooksDownAt60DegreesTowardMinusZ)
{
    const Camera camera;
    const Quaternion q = QuaternionRollPitchYaw(camera.rotation[0] * kDegToRad, 0.0f, 0.0f);
    // A quaternion holds half the angle: for -60 degrees about x that is sin(-30) = -0.5 in x and
    // cos(-30) = 0.866 in w.
    EXPECT_NEAR(q.x, -0.5f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.8660254f, 1e-6f);

    const Float4x4 r = RotationQuaternion(q);
    // Row 2 is where the camera's own +z axis ends up. The look direction is -z, so it comes out
    // below as this row negated.
    EXPECT_NEAR(r.m[2][0], 0.0f, 1e-6f);
    EXPECT_NEAR(r.m[2][1], 0.8660254f, 1e-6f);
    EXPECT_NEAR(r.m[2][2], 0.5f, 1e-6f);
    const Float3 look = TransformNormal({0.0f, 0.0f, -1.0f}, r);
    EXPECT_NEAR(look.x, 0.0f, 1e-6f);
    EXPECT_NEAR(look.y, -0.8660254f, 1e-6f);
    EXPECT_NEAR(look.z, -0.5f, 1e-6f);
}

TEST(RenderMath, ViewUndoesTheCameraWorld)
{
    Renderer renderer(std::make_unique<RecordingDevice>());
    renderer.Initialize(nullptr, false, 1280, 720);
    // Before the first UpdateCamera the view only undoes the position.
    const Float3 eye = TransformCoord({2000.0f, 1500.0f, -800.0f}, Transpose(renderer.GetView()));
    EXPECT_NEAR(eye.x, 0.0f, 1e-3f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-3f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-3f);

    struct Case {
        float position[3];
        float rotation[3];
    };
    // The last case goes past half and whole turns (725 degrees is two turns and 5 degrees) and
    // sits at the origin, so the rotation is tested without a translation.
    const Case cases[] = {
        {{2000.0f, 1500.0f, -800.0f}, {-60.0f, 0.0f, 0.0f}},
        {{123.0f, -456.0f, 789.0f}, {-35.0f, 40.0f, 10.0f}},
        {{0.0f, 0.0f, 0.0f}, {170.0f, -200.0f, 725.0f}},
    };
    for (const Case& c : cases) {
        std::copy(c.position, c.position + 3, renderer.camera.position);
        std::copy(c.rotation, c.rotation + 3, renderer.camera.rotation);
        renderer.UpdateCamera();
        const Float4x4 view = Transpose(renderer.GetView());
        // The tolerance is wider than elsewhere because row 3 adds and cancels products of
        // coordinates in the thousands, where float rounding is coarser.
        ExpectIdentity(Multiply(view, CameraWorld(renderer.camera)), 2e-4f);

        // A point 100 units along the look direction lies 100 units down the view's -Z.
        const Float3 look = TransformNormal({0.0f, 0.0f, -1.0f}, CameraWorld(renderer.camera));
        const Float3 ahead{c.position[0] + 100.0f * look.x, c.position[1] + 100.0f * look.y,
                           c.position[2] + 100.0f * look.z};
        const Float3 inView = TransformCoord(ahead, view);
        EXPECT_NEAR(inView.x, 0.0f, 1e-2f);
        EXPECT_NEAR(inView.y, 0.0f, 1e-2f);
        EXPECT_NEAR(inView.z, -100.0f, 1e-2f);
    }
}

TEST(RenderMath, SinCosPolynomialFollowsTheLibraryAcrossTurns)
{
    // The range covers a little over three turns each way, so bringing an angle back into one turn
    // is tested along with the polynomial itself.
    for (float angle = -20.0f; angle <= 20.0f; angle += 0.01f) {
        float s = 0.0f;
        float c = 0.0f;
        ScalarSinCos(angle, s, c);
        ASSERT_NEAR(s, std::sin(angle), 2e-6f) << angle;
        ASSERT_NEAR(c, std::cos(angle), 2e-6f) << angle;
    }
    // Angles from packets and files may lie past the whole turns an int holds, or be no number
    // at all; none is converted to an int (the sanitizer build reports such a conversion).
    const float inf = std::numeric_limits<float>::infinity();
    for (float angle : {1.4e21f, -3e38f, inf, -inf, std::nanf("")}) {
        float s = 0.0f;
        float c = 0.0f;
        ScalarSinCos(angle, s, c);
        // For the two huge finite angles no value is checked, only that the call gets through;
        // infinities and NaN must give NaN for both results.
        if (!std::isfinite(angle))
            EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << angle;
    }
}

TEST(RenderMath, InverseOfAGeneralMatrix)
{
    Float4x4 a;
    // The last column is not 0, 0, 0, 1, so a shortcut meant for affine matrices would fail here.
    // The determinant is -225, so an inverse exists.
    const float values[16] = {2, 1, 0, 3, -1, 4, 2, 0, 0.5f, 0, 3, 1, 7, -2, 1, 1};
    std::copy(values, values + 16, &a.m[0][0]);
    ExpectIdentity(Multiply(a, Inverse(a)), 1e-5f);
    ExpectIdentity(Multiply(Inverse(a), a), 1e-5f);
}

TEST(RenderMath, SlerpTakesTheShorterArc)
{
    const Quaternion identity{};
    const Quaternion quarterY = QuaternionRollPitchYaw(0.0f, kPi / 2, 0.0f);
    const Quaternion eighthY = QuaternionRollPitchYaw(0.0f, kPi / 4, 0.0f);

    // Halfway to a 90-degree turn is a 45-degree turn: y = sin(22.5) = 0.3827 and w = cos(22.5) =
    // 0.9239.
    const Quaternion mid = Slerp(identity, quarterY, 0.5f);
    EXPECT_NEAR(mid.y, eighthY.y, 1e-6f);
    EXPECT_NEAR(mid.w, eighthY.w, 1e-6f);
    const Quaternion end = Slerp(identity, quarterY, 1.0f);
    EXPECT_NEAR(end.y, quarterY.y, 1e-6f);

    // The same rotation with all signs flipped: interpolation does not go the long way round.
    const Quaternion flipped{-quarterY.x, -quarterY.y, -quarterY.z, -quarterY.w};
    // The dot product with the identity is now -0.7071. Interpolating without a sign change would
    // give y = -0.9239 and w = 0.3827, a turn of 135 degrees the other way.
    const Quaternion viaFlipped = Slerp(identity, flipped, 0.5f);
    EXPECT_NEAR(viaFlipped.y, eighthY.y, 1e-6f);
    EXPECT_NEAR(viaFlipped.w, eighthY.w, 1e-6f);

    // Nearly equal quaternions fall back to linear interpolation without dividing by ~0.
    const Quaternion nearly{0.0f, 1e-4f, 0.0f, 1.0f};
    // The dot product here is exactly 1, so the angle between the two and its sine, the divisor in
    // the slerp formula, are both 0.
    const Quaternion lerped = Slerp(identity, nearly, 0.5f);
    EXPECT_NEAR(lerped.y, 0.5e-4f, 1e-9f);
    EXPECT_TRUE(std::isfinite(lerped.w));
}

TEST(RenderMath, AffineScalesRotatesAboutAnOriginAndTranslates)
{
    const Quaternion quarterZ = QuaternionRollPitchYaw(0.0f, 0.0f, kPi / 2);
    const Float4x4 m = AffineTransformation({2, 2, 2}, {1, 0, 0}, quarterZ, {0, 0, 5});
    // Scaling gives (4, 0, 0). Relative to the rotation origin that is (3, 0, 0), which the
    // quarter turn about z takes to (0, 3, 0); adding the origin back and translating gives (1, 3,
    // 5). Scaling about that origin as well would give y = 2.
    const Float3 p = TransformCoord({2, 0, 0}, m);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 3.0f, 1e-5f);
    EXPECT_NEAR(p.z, 5.0f, 1e-5f);
}

} // namespace
} // namespace Dravo
