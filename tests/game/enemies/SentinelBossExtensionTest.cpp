// The sentinel on the fixture level: its intro, its steps toward the
// players, its lane attack and its cannon, the rage of a phase change, its
// death, and a peer that mirrors it.
#include "game/enemies/SentinelBossExtension.h"

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/FloatingText.h"
#include "game/simulation/ids/NetQuantization.h"
#include "support/BossTestKit.h"
#include "support/CharacterTestKit.h"
#include "support/RecordCacheCheck.h"

namespace
{

using namespace fjtest;
using SentinelState = SentinelBossExtension::State;
using Part = SentinelBossExtension::Part;

class SentinelBossExtensionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        laneAttack = kit.AddPattern("LaneAttack", QuietPattern(0.5f));
        earlyRage = kit.AddPattern("EarlyRage", QuietPattern(0.5f));
        lateRage = kit.AddPattern("LateRage", QuietPattern(0.5f));
        formats::SentinelBossRecord record;
        record.bodyPuppet = "DATA:Puppets\\Sentinel.puppet";
        record.firstFootPuppet = "DATA:Puppets\\SentinelFoot.puppet";
        record.secondFootPuppet = "DATA:Puppets\\SentinelFoot.puppet";
        record.health = 30.0f;
        record.introTime = 0.5f;
        record.deathTime = 1.0f;
        record.earlyRagePattern = earlyRage;
        record.lateRagePattern = lateRage;
        record.laneAttackPattern = laneAttack;
        record.stompAttack.length = 1.0f;
        record.shockAttack.length = 2.0f;
        sentinel = kit.AddBoss("Sentinel", SentinelBossExtension::kType,
                               formats::BuildSentinelBossRecord(record));
        kit.Load();
    }
    SentinelBossExtension* Open(CharacterSimulation& sim, int32_t players = 1,
                                int32_t client = KitSimulation::kNoSession,
                                const Vector3& at = Vector3(30.0f, 3.0f, 0.0f))
    {
        sim.listener.playersInPlay = players;
        sim.Open(kit.kit, client);
        boss = sim.Spawn(sentinel.c_str(), at);
        sim.Step();
        return BossOf<SentinelBossExtension>(boss);
    }
    bool StepUntil(CharacterSimulation& sim, const std::function<bool()>& done,
                   int32_t limit = 1200)
    {
        for (int32_t i = 0; i < limit && !done(); ++i)
        {
            sim.Step();
        }
        return done();
    }
    // Triggers the intro and steps to the first decision.
    bool ToFight(CharacterSimulation& sim, SentinelBossExtension& boss)
    {
        sim.Spawn(BossKit::kTrigger, Vector3(boss.GetPosition(Part::Body).x + 5.0f, 0.0f, 0.0f));
        return StepUntil(sim, [&] { return boss.GetState() == SentinelState::StepRaise; });
    }
    int32_t PatternStarts(CharacterSimulation& sim, const std::string& path)
    {
        int32_t count = 0;
        for (const AttackPatternStartRecord& record : PatternsOf(*sim.simulation).GetRecentStarts())
        {
            count += record.templateId == FilenameIdOf(path.c_str()) ? 1 : 0;
        }
        return count;
    }

    // A peer's record of the sentinel where it stands, in phase 2, reporting
    // 40 % health, with this fight state and cannon counts.
    static std::vector<uint8_t> Record(const SentinelBossExtension& from, uint32_t state,
                                       uint32_t cannonHits, uint32_t cannonHitsNeeded)
    {
        MemoryStream stream(1024);
        {
            BitStreamWriter writer(stream);
            boss::WriteHealthState(writer, 2, true, 0.4f);
            writer.WriteBool(true);
            for (const int32_t part : {Part::Body, Part::FirstFoot, Part::SecondFoot})
            {
                WriteWorldPosition(writer, from.GetPosition(part));
            }
            for (const int32_t part : {Part::Body, Part::FirstFoot, Part::SecondFoot})
            {
                from.GetAnimation(part).Write(writer, 0.1f);
            }
            writer.WriteQuantizedFloat(1.0f, 8, 0.8f, 5.0f);
            writer.WriteUInt(state, 5);
            writer.WriteBool(true);
            writer.WriteUInt(cannonHits, 5);
            writer.WriteUInt(cannonHitsNeeded, 5);
        }
        return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
    }
    static void Read(SentinelBossExtension& into, std::vector<uint8_t> bytes)
    {
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BitStreamReader reader(stream);
        into.ReadNetState(reader);
    }

    BossKit kit;
    std::string laneAttack;
    std::string earlyRage;
    std::string lateRage;
    std::string sentinel;
    Entity* boss = nullptr;
};

