/*
 * Checks what three kinds of scene record compute from the placement they are given. The text and
 * sprite tests build a record directly and read back its matrices, before and after a second
 * placement. The indicator tests go through a fixture that pairs a SceneWorld with a camera and a
 * QuadBatch: Place runs one record against the camera, and the tests then read the vertices it
 * left in the batch. Those vertices last only until the next Place.
 */
#include "render/scene/SceneRecords.h"

#include <cmath>

#include <gtest/gtest.h>

#include "SceneTestWorld.h"
#include "render/Camera.h"
#include "render/QuadBatch.h"
#include "resources/FontResource.h"
#include "resources/TextureResource.h"

namespace
{

using scenetest::SceneWorld;

TEST(Text3DRecord, StoredMatrixHasItsYAxisNegated)
{
    Matrix world;
    for (int i = 0; i < 16; ++i)
    {
        // Sixteen different non-zero values, so a wrong sign or a swapped element shows up at its
        // own index.
        world.m[i] = static_cast<float>(i + 1);
    }
    Text3DInformation text(nullptr, "A", world, 1.0f, 2, 3, 0, 0, 0, Color(), 1.0f, ObjectId(1));
    for (int i = 0; i < 16; ++i)
    {
        // Elements 4 to 6 are the y axis row: 5, 6, 7 come back as -5, -6, -7, and the other
        // thirteen unchanged.
        const float expected = (i >= 4 && i <= 6) ? -world.m[i] : world.m[i];
        EXPECT_FLOAT_EQ(text.GetWorldMatrix().m[i], expected) << i;
    }
    world.m[5] = 40.0f;
    // The caller passes the matrix unnegated on each call; the record negates it again, so 40
    // reads back as -40.
    text.SetPlacement(world, 5, 6, Color(), 1.0f);
    EXPECT_FLOAT_EQ(text.GetWorldMatrix().m[5], -40.0f);
    EXPECT_FLOAT_EQ(text.GetWorldMatrix().m[7], 8.0f); // the w column stays
    EXPECT_FLOAT_EQ(text.GetBoxWidth(), 5.0f);
}

TEST(Sprite3DRecord, CornerMatrixCentresTheScaledMeshThenPlacesIt)
{
    Sprite3DInformation sprite(nullptr, MatrixTranslation(10, 20, 30), 4.0f, 2.0f, Color(),
                               ObjectId(1));
    // The unit square's corners land on the centred 4 x 2 rectangle.
    const Vector3 low = TransformCoord(Vector3(0, 0, 0), sprite.GetCornerMatrix());
    // In x, (0 - 0.5) * 4 + 10 = 8 and (1 - 0.5) * 4 + 10 = 12; in y, half of 2 either side of 20
    // gives 19 and 21.
    const Vector3 high = TransformCoord(Vector3(1, 1, 0), sprite.GetCornerMatrix());
    EXPECT_FLOAT_EQ(low.x, 8.0f);
    EXPECT_FLOAT_EQ(low.y, 19.0f);
    EXPECT_FLOAT_EQ(high.x, 12.0f);
    EXPECT_FLOAT_EQ(high.y, 21.0f);
    EXPECT_FLOAT_EQ(high.z, 30.0f);
    // Replaces both size and placement: a width of 2 about the origin puts the low corner at -1,
    // with nothing left of the earlier translation.
    sprite.SetTransform(Matrix::Identity, 2.0f, 2.0f, Color());
    EXPECT_FLOAT_EQ(TransformCoord(Vector3(0, 0, 0), sprite.GetCornerMatrix()).x, -1.0f);
}

class IndicatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        marker =
            static_cast<TextureResource*>(world.Load(ResourceType::Texture, scenetest::kTexture));
        arrow =
            static_cast<TextureResource*>(world.Load(ResourceType::Texture, scenetest::kTexture2));
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on
        // both textures being ready.
        ASSERT_TRUE(marker->IsReady() && arrow->IsReady());
        camera.SetPosition(Vector3(0, 0, -10));
        camera.SetTarget(Vector3(0, 0, 0));
        camera.SetUp(Vector3(0, 1, 0));
        camera.Update();
        batch = std::make_unique<QuadBatch>(world.resources.renderInterface.get(),
                                            &world.modules->shaders, false, false);
    }

    size_t Place(const Vector3& target, float sizeMultiplier = 1.0f)
    {
        // Cleared first, so the count returned covers this record alone: 0 for nothing drawn, 8
        // for two quads of four vertices.
        batch->Clear();
        Indicator3DRecord record(marker, arrow, 0.05f, 0.8f, target, Color(1.0f, 0.0f, 0.0f, 1.0f));
        record.UpdateScreenPosition(*batch, camera, sizeMultiplier);
        return batch->GetTransparentList().GetVertices().size();
    }

    // The centre of the first (marker) quad.
    Vector3 MarkerCentre() const
    {
        // Vertices 0 and 2 are opposite corners, so their midpoint is the centre whatever the
        // quad's size. Call it only after Place has returned vertices.
        const auto& v = batch->GetTransparentList().GetVertices();
        return (v[0].position + v[2].position) * 0.5f;
    }

    SceneWorld world;
    TextureResource* marker = nullptr;
    TextureResource* arrow = nullptr;
    Camera camera;
    // Declared after world and so destroyed before it, while the render interface and shaders it
    // was given still exist.
    std::unique_ptr<QuadBatch> batch;
};

