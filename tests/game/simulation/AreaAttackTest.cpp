/*
 * Plays area attacks in a small simulation and checks who is hit, how often and how hard. Records
 * are turned into bytes and read back as descriptions, which go to the simulation's attack
 * manager; stepping the simulation then carries the sweep out, and the results are read from the
 * targets' hit counts and health. Most tests spawn bodies, step, start an attack and step again
 * before checking, since damage is dealt only as the simulation runs.
 */
#include "game/simulation/AreaAttack.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/EntityManager.h"
#include "support/KitSimulationTest.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using namespace fjtest;
using namespace formats;

// Goes through the byte form because reading is what derives stepDistance and crc. A failed read
// is reported but does not stop the test, so the caller still gets a description back.
AreaAttackDescription Describe(const AreaAttackRecord& record)
{
    const std::vector<uint8_t> bytes = BuildAreaAttackDescription(record);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    AreaAttackDescription description;
    EXPECT_TRUE(description.Read(reader));
    return description;
}

// Hands back Read's verdict without expecting success, for records that must be refused.
bool Reads(const AreaAttackRecord& record)
{
    const std::vector<uint8_t> bytes = BuildAreaAttackDescription(record);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    AreaAttackDescription description;
    return description.Read(reader);
}

// The critical flag only permits a critical hit; whether one happens is up to the attacker's
// chance.
DamageListRecord Hurt(float amount, bool critical = false)
{
    DamageListRecord damage;
    damage.entries.push_back({10, 0, amount, 0.0f, 0});
    damage.critical = critical;
    return damage;
}

class AreaAttackTest : public KitSimulationTest
{
protected:
    // Strikes for side 1. A test that needs another side calls SpawnAreaAttack itself.
    void Attack(const AreaAttackDescription& description, Entity* attacker, const Vector3& at,
                bool right = true)
    {
        simulation->GetAreaAttacks().SpawnAreaAttack(description, at, right, attacker->GetId(),
                                                     attacker->GetId(), 1, false);
    }
};

// Every pulse keeps a hit set for the attack's life, so a broken file's
// pulse count (a fuzzer's 400 million) must be refused at reading, not
// allocated when the attack starts.
TEST(AreaAttackDescriptionTest, APulseCountOutsideItsRangeIsRefused)
{
    // Each end of the range is paired with its neighbour outside: 0 with -1, and the maximum with
    // the maximum + 1.
    const struct
    {
        int32_t pulses;
        bool reads;
    } cases[] = {{0, true},
                 {1, true},
                 {AreaAttackDescription::kMaxPulseCount, true},
                 {-1, false},
                 {AreaAttackDescription::kMaxPulseCount + 1, false},
                 {400'000'000, false}};
    for (const auto& c : cases)
    {
        AreaAttackRecord record;
        record.pulseCount = c.pulses;
        EXPECT_EQ(Reads(record), c.reads) << c.pulses;
    }
}

TEST_F(AreaAttackTest, DescriptionsDeriveTheirStepAndInternByTheirBytes)
{
    AreaAttackRecord record;
    record.damage = Hurt(7.0f);
    const AreaAttackDescription a = Describe(record);
    // Length / 60 steps a second / duration: 5 units in 0.01 s make about 8.33 a step, more than
    // the whole length.
    EXPECT_NEAR(a.stepDistance, 5.0f / 60.0f / 0.01f, 1e-3f);
    // Counted after the first read, so an unchanged count shows that equal bytes share one entry.
    const int32_t count = GetInternedAreaAttackDescriptionCount();
    const AreaAttackDescription b = Describe(record);
    EXPECT_EQ(a.crc, b.crc);
    EXPECT_EQ(GetInternedAreaAttackDescriptionCount(), count);
    EXPECT_EQ(FindAreaAttackDescription(a.crc).damage.entries.size(), 1u);
    // A crc that was never read answers with a description that has no damage entries.
    EXPECT_EQ(FindAreaAttackDescription(0xDEADBEEF).damage.entries.size(), 0u);
    // No time to travel: the whole length in one step, no division by zero.
    record.duration = 0.0f;
    EXPECT_FLOAT_EQ(Describe(record).stepDistance, 5.0f);
    record.duration = -1.0f;
    EXPECT_FLOAT_EQ(Describe(record).stepDistance, 5.0f);
}

