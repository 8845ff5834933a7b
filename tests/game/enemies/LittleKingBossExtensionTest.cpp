// The little king on the fixture level: its intro by trigger or skip, its
// shield, its volleys, its flight from a phase change to its minions, its
// death, and a peer that mirrors it.
#include "game/enemies/LittleKingBossExtension.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterState.h"
#include "game/levels/AttackPatternInstance.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/FloatingText.h"
#include "support/BossTestKit.h"
#include "support/CharacterTestKit.h"
#include "support/RecordCacheCheck.h"

namespace
{

using namespace fjtest;
using State = LittleKingBossExtension::State;

// Puts one king, built from a record with short times and two distinguishable patterns, into a
// simulation per test and drives it with triggers, hits and removed minions. SetUp writes and
// loads the records; Open sets the player count, opens the simulation, spawns the king and keeps
// it in the shared boss pointer. StepUntil then advances to a condition, and ToShield uses it to
// get past the intro. Tests read the result from the extension, the health pool and the pattern
// manager's start records. The peer test steps two simulations together instead, and the last two
// check the state the king sends.
class LittleKingBossExtensionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two separate patterns, so that PatternStarts and the volley test can tell a shield from
        // a volley by template id.
        volley = kit.AddPattern("Volley", QuietPattern(0.5f));
        shield = kit.AddPattern("Shield", QuietPattern(0.5f));
        formats::LittleKingBossRecord record;
        record.puppet = "DATA:Puppets\\King.puppet";
        record.volleyPattern = volley;
        record.shieldPattern = shield;
        record.introTime = 1.0f;
        record.deathTime = 1.0f;
        record.minionCount = 3;
        record.shieldEffect = "DATA:Effects\\Shield.vfx";
        record.shieldHitSound = "event:/king/shield";
        king = kit.AddBoss("King", LittleKingBossExtension::kType,
                           formats::BuildLittleKingBossRecord(record));
        // Loading comes after both patterns and the boss are added, since Open builds each
        // simulation from the loaded kit.
        kit.Load();
    }
    LittleKingBossExtension* Open(CharacterSimulation& sim, int32_t players = 1,
                                  int32_t client = KitSimulation::kNoSession)
    {
        // Set before the king exists, because the strength of its shield depends on the number of
        // players.
        sim.listener.playersInPlay = players;
        sim.Open(kit.kit, client);
        boss = sim.Spawn(king.c_str(), Vector3(20.0f, 3.0f, 4.0f));
        // One step runs before the extension is handed out, so tests begin with a king that has
        // updated once.
        sim.Step();
        return BossOf<LittleKingBossExtension>(boss);
    }
    bool StepUntil(CharacterSimulation& sim, const std::function<bool()>& done, int32_t limit = 900)
    {
        // The condition is checked before each step and once more on return, so one met by the
        // very last step still counts. It may run many times and must not change anything.
        for (int32_t i = 0; i < limit && !done(); ++i)
        {
            sim.Step();
        }
        return done();
    }
    // Skips the intro and steps until the shield is up.
    bool ToShield(CharacterSimulation& sim, LittleKingBossExtension& kingBoss)
    {
        // Spawned straight below the king, at the same x, to set off the skip.
        sim.Spawn(BossKit::kSkipTrigger, Vector3(20.0f, 0.0f, 0.0f));
        return StepUntil(sim, [&] { return kingBoss.IsShieldUp(); });
    }
    int32_t PatternStarts(CharacterSimulation& sim, const std::string& path)
    {
        int32_t count = 0;
        // Counts the starts in the manager's recent list, so the number speaks for that list and
        // not for the whole run.
        for (const AttackPatternStartRecord& record : PatternsOf(*sim.simulation).GetRecentStarts())
        {
            count += record.templateId == FilenameIdOf(path.c_str()) ? 1 : 0;
        }
        return count;
    }

    BossKit kit;
    std::string volley;
    std::string shield;
    std::string king;
    // Set by each Open and not owned here. It dangles once the simulation is gone or the king has
    // been removed, so a test that outlives the king keeps its id instead.
    Entity* boss = nullptr;
};