TEST_F(SentinelBossExtensionTest, TheTriggerStartsTheIntroAndTheCameraFollowsIt)
{
    CharacterSimulation sim;
    SentinelBossExtension* sentinelBoss = Open(sim);
    ASSERT_NE(sentinelBoss, nullptr);
    // Feet in lanes 0 and 3, one floor step up.
    EXPECT_EQ(sentinelBoss->GetPosition(Part::FirstFoot), Vector3(31.0f, 0.0f, 1.0f));
    EXPECT_EQ(sentinelBoss->GetPosition(Part::SecondFoot), Vector3(28.5f, 6.0f, 1.0f));
    // The skip trigger is not the sentinel's.
    sim.Spawn(BossKit::kSkipTrigger, Vector3(30.0f, 0.0f, 0.0f));
    sim.Step(30);
    EXPECT_EQ(sentinelBoss->GetState(), SentinelState::IntroSearch);
    HitBoss(*boss, 2, 5.0f);
    sim.Step();
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 30.0f);
    sim.Spawn(BossKit::kTrigger, Vector3(37.0f, 0.0f, 0.0f));
    sim.Step(2);
    EXPECT_EQ(sentinelBoss->GetState(), SentinelState::Intro);
    EXPECT_TRUE(sentinelBoss->IsActive());
    EXPECT_EQ(sim->GetCameraFollowEntity(), boss->GetId());
    for (const int32_t part : {Part::Body, Part::FirstFoot, Part::SecondFoot})
    {
        EXPECT_EQ(sentinelBoss->GetAnimation(part).hash, kAnimIntro);
    }
    ASSERT_TRUE(
        StepUntil(sim, [&] { return sentinelBoss->GetState() == SentinelState::StepRaise; }));
    EXPECT_TRUE(sentinelBoss->IsReportingHealth());
    // The body hangs at its rest point over the feet.
    EXPECT_NEAR(sentinelBoss->GetPosition(Part::Body).x, 30.75f, 1e-4f);
    EXPECT_NEAR(sentinelBoss->GetPosition(Part::Body).z, 3.0f, 1e-4f);
}

