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
#include <atomic>
#include <memory>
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

    // Off by default. On, the lock hands out a context that passes every
    // call on except the ones that touch pixels (draws, clears, resolves),
    // which it drops: the frame's work on the processor (state, uploads,
    // what each element keeps from its draw) goes on unchanged while the
    // device draws nothing, which is what a run that looks at only a few of
    // its frames wants of a software renderer. Under the mutex.
    void SetDrawless(bool drawless);
    bool IsDrawless() const { return m_drawless; }

private:
    friend class ContextLock;

    // The context the lock hands out.
    gpu::Context* Active() const { return m_drawless ? m_filter.get() : m_context.get(); }

    std::mutex m_mutex;
    gpu::Ref<gpu::Context> m_context;
    // Passes m_context's calls on but for the pixels; made with it.
    std::unique_ptr<gpu::Context> m_filter;
    // Atomic: the present reads it without the mutex, on the render thread.
    std::atomic<bool> m_drawless{false};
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
    gpu::Context* GetContext() const { return m_shared ? m_shared->Active() : nullptr; }

    // Unlocks early; nothing when no lock is held.
    void Release();

private:
    friend class SharedDeviceContext;

    SharedDeviceContext* m_shared = nullptr;
    std::mutex* m_mutex = nullptr;
};
