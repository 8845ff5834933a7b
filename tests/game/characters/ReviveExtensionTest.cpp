// A downed player revived inside its window, one whose window runs out, one
// with no revive to spend, and the revive state as every peer sees it.
#include "game/characters/ReviveExtension.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/characters/CharacterState.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/Simulation.h"
#include "support/CharacterTestKit.h"
#include "support/HealthTestKit.h"
#include "support/RecordCacheCheck.h"

namespace
{

using namespace fjtest;
using namespace formats;

constexpr int32_t kReviveReviveButton = 3;
// Downed for 1.25 s before the window opens.
constexpr int32_t kDownedSteps = 76;

class ReviveExtensionTest : public HealthFixture
{
protected:
    // Two players in lane 0, the downed one at x 20 and its helper at 21.
    void Pair(Entity*& downed, Entity*& helper)
    {
        downed = &Standing(kHero, 20.0f);
        helper = &Standing(kHero, 21.0f);
        sim.listener.playerSlots[downed->GetId()] = 0;
        sim.listener.playerSlots[helper->GetId()] = 1;
    }
};

TEST_F(ReviveExtensionTest, AHelperHoldingTheButtonRevivesInsideTheWindow)
{
    Entity* downed = nullptr;
    Entity* helper = nullptr;
    Pair(downed, helper);
    sim.listener.keys = 1;
    ReviveExtension* revive = ReviveOf(*downed);
    ASSERT_NE(revive, nullptr);
    EXPECT_EQ(revive->GetDeathClock(), -1.0f);

    downed->Kill();
    sim.Step();
    EXPECT_EQ(revive->GetReviveState(), ReviveState::Downed);
    EXPECT_EQ(sim.listener.keys, 0);
    EXPECT_TRUE(sim.StepUntilState(*downed, CharacterStateId::Death, 5));
    sim.buffer.Clear();
    sim.Step(kDownedSteps);
    ASSERT_EQ(revive->GetReviveState(), ReviveState::Window);
    EXPECT_NEAR(revive->GetDeathClock(), 15.0f, 0.05f);
    EXPECT_TRUE(revive->GetTimerPuppet().IsValid());
    // The timer appears holding at the window's start (mode 2), then runs
    // toward its target time (mode 4).
    std::vector<std::pair<uint32_t, uint32_t>> timerPlays;
    for (const RecordedCommand& c : sim.buffer.Named("SetPuppetAnimationMessage"))
    {
        if (c.id == revive->GetTimerPuppet())
        {
            timerPlays.emplace_back(c.resource, c.ints[0]);
        }
    }
    const std::vector<std::pair<uint32_t, uint32_t>> expectedPlays = {{kAnimIdle, 2},
                                                                      {kAnimIdle, 4}};
    EXPECT_EQ(timerPlays, expectedPlays);
    int32_t timerSpawns = 0;
    for (const RecordedCommand& c : sim.buffer.Named("SpawnPuppetMessage"))
    {
        timerSpawns += c.resource == ReviveExtension::GetTimerPuppetId() ? 1 : 0;
    }
    EXPECT_EQ(timerSpawns, 1);
    // The timer runs toward the share of the window used.
    sim.buffer.Clear();
    sim.Step(60);
    const auto targets = sim.buffer.Named("SetPuppetTargetTimeMessage");
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets.back().id, revive->GetTimerPuppet());
    EXPECT_NEAR(targets.back().values[0], 1.0f / 15.0f, 0.01f);

