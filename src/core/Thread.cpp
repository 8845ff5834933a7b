/*
 * Wraps SDL mutexes, threads and condition variables in owning objects. A Thread hands a heap
 * record to ThreadEntry, which sets the priority and then runs the caller's function; the record
 * has to outlive that function, so it is freed only after the wait in Join, or by the destructor.
 * WaitEvent pairs a flag with a condition variable, both guarded by one mutex.
 */
#include "core/Thread.h"

#include <atomic>

#include <SDL.h>

#include "core/Log.h"

Mutex::Mutex() : m_handle(SDL_CreateMutex()) {}

Mutex::~Mutex()
{
    if (m_handle)
    {
        SDL_DestroyMutex(m_handle);
    }
}

void Mutex::Lock()
{
    SDL_LockMutex(m_handle);
}

void Mutex::Unlock()
{
    SDL_UnlockMutex(m_handle);
}

struct Thread::StartRecord
{
    Function function;
    void* data;
    int priorityClass;
};

namespace
{
std::atomic<bool> g_failNextCreate{false};

int ThreadEntry(void* arg)
{
    // The record stays owned by the Thread object; this side only reads it.
    auto* start = static_cast<Thread::StartRecord*>(arg);
    switch (start->priorityClass)
    {
    case 0:
    case 1:
        SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
        break;
    case 2:
        SDL_SetThreadPriority(SDL_THREAD_PRIORITY_NORMAL);
        break;
    case 3:
    case 4:
        SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
        break;
    default:
        break;
    }
    return start->function(start->data);
}
} // namespace

Thread::Thread(Function function, void* data, int /*unused*/, int priorityClass)
    : m_start(new StartRecord{function, data, priorityClass}), m_handle(nullptr)
{
    // The exchange clears the flag as it reads it, so one request refuses one construction.
    if (g_failNextCreate.exchange(false))
    {
        SDL_SetError("thread creation refused for testing");
    }
    else
    {
        m_handle = SDL_CreateThread(ThreadEntry, "TorveThread", m_start);
    }
    if (!m_handle)
    {
        Log(kLogAlways, kLogInit, "\nSDL_CreateThread failed: %s\n", SDL_GetError());
    }
}

Thread::~Thread()
{
    // An owner that forgot Join must not leave a running thread reading a
    // freed start record: wait for it here instead.
    Join();
    delete m_start;
}

void Thread::Join()
{
    // Also the path after a failed creation or an earlier Join. The start record of a failed
    // creation stays for the destructor to delete.
    if (!m_handle)
    {
        return;
    }
    SDL_WaitThread(m_handle, nullptr);
    m_handle = nullptr;
    delete m_start;
    // Cleared so that the destructor's own delete does nothing after an explicit Join.
    m_start = nullptr;
}

void Thread::Sleep(uint32_t milliseconds)
{
    SDL_Delay(milliseconds);
}

void Thread::FailNextCreateForTesting()
{
    g_failNextCreate = true;
}

WaitEvent::WaitEvent() : m_mutex(SDL_CreateMutex()), m_condition(SDL_CreateCond()), m_signalled(0)
{
    if (!m_mutex)
    {
        EchoLogLine("%s", "Couldn't create mutex.\n");
    }
}

WaitEvent::~WaitEvent()
{
    if (m_condition)
    {
        SDL_DestroyCond(m_condition);
    }
    if (m_mutex)
    {
        SDL_DestroyMutex(m_mutex);
    }
    m_condition = nullptr;
    m_mutex = nullptr;
}

void WaitEvent::Signal()
{
    SDL_LockMutex(m_mutex);
    // The flag is set under the mutex, so a waiter that has just found it 0 is already asleep on
    // the condition before this runs and cannot miss the wake-up.
    m_signalled = 1;
    SDL_CondSignal(m_condition);
    SDL_UnlockMutex(m_mutex);
}

bool WaitEvent::Wait(int timeoutMs)
{
    SDL_LockMutex(m_mutex);
    if (timeoutMs < 0)
    {
        // The flag is tested again after each wake-up, since a condition may wake without a signal
        // or another waiter may have consumed it first. SDL_CondWait releases the mutex while it
        // sleeps, which lets Signal in.
        while (m_signalled == 0)
        {
            SDL_CondWait(m_condition, m_mutex);
        }
    }
    else
    {
        while (m_signalled == 0)
        {
            int result = SDL_CondWaitTimeout(m_condition, m_mutex, static_cast<Uint32>(timeoutMs));
            if (result == SDL_MUTEX_TIMEDOUT)
            {
                // A signal may have landed just as the wait timed out.
                if (m_signalled)
                {
                    break;
                }
                SDL_UnlockMutex(m_mutex);
                return false;
            }
            if (result < 0)
            {
                EchoLogLine("%s", SDL_GetError());
            }
        }
    }
    // Consumed while the mutex is still held, so two waiters cannot both take the same signal.
    m_signalled = 0;
    SDL_UnlockMutex(m_mutex);
    return true;
}
