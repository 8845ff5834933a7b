#include "render/SharedDeviceContext.h"

void SharedDeviceContext::Lock(ContextLock& lock)
{
    lock.Release();
    lock.m_shared = this;
    lock.m_mutex = &m_mutex;
    m_mutex.lock();
}

void SharedDeviceContext::ReplaceContext(gpu::Ref<gpu::Context> context)
{
    gpu::Ref<gpu::Context> old;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        old = std::move(m_context);
        m_context = std::move(context);
    }
}

void ContextLock::Release()
{
    if (m_mutex)
    {
        m_mutex->unlock();
    }
    m_mutex = nullptr;
    m_shared = nullptr;
}