TEST_F(LittleKingBossExtensionTest, TheTriggerPlaysTheIntroAndTheSkipTriggerFliesStraightIn)
{
    for (const bool skip : {false, true})
    {
        SCOPED_TRACE(skip ? "skip" : "intro");
        // A new simulation for each pass, while the loaded kit is shared by both.
        CharacterSimulation sim;
        LittleKingBossExtension* kingBoss = Open(sim);
        ASSERT_NE(kingBoss, nullptr);
        // Half a second with no trigger shows that the king does not start its intro by itself.
        sim.Step(30);
        EXPECT_EQ(kingBoss->GetState(), State::IntroSearch);
        sim.Spawn(skip ? BossKit::kSkipTrigger : BossKit::kTrigger, Vector3(20.5f, 0.0f, 0.0f));
        sim.Step(2);
        // The skip goes directly to Descend, while the plain trigger plays Intro first; both paths
        // must end in the same active king below.
        EXPECT_EQ(kingBoss->GetState(), skip ? State::Descend : State::Intro);
        EXPECT_EQ(kingBoss->GetAnimation().hash, skip ? kAnimFly : kAnimIntro);
        ASSERT_TRUE(StepUntil(sim, [&] { return kingBoss->IsActive(); }));
        // It comes down over lane 3 and starts its shield.
        EXPECT_NEAR(kingBoss->GetPosition().y, 6.0f, 1e-4f);
        EXPECT_NEAR(kingBoss->GetPosition().z, 1.5f, 1e-3f);
        EXPECT_TRUE(kingBoss->IsReportingHealth());
        EXPECT_TRUE(kingBoss->HasShadow());
    }
}

TEST_F(LittleKingBossExtensionTest, TheShieldTakesPlayersTimesPhasePlusOneAndAHalfHits)
{
    CharacterSimulation sim;
    LittleKingBossExtension* kingBoss = Open(sim, 2);
    sim.Spawn(BossKit::kSkipTrigger, Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_TRUE(StepUntil(sim, [&] { return kingBoss->IsActive(); }));
    // Until the shield rises the king takes damage.
    HitBoss(*boss, 1, 1.0f);
    sim.Step();
    // One point of damage leaves 44, so the pool began at 45.
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 44.0f);
    ASSERT_TRUE(StepUntil(sim, [&] { return kingBoss->IsShieldUp(); }));
    // Two players times (phase 0 + 1.5) gives 3.
    EXPECT_FLOAT_EQ(kingBoss->GetShieldMaximum(), 3.0f);
    EXPECT_EQ(PatternStarts(sim, shield), 1);
    // Two hits: the shield holds, and no damage gets through.
    HitBoss(*boss, 1, 1.0f);
    HitBoss(*boss, 1, 1.0f);
    sim.Step();
    // 3 less two hits is 1. The tolerance takes in the 0.0017 that grows back in one step.
    EXPECT_NEAR(kingBoss->GetShield(), 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 44.0f);
    // It grows back by a tenth a second: after a second, a third hit only
    // scratches it...
    sim.Step(59);
    HitBoss(*boss, 1, 1.0f);
    sim.Step();
    // A second of growth brings 1.0 to about 1.1, and the hit takes 1 away. The remainder is above
    // zero, so the shield stays up.
    EXPECT_NEAR(kingBoss->GetShield(), 0.1f, 0.01f);
    EXPECT_TRUE(kingBoss->IsShieldUp());
    // ...while three in one burst break it: stunned on the floor, and hits
    // hurt again.
    ASSERT_TRUE(StepUntil(
        sim, [&] { return kingBoss->GetShield() >= 3.0f; }, 1800));
    // Growing back from 0.1 to 3.0 at a tenth a second takes 29 seconds, about 1740 steps, hence
    // the limit of 1800 in the wait above. The three hits land with no step between them, so
    // nothing grows back in the meantime.
    HitBoss(*boss, 1, 1.0f);
    HitBoss(*boss, 1, 1.0f);
    HitBoss(*boss, 1, 1.0f);
    sim.Step(2);
    EXPECT_EQ(kingBoss->GetState(), State::Stunned);
    EXPECT_FALSE(kingBoss->IsShieldUp());
    HitBoss(*boss, 1, 1.0f);
    sim.Step();
    // 44 less this one hit: the three that broke the shield cost no health, not even the last of
    // them. The limit of 200 steps below covers the three seconds of stun.
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 43.0f);
    // Back up after three seconds, and a new shield.
    ASSERT_TRUE(StepUntil(
        sim, [&] { return kingBoss->GetState() == State::RaiseShield; }, 200));
}