    // Let 11 s of the window pass, then revive: the window clock runs at half
    // speed while the helper holds on, and a second is enough.
    sim.Step(600);
    HoldButton(*helper, kReviveReviveButton);
    ASSERT_TRUE(sim.StepUntilState(*helper, CharacterStateId::RevivingPlayer, 3));
    const float clock = revive->GetDeathClock();
    sim.Step(30);
    EXPECT_NEAR(revive->GetDeathClock(), clock - 0.25f, 0.05f);
    EXPECT_TRUE(revive->GetButtonPuppet().IsValid());
    ASSERT_TRUE(sim.StepUntilState(*downed, CharacterStateId::Idle, 60));
    EXPECT_EQ(revive->GetReviveState(), ReviveState::Revived);
    // Up again, the body is one that blows reach: lying down had put it in
    // the fallen's collision group.
    const auto* body =
        dynamic_cast<PhysicsExtension*>(downed->GetExtension(ExtensionType::Physics));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetCollisionGroup(), body->GetPhysicsTemplate().collisionGroup);
    // Full progress gives the full fraction of the maximum (3).
    EXPECT_NEAR(downed->GetPools().Get(PoolId::Health, 0.0f), 3.0f, 1e-4f);
    EXPECT_TRUE(HealthExtOf(*downed)->IsInvulnerable());
    EXPECT_EQ(HealthExtOf(*downed)->GetBlinkCounter() >= 0, true);
    ReleaseButton(*helper, kReviveReviveButton);
    sim.Step(60);
    EXPECT_EQ(revive->GetReviveState(), ReviveState::Alive);
    EXPECT_FALSE(revive->GetTimerPuppet().IsValid());
    EXPECT_FALSE(downed->IsDead());
}

TEST_F(ReviveExtensionTest, AHelperStruckWhileRevivingKeepsAtIt)
{
    Entity* downed = nullptr;
    Entity* helper = nullptr;
    Pair(downed, helper);
    sim.listener.keys = 1;
    Entity& foe = Standing(kFoe, 24.0f, 2.0f);
    downed->Kill();
    sim.Step(kDownedSteps + 3);
    HoldButton(*helper, kReviveReviveButton);
    ASSERT_TRUE(sim.StepUntilState(*helper, CharacterStateId::RevivingPlayer, 3));
    HitWith(*helper, foe, Strike(0.5f), true);
    sim.Step();
    // The blow hurts but does not stop the revive.
    EXPECT_NEAR(helper->GetPools().Get(PoolId::Health, 0.0f), 2.5f, 1e-4f);
    EXPECT_EQ(StateOf(*helper), CharacterStateId::RevivingPlayer);
    EXPECT_TRUE(sim.StepUntilState(*downed, CharacterStateId::Idle, 90));
}

TEST_F(ReviveExtensionTest, AnUnattendedWindowRunsOutAndTheBodyGoes)
{
    Entity* downed = nullptr;
    Entity* helper = nullptr;
    Pair(downed, helper);
    // Far away: nobody near enough to show the button.
    helper->SetPosition(Vector3(28.0f, 0.0f, 0.0f));
    sim.listener.keys = 1;
    ReviveExtension* revive = ReviveOf(*downed);
    const uint16_t id = downed->GetId();
    downed->Kill();
    sim.Step(kDownedSteps + 1);
    ASSERT_EQ(revive->GetReviveState(), ReviveState::Window);
    // The body waits in Death without fading for the whole window.
    sim.Step(15 * 60 - 2);
    EXPECT_EQ(revive->GetReviveState(), ReviveState::Window);
    EXPECT_EQ(VisualsOf(*downed)->GetAlpha(), 1.0f);
    sim.Step(3);
    EXPECT_EQ(revive->GetReviveState(), ReviveState::WindowOver);
    EXPECT_EQ(revive->GetDeathClock(), -1.0f);
    sim.Step(121);
    EXPECT_EQ(revive->GetReviveState(), ReviveState::DeadForGood);
    // A player's Death lasts 2.5 s once the window is over.
    sim.Step(160);
    EXPECT_EQ(sim->GetEntity(id), nullptr);
}

