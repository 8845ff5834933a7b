#pragma once
// The program's threading primitives, thin wrappers over SDL's.
//
// Only a handful of worker threads exist (resource reader, resource loader
// queue, socket thread, one worker per save store); everything else runs on
// the main thread. SDL mutexes are recursive: the holder may lock again.
#include <cstdint>

struct SDL_mutex;
struct SDL_cond;
struct SDL_Thread;

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();

private:
    SDL_mutex* m_handle;
};

// Holds a Mutex for the lifetime of the scope.
class ScopedLock
{
public:
    explicit ScopedLock(Mutex& mutex) : m_mutex(&mutex) { m_mutex->Lock(); }
    ~ScopedLock() { m_mutex->Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex* m_mutex;
};

// A worker thread, started at construction. The owner calls Join once and
// then deletes the object. When SDL cannot create the thread the failure is
// logged, the function never runs and Join returns at once.
class Thread
{
public:
    using Function = int (*)(void* data);

    // Priority classes: 0-1 low, 2 normal, 3-4 high, anything else leaves the
    // thread at SDL's default. The third argument is unused.
    Thread(Function function, void* data, int unused, int priorityClass);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Join();
    bool IsRunning() const { return m_handle != nullptr; }

    static void Sleep(uint32_t milliseconds);

    // Test seam: the next construction behaves as if SDL refused the thread.
    static void FailNextCreateForTesting();

    struct StartRecord;

private:
    StartRecord* m_start;
    SDL_Thread* m_handle;
};

// Auto-reset event: Signal wakes one waiter; a signal given while nobody
// waits stays until the next Wait consumes it. Several signals before a wait
// count as one.
class WaitEvent
{
public:
    WaitEvent();
    ~WaitEvent();
    WaitEvent(const WaitEvent&) = delete;
    WaitEvent& operator=(const WaitEvent&) = delete;

    void Signal();
    // Waits up to `timeoutMs` milliseconds (negative: forever). True when a
    // signal was consumed, false on time-out.
    bool Wait(int timeoutMs);

private:
    SDL_mutex* m_mutex;
    SDL_cond* m_condition;
    int m_signalled;
};