TEST_F(AreaAttackTest, ASweepHitsEachTargetOncePerPulseAcrossLanes)
{
    Entity* player = Spawn(SimulationKit::kPlayer, Vector3(18.0f, 2.0f, 0.0f));
    Entity* near = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.0f));
    Entity* side = Spawn(SimulationKit::kGrunt, Vector3(20.5f, 4.0f, 0.0f));
    Entity* far = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 6.0f, 0.0f));
    Step(20);
    AreaAttackRecord record;
    record.kind = AreaAttackDescription::kKindBothWays;
    record.length = 8.0f;
    record.duration = 0.2f;
    // Lanes lie 2 units of y apart, so a reach of 1 from y 2 takes in the grunt at 4 but not the
    // one at 6.
    record.laneReach = 1;
    record.pulseCount = 2;
    record.pulseInterval = 0.25f;
    record.damage = Hurt(5.0f);
    Attack(Describe(record), player, Vector3(19.5f, 2.0f, 0.0f));
    Step(60);
    // One hit per pulse, however many steps the sweep spends on the target. Two pulses of 5 take
    // the grunt from 50 health to 40, and two targets hit twice make the combo of 4.
    EXPECT_EQ(HealthOf(near)->hits, 2);
    EXPECT_EQ(HealthOf(side)->hits, 2);
    EXPECT_EQ(HealthOf(far)->hits, 0);
    EXPECT_EQ(HealthOf(player)->hits, 0);
    EXPECT_FLOAT_EQ(near->GetPools().Get(PoolId::Health, 0.0f), 40.0f);
    EXPECT_EQ(static_cast<KitPlayer*>(player->GetExtension(80))->comboHits, 4);
    EXPECT_EQ(simulation->GetAreaAttacks().GetLiveCount(), 0);
}

TEST_F(AreaAttackTest, EachLaneSegmentStopsAfterItsMaximumHits)
{
    Entity* player = Spawn(SimulationKit::kPlayer, Vector3(16.0f, 2.0f, 0.0f));
    // Three in a row in the attacker's lane, two in the next.
    std::vector<Entity*> row;
    for (const float x : {18.0f, 20.0f, 22.0f})
    {
        row.push_back(Spawn(SimulationKit::kGrunt, Vector3(x, 2.0f, 0.0f)));
    }
    Entity* sideNear = Spawn(SimulationKit::kGrunt, Vector3(18.5f, 4.0f, 0.0f));
    Entity* sideFar = Spawn(SimulationKit::kGrunt, Vector3(21.5f, 4.0f, 0.0f));
    Step(20);
    AreaAttackRecord record;
    // The whole length in one step: one pass meets all three.
    record.length = 8.0f;
    record.duration = 0.01f;
    record.laneReach = 1;
    // The limit is kept per lane. Shared between lanes, it would allow 2 hits in all instead of
    // the 4 expected below.
    record.maxHitsPerLane = 2;
    record.damage = Hurt(5.0f);
    Attack(Describe(record), player, Vector3(16.5f, 2.0f, 0.0f));
    Step(60);
    // The two nearest in the attacker's lane; both in the next lane, which
    // counts its own hits.
    EXPECT_EQ(HealthOf(row[0])->hits, 1);
    EXPECT_EQ(HealthOf(row[1])->hits, 1);
    // The sweep runs from 16.5 to 24.5, so the grunt at 22 is within reach and only the limit
    // spares it.
    EXPECT_EQ(HealthOf(row[2])->hits, 0);
    EXPECT_EQ(HealthOf(sideNear)->hits, 1);
    EXPECT_EQ(HealthOf(sideFar)->hits, 1);
    EXPECT_EQ(simulation->GetAreaAttacks().GetLiveCount(), 0);
}

