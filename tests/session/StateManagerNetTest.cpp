// The session's sub-state queue: events wait while a change is pending or
// the sub-state is busy, reach the new sub-state after its OnEnter, are
// dropped with no sub-state, and a change made inside OnNetEvent stops the
// pump.
#include "session/states/StateManagerNet.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/NetMessage.h"
#include "render/commands/PooledRenderBuffer.h"

namespace
{

// Writes each enter, exit and event as "id:what" into one log shared by both states, so a test can
// compare the exact order of callbacks across a change. The fixture registers two such states with
// a manager and the tests drive it by hand: SetNextState only requests a change, while
// ApplyPendingState carries it out and then delivers what waited. Setting busy holds events back,
// and switchTo requests a change from within a handler.
class Journal : public OnlineSubState
{
public:
    Journal(int32_t id, std::vector<std::string>* log, StateManagerNet* manager)
        : OnlineSubState(nullptr), m_id(id), m_log(log), m_manager(manager)
    {
    }
    void OnEnter(PooledRenderBuffer&) override { Add("enter"); }
    void OnExit(PooledRenderBuffer&) override { Add("exit"); }
    bool IsBusy() const override { return busy; }
    bool AllowsInGameMenu() override { return false; }
    void OnNetEvent(const NetEvent& event) override
    {
        Add("event" + std::to_string(event.blobId));
        // Zero means no change is wanted. Clearing the field below makes the request fire for one
        // event only.
        if (switchTo != 0)
        {
            m_manager->SetNextState(switchTo);
            switchTo = 0;
        }
    }

    bool busy = false;
    int32_t switchTo = 0;

private:
    void Add(const std::string& what) { m_log->push_back(std::to_string(m_id) + ":" + what); }
    int32_t m_id;
    std::vector<std::string>* m_log;
    StateManagerNet* m_manager;
};

class StateManagerNetTest : public ::testing::Test
{
protected:
    StateManagerNetTest()
    {
        for (int32_t id : {1, 2})
        {
            auto state = std::make_unique<Journal>(id, &log, &manager);
            // Taken before the move gives the state away; tests use this raw pointer to set the
            // flags.
            states[id] = state.get();
            manager.AddState(id, std::move(state));
        }
    }
    static NetEvent Event(int32_t n) { return NetEvent(NetEventType::BlobChanged, 0, n); }

    // Declared before the manager so that it is destroyed after it, since the states keep a
    // pointer to this log.
    std::vector<std::string> log;
    StateManagerNet manager;
    PooledRenderBuffer buffer;
    // Indexed by state id, so slot 0 stays null.
    Journal* states[3] = {};
};

TEST_F(StateManagerNetTest, AnEventDuringAPendingChangeReachesTheNewStateAfterItsEnter)
{
    manager.SetNextState(1);
    manager.ApplyPendingState(buffer);
    // Nothing is pending and state 1 is free, so this event is delivered within Enqueue and never
    // counts as queued below.
    manager.Enqueue(Event(1));
    manager.SetNextState(2);
    manager.Enqueue(Event(2));
    manager.Update({}, buffer);
    EXPECT_EQ(manager.GetQueuedCount(), 1u);
    manager.ApplyPendingState(buffer);
    EXPECT_EQ(log,
              (std::vector<std::string>{"1:enter", "1:event1", "1:exit", "2:enter", "2:event2"}));
}

TEST_F(StateManagerNetTest, ABusyStateHoldsEveryLaterEventUntilItIsFree)
{
    manager.SetNextState(1);
    manager.ApplyPendingState(buffer);
    states[1]->busy = true;
    manager.Enqueue(Event(1));
    manager.Enqueue(Event(2));
    manager.Update({}, buffer);
    EXPECT_EQ(manager.GetQueuedCount(), 2u);
    states[1]->busy = false;
    manager.Update({}, buffer);
    EXPECT_EQ(log, (std::vector<std::string>{"1:enter", "1:event1", "1:event2"}));
}

TEST_F(StateManagerNetTest, WithNoStateEventsAreDroppedUnlessAChangeIsPending)
{
    manager.Enqueue(Event(1));
    EXPECT_EQ(manager.GetQueuedCount(), 0u);
    manager.SetNextState(1);
    // There is still no current state, but the pending change is enough to keep this event.
    manager.Enqueue(Event(2));
    EXPECT_EQ(manager.GetQueuedCount(), 1u);
    manager.ApplyPendingState(buffer);
    EXPECT_EQ(log, (std::vector<std::string>{"1:enter", "1:event2"}));
}

TEST_F(StateManagerNetTest, AChangeRequestedInsideAnEventStopsThePump)
{
    manager.SetNextState(1);
    manager.ApplyPendingState(buffer);
    // Busy only while queueing; otherwise each Enqueue would deliver its event at once and no
    // backlog would form.
    states[1]->busy = true;
    manager.Enqueue(Event(1));
    manager.Enqueue(Event(2));
    manager.Enqueue(Event(3));
    states[1]->busy = false;
    states[1]->switchTo = 2;
    manager.PumpMessages();
    // Three were queued; the first was consumed by the handler that requested state 2, which
    // leaves two.
    EXPECT_EQ(manager.GetQueuedCount(), 2u);
    manager.ApplyPendingState(buffer);
    EXPECT_EQ(log, (std::vector<std::string>{"1:enter", "1:event1", "1:exit", "2:enter", "2:event2",
                                             "2:event3"}));
}

TEST_F(StateManagerNetTest, EventsShareTheirMessageWithTheSender)
{
    manager.SetNextState(1);
    NetEvent event = Event(4);
    event.message = std::make_shared<NetMessage>(31);
    manager.Enqueue(event);
    // One reference is the local event's, the other the queued copy's, held there by the pending
    // change.
    EXPECT_EQ(event.message.use_count(), 2);
    manager.ApplyPendingState(buffer);
    EXPECT_EQ(event.message.use_count(), 1);
}

} // namespace
