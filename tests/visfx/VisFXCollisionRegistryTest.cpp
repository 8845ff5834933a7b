#include "visfx/VisFXCollisionRegistry.h"

#include <gtest/gtest.h>

#include "render/Camera.h"

namespace
{

std::unique_ptr<VisFXBoxShape> Box(const Vector3& half = Vector3(1, 1, 1), float bounce = 1.0f)
{
    auto box = std::make_unique<VisFXBoxShape>();
    box->SetHalfExtents(half);
    box->bounce = bounce;
    return box;
}

// A camera that sees the region around the origin.
Camera Overview()
{
    Camera camera;
    camera.SetPosition(Vector3(0, -40, 10));
    camera.SetTarget(Vector3(0, 0, 0));
    return camera;
}

TEST(VisFXBoxShapeTest, RayDistances)
{
    VisFXBoxShape box;
    const struct
    {
        Vector3 origin;
        Vector3 direction;
        float distance;
    } cases[] = {
        {{0, 0, 5}, {0, 0, -1}, 4.0f},    // straight down onto the top
        {{0, 0, 0.5f}, {0, 0, -1}, 0.0f}, // inside
        {{2, 0, 5}, {0, 0, -1}, -1.0f},   // beside it
        {{0, 0, 5}, {0, 0, 1}, -1.0f},    // pointing away
        {{0, 3, 5}, {1, 0, 0}, -1.0f},    // parallel, outside two faces
        {{0, 0, 5}, {0, 0, -2}, 2.0f},    // in units of the direction
        {{-5, 0, 0.5f}, {1, 0, 0}, 4.0f}, // from the side
        {{-5, 0, 8}, {1, 0, -1}, -1.0f},  // passes over the top edge diagonally
        {{-3, 0, 3}, {1, 0, -1}, 2.0f},   // exactly onto the corner edge
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(box.RayDistance(c.origin, c.direction), c.distance)
            << c.origin.x << " " << c.origin.z;
    }
}

TEST(VisFXBoxShapeTest, PointsInsideMoveToTheNearestFace)
{
    VisFXBoxShape box;
    box.bounce = 0.25f;
    const struct
    {
        Vector3 in;
        bool hit;
        Vector3 out;
        Vector3 normal;
    } cases[] = {
        {{0.9f, 0, 0}, true, {1, 0, 0}, {1, 0, 0}},
        {{0, 0, 0}, true, {-1, 0, 0}, {-1, 0, 0}}, // all faces at 1: the first
        {{0, 0, 1}, true, {0, 0, 1}, {0, 0, 1}},   // on a face counts as inside
        {{0, -0.8f, 0.1f}, true, {0, -1, 0.1f}, {0, -1, 0}},
        {{1.5f, 0, 0}, false, {1.5f, 0, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases)
    {
        Vector3 p = c.in;
        Vector3 n;
        float bounce = 0.0f;
        EXPECT_EQ(box.Collide(Vector3(), p, Vector3(), n, bounce), c.hit);
        EXPECT_EQ(p, c.out);
        EXPECT_EQ(n, c.normal);
        EXPECT_FLOAT_EQ(bounce, 0.25f);
    }
}

TEST(VisFXCollisionRegistryTest, RayCastsTakeTheFirstHitAndOnlyStrictlyNearerOnes)
{
    const Camera camera = Overview();
    const struct
    {
        float firstTop;
        float secondTop;
        uint32_t winner;
        float distance;
    } cases[] = {
        {2.0f, 3.0f, 2, 2.0f}, // hit at 3 then at 2: the second wins
        {3.0f, 3.0f, 1, 2.0f}, // equal: the first stays
    };
    for (const auto& c : cases)
    {
        VisFXCollisionRegistry registry;
        // Boxes below a ray from (0, 0, 5) straight down.
        registry.Add(ObjectId(1), Box(), MatrixTranslation(-0.5f, 0, c.firstTop - 1), Vector3(),
                     Vector3());
        registry.Add(ObjectId(2), Box(), MatrixTranslation(0.5f, 0, c.secondTop - 1), Vector3(),
                     Vector3());
        registry.UpdateVisible(camera);
        ObjectId id;
        Matrix world;
        float distance = 0.0f;
        registry.RayCast(id, Vector3(0, 0, 5), Vector3(0, 0, -1), world, distance);
        EXPECT_EQ(id, ObjectId(c.winner));
        EXPECT_FLOAT_EQ(distance, 5.0f - std::max(c.firstTop, c.secondTop));
        EXPECT_TRUE(CompareTransforms(world, registry.GetObjectMatrix(id)));
    }

    // A first hit is taken however far it is.
    VisFXCollisionRegistry registry;
    registry.Add(ObjectId(3), Box(Vector3(10, 10, 10)), MatrixTranslation(0, 0, 10), Vector3(),
                 Vector3());
    registry.UpdateVisible(camera);
    ObjectId id;
    Matrix world;
    float distance = 0.0f;
    registry.RayCast(id, Vector3(0, 0, 100), Vector3(0, 0, -0.00001f), world, distance);
    EXPECT_EQ(id, ObjectId(3));
    EXPECT_GT(distance, 1000000.0f);
    // A miss: id 0, the identity, the no-hit distance.
    registry.RayCast(id, Vector3(100, 0, 100), Vector3(0, 0, -1), world, distance);
    EXPECT_FALSE(id.IsValid());
    EXPECT_TRUE(CompareTransforms(world, Matrix::Identity));
    EXPECT_FLOAT_EQ(distance, VisFXCollisionRegistry::kNoHitDistance);
}

TEST(VisFXCollisionRegistryTest, OnlyObjectsInViewAtTheLastDrawTakePart)
{
    VisFXCollisionRegistry registry;
    registry.Add(ObjectId(1), Box(), Matrix::Identity, Vector3(), Vector3());
    Vector3 p(0.5f, 0, 0.2f);
    Vector3 n;
    Vector3 objectVelocity;
    float bounce = 0.0f;
    // Not visible before the first visibility pass.
    EXPECT_FALSE(registry.Collide(Vector3(), p, Vector3(), n, bounce, objectVelocity));
    registry.UpdateVisible(Overview());
    EXPECT_TRUE(registry.Collide(Vector3(), p, Vector3(), n, bounce, objectVelocity));
    // Moved out of view: it takes part where it is now until the next pass.
    registry.Move(ObjectId(1), MatrixTranslation(0, -500, 0), Vector3(4, 0, 0), Vector3());
    p = Vector3(0.5f, -500, 0.2f);
    EXPECT_TRUE(registry.Collide(Vector3(), p, Vector3(), n, bounce, objectVelocity));
    EXPECT_EQ(objectVelocity, Vector3(4, 0, 0));
    p = Vector3(0.5f, 0, 0.2f);
    registry.UpdateVisible(Overview());
    EXPECT_TRUE(registry.GetVisible().empty());
    EXPECT_FALSE(registry.Collide(Vector3(), p, Vector3(), n, bounce, objectVelocity));
    EXPECT_EQ(n, Vector3());
    EXPECT_EQ(objectVelocity, Vector3());
}

TEST(VisFXCollisionRegistryTest, CollisionsHappenInTheObjectsOwnSpace)
{
    VisFXCollisionRegistry registry;
    // Turned a quarter about Y: the box's +X face looks down -Z.
    const Matrix world = Matrix44Multiply(MatrixRotationY(kPi / 2), MatrixTranslation(0, 0, 3));
    registry.Add(ObjectId(4), Box(Vector3(1, 1, 1), 0.5f), world, Vector3(2, 0, 0), Vector3());
    registry.UpdateVisible(Overview());
    Vector3 p(0.2f, 0, 2.1f);
    Vector3 n;
    Vector3 objectVelocity;
    float bounce = 0.0f;
    ASSERT_TRUE(
        registry.Collide(Vector3(0, 0, 5), p, Vector3(0, 0, -1), n, bounce, objectVelocity));
    EXPECT_NEAR(p.z, 2.0f, 1e-5f);
    EXPECT_NEAR(n.z, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(bounce, 0.5f);
    EXPECT_EQ(objectVelocity, Vector3(2, 0, 0));
}

// The registry turns away points outside an object's world bounds before
// asking its shape: for points all around a turned, far-placed box (on its
// faces, edges and corners, just inside and outside them, and in the corners
// of its world bounds that the box does not fill) the answer is the shape's
// own in local space.
TEST(VisFXCollisionRegistryTest, PointsAroundATurnedBoxGetTheShapesOwnAnswer)
{
    const Vector3 half(2.5f, 1.0f, 3.5f);
    const Matrix world =
        Matrix44Multiply(MatrixRotationY(0.6f), MatrixTranslation(40.0f, 3.0f, -12.0f));
    VisFXCollisionRegistry registry;
    registry.Add(ObjectId(7), Box(half, 0.25f), world, Vector3(1, 2, 3), Vector3());
    Camera camera;
    camera.SetPosition(Vector3(40, -60, 0));
    camera.SetTarget(Vector3(40, 3, -12));
    registry.UpdateVisible(camera);
    ASSERT_EQ(registry.GetVisible().size(), 1u);
    const VisFXBoxShape reference = [&]
    {
        VisFXBoxShape box;
        box.SetHalfExtents(half);
        box.bounce = 0.25f;
        return box;
    }();

    int hits = 0;
    int misses = 0;
    const float shares[] = {-1.6f, -1.0f, -0.999f, -0.5f, 0.0f, 0.7f, 1.0f, 1.001f, 1.4f};
    for (float sx : shares)
    {
        for (float sy : shares)
        {
            for (float sz : shares)
            {
                const Vector3 local(sx * half.x, sy * half.y, sz * half.z);
                const Vector3 start = TransformCoord(local, world);
                Vector3 expected = InverseTransformCoord(start, world);
                Vector3 expectedNormal;
                float expectedBounce = 0.0f;
                const bool hit = reference.Collide(Vector3(), expected, Vector3(), expectedNormal,
                                                   expectedBounce);
                Vector3 p = start;
                Vector3 n(9, 9, 9);
                Vector3 objectVelocity(9, 9, 9);
                float bounce = 9.0f;
                ASSERT_EQ(registry.Collide(start, p, Vector3(), n, bounce, objectVelocity), hit)
                    << "local point " << sx << ", " << sy << ", " << sz;
                if (hit)
                {
                    ++hits;
                    const Vector3 moved = TransformCoord(expected, world);
                    EXPECT_NEAR(p.x, moved.x, 1e-4f);
                    EXPECT_NEAR(p.y, moved.y, 1e-4f);
                    EXPECT_NEAR(p.z, moved.z, 1e-4f);
                    EXPECT_FLOAT_EQ(bounce, 0.25f);
                    EXPECT_EQ(objectVelocity, Vector3(1, 2, 3));
                }
                else
                {
                    ++misses;
                    EXPECT_EQ(p, start);
                    EXPECT_EQ(n, Vector3());
                    EXPECT_EQ(bounce, 0.0f);
                    EXPECT_EQ(objectVelocity, Vector3());
                }
            }
        }
    }
    // Both answers were asked for, on the faces too (shares of exactly 1).
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

TEST(VisFXCollisionRegistryTest, ReplacingAndRemovingObjects)
{
    VisFXCollisionRegistry registry;
    registry.Add(ObjectId(5), Box(), Matrix::Identity, Vector3(), Vector3());
    registry.UpdateVisible(Overview());
    ASSERT_EQ(registry.GetVisible().size(), 1u);
    // A second add under the id deletes the first, also from the visible
    // list (which would otherwise point at freed memory).
    registry.Add(ObjectId(5), Box(Vector3(3, 3, 3)), MatrixTranslation(1, 0, 0), Vector3(),
                 Vector3());
    EXPECT_EQ(registry.GetObjectCount(), 1u);
    EXPECT_TRUE(registry.GetVisible().empty());
    Vector3 p(0, 0, 0);
    Vector3 n;
    Vector3 v;
    float bounce = 0.0f;
    EXPECT_FALSE(registry.Collide(Vector3(), p, Vector3(), n, bounce, v));
    registry.UpdateVisible(Overview());
    EXPECT_TRUE(registry.Collide(Vector3(), p, Vector3(), n, bounce, v));
    EXPECT_FLOAT_EQ(p.x, -2.0f); // the new, larger box
    // Unknown ids change nothing.
    registry.Move(ObjectId(99), MatrixTranslation(9, 9, 9), Vector3(), Vector3());
    registry.Remove(ObjectId(99));
    EXPECT_TRUE(CompareTransforms(registry.GetObjectMatrix(ObjectId(99)), Matrix::Identity));
    EXPECT_FLOAT_EQ(registry.GetObjectMatrix(ObjectId(5)).m[12], 1.0f);
    registry.Remove(ObjectId(5));
    EXPECT_EQ(registry.GetObjectCount(), 0u);
    EXPECT_TRUE(registry.GetVisible().empty());

    // Taking one of several visible objects away between two tests leaves
    // the others where they are.
    for (int32_t id : {6, 7, 8})
    {
        registry.Add(ObjectId(static_cast<uint32_t>(id)), Box(),
                     MatrixTranslation(4.0f * static_cast<float>(id - 7), 0, 0), Vector3(),
                     Vector3());
    }
    registry.UpdateVisible(Overview());
    p = Vector3(-4.5f, 0, 0);
    EXPECT_TRUE(registry.Collide(Vector3(), p, Vector3(), n, bounce, v));
    registry.Remove(ObjectId(6));
    for (float x : {0.5f, 4.5f})
    {
        p = Vector3(x, 0, 0);
        EXPECT_TRUE(registry.Collide(Vector3(), p, Vector3(), n, bounce, v)) << x;
    }
}

} // namespace
