/*
 * Tests the floor of the four lanes as plain geometry, without a physics world: segments are added
 * to a LaneFloor, which is then asked for heights, gaps, walkable distances and the outcome of
 * moves. A segment has a lane, an origin x, and a start and an end, each an x from that origin
 * with a height. The handle from AddSegment is what later updates, removals and clamping take.
 * Lanes are centred on y = 2 * lane.
 */
#include "game/simulation/LaneFloor.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/Rng.h"

namespace
{

TEST(LaneFloorTest, HandlesCarryTheLaneAndACounterFrom1001)
{
    LaneFloor floor;
    const int32_t handle = floor.AddSegment(2, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 1.0f, 1.0f, 0, -1);
    EXPECT_EQ(LaneFloor::LaneOfHandle(handle), 2);
    // The low 24 bits hold the counter, so the lane has to come from the bits above them.
    EXPECT_EQ(handle & 0x00FFFFFF, 1001);
    // Lanes run from 0 to 3. For any other nothing is added and the handle is 0.
    EXPECT_EQ(floor.AddSegment(4, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 1.0f, 1.0f, 0, -1), 0);
    EXPECT_EQ(floor.AddSegment(-1, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 1.0f, 1.0f, 0, -1), 0);
}

TEST(LaneFloorTest, HeightsAtTheEndsAndBeyond)
{
    LaneFloor floor;
    // Origin 10 and length 4 make the segment run from 10 to 14. At 12, halfway, the height is 1 +
    // (3 - 1) * 0.5 = 2.
    floor.AddSegment(0, 10.0f, 0.0f, 1.0f, 4.0f, 3.0f, 0.0f, 1.0f, 0, -1);
    EXPECT_FLOAT_EQ(floor.FloorHeight(0, 10.0f), 1.0f);
    EXPECT_FLOAT_EQ(floor.FloorHeight(0, 14.0f), 3.0f);
    EXPECT_FLOAT_EQ(floor.FloorHeight(0, 12.0f), 2.0f);
    EXPECT_FLOAT_EQ(floor.FloorHeight(0, 14.0001f), LaneFloor::kNoFloorHeight);
    EXPECT_FLOAT_EQ(floor.FloorHeight(7, 12.0f), LaneFloor::kNoFloorHeight);
}

TEST(LaneFloorTest, ZeroLengthSegmentsAnswerWithoutDividingByZero)
{
    LaneFloor floor;
    floor.AddSegment(1, 0.0f, 5.0f, 2.0f, 5.0f, 4.0f, 0.0f, 1.0f, 0, -1);
    // Interpolating would divide 5 - 5 by 5 - 5, so the start's height, 2, is the answer.
    EXPECT_FLOAT_EQ(floor.FloorHeight(1, 5.0f), 2.0f);
    Vector3 out;
    Vector3 velocity;
    floor.MoveWithCollision(1, Vector3(4.0f, 2.0f, 0.0f), Vector3(6.0f, 2.0f, 0.0f),
                            Vector3(1.0f, 0.0f, 0.0f), 0.5f, true, out, velocity);
    EXPECT_TRUE(std::isfinite(out.x));
}

TEST(LaneFloorTest, GapsBelowOneHundredthJoinTheFloor)
{
    struct Case
    {
        float gap;
        bool continuous;
    };
    // The limit itself is outside: 0.01 already counts as a gap.
    for (const Case& c : {Case{0.005f, true}, Case{0.01f, false}, Case{0.5f, false}})
    {
        LaneFloor floor;
        // The gap starts at 0, so that it is exactly the float given.
        floor.AddSegment(0, 0.0f, -2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0, -1);
        floor.AddSegment(0, 0.0f, c.gap, 0.0f, 4.0f, 0.0f, 0.0f, 1.0f, 0, -1);
        EXPECT_EQ(floor.IsFloorContinuous(0, -1.0f, 3.0f), c.continuous) << c.gap;
        // From -1 the full 4 leads to x = 3, across the gap, so it comes back whole only when the
        // floor is joined.
        EXPECT_EQ(floor.WalkableDistance(0, -1.0f, 4.0f) == 4.0f, c.continuous) << c.gap;
    }
}

TEST(LaneFloorTest, WalkableDistanceIsSignedAndStopsAtTheStart)
{
    LaneFloor floor;
    floor.AddSegment(0, 0.0f, 1.0f, 0.0f, 8.0f, 0.0f, 0.0f, 1.0f, 0, -1);
    // Walking left from 3 ends at the segment's start, 1, so -10 is cut to -2. At 0.5 there is no
    // floor to stand on, which gives 0.
    EXPECT_FLOAT_EQ(floor.WalkableDistance(0, 3.0f, -10.0f), -2.0f);
    EXPECT_FLOAT_EQ(floor.WalkableDistance(0, 3.0f, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(floor.WalkableDistance(0, 0.5f, 2.0f), 0.0f);
}

TEST(LaneFloorTest, BodiesThatAvoidGapsStopInsideTheEdgeOthersWalkOff)
{
    LaneFloor floor;
    floor.AddSegment(0, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 1.0f, 0, -1);
    Vector3 out;
    Vector3 velocity;
    const Vector3 from(3.9f, 0.0f, 0.0f);
    const Vector3 to(4.2f, 0.0f, 0.0f);
    floor.MoveWithCollision(0, from, to, Vector3(3.0f, 0.0f, 0.0f), 0.0f, true, out, velocity);
    // The body is held 0.001 inside the edge at 4, so it still has floor under it.
    EXPECT_NEAR(out.x, 4.0f - 0.001f, 1e-5f);
    floor.MoveWithCollision(0, from, to, Vector3(3.0f, 0.0f, 0.0f), 0.0f, false, out, velocity);
    EXPECT_FLOAT_EQ(out.x, 4.2f);
}

TEST(LaneFloorTest, AStepOfHalfAUnitStopsABodyAFourTenthsStepDoesNot)
{
    for (const float step : {0.5f, 0.4f})
    {
        LaneFloor floor;
        floor.AddSegment(0, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 1.0f, 0, -1);
        floor.AddSegment(0, 0.0f, 4.0f, step, 8.0f, step, 0.0f, 1.0f, 0, -1);
        Vector3 out;
        Vector3 velocity;
        const bool stopped =
            floor.MoveWithCollision(0, Vector3(3.0f, 0.0f, 0.0f), Vector3(3.8f, 0.0f, 0.0f),
                                    Vector3(3.0f, 0.0f, 0.0f), 0.5f, false, out, velocity);
        // With a half width of 0.5, the body's front would be at 4.3, beyond the step at 4.
        EXPECT_EQ(stopped, step > 0.49f) << step;
        if (stopped)
        {
            // Its front rests against the step: 4 - 0.5.
            EXPECT_FLOAT_EQ(out.x, 3.5f);
            EXPECT_FLOAT_EQ(velocity.x, 0.0f);
        }
    }
}

TEST(LaneFloorTest, BlockedSegmentsAndLanesOutsideTheFourStopTheBody)
{
    LaneFloor floor;
    floor.AddSegment(0, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 1.0f, 0, -1);
    floor.AddSegment(1, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 1.0f, LaneFloor::kFlagBlocked, -1);
    Vector3 out;
    Vector3 velocity;
    // Into the blocked lane: back where it was, no depth speed.
    EXPECT_TRUE(floor.MoveWithCollision(0, Vector3(5.0f, 0.9f, 0.0f), Vector3(5.0f, 1.2f, 0.0f),
                                        Vector3(0.0f, 3.0f, 0.0f), 0.5f, false, out, velocity));
    // 0.9 lies in lane 0 and 1.2 in lane 1, as the border between them is at y = 1.
    EXPECT_FLOAT_EQ(out.y, 0.9f);
    EXPECT_FLOAT_EQ(velocity.y, 0.0f);
    // Off the level's lanes.
    EXPECT_TRUE(floor.MoveWithCollision(0, Vector3(5.0f, -0.9f, 0.0f), Vector3(5.0f, -1.2f, 0.0f),
                                        Vector3(0.0f, -3.0f, 0.0f), 0.5f, false, out, velocity));
    EXPECT_FLOAT_EQ(out.y, -0.9f);
    // A bad lane is refused before anything is read.
    EXPECT_FALSE(floor.MoveWithCollision(9, Vector3(), Vector3(1.0f, 0.0f, 0.0f), Vector3(), 0.5f,
                                         false, out, velocity));
    EXPECT_FALSE(floor.IsNotBlockedAt(1, 5.0f));
    // Not blocked does not mean that there is floor: lane 0 has no segment at 50. Lane 1 has one
    // at 5, but a blocked segment is not walkable.
    EXPECT_TRUE(floor.IsNotBlockedAt(0, 50.0f));
    EXPECT_FALSE(floor.HasWalkableFloorAt(1, 5.0f));
}

TEST(LaneFloorTest, MovedSegmentsAreFoundAtTheirNewPlace)
{
    LaneFloor floor;
    const int32_t a = floor.AddSegment(0, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0, 3);
    floor.AddSegment(0, 0.0f, 5.0f, 0.0f, 7.0f, 0.0f, 0.0f, 1.0f, 0, 3);
    // Takes the segment from 0-2 to 10-12, past the other one at 5-7, so a search cannot lean on
    // the order in which they were added.
    floor.UpdateSegment(a, 10.0f, 1.0f, 1.0f, 2);
    EXPECT_EQ(floor.FindSegment(0, 11.0f), a);
    EXPECT_FLOAT_EQ(floor.FloorHeight(0, 11.0f), 1.0f);
    EXPECT_EQ(floor.SurfaceTypeAt(0, 11.0f), 2);
    // A failed search gives -1, unlike the 0 of a refused AddSegment.
    EXPECT_EQ(floor.FindSegment(0, 1.0f), -1);
    floor.RemoveSegment(a);
    EXPECT_EQ(floor.FindSegment(0, 11.0f), -1);
    EXPECT_EQ(floor.GetSegmentCount(0), 1);
}

TEST(LaneFloorTest, RandomPointsAndClampingStayOnTheSegment)
{
    LaneFloor floor;
    const int32_t h = floor.AddSegment(3, 0.0f, 0.0f, 0.0f, 10.0f, 2.0f, 0.0f, 1.0f, 0, -1);
    Rng rng(4);
    for (int i = 0; i < 50; ++i)
    {
        const Vector3 p = floor.RandomPointInLane(rng, h);
        // Points keep half a unit from both ends, and y is the middle of lane 3: 2 * 3 = 6.
        EXPECT_GE(p.x, 0.5f);
        EXPECT_LE(p.x, 9.5f);
        EXPECT_FLOAT_EQ(p.y, 6.0f);
    }
    // An unknown handle gives x = 0, which the range above rules out for a real point.
    EXPECT_EQ(floor.RandomPointInLane(rng, 12345).x, 0.0f);
    Vector3 point;
    // The margin counts too: -5 is brought to 0 + 1.5.
    ASSERT_TRUE(floor.ClampToSegment(3, h, -5.0f, 1.5f, point));
    EXPECT_FLOAT_EQ(point.x, 1.5f);
    // The lane passed has to be the segment's own, although the handle carries it as well.
    EXPECT_FALSE(floor.ClampToSegment(2, h, 1.0f, 0.0f, point));
}

} // namespace
