#pragma once
// The resource loader thread: runs the second load step
// (ResourceObject::LoadOnLoaderThread) of resources whose ReadFile asked for
// it, so GPU objects are created off the main thread. One per manager.
//
// Hand-over: the main thread Enqueues entries and collects results with
// TakeFinished; both lists sit under the loader's mutex. The thread takes the
// whole pending list at once and publishes each result as soon as it exists.
// While an entry is in the loader's hands the thread owns its resource's
// data.
//
// Stopping: Stop (and the destructor) hand every entry still pending back as
// finished with kLoadStatusCancelled, so no resource is left stranded on the
// loader; Stop wakes the thread, which ends once its current list is done.
//
// When the thread cannot be created the loader works synchronously: each
// Enqueue runs the step at once on the calling thread and the result is
// finished straight away.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Thread.h"

class RenderInterface;
class ResourceObject;

struct ResourceLoadEntry
{
    ResourceObject* resource = nullptr;
    // Enqueued as kLoadStatusSucceeded; the thread overwrites it with the
    // step's result.
    int32_t status = 0;
};

class ResourceLoader
{
public:
    static constexpr int kWakeTimeoutMs = 500;
    static constexpr int kThreadPriority = 3; // high

    // Starts the thread. `renderInterface` may be null (no start hook).
    explicit ResourceLoader(RenderInterface* renderInterface);
    ~ResourceLoader();
    ResourceLoader(const ResourceLoader&) = delete;
    ResourceLoader& operator=(const ResourceLoader&) = delete;

    // Starts the thread; nothing when it runs already.
    void Start();
    // Hands pending entries back as cancelled, then stops and joins the
    // thread. Entries enqueued while stopped wait for the next Start.
    void Stop();
    void Enqueue(const ResourceLoadEntry& entry);
    // Replaces `out` with the finished entries, oldest first.
    void TakeFinished(std::vector<ResourceLoadEntry>& out);

    // True while the steps run on the calling thread because the loader
    // thread could not be created.
    bool IsSynchronous() const { return m_synchronous; }

private:
    static int ThreadMain(void* data);
    void RunSynchronously();

    RenderInterface* m_renderInterface;
    std::unique_ptr<Thread> m_thread;
    std::atomic<bool> m_stop{false};
    Mutex m_mutex;
    WaitEvent m_wake;
    std::vector<ResourceLoadEntry> m_pending;
    std::vector<ResourceLoadEntry> m_finished;
    std::vector<ResourceLoadEntry> m_working; // loader thread only
    bool m_synchronous = false;
};
