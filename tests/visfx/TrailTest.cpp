#include "visfx/Trail.h"

#include <cmath>

#include <gtest/gtest.h>

#include "VisFXTestSupport.h"

namespace fxtest
{
namespace
{

using formats::FxFloatCurve;

FxRender TrailRecord(int32_t length = 10, int32_t facing = 0)
{
    FxRender record("TRAI");
    record.trail.length = length;
    record.trail.facing = facing;
    record.common.lifetimeMin = record.common.lifetimeMax = 100.0f;
    record.common.alpha = FxFloatCurve::Constant(1.0f);
    record.common.texture = "DATA:Textures\\Trail.tex";
    return record;
}

// Updates by one recording interval and a little more, moving the node
// along +X by `step` each time.
void Record(RenderRig& rig, int times, float step = 1.0f, float dt = 0.04f)
{
    for (int i = 0; i < times; ++i)
    {
        const Vector3 p = rig.root->GetPosition();
        rig.root->SetPlacement(MatrixTranslationVector(p + Vector3(step, 0, 0)), Vector3());
        rig.Update(dt);
    }
}

TEST(TrailTest, GrowsToItsLengthAndThenSlides)
{
    RenderRig rig(TrailRecord(10));
    Trail* trail = rig.As<Trail>();
    // Length 10 keeps 5 steps: 4 points in 4 intervals, then it slides.
    for (uint32_t expected : {1u, 2u, 3u, 4u, 4u, 4u, 4u})
    {
        Record(rig, 1);
        EXPECT_EQ(trail->GetPoints().Count(), expected);
    }
    // Newest first: the node's position now, then one step back each.
    const float x = rig.root->GetPosition().x;
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(trail->GetPoints()[i].position.x, x - static_cast<float>(i));
    }
    EXPECT_EQ(trail->GetStepCount(), 5);
}

TEST(TrailTest, RecordsAtMostOncePerUpdate)
{
    FxRender record = TrailRecord(40);
    record.common.looping = true; // never ages, so the huge frame below still records
    RenderRig rig(record);
    Trail* trail = rig.As<Trail>();
    rig.Update(0.2f); // six intervals' worth
    EXPECT_EQ(trail->GetPoints().Count(), 1u);
    rig.Update(0.04f);
    EXPECT_EQ(trail->GetPoints().Count(), 2u);
    // A huge frame records once, at once, and leaves less than an interval.
    rig.Update(1e9f);
    EXPECT_EQ(trail->GetPoints().Count(), 3u);
    float since = 0.0f;
    EXPECT_TRUE(ConsumeRecordingInterval(since, 1e9f, Trail::kInterval));
    EXPECT_LE(since, Trail::kInterval);
    EXPECT_FALSE(ConsumeRecordingInterval(since, std::nanf(""), Trail::kInterval));
    EXPECT_FLOAT_EQ(since, 0.0f);
}

TEST(TrailTest, FacingTurnsTheStripsWidth)
{
    const Matrix fromAbove =
        CameraFrame(Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0), Vector3(0, 0, 10));
    const struct
    {
        int32_t facing;
        Matrix frame;
        Vector3 side; // direction from corner A to corner B of the segments
    } cases[] = {
        {0, FrontCameraFrame(), Vector3(0, 0, 1)}, // turned to the camera: seen from -Y ...
        {0, fromAbove, Vector3(0, 1, 0)},          // ... or from above
        {1, FrontCameraFrame(), Vector3(0, 1, 0)}, // flat
        {2, fromAbove, Vector3(0, 0, 1)},          // upright
    };
    for (const auto& c : cases)
    {
        RenderRig rig(TrailRecord(10, c.facing));
        Record(rig, 4);
        ASSERT_EQ(rig.Draw(c.frame), 3u) << c.facing;
        for (size_t quad = 0; quad < 3; ++quad)
        {
            const QuadCorners q = CornersOf(rig.batch, quad);
            const Vector3 side = q.p[1] - q.p[0];
            // Width 1 x width-along 0.1.
            ExpectNear(side, c.side * 0.1f);
            // Corners A_i, B_i, B_(i-1), A_(i-1): the strip runs back along -X.
            EXPECT_NEAR(q.p[3].x - q.p[0].x, 1.0f, 1e-5f);
        }
        // The strip fades out towards the newest point.
        EXPECT_EQ(rig.batch.Vertex(0, 2).color, 0u);
        EXPECT_NE(rig.batch.Vertex(0, 0).color, 0u);
        EXPECT_EQ(rig.batch.Vertex(0, 0).uv, Vector2(0, 1));
        EXPECT_EQ(rig.batch.Vertex(0, 2).uv, Vector2(1, 0));
    }
    // Any other facing has no width.
    RenderRig flat(TrailRecord(10, 9));
    Record(flat, 4);
    ASSERT_EQ(flat.Draw(), 3u);
    ExpectNear(CornersOf(flat.batch, 0).p[0], CornersOf(flat.batch, 0).p[1]);
}

