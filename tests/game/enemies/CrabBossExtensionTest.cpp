// The crab boss on the fixture level under scripted hits: its intro, its
// strike, the wave of every phase change, its limbs, its death, and a peer
// that only smooths and mirrors what the owner sends.
#include "game/enemies/CrabBossExtension.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/FloatingText.h"
#include "support/BossTestKit.h"
#include "support/CharacterTestKit.h"
#include "support/RecordCacheCheck.h"

namespace
{

using namespace fjtest;

// One second for each stage time that the fixture sets, which is 60 steps. The step limits of 70
// and 90 and the 59 plus 2 steps of the death test are worked out from it, so a change here means
// a change there.
constexpr float kTimes = 1.0f;

// Holds a level whose one added boss is the crab. A test opens its own simulation from the loaded
// kit with Open, gets past the intro with PastIntro, and then alternates scripted hits with steps.
// GoogleTest builds a new fixture for each test, so no kit or fight carries over.
class CrabBossExtensionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fields not set here keep the record's defaults, and the tests lean on some of them: a
        // health of 30, and wind-ups of 1.5, 1.0 and 0.75 seconds.
        formats::CrabBossRecord record;
        record.bodyPuppet = "DATA:Puppets\\Crab.puppet";
        record.limbPuppet = "DATA:Puppets\\CrabLimb.puppet";
        record.introTime = kTimes;
        record.meleeCooldown = kTimes;
        record.waveRecoveryTime = kTimes;
        record.deathTime = kTimes;
        record.limbHiddenTime = kTimes;
        record.limbRecoveryTime = kTimes;
        record.firstWave.length = 11.0f;
        record.meleeAttack.length = 3.0f;
        // The boss must be in the kit before Load. The returned string is kept because Open spawns
        // the boss by it.
        crab = kit.AddBoss("Crab", CrabBossExtension::kType, formats::BuildCrabBossRecord(record));
        kit.Load();
    }
    // Positions in the tests are measured from this spawn at x 26. One step has already run when
    // the boss is returned, so tests see it just after its first update. The peer test passes
    // client 0 or 1; the others run without a session.
    Entity* Open(CharacterSimulation& sim, int32_t client = KitSimulation::kNoSession)
    {
        sim.Open(kit.kit, client);
        Entity* boss = sim.Spawn(crab.c_str(), Vector3(26.0f, 3.0f, 0.0f));
        sim.Step();
        return boss;
    }
    // The condition is checked before each step, so one that already holds costs no step, and once
    // more after the loop, so one met by the very last step still counts. The default limit of 900
    // steps is 15 seconds.
    bool StepUntil(CharacterSimulation& sim, const std::function<bool()>& done, int32_t limit = 900)
    {
        for (int32_t i = 0; i < limit && !done(); ++i)
        {
            sim.Step();
        }
        return done();
    }
    // Steps the boss out of its intro, to state 3 with its limbs up.
    CrabBossExtension* PastIntro(CharacterSimulation& sim, Entity* boss)
    {
        // The boss is already Waiting while its limbs still rise, so the wait is on limb 0 and not
        // on the boss's own state. The result is null if the extension is missing or the limit
        // runs out, so callers assert on it before using it.
        auto* crabBoss = BossOf<CrabBossExtension>(boss);
        if (crabBoss == nullptr ||
            !StepUntil(sim,
                       [&] { return crabBoss->GetLimb(0).GetState() == CrabBossLimb::Watching; }))
        {
            return nullptr;
        }
        return crabBoss;
    }

    BossKit kit;
    std::string crab;
};