TEST_F(SentinelBossExtensionTest, ItStepsItsMinimumTowardFarPlayersAndItsLimitAmongNearOnes)
{
    struct Case
    {
        const char* what;
        float playerX;
        int32_t steps;
    };
    // A player farther than 5 in x stops it after its minimum (4); players
    // all near keep it stepping to its limit (6).
    const Case cases[] = {{"far", 10.0f, 4}, {"near", 27.0f, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CharacterSimulation sim;
        SentinelBossExtension* sentinelBoss = Open(sim);
        ASSERT_TRUE(ToFight(sim, *sentinelBoss));
        Entity* player = sim.Spawn(SimulationKit::kPlayer, Vector3(c.playerX, 2.0f, 0.0f));
        ASSERT_NE(player, nullptr);
        const float startX = boss->GetPosition().x;
        const uint32_t attacks = sim->GetAreaAttacks().GetStartCounter();
        ASSERT_TRUE(
            StepUntil(sim, [&] { return sentinelBoss->GetState() == SentinelState::Lower; }));
        EXPECT_EQ(sentinelBoss->GetStepCounter(), c.steps);
        // A stomp and a shock at every landing.
        EXPECT_EQ(sim->GetAreaAttacks().GetStartCounter(), attacks + 2 * c.steps);
        // The entity walks with its feet: half a step's 2.5 per step.
        EXPECT_NEAR(boss->GetPosition().x, startX - 1.25f * static_cast<float>(c.steps), 0.01f);
        if (c.playerX > 20.0f)
        {
            // Players kept near, no crystals fall in phase 0 all the same.
            EXPECT_EQ(sentinelBoss->GetPhase(), 0);
        }
    }
}

TEST_F(SentinelBossExtensionTest, FromPhaseOneEveryLandingDropsACrystalOnTheFarthestPlayer)
{
    for (const int32_t phase : {0, 1, 2, 3})
    {
        SCOPED_TRACE(phase);
        CharacterSimulation sim;
        SentinelBossExtension* sentinelBoss = Open(sim, 2);
        ASSERT_TRUE(ToFight(sim, *sentinelBoss));
        ASSERT_NE(sim.Spawn(SimulationKit::kPlayer, Vector3(27.0f, 2.0f, 0.0f)), nullptr);
        Entity* far = sim.Spawn(SimulationKit::kPlayer, Vector3(12.0f, 4.0f, 0.0f));
        ASSERT_NE(far, nullptr);
        if (phase > 0)
        {
            // Just under the phase's quarter; a foot hit sets the phase.
            const float full = boss->GetPools().Get(1, 0.0f);
            boss->GetPools().Set(1, full * (1.0f - 0.25f * static_cast<float>(phase)) - 0.5f);
            HitBoss(*boss, 3, 0.5f);
            sim.Step();
        }
        ASSERT_EQ(sentinelBoss->GetPhase(), phase);
        const EntityTemplate* crystal = kit.kit.Template(BossKit::kCrystal);
        ASSERT_NE(crystal, nullptr);
        auto crystals = [&]
        {
            std::vector<const Entity*> found;
            for (const Entity* entity : sim->GetEntityManager().GetEntities())
            {
                if (entity->GetTemplate() == crystal)
                {
                    found.push_back(entity);
                }
            }
            return found;
        };
        const size_t before = crystals().size();
        ASSERT_TRUE(
            StepUntil(sim, [&] { return sentinelBoss->GetState() == SentinelState::StepPlant; }));
        ASSERT_TRUE(
            StepUntil(sim, [&] { return sentinelBoss->GetState() != SentinelState::StepPlant; }));
        const std::vector<const Entity*> after = crystals();
        ASSERT_EQ(after.size(), before + (phase > 0 ? 1u : 0u));
        if (phase > 0)
        {
            // Six above the player farthest from the boss in x.
            EXPECT_NEAR(after.back()->GetPosition().x, far->GetPosition().x, 0.05f);
            EXPECT_NEAR(after.back()->GetPosition().y, far->GetPosition().y, 0.05f);
            EXPECT_GT(after.back()->GetPosition().z, far->GetPosition().z + 5.0f);
        }
    }
}

TEST_F(SentinelBossExtensionTest, ALandingWithoutFloorKeepsTheFootsX)
{
    CharacterSimulation sim;
    // At x 4 the next steps of 2.5 leave the floor (which ends at x 0).
    SentinelBossExtension* sentinelBoss =
        Open(sim, 1, KitSimulation::kNoSession, Vector3(3.0f, 3.0f, 0.0f));
    ASSERT_TRUE(ToFight(sim, *sentinelBoss));
    for (int32_t i = 0; i < 600 && sentinelBoss->GetStepCounter() < 4; ++i)
    {
        sim.Step();
    }
    EXPECT_GE(sentinelBoss->GetPosition(Part::FirstFoot).x, 0.0f);
    EXPECT_GE(sentinelBoss->GetPosition(Part::SecondFoot).x, 0.0f);
}

TEST_F(SentinelBossExtensionTest, OnlyTheLoweredBodyIsHurtAndEnoughHitsBreakItsCannon)
{
    CharacterSimulation sim;
    SentinelBossExtension* sentinelBoss = Open(sim, 2);
    ASSERT_TRUE(ToFight(sim, *sentinelBoss));
    // Feet always hurt, scaled by the sentinel's damage factor of 0.2.
    HitBoss(*boss, 3, 5.0f);
    sim.Step();
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 45.0f - 1.0f);
    // The body outside the lane attack: no damage, no number, a flash.
    const int32_t texts = sim->GetFloatingTexts().GetCount();
    sim.buffer.Clear();
    HitBoss(*boss, 1, 5.0f);
    sim.Step();
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 44.0f);
    EXPECT_EQ(sim->GetFloatingTexts().GetCount(), texts);
    int32_t flashes = 0;
    for (const RecordedCommand& c : sim.buffer.Named("SetPuppetAnimationMessage"))
    {
        flashes += c.id == sentinelBoss->GetPuppet(Part::Body) && c.resource == kAnimHit ? 1 : 0;
    }
    EXPECT_EQ(flashes, 1);
    // Health 36 of 45 (80 %), then the body lowered: two players need six
    // hits, which leave it at 75 %, phase 1.
    boss->GetPools().Set(1, 36.0f);
    ASSERT_TRUE(StepUntil(sim, [&] { return sentinelBoss->GetState() == SentinelState::Lowered; }));
    EXPECT_EQ(sentinelBoss->GetCannonHitsNeeded(), 6);
    for (int32_t i = 0; i < 5; ++i)
    {
        HitBoss(*boss, 1, 0.5f);
        sim.Step();
    }
    EXPECT_EQ(sentinelBoss->GetCannonHits(), 5);
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 36.0f - 5 * 0.1f);
    sim.buffer.Clear();
    HitBoss(*boss, 1, 0.5f);
    sim.Step();
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 33.75f);
    EXPECT_EQ(sentinelBoss->GetPhase(), 1);
    EXPECT_EQ(sentinelBoss->GetCannonHits(), 0);
    EXPECT_EQ(sentinelBoss->GetState(), SentinelState::CannonRecover);
    EXPECT_EQ(sim.buffer.Count("Spawn2DCueMessage"), 1);
    // The phase change plays as a rage at the next decision.
    EXPECT_TRUE(sentinelBoss->IsPhaseChanged());
    ASSERT_TRUE(
        StepUntil(sim, [&] { return sentinelBoss->GetState() == SentinelState::RageLift; }));
    ASSERT_TRUE(StepUntil(sim, [&] { return sentinelBoss->GetState() == SentinelState::RageEnd; }));
    EXPECT_EQ(PatternStarts(sim, earlyRage), 1);
    EXPECT_FALSE(sentinelBoss->IsPhaseChanged());
}