TEST_F(ReviveExtensionTest, AReviveStartedAsTheWindowEndsHoldsItOpenUntilItCompletes)
{
    Entity* downed = nullptr;
    Entity* helper = nullptr;
    Pair(downed, helper);
    sim.listener.keys = 1;
    ReviveExtension* revive = ReviveOf(*downed);
    downed->Kill();
    sim.Step(kDownedSteps + 1);
    ASSERT_EQ(revive->GetReviveState(), ReviveState::Window);
    // A quarter of a second of the window left: the revive needs a whole
    // second, so the window runs out while the helper holds on.
    sim.Step(15 * 60 - 16);
    ASSERT_EQ(revive->GetReviveState(), ReviveState::Window);
    ASSERT_LT(revive->GetDeathClock(), 0.3f);
    HoldButton(*helper, kReviveReviveButton);
    ASSERT_TRUE(sim.StepUntilState(*helper, CharacterStateId::RevivingPlayer, 3));
    bool heldAtTheEnd = false;
    for (int32_t i = 0; i < 90 && revive->GetReviveState() == ReviveState::Window; ++i)
    {
        sim.Step();
        heldAtTheEnd = heldAtTheEnd || revive->GetDeathClock() == 0.0f;
        // Held at the end of the window, only the bar the record sends
        // moves: the record the step wrote is still the one written afresh.
        ExpectKeptRecordFresh(*downed);
    }
    EXPECT_TRUE(heldAtTheEnd);
    EXPECT_EQ(revive->GetReviveState(), ReviveState::Revived);
    ASSERT_TRUE(sim.StepUntilState(*downed, CharacterStateId::Idle, 5));
    EXPECT_FALSE(downed->IsDead());
}

TEST_F(ReviveExtensionTest, WithoutARevivePlayersDieForGoodAtOnce)
{
    Entity* first = nullptr;
    Entity* second = nullptr;
    Pair(first, second);
    sim.listener.keys = 1;
    first->Kill();
    sim.Step();
    EXPECT_EQ(ReviveOf(*first)->GetReviveState(), ReviveState::Downed);
    // The one revive is spent: the second death is final.
    second->Kill();
    sim.Step();
    EXPECT_EQ(ReviveOf(*second)->GetReviveState(), ReviveState::DeadForGood);
}

// The record the writer keeps for the fighter follows the revive state bit
// by bit as a peer's state sets it (the state, the window's time, the
// reviving helpers); the bar it sends, which a peer's state sets only as a
// target, is followed while a revive holds the window open at its end (in
// AReviveStartedAsTheWindowEndsHoldsItOpenUntilItCompletes).
TEST_F(ReviveExtensionTest, TheKeptRecordFollowsTheReviveState)
{
    Entity& hero = Standing(kHero, 20.0f);
    ReviveExtension* revive = ReviveOf(hero);
    // In the window, as a peer's state puts it there, so that every field
    // is sent.
    std::vector<uint8_t> bytes(8);
    {
        MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
        BitStreamWriter writer(out);
        writer.WriteUInt(ReviveState::Window, ReviveExtension::kStateBits);
        writer.WriteUInt(100, ReviveExtension::kElapsedBits);
        writer.WriteUInt(50, ReviveExtension::kProgressBits);
        writer.WriteUInt(2, ReviveExtension::kMaskBits);
    }
    MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    BitStreamReader reader(in);
    revive->ReadNetState(reader);
    ASSERT_EQ(revive->GetReviveState(), ReviveState::Window);
    EXPECT_GT(SweepStateBits(hero, *revive), 0);
}

TEST_F(ReviveExtensionTest, TheRecordClampsItsFractionsAndInvulnerability)
{
    ReviveRecord record;
    record.reviveHealthLow = -1.0f;
    record.reviveHealthHigh = 3.0f;
    record.reviveInvulnerability = 9.0f;
    const auto bytes = BuildReviveRecord(record);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    ReviveExtensionTemplate loaded;
    loaded.Load(reader, *kit.kit.loader);
    EXPECT_EQ(loaded.reviveHealthLow, 0.0f);
    EXPECT_EQ(loaded.reviveHealthHigh, 1.0f);
    EXPECT_EQ(loaded.reviveInvulnerability, 5.0f);
}

TEST_F(ReviveExtensionTest, AStateNoPeerSendsKeepsTheStateShown)
{
    Entity& hero = Standing(kHero, 20.0f);
    ReviveExtension* revive = ReviveOf(hero);
    // The state field has room for 6 and 7; the mask behind it still reads.
    struct Case
    {
        uint32_t sent;
        int32_t shown;
    };
    for (const Case& c : {Case{4, ReviveState::WindowOver}, Case{6, ReviveState::WindowOver},
                          Case{7, ReviveState::WindowOver}, Case{0, ReviveState::Alive}})
    {
        SCOPED_TRACE(c.sent);
        std::vector<uint8_t> bytes(8);
        MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
        BitStreamWriter writer(out);
        writer.WriteUInt(c.sent, ReviveExtension::kStateBits);
        writer.WriteUInt(5, ReviveExtension::kMaskBits);
        writer.Flush();
        MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        BitStreamReader reader(in);
        revive->ReadNetState(reader);
        EXPECT_FALSE(reader.Failed());
        EXPECT_EQ(revive->GetReviveState(), c.shown);
        EXPECT_EQ(revive->GetRevivingMask(), 5);
    }
}

