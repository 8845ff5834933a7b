#pragma once
// A named pool of fixed-size blocks for objects that are made and dropped many
// times a frame (render commands, entity events, effect objects).
//
// Blocks come from chunks of `blocksPerChunk` blocks; the freed blocks form a
// list threaded through their own first bytes, and the most recently freed
// block is the next one handed out. Only when none is free does the newest
// chunk hand out its next block never used, in address order, and only when
// that chunk is used up is another added: the same order as a list threaded
// through every block of a new chunk, without writing to the blocks nobody
// takes (a chunk is sized for the busiest moment, and its untouched pages
// cost the process nothing). The pool only grows: a chunk stays until the
// pool is destroyed. If the system heap refuses a chunk, the pool logs its
// name and ends the program.
//
// Every live pool can be listed with what it holds (AllUses), for reports of
// where memory goes.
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

    // What a pool holds, in blocks of `blockSize` bytes: `reserved` in its
    // chunks, `inUse` handed out now, `peakInUse` the most handed out at
    // once, and `touched` those ever handed out (the rest were never
    // written).
    struct Use
    {
        const char* name = "";
        size_t blockSize = 0;
        int64_t reserved = 0;
        int64_t inUse = 0;
        int64_t peakInUse = 0;
        int64_t touched = 0;
    };
    Use GetUse();
    // Every live pool's use, in the order the pools were made. Takes each
    // pool's lock where it has one; the pools without must not be in use on
    // another thread meanwhile.
    static std::vector<Use> AllUses();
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
    // The newest chunk's blocks never handed out: [m_fresh, m_freshEnd).
    unsigned char* m_fresh = nullptr;
    unsigned char* m_freshEnd = nullptr;
    int m_inUse = 0;
    int m_peakInUse = 0;
    bool m_locking;
    Mutex m_mutex;
};
