/*
 * Moves load entries from a pending list, through the load step, to a finished list, either on a
 * worker thread or, if that could not be started, inside the call that enqueues them. One mutex
 * guards both lists and is held only while they are touched, not during a load step. A signal
 * tells the worker that there is something to take.
 */
#include "resources/ResourceLoader.h"

#include "core/Log.h"
#include "render/RenderInterface.h"
#include "resources/ResourceObject.h"

ResourceLoader::ResourceLoader(RenderInterface* renderInterface)
    : m_renderInterface(renderInterface)
{
    m_pending.reserve(16);
    m_finished.reserve(16);
    Start();
}

ResourceLoader::~ResourceLoader()
{
    Stop();
}

void ResourceLoader::Start()
{
    if (m_thread != nullptr)
    {
        return;
    }
    // Cleared before the thread exists: a flag left set by an earlier Stop would end the new
    // thread's loop at once.
    m_stop.store(false);
    m_thread = std::make_unique<Thread>(&ResourceLoader::ThreadMain, this, 0, kThreadPriority);
    m_synchronous = !m_thread->IsRunning();
    if (m_synchronous)
    {
        // Without a thread nobody would ever take the pending entries: run
        // them here, and every later one as it comes.
        Log(kLogInfo, kLogResources,
            "Resource loader thread unavailable; loading on the main thread");
        RunSynchronously();
    }
}

void ResourceLoader::Stop()
{
    {
        // Each entry goes one way only: those still pending are cancelled here under the lock, and
        // those the thread has already taken get their real result.
        ScopedLock lock(m_mutex);
        for (ResourceLoadEntry entry : m_pending)
        {
            entry.status = kLoadStatusCancelled;
            m_finished.push_back(entry);
        }
        m_pending.clear();
    }
    m_stop.store(true);
    // Wake the thread so stopping does not wait out its idle time-out; a
    // restarted thread that finds nothing pending just waits again.
    m_wake.Signal();
    if (m_thread != nullptr)
    {
        // After the join, the results of the thread's last list are in m_finished too, ready for
        // TakeFinished.
        m_thread->Join();
        m_thread.reset();
    }
    m_synchronous = false;
}

void ResourceLoader::Enqueue(const ResourceLoadEntry& entry)
{
    {
        ScopedLock lock(m_mutex);
        m_pending.push_back(entry);
        m_wake.Signal();
    }
    if (m_synchronous)
    {
        RunSynchronously();
    }
}

void ResourceLoader::TakeFinished(std::vector<ResourceLoadEntry>& out)
{
    ScopedLock lock(m_mutex);
    out.assign(m_finished.begin(), m_finished.end());
    m_finished.clear();
}

void ResourceLoader::RunSynchronously()
{
    std::vector<ResourceLoadEntry> work;
    {
        ScopedLock lock(m_mutex);
        // Taking the whole list lets the steps run without the lock, and an entry enqueued
        // meanwhile cannot disturb the loop below.
        work.swap(m_pending);
    }
    for (ResourceLoadEntry& entry : work)
    {
        entry.status = entry.resource->LoadOnLoaderThread();
        ScopedLock lock(m_mutex);
        m_finished.push_back(entry);
    }
}

int ResourceLoader::ThreadMain(void* data)
{
    auto* loader = static_cast<ResourceLoader*>(data);
    if (loader->m_renderInterface != nullptr)
    {
        loader->m_renderInterface->OnLoaderThreadStart();
    }
    while (!loader->m_stop.load())
    {
        // A time-out only leads back to the stop flag; new entries are noticed through the signal
        // that Enqueue sends.
        if (!loader->m_wake.Wait(kWakeTimeoutMs))
        {
            continue;
        }
        {
            ScopedLock lock(loader->m_mutex);
            loader->m_working.assign(loader->m_pending.begin(), loader->m_pending.end());
            loader->m_pending.clear();
        }
        for (ResourceLoadEntry& entry : loader->m_working)
        {
            entry.status = entry.resource->LoadOnLoaderThread();
            // Locked per entry, so with three entries the first result can be collected while the
            // second is still loading.
            ScopedLock lock(loader->m_mutex);
            loader->m_finished.push_back(entry);
        }
        loader->m_working.clear();
    }
    return 0;
}