// Three machines pass their entity blocks to each other every step: the
// downed player belongs to client 1, its helper to the host.
class ReviveReplicationTest : public HealthMachinesFixture
{
protected:
    // The downed player of one machine and its helper (of that template) of
    // another, in lane 0 at x 20 and 21, in player slots 0 and 1 on every
    // machine, with one revive to spend each.
    void Pair(int32_t downedMachine, int32_t helperMachine, const char* helperPath, Entity*& downed,
              Entity*& helper)
    {
        downed = machines[downedMachine].SpawnFighter(kSharedHero, Vector3(20.0f, 0.0f, 0.0f));
        helper = machines[helperMachine].SpawnFighter(helperPath, Vector3(21.0f, 0.0f, 0.0f));
        ASSERT_NE(downed, nullptr);
        ASSERT_NE(helper, nullptr);
        for (CharacterSimulation& machine : machines)
        {
            machine.listener.playerSlots[downed->GetId()] = 0;
            machine.listener.playerSlots[helper->GetId()] = 1;
            machine.listener.keys = 1;
        }
    }
    // The helper holds the revive button until the downed player's owner,
    // machine `owner`, counts it revived (or two seconds went by), then lets
    // go of it.
    void ReviveOn(Entity& helper, int32_t owner, uint16_t downedId)
    {
        HoldButton(helper, kReviveReviveButton);
        for (int32_t i = 0;
             i < 120 && ReviveOn(owner, downedId)->GetReviveState() == ReviveState::Window; ++i)
        {
            Step();
        }
        ReleaseButton(helper, kReviveReviveButton);
    }
    // The revive extension of the entity's copy on machine m.
    ReviveExtension* ReviveOn(int32_t m, uint16_t id)
    {
        Entity* copy = On(m, id);
        return copy != nullptr ? ReviveOf(*copy) : nullptr;
    }
};

TEST_F(ReviveReplicationTest, EveryPeerSeesTheWindowTheBarAndTheEnd)
{
    Entity* downed = nullptr;
    Entity* helper = nullptr;
    ASSERT_NO_FATAL_FAILURE(Pair(1, 0, kHero, downed, helper));
    const uint16_t downedId = downed->GetId();
    Step(60);
    downed->Kill();
    Step(kDownedSteps + 3);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        ReviveExtension* revive = ReviveOn(m, downedId);
        ASSERT_NE(revive, nullptr);
        EXPECT_EQ(revive->GetReviveState(), ReviveState::Window);
        EXPECT_NEAR(revive->GetDeathClock(), ReviveOn(1, downedId)->GetDeathClock(), 0.1f);
        EXPECT_TRUE(revive->GetTimerPuppet().IsValid());
    }

    // The host's player holds the button: the owner counts the revive, the
    // others smooth the bar toward what it sends.
    HoldButton(*helper, kReviveReviveButton);
    Step(30);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        EXPECT_GT(ReviveOn(m, downedId)->GetDisplayedProgress(), 0.2f);
        EXPECT_TRUE(ReviveOn(m, downedId)->GetButtonPuppet().IsValid());
    }
    // Released before the bar fills: the progress is lost everywhere.
    ReleaseButton(*helper, kReviveReviveButton);
    Step(40);
    EXPECT_EQ(ReviveOn(1, downedId)->GetProgress(), 0.0f);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        EXPECT_EQ(ReviveOn(m, downedId)->GetReviveState(), ReviveState::Window);
        // The copies ease toward the owner's zero.
        EXPECT_LT(ReviveOn(m, downedId)->GetDisplayedProgress(), 0.1f);
    }

    // Past the 10 s the clock can travel, and past the window's end.
    Step(15 * 60);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        ReviveExtension* revive = ReviveOn(m, downedId);
        ASSERT_NE(revive, nullptr);
        EXPECT_EQ(revive->GetReviveState(), ReviveState::WindowOver);
        EXPECT_EQ(revive->GetDeathClock(), -1.0f);
    }
    Step(125);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        ReviveExtension* revive = ReviveOn(m, downedId);
        if (revive != nullptr)
        {
            EXPECT_EQ(revive->GetReviveState(), ReviveState::DeadForGood);
            EXPECT_FALSE(revive->GetTimerPuppet().IsValid());
        }
    }
}