TEST_F(SentinelBossExtensionTest, ACannonBreakOfABossWithNoMaximumTakesNoHealth)
{
    CharacterSimulation sim;
    SentinelBossExtension* sentinelBoss = Open(sim, 1);
    ASSERT_TRUE(ToFight(sim, *sentinelBoss));
    ASSERT_TRUE(StepUntil(sim, [&] { return sentinelBoss->GetState() == SentinelState::Lowered; }));
    // Handed straight to the boss: a step would first cap its health to the
    // maximum of 0.
    boss->GetStats() = StatMap();
    boss->GetStats().Add(1, 0.0f);
    DamageList none;
    for (int32_t i = 0; i < 3; ++i)
    {
        sentinelBoss->HandleEvent(EntityEventHit(0, 0, none, 1));
    }
    EXPECT_EQ(sentinelBoss->GetState(), SentinelState::CannonBroken);
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 30.0f);
}

// A break takes the health down to the quarter boundary below it. Health
// already on a boundary stays there, and so does health a float rounding
// step off it: a crew of three scales the maximum to a value whose quarters
// do not come out even, and a break before leaves the health a hair below
// the boundary, which a plain remainder turned into almost a whole quarter.
TEST(SentinelCannonBreakTest, HealthFallsToTheQuarterBoundaryBelowAndStaysOnOne)
{
    const float below = std::nextafter(33.75f, 0.0f);
    const float above = std::nextafter(33.75f, 100.0f);
    struct Case
    {
        float maximum;
        float health;
        float left;
    };
    const Case cases[] = {
        {45.0f, 36.0f, 33.75f},  {45.0f, 33.75f, 33.75f}, {45.0f, below, below},
        {45.0f, above, 33.75f},  {45.0f, 33.7f, 22.5f},   {45.0f, 22.6f, 22.5f},
        {45.0f, 11.25f, 11.25f}, {45.0f, 5.0f, 0.0f},     {0.0f, 30.0f, 30.0f},
        {45.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(SentinelBossExtension::HealthAfterCannonBreak(c.health, c.maximum), c.left)
            << c.health << " of " << c.maximum;
    }
    // Two breaks in a row with no damage between, on maxima that scaled with
    // the crew: the second costs nothing.
    for (const float maximum : {30.0f * 5.0f / 3.0f, 30.0f * 1.1f, 30.0f * 1.3f, 37.7f})
    {
        const float first = SentinelBossExtension::HealthAfterCannonBreak(maximum * 0.9f, maximum);
        EXPECT_NEAR(first, maximum * 0.75f, 1e-4f) << maximum;
        EXPECT_EQ(SentinelBossExtension::HealthAfterCannonBreak(first, maximum), first) << maximum;
    }
}

TEST_F(SentinelBossExtensionTest, ALaneAttackStartsItsPatternAndItDiesOnItsFeet)
{
    CharacterSimulation sim;
    SentinelBossExtension* sentinelBoss = Open(sim, 1);
    ASSERT_TRUE(ToFight(sim, *sentinelBoss));
    sim.Spawn(SimulationKit::kPlayer, Vector3(5.0f, 2.0f, 0.0f));
    ASSERT_TRUE(
        StepUntil(sim, [&] { return sentinelBoss->GetState() == SentinelState::LaneAttackEnd; }));
    EXPECT_EQ(PatternStarts(sim, laneAttack), 1);
    const uint16_t id = boss->GetId();
    HitBoss(*boss, 2, 200.0f);
    sim.Step();
    EXPECT_EQ(sentinelBoss->GetState(), SentinelState::DeathWait);
    EXPECT_FALSE(sentinelBoss->IsActive());
    EXPECT_EQ(sentinelBoss->GetAnimation(Part::FirstFoot).hash, kAnimDeath);
    ASSERT_TRUE(StepUntil(
        sim, [&] { return sim->GetEntity(id) == nullptr; }, 400));
    // Gone: the camera no longer follows it.
    EXPECT_EQ(sim->GetCameraFollowEntity(), 0);
}

TEST_F(SentinelBossExtensionTest, APeerFollowsTheThreePartsAndTheirRequests)
{
    CharacterSimulation machines[2];
    // Both must agree on the boss, its phase and health, step by step.
    AgreeingMachines agreeing(machines, 2);
    SentinelBossExtension* sentinelBoss = Open(machines[0], 1, 0);
    machines[1].Open(kit.kit, 1);
    machines[0].Spawn(BossKit::kTrigger, Vector3(35.0f, 0.0f, 0.0f));
    for (int32_t i = 0; i < 900 && sentinelBoss->GetStepCounter() < 2; ++i)
    {
        StepMachines(machines, 2);
    }
    Entity* copy = machines[1]->GetEntity(boss->GetId());
    ASSERT_NE(copy, nullptr);
    auto* mirror = BossOf<SentinelBossExtension>(copy);
    ASSERT_NE(mirror, nullptr);
    StepMachines(machines, 2, 10);
    for (const int32_t part : {Part::Body, Part::FirstFoot, Part::SecondFoot})
    {
        SCOPED_TRACE(part);
        EXPECT_NEAR(mirror->GetPosition(part).x, sentinelBoss->GetPosition(part).x, 0.4f);
        EXPECT_NEAR(mirror->GetPosition(part).z, sentinelBoss->GetPosition(part).z, 0.4f);
        EXPECT_EQ(mirror->GetAnimation(part).hash, sentinelBoss->GetAnimation(part).hash);
    }
    EXPECT_TRUE(mirror->IsActive());
    EXPECT_TRUE(mirror->IsReportingHealth());
    // Where the fight stands travels too: the peer knows when the body can
    // be hurt, and shows the feet's shadows.
    EXPECT_EQ(mirror->GetState(), sentinelBoss->GetState());
    EXPECT_EQ(mirror->HasShadows(), sentinelBoss->HasShadows());
    EXPECT_TRUE(mirror->HasShadows());
    EXPECT_EQ(mirror->GetCannonHitsNeeded(), sentinelBoss->GetCannonHitsNeeded());
    EXPECT_NEAR(copy->GetPosition().x, boss->GetPosition().x, 0.4f);
}

TEST_F(SentinelBossExtensionTest, ARecordThatEndsEarlyChangesNothing)
{
    CharacterSimulation sim;
    SentinelBossExtension* sentinelBoss = Open(sim);
    ASSERT_NE(sentinelBoss, nullptr);
    ASSERT_TRUE(ToFight(sim, *sentinelBoss));
    auto snapshot = [&]
    {
        std::vector<double> out{static_cast<double>(sentinelBoss->GetPhase()),
                                static_cast<double>(sentinelBoss->IsReportingHealth()),
                                sentinelBoss->GetHealthFraction(),
                                static_cast<double>(sentinelBoss->IsActive()),
                                sentinelBoss->GetSpeedMultiplier(),
                                static_cast<double>(sentinelBoss->GetState()),
                                static_cast<double>(sentinelBoss->HasShadows()),
                                static_cast<double>(sentinelBoss->GetCannonHits()),
                                static_cast<double>(sentinelBoss->GetCannonHitsNeeded())};
        for (const int32_t part : {Part::Body, Part::FirstFoot, Part::SecondFoot})
        {
            AppendAnimation(out, sentinelBoss->GetAnimation(part));
        }
        return out;
    };
    EXPECT_EQ(FirstCutThatChangesState(*sentinelBoss, snapshot), -1);
}

// A peer's record is outside input: one whose fight state is past the last
// (a damaged record, the state's five bits hold up to 31; the first past
// the last is 26) changes nothing, while the same record with a state the
// fight has is taken whole.
TEST_F(SentinelBossExtensionTest, ARecordWithAStatePastTheLastChangesNothing)
{
    CharacterSimulation sim;
    SentinelBossExtension* sentinelBoss = Open(sim);
    ASSERT_TRUE(ToFight(sim, *sentinelBoss));
    const int32_t hitsBefore = sentinelBoss->GetCannonHits();
    for (const int32_t past : {SentinelState::Dying + 1, 31})
    {
        SCOPED_TRACE(past);
        Read(*sentinelBoss, Record(*sentinelBoss, static_cast<uint32_t>(past), 4, 10));
        EXPECT_EQ(sentinelBoss->GetPhase(), 0);
        EXPECT_EQ(sentinelBoss->GetState(), SentinelState::StepRaise);
        EXPECT_EQ(sentinelBoss->GetCannonHits(), hitsBefore);
    }
    Read(*sentinelBoss, Record(*sentinelBoss, SentinelState::Lowered, 4, 10));
    EXPECT_EQ(sentinelBoss->GetPhase(), 2);
    EXPECT_EQ(sentinelBoss->GetState(), SentinelState::Lowered);
    EXPECT_EQ(sentinelBoss->GetCannonHits(), 4);
    EXPECT_EQ(sentinelBoss->GetCannonHitsNeeded(), 10);
}

// The cannon's hit cue tells how near the cannon is to breaking: a share of
// the hits it needs on the owner, and never more than all of them on a peer
// whose record names more hits than its cannon needs.
TEST_F(SentinelBossExtensionTest, TheCannonCueSaysHowNearTheCannonIsToBreakingNeverMore)
{
    CharacterSimulation machines[2];
    // Both must agree on the boss, its phase and health, step by step.
    AgreeingMachines agreeing(machines, 2);
    SentinelBossExtension* owner = Open(machines[0], 2, 0);
    machines[1].Open(kit.kit, 1);
    machines[0].Spawn(BossKit::kTrigger, Vector3(35.0f, 0.0f, 0.0f));
    for (int32_t i = 0; i < 2400 && owner->GetState() != SentinelState::Lowered; ++i)
    {
        StepMachines(machines, 2);
    }
    ASSERT_EQ(owner->GetState(), SentinelState::Lowered);
    Entity* copy = machines[1]->GetEntity(boss->GetId());
    ASSERT_NE(copy, nullptr);
    auto* peer = BossOf<SentinelBossExtension>(copy);
    const auto cueValue = [](CharacterSimulation& sim)
    {
        const std::vector<RecordedCommand> cues = sim.buffer.Named("Spawn2DCueMessage");
        return cues.size() == 1 ? cues[0].values[0] : -1.0f;
    };
    machines[0].buffer.Clear();
    HitBoss(*boss, 1, 0.5f);
    machines[0].Step();
    EXPECT_FLOAT_EQ(cueValue(machines[0]), 1.0f / 6.0f);
    struct Case
    {
        uint32_t hits;
        uint32_t needed;
        float value;
    };
    // The peer is handed forged records below: it differs on purpose.
    agreeing.agreement.failOnDisagreement = false;
    for (const Case& c : {Case{3, 6, 0.5f}, Case{12, 6, 1.0f}, Case{31, 1, 1.0f}, Case{4, 0, 0.0f}})
    {
        SCOPED_TRACE(testing::Message() << c.hits << " of " << c.needed);
        Read(*peer, Record(*owner, SentinelState::Lowered, c.hits, c.needed));
        machines[1].buffer.Clear();
        HitBoss(*copy, 1, 0.5f);
        machines[1].Step();
        EXPECT_FLOAT_EQ(cueValue(machines[1]), c.value);
    }
}

// The record the writer keeps for the sentinel follows its three parts and
// their requests step by step from the intro through its first steps, and
// every bit of its state as a peer's state sets it.
TEST_F(SentinelBossExtensionTest, TheKeptRecordFollowsTheFightAndEveryBitOfTheState)
{
    CharacterSimulation sim;
    SentinelBossExtension* sentinelBoss = Open(sim);
    ASSERT_NE(sentinelBoss, nullptr);
    sim.Spawn(BossKit::kTrigger, Vector3(35.0f, 0.0f, 0.0f));
    StepCheckingKeptRecord(sim, *boss, 900,
                           [sentinelBoss] { return sentinelBoss->GetStepCounter() >= 2; });
    EXPECT_GE(sentinelBoss->GetStepCounter(), 2);
    EXPECT_GT(SweepStateBits(*boss, *sentinelBoss), 0);
}

} // namespace
