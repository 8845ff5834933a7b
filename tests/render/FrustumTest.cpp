#include "render/Frustum.h"

#include <gtest/gtest.h>

#include "render/BoundingBox.h"
#include "render/Camera.h"

namespace
{

// An orthographic box looking along +y from the origin: x in [-1, 1],
// z in [-1, 1], y (depth) in [1, 10].
Frustum BoxFrustum(float skew = 0.0f)
{
    Frustum frustum;
    frustum.SetFromExtents(Vector3::Zero, Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 1),
                           2.0f, 1.0f, 1.0f, 10.0f, skew);
    return frustum;
}

TEST(FrustumTest, ConstructedPlanesFaceUpThroughTheOrigin)
{
    const Frustum frustum;
    for (int i = 0; i < Frustum::kPlaneCount; ++i)
    {
        EXPECT_EQ(frustum.GetPlane(i).c, 1.0f);
        EXPECT_EQ(frustum.GetPlane(i).d, 0.0f);
    }
    EXPECT_EQ(frustum.GetSkew(), 0.0f);
}

TEST(FrustumTest, ExtentsBuildSixOutwardPlanes)
{
    const Frustum frustum = BoxFrustum();
    struct PlaneCase
    {
        int index;
        FrustumPlane plane;
    };
    const PlaneCase cases[] = {
        {Frustum::kNear, {0, -1, 0, 1}},  {Frustum::kFar, {0, 1, 0, -10}},
        {Frustum::kLeft, {-1, 0, 0, -1}}, {Frustum::kRight, {1, 0, 0, -1}},
        {Frustum::kTop, {0, 0, 1, -1}},   {Frustum::kBottom, {0, 0, -1, -1}},
    };
    for (const PlaneCase& c : cases)
    {
        const FrustumPlane& p = frustum.GetPlane(c.index);
        EXPECT_FLOAT_EQ(p.a, c.plane.a) << c.index;
        EXPECT_FLOAT_EQ(p.b, c.plane.b) << c.index;
        EXPECT_FLOAT_EQ(p.c, c.plane.c) << c.index;
        EXPECT_FLOAT_EQ(p.d, c.plane.d) << c.index;
    }
}

struct SphereCase
{
    Vector3 center;
    float radius;
    bool visible;
};

TEST(FrustumTest, SpheresAreVisibleWhileTheyReachTheVolume)
{
    const SphereCase cases[] = {
        {{0, 5, 0}, 0.0f, true},
        {{1, 5, 0}, 0.0f, true},    // on the right plane: distance 0 is inside
        {{1.5f, 5, 0}, 0.6f, true}, // outside by less than the radius
        {{1.5f, 5, 0}, 0.4f, false},
        {{0, 0.5f, 0}, 0.0f, false}, // in front of the near plane
        {{0, 10.5f, 0}, 0.6f, true},
        {{0, 5, -3}, 1.0f, false},
    };
    const Frustum frustum = BoxFrustum();
    for (const SphereCase& c : cases)
    {
        EXPECT_EQ(frustum.ContainsSphere(c.center, c.radius), c.visible)
            << c.center.x << ", " << c.center.y << ", " << c.center.z;
    }
}

TEST(FrustumTest, PointSetsFailOnlyWhenAllLieOutsideOnePlane)
{
    const Frustum frustum = BoxFrustum();
    const Vector3 inside[] = {{0, 5, 0}};
    EXPECT_TRUE(frustum.ContainsPoints(inside, 1));
    const Vector3 allLeft[] = {{-3, 5, 0}, {-2, 6, 0}};
    EXPECT_FALSE(frustum.ContainsPoints(allLeft, 2));
    // Each plane has a point on its inner side, though none is inside: the
    // answer is still yes (the test is conservative).
    const Vector3 surrounding[] = {{-5, 5, 5}, {5, 5, -5}, {0, 0, 0}, {0, 20, 0}};
    EXPECT_TRUE(frustum.ContainsPoints(surrounding, 4));
    EXPECT_FALSE(frustum.ContainsPoints(inside, 0));
    EXPECT_FALSE(frustum.ContainsPoints(nullptr, 3));
}