TEST_F(ReviveReplicationTest, OnlyTheOwnerSpendsTheReviveAndAHelperOnAnotherClientRevives)
{
    // Client 1's player goes down; client 2's player revives it.
    Entity* downed = nullptr;
    Entity* helper = nullptr;
    ASSERT_NO_FATAL_FAILURE(Pair(1, 2, kSharedHero, downed, helper));
    const uint16_t downedId = downed->GetId();
    Step(60);
    // A copy that takes its player for dead before the owner says so decides
    // nothing of its own: no revive spent, no revive state.
    Entity& hostCopy = *machines[0]->GetEntity(downedId);
    ASSERT_FALSE(hostCopy.IsLocallyOwned());
    const uint16_t sequence = hostCopy.GetOwnershipSequence();
    hostCopy.GetPools().Set(PoolId::Health, -1.0f);
    machines[0].Step(3);
    EXPECT_EQ(machines[0].listener.keys, 1);
    // The death work (drops, the ownership sequence) is the owner's too.
    EXPECT_EQ(hostCopy.GetOwnershipSequence(), sequence);
    EXPECT_EQ(ReviveOf(hostCopy)->GetReviveState(), ReviveState::Alive);
    Step(2);
    EXPECT_FALSE(hostCopy.IsDead());

    downed->Kill();
    Step(kDownedSteps + 3);
    // The copies show the window but spend nothing of their own.
    EXPECT_EQ(machines[0].listener.keys, 1);
    EXPECT_EQ(machines[1].listener.keys, 0);
    EXPECT_EQ(machines[2].listener.keys, 1);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        ASSERT_NE(ReviveOn(m, downedId), nullptr);
        EXPECT_EQ(ReviveOn(m, downedId)->GetReviveState(), ReviveState::Window);
    }

    HoldButton(*helper, kReviveReviveButton);
    for (int32_t i = 0; i < 120 && ReviveOn(1, downedId)->GetReviveState() == ReviveState::Window;
         ++i)
    {
        Step();
    }
    ASSERT_EQ(ReviveOn(1, downedId)->GetReviveState(), ReviveState::Revived);
    Step(5);
    ReleaseButton(*helper, kReviveReviveButton);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        Entity& copy = *On(m, downedId);
        EXPECT_EQ(ReviveOf(copy)->GetReviveState(), ReviveState::Revived);
        EXPECT_FALSE(copy.IsDead());
        EXPECT_FALSE(copy.IsInState(CharacterStateId::Death));
        EXPECT_NEAR(copy.GetPools().Get(PoolId::Health, 0.0f), 3.0f, 0.05f);
        EXPECT_TRUE(HealthExtOf(copy)->IsInvulnerable());
    }
    Step(60);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        EXPECT_EQ(ReviveOn(m, downedId)->GetReviveState(), ReviveState::Alive);
        EXPECT_FALSE(ReviveOn(m, downedId)->GetTimerPuppet().IsValid());
    }
    EXPECT_EQ(machines[0].listener.keys, 1);
    EXPECT_EQ(machines[2].listener.keys, 1);
}

