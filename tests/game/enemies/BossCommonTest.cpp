// The scheme the bosses share: health by difficulty and player count, phases
// by health, animation requests on the wire, shadows and the intro trigger;
// and a boss that goes before it ever came into play takes its bodies along.
#include "game/enemies/BossCommon.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/CollisionHistory.h"
#include "support/BossTestKit.h"
#include "support/CharacterTestKit.h"

namespace
{

using namespace fjtest;

class BossCommonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        formats::CrabBossRecord record;
        record.health = 10.0f;
        crab = kit.AddBoss("Crab", CrabBossExtension::kType, formats::BuildCrabBossRecord(record));
        kit.Load();
    }

    BossKit kit;
    std::string crab;
};

TEST_F(BossCommonTest, HealthScalesWithTheVoyageLevelAndThePlayersTakingPart)
{
    struct Case
    {
        int32_t level;
        int32_t players;
        float scale;
    };
    const Case cases[] = {{0, 1, 1.0f},  {1, 0, 1.0f},  {2, 1, 3.0f},  {3, 2, 6.0f},
                          {4, 3, 10.0f}, {7, 3, 10.0f}, {4, 5, 10.0f}, {-1, 1, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", players " << c.players);
        KitSimulation sim;
        sim.voyage.difficulty = c.level;
        sim.listener.playersInPlay = c.players;
        sim.Open(kit.kit);
        Entity* boss = sim.Spawn(crab.c_str(), Vector3(26.0f, 3.0f, 0.0f));
        ASSERT_NE(boss, nullptr);
        EXPECT_FLOAT_EQ(boss->GetStats().Get(1, 0.0f), 10.0f * c.scale);
        EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 10.0f * c.scale);
        // Immune to kind 11, the other kinds at full strength.
        EXPECT_EQ(boss->GetPools().Get(21, -1.0f), 0.0f);
        EXPECT_EQ(boss->GetPools().Get(20, -1.0f), 1.0f);
    }
}

TEST(BossPhaseTest, PhasesFollowHealthByQuartersOrThirds)
{
    struct Case
    {
        float fraction;
        int32_t quarters;
        int32_t thirds;
    };
    const Case cases[] = {{1.0f, 0, 0},  {0.76f, 0, 0}, {0.75f, 1, 0}, {0.67f, 1, 0},
                          {0.66f, 1, 1}, {0.5f, 2, 1},  {0.34f, 2, 1}, {0.33f, 2, 2},
                          {0.26f, 2, 2}, {0.25f, 3, 2}, {0.0f, 3, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(boss::PhaseByQuarters(c.fraction), c.quarters);
        EXPECT_EQ(boss::PhaseByThirds(c.fraction), c.thirds);
    }
}

TEST_F(BossCommonTest, AFractionOfNoMaximumIsZeroAndNeverReachesTheWireAsANumberItIsNot)
{
    KitSimulation sim(kit.kit);
    Entity* boss = sim.Spawn(crab.c_str(), Vector3(26.0f, 3.0f, 0.0f));
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss::HealthFraction(*boss), 1.0f);
    // A maximum of 0 or less gives 0, not a division.
    for (const float maximum : {0.0f, -5.0f})
    {
        boss->GetStats() = StatMap();
        boss->GetStats().Add(1, maximum);
        EXPECT_EQ(boss::HealthFraction(*boss, 10.0f), 0.0f);
    }

    MemoryStream stream(64);
    {
        BitStreamWriter writer(stream);
        boss::WriteFraction(writer, std::numeric_limits<float>::quiet_NaN());
        boss::WriteFraction(writer, 3.0f);
        boss::WriteFraction(writer, -1.0f);
        writer.Flush();
    }
    stream.SetPosition(0);
    BitStreamReader reader(stream);
    EXPECT_EQ(boss::ReadFraction(reader), 0.0f);
    EXPECT_EQ(boss::ReadFraction(reader), 1.0f);
    EXPECT_EQ(boss::ReadFraction(reader), 0.0f);
}