TEST(FrustumTest, BoxesAreTestedByCentreAndProjectedHalfExtents)
{
    const Frustum frustum = BoxFrustum();
    EXPECT_TRUE(frustum.ContainsBox(BoundingBox(Vector3(-0.5f, 2, -0.5f), Vector3(0.5f, 3, 0.5f))));
    EXPECT_TRUE(frustum.ContainsBox(BoundingBox(Vector3(0.9f, 2, 0), Vector3(5, 3, 0))))
        << "straddles the right plane";
    EXPECT_FALSE(frustum.ContainsBox(BoundingBox(Vector3(1.1f, 2, 0), Vector3(5, 3, 0))));
    EXPECT_TRUE(frustum.ContainsCenteredBox(Vector3(0, 0, 0), Vector3(0.1f, 1.0f, 0.1f)))
        << "touches the near plane";
    // The empty box transformed is huge, so unbuilt bounds pass.
    const BoundingBox unbuilt = BoundingBox::Transform(BoundingBox(), Matrix::Identity);
    EXPECT_TRUE(frustum.ContainsBox(unbuilt));
}

TEST(FrustumTest, SkewShearsTheTestedPoint)
{
    const Frustum skewed = BoxFrustum(1.0f);
    // Centred at x = -2, y = 2: tested as if at x = 0.
    EXPECT_TRUE(skewed.ContainsCenteredBox(Vector3(-2, 2, 0), Vector3(0.1f, 0.1f, 0.1f)));
    EXPECT_FALSE(BoxFrustum().ContainsCenteredBox(Vector3(-2, 2, 0), Vector3(0.1f, 0.1f, 0.1f)));
    // The half width grows by the half height: at x' = -1.6 the left plane is
    // 0.6 away, reached by 0.1 + 0.5 but not by 0.1 + 0.4.
    EXPECT_TRUE(skewed.ContainsCenteredBox(Vector3(-3.6f, 2, 0), Vector3(0.1f, 0.5f, 0.1f)));
    EXPECT_FALSE(skewed.ContainsCenteredBox(Vector3(-3.6f, 2, 0), Vector3(0.1f, 0.4f, 0.1f)));
    EXPECT_TRUE(skewed.ContainsSphere(Vector3(-4, 4, 0), 0.0f));
    const Vector3 sheared[] = {{-4, 4, 0}};
    EXPECT_TRUE(skewed.ContainsPoints(sheared, 1));
}

TEST(FrustumTest, MaxPlaneDistanceTellsHowFarOutsideAPointIs)
{
    const Frustum frustum = BoxFrustum(1.0f);
    const float inside = frustum.GetMaxPlaneDistance(Vector3(0, 5, 0));
    EXPECT_LT(inside, 0.0f);
    EXPECT_GE(inside, -1000000.0f);
    EXPECT_FLOAT_EQ(inside, -1.0f);
    // Not sheared: x = 3 is 2 beyond the right plane.
    EXPECT_FLOAT_EQ(frustum.GetMaxPlaneDistance(Vector3(3, 5, 0)), 2.0f);
}

TEST(FrustumTest, APerspectiveFrustumWidensWithDepth)
{
    Frustum frustum;
    // 90 degree field of view, square: the half width equals the depth.
    frustum.SetPerspective(Vector3::Zero, Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 1),
                           3.1415927f / 2.0f, 1.0f, 1.0f, 100.0f, 0.0f);
    EXPECT_TRUE(frustum.ContainsSphere(Vector3(4.9f, 5, 0), 0.0f));
    EXPECT_FALSE(frustum.ContainsSphere(Vector3(5.1f, 5, 0), 0.0f));
    EXPECT_TRUE(frustum.ContainsSphere(Vector3(0, 50, 49.9f), 0.0f));
    EXPECT_FALSE(frustum.ContainsSphere(Vector3(0, 101, 0), 0.0f));
    EXPECT_FALSE(frustum.ContainsSphere(Vector3(0, 0.5f, 0), 0.0f));
}

} // namespace