// The host's foe knocks client 1's player down and kills it: the host holds
// it while it lies and while it is down, and client 2's player revives it
// there. The revived warrior goes back to client 1 as the host left it (up,
// its health given back), on every machine.
TEST_F(ReviveReplicationTest, AWarriorTheHostHoldsDownIsRevivedThereAndComesBack)
{
    Entity* downed = nullptr;
    Entity* helper = nullptr;
    ASSERT_NO_FATAL_FAILURE(Pair(1, 2, kSharedHero, downed, helper));
    const uint16_t downedId = downed->GetId();
    Step(60);
    Entity& held = *On(0, downedId);
    ASSERT_TRUE(held.ClaimOwnership());
    held.RequestState(CharacterStateId::KnockDown, 0.05f);
    Step(3);
    held.Kill();
    Step(kDownedSteps + 3);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        EXPECT_EQ(On(m, downedId)->GetOwner(), 0);
        EXPECT_EQ(ReviveOn(m, downedId)->GetReviveState(), ReviveState::Window);
    }
    ReviveOn(*helper, 0, downedId);
    ASSERT_EQ(ReviveOn(0, downedId)->GetReviveState(), ReviveState::Revived);
    Step(10);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        Entity& copy = *On(m, downedId);
        EXPECT_EQ(copy.GetOwner(), 1);
        EXPECT_FALSE(copy.IsDead());
        EXPECT_FALSE(copy.IsInState(CharacterStateId::Death));
        EXPECT_NEAR(copy.GetPools().Get(PoolId::Health, 0.0f), 3.0f, 0.05f);
    }
    Step(60);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        EXPECT_FALSE(On(m, downedId)->IsDead());
        EXPECT_EQ(ReviveOn(m, downedId)->GetReviveState(), ReviveState::Alive);
    }
}

// Client 1's player dies, the host's player revives it, and it dies again:
// the second death is handled as the first. At each, in the same step, the
// host (which has not heard of the death yet) takes the warrior over, as a
// knock-down blow of its own does; each death outranks that takeover, so the
// warrior stays client 1's and down on every machine, its window runs
// everywhere and each death spends one revive. (Handled once a life, the
// second death left the sequence where it was, the host's takeover won, and
// the host's living copy undid the death on every machine, the revive spent
// for nothing.)
TEST_F(ReviveReplicationTest, AWarriorRevivedAndDownAgainIsDownAgainOnEveryMachine)
{
    Entity* downed = nullptr;
    Entity* helper = nullptr;
    ASSERT_NO_FATAL_FAILURE(Pair(1, 0, kSharedHero, downed, helper));
    const uint16_t downedId = downed->GetId();
    for (CharacterSimulation& machine : machines)
    {
        machine.listener.keys = 2;
    }
    Step(60);
    for (int32_t death = 1; death <= 2; ++death)
    {
        SCOPED_TRACE(testing::Message() << "death " << death);
        ASSERT_FALSE(On(1, downedId)->IsDead());
        downed->Kill();
        ASSERT_TRUE(On(0, downedId)->ClaimOwnership());
        Step(kDownedSteps + 3);
        for (int32_t m = 0; m < kMachines; ++m)
        {
            SCOPED_TRACE(m);
            Entity& copy = *On(m, downedId);
            EXPECT_EQ(copy.GetOwner(), 1);
            EXPECT_TRUE(copy.IsDead());
            EXPECT_EQ(ReviveOf(copy)->GetReviveState(), ReviveState::Window);
        }
        EXPECT_EQ(machines[1].listener.keys, 2 - death);
        // The host's player revives it.
        ReviveOn(*helper, 1, downedId);
        ASSERT_EQ(ReviveOn(1, downedId)->GetReviveState(), ReviveState::Revived);
        Step(60);
        for (int32_t m = 0; m < kMachines; ++m)
        {
            SCOPED_TRACE(m);
            EXPECT_FALSE(On(m, downedId)->IsDead());
            EXPECT_EQ(ReviveOn(m, downedId)->GetReviveState(), ReviveState::Alive);
            EXPECT_EQ(On(m, downedId)->GetOwner(), 1);
        }
    }
    EXPECT_EQ(machines[0].listener.keys, 2);
    EXPECT_EQ(machines[2].listener.keys, 2);
    // A third death, with no revive left, is its last on every machine.
    downed->Kill();
    ASSERT_TRUE(On(0, downedId)->ClaimOwnership());
    Step(3);
    EXPECT_EQ(ReviveOn(1, downedId)->GetReviveState(), ReviveState::DeadForGood);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        EXPECT_EQ(On(m, downedId)->GetOwner(), 1);
        EXPECT_TRUE(On(m, downedId)->IsDead());
    }
}

} // namespace