// Players are blockers too. A sweep that starts on its attacker's body runs
// on through it, and stops at the next player in its way.
TEST_F(AreaAttackTest, ABlockerStoppedSweepRunsThroughItsOwnAttackerToTheNextBlocker)
{
    Entity* player = Spawn(SimulationKit::kPlayer, Vector3(18.0f, 2.0f, 0.0f));
    Entity* near = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.0f));
    // The player that has to stop the sweep. If it failed to spawn, the sweep would run on to the
    // grunt beyond.
    ASSERT_NE(Spawn(SimulationKit::kPlayer, Vector3(22.0f, 2.0f, 0.0f)), nullptr);
    Entity* beyond = Spawn(SimulationKit::kGrunt, Vector3(24.0f, 2.0f, 0.0f));
    Step(20);
    AreaAttackRecord record;
    // About a quarter of a unit a frame: the front meets each body in turn.
    record.length = 8.0f;
    record.duration = 0.5f;
    record.stopAtBlockers = true;
    record.damage = Hurt(5.0f);
    // From x 18 a length of 8 reaches 26, so only the player at 22 keeps the grunt at 24 from
    // being hit.
    Attack(Describe(record), player, player->GetPosition());
    Step(60);
    EXPECT_EQ(HealthOf(player)->hits, 0);
    EXPECT_EQ(HealthOf(near)->hits, 1);
    EXPECT_EQ(HealthOf(beyond)->hits, 0);
    EXPECT_EQ(simulation->GetAreaAttacks().GetLiveCount(), 0);
}

TEST_F(AreaAttackTest, DamageIsScaledByTheAttackerWithSeededCriticals)
{
    Entity* player = Spawn(SimulationKit::kPlayer, Vector3(18.0f, 2.0f, 0.0f));
    Entity* grunt = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.0f));
    Step(20);
    player->GetStats().Add(StatId::AttackFactorFirst, 2.0f);
    player->GetStats().Add(StatId::CriticalChance, 100.0f);
    // A fixed seed makes the roll the same on every run.
    SeedCriticalRoll(9);
    AreaAttackRecord record;
    record.damage = Hurt(5.0f, true);
    Attack(Describe(record), player, Vector3(18.5f, 2.0f, 0.0f));
    Step(5);
    // 5 x attack factor 2 x the critical multiplier.
    EXPECT_TRUE(HealthOf(grunt)->lastCritical);
    EXPECT_FLOAT_EQ(grunt->GetPools().Get(PoolId::Health, 0.0f),
                    50.0f - 10.0f * kit.Settings()->criticalMultiplier);
    // A critical chance of 0 never hits critically.
    player->GetStats().Invalidate();
    Entity* other = Spawn(SimulationKit::kPlayer, Vector3(18.0f, 2.0f, 0.0f));
    Step(2);
    other->GetStats().Add(StatId::CriticalChance, 0.0f);
    Attack(Describe(record), other, Vector3(18.5f, 2.0f, 0.0f));
    Step(5);
    // The first strike left this flag true, so false also shows that the second strike landed.
    EXPECT_FALSE(HealthOf(grunt)->lastCritical);
}

TEST_F(AreaAttackTest, EnemyDamageGrowsWithDifficulty)
{
    voyage.difficulty = 7;
    Entity* grunt = Spawn(SimulationKit::kGrunt, Vector3(18.0f, 2.0f, 0.0f));
    Entity* player = Spawn(SimulationKit::kPlayer, Vector3(20.0f, 2.0f, 0.0f));
    Step(20);
    AreaAttackRecord record;
    record.damage = Hurt(2.0f);
    // Called directly because the grunt strikes for side 2, not for the players' side 1.
    simulation->GetAreaAttacks().SpawnAreaAttack(Describe(record), Vector3(18.5f, 2.0f, 0.0f), true,
                                                 grunt->GetId(), grunt->GetId(), 2, false);
    Step(5);
    // At difficulty 7 the factor is 5, so 2 damage takes 10 from the player's 100 health.
    EXPECT_FLOAT_EQ(player->GetPools().Get(PoolId::Health, 0.0f), 100.0f - 10.0f);
    EXPECT_FLOAT_EQ(GetDifficultyFactor(-2), 1.0f);
    EXPECT_FLOAT_EQ(GetDifficultyFactor(2), 3.0f);
}

