/*
 * Checks the matrix that places a character's visual in the world, mostly by calling the
 * computation without a camera and comparing single rows with values worked out by hand. Rows 0 to
 * 2 are the visual's side, up and depth axes and row 3 is its position, so a point is carried over
 * as a row vector. The cases cover the stretch against the view angle, floor tilt, mirroring and
 * roll about a pivot. The last test uses a real camera, since looking straight down switches to a
 * billboard.
 */
#include "game/characters/VisualTransform.h"

#include <cmath>

#include <gtest/gtest.h>

#include "render/Camera.h"

namespace
{

constexpr float kPi = 3.14159265358979f;
// A tenth of a degree in radians, about 0.001745. The first test's tolerance of 1e-6 is fine
// enough to tell this turn from none.
constexpr float kTilt = 0.1f * kPi / 180.0f;

Vector3 Row(const Matrix& m, int row)
{
    return Vector3(m.m[row * 4 + 0], m.m[row * 4 + 1], m.m[row * 4 + 2]);
}

// A point in the visual's own units carried into the world.
Vector3 Apply(const Matrix& m, const Vector3& p)
{
    // The local x, y and z weigh rows 0, 1 and 2, and row 3 is added as the translation.
    return Vector3(p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                   p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                   p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]);
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Wraps the out-parameter call and moves position and up to the end, where they have defaults.
// Keep in mind that the argument order differs from ComputeVisualTransform.
Matrix Compute(const Camera* camera, float scale, bool mirrored, float viewAngle, float roll,
               float pivot, const Vector3& position = Vector3(3.0f, 4.0f, 1.0f),
               const Vector3& up = Vector3(0.0f, 0.0f, 1.0f))
{
    Matrix out;
    ComputeVisualTransform(out, camera, position, up, scale, mirrored, viewAngle, roll, pivot);
    return out;
}

TEST(VisualTransformTest, UprightVisualStandsInTheDepthPlaneTurnedByATenthOfADegree)
{
    const Matrix m = Compute(nullptr, 1.0f, false, kPi / 2.0f, 0.0f, 0.0f);
    // Rows (1, 0, 0), (0, 0, 1), (0, -1, 0), turned about the visual's own
    // up axis (local Y), which stands along the world's z.
    ExpectNear(Row(m, 0), Vector3(std::cos(kTilt), std::sin(kTilt), 0.0f), 1e-6f);
    ExpectNear(Row(m, 1), Vector3(0.0f, 0.0f, 1.0f), 1e-6f);
    ExpectNear(Row(m, 2), Vector3(std::sin(kTilt), -std::cos(kTilt), 0.0f), 1e-6f);
    ExpectNear(Row(m, 3), Vector3(3.0f, 4.0f, 1.0f), 1e-6f);
    EXPECT_FLOAT_EQ(m.m[15], 1.0f);
}

TEST(VisualTransformTest, UpAxisIsStretchedAgainstThePitchButNeverToInfinity)
{
    struct Case
    {
        float viewAngle;
        float scale;
        float upLength;
    };
    // The up axis is the scale divided by the sine of the view angle: at 60 degrees 1 / 0.8660254
    // = 1.1547005, and twice that at scale 2. At an angle of zero or below the factor stops at
    // 1000 instead of becoming infinite or negative.
    const Case cases[] = {
        {kPi / 2.0f, 1.0f, 1.0f}, {kPi / 3.0f, 1.0f, 1.1547005f}, {kPi / 3.0f, 2.0f, 2.309401f},
        {0.0f, 1.0f, 1000.0f},    {-0.5f, 1.0f, 1000.0f},
    };
    for (const Case& c : cases)
    {
        const Matrix m = Compute(nullptr, c.scale, false, c.viewAngle, 0.0f, 0.0f);
        EXPECT_NEAR(std::sqrt(m.m[4] * m.m[4] + m.m[5] * m.m[5] + m.m[6] * m.m[6]), c.upLength,
                    c.upLength * 1e-5f)
            << "view angle " << c.viewAngle;
        EXPECT_NEAR(std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2]), c.scale, 1e-5f);
        EXPECT_TRUE(std::isfinite(m.m[6]));
    }
}

TEST(VisualTransformTest, FloorNormalTiltsTheUpAxisAndKeepsTheSideAcrossIt)
{
    // A unit normal leaning toward -x, so the side axis across it is about (0.8, 0, 0.6). That is
    // why its z part must exceed 0.5.
    const Vector3 slope(-0.6f, 0.0f, 0.8f);
    const Matrix m = Compute(nullptr, 1.0f, false, kPi / 2.0f, 0.0f, 0.0f, Vector3(), slope);
    const Vector3 side = Row(m, 0);
    const Vector3 up = Row(m, 1);
    EXPECT_NEAR(side.x * up.x + side.y * up.y + side.z * up.z, 0.0f, 1e-5f);
    EXPECT_GT(side.z, 0.5f);
    // An up axis along the depth axis has no side; the visual still has one.
    const Matrix edge =
        Compute(nullptr, 1.0f, false, kPi / 2.0f, 0.0f, 0.0f, Vector3(), Vector3(0.0f, 1.0f, 0.0f));
    for (float value : edge.m)
    {
        EXPECT_TRUE(std::isfinite(value));
    }
    // Either sign is accepted for the substitute side axis; what counts is that it has full length
    // along x.
    EXPECT_NEAR(std::fabs(edge.m[0]), 1.0f, 1e-3f);
}

