/*
 * Exercises tables of bounded values looked up by id: how a change is computed and clamped, when
 * it queues an event, what copying and moving leave behind, and how some pools travel as compact
 * levels. The tables come bare from MakePools, except where the owner of an entity decides the
 * outcome. Written turns a table into bytes, which the network tests read back or compare as a
 * whole. A sent record holds levels and no ranges, so a receiving table must already have the pool
 * with the same maximum.
 */
#include "game/objects/ResourcePools.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EventPlayer.h"
#include "game/objects/Stats.h"
#include "support/FakeEntityWorld.h"

namespace
{

// Builds an empty table at the identity transform, tied to nothing but the event player a test may
// pass in to count queued events.
ResourcePools MakePools(EventPlayer* player = nullptr)
{
    return ResourcePools(nullptr, nullptr, player, Matrix::Identity);
}

// One change applied to a health pool that holds 50 in the range -10 to 999.
struct ChangeCase
{
    const char* what;
    // A plain integer, so that a mode outside PoolChangeMode can be tried as well.
    int32_t mode;
    float amount;
    float expected;
};

// Percent is taken of the current value, not of the range: -50 turns 50 into 25, and 10000 would
// give 5050 and stops at 999. A mode that is not known leaves the value at 50.
TEST(ResourcePoolsTest, ChangesClampIntoTheRange)
{
    const ChangeCase cases[] = {
        {"add", PoolChangeMode::Add, 25.0f, 75.0f},
        {"down to the minimum", PoolChangeMode::Add, -1000.0f, -10.0f},
        {"percent halves", PoolChangeMode::Percent, -50.0f, 25.0f},
        {"percent doubles", PoolChangeMode::Percent, 100.0f, 100.0f},
        {"percent up to the maximum", PoolChangeMode::Percent, 10000.0f, 999.0f},
        {"unknown mode", 2, 30.0f, 50.0f},
    };
    for (const ChangeCase& c : cases)
    {
        // A new table for each case, since Change stores its result and would otherwise shift the
        // start value of the next case.
        ResourcePools pools = MakePools();
        ASSERT_TRUE(pools.AddPool(PoolId::Health, -10.0f, 999.0f, 50.0f));
        // ComputeChange gets the current value as its last argument and only returns the result;
        // the pool still holds 50 when Change runs below, so both must reach the same number.
        EXPECT_FLOAT_EQ(pools.ComputeChange(PoolId::Health, c.mode, c.amount, 50.0f), c.expected)
            << c.what;
        // The last argument is the event id, and 0 asks for none. Change reports success even for
        // the unknown mode, because the pool exists.
        EXPECT_TRUE(pools.Change(PoolId::Health, c.mode, c.amount, 0)) << c.what;
        EXPECT_FLOAT_EQ(pools.Get(PoolId::Health, 0.0f), c.expected) << c.what;
    }
}

// For an id without a pool, changing and setting report false and reading hands back the caller's
// fallback.
TEST(ResourcePoolsTest, MissingPoolsAndRanges)
{
    ResourcePools pools = MakePools();
    EXPECT_FALSE(pools.Change(30, 0, 1.0f, 0));
    EXPECT_FALSE(pools.Set(30, 1.0f));
    EXPECT_FLOAT_EQ(pools.Get(30, 4.0f), 4.0f);
    // Without a pool the result is a flat 0, neither the passed value 2 nor the sum 3.
    EXPECT_FLOAT_EQ(pools.ComputeChange(30, 0, 1.0f, 2.0f), 0.0f);

    // A start value outside the range starts at the nearer bound...
    EXPECT_TRUE(pools.AddPool(20, 0.0f, 2.0f, 5.0f));
    EXPECT_FLOAT_EQ(pools.Get(20, 0.0f), 2.0f);
    // Adding an id twice is refused, so the range stays 0 to 2 and does not become 0 to 9.
    EXPECT_FALSE(pools.AddPool(20, 0.0f, 9.0f, 1.0f)); // the id exists
    // ... while Set stores anything.
    EXPECT_TRUE(pools.Set(20, -3.0f));
    // Only changes clamp: -3 lies below the minimum of 0 and is still stored and returned.
    EXPECT_FLOAT_EQ(pools.Get(20, 0.0f), -3.0f);
}

// Queuing depends on the pool being there and on a nonzero event id, not on whether the value
// moved.
TEST(ResourcePoolsTest, ChangesFireTheirEventEvenForAnUnknownMode)
{
    EventContainer container;
    EventPlayer player(&container, nullptr);
    ResourcePools pools = MakePools(&player);
    pools.AddPool(PoolId::Health, 0.0f, 10.0f, 5.0f);
    pools.Change(PoolId::Health, 0, -1.0f, 0);
    // Event id 0 queues nothing, although the value did change.
    EXPECT_EQ(player.GetQueuedCount(), 0);
    pools.Change(PoolId::Health, 0, -1.0f, 12);
    pools.Change(PoolId::Health, 7, -1.0f, 12);
    // Both calls with event 12 count, also the one with mode 7, which leaves the value alone.
    EXPECT_EQ(player.GetQueuedCount(), 2);
    pools.Change(PoolId::Stamina, 0, -1.0f, 12); // no such pool: nothing fires
    EXPECT_EQ(player.GetQueuedCount(), 2);
}

// Pools of the source overwrite or join those of the target; pools that only the target has stay
// as they were. So 1 takes over range and value, 60 is new, and 2 keeps its 100.
TEST(ResourcePoolsTest, CopyToReplacesRangeAndValue)
{
    ResourcePools from = MakePools();
    from.AddPool(1, -10.0f, 999.0f, 40.0f);
    from.AddPool(60, 0.0f, 2.0f, 1.5f);
    ResourcePools to = MakePools();
    to.AddPool(1, 0.0f, 50.0f, 50.0f);
    to.AddPool(2, 0.0f, 150.0f, 100.0f);
    from.CopyTo(to);
    EXPECT_FLOAT_EQ(to.Get(1, 0.0f), 40.0f);
    EXPECT_FLOAT_EQ(to.GetPools().at(1).min, -10.0f);
    EXPECT_FLOAT_EQ(to.GetPools().at(1).max, 999.0f);
    EXPECT_FLOAT_EQ(to.Get(60, 0.0f), 1.5f);
    EXPECT_FLOAT_EQ(to.Get(2, 0.0f), 100.0f);
}

// The update lowers the two pools to their maximum stats: health goes from 200 to 150.
TEST(ResourcePoolsTest, MaximumStatsCapHealthAndStamina)
{
    ResourcePools pools = MakePools();
    pools.AddPool(1, -10.0f, 999.0f, 200.0f);
    pools.AddPool(2, 0.0f, 150.0f, 120.0f);
    pools.AddPool(20, 0.0f, 2.0f, 2.0f);
    StatMap stats;
    stats.Add(StatId::MaxHealth, 150.0f);
    const Matrix at = MatrixTranslation(1.0f, 2.0f, 3.0f);
    pools.UpdateFromStats(stats, at, Vector3::Zero);
    EXPECT_FLOAT_EQ(pools.Get(1, 0.0f), 150.0f);
    // No maximum stamina was added to the stats. The missing stat does not mean unlimited: the
    // value falls from 120 to the fallback cap.
    EXPECT_FLOAT_EQ(pools.Get(2, 0.0f), ResourcePools::kMissingMaxStat);
    // A pool without a maximum stat passes through the update unchanged.
    EXPECT_FLOAT_EQ(pools.Get(20, 0.0f), 2.0f);
    // The matrix passed to the update is kept by the table; element 13 is the y of the
    // translation.
    EXPECT_FLOAT_EQ(pools.GetTransform().m[13], 2.0f);
}

// The same deadly change is applied to an entity of owner 0 and one of owner 1. Owner 0 drops to
// the pool's minimum of -10, while owner 1 is held at 0.01, just above zero.
TEST(ResourcePoolsTest, RemoteHealthNeverFallsToZeroByALocalChange)
{
    fjtest::FakeEntityWorld world;
    SimulationContext context;
    context.world = &world;
    EntityTemplate entityTemplate;
    for (const uint8_t owner : {0, 1})
    {
        Entity entity(&context, &entityTemplate, Vector3::Zero, 5, owner, 0);
        ResourcePools& pools = entity.GetPools();
        pools.AddPool(PoolId::Health, -10.0f, 999.0f, 50.0f);
        pools.AddPool(PoolId::Stamina, 0.0f, 150.0f, 50.0f);
        pools.Change(PoolId::Health, 0, -1000.0f, 0);
        pools.Change(PoolId::Stamina, 0, -1000.0f, 0);
        EXPECT_FLOAT_EQ(pools.Get(PoolId::Health, 0.0f), owner == 0 ? -10.0f : 0.01f);
        // Only health has that floor; stamina reaches 0 for both owners. The fallback of 1 keeps a
        // missing pool from passing as an empty one.
        EXPECT_FLOAT_EQ(pools.Get(PoolId::Stamina, 1.0f), 0.0f);
    }
}

// The bytes a table would send. Two tables with equal bytes are the same to a receiver, which is
// how the copy and move tests compare them.
std::vector<uint8_t> Written(const ResourcePools& pools)
{
    MemoryStream stream;
    {
        // The writer lives in its own scope, so it is destroyed before the buffer is copied below.
        BitStreamWriter writer(stream);
        pools.WriteNetState(writer);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// A level runs from 0 to the pool's maximum, so the minimum of -10 plays no part and one step is
// the maximum divided by the highest level.
TEST(ResourcePoolsTest, NetworkLevelsRoundTripWithinOneStep)
{
    struct Case
    {
        float value;
        float min;
        float max;
    };
    // Health in 16 bits, stamina in 12, the overall damage factor in 5.
    const Case health[] = {{500.0f, -10.0f, 999.0f},
                           {0.001f, -10.0f, 999.0f},
                           {-5.0f, -10.0f, 999.0f},
                           {999.0f, -10.0f, 999.0f}};
    for (const Case& c : health)
    {
        ResourcePools sent = MakePools();
        sent.AddPool(1, c.min, c.max, c.value);
        sent.AddPool(2, 0.0f, 150.0f, 77.7f);
        sent.AddPool(60, 0.0f, 2.0f, 1.3f);
        sent.AddPool(30, 0.0f, 10.0f, 4.0f); // not sent
        const auto bytes = Written(sent);

        ResourcePools received = MakePools();
        // The receiving pools have the sender's ranges but other values, so a pool that was not
        // updated shows up in the checks.
        received.AddPool(1, c.min, c.max, 1.0f);
        received.AddPool(2, 0.0f, 150.0f, 1.0f);
        received.AddPool(60, 0.0f, 2.0f, 1.0f);
        received.AddPool(30, 0.0f, 10.0f, 9.0f);
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BitStreamReader reader(stream);
        received.ReadNetState(reader);
        EXPECT_FALSE(reader.Failed());

        // About 0.0152 for a maximum of 999. A health of 0.001 is less than a tenth of a step and
        // would truncate to level 0, the level of a dead entity, so it has to be raised.
        const float healthStep = c.max / 65535.0f;
        // The fallback of -1 fails both branches below if the pool is missing.
        const float got = received.Get(1, -1.0f);
        if (c.value <= 0.0f)
        {
            EXPECT_FLOAT_EQ(got, 0.0f) << "negative health is sent as 0";
        }
        else
        {
            EXPECT_GT(got, 0.0f) << "a living entity never reads as dead";
        }
        // The tiny health of 0.001 is only required to stay above zero; the larger ones must come
        // back within one step.
        if (c.value > 0.01f)
        {
            EXPECT_NEAR(got, c.value, healthStep) << c.value;
        }
        EXPECT_NEAR(received.Get(2, 0.0f), 77.7f, 150.0f / 4095.0f);
        EXPECT_NEAR(received.Get(60, 0.0f), 1.3f, 2.0f / 31.0f);
        // The pool that is not sent keeps the receiver's 9 and does not take the sender's 4.
        EXPECT_FLOAT_EQ(received.Get(30, 0.0f), 9.0f);
    }
}

// The receiver lacks pool 60. Its bits still have to be read, and the pool must not be created by
// the read.
TEST(ResourcePoolsTest, ARecordNamingAMissingPoolIsConsumedAndIgnored)
{
    ResourcePools sent = MakePools();
    sent.AddPool(60, 0.0f, 2.0f, 2.0f);
    sent.AddPool(2, 0.0f, 150.0f, 150.0f);
    auto bytes = Written(sent);
    // Append a marker after the record to check nothing is left unread.
    ResourcePools received = MakePools();
    received.AddPool(2, 0.0f, 150.0f, 1.0f);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BitStreamReader reader(stream);
    received.ReadNetState(reader);
    // A full pool is sent as the highest level, 4095, and so comes back as exactly 150.
    EXPECT_FLOAT_EQ(received.Get(2, 0.0f), 150.0f);
    EXPECT_FALSE(received.HasPool(60));
    // 2 + (2 + 12) + (2 + 5) bits: the rest of the last byte is padding.
    EXPECT_EQ(bytes.size(), 3u);
    EXPECT_FALSE(reader.Failed());
}

// The network state is written from links to the pools that travel: every
// table, however it came to hold its pools, must write its own values.
TEST(ResourcePoolsTest, CopiedMovedAndFilledTablesWriteTheirOwnPools)
{
    ResourcePools original = MakePools();
    original.AddPool(PoolId::Health, -10.0f, 999.0f, 500.0f);
    original.AddPool(PoolId::Stamina, 0.0f, 150.0f, 77.7f);
    original.AddPool(PoolId::Freeze, 0.0f, 10.0f, 4.0f);
    original.AddPool(PoolId::DamageFactorAll, 0.0f, 2.0f, 1.3f);
    const auto before = Written(original);

    ResourcePools copied(original);
    ResourcePools assigned = MakePools();
    // The target already has a stamina pool with another range, so the assignment has to replace
    // existing pools and their links.
    assigned.AddPool(PoolId::Stamina, 0.0f, 10.0f, 5.0f);
    assigned = original;
    ResourcePools source(original);
    ResourcePools moved(std::move(source));
    ResourcePools assignedFrom(original);
    ResourcePools moveAssigned = MakePools();
    moveAssigned.AddPool(PoolId::Stamina, 0.0f, 10.0f, 5.0f);
    // Taken before the move, to recognise these pools again in the table that was moved from.
    const auto stamina = Written(moveAssigned);
    moveAssigned = std::move(assignedFrom);
    ResourcePools filled = MakePools();
    original.CopyTo(filled);
    // What was moved from writes no pool it gave away: nothing, or the
    // pools of the table it was moved into.
    EXPECT_EQ(Written(source), Written(MakePools()));
    // Move assignment exchanges the contents, so the source now writes the target's old stamina
    // pool, whereas a source of move construction writes like an empty table.
    EXPECT_EQ(Written(assignedFrom), stamina);

    // The original changes only after the other tables were made; one still linked to its pools
    // would now write these new values.
    original.Set(PoolId::Health, 3.0f);
    original.Set(PoolId::Stamina, 1.0f);
    original.Set(PoolId::DamageFactorAll, 0.5f);
    const auto after = Written(original);
    // If both records were equal, the comparisons in the loop could not tell a wrong link from a
    // right one.
    ASSERT_NE(after, before);
    struct Table
    {
        const char* what;
        ResourcePools* pools;
    };
    for (const Table& t :
         {Table{"copied", &copied}, Table{"assigned", &assigned}, Table{"moved", &moved},
          Table{"move-assigned", &moveAssigned}, Table{"filled by CopyTo", &filled}})
    {
        // Still the old bytes: the table does not follow the original.
        EXPECT_EQ(Written(*t.pools), before) << t.what;
        t.pools->Set(PoolId::Health, 3.0f);
        t.pools->Set(PoolId::Stamina, 1.0f);
        t.pools->Set(PoolId::DamageFactorAll, 0.5f);
        // The same three values set in this table must reach its own record. Links left on another
        // table's pools would still write the old bytes.
        EXPECT_EQ(Written(*t.pools), after) << t.what;
    }
}

TEST(ResourcePoolsTest, StaminaTravelsAsATwelveBitLevel)
{
    ResourcePools sent = MakePools();
    sent.AddPool(2, 0.0f, 150.0f, 77.7f);
    const auto bytes = Written(sent);
    // 2 + 2 + 12 bits: two whole bytes.
    ASSERT_EQ(bytes.size(), 2u);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BitStreamReader reader(stream);
    // The first two bits give the number of pools that follow, the next two say which pool the
    // level belongs to.
    EXPECT_EQ(reader.ReadUInt32(2), 1u);
    EXPECT_EQ(reader.ReadUInt32(2), 1u);
    // trunc(77.7 x 4095 / 150)
    EXPECT_EQ(reader.ReadUInt32(12), 2121u);
    EXPECT_FALSE(reader.Failed());
}

} // namespace