// A peer's health state is read into copies and reaches the boss only when
// applied (after the rest of the record has read); a record without a
// report keeps the fraction the boss had.
TEST(BossHealthStateTest, AReaderKeepsTheBossesValuesUntilApplied)
{
    const auto written = [](int32_t phase, bool report, float fraction)
    {
        auto stream = std::make_unique<MemoryStream>(64);
        {
            BitStreamWriter writer(*stream);
            boss::WriteHealthState(writer, phase, report, fraction);
            writer.Flush();
        }
        stream->SetPosition(0);
        return stream;
    };
    int32_t phase = 1;
    bool report = false;
    float fraction = 0.75f;
    {
        auto stream = written(2, true, 0.5f);
        BitStreamReader reader(*stream);
        const boss::HealthStateReader health(reader, phase, report, fraction);
        EXPECT_FALSE(reader.Failed());
        EXPECT_EQ(phase, 1) << "read straight into the boss";
        health.Apply(phase, report, fraction);
        EXPECT_EQ(phase, 2);
        EXPECT_TRUE(report);
        EXPECT_NEAR(fraction, 0.5f, 1e-3f);
    }
    {
        auto stream = written(3, false, 0.1f);
        BitStreamReader reader(*stream);
        boss::HealthStateReader(reader, phase, report, fraction).Apply(phase, report, fraction);
        EXPECT_EQ(phase, 3);
        EXPECT_FALSE(report);
        EXPECT_NEAR(fraction, 0.5f, 1e-3f) << "no report, no new fraction";
    }
}

TEST(BossAnimationTest, ReceivedRequestsApplyOnChangeAndTheFirstReadSnaps)
{
    boss::BossAnimationState sent;
    sent.Request(kAnimIdle, 0, 0.1f);
    auto roundTrip = [&](boss::BossAnimationState& into, bool& firstRead)
    {
        MemoryStream stream(64);
        {
            BitStreamWriter writer(stream);
            sent.Write(writer, 0.1f);
            writer.Flush();
        }
        stream.SetPosition(0);
        BitStreamReader reader(stream);
        into.Read(reader, 0.1f, 4, firstRead);
    };
    boss::BossAnimationState shown;
    shown.hash = kAnimIdle;
    bool firstRead = true;
    // The first read takes even an equal request, with no blend.
    roundTrip(shown, firstRead);
    EXPECT_TRUE(shown.dirty);
    EXPECT_EQ(shown.blend, 0.0f);
    EXPECT_FALSE(firstRead);
    shown.dirty = false;
    roundTrip(shown, firstRead);
    EXPECT_FALSE(shown.dirty);
    sent.Request(kAnimDeath, 1, 0.1f);
    roundTrip(shown, firstRead);
    EXPECT_TRUE(shown.dirty);
    EXPECT_EQ(shown.hash, kAnimDeath);
    EXPECT_EQ(shown.mode, 1);
    EXPECT_FLOAT_EQ(shown.blend, 0.1f);
}

TEST_F(BossCommonTest, ShadowsLieOnTheFloorOrJustAboveTheKillDepthOverAHole)
{
    KitSimulation sim(kit.kit);
    Entity* boss = sim.Spawn(crab.c_str(), Vector3(26.0f, 3.0f, 0.0f));
    ASSERT_NE(boss, nullptr);
    ObjectId decal;
    boss::UpdateShadow(*boss, ObjectId(1), sim.buffer, decal, true, Vector3(20.0f, 2.0f, 3.0f),
                       6.0f, 0.6f);
    ASSERT_TRUE(decal.IsValid());
    ASSERT_EQ(sim.buffer.Count("SpawnSprite3DMessage"), 1);
    const RecordedCommand update = sim.buffer.Named("UpdateSprite3DMessage").back();
    EXPECT_NEAR(update.transform.m[14], 0.01f, 1e-4f);
    EXPECT_NEAR(update.transform.m[0], 1.0f, 1e-5f);
    boss::UpdateShadow(*boss, ObjectId(1), sim.buffer, decal, true, Vector3(50.0f, 2.0f, 3.0f),
                       6.0f, 0.6f);
    EXPECT_NEAR(sim.buffer.Named("UpdateSprite3DMessage").back().transform.m[14], -9.99f, 1e-4f);
    EXPECT_EQ(sim.buffer.Count("SpawnSprite3DMessage"), 1);
    boss::UpdateShadow(*boss, ObjectId(1), sim.buffer, decal, false, Vector3(), 6.0f, 0.6f);
    EXPECT_FALSE(decal.IsValid());
    EXPECT_EQ(sim.buffer.Count("RemoveSprite3DMessage"), 1);
}