TEST(VisualTransformTest, MirroringFlipsOnlyTheSideAxis)
{
    const Matrix plain = Compute(nullptr, 1.5f, false, kPi / 3.0f, 0.0f, 0.0f);
    const Matrix mirrored = Compute(nullptr, 1.5f, true, kPi / 3.0f, 0.0f, 0.0f);
    ExpectNear(Row(mirrored, 0), -Row(plain, 0), 1e-6f);
    for (int row = 1; row < 4; ++row)
    {
        ExpectNear(Row(mirrored, row), Row(plain, row), 1e-6f);
    }
}

TEST(VisualTransformTest, RollTurnsAboutThePivotInLocalUnitsAgainstTheFacing)
{
    // Pivot 0.5 world units at scale 2: 0.25 local units above the origin.
    for (bool mirrored : {false, true})
    {
        const Matrix still = Compute(nullptr, 2.0f, mirrored, kPi / 2.0f, 0.0f, 0.5f);
        const Matrix rolled = Compute(nullptr, 2.0f, mirrored, kPi / 2.0f, 0.5f, 0.5f);
        const Vector3 pivot(0.0f, 0.25f, 0.0f);
        ExpectNear(Apply(rolled, pivot), Apply(still, pivot));
        // The origin lies 0.5 world units from the pivot, so a roll of 0.5 moves it by 2 * 0.5 *
        // sin(0.25), about 0.247. This rules out a roll about the origin itself.
        EXPECT_GT(Length3(Apply(rolled, Vector3()) - Apply(still, Vector3())), 0.05f);
        // The local x axis turns by +0.5 when mirrored, -0.5 otherwise.
        const float turn = mirrored ? 0.5f : -0.5f;
        const Vector3 expected = Row(still, 0) * std::cos(turn) + Row(still, 1) * std::sin(turn);
        ExpectNear(Row(rolled, 0), expected);
    }
    // Without roll the pivot changes nothing.
    const Matrix a = Compute(nullptr, 2.0f, false, kPi / 3.0f, 0.0f, 0.5f);
    const Matrix b = Compute(nullptr, 2.0f, false, kPi / 3.0f, 0.0f, 0.0f);
    for (int i = 0; i < 16; ++i)
    {
        // Compared exactly: with no roll, the pivot may not leave even a rounding difference.
        EXPECT_EQ(a.m[i], b.m[i]);
    }
    // A zero scale has no local units to shift the pivot by.
    const Matrix flat = Compute(nullptr, 0.0f, false, kPi / 3.0f, 0.5f, 0.5f);
    for (float value : flat.m)
    {
        EXPECT_TRUE(std::isfinite(value));
    }
}

TEST(VisualTransformTest, CameraLookingStraightDownSeesAScaledBillboard)
{
    Camera camera;
    camera.SetPosition(Vector3(3.0f, 4.0f, 20.0f));
    camera.SetTarget(Vector3(3.0f, 4.0f, 0.0f));
    camera.SetUp(Vector3(0.0f, 1.0f, 0.0f));
    // Makes sure the camera really falls on the straight-down side of the limit; otherwise the
    // rows below would be checked against the wrong form.
    ASSERT_LE(camera.GetForward().z, kStraightDownForwardZ);
    const Vector3 at(3.0f, 4.0f, 1.0f);
    const Matrix billboard = camera.GetBillboardMatrix(at);
    const Matrix m = Compute(&camera, 2.0f, false, kPi / 3.0f, 0.0f, 0.0f, at);
    // The scale reaches the side and up rows alone. The view angle of 60 degrees has no effect
    // here: the upright form would stretch the up row to 2.309 instead of 2.
    ExpectNear(Row(m, 0), Row(billboard, 0) * 2.0f);
    ExpectNear(Row(m, 1), Row(billboard, 1) * 2.0f);
    ExpectNear(Row(m, 2), Row(billboard, 2));
    ExpectNear(Row(m, 3), at);
    // Mirror and roll still apply.
    const Matrix mirrored = Compute(&camera, 2.0f, true, kPi / 3.0f, 0.0f, 0.0f, at);
    ExpectNear(Row(mirrored, 0), Row(billboard, 0) * -2.0f);
    const Matrix rolled = Compute(&camera, 2.0f, false, kPi / 3.0f, 0.3f, 0.0f, at);
    ExpectNear(Row(rolled, 0), Row(m, 0) * std::cos(-0.3f) + Row(m, 1) * std::sin(-0.3f));

    // A pitched camera keeps the upright form.
    camera.SetPosition(Vector3(3.0f, -20.0f, 15.0f));
    // From (3, -20, 15) toward (3, 4, 0) the forward z is -15 / 28.3, about -0.53, which is far
    // from straight down.
    const Matrix pitched = Compute(&camera, 1.0f, false, kPi / 2.0f, 0.0f, 0.0f, at);
    ExpectNear(Row(pitched, 1), Vector3(0.0f, 0.0f, 1.0f), 1e-6f);
}

} // namespace
