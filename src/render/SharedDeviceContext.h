#pragma once
// The device-context lock. The immediate context of the graphics device is
// not thread-safe, so every call on it, in the renderer and in the resource
// code, is made while holding this one mutex:
//
//     ContextLock lock;
//     renderInterface.LockContext(lock);
//     if (gpu::Context* context = lock.GetContext())
//     {
//         ... context calls ...
//     }                                  // unlocked when `lock` goes
//
// Rules: take it for a short scope; never call back into other code while
// holding it; never take it twice on one path (it is not recursive). Device
// object creation does not need it.
#include <mutex>

#include "platform/gpu/Device.h"

class ContextLock;

class SharedDeviceContext
{
public:
    SharedDeviceContext() = default;
    SharedDeviceContext(const SharedDeviceContext&) = delete;
    SharedDeviceContext& operator=(const SharedDeviceContext&) = delete;

    // Locks the mutex and makes `lock` the holder. A holder that already held
    // a lock lets go of it first.
    void Lock(ContextLock& lock);

    // Swaps the context in under the mutex (null releases it).
    void ReplaceContext(gpu::Ref<gpu::Context> context);

private:
    friend class ContextLock;

    std::mutex m_mutex;
    gpu::Ref<gpu::Context> m_context;
};

// A scoped holder of the device-context lock.
class ContextLock
{
public:
    ContextLock() = default;
    ~ContextLock() { Release(); }
    ContextLock(const ContextLock&) = delete;
    ContextLock& operator=(const ContextLock&) = delete;

    // The immediate context, or null when no lock is held or the device has
    // no context (its creation failed).
    gpu::Context* GetContext() const { return m_shared ? m_shared->m_context.get() : nullptr; }

    // Unlocks early; nothing when no lock is held.
    void Release();

private:
    friend class SharedDeviceContext;

    SharedDeviceContext* m_shared = nullptr;
    std::mutex* m_mutex = nullptr;
};
