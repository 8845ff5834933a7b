/*
 * Drives the machine that runs a combo's moves, first by itself and then through the hero's Combo
 * state in an arena. The first test bounds how often moves may hand over to each other within one
 * update; the others enter Combo through RequestState and look at what was spent and where the
 * hero ends up. The arena has to be opened with its combo roots first, and the current node has to
 * be set before the state is requested, since Combo without a node falls back to Idle.
 */
#include "game/characters/ComboState.h"

#include <gtest/gtest.h>

#include "game/objects/ResourcePools.h"
#include "game/objects/Stats.h"
#include "support/ComboTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

constexpr int32_t kComboStateButtonA = 3;

// A move that hands over to `next` on every update, counting its updates.
class PingPong : public ComboState
{
public:
    PingPong(Entity* entity, Combo* combo, ComboStateMachine& machine, int32_t kind, int32_t next,
             int32_t& updates)
        : ComboState(entity, combo), m_machine(machine), m_kind(kind), m_next(next),
          m_updates(updates)
    {
    }
    // The kind is given per instance, so one class can play both ends of the loop, 20 and 21.
    int32_t GetType() const override { return m_kind; }
    void Update(ObjectId, RenderBuffer&, const GameCamera*) override
    {
        ++m_updates;
        // Only leaves a request; the machine makes the switch on its next pass. Each pass thus
        // ends with another hand-over waiting, and nothing but the machine's own limit ends the
        // loop.
        m_machine.SetPendingKind(m_next);
    }

private:
    ComboStateMachine& m_machine;
    int32_t m_kind;
    int32_t m_next;
    // Both moves share one counter, so it gives the passes of the machine and not those of a
    // single move.
    int32_t& m_updates;
};

TEST(ComboStateMachineTest, HandOversStopAfterTenPassesAStep)
{
    ComboArena arena;
    ASSERT_NE(arena.Open(ComboRoots({})), nullptr);
    Combo* combo = FindComboState(*arena.hero);
    ComboStateMachine machine(arena.hero);
    int32_t updates = 0;
    machine.AddState(std::make_unique<PingPong>(arena.hero, combo, machine, 20, 21, updates));
    machine.AddState(std::make_unique<PingPong>(arena.hero, combo, machine, 21, 20, updates));
    machine.SetPendingKind(20);
    RecordingRenderBuffer buffer;
    // Pass 1 runs kind 20, which asks for 21; pass 2 runs 21, which asks for 20. Even passes run
    // 21, so after the tenth the current kind is 21 and 20 is pending.
    machine.Update(ObjectId(1), buffer, nullptr);
    EXPECT_EQ(updates, ComboStateMachine::kMaxPasses);
    // The eleventh hand-over waits for the next step.
    EXPECT_EQ(machine.GetPendingKind(), 20);
    EXPECT_EQ(machine.GetCurrentKind(), 21);
    machine.Update(ObjectId(1), buffer, nullptr);
    // The limit holds per update: the next one takes up the waiting kind and has ten passes again,
    // 20 in total.
    EXPECT_EQ(updates, 2 * ComboStateMachine::kMaxPasses);
    machine.Stop();
    EXPECT_EQ(machine.GetCurrentKind(), ComboStateMachine::kStopped);
    EXPECT_EQ(machine.GetCurrent(), nullptr);
}

// Enters a node that costs 3 stamina and `superCost` super consumables with
// 5 held, and checks what is left.
void SpendCosts(int32_t superCost, int32_t keysLeft)
{
    TauntSettingsRecord instant;
    // A taunt without duration is over at once, so the costs must be taken on entering and can't
    // depend on the move running for a while.
    instant.duration = 0.0f;
    ComboNodeRecord node = ComboMoveNode(1, 8, BuildTauntSettings(instant));
    node.staminaCost = 3;
    node.superConsumableCost = superCost;
    ComboArena arena;
    ASSERT_NE(arena.Open(ComboRoots({node})), nullptr);
    Entity& hero = *arena.hero;
    hero.GetStats().Add(StatId::MaxStamina, 10.0f);
    hero.GetPools().AddPool(PoolId::Stamina, 0.0f, 10.0f, 10.0f);
    arena.sim.listener.keys = 5;
    // FindNextCombo judges by these figures, while the costs are taken from the pool and the
    // listener. The stock of 10 and 5 therefore has to be entered in both places.
    ComboSituation situation;
    situation.grounded = true;
    situation.stamina = 10;
    situation.superConsumables = 5;
    HoldButton(hero, kComboStateButtonA);
    const ComboNode* found = arena.ComboOf(hero)->FindNextCombo(situation);
    ASSERT_NE(found, nullptr);
    arena.ComboOf(hero)->SetCurrentNode(found);
    hero.RequestState(Combo::kId, EntityState::kDefaultParam);
    ReleaseButton(hero, kComboStateButtonA);
    arena.sim.Step();
    EXPECT_FLOAT_EQ(hero.GetPools().Get(PoolId::Stamina, 0.0f), 7.0f);
    EXPECT_EQ(arena.sim.listener.keys, keysLeft);
    arena.sim.Step(2);
    EXPECT_EQ(StateOf(hero), EntityStateId::kIdle);
    // Looked at again after the move has ended: 10 less 3 is still 7, so leaving neither charges a
    // second time nor gives anything back.
    EXPECT_FLOAT_EQ(hero.GetPools().Get(PoolId::Stamina, 0.0f), 7.0f);
}

TEST(ComboStateTest, EnteringSpendsTheCostsEvenWhenTheMoveEndsAtOnce)
{
    struct Case
    {
        int32_t superCost;
        int32_t keysLeft;
    };
    // A super cost below 1 takes nothing, and a negative one gives nothing.
    for (const Case& c : {Case{2, 3}, Case{0, 5}, Case{-2, 5}})
    {
        SCOPED_TRACE(c.superCost);
        SpendCosts(c.superCost, c.keysLeft);
    }
}

TEST(ComboStateTest, ANodeWithoutAMoveOrWithoutANodeEndsInIdle)
{
    ComboArena arena;
    ComboNodeRecord moveless;
    // Kind 5 has no settings, so the node loads and can be set as current but offers no move to
    // run.
    moveless.stateKind = 5;
    moveless.settings = ComboSettingsRecord(5, {});
    ASSERT_NE(arena.Open(ComboRoots({moveless})), nullptr);
    Entity& hero = *arena.hero;
    // No current node: Idle at once.
    hero.RequestState(Combo::kId, EntityState::kDefaultParam);
    arena.sim.Step(2);
    EXPECT_EQ(StateOf(hero), EntityStateId::kIdle);
    // A node whose kind has no move: the combo ends on its first update.
    arena.ComboOf(hero)->SetCurrentNode(
        arena.ComboOf(hero)->GetComboTemplate()->GetRoots()[0].get());
    hero.RequestState(Combo::kId, EntityState::kDefaultParam);
    arena.sim.Step(2);
    EXPECT_EQ(StateOf(hero), EntityStateId::kIdle);
    EXPECT_EQ(FindComboState(hero)->GetMachine().GetCurrentKind(), ComboStateMachine::kStopped);
}

} // namespace
