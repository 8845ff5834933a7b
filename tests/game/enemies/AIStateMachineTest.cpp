/*
 * Drives the state machine through three states that log every callback as an "id event" string,
 * so a test can compare the exact order of calls. The machine owns the states, while the fixture
 * keeps raw pointers through which a test can hang work on a state's update. A test picks the
 * starting state with ResetTo, clears the journal, makes its requests, then steps and reads what
 * was written.
 */
#include "game/enemies/AIStateMachine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/RecordingRenderBuffer.h"

namespace
{

// Writes every call it receives to a shared journal.
class JournalState : public AIState
{
public:
    JournalState(int32_t id, std::vector<std::string>& journal)
        : AIState(nullptr), m_id(id), m_journal(journal)
    {
    }
    int32_t GetId() const override { return m_id; }
    void OnEnter() override { Note("enter"); }
    void OnExit() override { Note("exit"); }
    void OnSpawn(ObjectId, RenderBuffer&, const GameCamera*) override { Note("spawn"); }
    void OnDespawn(ObjectId, RenderBuffer&) override { Note("despawn"); }
    void Update(ObjectId, RenderBuffer&, const GameCamera*) override
    {
        Note("update");
        if (onUpdate)
        {
            onUpdate();
        }
    }

    // Runs inside Update after the note is written, so a request made here counts as one made in
    // mid-step. It is empty unless a test sets it, and calling an empty std::function would throw,
    // hence the check.
    std::function<void()> onUpdate;

private:
    void Note(const char* what) { m_journal.push_back(std::to_string(m_id) + " " + what); }

    int32_t m_id;
    std::vector<std::string>& m_journal;
};

class AIStateMachineTest : public ::testing::Test
{
protected:
    AIStateMachineTest()
    {
        for (int32_t id : {0, 1, 2})
        {
            auto state = std::make_unique<JournalState>(id, journal);
            states.push_back(state.get());
            machine.AddState(std::move(state));
        }
    }
    void Step() { machine.Update(ObjectId(1), buffer, nullptr); }

    // Declared ahead of the machine so that it is destroyed after it: the states hold a reference
    // to this vector.
    std::vector<std::string> journal;
    // Borrowed pointers. Ids 0, 1 and 2 are added in that order, so the index equals the id.
    std::vector<JournalState*> states;
    AIStateMachine machine;
    fjtest::RecordingRenderBuffer buffer;
};

TEST_F(AIStateMachineTest, ResetSwitchesWithoutSpawnAndStopsWithNoStateEntered)
{
    machine.ResetTo(AIStateId::Idle);
    EXPECT_EQ(journal, (std::vector<std::string>{"0 enter"}));
    EXPECT_EQ(machine.GetCurrentId(), 0);
    EXPECT_EQ(machine.GetPendingId(), AIStateId::None);
    journal.clear();
    // Stopping logs an exit but no despawn: ResetTo is given no object id or render buffer to pass
    // on.
    machine.ResetTo(AIStateId::Stopped);
    EXPECT_EQ(journal, (std::vector<std::string>{"0 exit"}));
    EXPECT_EQ(machine.GetCurrentState(), nullptr);
    journal.clear();
    // A stopped machine steps nothing.
    Step();
    EXPECT_TRUE(journal.empty());
}

TEST_F(AIStateMachineTest, PendingStatesTakeOverAroundTheUpdateAndNeverRestart)
{
    machine.ResetTo(0);
    journal.clear();

    // The current id and an unknown id change nothing.
    machine.Request(0);
    machine.Request(7);
    EXPECT_EQ(machine.GetPendingId(), AIStateId::None);
    Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"0 update"}));

    // A request before the step switches before the update...
    journal.clear();
    machine.Request(1);
    Step();
    EXPECT_EQ(journal,
              (std::vector<std::string>{"0 despawn", "0 exit", "1 enter", "1 spawn", "1 update"}));

    // ...and one made during the update switches after it, in the same step.
    journal.clear();
    states[1]->onUpdate = [&] { machine.Request(2); };
    Step();
    EXPECT_EQ(journal,
              (std::vector<std::string>{"1 update", "1 despawn", "1 exit", "2 enter", "2 spawn"}));
    EXPECT_EQ(machine.GetCurrentId(), 2);

    // Asking for the running state again does not restart it.
    journal.clear();
    machine.Request(2);
    Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"2 update"}));
}

TEST_F(AIStateMachineTest, AStateAddedUnderATakenIdReplacesTheEarlierOne)
{
    std::vector<std::string> other;
    // The newcomer logs to its own vector, so an empty shared journal proves that the earlier
    // state 1 was not entered.
    machine.AddState(std::make_unique<JournalState>(1, other));
    machine.ResetTo(1);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(other, (std::vector<std::string>{"1 enter"}));
}

} // namespace