// Follows one boss through three moments: during the intro a hit is lost, at Waiting the limbs
// have only begun to rise, and at Watching they stand at full height and hits count.
TEST_F(CrabBossExtensionTest, TheIntroIgnoresHitsAndTheLimbsRiseWhenItEnds)
{
    CharacterSimulation sim;
    Entity* boss = Open(sim);
    ASSERT_NE(boss, nullptr);
    auto* crabBoss = BossOf<CrabBossExtension>(boss);
    EXPECT_EQ(crabBoss->GetState(), CrabBossExtension::IntroWait);
    EXPECT_EQ(crabBoss->GetBodyAnimation().hash, kAnimIntro);
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 30.0f);
    // A hit is looked at only after the next step. Health lies in pool 1, and both it and the
    // count of floating texts must stay as they were.
    HitBoss(*boss, 1, 5.0f);
    sim.Step();
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 30.0f);
    EXPECT_EQ(sim->GetFloatingTexts().GetCount(), 0);
    EXPECT_EQ(crabBoss->GetLimb(0).GetState(), CrabBossLimb::Hidden);
    EXPECT_EQ(crabBoss->GetLimb(0).GetAnimation().hash, kAnimInvisible);
    EXPECT_FALSE(crabBoss->IsReportingHealth());
    ASSERT_TRUE(StepUntil(sim, [&] { return crabBoss->GetState() == CrabBossExtension::Waiting; }));
    EXPECT_TRUE(crabBoss->IsActive());
    EXPECT_TRUE(crabBoss->IsReportingHealth());
    EXPECT_EQ(crabBoss->GetLimb(0).GetAnimation().hash, kAnimIntro);
    // Each limb's body lies 2 below its rest point until it has risen.
    EXPECT_FLOAT_EQ(crabBoss->GetLimb(2).GetCollisionPosition().z,
                    crabBoss->GetLimb(2).GetRestPoint().z - 2.0f);
    // This goes on from the Waiting state reached above, so it only steps through the rest of the
    // limbs' rise.
    ASSERT_TRUE(PastIntro(sim, boss) != nullptr);
    EXPECT_EQ(crabBoss->GetLimb(2).GetCollisionPosition(), crabBoss->GetLimb(2).GetRestPoint());
    // Limbs stand one per lane: y 6, 4, 2 and 0.
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(crabBoss->GetLimb(i).GetRestPoint().y, 6.0f - 2.0f * static_cast<float>(i));
    }
    // Now hits count and show a number.
    HitBoss(*boss, 1, 2.0f);
    sim.Step();
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 28.0f);
    EXPECT_EQ(sim->GetFloatingTexts().GetCount(), 1);
}

TEST_F(CrabBossExtensionTest, ItStrikesOnlyAfterAPlayerStoodNearForItsCooldown)
{
    CharacterSimulation sim;
    Entity* boss = Open(sim);
    CrabBossExtension* crabBoss = PastIntro(sim, boss);
    ASSERT_NE(crabBoss, nullptr);
    // These 180 steps are three times the cooldown of one second. Still being in Waiting
    // afterwards shows that time alone does not release the strike while no player is near.
    sim.Step(180);
    EXPECT_EQ(crabBoss->GetState(), CrabBossExtension::Waiting);
    Entity* player = sim.Spawn(SimulationKit::kPlayer, Vector3(23.0f, 6.0f, 0.0f));
    ASSERT_NE(player, nullptr);
    // The player has to stay near for the one second cooldown, 60 steps, so 90 steps leave half a
    // second to spare.
    ASSERT_TRUE(StepUntil(
        sim, [&] { return crabBoss->GetState() == CrabBossExtension::WindUp; }, 90));
    ASSERT_TRUE(
        StepUntil(sim, [&] { return crabBoss->GetState() == CrabBossExtension::StrikeReturn; }));
    // The strike (its limbs strike the player's lane too) starts ahead of
    // the entity, facing left.
    const auto* settings = static_cast<const CrabBossExtensionTemplate*>(
        boss->GetTemplate()->GetExtensionTemplate(CrabBossExtension::kType));
    // The list may hold the limbs' strikes as well, so only its first entry is compared. Its
    // description is matched by CRC with the melee attack of the boss's own template.
    const AreaAttackStartRecord& strike = sim->GetAreaAttacks().GetStartRecords().front();
    EXPECT_EQ(strike.descriptionCrc, settings->meleeAttack.GetCrc());
    EXPECT_FLOAT_EQ(strike.position.x, 28.0f);
    EXPECT_FALSE(strike.facingRight);
    EXPECT_EQ(strike.attackerId, boss->GetId());
    EXPECT_EQ(strike.side, EntityKind::Enemy);
    EXPECT_EQ(crabBoss->GetBodyAnimation().hash, kAnimAttackMelee);
    // The body leans out to its strike point and comes back.
    EXPECT_NEAR(crabBoss->GetBodyPosition().x, 23.0f, 0.1f);
    ASSERT_TRUE(StepUntil(sim, [&] { return crabBoss->GetState() == CrabBossExtension::Waiting; }));
    EXPECT_NEAR(crabBoss->GetBodyPosition().x, 25.0f, 0.01f);
}

