#include "core/MemoryPool.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/Log.h"

namespace
{
std::atomic<bool> g_failNextChunk{false};

// The link to the next free block lives in a free block's first bytes.
void*& Link(void* block)
{
    return *static_cast<void**>(block);
}

// Holds the pool's mutex for a scope, only when the pool locks.
class OptionalLock
{
public:
    OptionalLock(Mutex& mutex, bool locking) : m_mutex(locking ? &mutex : nullptr)
    {
        if (m_mutex)
        {
            m_mutex->Lock();
        }
    }
    ~OptionalLock()
    {
        if (m_mutex)
        {
            m_mutex->Unlock();
        }
    }
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

private:
    Mutex* m_mutex;
};

// Every live pool, in the order they were made. Made by the first pool, so
// it outlives every pool (statics go in the reverse order of their making).
struct Registry
{
    std::mutex mutex;
    std::vector<MemoryPool*> pools;
};

Registry& Pools()
{
    static Registry registry;
    return registry;
}
} // namespace

static_assert(MemoryPool::kBlockAlignment >= sizeof(void*), "a block must hold the free link");

void MemoryPool::FailNextChunkForTesting()
{
    g_failNextChunk.store(true);
}

MemoryPool::MemoryPool(int blockSize, int blocksPerChunk, const char* name, bool locking)
    : m_blockSize(RoundBlockSize(blockSize)),
      m_blocksPerChunk(blocksPerChunk > 0 ? static_cast<size_t>(blocksPerChunk) : 1),
      m_name(name ? name : ""), m_locking(locking)
{
    AddChunk();
    Registry& registry = Pools();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.pools.push_back(this);
}

MemoryPool::~MemoryPool()
{
    {
        Registry& registry = Pools();
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.pools.erase(std::remove(registry.pools.begin(), registry.pools.end(), this),
                             registry.pools.end());
    }
    OptionalLock lock(m_mutex, m_locking);
    while (!m_chunks.empty())
    {
        std::free(m_chunks.back());
        m_chunks.pop_back();
    }
    m_freeHead = nullptr;
}

void MemoryPool::AddChunk()
{
    // Both factors are below 2^31 and the block size a small multiple of the
    // alignment, so the product cannot wrap a 64-bit size_t.
    const size_t bytes = m_blockSize * m_blocksPerChunk;
    // malloc's memory is aligned for max_align_t, and every block size is a
    // multiple of that alignment, so every block is aligned too.
    void* chunk = g_failNextChunk.exchange(false) ? nullptr : std::malloc(bytes);
    if (!chunk)
    {
        // Linking blocks through a null chunk would corrupt memory at the
        // next Alloc; nothing sensible can go on without the block.
        Log(kLogAlways, kLogMemory, "MemoryPool \"%s\": out of memory adding a chunk of %zu bytes",
            m_name, bytes);
        std::fprintf(stderr, "MemoryPool \"%s\": out of memory adding a chunk of %zu bytes\n",
                     m_name, bytes);
        std::fflush(stderr);
        std::abort();
    }
    m_chunks.push_back(chunk);
    m_fresh = static_cast<unsigned char*>(chunk);
    m_freshEnd = m_fresh + bytes;
}

void* MemoryPool::Alloc()
{
    OptionalLock lock(m_mutex, m_locking);
    void* block = m_freeHead;
    if (block)
    {
        m_freeHead = Link(block);
    }
    else
    {
        if (m_fresh == m_freshEnd)
        {
            AddChunk();
        }
        block = m_fresh;
        m_fresh += m_blockSize;
    }
    m_peakInUse = std::max(m_peakInUse, ++m_inUse);
    return block;
}

void MemoryPool::Free(void* block)
{
    if (!block)
    {
        return;
    }
    OptionalLock lock(m_mutex, m_locking);
    Link(block) = m_freeHead;
    m_freeHead = block;
    --m_inUse;
}

int MemoryPool::InUse()
{
    OptionalLock lock(m_mutex, m_locking);
    return m_inUse;
}

MemoryPool::Use MemoryPool::GetUse()
{
    OptionalLock lock(m_mutex, m_locking);
    Use use;
    use.name = m_name;
    use.blockSize = m_blockSize;
    use.reserved = static_cast<int64_t>(m_chunks.size() * m_blocksPerChunk);
    use.inUse = m_inUse;
    use.peakInUse = m_peakInUse;
    use.touched = use.reserved -
                  static_cast<int64_t>(m_freshEnd - m_fresh) / static_cast<int64_t>(m_blockSize);
    return use;
}

std::vector<MemoryPool::Use> MemoryPool::AllUses()
{
    Registry& registry = Pools();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::vector<Use> uses;
    uses.reserve(registry.pools.size());
    for (MemoryPool* pool : registry.pools)
    {
        uses.push_back(pool->GetUse());
    }
    return uses;
}
