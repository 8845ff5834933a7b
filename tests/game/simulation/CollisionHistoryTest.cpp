/*
 * Checks which collision groups meet, how far back a body's position can be asked for, and which
 * bodies a box or body query returns and in what order. The tests work on a bare
 * CollisionHistoryWorld or on the group tables, without a simulation, so positions are recorded by
 * hand.
 */
#include "game/simulation/CollisionHistory.h"

#include <gtest/gtest.h>

namespace
{

const Vector3 kHalf(0.5f, 0.5f, 0.5f);

TEST(CollisionHistoryTest, GroupTablesBothWaysAndOutOfRange)
{
    struct Case
    {
        int32_t a;
        int32_t b;
        bool collide;
    };
    // Pairs are tried in both orders because the answer must be symmetric. Group 0 meets nothing,
    // and numbers outside the table answer false.
    for (const Case& c : {Case{1, 5, true}, Case{5, 1, true}, Case{2, 3, false}, Case{6, 1, true},
                          Case{6, 5, false}, Case{0, 1, false}, Case{22, 11, true},
                          Case{23, 1, false}, Case{-1, 1, false}, Case{1, 40, false}})
    {
        EXPECT_EQ(CollisionGroupsCollide(c.a, c.b), c.collide) << c.a << "," << c.b;
    }
    EXPECT_EQ(GetAttackHitMask(0), 0u);
    EXPECT_EQ(GetAttackHitMask(4), 0u);
    EXPECT_EQ(GetAttackHitMask(-1), 0u);
    // Each mask bit stands for the group of that number: side 2 hits group 20, side 3 does not.
    EXPECT_NE(GetAttackHitMask(2) & (1u << 20), 0u);
    EXPECT_EQ(GetAttackHitMask(3) & (1u << 20), 0u);
}

TEST(CollisionHistoryTest, RewindingAnswersTheOldestPositionStillHeld)
{
    CollisionHistoryWorld world;
    const int32_t body = world.AddBody(Vector3(0.0f, 0.0f, 0.0f), kHalf, 1, nullptr, 0);
    EXPECT_EQ(body, 100);
    for (int32_t i = 1; i <= 10; ++i)
    {
        world.RecordPosition(body, Vector3(static_cast<float>(i), 0.0f, 0.0f), true);
    }
    // Asked further back than recorded: the oldest held.
    EXPECT_FLOAT_EQ(world.GetPosition(body, -30).x, 0.0f);
    EXPECT_FLOAT_EQ(world.GetPosition(body, -3).x, 7.0f);
    for (int32_t i = 11; i <= 100; ++i)
    {
        world.RecordPosition(body, Vector3(static_cast<float>(i), 0.0f, 0.0f), true);
    }
    // Sixty positions are held, 41 to 100, so the oldest is 59 steps back and anything earlier
    // answers 41 as well.
    EXPECT_FLOAT_EQ(world.GetPosition(body, -60).x, 41.0f);
    EXPECT_FLOAT_EQ(world.GetPosition(body, -70).x, 41.0f);
    EXPECT_FLOAT_EQ(world.GetPosition(body, 0).x, 100.0f);
    // Without history only the newest answers.
    world.RecordPosition(body, Vector3(200.0f, 0.0f, 0.0f), false);
    EXPECT_FLOAT_EQ(world.GetPosition(body, -20).x, 200.0f);
}

TEST(CollisionHistoryTest, QueriesFilterSortAndSkipTheBodysOwnEntity)
{
    CollisionHistoryWorld world;
    // Made-up addresses that serve only as identities; nothing may dereference them.
    Entity* const e1 = reinterpret_cast<Entity*>(0x10);
    Entity* const e2 = reinterpret_cast<Entity*>(0x20);
    Entity* const e3 = reinterpret_cast<Entity*>(0x30);
    world.AddBody(Vector3(3.0f, 0.0f, 0.0f), kHalf, 5, e1, 1);
    world.AddBody(Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 0.5f, 0.5f), 1, e2, 2);
    const int32_t third = world.AddBody(Vector3(2.0f, 0.0f, 0.0f), kHalf, 2, e3, 3);
    // Groups 2 and 3 never meet; the same entity's other part is skipped.
    world.AddBody(Vector3(2.0f, 0.0f, 0.0f), kHalf, 3, reinterpret_cast<Entity*>(0x40), 4);
    world.AddBody(Vector3(2.0f, 0.0f, 0.0f), kHalf, 5, e3, 5);
    std::vector<CollisionHit> hits;
    world.QueryBoxSorted(Vector3(2.0f, 0.0f, 0.0f), Vector3(2.0f, 1.0f, 1.0f), GetAttackHitMask(1),
                         true, hits, 0);
    // Two bodies of e3 lie in the box, yet it is listed once. Sorted from the left, e2 comes first
    // because its left edge is at 1 - 1 = 0.
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].entity, e2);
    EXPECT_FLOAT_EQ(hits[0].contactX, 0.0f);
    EXPECT_EQ(hits[1].entity, e3);
    EXPECT_EQ(hits[2].entity, e1);
    world.QueryBoxSorted(Vector3(2.0f, 0.0f, 0.0f), Vector3(2.0f, 1.0f, 1.0f), GetAttackHitMask(1),
                         false, hits, 0);
    EXPECT_EQ(hits[0].entity, e1);
    world.QueryBody(third, hits, 0);
    // Touching counts as overlap: this body ends at 2.5, exactly where e1's begins.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].entity, e1);
    EXPECT_EQ(hits[1].entity, e2);
    EXPECT_FLOAT_EQ(world.LargestOverlapHalfWidth(Vector3(2.0f, 0.0f, 0.0f), kHalf, 1u << 1, 0),
                    1.0f);
    // Group 0 meets nothing, so the body overlaps nothing although it has not moved.
    world.SetGroup(third, 0);
    EXPECT_FALSE(world.BodyOverlapsAny(third, 0));
    world.RemoveBody(third);
    EXPECT_FALSE(world.HasBody(third));
    // Handles are not reused: the five bodies took 100 to 104, and removing 102 does not free its
    // number.
    EXPECT_EQ(world.AddBody(Vector3(), kHalf, 1, nullptr, 0), 105);
}

} // namespace
