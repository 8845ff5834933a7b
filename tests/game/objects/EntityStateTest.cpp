/*
 * Checks when an entity's state machine applies a requested state change and which callbacks run,
 * in what order. Test states write each callback to a shared journal, and the tests compare that
 * journal with the expected sequence. RequestState only records a wish; Update carries it out,
 * either before running the current state or, if the state asked during its own update, right
 * after. Activation and Stop are special cases that leave out some of the callbacks.
 */
#include "game/objects/EntityState.h"

#include <gtest/gtest.h>

#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "support/FakeEntityWorld.h"
#include "support/GameTestKit.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using fjtest::Journal;
using fjtest::TestState;

class EntityStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.world = &world;
        entity = std::make_unique<Entity>(&context, &entityTemplate, Vector3::Zero, 4, 0, 0);
        machine().AddState(std::make_unique<TestState>(entity.get(), 3));
        machine().AddState(std::make_unique<TestState>(entity.get(), 5));
        // The journal is shared between tests, so entries from earlier ones have to go before
        // anything is compared.
        Journal().clear();
    }

    EntityStateMachine& machine() { return entity->GetStateMachine(); }
    // The cast is unchecked, so this is valid only for ids whose state is a TestState.
    TestState* state(int32_t id) { return static_cast<TestState*>(machine().FindState(id)); }
    void Step() { machine().Update(ObjectId(1), buffer, nullptr); }

    // Members are destroyed in reverse order, so the entity goes before the template, context and
    // world it was given pointers to.
    fjtest::ScopedCoreStates coreStates;
    fjtest::FakeEntityWorld world;
    SimulationContext context;
    EntityTemplate entityTemplate;
    std::unique_ptr<Entity> entity;
    fjtest::RecordingRenderBuffer buffer;
};

TEST_F(EntityStateTest, TheFirstActivationEntersIdleWithoutRenderCallsOrTheRequestedParameter)
{
    EXPECT_EQ(machine().GetCurrentId(), EntityStateId::kNone);
    EXPECT_EQ(machine().GetPendingId(), EntityStateId::kIdle);
    EXPECT_EQ(machine().GetPendingParam(), 0.0f);
    entity->Activate();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"state 0:OnEnter"}));
    ASSERT_EQ(state(0)->enteredWith.size(), 1u);
    // The pending parameter was 0, yet the state is entered with 0.05: the first activation uses
    // its own value.
    EXPECT_FLOAT_EQ(state(0)->enteredWith[0], 0.05f);
    EXPECT_FALSE(machine().HasPending());
}

TEST_F(EntityStateTest, OnlyTheLastRequestOfAStepIsApplied)
{
    entity->Activate();
    Journal().clear();
    machine().RequestState(3, 0.2f);
    machine().RequestState(5, 0.3f);
    Step();
    // The change comes first, so state 5 already gets its Update in the same step. State 3 was
    // overwritten while pending and sees no callback.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"state 0:OnDespawn", "state 0:OnExit", "state 5:OnEnter",
                                        "state 5:OnSpawn", "state 5:Update"}));
    EXPECT_TRUE(machine().IsInState(5));
    EXPECT_FLOAT_EQ(state(5)->enteredWith.at(0), 0.3f);
    EXPECT_TRUE(state(3)->enteredWith.empty());
}

TEST_F(EntityStateTest, ARequestFromInsideAnUpdateAppliesAtTheEndOfThatUpdate)
{
    entity->Activate();
    state(0)->requestOnUpdate = 3;
    Journal().clear();
    Step();
    // Here the old state has had its update, so the new one is entered but waits until the next
    // step for its own.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"state 0:Update", "state 0:OnDespawn", "state 0:OnExit",
                                        "state 3:OnEnter", "state 3:OnSpawn"}));
    EXPECT_TRUE(machine().IsInState(3));
    EXPECT_FLOAT_EQ(state(3)->GetParam(), 0.25f);
}

TEST_F(EntityStateTest, UnregisteredIdsStopAndDuplicates)
{
    entity->Activate();
    // No state has id 40. The change still happens: the id becomes current while the state pointer
    // is null, so code using GetCurrentState must allow for null.
    machine().RequestState(40, 0.05f);
    Step();
    EXPECT_EQ(machine().GetCurrentId(), 40);
    EXPECT_EQ(machine().GetCurrentState(), nullptr);
    Step(); // nothing to run, nothing breaks

    machine().RequestState(3, 0.05f);
    Step();
    Journal().clear();
    // Unlike a normal change, stopping runs OnExit alone. It also leaves nothing pending, so a
    // later update has no state to enter.
    machine().Stop();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"state 3:OnExit"})); // no OnDespawn
    EXPECT_EQ(machine().GetCurrentState(), nullptr);
    EXPECT_TRUE(machine().IsInState(EntityStateId::kStopped));
    EXPECT_FALSE(machine().HasPending());

    // A second registration under a taken id is deleted; the first stays.
    EntityState* idle = machine().FindState(0);
    machine().AddState(std::make_unique<TestState>(entity.get(), 0));
    EXPECT_EQ(machine().FindState(0), idle);
    // Adding null must simply return; there is no result to compare.
    machine().AddState(nullptr);
}

} // namespace