TEST_F(CrabBossExtensionTest, TheWindUpOfTheStrikeShortensPhaseByPhase)
{
    // Health 30: the hit takes it into the phase (below 3/4, 1/2, 1/4).
    struct Case
    {
        int32_t phase;
        float hit;
        float windUp;
    };
    // Worked from health 30, the hits leave 22, 14 and 6, just under the limits of 22.5, 15 and
    // 7.5. The larger hits skip phases: 16 goes from phase 0 straight to 2. Phases 2 and 3 share
    // the same wind-up.
    for (const Case& c :
         {Case{0, 0.0f, 1.5f}, Case{1, 8.0f, 1.0f}, Case{2, 16.0f, 0.75f}, Case{3, 24.0f, 0.75f}})
    {
        SCOPED_TRACE(c.phase);
        // Each case gets its own simulation, because health and phase from the case before would
        // spoil the sums above.
        CharacterSimulation sim;
        Entity* boss = Open(sim);
        CrabBossExtension* crabBoss = PastIntro(sim, boss);
        ASSERT_NE(crabBoss, nullptr);
        if (c.hit > 0.0f)
        {
            HitBoss(*boss, 1, c.hit);
            sim.Step();
        }
        ASSERT_EQ(crabBoss->GetPhase(), c.phase);
        // A phase change first plays out its wave, so the player is brought in only once the boss
        // is Waiting again. In phase 0 the boss is there already and this takes no step.
        ASSERT_TRUE(
            StepUntil(sim, [&] { return crabBoss->GetState() == CrabBossExtension::Waiting; }));
        ASSERT_NE(sim.Spawn(SimulationKit::kPlayer, Vector3(23.0f, 6.0f, 0.0f)), nullptr);
        ASSERT_TRUE(
            StepUntil(sim, [&] { return crabBoss->GetState() == CrabBossExtension::WindUp; }));
        // Counting starts at the first step that shows WindUp. The cap of 200 keeps a boss that is
        // stuck from hanging the test. A wind-up of 1.5 seconds should take 90 steps, and the
        // tolerance of one and a half steps accepts 89 to 91.
        int32_t steps = 0;
        while (crabBoss->GetState() == CrabBossExtension::WindUp && steps < 200)
        {
            sim.Step();
            ++steps;
        }
        EXPECT_EQ(crabBoss->GetState(), CrabBossExtension::Strike);
        EXPECT_NEAR(static_cast<float>(steps) / 60.0f, c.windUp, 1.5f / 60.0f);
    }
}