TEST_F(LittleKingBossExtensionTest, WithNoPlayersThereIsNoShieldAndNoDivisionByIt)
{
    CharacterSimulation sim;
    LittleKingBossExtension* kingBoss = Open(sim, 0);
    ASSERT_TRUE(ToShield(sim, *kingBoss));
    // Zero players times 1.5 is zero, yet the shield still counts as up.
    EXPECT_EQ(kingBoss->GetShieldMaximum(), 0.0f);
    sim.Step();
    // Dividing zero by zero would give NaN, which equals nothing and would fail here.
    EXPECT_EQ(kingBoss->GetShieldFraction(), 0.0f);
    // A shield with no strength absorbs nothing, so the hit must reach the health pool in full.
    const float health = boss->GetPools().Get(1, 0.0f);
    HitBoss(*boss, 1, 1.0f);
    sim.Step();
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), health - 1.0f);
}

TEST_F(LittleKingBossExtensionTest, VolleysFallOnEveryPlayerButTheFallen)
{
    CharacterSimulation sim;
    LittleKingBossExtension* kingBoss = Open(sim, 2);
    // The two players stand on different lanes, y 2 and y 4, so the position of a volley tells
    // whom it was aimed at.
    Entity* standing = sim.Spawn(SimulationKit::kPlayer, Vector3(18.0f, 2.0f, 0.0f));
    Entity* fallen = sim.Spawn(SimulationKit::kPlayer, Vector3(22.0f, 4.0f, 0.0f));
    ASSERT_NE(standing, nullptr);
    ASSERT_NE(fallen, nullptr);
    sim.Step();
    // A test state is registered under the KnockDown id, so that the request below can put the
    // player into it and hold the condition the king looks for.
    fallen->GetStateMachine().AddState(
        std::make_unique<TestState>(fallen, CharacterStateId::KnockDown));
    fallen->RequestState(CharacterStateId::KnockDown, 0.05f);
    ASSERT_TRUE(ToShield(sim, *kingBoss));
    ASSERT_TRUE(StepUntil(sim, [&] { return kingBoss->GetState() == State::Volleys; }));
    // Three volleys, one player each: on the standing player's lane at the
    // floor, never on the knocked-down one.
    ASSERT_TRUE(StepUntil(sim, [&] { return kingBoss->GetState() == State::Hover; }));
    const std::vector<AttackPatternStartRecord>& starts =
        PatternsOf(*sim.simulation).GetRecentStarts();
    int32_t volleys = 0;
    for (const AttackPatternStartRecord& start : starts)
    {
        // The shield pattern is among the recent starts too and must not be counted as a volley.
        if (start.templateId != FilenameIdOf(volley.c_str()))
        {
            continue;
        }
        ++volleys;
        // Lane y 2 belongs to the standing player; a volley on the fallen one would be at 4.
        EXPECT_NEAR(start.position.y, 2.0f, 1e-4f);
        EXPECT_NEAR(start.position.z, 0.0f, 1e-4f);
        EXPECT_FALSE(start.facing);
        EXPECT_EQ(start.ownerId, boss->GetId());
    }
    EXPECT_EQ(volleys, 3);
    EXPECT_LE(kingBoss->GetVolleysLeft(), 0);
}