TEST_F(BossCommonTest, TheIntroTriggerIsTheFirstMarkerInRange)
{
    KitSimulation sim(kit.kit);
    Entity* boss = sim.Spawn(crab.c_str(), Vector3(26.0f, 3.0f, 0.0f));
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss::FindIntroTrigger(*boss, 8.0f, true), boss::IntroTrigger::None);
    ASSERT_NE(sim.Spawn(BossKit::kSkipTrigger, Vector3(30.0f, 0.0f, 0.0f)), nullptr);
    ASSERT_NE(sim.Spawn(SimulationKit::kPost, Vector3(25.0f, 0.0f, 0.0f)), nullptr);
    sim.Step();
    // The skip trigger counts only for bosses that have one.
    EXPECT_EQ(boss::FindIntroTrigger(*boss, 8.0f, false), boss::IntroTrigger::None);
    EXPECT_EQ(boss::FindIntroTrigger(*boss, 8.0f, true), boss::IntroTrigger::Skip);
    EXPECT_EQ(boss::FindIntroTrigger(*boss, 1.0f, true), boss::IntroTrigger::None);
    ASSERT_NE(sim.Spawn(BossKit::kTrigger, Vector3(27.0f, 0.0f, 0.0f)), nullptr);
    sim.Step();
    EXPECT_EQ(boss::FindIntroTrigger(*boss, 8.0f, false), boss::IntroTrigger::Start);
}

} // namespace

namespace
{

// A hostile host names one id twice in a block: a boss, then a record of
// another template. The client builds the boss (whose construction puts its
// bodies into the collision world) and replaces it in the same block, before
// it ever came into play: the boss's bodies go with it, whichever boss it is,
// and a sweep of the world afterwards meets only entities that live.
TEST(BossReplicationTest, ABossReplacedInTheBlockThatMadeItLeavesNoBodyBehind)
{
    fjtest::BossKit kit;
    struct Boss
    {
        const char* name;
        std::string path;
    };
    const Boss bosses[] = {
        {"crab", kit.AddBoss("Crab", CrabBossExtension::kType, formats::BuildCrabBossRecord({}))},
        {"yeti", kit.AddBoss("Yeti", YetiBossExtension::kType, formats::BuildYetiBossRecord({}))},
        {"little king", kit.AddBoss("King", LittleKingBossExtension::kType,
                                    formats::BuildLittleKingBossRecord({}))},
        {"sentinel", kit.AddBoss("Sentinel", SentinelBossExtension::kType,
                                 formats::BuildSentinelBossRecord({}))},
    };
    kit.Load();
    for (const Boss& boss : bosses)
    {
        SCOPED_TRACE(boss.name);
        fjtest::KitSimulation host(kit.kit, 0);
        fjtest::KitSimulation client(kit.kit, 1);
        Entity* made = host.Spawn(boss.path.c_str(), Vector3(30.0f, 2.0f, 0.0f));
        Entity* grunt = host.Spawn(fjtest::SimulationKit::kGrunt, Vector3(24.0f, 2.0f, 0.0f));
        ASSERT_NE(made, nullptr);
        ASSERT_NE(grunt, nullptr);
        host.Step();
        const uint16_t id = made->GetId();
        const std::vector<uint8_t> block = fjtest::EntityBlockWith(
            *host.simulation, {fjtest::RecordOf(*host.simulation, *made),
                               fjtest::RecordOf(*host.simulation, *grunt, id)});
        CollisionHistoryWorld& world = client->GetCollisionHistory();
        const int32_t before = world.GetBodyCount();
        ASSERT_TRUE(client->ReadEntityState(ObjectId(1), client.buffer, block.data(),
                                            static_cast<int32_t>(block.size()), 0));
        client.Step(2);
        const Entity* named = client->GetEntity(id);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->GetTemplate(), grunt->GetTemplate());
        // The grunt's body alone.
        EXPECT_EQ(world.GetBodyCount(), before + 1);
        std::vector<CollisionHit> hits;
        world.QueryBox(Vector3(30.0f, 2.0f, 0.0f), Vector3(200.0f, 20.0f, 50.0f), 0xFFFFFFFFu, hits,
                       0);
        for (const CollisionHit& hit : hits)
        {
            // Reads the entity a body names: freed memory, to the sanitizer,
            // when a body outlived its boss.
            EXPECT_EQ(client->GetEntity(hit.entity->GetId()), hit.entity);
        }
    }
}

} // namespace