// Walks the whole chain of a phase change: Raise, WaveWait with two blockers standing,
// WaveRecovery after the wave, then Waiting with the blockers gone and the limbs on their way
// back.
TEST_F(CrabBossExtensionTest, APhaseChangeDropsBlockersReleasesTheWaveAndClearsUp)
{
    CharacterSimulation sim;
    Entity* boss = Open(sim);
    CrabBossExtension* crabBoss = PastIntro(sim, boss);
    ASSERT_NE(crabBoss, nullptr);
    // 30 to 22 is below three quarters: phase 1.
    HitBoss(*boss, 1, 8.0f);
    sim.Step();
    EXPECT_EQ(crabBoss->GetPhase(), 1);
    EXPECT_EQ(crabBoss->GetState(), CrabBossExtension::Raise);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(crabBoss->GetLimb(i).GetState(), CrabBossLimb::Retreated);
    }
    ASSERT_TRUE(
        StepUntil(sim, [&] { return crabBoss->GetState() == CrabBossExtension::WaveWait; }));
    // This is a copy on purpose. The boss empties its own list before it is Waiting again, and the
    // ids are needed after that to show that the entities are gone too.
    const std::vector<uint16_t> blockers = crabBoss->GetBlockers();
    ASSERT_EQ(blockers.size(), 2u);
    sim.Step();
    const Entity* low = sim->GetEntity(blockers[0]);
    const Entity* high = sim->GetEntity(blockers[1]);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    // The first blocker stands in one of the lower two lanes and the second in a higher one. For
    // the first, x must lie 5 to 9 left of the boss at 26, so from 17 to 21 with a hair of slack.
    EXPECT_LE(low->GetLane(), 1);
    EXPECT_GE(high->GetLane(), 2);
    EXPECT_LT(low->GetPosition().x, 26.0f - 5.0f + 0.01f);
    EXPECT_GT(low->GetPosition().x, 26.0f - 9.0f - 0.01f);
    // The counter is read while the boss still waits, so the difference of one shows that exactly
    // one attack started up to WaveRecovery: the wave itself.
    const uint32_t attacks = sim->GetAreaAttacks().GetStartCounter();
    ASSERT_TRUE(
        StepUntil(sim, [&] { return crabBoss->GetState() == CrabBossExtension::WaveRecovery; }));
    EXPECT_EQ(sim->GetAreaAttacks().GetStartCounter(), attacks + 1);
    ASSERT_TRUE(StepUntil(sim, [&] { return crabBoss->GetState() == CrabBossExtension::Waiting; }));
    EXPECT_TRUE(crabBoss->GetBlockers().empty());
    sim.Step();
    EXPECT_EQ(sim->GetEntity(blockers[0]), nullptr);
    EXPECT_EQ(sim->GetEntity(blockers[1]), nullptr);
    EXPECT_EQ(crabBoss->GetLimb(0).GetState(), CrabBossLimb::Returning);
}

TEST_F(CrabBossExtensionTest, OnlyAKindTenHitSendsALimbDownTheBodyTakesTheRest)
{
    CharacterSimulation sim;
    Entity* boss = Open(sim);
    CrabBossExtension* crabBoss = PastIntro(sim, boss);
    ASSERT_NE(crabBoss, nullptr);
    // These refer to the boss's own limbs, so the checks after later steps see their new state
    // without fetching them again.
    const CrabBossLimb& second = crabBoss->GetLimb(1);
    const CrabBossLimb& third = crabBoss->GetLimb(2);
    ASSERT_EQ(second.GetBodyId(), 3);
    // Emptied so that the flashes counted below come only from the step that handles these two
    // hits.
    sim.buffer.Clear();
    // The second argument is the id of the body that was hit: 3 is limb 1 and 4 is limb 2. Both
    // hits land in the same step and take 1 each, so health goes from 30 to 28, but only kind 10
    // sends its limb down.
    HitBoss(*boss, 3, 1.0f, 10);
    HitBoss(*boss, 4, 1.0f, 12);
    sim.Step();
    EXPECT_EQ(second.GetState(), CrabBossLimb::HitDown);
    EXPECT_FLOAT_EQ(second.GetCollisionPosition().z, second.GetRestPoint().z - 2.0f);
    EXPECT_EQ(second.GetAnimation().hash, kAnimOut);
    EXPECT_EQ(third.GetState(), CrabBossLimb::Watching);
    // Both hits hurt the boss; the second flashed the body.
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 28.0f);
    int32_t bodyFlashes = 0;
    for (const RecordedCommand& c : sim.buffer.Named("SetPuppetAnimationMessage"))
    {
        // The conditional covers the whole "and", so a message counts only if it is for the body's
        // puppet and plays the hit animation. Messages to the limbs' puppets add nothing.
        bodyFlashes += c.id == crabBoss->GetBodyPuppet() && c.resource == kAnimHit ? 1 : 0;
    }
    EXPECT_EQ(bodyFlashes, 1);
    // It comes back after its hidden time.
    ASSERT_TRUE(StepUntil(
        sim, [&] { return second.GetState() == CrabBossLimb::Returning; }, 70));
    EXPECT_EQ(second.GetAnimation().hash, kAnimIn);
    ASSERT_TRUE(StepUntil(
        sim, [&] { return second.GetState() == CrabBossLimb::Watching; }, 70));
    EXPECT_EQ(second.GetCollisionPosition(), second.GetRestPoint());
}

