/*
 * Runs events, threads and mutexes with real threads. Thread functions reach the test's locals
 * through a void pointer, so a thread has to be joined before those locals go away. The handoff
 * test orders its two threads by a pair of events, while the others read their results after Join.
 */
#include "core/Thread.h"

#include <atomic>

#include <gtest/gtest.h>

namespace
{

TEST(WaitEventTest, ASignalIsConsumedByOneWait)
{
    WaitEvent event;
    event.Signal();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

TEST(WaitEventTest, TwoSignalsBeforeWaitingCountAsOne)
{
    WaitEvent event;
    event.Signal();
    event.Signal();
    EXPECT_TRUE(event.Wait(10));
    EXPECT_FALSE(event.Wait(10));
}

struct Handoff
{
    WaitEvent go;
    WaitEvent done;
    std::atomic<int> value{0};
};

int Worker(void* data)
{
    auto* h = static_cast<Handoff*>(data);
    // With -1 there is no time limit, so value stays 0 until the test signals go.
    h->go.Wait(-1);
    h->value = 42;
    // Signalled after the store, so whoever wakes from done reads 42.
    h->done.Signal();
    return 0;
}

TEST(WaitEventTest, AnEndlessWaitReturnsOnlyAfterASignal)
{
    Handoff h;
    Thread thread(Worker, &h, 2, 2);
    ASSERT_TRUE(thread.IsRunning());
    EXPECT_FALSE(h.done.Wait(20));
    EXPECT_EQ(h.value.load(), 0);
    h.go.Signal();
    EXPECT_TRUE(h.done.Wait(-1));
    EXPECT_EQ(h.value.load(), 42);
    thread.Join();
}

int SetFlag(void* data)
{
    static_cast<std::atomic<int>*>(data)->store(1);
    return 0;
}

TEST(ThreadTest, EveryPriorityClassRunsTheFunction)
{
    for (int priority : {0, 2, 3, 7, -1})
    {
        std::atomic<int> flag{0};
        Thread thread(SetFlag, &flag, 2, priority);
        thread.Join();
        EXPECT_EQ(flag.load(), 1) << "priority class " << priority;
    }
}

TEST(ThreadTest, AFailedCreationNeverRunsAndJoinReturnsAtOnce)
{
    std::atomic<int> flag{0};
    // Has to come before the constructor, since it makes the next creation fail.
    Thread::FailNextCreateForTesting();
    Thread thread(SetFlag, &flag, 2, 2);
    EXPECT_FALSE(thread.IsRunning());
    thread.Join();
    thread.Join();
    EXPECT_EQ(flag.load(), 0);
}

TEST(MutexTest, IsRecursiveAndExcludesOtherThreads)
{
    Mutex mutex;
    std::atomic<int> counter{0};
    struct Shared
    {
        Mutex* mutex;
        int plain = 0;
    } shared{&mutex};
    auto body = [](void* data) -> int
    {
        auto* s = static_cast<Shared*>(data);
        for (int i = 0; i < 10000; ++i)
        {
            ScopedLock outer(*s->mutex);
            ScopedLock inner(*s->mutex); // the holder may lock again
            // A plain int: two threads of 10000 increments each reach 20000 reliably only if the
            // lock covers the whole read, add and store.
            ++s->plain;
        }
        return 0;
    };
    Thread a(body, &shared, 2, 2);
    Thread b(body, &shared, 2, 2);
    a.Join();
    b.Join();
    EXPECT_EQ(shared.plain, 20000);
    (void)counter;
}

} // namespace
