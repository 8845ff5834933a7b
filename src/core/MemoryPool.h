#pragma once
// A named pool of fixed-size blocks for objects that are made and dropped many
// times a frame (render commands, entity events, effect objects).
//
// Blocks come from chunks of `blocksPerChunk` blocks; the free blocks form a
// list threaded through their own first bytes, and the most recently freed
// block is the next one handed out. The pool only grows: a chunk stays until
// the pool is destroyed. If the system heap refuses a chunk, the pool logs
// its name and ends the program.
//
// Rules for callers:
// - Alloc returns raw storage (nothing is cleared; the first bytes hold a
//   stale link): construct your object in it, destroy it before Free.
// - Free each block exactly once, to the pool that gave it. Free(nullptr)
//   does nothing.
// - A pool used from more than one thread is created with `locking` set; its
//   Alloc and Free then run under the pool's own mutex.
// - Blocks still in use when the pool is destroyed become invalid.
#include <cstddef>
#include <vector>

#include "core/Thread.h"

class MemoryPool
{
public:
    // Every block is aligned for any object: the size is rounded up to a
    // multiple of this (and is never below it, so a block can hold the link).
    static constexpr size_t kBlockAlignment = alignof(std::max_align_t);

    // Allocates the first chunk at once. `name` must outlive the pool (a
    // literal). A blocksPerChunk below 1 counts as 1.
    MemoryPool(int blockSize, int blocksPerChunk, const char* name, bool locking);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void* Alloc();
    void Free(void* block);

    // Blocks handed out and not yet returned.
    int InUse();
    // The rounded size of every block.
    size_t GetBlockSize() const { return m_blockSize; }

    // The block size a request of `requested` bytes gets.
    static constexpr size_t RoundBlockSize(int requested)
    {
        size_t size = requested > 0 ? static_cast<size_t>(requested) : 0;
        if (size < sizeof(void*))
        {
            size = sizeof(void*);
        }
        return (size + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
    }

    // Test seam: the next chunk allocation of any pool behaves as if the
    // system heap refused it.
    static void FailNextChunkForTesting();

private:
    // Caller holds the lock when locking is set.
    void AddChunk();

    size_t m_blockSize;
    size_t m_blocksPerChunk;
    const char* m_name;
    std::vector<void*> m_chunks;
    void* m_freeHead = nullptr;
    int m_inUse = 0;
    bool m_locking;
    Mutex m_mutex;
};