TEST_F(IndicatorTest, NothingInsideTheViewOrStraightBehind)
{
    EXPECT_EQ(Place(Vector3(0, 0, 5)), 0u);
    EXPECT_EQ(Place(Vector3(0, 0, -30)), 0u); // on the forward axis: no direction
}

TEST_F(IndicatorTest, ATargetStraightToTheSideSitsAtTheSideBorder)
{
    ASSERT_EQ(Place(Vector3(100, 0, 0)), 8u); // marker and arrow
    // The quads lie on a plane at 1.05 times the near distance; hw is half the view's width there,
    // and the marker belongs at 0.8 of it, the border passed in Place.
    const float d = camera.GetNear() * 1.05f;
    const float hw = camera.GetViewportAspect() * std::tan(camera.GetFieldOfView() / 2.0f) * d;
    const Vector3 centre = MarkerCentre();
    EXPECT_NEAR(centre.z, -10.0f + d, 1e-5f);
    EXPECT_NEAR(std::fabs(centre.x), hw * 0.8f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    // The check on x above drops the sign, so the side is tested separately.
    EXPECT_GT(centre.x * 100.0f, 0.0f); // on the target's side

    // Just outside the border the marker has 1.2 times its size; 20 units
    // or more outside, 0.8 times.
    ASSERT_EQ(Place(Vector3(4.7f, 0, 0)), 8u);
    const float nearHalf =
        std::fabs(batch->GetTransparentList().GetVertices()[0].position.y - MarkerCentre().y);
    // The tolerance is 0.01 of the size multiplier, because 4.7 lies a little beyond the border
    // and not exactly on it.
    EXPECT_NEAR(nearHalf, 0.05f * hw * 1.2f, 0.05f * hw * 0.01f);
    Place(Vector3(100000, 0, 0));
    // Refers to the batch's own vertices, which the second Place has refilled; nearHalf was copied
    // out as a number before that.
    const auto& far = batch->GetTransparentList().GetVertices();
    const float farHalf = std::fabs(far[0].position.y - MarkerCentre().y);
    EXPECT_LT(farHalf, nearHalf);
    EXPECT_NEAR(farHalf, 0.05f * hw * 0.8f, 1e-5f);
}

TEST_F(IndicatorTest, TheArrowTurnsToPointAtTheTarget)
{
    // The arrow's quad is the marker's turned about the view axis by
    // atan2(-o, m) + a quarter of pi, where m and o are the target's
    // direction along the camera's side and up axes.
    const float kQuarterPi = 0.7853982f;
    struct Case
    {
        const char* where;
        Vector3 target;
        float angle;
    };
    // Worked through the formula: above has m = 0 and o = 1, so atan2(-1, 0) is minus two quarters
    // of pi, and adding one leaves minus one. Above left has m = -1 and o = 1: minus three
    // quarters plus one is minus two.
    const Case cases[] = {
        {"right", {100, 0, 0}, kQuarterPi},
        {"above", {0, 100, 0}, -kQuarterPi},
        {"below", {0, -100, 0}, 3.0f * kQuarterPi},
        {"above left", {-100, 100, 0}, -2.0f * kQuarterPi},
    };
    for (const Case& c : cases)
    {
        // "left" of the camera is +x or -x by its handedness: take the
        // target's side from the camera's own axes.
        const Vector3 target = camera.GetRight() * Dot3(c.target, Vector3(1, 0, 0)) +
                               camera.GetUpAxis() * Dot3(c.target, Vector3(0, 1, 0));
        ASSERT_EQ(Place(target), 8u) << c.where;
        const auto& v = batch->GetTransparentList().GetVertices();
        // The marker takes vertices 0 to 3, so 4 to 5 is the arrow's first edge. Normalizing it
        // leaves only the direction to compare.
        const Vector3 arrowSide = NormalizeVector3(v[5].position - v[4].position);
        // An unturned quad has this edge along the camera's right axis, so turning that axis about
        // the forward axis by the angle gives the expected direction.
        const Vector3 expected =
            TransformNormal(camera.GetRight(), MatrixRotationAxis(camera.GetForward(), c.angle));
        EXPECT_NEAR(arrowSide.x, expected.x, 1e-4f) << c.where;
        EXPECT_NEAR(arrowSide.y, expected.y, 1e-4f) << c.where;
        EXPECT_NEAR(arrowSide.z, expected.z, 1e-4f) << c.where;
    }
}

} // namespace