TEST_F(CrabBossExtensionTest, ItDiesRetreatsAndRemovesItselfAfterItsDeathTime)
{
    CharacterSimulation sim;
    Entity* boss = Open(sim);
    CrabBossExtension* crabBoss = PastIntro(sim, boss);
    ASSERT_NE(crabBoss, nullptr);
    // The id is saved because the boss is gone by the end of the test. From then on only a lookup
    // by id is valid, not the pointer.
    const uint16_t id = boss->GetId();
    HitBoss(*boss, 1, 40.0f);
    sim.Step();
    EXPECT_EQ(crabBoss->GetState(), CrabBossExtension::Dying);
    EXPECT_EQ(crabBoss->GetBodyAnimation().hash, kAnimDeath);
    EXPECT_FALSE(crabBoss->IsReportingHealth());
    EXPECT_EQ(crabBoss->GetLimb(3).GetState(), CrabBossLimb::Retreated);
    // Hits on the dead do nothing.
    HitBoss(*boss, 1, 1.0f);
    // The death time is 60 steps. After 59 the entity must still exist, and two more carry it past
    // the end whichever step the count started on.
    sim.Step(59);
    ASSERT_NE(sim->GetEntity(id), nullptr);
    sim.Step(2);
    EXPECT_EQ(sim->GetEntity(id), nullptr);
}

TEST_F(CrabBossExtensionTest, APeerSmoothsTheBodyMirrorsRequestsAndOnlyPredictsDamage)
{
    CharacterSimulation machines[2];
    // Both must agree on the boss, its phase and health, step by step.
    AgreeingMachines agreeing(machines, 2);
    Entity* boss = Open(machines[0], 0);
    ASSERT_NE(boss, nullptr);
    // Nothing is spawned on the second machine. Its boss can only come from what the owner sends
    // while both are stepped together.
    machines[1].Open(kit.kit, 1);
    auto* crabBoss = BossOf<CrabBossExtension>(boss);
    Entity* copy = nullptr;
    // Goes on until the peer has its copy and the owner's limbs are up, for at most 300 steps or
    // five seconds. The copy is looked up by the owner's id on every pass, as it is null until it
    // arrives.
    for (int32_t i = 0;
         i < 300 && (copy == nullptr || crabBoss->GetLimb(0).GetState() != CrabBossLimb::Watching);
         ++i)
    {
        StepMachines(machines, 2);
        copy = machines[1]->GetEntity(boss->GetId());
    }
    ASSERT_NE(copy, nullptr);
    auto* mirror = BossOf<CrabBossExtension>(copy);
    ASSERT_NE(mirror, nullptr);
    // The copy runs no fight of its own.
    EXPECT_EQ(mirror->GetState(), CrabBossExtension::Intro);
    EXPECT_TRUE(mirror->IsActive());
    EXPECT_TRUE(mirror->IsReportingHealth());
    EXPECT_EQ(mirror->GetBodyAnimation().hash, crabBoss->GetBodyAnimation().hash);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mirror->GetLimb(i).GetAnimation().hash, crabBoss->GetLimb(i).GetAnimation().hash);
        // Heights are compared with a tolerance because the copy smooths towards the sent
        // position. The animation hashes above must match exactly.
        EXPECT_NEAR(mirror->GetLimb(i).GetCollisionPosition().z,
                    crabBoss->GetLimb(i).GetCollisionPosition().z, 0.05f);
    }
    // A phase change on the owner: the copy follows the body up.
    HitBoss(*boss, 1, 8.0f);
    for (int32_t i = 0; i < 50; ++i)
    {
        StepMachines(machines, 2);
    }
    EXPECT_EQ(mirror->GetPhase(), 1);
    // The tolerance is wider here because the copy follows a body that has just been moving.
    EXPECT_NEAR(mirror->GetBodyPosition().z, crabBoss->GetBodyPosition().z, 0.3f);
    // A hit on the copy shows the predicted number but leaves health to the
    // owner.
    const float health = copy->GetPools().Get(1, 0.0f);
    const int32_t texts = machines[1]->GetFloatingTexts().GetCount();
    HitBoss(*copy, 1, 3.0f);
    // Only the peer is stepped, so the owner cannot answer in between. What shows is the peer's
    // own prediction: one more number, and health as it was.
    machines[1].Step();
    EXPECT_FLOAT_EQ(copy->GetPools().Get(1, 0.0f), health);
    EXPECT_EQ(machines[1]->GetFloatingTexts().GetCount(), texts + 1);
}

