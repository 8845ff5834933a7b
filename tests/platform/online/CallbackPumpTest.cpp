/*
 * Checks how callbacks and call results travel from the shared CallbackPump to member functions of
 * listeners. Records enter through Post, PostTo or CompleteCall and reach a handler during Run;
 * the handlers append what they get to vectors that the tests compare. Callbacks are matched by
 * record type and user, call results by the handle given to Set. The tests share one pump, so the
 * fixture clears it after each of them.
 */
#include "platform/online/CallbackPump.h"

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/online/Callbacks.h"

namespace
{
using online::CallbackPump;

class Listener
{
public:
    Listener() : joins(this, &Listener::OnJoin), stored(this, &Listener::OnStored) {}

    void OnJoin(const online::LobbyJoinRequested& request) { lobbies.push_back(request.lobbyId); }
    void OnStored(const online::StatsStored& record)
    {
        results.push_back(record.result);
        if (onStored)
        {
            onStored();
        }
    }
    // The sign carries the failure flag: a record with result 5 is stored as 5, or as -5 when
    // ioFailure is set, so one vector shows both.
    void OnCallResult(const online::StatsReceived& record, bool ioFailure)
    {
        callResults.push_back(ioFailure ? -record.result : record.result);
    }

    online::CallbackRegistration<online::LobbyJoinRequested, Listener> joins;
    online::CallbackRegistration<online::StatsStored, Listener> stored;
    online::CallResultRegistration<online::StatsReceived, Listener> call;
    std::vector<uint64_t> lobbies;
    std::vector<int32_t> results;
    std::vector<int32_t> callResults;
    std::function<void()> onStored;
};

class CallbackPumpTest : public testing::Test
{
protected:
    // Runs after the listeners in the test body are destroyed, and keeps leftovers in the shared
    // pump from reaching the next test.
    ~CallbackPumpTest() override { CallbackPump::Instance().Clear(); }
    CallbackPump& Pump() { return CallbackPump::Instance(); }
};

TEST_F(CallbackPumpTest, CallbacksWaitForThePumpAndReachEveryListenerOfTheirKind)
{
    Listener first;
    Listener second;
    Pump().Post(online::LobbyJoinRequested{77, 5});
    Pump().Post(online::StatsStored{1, online::kResultOk});
    EXPECT_TRUE(first.lobbies.empty());
    EXPECT_EQ(Pump().GetQueuedCount(), 2u);

    Pump().Run();
    EXPECT_EQ(first.lobbies, std::vector<uint64_t>{77});
    EXPECT_EQ(second.lobbies, std::vector<uint64_t>{77});
    EXPECT_EQ(first.results, std::vector<int32_t>{online::kResultOk});
    // A second run must not deliver the same records again, so the count stays at 1.
    Pump().Run();
    EXPECT_EQ(first.lobbies.size(), 1u);
}

TEST_F(CallbackPumpTest, UnregisteredAndDestroyedListenersGetNothing)
{
    Listener kept;
    auto gone = std::make_unique<Listener>();
    Pump().Post(online::LobbyJoinRequested{1, 0});
    // The record is already queued when both possible receivers drop out, so the test fails if
    // receivers are fixed at Post instead of at Run.
    gone.reset();
    kept.joins.Unregister();
    EXPECT_FALSE(kept.joins.IsRegistered());
    Pump().Run();
    EXPECT_TRUE(kept.lobbies.empty());

    // Registering again does not bring back lobby 1, whose run has passed; only lobby 2 arrives.
    kept.joins.Register();
    Pump().Post(online::LobbyJoinRequested{2, 0});
    Pump().Run();
    EXPECT_EQ(kept.lobbies, std::vector<uint64_t>{2});
}

TEST_F(CallbackPumpTest, RecordsPostedByAHandlerWaitForTheNextRun)
{
    Listener listener;
    // Each stored record makes the handler post another, so a Run that also drained new records
    // would not end here.
    listener.onStored = [this] { Pump().Post(online::StatsStored{1, online::kResultFail}); };
    Pump().Post(online::StatsStored{1, online::kResultOk});
    Pump().Run();
    EXPECT_EQ(listener.results, std::vector<int32_t>{online::kResultOk});
    // Cleared so that the second Run delivers kResultFail without queueing a third record.
    listener.onStored = nullptr;
    Pump().Run();
    EXPECT_EQ(listener.results, (std::vector<int32_t>{online::kResultOk, online::kResultFail}));
}

TEST_F(CallbackPumpTest, ACallResultReachesOnlyItsWaiterOnce)
{
    Listener waiting;
    Listener other;
    const online::CallHandle call = Pump().NewCallHandle();
    waiting.call.Set(call, &waiting, &Listener::OnCallResult);
    EXPECT_TRUE(waiting.call.IsActive());
    // This handle has no waiter, so its 5 must not turn up in any callResults.
    Pump().CompleteCall(Pump().NewCallHandle(), online::StatsReceived{0, 5, 0});
    Pump().CompleteCall(call, online::StatsReceived{0, online::kResultOk, 0});
    // One delivery ends the wait, so this second completion with 9 finds no receiver.
    Pump().CompleteCall(call, online::StatsReceived{0, 9, 0});
    Pump().Run();
    EXPECT_EQ(waiting.callResults, std::vector<int32_t>{online::kResultOk});
    EXPECT_TRUE(other.callResults.empty());
    EXPECT_FALSE(waiting.call.IsActive());

    const online::CallHandle failed = Pump().NewCallHandle();
    // The same registration can wait again on a new handle once its earlier result has arrived.
    waiting.call.Set(failed, &waiting, &Listener::OnCallResult);
    Pump().CompleteCall(failed, online::StatsReceived{0, online::kResultFail, 0}, true);
    Pump().Run();
    EXPECT_EQ(waiting.callResults.back(), -online::kResultFail);

    // A cancelled wait gets nothing.
    const online::CallHandle cancelled = Pump().NewCallHandle();
    waiting.call.Set(cancelled, &waiting, &Listener::OnCallResult);
    waiting.call.Cancel();
    Pump().CompleteCall(cancelled, online::StatsReceived{0, 3, 0});
    Pump().Run();
    EXPECT_EQ(waiting.callResults.size(), 2u);
}

class UserListener
{
public:
    explicit UserListener(uint64_t userId) : joins(this, &UserListener::OnJoin, userId) {}
    void OnJoin(const online::LobbyJoinRequested& request) { lobbies.push_back(request.lobbyId); }

    online::CallbackRegistration<online::LobbyJoinRequested, UserListener> joins;
    std::vector<uint64_t> lobbies;
};

TEST_F(CallbackPumpTest, ACallbackForOneUserReachesThatUserAndListenersOfEveryUser)
{
    UserListener first(1);
    UserListener second(2);
    UserListener everyone(online::kEveryUser);
    // Lobby 10 goes to first and everyone, 20 to second and everyone, and 30, posted without a
    // user, to all three, in posting order.
    Pump().PostTo(1, online::LobbyJoinRequested{10, 0});
    Pump().PostTo(2, online::LobbyJoinRequested{20, 0});
    Pump().Post(online::LobbyJoinRequested{30, 0});
    Pump().Run();
    EXPECT_EQ(first.lobbies, (std::vector<uint64_t>{10, 30}));
    EXPECT_EQ(second.lobbies, (std::vector<uint64_t>{20, 30}));
    EXPECT_EQ(everyone.lobbies, (std::vector<uint64_t>{10, 20, 30}));
}

} // namespace
