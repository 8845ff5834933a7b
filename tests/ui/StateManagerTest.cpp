/*
 * Checks when a StateManager enters, updates and leaves its states. SetNextState only records a
 * request; ApplyPendingState carries it out, leaving the current state before entering the next.
 * The recording states write their calls into one journal shared through the fixture, so a test
 * compares the whole order of calls, across states, in one expectation.
 */
#include "ui/frontend/StateManager.h"

#include <gtest/gtest.h>

#include "RecordingState.h"
#include "SentCommands.h"

namespace
{

using fetest::RecordingState;
using StateJournal = std::vector<std::string>;

class StateManagerTest : public ::testing::Test
{
protected:
    RecordingState& Add(int32_t id)
    {
        auto state = std::make_unique<RecordingState>(id, &journal, nullptr, &manager);
        // The reference is taken before the move, which leaves `state` null; tests use it to set
        // up what the registered state will do.
        RecordingState& added = *state;
        manager.AddState(id, std::move(state));
        return added;
    }

    StateManager manager;
    StateJournal journal;
    PooledRenderBuffer buffer;
};

TEST_F(StateManagerTest, AFreshManagerHasNoStateAndDoesNothing)
{
    // Registering a state does not enter it, so the update and the apply below leave the journal
    // empty.
    Add(1);
    EXPECT_EQ(manager.GetCurrentState(), nullptr);
    EXPECT_FALSE(manager.IsBusy());
    manager.Update({}, buffer);
    manager.ApplyPendingState(buffer);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(manager.IsCurrentState(StateManager::kNoState));
}

TEST_F(StateManagerTest, RequestsApplyOnlyWhenTheOwnerAppliesThem)
{
    Add(1);
    Add(2);
    Add(3);
    manager.SetNextState(1);
    manager.ApplyPendingState(buffer);
    EXPECT_EQ(journal, (StateJournal{"enter 1"}));

    // The later request replaces the earlier one.
    manager.SetNextState(2);
    // State 2 leaves no trace in the journal: it is neither entered nor exited. Until the apply,
    // updates still go to state 1.
    manager.SetNextState(3);
    EXPECT_TRUE(manager.IsBusy());
    manager.Update({}, buffer);
    EXPECT_TRUE(manager.IsCurrentState(1));
    manager.ApplyPendingState(buffer);
    EXPECT_EQ(journal, (StateJournal{"enter 1", "update 1", "exit 1", "enter 3"}));
    EXPECT_FALSE(manager.IsBusy());
}

TEST_F(StateManagerTest, CancellingARequestLeavesOnlyTheStatesOwnBusiness)
{
    RecordingState& one = Add(1);
    manager.SetNextState(1);
    manager.ApplyPendingState(buffer);
    manager.SetNextState(2);
    // As a request, kNoState withdraws the pending one instead of leaving state 1. IsBusy then
    // depends on the state's own flag alone.
    manager.SetNextState(StateManager::kNoState);
    EXPECT_FALSE(manager.IsBusy());
    one.busy = true;
    EXPECT_TRUE(manager.IsBusy());
    manager.ApplyPendingState(buffer);
    EXPECT_EQ(journal, (StateJournal{"enter 1"}));
}

TEST_F(StateManagerTest, RequestingTheCurrentStateExitsAndReentersIt)
{
    Add(1);
    manager.SetNextState(1);
    manager.ApplyPendingState(buffer);
    // A request for the current id is not skipped as a change to nothing; it restarts the state.
    manager.SetNextState(1);
    manager.ApplyPendingState(buffer);
    EXPECT_EQ(journal, (StateJournal{"enter 1", "exit 1", "enter 1"}));
}

TEST_F(StateManagerTest, ARequestMadeInOnExitWinsOverTheOneBeingApplied)
{
    RecordingState& one = Add(1);
    Add(2);
    Add(3);
    manager.SetNextState(1);
    manager.ApplyPendingState(buffer);
    // Exiting 1 asks for 3 while 2 is being applied. The same apply then enters 3, and 2 is never
    // entered.
    one.requestOnExit = 3;
    manager.SetNextState(2);
    manager.ApplyPendingState(buffer);
    EXPECT_EQ(journal, (StateJournal{"enter 1", "exit 1", "enter 3"}));
    EXPECT_TRUE(manager.IsCurrentState(3));
}

TEST_F(StateManagerTest, ARequestMadeInOnEnterWaitsForTheNextApply)
{
    RecordingState& one = Add(1);
    Add(2);
    // Unlike a request from the exit, this one stays pending: state 1 remains current and the
    // manager busy until the second apply.
    one.requestOnEnter = 2;
    manager.SetNextState(1);
    manager.ApplyPendingState(buffer);
    EXPECT_TRUE(manager.IsCurrentState(1));
    EXPECT_TRUE(manager.IsBusy());
    manager.ApplyPendingState(buffer);
    EXPECT_EQ(journal, (StateJournal{"enter 1", "exit 1", "enter 2"}));
}

TEST_F(StateManagerTest, SwitchingToAnUnregisteredIdOnlyExits)
{
    Add(1);
    manager.SetNextState(1);
    manager.ApplyPendingState(buffer);
    // -1 is an unregistered id here, not the cancelling value: state 1 is left and -1 becomes
    // current, with no state behind it.
    manager.SetNextState(-1);
    manager.ApplyPendingState(buffer);
    EXPECT_EQ(journal, (StateJournal{"enter 1", "exit 1"}));
    EXPECT_TRUE(manager.IsCurrentState(-1));
    EXPECT_EQ(manager.GetCurrentState(), nullptr);
    PlatformEvent event;
    event.type = 11;
    manager.OnPlatformEvent(event);
    manager.Update({}, buffer);
    // Neither the event nor the update reached state 1, so the two entries are still all there is.
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(StateManagerTest, PreloadsReachEveryStateInAscendingIdOrder)
{
    // Registered out of order on purpose, so that the ascending journal cannot come from the order
    // of registration.
    for (int32_t id : {999, 3, 1, 4, 2})
    {
        Add(id).preloadFile = static_cast<uint32_t>(id);
    }
    manager.SetNextState(2);
    manager.ApplyPendingState(buffer);
    // Drops the "enter 2" entry. State 2 being current gives it no earlier place in the preloads.
    journal.clear();
    manager.CollectPreloads(ObjectId(77u), buffer);
    EXPECT_EQ(journal,
              (StateJournal{"preload 1", "preload 2", "preload 3", "preload 4", "preload 999"}));
}

} // namespace