TEST_F(CrabBossExtensionTest, ARecordThatEndsEarlyChangesNothing)
{
    CharacterSimulation sim;
    Entity* boss = Open(sim);
    CrabBossExtension* crabBoss = PastIntro(sim, boss);
    ASSERT_NE(crabBoss, nullptr);
    // Flattens the boss into a list of numbers, so that two moments can be compared as a whole. It
    // reads the boss anew on each call. State that is added to the record belongs in here too, or
    // a partial read of it would go unnoticed.
    auto snapshot = [&]
    {
        std::vector<double> out{static_cast<double>(crabBoss->GetPhase()),
                                static_cast<double>(crabBoss->IsReportingHealth()),
                                crabBoss->GetHealthFraction(),
                                static_cast<double>(crabBoss->IsActive())};
        AppendAnimation(out, crabBoss->GetBodyAnimation());
        for (int32_t i = 0; i < CrabBossExtension::kLimbCount; ++i)
        {
            AppendAnimation(out, crabBoss->GetLimb(i).GetAnimation());
            AppendPosition(out, crabBoss->GetLimb(i).GetCollisionPosition());
        }
        return out;
    };
    // A result of -1 means that no shortened record altered the snapshot.
    EXPECT_EQ(FirstCutThatChangesState(*crabBoss, snapshot), -1);
}

// The record the writer keeps for the crab follows its body and its limbs
// step by step through its intro and up to its first strikes, and every bit
// of its state as a peer's state sets it.
TEST_F(CrabBossExtensionTest, TheKeptRecordFollowsTheFightAndEveryBitOfTheState)
{
    CharacterSimulation sim;
    Entity* boss = Open(sim);
    ASSERT_NE(boss, nullptr);
    sim.Spawn(SimulationKit::kPlayer, Vector3(24.0f, 2.0f, 0.0f));
    // Ten seconds of steps take the boss through its one second intro and, with a player standing
    // 2 away, through its cooldown into strikes.
    StepCheckingKeptRecord(sim, *boss, 600);
    auto* crabBoss = BossOf<CrabBossExtension>(boss);
    ASSERT_NE(crabBoss, nullptr);
    EXPECT_EQ(crabBoss->GetLimb(0).GetState(), CrabBossLimb::Watching);
    // A count above zero shows that the sweep really had bits to check.
    EXPECT_GT(SweepStateBits(*boss, *crabBoss), 0);
}

} // namespace