TEST(TrailTest, AStillNodeReusesTheLastDirectionOrHasNoWidth)
{
    RenderRig still(TrailRecord(10));
    Record(still, 4, 0.0f);
    ASSERT_EQ(still.Draw(), 3u);
    for (size_t quad = 0; quad < 3; ++quad)
    {
        const QuadCorners q = CornersOf(still.batch, quad);
        for (int i = 1; i < 4; ++i)
        {
            ExpectNear(q.p[i], q.p[0]);
        }
    }
    // Still, then moving: walking from the newest point back, the old still
    // segment reuses the last direction that was long enough.
    RenderRig started(TrailRecord(10));
    Record(started, 2, 0.0f);
    Record(started, 2, 1.0f);
    ASSERT_EQ(started.Draw(), 3u);
    const QuadCorners q = CornersOf(started.batch, 2);
    EXPECT_NEAR(Length3(q.p[1] - q.p[0]), 0.1f, 1e-5f);

    // A slow node (0.05 units a second: every step is below the short-step
    // length) still draws its full width along its newest direction.
    RenderRig slow(TrailRecord(10));
    Record(slow, 4, 0.05f * 0.04f);
    ASSERT_EQ(slow.Draw(), 3u);
    for (size_t quad = 0; quad < 3; ++quad)
    {
        const QuadCorners corners = CornersOf(slow.batch, quad);
        EXPECT_NEAR(Length3(corners.p[1] - corners.p[0]), 0.1f, 1e-5f) << quad;
    }
}

TEST(TrailTest, AfterItsLifetimeItShrinksFromTheOldEndAndDies)
{
    FxRender record = TrailRecord(10);
    record.common.lifetimeMin = record.common.lifetimeMax = 0.3f;
    RenderRig rig(record);
    Trail* trail = rig.As<Trail>();
    Record(rig, 7, 1.0f); // 0.28 s: still recording, 4 points
    ASSERT_EQ(trail->GetPoints().Count(), 4u);
    const float newest = trail->GetPoints()[0].position.x;
    std::vector<uint32_t> counts;
    while (rig.Object() != nullptr)
    {
        Record(rig, 1, 1.0f);
        counts.push_back(trail->GetPoints().Count());
        EXPECT_FLOAT_EQ(trail->GetPoints().Count() > 0 ? trail->GetPoints()[0].position.x : newest,
                        newest);
        rig.root->PruneTree();
        ASSERT_LT(counts.size(), 10u);
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{3, 2, 1, 0}));
}

TEST(TrailTest, ATrailLongerThanItsRingOverwritesItsNewestPoint)
{
    RenderRig rig(TrailRecord(300)); // 150 steps, 100 points of room
    Trail* trail = rig.As<Trail>();
    Record(rig, 120);
    EXPECT_EQ(trail->GetPoints().Count(), 100u);
    EXPECT_FLOAT_EQ(trail->GetPoints()[0].position.x, rig.root->GetPosition().x);
    EXPECT_FLOAT_EQ(trail->GetPoints()[1].position.x, 99.0f);
    Record(rig, 40);
    EXPECT_LE(trail->GetPoints().Count(), 100u);
    EXPECT_FLOAT_EQ(trail->GetPoints()[0].position.x, rig.root->GetPosition().x);
}

FxRender BannerRecord()
{
    FxRender record("TRAB");
    record.banner.length = 10;
    record.common.lifetimeMin = record.common.lifetimeMax = 100.0f;
    record.common.alpha = FxFloatCurve::Constant(1.0f);
    record.common.texture = "DATA:Textures\\Banner.tex";
    return record;
}

TEST(TrailingBannerTest, SpansTheTwoEndsOverTime)
{
    RenderRig rig(BannerRecord());
    rig.root->SetPlacement(MatrixTranslation(0, 0, 0), Vector3());
    rig.other->SetPlacement(MatrixTranslation(0, 0, 4), Vector3());
    auto* banner = rig.As<TrailingBanner>();
    for (int i = 0; i < 30; ++i)
    {
        rig.Update(0.012f); // a little over 1/90 s
    }
    // Length 10: 9 steps in the steady state.
    EXPECT_EQ(banner->GetOwnSide().Count(), 9u);
    EXPECT_EQ(banner->GetOtherSide().Count(), 9u);
    // Both ends still: the same flat band for every step.
    ASSERT_EQ(rig.Draw(), 8u);
    for (size_t quad = 0; quad < 8; ++quad)
    {
        const QuadCorners q = CornersOf(rig.batch, quad);
        ExpectNear(q.p[0], Vector3(0, 0, 0));
        ExpectNear(q.p[1], Vector3(0, 0, 4));
        ExpectNear(q.p[2], Vector3(0, 0, 4));
        ExpectNear(q.p[3], Vector3(0, 0, 0));
    }
    EXPECT_EQ(rig.batch.Vertex(0, 3).color, 0u); // the newest step is clear

    // Moving ends sweep the band; after its lifetime it empties and dies.
    RenderRig moving(BannerRecord());
    for (int i = 0; i < 5; ++i)
    {
        moving.root->SetPlacement(MatrixTranslation(static_cast<float>(i), 0, 0), Vector3());
        moving.other->SetPlacement(MatrixTranslation(static_cast<float>(i), 0, 2), Vector3());
        moving.Update(0.012f);
    }
    ASSERT_EQ(moving.Draw(), 4u);
    const QuadCorners q = CornersOf(moving.batch, 0);
    ExpectNear(q.p[0], Vector3(3, 0, 0));
    ExpectNear(q.p[2], Vector3(4, 0, 2));
    moving.As<TrailingBanner>()->Stop();
    int updates = 0;
    while (moving.Object() != nullptr && updates < 20)
    {
        moving.Update(0.012f);
        moving.root->PruneTree();
        ++updates;
    }
    // 5 steps recorded: 5 more until the step count reaches the length,
    // then one point dropped per interval.
    EXPECT_EQ(moving.Object(), nullptr);
    EXPECT_EQ(updates, 9);
}

} // namespace
} // namespace fxtest