TEST_F(AreaAttackTest, ARewoundAttackHitsWhereTheTargetWas)
{
    Entity* player = Spawn(SimulationKit::kPlayer, Vector3(20.0f, 0.0f, 0.0f));
    Entity* grunt = Spawn(SimulationKit::kGrunt, Vector3(23.5f, 2.0f, 0.0f));
    Step(20);
    // The grunt walks 4 units left in 30 steps, out of the strike's reach.
    for (int i = 0; i < 30; ++i)
    {
        // 8 units a second over 30 of 60 steps is 4 units, from 23.5 to about 19.5. The velocity
        // is set anew before each step to hold that speed.
        BodyOf(grunt)->SetVelocityX(-8.0f);
        Step(1);
    }
    // The strike covers x 21.5 to 24.5. Were the grunt still inside it, the miss below could not
    // be expected.
    ASSERT_LT(grunt->GetPosition().x, 20.5f);
    AreaAttackRecord record;
    record.length = 3.0f;
    record.damage = Hurt(1.0f);
    const AreaAttackDescription description = Describe(record);
    // Seen now, the strike misses.
    Attack(description, player, Vector3(21.5f, 2.0f, 0.0f));
    Step(3);
    EXPECT_EQ(HealthOf(grunt)->hits, 0);
    // Replayed as a peer's start 30 steps late, it hits where the peer saw it.
    AreaAttackBlock block;
    block.counter = 1;
    AreaAttackStartRecord start;
    // The record names its description by crc, so that description must already have been read
    // here, which Describe did above.
    start.descriptionCrc = description.crc;
    start.position = Vector3(21.5f, 2.0f, 0.0f);
    start.attackerId = player->GetId();
    start.side = 1;
    block.records.push_back(start);
    // The grunt stood at 23.5 before its 30 steps of walking and the 3 steps after the first
    // strike, so the start is dated 33 steps back.
    simulation->GetAreaAttacks().ApplyBlock(block, 0, -33);
    Step(3);
    EXPECT_EQ(HealthOf(grunt)->hits, 1);
}

TEST_F(AreaAttackTest, StartRecordsAreWrittenNewestFirstAndExpire)
{
    Entity* player = Spawn(SimulationKit::kPlayer, Vector3(10.0f, 2.0f, 0.0f));
    Step(1);
    AreaAttackRecord record;
    for (int32_t i = 0; i < 20; ++i)
    {
        // Each attack gets its own length, hence its own description, and starts 0.1 further right
        // than the last, so x tells the order of the starts.
        record.length = 1.0f + static_cast<float>(i);
        Attack(Describe(record), player, Vector3(10.0f + static_cast<float>(i) * 0.1f, 2.0f, 0.0f));
    }
    const auto& records = simulation->GetAreaAttacks().GetStartRecords();
    ASSERT_EQ(records.size(), 20u);
    EXPECT_GT(records[0].position.x, records[1].position.x);
    EXPECT_EQ(simulation->GetAreaAttacks().GetStartCounter(), 20u);
    // No further attack starts, so the passing of steps alone has to clear the records.
    Step(62);
    EXPECT_TRUE(simulation->GetAreaAttacks().GetStartRecords().empty());
}

TEST_F(AreaAttackTest, AnAttackOfNoKnownSideStartsNowhere)
{
    Entity* player = Spawn(SimulationKit::kPlayer, Vector3(10.0f, 2.0f, 0.0f));
    Step(1);
    AreaAttackManager& attacks = simulation->GetAreaAttacks();
    // Sides -1 and 4 have an empty hit mask (see CollisionHistoryTest), so such an attack could
    // hit nothing.
    for (const int32_t side : {-1, 4, 5})
    {
        attacks.SpawnAreaAttack(Describe(AreaAttackRecord()), player->GetPosition(), true,
                                player->GetId(), player->GetId(), side, false);
    }
    EXPECT_EQ(attacks.GetLiveCount(), 0);
    // Nothing recorded for the peers either.
    EXPECT_TRUE(attacks.GetStartRecords().empty());
    // The counter goes up with each recorded start, so a refused attack must leave it alone.
    EXPECT_EQ(attacks.GetStartCounter(), 0u);
}

} // namespace