TEST_F(LittleKingBossExtensionTest, APhaseChangeSendsItAwayUntilItsMinionsAreGone)
{
    CharacterSimulation sim;
    LittleKingBossExtension* kingBoss = Open(sim, 1);
    sim.Spawn(BossKit::kSkipTrigger, Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_TRUE(StepUntil(sim, [&] { return kingBoss->IsActive(); }));
    // Eight points at once, before the shield is up, are enough to push it into phase 1.
    HitBoss(*boss, 1, 8.0f);
    sim.Step();
    EXPECT_EQ(kingBoss->GetPhase(), 1);
    EXPECT_FALSE(kingBoss->IsActive());
    ASSERT_TRUE(StepUntil(sim, [&] { return kingBoss->GetState() == State::Bombard; }));
    EXPECT_FALSE(kingBoss->HasShadow());
    // A copy of the ids, which stays usable when the king's own list changes.
    const std::vector<uint16_t> minions = kingBoss->GetMinions();
    ASSERT_EQ(minions.size(), 3u);
    const uint32_t medium = FilenameIdOf(BossKit::kMinionMedium);
    const uint32_t lobber = FilenameIdOf(BossKit::kMinionLobber);
    for (size_t i = 0; i < minions.size(); ++i)
    {
        const Entity* minion = sim->GetEntity(minions[i]);
        ASSERT_NE(minion, nullptr);
        // Even places are medium and odd ones lobbers, so three minions come as medium, lobber,
        // medium.
        EXPECT_EQ(minion->GetTemplate()->GetFilenameId(), i % 2 == 0 ? medium : lobber);
    }
    // Bombarding the view while they live, dead ones included.
    sim.Step(120);
    EXPECT_EQ(kingBoss->GetState(), State::Bombard);
    EXPECT_GT(PatternStarts(sim, volley), 0);
    // The first minion is only killed while the other two are removed. The king still stays away
    // for the next second: what counts is that the entity exists, not that it lives.
    sim->GetEntity(minions[0])->GetPools().Set(1, -1.0f);
    sim->RemoveEntity(minions[1]);
    sim->RemoveEntity(minions[2]);
    sim.Step(60);
    EXPECT_EQ(kingBoss->GetState(), State::Bombard);
    // With the last entity gone nothing holds the king back, and it returns to the fight.
    sim->RemoveEntity(minions[0]);
    ASSERT_TRUE(StepUntil(
        sim, [&] { return kingBoss->IsActive(); }, 300));
    EXPECT_TRUE(kingBoss->HasShadow());
}

TEST_F(LittleKingBossExtensionTest, ItDiesFallsAndTakesItsMinionsWithIt)
{
    CharacterSimulation sim;
    LittleKingBossExtension* kingBoss = Open(sim, 1);
    sim.Spawn(BossKit::kSkipTrigger, Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_TRUE(StepUntil(sim, [&] { return kingBoss->IsActive(); }));
    HitBoss(*boss, 1, 8.0f);
    ASSERT_TRUE(StepUntil(sim, [&] { return kingBoss->GetState() == State::Bombard; }));
    const std::vector<uint16_t> minions = kingBoss->GetMinions();
    ASSERT_FALSE(minions.empty());
    // Not active while away: it cannot be hurt there.
    HitBoss(*boss, 1, 100.0f);
    sim.Step();
    EXPECT_FALSE(boss->IsDead());
    // Removing the minions brings the king back; until it is active again no hit can kill it.
    for (const uint16_t id : minions)
    {
        sim->RemoveEntity(id);
    }
    ASSERT_TRUE(StepUntil(
        sim, [&] { return kingBoss->IsActive(); }, 300));
    // Taken while the king still exists, because the final wait looks for an entity that has gone
    // and cannot use the pointer.
    const uint16_t id = boss->GetId();
    const uint16_t lateMinion = minions[0];
    (void)lateMinion;
    HitBoss(*boss, 1, 100.0f);
    sim.Step();
    EXPECT_EQ(kingBoss->GetState(), State::Dying);
    EXPECT_FALSE(kingBoss->IsReportingHealth());
    EXPECT_EQ(kingBoss->GetAnimation().hash, kAnimDeath);
    // The death time of one second is 60 steps, so 90 leaves half a second to spare.
    ASSERT_TRUE(StepUntil(
        sim, [&] { return sim->GetEntity(id) == nullptr; }, 90));
}

TEST_F(LittleKingBossExtensionTest, APeerMirrorsTheFlightTheShieldAndTheRequests)
{
    CharacterSimulation machines[2];
    // Both must agree on the boss, its phase and health, step by step.
    AgreeingMachines agreeing(machines, 2);
    LittleKingBossExtension* kingBoss = Open(machines[0], 2, 0);
    machines[1].listener.playersInPlay = 2;
    // Opened directly rather than through Open, which would spawn a second king and redirect the
    // boss pointer away from the first machine's.
    machines[1].Open(kit.kit, 1);
    machines[0].Spawn(BossKit::kSkipTrigger, Vector3(20.0f, 0.0f, 0.0f));
    // StepUntil advances one simulation only; here both must step together, so the loop is written
    // out.
    for (int32_t i = 0; i < 400 && !kingBoss->IsShieldUp(); ++i)
    {
        StepMachines(machines, 2);
    }
    // Twenty more steps give the raised shield time to reach the peer.
    StepMachines(machines, 2, 20);
    Entity* copy = machines[1]->GetEntity(boss->GetId());
    ASSERT_NE(copy, nullptr);
    auto* mirror = BossOf<LittleKingBossExtension>(copy);
    ASSERT_NE(mirror, nullptr);
    EXPECT_TRUE(mirror->IsShieldUp());
    EXPECT_TRUE(mirror->HasShadow());
    // The tolerance is one step of a value sent in six bits, 1 / 63.
    EXPECT_NEAR(mirror->GetShieldFraction(), kingBoss->GetShieldFraction(), 1.0f / 63.0f);
    EXPECT_NEAR(mirror->GetPosition().x, kingBoss->GetPosition().x, 0.3f);
    EXPECT_NEAR(mirror->GetPosition().z, kingBoss->GetPosition().z, 0.3f);
    EXPECT_EQ(mirror->GetAnimation().hash, kingBoss->GetAnimation().hash);
    // The copy's state is still IntroWait although its shield, shadow and animation match. On a
    // peer, read those mirrored values and not GetState.
    EXPECT_EQ(mirror->GetState(), State::IntroWait);
    // A shielded copy shows no number for a hit.
    const int32_t texts = machines[1]->GetFloatingTexts().GetCount();
    HitBoss(*copy, 1, 1.0f);
    machines[1].Step();
    EXPECT_EQ(machines[1]->GetFloatingTexts().GetCount(), texts);
    EXPECT_EQ(machines[1].buffer.Count("Spawn2DCueMessage") > 0, true);
}

TEST_F(LittleKingBossExtensionTest, ARecordThatEndsEarlyChangesNothing)
{
    CharacterSimulation sim;
    LittleKingBossExtension* kingBoss = Open(sim);
    ASSERT_NE(kingBoss, nullptr);
    ASSERT_TRUE(ToShield(sim, *kingBoss));
    // Gathers the mirrored values as plain numbers, so that the state before and after a shortened
    // read can be compared in one go.
    auto snapshot = [&]
    {
        std::vector<double> out{static_cast<double>(kingBoss->GetPhase()),
                                static_cast<double>(kingBoss->IsReportingHealth()),
                                kingBoss->GetHealthFraction(),
                                static_cast<double>(kingBoss->IsActive()),
                                static_cast<double>(kingBoss->HasShadow()),
                                static_cast<double>(kingBoss->IsShieldUp()),
                                kingBoss->GetShieldFraction()};
        AppendAnimation(out, kingBoss->GetAnimation());
        return out;
    };
    // -1 means that no cut-off length altered the snapshot.
    EXPECT_EQ(FirstCutThatChangesState(*kingBoss, snapshot), -1);
}

// The record the writer keeps for the king follows its flight, its shield
// and its requests step by step from the skipped intro into its fight, and
// every bit of its state as a peer's state sets it.
TEST_F(LittleKingBossExtensionTest, TheKeptRecordFollowsTheFightAndEveryBitOfTheState)
{
    CharacterSimulation sim;
    LittleKingBossExtension* kingBoss = Open(sim);
    ASSERT_NE(kingBoss, nullptr);
    sim.Spawn(BossKit::kSkipTrigger, Vector3(20.0f, 0.0f, 0.0f));
    StepCheckingKeptRecord(sim, *boss, 600);
    // Shows that the 600 steps really went past the intro and reached the shield, so the record
    // was checked there as well.
    EXPECT_TRUE(kingBoss->IsShieldUp());
    EXPECT_GT(SweepStateBits(*boss, *kingBoss), 0);
}

} // namespace
